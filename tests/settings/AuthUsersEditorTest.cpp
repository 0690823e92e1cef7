/*
 * Drives the editor of the web user list against a fake controller: users are loaded from an ini
 * file, changed through cells or property objects, and written back. Two callbacks collect errors
 * and messages in lists, which the tests compare to see what a user would be told. A test that
 * needs rows calls Load first. Write checks the rows, saves the configuration and, if stored users
 * were deleted, sends a change file and then a command file that names it. The last test puts the
 * editor behind a Qt item model.
 */
#include "AuthUsersEditor.h"

#include "AuthUsersFixture.h"
#include "AuthUsersModel.h"
#include "V730PasswordProperties.h"
#include "V730SubSystems.h"
#include "V730UsersProcesses.h"

#include <QAbstractItemModelTester>
#include <QRegularExpression>

namespace {

using Col = TAuthUserColumn;

class AuthUsersEditorTest : public AuthUsersFixture
{
protected:
    // The error reporter joins context and exception text with " | ", so an exception without text
    // leaves the bare separator at the end of the entry.
    AuthUsersEditorTest()
    {
        editor.SetErrorReporter([this](const QString& context, std::exception& error) {
            errors << context + " | " + QString::fromUtf8(error.what());
        });
        editor.SetMessage([this](const QString& text) { messages << text; });
    }

    QStringList logins() const
    {
        QStringList result;
        for (int i = 0; i < editor.RowCount(); ++i)
            result << editor.Cell(i, Col::Login);
        return result;
    }
    TV730CustomProperty& property(int row, const QString& name) { return editor.Properties(row)->Get(name); }
    // Sets the password and its repetition as two separate properties. Nothing is compared here: a
    // mismatch such as "secret" and "secreT" is refused later, by Write.
    void typePassword(int row, const QString& password, const QString& confirmation)
    {
        property(row, "delusion").SetValue(password);
        property(row, "NewPswd2").SetValue(confirmation);
    }
    // The change files the last writes left in the command folder.
    QStringList changeFiles() const { return commandFiles().filter(QRegularExpression("^Web[A-Za-z0-9]{8}$")); }

    // The configuration is a member of the base class, so it is built before the editor that
    // refers to it and destroyed after it.
    TAuthUsersEditor editor{config};
    QStringList errors;
    QStringList messages;
};

} // namespace

TEST_F(AuthUsersEditorTest, LoadGivesARowPerUserWithItsOwnCopy)
{
    ASSERT_TRUE(editor.Load()) << errors.join("\n").toStdString();
    EXPECT_EQ(logins(), QStringList({"admin", "user1", "user3"}));
    // Id and order are different numbers: the Ids are 1, 3 and 5, so row 1 has Id 3, and row 2 has
    // Id 5 but order 3.
    EXPECT_EQ(editor.Cell(1, Col::Id), "3");
    EXPECT_EQ(editor.Cell(2, Col::Order), "3");
    EXPECT_FALSE(editor.IsNew(0));
    EXPECT_EQ(editor.SelfDescription(), "УСПД");
    EXPECT_FALSE(editor.Modified());
    // The access level of a stored user stays; the copy is not the model's.
    EXPECT_TRUE(property(0, "role").ReadOnly());
    EXPECT_EQ(property(0, "role").GetValue().toInt(), 1);
    // A read-only property refuses a new value with an exception and does not ignore it silently.
    EXPECT_THROW(property(0, "role").SetValue(0), EVX730Excetion);
    property(1, "login").SetValue("operator");
    EXPECT_EQ(editor.Cell(1, Col::Login), "operator");
    EXPECT_TRUE(editor.Modified());
    EXPECT_TRUE(editor.IsBold(1, Col::Login));
    // An edited login makes its own cell bold and no other. The Order cell turns bold for a new
    // row or a changed password.
    EXPECT_FALSE(editor.IsBold(1, Col::Order));
    EXPECT_FALSE(editor.IsBold(0, Col::Login));
    auto* auth = dynamic_cast<TV730AuthSubSystem*>(config.GetSubSystems()->FindByName("auth"));
    ASSERT_NE(auth, nullptr);
    EXPECT_EQ(auth->GetUsers()->FindById("3")->GetValue("login").toString(), "user1");

    // Undo reads the model's users again.
    ASSERT_TRUE(editor.Load()) << errors.join("\n").toStdString();
    EXPECT_EQ(editor.Cell(1, Col::Login), "user1");
    EXPECT_FALSE(editor.Modified());
}

TEST_F(AuthUsersEditorTest, ColumnsBindByTheirComponentNames)
{
    EXPECT_EQ(TAuthUsersEditor::ComponentName(Col::Login), "colUserLogin");
    EXPECT_EQ(TAuthUsersEditor::BoundProperty(Col::Login), "Login");
    // These columns show no property of the user, which the empty bound name tells the caller.
    for (Col column : {Col::Order, Col::Id, Col::New, Col::PswdChanged}) {
        EXPECT_TRUE(TAuthUsersEditor::ComponentName(column).startsWith("_"));
        EXPECT_TRUE(TAuthUsersEditor::BoundProperty(column).isEmpty());
    }
    ASSERT_TRUE(editor.Load()) << errors.join("\n").toStdString();
    EXPECT_TRUE(editor.CanEdit(0, Col::Login));
    EXPECT_FALSE(editor.CanEdit(0, Col::Order));
    // Three users are loaded, so row 3 is past the end; the answer is false, not an exception.
    EXPECT_FALSE(editor.CanEdit(3, Col::Login));
}

TEST_F(AuthUsersEditorTest, AddTakesTheFirstFreeNumberAfterTheRowCount)
{
    ASSERT_TRUE(editor.Load()) << errors.join("\n").toStdString();
    // Three rows: "user4" is the first candidate.
    EXPECT_EQ(editor.Add(), 3);
    EXPECT_EQ(editor.Cell(3, Col::Login), "user4");
    // Four rows now; user5 is free.
    EXPECT_EQ(editor.Add(), 4);
    EXPECT_EQ(editor.Cell(4, Col::Login), "user5");
    // The rows move up after each deletion, so deleting row 0 three times removes admin, user1 and
    // user3 and leaves the two added rows.
    editor.Delete(0);
    editor.Delete(0);
    editor.Delete(0);
    // Two rows left: "user3" is the first candidate, and free again.
    ASSERT_EQ(editor.Add(), 2);
    EXPECT_EQ(logins(), QStringList({"user4", "user5", "user3"}));
    // The order is the position counted from one: index 2 gives 3, whatever orders the deleted
    // rows had.
    EXPECT_EQ(editor.Cell(2, Col::Order), "3");
    EXPECT_TRUE(editor.IsNew(2));
    EXPECT_TRUE(editor.IsBold(2, Col::Order));
    // The access level of a new user can still be chosen. It becomes read-only once the user is
    // stored, as it is for loaded users.
    EXPECT_FALSE(property(2, "role").ReadOnly());
    EXPECT_EQ(property(2, "role").GetValue().toInt(), 0);
    EXPECT_EQ(property(2, "delusion").GetValue().toString(), "");
    EXPECT_EQ(property(2, "login").GetValue().toString(), "user3");
    EXPECT_TRUE(editor.Modified());

    // Two rows "user1" and "user3": the candidate "user3" is taken, the next
    // number is not.
    ASSERT_TRUE(editor.Refresh());
    editor.Delete(0);
    ASSERT_EQ(logins(), QStringList({"user1", "user3"}));
    ASSERT_EQ(editor.Add(), 2);
    EXPECT_EQ(editor.Cell(2, Col::Login), "user4");
}

TEST_F(AuthUsersEditorTest, AListWithoutUsersWritesNoChangeFileAndSendsNoCommand)
{
    // The section has a timeout but no numbered user sections below it, which is a valid, empty
    // list.
    put(kAuthFile, "[/sub/cfg/auth]\r\ntimeout=600\r\n");
    ASSERT_TRUE(editor.Load()) << errors.join("\n").toStdString();
    EXPECT_EQ(editor.RowCount(), 0);
    // Add returns row 0, which goes again at once. The row was never stored, so no Id is noted and
    // Write has nothing to tell the module.
    editor.Delete(editor.Add());
    EXPECT_TRUE(editor.DeletedIds().isEmpty());
    EXPECT_TRUE(editor.Write()) << errors.join("\n").toStdString();
    EXPECT_TRUE(commandFiles().isEmpty());
}

TEST_F(AuthUsersEditorTest, TheLoginCellTakesOnlyALoginNoRowHolds)
{
    ASSERT_TRUE(editor.Load()) << errors.join("\n").toStdString();
    // The cell editor refuses by exception, with a hint about Esc. The property path reports the
    // same duplicate through the message callback and restores the old login itself.
    const QString refusal = "Имя пользователя должно быть уникально.\n\rНажмите Esc для возврата к предыдущему значению";
    // The row's own login counts: confirming an unchanged cell is refused.
    for (const char* taken : {"user1", "admin"}) {
        try {
            editor.SetCell(1, Col::Login, taken);
            ADD_FAILURE() << taken;
        } catch (const EVX730Excetion& error) {
            EXPECT_EQ(error.Message(), refusal);
        }
    }
    EXPECT_FALSE(editor.Modified());
    // Logins are compared with regard to case, so "Admin" is accepted beside the "admin" of row 0.
    editor.SetCell(1, Col::Login, "Admin");
    EXPECT_EQ(editor.Cell(1, Col::Login), "Admin");
    EXPECT_EQ(property(1, "login").GetValue().toString(), "Admin");
    EXPECT_TRUE(editor.Modified());
}

TEST_F(AuthUsersEditorTest, TheInspectorPutsADuplicateLoginBack)
{
    ASSERT_TRUE(editor.Load()) << errors.join("\n").toStdString();
    int rebuilds = 0;
    // Putting the old login back has to raise this event once, so that a view of the properties
    // can show the restored value.
    editor.Events().ParametersChanged = [&rebuilds] { ++rebuilds; };
    property(2, "login").SetValue("admin");
    EXPECT_EQ(messages, QStringList({"Имя пользователя должно быть уникально."}));
    EXPECT_EQ(property(2, "login").GetValue().toString(), "user3");
    EXPECT_EQ(editor.Cell(2, Col::Login), "user3");
    EXPECT_EQ(rebuilds, 1);
    EXPECT_FALSE(editor.Modified());

    // The repeated password alone is no change; the password is, and marks
    // the row.
    property(2, "NewPswd2").SetValue("x");
    EXPECT_FALSE(editor.Modified());
    property(2, "delusion").SetValue("x");
    EXPECT_TRUE(editor.Modified());
    EXPECT_EQ(editor.Cell(2, Col::PswdChanged), "1");
    EXPECT_TRUE(editor.IsBold(2, Col::Order));
}

TEST_F(AuthUsersEditorTest, DeletingTwoStoredUsersSendsTheirIdsLastFirst)
{
    ASSERT_TRUE(editor.Load()) << errors.join("\n").toStdString();
    editor.Delete(1);  // Id 3
    // The row of user3 moves up from index 2 to 1 and is renumbered from 3 to 2, so the next
    // Delete(1) hits Id 5.
    EXPECT_EQ(editor.Cell(1, Col::Order), "2");
    EXPECT_EQ(editor.Cell(1, Col::Login), "user3");
    editor.Delete(1);  // Id 5
    // A row added and deleted again owes the module nothing.
    editor.Delete(editor.Add());
    // The Ids are kept in the order of deletion; the change file lists them in reverse.
    EXPECT_EQ(editor.DeletedIds(), QStringList({"3", "5"}));

    ASSERT_TRUE(editor.Write()) << errors.join("\n").toStdString();
    const QStringList written = changeFiles();
    ASSERT_EQ(written.size(), 1);
    const QString changeFile = "/tmp/cmd/" + written[0];
    // A line is "-:" followed by the Id in Base64: "NQ==" is 5 and "Mw==" is 3, the last deletion
    // first.
    EXPECT_EQ(text(changeFile), "-:NQ==\r\n-:Mw==\r\n");
    // The script path is the Userware folder of primary.ini plus the script name, and the change
    // file is its one argument. No line break follows "END;".
    EXPECT_EQ(text("/tmp/cmd/console_file.txt"),
              "ShellSystem /usr/moravel/bin/uWebUserMod.sh " + changeFile + "\r\nEND;");
    const TV730IniFile stored = controllerIni(kAuthFile);
    EXPECT_TRUE(stored.SectionExists("/sub/cfg/auth/1"));
    EXPECT_FALSE(stored.SectionExists("/sub/cfg/auth/3"));
    EXPECT_FALSE(stored.SectionExists("/sub/cfg/auth/5"));
    // A successful write settles the deletions; if the Ids stayed, the next write would send the
    // command a second time.
    EXPECT_TRUE(editor.DeletedIds().isEmpty());
    EXPECT_FALSE(editor.Modified());
    // No local copy of the change file is left behind.
    EXPECT_TRUE(QDir(QDir::tempPath()).entryList({"Web*"}, QDir::Files).isEmpty());
}

// A local configuration file has no module to obey a command: the users go
// from the list, and the command folder stays as it was.
TEST_F(AuthUsersEditorTest, DeletingAUserOfALocalConfigurationSendsNoCommand)
{
    LocalConfigMode = true;
    ASSERT_TRUE(editor.Load()) << errors.join("\n").toStdString();
    editor.Delete(1); // Id 3
    ASSERT_TRUE(editor.Write()) << errors.join("\n").toStdString();
    EXPECT_TRUE(commandFiles().isEmpty());
    EXPECT_FALSE(controllerIni(kAuthFile).SectionExists("/sub/cfg/auth/3"));
    EXPECT_TRUE(editor.DeletedIds().isEmpty());
    EXPECT_FALSE(editor.Modified());
}

TEST_F(AuthUsersEditorTest, AWriteWithoutDeletionsSendsNoCommand)
{
    ASSERT_TRUE(editor.Load()) << errors.join("\n").toStdString();
    const int row = editor.Add();
    typePassword(row, "Пароль1", "Пароль1");
    ASSERT_TRUE(editor.Write()) << errors.join("\n").toStdString();
    EXPECT_TRUE(commandFiles().isEmpty());
    EXPECT_EQ(editor.Cell(row, Col::New), "0");
    // After the write the row counts as stored, so both marks go back to "0" without another Load.
    EXPECT_EQ(editor.Cell(row, Col::PswdChanged), "0");
    // The new Id is one past 5, the highest in the file. The section number follows the order
    // instead, so this user has Id 6 in the model and section 4 on the controller.
    EXPECT_EQ(editor.Cell(row, Col::Id), "6");
    // The file numbers its sections by order.
    const TV730IniFile stored = controllerIni(kAuthFile);
    // The whole section is compared, so a stray key, such as the repeated password, would fail
    // here as well.
    EXPECT_EQ(stored.ReadSectionValues("/sub/cfg/auth/4"),
              QStringList({"order=4", "login=user4", "role=0", "delusion=" + MakePasswordDigest("Пароль1")}));
    // Neither the password nor its repetition reaches a file.
    EXPECT_FALSE(text(kAuthFile).contains("Пароль1"));
    // The digest of an untouched user is written back as it was read; hashing it again would lock
    // that user out.
    EXPECT_EQ(stored.ReadString("/sub/cfg/auth/2", "delusion", ""), "BBBB");

    // The stored user's access level stays read-only in the model too.
    auto* auth = dynamic_cast<TV730AuthSubSystem*>(config.GetSubSystems()->FindByName("auth"));
    EXPECT_TRUE(auth->GetUsers()->FindById("6")->GetProperty("role").ReadOnly());
}

TEST_F(AuthUsersEditorTest, ANewUserWithoutPasswordGetsNoDigestOfTheEmptyOne)
{
    ASSERT_TRUE(editor.Load()) << errors.join("\n").toStdString();
    editor.Add();
    ASSERT_TRUE(editor.Write()) << errors.join("\n").toStdString();
    const TV730IniFile stored = controllerIni(kAuthFile);
    EXPECT_EQ(stored.ReadString("/sub/cfg/auth/4", "login", ""), "user4");
    // The key is missing altogether when no password was typed, so the user has no digest rather
    // than one that matches an empty password.
    EXPECT_FALSE(stored.ValueExists("/sub/cfg/auth/4", "delusion"));
}

TEST_F(AuthUsersEditorTest, ARefusedRowLeavesTheModelAndTheControllerAlone)
{
    // Each edit gives Write a different reason to refuse. Row 0 has a valid new login in every
    // case, so a write that applied rows one by one before checking them all would show up in the
    // model. The message about a blank login counts rows from one, hence 3 for index 2.
    const struct
    {
        const char* name;
        std::function<void()> edit;
        const char* error;
    } cases[] = {
        {"blank login", [this] { property(2, "login").SetValue("  "); },
         "В строке 3 не указано имя пользователя!"},
        {"password not repeated", [this] { typePassword(2, "secret", "secreT"); },
         "Пароль и его подтверждение не совпадает"},
        {"repetition alone", [this] { property(1, "NewPswd2").SetValue("secret"); },
         "Пароль и его подтверждение не совпадает"},
        {"unsafe userware folder",
         [this] {
             // The deletion is needed here, because the folder matters only when a command has to
             // be built. The space in Userware makes that command unacceptable. This case stands
             // last, since the replaced primary.ini stays on the controller.
             put("/usr/moravel/primary.ini", "[Main]\r\nSoftwareType=VX730\r\n[Path]\r\n"
                                               "Configuration=/usr/moravel/cfg\r\nUserware=/usr/bin/x y\r\n"
                                               "Command=/tmp/cmd\r\n[Version]\r\nVersion=2.0.2.4\r\n");
             config.Reset();
             editor.Delete(1);
         },
         "Недопустимый путь для команды контроллера: /usr/bin/x y/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset and Load start each case from the stored users, so the edits of the case before do
        // not carry over.
        config.Reset();
        ASSERT_TRUE(editor.Load()) << errors.join("\n").toStdString();
        property(0, "login").SetValue("root");
        errors.clear();
        // Counted after Load, so that a difference can come only from Write.
        const int sent = controller.CallCount(FakeController::Op::SendFile);
        c.edit();
        EXPECT_FALSE(editor.Write());
        EXPECT_EQ(errors, QStringList({QString("Не удалось выполнить запись конфигурации! | ") + c.error}));
        // An equal count shows that all checks, that of the command path included, come before the
        // first file is sent.
        EXPECT_EQ(controller.CallCount(FakeController::Op::SendFile), sent);
        // The first row, fine in itself, did not reach the model either.
        auto* auth = dynamic_cast<TV730AuthSubSystem*>(config.GetSubSystems()->FindByName("auth"));
        EXPECT_EQ(auth->GetUsers()->FindById("1")->GetValue("login").toString(), "admin");
        // The refused edits stay in the rows, so the user can correct the wrong one and write
        // again.
        EXPECT_EQ(editor.Cell(0, Col::Login), "root");
        EXPECT_TRUE(editor.Modified());
    }
}

TEST_F(AuthUsersEditorTest, AFailedWriteKeepsTheRowsAndTheDeletedUsersForTheNext)
{
    ASSERT_TRUE(editor.Load()) << errors.join("\n").toStdString();
    editor.Delete(1);
    // Two rows are left, so "user3" is tried first; it is taken, and the new row becomes "user4".
    editor.Add();
    // The configuration save fails: the context alone, with an empty message.
    controller.RefuseNext(FakeController::Op::Commit);
    EXPECT_FALSE(editor.Write());
    EXPECT_EQ(errors, QStringList({"Не удалось выполнить запись конфигурации! | "}));
    EXPECT_EQ(editor.DeletedIds(), QStringList({"3"}));
    EXPECT_TRUE(changeFiles().isEmpty());
    // The new row was taken into the model: it keeps its Id from now on.
    EXPECT_EQ(editor.Cell(2, Col::Id), "6");
    EXPECT_TRUE(editor.Modified());

    // Now the change file fails (the configuration goes through).
    errors.clear();
    // The hook runs after a file is sent, and arming the refusal there makes the commit of this
    // one file fail. The commits of the configuration files, which go before it, still succeed.
    controller.AfterSend = [this](const QString& path) {
        if (path.startsWith("/tmp/cmd/Web"))
            controller.RefuseNext(FakeController::Op::Commit);
    };
    EXPECT_FALSE(editor.Write());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Не удалось выполнить запись конфигурации! | ошибка записи файла /tmp/cmd/Web"));
    EXPECT_EQ(editor.DeletedIds(), QStringList({"3"}));
    // The command would name a change file that was never stored, so it must not go out after this
    // failure.
    EXPECT_FALSE(commandFiles().contains("console_file.txt"));

    // The third write tells the module, though the user is long gone.
    controller.AfterSend = nullptr;
    errors.clear();
    ASSERT_TRUE(editor.Write()) << errors.join("\n").toStdString();
    EXPECT_TRUE(commandFiles().contains("console_file.txt"));
    EXPECT_TRUE(editor.DeletedIds().isEmpty());
    // Sections are numbered by order, so user4, now third, takes the section that once belonged to
    // the deleted user. The Id sent to the module is still the old 3.
    EXPECT_EQ(controllerIni(kAuthFile).ReadString("/sub/cfg/auth/3", "login", ""), "user4");
    // The closing slash in the filter leaves out the section "/sub/cfg/auth" itself; admin, user3
    // and user4 remain.
    EXPECT_EQ(controllerIni(kAuthFile).ReadSections().filter("/sub/cfg/auth/").size(), 3);

    // A refused command file names itself, with the capital letter.
    editor.Delete(0);
    controller.AfterSend = [this](const QString& path) {
        if (path == "/tmp/cmd/console_file.txt")
            controller.RefuseNext(FakeController::Op::Commit);
    };
    errors.clear();
    EXPECT_FALSE(editor.Write());
    EXPECT_EQ(errors, QStringList({"Не удалось выполнить запись конфигурации! | Ошибка записи файла "
                                   "/tmp/cmd/console_file.txt"}));
    // The change file alone does not settle the deletion: until the command file is stored too,
    // the Id waits for the next write.
    EXPECT_EQ(editor.DeletedIds(), QStringList({"1"}));
}

TEST_F(AuthUsersEditorTest, WithoutTheSubsystemNothingLoadsAndNothingIsAdded)
{
    // The list now names the start subsystem alone, so Load finds no authorization subsystem to
    // take users from.
    put("/usr/moravel/cfg/sub/list.ini", "[/sub/list]\r\n[/sub/list/start]\r\ntype=1\r\n");
    QFile::remove(controller.LocalPath(kAuthFile));
    EXPECT_FALSE(editor.Load());
    EXPECT_EQ(errors, QStringList({"Не удалось выполнить загрузку конфигурации. | Подсистема авторизации не найдена"}));
    EXPECT_EQ(editor.RowCount(), 0);
    // A caller must check for -1 before using the result as a row. The reason goes to the message
    // callback, not to the error reporter.
    EXPECT_EQ(editor.Add(), -1);
    EXPECT_EQ(messages, QStringList({"Невозможно выполнить загрузку конфигурации"}));
    EXPECT_EQ(editor.RowCount(), 0);
}

TEST_F(AuthUsersEditorTest, RefreshDropsTheEditsAndReadsTheControllerAgain)
{
    ASSERT_TRUE(editor.Load()) << errors.join("\n").toStdString();
    editor.Delete(0);
    // The replaced file has one user, in section 9 and without an order key, so none of the rows
    // loaded before can pass for a fresh read.
    put(kAuthFile, "[/sub/cfg/auth/9]\r\nlogin=fresh\r\n");
    ASSERT_TRUE(editor.Refresh());
    EXPECT_EQ(logins(), QStringList({"fresh"}));
    EXPECT_TRUE(editor.DeletedIds().isEmpty());
    EXPECT_FALSE(editor.Modified());
}

TEST_F(AuthUsersEditorTest, TheCommandTakesOnlyPlainAbsolutePaths)
{
    // The script name is put straight after the folder, which therefore ends with a slash.
    EXPECT_EQ(TAuthUsersEditor::CommandText("/opt/a-b_c.d/", "/tmp/WebAbc123"),
              "ShellSystem /opt/a-b_c.d/uWebUserMod.sh /tmp/WebAbc123\r\nEND;");
    // Each text is tried as the folder and as the change file, because both stand unquoted in the
    // command, where a space would split an argument and a line break would end the line. Relative
    // paths, dot segments, Cyrillic letters and an empty path are refused too.
    for (const char* bad : {"relative/", "/a b/", "/a/../b/", "/a/./", "/a;b/", "/a$(x)/", "/путь/", "/a\nb/", ""}) {
        EXPECT_THROW(TAuthUsersEditor::CommandText(bad, "/tmp/Web1"), EVX730Excetion) << bad;
        EXPECT_THROW(TAuthUsersEditor::CommandText("/usr/bin/", bad), EVX730Excetion) << bad;
    }
    EXPECT_EQ(TAuthUsersEditor::ChangeFileText({}), "");
    // The Ids are encoded from Windows-1251 bytes: the two Cyrillic letters are DE E7, which gives
    // "3uc=", while UTF-8 would have four bytes. The order is reversed here as well.
    EXPECT_EQ(TAuthUsersEditor::ChangeFileText({"1", "12", "Юз"}), "-:3uc=\r\n-:MTI=\r\n-:MQ==\r\n");
}

TEST_F(AuthUsersEditorTest, TheItemModelPassesTheTester)
{
    TAuthUsersModel model(config);
    // The tester follows the model's signals, so it is attached before Load to check the filling
    // of the rows too. In Fatal mode the first inconsistency ends the test program.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(model.Editor().Load());
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Пользователь");
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "№");
    EXPECT_TRUE(TAuthUsersModel::IsColumnVisible(1));
    EXPECT_FALSE(TAuthUsersModel::IsColumnVisible(2));
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    QStringList refused;
    model.SetEditErrorReporter([&refused](std::exception& error) { refused << QString::fromUtf8(error.what()); });
    // The model turns the editor's exception into false and hands it to the reporter, because a Qt
    // view calling setData expects a result and not an exception.
    EXPECT_FALSE(model.setData(model.index(0, 1), "user1"));
    EXPECT_EQ(refused.size(), 1);
    EXPECT_TRUE(model.setData(model.index(0, 1), "chief"));
    EXPECT_EQ(model.index(0, 1).data().toString(), "chief");
    EXPECT_TRUE(model.index(0, 1).data(Qt::FontRole).value<QFont>().bold());
    // The new row is the fourth, at index 3. Deleting row 1 moves it to index 2, where its number
    // becomes 3.
    model.Editor().Add();
    model.Editor().Delete(1);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(2, 0).data().toString(), "3");
}
