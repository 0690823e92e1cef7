// QV throughput benchmark: a 64 MiB file uploaded to and downloaded from the
// QV test slave through the library's C interface, in datagrams of 64 KiB and
// of 1,000 bytes (the program's default block), with compression off and on,
// both sides in this process. Each transfer is timed whole and for the
// library's calls alone, apart from the test slave's work. Beside it, zlib
// alone deflates and inflates the same data at the library's settings, which
// is the least a compressed transfer must spend. Each figure is the best of
// several runs. The library's console log is muted while timing (its log file
// is written as always); the figures go to standard output.
//
// The test slave holds whole files and frames in memory, several buffers of
// 64 MiB a command; the C library would map each one afresh and fault in every
// page, which costs more than the whole exchange. So the process keeps freed
// memory for reuse (the library itself only streams through small buffers).
//
// Usage: bench_qv [megabytes] [runs] [plain|compressed|both] [fresh-memory] [datagram size]

#include "qvmasterex.h"

#include "QvSlave.h"
#include "QvTestFiles.h"

#include <malloc.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <random>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using qvfiles::Bytes;
using qvfiles::ReadFile;
using qvfiles::WriteFile;

namespace {

constexpr uint32_t kLargestDatagram = 65535;
constexpr uint32_t kDefaultBlock = 1000;
// The library's own upload at the default block before its log file was
// written in blocks: 29-38 MB/s; the target is four times the upper figure.
constexpr double kSmallBlockUploadTarget = 4 * 38.0;

// Archive-like text: time stamps, tag names and readings, which deflate
// shrinks about as much as controller data.
Bytes ControllerData(std::size_t size)
{
    std::mt19937 generator(730);
    const auto random = [&generator] { return static_cast<unsigned>(generator()); };
    Bytes bytes;
    bytes.reserve(size + 128);
    char line[128];
    for (unsigned n = 0; bytes.size() < size; ++n) {
        const int length =
            std::snprintf(line, sizeof line, "2026-01-%02u %02u:%02u:%02u.%03u;dev%04u\\tag%03u;%u.%03u;%s\r\n",
                          1 + n / 86400 % 28, n / 3600 % 24, n / 60 % 60, n % 60, random() % 1000, random() % 200,
                          random() % 64, random() % 100000, random() % 1000, random() % 17 ? "OK" : "ALARM");
        bytes.insert(bytes.end(), line, line + length);
    }
    bytes.resize(size);
    return bytes;
}

double Seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Best(int runs, const std::function<void()>& work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, Seconds(work));
    return best;
}

// The whole time of a transfer and the part spent in the library's calls.
struct Times
{
    double whole = 1e300;
    double library = 1e300;
};

// A host that carries every datagram to the slave at once.
class Host
{
public:
    Host(TQvSlave& slave, uint32_t datagram_size) : slave_(slave)
    {
        master_ = qv_master_v2_init(nullptr, nullptr, OnFinished, OnError, nullptr, this, datagram_size);
        if (!master_)
            throw std::runtime_error("qv_master_v2_init failed");
    }
    ~Host() { qv_master_v2_done(master_); }

    QvMaster* master() const { return master_; }

    // Calls into the library, timed.
    template <class Call>
    auto Timed(const Call& call) -> decltype(call())
    {
        const auto start = std::chrono::steady_clock::now();
        auto result = call();
        library_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return result;
    }

    // Best of the runs of the command, whole and in the library's calls.
    Times Best(int runs, const std::function<bool()>& start)
    {
        Times best;
        for (int i = 0; i < runs; ++i) {
            library_ = 0;
            const double whole = Seconds([&] { Run(Timed(start)); });
            best.whole = std::min(best.whole, whole);
            best.library = std::min(best.library, library_);
        }
        return best;
    }

private:
    void Run(bool started)
    {
        if (!started)
            throw std::runtime_error("the command did not start");
        done_ = false;
        while (!done_) {
            const uint8_t* data = nullptr;
            uint32_t length = 0;
            if (Timed([&] { return qv_master_v2_get_frame_to_send(master_, &data, &length); }) != 0)
                throw std::runtime_error("no datagram: " + error_);
            const std::optional<TQvBytes> reply = slave_.OnDatagram(data, length);
            if (!reply)
                throw std::runtime_error("the slave refused a datagram");
            Timed([&] {
                return qv_master_v2_process_input_frame(master_, reply->data(), static_cast<uint32_t>(reply->size()));
            });
        }
        if (!error_.empty())
            throw std::runtime_error(error_);
    }

private:
    static void OnFinished(int, void* user) { static_cast<Host*>(user)->done_ = true; }
    static void OnError(int, const char* text, void* user)
    {
        static_cast<Host*>(user)->done_ = true;
        static_cast<Host*>(user)->error_ = text;
    }

    TQvSlave& slave_;
    QvMaster* master_;
    bool done_ = false;
    std::string error_;
    double library_ = 0;
};

struct ZlibTimes
{
    double deflate;
    double inflate;
    std::size_t packed;
};

// zlib's one-call routines at the library's settings: level -1, zlib format.
ZlibTimes TimeZlib(const Bytes& data, int runs)
{
    Bytes packed(compressBound(static_cast<uLong>(data.size())));
    uLongf packed_size = 0;
    const double deflate = Best(runs, [&] {
        packed_size = static_cast<uLongf>(packed.size());
        if (compress2(packed.data(), &packed_size, data.data(), static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION)
            != Z_OK)
            throw std::runtime_error("compress2 failed");
    });
    Bytes unpacked(data.size());
    const double inflate = Best(runs, [&] {
        uLongf size = static_cast<uLongf>(unpacked.size());
        if (uncompress(unpacked.data(), &size, packed.data(), packed_size) != Z_OK || size != data.size())
            throw std::runtime_error("uncompress failed");
    });
    return {deflate, inflate, packed_size};
}

double MBps(std::size_t bytes, double seconds)
{
    return static_cast<double>(bytes) / 1e6 / seconds;
}

// Console output of the library off while timing; the figures stay on.
class MutedConsole
{
public:
    MutedConsole() { std::cout.setstate(std::ios::badbit); }
    ~MutedConsole() { std::cout.clear(); }
};

} // namespace

int main(int argc, char** argv)
{
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    const std::string only = argc > 3 ? argv[3] : "";
    const std::size_t size = megabytes << 20;
    const bool keep_memory = argc <= 4 || std::string(argv[4]) != "fresh-memory";
    const std::vector<uint32_t> datagram_sizes =
        argc > 5 ? std::vector<uint32_t>{static_cast<uint32_t>(std::strtoul(argv[5], nullptr, 10))}
                 : std::vector<uint32_t>{kLargestDatagram, kDefaultBlock};
    if (keep_memory) {
        mallopt(M_MMAP_MAX, 0);
        mallopt(M_TRIM_THRESHOLD, -1);
    }

    std::string pattern = (fs::temp_directory_path() / "bench_qv-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return 1;
    const fs::path folder = pattern;
    fs::create_directories(folder / "logger");
    fs::create_directories(folder / "controller");
    fs::current_path(folder);

    const Bytes data = ControllerData(size);
    WriteFile(folder / "local.bin", data);
    const ZlibTimes zlib = TimeZlib(data, runs);

    std::printf("QV transfer of %zu MiB, best of %d runs; \"library\" is the time in the library's calls alone\n",
                megabytes, runs);
    std::printf("zlib alone: deflate %.1f MB/s, inflate %.1f MB/s, %.1f%% of the size, both %.3f s\n",
                MBps(size, zlib.deflate), MBps(size, zlib.inflate), 100.0 * zlib.packed / size,
                zlib.deflate + zlib.inflate);
    int status = 0;
    for (const uint32_t datagram_size : datagram_sizes) {
        for (const bool compression : {false, true}) {
            if (!only.empty() && only != "both" && only != (compression ? "compressed" : "plain"))
                continue;
            TQvSlave slave(folder / "controller");
            Times upload;
            Times download;
            {
                MutedConsole muted;
                Host host(slave, datagram_size);
                qv_master_v2_set_compression_enabled(host.master(), compression);
                upload = host.Best(runs, [&] {
                    return qv_master_v2_cmd_send_file_part(host.master(), "local.bin", "/file.bin", 0, 0);
                });
                download = host.Best(runs, [&] {
                    return qv_master_v2_cmd_retr_file_part(host.master(), "/file.bin", "back.bin", 0, 0);
                });
            }
            const bool same =
                ReadFile(folder / "controller" / "file.bin") == data && ReadFile(folder / "back.bin") == data;
            std::printf("%5u-byte datagrams, %-10s upload %7.1f MB/s (library %7.1f MB/s), download %7.1f MB/s "
                        "(library %7.1f MB/s)%s\n",
                        datagram_size, compression ? "compressed" : "plain", MBps(size, upload.whole),
                        MBps(size, upload.library), MBps(size, download.whole), MBps(size, download.library),
                        same ? "" : "  FILES DIFFER");
            if (compression && datagram_size == kLargestDatagram)
                std::printf("             time / zlib alone: upload %.2f, download %.2f (target 1.3 or less)\n",
                            upload.whole / (zlib.deflate + zlib.inflate),
                            download.whole / (zlib.deflate + zlib.inflate));
            if (!compression && datagram_size == kDefaultBlock) {
                const double library = MBps(size, upload.library);
                std::printf("             library's own upload at %u-byte datagrams: %.1f MB/s (target: at least "
                            "%.0f MB/s, 4x the 38 MB/s before the log file was buffered) %s\n",
                            kDefaultBlock, library, kSmallBlockUploadTarget,
                            library >= kSmallBlockUploadTarget ? "met" : "MISSED");
            }
            if (!same)
                status = 1;
        }
    }
    fs::current_path(folder.parent_path());
    fs::remove_all(folder);
    return status;
}
