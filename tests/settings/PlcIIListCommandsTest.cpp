// The modem pools' own commands: what the popup offers per pool type, the
// logs and files it opens, the automatic search, and what Write keeps of a
// Lumor pool.

#include "PlcIIListCommands.h"

#include "ColumnFillers.h"
#include "ExportPoolFixture.h"
#include "TypedListEditor.h"
#include "V730PropertyList.h"
#include "V730TypedNodes.h"

namespace {

using Col = TTypedListColumn;
using TSearch = TPlcIIListCommands::TSearch;

// Builds the pool list and the commands on the same config, so the commands see a row as the list
// holds it, edits included. Errors, questions and opened files are gathered in lists instead of
// being shown.
class PlcIIListCommandsTest : public ExportPoolFixture
{
protected:
    PlcIIListCommandsTest()
    {
        pools.SetErrorReporter([this](const QString& context, std::exception& error) {
            // The program's own exception carries its text as a QString; any other gives only
            // what(). The cast yields null for those.
            const auto* own = dynamic_cast<const EVX730Excetion*>(&error);
            errors << context + " | " + (own ? own->Message() : QString::fromUtf8(error.what()));
        });
        // EXPECT and not ASSERT, because a fatal assertion returns from the function, which a
        // constructor doesn't allow.
        EXPECT_TRUE(pools.Load());
        commands.SetQuestion([this](const QString& caption, const QString& text) {
            questions << caption + " | " + text;
            // Read when the question is asked, so a test can change the answer between two calls.
            return answer;
        });
    }
    // The row of the pool with the Id.
    int rowOf(const QString& id) const
    {
        for (int row = 0; row < pools.RowCount(); ++row)
            if (pools.Cell(row, Col::Id) == id)
                return row;
        // A row number that PreparePopup takes as no row.
        return -1;
    }

    struct TOpened
    {
        QString File;
        QString Title;
    };
    QList<TOpened> opened;
    // Replaces the global opener for the length of a test. It is declared after the list it fills,
    // so the list is still there when the opener is put back.
    TScopedGlobal<TRemoteFileOpener> opener{RemoteFileOpener,
                                            [this](TRemoteFileOpening, const QString& file, const QString& title) {
                                                opened.append({file, title});
                                                return true;
                                            }};
    QStringList errors;
    QStringList questions;
    bool answer = true;
    // Must come before commands, which is built from it.
    TTypedListEditor pools{config, PlcIIListTraits()};
    TPlcIIListCommands commands{pools, config};
};

TEST_F(PlcIIListCommandsTest, ThePopupOffersWhatThePoolsTypeHas)
{
    struct TCase
    {
        const char* Id;
        bool PortLog;
        bool Linked;
        bool Search;
        const char* NodesTable;
        const char* SoftLog;
        const char* WhiteList;
        const char* SoftLogCaption;
    };
    // Pools 1 and 7 have their Id in the file names, as in "_plc_cfg_7_MGMT.log". Pool 6 is told
    // apart by its band folder instead. A blank path means that the popup has no such entry, and
    // pool 8 has none of them.
    const TCase cases[] = {
        {"1", true, true, false, "/tmp/PlcStat/plcmdm_PLC-II_1.xml", "", "", "Журнал ПО модема"},
        {"5", true, true, true, "", "", "", "Журнал ПО модема"},
        // "ModemType" 1 is the F2 band.
        {"6", true, false, false, "/tmp/6lbr_F2/rf6nodes.xml", "/tmp/6lbr_F2/6lbr.log",
         "/tmp/6lbr_F2/access_list.xml", "Журнал ПО модема"},
        {"7", true, false, false, "", "/tmp/_plc_cfg_7_MGMT.log", "", "Журнал управления модемом"},
        {"8", false, false, false, "", "", "", "Журнал ПО модема"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Id);
        const TPlcIIPopup& popup = commands.PreparePopup(rowOf(QString::fromLatin1(c.Id)));
        EXPECT_EQ(popup.PortLogEnabled, c.PortLog);
        EXPECT_EQ(popup.LinkedPortLogs, c.Linked);
        EXPECT_EQ(popup.AutoSearch, c.Search);
        EXPECT_EQ(popup.NodesTablePath, c.NodesTable);
        EXPECT_EQ(popup.SoftLogPath, c.SoftLog);
        EXPECT_EQ(popup.WhiteListPath, c.WhiteList);
        EXPECT_EQ(popup.SoftLogCaption, c.SoftLogCaption);
    }

    // The band by its value: 0 is F1, any other names no folder.
    const int st200 = rowOf("6");
    // The edit isn't written, yet the path follows it at once: the popup goes by the row's
    // parameters, not by the stored file.
    pools.Parameters(st200)->Get("ModemType").SetValue(0);
    EXPECT_EQ(commands.PreparePopup(st200).SoftLogPath, "/tmp/6lbr_F1/6lbr.log");
    pools.Parameters(st200)->Get("ModemType").SetValue(2);
    EXPECT_TRUE(commands.PreparePopup(st200).SoftLogPath.isEmpty());
    EXPECT_TRUE(commands.PreparePopup(st200).NodesTablePath.isEmpty());

    // No row: nothing offered.
    const TPlcIIPopup& none = commands.PreparePopup(-1);
    // What the pool before had switched on must be gone when no row is chosen.
    EXPECT_FALSE(none.PortLogEnabled || none.LinkedPortLogs || none.AutoSearch);
    EXPECT_TRUE(none.NodesTablePath.isEmpty());
}

TEST_F(PlcIIListCommandsTest, TheLogsOpenByTypeAndAFileIsTitledByThePoolsName)
{
    // Pool 1 has a linked port, so that port's log opens and is titled by the port's name. Pools 5
    // and 7 below open logs of their own, named by their Id.
    commands.ViewPortLog(rowOf("1"), "Журнал обмена порта");   // its "linkname1"
    commands.ViewPortLog(rowOf("5"), "Журнал обмена порта");   // "3" sorts after "12"
    commands.ViewPortLog(rowOf("7"), "Журнал обмена порта");   // PRIME
    commands.ViewLinkedPortLog(rowOf("1"), 3);
    commands.ViewLinkedPortLog(rowOf("5"), 2);                 // none set: nothing
    commands.ShowControllerFile(rowOf("1"), commands.PreparePopup(rowOf("1")).NodesTablePath,
                                "Таблица узлов модема");
    // Five files for six calls, as the linked log of pool 5 opens nothing. A pool's own file is
    // titled by the text passed in, the pool's name in quotes and the path in brackets.
    const QStringList expected = {
        "/tmp/_links_cfg_1.log|Журнал порта \"Порт 1\"",
        "/tmp/_plc_cfg_5.log|Журнал обмена порта \"RIM\" (/tmp/_plc_cfg_5.log)",
        "/tmp/_plc_cfg_7_DATA.log|Журнал обмена порта \"PRIME\" (/tmp/_plc_cfg_7_DATA.log)",
        "/tmp/_links_cfg_3.log|Журнал порта \"Наладка\"",
        "/tmp/PlcStat/plcmdm_PLC-II_1.xml|Таблица узлов модема \"PLC\" (/tmp/PlcStat/plcmdm_PLC-II_1.xml)",
    };
    QStringList seen;
    for (const TOpened& file : opened)
        seen << file.File + "|" + file.Title;
    EXPECT_EQ(seen, expected);

    // A new row has no Id to name its files by.
    opened.clear();
    const int row = pools.Add();
    // With a type chosen the row lacks only its Id, so the Id alone is the reason that nothing
    // opens.
    pools.ChooseType(row, "16");
    EXPECT_TRUE(commands.PreparePopup(row).SoftLogPath.isEmpty());
    commands.ViewPortLog(row, "Журнал обмена порта");
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(PlcIIListCommandsTest, TheAutomaticSearchIsAskedAndSendsItsCommandFile)
{
    // The network map of pool 5, which a confirmed start has to delete.
    put("/usr/moravel/cfg/plc/rim5.xml", "<net/>");
    const int rim = rowOf("5");
    answer = false;
    commands.AutoSearch(rim, TSearch::Start);
    EXPECT_EQ(questions, QStringList({"Предупреждение!!! | Вы действительно хотите начать автопоиск?"}));
    EXPECT_TRUE(controller.Exists("/usr/moravel/cfg/plc/rim5.xml")) << "cancelled: nothing sent";

    answer = true;
    commands.AutoSearch(rim, TSearch::Start);
    EXPECT_FALSE(controller.Exists("/usr/moravel/cfg/plc/rim5.xml"));
    ASSERT_TRUE(controller.Exists("/usr/moravel/cmd/RaRaV/plc5_start.cmd"));
    // The order lies in the file's name, made of "plc", the Id 5 and "start"; the file itself has
    // no content.
    EXPECT_TRUE(controller.FileBytes("/usr/moravel/cmd/RaRaV/plc5_start.cmd").isEmpty());

    // Stopping deletes nothing; a map already gone is no failure.
    put("/usr/moravel/cfg/plc/rim5.xml", "<net/>");
    commands.AutoSearch(rim, TSearch::Stop);
    commands.AutoSearch(rim, TSearch::Add);
    EXPECT_TRUE(controller.Exists("/usr/moravel/cfg/plc/rim5.xml"));
    EXPECT_TRUE(controller.Exists("/usr/moravel/cmd/RaRaV/plc5_stop.cmd"));
    EXPECT_TRUE(controller.Exists("/usr/moravel/cmd/RaRaV/plc5_add.cmd"));
    // Looking for new devices has its own question, different from the one for a full start.
    EXPECT_EQ(questions.last(),
              "Предупреждение!!! | Вы действительно хотите выполнить автопоиск новых устройств?");

    // A new row sends nothing.
    const int sent = controller.CallCount(FakeController::Op::SendFile);
    // The type offers the automatic search, but the row has no Id yet to name the command file by.
    const int row = pools.Add();
    pools.ChooseType(row, "3");
    commands.AutoSearch(row, TSearch::Start);
    EXPECT_EQ(controller.CallCount(FakeController::Op::SendFile), sent);

    // A failed command file reaches the caller.
    controller.FailNext(FakeController::Op::SendFile, EVX730Excetion("нет связи"));
    EXPECT_THROW(commands.AutoSearch(rim, TSearch::Stop), EVX730Excetion);
}

TEST_F(PlcIIListCommandsTest, AnIdThatIsNoPlainNameNamesNoControllerFile)
{
    // The one pool left has ".." as its Id. An Id becomes part of a path, as 5 does in
    // "plc5_start.cmd", so this one must name no file.
    put("/usr/moravel/cfg/plc/list.ini", "[/plc/list]\r\nnextid=9\r\n"
                                         "[/plc/list/..]\r\ntype=3\r\ndescription=Чужой\r\norder=1\r\n");
    // The fixture has loaded the pools already; without the reset the new list.ini might not be
    // read.
    config.Reset();
    ASSERT_TRUE(pools.Load());
    ASSERT_EQ(pools.RowCount(), 1);
    // The popup goes by the pool's type and still offers the search. The Id is checked only when a
    // command runs.
    EXPECT_TRUE(commands.PreparePopup(0).AutoSearch);
    const int sent = controller.CallCount(FakeController::Op::SendFile);
    commands.AutoSearch(0, TSearch::Start);
    commands.ViewPortLog(0, "Журнал обмена порта");
    EXPECT_EQ(controller.CallCount(FakeController::Op::SendFile), sent);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(PlcIIListCommandsTest, WriteKeepsTheLumorPoolsUpdateAndReadsTheRowsBack)
{
    const int lumor = rowOf("8");
    // Used only up to the Write. The rows are read back after it, so the list is asked for anew
    // below.
    TV730PropertyList& parameters = *pools.Parameters(lumor);
    parameters.Get("UpdateBuild").SetValue(5);
    parameters.Get("UpdateRetranslators").SetValue(false);
    parameters.Get("RSSIThreshold").SetValue(30);
    pools.SetCell(rowOf("1"), Col::Description, "PLC-2");
    EXPECT_TRUE(pools.Modified());

    ASSERT_TRUE(pools.Write()) << errors.join('\n').toStdString();
    EXPECT_FALSE(pools.Modified());
    const TV730IniFile file = controllerIni("/usr/moravel/cfg/plc/8.ini");
    // The 5 from the row is dropped and the node's own value kept. 4000000000 is above 2147483647,
    // the largest signed 32-bit number, hence toLongLong below.
    EXPECT_EQ(file.ReadString("/plc/cfg/8", "UpdateBuild", ""), "4000000000");
    EXPECT_EQ(file.ReadString("/plc/cfg/8", "UpdateRetranslators", ""), "1");
    // Only the update parameters are held back; another setting of the same pool is stored as
    // edited.
    EXPECT_EQ(file.ReadString("/plc/cfg/8", "RSSIThreshold", ""), "30");
    // The rows are the nodes' again.
    EXPECT_EQ(pools.Parameters(lumor)->Get("UpdateBuild").GetValue().toLongLong(), 4000000000LL);
    EXPECT_EQ(pools.Cell(rowOf("1"), Col::Description), "PLC-2");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(PlcIIListCommandsTest, ALumorPoolWithoutItsUpdateParametersRefusesTheWrite)
{
    TV730TypedDynListNode* node = config.GetPlcIIs()->FindByName("8");
    ASSERT_NE(node, nullptr);
    // A row list without the pool's update parameters, as a damaged type
    // would give.
    TV730PropertyList bare;
    try {
        // Called directly, since rows loaded the normal way have these parameters. It throws
        // because the node's values have no place to go in the bare list, and assigning that list
        // would lose them.
        PlcIIListTraits().BeforeAssign(*node, bare);
        FAIL() << "no refusal";
    } catch (const EVX730Excetion& error) {
        EXPECT_EQ(error.Message(), "Параметр UpdateBuild отсутствует!");
    }
    // Any other pool keeps what the row holds.
    TV730TypedDynListNode* plc = config.GetPlcIIs()->FindByName("1");
    // Pool 1 isn't a Lumor pool, so the same bare list passes without a look at the update
    // parameters.
    EXPECT_NO_THROW(PlcIIListTraits().BeforeAssign(*plc, bare));
}

TEST_F(PlcIIListCommandsTest, AddAndDeleteAreChangesAndEveryColumnButNumberAndIdIsEditable)
{
    const int row = pools.Add();
    EXPECT_TRUE(pools.Modified());
    EXPECT_EQ(pools.Cell(row, Col::Description), "Модемный пул 6");
    // Without a type yet the row takes a name and a state.
    EXPECT_TRUE(pools.CanEdit(row, Col::Description));
    EXPECT_TRUE(pools.CanEdit(row, Col::Enabled));
    EXPECT_FALSE(pools.CanEdit(row, Col::Order));
    EXPECT_FALSE(pools.CanEdit(row, Col::Id));
    // Undo takes the added row back, and with it the mark, so the deletion below is what sets
    // Modified again.
    ASSERT_TRUE(pools.Undo());
    EXPECT_FALSE(pools.Modified());
    ASSERT_TRUE(pools.Delete(0));
    EXPECT_TRUE(pools.Modified());
}

} // namespace
