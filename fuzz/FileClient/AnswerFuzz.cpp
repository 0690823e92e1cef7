// Feeds an answer stream frame to the stream input. The first input byte
// picks the command the answer is parsed for, the second where the frame is
// cut into two datagrams; the rest is the frame.
#include "FileProtocolInput.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <sstream>
#include <vector>

namespace {

class Sink : public qv::Transaction
{
public:
    explicit Sink(uint8_t code) : code_(code) {}
    uint8_t GetCommandCode() const override { return code_; }
    uint8_t GetAnswerCode() const override { return code_ | qv::kAnswerFlag; }
    void AcceptOptions(const boost::asio::const_buffer&) override {}
    void AcceptData(const boost::asio::const_buffer&) override {}
    std::istream& GetOptionsStream() override { return empty_; }
    std::istream& GetDataStream() override { return empty_; }
    void DoCommit() override {}
    void DoRollback() override {}

private:
    uint8_t code_;
    std::istringstream empty_;
};

const uint8_t kCodes[] = {qv::FP_CMD_PING, qv::FP_CMD_DIR_LIST, qv::FP_CMD_DELETE_FILE, qv::FP_CMD_DOWNLOAD_FILE,
                          qv::FP_CMD_SEND_FILE, qv::FP_CMD_RECONCILE_IO_SIZE_LIMIT, qv::FP_CMD_PLUGIN_QUERY};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    FileProtocolInput input([](int, const std::string&) {});
    input.SetTransaction(boost::make_shared<Sink>(kCodes[data[0] % sizeof kCodes]));
    // Copies of exactly each piece, so that reading past one is caught.
    const std::vector<uint8_t> frame(data + 2, data + size);
    const std::size_t cut = frame.empty() ? 0 : data[1] % frame.size();
    const std::vector<uint8_t> first(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(cut));
    const std::vector<uint8_t> second(frame.begin() + static_cast<std::ptrdiff_t>(cut), frame.end());
    try {
        input.AcceptData(boost::asio::const_buffer(first.data(), first.size()), true, false);
        input.AcceptData(boost::asio::const_buffer(second.data(), second.size()), false, true);
    } catch (const std::exception&) {
        // Corrupt compressed data is reported by an exception; the coordinator
        // turns it into an error of the command.
    }
    return 0;
}
