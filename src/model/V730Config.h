#pragma once

#include "V730CfgChangeItem.h"
#include "V730CustomObject.h"
#include "V730FamilyModels.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class TFileList;
class TQVFSAdapter;
class TV730Archives;
class TV730Info;
class TV730LinksValueList;
class TV730MdmLinksValueList;
class TV730TagList;
class TV730TypedDynList;
class TV730TypedDynListInfo;
class TV730TypedDynListNode;
class TV730ValueList;

// The root of one controller's configuration. The main window makes one,
// shows its progress texts in the status bar and publishes it in
// CurrentConfig. The root makes its parts on first use (the descriptor, the
// nine top-level lists, the signal list, the controller listings and the
// choice lists that offer configuration objects to properties), saves them
// all at once with one change-journal file, forgets them when the controller
// changes, and sends single files and the restart and power-off commands.
class TV730Config final : public IV730ConfigRoot
{
public:
    using TProgressEvent = std::function<void(const QString& text)>;

    TV730Config();
    ~TV730Config();
    TV730Config(const TV730Config&) = delete;
    TV730Config& operator=(const TV730Config&) = delete;

    void SetOnProgress(TProgressEvent onProgress) { m_onProgress = std::move(onProgress); }
    void ShowProgress(const QString& text) override;

    // Parts, made on first use.
    TV730Info* GetInfo() override;
    TV730Archives& GetArchives() { return *m_archives; }
    TQVFSAdapter& GetFSAdapter() override;
    // "devices", "links", "srv", "exports", "sync", "mbox", "plc", "timeplan"
    // and "zsub" (any case), made through their registered classes and loaded
    // on first use; null for any other name and for a class not registered.
    TV730TypedDynList* GetListByName(const QString& name);
    TV730TypedDynList* GetDevices() override;
    TV730TypedDynList* GetLinks();
    TV730TypedDynList* GetServices();
    TV730TypedDynList* GetExports();
    TV730TypedDynList* GetSyncs();
    TV730TypedDynList* GetAccounts();
    TV730TypedDynList* GetPlcIIs();
    TV730TypedDynList* GetTimePlans();
    TV730TypedDynList* GetSubSystems() override;
    TV730DeviceModelList* GetDeviceModels();
    TV730LinkModelList* GetLinkModels();
    TV730ExportModelList* GetExportModels();
    TV730SyncModelList* GetSyncModels();
    TV730AccountModelList* GetAccountModels();
    TV730PlcIIModelList* GetPlcIIModels();
    // The signal list, made on first use; GetTagList reconciles it first with
    // the devices, exports, modem pools, time synchronisation and subsystems,
    // in this order (lists whose class is not registered are passed over).
    TV730TagList* GetTagList() override;
    TV730TagList* GetTagListNoRefresh() override;
    // The first list among devices, links, exports, modem pools, time
    // synchronisation and subsystems that owns the signal; null when none.
    TV730TypedDynList* FindListByTag(const QString& name);
    // "/devices/cfg/5": the list named by the first element, the node by the
    // third; null for fewer elements.
    TV730TypedDynListNode* FindNodeByBranch(const QString& branch);
    QString GetControllerName();
    QString GetSelfDescription();
    QString GetSerialNumber();

    // Choice lists, filled when first read while empty.
    TV730ValueList& GetLinkValues();
    TV730ValueList& GetSerialPortValues();
    TV730ValueList& GetNetAdapterValues();
    TV730ValueList& GetModuleValues();
    TV730ValueList& GetAccountValues();
    TV730ValueList& GetPlcValues();
    TV730ValueList& GetExportValues();
    TV730ValueList& GetTimePlanValues();
    // Runs the list's filler when the list is empty.
    void FillValueList(TV730ValueList& list);
    TV730ValueList* GetChoices(TV730RootChoice kind) override;
    TV730ValueList* GetDeviceLinkChoices(const QString& deviceTypeId) override;
    TV730ValueList* GetMdmLinkChoices(const QString& poolTypeId) override;
    void ChoicesChanged(TV730RootChoice kind) override;
    int ZRVModuleDOCount(const QString& typeCode) override;
    // The channels a device of the type may use, one cached list per type.
    TV730LinksValueList& GetDeviceLinkValues(const QString& deviceTypeId);
    // The channels a modem pool of the type may be chained to, one cached
    // list per type.
    TV730MdmLinksValueList& GetMdmLinkValues(const QString& poolTypeId);

    // The operator's login, written into the journal.
    const QString& UserName() const { return m_userName; }
    void SetUserName(const QString& userName) { m_userName = userName; }
    // When the journal was last written.
    TDateTime JournalTime() const { return m_journalTime; }
    // The tick count at the end of the last save still to be waited for; 0
    // when none.
    qint64 LastSaveTicks() const { return m_lastSaveTicks.value_or(0); }

    // The change journal: entries in the order added.
    void AddPropertyChange(TV730CustomProperty& property, const QString& kind, const QString& path) override;
    void AddNodeChange(const TV730NodeChange& change) override;
    void AddChange(std::unique_ptr<TV730CfgChangeItem> change);
    const TV730CfgChanges& Changes() const { return m_changes; }
    void ClearChanges() { m_changes.clear(); }
    // One file of the pending entries below the command folder's
    // "changelog"; nothing in local-configuration mode. Entries whose file
    // was not sent stay for the next save.
    void WriteChangeJournal();

    // Saves the descriptor, the made lists in name order and the signal list,
    // stopping at the first failure; then, whatever the outcome, ends the
    // transfer (Commit) and writes the journal. False when a save or the
    // commit failed; an exception of a save leaves both undone.
    bool SaveAll();
    // Forgets everything read from the controller (listings, choices,
    // descriptor, lists, signals, pending journal).
    void Reset();
    // Waits, handling events, until ms milliseconds have passed since the
    // end of the last save.
    void WaitAfterSave(int ms);

    // A single controller file through a temporary folder.
    bool ReadRemoteFile(const QString& remotePath, QString& text);
    // True when the file reached the controller and the transfer ended well.
    bool WriteRemoteFile(const QString& remotePath, const QString& text);
    bool ListRemoteDirectory(const QString& remoteFolder, TFileList* list);
    // False for a file already missing on the controller.
    bool DeleteRemoteFile(const QString& remotePath);
    // A request to the control-signal plug-in (number 1), or to the numbered
    // plug-in.
    bool CallPlugin(const QString& request, QString& answer);
    bool CallPluginMode(int pluginNumber, const QString& request, QString& answer);

    // Whole-configuration backup: the descriptor (as primary.old), the
    // configuration tree and, except for the ZRV class, the radio-network
    // storage and the PPP folder, with the "$info$.ini" marker, zipped into
    // the file. The file is replaced only by a complete archive.
    bool StoreToArchive(const QString& archiveFile);
    // Writes a backup back (TV730ConfigRestore); true when the configuration
    // was written.
    bool RestoreFromArchive(const QString& archiveFile);
    // Deletes, list by list, the controller files that no node of the nine
    // top-level lists names any more.
    void DeleteOrphanFiles();
    // False for the names a backup never takes for the hardware class.
    static bool ArchiveFileWanted(const QString& name, int vxType);
    // Fetches the controller file below localRoot at its controller path; a
    // file missing on the controller counts as fetched.
    bool ArchiveDownloadFile(const QString& localRoot, const QString& controllerPath);
    // Fetches the wanted files of the controller folder's tree into the
    // local folder; false at the first failure.
    bool ArchiveDownloadTree(const QString& controllerFolder, const QString& localFolder, int vxType);
    // Zips the folder into a file beside the archive file and puts it in
    // the archive file's place.
    static bool ArchiveZip(const QString& folder, const QString& archiveFile);

    // Not within 2000 ms of a save: write the console command, forget the
    // configuration and tell the operator.
    bool RestartController();
    bool PowerOffController();

private:
    struct TChoice;
    // In the order of TV730RootChoice.
    enum TChoiceKind : int
    {
        kLinkChoices,
        kSerialPortChoices,
        kNetAdapterChoices,
        kModuleChoices,
        kAccountChoices,
        kPlcChoices,
        kExportChoices,
        kTimePlanChoices,
        kChoiceKinds,
    };

    TChoice& choice(TChoiceKind kind);
    void fillChoices(TChoiceKind kind, TV730ValueList& list);
    void fillFromList(TV730ValueList& list, const QString& listName, bool byBranch);
    void fillModules(TV730ValueList& list);
    // The ZRV controller's own device; null in a configuration without one.
    class TZRVSelfDevice* zrvSelf();
    bool sendCommand(const QString& command, const QString& caption, const QString& text);
    template <class T>
    T* modelsOf(TV730TypedDynList* list);

    TProgressEvent m_onProgress;
    std::unique_ptr<TV730Info> m_info;
    std::unique_ptr<TV730Archives> m_archives;
    std::unique_ptr<TV730TagList> m_tagList;
    // By lower-case name, so that the walk of a save follows the names.
    std::map<QString, std::unique_ptr<TV730TypedDynListInfo>> m_lists;
    std::unique_ptr<TChoice> m_choices[kChoiceKinds];
    std::unique_ptr<TQVFSAdapter> m_fsAdapter;
    std::map<QString, std::unique_ptr<TV730LinksValueList>> m_deviceLinkValues;
    std::map<QString, std::unique_ptr<TV730MdmLinksValueList>> m_mdmLinkValues;
    TDateTime m_journalTime;
    TV730CfgChanges m_changes;
    QString m_userName;
    std::optional<qint64> m_lastSaveTicks;
};

// The program's root behind an object's root interface; null for another
// root (the tests' own).
TV730Config* ConfigOf(IV730ConfigRoot* root);
