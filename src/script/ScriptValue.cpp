/*
 * Makes, copies and frees the engine's values and converts characters to and from their
 * Windows-1251 codes. Copy gives records and static arrays storage of their own, level by level,
 * while other values share their ref. The destructors of objects, arrays and records hand their
 * contents to ReleaseValues, where one queue per thread turns nested destruction into a loop.
 */
#include "ScriptValue.h"

#include "Cp1251.h"
#include "ScriptSymbols.h"

TValue TValue::FromObject(std::shared_ptr<TScriptObject> v)
{
    TValue r;
    r.kind = EKind::Object;
    r.ref = std::move(v);
    return r;
}

TScriptObject* TValue::Object() const
{
    return kind == EKind::Object ? static_cast<TScriptObject*>(ref.get()) : nullptr;
}

std::shared_ptr<TScriptObject> TValue::ObjectRef() const
{
    return kind == EKind::Object ? std::static_pointer_cast<TScriptObject>(ref) : nullptr;
}

TValue TValue::Copy() const
{
    if (kind == EKind::Record && ref) {
        auto copy = std::make_shared<TRecordData>();
        copy->fields.reserve(Record()->fields.size());
        for (const TValue& v : Record()->fields)
            copy->fields.push_back(v.Copy());
        TValue r = *this;
        r.ref = std::move(copy);
        return r;
    }
    if (kind == EKind::Array && ref && Array()->isStatic) {
        auto copy = std::make_shared<TArrayData>();
        copy->low = Array()->low;
        copy->isStatic = true;
        copy->items.reserve(Array()->items.size());
        for (const TValue& v : Array()->items)
            copy->items.push_back(v.Copy());
        TValue r = *this;
        r.ref = std::move(copy);
        return r;
    }
    return *this;
}

namespace {

// What the releases nested in the running one hand over to its loop.
struct TReleaseQueue
{
    std::vector<std::shared_ptr<TScriptRef>> refs;
    std::vector<std::unique_ptr<TScriptHostObject>> hosts;
};

thread_local TReleaseQueue* t_releasing = nullptr;

} // namespace

void ReleaseValues(std::vector<TValue>& values, std::unique_ptr<TScriptHostObject> host)
{
    TReleaseQueue own;
    // A call made while another runs on this thread feeds the outer queue and returns. For a chain
    // A, B, C the release started by A destroys B in its loop, and B's destructor queues C here,
    // so the stack stays flat.
    TReleaseQueue& queue = t_releasing ? *t_releasing : own;
    // Only a sole owner is queued; a shared ref just loses one count when its vector goes.
    for (TValue& v : values)
        if (v.ref && v.ref.use_count() == 1)
            queue.refs.push_back(std::move(v.ref));
    if (host)
        queue.hosts.push_back(std::move(host));
    if (&queue != &own)
        return;
    t_releasing = &own;
    // A host object goes in its own step: what it holds comes back here.
    while (!own.refs.empty() || !own.hosts.empty()) {
        if (!own.hosts.empty()) {
            std::unique_ptr<TScriptHostObject> h = std::move(own.hosts.back());
            own.hosts.pop_back();
        } else {
            // Taken off the queue before it dies, since the destructor run at the end of this
            // block may push to the same vector.
            std::shared_ptr<TScriptRef> r = std::move(own.refs.back());
            own.refs.pop_back();
        }
    }
    t_releasing = nullptr;
}

QString TScriptObject::ClassName() const
{
    return m_class->Name();
}

void TScriptObject::Destroy()
{
    m_destroyed = true;
    m_host.reset();
    for (TValue& v : m_fields)
        v = TValue();
}

int ScriptCodeOfChar(QChar c)
{
    return static_cast<unsigned char>(Encode1251Char(c));
}

QString ScriptCharOfCode(int code)
{
    const char byte = char(code);
    return Decode1251(QByteArrayView(&byte, 1));
}
