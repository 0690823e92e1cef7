/*
 * Builds the topology window: an address grid, a device list, lists of routes, nodes and
 * repeaters, and a map, all wired to m_editor, m_grid and m_map. What the user selects goes down
 * through the handlers set in bindViews; the outcome comes back through syncViews, which moves the
 * current rows with signals blocked so that the two do not chase each other. Commands are one
 * TRIMCommand set reached from two sides, and each popup first tells the editor whether the lists
 * or the map asked. Map changes return through the callbacks set in bindMap, and the small preview
 * is redrawn later by a timer. The constructor's order matters: widgets, menus, connections, and
 * the first load last.
 */
#include "FormRIMTopology.h"

#include "MessageBoxes.h"
#include "RIMAddressGrid.h"
#include "RIMMapView.h"

#include "ExportUtilsUnit.h"
#include "FileDialogs.h"
#include "Globalv.h"
#include "V730ErrorBox.h"
#include "V730Exception.h"
#include "V730Global.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDrag>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// File dialog filters are pairs of caption and mask split by "|"; several masks in one pair are
// split by ";".
const QString kFileFilter = QStringLiteral("Файл конфигурации (*.xml)|*.xml");
// Four pairs: the first takes all three extensions at once, the others one each. mnuSaveMapClick
// picks the format from the suffix of the chosen name, not from the pair.
const QString kPictureFilter = QStringLiteral("Рисунки (*.jpg;*.jpeg;*.bmp)|*.jpg;*.jpeg;*.bmp|JPEG Image File (*.jpg)|*.jpg|"
                                              "JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp");
const QString kMapLoadContext = QStringLiteral("Не удалось выполнить загрузку карты.");

// Common setup of the six list views. The model is set before the columns are hidden, because the
// header has no columns to hide until then. The model stays owned by the caller.
QTreeView* newList(TRIMListModel& model, bool tree, bool header, QAbstractItemView::SelectionMode selection,
                   const QList<int>& hidden, QWidget* parent)
{
    auto* view = new QTreeView(parent);
    view->setModel(&model);
    view->setRootIsDecorated(tree);
    view->setHeaderHidden(!header);
    view->setSelectionMode(selection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Lets the view measure one row and reuse the height, so no row of these lists may be taller
    // than the others.
    view->setUniformRowHeights(true);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int column : hidden)
        view->setColumnHidden(column, true);
    view->header()->setStretchLastSection(true);
    return view;
}

// A captioned column of the topology tree tab.
QWidget* captioned(const QString& caption, QWidget* content, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(caption, box));
    // The three columns arrive without a parent; from here on the box owns them and deletes them
    // with the window.
    content->setParent(box);
    layout->addWidget(content, 1);
    return box;
}

// The cast is unchecked: the view must show a TRIMListModel directly, so putting a proxy model
// between them would break this and setCurrent. grdAddressMap has another model and must not come
// here.
TRIMListModel::TRow* rowOf(QTreeView* view, const QModelIndex& index)
{
    return static_cast<TRIMListModel*>(view->model())->RowOf(index);
}

// Shows the row that the lists hold as focused, or clears both the selection and the current row
// if the model has no index for it.
void setCurrent(QTreeView* view, TRIMListModel::TRow* row)
{
    auto* model = static_cast<TRIMListModel*>(view->model());
    // Without the blocker the handlers from bindViews would report this change to the lists as if
    // the user had made it, and that could lead back into syncViews.
    const QSignalBlocker blocker(view->selectionModel());
    const QModelIndex index = model->IndexOf(row, 0);
    if (index.isValid())
        view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        view->selectionModel()->clear();
    // The view hears of selection changes through the same blocked signals, so it has to be told
    // to repaint.
    view->viewport()->update();
}

} // namespace

// Everything is connected before FormCreate loads the topology, so that focus changes, map changes
// and errors during the first load already reach the window.
TfrmRIMTopology::TfrmRIMTopology(TV730Config& config, bool readOnly, const QString& propertyKey,
                                 const QString& objectPath, QWidget* parent)
    : QWidget(parent), m_editor(config, readOnly, propertyKey, objectPath)
{
    setObjectName(QStringLiteral("frmRIMTopology"));
    resize(862, 649);
    // Set first: the load in FormCreate can then report its errors in a box.
    m_editor.OnError = [this](std::exception& error) { ShowV730Error(this, error); };
    buildLayout();
    buildMenus();
    bindCommands();
    bindViews();
    bindMap();
    FormCreate();
}

// m_editor is a member and dies before the QWidget base deletes the child views, so a view left
// attached would still point at a list that is gone.
TfrmRIMTopology::~TfrmRIMTopology()
{
    // The views go before the models they show.
    for (QTreeView* view : {tlDev, tlRouteUp, tlRouteDown, tlNodeUp, tlNodeDown, tlRepeater})
        view->setModel(nullptr);
    // m_grid reads the config and the lists through m_editor, so the grid is detached for the same
    // reason.
    grdAddressMap->setModel(nullptr);
}

namespace {

// A grid cell: its background, outlined in black where a selected meter
// sits, and its text centred.
class TAddressCellDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        // A one pixel pen draws drawRect one pixel past the right and bottom edges. For a cell of
        // 30 by 20 the rectangle becomes 29 by 19 and its outline covers exactly 30 by 20, without
        // touching the neighbours.
        const QRect cell = option.rect.adjusted(0, 0, -1, -1);
        painter->fillRect(option.rect, index.data(Qt::BackgroundRole).value<QColor>());
        const bool outlined = index.data(TRIMAddressGridModel::OutlineRole).toBool();
        // The table's own grid is switched off, so the outline of an ordinary cell, in the window
        // colour, serves as the grid line.
        painter->setPen(outlined ? Qt::black : option.palette.color(QPalette::Window));
        painter->drawRect(cell);
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawText(option.rect, Qt::AlignCenter, index.data().toString());
        painter->restore();
    }
};

// Columns that hold a picture alone stay narrow.
void narrowImageColumn(QTreeView* view, int column)
{
    view->header()->resizeSection(column, 28);
}

} // namespace

// Creates the widgets from the outside in: toolbar, upper half with grid and devices, lower half
// with the tabs, status bar. newList attaches the models here, which bindViews relies on later.
void TfrmRIMTopology::buildLayout()
{
    TRIMTopologyLists& lists = m_editor.Lists();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    pnlFile = new QToolBar(this);
    actSaveToFile = pnlFile->addAction(QStringLiteral("Сохранить конфигурацию в файл"));
    actLoadFromFile = pnlFile->addAction(QStringLiteral("Загрузить конфигурацию из файла"));
    actRefresh = pnlFile->addAction(QStringLiteral("Обновить"));
    connect(actSaveToFile, &QAction::triggered, this, [this] { actSaveToFileClick(); });
    connect(actLoadFromFile, &QAction::triggered, this, [this] { actLoadFromFileClick(); });
    connect(actRefresh, &QAction::triggered, this, [this] { actRefreshClick(); });
    layout->addWidget(pnlFile);

    auto* halves = new QSplitter(Qt::Vertical, this);
    auto* upper = new QSplitter(Qt::Horizontal, halves);
    auto* addresses = new QWidget(upper);
    auto* addressLayout = new QVBoxLayout(addresses);
    addressLayout->setContentsMargins(0, 0, 0, 0);
    addressLayout->addWidget(new QLabel(QStringLiteral("Карта RFPLC-адресов:"), addresses));
    // The config is passed as a call, not as a reference, so the grid can ask m_editor for the one
    // in use.
    m_grid = new TRIMAddressGridModel([this]() -> TRIMConfig& { return m_editor.GetRIMConfig(); }, lists, this);
    m_grid->OnRefused = [this](const QString& text) { MessageBoxText(this, windowTitle(), text, MB_OK); };
    grdAddressMap = new QTableView(addresses);
    grdAddressMap->setObjectName(QStringLiteral("grdAddressMap"));
    grdAddressMap->setModel(m_grid);
    // setItemDelegate does not take ownership; the grid as parent is what deletes the delegate.
    grdAddressMap->setItemDelegate(new TAddressCellDelegate(grdAddressMap));
    grdAddressMap->horizontalHeader()->hide();
    grdAddressMap->verticalHeader()->hide();
    grdAddressMap->setShowGrid(false);
    grdAddressMap->horizontalHeader()->setDefaultSectionSize(30);
    // The minimum is lowered explicitly, since a style's own minimum may be larger than the sizes
    // wanted here.
    grdAddressMap->horizontalHeader()->setMinimumSectionSize(20);
    grdAddressMap->setColumnWidth(0, 40);
    grdAddressMap->verticalHeader()->setDefaultSectionSize(20);
    grdAddressMap->verticalHeader()->setMinimumSectionSize(20);
    grdAddressMap->setSelectionMode(QAbstractItemView::SingleSelection);
    // A starting value: tlDevSelectedCountChange switches between whole rows and single cells as
    // the device selection changes.
    grdAddressMap->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdAddressMap->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdAddressMap->setContextMenuPolicy(Qt::CustomContextMenu);
    addressLayout->addWidget(grdAddressMap, 1);
    auto* devices = new QWidget(upper);
    auto* deviceLayout = new QVBoxLayout(devices);
    deviceLayout->setContentsMargins(0, 0, 0, 0);
    pnlDev = new QLabel(devices);
    deviceLayout->addWidget(pnlDev);
    tlDev = newList(lists.Devices(), false, true, QAbstractItemView::ExtendedSelection, {}, devices);
    deviceLayout->addWidget(tlDev, 1);
    upper->addWidget(addresses);
    upper->addWidget(devices);
    upper->setStretchFactor(0, 31);
    upper->setStretchFactor(1, 69);

    pgTopology = new QTabWidget(halves);
    pgTopology->setTabPosition(QTabWidget::South);
    tshTree = new QWidget(pgTopology);
    auto* columns = new QSplitter(Qt::Horizontal, tshTree);
    auto* treeLayout = new QVBoxLayout(tshTree);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->addWidget(columns);

    auto* routes = new QSplitter(Qt::Vertical);
    // The upper views are trees without a header that select one row; the lower ones are flat,
    // have a header and allow several rows. The key columns are hidden but remain in the model.
    tlRouteUp = newList(lists.RouteUp(), true, false, QAbstractItemView::SingleSelection,
                        {colRouteId, colRouteLevel, colRouteNode}, routes);
    tlRouteDown = newList(lists.RouteDown(), false, true, QAbstractItemView::ExtendedSelection, {colRouteDevUnitId},
                          routes);
    routes->addWidget(tlRouteUp);
    routes->addWidget(tlRouteDown);
    auto* nodes = new QSplitter(Qt::Vertical);
    // Hides the node id and the four slot columns, colNodeSlot1 to colNodeSlot1 + 3, so the slot
    // columns must stay consecutive in the enum.
    QList<int> nodeKeys {colNodeId};
    for (int slot = 0; slot < 4; ++slot)
        nodeKeys.append(colNodeSlot1 + slot);
    tlNodeUp = newList(lists.NodeUp(), true, false, QAbstractItemView::SingleSelection, nodeKeys, nodes);
    tlNodeDown = newList(lists.NodeDown(), false, true, QAbstractItemView::ExtendedSelection, {colSlotUnitId}, nodes);
    nodes->addWidget(tlNodeUp);
    nodes->addWidget(tlNodeDown);
    tlRepeater = newList(lists.Repeaters(), false, true, QAbstractItemView::SingleSelection, {}, nullptr);
    columns->addWidget(captioned(QStringLiteral("Маршруты:"), routes, columns));
    columns->addWidget(captioned(QStringLiteral("Узлы ретрансляции:"), nodes, columns));
    columns->addWidget(captioned(QStringLiteral("Ретрансляторы:"), tlRepeater, columns));
    pgTopology->addTab(tshTree, QStringLiteral("Дерево топологии"));
    tshMap = buildMapTab();
    pgTopology->addTab(tshMap, QStringLiteral("Карта"));

    halves->addWidget(upper);
    halves->addWidget(pgTopology);
    halves->setStretchFactor(0, 44);
    halves->setStretchFactor(1, 56);
    layout->addWidget(halves, 1);

    // Done after newList, because a section can be resized once the model has given the header its
    // columns.
    narrowImageColumn(tlDev, colDevImage);
    narrowImageColumn(tlDev, colDevCheck);
    narrowImageColumn(tlDev, colAttention);
    narrowImageColumn(tlRouteDown, colRouteDevImage);
    narrowImageColumn(tlRepeater, colRepeaterImage);
    narrowImageColumn(tlNodeDown, colSlotName);

    pnlStatus = new QStatusBar(this);
    pnlStatusFile = new QLabel(pnlStatus);
    pnlStatus->addWidget(pnlStatusFile, 1);
    // Starts hidden; syncViews keeps the text of its label up to date all the same.
    pnlStatus->setVisible(false);
    layout->addWidget(pnlStatus);
}

// Creates the menus and their texts. bindCommands later finds the commands by these very texts, so
// a caption changed here must change in TRIMTopologyCommands::Caption too, or the item stays
// disabled and does nothing.
void TfrmRIMTopology::buildMenus()
{
    // The items come alive with the editing commands, the link checks and
    // the import; until then they stand disabled.
    const auto addItems = [](QMenu* menu, const QStringList& items) {
        for (const QString& item : items) {
            if (item == QLatin1String("|"))
                menu->addSeparator();
            else
                menu->addAction(item)->setEnabled(false);
        }
    };
    mnuAddresses = new QMenu(this);
    addItems(mnuAddresses, {QStringLiteral("Записать группу/адрес")});
    mnuDev = new QMenu(this);
    addItems(mnuDev, {QStringLiteral("Записать группу/адрес"), QStringLiteral("|"), QStringLiteral("Создать маршрут"),
                      QStringLiteral("Продолжить маршрут"), QStringLiteral("Добавить в маршрут"),
                      QStringLiteral("Удалить устройство"), QStringLiteral("|"),
                      QStringLiteral("Проверка связи со счётчиком"),
                      QStringLiteral("Обновить состояние проверки связи со счётчиками"), QStringLiteral("|"),
                      QStringLiteral("Импорт из МКС..."), QStringLiteral("Экспорт в Excel")});
    // Picked by position, and separators count: 0 is the group/address item, 1 a separator, 2 to 4
    // the route items, 5 the removal, 6 a separator, 7 and 8 the link checks, 9 a separator, 10
    // the import, 11 the export. An item inserted above shifts the numbers below.
    const QList<QAction*> devItems = mnuDev->actions();
    mnuRemoveDevice = devItems.at(5);
    mnuCheckConnection = devItems.at(7);
    mnuCheckRefresh = devItems.at(8);
    mnuImport = devItems.at(10);
    mnuExportExcel = devItems.at(11);
    // Always possible.
    for (QAction* item : {mnuCheckRefresh, mnuImport, mnuExportExcel})
        item->setEnabled(true);
    mnuRoute = new QMenu(this);
    addItems(mnuRoute, {QStringLiteral("Создать узел ретрансляции"), QStringLiteral("|"),
                        QStringLiteral("Добавить ретранслятор в узел"), QStringLiteral("Удалить из маршрута"),
                        QStringLiteral("|"), QStringLiteral("Удалить маршрут")});
    mnuNode = new QMenu(this);
    addItems(mnuNode, {QStringLiteral("Удалить узел ретрансляции"), QStringLiteral("|"),
                       QStringLiteral("Добавить узел к маршруту"), QStringLiteral("|"),
                       QStringLiteral("Удалить ретранслятор из узла")});
    mnuMap = new QMenu(this);
    addItems(mnuMap, {QStringLiteral("Создать маршрут"), QStringLiteral("Продолжить маршрут"),
                      QStringLiteral("Добавить в маршрут"), QStringLiteral("|"),
                      QStringLiteral("Создать узел ретрансляции"), QStringLiteral("Добавить ретранслятор в узел"),
                      QStringLiteral("Добавить узел к маршруту"), QStringLiteral("|"),
                      QStringLiteral("Удалить из маршрута"), QStringLiteral("Удалить маршрут"),
                      QStringLiteral("Удалить узел ретрансляции"), QStringLiteral("Удалить ретранслятор из узла")});
    mnuMapBack = new QMenu(this);
    // The items of this menu do not pass through addItems: they are enabled from the start and
    // connected on the spot.
    connect(mnuMapBack->addAction(QStringLiteral("Загрузить карту...")), &QAction::triggered, this,
            [this] { mnuLoadMapClick(); });
    connect(mnuMapBack->addAction(QStringLiteral("Сохранить карту...")), &QAction::triggered, this,
            [this] { mnuSaveMapClick(); });
    mnuMapBack->addSeparator();
    connect(mnuMapBack->addAction(QStringLiteral("Увеличить")), &QAction::triggered, this, [this] {
        m_map.Zoom(true);
        RestartPreviewTimer();
    });
    connect(mnuMapBack->addAction(QStringLiteral("Уменьшить")), &QAction::triggered, this, [this] {
        m_map.Zoom(false);
        RestartPreviewTimer();
    });
}

// Opens a list menu; a read-only editor gets none. The items are enabled anew at each opening, so
// they match the focus and selection of that moment.
void TfrmRIMTopology::popup(QMenu& menu, QWidget& view, const QPoint& position)
{
    if (m_editor.ReadOnly())
        return;
    m_editor.SetCommandContext(ccLists);
    enableItems(menu);
    menu.popup(view.mapToGlobal(position));
}

// Connects the menu items to what they run. Must follow buildMenus, since it walks the finished
// menus, and commands are recognised by their caption.
void TfrmRIMTopology::bindCommands()
{
    for (QMenu* menu : {mnuDev, mnuRoute, mnuNode, mnuMap}) {
        for (QAction* item : menu->actions()) {
            // DeleteRoute is taken as the last value of TRIMCommand; a command added after it
            // would not be connected.
            for (int i = 0; i <= static_cast<int>(TRIMCommand::DeleteRoute); ++i) {
                const auto command = static_cast<TRIMCommand>(i);
                if (item->text() != TRIMTopologyCommands::Caption(command))
                    continue;
                // The number marks the item as a command: enableItems and mapPopup read it back
                // and pass over items without it.
                item->setData(i);
                // The same command can stand in a list menu and in the map menu. The menu it was
                // picked from decides whether the map or the lists supply the objects to work on.
                connect(item, &QAction::triggered, this, [this, command, menu] {
                    if (menu == mnuMap)
                        m_map.Run(command);
                    else
                        m_editor.Commands().RunFromLists(command);
                    syncViews();
                });
            }
        }
    }
    // The item stands in both the device and the address menu, and both work on the grid.
    for (QMenu* menu : {mnuDev, mnuAddresses}) {
        for (QAction* item : menu->actions()) {
            if (item->text() != QStringLiteral("Записать группу/адрес"))
                continue;
            connect(item, &QAction::triggered, this, [this] {
                m_grid->SetGroupAddress();
                syncViews();
            });
        }
    }
    connect(mnuRemoveDevice, &QAction::triggered, this, [this] {
        m_editor.Commands().RemoveSelectedDevices();
        syncViews();
    });
    connect(mnuCheckConnection, &QAction::triggered, this, [this] { m_editor.LinkChecks().SendChecks(); });
    connect(mnuImport, &QAction::triggered, this, [this] { mnuLoadFromXLSClick(); });
    connect(mnuExportExcel, &QAction::triggered, this, [this] { mnuExportExcelClick(); });
    connect(mnuCheckRefresh, &QAction::triggered, this, [this] { m_editor.LinkChecks().RefreshStates(); });
}

// Brings the grid and the map in line with the selected devices. Both the current row and the
// selection handler of tlDev call it, so it may run twice for one click.
void TfrmRIMTopology::tlDevSelectedCountChange()
{
    const TRIMAddressGridModel::TSelection selection = m_grid->DeviceSelectionChanged();
    grdAddressMap->setSelectionBehavior(selection.WholeRows ? QAbstractItemView::SelectRows
                                                            : QAbstractItemView::SelectItems);
    // A negative column means that the grid stays where it is. The scroll bars are given column
    // and row numbers, which works while the table scrolls by item; scrolling by pixel would need
    // other values.
    if (selection.ScrollColumn >= 0) {
        grdAddressMap->horizontalScrollBar()->setValue(selection.ScrollColumn);
        grdAddressMap->verticalScrollBar()->setValue(selection.ScrollRow);
    }
    // The map follows the device selection while it shows.
    const bool mapShown = pgTopology->currentWidget() == tshMap;
    // With the map tab hidden an empty list is passed, which drops the map's device selection
    // instead of leaving an old one. A negative result means there is no node to scroll to.
    const int first = m_map.SelectDevices(mapShown ? m_editor.Lists().GetSelectedDevices() : QStringList());
    if (first >= 0)
        pnlMap->ScrollToNode(first);
}

// Sets the items that depend on focus or selection. Separators and items that are always possible
// match no branch and keep their state.
void TfrmRIMTopology::enableItems(QMenu& menu)
{
    for (QAction* item : menu.actions()) {
        if (item->text() == QStringLiteral("Записать группу/адрес"))
            item->setEnabled(m_grid->CanSetGroupAddress());
        else if (item == mnuRemoveDevice)
            item->setEnabled(m_editor.Lists().FocusedDevice() != nullptr);
        else if (item == mnuCheckConnection)
            item->setEnabled(!m_editor.Lists().GetSelectedDevices().isEmpty());

        else if (item->data().isValid())
            item->setEnabled(m_editor.Commands().CanRunFromLists(static_cast<TRIMCommand>(item->data().toInt())));
    }
}

// Connects the views to the lists. setModel gives a view a new selection model, so the models must
// be in place before this runs, and replacing one later would silently drop its connections.
void TfrmRIMTopology::bindViews()
{
    TRIMTopologyLists& lists = m_editor.Lists();
    lists.OnFocusChanged = [this] { syncViews(); };
    // The selection changes before the current row does: the grid follows
    // both.
    connect(tlDev->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        m_editor.Lists().SetFocusedDevice(rowOf(tlDev, current));
        tlDevSelectedCountChange();
    });
    // Passes the full set of selected rows, not the difference the signal reports, so the lists
    // need not keep count of what was added or removed.
    connect(tlDev->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        QList<TRIMListModel::TRow*> rows;
        for (const QModelIndex& index : tlDev->selectionModel()->selectedRows())
            rows.append(rowOf(tlDev, index));
        m_editor.Lists().SetSelectedDevices(rows);
        tlDevSelectedCountChange();
    });
    // Note the order of the arguments: column first, then row.
    connect(grdAddressMap->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { m_grid->SetCurrentCell(current.column(), current.row()); });
    connect(tlRouteUp->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { m_editor.Lists().SetFocusedRoute(rowOf(tlRouteUp, current)); });
    connect(tlNodeUp->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { m_editor.Lists().SetFocusedNode(rowOf(tlNodeUp, current)); });
    connect(tlRouteDown->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        QList<TRIMListModel::TRow*> rows;
        for (const QModelIndex& index : tlRouteDown->selectionModel()->selectedRows())
            rows.append(rowOf(tlRouteDown, index));
        m_editor.Lists().SetSelectedRouteDevices(rows);
    });
    connect(tlNodeDown->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { m_editor.Lists().SetFocusedSlot(rowOf(tlNodeDown, current)); });
    connect(tlNodeDown->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        QList<TRIMListModel::TRow*> rows;
        for (const QModelIndex& index : tlNodeDown->selectionModel()->selectedRows())
            rows.append(rowOf(tlNodeDown, index));
        m_editor.Lists().SetSelectedSlots(rows);
    });
    // view and menu are captured by value, because the connection outlives this helper and its
    // parameters.
    const auto bindMenu = [this](QWidget* view, QMenu* menu) {
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view, menu](const QPoint& position) { popup(*menu, *view, position); });
    };
    bindMenu(tlDev, mnuDev);
    bindMenu(tlRouteUp, mnuRoute);
    bindMenu(tlRouteDown, mnuRoute);
    bindMenu(tlNodeUp, mnuNode);
    bindMenu(tlNodeDown, mnuNode);
    bindMenu(grdAddressMap, mnuAddresses);
    // The visible device columns depend on the tab. MapActive is set before DrawRoutes, so the map
    // already counts as shown when it draws.
    connect(pgTopology, &QTabWidget::currentChanged, this, [this] {
        updateDeviceColumns();
        m_map.MapActive = pgTopology->currentWidget() == tshMap;
        if (m_map.MapActive)
            m_map.DrawRoutes();
    });
    // The tick column sets every selected row alike and filters the map.
    connect(tlDev, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() != colDevCheck)
            return;
        m_editor.Lists().ToggleChecked(rowOf(tlDev, index));
        m_map.ApplyFilters();
    });
    // Mouse events of a tree go to its viewport, so a filter on tlDev itself would not see the
    // presses and moves that start a drag.
    tlDev->viewport()->installEventFilter(this);
}

// Sets the starting state and loads the topology. Outside ExclusiveMode the file toolbar, the
// removal of devices and the import are hidden.
void TfrmRIMTopology::FormCreate()
{
    pnlFile->setVisible(ExclusiveMode);
    mnuRemoveDevice->setVisible(ExclusiveMode);
    mnuImport->setVisible(ExclusiveMode);
    // Any other result leaves m_loaded false, and ShowInFront then does nothing.
    m_loaded = m_editor.LoadTopology() == TRIMTopologyEditor::TLoadResult::Loaded;
    pgTopology->setCurrentWidget(tshTree);
    cmbMapPhase->setCurrentIndex(0);
    // The tree tab may already be the current one, and then currentChanged does not come, so the
    // columns are set here directly.
    updateDeviceColumns();
    syncViews();
}

// Goes over all columns and shows as well as hides, so that columns hidden for one tab return on
// the other.
void TfrmRIMTopology::updateDeviceColumns()
{
    const QList<int> hidden =
        TRIMTopologyLists::HiddenDeviceColumns(ExclusiveMode, pgTopology->currentWidget() == tshMap);
    for (int column = 0; column < colDevCount; ++column)
        tlDev->setColumnHidden(column, hidden.contains(column));
}

// Shows the state of the lists in the views again. Called after the menu commands that edit, after
// a load or an import, and whenever the lists report a changed focus.
void TfrmRIMTopology::syncViews()
{
    TRIMTopologyLists& lists = m_editor.Lists();
    setCurrent(tlDev, lists.FocusedDevice());
    // A model that was reset leaves its tree collapsed; opening it before the current row is set
    // keeps the focused row visible.
    tlRouteUp->expandAll();
    tlNodeUp->expandAll();
    setCurrent(tlRouteUp, lists.FocusedRoute());
    setCurrent(tlNodeUp, lists.FocusedNode());
    pnlDev->setText(lists.DeviceListHeader());
    m_grid->Repaint();
    pnlStatusFile->setText(m_editor.StatusText());
}

// The title also heads the message boxes of the grid, the map and the import.
void TfrmRIMTopology::SetCaption(const QString& caption)
{
    setWindowTitle(caption);
}

// Does nothing unless the topology was loaded. Inside an MDI area the subwindow around this widget
// has to be activated; otherwise the widget is a window of its own and is raised itself.
void TfrmRIMTopology::ShowInFront()
{
    if (!m_loaded)
        return;
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (frame != nullptr) {
        frame->show();
        if (QMdiArea* area = frame->mdiArea())
            area->setActiveSubWindow(frame);
        frame->raise();
        return;
    }
    show();
    raise();
    activateWindow();
}

void TfrmRIMTopology::Refresh()
{
    if (!m_editor.Refresh()) {
        // Cleared before closing, so that a later ShowInFront does not bring back a window whose
        // topology could not be read again.
        m_loaded = false;
        close();
    }
}

void TfrmRIMTopology::Write()
{
    m_editor.SaveTopology();
}

void TfrmRIMTopology::actLoadFromFileClick()
{
    TFileDialogOptions options;
    options.Title = QStringLiteral("Открыть конфигурацию");
    options.Filter = kFileFilter;
    options.DefaultExt = QStringLiteral("xml");
    options.InitialFolder = ExeFolder();
    QString fileName;
    if (!ExecuteFileDialog(this, options, fileName))
        return;
    try {
        m_editor.LoadFromFile(fileName);
    } catch (std::exception& error) {
        ShowV730Error(this, error);
    }
    // Runs after a failed load too, so the views show what the editor holds now, however the load
    // ended.
    syncViews();
}

void TfrmRIMTopology::actSaveToFileClick()
{
    TFileDialogOptions options;
    options.Title = QStringLiteral("Сохранить конфигурацию");
    options.Filter = kFileFilter;
    options.DefaultExt = QStringLiteral("xml");
    options.InitialFolder = ExeFolder();
    // Turns the dialog into one for saving; the default is opening.
    options.Open = false;
    QString fileName;
    if (!ExecuteFileDialog(this, options, fileName))
        return;
    try {
        m_editor.SaveToFile(fileName);
    } catch (std::exception& error) {
        ShowV730Error(this, error);
    }
}

void TfrmRIMTopology::actRefreshClick()
{
    m_editor.Lists().RefreshLists(true);
}

QWidget* TfrmRIMTopology::buildMapTab()
{
    auto* tab = new QWidget(pgTopology);
    auto* layout = new QHBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Horizontal, tab);
    layout->addWidget(split);
    auto* left = new QWidget(split);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(2, 2, 2, 2);
    grpView = new QGroupBox(QStringLiteral("Вид"), left);
    auto* form = new QFormLayout(grpView);
    cmbMapRoute = new QComboBox(grpView);
    cmbMapIndex = new QComboBox(grpView);
    cmbMapPhase = new QComboBox(grpView);
    // The index goes to SetPhaseIndex as it is: 0 is all phases, 1 is A, 2 is B and 3 is C. The
    // order of the texts is therefore part of the meaning.
    cmbMapPhase->addItems({QStringLiteral("Все"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    form->addRow(QStringLiteral("Маршрут:"), cmbMapRoute);
    form->addRow(QStringLiteral("Уровень:"), cmbMapIndex);
    form->addRow(QStringLiteral("Фаза:"), cmbMapPhase);
    leftLayout->addWidget(grpView);
    chkLoadMap = new QCheckBox(QStringLiteral("Загрузка карты"), left);
    leftLayout->addWidget(chkLoadMap);
    imgPreview = new TRIMMapPreview(left);
    leftLayout->addWidget(imgPreview, 1);
    pnlMapSelection = new QLabel(left);
    pnlMapSelection->setFrameShape(QFrame::StyledPanel);
    leftLayout->addWidget(pnlMapSelection);
    pnlMap = new TRIMMapView(m_map, split);
    pnlMap->ReadOnly = m_editor.ReadOnly();
    split->addWidget(left);
    split->addWidget(pnlMap);
    // The left column keeps its width when the window grows, and the map takes the rest.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({200, 600});
    // Rendering the whole drawing on every step of a scroll or zoom would be slow, so the preview
    // waits for 500 ms of quiet. Restarts at 0, 200 and 400 ms give one update, at about 900 ms.
    tmrPreview = new QTimer(this);
    tmrPreview->setSingleShot(true);
    tmrPreview->setInterval(500);
    connect(tmrPreview, &QTimer::timeout, this, [this] { updatePreview(); });
    return tab;
}

// Links m_map, its view and the controls beside it. Must follow buildLayout, which creates the
// widgets used here.
void TfrmRIMTopology::bindMap()
{
    m_map.OnChanged = [this] {
        pnlMap->Rebuild();
        pnlMapSelection->setText(m_map.SelectionText());
    };
    m_map.OnChoicesChanged = [this] { fillMapChoices(); };
    m_map.OnError = [this](const QString& context, std::exception& error) { ShowV730Error(this, error, context); };
    m_map.OnMessage = [this](const QString& text) { MessageBoxText(this, windowTitle(), text, MB_OK); };
    pnlMap->OnContextMenu = [this](const QPoint& global, bool onObject) { mapPopup(global, onObject); };
    pnlMap->OnSelectionChanged = [this] { pnlMapSelection->setText(m_map.SelectionText()); };
    pnlMap->OnViewChanged = [this] { RestartPreviewTimer(); };
    // The link runs both ways: moving the frame scrolls the map, and a changed view restarts the
    // timer that moves the frame.
    imgPreview->OnFrameMoved = [this](QPointF topLeft) { pnlMap->ScrollToFraction(topLeft); };
    // activated comes from a user's choice alone, so the setCurrentIndex calls in fillMapChoices
    // and FormCreate do not come back here as a choice.
    connect(cmbMapRoute, &QComboBox::activated, this, [this](int index) { m_map.SetRouteIndex(index); });
    connect(cmbMapIndex, &QComboBox::activated, this, [this](int index) { m_map.SetLevelIndex(index); });
    connect(cmbMapPhase, &QComboBox::activated, this, [this](int index) { m_map.SetPhaseIndex(index); });
    connect(chkLoadMap, &QCheckBox::toggled, this, [this](bool on) {
        // Set before the picture is loaded. Switching off loads nothing and just refreshes the
        // preview.
        m_map.LoadPicture = on;
        if (on)
            m_map.LoadControllerPicture();
        RestartPreviewTimer();
    });
    grpView->installEventFilter(this);
}

void TfrmRIMTopology::fillMapChoices()
{
    // Clearing and filling move the index through -1 and 0 before the real one is set; the
    // blockers hide these steps from listeners.
    const QSignalBlocker routeBlocker(cmbMapRoute);
    const QSignalBlocker levelBlocker(cmbMapIndex);
    cmbMapRoute->clear();
    cmbMapRoute->addItems(m_map.RouteChoices());
    cmbMapRoute->setCurrentIndex(m_map.RouteIndex());
    cmbMapIndex->clear();
    cmbMapIndex->addItems(m_map.LevelChoices());
    cmbMapIndex->setCurrentIndex(m_map.LevelIndex());
}

// Opens the background menu for an empty spot, even when read-only, as it edits no topology. Over
// an object the command menu opens, with each command enabled by what the map allows, and not at
// all when read-only.
void TfrmRIMTopology::mapPopup(const QPoint& global, bool onObject)
{
    m_editor.SetCommandContext(ccMap);
    if (!onObject) {
        mnuMapBack->popup(global);
        return;
    }
    if (m_editor.ReadOnly())
        return;
    for (QAction* item : mnuMap->actions()) {
        if (item->data().isValid())
            item->setEnabled(m_map.CanRun(static_cast<TRIMCommand>(item->data().toInt())));
    }
    mnuMap->popup(global);
}

// Starting a running timer begins the wait again, which is what merges a series of changes into
// one update.
void TfrmRIMTopology::RestartPreviewTimer()
{
    tmrPreview->start();
}

void TfrmRIMTopology::updatePreview()
{
    // The drawing is stretched over the whole preview without keeping its proportions, so a
    // fraction of the drawing is the same fraction of the widget in both directions.
    const QImage drawing = pnlMap->RenderDrawing();
    imgPreview->SetPicture(drawing.scaled(imgPreview->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                           pnlMap->VisibleFraction());
}

void TfrmRIMTopology::mnuLoadMapClick()
{
    TFileDialogOptions options;
    options.Title = QStringLiteral("Отрыть рисунок");
    options.Filter = kPictureFilter;
    options.DefaultExt = QStringLiteral("jpg");
    QString fileName;
    if (!ExecuteFileDialog(this, options, fileName))
        return;
    try {
        m_map.LoadPictureFile(fileName);
    } catch (std::exception& error) {
        ShowV730Error(this, error, kMapLoadContext);
    }
    RestartPreviewTimer();
}

void TfrmRIMTopology::mnuSaveMapClick()
{
    TFileDialogOptions options;
    options.Title = QStringLiteral("Сохранить рисунок");
    options.Filter = kPictureFilter;
    options.DefaultExt = QStringLiteral("jpg");
    options.Open = false;
    QString fileName;
    if (!ExecuteFileDialog(this, options, fileName))
        return;
    // Lower case first, so "plan.JPEG" counts as a JPEG and is written at quality 100. Any suffix
    // but jpg and jpeg gives a BMP with the default quality, -1.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    const QImage drawing = pnlMap->RenderDrawing();
    const bool jpeg = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
    // save returns false instead of throwing, so the exception is built here just to show the
    // failure in the usual error box.
    if (!drawing.save(fileName, jpeg ? "JPG" : "BMP", jpeg ? 100 : -1)) {
        EVX730Excetion error(QStringLiteral("Не удалось сохранить файл %1!").arg(fileName));
        ShowV730Error(this, error);
    }
}

// Serves two watched objects: a double click in the view group redraws the routes, and a left drag
// in the device list starts carrying devices to the map.
bool TfrmRIMTopology::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grpView && event->type() == QEvent::MouseButtonDblClick) {
        m_map.DrawRoutes();
        return true;
    }
    const bool press = event->type() == QEvent::MouseButtonPress;
    if ((press || event->type() == QEvent::MouseMove) && watched == tlDev->viewport()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (press && mouse->button() == Qt::LeftButton) {
            // The press is remembered and passed on, so the list still selects as usual.
            m_dragStart = mouse->position().toPoint();
        } else if (!press && (mouse->buttons() & Qt::LeftButton)
                   && pgTopology->currentWidget() == tshMap && !m_editor.ReadOnly()
                   && (mouse->position().toPoint() - m_dragStart).manhattanLength()
                          >= QApplication::startDragDistance()) {
            const QStringList units = m_editor.Lists().GetSelectedDevices();
            if (!units.isEmpty()) {
                auto* drag = new QDrag(tlDev);
                auto* data = new QMimeData;
                // The devices travel as UTF-8 text, one a line, under the map view's own type;
                // whoever reads the drop has to split it the same way.
                data->setData(TRIMMapView::DevicesMimeType(), units.join(u'\n').toUtf8());
                drag->setMimeData(data);
                // exec returns when the drag has ended. The move is then reported as handled, so
                // that the tree does not also treat it as extending the selection.
                drag->exec(Qt::CopyAction);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmRIMTopology::mnuLoadFromXLSClick()
{
    TFileDialogOptions options;
    options.Title = mnuImport->text();
    options.Filter = QStringLiteral("Файлы Excel (*.xls)|*.xls");
    options.DefaultExt = QStringLiteral("xls");
    options.InitialFolder = ExeFolder();
    options.MultiSelect = true;
    QStringList files;
    // Cancelling does not end the method: the import is called with an empty list, and its result
    // alone decides about the message.
    const bool chosen = ExecuteOpenFilesDialog(this, options, files);
    if (!m_editor.ImportWorkbooks(chosen ? files : QStringList()))
        MessageBoxText(this, windowTitle(), QStringLiteral("Не удалось загрузить топологию сети"), MB_OK);
    syncViews();
}

void TfrmRIMTopology::mnuExportExcelClick()
{
    TExcelExportRequest request;
    request.SheetName = QStringLiteral("Устройства РиМ");
    request.DefaultFileName = QStringLiteral("Устройства РиМ");
    ExportTreeListWithDialog(this, ExportListOfTreeView(*tlDev), request);
}
