// What scripts compute: operators, strings, statements, routines, records,
// arrays, classes and exceptions.

#include "QtTestPrinters.h"
#include "ScriptTestUnit.h"

#include <gtest/gtest.h>

namespace {

// Integers have 64 bits and wrap: the largest value plus 1 gives the smallest, and $100000000
// squared is 2 to the power 64, which leaves 0. Division truncates toward zero and mod takes the
// sign of the dividend: -7 is -3 * 2 - 1. The smallest value div -1 has no 64-bit quotient. The
// same division in C++ is undefined and can stop the process, so it needs its own handling and
// here yields the smallest value again.
TEST(ScriptExecute, IntegerEdges)
{
    // Shift counts are taken modulo 64, so shl 65 acts as shl 1. shr fills with zeros: -1 shr 60
    // keeps four one bits, 15. In X := X + F the left operand is read before F sets X to 100, so
    // the sum is 5 + 1 and not 101. An update in place must keep that order. not binds tighter
    // than and: read the other way, not True and False would be True.
    ExpectOutputs({
        {"wraps", "var X: Integer;\nX := $7FFFFFFFFFFFFFFF;\nX := X + 1;\nOut(X);\nOut(X - 1);", "-9223372036854775808|9223372036854775807"},
        {"multiply wraps", "var X: Integer;\nX := $100000000;\nOut(X * X);", "0"},
        {"div mod truncate", "Out(-7 div 2); Out(-7 mod 2); Out(7 div -2); Out(7 mod -2);", "-3|-1|-3|1"},
        {"min div -1", "var X: Integer;\nX := $8000000000000000;\nOut(X div -1); Out(X mod -1);", "-9223372036854775808|0"},
        {"shifts", "Out(1 shl 64); Out(1 shl 65); Out(-1 shr 60); Out(-8 shr 1);", "1|2|15|9223372036854775804"},
        {"bitwise", "Out(12 and 10); Out(12 or 10); Out(12 xor 10); Out(not 0);", "8|14|6|-1"},
        {"hex", "Out($1F); Out($FFFFFFFFFFFFFFFF);", "31|-1"},
        {"added in place", "var X: Integer;\nX := 5;\nX := X + 2;\nX := X - 10;\nOut(X);", "-3"},
        {"a routine changes the variable", "var X: Integer;\nfunction F: Integer; begin X := 100; Result := 1; end;\nX := 5;\nX := X + F;\nOut(X);", "6"},
        {"slash gives float", "Out(7 / 2);", "3,5"},
        {"precedence", "Out(2 + 3 * 4); Out(-2 * 3); Out((2 + 3) * 4); Out(not True and False);", "14|-6|20|False"},
        {"float literals", "Out(1E3); Out(1.5); Out(2.5E-5);", "1000|1,5|2,5E-5"},
        {"abs", "Out(Abs(-5)); Out(Abs(-2.5)); Out(Abs($8000000000000000));", "5|2,5|-9223372036854775808"},
    });
}

// Round sends a half to the even neighbour, so 2.5 gives 2 but 3.5 gives 4, while Trunc drops the
// fraction toward zero for both signs.
TEST(ScriptExecute, RoundTruncAndOutOfRange)
{
    ExpectOutputs({
        {"round halves to even", "Out(Round(2.5)); Out(Round(3.5)); Out(Round(-2.5)); Out(Round(2.6));", "2|4|-2|3"},
        {"trunc", "Out(Trunc(-2.7)); Out(Trunc(2.7));", "-2|2"},
    });
    // 1E19 is above the largest 64-bit integer, about 9.22E18. It has to be caught before the
    // conversion, because converting such a value in C++ is undefined.
    EXPECT_EQ(RunScript(QStringLiteral("Out(Trunc(1E19));")).runMessage(),
              QStringLiteral("Ошибка при выполнении: Число вне допустимого диапазона [строка: 1, столбец: 5]"));
}

// S := S + S + S must use the old value for each part: appending S to itself step by step would go
// ab, abab, abababab. For the same reason S + F gives "ab!" although F sets S to 'x' on the way.
// Ord and Chr work in Windows-1251, where a character outside the code page becomes 63, the
// question mark.
TEST(ScriptExecute, Strings)
{
    // Copy with start 0 acts as if it began at 1 and still takes the full count. A start past the
    // end gives an empty string, and Insert past the end appends. UpperCase and LowerCase change
    // Latin letters only, and the Ansi forms change Cyrillic ones too. The width of IntToHex is a
    // minimum, so -1 shows all 16 digits. StrToFloat reads both comma and point, while output uses
    // the comma. Replacing an empty string leaves the text as it was.
    ExpectOutputs({
        {"literal forms", "Out('a''b'#65#$42);", "a'bAB"},
        {"index", "var S: String;\nS := 'abc';\nOut(S[2]);\nS[2] := 'X';\nOut(S);", "b|aXc"},
        {"compare by code", "Out('B' < 'a'); Out('abc' = 'abc'); Out('ab' < 'abc');", "True|True|True"},
        {"append in place", "var S: String; I: Integer;\nS := '';\nfor I := 1 to 3 do S := S + IntToStr(I) + ',';\nOut(S);", "1,2,3,"},
        {"not an append", "var S, T: String;\nS := 'a'; T := 'b';\nS := T + S + T;\nOut(S);", "bab"},
        {"parts read the old value", "var S: String;\nS := 'ab';\nS := S + S + S;\nOut(S);", "ababab"},
        {"a routine changes it", "var S: String;\nfunction F: String; begin S := 'x'; Result := '!'; end;\nS := 'ab';\nS := S + F;\nOut(S);", "ab!"},
        {"ord chr 1251", "Out(Ord('Я')); Out(Chr(192)); Out(Ord('€')); Out(Ord('中'));", "223|А|136|63"},
        {"copy", "Out(Copy('abcdef', 0, 2)); Out(Copy('abcdef', 5, 10)); Out(Copy('abc', 4, 1)); Out(Copy('abc', 2, 0)); Out(Copy('abc', 3, 1));", "ab|ef|||c"},
        {"pos", "Out(Pos('', 'abc')); Out(Pos('c', 'abc')); Out(Pos('x', 'abc'));", "0|3|0"},
        {"delete insert", "var S: String;\nS := 'abcdef';\nDelete(S, 2, 2);\nOut(S);\nInsert('XY', S, 2);\nOut(S);\nInsert('!', S, 100);\nOut(S);", "adef|aXYdef|aXYdef!"},
        {"trim", "Out('[' + Trim(#9' a '#13) + ']'); Out('[' + TrimLeft('  a ') + ']'); Out('[' + TrimRight(' a  ') + ']');", "[a]|[a ]|[ a]"},
        {"cases", "Out(UpperCase('abcабв')); Out(LowerCase('ABCАБВ')); Out(AnsiUpperCase('abcабв')); Out(AnsiLowerCase('ABCАБВ'));", "ABCабв|abcАБВ|ABCАБВ|abcабв"},
        {"numbers", "Out(IntToStr(-5)); Out(IntToHex(255, 4)); Out(IntToHex(-1, 2)); Out(StrToInt('$1F')); Out(StrToInt('-12')); Out(StrToIntDef('x', 7));", "-5|00FF|FFFFFFFFFFFFFFFF|31|-12|7"},
        {"floats", "Out(FloatToStr(1.5)); Out(StrToFloat('2,5') + StrToFloat('0.5')); Out(FloatToStr(1E20));", "1,5|3|1E20"},
        {"replace", "Out(StringReplace('aXbXc', 'X', '--')); Out(StringReplace('aXbx', 'x', '_')); Out(StringReplace('abc', '', '_'));", "a--b--c|aXb_|abc"},
        {"quoted compare", "Out(QuotedStr('it''s')); Out(CompareText('abc', 'ABD')); Out(SameText('Abc', 'aBC'));", "'it''s'|-1|True"},
        {"format", "Out(Format('%s=%d%%', ['x', 5]));", "x=5%"},
        {"length setlength", "var S: String;\nS := 'abc';\nOut(Length(S));\nSetLength(S, 1);\nOut(S);", "3|a"},
    });
}

// A library call is reported at its name, an index at its bracket and a division at its operator,
// which is why the columns are 5, 6 and 7. Format gives the same message for an unknown specifier
// and for too few arguments.
TEST(ScriptExecute, LibraryFaults)
{
    // The division cases rely on X starting at 0 without an assignment. Division of floats by zero
    // is a fault too and does not give infinity.
    ExpectRunMessages({
        {"Out(StrToInt('12a'));", "Ошибка при выполнении: \"12a\" не является целым числом [строка: 1, столбец: 5]"},
        {"Out(StrToFloat('x'));", "Ошибка при выполнении: \"x\" не является числом [строка: 1, столбец: 5]"},
        {"Out(Format('%x', [1]));", "Ошибка при выполнении: Неверный формат \"%x\" [строка: 1, столбец: 5]"},
        {"Out(Format('%d %d', [1]));", "Ошибка при выполнении: Неверный формат \"%d %d\" [строка: 1, столбец: 5]"},
        {"Out(Chr(256));", "Ошибка при выполнении: Число вне допустимого диапазона [строка: 1, столбец: 5]"},
        {"var S: String;\nS := 'ab';\nOut(S[3]);", "Ошибка при выполнении: Индекс 3 вне границ 1..2 [строка: 3, столбец: 6]"},
        {"var X: Integer;\nOut(1 div X);", "Ошибка при выполнении: Деление на ноль [строка: 2, столбец: 7]"},
        {"var X: Integer;\nOut(1 mod X);", "Ошибка при выполнении: Деление на ноль [строка: 2, столбец: 7]"},
        {"var X: Float;\nOut(1 / X);", "Ошибка при выполнении: Деление на ноль [строка: 2, столбец: 7]"},
        {"var V: Variant;\nvar X: Integer;\nV := 'abc';\nX := V;", "Ошибка при выполнении: Неверное приведение типа [строка: 4, столбец: 6]"},
        {"raise Exception.Create('Плохо');", "Ошибка при выполнении: Плохо [строка: 1, столбец: 1]"},
    });
}

TEST(ScriptExecute, Statements)
{
    ExpectOutputs({
        {"if else", "if 1 < 2 then Out('a') else Out('b');\nif 1 > 2 then Out('c') else Out('d');", "a|d"},
        {"while", "var I: Integer;\nwhile I < 3 do I := I + 1;\nOut(I);", "3"},
        {"repeat", "var I: Integer;\nrepeat Inc(I, 2) until I >= 5;\nOut(I);", "6"},
        {"for down", "var I: Integer;\nfor I := 3 downto 1 do Out(I);\nfor I := 1 to 0 do Out('never');", "3|2|1"},
        {"case", "var I: Integer;\nfor I := 1 to 5 do\n  case I of\n    1, 2: Out('low');\n    3..4: Out('mid');\n  else\n    Out('else');\n  end;",
         "low|low|mid|mid|else"},
        {"case string", "case 'b' of 'a': Out(1); 'b': Out(2); end;", "2"},
        {"break continue", "var I: Integer;\nfor I := 1 to 10 do begin\n  if I = 2 then continue;\n  if I = 4 then break;\n  Out(I);\nend;", "1|3"},
        {"short circuit", "var L: TStringList;\nif (L <> nil) and (L.Count > 0) then Out('x') else Out('nil');", "nil"},
        {"exit ends the script", "Out(1);\nexit;\nOut(2);", "1"},
        {"and or on booleans", "Out(True or False); Out(True xor True);", "True|False"},
    });
}

// Each way out of a try block has to pass through finally first. On break at I = 2 the output
// still gets f2, and the third pass does not start.
TEST(ScriptExecute, FinallyWithFlow)
{
    // exit in a routine leaves only that routine, so "after" is printed, whereas exit at the top
    // ends the script. With raise, the inner finally prints f before the outer handler prints x.
    ExpectOutputs({
        {"break", "var I: Integer;\nfor I := 1 to 3 do\n  try\n    if I = 2 then break;\n    Out(I);\n  finally\n    Out('f' + IntToStr(I));\n  end;",
         "1|f1|f2"},
        {"continue", "var I: Integer;\nfor I := 1 to 2 do\n  try\n    continue;\n    Out('never');\n  finally\n    Out(I);\n  end;", "1|2"},
        {"exit in routine", "procedure P;\nbegin\n  try\n    exit;\n  finally\n    Out('f');\n  end;\n  Out('never');\nend;\nP; Out('after');",
         "f|after"},
        {"exit at top", "try\n  exit;\nfinally\n  Out('f');\nend;\nOut('never');", "f"},
        {"raise", "try\n  try\n    raise Exception.Create('x');\n  finally\n    Out('f');\n  end;\nexcept\n  on E: Exception do Out(E.Message);\nend;",
         "f|x"},
    });
}

// Faults raised by the engine arrive in scripts as class Exception, and E.Message holds the bare
// text without the prefix and position that an uncaught fault shows.
TEST(ScriptExecute, Exceptions)
{
    // A bare raise passes on the same exception, so the outer handler still sees class EMine. A
    // handler accepts its own class and those derived from it: on E: EMine does not take a plain
    // Exception, and the else branch runs.
    ExpectOutputs({
        {"engine errors are catchable",
         "var X: Integer;\ntry\n  X := 1 div X;\nexcept\n  on E: Exception do Out(E.ClassName + ': ' + E.Message);\nend;",
         "Exception: Деление на ноль"},
        {"own class and re-raise",
         "type EMine = class(Exception) end;\ntry\n  try\n    raise EMine.Create('m');\n  except\n    on E: EMine do begin Out('inner'); raise; end;\n  end;\nexcept\n  on E: Exception do Out(E.ClassName + ' ' + E.Message);\nend;",
         "inner|EMine m"},
        {"handler order and else",
         "type EMine = class(Exception) end;\ntry\n  raise Exception.Create('plain');\nexcept\n  on E: EMine do Out('mine');\nelse\n  Out('else');\nend;",
         "else"},
        {"bare except", "try\n  raise Exception.Create('a');\nexcept\n  Out('caught');\nend;", "caught"},
        {"host fault", "try\n  Out(StrToInt('z'));\nexcept\n  on E: Exception do Out(E.Message);\nend;", "\"z\" не является целым числом"},
    });
}

// In the frame case each level adds (N + 1) - N + 0, that is 1, to the result below it, and the
// lowest returns B5, which is 0, so Down(300) is 300. A0 and C9 are read after the inner call
// returns, so a frame that overlapped its caller's would change the sum. The second call shows
// that stack space used before works again.
TEST(ScriptExecute, RoutinesRecordsArrays)
{
    // Records and static arrays are copied on assignment, but dynamic arrays share their elements
    // until SetLength: B[0] := 7 shows in A, while after SetLength(B, 3) writing 8 leaves A[0] at
    // 7. The locals case prints the defaults three times, although the first call fills its
    // variables before it calls itself, so slots must be reset on entry.
    ExpectOutputs({
        {"function result and recursion", "function Fib(N: Integer): Integer;\nbegin\n  if N < 2 then Result := N else Result := Fib(N - 1) + Fib(N - 2);\nend;\nOut(Fib(15));", "610"},
        {"locals start at their defaults on every call",
         "procedure P(Fill: Boolean);\nvar I: Integer; F: Float; B: Boolean; S: String;\nbegin\n  Out(I); Out(F); Out(B); Out(S + '.');\n"
         "  if Fill then begin I := 7; F := 2.5; B := True; S := 'x'; P(False); end;\nend;\nP(True); P(False);",
         "0|0|False|.|0|0|False|.|0|0|False|."},
        {"frames of more slots than one block of the frame stack holds, twice",
         "function Down(N: Integer): Integer;\n"
         "var A0, A1, A2, A3, A4, A5, A6, A7, A8, A9, B0, B1, B2, B3, B4, B5, B6, B7, B8, B9, C0, C1, C2, C3, C4, C5, C6, C7, C8, C9: Integer;\n"
         "begin\n  A0 := N; C9 := N + 1;\n  if N = 0 then Result := B5 else Result := Down(N - 1) + C9 - A0 + C8;\nend;\n"
         "Out(Down(300)); Out(Down(300));",
         "300|300"},
        {"var and const parameters", "procedure Swap(var A, B: Integer);\nvar T: Integer;\nbegin T := A; A := B; B := T; end;\nvar X, Y: Integer;\nX := 1; Y := 2;\nSwap(X, Y);\nOut(X); Out(Y);", "2|1"},
        {"result dropped", "function F: Integer; begin Result := 5; Out('called'); end;\nF;", "called"},
        {"records copy", "type R = record A: Integer; S: String; end;\nvar X, Y: R;\nX.A := 1; X.S := 'x';\nY := X;\nY.A := 2;\nOut(X.A); Out(Y.A); Out(Y.S);", "1|2|x"},
        {"static arrays copy", "type T = array[1..3] of Integer;\nvar A, B: T;\nA[1] := 5;\nB := A;\nB[1] := 6;\nOut(A[1]); Out(B[1]); Out(Low(A)); Out(High(A));", "5|6|1|3"},
        {"dynamic arrays share", "var A, B: array of Integer;\nSetLength(A, 2);\nB := A;\nB[0] := 7;\nOut(A[0]);\nSetLength(B, 3);\nB[0] := 8;\nOut(A[0]); Out(Length(B)); Out(High(B));", "7|7|3|2"},
        {"nested arrays", "var M: array[0..1, 0..1] of Integer;\nM[1, 0] := 3;\nOut(M[1][0]);", "3"},
        {"array of records", "type R = record V: Integer; end;\nvar A: array of R;\nSetLength(A, 2);\nA[1].V := 4;\nOut(A[1].V);", "4"},
        {"alias names the type", "type TNum = Integer;\nvar N: TNum;\nN := 3;\nOut(N + 1);", "4"},
        {"constants", "const N = 2 + 3;\nconst S: String = 'a';\nOut(N * 2); Out(S);", "10|a"},
    });
    // The message quotes the declared bounds, 1..2, and not positions counted from 0.
    EXPECT_EQ(RunScript(QStringLiteral("var A: array[1..2] of Integer;\nA[3] := 1;")).runMessage(),
              QStringLiteral("Ошибка при выполнении: Индекс 3 вне границ 1..2 [строка: 2, столбец: 2]"));
    // A dynamic array that was not given a length has no elements, so even index 0 is outside and
    // the range reads 0..-1.
    EXPECT_EQ(RunScript(QStringLiteral("var A: array of Integer;\nOut(A[0]);")).runMessage(),
              QStringLiteral("Ошибка при выполнении: Индекс 0 вне границ 0..-1 [строка: 2, столбец: 6]"));
}

// With + the operand types decide: the string '12' and the number 1 add to 13, but two strings
// join. '12' > 3 is compared as numbers too.
TEST(ScriptExecute, Variants)
{
    // Assigning to a typed variable converts the value, so the 5 in V becomes the text "5" in S.
    // An object in a Variant prints as its class name and can be assigned back to a variable of
    // its class.
    ExpectOutputs({
        {"string meets number", "var V: Variant;\nV := '12';\nOut(V + 1); Out(V * 2); Out(V > 3);", "13|24|True"},
        {"strings concatenate", "var V, W: Variant;\nV := 'a'; W := 'b';\nOut(V + W);", "ab"},
        {"typed from variant", "var V: Variant; I: Integer; S: String;\nV := 5; I := V; S := V;\nOut(I + 1); Out(S + '!');", "6|5!"},
        {"objects", "var V: Variant; L: TStringList;\nL := TStringList.Create;\nV := L;\nOut(V);\nL := V;\nOut(L.Count);", "TStringList|0"},
    });
}

// B[1] and B.Items[2] reach the same accessors, because the property is marked default. The is and
// as operators go by the class of the object, TB, and not by the declared type of A.
TEST(ScriptExecute, Classes)
{
    // Free on a nil variable does nothing. Free on an object does not clear the variable, so
    // Assigned still gives True afterwards and cannot tell whether the object is alive.
    ExpectOutputs({
        {"fields methods properties",
         "type TCounter = class\n  FCount: Integer;\n  procedure Add(N: Integer);\n  function Twice: Integer;\n  property Count: Integer read FCount write FCount;\nend;\n"
         "procedure TCounter.Add(N: Integer);\nbegin\n  FCount := FCount + N;\nend;\n"
         "function TCounter.Twice: Integer;\nbegin\n  Result := Count * 2;\nend;\n"
         "var C: TCounter;\nC := TCounter.Create;\nC.Add(2); C.Add(3);\nOut(C.Count); Out(C.Twice);\nC.Count := 1;\nOut(C.FCount); Out(C.ClassName);",
         "5|10|1|TCounter"},
        {"default indexed property",
         "type TBox = class\n  FItems: array[0..2] of String;\n  function GetItem(I: Integer): String;\n  procedure SetItem(I: Integer; V: String);\n  property Items[I: Integer]: String read GetItem write SetItem; default;\nend;\n"
         "function TBox.GetItem(I: Integer): String; begin Result := FItems[I]; end;\n"
         "procedure TBox.SetItem(I: Integer; V: String); begin FItems[I] := V; end;\n"
         "var B: TBox;\nB := TBox.Create;\nB[1] := 'x';\nB.Items[2] := 'y';\nOut(B[1] + B.Items[2]);",
         "xy"},
        {"inheritance is as", "type TA = class end;\ntype TB = class(TA) end;\nvar A: TA;\nA := TB.Create;\nOut(A is TB); Out(A is TStringList); Out((A as TB).ClassName); Out(TB(A).ClassName);",
         "True|False|TB"
         "|TB"},
        {"free and nil", "var L: TStringList;\nL.Free;\nL := TStringList.Create;\nOut(Assigned(L));\nL.Free;\nOut(Assigned(L));", "True|True"},
    });
    // A nil reference and a destroyed object give different messages, so the engine must be able
    // to recognise an object after Free. Endless recursion ends in a script fault, reported at the
    // inner call in column 20, and must not exhaust the stack of the host.
    ExpectRunMessages({
        {"var L: TStringList;\nL.Add('x');", "Ошибка при выполнении: Обращение к объекту nil [строка: 2, столбец: 3]"},
        {"var L: TStringList;\nL := TStringList.Create;\nL.Free;\nOut(L.Count);", "Ошибка при выполнении: Обращение к уничтоженному объекту [строка: 4, столбец: 7]"},
        {"var O: TObject;\nO := TObject.Create;\nOut((O as TStringList).Count);", "Ошибка при выполнении: Неверное приведение типа [строка: 3, столбец: 8]"},
        {"procedure P; begin P; end;\nP;", "Ошибка при выполнении: Переполнение стека вызовов [строка: 1, столбец: 20]"},
    });
}

} // namespace
