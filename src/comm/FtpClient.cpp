#include "FtpClient.h"

#include "Cp1251.h"
#include "FileUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryFile>
#include <QUrl>

#include <curl/curl.h>

struct TFtpClient::TRequest
{
    QByteArray Url;
    bool LoginOnly = false;
    bool ListOnly = false;
    QFile* Source = nullptr;     // upload
    QFile* Target = nullptr;     // download or listing
};

namespace {

CURL* handleOf(void* curl)
{
    return static_cast<CURL*>(curl);
}

CURLM* multiOf(void* multi)
{
    return static_cast<CURLM*>(multi);
}

// The longest wait for a socket: the progress callback, where events run and
// the user's abort is seen, comes at least this often while the server is
// silent.
constexpr int kLongestWaitMs = 100;

size_t writeToTarget(char* data, size_t size, size_t count, void* target)
{
    const qint64 bytes = qint64(size * count);
    return static_cast<QFile*>(target)->write(data, bytes) == bytes ? size * count : 0;
}

size_t readFromSource(char* buffer, size_t size, size_t count, void* source)
{
    const qint64 read = static_cast<QFile*>(source)->read(buffer, qint64(size * count));
    return read < 0 ? CURL_READFUNC_ABORT : size_t(read);
}

// libcurl blocks while a request runs: the progress callback is where events
// run and where the user's abort is seen.
int progress(void* client, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    QCoreApplication::processEvents();
    const auto* aborted = static_cast<const std::function<bool()>*>(client);
    return (*aborted && (*aborted)()) ? 1 : 0;
}

bool isConnectFailure(CURLcode code)
{
    return code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_CONNECT || code == CURLE_LOGIN_DENIED
           || code == CURLE_OPERATION_TIMEDOUT || code == CURLE_URL_MALFORMAT || code == CURLE_WEIRD_SERVER_REPLY
           || code == CURLE_RECV_ERROR || code == CURLE_SEND_ERROR || code == CURLE_GOT_NOTHING;
}

} // namespace

TFtpClient::TFtpClient() : m_multi(curl_multi_init()), m_curl(curl_easy_init()) {}

TFtpClient::~TFtpClient()
{
    curl_easy_cleanup(handleOf(m_curl));
    curl_multi_cleanup(multiOf(m_multi));
}

bool TFtpClient::LoginRefused() const
{
    return m_lastError.contains(QStringLiteral("530 "));
}

bool TFtpClient::Connect(const TFTPConnection& connection)
{
    if (Connected())
        return true;
    m_connection = connection;
    m_state = TState::Connecting;
    TRequest request;
    request.Url = UrlOf(QStringLiteral("/"), QString());
    request.LoginOnly = true;
    Perform(request);
    return Connected();
}

void TFtpClient::Disconnect()
{
    // Freeing the multi handle sends QUIT on the connection its cache keeps.
    curl_easy_cleanup(handleOf(m_curl));
    curl_multi_cleanup(multiOf(m_multi));
    m_multi = curl_multi_init();
    m_curl = curl_easy_init();
    m_state = TState::NotConnected;
}

TFtpClient::TOutcome TFtpClient::Download(const QString& hostFolder, const QString& name, const QString& localFile)
{
    TRequest request;
    request.Url = UrlOf(hostFolder, name);
    return Fetch(request, localFile);
}

TFtpClient::TOutcome TFtpClient::Upload(const QString& localFile, const QString& hostFolder, const QString& name)
{
    m_folderRefused = false;
    QFile source(localFile);
    if (!source.open(QIODevice::ReadOnly)) {
        m_lastError = QStringLiteral("Не удалось открыть файл %1").arg(localFile);
        return TOutcome::Failed;
    }
    TRequest request;
    request.Url = UrlOf(hostFolder, name);
    request.Source = &source;
    return Perform(request);
}

TFtpClient::TOutcome TFtpClient::ListNames(const QString& hostFolder, const QString& localFile)
{
    TRequest request;
    request.Url = UrlOf(hostFolder, QString());
    request.ListOnly = true;
    return Fetch(request, localFile);
}

TFtpClient::TOutcome TFtpClient::Fetch(TRequest& request, const QString& localFile)
{
    m_folderRefused = false;
    // Written beside the local file and renamed over it once complete, so a
    // failed or stopped transfer leaves the old file. Not synced to disk: the
    // files are copies of the controller's, fetched again at will, and a sync
    // costs several transfers of a small file.
    QTemporaryFile target(localFile + QStringLiteral(".XXXXXX"));
    if (!target.open())
        return TOutcome::Failed;
    request.Target = &target;
    const TOutcome outcome = Perform(request);
    if (outcome != TOutcome::Done)
        return outcome;
    if (!target.flush() || !ReplaceFileWith(target.fileName(), localFile))
        return TOutcome::Failed;
    target.setAutoRemove(false);
    return TOutcome::Done;
}

// The host goes through QUrl so a name with "/", "@" or ":" cannot change the
// request; every path segment is percent-encoded, and the leading "%2F" makes
// the folder absolute rather than relative to the login folder.
QByteArray TFtpClient::UrlOf(const QString& hostFolder, const QString& name) const
{
    QUrl base;
    base.setScheme(QStringLiteral("ftp"));
    base.setHost(m_connection.Host, QUrl::StrictMode);
    base.setPort(m_connection.Port);
    if (!base.isValid() || base.host().isEmpty())
        return {};
    QByteArray url = base.toEncoded() + "/%2F/";
    const QStringList segments = hostFolder.split(u'/', Qt::SkipEmptyParts);
    for (const QString& segment : segments)
        url += Encode1251(segment).toPercentEncoding() + '/';
    if (!name.isEmpty())
        url += Encode1251(name).toPercentEncoding();
    return url;
}

TFtpClient::TOutcome TFtpClient::Perform(TRequest& request)
{
    CURL* curl = handleOf(m_curl);
    char error[CURL_ERROR_SIZE] = {};
    m_folderRefused = false;
    m_pathMissing = false;
    if (request.Url.isEmpty()) {
        m_state = TState::Failed;
        m_lastError = QStringLiteral("Недопустимое имя узла: %1").arg(m_connection.Host);
        return TOutcome::Failed;
    }
    // A reset keeps the open connection, so the login is not repeated.
    curl_easy_reset(curl);
    // The controller keeps its logins, like its paths, in Windows-1251.
    const QByteArray user = Encode1251(m_connection.User);
    const QByteArray password = Encode1251(m_connection.Password);
    const long timeoutSeconds = std::max(1L, long((m_timeoutMs + 999) / 1000));
    curl_easy_setopt(curl, CURLOPT_URL, request.Url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(m_timeoutMs));
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, timeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &m_aborted);
    if (request.LoginOnly)
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    if (request.ListOnly)
        curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, 1L);
    if (request.Target) {
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeToTarget);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, request.Target);
    }
    if (request.Source) {
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, readFromSource);
        curl_easy_setopt(curl, CURLOPT_READDATA, request.Source);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(request.Source->size()));
    }
    const auto code = CURLcode(Run());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    // libcurl's answer to a refused CWD.
    m_folderRefused = code == CURLE_REMOTE_ACCESS_DENIED;
    if (code == CURLE_OK) {
        m_state = TState::Connected;
        m_lastError.clear();
        return TOutcome::Done;
    }
    long reply = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply);
    m_pathMissing = code == CURLE_REMOTE_FILE_NOT_FOUND || (m_folderRefused && reply == 550);
    const QString text = QString::fromLocal8Bit(error[0] ? error : curl_easy_strerror(code));
    m_lastError = reply ? QStringLiteral("%1 %2").arg(reply).arg(text) : text;
    if (code == CURLE_ABORTED_BY_CALLBACK) {
        // The connection is dropped with the transfer; the next request makes a new one.
        Disconnect();
        return TOutcome::Aborted;
    }
    if (isConnectFailure(code) || m_state == TState::Connecting)
        m_state = TState::Failed;
    return TOutcome::Failed;
}

int TFtpClient::Run()
{
    CURLM* multi = multiOf(m_multi);
    CURL* curl = handleOf(m_curl);
    if (curl_multi_add_handle(multi, curl) != CURLM_OK)
        return CURLE_FAILED_INIT;
    int running = 1;
    // libcurl 7.88 sometimes leaves the data connection of a reused control
    // connection for its next call without asking to be woken for it; its
    // own wait then idles a whole second before such a transfer. A second
    // call before each wait starts it at once.
    const auto step = [&] { return curl_multi_perform(multi, &running) == CURLM_OK && running > 0; };
    while (step() && step()) {
        long wantedMs = -1;
        curl_multi_timeout(multi, &wantedMs);
        const int waitMs = wantedMs >= 0 && wantedMs < kLongestWaitMs ? int(wantedMs) : kLongestWaitMs;
        if (curl_multi_poll(multi, nullptr, 0, waitMs, nullptr) != CURLM_OK)
            break;
    }
    CURLcode code = CURLE_FAILED_INIT;
    int queued = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == curl)
            code = message->data.result;
    }
    curl_multi_remove_handle(multi, curl);
    return code;
}
