#include "ModbusTCPRTU.h"

#include "ModbusMasterRig.h"
#include "QtTestPrinters.h"

#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

constexpr int kStartMs = 10000;

// pymodbus as a standard Modbus slave (pymodbus_peer.py beside this file),
// run with Debian's interpreter: on TCP it prints its port, on RTU it serves
// the pty end it is given. Killed with the object.
class PymodbusPeer
{
public:
    explicit PymodbusPeer(const QString& device)
    {
        QStringList arguments {QString::fromLocal8Bit(qgetenv("OVX_TEST_SOURCE_DIR"))
                               + QStringLiteral("/modbus/pymodbus_peer.py")};
        if (!device.isEmpty())
            arguments << QStringLiteral("--device") << device;
        m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
        QElapsedTimer timer;
        timer.start();
        // Only a whole line counts: the port may come in more than one piece.
        while (!m_process.canReadLine() && timer.elapsed() < kStartMs && m_process.state() != QProcess::NotRunning)
            m_process.waitForReadyRead(int(std::max<qint64>(1, kStartMs - timer.elapsed())));
        if (m_process.canReadLine())
            m_line = m_process.readLine().trimmed();
    }
    ~PymodbusPeer()
    {
        m_process.kill();
        m_process.waitForFinished(kStartMs);
    }
    PymodbusPeer(const PymodbusPeer&) = delete;
    PymodbusPeer& operator=(const PymodbusPeer&) = delete;

    // "PORT <n>" or "READY"; empty when the peer did not start.
    const QByteArray& Line() const { return m_line; }
    quint16 Port() const { return quint16(m_line.mid(5).toUInt()); }
    QByteArray Errors() { return m_process.readAllStandardError(); }

private:
    QProcess m_process;
    QByteArray m_line;
};

class ModbusWithPymodbus : public ::testing::TestWithParam<TMasterFraming>
{
protected:
    void SetUp() override
    {
        // pymodbus knows no login: the master asks for none.
        rig.Services.Settings.Protocol.UserName.clear();
        const bool rtu = GetParam() == TMasterFraming::Rtu;
        peer = std::make_unique<PymodbusPeer>(rtu ? rig.PeerDevice() : QString());
        ASSERT_FALSE(peer->Line().isEmpty()) << "pymodbus did not start: " << peer->Errors().toStdString();
        ASSERT_TRUE(rtu ? rig.OpenSerial() : rig.ConnectTcp(peer->Port())) << peer->Line().toStdString();
        master = std::make_unique<TModbusTCPRTU>();
    }

    // The whole answer's length, so that an RTU wait ends with the answer.
    int answerLength(int dataBytes) const
    {
        return GetParam() == TMasterFraming::Rtu ? 1 + 1 + dataBytes + 2 : 0;
    }
    QList<quint16> read(quint8 function, int first, int quantity)
    {
        const bool bits = function <= 2;
        QList<quint16> values;
        const int asked = std::min(quantity, bits ? 250 : 125);
        EXPECT_TRUE(master->Transaction(function, first, answerLength(1 + (bits ? (asked + 7) / 8 : 2 * asked)),
                                        values, quantity))
            << int(function) << " status " << int(master->Status());
        return values;
    }
    void write(quint8 function, int first, QList<quint16> values)
    {
        EXPECT_TRUE(master->Transaction(function, first, answerLength(4), values, int(values.size())))
            << int(function) << " status " << int(master->Status());
    }

    TModbusMasterRig rig {GetParam()};
    std::unique_ptr<PymodbusPeer> peer;
    std::unique_ptr<TModbusTCPRTU> master;
};

TEST_P(ModbusWithPymodbus, ReadsMeetTheDatastore)
{
    EXPECT_EQ(read(4, 1, 4), (QList<quint16> {1000, 1001, 1002, 1003}));
    EXPECT_EQ(read(4, 11, 2), (QList<quint16> {1010, 1011}));
    EXPECT_EQ(read(2, 1, 10), (QList<quint16> {1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
    EXPECT_EQ(read(2, 3, 3), (QList<quint16> {0, 1, 0}));
}

TEST_P(ModbusWithPymodbus, WritesMeetTheDatastore)
{
    write(6, 10, {0xBEEF});
    write(16, 11, {1, 2, 0xFFFF});
    EXPECT_EQ(read(3, 9, 5), (QList<quint16> {0, 0xBEEF, 1, 2, 0xFFFF}));

    write(5, 2, {1});
    write(15, 4, {1, 1, 0, 1, 0, 0, 0, 0, 1, 1});
    EXPECT_EQ(read(1, 1, 14), (QList<quint16> {0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0, 1, 1, 0}));
    write(5, 2, {0});
    EXPECT_EQ(read(1, 1, 3), (QList<quint16> {0, 0, 0}));
}

TEST_P(ModbusWithPymodbus, QuantitiesAreCutToTheMastersLimits)
{
    QList<quint16> values;
    for (quint16 i = 0; i < 200; ++i)
        values.append(quint16(i + 1));
    write(16, 101, values);
    const QList<quint16> read300 = read(3, 101, 300);
    ASSERT_EQ(read300.size(), 125);
    EXPECT_EQ(read300[0], 1);
    EXPECT_EQ(read300[122], 123);
    EXPECT_EQ(read300[123], 0); // the 124th register was not written
    EXPECT_EQ(read(2, 1, 400).size(), 250);
}

INSTANTIATE_TEST_SUITE_P(Framings, ModbusWithPymodbus,
                         ::testing::Values(TMasterFraming::Rtu, TMasterFraming::Tcp, TMasterFraming::TcpCrc),
                         [](const auto& info) { return FramingName(info.param); });

} // namespace
