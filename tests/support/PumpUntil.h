#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

// Lets events run until the condition holds or the bound passes; the
// condition's last answer. For tests that wait on a peer over the event loop.
inline bool PumpUntil(const std::function<bool()>& done, int boundMs = 3000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < boundMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}
