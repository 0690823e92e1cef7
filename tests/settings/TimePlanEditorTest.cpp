/*
 * Tests the schedule editor as a model without a window: a plan text goes in, pages are shown and
 * edited, and the results are read back from the plan text or from the displayed rows. A plan is a
 * set of sections "/plan/month/day", where 0 stands for any month or any day, and the more exact
 * section wins when a day is composed. An interval edit works on the day plan last shown, so
 * ShowDayPlan has to come before it. MayClose(true) confirms and may run the check,
 * MayClose(false) cancels, and the boxes they raise are answered by the scripted presenter.
 */
#include "TimePlanEditor.h"

#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"
#include "TimePlanEditorModels.h"
#include "V730MemIni.h"

#include <QAbstractItemModelTester>
#include <QColor>

#include <gtest/gtest.h>

namespace {

using TPage = TTimePlanEditor::TPage;

// An interval is written as start, end and value: ".080000.170000.2" means 08:00:00 to 17:00:00
// with value 2. An end of 000000 is the midnight that closes the day, so ".000000.000000.1" covers
// all of it.
const QString kYearPlan = QStringLiteral("[@]\r\n@Type=1\r\n@Description=Тарифы\r\n"
                                         "[]\r\nguideprefix=Тариф\r\n"
                                         "[/description]\r\n1=Первая строка\r\n2=вторая\r\n"
                                         "[/guide]\r\n2=день\r\n3=ночь\r\n"
                                         "[/plan/0/0]\r\n1=.080000.170000.2\r\n");

// An editor loaded as the schedule list loads it.
class TimePlanEditorTest : public ::testing::Test
{
protected:
    // Show comes last, once the text, the names already taken and the types are in place. Some
    // tests load several times with one editor, so the types are cleared before they are added
    // again. Type 4 is there to be left out by the editor.
    void load(const QString& text, const QStringList& others = {})
    {
        editor.LoadPlanText(TextToLines(text));
        editor.SetFileName(QStringLiteral("tariff"));
        editor.OtherFileNames() = others;
        editor.ClearPlanTypes();
        for (const char* type : {"1", "2", "3", "4"})
            editor.AddPlanType(QString::fromLatin1(type), QStringLiteral("Тип ") + QString::fromLatin1(type));
        editor.Show();
    }
    // Reads the plan text, while intervalRows reads the list on the page. The two differ between
    // AddInterval and the first cell edit, and several tests rely on seeing both.
    QStringList dayPlan(int month, int day) const { return DayPlanLines(editor.PlanText(), month, day); }
    // One string per stretch of the composed day. The last field is "red" in the expected rows
    // where no plan gives a value.
    QStringList resultRows() const
    {
        QStringList rows;
        for (const TTimePlanEditor::TResultRow& row : editor.Result())
            rows.append(QStringList{row.Start, row.End, row.Value, row.Source, row.Red ? "red" : "green"}.join('|'));
        return rows;
    }
    QStringList intervalRows() const
    {
        QStringList rows;
        for (const TTimePlanEditor::TIntervalRow& row : editor.Intervals())
            rows.append(QStringList{row.Start, row.End, row.Value}.join('|'));
        return rows;
    }

    // Declared before the editor, so it is still there while the editor is destroyed.
    TScriptedDialogPresenter boxes;
    TTimePlanEditor editor;
};

} // namespace

TEST_F(TimePlanEditorTest, APlanWithoutAKnownTypeCannotBeEdited)
{
    // Three ways to have no usable type: no type at all, a number that is not among the added
    // types, and a text that is no number.
    for (const char* text : {"[/plan/0/0]\r\n1=.000000.000000.1\r\n", "[@]\r\n@Type=5\r\n", "[@]\r\n@Type=x\r\n"}) {
        SCOPED_TRACE(text);
        load(QString::fromUtf8(text));
        EXPECT_FALSE(editor.Editable());
        EXPECT_FALSE(editor.LeftPaneVisible());
        EXPECT_EQ(editor.InfoLine(), "Редактирование не возможно!");
        EXPECT_EQ(editor.Page(), TPage::Unknown);
        EXPECT_FALSE(editor.OkEnabled());
        EXPECT_TRUE(editor.MayClose(false)) << "Cancel closes without a question";
    }
    EXPECT_TRUE(boxes.Boxes().isEmpty());
}

TEST_F(TimePlanEditorTest, TheTypeDecidesWhichGroupsOffer)
{
    const struct
    {
        int Type;
        bool Months;
        bool Days;
    } cases[] = {{1, true, true}, {2, false, false}, {3, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        load(QStringLiteral("[@]\r\n@Type=%1\r\n").arg(c.Type));
        EXPECT_TRUE(editor.LeftPaneVisible());
        EXPECT_EQ(editor.MonthGroupVisible(), c.Months);
        EXPECT_EQ(editor.DayGroupVisible(), c.Days);
        EXPECT_EQ(editor.TypeDescription(), QStringLiteral("Тип %1").arg(c.Type));
    }
    EXPECT_EQ(editor.PlanTypes().Values, QStringList({"1", "2", "3"})) << "type 4 is not offered";

    // The plan of type 3 from the last pass is still loaded, so the day group can only have
    // appeared through ChooseType.
    editor.ChooseType("1");
    EXPECT_TRUE(editor.MonthGroupVisible());
    EXPECT_TRUE(editor.DayGroupVisible());
    EXPECT_EQ(editor.PlanText().ReadString("@", "@Type", ""), "1") << "written at once";
    EXPECT_EQ(editor.TypeDescription(), "Тип 1");
    EXPECT_TRUE(editor.OkEnabled());
}

TEST_F(TimePlanEditorTest, LoadingFillsTheGeneralPages)
{
    load(kYearPlan);
    EXPECT_EQ(editor.Name(), "Тарифы");
    EXPECT_EQ(editor.Caption(), "Тарифы");
    EXPECT_EQ(editor.GetFileName(), "tariff");
    EXPECT_EQ(editor.DescriptionLines(), QStringList({"Первая строка", "вторая"}));
    EXPECT_EQ(editor.ValueKind(), "Тариф");
    EXPECT_EQ(editor.ValueCaption(), "Тариф");
    EXPECT_EQ(editor.GuideLines(), QStringList({"2=день", "3=ночь"}));
    EXPECT_EQ(editor.Page(), TPage::General);
    EXPECT_EQ(editor.InfoLine(), " Настройки");
    EXPECT_FALSE(editor.OkEnabled());
    // -1 means that no check has run yet, as distinct from a check that found nothing.
    EXPECT_EQ(editor.CheckCount(), -1);
}

TEST_F(TimePlanEditorTest, ADayPlanShowsItsIntervalsAndTheComposedDay)
{
    load(kYearPlan + "[/plan/3/0]\r\n1=.200000.000000.3\r\n[/plan/3/8]\r\n1=.100000.110000.7\r\n");
    editor.ShowDayPlan(3, 8);
    EXPECT_EQ(editor.Page(), TPage::Intervals);
    EXPECT_EQ(editor.InfoLine(), " 8 марта");
    EXPECT_EQ(intervalRows(), QStringList({"10:00:00|11:00:00|7"}));
    // Three plans are laid over each other. The one for 8 March gives 10:00 to 11:00, the one for
    // any day in March gives 20:00 to midnight, and the year's plan fills 08:00 to 17:00 around
    // the first. What is left has value 0 and is red. A value found in the guide is shown with its
    // text, as in "2, день", while 7 has no entry and stands alone.
    EXPECT_EQ(resultRows(), QStringList({
                                "00:00:00|08:00:00|0|Нигде не настроен|red",
                                "08:00:00|10:00:00|2, день|Любой день года|green",
                                "10:00:00|11:00:00|7|8 марта|green",
                                "11:00:00|17:00:00|2, день|Любой день года|green",
                                "17:00:00|20:00:00|0|Нигде не настроен|red",
                                "20:00:00|00:00:00|3, ночь|Любой день Марта|green",
                            }));
    editor.EditValueKind("");
    EXPECT_EQ(editor.ValueCaption(), "Значение");
}

TEST_F(TimePlanEditorTest, AnAddedRowStartsWhereTheFocusedOneEndsAndEndsTheDay)
{
    load(kYearPlan);
    editor.ShowDayPlan(0, 0);
    // The new row goes below the focused one and takes over its end as start, 17:00:00, and its
    // value, 2. Its own end stays blank, which TimeText reads as 00:00:00, and the end column is
    // where the editor wants the focus next.
    const int row = editor.AddInterval(0);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(intervalRows(), QStringList({"08:00:00|17:00:00|2", "17:00:00||2"}));
    EXPECT_EQ(TTimePlanEditor::TimeText(editor.Intervals()[1].End), "00:00:00");
    EXPECT_EQ(editor.KeptRow(), 1);
    EXPECT_EQ(editor.KeptColumn(), TTimePlanEditor::EndColumn);
    EXPECT_EQ(dayPlan(0, 0), QStringList({".080000.170000.2"})) << "adding writes nothing yet";

    // Setting any cell writes the whole list into the plan, so the row added before is stored now,
    // with its blank end as 000000.
    EXPECT_TRUE(editor.SetIntervalCell(1, TTimePlanEditor::ValueColumn, "3"));
    EXPECT_EQ(dayPlan(0, 0), QStringList({".080000.170000.2", ".170000.000000.3"}));
    EXPECT_TRUE(editor.OkEnabled());
    // A refused time leaves the cell as it was. A short one such as "7:30" is accepted and
    // completed to 07:30:00.
    EXPECT_FALSE(editor.SetIntervalCell(1, TTimePlanEditor::StartColumn, "25:00:00"));
    EXPECT_TRUE(editor.SetIntervalCell(1, TTimePlanEditor::StartColumn, "7:30"));
    EXPECT_EQ(editor.Intervals()[1].Start, "07:30:00");

    // With no row to follow there is no end and no value to take over, so all three cells are
    // blank.
    EXPECT_EQ(editor.AddInterval(-1), 2) << "without a focused row the row goes last";
    EXPECT_EQ(intervalRows().last(), "||");
}

TEST_F(TimePlanEditorTest, UndoRestoresTheDayPlanBeforeTheLastEditOnly)
{
    load(kYearPlan);
    editor.ShowDayPlan(0, 0);
    EXPECT_FALSE(editor.UndoEnabled());
    ASSERT_TRUE(editor.SetIntervalCell(0, TTimePlanEditor::ValueColumn, "4"));
    // The value goes from 2 to 4 to 5. There is a single copy, renewed at each edit, so Undo gives
    // 4 and not the loaded 2.
    ASSERT_TRUE(editor.SetIntervalCell(0, TTimePlanEditor::ValueColumn, "5"));
    EXPECT_TRUE(editor.UndoEnabled());
    editor.Undo();
    EXPECT_EQ(dayPlan(0, 0), QStringList({".080000.170000.4"}));
    EXPECT_EQ(intervalRows(), QStringList({"08:00:00|17:00:00|4"}));
    EXPECT_FALSE(editor.UndoEnabled()) << "showing the plan again forgets the copy";

    editor.ClearIntervals();
    EXPECT_TRUE(dayPlan(0, 0).isEmpty());
    EXPECT_FALSE(editor.PlanText().SectionExists("/plan/0/0")) << "an empty list leaves no section";
    EXPECT_EQ(editor.KeptRow(), -1);
    // Clearing counts as an edit and takes a new copy, so Undo works again although it was used up
    // above.
    editor.Undo();
    EXPECT_EQ(dayPlan(0, 0), QStringList({".080000.170000.4"}));
}

TEST_F(TimePlanEditorTest, PastingSkipsRememberedIntervalsThatShareAStartOrAnEnd)
{
    load(kYearPlan + "[/plan/1/0]\r\n1=.000000.080000.1\r\n2=.080000.170000.2\r\n3=.170000.000000.3\r\n"
                     "[/plan/2/0]\r\n1=.080000.120000.9\r\n");
    editor.ShowDayPlan(1, 0);
    editor.RememberIntervals();
    editor.ShowDayPlan(2, 0);
    // Of the three remembered intervals 08:00 to 17:00 is skipped, as its start equals that of the
    // present 08:00 to 12:00. The one from 00:00 to 08:00 is taken: its end meets another's start,
    // and only start with start and end with end are compared.
    editor.PasteIntervals();
    EXPECT_EQ(intervalRows(),
              QStringList({"08:00:00|12:00:00|9", "00:00:00|08:00:00|1", "17:00:00|00:00:00|3"}));
    EXPECT_EQ(dayPlan(2, 0), QStringList({".080000.120000.9", ".000000.080000.1", ".170000.000000.3"}));

    editor.DeleteInterval(0);
    EXPECT_EQ(dayPlan(2, 0), QStringList({".000000.080000.1", ".170000.000000.3"}));
    // True sorts in descending order, so 17:00:00 comes before 00:00:00.
    editor.SortIntervals(TTimePlanEditor::StartColumn, true);
    EXPECT_EQ(intervalRows(), QStringList({"17:00:00|00:00:00|3", "00:00:00|08:00:00|1"}));
}

TEST_F(TimePlanEditorTest, FileNamesAreMadeSafe)
{
    // Cyrillic letters are written in Latin ones, and blanks, tabs and characters with a meaning
    // in paths or patterns become a hyphen each. A dot is kept, which is why "." and ".." need a
    // check of their own when the editor is confirmed.
    const struct
    {
        const char* Text;
        const char* Name;
    } cases[] = {
        {"Тариф зима", "Tarif-zima"}, {"a*b/c<d>e?f\\g|h", "a-b-c-d-e-f-g-h"}, {"tab\there", "tab-here"},
        {"plain.name", "plain.name"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TTimePlanEditor::SanitiseFileName(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Name)) << c.Text;

    load(kYearPlan);
    editor.EditFileName("");
    EXPECT_EQ(editor.GetFileName(), "Tarify") << "an empty file name takes the name";
    // The file name was derived from the name only because it was empty. Once it has a value,
    // renaming the schedule does not touch it.
    editor.EditName("Тариф зима");
    EXPECT_EQ(editor.Caption(), "Тариф зима");
    EXPECT_EQ(editor.GetFileName(), "Tarify");
    EXPECT_TRUE(editor.OkEnabled());
}

TEST_F(TimePlanEditorTest, ConfirmingRefusesWhatWouldNameNoOrAnotherFile)
{
    // The two dot names are treated like a missing file name, since they stand for directories.
    // "Summer" clashes with the "summer" loaded below, because letter case does not make a file
    // name different.
    const struct
    {
        const char* Name;
        const char* File;
        const char* Error;
        TTimePlanEditor::TField Field;
    } cases[] = {
        {"", "x", "Ошибка! Необходимо заполнить название расписания!", TTimePlanEditor::TField::Name},
        {"Имя", ".", "Ошибка! Необходимо заполнить имя файла (по-английски)!", TTimePlanEditor::TField::FileName},
        {"Имя", "..", "Ошибка! Необходимо заполнить имя файла (по-английски)!", TTimePlanEditor::TField::FileName},
        {"Имя", "Summer", "Ошибка! Такое имя файла \"Summer\" уже есть, придумайте другое!",
         TTimePlanEditor::TField::FileName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        load(kYearPlan, {"summer", "winter"});
        // Leaves the general page first, so that finding it shown again afterwards proves that the
        // refusal led the user back to the field.
        editor.ShowDictionary();
        editor.EditName(QString::fromUtf8(c.Name));
        editor.EditFileName(QString::fromUtf8(c.File));
        // The presenter keeps the boxes of earlier cases, so they are counted from here.
        const qsizetype shown = boxes.Boxes().size();
        EXPECT_FALSE(editor.MayClose(true));
        ASSERT_EQ(boxes.Boxes().size(), shown + 1);
        EXPECT_EQ(boxes.Boxes().last().Text, QString::fromUtf8(c.Error));
        EXPECT_EQ(boxes.Boxes().last().Icon(), MB_ICONERROR);
        EXPECT_EQ(editor.FocusField(), c.Field);
        EXPECT_EQ(editor.Page(), TPage::General);
    }
}

TEST_F(TimePlanEditorTest, AChangedPlanIsCheckedBeforeItClosesAndStoresItsPages)
{
    load(kYearPlan);
    editor.ShowDayPlan(0, 0);
    // The edit makes the check necessary, and the year's plan still covers only 08:00 to 17:00.
    // The uncovered hours before and after are what the warning is about.
    ASSERT_TRUE(editor.SetIntervalCell(0, TTimePlanEditor::ValueColumn, "3"));
    editor.EditDescription({"одна строка"});
    // Lines without a key or without a value are dropped when the guide is stored. The first
    // equals sign separates the two, so "5=пять=5" keeps the second one in its value.
    editor.EditGuide({"3=ночь", "=x", "4=", "5=пять=5"});
    editor.EditValueKind("Режим");

    boxes.AnswerNextBox(IDNO);
    // Answering no keeps the editor open and leaves the check page up, so that the findings can be
    // looked at.
    EXPECT_FALSE(editor.MayClose(true));
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Boxes()[0].Text, "Расписание содержит ошибки!\r\n\r\nПрименить с ошибками?");
    EXPECT_EQ(boxes.Boxes()[0].Caption, "Тарифы");
    EXPECT_EQ(boxes.Boxes()[0].Icon(), MB_ICONWARNING);
    EXPECT_EQ(editor.Page(), TPage::Check);
    EXPECT_EQ(editor.InfoLine(), " Проверка");
    EXPECT_EQ(editor.CheckCount(), 366);
    EXPECT_EQ(editor.Progress(), 379);
    EXPECT_EQ(editor.ProgressMaximum(), 379);

    // Nothing changed since: no second check and no question.
    EXPECT_TRUE(editor.MayClose(true));
    EXPECT_EQ(boxes.Boxes().size(), 1);
    const TV730IniFile& plan = editor.PlanText();
    // The description is stored under keys counted from 1, one for each line.
    EXPECT_EQ(plan.ReadSectionValues("/description"), QStringList({"1=одна строка"}));
    EXPECT_EQ(plan.ReadSectionValues("/guide"), QStringList({"3=ночь", "5=пять=5"}));
    EXPECT_EQ(plan.ReadString("", "guideprefix", ""), "Режим");
    EXPECT_EQ(editor.PlanTypeText(), "1");
    EXPECT_EQ(editor.PlanDescription(), "Тарифы");
    EXPECT_EQ(dayPlan(0, 0), QStringList({".080000.170000.3"}));
}

TEST_F(TimePlanEditorTest, CancellingAChangedPlanAsks)
{
    load(kYearPlan);
    EXPECT_TRUE(editor.MayClose(false)) << "nothing changed";
    editor.EditName("Другое");
    // Each answer is queued before the call that asks. No keeps the editor open and yes lets it
    // close, and the caption already shows the edited name.
    boxes.AnswerNextBox(IDNO);
    EXPECT_FALSE(editor.MayClose(false));
    boxes.AnswerNextBox(IDYES);
    EXPECT_TRUE(editor.MayClose(false));
    ASSERT_EQ(boxes.Boxes().size(), 2);
    EXPECT_EQ(boxes.Boxes()[0].Text, "Закрыть редактор без сохранения изменений?\r\n\r\nУверены?");
    EXPECT_EQ(boxes.Boxes()[0].Caption, "Другое");
    EXPECT_EQ(boxes.Boxes()[0].Buttons(), MB_YESNO);
}

TEST_F(TimePlanEditorTest, FindingsLeadToTheirDayPlans)
{
    // The year's plan covers the whole day and is in order. The one for 29 February starts after
    // it ends, and the one for April cannot be read, which makes two findings below the summary.
    load("[@]\r\n@Type=1\r\n[/plan/0/0]\r\n1=.000000.000000.1\r\n[/plan/2/29]\r\n1=.170000.080000.1\r\n"
         "[/plan/4/0]\r\n1=bad\r\n");
    // Moves to another plan first, so that the month of 0 after the check is seen to come from the
    // check.
    editor.ShowDayPlan(5, 5);
    editor.ShowCheckPage();
    EXPECT_EQ(editor.CurrentMonth(), 0) << "the check leaves the year's plan current";
    ASSERT_EQ(editor.Findings().size(), 3);
    // A finding's day is month times 100 plus day: 229 is 29 February, and 400 is the plan for any
    // day in April.
    EXPECT_EQ(editor.Findings()[1].Day, 229);
    EXPECT_EQ(editor.Findings()[2].Day, 400);

    EXPECT_EQ(editor.OpenFinding(0, 2024), std::nullopt) << "the summary leads nowhere";
    EXPECT_EQ(editor.Page(), TPage::Check);
    // The date is for a calendar of the given year. 29 February becomes the 28th when that year
    // has none, yet the plan that opens is still the one for the 29th.
    EXPECT_EQ(editor.OpenFinding(1, 2023), QDate(2023, 2, 28));
    EXPECT_EQ(editor.OpenFinding(1, 2024), QDate(2024, 2, 29));
    EXPECT_EQ(editor.InfoLine(), " 29 февраля");
    EXPECT_EQ(editor.OpenFinding(2, 2024), std::nullopt) << "a month plan has no date";
    EXPECT_EQ(editor.CurrentMonth(), 4);
    EXPECT_EQ(editor.CurrentDay(), 0);

    // The check page runs the check only once.
    editor.ShowDayPlan(0, 0);
    // Ending the year's plan at 12:00 opens a gap, but the page shows the result it already has,
    // so there are still three findings.
    ASSERT_TRUE(editor.SetIntervalCell(0, TTimePlanEditor::EndColumn, "12:00:00"));
    editor.ShowCheckPage();
    EXPECT_EQ(editor.Findings().size(), 3);
    // 2100 is divisible by 100 but not by 400, so it is no leap year.
    EXPECT_EQ(TTimePlanEditor::Feb29(2100), QDate(2100, 2, 28));
}

TEST_F(TimePlanEditorTest, TheListsPassTheModelTester)
{
    TTimePlanIntervalModel intervals(editor);
    TTimePlanResultModel result(editor);
    // Both testers are attached before anything is loaded, so they watch the signals of the load
    // and of all later edits. In fatal mode a row count that does not match the signals ends the
    // test program.
    QAbstractItemModelTester intervalTester(&intervals, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester resultTester(&result, QAbstractItemModelTester::FailureReportingMode::Fatal);
    load(kYearPlan);
    editor.ShowDayPlan(0, 0);
    EXPECT_EQ(intervals.rowCount(), 1);
    // The year's plan splits the day in three: a gap until 08:00, the interval, and a gap from
    // 17:00. Row 0 is therefore red.
    EXPECT_EQ(result.rowCount(), 3);
    EXPECT_EQ(result.headerData(2, Qt::Horizontal).toString(), "Тариф");
    EXPECT_EQ(result.index(0, 3).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_TRUE(intervals.setData(intervals.index(0, 1), QTime(18, 0)));
    EXPECT_EQ(intervals.index(0, 1).data().toString(), "18:00:00");
    editor.AddInterval(0);
    // The added row's blank end is shown as midnight by the model, while the editor's own row
    // keeps it empty.
    EXPECT_EQ(intervals.index(1, 1).data().toString(), "00:00:00");
    EXPECT_TRUE(intervals.setData(intervals.index(1, 2), "4"));
    intervals.sort(2, Qt::DescendingOrder);
    EXPECT_EQ(intervals.index(0, 2).data().toString(), "4");
    editor.DeleteInterval(0);
    // Nothing was remembered in this test, so this pastes from an empty store and must still leave
    // the models consistent.
    editor.PasteIntervals();
    editor.ClearIntervals();
    EXPECT_EQ(intervals.rowCount(), 0);
    // With no intervals the composed day is one stretch from midnight to midnight.
    EXPECT_EQ(result.rowCount(), 1);
}
