#pragma once

#include "Global.h"
#include "LumorRFStatistics.h"
#include "V730ModelHost.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class TV730Config;

// "Статистика обновлений ПО радиомодулей.": the firmware update of the radio
// modules of one Lumor RF pool, node by node, with the build to load and
// whether repeaters may be updated. One window per pool (the model host
// keeps them by the pool's Id).
class TFormLumorRFStatistics final : public QWidget, public IV730ChildWindow, public IChildFormCommands
{
    Q_OBJECT

public:
    // Raises "FormLumorRFStats: Invalid configuration Id." for a pool the
    // configuration does not have.
    TFormLumorRFStatistics(TV730Config& config, const QString& poolId, QWidget* parent = nullptr);
    ~TFormLumorRFStatistics() override;

    TLumorRFStatsLogic& Logic() { return m_logic; }

    // IV730ChildWindow
    void SetCaption(const QString& caption) override { setWindowTitle(caption); }
    void ShowInFront() override;
    IChildFormCommands* Commands() override { return this; }

    // IChildFormCommands
    void Refresh() override { RefreshStats(); }
    // Raises for the main window, which shows it.
    void Write() override;
    void SaveAs(TChildSaveFormat) override {}
    void Print() override {}
    void Preview() override {}

    void RefreshStats();
    void FillListView();
    // The header's arrow decides the direction: none or down sorts
    // ascending, up descending.
    void UpdateStatsViewColumnClick(int column);
    // Opens the file manager on the folder of firmware images.
    QWidget* btnFWManagerClick();
    // The arrow of a column: -1 none, 0 descending, 1 ascending.
    int HeaderImage(int column) const { return m_headerImages[size_t(column)]; }

    QLineEdit* editUpdateBuild;
    QCheckBox* chkbUpdateRepeaters;
    QPushButton* btnFWManager;
    QTreeWidget* UpdateStatsView;

    QSize sizeHint() const override { return {1040, 480}; }

private:
    void showFailure();

    TLumorRFStatsLogic m_logic;
    std::array<int, kUpdateColumnCount> m_headerImages{-1, -1, -1, -1, -1, -1, -1};
};

// Registers the window with the model host: the pools' update-statistics
// property opens it by the pool's Id.
void RegisterLumorRFStatsWindow();
