/*
 * Drives a Modbus master through logins, tunnelled frames, register reads and writes, and its
 * handling of failures. Most tests run against a test slave over a real serial or TCP channel: a
 * test sets up the slave's device and faults, calls the master, then compares the result with the
 * requests the slave recorded and the registers it holds. The last group puts hand-made answers on
 * a fake channel instead, for replies the slave would not give. The master takes its login,
 * time-outs and channel from the rig's services, so a test changes those settings before the call
 * they are meant to affect.
 */
#include "ModbusTCPRTU.h"

#include "FakeRawChannel.h"
#include "HexBytes.h"
#include "ModbusMasterRig.h"
#include "ModbusTestSlave.h"
#include "ProfileIniFile.h"
#include "QtTestPrinters.h"
#include "V730Exception.h"

#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kWait = TModbusMasterRig::kWait;
constexpr int kRtuTimeOut = TModbusMasterRig::kRtuTimeOut;

// Translates the slave's framing into the master's, so that one test parameter sets up both ends
// alike. The switch names each enumerator without a default; the return after it gives a defined
// result for a value outside the three.
TMasterFraming masterFraming(TModbusSlaveFraming framing)
{
    switch (framing) {
    case TModbusSlaveFraming::Rtu:
        return TMasterFraming::Rtu;
    case TModbusSlaveFraming::Tcp:
        return TMasterFraming::Tcp;
    case TModbusSlaveFraming::TcpCrc:
        return TMasterFraming::TcpCrc;
    }
    return TMasterFraming::Tcp;
}

// The master with the login of our slave, over a real channel to it.
class ModbusRig : public TModbusMasterRig
{
public:
    // The slave end has to be open first: ListenTcp comes before Slave.Port() is read for the
    // connection, and the && skips the master's side if the slave failed to open. Any failure
    // leaves m_ready false, which the fixtures check in SetUp.
    explicit ModbusRig(TModbusSlaveFraming framing) : TModbusMasterRig(masterFraming(framing)), Slave(framing)
    {
        Services.Settings.Protocol.UserName = QStringLiteral("root");
        Services.Settings.Protocol.Password = QStringLiteral("80637");
        if (framing == TModbusSlaveFraming::Rtu)
            m_ready = Slave.OpenSerial(PeerDevice()) && OpenSerial();
        else
            m_ready = Slave.ListenTcp() && ConnectTcp(Slave.Port());
    }

    bool Ready() const { return m_ready; }
    // The function codes of the requests the slave took, in order.
    QList<int> Functions() const
    {
        // The cast to quint8 keeps the code unsigned, so a first byte of 0x80 or more would not
        // turn up as a negative number. Reading pdu[0] requires that no recorded PDU is empty.
        QList<int> functions;
        for (const QByteArray& pdu : Slave.RequestPdus)
            functions.append(quint8(pdu[0]));
        return functions;
    }
    // Takes register numbers that count from 1, while the slave's array counts from 0:
    // SetRegisters(9, {0x8000, 0x0005}) fills the elements 8 and 9. The range is not checked here,
    // so number must be at least 1.
    void SetRegisters(int number, const QList<quint16>& values)
    {
        for (int i = 0; i < values.size(); ++i)
            Slave.Device.Registers[size_t(number - 1 + i)] = values[i];
    }
    QList<quint16> Registers(int number, int count) const
    {
        QList<quint16> values;
        for (int i = 0; i < count; ++i)
            values.append(Slave.Device.Registers[size_t(number - 1 + i)]);
        return values;
    }

    TModbusTestSlave Slave;

private:
    bool m_ready = false;
};

// ---- The controller operations in every framing ----------------------------

class ModbusFramings : public ::testing::TestWithParam<TModbusSlaveFraming>
{
protected:
    // A fatal failure in SetUp makes googletest skip the test body, so no test runs its exchanges
    // over a channel that did not open.
    void SetUp() override { ASSERT_TRUE(rig.Ready()) << "no channel to the slave"; }
    ModbusRig rig {GetParam()};
};

TEST_P(ModbusFramings, LoginThenTunnelCarryTheFramesBothWays)
{
    // The answer is the request reversed, so it differs from what was sent. A Tunnel call that
    // left the frame untouched would fail the comparison below, which a plain echo could not show.
    rig.Slave.Device.TunnelHandler = [](const uint8_t* data, size_t size) {
        std::vector<uint8_t> answer(data, data + size);
        std::reverse(answer.begin(), answer.end());
        return std::optional(answer);
    };
    TModbusTCPRTU master;
    EXPECT_FALSE(master.LoggedIn());
    // The length is given because the data holds a zero byte: taken as a C string the frame would
    // end after three bytes.
    QByteArray frame("\x01\x02\x03\x00\x04", 5);
    // Tunnel logs in by itself when needed and uses the frame both ways: it goes in as the request
    // and comes back holding the answer.
    EXPECT_EQ(master.Tunnel(frame, 0), TunnelStatus::Ok);
    EXPECT_EQ(HexText(frame), "04 00 03 02 01");
    EXPECT_TRUE(master.LoggedIn());
    EXPECT_TRUE(rig.Slave.Device.LoggedIn());

    // Three requests make up the first tunnel: two login steps under function 70 (0x46), then the
    // frame under function 69 (0x45). The first step carries a zero byte and the user name in a
    // field of 16 bytes filled up with zeros, 19 bytes in all; the second has 2 leading bytes and
    // 16 more.
    ASSERT_EQ(rig.Slave.RequestPdus.size(), 3);
    EXPECT_EQ(HexText(rig.Slave.RequestPdus[0]), "46 03 00 72 6f 6f 74 00 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(rig.Slave.RequestPdus[1].size(), 18);
    EXPECT_EQ(HexText(rig.Slave.RequestPdus[1].left(2)), "46 05");
    EXPECT_EQ(HexText(rig.Slave.RequestPdus[2]), "45 01 02 03 00 04");
    // Every request passed the slave's own CRC check; with CRC in TCP the
    // protocol identifier carries one.
    EXPECT_EQ(rig.Slave.RejectedFrames, 0);
    if (GetParam() != TModbusSlaveFraming::Rtu) {
        // Bytes 2 and 3 of a Modbus TCP unit are the protocol identifier, after the two bytes of
        // the transaction identifier. Comparing two booleans checks both directions at once: the
        // field must be non-zero with CRC in TCP and zero in plain TCP.
        EXPECT_EQ(rig.Slave.RequestFrames[0].mid(2, 2) != QByteArray(2, '\0'),
                  GetParam() == TModbusSlaveFraming::TcpCrc);
    }
    // The established login is handed back to the main window.
    EXPECT_EQ(rig.Services.Settings.Protocol.AcceptedUserName, "root");
    EXPECT_EQ(rig.Services.Settings.Protocol.AcceptedPassword, "80637");

    // Logged in: the next tunnel goes out alone, under the next identifier.
    frame = QByteArray("\x09", 1);
    EXPECT_EQ(master.Tunnel(frame, 0), TunnelStatus::Ok);
    EXPECT_EQ(HexText(frame), "09");
    EXPECT_EQ(rig.Slave.RequestPdus.size(), 4);
    // The counter equals the number of requests sent so far, two for the login and two tunnels,
    // and it counts in RTU as well, where the frame carries no identifier.
    EXPECT_EQ(master.TransactionCounter(), 4);
    EXPECT_FALSE(rig.Services.HasLinkActivityHandler());
}

TEST_P(ModbusFramings, ClockIsReadAndWrittenInBothBlocks)
{
    // The 250 ms configured here are added when a time is written, which is why ms below includes
    // them. Reading is not shifted: the registers hold .456 and the master reports .456.
    QFile settings(SettingsFileName());
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[Others]\r\nAddMsecs=250\r\n");
    settings.close();
    // 15.03.2024 10:20:30.456 as milliseconds since 1970: 0x18E41A0A378.
    rig.SetRegisters(1, {0x0000, 0x018E, 0x41A0, 0xA378});
    TModbusTCPRTU master;
    TDateTime read;
    ASSERT_EQ(master.ReadClock(read), 0);
    EXPECT_EQ(read.ToQDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss.zzz")), "15.03.2024 10:20:30.456");
    EXPECT_EQ(rig.Functions().last(), 71);

    // The 64-bit count of milliseconds is split into four registers, highest word first; quint16
    // keeps the low 16 bits of each shifted value. The first argument of WriteClock picks the
    // block: true writes registers 1 to 4, false registers 5 to 8.
    const TDateTime written = *TDateTime::FromDateTime(QDate(2025, 1, 2), QTime(3, 4, 5, 6));
    const qint64 ms = DateTimeToUnixMs(written) + 250;
    const QList<quint16> expected {quint16(ms >> 48), quint16(ms >> 32), quint16(ms >> 16), quint16(ms)};
    ASSERT_EQ(master.WriteClock(true, written), 0);
    EXPECT_EQ(rig.Registers(1, 4), expected);
    ASSERT_EQ(master.WriteClock(false, written), 0);
    EXPECT_EQ(rig.Registers(5, 4), expected);
    // The maker's write follows the maker's read.
    EXPECT_EQ(rig.Functions().mid(rig.Functions().size() - 2), (QList<int> {72, 72}));
    // The clock calls must leave the configured time-out as the rig set it, which is a different
    // value for RTU than for TCP.
    EXPECT_EQ(rig.Services.Settings.Protocol.RxTimeOut, GetParam() == TModbusSlaveFraming::Rtu ? kRtuTimeOut : kWait);

    const QString log = rig.LogText();
    EXPECT_TRUE(log.contains("Старт работы логгера.")) << log.toStdString();
    EXPECT_TRUE(log.contains("Прочитали дату время: 15.03.2024 10:20:30.456"));
    EXPECT_TRUE(log.contains("Запись даты и времени: 02.01.2025 03:04:05 "));
    EXPECT_TRUE(log.contains("Запись времени произведена удачно."));
}

TEST_P(ModbusFramings, TimeCorrectionAndTSState)
{
    TModbusTCPRTU master;
    ASSERT_TRUE(master.Login());
    ASSERT_EQ(master.WriteTimeCorrection(-5), 0);
    // -5 is written as the 32-bit two's complement value 0xFFFFFFFB, high word first, giving
    // 0xFFFF and 0xFFFB.
    EXPECT_EQ(rig.Registers(9, 2), (QList<quint16> {0xFFFF, 0xFFFB}));
    qint32 delta = 0;
    // The controller answers in sign and magnitude: what it keeps of -5 reads
    // back as another value.
    ASSERT_EQ(master.ReadTimeCorrection(delta), 0);
    // On reading, the top bit is the sign and the other 31 bits are the magnitude. 0xFFFFFFFB
    // therefore gives minus 0x7FFFFFFB. Positive values such as 123456 are the same in both forms,
    // and 0x80000005 reads as -5.
    EXPECT_EQ(delta, -0x7FFFFFFB);
    ASSERT_EQ(master.WriteTimeCorrection(123456), 0);
    ASSERT_EQ(master.ReadTimeCorrection(delta), 0);
    EXPECT_EQ(delta, 123456);
    rig.SetRegisters(9, {0x8000, 0x0005});
    ASSERT_EQ(master.ReadTimeCorrection(delta), 0);
    EXPECT_EQ(delta, -5);

    // The lowest bit belongs to the first state: 0b101001 has bits 0, 3 and 5 set, so the values
    // in order are 1, 0, 0, 1, 0, 1.
    rig.SetRegisters(11, {0b101001});
    TV730TSState state;
    ASSERT_EQ(master.ReadTSState(state), 0);
    const int values[] = {1, 0, 0, 1, 0, 1};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(state[size_t(i)].Present, 1);
        EXPECT_EQ(state[size_t(i)].Value, values[i]) << i;
        EXPECT_EQ(state[size_t(i)].RText, "--.--.-- --:--:--");
    }
}

TEST_P(ModbusFramings, ControllerWithoutMakerRegisterFunctionsGetsTheStandardOnes)
{
    // Exceptions is indexed by function code. Code 1 is the standard Modbus exception for an
    // illegal function, which the master takes as a sign to use functions 3 and 16 in place of 71
    // and 72.
    rig.Slave.Device.Exceptions[71] = 1;
    rig.Slave.Device.Exceptions[72] = 1;
    TModbusTCPRTU master;
    rig.SetRegisters(9, {0x0000, 0x0010});
    qint32 delta = 0;
    ASSERT_EQ(master.ReadTimeCorrection(delta), 0);
    EXPECT_EQ(delta, 16);
    ASSERT_EQ(master.WriteTimeCorrection(17), 0);
    EXPECT_EQ(rig.Registers(9, 2), (QList<quint16> {0, 17}));
    // The read tries 71, is refused and repeats with 3. The write then goes straight to 16 with no
    // attempt at 72, so a single refusal settles the choice for both directions on this master.
    EXPECT_EQ(rig.Functions(), (QList<int> {70, 70, 71, 3, 16}));
}

TEST_P(ModbusFramings, AnswerCheckFailuresAreRefused)
{
    TModbusTCPRTU master;
    ASSERT_TRUE(master.Login());
    // The fault is set after the login so that it hits the register operations. It stays on for
    // both calls, and the same bad answer gives -8 from a read and -7 from a write.
    rig.Slave.Faults.BadCrc = true;
    TDateTime read;
    EXPECT_EQ(master.ReadClock(read), -8);
    EXPECT_EQ(master.Status(), TunnelStatus::NoAnswer);
    EXPECT_EQ(master.WriteTimeCorrection(1), -7);
    EXPECT_TRUE(rig.LogText().contains("Ошибка считывания даты и времени."));
}

TEST_P(ModbusFramings, PiecesLateBytesAndLeadingGarbageMakeOneAnswer)
{
    rig.SetRegisters(11, {0b1});
    TModbusTCPRTU master;
    ASSERT_TRUE(master.Login());
    // The answer comes in four pieces with 20 ms between them, so the master has to collect bytes
    // over several arrivals before the frame is complete.
    rig.Slave.Faults.Pieces = 4;
    rig.Slave.Faults.PieceGapMs = 20;
    rig.Slave.Faults.LateMs = 30;
    // Garbage without the frame's first byte in it.
    rig.Slave.Faults.LeadingGarbage = QByteArray("\xAA\xBB\xCC", 3);
    TV730TSState state;
    ASSERT_EQ(master.ReadTSState(state), 0);
    EXPECT_EQ(state[0].Value, 1);
}

TEST_P(ModbusFramings, SilenceAndEndlessBytesEndAtTheDeadline)
{
    TModbusTCPRTU master;
    ASSERT_TRUE(master.Login());
    rig.Services.Settings.Protocol.RxTimeOut = 200;
    for (const bool silent : {true, false}) {
        // The first pass gives no answer at all. The second turns silence off and pours out 70000
        // bytes that never form an answer, which also has to end as NoAnswer, with the overflow
        // noted in the log. In both cases the caller's frame comes back empty, so no request bytes
        // can be taken for an answer.
        rig.Slave.Faults.Silent = silent;
        rig.Slave.Faults.EndlessBytes = silent ? 0 : 70000;
        QByteArray frame("\x01", 1);
        EXPECT_EQ(master.Tunnel(frame, 0), TunnelStatus::NoAnswer) << silent;
        EXPECT_TRUE(frame.isEmpty());
    }
    EXPECT_TRUE(rig.LogText().contains("Переполнение буфера: ")) << rig.LogText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Framings, ModbusFramings,
                         ::testing::Values(TModbusSlaveFraming::Rtu, TModbusSlaveFraming::Tcp,
                                           TModbusSlaveFraming::TcpCrc),
                         [](const auto& info) { return FramingName(masterFraming(info.param)); });

// ---- Login and its failures (TCP) ------------------------------------------

class ModbusMaster : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(rig.Ready()) << "no channel to the slave"; }
    ModbusRig rig {TModbusSlaveFraming::Tcp};
};

TEST_F(ModbusMaster, WrongPasswordFailsTheLoginAndNoRegisterIsAsked)
{
    // With the wrong password the second login step is refused, so the two requests under function
    // 70 are all the slave sees and the read ends with -6. The accepted user name stays empty, and
    // a later Tunnel call reports the login failure too.
    rig.Services.Settings.Protocol.Password = QStringLiteral("wrong");
    TModbusTCPRTU master;
    TDateTime read;
    EXPECT_EQ(master.ReadClock(read), -6);
    EXPECT_EQ(master.Status(), TunnelStatus::LoginFailed);
    EXPECT_EQ(rig.Functions(), (QList<int> {70, 70}));
    EXPECT_TRUE(rig.Services.Settings.Protocol.AcceptedUserName.isEmpty());
    QByteArray frame("\x01", 1);
    EXPECT_EQ(master.Tunnel(frame, 0), TunnelStatus::LoginFailed);
}

TEST_F(ModbusMaster, ChangedLoginSettingsLogInAgain)
{
    TModbusTCPRTU master;
    TV730TSState state;
    // The first read costs a login and a register request, the second a register request alone:
    // 70, 70, 71, 71. After the login is forgotten the third read has to log in again, although
    // the master object and its channel are the same.
    ASSERT_EQ(master.ReadTSState(state), 0);
    ASSERT_EQ(master.ReadTSState(state), 0);
    EXPECT_EQ(rig.Functions(), (QList<int> {70, 70, 71, 71}));
    // The main window forgets the login when its channel closes.
    rig.Services.ForgetEstablishedLogin();
    ASSERT_EQ(master.ReadTSState(state), 0);
    EXPECT_EQ(rig.Functions().mid(4), (QList<int> {70, 70, 71}));
}

TEST_F(ModbusMaster, EmptyUserLogsInOnlyWhenTheControllerAsks)
{
    rig.Services.Settings.Protocol.UserName.clear();
    rig.Slave.Device.User.clear();
    TModbusTCPRTU master;
    // With an empty user name the master counts as logged in from the start and sends 71 at once.
    // The slave makes it log in first, so the request list shows 71, the two login steps with an
    // empty name, and 71 again.
    EXPECT_TRUE(master.LoggedIn());
    TV730TSState state;
    ASSERT_EQ(master.ReadTSState(state), 0);
    EXPECT_EQ(rig.Functions(), (QList<int> {71, 70, 70, 71}));
    EXPECT_EQ(HexText(rig.Slave.RequestPdus[1]), "46 03 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
}

TEST_F(ModbusMaster, ControllerDroppingEveryLoginEndsAReadAfterABoundedNumberOfFrames)
{
    // Exception 12 makes the master log in again and repeat the request, and here the repeat is
    // refused as well. After two tries of 71 it goes on to function 3 for two more; with two login
    // frames before each of the four tries that makes twelve requests, and then the read gives up.
    rig.Slave.Device.Exceptions[71] = 12;
    rig.Slave.Device.Exceptions[3] = 12;
    TModbusTCPRTU master;
    TDateTime read;
    EXPECT_EQ(master.ReadClock(read), -8);
    EXPECT_EQ(master.Status(), TunnelStatus::ExceptionAnswer);
    // Each function is tried twice, each time after a new login.
    EXPECT_EQ(rig.Functions(), (QList<int> {70, 70, 71, 70, 70, 71, 70, 70, 3, 70, 70, 3}));
}

TEST_F(ModbusMaster, ExceptionCodesGiveTheirResults)
{
    struct Case
    {
        quint8 exception;
        quint8 status;
        int readResult;
        int writeResult;
    };
    const Case cases[] = {
        {13, TunnelStatus::AccessDenied, -13, -13},
        {14, TunnelStatus::WriteProtected, -8, -7},
        {2, TunnelStatus::ExceptionAnswer, -8, -7},
    };
    TModbusTCPRTU master;
    for (const Case& c : cases) {
        // The standard functions and the maker's functions refuse alike, so falling back from one
        // pair to the other cannot rescue the call. Exception 13 gives -13 for reading and
        // writing; 14 and 2 give the operation's own error, -8 or -7.
        rig.Slave.Device.Exceptions[3] = c.exception;
        rig.Slave.Device.Exceptions[71] = c.exception;
        rig.Slave.Device.Exceptions[16] = c.exception;
        rig.Slave.Device.Exceptions[72] = c.exception;
        TDateTime read;
        EXPECT_EQ(master.ReadClock(read), c.readResult) << int(c.exception);
        EXPECT_EQ(master.Status(), c.status);
        EXPECT_EQ(master.WriteClock(true, read), c.writeResult) << int(c.exception);
        EXPECT_TRUE(rig.LogText().contains("Запись времени произведена неудачно."));
    }
}

TEST_F(ModbusMaster, ChangeOfLoginParameters)
{
    TModbusTCPRTU master;
    EXPECT_EQ(master.ChangeAuthParams(QStringLiteral("root"), QStringLiteral("80637"), QStringLiteral("оператор"),
                                      QStringLiteral("новый")),
              0);
    // Names and passwords reach the controller in Windows-1251, one byte for a Cyrillic letter:
    // the eight letters of the new name are these eight bytes. The password is compared as the MD5
    // digest of its five encoded bytes.
    EXPECT_EQ(rig.Slave.Device.User, QByteArray("\xEE\xEF\xE5\xF0\xE0\xF2\xEE\xF0"));
    EXPECT_EQ(rig.Slave.Device.PasswordDigest, TModbusSlaveDevice::Md5("\xED\xEE\xE2\xFB\xE9"));
    const QByteArray change = rig.Slave.RequestPdus.last();
    ASSERT_EQ(change.size(), 66);
    EXPECT_EQ(HexText(change.left(2)), "46 06");
    EXPECT_TRUE(rig.LogText().contains("Запрос смены параметров авторизации."));

    // A proof under a password that is not the controller's is refused.
    rig.Services.Settings.Protocol.UserName = QStringLiteral("оператор");
    rig.Services.Settings.Protocol.Password = QStringLiteral("новый");
    // Two different failures are told apart. Here the settings hold the controller's login, so
    // logging in works and the change itself is refused with -7. In the next call the settings
    // hold a wrong password, so the login fails first and gives -6. Neither call may alter the
    // controller's user.
    EXPECT_EQ(master.ChangeAuthParams(QStringLiteral("оператор"), QStringLiteral("other"), QStringLiteral("x"),
                                      QStringLiteral("y")),
              -7);
    rig.Services.Settings.Protocol.Password = QStringLiteral("old");
    EXPECT_EQ(master.ChangeAuthParams(QStringLiteral("оператор"), QStringLiteral("новый"), QStringLiteral("x"),
                                      QStringLiteral("y")),
              -6);
    EXPECT_EQ(rig.Slave.Device.User, QByteArray("\xEE\xEF\xE5\xF0\xE0\xF2\xEE\xF0"));
}

TEST_F(ModbusMaster, NoSecretReachesTheLog)
{
    TModbusTCPRTU master;
    ASSERT_EQ(master.ChangeAuthParams(QStringLiteral("root"), QStringLiteral("80637"), QStringLiteral("root"),
                                      QStringLiteral("secret-pw")),
              0);
    // The log is lowered in case because toHex yields lower-case digits; bytes logged in upper
    // case would otherwise escape the search. For the same reason the expected message is given in
    // lower case.
    const QString log = rig.LogText().toLower();
    EXPECT_TRUE(log.contains(QStringLiteral("запрос смены параметров авторизации.")));
    for (const char* secret : {"80637", "secret-pw"})
        EXPECT_FALSE(log.contains(QLatin1String(secret))) << secret;
    // Nothing of the challenge, response or blocks, in any hexadecimal form.
    for (const QByteArray& pdu : rig.Slave.RequestPdus) {
        const QByteArray payload = pdu.mid(2, 16);
        EXPECT_FALSE(log.contains(QLatin1String(payload.toHex()))) << HexText(pdu);
        EXPECT_FALSE(log.contains(QLatin1String(payload.toHex(' ')))) << HexText(pdu);
    }
}

TEST_F(ModbusMaster, QuantitiesAreCutToTheLimits)
{
    TModbusTCPRTU master;
    QList<quint16> registers;
    // 300 registers are cut to 125, which is 0x7D in the request; register 1 goes out as address
    // 0. A write of 200 is cut to 123 values: 6 bytes of function, address, quantity and byte
    // count, then 246 bytes of data. Register 223 is the last one written and 224 keeps its zero.
    ASSERT_TRUE(master.Transaction(3, 1, 0, registers, 300));
    EXPECT_EQ(registers.size(), 125);
    EXPECT_EQ(HexText(rig.Slave.RequestPdus.last()), "03 00 00 00 7d");
    QList<quint16> values(200, 0x1234);
    ASSERT_TRUE(master.Transaction(16, 101, 0, values, 200));
    EXPECT_EQ(rig.Slave.RequestPdus.last().size(), 6 + 2 * 123);
    EXPECT_EQ(rig.Registers(101 + 122, 2), (QList<quint16> {0x1234, 0}));
}

TEST_F(ModbusMaster, TunnelFrameBeyondTheTcpLengthFieldIsNotSent)
{
    TModbusTCPRTU master;
    ASSERT_TRUE(master.Login());
    rig.Slave.Device.TunnelHandler = [](const uint8_t*, size_t size) {
        return std::optional(std::vector<uint8_t> {uint8_t(size >> 8), uint8_t(size)});
    };
    // The 16-bit length field counts the unit address, the function code and the frame. 65534
    // bytes would need 65536 and do not fit, so the request list stays at the two login frames.
    // 65533 bytes give exactly 65535; the handler returns the size it received, 0xFFFD, as proof
    // that nothing was cut.
    QByteArray frame(65534, 'q');
    EXPECT_EQ(master.Tunnel(frame, 0), TunnelStatus::NoAnswer);
    EXPECT_TRUE(frame.isEmpty());
    EXPECT_EQ(rig.Slave.RequestPdus.size(), 2);
    // The longest that fits goes out whole, beyond the standard PDU.
    frame = QByteArray(65533, 'q');
    EXPECT_EQ(master.Tunnel(frame, 0), TunnelStatus::Ok);
    EXPECT_EQ(HexText(frame), "ff fd");
}

TEST_F(ModbusMaster, WaitEndsAtOnceOnAbortAndOnClosing)
{
    TModbusTCPRTU master;
    ASSERT_TRUE(master.Login());
    rig.Slave.Faults.Silent = true;
    QByteArray frame;
    QElapsedTimer timer;
    timer.start();
    // The timer can fire only because the master keeps the event loop running while it waits. The
    // abort has to surface as an exception well before the time-out, and afterwards the activity
    // handler is released and the request taken back, so that the next exchange starts clean.
    QTimer::singleShot(50, [&] { rig.Services.RequestAbort(true); });
    EXPECT_THROW(master.Tunnel(frame = "\x01", 0), EVX730AbortUserExcetion);
    EXPECT_LT(timer.elapsed(), kWait);
    EXPECT_FALSE(rig.Services.HasLinkActivityHandler());
    EXPECT_FALSE(rig.Services.AbortRequested());

    timer.restart();
    QTimer::singleShot(50, [&] { rig.Services.SetClosing(true); });
    // Closing ends the wait early too, but as an ordinary NoAnswer and not as an exception.
    EXPECT_EQ(master.Tunnel(frame = "\x01", 0), TunnelStatus::NoAnswer);
    EXPECT_LT(timer.elapsed(), kWait);
}

TEST_F(ModbusMaster, WithoutTheMainWindowNothingIsSentAndFailureIsReported)
{
    TModbusTCPRTU master;
    // The master is made while the services are still in place; the global becomes null before the
    // calls. Tunnel then reports NoAnswer and the clock write its own error -7, without a single
    // request to the slave.
    TScopedGlobal<IMainFormUI*> gone(MainFormUI, nullptr);
    QByteArray frame("\x01", 1);
    EXPECT_EQ(master.Tunnel(frame, 0), TunnelStatus::NoAnswer);
    EXPECT_EQ(master.WriteClock(true, TDateTime(45000)), -7);
    EXPECT_TRUE(rig.Slave.RequestPdus.isEmpty());
}

TEST_F(ModbusMaster, WrongIdentifierOrCrcInThePlainProtocolField)
{
    TModbusTCPRTU master;
    ASSERT_TRUE(master.Login());
    rig.Slave.Device.TunnelHandler = [](const uint8_t* data, size_t size) {
        return std::optional(std::vector<uint8_t>(data, data + size));
    };
    QByteArray frame;
    // A plain TCP answer may carry a CRC: a matching one is accepted.
    rig.Slave.Faults.CrcInProtocolId = true;
    EXPECT_EQ(master.Tunnel(frame = "\x01", 0), TunnelStatus::Ok);
    rig.Slave.Faults.CrcInProtocolId = false;
    // An answer under another transaction identifier is not accepted, so the master waits until
    // its time-out. It is shortened here because the call uses it up.
    rig.Services.Settings.Protocol.RxTimeOut = 200;
    rig.Slave.Faults.WrongTransactionId = true;
    EXPECT_EQ(master.Tunnel(frame = "\x01", 0), TunnelStatus::NoAnswer);
}

TEST_F(ModbusMaster, StatusToResultTable)
{
    // The index is the status. Statuses 1, 2 and 6 yield the value passed as the second argument,
    // here -8, while the others have fixed results. The check after the loop passes -7 to show
    // that the -8 is not fixed.
    const int expected[] = {-12, -8, -8, -3, -6, -13, -8};
    for (quint8 status = 0; status <= 6; ++status)
        EXPECT_EQ(TModbusTCPRTU::StatusToResult(status, -8), expected[status]) << int(status);
    EXPECT_EQ(TModbusTCPRTU::StatusToResult(TunnelStatus::NoAnswer, -7), -7);
}

// ---- Answers the slave does not give: crafted bytes on a fake channel -----

class ModbusAnswers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rig.Services.Settings.Protocol.UserName.clear(); // no login in the way
        rig.Services.Settings.Protocol.RxTimeOut = 100;
        // Nothing connects the fake channel, so the services are told by hand that it is open. The
        // master is made last, once settings and channel are in place.
        rig.Services.ChannelOpen = true;
        rig.Services.AttachChannel(&channel);
        master = std::make_unique<TModbusTCPRTU>();
    }

    // The PDU answered to the next request, in a TCP unit that carries the
    // next transaction identifier.
    void AnswerNext(const QByteArray& pdu)
    {
        // Must be called right before the transaction it answers, since the identifier is the
        // master's counter plus one; the cast turns 65536 into 0. The length field counts the PDU
        // and the unit address 7, and its high byte is fixed at 0, which limits the PDU to 254
        // bytes.
        const quint16 id = quint16(master->TransactionCounter() + 1);
        QByteArray unit = Bytes({id >> 8, id & 0xFF, 0, 0, 0, int(pdu.size() + 1), 7}) + pdu;
        // The bytes arrive once the event loop runs, that is while the master is already waiting
        // for its answer. The unit is captured by copy because this method has returned by then.
        QTimer::singleShot(0, [this, unit] { channel.Arrive(unit); });
    }

    FakeRawChannel channel; // outlives the rig, which detaches it
    TModbusMasterRig rig {TMasterFraming::Tcp};
    std::unique_ptr<TModbusTCPRTU> master;
};

TEST_F(ModbusAnswers, AnswersAreReadOnlyWithinTheirBytes)
{
    struct Case
    {
        const char* name;
        quint8 function;
        int quantity;
        QByteArray answer;
        bool accepted;
        QList<quint16> registers;
    };
    // Bits are unpacked from the lowest upwards: 0b10000101 gives 1, 0, 1, 0, 0, 0, 0, 1 and 0b10
    // gives the last two, 0 and 1. Ten bits need two bytes, so a byte count of 1 is refused. Each
    // refused answer ends as NoAnswer.
    const Case cases[] = {
        {"registers", 3, 2, Bytes({3, 4, 0x12, 0x34, 0xAB, 0xCD}), true, {0x1234, 0xABCD}},
        {"byte count short of the quantity", 3, 2, Bytes({3, 2, 0x12, 0x34}), false, {}},
        // The bytes after a short count are not the answer's, however many.
        {"byte count short, enough bytes follow", 3, 2, Bytes({3, 2, 0x12, 0x34, 0xAB, 0xCD}), false, {}},
        {"bit byte count short, enough bytes follow", 1, 10, Bytes({1, 1, 0b10000101, 0b10}), false, {}},
        {"bytes short of the byte count", 4, 2, Bytes({4, 4, 0x12, 0x34}), false, {}},
        {"bits", 1, 10, Bytes({1, 2, 0b10000101, 0b10}), true, {1, 0, 1, 0, 0, 0, 0, 1, 0, 1}},
        {"bits short", 2, 10, Bytes({2, 1, 0xFF}), false, {}},
        {"other function", 3, 1, Bytes({4, 2, 0, 1}), false, {}},
        {"exception without its code", 3, 1, Bytes({0x83}), false, {}},
    };
    for (const Case& c : cases) {
        AnswerNext(c.answer);
        QList<quint16> registers;
        EXPECT_EQ(master->Transaction(c.function, 1, 0, registers, c.quantity), c.accepted) << c.name;
        EXPECT_EQ(master->Status(), c.accepted ? TunnelStatus::Ok : TunnelStatus::NoAnswer) << c.name;
        if (c.accepted) {
            EXPECT_EQ(registers, c.registers) << c.name;
        }
    }
}

TEST_F(ModbusAnswers, WriteRequestsCarryTheirValues)
{
    struct Case
    {
        quint8 function;
        QList<quint16> values;
        int quantity;
        const char* pdu;
    };
    // Register 10 goes out as address 9. A single coil is sent as ff 00 for any non-zero value,
    // shown with 7. Nine coils take two bytes, lowest bit first: 1, 0, 1, 1 makes 0x0d and the
    // ninth makes 0x01. The last case offers three values with a quantity of 2, and just two are
    // sent.
    const Case cases[] = {
        {5, {7}, 1, "05 00 09 ff 00"},
        {5, {0}, 1, "05 00 09 00 00"},
        {6, {0xBEEF}, 1, "06 00 09 be ef"},
        {15, {1, 0, 1, 1, 0, 0, 0, 0, 1}, 9, "0f 00 09 00 09 02 0d 01"},
        {16, {1, 2, 3}, 2, "10 00 09 00 02 04 00 01 00 02"},
    };
    for (const Case& c : cases) {
        channel.Written.clear();
        AnswerNext(QByteArray(1, char(c.function)) + Bytes({0, 9, 0, 1}));
        QList<quint16> values = c.values;
        EXPECT_TRUE(master->Transaction(c.function, 10, 0, values, c.quantity)) << c.pdu;
        // The first 7 bytes are the TCP header with the unit address; the PDU starts after them.
        EXPECT_EQ(HexText(channel.Written.mid(7)), c.pdu);
    }
}

TEST_F(ModbusAnswers, TransactionIdentifierWrapsToZero)
{
    QList<quint16> registers;
    // Runs the counter up from 0 to its highest 16-bit value with real transactions. The following
    // request must carry the identifier 0 and still accept the answer given under it.
    for (int i = 0; i < 65535; ++i) {
        AnswerNext(Bytes({3, 2, 0, 1}));
        ASSERT_TRUE(master->Transaction(3, 1, 0, registers, 1)) << i;
    }
    EXPECT_EQ(master->TransactionCounter(), 65535);
    channel.Written.clear();
    AnswerNext(Bytes({3, 2, 0, 1}));
    EXPECT_TRUE(master->Transaction(3, 1, 0, registers, 1));
    EXPECT_EQ(HexText(channel.Written.left(2)), "00 00");
}

TEST_F(ModbusAnswers, FtpAccessSendsNothing)
{
    rig.Services.Settings.AccessProtocol = 2;
    QList<quint16> registers;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(master->Transaction(3, 1, 0, registers, 1));
    EXPECT_EQ(master->Status(), TunnelStatus::NoAnswer);
    EXPECT_TRUE(channel.Written.isEmpty());
    // The refusal has to come sooner than the 100 ms answer time-out set in SetUp, so the master
    // may not wait for an answer to a request it did not send.
    EXPECT_LT(timer.elapsed(), 100);
}

} // namespace
