/*
 * Exercises a tag map that is loaded from INI text into a table, edited there row by row and saved
 * back to text. The map works on the table it was constructed with, so the cases move the table's
 * current row first and then call the map. Loading and saving follow the section numbers, which
 * start at 1 and must run without a gap.
 */
#include "AgConfirmMap.h"
#include "QtTestPrinters.h"
#include "TagSetTable.h"

#include <gtest/gtest.h>

namespace {

class AgConfirmMap : public ::testing::Test
{
protected:
    // The columns are built after both members exist and before a case loads its first row.
    AgConfirmMap() { TAgConfirmMap::BuildColumns(table); }

    QStringList tags()
    {
        QStringList names;
        // Reading the tags leaves the table on its last row, so a case must call MoveTo again
        // before it adds or deletes at a chosen place.
        for (int row = 0; row < table.GetDataSet().RecordCount(); ++row) {
            table.GetDataSet().MoveTo(row);
            names << table.GetTag(QStringLiteral("-"));
        }
        return names;
    }

    TTagSetTable table;
    TAgConfirmMap map{table};
};

} // namespace

TEST_F(AgConfirmMap, LoadsRowsUpToTheFirstGapAndSavesEveryRow)
{
    EXPECT_TRUE(map.LoadMap(""));
    EXPECT_EQ(map.SaveMap(), "");
    EXPECT_TRUE(map.LoadMap("[1]\r\nTagName=dev$1\\i$1\\DI\r\n[2]\r\nTagName=dev$1\\i$2\\DI\r\n"
                            "[5]\r\nTagName=dev$1\\i$5\\DI\r\n"));
    // Section 3 is missing, so reading stops after 2 and the signal in section 5 is not loaded.
    EXPECT_EQ(map.RowCount(), 2);
    EXPECT_EQ(tags(), QStringList({"dev$1\\i$1\\DI", "dev$1\\i$2\\DI"}));

    // A cleared signal keeps its place in the numbering.
    table.GetDataSet().First();
    table.SetTag({});
    table.GetDataSet().Post();
    EXPECT_EQ(map.SaveMap(), "[1]\r\nTagName=\r\n\r\n[2]\r\nTagName=dev$1\\i$2\\DI\r\n\r\n");
    EXPECT_EQ(map.RowCount(), 2);

    TWQTagInfo discrete, measure;
    discrete.SetNameParts({.TypeCode = QStringLiteral("DI")});
    measure.SetNameParts({.TypeCode = QStringLiteral("AI")});
    EXPECT_TRUE(table.OnFilterTag(discrete));
    EXPECT_FALSE(table.OnFilterTag(measure));
}

TEST_F(AgConfirmMap, AddsCopiesOfTheCurrentRowUpToTen)
{
    EXPECT_TRUE(map.AddRow(true));
    // On an empty table there is no row to copy; the new row has no tag and shows the default "-".
    EXPECT_EQ(tags(), QStringList({"-"}));
    ASSERT_TRUE(map.LoadMap("[1]\r\nTagName=a\r\n[2]\r\nTagName=b\r\n[3]\r\nTagName=c\r\n"));
    table.GetDataSet().MoveTo(0);
    EXPECT_TRUE(map.AddRow(true));
    EXPECT_EQ(tags(), QStringList({"a", "a", "b", "c"}));
    // Row 2 holds "b". With false its copy goes to the end of the table, while the call with true
    // above put the copy of "a" next to its original.
    table.GetDataSet().MoveTo(2);
    EXPECT_TRUE(map.AddRow(false));
    EXPECT_EQ(tags(), QStringList({"a", "a", "b", "c", "b"}));
    while (table.GetDataSet().RecordCount() < 10)
        EXPECT_TRUE(map.AddRow(false));
    EXPECT_FALSE(map.AddRow(false));
    EXPECT_FALSE(map.AddRow(true));
    EXPECT_EQ(table.GetDataSet().RecordCount(), 10);
    EXPECT_EQ(map.FullText(), "Добавление не возможно,\n\nв таблице 10 строк (допустимо 10).");

    table.GetDataSet().MoveTo(1);
    map.DeleteRow();
    EXPECT_EQ(tags().mid(0, 3), QStringList({"a", "b", "c"}));
    map.ClearRows();
    // With no rows left, deleting must do nothing.
    map.DeleteRow();
    EXPECT_EQ(map.SaveMap(), "");

    // A longer list than the editor adds loads and saves whole.
    QString text;
    // The limit of ten belongs to AddRow; LoadMap and SaveMap take all twelve rows.
    for (int n = 1; n <= 12; ++n)
        text += QStringLiteral("[%1]\r\nTagName=t%1\r\n\r\n").arg(n);
    ASSERT_TRUE(map.LoadMap(text));
    EXPECT_EQ(map.SaveMap(), text);
    EXPECT_EQ(map.RowCount(), 12);
}

// A name as the INI file hands it over (control characters trimmed, a no-break
// space kept) is shown as a saved map reads back, so saving again is stable.
TEST_F(AgConfirmMap, ANameReadsAsItWillReadBackOnceSaved)
{
    const struct
    {
        const char* Name;
        QString Text;
        QString Tag;
    } cases[] = {
        {"no-break space before control characters", u"[1]\r\nTagName=dev$3\u00A0\u0001\r\n"_qs, "dev$3"},
        {"plain", "[1]\r\nTagName=dev$3\\i$1\r\n", "dev$3\\i$1"},
        {"blank inside kept", "[1]\r\nTagName=\"a b\"\r\n", "a b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(map.LoadMap(c.Text));
        EXPECT_EQ(tags(), QStringList({c.Tag}));
        // The first save may differ from the source text, for instance in its blank lines, so the
        // second save is compared with the first.
        const QString saved = map.SaveMap();
        ASSERT_TRUE(map.LoadMap(saved));
        EXPECT_EQ(map.SaveMap(), saved);
    }
}
