/*
 * Shows the relay meters in a grid and switches the chosen rows on or off from its context menu.
 * The commands go to the control object reached through the model; the window itself only holds
 * the widgets and the result of the first load. The request lifetime can be edited in the spin box
 * and in the hidden inspector, both working on the same control, whose TtlChanged event brings the
 * spin box back in line. The constructor connects these callbacks first and loads afterwards, and
 * the destructor undoes them. Closing is refused while the control is busy.
 */
#include "FormPowerControl.h"

#include "ChildCloseBoxes.h"
#include "ColumnFit.h"
#include "FrameV730PropertiesUnit.h"
#include "Globalv.h"
#include "HeaderPanel.h"
#include "PowerControlModel.h"
#include "V730ErrorBox.h"
#include "V730PropertyList.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

// The model, the header and the menu get this window as parent at once; the spin box, the grid,
// the tabs and the inspector get theirs when they are put into a layout or a tab below.
// m_separator is not in this list and is set in the body, before its first use.
TfrmPowerControl::TfrmPowerControl(TV730Config& config, QWidget* owner)
    : QWidget(owner),
      m_model(new TPowerControlModel(config, this)),
      m_header(new THeaderPanel(this)),
      m_ttl(new QSpinBox),
      m_grid(new QTableView),
      m_settings(new QTabWidget),
      m_inspector(new TframeProperties),
      m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("frmPowerControl"));
    setWindowTitle(QStringLiteral("Управление нагрузкой"));
    resize(820, 420);
    m_ttl->setObjectName(QStringLiteral("txtTTL"));
    // QSpinBox clamps what it is given. With its default top of 99 a lifetime of 1440 would be
    // shown as 99; with this range a value from 0 up is shown as it is.
    m_ttl->setRange(0, 2147483647);
    m_ttl->setValue(TPowerControl::kDefaultTtl);
    m_grid->setObjectName(QStringLiteral("tlDevices"));
    m_menu->setObjectName(QStringLiteral("mnuDevs"));

    auto* props = new QWidget;
    props->setObjectName(QStringLiteral("pnlProps"));
    auto* propsLayout = new QHBoxLayout(props);
    propsLayout->setContentsMargins(6, 4, 6, 4);
    propsLayout->addWidget(new QLabel(QStringLiteral("Максимальное время исполнения запроса:")));
    propsLayout->addWidget(m_ttl);
    propsLayout->addWidget(new QLabel(QStringLiteral("мин.")));
    propsLayout->addStretch(1);

    m_grid->setModel(m_model);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_grid->horizontalHeader()->setStretchLastSection(true);

    // The same lifetime in an inspector, kept out of sight as a side pane.
    TPowerControl& control = m_model->Control();
    m_inspector->ShowPropertyList(&control.Properties());
    m_inspector->SetDividerPos(TframeProperties::kDividerPos + 50);
    m_settings->addTab(m_inspector, QStringLiteral("Настройки"));
    m_settings->hide();

    auto* body = new QHBoxLayout;
    body->addWidget(m_grid, 1);
    body->addWidget(m_settings);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_header);
    layout->addWidget(props);
    layout->addLayout(body, 1);

    QAction* on = m_menu->addAction(QStringLiteral("Включить"));
    on->setObjectName(QStringLiteral("mnuPowerOn"));
    QAction* off = m_menu->addAction(QStringLiteral("Выключить"));
    off->setObjectName(QStringLiteral("mnuPowerOff"));
    m_separator = m_menu->addSeparator();
    // Kept as the extended mode shows it; it opens nothing.
    QAction* log = m_menu->addAction(QStringLiteral("Журнал обмена"));
    log->setObjectName(QStringLiteral("mnuViewLog"));
    log->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    connect(on, &QAction::triggered, this, [this] { SwitchSelected(true); });
    connect(off, &QAction::triggered, this, [this] { SwitchSelected(false); });
    // For a scroll area the position comes in viewport coordinates, so the viewport maps it.
    // Mapped by the grid itself, the menu would open too high by the height of the column header.
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_menu->popup(m_grid->viewport()->mapToGlobal(at)); });

    // Set before Load(), so that what the first load reports already reaches the user.
    control.SetErrorReporter([this](const QString& context, std::exception& error) {
        ShowV730Error(this, error, context);
    });
    // Equal values are dropped, so a lifetime the control already has is not set a second time.
    connect(m_ttl, &QSpinBox::valueChanged, this, [this](int minutes) {
        if (m_model->Control().Ttl() != minutes)
            m_model->Control().SetTtl(minutes);
    });
    // The inspector edits the same lifetime: the spin follows it.
    control.Events().TtlChanged = [this] { showTtl(); };

    // A failed load does not stop the constructor: the result is only remembered, and
    // OpenPowerControl() asks for it through Loaded().
    m_loaded = control.Load();
    // ExclusiveMode is read once here for the separator, the log item and the id column; a window
    // already open does not follow a later change of it.
    m_separator->setVisible(ExclusiveMode);
    log->setVisible(ExclusiveMode);
    m_grid->setColumnHidden(TPowerControlModel::colId, !ExclusiveMode);
    FitColumnsToContents(*m_grid);
    showHeader();
}

TfrmPowerControl::~TfrmPowerControl()
{
    // The callback captures this window, while the child objects are deleted only by the base
    // destructor, after this class's own part has ended. It is therefore dropped first.
    m_model->Control().Events().TtlChanged = nullptr;
    // The inspector shows a list that belongs to the control, and both go away with the window's
    // children. Letting go of the list here keeps the inspector from holding it after the control
    // has gone.
    m_inspector->Clear();
}

QAction* TfrmPowerControl::Action(const QString& name) const
{
    // The names are the object names set in the constructor, such as mnuPowerOn; a name that no
    // action has gives null.
    return m_menu->findChild<QAction*>(name);
}

void TfrmPowerControl::showHeader()
{
    const TPowerControl& control = m_model->Control();
    m_header->SetDevName(control.ControllerName(), control.SelfDescription());
    m_header->SetUpdateTime(control.LoadTime());
    showTtl();
}

void TfrmPowerControl::showTtl()
{
    // Without the blocker, setValue() would run the valueChanged handler and write back to the
    // control. A lifetime of -5, for example, would be clamped to 0 by the spin box and then
    // stored over the original.
    const QSignalBlocker quiet(m_ttl);
    m_ttl->setValue(m_model->Control().Ttl());
}

QList<int> TfrmPowerControl::RowsToSwitch() const
{
    // The focus can differ from the selection: with row 3 alone selected and the focus moved to
    // row 5 by Ctrl and an arrow key, the result is row 5. With nothing selected the loop adds
    // nothing and the list is empty.
    const QModelIndexList selected = m_grid->selectionModel()->selectedRows();
    if (selected.size() == 1) {
        const QModelIndex current = m_grid->currentIndex();
        return current.isValid() ? QList<int>{current.row()} : QList<int>{};
    }
    QList<int> rows;
    for (const QModelIndex& index : selected)
        rows << index.row();
    return rows;
}

void TfrmPowerControl::SwitchSelected(bool on)
{
    m_model->Control().Switch(RowsToSwitch(), on);
}

void TfrmPowerControl::Refresh()
{
    m_model->Control().RefreshStates(true);
}

void TfrmPowerControl::Write()
{
    m_model->Control().Write();
}

void TfrmPowerControl::closeEvent(QCloseEvent* event)
{
    // The facade waits for the answer in a loop of its own: the window
    // must outlive it.
    if (m_model->Control().Busy()) {
        // The request to close is dropped, not postponed: the window stays until it is closed
        // again after the control has finished.
        event->ignore();
        return;
    }
    TChildCloseActions actions = BoxCloseActions(this, [this] { return m_model->Control().Write(); });
    if (MayCloseChildWindow(true, m_model->Control().Changed(), actions))
        event->accept();
    else
        event->ignore();
}

QWidget* OpenPowerControl()
{
    if (CurrentConfig == nullptr)
        return nullptr;
    auto* window = new TfrmPowerControl(*CurrentConfig);
    // The load has already run inside the constructor, so a failed window is deleted here before
    // anyone has seen it.
    if (!window->Loaded()) {
        delete window;
        return nullptr;
    }
    // From here on closing the window deletes it, so a caller must not use the pointer after that.
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}
