/*
 * Holds the IEC 104 signal map as a grid, one row per shown tag, and converts it from and to the
 * map's INI text. A cell is an integer code; a text that no code can stand for goes to m_texts.
 * The address column changes through setAddress, which keeps IECUsedAddresses() in step by hold
 * and release; that set is program-wide, so two loaded models would mix their addresses. LoadMap
 * resets all of this and reads section by section, SaveMap checks and writes without changing the
 * model, and the tick, edit and fill commands change cells in between.
 */
#include "IECMapModel.h"

#include "FloatFormat.h"
#include "IECAddressSet.h"
#include "V730IniFile.h"
#include "WQTagInfoList.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

namespace {

const QString kNoSpace = QStringLiteral("Недостаточно адресного пространства!");
const QString kBadSample =
    QStringLiteral("Необходимо выбрать заданное значение, которое будет использовано в качестве образца.");

const char16_t* typeCaptionOf(int type)
{
    switch (type) {
    case 0: return u"Очистить";
    case 1: return u"1 - Одноэлементная информация";
    case 3: return u"3 - Двухэлементная информация";
    case 13: return u"13 - ТИ короткий";
    case 15: return u"15 - Интегральные суммы";
    case 30: return u"30 - Одноэлементная информация с меткой времени";
    case 31: return u"31 - Двухэлементная информация с меткой времени";
    case 36: return u"36 - ТИ короткий с меткой времени";
    case 37: return u"37 - Интегральная сумма с меткой времени";
    case 45: return u"45 - Одноэлементная команда";
    case 46: return u"46 - Двухэлементная команда";
    case 48: return u"48 - Команда уставки, нормализованное";
    case 49: return u"49 - Команда уставки, масштабированное";
    case 50: return u"50 - Команда уставки, с плавающей запятой";
    case 61: return u"61 - Команда уставки, нормализованное с временем";
    case 62: return u"62 - Команда уставки, масштабированное с временем";
    case 63: return u"63 - Команда уставки, с плавающей запятой с временем";
    default: return u"";
    }
}

// A plain decimal number: an optional "-", digits, optionally "." and
// digits. Map files hold nothing else, so these are read without Qt's
// general number parser; any other text goes through it.
struct TPlainNumber
{
    bool Ok = false;
    bool Negative = false;
    // Both parts are views into the parsed text and must not outlive it.
    QStringView Integer;
    QStringView Fraction;
    bool HasPoint = false;
};

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Scans once from the left and sets Ok only when the scan reaches the end of the text. With "." as
// the point, "-12.5" gives Negative, "12" and "5"; "5.", ".5" and "12a" stay not Ok. Some fields
// may be filled by then, so callers must test Ok first.
TPlainNumber plainNumber(QStringView text, QChar point)
{
    TPlainNumber number;
    qsizetype i = 0;
    if (i < text.size() && text[i] == u'-') {
        number.Negative = true;
        ++i;
    }
    const qsizetype integer = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    number.Integer = text.mid(integer, i - integer);
    if (number.Integer.isEmpty())
        return number;
    if (i < text.size() && text[i] == point) {
        number.HasPoint = true;
        const qsizetype fraction = ++i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        number.Fraction = text.mid(fraction, i - fraction);
        if (number.Fraction.isEmpty())
            return number;
    }
    number.Ok = i == text.size();
    return number;
}

// The integer of a plain decimal integer text; none for another text or a
// value outside 64 bits.
std::optional<qint64> plainInteger(QStringView text)
{
    const TPlainNumber number = plainNumber(text, u'.');
    // Eighteen digits reach at most 999999999999999999, which fits in 64 bits, so the loop below
    // cannot overflow. Longer texts, even those with leading zeros, give none here.
    if (!number.Ok || number.HasPoint || number.Integer.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (QChar c : number.Integer)
        value = value * 10 + (c.unicode() - u'0');
    return number.Negative ? -value : value;
}

// Drops blanks around the number first. What plainInteger refuses, such as "+5" or a 19-digit
// number, is then tried by Qt's parser, which also rejects values outside 64 bits.
std::optional<qint64> readLong(QStringView text)
{
    text = text.trimmed();
    if (const std::optional<qint64> plain = plainInteger(text))
        return plain;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// A non-negative decimal key or value; none otherwise.
std::optional<qint64> readCount(QStringView text)
{
    const std::optional<qint64> value = readLong(text);
    return value && *value >= 0 ? value : std::nullopt;
}

// A number that does not fit an int gives none instead of wrapping round to another value.
std::optional<int> readInteger(QStringView text)
{
    const std::optional<qint64> value = readLong(text);
    return value && *value >= INT_MIN && *value <= INT_MAX ? std::optional<int>(int(*value)) : std::nullopt;
}

// The number after the last "$" of a name part; none when it is no number.
std::optional<int> numberAfterDollar(const QString& text)
{
    const qsizetype dollar = text.lastIndexOf(u'$');
    // "pin$12" gives 12, while "pin$" and "pin$a" give none.
    return dollar < 0 ? std::nullopt : readInteger(QStringView(text).mid(dollar + 1));
}

bool isGroupColumn(int column)
{
    return column >= kIECGroup1 && column <= kIECGroup16;
}

bool isAnalogGroup(int group)
{
    return group == kTagGroupMeasures || group == kTagGroupAnalogOutputs;
}

bool isDiscreteGroup(int group)
{
    return group == kTagGroupDiscreteInputs || group == kTagGroupDiscreteOutputs;
}

// A type cell that a section lists: neither empty nor "0".
bool isTypeChosen(QStringView cell)
{
    const QStringView type = cell.trimmed();
    return !type.isEmpty() && type != u"0";
}

// A section's lines as they are written, each ending in CR LF.
struct TMapSection
{
    QString Name;
    QString Lines;

    template <typename TText>
    void Add(const TText& line)
    {
        Lines += line;
        Lines += QStringLiteral("\r\n");
    }
};

// A number's decimal digits, without the allocation of a QString: a map
// writes a few of them per row.
class TNumberText
{
public:
    // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
    // room. m_end points into this object's own buffer, so a copy would point into the source
    // object.
    explicit TNumberText(qint64 value) : m_end(std::to_chars(m_digits, m_digits + sizeof m_digits, value).ptr) {}
    // The view reads the buffer of this object, so it must be used or copied while the object
    // lives. A temporary lasts to the end of its full expression, long enough for a call that
    // appends the digits.
    QLatin1String Text() const { return QLatin1String(m_digits, qsizetype(m_end - m_digits)); }

private:
    char m_digits[24];
    char* m_end;
};

// The text of a number. Most cells hold small numbers (types, powers of
// ten), which share one text each instead of a copy per row.
QString numberText(qint64 number)
{
    // The shared texts cover -64 to 191; the number 36, for example, is at index 36 + 64 = 100.
    constexpr qint64 kFirst = -64;
    constexpr qint64 kCount = 256;
    static const std::vector<QString> shared = [] {
        std::vector<QString> texts;
        for (qint64 n = kFirst; n < kFirst + kCount; ++n)
            texts.push_back(QString::number(n));
        return texts;
    }();
    return number >= kFirst && number < kFirst + kCount ? shared[size_t(number - kFirst)] : QString::number(number);
}

// The number whose digits the text is exactly (no blank, sign "+", leading
// zero or "-0"); none for another text.
std::optional<qint64> numberOfText(QStringView text)
{
    const TPlainNumber plain = plainNumber(text, u'.');
    // "0" and "-7" pass, "-0" and "007" do not: kept as numbers, they would come back from Cell as
    // a different text.
    if (!plain.Ok || plain.HasPoint || (plain.Integer == u"0" ? plain.Negative : plain.Integer[0] == u'0'))
        return std::nullopt;
    return plainInteger(text);
}

} // namespace

// ---- Tables ------------------------------------------------------------------

QString IECTypeCaption(int type)
{
    return QString::fromUtf16(typeCaptionOf(type));
}

// Each type listed here has a caption in typeCaptionOf; a type added without one would show as an
// empty text.
std::vector<int> IECFormatItems(int typeIndex)
{
    switch (typeIndex) {
    case kTagTypeAI: return {13, 15, 36, 37};
    case kTagTypeAO: return {48, 49, 50, 61, 62, 63};
    case kTagTypeDI:
    case kTagTypeDO:
    case kTagTypeDDI: return {1, 3, 15, 30, 31, 37};
    case kTagTypeDDO: return {31};
    default: return {};
    }
}

// Each default is one of the types IECFormatItems offers for the same tag type. The 0 for other
// types is the clearing item, which isTypeChosen does not count as a format, so such a row still
// cannot be saved ticked.
int IECDefaultFormat(int typeIndex)
{
    switch (typeIndex) {
    case kTagTypeAI: return 36;
    case kTagTypeAO: return 50;
    case kTagTypeDI:
    case kTagTypeDO:
    case kTagTypeDDI: return 30;
    case kTagTypeDDO: return 31;
    default: return 0;
    }
}

const std::vector<TIECScaleItem>& IECScaleItems()
{
    static const std::vector<TIECScaleItem> items = {
        {-24, u"E-24 иокто"}, {-21, u"E-21 зепто"}, {-18, u"E-18 атто"}, {-15, u"E-15 фемто"},
        {-12, u"E-12 пико"},  {-9, u"E-09 нано"},   {-6, u"E-06 микро"}, {-3, u"E-03 милли"},
        {-2, u"E-02 санти"},  {-1, u"E-01 деци"},   {0, u"нет"},         {1, u"E+01 дека"},
        {2, u"E+02 гекто"},   {3, u"E+03 кило"},    {6, u"E+06 Мега"},   {9, u"E+09 Гига"},
        {12, u"E+12 Тера"},   {15, u"E+15 Пета"},   {18, u"E+18 Экса"},  {21, u"E+21 Зетта"},
        {24, u"E+24 Иотта"},
    };
    return items;
}

// Types of one kind may take over each other's whole row in SetRowBySample; a sample of kind 0
// makes that command do nothing.
int SampleKindOfType(int typeIndex)
{
    switch (typeIndex) {
    case kTagTypeAI:
    case kTagTypeAO: return 1;
    case kTagTypeDI:
    case kTagTypeDO:
    case kTagTypeDDI: return 2;
    case kTagTypeDDO: return 3;
    default: return 0;
    }
}

std::optional<double> IECCellNumber(QStringView text)
{
    text = text.trimmed();
    // Plain decimals (what the map and the editors hold) are read exactly
    // and quickly; the rest as Qt reads numbers, never by the process locale.
    for (QChar point : {u'.', u','}) {
        if (text.size() > 64 || !plainNumber(text, point).Ok)
            continue;
        char buffer[64];
        // An Ok text holds just ASCII digits, "-" and the point, so narrowing to char loses
        // nothing. from_chars expects "." whatever the locale.
        for (qsizetype i = 0; i < text.size(); ++i)
            buffer[i] = text[i] == point ? '.' : char(text[i].unicode());
        double value = 0;
        const std::from_chars_result read = std::from_chars(buffer, buffer + text.size(), value);
        if (read.ec == std::errc() && read.ptr == buffer + text.size())
            return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
    }
    QString number = text.toString();
    number.replace(u',', u'.');
    bool ok = false;
    const double value = number.toDouble(&ok);  // QString::toDouble ignores the process locale
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

std::optional<QString> IECApertureText(QStringView text)
{
    text = text.trimmed();
    // A text already in the general form of at most 15 significant digits
    // reads back to the same digits, so it is its own form: most cells and
    // map lines are, and formatting a number costs more than the rest of a
    // row.
    const TPlainNumber number = plainNumber(text, u'.');
    if (number.Ok && !number.Negative) {
        const QStringView integer = number.Integer;
        const QStringView fraction = number.Fraction;
        const bool zeroInteger = integer == u"0";
        const bool canonicalInteger = zeroInteger || (integer[0] != u'0' && integer.size() <= 15);
        const bool canonicalFraction = !number.HasPoint || fraction.back() != u'0';
        qsizetype leadingZeros = 0;
        while (zeroInteger && leadingZeros < fraction.size() && fraction[leadingZeros] == u'0')
            ++leadingZeros;
        const qsizetype significant =
            zeroInteger ? fraction.size() - leadingZeros : integer.size() + fraction.size();
        // "0.0005" has three leading zeros and one significant digit and is returned as it stands.
        // "0.00005" with four zeros, "1.50" and "007" go on to FloatToStrGeneral. Widening this
        // test needs care: a text it lets through must be just what FloatToStrGeneral would write,
        // or one number would get two forms.
        if (canonicalInteger && canonicalFraction && significant <= 15 && (!zeroInteger || leadingZeros <= 3))
            return text.toString();
    }
    // Empty text, text that is no number and negative values give none, which LoadMap and SaveMap
    // take as no aperture. A decimal comma is accepted here and written back in the general form.
    const std::optional<double> value = IECCellNumber(text);
    if (!value || *value < 0)
        return std::nullopt;
    return FloatToStrGeneral(*value);
}

QString TIECMapDefaults::ApertureText() const
{
    return Aperture ? u'[' + FloatToDisplayText(*Aperture) + u']' : QStringLiteral("[по умолчанию]");
}

QString TIECMapDefaults::DiscreteApertureText() const
{
    if (!DiscreteAperture)
        return QStringLiteral("[по умолчанию]");
    return *DiscreteAperture != 0 ? QStringLiteral("[есть апертура]") : QStringLiteral("[нет апертуры]");
}

// ---- The model -----------------------------------------------------------------

TIECMapModel::TIECMapModel(TWQTagInfoList& tags, TIECMapDefaults defaults, TIECDeviceTest isIECDevice)
    : m_tags(tags), m_defaults(std::move(defaults)), m_isIECDevice(std::move(isIECDevice))
{
    m_rows.reserve(size_t(tags.Count()));
    m_rowOfId.reserve(size_t(tags.Count()));
    for (int i = 0; i < tags.Count(); ++i) {
        TWQTagInfo* tag = tags.GetItem(i);
        // A tag that is not shown gets no row, but its id is kept with a flag for the system
        // group, so that isMissing can tell it from an id that no tag has.
        if (!IsShown(*tag)) {
            m_unshown.emplace_back(tag->TagID, tag->GroupIndex == kTagGroupSystem);
            continue;
        }
        // emplace keeps the first row when two tags share an id; map lines with that id then go to
        // that row.
        m_rowOfId.emplace(tag->TagID, int(m_rows.size()));
        m_rows.push_back(TIECMapRow{tag, false});
    }
    m_cells.assign(m_rows.size() * kIECColumnCount, kEmptyCell);
    // isMissing searches this list by halves, so it must stay ordered by id.
    std::stable_sort(m_unshown.begin(), m_unshown.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

bool TIECMapModel::IsShown(const TWQTagInfo& tag)
{
    return tag.GroupIndex <= kTagGroupDiscreteOutputs;
}

// Compares the tag pointer as well as the id, so a tag whose id leads to the row of another tag
// object gives -1.
int TIECMapModel::RowOf(const TWQTagInfo* tag) const
{
    if (tag == nullptr)
        return -1;
    const auto found = m_rowOfId.find(tag->TagID);
    return found != m_rowOfId.end() && m_rows[size_t(found->second)].Tag == tag ? found->second : -1;
}

// Decides whether LoadMap reports an id that has no row. An id no tag has is reported only from
// the ticked list, where ticks is true; a tag that exists but is not shown is reported from each
// section naming it, unless it belongs to the system group.
bool TIECMapModel::isMissing(qint32 id, bool ticks) const
{
    const auto found = std::lower_bound(m_unshown.begin(), m_unshown.end(), id,
                                        [](const auto& unshown, qint32 key) { return unshown.first < key; });
    if (found == m_unshown.end() || found->first != id)
        return ticks;
    return !found->second;
}

QString TIECMapModel::Cell(int row, int column) const
{
    const size_t cell = cellOf(row, column);
    switch (const qint32 code = m_cells[cell]) {
    case kEmptyCell: return {};
    case kTextCell: return m_texts.at(cell);
    default: return numberText(code);
    }
}

// Removes the old text together with its code, so that m_texts has an entry for a cell exactly
// when its code is kTextCell. Cell and Address rely on this when they look a text up without a
// check.
void TIECMapModel::setCode(size_t cell, qint32 code)
{
    if (m_cells[cell] == kTextCell)
        m_texts.erase(cell);
    m_cells[cell] = code;
}

// Codes above kTextCell are the numbers themselves. A number at or below it would be mistaken for
// a marker and one above INT_MAX would not fit, so both are kept as text.
void TIECMapModel::setNumber(int row, int column, qint64 number)
{
    if (number > kTextCell && number <= INT_MAX)
        setCode(cellOf(row, column), qint32(number));
    else
        setCell(row, column, QString::number(number));
}

void TIECMapModel::setCell(int row, int column, const QString& text)
{
    const size_t cell = cellOf(row, column);
    if (text.isEmpty()) {
        setCode(cell, kEmptyCell);
        return;
    }
    // Only a text that its number reproduces digit for digit becomes a code; "36" does, while
    // "036" or "1.5" is kept as typed.
    const std::optional<qint64> number = numberOfText(text);
    if (number && *number > kTextCell && *number <= INT_MAX) {
        setCode(cell, qint32(*number));
        return;
    }
    m_cells[cell] = kTextCell;
    m_texts[cell] = text;
}

// Gives -1 for an empty cell, a negative number or a text that is no count, so callers need a
// single test for "no address".
qint64 TIECMapModel::Address(int row) const
{
    const qint32 code = m_cells[cellOf(row, kIECAddress)];
    if (code == kEmptyCell)
        return -1;
    if (code == kTextCell)
        return readCount(m_texts.at(cellOf(row, kIECAddress))).value_or(-1);
    return code >= 0 ? code : -1;
}

// The set marks every address a row holds; only an address that more than
// one row holds is counted, so a map of distinct addresses costs no table.
void TIECMapModel::hold(qint64 address)
{
    TIECAddressSet& used = IECUsedAddresses();
    // Three rows on address 100 give one set bit and a count of 2. An address above kMaxAddress,
    // which a map text may bring, never tests as used: its row keeps it, but it is neither marked
    // nor counted.
    if (used.IsUsed(address))
        ++m_extraHolders[address];
    else
        used.MarkUsed(address);
}

// Undoes one hold. With three rows on address 100 the first release lowers the count from 2 to 1,
// the second erases the entry, and only the third frees the bit; freeing it earlier would offer
// the address while a row still holds it.
void TIECMapModel::release(qint64 address)
{
    const auto found = m_extraHolders.find(address);
    if (found == m_extraHolders.end()) {
        IECUsedAddresses().MarkFree(address);
        return;
    }
    if (--found->second == 0)
        m_extraHolders.erase(found);
}

// The one place that writes the address column. The old address must be read and released before
// the cell is overwritten, or its bit would stay set with no row behind it. A negative address
// empties the cell.
void TIECMapModel::setAddress(int row, qint64 address)
{
    const qint64 old = Address(row);
    if (old >= 0)
        release(old);
    if (address >= 0) {
        setNumber(row, kIECAddress, address);
        hold(address);
    } else {
        setCode(cellOf(row, kIECAddress), kEmptyCell);
    }
}

void TIECMapModel::SetCell(int row, int column, const QString& text)
{
    // An address must pass through setAddress to keep the used set right; text that is no
    // non-negative integer empties the cell.
    if (column == kIECAddress) {
        setAddress(row, readCount(text).value_or(-1));
        return;
    }
    setCell(row, column, text);
}

// Drops the extra holder counts but leaves the program's address set alone, so the set has to be
// cleared along with it, as LoadMap does. With old bits left, hold would count the first row on an
// address as an extra one.
void TIECMapModel::clearRows()
{
    for (TIECMapRow& row : m_rows)
        row.Ticked = false;
    std::fill(m_cells.begin(), m_cells.end(), kEmptyCell);
    m_texts.clear();
    m_extraHolders.clear();
}

// Replaces everything the rows hold and returns the ids it could not place, each followed by a
// comma, such as "12,57,". An id named in several sections can appear several times. Addresses
// that occur twice are accepted and counted by hold.
QString TIECMapModel::LoadMap(const QString& text)
{
    IECUsedAddresses().Clear();
    clearRows();
    TV730IniFile ini;
    ini.SetText(text);

    QString missing;
    // Reads the section's lines; fn gets the row and the value of every line
    // whose key is a number of a row.
    const auto readSection = [&](const QString& section, bool ticks,
                                 const std::function<void(int row, QStringView value)>& fn) {
        ini.ForEachSectionValue(section, [&](QStringView key, std::optional<QStringView> value, QStringView) {
            const std::optional<qint64> id = readCount(key);
            // Without this limit the cast to qint32 would wrap, and key 4294967301 would reach the
            // row of tag 5.
            if (!id || *id > INT_MAX)
                return;
            const auto shown = m_rowOfId.find(qint32(*id));
            if (shown == m_rowOfId.end()) {
                if (isMissing(qint32(*id), ticks))
                    missing += QString::number(*id) + u',';
                return;
            }
            // A line without a value passes an empty view. The tick list needs just the key, and
            // the number readers turn an empty view into none, leaving the cell as it is.
            fn(shown->second, value.value_or(QStringView()));
        });
    };
    const auto readTypes = [&](const QString& section, int column) {
        readSection(section, false, [&](int row, QStringView value) {
            if (const std::optional<int> type = readInteger(value))
                setNumber(row, column, *type);
        });
    };

    readSection(QStringLiteral("Address"), false, [&](int row, QStringView value) {
        if (const std::optional<int> address = readInteger(value))
            setAddress(row, *address >= 0 ? *address : -1);
    });
    readSection(QStringLiteral("AperturaDelta"), false, [&](int row, QStringView value) {
        if (std::optional<QString> aperture = IECApertureText(value))
            setCell(row, kIECAperture, *aperture);
    });
    // The deltas are collected first because analog rows without a line also need a scale; for
    // them the delta stays 0.
    std::vector<int> deltas(m_rows.size(), 0);
    readSection(QStringLiteral("Scale"), false, [&](int row, QStringView value) {
        if (const std::optional<int> delta = readInteger(value))
            deltas[size_t(row)] = *delta;
    });
    readTypes(QStringLiteral("FrameFormat"), kIECFormat);
    readTypes(QStringLiteral("Interrogation"), kIECGeneral);
    readTypes(QStringLiteral("Spont"), kIECSpont);
    readSection(QStringLiteral("BufEnable"), false, [&](int row, QStringView value) {
        // Any number other than 0 becomes 1, the one value SaveMap writes for this column.
        if (const std::optional<int> buffered = readInteger(value))
            setNumber(row, kIECBuffer, *buffered != 0 ? 1 : 0);
    });
    readSection(QStringLiteral("Tags"), true, [&](int row, QStringView) { m_rows[size_t(row)].Ticked = true; });
    for (int group = 1; group <= 16; ++group)
        readTypes(QStringLiteral("Interrogation/%1").arg(group), kIECGroup1 + group - 1);

    for (int row = 0; row < RowCount(); ++row) {
        const TWQTagInfo& tag = *m_rows[size_t(row)].Tag;
        // The map holds the tag's power minus the chosen one, so power 3 with a line of 3 shows 0,
        // and without a line shows 3. The subtraction is done in 64 bits because the delta may be
        // any int.
        if (tag.TypeIndex == kTagTypeAI || tag.TypeIndex == kTagTypeAO)
            setNumber(row, kIECScale, qint64(tag.Power) - deltas[size_t(row)]);
    }
    return missing;
}

QString TIECMapModel::UndoChanges(const QString& text)
{
    clearRows();
    return LoadMap(text);
}

// Finds the tags listed along with an output: a name ending in "\DO" brings its neighbours "\CMD"
// and "\CNT", one ending in "\AO" brings "\CMD". Neighbours that do not exist are left out. A name
// without a backslash is compared whole.
QStringList TIECMapModel::companions(const TWQTagInfo& tag) const
{
    const qsizetype slash = tag.FullName.lastIndexOf(u'\\');
    const QStringView last = QStringView(tag.FullName).mid(slash + 1);
    QStringList kinds;
    if (last == u"DO")
        kinds = {QStringLiteral("CMD"), QStringLiteral("CNT")};
    else if (last == u"AO")
        kinds = {QStringLiteral("CMD")};
    QStringList ids;
    for (const QString& kind : kinds) {
        if (TWQTagInfo* companion = m_tags.FindByName(tag.FullName.left(slash + 1) + kind))
            ids << QString::number(companion->TagID);
    }
    return ids;
}

TIECMapSave TIECMapModel::SaveMap() const
{
    // These values index the sections list below, so both must keep the same order. The sixteen
    // group sections follow the nine named ones: "Interrogation/3" is at kGroup1 + 2 = 11.
    enum
    {
        kAddress,
        kFormat,
        kGeneral,
        kSpont,
        kAperture,
        kScale,
        kBuffer,
        kTags,
        kDisabled,
        kGroup1
    };
    std::vector<TMapSection> sections = {{"Address", {}},       {"FrameFormat", {}}, {"Interrogation", {}},
                                         {"Spont", {}},         {"AperturaDelta", {}}, {"Scale", {}},
                                         {"BufEnable", {}},     {"tags", {}},        {"TagDisable", {}}};
    for (int group = 1; group <= 16; ++group)
        sections.push_back({QStringLiteral("Interrogation/%1").arg(group), {}});

    const bool discreteDefaultOn = m_defaults.DiscreteApertureValue() != 0;
    TIECMapSave result;
    for (int r = 0; r < RowCount(); ++r) {
        const TIECMapRow& row = m_rows[size_t(r)];
        const TWQTagInfo& tag = *row.Tag;
        const TNumberText id(tag.TagID);
        const qint64 address = Address(r);
        // "0" is the clearing item: a ticked row holding it has no format
        // line, and its map would be refused at the next save.
        const bool noFormat = !isTypeChosen(Cell(r, kIECFormat));
        // The first ticked row without an address or format stops the save. The map text is put
        // together only after the loop, so a refused save adds none of it to the result.
        if (row.Ticked && (address < 0 || noFormat)) {
            const QString what = address < 0 && noFormat ? QStringLiteral("(Адрес, формат)")
                                 : address < 0                   ? QStringLiteral("(Адрес)")
                                                                 : QStringLiteral("(Формат)");
            result.ErrorRow = r;
            result.Message = QStringLiteral("Не указаны обязательные параметры %1!").arg(what);
            return result;
        }
        const auto line = [&](int section, const auto& value) {
            TMapSection& target = sections[size_t(section)];
            target.Lines += id.Text();
            target.Lines += u'=';
            target.Add(value);
        };
        if (address >= 0)
            line(kAddress, TNumberText(address).Text());
        const auto type = [&](int section, int column) {
            // The cell's text is kept in a variable because the trimmed view passed on reads from
            // it.
            const QString type = Cell(r, column);
            if (isTypeChosen(type))
                line(section, QStringView(type).trimmed());
        };
        type(kFormat, kIECFormat);
        type(kGeneral, kIECGeneral);
        type(kSpont, kIECSpont);
        if (tag.GroupIndex == kTagGroupMeasures) {
            if (const std::optional<QString> aperture = IECApertureText(Cell(r, kIECAperture)))
                line(kAperture, *aperture);
        } else if (isDiscreteGroup(tag.GroupIndex)) {
            const std::optional<double> aperture = IECCellNumber(Cell(r, kIECAperture));
            if (aperture && *aperture >= 0) {
                // The chosen state, written when it is not the default's.
                const bool on = *aperture != 0;
                // With a default of 0, a cell of "5" is written as "1" and a cell of "0" gets no
                // line. An empty cell gives no number and is skipped above, so the row keeps
                // following the default.
                if (on != discreteDefaultOn)
                    line(kAperture, on ? QStringLiteral("1") : QStringLiteral("0"));
            }
        }
        if (tag.TypeIndex == kTagTypeAI || tag.TypeIndex == kTagTypeAO) {
            // The reverse of the step at the end of LoadMap: power 3 with a chosen 0 writes 3, and
            // an unchanged power writes nothing. An empty or unreadable cell counts as 0.
            const qint64 power = readLong(Cell(r, kIECScale)).value_or(0);
            if (power != tag.Power)
                line(kScale, TNumberText(tag.Power - power).Text());
        }
        if (QStringView(Cell(r, kIECBuffer)).trimmed() == u"1")
            line(kBuffer, QStringLiteral("1"));
        // A row goes to one of the two lists, never both, and its companions follow it there.
        // These lines hold a bare id without "=".
        if (row.Ticked || address > 0) {
            TMapSection& listed = sections[size_t(row.Ticked ? kTags : kDisabled)];
            listed.Add(id.Text());
            for (const QString& companion : companions(tag))
                listed.Add(companion);
        }
        for (int group = 0; group < 16; ++group)
            type(kGroup1 + group, kIECGroup1 + group);
    }
    // Sections without lines are left out, so an empty model gives an empty text.
    for (const TMapSection& section : sections) {
        if (section.Lines.isEmpty())
            continue;
        result.Text += u'[' + section.Name + QStringLiteral("]\r\n");
        result.Text += section.Lines;
    }
    result.Ok = true;
    return result;
}

void TIECMapModel::SetTicked(int row, bool ticked)
{
    TIECMapRow& state = m_rows[size_t(row)];
    state.Ticked = ticked;
    const TWQTagInfo& tag = *state.Tag;
    // A format chosen earlier is kept; only an empty or "0" cell takes the default of the tag's
    // type.
    if (!isTypeChosen(Cell(row, kIECFormat)))
        setNumber(row, kIECFormat, IECDefaultFormat(tag.TypeIndex));
    // For such a device the number in the value name serves as the address: a name ending in "$12"
    // proposes 12. It is taken only if the row has no address yet and no other row uses that one.
    if (tag.TypeIndex == kTagTypeDO && !HasAddress(row) && isIECDevice(tag.DevicePart())) {
        const std::optional<int> address = numberAfterDollar(tag.ValueName());
        if (address && *address >= 0 && !IECUsedAddresses().IsUsed(*address))
            setAddress(row, *address);
    }
}

// Checks and stores in one step. False means that the address belongs to another row: the cell is
// then unchanged and message is set. Otherwise text may come back rewritten, so the caller should
// show it again. Columns other than address and aperture are accepted without being stored here.
bool TIECMapModel::ValidateEdit(int row, int column, QString& text, QString& message)
{
    if (column != kIECAddress && column != kIECAperture)
        return true;
    QString kept;
    for (QChar c : std::as_const(text)) {
        if (c.isDigit() || c == u'-' || c == u',' || c == u'.' || c == u'E' || c == u'e')
            kept += c;
    }
    // Characters outside numbers are dropped first, so an address typed as "1 000" reads as 1000.
    // A text that leaves no number becomes -1 and takes the same path as a negative one.
    const double typed = IECCellNumber(kept).value_or(-1);
    if (typed < 0 || (column == kIECAddress && std::round(typed) > TIECAddressSet::kMaxAddress)) {
        text = QStringLiteral("-1");
        // For an address, "-1" is no count and empties the cell, which frees the old address. For
        // an aperture the "-1" is stored, and SaveMap writes no line for it.
        SetCell(row, column, text);
        return true;
    }
    if (column == kIECAperture) {
        setCell(row, kIECAperture, text);
        return true;
    }
    const qint64 address = qint64(std::round(typed));
    const qint64 old = Address(row);
    // The row's own address is marked as used too, so typing it again must not count as a clash.
    if (address != old && IECUsedAddresses().IsUsed(address)) {
        message = QStringLiteral("Адрес %1 уже используется!").arg(address);
        return false;
    }
    // An address typed as "100,6" is rounded and shown as 101.
    text = QString::number(address);
    if (address != old)
        setAddress(row, address);
    return true;
}

// Gives the rows rising addresses in the order of the list, skipping those in use: from 100 with
// 101 taken, two rows get 100 and 102. A negative start counts as 0. When the space runs out it
// returns false, and the rows already served keep their new addresses.
bool TIECMapModel::GenerateAddresses(const std::vector<int>& rows, qint64 start, bool emptyOnly, QString& message)
{
    if (!emptyOnly) {
        // All rows are emptied before the first is numbered, so that their own old addresses count
        // as free.
        for (int row : rows)
            setAddress(row, -1);
    }
    qint64 counter = std::max<qint64>(start, 0);
    for (int row : rows) {
        if (HasAddress(row))
            continue;
        while (counter < TIECAddressSet::kMaxAddress && IECUsedAddresses().IsUsed(counter))
            ++counter;
        if (counter >= TIECAddressSet::kMaxAddress) {
            message = kNoSpace;
            return false;
        }
        setAddress(row, counter++);
        if (!isTypeChosen(Cell(row, kIECFormat)))
            setNumber(row, kIECFormat, IECDefaultFormat(m_rows[size_t(row)].Tag->TypeIndex));
    }
    return true;
}

// Derives the addresses of the "self" device's pins from their slot and pin numbers, 256 to a
// slot: slot$2 with pin$5 gives (2 - 1) * 256 + 5 - 1 = 260.
void TIECMapModel::ApplyZRVAddressing()
{
    std::vector<int> pins;
    for (int row = 0; row < RowCount(); ++row) {
        const TWQTagInfo& tag = *m_rows[size_t(row)].Tag;
        if (tag.DevicePart() == QStringLiteral("self") && tag.Path().startsWith(QStringLiteral("slot$"))
            && tag.ValueName().startsWith(QStringLiteral("pin$"))) {
            // All pins give up their addresses before any gets a new one; otherwise a pin's old
            // address could block the place of another.
            setAddress(row, -1);
            pins.push_back(row);
        }
    }
    for (int row : pins) {
        const TWQTagInfo& tag = *m_rows[size_t(row)].Tag;
        // A tag with a removal mark has lost its address above and gets no new one. The same holds
        // for a pin whose number is missing or whose computed address is taken or out of range.
        if (tag.RemovalMark != 0)
            continue;
        const qint64 slot = numberAfterDollar(tag.Path()).value_or(0);
        const qint64 pin = numberAfterDollar(tag.ValueName()).value_or(0);
        if (slot < 0 || pin <= 0)
            continue;
        const qint64 address = (slot - 1) * 256 + pin - 1;
        if (address >= 0 && address <= TIECAddressSet::kMaxAddress && !IECUsedAddresses().IsUsed(address))
            setAddress(row, address);
    }
}

bool TIECMapModel::IsSampleColumn(int column)
{
    return (column >= kIECAperture && column <= kIECSpont) || isGroupColumn(column);
}

// Copies one column of the sample row to the other selected rows. With fewer than two rows
// selected, or a column that cannot be copied, it does nothing and still returns true; false is
// for a sample unfit for the column.
bool TIECMapModel::SetValueBySample(int sample, int column, const std::vector<int>& selected, QString& message)
{
    if (selected.size() <= 1 || !IsSampleColumn(column))
        return true;
    const TIECMapRow& sampleRow = m_rows[size_t(sample)];
    const int sampleGroup = sampleRow.Tag->GroupIndex;
    if ((column == kIECScale && !isAnalogGroup(sampleGroup)) || (column == kIECAperture && sampleGroup >= 4)
        || (column == kIECFormat && Cell(sample, kIECFormat).trimmed().isEmpty())) {
        // A format cell of "0" is accepted as a sample, so clearing can be copied too; only an
        // empty one is refused.
        message = kBadSample;
        return false;
    }
    const QString text = Cell(sample, column);
    const int kind = column == kIECFormat || column == kIECAperture ? sampleGroup : 7;
    for (int row : selected) {
        if (row == sample)
            continue;
        const int group = m_rows[size_t(row)].Tag->GroupIndex;
        // Rows to which the column does not apply are passed over without a message: a format goes
        // only to rows of the sample's own group.
        if ((column == kIECFormat && group != kind) || (column == kIECScale && group >= 2)
            || (column == kIECAperture && group >= 4))
            continue;
        QString value = text;
        if (column == kIECAperture && group != sampleGroup) {
            // Discrete rows know only on and off: an analog 2.5 becomes "1" and 0.5 becomes "0",
            // and an empty sample uses the default aperture. In the other direction an empty
            // discrete sample is replaced by the number of its default, while a filled one is
            // copied as it is.
            if (isAnalogGroup(sampleGroup) && isDiscreteGroup(group)) {
                const double number = IECCellNumber(text).value_or(m_defaults.ApertureValue());
                value = number >= 1 ? QStringLiteral("1") : QStringLiteral("0");
            } else if (isDiscreteGroup(sampleGroup) && isAnalogGroup(group) && text.isEmpty()) {
                value = QString::number(m_defaults.DiscreteApertureValue());
            }
        }
        setCell(row, column, value);
    }
    return true;
}

// Copies all but the address and the tick to the selected rows of the sample's kind; rows of
// another kind are skipped. If the addresses run out it returns false, and the rows done before
// stay changed.
bool TIECMapModel::SetRowBySample(int sample, const std::vector<int>& selected, QString& message)
{
    const int kind = SampleKindOfType(m_rows[size_t(sample)].Tag->TypeIndex);
    if (selected.size() <= 1 || kind == 0)
        return true;
    qint64 next = -1;
    for (int row : selected) {
        if (row == sample || SampleKindOfType(m_rows[size_t(row)].Tag->TypeIndex) != kind)
            continue;
        if (!HasAddress(row)) {
            // The start is worked out once, when the first row without an address turns up: one
            // above the highest address in the whole map, and at least 1. With 500 as the highest,
            // the rows get 501, 502 and so on, which no row can hold yet.
            if (next < 0) {
                next = 0;
                for (int other = 0; other < RowCount(); ++other)
                    next = std::max(next, Address(other) + 1);
                next = std::max<qint64>(next, 1);
            }
            if (next > TIECAddressSet::kMaxAddress) {
                message = kNoSpace;
                return false;
            }
            setAddress(row, next++);
        }
        // The address column is left out: addresses differ from row to row, and setCell would
        // bypass the used set.
        for (int column = kIECAddress + 1; column < kIECColumnCount; ++column)
            setCell(row, column, Cell(sample, column));
    }
    return true;
}
