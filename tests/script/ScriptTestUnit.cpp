/*
 * Compiles and runs one script at a time on a new engine and gathers its output, compile message
 * and run result. RunScript registers the unit with Out before it compiles, and the two Expect
 * functions feed their case tables through it.
 */
#include "ScriptTestUnit.h"

#include "QtTestPrinters.h"
#include "ScriptRun_p.h"

#include <gtest/gtest.h>

TScriptUnit ScriptTestUnit(QStringList& out)
{
    TScriptUnit unit(QStringLiteral("TestUnit"));
    // The lambda keeps out by reference, so the list must outlive the unit and the engine that
    // takes it.
    unit.AddRoutine(QStringLiteral("procedure Out(V: Variant)"), [&out](TScriptCall& call) {
        const TValue& v = call.Arg(0);
        if (v.kind == TValue::EKind::Object)
            out << (v.Object() ? v.Object()->ClassName() : QStringLiteral("nil"));
        else
            out << VariantToString(v);
    });
    return unit;
}

TScriptOutcome RunScript(const QString& text, const TScriptExecuteOptions& options)
{
    TScriptOutcome outcome;
    TScriptEngine engine;
    engine.AddUnit(ScriptTestUnit(outcome.out));
    auto program = engine.Compile(text);
    // Any message stops the script before it runs, and the first alone is kept.
    if (!program->Messages().empty()) {
        outcome.compileMessage = program->Messages().front().AsInfo();
        return outcome;
    }
    outcome.result = program->Execute(options);
    return outcome;
}

void ExpectOutputs(const std::vector<TScriptOutputCase>& cases)
{
    for (const TScriptOutputCase& c : cases) {
        const TScriptOutcome o = RunScript(QString::fromUtf8(c.script));
        EXPECT_EQ(o.compileMessage, QString()) << c.name;
        EXPECT_EQ(o.runMessage(), QString()) << c.name;
        EXPECT_EQ(o.out.join(u'|'), QString::fromUtf8(c.out)) << c.name;
    }
}

void ExpectRunMessages(const std::vector<TScriptFaultCase>& cases)
{
    for (const TScriptFaultCase& c : cases)
        EXPECT_EQ(RunScript(QString::fromUtf8(c.script)).runMessage(), QString::fromUtf8(c.message)) << c.script;
}
