/*
 * Turns host declarations and script text into symbol tables, then runs what was compiled. A
 * TScriptUnit only records declaration strings with their callables; they are parsed when an
 * engine adds the unit, by the same compiler that reads scripts. The engine constructor fills the
 * system table first, since the units added after it resolve their type names there. Compile hands
 * those tables to the compiler and shares their ownership with the program. Execute walks the
 * compiled main block and turns the script's exceptions, halts and memory exhaustion into a run
 * result.
 */
#include "ScriptEngine.h"

#include "ScriptCompiler_p.h"
#include "ScriptLibrary_p.h"

#include <stdexcept>

// ---- host units ----

TScriptUnit::TClass& TScriptUnit::TClass::AddMethod(const QString& header, TRoutine routine)
{
    // The header stays plain text here, so a malformed one raises only when the unit is added to
    // an engine.
    m_methods.emplace_back(header, std::move(routine));
    return *this;
}

TScriptUnit::TClass& TScriptUnit::TClass::AddProperty(const QString& declaration, TRoutine getter, TRoutine setter,
                                                      bool isDefault)
{
    m_properties.push_back({declaration, std::move(getter), std::move(setter), isDefault});
    return *this;
}

void TScriptUnit::AddRoutine(const QString& header, TRoutine routine)
{
    // A null class pointer is what marks the item as a routine when the unit is declared.
    m_items.push_back({header, std::move(routine), nullptr});
}

TScriptUnit::TClass& TScriptUnit::AddClass(const QString& name, const QString& parent, TClassSymbol::THostFactory factory)
{
    auto cls = std::make_unique<TClass>();
    cls->m_name = name;
    cls->m_parent = parent;
    cls->m_factory = std::move(factory);
    TClass& ref = *cls;
    // The class sits on the heap, so the returned reference stays valid when later additions make
    // m_items reallocate. It lasts as long as the unit does.
    m_items.push_back({{}, {}, std::move(cls)});
    return ref;
}

namespace {

[[noreturn]] void badDeclaration(const QString& what, const QString& why)
{
    throw std::logic_error((QStringLiteral("script unit declaration \"") + what + QStringLiteral("\": ") + why).toStdString());
}

// Compiles one host declaration with the given tables for its type names.
template <class F>
auto parseDeclaration(const QString& text, std::vector<const TSymbolTable*> outer, TUnitSymbol& owner, F&& parse)
{
    // Types without a name met in the declaration go to the unit symbol, because the compiler
    // object ends with this call while the parsed symbol still points to them.
    TScriptCompiler compiler(text, std::move(outer), [&owner](std::unique_ptr<TSymbol> s) { owner.Own(std::move(s)); });
    try {
        return parse(compiler);
    } catch (const EScriptCompileError& e) {
        badDeclaration(text, e.message.AsInfo());
    }
}

void addSymbol(TSymbolTable& table, std::unique_ptr<TSymbol> symbol)
{
    // Only this one table is checked, so a unit may reuse a name that an outer table holds, but
    // not one of its own.
    if (table.FindLocal(symbol->Name()))
        badDeclaration(symbol->Name(), QStringLiteral("name already declared"));
    table.Add(std::move(symbol));
}

// The member routine "FGet"/"FSet" + name of a host property.
TFuncSymbol* accessor(TClassSymbol* cls, const TPropertySymbol& prop, bool write, TFuncSymbol::THostRoutine routine)
{
    // The property's index parameters become the routine's first parameters. For "Strings[Index:
    // Integer]: String" the getter has Index in slot 1 and Result in slot 2; the setter has Index
    // in slot 1, Value in slot 2 and no result.
    auto func = std::make_unique<TFuncSymbol>((write ? QStringLiteral("FSet") : QStringLiteral("FGet")) + prop.Name());
    func->SetOwnerClass(cls);
    int slot = 1;
    auto param = [&](const QString& name, TTypeSymbol* type) {
        auto p = std::make_unique<TDataSymbol>(name, type, EDataKind::Parameter);
        p->SetSlot(EStorage::Local, slot++);
        func->AddParameter(func->Table().Add(std::move(p)));
    };
    for (const TDataSymbol* p : prop.IndexParameters())
        param(p->Name(), p->Type());
    if (write) {
        param(QStringLiteral("Value"), prop.Type());
    } else {
        auto result = std::make_unique<TDataSymbol>(QStringLiteral("Result"), prop.Type(), EDataKind::Result);
        result->SetSlot(EStorage::Local, slot);
        func->SetResult(func->Table().Add(std::move(result)));
    }
    func->SetHost(std::move(routine));
    TFuncSymbol* raw = func.get();
    // Accessors are ordinary members, so a host method already named like one, such as "FGetCount"
    // beside a property "Count", raises a duplicate name error.
    addSymbol(cls->Members(), std::move(func));
    return raw;
}

} // namespace

// Declarations are walked in the order added, so a routine may use a class
// added before it.
class TScriptUnitAccess
{
public:
    static void Declare(TUnitSymbol& target, const TScriptUnit& unit, std::vector<const TSymbolTable*> outer)
    {
        // The unit's own table goes first, so its names win over outer ones and each item sees
        // those declared before it.
        outer.insert(outer.begin(), &target.Table());
        for (const auto& item : unit.m_items) {
            if (!item.cls) {
                auto func = parseDeclaration(item.header, outer, target, [](TScriptCompiler& c) { return c.HostRoutine(nullptr); });
                // The callable is copied, not moved: the unit is const and can be added to another
                // engine as well.
                func->SetHost(item.routine);
                addSymbol(target.Table(), std::move(func));
                continue;
            }
            const TScriptUnit::TClass& src = *item.cls;
            TClassSymbol* parent = nullptr;
            // The first table in which the name is a class wins. A symbol of another kind fails
            // the cast and the search goes on to the next table.
            for (const TSymbolTable* t : outer)
                if ((parent = dynamic_cast<TClassSymbol*>(t->Find(src.m_parent))))
                    break;
            if (!parent && !src.m_parent.isEmpty())
                badDeclaration(src.m_name, QStringLiteral("unknown parent class"));
            auto owned = std::make_unique<TClassSymbol>(src.m_name, parent);
            owned->SetHostFactory(src.m_factory);
            TClassSymbol* cls = owned.get();
            // The class enters the table before its members are parsed, so that a method or
            // property can use the class itself as a type.
            addSymbol(target.Table(), std::move(owned));
            for (const auto& [header, routine] : src.m_methods) {
                auto func = parseDeclaration(header, outer, target, [cls](TScriptCompiler& c) { return c.HostRoutine(cls); });
                func->SetHost(routine);
                addSymbol(cls->Members(), std::move(func));
            }
            for (const auto& p : src.m_properties) {
                auto prop = parseDeclaration(p.declaration, outer, target, [](TScriptCompiler& c) { return c.HostProperty(); });
                // An empty callable leaves that accessor null and adds no member. Both accessors
                // are built before the property is moved into the table, since they read its name,
                // type and index parameters.
                TSymbol* read = p.getter ? accessor(cls, *prop, false, p.getter) : nullptr;
                TSymbol* write = p.setter ? accessor(cls, *prop, true, p.setter) : nullptr;
                prop->SetAccessors(read, write);
                prop->SetDefault(p.isDefault);
                TPropertySymbol* raw = prop.get();
                addSymbol(cls->Members(), std::move(prop));
                if (p.isDefault)
                    cls->SetDefaultProperty(raw);
            }
        }
    }
};

// ---- the engine ----

TScriptEngine::TScriptEngine() : m_system(std::make_shared<TSymbolTable>())
{
    m_systemUnit = std::make_shared<TUnitSymbol>(QStringLiteral("System"));
    TSymbolTable& t = m_systemUnit->Table();
    for (const auto& [name, kind] : {std::pair {"Integer", ETypeKind::Integer},
                                     {"Float", ETypeKind::Float},
                                     {"String", ETypeKind::String},
                                     {"Boolean", ETypeKind::Boolean},
                                     {"Variant", ETypeKind::Variant}})
        t.Add(std::make_unique<TBaseTypeSymbol>(QLatin1String(name), kind));
    // The base types must be in the table by now, because these classes are declared with no outer
    // tables to fall back on.
    TScriptUnitAccess::Declare(*m_systemUnit, SystemClassesUnit(), {});
    auto* boolean = static_cast<TTypeSymbol*>(t.FindLocal(QStringLiteral("Boolean")));
    for (bool value : {true, false}) {
        auto c = std::make_unique<TDataSymbol>(value ? QStringLiteral("True") : QStringLiteral("False"), boolean,
                                               EDataKind::Constant);
        c->SetConstantValue(TValue::FromBool(value));
        t.Add(std::move(c));
    }
    // The built-in routines take several kinds of arguments; their
    // parameters here are what an argument hint shows.
    struct TBuiltinRow
    {
        const char* name;
        EBuiltin builtin;
        std::vector<std::tuple<const char*, const char*, EParamMode>> params;
        const char* result;
    };
    const TBuiltinRow rows[] = {
        {"Inc", EBuiltin::Inc, {{"X", "Integer", EParamMode::Var}, {"N", "Integer", EParamMode::Value}}, nullptr},
        {"Dec", EBuiltin::Dec, {{"X", "Integer", EParamMode::Var}, {"N", "Integer", EParamMode::Value}}, nullptr},
        {"Length", EBuiltin::Length, {{"S", "Variant", EParamMode::Value}}, "Integer"},
        {"SetLength", EBuiltin::SetLength, {{"S", "Variant", EParamMode::Var}, {"NewLength", "Integer", EParamMode::Value}}, nullptr},
        {"Low", EBuiltin::Low, {{"A", "Variant", EParamMode::Value}}, "Integer"},
        {"High", EBuiltin::High, {{"A", "Variant", EParamMode::Value}}, "Integer"},
        {"Ord", EBuiltin::Ord, {{"X", "Variant", EParamMode::Value}}, "Integer"},
        {"Assigned", EBuiltin::Assigned, {{"P", "TObject", EParamMode::Value}}, "Boolean"},
        {"Abs", EBuiltin::Abs, {{"X", "Variant", EParamMode::Value}}, "Variant"},
    };
    // Type names in the rows are looked up without a check, so each must already be in the system
    // table. "TObject" is not one of the base types above and has to come from SystemClassesUnit.
    auto type = [&](const char* name) { return static_cast<TTypeSymbol*>(t.FindLocal(QLatin1String(name))); };
    for (const TBuiltinRow& row : rows) {
        auto func = std::make_unique<TFuncSymbol>(QLatin1String(row.name));
        func->SetBuiltin(row.builtin);
        for (const auto& [name, typeName, mode] : row.params) {
            auto p = std::make_unique<TDataSymbol>(QLatin1String(name), type(typeName), EDataKind::Parameter);
            p->SetMode(mode);
            func->AddParameter(func->Table().Add(std::move(p)));
        }
        // A null result name makes a procedure: Inc, Dec and SetLength get no Result symbol.
        if (row.result)
            func->SetResult(func->Table().Add(
                std::make_unique<TDataSymbol>(QStringLiteral("Result"), type(row.result), EDataKind::Result)));
        t.Add(std::move(func));
    }
    // This pointer addresses the table but shares ownership of the whole unit, so a program that
    // holds it keeps the system symbols alive. It must be set before AddUnit, which passes this
    // table on as the last one to search.
    m_system = std::shared_ptr<TSymbolTable>(m_systemUnit, &m_systemUnit->Table());
    AddUnit(StringFunctionsUnit());
    AddUnit(ClassesUnit());
}

TScriptEngine::~TScriptEngine() = default;

void TScriptEngine::AddUnit(const TScriptUnit& unit)
{
    // Unit names are compared without regard to case, so "classes" collides with "Classes".
    for (const auto& u : m_units)
        if (u->Name().compare(unit.Name(), Qt::CaseInsensitive) == 0)
            badDeclaration(unit.Name(), QStringLiteral("unit already added"));
    auto symbol = std::make_shared<TUnitSymbol>(unit.Name());
    std::vector<const TSymbolTable*> outer;
    for (const auto& u : m_units)
        outer.push_back(&u->Table());
    outer.push_back(m_system.get());
    TScriptUnitAccess::Declare(*symbol, unit, outer);
    // The unit is listed only once all its declarations have succeeded; if one raises, the
    // engine's units stay as they were.
    m_units.push_back(std::move(symbol));
}

std::unique_ptr<TScriptProgram> TScriptEngine::Compile(const QString& text) const
{
    // The constructor is private and open to the engine as a friend, which std::make_unique could
    // not use.
    std::unique_ptr<TScriptProgram> program(new TScriptProgram);
    program->m_system = m_system;
    // The list and its shared pointers are copied, so the program can outlive the engine, and
    // units added later do not change it.
    program->m_units = m_units;
    std::vector<const TSymbolTable*> outer;
    for (const auto& u : m_units) {
        program->m_table.AddReference(u.get());
        outer.push_back(&u->Table());
    }
    outer.push_back(m_system.get());
    program->m_exceptionClass = static_cast<TClassSymbol*>(m_system->FindLocal(QStringLiteral("Exception")));
    TScriptProgram* p = program.get();
    TScriptCompiler compiler(text, outer, [p](std::unique_ptr<TSymbol> s) { p->m_anonymous.push_back(std::move(s)); });
    try {
        compiler.CompileProgram(*program);
    } catch (const EScriptCompileError& e) {
        // A failed compile still returns a program, holding this one message. Execute refuses to
        // run it.
        program->m_messages.push_back(e.message);
    }
    // Taken after the catch, so the scope is also recorded when compiling stopped at a fault.
    program->m_scope = compiler.ScopeChain();
    return program;
}

// ---- the program ----

TScriptProgram::TScriptProgram() = default;
TScriptProgram::~TScriptProgram() = default;

TScriptRunResult TScriptProgram::Execute(const TScriptExecuteOptions& options)
{
    if (!m_messages.empty())
        return {EScriptRunState::Failed, m_messages.front()};
    // Catches a nested call, such as a host routine executing the program that called it, before
    // any state of the outer run is touched.
    if (m_running)
        throw std::logic_error("TScriptProgram::Execute: the program is running");
    m_running = true;
    // A stop requested before this point is forgotten; only one made during the run counts.
    m_stop.store(false, std::memory_order_relaxed);
    TScriptRunResult result;
    TRunContext run(*this, options);
    auto failed = [&](const QString& text, TPos pos) {
        result = {EScriptRunState::Failed, TScriptMessage(EScriptMessageKind::Runtime, text, pos.line, pos.column)};
    };
    try {
        // Globals are built inside the try, so running out of memory here also ends as a failed
        // run.
        run.globals.reserve(size_t(m_globalCount));
        for (TTypeSymbol* type : m_globalTypes)
            run.globals.push_back(run.MakeDefault(type));
        m_main->block->Exec(run);
    } catch (EScriptException& e) {
        // An exception the script did not handle ends the run, reported at the position it
        // carries.
        failed(run.ExceptionMessage(e), e.pos);
    } catch (const EScriptHalt& h) {
        // A halt has two meanings: a requested stop, which gives no message, or a failure that
        // brings its own.
        result = h.stopped ? TScriptRunResult {EScriptRunState::Stopped, {}}
                           : TScriptRunResult {EScriptRunState::Failed, h.message};
    } catch (const std::bad_alloc&) {
        failed(ScriptText(EScriptText::MemoryLimit), {});
    }
    // A stop asked for during the last statement still ends the run as stopped.
    if (result.State == EScriptRunState::Finished && m_stop.load(std::memory_order_relaxed))
        result.State = EScriptRunState::Stopped;
    // Values are released while the program still counts as running, so an Execute call made
    // during the release would be refused.
    run.ReleaseAll();
    m_running = false;
    return result;
}
