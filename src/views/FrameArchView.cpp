/*
 * Shows an archive as a grid of measurements above a list of events, and lets the user copy,
 * search and save the grid. The frame owns the data object; the two table models hold a reference
 * to it and read it on each request, so they keep no cells of their own. A change of the data
 * comes back through the layout callback, which resets both models and then sets visibility and
 * sizes again. Through two more callbacks the data asks the frame for text widths and for the
 * user's answer when a day fails to load.
 */
#include "FrameArchView.h"

#include "Biff8Writer.h"
#include "ColumnFit.h"
#include "DialogService.h"
#include "FileDialogs.h"
#include "InputText.h"
#include "MessageBoxes.h"
#include "V730ErrorBox.h"
#include "WQDataModule.h"
#include "V730Exception.h"
#include "WQTagValues.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QSaveFile>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

QColor rgb(TRGBColor c)
{
    return QColor(c.Red, c.Green, c.Blue);
}

// Completeness mode only: blue marks the captions of odd rows, the next three colours grade a
// cell.
const QColor kOddRowBlue(173, 216, 230);
const QColor kCompleteGreen(120, 255, 120);
const QColor kPartYellow(255, 255, 64);
const QColor kEmptyRed(255, 160, 160);

// Leaves room for the stamp header, which the data breaks into up to three lines.
constexpr int kHeaderRowHeight = 45;

// A selected line of the focused events list shows its state colour as the
// text colour, which the selection would otherwise hide.
class TEventLineDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The events model gives a background only to lines with a state from 1 to 3, so other
        // selected lines keep the normal selection colours.
        const QVariant state = index.data(Qt::BackgroundRole);
        if (state.isValid() && (option->state & QStyle::State_Selected) && option->widget
            && option->widget->hasFocus()) {
            option->palette.setColor(QPalette::HighlightedText, state.value<QColor>());
            // The same colour behind the text could leave it unreadable, so the brush is dropped
            // once the colour has moved to the text.
            option->backgroundBrush = {};
        }
    }
};

} // namespace

// ---- TArchGridModel ------------------------------------------------------------

TArchGridModel::TArchGridModel(TArchViewData& data, QObject* parent) : QAbstractTableModel(parent), m_data(data) {}

// A hidden grid reports no rows. Cells have no children, hence 0 for a valid parent, as Qt expects
// of a table.
int TArchGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_data.GridVisible() ? 0 : m_data.RowCount();
}

int TArchGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_data.GridVisible() ? 0 : m_data.ColumnCount();
}

QVariant TArchGridModel::data(const QModelIndex& index, int role) const
{
    // The counts are taken afresh: until Relayout() resets the model, an index may be older than
    // the data and point past its end.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole: return m_data.CellText(column, row);
    case Qt::ToolTipRole: return row > 0 && column > 0 ? QVariant(m_data.CellHint(column, row)) : QVariant();
    case Qt::DecorationRole:
        // Row 0 holds the stamps, so grid row 5 is element 4 of Rows(). A negative ImageIndex
        // means no picture.
        if (column == 0 && row > 0 && !m_data.CompletenessMode()) {
            const int image = m_data.Rows()[static_cast<size_t>(row - 1)].ImageIndex;
            return image >= 0 ? QVariant(dmWQ().TagIcon(image)) : QVariant();
        }
        return {};
    case Qt::TextAlignmentRole:
        return row == 0 ? QVariant(Qt::AlignCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole: {
        if (row == 0)
            return QApplication::palette().button();
        if (column == 0)
            return m_data.CompletenessMode() && row % 2 == 1 ? QVariant(kOddRowBlue) : QVariant();
        int status = 0;
        // Fails for a cell without a value too, so gaps in the grid stay unpainted.
        if (!m_data.GetCellStatus(column, row, status))
            return {};
        // Here the status is a grade: 0 gives green, 1 yellow and any other value red.
        if (m_data.CompletenessMode())
            return status == 0 ? kCompleteGreen : status == 1 ? kPartYellow : kEmptyRed;
        // In the normal mode 0 means no colour, and otherwise bit 0 chooses: status 3 takes
        // TagStateColors[1], status 4 takes TagStateColors[0].
        if (status == 0)
            return {};
        return rgb(status & 1 ? TagStateColors[1] : TagStateColors[0]);
    }
    default: return {};
    }
}

// The reset makes the view ask for counts and cells again. It also drops the selection and the
// current cell, so a cell to be selected must be set afterwards.
void TArchGridModel::Relayout()
{
    beginResetModel();
    endResetModel();
}

// ---- TArchEventsModel ----------------------------------------------------------

TArchEventsModel::TArchEventsModel(TArchViewData& data, QObject* parent) : QAbstractTableModel(parent), m_data(data)
{
}

int TArchEventsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_data.Events().size());
}

int TArchEventsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant TArchEventsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TArchEventLine& line = m_data.Events()[static_cast<size_t>(index.row())];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case 0: return line.Stamp;
        case 1: return line.Device;
        case 2: return line.Text;
        default: return line.State;
        }
    }
    if (role == Qt::DecorationRole && index.column() == 0 && line.ImageIndex >= 0)
        return dmWQ().TagIcon(line.ImageIndex);
    // A line with a state: its colour behind the text; the frame's delegate
    // turns it into the text colour while the line is selected.
    if (role == Qt::BackgroundRole && line.State >= 1 && line.State <= 3)
        return rgb(GetTagStateColor(line.State, {255, 255, 255}));
    return {};
}

QVariant TArchEventsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The captions are UTF-8 bytes, so they go through fromUtf8() below.
    static const char* const captions[] = {"Время", "Устройство", "Событие", "Категория"};
    return section >= 0 && section < 4 ? QString::fromUtf8(captions[section]) : QVariant();
}

void TArchEventsModel::Relayout()
{
    beginResetModel();
    endResetModel();
}

// ---- TframeArchView ------------------------------------------------------------

TframeArchView::TframeArchView(QWidget* owner, TV730Config& config)
    : QWidget(owner), m_data(config), m_emptyCaption(QStringLiteral("Нет выбранных элементов"))
{
    setObjectName(QStringLiteral("frameArchView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pnlArchView = new QLabel(m_emptyCaption, this);
    pnlArchView->setObjectName(QStringLiteral("pnlArchView"));
    pnlArchView->setAlignment(Qt::AlignCenter);
    spltArchView = new QSplitter(Qt::Vertical, this);
    spltArchView->setObjectName(QStringLiteral("spltArchView"));
    grdMeasurements = new QTableView(spltArchView);
    grdMeasurements->setObjectName(QStringLiteral("grdMeasurements"));
    // Both headers are hidden because row 0 and column 0 of the model take their place.
    grdMeasurements->horizontalHeader()->hide();
    grdMeasurements->verticalHeader()->hide();
    grdMeasurements->setWordWrap(false);
    // Keeps the selected cells in one rectangle, which SelectedRange() can describe by its corners
    // alone.
    grdMeasurements->setSelectionMode(QAbstractItemView::ContiguousSelection);
    grdMeasurements->setContextMenuPolicy(Qt::CustomContextMenu);
    tlEvents = new QTreeView(spltArchView);
    tlEvents->setObjectName(QStringLiteral("tlEvents"));
    tlEvents->setRootIsDecorated(false);
    tlEvents->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(pnlArchView);
    layout->addWidget(spltArchView);

    m_gridModel = new TArchGridModel(m_data, this);
    m_eventsModel = new TArchEventsModel(m_data, this);
    grdMeasurements->setModel(m_gridModel);
    tlEvents->setModel(m_eventsModel);
    // The state stays a column of the model, but the user sees it only as a colour.
    tlEvents->setColumnHidden(3, true);
    tlEvents->setItemDelegate(new TEventLineDelegate(tlEvents));

    mnuArchive = new QMenu(this);
    mnuCopy = mnuArchive->addAction(QStringLiteral("Копировать"), [this] { CopySelection(false); });
    mnuCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    mnuCopyWithHeaders =
        mnuArchive->addAction(QStringLiteral("Копировать с заголовками"), [this] { CopySelection(true); });
    mnuCopyWithHeaders->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C));
    mnuDevNameCopy = mnuArchive->addAction(QStringLiteral("Копировать имя устройства"), [this] { CopyDeviceName(); });
    mnuDevSearch = mnuArchive->addAction(QStringLiteral("Найти устройство по имени"), [this] { SearchDevice(); });
    mnuArchive->addSeparator();
    mnuSave = mnuArchive->addAction(QStringLiteral("Сохранить в файл"), [this] { SaveWithDialog(); });
    // These shortcuts act only while the grid itself has the focus, so Ctrl+C in another control
    // isn't taken over. For that the grid must hold the actions as well as the menu.
    for (QAction* action : {mnuCopy, mnuCopyWithHeaders})
        action->setShortcutContext(Qt::WidgetShortcut);
    grdMeasurements->addActions({mnuCopy, mnuCopyWithHeaders});
    // Adds a further key to the grid without a menu entry. The action belongs to the grid and is
    // deleted with it.
    auto addKey = [this](QKeySequence key, std::function<void()> run) {
        auto* action = new QAction(grdMeasurements);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, this, std::move(run));
        grdMeasurements->addAction(action);
    };
    addKey(QKeySequence(Qt::CTRL | Qt::Key_Insert), [this] { CopySelection(false); });
    addKey(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Insert), [this] { CopySelection(true); });
    addKey(QKeySequence(Qt::CTRL | Qt::Key_A), [this] {
        // Select-all means the value cells from (1, 1); captions and stamps stay out. Without a
        // row or a column there is nothing to select.
        const TCellRange all = m_data.AllValueCells();
        if (all.Right < 1 || all.Bottom < 1)
            return;
        // index() takes the row first, while the ranges and the methods of the data take the
        // column first.
        grdMeasurements->selectionModel()->select(
            QItemSelection(m_gridModel->index(1, 1), m_gridModel->index(all.Bottom, all.Right)),
            QItemSelectionModel::ClearAndSelect);
    });
    connect(grdMeasurements, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The row is kept because CopyDeviceName() runs later, from the menu. A click beside the
        // cells gives -1.
        m_rightClickRow = grdMeasurements->indexAt(at).row();
        mnuArchive->popup(grdMeasurements->viewport()->mapToGlobal(at));
    });

    // The callbacks are set after the views and models exist, for updateLayout() uses them all.
    // Until a width function is set, the data estimates caption widths from the number of
    // characters.
    m_data.SetTextWidth([this](const QString& text) { return grdMeasurements->fontMetrics().horizontalAdvance(text); });
    m_data.SetRetryQuestion([this](std::exception& error, const QString& context) { return askRetry(error, context); });
    m_data.SetLayoutChanged([this] { updateLayout(); });
    updateLayout();
}

// Yes makes the data try the failed day again; No ends the loading at that day.
bool TframeArchView::askRetry(std::exception& error, const QString& context)
{
    return ShowV730Error(this, error, context, MB_YESNO) == IDYES;
}

// The mode changes the captions, pictures, colours and texts of the grid, so its model is reset.
// The events list doesn't depend on it.
void TframeArchView::SetCompletenessMode(bool on)
{
    m_data.SetCompletenessMode(on);
    m_gridModel->Relayout();
}

void TframeArchView::SetEmptyCaption(const QString& caption)
{
    m_emptyCaption = caption;
    updateLayout();
}

// While on, the text hides the grid and the events whatever the data holds. Turning it off ignores
// the text argument and goes back to the empty caption.
void TframeArchView::ShowPanelText(const QString& text, bool on)
{
    m_panelTextShown = on;
    if (on)
        pnlArchView->setText(text);
    updateLayout();
}

// Brings the widgets in line with the data after a change of rows, columns, events or captions.
// The models are reset first, so that the sizes set below apply to the rows and columns the views
// then have.
void TframeArchView::updateLayout()
{
    m_gridModel->Relayout();
    m_eventsModel->Relayout();
    const bool grid = m_data.GridVisible() && !m_panelTextShown;
    const bool events = m_data.EventsVisible() && !m_panelTextShown;
    grdMeasurements->setVisible(grid);
    tlEvents->setVisible(events);
    spltArchView->setVisible(grid || events);
    // The label stands in exactly when neither view is shown, so it and the splitter exclude each
    // other.
    pnlArchView->setVisible(!grid && !events);
    if (!m_panelTextShown)
        pnlArchView->setText(m_emptyCaption);
    if (events)
        for (int column = 0; column < 2; ++column)
            FitColumnToContents(*tlEvents, column);
    // Completeness mode has no pictures, so the 20 extra pixels of the caption column are left out
    // there. The value columns all get one fixed width.
    if (grid) {
        grdMeasurements->setRowHeight(0, kHeaderRowHeight);
        // The caption's picture stands before its text.
        grdMeasurements->setColumnWidth(0, m_data.CaptionColumnWidth() + (m_data.CompletenessMode() ? 0 : 20));
        for (int column = 1; column < m_data.ColumnCount(); ++column)
            grdMeasurements->setColumnWidth(column, 80);
    }
}

// Returns the rectangle around the selection. It starts inside out, with the left and top at the
// counts and the right and bottom at 0, so the first index sets all four sides.
TCellRange TframeArchView::SelectedRange() const
{
    const QModelIndexList selected = grdMeasurements->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return m_data.AllValueCells();
    TCellRange range{m_data.ColumnCount(), m_data.RowCount(), 0, 0};
    for (const QModelIndex& index : selected) {
        range.Left = std::min(range.Left, index.column());
        range.Top = std::min(range.Top, index.row());
        range.Right = std::max(range.Right, index.column());
        range.Bottom = std::max(range.Bottom, index.row());
    }
    // Cuts off the captions and the stamps: a selection from (0, 0) to column 3, row 2 becomes
    // columns 1 to 3 and rows 1 to 2. If only row 0 was selected, the top 1 lies below the bottom
    // 0 and a loop over the rows does nothing.
    range.Left = std::max(range.Left, 1);
    range.Top = std::max(range.Top, 1);
    return range;
}

// Takes the grid's own numbers, where 0 is the header row or the caption column. The focus moves
// to the grid, so its shortcuts work at once.
void TframeArchView::SelectCell(int column, int row)
{
    const QModelIndex index = m_gridModel->index(row, column);
    grdMeasurements->setCurrentIndex(index);
    grdMeasurements->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    grdMeasurements->setFocus();
}

void TframeArchView::CopySelection(bool withHeaders)
{
    QApplication::clipboard()->setText(m_data.CopyText(SelectedRange(), withHeaders));
}

// Uses the row of the last right click and not the selection, which may lie elsewhere. The stamp
// row, a click beside the rows and a row that is gone by now all copy nothing.
void TframeArchView::CopyDeviceName()
{
    if (m_rightClickRow >= 1 && m_rightClickRow < m_data.RowCount())
        QApplication::clipboard()->setText(m_data.Rows()[static_cast<size_t>(m_rightClickRow - 1)].DeviceCaption);
}

// Goes to the first row whose device caption contains the typed text, with upper and lower case
// told apart. Cancelling the input leaves the selection as it is.
void TframeArchView::SearchDevice()
{
    QString text;
    if (!InputTextQuery(QStringLiteral("Поиск устройства по имени"), QStringLiteral("Введите имя устройства"), text))
        return;
    const int row = m_data.FindDeviceRow(text);
    if (row < 0) {
        ShowInfoMessage(QStringLiteral("Устройство не найдено."));
        return;
    }
    SelectCell(1, row);
}

void TframeArchView::SaveWithDialog()
{
    TFileDialogOptions options;
    options.Title = QStringLiteral("Сохранить в файл");
    options.Filter = QStringLiteral("Текст (*.txt)|*.txt|Все файлы(*.*)|*.*");
    options.DefaultExt = QStringLiteral("txt");
    options.InitialFolder = QCoreApplication::applicationDirPath();
    options.Open = false;
    // Goes into the dialog as the proposed name and holds the chosen one afterwards.
    QString fileName = m_data.SuggestedFileName(QStringLiteral(".txt"));
    if (!ExecuteFileDialog(this, options, fileName))
        return;
    // SaveToFile() reports a failed write by throwing. The message ends it here, and the user can
    // save again from the menu.
    try {
        SaveToFile(fileName);
    } catch (EVX730Excetion& error) {
        ShowV730Error(this, error);
    }
}

void TframeArchView::SaveToFile(const QString& fileName)
{
    if (fileName.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive))
        SaveArchGridWorkbook(m_data, fileName);
    else
        m_data.SaveAsText(fileName);
}

// The stamp header takes sheet rows 0 to 2, one for each of its lines, so the first measurement
// lands on sheet row 3. Sheet row r therefore shows Rows()[r - 3] and the values of grid row r -
// 2; columns keep their grid numbers.
void SaveArchGridWorkbook(TArchViewData& data, const QString& fileName)
{
    TBiff8Workbook book(QStringLiteral("Данные"));
    TBiff8CellFormat header;
    header.Bold = true;
    header.HAlign = TBiff8HAlign::Center;
    const TBiff8CellFormat plain;
    // Whatever exceeds the limits of the sheet is left out. RowCount() already includes one header
    // row and the sheet has three, hence the + 2: 10 measurements give a RowCount() of 11 and 13
    // sheet rows.
    const int columns = std::min(data.ColumnCount(), TBiff8Workbook::MaxColumns);
    const int rows = std::min(data.RowCount() + 2, TBiff8Workbook::MaxRows);
    for (int line = 0; line < 3; ++line)
        for (int column = 1; column < columns; ++column)
            book.SetCell(line, column, data.HeaderLine(column, line), header);
    for (int row = 3; row < rows; ++row) {
        book.SetCell(row, 0, data.Rows()[static_cast<size_t>(row - 3)].Caption, plain);
        for (int column = 1; column < columns; ++column) {
            QString text;
            int status = 0;
            data.GetCellValue(column, row - 2, text, status);
            // A gap in the archive stays an empty cell instead of becoming a cell with an empty
            // text.
            if (!text.isEmpty())
                book.SetCell(row, column, text, plain);
        }
    }
    // The format measures widths in 1/256 of a character, so this is 40 characters.
    book.SetColumnWidth(0, 40 * 256);
    // Keeps the three header rows and the caption column in view while the sheet scrolls.
    book.FreezePanes(3, 1);
    // QSaveFile replaces the target only in commit(), so a failure on the way leaves an existing
    // file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || !book.Save(file) || !file.commit())
        throw EVX730Excetion(QStringLiteral("Не удалось записать файл %1.").arg(fileName));
}
