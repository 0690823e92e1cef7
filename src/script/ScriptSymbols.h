#pragma once

#include "ScriptValue.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// The symbol tables of the script engine.
//
// A compiled program (TScriptProgram) exposes three views that code
// completion walks:
// - its own table (TScriptProgram::Table): the script's declarations in the
//   order written, and one TUnitSymbol per unit the engine registered, each
//   with the unit's own table;
// - the engine's system table (TScriptEngine::SystemTable): the base types
//   Integer, Float, String, Boolean, Variant, the classes TObject and
//   Exception, the constants True and False, and the built-in routines
//   Inc, Dec, Length, SetLength, Low, High, Ord, Assigned, Abs;
// - the scope chain where compiling ended (TScriptProgram::Scope): the tables
//   searched for a name there, innermost first: a routine's locals and
//   parameters, a method's class, the program table.
//
// Every symbol has a name as declared (a type is named by its own symbol:
// a variable the script declared as `string` has the type named "String").
// Symbols are owned by their table, or by the program for types without a
// name; pointers stay valid while the program lives. A failed compile keeps
// every declaration made before the error.

class TSymbolTable;
class TTypeSymbol;
class TClassSymbol;
class TFuncSymbol;
struct TScriptBody;
class TScriptCall;

class TSymbol
{
public:
    explicit TSymbol(QString name) : m_name(std::move(name)) {}
    virtual ~TSymbol() = default;
    TSymbol(const TSymbol&) = delete;
    TSymbol& operator=(const TSymbol&) = delete;

    const QString& Name() const { return m_name; }
    // Where the script declared it (0 for the engine's and units' symbols).
    int Line() const { return m_line; }
    int Column() const { return m_column; }
    void SetPosition(int line, int column)
    {
        m_line = line;
        m_column = column;
    }

private:
    QString m_name;
    int m_line = 0;
    int m_column = 0;
};

// A case-insensitive table of symbols kept in declaration order. A class's
// table has its parent class's table as parent: Find looks there as well.
class TSymbolTable
{
public:
    explicit TSymbolTable(const TSymbolTable* parent = nullptr) : m_parent(parent) {}

    // The symbols of this table in declaration order (not the parent's).
    const std::vector<TSymbol*>& Symbols() const { return m_order; }
    const TSymbolTable* Parent() const { return m_parent; }
    void SetParent(const TSymbolTable* parent) { m_parent = parent; }

    // This table, then its parents.
    TSymbol* Find(const QString& name) const;
    TSymbol* FindLocal(const QString& name) const;

    // Takes ownership; the caller checked that the name is free.
    template <class T>
    T* Add(std::unique_ptr<T> symbol)
    {
        T* raw = symbol.get();
        m_index.insert(raw->Name().toLower(), raw);
        m_order.push_back(raw);
        m_owned.push_back(std::move(symbol));
        return raw;
    }

    // A symbol owned elsewhere (the engine's units in a program's table).
    void AddReference(TSymbol* symbol);

private:
    const TSymbolTable* m_parent;
    std::vector<TSymbol*> m_order;
    std::vector<std::unique_ptr<TSymbol>> m_owned;
    QHash<QString, TSymbol*> m_index;
};

// ---- types ----

enum class ETypeKind { Integer, Float, String, Boolean, Variant, Nil, Record, Class, Array };

class TTypeSymbol : public TSymbol
{
public:
    TTypeSymbol(QString name, ETypeKind kind) : TSymbol(std::move(name)), m_kind(kind) {}
    ETypeKind Kind() const { return m_kind; }
    bool IsOrdinal() const { return m_kind == ETypeKind::Integer || m_kind == ETypeKind::Boolean; }
    bool IsNumeric() const { return m_kind == ETypeKind::Integer || m_kind == ETypeKind::Float; }

private:
    ETypeKind m_kind;
};

// Integer, Float, String, Boolean, Variant and the type of nil.
class TBaseTypeSymbol : public TTypeSymbol
{
public:
    using TTypeSymbol::TTypeSymbol;
};

// `type TNew = Existing;`: only a second name; values get the target type.
class TAliasSymbol : public TTypeSymbol
{
public:
    TAliasSymbol(QString name, TTypeSymbol* target) : TTypeSymbol(std::move(name), target->Kind()), m_target(target) {}
    TTypeSymbol* Target() const { return m_target; }

private:
    TTypeSymbol* m_target;
};

// `array[Low..High] of T`, or `array of T` (dynamic: no bounds).
class TArraySymbol : public TTypeSymbol
{
public:
    TArraySymbol(QString name, TTypeSymbol* element, bool dynamic, qint64 low, qint64 high)
        : TTypeSymbol(std::move(name), ETypeKind::Array), m_element(element), m_dynamic(dynamic), m_low(low), m_high(high)
    {
    }
    TTypeSymbol* ElementType() const { return m_element; }
    bool IsDynamic() const { return m_dynamic; }
    // The declared bounds; both 0 for a dynamic array.
    qint64 Low() const { return m_low; }
    qint64 High() const { return m_high; }
    qint64 Count() const { return m_dynamic ? 0 : m_high - m_low + 1; }

private:
    TTypeSymbol* m_element;
    bool m_dynamic;
    qint64 m_low;
    qint64 m_high;
};

// Records and classes keep their members in a table of their own.
class TStructSymbol : public TTypeSymbol
{
public:
    TStructSymbol(QString name, ETypeKind kind, const TSymbolTable* parentMembers)
        : TTypeSymbol(std::move(name), kind), m_members(parentMembers)
    {
    }
    const TSymbolTable& Members() const { return m_members; }
    TSymbolTable& Members() { return m_members; }
    // Fields in storage order, the parent's first.
    int FieldCount() const { return m_fieldCount; }
    void SetFieldCount(int count) { m_fieldCount = count; }

private:
    TSymbolTable m_members;
    int m_fieldCount = 0;
};

class TRecordSymbol : public TStructSymbol
{
public:
    explicit TRecordSymbol(QString name) : TStructSymbol(std::move(name), ETypeKind::Record, nullptr) {}
};

class TPropertySymbol;
class TScriptHostObject;

class TClassSymbol : public TStructSymbol
{
public:
    using THostFactory = std::function<std::unique_ptr<TScriptHostObject>()>;

    TClassSymbol(QString name, TClassSymbol* parent)
        : TStructSymbol(std::move(name), ETypeKind::Class, parent ? &parent->Members() : nullptr), m_parent(parent)
    {
        if (parent)
            SetFieldCount(parent->FieldCount());
    }
    // None only for TObject.
    TClassSymbol* Parent() const { return m_parent; }
    bool InheritsFrom(const TClassSymbol* ancestor) const;

    // The property `default` names here or in an ancestor, or none.
    TPropertySymbol* DefaultProperty() const;
    void SetDefaultProperty(TPropertySymbol* property) { m_defaultProperty = property; }

    // The host object a new instance gets: this class's factory or the
    // nearest ancestor's; none for a class without host ancestry.
    const THostFactory* HostFactory() const;
    void SetHostFactory(THostFactory factory) { m_factory = std::move(factory); }

private:
    TClassSymbol* m_parent;
    TPropertySymbol* m_defaultProperty = nullptr;
    THostFactory m_factory;
};

// Resolves aliases.
TTypeSymbol* ActualType(TTypeSymbol* type);

// ---- values ----

class TValueSymbol : public TSymbol
{
public:
    TValueSymbol(QString name, TTypeSymbol* type) : TSymbol(std::move(name)), m_type(type) {}
    TTypeSymbol* Type() const { return m_type; }

private:
    TTypeSymbol* m_type;
};

enum class EDataKind { Variable, Constant, Field, Parameter, Result };
enum class EParamMode { Value, Var, Const };

// Where a variable lives at run time: the program's globals or the frame of
// the running routine; a field lives at its index in its record or object.
enum class EStorage { Global, Local, Member, None };

// Variables, constants, fields, parameters and a function's Result.
class TDataSymbol : public TValueSymbol
{
public:
    TDataSymbol(QString name, TTypeSymbol* type, EDataKind kind) : TValueSymbol(std::move(name), type), m_kind(kind) {}
    EDataKind Kind() const { return m_kind; }
    EParamMode Mode() const { return m_mode; }
    void SetMode(EParamMode mode) { m_mode = mode; }
    bool IsVarParameter() const { return m_kind == EDataKind::Parameter && m_mode == EParamMode::Var; }
    // A constant's value.
    const TValue* ConstantValue() const { return m_const.get(); }
    void SetConstantValue(TValue value) { m_const = std::make_shared<const TValue>(std::move(value)); }

    EStorage Storage() const { return m_storage; }
    int Slot() const { return m_slot; }
    void SetSlot(EStorage storage, int slot)
    {
        m_storage = storage;
        m_slot = slot;
    }

private:
    EDataKind m_kind;
    EParamMode m_mode = EParamMode::Value;
    EStorage m_storage = EStorage::None;
    int m_slot = -1;
    std::shared_ptr<const TValue> m_const;
};

// A property reads and writes through a field or a member routine; host
// classes use the routines "FGet" + name and "FSet" + name.
class TPropertySymbol : public TValueSymbol
{
public:
    TPropertySymbol(QString name, TTypeSymbol* type) : TValueSymbol(std::move(name), type) {}
    // The index parameters of `property P[I: Integer]: T`.
    const std::vector<TDataSymbol*>& IndexParameters() const { return m_index; }
    TSymbolTable& IndexTable() { return m_indexTable; }
    void AddIndexParameter(TDataSymbol* p) { m_index.push_back(p); }
    // A TDataSymbol field or a TFuncSymbol member routine, or none.
    TSymbol* ReadAccessor() const { return m_read; }
    TSymbol* WriteAccessor() const { return m_write; }
    void SetAccessors(TSymbol* read, TSymbol* write)
    {
        m_read = read;
        m_write = write;
    }
    bool IsDefault() const { return m_default; }
    void SetDefault(bool value) { m_default = value; }

private:
    TSymbolTable m_indexTable;
    std::vector<TDataSymbol*> m_index;
    TSymbol* m_read = nullptr;
    TSymbol* m_write = nullptr;
    bool m_default = false;
};

// ---- routines ----

// The engine's routines that take several kinds of arguments (Length of a
// String or an array, Inc with or without a step, ...); the compiler treats
// each by itself.
enum class EBuiltin { None, Inc, Dec, Length, SetLength, Low, High, Ord, Assigned, Abs };

class TFuncSymbol : public TSymbol
{
public:
    using THostRoutine = std::function<void(TScriptCall&)>;

    explicit TFuncSymbol(QString name) : TSymbol(std::move(name)) {}

    // Parameters in order; their table also holds Result and, for a
    // script routine, its locals.
    const std::vector<TDataSymbol*>& Parameters() const { return m_params; }
    void AddParameter(TDataSymbol* p) { m_params.push_back(p); }
    TSymbolTable& Table() { return m_table; }
    const TSymbolTable& Table() const { return m_table; }

    // The function's Result, or none for a procedure.
    TDataSymbol* Result() const { return m_result; }
    TTypeSymbol* ResultType() const { return m_result ? m_result->Type() : nullptr; }
    void SetResult(TDataSymbol* result) { m_result = result; }

    // The class of a method, or none.
    TClassSymbol* OwnerClass() const { return m_owner; }
    void SetOwnerClass(TClassSymbol* owner) { m_owner = owner; }
    bool IsConstructor() const { return m_constructor; }
    void SetConstructor(bool value) { m_constructor = value; }

    EBuiltin Builtin() const { return m_builtin; }
    void SetBuiltin(EBuiltin builtin) { m_builtin = builtin; }

    // A host routine, or the compiled body of a script routine.
    const THostRoutine& Host() const { return m_host; }
    void SetHost(THostRoutine host) { m_host = std::move(host); }
    TScriptBody* Body() const { return m_body.get(); }
    void SetBody(std::shared_ptr<TScriptBody> body) { m_body = std::move(body); }

private:
    TSymbolTable m_table;
    std::vector<TDataSymbol*> m_params;
    TDataSymbol* m_result = nullptr;
    TClassSymbol* m_owner = nullptr;
    bool m_constructor = false;
    EBuiltin m_builtin = EBuiltin::None;
    THostRoutine m_host;
    std::shared_ptr<TScriptBody> m_body;
};

// A host unit, visible to every script without `uses`.
class TUnitSymbol : public TSymbol
{
public:
    using TSymbol::TSymbol;
    TSymbolTable& Table() { return m_table; }
    const TSymbolTable& Table() const { return m_table; }
    // Types of its declarations that have no name (`array of Variant`).
    void Own(std::unique_ptr<TSymbol> symbol) { m_anonymous.push_back(std::move(symbol)); }

private:
    TSymbolTable m_table;
    std::vector<std::unique_ptr<TSymbol>> m_anonymous;
};
