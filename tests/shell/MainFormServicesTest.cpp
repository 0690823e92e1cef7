/*
 * Drives TMainFormServices through fakes instead of a real port, protocol or user. The fixture
 * feeds bytes in through a fake channel and answers protocol calls from a recording facade, then
 * checks what comes out: journal entries, delivered packets, and the glyphs, button states and
 * texts recorded by the view. Dialogs and message boxes are answered by a scripted presenter
 * living in the test that needs it. Channel tests choose the access interface first, since it
 * decides how arriving bytes are treated. Settings kept in process-wide globals are replaced
 * through scoped guards or reset by hand, so that one test does not leak into the next.
 */
#include "MainFormServices.h"

#include "AccessPrm.h"
#include "FSFileList.h"
#include "FakeRawChannel.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "ProgramSettings.h"
#include "QtTestPrinters.h"
#include "RecordingMainFormView.h"
#include "ScriptedDialogPresenter.h"
#include "V730Exception.h"
#include "V730IniFile.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The protocol facade as the services see it: every call recorded, every
// operation answering Result.
class TRecordingFacade final : public IProtocolInterface
{
public:
    // One text per call in the order made, so a comparison with a whole list also proves that
    // nothing extra was called.
    QStringList Calls;
    // Shared by all operations. A test changes it midway to turn the calls that follow into
    // failures.
    int Result = ProtocolResult::Ok;

    int ChangeAuthParams(const QString& name, const QString&, const QString& newName, const QString&) override
    {
        return record("ChangeAuthParams " + name + " " + newName);
    }
    int GetFile(const QString&, const QString& remoteFolder, const QString& fileName, bool quiet) override
    {
        return record("GetFile " + remoteFolder + fileName + quietText(quiet));
    }
    int SendFile(const QString&, const QString& remoteFolder, const QString& fileName, bool quiet) override
    {
        return record("SendFile " + remoteFolder + fileName + quietText(quiet));
    }
    int CreateDir(const QString& remoteFolder, bool quiet) override
    {
        return record("CreateDir " + remoteFolder + quietText(quiet));
    }
    int DeleteFile(const QString& remotePath, bool quiet) override
    {
        return record("DeleteFile " + remotePath + quietText(quiet));
    }
    // The list is left untouched, so a test can check the call and its result but not any listing.
    int GetFileList(const QString& remoteFolder, TFileList&, bool quiet) override
    {
        return record("GetFileList " + remoteFolder + quietText(quiet));
    }
    int CallPlugin(const QString& request, QString& answer, int pluginNumber, bool quiet) override
    {
        // Filled in before the result is chosen, so the answer is set even when Result is a
        // failure code.
        answer = "answer to " + request;
        return record("CallPlugin " + QString::number(pluginNumber) + quietText(quiet));
    }
    int ReadControllerSettings() override { return record("ReadControllerSettings"); }
    int GetArchive(const QString& archiveFileName) override { return record("GetArchive " + archiveFileName); }
    int GetDateTime(TDateTime&) override { return record("GetDateTime"); }
    // The checked flag is logged through quietText, so a checked call reads "SetDateTime quiet"
    // although no quiet flag is involved.
    int SetDateTime(bool checked, TDateTime) override { return record("SetDateTime" + quietText(checked)); }
    int ReadConfiguration() override { return record("ReadConfiguration"); }
    int WriteConfiguration() override { return record("WriteConfiguration"); }
    int GetTimeCorrection(qint32&) override { return record("GetTimeCorrection"); }
    int SetTimeCorrection(qint32 delta) override { return record("SetTimeCorrection " + QString::number(delta)); }
    int GetTSState(TV730TSState&) override { return record("GetTSState"); }
    int Tunnel(TV730IniFile&) override { return record("Tunnel"); }
    int Commit() override { return record("Commit"); }

private:
    // The leading space lets the text be appended directly to a path; a call that is not quiet
    // adds nothing, as in "GetFile /etc/x".
    static QString quietText(bool quiet) { return quiet ? " quiet" : ""; }
    int record(const QString& call)
    {
        Calls << call;
        return Result;
    }
};

class MainFormServicesTest : public ::testing::Test
{
protected:
    TRecordingMainFormView View;
    // Outlives the services, which let go of it when they go.
    FakeRawChannel Channel;
    // Members are built in declaration order and destroyed in reverse, so the view handed over
    // here exists before the services and is still alive while they are destroyed.
    TMainFormServices Services {View};
    QList<QPair<QByteArray, TJournalDirection>> Journal;
    QList<QByteArray> Received;

    // Hooks the journal before any test body runs, so even the first packet of a test is captured
    // with its direction.
    MainFormServicesTest()
    {
        Services.Journal = [this](const QByteArray& bytes, TJournalDirection direction) {
            Journal.append({bytes, direction});
        };
    }

    // Marks the channel open directly, so a send goes straight to the fake without needing the
    // OpenChannel hook. From the tests, 0 is the serial port, 1 the modem and 2 the socket.
    void attachOpenChannel(quint8 accessInterface)
    {
        Services.Settings.AccessInterface = accessInterface;
        Services.AttachChannel(&Channel);
        Services.ChannelOpen = true;
    }
    // Kept apart from attaching because several tests need bytes to arrive before anybody listens.
    void listen()
    {
        Services.SetLinkActivityHandler([this](const TChannelPacket& packet) { Received.append(packet.Bytes); });
    }
};

// Runs a nested event loop for the given time. Qt timers fire from the event loop, so a plain
// sleep would let the time pass without a single tick being handled.
void runEventLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

// CheckAbort both reports and consumes the request: with nothing pending it returns false, with a
// request pending it throws and clears it, so the next call returns false again.
TEST_F(MainFormServicesTest, AbortIsRaisedOncePerRequestAndFalseNeverClearsIt)
{
    EXPECT_FALSE(Services.CheckAbort());
    Services.RequestAbort(true);
    Services.RequestAbort(false);
    EXPECT_TRUE(Services.AbortRequested()) << "false keeps a pending request";
    try {
        Services.CheckAbort();
        FAIL() << "a pending abort raises";
    } catch (const EVX730AbortUserExcetion& e) {
        EXPECT_EQ(e.Message(), "Операция прервана пользователем");
    }
    EXPECT_FALSE(Services.CheckAbort()) << "raised once";
}

TEST_F(MainFormServicesTest, SendRawWritesEverythingAndJournalsEvenNothing)
{
    attachOpenChannel(2);
    EXPECT_TRUE(Services.SendRaw({QByteArray()})) << "no bytes count as sent";
    // An empty packet succeeds without touching the channel, yet it still leaves an empty Sent
    // entry in the journal.
    EXPECT_EQ(Channel.WriteCalls, 0);
    ASSERT_EQ(Journal.size(), 1);
    EXPECT_EQ(Journal[0].first, QByteArray());
    EXPECT_EQ(Journal[0].second, TJournalDirection::Sent);

    // The length is given because the frame holds zero bytes; taken as a plain C string it would
    // end after the first two bytes.
    const QByteArray frame("\x01\x03\x00\x10\x00\x02\xC5\xCE", 8);
    // With at most 3 bytes accepted per write, the 8 bytes go out as 3 + 3 + 2, hence the three
    // write calls expected below. The journal still gets the frame as one entry.
    Channel.MaxPerWrite = 3;
    EXPECT_TRUE(Services.SendRaw({frame}));
    EXPECT_EQ(Channel.Written, frame) << "short writes go on";
    EXPECT_EQ(Channel.WriteCalls, 3);
    EXPECT_EQ(Journal.last().first, frame);
    EXPECT_EQ(View.Glyphs.first().image, 1) << "the glyph shows activity";
}

TEST_F(MainFormServicesTest, SendRawFailures)
{
    // A closed channel that cannot be opened: nothing is written or journalled.
    Services.AttachChannel(&Channel);
    // No OpenChannel hook is set yet, so a closed channel simply makes the send fail.
    EXPECT_FALSE(Services.SendRaw({"abc"}));
    int opened = 0;
    Services.OpenChannel = [&] {
        ++opened;
        return false;
    };
    EXPECT_FALSE(Services.SendRaw({"abc"}));
    // A refused opening is tried once per send and not repeated.
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(Journal.isEmpty());
    EXPECT_EQ(Channel.WriteCalls, 0);

    // Opened on demand.
    Services.OpenChannel = [&] {
        // The hook sets ChannelOpen itself besides returning true, and the same send then carries
        // on and writes its bytes.
        Services.ChannelOpen = true;
        return true;
    };
    EXPECT_TRUE(Services.SendRaw({"abc"}));
    EXPECT_EQ(Channel.Written, "abc");

    // An interface other than serial, modem or TCP/IP sends nothing.
    Services.Settings.AccessInterface = 3;
    EXPECT_FALSE(Services.SendRaw({"x"}));
    Services.Settings.AccessInterface = 0;

    // A failing channel: false, and the packet is journalled all the same.
    Channel.Failing = true;
    // Cleared so that the single entry counted below can only come from the failed send.
    Journal.clear();
    EXPECT_FALSE(Services.SendRaw({"def"}));
    EXPECT_EQ(Journal.size(), 1);

    // A stalled channel gives up at the send limit.
    Channel.Failing = false;
    Channel.Stalled = true;
    // Shortened to keep the test quick. The lower bound of 45 ms leaves some slack for timer
    // rounding, while the generous upper bound merely shows that the send does not hang on a slow
    // machine.
    Services.SendLimitMs = 50;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(Services.SendRaw({"ghi"}));
    EXPECT_GE(clock.elapsed(), 45);
    EXPECT_LT(clock.elapsed(), 5000);
}

// For a socket, reading and journalling do not depend on a listener or on closing; just the
// delivery does. Three arrivals therefore give three journal entries but one delivered packet.
TEST_F(MainFormServicesTest, SocketBytesAreReadAlwaysAndDeliveredUnlessClosing)
{
    attachOpenChannel(2);
    Channel.Arrive("\x01\x02");
    EXPECT_EQ(Channel.ReadCalls, 1) << "the socket is read with nobody listening";
    EXPECT_TRUE(Received.isEmpty());
    ASSERT_EQ(Journal.size(), 1);
    EXPECT_EQ(Journal[0].second, TJournalDirection::Received);

    listen();
    Channel.Arrive("\x03");
    EXPECT_EQ(Received, QList<QByteArray>({"\x03"}));
    EXPECT_EQ(View.Glyphs.last().image, 1);

    Services.SetClosing(true);
    Channel.Arrive("\x04");
    EXPECT_EQ(Received.size(), 1) << "bytes arriving while closing reach nobody";
    // The bytes were taken out of the channel even though the handler did not get them.
    EXPECT_TRUE(Channel.Pending().isEmpty());
    EXPECT_EQ(Journal.size(), 3);
}

// For a serial port the read itself is held back, so unread bytes stay in the port and out of the
// journal until a handler exists.
TEST_F(MainFormServicesTest, SerialBytesWaitInThePortUntilSomebodyListens)
{
    attachOpenChannel(0);
    Channel.Arrive("\x01");
    EXPECT_EQ(Channel.ReadCalls, 0);
    EXPECT_EQ(Channel.Pending(), "\x01");
    EXPECT_TRUE(Journal.isEmpty());

    listen();
    Channel.Arrive("\x02");
    // The byte that waited and the new one are fetched together and arrive as one packet, which is
    // why the journal also has one entry.
    EXPECT_EQ(Received, QList<QByteArray>({"\x01\x02"}));
    EXPECT_EQ(Journal.size(), 1);

    Services.SetClosing(true);
    Channel.Arrive("\x03");
    EXPECT_EQ(Received.size(), 1);
    EXPECT_EQ(Channel.Pending(), "\x03") << "closing: left in the port";

    // Detaching must remove the callback from the channel, otherwise a later arrival would still
    // call into the services.
    Services.AttachChannel(nullptr);
    EXPECT_FALSE(Channel.HasArrivalHandler());
}

// A Modbus RTU frame ends with a silence measured in characters of the line:
// each packet carries the speed of the port it came over, none over a socket.
TEST_F(MainFormServicesTest, PacketsCarryTheSpeedOfTheirSerialLine)
{
    // The two speeds differ so that taking the modem's speed for the serial port, or the reverse,
    // would show up.
    Services.Settings.Comm.BaudRate = 19200;
    Services.Settings.Modem.BaudRate = 57600;
    QList<qint32> speeds;
    for (const quint8 accessInterface : {0, 1, 2}) {
        attachOpenChannel(accessInterface);
        Services.SetLinkActivityHandler([&speeds](const TChannelPacket& packet) { speeds.append(packet.BaudRate); });
        Channel.Arrive("\x01");
    }
    // The final 0 belongs to the socket, which has no line speed.
    EXPECT_EQ(speeds, (QList<qint32>{19200, 57600, 0}));
}

TEST_F(MainFormServicesTest, LinkGlyphStepsByAQuarterAndWraps)
{
    // A 16 wide glyph moves by 4 per activity. In a room of 40 the last position that fits is 24,
    // since 24 + 16 = 40; the next one, 28, would need 44 and so goes back to 0.
    View.Room = 40;
    View.GlyphWidth = 16;
    for (int i = 0; i < 6; ++i)
        Services.SetLinkActivity(1);
    Services.SetLinkActivity(0);
    // A negative value acts like zero: the glyph switches to image 0 and stays where it is.
    Services.SetLinkActivity(-5);
    using G = TRecordingMainFormView::TGlyph;
    EXPECT_EQ(View.Glyphs, (QList<G> {{1, 4}, {1, 8}, {1, 12}, {1, 16}, {1, 20}, {1, 24}, {0, 24}, {0, 24}}));
    Services.SetLinkActivity(1);
    EXPECT_EQ(View.Glyphs.last(), (G {1, 0})) << "the next step would not fit: back to the start";
}

TEST_F(MainFormServicesTest, LinkTimerTurnsTheGlyphOffAndStopsWithoutAHandler)
{
    // The timer runs from construction on, before any handler is set.
    EXPECT_TRUE(Services.LinkTimerActive());
    listen();
    // Waits one timer period plus 150 ms of slack, so at least one tick should have been handled
    // before the checks.
    runEventLoopFor(TMainFormServices::kLinkTimerMs + 150);
    ASSERT_FALSE(View.Glyphs.isEmpty());
    EXPECT_EQ(View.Glyphs.last().image, 0);
    EXPECT_TRUE(Services.LinkTimerActive()) << "keeps running while a handler is stored";

    Services.SetLinkActivityHandler({});
    View.Glyphs.clear();
    runEventLoopFor(TMainFormServices::kLinkTimerMs + 150);
    // After the handler is removed the timer ticks once more, turns the glyph off and then stops
    // itself, so one drawing is recorded.
    EXPECT_EQ(View.Glyphs.size(), 1);
    EXPECT_FALSE(Services.LinkTimerActive());
}

// The rows fit one rule: stop is enabled while an operation runs, or when the commands are enabled
// and an auto-query is running. An auto-query with disabled commands is not enough, as the third
// row shows.
TEST_F(MainFormServicesTest, StopFollowsItsRule)
{
    const struct
    {
        bool enable;
        bool autoQuery;
        bool operation;
        bool stop;
    } rows[] = {
        {true, false, false, false}, {true, true, false, true},  {false, true, false, false},
        {false, false, true, true},  {true, false, true, true},  {false, true, true, true},
    };
    for (const auto& row : rows) {
        TSelectedState state;
        state.AutoQueryRunning = row.autoQuery;
        // SelectedState is a global, so it is replaced for one row at a time.
        TScopedGlobal<TSelectedState> guard(SelectedState, state);
        // Set before EnableUI, because the checks look at the last button states recorded after
        // that call.
        Services.SetOperationRunning(row.operation);
        Services.EnableUI(row.enable);
        EXPECT_EQ(View.CommandsEnabled.last(), row.enable);
        EXPECT_EQ(View.StopEnabled.last(), row.stop)
            << row.enable << " auto-query " << row.autoQuery << " operation " << row.operation;
    }
}

TEST_F(MainFormServicesTest, LoginPromptHandsTheLoginToTheLinks)
{
    TScriptedDialogPresenter dialogs;
    QStringList shown;
    dialogs.AnswerNextDialog([&](QDialog& dialog) {
        // The cast is to a reference, so a dialog of another type throws instead of being answered
        // wrongly.
        auto& access = dynamic_cast<TAccessParamsDialog&>(dialog);
        // Read before SetFields overwrites them, to capture what the user would have seen on
        // opening. SetFields takes the password first and the login second.
        shown = {access.Login(), access.Password()};
        access.SetFields("secret", "oper");
        return int(QDialog::Accepted);
    });
    // An AcceptedUserName in the protocol settings neither suppresses the prompt nor fills it in:
    // the dialog still appears, with the program defaults.
    Services.Settings.Protocol.AcceptedUserName = "earlier";
    EXPECT_TRUE(Services.LoginPrompt(false));
    EXPECT_EQ(shown, QStringList({ProgramSettings.DefaultLogin, ProgramSettings.DefaultPassword}));
    EXPECT_EQ(Services.GetProtocolSettings().UserName, "oper");
    EXPECT_EQ(Services.GetProtocolSettings().Password, "secret");
    EXPECT_EQ(Services.GetFTPConnection().User, "oper");
    EXPECT_EQ(Services.GetFTPConnection().Password, "secret");

    EXPECT_TRUE(Services.LoginPrompt(false)) << "an accepted login is not asked again";
    EXPECT_EQ(dialogs.DialogTitles().size(), 1);

    // The true argument forces the question although a login has already been accepted, and a
    // cancelled answer makes the call return false.
    dialogs.AnswerNextDialog([](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_FALSE(Services.LoginPrompt(true)) << "forced, and cancelled";
    EXPECT_EQ(Services.GetProtocolSettings().UserName, "oper") << "cancelling keeps the texts";
}

TEST_F(MainFormServicesTest, AccessParamsAlwaysAskAndOnlyAConfirmedLoginIsHandedOn)
{
    TScriptedDialogPresenter dialogs;
    QStringList configUserNames;
    // Records each login passed on to the configuration, so the test can tell that a cancelled
    // dialog passes none.
    TScopedGlobal<std::function<void(const QString&)>> hook(
        SetConfigUserNameHook, [&](const QString& login) { configUserNames << login; });
    Services.ControllerLogin = TLinSecurity {"root", "80637", true};
    Services.SetFTPConnection(TFTPConnection {"10.0.0.1", 21, "root", "80637"});

    // The fields are changed before rejecting, which proves that typed text is dropped on cancel
    // and the accepted login survives.
    dialogs.AnswerNextDialog([](QDialog& dialog) {
        dynamic_cast<TAccessParamsDialog&>(dialog).SetFields("typed", "typist");
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(Services.AskAccessParams());
    EXPECT_EQ(dialogs.DialogTitles().size(), 1) << "shown although a login was accepted";
    EXPECT_EQ(Services.ControllerLogin.Login, "root");
    EXPECT_TRUE(Services.ControllerLogin.Accepted);
    EXPECT_EQ(Services.GetFTPConnection().User, "root");
    EXPECT_EQ(Services.GetProtocolSettings().UserName, "root");
    EXPECT_TRUE(configUserNames.isEmpty());

    dialogs.AnswerNextDialog([](QDialog& dialog) {
        dynamic_cast<TAccessParamsDialog&>(dialog).SetFields("pw2", "oper2");
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(Services.AskAccessParams());
    EXPECT_EQ(configUserNames, QStringList({"oper2"}));
    EXPECT_EQ(Services.GetFTPConnection().User, "oper2");
    EXPECT_EQ(Services.GetFTPConnection().Password, "pw2");
    // Handing on a login replaces the user and password of the FTP connection but keeps its host.
    EXPECT_EQ(Services.GetFTPConnection().Host, "10.0.0.1");
    EXPECT_EQ(Services.GetProtocolSettings().UserName, "oper2");
    EXPECT_EQ(Services.GetProtocolSettings().Password, "pw2");
}

TEST_F(MainFormServicesTest, WithoutAFacadeOperationsAnswerThatTheProtocolCannot)
{
    TFileList list(true);
    QString answer;
    TDateTime clock;
    // Wrapped in lambdas so that methods with different signatures can share one check of the
    // exception text.
    const std::function<void()> operations[] = {
        [&] { Services.GetFile("/tmp/", "/etc/", "x", true); },
        [&] { Services.SendFile("/tmp/", "/etc/", "x", false); },
        [&] { Services.GetFileList("/etc/", list, true); },
        [&] { Services.CallPlugin("q", answer, 0); },
        [&] { Services.GetDateTime(clock); },
        [&] { Services.Commit(); },
    };
    for (const auto& operation : operations) {
        try {
            operation();
            // Adds a failure without leaving the loop, so the remaining operations are still
            // tried.
            ADD_FAILURE() << "no exception";
        } catch (const EVX730Excetion& e) {
            EXPECT_EQ(e.Message(), "Данная функция не поддерживается протоколом");
        }
    }
}

TEST_F(MainFormServicesTest, OperationsGoToTheFacade)
{
    TRecordingFacade facade;
    Services.SetFacade(&facade);
    QStringList downloads;
    Services.AfterDownload = [&](const QString& fileName) { downloads << fileName; };

    EXPECT_TRUE(Services.GetFile("/tmp/m/", "/usr/moravel/", "primary.ini", true));
    EXPECT_TRUE(Services.GetFile("/tmp/m/", "/usr/moravel/cfg/", "list.ini", false));
    // The hook receives the bare file name, without the remote folder.
    EXPECT_EQ(downloads, QStringList({"list.ini"})) << "primary.ini never changes the registry entry";

    QString answer;
    EXPECT_TRUE(Services.CallPlugin("request", answer, 3));
    EXPECT_EQ(answer, "answer to request");
    TV730IniFile attributes;
    EXPECT_EQ(Services.Tunnel(attributes), 0);
    EXPECT_TRUE(Services.CreateDir("/tmp/new", true));
    EXPECT_TRUE(Services.GetArchive("arh_20240101.xml"));
    EXPECT_EQ(facade.Calls, QStringList({"GetFile /usr/moravel/primary.ini quiet", "GetFile /usr/moravel/cfg/list.ini",
                                         "CallPlugin 3", "Tunnel", "CreateDir /tmp/new quiet",
                                         "GetArchive arh_20240101.xml"}));

    // A code that the facade passes on gives false, or comes back as it is.
    facade.Result = -12;
    EXPECT_FALSE(Services.SendFile("/tmp/", "/etc/", "x", false));
    EXPECT_FALSE(Services.ReadConfiguration());
    EXPECT_EQ(Services.SetTimeCorrection(5), -12);
    EXPECT_EQ(Services.Commit(), -12);
}

TEST_F(MainFormServicesTest, WriteConfigurationReportsSuccessOnly)
{
    TScriptedDialogPresenter boxes;
    TRecordingFacade facade;
    Services.SetFacade(&facade);
    EXPECT_TRUE(Services.WriteConfiguration());
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Boxes()[0].Text, "Данные записаны успешно!!!");

    facade.Result = 128;
    EXPECT_FALSE(Services.WriteConfiguration());
    // Still the one box from the successful write: a failed write shows no message box of its own.
    EXPECT_EQ(boxes.Boxes().size(), 1);
}

TEST_F(MainFormServicesTest, SmallServices)
{
    // The flag selects one of two independent counters. The first goes 5 + 2 = 7; the second
    // starts at 0 and may go negative.
    Services.SetCounter(5, false);
    Services.AddCounter(2, false);
    Services.AddCounter(-1, true);
    EXPECT_EQ(Services.GetCounter(false), 7);
    EXPECT_EQ(Services.GetCounter(true), -1);

    EXPECT_EQ(Services.GetLocalMirrorDir(), "");
    Services.SetLocalMirrorDir("/tmp/mirror/");
    EXPECT_EQ(Services.GetLocalMirrorDir(), "/tmp/mirror/");

    TProtocolSettings settings;
    settings.AcceptedUserName = "oper";
    Services.SetProtocolSettings(settings);
    EXPECT_EQ(Services.GetProtocolSettings().AcceptedUserName, "oper");
    Services.ForgetEstablishedLogin();
    EXPECT_EQ(Services.GetProtocolSettings().AcceptedUserName, "");

    EXPECT_EQ(Services.GetControllerErrorText(0), "");
    // The code is shown as uppercase hexadecimal padded to four digits, so 0x1F becomes 001F,
    // while code 0 gives an empty text.
    EXPECT_EQ(Services.GetControllerErrorText(0x1F), "Контроллер вернул неизвестный код ошибки: 001F");

    {
        // The inner scope ends the override, so the check after it sees the global's former value
        // again.
        TScopedGlobal<bool> local(LocalConfigMode, true);
        EXPECT_TRUE(Services.IsLocalMode());
    }
    EXPECT_FALSE(Services.IsLocalMode());

    Services.ShowStatus("Чтение данных.");
    Services.AddLogLine("line");
    EXPECT_EQ(View.StatusTexts, QStringList({"Чтение данных."}));
    EXPECT_EQ(View.LogLines, QStringList({"line"}));

    QList<int> opened;
    SetConverterFormOpener([&](int exportNumber, QWidget*) { opened << exportNumber; });
    Services.ShowConverterForm(2);
    // The opener is registered outside the fixture and captures a local list by reference, so it
    // must be removed before the test ends. It also shows that with no opener set the request for
    // form 3 is ignored.
    SetConverterFormOpener({});
    Services.ShowConverterForm(3);
    EXPECT_EQ(opened, QList<int>({2}));
}
