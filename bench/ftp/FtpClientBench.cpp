// FTP client benchmark: small configuration files moved one after another
// over one control connection to pyftpdlib on loopback, as a configuration
// read or write does: downloads, name listings and uploads. Beside the
// client, in the same run against the same server, the ways of driving
// libcurl alone:
// - curl_easy_perform on one reused handle: libcurl 7.88 at times leaves the
//   data connection of a reused control connection unstarted without asking
//   to be woken for it, and its own wait then idles up to a second (the
//   reused-connection stall; it comes and goes from run to run);
// - a fresh easy handle per file whose connection lives in a shared cache
//   (reused, so open to the stall as well);
// - a fresh easy handle per file with a connection and login of its own (no
//   reuse, no stall);
// - the multi interface, one easy handle added per file, a second perform
//   call before each wait (which starts the data connection that the stall
//   leaves waiting) and no cap on the wait: libcurl's own time-outs or its
//   sockets end it. Waiting only as libcurl asks, without the second call,
//   hangs at the stall until the server gives up.
// The client logs in once and then drives the multi interface too, with its
// progress callback handing events on and asking for the user's abort, and
// puts each fetched file in place by a rename. Every way does one untimed
// request first. The figures are the best of the runs (the machine's other
// load only ever adds time); the target is the client within 1.5 times the
// fastest libcurl way, for each of the three, in the same run.
//
// Usage: bench_ftp [files, 30] [runs, 5]

#include "FtpClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kTarget = 1.5;
constexpr int kFileSize = 200;
const char* const kUser = "oper";
const char* const kPassword = "secret";

enum class TOperation { Download, Listing, Upload };

const char* nameOf(TOperation operation)
{
    switch (operation) {
    case TOperation::Download:
        return "download";
    case TOperation::Listing:
        return "listing";
    case TOperation::Upload:
        return "upload";
    }
    return "";
}

struct TServer
{
    int Port = 0;
    int Files = 0;
    QString LocalFolder;
};

// Each run of each way uploads under names of its own, and the client
// downloads and lists into new files of a folder of its own, as a
// configuration read does into its emptied mirror (each folder's listing
// into that folder's own listing file): a file written over another costs
// the disk more than a new one (ext4 flushes the new data at such a rename),
// on the server's side as on ours, and no way should pay for another.
int& session()
{
    static int number = 0;
    return number;
}

// ---- libcurl alone --------------------------------------------------------

size_t discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

struct TUploadSource
{
    const char* Data = nullptr;
    size_t Left = 0;
};

size_t readSource(char* buffer, size_t size, size_t count, void* source)
{
    auto* s = static_cast<TUploadSource*>(source);
    const size_t n = std::min(size * count, s->Left);
    std::memcpy(buffer, s->Data, n);
    s->Data += n;
    s->Left -= n;
    return n;
}

const QByteArray& uploadBytes()
{
    static const QByteArray bytes(kFileSize, 'u');
    return bytes;
}

// "%2F" after the host makes the folder absolute, as the client's are.
QByteArray urlOf(const TServer& server, TOperation operation, int file)
{
    const QByteArray base = "ftp://127.0.0.1:" + QByteArray::number(server.Port) + "/%2F/";
    switch (operation) {
    case TOperation::Download:
        return base + "cfg/f" + QByteArray::number(file) + ".ini";
    case TOperation::Listing:
        return base + "cfg/";
    case TOperation::Upload:
        return base + "up/s" + QByteArray::number(session()) + "-u" + QByteArray::number(file) + ".ini";
    }
    return {};
}

// One request's options on a handle; source and url must outlive the request.
void prepare(CURL* curl, const QByteArray& url, TOperation operation, TUploadSource& source)
{
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USERNAME, kUser);
    curl_easy_setopt(curl, CURLOPT_PASSWORD, kPassword);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
    if (operation == TOperation::Listing)
        curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, 1L);
    if (operation == TOperation::Upload) {
        source = {uploadBytes().constData(), size_t(uploadBytes().size())};
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, readSource);
        curl_easy_setopt(curl, CURLOPT_READDATA, &source);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(kFileSize));
    }
}

// A way of driving libcurl through a series of requests.
class TCurlWay
{
public:
    virtual ~TCurlWay() = default;
    virtual bool Request(const QByteArray& url, TOperation operation) = 0;
};

class TEasyReused final : public TCurlWay
{
public:
    ~TEasyReused() override { curl_easy_cleanup(m_curl); }
    bool Request(const QByteArray& url, TOperation operation) override
    {
        curl_easy_reset(m_curl);
        TUploadSource source;
        prepare(m_curl, url, operation, source);
        return curl_easy_perform(m_curl) == CURLE_OK;
    }

private:
    CURL* m_curl = curl_easy_init();
};

class TEasyFreshShared final : public TCurlWay
{
public:
    TEasyFreshShared() { curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT); }
    ~TEasyFreshShared() override { curl_share_cleanup(m_share); }
    bool Request(const QByteArray& url, TOperation operation) override
    {
        CURL* curl = curl_easy_init();
        TUploadSource source;
        prepare(curl, url, operation, source);
        curl_easy_setopt(curl, CURLOPT_SHARE, m_share);
        const bool ok = curl_easy_perform(curl) == CURLE_OK;
        curl_easy_cleanup(curl);
        return ok;
    }

private:
    CURLSH* m_share = curl_share_init();
};

class TEasyFresh final : public TCurlWay
{
public:
    bool Request(const QByteArray& url, TOperation operation) override
    {
        CURL* curl = curl_easy_init();
        TUploadSource source;
        prepare(curl, url, operation, source);
        const bool ok = curl_easy_perform(curl) == CURLE_OK;
        curl_easy_cleanup(curl);
        return ok;
    }
};

// Waiting only as long as libcurl asks would hang at the stall (libcurl
// watches no socket and sets no timer); the second call starts the data
// connection instead, so no cap is needed.
class TMulti final : public TCurlWay
{
public:
    ~TMulti() override
    {
        curl_easy_cleanup(m_curl);
        curl_multi_cleanup(m_multi);
    }
    bool Request(const QByteArray& url, TOperation operation) override
    {
        curl_easy_reset(m_curl);
        TUploadSource source;
        prepare(m_curl, url, operation, source);
        curl_multi_add_handle(m_multi, m_curl);
        int running = 1;
        const auto step = [&] { return curl_multi_perform(m_multi, &running) == CURLM_OK && running > 0; };
        while (step() && step()) {
            long wantedMs = -1;
            curl_multi_timeout(m_multi, &wantedMs);
            // Without a timer of its own libcurl waits on its sockets alone.
            if (curl_multi_poll(m_multi, nullptr, 0, wantedMs >= 0 ? int(wantedMs) : 60000, nullptr) != CURLM_OK)
                break;
        }
        bool ok = false;
        int queued = 0;
        while (const CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
            if (message->msg == CURLMSG_DONE)
                ok = message->data.result == CURLE_OK;
        }
        curl_multi_remove_handle(m_multi, m_curl);
        return ok;
    }

private:
    CURLM* m_multi = curl_multi_init();
    CURL* m_curl = curl_easy_init();
};

// ---- The client -------------------------------------------------------------

bool clientRequest(TFtpClient& client, const TServer& server, TOperation operation, int file)
{
    const QString name = QStringLiteral("f%1.ini").arg(file);
    const QString folder = server.LocalFolder + QStringLiteral("/s%1/").arg(session());
    switch (operation) {
    case TOperation::Download:
        return client.Download(QStringLiteral("/cfg/"), name, folder + name) == TFtpClient::TOutcome::Done;
    case TOperation::Listing:
        return client.ListNames(QStringLiteral("/cfg/"), folder + QStringLiteral("FileList%1.txt").arg(file))
               == TFtpClient::TOutcome::Done;
    case TOperation::Upload:
        return client.Upload(server.LocalFolder + QStringLiteral("/up.ini"), QStringLiteral("/up/"),
                             QStringLiteral("s%1-u%2.ini").arg(session()).arg(file))
               == TFtpClient::TOutcome::Done;
    }
    return false;
}

// ---- Timing -----------------------------------------------------------------

// One run of a way: a fresh start, one untimed request, then the timed files;
// milliseconds a file, or a negative value when a request failed. begin makes
// the way and does the untimed request; request carries out file i.
template <class Way>
double msAFile(int files, const std::function<std::unique_ptr<Way>()>& begin,
               const std::function<bool(Way&, int)>& request)
{
    ++session();
    std::unique_ptr<Way> way = begin();
    if (!way)
        return -1;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < files; ++i) {
        if (!request(*way, i))
            return -1;
    }
    return double(timer.nsecsElapsed()) / 1e6 / files;
}

struct TFigure
{
    std::string Way;
    std::function<double()> Run;
    double MsAFile = std::numeric_limits<double>::max(); // the best run; negative: failed
};

// The runs of the ways take turns, so that the machine's other load falls on
// all of them alike.
std::vector<TFigure> measure(const TServer& server, TOperation operation, int runs)
{
    std::vector<TFigure> figures;
    const auto curlWay = [&](const char* name, std::function<std::unique_ptr<TCurlWay>()> make) {
        const auto begin = [&server, make]() -> std::unique_ptr<TCurlWay> {
            std::unique_ptr<TCurlWay> way = make();
            return way->Request(urlOf(server, TOperation::Listing, 0), TOperation::Listing) ? std::move(way)
                                                                                             : nullptr;
        };
        const auto request = [&server, operation](TCurlWay& way, int i) {
            return way.Request(urlOf(server, operation, i), operation);
        };
        figures.push_back({name, [&server, begin, request] {
                               return msAFile<TCurlWay>(server.Files, begin, request);
                           }});
    };
    curlWay("libcurl: easy perform, one reused handle", [] { return std::make_unique<TEasyReused>(); });
    curlWay("libcurl: fresh easy handle a file, shared connection", [] {
        return std::make_unique<TEasyFreshShared>();
    });
    curlWay("libcurl: fresh easy handle a file, own connection", [] { return std::make_unique<TEasyFresh>(); });
    curlWay("libcurl: multi, second call before a wait, no cap", [] { return std::make_unique<TMulti>(); });

    const auto beginClient = [&server]() -> std::unique_ptr<TFtpClient> {
        QDir().mkpath(server.LocalFolder + QStringLiteral("/s%1").arg(session()));
        auto client = std::make_unique<TFtpClient>();
        const TFTPConnection connection{QStringLiteral("127.0.0.1"), server.Port, QString::fromLatin1(kUser),
                                        QString::fromLatin1(kPassword)};
        if (!client->Connect(connection) || !clientRequest(*client, server, TOperation::Listing, 0))
            return nullptr;
        return client;
    };
    const auto clientFile = [&server, operation](TFtpClient& client, int i) {
        return clientRequest(client, server, operation, i);
    };
    figures.push_back({"client", [&server, beginClient, clientFile] {
                           return msAFile<TFtpClient>(server.Files, beginClient, clientFile);
                       }});

    for (int run = 0; run < runs; ++run) {
        for (TFigure& f : figures) {
            if (f.MsAFile < 0)
                continue;
            const double ms = f.Run();
            f.MsAFile = ms < 0 ? ms : std::min(f.MsAFile, ms);
        }
    }
    return figures;
}

// pyftpdlib serving the folder; 0 when it did not start.
int startPeer(QProcess& peer, const QString& root)
{
    peer.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(OVX_FTP_PEER), root, QString::fromLatin1(kUser),
                                                     QString::fromLatin1(kPassword), QStringLiteral("600")});
    if (!peer.waitForStarted(10000))
        return 0;
    while (!peer.canReadLine() && peer.waitForReadyRead(10000)) {
    }
    return peer.readLine().trimmed().toInt();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    QTemporaryDir root;
    QTemporaryDir local;
    QDir().mkpath(root.filePath(QStringLiteral("cfg")));
    QDir().mkpath(root.filePath(QStringLiteral("up")));
    for (int i = 0; i < files; ++i) {
        if (!writeFile(root.filePath(QStringLiteral("cfg/f%1.ini").arg(i)), QByteArray(kFileSize, 'x')))
            return 1;
    }
    if (!writeFile(local.filePath(QStringLiteral("up.ini")), uploadBytes()))
        return 1;
    QProcess peer;
    const TServer server{startPeer(peer, root.path()), files, local.path()};
    if (server.Port <= 0) {
        std::fprintf(stderr, "bench_ftp: the FTP peer did not start\n");
        return 1;
    }

    std::printf("FTP over one connection to pyftpdlib on loopback, %d files of %d bytes, best of %d runs\n", files,
                kFileSize, runs);
    bool failed = false;
    bool missed = false;
    for (const TOperation operation : {TOperation::Download, TOperation::Listing, TOperation::Upload}) {
        const std::vector<TFigure> figures = measure(server, operation, runs);
        std::printf("%s\n", nameOf(operation));
        double fastest = std::numeric_limits<double>::max();
        double client = -1;
        for (const TFigure& f : figures) {
            if (f.MsAFile < 0) {
                std::printf("  %-54s failed\n", f.Way.c_str());
                failed = true;
                continue;
            }
            std::printf("  %-54s %7.2f ms a file\n", f.Way.c_str(), f.MsAFile);
            if (f.Way == "client")
                client = f.MsAFile;
            else
                fastest = std::min(fastest, f.MsAFile);
        }
        if (client >= 0 && fastest < std::numeric_limits<double>::max()) {
            const double ratio = client / fastest;
            missed = missed || ratio > kTarget;
            std::printf("  client / fastest libcurl way: %.2f, target at most %.1f: %s\n", ratio, kTarget,
                        ratio <= kTarget ? "met" : "missed");
        }
    }
    std::printf("client within %.1f times the fastest libcurl way in all three: %s\n", kTarget,
                missed ? "no" : "yes");
    peer.kill();
    peer.waitForFinished(5000);
    curl_global_cleanup();
    if (failed)
        std::fprintf(stderr, "bench_ftp: a way failed its requests\n");
    return failed ? 1 : 0;
}
