/*
 * Tests the serial channel on a pseudo-terminal pair, so no hardware is needed: the channel opens
 * end B and a plain QSerialPort plays the device on end A. Open takes a device path and line
 * settings, Write is bounded by a deadline, and arrivals are announced through a handler that
 * reads them. The last test covers the step before Open, turning a port name from the settings
 * into a device path.
 */
#include "SerialRawChannel.h"

#include "ProfileIniFile.h"
#include "PtyPair.h"
#include "PumpUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

constexpr int kWait = 3000; // bound of every wait; the steps take milliseconds

TEST(SerialRawChannel, BytesCrossAPtyLineBothWays)
{
    PtyPair pair;
    ASSERT_TRUE(pair.Ready()) << "socat made no pty pair";
    TCommSettings settings;
    settings.Parity = 0;
    settings.StopBits = 0;
    settings.BaudRate = 19200;
    QStringList logged;
    TSerialRawChannel channel;
    ASSERT_TRUE(channel.Open(pair.B(), settings, [&](const QString& line) { logged.append(line); }));
    EXPECT_TRUE(channel.IsOpen());

    QSerialPort peer(pair.A());
    ASSERT_TRUE(peer.open(QIODevice::ReadWrite));
    // The length is given because the request contains zero bytes; without it the array would end
    // after 01 03.
    const QByteArray request("\x01\x03\x00\x00\x00\x04\x44\x09", 8);
    EXPECT_EQ(channel.Write(request, QDeadlineTimer(kWait)), request.size());
    QByteArray atPeer;
    // The bytes may come in several pieces, so they are collected until the count is reached.
    ASSERT_TRUE(PumpUntil([&] {
        atPeer += peer.readAll();
        return atPeer.size() >= request.size();
    }));
    EXPECT_EQ(atPeer, request);

    QByteArray received;
    channel.SetArrivalHandler([&] { received += channel.ReadAll(); });
    peer.write("answer");
    EXPECT_TRUE(PumpUntil([&] { return received == "answer"; }));

    channel.Close();
    EXPECT_FALSE(channel.IsOpen());
    EXPECT_EQ(channel.Write("x", QDeadlineTimer(kWait)), -1);
}

TEST(SerialRawChannel, MissingDeviceOrBadSettingsDoNotOpen)
{
    TSerialRawChannel channel;
    EXPECT_FALSE(channel.Open("/nonexistent/ttyX", TCommSettings {}));
    PtyPair pair;
    ASSERT_TRUE(pair.Ready());
    // Each change spoils one field of otherwise default settings. The device exists, so the
    // refusal comes from that field.
    for (auto change : std::vector<std::function<void(TCommSettings&)>> {
             [](TCommSettings& s) { s.Parity = 5; },
             [](TCommSettings& s) { s.StopBits = 3; },
             [](TCommSettings& s) { s.DataBits = 9; },
             [](TCommSettings& s) { s.BaudRate = 0; },
         }) {
        TCommSettings settings;
        change(settings);
        EXPECT_FALSE(channel.Open(pair.B(), settings));
        EXPECT_FALSE(channel.IsOpen());
    }
}

TEST(SerialRawChannel, PortNamesOfTheSettingsFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("V730Config.ini");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[SerialPorts]\r\nCOM3=/dev/ttyUSB0\r\n");
    // Closed before the settings are read, so that the text has left the file's buffer.
    file.close();
    const TProfileIniFile settings(path);
    struct Row
    {
        const char* Name;
        const char* Device;
    };
    // COMn maps to ttyS(n-1), in either letter case: com12 gives ttyS11. An entry in [SerialPorts]
    // wins, as for COM3. Names of another form pass unchanged, among them COM0 and a name with a
    // trailing newline, which a pattern ending in $ could let through.
    const Row rows[] = {
        {"COM1", "/dev/ttyS0"},     {"COM3", "/dev/ttyUSB0"}, {"com12", "/dev/ttyS11"},
        {"COM255", "/dev/ttyS254"}, {"/dev/pts/4", "/dev/pts/4"}, {"COM0", "COM0"},
        {"COM1x", "COM1x"},         {"ttyS1", "ttyS1"},      {"COM1\n", "COM1\n"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(SerialDeviceOf(row.Name, settings), row.Device) << row.Name;
}

} // namespace
