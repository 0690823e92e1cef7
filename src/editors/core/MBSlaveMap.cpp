/*
 * Keeps the holding and input register tables of a Modbus slave in one map text and edits their
 * rows. LoadMap deals the numbered sections out to the two tables by their MapArea; SaveMap writes
 * both back under one running number, each table in the order MBSlaveWriteOrder gives. A map
 * loaded with descriptions finds its signals by display text, one loaded without them by stored
 * name. The row commands do nothing on a page that TableEnabled refuses. PresetMap makes a text in
 * the form LoadMap reads.
 */
#include "MBSlaveMap.h"

#include "FloatFormat.h"
#include "TagSetTable.h"
#include "V730IniFile.h"
#include "V730MemIni.h"

#include <algorithm>
#include <limits>
#include <numeric>

const QString TMBSlaveMap::kNewerVersionText =
    QStringLiteral("Редактирование невозможно, т.к. настройки были сделаны порграммой более новой версии!\r\n\r\n"
                   "Обновите программу!");
const QString TMBSlaveMap::kClearCaption = QStringLiteral("Очистить всю таблицу");
const QString TMBSlaveMap::kClearQuestion = QStringLiteral("Удалить все строки в таблице, уверены?");
const QString TMBSlaveMap::kNoSignalText = QStringLiteral("< Выберите сигнал !!! >");
const QString TMBSlaveMap::kOverwriteCaption = QStringLiteral("Перезапись файла");
const QString TMBSlaveMap::kImportCaption = QStringLiteral("Импорт настроек");
const QString TMBSlaveMap::kFileFilter = QStringLiteral("*.modbusmap|*.modbusmap");
const QString TMBSlaveMap::kPresetItem = QStringLiteral("VX730");

namespace {

const QString kGeneral = QStringLiteral("Z");
const QString kReg = QStringLiteral("Reg");
const QString kRegCount = QStringLiteral("RegCount");
const QString kBit = QStringLiteral("Bit");
const QString kInv = QStringLiteral("Inv");
const QString kReverse = QStringLiteral("ReReverse");
const QString kMapType = QStringLiteral("MapType");
const QString kDefValue = QStringLiteral("DefValue");
const QString kA = QStringLiteral("A");
const QString kB = QStringLiteral("B");
const QString kDescription = QStringLiteral("@Description");

// -1 for an empty field.
qint64 intField(const TTagSetTable& table, const QString& field)
{
    return table.GetFieldInteger(field, -1);
}

} // namespace

const std::vector<TMBSlaveFormat>& MBSlaveFormats()
{
    // The last value is the register count, shown in the item's text and handed back by
    // MBSlaveFormatRegisters. A load does not look codes up here and turns down only a negative or
    // missing one.
    static const std::vector<TMBSlaveFormat> formats{
        {1, "Int16, целое со знаком", 1},
        {2, "UInt16, целое без знака", 1},
        {3, "Int32, целое со знаком", 2},
        {4, "UInt32, целое без знака", 2},
        {5, "Float4, с плавающей точкой", 2},
        {7, "Бит в регистре", 1},
        {9, "Int8, целое со знаком", 1},
        {10, "UInt8, целое без знака", 1},
        {20, "Время, TimeDec1", 3},
        {21, "Время, TimeDec1, без проверки", 3},
        {101, "Время, TimeStamp", 4},
        {102, "Время, TimeStamp, без проверки", 4},
        {103, "Величина коррекции, TimeCorrection", 2},
    };
    return formats;
}

QString RegisterCountText(int count)
{
    // Picks the Russian plural: 1 and 21 take "регистр", 2 and 22 "регистра", 5, 12 and 25
    // "регистров".
    const int last = count % 10;
    const int lastTwo = count % 100;
    QString word;
    // This test has to come first, since 11 to 14 end in 1 to 4 but do not take the forms of those
    // digits.
    if (lastTwo >= 6 && lastTwo <= 20)
        word = QStringLiteral("регистров");
    else if (last == 1)
        word = QStringLiteral("регистр");
    else if (last >= 2 && last <= 4)
        word = QStringLiteral("регистра");
    else
        word = QStringLiteral("регистров");
    return QStringLiteral("(%1 %2)").arg(count).arg(word);
}

QString MBSlaveFormatItem(const TMBSlaveFormat& format)
{
    return PickItemPrefix(QString::number(format.Code)) + QString::fromUtf8(format.Name) + u' '
           + RegisterCountText(format.Registers);
}

int MBSlaveFormatRegisters(const QString& itemText)
{
    // Each item is built again and compared whole, so the text must be exactly what
    // MBSlaveFormatItem makes. Anything else gives 0.
    for (const TMBSlaveFormat& format : MBSlaveFormats()) {
        if (MBSlaveFormatItem(format) == itemText)
            return format.Registers;
    }
    return 0;
}

std::vector<int> MBSlaveWriteOrder(const TTagSetTable& table)
{
    // Sorts record indexes and leaves the dataset and its cursor alone.
    const TTagSetDataSet& data = table.GetDataSet();
    const int reg = data.FieldIndex(kReg);
    const int bit = data.FieldIndex(kBit);
    const auto key = [&](int row) {
        const QVariant r = data.Value(row, reg);
        const QVariant b = data.Value(row, bit);
        // A row without a register goes to the end, and one without a bit stands before bit 0 of
        // its register. Rows (10, bit 1), (empty) and (10, no bit) give the order 2, 0, 1.
        return std::pair(r.isValid() ? r.toDouble() : std::numeric_limits<double>::infinity(),
                         b.isValid() ? b.toDouble() : -1.0);
    };
    std::vector<int> rows(size_t(data.RecordCount()));
    std::iota(rows.begin(), rows.end(), 0);
    // Stable, so rows with the same register and bit keep the order of their records.
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return key(a) < key(b); });
    return rows;
}

// The tables are held by reference and must outlive this object.
TMBSlaveMap::TMBSlaveMap(TTagSetTable& holding, TTagSetTable& input) : m_holding(holding), m_input(input) {}

void TMBSlaveMap::BuildColumns(TTagSetTable& table)
{
    const int modbus = table.AddBand(QStringLiteral("Модбас"), true);
    table.AddFloatColumn(modbus, kReg, true, Qt::AlignCenter, QStringLiteral("Регистр"));
    table.AddFloatColumn(modbus, kRegCount, true, Qt::AlignCenter, QStringLiteral("Регистров"));
    table.AddCheckColumn(modbus, kInv, true, Qt::AlignCenter, QStringLiteral("Инверсия"));
    table.AddCheckColumn(modbus, kReverse, true, Qt::AlignCenter, QStringLiteral("Реверс"));
    table.AddFloatColumn(modbus, kBit, true, Qt::AlignCenter, QStringLiteral("Бит"));
    const int params = table.AddBand(QStringLiteral("Параметры"), true);
    QStringList items;
    for (const TMBSlaveFormat& format : MBSlaveFormats())
        items << MBSlaveFormatItem(format);
    // The format is stored as a code under MapType; its item text is only for show, so the names
    // may change without touching saved maps.
    table.AddPickColumn(params, kMapType, items, QStringLiteral("Формат"), Qt::AlignLeft, true);
    table.AddTagColumn(params, QStringLiteral("Сигнал"));
    table.AddTextColumn(params, kDefValue, true, Qt::AlignCenter, QStringLiteral("Значение"));
    const int formula = table.AddBand(QStringLiteral("Формула A*x+B"), true);
    table.AddFloatColumn(formula, kA, true, Qt::AlignCenter, kA);
    table.AddFloatColumn(formula, kB, true, Qt::AlignCenter, kB);
    // The grid shows the rows as they are written.
    table.SetSortKeys({{table.ColumnOfField(table.GetDataSet().FieldIndex(kReg)), Qt::AscendingOrder},
                       {table.ColumnOfField(table.GetDataSet().FieldIndex(kBit)), Qt::AscendingOrder}});
}

// ---- Loading -------------------------------------------------------------------------

bool TMBSlaveMap::LoadMap(const QString& text, bool withDescriptions)
{
    TV730IniFile ini;
    LoadMemIniFromText(text, &ini, true);
    // Tested before either table is cleared, so a refused map changes nothing. A missing version
    // reads as 0 and is accepted.
    if (ini.ReadInteger(kGeneral, QStringLiteral("MBMapEditorVersion"), 0) > kEditorVersion)
        return false;
    m_holding.Clear();
    m_input.Clear();
    m_useInputRegs = ini.ReadInteger(kGeneral, QStringLiteral("UseInputRegs"), 0) != 0;
    int rows = 0;
    // Ends at the first number without a section, so a gap hides all that follows it.
    for (int n = 1;; ++n) {
        const QString section = QString::number(n);
        if (!ini.SectionExists(section))
            break;
        const int area = ini.ReadInteger(section, QStringLiteral("MapArea"), 0);
        // A section of another area, or below one without a format, is skipped but does not end
        // the loop; it is also not counted in m_rowCount.
        if (area != kHoldingArea && area != kInputArea)
            continue;
        if (ini.ReadInteger(section, kMapType, -1) < 0)
            continue;
        loadRow(area == kHoldingArea ? m_holding : m_input, ini, section, withDescriptions);
        ++rows;
    }
    for (TTagSetTable* table : {&m_holding, &m_input})
        table->GetDataSet().First();
    m_rowCount = rows;
    return true;
}

void TMBSlaveMap::loadRow(TTagSetTable& table, const TV730IniFile& ini, const QString& section,
                          bool withDescriptions)
{
    // The setters below write into this new record, and Post at the end stores it.
    table.GetDataSet().Append();
    table.SetPickValue(kMapType, QString::number(ini.ReadInteger(section, kMapType, -1)));
    const int reg = ini.ReadInteger(section, kReg, -1);
    // Register addresses have 16 bits; a value outside leaves the cell empty, and saveTable later
    // passes over a row without a register.
    if (reg >= 0 && reg <= 65535)
        table.SetFieldInteger(kReg, reg);
    // A missing count reads as 1, whereas a missing register or bit stays empty.
    table.SetFieldInteger(kRegCount, ini.ReadInteger(section, kRegCount, 1));
    const int bit = ini.ReadInteger(section, kBit, -1);
    if (bit >= 0 && bit <= 16)
        table.SetFieldInteger(kBit, bit);
    table.SetFieldBool(kReverse, ini.ReadInteger(section, kReverse, 0) != 0);
    table.SetFieldBool(kInv, ini.ReadInteger(section, kInv, 0) != 0);
    const double a = ini.ReadFloat(section, kA, 1);
    // A factor of 0 would make A*x+B constant, so 1 takes its place.
    table.SetFieldFloat(kA, a == 0 ? 1 : a);
    table.SetFieldFloat(kB, ini.ReadFloat(section, kB, 0));
    const QString defValue = ini.ReadString(section, kDefValue, {});
    if (!defValue.isEmpty())
        table.SetFieldText(kDefValue, defValue);

    const QString tagName = ini.ReadString(section, QStringLiteral("TagName"), {});
    // Without descriptions the stored name is taken as it is, and an empty name clears the signal.
    if (!withDescriptions || tagName.isEmpty()) {
        table.SetTag(tagName);
    } else {
        // Signal numbers differ between controllers: a map from a file finds
        // its signals again by what the user reads.
        const QString description = ini.ReadString(section, kDescription, {});
        const QString found = description.isEmpty() ? QString() : table.FindTagByDisplayText(description);
        // If no signal has the description, a notice is put into the text field alone, so the user
        // sees which rows need a signal chosen.
        if (!found.isEmpty())
            table.SetTag(found);
        else if (!description.isEmpty())
            table.SetFieldText(TTagSetTable::kTagTextField, kNoSignalText);
    }
    table.GetDataSet().Post();
}

// ---- Saving --------------------------------------------------------------------------

QString TMBSlaveMap::SaveMap(bool withDescriptions)
{
    TV730IniFile ini;
    // Counts on through both tables: with 3 holding and 2 input rows the input sections are 4 and
    // 5. LoadMap needs this unbroken row of numbers.
    int row = 0;
    saveTable(m_holding, kHoldingArea, ini, row, withDescriptions);
    saveTable(m_input, kInputArea, ini, row, withDescriptions);
    ini.WriteString(kGeneral, QStringLiteral("UseInputRegs"), m_useInputRegs ? QStringLiteral("1") : QStringLiteral("0"));
    ini.WriteInteger(kGeneral, QStringLiteral("MBMapEditorVersion"), kEditorVersion);
    if (withDescriptions)
        ini.WriteString(kGeneral, kDescription, Description);
    m_rowCount = row;
    return MemIniToText(&ini);
}

void TMBSlaveMap::saveTable(TTagSetTable& table, int area, TV730IniFile& ini, int& row, bool withDescriptions)
{
    // The written order stays whatever the user sorts the grid by.
    TTagSetDataSet& data = table.GetDataSet();
    // The order is worked out once before the loop, and its indexes stay right because the loop
    // only reads.
    for (int at : MBSlaveWriteOrder(table)) {
        // The field getters read the current record, so the cursor has to be moved to each row.
        data.MoveTo(at);
        const qint64 mapType = intField(table, kMapType);
        const qint64 reg = intField(table, kReg);
        const qint64 regCount = intField(table, kRegCount);
        // Tested before the number is raised, so a row left out leaves no gap in the sections.
        if (mapType < 0 || reg < 0 || regCount < 0)
            continue;
        const QString section = QString::number(++row);
        ini.WriteInteger(section, QStringLiteral("MapArea"), area);
        ini.WriteString(section, kMapType, QString::number(mapType));
        ini.WriteString(section, kReg, QString::number(reg));
        ini.WriteString(section, kRegCount, QString::number(regCount));
        const qint64 bit = intField(table, kBit);
        // No line is written for an empty bit; loadRow reads the missing key as -1 and leaves the
        // cell empty.
        if (bit >= 0 && bit <= 16)
            ini.WriteString(section, kBit, QString::number(bit));
        if (table.GetFieldBool(kReverse, false))
            ini.WriteString(section, kReverse, QStringLiteral("1"));
        if (table.GetFieldBool(kInv, false))
            ini.WriteString(section, kInv, QStringLiteral("1"));
        const QString tag = table.GetTag({});
        if (!tag.isEmpty())
            ini.WriteString(section, QStringLiteral("TagName"), tag);
        const double a = table.GetFieldFloat(kA, 1);
        // Neither 1 nor 0 is written, because a load gives 1 for a missing factor. In the same way
        // an offset of 0 and unchecked boxes have no line.
        if (a != 1 && a != 0)
            ini.WriteString(section, kA, FloatToStrGeneral(a));
        const double b = table.GetFieldFloat(kB, 0);
        if (b != 0)
            ini.WriteString(section, kB, FloatToStrGeneral(b));
        const QString defValue = table.GetFieldText(kDefValue, {});
        if (!defValue.isEmpty())
            ini.WriteString(section, kDefValue, defValue);
        // This is the text loadRow searches by when the map is loaded with descriptions.
        if (withDescriptions && !tag.isEmpty())
            ini.WriteString(section, kDescription, table.TagDisplayText(tag, true));
    }
    data.First();
}

// ---- Row commands -----------------------------------------------------------------------

void TMBSlaveMap::AddRow(TPage page, bool insert)
{
    if (!TableEnabled(page))
        return;
    TTagSetTable& table = Table(page);
    TTagSetDataSet& data = table.GetDataSet();
    const bool empty = data.IsEmpty();
    const auto text = [&](const QString& field) { return empty ? QString() : table.GetFieldText(field, {}); };
    // Signal, format, formula and flags are copied from the current row. They must be read before
    // the cursor moves to the last row below.
    const QString tag = text(TTagSetTable::kTagField);
    const QString mapType = text(kMapType);
    const QString regCount = text(kRegCount);
    const QString a = text(kA);
    const QString b = text(kB);
    const QString defValue = text(kDefValue);
    const qint64 copiedBit = empty ? -1 : intField(table, kBit);
    const bool reverse = !empty && table.GetFieldBool(kReverse, false);
    const bool inv = !empty && table.GetFieldBool(kInv, false);

    if (!insert)
        data.Last();
    // From here on the current row is the reference whose register range is continued: the
    // selected row for an insert, the last one otherwise.
    const qint64 reg = empty ? -1 : intField(table, kReg);
    const qint64 refCount = empty ? -1 : intField(table, kRegCount);
    const qint64 refBit = empty ? -1 : intField(table, kBit);
    qint64 newReg = 0;
    qint64 newBit = -1;
    QString newCount = regCount;
    // Whether the copied row has a bit decides the way. Without one the new row follows the
    // reference range, so register 8 with count 2 gives 10; if register or count is missing it
    // starts at 0.
    if (copiedBit < 0) {
        newReg = reg >= 0 && refCount >= 0 ? reg + refCount : 0;
    } else if (refBit >= 0) {
        newReg = std::max<qint64>(reg, 0);
        newBit = refBit + 1;
        // Bits 0 to 15 fill one register: after register 10 bit 15 comes register 11 bit 0.
        if (newBit > 15) {
            newBit = 0;
            newReg = reg + 1;
        }
        newCount = QStringLiteral("1");
    } else {
        // The reference has no bit, so bits start at 0 in the register after it; an empty register
        // counts as -1 and gives 0.
        newBit = 0;
        newReg = reg + 1;
    }

    if (insert && !empty) {
        // Insert puts a record before the current one, so stepping on first places the new row
        // below the selected one.
        data.Next();
        // On the last row the new one goes after it, where the command says.
        if (data.Eof())
            data.Append();
        else
            data.Insert();
    } else {
        data.Append();
    }
    table.SetTag(tag);
    if (!mapType.isEmpty())
        table.SetPickValue(kMapType, mapType);
    if (!regCount.isEmpty() || !newCount.isEmpty())
        table.SetFieldText(kRegCount, newCount);
    table.SetFieldText(kA, a);
    table.SetFieldText(kB, b);
    table.SetFieldText(kDefValue, defValue);
    if (newBit >= 0)
        table.SetFieldInteger(kBit, newBit);
    table.SetFieldBool(kReverse, reverse);
    table.SetFieldBool(kInv, inv);
    // All fields are set before Post, so the row is stored complete with its register and bit.
    table.SetFieldInteger(kReg, newReg);
    data.Post();
}

void TMBSlaveMap::DeleteRow(TPage page)
{
    // A page that is not enabled is left as it is, here and in ClearTable.
    if (TableEnabled(page))
        Table(page).GetDataSet().Delete();
}

void TMBSlaveMap::ClearTable(TPage page)
{
    if (TableEnabled(page))
        Table(page).Clear();
}

// ---- Preset and questions -----------------------------------------------------------------

QString TMBSlaveMap::PresetName(int hardwareClass)
{
    // Hardware class 3 gets "VX730.02", any other class the plain name.
    return hardwareClass == 3 ? kPresetItem + QStringLiteral(".02") : kPresetItem;
}

QString TMBSlaveMap::PresetMap(int hardwareClass)
{
    // Makes one section as LoadMap expects it, ending with an empty line. A negative bit or an
    // empty tag leaves its key out.
    const auto row = [](int n, int type, int reg, int count, int bit, const QString& tag) {
        QString text = QStringLiteral("[%1]\r\nMapArea=1002\r\nMapType=%2\r\nReg=%3\r\nRegCount=%4\r\n")
                           .arg(n)
                           .arg(type)
                           .arg(reg)
                           .arg(count);
        if (bit >= 0)
            text += QStringLiteral("Bit=%1\r\n").arg(bit);
        if (!tag.isEmpty())
            text += QStringLiteral("TagName=self\\pin$") + tag + QStringLiteral("\\DI\r\n");
        return text + QStringLiteral("\r\n");
    };
    // The general section is empty, so a load reads version 0 and input registers off. The three
    // time rows take registers 0 to 3, 4 to 7 and 8 to 9, with the counts MBSlaveFormats gives for
    // 101, 102 and 103, so register 10 is the first one free for the bits.
    QString text = QStringLiteral("[Z]\r\n\r\n") + row(1, 101, 0, 4, -1, {}) + row(2, 102, 4, 4, -1, {})
                   + row(3, 103, 8, 2, -1, {});
    // Class 1 gets six input bits, any other class two.
    const int last = hardwareClass == 1 ? 5 : 1;
    // All bits share register 10 in format 7. Sections go on after the three above and pins count
    // from 1: k = 0 gives section 4 with bit 0 and "self\pin$1\DI", k = 5 section 9 with bit 5 and
    // pin 6.
    for (int k = 0; k <= last; ++k)
        text += row(k + 4, 7, 10, 1, k, QString::number(k + 1));
    return text;
}

QString TMBSlaveMap::PresetQuestion(const QString& name)
{
    return QStringLiteral("Все сделанные настройки во всех таблицах пропадут\r\nи будут заменены на настройки \"")
           + name + QStringLiteral("\".\r\n\r\nУверены?");
}

QString TMBSlaveMap::PresetCaption(const QString& name)
{
    return QStringLiteral("Создание настроек \"") + name + u'"';
}

QString TMBSlaveMap::ImportQuestion(const QString& fileName)
{
    return QStringLiteral("Все сделанные настройки во всех таблицах пропадут\r\nи будут заменены на те, что в "
                          "импортируемом файле.\r\n\r\nУверены, что хотите импортировать все таблицы из "
                          "файла?\r\n\r\n")
           + fileName;
}

QString TMBSlaveMap::OverwriteQuestion(const QString& fileName)
{
    return QStringLiteral("Файл существует, уверены что хотите перезаписать его?\r\n\r\n") + fileName;
}
