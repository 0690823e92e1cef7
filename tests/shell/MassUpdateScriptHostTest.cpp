/*
 * Runs short scripts through the mass update model against a fake controller and checks the log
 * lines, files and row state they leave behind. The fixture points the model at a temporary
 * package folder and gathers its script log. Its run helper queues a dialog answer, starts the
 * selected row and returns the filtered lines. Tests of the skip-if-equal send first install a
 * hook that executes the sent shell script for real, so it has to be in place before the run. The
 * answer parser and the shell file helpers are called directly, without a script.
 */
#include "MassUpdateScriptHost.h"

#include "DialogService.h"
#include "MassUpdateModel.h"
#include "MassUpdateTestHost.h"
#include "MassUpdateTestUnit.h"
#include "MD5.h"
#include "ProfileIniFile.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Serves as key of the fake's controller map, as folder name below the package's tmp folder and as
// section name in the results file.
const QString kId = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");

// Flattens a declaration into one comparable string: a function F with a var String parameter L
// and a Boolean result gives "F(var L:String;)Boolean". A procedure has a null result type and
// ends at the bracket, while every parameter must have a type.
QString signature(const TFuncSymbol& f)
{
    QString s = f.Name() + u'(';
    for (const TDataSymbol* p : f.Parameters())
        s += (p->IsVarParameter() ? QStringLiteral("var ") : QString()) + p->Name() + u':' + p->Type()->Name() + u';';
    return s + u')' + (f.ResultType() ? f.ResultType()->Name() : QString());
}

// Keeps the order of the symbol table and skips symbols that are not routines, so comparing two
// lists also compares declaration order.
QStringList signatures(const TScriptEngine& engine)
{
    QStringList list;
    for (const auto& unit : engine.Units())
        if (unit->Name() == QLatin1String("UnitMassUpdate"))
            for (const TSymbol* s : unit->Table().Symbols())
                if (const auto* f = dynamic_cast<const TFuncSymbol*>(s))
                    list.append(signature(*f));
    return list;
}

// Each test gets a fresh instance, hence its own folders, fake controller and model; nothing
// carries over between tests.
class MassUpdateScriptHostTest : public ::testing::Test
{
protected:
    MassUpdateScriptHostTest() : m_host({{kId, QStringLiteral("Альфа")}}), m_model(m_host)
    {
        m_model.SetPackageFile(m_dir.filePath(QStringLiteral("mass.update")));
        // Cuts the first 22 characters, the stamp. Expected lines are compared whole, so a change
        // in the stamp's width would break nearly all of the script tests.
        m_model.ScriptPaneLine = [this](const QString& line) { m_script.append(line.mid(22)); };
        m_model.ScriptHost().QueryWaitMs = 10;
        // The list has to be filled before a row is focused; with a single controller its row is
        // 0, the one the tests read back.
        m_model.FillControllerList(false, false);
        m_model.FocusedRow = 0;
    }

    FakeController& controller() { return *m_host.Controllers.at(kId); }
    QString package(const QString& relative) const { return m_dir.filePath(relative); }
    // Local mirror of a controller path, given without its leading slash: usr/a.ini maps to
    // tmp/<id>/usr/a.ini in the package folder.
    QString work(const QString& relative) const { return m_dir.filePath(QStringLiteral("tmp/") + kId + u'/' + relative); }
    void writeLocal(const QString& relative, const QByteArray& bytes)
    {
        // Creates missing parent folders first, so tests can write nested files such as
        // sub/inner/c.txt in one call.
        QDir().mkpath(QFileInfo(package(relative)).path());
        WriteFileBytes(package(relative), bytes);
    }
    // Runs the script on the one controller; the script log lines without
    // their stamps and the run's start and end lines.
    QStringList run(const QString& script)
    {
        // A test may run several scripts; without this the lines of the earlier run would show up
        // in the later result.
        m_script.clear();
        m_model.ScriptText = script;
        // Must be queued before the run starts, because the question is answered from within the
        // call below.
        m_boxes.AnswerNextBox(IDYES);
        m_model.RunSelected(QStringLiteral("Запуск сценария для контроллера"));
        QStringList lines;
        // The closing bracket is part of each prefix, so "[OK]" is dropped while "[OK-SEND]" and
        // "[OK-LOAD-FILE]" stay. A script's own Log text starting with one of these four tags
        // would vanish too.
        for (const QString& line : m_script)
            if (!line.startsWith(QLatin1String("[UPDATE]")) && !line.startsWith(QLatin1String("[LINK]"))
                && !line.startsWith(QLatin1String("[INF]")) && !line.startsWith(QLatin1String("[OK]")))
                lines.append(line);
        return lines;
    }

    // Plays the controller's console: a sent console file runs the sent
    // UFInfo.sh with /bin/sh, with md5sum and stat stand-ins that record
    // their arguments and look at the fake's files.
    void playConsole()
    {
        const QString bin = m_tools.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        const QString record = m_tools.filePath(QStringLiteral("args.txt"));
        WriteFileBytes(bin + QStringLiteral("/md5sum"),
                       "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$REC\"; done\n"
                       "[ $# -eq 2 ] || exit 3\nexec /usr/bin/md5sum \"$1\" \"$ROOT$2\"\n");
        WriteFileBytes(bin + QStringLiteral("/stat"),
                       "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$REC\"; done\n"
                       "[ $# -eq 3 ] || exit 3\nexec /usr/bin/stat \"$1\" \"$2\" \"$ROOT$3\"\n");
        QFile::setPermissions(bin + QStringLiteral("/md5sum"), QFile::ReadOwner | QFile::ExeOwner);
        QFile::setPermissions(bin + QStringLiteral("/stat"), QFile::ReadOwner | QFile::ExeOwner);
        // Called for each file sent, but only the console file triggers work. UFInfo.sh must
        // already be on the controller by then, as its bytes are read here.
        controller().AfterSend = [this, bin, record](const QString& path) {
            if (path != QLatin1String("/tmp/console_file.txt"))
                return;
            Consoles.append(Decode1251(controller().FileBytes(path)));
            QByteArray script = controller().FileBytes(QStringLiteral("/tmp/UFInfo.sh"));
            // The script names an absolute path on the controller; redirecting it into the fake's
            // own storage lets the model fetch the answer as /tmp/UFInfo.txt.
            script.replace("/tmp/UFInfo.txt", controller().LocalPath(QStringLiteral("/tmp/UFInfo.txt")).toUtf8());
            const QString scriptPath = m_tools.filePath(QStringLiteral("run.sh"));
            WriteFileBytes(scriptPath, script);
            QProcess sh;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("PATH"), bin + u':' + env.value(QStringLiteral("PATH")));
            QString root = controller().Root();
            root.chop(1);
            env.insert(QStringLiteral("ROOT"), root);
            env.insert(QStringLiteral("REC"), record);
            sh.setProcessEnvironment(env);
            sh.start(QStringLiteral("/bin/sh"), {scriptPath});
            // Blocks for up to five seconds, so that a script ending in that time has written its
            // answer before the sender goes on.
            sh.waitForFinished(5000);
        };
    }
    QStringList recordedArgs() const
    {
        QFile file(m_tools.filePath(QStringLiteral("args.txt")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Drops the empty piece after the last newline; an empty argument would be lost the same
        // way.
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_tools;
    TScriptedDialogPresenter m_boxes;
    // Has to stay declared before m_model, which is constructed from it; members are built in this
    // order and destroyed in reverse.
    TMassUpdateTestHost m_host;
    TMassUpdateModel m_model;
    QStringList m_script;
    QStringList Consoles;
};

TEST_F(MassUpdateScriptHostTest, RoutinesAreDeclaredAsScriptsExpectThem)
{
    TScriptEngine reference;
    // The callback does nothing because only the declarations are compared; no routine is called.
    reference.AddUnit(MassUpdateTestUnit([](const QString&, TScriptCall&) {}));
    const QStringList expected = signatures(reference);
    // Guards the comparison below, which would also pass if both lists came out empty.
    ASSERT_EQ(expected.size(), 31);
    EXPECT_EQ(signatures(m_model.Engine()), expected);
}

TEST_F(MassUpdateScriptHostTest, LoadFileMirrorsTheControllerPathAndRefusesEscapes)
{
    controller().PutFile(QStringLiteral("/usr/moravel/primary.ini"), "[main]\r\n");
    // L still holds the path from the first call when the second is refused, so "refused []"
    // proves that a refusal empties the var parameter.
    const QStringList lines = run(QStringLiteral(
        "var L: String;\n"
        "if LoadFile('/usr/moravel/primary.ini', L) then Log('got ' + L);\n"
        "if not LoadFile('/usr/../../../outside.txt', L) then Log('refused [' + L + ']');\n"
        "if not LoadFile('/usr/moravel/none.ini', L) then Log('missing');\n"
        "UpdateIsOK;"));
    EXPECT_EQ(lines, QStringList({
                         QStringLiteral("[OK-LOAD-FILE] \"/usr/moravel/primary.ini\" -> \"/tmp/%1/usr/moravel/primary.ini\"").arg(kId),
                         QStringLiteral("got ") + work(QStringLiteral("usr/moravel/primary.ini")),
                         QStringLiteral("[ERROR-LOAD-FILE] \"/usr/../../../outside.txt\""),
                         QStringLiteral("refused []"),
                         QStringLiteral("[ERROR-LOAD-FILE] \"/usr/moravel/none.ini\""),
                         QStringLiteral("missing"),
                     }));
    EXPECT_EQ(ReadFileBytes(work(QStringLiteral("usr/moravel/primary.ini"))), QByteArray("[main]\r\n"));
    // The refused path never reached the link: two fetches, not three.
    EXPECT_EQ(controller().CallCount(FakeController::Op::GetFile), 2);
    // This is exactly where the refused path would land: from tmp/<id>/usr, three steps up lead
    // through tmp/<id> and tmp to the package folder.
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("outside.txt"))));
}

TEST_F(MassUpdateScriptHostTest, SendFileIfNeedSkipsAnEqualFileAndQuotesTheRemotePath)
{
    playConsole();
    // Space, quote and semicolon all have a meaning to the shell, so the name reaches the tools in
    // one piece only if it is quoted properly.
    const QString name = QStringLiteral("a b'c;d.txt");
    writeLocal(QStringLiteral("files/") + name, "payload");
    controller().PutFile(QStringLiteral("/usr/moravel/") + name, "payload");
    // The quote is doubled for the script's string literal, giving a b''c;d.txt in the source and
    // the original name at run time.
    const QStringList lines = run(QStringLiteral(
        "if SendFileIfNeed('files\\%1', '/usr/moravel') then UpdateIsOK;").arg(QString(name).replace(u'\'', QStringLiteral("''"))));
    EXPECT_EQ(lines, QStringList({QStringLiteral("[SKIP-SEND] \"/files/%1\" -> \"/usr/moravel\"").arg(name)}));
    EXPECT_EQ(m_model.Row(0).State, kMassUpdateOK);
    // The two sends are UFInfo.sh and the console file; the payload itself is not sent.
    EXPECT_EQ(controller().CallCount(FakeController::Op::SendFile), 2);
    // Two arguments from md5sum, then three from stat, with the remote path unsplit in both.
    EXPECT_EQ(recordedArgs(), QStringList({QStringLiteral("-b"), QStringLiteral("/usr/moravel/") + name,
                                           QStringLiteral("-c"), QStringLiteral("%s"),
                                           QStringLiteral("/usr/moravel/") + name}));
    EXPECT_EQ(Consoles, QStringList {QStringLiteral("ShellExecute /tmp/UFInfo.sh\r\nEND;\r\n")});
    // The check's local files are gone.
    EXPECT_FALSE(QFile::exists(work(QStringLiteral("UFInfo.sh"))));
    EXPECT_FALSE(QFile::exists(work(QStringLiteral("console_file.txt"))));
    EXPECT_FALSE(QFile::exists(work(QStringLiteral("tmp/UFInfo.txt"))));
}

TEST_F(MassUpdateScriptHostTest, SendFileIfNeedSendsWhatTheCheckCannotMatch)
{
    playConsole();
    writeLocal(QStringLiteral("new.txt"), "new");
    writeLocal(QStringLiteral("changed.txt"), "changed");
    // Differs in hash and in size, 3 bytes against 7, while new.txt does not exist on the
    // controller at all.
    controller().PutFile(QStringLiteral("/usr/moravel/changed.txt"), "old");
    // An answer left from an earlier check must not count.
    controller().PutFile(QStringLiteral("/tmp/UFInfo.txt"), "X *\"/usr/moravel/new.txt\"\n3\n");
    const QStringList lines = run(QStringLiteral("SendFileIfNeed('new.txt', '/usr/moravel/');\n"
                                                 "SendFileIfNeed('changed.txt', '\\usr\\moravel');\n"
                                                 "if not SendFile('absent.txt', '/usr') then UpdateIsOK;"));
    // The log shows the target as the script wrote it, backslashes included, although the file
    // arrives under /usr/moravel. A missing local file gives two lines, the reason first.
    EXPECT_EQ(lines, QStringList({
                         QStringLiteral("[OK-SEND] \"/new.txt\" -> \"/usr/moravel/\""),
                         QStringLiteral("[OK-SEND] \"/changed.txt\" -> \"\\usr\\moravel\""),
                         QStringLiteral("[ERROR-SEND-INFO] Нет файла на диске \"%1\"").arg(package(QStringLiteral("absent.txt"))),
                         QStringLiteral("[ERROR-SEND] \"/absent.txt\" -> \"/usr\""),
                     }));
    EXPECT_EQ(controller().FileBytes(QStringLiteral("/usr/moravel/new.txt")), QByteArray("new"));
    EXPECT_EQ(controller().FileBytes(QStringLiteral("/usr/moravel/changed.txt")), QByteArray("changed"));
}

TEST_F(MassUpdateScriptHostTest, AnswerParser)
{
    struct TCase
    {
        const char* answer;
        const char* path;
        bool ok;
        const char* md5;
        qint64 size;
    };
    // An answer is "<hash> *<path>" and then a line with the size. The hash comes back in upper
    // case, and -1 stands for an unread size, as 0 is valid. Another path voids both values,
    // whereas a leading space only empties the hash and the size 5 is still read. 12345678901
    // needs more than 32 bits.
    const TCase cases[] = {
        {"d41d8cd98f00b204e9800998ecf8427e */usr/a.ini\n0\n", "/usr/a.ini", true, "D41D8CD98F00B204E9800998ECF8427E", 0},
        {"abc */usr/a.ini\n12345678901\n", "/usr/a.ini", true, "ABC", 12345678901},
        {"abc */usr/a.ini\n", "/usr/a.ini", false, "ABC", -1},
        {"abc */usr/a.ini", "/usr/a.ini", false, "ABC", -1},
        {"", "/usr/a.ini", false, "", -1},
        {"abc */usr/b.ini\n5\n", "/usr/a.ini", false, "", -1},
        {" abc */usr/a.ini\n5\n", "/usr/a.ini", false, "", 5},
        {"abc */usr/a.ini\nx5\n", "/usr/a.ini", false, "ABC", -1},
    };
    for (const TCase& c : cases) {
        QString md5;
        // Starts at 0, so the expected -1 shows that the parser sets the size on failure too.
        qint64 size = 0;
        EXPECT_EQ(ParseUFInfoAnswer(QString::fromLatin1(c.answer), QString::fromLatin1(c.path), md5, size), c.ok)
            << c.answer;
        EXPECT_EQ(md5, QString::fromLatin1(c.md5)) << c.answer;
        EXPECT_EQ(size, c.size) << c.answer;
    }
}

TEST_F(MassUpdateScriptHostTest, IniRoutinesWriteDotsAndRefuseLineBreaks)
{
    // Only cfg is created; the write into nofolder must fail, as the routine does not create
    // folders.
    QDir().mkpath(package(QStringLiteral("cfg")));
    QStringList lines = run(QStringLiteral(
        "if not IniSetStr('nofolder/a.ini', 'S', 'T', 'x') then Log('no folder');\n"
        "if IniSetFloat('cfg\\a.ini', 'S', 'F', 1.5) then Log('float');\n"
        "if IniSetInt('cfg/a.ini', 'S', 'I', -7) then Log('int');\n"
        "if not IniSetStr('cfg/a.ini', 'S', 'T', 'a'#13'b') then Log('refused');\n"
        "IniSetStr('cfg/a.ini', 'S', 'X', 'x');\n"
        "IniDelKey('cfg/a.ini', 'S', 'X');\n"
        "Log(FloatToStr(IniGetFloat('cfg/a.ini', 'S', 'F', 0)) + ' ' + IntToStr(IniGetInt('cfg/a.ini', 'S', 'I', 0)));\n"
        "Log(IniGetStr('cfg/a.ini', 'S', 'X', 'none') + ' ' + IntToStr(IniGetInt('cfg/none.ini', 'S', 'I', 9)));\n"
        "UpdateIsOK;"));
    // Fatal on a wrong count, because the checks below index into the list.
    ASSERT_EQ(lines.size(), 6) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines.takeFirst(), QStringLiteral("no folder"));
    EXPECT_EQ(lines.mid(0, 3), QStringList({QStringLiteral("float"), QStringLiteral("int"), QStringLiteral("refused")}));
    // Compares the end only, leaving the float's text form open; the dot is pinned by the file's
    // content below.
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral(" -7"))) << lines[3].toStdString();
    EXPECT_EQ(lines[4], QStringLiteral("none 9"));
    const QString text = Decode1251(ReadFileBytes(package(QStringLiteral("cfg/a.ini"))));
    // The refused T and the deleted X must leave no trace.
    EXPECT_EQ(text, QStringLiteral("[S]\r\nF=1.5\r\nI=-7\r\n"));
}

TEST_F(MassUpdateScriptHostTest, FindFilesExListsPlainFilesAndChecksItsList)
{
    writeLocal(QStringLiteral("sub/a.txt"), "a");
    writeLocal(QStringLiteral("sub/b.TXT"), "b");
    writeLocal(QStringLiteral("sub/skip.ini"), "c");
    writeLocal(QStringLiteral("sub/inner/c.txt"), "c");
    writeLocal(QStringLiteral("sub/.hid/d.txt"), "d");
    // The entry "old" must not survive, so the search has to replace the list's content. The nil
    // and TList calls log an error each without stopping the script.
    const QString script = QStringLiteral(
        "var O: TObject; S: TStringList; T: TList; i: Integer;\n"
        "S := TStringList.Create; S.Add('old'); O := S;\n"
        "FindFilesEx(O, GetUpdateDir + 'sub/*.txt', %1, %2, %3);\n"
        "for i := 0 to S.Count - 1 do Log(S[i]);\n"
        "O := nil; FindFilesEx(O, 'sub/*.*', True, True, True);\n"
        "T := TList.Create; O := T; FindFilesEx(O, 'sub/*.*', True, True, True);\n"
        "UpdateIsOK;");
    const QString sub = package(QStringLiteral("sub"));
    const QStringList errors = {
        QStringLiteral("[ERR] FindFilesEx: ResultStringList not Assigned!"),
        QStringLiteral("[ERR] FindFilesEx: ResultStringList.ClassName(\"TList\") not \"TStringList\"!"),
    };
    // b.TXT matches *.txt, so the mask ignores case; .hid/d.txt matches as well but is left out
    // with its hidden folder.
    EXPECT_EQ(run(script.arg(QStringLiteral("True"), QStringLiteral("True"), QStringLiteral("False"))),
              QStringList({sub + QStringLiteral("/a.txt"), sub + QStringLiteral("/b.TXT"),
                           sub + QStringLiteral("/inner/c.txt")})
                  + errors);
    EXPECT_EQ(run(script.arg(QStringLiteral("False"), QStringLiteral("False"), QStringLiteral("False"))), errors);
    QStringList dirs = run(QStringLiteral("var O: TObject; S: TStringList; i: Integer;\n"
                                          "S := TStringList.Create; O := S;\n"
                                          "FindFilesEx(O, 'sub\\*.*', False, False, True);\n"
                                          "for i := 0 to S.Count - 1 do Log(S[i]);\nUpdateIsOK;"));
    // The mask *.* also takes names without a dot, hence inner; the hidden folder is not listed.
    EXPECT_EQ(dirs, QStringList {sub + QStringLiteral("/inner")});
}

TEST_F(MassUpdateScriptHostTest, RowTypeInfoAndWorkbooks)
{
    // The row turns OK only if the first call returns true and the second false.
    const QStringList lines = run(QStringLiteral(
        "SetTypeOfDevice('VX730-02');\n"
        "LogInfo('шаг 1');\n"
        "Log(ShowDeviceName + ' ' + GetUpdateDir);\n"
        "if ReadDeviceList('out\\dev.xlsx') and not ReadDataView('/abs/data.xls') then UpdateIsOK;"));
    EXPECT_EQ(lines, QStringList({QStringLiteral("шаг 1"), QStringLiteral("Альфа ") + m_model.PackageFolder()}));
    // A relative name is resolved against the package folder with its backslash turned, while an
    // absolute one passes unchanged.
    EXPECT_EQ(m_host.Exports, QStringList({QStringLiteral("devices ") + package(QStringLiteral("out/dev.xlsx")),
                                           QStringLiteral("data /abs/data.xls")}));
    EXPECT_EQ(m_model.Row(0).Type, QStringLiteral("VX730-02"));
    EXPECT_EQ(m_model.Row(0).State, kMassUpdateOK);
    // LogInfo showed the step with the row's running state.
    const TProfileIniFile results(m_model.ResultsFile());
    EXPECT_EQ(results.ReadString(kId, QStringLiteral("type"), {}), QStringLiteral("VX730-02"));
}

TEST_F(MassUpdateScriptHostTest, ShellFileOperations)
{
    writeLocal(QStringLiteral("src/one.txt"), "1");
    writeLocal(QStringLiteral("src/two.txt"), "2");
    writeLocal(QStringLiteral("src/deep/three.txt"), "3");
    writeLocal(QStringLiteral("dst/one.txt"), "old");
    using H = TMassUpdateScriptHost;
    EXPECT_TRUE(H::ShellFileCopy(package(QStringLiteral("src/one.txt")), package(QStringLiteral("dst/one.txt"))));
    EXPECT_EQ(ReadFileBytes(package(QStringLiteral("dst/one.txt"))), QByteArray("1"));
    // The target does not exist yet, so the folder's content lands directly in it: copy/deep, not
    // copy/src/deep.
    EXPECT_TRUE(H::ShellFileCopy(package(QStringLiteral("src")), package(QStringLiteral("copy"))));
    EXPECT_EQ(ReadFileBytes(package(QStringLiteral("copy/deep/three.txt"))), QByteArray("3"));
    // one.txt already exists in dst at this point, so the move has to replace it.
    EXPECT_TRUE(H::ShellFileMove(package(QStringLiteral("src/*.txt")), package(QStringLiteral("dst"))));
    EXPECT_EQ(ReadFileBytes(package(QStringLiteral("dst/two.txt"))), QByteArray("2"));
    EXPECT_FALSE(QFile::exists(package(QStringLiteral("src/one.txt"))));
    EXPECT_TRUE(H::ShellFileDelete(package(QStringLiteral("copy"))));
    EXPECT_FALSE(QFile::exists(package(QStringLiteral("copy"))));
    // Deleting what is already gone counts as failure, and so do an empty path, the root and an
    // empty copy target.
    EXPECT_FALSE(H::ShellFileDelete(package(QStringLiteral("copy"))));
    EXPECT_FALSE(H::ShellFileDelete(QString()));
    EXPECT_FALSE(H::ShellFileDelete(QStringLiteral("/")));
    EXPECT_FALSE(H::ShellFileCopy(package(QStringLiteral("src/deep")), QString()));
}

TEST_F(MassUpdateScriptHostTest, StaleAnswerOfAnEarlierCheckDoesNotCount)
{
    // No console: the controller never answers, but an old answer that
    // would match lies in its /tmp.
    writeLocal(QStringLiteral("same.txt"), "same");
    // Hash, path and the size 4 all fit the local file, so accepting this answer would skip the
    // send.
    controller().PutFile(QStringLiteral("/tmp/UFInfo.txt"),
                         Md5DigestToHex(Md5OfFile(package(QStringLiteral("same.txt"))), {}).toLatin1()
                             + " */usr/same.txt\n4\n");
    const QStringList lines = run(QStringLiteral("if SendFileIfNeed('same.txt', '/usr') then UpdateIsOK;"));
    EXPECT_EQ(lines, QStringList {QStringLiteral("[OK-SEND] \"/same.txt\" -> \"/usr\"")});
    // Pins one remote delete for a check followed by a send; further cleanup on the controller
    // would change the count.
    EXPECT_EQ(controller().CallCount(FakeController::Op::DeleteFile), 1);
    EXPECT_EQ(controller().FileBytes(QStringLiteral("/usr/same.txt")), QByteArray("same"));
}

} // namespace
