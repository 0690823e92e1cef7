#pragma once

#include "ColumnFillers.h"
#include "DateUtils.h"
#include "RowListEvents.h"
#include "V730PropertyList.h"

#include <QString>
#include <QStringList>

#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class TV730Config;
class TV730CustomModel;
class TV730CustomProperty;
class TV730TypedDynList;
class TV730TypedDynListNode;

// The cells of a row of a typed-list window.
enum class TTypedListColumn : int
{
    Order,
    Enabled,
    Description,
    Type,
    Port,
    OriginType,
    ReadOnly,
    Id,
    New,
    EmptyConfig,
};
inline constexpr int kTypedListColumnCount = 10;

// What one window of the family edits and how it differs from the others.
struct TTypedListTraits
{
    // The stem of the grid's column names ("colSyncs"): a column named by
    // the stem and a parameter name mirrors that row parameter.
    QString Stem;
    // "Источник " and the row's number names a new row.
    QString NamePrefix;
    // The caption of the Enabled column.
    QString EnabledCaption = QStringLiteral("Активно");
    QString WriteFailureText;
    std::function<TV730TypedDynList*(TV730Config&)> List;
    // The columns in display order.
    std::vector<TTypedListColumn> Columns;
    // The user picks a row's type (else every new row takes the first type).
    bool ChoosesType = true;
    // The "Порт" column mirrors "linkname", and a "Порт" tab shows the
    // saved copy of that link's parameters.
    bool HasPort = false;
    // A changed type stamps "changetime" and keeps the values of the
    // parameters both types have.
    bool StampsChangeTime = true;
    bool KeepsSameNamedValues = true;
    // The ports trim the type only when writing and draw an untrimmed one;
    // they draw no parameter marks and order a row without a number by its
    // position.
    bool TrimsTypeForDrawing = true;
    bool DrawsParameterMarks = true;
    bool OrdersByPositionFallback = false;
    // The parameters the "Порт" column mirrors: the first of them a row has.
    QStringList PortNames = {QStringLiteral("linkname")};
    // A "Связаный порт" tab shows the saved copy of the link "linkname2"
    // names, beside the first port's.
    bool HasLinkedPort = false;
    // A task reference hides its dependent while it names another task.
    bool HidesReferencedDependents = false;
    // Whether Add counts as a change. Where it does not, the new row reaches
    // the list only once a type is chosen for it, and that choice counts.
    bool ModifiedByAdd = true;
    // Outside the read-only rule every column the row has is editable, with
    // or without parameters.
    bool EditsWithoutParameters = false;
    // After a good save the rows are read again from the model objects,
    // which Write changed.
    bool ReloadsAfterWrite = false;
    // Run before and after the rows are filled (lists read there spare the
    // first parameter editor a wait).
    std::function<void(TV730Config&, TV730TypedDynList&)> BeforeFill;
    std::function<void(TV730Config&, TV730TypedDynList&)> AfterFill;
    // Just before a row's parameters reach its node; a refusal passes on.
    std::function<void(TV730TypedDynListNode& node, TV730PropertyList& parameters)> BeforeAssign;
};

TTypedListTraits SyncListTraits();
TTypedListTraits AccountListTraits();
TTypedListTraits LinkListTraits();
TTypedListTraits ExportListTraits();
TTypedListTraits PlcIIListTraits();

// How a cell is drawn beyond its text.
struct TTypedListCellLook
{
    enum TShade
    {
        NoShade,
        Disabled,   // the system's 3D-light colour
        Highlight,  // the program's highlight colour
    };
    QString Text;
    bool Bold = false;
    bool GreyText = false;
    // In a selected row the shade colours the text instead.
    TShade Shade = NoShade;
    bool ShadeAsText = false;
};

// The working copies of a typed-list window: one row per node of the list
// with its cells and its own parameter list, the Ids of deleted stored
// nodes and the modified flag. Nothing reaches the model before Write, and
// every edit Write would store sets the flag.
class TTypedListEditor
{
public:
    // Tells the grid what changed; each is optional.
    struct TEvents : TRowListEvents
    {
        // The focused row's parameters (or port copy) must be shown again.
        std::function<void()> ParametersChanged;
        // Before a parameter list that may be on view is freed.
        std::function<void()> BeforeParametersFreed;
    };
    using TErrorReporter = std::function<void(const QString& context, std::exception& error)>;

    TTypedListEditor(TV730Config& config, TTypedListTraits traits);
    ~TTypedListEditor();
    TTypedListEditor(const TTypedListEditor&) = delete;
    TTypedListEditor& operator=(const TTypedListEditor&) = delete;

    const TTypedListTraits& Traits() const { return m_traits; }
    TEvents& Events() { return m_events; }
    void SetErrorReporter(TErrorReporter reporter) { m_errorReporter = std::move(reporter); }

    // Reads the rows again from the model objects, dropping every edit;
    // false (after the error report) leaves no rows.
    bool Load();
    // Undo: the model objects as they stand, without reading them again.
    bool Undo() { return Load(); }
    // Forgets what was read from the controller and loads; the row to focus
    // afterwards (the one with the number focused before, else the first), or
    // -1 without rows.
    int Refresh(int focusedRow);
    void Clear();
    // Writes the rows into the model and saves the configuration; false
    // after the failure report, with the rows and the modified flag kept.
    // Refusals of the nodes before the save pass on.
    bool Write();

    // The new row.
    int Add();
    // The type picked for a row: an empty code deletes the row as Delete
    // does; a code no type has changes nothing.
    void ChooseType(int row, const QString& code);
    bool CanEdit(int row, TTypedListColumn column) const;
    // A cell the user edited; the Type column goes through ChooseType.
    void SetCell(int row, TTypedListColumn column, const QString& text);
    // False for a read-only row.
    bool Delete(int row);

    int RowCount() const { return int(m_rows.size()); }
    QString Cell(int row, TTypedListColumn column) const;
    TV730PropertyList* Parameters(int row) const;
    // The saved copy of the link the row's first port parameter names, or
    // null.
    TV730PropertyList* PortParameters(int row) const;
    // The saved copy of the link "linkname2" names, only beside a first
    // port; else null.
    TV730PropertyList* LinkedPortParameters(int row) const;
    // The row's first port parameter, or null.
    TV730CustomProperty* PortParameter(int row) const;
    // The row to focus after a reload: the one numbered as the focused row
    // was before (its № cell), else the first; -1 without rows.
    int RowNumbered(int number) const;
    bool IsNew(int row) const { return Cell(row, TTypedListColumn::New) == QLatin1String("1"); }
    TTypedListCellLook Look(int row, TTypedListColumn column, bool selected, bool focused) const;
    // The mirroring column's parameter name, empty for a structural column.
    QString ColumnName(TTypedListColumn column) const;

    // Whether the last load went through.
    bool Loaded() const { return m_loaded; }
    bool Modified() const { return m_modified; }
    const QStringList& DeletedIds() const { return m_deletedIds; }
    const TImageColumnItems& TypeItems() const { return m_typeItems; }
    const TImageColumnItems& PortItems() const { return m_portItems; }
    // "<controller> - <own device>" and the time of the last load.
    const QString& ControllerName() const { return m_controllerName; }
    const QString& SelfDescription() const { return m_selfDescription; }
    TDateTime LoadTime() const { return m_loadTime; }

private:
    struct TRow;

    TV730TypedDynList& list() const;
    TV730CustomModel* findModel(const QString& code) const;
    bool load(const QString& failureContext);
    void fillRows();
    TV730CustomProperty* firstPort(const TRow& row) const;
    TV730PropertyList* portCopyOf(const TV730CustomProperty* reference) const;
    void showReferenceDependent(const TRow& row, TV730CustomProperty& reference);
    void setParameters(TRow& row, std::unique_ptr<TV730PropertyList> parameters);
    void onParameterChange(TRow& row, TV730CustomProperty& property);
    TV730CustomProperty* mirroredParameter(const TRow& row, TTypedListColumn column) const;
    int rowOf(const TRow& row) const;
    void removeRow(int row);
    void clearRows();
    QString typeText(const TRow& row) const;
    void notifyParameters();
    void watchPortCopies();

    TV730Config& m_config;
    TTypedListTraits m_traits;
    TEvents m_events;
    TErrorReporter m_errorReporter;
    std::vector<std::unique_ptr<TRow>> m_rows;
    QStringList m_deletedIds;
    TTempPropsList m_portCopies;
    TImageColumnItems m_typeItems;
    TImageColumnItems m_portItems;
    QString m_controllerName;
    QString m_selfDescription;
    TDateTime m_loadTime;
    bool m_loaded = false;
    bool m_modified = false;
};
