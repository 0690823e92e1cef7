/*
 * Drives a TCP channel against a real listening socket on the loopback address. The fixture
 * connects the channel and takes the accepted socket as the peer, so a test starts with an open
 * pair and can act from either end. The peer's socket moves data through the event loop, so checks
 * on arrivals poll through PumpUntil. The last test does without the fixture because it needs
 * connects that fail.
 */
#include "TcpRawChannel.h"

#include "PumpUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kWait = 3000; // bound of every wait; the steps take milliseconds

// Pumps events until the condition holds or the bound passes.
class TcpRawChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Port 0 lets the system pick a free port, which serverPort() then reports.
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        ASSERT_TRUE(channel.Connect("127.0.0.1", server.serverPort(), QDeadlineTimer(kWait)));
        ASSERT_TRUE(PumpUntil([&] { return server.hasPendingConnections(); }));
        peer.reset(server.nextPendingConnection());
    }

    QTcpServer server;
    TTcpRawChannel channel;
    // The accepted socket is also a QObject child of server. Declared after it, peer is deleted
    // first and leaves the child list; the opposite order would delete it twice.
    std::unique_ptr<QTcpSocket> peer;
};

TEST_F(TcpRawChannelTest, BytesGoBothWaysAndArrivalsAreAnnounced)
{
    EXPECT_TRUE(channel.IsOpen());
    EXPECT_EQ(channel.PeerPort(), server.serverPort());
    // The length is explicit because the data starts with a zero byte, where a plain string would
    // end.
    const QByteArray request("\x00\x01\x00\x00\x00\x06\x01\x03\x00\x00\x00\x04", 12);
    EXPECT_EQ(channel.Write(request, QDeadlineTimer(kWait)), request.size());
    QByteArray atPeer;
    ASSERT_TRUE(PumpUntil([&] {
        atPeer += peer->readAll();
        return atPeer.size() == request.size();
    }));
    EXPECT_EQ(atPeer, request);

    int arrivals = 0;
    QByteArray received;
    channel.SetArrivalHandler([&] {
        ++arrivals;
        received += channel.ReadAll();
    });
    peer->write("answer");
    ASSERT_TRUE(PumpUntil([&] { return received == "answer"; }));
    // TCP may split the six bytes, so more than one arrival is allowed.
    EXPECT_GE(arrivals, 1);

    // Without a handler the bytes wait in the channel.
    channel.SetArrivalHandler({});
    peer->write("later");
    QByteArray waiting;
    EXPECT_TRUE(PumpUntil([&] {
        waiting += channel.ReadAll();
        return waiting.size() >= 5;
    }));
    EXPECT_EQ(waiting, "later");
}

TEST_F(TcpRawChannelTest, LargeWriteWaitsUntilTheSystemTookEverything)
{
    const QByteArray big(4 * 1024 * 1024, 'x');
    qint64 atPeer = 0;
    // Connected before Write, so events processed during that call already drain the peer.
    QObject::connect(peer.get(), &QTcpSocket::readyRead, [&] { atPeer += peer->readAll().size(); });
    EXPECT_EQ(channel.Write(big, QDeadlineTimer(kWait)), big.size());
    EXPECT_TRUE(PumpUntil([&] { return atPeer == big.size(); }));
}

TEST_F(TcpRawChannelTest, PeerCloseLeavesTheChannelClosedAndWritesFail)
{
    peer->disconnectFromHost();
    ASSERT_TRUE(PumpUntil([&] { return !channel.IsOpen(); }));
    EXPECT_EQ(channel.Write("x", QDeadlineTimer(kWait)), -1);
    channel.Close();
    channel.Close();
    EXPECT_FALSE(channel.IsOpen());
}

TEST(TcpRawChannel, ConnectFailsWithoutListenerOrWhenStopped)
{
    quint16 freePort = 0;
    {
        // The probe's scope ends before the connect, which leaves a port number nobody listens on.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        freePort = probe.serverPort();
    }
    TTcpRawChannel channel;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(channel.Connect("127.0.0.1", freePort, QDeadlineTimer(kWait)));
    EXPECT_LT(timer.elapsed(), kWait);
    EXPECT_FALSE(channel.IsOpen());

    // A non-routable address keeps connecting: the stop check ends the wait.
    int checks = 0;
    timer.restart();
    // The check is true on its first call, since checks becomes 1.
    EXPECT_FALSE(channel.Connect("10.255.255.1", 502, QDeadlineTimer(kWait), [&] { return ++checks > 0; }));
    EXPECT_LT(timer.elapsed(), kWait);
}

} // namespace
