/*
 * Checks the tasks of the time synchronisation module: which class each type makes, which settings
 * a new task declares, how values are converted between file and display, and how tasks refer to
 * links. The fixture puts one link and one NTP task on the fake controller, and a test reaches
 * them through tasks(), which asks the root for the list. New tasks are made by addTask from the
 * type's model and stored by SaveAll of the root. Lists are read on first use, so a test may still
 * replace the files before it calls tasks().
 */
#include "ModelTestSupport.h"
#include "QtTestPrinters.h"
#include "V730ClassRegistry.h"
#include "V730Config.h"
#include "V730IniFile.h"
#include "V730Sync.h"

namespace {

// A controller with a serial link and an NTP task, read by the program's
// root with the installation's own sync and link types.
class V730Sync : public ModelObjectTest
{
protected:
    // The member config is already constructed when this body runs. The texts still take effect
    // because the root reads them later, when they are first needed.
    V730Sync()
    {
        UseShippedTypes("sync");
        UseShippedTypes("links");
        PutControllerText("/usr/moravel/cfg/links/list.ini", "[/links/list/1]\r\ntype=3\r\ndescription=COM1\r\n");
        // With nextid=3 the next tasks get the ids 3, 4 and 5, which become the names of their
        // files.
        PutControllerText("/usr/moravel/cfg/sync/list.ini",
                          "[/sync/list]\r\nnextid=3\r\n[/sync/list/2]\r\ntype=1\r\ndescription=Сервер\r\n");
        // The port differs from the default 123, so a value that was read can be told from a
        // default. The period is left out on purpose and has to come out as 600.
        PutControllerText("/usr/moravel/cfg/sync/2.ini",
                          "[/sync/cfg/2]\r\nip=10.0.0.1\r\nport=1123\r\n[/sync/cfg/2/x]\r\ny=1\r\n");
    }

    TV730SyncList& tasks()
    {
        auto* list = dynamic_cast<TV730SyncList*>(config.GetSyncs());
        EXPECT_NE(list, nullptr);
        return *list;
    }
    // The type code picks a model and the list makes a node of the class that belongs to it, so
    // the type has to be described in the shipped types.
    TV730CustomSync* addTask(const char* type)
    {
        TV730CustomSync* task = tasks().Add(tasks().GetModels()->FindModel(type));
        EXPECT_NE(task, nullptr);
        return task;
    }

    // Declared before config, so the mode is set when config is constructed and lasts until config
    // is destroyed.
    TScopedGlobal<bool> remote{LocalConfigMode, false};
    TV730Config config;
};

} // namespace

TEST_F(V730Sync, TasksAreMadeByTheirTypeAndNamedBySyncReferences)
{
    // Code 0 stands for the general class; the other three have classes of their own.
    const struct
    {
        int code;
        const TV730ClassInfo* nodeClass;
    } codes[] = {{0, &TV730CustomSync::StaticClass()},
                 {1, &TV730NTPSync::StaticClass()},
                 {2, &TV730NMEASync::StaticClass()},
                 {3, &TV730USV2Sync::StaticClass()}};
    for (const auto& c : codes)
        EXPECT_EQ(SyncNodeClasses->FindClass(c.code), c.nodeClass) << c.code;

    TV730SyncList& list = tasks();
    EXPECT_EQ(list.GetCaption(), "списка задач модуля синхронизации");
    ASSERT_EQ(list.GetCount(), 1);
    TV730CustomSync* server = list.GetItem(0);
    EXPECT_EQ(server->ClassName(), "TV730NTPSync");
    EXPECT_EQ(server->GetModel(), list.GetModels()->FindModel("1"));
    EXPECT_EQ(server->GetCaption(), "конфигурации задачи синхронизации: Сервер");
    EXPECT_EQ(list.FindByName("sync$2"), server);
    // The path form of the reference is accepted with a trailing slash.
    EXPECT_EQ(list.FindByName("/sync/cfg/2/"), server);
    EXPECT_EQ(server->GetValue("ip").toString(), "10.0.0.1");
    EXPECT_EQ(server->GetValue("port").toInt(), 1123);
    EXPECT_EQ(server->GetValue("period").toInt(), 600);

    EXPECT_TRUE(list.IsOwnTag("sync$2\\State\\DI"));
    EXPECT_FALSE(list.IsOwnTag("exp$2\\State\\DI"));
    // The reference has to begin the signal name; finding it further on is not enough.
    EXPECT_FALSE(list.IsOwnTag("dev$sync$2"));
    // There is no task 7. The beginning of the name alone decides which list is responsible.
    EXPECT_EQ(config.FindListByTag("sync$7\\x\\AI"), &list);
}

TEST_F(V730Sync, NewTasksDeclareTheirSettingsWithCaptionsWithoutSortPrefix)
{
    // The field shown is the displayed default of a new task, and expert marks settings that are
    // hidden unless ExclusiveMode is on.
    const struct
    {
        const char* type;
        const char* name;
        const char* caption;
        const char* group;
        const char* shown;
        bool required;
        bool expert;
    } cases[] = {
        {"1", "ip", "Адрес", "Сервер точного времени", "", true, false},
        {"1", "port", "Порт", "Сервер точного времени", "123", true, false},
        {"1", "period", "Период, с", "Синхронизация", "600", true, false},
        {"2", "LinkName", "Порт", "Источник точного времени", "", true, false},
        {"2", "CountCheckPack", "Количество анализируемых пакетов", "Синхронизация", "30", true, true},
        {"2", "TimeDev", "Допустимое отклонение хода часов ИТВ, с", "Синхронизация", "5", true, true},
        {"2", "TimeMask", "Маска моментов синхронизации", "Синхронизация", "**.**.**** **:00:00", true, false},
        {"2", "NameLogFile", "Имя журнала", "Дополнительные", "stdout", false, true},
        {"3", "LinkName", "Порт", "Источник точного времени", "", true, false},
        {"3", "Points", "Количество точек наблюдения, шт.", "Источник точного времени", "30", false, true},
        {"3", "Period", "Интервал наблюдения, с.", "Источник точного времени", "120", false, true},
        {"3", "NewTime", "Дельта, ч.", "Источник точного времени", "0", false, false},
        {"3", "password", "Пароль", "Аутентификация", "", true, false},
        {"3", "SetTimeMode", "Режим приёма времени", "Источник точного времени", "1", false, false},
    };
    for (const bool extended : {false, true}) {
        TScopedGlobal<bool> exclusive(ExclusiveMode, extended);
        // One task per type and pass, so that the rows of a type examine the same node. The map is
        // renewed after the mode is set, since the tasks have to be made under it.
        std::map<QString, TV730CustomSync*> made;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.type) + " " + c.name + (extended ? " extended" : ""));
            // A reference to the map's slot: operator[] creates it as null, and the assignment
            // below fills it for the following rows.
            TV730CustomSync*& task = made[c.type];
            if (!task)
                task = addTask(c.type);
            TV730CustomProperty& property = task->GetProperty(c.name);
            EXPECT_EQ(property.Caption(), c.caption);
            EXPECT_EQ(property.Group(), c.group);
            EXPECT_EQ(property.GetDisplayText(), c.shown);
            EXPECT_EQ(property.Required(), c.required);
            EXPECT_EQ(property.Hidden(), c.expert && !extended);
        }
        // Three, five and six settings are the fourteen rows of the table, so an undeclared
        // additional one would show here.
        EXPECT_EQ(made["1"]->GetProperties().GetCount(), 3);
        EXPECT_EQ(made["2"]->GetProperties().GetCount(), 5);
        EXPECT_EQ(made["3"]->GetProperties().GetCount(), 6);
    }
}

TEST_F(V730Sync, ANewNTPTaskLacksOnlyItsServer)
{
    TV730CustomSync* task = addTask("1");
    TV730PropertyList& properties = task->GetProperties();
    QStringList missing;
    for (int i = 0; i < properties.GetCount(); ++i) {
        if (properties.GetItem(i)->HasError())
            missing << properties.GetItem(i)->Name();
    }
    // The port and the period have defaults, 123 and 600, so only the address is left for the user
    // to enter.
    EXPECT_EQ(missing, QStringList({"ip"}));
}

TEST_F(V730Sync, NewTasksWriteTheirStoredForms)
{
    TV730CustomSync* ntp = addTask("1");
    ntp->SetValue("ip", "pool.ntp.org");
    TV730CustomSync* nmea = addTask("2");
    nmea->SetValue("LinkName", "/links/cfg/1");
    TV730CustomSync* usv = addTask("3");
    usv->SetValue("LinkName", "/links/cfg/1");
    // Entered in hours and stored in seconds: 3 * 3600 gives the 10800 below.
    usv->SetValue("NewTime", 3);
    usv->SetValue("password", "Пароль 1");
    usv->SetValue("Points", 25.5);
    ASSERT_TRUE(config.SaveAll());

    // Defaults are written as well, not just the values that were set.
    EXPECT_EQ(ControllerText("/usr/moravel/cfg/sync/3.ini"),
              "[/sync/cfg/3]\r\nip=pool.ntp.org\r\nport=123\r\nperiod=600\r\n\r\n");
    EXPECT_EQ(ControllerText("/usr/moravel/cfg/sync/4.ini"),
              "[/sync/cfg/4]\r\nNameLogFile=stdout\r\nLinkName=/links/cfg/1\r\nTimeDev=5\r\nCountCheckPack=30\r\n"
              "TimeMask=\"**.**.**** **:00:00\"\r\n\r\n");
    // The password is quoted because of its blank, like the time mask above. The lines follow an
    // order of their own and not that of the SetValue calls.
    EXPECT_EQ(ControllerText("/usr/moravel/cfg/sync/5.ini"),
              "[/sync/cfg/5]\r\npassword=\"Пароль 1\"\r\nNewTime=10800\r\nPeriod=120\r\nPoints=25.5\r\n"
              "LinkName=/links/cfg/1\r\nSetTimeMode=1\r\n\r\n");
    EXPECT_EQ(usv->GetProperty("NewTime").GetDisplayText(), "3");
    // The log of changes must not reveal the password, so no formatted line may contain it.
    for (const auto& change : config.Changes())
        EXPECT_FALSE(change->FormatLine("u").contains("Пароль 1")) << change->FormatLine("u").toStdString();
}

TEST_F(V730Sync, TheReceiversDeltaIsReadInSecondsAndShownInHours)
{
    // Replaces the fixture's files, which works because the task list has not been read yet.
    PutControllerText("/usr/moravel/cfg/sync/list.ini", "[/sync/list/1]\r\ntype=3\r\n");
    PutControllerText("/usr/moravel/cfg/sync/1.ini", "[/sync/cfg/1]\r\nNewTime=-5400\r\nSetTimeMode=7\r\n");
    TV730CustomSync* usv = tasks().GetItem(0);
    // -5400 / 3600 is -1.5, shown with a decimal comma.
    EXPECT_EQ(usv->GetProperty("NewTime").GetDisplayText(), "-1,5");
    // Outside 0..2: the default stays.
    EXPECT_EQ(usv->GetValue("SetTimeMode").toInt(), 1);
    // 19 is just below the lower bound of 20.
    EXPECT_EQ(FailureOf([&] { usv->SetValue("Points", 19); }), "Значение должно быть >= 20, и  <= 100");
}

TEST_F(V730Sync, ReadingTheTasksMakesTheRootOfferTheLinksAnew)
{
    EXPECT_EQ(ValueListItems(config.GetLinkValues()), QStringList({"/links/cfg/1=COM1"}));
    // A planted item that no link stands behind; reading the tasks has to drop it.
    config.GetLinkValues().Add("/links/cfg/9", "Устаревший");
    tasks();
    EXPECT_EQ(ValueListItems(config.GetLinkValues()), QStringList({"/links/cfg/1=COM1"}));
    // The addresses are compared: the property uses the root's own list and no copy, so it follows
    // when the links are offered anew.
    EXPECT_EQ(addTask("2")->GetProperty("LinkName").ValueList(), &config.GetLinkValues());
}
