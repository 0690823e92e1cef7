/*
 * Parses script statements by recursive descent and builds the statement tree, checking types on
 * the way. Control enters at statement(), which picks a method by the current token; the
 * structured statements call statement() or statementList() again for their bodies. Errors go to
 * fail(), and the code after such a call relies on it not returning. Nesting is tracked in
 * counters shared through the class: m_loops decides whether break and continue are allowed,
 * m_handlers whether a bare raise is. Assignments whose value starts with the target itself can
 * become in-place append or add nodes.
 */
#include "ScriptCompiler_p.h"

namespace {

// Counts one level of statement nesting for as long as it lives. The destructor undoes the
// increment on every way out, early returns and exceptions included, so the counter stays
// balanced.
struct TDepthGuard
{
    explicit TDepthGuard(int& d) : depth(d) { ++depth; }
    ~TDepthGuard() { --depth; }
    int& depth;
};

// Marks the parser as being inside a loop body or an except part. It is a count and not a flag, so
// leaving an inner loop still leaves the outer one in force.
struct TCounter
{
    explicit TCounter(int& c) : count(c) { ++count; }
    ~TCounter() { --count; }
    int& count;
};

// True only when both expressions certainly name the same plain variable. Fields, elements and
// other forms give false, which merely costs the caller its in-place shortcut. Both pointers must
// be non-null.
bool sameVariable(const TExpr* a, const TExpr* b)
{
    // Equal dynamic types make the static_casts below valid, and they keep global slot 3 apart
    // from local slot 3.
    if (typeid(*a) != typeid(*b))
        return false;
    if (auto* g = dynamic_cast<const TGlobalExpr*>(a))
        return g->slot == static_cast<const TGlobalExpr*>(b)->slot;
    if (auto* l = dynamic_cast<const TLocalExpr*>(a))
        return l->slot == static_cast<const TLocalExpr*>(b)->slot;
    if (auto* v = dynamic_cast<const TVarParamExpr*>(a))
        return v->slot == static_cast<const TVarParamExpr*>(b)->slot;
    return false;
}

// Records and fixed-size arrays are flagged for copying on assignment; dynamic arrays and the
// remaining types are not.
bool needsCopy(TTypeSymbol* t)
{
    if (t->Kind() == ETypeKind::Record)
        return true;
    auto* a = dynamic_cast<TArraySymbol*>(t);
    return a && !a->IsDynamic();
}

template <class T>
std::unique_ptr<T> node(TPos pos)
{
    auto n = std::make_unique<T>();
    n->pos = pos;
    return n;
}

} // namespace

// Returns null for an empty statement, so callers must accept a null body: in "if C then else X"
// the then part is null.
PStmt TScriptCompiler::statement()
{
    TDepthGuard guard(m_depth);
    checkDepth();
    const TPos pos = here();
    switch (m_tok.kind) {
    case ETok::Begin: return compound();
    case ETok::If: return ifStatement();
    case ETok::While: return whileStatement();
    case ETok::Repeat: return repeatStatement();
    case ETok::For: return forStatement();
    case ETok::Case: return caseStatement();
    case ETok::Try: return tryStatement();
    case ETok::Raise: return raiseStatement();
    // These tokens end a statement without belonging to it. They are left unconsumed for the
    // enclosing construct to match.
    case ETok::Semicolon:
    case ETok::EndKw:
    case ETok::Else:
    case ETok::Until:
    case ETok::Except:
    case ETok::Finally:
    case ETok::End: return nullptr;
    case ETok::Identifier: {
        // break, continue and exit are ordinary identifiers, not tokens of their own. A script
        // that declares one of these names gets its own symbol, because the special meaning
        // applies only when lookup finds nothing.
        const bool declared = lookup(m_tok.text) != nullptr;
        const bool isBreak = isWord("break"), isContinue = isWord("continue");
        if (!declared && (isBreak || isContinue)) {
            if (m_loops == 0)
                fail(EScriptText::OutsideLoop, pos, m_tok.text);
            next();
            auto f = node<TFlowStmt>(pos);
            f->flow = isBreak ? EFlow::Break : EFlow::Continue;
            return f;
        }
        if (!declared && isWord("exit")) {
            next();
            auto f = node<TFlowStmt>(pos);
            f->flow = EFlow::Exit;
            return f;
        }
        if (!declared)
            refuseReserved();
        return simpleStatement();
    }
    default: return simpleStatement();
    }
}

PStmt TScriptCompiler::compound()
{
    expect(ETok::Begin, "begin");
    PStmt block = statementList({ETok::EndKw});
    expect(ETok::EndKw, "end");
    return block;
}

// Reads statements separated by semicolons until one of the tokens in ends, which stays current
// for the caller to consume. Empty statements add nothing, so "A;; B;" yields two items, and an
// empty list gives an empty block, not null.
PStmt TScriptCompiler::statementList(std::initializer_list<ETok> ends)
{
    auto block = node<TBlockStmt>(here());
    for (;;) {
        if (PStmt s = statement())
            block->items.push_back(std::move(s));
        if (accept(ETok::Semicolon))
            continue;
        // Reached only when no semicolon followed. A terminator of some other construct, such as
        // until inside begin, matches nothing here and is reported as a missing semicolon.
        for (ETok e : ends)
            if (at(e))
                return block;
        fail(EScriptText::Expected, here(), QStringLiteral(";"));
    }
}

// Handles what starts with a designator: an assignment if := follows, otherwise a call standing
// alone.
PStmt TScriptCompiler::simpleStatement()
{
    const TPos pos = here();
    if (!at(ETok::Identifier) && !at(ETok::LParen)) {
        // A statement that cannot begin here: whatever stands is an expression
        // at best.
        PExpr e = expression();
        fail(EScriptText::Expected, here(), QStringLiteral(":="));
    }
    TDesignator d = designator();
    if (at(ETok::Assign)) {
        next();
        // A pending designator is a property access not yet turned into a read or a write. Seeing
        // := settles it as a write, so the write accessor is used, and a property without one is
        // rejected.
        if (d.pending) {
            TPending p = std::move(*d.pending);
            TSymbol* write = p.property->WriteAccessor();
            if (!write)
                fail(EScriptText::VariableExpected, pos);
            // A property written straight to a field becomes a field target and takes the normal
            // assignment path, with the same checks and node choice as any other target.
            if (auto* field = dynamic_cast<TDataSymbol*>(write)) {
                auto target = node<TObjectFieldExpr>(p.pos);
                target->object = std::move(p.self);
                target->index = field->Slot();
                target->type = ActualType(field->Type());
                return assignment(std::move(target), pos);
            }
            // The accessor is a method here. The new value goes after the index arguments, so P[1,
            // 2] := V calls it with 1, 2, V.
            PExpr value = coerce(expression(p.property->Type()), p.property->Type());
            std::vector<PExpr> args = std::move(p.index);
            args.push_back(std::move(value));
            auto stmt = node<TExprStmt>(pos);
            stmt->expr = call(static_cast<TFuncSymbol*>(write), std::move(p.self), p.pos, p.pos, std::move(args), false);
            return stmt;
        }
        return assignment(std::move(d.expr), pos);
    }
    PExpr e = resolve(std::move(d));
    // An expression used as a statement must be a call, a builtin or an object creation. A lone
    // "X" that is only a variable fails as if := had been forgotten.
    if (!dynamic_cast<TCallExpr*>(e.get()) && !dynamic_cast<TBuiltinExpr*>(e.get()) && !dynamic_cast<TCreateExpr*>(e.get()))
        fail(EScriptText::Expected, here(), QStringLiteral(":="));
    auto stmt = node<TExprStmt>(pos);
    stmt->expr = std::move(e);
    return stmt;
}

// Expects := to be consumed already and the current token to start the value. It parses the value,
// then picks the most specific node: character store, append, integer add, integer store or
// general store.
PStmt TScriptCompiler::assignment(PExpr target, TPos pos)
{
    // Writing one character needs the string itself to be assignable. The value is coerced to the
    // string type, and the index takes the target's position.
    if (auto* ch = dynamic_cast<TCharExpr*>(target.get())) {
        if (!ch->string->IsLValue())
            fail(EScriptText::VariableExpected, target->pos);
        auto stmt = node<TCharAssignStmt>(pos);
        stmt->string = std::move(ch->string);
        stmt->index = std::move(ch->index);
        stmt->index->pos = target->pos;
        stmt->value = coerce(expression(m_string), m_string);
        return stmt;
    }
    if (!target->IsLValue())
        fail(EScriptText::VariableExpected, target->pos);
    TTypeSymbol* type = target->type;
    // Taken after the target was parsed, so a change in the counter can only come from parsing the
    // value.
    const int writesBefore = m_possibleWrites;
    PExpr value = expression(type);
    // Appending in place is only right when nothing in the value can change
    // the variable before it is read.
    const bool pure = m_possibleWrites == writesBefore;
    if (pure && type->Kind() == ETypeKind::String && dynamic_cast<TConcatExpr*>(value.get())) {
        // S := S + A + B: the parts are appended to S where it stands.
        std::vector<PExpr> parts;
        std::vector<TPos> operators;
        TExpr* e = value.get();
        // Concatenation nests to the left, so the walk goes from the last operand to the first and
        // inserts at the front. For S + A + B it leaves e at S and parts as A, B. The right
        // operands are moved out, which leaves the tree incomplete until it is either dropped or
        // repaired.
        while (auto* c = dynamic_cast<TConcatExpr*>(e)) {
            parts.insert(parts.begin(), std::move(c->right));
            operators.insert(operators.begin(), c->pos);
            e = c->left.get();
        }
        if (sameVariable(e, target.get())) {
            auto stmt = node<TAppendStmt>(pos);
            stmt->target = std::move(target);
            stmt->parts = std::move(parts);
            stmt->operators = std::move(operators);
            return stmt;
        }
        // Not an append: put the chain back together.
        TExpr* c = value.get();
        // Collected in the same front-to-back order as parts, so index i matches: for X + A + B,
        // chain[0] gets A back and chain[1] gets B.
        std::vector<TConcatExpr*> chain;
        while (auto* cc = dynamic_cast<TConcatExpr*>(c)) {
            chain.insert(chain.begin(), cc);
            c = cc->left.get();
        }
        for (size_t i = 0; i < chain.size(); ++i)
            chain[i]->right = std::move(parts[i]);
    }
    value = coerce(std::move(value), type);
    auto* sum = dynamic_cast<TIntBinary*>(value.get());
    if (pure && sum && (sum->op == EOp::Add || sum->op == EOp::Sub) && sameVariable(sum->left.get(), target.get())) {
        auto stmt = node<TAddIntStmt>(pos);
        stmt->subtract = sum->op == EOp::Sub;
        stmt->value = std::move(sum->right);
        stmt->target = std::move(target);
        return stmt;
    }
    if (type->Kind() == ETypeKind::Integer) {
        auto stmt = node<TAssignIntStmt>(pos);
        stmt->target = std::move(target);
        stmt->value = std::move(value);
        return stmt;
    }
    auto stmt = node<TAssignStmt>(pos);
    stmt->copy = needsCopy(type);
    // Set only for a class value stored through a var parameter. It must be worked out before
    // target is moved away below.
    stmt->checkClass = type->Kind() == ETypeKind::Class && dynamic_cast<TVarParamExpr*>(target.get());
    stmt->target = std::move(target);
    stmt->value = std::move(value);
    return stmt;
}

// Coerces to Boolean when asked for that kind; any other kind is treated as Integer.
PExpr TScriptCompiler::requireType(PExpr e, ETypeKind kind)
{
    TTypeSymbol* type = kind == ETypeKind::Boolean ? m_boolean : m_integer;
    return coerce(std::move(e), type);
}

PStmt TScriptCompiler::ifStatement()
{
    auto stmt = node<TIfStmt>(here());
    next();
    stmt->condition = requireType(expression(), ETypeKind::Boolean);
    expect(ETok::Then, "then");
    stmt->then = statement();
    // The innermost if takes the else. A semicolon before it ends the if, which leaves the else to
    // an enclosing case or except part.
    if (accept(ETok::Else))
        stmt->otherwise = statement();
    return stmt;
}

PStmt TScriptCompiler::whileStatement()
{
    auto stmt = node<TWhileStmt>(here());
    next();
    stmt->condition = requireType(expression(), ETypeKind::Boolean);
    expect(ETok::Do, "do");
    TCounter loop(m_loops);
    stmt->body = statement();
    return stmt;
}

// Shares the while node, with repeat set to tell the two apart. The body is a statement list, so
// it needs no begin and end.
PStmt TScriptCompiler::repeatStatement()
{
    auto stmt = node<TWhileStmt>(here());
    stmt->repeat = true;
    next();
    {
        TCounter loop(m_loops);
        stmt->body = statementList({ETok::Until});
    }
    expect(ETok::Until, "until");
    stmt->condition = requireType(expression(), ETypeKind::Boolean);
    return stmt;
}

PStmt TScriptCompiler::forStatement()
{
    auto stmt = node<TForStmt>(here());
    next();
    const TPos varPos = here();
    TDesignator d = designator();
    if (isWord("in"))
        refuse(m_tok.text);
    // A property cannot be the loop variable, even a writable one; the target must be assignable
    // and of Integer type.
    if (d.pending || !d.expr->IsLValue())
        fail(EScriptText::VariableExpected, varPos);
    if (d.expr->type->Kind() != ETypeKind::Integer)
        fail(EScriptText::IncompatibleTypes, varPos, m_integer->Name(), d.expr->type->Name());
    // Tells globals, locals and var parameters from other assignable targets such as fields or
    // elements. It has to be read before the expression is moved into the node.
    stmt->plainVariable = dynamic_cast<TGlobalExpr*>(d.expr.get()) || dynamic_cast<TLocalExpr*>(d.expr.get())
                          || dynamic_cast<TVarParamExpr*>(d.expr.get());
    stmt->variable = std::move(d.expr);
    expect(ETok::Assign, ":=");
    stmt->from = requireType(expression(), ETypeKind::Integer);
    if (accept(ETok::DownTo))
        stmt->down = true;
    else
        expect(ETok::To, "to");
    stmt->to = requireType(expression(), ETypeKind::Integer);
    expect(ETok::Do, "do");
    TCounter loop(m_loops);
    stmt->body = statement();
    return stmt;
}

PStmt TScriptCompiler::caseStatement()
{
    auto stmt = node<TCaseStmt>(here());
    next();
    const TPos selPos = here();
    stmt->selector = expression();
    if (!stmt->selector->type)
        fail(EScriptText::ExpectedExpression, selPos);
    const ETypeKind kind = stmt->selector->type->Kind();
    if (kind != ETypeKind::Integer && kind != ETypeKind::String)
        fail(EScriptText::IncompatibleTypes, selPos, m_integer->Name(), stmt->selector->type->Name());
    stmt->isString = kind == ETypeKind::String;
    TTypeSymbol* type = stmt->selector->type;
    expect(ETok::Of, "of");
    // Parses one label, coerces it to the selector's type and reduces it to a constant.
    auto label = [&]() {
        const TPos pos = here();
        PExpr e = coerce(expression(), type);
        return constValue(e, pos);
    };
    while (!at(ETok::EndKw) && !at(ETok::Else)) {
        TCaseStmt::TBranch branch;
        do {
            const TValue low = label();
            // A single label is stored as a range with equal ends: "1..3, 7" gives (1, 3) and (7,
            // 7).
            const TValue high = accept(ETok::DotDot) ? label() : low;
            branch.ranges.emplace_back(low, high);
        } while (accept(ETok::Comma));
        expect(ETok::Colon, ":");
        branch.body = statement();
        stmt->branches.push_back(std::move(branch));
        // Without a semicolon no further branch may follow, so only else or end is accepted next.
        // With one, the loop condition still lets else or end close the list.
        if (!accept(ETok::Semicolon))
            break;
    }
    stmt->otherwise = elseAndEnd();
    return stmt;
}

PStmt TScriptCompiler::tryStatement()
{
    const TPos pos = here();
    next();
    // Stops at either keyword without consuming it, since the node type depends on which one it
    // is.
    PStmt body = statementList({ETok::Except, ETok::Finally});
    if (accept(ETok::Finally)) {
        auto stmt = node<TTryFinallyStmt>(pos);
        stmt->body = std::move(body);
        stmt->final = statementList({ETok::EndKw});
        expect(ETok::EndKw, "end");
        return stmt;
    }
    expect(ETok::Except, "except");
    auto stmt = node<TTryExceptStmt>(pos);
    stmt->body = std::move(body);
    // Starts after the try body, so a bare raise there is accepted only if an outer except part
    // encloses the whole statement. It covers the handlers and the else part alike.
    TCounter handling(m_handlers);
    // With no on clause, the whole except part is one statement list kept in otherwise, and
    // hasHandlers stays unset.
    if (!at(ETok::On)) {
        stmt->otherwise = statementList({ETok::EndKw});
        expect(ETok::EndKw, "end");
        return stmt;
    }
    stmt->hasHandlers = true;
    while (accept(ETok::On)) {
        TTryExceptStmt::THandler h;
        const TPos namePos = here();
        QString name = identifier();
        TDataSymbol* variable = nullptr;
        auto scope = std::make_unique<TRecordSymbol>(QStringLiteral("on"));
        // The pointer outlives the move into own(), because moving a unique_ptr does not relocate
        // the object it holds.
        TSymbolTable* table = &scope->Members();
        own(std::move(scope));
        if (accept(ETok::Colon)) {
            h.cls = className();
            // The handler's variable lives in a scope of its own but in the
            // frame (or the globals) of what contains it.
            m_scopes.push_back(table);
            variable = declareVariable(name, h.cls, namePos);
            m_scopes.pop_back();
        } else {
            // Without a colon the name was the class itself, as in "on EFoo do", and no variable
            // is declared.
            h.cls = dynamic_cast<TClassSymbol*>(lookup(name));
            if (!h.cls)
                fail(EScriptText::UnknownName, namePos, name);
        }
        expect(ETok::Do, "do");
        if (variable) {
            h.variable = variableExpr(variable, namePos);
            // The scope is opened again just for the body, so the variable's name is not visible
            // in later handlers.
            m_scopes.push_back(table);
        }
        h.body = statement();
        if (variable)
            m_scopes.pop_back();
        stmt->handlers.push_back(std::move(h));
        if (!accept(ETok::Semicolon))
            break;
    }
    stmt->otherwise = elseAndEnd();
    return stmt;
}

// The `else` part of case and try, if any, and the closing `end`.
PStmt TScriptCompiler::elseAndEnd()
{
    PStmt otherwise;
    if (accept(ETok::Else))
        otherwise = statementList({ETok::EndKw});
    expect(ETok::EndKw, "end");
    return otherwise;
}

PStmt TScriptCompiler::raiseStatement()
{
    auto stmt = node<TRaiseStmt>(here());
    next();
    // These are the same tokens that statement() treats as an empty statement. Finding one means a
    // bare raise, which leaves object unset and is allowed only inside an except part.
    if (at(ETok::Semicolon) || at(ETok::EndKw) || at(ETok::End) || at(ETok::Else) || at(ETok::Until)
        || at(ETok::Except) || at(ETok::Finally)) {
        if (m_handlers == 0)
            fail(EScriptText::ExpectedExpression, here());
        return stmt;
    }
    const TPos pos = here();
    PExpr e = expression();
    // An expression may have no type at all, so that is tested before the class check. The
    // object's class must inherit from the base exception class.
    auto* cls = e->type ? dynamic_cast<TClassSymbol*>(e->type) : nullptr;
    if (!cls || !cls->InheritsFrom(m_exception))
        fail(EScriptText::IncompatibleTypes, pos, m_exception->Name(), e->type ? e->type->Name() : QString());
    stmt->object = std::move(e);
    return stmt;
}
