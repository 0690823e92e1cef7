// Script benchmark: integer additions, string appends and a recursive
// Fibonacci in the script engine, beside the same three in Lua 5.4 (the
// "lua5.4" program) measured in the same run. Each side times only its own
// work: the engine around Execute, Lua with os.clock() inside the script. Lua
// builds its string with table.concat, since ".." copies the whole string.
//
// Usage: bench_script [runs]   (each figure is the best of the runs)

#include "ScriptEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>

namespace {

// One workload in two languages. The two texts must compute the same value, because main compares
// the results as strings.
struct TWork
{
    const char* name;
    // Must hand its value to Report, the only way a result leaves the engine here.
    const char* script;
    // Must leave its value in the global "result", which the line runLua appends reads back.
    const char* lua;
};

// Expected results are 50000005000000 (beyond 32 bits), 6888896 (5888896 digits plus 1000000
// commas) and 832040.
const TWork kWork[] = {
    {"10^7 integer additions",
     "var I, S: Integer;\nS := 0;\nfor I := 1 to 10000000 do S := S + I;\nReport(S);",
     "local s = 0\nfor i = 1, 10000000 do s = s + i end\nresult = s"},
    {"10^6 appends of IntToStr(I) + ','",
     "var I: Integer; S: String;\nfor I := 1 to 1000000 do S := S + IntToStr(I) + ',';\nReport(Length(S));",
     "local t = {}\nfor i = 1, 1000000 do t[#t + 1] = tostring(i) .. ',' end\nresult = #table.concat(t)"},
    {"recursive Fib(30)",
     "function Fib(N: Integer): Integer;\nbegin\n  if N < 2 then Result := N else Result := Fib(N - 1) + Fib(N - 2);\nend;\nReport(Fib(30));",
     "local function fib(n) if n < 2 then return n else return fib(n - 1) + fib(n - 2) end end\nresult = fib(30)"},
};

struct TFigure
{
    // Negative means no run has succeeded, so a failed side returns -1 and main can tell it from a
    // measured time.
    double ms = -1;
    QString result;
};

// Compiles once, outside the timer, then executes the same program for each run. The result
// arrives through "reported", the string that main's Report routine fills during Execute.
TFigure runScript(TScriptEngine& engine, QString& reported, const char* text, int runs)
{
    const auto program = engine.Compile(QString::fromUtf8(text));
    // Any compile message ends the workload, whatever its kind, and only the first is printed.
    if (!program->Messages().empty()) {
        std::printf("compile failed: %s\n", qPrintable(program->Messages().front().AsInfo()));
        return {};
    }
    TFigure best;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        const TScriptRunResult r = program->Execute();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (r.State != EScriptRunState::Finished) {
            std::printf("run failed: %s\n", qPrintable(r.Message.AsInfo()));
            return {};
        }
        if (best.ms < 0 || ms < best.ms)
            best.ms = ms;
    }
    // Taken after the loop, so it is the last run's value, while the time is the fastest run's.
    best.result = reported;
    return best;
}

// Starts a new interpreter for each run. Process start-up stays out of the figure, since the clock
// is read inside the script.
TFigure runLua(const char* text, int runs)
{
    const QString code = QString::fromUtf8(text)
                         + QStringLiteral("\n");
    TFigure best;
    for (int i = 0; i < runs; ++i) {
        QProcess lua;
        // The output is the milliseconds, a space and the result, for example "85.120 832040",
        // which is split at the space below.
        const QString timed = QStringLiteral("local t0 = os.clock()\n") + code
                              + QStringLiteral("io.write(string.format('%.3f %d', (os.clock() - t0) * 1000, result))\n");
        lua.start(QStringLiteral("lua5.4"), {QStringLiteral("-e"), timed});
        // Covers a program that cannot start, one still running after 120 s and a script error,
        // which gives a nonzero exit code.
        if (!lua.waitForFinished(120000) || lua.exitCode() != 0) {
            std::printf("lua5.4 failed or is not installed\n");
            return {};
        }
        const QStringList parts = QString::fromUtf8(lua.readAllStandardOutput()).split(u' ');
        const double ms = parts.value(0).toDouble();
        if (best.ms < 0 || ms < best.ms)
            best = {ms, parts.value(1)};
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QString reported;
    TScriptEngine engine;
    TScriptUnit unit(QStringLiteral("Bench"));
    // The callback keeps a reference to "reported", which is declared before the engine and the
    // unit and so outlives both.
    unit.AddRoutine(QStringLiteral("procedure Report(Value: Integer)"),
                    [&reported](TScriptCall& call) { reported = QString::number(call.ArgInt(0)); });
    engine.AddUnit(unit);

    std::printf("%-36s %12s %12s %8s  %s\n", "workload", "engine, ms", "lua5.4, ms", "ratio", "target: within 3x");
    bool allWithin = true;
    for (const TWork& w : kWork) {
        const TFigure ours = runScript(engine, reported, w.script, runs);
        const TFigure lua = runLua(w.lua, runs);
        // Zero stands for a missing figure on either side and counts as a miss below. For example,
        // 250 ms against 100 ms gives 2.50, which is within the target.
        const double ratio = ours.ms > 0 && lua.ms > 0 ? ours.ms / lua.ms : 0;
        const bool within = ratio > 0 && ratio <= 3.0;
        allWithin = allWithin && within;
        std::printf("%-36s %12.1f %12.1f %8.2f  %s%s\n", w.name, ours.ms, lua.ms, ratio, within ? "yes" : "NO",
                    ours.result == lua.result ? "" : "  (results differ!)");
    }
    return allWithin ? 0 : 1;
}
