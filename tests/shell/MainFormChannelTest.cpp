/*
 * Exercises the channel manager behind the main window: opening serial, modem and TCP channels,
 * state texts, moving settings to and from registry entries, switching controllers, and local
 * configuration files. One fixture joins the manager to real services and to a view that records
 * what it is told. Pseudo terminals and loopback sockets take the place of hardware. Many tests
 * compare the recorded call list as a whole, so the order of window updates counts as much as
 * their content. Registry tests write their ini file into a temporary home before the list is
 * built.
 */
#include "MainFormChannel.h"

#include "ConfigArchive.h"

#include "ControllerConfigRecords.h"
#include "Cp1251.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "MainFormServices.h"
#include "ProgramSettings.h"
#include "PtyPair.h"
#include "PumpUntil.h"
#include "QtTestPrinters.h"
#include "RecordingMainFormView.h"
#include "ScriptedDialogPresenter.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "V730CfgRegistry.h"
#include "V730Exception.h"
#include "V730ScalarProperties.h"

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Two ids used as section names in the registry files. They consist of letters, so a lookup in
// lower case differs from the stored spelling.
const QString kIdA = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
const QString kIdB = QStringLiteral("BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB");

// The window side of channel management, recorded as one list of calls.
class TRecordingChannelView final : public IMainFormChannelView
{
public:
    // Only calls whose order matters go into this list. State, log and modem menu are kept in
    // their own fields, so they can change without disturbing an exact comparison of the sequence.
    QStringList Calls;
    QString Param;
    QString State;
    QStringList MainLog;
    bool ModemMenu = false;

    void SetChannelParam(const QString& text) override
    {
        Param = text;
        // Only the word is listed, since the text may contain a port or device name that differs
        // from run to run; Param keeps the text itself.
        Calls.append(QStringLiteral("param"));
    }
    void SetChannelState(const QString& text) override { State = text; }
    void SetLocalMenu(bool local) override { Calls.append(local ? QStringLiteral("local menu") : QStringLiteral("channel menu")); }
    void SetModemMenu(bool modemLine) override { ModemMenu = modemLine; }
    void CloseChildWindows() override { Calls.append(QStringLiteral("close children")); }
    // The global name is read at the moment of the call, so the entry also shows whether the name
    // was already set when the caption was refreshed.
    void UpdateCaption() override { Calls.append(QStringLiteral("caption ") + CurrentControllerName); }
    void LogMain(const QString& text) override { MainLog.append(text); }
    QWidget* Owner() override { return nullptr; }
};

class MainFormChannelTest : public ::testing::Test
{
protected:
    MainFormChannelTest()
    {
        // The link hook writes into the same list as the view, which fixes its place among the
        // window updates.
        channel.SelectLink = [this] { Calls().append(QStringLiteral("select link")); };
    }

    QStringList& Calls() { return channelView.Calls; }

    // A registry file of the given text in the program folder.
    std::unique_ptr<TControllerList> makeRegistry(const QString& text)
    {
        // The file has to exist before the list is constructed, because the constructor reads it.
        // The text goes through Encode1251 since names may be Cyrillic.
        WriteFileBytes(home.FilePath(QStringLiteral("VX730Controllers.ini")), Encode1251(text));
        auto registry = std::make_unique<TControllerList>();
        // The channel receives a bare pointer and the caller owns the list, so the returned
        // pointer must be kept for as long as the channel uses the registry.
        channel.SetRegistry(registry.get());
        return registry;
    }

    // The manager is declared after the services and the view it refers to, so it is built after
    // them and destroyed before them. The scoped globals give each test the same start: local mode
    // off, no controller name, exclusive mode off.
    TTempHome home;
    TScopedGlobal<bool> localMode {LocalConfigMode, false};
    TScopedGlobal<QString> name {CurrentControllerName, QString()};
    TScopedGlobal<bool> exclusive {ExclusiveMode, false};
    TRecordingMainFormView view;
    TMainFormServices services {view};
    TRecordingChannelView channelView;
    TMainFormChannel channel {services, channelView};
    TScriptedDialogPresenter dialogs;
};

// ---- Serial and TCP channels ----------------------------------------------------------

TEST_F(MainFormChannelTest, SerialParameterTexts)
{
    // The numbers after the baud rate are data bits, parity and stop bits as codes. Parity 1, 2
    // and 4 give O, E and S; stop code 0 gives 1, code 1 gives "1,5" with a decimal comma, and
    // code 2 gives 2.
    EXPECT_EQ(TMainFormChannel::SerialParamText(QStringLiteral("COM1"), 9600, 8, 2, 2), QStringLiteral("COM1:9600,8,E,2"));
    EXPECT_EQ(TMainFormChannel::SerialParamText(QStringLiteral("COM2"), 19200, 7, 1, 1),
              QStringLiteral("COM2:19200,7,O,1,5"));
    EXPECT_EQ(TMainFormChannel::SerialParamText(QStringLiteral("/dev/x"), 4800, 8, 4, 0), QStringLiteral("/dev/x:4800,8,S,1"));
}

TEST_F(MainFormChannelTest, SerialChannelCarriesBytesBothWays)
{
    // The channel opens end A as its serial port, while the test reads and writes end B as the
    // device on the line.
    PtyPair pair;
    ASSERT_TRUE(pair.Ready());
    services.Settings.AccessInterface = 0;
    // The last field is the number of data bits. With both codes before it at 0 the text becomes
    // 9600,8,N,1.
    services.Settings.Comm = TCommSettings {pair.A(), 9600, 0, 0, 8};
    // The test starts in local mode with a file set, to show that opening a channel leaves that
    // mode and forgets the file.
    LocalConfigMode = true;
    services.SetLocalConfigFile(QStringLiteral("x.vx730cfg"));

    ASSERT_TRUE(channel.OpenChannel());
    const QString param = pair.A() + QStringLiteral(":9600,8,N,1");
    EXPECT_EQ(channelView.Param, param);
    EXPECT_TRUE(channelView.MainLog.contains(QStringLiteral("Открываем канал - ") + param));
    EXPECT_FALSE(LocalConfigMode);
    EXPECT_EQ(services.GetLocalConfigFile(), QString());
    // The link is chosen after the parameters are shown, and the menu changes last.
    EXPECT_EQ(Calls(), QStringList({QStringLiteral("param"), QStringLiteral("select link"), QStringLiteral("channel menu")}));
    EXPECT_TRUE(services.ChannelOpen);
    channel.UpdateChannelState();
    EXPECT_EQ(channelView.State, QStringLiteral("Открыт"));

    // Without O_NONBLOCK a read with no data waiting would block the very event loop that has to
    // deliver it. O_NOCTTY keeps the terminal from becoming the controlling one of the test
    // process.
    const int far = ::open(pair.B().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(far, 0);
    QByteArray received;
    services.SetLinkActivityHandler([&](const TChannelPacket& packet) { received += packet.Bytes; });
    EXPECT_TRUE(services.SendRaw(TChannelPacket {"ping"}));
    QByteArray atFar;
    // Bytes may arrive in pieces, so they are appended until the whole word is there. A read that
    // finds nothing returns -1 and is simply tried again.
    EXPECT_TRUE(PumpUntil([&] {
        char chunk[16];
        const ssize_t n = ::read(far, chunk, sizeof chunk);
        if (n > 0)
            atFar.append(chunk, n);
        return atFar == "ping";
    }));
    ASSERT_EQ(::write(far, "pong", 4), 4);
    EXPECT_TRUE(PumpUntil([&] { return received == "pong"; }));
    ::close(far);

    channel.CloseChannel();
    EXPECT_FALSE(services.ChannelOpen);
    channel.UpdateChannelState();
    EXPECT_EQ(channelView.State, QStringLiteral("Закрыт"));
}

TEST_F(MainFormChannelTest, ModemLineOpensItsOwnPortAt8N1)
{
    PtyPair pair;
    ASSERT_TRUE(pair.Ready());
    services.Settings.AccessInterface = 1;
    // The ordinary serial settings carry a wrong device, parity, stop code and 7 data bits. The
    // modem line must use none of them: it takes port and speed from the modem settings and always
    // shows 8,N,1.
    services.Settings.Comm = TCommSettings {QStringLiteral("/dev/null-not-this"), 9600, 2, 2, 7};
    services.Settings.Modem.PortName = pair.A();
    services.Settings.Modem.BaudRate = 19200;
    ASSERT_TRUE(channel.OpenChannel());
    EXPECT_EQ(channelView.Param, pair.A() + QStringLiteral(":19200,8,N,1"));
    EXPECT_TRUE(services.ChannelOpen);
    channel.UpdateChannelState();
    EXPECT_EQ(channelView.State, QStringLiteral("Открыт"));
}

TEST_F(MainFormChannelTest, MissingSerialDeviceShowsTheErrorBoxAndKeepsThePanes)
{
    services.Settings.AccessInterface = 0;
    services.Settings.Comm.Port = home.FilePath(QStringLiteral("no-such-tty"));
    // The old text is put in beforehand so that a failed open which touched the pane would be
    // noticed.
    channelView.Param = QStringLiteral("old");
    EXPECT_FALSE(channel.OpenChannel());
    ASSERT_EQ(dialogs.Boxes().size(), 1);
    EXPECT_EQ(dialogs.Boxes()[0].Text, QStringLiteral("Не удалось открыть СОМ-порт!!!"));
    EXPECT_EQ(channelView.Param, QStringLiteral("old"));
    // No link may be chosen and no menu changed when the port did not open.
    EXPECT_TRUE(Calls().isEmpty());
    EXPECT_FALSE(services.ChannelOpen);
}

TEST_F(MainFormChannelTest, TcpChannelFollowsTheSocket)
{
    QTcpServer server;
    // Port 0 lets the system pick a free one, so parallel runs do not collide.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    services.Settings.AccessInterface = 2;
    services.Settings.AccessProtocol = 1;
    services.Settings.Net = TNetConnectData {QStringLiteral("127.0.0.1"), server.serverPort()};
    ASSERT_TRUE(channel.OpenChannel());
    EXPECT_EQ(channelView.Param, QStringLiteral("TCP/IP 127.0.0.1 (%1)").arg(server.serverPort()));
    EXPECT_TRUE(services.ChannelOpen);
    ASSERT_TRUE(PumpUntil([&] { return server.hasPendingConnections(); }));
    // The socket is a child of the server. Being declared later, this pointer deletes it first, so
    // the server does not delete it a second time.
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());

    QByteArray received;
    // Received bytes are joined up, since TCP keeps no message borders and "hello" may come in
    // several packets.
    services.SetLinkActivityHandler([&](const TChannelPacket& packet) { received += packet.Bytes; });
    peer->write("hello");
    EXPECT_TRUE(PumpUntil([&] { return received == "hello"; }));
    channel.UpdateChannelState();
    EXPECT_EQ(channelView.State, QStringLiteral("Подключено"));

    peer->close();
    // The closing reaches this side through the event loop, so the state is refreshed on each
    // round until the text changes.
    EXPECT_TRUE(PumpUntil([&] {
        channel.UpdateChannelState();
        return channelView.State == QStringLiteral("Отключено");
    }));
    EXPECT_FALSE(services.ChannelOpen);

    // Nobody listens: the open still succeeds, the channel stays closed.
    server.close();
    channel.CloseChannel();
    // A TCP open only starts the connection. Success here means the attempt was made, and whether
    // the channel is open follows from the socket.
    EXPECT_TRUE(channel.OpenChannel());
    EXPECT_FALSE(services.ChannelOpen);
}

TEST_F(MainFormChannelTest, StateTexts)
{
    struct TCase
    {
        bool local;
        quint8 accessInterface;
        quint8 protocol;
        TFtpChannelState ftp;
        QString text;
    };
    // Local mode wins over everything else. Interfaces 0 and 1 read as closed whatever the
    // protocol, as the row {1, 2} shows. On interface 2 the protocol decides, and only protocol 2
    // takes its text from the FTP state. An unknown interface such as 5 gives an empty text.
    const QList<TCase> cases = {
        {true, 2, 1, TFtpChannelState::None, QStringLiteral("Локально")},
        {false, 0, 1, TFtpChannelState::None, QStringLiteral("Закрыт")},
        {false, 1, 2, TFtpChannelState::None, QStringLiteral("Закрыт")},
        {false, 2, 0, TFtpChannelState::None, QStringLiteral("Закрыт")},
        {false, 2, 2, TFtpChannelState::Failed, QStringLiteral("Ошибка соединения ")},
        {false, 2, 2, TFtpChannelState::Connecting, QStringLiteral("Подключение ")},
        {false, 2, 2, TFtpChannelState::NotConnected, QStringLiteral("Нет соединения ")},
        {false, 2, 2, TFtpChannelState::Connected, QStringLiteral("Соединение установлено ")},
        {false, 2, 2, TFtpChannelState::None, QString()},
        {false, 2, 3, TFtpChannelState::None, QStringLiteral("Отключено")},
        {false, 5, 1, TFtpChannelState::None, QString()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        LocalConfigMode = c.local;
        services.Settings.AccessInterface = c.accessInterface;
        services.Settings.AccessProtocol = c.protocol;
        // The lambda refers to the loop's own case, so it is set anew on each round before the
        // state is read.
        channel.FtpState = [&] { return c.ftp; };
        // This text tells an empty state that was really set from one that was never touched.
        channelView.State = QStringLiteral("before");
        channel.UpdateChannelState();
        EXPECT_EQ(channelView.State, c.text);
    }
}

// ---- FTP record and registry entries ----------------------------------------------------

TEST_F(MainFormChannelTest, FtpRecordTakesTheEntrysAddressAndFtpPort)
{
    // Login and host are emptied first, so the record can only be filled from defaults: the
    // default host, port 21 and the program's default login and password.
    services.ControllerLogin = TLinSecurity {};
    services.Settings.Net.Host.clear();
    // A second manager is built after the settings were cleared, because the fixture's own one was
    // constructed with the earlier values.
    TMainFormChannel fresh(services, channelView);
    TFTPConnection record = services.GetFTPConnection();
    EXPECT_EQ(record.Host, TNetConnectData().Host);
    EXPECT_EQ(record.Port, 21);
    EXPECT_EQ(record.User, ProgramSettings.DefaultLogin);
    EXPECT_EQ(record.Password, ProgramSettings.DefaultPassword);

    TController entry(nullptr);
    // Loading without a source gives an entry whose properties exist and can then be set by name.
    entry.Load(nullptr, {});
    entry.Properties().Get(QStringLiteral("IP")).SetValue(QStringLiteral("10.0.0.5"));
    entry.Properties().Get(QStringLiteral("FTPPort")).SetValue(2121);
    fresh.ApplyRegistryEntry(entry.Properties());
    // The login is set after the entry was applied and still appears in the record, so it is
    // looked up when the record is requested.
    services.ControllerLogin = TLinSecurity {QStringLiteral("admin"), QStringLiteral("secret")};
    record = services.GetFTPConnection();
    EXPECT_EQ(record.Host, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(record.Port, 2121);
    EXPECT_EQ(record.User, QStringLiteral("admin"));
    EXPECT_EQ(record.Password, QStringLiteral("secret"));
}

TEST_F(MainFormChannelTest, EntrySettingsTakenOverAndStoredBack)
{
    // Interface 2 is the network, 0 the serial port and 1 the modem. The network comes with the
    // Modbus timeout and block size, the other two with the Comm ones.
    for (const int accessInterface : {2, 0, 1}) {
        SCOPED_TRACE(accessInterface);
        TController entry(nullptr);
        entry.Load(nullptr, {});
        TV730PropertyList& list = entry.Properties();
        list.Get(QStringLiteral("AccessInterface")).SetValue(accessInterface);
        list.Get(QStringLiteral("AccessProtocol")).SetValue(3);
        // Entry timeouts are in seconds and the protocol settings in milliseconds, so 12 becomes
        // 12000.
        list.Get(QStringLiteral("ModbusStartTimeout")).SetValue(12);
        // The Modbus and Comm values differ on purpose. The second timeout must come out as 4000
        // on interface 2 and 9000 otherwise, and the pack length as 4000 or 500, which tells which
        // pair was used.
        list.Get(QStringLiteral("ModbusGetTimeout")).SetValue(4);
        list.Get(QStringLiteral("ModbusBlockSize")).SetValue(4000);
        list.Get(QStringLiteral("CommGetTimeout")).SetValue(9);
        list.Get(QStringLiteral("CommBlockSize")).SetValue(500);
        list.Get(QStringLiteral("SerialPort")).SetValue(QStringLiteral("COM4"));
        list.Get(QStringLiteral("SerialParity")).SetValue(3);
        list.Get(QStringLiteral("CommPort")).SetValue(QStringLiteral("COM7"));
        list.Get(QStringLiteral("MBTCPAddr")).SetValue(17);
        list.Get(QStringLiteral("PhoneNumber")).SetValue(QStringLiteral("8123"));
        list.Get(QStringLiteral("Name")).SetValue(QStringLiteral("ПС 5"));
        channel.ApplyRegistryEntry(list);

        const TMainFormSettings& s = services.Settings;
        EXPECT_EQ(s.AccessInterface, accessInterface);
        EXPECT_EQ(s.AccessProtocol, 3);
        EXPECT_EQ(s.Protocol.RxTimeOut, 12000);
        EXPECT_EQ(s.Protocol.Rx2TimeOut, accessInterface == 2 ? 4000 : 9000);
        EXPECT_EQ(s.QVMaster.MaxPackLength, accessInterface == 2 ? 4000 : 500);
        EXPECT_EQ(s.Comm.Port, QStringLiteral("COM4"));
        EXPECT_EQ(s.Comm.Parity, 3);
        EXPECT_EQ(s.Modem.PortName, QStringLiteral("COM7"));
        EXPECT_EQ(s.Modem.PhoneNumber, QStringLiteral("8123"));
        EXPECT_EQ(s.Protocol.ModbusAddress, 17);
        EXPECT_EQ(CurrentControllerName, QStringLiteral("ПС 5"));

        // The way back goes into a blank entry, so a matching value can only come from the store
        // or from an unchanged default.
        TController stored(nullptr);
        stored.Load(nullptr, {});
        channel.StoreIntoRegistryEntry(stored.Properties());
        for (const QString& key : {QStringLiteral("AccessInterface"), QStringLiteral("AccessProtocol"),
                                   QStringLiteral("ModbusStartTimeout"), QStringLiteral("SerialPort"),
                                   QStringLiteral("SerialParity"), QStringLiteral("CommPort"), QStringLiteral("MBTCPAddr"),
                                   QStringLiteral("PhoneNumber"), QStringLiteral("Name"), QStringLiteral("FTPPort")})
            EXPECT_EQ(stored.Text(key), entry.Text(key)) << key.toStdString();
        // Only the timeout that belongs to the interface in use can be expected back, since the
        // settings hold a single value for both.
        const QString second = accessInterface == 2 ? QStringLiteral("ModbusGetTimeout") : QStringLiteral("CommGetTimeout");
        EXPECT_EQ(stored.Text(second), entry.Text(second));
        // The caption is not copied from the source entry; it is built from the values just
        // stored.
        EXPECT_EQ(stored.Text(QStringLiteral("AccessCaption")), BuildAccessCaption(stored.Properties()));
    }
}

TEST_F(MainFormChannelTest, StartEntryChoice)
{
    // Under Root each key is a child's id and its value the child's position. Type 0 marks a
    // folder and type 1 a controller. Both ids are filled in by one arg call, which replaces every
    // occurrence of %1 and %2.
    const QString tree = QStringLiteral("[Root]\r\nType=0\r\n%1=1\r\n%2=2\r\n\r\n"
                                        "[%1]\r\nType=1\r\nIP=127.0.0.1\r\nPhoneNumber=8123\r\nName=A\r\n\r\n"
                                        "[%2]\r\nType=1\r\nIP=10.0.0.2\r\nName=B\r\n")
                             .arg(kIdA, kIdB);
    {
        SCOPED_TRACE("saved id: selected and applied");
        auto registry = makeRegistry(tree);
        channel.ChooseStartEntry(kIdB.toLower());
        // The id keeps the spelling it was selected with, although the entry is found regardless
        // of case.
        EXPECT_EQ(registry->GetCurrentId(), kIdB.toLower());
        EXPECT_EQ(registry->GetCurrent(), registry->FindItem(kIdB));
        EXPECT_EQ(services.Settings.Net.Host, QStringLiteral("10.0.0.2"));
    }
    {
        SCOPED_TRACE("found by IP: selected only");
        services.Settings.Net.Host = QStringLiteral("10.0.0.2");
        // This port is not in the registry file. Finding it unchanged shows that a match by
        // address only selects the entry and does not apply its settings.
        services.Settings.Net.Port = 1502;
        auto registry = makeRegistry(tree);
        // No entry has this id, so the choice falls through to the search by address.
        channel.ChooseStartEntry(QStringLiteral("gone"));
        EXPECT_EQ(registry->GetCurrentId(), kIdB);
        EXPECT_EQ(services.Settings.Net.Port, 1502);
    }
    {
        SCOPED_TRACE("loopback: found by phone");
        services.Settings.Net.Host = QStringLiteral("127.0.0.1");
        services.Settings.Modem.PhoneNumber = QStringLiteral("8123");
        auto registry = makeRegistry(tree);
        channel.ChooseStartEntry(QString());
        EXPECT_EQ(registry->GetCurrentId(), kIdA);
    }
    {
        SCOPED_TRACE("empty registry: one entry with the settings file's connection");
        services.Settings.Net = TNetConnectData {QStringLiteral("10.9.9.9"), 600};
        services.Settings.AccessInterface = 2;
        // The file left by the blocks above must go first, or the new list would load the old
        // tree.
        QFile::remove(home.FilePath(QStringLiteral("VX730Controllers.ini")));
        auto registry = std::make_unique<TControllerList>();
        channel.SetRegistry(registry.get());
        channel.ChooseStartEntry(QString());
        // The count includes the root, so 2 means the root plus the one entry made from the
        // settings.
        ASSERT_EQ(registry->GetCount(), 2);
        EXPECT_EQ(registry->GetCurrent()->Text(QStringLiteral("IP")), QStringLiteral("10.9.9.9"));
        EXPECT_EQ(registry->GetCurrent()->Text(QStringLiteral("AccessCaption")), QStringLiteral("IP - 10.9.9.9:600"));
    }
    {
        SCOPED_TRACE("Root alone: a controller is added");
        auto registry = makeRegistry(QStringLiteral("[Root]\r\nType=0\r\n"));
        channel.ChooseStartEntry(QString());
        ASSERT_EQ(registry->GetCount(), 2);
        // Address and port still come from the settings made in the block before, hence 600.
        EXPECT_EQ(registry->GetCurrent()->Text(QStringLiteral("MBTCPIPPort")), QStringLiteral("600"));
    }
}

// ---- Switching ----------------------------------------------------------------------------

TEST_F(MainFormChannelTest, SelectByIdRunsTheSwitchAndTakesOverTheEntry)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    auto registry = makeRegistry(QStringLiteral("[Root]\r\nType=0\r\n%1=1\r\nF=2\r\n\r\n[F]\r\nType=0\r\n\r\n"
                                                "[%1]\r\nType=1\r\nIP=127.0.0.1\r\nMBTCPIPPort=%2\r\nName=Цель\r\n")
                                     .arg(kIdA)
                                     .arg(server.serverPort()));
    // The folder codes start non-empty to show both sides: a refused switch leaves them alone, a
    // real one empties them.
    TScopedGlobal<QList<int>> folders(ConfigFolderCodes, {1, 2});
    // A folder cannot be switched to, and neither can an unknown id. Both are turned down before
    // any window is closed.
    EXPECT_FALSE(channel.SelectControllerById(QStringLiteral("F")));
    EXPECT_FALSE(channel.SelectControllerById(QStringLiteral("nobody")));
    EXPECT_TRUE(Calls().isEmpty());
    EXPECT_EQ(ConfigFolderCodes, (QList<int> {1, 2}));

    ASSERT_TRUE(channel.SelectControllerById(kIdA));
    EXPECT_TRUE(ConfigFolderCodes.isEmpty());
    EXPECT_EQ(registry->GetCurrentId(), kIdA);
    // Child windows close and the caption changes before the new channel opens; the last three
    // calls are the ones an ordinary open makes.
    EXPECT_EQ(Calls(), QStringList({QStringLiteral("close children"), QStringLiteral("caption Цель"),
                                    QStringLiteral("param"), QStringLiteral("select link"),
                                    QStringLiteral("channel menu")}));
    EXPECT_TRUE(services.ChannelOpen);
    EXPECT_EQ(services.Settings.Net.Port, server.serverPort());
}

TEST_F(MainFormChannelTest, SwitchToTheCurrentEntryLeavesTheOldControllerFirst)
{
    auto registry = makeRegistry(QStringLiteral("[Root]\r\nType=0\r\n%1=1\r\n%2=2\r\n\r\n"
                                                "[%1]\r\nType=1\r\nName=A\r\n\r\n"
                                                "[%2]\r\nType=1\r\nName=B\r\nAccessInterface=5\r\nPhoneNumber=77\r\n")
                                     .arg(kIdA, kIdB));
    TScopedGlobal<QList<int>> folders(ConfigFolderCodes, {3});
    // A user name accepted by the old controller must not carry over to the next one.
    services.Settings.Protocol.AcceptedUserName = QStringLiteral("root");
    // SelectController only moves the registry's current entry. The settings and windows follow in
    // SwitchToCurrentEntry, which is why the test calls both.
    registry->SelectController(kIdB);
    channel.SwitchToCurrentEntry();
    EXPECT_TRUE(ConfigFolderCodes.isEmpty());
    EXPECT_TRUE(services.Settings.Protocol.AcceptedUserName.isEmpty()) << "the next exchange logs in again";
    // Interface 5 is none of the kinds opened elsewhere in these tests, yet the switch takes it
    // over and runs through to the menu.
    EXPECT_EQ(services.Settings.AccessInterface, 5);
    EXPECT_EQ(services.Settings.Modem.PhoneNumber, QStringLiteral("77"));
    EXPECT_EQ(Calls(), QStringList({QStringLiteral("close children"), QStringLiteral("caption B"),
                                    QStringLiteral("param"), QStringLiteral("select link"),
                                    QStringLiteral("channel menu")}));
}

TEST_F(MainFormChannelTest, PortSettingsTakeTheDialogsValues)
{
    auto registry = makeRegistry(QStringLiteral("[Root]\r\nType=0\r\nF=1\r\n%1=2\r\n\r\n[F]\r\nType=0\r\n\r\n"
                                                "[%1]\r\nType=1\r\nAccessInterface=5\r\nName=P\r\n")
                                     .arg(kIdA));
    services.Settings.Protocol.RetryCount = 3;
    // The dialog works in whole seconds, so 2400 ms is shown as 2, and the 7 entered there comes
    // back as 7000.
    services.Settings.Protocol.FtpTimeOut = 2400;
    QStringList seen;
    // The hook plays the dialog. It edits a clone of the entry's properties, and its result
    // decides whether the values are taken over.
    channel.ControllerSettingsDialog = [&](TV730PropertyList& clone) {
        seen = {clone.Get(QStringLiteral("ConnectAttemptCount")).GetDisplayText(),
                clone.Get(QStringLiteral("FTPTimeout")).GetDisplayText(),
                clone.Get(QStringLiteral("InitStr")).GetDisplayText()};
        clone.Get(QStringLiteral("ConnectAttemptCount")).SetValue(5);
        clone.Get(QStringLiteral("FTPTimeout")).SetValue(7);
        clone.Get(QStringLiteral("InitStr")).SetValue(QStringLiteral("ATZ"));
        clone.Get(QStringLiteral("Name")).SetValue(QStringLiteral("Новое"));
        // The result is true only if the ZipFile property is set in the clone, so a wrong value
        // there makes PortSettings fail as if the dialog had been cancelled.
        return seen.size() == 3 && clone.Get(QStringLiteral("ZipFile")).GetValue().toBool();
    };
    // The root is current at first: the first controller after it is taken,
    // not the folder before it.
    ASSERT_TRUE(channel.PortSettings());
    EXPECT_EQ(seen, QStringList({QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("ATE0&D2&W")}));
    EXPECT_EQ(registry->GetCurrentId(), kIdA);
    EXPECT_EQ(services.Settings.Protocol.RetryCount, 5);
    EXPECT_EQ(services.Settings.Protocol.FtpTimeOut, 7000);
    EXPECT_EQ(services.Settings.Modem.InitString, QStringLiteral("ATZ"));
    EXPECT_EQ(CurrentControllerName, QStringLiteral("Новое"));
    // InitStr is offered in the clone but must not remain in the registry entry; its value lives
    // in the modem settings.
    EXPECT_EQ(registry->GetCurrent()->Properties().Find(QStringLiteral("InitStr")), nullptr);
    EXPECT_TRUE(Calls().contains(QStringLiteral("close children")));

    Calls().clear();
    // The cancelled dialog changes the name before it returns false. The entry must keep the
    // earlier name, and no window may be touched.
    channel.ControllerSettingsDialog = [](TV730PropertyList& clone) {
        clone.Get(QStringLiteral("Name")).SetValue(QStringLiteral("Отменено"));
        return false;
    };
    EXPECT_FALSE(channel.PortSettings());
    EXPECT_EQ(registry->GetCurrent()->Text(QStringLiteral("Name")), QStringLiteral("Новое"));
    EXPECT_TRUE(Calls().isEmpty());
}

TEST_F(MainFormChannelTest, DownloadedHardwareClassGoesIntoTheEntryAndTheFile)
{
    auto registry = makeRegistry(QStringLiteral("[Root]\r\nType=0\r\n%1=1\r\n\r\n[%1]\r\nType=1\r\n").arg(kIdA));
    registry->SelectController(kIdA);
    channel.CheckHardwareClass(2);
    // A newly built list reads the registry file again, so the 2 found here was written to disk
    // and not just kept in memory.
    EXPECT_EQ(TControllerList().FindController(kIdA)->GetVXType(), 2);
}

// ---- Local configuration files ------------------------------------------------------------

// The installation's empty configuration.
QByteArray emptyConfig()
{
    // The path starts from the source folder named in an environment variable, which must be set
    // for these tests to find the template.
    return ReadFileBytes(QString::fromLocal8Bit(qgetenv("OVX_TEST_SOURCE_DIR"))
                         + QStringLiteral("/../../data/empty.vx730cfg"));
}

class LocalConfigTest : public MainFormChannelTest
{
protected:
    LocalConfigTest()
    {
        // Prepares the program's configuration folder as the commands expect it, with a Local
        // subfolder and the template. ConfigFolder is joined without a separator, so its result
        // has to end in one.
        QDir().mkpath(ConfigFolder() + QStringLiteral("Local"));
        WriteFileBytes(ConfigFolder() + QStringLiteral("empty.vx730cfg"), Template);
    }

    // Read by its own initializer, hence already filled when the constructor body writes it to the
    // configuration folder.
    const QByteArray Template = emptyConfig();
    // Scripts the next file dialog to choose the path.
    void chooseFile(const QString& path)
    {
        // Must be called just before the command that opens the dialog, since the answer goes to
        // the next dialog and the cast takes it for a file dialog. The path is captured by value
        // because the answer runs after this function has returned.
        dialogs.AnswerNextDialog([path](QDialog& dialog) {
            TScriptedDialogPresenter::TypeFileNames(static_cast<QFileDialog&>(dialog), {path});
            return int(QDialog::Accepted);
        });
    }
};

TEST_F(LocalConfigTest, CreatedFromTheTemplateAndOpened)
{
    // Neither of the two folders exists yet, so creating the file includes creating its path.
    const QString path = home.FilePath(QStringLiteral("new/dir/one.vx730cfg"));
    ASSERT_FALSE(Template.isEmpty());
    channel.CreateLocalConfig(path);
    EXPECT_EQ(ReadFileBytes(path), Template);
    EXPECT_TRUE(QFileInfo(path).isWritable());

    TScopedGlobal<QList<int>> folders(ConfigFolderCodes, {1});
    channel.OpenLocalConfig(path);
    EXPECT_TRUE(LocalConfigMode);
    EXPECT_EQ(services.GetLocalConfigFile(), path);
    EXPECT_EQ(channelView.Param, QStringLiteral("one.vx730cfg"));
    EXPECT_TRUE(ConfigFolderCodes.isEmpty());
    // The order differs from a controller switch: the parameter text comes first, and the child
    // windows are closed after it.
    EXPECT_EQ(Calls(), QStringList({QStringLiteral("param"), QStringLiteral("close children"),
                                    QStringLiteral("select link"), QStringLiteral("local menu")}));

    // Without the template there is nothing to copy, so the call must raise and not leave an empty
    // file behind as a configuration.
    QFile::remove(ConfigFolder() + QStringLiteral("empty.vx730cfg"));
    try {
        channel.CreateLocalConfig(home.FilePath(QStringLiteral("two.vx730cfg")));
        ADD_FAILURE() << "nothing raised";
    } catch (const EVX730Excetion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Файл шаблона не найден"));
    }
}

TEST_F(LocalConfigTest, OpenCommandCreatesAMissingFileAndSaveAsCopiesIt)
{
    // The chosen file does not exist yet. The command first creates it from the template and then
    // opens it.
    const QString path = home.FilePath(QStringLiteral("opened.vx730cfg"));
    chooseFile(path);
    channel.OpenLocalConfigCommand();
    EXPECT_EQ(dialogs.DialogTitles(), QStringList {QStringLiteral("Открыть конфигурацию")});
    EXPECT_EQ(ReadFileBytes(path), Template);
    EXPECT_TRUE(LocalConfigMode);

    // Changed content tells a copy of the open file from a fresh copy of the template.
    WriteFileBytes(path, "edited");
    const QString copy = home.FilePath(QStringLiteral("copies/copy.vx730cfg"));
    chooseFile(copy);
    channel.SaveLocalConfigAsCommand();
    EXPECT_EQ(ReadFileBytes(copy), QByteArray("edited"));

    // A copy that cannot be written shows the error with its context.
    WriteFileBytes(home.FilePath(QStringLiteral("blocker")), "file");
    // A plain file stands where the path needs a folder, so the target cannot be created.
    chooseFile(home.FilePath(QStringLiteral("blocker/copy.vx730cfg")));
    channel.SaveLocalConfigAsCommand();
    ASSERT_EQ(dialogs.Boxes().size(), 1);
    // Only the beginning is compared, since the reason that follows depends on the failure.
    EXPECT_TRUE(dialogs.Boxes()[0].Text.startsWith(
        QStringLiteral("Не удалось завершить копирование конфигурации. Пожалуйста повторите попытку.")));

    // With no local file set there is nothing to save. The command then raises to its caller and
    // does not show a box of its own.
    services.SetLocalConfigFile(QString());
    EXPECT_THROW(channel.SaveLocalConfigAsCommand(), EVX730Excetion);
}

// A file that is no configuration must not put the program into local mode
// on it: "Сохранить как..." would then copy it as a configuration.
TEST_F(LocalConfigTest, AFileThatIsNoConfigurationChangesNothing)
{
    // The template with another archive comment: a sound zip, but not ours.
    QByteArray foreignZip = Template;
    const QByteArray comment = "VX730 Configuration File";
    ASSERT_TRUE(foreignZip.endsWith(comment));
    // The comment is overwritten with the same number of bytes. A zip stores the comment's length
    // in its end record, so the archive stays valid and differs only in the comment's text.
    foreignZip.replace(foreignZip.size() - comment.size(), comment.size(), QByteArray(comment.size(), 'x'));
    struct TCase
    {
        const char* name;
        QByteArray content;  // null: a folder of the name
        QString message;     // %1 the path
    };
    const QString notConfig = QStringLiteral("Файл %1 не является файлом конфигурации!");
    const QList<TCase> cases = {
        {"settings file", "[View]\r\nLeft=10\r\n", notConfig},
        {"empty file", "", notConfig},
        {"zip of another program", foreignZip, notConfig},
        {"folder", QByteArray(), QStringLiteral("Не удалось открыть файл %1!")},
    };
    const QString opened = home.FilePath(QStringLiteral("opened.vx730cfg"));
    WriteFileBytes(opened, Template);
    // A valid file is opened first, so the checks below can tell that each refusal kept the
    // previous file, mode and pane text.
    channel.OpenLocalConfig(opened);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Spaces become underscores, so the first case leaves a file named settings_file, which is
        // used again after the loop.
        const QString path = home.FilePath(QString::fromLatin1(c.name).replace(u' ', u'_'));
        // QByteArray tells null from empty: the "empty file" case has content "" and is written as
        // a file of no bytes, while the null one becomes a folder.
        if (c.content.isNull())
            ASSERT_TRUE(QDir().mkpath(path));
        else
            WriteFileBytes(path, c.content);
        // Clearing here removes the calls of the valid open, so an empty list afterwards belongs
        // to the refused file alone.
        Calls().clear();
        try {
            channel.OpenLocalConfig(path);
            ADD_FAILURE() << "nothing raised";
        } catch (const EVX730Excetion& e) {
            EXPECT_EQ(e.Message(), c.message.arg(path));
        }
        EXPECT_TRUE(LocalConfigMode);
        EXPECT_EQ(services.GetLocalConfigFile(), opened);
        EXPECT_EQ(channelView.Param, QStringLiteral("opened.vx730cfg"));
        EXPECT_EQ(Calls(), QStringList()) << "no window closed, no link chosen";
    }

    // The command says why, without asking to try again.
    chooseFile(home.FilePath(QStringLiteral("settings_file")));
    // Unlike the direct call, the command catches the error and shows it in one box, with the
    // message as it is.
    channel.OpenLocalConfigCommand();
    ASSERT_EQ(dialogs.Boxes().size(), 1);
    EXPECT_EQ(dialogs.Boxes()[0].Text, notConfig.arg(home.FilePath(QStringLiteral("settings_file"))));
    EXPECT_EQ(services.GetLocalConfigFile(), opened);

    // Outside local mode the mode stays off.
    LocalConfigMode = false;
    services.SetLocalConfigFile(QString());
    // The narrower exception type is checked here; the loop above catches it through its base
    // class.
    EXPECT_THROW(channel.OpenLocalConfig(home.FilePath(QStringLiteral("settings_file"))), EVX730NotConfigArchive);
    EXPECT_FALSE(LocalConfigMode);
    EXPECT_EQ(services.GetLocalConfigFile(), QString());
}

} // namespace
