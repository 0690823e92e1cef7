#pragma once

#include "ColumnFillers.h"
#include "V730PropertyList.h"

#include <QAbstractItemModel>
#include <QColor>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class TDeviceInfo;
class TV730Config;
class TV730CustomProperty;

// The rows of the device list window: one row per device of the
// configuration with its working copy, edited here and written into the
// configuration only by Write. The window shows it in a flat tree view and
// keeps only the widgets' share.
class TDeviceListModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum TColumn
    {
        colOrder,
        colEnabled,
        colDescription,
        colType,
        colTypeDescription,
        colNetAddress,
        colSerialNumber,
        colPLCAddress,
        colKtt,
        colKtn,
        colLinkName,
        colState,
        colReadOnly,
        colId,
        kColumnCount
    };
    // Extra roles of the cells.
    enum TRole
    {
        // The cell's raw value (the type's id, the port's path).
        RawValueRole = Qt::UserRole + 1,
        // True for a row not yet written.
        NewRowRole,
        // The exchange state's code (the hidden code column).
        StateCodeRole,
    };

    // How a cell is painted beyond its font: an invalid colour leaves the
    // grid's own.
    struct TCellColours
    {
        QColor Background;
        QColor Text;
    };
    // Tells the user why a load or a write failed (the context first).
    using TErrorReporter = std::function<void(const QString& context, const std::exception& error)>;

    explicit TDeviceListModel(TV730Config& config, QObject* parent = nullptr);
    ~TDeviceListModel() override;

    void SetErrorReporter(TErrorReporter reporter) { m_errorReporter = std::move(reporter); }

    // Reads the devices again, dropping the edits; false (after the error
    // report) when the configuration could not be read, leaving no rows.
    bool Load(bool reload);
    // Forgets what was read from the controller and loads again.
    bool Refresh();
    // Writes the rows into the configuration and saves it; false after the
    // error report, with the edits kept.
    bool Write();

    bool Modified() const { return m_modified; }
    void SetModified(bool modified);

    bool CanEditCell(int row, int column) const;
    // A selected row shows its colour in its text, so that the selection
    // stays visible; a property's error colour shows only on a row that is
    // neither selected nor focused.
    TCellColours CellColours(const QModelIndex& index, bool selected, bool focusedRow) const;
    // The exchange state of a row as read from the controller: its text, its
    // code and its colour category (0 none, 1 to 3 the signal states).
    void SetRowState(int row, const QString& text, const QString& code, int category);
    // A data restore of the row's device is pending on the controller: the
    // state cell says so.
    void SetRowRestore(int row, bool pending);
    bool RowRestore(int row) const;
    bool IsColumnVisible(int column) const;
    static QString ColumnPropertyName(int column);

    // Row commands of the popup menu; each marks the window modified.
    int AddRow();
    // count rows of the type, each taking the values and the ticked signals
    // of the template; false for a type nobody describes.
    bool AddRows(const QString& typeId, int count, TDeviceInfo& pattern);
    void DeleteRows(const QList<int>& rows);
    // Lines of the text down the column from the row; false in a column that
    // takes no pasted values.
    bool Paste(int column, int fromRow, const QString& text);
    static bool CanPasteInto(int column);
    void SetPoll(const QList<int>& rows, bool enabled);
    bool CanSetTypesByPattern(int focusedRow, const QList<int>& selected) const;
    void SetTypesByPattern(int focusedRow, const QList<int>& selected);
    void ChangeRowType(int row, const QString& typeId);
    // The next row after the start whose name or serial number holds the
    // text (any case), wrapping around; -1 when none does.
    int Find(const QString& text, int startRow) const;

    bool IsSelf(int row) const;
    TDeviceInfo* RowInfo(int row) const;
    // Frees the signal records of every row but the shown ones, their ticks
    // kept: a row makes them again when it is shown.
    void ReleaseTagInfoExcept(const QList<int>& shown);
    // The kept snapshot of the port every row shares, and whether it is a
    // modem pool entry ("plc"); null when they share none.
    TV730PropertyList* CommonPortProperties(const QList<int>& rows, bool& isModem) const;
    const TImageColumnItems& TypeItems() const { return m_typeItems; }
    const TImageColumnItems& PortItems() const { return m_portItems; }
    // The ports that the row's device type may use.
    TImageColumnItems PortChoices(int row);
    // The description of the row's port; empty when the port has none.
    QString PortDescription(int row) const;

    // The side frames show row data: they must let go of it before it is
    // freed, and refresh when it changed.
    std::function<void()> OnBeforeRowDataFreed;
    std::function<void()> OnFramesChanged;
    std::function<void()> OnPortChanged;

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct TRow;

    void clearRows();
    void fillRows();
    void attach(TRow& row);
    void fillPropertyCells(TRow& row);
    void onPropertyChange(TRow& row, TV730CustomProperty& property);
    void renumber();
    int rowOf(const TRow& row) const;
    QString displayText(const TRow& row, int column) const;
    QColor rowColour(const TRow& row) const;
    bool hasPropertyError(const TRow& row, int column) const;
    bool setCell(int row, int column, const QString& text);
    void notifyFrames();
    void markRemovedTags(const QString& id, const QString& oldType, const QString& newType);

    TV730Config& m_config;
    std::vector<std::unique_ptr<TRow>> m_rows;
    TImageColumnItems m_typeItems;
    TImageColumnItems m_portItems;
    std::map<QString, QString> m_selfTypes;
    QStringList m_deletedIds;
    TTempPropsList m_linkSnapshot;
    TTempPropsList m_plcSnapshot;
    std::map<QString, QString> m_pathDescriptions;
    bool m_modified = false;
    TErrorReporter m_errorReporter;
};
