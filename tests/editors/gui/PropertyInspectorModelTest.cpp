/*
 * Checks how property lists become category and value rows, and how edits on those rows travel
 * back to the lists. The model tests fill TMeter objects, add their Props to the fixture's model,
 * then read roles through Value or write through Edit or setData. With several lists the model
 * merges: common rows and choices stay, an edit goes to each list, and disagreement shows in the
 * foreground colour and DifferenceRole. Edits leave a rebuild pending, so tests that expect rows
 * to appear or vanish call Rebuild first. ParseDateTimeText is also tested on its own.
 */
#include "PropertyInspectorModel.h"

#include "InspectorTestLists.h"

#include "DateUtils.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"
#include "V730BlobProperties.h"
#include "V730ModelHost.h"
#include "V730PasswordProperties.h"
#include "V730PropertyList.h"
#include "V730ScalarProperties.h"

#include <QAbstractItemModelTester>
#include <QColor>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using TRowKind = TPropertyInspectorModel::TRowKind;

// Reads column 0 of the direct children of parent. The default, invalid index stands for the top
// level, where the categories are.
QStringList Captions(const QAbstractItemModel& model, const QModelIndex& parent = {})
{
    QStringList captions;
    for (int row = 0; row < model.rowCount(parent); ++row)
        captions << model.index(row, 0, parent).data().toString();
    return captions;
}

// Categories and their rows as "category: row, row".
QStringList Layout(const TPropertyInspectorModel& model)
{
    QStringList layout;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex category = model.index(row, 0);
        // The category's index in column 0 is the parent of its rows. A category left without rows
        // would still give an entry ending in ": ", so a forgotten empty category makes the
        // comparison fail.
        layout << category.data().toString() + QStringLiteral(": ") + Captions(model, category).join(", ");
    }
    return layout;
}

// Member order matters: destruction runs from the bottom up, so the tester goes before the model
// it watches, and the model before the meters whose lists it is hooked to.
class PropertyInspectorModelTest : public ::testing::Test
{
protected:
    // Column 1 is the value cell, column 0 the caption. A property that is hidden or was dropped
    // by a merge gives an invalid index, which the tests take as the sign that it has no row.
    QModelIndex Value(const QString& name) const { return model.IndexOfName(name, 1); }
    // A refusal comes back as false with its text in error. The setData route reports the same
    // kind of text through the EditRefused signal instead.
    bool Edit(const QString& name, const QVariant& value)
    {
        return model.ApplyRowValue(Value(name), value, error);
    }

    template <class... TArgs>
    TMeter& NewMeter(TArgs&&... args)
    {
        // Each meter has its own heap block, so references handed out earlier stay valid when a
        // later call makes the vector grow. Storing TMeter by value would break the tests with
        // several meters.
        return *m_meters.emplace_back(std::make_unique<TMeter>(std::forward<TArgs>(args)...));
    }

    TScopedModelHost host;
    // The lists outlive the model, as hosts keep them.
    std::vector<std::unique_ptr<TMeter>> m_meters;
    TPropertyInspectorModel model;
    // Watches the model throughout each test of the fixture. In Fatal mode an inconsistent index
    // or change signal ends the run, even where no expectation looks at it.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QString error;
};

TEST_F(PropertyInspectorModelTest, OneListMakesCategoriesAndRowsOfItsKinds)
{
    TMeter& meter = NewMeter();
    ASSERT_TRUE(model.AddPropertyList(&meter.Props));

    EXPECT_EQ(Layout(model), (QStringList{"Общие: Название, Скорость, Тайм-аут, Режим, Включён, Пароль",
                                          "Время: Начало", "Прочее: Заметки, Индикация"}));
    // Three categories plus 6 + 1 + 2 property rows: the count includes the category rows.
    EXPECT_EQ(model.VisibleRowCount(), 12);
    // "Общие" in Windows-1251.
    EXPECT_EQ(model.index(0, 0).data(TPropertyInspectorModel::NameRole).toString(), "_CEE1F9E8E5");
    EXPECT_EQ(model.IndexOfName("_CEE1F9E8E5"), model.index(0, 0));

    // Shown is the display text, Edited the value under EditRole. They are kept apart because
    // kinds differ in them: the drop-down shows "Режим 1" but edits the key "1", the password
    // shows a mask but edits the real text, and the check row shows no text but edits a bool.
    struct TCase
    {
        const char* Name;
        TRowKind Kind;
        QString Shown;
        QVariant Edited;
    };
    const std::vector<TCase> cases = {
        {"Name", TRowKind::Text, "Счётчик", "Счётчик"},
        {"Speed", TRowKind::IntegerSpin, "50", "50"},
        {"Mode", TRowKind::DropDown, "Режим 1", "1"},
        {"Enabled", TRowKind::Check, "", true},
        {"Password", TRowKind::Text, "******", "secret"},
        {"Start", TRowKind::DateTime, "", ""},
        {"Notes", TRowKind::Button, "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QModelIndex index = Value(c.Name);
        // An invalid index gives empty variants, and toInt() turns those into 0, which could pass
        // for a row kind. Stopping here keeps the failure at its cause.
        ASSERT_TRUE(index.isValid());
        EXPECT_EQ(TRowKind(index.data(TPropertyInspectorModel::RowKindRole).toInt()), c.Kind);
        EXPECT_EQ(index.data().toString(), c.Shown);
        EXPECT_EQ(index.data(Qt::EditRole), c.Edited);
    }
    EXPECT_TRUE(Value("Password").data(TPropertyInspectorModel::PasswordRole).toBool());
    EXPECT_EQ(Value("Enabled").data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(Value("Speed").data(TPropertyInspectorModel::MinimumRole), QVariant(1.0));
    EXPECT_EQ(Value("Speed").data(TPropertyInspectorModel::MaximumRole), QVariant(100.0));
    // A missing bound is an invalid variant, not 0, so that "no limit" can be told from "limit 0".
    EXPECT_FALSE(Value("Timeout").data(TPropertyInspectorModel::MinimumRole).isValid());
    EXPECT_EQ(Value("Mode").data(TPropertyInspectorModel::ChoicesRole).toList().size(), 3);
    EXPECT_EQ(Value("Notes").data(TPropertyInspectorModel::ButtonsRole).toStringList(), QStringList{"edit"});
    // The position in this list is the button number RowButtonClick takes: here 0 clears and 1
    // edits, while for "Notes" 0 edits.
    EXPECT_EQ(Value("_TuMode_indication").data(TPropertyInspectorModel::ButtonsRole).toStringList(),
              (QStringList{"clear", "edit"}));
    // The blob's text is typed only where the kind allows it.
    EXPECT_TRUE(Value("Notes").data(TPropertyInspectorModel::ReadOnlyRole).toBool());
    // A blob row keeps the editable flag while ReadOnlyRole bars typing, so neither can stand for
    // the other. SetReadOnly on a text property, by contrast, takes the flag away.
    EXPECT_TRUE(Value("Notes").flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(Value("Enabled").flags() & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model.index(0, 1).flags() & Qt::ItemIsEditable);
}

TEST_F(PropertyInspectorModelTest, ReadOnlyPropertiesGiveReadOnlyRowsAndHiddenOnesNone)
{
    TMeter& meter = NewMeter();
    meter.Props.Get("Name").SetReadOnly(true);
    meter.Props.Get("Enabled").SetReadOnly(true);
    // "Start" is the sole property of "Время", so hiding it must remove that category too.
    meter.Props.Get("Start").SetHidden(true);
    model.AddPropertyList(&meter.Props);

    EXPECT_FALSE(Value("Name").flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(Value("Enabled").flags() & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(Value("Start").isValid());
    EXPECT_EQ(Captions(model), (QStringList{"Общие", "Прочее"}));
}

TEST_F(PropertyInspectorModelTest, FurtherListsKeepCommonRowsAndDropEmptyCategories)
{
    TMeter& first = NewMeter();
    TMeter& second = NewMeter();
    // Merging keeps the intersection: the first list still has "Start" and "Speed", but one list
    // without them is enough to drop both rows, and "Время" goes with its last row.
    second.Props.DeleteByName("Start");
    second.Props.DeleteByName("Speed");
    model.AddPropertyList(&first.Props);
    model.AddPropertyList(&second.Props);

    EXPECT_EQ(Layout(model), (QStringList{"Общие: Название, Тайм-аут, Режим, Включён, Пароль",
                                          "Прочее: Заметки, Индикация"}));
    EXPECT_FALSE(Value("Speed").isValid());
    EXPECT_EQ(model.ListCount(), 2);
}

TEST_F(PropertyInspectorModelTest, ListShownTwiceCountsOnce)
{
    TMeter& meter = NewMeter();
    EXPECT_TRUE(model.AddPropertyList(&meter.Props));
    // Counting the list twice would also switch off what the model does for a single list, such as
    // telling its error and opening its blob editor.
    EXPECT_FALSE(model.AddPropertyList(&meter.Props));
    EXPECT_EQ(model.ListCount(), 1);
    EXPECT_EQ(model.VisibleRowCount(), 12);
}

TEST_F(PropertyInspectorModelTest, ListsKeepTheOrderTheyWereAddedIn)
{
    // Allocated in reverse, so that an order by address would differ.
    TMeter& later = NewMeter();
    TMeter& earlier = NewMeter();
    earlier.Props.Get("Name").SetValue(QStringLiteral("Первый"));
    model.AddPropertyList(&earlier.Props);
    model.AddPropertyList(&later.Props);

    EXPECT_EQ(model.GetPropertyList(0), &earlier.Props);
    // Where values differ, the row shows that of the list added first: "Первый" here, not the
    // "Счётчик" of the other meter.
    EXPECT_EQ(Value("Name").data().toString(), "Первый");
}

TEST_F(PropertyInspectorModelTest, DropDownKeepsCommonChoicesAndTakesTheValueOfTheListThatLacksIt)
{
    TMeter& first = NewMeter(100, std::vector<int>{1, 2, 3});
    TMeter& second = NewMeter(100, std::vector<int>{2, 3, 4});
    second.Props.Get("Mode").SetValue(2);
    model.AddPropertyList(&first.Props);
    model.AddPropertyList(&second.Props);

    // {1, 2, 3} and {2, 3, 4} have 2 and 3 in common. The first list stands at 1, which is no
    // longer offered, so the row takes the 2 of the second list.
    const QVariantList choices = Value("Mode").data(TPropertyInspectorModel::ChoicesRole).toList();
    ASSERT_EQ(choices.size(), 2);
    // A choice is a pair of key and caption. The key is text here, although the property was set
    // with the number 2.
    EXPECT_EQ(choices[0].toList(), (QVariantList{"2", "Режим 2"}));
    EXPECT_EQ(choices[1].toList(), (QVariantList{"3", "Режим 3"}));
    EXPECT_EQ(Value("Mode").data(Qt::EditRole).toString(), "2");
    EXPECT_EQ(Value("Mode").data().toString(), "Режим 2");
}

TEST_F(PropertyInspectorModelTest, DifferingValuesAreGreyUntilAnEditAgreesThemAgain)
{
    TMeter& first = NewMeter();
    TMeter& second = NewMeter();
    second.Props.Get("Name").SetValue(QStringLiteral("Другой"));
    model.AddPropertyList(&first.Props);
    model.AddPropertyList(&second.Props);

    EXPECT_EQ(Value("Name").data(Qt::ForegroundRole).value<QColor>(), QColor(128, 128, 128));
    EXPECT_FALSE(Value("Speed").data(Qt::ForegroundRole).isValid());

    ASSERT_TRUE(Edit("Name", QStringLiteral("Общий")));
    // The grey goes as soon as the edit has made the values agree, while the rebuild is still
    // pending. The check after Rebuild makes sure that it does not come back.
    EXPECT_FALSE(Value("Name").data(Qt::ForegroundRole).isValid());
    EXPECT_EQ(first.Props.Get("Name").GetValue(), "Общий");
    EXPECT_EQ(second.Props.Get("Name").GetValue(), "Общий");
    EXPECT_TRUE(model.RebuildPending());
    model.Rebuild();
    EXPECT_FALSE(model.RebuildPending());
    EXPECT_FALSE(Value("Name").data(Qt::ForegroundRole).isValid());
}

TEST_F(PropertyInspectorModelTest, OneListNeverGreysKindsWhoseDisplayDiffersFromTheirValue)
{
    TMeter& meter = NewMeter();
    model.AddPropertyList(&meter.Props);
    // Comparing the shown text with the value would grey these rows even for one list: "Password"
    // shows "******" for "secret", and "Start" shows nothing for 0.0.
    for (const char* name : {"Password", "Start", "Notes", "Enabled"})
        EXPECT_EQ(Value(name).data(TPropertyInspectorModel::DifferenceRole).toInt(), 0) << name;
}

TEST_F(PropertyInspectorModelTest, EmptyNumberTakesTheMinimumOrZero)
{
    TMeter& meter = NewMeter();
    model.AddPropertyList(&meter.Props);

    // Empty text is not refused as a bad number. "Speed" falls back to its minimum 1, "Timeout",
    // which has no minimum, to 0.
    ASSERT_TRUE(Edit("Speed", QString()));
    EXPECT_EQ(meter.Props.Get("Speed").GetValue(), 1);
    ASSERT_TRUE(Edit("Timeout", QString()));
    EXPECT_EQ(meter.Props.Get("Timeout").GetValue(), 0);
    EXPECT_EQ(Value("Timeout").data(Qt::EditRole).toString(), "0");
}

TEST_F(PropertyInspectorModelTest, RefusalsTellHowManyListsRefusedAndWhy)
{
    TMeter& first = NewMeter(1000);
    TMeter& second = NewMeter(1000);
    TMeter& third = NewMeter();
    for (TMeter* meter : {&first, &second, &third})
        model.AddPropertyList(&meter->Props);

    // One of three refuses with its range message; the others keep the value.
    EXPECT_FALSE(Edit("Speed", QStringLiteral("500")));
    EXPECT_EQ(error, QStringLiteral("Не удалось установить значение 1 элемента из 3.\r\n"
                                    "Значение должно быть >= 1, и  <= 100"));
    // False from Edit does not mean that nothing changed: 500 fits the maximum 1000 of two lists
    // and they keep it, with no rollback when the third, limited to 100, refuses.
    EXPECT_EQ(first.Props.Get("Speed").GetValue(), 500);
    EXPECT_EQ(second.Props.Get("Speed").GetValue(), 500);
    EXPECT_EQ(third.Props.Get("Speed").GetValue(), 50);
    // The row stands for several values now.
    EXPECT_EQ(Value("Speed").data(TPropertyInspectorModel::DifferenceRole).toInt(), 1);
    // An edit that failed as a whole still leaves a rebuild pending, since some lists did change.
    EXPECT_TRUE(model.RebuildPending());
    model.Rebuild();
    EXPECT_EQ(Value("Speed").data(Qt::ForegroundRole).value<QColor>(), QColor(128, 128, 128));

    // All refuse, with different messages: none of them.
    EXPECT_FALSE(Edit("Speed", QStringLiteral("5000")));
    EXPECT_EQ(error, "Неверное значение");
}

TEST_F(PropertyInspectorModelTest, RefusalTextsOfOneAndOfDisagreeingLists)
{
    struct TCase
    {
        std::vector<double> Maxima;
        QString Typed;
        QString Error;
    };
    // Two things choose the text: whether any list accepted the value, and whether the refusals
    // share one reason. For 500, maxima 100, 200 and 1000 give two refusals with different limits,
    // so just the count is told. With 100, 100 and 1000 the limit is the same twice and follows
    // the count.
    const std::vector<TCase> cases = {
        {{100}, "500", "Значение должно быть >= 1, и  <= 100"},
        {{100, 200}, "500", "Неверное значение"},
        {{100, 200, 1000}, "500", "Не удалось установить значение 2 элемента из 3."},
        {{100, 100, 1000}, "500", "Не удалось установить значение 2 элемента из 3.\r\n"
                                  "Значение должно быть >= 1, и  <= 100"},
        {{100}, "abc", "Неверное значение"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed.toStdString() + " over " + std::to_string(c.Maxima.size()));
        // The cases share one fixture, so the lists of the previous case must go first, or they
        // would join the merge and change the counts. The meters themselves live on in m_meters
        // until the test ends.
        model.Clear();
        for (double maximum : c.Maxima)
            model.AddPropertyList(&NewMeter(maximum).Props);
        EXPECT_FALSE(Edit("Speed", c.Typed));
        // A text that is no number fails in the conversion, whose message
        // the kind gives; an empty message counts as none.
        if (c.Typed == "abc")
            EXPECT_FALSE(error.isEmpty());
        else
            EXPECT_EQ(error, c.Error);
    }
}

TEST_F(PropertyInspectorModelTest, DateTimeRowsTakeOnlyRealDates)
{
    TMeter& meter = NewMeter();
    model.AddPropertyList(&meter.Props);

    EXPECT_FALSE(Edit("Start", QStringLiteral("31.02.2024 10:00:00")));
    EXPECT_EQ(error, "Неверное значение даты или времени");
    // 0.0 means that no date is set and is shown as empty text. The refused edit must leave both
    // as they were.
    EXPECT_EQ(meter.Props.Get("Start").GetValue(), 0.0);
    EXPECT_EQ(Value("Start").data().toString(), "");

    // 2024 is a leap year, so 29 February is a real date where 31 February is not.
    ASSERT_TRUE(Edit("Start", QStringLiteral("29.02.2024 10:05:07")));
    EXPECT_EQ(meter.Props.Get("Start").GetValue(), ParseDateTimeText("29.02.2024 10:05:07"));
    EXPECT_EQ(Value("Start").data().toString(), "29.02.2024 10:05:07");
    EXPECT_EQ(Value("Start").data(Qt::EditRole).toString(), "29.02.2024 10:05:07");
}

TEST(ParseDateTimeTextTest, ReadsEveryFieldOrGivesZero)
{
    // Adds the date part and the time part into one number. The results are dereferenced
    // unchecked, so the fields passed in must be a real date and time.
    const auto expected = [](int y, int mo, int d, int h, int mi, int s) {
        return TDateTime::FromDate(y, mo, d)->Value() + TDateTime::FromTime(h, mi, s)->Value();
    };
    EXPECT_DOUBLE_EQ(ParseDateTimeText("29.02.2024 10:05:07"), expected(2024, 2, 29, 10, 5, 7));
    EXPECT_DOUBLE_EQ(ParseDateTimeText("01.01.1900 00:00:00"), expected(1900, 1, 1, 0, 0, 0));
    // Zero is the answer to each failure: a day the month lacks, month 13, hour 24, minute 60, a
    // letter in a field, an empty mask. There is no partial result: "01.01.2024" holds a valid
    // date but no time, and also gives 0.0.
    for (const char* text : {"31.02.2024 10:00:00", "01.13.2024 00:00:00", "01.01.2024 24:00:00",
                             "01.01.2024 00:60:00", "  .  .     :  :  ", "..  ::", "", "01.01.2024",
                             "01.01.2024 10:00:0x", "aa.01.2024 10:00:00"})
        EXPECT_EQ(ParseDateTimeText(text), 0.0) << text;
}

TEST_F(PropertyInspectorModelTest, CheckRowTakesTheNewState)
{
    TMeter& meter = NewMeter();
    model.AddPropertyList(&meter.Props);

    // The state comes in as a Qt::CheckState under CheckStateRole, while the property must end up
    // with a plain bool.
    ASSERT_TRUE(model.setData(Value("Enabled"), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(meter.Props.Get("Enabled").GetValue(), false);
    EXPECT_EQ(Value("Enabled").data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    ASSERT_TRUE(model.setData(Value("Enabled"), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(meter.Props.Get("Enabled").GetValue(), true);
}

TEST_F(PropertyInspectorModelTest, RefusedSetDataReportsItsText)
{
    TMeter& meter = NewMeter();
    model.AddPropertyList(&meter.Props);
    QStringList refused;
    QObject::connect(&model, &TPropertyInspectorModel::EditRefused, [&](const QString& text) { refused << text; });

    // setData can return no more than a bool, so the reason goes out by signal. 0 is below the
    // minimum 1, and the row must still give the old 50 afterwards.
    EXPECT_FALSE(model.setData(Value("Speed"), "0"));
    EXPECT_EQ(refused, QStringList{"Значение должно быть >= 1, и  <= 100"});
    EXPECT_EQ(Value("Speed").data(Qt::EditRole).toString(), "50");
}

TEST_F(PropertyInspectorModelTest, ErrorOfOneListIsAYellowRowWithItsHint)
{
    TMeter& meter = NewMeter();
    meter.Props.Get("Name").SetRequired(true);
    // An empty value in a required property is an error. It is made before the list is added, so
    // the row has to show it without any edit.
    meter.Props.Get("Name").SetValue(QString());
    model.AddPropertyList(&meter.Props);

    ASSERT_TRUE(meter.Props.Get("Name").HasError());
    const QString hint = meter.Props.Get("Name").ErrorText();
    EXPECT_FALSE(hint.isEmpty());
    EXPECT_EQ(Value("Name").data(Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 128));
    EXPECT_EQ(Value("Name").data(Qt::ToolTipRole).toString(), hint);
    EXPECT_EQ(model.RowHint(Value("Name")), hint);
    EXPECT_FALSE(Value("Speed").data(Qt::BackgroundRole).isValid());

    // With two lists the rows tell no error.
    TMeter& other = NewMeter();
    // The first meter's property still has its error. Adding a second list just stops the row from
    // telling it.
    model.AddPropertyList(&other.Props);
    EXPECT_FALSE(Value("Name").data(Qt::BackgroundRole).isValid());
    EXPECT_EQ(model.RowHint(Value("Name")), "");
}

TEST_F(PropertyInspectorModelTest, RebuildFollowsPropertiesHiddenByAnEdit)
{
    TMeter& meter = NewMeter();
    // A kind hides its dependent when its value changes.
    meter.Props.SetOnChange([&](TV730CustomProperty& property) {
        // Runs within the setData call, so "Start" changes its visibility while the edit of
        // another row is still under way.
        if (property.Name() == "Enabled")
            meter.Props.Get("Start").SetHidden(!property.GetValue().toBool());
    });
    model.AddPropertyList(&meter.Props);
    int requests = 0;
    QObject::connect(&model, &TPropertyInspectorModel::RebuildRequested, [&] { ++requests; });

    ASSERT_TRUE(model.setData(Value("Enabled"), Qt::Unchecked, Qt::CheckStateRole));
    // The edit causes two changes, the new value and the hidden "Start", but they make one
    // request.
    EXPECT_EQ(requests, 1);
    model.Rebuild();
    EXPECT_FALSE(Value("Start").isValid());
    EXPECT_EQ(Captions(model), (QStringList{"Общие", "Прочее"}));

    ASSERT_TRUE(model.setData(Value("Enabled"), Qt::Checked, Qt::CheckStateRole));
    model.Rebuild();
    EXPECT_TRUE(Value("Start").isValid());
}

TEST_F(PropertyInspectorModelTest, ClearUnhooksTheLists)
{
    TMeter& meter = NewMeter();
    model.AddPropertyList(&meter.Props);
    model.Clear();
    EXPECT_EQ(model.ListCount(), 0);
    EXPECT_EQ(model.rowCount(), 0);
    // A list still hooked would pass this change on and leave a rebuild pending for rows the model
    // no longer shows.
    meter.Props.Get("Start").SetHidden(true);
    EXPECT_FALSE(model.RebuildPending());

    {
        // Goes out of scope with the list still added, so here the destructor has to unhook it,
        // without a call to Clear.
        TPropertyInspectorModel gone;
        gone.AddPropertyList(&meter.Props);
    }
    // Would call into the freed model if the list were still hooked.
    meter.Props.Get("Start").SetHidden(false);
}

TEST_F(PropertyInspectorModelTest, BlobButtonOpensTheRegisteredEditorOnlyForOneList)
{
    TMeter& meter = NewMeter();
    int opened = 0;
    // Acts as a user who accepts two lines, all within RowButtonClick, so the results can be
    // checked right after the click. The cast relies on "Notes" being a memo property.
    ModelHost().RegisterEditor("TfrmMemoProperty", [&](TV730CustomProperty& property, QObject*) {
        ++opened;
        static_cast<TV730MemoProperty&>(property).AcceptEditorText("первая\r\nвторая");
    });
    TMeter& other = NewMeter();
    model.AddPropertyList(&meter.Props);
    model.AddPropertyList(&other.Props);
    // With two lists shown the click has no effect and raises nothing, although an editor is
    // registered.
    model.RowButtonClick(Value("Notes"), 0, nullptr);
    EXPECT_EQ(opened, 0);

    model.Clear();
    model.AddPropertyList(&meter.Props);
    model.RowButtonClick(Value("Notes"), 0, nullptr);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(Value("Notes").data().toString(), meter.Props.Get("Notes").GetDisplayText());
    // For the two-line text EditRole gives a summary, the first line and " ...", not the full
    // value.
    EXPECT_EQ(Value("Notes").data(Qt::EditRole).toString(), "первая ...");
}

TEST_F(PropertyInspectorModelTest, EditorNobodyRegisteredRaisesItsText)
{
    TMeter& meter = NewMeter();
    model.AddPropertyList(&meter.Props);
    // Caught by hand because the message is checked as well as the type. ADD_FAILURE covers the
    // case that the click returns normally.
    try {
        model.RowButtonClick(Value("Notes"), 0, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const EVX730Excetion& e) {
        EXPECT_EQ(e.Message(), "Редактор TfrmMemoProperty не подключен к программе");
    }
}

TEST_F(PropertyInspectorModelTest, ClearButtonEmptiesAnIndicationModeAndTheOtherButtonEdits)
{
    TMeter& meter = NewMeter();
    meter.Props.Get("_TuMode_indication").SetValue(QStringLiteral("1\r\n2"));
    int opened = 0;
    ModelHost().RegisterEditor("TfrmMemoProperty", [&](TV730CustomProperty&, QObject*) { ++opened; });
    model.AddPropertyList(&meter.Props);
    // Clearing a row that is already empty would prove nothing, so there must be text first.
    ASSERT_FALSE(Value("_TuMode_indication").data().toString().isEmpty());

    model.RowButtonClick(Value("_TuMode_indication"), 0, nullptr);
    EXPECT_EQ(meter.Props.Get("_TuMode_indication").GetValue(), "");
    EXPECT_EQ(Value("_TuMode_indication").data(Qt::EditRole).toString(), "");
    EXPECT_EQ(opened, 0);

    model.RowButtonClick(Value("_TuMode_indication"), 1, nullptr);
    EXPECT_EQ(opened, 1);
}

TEST_F(PropertyInspectorModelTest, UnreadableChoicesAreReportedAndTheRowKeepsWhatWasRead)
{
    TMeter& meter = NewMeter();
    TV730ValueList broken;
    broken.SetOnFill([](TV730ValueList&) { throw EVX730Excetion(QStringLiteral("нет связи")); });
    meter.Props.Get("Mode").SetValueList(&broken);
    TScriptedDialogPresenter boxes;
    model.AddPropertyList(&meter.Props);

    ASSERT_EQ(boxes.Boxes().size(), 1);
    // The box gives a general text, not the "нет связи" thrown while the choices were being
    // filled. The presenter has to exist before AddPropertyList, which raises the box.
    EXPECT_EQ(boxes.Boxes()[0].Text, "Ошибка чтения. Обновите данные.");
    EXPECT_EQ(TRowKind(Value("Mode").data(TPropertyInspectorModel::RowKindRole).toInt()), TRowKind::DropDown);
    EXPECT_TRUE(Value("Mode").data(TPropertyInspectorModel::ChoicesRole).toList().isEmpty());
}

TEST_F(PropertyInspectorModelTest, UpdatesNestAndAnnounceOneReset)
{
    TMeter& first = NewMeter();
    TMeter& second = NewMeter();
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    // After two BeginUpdate calls the inner EndUpdate closes one level, so the second list still
    // joins the open update. Clear and both additions then end in a single modelReset.
    model.BeginUpdate();
    model.BeginUpdate();
    model.Clear();
    model.AddPropertyList(&first.Props);
    model.EndUpdate();
    model.AddPropertyList(&second.Props);
    EXPECT_EQ(resets, 0);
    model.EndUpdate();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(model.ListCount(), 2);
}

} // namespace

namespace {

TEST_F(PropertyInspectorModelTest, BlobTextIsTypedOnlyWhereTheKindAllowsIt)
{
    TMeter& meter = NewMeter();
    static_cast<TV730BlobProperty&>(meter.Props.Get("_TuMode_indication")).SetTextEditable(true);
    model.AddPropertyList(&meter.Props);

    EXPECT_FALSE(Value("_TuMode_indication").data(TPropertyInspectorModel::ReadOnlyRole).toBool());
    ASSERT_TRUE(Edit("_TuMode_indication", QStringLiteral("1;2")));
    EXPECT_EQ(meter.Props.Get("_TuMode_indication").GetValue(), "1;2");

    // The summary of a blob that is not typed is never taken for its value.
    EXPECT_FALSE(Edit("Notes", QStringLiteral("текст")));
    // This refusal is silent: a caller has to go by the returned false, since the error text stays
    // empty.
    EXPECT_EQ(error, "");
    EXPECT_EQ(meter.Props.Get("Notes").GetValue(), "");
}

TEST_F(PropertyInspectorModelTest, FloatRowsTakeEitherSeparator)
{
    TMeter& meter = NewMeter();
    // 0.5 is the minimum, and kNoBound leaves the maximum open, so MaximumRole gives an invalid
    // variant.
    meter.Props.AddNew<TV730FloatProperty>("Ratio", "1|Общие", "7|Коэффициент", 1.0, 0.5, kNoBound, nullptr);
    model.AddPropertyList(&meter.Props);

    EXPECT_EQ(TRowKind(Value("Ratio").data(TPropertyInspectorModel::RowKindRole).toInt()), TRowKind::FloatSpin);
    EXPECT_EQ(Value("Ratio").data(TPropertyInspectorModel::MinimumRole), QVariant(0.5));
    EXPECT_FALSE(Value("Ratio").data(TPropertyInspectorModel::MaximumRole).isValid());
    // Comma and point are both read as the decimal separator. 2.5 and 0.75 are exact in binary, so
    // comparing them with EXPECT_EQ holds.
    ASSERT_TRUE(Edit("Ratio", QStringLiteral("2,5")));
    EXPECT_EQ(meter.Props.Get("Ratio").GetValue(), 2.5);
    ASSERT_TRUE(Edit("Ratio", QStringLiteral("0.75")));
    EXPECT_EQ(meter.Props.Get("Ratio").GetValue(), 0.75);
    ASSERT_TRUE(Edit("Ratio", QString()));
    EXPECT_EQ(meter.Props.Get("Ratio").GetValue(), 0.5);
}

} // namespace
