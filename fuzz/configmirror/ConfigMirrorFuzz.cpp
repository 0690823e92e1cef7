// Feeds arbitrary bytes as the files of a mirrored configuration, reads it
// whole and writes it back. The input is a series of files, each introduced by
// a line "@x" whose letter x picks one of the mirror's files (a later file of
// the same letter replaces the earlier one); "@v" alone makes the firmware
// 2.0. A failed read or write must leave every record and every file as it
// was; a read that succeeds must give records that agree with themselves; a
// written mirror must read back into records that write the same bytes again.

#include "../FuzzSupport.h"
#include "ControllerConfigReader.h"
#include "ControllerConfigWriter.h"
#include "ControllerFileTree.h"
#include "SafePath.h"
#include "V730Global.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

struct TMirrorFile
{
    int folderCode;
    const char* name;
};

// Two own files per folder are enough for entries named a and b.
constexpr TMirrorFile kFiles[] = {
    {kFolderCfg, "tags.ini"},          {kFolderLinks, "types.ini"},   {kFolderLinks, "hw.ini"},
    {kFolderLinks, "list.ini"},        {kFolderLinks, "a.ini"},       {kFolderLinks, "b.ini"},
    {kFolderDevices, "types.ini"},     {kFolderDevices, "list.ini"},  {kFolderDevices, "a.ini"},
    {kFolderDevices, "b.ini"},         {kFolderSub, "controltu.ini"}, {kFolderSrv, "types.ini"},
    {kFolderSrv, "list.ini"},          {kFolderSrv, "a.ini"},         {kFolderSrv, "gsmconnect.ini"},
    {kFolderExports, "types.ini"},     {kFolderExports, "list.ini"},  {kFolderExports, "a.ini"},
};
constexpr int kFileCount = int(std::size(kFiles));

const TMirrorFile& FileOf(char letter)
{
    const int index = letter >= 'a' && letter < 'a' + kFileCount ? letter - 'a' : int(uint8_t(letter)) % kFileCount;
    return kFiles[index];
}

// The mirror lives in one temporary program folder for the whole run; every
// input starts from an empty configuration folder.
void ResetMirror()
{
    static QTemporaryDir home;
    static TScopedExeFolder exeFolder(home.path());
    QDir(GetLocalControllerPath(kFolderCfg)).removeRecursively();
    for (int code : {kFolderLinks, kFolderDevices, kFolderExports, kFolderSrv, kFolderSub})
        QDir().mkpath(GetLocalControllerPath(code));
}

void WriteFile(const TMirrorFile& file, QByteArrayView content)
{
    QFile f(GetLocalControllerPath(file.folderCode) + QLatin1String(file.name));
    if (f.open(QIODevice::WriteOnly))
        f.write(content.data(), content.size());
}

// Puts the input's files into the mirror; true for the firmware 2.0.
bool WriteInput(QByteArrayView input)
{
    bool firmware20 = false;
    // A header is an "@" at the start of the input or of a line.
    auto nextHeader = [&](qsizetype from) {
        const qsizetype at = input.indexOf(QByteArrayView("\n@"), from);
        return at < 0 ? at : at + 1;
    };
    qsizetype head = input.startsWith('@') ? 0 : nextHeader(0);
    while (head >= 0 && head + 1 < input.size()) {
        const char letter = input[head + 1];
        const qsizetype lineEnd = input.indexOf('\n', head);
        const qsizetype next = lineEnd < 0 ? -1 : nextHeader(lineEnd);
        const qsizetype start = lineEnd < 0 ? input.size() : lineEnd + 1;
        const qsizetype end = next < 0 ? input.size() : next;
        if (letter == 'v')
            firmware20 = true;
        else
            WriteFile(FileOf(letter), input.sliced(start, end - start));
        head = next;
    }
    return firmware20;
}

// Records that no read can produce, to tell whether a failed read touched them.
void InstallSentinels()
{
    ZRVTags = {-7, {{true, -7, QStringLiteral("sentinel")}}};
    for (auto* types : {&LinkTypes, &HWTypes, &DevTypes, &ServiceTypes, &ExportTypes})
        *types = {{-7, QStringLiteral("sentinel")}};
    Links = {TLink()};
    Devices = {TDevice()};
    Services = {TService()};
    Exports = {TExport()};
    for (TListSection* head : {static_cast<TListSection*>(&Links[0]), static_cast<TListSection*>(&Devices[0]),
                               static_cast<TListSection*>(&Services[0]), static_cast<TListSection*>(&Exports[0])})
        head->Number = -7;
}

void CheckSentinels()
{
    FuzzCheck(ZRVTags.MaxNumber == -7 && ZRVTags.Tags.size() == 1);
    for (const TTypes* types : {&LinkTypes, &HWTypes, &DevTypes, &ServiceTypes, &ExportTypes})
        FuzzCheck(types->size() == 1 && types->first().Code == -7);
    FuzzCheck(Links.size() == 1 && Links[0].Number == -7);
    FuzzCheck(Devices.size() == 1 && Devices[0].Number == -7);
    FuzzCheck(Services.size() == 1 && Services[0].Number == -7);
    FuzzCheck(Exports.size() == 1 && Exports[0].Number == -7);
}

// Every entry whose own file was read has a name that stays in its folder;
// the service list reads the files of GPRS services only.
template <class TEntry, class TReadsOwnFile>
void CheckHeads(const QList<TEntry>& entries, TReadsOwnFile readsOwnFile)
{
    for (qsizetype i = 0; i < entries.size(); ++i) {
        FuzzCheck(entries[i].Number == i + 1);
        FuzzCheck(entries[i].FileName == entries[i].Name + QStringLiteral(".ini"));
        if (readsOwnFile(entries[i]))
            FuzzCheck(IsSafeFileName(entries[i].FileName));
    }
}

bool Always(const TListSection&)
{
    return true;
}

void CheckZRVModule(const TZRVScanner& scanner)
{
    for (int n = 0; n < kZRVSlotCount; ++n) {
        const TModule& module = scanner.Modules[n];
        TModule model = module;
        ApplyModelTable(model);
        FuzzCheck(model.Kind == module.Kind && model.Code == module.Code && model.Channels == module.Channels);
        const TTagTable slotTags = SelectSlotTags(1, n + 1, TTagOwner::ModuleSlot);
        FuzzCheck(slotTags.size() == module.Tags.size());
        if (module.Kind == kDiscreteOutputKind)
            continue;
        const TImpulseLimits& limits = scanner.Impulses[n];
        FuzzCheck(std::all_of(limits.Min.begin(), limits.Min.end(), [&](int v) { return v == scanner.DefaultMin; }));
        FuzzCheck(std::all_of(limits.Max.begin(), limits.Max.end(), [&](int v) { return v == scanner.DefaultMax; }));
    }
}

void CheckRecords(bool firmware20)
{
    for (const TTag& tag : std::as_const(ZRVTags.Tags))
        FuzzCheck(tag.Number <= ZRVTags.MaxNumber);
    CheckHeads(Links, Always);
    CheckHeads(Devices, Always);
    CheckHeads(Exports, Always);
    if (!firmware20)
        CheckHeads(Services, [](const TService& service) { return service.Type == 4; });
    else
        FuzzCheck(Services.size() == 1 && Services[0].FileName == QStringLiteral("gsmconnect.ini"));
    for (const TDevice& device : std::as_const(Devices)) {
        if (device.Type == kDeviceZRVModule)
            CheckZRVModule(device.ZRVScanner);
        if (device.Type == kDeviceV730Inputs)
            FuzzCheck(device.V730Scanner.Tags.size() <= kV730InputCount);
    }
}

QMap<QString, QByteArray> MirrorFiles()
{
    QMap<QString, QByteArray> files;
    QDirIterator it(LocalMirrorRoot(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        files.insert(f.fileName(), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>"));
    }
    return files;
}

// The records a write reads or changes.
struct TWrittenRecords
{
    TTAGS Tags = ZRVTags;
    QList<TLink> Links = ::Links;
    QList<TDevice> Devices = ::Devices;
    QList<TService> Services = ::Services;

    bool operator==(const TWrittenRecords&) const = default;
};

// Writes what was read; false when the write was refused (and changed nothing).
bool WriteBack()
{
    const QMap<QString, QByteArray> before = MirrorFiles();
    const TWrittenRecords records;
    QString error;
    if (WriteControllerConfiguration(&error) != 0) {
        FuzzCheck(!error.isEmpty());
        FuzzCheck(MirrorFiles() == before);
        FuzzCheck(TWrittenRecords() == records);
        return false;
    }
    return true;
}

void CheckWrittenMirror(bool firmware20)
{
    if (!WriteBack())
        return;
    FuzzCheck(ReadControllerConfiguration() == 0);
    CheckRecords(firmware20);
    const QMap<QString, QByteArray> written = MirrorFiles();
    const TWrittenRecords records;
    FuzzCheck(WriteBack());
    FuzzCheck(MirrorFiles() == written);
    FuzzCheck(ReadControllerConfiguration() == 0);
    FuzzCheck(TWrittenRecords() == records);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ResetMirror();
    const bool firmware20 = WriteInput(QByteArrayView(data, qsizetype(size)));
    Primary.VersionNumber = firmware20 ? 20 : 0;
    InstallSentinels();
    QString error;
    if (ReadControllerConfiguration(&error) == 0) {
        FuzzCheck(error.isEmpty());
        CheckRecords(firmware20);
        CheckWrittenMirror(firmware20);
    } else {
        FuzzCheck(!error.isEmpty());
        CheckSentinels();
    }
    return 0;
}
