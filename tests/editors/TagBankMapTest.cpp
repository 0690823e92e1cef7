/*
 * Checks the table that assigns signals to 32 banks, stored as one section per row with the banks
 * packed into a decimal bit mask. The fixture builds the columns once; LoadMap then spreads each
 * mask over the check fields N0 to N31, and SaveMap packs them again. Table and map share the same
 * records and cursor, so the tests set fields or move the cursor through the table and watch the
 * effect through the map.
 */
#include "QtTestPrinters.h"
#include "TagBankMap.h"
#include "TagSetTable.h"

#include <gtest/gtest.h>

namespace {

// Row n carries mask n, so a row can be recognised by its marks: row 5 has banks 1 and 3. The text
// matches SaveMap's output exactly, including the blank line after each section.
QString rows(int count)
{
    QString text;
    for (int n = 1; n <= count; ++n)
        text += QStringLiteral("[%1]\r\nTagName=dev$1\\do%1\\DO\r\nTagBankBitMask=%1\r\n\r\n").arg(n);
    return text;
}

class TagBankMap : public ::testing::Test
{
protected:
    TagBankMap() { TTagBankMap::BuildColumns(table); }

    // Reads the current record only, and counts banks from 1 where the fields count bits from 0.
    QList<int> banks()
    {
        QList<int> marked;
        for (int bit = 0; bit < TTagBankMap::kBanks; ++bit) {
            if (table.GetFieldBool(TTagBankMap::BankField(bit), false))
                marked << bit + 1;
        }
        return marked;
    }

    TTagSetTable table;
    TTagBankMap map{table};
};

} // namespace

TEST_F(TagBankMap, MasksReadAndWriteExactly)
{
    ASSERT_EQ(table.Columns().size(), 2u + 32u);
    EXPECT_EQ(table.Columns()[2].FieldName, "N0");
    EXPECT_EQ(table.Columns()[2].Caption, "1");
    EXPECT_EQ(table.Columns()[33].Caption, "32");
    EXPECT_EQ(table.Bands(), QStringList({"", "Номер банка"}));

    // 2147483649 is 2^31 + 1, so bits 31 and 0 mark banks 32 and 1. Of 4294967298, 2^32 + 2, the
    // low 32 bits remain, which is bank 2. For -1 the list here is unused; the count of 32 is
    // checked instead.
    const struct
    {
        const char* mask;
        QList<int> banks;
        const char* written;
    } cases[] = {
        {"2147483649", {1, 32}, "2147483649"},
        {"5", {1, 3}, "5"},
        {"0", {}, "0"},
        {"x", {}, "0"},
        {"4294967298", {2}, "2"},
        {"-1", QList<int>(), "4294967295"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        ASSERT_TRUE(map.LoadMap(QStringLiteral("[1]\r\nTagName=dev$1\\a\\DO\r\nTagBankBitMask=%1\r\n").arg(c.mask)));
        if (QByteArray(c.mask) == "-1") {
            EXPECT_EQ(banks().size(), 32);
        } else {
            EXPECT_EQ(banks(), c.banks);
        }
        EXPECT_EQ(map.SaveMap(), QStringLiteral("[1]\r\nTagName=dev$1\\a\\DO\r\nTagBankBitMask=%1\r\n\r\n").arg(c.written));
    }

    table.Clear();
    table.GetDataSet().Append();
    table.SetFieldBool(QStringLiteral("N2"), true);
    table.GetDataSet().Post();
    EXPECT_EQ(map.SaveMap(), "[1]\r\nTagName=\r\nTagBankBitMask=4\r\n\r\n") << "a row without signal is written";
    EXPECT_EQ(map.RowCount(), 1);
}

TEST_F(TagBankMap, TheButtonsStopAtTenRowsButAStoredMapStaysWhole)
{
    ASSERT_TRUE(map.LoadMap(rows(12)));
    EXPECT_EQ(map.RowCount(), 12);
    EXPECT_EQ(map.SaveMap(), rows(12));

    ASSERT_TRUE(map.LoadMap(rows(9)));
    // Positions count from 0, so this is the fifth row; its copy lands right behind it, at 5.
    table.GetDataSet().MoveTo(4);
    EXPECT_TRUE(map.AddRefusal().isEmpty());
    ASSERT_TRUE(map.AddRow(true));
    EXPECT_EQ(table.GetDataSet().RecNo(), 5);
    EXPECT_EQ(table.GetTag({}), "dev$1\\do5\\DO") << "a copy of the current row";
    EXPECT_EQ(banks(), QList<int>({1, 3}));
    EXPECT_EQ(map.AddRefusal(), "Добавление не возможно,\n\nв таблице 10 строк (допустимо 10).");
    EXPECT_FALSE(map.AddRow(false));
    EXPECT_EQ(table.GetDataSet().RecordCount(), 10);
    map.DeleteRow();
    ASSERT_TRUE(map.AddRow(false));
    // A row that is not a copy goes to the end, although the cursor stood further up.
    EXPECT_EQ(table.GetDataSet().RecNo(), 9);

    map.LoadMap({});
    ASSERT_TRUE(map.AddRow(false));
    EXPECT_EQ(map.SaveMap(), "[1]\r\nTagName=\r\nTagBankBitMask=0\r\n\r\n");

    TWQTagInfo record;
    for (const auto& [type, offered] : {std::pair("DO", true), {"DDO", true}, {"DI", false}, {"AI", false}}) {
        record.SetNameParts({.TypeCode = QString::fromLatin1(type)});
        EXPECT_EQ(TTagBankMap::OfferSignal(record), offered) << type;
        EXPECT_EQ(table.OnFilterTag(record), offered) << type;
    }
}
