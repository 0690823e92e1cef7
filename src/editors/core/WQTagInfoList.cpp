/*
 * Turns the signal names of a configuration, or of a signal set, into records that a window can
 * show, and keeps them in one sorted list. A load fills a record per signal, ParseTagName cuts the
 * name into device, slots, value name and type code, and the value name gets its description from
 * a hook or, failing that, from a walk over its parts. The records gather in a vector, are sorted
 * there and pass to the list in one step. While m_loading is set, equal texts, places and value
 * kinds are shared between records through caches that endLoad drops. Searches by id, name or
 * parts write their key into the list's one search item.
 */
#include "WQTagInfoList.h"

#include "V730Config.h"
#include "V730TagList.h"
#include "V730TypedNodes.h"

#include <QScopeGuard>
#include <QStringList>

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

// Nothing here sets these two hooks, and both are tested before they are called. With neither set,
// descriptions come from the generator and records keep the formatter they have.
TTagDescriptionLookup TagDescriptionLookup;
TTagValueFormatterChooser TagValueFormatterChooser;

bool LookupTagDescription(const QString& valueName, QString& description, QString& unit, int& power)
{
    // With no hook the answer is false, the same as for a name the hook does not know, so describe
    // has one fallback for both cases.
    return TagDescriptionLookup && TagDescriptionLookup(valueName, description, unit, power);
}

void AssignTagValueFormatter(TWQTagInfo& record)
{
    if (TagValueFormatterChooser)
        TagValueFormatterChooser(record);
}

// ---- Tables ----------------------------------------------------------------

namespace {

// One signal type: the code that ends a signal's name, the caption for the user and the display
// group. Captions are UTF-8 and go through text(); codes are compared as Latin-1.
struct TTypeRow
{
    const char* code;
    const char* caption;
    quint8 group;
};

// By type index; the last two have no code.
const std::array<TTypeRow, 12> kTypes = {{
    {"AI", "Измерение", kTagGroupMeasures},
    {"AO", "Аналоговый вывод", kTagGroupAnalogOutputs},
    {"DI", "Дискретный ввод", kTagGroupDiscreteInputs},
    {"DO", "Дискретный вывод", kTagGroupDiscreteOutputs},
    {"DDI", "Двойной дисктреный ввод", kTagGroupDiscreteInputs},
    {"DDO", "Двойной дисктреный вывод", kTagGroupDiscreteOutputs},
    {"EV", "Состояние обмена с устройством", kTagGroupEvents},
    {"EVD", "События устройства", kTagGroupEvents},
    {"CNT", "Счетчик", kTagGroupSystem},
    {"CMD", "Команда", kTagGroupSystem},
    {"", "Неизвестный", kTagGroupOther},
    {"", "Пустой", kTagGroupOther},
}};

// Indexed by group number, so the order has to follow the group constants. Entry 7 is blank and
// gives an empty caption.
const std::array<const char*, 9> kGroupCaptions = {
    "Измерения", "Аналоговые выводы", "Дискретные вводы", "Дискретные выводы", "События", "Системные", "Прочие", "",
    "Дискретные вводы, срабатывание уставок"};

// Device families and their pictures, sorted by family.
const std::array<std::pair<const char*, int>, 5> kDeviceImages = {{
    {"dev", 1},
    {"exp", 12},
    {"plc", 15},
    {"self", 1},
    {"sync", 16},
}};

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Pads on the left with spaces and leaves a longer value whole. Descriptions are sorted as text,
// so " 2" comes before "10", where a bare "2" would come after it.
QString padded(QStringView value, int width)
{
    return value.toString().rightJustified(width, u' ');
}

const QString kSelf = QStringLiteral("self");
const QString kModemPart = QStringLiteral("mdm$0");
const QString kSlotPrefix = QStringLiteral("slot$");

// The codes of the table as texts that every record of a type shares.
const QString& typeCodeText(quint8 typeIndex)
{
    // Built once, on the first call. The array ends before the rows without a code and the access
    // is unchecked, so typeIndex must be below kTagTypeOther; ParseTagName tests this before it
    // calls.
    static const std::array<QString, kTagTypeOther> codes = [] {
        std::array<QString, kTagTypeOther> texts;
        for (size_t i = 0; i < texts.size(); ++i)
            texts[i] = QString::fromLatin1(kTypes[i].code);
        return texts;
    }();
    return codes[typeIndex];
}

// The family prefix and the id by which the device node of a device part is
// looked up (empty: the whole part).
struct TDeviceKey
{
    QString Family;
    QString Id;
};

// "dev$12" gives family "dev" and id "12"; "self" gives family "self" and no id, so the whole part
// is looked up. The modem part "mdm$0" is looked up as "self" within family "mdm". A part without
// "$" gives an empty family, which ownerList does not answer from its cache.
TDeviceKey deviceKey(const QString& devicePart)
{
    if (devicePart == kModemPart)
        return {QStringLiteral("mdm"), kSelf};
    if (devicePart == kSelf)
        return {kSelf, {}};
    const qsizetype dollar = devicePart.indexOf(u'$');
    if (dollar < 0)
        return {};
    return {devicePart.left(dollar), devicePart.mid(dollar + 1)};
}

// The walk of the value name's parts from the last to the first.
class TDescriptionWalk
{
public:
    // The walk writes unit and power straight into the result, which must therefore outlive it.
    // The text is kept apart and is fetched through Description() once the walk has ended.
    explicit TDescriptionWalk(TGeneratedDescription& result) : m_result(result) {}

    // False for a part the rules do not know.
    bool Apply(QStringView part)
    {
        // The length decides first: a single character is a letter code, then a "$" marks a kind
        // with a value, and what remains is a plain word.
        if (part.size() == 1)
            return applyLetter(part.at(0).unicode());
        const qsizetype dollar = part.indexOf(u'$');
        if (dollar >= 0)
            return applyKind(part.left(dollar), part.mid(dollar + 1));
        return applyWord(part);
    }

    // The mode goes in brackets behind the text. For "import\a\e" the walk meets e, a and import,
    // which gives "Энергия", mode "A", then "A+", and so "Энергия (A+)".
    QString Description() const { return m_mode.isEmpty() ? m_d : m_d + QStringLiteral(" (") + m_mode + u')'; }

private:
    // Replaces the text gathered so far, so a quantity letter has to be the last part of the name
    // for the suffixes to survive. Power is left at its default; the letters that need 0 set it
    // themselves.
    void setQuantity(const QString& unit, const QString& description)
    {
        m_result.Unit = unit;
        m_d = description;
    }

    bool applyLetter(char16_t letter)
    {
        switch (letter) {
        case u'a':
            // Sets the mode instead of adding to it, so the sign from "import" or "export" must be
            // met after the letter, which means standing before it in the name.
            m_mode = QStringLiteral("A");
            return true;
        case u'r':
            m_mode = QStringLiteral("R");
            // Works on the unit of a quantity already met: "Вт*ч" becomes "ВАр*ч". With no unit
            // yet there is nothing to replace.
            m_result.Unit.replace(QStringLiteral("Вт"), QStringLiteral("ВАр"));
            return true;
        case u'e':
            setQuantity(QStringLiteral("Вт*ч"), QStringLiteral("Энергия"));
            return true;
        case u'f':
            setQuantity(QStringLiteral("Гц"), QStringLiteral("Частота"));
            m_result.Power = 0;
            return true;
        case u'i':
            setQuantity(QStringLiteral("А"), QStringLiteral("Ток"));
            return true;
        case u'p':
            setQuantity(QStringLiteral("Вт"), QStringLiteral("Мощность"));
            // Remembered for a later "dt$" part, which then calls the value an average.
            m_averaged = true;
            return true;
        case u't':
            setQuantity(QStringLiteral("°"), QStringLiteral("Температура"));
            m_result.Power = 0;
            return true;
        case u'v':
            setQuantity(QStringLiteral("В"), QStringLiteral("Напряжение"));
            return true;
        default:
            return false;
        }
    }

    bool applyWord(QStringView word)
    {
        // Words whose only effect is a fixed text added to the description. "phase" adds nothing
        // but has to be listed: a word that is not known makes the generator give up and show the
        // raw value name.
        static const std::array<std::pair<QLatin1StringView, QString>, 11> appended = {{
            {QLatin1StringView("total"), QStringLiteral(", показание нарастающим итогом")},
            {QLatin1StringView("fix"), QStringLiteral(", показание зафиксированное")},
            {QLatin1StringView("cosfi"), QStringLiteral(" cos fi")},
            {QLatin1StringView("tgfi"), QStringLiteral(" tg fi")},
            {QLatin1StringView("fi"), QStringLiteral("Угол между векторами тока и напряжения")},
            {QLatin1StringView("inside"), QStringLiteral(" в корпусе")},
            {QLatin1StringView("line"), QStringLiteral(" линеное")},
            {QLatin1StringView("phase"), QString()},
            {QLatin1StringView("grid"), QStringLiteral(", энергосистема")},
            {QLatin1StringView("home"), QStringLiteral(", домашняя сеть")},
            {QLatin1StringView("battery"), QStringLiteral(" батареи")},
        }};
        for (const auto& [name, suffix] : appended) {
            if (word == name) {
                m_d += suffix;
                return true;
            }
        }
        if (word == u"import")
            m_mode += u'+';
        else if (word == u"export")
            m_mode += u'-';
        else if (word == u"abs")
            m_mode += QStringLiteral(" абсолютная");
        else if (word == u"appar") {
            m_d += QStringLiteral(" полная");
            // Turns "Вт" into "ВА" and "Вт*ч" into "ВА*ч"; like the letter r, it needs the
            // quantity to have been met before.
            m_result.Unit.replace(QStringLiteral("Вт"), QStringLiteral("ВА"));
        } else if (word == u"soc") {
            m_d += QStringLiteral("Уровень заряда");
            m_result.Unit = QStringLiteral("%");
            m_result.Power = 0;
        } else
            return false;
        return true;
    }

    // Handles a part such as "i$3", split at its first "$" into kind "i" and value "3". Most kinds
    // add to the text, "pin" puts its own text in front, and "value" replaces what was there.
    bool applyKind(QStringView kind, QStringView v)
    {
        if (kind == u"user" || kind == u"virt" || kind == u"logic")
            m_d += QStringLiteral(" Пользовательский №") + v.toString();
        else if (kind == u"r") {
            // Tariff 0 is accepted but not mentioned; the other values are named.
            if (v != u"0")
                m_d += QStringLiteral(" тариф ") + v.toString();
        } else if (kind == u"l")
            return applyLine(v);
        else if (kind == u"i")
            m_d += QStringLiteral(" ввод ") + padded(v, 2);
        else if (kind == u"o")
            m_d += QStringLiteral(" вывод ") + padded(v, 2);
        else if (kind == u"s")
            m_d += QStringLiteral(" статус значения на вводе ") + padded(v, 2);
        else if (kind == u"dt")
            applyInterval(v);
        else if (kind == u"pin") {
            const QString pin = QStringLiteral("контакт ") + padded(v, 2);
            // The contact leads: with "Ток" gathered so far, "pin$12" gives "контакт 12:Ток". With
            // nothing gathered the contact stands alone, without a colon.
            m_d = m_d.isEmpty() ? pin : pin + u':' + m_d;
        } else if (kind == u"value")
            m_d = QStringLiteral("Элемент ") + padded(v, 3);
        else if (kind == u"ch")
            m_d += QStringLiteral(" канала ") + v.toString();
        else
            return false;
        return true;
    }

    // Names the phase or conductor of an "l$" part. A pair of phases may be written either way
    // round, so 12 and 21 read the same. Other numbers, such as 4, and texts that are not numbers
    // return false, and the whole description falls back to the raw name.
    bool applyLine(QStringView v)
    {
        if (v == u"n") {
            m_d += QStringLiteral(" в нулевом проводнике");
            return true;
        }
        if (v == u"d") {
            m_d += QStringLiteral(" дифференциальный (утечки)");
            return true;
        }
        bool isNumber = false;
        const int line = v.toInt(&isNumber);
        if (!isNumber)
            return false;
        switch (line) {
        case 0:
            m_d += QStringLiteral(" по сумме фаз");
            return true;
        case 1:
            m_d += QStringLiteral(" по фазе A");
            return true;
        case 2:
            m_d += QStringLiteral(" по фазе B");
            return true;
        case 3:
            m_d += QStringLiteral(" по фазе C");
            return true;
        case 12:
        case 21:
            m_d += QStringLiteral(" между фазами A и B");
            return true;
        case 13:
        case 31:
            m_d += QStringLiteral(" между фазами A и C");
            return true;
        case 23:
        case 32:
            m_d += QStringLiteral(" между фазами B и C");
            return true;
        default:
            return false;
        }
    }

    // Accepts each value: what is not day, month, year or 60 is shown as a count of minutes, so
    // "dt$15" adds " за 15 мин".
    void applyInterval(QStringView v)
    {
        if (m_averaged)
            m_d += QStringLiteral(" средняя");
        if (v == u"day")
            m_d += QStringLiteral(" за сутки");
        else if (v == u"month")
            m_d += QStringLiteral(" за месяц");
        else if (v == u"year")
            m_d += QStringLiteral(" за год");
        else if (v == u"60") {
            // Holds only when nothing stood between the power and the interval. "dt$60\p" builds
            // "Мощность средняя" and becomes "Энергия за 1 час", while "dt$60\l$1\p" stays a
            // power: "Мощность по фазе A средняя за 1 час".
            if (m_d == QStringLiteral("Мощность средняя"))
                m_d = QStringLiteral("Энергия за 1 час");
            else
                m_d += QStringLiteral(" за 1 час");
        } else
            m_d += QStringLiteral(" за ") + padded(v, 2) + QStringLiteral(" мин");
    }

    TGeneratedDescription& m_result;
    // The text so far, the bracketed mode and the averaging mark build up part by part, so one
    // walk object serves one name.
    QString m_d;
    QString m_mode;
    bool m_averaged = false;
};

} // namespace

quint8 TagTypeIndexFromCode(QStringView code)
{
    // Stops before the rows without a code; otherwise an empty code would match the first of them.
    // An unknown, empty or differently cased code gives kTagTypeOther.
    for (size_t i = 0; i < kTagTypeOther; ++i) {
        if (code == QLatin1String(kTypes[i].code))
            return quint8(i);
    }
    return kTagTypeOther;
}

QString TagTypeCode(int typeIndex)
{
    // An index outside the table gives an empty text instead of a read past its end; the caption,
    // group and group caption lookups below guard their index the same way.
    return typeIndex >= 0 && typeIndex < int(kTypes.size()) ? text(kTypes[size_t(typeIndex)].code) : QString();
}

QString TagTypeCaption(int typeIndex)
{
    return typeIndex >= 0 && typeIndex < int(kTypes.size()) ? text(kTypes[size_t(typeIndex)].caption) : QString();
}

quint8 TagTypeGroup(int typeIndex)
{
    return typeIndex >= 0 && typeIndex < int(kTypes.size()) ? kTypes[size_t(typeIndex)].group : quint8(kTagGroupOther);
}

QString GroupCaption(int group)
{
    return group >= 0 && group < int(kGroupCaptions.size()) ? text(kGroupCaptions[size_t(group)]) : QString();
}

quint8 TagInfoGroupIndex(const TWQTagInfo* record)
{
    if (!record)
        return kTagGroupOther;
    // A discrete input whose name has "\sp\i" in it goes to the set points. The test is on plain
    // text, so a part that merely begins with i, as in "\sp\i$1", also matches. TypeIndex and
    // FullName must be filled in before the call.
    if ((record->TypeIndex == kTagTypeDI || record->TypeIndex == kTagTypeDDI)
        && record->FullName.contains(QStringLiteral("\\sp\\i")))
        return kTagGroupSetPoints;
    return TagTypeGroup(record->TypeIndex);
}

QString TagInfoGroupName(const TWQTagInfo& record)
{
    return GroupCaption(TagInfoGroupIndex(&record));
}

QString TagInfoDescription(const TWQTagInfo& record)
{
    // The user's own text wins over the generated one as soon as it is not empty.
    return record.UserDescription.isEmpty() ? record.Description : record.UserDescription;
}

QString TagInfoUnitText(const TWQTagInfo& record, int extraPower)
{
    // Without a unit neither prefix nor exponent is shown, whatever the power.
    if (record.UnitText().isEmpty())
        return {};
    static const std::array<std::pair<int, const char*>, 21> prefixes = {{
        {24, "И"}, {21, "З"},  {18, "Э"},  {15, "П"},  {12, "Т"},   {9, "Г"},    {6, "М"},
        {3, "к"},  {2, "г"},   {1, "да"},  {0, ""},    {-1, "д"},   {-2, "с"},   {-3, "м"},
        {-6, "мк"}, {-9, "н"}, {-12, "п"}, {-15, "ф"}, {-18, "а"}, {-21, "з"}, {-24, "и"},
    }};
    // The two powers add up, and the sum must match a prefix exactly. With "Вт", 3 gives "кВт" and
    // 0 gives "Вт"; 4 has no prefix and gives "Вт E+4", and -4 gives "Вт E-4", the minus coming
    // from the number itself.
    const int power = extraPower + record.Power;
    for (const auto& [value, prefix] : prefixes) {
        if (value == power)
            return text(prefix) + record.UnitText();
    }
    return record.UnitText() + (power > 0 ? QStringLiteral(" E+") : QStringLiteral(" E")) + QString::number(power);
}

int GroupImageIndex(int group)
{
    // Only the low seven bits choose the picture, so a value with bit 7 set gets the same one as
    // without it. Groups not named here give -1.
    switch (group & 0x7F) {
    case kTagGroupMeasures:
    case kTagGroupAnalogOutputs:
        return 3;
    case kTagGroupDiscreteInputs:
    case kTagGroupDiscreteOutputs:
    case kTagGroupSetPoints:
        return 4;
    case kTagGroupEvents:
        return 5;
    case kTagGroupSystem:
        return 6;
    default:
        return -1;
    }
}

int TagTypeImageIndex(int typeIndex)
{
    const int type = typeIndex & 0x7F;
    // Neighbouring types share a picture: AI and AO (0 and 1) give 7, DI and DO (2 and 3) give 8.
    // From kTagTypeOther on the answer is -1.
    return type < kTagTypeOther ? 7 + type / 2 : -1;
}

int TagInfoImageIndex(const TWQTagInfo& record)
{
    return TagTypeImageIndex(record.TypeIndex);
}

int DeviceImageIndex(const QString& devicePart)
{
    const qsizetype dollar = devicePart.indexOf(u'$');
    const QString family = dollar < 0 ? devicePart : devicePart.left(dollar);
    // Takes the first family that is not below the given one, ignoring case, so the table has to
    // stay sorted. A family that is not listed gets the picture of the next one: "mdm" ends at
    // "plc" and gets 15.
    for (const auto& [name, image] : kDeviceImages) {
        if (QString::compare(family, QLatin1String(name), Qt::CaseInsensitive) <= 0)
            return image;
    }
    // A family after the last one is still a device.
    return kDeviceImages.front().second;
}

namespace {

// The walk over the value name's "\"-separated parts from the last to the
// first, empty ones skipped.
TGeneratedDescription generateDescription(const QString& valueName)
{
    TGeneratedDescription result;
    TDescriptionWalk walk(result);
    const QStringView name(valueName);
    for (qsizetype end = name.size(); end >= 0;) {
        // At end 0 the search would start from -1, which Qt reads as the last character, and the
        // walk would begin again. The explicit -1 ends it after a leading separator or an empty
        // name. For "dt$60\p", end runs 7, 5, -1 and the parts are "p" and "dt$60".
        const qsizetype separator = end == 0 ? -1 : name.lastIndexOf(u'\\', end - 1);
        const QStringView part = name.sliced(separator + 1, end - separator - 1);
        if (!part.isEmpty() && !walk.Apply(part)) {
            // One unknown part discards the gathered text in favour of the raw name. The unit and
            // power set by the parts met before it stay in the result.
            result.Description = valueName;
            return result;
        }
        end = separator;
    }
    result.Description = walk.Description();
    return result;
}

} // namespace

TGeneratedDescription GenerateTagDescription(const QString& valueName)
{
    return generateDescription(valueName);
}

// ---- The record ------------------------------------------------------------

const TWQTagPlace& TWQTagInfo::emptyPlace()
{
    static const TWQTagPlace empty;
    return empty;
}

const TWQTagValueKind& TWQTagInfo::emptyValueKind()
{
    static const TWQTagValueKind empty;
    return empty;
}

TWQTagNameParts TWQTagInfo::NameParts() const
{
    return {DevicePart(), Path(), DeviceCaption(), ValueName(), TypeCode(), UnitText()};
}

// Makes new place and value kind objects instead of changing the present ones, because other
// records of the same load can hold those too.
void TWQTagInfo::SetNameParts(const TWQTagNameParts& parts)
{
    Place = TWQTagPlacePtr(new TWQTagPlace(parts.DevicePart, parts.Path, parts.DeviceCaption));
    ValueKind = TWQTagValueKindPtr(new TWQTagValueKind(parts.ValueName, parts.TypeCode, parts.UnitText));
}

// ---- The list ----------------------------------------------------------------

namespace {

int compareText(const QString& a, const QString& b)
{
    // Records of one device share their device part and path texts (see
    // ParseTagName), so that sorting them mostly compares a pointer.
    if (a.constData() == b.constData() && a.size() == b.size())
        return 0;
    // A case-sensitive comparison by character codes, so the order does not depend on the user's
    // locale.
    return QString::compare(a, b, Qt::CaseSensitive);
}

// The display order: the "self" device first, then device, slot path, group, type, removal mark,
// description and number. Assign relies on it too, since it copies records in this order without
// sorting them again.
int compareDisplay(const TWQTagInfo* a, const TWQTagInfo* b)
{
    // Records of one load share the place of their device's slot path.
    if (a->Place != b->Place) {
        // Two different places can still agree in device and path, because the caption is part of
        // a place as well, so the texts have to be compared here.
        if (const int c = CompareOrdered(a->DevicePart() != kSelf, b->DevicePart() != kSelf))
            return c;
        if (const int c = compareText(a->DevicePart(), b->DevicePart()))
            return c;
        if (const int c = compareText(a->Path(), b->Path()))
            return c;
    }
    if (const int c = CompareOrdered(a->GroupIndex, b->GroupIndex))
        return c;
    if (const int c = CompareOrdered(a->TypeIndex, b->TypeIndex))
        return c;
    if (const int c = CompareOrdered(a->RemovalMark, b->RemovalMark))
        return c;
    // The generated description decides, not the user's text, so a row keeps its position when the
    // user renames the signal.
    if (const int c = compareText(a->Description, b->Description))
        return c;
    // Equal rows keep their signals' order, so that a rebuilt tree shows them
    // where they were.
    return CompareOrdered(a->TagID, b->TagID);
}

// Leaves the device part out on purpose of the search: records of different devices compare equal
// when slot path, value name and type code agree.
int compareParts(const TWQTagInfo* a, const TWQTagInfo* b)
{
    if (const int c = compareText(a->Path(), b->Path()))
        return c;
    if (const int c = compareText(a->ValueName(), b->ValueName()))
        return c;
    return compareText(a->TypeCode(), b->TypeCode());
}

} // namespace

// The list deletes its records through the disposer, and compareDisplay is its base order. The
// other orders are added by index() when a search first needs them.
TWQTagInfoList::TWQTagInfoList() : m_list(TSortedList<TWQTagInfo>::DeleteDisposer(), &compareDisplay)
{
    m_list.SetSearchItem(new TWQTagInfo);
}

TWQTagInfoList::~TWQTagInfoList() = default;

int TWQTagInfoList::index(TIndexKind kind)
{
    int& number = m_indexes[kind];
    // A negative number means that this order has not been made yet. Making it here, on first use,
    // spares a list that is only shown the cost of the extra orders.
    if (number < 0) {
        switch (kind) {
        case kById:
            number = m_list.AddIndex([](const TWQTagInfo* a, const TWQTagInfo* b) {
                return CompareOrdered(a->TagID, b->TagID);
            });
            break;
        case kByName:
            number = m_list.AddIndex(
                [](const TWQTagInfo* a, const TWQTagInfo* b) { return compareText(a->FullName, b->FullName); });
            break;
        case kByParts:
        case kIndexKinds:
            number = m_list.AddIndex(&compareParts);
            break;
        }
    }
    return number;
}

void TWQTagInfoList::Clear()
{
    m_list.Clear();
    // The cached device list belongs to the configuration parsed last. It goes too, or the next
    // load could be answered from another configuration.
    m_cachedFamily.clear();
    m_cachedList = nullptr;
}

void TWQTagInfoList::Assign(const TWQTagInfoList& source, const std::function<bool(const TWQTagInfo&)>& filter)
{
    // The list is emptied before the source is read, so a list must not be assigned to itself.
    // Without a filter every record is copied.
    Clear();
    std::vector<std::unique_ptr<TWQTagInfo>> copies;
    copies.reserve(size_t(source.Count()));
    for (int i = 0; i < source.Count(); ++i) {
        const TWQTagInfo& record = *source.GetItem(i);
        if (filter && !filter(record))
            continue;
        copies.push_back(std::make_unique<TWQTagInfo>(record));
        // The tree node belongs to the window that shows the source, so a copy starts with none.
        copies.back()->Node = nullptr;
    }
    // The source is read in display order and a filter keeps that order, so no sort is needed.
    adoptOrdered(copies);
}

void TWQTagInfoList::Add(TWQTagInfo* record)
{
    // The list's disposer will delete the record, so it must come from new and have no other
    // owner.
    m_list.Add(record);
}

bool TWQTagInfoList::Remove(TWQTagInfo* record)
{
    return m_list.Remove(record, true);
}

// The argument is a place in the order of ids, not an id; FindByID searches for an id. The order
// is sorted before the place is read.
TWQTagInfo* TWQTagInfoList::GetItemByID(int position)
{
    const int byId = index(kById);
    m_list.Sort(false, byId);
    return m_list.GetItem(position, byId);
}

TWQTagInfo* TWQTagInfoList::FindByID(qint32 tagId)
{
    // Each search overwrites its own fields of the shared search item and leaves the rest as they
    // were, which does no harm because each order compares just the fields its search sets.
    m_list.SearchItem()->TagID = tagId;
    return m_list.Find(nullptr, index(kById));
}

TWQTagInfo* TWQTagInfoList::FindByName(const QString& fullName)
{
    m_list.SearchItem()->FullName = fullName;
    return m_list.Find(nullptr, index(kByName));
}

TWQTagInfo* TWQTagInfoList::FindByParts(const QString& path, const QString& valueName, const QString& typeCode)
{
    TWQTagInfo& key = *m_list.SearchItem();
    // The device part stays empty, as compareParts does not look at it.
    key.SetNameParts({.Path = path, .ValueName = valueName, .TypeCode = typeCode});
    return m_list.Find(nullptr, index(kByParts));
}

TWQTagInfo* TWQTagInfoList::FindSimilar(const TWQTagInfo& record)
{
    // Since the device plays no part, this finds the same value in the same slot position even on
    // another device.
    return FindByParts(record.Path(), record.ValueName(), record.TypeCode());
}

TV730TypedDynList* TWQTagInfoList::ownerList(TV730Config& config, const QString& familyPrefix,
                                             const QString& fullName)
{
    // Asks the configuration only when the family changes. An empty family, or a lookup that found
    // no list, is asked again each time.
    if (familyPrefix.isEmpty() || familyPrefix != m_cachedFamily || !m_cachedList) {
        m_cachedFamily = familyPrefix;
        m_cachedList = config.FindListByTag(fullName);
    }
    return m_cachedList;
}

// Gives equal neighbouring texts one buffer, which saves memory and lets compareText stop at its
// pointer test. Only the last text is remembered, which is enough while the signals of a device
// follow each other.
void TWQTagInfoList::share(QString& last, QString& text)
{
    if (text == last)
        text = last;
    else
        last = text;
}

TGeneratedDescription TWQTagInfoList::describe(QStringView name, QString& valueName)
{
    // A load meets each value name of a device type once a device: its
    // description is made once, and every record shares its texts.
    if (m_loading) {
        const auto known = m_descriptions.find(name);
        if (known != m_descriptions.end()) {
            // Handing out the stored key, not a new text, lets the records share the buffer of the
            // value name.
            valueName = known->first;
            return known->second;
        }
    }
    valueName = name.isEmpty() ? QString() : name.toString();
    TGeneratedDescription generated;
    // The hook gets its own int, stored back only on success. If it returns false, the whole
    // result is replaced, so a text or unit it may have written is dropped.
    int power = generated.Power;
    if (LookupTagDescription(valueName, generated.Description, generated.Unit, power))
        generated.Power = power;
    else
        generated = generateDescription(valueName);
    // Kept for the length of a load only, so a hook set or changed between loads takes effect in
    // the next one.
    if (m_loading)
        m_descriptions.emplace(valueName, generated);
    return generated;
}

// Looks the device up afresh, past the cache of ownerList. False when the configuration has no
// list for the name or the list does not hold the device.
bool TWQTagInfoList::holdsDevice(TV730Config& config, const TWQTagInfo& record)
{
    const QString firstPart = record.FullName.section(u'\\', 0, 0);
    const TDeviceKey key = deviceKey(firstPart);
    TV730TypedDynList* list = config.FindListByTag(record.FullName);
    return list && list->FindByName(key.Id.isEmpty() ? firstPart : key.Id);
}

TWQTagPlacePtr TWQTagInfoList::placeOf(QString devicePart, QString path, QString caption)
{
    // Outside a load the record gets a place of its own, and nothing is kept.
    if (!m_loading)
        return TWQTagPlacePtr(new TWQTagPlace(std::move(devicePart), std::move(path), std::move(caption)));
    // Signals of one device and slot come in runs, so comparing with the last place spares most
    // map lookups within a run. It must come before the arguments are moved into the key.
    if (m_lastPlace && m_lastPlace->DevicePart == devicePart && m_lastPlace->Path == path
        && m_lastPlace->DeviceCaption == caption)
        return m_lastPlace;
    std::array<QString, 3> key{std::move(devicePart), std::move(path), std::move(caption)};
    auto known = m_places.find(key);
    if (known == m_places.end())
        known = m_places.emplace(key, TWQTagPlacePtr(new TWQTagPlace(key[0], key[1], key[2]))).first;
    m_lastPlace = known->second;
    return m_lastPlace;
}

TWQTagValueKindPtr TWQTagInfoList::valueKindOf(QString valueName, QString typeCode, QString unitText)
{
    // Shares value kinds in the way placeOf shares places, but without remembering the last one.
    if (!m_loading)
        return TWQTagValueKindPtr(
            new TWQTagValueKind(std::move(valueName), std::move(typeCode), std::move(unitText)));
    std::array<QString, 3> key{std::move(valueName), std::move(typeCode), std::move(unitText)};
    auto known = m_valueKinds.find(key);
    if (known == m_valueKinds.end())
        known = m_valueKinds.emplace(key, TWQTagValueKindPtr(new TWQTagValueKind(key[0], key[1], key[2]))).first;
    return known->second;
}

// Needs FullName and fills in what follows from it. "dev$3\slot$1\dt$60\p\AI" gives type AI,
// device "dev$3", path "slot$01" and value name "dt$60\p", and the caption gains the line "Слот
// 1". Without a configuration no device is looked up, and only the modem gets a device caption.
void TWQTagInfoList::ParseTagName(TV730Config* config, TWQTagInfo& record)
{
    // The name is walked in place, without splitting it into a list: a load
    // parses every signal of the configuration.
    const QString& fullName = record.FullName;
    // Without a separator lastIndexOf gives -1 and typeAt is 0, so the whole name is taken as the
    // type code and device, path and value name stay empty.
    const qsizetype typeAt = fullName.lastIndexOf(u'\\') + 1;
    record.TypeIndex = TagTypeIndexFromCode(QStringView(fullName).sliced(typeAt));
    // A code outside the table keeps its own text, so the record still shows what the name said.
    QString typeCode = record.TypeIndex < kTagTypeOther ? typeCodeText(record.TypeIndex) : fullName.sliced(typeAt);
    // Reads TypeIndex and FullName, so it has to follow the line that sets the type. The choice of
    // the unit below depends on it.
    record.GroupIndex = TagInfoGroupIndex(&record);

    QString devicePart;
    QString caption;
    QString path;
    // The parts before the type code; none for a name without a separator.
    QStringView working = typeAt == 0 ? QStringView() : QStringView(fullName).first(typeAt - 1);
    const qsizetype firstEnd = working.indexOf(u'\\');
    const QStringView firstView = firstEnd < 0 ? working : working.first(firstEnd);
    const bool modem = typeAt > 0 && firstView == kModemPart;
    // Signals come grouped by device: the part's text is made once a device.
    QString firstPart;
    if (typeAt > 0) {
        if (!m_sharedFirstPart.isNull() && firstView == m_sharedFirstPart)
            firstPart = m_sharedFirstPart;
        else
            firstPart = m_sharedFirstPart = firstView.toString();
    }
    // A modem signal is filed under "self", but "mdm$0" is not cut off as other device parts are,
    // so it remains at the front of the value name.
    if (modem)
        devicePart = kSelf;
    else if (typeAt > 0) {
        devicePart = firstPart;
        // "dev$3\EV" leaves nothing here: the value name is empty, and the description later falls
        // back to the type's caption.
        working = firstEnd < 0 ? QStringView() : working.sliced(firstEnd + 1);
    }

    // The remembered caption counts only during a load; a single parse looks the device up again
    // and so sees its present description.
    if (config && m_loading && !m_captionPart.isNull() && firstPart == m_captionPart)
        caption = m_caption;
    else if (config) {
        const TDeviceKey key = deviceKey(firstPart);
        TV730TypedDynList* list = ownerList(*config, key.Family, record.FullName);
        const TV730TypedDynListNode* node =
            list ? list->FindByName(key.Id.isEmpty() ? devicePart : key.Id) : nullptr;
        if (node)
            caption = node->Description();
        else if (modem)
            caption = QStringLiteral("GSM-модем");
        else
            caption = QStringLiteral("Неизвестное устройство ") + devicePart;
        // Signals come grouped by device: a load looks each one up once.
        m_captionPart = firstPart;
        // Captions of unknown devices are remembered too, so a missing device is also looked up
        // once per run of its signals.
        m_caption = caption;
    } else if (modem)
        caption = QStringLiteral("GSM-модем");

    // The slot parts lead what is left of the name.
    qsizetype slotsLength = 0;
    // Only measures the leading slot parts, separators included: "slot$1\slot$2\p" gives 14. A
    // slot part that ends the name has no separator after it, and then all that is left belongs to
    // the slots.
    for (QStringView rest = working; rest.startsWith(kSlotPrefix);) {
        const qsizetype partEnd = rest.indexOf(u'\\');
        if (partEnd < 0) {
            slotsLength = working.size();
            break;
        }
        slotsLength += partEnd + 1;
        rest = rest.sliced(partEnd + 1);
    }
    const QStringView slotParts = working.first(slotsLength);
    // The path follows from the slot text alone, but the caption is built on the device's, so both
    // must agree before the stored pair is used.
    if (m_loading && !slotParts.isEmpty() && slotParts == m_slotsText && caption == m_slotsBase) {
        // The device's next signal in the same slot: its path and caption.
        path = m_slotsPath;
        caption = m_slotsCaption;
        working = working.sliced(slotsLength);
    } else {
        const QString base = caption;
        // Each slot adds a line to the caption and a part to the path, and is cut from the name;
        // what remains is the value name.
        while (working.startsWith(kSlotPrefix)) {
            const qsizetype partEnd = working.indexOf(u'\\');
            const QStringView number = (partEnd < 0 ? working : working.first(partEnd)).sliced(kSlotPrefix.size());
            caption += QStringLiteral("\nСлот ");
            caption += number;
            path += u'\\' + kSlotPrefix;
            // One-digit numbers are padded in the path, so that as text "slot$02" sorts before
            // "slot$10". The caption keeps the number as written.
            if (number.size() == 1)
                path += u'0';
            path += number;
            working = partEnd < 0 ? QStringView() : working.sliced(partEnd + 1);
        }
        // Each slot part was added with a separator in front, so the first of them is removed.
        if (!path.isEmpty())
            path.remove(0, 1);
        if (m_loading && !slotParts.isEmpty()) {
            m_slotsText = slotParts.toString();
            m_slotsBase = base;
            m_slotsPath = path;
            m_slotsCaption = caption;
        }
    }
    // The texts are shared before they move into the place, so places that differ in one text
    // still share the buffers of the others.
    share(m_sharedDevicePart, devicePart);
    share(m_sharedPath, path);
    share(m_sharedCaption, caption);
    record.Place = placeOf(std::move(devicePart), std::move(path), std::move(caption));

    // Null when empty, as a join of no parts is.
    QString valueName;
    const TGeneratedDescription generated = describe(working, valueName);

    QString unitText;
    record.Power = 0;
    record.Description = generated.Description;
    // Only measures and analog outputs keep a unit and power; elsewhere the unit is empty and the
    // power 0. System signals get the type's caption behind their description, as in "X: Счетчик",
    // and events get it only when they have no description.
    switch (record.GroupIndex) {
    case kTagGroupMeasures:
    case kTagGroupAnalogOutputs:
        unitText = generated.Unit;
        record.Power = generated.Unit.isEmpty() ? 0 : qint8(generated.Power);
        break;
    case kTagGroupSystem:
        record.Description = record.Description.isEmpty()
                                 ? TagTypeCaption(record.TypeIndex)
                                 : record.Description + QStringLiteral(": ") + TagTypeCaption(record.TypeIndex);
        break;
    case kTagGroupEvents:
        if (record.Description.isEmpty())
            record.Description = TagTypeCaption(record.TypeIndex);
        break;
    default:
        break;
    }
    // Waits for the switch above, which decides the unit text.
    record.ValueKind = valueKindOf(std::move(valueName), std::move(typeCode), std::move(unitText));
    // Comes last, so that the hook gets a record with all its parts filled in.
    AssignTagValueFormatter(record);
}

void TWQTagInfoList::endLoad()
{
    // Drops what is valid for one load only. The records hold their places and value kinds through
    // their own pointers, so emptying the maps takes nothing from them. The m_shared texts may
    // stay, as they are compared by content before use.
    m_loading = false;
    m_captionPart = QString();
    m_cachedFamily.clear();
    m_cachedList = nullptr;
    m_descriptions.clear();
    m_slotsText = QString();
    m_places.clear();
    m_valueKinds.clear();
    m_lastPlace.reset();
}

void TWQTagInfoList::adoptInDisplayOrder(std::vector<std::unique_ptr<TWQTagInfo>>& records)
{
    // Sorted here with the comparison called directly: through the list's
    // type-erased comparison the sort cost as much as a third of the parse.
    std::sort(records.begin(), records.end(),
              [](const auto& a, const auto& b) { return compareDisplay(a.get(), b.get()) < 0; });
    adoptOrdered(records);
}

// Expects records already in display order, and its callers have cleared the list beforehand.
void TWQTagInfoList::adoptOrdered(std::vector<std::unique_ptr<TWQTagInfo>>& records)
{
    std::vector<TWQTagInfo*> ordered;
    ordered.reserve(records.size());
    for (const std::unique_ptr<TWQTagInfo>& record : records)
        ordered.push_back(record.get());
    m_list.AddOrdered(ordered);
    // The vector lets go only after AddOrdered has returned, so each record has an owner until the
    // list has it; release cannot fail halfway.
    for (std::unique_ptr<TWQTagInfo>& record : records)
        record.release();
    records.clear();
}

bool TWQTagInfoList::LoadFromConfig(TV730Config& config, bool collectedOnly)
{
    Clear();
    TV730TagList* tags = config.GetTagList();
    TV730TagExtInfoList* extInfo = tags->GetExtInfo();
    const int count = tags->GetCount();
    m_loading = true;
    // Ends the load on every way out, an exception included; otherwise later single parses would
    // keep using the load's caches.
    const auto done = qScopeGuard([this] { endLoad(); });
    std::vector<std::unique_ptr<TWQTagInfo>> records;
    records.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const TV730Tag* tag = tags->GetTag(i);
        if (collectedOnly && !tag->GetEnabled())
            continue;
        auto record = std::make_unique<TWQTagInfo>();
        record->FullName = tag->Name();
        record->TagID = tag->Number();
        record->RemovalMark = tag->RemovalMark() ? 1 : 0;
        if (const TV730TagExtInfo* texts = extInfo->Find(tag->Number())) {
            record->UserDescription = texts->Name;
            record->DefaultValue = texts->Val;
        }
        ParseTagName(&config, *record);
        // A load of collected signals leaves all records unticked, since being switched on is what
        // brought them in. A full load ticks the signals that are switched on.
        record->CheckState = collectedOnly || !tag->GetEnabled() ? kTagUnchecked : kTagChecked;
        // The signal at the very end of the list is left out when the configuration does not hold
        // its device. The position is that in the whole signal list, so when a collected load
        // skips a switched-off last signal, no other is tested in its place.
        if (i == count - 1 && !holdsDevice(config, *record))
            continue;
        records.push_back(std::move(record));
    }
    adoptInDisplayOrder(records);
    return true;
}

// Loads from a set of names. The configuration may be null and serves only for the user's texts
// and default values; names it does not know are loaded all the same.
bool TWQTagInfoList::LoadFromTagsSet(TV730Config* config, const TV730TagsSet& set)
{
    Clear();
    TV730TagList* tags = config ? config->GetTagList() : nullptr;
    TV730TagExtInfoList* extInfo = tags ? tags->GetExtInfo() : nullptr;
    m_loading = true;
    const auto done = qScopeGuard([this] { endLoad(); });
    std::vector<std::unique_ptr<TWQTagInfo>> records;
    records.reserve(size_t(set.GetCount()));
    for (int i = 0; i < set.GetCount(); ++i) {
        const TV730SimpleTag* entry = set.GetItem(i);
        auto record = std::make_unique<TWQTagInfo>();
        record->FullName = entry->Name();
        // Numbered by position in the set, from 1, and not by the signal's number in the
        // configuration; the extra texts below are still looked up by the latter.
        record->TagID = i + 1;
        record->RemovalMark = entry->RemovalMark() ? 1 : 0;
        // The signal list is reconciled once above, not once per name.
        if (const TV730Tag* tag = tags ? tags->FindTag(entry->Name()) : nullptr) {
            record->UserDescription = extInfo->GetName(tag->Number());
            record->DefaultValue = extInfo->GetVal(tag->Number());
        }
        // A description carried by the set overrides the one from the configuration.
        if (!entry->Description().isEmpty())
            record->UserDescription = entry->Description();
        // Parsed without the configuration, so devices other than the modem get no caption of
        // their own, only the slot lines.
        ParseTagName(nullptr, *record);
        record->CheckState = entry->State();
        records.push_back(std::move(record));
    }
    adoptInDisplayOrder(records);
    return true;
}

// Makes one record by the rules of a collected load and leaves it outside the list, owned by the
// caller. Null for a signal that is unknown or switched off.
std::unique_ptr<TWQTagInfo> TWQTagInfoList::DescribeSignal(TV730Config& config, const QString& fullName)
{
    TV730TagList* tags = config.GetTagList();
    const TV730Tag* tag = tags->FindTag(fullName);
    if (!tag || !tag->GetEnabled())
        return nullptr;
    TV730TagExtInfoList* extInfo = tags->GetExtInfo();
    auto record = std::make_unique<TWQTagInfo>();
    record->FullName = tag->Name();
    record->TagID = tag->Number();
    record->RemovalMark = tag->RemovalMark() ? 1 : 0;
    record->UserDescription = extInfo->GetName(tag->Number());
    record->DefaultValue = extInfo->GetVal(tag->Number());
    ParseTagName(&config, *record);
    record->CheckState = kTagUnchecked;
    const int count = tags->GetCount();
    // The same rule as in LoadFromConfig: the last signal counts only if its device is there.
    // Comparing pointers tells whether the signal found is that last one.
    if (count > 0 && tags->GetTag(count - 1) == tag && !holdsDevice(config, *record))
        return nullptr;
    return record;
}
