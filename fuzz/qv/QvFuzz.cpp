// Drives the library through its C interface as a host would, with the
// controller's side played by the fuzzer: the first byte picks the command
// (its low three bits: ping, listing, delete, download, upload, I/O size,
// plug-in query, make-folder; 0x08 compression off; 0x10 a finished callback
// starts a ping), then records follow, each:
//
//   control  0x01 ask for a datagram first, 0x02 seal the bytes as a
//            datagram answering the last one handed out (session, sequence,
//            size and CRC-16 filled in), 0x04 START and 0x08 END when sealed,
//            0x10 sealed as version 0, 0x20 stop first, 0x40 start the
//            command of the next byte first
//   length   u16, little-endian
//   bytes    the datagram, or its data when sealed
//
// Sealed datagrams carry any answer frame past the datagram checks into the
// stream input and the transactions.
#include "qvmasterex.h"

#include <log4cplus/logger.h>
#include <log4cplus/nullappender.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

enum Control : uint8_t {
    kAsk = 0x01,
    kSeal = 0x02,
    kStart = 0x04,
    kEnd = 0x08,
    kVersion0 = 0x10,
    kStop = 0x20,
    kCommand = 0x40,
};

// Local files of the commands, in a temporary folder of this process. (The
// library's log file is not needed: the log goes nowhere, see SilenceLog.)
struct Files
{
    Files()
    {
        std::string pattern = (fs::temp_directory_path() / "fuzz_qv-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        folder = pattern;
        std::ofstream(folder / "request.bin", std::ios::binary) << "request bytes of the plug-in query";
    }

    ~Files()
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    std::string Path(const char* name) const { return (folder / name).string(); }

    fs::path folder;
};

const Files& TheFiles()
{
    static const Files files;
    return files;
}

// The log is still formatted, but written nowhere: a fuzzing run makes
// millions of lines.
void SilenceLog()
{
    static const bool silenced = [] {
        log4cplus::Logger root = log4cplus::Logger::getRoot();
        root.removeAllAppenders();
        root.addAppender(log4cplus::SharedAppenderPtr(new log4cplus::NullAppender));
        return true;
    }();
    (void)silenced;
}

struct Host
{
    QvMaster* master = nullptr;
    bool ping_when_finished = false;
    // Where the answer to the last datagram handed out must begin.
    uint16_t session = 0;
    uint32_t sequence = 0;
};

void OnFinished(int, void* user)
{
    auto* host = static_cast<Host*>(user);
    if (host->ping_when_finished) {
        host->ping_when_finished = false;
        qv_master_v2_cmd_ping(host->master);
    }
}

void OnText(int, const char* text, void*)
{
    // Reading the text shows that it is a valid zero-ended string.
    volatile std::size_t length = std::string(text).size();
    (void)length;
}

void OnStage(int, const char* answer_path, void*)
{
    OnText(0, answer_path, nullptr);
}

void StartCommand(Host& host, uint8_t selector)
{
    const Files& files = TheFiles();
    QvMaster* const m = host.master;
    qv_master_v2_set_compression_enabled(m, (selector & 0x08) == 0);
    host.ping_when_finished = (selector & 0x10) != 0;
    switch (selector & 0x07) {
    case 0:
        qv_master_v2_cmd_ping(m);
        break;
    case 1:
        qv_master_v2_cmd_get_dir_list(m, "/cfg");
        break;
    case 2:
        qv_master_v2_cmd_delete_file(m, "/cfg/old.ini");
        break;
    case 3:
        qv_master_v2_cmd_retr_file_part(m, "/cfg/tags.ini", files.Path("download.bin").c_str(), 0, 0);
        break;
    case 4:
        qv_master_v2_cmd_send_file_part(m, files.Path("request.bin").c_str(), "/cfg/up.bin", 0, 0);
        break;
    case 5:
        qv_master_v2_cmd_set_io_size_limit(m, 13u + selector * 7u);
        break;
    case 6:
        qvmaster_v2_cmd_call_plugin(m, selector, files.Path("request.bin").c_str(), files.Path("answer.bin").c_str(),
                                    OnStage, nullptr);
        break;
    default:
        qv_master_v2_cmd_mk_dir(m, "/cfg/new");
        break;
    }
}

void AskForDatagram(Host& host)
{
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    if (qv_master_v2_get_frame_to_send(host.master, &data, &length) != 0 || length < 12)
        return;
    host.session = static_cast<uint16_t>(data[0] | data[1] << 8);
    const uint32_t sequence = static_cast<uint32_t>(data[2] | data[3] << 8 | data[4] << 16 | data[5] << 24);
    host.sequence = sequence + static_cast<uint32_t>(data[6] | data[7] << 8);
}

uint16_t Crc16Arc(const std::vector<uint8_t>& bytes)
{
    uint16_t crc = 0;
    for (uint8_t b : bytes) {
        crc ^= b;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

std::vector<uint8_t> Seal(const Host& host, uint8_t control, const uint8_t* data, std::size_t size)
{
    std::vector<uint8_t> datagram(12 + size);
    datagram[0] = static_cast<uint8_t>(host.session);
    datagram[1] = static_cast<uint8_t>(host.session >> 8);
    for (int i = 0; i < 4; ++i)
        datagram[2 + i] = static_cast<uint8_t>(host.sequence >> (8 * i));
    datagram[6] = static_cast<uint8_t>(size);
    datagram[7] = static_cast<uint8_t>(size >> 8);
    datagram[10] = static_cast<uint8_t>(((control & kStart) ? 0x02 : 0) | ((control & kEnd) ? 0x04 : 0));
    datagram[11] = (control & kVersion0) ? 0x00 : 0x10;
    std::copy(data, data + size, datagram.begin() + 12);
    const uint16_t crc = Crc16Arc(datagram);
    datagram[8] = static_cast<uint8_t>(crc);
    datagram[9] = static_cast<uint8_t>(crc >> 8);
    return datagram;
}

// Reads everything a host reads after a command.
void ReadResults(QvMaster* m)
{
    uint64_t totals[2];
    uint32_t counters[6];
    qv_master_v2_get_counters(m, &totals[0], &totals[1], &counters[0], &counters[1], &counters[2], &counters[3],
                              &counters[4], &counters[5]);
    OnText(0, qv_master_v2_get_last_error_msg(m), nullptr);
    qv_master_v2_rewind_dir_list(m);
    const char* name = nullptr;
    uint32_t mode = 0, uid = 0, gid = 0;
    uint64_t time = 0, size = 0;
    while (qv_master_v2_get_dir_list_item(m, &name, &mode, &uid, &gid, &time, &size))
        OnText(0, name, nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    TheFiles();
    Host host;
    host.master = qv_master_v2_init(nullptr, nullptr, OnFinished, OnText, OnText, &host, 99993);
    if (!host.master)
        return 0;
    SilenceLog();
    StartCommand(host, data[0]);

    std::size_t at = 1;
    while (at + 3 <= size) {
        const uint8_t control = data[at];
        const std::size_t length = data[at + 1] | data[at + 2] << 8;
        at += 3;
        if (control & kStop)
            qv_master_v2_stop(host.master);
        if ((control & kCommand) && at < size)
            StartCommand(host, data[at++]);
        if (control & kAsk)
            AskForDatagram(host);
        const std::size_t n = std::min(length, size - at);
        // A copy of exactly the record, so that reading past it is caught.
        const std::vector<uint8_t> datagram = (control & kSeal) ? Seal(host, control, data + at, n)
                                                                : std::vector<uint8_t>(data + at, data + at + n);
        qv_master_v2_process_input_frame(host.master, datagram.data(), static_cast<uint32_t>(datagram.size()));
        at += n;
    }
    ReadResults(host.master);
    qv_master_v2_done(host.master);
    return 0;
}
