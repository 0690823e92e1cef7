/*
 * Writes a file through a temporary neighbour and a rename, and removes files either at once or in
 * batches on a second thread. A removal goes straight to unlink unless the calling thread has an
 * open scope, which collects names in a thread-local list and hands them to the single remover
 * when it ends. A writer must wait for pending removals before it stores, because the store itself
 * does not wait.
 */
#include "V730LocalCopy.h"

#include <QFile>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// One write call may take only part of the bytes: if 4 of 10 go out, the next call starts at
// offset 4 with 6 left. An interrupted call is repeated, and empty input succeeds without writing.
bool writeAll(int fd, QByteArrayView bytes)
{
    const char* at = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        at += written;
        left -= written;
    }
    return true;
}

// A new file beside the target, under a name no other file has: its
// descriptor, or -1.
int createBeside(const QByteArray& target, QByteArray& temporary)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        temporary = target + ".~" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        // O_EXCL makes the open fail with EEXIST when the name is taken, and only that error is
        // worth another random name; a missing folder, say, returns -1 at once.
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

using TNames = std::vector<QByteArray>;

void removeAll(const TNames& names)
{
    for (const QByteArray& name : names)
        ::unlink(name.constData());
}

// The names a TLocalCopyRemovals scope of this thread gathers; null outside.
thread_local TNames* gathered = nullptr;

// One thread removes the handed batches in order; the program's end waits
// for it, so no copy outlives the program.
class TRemover
{
public:
    static TRemover& Instance()
    {
        static TRemover remover;
        return remover;
    }

    ~TRemover()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        // The thread ends only when it finds no batch left, so the join also waits for batches
        // still queued.
        if (m_thread.joinable())
            m_thread.join();
    }

    void Hand(TNames&& names)
    {
        {
            std::lock_guard lock(m_mutex);
            // The thread starts with the first batch. If the system refuses one, the caller
            // removes the names here.
            if (!m_thread.joinable() && !start()) {
                removeAll(names);
                return;
            }
            m_batches.push_back(std::move(names));
            m_pending.store(true, std::memory_order_release);
        }
        m_changed.notify_all();
    }

    void Await()
    {
        // Nothing was ever handed, or all is done: no lock on the usual path.
        if (!m_pending.load(std::memory_order_acquire))
            return;
        std::unique_lock lock(m_mutex);
        // An empty queue is not enough: a batch leaves it before its files are gone, and m_busy
        // covers that time.
        m_changed.wait(lock, [this] { return m_batches.empty() && !m_busy; });
    }

private:
    TRemover() = default;

    bool start()
    {
        try {
            m_thread = std::thread([this] { run(); });
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }

    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return !m_batches.empty() || m_stopping; });
            if (m_batches.empty())
                return;
            const TNames names = std::move(m_batches.front());
            m_batches.pop_front();
            m_busy = true;
            lock.unlock();
            removeAll(names);
            lock.lock();
            m_busy = false;
            if (m_batches.empty())
                m_pending.store(false, std::memory_order_release);
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<TNames> m_batches;
    bool m_busy = false;
    bool m_stopping = false;
    std::atomic<bool> m_pending = false;
    std::thread m_thread;
};

} // namespace

bool StoreLocalCopy(const QString& fileName, QByteArrayView bytes)
{
    const QByteArray target = QFile::encodeName(fileName);
    QByteArray temporary;
    const int fd = createBeside(target, temporary);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, bytes);
    // Closed even after a failed write, so the descriptor does not leak, and the result counts
    // because some file systems report a write error only here.
    const bool closed = ::close(fd) == 0;
    if (written && closed && std::rename(temporary.constData(), target.constData()) == 0)
        return true;
    ::unlink(temporary.constData());
    return false;
}

void RemoveLocalCopy(const QString& fileName)
{
    if (gathered)
        gathered->push_back(QFile::encodeName(fileName));
    else
        ::unlink(QFile::encodeName(fileName).constData());
}

TLocalCopyRemovals::TLocalCopyRemovals() : m_outer(gathered == nullptr)
{
    if (m_outer)
        gathered = new TNames;
}

TLocalCopyRemovals::~TLocalCopyRemovals()
{
    if (!m_outer)
        return;
    // The list is detached first, so later removals on this thread are direct again. An empty one
    // is not handed over and starts no thread.
    std::unique_ptr<TNames> names(std::exchange(gathered, nullptr));
    if (!names->empty())
        TRemover::Instance().Hand(std::move(*names));
}

void AwaitLocalCopyRemovals()
{
    // A copy written while its removal is still being gathered (an object
    // made during a freeing) must not be taken when the scope ends.
    if (gathered) {
        removeAll(*gathered);
        gathered->clear();
    }
    TRemover::Instance().Await();
}
