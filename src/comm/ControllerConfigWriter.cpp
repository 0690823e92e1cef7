#include "ControllerConfigWriter.h"

#include "ControllerConfigLayout_p.h"
#include "ControllerConfigReader.h"
#include "ControllerFileTree.h"
#include "Cp1251.h"
#include "ProfileIniFile.h"
#include "SafePath.h"
#include "V730Exception.h"
#include "V730IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <array>
#include <initializer_list>
#include <memory>
#include <vector>

using namespace ConfigLayout;

namespace {

// The files one write changes, kept in memory in the order they were first
// opened, so that a failing step writes none of them.
class TMirrorFileBatch
{
public:
    // The file's content as it stands, or as an earlier step left it.
    TProfileIniFile& Open(const QString& path) { return *entry(path).profile; }
    // The file with an empty content: it replaces the old one when written.
    TProfileIniFile& MakeAnew(const QString& path)
    {
        TProfileIniFile& ini = Open(path);
        ini.SetText({});
        return ini;
    }
    // A file of the controller's own dialect, sections named with a leading "/".
    TV730IniFile& OpenSlashed(const QString& path) { return *entry(path, true).v730; }
    // Every file is written beside its place first and all are put in place
    // only when each was written whole, so that a file that cannot be written
    // (a full disk, a name too long) leaves the others as they were.
    void Commit() const
    {
        std::vector<std::unique_ptr<QSaveFile>> written;
        for (const TEntry& file : m_files) {
            // A name the file system cannot hold fails only when the file is
            // put in place, after others were: it is refused here.
            if (QFile::encodeName(QFileInfo(file.path).fileName()).size() > kMaxFileNameBytes)
                throw EVX730Excetion(QStringLiteral("Не удалось записать файл: %1. Слишком длинное имя файла.").arg(file.path));
            const QString text = file.profile ? file.profile->GetText() : file.v730->GetText();
            if (!IsEncodable1251(text))
                throw EVX730Excetion(QStringLiteral("Не удалось записать файл: %1. В тексте есть символы, которых нет в "
                                                    "кодировке Windows-1251.").arg(file.path));
            const QByteArray bytes = Encode1251(text);
            auto save = std::make_unique<QSaveFile>(file.path);
            if (!save->open(QIODevice::WriteOnly) || save->write(bytes) != bytes.size())
                throw WriteError(file.path);
            written.push_back(std::move(save));
        }
        for (const auto& save : written) {
            if (!save->commit())
                throw WriteError(save->fileName());
        }
    }

private:
    // The longest file name, in bytes, of the usual Linux file systems, less
    // the ".XXXXXX" of the temporary name that replaces an existing file.
    static constexpr qsizetype kMaxFileNameBytes = 255 - 7;

    static EVX730Excetion WriteError(const QString& path)
    {
        return EVX730Excetion(QStringLiteral("Не удалось записать файл: %1.").arg(path));
    }

    struct TEntry
    {
        QString path;
        std::unique_ptr<TProfileIniFile> profile;
        std::unique_ptr<TV730IniFile> v730;
    };

    TEntry& entry(const QString& path, bool slashed = false)
    {
        for (TEntry& file : m_files) {
            if (file.path == path) {
                // One file is only ever written in one dialect.
                Q_ASSERT(bool(file.v730) == slashed);
                return file;
            }
        }
        TEntry file{path, nullptr, nullptr};
        if (slashed)
            file.v730 = std::make_unique<TV730IniFile>(path, true);
        else
            file.profile = std::make_unique<TProfileIniFile>(path);
        m_files.push_back(std::move(file));
        return m_files.back();
    }

    std::vector<TEntry> m_files;
};

// The own file of a list entry. An entry named after one of the folder's
// shared files (a link named "list") would overwrite that file with its own.
QString OwnFilePath(const QString& folder, const QString& fileName, std::initializer_list<QString> sharedFiles)
{
    for (const QString& shared : sharedFiles) {
        if (fileName == shared)
            throw EVX730Excetion(QStringLiteral("Недопустимое имя файла: \"%1\"").arg(fileName));
    }
    return SafeJoinName(folder, fileName);
}

// Numbers the controller reads with a decimal point.
void WritePointFloat(TProfileIniFile& ini, const QString& section, const QString& key, double value)
{
    ini.WriteFloat(section, key, value, u'.');
}

// The keys of a list.ini entry, in the order each folder's list has them.
using TListKeyOrder = std::array<const char*, 4>;
constexpr TListKeyOrder kLinkListKeys{"type", "version", "description", "state"};
constexpr TListKeyOrder kDeviceListKeys{"description", "type", "version", "state"};

void WriteListHead(TProfileIniFile& list, const QString& section, const TListSection& entry, const TListKeyOrder& keys)
{
    for (const char* key : keys) {
        const QLatin1String name(key);
        if (name == QLatin1String("type"))
            list.WriteInteger(section, name, entry.Type);
        else if (name == QLatin1String("version"))
            list.WriteString(section, name, entry.Version);
        else if (name == QLatin1String("state"))
            list.WriteString(section, name, entry.State);
        else
            list.WriteString(section, name, entry.Description);
    }
}

void StageLinks(TMirrorFileBatch& files)
{
    const QString folder = GetLocalControllerPath(kFolderLinks);
    TProfileIniFile& list = files.MakeAnew(folder + ListFileName());
    for (const TLink& link : std::as_const(Links))
        WriteListHead(list, LinkListSection(link.Name), link, kLinkListKeys);
    for (const TLink& link : std::as_const(Links)) {
        TProfileIniFile& ini = files.MakeAnew(OwnFilePath(
            folder, link.FileName, {ListFileName(), TypesFileName(), HWFileName(), DependsFileName()}));
        const QString section = LinkSection(link.Name);
        auto number = [&](const char* key, int value) { ini.WriteInteger(section, QLatin1String(key), value); };
        auto text = [&](const char* key, const QString& value) { ini.WriteString(section, QLatin1String(key), value); };
        number("group", link.Group);
        number("buffersize", link.BufferSize);
        number("timeout", link.Timeout);
        // Link types: 1 TCP server, 2 TCP client, 3 serial port.
        switch (link.Type) {
        case 1:
            number("port", link.Port);
            break;
        case 2:
            number("port", link.Port);
            text("ip", link.IP);
            break;
        case 3:
            number("hw", link.HW);
            text("flowcontrol", link.FlowControl);
            text("parity", link.Parity);
            text("speed", link.Speed);
            text("stopbits", link.StopBits);
            number("databits", link.DataBits);
            text("dev", link.Dev);
            break;
        default:
            break;
        }
    }
}

void WriteZRVModule(TMirrorFileBatch& files, TProfileIniFile& ini, TDevice& device)
{
    const QString base = DeviceSection(device.Name);
    const QString ts = base + QStringLiteral("/TS");
    TZRVScanner& scanner = device.ZRVScanner;
    ini.WriteInteger(ts, QStringLiteral("ScanPeriod"), scanner.TSScanPeriod);
    ini.WriteInteger(ts, QStringLiteral("AntiJarPeriod"), scanner.TSAntiJarPeriod);
    ini.WriteInteger(base + QStringLiteral("/TI"), QStringLiteral("ScanPeriod"), scanner.TIScanPeriod);
    // Controllers in the field read this one key with a decimal comma.
    ini.WriteFloat(ts, QStringLiteral("resistkoeff"), scanner.ResistKoeff, u',');
    ini.WriteInteger(ZRVSlotSection(base, "auto"), QStringLiteral("count"), scanner.SlotCount);
    TProfileIniFile& controlTU = files.Open(GetLocalControllerPath(kFolderSub) + ControlTUFileName());
    controlTU.WriteInteger(ControlTUSection(), QStringLiteral("DefaultMin"), scanner.DefaultMin);
    controlTU.WriteInteger(ControlTUSection(), QStringLiteral("DefaultMax"), scanner.DefaultMax);

    for (int n = 1; n <= kZRVSlotCount; ++n) {
        const QString key = QString::number(n);
        TModule& module = scanner.Modules[n - 1];
        ini.WriteString(ZRVSlotSection(base, "define"), key, module.Define);
        // The controller owns the slot states: they are taken back, never written.
        module.State = ini.ReadInteger(ZRVSlotSection(base, "state"), key, 0);
        const QString modes = ZRVModeSection(base, n, module.Define);
        for (int c = 1; c <= kZRVChannelCount; ++c) {
            if (module.Modes[c - 1] != 0)
                ini.WriteInteger(modes, QString::number(c), module.Modes[c - 1]);
        }
        ApplyTagTable(module.Tags);

        if (module.Kind != kDiscreteOutputKind)
            continue;
        const TImpulseLimits& limits = scanner.Impulses[n - 1];
        for (const TTag& tag : std::as_const(module.Tags)) {
            const int pin = ZRVImpulsePin(tag.Name);
            if (pin == 0)
                continue;
            const QString number = QString::number(tag.Number);
            if (limits.Min[pin - 1] != scanner.DefaultMin)
                controlTU.WriteInteger(ImpulseMinSection(), number, limits.Min[pin - 1]);
            if (limits.Max[pin - 1] != scanner.DefaultMax)
                controlTU.WriteInteger(ImpulseMaxSection(), number, limits.Max[pin - 1]);
        }
    }
}

void WriteV730Scanner(TProfileIniFile& ini, const TDevice& device)
{
    const QString base = DeviceSection(device.Name);
    const TV730Scanner& scanner = device.V730Scanner;
    ini.WriteInteger(base + QStringLiteral("/TS"), QStringLiteral("ScanPeriod"), scanner.ScanPeriod);
    for (int n = 1; n <= kV730InputCount; ++n)
        WritePointFloat(ini, V730AntiJarSection(base), QString::number(n), scanner.AntiJarPeriods[n - 1] / 1000);
    ApplyTagTable(scanner.Tags);
}

void WriteMeter(TMirrorFileBatch& files, TProfileIniFile& ini, const TDevice& device)
{
    const QString base = DeviceSection(device.Name);
    const TCounter& meter = device.Counter;
    ini.WriteInteger(base, QStringLiteral("LinkNumber"), meter.LinkNumber);
    ini.WriteString(base, QStringLiteral("UserName"), meter.UserName);
    ini.WriteString(base, QStringLiteral("Password"), meter.Password);
    WritePointFloat(ini, base, QStringLiteral("A"), meter.A);
    WritePointFloat(ini, base, QStringLiteral("Ktt"), meter.Ktt);
    WritePointFloat(ini, base, QStringLiteral("Ktn"), meter.Ktn);
    WritePointFloat(ini, base, QStringLiteral("Ks"), meter.Ks);
    ini.WriteString(base, QStringLiteral("Link"), meter.Link);
    if (meter.Link.isEmpty())
        return;
    // The controller learns which meters hang on a link from an empty section.
    TProfileIniFile& depends = files.Open(GetLocalControllerPath(kFolderLinks) + DependsFileName());
    const QString section = MeterDependsSection(meter.Link, device.Name);
    depends.WriteString(section, QStringLiteral("1"), QStringLiteral("1"));
    depends.DeleteKey(section, QStringLiteral("1"));
}

void StageDevices(TMirrorFileBatch& files)
{
    const QString folder = GetLocalControllerPath(kFolderDevices);
    TProfileIniFile& list = files.MakeAnew(folder + ListFileName());
    for (const TDevice& device : std::as_const(Devices))
        WriteListHead(list, DeviceListSection(device.Name), device, kDeviceListKeys);
    for (TDevice& device : Devices) {
        auto own = [&]() -> TProfileIniFile& {
            return files.Open(OwnFilePath(folder, device.FileName, {ListFileName(), TypesFileName()}));
        };
        switch (device.Type) {
        case kDeviceZRVModule:
            WriteZRVModule(files, own(), device);
            break;
        case kDeviceV730Inputs:
            WriteV730Scanner(own(), device);
            break;
        case kDeviceMeterFirst:
            // Of the meter types only the first keeps its settings in the mirror.
            WriteMeter(files, own(), device);
            break;
        default:
            break;
        }
    }
}

// An erase takes the first section of the name only; a file that repeats the
// name would keep the old lines of the others beside the ones written anew.
template <class TIni>
void EraseEverySection(TIni& ini, const QString& section)
{
    while (ini.SectionExists(section))
        ini.EraseSection(section);
}

// "Time" holds the first line of a scenario, 1, 2 and so on the rest.
template <class TIni>
// The moments as "Time1" to "TimeN", the keys the schedule dialog and the
// scenarios window read; readers take every value in file order.
void WriteScenario(TIni& ini, const QString& section, const QStringList& lines)
{
    EraseEverySection(ini, section);
    for (qsizetype i = 0; i < lines.size(); ++i)
        ini.WriteString(section, QStringLiteral("Time") + QString::number(i + 1), lines[i]);
}

void StageGprsConnectScenarios(TMirrorFileBatch& files)
{
    // Firmware 2.0 reads give exactly one service; without one there is nothing to keep.
    if (Services.isEmpty())
        return;
    const TService& service = Services.first();
    TProfileIniFile& ini = files.Open(SafeJoinName(GetLocalControllerPath(kFolderSrv), service.FileName));
    WriteScenario(ini, GsmConnectOnSection(), service.OnScenarios);
    WriteScenario(ini, GsmConnectOffSection(), service.OffScenarios);
}

void StageServiceScenarios(TMirrorFileBatch& files)
{
    const QString folder = GetLocalControllerPath(kFolderSrv);
    for (const TService& service : std::as_const(Services)) {
        if (service.Type != kGprsConnectService)
            continue;
        TV730IniFile& ini = files.OpenSlashed(OwnFilePath(folder, service.FileName, {ListFileName(), TypesFileName()}));
        WriteScenario(ini, ServiceOnSection(service.Name), service.OnScenarios);
        WriteScenario(ini, ServiceOffSection(service.Name), service.OffScenarios);
    }
}

template <class TStage>
void WriteAlone(TStage stage)
{
    TMirrorFileBatch files;
    stage(files);
    files.Commit();
}

} // namespace

int WriteControllerConfiguration(QString* error)
{
    // Writing takes slot states from the files and slot signal states into
    // ZRVTags; a failed write keeps neither.
    const QList<TDevice> devices = Devices;
    const TTAGS tags = ZRVTags;
    try {
        TMirrorFileBatch files;
        TProfileIniFile& tagsIni = files.Open(GetLocalControllerPath(kFolderCfg) + TagsFileName());
        StageLinks(files);
        StageDevices(files);
        if (Primary.VersionNumber == kGsmConnectVersionNumber)
            StageGprsConnectScenarios(files);
        else
            StageServiceScenarios(files);
        SaveZRVTags(tagsIni);
        files.Commit();
        return 0;
    } catch (const EVX730Excetion& e) {
        Devices = devices;
        ZRVTags = tags;
        if (error)
            *error = QStringLiteral("Не удалось записать конфигурацию контроллера: %1").arg(e.Message());
        return kConfigRecordsFailed;
    }
}

void WriteLinks()
{
    WriteAlone(StageLinks);
}

void WriteDevices()
{
    WriteAlone(StageDevices);
}

void WriteGprsConnectScenarios()
{
    WriteAlone(StageGprsConnectScenarios);
}

void WriteServiceScenarios()
{
    WriteAlone(StageServiceScenarios);
}

void SaveZRVTags(TProfileIniFile& ini)
{
    EraseEverySection(ini, EnabledTagsSection());
    EraseEverySection(ini, DisabledTagsSection());
    // Every tag gets its line, also one of another's number (a key written
    // twice would keep only the last): the file reads back into as many tags.
    // "Tags" always comes first, as a read puts the enabled tags first, so a
    // second write of what was read gives the same bytes.
    for (const bool enabled : {true, false}) {
        for (const TTag& tag : std::as_const(ZRVTags.Tags)) {
            if (tag.Enabled == enabled)
                ini.AppendString(enabled ? EnabledTagsSection() : DisabledTagsSection(), QString::number(tag.Number),
                                 tag.Name);
        }
    }
}
