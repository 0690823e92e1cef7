/*
 * Runs the process list presenter against the fixture's fake controller and checks what comes out
 * of it. Commands and saved lists show up as files on the controller, failures as boxes recorded
 * by the scripted dialogs, and changes as state of the list editors the presenter hands out. A
 * test that wants the newer scheme calls useNewScheme() before LoadLists(), and editors are taken
 * from the presenter once it has loaded. The log size question and the opening of remote files are
 * replaced by callbacks that record their arguments in the test object.
 */
#include "ProcessListFixture.h"

#include "ColumnFillers.h"
#include "ProcessListPresenter.h"
#include "ScriptedDialogPresenter.h"
#include "V730MemIni.h"
#include "V730Property.h"
#include "V730PropertyList.h"

namespace {

class ProcessListPresenterTest : public ProcessListFixture
{
protected:
    ProcessListPresenterTest()
    {
        // Stands in for the size dialog: it notes the section asked about, then either returns
        // false as Cancel does or puts the size into the INI it was given. The presenter does the
        // upload, so a test has to look at the controller's file to see the result.
        presenter.SetLogParamDialog([this](const QString& section, TV730IniFile& ini) {
            sections << section;
            if (logSize < 0)
                return false;
            ini.WriteString(section, "size", QString::number(logSize));
            return true;
        });
    }

    TScriptedDialogPresenter dialogs;
    TProcessListPresenter presenter{config};
    QStringList sections;
    // Negative means Cancel, so a test that leaves this alone gets a cancelled question; 0 and
    // above are answered as the size.
    int logSize = -1;
    // Takes the place of the global opener for the length of a test. Each call becomes one
    // "opening file title" string and reports success, so nothing is really opened.
    TScopedGlobal<TRemoteFileOpener> opener{
        RemoteFileOpener, [this](TRemoteFileOpening opening, const QString& file, const QString& title) {
            opened << QString("%1 %2 %3").arg(int(opening)).arg(file, title);
            return true;
        }};
    QStringList opened;
};

} // namespace

TEST_F(ProcessListPresenterTest, RestartAndStopWriteTheConsoleCommandOfThePosition)
{
    ASSERT_TRUE(presenter.LoadLists());
    EXPECT_FALSE(presenter.NewScheme());
    TProcessListEditor& running = presenter.Frame(TProcessListPresenter::Start);
    EXPECT_TRUE(running.ReadOnly());
    EXPECT_FALSE(running.HasLogShowHandler()) << "no logs in the older scheme";

    // Rows count from 0 while the controller's positions count from 1: row 2 goes out as
    // "RestartPr 3", and Stop(1) below as "StopPr 2".
    running.Restart(2);
    EXPECT_EQ(controller.FileBytes(kConsoleFile), QByteArray("RestartPr 3\r\nEND;"));
    ASSERT_EQ(dialogs.Boxes().size(), 1);
    EXPECT_EQ(dialogs.Boxes()[0].Caption, "Список процессов");
    EXPECT_EQ(dialogs.Boxes()[0].Text,
              "Команда на перезапуск процесса \"/usr/moravel/bin/AgSetPoint --branch sp\" отправлена в контроллер.");
    EXPECT_EQ(dialogs.Boxes()[0].Icon(), MB_ICONINFORMATION);

    running.Stop(1);
    EXPECT_EQ(controller.FileBytes(kConsoleFile), QByteArray("StopPr 2\r\nEND;"));
    ASSERT_EQ(dialogs.Boxes().size(), 2);
    EXPECT_EQ(dialogs.Boxes()[1].Text, "Команда на остановку процесса \"/usr/moravel/bin/export\" отправлена в контроллер.");

    // A refused upload: the failure, and no success box.
    struct TCase
    {
        bool Restart;
        const char* Failure;
    };
    for (const TCase& c : {TCase{true, "Не удалось выполнить перезапуск просесса"},
                           TCase{false, "Не удалось выполнить остановку просесса"}}) {
        // Known bytes are put there first, so that a refused command which still touched the file
        // would show as something other than "old".
        controller.PutFile(kConsoleFile, "old");
        controller.RefuseNext(FakeController::Op::SendFile);
        // Boxes pile up over the test: two are there before the first case and three before the
        // second, hence a difference and not a fixed count.
        const qsizetype before = dialogs.Boxes().size();
        c.Restart ? running.Restart(0) : running.Stop(0);
        ASSERT_EQ(dialogs.Boxes().size(), before + 1);
        EXPECT_EQ(dialogs.Boxes().back().Text, QString::fromUtf8(c.Failure));
        EXPECT_EQ(dialogs.Boxes().back().Icon(), MB_ICONERROR);
        EXPECT_EQ(controller.FileBytes(kConsoleFile), QByteArray("old"));
    }
}

TEST_F(ProcessListPresenterTest, TheOlderSchemeIsEditableInTheExtendedMode)
{
    // Set before loading and kept to the end of the test. Without it the same list comes up
    // read-only, as in the previous test.
    const TScopedGlobal<bool> extended(ExclusiveMode, true);
    ASSERT_TRUE(presenter.LoadLists());
    TProcessListEditor& running = presenter.Frame(TProcessListPresenter::Start);
    EXPECT_FALSE(running.ReadOnly());
    EXPECT_FALSE(presenter.SystemTabVisible());
    EXPECT_FALSE(presenter.HasChanges());
    running.SetCell(1, TProcessColumn::Argv, "-v");
    EXPECT_TRUE(presenter.HasChanges());
    ASSERT_TRUE(presenter.Write());
    // Row 1 is stored as section 2, because sections are numbered from 1.
    EXPECT_EQ(controllerIni(kStartFile).ReadString("/sub/cfg/start/2", "Argv", ""), "-v");
    EXPECT_FALSE(presenter.HasChanges());
}

TEST_F(ProcessListPresenterTest, TheNewerSchemeStoresTheUserAndSystemListsButNeverTheRunningOne)
{
    useNewScheme();
    ASSERT_TRUE(presenter.LoadLists());
    EXPECT_TRUE(presenter.NewScheme());
    EXPECT_FALSE(presenter.SystemTabVisible());
    {
        // The lists are not loaded again here, so the tab's visibility follows the mode at the
        // moment of the call. When the block ends the mode is off again for the checks below.
        const TScopedGlobal<bool> extended(ExclusiveMode, true);
        EXPECT_TRUE(presenter.SystemTabVisible());
    }
    TProcessListEditor& running = presenter.Frame(TProcessListPresenter::Start);
    TProcessListEditor& user = presenter.Frame(TProcessListPresenter::User);
    EXPECT_TRUE(running.ReadOnly());
    EXPECT_TRUE(running.ShowsType());
    EXPECT_TRUE(running.HasLogShowHandler());
    EXPECT_TRUE(running.HasLogParamHandler());
    EXPECT_EQ(running.Cell(0, TProcessColumn::Source), "Системный");
    EXPECT_EQ(running.Cell(1, TProcessColumn::Source), "Пользовательский");
    EXPECT_FALSE(user.ReadOnly());
    EXPECT_FALSE(user.ShowsType());
    EXPECT_EQ(user.RowCount(), 2) << "Ids 1, 2 and 4 show 1 and 2";
    EXPECT_EQ(presenter.Frame(TProcessListPresenter::System).RowCount(), 1);

    // The user list differs from its file (4 is beyond the rows).
    EXPECT_TRUE(presenter.HasChanges());
    // A copy of the running list's file, compared after the write to show that saving the user and
    // system lists leaves it as it was.
    const QString startBefore = text(kStartFile);
    ASSERT_TRUE(presenter.Write());
    // Writing brings the file in line with the two rows shown: section 4 is gone, which is why
    // HasChanges() turns false afterwards.
    EXPECT_EQ(controllerIni(kUserStartFile).ReadSections(),
              QStringList({"/sub/cfg/startusr/1", "/sub/cfg/startusr/2"}));
    EXPECT_EQ(text(kStartFile), startBefore);
    EXPECT_FALSE(presenter.HasChanges());
}

TEST_F(ProcessListPresenterTest, LogOpensInTheEditorAndItsSizeGoesToTheParameterFile)
{
    useNewScheme();
    // The neighbouring section is there to prove that it survives each rewrite. Its "size = 100"
    // comes back as "size=100", since the file is written anew from the parsed values.
    put(kLogParamsFile, "[/sub/cfg/wqlog/other]\r\nsize = 100\r\n[/sub/cfg/wqlog/collector-main-x]\r\nsize=5\r\n");
    ASSERT_TRUE(presenter.LoadLists());
    TProcessListEditor& running = presenter.Frame(TProcessListPresenter::Start);
    running.ShowLog(2);
    // The leading 1 is the numeric value of the opening mode; the title is the bare file name
    // without its directory.
    EXPECT_EQ(opened, QStringList({"1 /tmp/wqlogs/collector-main-x.log collector-main-x.log"}));

    // Cancel writes nothing.
    const int sends = controller.CallCount(FakeController::Op::SendFile);
    running.EditLogParams(2);
    // The section is asked for even though the answer is Cancel; the unchanged number of sends
    // shows that no upload followed.
    EXPECT_EQ(sections, QStringList({"/sub/cfg/wqlog/collector-main-x"}));
    EXPECT_EQ(controller.CallCount(FakeController::Op::SendFile), sends);

    logSize = 250000;
    running.EditLogParams(2);
    EXPECT_EQ(text(kLogParamsFile), "[/sub/cfg/wqlog/other]\r\nsize=100\r\n\r\n"
                                    "[/sub/cfg/wqlog/collector-main-x]\r\nsize=250000\r\n\r\n");

    // 0 is the controller's default: the section goes.
    logSize = 0;
    running.EditLogParams(2);
    EXPECT_EQ(text(kLogParamsFile), "[/sub/cfg/wqlog/other]\r\nsize=100\r\n\r\n");
    EXPECT_TRUE(dialogs.Boxes().isEmpty());
}

TEST_F(ProcessListPresenterTest, LogParameterFailuresAreShownAndEraseNothing)
{
    useNewScheme();
    ASSERT_TRUE(presenter.LoadLists());
    TProcessListEditor& running = presenter.Frame(TProcessListPresenter::Start);
    logSize = 1000;

    // Missing: a new file.
    running.EditLogParams(2);
    // The failed read of a missing file shows no box: the single box counted further down belongs
    // to the refused read.
    EXPECT_EQ(text(kLogParamsFile), "[/sub/cfg/wqlog/collector-main-x]\r\nsize=1000\r\n\r\n");

    // Unreadable for another reason: nothing asked, nothing written.
    put(kLogParamsFile, "[/sub/cfg/wqlog/other]\r\nsize=100\r\n");
    controller.RefuseNext(FakeController::Op::GetFile);
    running.EditLogParams(2);
    // Still the one entry from the first call, so the size question was not reached after the
    // failed read. Going on with an empty INI would have replaced the other section on upload.
    EXPECT_EQ(sections.size(), 1);
    ASSERT_EQ(dialogs.Boxes().size(), 1);
    EXPECT_EQ(dialogs.Boxes()[0].Text, "Не удалось прочитать файл /usr/moravel/cfg/sub/wqlog.ini");
    EXPECT_EQ(text(kLogParamsFile), "[/sub/cfg/wqlog/other]\r\nsize=100\r\n");

    // A refused upload is shown.
    controller.RefuseNext(FakeController::Op::SendFile);
    running.EditLogParams(2);
    ASSERT_EQ(dialogs.Boxes().size(), 2);
    EXPECT_EQ(dialogs.Boxes()[1].Text, "Не удалось записать файл /usr/moravel/cfg/sub/wqlog.ini");
}

TEST_F(ProcessListPresenterTest, LoadAndSaveFailuresAreShown)
{
    // With an empty subsystem list the load fails with one box. The Write() after it returns false
    // without adding a second.
    put("/usr/moravel/cfg/sub/list.ini", "");
    EXPECT_FALSE(presenter.LoadLists());
    ASSERT_EQ(dialogs.Boxes().size(), 1);
    EXPECT_EQ(dialogs.Boxes()[0].Text, "Не удалось выполнить загрузку конфигурации.");
    EXPECT_FALSE(presenter.Write()) << "without the subsystem nothing is written";
    EXPECT_EQ(dialogs.Boxes().size(), 1);

    put("/usr/moravel/cfg/sub/list.ini", "[/sub/list/start]\r\ntype=1\r\n");
    {
        // The extended mode covers only the reload. The edit and the writes below run with it off
        // again, and Write() still goes as far as the upload.
        const TScopedGlobal<bool> extended(ExclusiveMode, true);
        presenter.Refresh();
    }
    ASSERT_TRUE(presenter.Loaded());
    presenter.Frame(TProcessListPresenter::Start).SetCell(0, TProcessColumn::Argv, "-q");
    // A refused upload raises to the caller (the close question shows it).
    controller.RefuseNext(FakeController::Op::SendFile);
    // The two kinds of failure reach the caller differently: a refused upload leaves as an
    // exception with no box, a failed commit comes back as false with a box. The edit is still
    // pending after the exception, so the second Write() has something to commit.
    EXPECT_THROW(presenter.Write(), EVX730Excetion);
    EXPECT_EQ(dialogs.Boxes().size(), 1);
    // A failed commit is the save's false.
    controller.SetCommitResult(1);
    EXPECT_FALSE(presenter.Write());
    ASSERT_EQ(dialogs.Boxes().size(), 2);
    EXPECT_EQ(dialogs.Boxes()[1].Text, "Не удалось выполнить запись конфигурации!");
}
