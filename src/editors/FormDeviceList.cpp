/*
 * Shows the configuration's devices in a grid, with side pages for the properties, tags and port
 * of the selected rows. TDeviceListModel holds the rows and does the loading, editing and writing,
 * while this window turns menu actions into calls on it with the focused or selected rows.
 * Selection and model changes start a short timer whose end, RefreshFrames, refills the side
 * pages. Those pages are given lists that belong to the model's rows, so they must be cleared
 * before row data is freed. Load, Refresh and Undo all finish in afterLoad.
 */
#include "FormDeviceList.h"

#include "ColumnFit.h"
#include "DeviceInfo.h"
#include "DeviceListDelegate.h"
#include "DeviceListModel.h"
#include "DeviceListServiceCommands.h"
#include "DialogService.h"
#include "ExportUtilsUnit.h"
#include "FormAddDevices.h"
#include "FrameTagsEditUnit.h"
#include "FrameV730PropertiesUnit.h"
#include "Globalv.h"
#include "GridActions.h"
#include "HeaderPanel.h"
#include "ImageColumnDelegate.h"
#include "InputText.h"
#include "MessageBoxes.h"
#include "TwoLineMenuItem.h"
#include "V730Config.h"
#include "V730ErrorBox.h"
#include "V730Exception.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The device grid's opening width; the side pages take what their names and a
// readable value need.
constexpr int kGridWidth = 760;
constexpr int kValueWidth = 200;

} // namespace

TfrmDeviceList::TfrmDeviceList(TV730Config& config, QWidget* owner)
    : QWidget(owner),
      m_config(config),
      m_model(new TDeviceListModel(config, this)),
      m_header(new THeaderPanel(this)),
      m_splitter(new QSplitter(this)),
      m_grid(new QTreeView(m_splitter)),
      m_pages(new QTabWidget(m_splitter)),
      m_portTab(nullptr),
      m_deviceProperties(new TframeProperties(m_pages)),
      m_tags(new TframeTagsEdit(m_pages)),
      m_portProperties(new TframeProperties(m_pages)),
      m_typeDelegate(new TImageColumnDelegate(this)),
      m_portDelegate(new TImageColumnDelegate(this)),
      m_cellDelegate(new TDeviceListDelegate(*m_model, this)),
      m_selectionTimer(new QTimer(this)),
      m_menu(new QMenu(this)),
      m_service(std::make_unique<TDeviceListServiceCommands>(*m_model, config, this))
{
    setWindowTitle(QStringLiteral("Список устройств"));
    setObjectName(QStringLiteral("frmDeviceList"));

    // setModel creates the selection model that the connections below use, so it has to come
    // before them.
    m_grid->setModel(m_model);
    m_grid->setRootIsDecorated(false);
    m_grid->setItemsExpandable(false);
    m_grid->setUniformRowHeights(true);
    m_grid->setAlternatingRowColors(false);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::SelectedClicked);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // These two columns are edited by choice lists. The type list is filled in afterLoad, the port
    // list when a cell of that column is pressed.
    m_cellDelegate->SetColumnEditor(TDeviceListModel::colType, m_typeDelegate);
    m_cellDelegate->SetColumnEditor(TDeviceListModel::colLinkName, m_portDelegate);
    m_grid->setItemDelegate(m_cellDelegate);
    m_grid->header()->setStretchLastSection(false);
    LimitColumnFitSample(*m_grid->header());

    m_pages->addTab(m_deviceProperties, QStringLiteral("Устройство"));
    m_pages->addTab(m_tags, QStringLiteral("Данные"));
    m_pages->addTab(m_portProperties, QStringLiteral("Порт"));
    // The page is remembered as a widget, and its index is looked up when needed.
    m_portTab = m_portProperties;
    m_splitter->addWidget(m_grid);
    m_splitter->addWidget(m_pages);
    // These factors only share out later changes of the window's width; the opening widths are set
    // at the end of the constructor.
    m_splitter->setStretchFactor(0, 73);
    m_splitter->setStretchFactor(1, 27);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_header);
    layout->addWidget(m_splitter, 1);

    // Each start begins the 100 ms anew, so a burst of changes refills the pages once. Changes at
    // 0, 40 and 80 ms give one RefreshFrames at about 180 ms.
    m_selectionTimer->setSingleShot(true);
    m_selectionTimer->setInterval(100);
    connect(m_selectionTimer, &QTimer::timeout, this, &TfrmDeviceList::RefreshFrames);
    connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { m_selectionTimer->start(); });
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { m_selectionTimer->start(); });
    // Enabling depends on the current cell, the selection and the clipboard, so it is worked out
    // just before the menu appears.
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        updateMenu();
        m_menu->popup(m_grid->viewport()->mapToGlobal(at));
    });
    connect(m_grid, &QTreeView::pressed, this, [this](const QModelIndex& index) {
        // The port choices are those of the row's device type.
        if (index.column() == TDeviceListModel::colLinkName)
            m_portDelegate->Items() = m_model->PortChoices(index.row());
    });

    // ShowV730Error needs an exception it may change, while the model passes a const one, so a new
    // one is made here. It takes the message of the program's own exception type, or what() read
    // as UTF-8 for others.
    m_model->SetErrorReporter([this](const QString& context, const std::exception& error) {
        const auto* own = dynamic_cast<const EVX730Excetion*>(&error);
        EVX730Excetion shown(own ? own->Message() : QString::fromUtf8(error.what()));
        ShowV730Error(this, shown, context);
    });
    // The side pages must let go of a row's lists before the model frees them.
    m_model->OnBeforeRowDataFreed = [this] { clearFrames(); };
    m_model->OnFramesChanged = [this] { m_selectionTimer->start(); };
    m_model->OnPortChanged = [this] { m_selectionTimer->start(); };
    // The model signals a change of its headers when the set of columns may differ, so visibility
    // is asked for again.
    connect(m_model, &QAbstractItemModel::headerDataChanged, this, [this] { updateColumns(); });
    // Loading sizes the columns to the rows; rows added or edited later may
    // hold longer texts.
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { widenColumnsFor(first, last); });
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                widenColumnsFor(topLeft.row(), bottomRight.row());
            });

    buildMenu();
    buildServiceMenu();
    // Loaded only after the error reporter and callbacks are set, so a failure here is shown to
    // the user.
    m_loaded = m_model->Load(true);
    afterLoad(m_loaded, true);
    if (m_loaded && m_model->rowCount() > 0) {
        focusRow(0);
        m_grid->setFocus();
        // The first device's properties at once: the side pages are sized
        // by their names.
        RefreshFrames();
    }
    // The side pages hold property names beside values that must be
    // readable.
    const int pagesWidth = m_deviceProperties->WidthFor(kValueWidth)
                           + 2 * m_pages->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    // The window is as wide as both panes together: with pages of 440 the width is 760 + 440 =
    // 1200. The splitter then gets the same two numbers.
    resize(kGridWidth + pagesWidth, 600);
    m_splitter->setSizes({kGridWidth, pagesWidth});
}

TfrmDeviceList::~TfrmDeviceList()
{
    // The model goes after the window, among its children: its last calls
    // must not reach the window.
    m_model->OnBeforeRowDataFreed = nullptr;
    m_model->OnFramesChanged = nullptr;
    m_model->OnPortChanged = nullptr;
    m_model->SetErrorReporter(nullptr);
    // Cleared by hand, because the callback that would do it before rows are freed has just been
    // removed.
    clearFrames();
}

// Builds the editing part of the context menu. The names given here are the keys by which Action
// finds the items later, so a renamed item must be renamed there too.
void TfrmDeviceList::buildMenu()
{
    struct TItem
    {
        const char* Name;
        QString Caption;
        QKeySequence Shortcut;
        void (TfrmDeviceList::*Run)();
    };
    // An empty key sequence means that the action has no shortcut.
    const TItem items[] = {
        {"mnuAdd", QStringLiteral("Добавить"), QKeySequence(Qt::ALT | Qt::Key_Insert), &TfrmDeviceList::AddOne},
        {"mnuAddMany", QStringLiteral("Добавить несколько"), {}, &TfrmDeviceList::AddMany},
        {"mnuDelete", QStringLiteral("Удалить"), QKeySequence(Qt::CTRL | Qt::Key_Delete),
         &TfrmDeviceList::DeleteSelected},
        {"mnuPast", QStringLiteral("Вставить значения из буфера обмена"), QKeySequence(Qt::CTRL | Qt::Key_V),
         &TfrmDeviceList::PasteFromClipboard},
        {"mnuUndo", QStringLiteral("Убрать изменения "), QKeySequence(Qt::CTRL | Qt::Key_Z), &TfrmDeviceList::Undo},
        {"mnuSelectAll", QStringLiteral("Выделить всё"), QKeySequence(Qt::CTRL | Qt::Key_A),
         &TfrmDeviceList::SelectAll},
        {"mnuFind", QStringLiteral("Найти"), QKeySequence(Qt::CTRL | Qt::Key_F), &TfrmDeviceList::FindFirst},
        {"mnuFindNext", QStringLiteral("Найти далее"), QKeySequence(Qt::Key_F3), &TfrmDeviceList::FindNext},
    };
    for (const TItem& item : items)
        connect(AddGridAction(m_grid, m_menu, item.Name, item.Caption, item.Shortcut), &QAction::triggered, this,
                item.Run);
    // There is nothing to repeat until FindFirst has taken a text.
    Action("mnuFindNext")->setEnabled(false);
    m_menu->addSeparator();
    QAction* check = m_menu->addAction(QStringLiteral("Установить \"Опрос\" для выделенных"));
    check->setObjectName(QStringLiteral("mnuCheckSelected"));
    // The rows are read when the action fires, so the selection of that moment counts.
    connect(check, &QAction::triggered, this, [this] { m_model->SetPoll(SelectedRows(), true); });
    QAction* uncheck = m_menu->addAction(QStringLiteral("Снять \"Опрос\" для выделенных"));
    uncheck->setObjectName(QStringLiteral("mnuUncheckSelected"));
    connect(uncheck, &QAction::triggered, this, [this] { m_model->SetPoll(SelectedRows(), false); });
    QAction* types = m_menu->addAction(QStringLiteral("Установить тип по образцу"));
    types->setObjectName(QStringLiteral("mnuSetTypes"));
    connect(types, &QAction::triggered, this, &TfrmDeviceList::SetTypes);
}

QLabel* TfrmDeviceList::pnlDevName() const
{
    return m_header->pnlDevName();
}

QLabel* TfrmDeviceList::pnlUpdateTime() const
{
    return m_header->pnlUpdateTime();
}

// findChild searches at every depth, which is how actions in the tunnel submenu are found from the
// main menu. An unknown name gives null, so callers must use the names set while the menus are
// built.
QAction* TfrmDeviceList::Action(const QString& name) const
{
    return m_menu->findChild<QAction*>(name);
}

void TfrmDeviceList::updateMenu()
{
    const QModelIndex current = m_grid->currentIndex();
    const QString clip = QApplication::clipboard()->text();
    // Pasting needs a current cell, a column that accepts it, and clipboard text that is more than
    // white space.
    Action("mnuPast")->setEnabled(current.isValid() && TDeviceListModel::CanPasteInto(current.column()) &&
                                  !clip.trimmed().isEmpty());
    Action("mnuSetTypes")->setEnabled(m_model->CanSetTypesByPattern(FocusedRow(), SelectedRows()));

    const int focused = FocusedRow();
    // Runs ahead of the checks below; the two tunnel checks take no row, unlike those for the log
    // and the polling data.
    m_service->TakePopupValues(focused);
    // These three items are shown only while ExclusiveMode is on.
    for (const char* name : {"mnuExportExcel", "mnuViewLog", "mnuInterSession"})
        Action(QString::fromLatin1(name))->setVisible(ExclusiveMode);
    Action("mnuViewLog")->setEnabled(m_service->CanShowPortLog(focused));
    Action("mnuInterSession")->setEnabled(m_service->CanOpenPollingData(focused));
    Action("NTunnelOnBySerial")->setEnabled(m_service->CanTunnelBySerial());
    Action("NTunnelOnByPort")->setEnabled(m_service->CanTunnelByPort());
}

// Adds the service part below the editing items. Most entries pass straight to m_service, with the
// rows read when the action fires.
void TfrmDeviceList::buildServiceMenu()
{
    m_menu->addSeparator();
    auto* restore = new TTwoLineMenuItem(QStringLiteral("Инициировать восстановление данных"),
                                         QStringLiteral("с момента установки прибора"), m_menu);
    restore->setObjectName(QStringLiteral("mnuRestoreData"));
    m_menu->addAction(restore);
    connect(restore, &QAction::triggered, this, [this] { m_service->RestoreData(SelectedRows()); });

    // Makes the action with its name and shortcut and binds it to a function. The menu is a
    // parameter so that the tunnel submenu can use it too.
    auto add = [this](QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut,
                      std::function<void()> run) {
        QAction* action = AddGridAction(m_grid, menu, name, caption, shortcut);
        connect(action, &QAction::triggered, this, std::move(run));
        return action;
    };
    add(m_menu, "mnuUpdateState", QStringLiteral("Обновить состояние обмена"), QKeySequence(Qt::CTRL | Qt::Key_F5),
        [this] { ReadExchangeState(true); });
    add(m_menu, "mnuStatistic", QStringLiteral("Статистика"), QKeySequence(Qt::CTRL | Qt::Key_I),
        [this] { m_service->ShowStatistics(); });
    add(m_menu, "mnuExportExcel", QStringLiteral("Экспорт Excel"), {}, [this] { ExportWithDialog(); });
    add(m_menu, "mnuViewLog", QStringLiteral("Журнал обмена порта"), QKeySequence(Qt::CTRL | Qt::Key_L), [this] {
        // The shortcut bypasses the popup's enabling.
        if (m_service->CanShowPortLog(FocusedRow()))
            m_service->ShowPortLog(FocusedRow());
    });
    add(m_menu, "mnuInterSession", QStringLiteral("Данные программы опроса"), {},
        [this] { m_service->OpenPollingData(FocusedRow()); });
    QMenu* tunnel = m_menu->addMenu(QStringLiteral("Туннель..."));
    // The name goes on the submenu's own action, the entry seen in the parent menu.
    tunnel->menuAction()->setObjectName(QStringLiteral("NTunnel"));
    add(tunnel, "NTunnelOnBySerial", QStringLiteral("Включить туннель"), {}, [this] { m_service->TunnelOnBySerial(); });
    add(tunnel, "N3", QStringLiteral("Отключить туннель"), {}, [this] { m_service->TunnelOff(); });
    add(tunnel, "NTunnelOnByPort", QStringLiteral("Включить туннель (по имени порта)"), {},
        [this] { m_service->TunnelOnByPort(); });
}

void TfrmDeviceList::ReadExchangeState(bool reload)
{
    m_service->ReadExchangeState(reload);
}

void TfrmDeviceList::SaveAs(TChildSaveFormat format)
{
    // Other formats are ignored.
    if (format == TChildSaveFormat::Excel)
        ExportWithDialog();
}

void TfrmDeviceList::ExportWithDialog()
{
    TExcelExportRequest request;
    request.Title = QStringLiteral("Сигналы");
    // The suggested file name ends with the first row's serial number, so 12345 in that row gives
    // "Устройства 12345".
    request.DefaultFileName =
        QStringLiteral("Устройства ") +
        m_model->data(m_model->index(0, TDeviceListModel::colSerialNumber), TDeviceListModel::RawValueRole).toString();
    ExportTreeListWithDialog(this, ExportListOfTreeView(*m_grid), request);
}

// Exports without a dialog. The error text stays here, and the caller learns only whether it
// worked.
bool TfrmDeviceList::ExportToXlsx(const QString& path)
{
    QString errorText;
    return ExportTreeListToFile(ExportListOfTreeView(*m_grid), QStringLiteral("Сигналы"), {}, path, errorText);
}

// Brings the window in line with the model after a load, whether or not it succeeded. A failed
// load skips the exchange state and empties the device name. The reload flag is handed on to
// ReadExchangeState; Undo passes false, the constructor and Refresh pass true.
void TfrmDeviceList::afterLoad(bool loaded, bool reload)
{
    if (loaded)
        ReadExchangeState(reload);
    m_grid->setColumnHidden(TDeviceListModel::colState, false);
    updateColumns();
    if (loaded)
        m_header->SetDevName(m_config.GetControllerName(), m_config.GetSelfDescription());
    else
        m_header->SetDevNameText({});
    m_header->ShowUpdateTimeNow();
    // The type choices are taken anew, since a load may have changed them.
    m_typeDelegate->Items() = m_model->TypeItems();
    m_tags->SetModified(false);
    // Comes last, when the exchange state is read and the visible columns are settled, so the
    // widths suit what is shown.
    FitColumnsToContents(*m_grid);
}

// Widens the visible columns to fit the given rows and never narrows one, so a wider setting by
// the user stays. Only the start of the range is measured: were the sample 50 rows, a change of
// rows 10 to 500 would measure 10 to 59.
void TfrmDeviceList::widenColumnsFor(int first, int last)
{
    // A change of every row (a refresh of the exchange state) is no new text
    // of a row the user touched: the rows after the first few are not
    // measured, so the grid stays quick on large lists.
    last = std::min(last, first + kColumnFitSampleRows - 1);
    QHeaderView* header = m_grid->header();
    for (int column = 0; column < TDeviceListModel::kColumnCount; ++column) {
        if (m_grid->isColumnHidden(column))
            continue;
        int wanted = 0;
        for (int row = first; row <= last; ++row)
            wanted = std::max(wanted, m_grid->sizeHintForIndex(m_model->index(row, column)).width());
        if (wanted > header->sectionSize(column))
            header->resizeSection(column, wanted);
    }
}

void TfrmDeviceList::updateColumns()
{
    for (int column = 0; column < TDeviceListModel::kColumnCount; ++column)
        m_grid->setColumnHidden(column, !m_model->IsColumnVisible(column));
}

// The selection model gives the rows in no promised order, so they are sorted: selecting row 7 and
// then row 3 still gives 3, 7.
QList<int> TfrmDeviceList::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : m_grid->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Gives -1 when no cell is current; callers pass that on to the model and the service as it is.
int TfrmDeviceList::FocusedRow() const
{
    const QModelIndex current = m_grid->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TfrmDeviceList::focusRow(int row)
{
    // The first column, so that focusing a row never scrolls the grid sideways.
    const QModelIndex index = m_model->index(row, TDeviceListModel::colOrder);
    // An empty list has no row 0, so Refresh may ask for it without checking.
    if (!index.isValid())
        return;
    // Selects the whole row as well as making it current, which also starts the timer for the side
    // pages.
    m_grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
    m_grid->scrollTo(index);
}

void TfrmDeviceList::clearFrames()
{
    m_deviceProperties->Clear();
    m_tags->Clear();
    m_portProperties->Clear();
}

// Refills the side pages from the selected rows. Both frames are cleared first and then collect
// the lists of all those rows, so several devices are shown together.
void TfrmDeviceList::RefreshFrames()
{
    // A direct call makes a waiting timer run needless.
    m_selectionTimer->stop();
    const QList<int> rows = SelectedRows();
    m_deviceProperties->BeginUpdate();
    m_deviceProperties->Clear();
    m_tags->BeginUpdate();
    m_tags->Clear();
    for (int row : rows) {
        // Rows without device info are skipped.
        if (TDeviceInfo* info = m_model->RowInfo(row)) {
            m_deviceProperties->AddPropertyList(info->Properties());
            m_tags->AddTagList(&info->TagInfo());
        }
    }
    m_tags->EndUpdate();
    m_deviceProperties->EndUpdate();
    // Only now, with the frames cleared and refilled from the selected rows, may the tag data of
    // the others go. Releasing it earlier would pull lists from under the tags page.
    m_model->ReleaseTagInfoExcept(rows);
    showPortProperties(rows);
}

// Shows the port properties the given rows have in common, or hides the page when there are none,
// as with an empty selection.
void TfrmDeviceList::showPortProperties(const QList<int>& rows)
{
    bool isModem = false;
    TV730PropertyList* port = rows.isEmpty() ? nullptr : m_model->CommonPortProperties(rows, isModem);
    m_portProperties->Clear();
    const int tab = m_pages->indexOf(m_portTab);
    if (port == nullptr) {
        // The page is left before it is hidden, so the device page takes its place rather than
        // whichever tab Qt would pick.
        if (m_pages->currentIndex() == tab)
            m_pages->setCurrentIndex(0);
        m_pages->setTabVisible(tab, false);
        return;
    }
    // Port properties are edited straight in their list, past the model's cells, so the model has
    // to be marked modified from here. It is set again on each call because another selection can
    // bring another list.
    port->SetOnChange([this](TV730CustomProperty&) { m_model->SetModified(true); });
    m_portProperties->ShowPropertyList(port);
    m_pages->setTabText(tab, isModem ? QStringLiteral("Модем") : QStringLiteral("Порт"));
    m_pages->setTabVisible(tab, true);
}

// Appends a row and opens its type cell at once, as a new device needs a type first.
void TfrmDeviceList::AddOne()
{
    const int row = m_model->AddRow();
    const QModelIndex type = m_model->index(row, TDeviceListModel::colType);
    m_grid->selectionModel()->setCurrentIndex(type, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_grid->scrollTo(type);
    m_grid->edit(type);
    // The type list drops down with its first choice under the cursor.
    if (auto* combo = qobject_cast<QComboBox*>(m_grid->indexWidget(type))) {
        combo->showPopup();
        // Marks the entry after the current one without choosing it. With no type yet the index is
        // -1, so the mark falls on entry 0 and Enter takes it.
        combo->view()->setCurrentIndex(combo->model()->index(combo->currentIndex() + 1, 0));
    }
}

void TfrmDeviceList::AddMany()
{
    TfrmAddDevices dialog(m_config, this);
    dialog.SetCount(1);
    // Filled before the dialog runs; it opens with no type chosen.
    dialog.SetTypeItems(m_model->TypeItems());
    if (CurrentDialogPresenter().ExecDialog(dialog) != QDialog::Accepted)
        return;
    // The dialog owns the device info, so the rows are added while it still exists. New types can
    // bring in columns that were hidden, hence the update.
    if (m_model->AddRows(dialog.TypeText(), dialog.Count(), dialog.Info()))
        updateColumns();
}

void TfrmDeviceList::DeleteSelected()
{
    const QList<int> rows = SelectedRows();
    if (!rows.isEmpty())
        m_model->DeleteRows(rows);
}

void TfrmDeviceList::PasteFromClipboard()
{
    const QModelIndex current = m_grid->currentIndex();
    // The current cell is where the pasted values start.
    if (current.isValid())
        m_model->Paste(current.column(), current.row(), QApplication::clipboard()->text());
}

void TfrmDeviceList::Undo()
{
    // Load(false) runs first and its result goes to afterLoad, so a failed load also leaves the
    // window consistent.
    afterLoad(m_model->Load(false), false);
}

void TfrmDeviceList::SelectAll()
{
    m_grid->selectAll();
    // When everything is selected already, selectAll changes nothing and sends no signal, so the
    // timer is started here.
    m_selectionTimer->start();
}

void TfrmDeviceList::FindFirst()
{
    QString text = m_findText;
    // The box opens with the last text. Cancelling or leaving it empty keeps that text for the
    // next search.
    if (!InputTextQuery(QStringLiteral("Поиск"), QStringLiteral("Строка для поиска"), text) || text.isEmpty())
        return;
    m_findText = text;
    Action("mnuFindNext")->setEnabled(true);
    FindNext();
}

void TfrmDeviceList::FindNext()
{
    // The search is given the focused row, which each hit moves, so repeated calls walk through
    // the matches. Without a hit the focus stays.
    const int found = m_model->Find(m_findText, FocusedRow());
    if (found >= 0)
        focusRow(found);
}

void TfrmDeviceList::SetTypes()
{
    // The focused row is the pattern and the selected rows take its type.
    m_model->SetTypesByPattern(FocusedRow(), SelectedRows());
}

void TfrmDeviceList::Refresh()
{
    // Taken before the reload, which can reset the current cell.
    const int focused = FocusedRow();
    const bool loaded = m_model->Refresh();
    afterLoad(loaded, true);
    // Returns to the same row number if it still exists: row 7 stays with 9 rows left, but with 5
    // rows the focus goes to row 0.
    focusRow(focused >= 0 && focused < m_model->rowCount() ? focused : 0);
    // Run at once, and also when nothing was loaded, so the pages don't keep showing the earlier
    // selection.
    RefreshFrames();
}

void TfrmDeviceList::Write()
{
    // An open editor commits when it loses the focus, before the rows are
    // written.
    if (QWidget* focused = QApplication::focusWidget(); focused && m_grid->isAncestorOf(focused))
        m_pages->setFocus();
    // The tags page keeps its own modified flag, which is cleared only after a successful write;
    // otherwise the changes would seem stored.
    if (m_model->Write())
        m_tags->SetModified(false);
}

// Tag edits are tracked by their frame and the rest by the model, so both are asked.
bool TfrmDeviceList::modified() const
{
    return m_model->Modified() || m_tags->Modified();
}

void TfrmDeviceList::closeEvent(QCloseEvent* event)
{
    // The question is asked only in LocalConfigMode and only when something has changed.
    if (!LocalConfigMode || !modified()) {
        event->accept();
        return;
    }
    const int answer = MessageBoxText(this, QStringLiteral("Предупреждение!!!"),
                                      QStringLiteral("Записать сделанные изменения?"),
                                      MB_YESNOCANCEL | MB_ICONWARNING);
    // The model is written directly rather than through Write(), because the result decides
    // whether the window may close.
    if (answer == IDYES) {
        // Only a write that succeeded lets the window go; the write itself
        // showed why it failed.
        if (!m_model->Write()) {
            event->ignore();
            return;
        }
        m_tags->SetModified(false);
        event->accept();
    } else if (answer == IDNO) {
        // Closes without writing, and the changes are dropped.
        event->accept();
    } else {
        // Cancel, like any answer other than yes or no, keeps the window open with its changes.
        event->ignore();
    }
}
