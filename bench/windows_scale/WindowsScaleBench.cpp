// Windows at scale benchmark: a generated controller of N devices (N - 1
// meters of 50 signals, two of each switched off, one serial channel per 32
// meters, and a Modbus master device whose 50-row map declares its 50
// signals: 50 N signals), a TCP server link and an IEC 104 export mapping
// every signal that is on, and a current-values file with a value for every
// signal. Each window is opened offscreen over the fake controller as the
// user opens it (the menu through the window registry; the map editors
// through their property, as the inspector does) on a freshly loaded
// configuration, and timed to its first completed paint (grab()), best of
// the runs, beside the configuration's own load. Then the tag list's tree:
// "*" on the root (expand everything below) and "Свернуть поддерево" on it,
// each with the repaint; and the resident memory after the load and with
// every window open at once. The collapse is timed on a tree expanded
// beforehand without the window knowing, so that a stalled "*" leaves it
// measured.
//
// Targets: each window under 300 ms at 1,000 devices and within 6 times its
// 1,000-device time at 5,000 (linear), expand-all and collapse of the root
// each under 1 s at 5,000 devices, the memory with every window open under 4
// times that of the loaded configuration.
//
// Each N runs in a child process of its own, so that the memory of one size
// is not the other's; a tree command that stalls past a minute ends its
// child, and is printed as such.
//
// Usage: bench_windows_scale [runs] [N ...]   (default: 3 runs, N = 1000 5000)
// OVX_BENCH_WINDOW=<key> (devices, tags, dataview, iec, modbus, exports,
// completeness) times that window alone, for a profiler.

#include "../ScaleConfig.h"
#include "Cp1251.h"
#include "DialogService.h"
#include "EditorWindows.h"
#include "FakeController.h"
#include "FileUtils.h"
#include "FormDataCompleteness.h"
#include "FormDataView.h"
#include "FormExportList.h"
#include "FormTagList.h"
#include "FrameTagsUnit.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "MainMenuModel.h"
#include "MainMenuWindows.h"
#include "TagMapEditors.h"
#include "TagTreeModel.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "V730BlobProperties.h"
#include "V730Config.h"
#include "V730Global.h"
#include "V730LocalCopy.h"
#include "V730ModelInit.h"
#include "V730Property.h"
#include "V730TagList.h"
#include "V730TypedNodes.h"
#include "WQDataModule.h"
#include "WQTagValues.h"
#include "WindowRegistry.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QSignalBlocker>
#include <QTreeView>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kMetersPerChannel = 32;
constexpr int kSignalsPerMeter = 50;
// Each row of the map also adds one signal, so this has to equal kSignalsPerMeter for the total to
// come to 50 per device.
constexpr int kMapRows = 50;
// The meter's signals from this one on are switched off.
constexpr int kFirstOff = 49;
constexpr int kModbusCode = 36;
constexpr double kWindowTargetMs = 300;
constexpr double kLinearFactor = 6;
constexpr double kTreeTargetMs = 1000;
constexpr double kMemoryFactor = 4;
// Used on both sides: the child gives it to TStallWatch as the limit, and the parent prints it in
// place of the figure that was not reached.
constexpr int kStallSeconds = 30;

// ---- The generated configuration ------------------------------------------------

// A meter's signal i (1-based) without its device prefix: the exchange
// state, discrete inputs and measures.
QString meterSignal(int i)
{
    if (i == 1)
        return QStringLiteral("\\EV");
    // Of a meter's 50 signals, number 1 is the exchange state, the six multiples of 8 up to 48 are
    // discrete inputs, and the other 43 are measures. The two that are switched off, 49 and 50,
    // are both measures.
    if (i % 8 == 0)
        return QStringLiteral("\\d$%1\\DI").arg(i);
    return QStringLiteral("\\i$%1\\AI").arg(i);
}

bool putInstallation()
{
    // The controller has no subsystem list: it runs the default subsystems
    // of the shipped types.
    UseShippedTypes(QStringLiteral("sub"));
    QString types = ScaleMeterTypesText();
    types += QStringLiteral("[/devices/types/5]\r\ntype=%1\r\nroottype=%1\r\ndeftype=%1\r\ndescription=Modbus\r\n"
                            "program=modbus\r\norder=5\r\ntagmodel=\r\n")
                 .arg(kModbusCode);
    // The names come from the same meterSignal that fills tags.ini, so the signals the type
    // declares and those the controller lists agree. Changing one without the other would make the
    // reconciled list differ from 50 signals per device.
    QString model = QStringLiteral("[/Tags]\r\n");
    for (int i = 1; i <= kSignalsPerMeter; ++i)
        model += QStringLiteral("dev$%s") + meterSignal(i) + QStringLiteral("=1\r\n");
    // The chain stops at the first file that cannot be written, and the false it returns makes the
    // TSizeRun constructor end the child with exit code 1.
    return PutInstallationFile(QStringLiteral("devices/types.ini"), types) && PutInstallationFile(QStringLiteral("devices/m50"), model)
           && PutInstallationFile(QStringLiteral("links/types.ini"),
                       QStringLiteral("[/links/types/1]\r\ntype=1\r\nroottype=1\r\ndeftype=1\r\ndescription=TCP сервер\r\n"
                                      "[/links/types/3]\r\ntype=3\r\nroottype=3\r\ndeftype=3\r\ndescription=Порт\r\n"))
           && PutInstallationFile(QStringLiteral("exports/types.ini"),
                       QStringLiteral("[/exports/types/1]\r\ntype=4\r\nroottype=4\r\ndeftype=4\r\n"
                                      "description=МЭК 60870-5-104\r\n"));
}

struct TShape
{
    int Devices = 0;
    int Meters = 0;
    int Channels = 0;
    int ModbusLink = 0;
    int ServerLink = 0;
    int ModbusId = 0;
};

// Lays out the ids that putController writes and mapProperty looks up. For 1,000 devices: meters 1
// to 999, the Modbus device 1000, serial channels 1 to 32, then link 33 for the Modbus device and
// link 34 for the server.
TShape shapeOf(int devices)
{
    TShape s;
    s.Devices = devices;
    s.Meters = devices - 1;
    // Division rounded up, so a last group of fewer than 32 meters still gets a channel: (999 +
    // 31) / 32 = 32, and that last channel serves 999 - 31 * 32 = 7 meters.
    s.Channels = (s.Meters + kMetersPerChannel - 1) / kMetersPerChannel;
    s.ModbusLink = s.Channels + 1;
    s.ServerLink = s.Channels + 2;
    s.ModbusId = devices;
    return s;
}

QByteArray cp1251(const QString& text)
{
    return Encode1251(text);
}

// A controller time for the signal: days, hours and seconds apart, some with
// microseconds.
QString stampOf(int number, int shift)
{
    // UTC keeps the steps even, with no jump for summer time. Number 3 with shift 0 lies 3 * 37 =
    // 111 seconds after the base, at 00:01:51, and as a multiple of 3 it also gets the suffix
    // :000003.
    const QDateTime base(QDate(2026, 12, 1), QTime(0, 0), Qt::UTC);
    const QDateTime at = base.addSecs(qint64(number) * 37 + shift);
    QString text = at.toString(QStringLiteral("yyyyMMddHHmmss"));
    if (number % 3 == 0)
        text += QStringLiteral(":%1").arg(number % 1000000, 6, 10, QLatin1Char('0'));
    return text;
}

// Writes the controller's files in one pass over the devices, so that a signal's number is the
// same in tags.ini and in the three sections of the export. Signal i of meter id gets (id - 1) *
// 50 + i, and the Modbus rows follow the last meter, ending at 50 times the number of devices.
void putController(FakeController& controller, const TShape& s)
{
    PutScaleControllerDescriptor(controller);
    QString links = QStringLiteral("[/links/list]\r\nnextid=%1\r\n").arg(s.ServerLink + 1);
    for (int k = 1; k <= s.ServerLink; ++k) {
        // The server is the last link and has type 1. The others, the Modbus device's among them,
        // have type 3; both types are declared in the links/types.ini that putInstallation writes.
        const bool server = k == s.ServerLink;
        links += QStringLiteral("[/links/list/%1]\r\ntype=%2\r\norder=%1\r\ndescription=%3 %1\r\nenabled=1\r\n")
                     .arg(k)
                     .arg(server ? 1 : 3)
                     .arg(server ? QStringLiteral("Сервер") : QStringLiteral("Канал"));
        controller.PutFile(QStringLiteral("/usr/moravel/cfg/links/%1.ini").arg(k),
                           server ? QStringLiteral("[/links/cfg/%1]\r\nport=2404\r\n").arg(k).toLatin1()
                                  : QStringLiteral("[/links/cfg/%1]\r\nspeed=9600\r\ndatabits=8\r\nparity=N\r\n"
                                                   "stopbits=1\r\n")
                                        .arg(k)
                                        .toLatin1());
    }
    controller.PutFile(QStringLiteral("/usr/moravel/cfg/links/list.ini"), cp1251(links));

    QString devices = QStringLiteral("[/devices/list]\r\nnextid=%1\r\n").arg(s.Devices + 1);
    QString tagsOn = QStringLiteral("[/Tags]\r\n");
    QString tagsOff = QStringLiteral("[/TagsOff]\r\n");
    QString values;
    QString address = QStringLiteral("[/exports/cfg/1/Address]\r\n");
    QString format = QStringLiteral("[/exports/cfg/1/FrameFormat]\r\n");
    QString mapped = QStringLiteral("[/exports/cfg/1/Tags]\r\n");
    int number = 0;
    // Adds one signal to each text that mentions it. A switched-off signal goes to TagsOff and
    // still takes a number and a current value, but gets no export entry, so the export's numbers
    // have gaps: 49 and 50 for the first meter, 99 and 100 for the second.
    auto addSignal = [&](const QString& name, bool on, bool event) {
        ++number;
        (on ? tagsOn : tagsOff) += QStringLiteral("%1=%2\r\n").arg(number).arg(name);
        // An exchange state is 4 when its number divides by 7, else 0; meter 7's has number 301 =
        // 43 * 7 and gets 4. Other values run from 0 to 249.75 in steps of a quarter and start
        // over at each thousand, so number 1010 gives 2.5.
        const QString value = event ? QString::number(number % 7 == 0 ? 4 : 0) : QString::number(number % 1000 * 0.25);
        values += QStringLiteral("<tag N=\"%1\" V=\"%2\" S=\"%3\" R=\"%4\"/>\r\n")
                      .arg(name, value, stampOf(number, 0), stampOf(number, 1));
        if (on) {
            // The signal's own number serves as its address, which keeps the addresses free of
            // duplicates.
            address += QStringLiteral("%1=%2\r\n").arg(number).arg(number);
            format += QStringLiteral("%1=%2\r\n").arg(number).arg(event ? 30 : 36);
            mapped += QString::number(number) + QStringLiteral("\r\n");
        }
    };
    for (int id = 1; id <= s.Meters; ++id) {
        // The meters take types 2, 3, 4, 1 in turn through id % 4 + 1, which leaves type 5 to the
        // Modbus device.
        devices += QStringLiteral("[/devices/list/%1]\r\ntype=%2\r\norder=%1\r\ndescription=Meter %1\r\nenabled=1\r\n")
                       .arg(id)
                       .arg(id % 4 + 1);
        // Meters 1 to 32 get link 1, meter 33 gets link 2, and meter 999 gets 998 / 32 + 1 = 32.
        // This has to agree with the rounding in shapeOf, or the last meters would point at the
        // Modbus link.
        controller.PutFile(QStringLiteral("/usr/moravel/cfg/devices/%1.ini").arg(id),
                           QStringLiteral("[/devices/cfg/%1]\r\nlinkname=/links/cfg/%2\r\naddress=%1\r\n"
                                          "NetAddress=%1\r\nSerialNumber=%3\r\npassword=000000\r\ntimeout=1000\r\n")
                               .arg(id)
                               .arg((id - 1) / kMetersPerChannel + 1)
                               .arg(100000 + id)
                               .toLatin1());
        for (int i = 1; i <= kSignalsPerMeter; ++i)
            addSignal(QStringLiteral("dev$%1").arg(id) + meterSignal(i), i < kFirstOff, i == 1);
    }
    devices += QStringLiteral("[/devices/list/%1]\r\ntype=5\r\norder=%1\r\ndescription=Modbus %1\r\nenabled=1\r\n")
                   .arg(s.ModbusId);
    QString modbus = QStringLiteral("[/devices/cfg/%1]\r\nlinkname=/links/cfg/%2\r\nnetaddress=1\r\n"
                                    "ProtocolType=0\r\n\r\n[/devices/cfg/%1/MBMap]\r\nMBMapEditorVersion=2\r\n")
                         .arg(s.ModbusId)
                         .arg(s.ModbusLink);
    for (int row = 1; row <= kMapRows; ++row) {
        // The same suffix is the row's TagName and the end of the name listed in tags.ini, so that
        // the map's row and the signal meet. The rows take registers 2, 4 and so on up to 100.
        const QString suffix = QStringLiteral("\\r$%1\\AI").arg(row);
        modbus += QStringLiteral("\r\n[/devices/cfg/%1/MBMap/%2]\r\nMapArea=3\r\nMapType=1\r\nTagName=%3\r\n"
                                 "Reg=%4\r\nRegCount=1\r\nBit=-1\r\n")
                      .arg(s.ModbusId)
                      .arg(row)
                      .arg(suffix)
                      .arg(row * 2);
        addSignal(QStringLiteral("dev$%1").arg(s.ModbusId) + suffix, true, false);
    }
    controller.PutFile(QStringLiteral("/usr/moravel/cfg/devices/%1.ini").arg(s.ModbusId), cp1251(modbus));
    controller.PutFile(QStringLiteral("/usr/moravel/cfg/devices/list.ini"), cp1251(devices));
    // The two sections were collected apart because the signals that are on and off alternate
    // meter by meter; here they become one file.
    controller.PutFile(QStringLiteral("/usr/moravel/cfg/tags.ini"), cp1251(tagsOn + QStringLiteral("\r\n") + tagsOff));
    controller.PutFile(QStringLiteral("/tmp/tags.xml"), cp1251(values));
    controller.PutFile(QStringLiteral("/usr/moravel/cfg/exports/list.ini"),
                       cp1251(QStringLiteral("[/exports/list]\r\nnextid=2\r\n[/exports/list/1]\r\ntype=1\r\n"
                                             "order=1\r\ndescription=МЭК 104\r\nenabled=1\r\n")));
    controller.PutFile(QStringLiteral("/usr/moravel/cfg/exports/1.ini"),
                       cp1251(QStringLiteral("[/exports/cfg/1]\r\nname=iec\r\nlinkname=/links/cfg/%1\r\nDevNum=1\r\n")
                                  .arg(s.ServerLink)
                              + address + format + mapped));
}

// Reads every link, device and export and the reconciled signal list, as
// reading the configuration does; the number of signals.
int loadAll(TV730Config& config)
{
    // EnsureLoaded is called on each item because a count alone need not read the items' own
    // files. The signal list comes last, when the devices it is reconciled with are loaded. The
    // result counts the switched-off signals too.
    for (TV730TypedDynList* list : {config.GetLinks(), config.GetDevices(), config.GetExports()}) {
        for (int i = 0; i < list->GetCount(); ++i)
            list->GetItem(i)->EnsureLoaded();
    }
    return config.GetTagList()->GetCount();
}

// ---- Measuring -----------------------------------------------------------------

double residentMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // Takes the number from a line such as "VmRSS:  204800 kB" and divides by 1024, which gives
    // 200. A missing file or line gives 0. The whole text is read at once because files under
    // /proc report a size of zero.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

// Boxes are counted and shown on stderr (a window that could not load says
// why there); a dialog runs the script given for it.
class TBenchPresenter final : public IDialogPresenter
{
public:
    // Good for one dialog: ExecDialog takes it out before running it, so it has to be set again
    // for each dialog that is to be shown.
    std::function<int(QDialog&)> OnDialog;
    int Boxes = 0;

    int MessageBox(const TMessageBoxRequest& request) override
    {
        // The run goes on after a box, which gets the answer for cancel. The count ends up in the
        // parent's table, where a number other than 0 tells that some window had something to
        // report.
        ++Boxes;
        std::fprintf(stderr, "box: %s\n", qPrintable(request.Text));
        return CancelAnswer(request.Flags);
    }
    int ExecDialog(QDialog& dialog) override
    {
        // A dialog that nobody prepared for is turned down without being shown, so that it cannot
        // block the run.
        if (!OnDialog)
            return QDialog::Rejected;
        // The script is moved out and the slot cleared before the call, because the script may
        // open another dialog: measureMemory opens the Modbus editor from inside the IEC one. The
        // inner open sets OnDialog anew while the outer script is still running from this local
        // copy.
        const auto script = std::move(OnDialog);
        OnDialog = nullptr;
        return script(dialog);
    }
};

// Ends the process when a command runs past its limit: the stall is the
// figure, and nothing after it could be measured.
class TStallWatch
{
public:
    // The command under watch keeps the main thread busy, so the limit is kept by a thread of its
    // own, from construction until the end of the scope.
    TStallWatch(const char* what, int seconds) : m_thread([this, what, seconds] {
        std::unique_lock lock(m_mutex);
        // The predicate is tested before waiting and after each wake-up, so a command that
        // finishes before the thread gets here is not missed, and a spurious wake-up does not
        // count as the end.
        if (!m_done.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_finished; })) {
            // The line has three words, so runChild stores it under "stall expand" or "stall
            // collapse", the key that cell looks for when the figure itself is absent.
            std::printf("stall %s %d\n", what, seconds);
            // _exit does not write out the stdio buffers, so without this flush the line would be
            // lost. It also skips destructors, which would have to wait for the stalled main
            // thread. Exit code 0 lets the parent keep the figures printed so far.
            std::fflush(stdout);
            _exit(0);
        }
    })
    {
    }
    ~TStallWatch()
    {
        {
            // Set under the mutex, so that the change cannot slip in between the thread's test of
            // the flag and its going to sleep, which would lose the notification.
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_one();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    // Has to stay the last member: members are initialised in the order of declaration, and the
    // thread uses the mutex, the condition and the flag as soon as it starts.
    std::thread m_thread;
};

struct TWindow
{
    const char* Key;
    const char* Label;
    const char* MenuItem;   // empty for a map editor
    const char* ClassName;
    const char* Argument;
};

// The order matters to measureMemory, which opens the windows one over the other in this sequence.
// The keys are the names accepted by OVX_BENCH_WINDOW and part of the lines the parent reads, so
// they must hold no spaces.
const TWindow kWindows[] = {
    {"devices", "\"Список устройств\"", "mnuDeviceList", "TfrmDeviceList", ""},
    {"tags", "\"Список тегов\"", "mnuTags", "TfrmTags", "0"},
    {"dataview", "\"Просмотр данных\"", "mnuDataView", "TfrmDataView", ""},
    {"iec", "IEC 104 map editor", "", "TfrmIECConfig", ""},
    {"modbus", "Modbus master map", "", "TfrmMBMasterTagMap", ""},
    {"exports", "export tasks", "mnuExports", "TfrmExportList", ""},
    {"completeness", "completeness", "ButtonDataCompleteness", "TFrmDataCompleteness", ""},
};

void pumpDeletes()
{
    // Run is called straight from main and no event loop is running, so objects given to
    // deleteLater would stay alive. Deleting them here keeps a closed window out of the next time
    // and memory figures.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// One size, in this process: prints "key value" lines for the parent.
class TSizeRun
{
public:
    TSizeRun(int devices, int runs) : m_shape(shapeOf(devices)), m_runs(runs)
    {
        // The main window takes ownership of the area, which is why no destructor here deletes it.
        window.setCentralWidget(area);
        menu.SetOwner(&window);
        // In place before the first factory is registered, so that the menu's commands can follow
        // the registrations below.
        registry.SetOnFactoriesChanged([this] { BindWindowCommands(menu, registry, busy); });
        registry.RegisterWindowFactory(QStringLiteral("TfrmDeviceList"),
                                       [](const TWindowRequest&) { return OpenDeviceList(); });
        registry.RegisterWindowFactory(QStringLiteral("TfrmTags"),
                                       [](const TWindowRequest& request) { return OpenTagList(request.Argument); });
        registry.RegisterWindowFactory(QStringLiteral("TfrmDataView"),
                                       [](const TWindowRequest&) { return CreateDataViewWindow(); });
        registry.RegisterWindowFactory(QStringLiteral("TfrmExportList"),
                                       [](const TWindowRequest&) { return OpenExportList(); });
        registry.RegisterWindowFactory(QStringLiteral("TFrmDataCompleteness"),
                                       [](const TWindowRequest&) { return CreateDataCompletenessWindow(); });
        RegisterEditorWindows(*area);
        RegisterTagMapEditors();
        // A fixed size makes the runs paint the same area, so their times can be compared.
        window.resize(1400, 900);
        window.show();
        if (!putInstallation()) {
            std::fprintf(stderr, "cannot write the installation's type files\n");
            std::exit(1);
        }
        putController(controller, m_shape);
    }

    // The windows go first because they work on the configuration, and the configuration goes
    // before the wait for the removal of local copies. The temporary home and the fake controller
    // are members and outlive this body.
    ~TSizeRun()
    {
        closeAll();
        m_config.reset();
        AwaitLocalCopyRemovals();
    }

    // Prints the load first, then the memory, the windows and the tree. The tree comes last
    // because a stall there ends the process, and what was printed before it is still used.
    void Run()
    {
        double load = 1e300;
        for (int run = 0; run < m_runs; ++run) {
            closeAll();
            m_config.reset();
            AwaitLocalCopyRemovals();
            m_config = std::make_unique<TV730Config>();
            // Started after the old configuration is gone and the new one constructed, so the
            // figure covers loadAll alone.
            QElapsedTimer timer;
            timer.start();
            m_signals = loadAll(*m_config);
            load = std::min(load, double(timer.nsecsElapsed()) / 1e6);
        }
        // With 1,000 devices this comes to 999 * 2 = 1,998, since the Modbus device has no signal
        // switched off.
        int off = 0;
        for (int i = 0; i < m_config->GetTagList()->GetCount(); ++i)
            off += m_config->GetTagList()->GetTag(i)->GetEnabled() ? 0 : 1;
        std::printf("signals %d\noff %d\nlinks %d\nload %.1f\n", m_signals, off, m_config->GetLinks()->GetCount(),
                    load);
        std::fflush(stdout);

        // The variable reaches the child through the inherited environment. With a window named
        // there, the memory and tree steps are left out, and the parent shows their figures as "-"
        // and their targets as not measured.
        const QString only = qEnvironmentVariable("OVX_BENCH_WINDOW");
        if (only.isEmpty())
            measureMemory();
        for (const TWindow& each : kWindows) {
            if (!only.isEmpty() && only != QLatin1String(each.Key))
                continue;
            double best = 1e300;
            for (int run = 0; run < m_runs; ++run) {
                // Each run starts from a newly loaded configuration, so no run profits from what
                // an earlier window has already read or built. The reload is not part of openMs.
                fresh();
                best = std::min(best, openMs(each));
            }
            std::printf("win %s %.1f\n", each.Key, best);
            std::fflush(stdout);
        }
        // Printed ahead of the tree commands, so the count is there even if one of them stalls;
        // boxes shown during those commands are not in it.
        std::printf("boxes %d\n", presenter.Boxes);
        std::fflush(stdout);
        if (only.isEmpty())
            measureTree();
    }

private:
    void fresh()
    {
        closeAll();
        // Cleared before the configuration is destroyed, so the global does not point at a deleted
        // object. It is set again once the new configuration is fully loaded.
        CurrentConfig = nullptr;
        m_config.reset();
        AwaitLocalCopyRemovals();
        m_config = std::make_unique<TV730Config>();
        loadAll(*m_config);
        CurrentConfig = m_config.get();
    }

    void closeAll()
    {
        // Closes the windows in the area and then carries out the deletions they have posted; the
        // two steps are needed together before the configuration under the windows is replaced.
        area->closeAllSubWindows();
        pumpDeletes();
    }

    TV730BlobProperty& mapProperty(const TWindow& each)
    {
        // The IEC editor belongs to the first and sole export, the Modbus editor to the device
        // whose name is the highest id. A missing node and a property of another class both end as
        // null here and stop the child.
        TV730TypedDynListNode* node = QLatin1String(each.Key) == QLatin1String("iec")
                                          ? m_config->GetExports()->GetItem(0)
                                          : m_config->GetDevices()->FindByName(QString::number(m_shape.ModbusId));
        auto* property = dynamic_cast<TV730BlobProperty*>(
            node ? node->FindProperty(QLatin1String(each.Key) == QLatin1String("iec") ? QStringLiteral("Config")
                                                                                       : QStringLiteral("ModbusMap"))
                 : nullptr);
        if (!property) {
            std::fprintf(stderr, "the property of %s is missing\n", each.Label);
            std::exit(1);
        }
        return *property;
    }

    // Opens the window and paints it; then, still open, runs the next step.
    QWidget* open(const TWindow& each, const std::function<void(QWidget&)>& whileOpen)
    {
        // Two ways to open, with different lifetimes. A menu window stays open after this returns
        // and is handed back. A map editor is modal, exists only while the presenter's script
        // runs, and gives nullptr; whatever needs it open has to happen in whileOpen.
        if (*each.MenuItem != 0) {
            menu.Click(QString::fromLatin1(each.MenuItem));
            QWidget* window =
                registry.Instance(QString::fromLatin1(each.ClassName), QString::fromLatin1(each.Argument));
            if (!window) {
                std::fprintf(stderr, "%s did not open\n", each.Label);
                std::exit(1);
            }
            // Renders the window at once, without waiting for a paint event, so the first full
            // paint falls inside the measured time.
            window->grab();
            whileOpen(*window);
            return window;
        }
        // Tells a dialog that was shown from an Edit that came back without opening one.
        bool shown = false;
        // Capturing by reference is sound here because the script runs inside the Edit call below,
        // while these locals still exist. It answers Rejected, so the editor closes as if
        // cancelled.
        presenter.OnDialog = [&](QDialog& dialog) {
            dialog.show();
            dialog.grab();
            shown = true;
            whileOpen(dialog);
            return int(QDialog::Rejected);
        };
        mapProperty(each).Edit(area);
        if (!shown) {
            std::fprintf(stderr, "%s did not open\n", each.Label);
            std::exit(1);
        }
        return nullptr;
    }

    double openMs(const TWindow& each)
    {
        QElapsedTimer timer;
        double ms = 0;
        timer.start();
        // The time is read in the callback, right after the paint. Reading it after open would add
        // the closing of a modal editor to the figure.
        open(each, [&](QWidget&) { ms = double(timer.nsecsElapsed()) / 1e6; });
        closeAll();
        return ms;
    }

    // Every window open at once: the map editors are modal, so the second
    // opens from inside the first and the memory is read inside both.
    void measureMemory()
    {
        fresh();
        // Gives freed heap memory back to the system, so that leftovers of the load are not
        // counted as resident. The same is done before each later reading, which keeps the figures
        // comparable.
        malloc_trim(0);
        const double loaded = residentMB();
        double all = 0;
        // Recursion instead of a loop, since a map editor is open only during its callback. The
        // three menu windows open in turn, then the IEC editor; the Modbus editor opens inside its
        // callback, the last two windows inside that one, and the final reading is taken at index
        // 7 with all seven open.
        std::function<void(size_t)> openFrom = [&](size_t i) {
            if (i == std::size(kWindows)) {
                malloc_trim(0);
                all = residentMB();
                return;
            }
            // The reading comes before the next window is opened, so the figures are cumulative:
            // rss_with_iec includes the three windows before it. The difference between
            // neighbouring figures is what one window adds.
            open(kWindows[i], [&, i](QWidget&) {
                malloc_trim(0);
                std::printf("rss_with_%s %.1f\n", kWindows[i].Key, residentMB());
                // Exactly one of the two calls to openFrom runs for a window: this one, inside the
                // callback, for a map editor, or the one after open for a menu window.
                if (*kWindows[i].MenuItem == 0)
                    openFrom(i + 1);
            });
            if (*kWindows[i].MenuItem != 0)
                openFrom(i + 1);
        };
        openFrom(0);
        closeAll();
        std::printf("rss_loaded %.1f\nrss_all %.1f\n", loaded, all);
        std::fflush(stdout);
    }

    void measureTree()
    {
        fresh();
        menu.Click(QStringLiteral("mnuTags"));
        auto* tags = dynamic_cast<TfrmTags*>(registry.Instance(QStringLiteral("TfrmTags"), QStringLiteral("0")));
        if (!tags) {
            std::fprintf(stderr, "the tag list did not open\n");
            std::exit(1);
        }
        // The first paint is done here so that it does not fall into the time of the collapse.
        tags->grab();
        TframeTags& frame = *tags->Frame();
        QTreeView& view = *frame.tlTags();
        const QModelIndex root = view.model()->index(0, 0);
        view.setFocus();
        {
            // The window does not learn of these expansions.
            const QSignalBlocker quiet(view);
            // With no depth given, this goes down through all the levels below the root.
            view.expandRecursively(root);
        }
        // The collapse command works from the current row, so the root has to be current. The same
        // holds for the key sent later, which is why it is set again after the collapse.
        view.setCurrentIndex(root);
        double collapse = 0;
        {
            // The inner scope ends the watch as soon as the command is done, so the two commands
            // each get the full limit and the printing is not under watch.
            TStallWatch watch("collapse", kStallSeconds);
            QElapsedTimer timer;
            timer.start();
            frame.mnuCollapseSubtree()->trigger();
            view.viewport()->grab();
            collapse = double(timer.nsecsElapsed()) / 1e6;
        }
        std::printf("collapse %.1f\n", collapse);
        std::fflush(stdout);
        view.setCurrentIndex(root);
        double expand = 0;
        {
            TStallWatch watch("expand", kStallSeconds);
            QElapsedTimer timer;
            timer.start();
            // The key goes directly to the view with sendEvent, which returns when it has been
            // handled. A posted event would need a running event loop, and the timer would stop
            // before the work was done.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Asterisk, Qt::NoModifier, QStringLiteral("*"));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Asterisk, Qt::NoModifier, QStringLiteral("*"));
            QCoreApplication::sendEvent(&view, &press);
            QCoreApplication::sendEvent(&view, &release);
            view.viewport()->grab();
            expand = double(timer.nsecsElapsed()) / 1e6;
        }
        // The number of expanded nodes shows whether the key really opened the tree; a short time
        // alone would not tell.
        std::printf("expand %.1f\nexpanded %lld\n", expand, qlonglong(frame.ExpandedIds().size()));
        std::fflush(stdout);
        closeAll();
    }

    TShape m_shape;
    int m_runs;
    int m_signals = 0;
    // The order of the members from here on sets their lifetimes. The scoped globals point at the
    // controller and the presenter, so they come after them and are destroyed earlier.
    TTempHome home;
    FakeController controller;
    TScopedGlobal<IMainFormProtocol*> protocol{MainFormProtocol, &controller};
    TScopedGlobal<bool> remote{LocalConfigMode, false};
    TScopedGlobal<bool> exclusive{ExclusiveMode, false};
    TScopedGlobal<TV730Config*> current{CurrentConfig, nullptr};
    TBenchPresenter presenter;
    TScopedDialogPresenter installPresenter{presenter};
    QMainWindow window;
    QMdiArea* area = new QMdiArea;
    TMainMenuModel menu;
    TWindowRegistry registry{window, *area};
    bool busy = false;
    // Declared last and so destroyed first; the destructor has normally emptied it by then, after
    // closing the windows.
    std::unique_ptr<TV730Config> m_config;
};

// ---- The parent: one child per size, then the comparison --------------------------

using TFigures = std::map<QString, double>;

// Runs this same program with --size and collects its figures. A stall counts as a normal end,
// while a crash or an exit code other than 0 stops the whole benchmark.
TFigures runChild(const QString& program, int runs, int devices)
{
    QProcess child;
    // The child's messages go straight to the terminal; its standard output is kept apart, as it
    // is parsed below.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, {QStringLiteral("--size"), QString::number(runs), QString::number(devices)});
    TFigures figures;
    // No time limit, because loading and opening windows may take long at large sizes. The tree
    // commands have their own watch in the child.
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "the run of %d devices failed\n", devices);
        std::exit(1);
    }
    // "load 812.5" is stored under "load", and "win tags 95.0" under "win tags". Lines with
    // another number of words are passed over, such as the empty one after the last line break.
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() == 2)
            figures[QString::fromLatin1(parts[0])] = parts[1].toDouble();
        else if (parts.size() == 3)
            figures[QString::fromLatin1(parts[0] + ' ' + parts[1])] = parts[2].toDouble();
    }
    return figures;
}

// The label padded to the width in characters (printf pads bytes).
QByteArray padded(const QString& label, int width)
{
    return label.leftJustified(width).toUtf8();
}

// A figure of the run, or none when the run did not take it (a run of one
// window, a stalled tree command).
std::optional<double> figure(const TFigures& f, const QString& key)
{
    const auto found = f.find(key);
    return found == f.end() ? std::nullopt : std::optional<double>(found->second);
}

// The ratio of two figures, when the run took both.
std::optional<double> ratio(std::optional<double> numerator, std::optional<double> denominator)
{
    // Either figure missing gives no ratio, which then prints as "-" and is judged as not
    // measured.
    return numerator && denominator ? std::optional<double>(*numerator / *denominator) : std::nullopt;
}

// Whether the figure meets its target; a figure not taken is not judged.
template<typename TMet>
QString verdict(std::optional<double> figure, TMet met)
{
    if (!figure)
        return QStringLiteral("not measured");
    return met(*figure) ? QStringLiteral("met") : QStringLiteral("NOT met");
}

auto under(double limit)
{
    // Strictly below the limit: a window at exactly 300 ms does not meet its target, whereas the
    // growth test further down accepts a factor of exactly 6.
    return [limit](double figure) { return figure < limit; };
}

QString ratioText(std::optional<double> ratio)
{
    return ratio ? QStringLiteral("%1x").arg(*ratio, 0, 'f', 2) : QStringLiteral("-");
}

// A figure, or the stall that stopped it.
QString cell(const TFigures& f, const QString& key)
{
    // The figure wins if it is there. After "stall expand 30" there is no "expand", so the key
    // "stall expand" is found and the cell reads "> 30 s"; with neither present it is "-".
    if (const auto found = f.find(key); found != f.end())
        return QString::number(found->second, 'f', 1);
    return f.count(QStringLiteral("stall ") + key) ? QStringLiteral("> %1 s").arg(kStallSeconds)
                                                     : QStringLiteral("-");
}

double value(const TFigures& f, const QString& key)
{
    // Used for the signal and link counts, which the child prints before any step that can be
    // skipped or cut short.
    const auto found = f.find(key);
    return found == f.end() ? 1e300 : found->second;
}

} // namespace

// The offscreen platform's notes on what it does not do are no figures.
void quietPlatform(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Messages that do not begin this way are passed on, as an installed handler takes the place
    // of Qt's own printing.
    if (message.startsWith(QStringLiteral("This plugin does not support")))
        return;
    std::fprintf(stderr, "%s%s\n", type == QtWarningMsg ? "warning: " : "", qPrintable(message));
}

int main(int argc, char** argv)
{
    // The child's form of the command, as runChild writes it: --size, the runs, the devices. A
    // parent call with three numbers also has four arguments, so the first one is compared as
    // well.
    if (argc == 4 && QByteArray(argv[1]) == "--size") {
        // Has to be set before the QApplication is constructed, which picks its platform then. A
        // platform chosen by the caller is left alone.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler(quietPlatform);
        QApplication app(argc, argv);
        TScopedV730Model model;
        InstallTagValueHooks();
        dmWQ();
        // A temporary, so it is destroyed at the end of this statement, before the model and the
        // application. Two devices are the least that give one meter beside the Modbus device.
        TSizeRun(std::max(2, atoi(argv[3])), std::max(1, atoi(argv[2]))).Run();
        return 0;
    }
    QCoreApplication app(argc, argv);
    // Text that is not a number reads as 0 and is raised to 1, so the loops over the runs are
    // entered at least once.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i)
        sizes.push_back(std::max(2, atoi(argv[i])));
    // Guarantees at least one size, which the calls to front and back below rely on.
    if (sizes.empty())
        sizes = {1000, 5000};
    std::vector<TFigures> all;
    for (int devices : sizes)
        all.push_back(runChild(QCoreApplication::applicationFilePath(), runs, devices));

    std::printf("best of %d runs, each window on a freshly loaded configuration; times in ms, memory in MB\n", runs);
    std::printf("%-28s", "devices");
    for (int devices : sizes)
        std::printf(" %12d", devices);
    std::printf("\n%-28s", "signals (off)");
    for (const TFigures& f : all)
        std::printf(" %12s", qPrintable(QStringLiteral("%1 (%2)").arg(value(f, "signals")).arg(value(f, "off"))));
    std::printf("\n%-28s", "links");
    for (const TFigures& f : all)
        std::printf(" %12.0f", value(f, "links"));
    std::printf("\n%-28s", "configuration load");
    for (const TFigures& f : all)
        std::printf(" %12s", qPrintable(cell(f, "load")));
    for (const TWindow& each : kWindows) {
        std::printf("\n%s", padded(QString::fromUtf8(each.Label), 28).constData());
        for (const TFigures& f : all)
            std::printf(" %12s", qPrintable(cell(f, QStringLiteral("win ") + QLatin1String(each.Key))));
    }
    const std::pair<const char*, const char*> others[] = {{"\"*\" on the root", "expand"},
                                                          {"nodes expanded", "expanded"},
                                                          {"collapse of the root", "collapse"},
                                                          {"memory, loaded", "rss_loaded"},
                                                          {"memory, every window open", "rss_all"},
                                                          {"boxes shown", "boxes"}};
    for (const auto& [label, key] : others) {
        std::printf("\n%s", padded(QString::fromUtf8(label), 28).constData());
        for (const TFigures& f : all)
            std::printf(" %12s", qPrintable(cell(f, QString::fromLatin1(key))));
        // Where the memory of every window open goes: the figure as each
        // window opens over those before it.
        if (QByteArray(key) != "rss_loaded")
            continue;
        // These rows come right under the loaded memory and build on it, each including the
        // windows above it.
        for (const TWindow& each : kWindows) {
            std::printf("\n%s", padded(QStringLiteral("  + ") + QString::fromUtf8(each.Label), 28).constData());
            for (const TFigures& f : all)
                std::printf(" %12s", qPrintable(cell(f, QStringLiteral("rss_with_") + QLatin1String(each.Key))));
        }
    }
    std::printf("\n\ntargets:\n");

    // First and last as given on the command line, not smallest and largest, so the sizes should
    // be listed in rising order. The limits stay fixed whatever the sizes are.
    const TFigures& first = all.front();
    for (const TWindow& each : kWindows) {
        const QString key = QStringLiteral("win ") + QLatin1String(each.Key);
        const std::optional<double> small = figure(first, key);
        QString line = QStringLiteral("%1 under %2 ms at %3 devices: %4")
                           .arg(QString::fromUtf8(each.Label))
                           .arg(kWindowTargetMs)
                           .arg(sizes.front())
                           .arg(verdict(small, under(kWindowTargetMs)));
        // Growth needs two sizes. From 1,000 to 5,000 devices, a window going from 100 ms to 550
        // ms has grown 5.50 times and meets the factor of 6.
        if (all.size() >= 2) {
            const std::optional<double> growth = ratio(figure(all.back(), key), small);
            line += QStringLiteral("; %1 at %2 devices, within %3x: %4")
                        .arg(ratioText(growth))
                        .arg(sizes.back())
                        .arg(kLinearFactor)
                        .arg(verdict(growth, [](double factor) { return factor <= kLinearFactor; }));
        }
        std::printf("  %s\n", qPrintable(line));
    }
    const TFigures& last = all.back();
    const std::pair<const char*, const char*> tree[] = {{"\"*\" on the root", "expand"},
                                                        {"collapse of the root", "collapse"}};
    for (const auto& [label, key] : tree)
        std::printf("  %s under %.0f ms at %d devices: %s\n", label, kTreeTargetMs, sizes.back(),
                    qPrintable(verdict(figure(last, QString::fromLatin1(key)), under(kTreeTargetMs))));
    // Unlike the window and tree targets, the memory target is judged at each size.
    for (size_t i = 0; i < all.size(); ++i) {
        const std::optional<double> memory = ratio(figure(all[i], "rss_all"), figure(all[i], "rss_loaded"));
        std::printf("  memory with every window open under %.0f times the loaded configuration's at %d devices "
                    "(%s): %s\n",
                    kMemoryFactor, sizes[i], qPrintable(ratioText(memory)),
                    qPrintable(verdict(memory, under(kMemoryFactor))));
    }
    // The verdicts are for reading; a target that is not met leaves the exit code at 0.
    return 0;
}
