/*
 * Parses expressions into typed trees, folding constants on the way. Precedence follows the call
 * chain: expression takes comparisons, simpleExpression adding operators, term multiplying ones,
 * factor signs and `not`, and primary literals and names. A name becomes a TDesignator that
 * postfix extends; a property at its end stays pending until resolve turns it into a read, so that
 * it can also be the target of a write. The checks meet in binary, coerce and call, which choose
 * nodes by operand type and insert conversions. All parts share m_depth, which bounds how deep the
 * finished tree can get, and a node with a null type yields no value.
 */
#include "ScriptCompiler_p.h"

TTypeSymbol* ScriptNilType();

namespace {

// Counts one level for as long as it lives, and gives it back when an exception passes through as
// well.
struct TDepthGuard
{
    explicit TDepthGuard(int& d) : depth(d) { ++depth; }
    ~TDepthGuard() { --depth; }
    int& depth;
};

// Each operator of a chain (a + b + c ...) nests the tree one level deeper,
// as parentheses do; the depth goes back when the chain ends.
struct TChainDepth
{
    // The starting depth is saved because the loop raises it once per operator: after thirty of
    // them it must drop by thirty, not by one.
    explicit TChainDepth(int& d) : depth(d), saved(d) {}
    ~TChainDepth() { depth = saved; }
    int& depth;
    int saved;
};

// Leaving the type out marks the node as having no value until a caller sets one.
template <class T>
std::unique_ptr<T> node(TPos pos, TTypeSymbol* type = nullptr)
{
    auto n = std::make_unique<T>();
    n->pos = pos;
    n->type = type;
    return n;
}

// Relies on EOp listing the comparison operators last, beginning with Eq. An operator added after
// them would count as a comparison.
bool isComparison(EOp op)
{
    return op >= EOp::Eq;
}

// The plain value types: they mix freely with a Variant and can be the target of a cast. Arrays,
// records and classes are not among them.
bool isBase(const TTypeSymbol* t)
{
    switch (t->Kind()) {
    case ETypeKind::Integer:
    case ETypeKind::Float:
    case ETypeKind::String:
    case ETypeKind::Boolean:
    case ETypeKind::Variant: return true;
    default: return false;
    }
}

// nil counts as an object so that it can be compared with one, tested with `is` and assigned to a
// class.
bool isObjectLike(const TTypeSymbol* t)
{
    return t->Kind() == ETypeKind::Class || t->Kind() == ETypeKind::Nil;
}

// Dynamic arrays of the same element type are one type wherever declared.
bool sameType(TTypeSymbol* a, TTypeSymbol* b)
{
    a = ActualType(a);
    b = ActualType(b);
    if (a == b)
        return true;
    auto* x = dynamic_cast<TArraySymbol*>(a);
    auto* y = dynamic_cast<TArraySymbol*>(b);
    // Elements are compared by the same rule, so two separate `array of array of Integer` match.
    // Fixed arrays and records match only when they are the same symbol.
    return x && y && x->IsDynamic() && y->IsDynamic() && sameType(x->ElementType(), y->ElementType());
}

} // namespace

// ---- expressions ----

PExpr TScriptCompiler::expression(TTypeSymbol* expected)
{
    // Parentheses, arguments and indexes all come back through this method, so this one guard
    // counts their nesting.
    TDepthGuard guard(m_depth);
    checkDepth();
    PExpr left = simpleExpression(expected);
    // The step part also runs after `continue`, so an `is` test counts as a level like the other
    // operators. Operators group to the left: `a = b = c` compares the result of `a = b` with c.
    for (TChainDepth chain(m_depth);; ++m_depth, checkDepth()) {
        const TPos pos = here();
        EOp op;
        switch (m_tok.kind) {
        case ETok::Eq: op = EOp::Eq; break;
        case ETok::NotEq: op = EOp::Ne; break;
        case ETok::Less: op = EOp::Lt; break;
        case ETok::Greater: op = EOp::Gt; break;
        case ETok::LessEq: op = EOp::Le; break;
        case ETok::GreaterEq: op = EOp::Ge; break;
        // What follows `is` is a class name and not an expression, so this operator is built here
        // rather than in binary.
        case ETok::Is: {
            next();
            TClassSymbol* cls = className();
            if (!left->type || !isObjectLike(left->type))
                fail(EScriptText::IncompatibleTypes, pos, m_object->Name(), left->type ? left->type->Name() : QString());
            auto is = node<TIsExpr>(pos, m_boolean);
            is->operand = std::move(left);
            is->cls = cls;
            left = std::move(is);
            continue;
        }
        default:
            // `in` is an ordinary identifier to the lexer. It is refused where an operator could
            // stand; otherwise the expression would simply end before it.
            if (isWord("in"))
                refuse(m_tok.text);
            return left;
        }
        next();
        // The expected type helps the first operand only. The right one is parsed without it and
        // fitted to the left by binary.
        left = binary(op, std::move(left), simpleExpression(nullptr), pos);
    }
}

namespace {

using TOperators = std::initializer_list<std::pair<ETok, EOp>>;

// `or` ranks with plus and `and` with times, both above comparisons. `a = 1 and b = 2` thus groups
// as `(a = (1 and b)) = 2`, and conditions need parentheses around each comparison.
const TOperators kAdding = {{ETok::Plus, EOp::Add}, {ETok::Minus, EOp::Sub}, {ETok::Or, EOp::Or}, {ETok::Xor, EOp::Xor}};
const TOperators kMultiplying = {{ETok::Star, EOp::Mul}, {ETok::Slash, EOp::Slash}, {ETok::Div, EOp::Div},
                                 {ETok::Mod, EOp::Mod},  {ETok::And, EOp::And},     {ETok::Shl, EOp::Shl},
                                 {ETok::Shr, EOp::Shr}};

// Null means that the token belongs to no operator of this level, which ends the caller's loop.
const std::pair<ETok, EOp>* operatorOf(const TOperators& level, ETok kind)
{
    for (const auto& entry : level)
        if (entry.first == kind)
            return &entry;
    return nullptr;
}

} // namespace

PExpr TScriptCompiler::simpleExpression(TTypeSymbol* expected)
{
    PExpr left = term(expected);
    // Each result becomes the left operand of the next operator, so `10 - 3 - 2` is `(10 - 3) -
    // 2`, which gives 5.
    for (TChainDepth chain(m_depth);; ++m_depth, checkDepth()) {
        const TPos pos = here();
        const auto* op = operatorOf(kAdding, m_tok.kind);
        if (!op)
            return left;
        next();
        left = binary(op->second, std::move(left), term(nullptr), pos);
    }
}

PExpr TScriptCompiler::term(TTypeSymbol* expected)
{
    PExpr left = factor(expected);
    for (TChainDepth chain(m_depth);; ++m_depth, checkDepth()) {
        const TPos pos = here();
        // `as` binds like a multiplying operator and is followed by a class name. The node takes
        // that class as its type, so later member access looks there. A Variant is accepted too,
        // as it may hold an object.
        if (accept(ETok::As)) {
            TClassSymbol* cls = className();
            if (!left->type || (!isObjectLike(left->type) && left->type->Kind() != ETypeKind::Variant))
                fail(EScriptText::IncompatibleTypes, pos, m_object->Name(), left->type ? left->type->Name() : QString());
            auto as = node<TConvertExpr>(pos, cls);
            as->operand = std::move(left);
            left = std::move(as);
            continue;
        }
        const auto* op = operatorOf(kMultiplying, m_tok.kind);
        if (!op)
            return left;
        next();
        left = binary(op->second, std::move(left), factor(nullptr), pos);
    }
}

PExpr TScriptCompiler::factor(TTypeSymbol* expected)
{
    const TPos pos = here();
    // A sign or `not` applies to the next factor only: `-a * b` is `(-a) * b` and `not a and b` is
    // `(not a) and b`.
    if (at(ETok::Not) || at(ETok::Minus) || at(ETok::Plus)) {
        const ETok kind = m_tok.kind;
        // A run such as `- - - x` recurses here without passing through expression, so it needs a
        // guard of its own.
        TDepthGuard guard(m_depth);
        checkDepth();
        next();
        PExpr operand = factor(nullptr);
        if (!operand->type)
            fail(EScriptText::ExpectedExpression, operand->pos);
        const ETypeKind k = operand->type->Kind();
        // A plus sign is checked for its operand type but adds no node.
        if (kind == ETok::Plus) {
            if (k != ETypeKind::Integer && k != ETypeKind::Float && k != ETypeKind::Variant)
                fail(EScriptText::IncompatibleTypes, pos, m_integer->Name(), operand->type->Name());
            return operand;
        }
        if (kind == ETok::Minus) {
            if (k == ETypeKind::Integer)
                return unary(TUnaryExpr::EKind::NegInt, std::move(operand), pos);
            if (k == ETypeKind::Float)
                return unary(TUnaryExpr::EKind::NegFloat, std::move(operand), pos);
            if (k == ETypeKind::Variant)
                return unary(TUnaryExpr::EKind::NegVariant, std::move(operand), pos);
            fail(EScriptText::IncompatibleTypes, pos, m_integer->Name(), operand->type->Name());
        }
        if (k == ETypeKind::Boolean)
            return unary(TUnaryExpr::EKind::NotBool, std::move(operand), pos);
        // On an Integer `not` inverts the bits, so `not 0` is -1; on a Boolean it is the logical
        // negation.
        if (k == ETypeKind::Integer)
            return unary(TUnaryExpr::EKind::NotInt, std::move(operand), pos);
        if (k == ETypeKind::Variant)
            return unary(TUnaryExpr::EKind::NotVariant, std::move(operand), pos);
        fail(EScriptText::IncompatibleTypes, pos, m_boolean->Name(), operand->type->Name());
    }
    return primary(expected);
}

// A constant operand gives a new constant, which lets bounds such as `array[-1..1]` and negative
// `const` values work.
PExpr TScriptCompiler::unary(TUnaryExpr::EKind kind, PExpr operand, TPos pos)
{
    if (const TValue* c = operand->Constant()) {
        TValue v = *c;
        switch (kind) {
        // Negating through unsigned arithmetic keeps the smallest 64-bit integer defined: it wraps
        // round to itself instead of overflowing.
        case TUnaryExpr::EKind::NegInt: v.i = qint64(0 - quint64(v.i)); break;
        case TUnaryExpr::EKind::NegFloat: v.f = -v.f; break;
        case TUnaryExpr::EKind::NotBool: v.b = !v.b; break;
        case TUnaryExpr::EKind::NotInt: v.i = ~v.i; break;
        // The Variant kinds are not folded and become ordinary nodes.
        default: goto notConstant;
        }
        auto k = node<TConstExpr>(pos, operand->type);
        k->value = v;
        return k;
    }
notConstant:
    auto u = node<TUnaryExpr>(pos, operand->type);
    u->kind = kind;
    u->operand = std::move(operand);
    return u;
}

// The literal at the current token.
PExpr TScriptCompiler::literal(TValue value, TTypeSymbol* type)
{
    // The node takes its position from the literal, so it has to be made before next() moves on.
    auto c = node<TConstExpr>(here(), type);
    c->value = std::move(value);
    next();
    return c;
}

PExpr TScriptCompiler::primary(TTypeSymbol* expected)
{
    const TPos pos = here();
    switch (m_tok.kind) {
    case ETok::Integer: return literal(TValue::FromInt(m_tok.intValue), m_integer);
    case ETok::Float: return literal(TValue::FromFloat(m_tok.floatValue), m_float);
    case ETok::String: return literal(TValue::FromString(m_tok.text), m_string);
    case ETok::Nil: return literal(TValue::FromObject(nullptr), m_nil);
    case ETok::LParen: {
        next();
        PExpr e = expression(expected);
        expect(ETok::RParen, ")");
        // The parenthesised value becomes a designator only when a member or index follows, as in
        // `(Sender as TFoo).Name`.
        if (!at(ETok::Dot) && !at(ETok::LBracket))
            return e;
        TDesignator d;
        d.expr = std::move(e);
        postfix(d);
        return resolve(std::move(d));
    }
    case ETok::LBracket: return arrayLiteral(expected);
    case ETok::Identifier: {
        if (!lookup(m_tok.text))
            refuseReserved();
        PExpr e = resolve(designator());
        // A call of a procedure has no type and is refused here, since a value is needed at this
        // point.
        if (!e->type)
            fail(EScriptText::ExpectedExpression, pos);
        return e;
    }
    default: fail(EScriptText::ExpectedExpression, pos);
    }
}

// The elements take the type of the dynamic array wanted by the context, and Variant when there is
// none. `[1, 2.5]` given to an `array of Float` holds 1.0 and 2.5; elsewhere it becomes an array
// of Variant. An empty `[]` is accepted.
PExpr TScriptCompiler::arrayLiteral(TTypeSymbol* expected)
{
    const TPos pos = here();
    next();
    TTypeSymbol* element = m_variant;
    auto* target = expected ? dynamic_cast<TArraySymbol*>(ActualType(expected)) : nullptr;
    if (target && target->IsDynamic())
        element = ActualType(target->ElementType());
    auto lit = node<TArrayLiteral>(pos);
    if (!at(ETok::RBracket)) {
        do {
            lit->items.push_back(coerce(expression(element), element));
        } while (accept(ETok::Comma));
    }
    expect(ETok::RBracket, "]");
    // Reusing the wanted type avoids creating another array symbol for the same element type.
    if (target && target->IsDynamic())
        lit->type = target;
    else
        lit->type = own(std::make_unique<TArraySymbol>(QStringLiteral("array of ") + element->Name(), element, true, 0, 0));
    return lit;
}

// Picks the node class from the two operand types. Variant operands are dealt with first, then
// comparisons, then the other operators; a pair that fits none of these is refused.
PExpr TScriptCompiler::binary(EOp op, PExpr left, PExpr right, TPos pos)
{
    if (!left->type)
        fail(EScriptText::ExpectedExpression, left->pos);
    if (!right->type)
        fail(EScriptText::ExpectedExpression, right->pos);
    TTypeSymbol* l = left->type;
    TTypeSymbol* r = right->type;
    const ETypeKind lk = l->Kind(), rk = r->Kind();
    auto incompatible = [&]() { fail(EScriptText::IncompatibleTypes, pos, l->Name(), r->Name()); };
    // Takes the operands out of `left` and `right` by reference, so any conversion of them has to
    // come before this call.
    auto make = [&](auto n, TTypeSymbol* type) -> PExpr {
        n->pos = pos;
        n->type = type;
        n->op = op;
        n->left = std::move(left);
        n->right = std::move(right);
        const TValue* a = n->left->Constant();
        const TValue* b = n->right->Constant();
        // With two constants the result is computed now: `2 + 3` becomes the constant 5. Object
        // constants, which nil produces, are left out and keep their comparison node.
        if (a && b && a->kind != TValue::EKind::Object && b->kind != TValue::EKind::Object) {
            try {
                TValue v = VariantOp(op, *a, *b, pos);
                auto c = std::make_unique<TConstExpr>(std::move(v));
                c->pos = pos;
                c->type = type;
                return c;
            } catch (const EScriptException&) {
                // Left for the run, which reports it where it happens.
            }
        }
        return n;
    };
    // A Variant goes with any plain value under every operator, but with an object or nil only in
    // comparisons: `v = nil` is accepted and `v + nil` is not.
    const bool variant = (lk == ETypeKind::Variant && (isBase(r) || (isComparison(op) && isObjectLike(r))))
                         || (rk == ETypeKind::Variant && (isBase(l) || (isComparison(op) && isObjectLike(l))));
    if (variant) {
        if (isComparison(op)) {
            auto n = std::make_unique<TCompareExpr>();
            n->kind = TCompareExpr::EKind::Variant;
            return make(std::move(n), m_boolean);
        }
        return make(std::make_unique<TVariantBinary>(), m_variant);
    }
    const bool ints = lk == ETypeKind::Integer && rk == ETypeKind::Integer;
    const bool numbers = l->IsNumeric() && r->IsNumeric();
    // Both sides must be Float before a float node is made. An integer constant turns into a float
    // constant, so `1 + 2.5` can still be folded to 3.5.
    auto floats = [&]() {
        left = coerce(std::move(left), m_float);
        right = coerce(std::move(right), m_float);
    };
    if (isComparison(op)) {
        auto n = std::make_unique<TCompareExpr>();
        if (ints) {
            n->kind = TCompareExpr::EKind::Int;
        } else if (numbers) {
            floats();
            n->kind = TCompareExpr::EKind::Float;
        } else if (lk == ETypeKind::String && rk == ETypeKind::String) {
            n->kind = TCompareExpr::EKind::String;
        } else if (lk == ETypeKind::Boolean && rk == ETypeKind::Boolean) {
            n->kind = TCompareExpr::EKind::Bool;
        } else if (isObjectLike(l) && isObjectLike(r) && (op == EOp::Eq || op == EOp::Ne)) {
            n->kind = TCompareExpr::EKind::Object;
        } else {
            incompatible();
        }
        return make(std::move(n), m_boolean);
    }
    switch (op) {
    // Two strings are joined. Other operands of `+` follow the same rules as `-` and `*`: Integer
    // when both are, Float when at least one is.
    case EOp::Add:
        if (lk == ETypeKind::String && rk == ETypeKind::String)
            return make(std::make_unique<TConcatExpr>(), m_string);
        [[fallthrough]];
    case EOp::Sub:
    case EOp::Mul:
        if (ints)
            return make(std::make_unique<TIntBinary>(), m_integer);
        if (numbers) {
            floats();
            return make(std::make_unique<TFloatBinary>(), m_float);
        }
        break;
    // `/` gives a Float even for two Integers, so `7 / 2` is 3.5, whereas `7 div 2` stays an
    // Integer, 3.
    case EOp::Slash:
        if (numbers) {
            floats();
            return make(std::make_unique<TFloatBinary>(), m_float);
        }
        break;
    case EOp::Div:
    case EOp::Mod:
    case EOp::Shl:
    case EOp::Shr:
        if (ints)
            return make(std::make_unique<TIntBinary>(), m_integer);
        break;
    // Integers are combined bit by bit, so `6 and 3` is 2, while two Booleans are combined
    // logically. A mix of the two is refused.
    case EOp::And:
    case EOp::Or:
    case EOp::Xor:
        if (ints)
            return make(std::make_unique<TIntBinary>(), m_integer);
        if (lk == ETypeKind::Boolean && rk == ETypeKind::Boolean)
            return make(std::make_unique<TBoolBinary>(), m_boolean);
        break;
    default: break;
    }
    fail(EScriptText::IncompatibleTypes, pos, l->Name(), r->Name());
}

// Tells whether a value of type `from` may be stored in `to`; the relation has a direction. `from`
// must already be a real type and not an alias, as the node types built here are.
bool TScriptCompiler::assignable(TTypeSymbol* to, TTypeSymbol* from) const
{
    to = ActualType(to);
    if (sameType(to, from))
        return true;
    switch (to->Kind()) {
    // An Integer widens to Float, but a Float is never narrowed to Integer without being asked.
    case ETypeKind::Float: return from->Kind() == ETypeKind::Integer || from->Kind() == ETypeKind::Variant;
    case ETypeKind::Integer:
    case ETypeKind::String:
    case ETypeKind::Boolean: return from->Kind() == ETypeKind::Variant;
    // Arrays and records cannot be put into a Variant.
    case ETypeKind::Variant: return isBase(from) || isObjectLike(from);
    case ETypeKind::Class:
        if (from->Kind() == ETypeKind::Nil || from->Kind() == ETypeKind::Variant)
            return true;
        // A descendant fits a variable of its ancestor's type; the other way round needs `as` or a
        // cast.
        return from->Kind() == ETypeKind::Class && static_cast<TClassSymbol*>(from)->InheritsFrom(static_cast<TClassSymbol*>(to));
    default: return false;
    }
}

// Gives back an expression of type `to`, wrapped in a conversion node where the value has to
// change. It takes ownership, so callers must use the result and not the old pointer.
PExpr TScriptCompiler::coerce(PExpr e, TTypeSymbol* to)
{
    to = ActualType(to);
    if (!e->type)
        fail(EScriptText::ExpectedExpression, e->pos);
    TTypeSymbol* from = e->type;
    if (sameType(to, from))
        return e;
    if (!assignable(to, from))
        fail(EScriptText::IncompatibleTypes, e->pos, to->Name(), from->Name());
    if (to->Kind() == ETypeKind::Float && from->Kind() == ETypeKind::Integer) {
        // A constant is converted on the spot, so 1 becomes 1.0 and remains a constant for later
        // folding and for `const` declarations.
        if (const TValue* c = e->Constant()) {
            auto k = node<TConstExpr>(e->pos, m_float);
            k->value = TValue::FromFloat(double(c->i));
            return k;
        }
        auto n = node<TIntToFloat>(e->pos, m_float);
        n->operand = std::move(e);
        return n;
    }
    // What a Variant holds is known only at run time, so taking a typed value out of it needs a
    // node of its own.
    if (from->Kind() == ETypeKind::Variant) {
        auto n = node<TConvertExpr>(e->pos, to);
        n->operand = std::move(e);
        return n;
    }
    // Variant from a typed value, a class from nil or a descendant: the value
    // stays as it is.
    e->type = to;
    return e;
}

// ---- names in expressions ----

TScriptCompiler::TDesignator TScriptCompiler::designator()
{
    const TPos pos = here();
    const QString name = identifier();
    TSymbol* sym = lookup(name);
    if (!sym)
        fail(EScriptText::UnknownName, pos, name);
    TDesignator d;
    // A property gives a null expression and fills d.pending instead, which is why d is passed
    // along.
    d.expr = symbolExpr(sym, name, pos, d);
    postfix(d);
    return d;
}

// Needs a method being compiled. That holds because bare member names are found only through the
// class table that routineBody pushes for methods. Slot 0 is where it puts Self.
PExpr TScriptCompiler::selfExpr(TPos pos)
{
    auto self = node<TLocalExpr>(pos, m_routine->self->Type());
    self->slot = 0;
    return self;
}

PExpr TScriptCompiler::variableExpr(TDataSymbol* data, TPos pos)
{
    TTypeSymbol* type = ActualType(data->Type());
    // Tested before the storage: a var parameter also has a local slot, but it refers to the
    // caller's variable and needs its own kind of node.
    if (data->IsVarParameter()) {
        auto v = node<TVarParamExpr>(pos, type);
        v->slot = data->Slot();
        return v;
    }
    if (data->Storage() == EStorage::Global) {
        auto v = node<TGlobalExpr>(pos, type);
        v->slot = data->Slot();
        return v;
    }
    auto v = node<TLocalExpr>(pos, type);
    v->slot = data->Slot();
    return v;
}

// Turns a found symbol into an expression. A property is the exception: it leaves its result in
// d.pending and returns null.
PExpr TScriptCompiler::symbolExpr(TSymbol* sym, const QString& name, TPos pos, TDesignator& d)
{
    // For `Unit.Name` the member is searched in that unit's table alone and then treated as if it
    // had been written by itself.
    if (auto* unit = dynamic_cast<TUnitSymbol*>(sym)) {
        expect(ETok::Dot, ".");
        const TPos mpos = here();
        const QString member = identifier();
        TSymbol* inner = unit->Table().FindLocal(member);
        if (!inner)
            fail(EScriptText::UnknownName, mpos, member);
        return symbolExpr(inner, member, mpos, d);
    }
    if (auto* data = dynamic_cast<TDataSymbol*>(sym)) {
        // The value is copied into the tree, so a constant takes no slot.
        if (data->Kind() == EDataKind::Constant) {
            auto c = node<TConstExpr>(pos, ActualType(data->Type()));
            c->value = *data->ConstantValue();
            return c;
        }
        // A bare field name inside a method means the field of Self.
        if (data->Kind() == EDataKind::Field) {
            auto f = node<TObjectFieldExpr>(pos, ActualType(data->Type()));
            f->object = selfExpr(pos);
            f->index = data->Slot();
            return f;
        }
        // A local of the routine being compiled; the global of the same name
        // otherwise.
        return variableExpr(data, pos);
    }
    if (auto* func = dynamic_cast<TFuncSymbol*>(sym)) {
        // Built-in routines are checked first because they accept several argument types, which
        // the parameter matching in call() would not allow.
        if (func->Builtin() != EBuiltin::None)
            return builtin(func, pos);
        if (func->OwnerClass())
            return call(func, selfExpr(pos), pos, pos);
        return call(func, nullptr, pos, pos);
    }
    if (auto* prop = dynamic_cast<TPropertySymbol*>(sym)) {
        d.pending = pendingProperty(selfExpr(pos), prop, pos);
        return nullptr;
    }
    if (auto* type = dynamic_cast<TTypeSymbol*>(sym)) {
        TTypeSymbol* actual = ActualType(type);
        // A dot after a class name is accepted only for a constructor, as in `TFoo.Create(1)`.
        if (auto* cls = dynamic_cast<TClassSymbol*>(actual); cls && at(ETok::Dot)) {
            next();
            const TPos mpos = here();
            const QString member = identifier();
            auto* ctor = dynamic_cast<TFuncSymbol*>(cls->Members().Find(member));
            if (!ctor || !ctor->IsConstructor())
                fail(EScriptText::UnknownName, mpos, member);
            auto create = node<TCreateExpr>(pos, cls);
            create->cls = cls;
            // The object does not exist while the call is being built, so a constant node of the
            // class type fills the place of self.
            auto holder = node<TConstExpr>(mpos, cls);
            PExpr c = call(ctor, std::move(holder), mpos, mpos);
            // call() always returns a TCallExpr, which makes this cast valid; release() passes the
            // ownership on.
            create->constructor.reset(static_cast<TCallExpr*>(c.release()));
            return create;
        }
        if (at(ETok::LParen) && (isBase(actual) || actual->Kind() == ETypeKind::Class)) {
            // T(x): a cast, checked as `as` for classes.
            next();
            PExpr e = expression();
            expect(ETok::RParen, ")");
            if (!e->type)
                fail(EScriptText::ExpectedExpression, e->pos);
            // A class can be cast from an object, nil or a Variant. A plain type takes any plain
            // value, and objects get through this first test only to be sorted out by the next
            // one.
            const bool fits = actual->Kind() == ETypeKind::Class
                                  ? (isObjectLike(e->type) || e->type->Kind() == ETypeKind::Variant)
                                  : (isBase(e->type) || isObjectLike(e->type));
            if (!fits)
                fail(EScriptText::IncompatibleTypes, e->pos, actual->Name(), e->type->Name());
            // Of the plain types only Variant can take an object: `Variant(Obj)` passes and
            // `Integer(Obj)` does not.
            if (actual->Kind() != ETypeKind::Class && actual->Kind() != ETypeKind::Variant && isObjectLike(e->type))
                fail(EScriptText::IncompatibleTypes, e->pos, actual->Name(), e->type->Name());
            auto cast = node<TConvertExpr>(pos, actual);
            cast->operand = std::move(e);
            return cast;
        }
        fail(EScriptText::ExpectedExpression, pos);
    }
    fail(EScriptText::UnknownName, pos, name);
}

void TScriptCompiler::postfix(TDesignator& d)
{
    // Each member, index or call of a chain (A.B[1].C ...) nests the tree one
    // level deeper.
    for (TChainDepth chain(m_depth);; ++m_depth, checkDepth()) {
        if (at(ETok::Dot)) {
            // Whatever stands before a dot or bracket is read first. In `A.B.C := 1` the property
            // B is read, while C stays pending and can be written.
            PExpr object = resolve(std::move(d));
            // Reset after the move, so that a property already used up is not taken for a pending
            // one.
            d = TDesignator();
            next();
            if (!object->type)
                fail(EScriptText::ExpectedExpression, object->pos);
            if (auto* rec = dynamic_cast<TRecordSymbol*>(object->type)) {
                const TPos mpos = here();
                const QString member = identifier();
                auto* field = dynamic_cast<TDataSymbol*>(rec->Members().FindLocal(member));
                if (!field)
                    fail(EScriptText::UnknownName, mpos, member);
                auto f = node<TRecordFieldExpr>(mpos, ActualType(field->Type()));
                f->record = std::move(object);
                f->index = field->Slot();
                d.expr = std::move(f);
                continue;
            }
            // Either the returned expression or d.pending carries the result, never both.
            d.expr = memberAccess(std::move(object), d);
            continue;
        }
        if (at(ETok::LBracket)) {
            PExpr object = resolve(std::move(d));
            d = TDesignator();
            const TPos bpos = here();
            next();
            if (!object->type)
                fail(EScriptText::ExpectedExpression, object->pos);
            // `List[i]` on an object means its default property. It is left pending, so the same
            // text works for reading and for writing.
            if (auto* cls = dynamic_cast<TClassSymbol*>(object->type)) {
                TPropertySymbol* prop = cls->DefaultProperty();
                if (!prop)
                    fail(EScriptText::Expected, bpos, QStringLiteral(";"));
                TPending p;
                p.self = std::move(object);
                p.property = prop;
                p.pos = bpos;
                p.index = indexList();
                d.pending = std::move(p);
                continue;
            }
            // `m[i, j]` is built just like `m[i][j]`, each index applying to the result of the one
            // before. A string can end the chain, so `names[2, 1]` takes a character of the second
            // index's string element.
            PExpr current = std::move(object);
            for (;;) {
                const TPos ipos = here();
                PExpr index = coerce(expression(), m_integer);
                // An operator node carries the position of its operator, so `i + 1` would point at
                // the plus. Errors about an index should point at its start.
                index->pos = ipos;
                if (current->type->Kind() == ETypeKind::String) {
                    auto c = node<TCharExpr>(bpos, m_string);
                    c->string = std::move(current);
                    c->index = std::move(index);
                    current = std::move(c);
                } else if (auto* array = dynamic_cast<TArraySymbol*>(current->type)) {
                    auto e = node<TIndexExpr>(bpos, ActualType(array->ElementType()));
                    e->array = std::move(current);
                    e->index = std::move(index);
                    current = std::move(e);
                } else {
                    fail(EScriptText::IncompatibleTypes, bpos, QStringLiteral("array"), current->type->Name());
                }
                if (!accept(ETok::Comma))
                    break;
                // A comma nests the tree like another bracket but does not pass through the outer
                // loop's step, so it is counted by hand. The chain object restores the depth at
                // the end.
                ++m_depth;
                checkDepth();
            }
            expect(ETok::RBracket, "]");
            d.expr = std::move(current);
            continue;
        }
        // Any other token ends the designator. A pending property is left for the caller, which
        // knows whether it is to be read.
        return;
    }
}

// The caller has checked that the object has a type. Only classes have members here, as records
// are handled in postfix.
PExpr TScriptCompiler::memberAccess(PExpr object, TDesignator& d)
{
    const TPos mpos = here();
    const QString member = identifier();
    auto* cls = dynamic_cast<TClassSymbol*>(object->type);
    if (!cls)
        fail(EScriptText::UnknownName, mpos, member);
    TSymbol* sym = cls->Members().Find(member);
    if (!sym)
        fail(EScriptText::UnknownName, mpos, member);
    if (auto* field = dynamic_cast<TDataSymbol*>(sym)) {
        auto f = node<TObjectFieldExpr>(mpos, ActualType(field->Type()));
        f->object = std::move(object);
        f->index = field->Slot();
        return f;
    }
    if (auto* func = dynamic_cast<TFuncSymbol*>(sym))
        return call(func, std::move(object), mpos, mpos);
    // Class tables filled by the compiler hold fields, routines and properties, so a symbol that
    // is neither of the first two is taken as a property.
    d.pending = pendingProperty(std::move(object), static_cast<TPropertySymbol*>(sym), mpos);
    return nullptr;
}

// A property named at pos, with its index arguments when it takes some; it
// is read or written once the designator ends.
TScriptCompiler::TPending TScriptCompiler::pendingProperty(PExpr self, TPropertySymbol* property, TPos pos)
{
    TPending p;
    p.self = std::move(self);
    p.property = property;
    p.pos = pos;
    // A property with index parameters cannot be used without them, so the bracket is required at
    // once.
    if (!property->IndexParameters().empty()) {
        expect(ETok::LBracket, "[");
        p.index = indexList();
    }
    return p;
}

// "a, b]" after a "[".
std::vector<PExpr> TScriptCompiler::indexList()
{
    std::vector<PExpr> index;
    do {
        // The values are not converted here; call() fits them to the accessor's parameters.
        index.push_back(expression());
    } while (accept(ETok::Comma));
    expect(ETok::RBracket, "]");
    return index;
}

// Uses up the designator and yields a readable expression. It can return null only when d.expr was
// already empty.
PExpr TScriptCompiler::resolve(TDesignator d)
{
    if (!d.pending)
        return std::move(d.expr);
    TPending p = std::move(*d.pending);
    TSymbol* read = p.property->ReadAccessor();
    // A property without a read accessor can only be assigned to.
    if (!read)
        fail(EScriptText::VariableExpected, p.pos);
    if (auto* field = dynamic_cast<TDataSymbol*>(read)) {
        auto f = node<TObjectFieldExpr>(p.pos, ActualType(field->Type()));
        f->object = std::move(p.self);
        f->index = field->Slot();
        return f;
    }
    // The index values are the whole argument list. Passing false keeps call() from taking a
    // following parenthesis for more arguments.
    return call(static_cast<TFuncSymbol*>(read), std::move(p.self), p.pos, p.pos, std::move(p.index), false);
}

// Serves written calls as well as property reads: `given` holds arguments that are already parsed,
// and `parens` allows more to be read from the text. A null self means a routine without an owner
// class.
PExpr TScriptCompiler::call(TFuncSymbol* func, PExpr self, TPos pos, TPos memberPos, std::vector<PExpr> given, bool parens)
{
    const auto& params = func->Parameters();
    std::vector<PExpr> args = std::move(given);
    if (parens && accept(ETok::LParen)) {
        if (!at(ETok::RParen)) {
            do {
                // Surplus arguments are still parsed, without an expected type, so that the count
                // check below can report them.
                TTypeSymbol* expected = args.size() < params.size() ? params[args.size()]->Type() : nullptr;
                args.push_back(expression(expected));
            } while (accept(ETok::Comma));
        }
        expect(ETok::RParen, ")");
    }
    // This also catches a wrong number of property indexes, as those arrive through `given`.
    if (args.size() != params.size())
        fail(EScriptText::WrongArgumentCount, pos, func->Name());
    // A procedure leaves the type null, which keeps its call from being used as a value.
    auto c = node<TCallExpr>(pos, func->ResultType() ? ActualType(func->ResultType()) : nullptr);
    c->func = func;
    c->self = std::move(self);
    c->memberPos = memberPos;
    c->isFree = func->OwnerClass() == m_object && func->Name() == QLatin1String("Free");
    for (size_t i = 0; i < args.size(); ++i) {
        TDataSymbol* p = params[i];
        TArgument a;
        TTypeSymbol* type = ActualType(p->Type());
        // The routine writes back to the caller's variable, so the argument must be a variable and
        // is not converted: an Integer cannot be passed for a Float. A variable of a descendant
        // class is accepted.
        if (p->IsVarParameter()) {
            PExpr& e = args[i];
            if (!e->IsLValue())
                fail(EScriptText::VariableExpected, e->pos);
            if (!sameType(type, e->type)) {
                auto* want = dynamic_cast<TClassSymbol*>(type);
                auto* have = dynamic_cast<TClassSymbol*>(e->type);
                if (!want || !have || !have->InheritsFrom(want))
                    fail(EScriptText::IncompatibleTypes, e->pos, type->Name(), e->type->Name());
            }
            // Records the class of the variable itself, which can be narrower than that of the
            // parameter.
            if (auto* have = dynamic_cast<TClassSymbol*>(e->type))
                a.actualClass = have;
            a.byRef = true;
            a.expr = std::move(e);
        } else {
            a.expr = coerce(std::move(args[i]), type);
            a.integer = type->Kind() == ETypeKind::Integer;
            // Records and fixed arrays are marked for copying, const parameters included. Dynamic
            // arrays are not marked.
            a.copy = type->Kind() == ETypeKind::Record
                     || (type->Kind() == ETypeKind::Array && !static_cast<TArraySymbol*>(type)->IsDynamic());
        }
        if (a.byRef)
            ++m_possibleWrites;
        c->args.push_back(std::move(a));
    }
    // Routines without a host function count as possible writers, since their bodies can assign to
    // variables. Host routines count only through the var arguments handled above.
    if (!func->Host())
        ++m_possibleWrites;
    return c;
}

// Parses its own arguments and checks them by hand, because one name covers several types: Length,
// for example, takes strings and arrays alike.
PExpr TScriptCompiler::builtin(TFuncSymbol* func, TPos pos)
{
    std::vector<PExpr> args;
    if (accept(ETok::LParen)) {
        if (!at(ETok::RParen)) {
            do {
                args.push_back(expression());
            } while (accept(ETok::Comma));
        }
        expect(ETok::RParen, ")");
    }
    const EBuiltin b = func->Builtin();
    // SetLength takes exactly two arguments, Inc and Dec one or two, and the others exactly one.
    const size_t minArgs = b == EBuiltin::SetLength ? 2 : 1;
    const size_t maxArgs = (b == EBuiltin::Inc || b == EBuiltin::Dec || b == EBuiltin::SetLength) ? 2 : 1;
    if (args.size() < minArgs || args.size() > maxArgs)
        fail(EScriptText::WrongArgumentCount, pos, func->Name());
    for (const PExpr& a : args)
        if (!a->type)
            fail(EScriptText::ExpectedExpression, a->pos);
    // The node starts without a type. Inc, Dec and SetLength leave it so, which prevents their use
    // inside an expression.
    auto n = node<TBuiltinExpr>(pos);
    n->builtin = b;
    TTypeSymbol* t = args[0]->type;
    const ETypeKind k = t->Kind();
    // The message names the type of the first declared parameter, so every built-in symbol that
    // can fail here needs at least one.
    auto wrong = [&]() { fail(EScriptText::IncompatibleTypes, args[0]->pos, func->Parameters()[0]->Type()->Name(), t->Name()); };
    auto isArray = [&]() { return k == ETypeKind::Array; };
    switch (b) {
    case EBuiltin::Inc:
    case EBuiltin::Dec:
        if (!args[0]->IsLValue())
            fail(EScriptText::VariableExpected, args[0]->pos);
        if (k != ETypeKind::Integer)
            fail(EScriptText::IncompatibleTypes, args[0]->pos, m_integer->Name(), t->Name());
        // The step is optional; when given it must fit an Integer.
        if (args.size() == 2)
            args[1] = coerce(std::move(args[1]), m_integer);
        break;
    case EBuiltin::SetLength:
        if (!args[0]->IsLValue())
            fail(EScriptText::VariableExpected, args[0]->pos);
        // A fixed array has its length in its type, so only strings and dynamic arrays can be
        // resized.
        if (k != ETypeKind::String && !(isArray() && static_cast<TArraySymbol*>(t)->IsDynamic()))
            wrong();
        args[1] = coerce(std::move(args[1]), m_integer);
        break;
    case EBuiltin::Length:
    case EBuiltin::Low:
    case EBuiltin::High:
        if (k != ETypeKind::String && !isArray())
            wrong();
        n->type = m_integer;
        break;
    case EBuiltin::Ord:
        if (k != ETypeKind::Integer && k != ETypeKind::Boolean && k != ETypeKind::String && k != ETypeKind::Variant)
            wrong();
        n->type = m_integer;
        break;
    case EBuiltin::Assigned:
        if (!isObjectLike(t) && k != ETypeKind::Variant)
            wrong();
        n->type = m_boolean;
        break;
    case EBuiltin::Abs:
        if (k != ETypeKind::Integer && k != ETypeKind::Float && k != ETypeKind::Variant)
            wrong();
        // The result has the operand's own type, so an Integer stays an Integer and a Float a
        // Float.
        n->type = t;
        break;
    // symbolExpr calls this method only for symbols that have a built-in kind, so this case is
    // here just to complete the switch.
    case EBuiltin::None: break;
    }
    n->args = std::move(args);
    return n;
}
