/*
 * Translates between the IEC 104 side and what the data view shows or sends: elements become
 * readings, frames become journal lines, and command outcomes become message texts. The functions
 * keep no state between calls and leave showing, sending and writing to their caller.
 * IecMapAddresses gives the table that ties an element's address to a signal. For a command sent
 * as a file, TagNameToFileName gives the path and CommandFileText the contents, an entered analog
 * value first passing through AnalogCommandValue.
 */
#include "DataViewIec.h"

#include "DialogService.h"
#include "V730IniFile.h"

#include <QRegularExpression>

#include <cmath>

bool DecodeIecElement(const TIECDataItem& item, TIecReading& reading)
{
    // Filled apart from the caller's reading, which therefore stays untouched when the element is
    // refused.
    TIecReading out;
    switch (item.Kind) {
    case IECDataKind::Single:
    case IECDataKind::SingleCP24:
    case IECDataKind::SingleCP56:
        out.Value = item.Value ? 1 : 0;
        out.Quality = IecQualityText(item.Quality);
        break;
    case IECDataKind::Double:
    case IECDataKind::DoubleCP56:
        out.Value = item.DoublePoint;
        out.Quality = IecQualityText(item.Quality);
        break;
    case IECDataKind::Float:
    case IECDataKind::FloatCP24:
    case IECDataKind::FloatCP56:
        out.Value = item.FloatValue;
        out.Quality = IecQualityText(item.Quality);
        break;
    case IECDataKind::Counter:
    case IECDataKind::CounterCP24:
    case IECDataKind::CounterCP56:
        out.Value = item.Counter;
        out.Quality = IecCounterQualityText(item.CounterFlags);
        break;
    default:
        return false;
    }
    // The kinds without a time tag carry 0.
    const bool timed = item.Kind != IECDataKind::Single && item.Kind != IECDataKind::Double
                       && item.Kind != IECDataKind::Float && item.Kind != IECDataKind::Counter;
    if (timed) {
        // A time of 0 passes as "no time". Any other must lie after kIecOldestTime, so 37257
        // itself is refused and 37257.5 is taken.
        out.Time = item.Time;
        if (out.Time.Value() != 0 && out.Time.Value() <= kIecOldestTime)
            return false;
    }
    reading = out;
    return true;
}

namespace {

// The names go with the bits from the lowest up. The caller's mask must not cover more bits than
// there are names: a set bit without a name would give an empty text instead of "ОК". With the
// five quality names, 0x11 gives "OV IV ".
QString qualityText(quint8 bits, std::initializer_list<const char*> names)
{
    if (bits == 0)
        return QStringLiteral("ОК");
    QString text;
    int bit = 0;
    for (const char* name : names) {
        if (bits & (1 << bit))
            text += QLatin1String(name) + u' ';
        ++bit;
    }
    return text;
}

} // namespace

QString IecQualityText(TIECQuality quality)
{
    return qualityText(quint8(quality.toInt()) & 0x1F, {"OV", "BL", "SB", "NT", "IV"});
}

QString IecCounterQualityText(TIECCounterFlags flags)
{
    return qualityText(quint8(flags.toInt()) & 0x07, {"OV", "ADJ", "IV"});
}

std::map<int, qint32> IecMapAddresses(const QString& mapText)
{
    TV730IniFile map;
    map.SetText(mapText);
    std::map<int, qint32> addresses;
    for (const QString& key : map.ReadSection(QStringLiteral("Tags"))) {
        bool ok = false;
        const qint32 tagId = key.trimmed().toInt(&ok);
        if (!ok)
            continue;
        // The default of -1 stands for a missing address and is dropped by the check below, while
        // 0 is a valid address and stays.
        const int address = map.ReadInteger(QStringLiteral("Address"), key, -1);
        if (address >= 0)
            addresses[address] = tagId;
    }
    return addresses;
}

QString IecPacketTraceText(const TIEC104APCIInfo& apci, int direction)
{
    QString text = direction == 0 ? QStringLiteral("IEC-RX:  ") : QStringLiteral("IEC-TX:  ");
    switch (apci.Format) {
    case TIEC104FrameFormat::I:
        return text + QStringLiteral("пакет-I, счетчик iec: RX=%1, TX=%2 ").arg(apci.ReceiveSequence).arg(apci.SendSequence);
    case TIEC104FrameFormat::S:
        return text + QStringLiteral("пакет-S, счетчик iec: RX=%1").arg(apci.ReceiveSequence);
    case TIEC104FrameFormat::U: {
        QString function;
        switch (apci.Function) {
        case TIEC104UFunction::TestFrame:
            function = QStringLiteral("тест канала");
            break;
        case TIEC104UFunction::StartDataTransfer:
            function = QStringLiteral("начало передачи");
            break;
        case TIEC104UFunction::StopDataTransfer:
            function = QStringLiteral("останов передачи");
            break;
        }
        const QString phase = apci.Confirmation ? QStringLiteral("подтверждение активации") : QStringLiteral("активация");
        return text + QStringLiteral("пакет-U, %1, %2").arg(function, phase);
    }
    case TIEC104FrameFormat::Invalid:
        break;
    }
    return text + QStringLiteral("неверный пакет");
}

std::optional<QString> TagNameToFileName(const QString& fullName)
{
    for (const QChar c : fullName) {
        if (c.category() == QChar::Other_Control)
            return std::nullopt;
    }
    QString name = fullName;
    // Both separators go, so that the signal's path becomes a single file name:
    // "self\EnableControl\DO" gives "/tmp/file_tag/self-EnableControl-DO.ini".
    name.replace(u'/', u'-').replace(u'\\', u'-');
    return QStringLiteral("/tmp/file_tag/") + name + QStringLiteral(".ini");
}

QString CommandFileText(const QString& fullName, const QString& value0)
{
    // Keeps the name up to and including its last backslash, so "self\EnableControl\DO" leads to
    // "self\EnableControl\CMD". A name without a backslash leaves nothing here, and the line then
    // reads "\CMD".
    QString folder = fullName.left(fullName.lastIndexOf(u'\\') + 1);
    if (!folder.endsWith(u'\\'))
        folder += u'\\';
    return QStringLiteral("[cmd]\r\ntagname=") + folder + QStringLiteral("CMD\r\nvalue0=") + value0
           + QStringLiteral("\r\nvalue1=98\r\n;END\r\n");
}

std::optional<QString> AnalogCommandValue(const QString& text)
{
    // Digits, one separator and an exponent only: the value goes into a
    // line of the file, so nothing else may pass.
    static const QRegularExpression number(
        QRegularExpression::anchoredPattern(QStringLiteral("[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)([eE][+-]?\\d+)?")));
    QString value = text.trimmed();
    if (!number.match(value).hasMatch())
        return std::nullopt;
    value.replace(u',', u'.');
    bool ok = false;
    // The conversion only checks the number; the text itself is returned. "1,5e2" goes out as
    // "1.5e2", and "1e999" is refused because it has no finite value.
    const double parsed = value.toDouble(&ok);
    if (!ok || !std::isfinite(parsed))
        return std::nullopt;
    return value;
}

TIecCommandNotice IecCommandStateNotice(TTCState state, const QString& signal, bool enableSignal)
{
    if (state == TTCState::InProgress || state == TTCState::SelectConfirmed)
        return {};
    // Allowing telecontrol is a step on the way to the user's own command, so its success is
    // silent. Whatever else ends it gives one common failure text.
    if (enableSignal) {
        if (state == TTCState::Executed)
            return {};
        return {QStringLiteral("Не удалось разрешить телеуправление."), MB_ICONERROR};
    }
    const QString quoted = u'"' + signal + u'"';
    switch (state) {
    case TTCState::Executed:
        return {QStringLiteral("Состояние сигнала ") + quoted + QStringLiteral(" успешно передано."), MB_ICONWARNING};
    case TTCState::SelectFailed:
    case TTCState::ExecuteFailed:
        return {QStringLiteral("Не удалось передать состояние сигнала ") + quoted + u'.', MB_ICONERROR};
    case TTCState::Cancelled:
        return {QStringLiteral("Передача состояния сигнала ") + quoted + QStringLiteral("отменена."), MB_ICONERROR};
    case TTCState::NotSent:
        return {QStringLiteral("Не удлоась передать состояние сигнала ") + quoted
                    + QStringLiteral(" из-за ошибки связи."),
                MB_ICONERROR};
    default:
        return {};
    }
}

QString SendCommandErrorText(int result)
{
    switch (result) {
    case 1:
        return QStringLiteral("Нет соединения");
    case 2:
        return QStringLiteral("Переключение уже выполняется.");
    case 3:
        return QStringLiteral("Такое ТУ не поддерживается.");
    default:
        return QStringLiteral("Неизвестная ошибка");
    }
}
