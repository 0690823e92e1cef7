/*
 * Tests export tasks inside a whole configuration: the class made for each type, the properties
 * the tasks declare, and what a save writes. Tests plant their files, reach the list through
 * tasks() or its helpers, edit the tasks and call config.SaveAll(). One save can touch the task
 * files, the restrictions in control.ini and the start entries of the task programs, so all three
 * are compared. The config object is shared by a whole test; the test that runs several sets of
 * files through it resets it before each.
 */
#include "FileUtils.h"
#include "ModelTestSupport.h"
#include "ProgramSettings.h"
#include "QtTestPrinters.h"
#include "V730ClassRegistry.h"
#include "V730Config.h"
#include "V730BlobProperties.h"
#include "V730Exports.h"
#include "V730IniFile.h"

#include <QDir>

namespace {

const QString kExportList = QStringLiteral("/usr/moravel/cfg/exports/list.ini");

// A controller whose programs live in /usr/moravel/bin/, with the "start"
// subsystem, read by the program's root with the installation's own types.
class V730Exports : public ModelObjectTest
{
protected:
    V730Exports()
    {
        UseShippedTypes("exports");
        PutStarter();
    }

    // The list belongs to config. Later calls in a test reach the same list, so tasks added one by
    // one are saved together.
    TV730ExportList& tasks()
    {
        auto* list = dynamic_cast<TV730ExportList*>(config.GetExports());
        EXPECT_NE(list, nullptr);
        return *list;
    }
    // The argument is a model id from the type list. Ids are handed out in the order of the calls:
    // in the test of stored forms, four tasks added to an empty list become 2, 3, 4 and 5.
    TV730CustomExport* addTask(const char* type)
    {
        TV730CustomExport* task = tasks().Add(tasks().GetModels()->FindModel(type));
        EXPECT_NE(task, nullptr);
        return task;
    }
    // The list with tasks of these "Id=type" entries.
    TV730ExportList& tasksOf(const QStringList& entries)
    {
        // The entry "12=2" becomes section /exports/list/12 with type=2 and description=E12.
        QString text;
        for (const QString& entry : entries) {
            const QStringList parts = entry.split(u'=');
            text += "[/exports/list/" + parts[0] + "]\r\ntype=" + parts[1] + "\r\ndescription=E" + parts[0] + "\r\n";
        }
        // Written before tasks() is called, so that the load finds these entries.
        PutControllerText(kExportList, text);
        return tasks();
    }

    // Must stay ahead of config: members are constructed in the order of declaration and destroyed
    // in reverse, so the mode holds for the whole life of config.
    TScopedGlobal<bool> remote{LocalConfigMode, false};
    TV730Config config;
};

} // namespace

TEST_F(V730Exports, TasksAreMadeByTheirTypeWithoutTheTypeListsSectionEight)
{
    // The index is the class code, so classes[4] is the class registered under 4.
    const char* const classes[] = {"TV730CustomExport",   "TV730ConverterExport", "TV730ModbusSlaveExport",
                                   "TV730IEC101Export",   "TV730IEC104Export",    "TV730SendMailExport",
                                   "TV730SNMPExport",     "TV730IEC61850Export",  "TV730SPODUSServerExport"};
    for (int code = 0; code < int(std::size(classes)); ++code) {
        ASSERT_NE(ExportNodeClasses->FindClass(code), nullptr) << code;
        EXPECT_EQ(ExportNodeClasses->FindClass(code)->Name(), classes[code]);
    }

    QDir().mkpath(ConfigFolder() + "Local/cfg/exports");
    PutControllerText(kExportList, "[/exports/list/1]\r\ntype=8\r\n[/exports/list/2]\r\ntype=9\r\n"
                                   "[/exports/list/3]\r\ntype=4\r\ndescription=ТМ\r\n");
    TV730ExportList& list = tasks();
    // The type in list.ini is a model id, not a class code. The SPODUS class has code 8 but is
    // reached through model 9, while a task of type 8 finds no model.
    EXPECT_EQ(list.GetModels()->FindModel("8"), nullptr);
    EXPECT_EQ(list.GetModels()->FindModel("9")->Description(), "Сервер СПОДУС");
    EXPECT_EQ(list.GetCaption(), "списка задач экспорта");
    // A task whose type has no model is kept and gets the base class TV730CustomExport, as exp$1
    // shows.
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.FindByName("exp$1")->ClassName(), "TV730CustomExport");
    EXPECT_EQ(list.FindByName("exp$2")->ClassName(), "TV730SPODUSServerExport");
    // The lookup takes several forms of a name: exp$3, the section path used here and, in later
    // tests, the bare id 3.
    EXPECT_EQ(list.FindByName("/exports/cfg/3")->GetCaption(), "конфигурации задачи экспорта: ТМ");
    EXPECT_EQ(list.GetItem(2)->GetModel(), list.GetModels()->FindModel("4"));

    EXPECT_TRUE(list.IsOwnTag("exp$3\\State\\DI"));
    EXPECT_FALSE(list.IsOwnTag("sync$3\\State\\DI"));
    // The list has no task 9. The part before the dollar sign decides which list a tag belongs to,
    // not whether the task exists.
    EXPECT_EQ(config.FindListByTag("exp$9\\x\\AI"), &list);
}

TEST_F(V730Exports, NewTasksWriteTheirStoredForms)
{
    TV730CustomExport* modbus = addTask("2");
    modbus->SetValue("linkname", "/links/cfg/1");
    TV730CustomExport* iec101 = addTask("3");
    iec101->SetValue("linkname", "/links/cfg/2");
    // The largest signed 32-bit number, in seconds. The file holds it times 1000, 2147483647000,
    // which would not fit if the conversion were done in 32 bits.
    iec101->SetValue("TimeBrLk", 2147483647.0);
    iec101->SetValue("TimeOffset", -3600);
    TV730CustomExport* snmp = addTask("6");
    snmp->SetValue("linkname", "/links/cfg/3");
    TV730CustomExport* iec61850 = addTask("7");
    iec61850->SetValue("linkname", "/links/cfg/4");
    ASSERT_TRUE(config.SaveAll());

    // The Modbus slave's four register keys drop their group tag; an address
    // of 0 is no address.
    EXPECT_EQ(ControllerText("/usr/moravel/cfg/exports/2.ini"),
              "[/exports/cfg/2]\r\nlinkname=/links/cfg/1\r\nmode=rtu\r\nauth=1\r\nfastdetectpacket=1\r\n"
              "1=0\r\n2=4\r\n3=8\r\n4=10\r\n\r\n");
    // t1 in milliseconds; the restrictions are not in the task's file.
    EXPECT_EQ(ControllerText("/usr/moravel/cfg/exports/3.ini"),
              "[/exports/cfg/3]\r\nTimeBrLk=2147483647000\r\nPackTout=100\r\ndefAperturaDelta=0.001\r\n"
              "defAperturaDeltaTS=1\r\nflagUseTiQ=1\r\nMaxQueTc=1000\r\nMaxQueTi=1000\r\nTimeGenQuest=0\r\n"
              "CotGenQuest=20\r\nTimeOffset=-3600\r\nTypeSetTimer=106\r\nActivationDelay=0.2\r\nStatusIV=0\r\n"
              "linkname=/links/cfg/2\r\nDevNum=1\r\nMaxLoadTag=0\r\n\r\n");
    // Neither community was set on the task; a new one takes them from ProgramSettings, as the
    // next test shows with other values. Empty properties still get a key, as sys_name does.
    EXPECT_EQ(ControllerText("/usr/moravel/cfg/exports/4.ini"),
              "[/exports/cfg/4]\r\nlinkname=/links/cfg/3\r\ncommunity=tamber\r\ncommunitywrite=gondrix\r\n"
              "sys_contact=\r\nsys_name=\r\n\r\n");
    EXPECT_EQ(ControllerText("/usr/moravel/cfg/exports/5.ini"),
              "[/exports/cfg/5]\r\nlinkname=/links/cfg/4\r\nIEDname=vx730\r\nLDinst=1\r\nLNprefix=\r\n\r\n");
    // Of the four tasks only the one of type 3 has restrictions, and its item bears the id of the
    // task. A new task starts with both switches at 0, whereas a stored item that lacks a key
    // reads as 1, as the restrictions test shows.
    EXPECT_EQ(ControllerText("/usr/moravel/cfg/sub/control.ini"),
              "[/sub/cfg/control/3]\r\nEnableTime=0\r\nEnableControl=0\r\n\r\n");
}

TEST_F(V730Exports, ANewSNMPTaskTakesTheCurrentCommunitySettings)
{
    TProgramSettings settings;
    settings.SnmpCommunity = "site-read";
    settings.SnmpCommunityWrite = "site-write";
    // Put in place before the task is added, so that the new task can start from these values.
    TScopedGlobal<TProgramSettings> scoped(ProgramSettings, settings);
    TV730CustomExport* snmp = addTask("6");
    EXPECT_EQ(snmp->GetValue("community").toString(), "site-read");
    EXPECT_EQ(snmp->GetValue("communitywrite").toString(), "site-write");
    // Only the display text is masked; GetValue above returns the plain value.
    EXPECT_EQ(snmp->GetProperty("community").GetDisplayText(), "*********");
    EXPECT_TRUE(snmp->GetProperty("communitywrite").IsPassword());
}

TEST_F(V730Exports, KindsDeclareTheirCaptionsGroupsAndFlags)
{
    const struct
    {
        const char* type;
        const char* name;
        // Captions and groups are compared in their raw form, with the prefix and bar that some of
        // them carry.
        const char* caption;
        const char* group;
        bool required;
        // Expert properties are hidden unless the extended mode is on.
        bool expert;
    } cases[] = {
        {"1", "linkname2", "2|Связанный порт", "Основные", true, false},
        {"1", "SpecialTagName", "Работать при наличии GPRS-соединения", "Дополнительные", false, false},
        {"1", "stopbits", "40|Стоп биты", "яSlavePort|Связанный порт", false, false},
        {"2", "auth", "03|Требовать аутентификацию", "Основные", false, true},
        {"2", "fastdetectpacket", "04|Выделение пакета по формату", "Основные", false, false},
        {"3", "TimeBrLk", "02|t1(Ожидание квитанции, c)", "02|Тайм-ауты", false, false},
        {"3", "EnableTime", "Разрешить синхронизацию времени", "Ограничения", false, false},
        {"4", "TimeBrLk", "01|t1, с", "02|Тайм-ауты", false, false},
        {"4", "par_t3", "04|t3, с", "02|Тайм-ауты", false, false},
        {"4", "IPFilter", "Фильтр по IP-адресу", "Ограничения", false, false},
        {"5", "toList", "02|Кому:", "Основные", true, false},
        {"5", "attachPathList", "02|Дополнительные вложения:", "Вложения", false, true},
        {"5", "archiveDates", "03|Дополнительные архивы:", "Вложения", false, true},
        {"6", "sys_name", "5|Имя", "Основные", false, true},
        {"7", "LDinst", "03|Номер экземпляра ", "Основные", false, false},
        {"7", "LNprefix", "04|Префикс лог.узлов ", "Основные", false, false},
        {"9", "password", "01|Пароль", "Аутентификация", true, false},
    };
    for (const bool extended : {false, true}) {
        // Set before the tasks are made, because a property may fix its flags at that moment, as
        // serialnumber does on a device.
        TScopedGlobal<bool> exclusive(ExclusiveMode, extended);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.type) + " " + c.name + (extended ? " extended" : ""));
            TV730CustomProperty& property = addTask(c.type)->GetProperty(c.name);
            EXPECT_EQ(property.Caption(), c.caption);
            EXPECT_EQ(property.Group(), c.group);
            EXPECT_EQ(property.Required(), c.required);
            // The "auth" of type 2 is hidden in the first pass and visible in the second;
            // "linkname2" of type 1 is visible in both.
            EXPECT_EQ(property.Hidden(), c.expert && !extended);
        }
    }
    // The mode is back to its value from before the loop, and the Hidden() checks below depend on
    // that.
    TV730CustomExport* converter = addTask("1");
    EXPECT_EQ(converter->GetProperty("speed").SubSection(), "slave");
    TV730CustomExport* modbus = addTask("2");
    EXPECT_EQ(modbus->GetProperty("ExportLocation").DependentName(), "ModbusMap");
    EXPECT_TRUE(modbus->GetProperty("__1").Hidden());
    TV730CustomExport* iec104 = addTask("4");
    EXPECT_EQ(iec104->GetProperty("SettingsTag").DependentName(), "Config");
    EXPECT_TRUE(iec104->GetProperty("defAperturaDeltaTS").Hidden());
    // These are the values kept in control.ini instead of the task's own file. Their subsection
    // still reads Control, the name of the section that the restrictions test plants in a task
    // file and expects to be ignored.
    for (const char* restriction : {"EnableControl", "EnableTime", "IPFilter"}) {
        EXPECT_TRUE(iec104->GetProperty(restriction).External()) << restriction;
        EXPECT_EQ(iec104->GetProperty(restriction).SubSection(), "Control") << restriction;
    }
    TV730CustomExport* mail = addTask("5");
    // A dynamic_cast to a reference throws std::bad_cast on a wrong type, so these lines check the
    // class of the property too.
    EXPECT_EQ(dynamic_cast<TV730MailListProperty&>(mail->GetProperty("ccList")).Separator(), "; ");
    EXPECT_TRUE(dynamic_cast<TV730PlannerMaskProperty&>(mail->GetProperty("planner")).StartOnly());
    EXPECT_EQ(dynamic_cast<TV730FileListProperty&>(mail->GetProperty("attachPathList")).DialogCaption(),
              "Путь к файлу");
    EXPECT_EQ(mail->GetValue("MailSubject").toString(), "Data from VX730");
}

TEST_F(V730Exports, IntegersWithoutBoundsRefuseWhatExceeds32Bits)
{
    PutControllerText(kExportList, "[/exports/list/1]\r\ntype=3\r\n[/exports/list/2]\r\ntype=7\r\n");
    // One below the smallest signed 32-bit number; cut to 32 bits it would turn into 2147483647.
    PutControllerText("/usr/moravel/cfg/exports/1.ini", "[/exports/cfg/1]\r\nTimeOffset=-2147483649\r\n");
    // This is 2 to the power 32 plus 2. Cut to 32 bits it would give 2, a believable instance
    // number, so reading 1 proves that the value was refused.
    PutControllerText("/usr/moravel/cfg/exports/2.ini", "[/exports/cfg/2]\r\nLDinst=4294967298\r\n");
    const struct
    {
        const char* task;
        const char* name;
        // What the property holds after the stored value was refused.
        int kept;
    } cases[] = {{"exp$1", "TimeOffset", 0}, {"exp$2", "LDinst", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TV730TypedDynListNode* task = tasks().FindByName(c.task);
        EXPECT_EQ(task->GetValue(c.name).toInt(), c.kept);
        // FailureOf gives this marker when nothing was thrown. The test asks for some exception
        // and leaves its text open.
        EXPECT_NE(FailureOf([&] { task->SetValue(c.name, "-2147483649"); }), "<no exception>");
        // Cut to 32 bits this is 0, which for TimeOffset equals the kept value, so only the
        // exception tells a refusal from a wrap-around.
        EXPECT_NE(FailureOf([&] { task->SetValue(c.name, 4294967296.0); }), "<no exception>");
        EXPECT_EQ(task->GetValue(c.name).toInt(), c.kept);
    }
}

TEST_F(V730Exports, RestrictionsLiveInTheControlItemsAndStaleItemsGoAtThePrune)
{
    PutControllerText(kExportList, "[/exports/list/3]\r\ntype=4\r\n[/exports/list/5]\r\ntype=3\r\n"
                                   "[/exports/list/7]\r\ntype=2\r\n");
    // The Control section here contradicts control.ini on purpose: EnableControl is 0 in this file
    // and 1 in the item.
    PutControllerText("/usr/moravel/cfg/exports/3.ini",
                      "[/exports/cfg/3]\r\nDevNum=7\r\n[/exports/cfg/3/Control]\r\nEnableControl=0\r\n");
    // Items 3 and 5 belong to tasks with restrictions. Item 7 belongs to a Modbus task, which has
    // none, and item 9 has no task at all; both are stale.
    PutControllerText("/usr/moravel/cfg/sub/control.ini",
                      "[/sub/cfg/control/3]\r\nEnableControl=1\r\nEnableTime=0\r\nIp1=10.0.0.5\r\n"
                      "[/sub/cfg/control/5]\r\nEnableTime=1\r\n"
                      "[/sub/cfg/control/7]\r\nEnableControl=1\r\n"
                      "[/sub/cfg/control/9]\r\nEnableTime=1\r\n");
    TV730ExportList& list = tasks();
    TV730TypedDynListNode* iec104 = list.FindByName("3");
    // True can only come from the item, since the task's own file says 0.
    EXPECT_TRUE(iec104->GetValue("EnableControl").toBool());
    EXPECT_FALSE(iec104->GetValue("EnableTime").toBool());
    EXPECT_EQ(iec104->GetValue("IPFilter").toString(), "10.0.0.5");
    EXPECT_EQ(iec104->GetValue("DevNum").toInt(), 7);
    // Task 5 has no file of its own on the controller.
    TV730TypedDynListNode* iec101 = list.FindByName("5");
    EXPECT_TRUE(iec101->GetValue("EnableTime").toBool());
    // A key the item lacks gives the item's default, not the task's.
    EXPECT_TRUE(iec101->GetValue("EnableControl").toBool());
    EXPECT_EQ(list.FindByName("7")->FindProperty("EnableControl"), nullptr);

    iec104->SetValue("EnableTime", true);
    // Each line of the filter becomes a numbered key of its own, Ip1 and Ip2.
    iec104->SetValue("IPFilter", "10.0.0.6\r\n10.0.0.7");
    // The Modbus task is edited as well, and its stale item still has to go.
    list.FindByName("7")->SetDescription("Modbus");
    ASSERT_TRUE(config.SaveAll());
    // The task's own file neither gives nor takes them.
    const TV730IniFile own = ControllerIni("/usr/moravel/cfg/exports/3.ini");
    // The contradicting key is left as it was: a save neither updates it nor removes it.
    EXPECT_EQ(own.ReadSectionValues("/exports/cfg/3/Control"), QStringList({"EnableControl=0"}));
    for (const QString& section : own.ReadSections()) {
        for (const char* key : {"EnableTime", "IPFilter", "Ip1"})
            EXPECT_FALSE(own.ValueExists(section, key)) << section.toStdString() << " " << key;
    }
    // Items 7 and 9 are gone. Item 5 now spells out EnableControl=1, which before the save was
    // only the default for its missing key.
    EXPECT_EQ(ControllerText("/usr/moravel/cfg/sub/control.ini"),
              "[/sub/cfg/control/3]\r\nEnableTime=1\r\nEnableControl=1\r\nIp1=10.0.0.6\r\nIp2=10.0.0.7\r\n\r\n"
              "[/sub/cfg/control/5]\r\nEnableTime=1\r\nEnableControl=1\r\n\r\n");

    ASSERT_TRUE(list.Delete("exp$5"));
    ASSERT_TRUE(config.SaveAll());
    // Deleting task 5 takes its item along and leaves item 3 as it was.
    EXPECT_EQ(ControllerText("/usr/moravel/cfg/sub/control.ini"),
              "[/sub/cfg/control/3]\r\nEnableTime=1\r\nEnableControl=1\r\nIp1=10.0.0.6\r\nIp2=10.0.0.7\r\n\r\n");
}

TEST_F(V730Exports, WithoutTheControlSubsystemTasksDeclareNoRestrictions)
{
    QDir().mkpath(ConfigFolder() + "Local/cfg/sub");
    // This local type list holds nothing but type 1, so the control subsystem is not among the
    // known ones.
    EXPECT_TRUE(SaveTextToFile(ConfigFolder() + "Local/cfg/sub/types.ini",
                               "[/sub/types/1]\r\ntype=1\r\n", false, false));
    PutControllerText(kExportList, "[/exports/list/3]\r\ntype=4\r\n");
    TV730TypedDynListNode* iec104 = tasks().FindByName("3");
    for (const char* restriction : {"EnableControl", "EnableTime", "IPFilter"})
        EXPECT_EQ(iec104->FindProperty(restriction), nullptr) << restriction;
    // An ordinary edit gives the save something to write, and control.ini must still not appear.
    iec104->SetValue("DevNum", 2);
    ASSERT_TRUE(config.SaveAll());
    EXPECT_FALSE(controller.Exists("/usr/moravel/cfg/sub/control.ini"));
}

TEST_F(V730Exports, StartEntriesFollowTheTasksAndASingleAgentRunsOnce)
{
    const struct
    {
        const char* name;
        // Entries in the "Id=type" form of tasksOf.
        QStringList tasks;
        // The start file as it stands before the save; empty means that it has no entries yet.
        QString start;
        // Command and arguments joined by a bar, in the order of the entries.
        QStringList expected;
    } cases[] = {
        {"task 1 beside task 12 of one program",
         {"1=2", "12=2"},
         "[/sub/cfg/start/1]\r\nCmd=/usr/moravel/bin/modbusslave\r\nArgv=--branch /exports/cfg/12\r\n",
         {"/usr/moravel/bin/modbusslave|--branch /exports/cfg/12",
          "/usr/moravel/bin/modbusslave|--branch /exports/cfg/1"}},
        {"two SNMP tasks want one entry without a branch",
         {"2=6", "4=6", "3=4"},
         "",
         {"/usr/moravel/bin/iec104slave|--branch /exports/cfg/3", "/usr/moravel/bin/snmpagent|"}},
        {"the first SNMP entry stays whatever it names, a second one goes; unused programs' entries go",
         {"2=6"},
         "[/sub/cfg/start/1]\r\nCmd=/usr/moravel/bin/snmpagent\r\nArgv=-c /etc/snmp\r\n"
         "[/sub/cfg/start/2]\r\nCmd=/usr/moravel/bin/snmpagent\r\n"
         "[/sub/cfg/start/3]\r\nCmd=/usr/moravel/bin/iec101slave\r\nArgv=--branch /exports/cfg/2\r\n"
         "[/sub/cfg/start/4]\r\nCmd=/usr/moravel/bin/ntpsync\r\nArgv=--branch /sync/cfg/1\r\n",
         {"/usr/moravel/bin/snmpagent|-c /etc/snmp", "/usr/moravel/bin/ntpsync|--branch /sync/cfg/1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops what the previous case loaded, so that the files planted next are the ones read.
        config.Reset();
        PutControllerText(kStartFile, c.start);
        TV730ExportList& list = tasksOf(c.tasks);
        // The edit is there to give SaveAll a change to save; the description itself is not
        // checked.
        list.GetItem(0)->SetDescription("*");
        ASSERT_TRUE(config.SaveAll());
        EXPECT_TRUE(list.StartEntriesUpToDate());
        // In the first case /exports/cfg/1 is the beginning of /exports/cfg/12, so the entry of
        // task 12 must not pass for that of task 1, which gets its own. In the last case
        // iec101slave goes although its branch names the existing task 2, because no task uses
        // that program. The entry of ntpsync stays, as it is not the program of an export task.
        EXPECT_EQ(StartEntries(), c.expected);
    }
}
