#pragma once

#include "DateUtils.h"
#include "ProcessListEditor.h"

#include <QString>

#include <array>
#include <functional>

class QWidget;
class TV730Config;
class TV730IniFile;
class TV730StartSubSystem;

// What the window "Список процессов" does, without its widgets: the three
// lists of the program dispatcher (the running list, the user list and the
// system list), which of them the controller's scheme shows, writing the
// edited ones back, and the restart, stop and log commands of the running
// list.
class TProcessListPresenter
{
public:
    enum TFrame
    {
        Start,
        User,
        System,
    };
    // Runs the log size dialog on the section of the memory INI file; true
    // for OK.
    using TLogParamDialog = std::function<bool(const QString& section, TV730IniFile& ini)>;

    explicit TProcessListPresenter(TV730Config& config);
    TProcessListPresenter(const TProcessListPresenter&) = delete;
    TProcessListPresenter& operator=(const TProcessListPresenter&) = delete;

    // The owner of the boxes, and the caption of the command boxes.
    void SetOwner(QWidget* owner) { m_owner = owner; }
    void SetCaption(const QString& caption) { m_caption = caption; }
    void SetLogParamDialog(TLogParamDialog dialog) { m_logParamDialog = std::move(dialog); }

    TProcessListEditor& Frame(TFrame frame) { return m_frames[size_t(frame)]; }
    const TProcessListEditor& Frame(TFrame frame) const { return m_frames[size_t(frame)]; }

    // Fills the frames by the scheme; false after the error box.
    bool LoadLists();
    bool Loaded() const { return m_loaded; }
    // With the preset system list on the controller: three tabs.
    bool NewScheme() const { return m_newScheme; }
    bool SystemTabVisible() const;
    QString ControllerName() const { return m_controllerName; }
    QString SelfDescription() const { return m_selfDescription; }
    TDateTime LoadTime() const { return m_loadTime; }

    // Whether Write has anything to store or save: an editable frame whose
    // rows differ from its list, or whose list holds unsaved changes.
    bool HasChanges();
    // Stores the editable frames that differ and saves the configuration;
    // false after the failure box. Exceptions of the storing pass on.
    bool Write();
    // Forgets what was read and loads again.
    void Refresh();

    // The commands of the running list's handlers.
    void RestartProcess(int position, TV730PropertyList& copy);
    void StopProcess(int position, TV730PropertyList& copy);
    void ShowProcessLog(const QString& logFile);
    void EditProcessLogParams(const QString& paramsFile, const QString& section);

private:
    TV730StartSubSystem& startSubSystem();
    TV730StartSubSystem* findStartSubSystem();
    void sendCommand(const QString& command, const QString& text, const QString& failure);
    bool writeList(TFrame frame, bool store);

    TV730Config& m_config;
    QWidget* m_owner = nullptr;
    QString m_caption = QStringLiteral("Список процессов");
    TLogParamDialog m_logParamDialog;
    std::array<TProcessListEditor, 3> m_frames;
    QString m_controllerName;
    QString m_selfDescription;
    TDateTime m_loadTime;
    bool m_newScheme = false;
    bool m_loaded = false;
};
