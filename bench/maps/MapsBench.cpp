// Map storage benchmark: a routing table of 16,364 rows (the most the table
// holds) in an export's file, and a Modbus map of 10,000 rows in a device's
// file. One cycle reads the file, loads the property, stores it, writes the
// file, reads it again and loads the property again; the baseline is the
// same file work done by TV730IniFile alone (read, write, read), measured in
// the same run. The target is at most 4 times the baseline: erasing and
// writing the rows must stay linear in their number. Each figure is the best
// of several runs.
//
// The routing table's editor reads the property's text into its rows and
// writes them back; that pair is timed beside the property's own load and
// store of the same table (in memory), with a target of at most twice.
//
// Usage: bench_maps [runs]

#include "../BenchTiming.h"
#include "SPODUSRouteTable.h"
#include "V730IniFile.h"
#include "V730MapProperties.h"
#include "V730SignalMapProperties.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

QString routingFile(const QString& object, int rows)
{
    QString text = QStringLiteral("[%1]\r\nname=spodus\r\n\r\n").arg(object);
    for (int n = 1; n <= rows; ++n) {
        text += QStringLiteral("[%1/Tab/%2]\r\nsmid=/devices/cfg/%3\r\nmeterid=%2\r\nHDLCAddr=%4\r\nPermit=1\r\n\r\n")
                    .arg(object)
                    .arg(n)
                    .arg(n % 500 + 1)
                    .arg(17 + n % 16000);
    }
    return text;
}

QString modbusFile(const QString& object, int rows)
{
    QString text = QStringLiteral("[%1]\r\nname=modbus\r\n\r\n[%1/MBMap]\r\nMBMapEditorVersion=2\r\n\r\n").arg(object);
    for (int n = 1; n <= rows; ++n) {
        text += QStringLiteral("[%1/MBMap/%2]\r\nTagName=\\i$%2\\AI\r\nRegType=3\r\nAddr=%3\r\nDataKind=2\r\n"
                               "Scale=0.1\r\n\r\n")
                    .arg(object)
                    .arg(n)
                    .arg(n * 2);
    }
    return text;
}

struct TFigures
{
    double baselineMs;
    double cycleMs;
};

// path holds the file; makeProperty gives the kind under test.
TFigures measure(int runs, const QString& path, const QString& text, const QString& object,
                 const std::function<std::unique_ptr<TV730CountedBlobProperty>()>& makeProperty, int& count)
{
    const auto restore = [&] {
        TV730IniFile ini(path, true);
        ini.SetText(text);
        ini.UpdateFile();
    };
    restore();
    TFigures figures{};
    figures.baselineMs = BestMs(runs, [&] {
        TV730IniFile ini(path, true);
        ini.UpdateFile();
        TV730IniFile again(path, true);
    });
    figures.cycleMs = BestMs(
        runs,
        [&] {
            std::unique_ptr<TV730CountedBlobProperty> property = makeProperty();
            TV730IniFile ini(path, true);
            property->LoadFromIni(ini, object);
            property->StoreToIni(ini, object);
            ini.UpdateFile();
            TV730IniFile again(path, true);
            property->LoadFromIni(again, object);
            count = property->Count();
        },
        restore);
    return figures;
}

void print(const char* what, int rows, int count, const TFigures& figures)
{
    std::printf("%s: %d rows (%d read back)\n", what, rows, count);
    std::printf("  %-44s %9.1f ms\n", "TV730IniFile read, write, read (baseline)", figures.baselineMs);
    std::printf("  %-44s %9.1f ms\n", "load, store, write, read, reload", figures.cycleMs);
    std::printf("  cycle / baseline: %.2f (target at most 4)\n", figures.cycleMs / figures.baselineMs);
}

// The editor's read and write of the routing table's text against the
// property's load from and store into an INI object of the same rows.
void measureRouteEditor(int runs, const QString& path, const QString& object)
{
    const TV730IniFile ini(path, true);
    TV730SPODUSRoutingTableProperty property(nullptr, QStringLiteral("route"), QString(), QString(), QString());
    const double propertyMs = BestMs(runs, [&] {
        property.LoadFromIni(ini, object);
        TV730IniFile stored;
        property.StoreToIni(stored, object);
    });
    const QString text = property.Text();
    int rows = 0;
    const double editorMs = BestMs(runs, [&] {
        const std::vector<TSPODUSRoute> routes = TSPODUSRouteTable::ParseRoutes(text);
        rows = int(routes.size());
        const QString written = TSPODUSRouteTable::RoutesToText(routes);
        if (written.isEmpty())
            std::abort();
    });
    std::printf("routing table editor: %d rows\n", rows);
    std::printf("  %-44s %9.1f ms\n", "property load and store (baseline)", propertyMs);
    std::printf("  %-44s %9.1f ms\n", "editor LoadFromText and SaveToText", editorMs);
    std::printf("  editor / property: %.2f (target at most 2)\n", editorMs / propertyMs);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    std::printf("best of %d runs\n", runs);

    const int routingRows = TV730SPODUSRoutingTableProperty::kMaxRows;
    const QString exportObject = QStringLiteral("/exports/cfg/3");
    int count = 0;
    TFigures routing = measure(
        runs, dir.filePath(QStringLiteral("3.ini")), routingFile(exportObject, routingRows), exportObject,
        [] {
            return std::make_unique<TV730SPODUSRoutingTableProperty>(nullptr, QStringLiteral("route"), QString(),
                                                                     QString(), QString());
        },
        count);
    print("routing table", routingRows, count, routing);
    measureRouteEditor(runs, dir.filePath(QStringLiteral("3.ini")), exportObject);

    const int modbusRows = 10000;
    const QString deviceObject = QStringLiteral("/devices/cfg/5");
    TFigures modbus = measure(
        runs, dir.filePath(QStringLiteral("5.ini")), modbusFile(deviceObject, modbusRows), deviceObject,
        [] {
            return std::make_unique<TV730ModBusMasterMapProperty>(nullptr, QStringLiteral("ModbusMap"), QString(),
                                                                  QString(), QString());
        },
        count);
    print("Modbus map", modbusRows, count, modbus);
    return 0;
}
