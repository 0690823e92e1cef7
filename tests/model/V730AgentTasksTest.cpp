/*
 * Checks that storing the sync list brings the controller's start file in step with the sync
 * tasks. A test writes the start file and the task list, lets config load them, changes the list
 * and saves, then compares the process entries. StartEntriesUpToDate tells whether the next store
 * will still rewrite the entries: a load, an add or a successful delete clears it, and a completed
 * store sets it. An entry belongs to a task when its program is that of the task's type and its
 * arguments name the task's branch.
 */
#include "ModelTestSupport.h"
#include "QtTestPrinters.h"
#include "V730Config.h"
#include "V730IniFile.h"
#include "V730Sync.h"
#include "V730UsersProcesses.h"

namespace {

const QString kSyncList = QStringLiteral("/usr/moravel/cfg/sync/list.ini");

// A controller whose programs live in /usr/moravel/bin/, with the "start"
// subsystem, read by the program's root with the installation's own types.
// The shipped sync types run ntpsync, nmeasync and usv2sync.
class V730AgentTasks : public ModelObjectTest
{
protected:
    V730AgentTasks()
    {
        UseShippedTypes("sync");
        PutStarter();
    }

    // The sync list of the root, with tasks of these "Id=type" entries.
    TV730SyncList& syncTasks(const QStringList& tasks)
    {
        // "4;x=2" becomes the section [/sync/list/4;x] with type=2. In the cases below type 1
        // stands for ntpsync, 2 for nmeasync and 3 for usv2sync.
        QString text;
        for (const QString& task : tasks) {
            const QStringList parts = task.split(u'=');
            text += "[/sync/list/" + parts[0] + "]\r\ntype=" + parts[1] + "\r\ndescription=T" + parts[0] + "\r\n";
        }
        // The file must be in place before config is asked for the list. A test that calls this
        // again has to reset config first, or the list already loaded would be used.
        PutControllerText(kSyncList, text);
        auto* list = dynamic_cast<TV730SyncList*>(config.GetSyncs());
        EXPECT_NE(list, nullptr);
        return *list;
    }
    // A change of the list itself, so that the root's save stores it.
    bool saveAfterListChange(TV730SyncList& list)
    {
        // The list needs at least one task, as the first one's description is altered. This leaves
        // the set of tasks as it was, so it does not by itself call for new start entries.
        list.GetItem(0)->SetDescription(list.GetItem(0)->Description() + u'*');
        return config.SaveAll();
    }
    TV730ProcessList* processes()
    {
        // Gives null when the controller has no "start" subsystem.
        auto* start = dynamic_cast<TV730StartSubSystem*>(
            dynamic_cast<TV730SubSystemList*>(config.GetSubSystems())->FindByName("start"));
        return start ? start->GetProcesses() : nullptr;
    }

    TScopedGlobal<bool> remote{LocalConfigMode, false};
    TV730Config config;
};

} // namespace

TEST_F(V730AgentTasks, TheFirstStoreBringsTheStartEntriesInStepWithTheTasks)
{
    // The first case guards against plain text search: "/sync/cfg/1" is also the beginning of
    // "/sync/cfg/12", yet task 1 must get its own entry. In the second the tasks come as 3, 2, 1,
    // but the entries follow program first and branch second, so both nmeasync entries precede
    // usv2sync. In the third, branch 14 must not pass for task 1 either, while extra arguments
    // such as "-v" do no harm. In the last, type 9 yields no program, so even the existing entry
    // for branch 1 goes.
    const struct
    {
        const char* name;
        QStringList tasks;
        QString start;
        QStringList expected;
    } cases[] = {
        {"task 1 beside task 12: the entry of 12 stays, one for 1 is appended",
         {"1=2", "12=2"},
         "[/sub/cfg/start/1]\r\nCmd=/usr/moravel/bin/nmeasync\r\nArgv=--branch /sync/cfg/12\r\n",
         {"/usr/moravel/bin/nmeasync|--branch /sync/cfg/12", "/usr/moravel/bin/nmeasync|--branch /sync/cfg/1"}},
        {"two tasks of one program get one entry each, appended by program and branch",
         {"3=3", "2=2", "1=2"},
         "",
         {"/usr/moravel/bin/nmeasync|--branch /sync/cfg/1", "/usr/moravel/bin/nmeasync|--branch /sync/cfg/2",
          "/usr/moravel/bin/usv2sync|--branch /sync/cfg/3"}},
        {"a task program no task uses, and an entry serving no task, are deleted",
         {"1=1"},
         "[/sub/cfg/start/1]\r\nCmd=/usr/moravel/bin/usv2sync\r\nArgv=--branch /sync/cfg/1\r\n"
         "[/sub/cfg/start/2]\r\nCmd=/usr/moravel/bin/ntpsync\r\nArgv=--branch /sync/cfg/1 -v\r\n"
         "[/sub/cfg/start/3]\r\nCmd=/usr/moravel/bin/ntpsync\r\n"
         "[/sub/cfg/start/4]\r\nCmd=/usr/moravel/bin/ntpsync\r\nArgv=--branch /sync/cfg/14\r\n",
         {"/usr/moravel/bin/ntpsync|--branch /sync/cfg/1 -v"}},
        {"other programs, other folders and another letter case are never touched; a branch followed by "
         "\"/\" is named",
         {"1=1"},
         "[/sub/cfg/start/1]\r\nCmd=/usr/moravel/bin/Other\r\nArgv=--branch /sync/cfg/1\r\n"
         "[/sub/cfg/start/2]\r\nCmd=/opt/bin/usv2sync\r\n"
         "[/sub/cfg/start/3]\r\nCmd=/usr/moravel/bin/NtpSync\r\n"
         "[/sub/cfg/start/4]\r\nCmd=\"  /usr/moravel/bin/ntpsync \"\r\nArgv=\" --branch /sync/cfg/1/ \"\r\n",
         {"/usr/moravel/bin/Other|--branch /sync/cfg/1", "/opt/bin/usv2sync|", "/usr/moravel/bin/NtpSync|",
          "/usr/moravel/bin/ntpsync|--branch /sync/cfg/1/"}},
        {"a task without a type wants no entry",
         {"1=9"},
         "[/sub/cfg/start/1]\r\nCmd=/usr/moravel/bin/ntpsync\r\nArgv=--branch /sync/cfg/1\r\n",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops what the previous case loaded, so that this case's files are read.
        config.Reset();
        PutControllerText(kStartFile, c.start);
        TV730SyncList& list = syncTasks(c.tasks);
        // A freshly loaded list counts as out of step even before its entries have been compared.
        EXPECT_FALSE(list.StartEntriesUpToDate());
        ASSERT_TRUE(saveAfterListChange(list));
        EXPECT_TRUE(list.StartEntriesUpToDate());
        EXPECT_EQ(StartEntries(), c.expected);
    }
}

TEST_F(V730AgentTasks, TheStartFileIsWrittenInTheProcessListsLayout)
{
    // The first section is no process, and its Delay must survive the rewrite. Entry 1 belongs to
    // a program that no task runs, so it keeps its Cmd and Demon=1.
    PutControllerText(kStartFile, "[/sub/cfg/start]\r\nDelay=5\r\n"
                                  "[/sub/cfg/start/1]\r\nCmd=/usr/moravel/bin/Other\r\nDemon=1\r\n");
    ASSERT_TRUE(saveAfterListChange(syncTasks({"1=1"})));
    // The whole text is compared, so key order, blank lines and quotes count. Entry 1 gains the
    // keys it lacked, and the appended entry 2 has Demon=0 and its Argv in quotes because of the
    // space.
    EXPECT_EQ(ControllerText(kStartFile),
              "[/sub/cfg/start]\r\nDelay=5\r\n\r\n"
              "[/sub/cfg/start/1]\r\norder=1\r\nReactionNoStart=0\r\nReactionNoCheck=2\r\nMode=1\r\n"
              "Cmd=/usr/moravel/bin/Other\r\nDemon=1\r\n\r\n"
              "[/sub/cfg/start/2]\r\norder=2\r\nReactionNoStart=0\r\nReactionNoCheck=2\r\nMode=1\r\n"
              "Cmd=/usr/moravel/bin/ntpsync\r\nArgv=\"--branch /sync/cfg/1\"\r\nDemon=0\r\n\r\n");
}

TEST_F(V730AgentTasks, OnlyALoadAnAddOrADeleteMakeTheNextStoreRewrite)
{
    PutControllerText(kStartFile, "");
    TV730SyncList& list = syncTasks({"1=1", "2=1"});
    ASSERT_TRUE(saveAfterListChange(list));
    ASSERT_EQ(StartEntries(), QStringList({"/usr/moravel/bin/ntpsync|--branch /sync/cfg/1",
                                           "/usr/moravel/bin/ntpsync|--branch /sync/cfg/2"}));

    // The operator's change of the entries survives a store with the same
    // tasks.
    processes()->GetItem(1)->SetValue("Argv", "--branch /sync/cfg/2 --verbose");
    // Done after the change above because removal shifts the indexes: the entry for branch 2 would
    // then be at 0.
    processes()->Remove(processes()->GetItem(0));
    ASSERT_TRUE(saveAfterListChange(list));
    // Task 1 still exists but has no entry now. A rewrite would have appended one, so its absence
    // proves that this store made none.
    EXPECT_EQ(StartEntries(), QStringList({"/usr/moravel/bin/ntpsync|--branch /sync/cfg/2 --verbose"}));

    // The new task gets Id 3. The rewrite this triggers also restores the entry of task 1 removed
    // above, placed after nmeasync by the order of programs, while the edited entry for branch 2
    // keeps its place and "--verbose".
    TV730CustomSync* added = list.Add(list.GetModels()->FindModel("2"));
    ASSERT_NE(added, nullptr);
    EXPECT_FALSE(list.StartEntriesUpToDate());
    ASSERT_TRUE(config.SaveAll());
    EXPECT_EQ(StartEntries(), QStringList({"/usr/moravel/bin/ntpsync|--branch /sync/cfg/2 --verbose",
                                           "/usr/moravel/bin/nmeasync|--branch /sync/cfg/3",
                                           "/usr/moravel/bin/ntpsync|--branch /sync/cfg/1"}));

    // Deleting an unknown name changes nothing, so the entries stay up to date.
    EXPECT_FALSE(list.Delete("sync$9"));
    EXPECT_TRUE(list.StartEntriesUpToDate());
    ASSERT_TRUE(list.Delete("sync$2"));
    EXPECT_FALSE(list.StartEntriesUpToDate());
    ASSERT_TRUE(config.SaveAll());
    // The entry for branch 2 goes with its task although its arguments had been edited, since it
    // still names that branch.
    EXPECT_EQ(StartEntries(), QStringList({"/usr/moravel/bin/nmeasync|--branch /sync/cfg/3",
                                           "/usr/moravel/bin/ntpsync|--branch /sync/cfg/1"}));

    // The list windows add through the typed list's AddNode: the same.
    TV730TypedDynList& typed = list;
    ASSERT_NE(typed.AddNode(list.GetModels()->FindModel("2")), nullptr);
    EXPECT_FALSE(list.StartEntriesUpToDate());
    ASSERT_TRUE(config.SaveAll());
    // The task added here gets Id 4, not the freed 2, so its branch cannot be mistaken for that of
    // the deleted task.
    EXPECT_EQ(StartEntries(), QStringList({"/usr/moravel/bin/nmeasync|--branch /sync/cfg/3",
                                           "/usr/moravel/bin/ntpsync|--branch /sync/cfg/1",
                                           "/usr/moravel/bin/nmeasync|--branch /sync/cfg/4"}));
}

TEST_F(V730AgentTasks, AnIdThatCannotReachACommandLineGetsNoEntryButStillMatches)
{
    // The entry for "4;x" is there beforehand, because the program would not write one for such an
    // Id itself. It still has to be recognised as serving its task and kept.
    PutControllerText(kStartFile, "[/sub/cfg/start/1]\r\nCmd=/usr/moravel/bin/nmeasync\r\n"
                                  "Argv=\"--branch /sync/cfg/4;x\"\r\n");
    TV730SyncList& list = syncTasks({"4;x=2", "1 rm=1", "2=1"});
    ASSERT_TRUE(saveAfterListChange(list));
    // The task "1 rm" has no entry and gets none, as the space would split its branch into two
    // arguments. Task 2 is served as usual.
    EXPECT_EQ(StartEntries(), QStringList({"/usr/moravel/bin/nmeasync|--branch /sync/cfg/4;x",
                                           "/usr/moravel/bin/ntpsync|--branch /sync/cfg/2"}));
    // Only the task left without an entry is logged; "4;x" already has one and causes no line.
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains("/sync/cfg/1 rm")) << log[0].toStdString();
}

TEST_F(V730AgentTasks, WithoutAStartSubsystemNothingIsRewritten)
{
    // Replaces the list that PutStarter wrote, leaving a subsystem other than "start".
    PutControllerText("/usr/moravel/cfg/sub/list.ini", "[/sub/list/auth]\r\ntype=2\r\n");
    TV730SyncList& list = syncTasks({"1=1"});
    ASSERT_TRUE(saveAfterListChange(list));
    // The save still succeeds, and the start file is not created along the way.
    EXPECT_FALSE(controller.Exists(kStartFile));
}

TEST_F(V730AgentTasks, AFailedReadOfTheStartListLeavesTheRewriteForTheNextStore)
{
    PutControllerText(kStartFile, "[/sub/cfg/start/1]\r\nCmd=/usr/moravel/bin/usv2sync\r\n");
    TV730SyncList& list = syncTasks({"1=1"});
    // The change is made by hand because saveAfterListChange would call SaveAll outside FailureOf.
    list.GetItem(0)->SetDescription("NTP");
    // Set only after the list has been loaded, so that the failure strikes a read made by the
    // save.
    controller.FailNext(FakeController::Op::GetFile, EVX730AccessDenied("Доступ запрещён"));
    EXPECT_EQ(FailureOf([&] { config.SaveAll(); }),
              "Не удалось загрузить файл: /usr/moravel/cfg/sync/list.ini.\r\n• Доступ запрещён");
    // The failed save must neither mark the entries as done nor touch the start file.
    EXPECT_FALSE(list.StartEntriesUpToDate());
    EXPECT_EQ(StartEntries(), QStringList({"/usr/moravel/bin/usv2sync|"}));

    // No further change is made: the list is still waiting to be stored, and the rewrite happens
    // now that the read succeeds. The usv2sync entry serves no task and is replaced.
    ASSERT_TRUE(config.SaveAll());
    EXPECT_EQ(StartEntries(), QStringList({"/usr/moravel/bin/ntpsync|--branch /sync/cfg/1"}));
}
