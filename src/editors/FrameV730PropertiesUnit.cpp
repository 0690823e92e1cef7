/*
 * Puts the rows of an inspector model into a two-column tree and keeps the widths, the focus and
 * the top row right as those rows change. Calls about lists go straight to the model. When the
 * model resets, the rows are opened, the divider is fitted and the window is asked for room. A
 * rebuild the model requests runs later, from the event queue. The divider rests on three shared
 * fields: the position wanted, whether the user dragged it, and whether the frame itself is
 * resizing the column right now.
 */
#include "FrameV730PropertiesUnit.h"

#include "DialogService.h"
#include "MessageBoxes.h"
#include "PropertyInspectorModel.h"
#include "PropertyItemDelegate.h"
#include "V730ErrorBox.h"

#include <QEvent>
#include <QHeaderView>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

TframeProperties::TframeProperties(QWidget* parent)
    : QWidget(parent), m_model(new TPropertyInspectorModel(this)), m_delegate(new TPropertyItemDelegate(this))
{
    inspProps = new QTreeView(this);
    inspProps->setObjectName(QStringLiteral("inspProps"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(inspProps);

    inspProps->setModel(m_model);
    inspProps->setItemDelegate(m_delegate);
    inspProps->setHeaderHidden(true);
    // RowHeight relies on this: the first row speaks for every row.
    inspProps->setUniformRowHeights(true);
    inspProps->setAllColumnsShowFocus(true);
    // A double click opens an editor or shows the row's hint, so it must not fold the category as
    // well.
    inspProps->setExpandsOnDoubleClick(false);
    inspProps->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    inspProps->setFrameShape(QFrame::NoFrame);
    inspProps->setMinimumWidth(100);
    // With CurrentChanged among the triggers, moving to a cell opens its editor at once. Rebuild
    // takes that trigger away while it puts the focus back.
    inspProps->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked
                               | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                               | QAbstractItemView::AnyKeyPressed);
    // The value column takes whatever the names column leaves, so only the width of section 0 is
    // ever set.
    inspProps->header()->setStretchLastSection(true);
    // Needs the model set above, since a header without sections has no section 0.
    inspProps->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    // The columns always fit the grid (fitDivider): scrolling to a value
    // cell would push the names out of view.
    inspProps->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    inspProps->viewport()->installEventFilter(this);
    // The header reports the frame's own resizes too, and those of the stretched value column.
    // Without the m_fitting test a fitted width would be taken for a drag and stored as the user's
    // choice.
    connect(inspProps->header(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (section != 0 || m_fitting)
            return;
        m_dividerPos = size;
        m_dividerDragged = true;
        // Fits again at once, so a drag beyond three fifths of the grid springs back.
        fitDivider();
    });
    SetDividerPos(kDividerPos);

    connect(m_model, &QAbstractItemModel::modelReset, this, &TframeProperties::rowsReset);
    // The rebuild resets the rows, editors included: it waits until the
    // edit that asked for it has closed its editor.
    connect(m_model, &TPropertyInspectorModel::RebuildRequested, this, &TframeProperties::scheduleRebuild);
    connect(m_model, &TPropertyInspectorModel::EditRefused, this, &TframeProperties::showRefusal);
    connect(m_delegate, &TPropertyItemDelegate::RowButtonClicked, this, &TframeProperties::RowButtonClick);
    connect(inspProps, &QAbstractItemView::doubleClicked, this, &TframeProperties::showRowHint);
}

TframeProperties::~TframeProperties()
{
    // Unhooks the lists before the widgets go.
    m_model->Clear();
}

void TframeProperties::AddPropertyList(TV730PropertyList* list)
{
    m_model->AddPropertyList(list);
}

void TframeProperties::ShowPropertyList(TV730PropertyList* list)
{
    BeginUpdate();
    Clear();
    AddPropertyList(list);
    EndUpdate();
}

void TframeProperties::Clear()
{
    m_model->Clear();
}

int TframeProperties::ListCount() const
{
    return m_model->ListCount();
}

TV730PropertyList* TframeProperties::GetPropertyList(int index) const
{
    return m_model->GetPropertyList(index);
}

void TframeProperties::BeginUpdate()
{
    m_model->BeginUpdate();
}

void TframeProperties::EndUpdate()
{
    m_model->EndUpdate();
}

void TframeProperties::Rebuild()
{
    // Scrolling is per item, so this value counts rows, not pixels, and still fits after the
    // reset.
    const int top = inspProps->verticalScrollBar()->value();
    QString focused;
    const QModelIndex current = inspProps->currentIndex();
    // The very first row is not remembered, so a rebuild does not bring the focus back to it.
    if (current.isValid() && current != m_model->index(0, current.column()))
        focused = current.siblingAtColumn(0).data(TPropertyInspectorModel::NameRole).toString();
    const int column = current.isValid() ? current.column() : 0;
    // A failure is shown, and the focus and the scroll position are still restored over the rows
    // the model then has.
    try {
        m_model->Rebuild();
    } catch (std::exception& error) {
        ShowV730Error(this, error);
    }
    if (!focused.isEmpty()) {
        const QModelIndex again = m_model->IndexOfName(focused, column);
        if (again.isValid()) {
            // Focus comes back to the row without opening an editor the
            // user just closed.
            const auto triggers = inspProps->editTriggers();
            inspProps->setEditTriggers(triggers & ~QAbstractItemView::CurrentChanged);
            inspProps->setCurrentIndex(again);
            inspProps->setEditTriggers(triggers);
        }
    }
    // Comes last, because making a row current may scroll the tree to it.
    inspProps->verticalScrollBar()->setValue(top);
}

void TframeProperties::rowsReset()
{
    // Opened before anything is measured: the tree takes its width hints from laid out rows, and
    // rows under a closed category are not among them.
    inspProps->expandAll();
    fitDivider();
    ClaimRoom();
}

bool TframeProperties::eventFilter(QObject* watched, QEvent* event)
{
    // The viewport is watched rather than the frame, because it also narrows when the vertical
    // scroll bar appears.
    if (watched == inspProps->viewport() && event->type() == QEvent::Resize)
        fitDivider();
    return QWidget::eventFilter(watched, event);
}

// Works out the names column from the wanted position. With a position of 239, a longest name of
// 300 and a grid 400 wide, 300 is wanted but 400 * 3 / 5 = 240 is set, leaving the values 160.
void TframeProperties::fitDivider()
{
    int names = m_dividerPos;
    if (!m_dividerDragged)
        names = std::max(names, NamesWidth());
    const int room = inspProps->viewport()->width();
    // Before the first layout the grid may have no width, and the limit would then shrink the
    // column to nothing.
    if (room > 0)
        names = std::min(names, room * 3 / 5);
    const QScopedValueRollback fitting(m_fitting, true);
    inspProps->setColumnWidth(0, names);
    inspProps->horizontalScrollBar()->setValue(0);
}

// Several requests before the event loop runs lead to one rebuild. The call is bound to the frame,
// so it is dropped if the frame is destroyed first.
void TframeProperties::scheduleRebuild()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the rebuild, so that a request made during it can queue another.
            m_rebuildQueued = false;
            if (m_model->RebuildPending())
                Rebuild();
        },
        Qt::QueuedConnection);
}

int TframeProperties::RowCount() const
{
    return m_model->VisibleRowCount();
}

int TframeProperties::RowHeight() const
{
    const QModelIndex first = m_model->index(0, 0);
    if (first.isValid()) {
        const int height = inspProps->visualRect(first).height();
        if (height > 0)
            return height;
    }
    // An empty model, or a row not laid out yet, has no rectangle to measure, so the delegate's
    // size hint stands in.
    QStyleOptionViewItem option;
    option.initFrom(inspProps);
    return m_delegate->sizeHint(option, first).height();
}

int TframeProperties::DividerPos() const
{
    return m_dividerPos;
}

void TframeProperties::SetDividerPos(int pos)
{
    m_dividerPos = pos;
    // A position set by the host ends the effect of an earlier drag: long names may widen the
    // column again.
    m_dividerDragged = false;
    fitDivider();
}

int TframeProperties::NamesWidth() const
{
    // With 0 the wanted position alone decides in fitDivider.
    if (m_model->rowCount() == 0)
        return 0;
    // A little room after the longest name, as between the columns.
    // The tree hides the rows' size hints; the view it is shows them.
    const QAbstractItemView* grid = inspProps;
    return grid->sizeHintForColumn(0) + 2 * grid->fontMetrics().horizontalAdvance(u' ');
}

// Turns the limit of fitDivider around. For names of 239 and values of 100 the sum is 339, of
// which the names would get only 203; (239 * 5 + 2) / 3 = 399 gives them 239. The 2 rounds the
// division up.
int TframeProperties::WidthFor(int valueWidth) const
{
    const int names = std::max(m_dividerPos, NamesWidth());
    // The names column may take three fifths of the grid.
    const int grid = std::max(names + valueWidth, (names * 5 + 2) / 3);
    // Room for the vertical scroll bar is counted whether or not it is shown.
    return grid + inspProps->verticalScrollBar()->sizeHint().width() + 2 * inspProps->frameWidth();
}

int TframeProperties::wantedWidth() const
{
    const QAbstractItemView* grid = inspProps;
    const int values = grid->sizeHintForColumn(1) + 2 * grid->fontMetrics().horizontalAdvance(u' ');
    return WidthFor(std::min(values, 400));
}

void TframeProperties::ClaimRoom()
{
    // After a drag the user's width stands, so the window is not widened to show whole names.
    if (m_model->rowCount() > 0 && !m_dividerDragged)
        WidenWindowFor(*this, wantedWidth());
}

void TframeProperties::RowButtonClick(const QModelIndex& index, int button)
{
    // Runs as a slot of the delegate's signal, and exceptions must not pass through Qt's signal
    // delivery.
    try {
        m_model->RowButtonClick(index, button, MainFormWindow);
    } catch (std::exception& error) {
        ShowV730Error(this, error);
    }
}

void TframeProperties::showRowHint()
{
    // Takes the current cell, not the one the signal names; the caption of the box is the row's
    // text in the first column.
    const QModelIndex current = inspProps->currentIndex();
    if (!current.isValid() || parentWidget() == nullptr)
        return;
    const QString hint = m_model->RowHint(current);
    if (hint.isEmpty())
        return;
    MessageBoxText(this, current.siblingAtColumn(0).data().toString(), hint, MB_ICONWARNING);
}

void TframeProperties::showRefusal(const QString& errorText)
{
    ShowErrorMessage(errorText);
}
