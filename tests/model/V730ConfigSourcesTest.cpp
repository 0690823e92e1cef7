#include "ModelTestSupport.h"
#include "QtTestPrinters.h"
#include "V730ConfigSources.h"
#include "V730ModelText.h"

namespace {

using V730ConfigSources = ModelObjectTest;

const TV730SourcesListItem* rowOf(const char* className)
{
    return ConfigSources->Find(StandInClass(className, TV730CustomObject::StaticClass()));
}

} // namespace

TEST_F(V730ConfigSources, SixtyThreeRowsWithSlashSeparators)
{
    ASSERT_NE(ConfigSources, nullptr);
    // The rows below are a sample, so the total is what catches a row added or lost elsewhere in
    // the table.
    EXPECT_EQ(ConfigSources->GetCount(), 63);
    const struct
    {
        const char* className;
        QString localFile;
        QString remoteFolder;
        QString section;
    } rows[] = {
        {"TV730Info", "Device/primary.ini", "/usr/moravel/", ""},
        {"TV730DeviceModel", "", "", "/devices/types/<Id>"},
        {"TV730DeviceModelList", "Local/cfg/devices/types.ini", "", "/devices/types/"},
        {"TV730TagModel", "Local/cfg/devices/<Id>", "", ""},
        {"TV730CustomDevice", "Device/cfg/devices/<Id>.ini", "<%cfg%>devices/", "/devices/cfg/"},
        {"TZRVModuleTypes", "Local/cfg/devices/modules.ini", "", ""},
        {"TV730LinkCfgModel", "Local/cfg/links/<Id>", "", "/devices/cfg/"},
        {"TV730NetAdaptersAliasList", "Device/cfg/links/netadapters.ini", "<%cfg%>links/", ""},
        {"TV730TagList", "Device/cfg/tags.ini", "<%cfg%>", "/Tags"},
        {"TV730TagExtInfoList", "Device/cfg/tagsextinfo.ini", "<%cfg%>", "/Tags/ExtInfo/"},
        {"TV730SysProcessList", "Device/preset/sub/<Id>.ini", "<%preset%>sub/", "/sub/preset/<Id>/sys/"},
        {"TV730CalcList", "Device/cfg/sub/<Id>.ini", "<%cfg%>sub/", "/sub/cfg/1/<Id>/"},
        {"TV730ControlExportSubSystem", "Device/cfg/sub/<Id>.ini", "<%cfg%>sub/", "/sub/cfg/control/"},
        {"TV730AccountList", "Device/cfg/mbox/list.ini", "<%cfg%>mbox/", "/mbox/list/"},
        {"TV730TimePlanList", "Device/cfg/timeplan/list.ini", "<%cfg%>timeplan/", "/timeplan/list/"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.className);
        const TV730SourcesListItem* found = rowOf(row.className);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->ClassName, row.className);
        EXPECT_EQ(found->LocalFile, row.localFile);
        EXPECT_EQ(found->RemoteFolder, row.remoteFolder);
        EXPECT_EQ(found->Section, row.section);
    }

    // Every family keeps its type descriptions in the installation only.
    for (const char* family : {"Device", "Link", "SubSystem", "Srv", "Export", "Sync", "Account", "PlcII",
                               "TimePlan"}) {
        // Nine families with three kinds each make 27 names that must have a row.
        for (const char* kind : {"Model", "ModelList", "CfgModel"}) {
            const QString name = QStringLiteral("TV730%1%2").arg(family, kind);
            const TV730SourcesListItem* row = ConfigSources->Find(
                StandInClass(name.toUtf8().constData(), TV730CustomObject::StaticClass()));
            ASSERT_NE(row, nullptr) << name.toStdString();
            EXPECT_EQ(row->RemoteFolder, "") << name.toStdString();
            // Getting the same text back shows that the path is already a local one and needs no
            // conversion.
            EXPECT_EQ(DeviceToLocalPath(row->LocalFile), row->LocalFile) << name.toStdString();
            EXPECT_FALSE(row->LocalFile.contains(u'\\')) << name.toStdString();
        }
    }
}

TEST_F(V730ConfigSources, AClassUsesTheRowOfItsNearestAncestor)
{
    const TV730ClassInfo& customSubSystem = StandInClass("TV730CustomSubSystem", TV730DynListNode::StaticClass());
    const TV730ClassInfo& control = StandInClass("TV730ControlExportSubSystem", customSubSystem);
    const TV730ClassInfo& start = StandInClass("TV730StartSubSystem", customSubSystem);
    // The start class has no row of its own, so the walk climbs one step to its parent's row; the
    // control class has one and stops there at once. Find, unlike FindForClass, does not climb and
    // gives null for the start class.
    EXPECT_EQ(ConfigSources->FindForClass(start)->ClassName, "TV730CustomSubSystem");
    EXPECT_EQ(ConfigSources->FindForClass(control)->ClassName, "TV730ControlExportSubSystem");
    EXPECT_EQ(ConfigSources->Find(start), nullptr);
    EXPECT_EQ(ConfigSources->FindForClass(TV730DynListNode::StaticClass()), nullptr);
    // The walk stops before the object base, even when a row names it.
    ConfigSources->Add("TV730CustomObject", "Device/any.ini", "/", "/");
    EXPECT_EQ(ConfigSources->FindForClass(TV730Node::StaticClass()), nullptr);
}

TEST_F(V730ConfigSources, TheSystemProcessListOfStartLiesInThePresetFolder)
{
    auto processes = TV730CustomObject::Create<TTestSysProcessList>(Params("start"));
    // The name start fills <Id> in both the file and the section, and <%preset%>sub/ becomes
    // /usr/moravel/preset/sub/.
    EXPECT_EQ(processes->LocalFile(), home.Path() + "V730Config/Device/preset/sub/start.ini");
    EXPECT_EQ(processes->RemoteFolder(), "/usr/moravel/preset/sub/");
    EXPECT_EQ(processes->Section(), "/sub/preset/start/sys/");
}
