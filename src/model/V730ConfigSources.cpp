/*
 * Keeps the table that tells, for a model class, which local file, controller folder and ini
 * section hold its data. InitConfigSources copies the constant rows into a list and publishes it
 * through ConfigSources; DoneConfigSources withdraws and frees it, so lookups belong between the
 * two calls. A lookup goes by class name, either for exactly one class or up the chain of parents,
 * which lets derived classes share an ancestor's row.
 */
#include "V730ConfigSources.h"

#include "V730ClassInfo.h"
#include "V730CustomObject.h"

#include <memory>

// A plain view of the table that ownedSources owns: null before InitConfigSources and after
// DoneConfigSources. It must not be deleted.
TV730SourcesList* ConfigSources = nullptr;

namespace {

// The owner is a local static, so it is constructed at its first use and does not depend on the
// order in which other units initialise their globals.
std::unique_ptr<TV730SourcesList>& ownedSources()
{
    static std::unique_ptr<TV730SourcesList> sources;
    return sources;
}

// Holds plain character pointers, so the table is constant data; the QString copies are made in
// InitConfigSources.
struct TRow
{
    // The lookup key, compared with TV730ClassInfo::Name, so it must be spelled exactly like the
    // name the class reports.
    const char* className;
    // Empty for classes that have no file of their own. "<Id>" is stored as written, since nothing
    // here replaces it.
    const char* localFile;
    // Filled in exactly for the rows whose local file lies below "Device/"; the others leave it
    // empty. "<%cfg%>" and "<%preset%>" stay in the text as placeholders.
    const char* remoteFolder;
    // Also kept as written, "<Id>" included. An empty string means that the row names no section.
    const char* section;
};

// Type descriptions (the Model, ModelList, CfgModel and TagModel rows and the
// module types) come from the program's own installation below Local/ and
// have no controller folder: they are never fetched from the controller nor
// sent to it. Lists owned by a subsystem node (TV730UserList and the rows
// after it) take "<Id>" from the owner node's Id.
const TRow kRows[] = {
    {"TV730Info", "Device/primary.ini", "/usr/moravel/", ""},
    {"TV730DeviceModel", "", "", "/devices/types/<Id>"},
    {"TV730DeviceModelList", "Local/cfg/devices/types.ini", "", "/devices/types/"},
    {"TV730DeviceCfgModel", "Local/cfg/devices/<Id>", "", "/devices/cfg/"},
    {"TV730TagModel", "Local/cfg/devices/<Id>", "", ""},
    {"TV730CustomDevice", "Device/cfg/devices/<Id>.ini", "<%cfg%>devices/", "/devices/cfg/"},
    {"TV730DeviceList", "Device/cfg/devices/list.ini", "<%cfg%>devices/", "/devices/list/"},
    {"TZRVModuleTypes", "Local/cfg/devices/modules.ini", "", ""},
    {"TV730LinkModel", "", "", "/links/types/<Id>"},
    {"TV730LinkModelList", "Local/cfg/links/types.ini", "", "/links/types/"},
    {"TV730LinkCfgModel", "Local/cfg/links/<Id>", "", "/devices/cfg/"},
    {"TV730CustomLink", "Device/cfg/links/<Id>.ini", "<%cfg%>links/", "/links/cfg/"},
    {"TV730LinkList", "Device/cfg/links/list.ini", "<%cfg%>links/", "/links/list/"},
    {"TV730SerialPortAliasList", "Device/cfg/links/comports.ini", "<%cfg%>links/", ""},
    {"TV730NetAdaptersAliasList", "Device/cfg/links/netadapters.ini", "<%cfg%>links/", ""},
    {"TV730TagList", "Device/cfg/tags.ini", "<%cfg%>", "/Tags"},
    {"TV730TagExtInfoList", "Device/cfg/tagsextinfo.ini", "<%cfg%>", "/Tags/ExtInfo/"},
    {"TV730SubSystemModel", "", "", "/sub/types/<Id>"},
    {"TV730SubSystemModelList", "Local/cfg/sub/types.ini", "", "/sub/types/"},
    {"TV730SubSystemCfgModel", "Local/cfg/sub/<Id>", "", "/sub/cfg/"},
    {"TV730CustomSubSystem", "Device/cfg/sub/<Id>.ini", "<%cfg%>sub/", "/sub/cfg/"},
    {"TV730SubSystemList", "Device/cfg/sub/list.ini", "<%cfg%>sub/", "/sub/list/"},
    {"TV730UserList", "Device/cfg/sub/<Id>.ini", "<%cfg%>sub/", "/sub/cfg/<Id>/"},
    {"TV730ProcessList", "Device/cfg/sub/<Id>.ini", "<%cfg%>sub/", "/sub/cfg/<Id>/"},
    {"TV730UsrProcessList", "Device/cfg/sub/<Id>.ini", "<%cfg%>sub/", "/sub/cfg/<Id>/"},
    {"TV730SysProcessList", "Device/preset/sub/<Id>.ini", "<%preset%>sub/", "/sub/preset/<Id>/sys/"},
    {"TV730CalcList", "Device/cfg/sub/<Id>.ini", "<%cfg%>sub/", "/sub/cfg/1/<Id>/"},
    {"TV730LogicList", "Device/cfg/sub/<Id>.ini", "<%cfg%>sub/", "/sub/cfg/1/<Id>/"},
    {"TV730DO2DDOList", "Device/cfg/sub/<Id>.ini", "<%cfg%>sub/", "/sub/cfg/<Id>/"},
    {"TV730DDO2DOList", "Device/cfg/sub/<Id>.ini", "<%cfg%>sub/", "/sub/cfg/<Id>/"},
    {"TV730DI2DDIList", "Device/cfg/sub/<Id>.ini", "<%cfg%>sub/", "/sub/cfg/<Id>/"},
    {"TV730DDI2DIList", "Device/cfg/sub/<Id>.ini", "<%cfg%>sub/", "/sub/cfg/<Id>/"},
    {"TV730ControlExportSubSystem", "Device/cfg/sub/<Id>.ini", "<%cfg%>sub/", "/sub/cfg/control/"},
    {"TV730SrvModel", "", "", "/srv/types/<Id>"},
    {"TV730SrvModelList", "Local/cfg/srv/types.ini", "", "/srv/types/"},
    {"TV730SrvCfgModel", "Local/cfg/srv/<Id>", "", "/srv/cfg/"},
    {"TV730CustomSrv", "Device/cfg/srv/<Id>.ini", "<%cfg%>srv/", "/srv/cfg/"},
    {"TV730SrvList", "Device/cfg/srv/list.ini", "<%cfg%>srv/", "/srv/list/"},
    {"TV730ExportModel", "", "", "/exports/types/<Id>"},
    {"TV730ExportModelList", "Local/cfg/exports/types.ini", "", "/exports/types/"},
    {"TV730ExportCfgModel", "Local/cfg/exports/<Id>", "", "/exports/cfg/"},
    {"TV730CustomExport", "Device/cfg/exports/<Id>.ini", "<%cfg%>exports/", "/exports/cfg/"},
    {"TV730ExportList", "Device/cfg/exports/list.ini", "<%cfg%>exports/", "/exports/list/"},
    {"TV730SyncModel", "", "", "/sync/types/<Id>"},
    {"TV730SyncModelList", "Local/cfg/sync/types.ini", "", "/sync/types/"},
    {"TV730SyncCfgModel", "Local/cfg/sync/<Id>", "", "/sync/cfg/"},
    {"TV730CustomSync", "Device/cfg/sync/<Id>.ini", "<%cfg%>sync/", "/sync/cfg/"},
    {"TV730SyncList", "Device/cfg/sync/list.ini", "<%cfg%>sync/", "/sync/list/"},
    {"TV730AccountModel", "", "", "/mbox/types/<Id>"},
    {"TV730AccountModelList", "Local/cfg/mbox/types.ini", "", "/mbox/types/"},
    {"TV730AccountCfgModel", "Local/cfg/mbox/<Id>", "", "/mbox/cfg/"},
    {"TV730CustomAccount", "Device/cfg/mbox/<Id>.ini", "<%cfg%>mbox/", "/mbox/cfg/"},
    {"TV730AccountList", "Device/cfg/mbox/list.ini", "<%cfg%>mbox/", "/mbox/list/"},
    {"TV730PlcIIModel", "", "", "/plc/types/<Id>"},
    {"TV730PlcIIModelList", "Local/cfg/plc/types.ini", "", "/plc/types/"},
    {"TV730PlcIICfgModel", "Local/cfg/plc/<Id>", "", "/plc/cfg/"},
    {"TV730CustomPlcII", "Device/cfg/plc/<Id>.ini", "<%cfg%>plc/", "/plc/cfg/"},
    {"TV730PlcIIList", "Device/cfg/plc/list.ini", "<%cfg%>plc/", "/plc/list/"},
    {"TV730TimePlanModel", "", "", "/timeplan/types/<Id>"},
    {"TV730TimePlanModelList", "Local/cfg/timeplan/types.ini", "", "/timeplan/types/"},
    {"TV730TimePlanCfgModel", "Local/cfg/timeplan/<Id>", "", "/timeplan/cfg/"},
    {"TV730CustomTimePlan", "Device/cfg/timeplan/<Id>.ini", "<%cfg%>timeplan/", "/timeplan/cfg/"},
    {"TV730TimePlanList", "Device/cfg/timeplan/list.ini", "<%cfg%>timeplan/", "/timeplan/list/"},
};

} // namespace

// Adding a class name a second time replaces its row instead of keeping both.
void TV730SourcesList::Add(const QString& className, const QString& localFile, const QString& remoteFolder,
                           const QString& section)
{
    m_rows.insert_or_assign(className, TV730SourcesListItem{className, localFile, remoteFolder, section});
}

// Matches this one class and ignores its parents; null when it has no row. The pointer leads into
// the list and must not be used after DoneConfigSources.
const TV730SourcesListItem* TV730SourcesList::Find(const TV730ClassInfo& objectClass) const
{
    const auto found = m_rows.find(objectClass.Name());
    return found == m_rows.end() ? nullptr : &found->second;
}

// The nearest class with a row wins. A class derived from TV730CustomLink with no row of its own
// gets "Device/cfg/links/<Id>.ini", while TV730LinkList stops at its own row at once.
const TV730SourcesListItem* TV730SourcesList::FindForClass(const TV730ClassInfo& objectClass) const
{
    const TV730ClassInfo& base = TV730CustomObject::StaticClass();
    // The walk ends before TV730CustomObject, so a row for that class would not be used here;
    // asking for the class itself gives null. It also ends where a class has no parent.
    for (const TV730ClassInfo* info = &objectClass; info && info != &base; info = info->Parent()) {
        if (const TV730SourcesListItem* row = Find(*info))
            return row;
    }
    return nullptr;
}

// Calling it again while the table exists changes nothing, so row pointers already handed out stay
// valid.
void InitConfigSources()
{
    if (ConfigSources)
        return;
    ownedSources() = std::make_unique<TV730SourcesList>();
    // If two rows had the same class name, the later one would win, because Add replaces.
    for (const TRow& row : kRows) {
        ownedSources()->Add(QString::fromUtf8(row.className), QString::fromUtf8(row.localFile),
                            QString::fromUtf8(row.remoteFolder), QString::fromUtf8(row.section));
    }
    // Published only once the table is full. If filling it threw an exception, ConfigSources would
    // still be null and the next call would start afresh.
    ConfigSources = ownedSources().get();
}

void DoneConfigSources()
{
    // Cleared before the table is freed, so ConfigSources does not point at a deleted list.
    // Calling this without a table does no harm, and InitConfigSources can build a new one
    // afterwards.
    ConfigSources = nullptr;
    ownedSources().reset();
}
