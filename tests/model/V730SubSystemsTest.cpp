/*
 * Checks how the subsystem list is built from a controller's list.ini, which entries it supplies
 * by itself and what a save writes back. The usual course is to put texts on the fake controller,
 * construct a TV730Config, take its subsystem list, edit and save it, then read the controller's
 * files again. The texts go in before the list is first asked for, since the expectations are
 * about what loading makes of them. A save also reaches the rule lists nested in two subsystems
 * and the start list, so some tests follow several files at once.
 */
#include "ModelTestSupport.h"
#include "QtTestPrinters.h"
#include "TestFiles.h"
#include "V730Config.h"
#include "V730Global.h"
#include "V730IniFile.h"
#include "V730Rules.h"
#include "V730UsersProcesses.h"

#include <QDir>

namespace {

// The path lies under the Configuration folder that the fixture writes into primary.ini, so the
// two have to be changed together.
const QString kListFile = QStringLiteral("/usr/moravel/cfg/sub/list.ini");
// There is a single rule, so deleting item 0 leaves the calculation list empty, which is the
// condition for its start entry to go.
const QString kCalcRules = QStringLiteral("[/sub/cfg/1/raroze]\r\nRulesCount=1\r\n[/sub/cfg/1/raroze/1]\r\nDstTag=a\r\n"
                                          "Type=1\r\n");
// The single rule is keyed 2 but is the first of its list, so it is reached as item 0.
const QString kLogicRules = QStringLiteral("[/sub/cfg/1/zirured/tags]\r\n1=a\r\n2=b\r\n"
                                           "[/sub/cfg/1/zirured/rules]\r\n2=1|1|1\r\n");

// A controller whose subsystems are read by the program's root with the
// installation's own subsystem types.
class V730SubSystems : public ModelObjectTest
{
protected:
    V730SubSystems()
    {
        // This runs before the test body, so a TV730Config made there finds the paths. Userware is
        // the folder that start entries added by a save carry: /usr/moravel/bin and RaRoze give
        // /usr/moravel/bin/RaRoze.
        PutControllerText("/usr/moravel/primary.ini", "[Main]\r\nSoftwareType=VX730\r\n[Path]\r\n"
                                                      "Configuration=/usr/moravel/cfg\r\nUserware=/usr/moravel/bin\r\n"
                                                      "[Version]\r\nVersion=2.0.2.4\r\n");
    }

    // The installation's types.ini (bytes as given, Latin-1 standing for
    // the Windows-1251 file).
    void PutTypes(const QString& bytes)
    {
        // Opening a file for writing does not create its directories, so the folder has to be made
        // first.
        QDir().mkpath(ConfigFolder() + "Local/cfg/sub");
        // toLatin1 gives one byte per character up to U+00FF and loses anything above, so Cyrillic
        // text has to be passed as the Latin-1 characters of the same bytes.
        WriteFileBytes(ConfigFolder() + "Local/cfg/sub/types.ini", bytes.toLatin1());
    }

    // The cast also checks that the root made a list of the subsystem class and not just some
    // typed list.
    TV730SubSystemList& subsystems(TV730Config& config)
    {
        auto* list = dynamic_cast<TV730SubSystemList*>(config.GetSubSystems());
        EXPECT_NE(list, nullptr);
        return *list;
    }

    // As a member it is set before the constructor body runs, and it outlives any config that is
    // local to a test body.
    TScopedGlobal<bool> remote{LocalConfigMode, false};
};

} // namespace

// Five entries come from the file and seven are supplied by the list, which makes the twelve of
// the table.
TEST_F(V730SubSystems, EntriesAreMadeByTypeAndTheListSuppliesTheDefaultOnes)
{
    // Several lines here are meant to be overruled: readonly=1 of auth, and enabled=0 and the
    // description of setpoint. The order=9 of setpoint is meant to survive.
    PutControllerText(kListFile, "[/sub/list]\r\nnextid=3\r\n"
                                 "[/sub/list/auth]\r\ntype=2\r\ndescription=Пользователи\r\nreadonly=1\r\norder=5\r\n"
                                 "[/sub/list/start]\r\ntype=1\r\n"
                                 "[/sub/list/thru]\r\ntype=3\r\n"
                                 "[/sub/list/foreign]\r\ntype=77\r\ndescription=Чужая\r\n"
                                 "[/sub/list/setpoint]\r\nenabled=0\r\norder=9\r\ndescription=Старое\r\n");
    // The presence of this file brings the raroze entry, which list.ini does not name. No
    // zirured.ini is put, so that entry has to stay out.
    PutControllerText("/usr/moravel/cfg/sub/raroze.ini", kCalcRules);
    TV730Config config;
    TV730SubSystemList& list = subsystems(config);
    EXPECT_EQ(list.GetCaption(), "списка подсистем");

    // An entry of the file without a description, such as start, loads with an empty one, while a
    // supplied entry carries its own text. The set points are the exception: they are in the file,
    // yet "Старое" gives way to "Уставки".
    const struct
    {
        const char* id;
        const char* className;
        const char* modelCode;
        const char* description;
    } cases[] = {
        {"auth", "TV730AuthSubSystem", "2", "Пользователи"},
        {"start", "TV730StartSubSystem", "1", ""},
        {"thru", "TV730ThruSubSystem", "3", ""},
        {"foreign", "TV730CustomSubSystem", "77", "Чужая"},
        {"setpoint", "TV730SubSystemSetPoint", "8", "Уставки"},
        {"control", "TV730ControlExportSubSystem", "4", "Управление экспортом"},
        {"controltu", "TV730ControlTCSubSystem", "5", "Телеуправление"},
        {"raroze", "TV730CalcSubSystem", "6", "Расчет сигналов"},
        {"do2ddo", "TV730DO2DDOSubSystem", "9", "Преобразование двух DO в DDO"},
        {"ddo2do", "TV730DDO2DOSubSystem", "10", "Преобразование DDO в два DO"},
        {"di2ddi", "TV730DI2DDISubSystem", "11", "Преобразование двух DI в DDI"},
        {"ddi2di", "TV730DDI2DISubSystem", "12", "Преобразование DDI в два DI"},
    };
    // The look-ups by name below would not notice an additional entry; the count does.
    EXPECT_EQ(list.GetCount(), int(std::size(cases)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        TV730CustomSubSystem* node = list.FindByName(c.id);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->ClassName(), c.className);
        EXPECT_EQ(node->ModelCode(), c.modelCode);
        EXPECT_EQ(node->Description(), c.description);
        // This holds for setpoint as well, although its entry says enabled=0.
        EXPECT_TRUE(node->Enabled());
        EXPECT_FALSE(node->ReadOnly());
    }
    // The logic file is not there.
    EXPECT_EQ(list.FindByName("zirured"), nullptr);
    EXPECT_EQ(list.FindByName("setpoint")->Order(), 9);
    // No type description has the code 77, so the entry gets the general class without model or
    // properties, but keeps its code and description.
    EXPECT_EQ(list.FindByName("foreign")->GetModel(), nullptr);
    EXPECT_EQ(list.FindByName("foreign")->GetProperties().GetCount(), 0);
    EXPECT_EQ(list.FindByName("auth")->GetCaption(), "конфигурации подсистемы: Пользователи");

    // This is the one edit before the save. The other values read back below were settled by
    // loading.
    list.FindByName("thru")->SetDescription("Канал");
    ASSERT_TRUE(list.Save());
    const TV730IniFile stored = ControllerIni(kListFile);
    // The readonly line of auth is dropped from the stored text, not written as 0.
    EXPECT_FALSE(ControllerText(kListFile).contains("readonly"));
    EXPECT_EQ(stored.ReadString("/sub/list/setpoint", "description", QString()), "Уставки");
    // The entry had no type line, so it gets 8. A type that is already there stays, as the next
    // test shows with 3.
    EXPECT_EQ(stored.ReadString("/sub/list/setpoint", "type", QString()), "8");
    EXPECT_EQ(stored.ReadString("/sub/list/foreign", "type", QString()), "77");
    EXPECT_EQ(stored.ReadString("/sub/list/raroze", "type", QString()), "6");
    EXPECT_EQ(stored.ReadString("/sub/list/thru", "description", QString()), "Канал");
}

// The firmware's own "type" of an entry the installation does not describe is
// kept as the file holds it, in every typed list; so is that of the set
// points, which load as type 8 whatever their entry says.
TEST_F(V730SubSystems, EveryTypedListKeepsTheTypeOfAnEntryNobodyDescribes)
{
    // Only type 2 is described, so neither entry 5 nor the 3 of the set points finds a description
    // in this folder.
    PutTypes("[/sub/types/2]\r\ntype=2\r\n");
    const struct
    {
        // The name under which the root knows the list; it differs from the folder only for zsub,
        // which is kept in sub.
        const char* list;
        const char* folder;
    } lists[] = {
        {"devices", "devices"}, {"links", "links"},       {"srv", "srv"},  {"exports", "exports"}, {"sync", "sync"},
        {"mbox", "mbox"},       {"plc", "plc"},           {"timeplan", "timeplan"}, {"zsub", "sub"},
    };
    for (const auto& l : lists) {
        const QString folder = QString::fromUtf8(l.folder);
        // The sub folder already has its types from PutTypes, and the shipped ones would replace
        // that narrow set.
        if (folder != u"sub")
            UseShippedTypes(folder);
        // The type value holds a blank and a tail after a semicolon. It reads as "x 1", but the
        // file has to keep "x 1;c", so a save that wrote the parsed code back would lose the tail.
        QString text = "[/" + folder + "/list/5]\r\ntype=x 1;c\r\ndescription=Чужой\r\n";
        if (folder == u"sub")
            text += "[/sub/list/setpoint]\r\ntype=3\r\n";
        PutControllerText("/usr/moravel/cfg/" + folder + "/list.ini", text);
    }
    // One config serves all nine lists, so every folder is filled before it is made.
    TV730Config config;
    for (const auto& l : lists) {
        SCOPED_TRACE(l.list);
        TV730TypedDynList* list = config.GetListByName(QString::fromUtf8(l.list));
        ASSERT_NE(list, nullptr);
        TV730TypedDynListNode* node = list->FindByName("5");
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->Model(), nullptr);
        EXPECT_EQ(node->ModelCode(), "x 1");
        // Editing another field forces the file to be written anew. The changed description found
        // below proves that it was, so the type line was carried through a real write and not just
        // left alone.
        node->SetDescription("Свой");
        ASSERT_TRUE(list->Save());
        const QString stored = ControllerText("/usr/moravel/cfg/" + QString::fromUtf8(l.folder) + "/list.ini");
        EXPECT_TRUE(stored.contains("\r\ntype=x 1;c\r\n")) << stored.toStdString();
        EXPECT_TRUE(stored.contains("\r\ndescription=Свой\r\n")) << stored.toStdString();
        if (QString::fromUtf8(l.folder) == u"sub") {
            EXPECT_EQ(ControllerIni(kListFile).ReadString("/sub/list/setpoint", "type", QString()), "3");
        }
    }
}

// The raroze entry is supplied only if types.ini describes type 6 and raroze.ini is on the
// controller; taking away either condition removes it.
TEST_F(V730SubSystems, CalculationAndLogicEntriesNeedTheirTypeAndTheirFile)
{
    const QString described = "[/sub/types/6]\r\ntype=6\r\n[/sub/types/7]\r\ntype=7\r\n";
    const struct
    {
        const char* name;
        QString types;
        bool rarozeFile;
        bool expected;
    } cases[] = {
        {"described, on the controller", described, true, true},
        {"described, not on the controller", described, false, false},
        {"not described", "[/sub/types/7]\r\ntype=7\r\n", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PutTypes(c.types);
        // With an empty list the entry cannot come from list.ini, only from what the list supplies
        // itself.
        PutControllerText(kListFile, "");
        // When the rules are to be absent, a neighbour with a longer name is put instead, so that
        // a match on the beginning of the file name would be noticed.
        if (c.rarozeFile)
            PutControllerText("/usr/moravel/cfg/sub/raroze.ini", kCalcRules);
        else
            controller.PutFile("/usr/moravel/cfg/sub/raroze.ini.old", {});
        // The first case leaves its file behind, which would spoil the second one. The put that
        // follows restores it for the cases that need it.
        QFile::remove(controller.LocalPath("/usr/moravel/cfg/sub/raroze.ini"));
        if (c.rarozeFile)
            PutControllerText("/usr/moravel/cfg/sub/raroze.ini", kCalcRules);
        TV730Config config;
        EXPECT_EQ(subsystems(config).FindByName("raroze") != nullptr, c.expected);
        // Type 7 is described in all three cases, but zirured.ini is never put, so the description
        // alone is not enough.
        EXPECT_EQ(subsystems(config).FindByName("zirured"), nullptr);
    }
}

// A new configuration has no list file: the controller runs the default
// subsystems all the same, so the list holds them as for an empty file, and
// loading writes no file.
TEST_F(V730SubSystems, AMissingListFileSuppliesTheDefaultEntriesAsAnEmptyOne)
{
    PutControllerText("/usr/moravel/cfg/sub/raroze.ini", kCalcRules);
    // The order matters little to the list but keeps the rounds apart: the first puts an empty
    // file and the second removes it.
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present ? "empty file" : "no file");
        if (present)
            PutControllerText(kListFile, "");
        else
            QFile::remove(controller.LocalPath(kListFile));
        TV730Config config;
        TV730SubSystemList& list = subsystems(config);
        QStringList ids;
        for (int i = 0; i < list.GetCount(); ++i)
            ids << list.GetItem(i)->Id();
        // The ids are compared in list order, with the set points last. The entry zirured is not
        // among them because its file is not there.
        EXPECT_EQ(ids, QStringList({"control", "controltu", "raroze", "do2ddo", "ddo2do", "di2ddi", "ddi2di",
                                    "setpoint"}));
        const TV730CustomSubSystem* setPoints = list.FindByName("setpoint");
        ASSERT_NE(setPoints, nullptr);
        EXPECT_EQ(setPoints->ClassName(), "TV730SubSystemSetPoint");
        EXPECT_EQ(list.IsMissing(), !present);
        // Supplying entries does not count as a change; otherwise just opening a configuration
        // would leave something to save.
        EXPECT_FALSE(list.GetChanged());
        EXPECT_EQ(QFile::exists(controller.LocalPath(kListFile)), present);
    }
}

TEST_F(V730SubSystems, TypeDescriptionsTakeAnyCodeAndMakeNoDefaultType)
{
    // The section /other lies outside /sub/types and yields no model, so two remain although three
    // sections have a type.
    PutTypes("[/other]\r\ntype=1\r\n[/sub/types/control]\r\ntype=4\r\ndescription=X\r\nprogram=agent\r\n"
             "tagmodel=tags.ini\r\n[/sub/types/9]\r\ntype=9\r\norder=7\r\n");
    PutControllerText(kListFile, "[/sub/list/c]\r\ntype=control\r\n");
    TV730Config config;
    TV730SubSystemModelList* models = subsystems(config).GetModels();
    ASSERT_EQ(models->GetCount(), 2);
    EXPECT_EQ(models->DefaultModel(), nullptr);
    EXPECT_EQ(models->FindModel("0"), nullptr);
    TV730SubSystemModel* control = models->FindModel("control");
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->Order(), 1);
    // The model is found by its section name, "control", while the type code comes from the type
    // line, 4.
    EXPECT_EQ(control->TypeCode(), 4);
    // The program and tagmodel lines of the section have no effect on the model.
    EXPECT_EQ(control->ProgramName(), "");
    EXPECT_EQ(control->TagModel(), nullptr);
    EXPECT_EQ(models->FindModel("9")->Order(), 7);
    // The entry's type=control is matched with the section name, not with the number 4.
    EXPECT_EQ(subsystems(config).FindByName("c")->GetModel(), control);
}

TEST_F(V730SubSystems, SavingKeepsTheStartEntriesOfTheRulePrograms)
{
    enum Action
    {
        kDeleteCalcRule,
        kAddCalcRule,
        kChangeCalcRule,
        kChangeLogicRule,
        kNothing,
    };
    // The field start is the start list before the save; expected holds program and arguments
    // after it, joined by a bar. An entry belongs to a rule program if its command matches, and
    // only a changed rule list touches its entry: in the fifth case a calculation rule exists, yet
    // no RaRoze entry is added. There, too, the blanks around ZiRured are trimmed and its empty
    // arguments get the branch, while lower-case zirured is left alone.
    const struct
    {
        const char* name;
        bool calcRules;
        QString start;
        Action action;
        QStringList expected;
    } cases[] = {
        {"the last calculation rule deleted", true,
         "[/sub/cfg/start/1]\r\nCmd=/usr/moravel/bin/RaRoze\r\nArgv=--branch /sub/cfg/1\r\n"
         "[/sub/cfg/start/2]\r\nCmd=/usr/moravel/bin/Other\r\n",
         kDeleteCalcRule, {"/usr/moravel/bin/Other|"}},
        {"a first calculation rule", false, "[/sub/cfg/start/1]\r\nCmd=/usr/moravel/bin/Other\r\n", kAddCalcRule,
         {"/usr/moravel/bin/Other|", "/usr/moravel/bin/RaRoze|--branch /sub/cfg/1"}},
        {"the branch among other options", true,
         "[/sub/cfg/start/1]\r\nCmd=/usr/moravel/bin/RaRoze\r\nArgv=-v --branch /sub/cfg/1 -d\r\n", kChangeCalcRule,
         {"/usr/moravel/bin/RaRoze|-v --branch /sub/cfg/1 -d"}},
        {"another branch that begins alike", true,
         "[/sub/cfg/start/1]\r\nCmd=/usr/moravel/bin/RaRoze\r\nArgv=--branch /sub/cfg/12\r\n", kChangeCalcRule,
         {"/usr/moravel/bin/RaRoze|--branch /sub/cfg/1"}},
        {"blanks around the program; another letter case is another program", true,
         "[/sub/cfg/start/1]\r\nCmd=/usr/moravel/bin/zirured\r\nArgv=x\r\n"
         "[/sub/cfg/start/2]\r\nCmd=\" /usr/moravel/bin/ZiRured \"\r\n",
         kChangeLogicRule, {"/usr/moravel/bin/zirured|x", "/usr/moravel/bin/ZiRured|--branch /sub/cfg/1"}},
        {"no rule list changed", false, "[/sub/cfg/start/1]\r\nCmd=/usr/moravel/bin/RaRoze\r\n", kNothing,
         {"/usr/moravel/bin/RaRoze|"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PutControllerText(kListFile, "[/sub/list/start]\r\ntype=1\r\n[/sub/list/raroze]\r\ntype=6\r\n"
                                     "[/sub/list/zirured]\r\ntype=7\r\n[/sub/list/thru]\r\ntype=3\r\n");
        // Without rules the file is put empty and not left out; the entry itself is listed above
        // in either case.
        PutControllerText("/usr/moravel/cfg/sub/raroze.ini", c.calcRules ? kCalcRules : QString());
        PutControllerText("/usr/moravel/cfg/sub/zirured.ini", kLogicRules);
        PutControllerText(kStartFile, c.start);
        TV730Config config;
        TV730SubSystemList& list = subsystems(config);
        TV730CalcList* calc = dynamic_cast<TV730CalcSubSystem*>(list.FindByName("raroze"))->GetCalcList();
        TV730LogicList* logic = dynamic_cast<TV730LogicSubSystem*>(list.FindByName("zirured"))->GetLogicList();
        switch (c.action) {
        case kDeleteCalcRule:
            calc->Delete(calc->GetItem(0));
            break;
        case kAddCalcRule:
            calc->Add()->SetValue("DstTag", "x");
            break;
        case kChangeCalcRule:
            calc->GetItem(0)->SetValue("Koef", 2);
            break;
        case kChangeLogicRule:
            logic->GetItem(0)->SetValue("Type", 3);
            break;
        case kNothing:
            // This changes the subsystem list but no rule list, so the RaRoze entry has to stay
            // although there are no calculation rules and it has no branch.
            list.FindByName("thru")->SetDescription("Канал");
            break;
        }
        ASSERT_TRUE(list.Save());
        EXPECT_EQ(StartEntries(), c.expected);
        // Saving the subsystem list saves the nested rule lists too, which clears their changed
        // state.
        EXPECT_FALSE(calc->GetChanged());
        EXPECT_FALSE(logic->GetChanged());
    }
}

TEST_F(V730SubSystems, AStartListThatCannotLoadEndsTheSaveBeforeAnyChange)
{
    PutControllerText(kListFile, "[/sub/list/start]\r\ntype=1\r\n[/sub/list/raroze]\r\ntype=6\r\n");
    PutControllerText("/usr/moravel/cfg/sub/raroze.ini", kCalcRules);
    PutControllerText(kStartFile, "[/sub/cfg/start/1]\r\nCmd=/usr/moravel/bin/RaRoze\r\n");
    TV730Config config;
    TV730SubSystemList& list = subsystems(config);
    TV730CalcList* calc = dynamic_cast<TV730CalcSubSystem*>(list.FindByName("raroze"))->GetCalcList();
    calc->Delete(calc->GetItem(0));
    // The subsystem and calculation lists have been read by now, so the failing fetch is one that
    // the save makes itself.
    controller.FailNext(FakeController::Op::GetFile, EVX730AccessDenied("Доступ запрещён"));
    EXPECT_EQ(FailureOf([&] { list.Save(); }), "Доступ запрещён");
    // The start list has to be read before anything is sent. Otherwise the controller could end up
    // with the rules deleted and the program still started.
    EXPECT_EQ(controller.CallCount(FakeController::Op::SendFile), 0);
    // The change is still pending, which is what lets the second save below do the whole work.
    EXPECT_TRUE(calc->GetChanged());

    ASSERT_TRUE(list.Save());
    // The failure was for one fetch only. Now the last rule is gone, and the RaRoze entry with it.
    EXPECT_EQ(StartEntries(), QStringList());
}

TEST_F(V730SubSystems, WithThePresetListTheAdjustedOwnListStaysUnsaved)
{
    PutControllerText(kListFile, "[/sub/list/start]\r\ntype=1\r\n[/sub/list/raroze]\r\ntype=6\r\n");
    PutControllerText("/usr/moravel/cfg/sub/raroze.ini", "");
    // A preset start list besides the controller's own one; its single process is the one counted
    // below.
    PutControllerText("/usr/moravel/preset/sub/start.ini", "[/sub/preset/start/sys/1]\r\nCmd=/usr/bin/sys\r\n");
    PutControllerText(kStartFile, "");
    TV730Config config;
    TV730SubSystemList& list = subsystems(config);
    dynamic_cast<TV730CalcSubSystem*>(list.FindByName("raroze"))->GetCalcList()->Add()->SetValue("DstTag", "x");
    ASSERT_TRUE(list.Save());
    auto* start = dynamic_cast<TV730StartSubSystem*>(list.FindByName("start"));
    EXPECT_EQ(start->GetProcesses()->GetCount(), 1);
    // Adding a first rule would normally put a RaRoze entry into this file, but with the preset
    // list in use it stays empty.
    EXPECT_EQ(ControllerText(kStartFile), "");
}
