#pragma once

#include "Global.h"

#include <QWidget>

class QAction;
class QMenu;
class QSpinBox;
class QTableView;
class QTabWidget;
class THeaderPanel;
class TPowerControlModel;
class TV730Config;
class TframeProperties;

// "Управление нагрузкой": the relay meters with their states, switched on
// and off from the grid's menu, and the requests' lifetime.
class TfrmPowerControl final : public QWidget, public IChildFormCommands
{
    Q_OBJECT

public:
    explicit TfrmPowerControl(TV730Config& config, QWidget* owner = nullptr);
    ~TfrmPowerControl() override;

    // False when the first load failed.
    bool Loaded() const { return m_loaded; }
    TPowerControlModel& Model() const { return *m_model; }
    QTableView* tlDevices() const { return m_grid; }
    QSpinBox* txtTTL() const { return m_ttl; }
    // The side pane's inspector of the same lifetime.
    TframeProperties* Inspector() const { return m_inspector; }
    THeaderPanel* pnlTop() const { return m_header; }
    QMenu* mnuDevs() const { return m_menu; }
    QAction* Action(const QString& name) const;

    // The rows to switch: the focused row when one row is selected, else the
    // selected rows in the order they were selected.
    QList<int> RowsToSwitch() const;
    void SwitchSelected(bool on);

    // IChildFormCommands
    void Refresh() override;
    void Write() override;
    void SaveAs(TChildSaveFormat) override {}
    void Print() override {}
    void Preview() override {}

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showHeader();
    void showTtl();

    TPowerControlModel* m_model;
    THeaderPanel* m_header;
    QSpinBox* m_ttl;
    QTableView* m_grid;
    QTabWidget* m_settings;
    TframeProperties* m_inspector;
    QMenu* m_menu;
    QAction* m_separator;
    bool m_loaded = false;
};

// The window registry's opener: a window of the current configuration, or
// null when there is none or its first load failed.
QWidget* OpenPowerControl();
