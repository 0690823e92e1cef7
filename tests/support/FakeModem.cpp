/*
 * Plays the modem's side of the dialogue on a non-blocking descriptor, driven by the event loop.
 * Arriving bytes gather in m_received until a whole command can be cut off and recorded. Echo and
 * answer then go through m_pending, which keeps them in order when the line takes only part of
 * them. Leftover bytes go out on 1 ms timers bound to m_context, so the test has to keep its event
 * loop running.
 */
#include "FakeModem.h"

#include <QTimer>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

TFakeModem::TFakeModem(const QString& device)
{
    m_fd = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { onReadable(); });
}

TFakeModem::~TFakeModem()
{
    // The notifier goes first, so that it never watches a closed descriptor.
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

void TFakeModem::onReadable()
{
    char chunk[256];
    for (;;) {
        const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
        if (n <= 0)
            break;
        m_received.append(chunk, n);
    }
    for (;;) {
        while (m_received.startsWith('\n'))
            m_received.remove(0, 1);
        // The escape has no CR, so it is taken as soon as it leads the buffer: "+++ATH\r" is
        // recorded as "+++" and then "ATH".
        if (m_received.startsWith("+++")) {
            m_received.remove(0, 3);
            Commands.append(QStringLiteral("+++"));
            answer(QStringLiteral("OK"));
            continue;
        }
        const qsizetype end = m_received.indexOf('\r');
        if (end < 0)
            break;
        const QString line = QString::fromLatin1(m_received.left(end)).trimmed();
        m_received.remove(0, end + 1);
        Commands.append(line);
        if (Echo)
            write(line.toLatin1() + '\r');
        const QString command = line.toUpper();
        // ATD and ATH also begin with AT, so the general test has to come last.
        if (command.startsWith(QStringLiteral("ATD")))
            answer(DialAnswer);
        else if (command.startsWith(QStringLiteral("ATH")))
            answer(QStringLiteral("OK"));
        else if (command.startsWith(QStringLiteral("AT")))
            answer(InitAnswer);
    }
}

void TFakeModem::answer(const QString& word)
{
    if (!word.isEmpty())
        write("\r\n" + word.toLatin1() + "\r\n");
}

void TFakeModem::write(const QByteArray& bytes)
{
    if (Silent)
        return;
    // Bytes already waiting have a timer under way; a second one would send two bytes per turn.
    const bool idle = m_pending.isEmpty();
    m_pending.append(bytes);
    if (!ByteByByte) {
        writeNextBytes(m_pending.size());
        return;
    }
    if (idle)
        QTimer::singleShot(1, &m_context, [this] { writeNextBytes(1); });
}

// What the pty does not take now is tried again on a later turn.
void TFakeModem::writeNextBytes(qsizetype count)
{
    if (m_pending.isEmpty() || m_fd < 0)
        return;
    const ssize_t written = ::write(m_fd, m_pending.constData(), size_t(std::min(count, m_pending.size())));
    if (written > 0)
        m_pending.remove(0, written);
    if (!m_pending.isEmpty())
        QTimer::singleShot(1, &m_context, [this, count] { writeNextBytes(count); });
}
