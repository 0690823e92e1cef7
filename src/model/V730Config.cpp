/*
 * Ties the parts of one controller configuration together through creation on demand and one
 * common reset. Lists are reached by name through m_lists, and the choice lists and type models
 * are read from those lists. Changes collect in m_changes until SaveAll writes the parts, commits
 * the transfer through MainFormProtocol and turns the entries into a journal file. SaveAll also
 * stamps m_lastSaveTicks, which sendCommand waits on before it writes a console command and calls
 * Reset. The list classes must be registered before the first list is requested, and
 * MainFormProtocol must be set before a save or a single-file transfer.
 */
#include "V730Config.h"

#include "FileUtils.h"
#include "Globalv.h"
#include "QVFSAdapter.h"
#include "SafePath.h"
#include "V730Archives.h"
#include "V730ClassRegistry.h"
#include "V730ConfigServices.h"
#include "V730DeviceProperties.h"
#include "V730Info.h"
#include "V730LocalCopy.h"
#include "V730Links.h"
#include "V730LinksValueList.h"
#include "V730ModelHost.h"
#include "V730TagList.h"
#include "V730TransferFolder_p.h"
#include "V730TypedNodes.h"
#include "V730ZRVDevices.h"
#include "WQRemoteFile.h"

#include <QDir>
#include <QEventLoop>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>

namespace {

// The nine top-level lists: the name the configuration calls them by, and
// the class each family registers.
const char* const kTopLevelLists[][2] = {
    {"devices", "TV730DeviceList"}, {"links", "TV730LinkList"},       {"srv", "TV730SrvList"},
    {"exports", "TV730ExportList"}, {"sync", "TV730SyncList"},        {"mbox", "TV730AccountList"},
    {"plc", "TV730PlcIIList"},      {"timeplan", "TV730TimePlanList"}, {"zsub", "TV730SubSystemList"},
};

// The console command file of the controller's command folder.
constexpr int kCommandDelayAfterSaveMs = 2000;

// "/a/b/c.txt" gives the folder "/a/b/" and the name "c.txt".
void splitRemotePath(const QString& remotePath, QString& folder, QString& name)
{
    // Without a slash lastIndexOf gives -1, so the folder becomes empty and the whole path is the
    // name.
    const qsizetype slash = remotePath.lastIndexOf(u'/');
    folder = remotePath.left(slash + 1);
    name = remotePath.mid(slash + 1);
}

// The cached choice list of the type, made on first use.
template <class TList>
TList& cachedLinkValues(std::map<QString, std::unique_ptr<TList>>& cache, TV730Config& root, const QString& typeId)
{
    // The index operator inserts an empty pointer for a new type, which the next lines fill. Later
    // calls return the same object, and Reset only clears it, so a returned reference stays valid
    // as long as the root lives.
    std::unique_ptr<TList>& values = cache[typeId];
    if (!values)
        values = std::make_unique<TList>(root, typeId);
    return *values;
}

} // namespace

// One choice list with its re-entry flag. Filling is true while fillChoices runs, so that a read
// of the still empty list during the fill does not start a second one.
struct TV730Config::TChoice
{
    TV730ValueList List;
    bool Filling = false;
};

TV730Config* ConfigOf(IV730ConfigRoot* root)
{
    // The cast checks the real type at run time, and a null root gives null as well.
    return dynamic_cast<TV730Config*>(root);
}

TV730Config::TV730Config() : m_archives(std::make_unique<TV730Archives>(*this))
{
    for (int kind = 0; kind < kChoiceKinds; ++kind) {
        m_choices[kind] = std::make_unique<TChoice>();
        // All kinds share one handler. FillValueList gets only the list and finds the kind from
        // its address.
        m_choices[kind]->List.SetOnFill([this](TV730ValueList& list) { FillValueList(list); });
    }
    GetInfo();
}

TV730Config::~TV730Config()
{
    // Runs the reset while all members still exist, because it goes through the archives, the
    // lists and the file adapter together.
    Reset();
}

void TV730Config::ShowProgress(const QString& text)
{
    if (m_onProgress)
        m_onProgress(text);
}

TV730Info* TV730Config::GetInfo()
{
    // Reset drops the descriptor, so it is made anew on the next call. Pointers to it must not be
    // kept across a reset.
    if (!m_info) {
        TV730CreateParams params;
        params.Root = this;
        m_info = TV730CustomObject::Create<TV730Info>(params);
    }
    return m_info.get();
}

TQVFSAdapter& TV730Config::GetFSAdapter()
{
    if (!m_fsAdapter)
        m_fsAdapter = std::make_unique<TQVFSAdapter>();
    return *m_fsAdapter;
}

// ---- Lists -------------------------------------------------------------------

TV730TypedDynList* TV730Config::GetListByName(const QString& name)
{
    // The first call makes holders for all nine names at once. Each holder keeps the class found
    // at that moment, and Reset leaves the holders in place, so a class registered later is not
    // picked up by this root.
    if (m_lists.empty()) {
        for (const auto& [listName, className] : kTopLevelLists) {
            m_lists.emplace(QString::fromUtf8(listName), std::make_unique<TV730TypedDynListInfo>(
                                                             this, FindV730Class(QString::fromUtf8(className))));
        }
    }
    // The keys are lower case, so lowering the requested name is what makes the lookup ignore
    // case.
    const auto found = m_lists.find(name.toLower());
    return found == m_lists.end() ? nullptr : found->second->GetList();
}

TV730TypedDynList* TV730Config::GetDevices()
{
    return GetListByName(QStringLiteral("devices"));
}

TV730TypedDynList* TV730Config::GetLinks()
{
    return GetListByName(QStringLiteral("links"));
}

TV730TypedDynList* TV730Config::GetServices()
{
    return GetListByName(QStringLiteral("srv"));
}

TV730TypedDynList* TV730Config::GetExports()
{
    return GetListByName(QStringLiteral("exports"));
}

TV730TypedDynList* TV730Config::GetSyncs()
{
    return GetListByName(QStringLiteral("sync"));
}

TV730TypedDynList* TV730Config::GetAccounts()
{
    return GetListByName(QStringLiteral("mbox"));
}

TV730TypedDynList* TV730Config::GetPlcIIs()
{
    return GetListByName(QStringLiteral("plc"));
}

TV730TypedDynList* TV730Config::GetTimePlans()
{
    return GetListByName(QStringLiteral("timeplan"));
}

TV730TypedDynList* TV730Config::GetSubSystems()
{
    return GetListByName(QStringLiteral("zsub"));
}

// Gives the type descriptions of a list as the family's own class. A missing list, missing models
// or models of another class all give null, and the class check is what justifies the static_cast.
// The getters below therefore need a null check by their callers.
template <class T>
T* TV730Config::modelsOf(TV730TypedDynList* list)
{
    TV730CustomModelList* models = list ? list->GetModels() : nullptr;
    return models && models->ClassType().InheritsFrom(T::StaticClass()) ? static_cast<T*>(models) : nullptr;
}

TV730DeviceModelList* TV730Config::GetDeviceModels()
{
    return modelsOf<TV730DeviceModelList>(GetDevices());
}

TV730LinkModelList* TV730Config::GetLinkModels()
{
    return modelsOf<TV730LinkModelList>(GetLinks());
}

TV730ExportModelList* TV730Config::GetExportModels()
{
    return modelsOf<TV730ExportModelList>(GetExports());
}

TV730SyncModelList* TV730Config::GetSyncModels()
{
    return modelsOf<TV730SyncModelList>(GetSyncs());
}

TV730AccountModelList* TV730Config::GetAccountModels()
{
    return modelsOf<TV730AccountModelList>(GetAccounts());
}

TV730PlcIIModelList* TV730Config::GetPlcIIModels()
{
    return modelsOf<TV730PlcIIModelList>(GetPlcIIs());
}

TV730TagList* TV730Config::GetTagListNoRefresh()
{
    if (!m_tagList) {
        TV730CreateParams params;
        params.Root = this;
        m_tagList = TV730CustomObject::Create<TV730TagList>(params);
    }
    return m_tagList.get();
}

TV730TagList* TV730Config::GetTagList()
{
    // Code that runs inside RefreshTags and needs the signal list has to take GetTagListNoRefresh,
    // since a call of this method would start the walk over all five lists again.
    TV730TagList* tags = GetTagListNoRefresh();
    for (const char* listName : {"devices", "exports", "plc", "sync", "zsub"}) {
        if (TV730TypedDynList* list = GetListByName(QString::fromUtf8(listName)))
            list->RefreshTags(false);
    }
    return tags;
}

TV730TypedDynList* TV730Config::FindListByTag(const QString& name)
{
    // The order matters when more than one list claims a name: the earlier one wins. Asking for a
    // list by name also makes it when it does not exist yet.
    for (const char* listName : {"devices", "links", "exports", "plc", "sync", "zsub"}) {
        TV730TypedDynList* list = GetListByName(QString::fromUtf8(listName));
        if (list && list->IsOwnTag(name))
            return list;
    }
    return nullptr;
}

TV730TypedDynListNode* TV730Config::FindNodeByBranch(const QString& branch)
{
    // Skipping empty parts drops the leading slash, so "/devices/cfg/5" gives "devices", "cfg" and
    // "5". The middle part is not checked, and parts after the third are ignored.
    const QStringList parts = branch.split(u'/', Qt::SkipEmptyParts);
    if (parts.size() < 3)
        return nullptr;
    TV730TypedDynList* list = GetListByName(parts[0]);
    return list ? list->FindByName(parts[2]) : nullptr;
}

QString TV730Config::GetControllerName()
{
    return VarToStr(GetInfo()->GetValue(QStringLiteral("Name")));
}

QString TV730Config::GetSelfDescription()
{
    TV730TypedDynList* devices = GetDevices();
    // The controller describes itself as the device named "self". Without the device list or that
    // node the result is an empty string.
    const TV730TypedDynListNode* self = devices ? devices->FindByName(QStringLiteral("self")) : nullptr;
    return self ? self->Description() : QString();
}

QString TV730Config::GetSerialNumber()
{
    TV730TypedDynList* devices = GetDevices();
    TV730TypedDynListNode* self = devices ? devices->FindByName(QStringLiteral("self")) : nullptr;
    return self ? VarToStr(self->GetValue(QStringLiteral("serialnumber"))) : QString();
}

// ---- Choice lists ------------------------------------------------------------

TV730Config::TChoice& TV730Config::choice(TChoiceKind kind)
{
    return *m_choices[kind];
}

TV730ValueList& TV730Config::GetLinkValues()
{
    return choice(kLinkChoices).List;
}

TV730ValueList& TV730Config::GetSerialPortValues()
{
    return choice(kSerialPortChoices).List;
}

TV730ValueList& TV730Config::GetNetAdapterValues()
{
    return choice(kNetAdapterChoices).List;
}

TV730ValueList& TV730Config::GetModuleValues()
{
    return choice(kModuleChoices).List;
}

TV730ValueList& TV730Config::GetAccountValues()
{
    return choice(kAccountChoices).List;
}

TV730ValueList& TV730Config::GetPlcValues()
{
    return choice(kPlcChoices).List;
}

TV730ValueList& TV730Config::GetExportValues()
{
    return choice(kExportChoices).List;
}

TV730ValueList& TV730Config::GetTimePlanValues()
{
    return choice(kTimePlanChoices).List;
}

TV730ValueList* TV730Config::GetChoices(TV730RootChoice kind)
{
    // The cast below relies on both enums having the same order. This check catches an entry added
    // or removed before TimePlans, but not two earlier entries that changed places.
    static_assert(int(TV730RootChoice::TimePlans) == kTimePlanChoices);
    return &choice(TChoiceKind(kind)).List;
}

void TV730Config::ChoicesChanged(TV730RootChoice kind)
{
    // Only empties the list. The next read finds it empty and fills it from the current objects.
    choice(TChoiceKind(kind)).List.Clear();
}

void TV730Config::FillValueList(TV730ValueList& list)
{
    // A list with entries counts as up to date, so changed objects show up only after
    // ChoicesChanged or Reset has emptied it.
    if (!list.IsEmpty())
        return;
    for (int kind = 0; kind < kChoiceKinds; ++kind) {
        // The list is recognised by its address. One that is not among the root's own choice lists
        // matches no kind and stays as it is.
        if (&m_choices[kind]->List == &list)
            fillChoices(TChoiceKind(kind), list);
    }
}

// Fills one kind of choice list from the configuration objects it offers. Kinds without a source,
// such as serial ports when there is no link list, stay empty and are tried again on the next
// read.
void TV730Config::fillChoices(TChoiceKind kind, TV730ValueList& list)
{
    TChoice& filled = choice(kind);
    if (filled.Filling)
        return;
    filled.Filling = true;
    // The guard lowers the flag on an exception too. Otherwise one failed fill would block this
    // list for the rest of the root's life.
    const auto done = qScopeGuard([&filled] { filled.Filling = false; });
    list.Clear();
    switch (kind) {
    case kLinkChoices:
        fillFromList(list, QStringLiteral("links"), true);
        break;
    case kAccountChoices:
        // Accounts are offered by their Id, while the other object lists use the branch path as
        // the value.
        fillFromList(list, QStringLiteral("mbox"), false);
        break;
    case kPlcChoices:
        fillFromList(list, QStringLiteral("plc"), true);
        break;
    case kExportChoices:
        // The entry with an empty value stands for no chosen export and comes before the real
        // ones. The time plan list below begins in the same way.
        list.Add(QString(), QStringLiteral("Собственный список параметров"));
        fillFromList(list, QStringLiteral("exports"), true);
        break;
    case kTimePlanChoices:
        list.Add(QString(), QStringLiteral("Без расписания"));
        fillFromList(list, QStringLiteral("timeplan"), true);
        break;
    case kSerialPortChoices:
        if (auto* links = dynamic_cast<TV730LinkList*>(GetLinks()))
            links->GetSerialPortAliases().FillChoices(list);
        break;
    case kNetAdapterChoices:
        if (auto* links = dynamic_cast<TV730LinkList*>(GetLinks()))
            links->GetNetAdapterAliases().FillChoices(list);
        break;
    case kModuleChoices:
        fillModules(list);
        break;
    default:
        break;
    }
}

TZRVSelfDevice* TV730Config::zrvSelf()
{
    TV730TypedDynList* devices = GetDevices();
    // The cast gives null both for a missing "self" device and for one of another class, so the
    // module functions work only for a ZRV controller.
    return dynamic_cast<TZRVSelfDevice*>(devices ? devices->FindByName(QStringLiteral("self")) : nullptr);
}

void TV730Config::fillModules(TV730ValueList& list)
{
    TZRVSelfDevice* self = zrvSelf();
    if (!self)
        return;
    // The "no module" entry is added as soon as the ZRV device exists, even when it has no module
    // types to follow.
    list.Add(TZRVModuleTypeProperty::NoModule(), QStringLiteral("Без модуля"));
    TZRVModuleTypes* types = self->GetModuleTypes();
    for (int i = 0; types && i < types->GetCount(); ++i)
        list.Add(types->GetItem(i)->Id(), types->GetItem(i)->Description());
}

int TV730Config::ZRVModuleDOCount(const QString& typeCode)
{
    TZRVSelfDevice* self = zrvSelf();
    return self ? self->GetModuleDOCount(typeCode) : 0;
}

void TV730Config::fillFromList(TV730ValueList& list, const QString& listName, bool byBranch)
{
    TV730TypedDynList* nodes = GetListByName(listName);
    for (int i = 0; nodes && i < nodes->GetCount(); ++i) {
        // A missing list adds nothing, because the loop condition tests the pointer before it asks
        // for the count.
        const TV730TypedDynListNode* node = nodes->GetItem(i);
        list.Add(byBranch ? node->GetBranch() : node->Id(), node->Description());
    }
}

TV730ValueList* TV730Config::GetDeviceLinkChoices(const QString& deviceTypeId)
{
    return &GetDeviceLinkValues(deviceTypeId);
}

TV730LinksValueList& TV730Config::GetDeviceLinkValues(const QString& deviceTypeId)
{
    return cachedLinkValues(m_deviceLinkValues, *this, deviceTypeId);
}

TV730ValueList* TV730Config::GetMdmLinkChoices(const QString& poolTypeId)
{
    return &GetMdmLinkValues(poolTypeId);
}

TV730MdmLinksValueList& TV730Config::GetMdmLinkValues(const QString& poolTypeId)
{
    return cachedLinkValues(m_mdmLinkValues, *this, poolTypeId);
}

// ---- Journal -----------------------------------------------------------------

void TV730Config::AddPropertyChange(TV730CustomProperty& property, const QString& kind, const QString& path)
{
    AddChange(TV730CfgChangeItem::Create(property, kind, path));
}

void TV730Config::AddNodeChange(const TV730NodeChange& change)
{
    AddChange(TV730CfgChangeItem::CreateWithValues(change.Key, change.Description, change.Kind, change.ValueKind,
                                                   change.NewValue, change.OldValue, change.Path));
}

void TV730Config::AddChange(std::unique_ptr<TV730CfgChangeItem> change)
{
    m_changes.push_back(std::move(change));
}

void TV730Config::WriteChangeJournal()
{
    // The time is taken once and also names the journal file, so JournalTime() matches the file.
    // It is set in local mode too, although no file is written then.
    m_journalTime = TDateTime::Now();
    // A local configuration file has no controller journal: the entries wait
    // for a save to a controller (or a reset).
    if (LocalConfigMode)
        return;
    const QStringList lines = FormatChangeJournal(m_changes, m_userName);
    if (!lines.isEmpty()) {
        QString text;
        for (const QString& line : lines)
            text += line + QStringLiteral("\r\n");
        // A failed write returns before ClearChanges, which is what keeps the entries for the next
        // save. When formatting gives no lines, the entries are cleared without a file.
        if (!WriteRemoteFile(ChangeJournalFileName(GetInfo()->GetCommand(), m_journalTime), text))
            return;
    }
    ClearChanges();
}

// ---- Saving and resetting ----------------------------------------------------

void TV730Config::DeleteOrphanFiles()
{
    for (const auto& [name, className] : kTopLevelLists) {
        // Unlike SaveAll, this makes lists that do not exist yet, because the nodes have to be
        // known before a file can be judged to belong to none of them.
        if (TV730TypedDynList* list = GetListByName(QString::fromLatin1(name)))
            list->DeleteOrphanFiles();
    }
}

bool TV730Config::SaveAll()
{
    // A descriptor that was never made has nothing to save and counts as success.
    bool ok = !m_info || m_info->Save();
    for (const auto& [name, holder] : m_lists) {
        if (!ok)
            break;
        // Created() is used instead of GetListByName so that a save does not make lists nobody
        // opened. If "links" fails, "devices" and "exports" are already saved, while "mbox" and
        // the later names, and the signal list, are skipped; the commit still follows.
        if (TV730TypedDynList* list = holder->Created())
            ok = list->Save();
    }
    if (ok && m_tagList)
        ok = m_tagList->Save();
    Q_ASSERT(MainFormProtocol);
    // A local configuration file is packed by the commit: a failure there
    // loses the save.
    if (MainFormProtocol->Commit() != 0)
        ok = false;
    // The journal comes after the commit and sends its own file with a second commit. A failure
    // here does not change the result of the save.
    WriteChangeJournal();
    // Taken after the journal is written, so that a command's delay counts from the last transfer
    // of the save. A failed save is stamped as well.
    m_lastSaveTicks = SystemTickCount();
    return ok;
}

void TV730Config::Reset()
{
    const TLocalCopyRemovals removals;
    // Called first, while the descriptor, the lists and the signal list are still there.
    NoteConfigReset(*this);
    if (m_fsAdapter)
        m_fsAdapter->ResetCache(QStringLiteral("*"));
    // The lists are emptied but not deleted, because GetChoices and the getters have handed out
    // their addresses.
    for (const std::unique_ptr<TChoice>& choice : m_choices)
        choice->List.Clear();
    m_info.reset();
    m_archives->ForgetRecent();
    // The holders stay in the map and only let go of their lists, so the next GetListByName loads
    // a list again with the class already known.
    for (const auto& [name, holder] : m_lists)
        holder->Reset();
    for (const auto& [typeId, values] : m_deviceLinkValues)
        values->Clear();
    for (const auto& [typeId, values] : m_mdmLinkValues)
        values->Clear();
    m_tagList.reset();
    ClearChanges();
    // After a reset there is no save left to wait for, so WaitAfterSave returns at once.
    m_lastSaveTicks.reset();
}

void TV730Config::WaitAfterSave(int ms)
{
    if (!m_lastSaveTicks)
        return;
    for (qint64 left = ms - TicksSince(*m_lastSaveTicks); left > 0; left = ms - TicksSince(*m_lastSaveTicks)) {
        // Events are handled meanwhile; the clock is looked at every 10 ms.
        QEventLoop loop;
        // With 2000 ms asked and 1985 ms passed, 15 ms are left: one wait of 10 ms, then one of
        // about 5. The remainder is worked out again from the clock each time, so late timers do
        // not add up.
        QTimer::singleShot(int(std::min<qint64>(left, 10)), &loop, &QEventLoop::quit);
        loop.exec();
    }
    // The save has been waited for, so a second command does not wait for it again.
    m_lastSaveTicks.reset();
}

// ---- Single files, plug-ins and commands -------------------------------------

bool TV730Config::ReadRemoteFile(const QString& remotePath, QString& text)
{
    QString folder;
    QString name;
    splitRemotePath(remotePath, folder, name);
    // The folder object has to live until the text is loaded, since the fetched file lies in that
    // folder.
    const TUsfFolder transfer(QStringLiteral("Не удалось создать временную директорию %1!"));
    const QString localFile = SafeJoinName(transfer.Folder(), name);
    Q_ASSERT(MainFormProtocol);
    // There are two ways to fail: a file that could not be fetched gives false, while a fetched
    // file that cannot be loaded throws.
    if (!MainFormProtocol->GetFile(transfer.Folder(), folder, name, false))
        return false;
    if (!LoadTextFromFile(localFile, text))
        throw EVX730Excetion(QStringLiteral("Не удалось загрузить файл %1!").arg(localFile));
    return true;
}

bool TV730Config::WriteRemoteFile(const QString& remotePath, const QString& text)
{
    QString folder;
    QString name;
    splitRemotePath(remotePath, folder, name);
    const TUsfFolder transfer(QStringLiteral("Не удалос создать временную директорию %1!"));
    const QString localFile = SafeJoinName(transfer.Folder(), name);
    if (!SaveTextToFile(localFile, text, false, false))
        throw EVX730Excetion(QStringLiteral("Не удалось сохранить файл %1!").arg(localFile));
    Q_ASSERT(MainFormProtocol);
    const bool sent = MainFormProtocol->SendFile(transfer.Folder(), folder, name, false);
    // The commit is a statement of its own, so it runs even when sending failed. Joined with && in
    // one expression it would be skipped and the transfer left open.
    const bool committed = MainFormProtocol->Commit() == 0;
    return sent && committed;
}

bool TV730Config::ListRemoteDirectory(const QString& remoteFolder, TFileList* list)
{
    if (!list || remoteFolder.isEmpty())
        return false;
    // Emptied before the request, so a failed listing does not leave the previous folder's
    // entries. The arguments are checked first, so a refused call leaves the list alone.
    list->Clear();
    Q_ASSERT(MainFormProtocol);
    return MainFormProtocol->GetFileList(remoteFolder, *list, false);
}

bool TV730Config::DeleteRemoteFile(const QString& remotePath)
{
    Q_ASSERT(MainFormProtocol);
    bool deleted = false;
    // Only the "file does not exist" exception becomes false, and the commit below still runs.
    // Other exceptions pass on to the caller before the commit.
    try {
        deleted = MainFormProtocol->DeleteFile(remotePath, false);
    } catch (const EVX730FileNotExistsExcetion&) {
        deleted = false;
    }
    MainFormProtocol->Commit();
    return deleted;
}

bool TV730Config::CallPlugin(const QString& request, QString& answer)
{
    return CallPluginMode(1, request, answer);
}

bool TV730Config::CallPluginMode(int pluginNumber, const QString& request, QString& answer)
{
    Q_ASSERT(MainFormProtocol);
    const bool answered = MainFormProtocol->CallPlugin(request, answer, pluginNumber);
    // The commit ends the exchange whether or not the plug-in answered, and its result does not
    // affect the return value.
    MainFormProtocol->Commit();
    return answered;
}

bool TV730Config::sendCommand(const QString& command, const QString& caption, const QString& text)
{
    // Has to come before Reset, which forgets the time of the save. After a save 500 ms ago it
    // waits about 1500 ms more; without a save it does not wait.
    WaitAfterSave(kCommandDelayAfterSaveMs);
    if (!WriteConsoleCommand(*this, command))
        return false;
    // Done only once the command is written, so a failed command leaves the loaded configuration
    // as it was. On success unsaved edits and pending journal entries are dropped, so callers must
    // save beforehand.
    Reset();
    ModelHost().ShowInformation(caption, text);
    return true;
}

bool TV730Config::RestartController()
{
    // True means that the command file was delivered, not that the controller has restarted.
    return sendCommand(QStringLiteral("RebootOS"), QStringLiteral("Горячий перезапуск"),
                       QStringLiteral("Команда на горячий перезапуск передана в контроллер!\r\n"
                                      "Примерное время перезапуска - 5 минут."));
}

bool TV730Config::PowerOffController()
{
    return sendCommand(QStringLiteral("PowerOff"), QStringLiteral("Выключение"),
                       QStringLiteral("Команда на выключение передана в контроллер!\r\n\r\n"
                                      "Питание контроллера можно выключить через 30 секунд.\r\n\r\n"
                                      "Связь с контроллером может быть восстановлена только после аппаратного "
                                      "перезапуска контроллера."));
}
