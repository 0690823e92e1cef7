// Modbus round-trip benchmark: requests of function 3 (4 registers) and of
// function 69 (1,000 bytes each way) from the master over loopback TCP to our
// Modbus test slave, which runs on its own thread. The master's wait wakes on
// the channel's arrivals; beside it, in the same run over the same channel
// and frames, a waiter that pumps events and sleeps 1 ms a pass, as a
// polling wait does. Each figure is the best of several runs; the target is
// five times the sleeping waiter's round trips per second.
//
// Usage: bench_modbus [round trips per run] [runs]

#include "BenchTiming.h"
#include "Globalv.h"
#include "GlobalGuard.h"
#include "MainFormServices.h"
#include "ModbusFrame.h"
#include "ModbusReceiveBuffer.h"
#include "ModbusTCPRTU.h"
#include "SlaveThread.h"
#include "TcpRawChannel.h"
#include "V730Global.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

constexpr double kTarget = 5.0;
constexpr int kTimeOutMs = 5000;
constexpr quint8 kUnit = 1;
constexpr int kTunnelBytes = 1000;

// The main window's services need a window; the benchmark has none.
class TNoView final : public IMainFormView
{
public:
    void SetStatusText(const QString&) override {}
    void AddLogLine(const QString&) override {}
    void SetCommandsEnabled(bool) override {}
    void SetStopEnabled(bool) override {}
    void SetLinkGlyph(int, int) override {}
    int LinkGlyphRoom() const override { return 100; }
    int LinkGlyphWidth() const override { return 16; }
    QWidget* Widget() override { return nullptr; }
};

// One request waited for by pumping events and sleeping 1 ms a pass, over
// the same services, frames and receive buffer as the master.
class TSleepingWaiter
{
public:
    explicit TSleepingWaiter(IMainFormUI& services) : m_services(services) {}

    bool RoundTrip(const QByteArray& pdu)
    {
        ++m_id;
        m_buffer.Start(TModbusFraming::Tcp, m_id, kUnit);
        m_services.SetLinkActivityHandler([this](const TChannelPacket& packet) { m_buffer.Append(packet.Bytes); });
        m_services.SendRaw(TChannelPacket {*ModbusFrame::Frame(TModbusFraming::Tcp, m_id, kUnit, pdu)});
        const QDeadlineTimer deadline(kTimeOutMs);
        while (!m_buffer.IsComplete(0) && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        m_services.SetLinkActivityHandler({});
        return ModbusFrame::CheckAnswer(TModbusFraming::Tcp, m_buffer.Bytes(), m_id, kUnit).has_value();
    }

private:
    IMainFormUI& m_services;
    TModbusReceiveBuffer m_buffer;
    quint16 m_id = 0;
};

// Round trips per second of the best run; 0 when a round trip failed.
double RoundTripsPerSecond(int count, int runs, const std::function<bool()>& roundTrip)
{
    bool failed = false;
    const double ms = BestMs(runs, [&] {
        for (int i = 0; i < count && !failed; ++i)
            failed = !roundTrip();
    });
    return failed ? 0 : count / (ms / 1000.0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    // The sleeping waiter needs over a millisecond a round trip: fewer of them.
    const int sleepingCount = std::max(1, count / 10);

    QTemporaryDir home;
    TScopedExeFolder folder(home.path());
    // The slave echoes tunnel frames.
    TSlaveThread slave([](const uint8_t* data, size_t size) {
        return std::optional(std::vector<uint8_t>(data, data + size));
    });
    TTcpRawChannel channel;
    if (!slave.Listening() || !channel.Connect(QStringLiteral("127.0.0.1"), slave.Port(), QDeadlineTimer(kTimeOutMs))) {
        std::fprintf(stderr, "no connection to the slave\n");
        return 1;
    }
    TNoView view;
    TMainFormServices services(view);
    services.Settings.AccessInterface = 2;
    services.Settings.AccessProtocol = 1;
    services.Settings.Protocol.ModbusAddress = kUnit;
    services.Settings.Protocol.UserName.clear(); // no login
    services.Settings.Protocol.RxTimeOut = kTimeOutMs;
    services.ChannelOpen = true;
    services.AttachChannel(&channel);
    TScopedGlobal<IMainFormUI*> ui(MainFormUI, &services);
    TScopedGlobal<IMainFormProtocol*> protocol(MainFormProtocol, &services);

    TModbusTCPRTU master;
    TSleepingWaiter sleeping(services);
    const QByteArray tunnelFrame(kTunnelBytes, 'q');
    struct TCase
    {
        const char* name;
        std::function<bool()> event;
        QByteArray pdu;
    };
    const TCase cases[] = {
        {"function 3, 4 registers",
         [&] {
             QList<quint16> registers;
             return master.Transaction(3, 1, 0, registers, 4);
         },
         ModbusFrame::ReadPdu(3, 0, 4)},
        {"function 69, 1000 bytes",
         [&] {
             QByteArray frame = tunnelFrame;
             return master.Tunnel(frame, 0) == TunnelStatus::Ok && frame.size() == kTunnelBytes;
         },
         ModbusFrame::RawPdu(ModbusFrame::kTunnel, tunnelFrame)},
    };

    std::printf("Modbus round trips over loopback TCP, slave on its own thread (best of %d runs)\n", runs);
    bool met = true;
    for (const TCase& c : cases) {
        const double event = RoundTripsPerSecond(count, runs, c.event);
        const double slept = RoundTripsPerSecond(sleepingCount, runs, [&] { return sleeping.RoundTrip(c.pdu); });
        const double ratio = slept > 0 ? event / slept : 0;
        met = met && ratio >= kTarget;
        std::printf("  %-24s event wait %9.0f/s   1 ms sleeping waiter %7.0f/s   ratio %5.1f (target >= %.0f)\n",
                    c.name, event, slept, ratio, kTarget);
    }
    services.AttachChannel(nullptr);
    std::printf("%s\n", met ? "target met" : "TARGET MISSED");
    return 0;
}
