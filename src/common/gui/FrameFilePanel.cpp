/*
 * Runs a file panel: a path box with a history, up and refresh buttons, and a table view and an
 * icon view over one TFilePanelModel. Navigation ends in OpenFolder, which keeps the path under
 * the root, reads the folder through the adapter, swaps the listing, records the path and refills
 * the model. The two views share one selection model, so the selection survives a change of style.
 * Keys, focus and drops arrive through eventFilter, while opening, selecting, filtering and
 * dragging files are passed to the owner through optional callbacks.
 */
#include "FrameFilePanel.h"

#include "V730ErrorBox.h"
#include "V730Exception.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The name both list views of a panel carry: a drag is accepted only from
// a view of this name in another panel.
const QString kListViewName = QStringLiteral("lvFiles");
// Carries the dragged names to the receiver. AcceptsDragFrom judges a drag by its source view and
// does not look at this format.
const QString kDragFormat = QStringLiteral("application/x-opervx730-files");

struct TColumnWidth
{
    int Width;
    int Minimum;
};
// In the order of TFilePanelColumn. The date column has a minimum of 0, so it can be narrowed to
// nothing.
constexpr TColumnWidth kColumnWidths[fpcCount] = {{150, 100}, {70, 30}, {112, 0}, {100, 50}};

// A list view of the panel that lets the panel start its drags.
template <class TView>
class TFilesView final : public TView
{
public:
    using TStartDrag = std::function<void(TView& view, Qt::DropActions actions)>;

    TFilesView(QWidget* parent, TStartDrag startDrag) : TView(parent), m_startDrag(std::move(startDrag))
    {
        // The base class depends on the template parameter, so its members are found only through
        // this->.
        this->setObjectName(kListViewName);
    }

protected:
    // Replaces Qt's own drag, which would take its data from the model; StartDrag builds the data
    // from the file names.
    void startDrag(Qt::DropActions actions) override { m_startDrag(*this, actions); }

private:
    TStartDrag m_startDrag;
};

// A flat button with a hint, added to the row of the panel.
QToolButton* addSpeedButton(QWidget& row, const QString& name, const QString& hint, QStyle::StandardPixmap icon)
{
    auto* button = new QToolButton(&row);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setIcon(row.style()->standardIcon(icon));
    button->setAutoRaise(true);
    // The row must have its layout before the first button is added.
    row.layout()->addWidget(button);
    return button;
}

void setUpView(QAbstractItemView& view)
{
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setDragEnabled(true);
    view.setAcceptDrops(true);
    view.setDragDropMode(QAbstractItemView::DragDrop);
    view.setContextMenuPolicy(Qt::CustomContextMenu);
}

} // namespace

namespace FilePanelPaths {

// Resolves "." and ".." by text alone, without asking the file system: "/a/./b/../c" gives
// "/a/c/". A result other than DriveList ends with a slash, and both Entry and the root check in
// OpenFolder rely on that. Only "/" separates parts here; a backslash stays inside a name.
QString Normalize(const QString& path)
{
    const QString trimmed = path.trimmed();
    QStringList parts;
    for (const QString& part : trimmed.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QStringLiteral("."))
            continue;
        if (part == QStringLiteral("..")) {
            // A ".." above the top is dropped, so "/../a" gives "/a/".
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    if (trimmed.startsWith(u'/'))
        return parts.isEmpty() ? QStringLiteral("/") : u'/' + parts.join(u'/') + u'/';
    // An empty path, or a relative one that cancels itself out such as "a/..", means the list of
    // drives.
    if (parts.isEmpty() || (parts.size() == 1 && parts[0] == DriveList))
        return DriveList;
    return parts.join(u'/') + u'/';
}

// Keeps the closing slash: "/a/b/" loses its last slash, the last one left is at position 2, and
// the result is "/a/". For "/" nothing is left and the result is empty, which Normalize turns into
// DriveList.
QString Parent(const QString& path)
{
    QString folder = path;
    if (folder.endsWith(u'/') || folder.endsWith(u'\\'))
        folder.chop(1);
    const qsizetype slash = folder.lastIndexOf(u'/');
    return slash < 0 ? QString() : folder.left(slash + 1);
}

// Relies on the folder ending with a slash, as Normalize leaves it. In the drive list a drive's
// name is already its path, while any other entry is taken to lie under "/".
QString Entry(const QString& folder, const TFileInfo& entry)
{
    if (folder != DriveList)
        return folder + entry.Name;
    if (FileInfoIsDrive(entry))
        return entry.Name;
    return u'/' + entry.Name;
}

} // namespace FilePanelPaths

TframeFiles::TframeFiles(QWidget* parent, std::shared_ptr<IFSAdapter> adapter)
    : TV730Frame(parent), m_adapter(std::move(adapter)), m_model(new TFilePanelModel(this))
{
    BuildControls();
    BuildMenu();
}

TframeFiles::~TframeFiles()
{
    // Deleting the views sends events (focus, hiding) while each view is
    // half destroyed: the filter must hear none of them.
    cmbPath->lineEdit()->removeEventFilter(this);
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(lvFilesReport),
                                    static_cast<QAbstractItemView*>(lvFilesIcons)}) {
        view->viewport()->removeEventFilter(this);
        view->removeEventFilter(this);
    }
    // The views go before the listing their rows point into.
    delete m_views;
    // The model is a child of the panel and is deleted after the members, so it would outlive the
    // listing with pointers into it.
    m_model->Clear();
}

void TframeFiles::BuildControls()
{
    auto* top = new QFrame(this);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(new QLabel(QStringLiteral("  Путь"), top));
    cmbPath = new QComboBox(top);
    cmbPath->setObjectName(QStringLiteral("cmbPath"));
    cmbPath->setEditable(true);
    // SetCurrentPath alone maintains the history, so the box must not add typed text by itself.
    cmbPath->setInsertPolicy(QComboBox::NoInsert);
    cmbPath->setMaxCount(kPathHistoryLimit);
    cmbPath->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    cmbPath->lineEdit()->installEventFilter(this);
    topLayout->addWidget(cmbPath);
    btnUp = addSpeedButton(*top, QStringLiteral("btnUp"), QStringLiteral("Назад"), QStyle::SP_FileDialogToParent);
    btnUpdate = addSpeedButton(*top, QStringLiteral("btnUpdate"), QStringLiteral("Обновить"), QStyle::SP_BrowserReload);

    // Takes the base view type, so one callback serves both kinds of view.
    const auto startDrag = [this](QAbstractItemView& view, Qt::DropActions actions) { StartDrag(view, actions); };
    lvFilesReport = new TFilesView<QTreeView>(this, startDrag);
    lvFilesReport->setRootIsDecorated(false);
    // Lets the tree measure one row instead of all of them, which matters in a long folder.
    lvFilesReport->setUniformRowHeights(true);
    lvFilesReport->setItemsExpandable(false);
    lvFilesIcons = new TFilesView<QListView>(this, startDrag);
    lvFilesIcons->setWrapping(true);
    lvFilesIcons->setResizeMode(QListView::Adjust);
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(lvFilesReport),
                                    static_cast<QAbstractItemView*>(lvFilesIcons)}) {
        setUpView(*view);
        // setModel gives a view a new selection model, so it has to come before the sharing and
        // the connection below. Calling it again later would split the selection between the
        // views.
        view->setModel(m_model);
        // Keys and focus reach the view itself but drag and drop events reach its viewport, so the
        // filter sits on both. The destructor takes off the same set.
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
        connect(view, &QAbstractItemView::doubleClicked, this, &TframeFiles::OpenEntry);
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint& pos) { mnuFiles->popup(view->viewport()->mapToGlobal(pos)); });
    }
    // One selection in every style.
    lvFilesIcons->setSelectionModel(lvFilesReport->selectionModel());
    // One connection is enough, since the icon view uses this selection model as well.
    connect(lvFilesReport->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TframeFiles::SelectionChanged);

    QHeaderView* header = lvFilesReport->header();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(fpcName, Qt::AscendingOrder);
    header->setStretchLastSection(false);
    for (int column = 0; column < fpcCount; ++column)
        header->resizeSection(column, kColumnWidths[column].Width);
    connect(header, &QHeaderView::sectionClicked, this, &TframeFiles::ColumnClick);
    // Setting the minimum emits this signal again, but the nested call finds the width no longer
    // too small and stops. Dragging the name column to 80 sets it to 100.
    connect(header, &QHeaderView::sectionResized, this, [header](int column, int, int width) {
        if (width < kColumnWidths[column].Minimum)
            header->resizeSection(column, kColumnWidths[column].Minimum);
    });

    m_views = new QStackedWidget(this);
    m_views->addWidget(lvFilesReport);
    m_views->addWidget(lvFilesIcons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(top);
    layout->addWidget(m_views);

    connect(btnUp, &QToolButton::clicked, this, &TframeFiles::GoUp);
    connect(btnUpdate, &QToolButton::clicked, this, &TframeFiles::ReloadFolder);
    // activated comes from a choice by the user, not from code, so SetCurrentPath does not open
    // the folder a second time.
    connect(cmbPath, &QComboBox::activated, this, [this](int index) { OpenFolder(cmbPath->itemText(index), false); });
    // Comes last because it uses both views and the stack that holds them.
    SetViewStyle(vsReport);
}

void TframeFiles::BuildMenu()
{
    mnuFiles = new QMenu(this);
    mnuFiles->setObjectName(QStringLiteral("mnuFiles"));
    QMenu* viewMenu = mnuFiles->addMenu(QStringLiteral("Вид"));
    m_styleGroup = new QActionGroup(this);
    const std::pair<QString, TViewStyle> styles[] = {
        {QStringLiteral("Значки"), vsIcon},
        {QStringLiteral("Список"), vsList},
        {QStringLiteral("Таблица"), vsReport},
        {QStringLiteral("Маленькие значки"), vsSmallIcon},
    };
    for (const auto& [caption, style] : styles) {
        QAction* item = viewMenu->addAction(caption);
        item->setCheckable(true);
        item->setData(int(style));
        m_styleGroup->addAction(item);
        // clang before 16 cannot capture a structured binding.
        connect(item, &QAction::triggered, this, [this, chosen = style] { SetViewStyle(chosen); });
    }
    // The mark is set each time the menu opens, so it is also right after SetViewStyle was called
    // from code.
    connect(viewMenu, &QMenu::aboutToShow, this, [this] {
        for (QAction* item : m_styleGroup->actions())
            item->setChecked(item->data().toInt() == int(m_viewStyle));
    });

    // The panel's own keys: two panels on one window keep theirs apart.
    actRefresh = mnuFiles->addAction(QStringLiteral("Обновить"));
    actRefresh->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(actRefresh, &QAction::triggered, this, &TframeFiles::ReloadFolder);
    actBack = mnuFiles->addAction(QStringLiteral("Назад"));
    // Despite the caption, which says back, these keys open the parent folder; the path history
    // plays no part.
    actBack->setShortcuts({QKeySequence(Qt::Key_Backspace), QKeySequence(Qt::CTRL | Qt::Key_PageUp),
                           QKeySequence(Qt::ALT | Qt::Key_Left)});
    connect(actBack, &QAction::triggered, this, &TframeFiles::GoUp);
    for (QAction* action : {actRefresh, actBack}) {
        // The shortcuts work while the focus is inside this panel. For that the actions must also
        // belong to the panel and not just to the menu, hence the addAction.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }
}

// The table has a view of its own; the other three styles are settings of the one icon view.
QAbstractItemView* TframeFiles::ActiveView() const
{
    return m_viewStyle == vsReport ? static_cast<QAbstractItemView*>(lvFilesReport)
                                   : static_cast<QAbstractItemView*>(lvFilesIcons);
}

void TframeFiles::SetViewStyle(TViewStyle style)
{
    // Read before the style changes, because ActiveView depends on m_viewStyle. The view that had
    // the focus may be hidden below, and the focus then has to be given to the new one.
    const bool hadFocus = ActiveView()->hasFocus();
    m_viewStyle = style;
    const int small = this->style()->pixelMetric(QStyle::PM_SmallIconSize);
    const int large = this->style()->pixelMetric(QStyle::PM_LargeIconSize);
    switch (style) {
    case vsIcon:
        lvFilesIcons->setViewMode(QListView::IconMode);
        lvFilesIcons->setIconSize(QSize(large, large));
        // Icon mode lets items be moved about by default; static keeps them in the sorted order.
        lvFilesIcons->setMovement(QListView::Static);
        break;
    case vsList:
        lvFilesIcons->setViewMode(QListView::ListMode);
        // With wrapping on, top to bottom fills columns and left to right, as in the small icon
        // style, fills rows.
        lvFilesIcons->setFlow(QListView::TopToBottom);
        lvFilesIcons->setIconSize(QSize(small, small));
        break;
    case vsSmallIcon:
        lvFilesIcons->setViewMode(QListView::ListMode);
        lvFilesIcons->setFlow(QListView::LeftToRight);
        lvFilesIcons->setIconSize(QSize(small, small));
        break;
    case vsReport:
        break;
    }
    // List mode does not wrap by default and would put the entries in a single line.
    lvFilesIcons->setWrapping(true);
    m_views->setCurrentWidget(ActiveView());
    if (hadFocus)
        ActiveView()->setFocus();
}

void TframeFiles::SetRootFolder(const QString& path)
{
    // Set before opening, since OpenFolder measures the path against it. The new root stays even
    // if its folder cannot be read and the old rows remain.
    m_rootPath = FilePanelPaths::Normalize(path);
    OpenFolder(m_rootPath, false);
}

// Asks again for as long as the user answers yes. True means the listing is filled; after false
// the caller must not use what is in it. The adapter must be set, which OpenFolder checks.
bool TframeFiles::ListFolder(const QString& path, bool refresh, std::unique_ptr<TFileList>& listing)
{
    const QString context = QStringLiteral("Не удалось прочитать список файлов папки ") + path +
                            QStringLiteral(".\r\nПовторить попытку?");
    for (;;) {
        // A new list for each attempt, so records left by a failed one are not mixed with the
        // next.
        listing = std::make_unique<TFileList>(true);
        try {
            if (m_adapter->ListDirectory(path, *listing, refresh))
                return true;
            // A false result brings no exception of its own, so one is made to show the same
            // question as for a thrown error.
            EVX730Excetion failure(context);
            if (ShowV730Error(this, failure, {}, MB_YESNO) != IDYES)
                return false;
        } catch (std::exception& error) {
            if (ShowV730Error(this, error, context, MB_YESNO) != IDYES)
                return false;
        }
    }
}

void TframeFiles::OpenFolder(const QString& path, bool refresh)
{
    QString folder = FilePanelPaths::Normalize(path);
    // With the root "/data/", "/data/x/" passes and "/etc/" becomes "/data/". The closing slash
    // keeps "/database/" out, and since ".." is already resolved, "/data/../etc" does not pass
    // either. A root of DriveList sets no limit.
    if (m_rootPath != FilePanelPaths::DriveList && !folder.startsWith(m_rootPath))
        folder = m_rootPath;
    if (!m_adapter)
        return;
    std::unique_ptr<TFileList> listing;
    // Nothing has changed up to here, so a refused retry leaves the old path, listing and rows as
    // they were.
    if (!ListFolder(folder, refresh, listing))
        return;
    // The rows point into the listing: they change over before it goes.
    std::unique_ptr<TFileList> previous = std::exchange(m_listing, std::move(listing));
    // The path changes before the rows, so a filter callback run by FillListView already sees the
    // new folder. The previous listing is freed at the end of this method, after the model has let
    // go of its records.
    SetCurrentPath(folder);
    FillListView();
}

void TframeFiles::ReloadFolder()
{
    // Takes the text in the box and not m_currentPath, so both Enter and the refresh button open a
    // path just typed.
    OpenFolder(cmbPath->currentText(), true);
}

// Moves the path to the top of the history: with /a/, /b/, /c/ in the list, opening /b/ gives /b/,
// /a/, /c/. Signals are blocked, as these edits are not choices of the user.
void TframeFiles::SetCurrentPath(const QString& path)
{
    m_currentPath = FilePanelPaths::Normalize(path);
    const QSignalBlocker blocker(cmbPath);
    // MatchFixedString alone ignores case; with the second flag "/A/" and "/a/" are two entries.
    const int existing = cmbPath->findText(m_currentPath, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (existing >= 0)
        cmbPath->removeItem(existing);
    else if (cmbPath->count() >= kPathHistoryLimit)
        cmbPath->removeItem(cmbPath->count() - 1);
    cmbPath->insertItem(0, m_currentPath);
    cmbPath->setCurrentIndex(0);
    cmbPath->setEditText(m_currentPath);
}

QStringList TframeFiles::PathHistory() const
{
    QStringList history;
    for (int i = 0; i < cmbPath->count(); ++i)
        history.append(cmbPath->itemText(i));
    return history;
}

void TframeFiles::FillListView()
{
    // Keeps OnSelectFile silent while the rows are replaced, so the owner hears nothing about the
    // selection lost with the old folder.
    const QSignalBlocker blocker(lvFilesReport->selectionModel());
    if (!m_listing) {
        m_model->Clear();
        return;
    }
    TFilePanelModel::TFilter filter;
    if (OnFilterFile)
        filter = [this](const TFileInfo& record) { return OnFilterFile(*this, record); };
    m_model->SetListing(*m_listing, filter);
}

void TframeFiles::GoUp()
{
    // From a root of "/data/" the parent is "/", which OpenFolder turns back into "/data/", so
    // going up at the root just reads it again.
    OpenFolder(FilePanelPaths::Parent(m_currentPath), false);
}

void TframeFiles::OpenEntry(const QModelIndex& index)
{
    TFileInfo* record = m_model->Record(index);
    if (!record)
        return;
    // OpenFolder frees the listing this record belongs to. The path is built before that, and the
    // record must not be used afterwards.
    if (FileInfoIsFolder(*record))
        OpenFolder(FilePanelPaths::Entry(m_currentPath, *record), false);
    else if (OnOpenFile)
        OnOpenFile(*this, *record);
}

void TframeFiles::ColumnClick(int column)
{
    // A second click on the same column flips 1 to -1 and back; another column starts ascending.
    const int direction = column == m_model->SortColumn() ? -m_model->SortDirection() : kSortAscending;
    m_model->SortBy(column, direction);
    lvFilesReport->header()->setSortIndicator(column,
                                              direction == kSortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TframeFiles::SelectionChanged()
{
    if (!OnSelectFile)
        return;
    TFileInfo* record = GetSelectedFile();
    // The owner gets null both for a folder and for an empty selection.
    OnSelectFile(*this, record && !FileInfoIsFolder(*record) ? record : nullptr);
}

// Compares with the caption, so an entry with a description is found only as "name [description]".
// An exact match in any row wins over one that differs in case, and without a match the selection
// is cleared.
void TframeFiles::SelectFile(const QString& name)
{
    QItemSelectionModel* selection = lvFilesReport->selectionModel();
    const int count = m_model->rowCount();
    int found = -1;
    for (int row = 0; row < count && found < 0; ++row) {
        if (FileEntryCaption(*m_model->Record(row)) == name)
            found = row;
    }
    for (int step = 1; step <= count && found < 0; ++step) {
        // Starts at the second row and takes the first one last: four rows are tried as 1, 2, 3,
        // 0. With no rows the loop does not run, so there is no division by zero.
        const int row = step % count;
        if (FileEntryCaption(*m_model->Record(row)).compare(name, Qt::CaseInsensitive) == 0)
            found = row;
    }
    if (found < 0) {
        selection->clear();
        return;
    }
    const QModelIndex index = m_model->index(found, 0);
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ActiveView()->scrollTo(index);
}

// The current row counts only if it is selected, since Ctrl+click can leave the current row
// unselected. Otherwise the topmost selected row is taken.
TFileInfo* TframeFiles::GetSelectedFile() const
{
    const QItemSelectionModel* selection = lvFilesReport->selectionModel();
    const QModelIndex current = selection->currentIndex();
    if (current.isValid() && selection->isRowSelected(current.row()))
        return m_model->Record(current);
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (selection->isRowSelected(row))
            return m_model->Record(row);
    }
    return nullptr;
}

// Adds to what the list already holds, in row order and not in the order of selection.
void TframeFiles::GetSelectedFiles(TFileList& list) const
{
    const QItemSelectionModel* selection = lvFilesReport->selectionModel();
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (selection->isRowSelected(row))
            list.Add(m_model->Record(row));
    }
}

bool TframeFiles::GetMultiSelect() const
{
    // One view speaks for both, because SetMultiSelect sets them alike.
    return lvFilesReport->selectionMode() == QAbstractItemView::ExtendedSelection;
}

void TframeFiles::SetMultiSelect(bool on)
{
    const auto mode = on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
    lvFilesReport->setSelectionMode(mode);
    lvFilesIcons->setSelectionMode(mode);
}

bool TframeFiles::HasFocus() const
{
    const QWidget* focus = QApplication::focusWidget();
    // The path box and the buttons count as well as the views.
    return focus && (focus == this || isAncestorOf(focus));
}

bool TframeFiles::AcceptsDragFrom(const QObject* source) const
{
    // The source is null for a drag from another program, which is refused like one from this
    // panel's own views.
    return source && source->objectName() == kListViewName && source != lvFilesReport && source != lvFilesIcons &&
           qobject_cast<const QAbstractItemView*>(source);
}

void TframeFiles::StartDrag(QAbstractItemView& view, Qt::DropActions actions)
{
    QStringList names;
    // selectedRows gives one index per row, so a name is not repeated for each column.
    for (const QModelIndex& index : view.selectionModel()->selectedRows())
        names.append(m_model->Record(index)->Name);
    if (names.isEmpty())
        return;
    auto data = std::make_unique<QMimeData>();
    data->setData(kDragFormat, names.join(u'\n').toUtf8());
    // The owner can add its own formats before the drag begins.
    if (OnStartFilesDrag)
        OnStartFilesDrag(*this, *data);
    auto* drag = new QDrag(&view);
    // QDrag takes over the data, hence the release.
    drag->setMimeData(data.release());
    // Returns only when the drag has ended, so a drop in the other panel is handled inside this
    // call.
    drag->exec(actions, Qt::CopyAction);
}

// Returns true in either case, so the view's own drop handling, which would turn to the model,
// does not run.
bool TframeFiles::HandleDrop(QAbstractItemView& view, QDropEvent& event)
{
    if (!AcceptsDragFrom(event.source())) {
        event.ignore();
        return true;
    }
    // Enter and move events must be accepted too, or no drop would follow.
    event.acceptProposedAction();
    // Over an empty area indexAt gives an invalid index, and the owner gets null as the target.
    if (event.type() == QEvent::Drop && OnDropFiles)
        OnDropFiles(*this, m_model->Record(view.indexAt(event.position().toPoint())));
    return true;
}

bool TframeFiles::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == cmbPath->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter is used up here, so neither the box nor a default button of the window acts on
            // it as well.
            ReloadFolder();
            return true;
        }
        return false;
    }
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(lvFilesReport),
                                    static_cast<QAbstractItemView*>(lvFilesIcons)}) {
        if (watched == view) {
            if (event->type() == QEvent::KeyPress) {
                const int key = static_cast<QKeyEvent*>(event)->key();
                if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                    OpenEntry(view->currentIndex());
                    return true;
                }
            } else if (event->type() == QEvent::FocusIn && !view->selectionModel()->hasSelection() &&
                       m_model->rowCount() > 0) {
                // Gives the keyboard a row to start from when nothing is selected. Unlike a
                // refill, this does reach OnSelectFile.
                view->selectionModel()->setCurrentIndex(m_model->index(0, 0), QItemSelectionModel::ClearAndSelect |
                                                                                  QItemSelectionModel::Rows);
            }
            return false;
        }
        if (watched == view->viewport()) {
            switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop:
                // The enter and move event classes derive from QDropEvent, so one cast fits all
                // three.
                return HandleDrop(*view, *static_cast<QDropEvent*>(event));
            default:
                return false;
            }
        }
    }
    return TV730Frame::eventFilter(watched, event);
}
