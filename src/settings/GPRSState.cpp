/*
 * Builds the rows of a modem diagnosis from one of two sources, which share the table kParameters
 * and the closing steps finishRow and addRow. Refresh reads the report file and hands its text to
 * ModemElement; attributes found there go through ReportRows, otherwise currentValueRows looks the
 * table's signals up in the configuration. Both walk the table in its order, and a row gets its
 * state from finishRow before addRow may join a text to the row above it.
 */
#include "GPRSState.h"

#include "SafePath.h"
#include "V730Config.h"
#include "V730TagList.h"
#include "WQDataList.h"
#include "WQTagInfoList.h"
#include "WQTagValues.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cmath>
#include <limits>

namespace {

using TFormatter = void (*)(const TWQDataItem& item, int& state, QString& text);

// A negative number means no data, 0 to 2 pick a fixed text, and other numbers are shown as they
// are.
void formatModemMode(const TWQDataItem& item, int& state, QString& text)
{
    static const char* const kModes[] = {"Авто", "Только слот 1", "Только слот 2"};
    state = kTagStateNormal;
    if (item.Value < 0) {
        text = QStringLiteral("не определен");
        state = kTagStateNoData;
    } else if (item.Value == 0 || item.Value == 1 || item.Value == 2) {
        // The exact comparisons above keep the index inside the array: 1 gives "Только слот 1",
        // while 1.5 or 3 goes on to the plain number.
        text = QString::fromUtf8(kModes[int(item.Value)]);
    } else {
        text = FloatToText3(item.Value);
    }
}

// A number of the report as a whole number of the type's range; 0 outside
// it (a conversion out of range would be undefined).
template <class T>
T wholeNumber(double value)
{
    const double whole = std::trunc(value);
    // The upper bound is the negated minimum because that is a power of two, which a double holds
    // exactly; the maximum of qint64 would round up to 2^63 and let that value through. For
    // qint32, 2147483647.9 is cut to 2147483647 and passes, 2147483648 gives 0. T must be signed:
    // with a minimum of 0 the test would refuse every number.
    if (!std::isfinite(whole) || whole < double(std::numeric_limits<T>::min()) ||
        whole >= -double(std::numeric_limits<T>::min()))
        return 0;
    return T(whole);
}

// Shows a byte count without a fraction; a count outside the range of qint64 reads "0".
void formatTrafficCounter(const TWQDataItem& item, int& state, QString& text)
{
    state = kTagStateNormal;
    text = QString::number(wholeNumber<qint64>(item.Value));
}

// One parameter of the built-in table. The caption names the row whenever
// the signal descriptions have no text for it: those come from the data
// file beside the program, which may not describe the modem's signals, and a
// row without a name tells the user nothing.
struct TParameter
{
    // Both the attribute's name in the modem element and the name by which the code picks out
    // special rows, such as "rssi_di", "V" and the text keys.
    const char* Key;
    // The signal that supplies the current value; a row with null here reads kNotSupported when
    // there is no report.
    const char* Signal;
    // Used for report rows only; null goes straight to the caption.
    const char* DescriptionKey;
    const char* Caption;
    // Used for report rows only, since current values are formatted by their signal's record. Null
    // means FloatToText3, except for the text keys, which keep their raw text.
    TFormatter Formatter;
};

// The order is the order of the rows shown. "rssi_di" must stay directly after "rssi", because
// addRow joins its text to whatever row was added last.
const TParameter kParameters[] = {
    {"mode", nullptr, nullptr, "Режим", formatModemMode},
    {"V", "mdm$0\\EV", "mdm$0", "Состояние_модема", FormatEventValue},
    {"slot", "self\\GPRS\\SimN\\AI", "GPRS\\SimN", "Номер_SIM_карты", FormatSimNumber},
    {"operator", nullptr, nullptr, "Оператор", nullptr},
    {"creg", "self\\GSM\\CREG\\AI", "GSM\\CREG", "Регистрация_в_сети_GSM", FormatRegistrationState},
    {"imsi", "self\\GSM\\IMSI\\AI", "GSM\\IMSI", "IMSI", FormatImsi},
    {"rssi", "self\\GSM\\RSSI\\AI", "GSM\\RSSI", "Уровень_сигнала_GSM", FormatSignalLevel},
    {"rssi_di", "self\\GSM\\RSSI\\DI", nullptr, "Низкий_уровень_сигнала_GSM", FormatLowNormal},
    {"cgreg", "self\\GPRS\\CGREG\\AI", "GPRS\\CGREG", "Регистрация_в_сети_GPRS", FormatRegistrationState},
    {"state", "self\\GPRS\\State\\DI", "GPRS\\State", "Состояние_GPRS_соединения", FormatConnectedState},
    {"rx", "self\\GPRS\\Traffic\\RX\\AI", "GPRS\\Traffic\\RX", "Принято_байт_по_GPRS", formatTrafficCounter},
    {"tx", "self\\GPRS\\Traffic\\TX\\AI", "GPRS\\Traffic\\TX", "Отправлено_байт_по_GPRS", formatTrafficCounter},
    {"IMEI", nullptr, nullptr, "IMEI", nullptr},
    {"ip", nullptr, nullptr, "IP_адрес_GPRS", nullptr},
};

// Decodes UTF-8, which the Cyrillic captions need; null gives an empty string.
QString latin(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// The keys whose attribute is words or an identifier, not a number to be formatted. A new
// parameter of that kind has to be added here, or ReportRows would turn its text into a number.
bool isTextKey(const QString& key)
{
    return key == QLatin1String("operator") || key == QLatin1String("ip") || key == QLatin1String("IMEI");
}

// Names a report row; the unit and power that the lookup also returns are not used.
QString captionOf(const TParameter& parameter)
{
    if (parameter.DescriptionKey) {
        QString description;
        QString unit;
        int power = 0;
        if (LookupTagDescription(latin(parameter.DescriptionKey), description, unit, power) && !description.isEmpty())
            return description;
    }
    return latin(parameter.Caption);
}

// The value text and state of a row: the two fixed texts stay, with state
// 3; the text keys keep their raw text.
void finishRow(TGPRSState::TRow& row, const QString& key, const std::function<void(int&, QString&)>& format)
{
    // The callers use these two texts as markers in Value. Leaving early keeps a formatter from
    // writing over them and spares the current-value callback a missing record or item.
    if (row.Value == TGPRSState::kNotSupported || row.Value == TGPRSState::kNoCurrentValue) {
        row.State = kTagStateNoData;
        return;
    }
    if (isTextKey(key)) {
        row.State = kTagStateNormal;
        return;
    }
    format(row.State, row.Value);
}

// Appends the row, or for "rssi_di" its text to the signal level's row.
void addRow(std::vector<TGPRSState::TRow>& rows, const QString& key, const TGPRSState::TRow& row)
{
    if (key != QLatin1String("rssi_di")) {
        rows.push_back(row);
        return;
    }
    // The joined text is dropped when either side has no value, so that a fixed text such as
    // kNoCurrentValue is not followed by a bracket.
    if (row.Value == TGPRSState::kNotSupported || row.Value == TGPRSState::kNoCurrentValue || rows.empty() ||
        rows.back().State == kTagStateNoData)
        return;
    // Only the text is taken over: a level "A" and a mark "B" read "A (B)", and the row keeps the
    // level's name, time and state.
    rows.back().Value += QStringLiteral(" (") + row.Value + u')';
}

} // namespace

const QString TGPRSState::kReportFile = QStringLiteral("/tmp/mdm_0.xml");
const QString TGPRSState::kNotSupported = QStringLiteral("параметр не поддерживается");
const QString TGPRSState::kNoCurrentValue = QStringLiteral("текущее значение не определено");

TGPRSState::TGPRSState(TV730Config& config) : m_config(config)
{
}

QString TGPRSState::DisplayName(const QString& name)
{
    // Works on a copy, as replace changes the string in place: "Номер_SIM_карты" gives "Номер SIM
    // карты".
    return QString(name).replace(u'_', u' ');
}

QString TGPRSState::CopyAllText() const
{
    QString text;
    for (const TRow& row : m_rows)
        if (!row.Name.isEmpty())
            text += DisplayName(row.Name) + u'\t' + row.Time + u'\t' + row.Value + QStringLiteral("\r\n");
    return text;
}

QString TGPRSState::ExportFileName()
{
    const QString name = QStringLiteral("Диагностика");
    const QString serial = m_config.GetSerialNumber().trimmed();
    const QString withSerial = name + u' ' + serial;
    // The check covers the joined name, as that is what becomes the file name; an empty or refused
    // serial number leaves the fixed word alone.
    return !serial.isEmpty() && IsSafeFileName(withSerial) ? withSerial : name;
}

std::optional<QXmlStreamAttributes> TGPRSState::ModemElement(const QString& reportText)
{
    // Trimmed first, because the pattern below finds a declaration only at the very start of the
    // text.
    QString text = reportText.trimmed();
    // A declaration is allowed only at the very start of a document: inside
    // the wrapping element it would spoil the parse.
    static const QRegularExpression declaration(QStringLiteral("^<\\?xml[^>]*\\?>"));
    text.remove(declaration);
    // The added root allows a report with several top-level elements, which XML alone would
    // refuse. It takes depth 1, so the report's own outermost elements are at depth 2.
    QXmlStreamReader reader(QStringLiteral("<b>\n") + text.trimmed() + QStringLiteral("\n</b>"));
    std::optional<QXmlStreamAttributes> modem;
    bool hasChild = false;
    int depth = 0;
    // Reading goes on after the element is found: an error further down, such as a text cut short,
    // must still discard the whole report.
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (depth == 2) {
                hasChild = true;
                // The first match wins, and deeper elements with the same name are not considered.
                if (!modem && reader.attributes().value(QLatin1String("N")) == QLatin1String("mdm$0/EV"))
                    modem = reader.attributes();
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::DTD:
            // No document type: nothing of the report is taken from outside.
            return std::nullopt;
        default:
            break;
        }
    }
    if (reader.hasError() || !hasChild)
        return std::nullopt;
    return modem;
}

std::vector<TGPRSState::TRow> TGPRSState::ReportRows(const QXmlStreamAttributes& modem)
{
    // The element has one stamp, so all rows with an attribute show the same time; a row whose
    // attribute is absent has none.
    const QString time = UnixMicroToText(StampTextToUnixMicro(modem.value(QLatin1String("S")).toString()));
    std::vector<TRow> rows;
    for (const TParameter& parameter : kParameters) {
        const QString key = latin(parameter.Key);
        TRow row;
        row.Name = captionOf(parameter);
        if (!modem.hasAttribute(key)) {
            row.Value = kNotSupported;
        } else {
            row.Value = modem.value(key).toString();
            row.Time = time;
        }
        TWQDataItem item;
        item.Value = isTextKey(key) ? 0 : row.Value.toDouble();
        item.Value2 = item.Value;
        // The same number is put in all three fields, so a formatter may read whichever it needs.
        // Code has the narrower range: 3000000000 stays whole in Value and gives 0 here.
        item.Code = wholeNumber<qint32>(item.Value);
        finishRow(row, key, [&parameter, &item](int& state, QString& text) {
            if (parameter.Formatter) {
                parameter.Formatter(item, state, text);
            } else {
                state = kTagStateNormal;
                text = FloatToText3(item.Value);
            }
        });
        addRow(rows, key, row);
    }
    return rows;
}

void TGPRSState::Refresh()
{
    // Cleared before anything that may throw, so a failed refresh does not leave the rows of an
    // earlier one.
    m_rows.clear();
    m_controllerName = m_config.GetControllerName();
    m_selfDescription = m_config.GetSelfDescription();
    m_updateTime = TDateTime::Now();
    QString text;
    std::optional<QXmlStreamAttributes> modem;
    try {
        // A failed read and a text without the modem element both leave modem empty and lead to
        // the current values.
        if (m_config.ReadRemoteFile(kReportFile, text))
            modem = ModemElement(text);
    } catch (const std::exception&) {
        // A report that cannot be read is no report.
    }
    // From here on the work is outside the try block, so an exception while the rows are made
    // reaches the caller.
    m_reportUsed = modem.has_value();
    if (m_reportUsed)
        m_rows = ReportRows(*modem);
    else
        currentValueRows();
}

void TGPRSState::currentValueRows()
{
    TWQTagInfoList infos;
    TWQDataList values;
    bool made = false;
    for (const TParameter& parameter : kParameters) {
        const QString key = latin(parameter.Key);
        TRow row;
        TWQTagInfo* record = nullptr;
        if (parameter.Signal) {
            // Both lists are loaded at the first parameter that has a signal and serve the later
            // ones, so one pass loads them once.
            if (!made) {
                infos.LoadFromConfig(m_config, false);
                values.Load(m_config, false, TDateTime());
                made = true;
            }
            record = infos.FindByName(latin(parameter.Signal));
        }
        const TWQDataItem* item = nullptr;
        if (!record) {
            row.Name = latin(parameter.Caption);
            row.Value = kNotSupported;
        } else {
            const QString description = TagInfoDescription(*record);
            row.Name = key == QLatin1String("rssi_di") || description.isEmpty() ? latin(parameter.Caption)
                                                                                : description;
            TV730TagList* tags = m_config.GetTagListNoRefresh();
            TV730Tag* tag = tags ? tags->FindTag(record->FullName) : nullptr;
            const bool event = key == QLatin1String("V");
            // "V" needs a tag that exists and is not new. The other signals are refused only when
            // their tag exists and is disabled; without a tag their value is still looked up.
            if ((event && (!tag || tag->IsNew())) || (tag && !tag->GetEnabled())) {
                row.Value = kNotSupported;
            } else {
                int position = -1;
                item = values.FindItem(record->TagID, position, kAnyStamp);
                // Value stays empty here when an item is found, since finishRow fills it in. A
                // stamp of 0 or less gives no time.
                if (item)
                    row.Time = item->Stamp > 0 ? UnixMicroToText(item->Stamp) : QString();
                else
                    row.Value = kNoCurrentValue;
            }
        }
        // The signal's own record decides the format here, not the table's Formatter.
        finishRow(row, key, [record, item](int& state, QString& text) {
            if (record && item)
                FormatTagValue(*record, *item, state, text);
        });
        addRow(m_rows, key, row);
    }
}
