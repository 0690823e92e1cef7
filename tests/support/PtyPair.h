#pragma once

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

// A pseudo-terminal pair made by socat: two device paths joined as the two
// ends of a serial line (8N1 only, no modem lines). socat is ended with the
// object.
class PtyPair
{
public:
    static constexpr int kStartMs = 3000;

    PtyPair()
    {
        m_socat.setProgram(QStringLiteral("socat"));
        m_socat.setArguments({QStringLiteral("pty,raw,echo=0,link=") + A(),
                              QStringLiteral("pty,raw,echo=0,link=") + B()});
        m_socat.start();
        QElapsedTimer timer;
        timer.start();
        while (!Ready() && timer.elapsed() < kStartMs)
            QThread::msleep(10);
    }
    ~PtyPair()
    {
        m_socat.kill();
        m_socat.waitForFinished(kStartMs);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool Ready() const { return QFileInfo::exists(A()) && QFileInfo::exists(B()); }
    QString A() const { return m_dir.filePath(QStringLiteral("a")); }
    QString B() const { return m_dir.filePath(QStringLiteral("b")); }

private:
    QTemporaryDir m_dir;
    QProcess m_socat;
};
