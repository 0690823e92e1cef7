// Completeness benchmark: 31 day archives, each with the 48 half-hour values
// of 4 profile signals of 200 devices (38,400 records a day), counted into
// the per-device day records, and the percentages of every device and day
// taken, beside a bare QXmlStreamReader pass over the same wrapped texts in
// the same run; the target is at most 2 times the bare pass. Each figure is
// the best of several runs.
//
// Usage: bench_completeness [runs]

#include "../BenchTiming.h"
#include "Cp1251.h"
#include "DataCompleteness.h"

#include <QCoreApplication>
#include <QXmlStreamReader>

#include <cstdio>
#include <vector>

namespace {

constexpr int kDays = 31;
constexpr int kDevices = 200;

const char* const kProfiles[] = {"dt$30\\import\\a\\p\\AI", "dt$30\\import\\r\\p\\AI", "dt$30\\export\\a\\p\\AI",
                                 "dt$30\\export\\r\\p\\AI"};

QString name(int device, int profile)
{
    return QStringLiteral("dev$%1\\").arg(device + 1) + QLatin1String(kProfiles[profile]);
}

// Day d (0-based, from 01.12.2026) holds the half hours 00:30 to 23:30 of
// that day and the 00:00 value that closes the day before.
QByteArray dayText(int day)
{
    QString text;
    text.reserve(kDevices * 4 * 48 * 70);
    for (int half = 0; half < 48; ++half) {
        const QString stamp = QStringLiteral("202612%1%2%3")
                                  .arg(day + 1, 2, 10, QLatin1Char('0'))
                                  .arg(half / 2, 2, 10, QLatin1Char('0'))
                                  .arg(half % 2 * 3000, 4, 10, QLatin1Char('0'));
        for (int device = 0; device < kDevices; ++device)
            for (int profile = 0; profile < 4; ++profile)
                text += QStringLiteral("<r N=\"") + name(device, profile) + QStringLiteral("\" V=\"1.5\" S=\"")
                        + stamp + QStringLiteral("\"/>\r\n");
    }
    return Encode1251(text);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    std::vector<QByteArray> files;
    for (int day = 0; day < kDays; ++day)
        files.push_back(dayText(day));
    std::vector<TDevStatsList::TDeviceSignals> devices;
    for (int device = 0; device < kDevices; ++device) {
        TDevStatsList::TDeviceSignals signalsOf{QString::number(device + 1), {}};
        for (int profile = 0; profile < 4; ++profile)
            signalsOf.Names << name(device, profile);
        devices.push_back(signalsOf);
    }
    const TDateTime from = *TDateTime::FromDate(2026, 12, 1);
    const TDateTime to = TDateTime(from.Value() + kDays - 1);

    qsizetype elements = 0;
    const double bare = BestMs(runs, [&] {
        elements = 0;
        for (const QByteArray& bytes : files) {
            QXmlStreamReader reader(QStringLiteral("<b>\n") + Decode1251(bytes) + QStringLiteral("</b>"));
            while (!reader.atEnd())
                if (reader.readNext() == QXmlStreamReader::StartElement)
                    elements += reader.attributes().size();
        }
    });

    qint64 total = 0;
    const double counted = BestMs(runs, [&] {
        TDevStatsList stats;
        stats.Build(devices, from, to);
        for (const QByteArray& bytes : files)
            CountArchiveRecords(stats, bytes, from, to);
        total = 0;
        for (int device = 0; device < stats.Count(); ++device)
            for (int day = 1; day <= stats.DayCount(); ++day)
                total += stats.GetDayPercent(device, TDateTime(from.Value() + day));
    });

    const qint64 expected = qint64(kDevices) * (kDays - 1) * 100;
    std::printf("percent sum: %lld of %lld, attributes read by the bare pass: %lld\n", static_cast<long long>(total),
                static_cast<long long>(expected), static_cast<long long>(elements));
    std::printf("bare XML pass: %.1f ms\ncount and percentages: %.1f ms (%.2fx, target 2x)\n", bare, counted,
                counted / bare);
    return total == expected ? 0 : 1;
}
