/*
 * Keeps the devices as an editable table apart from the configuration: Load() copies each device
 * into a row, edits change the rows, and Write() puts them back and saves. Cells are texts; those
 * of columns with a property name mirror a property in the row's TDeviceInfo and follow it through
 * the handler set by attach(). Deleted Ids and the port snapshots wait for Write() too.
 * OnBeforeRowDataFreed runs before row data is destroyed, so that its holders can let go of it.
 */
#include "DeviceListModel.h"

#include "DeviceInfo.h"
#include "Globalv.h"
#include "V730Config.h"
#include "V730DeviceList.h"
#include "V730FamilyModels.h"
#include "V730LinksValueList.h"
#include "V730TagList.h"
#include "V730Exception.h"
#include "V730TypedNodes.h"
#include "WQTagValues.h"

#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QSet>

#include <algorithm>
#include <array>
#include <utility>

namespace {

const QString kSelfId = QStringLiteral("self");
// The controller's own device types: never offered for a row, shown by
// their descriptions.
const QStringList kSelfTypes = {QStringLiteral("128"), QStringLiteral("129"), QStringLiteral("244")};
QColor toColour(TRGBColor colour)
{
    return QColor(colour.Red, colour.Green, colour.Blue);
}

// The grids' one highlight: a missing device file, an invalid value.
const QColor kErrorColor = toColour(TagStateColors[0]);

// The caption is read as UTF-8 and the property name as Latin-1.
struct TColumnInfo
{
    const char* Caption;
    const char* Property;  // empty for the window's own columns
};

// A column number indexes this array, so its order must be that of the column constants.
const std::array<TColumnInfo, TDeviceListModel::kColumnCount> kColumns = {{
    {"№", ""},
    {"Опрос", ""},
    {"Имя", ""},
    {"Тип", ""},
    {"Описание", "TypeDescription"},
    {"Сетевой номер", "NetAddress"},
    {"Серийный номер", "SerialNumber"},
    {"Идентификатор", "PLCAddress"},
    {"Ктт", "Ktt"},
    {"Ктн", "Ktn"},
    {"Порт", "LinkName"},
    {"Состояние обмена", ""},
    {"Блокировать", ""},
    {"ID", ""},
}};

// Empty parts are skipped: "links/5" and "/links/5" both give "links".
QString firstPathPart(const QString& path)
{
    return path.section(u'/', 0, 0, QString::SectionSkipEmpty);
}

} // namespace

// One device as the table shows it. Rows live on the heap, each behind its own pointer, since the
// property handlers keep a row's address while the vector grows and shrinks.
struct TDeviceListModel::TRow
{
    // One text per column, with flags as "1" or "0". In property columns it is a copy of the
    // property's value.
    std::array<QString, kColumnCount> Cells;
    // The type the configuration has for the device. Write() changes the device's model when the
    // type cell differs from it.
    QString OriginType;
    // No device stands behind the row yet and its Id cell is empty, until Write() creates one.
    bool IsNew = false;
    bool EmptyConfig = false;
    bool Restore = false;
    // 0 stands for no state colour.
    int StateCategory = 0;
    QString StateCode;
    // Null in a row from AddRow() until a type is chosen, so each use has to check it.
    std::unique_ptr<TDeviceInfo> Info;
};

TDeviceListModel::TDeviceListModel(TV730Config& config, QObject* parent) : QAbstractItemModel(parent), m_config(config)
{
}

TDeviceListModel::~TDeviceListModel()
{
    // Goes through clearRows() so that the callback runs while the row data still exists.
    clearRows();
}

// An empty answer means that no property stands behind the column, which is also what a column out
// of range gives.
QString TDeviceListModel::ColumnPropertyName(int column)
{
    return column >= 0 && column < kColumnCount ? QString::fromLatin1(kColumns[size_t(column)].Property) : QString();
}

void TDeviceListModel::SetModified(bool modified)
{
    m_modified = modified;
}

void TDeviceListModel::clearRows()
{
    // Must come before anything is cleared: the holders may still point into the rows destroyed
    // below.
    if (OnBeforeRowDataFreed)
        OnBeforeRowDataFreed();
    m_linkSnapshot.Clear();
    m_plcSnapshot.Clear();
    m_deletedIds.clear();
    m_typeItems.Clear();
    m_portItems.Clear();
    m_selfTypes.clear();
    m_pathDescriptions.clear();
    m_rows.clear();
}

bool TDeviceListModel::Load(bool reload)
{
    Q_UNUSED(reload);  // the exchange state is read by the service commands
    // The catch below does not leave the method, so endResetModel() follows on success and on
    // failure alike.
    beginResetModel();
    bool loaded = true;
    try {
        clearRows();
        TV730TypedDynList* devices = m_config.GetDevices();
        FillDeviceModelColumn(m_typeItems, m_config, *devices);
        // Runs backwards, because a removal shifts the later items: taking out item 3 leaves items
        // 0 to 2, still to be checked, in place.
        for (int i = m_typeItems.Count() - 1; i >= 0; --i) {
            if (!kSelfTypes.contains(m_typeItems.Values[i]))
                continue;
            // The description is saved before the item goes, as displayText() still has to name
            // these types.
            m_selfTypes[m_typeItems.Values[i]] = m_typeItems.Descriptions[i];
            // The three lists are parallel, so the same index must leave each of them.
            m_typeItems.ImageIndexes.removeAt(i);
            m_typeItems.Values.removeAt(i);
            m_typeItems.Descriptions.removeAt(i);
        }
        FillLinkColumn(m_portItems, m_config);
        AddPlcColumnItems(m_portItems, m_config);
        fillRows();
        // The rows make their signal sets and records later: what they read
        // is read now, so that a file that cannot be read fails the load.
        if (TV730TagList* tags = m_config.GetTagList(); !m_rows.empty() && tags->GetCount() > 0)
            tags->GetExtInfo()->EnsureLoaded();
        // Port settings are handed out from these copies and put back by Write(), so the
        // configuration's own lists stay as read until then.
        m_linkSnapshot.SaveList(*m_config.GetLinks());
        m_plcSnapshot.SaveList(*m_config.GetPlcIIs());
        for (int i = 0; i < m_portItems.Count(); ++i)
            m_pathDescriptions[m_portItems.Values[i]] = m_portItems.Descriptions[i];
    } catch (const std::exception& error) {
        if (m_errorReporter)
            m_errorReporter(QStringLiteral("Не удалось выполнить загрузку конфигурации."), error);
        // A load that failed halfway leaves an empty table, not a part of the devices that could
        // then be written back.
        clearRows();
        loaded = false;
    }
    endResetModel();
    m_modified = false;
    notifyFrames();
    return loaded;
}

void TDeviceListModel::fillRows()
{
    TV730TypedDynList* devices = m_config.GetDevices();
    for (int i = 0; i < devices->GetCount(); ++i) {
        TV730TypedDynListNode* device = devices->GetItem(i);
        auto row = std::make_unique<TRow>();
        row->Info = std::make_unique<TDeviceInfo>(&m_config);
        // Most rows are written as they were read: their sets are made from
        // the devices only when shown, edited or written.
        row->Info->SetTagsSource([&config = m_config, id = device->Id()] {
            // The device is found by its Id at the time of the call, as a pointer kept from the
            // load could be out of date by then. Without such a device there is no set.
            auto* source = dynamic_cast<TV730TypedDynListNode*>(config.GetDevices()->FindById(id));
            return source ? source->GetTagSet(true) : nullptr;
        });
        // A clone, so that edits in the row do not reach the device before Write().
        row->Info->SetProperties(device->CloneProperties());
        row->EmptyConfig = device->IsMissing();
        row->Cells[colId] = device->Id();
        row->Cells[colOrder] = QString::number(i + 1);
        row->Cells[colDescription] = device->Description();
        row->Cells[colEnabled] = device->Enabled() ? "1" : "0";
        row->Cells[colReadOnly] = device->ReadOnly() ? "1" : "0";
        // A device without a known model gets an empty type cell; displayText() then shows the
        // model code kept in OriginType.
        row->Cells[colType] = device->Model() ? device->Model()->Id() : QString();
        row->OriginType = device->ModelCode();
        attach(*row);
        fillPropertyCells(*row);
        m_rows.push_back(std::move(row));
    }
}

// Has to be called again whenever the row gets another TDeviceInfo, as the handler belongs to the
// property list and not to the row.
void TDeviceListModel::attach(TRow& row)
{
    if (TV730PropertyList* properties = row.Info ? row.Info->Properties() : nullptr) {
        TRow* target = &row;
        properties->SetOnChange([this, target](TV730CustomProperty& property) { onPropertyChange(*target, property); });
    }
}

void TDeviceListModel::fillPropertyCells(TRow& row)
{
    TV730PropertyList* properties = row.Info ? row.Info->Properties() : nullptr;
    for (int column = 0; column < kColumnCount; ++column) {
        const QString name = ColumnPropertyName(column);
        if (name.isEmpty())
            continue;
        const TV730CustomProperty* property = properties ? properties->Find(name) : nullptr;
        // A property that the row's type does not have leaves its cell empty.
        row.Cells[size_t(column)] = property ? property->GetValue().toString() : QString();
    }
}

bool TDeviceListModel::IsColumnVisible(int column) const
{
    // With nonEmpty a property counts only when it has a value; otherwise it is enough that some
    // row has it.
    auto anyRowHas = [this](const char* name, bool nonEmpty) {
        for (const auto& row : m_rows) {
            const TV730PropertyList* properties = row->Info ? row->Info->Properties() : nullptr;
            const TV730CustomProperty* property = properties ? properties->Find(QString::fromLatin1(name)) : nullptr;
            if (property && (!nonEmpty || !property->GetValue().toString().isEmpty()))
                return true;
        }
        return false;
    };
    switch (column) {
    case colTypeDescription:
        return anyRowHas("TypeDescription", true);
    case colPLCAddress:
        return anyRowHas("plcaddress", false);
    case colKtt:
    // Both ratio columns depend on the "ktt" property, so they appear and disappear together.
    case colKtn:
        return anyRowHas("ktt", false);
    case colReadOnly:
    case colId:
        return ExclusiveMode;
    default:
        return column >= 0 && column < kColumnCount;
    }
}

bool TDeviceListModel::IsSelf(int row) const
{
    return row >= 0 && row < int(m_rows.size()) && m_rows[size_t(row)]->Cells[colId] == kSelfId;
}

TDeviceInfo* TDeviceListModel::RowInfo(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)]->Info.get() : nullptr;
}

void TDeviceListModel::ReleaseTagInfoExcept(const QList<int>& shown)
{
    const QSet<int> kept(shown.begin(), shown.end());
    // Rows that hold no records are passed over, so the clean-up does not make any just to drop
    // them.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (TDeviceInfo* info = m_rows[i]->Info.get(); info && info->HasTagInfo() && !kept.contains(int(i)))
            info->ReleaseTagInfo();
}

bool TDeviceListModel::CanEditCell(int rowIndex, int column) const
{
    if (rowIndex < 0 || rowIndex >= int(m_rows.size()) || column < 0 || column >= kColumnCount)
        return false;
    const TRow& row = *m_rows[size_t(rowIndex)];
    // The Id names the device that Write puts the row into: the model cannot
    // rename a device, and another Id would write the row into another
    // device or nowhere.
    if (column == colOrder || column == colState || column == colTypeDescription || column == colId)
        return false;
    // The controller's own row keeps its type and its poll mark.
    if (row.Cells[colId] == kSelfId && (column == colType || column == colEnabled))
        return false;
    // A read-only row lets its description be edited and nothing else, unless ExclusiveMode is on.
    if (!ExclusiveMode && row.Cells[colReadOnly] == "1" && column != colDescription)
        return false;
    const QString name = ColumnPropertyName(column);
    if (name.isEmpty())
        return true;
    const TV730PropertyList* properties = row.Info ? row.Info->Properties() : nullptr;
    const TV730CustomProperty* property = properties ? properties->Find(name) : nullptr;
    // A property column can be edited where the row's type has the property and the property
    // itself is not read-only.
    return property && !property->GetReadOnly();
}

// Searches by address because row numbers shift with deletions. The answer is -1 for a row that is
// not in the table yet.
int TDeviceListModel::rowOf(const TRow& row) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].get() == &row)
            return int(i);
    return -1;
}

// The way a changed property gets into the table, whether setCell() or another holder of the list
// set it. It refreshes the cell, then a dependent property, then the signal set.
void TDeviceListModel::onPropertyChange(TRow& row, TV730CustomProperty& property)
{
    const int rowIndex = rowOf(row);
    for (int column = 0; column < kColumnCount; ++column) {
        if (ColumnPropertyName(column).compare(property.Name(), Qt::CaseInsensitive) != 0)
            continue;
        row.Cells[size_t(column)] = property.GetValue().toString();
        // A row still being built has no index to report, though its cell is filled all the same.
        if (rowIndex >= 0)
            emit dataChanged(index(rowIndex, column), index(rowIndex, column));
    }
    if (property.Name().compare(QStringLiteral("linkname"), Qt::CaseInsensitive) == 0 && OnPortChanged)
        OnPortChanged();
    if (property.HasDependent() && property.Owner()) {
        if (TV730CustomProperty* linked = property.Owner()->Find(property.DependentName())) {
            const QString reference = property.GetValue().toString();
            // The dependent property is hidden while this one has a value. The exception is a
            // written device whose own branch equals that value: there it stays visible.
            bool hide = !reference.isEmpty();
            if (hide && !row.IsNew) {
                const TV730Node* device = m_config.GetDevices()->FindById(row.Cells[colId]);
                if (device && device->GetBranch() == reference)
                    hide = false;
            }
            linked->SetHidden(hide);
            // Toggled twice so that the inspector rebuilds its rows.
            linked->SetHidden(!hide);
            linked->SetHidden(hide);
        }
    }
    if (property.AffectsTags() && row.Info) {
        // The new signal set comes from the device for a written row and from the type's prototype
        // for a new one.
        TV730TypedDynListNode* source = nullptr;
        if (!row.IsNew)
            source = dynamic_cast<TV730TypedDynListNode*>(m_config.GetDevices()->FindById(row.Cells[colId]));
        else if (TV730CustomModel* model = m_config.GetDeviceModels()->FindModel(row.Cells[colType]))
            source = model->GetPrototype();
        if (source) {
            // The row's current properties are passed along, since their values decide the set
            // here and have not reached the device yet.
            row.Info->SetTagsSet(source->GetTagSet(false, row.Info->Properties()));
            notifyFrames();
        }
    }
    m_modified = true;
}

void TDeviceListModel::notifyFrames()
{
    if (OnFramesChanged)
        OnFramesChanged();
}

void TDeviceListModel::ChangeRowType(int rowIndex, const QString& typeId)
{
    if (rowIndex < 0 || rowIndex >= int(m_rows.size()))
        return;
    TRow& row = *m_rows[size_t(rowIndex)];
    // An empty type asks for deletion, under the rules of DeleteRows(): a read-only row or the
    // controller's own stays.
    if (typeId.isEmpty()) {
        DeleteRows({rowIndex});
        return;
    }
    TV730CustomModel* model = m_config.GetDeviceModels()->FindModel(typeId);
    TV730TypedDynListNode* prototype = model ? model->GetPrototype() : nullptr;
    if (prototype == nullptr)
        return;
    // The new data is built apart and replaces the old near the end. Until then the old values and
    // ticks can be copied, and an error leaves the row as it was.
    auto info = std::make_unique<TDeviceInfo>(&m_config);
    info->SetProperties(prototype->CloneProperties());
    std::unique_ptr<TV730TagsSet> set = prototype->GetTagSet(false);
    if (row.Info) {
        info->Properties()->AssignValues(row.Info->Properties());
        // A written device's signals bear its Id; a new row keeps the
        // patterns until Write creates its device.
        if (!row.IsNew) {
            auto named = std::make_unique<TV730TagsSet>();
            for (int i = 0; i < set->GetCount(); ++i) {
                const TV730SimpleTag* tag = set->GetItem(i);
                // For a device with Id 12 the pattern "%s_P" becomes "12_P". The set is built anew
                // because each name changes; state, origin and description are carried over by
                // hand.
                TV730SimpleTag* copy = named->Add(QString(tag->Name()).replace(QStringLiteral("%s"), row.Cells[colId]));
                copy->SetState(tag->State());
                copy->SetFromModel(tag->FromModel());
                copy->SetDescription(tag->Description());
            }
            set = std::move(named);
        }
    }
    info->SetTagsSet(std::move(set));
    if (row.Info) {
        TWQTagInfoList& fresh = info->TagInfo();
        for (int i = 0; i < fresh.Count(); ++i) {
            TWQTagInfo* record = fresh.GetItem(i);
            // Keeps the user's ticks for signals that the old and the new type share; a record
            // without a counterpart keeps its default.
            if (const TWQTagInfo* old = row.Info->TagInfo().FindSimilar(*record))
                record->CheckState = old->CheckState;
        }
        // The set keeps the carried ticks; the frames make the records again
        // for a row they show.
        info->ReleaseTagInfo();
    }
    try {
        SetChangeTimeToday(*info->Properties());
    } catch (const std::exception&) {
        // A type that keeps the time read-only keeps its own.
    }
    // The assignment below destroys the old data, so its holders must be told first.
    if (OnBeforeRowDataFreed)
        OnBeforeRowDataFreed();
    row.Info = std::move(info);
    // Attached only now, so the values assigned above did not run the change handler;
    // fillPropertyCells() then copies them in one go.
    attach(row);
    row.Cells[colType] = typeId;
    fillPropertyCells(row);
    m_modified = true;
    emit dataChanged(index(rowIndex, 0), index(rowIndex, kColumnCount - 1));
    // Another type can bring or remove properties, and with them the columns that
    // IsColumnVisible() shows.
    emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
    notifyFrames();
}

// The row has no type, Id or properties yet. ChangeRowType() supplies the type and properties, and
// Write() passes over the row until then.
int TDeviceListModel::AddRow()
{
    const int rowIndex = int(m_rows.size());
    beginInsertRows({}, rowIndex, rowIndex);
    auto row = std::make_unique<TRow>();
    row->Cells[colEnabled] = "1";
    row->Cells[colOrder] = QString::number(rowIndex + 1);
    row->Cells[colDescription] = QStringLiteral("Устройство ") + row->Cells[colOrder];
    row->Cells[colReadOnly] = "0";
    row->IsNew = true;
    m_rows.push_back(std::move(row));
    endInsertRows();
    m_modified = true;
    return rowIndex;
}

bool TDeviceListModel::AddRows(const QString& typeId, int count, TDeviceInfo& pattern)
{
    TV730CustomModel* model = m_config.GetDeviceModels()->FindModel(typeId);
    TV730TypedDynListNode* prototype = model ? model->GetPrototype() : nullptr;
    TV730TagsSet* patternSet = pattern.GetTagsSet();
    // Checked before beginInsertRows(), which must not be left without its matching end.
    if (prototype == nullptr || count < 1)
        return false;
    const int first = int(m_rows.size());
    // Both ends are inclusive: 3 rows added to 4 are announced as 4 to 6.
    beginInsertRows({}, first, first + count - 1);
    for (int i = 0; i < count; ++i) {
        auto row = std::make_unique<TRow>();
        row->IsNew = true;
        row->Cells[colEnabled] = "1";
        row->Cells[colReadOnly] = "0";
        row->Cells[colType] = typeId;
        row->Cells[colOrder] = QString::number(first + i + 1);
        row->Cells[colDescription] = QStringLiteral("Устройство ") + row->Cells[colOrder];
        row->Info = std::make_unique<TDeviceInfo>(&m_config);
        row->Info->SetProperties(prototype->CloneProperties());
        if (pattern.Properties())
            row->Info->Properties()->AssignValues(pattern.Properties());
        // Each row owns its set, so the pattern's is cloned for every one; without a pattern set
        // the prototype's is taken.
        row->Info->SetTagsSet(patternSet ? patternSet->Clone() : prototype->GetTagSet(false));
        attach(*row);
        fillPropertyCells(*row);
        m_rows.push_back(std::move(row));
    }
    endInsertRows();
    emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
    m_modified = true;
    return true;
}

void TDeviceListModel::DeleteRows(const QList<int>& rows)
{
    if (rows.isEmpty())
        return;
    m_modified = true;
    QList<int> sorted = rows;
    // Goes from the highest row down, so that an erased row does not shift those still to come: of
    // 2 and 5, row 5 goes first and 2 is still 2.
    std::sort(sorted.begin(), sorted.end(), std::greater<int>());
    if (OnBeforeRowDataFreed)
        OnBeforeRowDataFreed();
    for (int rowIndex : sorted) {
        if (rowIndex < 0 || rowIndex >= int(m_rows.size()) || IsSelf(rowIndex))
            continue;
        const TRow& row = *m_rows[size_t(rowIndex)];
        // Read-only rows stay even in ExclusiveMode, until their mark is taken off.
        if (row.Cells[colReadOnly] == "1")
            continue;
        // A new row has no device to delete. The others are remembered by Id, as Write() can no
        // longer find them in the table.
        if (!row.IsNew)
            m_deletedIds << row.Cells[colId];
        beginRemoveRows({}, rowIndex, rowIndex);
        m_rows.erase(m_rows.begin() + rowIndex);
        endRemoveRows();
    }
    // The order cell is more than a display: Write() stores it as the device's order.
    renumber();
    emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
    notifyFrames();
}

void TDeviceListModel::renumber()
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i]->Cells[colOrder] = QString::number(i + 1);
    if (!m_rows.empty())
        emit dataChanged(index(0, colOrder), index(int(m_rows.size()) - 1, colOrder));
}

bool TDeviceListModel::CanPasteInto(int column)
{
    return column == colDescription || column == colSerialNumber || column == colNetAddress ||
           column == colPLCAddress || column == colKtt || column == colKtn;
}

// Callers must have checked the row and the column. A value for a property goes through the
// property, which may refuse it by raising; any other text goes straight into the cell.
bool TDeviceListModel::setCell(int rowIndex, int column, const QString& text)
{
    TRow& row = *m_rows[size_t(rowIndex)];
    const QString name = ColumnPropertyName(column);
    TV730PropertyList* properties = row.Info ? row.Info->Properties() : nullptr;
    if (TV730CustomProperty* property = name.isEmpty() || !properties ? nullptr : properties->Find(name)) {
        property->SetValue(text);  // the change handler fills the cell
        return true;
    }
    row.Cells[size_t(column)] = text;
    m_modified = true;
    emit dataChanged(index(rowIndex, column), index(rowIndex, column));
    return true;
}

bool TDeviceListModel::Paste(int column, int fromRow, const QString& text)
{
    if (!CanPasteInto(column) || fromRow < 0)
        return false;
    QString lines = text;
    // Line ends are unified and one at the end is dropped, so "1\r\n2\r\n" fills two rows and does
    // not blank a third.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (lines.endsWith(u'\n'))
        lines.chop(1);
    const QStringList parts = lines.split(u'\n');
    for (int i = 0; i < parts.size() && fromRow + i < int(m_rows.size()); ++i) {
        // A row that cannot be edited still uses up its line, so the later lines stay with their
        // rows. Lines past the last row are dropped.
        if (!CanEditCell(fromRow + i, column))
            continue;
        try {
            setCell(fromRow + i, column, parts[i]);
        } catch (const std::exception&) {
            // A value the property refuses leaves that cell as it was.
        }
    }
    notifyFrames();
    return true;
}

void TDeviceListModel::SetPoll(const QList<int>& rows, bool enabled)
{
    for (int rowIndex : rows) {
        if (rowIndex < 0 || rowIndex >= int(m_rows.size()) || IsSelf(rowIndex))
            continue;
        m_rows[size_t(rowIndex)]->Cells[colEnabled] = enabled ? "1" : "0";
        // The whole row is reported, since a row that is not polled changes its colour in every
        // column.
        emit dataChanged(index(rowIndex, 0), index(rowIndex, kColumnCount - 1));
    }
    m_modified = true;
}

bool TDeviceListModel::CanSetTypesByPattern(int focusedRow, const QList<int>& selected) const
{
    // The type must read as a number above 0, so a row with an empty type cannot be the pattern.
    return selected.size() >= 2 && focusedRow >= 0 && focusedRow < int(m_rows.size()) && !IsSelf(focusedRow) &&
           m_rows[size_t(focusedRow)]->Cells[colType].toInt() > 0;
}

void TDeviceListModel::SetTypesByPattern(int focusedRow, const QList<int>& selected)
{
    if (!CanSetTypesByPattern(focusedRow, selected))
        return;
    const QString type = m_rows[size_t(focusedRow)]->Cells[colType];
    for (int rowIndex : selected) {
        if (rowIndex == focusedRow || IsSelf(rowIndex) || rowIndex < 0 || rowIndex >= int(m_rows.size()))
            continue;
        // Rows that already have the type are left alone, so their data is not rebuilt for
        // nothing.
        if (m_rows[size_t(rowIndex)]->Cells[colType] != type)
            ChangeRowType(rowIndex, type);
    }
}

int TDeviceListModel::Find(const QString& text, int startRow) const
{
    const int count = int(m_rows.size());
    if (text.isEmpty() || count == 0)
        return -1;
    const int start = startRow < 0 ? 0 : startRow;
    // Starts after the given row, wraps round and ends with that row itself: from row 3 of 5 it
    // looks at 4, 0, 1, 2, 3. Repeated searches thus step through the matches.
    for (int step = 1; step <= count; ++step) {
        const int rowIndex = (start + step) % count;
        const TRow& row = *m_rows[size_t(rowIndex)];
        if (row.Cells[colDescription].contains(text, Qt::CaseInsensitive) ||
            row.Cells[colSerialNumber].contains(text, Qt::CaseInsensitive))
            return rowIndex;
    }
    return -1;
}

TV730PropertyList* TDeviceListModel::CommonPortProperties(const QList<int>& rows, bool& isModem) const
{
    QString path;
    for (int rowIndex : rows) {
        if (rowIndex < 0 || rowIndex >= int(m_rows.size()))
            return nullptr;
        const QString rowPath = m_rows[size_t(rowIndex)]->Cells[colLinkName];
        // The rows must share one port: a row without a port, or with another one, ends the search
        // with no answer.
        if (rowPath.isEmpty() || (!path.isEmpty() && rowPath != path))
            return nullptr;
        path = rowPath;
    }
    // The path "links/5" gives the Id "5" and the kind "links". isModem is set only from here on;
    // an earlier return leaves the caller's value.
    const QString id = path.section(u'/', -1, -1, QString::SectionSkipEmpty);
    const QString kind = firstPathPart(path);
    isModem = kind == QStringLiteral("plc");
    // The list belongs to the snapshot, so changes to it reach the configuration with Write() and
    // are lost with a reload.
    if (kind == QStringLiteral("links"))
        return m_linkSnapshot.FindById(id);
    if (isModem)
        return m_plcSnapshot.FindById(id);
    return nullptr;
}

TImageColumnItems TDeviceListModel::PortChoices(int rowIndex)
{
    TImageColumnItems choices;
    if (rowIndex >= 0 && rowIndex < int(m_rows.size()))
        FillValueListColumn(choices, &m_config.GetDeviceLinkValues(m_rows[size_t(rowIndex)]->Cells[colType]));
    return choices;
}

void TDeviceListModel::markRemovedTags(const QString& id, const QString& oldType, const QString& newType)
{
    // The signal names of a type as its prototype has them, with "%s" in place of the Id. An
    // unknown type gives an empty set.
    auto patternsOf = [this](const QString& type) {
        QSet<QString> names;
        TV730CustomModel* model = m_config.GetDeviceModels()->FindModel(type);
        TV730TypedDynListNode* prototype = model ? model->GetPrototype() : nullptr;
        if (std::unique_ptr<TV730TagsSet> set = prototype ? prototype->GetTagSet(false) : nullptr)
            for (int i = 0; i < set->GetCount(); ++i)
                names << set->GetItem(i)->Name();
        return names;
    };
    const QSet<QString> kept = patternsOf(newType);
    TV730TagList* tags = m_config.GetTagList();
    // Removes the signals that the old type had and the new one lacks. From "%s_P" and "%s_Q" to
    // "%s_P" alone, device 12 loses "12_Q".
    for (const QString& pattern : patternsOf(oldType)) {
        if (kept.contains(pattern))
            continue;
        if (TV730Tag* tag = tags->FindTag(QString(pattern).replace(QStringLiteral("%s"), id))) {
            tag->MarkForRemoval();
            tags->RemoveMarkedByNumber(tag->Number());
        }
    }
}

bool TDeviceListModel::Write()
{
    // Rows go first, then the deletions, then the port snapshots, and SaveAll() comes last so that
    // it saves the three together. An error at any step ends in the common handler below.
    try {
        auto* devices = static_cast<TV730DeviceList*>(m_config.GetDevices());
        for (size_t a = 0; a < m_rows.size(); ++a) {
            TRow& row = *m_rows[a];
            TV730TypedDynListNode* device = nullptr;
            if (!row.IsNew) {
                device = dynamic_cast<TV730TypedDynListNode*>(devices->FindById(row.Cells[colId]));
                if (device && !row.Cells[colType].isEmpty() && row.Cells[colType] != row.OriginType) {
                    markRemovedTags(row.Cells[colId], row.OriginType, row.Cells[colType]);
                    auto* model =
                        static_cast<TV730DeviceModel*>(m_config.GetDeviceModels()->FindModel(row.Cells[colType]));
                    static_cast<TV730CustomDevice*>(device)->SetModel(model);
                    // Fetched again by Id, as the pointer from before the model change need not be
                    // the device that is now in the list.
                    device = dynamic_cast<TV730TypedDynListNode*>(devices->FindById(row.Cells[colId]));
                    // Without this the next Write() would take the type for changed again.
                    row.OriginType = row.Cells[colType];
                }
            } else if (row.Info) {
                auto* model =
                    static_cast<TV730DeviceModel*>(m_config.GetDeviceModels()->FindModel(row.Cells[colType]));
                // With an unknown model no device is made, and the row stays new.
                device = model ? devices->Add(model) : nullptr;
                if (device) {
                    device->ClearTagSet();
                    // From here on the row counts as written. If a later step fails, a repeated
                    // Write() finds the device by its Id and does not add a second one.
                    row.IsNew = false;
                    row.Cells[colId] = device->Id();
                    row.OriginType = row.Cells[colType];
                }
            }
            // Passes over rows still without a type and rows whose device is no longer there.
            if (device == nullptr)
                continue;
            // Outside ExclusiveMode the device's own read-only mark is left as it is.
            if (ExclusiveMode)
                device->SetReadOnly(row.Cells[colReadOnly] == "1");
            device->SetEnabled(row.Cells[colEnabled] == "1");
            bool isNumber = false;
            const int order = row.Cells[colOrder].toInt(&isNumber);
            // An order cell that is not a number falls back to the row's position, counted from 1.
            device->SetOrder(isNumber ? order : int(a + 1));
            device->SetDescription(row.Cells[colDescription]);
            if (row.Info) {
                // A set not made yet is made from the device as it was read,
                // before the row's values reach it.
                row.Info->GetTagsSet();
                device->AssignProperties(*row.Info->Properties());
                // The set is lent to the device and then returned, so the row still has one to
                // show after the write.
                std::unique_ptr<TV730TagsSet> set = row.Info->TakeTagsSet();
                if (set) {
                    device->SetTagSet(set);
                    row.Info->SetTagsSet(std::move(set));
                }
            }
            row.EmptyConfig = device->IsMissing();
        }
        for (const QString& id : std::as_const(m_deletedIds))
            devices->Delete(id);
        // Emptied before saving, so a repeated Write() after a failed save does not delete the
        // same Ids again.
        m_deletedIds.clear();
        m_linkSnapshot.RestoreList(*m_config.GetLinks());
        m_plcSnapshot.RestoreList(*m_config.GetPlcIIs());
        // A false answer is raised as an error, so it takes the same path as any other failure.
        if (!m_config.SaveAll())
            throw EVX730Excetion(QStringLiteral("Конфигурация записана не полностью"));
    } catch (const std::exception& error) {
        if (m_errorReporter)
            m_errorReporter(QStringLiteral("Не удалось выполнить запись конфигурации."), error);
        m_modified = true;
        emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
        return false;
    }
    m_modified = false;
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
    notifyFrames();
    return true;
}

bool TDeviceListModel::Refresh()
{
    // Edits not yet written are lost here, as Load() makes the rows anew.
    m_config.Reset();
    return Load(true);
}

QModelIndex TDeviceListModel::index(int row, int column, const QModelIndex& parent) const
{
    // The table is flat: nothing has a valid parent, so an index below a cell is refused.
    if (parent.isValid() || row < 0 || row >= int(m_rows.size()) || column < 0 || column >= kColumnCount)
        return {};
    return createIndex(row, column);
}

QModelIndex TDeviceListModel::parent(const QModelIndex&) const
{
    return {};
}

int TDeviceListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TDeviceListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QString TDeviceListModel::displayText(const TRow& row, int column) const
{
    const QString& value = row.Cells[size_t(column)];
    switch (column) {
    case colType: {
        // Load() took the controller's own types out of the list of choices, so their names come
        // from a map of their own.
        if (const auto self = m_selfTypes.find(value); self != m_selfTypes.end())
            return self->second;
        if (value.isEmpty())
            return row.IsNew ? QStringLiteral("Выберите тип") : QStringLiteral("Неизвестный тип ") + row.OriginType;
        return m_typeItems.DescriptionOf(value);
    }
    case colLinkName: {
        const auto found = m_pathDescriptions.find(value);
        // A path that is not among the known ports is shown as it is.
        return found == m_pathDescriptions.end() ? value : found->second;
    }
    case colState:
        // The mark is added to the state and does not replace it; without a state it stands alone.
        if (row.Restore)
            return value.isEmpty() ? QStringLiteral("восстановление") : value + QStringLiteral("; восстановление");
        return value;
    default:
        return value;
    }
}

QColor TDeviceListModel::rowColour(const TRow& row) const
{
    // The first rule that applies wins: not polled, then a missing device file, then the state. An
    // invalid colour means that the row has none.
    if (row.Cells[colEnabled] != "1")
        return QGuiApplication::palette().color(QPalette::Midlight);
    if (row.EmptyConfig)
        return kErrorColor;
    if (row.StateCategory != 0)
        return toColour(GetTagStateColor(row.StateCategory, TRGBColor{255, 255, 255}));
    return {};
}

bool TDeviceListModel::hasPropertyError(const TRow& row, int column) const
{
    const QString name = ColumnPropertyName(column);
    const TV730PropertyList* properties = row.Info ? row.Info->Properties() : nullptr;
    TV730CustomProperty* property = name.isEmpty() || !properties ? nullptr : properties->Find(name);
    return property && property->HasError();
}

TDeviceListModel::TCellColours TDeviceListModel::CellColours(const QModelIndex& index, bool selected,
                                                             bool focusedRow) const
{
    TCellColours colours;
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return colours;
    const TRow& row = *m_rows[size_t(index.row())];
    if (const QColor colour = rowColour(row); colour.isValid())
        (selected ? colours.Text : colours.Background) = colour;
    // Greys the prompt to choose a type, overriding a text colour set above.
    if (index.column() == colType && row.Cells[colType].isEmpty())
        colours.Text = QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
    // An invalid value outranks the row's background, but is not marked while the row is selected
    // or focused.
    if (!selected && !focusedRow && hasPropertyError(row, index.column()))
        colours.Background = kErrorColor;
    return colours;
}

void TDeviceListModel::SetRowState(int rowIndex, const QString& text, const QString& code, int category)
{
    if (rowIndex < 0 || rowIndex >= int(m_rows.size()))
        return;
    TRow& row = *m_rows[size_t(rowIndex)];
    row.Cells[colState] = text;
    row.StateCode = code;
    row.StateCategory = category;
    // The category colours the whole row, so each of its cells is reported. The state is no part
    // of the configuration, and the modified mark stays as it is.
    emit dataChanged(index(rowIndex, 0), index(rowIndex, kColumnCount - 1));
}

void TDeviceListModel::SetRowRestore(int rowIndex, bool pending)
{
    // An unchanged mark is not reported, so repeated calls cause no repainting.
    if (rowIndex < 0 || rowIndex >= int(m_rows.size()) || m_rows[size_t(rowIndex)]->Restore == pending)
        return;
    m_rows[size_t(rowIndex)]->Restore = pending;
    emit dataChanged(index(rowIndex, colState), index(rowIndex, colState));
}

bool TDeviceListModel::RowRestore(int rowIndex) const
{
    return rowIndex >= 0 && rowIndex < int(m_rows.size()) && m_rows[size_t(rowIndex)]->Restore;
}

QString TDeviceListModel::PortDescription(int rowIndex) const
{
    if (rowIndex < 0 || rowIndex >= int(m_rows.size()))
        return {};
    const auto found = m_pathDescriptions.find(m_rows[size_t(rowIndex)]->Cells[colLinkName]);
    // Unlike the port cell, which falls back to the path, an unknown port gives an empty text
    // here.
    return found == m_pathDescriptions.end() ? QString() : found->second;
}

QVariant TDeviceListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const TRow& row = *m_rows[size_t(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // The poll column shows a check box alone; its "1" or "0" must not appear as text beside
        // it.
        return column == colEnabled ? QVariant() : displayText(row, column);
    case Qt::ToolTipRole:
        return displayText(row, column);
    case Qt::EditRole:
    case RawValueRole:
        return row.Cells[size_t(column)];
    case Qt::CheckStateRole:
        if (column == colEnabled)
            return row.Cells[colEnabled] == "1" ? Qt::Checked : Qt::Unchecked;
        return {};
    case NewRowRole:
        return row.IsNew;
    case StateCodeRole:
        return row.StateCode;
    case Qt::ForegroundRole:
        // A role cannot tell whether the cell is selected or focused, so the plain case is
        // answered; a painter that knows calls CellColours() itself.
        if (const QColor colour = CellColours(index, false, false).Text; colour.isValid())
            return colour;
        return {};
    case Qt::BackgroundRole:
        if (const QColor colour = CellColours(index, false, false).Background; colour.isValid())
            return colour;
        return {};
    case Qt::FontRole: {
        // Bold marks what is not written yet: every cell of a new row, and in the others the
        // properties that were changed.
        bool bold = row.IsNew;
        const QString name = ColumnPropertyName(column);
        const TV730PropertyList* properties = row.Info ? row.Info->Properties() : nullptr;
        if (const TV730CustomProperty* property = name.isEmpty() || !properties ? nullptr : properties->Find(name))
            bold = bold || property->IsModified();
        if (!bold)
            return {};
        QFont font;
        font.setBold(true);
        return font;
    }
    default:
        return {};
    }
}

bool TDeviceListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // The same test decides the flags, and it is repeated here because setData() can be called
    // without asking them.
    if (!index.isValid() || !CanEditCell(index.row(), index.column()))
        return false;
    const int column = index.column();
    if (role == Qt::CheckStateRole && column == colEnabled) {
        SetPoll({index.row()}, value.toInt() == Qt::Checked);
        return true;
    }
    if (role != Qt::EditRole)
        return false;
    // A type is more than a text: ChangeRowType() replaces the row's properties and signals as
    // well.
    if (column == colType) {
        ChangeRowType(index.row(), value.toString());
        return true;
    }
    // A value the property refuses reaches the caller as the edit's error.
    setCell(index.row(), column, value.toString());
    notifyFrames();
    return true;
}

Qt::ItemFlags TDeviceListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (CanEditCell(index.row(), index.column()))
        result |= index.column() == colEnabled ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return result;
}

QVariant TDeviceListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumnCount)
        return {};
    return QString::fromUtf8(kColumns[size_t(section)].Caption);
}
