/*
 * Checks the editing of the program dispatcher's startup list, from loading it to storing it back.
 * The editor works on copies: LoadProcesses fills its rows from the model's process list, edits
 * change only those rows, and StoreProcesses carries them into the model, from where
 * config.SaveAll writes the controller's file. Moving, adding or deleting a row turns the stop and
 * restart commands off until the next load. Some tests put the Qt table model on top of the
 * editor, and two need no fixture because they call plain text functions.
 */
#include "ProcessListFixture.h"

#include "ProcessListEditor.h"
#include "ProcessListModel.h"
#include "ScriptedDialogPresenter.h"
#include "V730Property.h"
#include "V730PropertyList.h"
#include "V730SubSystems.h"
#include "V730UsersProcesses.h"

#include <QAbstractItemModelTester>
#include <QFont>

namespace {

// The editor is not handed the dialog presenter, which is declared first so that it exists for the
// editor's whole life.
class ProcessListEditorTest : public ProcessListFixture
{
protected:
    // Needs the "start" entry that the fixture puts into sub/list.ini, as neither the lookup nor
    // the casts are checked here.
    TV730StartSubSystem& start()
    {
        auto* subsystems = dynamic_cast<TV730SubSystemList*>(config.GetSubSystems());
        return *dynamic_cast<TV730StartSubSystem*>(subsystems->FindByName("start"));
    }
    TV730ProcessList& processes() { return *start().GetProcesses(); }
    // Reads the editor's rows, which may differ from the model until StoreProcesses; value() below
    // reads the model's side.
    QStringList commands()
    {
        QStringList result;
        for (int row = 0; row < editor.RowCount(); ++row)
            result << editor.Cell(row, TProcessColumn::Cmd);
        return result;
    }
    static QString value(TV730Process* process, const char* name)
    {
        return VarToStr(process->GetValue(QString::fromLatin1(name)));
    }

    TScriptedDialogPresenter dialogs;
    TProcessListEditor editor;
};

} // namespace

// The name is the last part of the program path, then "-" and the branch with its slashes turned
// into dashes: "main/x" gives "collector-main-x". The option and its value must be separate words,
// so "--branch=x" adds nothing, and with two spaces after "-b" the next word is empty. A forbidden
// character in either part empties the whole name.
TEST(ProcessLogName, FollowsTheProgramAndItsBranchOption)
{
    struct TCase
    {
        const char* Cmd;
        const char* Argv;
        const char* Name;
    };
    const TCase cases[] = {
        {"/usr/bin/collector", "-c cfg -b main/x", "collector-main-x"},
        {"/usr/bin/collector", "--branch=x", "collector"},
        {"/usr/bin/collector", "--branch one -b two", "collector-one"},
        {"/usr/bin/collector", "-b", "collector"},
        {"/usr/bin/collector", "-b  x", "collector"},
        {"collector", "", "collector"},
        {"", "-b x", ""},
        // The name goes into a controller path and an INI section head.
        {"/usr/bin/a]b", "", ""},
        {"/usr/bin/a\tb", "", ""},
        {"/usr/bin/a", "-b x]", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Cmd + std::string(" | ") + c.Argv);
        EXPECT_EQ(GetProcessLogName(QString::fromUtf8(c.Cmd), QString::fromUtf8(c.Argv)), QString::fromUtf8(c.Name));
    }
    // The option's value comes back raw; the slash is replaced only when the log name is built.
    EXPECT_EQ(GetCommandLineOption("-x 1 --branch a/b -y", "--branch", "-b"), "a/b");
    EXPECT_EQ(GetCommandLineOption("-x 1", "--branch", "-b"), "");
}

TEST(ProcessLaunchType, NamesSystemUserAndAutomatic)
{
    EXPECT_EQ(TProcessListEditor::LaunchTypeText(1), "Системный");
    EXPECT_EQ(TProcessListEditor::LaunchTypeText(2), "Пользовательский");
    EXPECT_EQ(TProcessListEditor::LaunchTypeText(0), "Автоматический");
    // Codes other than 1 and 2 fall back to automatic, even unknown ones.
    EXPECT_EQ(TProcessListEditor::LaunchTypeText(7), "Автоматический");
}

// Ids are expected to run 1, 2, 3 without holes. Process 4 stays in the model after loading but
// gets no row, so the lists already differ before any edit, and storing two rows removes it.
TEST_F(ProcessListEditorTest, RowsStopAtTheFirstGapAndTheSurplusIsDeletedOnStore)
{
    put(kStartFile, "[/sub/cfg/start/1]\r\nCmd=a\r\n[/sub/cfg/start/2]\r\nCmd=b\r\n[/sub/cfg/start/4]\r\nCmd=d\r\n");
    TProcessListModel model(editor);
    // Watches the model's signals and indexes while the editor refills, so a wrong row
    // notification fails the test.
    QAbstractItemModelTester tester(&model);
    editor.LoadProcesses(&processes(), false);
    EXPECT_EQ(commands(), QStringList({"a", "b"}));
    EXPECT_FALSE(editor.IsSameAsList(&processes()));
    EXPECT_TRUE(editor.ProcessActionsEnabled());

    editor.StoreProcesses(processes());
    EXPECT_EQ(processes().GetCount(), 2);
    EXPECT_EQ(processes().FindById("4"), nullptr);
    EXPECT_TRUE(editor.IsSameAsList(&processes()));
    // StoreProcesses changes only the model; the controller's file loses section 4 with this save.
    ASSERT_TRUE(config.SaveAll());
    EXPECT_EQ(controllerIni(kStartFile).ReadSections(), QStringList({"/sub/cfg/start/1", "/sub/cfg/start/2"}));
}

TEST_F(ProcessListEditorTest, MovesSwapTheValuesAndKeepTheIds)
{
    editor.LoadProcesses(&processes(), false);
    ASSERT_EQ(editor.RowCount(), 3);
    EXPECT_FALSE(editor.Changed(0));
    // Returns the row's new index so that the focus can follow it.
    EXPECT_EQ(editor.MoveUp(2), 1);
    EXPECT_EQ(commands(), QStringList({"/usr/moravel/bin/collector", "/usr/moravel/bin/AgSetPoint",
                                       "/usr/moravel/bin/export"}));
    // Both rows count as changed, since each id now holds the other's values.
    EXPECT_TRUE(editor.Changed(1));
    EXPECT_TRUE(editor.Changed(2));
    EXPECT_FALSE(editor.ProcessActionsEnabled());
    // Nothing moves past the ends.
    EXPECT_EQ(editor.MoveUp(0), 0);
    // At either end the same index comes back.
    EXPECT_EQ(editor.MoveDown(2), 2);
    // The model is untouched until stored.
    EXPECT_EQ(value(processes().FindById("2"), "Cmd"), "/usr/moravel/bin/export");

    editor.StoreProcesses(processes());
    EXPECT_EQ(value(processes().FindById("2"), "Cmd"), "/usr/moravel/bin/AgSetPoint");
    EXPECT_EQ(value(processes().FindById("2"), "Argv"), "--branch sp");
    EXPECT_EQ(value(processes().FindById("3"), "Cmd"), "/usr/moravel/bin/export");
    // Export had no arguments, so the "--branch sp" that id 3 held before must be overwritten with
    // an empty value, not left behind.
    EXPECT_EQ(value(processes().FindById("3"), "Argv"), "");
    EXPECT_EQ(processes().FindById("3")->Order(), 3);
    EXPECT_TRUE(editor.IsSameAsList(&processes()));

    // The next fill enables the commands again.
    editor.LoadProcesses(&processes(), false);
    EXPECT_TRUE(editor.ProcessActionsEnabled());
}

TEST_F(ProcessListEditorTest, AddGoesAfterTheFocusedRowAsACopyOfTheTemplate)
{
    // Never filled: no template, nothing to add.
    EXPECT_FALSE(editor.CanAdd());
    EXPECT_EQ(editor.Add(-1), -1);
    EXPECT_EQ(editor.RowCount(), 0);

    editor.LoadProcesses(&processes(), false);
    ASSERT_TRUE(editor.CanAdd());
    // The new row goes right below the given one and its index is returned. With -1, no focus, it
    // goes to the end: four rows by then, so index 4.
    EXPECT_EQ(editor.Add(0), 1);
    EXPECT_EQ(editor.Add(-1), 4);
    EXPECT_EQ(editor.RowCount(), 5);
    EXPECT_EQ(editor.Cell(1, TProcessColumn::Cmd), "");
    EXPECT_EQ(editor.Cell(4, TProcessColumn::Order), "5");
    EXPECT_TRUE(editor.Changed(1));
    EXPECT_EQ(VarToStr(editor.Copy(1)->Get("Mode").GetValue()), "1") << "the template's default";
    EXPECT_FALSE(editor.ProcessActionsEnabled());

    editor.SetCell(1, TProcessColumn::Cmd, "/usr/moravel/bin/new");
    // The order cell is derived from the position, so the edit is ignored: row 1 keeps showing 1 +
    // 1 = 2.
    editor.SetCell(1, TProcessColumn::Order, "9");
    EXPECT_EQ(editor.Cell(1, TProcessColumn::Order), "2");
    EXPECT_EQ(VarToStr(editor.Copy(1)->Get("Cmd").GetValue()), "/usr/moravel/bin/new");
    // Storing renumbers by position. The row added at index 1 becomes id 2, export moves from 2 to
    // 3, and ids 4 and 5 are created because the model had only three.
    editor.StoreProcesses(processes());
    EXPECT_EQ(processes().GetCount(), 5);
    EXPECT_EQ(value(processes().FindById("2"), "Cmd"), "/usr/moravel/bin/new");
    EXPECT_EQ(value(processes().FindById("3"), "Cmd"), "/usr/moravel/bin/export");
    EXPECT_EQ(processes().FindById("5")->Order(), 5);

    // A read-only frame adds and edits nothing.
    editor.SetReadOnly(true);
    EXPECT_EQ(editor.Add(0), -1);
    editor.SetCell(0, TProcessColumn::Cmd, "x");
    EXPECT_EQ(editor.Cell(0, TProcessColumn::Cmd), "/usr/moravel/bin/collector");
}

TEST_F(ProcessListEditorTest, DeleteAsksForARowWithAProgram)
{
    editor.LoadProcesses(&processes(), false);
    // The answer has to be queued before the call that opens the box.
    dialogs.AnswerNextBox(IDNO);
    // A refusal returns -1 and leaves both the rows and the commands as they were.
    EXPECT_EQ(editor.Delete(1), -1);
    ASSERT_EQ(dialogs.Boxes().size(), 1);
    EXPECT_EQ(dialogs.Boxes()[0].Caption, "Удаление процесса из списка запуска");
    EXPECT_EQ(dialogs.Boxes()[0].Text,
              "Процесс \"/usr/moravel/bin/export\"\r\nбудет удален из спсика запуска.\r\n\r\n Уверены?");
    EXPECT_EQ(dialogs.Boxes()[0].Flags, MB_YESNO | MB_ICONWARNING);
    EXPECT_EQ(editor.RowCount(), 3);
    EXPECT_TRUE(editor.ProcessActionsEnabled());

    dialogs.AnswerNextBox(IDYES);
    EXPECT_EQ(editor.Delete(2), 1) << "the last row's neighbour above takes the focus";
    EXPECT_EQ(editor.RowCount(), 2);
    EXPECT_FALSE(editor.ProcessActionsEnabled());

    // An empty program goes without a question.
    editor.SetCell(0, TProcessColumn::Cmd, "");
    // The result is the row to focus, here the one that moved up into index 0.
    EXPECT_EQ(editor.Delete(0), 0);
    EXPECT_EQ(commands(), QStringList({"/usr/moravel/bin/export"}));
    // Still the two boxes from before, which proves that the last deletion did not ask.
    EXPECT_EQ(dialogs.Boxes().size(), 2);
}

TEST_F(ProcessListEditorTest, InspectorEditsReachTheCellsAndMarkTheRow)
{
    TProcessListModel model(editor);
    QAbstractItemModelTester tester(&model);
    editor.LoadProcesses(&processes(), true);
    EXPECT_EQ(model.data(model.index(0, 3), Qt::DisplayRole).toString(), "Автоматический");
    EXPECT_FALSE(model.data(model.index(0, 1), Qt::FontRole).isValid());

    // Copy hands out the row's own property list, and setting a value there notifies the editor:
    // the cell, the bold mark and the log name all follow without a reload.
    editor.Copy(0)->Get("Argv").SetValue("-b other");
    EXPECT_EQ(model.data(model.index(0, 2), Qt::DisplayRole).toString(), "-b other");
    EXPECT_TRUE(model.data(model.index(0, 1), Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(editor.LogName(0), "collector-other");
    // Another parameter marks the row too.
    editor.Copy(1)->Get("Demon").SetValue(true);
    EXPECT_TRUE(editor.Changed(1));
    EXPECT_FALSE(editor.IsSameAsList(&processes()));

    // The opposite direction: an edit in the table reaches the property copy.
    EXPECT_TRUE(model.setData(model.index(2, 1), "/usr/bin/other", Qt::EditRole));
    EXPECT_EQ(VarToStr(editor.Copy(2)->Get("Cmd").GetValue()), "/usr/bin/other");
    // The order column cannot be edited even in a writable frame; read-only mode locks the program
    // column as well.
    EXPECT_FALSE(model.flags(model.index(2, 0)) & Qt::ItemIsEditable);
    editor.SetReadOnly(true);
    EXPECT_FALSE(model.flags(model.index(2, 1)) & Qt::ItemIsEditable);
}

TEST_F(ProcessListEditorTest, SameValuesComparesEveryParameterAsText)
{
    editor.LoadProcesses(&processes(), false);
    TV730PropertyList& stored = processes().FindById("1")->GetProperties();
    std::unique_ptr<TV730PropertyList> copy = stored.Clone();
    EXPECT_TRUE(TProcessListEditor::SameValues(*copy, stored));
    copy->Get("RestartCount").SetValue(3);
    EXPECT_FALSE(TProcessListEditor::SameValues(*copy, stored));
    // A fresh clone, so that the next mismatch comes from the missing parameter alone and not from
    // the changed RestartCount.
    copy = stored.Clone();
    copy->DeleteByName("Demon");
    EXPECT_FALSE(TProcessListEditor::SameValues(*copy, stored));
    EXPECT_FALSE(editor.IsSameAsList(nullptr));
}

TEST_F(ProcessListEditorTest, CommandsAndLogActionsReachTheirHandlers)
{
    QStringList calls;
    // Handlers receive the one-based process number, not the row: row 2 arrives as 3 and row 0 as
    // 1.
    editor.SetProcessHandlers([&](int p, TV730PropertyList&) { calls << QString("stop %1").arg(p); },
                              [&](int p, TV730PropertyList& copy) {
                                  calls << QString("restart %1 %2").arg(p).arg(VarToStr(copy.Get("Cmd").GetValue()));
                              });
    editor.SetLogShowHandler([&](const QString& file, const QString& params, const QString& section) {
        calls << "log " + file + " " + params + " " + section;
    });
    editor.LoadProcesses(&processes(), false);
    editor.Restart(2);
    editor.Stop(0);
    // The log handler gets the log name with ".log", the path of the shared parameter file and the
    // section for that name.
    editor.ShowLog(0);
    editor.EditLogParams(0); // no handler: nothing
    editor.ShowLog(1);
    EXPECT_EQ(calls, QStringList({"restart 3 /usr/moravel/bin/AgSetPoint", "stop 1",
                                  "log collector-main-x.log /usr/moravel/cfg/sub/wqlog.ini "
                                  "/sub/cfg/wqlog/collector-main-x",
                                  "log export.log /usr/moravel/cfg/sub/wqlog.ini /sub/cfg/wqlog/export"}));
    calls.clear();
    // After a move, the row numbers may no longer match the processes on the controller, so
    // Restart and Stop must do nothing.
    editor.MoveDown(0);
    editor.Restart(0);
    editor.Stop(0);
    EXPECT_TRUE(calls.isEmpty()) << "disabled until the next fill";
}
