/*
 * Runs the Python FTP server as a child process and follows it through its standard output. The
 * constructor blocks until the first line, which has to be the port number. Later lines are read
 * only by Connections, which counts those that say "connect".
 */
#include "FtpPeer.h"

#include <QDeadlineTimer>

#include <gtest/gtest.h>

TFtpPeer::TFtpPeer(const QString& root, const QString& user, const QString& password, TMode mode, TWireText text)
{
    // Error output goes to the test's own stderr, so it cannot mix with the port and "connect"
    // lines.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{QStringLiteral(OVX_SUPPORT_DIR "/ftp_peer.py"), root, user, password, QStringLiteral("60")};
    if (mode == TMode::Busy)
        arguments.append(QStringLiteral("busy"));
    if (text == TWireText::Windows1251)
        arguments.append(QStringLiteral("cp1251"));
    m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!m_process.waitForStarted(10000)) {
        ADD_FAILURE() << "the FTP peer did not start";
        return;
    }
    while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
    }
    bool ok = false;
    m_port = m_process.readLine().trimmed().toInt(&ok);
    if (!ok || m_port <= 0) {
        ADD_FAILURE() << "the FTP peer gave no port";
        m_port = 0;
    }
}

TFtpPeer::~TFtpPeer()
{
    m_process.kill();
    m_process.waitForFinished(5000);
}

int TFtpPeer::Connections(int atLeast, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (true) {
        while (m_process.canReadLine()) {
            if (m_process.readLine().trimmed() == "connect")
                ++m_connections;
        }
        // The count runs over the object's whole life: after one connection was counted,
        // Connections(2, ms) waits for just one more.
        if (m_connections >= atLeast || deadline.hasExpired())
            return m_connections;
        m_process.waitForReadyRead(int(deadline.remainingTime()));
    }
}
