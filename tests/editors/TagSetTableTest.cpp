/*
 * Exercises a signal table from its records up to the Qt item model that shows them. Adding bands
 * and columns also creates the fields of a data set; values then go into its current record
 * through the table's setters and become final with Post, or are undone with Cancel. TTagSetModel
 * presents the same records and writes edits back through the table, so a change on either side
 * has to appear on the other. Several tests attach QAbstractItemModelTester in its fatal mode,
 * which aborts as soon as the model breaks Qt's rules for item models.
 */
#include "FloatFormat.h"
#include "QtTestPrinters.h"
#include "TagSetModel.h"
#include "TagSetTable.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>

#include <gtest/gtest.h>

namespace {

// A table of a text, a number, a check, a pick and the signal column over a
// list of two signals of one device and one of the controller itself.
class TagSetTable : public ::testing::Test
{
protected:
    // The pick column and the signal column create two fields each, a hidden value and a shown
    // text. The tests rely on the resulting indexes: Reg 0, Inv 1, MapType 2, MapType_Pickup 3,
    // TAG 4, TAGTXT 5 and DefValue 6. A column added in between would shift them.
    TagSetTable()
    {
        add("dev$1\\i\\AI", "Dev 1", "Ток фазы", {});
        add("dev$1\\u\\AI", "Dev 1", "Напряжение", "Моё напряжение");
        add("self\\pin$1\\DI", "", "Вход 1", {});
        const int band = table.AddBand(QStringLiteral("Модбас"), true);
        const int second = table.AddBand(QStringLiteral("Параметры"), true);
        EXPECT_EQ(band, 0);
        EXPECT_EQ(second, 1);
        table.AddFloatColumn(band, QStringLiteral("Reg"), true, Qt::AlignCenter, QStringLiteral("Регистр"));
        table.AddCheckColumn(band, QStringLiteral("Inv"), true, Qt::AlignCenter, QStringLiteral("Инверсия"));
        table.AddPickColumn(second, QStringLiteral("MapType"), items, QStringLiteral("Формат"), Qt::AlignLeft, true);
        EXPECT_NE(table.AddTagColumn(second, QStringLiteral("Сигнал")), nullptr);
        table.AddTextColumn(second, QStringLiteral("DefValue"), true, Qt::AlignCenter, QStringLiteral("Значение"));
    }

    // The user argument overrides the description in what is shown, so passing {} leaves the
    // generated text visible. An empty device caption, as for the controller's own signal, drops
    // the device part.
    void add(const char* name, const char* device, const char* description, const QString& user)
    {
        auto* record = new TWQTagInfo;
        record->FullName = QString::fromUtf8(name);
        record->TagID = table.TagList().Count() + 1;
        record->SetNameParts({.DeviceCaption = QString::fromUtf8(device)});
        record->Description = QString::fromUtf8(description);
        record->UserDescription = user;
        table.TagList().Add(record);
    }

    const QStringList items{"1 - Int16, целое со знаком (1 регистр)", "3 - Int32, целое со знаком (2 регистра)"};
    TTagSetTable table;
};

} // namespace

TEST(PickItems, TheCodeIsTheTextBeforeTheFirstSeparatorAfterTheFirstCharacter)
{
    // The separator is " - " with both spaces, so "7 -x" has none and stays whole. The search
    // skips the first character, so in " - x" the separator at the very start does not count and
    // the code cannot come out empty there.
    const struct
    {
        const char* text;
        const char* code;
    } cases[] = {
        {"3 - Int32", "3"}, {"12 - a - b", "12"}, {"без кода", "без кода"}, {" - x", " - x"}, {"", ""}, {"7 -x", "7 -x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PickItemCode(QString::fromUtf8(c.text)), QString::fromUtf8(c.code)) << c.text;
    EXPECT_EQ(PickItemPrefix(QStringLiteral("101")), "101 - ");
}

TEST_F(TagSetTable, ColumnsBandsAndFieldsFollowTheCalls)
{
    EXPECT_EQ(table.Bands(), QStringList({"Модбас", "Параметры"}));
    QStringList fields;
    for (const auto& field : table.GetDataSet().Fields())
        fields << field.Name;
    EXPECT_EQ(fields, QStringList({"Reg", "Inv", "MapType", "MapType_Pickup", "TAG", "TAGTXT", "DefValue"}));
    const std::vector<TTagSetColumn>& columns = table.Columns();
    ASSERT_EQ(columns.size(), 7u);
    EXPECT_FALSE(columns[2].Visible) << "the pick column's value field";
    EXPECT_EQ(columns[3].Kind, TTagSetColumn::TKind::Pick);
    EXPECT_EQ(columns[3].Items, items);
    EXPECT_FALSE(columns[4].Visible) << "TAG";
    EXPECT_EQ(columns[5].Kind, TTagSetColumn::TKind::Tag);
    // Widths in "W": (caption length - 2) x 2, a short caption counting 3.
    EXPECT_EQ(columns[0].WidthInW, (7 - 2) * 2);
    EXPECT_EQ(columns[6].WidthInW, (8 - 2) * 2);
    EXPECT_EQ(columns[5].WidthInW, 50);
    TTagSetTable shortOne;
    shortOne.AddTextColumn(0, QStringLiteral("A"), true, Qt::AlignCenter, {});
    EXPECT_EQ(shortOne.Columns()[0].Caption, "A") << "the field name stands for an empty caption";
    // The 3 stands in for the whole difference, not for the caption length: 3 x 2 gives 6, where
    // (3 - 2) x 2 would give 2.
    EXPECT_EQ(shortOne.Columns()[0].WidthInW, 6);
    // Band 0 exists before any AddBand, which is why a column could be put in it above. The first
    // call names that band instead of adding another and ignores the request to hide it; the next
    // call would return 1, as in the fixture.
    EXPECT_EQ(shortOne.AddBand(QStringLiteral("Первая"), false), 0);
    EXPECT_TRUE(shortOne.BandsVisible()[0]) << "band 0 is shown once taken over";

    EXPECT_EQ(table.AddTagColumn(1, QStringLiteral("Ещё")), nullptr);
    EXPECT_EQ(table.Columns().size(), 7u) << "a second signal column adds nothing";

    TTagSetDataSet& data = table.GetDataSet();
    data.Append();
    table.SetFieldInteger(QStringLiteral("Reg"), 5);
    data.Post();
    ASSERT_EQ(data.RecordCount(), 1);
    // Columns have to be complete before records are loaded, because the field list is the layout
    // of each record.
    table.AddTextColumn(1, QStringLiteral("Extra"), true, Qt::AlignLeft, {});
    EXPECT_EQ(data.RecordCount(), 0) << "a new column empties the records";
}

TEST_F(TagSetTable, FieldsReadBackWithTheirDefaults)
{
    TTagSetDataSet& data = table.GetDataSet();
    EXPECT_EQ(table.GetFieldText(QStringLiteral("DefValue"), QStringLiteral("нет")), "нет") << "no record";
    data.Append();
    EXPECT_EQ(table.GetFieldText(QStringLiteral("DefValue"), QStringLiteral("нет")), "нет") << "empty";
    EXPECT_EQ(table.GetFieldInteger(QStringLiteral("Reg"), -1), -1);
    EXPECT_EQ(table.GetFieldFloat(QStringLiteral("Nope"), 2.5), 2.5) << "missing field";
    EXPECT_TRUE(table.GetFieldBool(QStringLiteral("Nope"), true));
    EXPECT_FALSE(table.GetFieldBool(QStringLiteral("Inv"), true)) << "a field that is there reads false when null";

    table.SetFieldFloat(QStringLiteral("Reg"), 12.5);
    table.SetFieldText(QStringLiteral("DefValue"), QStringLiteral("abc"));
    table.SetFieldBool(QStringLiteral("Inv"), true);
    data.Post();
    EXPECT_EQ(table.GetFieldText(QStringLiteral("Reg"), {}), "12.5");
    EXPECT_EQ(table.GetFieldFloat(QStringLiteral("Reg"), 0), 12.5);
    // 12.5 is neither rounded nor cut to 12; the default comes back, just as for a text that is no
    // number.
    EXPECT_EQ(table.GetFieldInteger(QStringLiteral("Reg"), -1), -1) << "not an integer";
    EXPECT_EQ(table.GetFieldInteger(QStringLiteral("DefValue"), 7), 7) << "unreadable";
    EXPECT_TRUE(table.GetFieldBool(QStringLiteral("Inv"), false));
    table.SetFieldInteger(QStringLiteral("Reg"), 65535);
    EXPECT_EQ(data.State(), TTagSetDataSet::TState::Edit) << "setters put the record into edit state";
    EXPECT_EQ(table.GetFieldInteger(QStringLiteral("Reg"), -1), 65535);
    // The overlong text is cut without an error. It is still part of the pending edit, so the
    // Cancel below brings back "abc".
    table.SetFieldText(QStringLiteral("DefValue"), QString(2000, u'x'));
    EXPECT_EQ(table.GetFieldText(QStringLiteral("DefValue"), {}).size(), TTagSetDataSet::kTextSize);
    data.Cancel();
    EXPECT_EQ(table.GetFieldText(QStringLiteral("DefValue"), {}), "abc") << "cancel restores the record";
}

TEST_F(TagSetTable, WholeRecordsTakeTheirValuesAsTheSettersDo)
{
    TTagSetModel model(table);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    TTagSetDataSet& data = table.GetDataSet();
    const int fields = int(data.Fields().size());
    // This record is left unposted on purpose, to see what AppendRecords does with a change in
    // progress.
    data.Append();
    table.SetFieldInteger(QStringLiteral("Reg"), 5);

    // Values of every kind in fields of every kind, a record too short and
    // one too long.
    const std::vector<TTagSetDataSet::TRecord> records{
        {7.5, true, QStringLiteral("3"), QString(), QStringLiteral(""), QVariant(), QString(2000, u'x')},
        {QStringLiteral("12"), 1, 4.25, QStringLiteral("2,5"), false},
        {QStringLiteral("x"), QStringLiteral("true"), QVariant(), QVariant(), QVariant(), QVariant(), 1.5, 9, 9},
    };
    // A second data set with the same fields is filled value by value through SetValue and serves
    // as the yardstick for the bulk call. The loop stops at the shorter of record and field list:
    // the second record leaves its last two fields unset, and the third loses its two surplus
    // values.
    TTagSetDataSet expected;
    for (const TTagSetDataSet::TField& field : data.Fields())
        expected.AddField(field.Name, field.Kind);
    for (const TTagSetDataSet::TRecord& record : records) {
        expected.Append();
        for (int field = 0; field < fields && field < int(record.size()); ++field)
            expected.SetValue(field, record[size_t(field)]);
        expected.Post();
    }

    data.AppendRecords(records);
    EXPECT_EQ(data.State(), TTagSetDataSet::TState::Browse) << "the pending change is posted first";
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(data.RecNo(), 3);
    // The cursor is on the last record, whose "x" cannot be read as a number, so Reg stays without
    // a value.
    EXPECT_EQ(table.GetFieldInteger(QStringLiteral("Reg"), -1), -1);
    EXPECT_EQ(TTagSetTable::IntegerOf(data.Value(0, 0), -1), 5);
    for (int row = 0; row < 3; ++row) {
        for (int field = 0; field < fields; ++field) {
            // The record posted first takes row 0, so appended record n is found at row n + 1.
            const QVariant value = data.Value(row + 1, field);
            const QVariant want = expected.Value(row, field);
            EXPECT_EQ(value.isValid(), want.isValid()) << row << " " << field;
            // QVariant treats an integer and a double of equal value as equal, so the type has to
            // be compared separately.
            EXPECT_EQ(value.typeId(), want.typeId()) << row << " " << field;
            EXPECT_EQ(value, want) << row << " " << field;
        }
    }
    EXPECT_EQ(data.Value(1, 6).toString().size(), TTagSetDataSet::kTextSize);
    EXPECT_TRUE(data.Value(1, 4).isValid()) << "an empty text stays a value";
    data.AppendRecords({});
    EXPECT_EQ(model.rowCount(), 4);
}

TEST(TagSetValues, NumbersReadAsThroughTheirText)
{
    // A number field read as a number reads as its text of 15 digits would.
    const double values[] = {0.5,     0.1,    1200,   0.1 + 0.2, 1.0 / 3.0, -2.75,  1e-7,   123456789012345.6,
                             1e15,    1e20,   -0.0,   5e-324,    1e-301,    1e299,  1e301, 1.7976931348623157e308,
                             65535.0, 1e-5,   7.0,    -1234.5678};
    // The detour through text matters where 15 digits are too few: 0.1 + 0.2 is slightly above 0.3
    // in binary and must read as 0.3. The largest double rounds up to 1.79769313486232e308, which
    // no double can hold, so the conversion fails and the default -9 is expected.
    for (const double value : values) {
        bool ok = false;
        const double throughText = FloatToStrGeneral(value).toDouble(&ok);
        EXPECT_EQ(TTagSetTable::FloatOf(value, -9), ok ? throughText : -9) << value;
    }
    EXPECT_EQ(TTagSetTable::FloatOf(QStringLiteral(" 2,5 "), -9), 2.5);
    EXPECT_EQ(TTagSetTable::FloatOf(QVariant(), -9), -9);
    EXPECT_EQ(TTagSetTable::IntegerOf(QStringLiteral(" 12 "), -1), 12);
    EXPECT_EQ(TTagSetTable::IntegerOf(QStringLiteral("1.5"), -1), -1);
    // A double with no fraction counts as an integer, but a bool does not count as a number at
    // all.
    EXPECT_EQ(TTagSetTable::IntegerOf(3.0, -1), 3);
    EXPECT_EQ(TTagSetTable::IntegerOf(true, -1), -1);
    EXPECT_EQ(TTagSetTable::TextOf(true, {}), "True");
    EXPECT_EQ(TTagSetTable::TextOf(QStringLiteral(""), QStringLiteral("d")), "d");
}

TEST_F(TagSetTable, PickValuesAndSignalsShowTheirTexts)
{
    TTagSetDataSet& data = table.GetDataSet();
    data.Append();
    table.SetPickValue(QStringLiteral("MapType"), QStringLiteral("3"));
    EXPECT_EQ(table.GetFieldText(QStringLiteral("MapType_Pickup"), {}), items[1]);
    EXPECT_EQ(table.GetFieldText(QStringLiteral("MapType"), {}), "3");
    // A code missing from the list is kept, not dropped, so a stored value survives even when
    // there is no text to show for it.
    table.SetPickValue(QStringLiteral("MapType"), QStringLiteral("42"));
    EXPECT_EQ(table.GetFieldText(QStringLiteral("MapType_Pickup"), {}), "42") << "the bare code";
    EXPECT_EQ(table.GetFieldInteger(QStringLiteral("MapType"), 0), 42);
    // The link works both ways: setting the value fills in the text, and writing the text sets the
    // value to the part before the separator.
    table.SetFieldText(QStringLiteral("MapType_Pickup"), items[0]);
    EXPECT_EQ(table.GetFieldText(QStringLiteral("MapType"), {}), "1") << "the pick field writes its code";

    // The shown text is the device caption and the description, joined by a comma. The user's
    // description replaces the generated one, a signal without a device caption shows its
    // description alone, and a name that is not in the list is shown as it is.
    const struct
    {
        const char* name;
        const char* text;
    } cases[] = {
        {"dev$1\\i\\AI", "Dev 1, Ток фазы"},
        {"dev$1\\u\\AI", "Dev 1, Моё напряжение"},
        {"self\\pin$1\\DI", "Вход 1"},
        {"dev$9\\x\\AI", "dev$9\\x\\AI"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        table.SetTag(QString::fromUtf8(c.name));
        EXPECT_EQ(table.GetTag({}), QString::fromUtf8(c.name));
        EXPECT_EQ(table.GetFieldText(QStringLiteral("TAGTXT"), {}), QString::fromUtf8(c.text));
    }
    // With false as the second argument the device part is left out. The reverse search below
    // works from the full shown text, device included.
    EXPECT_EQ(table.TagDisplayText(QStringLiteral("dev$1\\u\\AI"), false), "Моё напряжение");
    EXPECT_EQ(table.FindTagByDisplayText(QStringLiteral("Dev 1, Моё напряжение")), "dev$1\\u\\AI");
    EXPECT_EQ(table.FindTagByDisplayText(QStringLiteral("Вход 1")), "self\\pin$1\\DI");
    EXPECT_EQ(table.FindTagByDisplayText(QStringLiteral("Напряжение")), "") << "the generated text is hidden";
}

TEST_F(TagSetTable, TheModelFollowsTheRecordsAndWritesThroughTheTable)
{
    TTagSetModel model(table);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    TTagSetDataSet& data = table.GetDataSet();
    for (int reg : {10, 20, 30}) {
        data.Append();
        table.SetFieldInteger(QStringLiteral("Reg"), reg);
        data.Post();
    }
    // Insert puts the new record before the current one, so 15 lands between 10 and 20, whereas
    // Append adds at the end.
    data.MoveTo(1);
    data.Insert();
    table.SetFieldInteger(QStringLiteral("Reg"), 15);
    data.Post();
    ASSERT_EQ(model.rowCount(), 4);
    QStringList regs;
    for (int row = 0; row < 4; ++row)
        regs << model.index(row, 0).data().toString();
    EXPECT_EQ(regs, QStringList({"10", "15", "20", "30"}));

    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole), "Регистр");
    EXPECT_EQ(model.headerData(5, Qt::Horizontal, TTagSetModel::BandRole), "Параметры");
    EXPECT_EQ(model.headerData(3, Qt::Horizontal, TTagSetModel::PickItemsRole).toStringList(), items);
    EXPECT_FALSE(model.flags(model.index(0, 5)) & Qt::ItemIsEditable) << "the signal is never typed";
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsUserCheckable);

    // An edit through the model is a complete step: it moves to the row, writes the field and
    // posts, so the data set is back in Browse state afterwards.
    EXPECT_TRUE(model.setData(model.index(2, 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(model.index(2, 1).data(Qt::CheckStateRole), Qt::Checked);
    EXPECT_TRUE(model.setData(model.index(2, 3), items[1], Qt::EditRole));
    EXPECT_EQ(model.index(2, 2).data().toString(), "3") << "the pick writes its code";
    EXPECT_TRUE(model.setData(model.index(0, 0), QStringLiteral("2,5"), Qt::EditRole));
    EXPECT_EQ(model.index(0, 0).data().toString(), "2.5");
    // A refused edit must leave no half-open change behind, which the state check after it
    // confirms.
    EXPECT_FALSE(model.setData(model.index(0, 0), QStringLiteral("x"), Qt::EditRole));
    EXPECT_EQ(data.State(), TTagSetDataSet::TState::Browse);

    data.MoveTo(1);
    data.Delete();
    EXPECT_EQ(model.rowCount(), 3);
    // The cursor keeps its position and so stands on the record that followed the deleted one.
    EXPECT_EQ(data.RecNo(), 1);
    data.Append();
    data.Cancel();
    EXPECT_EQ(model.rowCount(), 3) << "a cancelled append goes";
    table.Clear();
    EXPECT_EQ(model.rowCount(), 0);
    table.Clear();
    table.AddCheckColumn(1, QStringLiteral("N0"), true, Qt::AlignCenter, QStringLiteral("1"));
    // The model has to be told about the new column. Its count of 8 includes the hidden value
    // fields, so model columns and table columns share the same indexes.
    model.ColumnsChanged();
    EXPECT_EQ(model.columnCount(), 8);
}

TEST_F(TagSetTable, CaptionClicksSortTheRowsAndPostedChangesKeepThemSorted)
{
    TTagSetModel model(table);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    TTagSetDataSet& data = table.GetDataSet();
    // The two rows with 5 form a tie, the row without a number tests empty cells, and "a" and "A"
    // differ in case only.
    const struct
    {
        std::optional<double> reg;
        const char* text;
    } rows[] = {{5, "b"}, {std::nullopt, "a"}, {2, "c"}, {5, "A"}};
    for (const auto& row : rows) {
        data.Append();
        if (row.reg)
            table.SetFieldFloat(QStringLiteral("Reg"), *row.reg);
        table.SetFieldText(QStringLiteral("DefValue"), QString::fromUtf8(row.text));
        data.Post();
    }
    const auto texts = [&] {
        QStringList list;
        for (int row = 0; row < data.RecordCount(); ++row)
            list << table.CellText(row, 6);
        return list;
    };
    EXPECT_EQ(texts(), QStringList({"b", "a", "c", "A"})) << "no keys: the order entered";
    // A persistent index follows its row only if the model reports where each row went, so it
    // reveals a sort that merely redraws the cells.
    const QPersistentModelIndex c = model.index(2, 6);

    // The clicks build on one another and cannot be reordered. A second click on column 0 reverses
    // it; with add set, column 6 becomes a further key and its next click reverses that key alone.
    // The last click, without add, drops both keys and starts column 6 ascending. There "A" comes
    // before "a" because the two compare equal and stood in that order before.
    const struct
    {
        int column;
        bool add;
        QStringList order;
        std::vector<TTagSetSortKey> keys;
    } clicks[] = {
        // Empty cells first; ties in the order they stand.
        {0, false, {"a", "c", "b", "A"}, {{0, Qt::AscendingOrder}}},
        {0, false, {"b", "A", "c", "a"}, {{0, Qt::DescendingOrder}}},
        // Texts compare without case.
        {6, true, {"A", "b", "c", "a"}, {{0, Qt::DescendingOrder}, {6, Qt::AscendingOrder}}},
        {6, true, {"b", "A", "c", "a"}, {{0, Qt::DescendingOrder}, {6, Qt::DescendingOrder}}},
        {6, false, {"A", "a", "b", "c"}, {{6, Qt::AscendingOrder}}},
    };
    for (const auto& click : clicks) {
        table.SortByColumn(click.column, click.add);
        EXPECT_EQ(texts(), click.order) << click.column << click.add;
        EXPECT_EQ(table.SortKeys(), click.keys);
        EXPECT_EQ(c.data().toString(), "c") << "views keep their cells";
    }
    EXPECT_EQ(table.SortOrderOf(6), Qt::AscendingOrder);
    EXPECT_EQ(table.SortOrderOf(0), std::nullopt);

    // An edit moves its row where the keys want it; the cursor stays on it.
    model.setData(model.index(3, 6), QStringLiteral("0"), Qt::EditRole);
    // The edited row was "c", the last one; "0" sorts before the letters, so it moves from
    // position 3 to 0 and takes both the cursor and the persistent index with it.
    EXPECT_EQ(texts(), QStringList({"0", "A", "a", "b"}));
    EXPECT_EQ(data.RecNo(), 0);
    EXPECT_EQ(c.row(), 0);
}

TEST_F(TagSetTable, RowsTextHoldsTheShownCellsOfEachRow)
{
    TTagSetDataSet& data = table.GetDataSet();
    data.Append();
    table.SetFieldFloat(QStringLiteral("Reg"), 2.5);
    table.SetFieldBool(QStringLiteral("Inv"), true);
    table.SetPickValue(QStringLiteral("MapType"), QStringLiteral("3"));
    table.SetTag(QStringLiteral("dev$1\\i\\AI"));
    data.Post();
    data.Append();
    table.SetFieldText(QStringLiteral("DefValue"), QStringLiteral("x y"));
    // Five shown columns make four tabs in each line, even where the cells are empty. Row 7 does
    // not exist and is skipped without leaving a blank line.
    data.Post();
    // Hidden value fields stay out; an unset mark is empty.
    EXPECT_EQ(table.RowsText({0, 1, 7}), "2.5\tTrue\t3 - Int32, целое со знаком (2 регистра)\tDev 1, Ток фазы\t\r\n"
                                         "\t\t\t\tx y\r\n");
    TTagSetModel model(table);
    EXPECT_EQ(model.index(1, 1).data(Qt::CheckStateRole).toInt(), Qt::PartiallyChecked) << "unset: the third state";
}
