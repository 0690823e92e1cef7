#pragma once

#include "Global.h"
#include "PlcStatisicsLogic.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QWidget>

#include <unordered_map>

class QAction;
class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QTimeEdit;
class QToolBar;
class QTreeView;
class THeaderPanel;
class TV730Config;

// The colour of a number in the settings file's form: red in the low byte.
QColor SettingsNumberToColor(quint32 number);
quint32 ColorToSettingsNumber(const QColor& color);

// The rows of the statistics as a tree model: a cell's text, its state
// image, the odd-row colour and the looks the row's text attributes give.
class TPlcStatsTreeModel final : public QAbstractItemModel
{
    Q_OBJECT

public:
    TPlcStatsTreeModel(TPlcStatisicsLogic& logic, QObject* parent = nullptr);

    // Around every change of the logic's rows: frozen, the model shows no
    // rows.
    void Freeze();
    void Thaw();

    TPlcStatsRow* RowOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const TPlcStatsRow* row, int column) const;
    void SetOddColor(const QColor& color);
    const QColor& OddColor() const { return m_oddColor; }
    // "Время жизни" shown: rows of life time 0 turn pink.
    void SetLifeTimeShown(bool shown);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The state pictures 0..5.
    static QIcon StateIcon(int image);

private:
    const std::vector<std::unique_ptr<TPlcStatsRow>>& childrenOf(const TPlcStatsRow* row) const;

    TPlcStatisicsLogic& m_logic;
    std::unordered_map<const TPlcStatsRow*, int> m_position;
    std::unordered_map<const TPlcStatsRow*, int> m_absolute;
    QColor m_oddColor;
    bool m_lifeTimeShown = true;
    bool m_frozen = false;
};

// "Статистика модемов": what the modem pools report of the meters' modems,
// compared with the configuration, as a list or a relay tree.
class TfrmPlcStatisics final : public QWidget, public IChildFormCommands
{
    Q_OBJECT

public:
    explicit TfrmPlcStatisics(TV730Config& config, QWidget* parent = nullptr);
    ~TfrmPlcStatisics() override;

    // False when the first load of the current values failed: the window
    // is then closed at once.
    bool Loaded() const { return m_loaded; }
    TPlcStatisicsLogic& Logic() { return m_logic; }
    TPlcStatsTreeModel* Model() const { return m_model; }

    // IChildFormCommands
    void Refresh() override;
    void Write() override;
    void SaveAs(TChildSaveFormat) override {}
    void Print() override {}
    void Preview() override {}

    void cmbModeChange();
    void cmbViewChange();
    void chkTreeViewClick();
    void btnPeriodApplyClick();
    void mnuOpenFileClick();
    void mnuStatsPopup();
    void mnuAddClick();
    void mnuFindClick();
    void mnuFindNextClick();
    void mnuExportExcelClick();
    void btnColorClick();
    void mnuCopyRSClick();
    void mnuViewColumnsTestClick(int column, bool visible);

    THeaderPanel* pnlTop;
    QComboBox* cmbView;
    QCheckBox* chkTreeView;
    QComboBox* cmbMode;
    QLabel* lblPeriod;
    QPushButton* cmbPeriod;
    QFrame* pnlPeriod;
    QCalendarWidget* deFrom;
    QCalendarWidget* deTo;
    QTimeEdit* teFrom;
    QTimeEdit* teTo;
    QPushButton* btnPeriodApply;
    QTreeView* tlStats;
    QLabel* pnlBottomTotal;
    QLabel* pnlBottomOK;
    QLabel* pnlBottomCfg;
    QLabel* pnlBottomTable;
    QLabel* pnlBottomDouble;
    QLabel* pnlBottomNew;
    QToolBar* tbFile;
    QAction* mnuOpenFile;
    QMenu* mnuStats;
    QAction* mnuAdd;
    QAction* mnuFind;
    QAction* mnuFindNext;
    QAction* mnuExportExcel;
    QAction* mnuColor;
    QAction* mnuCopyRS;
    QMenu* mnuViewColumns;
    QAction* mnuReceived;
    QAction* mnuSent;

    QSize sizeHint() const override { return {980, 560}; }

private:
    void rebuild(const std::function<void()>& change);
    void showPeriod();
    void periodDisplay();
    void afterFill();
    void setViewQuietly(int view);
    std::vector<TPlcStatsRow*> selectedRows() const;
    void findText();
    QList<int> visibleColumns() const;

    TV730Config& m_config;
    TPlcStatisicsLogic m_logic;
    TPlcStatsTreeModel* m_model;
    bool m_loaded = false;
    bool m_customised = false;
    bool m_firstPeriod = true;
    bool m_settingView = false;
};

// The window's factory for the main window's registry: null when there is
// no configuration or the first load failed.
QWidget* CreatePlcStatisicsWindow(const QString& caption);
