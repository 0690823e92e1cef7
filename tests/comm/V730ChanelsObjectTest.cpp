/*
 * Tests how a modem connection is dialled, reused, aborted and hung up. The first tests feed
 * packets straight into the answer buffer; the others run the whole dialogue over a pty pair.
 * There a command goes from the modem object through the fake main window to the serial port and
 * on to the fake modem, which records it, and the answer returns through the port's arrival
 * handler and the window's Deliver. The globals for the main window and the wait depth are
 * replaced for each fixture test, because the code under test reaches them directly.
 */
#include "V730ChanelsObject.h"

#include "FakeController.h"
#include "FakeMainFormUI.h"
#include "FakeModem.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "PtyPair.h"
#include "QtTestPrinters.h"
#include "SerialRawChannel.h"
#include "V730Exception.h"
#include "V730Protocol.h"
#include "V730QVController.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// E0 switches the modem's echo off, which matters because an echoed command in front of a result
// word hides it.
const QString kInit = QStringLiteral("ATE0&D2&W");
// The order counts: +++ takes a modem from data mode to command mode, and only there is ATH0
// obeyed instead of being sent to the far side.
const QStringList kHangUp = {QStringLiteral("+++"), QStringLiteral("ATH0")};

// ---- The answer buffer -------------------------------------------------------------

TEST(ModemAnswers, ResultWordOnlyAtTheStartOfACompleteAnswer)
{
    struct TCase
    {
        QList<QByteArray> packets;
        QString word;
        // Whether reading the word also consumes the buffer; an answer without a recognised word
        // stays in it.
        bool emptied;
    };
    // The first two cases show the need for a line end: "\r\nOK" gives nothing yet, while "\r\nO"
    // followed by "K\r\n" gives OK. A speed after CONNECT is cut off.
    const QList<TCase> cases = {
        {{"\r\nOK"}, QString(), false},
        {{"\r\nO", "K\r\n"}, QStringLiteral("OK"), true},
        {{"\r\nCONNECT 115200\r\n"}, QStringLiteral("CONNECT"), true},
        {{"\r\nNO CARRIER\r\n"}, QStringLiteral("NO CARRIER"), true},
        {{"\r\nNO DIALTONE\r\n"}, QStringLiteral("NO DIALTONE"), true},
        {{"\r\nNO ANSWER\r\n"}, QStringLiteral("NO ANSWER"), true},
        {{"\r\nBUSY\r\n"}, QStringLiteral("BUSY"), true},
        {{"\r\nERROR\r\n"}, QStringLiteral("ERROR"), true},
        // An echoed command hides the word behind it.
        {{"ATD123\r\r\nCONNECT\r\n"}, QString(), false},
        {{"RING\r\n"}, QString(), false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.packets.join('|').toStdString());
        TV730ChanelsObject modem;
        for (const QByteArray& packet : c.packets)
            modem.OnReceive(TChannelPacket {packet});
        EXPECT_EQ(modem.ReadResultWord(), c.word);
        // Checked after ReadResultWord, since that call is what empties the buffer.
        EXPECT_EQ(modem.Buffer().isEmpty(), c.emptied);
    }
}

TEST(ModemAnswers, BufferKeepsOnlyTheNewestBytes)
{
    TV730ChanelsObject modem;
    modem.OnReceive(TChannelPacket {QByteArray(TV730ChanelsObject::kBufferLimit, 'x')});
    // The buffer is already full, so these six bytes must push out the six oldest.
    modem.OnReceive(TChannelPacket {"\r\nOK\r\n"});
    EXPECT_EQ(modem.Buffer().size(), TV730ChanelsObject::kBufferLimit);
    EXPECT_TRUE(modem.Buffer().endsWith("\r\nOK\r\n"));
}

// ---- The dialogue over a serial line ---------------------------------------------------

// The main window's side of the line: the port on one end of a pty pair,
// bytes handed to the receive handler as the main window hands them; the fake
// modem on the other end.
class ModemChannelTest : public ::testing::Test
{
protected:
    ModemChannelTest()
    {
        ui.ModemSettings.PhoneNumber = QStringLiteral("5551");
        ui.ModemSettings.ATTimeOut = 100;
        // A command counts as sent only if the port took all of its bytes within a second.
        ui.Transmit = [this](const QByteArray& bytes) {
            return port.Write(bytes, QDeadlineTimer(1000)) == bytes.size();
        };
        port.SetArrivalHandler([this] {
            // Bytes are taken from the port only while a dialogue has its handler installed;
            // otherwise they stay there.
            if (ui.HasLinkActivityHandler())
                ui.Deliver(port.ReadAll());
        });
        TModemChannelServices services;
        // The services open no windows. They log captions in Windows and keep a depth and a flag,
        // so a test can see both what was shown and whether it was closed again.
        services.ShowWait = [this](const QString& caption, bool cancel) {
            Windows.append(QStringLiteral("wait %1%2").arg(caption, cancel ? QStringLiteral(" cancel") : QString()));
            ++WaitDepth;
        };
        services.HideWait = [this] { --WaitDepth; };
        services.ShowDialProgress = [this](int attempt, int attempts, int maximum) {
            Windows.append(QStringLiteral("progress %1/%2 %3").arg(attempt).arg(attempts).arg(maximum));
            ProgressOpen = true;
        };
        services.CloseDialProgress = [this] { ProgressOpen = false; };
        modem.SetServices(services);
        // Two attempts of 2 s would take 4 s. The limits of 3000 and 3500 ms in the tests below
        // rely on that to prove an early end.
        modem.SetDialWaitMs(2000);
    }

    void SetUp() override
    {
        // These checks are in SetUp because a fatal assertion returns from its function, which a
        // constructor does not allow.
        ASSERT_TRUE(pair.Ready());
        ASSERT_TRUE(peer.IsOpen());
        // A pty line carries 8N1 only; the modem's own line is the same.
        TCommSettings line;
        line.Parity = 0;
        line.StopBits = 0;
        ASSERT_TRUE(port.Open(pair.A(), line));
    }

    // The commands the peer saw since the last call.
    QStringList takeCommands()
    {
        QStringList commands = peer.Commands;
        peer.Commands.clear();
        return commands;
    }

    // What has to hold after every dialogue, whether it connected, failed or was aborted: no wait
    // left counted, no window left open, the receive handler removed and the status text cleared.
    void expectEndedCleanly()
    {
        EXPECT_EQ(ModemWaitDepth, 0);
        EXPECT_EQ(WaitDepth, 0);
        EXPECT_FALSE(ProgressOpen);
        EXPECT_FALSE(ui.HasLinkActivityHandler());
        // Fatal on purpose, because last() must not be called on an empty list.
        ASSERT_FALSE(ui.StatusTexts.isEmpty());
        EXPECT_EQ(ui.StatusTexts.last(), QString());
    }

    // The member order matters: peer is built from pair, and the guard that points MainFormUI at
    // ui comes after ui, so it is destroyed while ui still exists.
    PtyPair pair;
    TFakeModem peer {pair.B()};
    TSerialRawChannel port;
    FakeMainFormUI ui;
    TScopedGlobal<IMainFormUI*> uiGuard {MainFormUI, &ui};
    TScopedGlobal<int> depthGuard {ModemWaitDepth, 0};
    TV730ChanelsObject modem;
    QStringList Windows;
    int WaitDepth = 0;
    bool ProgressOpen = false;
};

TEST_F(ModemChannelTest, FirstDialThenTheLineIsReusedUntilTheNumberChanges)
{
    ASSERT_TRUE(modem.EnsureModemChannel());
    // The complete first dial: two hang-up commands, the initialisation, then the number.
    EXPECT_EQ(takeCommands(), kHangUp + QStringList({kInit, QStringLiteral("ATD5551")}));
    EXPECT_EQ(ui.ModemSettings.State, TModemState::Connected);
    EXPECT_EQ(ui.ModemSettings.DialAttempts, 2);
    EXPECT_EQ(modem.LinePhone(), QStringLiteral("5551"));
    ASSERT_EQ(ui.LogLines.size(), 1);
    EXPECT_TRUE(ui.LogLines[0].endsWith(QStringLiteral(": Модем выдал сообщение CONNECT")));
    EXPECT_EQ(Windows, QStringList({QStringLiteral("wait Модем положить трубку"),
                                    QStringLiteral("wait Инициализация модема cancel"),
                                    QStringLiteral("progress 1/2 200")}));
    EXPECT_TRUE(ui.StatusTexts.contains(QStringLiteral("Набор номера: 5551")));
    EXPECT_TRUE(ui.StatusTexts.contains(QStringLiteral("Ожидание сброса связи")));
    expectEndedCleanly();

    ASSERT_TRUE(modem.EnsureModemChannel());
    // With number and address unchanged and the line connected, nothing at all is sent.
    EXPECT_EQ(takeCommands(), QStringList());

    // Another number hangs the line up (twice: the change, then the dial).
    ui.ModemSettings.PhoneNumber = QStringLiteral("5552");
    ASSERT_TRUE(modem.EnsureModemChannel());
    EXPECT_EQ(takeCommands(), kHangUp + kHangUp + QStringList({kInit, QStringLiteral("ATD5552")}));
    EXPECT_EQ(modem.LinePhone(), QStringLiteral("5552"));

    // Another address changes the line too; a line made for the address
    // 0xAAAA is then replaced without the dial's own hang-up.
    ui.ModemSettings.Address = qint16(TV730ChanelsObject::kNoHangUpAddress);
    ASSERT_TRUE(modem.EnsureModemChannel());
    // Still two hang-ups: the line being replaced was made for the earlier address, so the
    // exception applies only to the next change.
    EXPECT_EQ(takeCommands(), kHangUp + kHangUp + QStringList({kInit, QStringLiteral("ATD5552")}));
    EXPECT_EQ(modem.LineAddress(), TV730ChanelsObject::kNoHangUpAddress);
    ui.ModemSettings.PhoneNumber = QStringLiteral("5553");
    ASSERT_TRUE(modem.EnsureModemChannel());
    EXPECT_EQ(takeCommands(), kHangUp + QStringList({kInit, QStringLiteral("ATD5553")}));

    modem.HangUpAndReset();
    EXPECT_EQ(takeCommands(), kHangUp);
    // The free function sends the hang-up commands even though the line has just been reset.
    ModemHangUp();
    EXPECT_EQ(takeCommands(), kHangUp);
    EXPECT_EQ(ui.ModemSettings.State, TModemState::Idle);
    expectEndedCleanly();
}

TEST_F(ModemChannelTest, EachFailureWordEndsTheDialAtOnce)
{
    for (const QString& word : {QStringLiteral("NO CARRIER"), QStringLiteral("ERROR"), QStringLiteral("NO DIALTONE"),
                                QStringLiteral("BUSY"), QStringLiteral("NO ANSWER")}) {
        SCOPED_TRACE(word.toStdString());
        peer.DialAnswer = word;
        // Cleared for each word, because the test expects exactly one log line per dial.
        ui.LogLines.clear();
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(modem.EnsureModemChannel());
        EXPECT_LT(timer.elapsed(), 3000);  // before the two 2 s dial waits
        EXPECT_EQ(ui.ModemSettings.State, TModemState::Idle);
        ASSERT_EQ(ui.LogLines.size(), 1);
        EXPECT_TRUE(ui.LogLines[0].endsWith(QStringLiteral(": Модем выдал сообщение ") + word));
        // mid(2) skips the two hang-up commands. The rest holds a single ATD, so a failure word
        // also cancels the second attempt.
        EXPECT_EQ(takeCommands().mid(2), QStringList({kInit, QStringLiteral("ATD5551")}));
        expectEndedCleanly();
    }
}

TEST_F(ModemChannelTest, ConnectWithSpeedArrivingByteByByte)
{
    peer.ByteByByte = true;
    // Byte by byte, the buffer holds "CONNECT" well before the line end, so the word must wait for
    // the complete answer.
    peer.DialAnswer = QStringLiteral("CONNECT 115200/V42");
    EXPECT_TRUE(modem.EnsureModemChannel());
    EXPECT_EQ(ui.ModemSettings.State, TModemState::Connected);
}

TEST_F(ModemChannelTest, EchoingModemGetsNoOkAndIsNotDialled)
{
    peer.Echo = true;
    EXPECT_FALSE(modem.EnsureModemChannel());
    // The echoed initialisation command stands before OK, so no result word is found and the
    // dialogue stops before any ATD.
    EXPECT_EQ(takeCommands(), kHangUp + QStringList {kInit});
    EXPECT_EQ(ui.ModemSettings.State, TModemState::Idle);
    expectEndedCleanly();
}

TEST_F(ModemChannelTest, SilenceAfterDiallingSpendsBothAttemptsWithoutRedialling)
{
    peer.DialAnswer.clear();
    modem.SetDialWaitMs(200);
    EXPECT_FALSE(modem.EnsureModemChannel());
    // One ATD for two attempts: the second attempt only goes on waiting for the answer to the
    // first.
    EXPECT_EQ(takeCommands(), kHangUp + QStringList({kInit, QStringLiteral("ATD5551")}));
    EXPECT_EQ(Windows.filter(QStringLiteral("progress")),
              QStringList({QStringLiteral("progress 1/2 200"), QStringLiteral("progress 2/2 200")}));
    EXPECT_TRUE(ui.LogLines.isEmpty());
    expectEndedCleanly();
}

TEST_F(ModemChannelTest, NumberWithALineBreakIsNeverSent)
{
    // A carriage return ends an AT command, so this number would reach the modem as a dial
    // followed by a second command. It is refused after the initialisation.
    ui.ModemSettings.PhoneNumber = QStringLiteral("555\rATH");
    EXPECT_FALSE(modem.EnsureModemChannel());
    EXPECT_EQ(takeCommands(), kHangUp + QStringList {kInit});
    expectEndedCleanly();
}

TEST_F(ModemChannelTest, AbortWhileDiallingEndsIdleWithNoWaitCounted)
{
    peer.DialAnswer.clear();
    int depthSeen = 0;
    QTimer cancel;
    cancel.setSingleShot(true);
    cancel.callOnTimeout([&] {
        // Read before the abort is requested, while the dialogue is still waiting; the value 1
        // proves that the timer fired inside the wait.
        depthSeen = ModemWaitDepth;
        ui.RequestAbort(true);
    });
    // Pressed while the dial waits for its word (after two hang-up waits and
    // the initialisation).
    cancel.start(600);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(modem.EnsureModemChannel());
    EXPECT_LT(timer.elapsed(), 3500);  // before the two 2 s dial waits
    EXPECT_EQ(depthSeen, 1);
    // The dialogue uses up the request, so the next operation does not start already aborted.
    EXPECT_FALSE(ui.AbortRequested);
    EXPECT_EQ(ui.ModemSettings.State, TModemState::Idle);
    expectEndedCleanly();
}

TEST_F(ModemChannelTest, FailedLineMakesTheFacadeRaiseNoChannel)
{
    peer.DialAnswer = QStringLiteral("BUSY");
    FakeController controller;
    // Interface 1 is the one for which the facade asks for a modem line before it sends a request.
    controller.AccessInterface = 1;
    TScopedGlobal<IMainFormProtocol*> protocolGuard(MainFormProtocol, &controller);
    TV730ProtocolServices services;
    services.EnsureModemChannel = [this] { return modem.EnsureModemChannel(); };
    // The mirror is reported ready so that the modem line is the only thing that can stop
    // ReadConfiguration.
    services.PrepareMirror = [] { return true; };
    TLinkFactory factory;
    RegisterQVControllerLink(factory);
    TV730Protocol facade(services, factory);
    facade.SelectLink();
    ASSERT_TRUE(facade.HasLink());
    try {
        facade.ReadConfiguration();
        ADD_FAILURE() << "nothing raised";
    } catch (const EVX730Excetion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Невозможно создать канал до контроллера"));
    }
    EXPECT_EQ(ModemWaitDepth, 0);
}

} // namespace
