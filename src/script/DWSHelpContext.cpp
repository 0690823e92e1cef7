/*
 * Works out, from the text in front of the caret, what a completion list or an argument hint
 * shows. Line scans cut out the expression or the open call, the text up to the caret is compiled,
 * and ResolveSymbolContext walks the parts of the expression through the program's symbols. For
 * completion the resulting context becomes a sorted list without duplicate names; for a hint it
 * yields a routine, whose parameters become text segments. Both results point to symbols of the
 * compiled program, so the two classes at the end hold that program along with them.
 */
#include "DWSHelpContext.h"

#include <QSet>

#include <algorithm>

// ---- text scans ----

bool IsOperatorChar(QChar c)
{
    switch (c.unicode()) {
    case '=': case ':': case ';': case ',': case '^': case '"':
    case '-': case '+': case '*': case '/': case ' ':
        return true;
    default:
        return false;
    }
}

bool IsWordBreakChar(QChar c)
{
    switch (c.unicode()) {
    case '(': case ')': case '[': case ']': case '.':
        return true;
    default:
        return IsOperatorChar(c);
    }
}

namespace {

bool isOpening(QChar c)
{
    return c == u'(' || c == u'[';
}

bool isClosing(QChar c)
{
    return c == u')' || c == u']';
}

// Blanks literals and the comment; tells whether the line ends inside a
// literal. A tab counts as the blank it is drawn as.
QString maskLine(const QString& line, bool* insideString)
{
    // The text keeps its length, so a column of the masked line is the same column of the source.
    // A doubled quote closes the literal and opens it again, so 'it''s' is blanked whole. The
    // literal test comes before the comment test, hence // inside a literal starts no comment.
    QString masked = line;
    bool inString = false;
    for (qsizetype i = 0; i < masked.size(); ++i) {
        const QChar c = masked[i];
        if (c == u'\'') {
            inString = !inString;
            masked[i] = u' ';
        } else if (inString || c == u'\t') {
            masked[i] = u' ';
        } else if (c == u'/' && i + 1 < masked.size() && masked[i + 1] == u'/') {
            masked.replace(i, masked.size() - i, QString(masked.size() - i, u' '));
            break;
        }
    }
    if (insideString)
        *insideString = inString;
    return masked;
}

} // namespace

QString MaskedLine(const QString& line)
{
    return maskLine(line, nullptr);
}

bool CaretInsideString(const QString& lineBeforeCaret)
{
    bool inside = false;
    maskLine(lineBeforeCaret, &inside);
    return inside;
}

QString CompletionExpression(const QString& lineBeforeCaret)
{
    const QString m = MaskedLine(lineBeforeCaret);
    qsizetype i = m.size() - 1;
    int depth = 0;
    // Reads leftwards to the first operator character or unclosed opening bracket. In "x := Foo(a,
    // b).Ba" the comma and the blank inside the brackets are passed, which gives "Foo(a, b).Ba".
    // When nothing stops the scan, i ends at -1 and the whole line is the expression.
    for (; i >= 0; --i) {
        const QChar c = m[i];
        if (isClosing(c)) {
            ++depth;
        } else if (isOpening(c)) {
            if (depth == 0)
                break;
            --depth;
        } else if (depth == 0 && IsOperatorChar(c)) {
            break;
        }
    }
    const QString expression = m.mid(i + 1);
    // A colon in front, blanks aside, marks a place for a type: "s: TSt" gives ":TSt", the sign
    // ResolveSymbolContext looks for. After ":=" the character met is the equals sign, so an
    // assignment is not mistaken for a type.
    qsizetype j = i;
    while (j >= 0 && m[j] == u' ')
        --j;
    return j >= 0 && m[j] == u':' ? u':' + expression : expression;
}

QString TypedWord(const QString& expression)
{
    // "List.Cou" gives "Cou"; an expression ending with a full stop gives an empty word.
    qsizetype i = expression.size();
    while (i > 0 && !IsWordBreakChar(expression[i - 1]))
        --i;
    return expression.mid(i);
}

TTextRange IdentifierAroundCaret(const QString& line, int caretColumn)
{
    // The range is half open, and a caret right behind a word still finds it: in "x := Count + 1"
    // each caret column from 5 to 10 gives {5, 10}. Between two break characters, or inside a
    // literal, the range is empty.
    const QString m = MaskedLine(line);
    int start = std::clamp(caretColumn, 0, int(m.size()));
    int end = start;
    while (start > 0 && !IsWordBreakChar(m[start - 1]))
        --start;
    while (end < m.size() && !IsWordBreakChar(m[end]))
        ++end;
    return {start, end};
}

QString TextBeforeCaret(const QStringList& lines, int caretLine, int caretColumn)
{
    QString text;
    for (int i = 0; i < caretLine && i < lines.size(); ++i)
        text += lines[i] + QStringLiteral("\r\n");
    if (caretLine >= 0 && caretLine < lines.size())
        text += lines[caretLine].left(caretColumn);
    return text;
}

namespace {

// The leftward scan of FindCallContext; it goes on across the lines put in
// front, so each line is read once.
struct TCallScan
{
    // Both depths count closing brackets whose opening one lies further left, so a depth below
    // zero means an unclosed opening bracket. CallText goes on with the values Scan leaves.
    int parenDepth = 0;
    int squareDepth = 0;
    int commas = 0;

    // The index of the innermost unclosed bracket in this line, or -1.
    qsizetype Scan(const QString& masked)
    {
        // For "Foo(a, Bar(b, c), " the scan counts the commas on both sides of Bar, skips the one
        // inside its brackets and stops at the bracket of Foo with commas at 2, the index of the
        // third argument.
        for (qsizetype i = masked.size() - 1; i >= 0; --i) {
            switch (masked[i].unicode()) {
            case ')': ++parenDepth; break;
            case ']': ++squareDepth; break;
            case '(':
                if (--parenDepth < 0)
                    return i;
                break;
            case '[':
                if (--squareDepth < 0)
                    return i;
                break;
            case ',':
                if (parenDepth == 0 && squareDepth == 0)
                    ++commas;
                break;
            default: break;
            }
        }
        return -1;
    }

    // Reading leftwards from the bracket (included) until, for a kind of
    // bracket, as many closing as opening ones have been read (that closing
    // one left out), and never past an opening bracket where both depths of
    // the scan are below zero.
    QString CallText(const QString& masked, qsizetype bracket)
    {
        // The bracket itself counts as opened. In "Foo(x), Bar(" the closing bracket of Foo
        // therefore evens the count and ends the text, which leaves ", Bar(".
        int opened[2] = {masked[bracket] == u'(' ? 1 : 0, masked[bracket] == u'[' ? 1 : 0};
        int closed[2] = {0, 0};
        qsizetype start = bracket;
        for (qsizetype j = bracket - 1; j >= 0; --j) {
            const QChar c = masked[j];
            // Characters other than brackets get kind 1 as well, but kind is read just in the two
            // bracket branches.
            const int kind = (c == u'(' || c == u')') ? 0 : 1;
            if (isClosing(c)) {
                if (++closed[kind] == opened[kind])
                    break;
                ++(kind == 0 ? parenDepth : squareDepth);
            } else if (isOpening(c)) {
                ++opened[kind];
                --(kind == 0 ? parenDepth : squareDepth);
                start = j;
                if (parenDepth < 0 && squareDepth < 0)
                    break;
                continue;
            }
            start = j;
        }
        return masked.mid(start, bracket - start + 1);
    }
};

} // namespace

TCallContext FindCallContext(const QStringList& lines, int caretLine, int caretColumn)
{
    if (caretLine < 0 || caretLine >= lines.size())
        return {};
    TCallScan scan;
    // The caret's line is cut at the caret, while the lines above are read whole. The scan object
    // outlives each line, so the commas and depths of a call spread over several lines add up.
    QString masked = MaskedLine(lines[caretLine].left(std::max(caretColumn, 0)));
    for (int line = caretLine;;) {
        const qsizetype bracket = scan.Scan(masked);
        if (bracket >= 0) {
            TCallContext context;
            context.Found = true;
            context.ParameterIndex = scan.commas;
            context.CallText = scan.CallText(masked, bracket);
            return context;
        }
        if (line == 0)
            return {};
        masked = MaskedLine(lines[--line]);
    }
}

// ---- symbols ----

namespace {

struct TPart
{
    QString Name;
    bool Indexed = false;
};

// Splits at the full stops outside brackets; each part's name ends at its
// first bracket; a part is indexed when it ends with a square bracket.
std::vector<TPart> splitParts(const QString& expression)
{
    // "Grid.Cells[1].Text" gives Grid, Cells (indexed) and Text. A trailing full stop adds no
    // empty part, so the caller has to test for it separately.
    std::vector<TPart> parts;
    TPart part;
    bool inName = true;
    int depth = 0;
    for (const QChar c : expression) {
        if (isOpening(c)) {
            ++depth;
            inName = false;
        } else if (isClosing(c)) {
            if (depth > 0 && --depth == 0)
                part.Indexed = c == u']';
        } else if (depth == 0 && c == u'.') {
            part.Name = part.Name.trimmed();
            parts.push_back(part);
            part = {};
            inName = true;
        } else if (depth == 0) {
            part.Indexed = false;
            if (inName)
                part.Name += c;
        }
    }
    if (!expression.endsWith(u'.')) {
        part.Name = part.Name.trimmed();
        parts.push_back(part);
    }
    return parts;
}

// The text in front of the last unclosed bracket, read leftwards up to an
// operator character at depth zero or another unclosed bracket.
QString callTarget(const QString& expression)
{
    // Needs an unclosed bracket, which the caller ensures by counting more opening than closing
    // ones. For "x := List.Find(" the first loop stops at the bracket and the second runs left to
    // the blank, giving "List.Find".
    qsizetype bracket = expression.size() - 1;
    for (int depth = 0; bracket >= 0; --bracket) {
        const QChar c = expression[bracket];
        if (isClosing(c))
            ++depth;
        else if (isOpening(c) && --depth < 0)
            break;
    }
    qsizetype start = bracket;
    for (int depth = 0; start > 0; --start) {
        const QChar c = expression[start - 1];
        if (isClosing(c))
            ++depth;
        else if (isOpening(c) && --depth < 0)
            break;
        else if (depth == 0 && IsOperatorChar(c))
            break;
    }
    return expression.mid(start, bracket - start);
}

// Found as the compiler finds a name: the scope chain, the units, the system.
const TSymbol* findName(const TScriptProgram& program, const QString& name)
{
    for (const TSymbolTable* t : program.Scope())
        if (const TSymbol* s = t->Find(name))
            return s;
    if (const TSymbol* s = program.Table().Find(name))
        return s;
    for (const TSymbol* s : program.Table().Symbols())
        if (auto* unit = dynamic_cast<const TUnitSymbol*>(s))
            if (const TSymbol* found = unit->Table().Find(name))
                return found;
    return program.SystemTable().Find(name);
}

// What a symbol stands for when a member of it is named: a value's or a
// function's type, an array's element type.
TTypeSymbol* typeOf(const TSymbol* symbol)
{
    TTypeSymbol* type = nullptr;
    if (auto* value = dynamic_cast<const TValueSymbol*>(symbol))
        type = value->Type();
    else if (auto* func = dynamic_cast<const TFuncSymbol*>(symbol))
        type = func->ResultType();
    else if (auto* array = dynamic_cast<const TArraySymbol*>(symbol))
        type = array->ElementType();
    return ActualType(type);
}

} // namespace

TSymbolContext ResolveSymbolContext(const TScriptProgram& program, const QString& expression, EResolveMode mode)
{
    TSymbolContext context;
    if (expression.isEmpty())
        return context;
    if (expression.startsWith(u':')) {
        context.Kind = ESymbolContext::TypeNames;
        return context;
    }
    QString target = expression;
    if (mode == EResolveMode::Hint) {
        const auto count = [&](QChar a, QChar b) { return expression.count(a) + expression.count(b); };
        // Brackets of both kinds are counted together. Unless more are opened than closed, the
        // kind is not set to Routine and TArgHint::Prepare gives no hint.
        if (count(u'(', u'[') > count(u')', u']')) {
            target = callTarget(expression);
            context.Kind = ESymbolContext::Routine;
        }
    }
    // Fixed before the walk, because for a hint the steps below change the scope but must leave
    // the kind at Routine.
    const bool hint = context.Kind == ESymbolContext::Routine;
    const bool endsWithDot = target.endsWith(u'.');
    const std::vector<TPart> parts = splitParts(target);
    const TSymbolTable* table = nullptr;
    // Scope and table change together. A type that is neither record nor class clears both, and
    // outside a hint the kind falls back to All.
    const auto enter = [&](const TTypeSymbol* type) {
        if (auto* record = dynamic_cast<const TRecordSymbol*>(type)) {
            context.Scope = record;
            if (!hint)
                context.Kind = ESymbolContext::RecordMembers;
        } else if (auto* cls = dynamic_cast<const TClassSymbol*>(type)) {
            context.Scope = cls;
            if (!hint)
                context.Kind = ESymbolContext::ClassMembers;
        } else {
            context.Scope = nullptr;
            if (!hint)
                context.Kind = ESymbolContext::All;
        }
        table = context.Scope ? &context.Scope->Members() : nullptr;
    };
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        // In completion the last part is still being typed, so "List.Cou" resolves List alone.
        // After a trailing full stop, or for a hint, where it names the routine, the last part is
        // looked up too.
        if (last && !endsWithDot && !hint)
            break;
        const TSymbol* symbol = i == 0 ? findName(program, parts[i].Name)
                                : table ? table->Find(parts[i].Name) : nullptr;
        // A name that leads nowhere leaves the hint without a routine rather
        // than with one found earlier in the chain.
        context.Routine = nullptr;
        if (!symbol) {
            enter(nullptr);
            break;
        }
        bool consumedIndex = false;
        // A value of array type is replaced by its array, so that typeOf gives the element type.
        // The index is used up by this and must not pick the default property of the element's
        // class as well.
        if (auto* value = dynamic_cast<const TValueSymbol*>(symbol)) {
            if (auto* array = dynamic_cast<const TArraySymbol*>(ActualType(value->Type()))) {
                symbol = array;
                consumedIndex = true;
            }
        }
        if (hint && (dynamic_cast<const TFuncSymbol*>(symbol) || dynamic_cast<const TPropertySymbol*>(symbol)))
            context.Routine = symbol;
        const TTypeSymbol* type = typeOf(symbol);
        // A class named directly, as in "TFoo.Create", has no type of its own and stands for
        // itself.
        if (!dynamic_cast<const TStructSymbol*>(type) && dynamic_cast<const TClassSymbol*>(symbol))
            type = static_cast<const TClassSymbol*>(symbol);
        // A constructor gives an object of the class it was called on.
        if (auto* func = dynamic_cast<const TFuncSymbol*>(symbol); func && func->IsConstructor() && i > 0)
            type = dynamic_cast<const TClassSymbol*>(context.Scope);
        enter(type);
        // For "List[0]." the class of List gives way to the type of its default property; a class
        // without one stays the scope.
        if (parts[i].Indexed && !consumedIndex) {
            if (auto* cls = dynamic_cast<const TClassSymbol*>(context.Scope))
                if (const TPropertySymbol* property = cls->DefaultProperty())
                    enter(ActualType(property->Type()));
        }
        // Without a table no further part can be looked up. The last part of a hint may have no
        // members, as with a plain procedure, and keeps its routine; an earlier part loses it,
        // since the call meant lies behind it.
        if (!table && (!hint || !last)) {
            if (!last)
                context.Routine = nullptr;
            break;
        }
    }
    return context;
}

int CompareText(const QString& a, const QString& b)
{
    // Folds a to z alone; other letters compare by their codes, so their case counts. Folding goes
    // to capitals, so the underscore (95) sorts after Z (90). Sorted and SyncSelection must both
    // use this order, or the binary search would miss names.
    const auto fold = [](QChar c) { return c >= u'a' && c <= u'z' ? c.unicode() - 32 : c.unicode(); };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int d = fold(a[i]) - fold(b[i]);
        if (d != 0)
            return d;
    }
    return int(a.size() - b.size());
}

namespace {

bool startsWithText(const QString& name, const QString& word)
{
    return name.size() >= word.size() && CompareText(name.left(word.size()), word) == 0;
}

class TSymbolCollector
{
public:
    void Add(const TSymbol* symbol)
    {
        // Nameless symbols and units are left out, and so are routines whose names begin with FGet
        // or FSet in any letter case.
        if (!symbol || symbol->Name().isEmpty() || dynamic_cast<const TUnitSymbol*>(symbol))
            return;
        if (dynamic_cast<const TFuncSymbol*>(symbol)
            && (startsWithText(symbol->Name(), QStringLiteral("FGet")) || startsWithText(symbol->Name(), QStringLiteral("FSet"))))
            return;
        // The innermost declaration of a name hides the outer ones.
        const QString key = symbol->Name().toUpper();
        // The first symbol added under a name stays, so inner tables have to be added before outer
        // ones.
        if (m_names.contains(key))
            return;
        m_names.insert(key);
        m_symbols.push_back(symbol);
    }
    void AddAll(const TSymbolTable& table, bool typesOnly = false)
    {
        for (const TSymbol* s : table.Symbols())
            if (!typesOnly || dynamic_cast<const TTypeSymbol*>(s))
                Add(s);
    }
    void AddUnits(const TScriptProgram& program, bool typesOnly)
    {
        for (const TSymbol* s : program.Table().Symbols())
            if (auto* unit = dynamic_cast<const TUnitSymbol*>(s))
                AddAll(unit->Table(), typesOnly);
    }
    std::vector<const TSymbol*> Sorted()
    {
        // The list is moved out of the collector, so this is called once, at the end.
        std::stable_sort(m_symbols.begin(), m_symbols.end(),
                         [](const TSymbol* a, const TSymbol* b) { return CompareText(a->Name(), b->Name()) < 0; });
        return std::move(m_symbols);
    }

private:
    QSet<QString> m_names;
    std::vector<const TSymbol*> m_symbols;
};

} // namespace

std::vector<const TSymbol*> CollectSymbols(const TScriptProgram& program, const TSymbolContext& context)
{
    TSymbolCollector collector;
    switch (context.Kind) {
    case ESymbolContext::All:
        // The routine's parameters and locals and a method's class come
        // before the program's own declarations.
        for (const TSymbolTable* t : program.Scope())
            if (t != &program.Table())
                collector.AddAll(*t);
        collector.AddAll(program.Table());
        collector.AddUnits(program, false);
        collector.AddAll(program.SystemTable(), true);
        break;
    case ESymbolContext::ClassMembers:
        // Going from the class up to its parents puts a redeclared member ahead of the inherited
        // one. With a null scope the loop does not run.
        for (auto* c = dynamic_cast<const TClassSymbol*>(context.Scope); c; c = c->Parent())
            collector.AddAll(c->Members());
        break;
    case ESymbolContext::RecordMembers:
        if (context.Scope)
            collector.AddAll(context.Scope->Members());
        break;
    case ESymbolContext::TypeNames:
        collector.AddAll(program.Table(), true);
        collector.AddUnits(program, true);
        collector.AddAll(program.SystemTable(), true);
        break;
    case ESymbolContext::Routine:
        break;
    }
    return collector.Sorted();
}

int SyncSelection(const std::vector<const TSymbol*>& sortedItems, const QString& word)
{
    if (sortedItems.empty())
        return -1;
    // Names with the same beginning stand together in the sorted list, so a hit anywhere in that
    // block is enough and the walk back finds its first name. With Copy, Count, Date, Delete and
    // the word "co" the search hits Count at 1 and ends at Copy, 0.
    int low = 0;
    int high = int(sortedItems.size()) - 1;
    int match = -1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const QString& name = sortedItems[middle]->Name();
        if (startsWithText(name, word)) {
            match = middle;
            break;
        }
        if (CompareText(word, name) < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    // No name fits, so the first item is chosen; -1 is kept for an empty list.
    if (match < 0)
        return 0;
    while (match > 0 && startsWithText(sortedItems[match - 1]->Name(), word))
        --match;
    return match;
}

namespace {

QString typeName(const TTypeSymbol* type)
{
    return type ? type->Name() : QString();
}

QString arraySignature(const TArraySymbol* array)
{
    const QString element = typeName(array->ElementType());
    if (array->IsDynamic())
        return QStringLiteral(": array of %1;").arg(element);
    return QStringLiteral(": array[%1 .. %2] of %3;").arg(array->Low()).arg(array->High()).arg(element);
}

QString parameterList(const std::vector<const TDataSymbol*>& parameters, bool withVar)
{
    QStringList texts;
    for (const TDataSymbol* p : parameters)
        texts << (withVar && p->IsVarParameter() ? QStringLiteral("var ") : QString()) + p->Name() + QStringLiteral(": ")
                     + typeName(p->Type());
    return texts.join(QStringLiteral("; "));
}

std::vector<const TDataSymbol*> parametersOf(const TFuncSymbol* func)
{
    // Null gives no parameters, so callers can pass the result of a cast without testing it.
    return func ? std::vector<const TDataSymbol*>(func->Parameters().begin(), func->Parameters().end())
                : std::vector<const TDataSymbol*>();
}

const TArraySymbol* arrayTypeOf(const TSymbol* symbol)
{
    auto* value = dynamic_cast<const TValueSymbol*>(symbol);
    return value ? dynamic_cast<const TArraySymbol*>(ActualType(value->Type())) : nullptr;
}

} // namespace

QString SymbolKindWord(const TSymbol* symbol)
{
    if (dynamic_cast<const TTypeSymbol*>(symbol))
        return QStringLiteral("type");
    if (dynamic_cast<const TPropertySymbol*>(symbol))
        return QStringLiteral("property");
    if (dynamic_cast<const TValueSymbol*>(symbol))
        return QStringLiteral("var");
    if (auto* func = dynamic_cast<const TFuncSymbol*>(symbol))
        return func->Result() ? QStringLiteral("function") : QStringLiteral("procedure");
    return QStringLiteral("unknown");
}

QString SymbolSignature(const TSymbol* symbol)
{
    // Records, classes and arrays come before the general type test, which would answer with a
    // bare semicolon. Values of array type come before plain values, so that they show the element
    // type instead of a type name.
    if (dynamic_cast<const TRecordSymbol*>(symbol))
        return QStringLiteral(": record;");
    if (auto* cls = dynamic_cast<const TClassSymbol*>(symbol))
        return QStringLiteral(": class(%1);").arg(cls->Parent() ? cls->Parent()->Name() : QStringLiteral("TObject"));
    if (auto* array = dynamic_cast<const TArraySymbol*>(symbol))
        return arraySignature(array);
    if (dynamic_cast<const TTypeSymbol*>(symbol))
        return QStringLiteral(";");
    if (const TArraySymbol* array = arrayTypeOf(symbol))
        return arraySignature(array);
    if (auto* property = dynamic_cast<const TPropertySymbol*>(symbol)) {
        // The index parameters are those of the read accessor; if that is no routine, the cast
        // gives null and no brackets appear.
        const auto index = parametersOf(dynamic_cast<const TFuncSymbol*>(property->ReadAccessor()));
        const QString brackets = index.empty() ? QString() : QStringLiteral(" [") + parameterList(index, false) + u']';
        return brackets + QStringLiteral(": ") + typeName(property->Type()) + u';';
    }
    if (auto* value = dynamic_cast<const TValueSymbol*>(symbol))
        return QStringLiteral(": ") + typeName(value->Type()) + u';';
    if (auto* func = dynamic_cast<const TFuncSymbol*>(symbol)) {
        const auto parameters = parametersOf(func);
        QString text = parameters.empty() ? QString() : QStringLiteral(" (") + parameterList(parameters, true) + u')';
        if (func->Result())
            text += QStringLiteral(": ") + typeName(func->ResultType());
        return text + u';';
    }
    return QStringLiteral(";");
}

QString SymbolItemHint(const TSymbol* symbol)
{
    return QStringLiteral("%1 %2%3").arg(SymbolKindWord(symbol), symbol->Name(), SymbolSignature(symbol));
}

// ---- argument hint ----

std::vector<const TDataSymbol*> HintParameters(const TSymbol* routine)
{
    // A property is hinted by the routine that reads it; with another kind of accessor the list is
    // empty.
    if (auto* property = dynamic_cast<const TPropertySymbol*>(routine))
        routine = property->ReadAccessor();
    return parametersOf(dynamic_cast<const TFuncSymbol*>(routine));
}

std::vector<TArgHintSegment> ArgHintSegments(const std::vector<const TDataSymbol*>& parameters, int currentIndex)
{
    std::vector<TArgHintSegment> segments;
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (i > 0)
            segments.push_back({QStringLiteral("; "), false, false});
        // An index past the last parameter, as after one comma too many, leaves every segment
        // plain.
        segments.push_back({QStringLiteral("%1: %2").arg(parameters[i]->Name(), typeName(parameters[i]->Type())),
                            int(i) == currentIndex, true});
    }
    return segments;
}

QSize ArgHintSize(const std::vector<TArgHintSegment>& segments, const TTextWidth& width, int textHeight)
{
    // Separator segments are not measured; instead each parameter, the last included, adds the
    // width of a comma and a blank. Parameters 50 and 60 wide, with 6 for the comma, give 10 + 56
    // + 66 = 132.
    int total = 10;
    for (const TArgHintSegment& s : segments)
        if (s.Parameter)
            total += width(s.Text, s.Bold) + width(QStringLiteral(", "), false);
    return {total, textHeight + 4};
}

QPoint PlaceOnMonitors(QPoint point, QSize size, const QList<QRect>& monitors, int lineHeight)
{
    if (monitors.isEmpty())
        return point;
    // Takes the first monitor in list order whose edge lies beyond the value, or the last
    // monitor's edge when none does.
    const auto firstBeyond = [&](auto edge, int value) {
        for (const QRect& m : monitors)
            if (edge(m) > value)
                return edge(m);
        return edge(monitors.last());
    };
    // With two monitors 1920 wide side by side, x at 1900 and a width of 200, the edge is 1920 and
    // x becomes 1720. Downwards one line height is kept free as well. The point moves left or up,
    // never right or down.
    const int right = firstBeyond([](const QRect& m) { return m.left() + m.width(); }, point.x());
    const int bottom = firstBeyond([](const QRect& m) { return m.top() + m.height(); }, point.y());
    return {std::min(point.x(), right - size.width()), std::min(point.y(), bottom - size.height() - lineHeight)};
}

// ---- the two lists ----

bool TCompletionList::Fill(const TScriptEngine& engine, const QStringList& lines, int caretLine, int caretColumn,
                           bool automatic)
{
    // Emptied first, so that a false result never leaves the items of an earlier call.
    Clear();
    if (caretLine < 0 || caretLine >= lines.size())
        return false;
    m_program = engine.Compile(TextBeforeCaret(lines, caretLine, caretColumn));
    const QString expression = CompletionExpression(lines[caretLine].left(caretColumn));
    m_context = ResolveSymbolContext(*m_program, expression, EResolveMode::Completion);
    // An automatic call gets a list just for a narrower context, such as members or type names;
    // the full list needs a call that is not automatic.
    if (automatic && m_context.Kind == ESymbolContext::All) {
        Clear();
        return false;
    }
    m_items = CollectSymbols(*m_program, m_context);
    return true;
}

void TCompletionList::Clear()
{
    // The items and the context point into the program, so they are cleared before it is released.
    m_items.clear();
    m_context = {};
    m_program.reset();
}

int TCompletionList::BestItem(const QString& lineBeforeCaret) const
{
    // Searches the items already held without compiling again, so the selection can follow the
    // typing.
    return SyncSelection(m_items, TypedWord(CompletionExpression(lineBeforeCaret)));
}

void TArgHint::Reset()
{
    m_program.reset();
    m_line = -1;
    m_callText.clear();
    m_parameterIndex = -1;
    m_parameters.clear();
}

bool TArgHint::Prepare(const TScriptEngine& engine, const QStringList& lines, int caretLine, int caretColumn)
{
    Reset();
    const TCallContext call = FindCallContext(lines, caretLine, caretColumn);
    if (!call.Found)
        return false;
    m_line = caretLine;
    m_callText = call.CallText;
    m_parameterIndex = call.ParameterIndex;
    m_program = engine.Compile(TextBeforeCaret(lines, caretLine, caretColumn));
    const TSymbolContext context = ResolveSymbolContext(*m_program, m_callText, EResolveMode::Hint);
    if (context.Kind != ESymbolContext::Routine || !context.Routine) {
        // This also puts m_line back to -1, so Update gives false until Prepare has succeeded
        // again.
        Reset();
        return false;
    }
    m_parameters = HintParameters(context.Routine);
    return true;
}

bool TArgHint::Update(const QStringList& lines, int caretLine, int caretColumn)
{
    const TCallContext call = FindCallContext(lines, caretLine, caretColumn);
    // The hint holds while the caret stays on its line and in the same call. The text compared
    // ends at the call's bracket, so editing the arguments does not end the hint. A false result
    // leaves the stored state as it was.
    if (!call.Found || caretLine != m_line || call.CallText.compare(m_callText, Qt::CaseInsensitive) != 0)
        return false;
    m_parameterIndex = call.ParameterIndex;
    return true;
}
