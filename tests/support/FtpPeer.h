#pragma once

#include <QProcess>
#include <QString>

// Debian's pyftpdlib serving a folder on loopback for one test: one user,
// port chosen by the system, stopped by its process when the object goes and
// in any case after a minute.
class TFtpPeer
{
public:
    TFtpPeer(const QString& root, const QString& user, const QString& password);
    ~TFtpPeer();
    TFtpPeer(const TFtpPeer&) = delete;
    TFtpPeer& operator=(const TFtpPeer&) = delete;

    // 0 when the server did not start (a test failure is recorded).
    int Port() const { return m_port; }

private:
    QProcess m_process;
    int m_port = 0;
};
