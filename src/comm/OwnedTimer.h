#pragma once

#include <functional>

class QTimer;

// A QTimer owned by what it times. Freeing it stops it and drops its callback
// at once, while the QTimer object itself is deleted by the event loop: so the
// owner may be freed from inside the callback, and nothing fires afterwards.
class TOwnedTimer
{
public:
    TOwnedTimer();
    ~TOwnedTimer();

    TOwnedTimer(const TOwnedTimer&) = delete;
    TOwnedTimer& operator=(const TOwnedTimer&) = delete;

    void SetCallback(std::function<void()> callback);
    // Single shot unless told otherwise.
    void SetRepeating(bool repeating);
    // (Re)starts the timer; a running one starts over.
    void Start(int ms);
    void Stop();
    bool IsActive() const;

private:
    QTimer* m_timer;
};
