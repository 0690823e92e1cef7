/*
 * Keeps the controller's start entries in step with the device list and finds devices by meter
 * serial number. Additions, removals and changes of "linkname" only clear m_startEntriesValid;
 * Save() stores the list and then lets SyncStartEntries() compare the entries with what the
 * devices need. The serial look-up is independent of this: FindBySerialMap() has loadSerialMap()
 * download the file, ParseSerialFile() turns its text into a map, and later look-ups use that map
 * alone.
 */
#include "V730DeviceList.h"

#include "FileUtils.h"
#include "V730ClassRegistry.h"
#include "V730Info.h"
#include "V730TypeModels.h"
#include "V730ModelText.h"
#include "V730UsersProcesses.h"
#include "WQRemoteFile.h"

#include <QXmlStreamReader>

#include <map>
#include <set>

namespace {

const QString kSelfBranch = QStringLiteral("/devices/cfg/self");
const QString kDeviceBranch = QStringLiteral("/devices/cfg/");
const QString kBranchOption = QStringLiteral("--branch");
const QString kSerialFile = QStringLiteral("serial.xml");

// A null property matches no name, so callers may pass a change that has no source property.
bool isNamed(const TV730CustomProperty* property, const char16_t* name)
{
    return property && property->Name().compare(QStringView(name), Qt::CaseInsensitive) == 0;
}

// The entries the devices want of one program: one without arguments, or one
// per branch, each marked once an entry for it is found.
struct TWantedProgram
{
    bool PerBranch = false;
    // The key is the branch, so devices sharing a link ask for one entry between them; the flag
    // turns true when an existing entry names the branch.
    std::map<QString, bool> Branches;
};

using TWanted = std::map<QString, TWantedProgram>;

} // namespace

TV730DeviceList::~TV730DeviceList() = default;

TV730DeviceModelList* TV730DeviceList::GetModels()
{
    return dynamic_cast<TV730DeviceModelList*>(TV730TypedDynList::GetModels());
}

TV730CustomDevice* TV730DeviceList::Add(TV730DeviceModel* model)
{
    return dynamic_cast<TV730CustomDevice*>(AddNode(model));
}

TV730TypedDynListNode* TV730DeviceList::AddNode(TV730CustomModel* model)
{
    TV730TypedDynListNode* added = TV730TypedDynList::AddNode(model);
    // A refused addition leaves the devices as they were, so the flag is cleared only when a node
    // came back.
    if (added)
        m_startEntriesValid = false;
    return added;
}

bool TV730DeviceList::Remove(TV730DynListNode* node)
{
    // Cleared before the base call, so the entries are compared again even if the removal throws
    // half-way; at worst this costs one needless synchronisation.
    m_startEntriesValid = false;
    return TV730TypedDynList::Remove(node);
}

bool TV730DeviceList::Delete(const QString& reference)
{
    m_startEntriesValid = false;
    return TV730TypedDynList::Delete(reference);
}

QStringList TV730DeviceList::OwnTagPrefixes() const
{
    return {TV730CustomDevice::TagPrefix(), QStringLiteral("self")};
}

void TV730DeviceList::DoItemChanged(TV730CustomObject* sender, TV730CustomProperty* source)
{
    TV730TypedDynList::DoItemChanged(sender, source);
    // The value of "linkname" is the branch handed to the polling program, so a change of it
    // outdates the entries just as a new device does.
    if (isNamed(source, u"linkname"))
        m_startEntriesValid = false;
}

bool TV730DeviceList::Save()
{
    // The entries follow only a stored list: when the base save fails they are not touched, and
    // the flag keeps its state for the next attempt.
    if (!TV730TypedDynList::Save())
        return false;
    if (!m_startEntriesValid)
        SyncStartEntries();
    return true;
}

TV730DeviceList::TScanner TV730DeviceList::scannerOf(int hardwareClass)
{
    if (hardwareClass == 2)
        return {QStringLiteral("VoVurevozAZ8o41"), QStringLiteral("-m ") + kBranchOption};
    return {QStringLiteral("ReRovurir045"), kBranchOption};
}

void TV730DeviceList::SyncStartEntries()
{
    TV730TypedDynList* subSystems = Root() ? Root()->GetSubSystems() : nullptr;
    auto* start = dynamic_cast<TV730StartSubSystem*>(subSystems ? subSystems->FindByName(QStringLiteral("start"))
                                                                : nullptr);
    TV730Info* info = Root() ? Root()->GetInfo() : nullptr;
    // Without a "start" subsystem or the controller's info there is nothing to compare, so the
    // entries count as valid and Save() does not come back here until the devices change again.
    if (!start || !info) {
        m_startEntriesValid = true;
        return;
    }
    const TScanner scanner = scannerOf(info->GetVXType());
    // Every read comes before the first change, so that a failure leaves the
    // entries as they were.
    TV730ProcessList* processes = start->GetProcesses();
    TV730DeviceModelList* models = GetModels();
    const QStringList programs = models ? models->GetProgramNames() : QStringList();
    const QString userware = info->GetUserware();

    TWanted wanted;
    for (int i = 0; i < GetCount(); ++i) {
        TV730CustomDevice* device = GetItem(i);
        const TV730CustomModel* model = device->Model();
        // A type without a program has nothing to start.
        if (!model || model->ProgramName().isEmpty())
            continue;
        const TV730CustomProperty* link = device->FindProperty(QStringLiteral("linkname"));
        const QString linkName = link ? VarToStr(link->GetValue()) : QString();
        // Two kinds of device need no instance: one whose link is not chosen yet, and the own
        // device "self" when it has no link property.
        if ((link && linkName.isEmpty()) || (!link && device->Id() == u"self"))
            continue;
        // The link wins over the device: with "linkname" set, its value is the branch. Without
        // that property a single-agent type gets no branch, and another type gets one per device,
        // so Id "dev5" gives "/devices/cfg/dev5".
        const QString branch = link ? linkName : model->SingleAgent() ? QString() : kDeviceBranch + device->Id();
        // A program that any of its devices runs per branch runs per branch.
        TWantedProgram& program = wanted[model->ProgramName()];
        if (!branch.isEmpty()) {
            program.PerBranch = true;
            program.Branches.emplace(branch, false);
        }
    }

    bool scannerFound = false;
    // The index advances only past entries that stay; after a removal the next entry has moved
    // into the same place.
    for (int i = 0; i < processes->GetCount();) {
        TV730Process* process = processes->GetItem(i);
        QString name;
        // Only commands that begin with the userware path are considered, and the rest of the
        // command is the program name. Other entries are passed over untouched.
        if (!StartsWithRest(VarToStr(process->GetValue(QStringLiteral("Cmd"))).trimmed(), userware, name)) {
            ++i;
            continue;
        }
        const auto found = wanted.find(name);
        bool keep = true;
        if (found != wanted.end() && found->second.PerBranch) {
            const QString argv = VarToStr(process->GetValue(QStringLiteral("Argv"))).trimmed();
            // An entry of a per-branch program must earn its place: it goes unless its arguments
            // name a branch some device still needs.
            keep = false;
            for (auto& [branch, present] : found->second.Branches) {
                if (TextNamesBranch(argv, branch)) {
                    present = true;
                    keep = true;
                    break;
                }
            }
        } else if (found != wanted.end()) {
            // Taking the program out of the wanted ones has two effects: the loop below adds no
            // entry for it, and a second entry of the same program falls to the next case, where
            // it is removed as surplus if a device type names the program.
            wanted.erase(found);
        } else if (name != scanner.Program && programs.contains(name)) {
            keep = false;
        }
        if (keep) {
            // The scanner's entry counts whoever names its program.
            scannerFound = scannerFound || name == scanner.Program;
            ++i;
        } else {
            processes->Remove(process);
        }
    }

    // What is left in the map are programs run without arguments that had no entry, and per-branch
    // programs, of which only the branches not marked present are added.
    for (const auto& [program, want] : wanted) {
        if (!want.PerBranch)
            processes->AddStartEntry(userware, program, QString(), QString());
        for (const auto& [branch, present] : want.Branches) {
            if (!present)
                processes->AddStartEntry(userware, program, kBranchOption, branch);
        }
    }
    if (!scannerFound)
        processes->AddStartEntry(userware, scanner.Program, scanner.Options, kSelfBranch);
    // Set last, so an exception on the way leaves the entries out of step and the next save tries
    // again.
    m_startEntriesValid = true;
}

QMap<QString, QString> TV730DeviceList::ParseSerialFile(const QString& text)
{
    QMap<QString, QString> map;
    // The wrapper supplies the single root that XML demands, which puts the file's own top
    // elements at depth 2.
    QXmlStreamReader reader(QStringLiteral("<b>\r\n") + text + QStringLiteral("\r\n</b>"));
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // No declarations: nothing outside the file and no entity
            // expansion is ever read.
            reader.raiseError(QStringLiteral("DOCTYPE не допускается"));
            break;
        case QXmlStreamReader::StartElement:
            // The depth is counted for every element, whatever its name, to stay paired with the
            // decrement at its end; an "r" nested deeper is ignored.
            if (++depth == 2 && reader.name() == u"r") {
                const QXmlStreamAttributes attributes = reader.attributes();
                const QString key = attributes.value(QLatin1String("S")).toString() + u'+' + attributes.value(QLatin1String("K")).toString();
                const QString device = attributes.value(QLatin1String("D")).toString();
                // The controller's polling program looks the key up in the
                // sorted lines "S+K=D": lines of one key sort by their D.
                const auto known = map.find(key);
                if (known == map.end())
                    map.insert(key, device);
                else if (device < *known)
                    *known = device;
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    // A text broken half-way raises too, so no partly filled map is returned.
    if (reader.hasError())
        throw EVX730Excetion(QStringLiteral("Ошибка в формате XML: %1 (строка %2, позиция %3)")
                                 .arg(reader.errorString())
                                 .arg(reader.lineNumber())
                                 .arg(reader.columnNumber()));
    return map;
}

void TV730DeviceList::loadSerialMap()
{
    TV730Info* info = Root() ? Root()->GetInfo() : nullptr;
    if (!info)
        return;
    TWQRemoteFile file(info->GetStorage() + kSerialFile);
    file.Download();
    QString text;
    try {
        if (!LoadTextFromFile(file.LocalPath(), text))
            throw EVX730Excetion(QStringLiteral("Не удалось прочитать файл ") + file.LocalPath() + u'.');
        // Assigned only after the whole text has parsed; on failure the empty map set by the
        // caller stays.
        m_serialMap = ParseSerialFile(text);
    } catch (EVX730Excetion& e) {
        AddErrorContext(e, QStringLiteral("Не удалось загрузить файл: ") + file.RemoteFolder() + file.FileName()
                               + u'.');
        throw;
    }
}

TV730CustomDevice* TV730DeviceList::FindBySerialMap(const QString& serial, int key)
{
    // An unset optional means "not fetched yet", which differs from a fetched map without entries.
    if (!m_serialMap) {
        // Made empty first: a failed fetch is not tried again.
        m_serialMap.emplace();
        loadSerialMap();
    }
    // The key must be built exactly as in ParseSerialFile(): serial "123" with key 4 is looked up
    // as "123+4". A device reference that leads to no device gives null.
    const auto found = m_serialMap->constFind(serial + u'+' + QString::number(key));
    return found == m_serialMap->constEnd() ? nullptr : dynamic_cast<TV730CustomDevice*>(FindByName(*found));
}

void RegisterDeviceListClass()
{
    RegisterV730Class(TV730DeviceList::StaticClass());
}
