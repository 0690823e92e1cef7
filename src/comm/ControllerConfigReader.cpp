/*
 * Fills the program-wide configuration records from the ini files of the local mirror. A full read
 * loads the tags first, because module slots and controller pins pick their signals out of ZRVTags
 * while devices are read. Links, devices and exports, and services under later firmware, take one
 * path: sections of list.ini become entry heads, then an entry's own file adds the settings its
 * type needs. Primary has to be filled beforehand, since its VersionNumber chooses where services
 * come from. Problems surface as exceptions; ReadControllerConfiguration turns them into a result
 * code and restores the records, while a reader called alone leaves its records cleared or partly
 * filled.
 */
#include "ControllerConfigReader.h"

#include "ControllerConfigLayout_p.h"
#include "ControllerFileTree.h"
#include "ProfileIniFile.h"
#include "ProgramSettings.h"
#include "SafePath.h"
#include "V730Exception.h"
#include "V730Global.h"
#include "V730IniFile.h"

#include <QFileInfo>

#include <algorithm>

using namespace ConfigLayout;

namespace {

// The parts of a text cut at every delimiter; an empty text has none and a
// final delimiter adds no empty part.
QStringList DelimitedParts(const QString& text, QChar delimiter)
{
    // Splitting gives at least one part even for an empty text, so last() is valid here. "a$b$"
    // splits into "a", "b" and "", and the last is dropped; "a$$" loses just one of its two empty
    // parts.
    QStringList parts = text.split(delimiter);
    if (parts.last().isEmpty())
        parts.removeLast();
    return parts;
}

bool SetTagState(int number, bool enabled)
{
    // The search goes on after a match, because several tags may share a number and all of them
    // have to change.
    bool found = false;
    for (TTag& tag : ZRVTags.Tags) {
        if (tag.Number == number) {
            tag.Enabled = enabled;
            found = true;
        }
    }
    return found;
}

// Appends to ZRVTags without clearing it, so LoadZRVTags can call it once per section. If a line
// raises, the tags of the lines before it stay in the list.
void AppendTags(const TProfileIniFile& ini, const QString& section, bool enabled)
{
    for (const QString& line : ini.ReadSectionValues(section)) {
        // The first "=" ends the number, so a name may contain further "=" characters.
        const qsizetype eq = line.indexOf(u'=');
        const QString number = line.left(eq);
        bool ok = false;
        TTag tag;
        tag.Number = number.trimmed().toInt(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' - недопустимое целое значение").arg(number));
        tag.Name = line.mid(eq + 1);
        tag.Enabled = enabled;
        // A repeated number gives a second tag instead of replacing the first, which keeps the
        // list as long as the file's.
        ZRVTags.Tags.append(tag);
    }
}

TTypes ReadTypes(const QString& fileName, const QString& section)
{
    const TProfileIniFile ini(fileName);
    TTypes types;
    // The result is built locally, so a key that is no integer raises before the caller's
    // catalogue is assigned.
    for (const QString& key : ini.ReadSection(section)) {
        bool ok = false;
        const int code = key.toInt(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' - недопустимое целое значение").arg(key));
        types.append({code, ini.ReadString(section, key, {})});
    }
    return types;
}

// Every section of a folder's list.ini as an entry head. A section whose head
// cannot be read (one without a name) is refused rather than kept as an entry
// without number or name.
template <class TEntry>
QList<TEntry> ReadListHeads(const QString& folder)
{
    const QString listFile = folder + ListFileName();
    const QStringList sections = TProfileIniFile(listFile).ReadSections();
    QList<TEntry> entries;
    for (qsizetype i = 0; i < sections.size(); ++i) {
        TEntry entry;
        // The position in the file becomes the entry's Number, counted from 1. A false result
        // carries no reason, so the text raised here names the section and the file.
        if (!ReadCatalogEntry(listFile, int(i), sections[i], &entry))
            throw EVX730Excetion(QStringLiteral("Недопустимый раздел [%1] в файле %2").arg(sections[i], listFile));
        entries.append(entry);
    }
    return entries;
}

// The list's entries, each then reading its own file, joined to the folder as
// a plain name only.
template <class TEntry, class TReadOwn>
QList<TEntry> ReadListEntries(const QString& folder, TReadOwn readOwn)
{
    // All heads are read before the first own file is opened, so one bad section stops the read
    // early. The ini object passed to readOwn lives for that call alone; a callback must not keep
    // a reference to it.
    QList<TEntry> entries = ReadListHeads<TEntry>(folder);
    for (TEntry& entry : entries)
        readOwn(TProfileIniFile(SafeJoinName(folder, entry.FileName)), entry);
    return entries;
}

// The values of a section's key lines in file order, repeated keys included.
template <class TIni>
QStringList SectionValues(const TIni& ini, const QString& section)
{
    QStringList values;
    for (const QString& line : ini.ReadSectionValues(section)) {
        // The value is cut from the line itself, as a lookup by key could not tell repeated keys
        // apart. "Time1=a=b" yields "a=b", and a line without "=" is skipped.
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0)
            values.append(line.mid(eq + 1));
    }
    return values;
}

void ReadZRVModule(const TProfileIniFile& ini, const TProfileIniFile& controlTU, TDevice& device)
{
    const QString base = DeviceSection(device.Name);
    const QString ts = base + QStringLiteral("/TS");
    const QString slotAuto = ZRVSlotSection(base, "auto");
    TZRVScanner& scanner = device.ZRVScanner;
    scanner.TSScanPeriod = ini.ReadInteger(ts, QStringLiteral("ScanPeriod"), 1);
    scanner.TSAntiJarPeriod = ini.ReadInteger(ts, QStringLiteral("AntiJarPeriod"), 10);
    scanner.TIScanPeriod = ini.ReadInteger(base + QStringLiteral("/TI"), QStringLiteral("ScanPeriod"), 100);
    scanner.ResistKoeff = ini.ReadFloat(ts, QStringLiteral("resistkoeff"), 0.9945);
    // Both defaults must be known before the slot loop, which uses them to fill the limits and as
    // fallback for single pins. They come from the file shared by all modules, not from the
    // device's own.
    scanner.DefaultMin = controlTU.ReadInteger(ControlTUSection(), QStringLiteral("DefaultMin"), 1000);
    scanner.DefaultMax = controlTU.ReadInteger(ControlTUSection(), QStringLiteral("DefaultMax"), 10000);
    scanner.SlotCount = ini.ReadInteger(slotAuto, QStringLiteral("count"), 1);
    for (int n = 1; n <= kZRVSlotCount; ++n) {
        const QString key = QString::number(n);
        TModule& module = scanner.Modules[n - 1];
        module.Auto = ini.ReadString(slotAuto, key, QStringLiteral("0"));
        module.Define = ini.ReadString(ZRVSlotSection(base, "define"), key, QStringLiteral("0"));
        // Needs Define from the line above and sets Kind, which decides further down whether
        // impulse limits are read. The fallback "0" is not in the model table, so an unconfigured
        // slot gets Kind 5 and no channels.
        ApplyModelTable(module);
        module.State = ini.ReadInteger(ZRVSlotSection(base, "state"), key, 0);
        // The section name depends on Define, so modes are looked up for the configured model, not
        // for the one in Auto. A missing mode is 0, which matches the writer leaving zero modes
        // out.
        const QString modes = ZRVModeSection(base, n, module.Define);
        for (int c = 1; c <= kZRVChannelCount; ++c)
            module.Modes[c - 1] = ini.ReadInteger(modes, QString::number(c), 0);
        // These are copies of the tags. A change to Enabled here reaches ZRVTags only through
        // ApplyTagTable, which the writer calls for each slot.
        module.Tags = SelectSlotTags(1, n, TTagOwner::ModuleSlot);

        // A missing limit is the default, so that writing back stores nothing new.
        TImpulseLimits& limits = scanner.Impulses[n - 1];
        limits.Min.fill(scanner.DefaultMin);
        limits.Max.fill(scanner.DefaultMax);
        // The limits were filled before this test, so slots of other kinds hold the defaults
        // instead of zeros.
        if (module.Kind != kDiscreteOutputKind)
            continue;
        for (const TTag& tag : std::as_const(module.Tags)) {
            // Raises for a non-empty name with fewer than four "$" parts, which ends the whole
            // device read.
            const int pin = ZRVImpulsePin(tag.Name);
            if (pin == 0)
                continue;
            // The file keys limits by tag number, the record by pin. Tag 57 named
            // zrv$1\slot$2\pin$5\DO is read from key "57" into Min[4] and Max[4] of Impulses[1].
            // With two such tags on one pin the later one wins.
            const QString key = QString::number(tag.Number);
            limits.Min[pin - 1] = controlTU.ReadInteger(ImpulseMinSection(), key, scanner.DefaultMin);
            limits.Max[pin - 1] = controlTU.ReadInteger(ImpulseMaxSection(), key, scanner.DefaultMax);
        }
    }
}

void ReadV730Scanner(const TProfileIniFile& ini, TDevice& device)
{
    const QString base = DeviceSection(device.Name);
    TV730Scanner& scanner = device.V730Scanner;
    scanner.ScanPeriod = ini.ReadInteger(base + QStringLiteral("/TS"), QStringLiteral("ScanPeriod"), 50);
    scanner.Tags.clear();
    for (int n = 1; n <= kV730InputCount; ++n) {
        // The file holds seconds; the records milliseconds.
        scanner.AntiJarPeriods[n - 1] = ini.ReadFloat(V730AntiJarSection(base), QString::number(n), 0.01) * 1000;
        // Pins without a signal are skipped, so a position in Tags is not a pin number: signals on
        // pins 2 and 5 alone give Tags two entries, while AntiJarPeriods still has a value for all
        // six inputs.
        const TTagTable pinTags = SelectSlotTags(1, n, TTagOwner::ControllerPin);
        if (!pinTags.isEmpty())
            scanner.Tags.append(pinTags.first());
    }
}

void ReadMeter(const TProfileIniFile& ini, TDevice& device)
{
    const QString base = DeviceSection(device.Name);
    // The record is fresh from ReadListEntries, so HasOwnPortDriver and PortDriver are at their
    // defaults after a read; settings a window made for the device earlier are not carried over.
    TCounter& meter = device.Counter;
    meter.LinkNumber = ini.ReadInteger(base, QStringLiteral("LinkNumber"), 0);
    meter.UserName = ini.ReadString(base, QStringLiteral("UserName"), QStringLiteral("1"));
    // A missing key falls back to the password from the program settings, and a later write then
    // stores that value in the device's file.
    meter.Password = ini.ReadString(base, QStringLiteral("Password"), ProgramSettings.MeterDefaultPassword);
    meter.A = ini.ReadFloat(base, QStringLiteral("A"), 1000);
    meter.Ktt = ini.ReadFloat(base, QStringLiteral("Ktt"), 1);
    meter.Ktn = ini.ReadFloat(base, QStringLiteral("Ktn"), 1);
    meter.Ks = ini.ReadFloat(base, QStringLiteral("Ks"), 1);
    meter.Link = ini.ReadString(base, QStringLiteral("Link"), {});
    for (TTagTable& table : meter.TagTables)
        table.clear();
}

} // namespace


bool ReadCatalogEntry(const QString& fileName, int index, const QString& section, TListSection* entry)
{
    // The missing file is tested explicitly so that it gives false instead of an entry made of
    // fallback values.
    if (!QFileInfo::exists(fileName) || index < 0 || section.isEmpty() || !entry)
        return false;
    try {
        const TProfileIniFile ini(fileName);
        // These fields are written before the values that may raise, so after a false result
        // *entry can be half filled and has to be discarded.
        entry->Number = index + 1;
        // The name is what follows the last "/": "/x/y/com1" gives "com1" and the file name
        // "com1.ini". Without a slash, lastIndexOf gives -1 and the whole section is the name.
        entry->Name = section.mid(section.lastIndexOf(u'/') + 1);
        entry->FileName = entry->Name + QStringLiteral(".ini");
        entry->Description = ini.ReadString(section, QStringLiteral("description"), {});
        entry->Type = ini.ReadInteger(section, QStringLiteral("type"), 0);
        entry->Version = ini.ReadString(section, QStringLiteral("version"), QStringLiteral("1.0.0.0"));
        entry->State = ini.ReadString(section, QStringLiteral("state"), QStringLiteral("Enabled"));
        return true;
    } catch (const EVX730Excetion&) {
        return false;
    }
}

void ReadLinks()
{
    // Cleared first, so that a raise further down leaves no old links beside new catalogues. Links
    // itself is assigned only once the last link was read.
    LinkTypes.clear();
    HWTypes.clear();
    Links.clear();
    const QString folder = GetLocalControllerPath(kFolderLinks);
    LinkTypes = ReadTypes(folder + TypesFileName(), QStringLiteral("/links/types"));
    HWTypes = ReadTypes(folder + HWFileName(), QStringLiteral("/links/hw"));
    // Every key is read whatever the link's type; keys the file lacks get the fallback. The writer
    // is the one that chooses keys by type.
    Links = ReadListEntries<TLink>(folder, [](const TProfileIniFile& ini, TLink& link) {
        const QString section = LinkSection(link.Name);
        auto number = [&](const char* key, int fallback) {
            return ini.ReadInteger(section, QLatin1String(key), fallback);
        };
        auto text = [&](const char* key) { return ini.ReadString(section, QLatin1String(key), {}); };
        link.Group = number("group", 0);
        link.BufferSize = number("buffersize", 0);
        link.Timeout = number("timeout", 0);
        link.Port = number("port", 0);
        link.HW = number("hw", 0);
        link.IP = text("ip");
        link.FlowControl = text("flowcontrol");
        link.Parity = text("parity");
        link.StopBits = text("stopbits");
        link.Speed = text("speed");
        link.Dev = text("dev");
        link.DataBits = number("databits", 8);
    });
}

void ReadDevices()
{
    DevTypes.clear();
    Devices.clear();
    const QString folder = GetLocalControllerPath(kFolderDevices);
    DevTypes = ReadTypes(folder + TypesFileName(), QStringLiteral("/devices/types"));
    // Opened once here and handed to each telemechanics module, because the impulse limits are
    // kept together in this file.
    const TProfileIniFile controlTU(GetLocalControllerPath(kFolderSub) + ControlTUFileName());
    // ZRVTags must already be loaded, or slots and pins find no signals. A device of a type not
    // handled below keeps its list head and default settings.
    Devices = ReadListEntries<TDevice>(folder, [&](const TProfileIniFile& ini, TDevice& device) {
        if (device.Type == kDeviceZRVModule)
            ReadZRVModule(ini, controlTU, device);
        else if (device.Type == kDeviceV730Inputs)
            ReadV730Scanner(ini, device);
        else if (device.Type >= kDeviceMeterFirst && device.Type <= kDeviceMeterLast)
            ReadMeter(ini, device);
    });
}

void ApplyModelTable(TModule& module)
{
    struct TModel
    {
        const char* define;
        int kind;
        int channels;
        int code;
    };
    static constexpr TModel kModels[] = {
        {"NONE", 0, 0, 0},       {"8017", 2, 8, 160},  {"8037", 3, 16, 194},
        {"8040", 1, 32, 178},    {"8041", 3, 32, 195}, {"8046", 1, 16, 177},
        {"8050", 1, 16, 209},    {"UNKNOWN", 4, 0, 65535},
    };
    // The comparison is exact and case-sensitive. "8041" gives Kind 3, 32 channels and code 195;
    // Kind 3 also covers "8037" and is the kind that carries impulse limits.
    for (const TModel& model : kModels) {
        if (module.Define == QLatin1String(model.define)) {
            module.Kind = model.kind;
            module.Channels = model.channels;
            module.Code = model.code;
            return;
        }
    }
    // A Define outside the table, such as "0" or an empty one, gets its own Kind, distinct from
    // the 0 of "NONE" and the 4 of "UNKNOWN".
    module.Kind = 5;
    module.Channels = 0;
    module.Code = -1;
}

int ZRVImpulsePin(const QString& name)
{
    if (ZRVPinTagType(name) != QLatin1String("DO"))
        return 0;
    bool ok = false;
    // For zrv$1\slot$2\pin$5\DO the "$" part at index 3 is "5\DO", and the text before its
    // backslash gives pin 5.
    const int pin = CopyDelimitedParts(name, u'$', 3, 1).section(u'\\', 0, 0).toInt(&ok);
    // Callers index the limit arrays with pin - 1, so a number outside 1 to 32 must become 0,
    // which they skip.
    return ok && pin >= 1 && pin <= kZRVChannelCount ? pin : 0;
}

int ReadControllerConfiguration(QString* error)
{
    // Copies are cheap (shared until written) and let a failed read change nothing.
    const TTAGS tags = ZRVTags;
    const TLinkTypes linkTypes = LinkTypes;
    const THWTypes hwTypes = HWTypes;
    const QList<TLink> links = Links;
    const TDevTypes devTypes = DevTypes;
    const QList<TDevice> devices = Devices;
    const TServiceTypes serviceTypes = ServiceTypes;
    const QList<TService> services = Services;
    const TExportTypes exportTypes = ExportTypes;
    const QList<TExport> exports = Exports;
    try {
        // Has to come before ReadDevices, which copies the slot and pin signals out of ZRVTags.
        LoadZRVTags(TProfileIniFile(GetLocalControllerPath(kFolderCfg) + TagsFileName()));
        ReadLinks();
        ReadDevices();
        // The first branch touches Services alone; ServiceTypes then keeps what it held before.
        if (Primary.VersionNumber == kGsmConnectVersionNumber)
            ReadGprsConnectScenarios();
        else
            ReadServices();
        ReadExports();
        return 0;
    } catch (const EVX730Excetion& e) {
        // Primary and ConfigFolderCodes need no restoring, as none of the steps above changes
        // them.
        ZRVTags = tags;
        LinkTypes = linkTypes;
        HWTypes = hwTypes;
        Links = links;
        DevTypes = devTypes;
        Devices = devices;
        ServiceTypes = serviceTypes;
        Services = services;
        ExportTypes = exportTypes;
        Exports = exports;
        if (error)
            *error = QStringLiteral("Не удалось прочитать конфигурацию контроллера: %1").arg(e.Message());
        return kConfigRecordsFailed;
    }
}

void ReadGprsConnectScenarios()
{
    // Makes first() valid. An existing first entry is kept, so fields not set below retain their
    // values; an empty list gains a default entry.
    Services.resize(1);
    TService& service = Services.first();
    service.FileName = GsmConnectFileName();
    service.Type = kGprsConnectService;
    const TProfileIniFile ini(GetLocalControllerPath(kFolderSrv) + service.FileName);
    service.OnScenarios = SectionValues(ini, GsmConnectOnSection());
    service.OffScenarios = SectionValues(ini, GsmConnectOffSection());
}

void ReadServices()
{
    ServiceTypes.clear();
    Services.clear();
    const QString folder = GetLocalControllerPath(kFolderSrv);
    const TProfileIniFile types(folder + TypesFileName());
    const QString typesSection = QStringLiteral("/srv/types");
    // Unlike the other catalogues, a service key that is no number is kept as 0.
    for (const QString& key : types.ReadSection(typesSection))
        ServiceTypes.append({key.toInt(), types.ReadString(typesSection, key, {})});
    // Worked on in a local list, so a scenario file that raises leaves Services empty rather than
    // half read.
    QList<TService> services = ReadListHeads<TService>(folder);
    for (TService& service : services) {
        if (service.Type == kGprsConnectService)
            ReadServiceScenarios(service);
    }
    Services = services;
}

void ReadServiceScenarios(TService& service)
{
    // Opened with the same class and flag as the writer's OpenSlashed, so both sides find the same
    // sections. The file name must be a plain name.
    const TV730IniFile ini(SafeJoinName(GetLocalControllerPath(kFolderSrv), service.FileName), true);
    service.OnScenarios = SectionValues(ini, ServiceOnSection(service.Name));
    service.OffScenarios = SectionValues(ini, ServiceOffSection(service.Name));
}

void ReadExports()
{
    ExportTypes.clear();
    Exports.clear();
    const QString folder = GetLocalControllerPath(kFolderExports);
    ExportTypes = ReadTypes(folder + TypesFileName(), QStringLiteral("/exports/types"));
    Exports = ReadListEntries<TExport>(folder, [](const TProfileIniFile& ini, TExport& entry) {
        // Only an interface converter names the links it joins.
        constexpr int kInterfaceConverter = 3;
        // Other export types keep Link1 and Link2 at 0.
        if (entry.Type != kInterfaceConverter)
            return;
        const QString section = QStringLiteral("/exports/cfg/") + entry.Name;
        entry.Link1 = ini.ReadInteger(section, QStringLiteral("link1"), 0);
        entry.Link2 = ini.ReadInteger(section, QStringLiteral("link2"), 0);
    });
}

int ReadPrimaryIni()
{
    int result = kConfigRecordsFailed;
    try {
        const TProfileIniFile ini(ExeFolder() + QStringLiteral("V730/primary.ini"));
        auto read = [&](const char* section, const char* key) {
            return ini.ReadString(QLatin1String(section), QLatin1String(key), {});
        };
        // Values go straight into Primary, and a missing key empties its field, so nothing of a
        // previously read controller lingers once the file was opened.
        Primary.Name = read("Main", "Name");
        Primary.SoftwareType = read("Main", "SoftwareType");
        Primary.HardwareType = read("Main", "HardwareType");
        Primary.HardwareModel = read("Main", "HardwareModel");
        Primary.Storage = read("Path", "Storage");
        Primary.Userware = read("Path", "Userware");
        Primary.Configuration = read("Path", "Configuration");
        Primary.Version = read("Version", "Version");
        Primary.Date = read("Version", "Date");
        Primary.ControlSum = read("Version", "ControlSum");
        Primary.ControlMethod = read("Version", "ControlMethod");
        // An empty folder gives the failure code, yet the fields read so far stay in Primary.
        if (!Primary.Userware.isEmpty() && !Primary.Configuration.isEmpty() && !Primary.Storage.isEmpty())
            result = 0;
    } catch (const EVX730Excetion&) {
        result = kConfigRecordsFailed;
    }
    // Done after the try block so that the number matches the Version now in Primary on failure
    // too; the choice of service reader depends on it.
    Primary.VersionNumber = VersionNumber(Primary.Version);
    ConfigFolderCodes = {kFolderLinks, kFolderExports};
    return result;
}

int VersionNumber(const QString& version)
{
    const QStringList parts = version.split(u'.');
    if (version.size() <= 6 || parts.size() != 4)
        return 0;
    bool majorOk = false;
    bool minorOk = false;
    const int major = parts[0].toInt(&majorOk);
    const int minor = parts[1].toInt(&minorOk);
    return majorOk && minorOk ? major * 10 + minor : 0;
}

void LoadZRVTags(const TProfileIniFile& ini)
{
    ZRVTags.Tags.clear();
    ZRVTags.MaxNumber = 0;
    // Enabled tags go first, the order SaveZRVTags writes, so reading and writing again keeps the
    // sequence.
    AppendTags(ini, EnabledTagsSection(), true);
    AppendTags(ini, DisabledTagsSection(), false);
    // The maximum covers disabled tags as well and stays 0 for an empty list.
    for (const TTag& tag : std::as_const(ZRVTags.Tags))
        ZRVTags.MaxNumber = std::max(ZRVTags.MaxNumber, tag.Number);
}

TTagTable SelectSlotTags(int moduleNumber, int number, TTagOwner owner)
{
    const QString prefix = owner == TTagOwner::ControllerPin
                               ? QStringLiteral("v730$%1\\pin$%2").arg(moduleNumber).arg(number)
                               : QStringLiteral("zrv$%1\\slot$%2").arg(moduleNumber).arg(number);
    TTagTable result;
    for (const TTag& tag : std::as_const(ZRVTags.Tags)) {
        // The first two backslash parts are compared whole, so pin$1 does not also match pin$10.
        // From zrv$1\slot$2\pin$5\DO the compared text is "zrv$1\slot$2".
        if (tag.Name.section(u'\\', 0, 1) == prefix)
            result.append(tag);
    }
    return result;
}

bool SetTagEnabled(int number)
{
    return SetTagState(number, true);
}

bool SetTagDisabled(int number)
{
    return SetTagState(number, false);
}

// Carries over Enabled alone, matched by number; a different Name is ignored, and so is a number
// ZRVTags does not have.
void ApplyTag(const TTag& tag)
{
    SetTagState(tag.Number, tag.Enabled);
}

void ApplyTagTable(const TTagTable& tags)
{
    // If the table repeats a number, its last entry decides for all tags with that number.
    for (const TTag& tag : tags)
        ApplyTag(tag);
}

int CountDelimitedParts(const QString& text, QChar delimiter)
{
    return text.isEmpty() ? 0 : int(DelimitedParts(text, delimiter).size());
}

QString CopyDelimitedParts(const QString& text, QChar delimiter, int first, int count)
{
    if (text.isEmpty())
        return {};
    const QStringList parts = DelimitedParts(text, delimiter);
    if (parts.isEmpty())
        return {};
    // Reports the index of the last part asked for: part 3 of "a$b" raises with 3. A count of 0 is
    // accepted up to the end and gives an empty text.
    if (first < 0 || count < 0 || first + count > parts.size())
        throw EVX730Excetion(QStringLiteral("Индекс списка вне границ (%1)").arg(std::max(first, 0) + count - 1));
    return parts.mid(first, count).join(delimiter);
}

QString ZRVPinTagType(const QString& name)
{
    // Index 3 of the "$" parts is "5\DO" in the header's example, and its second backslash part is
    // the type. A name ending in "pin$5" gives an empty type.
    return CopyDelimitedParts(name, u'$', 3, 1).section(u'\\', 1, 1);
}

QString ExtractUnixFileName(const QString& path)
{
    // Without a slash the whole path is returned, and a path ending in one gives an empty name.
    return path.mid(path.lastIndexOf(u'/') + 1);
}
