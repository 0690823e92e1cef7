/*
 * Compares the controller's clock with the PC's and sets the controller's time, either outright or
 * by a correction in microseconds. Open queries the time zone first and then reads and shows the
 * clock; Refresh repeats only the reading and calls OnClose when it fails. Show turns one reading
 * into two rows and a difference text, then raises OnChanged. The writing methods pass the
 * protocol's result code to report, where zero means success, and do not refresh the display
 * themselves.
 */
#include "DateAndTimeView.h"

#include "DialogService.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "MessageBoxes.h"
#include "V730Config.h"

#include <cmath>

namespace {

constexpr int kFtp = 2;
// The one failure code for which report shows no message box.
constexpr int kQuietFailure = -12;

const QString kAskNoCheck = QStringLiteral("Внимание, время будет записано в контроллер без проверки, продолжить?");

QString dateText(TDateTime t)
{
    return t.Date().toString(QStringLiteral("dd.MM.yyyy"));
}

QString timeText(TDateTime t)
{
    return t.Time().toString(QStringLiteral("hh:mm:ss.zzz"));
}

// The assertion vanishes in release builds, so MainFormProtocol must be set before any method that
// talks to the controller.
IMainFormProtocol& protocol()
{
    Q_ASSERT(MainFormProtocol);
    return *MainFormProtocol;
}

} // namespace

TDateAndTimeView::TDateAndTimeView(TV730Config* config) : m_config(config)
{
}

void TDateAndTimeView::readDescription()
{
    m_description = m_config ? m_config->GetSelfDescription() : QString();
}

bool TDateAndTimeView::Open()
{
    // The order matters: the zone answer may carry the clock, which ReadAndShow then uses instead
    // of a separate request.
    readDescription();
    QueryTimeZone();
    return ReadAndShow();
}

void TDateAndTimeView::QueryTimeZone()
{
    if (!m_config)
        return;
    QString answer;
    try {
        if (!m_config->CallPluginMode(3, QStringLiteral("[/tz/query]\r\ncmd=current"), answer))
            answer.clear();
    } catch (const std::exception&) {
        // A controller without the query keeps the reset zone.
        return;
    }
    // A call that returns false is parsed as an empty answer, while an exception or a null
    // configuration skips parsing and leaves m_zone as it was.
    m_zone.ParseResponse(answer);
}

bool TDateAndTimeView::ReadAndShow()
{
    TDateTime controller;
    bool read = false;
    if (m_zone.GetDateTime().Value() > 0) {
        // The zone answer carried the clock; later refreshes read it.
        controller = m_zone.GetDateTime();
        m_zone.ClearDateTime();
        read = true;
    } else {
        read = protocol().GetDateTime(controller) == 0;
    }
    readDescription();
    // A zero or negative time counts as a failed read even when the protocol reported success; the
    // rows and text shown before stay unchanged.
    if (!read || controller.Value() <= 0)
        return false;
    Show(controller);
    return true;
}

void TDateAndTimeView::Show(TDateTime controllerTime)
{
    const TDateTime pc = TDateTime::Now();
    // TDateTime counts days, so the difference is scaled to milliseconds; it is positive when the
    // controller is ahead.
    const qint64 delta = std::llround((controllerTime.Value() - pc.Value()) * kMsPerDay);
    m_rows = {
        {QStringLiteral("Контроллер"), dateText(controllerTime), timeText(controllerTime)},
        {QStringLiteral("ЭВМ"), dateText(pc), timeText(pc)},
    };
    m_text = DeltaText(delta, m_zone);
    changed();
}

// Builds the sign, the units and the closing remarks. For example, -3605007 ms gives "- 1 час. 0
// мин. 5 сек. 7 мс." and the remark that the controller is behind; zero gives "0 сек. 0 мс." with
// neither sign nor remark.
QString TDateAndTimeView::DeltaText(qint64 deltaMs, const TV730TimeZone& zone)
{
    QString text = QStringLiteral("  Дельта (Контроллер - ЭВМ) =");
    QString tail;
    if (deltaMs > 0) {
        text += QStringLiteral(" +");
        tail = QStringLiteral("\r\n  Контроллер идет вперед ЭВМ.");
    } else if (deltaMs < 0) {
        text += QStringLiteral(" -");
        tail = QStringLiteral("\r\n  Контроллер отстает от ЭВМ.");
    }
    qint64 rest = deltaMs < 0 ? -deltaMs : deltaMs;
    struct TUnit
    {
        qint64 Ms;
        const char16_t* Name;
    };
    static constexpr TUnit units[] = {
        {86400000, u"дн."}, {3600000, u"час."}, {60000, u"мин."}, {1000, u"сек."}};
    bool written = false;
    for (const TUnit& unit : units) {
        const qint64 count = rest / unit.Ms;
        rest -= count * unit.Ms;
        // Leading zero units are skipped, but once one is written all smaller ones follow, and
        // seconds appear in every case.
        written = written || count > 0 || unit.Ms == 1000;
        if (written)
            text += u' ' + QString::number(count) + u' ' + QString::fromUtf16(unit.Name);
    }
    text += u' ' + QString::number(rest) + QStringLiteral(" мс.");
    text += tail;
    text += QStringLiteral("\r\r\n  Зона времени: ") + zone.GetDisplayName();
    if (!zone.IsSupported())
        text += QStringLiteral("\r\n  Настройка зоны времени не поддерживается.");
    else if (zone.GetStatus() != 0)
        text += QStringLiteral("\r\n  Действует зона времени без названия.");
    return text;
}

void TDateAndTimeView::Refresh()
{
    if (m_busy)
        return;
    bool shown = false;
    {
        // The guard's scope ends before OnClose runs, so it no longer touches m_busy if the
        // handler destroys the view.
        const TScopedGlobal<bool> busy(m_busy, true);
        shown = ReadAndShow();
    }
    if (!shown && OnClose)
        OnClose();
}

void TDateAndTimeView::Write()
{
    Q_ASSERT(MainFormUI);
    if (!MainFormUI->LoginPrompt(false) || m_busy)
        return;
    const TScopedGlobal<bool> busy(m_busy, true);
    // The PC time is taken after the login prompt closes, so the wait there does not make it
    // stale.
    report(protocol().SetDateTime(true, TDateTime::Now()));
}

void TDateAndTimeView::SetTimeNoCheck()
{
    if (MessageBoxText(m_owner, QStringLiteral("Предупреждение!!!"), kAskNoCheck, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    report(protocol().SetDateTime(false, TDateTime::Now()));
}

void TDateAndTimeView::SetTimeSmoothNoCheck()
{
    if (MessageBoxText(m_owner, QStringLiteral("Предупреждение!!!"), kAskNoCheck, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    const TDateTime pc = TDateTime::Now();
    // A correction needs a fresh reading of the controller's clock; when that fails, the PC time
    // is written outright instead.
    if (const std::optional<qint32> correction = correctionToNow())
        report(protocol().SetTimeCorrection(*correction));
    else
        report(protocol().SetDateTime(false, pc));
}

void TDateAndTimeView::SetTimeCheck(const QString& dateText, const QString& timeText)
{
    const TDateTime wanted = ShortTextToDateTime(dateText + u' ' + timeText);
    report(protocol().SetDateTime(false, wanted));
}

void TDateAndTimeView::SetTimeSmoothCheck(double seconds)
{
    // Whole microseconds, the nearest ones: a truncated product loses one
    // for values such as 0.000001 s.
    const double micro = std::clamp(std::round(seconds * 1000000), -double(kMaxCorrection), double(kMaxCorrection));
    // The clamp comes before the cast to keep the value within the correction limit; 0.25 s
    // becomes 250000.
    report(protocol().SetTimeCorrection(qint32(micro)));
}

bool TDateAndTimeView::PcTimeCommandsEnabled() const
{
    return protocol().GetAccessProtocol() != kFtp;
}

// Returns the signed microseconds that move the controller to the wanted time: a controller 2 s
// behind gives about 2000000, one 2 s ahead about -2000000. The limit is tested on the double, so
// a huge difference is capped before it is converted to an integer.
qint32 TDateAndTimeView::CorrectionFor(TDateTime wanted, TDateTime controller)
{
    const double delta = (wanted.Value() - controller.Value()) * 86400.0 * 1000000.0;
    const double size = std::fabs(delta);
    const qint64 amount = size <= double(kMaxCorrection) ? std::llround(size) : kMaxCorrection;
    return qint32(delta < 0 ? -amount : amount);
}

std::optional<qint32> TDateAndTimeView::correctionToNow()
{
    TDateTime controller;
    if (protocol().GetDateTime(controller) != 0)
        return std::nullopt;
    // The PC time is read after the controller has answered, so the request's duration is not
    // counted as clock error in full.
    return CorrectionFor(TDateTime::Now(), controller);
}

void TDateAndTimeView::report(int result)
{
    if (result == kQuietFailure)
        return;
    MessageBoxText(m_owner, ApplicationTitle(),
                   result == 0 ? QStringLiteral("Время записано успешно!")
                               : QStringLiteral("Не удалось записать значение времени!"),
                   MB_OK);
}

void TDateAndTimeView::changed()
{
    if (OnChanged)
        OnChanged();
}
