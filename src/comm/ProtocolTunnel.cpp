/*
 * Sends one request line built from section "r" over the main window's raw channel and files the
 * answer line under section "a". Tunnel sends, installs OnReceive as the channel's handler and
 * then sits in waitAnswer, which runs the event loop. OnReceive is called from inside that loop
 * and reports back through m_waitResult and m_deadline, which the loop checks again after each
 * event.
 */
#include "ProtocolTunnel.h"

#include "Globalv.h"
#include "V730Exception.h"
#include "V730IniFile.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>

namespace {

const QString RequestSection = QStringLiteral("r");
const QString AnswerSection = QStringLiteral("a");
// A marker for m_waitResult only, which needs a value other than Ok; waitAnswer turns it into Ok,
// so callers of Tunnel don't get it.
constexpr int AnswerComplete = ProtocolResult::ModbusExchangeFailed;

TTunnelAttributes requestAttributes(const TV730IniFile& attributes)
{
    TTunnelAttributes request;
    for (const QString& line : attributes.ReadSectionValues(RequestSection)) {
        const qsizetype eq = line.indexOf(u'=');
        // Only the first "=" splits, so "a=b=c" gives "a" and "b=c"; a line with no "=" or with no
        // name before it is left out.
        if (eq > 0)
            request.append({line.left(eq), line.mid(eq + 1)});
    }
    return request;
}

// "!" asks the controller for no answer.
bool expectsAnswer(const TV730IniFile& attributes)
{
    const QString type = attributes.ReadString(RequestSection, QStringLiteral("type"), QString());
    return type != QStringLiteral("new!") && type != QStringLiteral("free!");
}

QDeadlineTimer deadlineIn(double ms)
{
    // The clamp matters because QDeadlineTimer takes -1 as never expiring; a negative time expires
    // at once instead.
    return QDeadlineTimer(qint64(std::max(0.0, ms)));
}

} // namespace

void StoreTunnelAnswer(TV730IniFile& attributes, QByteArrayView line)
{
    attributes.EraseSection(AnswerSection);
    for (const auto& [name, value] : ParseTunnelAttributes(line)) {
        // A name or value the attribute set cannot hold is left out rather
        // than failing an answer whose crc was right.
        try {
            attributes.WriteString(AnswerSection, name, value);
        } catch (const EVX730Excetion&) {
        }
    }
}

int TProtocolTunnel::Tunnel(TV730IniFile& attributes)
{
    if (!MainFormUI)
        return ProtocolResult::LinkError;
    // The handler captures this, so it has to go on every way out, including the abort exception
    // thrown by waitAnswer.
    struct TRemoveHandler
    {
        ~TRemoveHandler() { MainFormUI->SetLinkActivityHandler({}); }
    } removeHandler;

    TChannelPacket packet;
    packet.Bytes = BuildTunnelLine(requestAttributes(attributes));
    const bool sent = MainFormUI->SendRaw(packet);
    m_buffer.Clear();
    if (!sent)
        return ProtocolResult::LinkError;
    if (!expectsAnswer(attributes))
        return ProtocolResult::Ok;

    const TProtocolSettings settings = MainFormUI->GetProtocolSettings();
    m_nextTimeOut = settings.Rx2TimeOut;
    m_deadline = deadlineIn(settings.RxTimeOut);
    m_waitResult = ProtocolResult::Ok;
    // Installed after the fields above are set, since OnReceive writes m_deadline and m_waitResult
    // and an earlier arrival would be overwritten.
    MainFormUI->SetLinkActivityHandler([this](const TChannelPacket& arrived) { OnReceive(arrived); });
    const int result = waitAnswer();
    if (result == ProtocolResult::Ok)
        StoreTunnelAnswer(attributes, m_buffer.Line());
    else
        attributes.EraseSection(AnswerSection);
    return result;
}

void TProtocolTunnel::OnReceive(const TChannelPacket& packet)
{
    // The new deadline replaces the old one, even if that shortens the wait: with 1000 ms for the
    // first arrival and 200 ms after it, bytes at 100 ms move the end to 300 ms.
    m_deadline = deadlineIn(m_nextTimeOut);
    if (m_buffer.Append(packet.Bytes))
        m_waitResult = AnswerComplete;
}

int TProtocolTunnel::waitAnswer()
{
    // Every event wakes the wait to look again: an arrival, the user's
    // Cancel, and the deadline's timer.
    QTimer deadlineTimer;
    deadlineTimer.setSingleShot(true);
    QObject::connect(&deadlineTimer, &QTimer::timeout, [] {});
    for (;;) {
        // Tested before closing, deadline and abort, so an answer completed in the same pass is
        // still taken.
        if (m_waitResult == AnswerComplete)
            return ProtocolResult::Ok;
        if (MainFormUI->IsClosing() || m_deadline.hasExpired())
            return ProtocolResult::LinkError;
        if (MainFormUI->CheckAbort())
            throw EVX730AbortUserExcetion();
        // Restarted on each pass because an arrival may have moved the deadline; at least 1 ms, as
        // the time left may have run down to 0 since the check above.
        deadlineTimer.start(std::chrono::milliseconds(std::max<qint64>(1, m_deadline.remainingTime())));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}
