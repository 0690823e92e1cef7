#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <limits>

// The best of several runs in milliseconds: the least disturbed run is the
// closest to what the code costs. prepare runs untimed before each run.
inline double BestMs(int runs, const std::function<void()>& run, const std::function<void()>& prepare = {})
{
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        run();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}
