/*
 * Drives time plans through a remote-mode configuration: schedule files are placed on a fake
 * controller, loaded through the model, and the resulting text, files and Ids are compared with
 * literals. A schedule is split over two places, its entry in list.ini giving type and description
 * and its own numbered file giving the sections. The "plan" property joins both into one text on
 * loading and separates them again on saving.
 */
#include "ModelTestSupport.h"
#include "QtTestPrinters.h"
#include "TestFiles.h"
#include "V730ClassRegistry.h"
#include "V730Config.h"
#include "V730IniFile.h"
#include "V730TimePlans.h"

namespace {

const QString kTariffFile = QStringLiteral("/usr/moravel/cfg/timeplan/3.ini");
// As the INI writer lays it out: a blank line after each section.
const QString kTariffText = QStringLiteral("[/timeplan/cfg/3/plan]\r\ncount=1\r\n\r\n"
                                           "[/timeplan/cfg/3/plan/1/15]\r\n1=08:00 1\r\n2=20:00 2\r\n\r\n");
// No section here starts with /timeplan/cfg/1, so schedule 1 has a file but nothing in it that
// counts as its plan.
const QString kForeignText = QStringLiteral("[/elsewhere]\r\nkey=value\r\n");

// A controller with a year schedule whose headers carry its prefix and a
// schedule whose file holds no plan.
class V730TimePlans : public ModelObjectTest
{
protected:
    V730TimePlans()
    {
        UseShippedTypes("timeplan");
        PutControllerText("/usr/moravel/cfg/timeplan/list.ini",
                          "[/timeplan/list]\r\nnextid=4\r\n"
                          "[/timeplan/list/1]\r\ntype=1\r\ndescription=Пустое\r\n"
                          "[/timeplan/list/3]\r\ntype=2\r\ndescription=Тарифы\r\n");
        PutControllerText(kTariffFile, kTariffText);
        PutControllerText("/usr/moravel/cfg/timeplan/1.ini", kForeignText);
    }

    TV730TimePlanList& plans()
    {
        auto* list = dynamic_cast<TV730TimePlanList*>(config.GetTimePlans());
        EXPECT_NE(list, nullptr);
        return *list;
    }
    TV730CustomTimePlan& plan(const QString& id)
    {
        auto* found = dynamic_cast<TV730CustomTimePlan*>(plans().FindByName(id));
        EXPECT_NE(found, nullptr) << id.toStdString();
        return *found;
    }

    // Declared before config, so the flag is already false while config is constructed and is
    // still overridden while it is destroyed.
    TScopedGlobal<bool> remote{LocalConfigMode, false};
    TV730Config config;
};

} // namespace

TEST_F(V730TimePlans, EachKindDeclaresOnlyThePlan)
{
    const struct
    {
        int code;
        const char* className;
    } cases[] = {
        {0, "TV730CustomTimePlan"},
        {1, "TV730GeneralTimePlan"},
        {2, "TV730YearTimePlan"},
        {3, "TV730MonthTimePlan"},
    };
    EXPECT_EQ(plans().GetCaption(), "списка расписаний");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        ASSERT_NE(TimePlanNodeClasses->FindClass(c.code), nullptr);
        EXPECT_EQ(TimePlanNodeClasses->FindClass(c.code)->Name(), c.className);
        // Code 0 is the shared base class: it must be registered, but no schedule is added for it.
        if (c.code == 0)
            continue;
        // The class code doubles as the model Id here, so "2" has to find the type that makes
        // TV730YearTimePlan.
        TV730CustomTimePlan* added = plans().Add(plans().GetModels()->FindModel(QString::number(c.code)));
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->ClassName(), c.className);
        TV730PropertyList& properties = added->GetProperties();
        ASSERT_EQ(properties.GetCount(), 1);
        EXPECT_EQ(properties.GetItem(0)->Name(), "plan");
        EXPECT_EQ(properties.GetItem(0)->Caption(), "01|Расписание");
        EXPECT_EQ(properties.GetItem(0)->Group(), "Основные");
    }
}

TEST_F(V730TimePlans, APlanLoadsWithoutItsPrefixAndStoresItBackWithoutTheTypeSection)
{
    TV730CustomTimePlan& tariffs = plan("3");
    EXPECT_EQ(tariffs.ClassName(), "TV730YearTimePlan");
    EXPECT_EQ(tariffs.GetCaption(), "параметры: Тарифы");
    // Section names lose the "/timeplan/cfg/3" prefix, so [/timeplan/cfg/3/plan/1/15] reads
    // [/plan/1/15]. The trailing [@] section comes from the list entry, not from 3.ini.
    const QString loaded = "[/plan]\r\ncount=1\r\n\r\n[/plan/1/15]\r\n1=08:00 1\r\n2=20:00 2\r\n\r\n"
                           "[@]\r\n@Type=2\r\n@Description=Тарифы\r\n";
    EXPECT_EQ(tariffs.GetValue("plan").toString(), loaded);
    TV730CustomProperty& property = tariffs.GetProperty("plan");
    EXPECT_EQ(property.GetDisplayText(), "расписание");
    EXPECT_FALSE(property.HasError());

    QString edited = loaded;
    edited.replace("2=20:00 2", "2=21:00 2");
    tariffs.SetValue("plan", edited);
    // The edited text still ends with [@]; saving drops that section and puts the prefix back, so
    // the file differs from the original in the 20:00 line alone.
    ASSERT_TRUE(tariffs.Save());
    QString expected = kTariffText;
    EXPECT_EQ(ControllerText(kTariffFile), expected.replace("2=20:00 2", "2=21:00 2"));
}

TEST_F(V730TimePlans, AFileWithoutAPlanShowsNoneAndIsNeverRewritten)
{
    TV730CustomTimePlan& empty = plan("1");
    TV730CustomProperty& property = empty.GetProperty("plan");
    EXPECT_EQ(empty.GetValue("plan").toString(), "");
    EXPECT_EQ(property.GetDisplayText(), "расписание отсутствует");
    EXPECT_FALSE(property.HasError());
    // The end of the load marks every property as holding a value; the plan
    // still must not replace the file with nothing.
    ASSERT_TRUE(empty.StoreToFile());
    const TV730IniFile stored(empty.LocalFile());
    EXPECT_EQ(stored.ReadSections(), QStringList({"/elsewhere"}));
    EXPECT_EQ(stored.ReadString("/elsewhere", "key", ""), "value");
}

TEST_F(V730TimePlans, ANewIdMovesTheScheduleItsFileAndItsSections)
{
    TV730CustomTimePlan& tariffs = plan("3");
    // The text holds no schedule Id, so it can be assigned again after the Id has changed.
    const QString text = tariffs.GetValue("plan").toString();
    tariffs.SetID("12");
    EXPECT_EQ(tariffs.Id(), "12");
    EXPECT_TRUE(tariffs.LocalFile().endsWith("/timeplan/12.ini")) << tariffs.LocalFile().toStdString();
    EXPECT_EQ(tariffs.GetBranch(), "/timeplan/cfg/12");
    EXPECT_EQ(plans().FindByName("12"), &tariffs);
    EXPECT_EQ(plans().FindByName("3"), nullptr);

    // Although it is appended after [@], the new section still has to be stored as part of the
    // plan, under the prefix of Id 12.
    tariffs.SetValue("plan", text + "[/plan/2/1]\r\n1=00:00 3\r\n");
    ASSERT_TRUE(tariffs.Save());
    EXPECT_EQ(ControllerText("/usr/moravel/cfg/timeplan/12.ini"),
              "[/timeplan/cfg/12/plan]\r\ncount=1\r\n\r\n[/timeplan/cfg/12/plan/1/15]\r\n1=08:00 1\r\n"
              "2=20:00 2\r\n\r\n[/timeplan/cfg/12/plan/2/1]\r\n1=00:00 3\r\n\r\n");

    // An Id with path parts gives an empty file name instead of one outside the timeplan folder.
    tariffs.SetID("../x");
    EXPECT_EQ(tariffs.LocalFile(), "");
}

TEST_F(V730TimePlans, TheRootsChoicesBeginWithNoSchedule)
{
    // Items read value=caption. The first has an empty value; the others pair a schedule's branch
    // with its list description.
    EXPECT_EQ(ValueListItems(config.GetTimePlanValues()),
              QStringList({"=Без расписания", "/timeplan/cfg/1=Пустое", "/timeplan/cfg/3=Тарифы"}));
}
