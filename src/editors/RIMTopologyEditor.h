#pragma once

#include "RIMLinkChecks.h"
#include "RIMTopologyCommands.h"
#include "RIMTopologyLists.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>

class TRIMConfig;
class TV730Config;
class TV730CustomProperty;
class TV730TypedDynListNode;

// One meter of the configuration as the topology takes it over.
struct TRIMParam
{
    QString NetAddress;
    QString Phase;
    QString Description;
    QString Id;
    QString TypeDescription;
    bool Attention = false;
};

// Where a command comes from: the lists, the map, a link being drawn on the
// map, or nothing yet.
enum TRIMCommandContext : int { ccLists = 0, ccMap = 1, ccMapLink = 2, ccNone = 3 };

// The logic of the RIM topology window, without widgets: the topology file of
// one concentrator property read through the configuration, the model kept in
// step with the concentrator's meters, the five lists, and the write back.
// Steps that later features add (link checks, the map) are hooks: a step
// whose hook is unset is skipped.
class TRIMTopologyEditor
{
public:
    // How a load ended: loaded (also a malformed file, whose error was
    // reported), the file could not be read (reported; nothing changed), or
    // the concentrator, its property or the file name is missing.
    enum class TLoadResult { Loaded, ReadFailed, NoFile };

    using TErrorHandler = std::function<void(std::exception& error)>;

    // The document of a topology file that does not exist yet.
    static QString EmptyDocument();

    // propertyKey: "xmlfile" or "selfxmlfile"; objectPath: the concentrator's
    // branch ("/plc/cfg/5").
    TRIMTopologyEditor(TV730Config& config, bool readOnly, const QString& propertyKey, const QString& objectPath);
    ~TRIMTopologyEditor();
    TRIMTopologyEditor(const TRIMTopologyEditor&) = delete;
    TRIMTopologyEditor& operator=(const TRIMTopologyEditor&) = delete;

    bool ReadOnly() const { return m_readOnly; }
    const QString& ObjectPath() const { return m_objectPath; }
    // The concentrator's id: ObjectPath behind its last "/".
    const QString& ObjectName() const { return m_objectName; }
    const QString& PropertyKey() const { return m_propertyKey; }
    TV730Config& Config() const { return m_config; }

    // The model, made on first use.
    TRIMConfig& GetRIMConfig();
    TRIMTopologyLists& Lists() { return m_lists; }
    TRIMTopologyCommands& Commands() { return m_commands; }
    TRIMLinkChecks& LinkChecks() { return m_linkChecks; }
    const QString& LoadedXML() const { return m_loadedXML; }
    int CommandContext() const { return m_commandContext; }
    void SetCommandContext(int context);
    // The name of a topology file loaded from disk (status panel 0).
    const QString& StatusText() const { return m_statusText; }

    // Map state, kept for the map.
    bool MapLoaded = false;
    bool MapObjectsSaved = true;
    bool MapPictureSaved = true;

    // Errors the window shows in its error box; unset, they are dropped.
    TErrorHandler OnError;
    // Clears the drawing (ClearView) and redraws it from the model after a
    // load when the map shows and commands do not come from it.
    std::function<void()> OnClearMap;
    std::function<void()> OnLoadMap;
    // Stores the map's objects and picture; false when that failed.
    std::function<bool()> OnSaveMap;

    // Empties the lists, forgets the map and deletes the local copies of the
    // map files, so that the next map load fetches them again.
    void ClearView();
    TLoadResult LoadTopology();
    // True when the model changed.
    bool SyncWithConfiguration();
    // The Write command; true when the file (if changed and the window is
    // not read-only), the map and the configuration were all written.
    bool SaveTopology();
    // The Refresh command; false when the window has to close.
    bool Refresh();

    // "Загрузить конфигурацию из файла": no synchronisation with the
    // configuration. Raises the model's errors.
    void LoadFromFile(const QString& fileName);
    // "Импорт из МКС...": the tables of the workbooks replace their lists
    // when every workbook could be read (false, nothing changed, otherwise);
    // the lists are redrawn in both cases.
    bool ImportWorkbooks(const QStringList& fileNames);
    // "Сохранить конфигурацию в файл". Raises the model's errors.
    void SaveToFile(const QString& fileName) const;

    // The concentrator's entry of the plc list, loaded; null when missing.
    TV730TypedDynListNode* FindEntry() const;

private:
    // The topology property of the entry; null when either is missing.
    TV730CustomProperty* findTopologyProperty() const;
    // The controller file of the property; empty when any part is missing.
    QString topologyFile() const;
    void reportError(std::exception& error) const;
    void reportError(const QString& text) const;
    void storeAttention();

    TV730Config& m_config;
    const bool m_readOnly;
    const QString m_propertyKey;
    const QString m_objectPath;
    const QString m_objectName;
    std::unique_ptr<TRIMConfig> m_model;
    TRIMTopologyLists m_lists;
    TRIMTopologyCommands m_commands;
    TRIMLinkChecks m_linkChecks;
    QString m_loadedXML;
    int m_commandContext = ccNone;
    QString m_statusText;
};
