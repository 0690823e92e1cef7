// Value list benchmark: a day archive of 300,000 records over 3,000 signals
// (100 values each, written in time order, so the list must sort them by
// signal). The list's load of the report (decoding, cut-line check, parse,
// conversion, one sort) and a walk that finds each signal's earliest value
// and steps through its values are timed beside a bare QXmlStreamReader pass
// over the same wrapped text, measured in the same run; the target is at
// most 4 times the bare pass. Signal names are resolved through a hash, as
// the signal list's look-up by name would. Each figure is the best of
// several runs.
//
// Usage: bench_datalist [runs]

#include "../BenchTiming.h"
#include "Cp1251.h"
#include "WQDataList.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QHash>
#include <QXmlStreamReader>

#include <cstdio>

namespace {

constexpr int kSignals = 3000;
constexpr int kPerSignal = 100;

QString signalName(int i)
{
    return QStringLiteral("dev$%1\\i$%2\\AI").arg(i / 10 + 1).arg(i % 10 + 1);
}

QByteArray archiveText()
{
    QString text;
    text.reserve(kSignals * kPerSignal * 90);
    for (int step = 0; step < kPerSignal; ++step) {
        const QString stamp = QStringLiteral("20261215%1%2%3")
                                  .arg(step / 3600, 2, 10, QLatin1Char('0'))
                                  .arg(step / 60 % 60, 2, 10, QLatin1Char('0'))
                                  .arg(step % 60, 2, 10, QLatin1Char('0'));
        for (int i = 0; i < kSignals; ++i) {
            text += QStringLiteral("<r N=\"") + signalName(i) + QStringLiteral("\" V=\"") + QString::number(i + step)
                    + QStringLiteral(".5\" S=\"") + stamp + QStringLiteral("000\" T=\"0\"/>\r\n");
        }
    }
    return Encode1251(text);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const QByteArray bytes = archiveText();
    QHash<QString, qint32> numbers;
    for (int i = 0; i < kSignals; ++i)
        numbers.insert(signalName(i), i + 1);
    const auto resolve = [&numbers](const QString& name) -> std::optional<qint32> {
        const auto it = numbers.constFind(name);
        return it == numbers.constEnd() ? std::nullopt : std::optional<qint32>(*it);
    };
    const auto noText = [](qint32, const QXmlStreamAttributes&) { return QString(); };

    qsizetype elements = 0;
    const double bare = BestMs(runs, [&] {
        QXmlStreamReader reader(QStringLiteral("<b>\n") + Decode1251(bytes) + QStringLiteral("</b>"));
        elements = 0;
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement)
                elements += reader.attributes().size();
        }
    });

    int walked = 0;
    const double list = BestMs(runs, [&] {
        TWQDataList values;
        QBuffer report;
        report.setData(bytes);
        report.open(QIODevice::ReadOnly);
        values.AddReport(report, 46006, resolve, noText);
        walked = 0;
        for (qint32 tag = 1; tag <= kSignals; ++tag) {
            int position = -1;
            if (!values.FindItem(tag, position, kAnyStamp))
                continue;
            while (position < values.Count() && values.GetItem(position)->TagId == tag) {
                ++walked;
                ++position;
            }
        }
    });

    std::printf("records: %d of %d, attributes read by the bare pass: %lld\n", walked, kSignals * kPerSignal,
                static_cast<long long>(elements));
    std::printf("bare XML pass: %.1f ms\nlist load and walk: %.1f ms (%.2fx, target 4x)\n", bare, list, list / bare);
    return walked == kSignals * kPerSignal ? 0 : 1;
}
