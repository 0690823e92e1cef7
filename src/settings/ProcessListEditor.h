#pragma once

#include "RowListEvents.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TV730CustomProperty;
class TV730ProcessList;
class TV730PropertyList;

// The columns of a process list's grid.
enum class TProcessColumn : int
{
    Order,
    Cmd,
    Argv,
    Source,
};
inline constexpr int kProcessColumnCount = 4;

// The value of a command-line option: after the first "<long> " (else the
// first "<short> ") up to the next blank or the end; empty when neither is
// there. Plain case-sensitive searches: "--branch=x" names no branch.
QString GetCommandLineOption(const QString& argv, const QString& longName, const QString& shortName);
// The name of a process's log: the program's file name and, when the
// arguments name a branch ("--branch" or "-b"), "-" and the branch with
// every "/" turned into "-". Empty for an empty program, and for a name
// holding a control character or "]": the name goes into a controller path
// and an INI section head.
QString GetProcessLogName(const QString& cmd, const QString& argv);

// The rows of one process list of the program dispatcher, edited as working
// copies: the row at position p stands for the process with Id p and Order
// p, as the controller numbers them. Nothing reaches the list before
// StoreProcesses.
class TProcessListEditor
{
public:
    // Position (1-based) and working copy of the focused row.
    using TProcessHandler = std::function<void(int position, TV730PropertyList& copy)>;
    // The log file name ("<log>.log"), the controller's log parameter file
    // and the log's section in it.
    using TLogHandler = std::function<void(const QString& logFile, const QString& paramsFile, const QString& section)>;

    // Tells the grid what changed; each is optional.
    struct TEvents : TRowListEvents
    {
        // Before a working copy that may be on view is freed.
        std::function<void()> BeforeCopyFreed;
        // Restart and stop were enabled or disabled.
        std::function<void()> ActionsChanged;
    };

    static const QString kLogParamsFile;  // "/usr/moravel/cfg/sub/wqlog.ini"
    static const QString kLogSectionPrefix; // "/sub/cfg/wqlog/"

    TProcessListEditor();
    ~TProcessListEditor();
    TProcessListEditor(const TProcessListEditor&) = delete;
    TProcessListEditor& operator=(const TProcessListEditor&) = delete;

    // The owner of the delete question.
    void SetOwner(QWidget* owner) { m_owner = owner; }
    TEvents& Events() { return m_events; }

    // Fills the rows from the list, up to the first position without a
    // process; a null list leaves the frame empty and the template as it was.
    void LoadProcesses(TV730ProcessList* list, bool showType);
    bool ShowsType() const { return m_showType; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool ReadOnly() const { return m_readOnly; }

    void SetProcessHandlers(TProcessHandler stop, TProcessHandler restart);
    void SetLogShowHandler(TLogHandler handler) { m_logShow = std::move(handler); }
    void SetLogParamHandler(TLogHandler handler) { m_logParam = std::move(handler); }
    bool HasProcessHandlers() const { return bool(m_restart); }
    bool HasLogShowHandler() const { return bool(m_logShow); }
    bool HasLogParamHandler() const { return bool(m_logParam); }

    // Whether the rows equal the list: same count, each process at its
    // position with Id and Order p and the same values.
    bool IsSameAsList(TV730ProcessList* list) const;
    // Same count of properties, and each property of the first has one of
    // the same name in the second with the same value as text.
    static bool SameValues(const TV730PropertyList& first, const TV730PropertyList& second);
    // Deletes the processes beyond the rows, then gives each position its
    // Order and, when they differ, the row's values.
    void StoreProcesses(TV730ProcessList& list);

    int RowCount() const { return int(m_rows.size()); }
    QString Cell(int row, TProcessColumn column) const;
    bool Changed(int row) const;
    // The working copy; null for a row that is not there.
    TV730PropertyList* Copy(int row) const;
    bool CanEdit(TProcessColumn column) const;
    // A typed cell: "Программа" and "Параметры командной строки" set "Cmd"
    // and "Argv" of the copy; other columns are ignored.
    void SetCell(int row, TProcessColumn column, const QString& text);

    // A frame that never got a template (its list failed to load) adds
    // nothing.
    bool CanAdd() const { return !m_readOnly && m_template != nullptr; }
    // A row after the focused one (at the end without one); its index, or -1.
    int Add(int focused);
    // Asks first when the row has a program; the row to focus afterwards
    // (-1 for none or when the user declined).
    int Delete(int row);
    // Swaps the row with its neighbour; the row that now holds the focused
    // process, or the row itself at the top or bottom.
    int MoveUp(int row);
    int MoveDown(int row);

    // Restart and stop: enabled by a fill, disabled by an add, delete or move.
    bool ProcessActionsEnabled() const { return m_actionsEnabled; }
    void Restart(int row) const;
    void Stop(int row) const;
    // The row's log name; empty when the row has none.
    QString LogName(int row) const;
    void ShowLog(int row) const;
    void EditLogParams(int row) const;

    // "Системный", "Пользовательский" or "Автоматический".
    static QString LaunchTypeText(int launchType);

private:
    struct TRow;

    void clearRows();
    std::unique_ptr<TRow> newRow(std::unique_ptr<TV730PropertyList> copy);
    void onPropertyChanged(TRow& row, TV730CustomProperty& property);
    void refreshRow(int row);
    int rowOf(const TRow& row) const;
    void swapRows(int a, int b);
    void setActionsEnabled(bool enabled);
    void runLogHandler(const TLogHandler& handler, int row) const;

    QWidget* m_owner = nullptr;
    TEvents m_events;
    std::vector<std::unique_ptr<TRow>> m_rows;
    std::unique_ptr<TV730PropertyList> m_template;
    TProcessHandler m_stop;
    TProcessHandler m_restart;
    TLogHandler m_logShow;
    TLogHandler m_logParam;
    bool m_showType = false;
    bool m_readOnly = false;
    bool m_actionsEnabled = false;
};
