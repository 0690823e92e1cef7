#pragma once

// Internal: the node classes of the checked tree.

#include "ScriptRun_p.h"

enum class EOp { Add, Sub, Mul, Slash, Div, Mod, And, Or, Xor, Shl, Shr, Eq, Ne, Lt, Gt, Le, Ge };

// Integer arithmetic wraps, div and mod truncate and never trap.
qint64 IntOp(EOp op, qint64 a, qint64 b, TPos pos);
double FloatOp(EOp op, double a, double b, TPos pos);
inline bool Compare(EOp op, int order)
{
    switch (op) {
    case EOp::Eq: return order == 0;
    case EOp::Ne: return order != 0;
    case EOp::Lt: return order < 0;
    case EOp::Gt: return order > 0;
    case EOp::Le: return order <= 0;
    default: return order >= 0;
    }
}
// The operator on two Variants (or any base values), as the script sees it.
TValue VariantOp(EOp op, const TValue& a, const TValue& b, TPos pos);

// ---- values and variables ----

struct TConstExpr : TExpr
{
    TConstExpr() = default;
    explicit TConstExpr(TValue v) : value(std::move(v)) {}
    TValue Eval(TRunContext&) override { return value.Copy(); }
    qint64 EvalInt(TRunContext&) override { return value.i; }
    double EvalFloat(TRunContext&) override { return value.f; }
    bool EvalBool(TRunContext&) override { return value.b; }
    QString EvalStr(TRunContext&) override { return value.s; }
    const TValue* Constant() const override { return &value; }
    TValue value;
};

// A variable: global slot, frame slot, or var parameter.
template <class Derived>
struct TVariableExpr : TExpr
{
    TValue Eval(TRunContext& r) override { return static_cast<Derived*>(this)->at(r); }
    qint64 EvalInt(TRunContext& r) override { return static_cast<Derived*>(this)->at(r).i; }
    double EvalFloat(TRunContext& r) override { return static_cast<Derived*>(this)->at(r).f; }
    bool EvalBool(TRunContext& r) override { return static_cast<Derived*>(this)->at(r).b; }
    QString EvalStr(TRunContext& r) override { return static_cast<Derived*>(this)->at(r).s; }
    TValue* Ref(TRunContext& r, std::shared_ptr<TScriptRef>&) override { return &static_cast<Derived*>(this)->at(r); }
    bool IsLValue() const override { return true; }
    int slot = 0;
};

struct TGlobalExpr : TVariableExpr<TGlobalExpr>
{
    TValue& at(TRunContext& r) { return r.globals[size_t(slot)]; }
};

struct TLocalExpr : TVariableExpr<TLocalExpr>
{
    TValue& at(TRunContext& r) { return r.fp[slot]; }
};

struct TVarParamExpr : TVariableExpr<TVarParamExpr>
{
    TValue& at(TRunContext& r) { return *r.fp[slot].target; }
};

// Keeps what a var parameter's variable lives in, and for a class-typed
// parameter the class of the caller's variable.
struct TRefHolder : TScriptRef
{
    std::shared_ptr<TScriptRef> keep;
    TClassSymbol* actualClass = nullptr;
};

// A field of an object: the object is checked for nil and Free at the member.
struct TObjectFieldExpr : TExpr
{
    TValue* field(TRunContext& r, std::shared_ptr<TScriptRef>& keep);
    TValue Eval(TRunContext& r) override
    {
        std::shared_ptr<TScriptRef> keep;
        return *field(r, keep);
    }
    TValue* Ref(TRunContext& r, std::shared_ptr<TScriptRef>& keep) override { return field(r, keep); }
    bool IsLValue() const override { return true; }
    PExpr object;
    int index = 0;
};

TScriptObject* CheckedObject(const TValue& v, TPos pos);

struct TRecordFieldExpr : TExpr
{
    TValue Eval(TRunContext& r) override
    {
        if (record->IsLValue()) {
            std::shared_ptr<TScriptRef> keep;
            return *Ref(r, keep);
        }
        const TValue rec = record->Eval(r);
        return rec.Record()->fields[size_t(index)];
    }
    TValue* Ref(TRunContext& r, std::shared_ptr<TScriptRef>& keep) override
    {
        TValue* rec = record->Ref(r, keep);
        // The field lives in the record's storage, which an assignment to
        // the record variable replaces: keep that storage alive.
        keep = rec->ref;
        return &rec->Record()->fields[size_t(index)];
    }
    bool IsLValue() const override { return record->IsLValue(); }
    PExpr record;
    int index = 0;
};

struct TIndexExpr : TExpr
{
    TValue* element(TRunContext& r, TValue& array, std::shared_ptr<TScriptRef>& keep);
    TValue Eval(TRunContext& r) override;
    TValue* Ref(TRunContext& r, std::shared_ptr<TScriptRef>& keep) override;
    bool IsLValue() const override { return array->IsLValue(); }
    PExpr array;
    PExpr index;
};

// S[I]: a one-character String.
struct TCharExpr : TExpr
{
    TValue Eval(TRunContext& r) override { return TValue::FromString(EvalStr(r)); }
    QString EvalStr(TRunContext& r) override;
    PExpr string;
    PExpr index;
};

// ---- operators ----

struct TUnaryExpr : TExpr
{
    enum class EKind { NegInt, NegFloat, NotBool, NotInt, NegVariant, NotVariant };
    TValue Eval(TRunContext& r) override;
    qint64 EvalInt(TRunContext& r) override
    {
        const qint64 v = operand->EvalInt(r);
        return kind == EKind::NegInt ? qint64(0 - quint64(v)) : ~v;
    }
    double EvalFloat(TRunContext& r) override { return -operand->EvalFloat(r); }
    bool EvalBool(TRunContext& r) override { return !operand->EvalBool(r); }
    EKind kind = EKind::NegInt;
    PExpr operand;
};

struct TBinaryExpr : TExpr
{
    EOp op = EOp::Add;
    PExpr left, right;
};

struct TIntBinary : TBinaryExpr
{
    TValue Eval(TRunContext& r) override { return TValue::FromInt(EvalInt(r)); }
    qint64 EvalInt(TRunContext& r) override
    {
        const qint64 a = left->EvalInt(r);
        const qint64 b = right->EvalInt(r);
        switch (op) {
        case EOp::Add: return qint64(quint64(a) + quint64(b));
        case EOp::Sub: return qint64(quint64(a) - quint64(b));
        default: return IntOp(op, a, b, pos);
        }
    }
};

struct TFloatBinary : TBinaryExpr
{
    TValue Eval(TRunContext& r) override { return TValue::FromFloat(EvalFloat(r)); }
    double EvalFloat(TRunContext& r) override { return FloatOp(op, left->EvalFloat(r), right->EvalFloat(r), pos); }
};

struct TConcatExpr : TBinaryExpr
{
    TValue Eval(TRunContext& r) override { return TValue::FromString(EvalStr(r)); }
    QString EvalStr(TRunContext& r) override
    {
        QString a = left->EvalStr(r);
        const QString b = right->EvalStr(r);
        r.CheckStringLength(a.size() + b.size(), pos);
        a += b;
        return a;
    }
};

// and, or (short-circuit) and xor on Booleans.
struct TBoolBinary : TBinaryExpr
{
    TValue Eval(TRunContext& r) override { return TValue::FromBool(EvalBool(r)); }
    bool EvalBool(TRunContext& r) override
    {
        switch (op) {
        case EOp::And: return left->EvalBool(r) && right->EvalBool(r);
        case EOp::Or: return left->EvalBool(r) || right->EvalBool(r);
        default: return left->EvalBool(r) != right->EvalBool(r);
        }
    }
};

struct TCompareExpr : TBinaryExpr
{
    enum class EKind { Int, Float, String, Bool, Object, Variant };
    TValue Eval(TRunContext& r) override { return TValue::FromBool(EvalBool(r)); }
    bool EvalBool(TRunContext& r) override;
    EKind kind = EKind::Int;
};

struct TVariantBinary : TBinaryExpr
{
    TValue Eval(TRunContext& r) override { return VariantOp(op, left->Eval(r), right->Eval(r), pos); }
};

// ---- conversions ----

struct TIntToFloat : TExpr
{
    TValue Eval(TRunContext& r) override { return TValue::FromFloat(EvalFloat(r)); }
    double EvalFloat(TRunContext& r) override { return double(operand->EvalInt(r)); }
    PExpr operand;
};

// To a typed value from a Variant, or a cast T(x); objects checked as `as`.
struct TConvertExpr : TExpr
{
    TValue Eval(TRunContext& r) override { return ConvertTo(operand->Eval(r), type, pos); }
    PExpr operand;
};

struct TIsExpr : TExpr
{
    TValue Eval(TRunContext& r) override { return TValue::FromBool(EvalBool(r)); }
    bool EvalBool(TRunContext& r) override;
    PExpr operand;
    TClassSymbol* cls = nullptr;
};

struct TArrayLiteral : TExpr
{
    TValue Eval(TRunContext& r) override;
    std::vector<PExpr> items;
};

// ---- calls ----

struct TArgument
{
    PExpr expr;
    bool byRef = false;
    bool copy = false;                 // records and static arrays by value
    bool integer = false;              // an Integer by value: passed without a Variant
    TClassSymbol* actualClass = nullptr; // a class-typed var argument's variable
};

struct TCallExpr : TExpr
{
    TValue Eval(TRunContext& r) override;
    qint64 EvalInt(TRunContext& r) override;
    // Runs the call and hands its result to read before the frame goes.
    template <class Read>
    auto invoke(TRunContext& r, Read read);
    template <class Read>
    auto invokeMethodOrHost(TRunContext& r, Read read);
    // The arguments into the frame from its slot first on.
    void passArguments(TRunContext& r, TValue* first) const;
    TFuncSymbol* func = nullptr;
    PExpr self;              // a method's object
    TPos memberPos;          // where nil and freed objects are reported
    std::vector<TArgument> args;
    // Free on nil does nothing; TObject.Free destroys.
    bool isFree = false;
};

// T.Create(...): a new object, then the constructor of the nearest host
// ancestor on it.
struct TCreateExpr : TExpr
{
    TValue Eval(TRunContext& r) override;
    TClassSymbol* cls = nullptr;
    std::unique_ptr<TCallExpr> constructor; // self filled at run time
};

// The engine's routines that take several kinds of arguments.
struct TBuiltinExpr : TExpr
{
    TValue Eval(TRunContext& r) override;
    EBuiltin builtin = EBuiltin::None;
    std::vector<PExpr> args;
};

// ---- statements ----

struct TExprStmt : TStmt
{
    EFlow Exec(TRunContext& r) override
    {
        expr->Eval(r);
        return EFlow::Normal;
    }
    PExpr expr;
};

struct TAssignStmt : TStmt
{
    EFlow Exec(TRunContext& r) override;
    PExpr target;
    PExpr value;
    bool copy = false;
    // The target is a class-typed var parameter: the caller's variable may
    // hold only its own class.
    bool checkClass = false;
};

struct TAssignIntStmt : TStmt
{
    EFlow Exec(TRunContext& r) override
    {
        std::shared_ptr<TScriptRef> keep;
        const qint64 v = value->EvalInt(r);
        target->Ref(r, keep)->i = v;
        return EFlow::Normal;
    }
    PExpr target;
    PExpr value;
};

// X := X + E (or X - E) on an Integer variable: added in place.
struct TAddIntStmt : TStmt
{
    EFlow Exec(TRunContext& r) override
    {
        const quint64 v = quint64(value->EvalInt(r));
        std::shared_ptr<TScriptRef> keep;
        TValue* t = target->Ref(r, keep);
        t->i = qint64(subtract ? quint64(t->i) - v : quint64(t->i) + v);
        return EFlow::Normal;
    }
    PExpr target;
    PExpr value;
    bool subtract = false;
};

// S := S + A + B ...: appended in place.
struct TAppendStmt : TStmt
{
    EFlow Exec(TRunContext& r) override;
    PExpr target;
    std::vector<PExpr> parts;
    std::vector<TPos> operators; // the "+" before each part
};

struct TCharAssignStmt : TStmt
{
    EFlow Exec(TRunContext& r) override;
    PExpr string;
    PExpr index;
    PExpr value;
};

struct TBlockStmt : TStmt
{
    EFlow Exec(TRunContext& r) override
    {
        for (const PStmt& s : items) {
            const EFlow f = RunStep(r, s.get());
            if (f != EFlow::Normal)
                return f;
        }
        return EFlow::Normal;
    }
    std::vector<PStmt> items;
};

struct TIfStmt : TStmt
{
    EFlow Exec(TRunContext& r) override
    {
        return RunStep(r, condition->EvalBool(r) ? then.get() : otherwise.get());
    }
    PExpr condition;
    PStmt then, otherwise;
};

struct TWhileStmt : TStmt
{
    EFlow Exec(TRunContext& r) override;
    PExpr condition;
    PStmt body;
    bool repeat = false; // repeat body until condition
};

struct TForStmt : TStmt
{
    EFlow Exec(TRunContext& r) override;
    PExpr variable;
    PExpr from, to;
    bool down = false;
    bool plainVariable = false;
    PStmt body;
};

struct TCaseStmt : TStmt
{
    EFlow Exec(TRunContext& r) override;
    struct TBranch
    {
        std::vector<std::pair<TValue, TValue>> ranges;
        PStmt body;
    };
    PExpr selector;
    bool isString = false;
    std::vector<TBranch> branches;
    PStmt otherwise;
};

struct TFlowStmt : TStmt
{
    EFlow Exec(TRunContext&) override { return flow; }
    EFlow flow = EFlow::Break;
};

struct TTryExceptStmt : TStmt
{
    EFlow Exec(TRunContext& r) override;
    struct THandler
    {
        TClassSymbol* cls = nullptr;
        PExpr variable; // none without a name
        PStmt body;
    };
    PStmt body;
    std::vector<THandler> handlers;
    PStmt otherwise; // `else`, or the whole except part without handlers
    bool hasHandlers = false;
};

struct TTryFinallyStmt : TStmt
{
    EFlow Exec(TRunContext& r) override;
    PStmt body;
    PStmt final;
};

struct TRaiseStmt : TStmt
{
    EFlow Exec(TRunContext& r) override;
    PExpr object; // none for `raise;`
};
