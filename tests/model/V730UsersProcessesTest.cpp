/*
 * Checks how the user and process lists are read from ini files on a fake controller, edited, and
 * written back. A test puts the file texts in place, creates the subsystem, asks it for a list,
 * edits that list and calls Save. Results are then read from the stored text, from its parsed
 * sections or from the number of calls the controller took. The files have to be put before the
 * list is asked for, because that is when their entries are needed.
 */
#include "ModelTestSupport.h"
#include "QtTestPrinters.h"
#include "V730IniFile.h"
#include "V730UsersProcesses.h"

namespace {

const QString kAuthFile = QStringLiteral("/usr/moravel/cfg/sub/auth.ini");
const QString kUserStartFile = QStringLiteral("/usr/moravel/cfg/sub/startusr.ini");
// Putting this file on the controller is what makes HasSystemProcesses true; its entries sit in
// sections under /sub/preset/start/sys.
const QString kPresetStartFile = QStringLiteral("/usr/moravel/preset/sub/start.ini");

class V730UsersProcesses : public ModelObjectTest
{
protected:
    // Keeps the order of the list, so a comparison checks the order of the entries as well as
    // their content.
    static QStringList commands(TV730ProcessList& list)
    {
        QStringList result;
        for (int i = 0; i < list.GetCount(); ++i)
            result << list.GetItem(i)->GetValue("Cmd").toString();
        return result;
    }
};

} // namespace

TEST_F(V730UsersProcesses, ASingleUserFileIsTheAdministratorAndIsRewrittenNumbered)
{
    // The base section holds a login itself and there are no numbered user sections. Loading turns
    // that into user 1, with an order and a role that the file doesn't have.
    PutControllerText(kAuthFile, "[/sub/cfg/auth]\r\nlogin=admin\r\ndelusion=0123abcd\r\ntimeout=300\r\nother=1\r\n");
    auto auth = NewObject<TV730AuthSubSystem>("auth");
    TV730UserList* users = auth->GetUsers();
    EXPECT_EQ(users->GetCaption(), "списка пользователей");
    ASSERT_EQ(users->GetCount(), 1);
    TV730User* admin = users->GetItem(0);
    EXPECT_EQ(admin->Id(), "1");
    EXPECT_EQ(admin->Order(), 1);
    EXPECT_EQ(admin->GetValue("login").toString(), "admin");
    EXPECT_EQ(admin->GetValue("role").toInt(), 1);
    EXPECT_TRUE(admin->GetProperty("role").ReadOnly());
    EXPECT_EQ(users->GetValue("timeout").toInt(), 300);
    // Nothing has been edited yet. The conversion to a numbered user already counts as a change,
    // and it shows on the list and on the subsystem that owns it.
    EXPECT_TRUE(users->GetChanged());
    EXPECT_TRUE(auth->GetChanged());

    ASSERT_TRUE(auth->Save());
    // login and delusion move to the user's own section, while timeout and the key other stay in
    // the base section. The whole text is compared, so key order and the blank line after a
    // section are checked too.
    EXPECT_EQ(ControllerText(kAuthFile), "[/sub/cfg/auth]\r\ntimeout=300\r\nother=1\r\n\r\n"
                                         "[/sub/cfg/auth/1]\r\norder=1\r\nlogin=admin\r\nrole=1\r\n"
                                         "delusion=0123abcd\r\n\r\n");
    EXPECT_EQ(controller.CallCount(FakeController::Op::SendFile), 1);
    EXPECT_FALSE(auth->GetChanged());
}

TEST_F(V730UsersProcesses, ANumericSubsystemIdKeepsTheTimeoutOfItsBaseSection)
{
    // With this id the base section ends in a number just as a user section does. A save that
    // cleared sections by their last part alone would take "/sub/cfg/5" for a user and lose the
    // timeout.
    PutControllerText("/usr/moravel/cfg/sub/5.ini", "[/sub/cfg/5]\r\ntimeout=120\r\n"
                                                    "[/sub/cfg/5/1]\r\nlogin=a\r\n[/sub/cfg/5/2]\r\nlogin=b\r\n");
    auto auth = NewObject<TV730AuthSubSystem>("5");
    TV730UserList* users = auth->GetUsers();
    ASSERT_EQ(users->GetCount(), 2);
    // Two users were read, so the added one is stored as section 3.
    users->Add()->SetValue("login", "c");
    ASSERT_TRUE(auth->Save());
    TV730IniFile stored = ControllerIni("/usr/moravel/cfg/sub/5.ini");
    EXPECT_EQ(stored.ReadString("/sub/cfg/5", "timeout", QString()), "120");
    EXPECT_EQ(stored.ReadString("/sub/cfg/5/3", "login", QString()), "c");
}

TEST_F(V730UsersProcesses, RemovingTheMiddleProcessLeavesTwoSectionsAndErasesStrayNumbers)
{
    PutControllerText(kStartFile, "[/sub/cfg/start]\r\nx=1\r\n"
                                  "[/sub/cfg/start/1]\r\nCmd=a\r\nlaunchtype=2\r\n"
                                  "[/sub/cfg/start/2]\r\nCmd=b\r\n"
                                  "[/sub/cfg/start/3]\r\nCmd=c\r\n"
                                  "[/sub/cfg/other/7]\r\nCmd=stray\r\n[/sub/cfg/other/x]\r\ny=1\r\n");
    auto start = NewObject<TV730StartSubSystem>("start");
    EXPECT_FALSE(start->HasSystemProcesses());
    TV730ProcessList* processes = start->GetProcesses();
    EXPECT_EQ(processes->GetCaption(), "списка процессов");
    ASSERT_EQ(commands(*processes), QStringList({"a", "b", "c"}));
    EXPECT_EQ(processes->GetItem(0)->GetLaunchType(), 2);
    // Ids are the section numbers as loaded, so "2" is the process with Cmd=b.
    EXPECT_TRUE(processes->Remove(processes->FindById("2")));
    ASSERT_TRUE(start->Save());

    TV730IniFile stored = ControllerIni(kStartFile);
    // Sections that don't end in a number stay where they were, including /sub/cfg/other/x. The
    // numbered ones are dropped, /sub/cfg/other/7 among them, and the remaining processes are
    // written at the end as 1 and 2, so c moves from 3 to 2.
    EXPECT_EQ(stored.ReadSections(), QStringList({"/sub/cfg/start", "/sub/cfg/other/x", "/sub/cfg/start/1",
                                                  "/sub/cfg/start/2"}));
    EXPECT_EQ(stored.ReadString("/sub/cfg/start/2", "Cmd", QString()), "c");
    EXPECT_EQ(stored.ReadString("/sub/cfg/start/2", "order", QString()), "2");
    // launchtype was read from the file, as the value 2 above shows, but saving doesn't write it
    // back.
    EXPECT_FALSE(stored.ValueExists("/sub/cfg/start/1", "launchtype"));
    EXPECT_EQ(controller.CallCount(FakeController::Op::DeleteFile), 0);
}

TEST_F(V730UsersProcesses, MinEmptyKeysAreLeftOutWhenNotAboveTheirMinimum)
{
    // All numbers here are 0 or -1, yet they aren't treated alike: for ReactionNoStart a 0 is a
    // real value and is kept, while the 0 of RestartCount and AnswerTimeOut and the -1 of the
    // others mean "not set" and drop out.
    PutControllerText(kStartFile, "[/sub/cfg/start/1]\r\nCmd=/usr/bin/a\r\nRestartCount=0\r\nWaitStartTimeOut=-1\r\n"
                                  "ReactionNoStart=0\r\nMode=-1\r\nAnswerTimeOut=0\r\nReactionNoCheck=-1\r\n");
    auto start = NewObject<TV730StartSubSystem>("start");
    TV730ProcessList* processes = start->GetProcesses();
    processes->GetItem(0)->SetValue("Demon", true);
    ASSERT_TRUE(start->Save());
    TV730IniFile stored = ControllerIni(kStartFile);
    const QString entry = "/sub/cfg/start/1";
    // The keys follow the order of the properties and not that of the file, where Cmd stood first.
    EXPECT_EQ(stored.ReadSection(entry), QStringList({"order", "ReactionNoStart", "Cmd", "Demon"}));
    EXPECT_EQ(stored.ReadString(entry, "ReactionNoStart", QString()), "0");

    // A new entry writes the defaults that are set.
    processes->Add()->SetValue("Cmd", "/usr/bin/b");
    ASSERT_TRUE(start->Save());
    EXPECT_EQ(ControllerIni(kStartFile).ReadSectionValues("/sub/cfg/start/2"),
              QStringList({"order=2", "ReactionNoStart=0", "ReactionNoCheck=2", "Mode=1", "Cmd=/usr/bin/b",
                           "Demon=0"}));
}

TEST_F(V730UsersProcesses, WithThePresetSystemListTheOwnListIsNotSaved)
{
    PutControllerText(kPresetStartFile, "[/sub/preset/start/sys/1]\r\nCmd=/usr/bin/sys\r\n");
    PutControllerText(kStartFile, "[/sub/cfg/start/1]\r\nCmd=/usr/bin/own\r\n");
    PutControllerText(kUserStartFile, "[/sub/cfg/startusr/1]\r\nCmd=/usr/bin/usr\r\n");
    auto start = NewObject<TV730StartSubSystem>("start");
    EXPECT_TRUE(start->HasSystemProcesses());
    EXPECT_EQ(commands(*start->GetSystemProcesses()), QStringList({"/usr/bin/sys"}));
    EXPECT_EQ(commands(*start->GetUserProcesses()), QStringList({"/usr/bin/usr"}));
    // The list accepts the new entry in memory even though Save will leave it out.
    start->GetProcesses()->Add()->SetValue("Cmd", "/usr/bin/lost");
    start->GetUserProcesses()->Add()->SetValue("Cmd", "/usr/bin/added");
    ASSERT_TRUE(start->Save());
    // The text is unchanged to the byte. A rewrite would have shown up as an added order key, even
    // without the new entry.
    EXPECT_EQ(ControllerText(kStartFile), "[/sub/cfg/start/1]\r\nCmd=/usr/bin/own\r\n");
    EXPECT_EQ(ControllerIni(kUserStartFile).ReadString("/sub/cfg/startusr/2", "Cmd", QString()), "/usr/bin/added");
}

TEST_F(V730UsersProcesses, StartEntriesTakeOnlyPlainTextsForTheCommandLine)
{
    const struct
    {
        const char* userware;
        const char* program;
        const char* branch;
        // Null here also means that argv isn't looked at.
        const char* cmd;  // null: refused
        const char* argv;
    } cases[] = {
        {"/usr/moravel/bin/", "RaRoze", "/sub/cfg/1", "/usr/moravel/bin/RaRoze", "--branch /sub/cfg/1"},
        {"/opt/a-b_c.d/", "Agent-2", "/exports/cfg/12", "/opt/a-b_c.d/Agent-2", "--branch /exports/cfg/12"},
        {"/usr/bin/", "x;reboot", "/sub/cfg/1", nullptr, nullptr},
        {"/usr/bin/", "agent", "/exports/cfg/1 --evil", nullptr, nullptr},
        {"/usr/bin/$(id)/", "agent", "/exports/cfg/1", nullptr, nullptr},
        {"/usr/bin/", "агент", "/exports/cfg/1", nullptr, nullptr},
    };
    PutControllerText(kStartFile, "");
    auto start = NewObject<TV730StartSubSystem>("start");
    TV730ProcessList* processes = start->GetProcesses();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        // Accepted entries stay in the list for the following cases, so the count is compared with
        // its value just before the call and not with zero.
        const int before = processes->GetCount();
        // Without this, messages of earlier refusals would be counted in the size check below.
        log.clear();
        TV730Process* entry = processes->AddStartEntry(c.userware, c.program, "--branch", c.branch);
        if (!c.cmd) {
            EXPECT_EQ(entry, nullptr);
            EXPECT_EQ(processes->GetCount(), before);
            ASSERT_EQ(log.size(), 1);
            EXPECT_TRUE(log[0].contains("запись запуска не добавлена"));
            continue;
        }
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetValue("Cmd").toString(), c.cmd);
        EXPECT_EQ(entry->GetValue("Argv").toString(), c.argv);
        EXPECT_TRUE(TV730ProcessList::IsStartEntryOf(*entry, c.userware, c.program));
    }
}

TEST_F(V730UsersProcesses, ABranchCountsOnlyUpToANonDigit)
{
    // A digit after the branch makes it another branch, so /sub/cfg/12 doesn't name /sub/cfg/1,
    // but a slash or the end of the text does close it. The search has to go on after such a miss,
    // as the fifth case shows, and exactly one space may stand after --branch.
    const struct
    {
        const char* argv;
        bool named;
    } cases[] = {
        {"--branch /sub/cfg/1", true},       {"-v --branch /sub/cfg/1 -d", true},
        {"--branch /sub/cfg/1/", true},      {"--branch /sub/cfg/12", false},
        {"--branch /sub/cfg/12 --branch /sub/cfg/1", true},
        {"--branch  /sub/cfg/1", false},     {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TV730ProcessList::ArgvHasBranch(c.argv, "/sub/cfg/1"), c.named) << c.argv;
}

TEST_F(V730UsersProcesses, AStartSubsystemWithoutReadListsSavesWithoutReading)
{
    PutControllerText(kPresetStartFile, "[/sub/preset/start/sys/1]\r\nCmd=/usr/bin/sys\r\n");
    auto start = NewObject<TV730StartSubSystem>("start");
    // Taken after the object is created, because creating it already reads a file; the check below
    // counts what Save adds.
    const int reads = controller.CallCount(FakeController::Op::GetFile);  // primary.ini
    EXPECT_TRUE(start->Save());
    EXPECT_EQ(controller.CallCount(FakeController::Op::GetFile), reads);
    EXPECT_EQ(controller.CallCount(FakeController::Op::SendFile), 0);
}
