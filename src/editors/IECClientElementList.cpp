/*
 * Keeps the elements of an IEC client as rows of text cells for a table view, and reads and writes
 * them as ini text with one section per element. An element is identified by a key made of its
 * address and, in function mode, its function. The set of used keys has to change with the rows,
 * so loading, adding, deleting and address edits each update both. The element's type decides
 * which cells apply, and the others are kept empty. Edits from the view pass through setData to
 * SetCell, which checks them and gives the reason for some refusals.
 */
#include "IECClientElementList.h"

#include "IECAddressSet.h"
#include "V730Exception.h"
#include "V730IniFile.h"

#include <QSet>

#include <algorithm>

namespace {

using List = TIECClientElementList;

struct TColumnInfo
{
    const char* Caption;
    const char* Key;
};

// Indexed by column number, so the order must match the column constants. The function has no key
// of its own because it is stored inside iecadr.
const std::array<TColumnInfo, List::kColumnCount> kColumns = {{
    {"Функция", ""},
    {"Адрес", "iecadr"},
    {"Тип", "type"},
    {"Инвертированный", "inv"},
    {"a", "a"},
    {"b", "b"},
    {"Двухшаговая команда", "selexec"},
    {"Тип сигнала", "typeiec"},
}};

// These groups decide which columns a type takes. A type in none of them, such as an unknown
// number from a stored list, has only function, address and type.
const QList<int> kStatusTypes = {0, 2};
const QList<int> kCommandTypes = {45, 46, 58, 59};
const QList<int> kSetPointTypes = {48, 49, 50, 61, 62, 63};

bool isStatus(int type)
{
    return kStatusTypes.contains(type);
}
bool isMeasured(int type)
{
    return type == 1;
}
bool isCommand(int type)
{
    return kCommandTypes.contains(type);
}
bool isSetPoint(int type)
{
    return kSetPointTypes.contains(type);
}

bool isCheckColumn(int column)
{
    return column == List::colInvert || column == List::colSelExec;
}

// A whole number of the text, or none.
std::optional<qint64> readNumber(const QString& text)
{
    // Spaces around the number are allowed: " 12 " gives 12, while an empty text or "1.5" gives
    // none.
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

TIECAddressSet& IECClientUsedAddresses()
{
    // Made at the first call and returned by reference, so all callers work on the same set.
    static TIECAddressSet set;
    return set;
}

TIECClientElementList::TIECClientElementList(bool functionMode, TIECAddressSet& used, QObject* parent)
    : QAbstractTableModel(parent), m_functionMode(functionMode), m_used(used)
{
}

const TImageColumnItems& TIECClientElementList::TypeItems()
{
    // Built once, at the first call. Its values are also the only types SetCell accepts.
    static const TImageColumnItems items = [] {
        TImageColumnItems result;
        const std::pair<int, const char*> types[] = {
            {0, "ТС"},
            {1, "ТИ"},
            {2, "ДТС"},
            {45, "ДТУ, однопозиционный"},
            {46, "ДТУ, двухпозиционный"},
            {58, "ДТУ, однопозиционный, с полной меткой времени"},
            {59, "ДТУ, двухпозиционный, с полной меткой времени"},
            {48, "АТУ, нормализованная величина"},
            {49, "АТУ, масштабируемая величина"},
            {50, "АТУ, число с плавающей точкой"},
            {61, "АТУ, нормализованная величина, с полной меткой времени"},
            {62, "АТУ, масштабированная величина, с полной меткой времени"},
            {63, "АТУ, число с плавающей точкой, с полной меткой времени"},
        };
        // Images are numbered by position in the list, not by type: 45 is fourth and gets image 3.
        // A type inserted in the middle shifts the images of those after it.
        int image = 0;
        for (const auto& [value, caption] : types)
            result.Add(image++, QString::number(value), QString::fromUtf8(caption));
        return result;
    }();
    return items;
}

const TImageColumnItems& TIECClientElementList::SignalKindItems()
{
    // SetCell accepts only these values. 98 is what loading and ApplyTypeDefaults put where none
    // is given.
    static const TImageColumnItems items = [] {
        TImageColumnItems result;
        result.Add(0, QStringLiteral("98"), QStringLiteral("по умолчанию"));
        result.Add(1, QStringLiteral("99"), QStringLiteral("постоянный"));
        result.Add(2, QStringLiteral("101"), QStringLiteral("короткий"));
        result.Add(3, QStringLiteral("103"), QStringLiteral("длинный"));
        return result;
    }();
    return items;
}

int TIECClientElementList::BandOf(int column)
{
    switch (column) {
    case colA:
    case colB:
        return bandLinear;
    case colSelExec:
    case colTCType:
        return bandCommand;
    default:
        return bandElements;
    }
}

QString TIECClientElementList::BandCaption(int band)
{
    switch (band) {
    case bandLinear:
        return QStringLiteral("Линейное преобразование  => (ax + b) ");
    case bandCommand:
        return QStringLiteral("Параметры ТУ");
    default:
        return QStringLiteral("Элементы");
    }
}

// The one rule that loading, saving, editing and drawing share. Type 0 takes only the inversion,
// type 1 only a and b, type 45 the inversion, the two-step flag and the signal kind, type 50 a, b
// and the two-step flag. Function, address and type apply to any type.
bool TIECClientElementList::Applies(int column, int type)
{
    switch (column) {
    case colInvert:
        return isStatus(type) || isCommand(type);
    case colA:
    case colB:
        return isMeasured(type) || isSetPoint(type);
    case colSelExec:
        return isCommand(type) || isSetPoint(type);
    case colTCType:
        return isCommand(type);
    default:
        return column >= 0 && column < kColumnCount;
    }
}

qint64 TIECClientElementList::keyOf(int address, int function) const
{
    // In function mode address 3 with function 5 gives 3 * 256 + 5 = 773, which LoadElements
    // splits back into 3 and 5. Otherwise the address is the key and the function is ignored.
    return m_functionMode ? qint64(address) * 256 + (function % 256) : address;
}

// Returns -1 for a row without a usable address, which callers take as holding no key. A function
// that cannot be read counts as 0.
qint64 TIECClientElementList::keyOf(const TRow& row) const
{
    const auto address = readNumber(row[colAddr]);
    if (!address || *address < 0)
        return -1;
    return keyOf(int(*address), int(readNumber(row[colFun]).value_or(0)));
}

int TIECClientElementList::typeOf(int row) const
{
    // The row must exist. A type that cannot be read becomes -1, which belongs to no group.
    return int(readNumber(m_rows[size_t(row)][colType]).value_or(-1));
}

// The set tells that a key is used but not by how many rows, so a key may be freed only after this
// search finds no other holder.
bool TIECClientElementList::keyHeldElsewhere(qint64 key, int exceptRow) const
{
    for (int row = 0; row < int(m_rows.size()); ++row)
        if (row != exceptRow && keyOf(m_rows[size_t(row)]) == key)
            return true;
    return false;
}

void TIECClientElementList::LoadElements(const QString& text)
{
    beginResetModel();
    m_rows.clear();
    // The set describes the rows being replaced, so it is emptied with them.
    m_used.Clear();
    TV730IniFile ini;
    ini.SetText(text);
    for (const QString& section : ini.ReadSections()) {
        const qint64 type = readNumber(ini.ReadString(section, QStringLiteral("type"), {})).value_or(-1);
        const qint64 key = readNumber(ini.ReadString(section, QStringLiteral("iecadr"), {})).value_or(-1);
        // A section whose type or address is missing, negative or not a number is skipped whole.
        if (type < 0 || key < 0)
            continue;
        TRow row;
        row[colType] = QString::number(type);
        if (m_functionMode) {
            row[colAddr] = QString::number((key / 256) % 256);
            row[colFun] = QString::number(key % 256);
        } else {
            row[colAddr] = QString::number(key);
            row[colFun] = QStringLiteral("0");
        }
        // A key missing from the section gets the same default a new element would have.
        row[colInvert] = ini.ReadString(section, QStringLiteral("inv"), QStringLiteral("0"));
        row[colA] = ini.ReadString(section, QStringLiteral("a"), QStringLiteral("1"));
        row[colB] = ini.ReadString(section, QStringLiteral("b"), QStringLiteral("0"));
        row[colSelExec] = ini.ReadString(section, QStringLiteral("selexec"), QStringLiteral("1"));
        row[colTCType] = ini.ReadString(section, QStringLiteral("typeiec"), QStringLiteral("98"));
        // What the type does not take is not shown and never stored.
        for (int column = colInvert; column < kColumnCount; ++column)
            if (!Applies(column, int(type)))
                row[size_t(column)].clear();
        // The key is made from the cells just filled, so it equals the one a later edit or
        // deletion will compute.
        m_used.MarkUsed(keyOf(row));
        m_rows.push_back(row);
    }
    endResetModel();
}

// Throws at the first cell that should hold a whole number and does not, so the caller never gets
// a partial text. Sections are numbered from 1 in row order.
QString TIECClientElementList::SaveElements() const
{
    // Also tidies the number: " 07" is written as 7.
    auto number = [](const QString& text) {
        const auto value = readNumber(text);
        if (!value)
            throw EVX730Excetion(u'\'' + text + QStringLiteral("' - недопустимое целое значение"));
        return QString::number(*value);
    };
    TV730IniFile ini;
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const TRow& row = m_rows[size_t(i)];
        const QString section = QString::number(i + 1);
        const QString typeText = number(row[colType]);
        const int type = typeText.toInt();
        ini.WriteString(section, QStringLiteral("type"), typeText);
        const qint64 address = number(row[colAddr]).toLongLong();
        // The function cell is read only in function mode, packed into the address.
        const qint64 key = m_functionMode ? keyOf(int(address), int(number(row[colFun]).toLongLong())) : address;
        ini.WriteString(section, QStringLiteral("iecadr"), QString::number(key));
        // Starts after function, address and type, which are already written. Cells the type does
        // not take are skipped, so their being empty raises no error.
        for (int column = colInvert; column < kColumnCount; ++column) {
            if (!Applies(column, type))
                continue;
            const QString key = QString::fromLatin1(kColumns[size_t(column)].Key);
            const QString& cell = row[size_t(column)];
            // A check cell is written as 1 or 0 whatever it holds, so it cannot fail the save.
            ini.WriteString(section, key,
                            isCheckColumn(column) ? (cell == u"1" ? QStringLiteral("1") : QStringLiteral("0"))
                                                  : number(cell));
        }
    }
    return ini.GetText();
}

// Brings a row into line with its type, filling only empty cells so that values valid for both
// types survive. Going from 45 to 50 keeps the two-step flag, clears the inversion and the signal
// kind, and sets a to 1 and b to 0.
void TIECClientElementList::ApplyTypeDefaults(int rowIndex)
{
    if (rowIndex < 0 || rowIndex >= int(m_rows.size()))
        return;
    TRow& row = m_rows[size_t(rowIndex)];
    const int type = typeOf(rowIndex);
    const std::pair<int, const char*> defaults[] = {
        {colInvert, "0"}, {colA, "1"}, {colB, "0"}, {colSelExec, "1"}, {colTCType, "98"}};
    for (const auto& [column, value] : defaults) {
        QString& cell = row[size_t(column)];
        if (!Applies(column, type))
            cell.clear();
        else if (cell.isEmpty())
            cell = QString::fromLatin1(value);
    }
    // The whole row is reported, because a new type also changes which cells can be edited or show
    // a check.
    emit dataChanged(index(rowIndex, 0), index(rowIndex, kColumnCount - 1));
}

// Goes one past the highest address: rows at 1, 2 and 7 give 8, and an empty list gives 0. Gaps
// are searched only when that passes the limit, and -1 means none is left.
int TIECClientElementList::NextFreeAddress() const
{
    const int limit = m_functionMode ? kMaxByte : kMaxAutoAddress;
    qint64 next = 0;
    for (const TRow& row : m_rows)
        next = std::max(next, readNumber(row[colAddr]).value_or(-1) + 1);
    if (next <= limit)
        return int(next);
    // Tested with function 0, which is what a new element gets.
    for (int address = 0; address <= limit; ++address)
        if (!m_used.IsUsed(keyOf(address, 0)))
            return address;
    return -1;
}

// Does not check that the address is free; both callers do so first.
void TIECClientElementList::appendElement(int address, int type)
{
    const int row = int(m_rows.size());
    beginInsertRows({}, row, row);
    TRow cells;
    cells[colFun] = QStringLiteral("0");
    cells[colAddr] = QString::number(address);
    cells[colType] = QString::number(type);
    m_rows.push_back(cells);
    endInsertRows();
    m_used.MarkUsed(keyOf(address, 0));
    // Has to follow endInsertRows, since it reports changes in a row the view must already know.
    ApplyTypeDefaults(row);
}

// Adds an element of type 0 and returns its row, or -1 when no address is free.
int TIECClientElementList::AddElement()
{
    const int address = NextFreeAddress();
    if (address < 0)
        return -1;
    appendElement(address, 0);
    return int(m_rows.size()) - 1;
}

// Fills the free addresses of the range and returns how many were added: 5 to 8 with 6 taken adds
// three. The bounds are cut to 0 and MaxAddress, and a reversed range adds nothing.
int TIECClientElementList::AddElements(int from, int to, int type)
{
    int added = 0;
    for (qint64 address = std::max(from, 0); address <= std::min(to, MaxAddress()); ++address) {
        if (m_used.IsUsed(keyOf(int(address), 0)))
            continue;
        appendElement(int(address), type);
        ++added;
    }
    return added;
}

void TIECClientElementList::DeleteRows(QList<int> rows)
{
    // Deleting from the bottom up keeps the remaining row numbers valid. Repeats are dropped, or
    // the second one would delete the row that moved up into the place.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows) {
        if (row < 0 || row >= int(m_rows.size()))
            continue;
        // Taken before the row is erased, as its cells are gone afterwards.
        const qint64 key = keyOf(m_rows[size_t(row)]);
        // A stored list may hold a key twice: the other row keeps it used.
        if (key >= 0 && !keyHeldElsewhere(key, row))
            m_used.MarkFree(key);
        beginRemoveRows({}, row, row);
        m_rows.erase(m_rows.begin() + row);
        endRemoveRows();
    }
}

bool TIECClientElementList::CanSetBySample(int column, const QList<int>& selected) const
{
    // An address is not copied from a sample, since the same address on several rows could repeat
    // a key.
    return column >= 0 && column < kColumnCount && column != colAddr && !selected.isEmpty();
}

// Copies the sample's cell to the other selected rows through SetCell, so each row keeps its own
// checks and, for a type, gets its defaults. The column must be one CanSetBySample accepts. An
// empty sample is refused for a, b and the signal kind, but sets a check to 0.
void TIECClientElementList::SetBySample(int sampleRow, int column, const QList<int>& selected)
{
    if (selected.size() <= 1 || column == colAddr || sampleRow < 0 || sampleRow >= int(m_rows.size()))
        return;
    const QString text = m_rows[size_t(sampleRow)][size_t(column)];
    for (int row : selected) {
        if (row == sampleRow || row < 0 || row >= int(m_rows.size()) || !Applies(column, typeOf(row)))
            continue;
        QString error;
        // A function that would repeat another element's pair is left out.
        SetCell(row, column, text, error);
    }
}

bool TIECClientElementList::CanEditCell(int row, int column) const
{
    if (row < 0 || row >= int(m_rows.size()) || column < 0 || column >= kColumnCount)
        return false;
    // Outside function mode the function is no part of the key, so it cannot be edited.
    if (column == colFun && !m_functionMode)
        return false;
    return Applies(column, typeOf(row));
}

QString TIECClientElementList::Cell(int row, int column) const
{
    if (row < 0 || row >= int(m_rows.size()) || column < 0 || column >= kColumnCount)
        return {};
    return m_rows[size_t(row)][size_t(column)];
}

// Returns true if the cell took the text. A refusal sets the error only when there is a reason to
// show: a cell that cannot be edited, or an unlisted type or signal kind, is refused with the
// error left as it was.
bool TIECClientElementList::SetCell(int rowIndex, int column, const QString& text, QString& error)
{
    if (!CanEditCell(rowIndex, column))
        return false;
    TRow& row = m_rows[size_t(rowIndex)];
    if (column == colAddr || column == colFun) {
        const auto value = readNumber(text);
        if (!value) {
            error = QStringLiteral("Укажите целое число");
            return false;
        }
        if (*value < 0 || *value > (column == colFun ? kMaxByte : MaxAddress())) {
            error = QStringLiteral("Укажите целое число от 0 до ") +
                    QString::number(column == colFun ? kMaxByte : MaxAddress());
            return false;
        }
        // The change is tried on a copy, so a refused key leaves the row as it was.
        TRow changed = row;
        changed[size_t(column)] = QString::number(*value);
        const qint64 oldKey = keyOf(row), newKey = keyOf(changed);
        // Retyping the same number, such as 007 for 7, skips the check for use, which would
        // otherwise find the row's own key.
        if (newKey != oldKey) {
            if (m_used.IsUsed(newKey)) {
                error = QStringLiteral("Элемент с адресом ") + changed[colAddr] + QStringLiteral(" уже существует");
                return false;
            }
            m_used.MarkUsed(newKey);
            // The row still holds the old key at this point, so it is excluded from the search. A
            // row that had no usable address has nothing to free.
            if (oldKey >= 0 && !keyHeldElsewhere(oldKey, rowIndex))
                m_used.MarkFree(oldKey);
        }
        row = changed;
        emit dataChanged(index(rowIndex, column), index(rowIndex, column));
        return true;
    }
    if (column == colType) {
        if (TypeItems().Values.indexOf(text) < 0)
            return false;
        row[colType] = text;
        // Fills or clears the dependent cells and reports the whole row, so no separate signal is
        // needed here.
        ApplyTypeDefaults(rowIndex);
        return true;
    }
    if (column == colTCType && SignalKindItems().Values.indexOf(text) < 0)
        return false;
    if ((column == colA || column == colB) && !readNumber(text)) {
        error = QStringLiteral("Укажите целое число");
        return false;
    }
    // Text for a and b is stored as typed, spaces included; saving tidies it.
    row[size_t(column)] = isCheckColumn(column) ? (text == u"1" ? QStringLiteral("1") : QStringLiteral("0")) : text;
    emit dataChanged(index(rowIndex, column), index(rowIndex, column));
    return true;
}

int TIECClientElementList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TIECClientElementList::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant TIECClientElementList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const int column = index.column();
    const QString& cell = m_rows[size_t(index.row())][size_t(column)];
    const bool applies = Applies(column, typeOf(index.row()));
    switch (role) {
    case Qt::DisplayRole:
        // A check column has no text; its state is given under CheckStateRole.
        if (isCheckColumn(column))
            return {};
        if (column == colType)
            return TypeItems().DescriptionOf(cell);
        // The cell is empty for types without a signal kind, and then stays blank without a
        // lookup.
        if (column == colTCType)
            return cell.isEmpty() ? QString() : SignalKindItems().DescriptionOf(cell);
        return cell;
    case Qt::EditRole:
        // Editors get the stored code, such as 45, not its caption; SetCell expects that code
        // back.
        return cell;
    case Qt::CheckStateRole:
        // A check that the type does not take is not drawn at all.
        if (!isCheckColumn(column) || !applies)
            return {};
        return cell == u"1" ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

bool TIECClientElementList::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid())
        return false;
    QString text = value.toString();
    if (role == Qt::CheckStateRole) {
        if (!isCheckColumn(index.column()))
            return false;
        // A partly checked state counts as unchecked.
        text = value.toInt() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0");
    } else if (role != Qt::EditRole) {
        return false;
    }
    // Cleared first, so that the text left belongs to this edit and not an earlier one.
    m_lastError.clear();
    return SetCell(index.row(), index.column(), text, m_lastError);
}

Qt::ItemFlags TIECClientElementList::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Check cells are toggled in place and get no text editor. Because this follows the row's
    // type, a change of type changes what can be edited.
    if (CanEditCell(index.row(), index.column()))
        result |= isCheckColumn(index.column()) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return result;
}

QVariant TIECClientElementList::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only columns have captions; a vertical header gets no text from here.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumnCount)
        return {};
    return QString::fromUtf8(kColumns[size_t(section)].Caption);
}
