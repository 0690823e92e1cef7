#pragma once

#include "Global.h"
#include "RIMMapModel.h"
#include "RIMTopologyEditor.h"
#include "V730ModelHost.h"

#include <QWidget>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QTimer;
class TRIMMapPreview;
class TRIMMapView;
class QTableView;
class TRIMAddressGridModel;
class QLabel;
class QMenu;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QTreeView;

// The MDI child in which the power-line network of the meters on one RIM
// concentrator is shown and written back: the device list beside the area of
// the group/address grid, and the tabs of the topology tree (routes, relay
// nodes, repeaters) and of the map. Its logic is TRIMTopologyEditor; the
// widget forwards clicks and shows the lists' models.
class TfrmRIMTopology final : public QWidget, public IV730ChildWindow, public IChildFormCommands
{
public:
    TfrmRIMTopology(TV730Config& config, bool readOnly, const QString& propertyKey, const QString& objectPath,
                    QWidget* parent = nullptr);
    ~TfrmRIMTopology() override;

    TRIMTopologyEditor& Editor() { return m_editor; }
    TRIMMapModel& Map() { return m_map; }
    // False when the first load failed: the window closes at once.
    bool Loaded() const { return m_loaded; }

    // IV730ChildWindow
    void SetCaption(const QString& caption) override;
    void ShowInFront() override;
    IChildFormCommands* Commands() override { return this; }

    // IChildFormCommands: Refresh reads the topology again (discarding
    // unsaved changes) and closes the window when its file is gone; Write
    // stores it.
    void Refresh() override;
    void Write() override;
    void SaveAs(TChildSaveFormat) override {}
    void Print() override {}
    void Preview() override {}

    QToolBar* pnlFile;
    QAction* actSaveToFile;
    QAction* actLoadFromFile;
    QAction* actRefresh;
    QTableView* grdAddressMap;
    QLabel* pnlDev;
    QTreeView* tlDev;
    QTabWidget* pgTopology;
    QWidget* tshTree;
    QWidget* tshMap;
    QTreeView* tlRouteUp;
    QTreeView* tlRouteDown;
    QTreeView* tlNodeUp;
    QTreeView* tlNodeDown;
    QTreeView* tlRepeater;
    QStatusBar* pnlStatus;
    QLabel* pnlStatusFile;
    QGroupBox* grpView;
    QComboBox* cmbMapRoute;
    QComboBox* cmbMapIndex;
    QComboBox* cmbMapPhase;
    QCheckBox* chkLoadMap;
    TRIMMapPreview* imgPreview;
    QLabel* pnlMapSelection;
    TRIMMapView* pnlMap;
    QTimer* tmrPreview;
    QMenu* mnuMap;
    QMenu* mnuMapBack;
    QMenu* mnuAddresses;
    QMenu* mnuDev;
    QMenu* mnuRoute;
    QMenu* mnuNode;
    QAction* mnuRemoveDevice;
    QAction* mnuCheckConnection;
    QAction* mnuCheckRefresh;
    QAction* mnuImport;
    QAction* mnuExportExcel;

    // The toolbar commands.
    void actLoadFromFileClick();
    void actSaveToFileClick();
    void actRefreshClick();
    // The map's background menu.
    void mnuLoadMapClick();
    void mnuSaveMapClick();
    void RestartPreviewTimer();
    // "Импорт из МКС..." and "Экспорт в Excel".
    void mnuLoadFromXLSClick();
    void mnuExportExcelClick();

private:
    void FormCreate();
    void buildLayout();
    void buildMenus();
    void bindViews();
    // Puts the views' current rows where the lists have them and shows the
    // header.
    void syncViews();
    void updateDeviceColumns();
    void popup(QMenu& menu, QWidget& view, const QPoint& position);
    // Each item of the route, node and repeater commands runs its command;
    // a popup enables the items whose check passes.
    void bindCommands();
    void enableItems(QMenu& menu);
    // The device selection changed: the grid's marks, selection kind and
    // scrolling follow.
    void tlDevSelectedCountChange();

    QWidget* buildMapTab();
    void bindMap();
    void fillMapChoices();
    void mapPopup(const QPoint& global, bool onObject);
    void updatePreview();
    bool eventFilter(QObject* watched, QEvent* event) override;

    TRIMTopologyEditor m_editor;
    // Goes before the editor whose hooks it fills.
    TRIMMapModel m_map {m_editor};
    QPoint m_dragStart;
    TRIMAddressGridModel* m_grid = nullptr;
    bool m_loaded = false;
};
