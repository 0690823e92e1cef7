// What the script editor's completion list and argument hint offer for a
// text and a caret, over the engine with the mass update's host unit.

#include "DWSHelpContext.h"
#include "MassUpdateTestUnit.h"
#include "QtTestPrinters.h"

#include <gtest/gtest.h>

namespace {

// "|" in a text marks the caret; lines are split at "\n".
struct TCaretText
{
    QStringList lines;
    // Line and column count from zero, and both stay zero for a text without a marker.
    int line = 0;
    int column = 0;
};

// The marker is removed before the position is used, so the column refers to the text without it.
// In "  S := Co|py" the caret is at column 9, just after "Co". With markers on several lines the
// last one would win, so a text should hold one.
TCaretText caretText(const char* text)
{
    TCaretText t;
    t.lines = QString::fromUtf8(text).split(u'\n');
    for (int i = 0; i < t.lines.size(); ++i) {
        const qsizetype at = t.lines[i].indexOf(u'|');
        if (at >= 0) {
            t.lines[i].remove(at, 1);
            t.line = i;
            t.column = int(at);
        }
    }
    return t;
}

// Keeps the order of the symbols, so comparing the result also checks how they are sorted.
QStringList names(const std::vector<const TSymbol*>& symbols)
{
    QStringList result;
    for (const TSymbol* s : symbols)
        result << s->Name();
    return result;
}

// The array must end with a null pointer, which is what stops the loop. Names hold no spaces, so
// one string can stand for the whole list.
QString joined(const char* const* items)
{
    QStringList list;
    for (; *items; ++items)
        list << QString::fromUtf8(*items);
    return list.join(u' ');
}

class DWSHelpContext : public ::testing::Test
{
protected:
    // The host routines get a callback that does nothing, because these tests compile and scan
    // scripts but don't run them.
    DWSHelpContext() { engine.AddUnit(MassUpdateTestUnit([](const QString&, TScriptCall&) {})); }

    TScriptEngine engine;
};

// ---- text scans ----

TEST(DWSHelpScans, CharacterSets)
{
    QString operators, breaks;
    // Going through ASCII in ascending order gives both strings in code order, so they can be
    // compared with a literal.
    for (char16_t c = 0; c < 128; ++c) {
        if (IsOperatorChar(QChar(c)))
            operators += QChar(c);
        if (IsWordBreakChar(QChar(c)))
            breaks += QChar(c);
    }
    EXPECT_EQ(operators, QStringLiteral(" \"*+,-/:;=^"));
    // The dot and the round and square brackets end a word but aren't operators. An expression can
    // therefore run through "A[i + 1].Na" while the typed word is just "Na".
    EXPECT_EQ(breaks, QStringLiteral(" \"()*+,-./:;=[]^"));
}

TEST(DWSHelpScans, ExpressionBeforeCaretAndTypedWord)
{
    struct TCase
    {
        const char* line;
        const char* expression;
        const char* word;
    };
    // The expression begins after the last operator that stands outside brackets. In "Foo(a,
    // L.Str" that is the comma, which leaves "L.Str"; in "A[i + 1].Na" the plus is inside a closed
    // pair and is passed over. A single colon is kept in front, without the blanks after it, so
    // that a type position can be recognised, but the colon of ":=" isn't.
    const TCase cases[] = {
        {"  x := L.", "L.", ""},
        {"Foo(a, L.Str", "L.Str", "Str"},
        {"A[i + 1].Na", "A[i + 1].Na", "Na"},
        {"Foo(Bar(1), X", "X", "X"},
        {"var S: Str", ":Str", "Str"},
        {"var S:   ", ":", ""},
        {"x:=Lo", "Lo", "Lo"},
        {"\tL.Cou", "L.Cou", "Cou"},
        // Literals and comments hold no operators and no brackets.
        {"Log('a, (b' + L.", "L.", ""},
        {"Log('x:' + Fi", "Fi", "Fi"},
        {"x := 1; // L.", "", ""},
        {"", "", ""},
    };
    for (const TCase& c : cases) {
        const QString expression = CompletionExpression(QString::fromUtf8(c.line));
        EXPECT_EQ(expression, QString::fromUtf8(c.expression)) << c.line;
        // The word is taken from the expression and not from the line, so a leading colon must
        // drop out too: ":Str" gives "Str".
        EXPECT_EQ(TypedWord(expression), QString::fromUtf8(c.word)) << c.line;
    }
}

TEST(DWSHelpScans, CaretInsideString)
{
    // A doubled quote closes and reopens the literal, so three quotes leave the caret inside and
    // four leave it outside. A quote in a comment doesn't count, and "//" inside a literal doesn't
    // begin a comment.
    const std::pair<const char*, bool> cases[] = {
        {"Log('abc", true},       {"Log('it''s", true}, {"Log('a') + '", true}, {"Log('a')", false},
        {"Log('it''s')", false},  {"// don't", false},  {"x := '//'; '", true}, {"", false},
    };
    for (const auto& [line, inside] : cases)
        EXPECT_EQ(CaretInsideString(QString::fromUtf8(line)), inside) << line;
}

TEST(DWSHelpScans, IdentifierAroundCaret)
{
    struct TCase
    {
        const char* text;
        int start, end;
    };
    // End is one past the last character: LoadFile in "  LoadFile(X)" covers 2 to 10, wherever in
    // the word or at its edges the caret stands. Without an identifier the range is empty and lies
    // at the caret, as with 5 and 5.
    const TCase cases[] = {
        {"  Load|File(X)", 2, 10}, {"  |LoadFile(X)", 2, 10}, {"  LoadFile|(X)", 2, 10},
        {"L.Co|", 2, 4},           {"x := |", 5, 5},          {"|", 0, 0},
    };
    for (const TCase& c : cases) {
        const TCaretText t = caretText(c.text);
        const TTextRange r = IdentifierAroundCaret(t.lines[0], t.column);
        EXPECT_EQ(r.Start, c.start) << c.text;
        EXPECT_EQ(r.End, c.end) << c.text;
    }
}

TEST(DWSHelpScans, TextBeforeCaretJoinsEarlierLinesWithCrLf)
{
    const TCaretText t = caretText("var S: String;\nbegin\n  S := Co|py(S, 1, 2);");
    // The caret's own line is cut at the caret, and the pieces are joined with CR LF although the
    // lines were split at a bare LF.
    EXPECT_EQ(TextBeforeCaret(t.lines, t.line, t.column), QStringLiteral("var S: String;\r\nbegin\r\n  S := Co"));
}

TEST(DWSHelpScans, CallContext)
{
    struct TCase
    {
        const char* text;
        bool found;
        int index;
        const char* callText;
    };
    // The innermost bracket still open before the caret decides the call, and the index counts the
    // commas at its level. In "IniGetInt(F, 'S', Copy(K, 1, 2)" the Copy call is closed, so its
    // commas don't count and the index is 2; with Copy still open the result is its parameter 1.
    // Square brackets count as well. The search goes back over line ends and semicolons.
    const TCase cases[] = {
        {"LoadFile(|", true, 0, "LoadFile("},
        {"if LoadFile('a', |", true, 1, "if LoadFile("},
        {"LoadFile('a,(b', |", true, 1, "LoadFile("},
        {"IniGetInt(F, 'S', Copy(K, 1, 2)|", true, 2, "IniGetInt("},
        {"IniGetInt(F, 'S', Copy(K, 1|", true, 1, "IniGetInt(F,    , Copy("},
        {"L.Strings[I + 1|", true, 0, "L.Strings["},
        {"(a + b) * Foo(x, |", true, 1, " * Foo("},
        {"x := IniSetStr(F,\n  'Sec',\n  Ke|y", true, 2, "x := IniSetStr("},
        {"Log('x', // a(b, c\n  |", true, 1, "Log("},
        {"LoadFile('a', S)|", false, -1, ""},
        {"Foo(\nx := 1;\nLog('a')|", true, 0, "Foo("},
        {"|", false, -1, ""},
    };
    for (const TCase& c : cases) {
        const TCaretText t = caretText(c.text);
        // CallText ends with the opening bracket. Literals before it are blanked to the same
        // length, so 'S' becomes three spaces, and an earlier closed pair cuts off what stands up
        // to it: "(a + b) * Foo(x, " gives " * Foo(". When nothing is open, the index is -1 and
        // the text is empty.
        const TCallContext call = FindCallContext(t.lines, t.line, t.column);
        EXPECT_EQ(call.Found, c.found) << c.text;
        EXPECT_EQ(call.ParameterIndex, c.index) << c.text;
        EXPECT_EQ(call.CallText, QString::fromUtf8(c.callText)) << c.text;
    }
}

// ---- symbols ----

TEST_F(DWSHelpContext, ContextKindsAndLists)
{
    // Ends with a line break, so each case below starts on a line of its own. FGetSize is there to
    // show that a property's accessor isn't offered, while the field FSize is.
    const char* const declarations = "type TPoint = record X, Y: Integer; end;\n"
                                     "type TBox = class(TStringList)\n  FSize: Integer;\n  function FGetSize: Integer;\n"
                                     "  property Size: Integer read FGetSize;\nend;\n"
                                     "var L: TStringList; I: Integer; P: TPoint; B: TBox; Pts: array[1..3] of TPoint;\n";
    const char* const stringList[] = {"Add", "ClassName", "Clear", "Count", "Create", "Delete", "Free", "IndexOf",
                                      "Insert", "LoadFromFile", "SaveToFile", "Sort", "Strings", "Text", nullptr};
    // Inherited members are mixed with the class's own into one list sorted without regard to
    // case, which is why FSize follows Free.
    const char* const box[] = {"Add", "ClassName", "Clear", "Count", "Create", "Delete", "Free", "FSize", "IndexOf",
                               "Insert", "LoadFromFile", "SaveToFile", "Size", "Sort", "Strings", "Text", nullptr};
    const char* const point[] = {"X", "Y", nullptr};
    // The types declared by the script, TBox and TPoint, stand among those of the engine.
    const char* const types[] = {"Boolean", "Exception", "Float", "Integer", "String", "TBox", "THashtable",
                                 "TIntegerHashtable", "TList", "TObject", "TPoint", "TQueue", "TStack",
                                 "TStringHashtable", "TStringList", "TStrings", "Variant", nullptr};
    struct TCase
    {
        const char* text;
        ESymbolContext kind;
        const char* const* list; // none: nothing is offered automatically
    };
    // A partly typed word doesn't shorten the list: "L.Sa" offers the same members as "L.". A
    // variable without members, an unknown name and a caret inside a literal fall back to the
    // context All.
    const TCase cases[] = {
        {"L.|", ESymbolContext::ClassMembers, stringList},
        {"L.Sa|", ESymbolContext::ClassMembers, stringList},
        {"x := Copy(L.Text, 1, 2) + L.|", ESymbolContext::ClassMembers, stringList},
        {"B.|", ESymbolContext::ClassMembers, box},
        {"TStringList.Create.|", ESymbolContext::ClassMembers, stringList},
        {"P.|", ESymbolContext::RecordMembers, point},
        {"Pts[2].|", ESymbolContext::RecordMembers, point},
        {"var Q: |", ESymbolContext::TypeNames, types},
        {"I.|", ESymbolContext::All, nullptr},
        {"Nothing.|", ESymbolContext::All, nullptr},
        // Indexing a list gives its default property's String.
        {"L[0].|", ESymbolContext::All, nullptr},
        {"Log('L.|", ESymbolContext::All, nullptr},
    };
    for (const TCase& c : cases) {
        const TCaretText t = caretText((QByteArray(declarations) + c.text).constData());
        TCompletionList list;
        // The last argument is true for a list that opens by itself. In the context All such a
        // call returns false and leaves the items empty; the tests that want the full list pass
        // false.
        const bool filled = list.Fill(engine, t.lines, t.line, t.column, true);
        EXPECT_EQ(list.Context().Kind, c.kind) << c.text;
        EXPECT_EQ(filled, c.list != nullptr) << c.text;
        EXPECT_EQ(names(list.Items()).join(u' '), c.list ? joined(c.list) : QString()) << c.text;
    }
}

TEST_F(DWSHelpContext, EverythingOnAnEmptyLine)
{
    const TCaretText t = caretText("const Limit = 3;\nvar LocalFileName: string;\nfunction Twice(A: Integer): Integer;\n"
                                   "begin Result := A * 2; end;\n|");
    TCompletionList list;
    ASSERT_TRUE(list.Fill(engine, t.lines, t.line, t.column, false));
    EXPECT_EQ(list.Context().Kind, ESymbolContext::All);
    const QStringList all = names(list.Items());
    // The host unit, the engine's libraries and types, the script's own.
    for (const char* name : {"UpdateIsOK", "LoadFile", "ReadDataView", "Copy", "StringReplace", "TStringList", "THashtable",
                             "Integer", "Variant", "Exception", "Limit", "LocalFileName", "Twice"})
        EXPECT_TRUE(all.contains(QLatin1String(name))) << name;
    // Units and accessors are never offered; nor locals outside their routine.
    for (const char* name : {"UnitMassUpdate", "Classes", "StringFunctions", "FGetStrings", "FSetText", "A", "Result"})
        EXPECT_FALSE(all.contains(QLatin1String(name))) << name;
    // 31 host routines, 25 string functions, 8 classes, 7 system types, 3 own.
    EXPECT_EQ(all.size(), 31 + 25 + 8 + 7 + 3);
    // A strict comparison proves the list sorted and also free of names that differ just in case.
    for (qsizetype i = 1; i < all.size(); ++i)
        EXPECT_LT(CompareText(all[i - 1], all[i]), 0) << (all[i - 1] + u' ' + all[i]).toStdString();
}

TEST_F(DWSHelpContext, InsideARoutineItsParametersAndLocalsAreOfferedOnce)
{
    // The routine is left without its end, as it is while someone types, and its symbols must
    // still be found.
    const TCaretText t = caretText("var Count: Integer; Log2: String;\n"
                                   "procedure Walk(Count: String; var Depth: Integer);\nvar Step: Float;\nbegin\n  |");
    TCompletionList list;
    ASSERT_TRUE(list.Fill(engine, t.lines, t.line, t.column, false));
    const auto& items = list.Items();
    const QStringList all = names(items);
    for (const char* name : {"Count", "Depth", "Step", "Log2", "Walk"})
        EXPECT_EQ(all.count(QLatin1String(name)), 1) << name;
    // The parameter hides the global of the same name.
    const qsizetype count = all.indexOf(QStringLiteral("Count"));
    // The type tells the two apart: the parameter is a String and the global an Integer.
    EXPECT_EQ(SymbolItemHint(items[count]), QStringLiteral("var Count: String;"));
}

TEST_F(DWSHelpContext, ScriptTypesAfterAColon)
{
    // The parameter list is unfinished at the caret, yet the array type declared above it must be
    // offered.
    const TCaretText t = caretText("type TRow = array of Float;\nprocedure Walk(R: |");
    TCompletionList list;
    ASSERT_TRUE(list.Fill(engine, t.lines, t.line, t.column, true));
    EXPECT_EQ(list.Context().Kind, ESymbolContext::TypeNames);
    EXPECT_TRUE(names(list.Items()).contains(QStringLiteral("TRow")));
    EXPECT_FALSE(names(list.Items()).contains(QStringLiteral("Walk")));
}

TEST_F(DWSHelpContext, ItemTexts)
{
    // Holds one declaration for each kind of text that a hint can take: records, arrays, classes,
    // an alias, a constant, variables and routines.
    const auto program = engine.Compile(QStringLiteral(
        "type TPoint = record X, Y: Integer; end;\n"
        "type TRow = array[1..3] of String;\n"
        "type TDyn = array of Float;\n"
        "type TBox = class(TStringList)\n  FSize: Integer;\n  function FGetSize: Integer;\n"
        "  property Size: Integer read FGetSize;\n  property Width: Integer read FSize;\nend;\n"
        "type TBase = class\nend;\n"
        "type TNumber = Integer;\n"
        "const Limit = 10;\n"
        "var R: TRow; D: TDyn; N: TNumber; Inline: array[0..1] of Integer;\n"
        "function Twice(var A: Integer; const B: String): Integer;\nbegin Result := A * 2; end;\n"
        "procedure Nop;\nbegin end;\n"));
    // Stops here on a compile message, since missing symbols would make the cases below fail for
    // the wrong reason. The streamed part is evaluated just on failure, so front() isn't called on
    // an empty list.
    ASSERT_TRUE(program->Messages().empty()) << program->Messages().front().AsInfo().toStdString();
    // An empty scope searches the script's top level, any other the members of that record or
    // class. Clear and Strings are found through TBox although TStringList declares them, so the
    // member search includes the ancestors. A name that isn't found gives null.
    const auto find = [&](const char* scope, const char* name) -> const TSymbol* {
        if (!*scope)
            return program->Table().Find(QLatin1String(name));
        auto* cls = dynamic_cast<const TStructSymbol*>(program->Table().Find(QLatin1String(scope)));
        return cls ? cls->Members().Find(QLatin1String(name)) : nullptr;
    };
    const TScriptProgram& p = *program;
    // Host routines live in the table of their unit, and the unit is itself a symbol of the
    // program's table. The first unit that knows the name supplies the symbol.
    const auto unitSymbol = [&](const char* name) -> const TSymbol* {
        for (const TSymbol* s : p.Table().Symbols())
            if (auto* u = dynamic_cast<const TUnitSymbol*>(s))
                if (const TSymbol* f = u->Table().Find(QLatin1String(name)))
                    return f;
        return nullptr;
    };
    // A constant is shown as a var, and a variable of an alias type shows the type behind it, so N
    // is an Integer although it was declared as TNumber. In a parameter list var is kept and const
    // is dropped. TObject has no ancestor to name and is shown with its own name in the brackets.
    const std::pair<const TSymbol*, const char*> cases[] = {
        {find("", "TPoint"), "type TPoint: record;"},
        {find("", "TRow"), "type TRow: array[1 .. 3] of String;"},
        {find("", "TDyn"), "type TDyn: array of Float;"},
        {find("", "TBox"), "type TBox: class(TStringList);"},
        {find("", "TBase"), "type TBase: class(TObject);"},
        {p.SystemTable().Find(QStringLiteral("TObject")), "type TObject: class(TObject);"},
        {find("", "TNumber"), "type TNumber;"},
        {p.SystemTable().Find(QStringLiteral("Integer")), "type Integer;"},
        {find("", "Limit"), "var Limit: Integer;"},
        {find("", "R"), "var R: array[1 .. 3] of String;"},
        {find("", "D"), "var D: array of Float;"},
        {find("", "Inline"), "var Inline: array[0 .. 1] of Integer;"},
        {find("", "N"), "var N: Integer;"},
        {find("TPoint", "X"), "var X: Integer;"},
        {find("TBox", "FSize"), "var FSize: Integer;"},
        {find("TBox", "Size"), "property Size: Integer;"},
        {find("TBox", "Width"), "property Width: Integer;"},
        {find("TBox", "Strings"), "property Strings [Index: Integer]: String;"},
        {find("", "Twice"), "function Twice (var A: Integer; B: String): Integer;"},
        {find("", "Nop"), "procedure Nop;"},
        {find("TBox", "Clear"), "procedure Clear;"},
        {unitSymbol("LoadFile"), "function LoadFile (RemoteFileName: String; var ResultLocalFileName: String): Boolean;"},
        {unitSymbol("UpdateIsOK"), "procedure UpdateIsOK;"},
        {unitSymbol("GetUpdateDir"), "function GetUpdateDir: String;"},
        {find("", "TestUnitIsNotHere"), nullptr},
    };
    for (const auto& [symbol, hint] : cases) {
        // A null text marks a name that must not be found, which shows that the lookup can fail
        // and that the other cases aren't passing by accident.
        if (!hint) {
            EXPECT_EQ(symbol, nullptr);
            continue;
        }
        ASSERT_TRUE(symbol) << hint;
        EXPECT_EQ(SymbolItemHint(symbol), QString::fromUtf8(hint));
    }
    const TSymbol* unit = p.Table().Find(QStringLiteral("UnitMassUpdate"));
    ASSERT_TRUE(unit);
    // A unit has neither a kind word nor a signature of its own; this fallback doesn't reach the
    // completion list, which leaves units out.
    EXPECT_EQ(SymbolKindWord(unit), QStringLiteral("unknown"));
    EXPECT_EQ(SymbolSignature(unit), QStringLiteral(";"));
}

TEST(DWSHelpSelection, CompareTextFoldsOnlyAsciiLetters)
{
    EXPECT_EQ(CompareText(QStringLiteral("abc"), QStringLiteral("ABC")), 0);
    // When one text begins the other, the shorter sorts first.
    EXPECT_LT(CompareText(QStringLiteral("Trim"), QStringLiteral("TrimLeft")), 0);
    // "_" lies between the upper- and lower-case letters: after folding it
    // sorts after every letter.
    EXPECT_GT(CompareText(QStringLiteral("a_b"), QStringLiteral("AZB")), 0);
    // Letters outside ASCII aren't folded, so the two cases of one Cyrillic letter remain
    // different.
    EXPECT_NE(CompareText(QStringLiteral("я"), QStringLiteral("Я")), 0);
}

TEST_F(DWSHelpContext, SelectionFollowsTheTypedWord)
{
    const TCaretText t = caretText("var L: TStringList;\nL.|");
    TCompletionList list;
    ASSERT_TRUE(list.Fill(engine, t.lines, t.line, t.column, true));
    const QStringList all = names(list.Items());
    // The first item that begins with the typed word is chosen, ignoring case: "c" gives ClassName
    // and "In" gives IndexOf, which sorts before Insert. When nothing matches, as with "Zz" or
    // with "Text1", which is longer than the item Text, the first item is chosen instead.
    const std::pair<const char*, const char*> cases[] = {
        {"L.", "Add"}, {"L.c", "ClassName"}, {"L.CO", "Count"}, {"L.cr", "Create"}, {"L.In", "IndexOf"},
        {"L.ins", "Insert"}, {"L.t", "Text"}, {"L.Zz", "Add"}, {"L.Text1", "Add"}, {"x := L.s", "SaveToFile"},
    };
    for (const auto& [line, selected] : cases) {
        // BestItem gets the line up to the caret and finds the typed word in it, so "x := L.s"
        // works like "L.s".
        const int best = list.BestItem(QString::fromUtf8(line));
        ASSERT_GE(best, 0) << line;
        EXPECT_EQ(all[best], QString::fromUtf8(selected)) << line;
    }
    // With no items there is no first one to fall back on, so the result is -1.
    EXPECT_EQ(SyncSelection({}, QStringLiteral("a")), -1);
}

TEST_F(DWSHelpContext, SelectionBisectionFindsTheFirstOfManyMatches)
{
    // Every item but the last begins with "S": the bisection lands in the
    // middle and must step back to the first.
    QString text = QStringLiteral("var ");
    // The numbers are padded to two digits, so S00 to S39 are declared in sorted order. The
    // bisection needs that, and it makes an item's index equal to its number.
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("S%1, ").arg(i, 2, 10, QLatin1Char('0'));
    text += QStringLiteral("Z: Integer;\n");
    const auto program = engine.Compile(text);
    std::vector<const TSymbol*> items;
    for (const TSymbol* s : program->Table().Symbols())
        if (!dynamic_cast<const TUnitSymbol*>(s))
            items.push_back(s);
    ASSERT_EQ(items.size(), 41u);
    EXPECT_EQ(SyncSelection(items, QStringLiteral("s")), 0);
    // S30 is the first of the ten names that begin with "S3".
    EXPECT_EQ(SyncSelection(items, QStringLiteral("S3")), 30);
    EXPECT_EQ(SyncSelection(items, QStringLiteral("z")), 40);
    // The names end at S39, so nothing begins with "S4" and the result is the first item, not the
    // nearest one.
    EXPECT_EQ(SyncSelection(items, QStringLiteral("S4")), 0);
}

// ---- argument hint ----

TEST_F(DWSHelpContext, ArgumentHints)
{
    const char* const declarations = "var L: TStringList; F, S: String;\n"
                                     "type TBox = class(TStringList)\n  function Scaled(K: Float): TStringList;\nend;\n"
                                     "var B: TBox;\n";
    struct TCase
    {
        const char* text;
        // The parameters as name and type, joined by a bar. The var of a parameter isn't shown
        // here, unlike in an item's hint.
        const char* parameters; // "" when no hint
        int bold;
    };
    // The commas of a closed inner call don't count, so after StrToIntDef(S, 1) and a comma the
    // caret is at parameter 3 of IniGetInt. While the inner call is open the hint is for
    // StrToIntDef. A name that can't be called, such as the variable L, and an unknown one give no
    // hint.
    const TCase cases[] = {
        {"LoadFile(|", "RemoteFileName: String|ResultLocalFileName: String", 0},
        {"if LoadFile('/usr/a.ini', |", "RemoteFileName: String|ResultLocalFileName: String", 1},
        {"if LoadFile('a,(b', |", "RemoteFileName: String|ResultLocalFileName: String", 1},
        {"if LoadFile('a''(', |", "RemoteFileName: String|ResultLocalFileName: String", 1},
        {"IniGetInt(F, 'S', StrToIntDef(S, 1), |", "FileName: String|Section: String|KeyIdent: String|Default: Integer", 3},
        {"IniGetInt(F, 'S', StrToIntDef(S, |", "S: String|Default: Integer", 1},
        {"IniSetStr(F,\n  'Sec', // a, (b\n  'Key', |", "FileName: String|Section: String|KeyIdent: String|Value: String", 3},
        {"L.Add(|", "S: String", 0},
        {"L.Strings[|", "Index: Integer", 0},
        {"B.Scaled(|", "K: Float", 0},
        // The call text stops at the first closing bracket that balances it.
        {"B.Scaled(2).Insert(0, |", "", -1},
        {"x := Copy(|", "S: String|Index: Integer|Count: Integer", 0},
        {"Inc(|", "X: Integer|N: Integer", 0},
        {"Nothing.Add(|", "", -1},
        {"S.Length(|", "", -1},
        {"L(|", "", -1},
        {"LoadFile('a', S)|", "", -1},
    };
    for (const TCase& c : cases) {
        const TCaretText t = caretText((QByteArray(declarations) + c.text).constData());
        TArgHint hint;
        const bool prepared = hint.Prepare(engine, t.lines, t.line, t.column);
        EXPECT_EQ(prepared, *c.parameters != 0) << c.text;
        QStringList texts;
        int bold = -1;
        for (const TArgHintSegment& s : hint.Segments()) {
            // Segments that aren't parameters are the separators between them, and these stay
            // plain even next to the bold parameter.
            if (!s.Parameter) {
                EXPECT_EQ(s.Text, QStringLiteral("; "));
                EXPECT_FALSE(s.Bold);
                continue;
            }
            if (s.Bold)
                bold = int(texts.size());
            texts << s.Text;
        }
        EXPECT_EQ(texts.join(u'|'), QString::fromUtf8(c.parameters)) << c.text;
        EXPECT_EQ(bold, c.bold) << c.text;
    }
}

TEST_F(DWSHelpContext, HintFollowsTheCaretWithinTheSameCall)
{
    QStringList lines {QStringLiteral("var S: String;"), QStringLiteral("LoadFile(")};
    TArgHint hint;
    // Column 9 is just behind the opening parenthesis. Prepare has to come first: it needs the
    // engine to find the routine, while Update gets just the text and the caret and compares the
    // call with the prepared one.
    ASSERT_TRUE(hint.Prepare(engine, lines, 1, 9));
    EXPECT_EQ(hint.Line(), 1);
    EXPECT_EQ(hint.ParameterIndex(), 0);
    lines[1] = QStringLiteral("LoadFile('a', S");
    EXPECT_TRUE(hint.Update(lines, 1, 15));
    EXPECT_EQ(hint.ParameterIndex(), 1);
    // The same call typed in another case is still the same call.
    lines[1] = QStringLiteral("loadfile('a', S");
    EXPECT_TRUE(hint.Update(lines, 1, 15));
    // After the closing parenthesis, or on another line, the hint goes.
    lines[1] = QStringLiteral("LoadFile('a', S)");
    EXPECT_FALSE(hint.Update(lines, 1, 16));
    // The parenthesis is taken off again, so the call is open and the next line continues it. The
    // hint is given up all the same, because the caret has left the line it was prepared for.
    lines[1] = QStringLiteral("LoadFile('a', S");
    lines << QStringLiteral("  , ");
    EXPECT_FALSE(hint.Update(lines, 2, 4));
    // Clears the stored call as well as the position, so nothing of the old routine remains to be
    // matched or drawn.
    hint.Reset();
    EXPECT_FALSE(hint.IsPrepared());
    EXPECT_EQ(hint.Line(), -1);
    EXPECT_EQ(hint.ParameterIndex(), -1);
    EXPECT_TRUE(hint.CallText().isEmpty());
    EXPECT_TRUE(hint.Parameters().empty());
}

TEST(DWSHelpHintSize, WidthCountsEachParameterWithACommaThenTen)
{
    const std::vector<TArgHintSegment> segments = {
        {QStringLiteral("A: String"), false, true}, {QStringLiteral("; "), false, false}, {QStringLiteral("B: Integer"), true, true}};
    // Bold text is drawn wider; the separators do not count, ", " does.
    const TTextWidth width = [](const QString& text, bool bold) { return int(text.size()) * (bold ? 7 : 6); };
    const QSize size = ArgHintSize(segments, width, 13);
    // The plain parameter takes 9 * 6 = 54, the bold one 10 * 7 = 70, each followed by a comma and
    // a space of 12 measured as plain text, and the fixed 10 brings the sum to 158. The last
    // parameter has its comma counted too.
    EXPECT_EQ(size.width(), 9 * 6 + 2 * 6 + 10 * 7 + 2 * 6 + 10);
    EXPECT_EQ(size.height(), 17);
    // Without segments the fixed parts remain: a width of 10, and a height of the line height 13
    // plus 4.
    EXPECT_EQ(ArgHintSize({}, width, 13), QSize(10, 17));
}

TEST(DWSHelpPlacement, WindowsStayOnTheirMonitor)
{
    // The second monitor covers x from 1920 to 3200 and is 56 lower in height than the first, so
    // the cases can tell which monitor supplied which edge.
    const QList<QRect> two = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    struct TCase
    {
        QPoint point;
        QList<QRect> monitors;
        QPoint placed;
    };
    // The window is 350 by 100 and the line height 16. At (3000, 1000) it would end at 3350, so x
    // becomes 3200 - 350 = 2850; with the line it would reach down to 1116, so y becomes 1080 -
    // 116 = 964. An empty list of monitors leaves the point as it is.
    const TCase cases[] = {
        {{100, 100}, two, {100, 100}},
        // Near the right edge of the first monitor: moved left.
        {{1800, 100}, two, {1920 - 350, 100}},
        // On the second monitor: its right edge holds x; the first monitor's
        // bottom is the first beyond y and holds y, a line higher.
        {{3000, 1000}, two, {3200 - 350, 1080 - 100 - 16}},
        // The right edge is left + width: a window that fits exactly stays.
        {{1920 - 350, 1080 - 116}, two, {1920 - 350, 1080 - 116}},
        // Beyond every monitor: the last one holds it.
        {{5000, 2000}, two, {3200 - 350, 1024 - 116}},
        {{5000, 2000}, {}, {5000, 2000}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(PlaceOnMonitors(c.point, QSize(350, 100), c.monitors, 16), c.placed) << c.point.x() << "," << c.point.y();
}

} // namespace
