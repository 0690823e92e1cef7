#pragma once

#include "V730ClassInfo.h"
#include "V730PropertyList.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <type_traits>

class TQVFSAdapter;
class TV730Info;
class TV730TagList;
class TV730TypedDynList;

// A change of a typed node's list entry for the change journal: its key
// ("Description", "Enabled", "Add", "Delete"), the kind ("M", "A", "D"), the
// value kind of the property kinds (2 text, 3 Boolean, 5 none), the values,
// the deleted node's description and the node's list-entry path.
struct TV730NodeChange
{
    QString Key;
    QString Description;
    QString Kind;
    int ValueKind = 5;
    QVariant NewValue;
    QVariant OldValue;
    QString Path;
};

// The root's choice lists that offer objects of the loaded configuration.
enum class TV730RootChoice : int
{
    Links,
    SerialPorts,
    NetAdapters,
    Modules,
    Accounts,
    Plcs,
    Exports,
    TimePlans,
};

// What an object of the model needs of its configuration root: the controller
// descriptor (for the "<%cfg%>" and "<%preset%>" folders), the progress text
// of the main window's status bar, the change journal, the controller's
// listings and the signal list. The root implements it; tests give a small root of their own.
class IV730ConfigRoot
{
public:
    // The descriptor, created on first use; null when there is none.
    virtual TV730Info* GetInfo() = 0;
    // A non-empty text shows progress, an empty text clears it.
    virtual void ShowProgress(const QString& text) = 0;
    // Journals a change of the property of the object at the path ("M": the
    // property was modified).
    virtual void AddPropertyChange(TV730CustomProperty& property, const QString& kind, const QString& path) = 0;
    // Journals a change of a typed node's list entry.
    virtual void AddNodeChange(const TV730NodeChange& change) = 0;
    // The controller's file system with its cached listings.
    virtual TQVFSAdapter& GetFSAdapter() = 0;
    // The signal list, made on first use. GetTagList first reconciles it with
    // the signal sets of the lists whose nodes own signals; the
    // reconciliation itself takes it without.
    virtual TV730TagList* GetTagList() = 0;
    virtual TV730TagList* GetTagListNoRefresh() = 0;
    // The root's choice list of the kind; null for a root that keeps none.
    virtual TV730ValueList* GetChoices(TV730RootChoice /*kind*/) { return nullptr; }
    // The objects a choice list offers were read again: the root fills the
    // list anew when it is next read.
    virtual void ChoicesChanged(TV730RootChoice /*kind*/) {}
    // The links and modem pools a device of the type may use; null for a
    // root that keeps none.
    virtual TV730ValueList* GetDeviceLinkChoices(const QString& /*deviceTypeId*/) { return nullptr; }
    // The links and modem pools a modem pool of the type may be chained to;
    // null for a root that keeps none.
    virtual TV730ValueList* GetMdmLinkChoices(const QString& /*poolTypeId*/) { return nullptr; }
    // The device list, loaded on first use; null for a root that keeps none.
    virtual TV730TypedDynList* GetDevices() { return nullptr; }
    // The subsystem list, loaded on first use; null for a root that keeps
    // none.
    virtual TV730TypedDynList* GetSubSystems() { return nullptr; }
    // The number of DO of a ZRV module type, as the controller's own ZRV
    // device describes its modules; 0 for a code that names no module type
    // and while the configuration has no such device.
    virtual int ZRVModuleDOCount(const QString& /*typeCode*/) { return 0; }

protected:
    ~IV730ConfigRoot() = default;
};

// Only TV730CustomObject::Create makes one: a class of the model is
// constructed from it and then completed (sources, loaded state), so that no
// object of the model exists half made.
class TV730Construction
{
public:
    const TV730CreateParams& Params() const { return m_params; }

private:
    friend class TV730CustomObject;
    explicit TV730Construction(const TV730CreateParams& params) : m_params(params) {}

    const TV730CreateParams& m_params;
};

// The base of every persistent object of the configuration: it binds the
// object to one INI file of the controller's configuration tree (its local
// mirror copy, the controller folder it comes from and the section it is read
// into, all from the sources table), loads it on first use through the main
// window's protocol facade, marks it changed when a property changes, and
// saves it (store the local file, then upload it).
class TV730CustomObject
{
public:
    using TObjectEvent = std::function<void(TV730CustomObject* sender, TV730CustomProperty* source)>;

    explicit TV730CustomObject(const TV730Construction& construction);
    virtual ~TV730CustomObject();
    TV730CustomObject(const TV730CustomObject&) = delete;
    TV730CustomObject& operator=(const TV730CustomObject&) = delete;

    // Constructs an object of class T and completes it.
    template <class T>
    static std::unique_ptr<T> Create(const TV730CreateParams& params)
    {
        static_assert(std::is_base_of_v<TV730CustomObject, T>);
        std::unique_ptr<T> object(new T(TV730Construction(params)));
        static_cast<TV730CustomObject&>(*object).AfterConstruction();
        return object;
    }

    static const TV730ClassInfo& StaticClass();
    virtual const TV730ClassInfo& ClassType() const { return StaticClass(); }
    const QString& ClassName() const { return ClassType().Name(); }

    IV730ConfigRoot* Root() const { return m_root; }
    // The controller folder, beginning and ending with "/" when not empty.
    const QString& RemoteFolder() const { return m_remoteFolder; }
    // The local mirror file below the configuration folder; empty when the
    // object has no file.
    const QString& LocalFile() const { return m_localFile; }
    const QString& Section() const { return m_section; }
    bool Loaded() const { return m_loaded; }
    bool NeedsStore() const { return m_needsStore; }
    bool NeedsUpload() const { return m_needsUpload; }
    // The controller had no file for the object at the last load.
    bool IsMissing() const { return m_isMissing; }
    void SetOnChange(TObjectEvent onChange) { m_onChange = std::move(onChange); }

    // The text with its macros expanded: "<%cfg%>" and "<%preset%>" give the
    // descriptor's folders, any other "<Name>" the object's value of that
    // name. An empty value empties the whole result, and so does a value that
    // is not a plain name (IsSafeFileName), which is also put in refused.
    QString ExpandSource(const QString& text, QString* refused = nullptr);

    // Opens the local file (sections normalised to begin with "/") and reads
    // it; true without a local file.
    virtual bool LoadFromFile();
    // Stores into the local file and writes it whatever the result.
    virtual bool StoreToFile();
    // The base has no file format and raises.
    virtual bool LoadFromIniFile(TV730IniFile& ini);
    virtual bool StoreToIniFile(TV730IniFile& ini);
    // Runs once after a successful load.
    virtual void AfterLoad() {}
    virtual bool GetChanged() const { return m_needsStore || m_needsUpload; }
    // Stores the local file when needed, then uploads it when needed. A
    // failure leaves the flags, so that a later save retries.
    virtual bool Save();
    virtual QString GetBranch() const { return m_section; }
    // Marks the file for storing and uploading and tells the listener; the
    // source is the changed property, or null.
    virtual void Modified(TV730CustomProperty* source);
    // The words that progress texts use for the object.
    virtual QString GetCaption() const;
    virtual std::unique_ptr<TV730PropertyList> CloneProperties();
    virtual void AssignProperties(const TV730PropertyList& properties);

    // Downloads the controller file into the local mirror and parses it; a
    // file missing on the controller gives an empty object with IsMissing.
    bool Load();
    // Loads once; every reader below loads on demand through it.
    bool EnsureLoaded();
    TV730PropertyList& GetProperties();
    // Raises "Параметр %s отсутствует!" for a missing name.
    TV730CustomProperty& GetProperty(const QString& name);
    TV730CustomProperty* FindProperty(const QString& name);
    // Reading prefers a published value (Id, Order, ...), writing the own
    // property of that name. A name that is neither reads as null.
    QVariant GetValue(const QString& name);
    void SetValue(const QString& name, const QVariant& value);
    bool DownloadFile(const QString& localFolder, const QString& remoteFolder, const QString& fileName);
    bool UploadFile(const QString& localFolder, const QString& remoteFolder, const QString& fileName);
    // The property list's change handler: clears IsMissing, journals the
    // change and marks the object modified.
    void OnPropertyChange(TV730CustomProperty& property);

protected:
    // Runs once the whole object is constructed: resolves the sources and
    // sets the loaded state. Classes that complete more call their parent's
    // first.
    virtual void AfterConstruction();
    // Fills RemoteFolder, LocalFile and Section from the sources row of the
    // class or its nearest ancestor.
    virtual void ResolveSources();
    // The published values of the class (run-time names that GetValue and
    // SetValue reach); classes add theirs and ask their parent for the rest.
    virtual bool GetPublished(const QString& name, QVariant& value);
    virtual bool SetPublished(const QString& name, const QVariant& value);
    // The Id that journal paths carry; empty for an object that is not a node.
    virtual QString NodeId() const { return {}; }

    TV730PropertyList& Properties() { return *m_properties; }
    const TV730PropertyList& Properties() const { return *m_properties; }
    void SetLoaded(bool loaded) { m_loaded = loaded; }
    // Tells the object's listener of a change of the sender.
    void FireChange(TV730CustomObject* sender, TV730CustomProperty* source)
    {
        if (m_onChange)
            m_onChange(sender, source);
    }
    void ClearFileFlags() { m_needsStore = m_needsUpload = false; }
    // The message followed by the object's file (its controller path, or
    // its local path when it has no controller folder) and ".".
    QString FileMessage(const QString& message) const;

private:
    IV730ConfigRoot* m_root;
    QString m_remoteFolder;
    QString m_localFile;
    QString m_section;
    bool m_loaded = false;
    bool m_needsStore = false;
    bool m_needsUpload = false;
    bool m_isMissing = false;
    std::unique_ptr<TV730PropertyList> m_properties;
    TObjectEvent m_onChange;
};

// Shows a progress text through the root and clears it however the scope
// ends.
class TV730ProgressScope
{
public:
    TV730ProgressScope(IV730ConfigRoot* root, const QString& text);
    ~TV730ProgressScope();
    TV730ProgressScope(const TV730ProgressScope&) = delete;
    TV730ProgressScope& operator=(const TV730ProgressScope&) = delete;

private:
    IV730ConfigRoot* m_root;
};

// The factory of a class reference: creates and completes an object of T;
// none for an abstract class.
template <class T>
TV730ClassInfo::TFactory V730ClassFactory()
{
    if constexpr (std::is_abstract_v<T>) {
        return nullptr;
    } else {
        return [](const TV730CreateParams& params) -> std::unique_ptr<TV730CustomObject> {
            return TV730CustomObject::Create<T>(params);
        };
    }
}

// A new object of the class, as T; null when the class has no factory or does
// not derive from T.
template <class T>
std::unique_ptr<T> CreateObjectAs(const TV730ClassInfo& info, const TV730CreateParams& params)
{
    if (!info.InheritsFrom(T::StaticClass()))
        return nullptr;
    std::unique_ptr<TV730CustomObject> object = info.Create(params);
    return std::unique_ptr<T>(static_cast<T*>(object.release()));
}
