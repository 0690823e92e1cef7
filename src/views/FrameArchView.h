#pragma once

#include "ArchViewData.h"

#include <QAbstractTableModel>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QTableView;
class QTreeView;
class TV730Config;

// The grid of the archive frame: row 0 the stamp headers, column 0 the
// captions, as the data draws them in either mode.
class TArchGridModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TArchGridModel(TArchViewData& data, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // After the data changed its rows or columns.
    void Relayout();

private:
    TArchViewData& m_data;
};

// The events list: time, device, event and the hidden state.
class TArchEventsModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TArchEventsModel(TArchViewData& data, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void Relayout();

private:
    TArchViewData& m_data;
};

// The archive frame: measurements in a grid over their stamps, events in a
// list below, with copying, device search and saving.
class TframeArchView final : public QWidget
{
    Q_OBJECT

public:
    TframeArchView(QWidget* owner, TV730Config& config);

    TArchViewData& Data() { return m_data; }
    TArchGridModel* GridModel() const { return m_gridModel; }
    TArchEventsModel* EventsModel() const { return m_eventsModel; }

    void SetCompletenessMode(bool on);
    void SetEmptyCaption(const QString& caption);
    // Shows the caption in place of the grid (the completeness window's
    // "loading" text); false shows the grid again.
    void ShowPanelText(const QString& text, bool on);

    // The selected value cells; all cells from (1, 1) when nothing is.
    TCellRange SelectedRange() const;
    void SelectCell(int column, int row);
    void CopySelection(bool withHeaders);
    void CopyDeviceName();
    void SearchDevice();
    void SaveWithDialog();
    // ".xls" writes a workbook of the grid, any other name the text table.
    void SaveToFile(const QString& fileName);

    QLabel* pnlArchView;
    QSplitter* spltArchView;
    QTableView* grdMeasurements;
    QTreeView* tlEvents;
    QMenu* mnuArchive;
    QAction* mnuCopy;
    QAction* mnuCopyWithHeaders;
    QAction* mnuDevNameCopy;
    QAction* mnuDevSearch;
    QAction* mnuSave;

private:
    void updateLayout();
    bool askRetry(std::exception& error, const QString& context);

    TArchViewData m_data;
    TArchGridModel* m_gridModel;
    TArchEventsModel* m_eventsModel;
    QString m_emptyCaption;
    bool m_panelTextShown = false;
    int m_rightClickRow = -1;
};

// The grid as a workbook: the three header lines, the captions and the cells.
void SaveArchGridWorkbook(TArchViewData& data, const QString& fileName);
