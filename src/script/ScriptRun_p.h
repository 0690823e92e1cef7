#pragma once

// Internal to the script engine: the run-time context and the checked tree
// that the compiler builds and Execute walks.

#include "ScriptEngine.h"

#include <QElapsedTimer>

#include <unordered_map>

struct TPos
{
    int line = 0;
    int column = 0;
};

enum class EFlow { Normal, Break, Continue, Exit };

// A script exception in flight: an engine error (text only until a handler
// needs its object) or a raised object.
struct EScriptException
{
    std::shared_ptr<TScriptObject> object;
    QString text;
    TPos pos;
};

// The end of a run that no script handler sees: a stop, the step limit or
// the deadline.
struct EScriptHalt
{
    bool stopped = false;
    TScriptMessage message;
};

[[noreturn]] void ThrowScriptError(EScriptText text, TPos pos, const QString& a = {}, const QString& b = {},
                                   const QString& c = {});

// Frames of called routines. Chunks never move, so a var parameter may point
// into the frame of its caller.
class TValueStack
{
public:
    struct TMark
    {
        size_t chunk;
        size_t top;
    };
    TMark Mark() const { return {m_chunk, m_top}; }
    TValue* Push(size_t n)
    {
        if (m_chunks.empty() || m_top + n > m_chunks[m_chunk].second)
            return pushOnNextChunk(n);
        TValue* frame = m_chunks[m_chunk].first.get() + m_top;
        m_top += n;
        return frame;
    }
    // Inline, with the mark in registers: every call of a routine ends here.
    void Release(TMark mark, TValue* frame, size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            TValue& v = frame[i];
            v.kind = TValue::EKind::Empty;
            if (!v.s.isNull())
                v.s = QString();
            if (v.ref)
                v.ref.reset();
        }
        m_chunk = mark.chunk;
        m_top = mark.top;
    }

private:
    TValue* pushOnNextChunk(size_t n);

    static constexpr size_t kChunk = 4096;
    std::vector<std::pair<std::unique_ptr<TValue[]>, size_t>> m_chunks;
    size_t m_chunk = 0;
    size_t m_top = 0;
};

struct TScriptBody;

// How far down the thread's stack a run may reach: the C++ recursion under
// nested calls, statements and expressions has no fixed size per level
// (sanitizers alone triple it), so the run measures the stack itself.
class TStackBudget
{
public:
    // From the caller's frame: at most 2 MiB, and never more than half of
    // what the thread's stack has left below it.
    TStackBudget();
    bool Spent() const { return reinterpret_cast<quintptr>(__builtin_frame_address(0)) < m_floor; }

private:
    quintptr m_floor;
};

struct TRunContext
{
    TRunContext(TScriptProgram& program, const TScriptExecuteOptions& options);

    void Step(const TPos& at)
    {
        if (--countdown <= 0 || stopFlag.load(std::memory_order_relaxed))
            slowStep(at);
    }

    TValue MakeDefault(TTypeSymbol* type);
    // A slot of the frame stack, empty as a frame leaves it, takes the type's
    // default; Integer, Float and Boolean without building a value.
    void SetDefault(TValue& slot, TTypeSymbol* type)
    {
        switch (type->Kind()) {
        case ETypeKind::Integer:
            slot.kind = TValue::EKind::Integer;
            slot.i = 0;
            return;
        case ETypeKind::Float:
            slot.kind = TValue::EKind::Float;
            slot.f = 0;
            return;
        case ETypeKind::Boolean:
            slot.kind = TValue::EKind::Boolean;
            slot.i = 0;
            return;
        default: slot = MakeDefault(type);
        }
    }
    std::shared_ptr<TScriptObject> NewObject(TClassSymbol* cls);
    // The object of an exception, made on first need for an engine error.
    std::shared_ptr<TScriptObject> ExceptionObject(EScriptException& e);
    QString ExceptionMessage(const EScriptException& e) const;
    void CheckStringLength(qint64 length, TPos pos) const;
    void CheckItemCount(qint64 count, TPos pos) const;
    // Lets go of every object, cycles included.
    void ReleaseAll();

    TScriptProgram& program;
    const TScriptExecuteOptions& options;
    std::atomic<bool>& stopFlag;
    std::vector<TValue> globals;
    TValue* fp = nullptr;
    TValueStack stack;
    int depth = 0;
    TStackBudget stackBudget;
    std::vector<EScriptException*> handling;

private:
    void slowStep(const TPos& at);
    qint64 cells(TTypeSymbol* type);

    qint64 m_countdownBase = 0; // steps counted before the current grant
    qint64 m_granted = 0;
    QElapsedTimer m_sinceYield;
    std::vector<std::weak_ptr<TScriptObject>> m_objects;
    size_t m_objectsCompacted = 1024;
    std::unordered_map<TTypeSymbol*, qint64> m_cells;

public:
    qint64 countdown = 0;
};

// ---- the checked tree ----

struct TNode
{
    virtual ~TNode() = default;
    TPos pos;
};

struct TExpr : TNode
{
    // The actual type (aliases resolved).
    TTypeSymbol* type = nullptr;

    virtual TValue Eval(TRunContext& r) = 0;
    virtual qint64 EvalInt(TRunContext& r) { return Eval(r).i; }
    virtual double EvalFloat(TRunContext& r) { return Eval(r).f; }
    virtual bool EvalBool(TRunContext& r) { return Eval(r).b; }
    virtual QString EvalStr(TRunContext& r) { return Eval(r).s; }
    // The storage of a variable; keep holds what keeps it alive.
    virtual TValue* Ref(TRunContext&, std::shared_ptr<TScriptRef>&) { return nullptr; }
    virtual bool IsLValue() const { return false; }
    // A value known when compiling.
    virtual const TValue* Constant() const { return nullptr; }
};
using PExpr = std::unique_ptr<TExpr>;

struct TStmt : TNode
{
    virtual EFlow Exec(TRunContext& r) = 0;
};
using PStmt = std::unique_ptr<TStmt>;

// Runs a statement as one step.
inline EFlow RunStep(TRunContext& r, TStmt* s)
{
    if (!s)
        return EFlow::Normal;
    r.Step(s->pos);
    return s->Exec(r);
}

// The compiled statements of a routine or of the main program, and its frame.
struct TScriptBody
{
    PStmt block;
    std::vector<TTypeSymbol*> slotTypes; // the frame's slots
    int paramSlots = 0;                  // leading slots filled by the caller
    int resultSlot = -1;
};

// Conversions of a Variant (or any value) to a typed value; failing raises
// "Неверное приведение типа" at pos.
qint64 VariantToInt(const TValue& v, TPos pos);
double VariantToFloat(const TValue& v, TPos pos);
bool VariantToBool(const TValue& v, TPos pos);
QString VariantToString(const TValue& v);
// v converted to the type (base types, classes); arrays and records as they are.
TValue ConvertTo(const TValue& v, TTypeSymbol* type, TPos pos);
