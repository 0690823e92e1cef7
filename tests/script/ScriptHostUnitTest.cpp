// A host unit declared as the mass update declares its routines: the
// package scripts compile against it and call it as written.

#include "MassUpdateTestUnit.h"
#include "QtTestPrinters.h"
#include "ScriptTestUnit.h"

#include <gtest/gtest.h>

namespace {

// Runs package scripts against the mass update's routines, with one handler standing behind them.
// A script is compiled and executed by the engine, its host calls reach that handler, which writes
// each as text and picks a reply by routine name, and the tests compare the text and the state in
// which the run ended. The recorded calls add up over the runs of a test until it clears them. The
// later tests work without the recorder's text: they check var parameters of class type and
// declarations that the engine must refuse.
struct TStringsProbe;

class ScriptHostUnit : public ::testing::Test
{
protected:
    ScriptHostUnit()
    {
        // Every routine records its call; the ones with results answer.
        engine.AddUnit(MassUpdateTestUnit([this](const QString& name, TScriptCall& call) { answer(name, call); }));
    }

    // Replies are chosen by name pattern, first match wins, so the order of the branches matters.
    // A routine that matches none is recorded and returns without a result or a changed argument.
    void answer(const QString& name, TScriptCall& call)
    {
        QStringList args;
        for (int i = 0; i < call.ArgCount(); ++i) {
            const TValue& v = call.Arg(i);
            // An object is written as its class name, which is the same in each run, and a null
            // object as nil.
            args << (v.kind == TValue::EKind::Object ? (v.Object() ? v.Object()->ClassName() : QStringLiteral("nil"))
                                                     : VariantToText(v));
        }
        // Recorded before the branches below change anything, so a var argument shows the value
        // the script passed in: LoadFile is recorded with '' although its second argument is then
        // set to a path.
        calls << name + u'(' + args.join(u',') + u')';
        if (name == QLatin1String("LoadFile")) {
            // Argument 1 is the second one, the var parameter for the local file name. It is set
            // even when loadSucceeds is false; only the result differs.
            call.SetVar(1, TValue::FromString(QStringLiteral("tmp/G/usr/moravel/primary.ini")));
            call.SetResult(TValue::FromBool(loadSucceeds));
        } else if (name.startsWith(QLatin1String("Update")) && name.endsWith(QLatin1String("Exit"))) {
            // Takes both UpdateIsErrorExit and UpdateIsFatalErrorExit, while UpdateIsError and
            // UpdateIsOK lack the suffix and let the script go on.
            call.Program().Stop();
        } else if (name == QLatin1String("FindFilesEx")) {
            TScriptObject* list = call.ArgObject(0);
            // Stores the caller's own list back through the var parameter, so a TStringList
            // travels through a parameter that the engine reports as TObject. A nil argument fails
            // the first test and is left alone.
            if (list && list->ClassName() == QLatin1String("TStringList"))
                call.SetVar(0, TValue::FromObject(list->Class() ? call.Arg(0).ObjectRef() : nullptr));
        } else if (name == QLatin1String("ShowDeviceName") || name == QLatin1String("IniGetStr")) {
            // Must come before the general Ini branch: IniGetStr matches that one too and would
            // return its argument 3 instead of this text.
            call.SetResult(TValue::FromString(QStringLiteral("answer")));
        } else if (name.startsWith(QLatin1String("Ini")) && name.contains(QLatin1String("Get"))) {
            // Hands back the fourth argument, so IniGetInt(F, 'S', 'K', 7) gives 7.
            call.SetResult(call.Arg(3));
        }
    }

    // Strings are put in quotes without escaping, so '7' and 7 stay distinct in the recorded text.
    // Objects are handled by the caller and do not get here.
    static QString VariantToText(const TValue& v)
    {
        switch (v.kind) {
        case TValue::EKind::String: return u'\'' + v.s + u'\'';
        case TValue::EKind::Integer: return QString::number(v.i);
        case TValue::EKind::Float: return QString::number(v.f);
        case TValue::EKind::Boolean: return v.b ? QStringLiteral("True") : QStringLiteral("False");
        default: return QStringLiteral("?");
        }
    }

    // Compiles and executes in one go. If the compile leaves a message, the test is marked as
    // failed with the first one and a default result is returned without executing.
    TScriptRunResult run(const QString& text)
    {
        program = engine.Compile(text);
        if (!program->Messages().empty()) {
            ADD_FAILURE() << program->Messages().front().AsInfo().toStdString();
            return {};
        }
        return program->Execute();
    }

    // Declared before program, so that the program is destroyed first, while its engine still
    // exists.
    TScriptEngine engine;
    std::unique_ptr<TScriptProgram> program;
    QStringList calls;
    // The result LoadFile gives to the script; a test sets it to false to send the script down its
    // else branch.
    bool loadSucceeds = true;
};

TEST_F(ScriptHostUnit, NewPackageScript)
{
    EXPECT_EQ(run(QStringLiteral("UpdateIsFatalErrorExit('Не создан сценарий обновления!');")).State, EScriptRunState::Stopped);
    EXPECT_EQ(calls, QStringList {QStringLiteral("UpdateIsFatalErrorExit('Не создан сценарий обновления!')")});
}

TEST_F(ScriptHostUnit, DesignTimeExample)
{
    const QString script = QStringLiteral(
        "// UpdateIsError('Не создан сценарий обновления!');\r\n"
        "var LocalFileName: string;\r\n"
        "\r\n"
        "if LoadFile('/usr/moravel/primary.ini', LocalFileName) then\r\n"
        "  UpdateIsOK\r\n"
        "else\r\n"
        "  UpdateIsError('');\r\n");
    EXPECT_EQ(run(script).State, EScriptRunState::Finished);
    // UpdateIsOK is called without parentheses and still recorded with an empty pair, as the
    // handler adds them. The commented-out first line of the script leaves no call.
    EXPECT_EQ(calls, (QStringList {QStringLiteral("LoadFile('/usr/moravel/primary.ini','')"), QStringLiteral("UpdateIsOK()")}));
    // run() does not empty the list, so the calls of the first pass are dropped here.
    calls.clear();
    loadSucceeds = false;
    EXPECT_EQ(run(script).State, EScriptRunState::Finished);
    EXPECT_EQ(calls.last(), QStringLiteral("UpdateIsError('')"));
}

TEST_F(ScriptHostUnit, VarArgumentsAndResultsReachTheScript)
{
    run(QStringLiteral(
        "var F: String; L: TStringList; O: TObject;\n"
        "LoadFile('/a/b.ini', F);\n"
        "Log(F);\n"
        "IniSetFloat(F, 'S', 'K', 1.5);\n"
        "Log(IntToStr(IniGetInt(F, 'S', 'K', 7)) + ShowDeviceName);\n"
        "L := TStringList.Create;\n"
        "FindFilesEx(L, 'C:\\*.*', True, True, False);\n"
        "O := nil;\n"
        "FindFilesEx(O, 'x', False, False, False);\n"
        "UpdateIsErrorExit('stop here');\n"
        "Log('never');"));
    // '7answer' joins the 7 returned by IniGetInt with the reply of ShowDeviceName. Log('never')
    // is absent because UpdateIsErrorExit stopped the run before it.
    EXPECT_EQ(calls, (QStringList {
                         QStringLiteral("LoadFile('/a/b.ini','')"),
                         QStringLiteral("Log('tmp/G/usr/moravel/primary.ini')"),
                         QStringLiteral("IniSetFloat('tmp/G/usr/moravel/primary.ini','S','K',1.5)"),
                         QStringLiteral("IniGetInt('tmp/G/usr/moravel/primary.ini','S','K',7)"),
                         QStringLiteral("ShowDeviceName()"),
                         QStringLiteral("Log('7answer')"),
                         QStringLiteral("FindFilesEx(TStringList,'C:\\*.*',True,True,False)"),
                         QStringLiteral("FindFilesEx(nil,'x',False,False,False)"),
                         QStringLiteral("UpdateIsErrorExit('stop here')"),
                     }));
}

// A var parameter of class type takes a descendant's variable; storing an
// object of another class through it raises.
TEST_F(ScriptHostUnit, ClassVarParameterKeepsTheVariablesClass)
{
    TScriptUnit unit(QStringLiteral("Swapper"));
    // Creates an object of the parent of the argument's class. It fits the declared TObject but
    // not the caller's TStringList variable.
    unit.AddRoutine(QStringLiteral("procedure PutObject(var Target: TObject)"),
                    [](TScriptCall& call) { call.SetVar(0, call.NewObject(call.ArgObject(0)->Class()->Parent())); });
    engine.AddUnit(unit);
    program = engine.Compile(QStringLiteral("var L: TStringList;\nL := TStringList.Create;\nPutObject(L);"));
    ASSERT_TRUE(program->Messages().empty());
    EXPECT_EQ(program->Execute().Message.AsInfo(),
              QStringLiteral("Ошибка при выполнении: Неверное приведение типа [строка: 3, столбец: 1]"));
    // The same rule for a script procedure, reported at the assigned expression. L was never given
    // an object, so the check goes by the variable's class and not by what it holds.
    program = engine.Compile(QStringLiteral(
        "procedure Put(var O: TObject); begin O := TObject.Create; end;\nvar L: TStringList;\nPut(L);"));
    ASSERT_TRUE(program->Messages().empty());
    EXPECT_EQ(program->Execute().Message.AsInfo(),
              QStringLiteral("Ошибка при выполнении: Неверное приведение типа [строка: 1, столбец: 43]"));
    program = engine.Compile(QStringLiteral("var I: Integer;\nFindFilesEx(I, '', True, True, True);"));
    EXPECT_EQ(program->Messages().front().AsInfo(),
              QStringLiteral("Ошибка: Несовместимые типы: TObject и Integer [строка: 2, столбец: 13]"));
}

TEST_F(ScriptHostUnit, BadDeclarationIsAProgrammingError)
{
    TScriptUnit unit(QStringLiteral("Broken"));
    // AddRoutine takes the text as it is; the unknown type comes to light in AddUnit, which
    // throws. The empty handler is never reached.
    unit.AddRoutine(QStringLiteral("function F(X: NoSuchType): Integer"), {});
    EXPECT_THROW(engine.AddUnit(unit), std::logic_error);
    // This unit declares nothing, so its name is all that AddUnit can object to.
    TScriptUnit twice(QStringLiteral("UnitMassUpdate"));
    EXPECT_THROW(engine.AddUnit(twice), std::logic_error);
}

} // namespace
