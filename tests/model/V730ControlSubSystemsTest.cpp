#include "ModelTestSupport.h"
#include "QtTestPrinters.h"
#include "V730Config.h"
#include "V730ControlSubSystems.h"
#include "V730IniFile.h"
#include "V730SignalMapProperties.h"

namespace {

const QString kListFile = QStringLiteral("/usr/moravel/cfg/sub/list.ini");
const QString kControlFile = QStringLiteral("/usr/moravel/cfg/sub/control.ini");

// A controller whose subsystems are read by the program's root with the
// installation's own subsystem types.
class V730ControlSubSystems : public ModelObjectTest
{
protected:
    V730ControlSubSystems()
    {
        UseShippedTypes("sub");
        PutControllerText(kListFile, "[/sub/list]\r\nnextid=1\r\n");
    }

    TV730SubSystemList& subsystems()
    {
        auto* list = dynamic_cast<TV730SubSystemList*>(config.GetSubSystems());
        EXPECT_NE(list, nullptr);
        return *list;
    }
    template <class T>
    T& subsystem(const char* id)
    {
        auto* node = dynamic_cast<T*>(subsystems().FindByName(QString::fromUtf8(id)));
        EXPECT_NE(node, nullptr) << id;
        return *node;
    }
    TV730ControlExportSubSystem& control() { return subsystem<TV730ControlExportSubSystem>("control"); }
    static QStringList names(TV730ControlExportSubSystem& control)
    {
        QStringList result;
        for (int i = 0; i < control.GetCount(); ++i)
            result << control.GetItem(i)->Name();
        return result;
    }

    TScopedGlobal<bool> remote{LocalConfigMode, false};
    TV730Config config;
};

} // namespace

TEST_F(V730ControlSubSystems, ExportControlItemsLoadFromTheirSectionsInNameOrder)
{
    PutControllerText(kControlFile, "[/sub/cfg/control]\r\nx=1\r\n"
                                    "[/sub/cfg/control/7]\r\nEnableControl=0\r\nIp1=10.0.0.1\r\nIp3=10.0.0.3\r\n"
                                    "[/sub/cfg/control/12]\r\nEnableTime=0\r\n"
                                    "[/sub/cfg/controller/3]\r\nEnableControl=0\r\n"
                                    "[/sub/cfg/control/10]\r\n");
    TV730ControlExportSubSystem& node = control();
    EXPECT_EQ(node.ModelCode(), "4");
    EXPECT_EQ(node.Description(), "Управление экспортом");
    EXPECT_EQ(names(node), QStringList({"10", "12", "7"}));

    const struct
    {
        const char* name;
        bool enableControl;
        bool enableTime;
        const char* ipFilter;
    } cases[] = {
        {"7", false, true, "10.0.0.1\r\n10.0.0.3"},
        {"12", true, false, ""},
        {"10", true, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TV730ControlExportItem* item = node.FindItem(c.name);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetValue("EnableControl").toBool(), c.enableControl);
        EXPECT_EQ(item->GetValue("EnableTime").toBool(), c.enableTime);
        EXPECT_EQ(item->GetValue("IPFilter").toString(), c.ipFilter);
    }
    EXPECT_EQ(node.FindItem("3"), nullptr);
    EXPECT_EQ(node.FindItem(""), nullptr);
}

TEST_F(V730ControlSubSystems, ExportControlItemsDeclareTheirRestrictions)
{
    TV730ControlExportItem* item = control().AddItem("5");
    ASSERT_NE(item, nullptr);
    const struct
    {
        const char* name;
        const char* caption;
        QVariant value;
    } cases[] = {
        {"EnableControl", "Разрешить управление ТУ", true},
        {"EnableTime", "Разрешить синхронизацию времени", true},
        {"IPFilter", "Фильтр по IP-адресу", QString()},
    };
    ASSERT_EQ(item->GetProperties().GetCount(), int(std::size(cases)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TV730CustomProperty& property = item->GetProperty(c.name);
        EXPECT_EQ(property.Key(), c.name);
        EXPECT_EQ(property.SubSection(), "");
        EXPECT_EQ(property.Caption(), c.caption);
        EXPECT_EQ(property.Group(), "Ограничения");
        EXPECT_EQ(property.GetValue(), c.value);
    }
    EXPECT_NE(dynamic_cast<TV730IPFilterProperty*>(&item->GetProperty("IPFilter")), nullptr);
}

TEST_F(V730ControlSubSystems, ExportControlStoreErasesDeletedItemsAndWritesTheRestInNameOrder)
{
    PutControllerText(kControlFile, "[/sub/cfg/control/b]\r\nEnableControl=0\r\nEnableTime=1\r\n"
                                    "[/other]\r\nkeep=1\r\n"
                                    "[/sub/cfg/control/a]\r\nEnableControl=1\r\nEnableTime=1\r\nIp1=1.2.3.4\r\n");
    TV730ControlExportSubSystem& node = control();
    EXPECT_FALSE(node.DeleteItem("c"));
    EXPECT_FALSE(node.DeleteItem("A"));
    EXPECT_FALSE(node.GetChanged());

    EXPECT_TRUE(node.DeleteItem("a"));
    EXPECT_TRUE(node.GetChanged());
    EXPECT_EQ(node.FindItem("a"), nullptr);
    node.AddItem("c")->SetValue("IPFilter", "192.168.0.1\r\n192.168.0.2");
    ASSERT_TRUE(subsystems().Save());
    EXPECT_EQ(ControllerText(kControlFile),
              "[/other]\r\nkeep=1\r\n\r\n"
              "[/sub/cfg/control/b]\r\nEnableTime=1\r\nEnableControl=0\r\n\r\n"
              "[/sub/cfg/control/c]\r\nEnableTime=1\r\nEnableControl=1\r\nIp1=192.168.0.1\r\nIp2=192.168.0.2\r\n\r\n");
}

TEST_F(V730ControlSubSystems, ExportControlNamesCompareExactly)
{
    PutControllerText(kControlFile, "");
    TV730ControlExportSubSystem& node = control();
    TV730ControlExportItem* lower = node.AddItem("x");
    TV730ControlExportItem* upper = node.AddItem("X");
    ASSERT_NE(lower, upper);
    EXPECT_EQ(names(node), QStringList({"X", "x"}));
    EXPECT_EQ(node.FindItem("x"), lower);
    EXPECT_EQ(node.FindItem("X"), upper);
    // A second item of one Name could only overwrite the first's section.
    EXPECT_EQ(node.AddItem("x"), lower);
    EXPECT_EQ(node.GetCount(), 2);
    EXPECT_TRUE(node.DeleteItem("X"));
    EXPECT_EQ(names(node), QStringList({"x"}));
}

TEST_F(V730ControlSubSystems, AChangedExportControlItemMarksTheSubsystem)
{
    PutControllerText(kControlFile, "[/sub/cfg/control/1]\r\nEnableTime=1\r\n");
    TV730ControlExportSubSystem& node = control();
    TV730ControlExportItem* item = node.FindItem("1");
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(node.GetChanged());
    item->SetValue("EnableTime", false);
    EXPECT_TRUE(node.GetChanged());
    ASSERT_TRUE(subsystems().Save());
    EXPECT_FALSE(node.GetChanged());
    EXPECT_EQ(ControllerText(kControlFile), "[/sub/cfg/control/1]\r\nEnableTime=0\r\nEnableControl=1\r\n\r\n");
}

TEST_F(V730ControlSubSystems, ExportControlLoadFailurePassesOn)
{
    PutControllerText(kControlFile, "[/sub/cfg/control/1]\r\n");
    TV730ControlExportSubSystem& node = control();
    controller.FailNext(FakeController::Op::GetFile, EVX730AccessDenied("Доступ запрещён"));
    EXPECT_EQ(FailureOf([&] { node.AddItem("2"); }), "Доступ запрещён");
    EXPECT_FALSE(node.GetChanged());
    EXPECT_EQ(names(node), QStringList({"1"}));
}
