/*
 * Dials and hangs up a modem with AT commands over the main window's raw link. EnsureModemChannel
 * keeps a line that already fits or has ChangeLine hang up and dial anew; Dial runs the steps and
 * settles the final state. Arriving bytes reach m_buffer through the handler that installHandler
 * sets, and ReadResultWord picks the modem's answer out of them. The steps block in wait, which
 * keeps processing events, so the window may close or the user may cancel in the middle of any
 * step. The state shared with the rest of the program is in the main window's modem settings.
 */
#include "V730ChanelsObject.h"

#include "DateUtils.h"
#include "Globalv.h"
#include "V730Exception.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

const QByteArray kLineEnd = QByteArrayLiteral("\r\n");
const QString kOk = QStringLiteral("OK");
const QString kConnect = QStringLiteral("CONNECT");

// Counts a message-pumping wait of the modem for the main window's closing.
class TModemWaitCount
{
public:
    // Counting in the constructor and destructor keeps the depth right when a wait ends by an
    // exception.
    TModemWaitCount() { ++ModemWaitDepth; }
    ~TModemWaitCount() { --ModemWaitDepth; }
    TModemWaitCount(const TModemWaitCount&) = delete;
    TModemWaitCount& operator=(const TModemWaitCount&) = delete;
};

bool closing()
{
    // A missing window counts as closing, so code that has seen false here may use MainFormUI
    // until events run again.
    return MainFormUI == nullptr || MainFormUI->IsClosing();
}

TModemSettings& settings()
{
    // Needs the main window to exist; callers test for it first wherever a wait may have let it
    // go.
    return MainFormUI->GetModemSettings();
}

// A number the modem would read as more than one command (or a line end) is
// never sent.
bool isDialable(const QString& phone)
{
    // Refuses control characters: a carriage return (0x0D) inside a number would end the ATD
    // command and let the rest pass as another one.
    return std::none_of(phone.begin(), phone.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

} // namespace

// One show request of the wait window, ended once: by Release or at the end
// of the scope, however the step ends.
class TV730ChanelsObject::TWaitWindow
{
public:
    // Keeps only a reference to the services, which must outlive this object.
    TWaitWindow(const TModemChannelServices& services, const QString& caption, bool cancelVisible)
        : m_services(services)
    {
        if (m_services.ShowWait) {
            m_services.ShowWait(caption, cancelVisible);
            m_shown = true;
        }
    }
    ~TWaitWindow() { Release(); }
    TWaitWindow(const TWaitWindow&) = delete;
    TWaitWindow& operator=(const TWaitWindow&) = delete;

    // May be called repeatedly: m_shown lets HideWait run once for each window shown, so the early
    // release and the destructor do not clash.
    void Release()
    {
        if (m_shown && m_services.HideWait)
            m_services.HideWait();
        m_shown = false;
    }

private:
    const TModemChannelServices& m_services;
    bool m_shown = false;
};

const QStringList& TV730ChanelsObject::ResultWords()
{
    // No word is the beginning of another, so the order of the list does not affect which one
    // ReadResultWord finds.
    static const QStringList words = {kOk,
                                      kConnect,
                                      QStringLiteral("NO CARRIER"),
                                      QStringLiteral("ERROR"),
                                      QStringLiteral("NO DIALTONE"),
                                      QStringLiteral("BUSY"),
                                      QStringLiteral("NO ANSWER")};
    return words;
}

TV730ChanelsObject& ChanelsObject()
{
    static TV730ChanelsObject object;
    return object;
}

void ModemHangUp()
{
    ChanelsObject().HangUpAndReset();
}

bool TV730ChanelsObject::EnsureModemChannel()
{
    if (MainFormUI == nullptr)
        return false;
    TModemSettings& modem = settings();
    // An open line is reused only when both the number and the address are those it was dialled
    // for; a change in either one leads to a new call.
    if (modem.State == TModemState::Connected && m_phone == modem.PhoneNumber &&
        m_address == quint16(modem.Address))
        return true;
    ChangeLine();
    // The window is tested again because ChangeLine processes events while it waits.
    if (MainFormUI == nullptr || settings().State != TModemState::Connected)
        return false;
    // Stored only after success. Until then m_phone and m_address describe the former line, which
    // ChangeLine and Dial rely on.
    m_phone = settings().PhoneNumber;
    m_address = quint16(settings().Address);
    return true;
}

void TV730ChanelsObject::ChangeLine()
{
    TModemSettings& modem = settings();
    if (modem.State == TModemState::Connected) {
        // Together with the former address this flag tells Dial whether to leave out its own
        // hang-up.
        m_lineChange = true;
        // The line that is up belongs to the stored address.
        const qint16 wanted = modem.Address;
        modem.Address = qint16(m_address);
        HangUpAndReset();
        // Put back before Dial, so that the new call runs with the address that was asked for.
        modem.Address = wanted;
    }
    Dial();
    if (modem.State != TModemState::Connected)
        modem.State = TModemState::Idle;
    removeHandler();
    status({});
    m_lineChange = false;
}

void TV730ChanelsObject::Dial()
{
    // Dial hangs up first, except in a line change away from kNoHangUpAddress; m_address still
    // holds the former address at this point.
    if (!(m_lineChange && m_address == kNoHangUpAddress))
        HangUp();
    TModemSettings& modem = settings();
    installHandler();
    modem.DialAttempts = kDialAttempts;
    modem.State = TModemState::Dialling;
    TWaitWindow waitWindow(m_services, QStringLiteral("Инициализация модема"), true);
    try {
        dialSteps(modem, waitWindow);
    } catch (const EVX730Excetion&) {
        // The user's abort and any other failure end the dial idle.
        modem.State = TModemState::Idle;
    }
    if (closing())
        return;
    if (modem.State != TModemState::Connected)
        modem.State = TModemState::Idle;
    status({});
    // dialSteps has usually released the window by now; this covers a failed initialisation and an
    // abort.
    waitWindow.Release();
    if (m_services.CloseDialProgress)
        m_services.CloseDialProgress();
    removeHandler();
}

void TV730ChanelsObject::dialSteps(TModemSettings& modem, TWaitWindow& waitWindow)
{
    if (!SendAT(modem.InitString, modem)) {
        modem.State = TModemState::Idle;
        return;
    }
    waitWindow.Release();

    status(QStringLiteral("Набор номера: ") + modem.PhoneNumber);
    // The number is sent once. The attempts below are further waits for the answer to this same
    // call, not new calls: three of them wait up to three times m_dialWaitMs.
    const bool sent = isDialable(modem.PhoneNumber) &&
                      send(QByteArrayLiteral("ATD") + modem.PhoneNumber.toLatin1() + kLineEnd);
    if (m_services.ShowDialProgress)
        m_services.ShowDialProgress(1, modem.DialAttempts, kDialGaugeMaximum);
    if (!sent) {
        modem.State = TModemState::Idle;
        return;
    }
    for (int attempt = 1; attempt <= modem.DialAttempts && modem.State == TModemState::Dialling; ++attempt) {
        if (attempt > 1 && m_services.ShowDialProgress)
            m_services.ShowDialProgress(attempt, modem.DialAttempts, kDialGaugeMaximum);
        QString word;
        const bool ended = wait(
            m_dialWaitMs,
            [&] {
                word = ReadResultWord();
                // An OK does not settle a call, so the wait goes on after it; CONNECT or a refusal
                // such as BUSY ends it.
                return word == kConnect || (!word.isEmpty() && word != kOk);
            },
            true);
        if (!ended) {
            if (closing())
                return;
            if (m_services.CloseDialProgress)
                m_services.CloseDialProgress();
            // The state is still Dialling, so the loop goes on to the next attempt; when none is
            // left, Dial turns the state to Idle.
            continue;
        }
        // Either state ends the loop, so a refusal is not followed by another attempt.
        modem.State = word == kConnect ? TModemState::Connected : TModemState::Idle;
        logWord(word);
    }
}

bool TV730ChanelsObject::SendAT(const QString& command, TModemSettings& modem)
{
    const QString line = command + QString::fromLatin1(kLineEnd);
    status(line);
    if (!isDialable(command) || !send(line.toLatin1()))
        return false;
    // Only OK counts as success. Another word, such as ERROR, is taken from the buffer and the
    // wait runs on to its time-out. The user's abort leaves from here as an exception, which Dial
    // catches.
    return wait(qint64(modem.ATTimeOut), [this] { return ReadResultWord() == kOk; }, true);
}

void TV730ChanelsObject::HangUp()
{
    TModemSettings& modem = settings();
    installHandler();
    const TWaitWindow waitWindow(m_services, QStringLiteral("Модем положить трубку"), false);
    modem.State = TModemState::HangingUp;
    m_buffer.clear();
    const qint64 guard = qint64(modem.ATTimeOut);
    const auto never = [] { return false; };
    status(QStringLiteral("Ожидание перед +++"));
    // A condition that never holds makes this a plain pause in which events still run. Modems take
    // "+++" as the escape to command mode only with silence before and after it, hence a pause on
    // both sides. The last argument keeps the user's abort from breaking off the hang-up.
    wait(guard, never, false);
    if (!closing() && send(QByteArrayLiteral("+++"))) {
        status(QStringLiteral("Ожидание после +++"));
        wait(guard, never, false);
        if (!closing() && send(QByteArrayLiteral("ATH0") + kLineEnd)) {
            status(QStringLiteral("Ожидание сброса связи"));
            // The OK merely shortens this wait: the state becomes Idle below whether or not the
            // modem answered.
            wait(guard, [this] { return ReadResultWord() == kOk; }, false);
        }
    }
    status({});
    if (MainFormUI != nullptr)
        settings().State = TModemState::Idle;
}

void TV730ChanelsObject::HangUpAndReset()
{
    if (MainFormUI == nullptr)
        return;
    // HangUp leaves its receive handler installed for a dial that may follow; here nothing
    // follows, so it is removed below.
    HangUp();
    settings().State = TModemState::Idle;
    m_buffer.clear();
    removeHandler();
    status({});
}

QString TV730ChanelsObject::ReadResultWord()
{
    // Waits for the line end, so that half a word is not judged. CR LF, "CONNECT 9600", CR LF is
    // trimmed to "CONNECT 9600" and gives "CONNECT"; the word has to come first in the buffer.
    if (!m_buffer.endsWith(kLineEnd))
        return {};
    const QString answer = QString::fromLatin1(m_buffer).trimmed();
    for (const QString& word : ResultWords()) {
        if (answer.startsWith(word)) {
            m_buffer.clear();
            return word;
        }
    }
    return {};
}

void TV730ChanelsObject::OnReceive(const TChannelPacket& packet)
{
    m_buffer.append(packet.Bytes);
    // Drops the oldest bytes, since an answer is recognised by the end of the buffer: ten bytes
    // over the limit remove the first ten.
    if (m_buffer.size() > kBufferLimit)
        m_buffer.remove(0, m_buffer.size() - kBufferLimit);
}

// An answer still buffered belongs to an earlier command (the OK of "+++"
// comes while the hang-up waits before ATH0): read later, it would pass for
// the next command's answer, or swallow a CONNECT arriving in the same read.
bool TV730ChanelsObject::send(const QByteArray& bytes)
{
    m_buffer.clear();
    return MainFormUI != nullptr && MainFormUI->SendRaw(TChannelPacket {bytes});
}

void TV730ChanelsObject::installHandler()
{
    MainFormUI->SetLinkActivityHandler([this](const TChannelPacket& packet) { OnReceive(packet); });
}

void TV730ChanelsObject::removeHandler()
{
    if (MainFormUI != nullptr)
        MainFormUI->SetLinkActivityHandler({});
}

void TV730ChanelsObject::status(const QString& text)
{
    if (MainFormUI != nullptr)
        MainFormUI->ShowStatus(text);
}

void TV730ChanelsObject::logWord(const QString& word)
{
    MainFormUI->AddLogLine(DateTimeToShortText(TDateTime::Now()) + QStringLiteral(": Модем выдал сообщение ") + word);
}

// Any event wakes the wait to look again (the channel's arrivals, the
// user's Cancel); the timer only wakes it at the deadline.
bool TV730ChanelsObject::wait(qint64 ms, const std::function<bool()>& done, bool checkAbort)
{
    const TModemWaitCount count;
    const QDeadlineTimer deadline(ms);
    QTimer wake;
    wake.setSingleShot(true);
    QEventLoop loop;
    for (;;) {
        // Tested on every round and before CheckAbort, because the events processed below may have
        // closed or removed the window.
        if (closing())
            return false;
        if (checkAbort && MainFormUI->CheckAbort())
            throw EVX730AbortUserExcetion();
        // Looked at before the deadline, so an answer that arrives with the last wake-up still
        // counts.
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
        // The timer takes an int, so a longer rest is cut to its maximum and the loop starts it
        // again; the lower bound of 1 keeps the interval positive when the rest has just run down
        // to 0.
        wake.start(int(std::clamp<qint64>(deadline.remainingTime(), 1, std::numeric_limits<int>::max())));
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
}
