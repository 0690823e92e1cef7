/*
 * Runs a checked script tree: each node evaluates its operands or executes its statements against
 * one TRunContext, which holds the globals, the current frame pointer, the step countdown and the
 * exceptions being handled. A call pushes a frame of TValue slots, fills it with arguments while
 * the caller's frame is still current, fills the rest with defaults, and only then switches to it.
 * Script errors travel as EScriptException, which script try statements can catch; stops and
 * limits travel as EScriptHalt, which those statements let through. Conversions and operators on
 * Variants are shared by the nodes and by host calls, so both follow the same rules.
 */
#include "ScriptNodes_p.h"

#include "FloatFormat.h"
#include "V730Exception.h"

#include <pthread.h>

#include <cmath>
#include <limits>
#include <new>

namespace {

// Steps between two looks at the clock.
constexpr qint64 kStepGrant = 1024;
// Looked at only from slowStep, so this is the shortest gap between two calls of the hook, not an
// exact period.
constexpr qint64 kYieldIntervalMs = 20;

QString formatInt(qint64 v)
{
    return QString::number(v);
}

// A number in a string, as a Variant operator takes it.
bool stringToNumber(const QString& s, TValue& out)
{
    // The integer form is tried first, so "12" gives an Integer, while a whole number too large
    // for 64 bits falls through and becomes a Float.
    const QString t = s.trimmed();
    bool ok = false;
    const qint64 i = t.toLongLong(&ok);
    if (ok) {
        out = TValue::FromInt(i);
        return true;
    }
    // Either decimal mark is accepted: "1,5" becomes "1.5" and gives 1.5. Every comma is replaced,
    // so "1,234,5" turns into "1.234.5" and is refused.
    QString dotted = t;
    dotted.replace(u',', u'.');
    const double f = dotted.toDouble(&ok);
    if (ok && !t.isEmpty()) {
        out = TValue::FromFloat(f);
        return true;
    }
    return false;
}

// The numeric form of a Variant operand: Integer or Float.
TValue numeric(const TValue& v, TPos pos)
{
    // Callers rely on getting nothing but Integer or Float back. Empty counts as 0 and True as 1;
    // objects, records, arrays and strings that hold no number end in InvalidCast.
    switch (v.kind) {
    case TValue::EKind::Integer:
    case TValue::EKind::Float: return v;
    case TValue::EKind::Empty: return TValue::FromInt(0);
    case TValue::EKind::Boolean: return TValue::FromInt(v.b ? 1 : 0);
    case TValue::EKind::String: {
        TValue n;
        if (stringToNumber(v.s, n))
            return n;
        break;
    }
    default: break;
    }
    ThrowScriptError(EScriptText::InvalidCast, pos);
}

} // namespace

// The exception starts with a null object and only its text and position. ExceptionObject builds
// the object later, when a try..except catches the error.
void ThrowScriptError(EScriptText text, TPos pos, const QString& a, const QString& b, const QString& c)
{
    throw EScriptException {nullptr, ScriptText(text, a, b, c), pos};
}

// ---- the frame stack ----

TValue* TValueStack::pushOnNextChunk(size_t n)
{
    if (m_chunks.empty()) {
        m_chunks.emplace_back(std::make_unique<TValue[]>(std::max(kChunk, n)), std::max(kChunk, n));
    } else {
        // A frame is never split between chunks, so what is left of the current one is skipped.
        // The chunk after it must hold no live frame, because one that is too small for n values
        // is replaced here and its old values are destroyed.
        ++m_chunk;
        if (m_chunk == m_chunks.size() || m_chunks[m_chunk].second < n) {
            const size_t size = std::max(kChunk, n);
            if (m_chunk == m_chunks.size())
                m_chunks.emplace_back(std::make_unique<TValue[]>(size), size);
            else
                m_chunks[m_chunk] = {std::make_unique<TValue[]>(size), size};
        }
    }
    // The new frame takes the first n values of its chunk. Growing m_chunks moves only the owning
    // pointers, not the arrays, so pointers into older frames stay valid.
    m_top = n;
    return m_chunks[m_chunk].first.get();
}

// ---- the run ----

namespace {

// 2 MiB, the most native stack a run may use below the point where its TStackBudget was built.
constexpr quintptr kStackBudget = quintptr(2) << 20;

// The lowest address of the calling thread's stack (for the main thread,
// where its growth limit ends), once per thread; 0 when the system does not
// tell.
quintptr stackLow()
{
    thread_local const quintptr low = [] {
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) != 0)
            return quintptr(0);
        void* address = nullptr;
        size_t size = 0;
        const bool known = pthread_attr_getstack(&attr, &address, &size) == 0;
        pthread_attr_destroy(&attr);
        return known ? reinterpret_cast<quintptr>(address) : quintptr(0);
    }();
    return low;
}

} // namespace

// The stack grows towards lower addresses, so the floor is the lowest address the run may reach.
// At most half of what remains is taken: with 8 MiB left the 2 MiB budget holds, with 1 MiB left
// it drops to 512 KiB. When the stack's lower end is unknown, the fixed budget is used as it is.
TStackBudget::TStackBudget()
{
    const quintptr here = reinterpret_cast<quintptr>(__builtin_frame_address(0));
    quintptr budget = kStackBudget;
    if (const quintptr low = stackLow(); low != 0 && low < here)
        budget = std::min(budget, (here - low) / 2);
    // The subtraction is unsigned; without this test a small address would wrap round to a huge
    // floor.
    m_floor = here > budget ? here - budget : 0;
}

// The first grant is cut to StepLimit + 1 so that the step past the limit is the one that reaches
// slowStep: with a limit of 100, 101 steps are granted and the count of 101 is then found too
// large. A StepLimit of zero or less means no limit.
TRunContext::TRunContext(TScriptProgram& p, const TScriptExecuteOptions& o) : program(p), options(o), stopFlag(p.m_stop)
{
    m_granted = kStepGrant;
    if (options.StepLimit > 0)
        m_granted = std::min(m_granted, options.StepLimit + 1);
    countdown = m_granted;
    m_sinceYield.start();
}

// The slow half of counting steps: it works out how many were taken, checks the stop flag, the
// step limit and the deadline, lets the host's hook run, and hands out the next grant. It reports
// by throwing EScriptHalt, which the script's own except and finally parts do not catch, so a
// script cannot outlive its limits.
void TRunContext::slowStep(const TPos& at)
{
    const qint64 taken = m_countdownBase + (m_granted - countdown);
    if (program.m_stop.load(std::memory_order_relaxed))
        throw EScriptHalt {true, {}};
    auto halt = [&](EScriptText text) {
        throw EScriptHalt {false, TScriptMessage(EScriptMessageKind::Runtime, ScriptText(text), at.line, at.column)};
    };
    if (options.StepLimit > 0 && taken > options.StepLimit)
        halt(EScriptText::StepLimit);
    if (options.Deadline.hasExpired())
        halt(EScriptText::TimeLimit);
    if (options.YieldHook && m_sinceYield.elapsed() >= kYieldIntervalMs) {
        options.YieldHook();
        m_sinceYield.restart();
        // The hook may itself have asked for a stop; looking again here saves running another
        // whole grant of steps first.
        if (program.m_stop.load(std::memory_order_relaxed))
            throw EScriptHalt {true, {}};
    }
    m_countdownBase = taken;
    m_granted = kStepGrant;
    // The last grant is shortened to end one step past the limit. With a limit of 1500, the first
    // 1024 steps leave 1500 - 1024 + 1 = 477, and the next visit finds 1501 taken and halts. The
    // limit test above has passed, so the grant is at least 1.
    if (options.StepLimit > 0)
        m_granted = std::min(m_granted, options.StepLimit - taken + 1);
    countdown = m_granted;
}

// The number of values a default of this type would need, so that MakeDefault can refuse before it
// allocates. The count sticks at MaxItemCount + 1, which means "too many" without overflowing, and
// is remembered per type. A dynamic array counts as 1 because it starts without storage.
qint64 TRunContext::cells(TTypeSymbol* type)
{
    const auto found = m_cells.find(type);
    if (found != m_cells.end())
        return found->second;
    qint64 n = 1;
    if (auto* a = dynamic_cast<TArraySymbol*>(type); a && !a->IsDynamic()) {
        const qint64 each = cells(a->ElementType());
        // The division stands in for a product that could overflow. With a maximum of 1000 and 10
        // cells per element, 100 elements give 1000 and pass, while 101 exceed 1000 / 10 and give
        // 1001. The max keeps an element of no cells from dividing by zero.
        n = a->Count() > options.MaxItemCount / std::max<qint64>(each, 1) ? options.MaxItemCount + 1 : a->Count() * each;
    } else if (auto* rec = dynamic_cast<TRecordSymbol*>(type)) {
        n = 0;
        for (TSymbol* s : rec->Members().Symbols())
            if (auto* f = dynamic_cast<TDataSymbol*>(s))
                n = std::min(n + cells(ActualType(f->Type())), options.MaxItemCount + 1);
    }
    m_cells.emplace(type, n);
    return n;
}

// Builds the starting value of a type, going down into record fields and static array elements so
// that each gets storage of its own. Simple types return at once; records and arrays first pass
// the size check.
TValue TRunContext::MakeDefault(TTypeSymbol* type)
{
    switch (type->Kind()) {
    case ETypeKind::Integer: return TValue::FromInt(0);
    case ETypeKind::Float: return TValue::FromFloat(0);
    case ETypeKind::Boolean: return TValue::FromBool(false);
    case ETypeKind::String: return TValue::FromString(QString());
    case ETypeKind::Variant: return TValue();
    case ETypeKind::Nil:
    case ETypeKind::Class: return TValue::FromObject(nullptr);
    case ETypeKind::Record:
    case ETypeKind::Array: break;
    }
    type = ActualType(type);
    // Checked before anything is reserved, so an enormous static array ends in MemoryLimit and not
    // in a huge allocation. The error carries no position of its own.
    if (cells(type) > options.MaxItemCount)
        ThrowScriptError(EScriptText::MemoryLimit, {});
    TValue v;
    if (auto* rec = dynamic_cast<TRecordSymbol*>(type)) {
        auto data = std::make_shared<TRecordData>();
        data->fields.resize(size_t(rec->FieldCount()));
        for (TSymbol* s : rec->Members().Symbols())
            if (auto* f = dynamic_cast<TDataSymbol*>(s))
                data->fields[size_t(f->Slot())] = MakeDefault(ActualType(f->Type()));
        v.kind = TValue::EKind::Record;
        v.ref = std::move(data);
        return v;
    }
    auto* array = static_cast<TArraySymbol*>(type);
    v.kind = TValue::EKind::Array;
    // A dynamic array starts with the Array kind and a null ref. Code that reads arrays must
    // accept this and treat it as low bound 0 with no elements.
    if (array->IsDynamic())
        return v;
    auto data = std::make_shared<TArrayData>();
    data->isStatic = true;
    data->low = array->Low();
    data->items.reserve(size_t(array->Count()));
    for (qint64 i = 0; i < array->Count(); ++i)
        data->items.push_back(MakeDefault(ActualType(array->ElementType())));
    v.ref = std::move(data);
    return v;
}

// Creates the host part if the class has a factory, then walks from the class up through its
// parents, giving every field its default. All these fields share one vector indexed by Slot(), so
// slots must be distinct along the whole chain of parents.
std::shared_ptr<TScriptObject> TRunContext::NewObject(TClassSymbol* cls)
{
    const TClassSymbol::THostFactory* factory = cls->HostFactory();
    auto object = std::make_shared<TScriptObject>(cls, factory && *factory ? (*factory)() : nullptr);
    object->Fields().resize(size_t(cls->FieldCount()));
    for (TClassSymbol* c = cls; c; c = c->Parent())
        for (TSymbol* s : c->Members().Symbols())
            if (auto* f = dynamic_cast<TDataSymbol*>(s); f && f->Kind() == EDataKind::Field)
                object->Fields()[size_t(f->Slot())] = MakeDefault(ActualType(f->Type()));
    // Objects live by reference counts; the list lets the end of the run
    // break the cycles that counting cannot.
    m_objects.push_back(object);
    // Expired entries are swept out only when the list has doubled since the last sweep, which
    // keeps the cost per object small. If 3000 objects survive a sweep, the next comes at 6000;
    // with few survivors it comes at 2048.
    if (m_objects.size() >= 2 * m_objectsCompacted) {
        std::erase_if(m_objects, [](const std::weak_ptr<TScriptObject>& w) { return w.expired(); });
        m_objectsCompacted = std::max<size_t>(1024, m_objects.size());
    }
    return object;
}

// Empties the fields of every object still alive, so that objects pointing at each other let go.
// The locked pointer holds an object while its fields are cleared, even if one of them was the
// last reference to it; objects that die on the way fail to lock later and are skipped.
void TRunContext::ReleaseAll()
{
    for (const auto& w : m_objects)
        if (auto o = w.lock()) {
            for (TValue& v : o->Fields())
                v = TValue();
            if (o->HostObject())
                o->HostObject()->ReleaseReferences();
        }
    globals.clear();
    m_objects.clear();
}

class TExceptionHost;
std::shared_ptr<TScriptObject> MakeExceptionObject(TRunContext& r, TClassSymbol* cls, const QString& message);
QString ExceptionObjectMessage(const TScriptObject* object);

// The object is created on first need and stored in e, so later calls with the same exception, and
// copies made afterwards, give the script the same object.
std::shared_ptr<TScriptObject> TRunContext::ExceptionObject(EScriptException& e)
{
    if (!e.object)
        e.object = MakeExceptionObject(*this, program.m_exceptionClass, e.text);
    return e.object;
}

QString TRunContext::ExceptionMessage(const EScriptException& e) const
{
    return e.object ? ExceptionObjectMessage(e.object.get()) : e.text;
}

// A length equal to the limit passes. The nodes here ask before they grow a string, so a refused
// operation leaves the variable as it was.
void TRunContext::CheckStringLength(qint64 length, TPos pos) const
{
    if (length > options.MaxStringLength)
        ThrowScriptError(EScriptText::MemoryLimit, pos);
}

void TRunContext::CheckItemCount(qint64 count, TPos pos) const
{
    if (count > options.MaxItemCount)
        ThrowScriptError(EScriptText::MemoryLimit, pos);
}

// ---- conversions and operators ----

qint64 VariantToInt(const TValue& v, TPos pos)
{
    switch (v.kind) {
    case TValue::EKind::Integer: return v.i;
    case TValue::EKind::Empty: return 0;
    case TValue::EKind::Boolean: return v.b ? 1 : 0;
    case TValue::EKind::Float:
        // The bound lies just under 2^63 (about 9.223e18), so the cast cannot overflow; NaN and
        // infinities are refused too. Rounding follows the current mode, by default to the nearest
        // with ties to even: 2.5 gives 2 and 3.5 gives 4.
        if (std::isfinite(v.f) && std::fabs(v.f) < 9.2e18)
            return qint64(std::nearbyint(v.f));
        break;
    // Only a whole number is taken from a string: "2.5" is an InvalidCast here, although
    // VariantToFloat accepts it.
    case TValue::EKind::String: {
        bool ok = false;
        const qint64 i = v.s.trimmed().toLongLong(&ok);
        if (ok)
            return i;
        break;
    }
    default: break;
    }
    ThrowScriptError(EScriptText::InvalidCast, pos);
}

double VariantToFloat(const TValue& v, TPos pos)
{
    const TValue n = numeric(v, pos);
    return n.kind == TValue::EKind::Integer ? double(n.i) : n.f;
}

bool VariantToBool(const TValue& v, TPos pos)
{
    switch (v.kind) {
    case TValue::EKind::Boolean: return v.b;
    case TValue::EKind::Empty: return false;
    case TValue::EKind::Integer: return v.i != 0;
    case TValue::EKind::Float: return v.f != 0;
    // Only the two words count, in any letter case. The string is not trimmed, and "1" is refused.
    case TValue::EKind::String:
        if (v.s.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (v.s.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
            return false;
        break;
    default: break;
    }
    ThrowScriptError(EScriptText::InvalidCast, pos);
}

QString VariantToString(const TValue& v)
{
    switch (v.kind) {
    case TValue::EKind::String: return v.s;
    case TValue::EKind::Integer: return formatInt(v.i);
    case TValue::EKind::Float: return FloatToDisplayText(v.f);
    case TValue::EKind::Boolean: return v.b ? QStringLiteral("True") : QStringLiteral("False");
    default: return {};
    }
}

// Turns a value into the given declared type or throws InvalidCast. For a class, Empty becomes
// nil, nil passes, and an object must be of that class or a descendant. An object is refused as a
// String before VariantToString, which would give an empty text for it. Kinds without a case pass
// unchanged.
TValue ConvertTo(const TValue& v, TTypeSymbol* type, TPos pos)
{
    switch (type->Kind()) {
    case ETypeKind::Integer: return TValue::FromInt(VariantToInt(v, pos));
    case ETypeKind::Float: return TValue::FromFloat(VariantToFloat(v, pos));
    case ETypeKind::Boolean: return TValue::FromBool(VariantToBool(v, pos));
    case ETypeKind::String:
        if (v.kind == TValue::EKind::Object)
            ThrowScriptError(EScriptText::InvalidCast, pos);
        return TValue::FromString(VariantToString(v));
    case ETypeKind::Class: {
        if (v.kind == TValue::EKind::Empty)
            return TValue::FromObject(nullptr);
        if (v.kind != TValue::EKind::Object)
            ThrowScriptError(EScriptText::InvalidCast, pos);
        const TScriptObject* o = v.Object();
        if (o && !o->Class()->InheritsFrom(static_cast<TClassSymbol*>(ActualType(type))))
            ThrowScriptError(EScriptText::InvalidCast, pos);
        return v;
    }
    default: return v;
    }
}

// Sums and products are done unsigned, because signed overflow is undefined in C++ while unsigned
// arithmetic wraps. Slash and the comparisons must not be passed in: the default branch tells the
// compiler it cannot be reached.
qint64 IntOp(EOp op, qint64 a, qint64 b, TPos pos)
{
    const quint64 ua = quint64(a), ub = quint64(b);
    switch (op) {
    case EOp::Add: return qint64(ua + ub);
    case EOp::Sub: return qint64(ua - ub);
    case EOp::Mul: return qint64(ua * ub);
    case EOp::Div:
    case EOp::Mod:
        if (b == 0)
            ThrowScriptError(EScriptText::DivisionByZero, pos);
        // Dividing the smallest 64-bit value by -1 is undefined in C++ and can trap the processor,
        // so -1 is handled apart: the quotient is the wrapped negation and the remainder is 0.
        if (b == -1) // the one quotient that does not fit wraps
            return op == EOp::Div ? qint64(0 - ua) : 0;
        return op == EOp::Div ? a / b : a % b;
    case EOp::And: return a & b;
    case EOp::Or: return a | b;
    case EOp::Xor: return a ^ b;
    // Only the low six bits of the count are used, since a shift by 64 or more is undefined: shl
    // 65 shifts by 1. The right shift fills with zeros, so -1 shr 1 gives the largest positive
    // value.
    case EOp::Shl: return qint64(ua << (ub & 63));
    case EOp::Shr: return qint64(ua >> (ub & 63));
    default: Q_UNREACHABLE();
    }
}

double FloatOp(EOp op, double a, double b, TPos pos)
{
    switch (op) {
    case EOp::Add: return a + b;
    case EOp::Sub: return a - b;
    case EOp::Mul: return a * b;
    case EOp::Slash:
        if (b == 0)
            ThrowScriptError(EScriptText::DivisionByZero, pos);
        return a / b;
    default: Q_UNREACHABLE();
    }
}

namespace {

template <class T>
int order(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Depends on the order of EOp: the comparisons come last, starting with Eq. An operator added
// after Eq would be treated as a comparison.
bool isComparison(EOp op)
{
    return op >= EOp::Eq;
}

} // namespace

// Picks the meaning from the run-time kinds: first the pairs that have a rule of their own
// (objects, two strings, two Booleans), then everything else as numbers. Both operands are already
// evaluated, so and/or do not short-circuit here.
TValue VariantOp(EOp op, const TValue& a, const TValue& b, TPos pos)
{
    using K = TValue::EKind;
    if (isComparison(op)) {
        if (a.kind == K::Object || b.kind == K::Object || (a.kind == K::Empty && b.kind == K::Empty)) {
            if (op != EOp::Eq && op != EOp::Ne)
                ThrowScriptError(EScriptText::InvalidCast, pos);
            // Objects are equal when they are the same object. The second half lets Empty equal a
            // nil object, whose kinds differ but whose refs are both null.
            const bool same = a.ref == b.ref && (a.kind == b.kind || !a.ref);
            return TValue::FromBool((op == EOp::Eq) == same);
        }
        // Two strings compare as text, so "10" comes before "9"; a string against a number
        // compares as numbers, so "10" is greater than 9.
        if (a.kind == K::String && b.kind == K::String)
            return TValue::FromBool(Compare(op, a.s.compare(b.s)));
        if (a.kind == K::Boolean && b.kind == K::Boolean)
            return TValue::FromBool(Compare(op, order(a.b, b.b)));
        const TValue x = numeric(a, pos), y = numeric(b, pos);
        if (x.kind == K::Integer && y.kind == K::Integer)
            return TValue::FromBool(Compare(op, order(x.i, y.i)));
        return TValue::FromBool(Compare(op, order(VariantToFloat(x, pos), VariantToFloat(y, pos))));
    }
    if (op == EOp::Add && a.kind == K::String && b.kind == K::String)
        return TValue::FromString(a.s + b.s);
    // Needs two Booleans. With any other mix both sides become numbers and the operator works on
    // bits: True and 3 is 1 & 3, which gives 1.
    if ((op == EOp::And || op == EOp::Or || op == EOp::Xor) && a.kind == K::Boolean && b.kind == K::Boolean) {
        const bool r = op == EOp::And ? (a.b && b.b) : op == EOp::Or ? (a.b || b.b) : a.b != b.b;
        return TValue::FromBool(r);
    }
    if (a.kind == K::Object || b.kind == K::Object)
        ThrowScriptError(EScriptText::InvalidCast, pos);
    const TValue x = numeric(a, pos), y = numeric(b, pos);
    const bool ints = x.kind == K::Integer && y.kind == K::Integer;
    switch (op) {
    case EOp::Add:
    case EOp::Sub:
    case EOp::Mul:
        if (ints)
            return TValue::FromInt(IntOp(op, x.i, y.i, pos));
        return TValue::FromFloat(FloatOp(op, VariantToFloat(x, pos), VariantToFloat(y, pos), pos));
    case EOp::Slash: return TValue::FromFloat(FloatOp(op, VariantToFloat(x, pos), VariantToFloat(y, pos), pos));
    // What is left are the whole-number and bit operators, which take Integers only: 7.5 div 2 is
    // an InvalidCast and is not rounded.
    default:
        if (!ints)
            ThrowScriptError(EScriptText::InvalidCast, pos);
        return TValue::FromInt(IntOp(op, x.i, y.i, pos));
    }
}

// ---- node bodies ----

TScriptObject* CheckedObject(const TValue& v, TPos pos)
{
    // A freed object can still be reached through other references, so it is told apart from nil
    // by its own flag. The returned pointer owns nothing and is good only while something holds
    // the object, such as v.
    TScriptObject* o = v.Object();
    if (!o)
        ThrowScriptError(EScriptText::NilObject, pos);
    if (o->IsDestroyed())
        ThrowScriptError(EScriptText::DestroyedObject, pos);
    return o;
}

TValue* TObjectFieldExpr::field(TRunContext& r, std::shared_ptr<TScriptRef>& keep)
{
    const TValue v = object->Eval(r);
    TScriptObject* o = CheckedObject(v, pos);
    // The local v goes away on return. If the expression produced a temporary object, this
    // reference is what keeps the returned field pointer valid.
    keep = v.ref;
    return &o->Fields()[size_t(index)];
}

TValue* TIndexExpr::element(TRunContext& r, TValue& a, std::shared_ptr<TScriptRef>&)
{
    const qint64 i = index->EvalInt(r);
    // Fetched after the index has been evaluated, because the index may call a routine that gives
    // the array new storage.
    TArrayData* data = a.Array();
    const qint64 low = data ? data->low : 0;
    const qint64 count = data ? qint64(data->items.size()) : 0;
    // For an array 5..7, index 6 passes as 6 - 5 = 1 < 3 and reads items[1]. An array without
    // storage has low 0 and count 0, so every index fails and the message shows 0..-1.
    if (i < low || i - low >= count)
        ThrowScriptError(EScriptText::IndexOutOfBounds, pos, formatInt(i), formatInt(low), formatInt(low + count - 1));
    return &data->items[size_t(i - low)];
}

TValue TIndexExpr::Eval(TRunContext& r)
{
    std::shared_ptr<TScriptRef> keep;
    // Going through Ref avoids evaluating the whole array to read one element. Otherwise the local
    // holds the temporary array until the element has been copied out.
    if (array->IsLValue())
        return *Ref(r, keep);
    TValue a = array->Eval(r);
    return *element(r, a, keep);
}

TValue* TIndexExpr::Ref(TRunContext& r, std::shared_ptr<TScriptRef>& keep)
{
    TValue* a = array->Ref(r, keep);
    // The element lives in the array's storage: keep that alive, not the
    // variable's holder.
    TValue* e = element(r, *a, keep);
    keep = a->ref;
    return e;
}

QString TCharExpr::EvalStr(TRunContext& r)
{
    const QString s = string->EvalStr(r);
    const qint64 i = index->EvalInt(r);
    // Strings count from 1: in "abc", index 3 reads s[2] and index 4 fails. An empty string has no
    // valid index.
    if (i < 1 || i > s.size())
        ThrowScriptError(EScriptText::IndexOutOfBounds, pos, formatInt(i), QStringLiteral("1"), formatInt(s.size()));
    return QString(s[qsizetype(i - 1)]);
}

TValue TUnaryExpr::Eval(TRunContext& r)
{
    switch (kind) {
    case EKind::NegInt:
    case EKind::NotInt: return TValue::FromInt(EvalInt(r));
    case EKind::NegFloat: return TValue::FromFloat(EvalFloat(r));
    case EKind::NotBool: return TValue::FromBool(EvalBool(r));
    // Negation is 0 - x, so it follows the Variant rules: the string "2,5" gives -2.5 and True
    // gives -1.
    case EKind::NegVariant: return VariantOp(EOp::Sub, TValue::FromInt(0), operand->Eval(r), pos);
    case EKind::NotVariant: {
        const TValue v = operand->Eval(r);
        if (v.kind == TValue::EKind::Boolean)
            return TValue::FromBool(!v.b);
        // Going through numeric first lets strings with fractions in: "2.5" becomes 2.5, rounds to
        // 2, and not 2 is -3.
        return TValue::FromInt(~VariantToInt(numeric(v, pos), pos));
    }
    }
    Q_UNREACHABLE();
}

bool TCompareExpr::EvalBool(TRunContext& r)
{
    switch (kind) {
    case EKind::Int: {
        // Separate declarators fix the order: the left operand is evaluated before the right,
        // which matters when both call routines with effects.
        const qint64 a = left->EvalInt(r), b = right->EvalInt(r);
        return Compare(op, order(a, b));
    }
    case EKind::Float: {
        const double a = left->EvalFloat(r), b = right->EvalFloat(r);
        return Compare(op, order(a, b));
    }
    case EKind::String: {
        const QString a = left->EvalStr(r), b = right->EvalStr(r);
        return Compare(op, a.compare(b));
    }
    case EKind::Bool: {
        const bool a = left->EvalBool(r), b = right->EvalBool(r);
        return Compare(op, order(a, b));
    }
    case EKind::Object: {
        const TValue a = left->Eval(r), b = right->Eval(r);
        return (op == EOp::Eq) == (a.ref == b.ref);
    }
    case EKind::Variant: return VariantOp(op, left->Eval(r), right->Eval(r), pos).b;
    }
    Q_UNREACHABLE();
}

bool TIsExpr::EvalBool(TRunContext& r)
{
    const TValue v = operand->Eval(r);
    const TScriptObject* o = v.Object();
    // Nil gives False and raises no error.
    return o && o->Class()->InheritsFrom(cls);
}

TValue TArrayLiteral::Eval(TRunContext& r)
{
    auto data = std::make_shared<TArrayData>();
    data->items.reserve(items.size());
    for (const PExpr& e : items)
        data->items.push_back(e->Eval(r).Copy());
    TValue v;
    v.kind = TValue::EKind::Array;
    v.ref = std::move(data);
    return v;
}

namespace {

// Converts what a host routine raised into the script's exception.
[[noreturn]] void rethrowHostFault(TPos pos)
{
    // Throws the current exception again to sort it by type, so this may be called only from
    // inside a catch block. bad_alloc must stand before std::exception, its base, or it would lose
    // its MemoryLimit text.
    try {
        throw;
    } catch (EScriptException& e) {
        // Checks made through TScriptCall throw without a position; they get that of the call. An
        // error that already has a position, such as one from a script routine the host ran, keeps
        // it.
        if (e.pos.line == 0)
            e.pos = pos;
        throw;
    } catch (const EScriptHalt&) {
        throw;
    } catch (const EVX730Excetion& e) {
        throw EScriptException {nullptr, e.Message(), pos};
    } catch (const std::bad_alloc&) {
        ThrowScriptError(EScriptText::MemoryLimit, pos);
    } catch (const std::exception& e) {
        throw EScriptException {nullptr, QString::fromUtf8(e.what()), pos};
    }
}

// Holds a call's frame and restores depth, frame pointer and stack on every way out, exceptions
// included. It leaves r.fp alone at first, because the arguments still have to be evaluated in the
// caller's frame.
struct TFrameGuard
{
    TFrameGuard(TRunContext& r, size_t n, TPos pos) : run(r), mark(r.stack.Mark()), size(n)
    {
        // Must come before the push and the depth count: when a constructor throws, its destructor
        // does not run, so nothing would undo them.
        if (r.depth >= r.options.MaxCallDepth || r.stackBudget.Spent())
            ThrowScriptError(EScriptText::StackOverflow, pos);
        frame = r.stack.Push(n);
        ++r.depth;
        savedFp = r.fp;
    }
    ~TFrameGuard()
    {
        run.fp = savedFp;
        --run.depth;
        run.stack.Release(mark, frame, size);
    }
    TRunContext& run;
    TValueStack::TMark mark;
    size_t size;
    TValue* frame = nullptr;
    TValue* savedFp = nullptr;
};

} // namespace

// Must run while r.fp is still the caller's, since the argument expressions read the caller's
// variables through it.
void TCallExpr::passArguments(TRunContext& r, TValue* first) const
{
    for (size_t i = 0; i < args.size(); ++i) {
        const TArgument& a = args[i];
        TValue& slot = first[i];
        if (a.integer) {
            slot.i = a.expr->EvalInt(r);
            slot.kind = TValue::EKind::Integer;
        } else if (a.byRef) {
            std::shared_ptr<TScriptRef> keep;
            slot.target = a.expr->Ref(r, keep);
            slot.kind = TValue::EKind::Ref;
            // Plain globals and locals leave keep empty, so passing them allocates nothing. A
            // field or element needs the holder, or its storage could be freed during the call
            // while target still points into it.
            if (keep || a.actualClass) {
                auto holder = std::make_shared<TRefHolder>();
                holder->keep = std::move(keep);
                holder->actualClass = a.actualClass;
                slot.ref = std::move(holder);
            }
        } else {
            slot = a.copy ? a.expr->Eval(r).Copy() : a.expr->Eval(r);
        }
    }
}

template <class Read>
auto TCallExpr::invoke(TRunContext& r, Read read)
{
    TScriptBody* body = func->Body();
    if (this->self || !body)
        return invokeMethodOrHost(r, read);
    // A script routine of no object: the path of every recursive call, kept
    // free of what methods and host routines need.
    const size_t frameSize = body->slotTypes.size();
    // Pushed before the arguments are evaluated, so calls inside them place their frames above
    // this one. Parameters fill the first slots, and the remaining slots get defaults by type.
    TFrameGuard guard(r, frameSize, pos);
    TValue* frame = guard.frame;
    passArguments(r, frame);
    for (size_t i = args.size(); i < frameSize; ++i)
        r.SetDefault(frame[i], body->slotTypes[i]);
    r.fp = frame;
    // The returned flow is dropped: an Exit ends this routine and must not reach the caller's
    // statements.
    body->block->Exec(r);
    if (body->resultSlot < 0) {
        TValue none;
        return read(none);
    }
    return read(frame[body->resultSlot]);
}

// Out of line: inlined, its locals would widen the frame of every call.
template <class Read>
Q_NEVER_INLINE auto TCallExpr::invokeMethodOrHost(TRunContext& r, Read read)
{
    TValue none;
    TValue self;
    // The object is evaluated and checked before any argument, so a nil or freed object is
    // reported without running the arguments' side effects.
    if (this->self) {
        self = this->self->Eval(r);
        if (isFree && !self.Object())
            return read(none);
        CheckedObject(self, memberPos);
        if (isFree) {
            self.Object()->Destroy();
            return read(none);
        }
    }
    TScriptBody* body = func->Body();
    if (!body && !func->Host())
        return read(none); // a method declared in its class but given no body
    const size_t selfSlots = this->self ? 1 : 0;
    // With a script body, slotTypes covers the object, the parameters and the locals; a host
    // routine needs room only for the object and the arguments.
    const size_t frameSize = body ? body->slotTypes.size() : selfSlots + args.size();
    TFrameGuard guard(r, frameSize, pos);
    TValue* frame = guard.frame;
    // The slot now owns a reference, so the object stays in memory for the whole call even if the
    // script drops its last variable.
    if (selfSlots)
        frame[0] = std::move(self);
    passArguments(r, frame + selfSlots);
    if (!body) {
        TScriptCall call(r, *func, frame + selfSlots, selfSlots ? &frame[0] : nullptr);
        r.fp = frame;
        // Only host code is wrapped, since it may throw any C++ type.
        try {
            func->Host()(call);
        } catch (...) {
            rethrowHostFault(pos);
        }
        return read(call.Result());
    }
    for (size_t i = selfSlots + args.size(); i < frameSize; ++i)
        r.SetDefault(frame[i], body->slotTypes[i]);
    r.fp = frame;
    body->block->Exec(r);
    return read(body->resultSlot >= 0 ? frame[body->resultSlot] : none);
}

TValue TCallExpr::Eval(TRunContext& r)
{
    // Moving out of the slot is fine because the frame is released right after read returns.
    return invoke(r, [](TValue& result) { return std::move(result); });
}

qint64 TCallExpr::EvalInt(TRunContext& r)
{
    return invoke(r, [](TValue& result) { return result.i; });
}

TValue TCreateExpr::Eval(TRunContext& r)
{
    TValue object = TValue::FromObject(r.NewObject(cls));
    if (constructor) {
        auto* holder = static_cast<TConstExpr*>(constructor->self.get());
        // The constructor node belongs to the tree and is shared by every run of this expression.
        // The call reads its self before its arguments, so a nested run of the same expression
        // inside an argument can overwrite the holder without changing the outer object.
        holder->value = object;
        try {
            constructor->Eval(r);
        } catch (...) {
            holder->value = TValue();
            throw;
        }
        // Cleared on both paths, or the tree would keep the last created object alive.
        holder->value = TValue();
    }
    return object;
}

EFlow TAssignStmt::Exec(TRunContext& r)
{
    // The value comes first and the target's address last, because evaluating the value may call a
    // routine that replaces the storage the target lives in.
    TValue v = value->Eval(r);
    if (copy)
        v = v.Copy();
    std::shared_ptr<TScriptRef> keep;
    if (checkClass) {
        const TValue& slot = r.fp[static_cast<TVarParamExpr*>(target.get())->slot];
        const auto* holder = static_cast<const TRefHolder*>(slot.ref.get());
        // The parameter may be declared with an ancestor of the class of the caller's variable, so
        // the type of the parameter alone does not prove the assignment right. Nil passes.
        if (holder && holder->actualClass && v.Object() && !v.Object()->Class()->InheritsFrom(holder->actualClass))
            ThrowScriptError(EScriptText::InvalidCast, value->pos);
    }
    *target->Ref(r, keep) = std::move(v);
    return EFlow::Normal;
}

EFlow TAppendStmt::Exec(TRunContext& r)
{
    // All parts first: a part may read the variable (S := S + S + S).
    QString tail = parts[0]->EvalStr(r);
    for (size_t i = 1; i < parts.size(); ++i) {
        const QString s = parts[i]->EvalStr(r);
        r.CheckStringLength(tail.size() + s.size(), operators[i]);
        tail += s;
    }
    std::shared_ptr<TScriptRef> keep;
    TValue* t = target->Ref(r, keep);
    // The limit is checked before appending, so a refused append leaves the variable unchanged.
    r.CheckStringLength(t->s.size() + tail.size(), operators[0]);
    t->s += tail;
    return EFlow::Normal;
}

EFlow TCharAssignStmt::Exec(TRunContext& r)
{
    const qint64 i = index->EvalInt(r);
    const QString c = value->EvalStr(r);
    std::shared_ptr<TScriptRef> keep;
    TValue* t = string->Ref(r, keep);
    if (i < 1 || i > t->s.size())
        ThrowScriptError(EScriptText::IndexOutOfBounds, index->pos, formatInt(i), QStringLiteral("1"), formatInt(t->s.size()));
    // The replacement must be exactly one UTF-16 unit, so the string keeps its length. Both checks
    // come before the write.
    if (c.size() != 1)
        ThrowScriptError(EScriptText::InvalidCast, value->pos);
    t->s[qsizetype(i - 1)] = c[0];
    return EFlow::Normal;
}

EFlow TWhileStmt::Exec(TRunContext& r)
{
    for (;;) {
        // Counted on every pass, so that even a loop with an empty body meets the step and time
        // limits.
        r.Step(pos);
        if (!repeat && !condition->EvalBool(r))
            return EFlow::Normal;
        const EFlow f = RunStep(r, body.get());
        if (f == EFlow::Break)
            return EFlow::Normal;
        if (f == EFlow::Exit)
            return f;
        // Continue arrives here like a normal end of the body, so in a repeat loop it goes on to
        // the until condition.
        if (repeat && condition->EvalBool(r))
            return EFlow::Normal;
    }
}

EFlow TForStmt::Exec(TRunContext& r)
{
    // Both bounds are evaluated once, before the first pass; changes the body makes to them have
    // no effect. An empty range leaves the variable untouched.
    const qint64 first = from->EvalInt(r);
    const qint64 last = to->EvalInt(r);
    if (down ? first < last : first > last)
        return EFlow::Normal;
    // A variable of the globals or the frame stays where it is for the whole
    // loop; a field or an element is looked up again each time.
    std::shared_ptr<TScriptRef> keep;
    TValue* fixed = plainVariable ? variable->Ref(r, keep) : nullptr;
    for (qint64 i = first;; down ? --i : ++i) {
        r.Step(pos);
        (fixed ? fixed : variable->Ref(r, keep))->i = i;
        const EFlow f = RunStep(r, body.get());
        if (f == EFlow::Break)
            return EFlow::Normal;
        if (f == EFlow::Exit)
            return f;
        // Tested before stepping, because last may be the largest or smallest 64-bit value and
        // going past it would overflow. The count runs in i, so assigning to the loop variable in
        // the body does not change the number of passes.
        if (i == last)
            return EFlow::Normal;
    }
}

EFlow TCaseStmt::Exec(TRunContext& r)
{
    const TValue v = selector->Eval(r);
    for (const TBranch& b : branches) {
        for (const auto& [lo, hi] : b.ranges) {
            // Both ends belong to the range and the first hit wins. Strings compare as whole
            // texts: within 'a'..'c', "bz" matches and "cz" does not.
            const bool hit = isString ? (v.s.compare(lo.s) >= 0 && v.s.compare(hi.s) <= 0) : (v.i >= lo.i && v.i <= hi.i);
            if (hit)
                return RunStep(r, b.body.get());
        }
    }
    return RunStep(r, otherwise.get());
}

EFlow TTryExceptStmt::Exec(TRunContext& r)
{
    try {
        return RunStep(r, body.get());
    } catch (EScriptException& e) {
        // A private copy that carries the object and stays valid while the handler runs;
        // r.handling points at it, so that `raise;` can find it. Nested handlers stack up, and
        // TPop removes the entry on every way out.
        EScriptException caught = e;
        std::shared_ptr<TScriptObject> object = r.ExceptionObject(caught);
        r.handling.push_back(&caught);
        struct TPop
        {
            TRunContext& r;
            ~TPop() { r.handling.pop_back(); }
        } pop {r};
        if (!hasHandlers)
            return RunStep(r, otherwise.get());
        for (THandler& h : handlers) {
            // Handlers are tried in order, so one for an ancestor class hides later ones for its
            // descendants.
            if (!object->Class()->InheritsFrom(h.cls))
                continue;
            if (h.variable) {
                std::shared_ptr<TScriptRef> keep;
                *h.variable->Ref(r, keep) = TValue::FromObject(object);
            }
            return RunStep(r, h.body.get());
        }
        if (otherwise)
            return RunStep(r, otherwise.get());
        // The copy is thrown and not the original, so an outer handler gets the exception object
        // already made here.
        throw caught;
    }
}

EFlow TTryFinallyStmt::Exec(TRunContext& r)
{
    EFlow f;
    try {
        f = RunStep(r, body.get());
    } catch (EScriptException&) {
        // Only script exceptions run the final part this way; a halt passes straight through
        // without it. If the final part ends with Break, Continue or Exit, that flow replaces the
        // exception, which is dropped.
        const EFlow g = RunStep(r, final.get());
        if (g != EFlow::Normal)
            return g;
        throw;
    }
    const EFlow g = RunStep(r, final.get());
    return g != EFlow::Normal ? g : f;
}

EFlow TRaiseStmt::Exec(TRunContext& r)
{
    if (!object) {
        // Copied first, because the entry points at a local of the try statement that this throw
        // unwinds. There must be an exception being handled, or back() has nothing to return.
        EScriptException again = *r.handling.back();
        throw again;
    }
    TValue v = object->Eval(r);
    CheckedObject(v, object->pos);
    // The text stays empty: once an exception has an object, ExceptionMessage asks the object.
    throw EScriptException {v.ObjectRef(), {}, pos};
}

// ---- host calls ----

const TValue& TScriptCall::Arg(int i) const
{
    // A var argument is followed to the caller's variable, so host code reads both kinds alike.
    // Indexes start at the first argument; the method's object is not counted.
    const TValue& v = m_args[i];
    return v.kind == TValue::EKind::Ref ? *v.target : v;
}

void TScriptCall::SetVar(int i, TValue value)
{
    TValue& slot = m_args[i];
    Q_ASSERT(slot.kind == TValue::EKind::Ref);
    const auto* holder = static_cast<const TRefHolder*>(slot.ref.get());
    // The caller's variable may have a narrower class than the parameter, so this is checked
    // besides the conversion to the parameter's type. Both throw without a position, which
    // rethrowHostFault fills in.
    if (holder && holder->actualClass && value.Object() && !value.Object()->Class()->InheritsFrom(holder->actualClass))
        ThrowScriptError(EScriptText::InvalidCast, {});
    *slot.target = ConvertTo(value, ActualType(m_func.Parameters()[size_t(i)]->Type()), {});
}

TScriptProgram& TScriptCall::Program() const
{
    return m_run.program;
}

bool TScriptCall::FileAccess() const
{
    return m_run.options.FileAccess;
}

void TScriptCall::CheckStringLength(qint64 length) const
{
    m_run.CheckStringLength(length, {});
}

void TScriptCall::CheckItemCount(qint64 count) const
{
    m_run.CheckItemCount(count, {});
}

TValue TScriptCall::NewObject(TClassSymbol* cls) const
{
    return TValue::FromObject(m_run.NewObject(cls));
}

// ---- built-in routines ----

namespace {

qint64 ordOf(const TValue& v, TPos pos)
{
    switch (v.kind) {
    case TValue::EKind::Integer: return v.i;
    case TValue::EKind::Boolean: return v.b ? 1 : 0;
    case TValue::EKind::String:
        if (v.s.size() == 1)
            return ScriptCodeOfChar(v.s[0]);
        break;
    default: break;
    }
    ThrowScriptError(EScriptText::InvalidCast, pos);
}

} // namespace

TValue TBuiltinExpr::Eval(TRunContext& r)
{
    TExpr* first = args[0].get();
    switch (builtin) {
    case EBuiltin::Inc:
    case EBuiltin::Dec: {
        // The step is evaluated before the variable is located, in case it calls a routine that
        // moves the variable's storage. Unsigned arithmetic makes overflow wrap.
        const quint64 step = args.size() == 2 ? quint64(args[1]->EvalInt(r)) : 1;
        std::shared_ptr<TScriptRef> keep;
        TValue* v = first->Ref(r, keep);
        v->i = qint64(builtin == EBuiltin::Inc ? quint64(v->i) + step : quint64(v->i) - step);
        return {};
    }
    case EBuiltin::SetLength: {
        // A negative length counts as 0. A string that grows is padded with spaces: "ab" set to 4
        // gets two at the end.
        const qint64 n = std::max<qint64>(args[1]->EvalInt(r), 0);
        std::shared_ptr<TScriptRef> keep;
        if (first->type->Kind() == ETypeKind::String) {
            r.CheckStringLength(n, pos);
            TValue* v = first->Ref(r, keep);
            v->s.resize(qsizetype(n), QChar(u' '));
            return {};
        }
        r.CheckItemCount(n, pos);
        TTypeSymbol* element = ActualType(static_cast<TArraySymbol*>(first->type)->ElementType());
        TValue* v = first->Ref(r, keep);
        // The variable gets its own copy: other variables sharing the old
        // array keep it as it was.
        auto data = std::make_shared<TArrayData>();
        const TArrayData* old = v->Array();
        // Going from 5 elements to 3 copies the first 3; going from 3 to 5 copies 3 and adds 2
        // defaults.
        const size_t kept = old ? std::min(old->items.size(), size_t(n)) : 0;
        data->items.reserve(size_t(n));
        for (size_t i = 0; i < kept; ++i)
            data->items.push_back(old->items[i].Copy());
        for (size_t i = kept; i < size_t(n); ++i)
            data->items.push_back(r.MakeDefault(element));
        v->kind = TValue::EKind::Array;
        v->ref = std::move(data);
        return {};
    }
    case EBuiltin::Length:
    case EBuiltin::Low:
    case EBuiltin::High: {
        const TValue v = first->Eval(r);
        // Strings start at 1, so High is the length: 3 for "abc" and 0 when empty. An array 5..7
        // gives 5 + 3 - 1 = 7, and a dynamic array without storage gives Low 0 and High -1.
        qint64 low = 1, count = 0;
        if (v.kind == TValue::EKind::String) {
            count = v.s.size();
        } else {
            const TArrayData* a = v.Array();
            low = a ? a->low : 0;
            count = a ? qint64(a->items.size()) : 0;
        }
        if (builtin == EBuiltin::Length)
            return TValue::FromInt(count);
        return TValue::FromInt(builtin == EBuiltin::Low ? low : low + count - 1);
    }
    case EBuiltin::Ord: return TValue::FromInt(ordOf(first->Eval(r), pos));
    case EBuiltin::Assigned: return TValue::FromBool(first->Eval(r).Object() != nullptr);
    case EBuiltin::Abs: {
        const TValue v = first->type->Kind() == ETypeKind::Variant ? numeric(first->Eval(r), pos) : first->Eval(r);
        if (v.kind == TValue::EKind::Float)
            return TValue::FromFloat(std::fabs(v.f));
        // Negated unsigned, since the smallest 64-bit value has no positive counterpart; it wraps
        // back to itself.
        return TValue::FromInt(v.i < 0 ? qint64(0 - quint64(v.i)) : v.i);
    }
    case EBuiltin::None: break;
    }
    return {};
}
