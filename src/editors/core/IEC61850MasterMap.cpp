/*
 * Moves the client map between its text and the rows of the editor's table. A row keeps a number
 * and a signal type, and the device signal's name is built from these two on loading, on adding a
 * row and on saving. LoadMap reads the sections into rows, SaveMap writes the usable rows as
 * sections numbered from 1, and the row numbering is shared with m_rows. Both work through the
 * table's current record, so they move it and leave it at the first row.
 */
#include "IEC61850MasterMap.h"

#include "IniReadBack.h"
#include "MBMasterMap.h"
#include "TagSetTable.h"
#include "V730IniFile.h"
#include "V730MemIni.h"

namespace {

const QString kGeneral = QStringLiteral("Z");
const QString kVersion = QStringLiteral("EditorVersion");
const QString kDescription = QStringLiteral("@Description");
const QString kTag = QStringLiteral("Tag");
const QString kVar = QStringLiteral("Var");
const QString kTagId = QStringLiteral("TagID");
const QString kTagDescription = QStringLiteral("TagDescription");
const QString kMapType = QStringLiteral("MapType");
const QString kIECTag = QStringLiteral("IEC61850Tag");

// Ending is the last part of a signal name, Folder the letter before its "$", and Text the caption
// in the type column.
struct TSignalType
{
    const char* Ending;
    const char* Text;
    const char* Folder;
};

// Types 1 to 4 in order.
constexpr TSignalType kTypes[] = {{"AI", "Аналоговый ввод", "i"},
                                  {"AO", "Аналоговый вывод", "o"},
                                  {"DI", "Дискретный ввод", "i"},
                                  {"DO", "Дискретный вывод", "o"}};

QString readText(const TV730IniFile& ini, const QString& section, const QString& key)
{
    return IniValueAsReadBack(ini.ReadString(section, key, {}));
}

} // namespace

int IEC61850MasterTagType(const QString& tagName)
{
    if (tagName.size() < 2)
        return 0;
    // A name ending in "ai" or "AI" gives type 1. The type is one more than the position in
    // kTypes, so the order of that table is part of the map's meaning.
    const QString ending = tagName.right(2).toUpper();
    for (int type = 1; type <= 4; ++type) {
        if (ending == QLatin1String(kTypes[type - 1].Ending))
            return type;
    }
    return 0;
}

QString IEC61850MasterTagName(qint64 number, int type)
{
    if (type < 1 || type > 4)
        return {};
    const TSignalType& kind = kTypes[type - 1];
    // Number 7 with type 4 gives "\o$7\DO".
    return QStringLiteral("\\%1$%2\\%3").arg(QLatin1String(kind.Folder)).arg(number).arg(QLatin1String(kind.Ending));
}

QStringList IEC61850MasterTypeItems()
{
    QStringList items;
    // The captions are Cyrillic and have to be decoded as UTF-8; the plain ASCII endings can go
    // through QLatin1String.
    for (int type = 1; type <= 4; ++type)
        items << PickItemPrefix(QString::number(type)) + QString::fromUtf8(kTypes[type - 1].Text);
    return items;
}

TIEC61850MasterMap::TIEC61850MasterMap(TTagSetTable& table) : m_table(table), m_rows(table, kTagId) {}

void TIEC61850MasterMap::BuildColumns(TTagSetTable& table)
{
    const int band = table.AddBand(QStringLiteral("Сигналы"), true);
    table.AddFloatColumn(band, kTagId, true, Qt::AlignCenter, QStringLiteral("Номер"));
    table.AddTagColumn(band, QStringLiteral("Сигнал"));
    table.AddTextColumn(band, kTagDescription, true, Qt::AlignLeft, QStringLiteral("Наименование"));
    table.AddPickColumn(band, kMapType, IEC61850MasterTypeItems(), QStringLiteral("Тип сигнала"), Qt::AlignLeft,
                        true);
    table.AddTextColumn(band, kIECTag, true, Qt::AlignLeft, QStringLiteral("Сигнал 61850-8-1"));

    const TTagSetDataSet& data = table.GetDataSet();
    // Columns are found by field name, so this works only once the columns above have been added.
    const auto column = [&](const QString& field) { return table.ColumnOfField(data.FieldIndex(field)); };
    // The row's signal follows from its number and type.
    table.SetColumnVisible(column(TTagSetTable::kTagTextField), false);
    // The type column is addressed by its field name with the pick suffix, unlike the plain text
    // columns.
    const std::pair<QString, int> widths[] = {{kTagId, 4},
                                              {kTagDescription, 16},
                                              {kMapType + TTagSetTable::kPickSuffix, 16},
                                              {kIECTag, 16}};
    for (const auto& [field, width] : widths)
        table.SetColumnWidth(column(field), width);
}

bool TIEC61850MasterMap::LoadMap(const QString& text, bool withDescriptions)
{
    TV730IniFile ini;
    LoadMemIniFromText(text, &ini, true);
    // The version is checked before the table is cleared, so a refused map leaves the present rows
    // in place.
    if (TNumberedRowMap::IsNewer(ini, kGeneral, kVersion, kEditorVersion))
        return false;
    m_table.Clear();
    const QStringList sections = TNumberedRowMap::RowSections(ini);
    for (const QString& section : sections)
        loadRow(ini, section, withDescriptions);
    m_rows.SetRowCount(int(sections.size()));
    m_table.GetDataSet().First();
    return true;
}

void TIEC61850MasterMap::loadRow(const TV730IniFile& ini, const QString& section, bool withDescriptions)
{
    const QString tag = ini.ReadString(section, kTag, {});
    // An unknown ending returns before Append, so no half-filled record is left behind.
    const int type = IEC61850MasterTagType(tag);
    if (type == 0)
        return;
    m_table.GetDataSet().Append();
    m_table.SetPickValue(kMapType, QString::number(type));
    const qint64 number = MBMasterTagNumber(tag);
    // m_rows is told of each number read, and AddRow later takes the next number from it.
    m_rows.NoteNumber(number);
    m_table.SetFieldInteger(kTagId, number);
    // The name is rebuilt, not copied: a text name ending in "ai" is stored with "AI".
    const QString tagName = IEC61850MasterTagName(number, type);
    m_table.SetFieldText(TTagSetTable::kTagField, tagName);
    const QString description = readText(ini, section, kDescription);
    // With descriptions the text decides, even when it is empty. Without them a description found
    // in the text still wins, and the signal's user description only fills in for an empty one.
    if (withDescriptions || !description.isEmpty()) {
        m_table.SetFieldText(kTagDescription, description);
    } else if (const TWQTagInfo* record = m_table.FindTag(DevicePrefix + tagName)) {
        m_table.SetFieldText(kTagDescription, record->UserDescription);
    }
    m_table.SetFieldText(kIECTag, readText(ini, section, kVar));
    m_table.GetDataSet().Post();
}

QString TIEC61850MasterMap::SaveMap(bool withDescriptions)
{
    TV730IniFile ini;
    TTagSetDataSet& data = m_table.GetDataSet();
    // Stores the edit in progress before the rows are read.
    data.Post();
    int written = 0;
    for (int row = 0; row < data.RecordCount(); ++row) {
        data.MoveTo(row);
        // A missing type or number reads as -1 and the row is skipped without using up a section
        // number: if the second of three rows has no type, the third becomes section 2.
        const qint64 type = m_table.GetFieldInteger(kMapType, -1);
        const qint64 number = m_table.GetFieldInteger(kTagId, -1);
        if (type < 0 || number < 0)
            continue;
        const QString section = QString::number(++written);
        const QString tagName = IEC61850MasterTagName(number, int(type));
        if (!tagName.isEmpty())
            ini.WriteString(section, kTag, tagName);
        const QString description = m_table.GetFieldText(kTagDescription, {});
        if (withDescriptions && !description.isEmpty())
            ini.WriteString(section, kDescription, description);
        // Written even when empty, unlike the description.
        ini.WriteString(section, kVar, m_table.GetFieldText(kIECTag, {}));
    }
    ini.WriteInteger(kGeneral, kVersion, kEditorVersion);
    if (withDescriptions)
        ini.WriteString(kGeneral, kDescription, Description);
    m_rows.SetRowCount(written);
    data.First();
    return MemIniToText(&ini);
}

void TIEC61850MasterMap::AddRow(bool insert)
{
    TTagSetDataSet& data = m_table.GetDataSet();
    data.Post();
    // Read before NewRecord, which makes another record current. In an empty table there is no
    // type to carry over.
    const QString mapType = data.IsEmpty() ? QString() : m_table.GetFieldText(kMapType, {});
    m_rows.NewRecord(insert);
    const qint64 number = m_rows.TakeNextNumber();
    m_table.SetFieldInteger(kTagId, number);
    if (!mapType.isEmpty())
        m_table.SetPickValue(kMapType, mapType);
    // Without a type the field reads as -1 and the signal name stays empty.
    m_table.SetFieldText(TTagSetTable::kTagField,
                         IEC61850MasterTagName(number, int(m_table.GetFieldInteger(kMapType, -1))));
    m_table.SetFieldText(kIECTag, {});
    data.Post();
}

QString TIEC61850MasterMap::GeneratedDescription(int row)
{
    const TTagSetDataSet& data = m_table.GetDataSet();
    // Reads the given row directly and so leaves the current record where it is. Empty or
    // non-numeric text gives -1, which the test below turns into an empty description.
    const auto number = [&](const QString& field) {
        bool ok = false;
        const qint64 value = data.Value(row, data.FieldIndex(field)).toString().toLongLong(&ok);
        return ok ? value : -1;
    };
    const QString tagName = IEC61850MasterTagName(number(kTagId), int(number(kMapType)));
    if (number(kTagId) < 0 || tagName.isEmpty())
        return {};
    // A temporary record is enough: parsing its full name, the device prefix plus for instance
    // "\i$3\DI", yields the description.
    TWQTagInfo record;
    record.FullName = DevicePrefix + tagName;
    m_table.ParseTagName(record);
    return record.Description;
}

std::optional<TMapRowError> TIEC61850MasterMap::CheckRows() const
{
    // The type must be filled in because the signal name cannot be formed without it.
    return m_rows.CheckRows({m_rows.FilledCheck(kMapType, TMBMasterMap::kFormatText)});
}
