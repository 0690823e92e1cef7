/*
 * Turns the register map of a polled Modbus device into table rows and back, and continues its
 * registers when a row is added. BuildColumns creates the fields that loading, saving and the row
 * commands later look up by name. LoadMap reads numbered sections through loadRow and hands the
 * records over together; SaveMap sends each record through saveRow, which numbers the written
 * sections afresh. A signal's name is rebuilt from its number, function and format in both
 * directions, so these three decide it and not the stored text. Signal numbers and the row count
 * are kept by m_rows, which works on the same table.
 */
#include "MBMasterMap.h"

#include "FloatFormat.h"
#include "IniReadBack.h"
#include "MBSlaveMap.h"
#include "TagSetTable.h"
#include "V730IniFile.h"
#include "V730MemIni.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>

const QString TMBMasterMap::kFileFilter = QStringLiteral("*.mbmastermap|*.mbmastermap");
const QString TMBMasterMap::kFormatText =
    QStringLiteral("Ошибка: не задан формат сигнала.\r\nНеобходимо выбрать формат сигнала!");
const QString TMBMasterMap::kFunctionText =
    QStringLiteral("Ошибка: не задан номер функции модбас.\r\nНеобходимо выбрать номер функции!");
const QString TMBMasterMap::kRegisterText =
    QStringLiteral("Ошибка: не задан номер регистра.\r\nНеобходимо задать номер регистра!");

namespace {

// Many of these strings serve twice, as field names of the table and as keys of the map text, so
// changing one also changes which saved maps can be read. TagID and TagDescription are fields
// only: the text carries the number inside TagName and the description under "@Description".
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

} // namespace

const std::vector<TMBMasterFunction>& MBMasterFunctions()
{
    // A function added here also needs a place in the range test of loadRow, which takes 3 to 6,
    // and in tagKind, or its rows are dropped on load or feed no signal.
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
    // The last value is the register count that FormatChosen puts into RegCount. loadRow does not
    // look a stored code up here: it takes any code that is not negative, listed or not.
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
    // Format 3 ends in "(2 регистра)"; format 8 has 0 registers, so its item ends with the blank.
    return PickItemPrefix(QString::number(format.Code)) + QString::fromUtf8(format.Name) + u' '
           + (format.Registers > 0 ? RegisterCountText(format.Registers) : QString());
}

QString MBMasterFunctionItem(const TMBMasterFunction& function)
{
    return PickItemPrefix(QString::number(function.Code)) + QString::fromUtf8(function.Name);
}

namespace {

// The texts around the number of the signal a row feeds; null for a
// combination that feeds none.
struct TTagKind
{
    const char16_t* Before = nullptr;
    const char16_t* After = nullptr;
};

TTagKind tagKind(qint64 function, qint64 format)
{
    // For the reading functions 3 and 4 format 7 gives a DI signal and every other format an AI
    // one, even a code the format list lacks. The writing functions feed a signal in two pairs
    // only, 5 with 8 and 6 with 11; function 5 with format 11, for example, falls through to the
    // null texts.
    if (function == 3 || function == 4)
        return format == 7 ? TTagKind{u"\\i$", u"\\DI"} : TTagKind{u"\\i$", u"\\AI"};
    if ((function == 5 && format == 8) || (function == 6 && format == 11))
        return {u"\\o$", u"\\DO"};
    return {};
}

} // namespace

QString MBMasterTagName(qint64 number, int function, int format)
{
    // Number 12 with function 3 and format 7 gives "\i$12\DI", with format 2 "\i$12\AI".
    const TTagKind kind = tagKind(function, format);
    if (!kind.Before)
        return {};
    // Written in place: a load names every row's signal.
    char digits[24];
    // A qint64 takes at most 20 characters with its sign, so to_chars cannot run out of the 24 and
    // its error code needs no test.
    const char* const end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    const QStringView before(kind.Before);
    const QStringView after(kind.After);
    // The string starts with undefined characters, so its size must be exactly the sum of the
    // three pieces copied below; a piece left out would leave garbage in the name.
    QString name(before.size() + (end - digits) + after.size(), Qt::Uninitialized);
    QChar* at = std::copy(before.begin(), before.end(), name.data());
    at = std::transform(static_cast<const char*>(digits), end, at, [](char c) { return QChar(char16_t(c)); });
    std::copy(after.begin(), after.end(), at);
    return name;
}

qint64 MBMasterTagNumber(QStringView tagName)
{
    // "\i$12\AI" gives 12: reading starts after the first "$" and stops at the first character
    // that is no digit. With the device's prefix in front, the "$" of "dev$" would be found
    // instead, so the name is passed without it. "\i$\AI" has no digits and gives 0.
    const qsizetype dollar = tagName.indexOf(u'$');
    if (dollar < 0)
        return 0;
    qint64 number = 0;
    for (qsizetype i = dollar + 1; i < tagName.size() && tagName[i] >= u'0' && tagName[i] <= u'9'; ++i) {
        // The limit is tested after each digit, so the number is at most 2147483647 before the
        // next multiplication and the qint64 cannot overflow. 2147483647 itself is still accepted.
        number = number * 10 + (tagName[i].unicode() - u'0');
        // No 32-bit number, however many digits follow.
        if (number > std::numeric_limits<qint32>::max())
            return 0;
    }
    return number;
}

// Both members keep working on the caller's table, which therefore has to outlive the map. TagID
// is named as the field that m_rows numbers.
TMBMasterMap::TMBMasterMap(TTagSetTable& table) : m_table(table), m_rows(table, kTagId) {}

void TMBMasterMap::BuildColumns(TTagSetTable& table)
{
    // The order of the calls is the order in which bands and columns are added. Pick columns store
    // the code in the named field and the item's text in a second field, whose name has
    // kPickSuffix appended; loadRow has to fill both.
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
    // Widths, visibility and sort keys are set by grid column, while the code knows field names,
    // hence the way through the field's index.
    const auto column = [&](const QString& field) { return table.ColumnOfField(data.FieldIndex(field)); };
    // The row's signal follows from its number, function and format.
    table.SetColumnVisible(column(TTagSetTable::kTagTextField), false);
    // The two pick columns are found by their suffixed field, the one with the item's text.
    const std::pair<QString, int> widths[] = {{kTagId, 6},      {kTagDescription, 16},
                                              {kMapType + TTagSetTable::kPickSuffix, 16},
                                              {kMapArea + TTagSetTable::kPickSuffix, 16},
                                              {kReg, 12},       {kBit, 8}};
    for (const auto& [field, width] : widths)
        table.SetColumnWidth(column(field), width);
    // Rows are sorted by register and, within one register, by bit. LoadMap takes these keys off
    // while it fills the table and puts them back afterwards.
    table.SetSortKeys({{column(kReg), Qt::AscendingOrder}, {column(kBit), Qt::AscendingOrder}});
}

// ---- Loading -------------------------------------------------------------------------

// The field of each value of a row, found once per load or save.
struct TMBMasterMap::TRowFields
{
    // Indexes into a record's values. They hold as long as the dataset's fields stay as they are,
    // so an object of this type is made for one load or save and not kept.
    int Area, AreaPick, Type, TypePick, TagId, Tag, Description, Reg, RegCount, Bit, Reverse, Inv, A, B, ApDB,
        DefValue;

    explicit TRowFields(const TTagSetDataSet& data)
    {
        const auto field = [&](const QString& name) { return data.FieldIndex(name); };
        Area = field(kMapArea);
        AreaPick = field(kMapArea + TTagSetTable::kPickSuffix);
        Type = field(kMapType);
        TypePick = field(kMapType + TTagSetTable::kPickSuffix);
        TagId = field(kTagId);
        Tag = field(TTagSetTable::kTagField);
        Description = field(kTagDescription);
        Reg = field(kReg);
        RegCount = field(kRegCount);
        Bit = field(kBit);
        Reverse = field(kReverse);
        Inv = field(kInv);
        A = field(kA);
        B = field(kB);
        ApDB = field(kApDB);
        DefValue = field(kDefValue);
    }
};

// The code and item text of a pick column's codes, each looked up once per
// load: the rows of a map use few.
class TMBMasterMap::TPickItems
{
public:
    // The field name is kept by reference and must outlive this object; LoadMap passes constants
    // of this file.
    TPickItems(const TTagSetTable& table, const QString& field) : m_table(table), m_field(field) {}

    // The returned reference stays good while further codes are looked up, because std::map does
    // not move its elements when it grows. loadRow relies on this when it binds names to the pair.
    const std::pair<QString, QString>& Of(int code)
    {
        auto known = m_items.find(code);
        if (known == m_items.end()) {
            const QString text = QString::number(code);
            known = m_items.emplace(code, std::pair{text, m_table.PickItemText(m_field, text)}).first;
        }
        return known->second;
    }

private:
    const TTagSetTable& m_table;
    const QString& m_field;
    std::map<int, std::pair<QString, QString>> m_items;
};

namespace {

// The keys of a row section in the order loadRow takes their values.
enum TRowKey { kAreaKey, kTypeKey, kTagNameKey, kDescriptionKey, kRegKey, kRegCountKey, kBitKey, kReverseKey,
               kInvKey, kAKey, kBKey, kApDBKey, kDefValueKey, kRowKeyCount };

const std::array<QString, kRowKeyCount>& rowKeys()
{
    // The order must match TRowKey, since loadRow picks each value by its position. A new key goes
    // into both lists at the same place, in the enum before kRowKeyCount, which sizes the arrays.
    static const std::array<QString, kRowKeyCount> keys{kMapArea, kMapType, kTagName, kDescription, kReg,
                                                        kRegCount, kBit, kReverse, kInv, kA, kB, kApDB, kDefValue};
    return keys;
}

// A text value as a saved map reads it back (a no-break space at its end
// goes): null where ReadString gives its default.
QString textOf(QStringView value)
{
    return value.isNull() ? QString() : IniValueAsReadBack(value);
}

// A float of the text; a value that is no finite number gives the default.
double floatOf(QStringView value, double defaultValue)
{
    // The default also replaces NaN and infinity. In loadRow either would pass the tests against 0
    // and end up in the table as factor or aperture.
    const double number = IniFloatAnySeparator(value, defaultValue);
    return std::isfinite(number) ? number : defaultValue;
}

} // namespace

bool TMBMasterMap::LoadMap(const QString& text, bool withDescriptions)
{
    TV730IniFile ini;
    LoadMemIniFromText(text, &ini, true);
    // The version is tested before anything is cleared, so a refused map leaves the table, its
    // sort keys and the row count as they were.
    if (TNumberedRowMap::IsNewer(ini, kGeneral, kVersion, kEditorVersion))
        return false;
    m_table.Clear();
    // One sort after the rows, not one after each.
    std::vector<TTagSetSortKey> sortKeys = m_table.SortKeys();
    m_table.SetSortKeys({});
    // Each section is read once and the rows go to the dataset whole: maps
    // of many thousand rows come here.
    TTagSetDataSet& data = m_table.GetDataSet();
    // The indexes are taken once here and shared by all rows, which spares a lookup by name for
    // each value.
    const TRowFields fields(data);
    TPickItems areas(m_table, kMapArea);
    TPickItems types(m_table, kMapType);
    std::vector<TTagSetDataSet::TRecord> records;
    // One array serves all sections and is filled anew by each ReadValues. Its views own no text,
    // so loadRow turns whatever it keeps into strings or numbers.
    std::array<QStringView, kRowKeyCount> values;
    int sections = 0;
    // The section names "1", "2", ... made in one buffer.
    char16_t name[16];
    // Names the section after those read so far: "1" while sections is 0. The view points into the
    // shared buffer and is overwritten by the next call, so it is used at once and not stored.
    const auto nextSection = [&] {
        char digits[16];
        const char* const end = std::to_chars(digits, digits + sizeof digits, sections + 1).ptr;
        std::copy(static_cast<const char*>(digits), end, name);
        return QStringView(name, end - digits);
    };
    // Reading ends at the first number without a section, so the numbers must run on without a
    // gap: with sections 1, 2 and 4 the last is not reached. saveRow keeps this rule when it
    // numbers.
    while (ini.ReadValues(nextSection(), rowKeys(), values)) {
        ++sections;
        // A section that loadRow turns down has been counted already, so reading goes on with the
        // next number and the count handed to SetRowCount below includes it.
        if (std::optional<TTagSetDataSet::TRecord> record = loadRow(fields, areas, types, values, withDescriptions))
            records.push_back(std::move(*record));
    }
    // The records go in before the sort keys return, so the rows are sorted together.
    data.AppendRecords(std::move(records));
    m_table.SetSortKeys(std::move(sortKeys));
    m_rows.SetRowCount(sections);
    data.First();
    return true;
}

std::optional<TTagSetDataSet::TRecord> TMBMasterMap::loadRow(const TRowFields& fields, TPickItems& areas,
                                                             TPickItems& types, std::span<const QStringView> values,
                                                             bool withDescriptions)
{
    // A missing key reads as -1 and so fails the test below. The test comes before anything is
    // recorded, so a rejected section does not report its signal number to m_rows.
    const int area = IniIntegerValue(values[kAreaKey], -1);
    const int type = IniIntegerValue(values[kTypeKey], -1);
    if (area < 3 || area > 6 || type < 0)
        return std::nullopt;
    // The record has a place for each field of the dataset, and values out of range are simply not
    // set, which leaves their cells empty.
    TTagSetDataSet::TRecord record(m_table.GetDataSet().Fields().size());
    // A field the table lacks has a negative index and is passed over instead of being used as a
    // position.
    const auto set = [&record](int field, QVariant value) {
        if (field >= 0)
            record[size_t(field)] = std::move(value);
    };
    // The record is built outside the dataset, so the code and the item's text of a pick column
    // are both set by hand here, where AddRow can use SetPickValue.
    const auto& [areaCode, areaItem] = areas.Of(area);
    set(fields.Area, areaCode);
    set(fields.AreaPick, areaItem);
    const auto& [typeCode, typeItem] = types.Of(type);
    set(fields.Type, typeCode);
    set(fields.TypePick, typeItem);
    // Only the number is taken from the stored name. The rest is made again from function and
    // format: a stored "\i$12\AI" with format 7 becomes "\i$12\DI".
    const qint64 number = MBMasterTagNumber(values[kTagNameKey]);
    m_rows.NoteNumber(number);
    set(fields.TagId, double(number));
    const QString tagName = MBMasterTagName(number, area, type);
    set(fields.Tag, tagName);

    const QStringView description = values[kDescriptionKey];
    // With descriptions the text's own one is taken even if empty. Without them an empty one is
    // replaced by the user's description of the signal, found by its full name, so DevicePrefix
    // has to be set before such a load.
    if (withDescriptions || !description.isEmpty())
        set(fields.Description, textOf(description));
    else if (!tagName.isEmpty())
        set(fields.Description, userDescription(DevicePrefix + tagName));

    const int reg = IniIntegerValue(values[kRegKey], -1);
    // A Modbus register address has 16 bits. A missing or larger value leaves the cell empty,
    // which CheckRows then reports unless the row has a bit.
    if (reg >= 0 && reg <= 65535)
        set(fields.Reg, double(reg));
    const int regCount = IniIntegerValue(values[kRegCountKey], -1);
    if (regCount >= 0)
        set(fields.RegCount, double(regCount));
    const int bit = IniIntegerValue(values[kBitKey], -1);
    // The -1 that saveRow writes for a row without a bit fails this test, so the cell comes back
    // empty.
    if (bit >= 0 && bit <= 16)
        set(fields.Bit, double(bit));
    set(fields.Reverse, IniIntegerValue(values[kReverseKey], 0) != 0);
    set(fields.Inv, IniIntegerValue(values[kInvKey], 0) != 0);
    // A factor of 0 would reduce A*x+B to the constant B, so it is read as 1; saveRow applies the
    // same rule.
    const double a = floatOf(values[kAKey], 1);
    set(fields.A, a == 0 ? 1.0 : a);
    set(fields.B, floatOf(values[kBKey], 0));
    const double aperture = floatOf(values[kApDBKey], 0);
    // An aperture of 0 and a missing one mean the same here and in saveRow, so 0 is shown as an
    // empty cell.
    if (aperture != 0)
        set(fields.ApDB, aperture);
    const QString defValue = textOf(values[kDefValueKey]);
    if (!defValue.isEmpty())
        set(fields.DefValue, defValue);
    return record;
}

QString TMBMasterMap::userDescription(const QString& tagName)
{
    // A signal the table does not find gives a null pointer and so an empty description.
    const TWQTagInfo* record = m_table.FindTag(tagName);
    return record ? record->UserDescription : QString();
}

// ---- Saving --------------------------------------------------------------------------

namespace {

void beginSection(QString& text, const QString& section)
{
    text += u'[';
    text += section;
    text += u"]\r\n";
}

// The key's line as TV730IniFile writes it, with its refusals: for a text
// the user typed.
void addKey(QString& text, const QString& section, const QString& key, const QString& value)
{
    TV730IniFile::AppendKeyLine(text, section, key, value);
    text += u"\r\n";
}

// Writes a row's lines straight into room at the end of the text: a save
// writes tens of thousands of short pieces, each of which an append call
// costs more than its copy. Numbers and signal names are written as
// TV730IniFile writes them (nothing in them to quote or refuse).
class TRowWriter
{
public:
    // While the writer is open the string is longer than its real content, with undefined
    // characters at its end. Nothing else may read or change the string until close has cut it
    // back.
    explicit TRowWriter(QString& text) : m_text(text) { open(); }
    ~TRowWriter() { close(); }
    // A copy would hold the same string and cut it a second time from its own position.
    TRowWriter(const TRowWriter&) = delete;
    TRowWriter& operator=(const TRowWriter&) = delete;

    void Put(QStringView piece)
    {
        // The room is tested in debug builds only, so the pieces put between open and close must
        // fit into kRoom.
        Q_ASSERT(m_at + piece.size() <= m_end);
        std::memcpy(m_at, piece.data(), size_t(piece.size()) * sizeof(QChar));
        m_at += piece.size();
    }
    void PutNumber(qint64 number)
    {
        char digits[24];
        const char* const end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        Q_ASSERT(m_at + (end - digits) <= m_end);
        for (const char* c = digits; c != end; ++c)
            *m_at++ = QChar(char16_t(*c));
    }
    void PutKey(const QString& key)
    {
        Put(key);
        Put(u"=");
    }
    void PutNumberLine(const QString& key, qint64 number)
    {
        PutKey(key);
        PutNumber(number);
        Put(u"\r\n");
    }
    void PutFloatLine(const QString& key, double value)
    {
        PutKey(key);
        Put(FloatToStrGeneral(value, u'.'));
        Put(u"\r\n");
    }
    // A line of a text the user typed.
    void PutTextLine(const QString& section, const QString& key, const QString& value)
    {
        // A typed text may have any length, so it does not go into the fixed room. The string is
        // cut to its real end, the line is appended in the ordinary way, and open then fetches
        // fresh pointers, as the append may have moved the buffer.
        close();
        addKey(m_text, section, key, value);
        open();
    }

private:
    // Room for every line of a row but the typed texts.
    static constexpr qsizetype kRoom = 512;

    void open()
    {
        const qsizetype size = m_text.size();
        // Capacity is at least doubled, so a long save moves its text only a few times. With 1000
        // characters in a capacity of 1200, 1512 are needed and 2400 are reserved.
        if (m_text.capacity() < size + kRoom)
            m_text.reserve(std::max(size + kRoom, m_text.capacity() * 2));
        m_text.resize(size + kRoom);
        // The pointers are taken after the resize, which may have moved the buffer.
        m_at = m_text.data() + size;
        m_end = m_at + kRoom;
    }
    // The real length is the distance from the start to the write position; the unused rest of the
    // room is dropped.
    void close() { m_text.resize(m_at - m_text.constData()); }

    QString& m_text;
    QChar* m_at = nullptr;
    QChar* m_end = nullptr;
};

} // namespace

QString TMBMasterMap::SaveMap(bool withDescriptions)
{
    TTagSetDataSet& data = m_table.GetDataSet();
    // An edit still open in the current row is stored first, because the rows are read from the
    // dataset's records below.
    data.Post();
    // The text as TV730IniFile writes it, built in one go: every section
    // once, its keys in the order written, an empty line after it.
    QString text;
    // An estimate of 128 characters a row to save reallocations; a longer text still grows as
    // needed.
    text.reserve(qsizetype(data.RecordCount()) * 128 + 64);
    const TRowFields fields(data);
    int written = 0;
    for (int row = 0; row < data.RecordCount(); ++row)
        saveRow(text, fields, row, written, withDescriptions);
    // The general section may stand after the rows, since LoadMap asks for sections by name.
    beginSection(text, kGeneral);
    addKey(text, kGeneral, kVersion, QString::number(kEditorVersion));
    if (withDescriptions)
        addKey(text, kGeneral, kDescription, Description);
    text += u"\r\n";
    // Rows that saveRow left out are not counted.
    m_rows.SetRowCount(written);
    data.First();
    return text;
}

void TMBMasterMap::saveRow(QString& text, const TRowFields& fields, int row, int& written,
                           bool withDescriptions) const
{
    const TTagSetDataSet& data = m_table.GetDataSet();
    const auto value = [&](int field) { return data.Value(row, field); };
    const qint64 area = TTagSetTable::IntegerOf(value(fields.Area), -1);
    const qint64 type = TTagSetTable::IntegerOf(value(fields.Type), -1);
    const qint64 number = TTagSetTable::IntegerOf(value(fields.TagId), -1);
    const qint64 reg = TTagSetTable::IntegerOf(value(fields.Reg), -1);
    const qint64 regCount = TTagSetTable::IntegerOf(value(fields.RegCount), -1);
    const qint64 bit = TTagSetTable::IntegerOf(value(fields.Bit), -1);
    // A row is written if it has function, format and number and, besides, either a bit or both
    // register and count. Register 10 with an empty count is dropped; bit 3 without a register is
    // written without a Reg line. CheckRows tests the same alternative before.
    if (area < 0 || type < 0 || number < 0 || (bit < 0 && (reg < 0 || regCount < 0)))
        return;
    // The number rises only for a written row, so dropped rows leave no gap at which a later load
    // would stop.
    const int sectionNumber = ++written;
    // The section's name only for the message of a refused typed text.
    const auto section = [sectionNumber] { return QString::number(sectionNumber); };
    // Created after the early return and alive to the end of the method, where its destructor
    // trims the text. Until then the text is changed through the writer alone.
    TRowWriter writer(text);
    writer.Put(u"[");
    writer.PutNumber(sectionNumber);
    writer.Put(u"]\r\n");
    writer.PutNumberLine(kMapArea, area);
    writer.PutNumberLine(kMapType, type);
    const TTagKind kind = tagKind(area, type);
    if (kind.Before) {
        writer.PutKey(kTagName);
        writer.Put(kind.Before);
        writer.PutNumber(number);
        writer.Put(kind.After);
        writer.Put(u"\r\n");
    }
    // The description is written for an export only; otherwise a load takes it from the signal.
    const QString description = TTagSetTable::TextOf(value(fields.Description), {});
    if (withDescriptions && !description.isEmpty())
        writer.PutTextLine(section(), kDescription, description);
    if (reg >= 0)
        writer.PutNumberLine(kReg, reg);
    if (regCount >= 0)
        writer.PutNumberLine(kRegCount, regCount);
    // Written for every row, with -1 for none, while an empty register or count has no line.
    writer.PutNumberLine(kBit, bit < 0 ? -1 : bit);
    // Values equal to loadRow's default are left out here and below: unchecked boxes, a factor of
    // 1, an offset or aperture of 0. Changing a default on one side alone would change maps
    // already saved.
    if (TTagSetTable::BoolOf(value(fields.Reverse)))
        writer.PutNumberLine(kReverse, 1);
    if (TTagSetTable::BoolOf(value(fields.Inv)))
        writer.PutNumberLine(kInv, 1);
    double a = TTagSetTable::FloatOf(value(fields.A), 1);
    if (a == 0)
        a = 1;
    if (a != 1)
        writer.PutFloatLine(kA, a);
    const double b = TTagSetTable::FloatOf(value(fields.B), 0);
    if (b != 0)
        writer.PutFloatLine(kB, b);
    const double aperture = TTagSetTable::FloatOf(value(fields.ApDB), 0);
    if (aperture != 0)
        writer.PutFloatLine(kApDB, aperture);
    const QString defValue = TTagSetTable::TextOf(value(fields.DefValue), {});
    if (!defValue.isEmpty())
        writer.PutTextLine(section(), kDefValue, defValue);
    writer.Put(u"\r\n");
}

// ---- Row commands -----------------------------------------------------------------------

void TMBMasterMap::AddRow(bool insert)
{
    // The new row takes format, function, formula and flags from the current row, but its register
    // and bit continue a reference row: the current one for an insert, the last one otherwise. All
    // values are read before the new record is made, because that moves the cursor.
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

    // The number lambda reads whatever row is current, so after this move the same calls below
    // give the last row's values.
    if (!insert && !empty)
        data.Last();
    const qint64 refReg = number(kReg);
    const qint64 refCount = number(kRegCount);
    const qint64 refBit = number(kBit);
    qint64 newReg = 0;
    qint64 newBit = -1;
    qint64 newCount = regCount;
    // The current row decides between whole registers and single bits. Without a bit the new row
    // starts after the reference range: register 10 with count 2 gives 12, and a reference without
    // register or count gives 0.
    if (currentBit < 0) {
        newReg = refReg >= 0 && refCount >= 0 ? refReg + refCount : 0;
    } else if (refBit >= 0) {
        // The next bit of the same register, going over to the next register after bit 15:
        // register 10 bit 15 is followed by register 11 bit 0.
        newReg = std::max<qint64>(refReg, 0);
        newBit = refBit + 1;
        if (newBit > 15) {
            newBit = 0;
            ++newReg;
        }
        newCount = 1;
    } else {
        // The copied row has a bit but the last row has none, so a new series starts at bit 0 of
        // the following register. An empty register counts as -1 and gives 0.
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
    // The name is made from the fields of the new record, so function and format must be set
    // before this. If either is missing, -1 goes in and the name is empty.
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
    // Stays 0 for format 8 and for a text whose code is not in the list.
    int registers = 0;
    for (const TMBMasterFormat& format : MBMasterFormats()) {
        if (QString::number(format.Code) == code)
            registers = format.Registers;
    }
    m_table.SetFieldInteger(kRegCount, registers);
    // Format 7 takes one bit out of a register, so it needs a bit number: one already there is
    // kept, an empty cell gets 1. With any other format the bit is emptied.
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
    // Reads the given row without moving the cursor, builds the signal's full name and lets
    // ParseTagName fill in the description.
    const TTagSetDataSet& data = m_table.GetDataSet();
    const auto number = [&](const QString& field) {
        // An empty cell or a text that is no whole number gives -1, which ends the method with an
        // empty description.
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
    m_table.ParseTagName(record);
    return record.Description;
}

std::optional<TMapRowError> TMBMasterMap::CheckRows() const
{
    // The same alternative that saveRow requires: a bit alone is enough, otherwise register and
    // count must both be there. An error points to the register's cell.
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
        // These characters would split the name into folders or are not printable: "A/B" becomes
        // "A_B.mbmastermap".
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
