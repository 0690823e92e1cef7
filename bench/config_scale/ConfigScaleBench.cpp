// Configuration scale benchmark: a controller of N meters of four types
// (one serial channel per 32 meters, 50 signals each, so 50 N signals in
// tags.ini) is read whole by the program's root (every device and link file,
// the signal list reconciled with the devices), saved unchanged, saved with
// every object changed (each device and link described anew and stored, the
// signal list rewritten), and freed. Beside it, in the same run, the INI
// file loads and writes the same files (the local mirror of the controller
// files the save wrote). Targets: the changed save at most 2 times the INI
// writes, freeing at most a tenth of the load, each figure linear in N. The
// save also sends every file it wrote to the controller, here the fake
// controller's folder: that sending alone is printed as "send". The freeing
// hands the removal of every local copy to a background thread: the time
// until those removals are done is printed apart ("bg rm"), beside as many
// removals of files written as the copies are (made by a load, replaced by a
// save; "remove"): on a disk, removing a file whose blocks are written costs
// many times more than one the file system has not placed yet. The next load
// would wait for the background removal, so each run waits for it untimed.
// Last, every other meter is deleted and the signal list reconciled ("del
// half": 25 N signals go), which must grow linearly too.
//
// Linear: each figure grows at most a quarter faster than N, or no faster
// than the INI file's own load or write of the same files (what the file
// system adds as its folders grow). The files go under TMPDIR: a disk folder
// measures the kernel's atomic writes and removals too, /dev/shm the program.
//
// Usage: bench_config_scale [runs] [N ...]   (default: 5 runs, N = 1000 5000)

#include "../BenchTiming.h"
#include "../ScaleConfig.h"
#include "FakeController.h"
#include "FileUtils.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "V730Config.h"
#include "V730Global.h"
#include "V730IniFile.h"
#include "V730LocalCopy.h"
#include "V730ModelInit.h"
#include "V730TagList.h"
#include "V730TypedNodes.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kMetersPerChannel = 32;
constexpr int kSignalsPerMeter = 50;
// The controller's configuration folder, which the mirror copies.
const QString kControllerConfig = QStringLiteral("/usr/moravel/cfg");

bool putInstallation()
{
    // The controller has no subsystem list: it runs the default subsystems
    // of the shipped types.
    UseShippedTypes(QStringLiteral("sub"));
    QString types = ScaleMeterTypesText();
    QString model = QStringLiteral("[/Tags]\r\n");
    for (int i = 1; i <= kSignalsPerMeter; ++i)
        model += QStringLiteral("dev$%s\\v$%1\\AI=1\r\n").arg(i);
    return PutInstallationFile(QStringLiteral("devices/types.ini"), types) && PutInstallationFile(QStringLiteral("devices/m50"), model)
           && PutInstallationFile(QStringLiteral("links/types.ini"),
                       QStringLiteral("[/links/types/3]\r\ntype=3\r\nroottype=3\r\ndeftype=3\r\ndescription=Порт\r\n"));
}

void putController(FakeController& controller, int meters)
{
    const int channels = (meters + kMetersPerChannel - 1) / kMetersPerChannel;
    PutScaleControllerDescriptor(controller);
    QString links = QStringLiteral("[/links/list]\r\nnextid=%1\r\n").arg(channels + 1);
    for (int k = 1; k <= channels; ++k) {
        links += QStringLiteral("[/links/list/%1]\r\ntype=3\r\norder=%1\r\ndescription=Канал %1\r\nenabled=1\r\n").arg(k);
        controller.PutFile(QStringLiteral("/usr/moravel/cfg/links/%1.ini").arg(k),
                           QStringLiteral("[/links/cfg/%1]\r\nspeed=9600\r\ndatabits=8\r\nparity=N\r\nstopbits=1\r\n")
                               .arg(k)
                               .toLatin1());
    }
    controller.PutFile(QStringLiteral("/usr/moravel/cfg/links/list.ini"), links.toUtf8());
    QString devices = QStringLiteral("[/devices/list]\r\nnextid=%1\r\n").arg(meters + 1);
    for (int id = 1; id <= meters; ++id) {
        devices += QStringLiteral("[/devices/list/%1]\r\ntype=%2\r\norder=%1\r\ndescription=Meter %1\r\nenabled=1\r\n")
                       .arg(id)
                       .arg(id % 4 + 1);
        controller.PutFile(QStringLiteral("/usr/moravel/cfg/devices/%1.ini").arg(id),
                           QStringLiteral("[/devices/cfg/%1]\r\nlinkname=/links/cfg/%2\r\naddress=%1\r\n"
                                          "password=000000\r\ntimeout=1000\r\n")
                               .arg(id)
                               .arg((id - 1) / kMetersPerChannel + 1)
                               .toLatin1());
    }
    controller.PutFile(QStringLiteral("/usr/moravel/cfg/devices/list.ini"), devices.toUtf8());
    controller.PutFile(QStringLiteral("/usr/moravel/cfg/tags.ini"), "[/Tags]\r\n\r\n[/TagsOff]\r\n");
}

// Reads every device and link and the reconciled signal list; the number of
// signals.
int loadAll(TV730Config& config)
{
    for (TV730TypedDynList* list : {config.GetLinks(), config.GetDevices()}) {
        for (int i = 0; i < list->GetCount(); ++i)
            list->GetItem(i)->EnsureLoaded();
    }
    return config.GetTagList()->GetCount();
}

void changeAll(TV730Config& config)
{
    for (TV730TypedDynList* list : {config.GetLinks(), config.GetDevices()}) {
        for (int i = 0; i < list->GetCount(); ++i) {
            TV730TypedDynListNode* node = list->GetItem(i);
            node->SetDescription(node->Description() + QStringLiteral("*"));
            node->Modified(nullptr);
        }
    }
    config.GetTagListNoRefresh()->Modified(nullptr);
}

// A copy of the local files the save wrote (the mirror of the configuration
// folder, which holds tags.ini): the root removes its mirror when it goes.
QStringList copyMirror(const QString& tagsFile, const QString& target)
{
    QStringList files;
    const QString source = QFileInfo(tagsFile).path();
    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString copy = target + file.mid(source.size());
        QDir().mkpath(QFileInfo(copy).path());
        if (QFile::copy(file, copy))
            files << copy;
    }
    return files;
}

struct TFigures
{
    int Meters = 0;
    int Files = 0;
    int Signals = 0;
    double IniLoad = 0;
    double IniWrite = 0;
    // Sending the same files to the controller as the save sends them.
    double Send = 0;
    // Removing as many files as the freed configuration's local copies.
    double Remove = 0;
    double Load = 0;
    double UnchangedSave = 0;
    double ChangedSave = 0;
    double Free = 0;
    // The removal of the freed configuration's local copies, which goes on
    // in the background after the freeing returns.
    double Removal = 0;
    // Reconciling the signal list after every other meter was deleted.
    double DeleteHalf = 0;
};

TFigures measure(int meters, int runs)
{
    TFigures f;
    f.Meters = meters;
    TTempHome home;
    FakeController controller;
    TScopedGlobal<IMainFormProtocol*> protocol(MainFormProtocol, &controller);
    TScopedGlobal<bool> remote(LocalConfigMode, false);
    if (!putInstallation()) {
        std::fprintf(stderr, "cannot write the installation's type files\n");
        std::exit(1);
    }
    putController(controller, meters);
    QString tagsFile;
    QStringList files;
    {
        // The signal list made once, so that every timed load reads it whole.
        TV730Config config;
        tagsFile = config.GetTagListNoRefresh()->LocalFile();
        loadAll(config);
        changeAll(config);
        if (!config.SaveAll()) {
            std::fprintf(stderr, "the first save failed\n");
            std::exit(1);
        }
        files = copyMirror(tagsFile, home.Path() + QStringLiteral("baseline"));
    }
    f.Files = int(files.size());
    std::vector<std::unique_ptr<TV730IniFile>> inis(files.size());
    f.IniLoad = BestMs(runs, [&] {
        for (qsizetype i = 0; i < files.size(); ++i)
            inis[size_t(i)] = std::make_unique<TV730IniFile>(files[i], true);
    });
    inis.clear();
    // A store reads the file it writes: the INI file's write is timed so too.
    f.IniWrite = BestMs(runs, [&] {
        for (const QString& file : files)
            TV730IniFile(file, true).UpdateFile();
    });

    // The changed save sends each controller file it wrote: the same files
    // to the same controller paths (they hold these bytes already). Files
    // the controller lacks (a list it has none of) are not sent by it.
    const qsizetype baseline = (home.Path() + QStringLiteral("baseline")).size();
    struct TSent
    {
        QString Folder;
        QString RemoteFolder;
        QString Name;
    };
    std::vector<TSent> sent;
    for (const QString& file : files) {
        const QFileInfo info(file);
        const QString remoteFolder = kControllerConfig + info.path().mid(baseline) + u'/';
        if (controller.Exists(remoteFolder + info.fileName()))
            sent.push_back({info.path() + u'/', remoteFolder, info.fileName()});
    }
    f.Send = BestMs(runs, [&] {
        for (const TSent& each : sent)
            controller.SendFile(each.Folder, each.RemoteFolder, each.Name, true);
    });

    // The freed configuration removes a local copy of each of its files:
    // the same number of removals, timed alone, of files written as the
    // copies are (a load writes a copy, a save replaces it).
    std::vector<QByteArray> contents;
    for (const QString& file : files) {
        QFile in(file);
        contents.push_back(in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray());
    }
    f.Remove = BestMs(
        runs,
        [&] {
            for (const QString& file : files)
                QFile::remove(file);
        },
        [&] {
            for (qsizetype i = 0; i < files.size(); ++i) {
                QFile out(files[i]);
                if (out.open(QIODevice::WriteOnly))
                    out.write(contents[size_t(i)]);
                out.close();
                StoreLocalCopy(files[i], contents[size_t(i)]);
            }
        });

    f.Load = f.UnchangedSave = f.ChangedSave = f.Free = f.Removal = 1e300;
    for (int run = 0; run < runs; ++run) {
        auto config = std::make_unique<TV730Config>();
        QElapsedTimer timer;
        timer.start();
        f.Signals = loadAll(*config);
        f.Load = std::min(f.Load, double(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        const bool unchanged = config->SaveAll();
        f.UnchangedSave = std::min(f.UnchangedSave, double(timer.nsecsElapsed()) / 1e6);
        changeAll(*config);
        timer.restart();
        const bool changed = config->SaveAll();
        f.ChangedSave = std::min(f.ChangedSave, double(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        config.reset();
        f.Free = std::min(f.Free, double(timer.nsecsElapsed()) / 1e6);
        // The copies go in the background; the next load would wait for
        // them, so they are waited for here, apart.
        timer.restart();
        AwaitLocalCopyRemovals();
        f.Removal = std::min(f.Removal, double(timer.nsecsElapsed()) / 1e6);
        if (!unchanged || !changed) {
            std::fprintf(stderr, "a save failed\n");
            std::exit(1);
        }
    }
    f.DeleteHalf = 1e300;
    for (int run = 0; run < runs; ++run) {
        TV730Config config;
        loadAll(config);
        TV730TypedDynList* devices = config.GetDevices();
        QStringList ids;
        for (int i = 0; i < devices->GetCount(); i += 2)
            ids << devices->GetItem(i)->Id();
        for (const QString& id : ids)
            devices->Delete(id);
        QElapsedTimer timer;
        timer.start();
        devices->RefreshTags(true);
        f.DeleteHalf = std::min(f.DeleteHalf, double(timer.nsecsElapsed()) / 1e6);
    }
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i)
        sizes.push_back(std::max(1, atoi(argv[i])));
    if (sizes.empty())
        sizes = {1000, 5000};

    TScopedV730Model model;
    std::vector<TFigures> all;
    for (int meters : sizes)
        all.push_back(measure(meters, runs));

    std::printf("best of %d runs; times in ms; files under %s\n", runs, qPrintable(QDir::tempPath()));
    std::printf("%8s %6s %8s | %9s %9s %9s %9s | %9s %9s %9s %9s %9s %9s | %8s %8s\n", "devices", "files",
                "signals", "INI load", "INI write", "send", "remove", "load", "save", "save chg", "free", "bg rm",
                "del half", "chg/wr", "free/ld");
    bool met = true;
    for (const TFigures& f : all) {
        std::printf("%8d %6d %8d | %9.1f %9.1f %9.1f %9.1f | %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f | %8.2f %8.2f\n",
                    f.Meters, f.Files, f.Signals, f.IniLoad, f.IniWrite, f.Send, f.Remove, f.Load, f.UnchangedSave,
                    f.ChangedSave, f.Free, f.Removal, f.DeleteHalf, f.ChangedSave / f.IniWrite, f.Free / f.Load);
        met = met && f.ChangedSave <= 2 * f.IniWrite && f.Free <= 0.1 * f.Load;
    }
    std::printf("targets: changed save at most 2 times the INI writes, freeing at most 0.1 of the load: %s\n"
                "(\"send\" is the sending of every file to the controller that the changed save does too; "
                "\"bg rm\" is the background removal of the freed local copies after the freeing returned; "
                "\"remove\" removes as many files written as the copies are)\n",
                met ? "met" : "MISSED");
    if (all.size() >= 2) {
        // Linear: a figure grows no faster than the devices (a quarter over
        // for the noise of one machine) or than the INI file's own load and
        // write of the same files, which show what the file system adds.
        const TFigures& a = all.front();
        const TFigures& b = all.back();
        const double n = double(b.Meters) / a.Meters;
        const double floor = std::max({1.25 * n, b.IniLoad / a.IniLoad, b.IniWrite / a.IniWrite});
        const double growth[] = {b.Load / a.Load, b.UnchangedSave / a.UnchangedSave, b.ChangedSave / a.ChangedSave,
                                 b.Free / a.Free, b.DeleteHalf / a.DeleteHalf};
        const bool linear = std::all_of(std::begin(growth), std::end(growth), [floor](double g) { return g <= floor; });
        std::printf("growth from %d to %d devices (%.1fx): load %.2fx, save %.2fx, changed save %.2fx, free %.2fx, "
                    "del half %.2fx; INI load %.2fx, INI write %.2fx: %s\n",
                    a.Meters, b.Meters, n, growth[0], growth[1], growth[2], growth[3], growth[4], b.IniLoad / a.IniLoad,
                    b.IniWrite / a.IniWrite, linear ? "linear" : "NOT linear");
    }
    return 0;
}
