// Faulty scripts give exactly one message with the position of what is at
// fault.

#include "QtTestPrinters.h"
#include "ScriptTestUnit.h"

#include <gtest/gtest.h>

namespace {

// Both members point at string literals, so a case owns nothing and can be copied freely. The text
// holds Cyrillic and has to be read as UTF-8.
struct TCase
{
    const char* script;
    // The full expected text, including the prefix that tells syntax faults from other faults and
    // the position, counted from 1.
    const char* message;
};

const TCase kFaults[] = {
    // syntax
    {"X := 1", "Ошибка: Неизвестное имя \"X\" [строка: 1, столбец: 1]"},
    {"var X: Integer;\nX := 1\nX := 2;", "Синтаксическая ошибка: Ожидается \";\" [строка: 3, столбец: 1]"},
    {"var X: Integer;\nX := (1 + 2;", "Синтаксическая ошибка: Ожидается \")\" [строка: 2, столбец: 12]"},
    {"var X: Integer;\nX := (1 + 2", "Синтаксическая ошибка: Ожидается \")\" [строка: 2, столбец: 12]"},
    {"var : Integer;", "Синтаксическая ошибка: Ожидается идентификатор [строка: 1, столбец: 5]"},
    {"var X: Integer;\nX := ;", "Синтаксическая ошибка: Ожидается выражение [строка: 2, столбец: 6]"},
    {"var X: Integer;\r\nX := 1 ! 2;", "Синтаксическая ошибка: Недопустимый символ \"!\" [строка: 2, столбец: 8]"},
    {"var X: Integer;\rX := 1 ?", "Синтаксическая ошибка: Недопустимый символ \"?\" [строка: 2, столбец: 8]"},
    {"var S: String;\nS := 'abc;", "Синтаксическая ошибка: Незавершенная строка [строка: 2, столбец: 6]"},
    {"var S: String;\n  { comment\n\n", "Синтаксическая ошибка: Незавершенный комментарий [строка: 2, столбец: 3]"},
    {"(* open", "Синтаксическая ошибка: Незавершенный комментарий [строка: 1, столбец: 1]"},
    {"{$I x.inc}", "Синтаксическая ошибка: Не поддерживается: \"{$\" [строка: 1, столбец: 1]"},
    {"unit A;", "Синтаксическая ошибка: Не поддерживается: \"unit\" [строка: 1, столбец: 1]"},
    {"var X: Integer;\nwith X do ;", "Синтаксическая ошибка: Не поддерживается: \"with\" [строка: 2, столбец: 1]"},
    {"goto L;", "Синтаксическая ошибка: Не поддерживается: \"goto\" [строка: 1, столбец: 1]"},
    {"var B: Boolean;\nB := 1 in [1];", "Синтаксическая ошибка: Не поддерживается: \"in\" [строка: 2, столбец: 8]"},
    {"var X: Integer;\nX := @X;", "Синтаксическая ошибка: Не поддерживается: \"@\" [строка: 2, столбец: 6]"},
    {"type P = ^Integer;", "Синтаксическая ошибка: Не поддерживается: \"^\" [строка: 1, столбец: 10]"},
    {"var C: Char;", "Синтаксическая ошибка: Не поддерживается: \"Char\" [строка: 1, столбец: 8]"},
    {"type T = (A, B);", "Синтаксическая ошибка: Не поддерживается: \"(\" [строка: 1, столбец: 10]"},
    {"type T = 1..5;", "Синтаксическая ошибка: Не поддерживается: \"..\" [строка: 1, столбец: 10]"},
    {"type T = set of Integer;", "Синтаксическая ошибка: Не поддерживается: \"set\" [строка: 1, столбец: 10]"},
    {"procedure P(A: Integer = 1); begin end;", "Синтаксическая ошибка: Не поддерживается: \"=\" [строка: 1, столбец: 24]"},
    {"procedure P; forward;", "Синтаксическая ошибка: Не поддерживается: \"forward\" [строка: 1, столбец: 14]"},
    {"procedure P; overload; begin end;", "Синтаксическая ошибка: Не поддерживается: \"overload\" [строка: 1, столбец: 14]"},
    {"procedure P;\nprocedure Q; begin end;\nbegin end;",
     "Синтаксическая ошибка: Не поддерживается: \"procedure\" [строка: 2, столбец: 1]"},
    {"type T = class\n  constructor Create;\nend;",
     "Синтаксическая ошибка: Не поддерживается: \"constructor\" [строка: 2, столбец: 3]"},
    {"type T = class\n  procedure M; virtual;\nend;",
     "Синтаксическая ошибка: Не поддерживается: \"virtual\" [строка: 2, столбец: 16]"},
    {"type T = class\n  class procedure M;\nend;", "Синтаксическая ошибка: Не поддерживается: \"class\" [строка: 2, столбец: 3]"},
    {"var I: Integer;\nfor I in [1] do ;", "Синтаксическая ошибка: Не поддерживается: \"in\" [строка: 2, столбец: 7]"},
    {"var X: Integer;\nX := 99999999999999999999;", "Синтаксическая ошибка: Число вне допустимого диапазона [строка: 2, столбец: 6]"},
    {"var X: Integer;\nX := $10000000000000000;", "Синтаксическая ошибка: Число вне допустимого диапазона [строка: 2, столбец: 6]"},
    {"var F: Float;\nF := 1E999;", "Синтаксическая ошибка: Число вне допустимого диапазона [строка: 2, столбец: 6]"},
    {"var S: String;\nS := 'a'#256;", "Синтаксическая ошибка: Число вне допустимого диапазона [строка: 2, столбец: 9]"},
    // checks
    {"var X: Integer;\nvar x: String;", "Ошибка: Имя \"x\" уже объявлено [строка: 2, столбец: 5]"},
    {"var X: Integer;\nX := 'a';", "Ошибка: Несовместимые типы: Integer и String [строка: 2, столбец: 6]"},
    {"var X: Integer;\nX := 1 + 'a';", "Ошибка: Несовместимые типы: Integer и String [строка: 2, столбец: 8]"},
    {"var S: string;\nS := 1.5;", "Ошибка: Несовместимые типы: String и Float [строка: 2, столбец: 6]"},
    {"if 1 then ;", "Ошибка: Несовместимые типы: Boolean и Integer [строка: 1, столбец: 4]"},
    {"Out(1, 2);", "Ошибка: Неверное число аргументов \"Out\" [строка: 1, столбец: 1]"},
    {"Out;", "Ошибка: Неверное число аргументов \"Out\" [строка: 1, столбец: 1]"},
    {"var S: String;\nDelete('abc', 1, 1);", "Ошибка: Ожидается переменная [строка: 2, столбец: 8]"},
    {"const C = 1;\nC := 2;", "Ошибка: Ожидается переменная [строка: 2, столбец: 1]"},
    {"Break;", "Ошибка: \"Break\" вне цикла [строка: 1, столбец: 1]"},
    {"procedure P; begin continue; end;", "Ошибка: \"continue\" вне цикла [строка: 1, столбец: 20]"},
    {"Out(Foo.Bar);", "Ошибка: Неизвестное имя \"Foo\" [строка: 1, столбец: 5]"},
    {"var L: TStringList;\nL.Bogus;", "Ошибка: Неизвестное имя \"Bogus\" [строка: 2, столбец: 3]"},
    {"var X: Integer;\nX := 1;\nX;", "Синтаксическая ошибка: Ожидается \":=\" [строка: 3, столбец: 2]"},
};

// Names match without regard to case, so x after X is a duplicate, while the message keeps the
// spelling used at the place of the fault. In a type conflict the message names the expected type
// first, as in Boolean and Integer for "if 1". The hexadecimal literal in the table is 2 to the
// power 64, the first value that needs more than 64 bits.
TEST(ScriptCompile, FaultsGiveTheirMessageAndPosition)
{
    for (const TCase& c : kFaults) {
        const TScriptOutcome o = RunScript(QString::fromUtf8(c.script));
        // The whole message is compared, so a change of wording, prefix or column fails the case.
        // The script is streamed because the cases have no names, and the loop goes on to the next
        // case after a failure.
        EXPECT_EQ(o.compileMessage, QString::fromUtf8(c.message)) << c.script;
    }
}

TEST(ScriptCompile, NestingBeyondTheLimitIsRefused)
{
    // The parentheses are balanced and the expression is valid, which leaves depth as the only
    // reason to refuse it.
    const QString deep = QStringLiteral("var X: Integer;\nX := ") + QString(300, u'(') + u'1' + QString(300, u')') + u';';
    const TScriptOutcome o = RunScript(deep);
    // The prefix stops after the line number, so this check does not depend on the exact column,
    // which follows from the limit.
    EXPECT_TRUE(o.compileMessage.startsWith(QStringLiteral("Синтаксическая ошибка: Слишком глубокая вложенность [строка: 2")))
        << o.compileMessage.toStdString();
    // The lower side of the limit: 150 levels have to compile, so the limit cannot be reduced
    // below that without failing here.
    const QString fine = QStringLiteral("var X: Integer;\nX := ") + QString(150, u'(') + u'1' + QString(150, u')') + u';';
    EXPECT_EQ(RunScript(fine).compileMessage, QString());
    // A chain of operators nests the tree as parentheses do.
    QString chain = QStringLiteral("var X: Integer;\nX := X");
    // Each pass adds one operator, so 300 operators build a deep tree from text that has no
    // parentheses. A limit that counted only brackets would let it through.
    for (int i = 0; i < 300; ++i)
        chain += QStringLiteral(" + X");
    EXPECT_TRUE(RunScript(chain + u';').compileMessage.contains(QStringLiteral("Слишком глубокая вложенность")));
}

// Forms that nest without end, each 100,000 deep: the compiler refuses them
// with its message at the level where the limit is passed, and the next
// script compiles and runs.
TEST(ScriptCompile, DeepNestingOfEveryFormIsRefusedWithItsPosition)
{
    // Far more levels than a recursive parser can be expected to descend on a native stack, so the
    // refusal has to come on the way down and not after the whole form has been read.
    constexpr int kDeep = 100000;
    auto repeated = [](const char* text, int n) { return QString::fromUtf8(text).repeated(n); };
    // Each script is well formed apart from its depth. Indexing a one-character string gives such
    // a string again, and field N of T is itself a T, so both chains could go on without a type
    // fault.
    const struct
    {
        // Used only in the failure text, since printing a script of several hundred thousand
        // characters would bury the message.
        const char* form;
        QString script;
    } cases[] = {
        {"parentheses", QStringLiteral("var X: Integer;\nX := ") + repeated("(", kDeep) + u'1' + repeated(")", kDeep) + u';'},
        {"begin", QStringLiteral("var X: Integer;\nif True then ") + repeated("begin ", kDeep) + QStringLiteral("X := 1") + repeated(" end", kDeep) + u';'},
        {"unary operators", QStringLiteral("var X: Integer;\nX := ") + repeated("-", kDeep) + QStringLiteral("1;")},
        {"index chain", QStringLiteral("var S: String;\nS := 'a';\nS := S") + repeated("[1]", kDeep) + u';'},
        {"index list", QStringLiteral("var S: String;\nS := 'a';\nS := S[1") + repeated(", 1", kDeep) + QStringLiteral("];")},
        {"member chain", QStringLiteral("type T = class\n  N: T;\nend;\nvar A: T;\nA := A") + repeated(".N", kDeep) + u';'},
        {"array types", QStringLiteral("var A: ") + repeated("array of ", kDeep) + QStringLiteral("Integer;")},
        {"record types", QStringLiteral("var A: ") + repeated("record F: ", kDeep) + QStringLiteral("Integer") + repeated("; end", kDeep) + u';'},
        {"array literals", QStringLiteral("var X: Integer;\nX := Length(") + repeated("[", kDeep) + repeated("]", kDeep) + QStringLiteral(");")},
    };
    for (const auto& c : cases) {
        const TScriptOutcome o = RunScript(c.script);
        EXPECT_TRUE(o.compileMessage.startsWith(QStringLiteral("Синтаксическая ошибка: Слишком глубокая вложенность [строка: ")))
            << c.form << ": " << o.compileMessage.toStdString();
    }
    // Guards against state left behind by a refusal, such as a depth counter that was not reset.
    // This script uses parentheses itself, so a stale depth would show as a compile message
    // instead of 7.
    const TScriptOutcome after = RunScript(QStringLiteral("Out(1 + (2 * 3));"));
    EXPECT_EQ(after.compileMessage, QString());
    EXPECT_EQ(after.out, QStringList {QStringLiteral("7")});
    // Where the limit is passed: the 202nd parenthesis of the first case.
    const TScriptOutcome parens = RunScript(cases[0].script);
    // The text "X := " fills columns 1 to 5, so column 205 holds the 200th parenthesis. A change
    // of the limit, or of where depth is counted, moves this number.
    EXPECT_EQ(parens.compileMessage, QStringLiteral("Синтаксическая ошибка: Слишком глубокая вложенность [строка: 2, столбец: 205]"));
}

TEST(ScriptCompile, ProgramFormsAndClosingBlock)
{
    const TScriptOutcome o = RunScript(QStringLiteral(
        "program Demo;\nuses Classes, StringFunctions;\nvar I: Integer;\nI := 1;\nbegin\n  Out(I);\nend.\nanything after the end"));
    EXPECT_EQ(o.compileMessage, QString());
    EXPECT_EQ(o.out, QStringList {QStringLiteral("1")});
    // Names in the uses clause are checked, and the position is that of the unit name, not of the
    // word uses.
    EXPECT_EQ(RunScript(QStringLiteral("uses Nowhere;")).compileMessage,
              QStringLiteral("Ошибка: Неизвестное имя \"Nowhere\" [строка: 1, столбец: 6]"));
}

} // namespace
