/*
 * Checks the firmware update statistics of radio nodes, from parsing a stamp up to refreshing from
 * the controller. TLumorRFStatsLogic first fills its list with the configured node ids, then
 * downloads a status file whose numbered sections update known nodes and append unknown ones; each
 * node turns its fields into the texts of a table row. LoadNodeIds comes before RefreshStats, so
 * configured nodes lead the list. A refresh clears old data but keeps the ids, so a node never
 * vanishes because a file omits it.
 */
#include "LumorRFStatistics.h"

#include "PlcStatsFixture.h"
#include "ProfileIniFile.h"
#include "V730Exception.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

TProfileIniFile iniOf(const QString& text)
{
    TProfileIniFile ini;
    ini.SetText(text);
    return ini;
}

QStringList idsOf(const NodeUpdateStatusList_c& list)
{
    QStringList ids;
    for (int i = 0; i < list.Count(); ++i)
        ids << list.GetItem(i)->NodeId;
    return ids;
}

} // namespace

TEST(LumorRFStatistics, TwentyCharacterStamps)
{
    const TDateTime expected = *TDateTime::FromDateTime(QDate(2023, 3, 1), QTime(15, 16, 1, 123));
    // The stamp is a date, a time and six fraction digits, of which the first three become
    // milliseconds: 123456 gives 123. An unreadable fraction counts as zero and does not spoil the
    // rest.
    EXPECT_EQ(ParseStamp20("20230301151601123456"), expected);
    EXPECT_EQ(ParseStamp20("20230301151601xxxxxx"), *TDateTime::FromDateTime(QDate(2023, 3, 1), QTime(15, 16, 1)));
    // One character short, one too many, 30 February, hour 25, a blank or a sign in place of a
    // digit, and empty text. Each gives the value 0 instead of an exception.
    for (const char* bad : {"2023030115160112345", "202303011516011234567", "20230230151601123456",
                            "20230301251601123456", "2023 301151601123456", "+0230301151601123456", ""})
        EXPECT_EQ(ParseStamp20(QString::fromLatin1(bad)).Value(), 0) << bad;
}

TEST(LumorRFStatistics, RowTextsFollowTheState)
{
    struct Case
    {
        int state;
        int offset;
        int size;
        const char* from;
        const char* stateText;
        bool begin;
        bool end;
    };
    // The percentage is cut and held at 99 until state 3 reports completion: 995 of 1000 shows 99,
    // and so does 1000 of 1000 in state 6. A size of 0 gives 0 % rather than a division by zero.
    // Without a source version, state 3 means that no update was needed and state 2 has no text.
    const Case cases[] = {
        {2, 500, 1000, "2.2.0.0.3020", "Обновляется 50% (2.2.1.0.3021)", true, false},
        {5, 995, 1000, "2.2.0.0.3020", "Обновляется 99% (2.2.1.0.3021)", true, false},
        {6, 1000, 1000, "2.2.0.0.3020", "Обновляется 99% (2.2.1.0.3021)", true, false},
        {1, 5, 0, "2.2.0.0.3020", "Обновляется 0% (2.2.1.0.3021)", true, false},
        {3, 1000, 1000, "2.2.0.0.3020", "Обновлено 100% (с 2.2.0.0.3020)", true, true},
        {3, 0, 0, "", "Обновление не требуется", false, false},
        {4, 0, 0, "2.2.0.0.3020", "Обновление не требуется", false, false},
        {7, 0, 0, "", "Образ прошивки не найден", false, false},
        {8, 0, 0, "", "Обновление запрещено в пуле", false, false},
        {2, 500, 1000, "", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        NodeUpdateStatus_c node;
        node.NodeId = "77";
        node.Role = 9;
        node.State = c.state;
        node.PartOffset = c.offset;
        node.FinalSize = c.size;
        node.FromVersion = QString::fromLatin1(c.from);
        node.ToVersion = "2.2.1.0.3021";
        // Both times are set for every row, so an empty cell below shows that the state hides the
        // time, not that it is missing.
        node.BeginTime = ParseStamp20("20230301151601000000");
        node.EndTime = ParseStamp20("20230302101010000000");
        const QStringList texts = node.RowTexts();
        ASSERT_EQ(texts.size(), kUpdateColumnCount);
        EXPECT_EQ(texts[1], "Не определён");
        EXPECT_EQ(texts[2], "");
        EXPECT_EQ(texts[4], c.begin ? "01.03.2023 15:16:01" : "");
        EXPECT_EQ(texts[5], c.end ? "02.03.2023 10:10:10" : "");
        EXPECT_EQ(texts[6], QString::fromUtf8(c.stateText));
    }
}

TEST(LumorRFStatistics, ReadingStopsAtTheFirstSectionWithoutNodeId)
{
    NodeUpdateStatusList_c list;
    // Blank and repeated ids are dropped, and the order of first appearance is kept.
    list.SetNodeIds({"A", "", "B", "A"});
    EXPECT_EQ(idsOf(list), QStringList({"A", "B"}));
    // B is updated in place and C appended. Section 3 has no NodeId and ends the reading, so D is
    // never reached. The unreadable offset x becomes -1.
    list.LoadFromIni(iniOf("[1]\r\nNodeId=B\r\nNodeRole=3\r\nNodeState=4\r\nNodeUpdatePartOffset=x\r\n"
                           "[2]\r\nNodeId=C\r\nNodeRole=2\r\nNodeUpdateValidationDT=20230301151601123456\r\n"
                           "[3]\r\nNodeRole=2\r\n[4]\r\nNodeId=D\r\n"));
    EXPECT_EQ(idsOf(list), QStringList({"A", "B", "C"}));
    const NodeUpdateStatus_c* b = list.FindById("B");
    EXPECT_EQ(b->Role, 3);
    EXPECT_EQ(b->State, 4);
    EXPECT_EQ(b->PartOffset, -1);
    EXPECT_EQ(list.GetItem(2)->RowTexts()[2], "01.03.2023 15:16:01");
    // Ids are matched with regard to case, and an index past the end gives null.
    EXPECT_EQ(list.FindById("b"), nullptr);
    EXPECT_EQ(list.GetItem(3), nullptr);
    // Only the ids survive; the role falls back to -1, the undefined value.
    list.ResetKeepingIds();
    EXPECT_EQ(idsOf(list), QStringList({"A", "B", "C"}));
    EXPECT_EQ(list.FindById("B")->Role, -1);
}

TEST(LumorRFStatistics, SortOrdersBothWays)
{
    NodeUpdateStatusList_c list;
    const struct
    {
        const char* id;
        int role;
        int offset;
        int size;
        int state;
    } nodes[] = {{"n3", 3, 10, 1000, 2}, {"n1", -1, 0, 0, 0}, {"N2", 1, 500, 1000, 2}, {"", 2, 501, 1000, 1}};
    for (const auto& n : nodes) {
        NodeUpdateStatus_c* node = list.Add();
        node->NodeId = QString::fromLatin1(n.id);
        node->Role = n.role;
        node->PartOffset = n.offset;
        node->FinalSize = n.size;
        node->State = n.state;
    }
    // Sort columns count from 1, while RowTexts counts from 0: column 2 is the role. An undefined
    // role comes last in ascending order, and so first in descending order.
    list.Sort(true, 2);
    EXPECT_EQ(idsOf(list), QStringList({"N2", "", "n3", "n1"}));
    list.Sort(false, 2);
    EXPECT_EQ(idsOf(list), QStringList({"n1", "n3", "", "N2"}));
    // Ids are ordered without regard to case, and an empty id goes last.
    list.Sort(true, 1);
    EXPECT_EQ(idsOf(list), QStringList({"n1", "N2", "n3", ""}));
    // Without a size first; 50.0 and 50.1 round alike, so the state decides.
    list.Sort(true, 7);
    // By exact share N2 with 50.0 % would precede the unnamed node with 50.1 %. Rounded they tie,
    // and state 1 goes before state 2.
    EXPECT_EQ(idsOf(list), QStringList({"n1", "n3", "", "N2"}));
    EXPECT_EQ(list.SortColumn(), 7);
}

class LumorRFStatsLogicTest : public PlcStatsFixture
{
};

TEST_F(LumorRFStatsLogicTest, ListsConfiguredMetersAndTheStatusFile)
{
    EXPECT_THROW(TLumorRFStatsLogic(config, "9"), EVX730Excetion);
    EXPECT_THROW(TLumorRFStatsLogic(config, "2x"), EVX730Excetion);
    TLumorRFStatsLogic logic(config, "4");
    EXPECT_EQ(logic.Caption(), "Статистика обновлений ПО радиомодулей.(Радиосеть)");
    EXPECT_EQ(logic.FirmwareFolder(), "/media/flash/LumorRF");
    EXPECT_EQ(logic.UpdateBuildText(), "3021");
    const QString remote = "/tmp/PlcStat/" + logic.InstanceName() + "_UpdStats.ini";
    Put(remote, "[1]\r\nNodeId=2002\r\nNodeRole=2\r\nNodeState=3\r\nNodeUpdateFromVer=1.0\r\n"
                "NodeUpdateEndDT=20230302101010000000\r\n[2]\r\nNodeId=X-9\r\nNodeRole=1\r\n");
    logic.LoadNodeIds();
    logic.RefreshStats();
    // The three configured meters keep their places, and X-9, known only from the file, is
    // appended.
    EXPECT_EQ(idsOf(logic.Nodes()), QStringList({"1001", "2002", "7007", "X-9"}));
    // The file gives neither size nor offset, so the 100 % comes from state 3 alone.
    EXPECT_EQ(logic.Nodes().FindById("2002")->RowTexts()[6], "Обновлено 100% (с 1.0)");
    EXPECT_TRUE(QFile::exists(logic.LocalFile()));
    // A node the next file no longer lists stays without data.
    Put(remote, "[1]\r\nNodeId=1001\r\nNodeRole=2\r\n");
    logic.RefreshStats();
    EXPECT_EQ(idsOf(logic.Nodes()), QStringList({"1001", "2002", "7007", "X-9"}));
    EXPECT_EQ(logic.Nodes().FindById("X-9")->RowTexts()[1], "Не определён");
    logic.DeleteLocalFile();
    EXPECT_FALSE(QFile::exists(logic.LocalFile()));
}

TEST_F(LumorRFStatsLogicTest, RepeatersCountOnlyWhenTheyMayBeUpdated)
{
    // Repeater 2002 is also a configured meter and must appear once. The repeaters follow the
    // meters.
    Put("/usr/moravel/cfg/plc/4.ini",
        "[/plc/cfg/4]\r\nUpdateRetranslators=1\r\n[/plc/cfg/4/repeaters]\r\n1=R-1\r\n2=2002\r\n3=R-2\r\n");
    TLumorRFStatsLogic logic(config, "4");
    EXPECT_TRUE(logic.UpdateRepeaters());
    logic.LoadNodeIds();
    EXPECT_EQ(idsOf(logic.Nodes()), QStringList({"1001", "2002", "7007", "R-1", "R-2"}));
}

TEST_F(LumorRFStatsLogicTest, MissingFileIsQuietAFailedOneIsTold)
{
    TLumorRFStatsLogic logic(config, "4");
    logic.LoadNodeIds();
    // No status file exists yet: the refresh counts this as having no data and keeps the
    // configured nodes.
    EXPECT_NO_THROW(logic.RefreshStats());
    EXPECT_EQ(logic.Nodes().Count(), 3);
    // With the file in place, the error below can only come from the injected download failure.
    Put("/tmp/PlcStat/" + logic.InstanceName() + "_UpdStats.ini", "[1]\r\nNodeId=1001\r\nNodeRole=2\r\n");
    controller.FailNext(FakeController::Op::GetFile, EVX730Excetion("связь потеряна"));
    try {
        logic.RefreshStats();
        FAIL() << "no error";
    } catch (const EVX730Excetion& error) {
        // The caller sees the general message, not the text of the transport error.
        EXPECT_EQ(error.Message(), "Ошибка загрузки статистики обновлений.");
    }
    // The failed load keeps the ids but takes nothing from the file, which would have set the role
    // to 2.
    EXPECT_EQ(logic.Nodes().Count(), 3);
    EXPECT_EQ(logic.Nodes().FindById("1001")->Role, -1);
}

TEST_F(LumorRFStatsLogicTest, WriteSettingsStoresBuildAndFlag)
{
    TLumorRFStatsLogic logic(config, "4");
    // 4294967296 is 2 to the power of 32, the highest build accepted and one more than 32 bits can
    // hold, so the number needs a wider type. The next value, tried at the end, raises.
    logic.WriteSettings("4294967296", true);
    QString text = ControllerText("/usr/moravel/cfg/plc/4.ini");
    EXPECT_TRUE(text.contains("UpdateBuild=4294967296")) << text.toStdString();
    EXPECT_TRUE(text.contains("UpdateRetranslators=1")) << text.toStdString();
    // Text that is not a number is stored as build 0 and does not raise.
    logic.WriteSettings("abc", false);
    text = ControllerText("/usr/moravel/cfg/plc/4.ini");
    EXPECT_TRUE(text.contains("UpdateBuild=0")) << text.toStdString();
    EXPECT_THROW(logic.WriteSettings("4294967297", false), EVX730Excetion);
}
