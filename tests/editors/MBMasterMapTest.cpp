/*
 * Checks a map of numbered rows kept in a table: INI text goes in through LoadMap, the rows are
 * sorted by register and then bit, and SaveMap numbers the sections anew in that order. AddRow,
 * DeleteRow and FormatChosen depend on the table's current row, so tests place it with MoveTo
 * first. The fixture's reading helpers move that row as well, which matters between two edits.
 * CheckRows names the row, field and message of an error.
 */
#include "MBMasterMap.h"
#include "QtTestPrinters.h"
#include "TagSetModel.h"
#include "TagSetTable.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

namespace {

class MBMasterMap : public ::testing::Test
{
protected:
    // The map is constructed over a table without columns, so they are built here, before anything
    // is loaded. The prefix dev$5 and a map's \i$2\AI together make the record's full name, so
    // rows with that name find this signal and its descriptions.
    MBMasterMap()
    {
        TMBMasterMap::BuildColumns(table);
        map.DevicePrefix = QStringLiteral("dev$5");
        auto* record = new TWQTagInfo;
        record->FullName = QStringLiteral("dev$5\\i$2\\AI");
        record->TagID = 40;
        record->Description = QStringLiteral("Измерение 2");
        record->UserDescription = QStringLiteral("Давление");
        table.TagList().Add(record);
    }

    // Leaves the table on the row it read. An empty field reads as a dash, which tells it from 0.
    QString field(int row, const char* name)
    {
        table.GetDataSet().MoveTo(row);
        return table.GetFieldText(QString::fromUtf8(name), QStringLiteral("-"));
    }
    // "number/reg/count/bit" of every row in grid order.
    QStringList rows()
    {
        // Ends on the last row, so a test that goes on editing another one has to move there
        // again.
        QStringList texts;
        for (int row = 0; row < table.GetDataSet().RecordCount(); ++row)
            texts << field(row, "TagID") + u'/' + field(row, "Reg") + u'/' + field(row, "RegCount") + u'/'
                         + field(row, "Bit");
        return texts;
    }

    TTagSetTable table;
    TMBMasterMap map{table};
};

// Section 5 is missing, so reading stops before 6. Section 3 has function 1, which gets no row in
// the table, and section 4 has no Reg.
const QString kMap = QStringLiteral(
    "[1]\r\nMapArea=3\r\nMapType=5\r\nTagName=\\i$2\\AI\r\nReg=100\r\nRegCount=2\r\nBit=-1\r\nReReverse=1\r\n"
    "A=2,5\r\nB=-1\r\nApDB=0.5\r\nDefValue=7\r\n\r\n"
    "[2]\r\nMapArea=4\r\nMapType=7\r\nTagName=\\i$3\\DI\r\n@Description=Авария\r\nReg=102\r\nRegCount=1\r\nBit=4\r\n"
    "Inv=1\r\nA=0\r\n\r\n"
    "[3]\r\nMapArea=1\r\nMapType=1\r\nTagName=\\i$9\\AI\r\nReg=1\r\n\r\n"
    "[4]\r\nMapArea=5\r\nMapType=8\r\nTagName=\\o$4\\DO\r\nBit=0\r\n\r\n"
    "[6]\r\nMapArea=3\r\nMapType=1\r\nTagName=\\i$6\\AI\r\nReg=1\r\nRegCount=1\r\n\r\n"
    "[Z]\r\nMBMapEditorVersion=2\r\n\r\n");

} // namespace

TEST(MBMasterItems, FormatsFunctionsAndNamesAsTheGridShowsThem)
{
    // Format numbers are not positions: index 2 is format 3, but index 6 is format 8. The blank at
    // the end of the second text belongs to it.
    EXPECT_EQ(MBMasterFormatItem(MBMasterFormats().at(2)), "3 - AI, Int32, целое со знаком (2 регистра)");
    EXPECT_EQ(MBMasterFormatItem(MBMasterFormats().at(6)), "8 - DI/DO, бит ");
    EXPECT_EQ(MBMasterFunctionItem(MBMasterFunctions().at(3)), "6 - Write Single Holding Register");
    // Functions 3 and 4 read and give names with i, 5 and 6 write and give names with o, while the
    // format picks AI, DI or DO. A pair that does not go together, such as 5 with format 1, gives
    // an empty name.
    const struct
    {
        int function, format;
        const char* name;
    } names[] = {{3, 7, "\\i$12\\DI"}, {4, 1, "\\i$12\\AI"}, {5, 8, "\\o$12\\DO"}, {6, 11, "\\o$12\\DO"},
                 {5, 1, ""},           {6, 8, ""},           {1, 1, ""}};
    for (const auto& c : names)
        EXPECT_EQ(MBMasterTagName(12, c.function, c.format), c.name) << c.function << '/' << c.format;
    // The number is taken after the first dollar, so the device part has to be off the name to get
    // the signal's own number. Without a dollar, or with a number too large for 32 bits, the
    // result is 0.
    EXPECT_EQ(MBMasterTagNumber(u"\\i$17\\AI"), 17);
    EXPECT_EQ(MBMasterTagNumber(u"dev$5\\i$17\\AI"), 5) << "the first dollar";
    EXPECT_EQ(MBMasterTagNumber(u"\\e\\AI"), 0);
    EXPECT_EQ(MBMasterTagNumber(u"\\i$99999999999\\AI"), 0);
}

TEST_F(MBMasterMap, LoadsTheRowsOfKnownFunctionsUpToTheFirstGap)
{
    TTagSetModel model(table);
    // In Fatal mode the tester aborts the run if the model breaks the item model rules while the
    // table changes below it.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(map.LoadMap(kMap, false));
    EXPECT_EQ(map.RowCount(), 4) << "sections 1 to 4, the function 1 one included";
    // Sorted by register then bit: the coil without register first.
    EXPECT_EQ(rows(), QStringList({"4/-/-/0", "2/100/2/-", "3/102/1/4"}));
    EXPECT_EQ(field(1, "TagDescription"), "Давление") << "the signal's user description";
    EXPECT_EQ(field(2, "TagDescription"), "Авария");
    EXPECT_EQ(field(1, "A"), "2.5");
    // An A of 0 is read as 1, and the save below leaves the key out for this row.
    EXPECT_EQ(field(2, "A"), "1");
    EXPECT_EQ(field(1, "ApDB"), "0.5");
    EXPECT_EQ(field(1, "MapType_Pickup"), "5 - AI, Float4, с плавающей точкой (2 регистра)");
    EXPECT_EQ(field(1, "MapArea_Pickup"), "3 - Read Holding Registers");
    EXPECT_FALSE(map.GeneratedDescription(1).isEmpty());
    // The 4 comes from \o$4\DO; the 9 of the section that got no row does not count.
    EXPECT_EQ(map.Rows().HighestNumber(), 4);

    // The coil without a register sorts first and becomes section 1. Without export no
    // @Description is written, not even the one the text brought along.
    EXPECT_EQ(map.SaveMap(false),
              "[1]\r\nMapArea=5\r\nMapType=8\r\nTagName=\\o$4\\DO\r\nBit=0\r\n\r\n"
              "[2]\r\nMapArea=3\r\nMapType=5\r\nTagName=\\i$2\\AI\r\nReg=100\r\nRegCount=2\r\nBit=-1\r\nReReverse=1\r\n"
              "A=2.5\r\nB=-1\r\nApDB=0.5\r\nDefValue=7\r\n\r\n"
              "[3]\r\nMapArea=4\r\nMapType=7\r\nTagName=\\i$3\\DI\r\nReg=102\r\nRegCount=1\r\nBit=4\r\nInv=1\r\n\r\n"
              "[Z]\r\nMBMapEditorVersion=2\r\n\r\n");
    // Saving sets the count to the three rows written, where loading had counted four sections.
    EXPECT_EQ(map.RowCount(), 3);

    map.Description = QStringLiteral("Насос");
    const QString exported = map.SaveMap(true);
    EXPECT_TRUE(exported.contains("TagName=\\i$3\\DI\r\n@Description=Авария\r\nReg=102")) << exported.toStdString();
    EXPECT_TRUE(exported.contains("@Description=Давление\r\n"));
    EXPECT_TRUE(exported.endsWith("[Z]\r\nMBMapEditorVersion=2\r\n@Description=Насос\r\n\r\n"));

    // An import keeps the file's descriptions, empty or not.
    ASSERT_TRUE(map.LoadMap(exported, true));
    EXPECT_EQ(map.SaveMap(true), exported);
    // With true, a missing description stays empty although the list has a signal of this name
    // with one; with false, the first load took it from there.
    ASSERT_TRUE(map.LoadMap("[1]\r\nMapArea=3\r\nMapType=1\r\nTagName=\\i$2\\AI\r\nReg=1\r\nRegCount=1\r\n", true));
    EXPECT_EQ(field(0, "TagDescription"), "-");
}

// Texts are taken as a saved map reads them back: a no-break space the INI
// file leaves at the end of a description or default value goes, so a map
// saved again saves the same.
TEST_F(MBMasterMap, TextsReadAsTheyReadBackOnceSaved)
{
    // A control character stands behind the no-break space, so both have to go from the end of the
    // text to give the value shown.
    const struct
    {
        const char* Name;
        QString Key;
        const char* Field;
        QString Shown;
    } cases[] = {
        {"description", u"@Description=Дамба\u00A0\u0001"_qs, "TagDescription", "Дамба"},
        {"default value", u"DefValue=7\u00A0\u0001"_qs, "DefValue", "7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(map.LoadMap("[1]\r\nMapArea=3\r\nMapType=5\r\nTagName=\\i$2\\AI\r\n" + c.Key +
                                    "\r\nReg=100\r\nRegCount=2\r\n",
                                true));
        EXPECT_EQ(field(0, c.Field), c.Shown);
        // The input is cleaned on loading, so it cannot be compared with the output; from the
        // first save on the text must be stable.
        const QString saved = map.SaveMap(true);
        ASSERT_TRUE(map.LoadMap(saved, true));
        EXPECT_EQ(map.SaveMap(true), saved);
    }
}

TEST_F(MBMasterMap, RefusesANewerEditorsMapAndKeepsTheRows)
{
    ASSERT_TRUE(map.LoadMap(kMap, false));
    // 3 is above the 2 that SaveMap writes. The refusal must come before the old rows are cleared,
    // or the editor would be left with an empty table.
    EXPECT_FALSE(map.LoadMap("[Z]\r\nMBMapEditorVersion=3\r\n[1]\r\nMapArea=3\r\nMapType=1\r\n", false));
    EXPECT_EQ(table.GetDataSet().RecordCount(), 3);
    ASSERT_TRUE(map.LoadMap("[2]\r\nMapArea=3\r\nMapType=1\r\n", false)) << "no Z: version 0";
    EXPECT_EQ(table.GetDataSet().RecordCount(), 0);
    EXPECT_EQ(map.SaveMap(false), "[Z]\r\nMBMapEditorVersion=2\r\n\r\n");
    ASSERT_TRUE(map.LoadMap("[1]\r\nMapArea=-5\r\nMapType=1\r\n[2]\r\nMapArea=3\r\n", false));
    EXPECT_EQ(table.GetDataSet().RecordCount(), 0) << "no function, no format";
    // Both sections were read and counted, though neither gave a row.
    EXPECT_EQ(map.RowCount(), 2);
}

TEST_F(MBMasterMap, AddAndInsertContinueTheRegisterRange)
{
    map.AddRow(false);
    EXPECT_EQ(rows(), QStringList({"1/0/-/-"})) << "an empty table starts at register 0";
    ASSERT_TRUE(map.LoadMap("[1]\r\nMapArea=3\r\nMapType=3\r\nTagName=\\i$7\\AI\r\nReg=10\r\nRegCount=2\r\nA=3\r\n"
                            "[2]\r\nMapArea=4\r\nMapType=7\r\nTagName=\\i$2\\DI\r\nReg=20\r\nRegCount=1\r\nBit=14\r\n",
                            false));
    table.GetDataSet().MoveTo(0);
    // The new row copies the format, the RegCount and A of the current row, but its register
    // follows the last one: 20 + 1 = 21. Its number is one above the highest so far, 7.
    map.AddRow(false);  // no bit: after the last row's registers
    EXPECT_EQ(rows(), QStringList({"7/10/2/-", "2/20/1/14", "8/21/2/-"}));
    EXPECT_EQ(field(2, "A"), "3");
    EXPECT_EQ(field(2, "MapType"), "3");

    table.GetDataSet().MoveTo(1);
    map.AddRow(false);
    map.AddRow(false);  // the current row has a bit, the last (new) row bit 15
    EXPECT_EQ(rows(), QStringList({"7/10/2/-", "2/20/1/14", "8/21/2/-", "9/22/1/0", "10/22/1/1"}))
        << "a bit after a row without bit starts the next register";
    ASSERT_TRUE(map.LoadMap("[1]\r\nMapArea=4\r\nMapType=7\r\nTagName=\\i$1\\DI\r\nReg=5\r\nRegCount=1\r\nBit=15\r\n",
                            false));
    map.AddRow(true);
    EXPECT_EQ(rows(), QStringList({"1/5/1/15", "11/6/1/0"}))
        << "bit 15 goes on in the next register; numbers go on from the highest seen";
    EXPECT_EQ(field(1, "MapArea"), "4");

    // Format close-up: the register count, and the bit only for format 7.
    table.GetDataSet().MoveTo(1);
    // FormatChosen takes the whole item text. Index 6 is format 8, which has no registers and
    // clears the bit. Going back to index 5, format 7, sets the bit to 1, not to the 0 the row had
    // before.
    map.FormatChosen(MBMasterFormatItem(MBMasterFormats().at(6)));
    EXPECT_EQ(field(1, "RegCount"), "0");
    EXPECT_EQ(field(1, "Bit"), "-");
    map.FormatChosen(MBMasterFormatItem(MBMasterFormats().at(5)));
    EXPECT_EQ(field(1, "Bit"), "1");
    EXPECT_EQ(field(1, "RegCount"), "1");

    table.GetDataSet().MoveTo(0);
    map.DeleteRow();
    EXPECT_EQ(table.GetDataSet().RecordCount(), 1);
    map.ClearRows();
    // Deleting from an empty table does nothing. Clearing, unlike loading, starts the numbers
    // over, so the next row is 1 again.
    map.DeleteRow();
    EXPECT_EQ(map.Rows().HighestNumber(), 0);
    map.AddRow(true);
    EXPECT_EQ(rows(), QStringList({"1/0/-/-"}));
}

TEST_F(MBMasterMap, OkChecksFocusTheFirstFailingRowAndColumn)
{
    // A repeated number is reported at the second row that has it. A missing RegCount is reported
    // under Reg, with the same message as a missing register.
    const struct
    {
        const char* text;
        int row;
        const char* field;
        QString message;
    } cases[] = {
        {"[1]\r\nMapArea=3\r\nMapType=1\r\nTagName=\\i$1\\AI\r\nReg=1\r\nRegCount=1\r\n"
         "[2]\r\nMapArea=3\r\nMapType=1\r\nTagName=\\i$1\\AI\r\nReg=2\r\nRegCount=1\r\n",
         1, "TagID", TNumberedRowMap::kRepeatedNumberText},
        {"[1]\r\nMapArea=3\r\nMapType=1\r\nTagName=\\i$1\\AI\r\nRegCount=1\r\n", 0, "Reg", TMBMasterMap::kRegisterText},
        {"[1]\r\nMapArea=3\r\nMapType=1\r\nTagName=\\i$1\\AI\r\nReg=4\r\n", 0, "Reg", TMBMasterMap::kRegisterText},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(map.LoadMap(QString::fromUtf8(c.text), false));
        const std::optional<TMapRowError> error = map.CheckRows();
        ASSERT_TRUE(error.has_value()) << c.text;
        EXPECT_EQ(error->Row, c.row);
        EXPECT_EQ(error->FieldName, c.field);
        EXPECT_EQ(error->Text, c.message);
    }

    ASSERT_TRUE(map.LoadMap("[1]\r\nMapArea=3\r\nMapType=7\r\nTagName=\\i$1\\DI\r\nBit=2\r\n", false));
    EXPECT_FALSE(map.CheckRows().has_value()) << "a bit row needs no register";
    // Each call leaves its field empty for the next one, so the errors pile up on one row. The
    // message still changes each time, which shows the order of the checks: number before format,
    // format before function.
    const auto emptied = [&](const char* name) {
        table.GetDataSet().First();
        table.SetFieldText(QString::fromUtf8(name), {});
        table.GetDataSet().Post();
        return map.CheckRows();
    };
    std::optional<TMapRowError> error = emptied("MapArea");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Text, "Ошибка: не задан номер функции модбас.\r\nНеобходимо выбрать номер функции!");
    error = emptied("MapType");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Text, "Ошибка: не задан формат сигнала.\r\nНеобходимо выбрать формат сигнала!");
    error = emptied("TagID");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->FieldName, "TagID");
    EXPECT_EQ(error->Text, TNumberedRowMap::kNoNumberText);
}

TEST_F(MBMasterMap, TheProposedFileNameNamesNoOtherFolder)
{
    EXPECT_EQ(map.ProposedFileName(), "");
    // Slash, backslash and tab each become an underscore, while the dots stay, as without a
    // separator they lead nowhere. An empty description gives an empty name and not a bare
    // extension.
    map.Description = QStringLiteral("../Насос\\1\t2");
    EXPECT_EQ(map.ProposedFileName(), ".._Насос_1_2.mbmastermap");
}
