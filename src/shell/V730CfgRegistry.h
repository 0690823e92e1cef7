#pragma once

#include "V730PropertyList.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class TControllerList;
class TV730IniFile;

// The registry's own choice lists, made on first use and kept for the run.
// They live apart from the model's lists of the same names (the model's
// parity and stop-bits lists hold other values).
namespace CfgRegistryLists {
TV730ValueList& ComPortValues();         // "COM1" .. "COM255", the value is the text
TV730ValueList& AccessInterfaceValues(); // 0 serial port, 1 dial-up modem, 2 TCP/IP client
TV730ValueList& AccessProtocolValues();  // 0 RTU, 1 TCP, 3 TCP+CRC, 2 FTP
TV730ValueList& ParityValues();          // 0 none .. 4 space
TV730ValueList& StopBitsValues();        // 0 "1", 1 "1.5", 2 "2"
TV730ValueList& VXTypeValues();          // 1 VX730, 2 ZRV, 3 VX730-02
} // namespace CfgRegistryLists

// Node types of the registry's entries (the key Type of their sections).
enum : int
{
    kRegistryFolder = 0,
    kRegistryController = 1,
};

// One entry of the registry: its id (also its INI section) and its settings
// as a property bag that the property inspector shows and edits directly.
class TControllerItem
{
public:
    explicit TControllerItem(TControllerList* owner);
    virtual ~TControllerItem();
    TControllerItem(const TControllerItem&) = delete;
    TControllerItem& operator=(const TControllerItem&) = delete;

    TV730PropertyList& Properties() { return *m_properties; }
    const TV730PropertyList& Properties() const { return *m_properties; }
    QString Id;
    TControllerList* Owner = nullptr;
    // The folder through which the entry was read or added; a folder deletes
    // only the entries it holds so, never one that a stray key names.
    QString ParentId;

    // Defines the entry's properties and reads them from the section; both
    // null gives the defaults.
    virtual void Load(const TV730IniFile* ini, const QString& section);
    virtual int GetNodeType() const;
    virtual void Save(TV730IniFile& ini, const QString& section) const;
    // Replaces the bag by a clone of the list.
    void AssignProperties(const TV730PropertyList& list);

    // The property's value as text (display text), "" without it.
    QString Text(const QString& name) const;
    int Integer(const QString& name, int defaultValue = 0) const;

protected:
    void ResetProperties();

private:
    std::unique_ptr<TV730PropertyList> m_properties;
};

// A folder: its name and one child key per entry it holds, whose value is the
// child's ordinal (it orders the children and is written back as it is).
class TControllerFolder final : public TControllerItem
{
public:
    using TControllerItem::TControllerItem;

    void Load(const TV730IniFile* ini, const QString& section) override;
    int GetNodeType() const override { return kRegistryFolder; }
    // Type, Name, then the children in the order of their ordinals.
    void Save(TV730IniFile& ini, const QString& section) const override;

    void AddChild(const QString& id, int ordinal);
    bool HasChild(const QString& id) const;
    void RemoveChild(const QString& id);
    // The ids of the child keys in display order.
    QStringList ChildIds() const;
};

// A controller with its default access and its stored configurations.
class TController final : public TControllerItem
{
public:
    using TControllerItem::TControllerItem;

    void Load(const TV730IniFile* ini, const QString& section) override;
    int GetNodeType() const override { return kRegistryController; }

    QString GetFileName() const;
    void SetFileName(const QString& name);
    int GetVXType() const;
    // Sets the type and saves the whole registry.
    void SetVXType(int type);
    QString GetConfigExt() const;
    // The full path of the stored configuration number n in the registry
    // folder; raises when the id cannot name a folder.
    QString MakeConfigFileName(int number) const;
    // Sets the next configuration number and writes this section at once.
    void SetCfgNum(int number);
    // The next free stored configuration: takes CfgNum (writing the next
    // number at once) and steps on while that file exists.
    QString NextConfigFileName();
    // Stores a configuration file in the registry folder (asking before it
    // replaces one); false when the user declines.
    bool AddConfigFile(const QString& path);
    // Deletes a stored configuration; the deletion's result, true when there
    // was no file.
    bool DeleteConfigFile(const QString& name);
    // False (path unchanged) when no stored file has that base name.
    bool GetConfigFilePath(const QString& name, QString& path) const;
    int GetConfigFileCount() const { return int(m_configFiles.size()); }
    // Base names and full paths, in the order they were listed.
    const std::vector<std::pair<QString, QString>>& ConfigFiles() const { return m_configFiles; }
    // Lists the registry folder's files of the controller's extension.
    void ScanConfigFiles();

private:
    void setConfigFile(const QString& name, const QString& path);

    std::vector<std::pair<QString, QString>> m_configFiles;
};

// The registry of known controllers: a tree of folders and controllers under
// the folder "Root", kept in one INI file. Entries are held in load order
// (Root first, then depth-first in file order) and new ones are appended.
class TControllerList
{
public:
    static inline const QString kRootId = QStringLiteral("Root");

    // Reads the registry from the file (the default controllers file when the
    // name is empty). A missing or empty file gives one default controller; a
    // file of the old flat layout is converted in memory.
    explicit TControllerList(const QString& fileName = {});
    ~TControllerList();
    TControllerList(const TControllerList&) = delete;
    TControllerList& operator=(const TControllerList&) = delete;

    const QString& FileName() const { return m_fileName; }
    // What the load passed over (sections reached twice, ids that cannot name
    // a folder), for the main log.
    const QStringList& LoadWarnings() const { return m_warnings; }

    // Adds a controller under the folder: the given one (adopted) or a new one
    // with a new id and defaults; makes it current. The new id, "" (nothing
    // added) when the folder does not exist. Does not write the file.
    QString AddController(const QString& folderId, std::unique_ptr<TController> controller = {});
    // Rewrites the whole file in entry order.
    void SaveAll();
    TControllerItem* GetItem(int index) const;
    TControllerItem* FindItem(const QString& id) const;
    int IndexOf(const QString& id) const;
    TControllerFolder* FindFolder(const QString& id) const;
    TController* FindController(const QString& id) const;
    // Deletes an entry; a folder deletes every entry it holds, then itself and
    // its key in its parent. Does not write the file.
    void DeleteItem(const QString& parentId, const QString& id);
    // Makes the entry current; an id that is not there makes the last
    // controller current.
    void SelectController(const QString& id);
    int GetCurrentIndex() const { return m_currentIndex; }
    QString GetCurrentId() const { return m_currentId; }
    TControllerItem* GetCurrent() const;
    TV730PropertyList* GetCurrentProperties() const;
    // False (path unchanged) when the current controller has no stored file
    // under its File name.
    bool GetCurrentConfigFile(QString& path) const;
    int GetCount() const { return int(m_items.size()); }

private:
    void readFolder(const TV730IniFile& ini, const QString& section, const QString& parentId, int depth);
    void readController(const TV730IniFile& ini, const QString& section, const QString& parentId);
    void readLegacy(const TV730IniFile& ini);
    void addDefaultController();
    void append(std::unique_ptr<TControllerItem> item);
    void deleteEntry(const QString& parentId, const QString& id, int depth);
    void reselectCurrent();

    QString m_fileName;
    std::vector<std::unique_ptr<TControllerItem>> m_items;
    QSet<QString> m_visited;  // case-folded sections read during the load
    QStringList m_warnings;
    int m_currentIndex = 0;
    QString m_currentId;
};

// The short text of the entry's default access: "COM1, 9600, 8N1",
// "Телефон <number>, COM2", "IP - 169.254.1.53:502".
QString BuildAccessCaption(const TV730PropertyList& properties);
QString BuildAccessCaption(const TV730CustomProperty& property);
// Applies an edited AccessCaption to the other access properties; on a text
// it cannot take, the caption is rebuilt from what the properties hold.
void ParseAccessCaption(TV730CustomProperty& property);
// Makes the owner bag tell its layout listener twice so that the grid redraws.
void RefreshPropertyRow(TV730CustomProperty& property);
// 32 upper-case hexadecimal digits of a new GUID.
QString NewRegistryId();
// The registry folder of an id, ending in "/"; raises when the id is no plain
// folder name.
QString RegistryDirOf(const QString& id);
// The file name cut before ".vx730cfg" (else ".zrvcfg") when that stands
// after its first character.
QString ConfigBaseName(const QString& path);
// The text without \ / : * ? ' " < > |.
QString RemoveFileNameChars(const QString& text);
// Copies the file over the target through a side file renamed into place, so
// a failed copy leaves the target as it was; the copy is owner-writable.
// False when anything failed.
bool ReplaceFileWithCopy(const QString& source, const QString& target);
// The parity letter (N O E M S) and the stop-bits text ("1", "15", "2") of
// the registry's codes.
QString ParityLetter(int parity);
QString StopBitsText(int stopBits);
