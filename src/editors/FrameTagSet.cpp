/*
 * Shows a tag set table in a grid with banded headers, fixed columns and a delegate that draws
 * drop-downs, signal buttons and check pictures. The table and its dataset hold the data; the
 * model carries them to the grid, and the frame keeps the dataset's current record on the grid's
 * current row. Edits that act on a record move the dataset there first, then change or post it.
 * Column widths are recomputed after a reset, a resize, new rows or changed data, the last two
 * gathered by a timer into one pass.
 */
#include "FrameTagSet.h"

#include "BandedHeaderView.h"
#include "ColumnFit.h"
#include "DialogService.h"
#include "FixedColumnsTableView.h"
#include "FormTagsSelDlg.h"
#include "MessageBoxes.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>

namespace {

// The pictures of a check column's three states: a box, a box with a tick
// and a grey box with a grey tick for an unset mark.
QPixmap statePicture(Qt::CheckState state, int side, const QPalette& palette)
{
    QPixmap picture(side, side);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel offset puts a one-pixel outline onto whole pixels: with a side of 13 the box
    // runs from 0.5 to 12.5 and its border covers pixels 0 and 12.
    const QRectF box(0.5, 0.5, side - 1, side - 1);
    painter.setPen(palette.color(QPalette::Dark));
    painter.setBrush(state == Qt::PartiallyChecked ? palette.color(QPalette::Button) : palette.color(QPalette::Base));
    painter.drawRect(box);
    if (state != Qt::Unchecked) {
        QPen pen(state == Qt::Checked ? palette.color(QPalette::Text) : palette.color(QPalette::Mid));
        // Pen and tick scale with the side: at 13 the pen is about 1.9 wide and the tick goes from
        // (2.86, 6.5) over (5.46, 9.36) to (10.14, 3.38).
        pen.setWidthF(side / 7.0);
        painter.setPen(pen);
        const QPointF tick[] = {{side * 0.22, side * 0.5}, {side * 0.42, side * 0.72}, {side * 0.78, side * 0.26}};
        painter.drawPolyline(tick, 3);
    }
    return picture;
}

// Drop-downs of the pick columns and the two buttons of the signal column,
// drawn in every row; check columns with state pictures.
class TTagSetDelegate final : public QStyledItemDelegate
{
public:
    TTagSetDelegate(TfrmTagSet& frame) : QStyledItemDelegate(&frame), m_frame(frame) {}

    static QRect buttonRect(const QRect& cell, int button)
    {
        // Two squares as high as the cell, set against its right edge. In a cell with right edge
        // 199 and height 20, button 0 covers 160 to 179 and button 1 covers 180 to 199. Painting
        // and click tests share this, so the picture and the active area agree.
        const int size = cell.height();
        return QRect(cell.right() - size * (2 - button) + 1, cell.top(), size, size);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.isValid() && column(index).StatePictures) {
            QStyleOptionViewItem cell = option;
            initStyleOption(&cell, index);
            // The style still draws the background, selection and focus, but without its own check
            // box, which would otherwise show beside the picture.
            cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
            const QWidget* widget = option.widget;
            QStyle* style = widget ? widget->style() : QApplication::style();
            style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
            // At most 13 pixels, with two free above and below in low rows: a height of 20 gives
            // 13, a height of 14 gives 10.
            const int side = std::min(option.rect.height() - 4, 13);
            const QRect at(option.rect.center().x() - side / 2, option.rect.center().y() - side / 2, side, side);
            const auto state = Qt::CheckState(index.data(Qt::CheckStateRole).toInt());
            painter->drawPixmap(at, statePicture(state, side, option.palette));
            return;
        }
        if (!isTag(index)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem text = option;
        // The text ends where the first button begins, so a long name is elided and not drawn
        // under the buttons.
        text.rect.setRight(option.rect.right() - 2 * option.rect.height());
        QStyledItemDelegate::paint(painter, text, index);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : nullptr;
        if (!style)
            return;
        for (int button = 0; button < 2; ++button) {
            QStyleOptionButton face;
            face.rect = buttonRect(option.rect, button);
            face.state = option.state & QStyle::State_Enabled;
            if (button == 0)
                face.text = QStringLiteral("…");
            else
                face.icon = style->standardIcon(QStyle::SP_LineEditClearButton);
            face.iconSize = QSize(face.rect.height() - 6, face.rect.height() - 6);
            style->drawControl(QStyle::CE_PushButton, &face, painter, widget);
        }
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        // A state picture turns on a click anywhere in its cell.
        if (index.isValid() && column(index).StatePictures && event->type() == QEvent::MouseButtonRelease
            && (index.flags() & Qt::ItemIsUserCheckable)) {
            // Only a set mark turns off; an unset, grey one turns on like an unchecked one. A
            // click therefore does not lead back to the grey state.
            const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        }
        // Just the release on a button is taken. Clicks on the text and all other events go on to
        // the base class, so selecting and editing work as usual.
        if (isTag(index) && event->type() == QEvent::MouseButtonRelease) {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            for (int button = 0; button < 2; ++button) {
                if (buttonRect(option.rect, button).contains(at)) {
                    m_frame.TagButtonClick(index.row(), button);
                    return true;
                }
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (column(index).Kind != TTagSetColumn::TKind::Pick)
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* box = new QComboBox(parent);
        box->addItems(column(index).Items);
        return box;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            // A value missing from the items gives -1, which leaves the box without a choice;
            // setModelData then writes nothing and the old value survives.
            box->setCurrentIndex(box->findText(index.data(Qt::EditRole).toString()));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* box = qobject_cast<QComboBox*>(editor);
        if (!box) {
            QStyledItemDelegate::setModelData(editor, model, index);
            return;
        }
        if (box->currentIndex() < 0)
            return;
        model->setData(index, box->currentText(), Qt::EditRole);
        if (m_frame.OnPickChosen) {
            // The handler gets only a field name and a text, so the dataset is moved to the edited
            // row first for it to work on the right record. The pick column's name is the field's
            // name plus a suffix, which is cut off here.
            m_frame.GetDataSet().MoveTo(index.row());
            QString field = column(index).FieldName;
            field.chop(TTagSetTable::kPickSuffix.size());
            m_frame.OnPickChosen(field, box->currentText());
        }
    }

private:
    const TTagSetColumn& column(const QModelIndex& index) const
    {
        // Needs a valid index, and relies on the model's columns standing in the same order as the
        // table's.
        return m_frame.Table().Columns()[size_t(index.column())];
    }
    bool isTag(const QModelIndex& index) const
    {
        return index.isValid() && column(index).Kind == TTagSetColumn::TKind::Tag;
    }

    TfrmTagSet& m_frame;
};

} // namespace

const QString TfrmTagSet::kDeleteRowQuestion = QStringLiteral("Удалить запись?");
const QString TfrmTagSet::kDeleteRowsQuestion = QStringLiteral("Удалить выбранные записи (%1)?");

TfrmTagSet::TfrmTagSet(QWidget* owner)
    : QWidget(owner), m_model(new TTagSetModel(m_table, this)), m_grid(new TFixedColumnsTableView(this))
{
    setObjectName(QStringLiteral("frmTagSet"));
    m_grid->setObjectName(QStringLiteral("dxDBGrid1"));
    auto* header = new TBandedHeaderView(m_grid);
    m_grid->setHorizontalHeader(header);
    showBandHeaders();
    header->SortMarkOf = [this](int section) { return m_table.SortOrderOf(section); };
    // A click sorts by the column; with Shift or Ctrl the column joins the keys.
    connect(header, &TBandedHeaderView::captionClicked, this, [this](int section, Qt::KeyboardModifiers modifiers) {
        m_table.SortByColumn(section, modifiers & (Qt::ShiftModifier | Qt::ControlModifier));
        // Sorting changes the marks of columns other than the clicked one as well, so the whole
        // header is repainted.
        m_grid->horizontalHeader()->viewport()->update();
    });
    m_grid->setModel(m_model);
    m_grid->setItemDelegate(new TTagSetDelegate(*this));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                            | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    m_grid->setTextElideMode(Qt::ElideRight);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->verticalHeader()->setFixedWidth(16);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TfrmTagSet::ApplyColumns);
    // A load appends its rows one by one after the reset laid the columns
    // out: the sample of rows the widths need is there only at its end.
    m_fitTimer.setSingleShot(true);
    m_fitTimer.setInterval(0);
    // With an interval of 0 the timer fires once control is back in the event loop, and each start
    // before that only restarts it: 500 rows inserted in one go cause one fit. Only new rows may
    // widen the window; changed data just refits the columns.
    m_fitTimer.callOnTimeout(this, [this] {
        fitColumns();
        if (std::exchange(m_rowsArrived, false))
            ClaimRoom();
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { scheduleFit(true); });
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] { scheduleFit(false); });
    // The viewport is watched for its resizes, the grid for its keys; eventFilter tells the two
    // apart.
    m_grid->viewport()->installEventFilter(this);
    m_grid->installEventFilter(this);
    // Connected after setModel, because that call gives the grid the selection model used here. A
    // record the dataset already stands on is not moved to again.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid() && current.row() != m_table.GetDataSet().RecNo())
                    m_table.GetDataSet().MoveTo(current.row());
            });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
}

TfrmTagSet::~TfrmTagSet()
{
    // Deleting the grid sends events while it is half destroyed: the filter
    // must hear none of them.
    m_grid->viewport()->removeEventFilter(this);
    m_grid->removeEventFilter(this);
    // The model unhooks itself from the dataset before the table goes.
    delete m_grid;
    delete m_model;
}

QTableView* TfrmTagSet::dxDBGrid1() const
{
    return m_grid;
}

// Brings the header in line with the table's setting and does nothing when it already agrees, so
// ApplyColumns can call it on each reset.
void TfrmTagSet::showBandHeaders()
{
    auto* header = static_cast<TBandedHeaderView*>(m_grid->horizontalHeader());
    if (!m_table.BandHeadersVisible()) {
        if (header->HasBands())
            header->SetBands({}, {});
        return;
    }
    if (header->HasBands())
        return;
    // Both functions read the model and the table when called, so changed bands need no new
    // SetBands. A band number out of range gets an empty caption.
    header->SetBands(
        [this](int section) {
            return m_model->headerData(section, Qt::Horizontal, TTagSetModel::BandIndexRole).toInt();
        },
        [this](int band) { return band >= 0 && band < m_table.Bands().size() ? m_table.Bands()[band] : QString(); });
}

void TfrmTagSet::ApplyColumns()
{
    showBandHeaders();
    const int w = m_grid->fontMetrics().horizontalAdvance(u'W');
    const std::vector<TTagSetColumn>& columns = m_table.Columns();
    for (size_t i = 0; i < columns.size(); ++i) {
        // A column needs both its own flag and that of its band; a band past the end of the list
        // counts as hidden.
        const bool bandShown = columns[i].Band < int(m_table.BandsVisible().size())
                               && m_table.BandsVisible()[size_t(columns[i].Band)];
        m_grid->setColumnHidden(int(i), !columns[i].Visible || !bandShown);
        // Widths are counted in letters W: 10 of them at 9 pixels make 90. These widths remain
        // when fitting is off or the grid has no room yet.
        m_grid->setColumnWidth(int(i), columns[i].WidthInW * w);
    }
    fitColumns();
    ClaimRoom();
}

std::vector<int> TfrmTagSet::shownColumns() const
{
    std::vector<int> shown;
    for (int i = 0; i < int(m_table.Columns().size()); ++i) {
        if (!m_grid->isColumnHidden(i))
            shown.push_back(i);
    }
    return shown;
}

void TfrmTagSet::fitColumns()
{
    const int room = m_grid->viewport()->width();
    if (!m_fit || room <= 0)
        return;
    // The widths keep the table's proportions and together fill the grid,
    // but none below what its caption and the rows in view need: what those
    // columns take beyond their share comes from the columns with room to
    // spare, and with too little room the grid scrolls.
    const std::vector<TTagSetColumn>& columns = m_table.Columns();
    const std::vector<int> shown = shownColumns();
    // Only shown columns share the room. A total of 0 is turned away below, as it would be a
    // divisor.
    int total = 0;
    for (int i : shown)
        total += columns[size_t(i)].WidthInW;
    if (total <= 0)
        return;
    std::vector<int> needs(columns.size());
    std::vector<int> widths(columns.size());
    int sum = 0;
    int slack = 0;
    for (int i : shown) {
        const size_t c = size_t(i);
        needs[c] = ColumnContentsWidth(*m_grid, i);
        // Take a room of 300, weights 10, 10 and 20, and needs of 120, 40 and 60. The shares are
        // 75, 75 and 150, so the widths start as 120, 75 and 150: a sum of 345 with a slack of 0 +
        // 35 + 90 = 125.
        widths[c] = std::max(needs[c], room * columns[c].WidthInW / total);
        sum += widths[c];
        slack += widths[c] - needs[c];
    }
    // The surplus to take back, limited to what the columns can spare: here min(45, 125) = 45.
    // With no slack it is 0 or less, which also keeps the division by slack below from running.
    const int over = std::min(sum - room, slack);
    int used = 0;
    // Each column gives up its part of the surplus rounded so that the
    // parts add up to the whole: rounded down one by one, they left the
    // columns a few pixels wider than the grid, and a scroll bar for them.
    qint64 spared = 0;
    int given = 0;
    for (int i : shown) {
        const size_t c = size_t(i);
        if (over > 0) {
            spared += widths[c] - needs[c];
            // Each column gives the difference between two running totals. In the example these
            // are 0, 45 * 35 / 125 = 12 and 45, so the columns give 0, 12 and 33 and end at 120,
            // 63 and 117, exactly 300. The 64-bit spared keeps the product from overflowing an
            // int.
            const int upTo = int(over * spared / slack);
            widths[c] -= upTo - given;
            given = upTo;
        }
        used += widths[c];
    }
    // Shares rounded down can leave a few pixels: three equal columns in 100 get 33 each, and the
    // last takes the one left over. A last column exists, since the total was above 0.
    if (used < room)
        widths[size_t(shown.back())] += room - used;
    for (int i : shown)
        m_grid->setColumnWidth(i, widths[size_t(i)]);
}

void TfrmTagSet::scheduleFit(bool rowsArrived)
{
    // The mark is only added to here and cleared by the timer, so a data change following new rows
    // does not make the pending pass forget them.
    m_rowsArrived = m_rowsArrived || rowsArrived;
    m_fitTimer.start();
}

void TfrmTagSet::ClaimRoom()
{
    if (!m_fit || !isVisible())
        return;
    int needed = 0;
    for (int i : shownColumns())
        needed += ColumnContentsWidth(*m_grid, i);
    // The columns' need is turned into a width for the whole frame by adding what surrounds the
    // viewport, such as the row header and a scroll bar: a need of 500 in a frame of 640 with a
    // viewport of 600 asks for 540.
    WidenWindowFor(*this, needed + width() - m_grid->viewport()->width());
}

bool TfrmTagSet::eventFilter(QObject* watched, QEvent* event)
{
    // The event is not consumed: the viewport still handles its own resize after the columns are
    // fitted.
    if (watched == m_grid->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl must be the only modifier, so Ctrl+Shift+Delete is left to the grid.
        const bool ctrl = key->modifiers() == Qt::ControlModifier;
        if (key->matches(QKeySequence::Copy) || (ctrl && key->key() == Qt::Key_Insert)) {
            CopySelection();
            return true;
        }
        if (ctrl && key->key() == Qt::Key_Delete) {
            DeleteSelection();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

std::vector<int> TfrmTagSet::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : m_grid->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // The selection lists rows in no promised order. Ascending order gives copied text the order
    // of the grid and lets DeleteSelection walk backwards. Without a selection the current row
    // stands in for it.
    std::sort(rows.begin(), rows.end());
    if (rows.empty() && m_grid->currentIndex().isValid())
        rows.push_back(m_grid->currentIndex().row());
    return rows;
}

void TfrmTagSet::CopySelection()
{
    const std::vector<int> rows = SelectedRows();
    if (!rows.empty())
        QApplication::clipboard()->setText(m_table.RowsText(rows));
}

bool TfrmTagSet::DeleteSelection()
{
    const std::vector<int> rows = SelectedRows();
    // The frame may be disabled while its keys still arrive, so deletion checks this itself;
    // copying stays possible.
    if (rows.empty() || !isEnabled())
        return false;
    const QString question =
        rows.size() == 1 ? kDeleteRowQuestion : kDeleteRowsQuestion.arg(rows.size());
    if (MessageBoxText(this, window()->windowTitle(), question, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    TTagSetDataSet& data = m_table.GetDataSet();
    // From the last, so that the rows still to go keep their places.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        // Delete acts on the dataset's current record, so each row is moved to first.
        data.MoveTo(*row);
        data.Delete();
    }
    return true;
}

void TfrmTagSet::SetFitColumns(bool fit)
{
    m_fit = fit;
    // The full layout runs, not just the fit: when fitting is switched off, the columns go back to
    // the table's own widths.
    ApplyColumns();
}

void TfrmTagSet::FixFirstBand()
{
    int count = 0;
    // Counts only the unbroken run of band 0 at the left: bands 0, 0, 1, 0 fix two columns.
    while (count < int(m_table.Columns().size()) && m_table.Columns()[size_t(count)].Band == 0)
        ++count;
    m_grid->SetFixedColumns(count);
}

void TfrmTagSet::SetFrameEnabled(bool enabled)
{
    setEnabled(enabled);
    m_grid->setEnabled(enabled);
    QPalette palette = m_grid->palette();
    // Both colours come from a fresh default palette, because the grid's own Base may already have
    // been replaced by an earlier call.
    palette.setColor(QPalette::Base, enabled ? QPalette().color(QPalette::Base) : QPalette().color(QPalette::Button));
    m_grid->setPalette(palette);
}

void TfrmTagSet::TagButtonClick(int row, int button)
{
    TTagSetDataSet& data = m_table.GetDataSet();
    if (row < 0 || row >= data.RecordCount())
        return;
    // SetTag, GetTag and Post work on the current record, so the clicked row has to become current
    // before either button acts.
    data.MoveTo(row);
    if (button == 1) {
        m_table.SetTag({});
        data.Post();
        return;
    }
    // A failed choice leaves the row as it was.
    try {
        // The dialog borrows the table's own list, so the record found by name has its node in
        // that tree and can be focused. Post runs only after a confirmed choice; a cancel changes
        // nothing in the row.
        TfrmTagSelDlg dialog(window(), m_table.OnFilterTag, {}, &m_table.TagList(), false);
        TWQTagInfo* record = m_table.TagList().FindByName(m_table.GetTag({}));
        if (dialog.Execute(record) && record) {
            m_table.SetTag(record->FullName);
            data.Post();
        }
    } catch (const std::exception&) {
    }
}
