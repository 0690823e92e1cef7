#pragma once

#include <QProcess>
#include <QString>

// Debian's pyftpdlib serving a folder on loopback for one test: one user,
// port chosen by the system, stopped by its process when the object goes and
// in any case after a minute. A busy peer turns every connection away with
// 421 before the login. The peer's commands, replies and name listings are
// UTF-8 text, or Windows-1251 text as on the controller.
class TFtpPeer
{
public:
    enum class TMode { Serving, Busy };
    enum class TWireText { Utf8, Windows1251 };

    TFtpPeer(const QString& root, const QString& user, const QString& password, TMode mode = TMode::Serving,
             TWireText text = TWireText::Utf8);
    ~TFtpPeer();
    TFtpPeer(const TFtpPeer&) = delete;
    TFtpPeer& operator=(const TFtpPeer&) = delete;

    // 0 when the server did not start (a test failure is recorded).
    int Port() const { return m_port; }
    // The control connections the server took so far, waiting up to ms for
    // at least atLeast of them.
    int Connections(int atLeast, int ms);

private:
    QProcess m_process;
    int m_port = 0;
    int m_connections = 0;
};
