// The unit "Classes": string lists and the Variant containers.

#include "ScriptLibrary_p.h"

#include "FileUtils.h"
#include "ScriptRun_p.h"
#include "V730Exception.h"

#include <QStringList>

#include <algorithm>
#include <deque>
#include <map>

namespace {

// Builds the script unit "Classes", which offers string lists, a list, a stack, a queue and three
// hash tables whose data lives in C++ host objects. A script call lands in a lambda or a shared
// helper that fetches the host from the TScriptCall, checks indexes and sizes, works on a Qt or
// standard container and hands any answer back through SetResult. The list, the stack and the
// queue share one host type, while the hash tables share one registration function and differ in
// the declared key type. A bad index ends in a script error, a failed load or save in an
// EVX730Excetion. Native code reaches the lines of a string list directly, without a script call.
[[noreturn]] void raise(EScriptText text, const QString& a = {}, const QString& b = {}, const QString& c = {})
{
    ThrowScriptError(text, {}, a, b, c);
}

// Valid indexes run from 0 to count - 1; with a count of 3, index 3 fails and the error names 3, 0
// and 2. Callers check the 64-bit script value before they convert it to a container index, so a
// negative number is caught here and does not turn into a huge unsigned one.
void checkIndex(qint64 index, qint64 count)
{
    if (index < 0 || index >= count)
        raise(EScriptText::IndexOutOfBounds, QString::number(index), QStringLiteral("0"), QString::number(count - 1));
}

template <class T>
T& host(TScriptCall& call)
{
    // T has to be the host type that the factory of the called class creates. The reference points
    // into the script object's own data, so changes made through it stay.
    return *call.SelfHost<T>();
}

// ---- TStrings ----

struct TStringsHost : TScriptHostObject
{
    QStringList lines;

    // Every line gets a CR LF, the last one too, so no lines give an empty string and a single
    // empty line gives just CR LF. setText turns both back into the same lists. A line that itself
    // contains a line break, which Add accepts, comes back from such a round trip as several
    // lines.
    QString text() const
    {
        QString t;
        for (const QString& line : lines)
            t += line + QStringLiteral("\r\n");
        return t;
    }
    // Lines end at CR LF, LF or CR; a last line break adds no empty line.
    void setText(const QString& t)
    {
        // Start is the first character of the line being read. For "a", CR LF, CR LF, "b" the loop
        // stores "a" and then an empty line, and the rest after the loop adds "b": three lines.
        lines.clear();
        qsizetype start = 0;
        for (qsizetype i = 0; i < t.size(); ++i) {
            if (t[i] != u'\r' && t[i] != u'\n')
                continue;
            lines.append(t.mid(start, i - start));
            // Steps over the LF of a CR LF pair, which would otherwise count as a second line end
            // and add an empty line.
            if (t[i] == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
        // Text left after the last line break is a line of its own. When the text ends with a
        // break, start equals the size and nothing is added; the same holds for an empty text,
        // which leaves the list empty.
        if (start < t.size())
            lines.append(t.mid(start));
    }
};

void addStrings(TScriptUnit& unit)
{
    unit.AddClass(QStringLiteral("TStrings"), QStringLiteral("TObject"), [] { return std::make_unique<TStringsHost>(); })
        .AddMethod(QStringLiteral("function Add(S: String): Integer"),
                   [](TScriptCall& call) {
                       auto& h = host<TStringsHost>(call);
                       // Checked with the count the list is about to reach, ahead of the append,
                       // so a refusal leaves the list as it was.
                       call.CheckItemCount(h.lines.size() + 1);
                       h.lines.append(call.ArgString(0));
                       call.SetResult(TValue::FromInt(h.lines.size() - 1));
                   })
        .AddMethod(QStringLiteral("procedure Insert(Index: Integer; S: String)"),
                   [](TScriptCall& call) {
                       auto& h = host<TStringsHost>(call);
                       // One more than the size is passed because inserting behind the last line
                       // is allowed: with 3 lines the indexes 0 to 3 are valid, and 3 appends.
                       checkIndex(call.ArgInt(0), h.lines.size() + 1);
                       call.CheckItemCount(h.lines.size() + 1);
                       h.lines.insert(qsizetype(call.ArgInt(0)), call.ArgString(1));
                   })
        .AddMethod(QStringLiteral("procedure Delete(Index: Integer)"),
                   [](TScriptCall& call) {
                       auto& h = host<TStringsHost>(call);
                       checkIndex(call.ArgInt(0), h.lines.size());
                       h.lines.removeAt(qsizetype(call.ArgInt(0)));
                   })
        .AddMethod(QStringLiteral("procedure Clear"), [](TScriptCall& call) { host<TStringsHost>(call).lines.clear(); })
        .AddMethod(QStringLiteral("function IndexOf(S: String): Integer"),
                   [](TScriptCall& call) {
                       // The loop ends at the first match, so of several equal lines the lowest
                       // index is returned, and -1 when there is none. Case is ignored here,
                       // unlike in the IndexOf of TList.
                       const auto& lines = host<TStringsHost>(call).lines;
                       qsizetype found = -1;
                       for (qsizetype i = 0; i < lines.size() && found < 0; ++i)
                           if (lines[i].compare(call.ArgString(0), Qt::CaseInsensitive) == 0)
                               found = i;
                       call.SetResult(TValue::FromInt(found));
                   })
        .AddMethod(QStringLiteral("procedure Sort"),
                   [](TScriptCall& call) {
                       auto& lines = host<TStringsHost>(call).lines;
                       // Lines that differ only in case count as equal and keep their relative
                       // order: "b", "A", "B" becomes "A", "b", "B".
                       std::stable_sort(lines.begin(), lines.end(), [](const QString& a, const QString& b) {
                           return a.compare(b, Qt::CaseInsensitive) < 0;
                       });
                   })
        .AddMethod(QStringLiteral("procedure LoadFromFile(FileName: String)"),
                   [](TScriptCall& call) {
                       QString text;
                       const QString& name = call.ArgString(0);
                       // Without file access the load is not even tried, and the script sees the
                       // same error as for a file that cannot be read. The text goes into a local
                       // variable first, so the list keeps its old lines when this throws.
                       if (!call.FileAccess() || !LoadTextFromFile(name, text))
                           throw EVX730Excetion(QStringLiteral("Не удалось загрузить файл: ") + name + u'.');
                       host<TStringsHost>(call).setText(text);
                   })
        .AddMethod(QStringLiteral("procedure SaveToFile(FileName: String)"),
                   [](TScriptCall& call) {
                       const QString& name = call.ArgString(0);
                       // The test for file access comes first, so nothing is written without it.
                       if (!call.FileAccess() || !SaveTextToFile(name, host<TStringsHost>(call).text(), false, false))
                           throw EVX730Excetion(QStringLiteral("Не удалось записать файл: ") + name + u'.');
                   })
        .AddProperty(QStringLiteral("Count: Integer"),
                     [](TScriptCall& call) { call.SetResult(TValue::FromInt(host<TStringsHost>(call).lines.size())); })
        .AddProperty(
            QStringLiteral("Strings[Index: Integer]: String"),
            [](TScriptCall& call) {
                const auto& lines = host<TStringsHost>(call).lines;
                checkIndex(call.ArgInt(0), lines.size());
                call.SetResult(TValue::FromString(lines[qsizetype(call.ArgInt(0))]));
            },
            [](TScriptCall& call) {
                // For a write to an indexed property the index is argument 0 and the new value
                // argument 1; a plain property such as Text gets its new value as argument 0.
                auto& lines = host<TStringsHost>(call).lines;
                checkIndex(call.ArgInt(0), lines.size());
                lines[qsizetype(call.ArgInt(0))] = call.ArgString(1);
            },
            true)
        .AddProperty(
            QStringLiteral("Text: String"),
            [](TScriptCall& call) {
                const QString text = host<TStringsHost>(call).text();
                // The joined text can be far longer than any single line, so its length is checked
                // before it becomes a script string.
                call.CheckStringLength(text.size());
                call.SetResult(TValue::FromString(text));
            },
            [](TScriptCall& call) {
                auto& h = host<TStringsHost>(call);
                h.setText(call.ArgString(0));
                // The number of lines is known only after the split, so this check follows the
                // assignment.
                call.CheckItemCount(h.lines.size());
            });
    unit.AddClass(QStringLiteral("TStringList"), QStringLiteral("TStrings"));
}

// ---- Variant containers ----

struct TItemsHost : TScriptHostObject
{
    // One container serves all three classes: TList needs access by index, TStack works at the
    // back, and TQueue adds at the back and takes from the front.
    std::deque<TValue> items;
    // The values may refer to script objects; clearing the container drops those references.
    void ReleaseReferences() override { items.clear(); }
};

// Serves as Push of the stack and the queue and as the first half of TList.Add. New items always
// go to the back.
void push(TScriptCall& call)
{
    auto& items = host<TItemsHost>(call).items;
    call.CheckItemCount(qint64(items.size()) + 1);
    items.push_back(call.Arg(0));
}

void count(TScriptCall& call)
{
    call.SetResult(TValue::FromInt(qint64(host<TItemsHost>(call).items.size())));
}

// Pop and Peek of a stack take the last item, of a queue the first.
template <bool Last, bool Remove>
void take(TScriptCall& call)
{
    auto& items = host<TItemsHost>(call).items;
    // An empty container has no index 0, so Pop and Peek raise the index error there, and front or
    // back is never called on an empty deque.
    checkIndex(0, qint64(items.size()));
    // After pushing 1, 2, 3 a stack yields 3 and a queue 1. The result is set before the removal
    // below, which destroys the element that back or front refers to.
    call.SetResult(Last ? items.back() : items.front());
    if (Remove)
        Last ? items.pop_back() : items.pop_front();
}

// Values of different kinds are never equal, so Integer 1 does not match Float 1.0. Strings
// compare with case, and kinds without a case of their own match when both refer to the same
// object.
bool sameValue(const TValue& a, const TValue& b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case TValue::EKind::Integer: return a.i == b.i;
    case TValue::EKind::Float: return a.f == b.f;
    case TValue::EKind::Boolean: return a.b == b.b;
    case TValue::EKind::String: return a.s == b.s;
    case TValue::EKind::Empty: return true;
    default: return a.ref == b.ref;
    }
}

void addList(TScriptUnit& unit)
{
    auto items = [] { return std::make_unique<TItemsHost>(); };
    unit.AddClass(QStringLiteral("TList"), QStringLiteral("TObject"), items)
        .AddMethod(QStringLiteral("function Add(Item: Variant): Integer"),
                   [](TScriptCall& call) {
                       // The push has already checked the count and appended the item, so the size
                       // less one is the new item's index.
                       push(call);
                       call.SetResult(TValue::FromInt(qint64(host<TItemsHost>(call).items.size()) - 1));
                   })
        .AddMethod(QStringLiteral("procedure Insert(Index: Integer; Item: Variant)"),
                   [](TScriptCall& call) {
                       auto& list = host<TItemsHost>(call).items;
                       checkIndex(call.ArgInt(0), qint64(list.size()) + 1);
                       call.CheckItemCount(qint64(list.size()) + 1);
                       list.insert(list.begin() + call.ArgInt(0), call.Arg(1));
                   })
        .AddMethod(QStringLiteral("procedure Delete(Index: Integer)"),
                   [](TScriptCall& call) {
                       auto& list = host<TItemsHost>(call).items;
                       checkIndex(call.ArgInt(0), qint64(list.size()));
                       list.erase(list.begin() + call.ArgInt(0));
                   })
        .AddMethod(QStringLiteral("function Remove(Item: Variant): Integer"),
                   [](TScriptCall& call) {
                       auto& list = host<TItemsHost>(call).items;
                       const auto it = std::find_if(list.begin(), list.end(),
                                                    [&](const TValue& v) { return sameValue(v, call.Arg(0)); });
                       // The index is worked out before the erase, which invalidates the iterator.
                       // Only the first match goes; -1 tells the script that nothing was removed.
                       const qint64 index = it == list.end() ? -1 : qint64(it - list.begin());
                       if (it != list.end())
                           list.erase(it);
                       call.SetResult(TValue::FromInt(index));
                   })
        .AddMethod(QStringLiteral("function IndexOf(Item: Variant): Integer"),
                   [](TScriptCall& call) {
                       const auto& list = host<TItemsHost>(call).items;
                       const auto it = std::find_if(list.begin(), list.end(),
                                                    [&](const TValue& v) { return sameValue(v, call.Arg(0)); });
                       call.SetResult(TValue::FromInt(it == list.end() ? -1 : qint64(it - list.begin())));
                   })
        .AddMethod(QStringLiteral("procedure Clear"), [](TScriptCall& call) { host<TItemsHost>(call).items.clear(); })
        .AddProperty(QStringLiteral("Count: Integer"), count)
        .AddProperty(
            QStringLiteral("Items[Index: Integer]: Variant"),
            [](TScriptCall& call) {
                const auto& list = host<TItemsHost>(call).items;
                checkIndex(call.ArgInt(0), qint64(list.size()));
                call.SetResult(list[size_t(call.ArgInt(0))]);
            },
            [](TScriptCall& call) {
                auto& list = host<TItemsHost>(call).items;
                checkIndex(call.ArgInt(0), qint64(list.size()));
                list[size_t(call.ArgInt(0))] = call.Arg(1);
            },
            true);
    // Both classes are declared alike; the flag picks the name and the end from which Pop and Peek
    // take.
    for (const bool stack : {true, false}) {
        unit.AddClass(stack ? QStringLiteral("TStack") : QStringLiteral("TQueue"), QStringLiteral("TObject"), items)
            .AddMethod(QStringLiteral("procedure Push(Item: Variant)"), push)
            .AddMethod(QStringLiteral("function Pop: Variant"), stack ? take<true, true> : take<false, true>)
            .AddMethod(QStringLiteral("function Peek: Variant"), stack ? take<true, false> : take<false, false>)
            .AddMethod(QStringLiteral("procedure Clear"), [](TScriptCall& call) { host<TItemsHost>(call).items.clear(); })
            .AddProperty(QStringLiteral("Count: Integer"), count);
    }
}

// Keys: a Variant key compares by kind and value (objects by identity).
struct TKey
{
    int kind;
    QString text;
    qint64 number;
    const void* object;
    bool operator<(const TKey& o) const
    {
        // The kind decides first, so Integer 1 and Boolean True are separate keys although both
        // carry the number 1. Within one kind keyOf fills a single field and leaves the others
        // equal, so that field settles the order.
        if (kind != o.kind)
            return kind < o.kind;
        if (number != o.number)
            return number < o.number;
        // The built-in comparison gives no dependable order for pointers to unrelated objects;
        // std::less does, and the map needs one.
        if (object != o.object)
            return std::less<const void*>()(object, o.object);
        return text < o.text;
    }
};

TKey keyOf(const TValue& v)
{
    TKey k {int(v.kind), {}, 0, nullptr};
    switch (v.kind) {
    case TValue::EKind::Integer: k.number = v.i; break;
    case TValue::EKind::Boolean: k.number = v.b; break;
    // 17 significant digits are enough to tell any two different finite doubles apart, so the text
    // can stand in for the number.
    case TValue::EKind::Float: k.text = QString::number(v.f, 'g', 17); break;
    case TValue::EKind::String: k.text = v.s; break;
    default: k.object = v.ref.get(); break;
    }
    return k;
}

struct THashHost : TScriptHostObject
{
    // The pair holds the key as the script passed it, then the value. The pointer inside TKey is a
    // plain address and owns nothing.
    std::map<TKey, std::pair<TValue, TValue>> items;
    void ReleaseReferences() override { items.clear(); }
};

void addHashtable(TScriptUnit& unit, const QString& name, const QString& keyType)
{
    // Puts the key type into a declaration: with "Integer" the Put pattern becomes "procedure
    // Put(Key: Integer; Value: Variant)". The handlers are the same for all key types, since keyOf
    // works from the value's kind.
    auto decl = [&](const char* pattern) { return QString::fromLatin1(pattern).arg(keyType); };
    unit.AddClass(name, QStringLiteral("TObject"), [] { return std::make_unique<THashHost>(); })
        .AddMethod(decl("procedure Put(Key: %1; Value: Variant)"),
                   [](TScriptCall& call) {
                       auto& items = host<THashHost>(call).items;
                       call.CheckItemCount(qint64(items.size()) + 1);
                       // A key already present gets its pair replaced, so Count grows only for a
                       // new key.
                       items[keyOf(call.Arg(0))] = {call.Arg(0), call.Arg(1)};
                   })
        .AddMethod(decl("function Get(Key: %1): Variant"),
                   [](TScriptCall& call) {
                       const auto& items = host<THashHost>(call).items;
                       const auto it = items.find(keyOf(call.Arg(0)));
                       // A missing key is no error but gives a default TValue; HasKey tells it
                       // apart from a stored value of that sort. The lookup uses find because
                       // operator[] would insert the key.
                       call.SetResult(it == items.end() ? TValue() : it->second.second);
                   })
        .AddMethod(decl("function HasKey(Key: %1): Boolean"),
                   [](TScriptCall& call) {
                       call.SetResult(TValue::FromBool(host<THashHost>(call).items.count(keyOf(call.Arg(0))) > 0));
                   })
        .AddMethod(decl("procedure Remove(Key: %1)"),
                   [](TScriptCall& call) { host<THashHost>(call).items.erase(keyOf(call.Arg(0))); })
        .AddMethod(QStringLiteral("procedure Clear"), [](TScriptCall& call) { host<THashHost>(call).items.clear(); })
        .AddProperty(QStringLiteral("Count: Integer"), [](TScriptCall& call) {
            call.SetResult(TValue::FromInt(qint64(host<THashHost>(call).items.size())));
        });
}

} // namespace

// Returns a newly built unit on each call; the handlers keep no state of their own, as the data
// sits in the host objects.
TScriptUnit ClassesUnit()
{
    TScriptUnit unit(QStringLiteral("Classes"));
    addList(unit);
    addStrings(unit);
    addHashtable(unit, QStringLiteral("THashtable"), QStringLiteral("Variant"));
    addHashtable(unit, QStringLiteral("TIntegerHashtable"), QStringLiteral("Integer"));
    addHashtable(unit, QStringLiteral("TStringHashtable"), QStringLiteral("String"));
    return unit;
}

// Gives native code the list itself, not a copy, so changes show in the script at once and bypass
// the item count check of Add and Insert. The pointer belongs to the host object and must not be
// used after that is gone.
QStringList* ScriptStringsLines(TScriptObject* object)
{
    if (!object)
        return nullptr;
    // An object with another kind of host fails the cast and yields nullptr, as a null object
    // does, so callers have to test the result.
    auto* strings = dynamic_cast<TStringsHost*>(object->HostObject());
    return strings ? &strings->lines : nullptr;
}
