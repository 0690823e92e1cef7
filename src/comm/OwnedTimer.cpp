/*
 * Keeps a parentless QTimer on the heap, with one callback on its timeout, so that the timer
 * object can outlive its wrapper.
 */
#include "OwnedTimer.h"

#include <QTimer>

TOwnedTimer::TOwnedTimer() : m_timer(new QTimer)
{
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
}

TOwnedTimer::~TOwnedTimer()
{
    m_timer->stop();
    m_timer->disconnect();
    m_timer->deleteLater();
}

void TOwnedTimer::SetCallback(std::function<void()> callback)
{
    // Without this, a second call would add its callback to the first and both would run.
    m_timer->disconnect();
    QObject::connect(m_timer, &QTimer::timeout, m_timer, std::move(callback));
}

void TOwnedTimer::SetRepeating(bool repeating)
{
    m_timer->setSingleShot(!repeating);
}

void TOwnedTimer::Start(int ms)
{
    m_timer->start(ms);
}

void TOwnedTimer::Stop()
{
    m_timer->stop();
}

bool TOwnedTimer::IsActive() const
{
    return m_timer->isActive();
}
