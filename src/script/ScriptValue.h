#pragma once

#include <QString>

#include <memory>
#include <vector>

// Run-time values of the script engine.

class TClassSymbol;
class TScriptObject;

// What a script object of a host class carries on the host side (the string
// list of a TStringList, the message of an Exception).
class TScriptHostObject
{
public:
    virtual ~TScriptHostObject() = default;
    // Lets go of the script values it holds: the end of a run calls this so
    // that objects holding each other are freed.
    virtual void ReleaseReferences() {}
};

class TScriptRef
{
public:
    virtual ~TScriptRef() = default;
};

class TValue;
struct TArrayData;
struct TRecordData;

// One value: Integer, Float, Boolean, String, an object reference (nil when
// empty), an array, a record, or nothing (an unassigned Variant). A var
// parameter's slot holds a reference to the variable it stands for.
class TValue
{
public:
    enum class EKind : unsigned char { Empty, Integer, Float, Boolean, String, Object, Array, Record, Ref };

    TValue() : i(0) {}
    static TValue FromInt(qint64 v)
    {
        TValue r;
        r.kind = EKind::Integer;
        r.i = v;
        return r;
    }
    static TValue FromFloat(double v)
    {
        TValue r;
        r.kind = EKind::Float;
        r.f = v;
        return r;
    }
    static TValue FromBool(bool v)
    {
        TValue r;
        r.kind = EKind::Boolean;
        r.b = v;
        return r;
    }
    static TValue FromString(QString v)
    {
        TValue r;
        r.kind = EKind::String;
        r.s = std::move(v);
        return r;
    }
    static TValue FromObject(std::shared_ptr<TScriptObject> v);

    bool IsEmpty() const { return kind == EKind::Empty; }
    TScriptObject* Object() const;
    std::shared_ptr<TScriptObject> ObjectRef() const;
    TArrayData* Array() const;
    TRecordData* Record() const;

    // A copy that owns its records and static arrays (value semantics);
    // dynamic arrays and objects are shared.
    TValue Copy() const;

    EKind kind = EKind::Empty;
    union {
        qint64 i;
        double f;
        bool b;
        TValue* target; // kind Ref: the variable of a var parameter
    };
    QString s;
    // The object, array or record; for a Ref, what keeps the target alive.
    std::shared_ptr<TScriptRef> ref;
};

// Lets go of what the values refer to. A chain a script built (each object
// held only by the one before it) goes link by link in one loop: freed by
// recursion, a long chain would overflow the stack.
void ReleaseValues(std::vector<TValue>& values, std::unique_ptr<TScriptHostObject> host = {});

struct TArrayData : TScriptRef
{
    ~TArrayData() override { ReleaseValues(items); }
    std::vector<TValue> items;
    qint64 low = 0;
    bool isStatic = false;
};

struct TRecordData : TScriptRef
{
    ~TRecordData() override { ReleaseValues(fields); }
    std::vector<TValue> fields;
};

inline TArrayData* TValue::Array() const
{
    return static_cast<TArrayData*>(ref.get());
}

inline TRecordData* TValue::Record() const
{
    return static_cast<TRecordData*>(ref.get());
}

class TScriptObject : public TScriptRef
{
public:
    TScriptObject(TClassSymbol* cls, std::unique_ptr<TScriptHostObject> host) : m_class(cls), m_host(std::move(host)) {}
    ~TScriptObject() override { ReleaseValues(m_fields, std::move(m_host)); }

    TClassSymbol* Class() const { return m_class; }
    QString ClassName() const;
    // The host side, or none for a class without host ancestry.
    TScriptHostObject* HostObject() const { return m_host.get(); }
    bool IsDestroyed() const { return m_destroyed; }
    // Free: the object is unusable from now on; its fields let go of what
    // they hold. The storage stays, so references into it stay valid.
    void Destroy();
    std::vector<TValue>& Fields() { return m_fields; }

private:
    TClassSymbol* m_class;
    std::unique_ptr<TScriptHostObject> m_host;
    std::vector<TValue> m_fields;
    bool m_destroyed = false;
};

// Character codes as the Windows-1251 byte strings of the scripts had them.
// A character without a byte has code 63 ("?").
int ScriptCodeOfChar(QChar c);
QString ScriptCharOfCode(int code);
