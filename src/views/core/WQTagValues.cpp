/*
 * Turns signal values into a display text and a state, which GetTagStateColor maps to a colour.
 * FormatTagValue routes EV and EVD records to the event formatters, which take their texts from
 * the lists file, and other records to the formatter that ChooseTagValueFormatter picks by group,
 * type and value name, or to the plain number. Each formatter sets both state and text on every
 * path, so callers need not preset them. InstallTagValueHooks publishes the description look-up
 * and the formatter choice through global function pointers.
 */
#include "WQTagValues.h"

#include "FloatFormat.h"
#include "Globalv.h"
#include "WQListsFile.h"
#include "WQTagInfoList.h"

#include <QHash>
#include <QStringList>

#include <cmath>
#include <initializer_list>
#include <map>
#include <mutex>

namespace {

// The whole part, clamped to the 64-bit range (0 for not-a-number).
qint64 wholePart(double v)
{
    if (std::isnan(v))
        return 0;
    // Just below 2^63 (about 9.223e18): converting a double outside the 64-bit range to an integer
    // is undefined, so larger values, infinities included, are clamped before the cast.
    constexpr double kLimit = 9.2e18;
    if (v >= kLimit)
        return qint64(kLimit);
    if (v <= -kLimit)
        return -qint64(kLimit);
    return qint64(std::trunc(v));
}

QString numberText(double v)
{
    return FloatToDisplayText(v);
}

// The text for a value that no case covers: the number itself in ExclusiveMode, else only a
// question mark.
QString questionMark(double v)
{
    return ExclusiveMode ? numberText(v) : QStringLiteral("?");
}

// One phrase of a caseText table. Text points at a string literal, which outlives the temporary
// list; State may be left out for a normal phrase.
struct TCase
{
    qint64 Value;
    const char16_t* Text;
    int State = kTagStateNormal;
};

// The text of the case of the whole part, else the question-mark rule.
void caseText(const TWQDataItem& item, std::initializer_list<TCase> cases, int& state, QString& text)
{
    // Only the whole part is compared, so 1.7 takes the case of 1, while -0.5 and not-a-number
    // take the case of 0.
    const qint64 n = wholePart(item.Value);
    for (const TCase& c : cases) {
        if (c.Value == n) {
            state = c.State;
            text = QString::fromUtf16(c.Text);
            return;
        }
    }
    state = kTagStateNormal;
    text = questionMark(item.Value);
}

// The offset in brackets to append to an event text, or nothing. The second test is on the rounded
// text: 0.0004 is not zero, but FloatToText3 makes it "0", so it is left out too.
QString offsetText(double seconds)
{
    if (std::isnan(seconds) || seconds == 0)
        return {};
    const QString t = FloatToText3(seconds);
    return t == u"0" ? QString() : QStringLiteral(" (смещение ") + t + QStringLiteral(" c)");
}

using TFormatterTable = QHash<QString, TTagItemFormatter>;

// Lower-cases the names because lookUp lower-cases the name it seeks; a key stored otherwise would
// not be found. Of two equal names the later entry replaces the earlier.
TFormatterTable makeTable(std::initializer_list<std::pair<const char16_t*, TTagItemFormatter>> entries)
{
    TFormatterTable table;
    for (const auto& [name, formatter] : entries)
        table.insert(QString::fromUtf16(name).toLower(), formatter);
    return table;
}

// For the groups that are not discrete inputs, discrete outputs or set points. A name may stand in
// both tables with different meanings: GSM\RSSI is a level in dBm here and low or normal in
// discreteTable.
const TFormatterTable& analogTable()
{
    static const TFormatterTable table = makeTable({
        {u"GPRS\\CGREG", &FormatRegistrationState},
        {u"GSM\\CREG", &FormatRegistrationState},
        {u"GSM\\RSSI", &FormatSignalLevel},
        {u"GSM\\IMSI", &FormatImsi},
        {u"SrvTSErrorCode", &FormatTimeSourceError},
        {u"SrvTSCurrentTime", &FormatEmptyValue},
        {u"GPRS\\SimN", &FormatSimNumber},
        {u"SPD", &FormatOffOnDotted},
        {u"TuMode", &FormatTuMode},
    });
    return table;
}

const TFormatterTable& discreteTable()
{
    static const TFormatterTable table = makeTable({
        {u"GSM\\RSSI", &FormatLowNormal},
        {u"GPRS\\State", &FormatConnectedState},
        {u"dt\\hi", &FormatNoYesAlarm},
        {u"ErrorCfg", &FormatNoYesAlarm},
        {u"ExtDisc\\fail", &FormatNoYesAlarm},
        {u"DBFSRO\\fail", &FormatNoYesAlarm},
        {u"EnableControl", &FormatForbiddenAllowed},
        {u"Disable", &FormatNoYes},
        {u"online", &FormatNoYes},
        {u"TagBank", &FormatTagBankMode},
    });
    return table;
}

// Null when the table lacks the name, which lets ChooseTagValueFormatter go on to its next rule.
TTagItemFormatter lookUp(const TFormatterTable& table, const QString& valueName)
{
    return table.value(valueName.toLower(), nullptr);
}

} // namespace

// States 1 to 3 index the colours 0 to 2; any other state, the normal one included, keeps the
// caller's colour.
TRGBColor GetTagStateColor(int state, TRGBColor defaultColor)
{
    return state >= 1 && state <= 3 ? TagStateColors[size_t(state - 1)] : defaultColor;
}

QString FloatToText3(double value)
{
    // Below 1e15 the product with 1000 stays under 1e18 and fits 64 bits; larger and non-finite
    // values take the ordinary number text.
    if (!std::isfinite(value) || std::fabs(value) >= 1e15)
        return numberText(value);
    const qint64 thousandths = std::llround(value * 1000);  // half away from zero
    if (thousandths == 0)
        return QStringLiteral("0");
    const qint64 magnitude = thousandths < 0 ? -thousandths : thousandths;
    QString text = QString::number(magnitude / 1000);
    QString fraction = QStringLiteral("%1").arg(magnitude % 1000, 3, 10, QLatin1Char('0'));
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    if (!fraction.isEmpty())
        text += DisplayDecimalSeparator + fraction;
    return thousandths < 0 ? u'-' + text : text;
}

// Reads the state from the first character of a list description and removes that one mark:
// "!Text" gives "Text" as a warning, "*Text" gives it as an alarm. Without a mark the description
// is returned whole, as normal.
QString StripStatusMark(const QString& description, int& state)
{
    state = kTagStateNormal;
    if (description.startsWith(u'!'))
        state = kTagStateWarning;
    else if (description.startsWith(u'*'))
        state = kTagStateAlarm;
    return state == kTagStateNormal ? description : description.mid(1);
}

void FormatRegistrationState(const TWQDataItem& item, int& state, QString& text)
{
    const qint64 n = wholePart(item.Value);
    static const QHash<qint64, std::pair<QString, int>> phrases{
        {-1, {QStringLiteral("Не определено"), kTagStateNoData}},
        {0, {QStringLiteral("Нет регистрации."), kTagStateNormal}},
        {1, {QStringLiteral("Есть регистрация (домашняя сеть)."), kTagStateNormal}},
        {2, {QStringLiteral("Нет регистрации (идет поиск оператора)."), kTagStateNormal}},
        {3, {QStringLiteral("Нет регистрации (отказано оператором)."), kTagStateAlarm}},
        {4, {QStringLiteral("Не известно."), kTagStateNormal}},
        {5, {QStringLiteral("Есть регистрация (роуминг)."), kTagStateWarning}},
    };
    const auto it = phrases.constFind(n);
    // A number without a phrase is still shown, so 7 gives "состояние 7" in the normal state.
    if (it == phrases.constEnd()) {
        state = kTagStateNormal;
        text = QStringLiteral("состояние ") + numberText(item.Value);
        return;
    }
    state = it->second;
    // The known phrases are quoted after their number; from 2 up, two blanks follow the colon
    // instead of one.
    text = QString::number(n) + (n >= 2 ? QStringLiteral(":  \"") : QStringLiteral(": \"")) + it->first + u'"';
}

void FormatSignalLevel(const TWQDataItem& item, int& state, QString& text)
{
    const qint64 n = wholePart(item.Value);
    state = kTagStateNormal;
    // 99 must be tested before the range above 30, which would otherwise take it for a strong
    // signal.
    if (n == 99) {
        state = kTagStateNoData;
        text = QStringLiteral("нет данных");
    } else if (n > 30) {
        text = QString::number(n) + QStringLiteral(" ( >= -51 дБм)");
    } else {
        // Each step is 2 dBm from -113: 0 gives -113 and 30 gives -53. The next step, 31, would be
        // -51, the bound shown for all higher values.
        text = QString::number(n) + QStringLiteral(" (") + QString::number(2 * n - 113) + QStringLiteral(" дБм)");
    }
}

void FormatImsi(const TWQDataItem& item, int& state, QString& text)
{
    state = kTagStateNormal;
    // Printed as a whole number: an IMSI has at most 15 digits, below 2^53, so the double holds it
    // exactly. A negative value gives an empty text unless ExclusiveMode is on.
    text = item.Value >= 0 || ExclusiveMode ? QString::number(wholePart(item.Value)) : QString();
}

void FormatTimeSourceError(const TWQDataItem& item, int& state, QString& text)
{
    const qint64 n = wholePart(item.Value);
    state = n == -1 ? kTagStateWarning : kTagStateNormal;
    text = n == -1  ? QStringLiteral("УТВ отсутствует")
           : n == 0 ? QStringLiteral("OK")
                    : QString::number(n);
}

// For a signal whose value is not to be shown: SrvTSCurrentTime gets an empty text instead of
// falling back to its number.
void FormatEmptyValue(const TWQDataItem&, int& state, QString& text)
{
    state = kTagStateNormal;
    text.clear();
}

void FormatSimNumber(const TWQDataItem& item, int& state, QString& text)
{
    const qint64 n = wholePart(item.Value);
    state = kTagStateNormal;
    if (n == 1 || n == 2) {
        text = QString::number(n);
    } else if (item.Value < 0) {
        state = kTagStateNoData;
        text = QStringLiteral("нет данных");
    } else if (item.Value == 0) {
        state = kTagStateWarning;
        text = QStringLiteral("нет SIM-карты");
    } else {
        state = kTagStateWarning;
        text = ExclusiveMode ? numberText(item.Value) : QString();
    }
}

// Here 0 has no phrase and follows the question-mark rule; FormatOnOffCommandValue has the same 1
// and 2 but gives 0 a text of its own.
void FormatOffOnDotted(const TWQDataItem& item, int& state, QString& text)
{
    caseText(item, {{1, u"Выкл."}, {2, u"Вкл."}}, state, text);
}

void FormatTuMode(const TWQDataItem& item, int& state, QString& text)
{
    caseText(item, {{1, u"Дистанционный"}, {2, u"Местный"}, {3, u"Ручной"}}, state, text);
}

void FormatLowNormal(const TWQDataItem& item, int& state, QString& text)
{
    caseText(item, {{0, u"низкий", kTagStateWarning}, {1, u"нормальный"}}, state, text);
}

void FormatConnectedState(const TWQDataItem& item, int& state, QString& text)
{
    caseText(item, {{0, u"не подключен"}, {1, u"подключен"}}, state, text);
}

void FormatNoYesAlarm(const TWQDataItem& item, int& state, QString& text)
{
    caseText(item, {{0, u"нет"}, {1, u"да", kTagStateAlarm}}, state, text);
}

void FormatForbiddenAllowed(const TWQDataItem& item, int& state, QString& text)
{
    caseText(item, {{0, u"запрещено"}, {1, u"разрешено"}}, state, text);
}

void FormatNoYes(const TWQDataItem& item, int& state, QString& text)
{
    caseText(item, {{0, u"нет"}, {1, u"да"}}, state, text);
}

// The number is always shown and only -2, -1 and 0 get a phrase after it, so 5 stays a bare
// number.
void FormatTagBankMode(const TWQDataItem& item, int& state, QString& text)
{
    const qint64 n = wholePart(item.Value);
    state = kTagStateNormal;
    text = numberText(item.Value);
    if (n == -2)
        text += QStringLiteral(", по расписанию.");
    else if (n == -1)
        text += QStringLiteral(", включить всё.");
    else if (n == 0)
        text += QStringLiteral(", выключить всё.");
}

// Counts 1 as off and 2 as on, unlike FormatOnOffValue, where 0 is off and 1 is on; exchanging the
// two would show an "on" signal as off.
void FormatOnOffCommandValue(const TWQDataItem& item, int& state, QString& text)
{
    caseText(item, {{0, u">>"}, {1, u"Выкл"}, {2, u"Вкл"}}, state, text);
}

void FormatTuStateValue(const TWQDataItem& item, int& state, QString& text)
{
    caseText(item,
             {{0, u"Неопределенное состояние (нет команды)"},
              {1, u"Выкл"},
              {2, u"Вкл"},
              {3, u"Запрещенное состояние", kTagStateAlarm}},
             state, text);
}

void FormatSetpointState(const TWQDataItem& item, int& state, QString& text)
{
    // Any whole part other than 0 counts as beyond the limit, negative ones too; 0.9 still reads
    // as within it.
    const bool beyond = wholePart(item.Value) != 0;
    state = beyond ? kTagStateWarning : kTagStateNormal;
    text = numberText(item.Value) + (beyond ? QStringLiteral(", выход за уставку") : QStringLiteral(", нет"));
}

void FormatOnOffValue(const TWQDataItem& item, int& state, QString& text)
{
    caseText(item, {{0, u"Выкл"}, {1, u"Вкл"}}, state, text);
}

void FormatSensorStatus(const TWQDataItem& item, int& state, QString& text)
{
    // Only an exact 0 is good. A fraction such as 0.4 passes this test and is reported below as an
    // unknown status with its whole part, 0.
    if (item.Value == 0) {
        state = kTagStateNormal;
        text = QStringLiteral("OK");
        return;
    }
    static const QHash<qint64, QString> statuses{
        {61440, QStringLiteral("Значение неверно")},
        {61446, QStringLiteral("Данные не готовы")},
        {61447, QStringLiteral("Датчик отключен")},
        {61448, QStringLiteral("Велика температура свободных концов ТП")},
        {61449, QStringLiteral("Мала температура свободных концов ТП")},
        {61450, QStringLiteral("Измеренное значение слишком велико")},
        {61451, QStringLiteral("Измеренное значение слишком мало")},
        {61452, QStringLiteral("Короткое замыкание датчика")},
        {61453, QStringLiteral("Обрыв датчика")},
        {61454, QStringLiteral("Отсутствие связи с АЦП")},
        {61455, QStringLiteral("Некорректные калибровочные коэффициенты")},
    };
    const qint64 n = wholePart(item.Value);
    state = kTagStateWarning;
    // A status outside the table is shown in hexadecimal, so 61456 ends in 0xf010; it is a warning
    // like the known ones.
    text = statuses.value(n, QStringLiteral("Неизвесный статус 0x") + QString::number(quint32(n), 16));
}

// The rules run from the most exact to the loosest: the whole name in the group's table, then the
// type, then a part of the name. Table names ignore case, the name parts do not. Null means that
// the value is shown as a plain number.
TTagItemFormatter ChooseTagValueFormatter(const TWQTagInfo& record)
{
    const QString& name = record.ValueName();
    const quint8 group = record.GroupIndex;
    if (group == kTagGroupDiscreteInputs || group == kTagGroupDiscreteOutputs || group == kTagGroupSetPoints) {
        if (TTagItemFormatter found = lookUp(discreteTable(), name))
            return found;
        if (record.TypeIndex == kTagTypeDDI)
            return &FormatOnOffCommandValue;
        if (record.TypeIndex == kTagTypeDDO)
            return &FormatTuStateValue;
        // Must come before the parts below: "sp\i$" itself contains "i$", so the loop would
        // otherwise show set-point states as on and off.
        if (name.contains(QStringLiteral("sp\\i$")))
            return &FormatSetpointState;
        for (const char16_t* part : {u"pin$", u"value$", u"i$", u"o$"}) {
            if (name.contains(QString::fromUtf16(part)))
                return &FormatOnOffValue;
        }
        return nullptr;
    }
    if (TTagItemFormatter found = lookUp(analogTable(), name))
        return found;
    // Only measures are tested for this prefix; in other groups a name starting with "s$" keeps
    // the plain number.
    if (group == kTagGroupMeasures && name.startsWith(QStringLiteral("s$")))
        return &FormatSensorStatus;
    return nullptr;
}

void AssignTagValueFormatterByTables(TWQTagInfo& record)
{
    const TTagItemFormatter formatter = ChooseTagValueFormatter(record);
    if (!formatter) {
        record.ValueFormatter = nullptr;
        return;
    }
    // One text formatter per table formatter, shared by every record.
    static std::mutex guard;
    // Keyed by the function pointer. A map does not move its entries, so the reference below stays
    // valid when others are added; the lock covers both filling an entry and copying it into the
    // record.
    static std::map<TTagItemFormatter, TTagValueFormatter> made;
    const std::lock_guard lock(guard);
    TTagValueFormatter& shared = made[formatter];
    if (!shared) {
        // Wraps an item formatter for callers that have only a value and want only text: the state
        // is dropped, and a value that does not convert to a number reads as 0.
        shared = [formatter](const QVariant& value) {
            TWQDataItem item;
            item.Value = item.Value2 = value.toDouble();
            int state = kTagStateNormal;
            QString text;
            formatter(item, state, text);
            return text;
        };
    }
    record.ValueFormatter = shared;
}

void FormatTagValue(const TWQTagInfo& record, const TWQDataItem& item, int& state, QString& text)
{
    // Events are handled before the slot is looked at, because their texts also need the item's
    // Code and Text, which a formatter made from a bare value cannot see.
    if (record.TypeIndex == kTagTypeEV) {
        FormatEventValue(item, state, text);
        return;
    }
    if (record.TypeIndex == kTagTypeEVD) {
        FormatEventDValue(item, state, text);
        return;
    }
    // The record's slot carries text only; the state needs the formatter
    // itself, chosen again by the same rule.
    if (const TTagItemFormatter formatter = record.ValueFormatter ? ChooseTagValueFormatter(record) : nullptr) {
        formatter(item, state, text);
        return;
    }
    state = kTagStateNormal;
    text = numberText(item.Value);
}

// Formats a bare number through a temporary item. Code stays 0, so for an EV record the number
// itself serves as the event code, while an EVD record, whose code is read from Code alone, gives
// an empty text.
void FormatTagNumber(const TWQTagInfo& record, int& state, QString& text, double number)
{
    TWQDataItem item;
    item.Value = item.Value2 = number;
    FormatTagValue(record, item, state, text);
}

void FormatEventCode(qint32 code, int& state, QString& text)
{
    // The key is the code's unsigned hexadecimal form, as the list section is keyed: 4064 is
    // sought as "FE0", and -1 as "FFFFFFFF".
    const QString key = QString::number(quint32(code), 16).toUpper();
    QString description;
    if (FindWQListValue(TWQListSection::EVDescs, key, description)) {
        text = StripStatusMark(description, state);
        return;
    }
    state = kTagStateNormal;
    text = QStringLiteral("Состояние 0x") + key;
}

void FormatEventValue(const TWQDataItem& item, int& state, QString& text)
{
    // A non-zero Code decides the event. Otherwise the code is in Value, and Value2 carries a
    // detail of it: a slot number or a time offset.
    if (item.Code != 0) {
        FormatEventCode(item.Code, state, text);
    } else {
        const qint64 c = wholePart(item.Value);
        FormatEventCode(qint32(c), state, text);
        // Value2 is not-a-number unless it was set, and that fails this comparison, so an event
        // without a slot gets no prefix. With code 0xC003 and Value2 2 the text starts with "Слот
        // 2: ".
        if (c >= 0xC001 && c <= 0xC0FF && item.Value2 > 0)
            text = QStringLiteral("Слот ") + QString::number(wholePart(item.Value2)) + QStringLiteral(": ") + text;
        if (c == 4064 || c == 4065)
            text += offsetText(item.Value2);
    }
    // Added with no separator, unlike FormatEventDValue, which puts a colon and a blank before it.
    text += item.Text;
}

void FormatEventDCode(qint32 code, int& state, QString& text)
{
    state = kTagStateNormal;
    if (code == 0) {
        text.clear();
        return;
    }
    // Decimal here, while FormatEventCode uses hexadecimal: the two list sections are keyed
    // differently.
    const QString key = QString::number(code);
    QString description;
    if (FindWQListValue(TWQListSection::EVDDescs, key, description))
        text = StripStatusMark(description, state);
    else
        text = QStringLiteral("Событие ") + key;
}

void FormatEventDValue(const TWQDataItem& item, int& state, QString& text)
{
    // The text of a configuration change is already a full sentence (see ChangeLogSentence), so it
    // replaces the event's description instead of following it.
    if (item.Code == 1004 && !item.Text.isEmpty()) {
        state = kTagStateNormal;
        text = item.Text;
        return;
    }
    FormatEventDCode(item.Code, state, text);
    // These events carry their offset in Value, not in Value2 as the EV events do; an offset of 0
    // adds nothing.
    if (item.Code == 1008 || item.Code == 1009 || item.Code == 2006 || item.Code == 2007)
        text += offsetText(item.Value);
    if (!item.Text.isEmpty())
        text += QStringLiteral(": ") + item.Text;
}

// Splits a list entry such as "Давление|кПа|x|3" into description, unit and power 3. When the name
// is not listed, the outputs are left as they were.
bool LookupTagDescriptionInList(const QString& valueName, QString& description, QString& unit, int& power)
{
    QString value;
    if (!FindWQListValue(TWQListSection::Tags, valueName, value))
        return false;
    const QStringList parts = value.split(u'|', Qt::SkipEmptyParts);
    description = parts.value(0);
    unit = parts.value(1);
    // The power belongs to the unit: without a unit the caller's power is kept, and with one a
    // missing or unreadable power becomes 0.
    if (!unit.isEmpty()) {
        bool ok = false;
        const int read = parts.value(3).trimmed().toInt(&ok);
        power = ok ? read : 0;
    }
    return true;
}

// Both functions are reached through these pointers and not by a call in this code, so a change of
// their parameters must be matched where the pointers are declared.
void InstallTagValueHooks()
{
    TagDescriptionLookup = &LookupTagDescriptionInList;
    TagValueFormatterChooser = &AssignTagValueFormatterByTables;
}
