#pragma once

#include "Global.h"

#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class THeaderPanel;
class TDeviceListDelegate;
class QMenu;
class QSplitter;
class QTabWidget;
class QTimer;
class QTreeView;
class TDeviceListModel;
class TframeProperties;
class TframeTagsEdit;
class TImageColumnDelegate;
class TV730Config;
class TDeviceListServiceCommands;

// The devices of the configuration in a grid, with the properties, signals
// and port of the selected devices beside it. The rows are working copies
// that Write puts into the configuration.
class TfrmDeviceList final : public QWidget, public IChildFormCommands, public IWorkbookExport
{
    Q_OBJECT

public:
    TfrmDeviceList(TV730Config& config, QWidget* owner = nullptr);
    ~TfrmDeviceList() override;

    // False when the first load failed (the window is then of no use).
    bool Loaded() const { return m_loaded; }
    TDeviceListModel* Model() const { return m_model; }

    QTreeView* tlDevices() const { return m_grid; }
    QTabWidget* pgBuildData() const { return m_pages; }
    TframeProperties* DeviceProperties() const { return m_deviceProperties; }
    TframeTagsEdit* Tags() const { return m_tags; }
    TframeProperties* PortProperties() const { return m_portProperties; }
    THeaderPanel* pnlTop() const { return m_header; }
    QLabel* pnlDevName() const;
    QLabel* pnlUpdateTime() const;
    TDeviceListDelegate* CellDelegate() const { return m_cellDelegate; }
    QMenu* mnuDevices() const { return m_menu; }
    QAction* Action(const QString& name) const;

    // IChildFormCommands
    void Refresh() override;
    void Write() override;
    // The Excel kind exports the grid through the save dialog; the others
    // do nothing.
    void SaveAs(TChildSaveFormat format) override;
    void Print() override {}
    void Preview() override {}

    // The grid's selection, in row order; the focused row or -1.
    QList<int> SelectedRows() const;
    int FocusedRow() const;
    // Shows the selected rows in the side frames (after the selection timer).
    void RefreshFrames();

    void AddOne();
    void AddMany();
    void DeleteSelected();
    void PasteFromClipboard();
    void Undo();
    void SelectAll();
    void FindFirst();
    void FindNext();
    void SetTypes();

    // The commands on the controller behind the popup's service items.
    TDeviceListServiceCommands& ServiceCommands() const { return *m_service; }
    void ReadExchangeState(bool reload);
    // The grid into the workbook without a dialog; false when it was not
    // written.
    bool ExportToXlsx(const QString& path) override;
    void ExportWithDialog();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenu();
    void buildServiceMenu();
    void updateMenu();
    void afterLoad(bool loaded, bool reload);
    void showPortProperties(const QList<int>& rows);
    void focusRow(int row);
    void updateColumns();
    // Widens the grid's columns that cut a text of the rows; never narrows.
    void widenColumnsFor(int first, int last);
    void clearFrames();
    bool modified() const;

    TV730Config& m_config;
    TDeviceListModel* m_model;
    THeaderPanel* m_header;
    QSplitter* m_splitter;
    QTreeView* m_grid;
    QTabWidget* m_pages;
    QWidget* m_portTab;
    TframeProperties* m_deviceProperties;
    TframeTagsEdit* m_tags;
    TframeProperties* m_portProperties;
    TImageColumnDelegate* m_typeDelegate;
    TImageColumnDelegate* m_portDelegate;
    TDeviceListDelegate* m_cellDelegate;
    QTimer* m_selectionTimer;
    QMenu* m_menu;
    std::unique_ptr<TDeviceListServiceCommands> m_service;
    QString m_findText;
    bool m_loaded = false;
};
