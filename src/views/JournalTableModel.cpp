/*
 * Keeps the rows of a table whose columns are declared by a string of type letters.
 * CreateColumns() comes first, as it drops the rows, and SetRows() then fits each new row to those
 * columns. Cells hold raw values, with dates and times as doubles: data() turns them into text on
 * reading, and setData() parses typed text back. The column's letter decides the display, the
 * parsing and the flags.
 */
#include "JournalTableModel.h"

#include "DateUtils.h"
#include "V730Exception.h"

namespace {

const QString kLetters = QStringLiteral("BDTVINKPSM");

// Hands a failed conversion back as an empty optional, so the exception ends here and setData()
// can simply refuse the text. Letters other than D and T are read as a date with a time.
std::optional<TDateTime> parseDateTime(QChar letter, const QString& text)
{
    try {
        switch (letter.unicode()) {
        case u'D': {
            const TDateTime date = DottedTextToDate(text);
            // A date with the value 0 counts as no date and is refused like unreadable text.
            return date.Value() == 0 ? std::nullopt : std::optional(date);
        }
        case u'T': return ShortTextToTime(text);
        default: return ShortTextToDateTime(text);
        }
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

} // namespace

TJournalTableModel::TJournalTableModel(QObject* parent) : QAbstractTableModel(parent)
{
}

void TJournalTableModel::CreateColumns(const QString& types)
{
    beginResetModel();
    m_types = types;
    m_columns.clear();
    m_rows.clear();
    for (const QChar letter : types) {
        // The case of the letter carries the read-only mark: "Ds" gives an editable date and a
        // read-only text. From here on the letter is upper case, so later tests need one form
        // only.
        const QChar upper = letter.toUpper();
        if (!kLetters.contains(upper))
            continue;
        TColumn column;
        column.Letter = upper;
        column.Editable = letter == upper;
        // Counts the columns made so far and not the characters read: "DxS" gives Field1 and
        // Field2, for x makes no column.
        column.Caption = QStringLiteral("Field") + QString::number(m_columns.size() + 1);
        m_columns.append(column);
    }
    endResetModel();
}

void TJournalTableModel::SetCaption(int column, const QString& caption)
{
    if (column < 0 || column >= m_columns.size())
        return;
    m_columns[column].Caption = caption;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

// K and P columns still count in columnCount() and hold values in the rows, so column numbers
// don't shift when a view leaves them out.
bool TJournalTableModel::ColumnShown(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return false;
    const TColumn& c = m_columns[column];
    return !c.Hidden && c.Letter != u'K' && c.Letter != u'P';
}

// Only stores the mark and sends no signal; a view has to ask ColumnShown() again.
void TJournalTableModel::SetColumnHidden(int column, bool hidden)
{
    if (column >= 0 && column < m_columns.size())
        m_columns[column].Hidden = hidden;
}

void TJournalTableModel::SetRows(QList<TRow> rows)
{
    beginResetModel();
    // data() and setData() index a row by column number without looking at its length, so every
    // row must have exactly one value per column. Padded values are invalid variants, which show
    // as empty text or an unchecked box.
    for (TRow& row : rows)
        row.resize(m_columns.size());
    m_rows = std::move(rows);
    endResetModel();
}

int TJournalTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TJournalTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QString TJournalTableModel::displayText(const TColumn& column, const QVariant& value) const
{
    // Without this an empty cell of a date column would show the date-time of value 0.
    if (!value.isValid() || value.isNull())
        return {};
    switch (column.Letter.unicode()) {
    case u'D': return DateToDottedText(TDateTime(value.toDouble()));
    case u'T': return TimeToShortText(TDateTime(value.toDouble()));
    case u'V': return DateTimeToShortText(TDateTime(value.toDouble()));
    default: return value.toString();
    }
}

QVariant TJournalTableModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TColumn& column = m_columns[index.column()];
    const QVariant& value = m_rows[index.row()][index.column()];
    // A check box column answers with its state alone, so no text such as "true" appears beside
    // the box.
    if (column.Letter == u'B') {
        if (role == Qt::CheckStateRole)
            return value.toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role == Qt::DisplayRole)
        return displayText(column, value);
    if (role == Qt::EditRole)
        return displayText(column, value);
    return {};
}

// Checks and converts the value before anything is stored. A return of false means the cell is
// unchanged and no signal was sent.
bool TJournalTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    const TColumn& column = m_columns[index.column()];
    if (!column.Editable)
        return false;
    QVariant stored;
    if (column.Letter == u'B') {
        if (role != Qt::CheckStateRole)
            return false;
        // The check state arrives as a number; the cell keeps a bool, which data() turns back into
        // a state.
        stored = value.toInt() == Qt::Checked;
    } else if (role != Qt::EditRole) {
        return false;
    } else if (column.Letter == u'I' || column.Letter == u'N') {
        bool ok = false;
        // The whole text must be an integer: " 12 " is stored as 12, while "12a" or an empty text
        // is refused.
        const int number = value.toString().trimmed().toInt(&ok);
        if (!ok)
            return false;
        stored = number;
    } else if (column.Letter == u'D' || column.Letter == u'T' || column.Letter == u'V') {
        const std::optional<TDateTime> time = parseDateTime(column.Letter, value.toString());
        if (!time)
            return false;
        // Stored as the plain double that displayText() expects for these letters.
        stored = time->Value();
    } else {
        stored = value.toString();
    }
    m_rows[index.row()][index.column()] = stored;
    emit dataChanged(index, index, {role});
    return true;
}

Qt::ItemFlags TJournalTableModel::flags(const QModelIndex& index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const TColumn& column = m_columns[index.column()];
    // A box is toggled in place and other columns open an editor, so a column gets one of the two
    // flags.
    if (column.Editable)
        flags |= column.Letter == u'B' ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return flags;
}

QVariant TJournalTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_columns.size())
        return {};
    return m_columns[section].Caption;
}
