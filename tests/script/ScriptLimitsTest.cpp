// How runs end: step limit, deadline, stop from the hook or a host routine,
// memory and call-depth limits, and that nothing outlives a run.

#include "QtTestPrinters.h"
#include "ScriptTestUnit.h"

#include <QThread>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// An engine with the test unit, a routine that stops the running program and
// a class whose host objects are counted.
class ScriptLimits : public ::testing::Test
{
protected:
    // Counts itself in on construction and out on destruction, so live is back at 0 only when each
    // host object created has been destroyed once.
    struct TTracked : TScriptHostObject
    {
        explicit TTracked(int& live) : live(live) { ++live; }
        ~TTracked() override { --live; }
        // Refers to the fixture's counter, which therefore has to outlive the objects.
        int& live;
    };

    ScriptLimits()
    {
        engine.AddUnit(ScriptTestUnit(out));
        TScriptUnit unit(QStringLiteral("Control"));
        unit.AddRoutine(QStringLiteral("procedure StopNow"), [](TScriptCall& call) { call.Program().Stop(); });
        // The factory makes a new host object for the script object being created and ties it to
        // this fixture's counter.
        unit.AddClass(QStringLiteral("TTracked"), QStringLiteral("TObject"), [this] { return std::make_unique<TTracked>(live); });
        engine.AddUnit(unit);
    }

    // The message is streamed only when the check fails, so front() is not called on an empty
    // list.
    TScriptRunResult run(const QString& text, const TScriptExecuteOptions& options = {})
    {
        program = engine.Compile(text);
        EXPECT_TRUE(program->Messages().empty()) << program->Messages().front().AsInfo().toStdString();
        return program->Execute(options);
    }

    // out and live come before engine and program, so they are destroyed after them and the
    // references held by routines and host objects stay valid until then.
    QStringList out;
    int live = 0;
    TScriptEngine engine;
    // Kept in the fixture rather than in run(), so that a hook can call Stop() on it while
    // Execute() is still going on.
    std::unique_ptr<TScriptProgram> program;
};

TEST_F(ScriptLimits, EndlessLoopEndsByStepLimit)
{
    TScriptExecuteOptions options;
    options.StepLimit = 1000;
    // The loop has an empty body, so its iterations alone must use up the steps. The error points
    // at the while statement, indented to column 3.
    const TScriptRunResult r = run(QStringLiteral("Out(0);\n  while True do ;"), options);
    EXPECT_EQ(r.State, EScriptRunState::Failed);
    EXPECT_EQ(r.Message.AsInfo(), QStringLiteral("Ошибка при выполнении: Превышен предел шагов выполнения [строка: 2, столбец: 3]"));
}

TEST_F(ScriptLimits, StepLimitCountsStatementsAndIterations)
{
    TScriptExecuteOptions options;
    options.StepLimit = 3;
    // Three statements fit a limit of 3: the limit is the last step allowed, not the first one
    // refused.
    EXPECT_EQ(run(QStringLiteral("Out(1); Out(2); Out(3);"), options).State, EScriptRunState::Finished);
    const TScriptRunResult r = run(QStringLiteral("Out(1); Out(2);\nOut(3); Out(4);"), options);
    // The fourth step is Out(4), which starts in column 9 after the 8 characters of "Out(3); ".
    EXPECT_EQ(r.Message.AsInfo(), QStringLiteral("Ошибка при выполнении: Превышен предел шагов выполнения [строка: 2, столбец: 9]"));
    // One step for the for statement, then each iteration and its body.
    options.StepLimit = 5;
    // 1 + 2 * (1 + 1) = 5 steps. With a limit of 4, the body of the second iteration is one too
    // many.
    EXPECT_EQ(run(QStringLiteral("var I: Integer;\nfor I := 1 to 2 do Out(I);"), options).State, EScriptRunState::Finished);
    options.StepLimit = 4;
    EXPECT_EQ(run(QStringLiteral("var I: Integer;\nfor I := 1 to 2 do Out(I);"), options).State, EScriptRunState::Failed);
}

TEST_F(ScriptLimits, EndlessLoopEndsByDeadline)
{
    TScriptExecuteOptions options;
    // The 30 ms run from this line, so compiling the script uses up part of them.
    options.Deadline = QDeadlineTimer(30);
    const TScriptRunResult r = run(QStringLiteral("while True do ;"), options);
    EXPECT_EQ(r.State, EScriptRunState::Failed);
    EXPECT_EQ(r.Message.AsInfo(), QStringLiteral("Ошибка при выполнении: Превышено время выполнения сценария [строка: 1, столбец: 1]"));
}

TEST_F(ScriptLimits, StopFromTheYieldHook)
{
    TScriptExecuteOptions options;
    int calls = 0;
    QElapsedTimer clock;
    qint64 shortest = std::numeric_limits<qint64>::max();
    options.YieldHook = [&] {
        // The first call has no earlier one to measure from and only starts the clock; the three
        // calls give two intervals.
        if (calls++ > 0)
            shortest = std::min(shortest, clock.restart());
        else
            clock.start();
        // Stops from inside the hook, on the thread that executes the script. The count staying at
        // 3 shows that the hook is not called again afterwards.
        if (calls == 3)
            program->Stop();
    };
    const TScriptRunResult r = run(QStringLiteral("Out(1);\nwhile True do ;\nOut(2);"), options);
    EXPECT_EQ(r.State, EScriptRunState::Stopped);
    EXPECT_EQ(calls, 3);
    EXPECT_GE(shortest, 19); // at most every 20 ms (the clock counts whole milliseconds)
    EXPECT_EQ(out, QStringList {QStringLiteral("1")});
    EXPECT_FALSE(program->IsRunning());
}

TEST_F(ScriptLimits, HostRoutineStopEndsTheRunAfterItsStatement)
{
    // The stop comes in the second of ten iterations. It has to end the rest of the inner block,
    // the loop and the statement after it, so only 1 and 2 are put out.
    const TScriptRunResult r = run(QStringLiteral(
        "var I: Integer;\nfor I := 1 to 10 do begin\n  Out(I);\n  if I = 2 then begin StopNow; Out('same block'); end;\nend;\nOut('after');"));
    EXPECT_EQ(r.State, EScriptRunState::Stopped);
    EXPECT_EQ(out, (QStringList {QStringLiteral("1"), QStringLiteral("2")}));
}

TEST_F(ScriptLimits, NothingRunsAfterAStopNotEvenFinally)
{
    // An exception would run the finally part and then the except part. A stop must pass both by,
    // which is why out stays empty.
    const TScriptRunResult r = run(QStringLiteral(
        "try\n  try\n    StopNow;\n    Out('body');\n  finally\n    Out('finally');\n  end;\nexcept\n  Out('except');\nend;"));
    EXPECT_EQ(r.State, EScriptRunState::Stopped);
    EXPECT_TRUE(out.isEmpty()) << out.join(u'|').toStdString();
}

TEST_F(ScriptLimits, StepLimitIsNotCatchable)
{
    TScriptExecuteOptions options;
    options.StepLimit = 50;
    // Running out of steps fails the run as an error does, but the finally part is skipped, as it
    // is for a stop.
    const TScriptRunResult r = run(QStringLiteral("try\n  while True do ;\nfinally\n  Out('f');\nend;"), options);
    EXPECT_EQ(r.State, EScriptRunState::Failed);
    EXPECT_TRUE(out.isEmpty());
}

TEST_F(ScriptLimits, MemoryAndDepthLimits)
{
    TScriptExecuteOptions options;
    options.MaxStringLength = 100;
    options.MaxItemCount = 100;
    options.MaxCallDepth = 10;
    // Each script goes just past a limit. The first string grows by 10 and fails when it would
    // reach 110; the second goes 10, 30, 90 and would then be 270. SetLength asks for 101 items
    // where 100 are allowed, and the fixed array needs 11 * 10 = 110.
    const struct
    {
        const char* script;
        // The expected text after the common prefix. In S + S + S the position is that of the last
        // +, although the first two operands already make 180. The fixed array has no position, as
        // its size comes from the declaration and not from a statement that was running.
        const char* message;
    } cases[] = {
        {"var S: String;\nwhile True do S := S + 'abcdefghij';", "Превышен предел памяти сценария [строка: 2, столбец: 22]"},
        {"var S: String;\nS := 'abcdefghij';\nwhile True do S := S + S + S;", "Превышен предел памяти сценария [строка: 3, столбец: 26]"},
        {"var A: array of Integer;\nSetLength(A, 101);", "Превышен предел памяти сценария [строка: 2, столбец: 1]"},
        {"var L: TStringList;\nL := TStringList.Create;\nwhile True do L.Add('x');", "Превышен предел памяти сценария [строка: 3, столбец: 17]"},
        {"var A: array[1..11, 1..10] of Integer;\nOut(1);", "Превышен предел памяти сценария"},
        {"function F(N: Integer): Integer; begin Result := F(N + 1); end;\nOut(F(0));", "Переполнение стека вызовов [строка: 1, столбец: 50]"},
    };
    for (const auto& c : cases) {
        const TScriptRunResult r = run(QString::fromUtf8(c.script), options);
        EXPECT_EQ(r.State, EScriptRunState::Failed) << c.script;
        EXPECT_EQ(r.Message.AsInfo(), QStringLiteral("Ошибка при выполнении: ") + QString::fromUtf8(c.message)) << c.script;
    }
    // Within the limits the same scripts run.
    EXPECT_EQ(run(QStringLiteral("var A: array of Integer;\nSetLength(A, 100);"), options).State, EScriptRunState::Finished);
}

// The recursion under nested calls is bounded by the stack it takes, not
// only by the number of calls: 1,000 calls, each inside 100 nested
// parentheses, end with the engine's error at the call where the stack ran
// out, and the engine goes on.
TEST_F(ScriptLimits, DeepCallsInsideDeepExpressionsEndWithStackOverflow)
{
    const QString prefix = QStringLiteral("function F(N: Integer): Integer; begin if N = 0 then Result := 0 else Result := ");
    // Each level opens 100 parentheses and adds 100 to the result; the script closes them again
    // with the 100 characters appended after the recursive call.
    const QString nested = QStringLiteral("1 + (").repeated(100);
    const QString script = prefix + nested + QStringLiteral("F(N - 1)") + QString(100, u')')
                           + QStringLiteral("; end;\nOut(F(999));");
    const TScriptRunResult r = run(script);
    EXPECT_EQ(r.State, EScriptRunState::Failed);
    EXPECT_EQ(r.Message.AsInfo(), QStringLiteral("Ошибка при выполнении: Переполнение стека вызовов [строка: 1, столбец: %1]")
                                      .arg(prefix.size() + nested.size() + 1));
    EXPECT_TRUE(out.isEmpty());
    // Unwound to a handler, the script goes on from there.
    const QString head = script.section(u'\n', 0, 0);
    // Reuses the function from the script's first line. The overflow is an error that except can
    // catch, unlike the step limit.
    EXPECT_EQ(run(head + QStringLiteral("\ntry\n  Out(F(999));\nexcept\n  Out('caught');\nend;\nOut(F(3));")).State,
              EScriptRunState::Finished);
    // F(3) goes down three levels of 100 each, which gives 300, and shows that calls still work
    // after the overflow.
    EXPECT_EQ(out, (QStringList {QStringLiteral("caught"), QStringLiteral("300")}));
    // 1,000 plain calls stay within both limits.
    EXPECT_EQ(run(QStringLiteral("function F(N: Integer): Integer; begin if N = 0 then Result := 0 else Result := F(N - 1) + 1; end;\n"
                                 "Out(F(998));"))
                  .State,
              EScriptRunState::Finished);
    // One is added per level from 998 down to 0. last() is used because out still holds the
    // entries of the run before.
    EXPECT_EQ(out.last(), QStringLiteral("998"));
}

// A chain of 20,000 objects, each held only by the one before it (through
// a field, or a list's item), goes when its head is let go and when the run
// ends, without recursing link by link: on a worker thread's 256 KiB stack,
// which the recursion would overflow many times over.
TEST_F(ScriptLimits, LongChainsOfObjectsGoWithoutOverflow)
{
    // T follows the tail while the chain is built and is set to nil afterwards, so that it does
    // not keep the last link. Each new link carries a TTracked, so links left behind would show in
    // live.
    const char* chains[] = {
        "type TNode = class\n  Next: TNode;\n  Host: TTracked;\nend;\nvar H, T, N: TNode; I: Integer;\n"
        "H := TNode.Create; T := H;\n"
        "for I := 1 to 20000 do begin N := TNode.Create; N.Host := TTracked.Create; T.Next := N; T := N; end;\nT := nil;\n",
        "var H, T, N: TList; I: Integer;\nH := TList.Create; T := H;\n"
        "for I := 1 to 20000 do begin N := TList.Create; N.Add(TTracked.Create); T.Add(N); T := N; end;\nT := nil; N := nil;\n",
    };
    // A QThread is used because its stack size can be set, which std::thread does not offer. The
    // lambda works on the fixture and on chains by reference, so the test has to wait for it.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        for (const char* chain : chains) {
            out.clear();
            // Lets go of the head inside the run; Out(1) shows that the script went on after the
            // whole chain was released.
            EXPECT_EQ(run(QString::fromUtf8(chain) + QStringLiteral("H := nil;\nOut(1);")).State, EScriptRunState::Finished) << chain;
            EXPECT_EQ(out, QStringList {QStringLiteral("1")});
            EXPECT_EQ(live, 0);
            // Here H still holds the chain when the script ends, so the cleanup at the end of the
            // run has to take it down.
            EXPECT_EQ(run(QString::fromUtf8(chain) + QStringLiteral("Out(2);")).State, EScriptRunState::Finished) << chain;
            EXPECT_EQ(live, 0);
        }
    }));
    // Has to be set before start(), since a running thread's stack cannot be resized.
    worker->setStackSize(256 * 1024);
    worker->start();
    ASSERT_TRUE(worker->wait(QDeadlineTimer(60000)));
}

TEST_F(ScriptLimits, EachRunStartsFromFreshVariables)
{
    program = engine.Compile(QStringLiteral("var X: Integer;\nX := X + 1;\nOut(X);"));
    program->Execute();
    // Executes the same compiled program again. If X were kept between runs, the second output
    // would be 2 instead of 1.
    program->Execute();
    EXPECT_EQ(out, (QStringList {QStringLiteral("1"), QStringLiteral("1")}));
}

TEST_F(ScriptLimits, ObjectsGoWhenTheRunEndsCyclesIncluded)
{
    // A and B refer to each other and L contains itself, so dropping the variables would not bring
    // their reference counts to zero. The end of the run has to free such cycles too.
    run(QStringLiteral(
        "type TNode = class\n  Next: TObject;\n  Host: TTracked;\nend;\n"
        "var A, B: TNode; L: TList;\n"
        "A := TNode.Create; B := TNode.Create;\nA.Next := B; B.Next := A;\nA.Host := TTracked.Create;\n"
        "L := TList.Create;\nL.Add(L);\nL.Add(TTracked.Create);\n"
        "Out(A.Host.ClassName);"));
    EXPECT_EQ(out, QStringList {QStringLiteral("TTracked")});
    EXPECT_EQ(live, 0);
    // The object is freed by the script while T still refers to it. live must end at 0 and not at
    // -1, so the end of the run may not destroy it a second time.
    run(QStringLiteral("var T: TTracked;\nT := TTracked.Create;\nT.Free;\nOut(1);"));
    EXPECT_EQ(live, 0);
}

TEST_F(ScriptLimits, StopFromAnotherThread)
{
    std::mutex mutex;
    std::condition_variable looping;
    // Guarded by the mutex. As the wait tests this flag, it does not matter whether the script
    // signals before or after the other thread starts waiting.
    bool ready = false;
    TScriptUnit unit(QStringLiteral("Signal"));
    unit.AddRoutine(QStringLiteral("procedure Ready"), [&](TScriptCall&) {
        std::lock_guard lock(mutex);
        ready = true;
        looping.notify_one();
    });
    engine.AddUnit(unit);
    program = engine.Compile(QStringLiteral("Ready;\nwhile True do ;"));
    // Checked before the thread is started: an ASSERT that returned past a joinable std::thread
    // would end the whole process.
    ASSERT_TRUE(program->Messages().empty());
    std::thread stopper([&] {
        std::unique_lock lock(mutex);
        looping.wait(lock, [&] { return ready; });
        // Reached only after the script has called Ready, so the program is already executing when
        // it is stopped.
        program->Stop();
    });
    TScriptExecuteOptions options;
    options.Deadline = QDeadlineTimer(10000); // a bound for the test, not the expected end
    // Blocks this thread until the run ends. Reaching the deadline would give Failed, so Stopped
    // shows that it was the other thread that ended the loop.
    const TScriptRunResult r = program->Execute(options);
    // The thread uses the mutex, the condition variable and the flag of this function, so it has
    // to finish before they go out of scope.
    stopper.join();
    EXPECT_EQ(r.State, EScriptRunState::Stopped);
}

} // namespace
