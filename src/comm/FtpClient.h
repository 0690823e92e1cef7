#pragma once

#include "Global.h"

#include <QString>

#include <functional>

// The program's one FTP client: one libcurl easy handle driven through a
// multi handle of its own, whose connection cache keeps the control
// connection made by Connect open for the transfers that follow, so that it
// outlives the links that use it. Passive mode, binary transfers. Paths, user
// name and password go out as Windows-1251 text. The credentials go to
// libcurl as options, never into a URL or a log. Every wait
// lets events run through the progress callback and ends early when the
// abort check says so.
class TFtpClient
{
public:
    enum class TState { NotConnected, Connecting, Connected, Failed };
    enum class TOutcome { Done, Failed, Aborted };

    TFtpClient();
    ~TFtpClient();
    TFtpClient(const TFtpClient&) = delete;
    TFtpClient& operator=(const TFtpClient&) = delete;

    // Asked while a request runs; true ends it with Aborted.
    void SetAbortCheck(std::function<bool()> aborted) { m_aborted = std::move(aborted); }
    // The limit for making the connection and for a stalled transfer.
    void SetTimeout(int milliseconds) { m_timeoutMs = milliseconds; }

    // Opens the control connection and logs in; true when connected.
    bool Connect(const TFTPConnection& connection);
    // Sends QUIT when connected; the client is then not connected.
    void Disconnect();

    TState State() const { return m_state; }
    bool Connected() const { return m_state == TState::Connected; }
    // The server's last reply code and libcurl's text of the last failure
    // ("530 ..." for a refused login); empty after a success.
    QString LastError() const { return m_lastError; }
    bool LoginRefused() const;
    // The last transfer or listing failed because the server would not
    // change into one of the path's folders.
    bool FolderRefused() const { return m_folderRefused; }
    // The server answered 550 (no such file or folder) to the last request's
    // path.
    bool PathMissing() const { return m_pathMissing; }

    // Controller folders are absolute paths with "/"; local files are
    // replaced only by a complete transfer.
    TOutcome Download(const QString& hostFolder, const QString& name, const QString& localFile);
    TOutcome Upload(const QString& localFile, const QString& hostFolder, const QString& name);
    // The name listing of the folder (one name a line) into the local file.
    TOutcome ListNames(const QString& hostFolder, const QString& localFile);

private:
    struct TRequest;
    TOutcome Perform(TRequest& request);
    // Runs the prepared request to its end; libcurl's result.
    int Run();
    // What the request fetches replaces the local file only when all of it arrived.
    TOutcome Fetch(TRequest& request, const QString& localFile);
    QByteArray UrlOf(const QString& hostFolder, const QString& name) const;

    void* m_multi = nullptr;
    void* m_curl = nullptr;
    TFTPConnection m_connection;
    TState m_state = TState::NotConnected;
    QString m_lastError;
    bool m_folderRefused = false;
    bool m_pathMissing = false;
    int m_timeoutMs = 10000;
    std::function<bool()> m_aborted;
};
