/*
 * Reads the declarations of a script by recursive descent and turns them into symbols, slot
 * layouts and statement trees. CompileProgram drives it: each section parser consumes tokens
 * through next, accept and expect, resolves names at once through lookup, and adds its symbols to
 * the innermost table of m_scopes. Names are therefore visible only after the point where they are
 * added, and the order of adding decides what may refer to itself. While m_routine is set,
 * variables become locals of that routine; otherwise they become globals of m_program. HostRoutine
 * and HostProperty are separate entry points that parse one declaration text and hand the symbol
 * to the caller.
 */
#include "ScriptCompiler_p.h"

#include <QSet>

namespace {

// Nesting of statements and expressions beyond this is refused: the
// executor walks the tree recursively.
constexpr int kMaxDepth = 200;

// Script words match in any letter case, so `Private` and `PRIVATE` are the same word.
bool isWordText(const QString& text, const char* word)
{
    return text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

} // namespace

// One static symbol serves every compiler, so the type of nil can be compared by pointer. Callers
// must not delete it.
TTypeSymbol* ScriptNilType()
{
    static TBaseTypeSymbol nilType(QStringLiteral("nil"), ETypeKind::Nil);
    return &nilType;
}

// Nothing is read from the text yet: each entry point calls next() itself before it looks at
// m_tok. m_scopes is still empty here, so the type names below are found in the outer tables only.
TScriptCompiler::TScriptCompiler(const QString& text, std::vector<const TSymbolTable*> outer,
                                 std::function<void(std::unique_ptr<TSymbol>)> owner)
    : m_lexer(text), m_outer(std::move(outer)), m_owner(std::move(owner))
{
    // A name that is missing, or that is not a type, gives null here rather than an error, so the
    // outer tables have to supply these basic types.
    auto type = [&](const char* name) { return dynamic_cast<TTypeSymbol*>(lookup(QLatin1String(name))); };
    m_integer = type("Integer");
    m_float = type("Float");
    m_string = type("String");
    m_boolean = type("Boolean");
    m_variant = type("Variant");
    m_nil = ScriptNilType();
    m_object = dynamic_cast<TClassSymbol*>(type("TObject"));
    m_exception = dynamic_cast<TClassSymbol*>(type("Exception"));
}

// ---- tokens ----

void TScriptCompiler::next()
{
    // A token read ahead comes before anything still in the lexer, so it must be used up first or
    // tokens would change order.
    if (m_peek) {
        m_tok = std::move(*m_peek);
        m_peek.reset();
    } else {
        m_tok = m_lexer.Next();
    }
}

// Leaves m_tok alone, and gives the same token on repeated calls until next() takes it. The
// reference points into m_peek, so it must not be kept across next().
const TScriptToken& TScriptCompiler::peek()
{
    if (!m_peek)
        m_peek = m_lexer.Next();
    return *m_peek;
}

// On a mismatch nothing is consumed, so callers can try one kind after another at the same token.
bool TScriptCompiler::accept(ETok kind)
{
    if (!at(kind))
        return false;
    next();
    return true;
}

// The error is placed at the token found instead, and text is what the message says was wanted.
void TScriptCompiler::expect(ETok kind, const char* text)
{
    if (!at(kind))
        fail(EScriptText::Expected, here(), QString::fromUtf8(text));
    next();
}

// Control does not come back from here. Callers rely on that: className, for instance, returns its
// pointer without a further null test.
void TScriptCompiler::fail(EScriptText text, TPos pos, const QString& a, const QString& b)
{
    ThrowCompileError(text, pos.line, pos.column, a, b);
}

// Words such as `read`, `default` or `private` arrive as plain identifiers and gain their meaning
// only where a caller tests for them.
bool TScriptCompiler::isWord(const char* word) const
{
    return at(ETok::Identifier) && isWordText(m_tok.text, word);
}

void TScriptCompiler::refuseReserved()
{
    if (at(ETok::Identifier) && IsRefusedWord(m_tok.text))
        refuse(m_tok.text);
}

// Moves past the name, so a caller that needs its position for a message must take here() first.
QString TScriptCompiler::identifier()
{
    refuseReserved();
    if (!at(ETok::Identifier))
        fail(EScriptText::ExpectedIdentifier, here());
    QString name = m_tok.text;
    next();
    return name;
}

// Declarations and statements mix at the top level: a section goes on while
// a name is followed by what declares it.
bool TScriptCompiler::declarationFollows(std::initializer_list<ETok> after)
{
    if (!at(ETok::Identifier))
        return false;
    // After `var a: Integer;` the text `b: Integer` continues the section because a colon follows
    // the name, while `b := 1` does not and is left to be parsed as a statement.
    const ETok kind = peek().kind;
    return std::find(after.begin(), after.end(), kind) != after.end();
}

// "A, B, C:" of declarations: the names with their positions.
std::vector<std::pair<QString, TPos>> TScriptCompiler::nameList()
{
    std::vector<std::pair<QString, TPos>> names;
    do {
        const TPos pos = here();
        names.emplace_back(identifier(), pos);
    } while (accept(ETok::Comma));
    expect(ETok::Colon, ":");
    return names;
}

// The class named next (after `is`, `as`, `on`).
TClassSymbol* TScriptCompiler::className()
{
    const TPos pos = here();
    const QString name = identifier();
    auto* cls = dynamic_cast<TClassSymbol*>(lookup(name));
    if (!cls)
        fail(EScriptText::UnknownName, pos, name);
    return cls;
}

// Callers raise m_depth before calling, so 200 levels pass and the 201st is refused.
void TScriptCompiler::checkDepth()
{
    if (m_depth > kMaxDepth)
        fail(EScriptText::TooDeep, here());
}

// ---- names ----

TSymbol* TScriptCompiler::lookup(const QString& name) const
{
    // The innermost scope is last in m_scopes, hence the reverse walk. In a method body the order
    // is parameters and locals, then class members, then the program's table.
    for (auto it = m_scopes.rbegin(); it != m_scopes.rend(); ++it)
        if (TSymbol* s = (*it)->Find(name))
            return s;
    // Outer tables are tried in the order given to the constructor, so an earlier one hides equal
    // names in a later one.
    for (const TSymbolTable* t : m_outer)
        if (TSymbol* s = t->Find(name))
            return s;
    return nullptr;
}

// Needs a non-empty m_scopes, which CompileProgram sets up. The host entry points never get here,
// because the types they parse are unnamed and go to own() instead.
TSymbolTable& TScriptCompiler::currentTable()
{
    return *m_scopes.back();
}

void TScriptCompiler::checkFree(TSymbolTable& table, const QString& name, TPos pos)
{
    // Only this one table is searched, so a local may reuse the name of a global or of a class
    // member.
    TSymbol* existing = table.FindLocal(name);
    // A unit's name may be taken by the script's own declaration.
    if (existing && !dynamic_cast<TUnitSymbol*>(existing))
        fail(EScriptText::Redeclared, pos, name);
}

// The slot number is the size of the type list before the push, so slots and types must grow
// together. In a method function with one parameter, Self is 0, the parameter 1 and Result 2, so
// the first local gets 3.
TDataSymbol* TScriptCompiler::declareVariable(const QString& name, TTypeSymbol* type, TPos pos)
{
    checkFree(currentTable(), name, pos);
    auto sym = std::make_unique<TDataSymbol>(name, type, EDataKind::Variable);
    sym->SetPosition(pos.line, pos.column);
    if (m_routine) {
        sym->SetSlot(EStorage::Local, int(m_routine->body->slotTypes.size()));
        m_routine->body->slotTypes.push_back(ActualType(type));
    } else {
        // The first global gets slot 0, and the entry pushed next describes that same slot.
        sym->SetSlot(EStorage::Global, m_program->m_globalCount++);
        m_program->m_globalTypes.push_back(ActualType(type));
    }
    return currentTable().Add(std::move(sym));
}

// Innermost scope first, the order in which lookup searches them. The outer tables are not part of
// it.
std::vector<const TSymbolTable*> TScriptCompiler::ScopeChain() const
{
    return {m_scopes.rbegin(), m_scopes.rend()};
}

// ---- declarations ----

void TScriptCompiler::CompileProgram(TScriptProgram& program)
{
    m_program = &program;
    // The program's table stays at the bottom for the whole compilation; routines push their own
    // scopes above it and pop them again.
    m_scopes = {&program.m_table};
    program.m_main = std::make_shared<TScriptBody>();
    auto main = std::make_unique<TBlockStmt>();
    // Ownership moves into the program two lines below, so a plain pointer is kept for adding
    // statements.
    auto* block = main.get();
    program.m_main->block = std::move(main);
    next();
    if (accept(ETok::Program)) {
        identifier();
        expect(ETok::Semicolon, ";");
    }
    while (!at(ETok::End)) {
        // Declaration parsers consume their own closing semicolon and use `continue`. Statements
        // leave the switch by `break` and share the semicolon check below it.
        switch (m_tok.kind) {
        case ETok::Uses:
            next();
            for (;;) {
                const TPos pos = here();
                const QString name = identifier();
                // A `uses` clause only confirms that the unit is already in the program's table.
                // It neither loads nor adds anything, so the table must be filled before
                // compiling.
                if (!dynamic_cast<TUnitSymbol*>(program.m_table.FindLocal(name)))
                    fail(EScriptText::UnknownName, pos, name);
                if (!accept(ETok::Comma))
                    break;
            }
            expect(ETok::Semicolon, ";");
            continue;
        case ETok::Const: constSection(); continue;
        case ETok::Var: varSection(); continue;
        case ETok::Type: typeSection(); continue;
        case ETok::Procedure:
        case ETok::Function: routineDeclaration(); continue;
        case ETok::Begin: {
            PStmt s = compound();
            block->items.push_back(std::move(s));
            if (at(ETok::Dot))
                return; // the closing `begin ... end.`: what follows is not read
            break;
        }
        default:
            // A null result adds nothing to the block.
            if (PStmt s = statement())
                block->items.push_back(std::move(s));
            break;
        }
        // The last statement may end at the end of the text without a semicolon; between two
        // statements it is required.
        if (!accept(ETok::Semicolon) && !at(ETok::End))
            fail(EScriptText::Expected, here(), QStringLiteral(";"));
    }
}

// Works for whatever the expression parser has folded to a constant. The value is returned as a
// copy because the original belongs to the expression, which callers soon drop.
TValue TScriptCompiler::constValue(PExpr& e, TPos pos)
{
    const TValue* v = e->Constant();
    if (!v)
        fail(EScriptText::ExpectedExpression, pos);
    return *v;
}

// The type is tested before the value is taken, since only an Integer constant keeps its number in
// `i`. A bound such as `2 + 3` is accepted because folding has already made it 5.
qint64 TScriptCompiler::constInt()
{
    const TPos pos = here();
    PExpr e = expression();
    if (!e->type || e->type->Kind() != ETypeKind::Integer)
        fail(EScriptText::IncompatibleTypes, pos, m_integer->Name(), e->type ? e->type->Name() : QString());
    return constValue(e, pos).i;
}

// The symbol is added after its value has been parsed. In a routine, `const N = N + 1` therefore
// reads an N from a scope further out, and a constant cannot refer to itself.
void TScriptCompiler::constSection()
{
    next();
    do {
        const TPos pos = here();
        const QString name = identifier();
        checkFree(currentTable(), name, pos);
        TTypeSymbol* type = nullptr;
        if (accept(ETok::Colon))
            type = parseType();
        expect(ETok::Eq, "=");
        const TPos valuePos = here();
        PExpr e = expression(type);
        // Converting before the value is taken matters: in `const X: Float = 1` the integer
        // constant becomes the constant 1.0, so the stored value fits the declared type.
        if (type)
            e = coerce(std::move(e), type);
        if (!e->type)
            fail(EScriptText::ExpectedExpression, valuePos);
        const TValue value = constValue(e, valuePos);
        auto sym = std::make_unique<TDataSymbol>(name, type ? type : e->type, EDataKind::Constant);
        sym->SetPosition(pos.line, pos.column);
        sym->SetConstantValue(value);
        currentTable().Add(std::move(sym));
        expect(ETok::Semicolon, ";");
    } while (declarationFollows({ETok::Eq, ETok::Colon}));
}

void TScriptCompiler::varSection()
{
    next();
    do {
        const auto names = nameList();
        // The type is parsed once for all names of the list, and before any of them is declared,
        // so it cannot resolve to one of the new variables.
        TTypeSymbol* type = parseType();
        for (const auto& [name, pos] : names)
            declareVariable(name, type, pos);
        expect(ETok::Semicolon, ";");
    } while (declarationFollows({ETok::Colon, ETok::Comma}));
}

void TScriptCompiler::typeSection()
{
    next();
    do {
        const TPos pos = here();
        const QString name = identifier();
        checkFree(currentTable(), name, pos);
        expect(ETok::Eq, "=");
        // Classes are handled only here because parseType refuses them: a class always needs a
        // declared name.
        if (at(ETok::Class)) {
            classType(name, pos);
        } else if (at(ETok::Record)) {
            recordType(name)->SetPosition(pos.line, pos.column);
        } else if (at(ETok::Array)) {
            // arrayType returns an unnamed type, so a second symbol with the declared name takes
            // over its element type and bounds. With several dimensions only the outermost one
            // gets the name.
            TTypeSymbol* array = arrayType();
            auto* a = static_cast<TArraySymbol*>(array);
            auto named = std::make_unique<TArraySymbol>(name, a->ElementType(), a->IsDynamic(), a->Low(), a->High());
            named->SetPosition(pos.line, pos.column);
            currentTable().Add(std::move(named));
        } else {
            // parseType has already followed aliases, so an alias of an alias points straight at
            // the real type.
            TTypeSymbol* target = parseType();
            auto alias = std::make_unique<TAliasSymbol>(name, target);
            alias->SetPosition(pos.line, pos.column);
            currentTable().Add(std::move(alias));
        }
        expect(ETok::Semicolon, ";");
    } while (declarationFollows({ETok::Eq}));
}

// Returns the real type, never an alias, so callers can compare the result by pointer. Class
// definitions, enumerations and subranges are refused here, each with the piece of text that names
// the refused form.
TTypeSymbol* TScriptCompiler::parseType()
{
    // Array and record types nest as statements do.
    ++m_depth;
    checkDepth();
    // Its destructor lowers the depth again on every way out below, including an exception.
    struct TLeave
    {
        int& depth;
        ~TLeave() { --depth; }
    } leave {m_depth};
    const TPos pos = here();
    switch (m_tok.kind) {
    case ETok::Array: return arrayType();
    case ETok::Record: return recordType(QStringLiteral("record"));
    case ETok::Class: refuse(QStringLiteral("class"));
    case ETok::LParen: refuse(QStringLiteral("("));
    // A number, sign or string at the start of a type can only begin a subrange such as `1..10`.
    case ETok::Integer:
    case ETok::Minus:
    case ETok::String: refuse(QStringLiteral(".."));
    default: break;
    }
    const QString name = identifier();
    TSymbol* sym = lookup(name);
    auto* type = dynamic_cast<TTypeSymbol*>(sym);
    if (!type)
        fail(EScriptText::UnknownName, pos, name);
    // A bracket after a type name would be a length, as in `String[20]`.
    if (at(ETok::LBracket))
        refuse(QStringLiteral("["));
    return ActualType(type);
}

// Unnamed array types have no table to live in, so they are passed to own(), which returns the
// pointer used from then on.
TTypeSymbol* TScriptCompiler::arrayType()
{
    next();
    if (accept(ETok::Of)) {
        if (isWord("const"))
            refuse(QStringLiteral("const"));
        TTypeSymbol* element = parseType();
        return own(std::make_unique<TArraySymbol>(QStringLiteral("array of ") + element->Name(), element, true, 0, 0));
    }
    expect(ETok::LBracket, "[");
    struct TBounds
    {
        qint64 low, high;
    };
    std::vector<TBounds> dims;
    do {
        const qint64 low = constInt();
        expect(ETok::DotDot, "..");
        const TPos highPos = here();
        const qint64 high = constInt();
        // At least one element is required, and the distance between the bounds must stay below
        // 2^40. The subtraction is unsigned so that far-apart bounds cannot overflow: for -1..1 it
        // wraps round to the right distance, 2.
        if (high < low || quint64(high) - quint64(low) >= quint64(1) << 40)
            fail(EScriptText::NumberOutOfRange, highPos);
        dims.push_back({low, high});
    } while (accept(ETok::Comma));
    expect(ETok::RBracket, "]");
    expect(ETok::Of, "of");
    TTypeSymbol* element = parseType();
    // Dimensions are wrapped from the last to the first. `array[1..2, 3..5] of Integer` first
    // builds array[3..5] of Integer, then array[1..2] of that, so the first index selects in the
    // outer array.
    for (auto it = dims.rbegin(); it != dims.rend(); ++it) {
        const QString name = QStringLiteral("array[%1..%2] of %3").arg(it->low).arg(it->high).arg(element->Name());
        element = own(std::make_unique<TArraySymbol>(name, element, false, it->low, it->high));
    }
    return element;
}

// Fields are numbered from 0 across all groups: `x, y: Float; z: Integer` gives slots 0, 1 and 2.
// The semicolon before `end` may be left out.
TTypeSymbol* TScriptCompiler::recordType(const QString& name)
{
    next();
    auto rec = std::make_unique<TRecordSymbol>(name);
    int fields = 0;
    while (!accept(ETok::EndKw)) {
        const auto names = nameList();
        TTypeSymbol* type = parseType();
        for (const auto& [field, pos] : names) {
            checkFree(rec->Members(), field, pos);
            auto f = std::make_unique<TDataSymbol>(field, type, EDataKind::Field);
            f->SetPosition(pos.line, pos.column);
            f->SetSlot(EStorage::Member, fields++);
            rec->Members().Add(std::move(f));
        }
        if (!accept(ETok::Semicolon) && !at(ETok::EndKw))
            fail(EScriptText::Expected, here(), QStringLiteral(";"));
    }
    rec->SetFieldCount(fields);
    // Added only now: a record cannot hold itself.
    if (name == QLatin1String("record"))
        return own(std::move(rec));
    return currentTable().Add(std::move(rec));
}

TTypeSymbol* TScriptCompiler::classType(const QString& name, TPos pos)
{
    next();
    if (at(ETok::Semicolon))
        refuse(QStringLiteral("forward"));
    TClassSymbol* parent = m_object;
    if (accept(ETok::LParen)) {
        const TPos parentPos = here();
        const QString parentName = identifier();
        // The parent is looked up before the new class is added, so a class cannot name itself as
        // its parent.
        parent = dynamic_cast<TClassSymbol*>(lookup(parentName));
        if (!parent)
            fail(EScriptText::UnknownName, parentPos, parentName);
        expect(ETok::RParen, ")");
    }
    // Added before its members are read, unlike a record, so that a field or parameter can have
    // the class itself as its type, as in a linked list node.
    auto cls = currentTable().Add(std::make_unique<TClassSymbol>(name, parent));
    cls->SetPosition(pos.line, pos.column);
    while (!accept(ETok::EndKw))
        classMember(cls);
    return cls;
}

void TScriptCompiler::classMember(TClassSymbol* cls)
{
    // The visibility word is consumed and not stored, so it has no effect on who may use the
    // members that follow.
    if (isWord("private") || isWord("protected") || isWord("public") || isWord("published")) {
        next();
        return;
    }
    if (at(ETok::Class))
        refuse(QStringLiteral("class"));
    if (at(ETok::Property)) {
        propertyDeclaration(cls);
        return;
    }
    if (at(ETok::Procedure) || at(ETok::Function)) {
        const bool isFunction = at(ETok::Function);
        next();
        const TPos pos = here();
        const QString name = identifier();
        checkFree(cls->Members(), name, pos);
        auto func = routineHeader(isFunction, name, cls);
        func->SetPosition(pos.line, pos.column);
        // The method enters the class without a body. routineDeclaration finds it later by name
        // and supplies one.
        cls->Members().Add(std::move(func));
        expect(ETok::Semicolon, ";");
        refuseDirectives();
        return;
    }
    const auto names = nameList();
    TTypeSymbol* type = parseType();
    for (const auto& [field, pos] : names) {
        checkFree(cls->Members(), field, pos);
        auto f = std::make_unique<TDataSymbol>(field, type, EDataKind::Field);
        f->SetPosition(pos.line, pos.column);
        // The slot is the count so far, raised on the next line, so two fields added here never
        // share one. With a count of 3, `a, b: Integer` gets slots 3 and 4.
        f->SetSlot(EStorage::Member, cls->FieldCount());
        cls->SetFieldCount(cls->FieldCount() + 1);
        cls->Members().Add(std::move(f));
    }
    expect(ETok::Semicolon, ";");
}

void TScriptCompiler::propertyDeclaration(TClassSymbol* cls)
{
    next();
    const TPos pos = here();
    const QString name = identifier();
    checkFree(cls->Members(), name, pos);
    // The property's type follows its index list, so this first symbol only collects the index
    // parameters and catches duplicate names. They are copied to the typed symbol below, and this
    // one must live until then.
    auto prop = std::make_unique<TPropertySymbol>(name, nullptr);
    std::vector<TDataSymbol*> index;
    if (accept(ETok::LBracket)) {
        do {
            const auto names = nameList();
            TTypeSymbol* type = parseType();
            for (const auto& [n, p] : names) {
                checkFree(prop->IndexTable(), n, p);
                auto d = std::make_unique<TDataSymbol>(n, type, EDataKind::Parameter);
                index.push_back(prop->IndexTable().Add(std::move(d)));
            }
        } while (accept(ETok::Semicolon));
        expect(ETok::RBracket, "]");
    }
    expect(ETok::Colon, ":");
    TTypeSymbol* type = parseType();
    auto typed = std::make_unique<TPropertySymbol>(name, type);
    typed->SetPosition(pos.line, pos.column);
    for (TDataSymbol* d : index) {
        auto copy = std::make_unique<TDataSymbol>(d->Name(), d->Type(), EDataKind::Parameter);
        typed->AddIndexParameter(typed->IndexTable().Add(std::move(copy)));
    }
    // An accessor: a field without index, or a member routine taking the
    // index parameters (and the value, to write).
    auto accessor = [&](bool write) -> TSymbol* {
        const TPos apos = here();
        const QString accessorName = identifier();
        // The accessor has to be known already, so it must be declared above the property that
        // uses it.
        TSymbol* sym = cls->Members().Find(accessorName);
        if (auto* f = dynamic_cast<TDataSymbol*>(sym); f && f->Kind() == EDataKind::Field && index.empty()) {
            // No conversion takes place on the way to a field, so an Integer field cannot stand
            // behind a Float property.
            if (ActualType(f->Type()) != type)
                fail(EScriptText::IncompatibleTypes, apos, type->Name(), f->Type()->Name());
            return f;
        }
        auto* func = dynamic_cast<TFuncSymbol*>(sym);
        if (!func)
            fail(EScriptText::UnknownName, apos, accessorName);
        // For `Items[i: Integer]` the reader takes one parameter and the writer two, the last
        // being the value.
        const size_t wanted = index.size() + (write ? 1 : 0);
        if (func->Parameters().size() != wanted || (!write && !func->Result()))
            fail(EScriptText::WrongArgumentCount, apos, accessorName);
        return func;
    };
    TSymbol* read = nullptr;
    TSymbol* write = nullptr;
    if (isWord("read")) {
        next();
        read = accessor(false);
    }
    if (isWord("write")) {
        next();
        write = accessor(true);
    }
    if (!read && !write)
        fail(EScriptText::Expected, here(), QStringLiteral("read"));
    typed->SetAccessors(read, write);
    expect(ETok::Semicolon, ";");
    // The table takes ownership and leaves `typed` empty, so the returned pointer is used from
    // here on.
    TPropertySymbol* added = cls->Members().Add(std::move(typed));
    // `default` stands after the property's semicolon and closes with one of its own. It makes
    // `Obj[i]` mean this property.
    if (isWord("default")) {
        next();
        added->SetDefault(true);
        cls->SetDefaultProperty(added);
        expect(ETok::Semicolon, ";");
    }
}

// Missing parentheses and an empty pair both mean no parameters.
void TScriptCompiler::parameters(TFuncSymbol* func)
{
    if (!accept(ETok::LParen))
        return;
    if (accept(ETok::RParen))
        return;
    do {
        EParamMode mode = EParamMode::Value;
        if (accept(ETok::Var))
            mode = EParamMode::Var;
        else if (accept(ETok::Const))
            mode = EParamMode::Const;
        const auto names = nameList();
        TTypeSymbol* type = parseType();
        if (at(ETok::Eq))
            refuse(QStringLiteral("="));
        for (const auto& [name, pos] : names) {
            checkFree(func->Table(), name, pos);
            auto p = std::make_unique<TDataSymbol>(name, type, EDataKind::Parameter);
            p->SetPosition(pos.line, pos.column);
            p->SetMode(mode);
            // In a method slot 0 belongs to Self, so `procedure TFoo.Bar(a, b: Integer)` gives a
            // slot 1 and b slot 2. routineBody lists the slot types in this same order, and the
            // two must stay in step.
            p->SetSlot(EStorage::Local, (func->OwnerClass() ? 1 : 0) + int(func->Parameters().size()));
            func->AddParameter(func->Table().Add(std::move(p)));
        }
    } while (accept(ETok::Semicolon));
    expect(ETok::RParen, ")");
}

std::unique_ptr<TFuncSymbol> TScriptCompiler::routineHeader(bool isFunction, const QString& name, TClassSymbol* owner)
{
    auto func = std::make_unique<TFuncSymbol>(name);
    // The owner must be set before the parameters are read, since their slots depend on it.
    func->SetOwnerClass(owner);
    parameters(func.get());
    if (isFunction) {
        expect(ETok::Colon, ":");
        TTypeSymbol* type = parseType();
        auto result = std::make_unique<TDataSymbol>(QStringLiteral("Result"), type, EDataKind::Result);
        // Result comes straight after the parameters: slot 2 in a plain function with two of them,
        // slot 3 in a method.
        result->SetSlot(EStorage::Local, (owner ? 1 : 0) + int(func->Parameters().size()));
        func->SetResult(func->Table().Add(std::move(result)));
    }
    return func;
}

// Only looks at the word after the header's semicolon. One that is not refused is left in place,
// as it may begin the next declaration.
void TScriptCompiler::refuseDirectives()
{
    refuseReserved();
}

void TScriptCompiler::routineDeclaration()
{
    if (m_routine)
        refuse(m_tok.text);
    const bool isFunction = at(ETok::Function);
    next();
    const TPos pos = here();
    const QString name = identifier();
    if (accept(ETok::Dot)) {
        auto* cls = dynamic_cast<TClassSymbol*>(lookup(name));
        if (!cls)
            fail(EScriptText::UnknownName, pos, name);
        const TPos mpos = here();
        const QString method = identifier();
        // Only the class's own methods can get a body this way. One that already has a body, or
        // belongs to the host, is refused, so no method is implemented twice.
        auto* func = dynamic_cast<TFuncSymbol*>(cls->Members().FindLocal(method));
        if (!func || func->Body() || func->Host())
            fail(EScriptText::UnknownName, mpos, name + u'.' + method);
        // The repeated header is parsed to move past it and to compare counts, then dropped. The
        // body is compiled against the symbol from the class, so the parameter names and slots
        // declared there apply.
        const auto again = routineHeader(isFunction, method, cls);
        if (again->Parameters().size() != func->Parameters().size() || bool(again->Result()) != bool(func->Result()))
            fail(EScriptText::WrongArgumentCount, mpos, method);
        expect(ETok::Semicolon, ";");
        refuseDirectives();
        routineBody(func, cls);
        return;
    }
    checkFree(currentTable(), name, pos);
    auto owned = routineHeader(isFunction, name, nullptr);
    owned->SetPosition(pos.line, pos.column);
    // Added before its body is compiled, so that the routine can call itself.
    TFuncSymbol* func = currentTable().Add(std::move(owned));
    expect(ETok::Semicolon, ";");
    refuseDirectives();
    routineBody(func, nullptr);
}

// Lays out the slots as Self, parameters, Result, then locals as they are declared. For a method
// function with two parameters, paramSlots and resultSlot are both 3 and the first local gets 4.
void TScriptCompiler::routineBody(TFuncSymbol* func, TClassSymbol* cls)
{
    auto body = std::make_shared<TScriptBody>();
    TDataSymbol* self = nullptr;
    if (cls) {
        auto s = std::make_unique<TDataSymbol>(QStringLiteral("Self"), cls, EDataKind::Parameter);
        s->SetSlot(EStorage::Local, 0);
        self = func->Table().Add(std::move(s));
        body->slotTypes.push_back(cls);
    }
    for (TDataSymbol* p : func->Parameters())
        body->slotTypes.push_back(ActualType(p->Type()));
    body->paramSlots = int(body->slotTypes.size());
    if (func->Result()) {
        body->resultSlot = int(body->slotTypes.size());
        body->slotTypes.push_back(ActualType(func->Result()->Type()));
    }
    // Must be set before the sections below are read, because declareVariable uses it to choose
    // local slots over global ones.
    m_routine = TRoutine {func, body.get(), self};
    // Members go beneath the routine's own table, so a parameter or local hides a field of the
    // same name.
    if (cls)
        m_scopes.push_back(&cls->Members());
    m_scopes.push_back(&func->Table());
    for (;;) {
        if (at(ETok::Var))
            varSection();
        else if (at(ETok::Const))
            constSection();
        else if (at(ETok::Type))
            typeSection();
        else if (at(ETok::Procedure) || at(ETok::Function))
            refuse(m_tok.text);
        else
            break;
    }
    if (!at(ETok::Begin))
        fail(EScriptText::Expected, here(), QStringLiteral("begin"));
    body->block = compound();
    expect(ETok::Semicolon, ";");
    m_scopes.pop_back();
    if (cls)
        m_scopes.pop_back();
    // From here on variables are global again. Calls compiled inside the body hold the symbol, so
    // handing the body over afterwards is enough for recursion.
    m_routine.reset();
    func->SetBody(std::move(body));
}

// ---- host declarations ----

std::unique_ptr<TFuncSymbol> TScriptCompiler::HostRoutine(TClassSymbol* owner)
{
    next();
    // `constructor` is not a token kind of its own but an identifier, so it is tested by its text.
    const bool constructor = isWord("constructor");
    if (!constructor && !at(ETok::Procedure) && !at(ETok::Function))
        fail(EScriptText::Expected, here(), QStringLiteral("procedure"));
    const bool isFunction = at(ETok::Function);
    next();
    const QString name = identifier();
    auto func = routineHeader(isFunction, name, owner);
    func->SetConstructor(constructor);
    // A closing semicolon may be left out, but nothing else may follow the declaration.
    accept(ETok::Semicolon);
    if (!at(ETok::End))
        fail(EScriptText::Expected, here(), QStringLiteral(";"));
    return func;
}

std::unique_ptr<TPropertySymbol> TScriptCompiler::HostProperty()
{
    next();
    const QString name = identifier();
    // The index parameters wait here because the property symbol needs its type, which comes after
    // them.
    std::vector<std::unique_ptr<TDataSymbol>> index;
    if (accept(ETok::LBracket)) {
        do {
            const QString param = identifier();
            expect(ETok::Colon, ":");
            // Each group holds a single name, so two indexes are written `[a: Integer; b:
            // Integer]`. No accessors are set here.
            index.push_back(std::make_unique<TDataSymbol>(param, parseType(), EDataKind::Parameter));
        } while (accept(ETok::Semicolon));
        expect(ETok::RBracket, "]");
    }
    expect(ETok::Colon, ":");
    auto prop = std::make_unique<TPropertySymbol>(name, parseType());
    for (auto& d : index)
        prop->AddIndexParameter(prop->IndexTable().Add(std::move(d)));
    if (!at(ETok::End))
        fail(EScriptText::Expected, here(), QStringLiteral(";"));
    return prop;
}
