// Feeds arbitrary bytes to the script engine as Windows-1251 text: the
// compiler must report at most one message with a position inside the text
// (or just past it); a program that compiles runs under a step limit of
// 10,000, small memory limits and the usual call depth (so that deep
// recursion meets the stack guard), with a unit that stops, writes var
// arguments and hands objects back; then the symbol tables are walked as
// code completion walks them.

#include "../FuzzSupport.h"
#include "Cp1251.h"
#include "ScriptEngine.h"

#include <cstddef>
#include <cstdint>

namespace {

TScriptEngine& engine()
{
    static TScriptEngine* e = [] {
        auto* made = new TScriptEngine;
        TScriptUnit unit(QStringLiteral("FuzzUnit"));
        unit.AddRoutine(QStringLiteral("procedure Out(V: Variant)"), [](TScriptCall&) {});
        unit.AddRoutine(QStringLiteral("procedure UpdateIsOK"), [](TScriptCall&) {});
        unit.AddRoutine(QStringLiteral("procedure UpdateIsError(ErrorMessage: String)"), [](TScriptCall&) {});
        unit.AddRoutine(QStringLiteral("procedure UpdateIsFatalErrorExit(FatalErrorMessage: String)"),
                        [](TScriptCall& call) { call.Program().Stop(); });
        unit.AddRoutine(QStringLiteral("function LoadFile(RemoteFileName: String; var ResultLocalFileName: String): Boolean"),
                        [](TScriptCall& call) {
            call.SetVar(1, TValue::FromString(call.ArgString(0) + QStringLiteral(".local")));
            call.SetResult(TValue::FromBool(!call.ArgString(0).isEmpty()));
        });
        unit.AddRoutine(QStringLiteral("procedure Refill(var List: TObject)"), [](TScriptCall& call) {
            if (TScriptObject* o = call.ArgObject(0))
                call.SetVar(0, call.NewObject(o->Class()));
        });
        made->AddUnit(unit);
        return made;
    }();
    return *e;
}

void walk(const TSymbolTable& table, int depth)
{
    if (depth > 8)
        return;
    for (const TSymbol* s : table.Symbols()) {
        FuzzCheck(!s->Name().isEmpty());
        if (auto* f = dynamic_cast<const TFuncSymbol*>(s)) {
            for (const TDataSymbol* p : f->Parameters())
                FuzzCheck(p->Type() != nullptr);
            walk(f->Table(), depth + 1);
        } else if (auto* c = dynamic_cast<const TStructSymbol*>(s)) {
            walk(c->Members(), depth + 1);
        } else if (auto* v = dynamic_cast<const TValueSymbol*>(s)) {
            FuzzCheck(v->Type() != nullptr);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = Decode1251(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    const auto program = engine().Compile(text);
    for (const TSymbolTable* t : program->Scope())
        walk(*t, 0);
    if (!program->Messages().empty()) {
        FuzzCheck(program->Messages().size() == 1);
        const TScriptMessage& m = program->Messages().front();
        FuzzCheck(m.Line() >= 1 && m.Column() >= 1 && m.Line() <= text.size() + 1);
        FuzzCheck(!m.AsInfo().isEmpty());
        return 0;
    }
    TScriptExecuteOptions options;
    options.StepLimit = 10000;
    options.MaxStringLength = 1 << 12;
    options.MaxItemCount = 256;
    const TScriptRunResult r = program->Execute(options);
    FuzzCheck(r.State != EScriptRunState::Failed || !r.Message.Text().isEmpty());
    return 0;
}
