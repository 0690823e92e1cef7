/*
 * Shows a table of node update states above which a build number and a repeater flag can be
 * edited. The constructor has m_logic load the node ids, then RefreshStats fetches the states and
 * FillListView builds the rows from the node list. A header click sorts that list rather than the
 * tree and fills the rows anew. RefreshStats also resets the two input fields from m_logic, so
 * input not yet passed on by Write is replaced.
 */
#include "FormLumorRFStats.h"

#include "ChildWindows.h"
#include "DialogService.h"
#include "FormFileManager.h"
#include "Globalv.h"
#include "GridLinesDelegate.h"
#include "MessageBoxes.h"
#include "V730Config.h"
#include "V730ErrorBox.h"
#include "V730Exception.h"
#include "V730PlcProperties.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QColor kOddRowColor(0xE6, 0xE6, 0xE6);

// The header arrows: 0 down (descending), 1 up (ascending).
QIcon arrow(int image)
{
    QPixmap pixmap(10, 10);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(80, 80, 80));
    // Pixmap y grows downwards: the up arrow has its base at y 8 and its tip at y 2. An image
    // other than 1 gives the down arrow.
    const QPolygonF up({QPointF(1, 8), QPointF(9, 8), QPointF(5, 2)});
    const QPolygonF down({QPointF(1, 2), QPointF(9, 2), QPointF(5, 8)});
    painter.drawPolygon(image == 1 ? up : down);
    return QIcon(pixmap);
}

} // namespace

TFormLumorRFStatistics::TFormLumorRFStatistics(TV730Config& config, const QString& poolId, QWidget* parent)
    : QWidget(parent), m_logic(config, poolId)
{
    setObjectName(QStringLiteral("FormLumorRFStatistics"));
    setWindowTitle(m_logic.Caption());
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Номер сборки для загрузки в радиомодули узлов:"), this));
    editUpdateBuild = new QLineEdit(QStringLiteral("0"), this);
    editUpdateBuild->setMaximumWidth(120);
    top->addWidget(editUpdateBuild);
    chkbUpdateRepeaters = new QCheckBox(QStringLiteral("Разрешить обновление ретрансляторов"), this);
    top->addWidget(chkbUpdateRepeaters);
    top->addStretch();
    btnFWManager = new QPushButton(QStringLiteral("Образы прошивок"), this);
    top->addWidget(btnFWManager);
    layout->addLayout(top);

    UpdateStatsView = new QTreeWidget(this);
    UpdateStatsView->setObjectName(QStringLiteral("UpdateStatsView"));
    UpdateStatsView->setRootIsDecorated(false);
    UpdateStatsView->setSelectionBehavior(QAbstractItemView::SelectRows);
    UpdateStatsView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    UpdateStatsView->setUniformRowHeights(true);
    UpdateStatsView->setItemDelegate(new TGridLinesDelegate(UpdateStatsView));
    UpdateStatsView->setHeaderLabels({QStringLiteral("Узел сети"), QStringLiteral("Тип узла"),
                                      QStringLiteral("Дата достоверизации"), QStringLiteral("Текущая версия"),
                                      QStringLiteral("Дата начала"), QStringLiteral("Дата окончания"),
                                      QStringLiteral("Состояние")});
    // Wide enough for a whole date under the usual fonts.
    const int widths[kUpdateColumnCount] = {150, 120, 160, 140, 150, 150, 220};
    for (int column = 0; column < kUpdateColumnCount; ++column)
        UpdateStatsView->header()->resizeSection(column, widths[column]);
    UpdateStatsView->header()->setSectionsClickable(true);
    // The direction is shown by the icons that UpdateStatsViewColumnClick sets, so Qt's own
    // indicator stays off.
    UpdateStatsView->header()->setSortIndicatorShown(false);
    layout->addWidget(UpdateStatsView, 1);

    connect(UpdateStatsView->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { UpdateStatsViewColumnClick(section); });
    connect(btnFWManager, &QPushButton::clicked, this, [this] { btnFWManagerClick(); });

    // RefreshStats reports a failed fetch itself; this handler covers a failure to load the node
    // ids. The window then still opens, with the build at 0 and an empty table.
    try {
        m_logic.LoadNodeIds();
        RefreshStats();
    } catch (const std::exception&) {
        showFailure();
    }
}

TFormLumorRFStatistics::~TFormLumorRFStatistics() = default;

void TFormLumorRFStatistics::showFailure()
{
    MessageBoxText(this, ApplicationTitle(), QStringLiteral("Ошибка загрузки статистики обновлений."), MB_OK);
}

void TFormLumorRFStatistics::ShowInFront()
{
    // Inside an MDI area the parent is the subwindow frame, and it is the frame that must be shown
    // and activated. Without one, the widget is a window of its own or sits in another parent.
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (frame == nullptr) {
        show();
        raise();
        return;
    }
    frame->show();
    if (QMdiArea* area = frame->mdiArea())
        area->setActiveSubWindow(frame);
    frame->raise();
}

void TFormLumorRFStatistics::RefreshStats()
{
    // The settings are set before the fetch, so they are shown even when the states cannot be
    // read.
    editUpdateBuild->setText(m_logic.UpdateBuildText());
    chkbUpdateRepeaters->setChecked(m_logic.UpdateRepeaters());
    // The abort has its own empty handler ahead of the general one: it brings no message, and the
    // rows the list holds by then are shown. Other failures show those rows too, but with the
    // message.
    try {
        m_logic.RefreshStats();
    } catch (const EVX730AbortUserExcetion&) {
    } catch (const std::exception&) {
        // The table is filled first because the message box holds up the code until it is closed.
        FillListView();
        showFailure();
        return;
    }
    FillListView();
}

void TFormLumorRFStatistics::FillListView()
{
    NodeUpdateStatusList_c& nodes = m_logic.Nodes();
    // With an empty list the function returns before the clear, so rows already on screen stay.
    if (nodes.Count() == 0)
        return;
    UpdateStatsView->clear();
    QList<QTreeWidgetItem*> items;
    for (int i = 0; i < nodes.Count(); ++i) {
        auto* item = new QTreeWidgetItem(nodes.GetItem(i)->RowTexts());
        // The index starts at 0, so the second, fourth and further even rows are shaded. This goes
        // by position, which keeps the stripes regular after a sort.
        if (i % 2 == 1)
            for (int column = 0; column < kUpdateColumnCount; ++column)
                item->setBackground(column, kOddRowColor);
        items.append(item);
    }
    // The items are added in one call, and the tree owns them from here on; the next clear deletes
    // them.
    UpdateStatsView->addTopLevelItems(items);
}

void TFormLumorRFStatistics::UpdateStatsViewColumnClick(int column)
{
    if (column < 0 || column >= kUpdateColumnCount)
        return;
    // The image of a column is -1 for no arrow, 0 for down and 1 for up. A first click gives 1
    // (ascending), a second 0 (descending), a third 1 again. The loop sets the other columns to
    // -1, so a column returned to later starts ascending.
    const bool ascending = m_headerImages[size_t(column)] != 1;
    for (int c = 0; c < kUpdateColumnCount; ++c) {
        m_headerImages[size_t(c)] = c == column ? (ascending ? 1 : 0) : -1;
        UpdateStatsView->headerItem()->setIcon(c, m_headerImages[size_t(c)] < 0 ? QIcon() : arrow(m_headerImages[size_t(c)]));
    }
    // Sort counts columns from 1, the header from 0: a click on section 0 is passed as 1.
    m_logic.Nodes().Sort(ascending, column + 1);
    FillListView();
}

void TFormLumorRFStatistics::Write()
{
    // A refused build or a failed save is told by the window itself, with
    // its own text (the range of the build, the failed save, the link's
    // error), so that the build and the flag are never taken for stored.
    try {
        m_logic.WriteSettings(editUpdateBuild->text(), chkbUpdateRepeaters->isChecked());
    } catch (std::exception& error) {
        ShowV730Error(this, error);
    }
}

QWidget* TFormLumorRFStatistics::btnFWManagerClick()
{
    auto* manager = new TfrmFileManager;
    ShowChildWindow(*manager);
    // The manager's constructor has already opened the root folder; this narrows the controller
    // side to the firmware folder, while the local side stays free.
    manager->SetControllerRoot(m_logic.FirmwareFolder());
    manager->setWindowTitle(QStringLiteral("Менеджер файлов с образами прошивок для модулей радиосети LumorRF"));
    return manager;
}

void RegisterLumorRFStatsWindow()
{
    ModelHost().RegisterChildWindow(
        TV730LumorRFUpdateStatsProperty::WindowClass(), [](TV730CustomProperty& property, QObject*) -> QObject* {
            auto* stats = dynamic_cast<TV730LumorRFUpdateStatsProperty*>(&property);
            // The property's own configuration comes first, and CurrentConfig serves when none is
            // found. A property of another class leaves stats null, and then no window is made
            // even if CurrentConfig is set.
            TV730Config* config = stats ? ConfigOf(stats->Root()) : nullptr;
            if (config == nullptr)
                config = CurrentConfig;
            if (stats == nullptr || config == nullptr)
                return nullptr;
            auto* window = new TFormLumorRFStatistics(*config, stats->ModuleName());
            ShowChildWindow(*window);
            return window;
        });
}
