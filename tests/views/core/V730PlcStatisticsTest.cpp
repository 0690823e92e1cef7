/*
 * Tests the table of modem nodes by itself, without a controller. Report text goes in through
 * LoadReport, or nodes through AddNode, and the finders must then return the right node by its
 * keys: base, address, band and serial. Records with equal keys merge into one node, and the
 * setters decide which later values may replace earlier ones. Absent texts are held as kPlcNone, a
 * single blank, and a change made directly on a node needs SortOrders before a finder can rely on
 * it. Type detection and the percentage text are tested as plain functions.
 */
#include "V730PlcStatistics.h"

#include "V730Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Gives the records a common root element, since XML allows one root in a document.
QString report(const QString& records)
{
    return QStringLiteral("<b>\r\n") + records + QStringLiteral("\r\n</b>");
}

// Looks by address alone, so it suits tables in which an address occurs once.
TPlcNode* only(TPlcStatsTable& table, const QString& address)
{
    return table.FindByAddress(address);
}

} // namespace

TEST(V730PlcStatistics, RecordsOfOneNodeMergeAndEveryBaseHasItsNode)
{
    TPlcStatsTable table;
    // Base names are compared without case, so b1 joins B1 and the counts add up: 3 + 16 = 19
    // answered, 4 + 16 = 20 requested. The last two records fall out, one by its name and one by
    // its element.
    ASSERT_TRUE(table.LoadReport(report(R"(<r N="plcmdm$1" BS="B1" MC="17" SN="555" BSB="1" V="3" E="4"/>
<r N="plcmdm$2" BS="b1" MC="17" SN="555" BSB="1" V="16" E="16"/>
<r N="plcmdm$3" BS="B2"/>
<r N="other$1" BS="B3" MC="99"/>
<tag N="plcmdm$4" BS="B4" MC="98"/>)"),
                                 QStringLiteral("x.xml"), kPlcNone));
    // B1's base node, the merged node and B2's base node; B3 and B4 are no
    // node records.
    ASSERT_EQ(table.Count(), 3);
    TPlcNode* node = only(table, "17");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Answered, 19);
    EXPECT_EQ(node->Requested, 20);
    EXPECT_EQ(node->Serial, "555");
    EXPECT_EQ(PlcStatsText(node->Answered, node->Requested), "95% - 19(20)");
    // A base node has neither address nor serial. B1's carries band 1 from the meter records, and
    // B2 comes from a record without an address.
    EXPECT_NE(table.FindNode("B1", kPlcNone, kPlcNone, 1), nullptr);
    EXPECT_NE(table.FindNode("B2", kPlcNone, kPlcNone, 0), nullptr);
    // Base nodes do not count as reported; the merged meter is the one that does.
    EXPECT_EQ(table.CountReported(), 1);
}

TEST(V730PlcStatistics, RecordFieldsReadAsTheReportWritesThem)
{
    struct Case
    {
        const char* record;
        const char* file;
        const char* base;
        const char* address;
        const char* serial;
        int typeIndex;
        const char* link;
    };
    // Without BS, or with BS of 0, the base is named after the type: MT=1 with K=130 is read as
    // type 2 and gives PRIME, with K=7 it stays 1. An MC of 0 lets NN supply the address. The link
    // path takes its number from the file name without the folder; plcmdm_3.xml lacks the middle
    // part and leaves the number empty.
    const Case cases[] = {
        {R"(MT="2" MC="5")", "x.xml", "PRIME", "5", " ", 2, ""},
        {R"(MT="1" K="130" MC="5")", "x.xml", "PRIME", "5", " ", 2, ""},
        {R"(MT="1" K="7" MC="5")", "x.xml", "Меркурий 225.2", "5", " ", 1, ""},
        {R"(BS="0" MT="0" MC="5" SN="000123")", "x.xml", "Неизвестный тип", "5", "123", 0, ""},
        {R"(BS="Q" MC="0" SN="0" NN="44" MT="7")", "x.xml", "Q", "44", " ", 7, ""},
        {R"(BS="Q" MC="5" MT="5")", "/a/plcmdm_PLC-II_3.xml", "Q", "5", " ", 5, "/links/cfg/3"},
        {R"(BS="Q" MC="5" MT="12")", "plcmdm_PLC-II_12.xml", "Q", "5", " ", 12, "/plc/cfg/12"},
        {R"(BS="Q" MC="5" MT="5")", "plcmdm_3.xml", "Q", "5", " ", 5, "/links/cfg/"},
        {R"(BS="Q" MC="5" MT="25")", "x.xml", "Q", "5", " ", 25, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        TPlcStatsTable table;
        ASSERT_TRUE(table.LoadReport(report(QStringLiteral("<r N=\"plcmdm$1\" %1/>").arg(QString::fromUtf8(c.record))),
                                     QString::fromUtf8(c.file), kPlcNone));
        // Looking up by the expected base, address and serial makes a misread key show as a
        // missing node. Band 0 leaves the band out of the search.
        TPlcNode* node = table.FindNode(QString::fromUtf8(c.base), c.address, QString::fromUtf8(c.serial), 0);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->TypeIndex, c.typeIndex);
        EXPECT_EQ(node->LinkPath, QString::fromUtf8(c.link));
    }
}

TEST(V730PlcStatistics, NewestRecordDecidesTimesLifeAndLevel)
{
    TPlcStatsTable table;
    // For address 5 the older record comes second, so its SA=9 and RL=3 lose to 7 and 2, and its
    // NN of 0 does not wipe 17. For address 6 each later record is newer, but the last has SA=-1
    // and no RL.
    ASSERT_TRUE(table.LoadReport(report(R"(<r N="plcmdm$1" BS="B" MC="5" S="20230301101010" SA="7" RL="2" NN="17"/>
<r N="plcmdm$2" BS="B" MC="5" S="20230301090000" SA="9" RL="3" NN="0"/>
<r N="plcmdm$3" BS="B" MC="6" S="20230301090000" RL="-1"/>
<r N="plcmdm$4" BS="B" MC="6" S="20230302090000" SA="4" RL="1"/>
<r N="plcmdm$5" BS="B" MC="6" S="20230303090000" SA="-1"/>)"),
                                 "x.xml", kPlcNone));
    TPlcNode* older = only(table, "5");
    ASSERT_NE(older, nullptr);
    EXPECT_EQ(CompareDateTimeMs(older->LastSeen, *TDateTime::FromDateTime(QDate(2023, 3, 1), QTime(10, 10, 10))), 0);
    EXPECT_EQ(older->LifeTime, 7);
    EXPECT_EQ(older->RetranslationLevel, 2);
    EXPECT_EQ(older->NetworkNumber, "17");
    // The record name is no matter of age: it follows the record read last.
    EXPECT_EQ(older->RecordName, "plcmdm$2");
    TPlcNode* newer = only(table, "6");
    ASSERT_NE(newer, nullptr);
    // Negative values never overwrite.
    EXPECT_EQ(newer->LifeTime, 4);
    EXPECT_EQ(newer->RetranslationLevel, 1);
}

TEST(V730PlcStatistics, BrokenReportsChangeNothingOrStopAtTheBadRecord)
{
    TPlcStatsTable table;
    // The text breaks off inside an element. It is found malformed before a node is added, so even
    // the good first record leaves nothing.
    EXPECT_FALSE(table.LoadReport(report(R"(<r N="plcmdm$1" BS="B" MC="5"/><r)"), "x.xml", kPlcNone));
    EXPECT_EQ(table.Count(), 0);
    // A document type with entities is refused as a whole, with false and not with an exception.
    EXPECT_FALSE(table.LoadReport(
        R"(<!DOCTYPE b [<!ENTITY e "x">]><b><r N="plcmdm$1" BS="&e;" MC="5"/></b>)", "x.xml", kPlcNone));
    EXPECT_EQ(table.Count(), 0);
    try {
        // This text is well-formed but has a bad number in V, which raises while nodes are being
        // added. Address 5 is already in and stays, and address 6 is not created. The message
        // names the file and the field.
        table.LoadReport(report(R"(<r N="plcmdm$1" BS="B" MC="5"/><r N="plcmdm$2" BS="B" MC="6" V="x1"/>)"),
                         "/tmp/plcmdm_a_1.xml", kPlcNone);
        FAIL() << "no error";
    } catch (const EVX730Excetion& error) {
        EXPECT_TRUE(error.Message().contains("/tmp/plcmdm_a_1.xml")) << error.Message().toStdString();
        EXPECT_TRUE(error.Message().contains("V")) << error.Message().toStdString();
    }
    EXPECT_NE(only(table, "5"), nullptr);
    EXPECT_EQ(only(table, "6"), nullptr);
}

TEST(V730PlcStatistics, FindersFollowTheirKeys)
{
    TPlcStatsTable table;
    // Leading zeros are dropped on adding and again on looking up, so 0077 and 00077 both mean 77.
    TPlcNode* a = table.AddNode("Base", "10", 1, "0077");
    TPlcNode* b = table.AddNode("Base", "11", 2, kPlcNone);
    TPlcNode* f1 = table.AddNode("Z", kPlcNone, 1, kPlcNone);
    TPlcNode* f2 = table.AddNode("Z", kPlcNone, 2, kPlcNone);
    EXPECT_EQ(a->Serial, "77");
    EXPECT_EQ(table.FindByAddress("10"), a);
    EXPECT_EQ(table.FindBySerial("00077"), a);
    EXPECT_EQ(table.FindBaseAddress("BASE", "11"), b);
    // The node of base and address that has a serial is not "without serial".
    EXPECT_EQ(table.FindBaseAddress("Base", "10"), nullptr);
    EXPECT_EQ(table.FindNode("z", kPlcNone, kPlcNone, 2), f2);
    EXPECT_EQ(table.FindNode("z", kPlcNone, kPlcNone, 1), f1);
    // An invalid band leaves the band out.
    EXPECT_NE(table.FindNode("z", kPlcNone, kPlcNone, 255), nullptr);
    // The field is written past the table, so the orders must be sorted anew before the search by
    // logical number.
    b->LogicalNumber = 4;
    table.SortOrders();
    EXPECT_EQ(table.FindByLogicalNumber("Base", 4), b);
    // Display order: base, address, serial.
    EXPECT_EQ(table.GetNodeInDisplayOrder(0), a);
    EXPECT_EQ(table.GetNodeInDisplayOrder(3)->Base, "Z");
    // Ensuring a base twice adds it once; finding or adding replaces the serial.
    const int count = table.Count();
    // The existing nodes of Base have addresses, so none of them is its base node; the first call
    // adds one and the second finds it.
    table.EnsureBaseNode("Base", 1);
    table.EnsureBaseNode("Base", 1);
    EXPECT_EQ(table.Count(), count + 1);
    // Node b has no serial yet, so it is taken for this serial instead of a new node. The search
    // by serial finds it without another SortOrders.
    EXPECT_EQ(table.FindOrAddNode("Base", "11", 2, "99"), b);
    EXPECT_EQ(table.FindBySerial("99"), b);
}

TEST(V730PlcStatistics, NodeSettersKeepWhatIsSet)
{
    TPlcStatsTable table;
    TPlcNode node(&table, 0);
    // The steps share one node and build on each other: an empty text or 0 leaves the number unset
    // at first, and later neither 0 nor a blank clears 17. A real number replaces it.
    for (const auto& [text, expected] : {std::pair{"", " "}, {"0", " "}, {"17", "17"}, {"0", "17"}, {" ", "17"},
                                         {"18", "18"}}) {
        node.SetNetworkNumber(text);
        EXPECT_EQ(node.NetworkNumber, expected) << text;
    }
    // Codes of zero or below are ignored, so they cannot undo a known type.
    node.SetTypeCode(0);
    node.SetTypeCode(-3);
    EXPECT_EQ(node.TypeCode, 0);
    node.SetTypeCode(101);
    EXPECT_EQ(node.TypeCode, 101);
    node.SetAutoDetect("0");
    EXPECT_EQ(node.State, 0);
    // A detected value other than 0 puts the node in state 5, the image under which the view shows
    // meters that can be added.
    node.SetAutoDetect("32");
    EXPECT_EQ(node.State, 5);
    node.SetSerial("000");
    EXPECT_EQ(node.Serial, " ");
}

TEST(V730PlcStatistics, TypeFromAutoDetectAndStatisticsText)
{
    // The value has two 32-bit halves. With 145 in the upper one the lower decides between 146,
    // 145 and unknown. 1 << 32 has the lower half of the known "0" but is still unknown, so the
    // upper half is not ignored. Hexadecimal is read after $ or 0x: $20 is 32 and gives 29.
    const std::pair<QString, int> cases[] = {
        {"32", 29},
        {QString::number((145LL << 32) | 0x00012E00), 146},
        {QString::number((145LL << 32) | 0x3B6B42), 145},
        {QString::number((145LL << 32) | 0x111100), -1},
        {"79", -1},
        {"0", 13},
        {"$20", 29},
        {"0x95", 135},
        {QString::number(1LL << 32), -1},
        {"abc", -1},
        {"", -1},
    };
    for (const auto& [text, code] : cases)
        EXPECT_EQ(TypeFromAutoDetect(text), code) << text.toStdString();
    // Halves round up: 1 of 8 is 12.5 and gives 13, 1 of 200 is 0.5 and gives 1. No requests give
    // 0% instead of a division by zero, and the largest counts must not overflow when multiplied
    // by 100.
    const struct
    {
        qint32 Answered;
        qint32 Requested;
        const char* Text;
    } stats[] = {
        {1, 8, "13% - 1(8)"}, {0, 3, "0% - 0(3)"}, {1, 200, "1% - 1(200)"}, {0, 0, "0% - 0(0)"}, {5, 0, "0% - 5(0)"},
        {2147483647, 2147483647, "100% - 2147483647(2147483647)"},
    };
    for (const auto& s : stats)
        EXPECT_EQ(PlcStatsText(s.Answered, s.Requested), s.Text) << s.Answered << "/" << s.Requested;
    EXPECT_EQ(PlcTypeName(19), "Модемный пул LumorRF");
    // A type without a name gives an empty text.
    EXPECT_EQ(PlcTypeName(20), "");
}

TEST(V730PlcStatistics, SumsStopAtTheEndsOfTheirRange)
{
    TPlcStatsTable table;
    // Twice 2147483000 is beyond 32 bits, so the sum stays at the largest value, and the negative
    // one at the smallest, instead of wrapping round.
    ASSERT_TRUE(table.LoadReport(report(R"(<r N="plcmdm$1" BS="B" MC="5" V="2147483000" E="-2147483000"/>
<r N="plcmdm$2" BS="B" MC="5" V="2147483000" E="-2147483000"/>)"),
                                 "x.xml", kPlcNone));
    TPlcNode* node = only(table, "5");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Answered, std::numeric_limits<qint32>::max());
    EXPECT_EQ(node->Requested, std::numeric_limits<qint32>::min());
}

TEST(V730PlcStatistics, BandsOfOneKeyMixValidAndInvalid)
{
    // Every insertion order of the same bands, so that a comparison that is
    // no consistent order shows up as a missed node in one of them.
    std::vector<qint32> bands{0, 5, 255, 3, -1, 7, 1};
    // next_permutation goes through all orders only from the sorted one: 7 bands make 5040 tables.
    std::sort(bands.begin(), bands.end());
    do {
        TPlcStatsTable table;
        std::vector<TPlcNode*> nodes;
        for (qint32 band : bands)
            nodes.push_back(table.AddNode("B", "10", band, kPlcNone));
        // The neighbours catch a search that runs over the edge of its key: band 4 exists under
        // base A, yet looking for it under B must not return that node.
        table.AddNode("A", "10", 4, kPlcNone);
        table.AddNode("C", "10", 0, kPlcNone);
        table.SortOrders();
        for (TPlcNode* node : nodes) {
            TPlcNode* found = table.FindNode("b", "10", kPlcNone, node->Band);
            // With no network number given, both finders must agree.
            TPlcNode* foundNetwork = table.FindNodeWithNetwork("B", "10", kPlcNone, kPlcNone, node->Band);
            ASSERT_NE(found, nullptr) << node->Band;
            EXPECT_EQ(foundNetwork, found) << node->Band;
            if (PlcBandValid(node->Band))
                EXPECT_EQ(found, node);
            else
                EXPECT_EQ(found->Band, 7) << "an invalid band finds the highest first";
        }
        // A valid band that no node of the keys has falls to one without a band.
        TPlcNode* fallback = table.FindNode("B", "10", kPlcNone, 4);
        ASSERT_NE(fallback, nullptr);
        EXPECT_FALSE(PlcBandValid(fallback->Band));
        EXPECT_EQ(table.FindNode("B", "11", kPlcNone, 4), nullptr);
    } while (std::next_permutation(bands.begin(), bands.end()));
}

TEST(V730PlcStatistics, ValidBandWithoutMatchFindsNothingWhenEveryBandIsValid)
{
    TPlcStatsTable table;
    table.AddNode("B", "10", 5, kPlcNone);
    table.AddNode("B", "10", 3, kPlcNone);
    // This node has no band but another address, so it must not serve as the fallback for address
    // 10.
    table.AddNode("B", "11", 0, kPlcNone);
    EXPECT_EQ(table.FindNode("B", "10", kPlcNone, 4), nullptr);
    // Band 0 leaves the band out, and the highest band comes first.
    EXPECT_EQ(table.FindNode("B", "10", kPlcNone, 0)->Band, 5);
}

TEST(V730PlcStatistics, SerialsWithBlanksAmongLeadingZerosReadOneWay)
{
    // A serial as stored must find its node again, and a record that names
    // the same serial another way must land on the same node.
    const struct
    {
        QString Written;
        QString Stored;
        QString SameSerial;
    } cases[] = {
        {"00 0 06", "6", "6"},
        {"00 06", "6", " 0006 "},
        {" 0 0 ", kPlcNone, kPlcNone},
        {"0077", "77", "077"},
        {"10 01", "10 01", "0010 01"},
    };
    for (const auto& c : cases) {
        TPlcStatsTable table;
        TPlcNode* node = table.AddNode("B1", "31", 1, c.Written);
        EXPECT_EQ(node->Serial, c.Stored) << c.Written.toStdString();
        // A serial of nothing but zeros is stored as absent, and there is nothing to search by.
        if (node->HasSerial()) {
            EXPECT_EQ(table.FindBySerial(node->Serial), node) << c.Written.toStdString();
        }
        // Getting the same node back shows that the other spelling did not create a second one.
        EXPECT_EQ(table.FindOrAddNode("B1", "31", 1, c.SameSerial), node) << c.Written.toStdString();
    }
    // The same through a report whose base node takes the serial later.
    TPlcStatsTable table;
    ASSERT_TRUE(table.LoadReport(report(R"(<r N="plcmdm$1" BS="B1" BSB="1" C="31" SN="00 0 06"/>)"), "f.xml",
                                 kPlcNone));
    TPlcNode* node = table.FindBySerial("6");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Serial, "6");
}
