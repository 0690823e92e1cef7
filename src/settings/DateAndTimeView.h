#pragma once

#include "DateUtils.h"
#include "V730TimeZone.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QWidget;
class TV730Config;

// What the window "Дата и время" does, without its widgets: reads the
// controller's clock (or takes it from the time-zone answer), shows it beside
// the PC's clock with the difference and the controller's time zone, and sets
// the clock: to the PC's time, to a typed time, or by a smooth correction.
//
// The clock operations answer a result code: 0 success, -12 an exchange that
// failed without a status (nothing is reported), anything else a failure.
// Exceptions of the protocol facade pass through to the caller.
class TDateAndTimeView
{
public:
    // One row of the grid: device, date, time.
    struct TRow
    {
        QString Device;
        QString Date;
        QString Time;
    };

    // The smooth correction the controller takes at most, in microseconds
    // (35 minutes).
    static constexpr qint64 kMaxCorrection = 2100000000;

    // config: the configuration whose own device names the controller (may
    // be null).
    explicit TDateAndTimeView(TV730Config* config);

    void SetOwner(QWidget* owner) { m_owner = owner; }
    // Called when the rows or the text changed, and when the window must
    // close because no time could be read.
    std::function<void()> OnChanged;
    std::function<void()> OnClose;

    // The opening: the description, the time-zone query, the first read.
    // False when the window must close (no time was read); raises what the
    // facade raised.
    bool Open();
    // Plug-in function 3 asked for the zone; a failing query keeps the reset
    // zone.
    void QueryTimeZone();
    // Reads (or takes from the zone answer) the controller's time and shows
    // it; false when there is none to show.
    bool ReadAndShow();
    // Shows the controller time against the PC's time now.
    void Show(TDateTime controllerTime);

    // IChildFormCommands: Refresh re-reads (closing the window when nothing
    // comes back), Write sets the PC's time through the checked register
    // after the login. Both are no-ops while the other runs.
    void Refresh();
    void Write();
    bool Busy() const { return m_busy; }

    // The four menu commands.
    void SetTimeNoCheck();
    void SetTimeSmoothNoCheck();
    // The date ("dd.mm.yy") and time ("hh:nn:ss") typed in the dialog; raises
    // EConvertError when they form no time.
    void SetTimeCheck(const QString& dateText, const QString& timeText);
    void SetTimeSmoothCheck(double seconds);
    // The two commands with the PC's time need a link that sets the clock
    // through registers: not FTP.
    bool PcTimeCommandsEnabled() const;

    // The correction that brings the controller's clock c to the wanted time
    // w, in microseconds, at most 35 minutes either way.
    static qint32 CorrectionFor(TDateTime wanted, TDateTime controller);
    // The text under the grid for a difference in milliseconds.
    static QString DeltaText(qint64 deltaMs, const TV730TimeZone& zone);

    const QString& Description() const { return m_description; }
    const QList<TRow>& Rows() const { return m_rows; }
    const QString& Text() const { return m_text; }
    const TV730TimeZone& Zone() const { return m_zone; }

private:
    void readDescription();
    // The correction against the PC's time now; none when the clock read
    // failed.
    std::optional<qint32> correctionToNow();
    void report(int result);
    void changed();

    TV730Config* m_config;
    QWidget* m_owner = nullptr;
    TV730TimeZone m_zone;
    QString m_description;
    QList<TRow> m_rows;
    QString m_text;
    bool m_busy = false;
};
