/*
 * Drives the real main window through its start, its menu and toolbar commands, its channel
 * switching and its close, then checks what that leaves in the widgets, the program's globals, the
 * settings file and the log. The fixtures give a test its own home folder and globals, and a
 * scripted presenter that stands in for the user. Answers are queued before the action that opens
 * the box or dialog. The window acts from timers, so tests wait on the event loop for a condition.
 * A second fixture adds a configuration archive and the local link, so that edits can be followed
 * into the file.
 */
#include "Mainform.h"

#include "AccessPrm.h"
#include "ConfigArchive.h"
#include "ControllerServiceCommands.h"
#include "Cp1251.h"
#include "DeviceListModel.h"
#include "EditorWindows.h"
#include "FormDeviceList.h"
#include "LinkFactory.h"
#include "LocalLink.h"
#include "GlobalGuard.h"
#include "InputText.h"
#include "LogPane.h"
#include "StatusPane.h"
#include "PluginHost.h"
#include "TempInstallFolder.h"
#include "MainFormSettings.h"
#include "MainMenuBar.h"
#include "MainMenuModel.h"
#include "MessageBoxes.h"
#include "ProfileIniFile.h"
#include "Globalv.h"
#include "ProgramSettings.h"
#include "QtTestPrinters.h"
#include "RawChannel.h"
#include "RecordingChildForm.h"
#include "ToolbarCommands.h"
#include "ScriptedDialogPresenter.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "V730CfgRegistry.h"
#include "V730Config.h"
#include "V730ModelInit.h"
#include "ViewLogFormUnit.h"
#include "V730Global.h"
#include "V730IniFile.h"
#include "V730Protocol.h"
#include "FakeModem.h"
#include "PtyPair.h"
#include "Wait.h"

#include <QAction>
#include <QCloseEvent>
#include <QActionGroup>
#include <QToolBar>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Runs the event loop until the condition holds or five seconds pass (the
// window's timers run every 100 ms; a loaded machine may run them late).
bool waitFor(const std::function<bool()>& condition)
{
    const QDeadlineTimer deadline(5000);
    // The condition is tested before the clock, so one that already holds returns without running
    // the event loop.
    while (!condition() && !deadline.hasExpired())
        QTest::qWait(10);
    // Asked once more after the loop, so a condition that came true during the last 10 ms wait
    // still counts. It therefore runs at least twice and must have no side effects.
    return condition();
}

// A plug-in that refuses to let the program close a given number of times.
class TStubbornPlugin final : public IProjectLib
{
public:
    // The counter and the flag belong to the test, so it can still read them after the window has
    // destroyed the plug-in.
    TStubbornPlugin(int refusals, int& asked, bool& released) : m_refusals(refusals), m_asked(asked), m_released(released)
    {
    }
    // The destructor is the test's evidence that the window gave the plug-in up rather than just
    // asking it.
    ~TStubbornPlugin() override { m_released = true; }

    void Notify(int, void*) override {}
    int CanClose() override
    {
        ++m_asked;
        // A non-zero result means "not yet". The count is compared before it is lowered: with 2
        // refusals the answers are 1, 1, 0, and from then on the count is negative and the answer
        // stays 0.
        return m_refusals-- > 0 ? 1 : 0;
    }
    void GetVisualDescriptions(QList<TVisualDescription>&) override {}
    int Execute(qint32) override { return 0; }

private:
    int m_refusals;
    int& m_asked;
    bool& m_released;
};

// A plug-in that records the codes it is notified with.
class TNotifiedPlugin final : public IProjectLib
{
public:
    explicit TNotifiedPlugin(QList<int>& codes) : m_codes(codes) {}

    // The codes are kept in order of arrival, so a test can check both which notifications came
    // and how many times.
    void Notify(int code, void*) override { m_codes.append(code); }
    int CanClose() override { return 0; }
    void GetVisualDescriptions(QList<TVisualDescription>&) override {}
    int Execute(qint32) override { return 0; }

private:
    QList<int>& m_codes;
};

// A window that, asked to close, goes out of sight to finish its work first
// (as the mass update does while a script runs).
class TFinishingChild final : public QWidget
{
protected:
    void closeEvent(QCloseEvent* event) override
    {
        // Ignoring the event keeps the widget alive, and hiding the parent takes the MDI frame
        // around it out of sight. The frame then still exists but is invisible, which is the state
        // a closing main window has to recognise.
        event->ignore();
        parentWidget()->hide();
    }
};

// The login dialog confirmed as shown; what it showed is kept.
TScriptedDialogPresenter::TDialogScript confirmLogin(QStringList& shown)
{
    // The list is captured by reference and filled when the dialog opens, so it must outlive the
    // script. The cast is to a reference: a dialog of another type throws std::bad_cast instead of
    // being confirmed unnoticed.
    return [&shown](QDialog& dialog) {
        auto& access = dynamic_cast<TAccessParamsDialog&>(dialog);
        shown = {access.Login(), access.Password()};
        return int(QDialog::Accepted);
    };
}

// A window made in a test body is destroyed before these members, so the home folder, the replaced
// globals and the presenter are still there while it shuts down. The globals start from default
// values here, which keeps one test's selection or mode from steering the next.
class MainformTest : public ::testing::Test
{
protected:
    TScopedV730Model Model;
    TTempHome Home;
    TScopedGlobal<TProgramSettings> Secrets {ProgramSettings, TProgramSettings()};
    TScopedGlobal<TSelectedState> State {SelectedState, TSelectedState()};
    TScopedGlobal<bool> Exclusive {ExclusiveMode, false};
    TScopedGlobal<QString> Name {CurrentControllerName, QString()};
    TScopedGlobal<int> ModemWait {ModemWaitDepth, 0};
    TScriptedDialogPresenter Dialogs;
    QStringList Shown;

    // The installation's empty configuration, which a configuration file not
    // made yet stands for.
    static void installTemplate()
    {
        // ASSERT returns from this helper alone, and the test goes on after a failure here.
        // QFile::copy does not overwrite an existing file, so a second call within one test would
        // fail.
        ASSERT_TRUE(QDir().mkpath(ConfigFolder() + "Local"));
        ASSERT_TRUE(QFile::copy(QString::fromLocal8Bit(qgetenv("OVX_TEST_SOURCE_DIR")) + "/../../data/empty.vx730cfg",
                                ConfigFolder() + "empty.vx730cfg"));
    }

    // A started window: the start timer has shown the login dialog.
    std::unique_ptr<TOperMainForm> start()
    {
        // The answer is queued before the window exists, because the login dialog opens from the
        // start timer as soon as the event loop runs in waitFor.
        Dialogs.AnswerNextDialog(confirmLogin(Shown));
        auto window = std::make_unique<TOperMainForm>();
        // EXPECT is used since ASSERT cannot leave a function that returns a value. The wait ends
        // at the first recorded title, so a test that starts a second window has to wait for the
        // second title itself.
        EXPECT_TRUE(waitFor([&] { return !Dialogs.DialogTitles().isEmpty(); }));
        return window;
    }
};

} // namespace

TEST(Mainform, TitleHasNoTrailingDashWithoutAName)
{
    // The separator belongs to the name: an empty name drops the " - " together with it.
    EXPECT_EQ(TOperMainForm::MainTitle(""), "Конфигуратор VX, Q5T5");
    EXPECT_EQ(TOperMainForm::MainTitle("КП-1"), "Конфигуратор VX, Q5T5 - КП-1");
}

// The settings file's defaults (640 by 480) once opened a window that cut the
// child windows and the status bar's texts.
TEST(Mainform, OpensAtLeastAtItsOpeningMinimumWithinTheScreen)
{
    const QRect screen(0, 0, 1600, 1000);
    // The size is raised to 1280 by 900, then cut to the available area, and then the position is
    // moved inside it. For the stored {900, 500, 640, 480} on a 1600 by 1000 screen, the left edge
    // becomes 1600 - 1280 = 320 and the top 1000 - 900 = 100. In the last row the width of 2000 is
    // cut to 1280, the height rises to 900, and the left edge goes from -50 to 1600, where that
    // screen begins.
    const struct
    {
        const char* name;
        QRect stored;
        QRect available;
        QRect opened;
    } cases[] = {
        {"the file's defaults", {0, 0, 640, 480}, screen, {0, 0, 1280, 900}},
        {"a larger window stays", {10, 20, 1500, 950}, screen, {10, 20, 1500, 950}},
        {"moved back onto the screen", {900, 500, 640, 480}, screen, {320, 100, 1280, 900}},
        {"a small screen bounds it", {0, 0, 640, 480}, {0, 0, 1024, 768}, {0, 0, 1024, 768}},
        {"a screen beside the first", {-50, 0, 2000, 480}, {1600, 0, 1280, 1024}, {1600, 0, 1280, 900}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TOperMainForm::OpeningGeometry(c.stored, c.available), c.opened) << c.name;
}

// A fresh start opens at the opening size, where the connected FTP entry's
// state shows whole and its parameter names the FTP link and its port, not
// the Modbus port.
TEST_F(MainformTest, AFreshStartShowsTheFtpEntrysStateAndLinkWhole)
{
    auto window = start();
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // The expected geometry is computed from the screen the test runs on, because the available
    // area differs between machines.
    EXPECT_EQ(window->geometry(), TOperMainForm::OpeningGeometry({0, 0, 640, 480}, screen->availableGeometry()));
    EXPECT_GT(window->width(), 640) << "the screen has room for more";
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    TMainFormSettings& settings = window->Services().Settings;
    // Interface 2 with protocol 2 selects the FTP entry. The port is left at 502 on purpose: a
    // pane that printed the stored port would show 502 where 21 is expected.
    settings.AccessInterface = 2;
    settings.AccessProtocol = 2;
    settings.Net.Host = "127.0.0.1";
    settings.Net.Port = 502;
    window->Channel().TcpConnectMs = 100;
    // The FTP state is supplied by the test, so the "connected" text appears without a server
    // answering on this machine.
    window->Channel().FtpState = [] { return TFtpChannelState::Connected; };
    ASSERT_TRUE(window->Channel().OpenChannel());
    window->Channel().UpdateChannelState();
    // Qt lays widgets out lazily. Activating the layout now gives the panes their widths for the
    // new texts before they are measured below.
    window->statusBar()->layout()->activate();
    const TStatusPane* state = window->StatusPane(1);
    const TStatusPane* param = window->StatusPane(2);
    EXPECT_EQ(state->text(), "Соединение установлено ");
    EXPECT_EQ(param->text(), "FTP 127.0.0.1 (21)");
    for (const TStatusPane* pane : {state, param}) {
        // ShownText is what is left after cutting to the pane, so equality with the full text
        // means nothing was cut. The width check that follows confirms it independently from the
        // font metrics.
        EXPECT_EQ(pane->ShownText(), pane->text());
        EXPECT_LE(pane->fontMetrics().horizontalAdvance(pane->text()), pane->contentsRect().width())
            << pane->text().toStdString();
    }
    window->Channel().CloseChannel();
    EXPECT_TRUE(window->close());
}

TEST_F(MainformTest, StartsAndClosesKeepingTheFilesOtherLines)
{
    // The lines are chosen to be easy to damage: a comment with bytes outside ASCII, a password
    // containing a semicolon, a number with a decimal comma, and a quoted value in a section that
    // belongs to a plug-in.
    const QByteArray before = "; \xed\xe0\xf1\xf2\xf0\xee\xe9\xea\xe8 \xf1\xe0\xe9\xf2\xe0\r\n"
                              "[View]\r\nLeft=10\r\nTop=20\r\nHeight=500\r\nWidth=700\r\nMaximize=0\r\n\r\n"
                              "[Others]\r\nDisableExclusive=0\r\nDefaultLogin=oper\r\nDefaultPassword=pw;1\r\n"
                              "RxTimeOut=1500,5\r\nAddMsecs=40\r\n\r\n"
                              "[Plugin]\r\nState=\"a ; b\"\r\n";
    WriteFileBytes(SettingsFileName(), before);
    {
        // The window lives in an inner block, so it is closed and destroyed before the files are
        // read back.
        auto window = start();
        EXPECT_EQ(MainFormUI, &window->Services());
        EXPECT_EQ(MainFormProtocol, &window->Services());
        EXPECT_NE(CurrentConfig, nullptr);
        // The setting is stored in the negative: DisableExclusive=0 turns extended mode on.
        EXPECT_TRUE(ExclusiveMode) << "DisableExclusive=0";
        EXPECT_EQ(window->windowTitle(), "Конфигуратор VX, Q5T5");
        EXPECT_EQ(Dialogs.DialogTitles(), QStringList({"Параметры доступа"}));
        EXPECT_EQ(Shown, QStringList({"oper", "pw;1"})) << "prefilled from the settings";
        EXPECT_EQ(window->Services().GetProtocolSettings().UserName, "oper");
        // The decimal comma of "1500,5" is read as 1500.5, and the file must carry the comma again
        // after the close.
        EXPECT_EQ(window->Services().GetProtocolSettings().RxTimeOut, 1500.5);
        EXPECT_FALSE(window->StopAction()->isEnabled());

        // Changed in memory alone. The close writes it, which the [TCP/IP] check below relies on,
        // since the original file had no such section.
        window->Services().Settings.Net.Host = "10.1.2.3";
        EXPECT_TRUE(window->close());
        EXPECT_EQ(MainFormUI, nullptr);
        EXPECT_EQ(MainFormProtocol, nullptr);
        EXPECT_EQ(CurrentConfig, nullptr);
    }
    const QString after = Decode1251(ReadFileBytes(SettingsFileName()));
    // The slice ends two bytes past the first CR, so the line break is compared along with the
    // comment.
    EXPECT_TRUE(after.startsWith(Decode1251(before.first(before.indexOf("\r\n") + 2))))
        << "the comment stays byte for byte";
    // One string across four lines checks that they kept their order and stayed adjacent, not
    // merely that the values survived.
    EXPECT_TRUE(after.contains("DefaultLogin=oper\r\nDefaultPassword=pw;1\r\nRxTimeOut=1500,5\r\nAddMsecs=40\r\n"))
        << after.toStdString();
    EXPECT_TRUE(after.contains("[Plugin]\r\nState=\"a ; b\"\r\n"));
    EXPECT_TRUE(after.contains("[TCP/IP]\r\nIP=10.1.2.3\r\nport=502\r\n"));
    EXPECT_TRUE(after.contains("DisableExclusive=0\r\n")) << "never written, so kept";

    const QStringList log = Decode1251(ReadFileBytes(ExeFolder() + "logger/V730.log")).split("\r\n", Qt::SkipEmptyParts);
    // Exactly two entries: one start and one end. A further line would mean that something was
    // logged during an uneventful run.
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[0].endsWith("Старт работы логгера основного приложения."));
    EXPECT_TRUE(log[1].endsWith("Завершение работы логгера основного приложения."));
}

TEST_F(MainformTest, WithoutAFileEverythingStartsAtItsDefault)
{
    {
        auto window = start();
        EXPECT_EQ(Shown, QStringList({"root", "80637"}));
        EXPECT_FALSE(ExclusiveMode);
        EXPECT_TRUE(window->close());
    }
    // The file written by the close is read by the same settings class and compared with a fresh
    // instance. Keys outside that class are read directly, and DisableExclusive must be absent,
    // because the program reads it but does not create it.
    TProfileIniFile written(SettingsFileName());
    TMainFormSettings defaults;
    TMainFormSettings read;
    read.Read(written);
    EXPECT_EQ(read.Protocol.RxTimeOut, defaults.Protocol.RxTimeOut);
    EXPECT_EQ(read.Net.Host, "169.254.1.53");
    EXPECT_EQ(read.QVMaster.MaxPackLength, 1000);
    EXPECT_EQ(written.ReadString("Test", "Interrogation", ""), "0");
    EXPECT_EQ(written.ReadString("CfgRegistry", "FocusedIndex", ""), "-1");
    EXPECT_FALSE(written.ValueExists("Others", "DisableExclusive"));
}

TEST_F(MainformTest, ClosingWaitsForBusyModemWaitsAndPlugins)
{
    auto window = start();
    window->show();

    // Busy is tested before closing begins: the refusal leaves IsClosing false and starts no
    // retry, so the user has to close again.
    window->SetBusy(true);
    EXPECT_FALSE(window->close());
    EXPECT_FALSE(window->Services().IsClosing()) << "a busy window does not even begin closing";
    window->SetBusy(false);

    // A pending modem wait is a different refusal: closing has begun, the running operation is
    // told to abort, and the window tries again from its timer until nothing holds it.
    ModemWaitDepth = 1;
    window->Services().SetOperationRunning(true);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->Services().IsClosing());
    EXPECT_TRUE(window->Services().AbortRequested()) << "the running operation is asked to stop";
    EXPECT_EQ(MainFormUI, &window->Services());

    int asked = 0;
    bool released = false;
    // Added after the first refused close, so the plug-in can be asked by the timed retries alone.
    window->AddPlugin(std::make_unique<TStubbornPlugin>(2, asked, released));
    // Refused again 100 ms later while the modem waits; once it ends, the
    // plug-in is asked each time until it agrees.
    QTest::qWait(150);
    // Still zero after a retry has had time to run: the modem wait is checked before the plug-ins,
    // which are not asked while it lasts.
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(window->isVisible());
    ModemWaitDepth = 0;
    EXPECT_TRUE(waitFor([&] { return !window->isVisible(); }));
    // Two refusals and one agreement, with one question per retry. A larger number would mean that
    // a plug-in which had agreed was asked again.
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(released);
    EXPECT_EQ(window->PluginCount(), 0);
    EXPECT_EQ(MainFormUI, nullptr);
}

// Such a window holds the close until it is gone; the close goes on then.
TEST_F(MainformTest, AWindowFinishingItsWorkHoldsTheCloseUntilItIsGone)
{
    auto window = start();
    window->show();
    // The frame takes over the child, and the QPointer becomes null when the frame is deleted,
    // whether the test or the window does it.
    QPointer<QMdiSubWindow> frame = window->MdiArea()->addSubWindow(new TFinishingChild);
    frame->show();
    // The child's frame is hidden by now but still exists. The close must wait for it to be gone,
    // not merely out of sight, or the child's work would lose the window beneath it.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->Services().IsClosing());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(MainFormUI, &window->Services());
    delete frame;  // its work has returned
    EXPECT_TRUE(waitFor([&] { return !window->isVisible(); }));
    EXPECT_EQ(MainFormUI, nullptr);
}

TEST_F(MainformTest, AnUnsupportedStationEndsTheStartUnlessTheUserSaysNo)
{
    for (const int answer : {IDNO, IDYES}) {
        // The window is built directly instead of through start(), which would queue a login
        // answer and wait for a dialog that must not appear here.
        auto window = std::make_unique<TOperMainForm>();
        window->show();
        // Set after the constructor but before the event loop runs, so the start timer finds the
        // unsupported station type.
        SelectedState.Station.StationType = 5;
        Dialogs.AnswerNextBox(answer);
        // The presenter keeps its boxes across both rounds, so the expected count is 1 for IDNO
        // and 2 for IDYES.
        ASSERT_TRUE(waitFor([&] { return Dialogs.Boxes().size() == (answer == IDNO ? 1 : 2); }));
        const TMessageBoxRequest& box = Dialogs.Boxes().last();
        EXPECT_EQ(box.Caption, "Предупреждение");
        EXPECT_EQ(box.Text, "Выбранный контроллер не поддерживается конфигуратором! Обратитесь к разработчику.");
        // Longer than the window's 100 ms timer, so a close or a login dialog that was going to
        // follow has had its chance before the checks.
        QTest::qWait(150);
        EXPECT_EQ(window->isVisible(), answer == IDNO);
        EXPECT_EQ(Dialogs.DialogTitles().size(), 0) << "no login after the warning";
        // The first window is destroyed and the selection put back to its default, so the second
        // round begins like the first.
        window.reset();
        SelectedState = TSelectedState();
    }
}

TEST_F(MainformTest, HelpMenuListsTheHelpFolder)
{
    // The folder is filled before the window is built, so that its files are there when the Help
    // menu is made.
    const QString doc = Home.FilePath("Doc/VX");
    ASSERT_TRUE(QDir().mkpath(doc + "/Sub"));
    WriteFileBytes(doc + "/Guide.pdf", "%PDF");
    WriteFileBytes(doc + "/Notes.txt", "n");
    WriteFileBytes(doc + "/Sub/Deep.pdf", "%PDF");
    Dialogs.AnswerNextDialog(confirmLogin(Shown));
    auto window = std::make_unique<TOperMainForm>();
    ASSERT_TRUE(waitFor([&] { return !Dialogs.DialogTitles().isEmpty(); }));
    QStringList entries;
    for (QAction* action : window->HelpMenu()->actions())
        entries << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(entries, QStringList({"О программе", "-", "Sub", "Guide.pdf", "Notes.txt"}));
    // Index 2 is the subfolder, after "О программе" and the separator. Folders come before files
    // and become submenus.
    const QMenu* sub = window->HelpMenu()->actions().at(2)->menu();
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(sub->actions().size(), 1);
    // The entry shows the file name, while the full path needed to open it travels in the action's
    // data.
    EXPECT_EQ(sub->actions().first()->data().toString(), doc + "/Sub/Deep.pdf");
}

TEST_F(MainformTest, MenuCommandsOfTheWindowItself)
{
    WriteFileBytes(SettingsFileName(), "[Others]\r\nDisableExclusive=0\r\n");
    auto window = start();
    TMainMenuModel& menu = window->MenuModel();
    EXPECT_TRUE(menu.IsShown("mnuFileManager")) << "extended mode from the settings, applied at start";

    // The access parameters reach the configuration's user name.
    Dialogs.AnswerNextDialog([](QDialog& dialog) {
        // SetFields takes the password first and the login second, so "oper7" is the login that
        // must reach the configuration and the FTP connection.
        dynamic_cast<TAccessParamsDialog&>(dialog).SetFields("pw", "oper7");
        return int(QDialog::Accepted);
    });
    menu.Click("mnuAccessParams");
    EXPECT_EQ(CurrentConfig->UserName(), "oper7");
    EXPECT_EQ(window->Services().GetFTPConnection().User, "oper7");

    // The command works as a toggle. Extended mode came on from the settings file, so this click
    // turns it off and hides the file manager again.
    menu.Click("mnuExclusiveOn");
    EXPECT_FALSE(ExclusiveMode);
    EXPECT_FALSE(window->MenuBar().Action("mnuFileManager")->isVisible());

    // A child widget counts as visible only when its window is shown, so the log pane checks mean
    // nothing before this.
    window->show();
    menu.Click("mnuShowLog");
    EXPECT_FALSE(window->LogPane()->isVisible());
    menu.Click("mnuShowLog");
    EXPECT_TRUE(window->LogPane()->isVisible());

    // The IEC exchange log is one window, brought back by the next click.
    menu.Click("mnuIECLogView");
    ASSERT_NE(fLogView, nullptr);
    TfLogView* log = fLogView;
    EXPECT_EQ(window->MdiArea()->subWindowList().size(), 1);
    menu.Click("mnuIECLogView");
    // The same pointer and an unchanged window count show that the second click reused the log
    // window instead of opening another.
    EXPECT_EQ(fLogView, log);
    EXPECT_EQ(window->MdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(window->MenuBar().Menu(MenuCaption::Registration)->actions().last()->text(), "Лог обмена по МЭК");

    // A window opened from the menu keeps the window busy while it opens.
    bool busyWhileOpening = false;
    // The factory runs inside the click, so it is the place to observe the busy flag. The widget
    // it returns is put into the MDI area, which makes two windows together with the log.
    window->RegisterWindowFactory("TfrmNetConfig", [&](const TWindowRequest&) -> QWidget* {
        busyWhileOpening = window->Busy();
        return new QWidget;
    });
    menu.Click("mnuDevSettings");
    EXPECT_TRUE(busyWhileOpening);
    EXPECT_FALSE(window->Busy());
    EXPECT_EQ(window->MdiArea()->subWindowList().size(), 2);

    menu.Click("mnuCloseAllWindows");
    // Closed children are deleted later, not at once. No event loop is running at this point, so
    // the pending deletions are carried out explicitly. Without this the list and fLogView would
    // still refer to them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window->MdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(fLogView, nullptr);
    // None of the commands so far opened a box, so the one from About must be the first in the
    // list.
    EXPECT_TRUE(Dialogs.Boxes().isEmpty());

    menu.Click("About");
    ASSERT_EQ(Dialogs.Boxes().size(), 1);
    EXPECT_EQ(Dialogs.Boxes()[0].Caption, "О программе");
    EXPECT_TRUE(Dialogs.Boxes()[0].Text.startsWith("Конфигуратор VX, Q5T5\r\n"));
}

TEST_F(MainformTest, EnableUITakesAwayEveryCommandButStopWhileAnOperationRuns)
{
    auto window = start();
    // The running flag is set before EnableUI(false), because it decides whether Stop stays usable
    // while the other commands go grey. At the end it is cleared first for the same reason.
    window->Services().SetOperationRunning(true);
    window->Services().EnableUI(false);
    EXPECT_FALSE(window->MenuBar().Action("mnuAccessParams")->isEnabled());
    EXPECT_TRUE(window->StopAction()->isEnabled());
    window->Services().SetOperationRunning(false);
    window->Services().EnableUI(true);
    EXPECT_TRUE(window->MenuBar().Action("mnuAccessParams")->isEnabled());
    EXPECT_FALSE(window->StopAction()->isEnabled());
    // Enabling the interface is no blanket switch: a command whose window has no factory stays
    // grey afterwards.
    EXPECT_FALSE(window->MenuBar().Action("mnuUpdateUserware")->isEnabled()) << "its window is not registered";
}

TEST_F(MainformTest, FirstStartKeepsTheSettingsConnectionInANewRegistryEntry)
{
    WriteFileBytes(SettingsFileName(), "[TCP/IP]\r\nIP=10.4.4.4\r\nport=1502\r\n");
    QString id;
    {
        auto window = start();
        TControllerList& registry = window->ControllerRegistry();
        ASSERT_EQ(registry.GetCount(), 2);
        id = registry.GetCurrentId();
        EXPECT_EQ(registry.GetCurrent()->Text("AccessCaption"), "IP - 10.4.4.4:1502");
        EXPECT_FALSE(QFileInfo::exists(ControllersIniFile())) << "written when the window closes";
        EXPECT_TRUE(window->close());
    }
    // A new list loads from the file, so this checks what the close saved and not the window's own
    // copy. The identifier under CurrGUID is the link between the settings file and the registry
    // entry.
    const TControllerList saved;
    ASSERT_NE(saved.FindController(id), nullptr);
    EXPECT_EQ(saved.FindController(id)->Text("IP"), "10.4.4.4");
    EXPECT_EQ(TProfileIniFile(SettingsFileName()).ReadString("CfgRegistry", "CurrGUID", ""), id);

    // The next start selects the saved entry and takes its settings.
    {
        TControllerList registry;
        registry.FindController(id)->Properties().Get("Name").SetValue(QStringLiteral("ПС 2"));
        // The registry gets port 2502 while the settings file still says 1502, so the port seen
        // after the next start tells which source won.
        registry.FindController(id)->Properties().Get("MBTCPIPPort").SetValue(2502);
        registry.SaveAll();
    }
    // start() is not usable here: the title of the first login is already recorded, so its wait
    // would end at once, before the second window had started. The test waits for two titles
    // instead.
    Dialogs.AnswerNextDialog(confirmLogin(Shown));
    auto window = std::make_unique<TOperMainForm>();
    EXPECT_TRUE(waitFor([&] { return Dialogs.DialogTitles().size() == 2; }));
    EXPECT_EQ(window->ControllerRegistry().GetCurrentId(), id);
    EXPECT_EQ(window->Services().GetIPAddress().Port, 2502);
    EXPECT_EQ(window->windowTitle(), "Конфигуратор VX, Q5T5 - ПС 2");
    EXPECT_TRUE(window->close());
}

TEST_F(MainformTest, LocalModeSwitchesTheChannelCommands)
{
    installTemplate();
    auto window = start();
    TMainMenuModel& menu = window->MenuModel();
    const QStringList names = {"mnuStoreConfig", "mnuRestoreConfig", "mnuProcessList", "mnuCopyConfig",
                               "mnuCfgSaveToDeviceFromRegistry", "mnuLoadConfig"};
    // The states are listed in the order of names: three commands that need a controller, two
    // offered for a local file, and one that stays available in both modes.
    const auto enabled = [&] {
        QList<bool> states;
        for (const QString& name : names)
            states.append(menu.Item(name).Enabled);
        return states;
    };
    window->Channel().OpenLocalConfig(Home.FilePath("local.vx730cfg"));
    EXPECT_EQ(enabled(), QList<bool>({false, false, false, true, true, true}));
    EXPECT_EQ(window->StatusPane(2)->text(), "local.vx730cfg");
    window->Services().Settings.AccessInterface = 7;  // opens nothing
    // OpenChannel leaves local mode and reports success even for an interface that opens nothing,
    // so the command switch can be seen without a network or a serial port.
    EXPECT_TRUE(window->Channel().OpenChannel());
    EXPECT_EQ(enabled(), QList<bool>({true, true, true, false, false, true}));
    EXPECT_FALSE(LocalConfigMode);
    EXPECT_TRUE(window->close());
}

// An operation gives back each command the state it had: local mode's
// choice, the modem line's hang-up, extended mode's hidden items, and the
// other actions of the window that were off before it.
TEST_F(MainformTest, AnOperationInLocalModeKeepsEachItemsOwnState)
{
    installTemplate();
    auto window = start();
    TMainMenuModel& menu = window->MenuModel();
    // Interface 2 is not the modem line, so the hang-up command starts disabled and must still be
    // disabled after the operation.
    window->Services().Settings.AccessInterface = 2;
    window->Channel().OpenLocalConfig(Home.FilePath("local.vx730cfg"));
    // Two actions that belong to the window but to no menu. They show that EnableUI covers the
    // window's other actions too, and that it brings back the earlier state instead of switching
    // everything on.
    auto* offAction = new QAction("off", window.get());
    offAction->setEnabled(false);
    auto* onAction = new QAction("on", window.get());

    const QStringList names = {"mnuStoreConfig", "mnuRestoreConfig", "mnuProcessList", "mnuCopyConfig",
                               "mnuCfgSaveToDeviceFromRegistry", "mnuModemHangUp", "mnuLoadConfig", "mnuStop"};
    // Draws each command as a word for enabled and another for hidden, so one list comparison
    // covers both and a failure prints readable text.
    const auto states = [&] {
        QStringList drawn;
        for (const QString& name : names) {
            const QAction* action = window->MenuBar().Action(name);
            drawn << name + (action->isEnabled() ? " on" : " off") + (action->isVisible() ? "" : " hidden");
        }
        drawn << QString("file manager") + (window->MenuBar().Action("mnuFileManager")->isVisible() ? "" : " hidden");
        drawn << QString("own actions ") + (offAction->isEnabled() ? "on" : "off") + "/"
                     + (onAction->isEnabled() ? "on" : "off");
        return drawn;
    };
    const QStringList before = states();
    // "Записать на контроллер" is on by local mode.
    EXPECT_TRUE(menu.Item("mnuCfgSaveToDeviceFromRegistry").Enabled);
    EXPECT_EQ(before, QStringList({"mnuStoreConfig off", "mnuRestoreConfig off", "mnuProcessList off",
                                   "mnuCopyConfig on", "mnuCfgSaveToDeviceFromRegistry on", "mnuModemHangUp off",
                                   "mnuLoadConfig on", "mnuStop off", "file manager hidden", "own actions off/on"}));

    // An operation that runs and ends, as the facade and the wait window run one.
    window->Services().SetOperationRunning(true);
    window->Services().EnableUI(false);
    QStringList during = states();
    EXPECT_EQ(during, QStringList({"mnuStoreConfig off", "mnuRestoreConfig off", "mnuProcessList off",
                                   "mnuCopyConfig off", "mnuCfgSaveToDeviceFromRegistry off", "mnuModemHangUp off",
                                   "mnuLoadConfig off", "mnuStop on", "file manager hidden", "own actions off/off"}));
    window->Services().SetOperationRunning(false);
    window->Services().EnableUI(true);
    EXPECT_EQ(states(), before);

    // Nested requests (a wait window inside an operation) end the same way.
    window->Services().EnableUI(false);
    // The second request finds everything already off. It must not record that as the state to
    // return to, because the single EnableUI(true) that follows has to bring back the states from
    // before the first one.
    window->Services().EnableUI(false);
    window->Services().EnableUI(true);
    EXPECT_EQ(states(), before);
    EXPECT_TRUE(menu.Item("mnuCfgSaveToDeviceFromRegistry").Enabled);
    EXPECT_TRUE(window->close());
}

// The hang-up writes AT text into the channel: only a modem line may get it.
// On a TCP/IP entry it would go into the Modbus stream (a controller reads
// "+++A" as a header announcing 21,576 bytes).
TEST_F(MainformTest, HangUpServesTheModemLineAlone)
{
    auto window = start();
    TMainMenuModel& menu = window->MenuModel();
    TMainFormSettings& settings = window->Services().Settings;

    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    settings.AccessInterface = 2;
    settings.AccessProtocol = 1;
    // The system picks a free port when listening, and that port goes into the settings, so the
    // test does not depend on a fixed one being available.
    settings.Net = {"127.0.0.1", int(listener.serverPort())};
    settings.Modem.ATTimeOut = 20;  // the guard times around "+++"
    ASSERT_TRUE(window->Channel().OpenChannel());
    ASSERT_TRUE(waitFor([&] { return listener.hasPendingConnections(); }));
    QTcpSocket* peer = listener.nextPendingConnection();
    QByteArray received;
    QObject::connect(peer, &QTcpSocket::readyRead, [&] { received += peer->readAll(); });
    // The action is disabled on this channel, and the command is then clicked through the menu
    // model all the same, to show that no bytes leave even then.
    EXPECT_FALSE(window->MenuBar().Action("mnuModemHangUp")->isEnabled());
    menu.Click("mnuModemHangUp");
    // Whatever the command wrote arrives before a mark written after it.
    ASSERT_NE(window->Services().Channel(), nullptr);
    // TCP keeps the order of bytes. When the mark has arrived, whatever the hang-up had written
    // would have arrived too, so silence is proved without a fixed delay.
    ASSERT_EQ(window->Services().Channel()->Write("|", QDeadlineTimer(5000)), 1);
    ASSERT_TRUE(waitFor([&] { return received.contains('|'); }));
    EXPECT_EQ(received, QByteArray("|")) << "the hang-up sent no byte";
    window->Channel().CloseChannel();
    EXPECT_EQ(settings.Modem.State, TModemState::Idle);

    // A pair of connected pseudo terminals replaces the serial line: the program opens end A by
    // its name, and the fake modem listens on end B.
    PtyPair pair;
    ASSERT_TRUE(pair.Ready());
    TFakeModem modem(pair.B());
    settings.AccessInterface = 1;
    settings.Modem.PortName = pair.A();
    ASSERT_TRUE(window->Channel().OpenChannel());
    EXPECT_TRUE(window->MenuBar().Action("mnuModemHangUp")->isEnabled());
    menu.Click("mnuModemHangUp");
    // The order matters: "+++" takes a modem from data mode to command mode, and ATH0 is
    // understood as a command only after that.
    EXPECT_EQ(modem.Commands, QStringList({"+++", "ATH0"}));
    window->Channel().CloseChannel();
    EXPECT_TRUE(window->close());
}

TEST_F(MainformTest, EveryChannelStateFitsItsPane)
{
    auto window = start();
    // A window of the usual size gives every pane its preferred width.
    window->resize(1000, 600);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Measures the text with the pane's own font against its inner width, without putting the text
    // into the pane.
    const auto fits = [&](int pane, const QString& text) {
        const QLabel* label = window->StatusPane(pane);
        return label->fontMetrics().horizontalAdvance(text) <= label->contentsRect().width();
    };
    for (const QString& text : TMainFormChannel::ChannelStateTexts())
        EXPECT_TRUE(fits(1, text)) << text.toStdString();
    // Guards the loop above: if the list lost these texts, the loop would still pass without
    // having measured them.
    for (const QString& text : {QString("Нет соединения "), QString("Соединение установлено "), QString("Локально")})
        EXPECT_TRUE(TMainFormChannel::ChannelStateTexts().contains(text)) << text.toStdString();
    EXPECT_TRUE(fits(0, "23:59:59"));
    EXPECT_TRUE(fits(2, "TCP/IP 192.168.100.200 (50200)"));

    // A parameter longer than its pane is cut, whole in the tooltip.
    const QString longName = QString("конфигурация подстанции ").repeated(4) + ".vx730cfg";
    // A precondition: if this name fitted, the checks on cutting and on the tooltip would prove
    // nothing.
    ASSERT_FALSE(fits(2, longName));
    installTemplate();
    window->Channel().OpenLocalConfig(Home.FilePath(longName));
    const TStatusPane* param = window->StatusPane(2);
    EXPECT_TRUE(fits(2, param->ShownText())) << param->ShownText().toStdString();
    EXPECT_NE(param->ShownText(), longName);
    EXPECT_EQ(param->FullTextTip(), longName);
    window->Channel().OpenLocalConfig(Home.FilePath("short.vx730cfg"));
    EXPECT_EQ(param->ShownText(), "short.vx730cfg");
    // The tooltip must be cleared again when the new text fits, or it would go on showing the
    // previous file's name.
    EXPECT_EQ(param->FullTextTip(), QString());
    EXPECT_TRUE(window->close());
}

// In a narrow window every pane yields room and cuts its text; none lies
// over another or past the bar.
TEST_F(MainformTest, StatusPanesShrinkWithoutOverlapInANarrowWindow)
{
    auto window = start();
    installTemplate();
    const QString longName = QString("конфигурация подстанции ").repeated(3) + ".vx730cfg";
    window->Channel().OpenLocalConfig(Home.FilePath(longName));
    window->StatusPane(3)->setText("Соединение с контроллером устанавливается, подождите немного");
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    for (const int width : {900, 480, 300, 200}) {
        window->resize(width, 400);
        window->statusBar()->layout()->activate();
        // If a minimum width stopped the window from shrinking, the checks below would pass at a
        // size that was never reached, so this ends the test.
        ASSERT_EQ(window->width(), width);
        ASSERT_EQ(window->statusBar()->width(), width);
        const QRect bar = window->statusBar()->contentsRect();
        // Holds the first x position still free, starting at the bar's inner edge. Each pane must
        // begin there or later, which rules out overlap with the one before it.
        int right = bar.left();
        for (int pane = 0; pane < 6; ++pane) {
            const TStatusPane* label = window->StatusPane(pane);
            const QRect at = label->geometry();
            EXPECT_GE(at.left(), right) << "pane " << pane << " at width " << width;
            EXPECT_LE(at.right(), bar.right()) << "pane " << pane << " at width " << width;
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->ShownText()), label->contentsRect().width())
                << "pane " << pane << " at width " << width;
            // Even at 200 pixels a pane keeps some width and does not collapse to nothing.
            EXPECT_GE(label->width(), 16) << "pane " << pane << " at width " << width;
            // QRect::right() is the last pixel inside the rectangle: a pane at 0 that is 100 wide
            // reports 99, and the next one may start at 100.
            right = at.right() + 1;
        }
        // A wide window gives the fixed-size panes what they ask for.
        if (width >= 900) {
            // Pane 3 is left out because it is not one of the fixed-size panes and has no
            // preferred width to hold it to.
            for (const int pane : {0, 1, 2, 4, 5})
                EXPECT_EQ(window->StatusPane(pane)->width(), window->StatusPane(pane)->PreferredWidth()) << pane;
        }
        const TStatusPane* param = window->StatusPane(2);
        EXPECT_EQ(param->text(), longName);
        // The tooltip follows the cut: empty while the whole name is shown, the full name as soon
        // as part of it is missing.
        EXPECT_EQ(param->FullTextTip(), param->ShownText() == longName ? QString() : longName);
    }
    EXPECT_NE(window->StatusPane(2)->ShownText(), longName);
    EXPECT_TRUE(window->close());
}

// The boxes and dialogs of the program stand over the main window.
TEST_F(MainformTest, DialogsAndWaitWindowsBelongToTheMainWindow)
{
    // The parent is checked inside the script, while the dialog exists. The main window must
    // already be registered in MainFormWindow by then.
    Dialogs.AnswerNextDialog([](QDialog& dialog) {
        EXPECT_EQ(dialog.parentWidget(), MainFormWindow);
        EXPECT_NE(MainFormWindow, nullptr);
        return int(QDialog::Accepted);
    });
    auto window = std::make_unique<TOperMainForm>();
    EXPECT_EQ(MainFormWindow, window.get());
    EXPECT_TRUE(waitFor([&] { return !Dialogs.DialogTitles().isEmpty(); }));
    ShowWaitForm("Чтение", true);
    ASSERT_NE(WaitForm(), nullptr);
    EXPECT_EQ(WaitForm()->parentWidget(), window.get());
    HideWaitForm();
    // Hiding does not remove the wait window at once, so the test waits until the pointer is
    // cleared.
    EXPECT_TRUE(waitFor([] { return WaitForm() == nullptr; }));
    // The program's name stands in the title and in the boxes' captions, but
    // is not the display name that the window system appends to titles.
    CurrentControllerName = "КП-1";
    // The title is rebuilt from CurrentControllerName on request; assigning the global does not
    // change it by itself.
    window->UpdateCaption();
    EXPECT_EQ(window->windowTitle(), "Конфигуратор VX, Q5T5 - КП-1");
    EXPECT_EQ(ApplicationTitle(), "Конфигуратор VX, Q5T5");
    // Qt returns the application name when no display name has been set, so equality means the
    // program left it unset.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    EXPECT_TRUE(window->close());
    window.reset();
    EXPECT_EQ(MainFormWindow, nullptr);
}

// Closing writes every setting even when one value is refused; the log names
// the refused key and never its value.
TEST_F(MainformTest, ARefusedSettingLosesNoOther)
{
    WriteFileBytes(SettingsFileName(), "[COMPORT]\r\nPhoneNumber=5551\r\n");
    {
        auto window = start();
        TMainFormSettings& settings = window->Services().Settings;
        // The line breaks would turn one value into a new section with its own key. The write is
        // refused, so the old number stays in the file, the later settings are still saved, and
        // DisableExclusive does not appear.
        settings.Modem.PhoneNumber = "5552\r\n[Others]\r\nDisableExclusive=0";
        settings.Net.Host = "10.1.2.3";
        settings.Comm.BaudRate = 19200;
        EXPECT_TRUE(window->close());
    }
    const TProfileIniFile saved(SettingsFileName());
    EXPECT_EQ(saved.ReadString("COMPORT", "PhoneNumber", ""), "5551");
    EXPECT_EQ(saved.ReadString("TCP/IP", "IP", ""), "10.1.2.3");
    EXPECT_EQ(saved.ReadInteger("COMPORT", "BaudRate", 0), 19200);
    EXPECT_FALSE(saved.ValueExists("Others", "DisableExclusive"));
    const QString log = Decode1251(ReadFileBytes(ExeFolder() + "logger/V730.log"));
    // One log line may mention the key. The check after it makes sure that no part of the refused
    // value was logged.
    const QStringList refused = log.split("\r\n").filter("PhoneNumber");
    ASSERT_EQ(refused.size(), 1) << log.toStdString();
    EXPECT_FALSE(log.contains("5552"));
}

TEST_F(MainformTest, DevicePluginsBecomeToolsAndTheLogPaneFollowsTheUser)
{
    TTempInstallFolder install;
    ASSERT_TRUE(QDir(install.Path()).mkdir("Device"));
    // The copied library's base name, alpha, is also the name of its section in the settings file.
    // Both files are in place before start(), as the window loads its plug-ins while starting.
    ASSERT_TRUE(QFile::copy(OVX_TEST_PLUGIN, install.Path() + "Device/alpha.so"));
    const QString calls = Home.FilePath("calls.txt");
    {
        QFile settings(SettingsFileName());
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        // Describes the test plug-in: one tool with id 5 and a caption, one refusal to close, and
        // the file in which it records the calls it receives.
        settings.write(("[alpha]\r\nTools=5:Инструмент модуля\r\nRefusals=1\r\nCalls=" + calls + "\r\n").toUtf8());
    }
    auto window = start();
    window->show();
    ASSERT_EQ(window->PluginCount(), 1);
    TMainMenuModel& menu = window->MenuModel();
    // The plug-in's tool is appended, so it is the last entry of the Tools menu. Its generated
    // name is looked up there instead of being assumed.
    const QString tool = menu.ItemNames(MenuCaption::Tools).last();
    EXPECT_EQ(menu.Item(tool).Def.Caption, "Инструмент модуля");
    EXPECT_FALSE(window->MenuBar().Action(tool)->icon().isNull());
    window->MenuBar().Action(tool)->trigger();
    window->Plugins().NotifyAll(PROJECTLIB_NOTIFY_AUTOQUERY);

    // The journal runs in HEX + ASCII from the first show.
    TLogPane* pane = window->LogPane();
    window->Services().Journal("OK", TJournalDirection::Received);
    ASSERT_GE(pane->Lines().size(), 2);
    // One message gives two lines in this mode, first the bytes and then the text: "OK" is 4F and
    // 4B in hexadecimal. The second last line is therefore the HEX one.
    EXPECT_TRUE(pane->Lines().at(pane->Lines().size() - 2).endsWith("   RX:  4F_4B"));
    EXPECT_TRUE(pane->Lines().last().endsWith("   RXT:  OK"));

    menu.Click("mnuShowLog");
    EXPECT_FALSE(pane->isVisible());
    EXPECT_FALSE(pane->Journal().On()) << "hiding the pane stops the journal";
    // Choosing a journal mode brings the hidden pane back and ticks the menu item again, so the
    // pane, the journal and the menu agree.
    pane->MenuAction(TPortJournalMenu::Hex)->trigger();
    EXPECT_TRUE(pane->isVisible());
    EXPECT_TRUE(menu.Item("mnuShowLog").Checked);
    EXPECT_EQ(pane->Journal().Mode(), TV730Debug::jmHex);

    // The plug-in refuses once; the window closes on the retry.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(waitFor([&] { return !window->isVisible(); }));
    QFile log(calls);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList recorded = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    // The first three records come before the tool was used and are skipped. The rest shows the
    // order of the end: one refusal, one agreement on the retry, and the release after that.
    EXPECT_EQ(recorded.mid(3), QStringList({"alpha execute 5", "alpha notify 13", "alpha canclose 1",
                                            "alpha canclose 0", "alpha release"}));
}

TEST_F(MainformTest, TheToolbarRefreshesChildrenRunsAutoQueryAndShowsTheJournalsButton)
{
    auto window = start();
    window->show();
    QList<int> codes;
    window->AddPlugin(std::make_unique<TNotifiedPlugin>(codes));
    TMainMenuBar& bar = window->MenuBar();
    const auto enabled = [&bar](const char* name) { return bar.Action(QString::fromLatin1(name))->isEnabled(); };
    const QStringList held = {"Управление", "Настройки", "Вид", "П&омощь"};
    const auto menusEnabled = [&] {
        QList<bool> states;
        for (const QString& caption : held)
            states << bar.Menu(caption)->menuAction()->isEnabled();
        return states;
    };

    // No child window is open yet, so the refresh is seen through the plug-in, which gets it as a
    // notification.
    bar.Action("mnuRefresh")->trigger();
    EXPECT_EQ(codes, QList<int>({kProjectLibNotifyRefresh}));

    QStringList calls;
    for (const char* name : {"a", "b"})
        window->MdiArea()->addSubWindow(new TRecordingChildForm(name, calls))->show();
    bar.PeriodGroup()->actions().at(3)->trigger();
    EXPECT_EQ(bar.PeriodGroup()->checkedAction()->text(), "10 секунд");
    bar.Action("mnuAutoQuery")->trigger();
    // The period picked in the group, "10 секунд", becomes the timer's interval in milliseconds.
    EXPECT_EQ(window->ToolbarCommands().AutoQueryTimer().interval(), 10000);
    EXPECT_EQ(menusEnabled(), QList<bool>({false, false, false, false}));
    // The Tools menu is not among the held ones and stays usable during the automatic query.
    EXPECT_TRUE(bar.Menu("Инструменты")->menuAction()->isEnabled());
    EXPECT_TRUE(enabled("mnuStop"));
    EXPECT_FALSE(enabled("mnuAutoQuery") || enabled("mnuRefresh") || enabled("mnuWrite"));

    // Calls the timer's step directly instead of waiting ten seconds. It refreshes the child
    // windows in the order they were opened and sends the plug-in one automatic query code.
    window->ToolbarCommands().Tick();
    EXPECT_EQ(calls, QStringList({"a.refresh", "b.refresh"}));
    EXPECT_EQ(codes, QList<int>({kProjectLibNotifyRefresh, kProjectLibNotifyAutoQuery}));

    bar.Action("mnuStop")->trigger();
    EXPECT_EQ(menusEnabled(), QList<bool>({true, true, true, true}));
    EXPECT_FALSE(enabled("mnuStop"));
    EXPECT_TRUE(enabled("mnuAutoQuery") && enabled("mnuRefresh") && enabled("mnuWrite"));
    EXPECT_FALSE(window->ToolbarCommands().AutoQueryTimer().isActive());

    // "Панель ЛОГа" on the toolbar is the journal's button.
    QAction* logButton = bar.Action("mnuShowLog");
    EXPECT_TRUE(bar.Toolbar()->actions().contains(logButton));
    window->LogPane()->MenuAction(TPortJournalMenu::NoJournal)->trigger();
    EXPECT_FALSE(logButton->isChecked());
    // Switching the journal off releases the button but leaves the pane open, so the two states
    // are independent in this direction.
    EXPECT_TRUE(window->LogPane()->isVisible());
    window->LogPane()->MenuAction(TPortJournalMenu::HexAscii)->trigger();
    EXPECT_TRUE(logButton->isChecked());
    EXPECT_TRUE(window->close());
}

// A local configuration file as a user has it: the shipped device types and
// a real archive holding a three-phase meter; the facade with the local link
// as the program wires it.
class MainformLocalFileTest : public MainformTest
{
protected:
    MainformLocalFileTest()
    {
        // Qt takes its temporary folder from TMPDIR on Unix. Pointing it at a folder of the
        // fixture's own lets a test count the copies the local link unpacks.
        qputenv("TMPDIR", Temp.path().toLocal8Bit());
        CopyFolderTree(QString::fromLocal8Bit(qgetenv("OVX_TEST_SOURCE_DIR")) + "/../../data/Local/cfg",
                       ConfigFolder() + "Local/cfg");
        QTemporaryDir packed;
        const auto put = [&packed](const QString& path, const QString& text) {
            QDir().mkpath(QFileInfo(packed.filePath(path)).path());
            WriteFileBytes(packed.filePath(path), Encode1251(text));
        };
        // Device 3 is the meter: the list gives its type and order, 3.ini holds its parameters
        // with Ktt=10, and the tag file refers to it as dev$3.
        put("$cfg$/devices/list.ini", "[/devices/list]\r\nnextid=4\r\n"
                                      "[/devices/list/self]\r\ntype=128\r\ndescription=Контроллер\r\norder=1\r\n"
                                      "[/devices/list/3]\r\ntype=16\r\ndescription=Ввод 1\r\norder=2\r\nenabled=1\r\n");
        put("$cfg$/devices/3.ini", "[/devices/cfg/3]\r\nNetAddress=12\r\nSerialNumber=1001\r\nKtt=10\r\n");
        put("$cfg$/tags.ini", "[/Tags]\r\n1=dev$3\\f\\AI\r\n\r\n[/TagsOff]\r\n");
        for (const char* folder : {"$store$", "$tmp$", "$userware$"})
            QDir(packed.path()).mkdir(QString::fromLatin1(folder));
        // The archive is built before the packed folder goes out of scope and is deleted. ASSERT
        // cannot be used in a constructor, hence EXPECT.
        EXPECT_TRUE(WriteConfigArchive(packed.path(), File));
        RegisterLocalLink(Links);
    }
    ~MainformLocalFileTest() override { qputenv("TMPDIR", SavedTemp); }

    // The main window with the facade and the device list, in local mode on
    // the file.
    std::unique_ptr<TOperMainForm> startLocal()
    {
        auto window = start();
        // The facade, the link selection and the device list factory are in place before the file
        // is opened, so opening it already goes through the local link and leaves one unpacked
        // copy.
        window->Services().SetFacade(&Facade);
        window->Channel().SelectLink = [this] { Facade.SelectLink(); };
        window->RegisterWindowFactory("TfrmDeviceList", [](const TWindowRequest&) { return OpenDeviceList(); });
        window->show();
        window->Channel().OpenLocalConfig(File);
        return window;
    }
    // The device list opened from the menu, with the meter's Ktt changed.
    static TfrmDeviceList* changeKtt(TOperMainForm& window, const QString& value)
    {
        window.MenuModel().Click("mnuDeviceList");
        auto* devices = dynamic_cast<TfrmDeviceList*>(window.Windows().Instance("TfrmDeviceList"));
        if (devices == nullptr)
            return nullptr;
        // The value is changed through the model with the edit role, as typing into the cell would
        // do. It marks the model as modified, and the file keeps the old value until a save.
        TDeviceListModel& rows = *devices->Model();
        for (int row = 0; row < rows.rowCount(); ++row) {
            if (rows.data(rows.index(row, TDeviceListModel::colId), TDeviceListModel::RawValueRole) == "3") {
                EXPECT_TRUE(rows.setData(rows.index(row, TDeviceListModel::colKtt), value, Qt::EditRole));
            }
        }
        // Also catches the case where no row had the id 3 and nothing was edited.
        EXPECT_TRUE(rows.Modified());
        return devices;
    }
    // The meter's Ktt as the file holds it.
    QString kttInFile() const
    {
        // Unpacks the archive afresh into a folder of its own, so the result comes from the saved
        // file and not from the program's unpacked copy. A missing key gives an empty string,
        // which matches no expected value.
        QTemporaryDir unpacked;
        UnpackConfigArchive(File, unpacked.path());
        TV730IniFile ini;
        ini.SetText(Decode1251(ReadFileBytes(unpacked.filePath("$cfg$/devices/3.ini"))));
        return ini.ReadString("/devices/cfg/3", "Ktt", "");
    }
    // The unpacked copies the local link left in the temporary folder.
    QStringList unpackedCopies() const
    {
        return QDir(Temp.path()).entryList({"usf*"}, QDir::Dirs | QDir::NoDotAndDotDot);
    }
    QStringList mainLog() const
    {
        return Decode1251(ReadFileBytes(ExeFolder() + "logger/V730.log")).split("\r\n", Qt::SkipEmptyParts);
    }

    QTemporaryDir Temp;
    // Read while the members are being built, before the constructor body replaces TMPDIR. The
    // destructor body puts it back.
    QByteArray SavedTemp = qgetenv("TMPDIR");
    QString File = Home.FilePath("station.vx730cfg");
    TLinkFactory Links;
    // Built from Links, so it has to be declared after it; members are destroyed in reverse order
    // and the facade goes first.
    TV730Protocol Facade {TV730ProtocolServices(), Links};
};

// A local configuration file has no controller to obey a command: the
// commands say so, and the file keeps what it held.
TEST_F(MainformLocalFileTest, ControllerCommandsOfALocalConfigurationAreRefusedAndLeaveTheFile)
{
    auto window = startLocal();
    const QByteArray before = ReadFileBytes(File);
    const struct
    {
        const char* item;
        std::function<void()> answer;
    } commands[] = {
        {"mnuRestartSoft", [this] { Dialogs.AnswerNextBox(IDOK); }},
        {"mnuPowerOff",
         [this] {
             Dialogs.AnswerNextBox(IDOK);
             Dialogs.AnswerNextDialog([](QDialog& dialog) {
                 dynamic_cast<TInputTextForm&>(dialog).Edit()->setText(TControllerServiceCommands::kPowerOffWord);
                 return int(QDialog::Accepted);
             });
         }},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.item);
        // The answers are queued before the click, because the boxes open inside it. Powering off
        // also needs the confirming word typed into a dialog.
        command.answer();
        const qsizetype shown = Dialogs.Boxes().size();
        window->MenuModel().Click(command.item);
        // The input dialog is recorded separately from the boxes, so both commands add exactly two
        // boxes.
        ASSERT_EQ(Dialogs.Boxes().size(), shown + 2) << "the question, then the refusal";
        const TMessageBoxRequest& refusal = Dialogs.Boxes().last();
        EXPECT_EQ(refusal.Icon(), MB_ICONERROR);
        EXPECT_EQ(refusal.Text, "Функция не поддерживается для локальной конфигурации!");
        EXPECT_TRUE(LocalConfigMode);
    }
    EXPECT_EQ(ReadFileBytes(File), before);
    EXPECT_TRUE(window->close());
    // Compared again because closing is another occasion on which the file could be written.
    EXPECT_EQ(ReadFileBytes(File), before);
}

// "Да" to the window's question at exit writes as the window's "Запись"
// does: the value reaches the file, the unpacked copy goes, the log closes.
TEST_F(MainformLocalFileTest, ClosingTheMainWindowSavesAChildWindowsEditsIntoTheFile)
{
    auto window = startLocal();
    // The copy exists while the file is open, which gives the empty list after the close its
    // meaning.
    ASSERT_EQ(unpackedCopies().size(), 1);
    ASSERT_NE(changeKtt(*window, "20"), nullptr);
    Dialogs.AnswerNextBox(IDYES);
    EXPECT_TRUE(window->close());
    ASSERT_FALSE(Dialogs.Boxes().isEmpty());
    EXPECT_EQ(Dialogs.Boxes().at(0).Text, "Записать сделанные изменения?");
    // A second box here would be an error from the save, and its text is printed to tell why.
    EXPECT_EQ(Dialogs.Boxes().size(), 1) << Dialogs.Boxes().last().Text.toStdString();
    EXPECT_EQ(kttInFile(), "20");
    EXPECT_EQ(unpackedCopies(), QStringList());
    EXPECT_EQ(MainFormUI, nullptr);
    ASSERT_FALSE(mainLog().isEmpty());
    EXPECT_TRUE(mainLog().last().endsWith("Завершение работы логгера основного приложения."));
}

// A window that stays keeps the program: Cancel, or a save that failed and
// said why; the channel and the edits are still there for another try.
TEST_F(MainformLocalFileTest, AChildWindowThatStaysKeepsTheProgramOpen)
{
    auto window = startLocal();
    TfrmDeviceList* devices = changeKtt(*window, "20");
    ASSERT_NE(devices, nullptr);

    Dialogs.AnswerNextBox(IDCANCEL);
    // Cancel differs from a window that is still finishing its work: the close is dropped, and no
    // timer tries it again.
    EXPECT_FALSE(window->close());
    EXPECT_EQ(MainFormUI, &window->Services());
    EXPECT_FALSE(window->Services().IsClosing()) << "a refused close is not tried again";
    EXPECT_TRUE(devices->Model()->Modified());

    // The new archive cannot be made beside the file: the save fails and
    // shows why.
    ASSERT_TRUE(QDir().mkdir(File + ".zip"));
    Dialogs.AnswerNextBox(IDYES);
    // Two answers for one close: the first agrees to save, the second dismisses the error box.
    Dialogs.AnswerNextBox(IDOK);
    EXPECT_FALSE(window->close());
    // The cancelled question, the second question and the error make three.
    ASSERT_EQ(Dialogs.Boxes().size(), 3);
    EXPECT_EQ(Dialogs.Boxes().at(2).Icon(), MB_ICONERROR);
    EXPECT_EQ(MainFormUI, &window->Services());
    EXPECT_EQ(window->Windows().Instance("TfrmDeviceList"), devices);
    EXPECT_EQ(kttInFile(), "10");

    // With the obstacle gone the same edit can be saved, which shows that the failed attempt lost
    // neither the value nor the open file.
    ASSERT_TRUE(QDir().rmdir(File + ".zip"));
    Dialogs.AnswerNextBox(IDYES);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(kttInFile(), "20");
    EXPECT_EQ(unpackedCopies(), QStringList());
}
