#pragma once

#include "Global.h"
#include "RIMTopologyEditor.h"
#include "V730ModelHost.h"

#include <QWidget>

class QAction;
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
    QMenu* mnuAddresses;
    QMenu* mnuDev;
    QMenu* mnuRoute;
    QMenu* mnuNode;
    QAction* mnuRemoveDevice;
    QAction* mnuCheckConnection;
    QAction* mnuCheckRefresh;
    QAction* mnuImport;

    // The toolbar commands.
    void actLoadFromFileClick();
    void actSaveToFileClick();
    void actRefreshClick();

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

    TRIMTopologyEditor m_editor;
    TRIMAddressGridModel* m_grid = nullptr;
    bool m_loaded = false;
};
