#pragma once

#include "ScriptMessages.h"
#include "ScriptSymbols.h"
#include "ScriptValue.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// The script engine of mass-update scripts: a Pascal subset compiled to a
// checked tree (names bound to slots, operations to types) and executed by
// walking it.
//
//   TScriptEngine engine;                      // with StringFunctions, Classes
//   engine.AddUnit(myUnit);                    // host units
//   auto program = engine.Compile(text);       // messages, tables
//   if (program->Messages().empty())
//       program->Execute(options);             // finished, stopped or failed

class TScriptProgram;
struct TRunContext;

// One call of a host routine: its arguments, its result and the running
// program. Arguments are converted to the declared parameter types.
class TScriptCall
{
public:
    TScriptCall(TRunContext& run, const TFuncSymbol& func, TValue* args, TValue* self)
        : m_run(run), m_func(func), m_args(args), m_self(self)
    {
    }

    int ArgCount() const { return int(m_func.Parameters().size()); }
    // The value of argument i (a var argument's present value).
    const TValue& Arg(int i) const;
    qint64 ArgInt(int i) const { return Arg(i).i; }
    double ArgFloat(int i) const { return Arg(i).f; }
    bool ArgBool(int i) const { return Arg(i).b; }
    const QString& ArgString(int i) const { return Arg(i).s; }
    // The object of a class-typed argument, or none for nil.
    TScriptObject* ArgObject(int i) const { return Arg(i).Object(); }

    // Writes a var argument back. Storing an object of a class that the
    // caller's variable cannot hold raises "Неверное приведение типа".
    void SetVar(int i, TValue value);
    void SetResult(TValue value) { m_result = std::move(value); }
    TValue& Result() { return m_result; }

    // The object of a method call.
    TScriptObject* Self() const { return m_self ? m_self->Object() : nullptr; }
    template <class T>
    T* SelfHost() const
    {
        return Self() ? dynamic_cast<T*>(Self()->HostObject()) : nullptr;
    }

    TScriptProgram& Program() const;
    bool FileAccess() const;
    // Raises "Превышен предел памяти сценария" past the run's limits.
    void CheckStringLength(qint64 length) const;
    void CheckItemCount(qint64 count) const;
    // A new object of a class of the program (for host routines that make one).
    TValue NewObject(TClassSymbol* cls) const;

private:
    TRunContext& m_run;
    const TFuncSymbol& m_func;
    TValue* m_args;
    TValue* m_self;
    TValue m_result;
};

// A host unit: routines and classes declared in the script language's own
// syntax, each bound to C++. Unit routines and classes become visible to
// every script compiled by an engine that the unit was added to.
//
//   unit.AddRoutine("function LoadFile(RemoteFileName: String; var ResultLocalFileName: String): Boolean",
//                   [](TScriptCall& call) { ... call.SetVar(1, ...); call.SetResult(TValue::FromBool(ok)); });
//   TScriptUnit::TClass list = unit.AddClass("TStrings", "TObject", [] { return std::make_unique<...>(); });
//   list.AddMethod("function Add(S: String): Integer", ...);
//   list.AddProperty("Strings[Index: Integer]: String", getter, setter, true);
//
// A declaration that does not parse is a programming error and raises
// std::logic_error when the unit is added to the engine.
class TScriptUnit
{
public:
    using TRoutine = TFuncSymbol::THostRoutine;

    explicit TScriptUnit(QString name) : m_name(std::move(name)) {}

    class TClass
    {
    public:
        // A method: `procedure M(...)`, `function M(...): T`, or
        // `constructor Create(...)`.
        TClass& AddMethod(const QString& header, TRoutine routine);
        // "Name[Index: T]: T" or "Name: T"; the accessors become the member
        // routines "FGet" + Name and, with a setter, "FSet" + Name.
        TClass& AddProperty(const QString& declaration, TRoutine getter, TRoutine setter = {}, bool isDefault = false);

    private:
        friend class TScriptUnit;
        friend class TScriptUnitAccess;
        QString m_name;
        QString m_parent;
        TClassSymbol::THostFactory m_factory;
        std::vector<std::pair<QString, TRoutine>> m_methods;
        struct TProperty
        {
            QString declaration;
            TRoutine getter, setter;
            bool isDefault;
        };
        std::vector<TProperty> m_properties;
    };

    const QString& Name() const { return m_name; }
    void AddRoutine(const QString& header, TRoutine routine);
    // The factory gives each new instance its host object; none for a class
    // that needs no host state.
    TClass& AddClass(const QString& name, const QString& parent, TClassSymbol::THostFactory factory = {});

private:
    friend class TScriptUnitAccess;
    // Declaration order is kept: classes and routines as added.
    struct TItem
    {
        QString header;
        TRoutine routine;
        std::unique_ptr<TClass> cls;
    };
    QString m_name;
    std::vector<TItem> m_items;
};

struct TScriptExecuteOptions
{
    // Steps: each non-empty statement begun and each loop iteration. 0: none.
    qint64 StepLimit = 0;
    QDeadlineTimer Deadline = QDeadlineTimer::Forever;
    // LoadFromFile and SaveToFile of TStrings.
    bool FileAccess = false;
    // Called between steps, at most every 20 ms: the place to pump events
    // so that a stop can be requested while a script loops.
    std::function<void()> YieldHook;
    int MaxCallDepth = 1000;
    qint64 MaxStringLength = qint64(1) << 27;
    qint64 MaxItemCount = qint64(1) << 24;
};

enum class EScriptRunState { Finished, Stopped, Failed };

struct TScriptRunResult
{
    EScriptRunState State = EScriptRunState::Finished;
    // Set when failed.
    TScriptMessage Message;
};

class TScriptEngine;

class TScriptProgram
{
public:
    ~TScriptProgram();

    // Empty when the script compiled; otherwise the one error.
    const std::vector<TScriptMessage>& Messages() const { return m_messages; }

    // The script's declarations and one symbol per unit (see ScriptSymbols.h).
    const TSymbolTable& Table() const { return m_table; }
    // The tables searched for a name where compiling ended, innermost first.
    const std::vector<const TSymbolTable*>& Scope() const { return m_scope; }
    const TSymbolTable& SystemTable() const { return *m_system; }

    // Runs from fresh variables. Only a program without messages runs.
    TScriptRunResult Execute(const TScriptExecuteOptions& options = {});
    // Ends the running program before its next step; from any thread, a host
    // routine or the yield hook. No statement runs after it, `finally`
    // included.
    void Stop() { m_stop.store(true, std::memory_order_relaxed); }
    bool IsRunning() const { return m_running; }

private:
    friend class TScriptEngine;
    friend class TScriptCompiler;
    friend struct TRunContext;
    TScriptProgram();

    std::vector<TScriptMessage> m_messages;
    std::shared_ptr<const TSymbolTable> m_system;
    std::vector<std::shared_ptr<TUnitSymbol>> m_units;
    TSymbolTable m_table;
    std::vector<const TSymbolTable*> m_scope;
    // Types without a name in a table (inline array types).
    std::vector<std::unique_ptr<TSymbol>> m_anonymous;
    std::shared_ptr<TScriptBody> m_main;
    int m_globalCount = 0;
    std::vector<TTypeSymbol*> m_globalTypes;
    TClassSymbol* m_exceptionClass = nullptr;
    std::atomic<bool> m_stop {false};
    bool m_running = false;
};

// The lines of a script object of the class TStrings or a descendant, for
// host routines that fill a list the script passed; null for any other.
QStringList* ScriptStringsLines(TScriptObject* object);

// A QObject so that what keeps a pointer to the engine (the editor's code
// completion) hears of its destruction.
class TScriptEngine : public QObject
{
public:
    // An engine with the units "StringFunctions" and "Classes".
    TScriptEngine();
    ~TScriptEngine();

    // Adds a host unit; raises std::logic_error on a declaration that does
    // not parse or a name already taken.
    void AddUnit(const TScriptUnit& unit);
    const std::vector<std::shared_ptr<TUnitSymbol>>& Units() const { return m_units; }
    const TSymbolTable& SystemTable() const { return *m_system; }

    // Compiles a whole script. Never raises: faults become the program's
    // message. Safe to call while another program of this engine runs.
    std::unique_ptr<TScriptProgram> Compile(const QString& text) const;

private:
    std::shared_ptr<TUnitSymbol> m_systemUnit;
    std::shared_ptr<TSymbolTable> m_system;
    std::vector<std::shared_ptr<TUnitSymbol>> m_units;
};
