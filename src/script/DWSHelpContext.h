#pragma once

#include "ScriptEngine.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// What the script editor's completion list and argument hint show, worked out
// from the text in front of the caret: no widgets here. The aids know no
// language rules of their own: they compile that text with the window's engine
// and read the compiled program's symbol tables.
//
// Lines are given without their line ends; lines and columns count from 0
// (the caret column is the number of characters in front of the caret).

// ---- text scans ----

// = : ; , ^ " - + * / and blank.
bool IsOperatorChar(QChar c);
// The operator set, both parentheses, both square brackets and the full stop.
bool IsWordBreakChar(QChar c);

// The line with every string literal (its quotes included) and the text from
// "//" on turned into blanks, so that a comma or a bracket there moves
// nothing. A literal still open at the end of the line is blanked to the end.
QString MaskedLine(const QString& line);

// Whether a caret after this text stands inside a string literal.
bool CaretInsideString(const QString& lineBeforeCaret);

// The expression that ends at the caret: read leftwards until an operator
// character at bracket depth zero or an opening bracket without its partner;
// with a ":" in front when the nearest non-blank before it is a colon (a type
// is being named).
QString CompletionExpression(const QString& lineBeforeCaret);

// The end of an expression after its last word-break character.
QString TypedWord(const QString& expression);

// The identifier around the caret: [Start, End) of the line.
struct TTextRange
{
    int Start = 0;
    int End = 0;
};
TTextRange IdentifierAroundCaret(const QString& line, int caretColumn);

// Every line before the caret line, each with CR LF, then the caret line up
// to the caret: the text that is compiled.
QString TextBeforeCaret(const QStringList& lines, int caretLine, int caretColumn);

// The call the caret stands in: its innermost unclosed bracket, found on the
// caret line or, failing that, with earlier lines put in front one by one.
struct TCallContext
{
    bool Found = false;
    // The bracket and the text read leftwards from it (literals blanked).
    QString CallText;
    // 0 for the first argument.
    int ParameterIndex = -1;
};
TCallContext FindCallContext(const QStringList& lines, int caretLine, int caretColumn);

// ---- symbols ----

// 0 everything, 1 members of a class, 2 members of a record, 3 type names,
// 4 a routine found for the argument hint.
enum class ESymbolContext { All = 0, ClassMembers = 1, RecordMembers = 2, TypeNames = 3, Routine = 4 };
enum class EResolveMode { Completion, Hint };

struct TSymbolContext
{
    ESymbolContext Kind = ESymbolContext::All;
    // The class or record whose members are meant.
    const TStructSymbol* Scope = nullptr;
    // The routine or property whose call the hint is for.
    const TSymbol* Routine = nullptr;
};

TSymbolContext ResolveSymbolContext(const TScriptProgram& program, const QString& expression, EResolveMode mode);

// The symbols a context offers, sorted by name without regard to case; unit
// symbols and the accessors "FGet..." and "FSet..." left out, one per name.
std::vector<const TSymbol*> CollectSymbols(const TScriptProgram& program, const TSymbolContext& context);

// Compares as the platform's CompareText: ASCII letters folded to upper case,
// then character codes.
int CompareText(const QString& a, const QString& b);

// The first item whose name begins with the word, found by bisection over
// the sorted items; 0 when none does, -1 when there are no items.
int SyncSelection(const std::vector<const TSymbol*>& sortedItems, const QString& word);

// "type", "var", "property", "function", "procedure" or "unknown".
QString SymbolKindWord(const TSymbol* symbol);
// The text after the name, ending with ";".
QString SymbolSignature(const TSymbol* symbol);
// Kind word, name and signature: what the list shows over its selected item.
QString SymbolItemHint(const TSymbol* symbol);

// ---- argument hint ----

// A routine's parameters, or those of a property's read routine.
std::vector<const TDataSymbol*> HintParameters(const TSymbol* routine);

struct TArgHintSegment
{
    QString Text;
    bool Bold = false;
    // False for the "; " between parameters.
    bool Parameter = true;
};
std::vector<TArgHintSegment> ArgHintSegments(const std::vector<const TDataSymbol*>& parameters, int currentIndex);

// Width: each parameter's text (in its own weight) plus ", ", then 10 more;
// height: the text height plus 4.
using TTextWidth = std::function<int(const QString& text, bool bold)>;
QSize ArgHintSize(const std::vector<TArgHintSegment>& segments, const TTextWidth& width, int textHeight);

// Keeps a window of this size at this point on the monitors (in their
// order): left of the first monitor's right edge beyond x, and above the
// first monitor's bottom edge beyond y by the window's height and a line.
QPoint PlaceOnMonitors(QPoint point, QSize size, const QList<QRect>& monitors, int lineHeight);

// ---- the two lists ----

// The completion list's content and the program its symbols belong to.
class TCompletionList
{
public:
    // Compiles the text before the caret and collects what may stand there;
    // in automatic mode only after a class, a record or a colon. False and
    // empty when nothing is offered.
    bool Fill(const TScriptEngine& engine, const QStringList& lines, int caretLine, int caretColumn, bool automatic);
    void Clear();

    const std::vector<const TSymbol*>& Items() const { return m_items; }
    const TSymbolContext& Context() const { return m_context; }
    // The item for the word typed in front of the caret (SyncSelection).
    int BestItem(const QString& lineBeforeCaret) const;

private:
    std::unique_ptr<TScriptProgram> m_program;
    std::vector<const TSymbol*> m_items;
    TSymbolContext m_context;
};

// The argument hint's state: the call it was prepared for and its parameters.
class TArgHint
{
public:
    void Reset();
    // Finds the call at the caret and its routine; false (and reset) when
    // there is none.
    bool Prepare(const TScriptEngine& engine, const QStringList& lines, int caretLine, int caretColumn);
    // True while the caret is still in the same call on the same line (only
    // the current parameter follows it); false when the hint is to go.
    bool Update(const QStringList& lines, int caretLine, int caretColumn);

    bool IsPrepared() const { return m_program != nullptr; }
    int Line() const { return m_line; }
    const QString& CallText() const { return m_callText; }
    int ParameterIndex() const { return m_parameterIndex; }
    const std::vector<const TDataSymbol*>& Parameters() const { return m_parameters; }
    std::vector<TArgHintSegment> Segments() const { return ArgHintSegments(m_parameters, m_parameterIndex); }

private:
    std::unique_ptr<TScriptProgram> m_program;
    int m_line = -1;
    QString m_callText;
    int m_parameterIndex = -1;
    std::vector<const TDataSymbol*> m_parameters;
};
