#pragma once

#include "Global.h"

#include <QByteArray>
#include <QString>

#include <functional>

// The windows the modem channel shows, given by the application (tests give
// recorders); a function that is not set is a window that is not shown.
struct TModemChannelServices
{
    // The wait window with its Cancel button shown or hidden; HideWait ends
    // one show request.
    std::function<void(const QString& caption, bool cancelVisible)> ShowWait;
    std::function<void()> HideWait;
    // The dial progress window: attempt of attempts, the gauge's maximum.
    std::function<void(int attempt, int attempts, int maximum)> ShowDialProgress;
    std::function<void()> CloseDialProgress;
};

// The dial-up line to the controller over the main window's serial port: the
// Hayes AT dialogue that initialises the modem, dials the controller's number,
// keeps the line while the number and the modem address stay the same, and
// hangs up with the escape sequence and ATH0. Everything goes through the main
// window's services (MainFormUI): the modem settings, the raw channel and the
// receive handler. GUI thread only; each wait lets events run and is counted
// in ModemWaitDepth, so the main window does not close under it.
class TV730ChanelsObject
{
public:
    // Result words in the order they are tested.
    static const QStringList& ResultWords();
    static constexpr int kDialAttempts = 2;
    static constexpr int kDialWaitMs = 200000;
    static constexpr int kDialGaugeMaximum = 200;
    // The address with which a line change dials without hanging up first.
    static constexpr quint16 kNoHangUpAddress = 0xAAAA;
    // The answers kept while no result word stands at their beginning; older
    // bytes go first.
    static constexpr qsizetype kBufferLimit = 65536;

    TV730ChanelsObject() = default;
    TV730ChanelsObject(const TV730ChanelsObject&) = delete;
    TV730ChanelsObject& operator=(const TV730ChanelsObject&) = delete;

    void SetServices(TModemChannelServices services) { m_services = std::move(services); }
    // How long one dial attempt waits for a result word.
    void SetDialWaitMs(int ms) { m_dialWaitMs = ms; }

    // The facade's check before a request: true when the line to the current
    // number and address is up or could be made.
    bool EnsureModemChannel();
    // Hangs up a line that is up, then dials the current number.
    void ChangeLine();
    // Initialises the modem and dials; the line state tells the outcome.
    void Dial();
    // Escape sequence and ATH0; always ends idle.
    void HangUp();
    void HangUpAndReset();
    // Sends the command with CR LF and waits for "OK" within the AT time-out.
    bool SendAT(const QString& command, TModemSettings& settings);
    // The result word at the beginning of a complete answer, emptying the
    // buffer; "" while there is none.
    QString ReadResultWord();
    void OnReceive(const TChannelPacket& packet);

    const QString& LinePhone() const { return m_phone; }
    quint16 LineAddress() const { return m_address; }
    QByteArray Buffer() const { return m_buffer; }

private:
    bool send(const QByteArray& bytes);
    void installHandler();
    void removeHandler();
    void status(const QString& text);
    void logWord(const QString& word);
    // Lets events run until done() holds, the deadline passes or the program
    // closes; checks the abort request when checkAbort is set (the check
    // raises). True when done() ended it.
    bool wait(qint64 ms, const std::function<bool()>& done, bool checkAbort);
    class TWaitWindow;
    void dialSteps(TModemSettings& settings, TWaitWindow& waitWindow);

    TModemChannelServices m_services;
    QByteArray m_buffer;
    QString m_phone;
    quint16 m_address = 0;
    bool m_lineChange = false;
    int m_dialWaitMs = kDialWaitMs;
};

// The program-wide modem channel.
TV730ChanelsObject& ChanelsObject();
// The main window's hang-up command.
void ModemHangUp();
