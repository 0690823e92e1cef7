/*
 * Checks the service commands of the device list: exchange state, statistics, data restore,
 * tunnels, polling data files and port logs. The fixture fills a fake controller with files and
 * loads the model; the commands then read or delete those files and put their results into the
 * model's state cells. Message boxes and dialogs are answered by a scripted presenter, which also
 * records them for the checks. The last two tests open the real window and go through its menu,
 * keys and export, with the global configuration pointer set first because the window takes no
 * arguments.
 */
#include "ColumnFillers.h"
#include "DeviceListFixture.h"
#include "DeviceListServiceCommands.h"
#include "EditorWindows.h"
#include "FormDeviceList.h"
#include "ScriptedDialogPresenter.h"
#include "ToolProcess.h"
#include "WQListsFile.h"

#include <QAction>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QTest>
#include <QTreeView>

namespace {

// The same folder as Storage in primary.ini below, and the two must agree. It ends in a slash
// because file names are appended to it directly.
const QString kStorage = QStringLiteral("/var/db/");

// The fixture's configuration with two more polled meters (6 and 7), the
// exchange signals of all of them, a storage folder and the current values:
// meter 3 and 6 work, meter 7 answers nothing, meter 5 has no value.
class DeviceListServiceCommandsTest : public DeviceListFixture
{
protected:
    // The files have to be in place before the Load at the end, since the model takes its rows
    // from them. The exchange values are read later, by the commands.
    DeviceListServiceCommandsTest()
    {
        put("/usr/moravel/primary.ini", "[Main]\r\nSoftwareType=VX730\r\n[Path]\r\nConfiguration=/usr/moravel/cfg\r\n"
                                        "Storage=/var/db\r\n[Version]\r\nVersion=2.0.2.4\r\n");
        put("/usr/moravel/cfg/devices/list.ini",
            "[/devices/list]\r\nnextid=8\r\n"
            "[/devices/list/self]\r\ntype=128\r\ndescription=Контроллер\r\norder=1\r\n"
            "[/devices/list/3]\r\ntype=16\r\ndescription=Ввод 1\r\norder=2\r\nenabled=1\r\n"
            "[/devices/list/5]\r\ntype=33\r\ndescription=Квартира\r\norder=3\r\nenabled=0\r\n"
            "[/devices/list/6]\r\ntype=16\r\ndescription=Ввод 2\r\norder=4\r\nenabled=1\r\n"
            "[/devices/list/7]\r\ntype=16\r\ndescription=Ввод 3\r\norder=5\r\nenabled=1\r\n");
        // Meter 6 has a port but no serial number, and meter 7 a serial number but no port. The
        // tests use such differences to tell which command is available for which row.
        put("/usr/moravel/cfg/devices/6.ini", "[/devices/cfg/6]\r\nNetAddress=13\r\nLinkName=/links/cfg/2\r\n");
        put("/usr/moravel/cfg/devices/7.ini", "[/devices/cfg/7]\r\nNetAddress=14\r\nSerialNumber=3003\r\n");
        // Two modem pools: one dials through port 2, the other through none.
        put("/usr/moravel/cfg/plc/list.ini", "[/plc/list]\r\nnextid=7\r\n"
                                             "[/plc/list/5]\r\ntype=3\r\ndescription=Концентратор RIM\r\n"
                                             "[/plc/list/6]\r\ntype=3\r\ndescription=Без порта\r\n");
        put("/usr/moravel/cfg/plc/5.ini", "[/plc/cfg/5]\r\nlinkname1=/links/cfg/2\r\n");
        put("/usr/moravel/cfg/tags.ini", "[/Tags]\r\n1=dev$3\\EV\r\n2=dev$5\\EV\r\n3=dev$6\\EV\r\n4=dev$7\\EV\r\n"
                                         "\r\n[/TagsOff]\r\n");
        // V is the value and C an explicit code. Meter 3 gives 0; meter 6 has 0.7 and no code, so
        // its whole part 0 is used; meter 7 has both, and its code 18 wins over the value 5. Meter
        // 5 is left out.
        put("/tmp/tags.xml", "<tag N=\"dev$3\\EV\" V=\"0\" S=\"20261215120000\" R=\"20261215120001\"/>\r\n"
                             "<tag N=\"dev$6\\EV\" V=\"0.7\" S=\"20261215120000\" R=\"20261215120001\"/>\r\n"
                             "<tag N=\"dev$7\\EV\" V=\"5\" C=\"18\" S=\"20261215120000\" R=\"20261215120001\"/>\r\n");
        for (const char* id : {"3", "6", "7"})
            put(kStorage + "_devices_cfg_" + id + ".ini", "[data]\r\n");
        put(kStorage + "dbinfo/dev$3/a.dat", "a");
        put(kStorage + "dbinfo/dev$3/b.dat", "b");
        // The keys are hexadecimal: meter 7's code 18 is 0x12 and so finds the text under 12. The
        // leading exclamation mark is not part of the text shown in the cell.
        EXPECT_TRUE(SaveTextToFile(WQListsFileName(), "[EVDescs]\r\n0=Норма\r\n12=!Нет ответа\r\n", false, false));
        // The lists outlive a single test, so they are reset once the file is written and again in
        // the destructor. Otherwise texts from another test's file could be used.
        ResetWQLists();
        // The boxes take their caption from the owner window's title, which the tests compare.
        owner.setWindowTitle("Список устройств");
        EXPECT_TRUE(model.Load(true)) << errors.join("\n").toStdString();
    }
    ~DeviceListServiceCommandsTest() override { ResetWQLists(); }

    // Gives the row numbers in the order of the ids, looked up at the time of the call.
    QList<int> rows(const QStringList& ids)
    {
        QList<int> result;
        for (const QString& id : ids)
            result << rowOfId(id);
        return result;
    }

    TScriptedDialogPresenter boxes;
    QWidget owner;
    // Declared after the owner window it points to, so it is built later and destroyed earlier
    // than that window.
    TDeviceListServiceCommands commands{model, config, &owner};
};

TEST_F(DeviceListServiceCommandsTest, StateCellsCodesAndStatisticsComeFromTheCurrentValues)
{
    // Meter 6's data file becomes empty but still exists. Only a missing file, as for meter 7
    // below, is the sign of a restore.
    controller.PutFile(kStorage + "_devices_cfg_6.ini", {});
    EXPECT_TRUE(controller.Exists(kStorage + "_devices_cfg_6.ini"));
    QFile::remove(controller.LocalPath(kStorage + "_devices_cfg_7.ini"));
    // Even without a reload this reads the values, because none have been read yet.
    commands.ReadExchangeState(false);

    EXPECT_EQ(cell(rowOfId("3"), Col::colState), "Норма");
    EXPECT_EQ(cell(rowOfId("3"), Col::colState, TDeviceListModel::StateCodeRole), "0");
    // A value without a code gives its whole part as the code.
    EXPECT_EQ(cell(rowOfId("6"), Col::colState, TDeviceListModel::StateCodeRole), "0");
    EXPECT_EQ(cell(rowOfId("7"), Col::colState, TDeviceListModel::StateCodeRole), "18");
    // Meter 7's data file is missing: its data is being restored.
    EXPECT_EQ(cell(rowOfId("7"), Col::colState), "Нет ответа; восстановление");
    EXPECT_TRUE(model.RowRestore(rowOfId("7")));
    EXPECT_FALSE(model.RowRestore(rowOfId("3")));
    // Meter 5 has no value; the controller's own row has no signal.
    EXPECT_EQ(cell(rowOfId("5"), Col::colState), "");
    EXPECT_EQ(cell(rowOfId("5"), Col::colState, TDeviceListModel::StateCodeRole), "");

    // The controller's own row is not counted. Of the other four, meters 3 and 6 are fine, 7 does
    // not answer and 5 has no value.
    EXPECT_EQ(commands.StatisticsText(),
              "Всего устройств: 4\r\n 2 - ОК\r\n 1 - Нет ответа\r\n 1 - Нет информации");
    commands.ShowStatistics();
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Boxes()[0].Caption, "Список устройств");
    EXPECT_EQ(boxes.Boxes()[0].Icon(), MB_ICONINFORMATION);

    // Without reload the values read are kept; with reload they are read
    // again.
    controller.PutFile("/tmp/tags.xml", "<tag N=\"dev$3\\EV\" V=\"0\" C=\"18\" S=\"20261215120000\" "
                                        "R=\"20261215120001\"/>\r\n");
    commands.ReadExchangeState(false);
    EXPECT_EQ(cell(rowOfId("3"), Col::colState, TDeviceListModel::StateCodeRole), "0");
    commands.ReadExchangeState(true);
    EXPECT_EQ(cell(rowOfId("3"), Col::colState, TDeviceListModel::StateCodeRole), "18");
    // A reload replaces the whole set of values. The new file names only meter 3, so the code of
    // meter 7 goes away.
    EXPECT_EQ(cell(rowOfId("7"), Col::colState, TDeviceListModel::StateCodeRole), "");
}

TEST_F(DeviceListServiceCommandsTest, UnreadableCurrentValuesKeepTheStateCells)
{
    commands.ReadExchangeState(true);
    // Set after a first good reading, so there are state cells to lose. The second reading fails,
    // shows one box and must leave them as they were.
    controller.FailNext(FakeController::Op::GetFile, EVX730Excetion("Обрыв связи"));
    commands.ReadExchangeState(true);
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_TRUE(boxes.Boxes()[0].Text.contains("Ну удалось прочитать текущее состояние обмена"));
    EXPECT_EQ(cell(rowOfId("3"), Col::colState), "Норма");
}

TEST_F(DeviceListServiceCommandsTest, RestoreDeletesTheDataFilesWithRetrySkipAndCancel)
{
    // One run of the restore: the rows chosen, the answers given in turn, how many deletes fail,
    // and the boxes and files expected afterwards.
    struct TCase
    {
        const char* Name;
        QStringList Selected;
        // The answer to the question, then to each failure box.
        QList<int> Answers;
        int FailingDeletes;
        QString Question;
        QString Report;  // empty: none
        QStringList Deleted;
        QStringList Kept;
    };
    const QString ask = "Инициировать восстановление данных с момента установки счетчика по ";
    // In "skip the first" five rows are chosen, but the own device and the disabled meter 5 drop
    // out, so the question says 3. The delete for meter 3 fails and No passes over it, leaving 6
    // and 7 for a report of 2. With Yes the single failure is already used up, so the second
    // attempt succeeds. Cancel ends the operation without a report.
    const TCase cases[] = {
        {"no to the question", {"3", "6"}, {IDNO}, 0, ask + "2 устройствам?", "", {}, {"3", "6"}},
        {"one device", {"3"}, {IDYES}, 0, ask + "устройству?", "Восстановление данных инициировано.", {"3"}, {"6"}},
        // The disabled meter and the controller are no candidates.
        {"skip the first", {"self", "3", "5", "6", "7"}, {IDYES, IDNO}, 1, ask + "3 устройствам?",
         "Восстановление данных инициировано для 2 устройства.", {"6", "7"}, {"3"}},
        {"retry the first", {"3", "6"}, {IDYES, IDYES}, 1, ask + "2 устройствам?",
         "Восстановление данных инициировано для 2 устройства.", {"3", "6"}, {"7"}},
        {"cancel at the first", {"3", "6"}, {IDYES, IDCANCEL}, 1, ask + "2 устройствам?", "", {}, {"3", "6"}},
        {"one done of two", {"3", "6"}, {IDYES, IDNO}, 1, ask + "2 устройствам?",
         "Восстановление данных инициировано для 1 устройства.", {"6"}, {"3"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Earlier cases delete these files, so each case starts by putting them back.
        for (const char* id : {"3", "6", "7"})
            put(kStorage + "_devices_cfg_" + id + ".ini", "[data]\r\n");
        put(kStorage + "dbinfo/dev$3/a.dat", "a");
        // A presenter per case starts with no recorded boxes and takes the place of the fixture's
        // while it lives.
        TScriptedDialogPresenter script;
        for (int answer : c.Answers)
            script.AnswerNextBox(answer);
        if (c.FailingDeletes > 0)
            controller.FailNext(FakeController::Op::DeleteFile, EVX730Excetion("Нет доступа"), c.FailingDeletes);
        commands.RestoreData(rows(c.Selected));
        ASSERT_GE(script.Boxes().size(), 1);
        EXPECT_EQ(script.Boxes()[0].Text, c.Question);
        EXPECT_EQ(script.Boxes()[0].Caption, "Список устройств");
        // The second button, No, is the default, so pressing Enter by habit does not delete data.
        EXPECT_EQ(script.Boxes()[0].Flags, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
        // A second answer is listed only for cases with a failing delete, so box 1 is then the
        // failure box. Meter 3 comes first in those cases, hence its name in the text.
        if (c.Answers.size() > 1) {
            ASSERT_GE(script.Boxes().size(), 2);
            EXPECT_TRUE(script.Boxes()[1].Text.startsWith(
                "Не удалось инициировать восстановление данных про устройству Ввод 1. Повторить попытку? \r\n"
                "Нажмите:\r\nДа - повторить попытку;Нет - пропустить устройство;Отмена - прекратить операцию"))
                << script.Boxes()[1].Text.toStdString();
        }
        // One box for each answer, plus the report if there is one. "skip the first" has two
        // answers and a report, so three boxes; "cancel at the first" has two.
        ASSERT_EQ(script.Boxes().size(), c.Answers.size() + (c.Report.isEmpty() ? 0 : 1));
        if (!c.Report.isEmpty()) {
            EXPECT_EQ(script.Boxes().last().Text, c.Report);
        }
        for (const QString& id : c.Deleted)
            EXPECT_FALSE(controller.Exists(kStorage + "_devices_cfg_" + id + ".ini")) << id.toStdString();
        for (const QString& id : c.Kept)
            EXPECT_TRUE(controller.Exists(kStorage + "_devices_cfg_" + id + ".ini")) << id.toStdString();
        // The device's data folder is emptied along with its file.
        EXPECT_EQ(controller.Exists(kStorage + "dbinfo/dev$3/a.dat"), !c.Deleted.contains("3"));
        // The marks follow a done restore.
        if (!c.Report.isEmpty()) {
            // A report is expected only in cases that list at least one deleted id, so first() has
            // something to return.
            EXPECT_TRUE(model.RowRestore(rowOfId(c.Deleted.first())));
        }
    }
}

TEST_F(DeviceListServiceCommandsTest, TunnelsTakeThePopupsValuesAndSwitchingOffAsksNothing)
{
    // The commands keep the values of the row taken here, and the tunnel commands work from them.
    // Meter 6 has no serial number, so a tunnel by serial is not offered.
    commands.TakePopupValues(rowOfId("6"));
    EXPECT_FALSE(commands.CanTunnelBySerial());
    commands.TakePopupValues(rowOfId("3"));
    EXPECT_TRUE(commands.CanTunnelBySerial());
    // A later change of the row does not reach the command.
    model.setData(model.index(rowOfId("3"), Col::colSerialNumber), "9999");

    boxes.AnswerNextDialog([](QDialog&) { return QDialog::Rejected; });
    commands.TunnelOnBySerial();
    // A rejected dialog must send nothing to the controller.
    EXPECT_TRUE(controller.TunnelRequests().isEmpty());
    boxes.AnswerNextDialog([](QDialog&) { return QDialog::Accepted; });
    commands.TunnelOnBySerial();
    ASSERT_EQ(controller.TunnelRequests().size(), 1);
    // Still 1001, although the row was changed to 9999 after its values were taken.
    EXPECT_TRUE(controller.TunnelRequests()[0].contains("dev-sn=1001"));
    EXPECT_TRUE(controller.TunnelRequests()[0].contains("type=new"));
    EXPECT_EQ(boxes.DialogTitles().size(), 2);

    commands.TunnelOff();
    // The count stays at the two dialogs from switching on: the free request goes out without
    // asking.
    EXPECT_EQ(boxes.DialogTitles().size(), 2);
    ASSERT_EQ(controller.TunnelRequests().size(), 2);
    EXPECT_TRUE(controller.TunnelRequests()[1].contains("type=free"));
}

TEST_F(DeviceListServiceCommandsTest, PollingDataFileOpensInTheEditorOnlyForAPortedDevice)
{
    QStringList opened;
    // For this test the global opener is replaced by one that only records its arguments, so no
    // editor window opens. The old opener returns at the end of the scope.
    TScopedGlobal<TRemoteFileOpener> opener(RemoteFileOpener, [&](TRemoteFileOpening how, const QString& file,
                                                                   const QString& title) {
        opened << QString::number(int(how)) + " " + file + " " + title;
        return true;
    });
    EXPECT_FALSE(commands.CanOpenPollingData(rowOfId("3")));
    // The command checks the condition itself, so calling it directly for a meter without a port
    // opens nothing.
    commands.OpenPollingData(rowOfId("3"));
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_TRUE(commands.CanOpenPollingData(rowOfId("6")));
    commands.OpenPollingData(rowOfId("6"));
    // The recorded line is the opening mode as a number, the file path and the title. The path is
    // the storage folder plus the device's data file name, and the title quotes the description of
    // the row.
    EXPECT_EQ(opened, QStringList{"1 /var/db/_devices_cfg_6.ini Файл данных опроса счетчика \"Ввод 2\""});
    // The port log of a plain port is that port's.
    EXPECT_EQ(commands.PortLogPath(rowOfId("6")), "/links/cfg/2");
    EXPECT_TRUE(commands.CanShowPortLog(rowOfId("6")));
    EXPECT_EQ(commands.PortLogPath(rowOfId("3")), "");
    // A new row has no data file yet.
    const int added = model.AddRow();
    EXPECT_FALSE(commands.CanOpenPollingData(added));
}

TEST_F(DeviceListServiceCommandsTest, ThePortLogOfAModemPoolRowIsThatOfThePortThePoolDialsThrough)
{
    TScopedGlobal<TV730Config*> current{CurrentConfig, &config};
    // The log item is shown only in extended mode, so the mode is set before the window opens.
    TScopedGlobal<bool> extended{ExclusiveMode, true};
    QStringList opened;
    TScopedGlobal<TRemoteFileOpener> opener(RemoteFileOpener, [&](TRemoteFileOpening, const QString& file,
                                                                   const QString&) {
        opened << file;
        return true;
    });
    std::unique_ptr<QWidget> shown(OpenDeviceList());
    auto* window = dynamic_cast<TfrmDeviceList*>(shown.get());
    ASSERT_NE(window, nullptr);
    window->show();
    window->activateWindow();
    // Qt delivers shortcuts to the active window, so the key presses below would be lost without
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    TDeviceListModel& rows = *window->Model();
    // The window has a model of its own, which the fixture's row lookup does not search. The row
    // is therefore found here by its raw id.
    int row = -1;
    for (int r = 0; r < rows.rowCount(); ++r)
        if (rows.data(rows.index(r, Col::colId), TDeviceListModel::RawValueRole).toString() == "6")
            row = r;
    ASSERT_GE(row, 0);

    // The log name is the port path with its slashes turned into underscores, under /tmp. Pool 5
    // names /links/cfg/2 as its first link and so leads to the same log as that port. Pool 6 has
    // no settings file and leads to none.
    const struct
    {
        QString Port;
        QString Log; // empty: the item is grey and the key opens nothing
    } cases[] = {
        {"/links/cfg/2", "/tmp/_links_cfg_2.log"},
        {"/plc/cfg/5", "/tmp/_links_cfg_2.log"},
        {"/plc/cfg/6", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Port.toStdString());
        ASSERT_TRUE(rows.setData(rows.index(row, Col::colLinkName), c.Port));
        // Makes sure the port was really taken, so the log checks below do not run on the previous
        // case's value.
        ASSERT_EQ(rows.data(rows.index(row, Col::colLinkName), TDeviceListModel::RawValueRole).toString(), c.Port);
        window->tlDevices()->setCurrentIndex(rows.index(row, 0));
        // The request works out the menu items for the current row, so the row has to be made
        // current first. The popup is closed again before the items are checked.
        emit window->tlDevices()->customContextMenuRequested(QPoint(5, 5));
        window->mnuDevices()->close();
        EXPECT_EQ(window->Action("mnuViewLog")->isEnabled(), !c.Log.isEmpty());
        // Clears what was recorded for the previous case, so the comparison covers just this key
        // press.
        opened.clear();
        window->tlDevices()->setFocus();
        QTest::keyClick(window->tlDevices(), Qt::Key_L, Qt::ControlModifier);
        EXPECT_EQ(opened, c.Log.isEmpty() ? QStringList() : QStringList{c.Log});
    }
}

TEST_F(DeviceListServiceCommandsTest, TheWindowsPopupOffersTheServiceItems)
{
    TScopedGlobal<TV730Config*> current{CurrentConfig, &config};
    std::unique_ptr<QWidget> opened(OpenDeviceList());
    auto* window = dynamic_cast<TfrmDeviceList*>(opened.get());
    ASSERT_NE(window, nullptr);
    window->show();
    // The state is read as the window loads.
    EXPECT_EQ(window->Model()->data(window->Model()->index(1, Col::colState)).toString(), "Норма");
    EXPECT_EQ(window->Action("mnuUpdateState")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F5));
    EXPECT_EQ(window->Action("mnuStatistic")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
    EXPECT_EQ(window->Action("mnuViewLog")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
    EXPECT_EQ(window->Action("mnuRestoreData")->text(),
              "Инициировать восстановление данных с момента установки прибора");

    for (const bool extended : {false, true}) {
        ExclusiveMode = extended;
        window->tlDevices()->setCurrentIndex(window->Model()->index(1, 0));
        emit window->tlDevices()->customContextMenuRequested(QPoint(5, 5));
        window->mnuDevices()->close();
        // These three items follow the mode, while the statistics item stays visible in both. The
        // popup is requested again after each change of mode because that is when visibility is
        // set.
        for (const char* name : {"mnuExportExcel", "mnuViewLog", "mnuInterSession"})
            EXPECT_EQ(window->Action(name)->isVisible(), extended) << name;
        EXPECT_TRUE(window->Action("mnuStatistic")->isVisible());
        // Meter 3 has serial number 1001 but no port, so of the two ways to switch a tunnel on
        // only the one by serial is enabled.
        EXPECT_TRUE(window->Action("NTunnelOnBySerial")->isEnabled());
        EXPECT_FALSE(window->Action("NTunnelOnByPort")->isEnabled());
    }

    window->Action("N3")->trigger();
    EXPECT_TRUE(boxes.DialogTitles().isEmpty());
    ASSERT_EQ(controller.TunnelRequests().size(), 1);
    window->Action("mnuStatistic")->trigger();
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_TRUE(boxes.Boxes()[0].Text.startsWith("Всего устройств: 4"));

    // The workbook export that the main window asks of a window it never
    // shows.
    IWorkbookExport* exporter = window;
    const QString workbook = home.Path() + "devices.xlsx";
    EXPECT_TRUE(exporter->ExportToXlsx(workbook));
    EXPECT_GT(QFileInfo(workbook).size(), 0);
    // The list has no bands: only the title and caption rows stay put, so
    // its many columns scroll sideways.
    const QJsonObject read = QJsonDocument::fromJson(RunTool(QStringLiteral("/usr/bin/python3"),
                                                             {OVX_WORKBOOK_READER, workbook}, {}))
                                 .object();
    // Two frozen rows and no frozen columns, as read back from the saved workbook by a separate
    // script.
    EXPECT_EQ(read.value("frozen").toArray(), (QJsonArray{2, 0}));
    // A folder that does not exist makes the export return false, so the caller can tell that no
    // workbook was saved.
    EXPECT_FALSE(exporter->ExportToXlsx(home.Path() + "no/such/folder/devices.xlsx"));
}

} // namespace
