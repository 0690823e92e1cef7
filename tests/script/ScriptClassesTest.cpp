// The unit "Classes": string lists, Variant containers and file access.

#include "Cp1251.h"
#include "QtTestPrinters.h"
#include "ScriptTestUnit.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Traced by hand, the string list goes from b, a to c, b, a, so L[0] + L[2] is "ca". After L[1]
// becomes 'B', IndexOf('b') still finds it at 1, and Sort puts a before B, because both ignore
// case.
TEST(ScriptClasses, Containers)
{
    // A final line end adds no empty entry, so the split text gives 4 strings, not 5. The number 1
    // and the string '1' are separate keys of THashtable, hence its count of 2.
    ExpectOutputs({
        {"string list",
         "var L: TStringList;\nL := TStringList.Create;\nOut(L.Add('b'));\nL.Add('a');\nL.Insert(0, 'c');\nOut(L.Count);\n"
         "Out(L[0] + L.Strings[2]);\nL[1] := 'B';\nOut(L.IndexOf('b'));\nL.Sort;\nOut(L.Text);\nL.Delete(0);\nOut(L.Count);\nL.Clear;\nOut(L.Count);",
         "0|3|ca|1|a\r\nB\r\nc\r\n|2|0"},
        {"text splits at any line end",
         "var L: TStringList;\nL := TStringList.Create;\nL.Text := 'a'#13#10'b'#10'c'#13'd'#13#10;\nOut(L.Count);\nOut(L[3]);",
         "4|d"},
        {"list of variants",
         "var L: TList;\nL := TList.Create;\nL.Add(1); L.Add('two'); L.Add(L);\nOut(L.Count); Out(L[1]); Out(L.Items[2]);\nL[0] := 5;\nOut(L[0] + 1);\nOut(L.Remove('two')); Out(L.IndexOf(5));",
         "3|two|TList|6|1|0"},
        {"stack and queue",
         "var S: TStack; Q: TQueue;\nS := TStack.Create; Q := TQueue.Create;\nS.Push(1); S.Push(2); Q.Push(1); Q.Push(2);\nOut(S.Peek); Out(S.Pop); Out(S.Count); Out(Q.Pop); Out(Q.Peek);",
         "2|2|1|1|2"},
        {"hashtables",
         "var H: THashtable; I: TIntegerHashtable; S: TStringHashtable;\nH := THashtable.Create; I := TIntegerHashtable.Create; S := TStringHashtable.Create;\n"
         "H.Put(1, 'int'); H.Put('1', 'str');\nOut(H.Count); Out(H.Get(1)); Out(H.Get('1')); Out(H.HasKey(2));\n"
         "I.Put(7, 'seven'); S.Put('k', 3.5);\nOut(I.Get(7)); Out(S.Get('k')); S.Remove('k'); Out(S.HasKey('k')); Out(S.Count);",
         "2|int|str|False|seven|3,5|False|0"},
    });
}

// The upper bound in the message is the count less one, so an empty container reports 0..-1. Pop
// on an empty stack reports index 0 in the same form.
TEST(ScriptClasses, ContainerFaults)
{
    ExpectRunMessages({
        {"var L: TStringList;\nL := TStringList.Create;\nOut(L[0]);", "Ошибка при выполнении: Индекс 0 вне границ 0..-1 [строка: 3, столбец: 6]"},
        {"var S: TStack;\nS := TStack.Create;\nOut(S.Pop);", "Ошибка при выполнении: Индекс 0 вне границ 0..-1 [строка: 3, столбец: 7]"},
        {"var L: TList;\nL := TList.Create;\nL.Delete(1);", "Ошибка при выполнении: Индекс 1 вне границ 0..-1 [строка: 3, столбец: 3]"},
    });
}

TEST(ScriptClasses, FilesNeedAccessAndUseWindows1251WithCrLf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    // arg() replaces both %1 marks, so the script saves to and loads from the same path.
    const QString script = QStringLiteral(
        "var L: TStringList;\nL := TStringList.Create;\nL.Add('Привет');\nL.Add('b');\nL.SaveToFile('%1');\n"
        "L.Clear;\nL.LoadFromFile('%1');\nOut(L.Count);\nOut(L[0]);").arg(path);
    // The run without access must come first: the check that no file exists would fail once the
    // allowed run has written it.
    TScriptOutcome denied = RunScript(script);
    EXPECT_EQ(denied.runMessage(),
              QStringLiteral("Ошибка при выполнении: Не удалось записать файл: %1. [строка: 5, столбец: 3]").arg(path));
    EXPECT_FALSE(QFile::exists(path));

    TScriptExecuteOptions options;
    options.FileAccess = true;
    const TScriptOutcome allowed = RunScript(script, options);
    EXPECT_EQ(allowed.runMessage(), QString());
    EXPECT_EQ(allowed.out, (QStringList {QStringLiteral("2"), QStringLiteral("Привет")}));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is opened without text translation, so the raw bytes are compared: 6 + 2 for the
    // first line and 1 + 2 for the second, with CR LF after the last line too.
    EXPECT_EQ(f.readAll(), Encode1251(u"Привет\r\nb\r\n"));

    // Access stays granted here, so the message comes from the absent file and not from a refusal.
    const QString missing = dir.filePath(QStringLiteral("none.txt"));
    EXPECT_EQ(RunScript(QStringLiteral("var L: TStringList;\nL := TStringList.Create;\nL.LoadFromFile('%1');").arg(missing), options)
                  .runMessage(),
              QStringLiteral("Ошибка при выполнении: Не удалось загрузить файл: %1. [строка: 3, столбец: 3]").arg(missing));
}

} // namespace
