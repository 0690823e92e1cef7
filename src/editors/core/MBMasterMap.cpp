#include "MBMasterMap.h"

#include "FloatSpec.h"
#include "MBSlaveMap.h"
#include "TagSetTable.h"
#include "V730IniFile.h"
#include "V730MemIni.h"

#include <cmath>
#include <limits>

const QString TMBMasterMap::kFileFilter = QStringLiteral("*.mbmastermap|*.mbmastermap");
const QString TMBMasterMap::kFormatText =
    QStringLiteral("Ошибка: не задан формат сигнала.\r\nНеобходимо выбрать формат сигнала!");
const QString TMBMasterMap::kFunctionText =
    QStringLiteral("Ошибка: не задан номер функции модбас.\r\nНеобходимо выбрать номер функции!");
const QString TMBMasterMap::kRegisterText =
    QStringLiteral("Ошибка: не задан номер регистра.\r\nНеобходимо задать номер регистра!");

namespace {

const QString kGeneral = QStringLiteral("Z");
const QString kVersion = QStringLiteral("MBMapEditorVersion");
const QString kTagId = QStringLiteral("TagID");
const QString kTagDescription = QStringLiteral("TagDescription");
const QString kMapArea = QStringLiteral("MapArea");
const QString kMapType = QStringLiteral("MapType");
const QString kTagName = QStringLiteral("TagName");
const QString kDescription = QStringLiteral("@Description");
const QString kReg = QStringLiteral("Reg");
const QString kRegCount = QStringLiteral("RegCount");
const QString kBit = QStringLiteral("Bit");
const QString kReverse = QStringLiteral("ReReverse");
const QString kInv = QStringLiteral("Inv");
const QString kA = QStringLiteral("A");
const QString kB = QStringLiteral("B");
const QString kApDB = QStringLiteral("ApDB");
const QString kDefValue = QStringLiteral("DefValue");

// A float of the text; a value that is no finite number gives the default.
double readFloat(const TV730IniFile& ini, const QString& section, const QString& key, double defaultValue)
{
    const double value = IniReadFloatAnySeparator(ini, section, key, defaultValue);
    return std::isfinite(value) ? value : defaultValue;
}

} // namespace

const std::vector<TMBMasterFunction>& MBMasterFunctions()
{
    static const std::vector<TMBMasterFunction> functions{
        {3, "Read Holding Registers"},
        {4, "Read Input Registers"},
        {5, "Write Single Coil"},
        {6, "Write Single Holding Register"},
    };
    return functions;
}

const std::vector<TMBMasterFormat>& MBMasterFormats()
{
    static const std::vector<TMBMasterFormat> formats{
        {1, "AI, Int16, целое со знаком", 1},
        {2, "AI, UInt16, целое без знака", 1},
        {3, "AI, Int32, целое со знаком", 2},
        {4, "AI, UInt32, целое без знака", 2},
        {5, "AI, Float4, с плавающей точкой", 2},
        {7, "DI, бит в регистре", 1},
        {8, "DI/DO, бит", 0},
        {9, "AI, Int8, целое со знаком", 1},
        {10, "AI, UInt8, целое без знака", 1},
        {11, "DO, регистр", 1},
    };
    return formats;
}

QString MBMasterFormatItem(const TMBMasterFormat& format)
{
    return PickItemPrefix(QString::number(format.Code)) + QString::fromUtf8(format.Name) + u' '
           + (format.Registers > 0 ? RegisterCountText(format.Registers) : QString());
}

QString MBMasterFunctionItem(const TMBMasterFunction& function)
{
    return PickItemPrefix(QString::number(function.Code)) + QString::fromUtf8(function.Name);
}

QString MBMasterTagName(qint64 number, int function, int format)
{
    QString kind;
    if (function == 3 || function == 4)
        kind = format == 7 ? QStringLiteral("\\i$%1\\DI") : QStringLiteral("\\i$%1\\AI");
    else if ((function == 5 && format == 8) || (function == 6 && format == 11))
        kind = QStringLiteral("\\o$%1\\DO");
    return kind.isEmpty() ? QString() : kind.arg(number);
}

qint64 MBMasterTagNumber(const QString& tagName)
{
    const qsizetype dollar = tagName.indexOf(u'$');
    if (dollar < 0)
        return 0;
    qsizetype end = dollar + 1;
    while (end < tagName.size() && tagName.at(end) >= u'0' && tagName.at(end) <= u'9')
        ++end;
    bool ok = false;
    const qint64 number = tagName.mid(dollar + 1, end - dollar - 1).toLongLong(&ok);
    return ok && number <= std::numeric_limits<qint32>::max() ? number : 0;
}

TMBMasterMap::TMBMasterMap(TTagSetTable& table) : m_table(table), m_rows(table, kTagId) {}

void TMBMasterMap::BuildColumns(TTagSetTable& table)
{
    const int signalBand = table.AddBand(QStringLiteral("Сигналы"), true);
    table.AddFloatColumn(signalBand, kTagId, true, Qt::AlignCenter, QStringLiteral("Номер"));
    table.AddTagColumn(signalBand, QStringLiteral("Сигнал"));
    table.AddTextColumn(signalBand, kTagDescription, true, Qt::AlignLeft, QStringLiteral("Наименование"));
    QStringList formats;
    for (const TMBMasterFormat& format : MBMasterFormats())
        formats << MBMasterFormatItem(format);
    table.AddPickColumn(signalBand, kMapType, formats, QStringLiteral("Формат"), Qt::AlignLeft, true);
    const int modbus = table.AddBand(QStringLiteral("Модбас"), true);
    QStringList functions;
    for (const TMBMasterFunction& function : MBMasterFunctions())
        functions << MBMasterFunctionItem(function);
    table.AddPickColumn(modbus, kMapArea, functions, QStringLiteral("Функция"), Qt::AlignLeft, true);
    table.AddFloatColumn(modbus, kReg, true, Qt::AlignCenter, QStringLiteral("Регистр"));
    table.AddFloatColumn(modbus, kRegCount, true, Qt::AlignCenter, QStringLiteral("Регистров"));
    table.AddCheckColumn(modbus, kInv, true, Qt::AlignCenter, QStringLiteral("Инверсия"));
    table.AddCheckColumn(modbus, kReverse, true, Qt::AlignCenter, QStringLiteral("Реверс"));
    table.AddFloatColumn(modbus, kBit, true, Qt::AlignCenter, QStringLiteral("Бит"));
    table.AddTextColumn(modbus, kDefValue, false, Qt::AlignCenter, QStringLiteral("Значение"));
    const int formula = table.AddBand(QStringLiteral("Формула A*x+B"), true);
    table.AddFloatColumn(formula, kA, true, Qt::AlignCenter, kA);
    table.AddFloatColumn(formula, kB, true, Qt::AlignCenter, kB);
    table.AddFloatColumn(formula, kApDB, true, Qt::AlignCenter, QStringLiteral("Апт."));

    const TTagSetDataSet& data = table.GetDataSet();
    const auto column = [&](const QString& field) { return table.ColumnOfField(data.FieldIndex(field)); };
    // The row's signal follows from its number, function and format.
    table.SetColumnVisible(column(TTagSetTable::kTagTextField), false);
    const std::pair<QString, int> widths[] = {{kTagId, 6},      {kTagDescription, 16},
                                              {kMapType + TTagSetTable::kPickSuffix, 16},
                                              {kMapArea + TTagSetTable::kPickSuffix, 16},
                                              {kReg, 12},       {kBit, 8}};
    for (const auto& [field, width] : widths)
        table.SetColumnWidth(column(field), width);
    table.SetSortKeys({{column(kReg), Qt::AscendingOrder}, {column(kBit), Qt::AscendingOrder}});
}

// ---- Loading -------------------------------------------------------------------------

bool TMBMasterMap::LoadMap(const QString& text, bool withDescriptions)
{
    TV730IniFile ini;
    LoadMemIniFromText(text, &ini, true);
    if (TNumberedRowMap::IsNewer(ini, kGeneral, kVersion, kEditorVersion))
        return false;
    m_table.Clear();
    // One sort after the rows, not one after each.
    std::vector<TTagSetSortKey> sortKeys = m_table.SortKeys();
    m_table.SetSortKeys({});
    const QStringList sections = TNumberedRowMap::RowSections(ini);
    for (const QString& section : sections)
        loadRow(ini, section, withDescriptions);
    m_table.SetSortKeys(std::move(sortKeys));
    m_rows.SetRowCount(int(sections.size()));
    m_table.GetDataSet().First();
    return true;
}

void TMBMasterMap::loadRow(const TV730IniFile& ini, const QString& section, bool withDescriptions)
{
    const int area = ini.ReadInteger(section, kMapArea, -1);
    const int type = ini.ReadInteger(section, kMapType, -1);
    if (area < 3 || area > 6 || type < 0)
        return;
    m_table.GetDataSet().Append();
    m_table.SetPickValue(kMapArea, QString::number(area));
    m_table.SetPickValue(kMapType, QString::number(type));
    const qint64 number = MBMasterTagNumber(ini.ReadString(section, kTagName, {}));
    m_rows.NoteNumber(number);
    m_table.SetFieldInteger(kTagId, number);
    const QString tagName = MBMasterTagName(number, area, type);
    m_table.SetFieldText(TTagSetTable::kTagField, tagName);

    const QString description = ini.ReadString(section, kDescription, {});
    if (withDescriptions || !description.isEmpty())
        m_table.SetFieldText(kTagDescription, description);
    else if (!tagName.isEmpty())
        m_table.SetFieldText(kTagDescription, userDescription(DevicePrefix + tagName));

    const int reg = ini.ReadInteger(section, kReg, -1);
    if (reg >= 0 && reg <= 65535)
        m_table.SetFieldInteger(kReg, reg);
    const int regCount = ini.ReadInteger(section, kRegCount, -1);
    if (regCount >= 0)
        m_table.SetFieldInteger(kRegCount, regCount);
    const int bit = ini.ReadInteger(section, kBit, -1);
    if (bit >= 0 && bit <= 16)
        m_table.SetFieldInteger(kBit, bit);
    m_table.SetFieldBool(kReverse, ini.ReadInteger(section, kReverse, 0) != 0);
    m_table.SetFieldBool(kInv, ini.ReadInteger(section, kInv, 0) != 0);
    const double a = readFloat(ini, section, kA, 1);
    m_table.SetFieldFloat(kA, a == 0 ? 1 : a);
    m_table.SetFieldFloat(kB, readFloat(ini, section, kB, 0));
    const double aperture = readFloat(ini, section, kApDB, 0);
    if (aperture != 0)
        m_table.SetFieldFloat(kApDB, aperture);
    const QString defValue = ini.ReadString(section, kDefValue, {});
    if (!defValue.isEmpty())
        m_table.SetFieldText(kDefValue, defValue);
    m_table.GetDataSet().Post();
}

QString TMBMasterMap::userDescription(const QString& tagName)
{
    const TWQTagInfo* record = m_table.TagList().FindByName(tagName);
    return record ? record->UserDescription : QString();
}

// ---- Saving --------------------------------------------------------------------------

QString TMBMasterMap::SaveMap(bool withDescriptions)
{
    TTagSetDataSet& data = m_table.GetDataSet();
    data.Post();
    // The text as TV730IniFile writes it, built in one go: every section
    // once, its keys in the order written, an empty line after it.
    QString text;
    text.reserve(qsizetype(data.RecordCount()) * 128 + 64);
    int written = 0;
    for (int row = 0; row < data.RecordCount(); ++row) {
        data.MoveTo(row);
        saveRow(text, written, withDescriptions);
    }
    beginSection(text, kGeneral);
    addKey(text, kGeneral, kVersion, QString::number(kEditorVersion));
    if (withDescriptions)
        addKey(text, kGeneral, kDescription, Description);
    text += u"\r\n";
    m_rows.SetRowCount(written);
    data.First();
    return text;
}

void TMBMasterMap::beginSection(QString& text, const QString& section)
{
    text += u'[';
    text += section;
    text += u"]\r\n";
}

void TMBMasterMap::addKey(QString& text, const QString& section, const QString& key, const QString& value)
{
    TV730IniFile::AppendKeyLine(text, section, key, value);
    text += u"\r\n";
}

void TMBMasterMap::saveRow(QString& text, int& written, bool withDescriptions)
{
    const qint64 area = m_table.GetFieldInteger(kMapArea, -1);
    const qint64 type = m_table.GetFieldInteger(kMapType, -1);
    const qint64 number = m_table.GetFieldInteger(kTagId, -1);
    const qint64 reg = m_table.GetFieldInteger(kReg, -1);
    const qint64 regCount = m_table.GetFieldInteger(kRegCount, -1);
    const qint64 bit = m_table.GetFieldInteger(kBit, -1);
    if (area < 0 || type < 0 || number < 0 || (bit < 0 && (reg < 0 || regCount < 0)))
        return;
    const QString section = QString::number(++written);
    beginSection(text, section);
    addKey(text, section, kMapArea, QString::number(area));
    addKey(text, section, kMapType, QString::number(type));
    const QString tagName = MBMasterTagName(number, int(area), int(type));
    if (!tagName.isEmpty())
        addKey(text, section, kTagName, tagName);
    const QString description = m_table.GetFieldText(kTagDescription, {});
    if (withDescriptions && !description.isEmpty())
        addKey(text, section, kDescription, description);
    if (reg >= 0)
        addKey(text, section, kReg, QString::number(reg));
    if (regCount >= 0)
        addKey(text, section, kRegCount, QString::number(regCount));
    addKey(text, section, kBit, QString::number(bit < 0 ? -1 : bit));
    if (m_table.GetFieldBool(kReverse, false))
        addKey(text, section, kReverse, QStringLiteral("1"));
    if (m_table.GetFieldBool(kInv, false))
        addKey(text, section, kInv, QStringLiteral("1"));
    double a = m_table.GetFieldFloat(kA, 1);
    if (a == 0)
        a = 1;
    if (a != 1)
        addKey(text, section, kA, FloatToStrGeneral(a, u'.'));
    const double b = m_table.GetFieldFloat(kB, 0);
    if (b != 0)
        addKey(text, section, kB, FloatToStrGeneral(b, u'.'));
    const double aperture = m_table.GetFieldFloat(kApDB, 0);
    if (aperture != 0)
        addKey(text, section, kApDB, FloatToStrGeneral(aperture, u'.'));
    const QString defValue = m_table.GetFieldText(kDefValue, {});
    if (!defValue.isEmpty())
        addKey(text, section, kDefValue, defValue);
    text += u"\r\n";
}

// ---- Row commands -----------------------------------------------------------------------

void TMBMasterMap::AddRow(bool insert)
{
    TTagSetDataSet& data = m_table.GetDataSet();
    data.Post();
    const bool empty = data.IsEmpty();
    const auto text = [&](const QString& field) { return empty ? QString() : m_table.GetFieldText(field, {}); };
    const auto number = [&](const QString& field) { return empty ? -1 : m_table.GetFieldInteger(field, -1); };
    const QString mapType = text(kMapType);
    const QString mapArea = text(kMapArea);
    const qint64 regCount = number(kRegCount);
    const QString a = text(kA);
    const QString b = text(kB);
    const QString aperture = text(kApDB);
    const QString defValue = text(kDefValue);
    const qint64 currentBit = number(kBit);
    const bool reverse = !empty && m_table.GetFieldBool(kReverse, false);
    const bool inv = !empty && m_table.GetFieldBool(kInv, false);

    if (!insert && !empty)
        data.Last();
    const qint64 refReg = number(kReg);
    const qint64 refCount = number(kRegCount);
    const qint64 refBit = number(kBit);
    qint64 newReg = 0;
    qint64 newBit = -1;
    qint64 newCount = regCount;
    if (currentBit < 0) {
        newReg = refReg >= 0 && refCount >= 0 ? refReg + refCount : 0;
    } else if (refBit >= 0) {
        newReg = std::max<qint64>(refReg, 0);
        newBit = refBit + 1;
        if (newBit > 15) {
            newBit = 0;
            ++newReg;
        }
        newCount = 1;
    } else {
        newBit = 0;
        newReg = std::max<qint64>(refReg, -1) + 1;
    }

    m_rows.NewRecord(insert);
    const qint64 tagId = m_rows.TakeNextNumber();
    m_table.SetFieldInteger(kTagId, tagId);
    if (!mapType.isEmpty())
        m_table.SetPickValue(kMapType, mapType);
    if (!mapArea.isEmpty())
        m_table.SetPickValue(kMapArea, mapArea);
    m_table.SetFieldText(TTagSetTable::kTagField,
                         MBMasterTagName(tagId, int(m_table.GetFieldInteger(kMapArea, -1)),
                                         int(m_table.GetFieldInteger(kMapType, -1))));
    m_table.SetFieldInteger(kReg, newReg);
    if (newCount > 0)
        m_table.SetFieldInteger(kRegCount, newCount);
    if (newBit >= 0)
        m_table.SetFieldInteger(kBit, newBit);
    m_table.SetFieldText(kA, a);
    m_table.SetFieldText(kB, b);
    m_table.SetFieldText(kApDB, aperture);
    m_table.SetFieldText(kDefValue, defValue);
    m_table.SetFieldBool(kReverse, reverse);
    m_table.SetFieldBool(kInv, inv);
    data.Post();
}

void TMBMasterMap::FormatChosen(const QString& itemText)
{
    if (m_table.GetDataSet().IsEmpty())
        return;
    const QString code = PickItemCode(itemText);
    int registers = 0;
    for (const TMBMasterFormat& format : MBMasterFormats()) {
        if (QString::number(format.Code) == code)
            registers = format.Registers;
    }
    m_table.SetFieldInteger(kRegCount, registers);
    if (code == QLatin1String("7")) {
        if (m_table.GetFieldText(kBit, {}).isEmpty())
            m_table.SetFieldInteger(kBit, 1);
    } else {
        m_table.SetFieldText(kBit, {});
    }
    m_table.GetDataSet().Post();
}

QString TMBMasterMap::GeneratedDescription(int row)
{
    const TTagSetDataSet& data = m_table.GetDataSet();
    const auto number = [&](const QString& field) {
        bool ok = false;
        const qint64 value = data.Value(row, data.FieldIndex(field)).toString().toLongLong(&ok);
        return ok ? value : -1;
    };
    const qint64 area = number(kMapArea);
    const qint64 type = number(kMapType);
    const qint64 tagId = number(kTagId);
    if (area < 0 || type < 0 || tagId < 0)
        return {};
    const QString tagName = MBMasterTagName(tagId, int(area), int(type));
    if (tagName.isEmpty())
        return {};
    TWQTagInfo record;
    record.FullName = DevicePrefix + tagName;
    m_table.TagList().ParseTagName(nullptr, record);
    return record.Description;
}

std::optional<TMapRowError> TMBMasterMap::CheckRows() const
{
    TMapRowCheck registerSet{kReg, kRegisterText, [this] {
                                 return m_table.GetFieldInteger(kBit, -1) >= 0
                                        || (m_table.GetFieldInteger(kReg, -1) >= 0
                                            && m_table.GetFieldInteger(kRegCount, -1) >= 0);
                             }};
    return m_rows.CheckRows({m_rows.FilledCheck(kMapType, kFormatText), m_rows.FilledCheck(kMapArea, kFunctionText),
                             std::move(registerSet)});
}

QString TMBMasterMap::ProposedFileName() const
{
    if (Description.isEmpty())
        return {};
    QString name = Description;
    for (QChar& c : name) {
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            c = u'_';
    }
    return name + QStringLiteral(".mbmastermap");
}

QString TMBMasterMap::ImportQuestion(const QString& fileName)
{
    return QStringLiteral("Все сделанные настройки в таблице пропадут\r\nи будут заменены на те, что в импортируемом "
                          "файле.\r\n\r\nУверены, что хотите импортировать таблицу из файла?\r\n\r\n")
           + fileName;
}
