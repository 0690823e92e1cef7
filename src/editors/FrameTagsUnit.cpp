/*
 * Runs a signal tree with a filter box, search, export and a view that survives rebuilds. Filter
 * changes go to the model, then rebuild() saves edits and LoadTagList() builds the tree again,
 * restoring open nodes, top row and focus by node id, since the nodes themselves are replaced. Two
 * zero-interval timers gather work to the end of the event: one records which nodes are open, the
 * other widens columns, pane or window. m_ownExpansion marks expansion done by the frame itself,
 * which must not start the recording.
 */
#include "FrameTagsUnit.h"

#include "BandedHeaderView.h"
#include "ColumnFit.h"
#include "FixedColumnsTreeView.h"

#include "DialogService.h"
#include "ExportUtilsUnit.h"
#include "InputText.h"
#include "MessageBoxes.h"
#include "WQTagInfoList.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// Serves as tooltip, placeholder and title of the help box, and wantedWidth() measures it, so a
// longer text makes the frame ask for more width.
const QString kFilterHint = QStringLiteral("Фильтр по названию сигналов");
const QString kExportSheet = QStringLiteral("Сигналы");

// Calls fn on every node below top that has nodes of its own, each before
// those below it; no recursion, so a deep tree cannot exhaust the stack.
template <class Fn>
void forEachParentBelow(TTagTreeNode* top, Fn fn)
{
    // The nodes wait as raw pointers, so fn must not add or remove nodes. With parents A and B
    // under top, and A2 under A, the calls run A, B, A2. top itself is not passed to fn.
    std::vector<TTagTreeNode*> pending{top};
    while (!pending.empty()) {
        TTagTreeNode* parent = pending.back();
        pending.pop_back();
        for (auto& child : parent->Children()) {
            if (child->Children().empty())
                continue;
            fn(child.get());
            pending.push_back(child.get());
        }
    }
}

} // namespace

TframeTags::TframeTags(QWidget* owner, bool showUnits, bool editableDescriptions, bool singleDevice)
    : QWidget(owner), m_model(new TTagTreeModel(showUnits, editableDescriptions, singleDevice, this)),
      m_tree(new TFixedColumnsTreeView(this)), m_filter(new QLineEdit(this)), m_menu(new QMenu(this))
{
    m_tree->setObjectName(QStringLiteral("tlTags"));
    // Hosts may give the header a row of band captions.
    m_tree->setHeader(new TBandedHeaderView(m_tree));
    // The columns exist once the model is set; the resize mode and hiding by column below need
    // them, and setModel also creates the selection model connected at the end.
    m_tree->setModel(m_model);
    m_tree->setUniformRowHeights(true);
    m_tree->setAllColumnsShowFocus(true);
    m_tree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->header()->setDefaultAlignment(Qt::AlignCenter);
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(TTagTreeModel::colSignal, QHeaderView::Stretch);
    for (int column : {TTagTreeModel::colNodeId, TTagTreeModel::colDefValue, TTagTreeModel::colText,
                       TTagTreeModel::colList})
        m_tree->setColumnHidden(column, true);
    m_tree->installEventFilter(this);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(1);
    m_filter->setObjectName(QStringLiteral("dxFilter"));
    m_filter->setToolTip(kFilterHint);
    m_filter->setPlaceholderText(kFilterHint);
    m_filter->installEventFilter(this);
    panelLayout->addWidget(m_filter, 1);
    const QStyle::StandardPixmap pictures[] = {QStyle::SP_DialogApplyButton, QStyle::SP_DialogResetButton,
                                               QStyle::SP_DialogYesButton, QStyle::SP_MessageBoxQuestion};
    const char* const hints[] = {"Применить фильтр", "Сбросить фильтр", "Применить фильтр к отмеченным",
                                 "Справка по фильтру"};
    for (int i = 0; i < 4; ++i) {
        auto* button = new QToolButton(panel);
        button->setIcon(style()->standardIcon(pictures[i]));
        button->setToolTip(QString::fromUtf8(hints[i]));
        button->setAutoRaise(true);
        panelLayout->addWidget(button);
        m_filterButtons[i] = button;
    }
    connect(m_filterButtons[0], &QToolButton::clicked, this, [this] { ApplyFilter(false); });
    connect(m_filterButtons[1], &QToolButton::clicked, this, [this] { ClearFilter(); });
    connect(m_filterButtons[2], &QToolButton::clicked, this, [this] { ApplyFilter(true); });
    connect(m_filterButtons[3], &QToolButton::clicked, this, [this] { ShowFilterHelp(); });
    // textEdited reports typing only, not setText(), so m_lastTyped keeps what the user wrote even
    // when code replaces the text.
    connect(m_filter, &QLineEdit::textEdited, this, [this](const QString& text) { m_lastTyped = text; });
    connect(m_filter, &QLineEdit::returnPressed, this, [this] { ApplyFilter(false); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_tree, 1);
    layout->addWidget(panel);

    m_menu->setObjectName(QStringLiteral("mnuTags"));
    const auto addItem = [this](const char* caption, const QKeySequence& shortcut, auto slot) {
        QAction* action = m_menu->addAction(QString::fromUtf8(caption));
        action->setShortcut(shortcut);
        // The shortcuts work while the tree or a child of it has the focus; the action has to be
        // added to the tree for that, as the menu is a closed popup then.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, slot);
        m_tree->addAction(action);
        return action;
    };
    m_expandAction = addItem("Развернуть поддерево", QKeySequence(Qt::CTRL | Qt::Key_Right), [this] { ExpandSubtree(); });
    m_collapseAction = addItem("Свернуть поддерево", QKeySequence(Qt::CTRL | Qt::Key_Left), [this] { CollapseSubtree(); });
    m_findAction = addItem("Найти", QKeySequence(Qt::CTRL | Qt::Key_F), [this] { FindText(); });
    m_findNextAction = addItem("Найти далее", QKeySequence(Qt::Key_F3), [this] { FindNext(); });
    m_exportAction = m_menu->addAction(QStringLiteral("Экспорт в Excel"));
    connect(m_exportAction, &QAction::triggered, this, [this] { ExportWithDialog(); });
    updateMenu();
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        updateMenu();
        m_menu->popup(m_tree->viewport()->mapToGlobal(at));
    });

    // A user's expand or collapse is remembered once at the end of the event
    // that made it: "*" expands every node below the current one, each with
    // its own signal, and a walk of the whole tree per node never ended on a
    // large configuration.
    m_rememberTimer.setSingleShot(true);
    m_rememberTimer.setInterval(0);
    m_rememberTimer.callOnTimeout(this, [this] { rememberExpanded(); });
    // Changes the frame makes itself are left out: a restore after filtering would otherwise cut
    // the memory down to the nodes the filter shows.
    const auto remember = [this] {
        if (!m_ownExpansion)
            m_rememberTimer.start();
    };
    connect(m_tree, &QTreeView::expanded, this, remember);
    connect(m_tree, &QTreeView::collapsed, this, remember);
    m_roomTimer.setSingleShot(true);
    m_roomTimer.setInterval(0);
    m_roomTimer.callOnTimeout(this, [this] {
        const TRoomCause cause = std::exchange(m_roomCause, TRoomCause::Squeezed);
        if (cause == TRoomCause::Rows) {
            ClaimRoom();
            return;
        }
        if (!isVisible())
            return;
        // Values that change on every refresh widen their columns, never
        // the window the user sized.
        if (cause == TRoomCause::Cells)
            WidenColumnsToContents(*m_tree);
        WidenPaneFor(*this, wantedWidth(), false);
    });
    connect(m_tree, &QTreeView::expanded, this, [this] { scheduleRoom(TRoomCause::Rows); });
    // A column shown or hidden changes what the frame shows, as a host's
    // change of mode does.
    connect(m_tree->header(), &QHeaderView::sectionResized, this, [this](int, int oldSize, int newSize) {
        // Only 0 to 80 or 80 to 0 passes, not 80 to 90: dragging a column border, or the widening
        // itself, must not claim the window again.
        if ((oldSize == 0) != (newSize == 0))
            scheduleRoom(TRoomCause::Rows);
    });
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] { scheduleRoom(TRoomCause::Cells); });
    // What is left to remember is read from the view before a rebuild
    // forgets it.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { flushRemembered(); });
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (OnFocusedNodeChanged)
            OnFocusedNodeChanged(m_model->NodeOf(current));
    });
}

TframeTags::~TframeTags() = default;

void TframeTags::SetCheckBoxes(bool on)
{
    m_model->SetCheckBoxes(on);
}

void TframeTags::SetEditable(bool on)
{
    m_model->SetEditable(on);
}

// Turning sorting on sorts at once by the header's indicator, so the indicator is cleared first; a
// call when sorting is already on keeps the user's column. Turning it off does not reorder the
// rows, hence sort(-1), Qt's way to ask for no sort column.
void TframeTags::SetAutoSort(bool on)
{
    QHeaderView* header = m_tree->header();
    header->setSortIndicatorClearable(true);
    // Nothing sorted until the user asks: the tree starts in its built order.
    if (on && !m_tree->isSortingEnabled())
        header->setSortIndicator(-1, Qt::AscendingOrder);
    m_tree->setSortingEnabled(on);
    if (!on)
        m_model->sort(-1);
}

void TframeTags::SetGridLines(bool on)
{
    m_tree->SetGridLines(on);
}

void TframeTags::SetTreeLines(bool on)
{
    m_tree->SetTreeLines(on);
}

QTreeView* TframeTags::tlTags() const
{
    return m_tree;
}

void TframeTags::SetFixedColumns(int count)
{
    m_tree->SetFixedColumns(count);
}

// The cast holds because the constructor installs this header; a host that replaces it through
// tlTags() breaks it.
TBandedHeaderView* TframeTags::BandedHeader() const
{
    return static_cast<TBandedHeaderView*>(m_tree->header());
}

TTagTreeNode* TframeTags::FocusedNode() const
{
    return m_model->NodeOf(m_tree->currentIndex());
}

void TframeTags::FocusNode(TTagTreeNode* node)
{
    const QModelIndex index = m_model->IndexOf(node);
    if (!index.isValid())
        return;
    // scrollTo opens the collapsed parents of the row, and these openings are remembered like the
    // user's own.
    m_tree->scrollTo(index);
    m_tree->setCurrentIndex(index);
}

// ---- Building and the view memory ----------------------------------------------

void TframeTags::LoadTagList(TWQTagInfoList* list)
{
    // The list is not owned and is kept for rebuild(): before freeing it, the owner loads another
    // one or nullptr.
    m_list = list;
    m_ownExpansion = true;
    m_tree->setUpdatesEnabled(false);
    const auto done = qScopeGuard([this] {
        m_tree->setUpdatesEnabled(true);
        m_ownExpansion = false;
    });
    // BuildTree() replaces the nodes, so the current and the topmost visible one are carried over
    // by id; an empty id means there was none.
    const TTagTreeNode* focused = FocusedNode();
    const TTagTreeNode* top = m_model->NodeOf(m_tree->indexAt(QPoint(0, 0)));
    const QString focusedId = focused ? focused->NodeId : QString();
    const QString topId = top ? top->NodeId : QString();
    m_model->BuildTree(list);
    // The model's reset has flushed a waiting record, so m_expanded is current here. Under a
    // filter with at most one remembered node, matches would stay hidden in closed branches, so
    // all is opened and recorded; with two or more, the remembered state is used.
    if ((!m_model->FilterText().isEmpty() || m_model->TickedOnly()) && m_expanded.size() < 2) {
        m_tree->expandAll();
        rememberExpanded();
    }
    restoreView(focusedId, topId);
    scheduleRoom(TRoomCause::Rows);
}

// Requests within one event merge into one: the larger cause wins, so the order in which
// TRoomCause declares its values is a ranking, and a weaker request cannot lower a stronger one.
void TframeTags::scheduleRoom(TRoomCause cause)
{
    m_roomCause = std::max(m_roomCause, cause);
    m_roomTimer.start();
}

int TframeTags::wantedWidth()
{
    const QFontMetrics metrics(m_filter->font());
    // A line edit's width beyond the text it is made to show.
    const int editChrome = m_filter->sizeHint().width() - 17 * metrics.horizontalAdvance(u'x');
    const QWidget* panel = m_filter->parentWidget();
    // The panel's width with the box's own share swapped for what the hint needs. With a box of
    // 150, an x of 7, a panel of 250 and a hint of 200, the chrome is 150 - 119 = 31 and the
    // filter row wants 250 - 150 + 200 + 31 = 331.
    const int filter = panel->sizeHint().width() - m_filter->sizeHint().width()
                       + metrics.horizontalAdvance(kFilterHint) + editChrome;
    return std::max(ColumnsWidth(*m_tree) + width() - m_tree->width(), filter);
}

// Columns are widened first because wantedWidth() reads their widths; the window is asked only
// when WidenPaneFor returns false. A hidden frame skips this, and showEvent() schedules it anew.
void TframeTags::ClaimRoom()
{
    if (!isVisible())
        return;
    WidenColumnsToContents(*m_tree);
    const int wanted = wantedWidth();
    if (!WidenPaneFor(*this, wanted, true))
        WidenWindowFor(*this, wanted);
}

void TframeTags::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    scheduleRoom(TRoomCause::Rows);
}

void TframeTags::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A neighbour pane that appeared may have squeezed the tree.
    scheduleRoom(TRoomCause::Squeezed);
}

void TframeTags::rebuild()
{
    // Descriptions and default values typed in the tree stay in its nodes
    // until saved; the rebuild would drop them.
    if (m_model->Editable())
        m_model->SaveEdits();
    LoadTagList(m_list);
}

// A waiting record is taken first, so a caller that asks right after a click gets the new state.
// The reference follows later changes; copy the set to keep it.
const QSet<QString>& TframeTags::ExpandedIds()
{
    flushRemembered();
    return m_expanded;
}

void TframeTags::flushRemembered()
{
    if (m_rememberTimer.isActive())
        rememberExpanded();
}

// The set is made anew from the nodes now in the tree, so ids of nodes a filter hides drop out
// with the first record taken under it; without one they stay and open again when the filter goes.
void TframeTags::rememberExpanded()
{
    m_rememberTimer.stop();
    m_expanded.clear();
    m_model->ForEachNode([this](TTagTreeNode& node) {
        if (!node.Children().empty() && m_tree->isExpanded(m_model->IndexOf(&node)))
            m_expanded.insert(node.NodeId);
    });
}

// Expansion comes before scrolling, since rows move as nodes open. The first top node is opened
// whatever the memory says. Focus comes last: the view scrolls to a new current row that is out of
// sight, so it takes precedence over the old top row.
void TframeTags::restoreView(const QString& focusedId, const QString& topId)
{
    if (m_model->TopCount() > 0)
        m_tree->expand(m_model->index(0, 0));
    TTagTreeNode* focused = nullptr;
    TTagTreeNode* top = nullptr;
    m_model->ForEachNode([&](TTagTreeNode& node) {
        if (!node.Children().empty() && m_expanded.contains(node.NodeId))
            m_tree->expand(m_model->IndexOf(&node));
        if (!focused && !focusedId.isEmpty() && node.NodeId == focusedId)
            focused = &node;
        if (!top && !topId.isEmpty() && node.NodeId == topId)
            top = &node;
    });
    if (top)
        m_tree->scrollTo(m_model->IndexOf(top), QAbstractItemView::PositionAtTop);
    if (focused)
        m_tree->setCurrentIndex(m_model->IndexOf(focused));
}

void TframeTags::expandBelow(const QModelIndex& index)
{
    TTagTreeNode* top = m_model->NodeOf(index);
    if (!top)
        return;
    // Expanding a node with depth 0 leaves the view's layout to be done once
    // afterwards, and each expand below only notes its node. The view's own
    // recursive expand notes every signal as well, a persistent index each:
    // seconds on a large configuration.
    m_tree->expandRecursively(index, 0);
    forEachParentBelow(top, [this](TTagTreeNode* node) { m_tree->expand(m_model->IndexOf(node)); });
}

// With several devices only the first top node is opened; in single device mode every top node is.
void TframeTags::ExpandAll()
{
    m_ownExpansion = true;
    const auto done = qScopeGuard([this] { m_ownExpansion = false; });
    for (int row = 0; row < m_model->TopCount(); ++row) {
        if (m_model->SingleDevice() || row == 0)
            expandBelow(m_model->index(row, 0));
    }
    rememberExpanded();
}

void TframeTags::ExpandSubtree()
{
    // Children hang on column 0 in Qt views, so a current cell in another column is moved there
    // first.
    const QModelIndex index = m_tree->currentIndex().siblingAtColumn(0);
    if (!index.isValid())
        return;
    m_ownExpansion = true;
    const auto done = qScopeGuard([this] { m_ownExpansion = false; });
    expandBelow(index);
    rememberExpanded();
}

void TframeTags::CollapseSubtree()
{
    TTagTreeNode* node = FocusedNode();
    if (!node)
        return;
    m_ownExpansion = true;
    const auto done = qScopeGuard([this] { m_ownExpansion = false; });
    // The node goes first, taking its shown rows away in one step; its
    // descendants then collapse out of sight, each without moving the rows
    // of the view (collapsed in view, each one moved every row below it).
    const QModelIndex index = m_model->IndexOf(node);
    m_tree->collapse(index);
    forEachParentBelow(node, [this](TTagTreeNode* below) {
        // A collapsed node may still hold expanded ones below it.
        const QModelIndex belowIndex = m_model->IndexOf(below);
        if (m_tree->isExpanded(belowIndex))
            m_tree->collapse(belowIndex);
    });
    // The node itself opens again, with only its direct children showing: of A over B over C, A
    // ends open and B closed.
    m_tree->expand(index);
    rememberExpanded();
}

// ---- Filter box ------------------------------------------------------------------

void TframeTags::ApplyFilter(bool tickedOnly)
{
    // Enter and the first button pass false, so they also leave the ticked-only view; the text
    // applies in both cases.
    m_model->SetFilterText(m_filter->text());
    m_model->SetTickedOnly(tickedOnly);
    rebuild();
}

void TframeTags::ClearFilter()
{
    m_model->SetFilterText({});
    m_model->SetTickedOnly(false);
    rebuild();
}

void TframeTags::RestoreTypedFilter()
{
    // Escape lifts the text filter from the tree but leaves the last typed words in the box; the
    // ticked-only setting is not touched.
    m_filter->setText(m_lastTyped);
    m_model->SetFilterText({});
    rebuild();
}

QString TframeTags::FilterHelpText()
{
    // Tells the user how the text given to SetFilterText() is read, so both must change together.
    // A sign counts only at the start of a word: A+ is a plain word that must occur. In example 5,
    // 1 or 2 is enough, and R- shuts a name out.
    return QStringList{
        QStringLiteral("Фильтр состоит из слов разделяемых пробелом."),
        QStringLiteral("Строчные и заглавные символы считаются одинаковыми."),
        QStringLiteral("Название отобразится, если в нем встретятся все слова, которые заданы в фильтре, и хотя бы "
                       "одно любое из слов, начинающихся со знака + плюс."),
        QStringLiteral("И не отобразится, если в названии встретится хотя бы одно слово, начинающееся со знака - "
                       "минус."),
        QString(),
        QStringLiteral("Примеры фильтров:"),
        QStringLiteral("1) Показать все текущие показания A+ без тарифов, фильтр = итог A+ -тариф"),
        QStringLiteral("2) Показать все зафиксированные A+, фильтр = фикс A+"),
        QStringLiteral("3) Показать все зафиксированные A+ без тарифов, фильтр = фикс A+ -тариф"),
        QStringLiteral("4) Показать все зафиксированные по тарифу 1, только активная, фильтр = фикс тариф 1 A"),
        QStringLiteral("    То же самое, только немного другое условие, \"без реактивки\", фильтр = фикс тариф 1 -R"),
        QStringLiteral("5) Показать все зафиксированные по тарифу 1 или 2, без реактивки R- (но c R+), фильтр = фикс "
                       "тариф +1 +2 -R-"),
        QString(),
        QStringLiteral("Обратите внимание, что все буквы в A+ A- и у фаз A B C, латинские."),
    }
        .join(QStringLiteral("\r\n"));
}

void TframeTags::ShowFilterHelp()
{
    MessageBoxText(this, kFilterHint, FilterHelpText(), MB_OK | MB_ICONQUESTION);
}

// ---- Find ------------------------------------------------------------------------

void TframeTags::FindText()
{
    // Edited as a copy, so cancelling keeps the former search text and the state of Find next.
    QString text = m_findText;
    if (!InputTextQuery(QStringLiteral("Поиск"), QStringLiteral("Строка для поиска"), text))
        return;
    m_findText = text;
    updateMenu();
    search();
}

void TframeTags::FindNext()
{
    if (m_findText.isEmpty())
        FindText();
    else
        search();
}

void TframeTags::search()
{
    // The search goes on from the current row, or from the first row when none is current. Without
    // a hit the current row stays and nothing is reported.
    QModelIndex start = m_tree->currentIndex().siblingAtColumn(0);
    if (!start.isValid())
        start = m_model->index(0, 0);
    const QModelIndex found = m_model->Find(m_findText, start);
    if (found.isValid())
        FocusNode(m_model->NodeOf(found));
}

void TframeTags::updateMenu()
{
    m_findNextAction->setEnabled(!m_findText.isEmpty());
}

bool TframeTags::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto& key = static_cast<QKeyEvent&>(*event);
        // Taking Escape here also keeps it from a dialog around the frame, which would close on
        // it.
        if (watched == m_filter && key.key() == Qt::Key_Escape) {
            RestoreTypedFilter();
            return true;
        }
        if (watched == m_tree && OnKeyPress && OnKeyPress(key))
            return true;
        // "*" opens everything below the current node, as the view's own
        // handling does, without its cost.
        if (watched == m_tree && key.key() == Qt::Key_Asterisk && m_tree->currentIndex().isValid()) {
            ExpandSubtree();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Workbook export -------------------------------------------------------------

bool TframeTags::ExportToXlsx(const QString& fileName)
{
    // The error text ends here; callers learn only whether the export worked.
    QString errorText;
    return ExportTreeListToFile(ExportListOfTreeView(*m_tree), {}, kExportSheet, fileName, errorText);
}

void TframeTags::ExportWithDialog()
{
    TExcelExportRequest request;
    request.SheetName = kExportSheet;
    request.DefaultFileName = kExportSheet;
    ExportTreeListWithDialog(this, ExportListOfTreeView(*m_tree), request);
}
