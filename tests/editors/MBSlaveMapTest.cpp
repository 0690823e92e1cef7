/*
 * Checks a map kept in two tables that share one INI text: MapArea 1002 puts a section in the
 * holding table and 1001 in the input table. LoadMap sorts the rows by register and bit, and
 * SaveMap writes the holding rows, the input rows and then the Z section. Whether input registers
 * are used is stored in the map and decides if rows can be added to that table. Edits name their
 * table by page and work from its current row, so tests call MoveTo before them.
 */
#include "MBSlaveMap.h"
#include "QtTestPrinters.h"
#include "TagSetModel.h"
#include "TagSetTable.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

namespace {

class MBSlaveMap : public ::testing::Test
{
protected:
    // Each table has a signal list of its own, so each gets its own record. Device caption and
    // description are joined with a comma into the text by which an import finds the signal.
    MBSlaveMap()
    {
        TMBSlaveMap::BuildColumns(holding);
        TMBSlaveMap::BuildColumns(input);
        for (TTagSetTable* table : {&holding, &input}) {
            auto* record = new TWQTagInfo;
            record->FullName = QStringLiteral("dev$1\\i\\AI");
            record->TagID = 1;
            record->SetNameParts({.DeviceCaption = QStringLiteral("Счётчик 1")});
            record->Description = QStringLiteral("Ток; фаза A");
            table->TagList().Add(record);
        }
    }

    // The Reg/Bit pairs of a table in grid order.
    static QStringList regsAndBits(TTagSetTable& table)
    {
        // The loop leaves the table on its last row, so a caller that goes on editing has to move
        // first.
        QStringList pairs;
        TTagSetDataSet& data = table.GetDataSet();
        for (int row = 0; row < data.RecordCount(); ++row) {
            data.MoveTo(row);
            pairs << table.GetFieldText(QStringLiteral("Reg"), QStringLiteral("-")) + u'/'
                         + table.GetFieldText(QStringLiteral("Bit"), QStringLiteral("-"));
        }
        return pairs;
    }

    // The map works on these two tables, so they are declared before it and destroyed after it.
    TTagSetTable holding, input;
    TMBSlaveMap map{holding, input};
};

// Written exactly as SaveMap writes it, with its key order, quotes and blank lines, so it can be
// compared with the output as it stands.
const QString kMap = QStringLiteral("[1]\r\nMapArea=1002\r\nMapType=3\r\nReg=10\r\nRegCount=2\r\nReReverse=1\r\n"
                                    "TagName=dev$1\\i\\AI\r\nA=2.5\r\nB=-1\r\nDefValue=\"0 0\"\r\n\r\n"
                                    "[2]\r\nMapArea=1001\r\nMapType=7\r\nReg=0\r\nRegCount=1\r\nBit=3\r\nInv=1\r\n\r\n"
                                    "[Z]\r\nUseInputRegs=1\r\nMBMapEditorVersion=2\r\n\r\n");

} // namespace

TEST(MBSlaveFormats, ItemsCarryTheirRegisterCountWords)
{
    // The word follows the Russian plural rules: 1 and 21 take the singular, 2, 4 and 22 the
    // second form, 5, 20 and 0 the third. 11 and 12 take the third too, in spite of their last
    // digit.
    const struct
    {
        int count;
        const char* text;
    } cases[] = {{1, "(1 регистр)"},    {2, "(2 регистра)"},   {4, "(4 регистра)"},   {5, "(5 регистров)"},
                 {11, "(11 регистров)"}, {12, "(12 регистров)"}, {20, "(20 регистров)"}, {21, "(21 регистр)"},
                 {22, "(22 регистра)"}, {0, "(0 регистров)"}};
    for (const auto& c : cases)
        EXPECT_EQ(RegisterCountText(c.count), QString::fromUtf8(c.text)) << c.count;
    ASSERT_EQ(MBSlaveFormats().size(), 13u);
    // Index 10 holds format 101, so a format number cannot serve as an index.
    EXPECT_EQ(MBSlaveFormatItem(MBSlaveFormats()[10]), "101 - Время, TimeStamp (4 регистра)");
    // The count needs the whole item text; a bare format number gives 0.
    EXPECT_EQ(MBSlaveFormatRegisters(QStringLiteral("3 - Int32, целое со знаком (2 регистра)")), 2);
    EXPECT_EQ(MBSlaveFormatRegisters(QStringLiteral("3")), 0);
}

TEST_F(MBSlaveMap, AMapReadsAndWritesBackTheSameText)
{
    ASSERT_TRUE(map.LoadMap(kMap, false));
    EXPECT_EQ(map.RowCount(), 2);
    EXPECT_TRUE(map.UseInputRegs());
    EXPECT_EQ(holding.GetFieldText(QStringLiteral("TAGTXT"), {}), "Счётчик 1, Ток; фаза A");
    EXPECT_EQ(holding.GetFieldText(QStringLiteral("MapType_Pickup"), {}), "3 - Int32, целое со знаком (2 регистра)");
    EXPECT_EQ(map.SaveMap(false), kMap);

    // The export names each signal and the node for another controller.
    map.Description = QStringLiteral("Экспорт 1");
    const QString exported = map.SaveMap(true);
    // The first section has a signal and gets its text as description; the second has none and
    // stays as it was. The replacement at Version=2 hits the end of the Z section.
    EXPECT_EQ(exported,
              QString(kMap)
                  .replace(QStringLiteral("DefValue=\"0 0\"\r\n"),
                           QStringLiteral("DefValue=\"0 0\"\r\n@Description=\"Счётчик 1, Ток; фаза A\"\r\n"))
                  .replace(QStringLiteral("Version=2\r\n"), QStringLiteral("Version=2\r\n@Description=\"Экспорт 1\"\r\n")));
    EXPECT_EQ(map.RowCount(), 2);

    // Read with descriptions, a signal is found by its text, not its name.
    QString moved = exported;
    // No record is named dev$7, yet the row gets dev$1 back, because its description still
    // matches. Once the caption is changed as well, nothing matches and the row is left without a
    // signal.
    moved.replace(QStringLiteral("TagName=dev$1\\i\\AI"), QStringLiteral("TagName=dev$7\\i\\AI"));
    ASSERT_TRUE(map.LoadMap(moved, true));
    EXPECT_EQ(holding.GetTag({}), "dev$1\\i\\AI");
    moved.replace(QStringLiteral("Счётчик 1, Ток"), QStringLiteral("Счётчик 9, Ток"));
    ASSERT_TRUE(map.LoadMap(moved, true));
    EXPECT_EQ(holding.GetTag({}), "");
    EXPECT_EQ(holding.GetFieldText(QStringLiteral("TAGTXT"), {}), "< Выберите сигнал !!! >");
    EXPECT_FALSE(map.SaveMap(false).contains("TagName")) << "the row has no signal";
}

TEST_F(MBSlaveMap, LoadingRefusesNewerMapsAndDropsRowsItCannotPlace)
{
    ASSERT_TRUE(map.LoadMap(kMap, false));
    const struct
    {
        const char* z;
        bool accepted;
    } versions[] = {{"[Z]\r\nMBMapEditorVersion=3\r\n", false},
                    {"[Z]\r\nMBMapEditorVersion=2\r\n", true},
                    {"[Z]\r\nUseInputRegs=1\r\n", true},
                    {"", true}};
    for (const auto& c : versions) {
        SCOPED_TRACE(c.z);
        // New tables for each case, filled with Reg 10 first, so that Reg tells which map is in
        // place: 10 after a refusal, 5 after the new map was taken.
        TTagSetTable h, i;
        TMBSlaveMap::BuildColumns(h);
        TMBSlaveMap::BuildColumns(i);
        TMBSlaveMap other(h, i);
        ASSERT_TRUE(other.LoadMap(kMap, false));
        // Z stands before the row here and at the end in kMap, and is found in both places. A map
        // without a version is accepted.
        EXPECT_EQ(other.LoadMap(QString::fromUtf8(c.z) + "[1]\r\nMapArea=1002\r\nMapType=1\r\nReg=5\r\n", false),
                  c.accepted);
        EXPECT_EQ(h.GetDataSet().RecordCount(), 1) << "a refused map changes nothing";
        EXPECT_EQ(h.GetFieldText(QStringLiteral("Reg"), {}), c.accepted ? "5" : "10");
    }

    // Section 4 keeps its row, but 70000 does not fit a 16-bit register number and 17 is no bit of
    // a register, so both fields stay empty. Section 5 is read in spite of the blanks around its
    // equals sign. Together they make the two rows counted below.
    ASSERT_TRUE(map.LoadMap(QStringLiteral("[1]\r\nMapArea=1003\r\nMapType=1\r\nReg=1\r\n"
                                           "[2]\r\nMapArea=1002\r\nReg=2\r\n"
                                           "[3]\r\nMapArea=1002\r\nMapType=-1\r\nReg=3\r\n"
                                           "[4]\r\nMapArea=1002\r\nMapType=1\r\nReg=70000\r\nBit=17\r\nA=0\r\n"
                                           "[5]\r\nMapArea = 1001\r\nMapType=2\r\nReg=4\r\nA=0,5\r\n"
                                           "[7]\r\nMapArea=1002\r\nMapType=1\r\nReg=7\r\n"),
                            false));
    EXPECT_EQ(map.RowCount(), 2) << "other areas, no or a negative format, and rows after a gap go";
    // The map loaded before had switched this on; a map without the key switches it off again.
    EXPECT_FALSE(map.UseInputRegs());
    EXPECT_EQ(regsAndBits(holding), QStringList({"-/-"}));
    EXPECT_EQ(holding.GetFieldText(QStringLiteral("RegCount"), {}), "1");
    EXPECT_EQ(holding.GetFieldFloat(QStringLiteral("A"), 0), 1) << "an A of 0 is 1";
    EXPECT_EQ(input.GetFieldFloat(QStringLiteral("A"), 0), 0.5);
    EXPECT_EQ(map.SaveMap(false),
              "[1]\r\nMapArea=1001\r\nMapType=2\r\nReg=4\r\nRegCount=1\r\nA=0.5\r\n\r\n"
              "[Z]\r\nUseInputRegs=0\r\nMBMapEditorVersion=2\r\n\r\n")
        << "a row without register is dropped; input rows are written while unused";
}

TEST_F(MBSlaveMap, RowsGoInRegisterThenBitOrder)
{
    ASSERT_TRUE(map.LoadMap(QStringLiteral("[1]\r\nMapArea=1002\r\nMapType=7\r\nReg=10\r\nBit=2\r\n"
                                           "[2]\r\nMapArea=1002\r\nMapType=1\r\nReg=10\r\nDefValue=a\r\n"
                                           "[3]\r\nMapArea=1002\r\nMapType=7\r\nReg=10\r\nBit=1\r\n"
                                           "[4]\r\nMapArea=1002\r\nMapType=1\r\nReg=2\r\n"
                                           "[5]\r\nMapArea=1002\r\nMapType=1\r\nReg=10\r\nDefValue=b\r\n"),
                            false));
    // A row without a bit comes before the bits of the same register.
    EXPECT_EQ(regsAndBits(holding), QStringList({"2/-", "10/-", "10/-", "10/1", "10/2"}));
    holding.GetDataSet().MoveTo(2);
    EXPECT_EQ(holding.GetFieldText(QStringLiteral("DefValue"), {}), "b") << "ties in the order entered";
}

TEST_F(MBSlaveMap, AddingCountsRegistersAndBitsOn)
{
    TTagSetModel model(holding);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(map.LoadMap(QStringLiteral("[1]\r\nMapArea=1002\r\nMapType=3\r\nReg=10\r\nRegCount=2\r\n"
                                           "TagName=dev$1\\i\\AI\r\nA=3\r\n"),
                            false));
    // The current row takes registers 10 and 11, so the copy starts at 12.
    map.AddRow(TMBSlaveMap::pgHolding, false);
    EXPECT_EQ(regsAndBits(holding), QStringList({"10/-", "12/-"}));
    EXPECT_EQ(holding.GetTag({}), "dev$1\\i\\AI") << "the copy keeps the signal";
    EXPECT_EQ(holding.GetFieldText(QStringLiteral("MapType"), {}), "3");
    EXPECT_EQ(holding.GetFieldText(QStringLiteral("A"), {}), "3");

    ASSERT_TRUE(map.LoadMap(QStringLiteral("[1]\r\nMapArea=1002\r\nMapType=7\r\nReg=10\r\nBit=14\r\n"
                                           "[2]\r\nMapArea=1002\r\nMapType=7\r\nReg=20\r\nRegCount=2\r\n"),
                            false));
    // The steps build on one another. The first adds after the last row: 20 + 2 = 22. An insert
    // counts on from the current row instead: bit 14 is followed by 15, and bit 15 by bit 0 of
    // register 11.
    const struct
    {
        int current;
        bool insert;
        QStringList after;
    } steps[] = {
        {1, false, {"10/14", "20/-", "22/-"}},
        {0, true, {"10/14", "10/15", "20/-", "22/-"}},
        {1, true, {"10/14", "10/15", "11/0", "20/-", "22/-"}},
        {0, false, {"10/14", "10/15", "11/0", "20/-", "22/-", "23/0"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.after.join(' ').toStdString());
        // Reading the pairs in the previous step moved the table to its end, so the current row
        // has to be set again.
        holding.GetDataSet().MoveTo(s.current);
        map.AddRow(TMBSlaveMap::pgHolding, s.insert);
        EXPECT_EQ(regsAndBits(holding), s.after);
    }
    holding.GetDataSet().MoveTo(2);
    EXPECT_EQ(holding.GetFieldText(QStringLiteral("RegCount"), {}), "1") << "the next bit takes one register";

    // The input table takes rows only while input registers are used.
    map.AddRow(TMBSlaveMap::pgInput, false);
    // The last loaded map had no Z section, so input registers are off and the call above adds
    // nothing. Once switched on, the empty table starts at register 0.
    EXPECT_EQ(input.GetDataSet().RecordCount(), 0);
    map.SetUseInputRegs(true);
    map.AddRow(TMBSlaveMap::pgInput, false);
    ASSERT_EQ(regsAndBits(input), QStringList({"0/-"}));
    map.DeleteRow(TMBSlaveMap::pgInput);
    EXPECT_EQ(input.GetDataSet().RecordCount(), 0);
    map.ClearTable(TMBSlaveMap::pgHolding);
    EXPECT_EQ(holding.GetDataSet().RecordCount(), 0);
}

TEST_F(MBSlaveMap, ThePresetFollowsTheHardwareClass)
{
    // Classes 1 and 2 share a name but not a row count, so a preset has to be chosen by class and
    // cannot be looked up by its name.
    const struct
    {
        int hardwareClass;
        const char* name;
        int rows;
    } cases[] = {{1, "VX730", 9}, {2, "VX730", 5}, {3, "VX730.02", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hardwareClass);
        EXPECT_EQ(TMBSlaveMap::PresetName(c.hardwareClass), c.name);
        ASSERT_TRUE(map.LoadMap(TMBSlaveMap::PresetMap(c.hardwareClass), false));
        EXPECT_EQ(map.RowCount(), c.rows);
        // Three rows without a bit come first, the others are single bits of register 10: nine
        // rows mean bits 0 to 5, five rows bits 0 and 1.
        QStringList expected{"0/-", "4/-", "8/-"};
        for (int k = 0; k < c.rows - 3; ++k)
            expected << QStringLiteral("10/%1").arg(k);
        EXPECT_EQ(regsAndBits(holding), expected);
        holding.GetDataSet().MoveTo(c.rows - 1);
        // Pins count from 1 and bits from 0, so the last of nine rows is bit 5 and pin 6.
        EXPECT_EQ(holding.GetTag({}), QStringLiteral("self\\pin$%1\\DI").arg(c.rows - 3));
        holding.GetDataSet().MoveTo(0);
        // Format 101 is a time stamp of four registers, 0 to 3, which is why the second row starts
        // at 4.
        EXPECT_EQ(holding.GetFieldText(QStringLiteral("MapType"), {}), "101");
        EXPECT_EQ(holding.GetFieldText(QStringLiteral("RegCount"), {}), "4");
    }
    EXPECT_EQ(TMBSlaveMap::PresetQuestion("VX730"),
              "Все сделанные настройки во всех таблицах пропадут\r\nи будут заменены на настройки \"VX730\".\r\n\r\n"
              "Уверены?");
    EXPECT_EQ(TMBSlaveMap::PresetCaption("VX730.02"), "Создание настроек \"VX730.02\"");
}
