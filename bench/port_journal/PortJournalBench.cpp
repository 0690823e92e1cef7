// Port journal benchmark: what the journal costs beyond turning the bytes
// into text. The same chunks go through TV730Debug in HEX + ASCII (with its
// joining, line limit and a clock that keeps chunks within the join window)
// and through the two formatters alone; the ratio should stay within 4. Each
// figure is the best of several runs.
//
// The journal is measured as a running program has it: its pane already
// full, each chunk trimming the oldest lines. The first pass, which fills
// the pane, is shown apart: its 100 lines are memory the process touches for
// the first time (with 65,535-byte chunks some 26 MB), a cost paid once per
// run of the program that no store of those lines avoids.
//
// Usage: bench_port_journal [runs]

#include "BenchTiming.h"
#include "V730Debug.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

std::vector<QByteArray> makeChunks(int count, int size)
{
    QRandomGenerator random(730);
    std::vector<QByteArray> chunks;
    for (int i = 0; i < count; ++i) {
        QByteArray chunk(size, Qt::Uninitialized);
        for (char& b : chunk)
            b = char(random.bounded(256));
        chunks.push_back(chunk);
    }
    return chunks;
}

struct TFigures
{
    double firstFill;
    double journal;
    double format;
};

TFigures measure(const std::vector<QByteArray>& chunks, int runs)
{
    TJournalLineList lines;
    TV730Debug debug(lines);
    qint64 now = QDateTime(QDate(2026, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
    debug.SetClock([&] { return now; });
    debug.SetOn(true);
    debug.SetMode(TV730Debug::jmHexAscii);
    int direction = 1;
    const auto pass = [&] {
        for (const QByteArray& chunk : chunks) {
            now += 10;
            debug.WritePortTraffic(chunk, direction);
            direction = 3 - direction;
        }
    };
    const double firstFill = BestMs(1, pass);
    const double journal = BestMs(runs, pass);
    qsizetype sink = 0;
    const double format = BestMs(runs, [&] {
        for (const QByteArray& chunk : chunks)
            sink += TV730Debug::FormatHex(chunk).size() + TV730Debug::FormatAscii(chunk).size();
    });
    std::printf("  (%lld characters)\n", static_cast<long long>(sink));
    return {firstFill, journal, format};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const struct
    {
        const char* name;
        int count;
        int size;
    } sets[] = {{"20000 x 16 bytes", 20000, 16}, {"200 x 65535 bytes", 200, 65535}};
    bool ok = true;
    for (const auto& set : sets) {
        const TFigures f = measure(makeChunks(set.count, set.size), runs);
        const double ratio = f.journal / std::max(f.format, 1e-3);
        std::printf("%-20s journal %9.2f ms  formatting alone %9.2f ms  ratio %.2f  (first fill %.2f ms)\n",
                    set.name, f.journal, f.format, ratio, f.firstFill);
        ok = ok && ratio <= 4.0;
    }
    std::printf(ok ? "within 4x\n" : "OVER 4x\n");
    return ok ? 0 : 1;
}
