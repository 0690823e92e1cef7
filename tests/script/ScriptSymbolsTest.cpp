// The symbol tables that code completion walks: the program's own table, the
// system table, the units' tables and the scope chain where compiling ended.

#include "QtTestPrinters.h"
#include "ScriptTestUnit.h"

#include <gtest/gtest.h>

namespace {

// Compiles scripts and follows the resulting symbols from table to table, comparing names, types
// and accessors; most of the scripts are never run. One helper lists a table's names in the order
// the table gives them, the other looks a name up and casts the symbol to the expected kind. The
// symbols are used through plain pointers into the tables of the engine or of a compiled program,
// so that owner has to stay alive while they are read. The last test does execute its scripts, to
// show that a compile in the middle of a run leaves the run intact.
QStringList names(const TSymbolTable& table)
{
    QStringList result;
    for (const TSymbol* s : table.Symbols())
        result << s->Name();
    return result;
}

// Gives null both for an unknown name and for a symbol of another kind, as the cast of a null
// pointer is null. Unlike FindLocal, Find also reaches inherited members when given a class's
// table.
template <class T>
T* find(const TSymbolTable& table, const char* name)
{
    return dynamic_cast<T*>(table.Find(QString::fromLatin1(name)));
}

class ScriptSymbols : public ::testing::Test
{
protected:
    ScriptSymbols() { engine.AddUnit(ScriptTestUnit(out)); }

    // Declared before the engine, whose test unit is given a reference to it.
    QStringList out;
    TScriptEngine engine;
};

TEST_F(ScriptSymbols, SystemTableHoldsTheBaseTypesClassesAndBuiltins)
{
    const QStringList all = names(engine.SystemTable());
    for (const char* name : {"Integer", "Float", "String", "Boolean", "Variant", "TObject", "Exception", "Inc", "Dec",
                             "Length", "SetLength", "Low", "High", "Ord", "Assigned", "Abs"})
        EXPECT_TRUE(all.contains(QLatin1String(name))) << name;
    auto* exception = find<TClassSymbol>(engine.SystemTable(), "Exception");
    // ASSERT rather than EXPECT, because the lines below dereference the pointer.
    ASSERT_TRUE(exception);
    EXPECT_EQ(exception->Parent()->Name(), QStringLiteral("TObject"));
    // Members of ancestors are found through the class's table.
    EXPECT_TRUE(find<TFuncSymbol>(exception->Members(), "ClassName"));
    EXPECT_TRUE(find<TPropertySymbol>(exception->Members(), "Message"));
    auto* inc = find<TFuncSymbol>(engine.SystemTable(), "Inc");
    ASSERT_TRUE(inc);
    ASSERT_EQ(inc->Parameters().size(), 2u);
    // Inc changes the variable it is given, so its first parameter has to be a var parameter.
    EXPECT_TRUE(inc->Parameters()[0]->IsVarParameter());
}

TEST_F(ScriptSymbols, ProgramTableKeepsDeclarationsInOrderAfterTheUnits)
{
    const auto program = engine.Compile(QStringLiteral(
        "const Limit = 10;\n"
        "type TPoint = record X, Y: Integer; end;\n"
        "type TRow = array[1..3] of string;\n"
        "type TList2 = array of Float;\n"
        "type TBox = class(TStringList)\n  FSize: Integer;\n  function Size: Integer;\n  property Width: Integer read FSize;\nend;\n"
        "var S: string; P: TPoint; Box: TBox;\n"
        "function Twice(var A: Integer; const B: String): Integer;\nbegin Result := A * 2; end;\n"
        "function TBox.Size: Integer; begin Result := FSize; end;\n"
        "S := 'x';"));
    ASSERT_TRUE(program->Messages().empty()) << program->Messages().front().AsInfo().toStdString();
    const TSymbolTable& table = program->Table();
    // The three units come first, then the declarations in source order. The body of TBox.Size
    // adds no name of its own, since the method belongs to the class's table.
    EXPECT_EQ(names(table), (QStringList {QStringLiteral("StringFunctions"), QStringLiteral("Classes"), QStringLiteral("TestUnit"),
                                          QStringLiteral("Limit"), QStringLiteral("TPoint"), QStringLiteral("TRow"),
                                          QStringLiteral("TList2"), QStringLiteral("TBox"), QStringLiteral("S"),
                                          QStringLiteral("P"), QStringLiteral("Box"), QStringLiteral("Twice")}));

    auto* classes = find<TUnitSymbol>(table, "Classes");
    ASSERT_TRUE(classes);
    auto* strings = find<TClassSymbol>(classes->Table(), "TStrings");
    ASSERT_TRUE(strings);
    ASSERT_TRUE(strings->DefaultProperty());
    EXPECT_EQ(strings->DefaultProperty()->Name(), QStringLiteral("Strings"));
    // A read accessor can be a function, as here, or a field, as for Width below; the cast yields
    // null if it is not a function.
    auto* getter = dynamic_cast<TFuncSymbol*>(strings->DefaultProperty()->ReadAccessor());
    ASSERT_TRUE(getter);
    EXPECT_EQ(getter->Name(), QStringLiteral("FGetStrings"));
    // The getter's first parameter is the index, so Strings[0] passes an Integer and gets a String
    // back.
    EXPECT_EQ(getter->Parameters()[0]->Type()->Name(), QStringLiteral("Integer"));
    EXPECT_EQ(getter->ResultType()->Name(), QStringLiteral("String"));

    // The script writes string in lower case; the type found carries the name as the system table
    // declares it.
    EXPECT_EQ(find<TDataSymbol>(table, "S")->Type()->Name(), QStringLiteral("String"));
    EXPECT_EQ(find<TDataSymbol>(table, "Limit")->Kind(), EDataKind::Constant);
    // Compares the symbols themselves: the variable's type is the very record symbol in the table,
    // not a copy with the same name.
    EXPECT_EQ(find<TDataSymbol>(table, "P")->Type(), find<TRecordSymbol>(table, "TPoint"));
    EXPECT_EQ(names(find<TRecordSymbol>(table, "TPoint")->Members()), (QStringList {QStringLiteral("X"), QStringLiteral("Y")}));
    auto* row = find<TArraySymbol>(table, "TRow");
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->IsDynamic());
    EXPECT_EQ(row->Low(), 1);
    EXPECT_EQ(row->High(), 3);
    EXPECT_EQ(row->ElementType()->Name(), QStringLiteral("String"));
    EXPECT_TRUE(find<TArraySymbol>(table, "TList2")->IsDynamic());

    auto* box = find<TClassSymbol>(table, "TBox");
    EXPECT_EQ(box->Parent()->Name(), QStringLiteral("TStringList"));
    EXPECT_TRUE(find<TFuncSymbol>(box->Members(), "Add")) << "an ancestor's member";
    auto* width = find<TPropertySymbol>(box->Members(), "Width");
    ASSERT_TRUE(width);
    // FindLocal looks only in TBox's own members, so the accessor has to be the field declared
    // there.
    EXPECT_EQ(width->ReadAccessor(), box->Members().FindLocal(QStringLiteral("FSize")));

    auto* twice = find<TFuncSymbol>(table, "Twice");
    ASSERT_EQ(twice->Parameters().size(), 2u);
    EXPECT_TRUE(twice->Parameters()[0]->IsVarParameter());
    EXPECT_EQ(twice->Parameters()[1]->Mode(), EParamMode::Const);
    // The function's result is a symbol of its own, named Result, next to the parameters.
    EXPECT_EQ(twice->Result()->Name(), QStringLiteral("Result"));
    EXPECT_EQ(twice->ResultType()->Name(), QStringLiteral("Integer"));
}

TEST_F(ScriptSymbols, FailedCompileKeepsDeclarationsAndTheScopeWhereItStopped)
{
    // Text up to a caret inside a method: the completion case.
    const auto program = engine.Compile(QStringLiteral(
        "type TA = class\n  FValue: Integer;\n  procedure Run(Count: Integer);\nend;\n"
        "var Global: TA;\n"
        "procedure TA.Run(Count: Integer);\nvar Local: String;\nbegin\n  Local := Global."));
    ASSERT_EQ(program->Messages().size(), 1u);
    EXPECT_TRUE(program->Table().FindLocal(QStringLiteral("Global")));
    const auto& scope = program->Scope();
    // From the inside out: the method's parameters and locals, the members of its class, then the
    // program's table.
    ASSERT_EQ(scope.size(), 3u);
    EXPECT_TRUE(scope[0]->FindLocal(QStringLiteral("Local")));
    EXPECT_TRUE(scope[0]->FindLocal(QStringLiteral("Count")));
    EXPECT_TRUE(scope[1]->FindLocal(QStringLiteral("FValue")));
    EXPECT_EQ(scope[2], &program->Table());

    const auto top = engine.Compile(QStringLiteral("var A: Integer;\nvar B: TStringList;\nA := "));
    ASSERT_EQ(top->Messages().size(), 1u);
    // The text ends after the 5 characters of "A := ", so the missing expression is reported in
    // column 6.
    EXPECT_EQ(top->Messages().front().AsInfo(), QStringLiteral("Синтаксическая ошибка: Ожидается выражение [строка: 3, столбец: 6]"));
    ASSERT_EQ(top->Scope().size(), 1u);
    // Skips the three unit names at the start of the program's table. Outside a routine that table
    // is the only scope.
    EXPECT_EQ(names(*top->Scope()[0]).mid(3), (QStringList {QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(find<TDataSymbol>(top->Table(), "B")->Type()->Name(), QStringLiteral("TStringList"));
}

// Completion compiles while a script runs: compiling leaves the engine as
// it was, so a running program is not disturbed.
TEST_F(ScriptSymbols, CompilingDuringARun)
{
    TScriptUnit unit(QStringLiteral("Editor"));
    // Declared outside the routine, so the program compiled during the run is still there to be
    // checked and executed afterwards.
    std::unique_ptr<TScriptProgram> nested;
    unit.AddRoutine(QStringLiteral("procedure CompileNow"), [&](TScriptCall&) {
        // Called by the running script, so the engine compiles a second program while the first is
        // between two of its statements.
        nested = engine.Compile(QStringLiteral("var Z: Integer;\nZ := 1;"));
    });
    engine.AddUnit(unit);
    const auto program = engine.Compile(QStringLiteral("var I: Integer;\nCompileNow;\nI := 2;\nOut(I);"));
    ASSERT_TRUE(program->Messages().empty());
    EXPECT_EQ(program->Execute().State, EScriptRunState::Finished);
    ASSERT_TRUE(nested);
    EXPECT_TRUE(nested->Messages().empty());
    // The assignment and the output come after the nested compile, so 2 shows that the outer run
    // kept its variables and went on.
    EXPECT_EQ(out, QStringList {QStringLiteral("2")});
    EXPECT_EQ(nested->Execute().State, EScriptRunState::Finished);
}

} // namespace
