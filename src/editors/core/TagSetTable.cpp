/*
 * Keeps the columns, bands and sort keys of a grid over a dataset that holds the values, and finds
 * the signals that the rows name. Adding a column adds a dataset field and thereby drops the
 * records, so the columns have to be built before rows are loaded. A pick column and the tag
 * column each take two fields, a hidden one with the stored code or name and a shown one with its
 * text, and the setters keep the two in step. Setters leave the record unposted; a posting sorts
 * the rows and then calls OnPosted.
 */
#include "TagSetTable.h"

#include "FloatFormat.h"
#include "V730Config.h"
#include "V730TagList.h"
#include "WQTagInfoCache.h"

#include <algorithm>
#include <charconv>
#include <cmath>

const QString TTagSetTable::kTagField = QStringLiteral("TAG");
const QString TTagSetTable::kTagTextField = QStringLiteral("TAGTXT");
const QString TTagSetTable::kPickSuffix = QStringLiteral("_Pickup");

namespace {

const QString kItemSeparator = QStringLiteral(" - ");

// Captions under five characters still get a usable column.
int widthInW(const QString& caption)
{
    // A caption of 10 characters gives (10 - 2) * 2 = 16. Up to 5 characters the result is 6.
    return (caption.size() < 5 ? 3 : int(caption.size()) - 2) * 2;
}

} // namespace

QString PickItemPrefix(const QString& code)
{
    return code + kItemSeparator;
}

namespace {

// PickItemCode without a copy.
QStringView pickItemCodeView(const QString& itemText)
{
    // "3 - Open" gives "3". A text without the separator, or with nothing before it, is its own
    // code. The view points into itemText and must not outlive it.
    const qsizetype at = itemText.indexOf(kItemSeparator);
    return at > 0 ? QStringView(itemText).left(at) : QStringView(itemText);
}

} // namespace

QString PickItemCode(const QString& itemText)
{
    return pickItemCodeView(itemText).toString();
}

TTagSetTable::TTagSetTable()
{
    m_data.SetAfterPost([this] {
        // Sorted first, so that OnPosted finds the rows in their final order.
        Resort();
        if (OnPosted)
            OnPosted();
    });
}
TTagSetTable::~TTagSetTable() = default;

void TTagSetTable::LoadTags(TV730Config* config)
{
    m_tags.Clear();
    m_described.clear();
    m_config = config;
    // Without a config there is nothing to read, so the empty list counts as loaded. This also
    // keeps FindTag and TagList from using the null pointer.
    m_tagsLoaded = config == nullptr;
    // A signal list that cannot be read fails the opening here, as the
    // whole load did, not the first look-up of a row.
    if (config)
        config->GetTagList()->GetCount();
}

// Reads the whole signal list on the first call only. From then on FindTag searches this list
// instead of describing signals one by one.
TWQTagInfoList& TTagSetTable::TagList()
{
    if (!m_tagsLoaded) {
        LoadSharedTagInfo(m_tags, *m_config, true);
        m_tagsLoaded = true;
    }
    return m_tags;
}

const TWQTagInfo* TTagSetTable::FindTag(const QString& name)
{
    if (m_tagsLoaded)
        return m_tags.FindByName(name);
    // Until the whole list is loaded, a name is described on its own and the answer kept, so a
    // signal that many rows share is described once. The returned pointer stays owned by the
    // table, and LoadTags drops it; callers must allow for null.
    auto described = m_described.find(name);
    if (described == m_described.end())
        described = m_described.emplace(name, m_tags.DescribeSignal(*m_config, name)).first;
    return described->second.get();
}

int TTagSetTable::AddBand(const QString& caption, bool visible)
{
    // The table starts with one band. The first call names that band instead of adding another and
    // shows it whatever visible says; the second call returns 1.
    if (!m_bandTaken) {
        m_bandTaken = true;
        m_bands[0] = caption;
        m_bandVisible[0] = true;
        return 0;
    }
    m_bands.append(caption);
    m_bandVisible.push_back(visible);
    return int(m_bands.size()) - 1;
}

void TTagSetTable::SetSortKeys(std::vector<TTagSetSortKey> keys)
{
    m_sortKeys = std::move(keys);
    Resort();
}

void TTagSetTable::SortByColumn(int column, bool add)
{
    if (column < 0 || column >= int(m_columns.size()))
        return;
    const auto found = std::find_if(m_sortKeys.begin(), m_sortKeys.end(),
                                    [column](const TTagSetSortKey& key) { return key.Column == column; });
    const auto turned = [](Qt::SortOrder order) {
        return order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    };
    // Works on a copy, because found points into m_sortKeys and is still read below.
    std::vector<TTagSetSortKey> keys = m_sortKeys;
    if (add) {
        // A column that is already a key changes direction and keeps its rank; a new one becomes
        // the last key and only breaks ties.
        if (found != m_sortKeys.end())
            keys[size_t(found - m_sortKeys.begin())].Order = turned(found->Order);
        else
            keys.push_back({column, Qt::AscendingOrder});
    } else {
        // The direction turns only if this column was the sole key. With keys 2 and 5, sorting by
        // 2 leaves 2 alone, ascending; sorting by 2 again makes it descending.
        const bool only = m_sortKeys.size() == 1 && found != m_sortKeys.end();
        keys = {{column, only ? turned(found->Order) : Qt::AscendingOrder}};
    }
    SetSortKeys(std::move(keys));
}

std::optional<Qt::SortOrder> TTagSetTable::SortOrderOf(int column) const
{
    for (const TTagSetSortKey& key : m_sortKeys) {
        if (key.Column == column)
            return key.Order;
    }
    return std::nullopt;
}

int TTagSetTable::CompareRows(int a, int b, int column) const
{
    const TTagSetColumn& shown = m_columns[size_t(column)];
    const int field = m_data.FieldIndex(shown.FieldName);
    const QVariant left = m_data.Value(a, field);
    const QVariant right = m_data.Value(b, field);
    // An empty value comes before any other: empty against filled gives 0 - 1 = -1, and two empty
    // ones are equal.
    if (!left.isValid() || !right.isValid())
        return int(left.isValid()) - int(right.isValid());
    switch (m_data.Fields()[size_t(field)].Kind) {
    case TTagSetDataSet::TFieldKind::Float: {
        const double x = left.toDouble();
        const double y = right.toDouble();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    case TTagSetDataSet::TFieldKind::Boolean:
        return int(left.toBool()) - int(right.toBool());
    case TTagSetDataSet::TFieldKind::Text:
        break;
    }
    return left.toString().compare(right.toString(), Qt::CaseInsensitive);
}

void TTagSetTable::Resort()
{
    // Without keys the records keep the order they have; clearing the keys does not bring back an
    // earlier one.
    if (m_sortKeys.empty() || m_data.RecordCount() < 2)
        return;
    m_data.Sort([this](int a, int b) {
        // The first key that tells the rows apart decides. Rows equal under every key must give
        // false both ways, as a sort comparison requires, and the stable sort then leaves them in
        // their order.
        for (const TTagSetSortKey& key : m_sortKeys) {
            const int order = CompareRows(a, b, key.Column);
            if (order != 0)
                return key.Order == Qt::AscendingOrder ? order < 0 : order > 0;
        }
        return false;
    });
}

bool TTagSetTable::ColumnShown(int column) const
{
    const TTagSetColumn& shown = m_columns[size_t(column)];
    // A column shows only if its band does too, and a band number out of range hides it.
    return shown.Visible && shown.Band >= 0 && shown.Band < int(m_bandVisible.size())
           && m_bandVisible[size_t(shown.Band)];
}

QString TTagSetTable::CellText(int row, int column) const
{
    const TTagSetColumn& shown = m_columns[size_t(column)];
    const QVariant value = m_data.Value(row, m_data.FieldIndex(shown.FieldName));
    // An unset mark gives an empty text here, not "False".
    if (!value.isValid())
        return {};
    if (shown.Kind == TTagSetColumn::TKind::Check)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (shown.Kind == TTagSetColumn::TKind::Float)
        return FloatToStrGeneral(value.toDouble());
    return value.toString();
}

// Builds tab-separated lines of the shown columns, each ended by CR LF, the last one too. Row
// numbers out of range are skipped, and rows come in the order given.
QString TTagSetTable::RowsText(const std::vector<int>& rows) const
{
    QString text;
    for (int row : rows) {
        if (row < 0 || row >= m_data.RecordCount())
            continue;
        QStringList cells;
        for (int column = 0; column < int(m_columns.size()); ++column) {
            if (ColumnShown(column))
                cells << CellText(row, column);
        }
        text += cells.join(u'\t') + QStringLiteral("\r\n");
    }
    return text;
}

void TTagSetTable::addColumn(TTagSetColumn column, TTagSetDataSet::TFieldKind kind)
{
    if (column.Caption.isEmpty())
        column.Caption = column.FieldName;
    // Comes after the caption is filled in, since the width is worked out from it.
    column.WidthInW = widthInW(column.Caption);
    m_data.AddField(column.FieldName, kind);
    m_columns.push_back(std::move(column));
}

void TTagSetTable::AddTextColumn(int band, const QString& fieldName, bool visible, Qt::Alignment alignment,
                                 const QString& caption)
{
    addColumn({TTagSetColumn::TKind::Text, fieldName, band, caption, alignment, visible, {}, 0},
              TTagSetDataSet::TFieldKind::Text);
}

void TTagSetTable::AddFloatColumn(int band, const QString& fieldName, bool visible, Qt::Alignment alignment,
                                  const QString& caption)
{
    addColumn({TTagSetColumn::TKind::Float, fieldName, band, caption, alignment, visible, {}, 0},
              TTagSetDataSet::TFieldKind::Float);
}

void TTagSetTable::AddCheckColumn(int band, const QString& fieldName, bool visible, Qt::Alignment alignment,
                                  const QString& caption)
{
    addColumn({TTagSetColumn::TKind::Check, fieldName, band, caption, alignment, visible, {}, 0},
              TTagSetDataSet::TFieldKind::Boolean);
}

void TTagSetTable::AddPickColumn(int band, const QString& fieldName, const QStringList& items,
                                 const QString& caption, Qt::Alignment alignment, bool visible)
{
    // For a field "Mode" this adds a hidden "Mode" for the code and "Mode_Pickup" for the chosen
    // item's text. SetFieldText and SetPickValue rely on this naming to get from one to the other.
    addColumn({TTagSetColumn::TKind::Text, fieldName, band, fieldName, Qt::AlignLeft, false, {}, 0},
              TTagSetDataSet::TFieldKind::Text);
    addColumn({TTagSetColumn::TKind::Pick, fieldName + kPickSuffix, band, caption, alignment, visible, items, 0},
              TTagSetDataSet::TFieldKind::Text);
}

const TTagSetColumn* TTagSetTable::AddTagColumn(int band, const QString& caption)
{
    // A table has one tag column at most; a second request gets null and changes nothing.
    if (m_hasTagColumn)
        return nullptr;
    m_hasTagColumn = true;
    addColumn({TTagSetColumn::TKind::Text, kTagField, band, kTagField, Qt::AlignLeft, false, {}, 0},
              TTagSetDataSet::TFieldKind::Text);
    TTagSetColumn tag{TTagSetColumn::TKind::Tag, kTagTextField, band, caption, Qt::AlignLeft, true, {}, 0};
    addColumn(tag, TTagSetDataSet::TFieldKind::Text);
    // Replaces the width taken from the caption, as the cells hold whole signal descriptions.
    m_columns.back().WidthInW = 50;
    // Points into the column vector, so adding another column can make it invalid.
    return &m_columns.back();
}

int TTagSetTable::ColumnOfField(int field) const
{
    if (field < 0 || field >= int(m_data.Fields().size()))
        return -1;
    // Columns and fields are matched by name, without case, and not by position.
    const QString& name = m_data.Fields()[size_t(field)].Name;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].FieldName.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

void TTagSetTable::Clear()
{
    m_data.DeleteAll();
}

void TTagSetTable::edit()
{
    // A record in insert state is left as it is, so filling a new row does not turn it into an
    // edit.
    if (m_data.State() == TTagSetDataSet::TState::Browse)
        m_data.Edit();
}

void TTagSetTable::SetFieldText(const QString& fieldName, const QString& text)
{
    const int field = m_data.FieldIndex(fieldName);
    // An unknown field or a table without a current record is passed over silently.
    if (field < 0 || m_data.RecNo() < 0)
        return;
    edit();
    m_data.SetValue(field, text);
    // A pick field's change writes the code of its item into the value field.
    if (fieldName.endsWith(kPickSuffix, Qt::CaseInsensitive)) {
        // Setting "Mode_Pickup" to "2 - Open" also stores "2" in "Mode". Only this direction is
        // covered: writing "Mode" directly leaves the shown text unchanged.
        const int value = m_data.FieldIndex(fieldName.chopped(kPickSuffix.size()));
        if (value >= 0)
            m_data.SetValue(value, PickItemCode(text));
    }
}

void TTagSetTable::SetFieldBool(const QString& fieldName, bool value)
{
    const int field = m_data.FieldIndex(fieldName);
    if (field < 0 || m_data.RecNo() < 0)
        return;
    edit();
    m_data.SetValue(field, value);
}

void TTagSetTable::SetFieldFloat(const QString& fieldName, double value)
{
    const int field = m_data.FieldIndex(fieldName);
    if (field < 0 || m_data.RecNo() < 0)
        return;
    edit();
    m_data.SetValue(field, value);
}

void TTagSetTable::SetFieldInteger(const QString& fieldName, qint64 value)
{
    // The dataset has no integer kind. A double holds whole numbers exactly up to 2^53.
    SetFieldFloat(fieldName, double(value));
}

QString TTagSetTable::pickItem(int column, const QString& code) const
{
    for (const QString& item : m_columns[size_t(column)].Items) {
        if (pickItemCodeView(item) == code)
            return item;
    }
    // A code that is not in the list stands as its own text, so an unlisted stored value is shown
    // and not lost.
    return code;
}

QString TTagSetTable::PickItemText(const QString& fieldName, const QString& code) const
{
    const int column = ColumnOfField(m_data.FieldIndex(fieldName + kPickSuffix));
    return column < 0 ? code : pickItem(column, code);
}

void TTagSetTable::SetPickValue(const QString& fieldName, const QString& code)
{
    const QString pickField = fieldName + kPickSuffix;
    const int column = ColumnOfField(m_data.FieldIndex(pickField));
    if (column < 0)
        return;
    // Only the pick field is written here; SetFieldText derives the code field from it.
    SetFieldText(pickField, pickItem(column, code));
}

void TTagSetTable::SetTag(const QString& name)
{
    SetFieldText(kTagField, name);
    // The name is stored as given even if no signal has it, and the shown text is then the name
    // itself. An empty name clears both fields.
    SetFieldText(kTagTextField, name.isEmpty() ? QString() : TagDisplayText(name, true));
}

QString TTagSetTable::GetFieldText(const QString& fieldName, const QString& defaultValue) const
{
    // Reads the current record. An unknown field and an empty table both read as an empty value
    // and so give the default.
    return TextOf(m_data.Value(m_data.FieldIndex(fieldName)), defaultValue);
}

qint64 TTagSetTable::GetFieldInteger(const QString& fieldName, qint64 defaultValue) const
{
    return IntegerOf(m_data.Value(m_data.FieldIndex(fieldName)), defaultValue);
}

double TTagSetTable::GetFieldFloat(const QString& fieldName, double defaultValue) const
{
    return FloatOf(m_data.Value(m_data.FieldIndex(fieldName)), defaultValue);
}

bool TTagSetTable::GetFieldBool(const QString& fieldName, bool defaultValue) const
{
    const int field = m_data.FieldIndex(fieldName);
    // The default stands in only for a name the dataset lacks; an empty value is left to BoolOf.
    return field < 0 ? defaultValue : BoolOf(m_data.Value(field));
}

QString TTagSetTable::TextOf(const QVariant& value, const QString& defaultValue)
{
    if (!value.isValid())
        return defaultValue;
    QString text;
    if (value.typeId() == QMetaType::Double) {
        text = FloatToStrGeneral(value.toDouble());
    } else if (value.typeId() == QMetaType::Bool) {
        text = value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    } else {
        text = value.toString();
    }
    // An empty text counts as no value, so a field cleared by the user reads as the default.
    return text.isEmpty() ? defaultValue : text;
}

namespace {

// A number field holding a whole number that its text shows digit for digit:
// reading it through its text would give it back unchanged.
bool isPlainWholeNumber(const QVariant& value, double& number)
{
    if (value.typeId() != QMetaType::Double)
        return false;
    number = value.toDouble();
    // Numbers below 1e15 have at most 15 digits. Negative numbers and -0 fail the sign test and
    // take the longer way through the text; NaN and infinity fail the earlier ones.
    return std::trunc(number) == number && std::fabs(number) < 1e15 && !std::signbit(number);
}

} // namespace

qint64 TTagSetTable::IntegerOf(const QVariant& value, qint64 defaultValue)
{
    // A fraction is not cut off: 2.5 fails here, its text does not read as a whole number, and the
    // default is returned.
    double number = 0;
    if (isPlainWholeNumber(value, number))
        return qint64(number);
    bool ok = false;
    // A text field's text read where it stands, without a copy.
    const qint64 whole = value.typeId() == QMetaType::QString
                             ? QStringView(*static_cast<const QString*>(value.constData())).trimmed().toLongLong(&ok)
                             : TextOf(value, {}).trimmed().toLongLong(&ok);
    return ok ? whole : defaultValue;
}

double TTagSetTable::FloatOf(const QVariant& value, double defaultValue)
{
    double number = 0;
    if (isPlainWholeNumber(value, number))
        return number;
    if (value.typeId() == QMetaType::Double) {
        // What reading the number through its text of 15 digits gives, without
        // making the text: a save reads every value of thousands of rows.
        // Far from the ends of the range the text converts back exactly.
        const double stored = value.toDouble();
        const double magnitude = std::fabs(stored);
        if (magnitude > 1e-300 && magnitude < 1e300) {
            if (IsShortDecimal(stored))
                return stored;
            char text[32];
            // The text has no closing zero to rely on; its end is the returned pointer, which
            // from_chars takes. A stored 0.30000000000000004 comes back as 0.3. If the conversion
            // fails, the general way below is used.
            const char* const end = ScientificDigits(stored, text);
            if (std::from_chars(text, end, number).ec == std::errc())
                return number;
        }
    }
    // Reached by text fields and by numbers the short ways above did not settle. A comma counts as
    // the decimal point, and a text that is no number gives the default.
    QString text = TextOf(value, {}).trimmed();
    text.replace(u',', u'.');
    bool ok = false;
    const double result = text.toDouble(&ok);
    return ok ? result : defaultValue;
}

QString TTagSetTable::TagDisplayText(const QString& name, bool withDeviceCaption)
{
    const TWQTagInfo* record = FindTag(name);
    // An unknown signal is shown by its name, so the cell is not blank.
    if (!record)
        return name;
    QString text;
    if (withDeviceCaption && !record->DeviceCaption().isEmpty())
        text = record->DeviceCaption() + QStringLiteral(", ");
    // The user's own description goes before the stock one. With the device caption "Unit 1" and
    // the description "Pump" the text is "Unit 1, Pump".
    return text + (record->UserDescription.isEmpty() ? record->Description : record->UserDescription);
}

QString TTagSetTable::FindTagByDisplayText(const QString& text)
{
    // Loading the whole list first also lets TagDisplayText find each name in it, without a
    // separate description per signal.
    const TWQTagInfoList& tags = TagList();
    for (int i = 0; i < tags.Count(); ++i) {
        const QString name = tags.GetItem(i)->FullName;
        // Compared with the device caption included, the form that SetTag writes. If several
        // signals share a text, the first in the list is taken; no match gives an empty name.
        if (TagDisplayText(name, true) == text)
            return name;
    }
    return {};
}
