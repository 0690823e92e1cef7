#include "ScriptTestUnit.h"

#include "ScriptRun_p.h"

TScriptUnit ScriptTestUnit(QStringList& out)
{
    TScriptUnit unit(QStringLiteral("TestUnit"));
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
    if (!program->Messages().empty()) {
        outcome.compileMessage = program->Messages().front().AsInfo();
        return outcome;
    }
    outcome.result = program->Execute(options);
    return outcome;
}
