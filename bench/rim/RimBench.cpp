// RIM topology benchmark: how fast TRIMConfig loads and saves the text of a
// large power-line network, against a DOM parse of the same text measured in
// the same run (the baseline to beat: the load builds sorted, indexed lists
// where the DOM only builds its tree). Each figure is the best of several runs;
// the text saved after a load must load and save again to the same text.
//
// Usage: bench_rim [meters] [runs]

#include "../BenchTiming.h"
#include "V730RIMTopology.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

constexpr int NodeCount = 125;
constexpr int RepeatersPerNode = 4;
constexpr int RouteCount = 60;
constexpr int RouteDepth = 8;

QString Element(const char* name, std::initializer_list<std::pair<const char*, QString>> attributes)
{
    QString line = QStringLiteral("<") + QLatin1StringView(name);
    for (const auto& [attribute, value] : attributes)
        line += QStringLiteral(" %1=\"%2\"").arg(QLatin1StringView(attribute), value);
    return line + QStringLiteral("/>\r\n");
}

// Meters with serial numbers in random order (a file written by another tool
// need not be sorted), 500 repeaters in 125 nodes of four slots, 60 routes of
// eight levels over those nodes, and one membership per meter.
QString TopologyText(int meters)
{
    QRandomGenerator random(730);
    QList<int> serials;
    for (int i = 0; i < meters; ++i)
        serials.append(100000 + i * 7);
    std::shuffle(serials.begin(), serials.end(), random);
    const auto unitId = [&](int i) { return QString::number(serials[i]) + QStringLiteral("-70"); };

    QString text = QStringLiteral("<configurator_state version=\"1.0\" encoding=\"utf-8\">\r\n");
    for (int i = 0; i < meters; ++i) {
        text += Element("plm_net", {{"unit_id", unitId(i)},
                                    {"l_address", QString::number(1 + i % 255)},
                                    {"address_485", QString::number(i % 250)},
                                    {"l_group", QString::number(1 + i / 255)},
                                    {"phase", QString(QChar(u'A' + i % 3))},
                                    {"stats", QStringLiteral("ok")}});
    }
    for (int n = 0; n < NodeCount; ++n) {
        text += Element("node", {{"node_id", QString::number(n + 1)},
                                 {"repeator1", unitId(n * RepeatersPerNode)},
                                 {"repeator2", unitId(n * RepeatersPerNode + 1)},
                                 {"repeator3", unitId(n * RepeatersPerNode + 2)},
                                 {"repeator4", unitId(n * RepeatersPerNode + 3)}});
    }
    for (int r = 0; r < NodeCount * RepeatersPerNode; ++r)
        text += Element("repitor", {{"unit_id", unitId(r)}, {"node_id", QString::number(1 + (r / RepeatersPerNode + 1) % NodeCount)}});
    for (int route = 0; route < RouteCount; ++route) {
        for (int level = 0; level < RouteDepth; ++level) {
            text += Element("route", {{"route_id", QString::number(route + 1)},
                                      {"node_id", QString::number(1 + (route * RouteDepth + level) % NodeCount)},
                                      {"index_r", QString::number(level)},
                                      {"mask", QString::number(1 + level % 15)}});
        }
    }
    for (int i = 0; i < meters; ++i) {
        text += Element("list_route", {{"unit_id", unitId(i)},
                                       {"ind_relaying", QString::number(i % RouteDepth)},
                                       {"route", QString::number(1 + i % RouteCount)}});
    }
    return text + QStringLiteral("</configurator_state>");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int meters = argc > 1 ? std::max(NodeCount * RepeatersPerNode, std::atoi(argv[1])) : 10000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const QString text = TopologyText(meters);

    TRIMConfig config;
    bool loaded = true;
    const double loadMs = BestMs(runs, [&] { loaded = loaded && config.LoadFromXML(text); });
    QString saved;
    const double saveMs = BestMs(runs, [&] { saved = config.SaveToXML(); });
    int elements = 0;
    const double domMs = BestMs(runs, [&] {
        QDomDocument document;
        loaded = loaded && bool(document.setContent(text));
        elements = document.documentElement().childNodes().count();
    });

    TRIMConfig again;
    const bool identical = again.LoadFromXML(saved) && again.SaveToXML() == saved;
    const int records = config.PlmNets().GetCount() + config.Nodes().GetCount() + config.Repitors().GetCount()
        + config.Routes().GetCount() + config.ListRoutes().GetCount();

    std::printf("RIM topology: %d meters, %d nodes, %d repeaters, %d route rows, %d memberships; %.2f MB of text; "
                "best of %d runs\n",
                config.PlmNets().GetCount(), config.Nodes().GetCount(), config.Repitors().GetCount(),
                config.Routes().GetCount(), config.ListRoutes().GetCount(), double(text.size()) / (1024 * 1024), runs);
    std::printf("%-44s %9.1f ms  %7d records\n", "TRIMConfig::LoadFromXML", loadMs, records);
    std::printf("%-44s %9.1f ms\n", "TRIMConfig::SaveToXML", saveMs);
    std::printf("%-44s %9.1f ms  %7d elements\n", "QDomDocument::setContent (baseline)", domMs, elements);
    std::printf("load / DOM parse: %.2f (%s)\n", loadMs / domMs, loadMs < domMs ? "faster than the DOM parse" : "NOT faster than the DOM parse");
    std::printf("saved text loads and saves again to the same text: %s\n", identical ? "yes" : "NO");
    return loaded && identical && elements == records ? 0 : 1;
}
