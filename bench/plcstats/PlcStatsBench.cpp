// Modem statistics benchmark: 30 day archives, each with 4 six-hourly records of
// 2,000 pool nodes under 20 base modems (8,000 records a day) among as many
// signal values, merged into one statistics table; then every node is looked
// up by serial and by address as the comparison with the configuration does,
// and the reported nodes counted. Beside it, a bare QXmlStreamReader pass
// over the same wrapped texts in the same run; the target is at most 3 times
// the bare pass. Each figure is the best of several runs.
//
// Usage: bench_plcstats [runs]

#include "../BenchTiming.h"
#include "Cp1251.h"
#include "V730PlcStatistics.h"

#include <QCoreApplication>
#include <QXmlStreamReader>

#include <cstdio>
#include <vector>

namespace {

constexpr int kDays = 30;
constexpr int kNodes = 2000;
constexpr int kBases = 20;

QByteArray dayText(int day)
{
    QString text;
    text.reserve(kNodes * 4 * 200);
    for (int hour = 0; hour < 24; hour += 6) {
        const QString stamp =
            QStringLiteral("202612%1%2%3").arg(day + 1, 2, 10, QLatin1Char('0')).arg(hour, 2, 10, QLatin1Char('0')).arg(QStringLiteral("0000"));
        for (int node = 0; node < kNodes; ++node) {
            text += QStringLiteral("<r N=\"dev$%1\\total\\AI\" V=\"1.5\" S=\"%2\"/>\r\n").arg(node + 1).arg(stamp);
            text += QStringLiteral("<r N=\"plcmdm$%1\" BS=\"BS%2\" MC=\"%3\" SN=\"%4\" K=\"101\" V=\"%5\" E=\"10\" "
                                   "S=\"%6\" SA=\"%7\" RL=\"1\" LN=\"%1\"/>\r\n")
                        .arg(node)
                        .arg(node % kBases)
                        .arg(10000 + node)
                        .arg(500000 + node)
                        .arg(node % 11)
                        .arg(stamp)
                        .arg(hour);
        }
    }
    return Encode1251(text);
}

QString wrapped(const QByteArray& bytes)
{
    return QStringLiteral("<b>\r\n") + Decode1251(bytes) + QStringLiteral("\r\n</b>");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    std::vector<QByteArray> files;
    for (int day = 0; day < kDays; ++day)
        files.push_back(dayText(day));

    qsizetype attributes = 0;
    const double bare = BestMs(runs, [&] {
        attributes = 0;
        for (const QByteArray& bytes : files) {
            QXmlStreamReader reader(wrapped(bytes));
            while (!reader.atEnd())
                if (reader.readNext() == QXmlStreamReader::StartElement)
                    attributes += reader.attributes().size();
        }
    });

    int nodes = 0;
    int found = 0;
    qint64 answered = 0;
    const double merged = BestMs(runs, [&] {
        TPlcStatsTable table;
        for (int day = 0; day < kDays; ++day)
            table.LoadReport(wrapped(files[size_t(day)]), QStringLiteral("arh_202612%1.xml").arg(day + 1), kPlcNone);
        nodes = table.CountReported();
        found = 0;
        answered = 0;
        for (int node = 0; node < kNodes; ++node) {
            TPlcNode* bySerial = table.FindBySerial(QString::number(500000 + node));
            found += bySerial != nullptr && table.FindByAddress(QString::number(10000 + node)) == bySerial;
            answered += bySerial ? bySerial->Answered : 0;
        }
    });

    std::printf("reported nodes: %d of %d, found by serial and address: %d, answers: %lld, attributes: %lld\n", nodes,
                kNodes, found, static_cast<long long>(answered), static_cast<long long>(attributes));
    std::printf("bare XML pass: %.1f ms\nmerge and look-ups: %.1f ms (%.2fx, target 3x)\n", bare, merged, merged / bare);
    return nodes == kNodes && found == kNodes ? 0 : 1;
}
