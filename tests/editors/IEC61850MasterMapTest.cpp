/*
 * Checks the map that turns a sectioned text into rows of a tag set table and back. A test loads
 * text with LoadMap, reads the grid through the fixture's helpers, edits the table directly and
 * compares what SaveMap or CheckRows then returns. The table is the shared state: the map works on
 * it by reference, and its current row decides where a row is inserted and which one is deleted.
 * Reading cells moves that current row, so the order of checks and edits matters.
 */
#include "IEC61850MasterMap.h"
#include "MBMasterMap.h"
#include "QtTestPrinters.h"
#include "TagSetModel.h"
#include "TagSetTable.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

namespace {

// Gives each test a table with one known tag, so that a row named \i$2\AI finds a description and
// rows of other names do not. The table is declared before the map because the map is built on it.
class IEC61850MasterMap : public ::testing::Test
{
protected:
    IEC61850MasterMap()
    {
        TIEC61850MasterMap::BuildColumns(table);
        // Prefix and row name together must equal the tag's full name: dev$5 and \i$2\AI give
        // dev$5\i$2\AI.
        map.DevicePrefix = QStringLiteral("dev$5");
        auto* record = new TWQTagInfo;
        record->FullName = QStringLiteral("dev$5\\i$2\\AI");
        record->TagID = 40;
        record->Description = QStringLiteral("Измерение 2");
        record->UserDescription = QStringLiteral("Давление");
        table.TagList().Add(record);
    }

    // Moves the table to the row and leaves it there. An empty cell reads as "-", so a missing
    // part stays visible in a joined row.
    QString field(int row, const char* name)
    {
        table.GetDataSet().MoveTo(row);
        return table.GetFieldText(QString::fromUtf8(name), QStringLiteral("-"));
    }
    // "number/type/signal/variable/description" of every row in grid order.
    QStringList rows()
    {
        QStringList texts;
        for (int row = 0; row < table.GetDataSet().RecordCount(); ++row)
            texts << QStringList{field(row, "TagID"), field(row, "MapType"), field(row, "TAG"),
                                 field(row, "IEC61850Tag"), field(row, "TagDescription")}
                         .join(u'/');
        return texts;
    }

    TTagSetTable table;
    TIEC61850MasterMap map{table};
};

} // namespace

TEST(IEC61850MasterItems, TypesComeFromTheNameEnding)
{
    // The last two letters decide, in either case, with or without a path before them. CMD, a
    // single letter and an empty name yield 0.
    const std::pair<const char*, int> cases[] = {{"\\o$7\\do", 4}, {"\\i$2\\AI", 1}, {"x\\ao", 2}, {"Di", 3},
                                                 {"\\o$1\\CMD", 0}, {"I", 0},         {"", 0}};
    for (const auto& [name, type] : cases)
        EXPECT_EQ(IEC61850MasterTagType(QString::fromUtf8(name)), type) << name;
    EXPECT_EQ(IEC61850MasterTagName(7, 4), "\\o$7\\DO");
    EXPECT_EQ(IEC61850MasterTagName(3, 1), "\\i$3\\AI");
    EXPECT_EQ(IEC61850MasterTagName(3, 2), "\\o$3\\AO");
    EXPECT_EQ(IEC61850MasterTagName(3, 3), "\\i$3\\DI");
    EXPECT_EQ(IEC61850MasterTagName(3, 5), "");
    EXPECT_EQ(IEC61850MasterTypeItems(), (QStringList{"1 - Аналоговый ввод", "2 - Аналоговый вывод",
                                                       "3 - Дискретный ввод", "4 - Дискретный вывод"}));
}

TEST_F(IEC61850MasterMap, LoadsUsableRowsAndSavesThemWithBuiltNames)
{
    TTagSetModel model(table);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    // Section 2 has an unknown ending and section 3 no Tag, so both are skipped. Section 6 is
    // missing, which ends the reading: [7] yields no row and the count stays at 5.
    ASSERT_TRUE(map.LoadMap("[1]\r\nTag=\\o$7\\do\r\nVar=LD0/GGIO1.SPCSO1.stVal\r\n\r\n"
                            "[2]\r\nTag=\\o$1\\CMD\r\nVar=x\r\n\r\n[3]\r\nVar=y\r\n\r\n"
                            "[4]\r\nTag=\\i$2\\AI\r\nVar=LD0/MMXU1.TotW.mag.f\r\n\r\n"
                            "[5]\r\nTag=\\i$9\\DI\r\n@Description=Авария\r\n\r\n"
                            "[7]\r\nTag=\\i$12\\AI\r\n\r\n[Z]\r\nEditorVersion=0\r\n",
                            false));
    EXPECT_EQ(map.RowCount(), 5) << "sections found, skipped ones included";
    // Row 2 has no description in the text and takes the tag's user description, not its plain
    // one. No tag matches row 9, which shows the text's own.
    EXPECT_EQ(rows(), (QStringList{"7/4/\\o$7\\DO/LD0/GGIO1.SPCSO1.stVal/-", "2/1/\\i$2\\AI/LD0/MMXU1.TotW.mag.f/Давление",
                                   "9/3/\\i$9\\DI/-/Авария"}));
    // Names are built again from number and type, so \do comes back as \DO. Sections are numbered
    // 1, 2, 3 without the skipped ones, whatever the row numbers are.
    EXPECT_EQ(map.SaveMap(false), "[1]\r\nTag=\\o$7\\DO\r\nVar=LD0/GGIO1.SPCSO1.stVal\r\n\r\n"
                                  "[2]\r\nTag=\\i$2\\AI\r\nVar=LD0/MMXU1.TotW.mag.f\r\n\r\n"
                                  "[3]\r\nTag=\\i$9\\DI\r\nVar=\r\n\r\n[Z]\r\nEditorVersion=0\r\n\r\n");
    // Saving resets the count from the 5 sections found to the 3 written.
    EXPECT_EQ(map.RowCount(), 3);

    map.Description = QStringLiteral("Терминал");
    EXPECT_EQ(map.SaveMap(true), "[1]\r\nTag=\\o$7\\DO\r\nVar=LD0/GGIO1.SPCSO1.stVal\r\n\r\n"
                                 "[2]\r\nTag=\\i$2\\AI\r\n@Description=Давление\r\nVar=LD0/MMXU1.TotW.mag.f\r\n\r\n"
                                 "[3]\r\nTag=\\i$9\\DI\r\n@Description=Авария\r\nVar=\r\n\r\n"
                                 "[Z]\r\nEditorVersion=0\r\n@Description=Терминал\r\n\r\n");
    // With descriptions the row's own description holds, empty or not.
    ASSERT_TRUE(map.LoadMap("[1]\r\nTag=\\i$2\\AI\r\n", true));
    EXPECT_EQ(field(0, "TagDescription"), "-");
}

// Each text is loaded, compared, saved, loaded again and saved again; both saves must be equal. A
// value that holds a blank keeps its final no-break space, as "a b" does here, while a plain "a"
// loses it.
TEST_F(IEC61850MasterMap, TextsAreReadAsTheyReadBackOnceSaved)
{
    // Cut at a comment, a value keeps a no-break space at its end that a
    // saved unquoted line would lose on loading; so does a pair of double
    // quotes left around a value without a blank.
    const std::pair<const char*, const char*> cases[] = {
        {"Var=a\u00a0;b\r\n@Description=\u00a0x\u00a0;c", "a/x"},
        {"Var=\"a b\u00a0\"\r\n@Description=x y\u00a0;c", "a b\u00a0/x y\u00a0"},
        {"Var=\"\"=a\"\";b\r\n@Description=\"\"\"x\"\"\"", "=a/x"},
        {"Var=a\r\n@Description=x", "a/x"}};
    for (const auto& [lines, expected] : cases) {
        ASSERT_TRUE(map.LoadMap(QStringLiteral("[1]\r\nTag=\\i$1\\AI\r\n") + QString::fromUtf8(lines), true));
        EXPECT_EQ(field(0, "IEC61850Tag") + u'/' + field(0, "TagDescription"), QString::fromUtf8(expected)) << lines;
        const QString saved = map.SaveMap(true);
        ASSERT_TRUE(map.LoadMap(saved, true));
        EXPECT_EQ(map.SaveMap(true), saved) << lines;
    }
}

TEST_F(IEC61850MasterMap, NewerTextIsRefusedAndChangesNothing)
{
    ASSERT_TRUE(map.LoadMap("[1]\r\nTag=\\i$1\\AI\r\n", false));
    // Version 0 is what SaveMap writes; 1 is refused, and the row loaded before must still be
    // there.
    EXPECT_FALSE(map.LoadMap("[1]\r\nTag=\\i$2\\AI\r\n[Z]\r\nEditorVersion=1\r\n", false));
    EXPECT_EQ(rows(), QStringList{"1/1/\\i$1\\AI/-/-"});
}

TEST_F(IEC61850MasterMap, NewRowsContinueTheNumberingWithTheCurrentType)
{
    ASSERT_TRUE(map.LoadMap("[1]\r\nTag=\\i$4\\DI\r\nVar=a\r\n[2]\r\nTag=\\i$2\\AI\r\nVar=b\r\n", false));
    table.GetDataSet().MoveTo(0);
    // True inserts behind the current row, so the new row gets index 1 and number 5 while the row
    // numbered 2 moves down.
    map.AddRow(true);
    EXPECT_EQ(table.GetDataSet().RecNo(), 1);
    // False appends at the end. The type still comes from the current row 5, a DI, and not from
    // the AI row that was last.
    map.AddRow(false);
    EXPECT_EQ(rows(), (QStringList{"4/3/\\i$4\\DI/a/-", "5/3/\\i$5\\DI/-/-", "2/1/\\i$2\\AI/b/Давление",
                                   "6/3/\\i$6\\DI/-/-"})) << "the type of the row that was current";
    // The rows() call above left the last row current, so this deletes number 6 before ClearRows
    // takes the rest.
    map.DeleteRow();
    map.ClearRows();
    EXPECT_TRUE(table.GetDataSet().IsEmpty());
    map.AddRow(false);
    EXPECT_EQ(rows(), QStringList{"1/-/-/-/-"}) << "no type without a current row";
    // The type missing, OK refuses the row; a repeated number before that.
    std::optional<TMapRowError> error = map.CheckRows();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->FieldName, "MapType");
    EXPECT_EQ(error->Text, TMBMasterMap::kFormatText);
    table.SetPickValue("MapType", "2");
    map.AddRow(false);
    // The new row would be number 2; setting it to 1 repeats the first row's number. The error
    // names index 1, the second of the pair.
    table.SetFieldInteger("TagID", 1);
    table.GetDataSet().Post();
    error = map.CheckRows();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Row, 1);
    EXPECT_EQ(error->Text, TNumberedRowMap::kRepeatedNumberText);
    table.SetFieldText("TagID", {});
    table.GetDataSet().Post();
    EXPECT_EQ(map.CheckRows()->Text, TNumberedRowMap::kNoNumberText);
    table.SetFieldInteger("TagID", 3);
    table.GetDataSet().Post();
    EXPECT_FALSE(map.CheckRows());
    // Gaps in the numbering are allowed: number 3 stays in the tag name \o$3\AO although its
    // section is [2].
    EXPECT_EQ(map.SaveMap(false), "[1]\r\nTag=\\o$1\\AO\r\nVar=\r\n\r\n[2]\r\nTag=\\o$3\\AO\r\nVar=\r\n\r\n"
                                  "[Z]\r\nEditorVersion=0\r\n\r\n");
}

TEST_F(IEC61850MasterMap, EmptyNameShowsTheGeneratedDescription)
{
    ASSERT_TRUE(map.LoadMap("[1]\r\nTag=\\i$3\\AI\r\n", false));
    EXPECT_EQ(field(0, "TagDescription"), "-");
    EXPECT_FALSE(map.GeneratedDescription(0).isEmpty());
    // The generated text depends on the type, so clearing the type empties it. The description
    // cell itself stays empty in the first place and does not receive the generated text.
    table.SetFieldText("MapType", {});
    table.GetDataSet().Post();
    EXPECT_EQ(map.GeneratedDescription(0), "");
}
