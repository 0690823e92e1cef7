/*
 * Declares the built-in classes TObject and Exception and the StringFunctions routines to the
 * engine. Each entry pairs a declaration in script syntax with a lambda that reads its arguments
 * from the TScriptCall by position and hands back a result or a changed var parameter. The
 * argument numbers in a lambda must therefore follow the order in its declaration. Script strings
 * count from 1 and QString from 0, so the index is shifted at that border. Faults are raised as
 * script errors through raise().
 */
#include "ScriptLibrary_p.h"

#include "FileUtils.h"
#include "FloatFormat.h"
#include "ScriptRun_p.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>

namespace {

// The values fill %1 to %3 of the message pattern in this order.
[[noreturn]] void raise(EScriptText text, const QString& a = {}, const QString& b = {}, const QString& c = {})
{
    ThrowScriptError(text, {}, a, b, c);
}

// ---- TObject and Exception ----

class TExceptionHost : public TScriptHostObject
{
public:
    // Storage behind the script property Message. The script's Create and the property setter
    // write it, and so does MakeExceptionObject for exceptions made by native code.
    QString message;
};

} // namespace

// The message goes straight into the host object. If the class has no TExceptionHost behind it,
// the cast gives null and the object is returned without the message.
std::shared_ptr<TScriptObject> MakeExceptionObject(TRunContext& r, TClassSymbol* cls, const QString& message)
{
    auto object = r.NewObject(cls);
    if (auto* host = dynamic_cast<TExceptionHost*>(object->HostObject()))
        host->message = message;
    return object;
}

// An object that is not backed by TExceptionHost has no message, so its class name stands in. The
// object itself must not be null.
QString ExceptionObjectMessage(const TScriptObject* object)
{
    const auto* host = dynamic_cast<const TExceptionHost*>(object->HostObject());
    return host ? host->message : object->ClassName();
}

TScriptUnit SystemClassesUnit()
{
    TScriptUnit unit(QStringLiteral("System"));
    unit.AddClass(QStringLiteral("TObject"), {})
        .AddMethod(QStringLiteral("constructor Create"), [](TScriptCall&) {})
        .AddMethod(QStringLiteral("procedure Free"), [](TScriptCall& call) { call.Self()->Destroy(); })
        .AddMethod(QStringLiteral("function ClassName: String"),
                   [](TScriptCall& call) { call.SetResult(TValue::FromString(call.Self()->ClassName())); });
    // The factory supplies the TExceptionHost that Create and Message reach through SelfHost, so
    // the type made here and the type named there must stay the same.
    unit.AddClass(QStringLiteral("Exception"), QStringLiteral("TObject"), [] { return std::make_unique<TExceptionHost>(); })
        .AddMethod(QStringLiteral("constructor Create(Msg: String)"),
                   [](TScriptCall& call) { call.SelfHost<TExceptionHost>()->message = call.ArgString(0); })
        .AddProperty(
            QStringLiteral("Message: String"),
            [](TScriptCall& call) { call.SetResult(TValue::FromString(call.SelfHost<TExceptionHost>()->message)); },
            [](TScriptCall& call) { call.SelfHost<TExceptionHost>()->message = call.ArgString(0); });
    return unit;
}

// ---- StringFunctions ----

namespace {

// The same limit as in the lexer: control characters and the space. A no-break space is kept,
// unlike with QString::trimmed().
bool isBlank(QChar c)
{
    return c.unicode() <= 32;
}

// Changes only A to Z and a to z, whose codes lie 32 apart, and leaves other letters as they are.
// The string is taken by value, so the caller's text is not touched.
QString asciiCase(QString s, bool upper)
{
    for (QChar& c : s) {
        if (upper && c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
        else if (!upper && c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return s;
}

// Reads an optional sign, then decimal digits or "$" with hex digits; blanks around the text are
// ignored. The value may already be overwritten when the result is false, so callers must use it
// only on true.
bool parseInt(const QString& text, qint64& value)
{
    QString s = text.trimmed();
    bool negative = false;
    if (s.startsWith(u'-') || s.startsWith(u'+')) {
        negative = s.startsWith(u'-');
        s.remove(0, 1);
    }
    bool ok = false;
    if (s.startsWith(u'$')) {
        const QString digits = s.mid(1);
        // The sign was removed above, and toULongLong() would accept another one, so "$-1" has to
        // be refused here.
        if (digits.isEmpty() || digits.size() > 16 || digits.startsWith(u'+') || digits.startsWith(u'-'))
            return false;
        value = qint64(digits.toULongLong(&ok, 16));
    } else {
        // For the same reason a decimal text must start with a digit: "+-5" leaves "-5" at this
        // point and fails.
        if (s.isEmpty() || !s[0].isDigit())
            return false;
        const quint64 u = s.toULongLong(&ok, 10);
        // The magnitude is read unsigned because the negative range reaches one further.
        // 9223372036854775808 is accepted only after a minus sign.
        if (ok && u > quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0))
            return false;
        value = qint64(u);
    }
    if (!ok)
        return false;
    // Negating as unsigned avoids signed overflow for the smallest value, whose magnitude does not
    // fit in a qint64.
    if (negative)
        value = qint64(0 - quint64(value));
    return true;
}

// Expects a value whose fraction is already gone. The upper bound is excluded because 2^63 is
// exact as a double but one more than a qint64 holds, and converting it would be undefined
// behaviour. NaN and infinities are refused first.
qint64 checkedInteger(double whole)
{
    if (!std::isfinite(whole) || whole < -9223372036854775808.0 || whole >= 9223372036854775808.0)
        raise(EScriptText::ValueOutOfRange);
    return qint64(whole);
}

// Knows %s, %d and %%, in either case and without width or precision, so "%5d" is an invalid
// format. Format('%d%%', [5]) gives "5%". A null args counts as an empty array, and surplus
// arguments are ignored.
QString format(const QString& fmt, const TArrayData* args, TScriptCall& call)
{
    QString out;
    size_t next = 0;
    const size_t count = args ? args->items.size() : 0;
    for (qsizetype i = 0; i < fmt.size(); ++i) {
        if (fmt[i] != u'%') {
            out += fmt[i];
            continue;
        }
        // A "%" at the very end gives a null directive, which fails the test below as an unknown
        // one.
        const QChar directive = i + 1 < fmt.size() ? fmt[i + 1].toLower() : QChar();
        ++i;
        if (directive == u'%') {
            out += u'%';
            continue;
        }
        // Tested before the argument is fetched, so a directive without an argument left raises an
        // error and never reads past the array.
        if ((directive != u's' && directive != u'd') || next >= count)
            raise(EScriptText::InvalidFormat, fmt);
        const TValue& v = args->items[next++];
        // No conversion takes place: a Float given to %d is an error even if its value is whole.
        if (directive == u'd') {
            if (v.kind != TValue::EKind::Integer)
                raise(EScriptText::InvalidFormat, fmt);
            out += QString::number(v.i);
        } else {
            if (v.kind == TValue::EKind::Object || v.kind == TValue::EKind::Array || v.kind == TValue::EKind::Record)
                raise(EScriptText::InvalidFormat, fmt);
            out += VariantToString(v);
        }
        // Checked after each argument, so a result that grows too long stops before the next one
        // is added.
        call.CheckStringLength(out.size());
    }
    return out;
}

void setString(TScriptCall& call, QString s)
{
    call.CheckStringLength(s.size());
    call.SetResult(TValue::FromString(std::move(s)));
}

} // namespace

TScriptUnit StringFunctionsUnit()
{
    TScriptUnit unit(QStringLiteral("StringFunctions"));
    // An index below 1 is raised to 1 and the count is kept, so Copy('abc', 0, 2) gives 'ab'. The
    // count is cut to the string's length before it is narrowed to qsizetype, and mid() stops at
    // the end by itself.
    unit.AddRoutine(QStringLiteral("function Copy(S: String; Index, Count: Integer): String"), [](TScriptCall& call) {
        const QString& s = call.ArgString(0);
        const qint64 index = std::max<qint64>(call.ArgInt(1), 1);
        const qint64 count = call.ArgInt(2);
        if (index > s.size() || count < 1)
            return call.SetResult(TValue::FromString(QString()));
        call.SetResult(TValue::FromString(s.mid(qsizetype(index - 1), qsizetype(std::min<qint64>(count, s.size())))));
    });
    // indexOf() gives -1 for no match, so adding 1 yields 0 for "not found" and a position from 1
    // otherwise. An empty SubStr would be found at the start, hence the separate 0.
    unit.AddRoutine(QStringLiteral("function Pos(SubStr, S: String): Integer"), [](TScriptCall& call) {
        const QString& sub = call.ArgString(0);
        call.SetResult(TValue::FromInt(sub.isEmpty() ? 0 : call.ArgString(1).indexOf(sub) + 1));
    });
    // Works on a copy and writes it back with SetVar. Unlike Copy, an index below 1 changes
    // nothing. Deleting 3 characters at 2 from 'abcdef' leaves 'aef'.
    unit.AddRoutine(QStringLiteral("procedure Delete(var S: String; Index, Count: Integer)"), [](TScriptCall& call) {
        QString s = call.ArgString(0);
        const qint64 index = call.ArgInt(1), count = call.ArgInt(2);
        if (index < 1 || index > s.size() || count < 1)
            return;
        s.remove(qsizetype(index - 1), qsizetype(std::min<qint64>(count, s.size())));
        call.SetVar(0, TValue::FromString(s));
    });
    // The index is clamped to 1..length + 1, so a large one appends. The length is checked before
    // the insertion, and the changed string is argument 1, not 0.
    unit.AddRoutine(QStringLiteral("procedure Insert(Source: String; var S: String; Index: Integer)"), [](TScriptCall& call) {
        QString s = call.ArgString(1);
        const qint64 index = std::clamp<qint64>(call.ArgInt(2), 1, s.size() + 1);
        call.CheckStringLength(s.size() + call.ArgString(0).size());
        s.insert(qsizetype(index - 1), call.ArgString(0));
        call.SetVar(1, TValue::FromString(s));
    });
    unit.AddRoutine(QStringLiteral("function Trim(S: String): String"), [](TScriptCall& call) {
        const QString& s = call.ArgString(0);
        qsizetype b = 0, e = s.size();
        while (b < e && isBlank(s[b]))
            ++b;
        // The bound is b and not 0: in a string of blanks b has already reached the end, and the
        // length below must not become negative.
        while (e > b && isBlank(s[e - 1]))
            --e;
        call.SetResult(TValue::FromString(s.mid(b, e - b)));
    });
    unit.AddRoutine(QStringLiteral("function TrimLeft(S: String): String"), [](TScriptCall& call) {
        const QString& s = call.ArgString(0);
        qsizetype b = 0;
        while (b < s.size() && isBlank(s[b]))
            ++b;
        call.SetResult(TValue::FromString(s.mid(b)));
    });
    unit.AddRoutine(QStringLiteral("function TrimRight(S: String): String"), [](TScriptCall& call) {
        const QString& s = call.ArgString(0);
        qsizetype e = s.size();
        while (e > 0 && isBlank(s[e - 1]))
            --e;
        call.SetResult(TValue::FromString(s.left(e)));
    });
    unit.AddRoutine(QStringLiteral("function UpperCase(S: String): String"),
                    [](TScriptCall& call) { call.SetResult(TValue::FromString(asciiCase(call.ArgString(0), true))); });
    unit.AddRoutine(QStringLiteral("function LowerCase(S: String): String"),
                    [](TScriptCall& call) { call.SetResult(TValue::FromString(asciiCase(call.ArgString(0), false))); });
    unit.AddRoutine(QStringLiteral("function AnsiUpperCase(S: String): String"),
                    [](TScriptCall& call) { call.SetResult(TValue::FromString(call.ArgString(0).toUpper())); });
    unit.AddRoutine(QStringLiteral("function AnsiLowerCase(S: String): String"),
                    [](TScriptCall& call) { call.SetResult(TValue::FromString(call.ArgString(0).toLower())); });
    unit.AddRoutine(QStringLiteral("function IntToStr(Value: Integer): String"),
                    [](TScriptCall& call) { call.SetResult(TValue::FromString(QString::number(call.ArgInt(0)))); });
    // The unsigned cast shows negative numbers in two's complement, so -1 gives sixteen F. Digits
    // is a minimum width: 255 with 4 gives "00FF", and a longer number is not cut.
    unit.AddRoutine(QStringLiteral("function IntToHex(Value: Integer; Digits: Integer): String"), [](TScriptCall& call) {
        const QString hex = QString::number(quint64(call.ArgInt(0)), 16).toUpper();
        const qint64 digits = std::clamp<qint64>(call.ArgInt(1), 0, 64);
        call.SetResult(TValue::FromString(hex.rightJustified(qsizetype(digits), u'0')));
    });
    unit.AddRoutine(QStringLiteral("function StrToInt(S: String): Integer"), [](TScriptCall& call) {
        qint64 v = 0;
        if (!parseInt(call.ArgString(0), v))
            raise(EScriptText::NotInteger, call.ArgString(0));
        call.SetResult(TValue::FromInt(v));
    });
    unit.AddRoutine(QStringLiteral("function StrToIntDef(S: String; Default: Integer): Integer"), [](TScriptCall& call) {
        qint64 v = 0;
        call.SetResult(TValue::FromInt(parseInt(call.ArgString(0), v) ? v : call.ArgInt(1)));
    });
    unit.AddRoutine(QStringLiteral("function FloatToStr(Value: Float): String"),
                    [](TScriptCall& call) { call.SetResult(TValue::FromString(FloatToDisplayText(call.ArgFloat(0)))); });
    // A comma also works as the decimal separator, so "1,5" gives 1.5. The error quotes the
    // argument as the script passed it.
    unit.AddRoutine(QStringLiteral("function StrToFloat(S: String): Float"), [](TScriptCall& call) {
        QString s = call.ArgString(0).trimmed();
        s.replace(u',', u'.');
        bool ok = false;
        const double v = s.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            raise(EScriptText::NotNumber, call.ArgString(0));
        call.SetResult(TValue::FromFloat(v));
    });
    // Replaces every match, with regard to case. An empty pattern would match between all
    // characters, so the text is returned unchanged.
    unit.AddRoutine(QStringLiteral("function StringReplace(S, OldPattern, NewPattern: String): String"), [](TScriptCall& call) {
        const QString& old = call.ArgString(1);
        if (old.isEmpty())
            return call.SetResult(TValue::FromString(call.ArgString(0)));
        // The new length is worked out first, so that an oversized result is refused before it is
        // built: 'aaa' with 'a' replaced by 'bb' needs 3 + 3 * (2 - 1) = 6. setString() then
        // checks the real length.
        const qint64 hits = call.ArgString(0).count(old);
        call.CheckStringLength(call.ArgString(0).size() + hits * (call.ArgString(2).size() - old.size()));
        QString s = call.ArgString(0);
        setString(call, s.replace(old, call.ArgString(2), Qt::CaseSensitive));
    });
    // Doubles inner quotes and adds the outer ones, the form in which the lexer reads a string.
    unit.AddRoutine(QStringLiteral("function QuotedStr(S: String): String"), [](TScriptCall& call) {
        QString s = call.ArgString(0);
        s.replace(QStringLiteral("'"), QStringLiteral("''"));
        setString(call, u'\'' + s + u'\'');
    });
    // Comparing in upper case puts "_" after the letters, so 'a_' sorts behind 'ab'. Both routines
    // capture this by value because it is a local that ends with the function.
    auto compareText = [](const QString& a, const QString& b) {
        const int c = asciiCase(a, true).compare(asciiCase(b, true));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    };
    unit.AddRoutine(QStringLiteral("function CompareText(S1, S2: String): Integer"), [compareText](TScriptCall& call) {
        call.SetResult(TValue::FromInt(compareText(call.ArgString(0), call.ArgString(1))));
    });
    unit.AddRoutine(QStringLiteral("function SameText(S1, S2: String): Boolean"), [compareText](TScriptCall& call) {
        call.SetResult(TValue::FromBool(compareText(call.ArgString(0), call.ArgString(1)) == 0));
    });
    unit.AddRoutine(QStringLiteral("function Format(Fmt: String; Args: array of Variant): String"), [](TScriptCall& call) {
        call.SetResult(TValue::FromString(format(call.ArgString(0), call.Arg(1).Array(), call)));
    });
    // The same range and conversion as "#" codes in the lexer, so Chr(65) and #65 agree.
    unit.AddRoutine(QStringLiteral("function Chr(Code: Integer): String"), [](TScriptCall& call) {
        const qint64 code = call.ArgInt(0);
        if (code < 0 || code > 255)
            raise(EScriptText::ValueOutOfRange);
        call.SetResult(TValue::FromString(ScriptCharOfCode(int(code))));
    });
    // Cuts toward zero, so -2.7 gives -2.
    unit.AddRoutine(QStringLiteral("function Trunc(X: Float): Integer"), [](TScriptCall& call) {
        call.SetResult(TValue::FromInt(checkedInteger(std::trunc(call.ArgFloat(0)))));
    });
    // 2.5 gives 2 and 3.5 gives 4.
    unit.AddRoutine(QStringLiteral("function Round(X: Float): Integer"), [](TScriptCall& call) {
        // Halves go to the even neighbour: nearbyint under the default
        // rounding mode.
        call.SetResult(TValue::FromInt(checkedInteger(std::nearbyint(call.ArgFloat(0)))));
    });
    return unit;
}
