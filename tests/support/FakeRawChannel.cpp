#include "FakeRawChannel.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <utility>

void FakeRawChannel::Arrive(const QByteArray& bytes)
{
    m_pending += bytes;
    if (m_handler)
        m_handler();
}

qint64 FakeRawChannel::Write(const QByteArray& bytes, QDeadlineTimer deadline)
{
    ++WriteCalls;
    if (!Open || Failing)
        return -1;
    if (Stalled) {
        // A port that takes nothing: the caller's deadline passes in the
        // event loop, as a real channel waits.
        QEventLoop loop;
        QTimer::singleShot(std::max<qint64>(0, deadline.remainingTime()), &loop, &QEventLoop::quit);
        loop.exec();
        return 0;
    }
    const qint64 taken = MaxPerWrite < 0 ? bytes.size() : std::min<qint64>(MaxPerWrite, bytes.size());
    Written += bytes.first(taken);
    return taken;
}

QByteArray FakeRawChannel::ReadAll()
{
    ++ReadCalls;
    return std::exchange(m_pending, {});
}

void FakeRawChannel::Close()
{
    ++CloseCalls;
    Open = false;
}
