#pragma once

#include "ColumnFillers.h"
#include "DateUtils.h"
#include "RowListEvents.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;
class TTimePlanEditor;
class TV730Config;
class TV730CustomTimePlan;
class TV730TimePlanList;

// The schedule list window's rows and commands: one row per schedule of
// the list "timeplan", edited, added, deleted, imported and exported here
// and written into the model and to the controller only by Write. A row
// may hold a copy of its plan text, read the first time it is needed.
class TTimePlanList
{
public:
    enum TColumn
    {
        OrderColumn,
        DescriptionColumn,
        IdColumn,
        TypeColumn,
        NewColumn,
    };
    static constexpr int kColumnCount = 5;

    struct TRow
    {
        QString Description;
        QString Id;
        QString Type;
        bool IsNew = false;
        std::optional<QStringList> Cache;
    };
    // Tells the grid what changed; each is optional.
    using TEvents = TRowListEvents;
    // Runs the loaded editor as a modal dialog; true when confirmed.
    using TEditorRunner = std::function<bool(TTimePlanEditor& editor)>;
    using TErrorReporter = std::function<void(const QString& context, std::exception& error)>;

    explicit TTimePlanList(TV730Config& config);
    ~TTimePlanList();
    TTimePlanList(const TTimePlanList&) = delete;
    TTimePlanList& operator=(const TTimePlanList&) = delete;

    TEvents& Events() { return m_events; }
    // The boxes' owner and caption.
    void SetOwner(QWidget* owner, const QString& caption);
    void SetEditorRunner(TEditorRunner runner) { m_runEditor = std::move(runner); }
    void SetErrorReporter(TErrorReporter reporter) { m_reportError = std::move(reporter); }

    // Reads the rows from the model; false (after the error report) leaves
    // none.
    bool Load();
    // Forgets what was read from the controller and loads.
    bool Refresh();

    int RowCount() const { return int(m_rows.size()); }
    const TRow& Row(int row) const { return *m_rows[size_t(row)]; }
    const TImageColumnItems& TypeItems() const { return m_typeItems; }
    // Edits waiting for Write: changed rows or deleted schedules.
    bool Modified() const;
    const QString& ControllerName() const { return m_controllerName; }
    const QString& SelfDescription() const { return m_selfDescription; }
    TDateTime LoadTime() const { return m_loadTime; }

    // The row's cached plan text, read from its schedule the first time;
    // false when there is none to read.
    bool EnsurePlanText(int row);
    // Edits the row's schedule in the editor; a new row whose editing is
    // cancelled goes. The row that remains, or -1.
    int Edit(int row);
    // A new row, edited at once; its position, or -1 when cancelled.
    int Add();
    // Asks first; true when the row went.
    bool Delete(int row);
    void Rename(int row, const QString& description);
    // Writes the rows into the model and saves the configuration. Raises
    // on failure, the rows keeping their marks.
    void Write();

    // "*.timeplan" files: the new row's position (-1 after a refusal), true
    // when the row took the file; boxes tell the refusals.
    int ImportAdd(const QString& path);
    bool ImportReplace(int row, const QString& path);
    // The name the save dialog proposes.
    QString ExportFileName(int row) const;
    // Writes the row's cached text; raises when the file cannot be written.
    void Export(int row, const QString& path);

private:
    TV730TimePlanList& plans() const;
    TV730CustomTimePlan* findPlan(const QString& id) const;
    void fillRows();
    void clearRows();
    void removeRow(int row);
    int appendRow(std::unique_ptr<TRow> row);
    bool readImport(const QString& path, QStringList& lines);
    void takeImport(TRow& row, const QStringList& lines);
    int box(const QString& text, int flags) const;
    void rowChanged(int row);

    TV730Config& m_config;
    TEvents m_events;
    QWidget* m_owner = nullptr;
    QString m_caption;
    TEditorRunner m_runEditor;
    TErrorReporter m_reportError;
    std::vector<std::unique_ptr<TRow>> m_rows;
    TImageColumnItems m_typeItems;
    bool m_deletions = false;
    QString m_controllerName;
    QString m_selfDescription;
    TDateTime m_loadTime;
};
