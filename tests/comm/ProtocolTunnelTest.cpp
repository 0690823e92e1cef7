/*
 * Runs TProtocolTunnel against a fake main form, from the request section of an ini text to its
 * answer section. Tunnel sends the [r] entries as one tunnel-stream element, waits in the event
 * loop for the answer element and writes its attributes to [a]. Packets must therefore be
 * scheduled with timers before the call, since Tunnel blocks until it returns. Several tests also
 * check that no link activity handler stays installed, including after a failure or an exception.
 */
#include "ProtocolTunnel.h"

#include "FakeMainFormUI.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "V730Exception.h"
#include "V730IniFile.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The [r] entries of the fixture become attributes in section order, and the crc comes last.
const QByteArray DevSnRequest = R"(<tunnel-stream type="new" dev-sn="12345" ttl="600" crc="2CE7" />)";
const QByteArray Answer = R"(<tunnel-stream res="0" crc="F24A" />)";

class ProtocolTunnelTest : public ::testing::Test
{
protected:
    ProtocolTunnelTest()
    {
        mainForm.ProtocolSettings.RxTimeOut = 3000;
        mainForm.ProtocolSettings.Rx2TimeOut = 3000;
        // The leftover old=1 shows whether a run has erased the answer section.
        attributes.SetText("[r]\r\ntype=new\r\ndev-sn=12345\r\nttl=600\r\n[a]\r\nold=1\r\n");
    }

    // Delivers the packets from the event loop, in order, once the wait runs.
    void deliverLater(const QList<QByteArray>& packets)
    {
        // Each packet fires 1 ms after the one before it, which keeps the order. The lambda copies
        // the bytes because the caller's list is gone by the time the timer runs.
        int delay = 1;
        for (const QByteArray& bytes : packets)
            QTimer::singleShot(delay++, [this, bytes] { delivered.append(mainForm.Deliver(bytes)); });
    }

    QStringList answerSection() const { return attributes.ReadSectionValues("a"); }

    FakeMainFormUI mainForm;
    // Declared after mainForm and so destroyed before it: the global's scope ends while the form
    // still exists.
    TScopedGlobal<IMainFormUI*> guard{MainFormUI, &mainForm};
    TV730IniFile attributes;
    TProtocolTunnel tunnel;
    QList<bool> delivered;
};

TEST_F(ProtocolTunnelTest, SendsTheRequestLineAndFillsTheAnswerSection)
{
    // The element is cut inside its name and between attributes, with foreign bytes on both sides.
    deliverLater({"noise<tunnel-str", "eam res=\"0\" ", "crc=\"F24A\" />garbage"});
    EXPECT_EQ(tunnel.Tunnel(attributes), 0);
    EXPECT_EQ(mainForm.SentPackets, QList<QByteArray>({DevSnRequest}));
    EXPECT_EQ(answerSection(), QStringList({"res=0", "crc=F24A"}));
    EXPECT_EQ(delivered, QList<bool>({true, true, true}));
    EXPECT_FALSE(mainForm.HasLinkActivityHandler());
}

TEST_F(ProtocolTunnelTest, RequestsThatAskForNoAnswerReturnAtOnce)
{
    // Types that end in an exclamation mark skip the wait: the call returns well before the 3000
    // ms timeout and [a] keeps its old entry.
    for (const char* type : {"new!", "free!"}) {
        SCOPED_TRACE(type);
        attributes.WriteString("r", "type", type);
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(tunnel.Tunnel(attributes), 0);
        EXPECT_LT(timer.elapsed(), 1000);
        EXPECT_EQ(answerSection(), QStringList({"old=1"}));
        EXPECT_FALSE(mainForm.HasLinkActivityHandler());
    }
    EXPECT_EQ(mainForm.SentPackets.size(), 2);
}

TEST_F(ProtocolTunnelTest, FailuresGiveMinusOne)
{
    struct TCase
    {
        const char* name;
        std::function<void()> arrange;
        QList<QByteArray> packets;
        bool answerErased;
    };
    // A failed send leaves [a] alone, while the failures after it find the section erased, so
    // erasing follows a successful send. The lower-case row is the valid answer but for the case
    // of its crc.
    const QList<TCase> cases = {
        {"send fails", [this] { mainForm.SendResult = false; }, {}, false},
        {"no answer", [] {}, {}, true},
        {"lower-case crc", [] {}, {R"(<tunnel-stream res="0" crc="f24a" />)"}, true},
        {"closing", [this] { mainForm.Closing = true; }, {}, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so what the previous one changed is put back before arrange
        // runs.
        mainForm.SendResult = true;
        mainForm.Closing = false;
        mainForm.ProtocolSettings.RxTimeOut = 100;
        mainForm.ProtocolSettings.Rx2TimeOut = 100;
        attributes.SetText("[r]\r\ntype=free\r\nlink-desc=COM1\r\n[a]\r\nold=1\r\n");
        c.arrange();
        deliverLater(c.packets);
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(tunnel.Tunnel(attributes), -1);
        EXPECT_LT(timer.elapsed(), 2000);
        EXPECT_EQ(answerSection(), c.answerErased ? QStringList() : QStringList({"old=1"}));
        EXPECT_FALSE(mainForm.HasLinkActivityHandler());
    }
}

TEST_F(ProtocolTunnelTest, AnArrivalGivesTheRestOfTheAnswerTheInterFrameTime)
{
    // The first wait alone would last 60 s. Ending within 5 s shows that the arrival switched the
    // deadline to the 50 ms of Rx2TimeOut.
    mainForm.ProtocolSettings.RxTimeOut = 60000;
    mainForm.ProtocolSettings.Rx2TimeOut = 50;
    deliverLater({"<tunnel-stream res="});
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(tunnel.Tunnel(attributes), -1);
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST_F(ProtocolTunnelTest, UserAbortRaisesFromTheWait)
{
    // Fires inside the event loop that Tunnel runs while it waits.
    QTimer::singleShot(5, [this] { mainForm.RequestAbort(true); });
    EXPECT_THROW(tunnel.Tunnel(attributes), EVX730AbortUserExcetion);
    EXPECT_FALSE(mainForm.HasLinkActivityHandler());
}

TEST_F(ProtocolTunnelTest, WithoutTheMainWindowNothingIsSent)
{
    // Hides the fixture's form for this test, which must give -1 without a null access.
    TScopedGlobal<IMainFormUI*> none(MainFormUI, nullptr);
    EXPECT_EQ(tunnel.Tunnel(attributes), -1);
    EXPECT_TRUE(mainForm.SentPackets.isEmpty());
}

} // namespace
