// Feeds controller datagrams to the datagram layer in the middle of a
// command. The input is a series of records: one byte of length (0 asks for
// the next datagram to send instead), then that many datagram bytes.
#include "DgramProtocol.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

class QueryStream : public qv::dgram_layer::DownStream
{
public:
    std::size_t Read(uint8_t* buffer, std::size_t capacity, bool& first, bool& last) override
    {
        first = sent_ == 0;
        const std::size_t n = capacity < kSize - sent_ ? capacity : kSize - sent_;
        std::memset(buffer, 'q', n);
        sent_ += n;
        last = sent_ == kSize;
        return n;
    }

private:
    static constexpr std::size_t kSize = 100;
    std::size_t sent_ = 0;
};

class AnswerSink : public qv::dgram_layer::UpStream
{
public:
    bool AcceptData(const boost::asio::const_buffer& data, bool, bool) override
    {
        total += data.size();
        return true;
    }
    std::size_t total = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QueryStream query;
    AnswerSink sink;
    qv::dgram_layer::DgramProtocol layer(query, sink, 43, [](int, const std::string&) {});
    layer.StartSession();
    std::size_t at = 0;
    while (at < size) {
        const std::size_t length = data[at++];
        if (length == 0) {
            layer.GetNextFrame();
            continue;
        }
        const std::size_t n = length < size - at ? length : size - at;
        // A copy of exactly the record, so that reading past it is caught.
        std::string frame(reinterpret_cast<const char*>(data + at), n);
        layer.AcceptFrame(boost::asio::const_buffer(frame.data(), frame.size()));
        at += n;
    }
    return 0;
}
