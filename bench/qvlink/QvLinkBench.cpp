// QV link transfer benchmark: a file sent up and fetched back through the
// link (the QV binding inside Modbus function 69 over loopback TCP) to our
// Modbus test slave with the QV test slave behind it, on its own thread, at
// the smallest usual block of 1,000 bytes and the largest of 65,527,
// compression off. Beside the event-woken waits, in the same run over the
// same connection, the binding pauses 1 ms a step, as a polling engine does.
// The target is five times the polling form's throughput at both sizes.
// The library's console log (about a million TRACE lines a run) is muted
// while the link works, as bench_qv does; its log file is written as always
// and the figures go to standard output.
//
// Usage: bench_qvlink [MiB for the event waits, 16] [MiB for the polling form, 16]

#include "GlobalGuard.h"
#include "Globalv.h"
#include "MainFormServices.h"
#include "QvSlave.h"
#include "RecordingMainFormView.h"
#include "SlaveThread.h"
#include "TcpRawChannel.h"
#include "V730Global.h"
#include "V730QVController.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

namespace {

constexpr double kTarget = 5.0;
constexpr int kTimeOutMs = 5000;

struct TFigures
{
    double upMBs = 0;
    double downMBs = 0;
    double roundTripsPerSecond = 0;  // datagrams each way, both directions together
};

bool sameBytes(const QString& a, const QString& b)
{
    QFile fa(a);
    QFile fb(b);
    return fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly) && fa.readAll() == fb.readAll();
}

// One upload and one download of the file; zeros when either failed or the
// file came back changed.
TFigures transfer(TV730QVController& link, const QString& localFolder, qint64 bytes, int blockSize)
{
    QElapsedTimer timer;
    timer.start();
    if (link.SendFile(localFolder, QStringLiteral("/"), QStringLiteral("big.bin"), true) != 0)
        return {};
    const double upSeconds = double(timer.nsecsElapsed()) / 1e9;
    timer.restart();
    if (link.GetFile(localFolder + QStringLiteral("back/"), QStringLiteral("/"), QStringLiteral("big.bin"), true) != 0)
        return {};
    const double downSeconds = double(timer.nsecsElapsed()) / 1e9;
    if (!sameBytes(localFolder + QStringLiteral("big.bin"), localFolder + QStringLiteral("back/big.bin")))
        return {};
    const double mb = double(bytes) / 1e6;
    const double datagrams = 2.0 * double(bytes) / double(blockSize);
    return {mb / upSeconds, mb / downSeconds, datagrams / (upSeconds + downSeconds)};
}

// The library logs to std::cout; the figures are printed with printf and
// stay.
class TMutedConsole
{
public:
    TMutedConsole() { std::cout.setstate(std::ios::badbit); }
    ~TMutedConsole() { std::cout.clear(); }
    TMutedConsole(const TMutedConsole&) = delete;
    TMutedConsole& operator=(const TMutedConsole&) = delete;
};

void writeFile(const QString& path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    QByteArray chunk(1 << 20, '\0');
    for (int i = 0; i < chunk.size(); ++i)
        chunk[i] = char((i * 131 + i / 251) & 0xFF);
    for (qint64 left = bytes; left > 0; left -= chunk.size())
        file.write(chunk.constData(), std::min<qint64>(left, chunk.size()));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const qint64 eventBytes = qint64(argc > 1 ? std::atoi(argv[1]) : 16) << 20;
    const qint64 pollingBytes = qint64(argc > 2 ? std::atoi(argv[2]) : 16) << 20;

    QTemporaryDir home;
    QTemporaryDir controller;
    TScopedExeFolder folder(home.path());
    // The QV slave lives on the slave's thread from here on: only its handler
    // touches it.
    TQvSlave qv(std::filesystem::path(controller.path().toStdString()));
    TSlaveThread slave([&qv](const uint8_t* data, size_t size) { return qv.OnDatagram(data, size); });
    TTcpRawChannel channel;
    if (!slave.Listening() || !channel.Connect(QStringLiteral("127.0.0.1"), slave.Port(), QDeadlineTimer(kTimeOutMs))) {
        std::fprintf(stderr, "no connection to the slave\n");
        return 1;
    }
    TRecordingMainFormView view;
    TMainFormServices services(view);
    services.Settings.AccessInterface = 2;
    services.Settings.AccessProtocol = 1;
    services.Settings.Protocol.ModbusAddress = 1;
    services.Settings.Protocol.UserName.clear(); // no login
    services.Settings.Protocol.RxTimeOut = kTimeOutMs;
    services.Settings.QVMaster.Compression = false;
    services.ChannelOpen = true;
    services.AttachChannel(&channel);
    TScopedGlobal<IMainFormUI*> ui(MainFormUI, &services);
    TScopedGlobal<IMainFormProtocol*> protocol(MainFormProtocol, &services);

    const QString local = home.path() + QStringLiteral("/files/");
    std::printf("QV link transfers over loopback Modbus TCP, slave on its own thread, compression off\n");
    bool met = true;
    for (const int blockSize : {1000, 65527}) {
        services.Settings.QVMaster.MaxPackLength = blockSize;
        TFigures figures[2];
        for (const bool polling : {false, true}) {
            const qint64 bytes = polling ? pollingBytes : eventBytes;
            QDir(local).removeRecursively();
            QDir().mkpath(local + QStringLiteral("back"));
            writeFile(local + QStringLiteral("big.bin"), bytes);
            {
                const TMutedConsole muted;
                // A fresh link negotiates the block size of this run.
                TV730QVController link;
                link.QVMaster().SetStepPause(polling);
                figures[polling] = transfer(link, local, bytes, blockSize);
            }
            std::printf("  block %5d  %-22s %6lld MiB  up %8.2f MB/s  down %8.2f MB/s  %8.0f round trips/s\n",
                        blockSize, polling ? "1 ms pause per step" : "event-woken waits",
                        static_cast<long long>(bytes >> 20), figures[polling].upMBs, figures[polling].downMBs,
                        figures[polling].roundTripsPerSecond);
        }
        const double ratio =
            figures[1].roundTripsPerSecond > 0 ? figures[0].roundTripsPerSecond / figures[1].roundTripsPerSecond : 0;
        met = met && ratio >= kTarget;
        std::printf("  block %5d  ratio %.1f (target >= %.0f)\n", blockSize, ratio, kTarget);
    }
    services.AttachChannel(nullptr);
    std::printf("%s\n", met ? "target met" : "TARGET MISSED");
    return 0;
}
