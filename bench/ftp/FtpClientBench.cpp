// FTP client benchmark: small configuration files fetched one after another
// over one control connection from pyftpdlib on loopback, as a configuration
// read does. Beside the client, in the same run against the same server, the
// same downloads through libcurl's curl_easy_perform on one reused handle,
// whose own wait idles a whole second whenever libcurl 7.88 leaves the data
// connection of a reused control connection unstarted (it happens when the
// passive-mode answer is already there as the command goes out, so at random
// and mostly on fast links: the figures are the mean of several runs, never
// the best). The target is a quarter of the easy perform's time.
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

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

constexpr double kTarget = 0.25;

// The mean milliseconds of a run.
double MeanMs(int runs, const std::function<void()>& run)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runs; ++i)
        run();
    return double(timer.nsecsElapsed()) / 1e6 / runs;
}

size_t discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

// pyftpdlib serving the folder; 0 when it did not start.
int startPeer(QProcess& peer, const QString& root)
{
    peer.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(OVX_FTP_PEER), root, QStringLiteral("oper"),
                                                     QStringLiteral("secret"), QStringLiteral("600")});
    if (!peer.waitForStarted(10000))
        return 0;
    while (!peer.canReadLine() && peer.waitForReadyRead(10000)) {
    }
    return peer.readLine().trimmed().toInt();
}

QByteArray urlOf(int port, int file)
{
    // "%2F" after the host makes the folder absolute, as the client's are.
    return "ftp://127.0.0.1:" + QByteArray::number(port) + "/%2F/cfg/f" + QByteArray::number(file) + ".ini";
}

// The former way: one easy handle reused, curl_easy_perform per file.
bool easyDownloads(int port, int files)
{
    CURL* curl = curl_easy_init();
    bool ok = true;
    for (int i = 0; i < files && ok; ++i) {
        curl_easy_reset(curl);
        const QByteArray url = urlOf(port, i);
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_USERNAME, "oper");
        curl_easy_setopt(curl, CURLOPT_PASSWORD, "secret");
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
        ok = curl_easy_perform(curl) == CURLE_OK;
    }
    curl_easy_cleanup(curl);
    return ok;
}

bool clientDownloads(int port, int files, const QString& localFile)
{
    TFtpClient client;
    if (!client.Connect({QStringLiteral("127.0.0.1"), port, QStringLiteral("oper"), QStringLiteral("secret")}))
        return false;
    for (int i = 0; i < files; ++i) {
        if (client.Download(QStringLiteral("/cfg/"), QStringLiteral("f%1.ini").arg(i), localFile)
            != TFtpClient::TOutcome::Done)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 30;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    QTemporaryDir root;
    QTemporaryDir local;
    QDir().mkpath(root.filePath(QStringLiteral("cfg")));
    for (int i = 0; i < files; ++i) {
        QFile file(root.filePath(QStringLiteral("cfg/f%1.ini").arg(i)));
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(200, 'x')) != 200)
            return 1;
    }
    QProcess peer;
    const int port = startPeer(peer, root.path());
    if (port <= 0) {
        std::fprintf(stderr, "bench_ftp: the FTP peer did not start\n");
        return 1;
    }

    bool clientOk = true;
    bool easyOk = true;
    const double client = MeanMs(
        runs, [&] { clientOk = clientDownloads(port, files, local.filePath(QStringLiteral("f.ini"))) && clientOk; });
    const double easy = MeanMs(runs, [&] { easyOk = easyDownloads(port, files) && easyOk; });
    peer.kill();
    peer.waitForFinished(5000);
    if (!clientOk || !easyOk) {
        std::fprintf(stderr, "bench_ftp: a download of the %s failed\n", clientOk ? "easy perform" : "client");
        return 1;
    }
    const double ratio = client / easy;
    std::printf("FTP downloads of %d files of 200 bytes over one connection, mean of %d runs\n", files, runs);
    std::printf("  client (multi handle, second call before a wait): %8.1f ms (%.1f ms a file)\n", client,
                client / files);
    std::printf("  curl_easy_perform on one reused handle:         %8.1f ms (%.1f ms a file)\n", easy, easy / files);
    std::printf("  ratio %.3f, target at most %.2f: %s\n", ratio, kTarget, ratio <= kTarget ? "met" : "missed");
    return 0;
}
