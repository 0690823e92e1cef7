#pragma once

#include "DateUtils.h"

#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TV730Config;
class TV730PropertyList;
class TWQDataList;

// One device of the load control window.
struct TPowerRow
{
    QString Id;
    QString Number;
    QString Description;
    // The relay state and the time of its value.
    QString State;
    QString StateTime;
    int StateCode = 0;
    // The last control event and its time.
    QString Event;
    QString EventTime;
    int EventCode = 0;
};

// The load control: the devices that carry the relay signals, their relay
// states and last control events from the controller's current values,
// switching requests sent to the control-signal plug-in, and the requests'
// lifetime "ttl" kept in the controller's "devices/cfg.ini".
class TPowerControl
{
public:
    // Tells the grid what changed; each is optional.
    struct TEvents
    {
        std::function<void()> BeforeReset;
        std::function<void()> AfterReset;
        std::function<void(int row)> RowChanged;
        // "ttl" changed, from whichever editor.
        std::function<void()> TtlChanged;
    };
    using TErrorReporter = std::function<void(const QString& context, std::exception& error)>;

    static constexpr int kDefaultTtl = 5;

    explicit TPowerControl(TV730Config& config);
    ~TPowerControl();
    TPowerControl(const TPowerControl&) = delete;
    TPowerControl& operator=(const TPowerControl&) = delete;

    TEvents& Events() { return m_events; }
    void SetErrorReporter(TErrorReporter reporter) { m_errorReporter = std::move(reporter); }

    // The rows, the header and the lifetime, then the states from the
    // current values read again; false (after the report) leaves no rows.
    bool Load();
    // The states from the current values, read again when asked; a failure
    // is reported and leaves the cells as they stand.
    void RefreshStates(bool reread);
    // Switches the rows (in selection order) on or off with one request;
    // their states become the answer's results, or on a failure what they
    // were. Rows whose Id is not a decimal number are left out; nothing is
    // sent without rows.
    void Switch(const QList<int>& rows, bool on);
    // Stores the lifetime when it was changed; false (after the report)
    // keeps the changed mark.
    bool Write();

    int RowCount() const { return int(m_rows.size()); }
    const TPowerRow& Row(int row) const { return m_rows.at(size_t(row)); }
    // The list holding "ttl", for the inspector.
    TV730PropertyList& Properties() { return *m_properties; }
    int Ttl() const;
    void SetTtl(int minutes);
    bool Changed() const { return m_changed; }
    // While a request to the controller runs.
    bool Busy() const { return m_busy; }
    const QString& ControllerName() const { return m_controllerName; }
    const QString& SelfDescription() const { return m_selfDescription; }
    TDateTime LoadTime() const { return m_loadTime; }

    // The request of the devices: one numbered block each; the lifetime in
    // seconds.
    static QString BuildRelayRequest(const QStringList& ids, bool on, qint64 ttlSeconds);
    // The result code of each device the answer names, by its decimal Id
    // (without leading zeros); a broken answer names none.
    static std::map<QString, QString> ParseRelayAnswer(const QString& answer);
    static QString RelayResultText(const QString& code, bool on);
    // "dev$<Id>\relay\<kind>".
    static QString RelaySignal(const QString& id, const QString& kind);

private:
    QString settingsPath();
    void fillRows();
    void report(const QString& context, std::exception& error);
    void changed(int row);

    TV730Config& m_config;
    TEvents m_events;
    TErrorReporter m_errorReporter;
    std::vector<TPowerRow> m_rows;
    std::unique_ptr<TV730PropertyList> m_properties;
    std::unique_ptr<TWQDataList> m_values;
    // "devices/cfg.ini" as read, written back with only "ttl" changed.
    QString m_settingsText;
    QString m_controllerName;
    QString m_selfDescription;
    TDateTime m_loadTime;
    bool m_changed = false;
    bool m_busy = false;
};
