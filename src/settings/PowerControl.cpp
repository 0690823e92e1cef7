/*
 * Builds the list of devices that take part in load control, fills their cells from the
 * controller's current values and sends relay switching requests. Load makes the rows and reads
 * the lifetime, then hands over to RefreshStates, which looks up each row's tags in a kept value
 * list. Switch turns row Ids into one request text, passes it to the plug-in and maps the parsed
 * answer back onto the same rows. The callers learn of changes through the event callbacks, and
 * failures go to the error reporter. The lifetime lives in a property list whose change handler
 * sets the mark that Write checks.
 */
#include "PowerControl.h"

#include "Globalv.h"
#include "V730Config.h"
#include "V730Exception.h"
#include "V730Info.h"
#include "V730IniFile.h"
#include "V730ScalarProperties.h"
#include "V730TagList.h"
#include "V730TypedNodes.h"
#include "WQDataList.h"
#include "WQTagValues.h"

#include <QXmlStreamReader>

namespace {

const QString kSection = QStringLiteral("ControlPower");
const QString kTtl = QStringLiteral("ttl");

// A decimal number of 0 or more, as the answer's device part and a row's Id
// must be; its text without leading zeros, else empty.
QString decimalId(const QString& text)
{
    if (text.isEmpty())
        return {};
    // The conversion below would also accept a sign or surrounding spaces, so the digits are
    // checked one by one first.
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return {};
    bool isNumber = false;
    const qulonglong value = text.toULongLong(&isNumber);
    // Printing the number again drops leading zeros, so "007" gives "7". A number too large for 64
    // bits fails the conversion and gives an empty text.
    return isNumber ? QString::number(value) : QString();
}

// Marks the control busy for a request's duration.
class TBusyScope
{
public:
    explicit TBusyScope(bool& busy) : m_busy(busy) { m_busy = true; }
    // Runs also when an exception leaves the scope, so a failed request does not leave the control
    // busy. The flag is set to false, not to its earlier value, so two scopes on one flag must not
    // nest.
    ~TBusyScope() { m_busy = false; }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    bool& m_busy;
};

} // namespace

TPowerControl::TPowerControl(TV730Config& config)
    : m_config(config), m_properties(std::make_unique<TV730PropertyList>())
{
    m_properties->AddNew<TV730IntegerProperty>(kTtl, QStringLiteral("1|Настройка"),
                                               QStringLiteral("1|Время жизни команды (мин.)"), kDefaultTtl, 0,
                                               2147483647.0, nullptr);
    // Edits through SetTtl and through the shared property list both arrive here, so neither has
    // to set the mark itself.
    m_properties->SetOnChange([this](TV730CustomProperty&) {
        m_changed = true;
        if (m_events.TtlChanged)
            m_events.TtlChanged();
    });
}

// Defined here because the header only forward-declares the types behind the unique pointers, and
// deleting them needs their full definitions.
TPowerControl::~TPowerControl() = default;

// Id "12" with the kind "DDI" gives dev$12\relay\DDI. ParseRelayAnswer takes the Id back out of
// names that start this way, so the two must stay in step.
QString TPowerControl::RelaySignal(const QString& id, const QString& kind)
{
    return QStringLiteral("dev$") + id + QStringLiteral("\\relay\\") + kind;
}

int TPowerControl::Ttl() const
{
    return m_properties->Get(kTtl).GetValue().toInt();
}

void TPowerControl::SetTtl(int minutes)
{
    m_properties->Get(kTtl).SetValue(minutes);
}

// No separator is added between the two parts, so the configuration path has to end with one.
QString TPowerControl::settingsPath()
{
    return m_config.GetInfo()->GetConfiguration() + QStringLiteral("devices/cfg.ini");
}

void TPowerControl::report(const QString& context, std::exception& error)
{
    if (m_errorReporter)
        m_errorReporter(context, error);
}

void TPowerControl::changed(int row)
{
    if (m_events.RowChanged)
        m_events.RowChanged(row);
}

// Appends to the rows without clearing them, so the caller must empty them first.
void TPowerControl::fillRows()
{
    TV730TypedDynList* devices = m_config.GetDevices();
    for (int i = 0; devices && i < devices->GetCount(); ++i) {
        TV730TypedDynListNode* device = devices->GetItem(i);
        if (device == nullptr)
            continue;
        // In exclusive mode each device gets a row, even a disabled one or one without relay tags.
        // Otherwise it must be enabled and own all three tags tested below.
        bool takesPart = ExclusiveMode;
        if (!takesPart && device->Enabled()) {
            const std::unique_ptr<TV730TagsSet> set = device->GetTagSet(false);
            takesPart = true;
            // The "EV" tag is not required here; without it the row's event cells simply stay
            // empty.
            for (const char16_t* kind : {u"DDI", u"DDO", u"CMD"})
                takesPart = takesPart && set->FindByName(RelaySignal(device->Id(), QString::fromUtf16(kind)));
        }
        if (!takesPart)
            continue;
        TPowerRow row;
        row.Id = device->Id();
        // Numbers follow the rows, not the device list: if the first and fourth devices take part,
        // they become "1" and "2".
        row.Number = QString::number(m_rows.size() + 1);
        row.Description = device->Description();
        m_rows.push_back(std::move(row));
    }
}

bool TPowerControl::Load()
{
    // BeforeReset and AfterReset are called as a pair on success and on failure alike, because the
    // errors in between are caught.
    if (m_events.BeforeReset)
        m_events.BeforeReset();
    m_rows.clear();
    bool loaded = true;
    try {
        fillRows();
        m_controllerName = m_config.GetControllerName();
        m_selfDescription = m_config.GetSelfDescription();
        m_loadTime = TDateTime::Now();
        QString text;
        try {
            // A missing file is no error: it counts as an empty text, so the lifetime falls back
            // to the default of 5. Another failure passes the inner handler and ends the load.
            if (!m_config.ReadRemoteFile(settingsPath(), text))
                throw EVX730Excetion(QStringLiteral("Не удалось прочитать файл %1!").arg(settingsPath()));
        } catch (const EVX730FileNotExistsExcetion&) {
            text.clear();
        }
        m_settingsText = text;
        TV730IniFile ini;
        ini.SetText(text);
        m_properties->Get(kTtl).SetInitialValue(ini.ReadInteger(kSection, kTtl, kDefaultTtl));
    } catch (std::exception& error) {
        report(QStringLiteral("Не удалось выполнить загрузку конфигурации."), error);
        // Rows may already have been added when the error came, so they are dropped before
        // AfterReset tells the listener to count them.
        m_rows.clear();
        loaded = false;
    }
    // The reset has to be finished before RefreshStates runs, since that reports single rows as
    // changed.
    if (m_events.AfterReset)
        m_events.AfterReset();
    if (!loaded)
        return false;
    // Taking over the stored lifetime is not an edit. The mark is cleared again after the refresh,
    // so nothing set during its callbacks survives the load.
    m_changed = false;
    RefreshStates(true);
    m_changed = false;
    return true;
}

void TPowerControl::RefreshStates(bool reread)
{
    try {
        const TBusyScope busy(m_busy);
        // The first call reads the values even when no reread is asked for, as there is no list to
        // search yet.
        if (!m_values || reread) {
            if (!m_values)
                m_values = std::make_unique<TWQDataList>();
            m_values->Clear();
            m_values->Load(m_config, false, TDateTime());
        }
        TV730TagList* tags = m_config.GetTagList();
        for (int row = 0; row < RowCount(); ++row) {
            TPowerRow& r = m_rows[size_t(row)];
            if (r.Id.isEmpty())
                continue;
            // A missing tag leaves the cells untouched, while a tag without a current value blanks
            // them. The event tag below is treated the same way.
            if (TV730Tag* state = tags ? tags->FindTag(RelaySignal(r.Id, QStringLiteral("DDI"))) : nullptr) {
                int position = -1;
                if (const TWQDataItem* item = m_values->FindItem(state->Number(), position, kAnyStamp)) {
                    FormatOnOffCommandValue(*item, r.StateCode, r.State);
                    r.StateTime = UnixMicroToText(item->Stamp);
                } else {
                    r.State.clear();
                    r.StateTime.clear();
                }
            }
            if (TV730Tag* event = tags ? tags->FindTag(RelaySignal(r.Id, QStringLiteral("EV"))) : nullptr) {
                int position = -1;
                if (const TWQDataItem* item = m_values->FindItem(event->Number(), position, kAnyStamp)) {
                    FormatEventValue(*item, r.EventCode, r.Event);
                    r.EventTime = UnixMicroToText(item->Stamp);
                } else {
                    r.Event.clear();
                    r.EventTime.clear();
                }
            }
            // Reported row by row, so if a later row throws, the rows before it keep their new
            // texts and have already been announced.
            changed(row);
        }
    } catch (std::exception& error) {
        report(QStringLiteral("Ну удалось прочитать текущее состояние обмена"), error);
    }
}

// Ids "7" and "12" give blocks numbered 1 and 2, the first with param=dev$7\relay\CMD. Switching
// on writes value0=101 and off 100; a lifetime of 5 minutes arrives here as 300.
QString TPowerControl::BuildRelayRequest(const QStringList& ids, bool on, qint64 ttlSeconds)
{
    QString request;
    int block = 0;
    for (const QString& id : ids) {
        ++block;
        request += QStringLiteral("[/req/object/tags/%1]\r\n").arg(block);
        request += QStringLiteral("param=") + RelaySignal(id, QStringLiteral("CMD")) + QStringLiteral("\r\n");
        request += QStringLiteral("value0=") + (on ? QStringLiteral("101") : QStringLiteral("100")) +
                   QStringLiteral("\r\n");
        request += QStringLiteral("value1=99\r\n");
        request += QStringLiteral("ttl=%1\r\n").arg(ttlSeconds);
    }
    return request;
}

std::map<QString, QString> TPowerControl::ParseRelayAnswer(const QString& answer)
{
    std::map<QString, QString> results;
    // XML allows a single root element, so the answer is wrapped in one and may itself hold
    // several elements side by side.
    QXmlStreamReader reader(QStringLiteral("<b>") + answer + QStringLiteral("</b>"));
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // A declaration of its own could bring entities in; an answer has
        // no business with one.
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            return {};
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QString name = reader.attributes().value(QStringLiteral("N")).toString();
        if (!name.startsWith(QStringLiteral("dev$")))
            continue;
        // Cuts off "dev$" and keeps the part before the first backslash: dev$007\relay\CMD gives
        // "007", stored as "7".
        const QString id = decimalId(name.mid(4).section(u'\\', 0, 0));
        if (id.isEmpty())
            continue;
        const auto result = reader.attributes().value(QStringLiteral("OResult"));
        // A named device without a result gets "-1", which RelayResultText turns into an empty
        // text. If a device is named twice, the later element wins.
        results[id] = reader.attributes().hasAttribute(QStringLiteral("OResult")) ? result.toString()
                                                                                  : QStringLiteral("-1");
    }
    // Results gathered before the error are thrown away too, so a truncated answer is not taken
    // for a partial success.
    if (reader.hasError())
        return {};
    return results;
}

// The grid model looks for ">>>", "Вкл" and "Выкл" in these texts to choose font and colour, so
// rewording them changes the display. An unknown or empty code gives an empty text.
QString TPowerControl::RelayResultText(const QString& code, bool on)
{
    if (code == QLatin1String("0"))
        return on ? QStringLiteral(">>> Вкл") : QStringLiteral(">>> Выкл");
    if (code == QLatin1String("1"))
        return QStringLiteral("Управление невозможно");
    if (code == QLatin1String("2"))
        return QStringLiteral("Управление запрещено");
    if (code == QLatin1String("3"))
        return QStringLiteral("Неверный запрос (value0)");
    if (code == QLatin1String("4"))
        return QStringLiteral("Неверный запрос (value1)");
    return {};
}

void TPowerControl::Switch(const QList<int>& rows, bool on)
{
    struct TSwitched
    {
        int Row;
        QString State;
        QString Time;
    };
    std::vector<TSwitched> switched;
    QStringList ids;
    for (const int row : rows) {
        if (row < 0 || row >= RowCount() || decimalId(m_rows[size_t(row)].Id).isEmpty())
            continue;
        TPowerRow& r = m_rows[size_t(row)];
        // The old texts are saved before the waiting text replaces them; the failure branch below
        // restores them.
        switched.push_back({row, r.State, r.StateTime});
        ids << r.Id;
        r.State = QStringLiteral("Запрос переключения");
        changed(row);
    }
    if (switched.empty())
        return;
    // In 64 bits: the largest lifetime in minutes overflows 32 bits in
    // seconds.
    const QString request = BuildRelayRequest(ids, on, qint64(Ttl()) * 60);
    try {
        const TBusyScope busy(m_busy);
        QString answer;
        m_config.CallPlugin(request, answer);
        const std::map<QString, QString> results = ParseRelayAnswer(answer);
        for (const TSwitched& s : switched) {
            // The request carries the Id as written, but results are keyed without leading zeros,
            // so the row's Id is normalized for the lookup. A device the answer leaves out gets an
            // empty state. Rows are found by index, which relies on the list not being reloaded
            // during the call.
            const auto found = results.find(decimalId(m_rows[size_t(s.Row)].Id));
            m_rows[size_t(s.Row)].State = RelayResultText(found == results.end() ? QString() : found->second, on);
            changed(s.Row);
        }
    } catch (std::exception& error) {
        for (const TSwitched& s : switched) {
            m_rows[size_t(s.Row)].State = s.State;
            m_rows[size_t(s.Row)].StateTime = s.Time;
            changed(s.Row);
        }
        report(dynamic_cast<const EVX730UnsupportedFunction*>(&error)
                   ? QStringLiteral("Операция не поддерживается контроллером")
                   : QStringLiteral("Не удалось выполнить операцию"),
               error);
    }
}

bool TPowerControl::Write()
{
    if (!m_changed)
        return true;
    try {
        // Starts from the text kept by Load, so the other settings in the file go back with it.
        TV730IniFile ini;
        ini.SetText(m_settingsText);
        ini.WriteInteger(kSection, kTtl, Ttl());
        const QString text = ini.GetText();
        if (!m_config.WriteRemoteFile(settingsPath(), text))
            throw EVX730Excetion(QStringLiteral("Не удалось сохранить файл %1!").arg(settingsPath()));
        // Reached only after a successful write. On a failure the kept text and the mark stay as
        // they were, so a later call tries again.
        m_settingsText = text;
        m_changed = false;
        return true;
    } catch (std::exception& error) {
        report(QStringLiteral("Не удалось выполнить запись конфигурации!"), error);
        return false;
    }
}
