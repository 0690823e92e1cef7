#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class TControllerList;
class TMassUpdateScriptHost;
class TScriptEngine;
class TScriptProgram;

// What the mass update needs of the main window. The registry is asked for
// each time: the registry window may replace the object.
class IMassUpdateHost
{
public:
    virtual ~IMassUpdateHost() = default;

    virtual TControllerList* Registry() = 0;
    // Makes the registry controller current and opens its channel (a channel
    // that does not open is not reported); false when the id names none.
    virtual bool SelectControllerById(const QString& id) = 0;
    // The device list and the data view of the current controller written to
    // a workbook; false when that cannot be done.
    virtual bool ReadDeviceList(const QString& path) = 0;
    virtual bool ReadDataView(const QString& path) = 0;
};

// Result states of a controller's row.
enum : int
{
    kMassUpdateUndefine = 0,
    kMassUpdateOK = 1,
    kMassUpdateError = 2,
    kMassUpdateFatal = 3,
    kMassUpdateRunFirst = 4,
    kMassUpdateRunLast = 11,
};

// The tag of a result state in logs and information texts.
QString MassUpdateStateTag(int state);

// What a request to close the window came to.
enum class TMassUpdateClose
{
    Closed,
    // A script runs: it was told to stop; the window goes once it returned.
    AfterRun,
    // The settings could not be saved: the window stays open with them.
    Kept,
};

// The engine of the mass-update window: the flat list of registry
// controllers with their marks and results, the package's results file and
// logs, and the run loop that applies the script to every marked controller
// in passes. The window shows the rows and forwards its buttons; the panes
// and the enable states reach it through the callbacks.
class TMassUpdateModel final : public QAbstractTableModel
{
public:
    enum EColumn
    {
        ColName,
        ColProcess,
        ColLink,
        ColType,
        ColMessage,
        ColGUID,
        ColumnCount
    };
    static constexpr int kPauseMs = 1000;
    static constexpr int kAnimateMs = 100;
    // The row's state (0..11).
    static constexpr int StateRole = Qt::UserRole + 1;

    struct TRow
    {
        QString Name, Mark, Link, Type, Message, GUID;
        int State = kMassUpdateUndefine;
    };

    explicit TMassUpdateModel(IMassUpdateHost& host, QObject* parent = nullptr);
    ~TMassUpdateModel() override;

    // QAbstractItemModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const TRow& Row(int row) const { return m_rows[std::size_t(row)]; }

    // ---- package ----
    // The anchor file; the settings file and the tmp folder follow its name.
    void SetPackageFile(const QString& path);
    const QString& PackageFile() const { return m_packageFile; }
    const QString& SettingsFile() const { return m_settingsFile; }
    // The package folder, ending in "/"; empty without a package.
    QString PackageFolder() const;
    QString GeneralLogFile() const;
    QString ResultsFile() const;

    // ---- what the window gives ----
    QString Caption;
    QString ScriptText;
    int Tries = 1;
    bool SettingsModified = false;
    // Writes the modified settings; false when they stay unsaved (the
    // failure was shown).
    std::function<bool()> SaveSettings;
    std::function<void(const QString& line)> GeneralPaneLine;
    std::function<void(const QString& line)> ScriptPaneLine;
    std::function<void()> ClearGeneralPane;
    std::function<void()> ClearScriptPane;
    // The enable state of the window's commands (EnableControls).
    std::function<void(bool enable)> ControlsEnabled;
    // The show-only-marked switch.
    std::function<void(bool on)> ShowOnlyMarked;
    // Called when a run that a close interrupted has returned: the window
    // may be freed now.
    std::function<void()> ClosedAfterRun;

    // ---- the list ----
    void FillControllerList(bool onlyMarked, bool fromSettings);
    // The registry object was replaced: the list is read again (at the end
    // of a run when one is going on).
    void RegistryReplaced();
    void LoadRowResult(int row);
    void SetRowResult(int row, int state, const QString& message);
    void SetRowType(int row, const QString& type);
    int FocusedRow = -1;

    // ---- commands ----
    void StartMassUpdate();
    void RunSelected(const QString& caption);
    void ActionStopExecute();
    // The window closes: Kept when the modified settings could not be saved
    // (nothing else happens), AfterRun while a script runs (it is told to
    // stop, and ClosedAfterRun follows when it has returned).
    TMassUpdateClose FormClose();
    void EnableControls(bool enable);
    bool ControlsAreEnabled() const { return m_controlsEnabled; }
    bool Running() const { return !m_controlsEnabled; }

    // ---- logs ----
    void LogGeneral(const QString& line);
    void LogScript(const QString& line);
    static void AppendLogLine(const QString& fileName, const QString& line);

    // ---- run state (the host routines act on it) ----
    int ResultState = kMassUpdateFatal;
    QString ResultMessage;
    int CurrentRow = -1;
    QString CurrentGUID, CurrentName, CurrentLink;
    // The controller's work folder, ending in "/"; empty between runs.
    QString WorkFolder;
    bool StopRequested() const { return m_stopRequested; }
    // The compiled program of the running script, or null.
    TScriptProgram* Program() const { return m_program.get(); }
    IMassUpdateHost& Host() { return m_host; }
    TMassUpdateScriptHost& ScriptHost() { return *m_scriptHost; }
    TScriptEngine& Engine() { return *m_engine; }
    // Called on Stop: wakes the waits of the host routines.
    std::function<void()> StopWaits;

    // ---- loop ----
    QTimer TimerWork;
    QTimer TimerAnimateSelected;
    int PauseMs = kPauseMs;
    void TimerWorkTimer();
    void TimerAnimateSelectedTimer();
    void UpdateController(int row);
    int CurrentIndex() const { return m_currentIndex; }

private:
    void setRowState(int row, int state);
    void sortRows();
    void logSummary();
    std::unique_ptr<TScriptProgram> compile();

    IMassUpdateHost& m_host;
    std::unique_ptr<TScriptEngine> m_engine;
    std::unique_ptr<TMassUpdateScriptHost> m_scriptHost;
    std::unique_ptr<TScriptProgram> m_program;
    std::vector<TRow> m_rows;
    QString m_packageFile;
    QString m_settingsFile;
    int m_triesLeft = 0;
    int m_total = 0;
    int m_okCount = 0;
    int m_fatalCount = 0;
    int m_currentIndex = 0;
    bool m_stopRequested = false;
    bool m_firstPass = false;
    bool m_controlsEnabled = true;
    bool m_closed = false;
    bool m_refillPending = false;
};
