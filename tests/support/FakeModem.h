#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>

#include <memory>

// A Hayes modem at the far end of a serial line (one end of a pty pair),
// answering the AT dialogue by script on the test's event loop. It answers
// "+++" and ATH with OK, any other AT command with InitAnswer, ATD with
// DialAnswer (no answer when empty), every answer framed CR LF word CR LF.
//
// Knobs: Echo repeats each command line before the answer (as a modem
// without E0 does); Silent answers nothing; ByteByByte writes each answer one
// byte per event-loop turn.
class TFakeModem
{
public:
    explicit TFakeModem(const QString& device);
    ~TFakeModem();
    TFakeModem(const TFakeModem&) = delete;
    TFakeModem& operator=(const TFakeModem&) = delete;

    bool IsOpen() const { return m_fd >= 0; }

    QString InitAnswer = QStringLiteral("OK");
    QString DialAnswer = QStringLiteral("CONNECT 9600");
    bool Echo = false;
    bool Silent = false;
    bool ByteByByte = false;

    // Every command received, in order: the lines without their CR, and
    // "+++" for each escape sequence.
    QStringList Commands;

private:
    void onReadable();
    void answer(const QString& word);
    void write(const QByteArray& bytes);
    void writeNextBytes(qsizetype count);

    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QByteArray m_received;
    QByteArray m_pending;
    QObject m_context;  // ends the pending writes with the modem
};
