/*
 * Produces a command's query frame piece by piece, as the datagram layer asks for bytes.
 * SetTransaction must come first: it resets everything, fills the prefix and sets up compression.
 * Read then copies from the current element and moves on when that element runs dry: prefix,
 * options, then chunk lengths and chunk data if the command has a data section, and the suffix.
 * The CRC is taken over the bytes as they are handed out, so it is complete when the suffix is
 * built.
 */
#include "FileProtocolOutput.h"

#include "LittleEndian.h"
#include "LogConfiguration.h"
#include "QvCrc.h"

#include <log4cplus/loggingmacros.h>

#include <stdexcept>

namespace qv::stream_protocol {

namespace {

const char* Chars(const uint8_t* bytes)
{
    return reinterpret_cast<const char*>(bytes);
}

// The bytes a seekable stream holds from its read position on.
uint32_t RemainingSize(std::istream& stream)
{
    // The position is put back afterwards, because the same stream is later read to send the
    // options. A failed tellg gives -1, so the single check below covers each step.
    const std::streampos here = stream.tellg();
    stream.seekg(0, std::ios::end);
    const std::streamoff size = stream.tellg() - here;
    stream.seekg(here);
    if (here < 0 || size < 0 || !stream)
        throw std::logic_error("The options stream of a transaction cannot be measured");
    return static_cast<uint32_t>(size);
}

} // namespace

// The readers look into the member arrays, so new contents need only a rewind. The chunk reader
// starts with size 0, as no chunk has been filled.
Output::Output(bool compression)
    : compression_(compression), crc_(kCrc32Start), prefix_reader_(Chars(prefix_.data()), prefix_.size()),
      suffix_reader_(Chars(suffix_.data()), suffix_.size()),
      length_reader_(Chars(chunk_length_bytes_.data()), chunk_length_bytes_.size()),
      chunk_reader_(Chars(chunk_.data()), std::size_t{0}), logger_(LibraryLogger())
{
    LOG4CPLUS_INFO(logger_, "FileProtocolOutput present.");
}

Output::~Output() = default;

void Output::SetTransaction(const boost::shared_ptr<Transaction>& transaction)
{
    // Must run first, since it zeroes the prefix and releases the bound transaction.
    Reset();
    transaction_ = transaction;
    prefix_[0] = transaction_->GetCommandCode();
    prefix_[1] = compression_ ? 1 : 0;
    // The length is fixed at this point, so the options stream must not grow or be read before the
    // frame is sent.
    wire::Put<uint32_t>(prefix_.data() + 2, RemainingSize(transaction_->GetOptionsStream()));
    if (compression_)
        deflater_ = std::make_unique<compression::Deflater>(compression::ZlibParams{});
}

bool Output::SetCompression(bool on)
{
    const bool previous = compression_;
    // Takes effect at the next SetTransaction, where the prefix byte and the deflater are chosen;
    // a frame under way keeps its mode. The old setting is returned so that a caller can restore
    // it.
    compression_ = on;
    return previous;
}

void Output::Reset()
{
    crc_ = kCrc32Start;
    phase_ = Phase::Prefix;
    frame_started_ = false;
    prefix_.fill(0);
    suffix_.fill(0);
    prefix_reader_.Rewind();
    suffix_reader_.Rewind();
    chunk_length_ = 0;
    chunk_length_bytes_.fill(0);
    length_reader_.Rewind();
    chunk_reader_.Reset(Chars(chunk_.data()), std::size_t{0});
    data_length_ = 0;
    input_first_ = input_end_ = nullptr;
    deflater_.reset();
    deflate_ended_ = false;
    // Read throws from here on until another transaction is bound.
    transaction_.reset();
}

std::size_t Output::Read(uint8_t* buffer, std::size_t capacity, bool& first, bool& last)
{
    if (!transaction_)
        throw std::logic_error("Called FileProtocolOutput::Read() without transaction");
    // True for the first Read of a frame only, whatever number of bytes that call yields.
    first = !frame_started_;
    frame_started_ = true;
    last = false;
    std::size_t done = 0;
    // An element gives way to the next only when a copy from it comes up
    // short, so one that ends exactly at the end of the room gives way at the
    // next Read; a suffix ending there is followed by a datagram without data.
    while (done < capacity && !last) {
        uint8_t* at = buffer + done;
        const std::size_t room = capacity - done;
        // Suffix bytes stay out of the CRC they carry. The end is noticed by a copy that yields
        // nothing: with 20 bytes of room, 12 suffix bytes are copied, and the next pass finds none
        // and sets last.
        if (phase_ == Phase::Suffix) {
            const std::size_t n = Copy(suffix_reader_, at, room);
            last = n == 0;
            done += n;
            continue;
        }
        const std::size_t n = CopyElement(at, room);
        // Has to precede NextElement, which may build the suffix from this value.
        crc_ = Crc32Update(crc_, at, n);
        done += n;
        if (n < room)
            NextElement();
    }
    return done;
}

std::size_t Output::CopyElement(uint8_t* at, std::size_t room)
{
    switch (phase_) {
    case Phase::Prefix:
        return Copy(prefix_reader_, at, room);
    case Phase::Options: {
        std::istream& options = transaction_->GetOptionsStream();
        options.read(reinterpret_cast<char*>(at), static_cast<std::streamsize>(room));
        // A short read sets the stream's fail state, but gcount still tells how many bytes
        // arrived; 0 is fine for empty options.
        return static_cast<std::size_t>(options.gcount());
    }
    case Phase::ChunkLength:
        return Copy(length_reader_, at, room);
    case Phase::ChunkData:
        return Copy(chunk_reader_, at, room);
    case Phase::Suffix:
        break;
    }
    return 0;
}

void Output::NextElement()
{
    switch (phase_) {
    case Phase::Prefix:
        phase_ = Phase::Options;
        return;
    case Phase::Options:
        // A command without a data section sends no chunk at all, not even the terminating zero
        // length.
        if (!QueryHasDataSection(transaction_->GetCommandCode()))
            return StartSuffix();
        // Filled before the length phase begins, as the length goes out ahead of the data.
        FillChunk();
        phase_ = Phase::ChunkLength;
        return;
    case Phase::ChunkLength:
        // The zero length has already been sent by now and serves as the end mark of the data.
        if (chunk_length_ == 0)
            return StartSuffix();
        phase_ = Phase::ChunkData;
        return;
    case Phase::ChunkData:
        FillChunk();
        phase_ = Phase::ChunkLength;
        return;
    case Phase::Suffix:
        return;
    }
}

std::size_t Output::Copy(char_array_buffer& reader, uint8_t* at, std::size_t room)
{
    return static_cast<std::size_t>(reader.sgetn(reinterpret_cast<char*>(at), static_cast<std::streamsize>(room)));
}

void Output::FillChunk()
{
    std::istream& data = transaction_->GetDataStream();
    if (deflater_)
        FillCompressedChunk(data);
    else
        FillPlainChunk(data);
    wire::Put<uint16_t>(chunk_length_bytes_.data(), chunk_length_);
    length_reader_.Rewind();
    // The reader is limited to the bytes filled, so that leftovers of a longer earlier chunk are
    // not sent.
    chunk_reader_.Reset(Chars(chunk_.data()), chunk_length_);
}

// The data counts as ended once a read came up short or failed; a read that
// took exactly the last bytes makes the next chunk the terminating zero.
void Output::FillPlainChunk(std::istream& data)
{
    chunk_length_ = 0;
    // The short read that delivered the last bytes leaves the stream failed, so the following call
    // ends up here with length 0.
    if (data.fail())
        return;
    data.read(reinterpret_cast<char*>(chunk_.data()), static_cast<std::streamsize>(chunk_.size()));
    chunk_length_ = static_cast<uint16_t>(data.gcount());
    data_length_ += chunk_length_;
}

// Each chunk holds what the compressor put out, however its input came; the
// terminating zero follows only when the compressor has ended its stream.
void Output::FillCompressedChunk(std::istream& data)
{
    chunk_length_ = 0;
    while (!deflate_ended_) {
        // New input is read only when the old is used up. The two pointers live across calls
        // because a chunk may be full before its input is consumed.
        if (input_first_ == input_end_ && !data.fail()) {
            data.read(reinterpret_cast<char*>(input_.data()), static_cast<std::streamsize>(input_.size()));
            input_first_ = input_.data();
            input_end_ = input_first_ + data.gcount();
        }
        uint8_t* out = chunk_.data();
        // Filter moves both the input and output pointers. The end of the source is passed along
        // so that the compressor can finish, and a false result marks its stream as ended.
        deflate_ended_ = !deflater_->Filter(input_first_, input_end_, out, chunk_.data() + chunk_.size(), data.eof());
        chunk_length_ = static_cast<uint16_t>(out - chunk_.data());
        // The compressor may take input without giving output yet. Returning then would send a
        // zero length, which the receiver takes for the end of the data, so the loop carries on.
        if (chunk_length_ != 0)
            return;
    }
}

void Output::StartSuffix()
{
    // The layout matches what the answer parser reads: the length at 0 and the CRC, after its
    // final XOR, at 8. The rewind lets the reader start on the new bytes.
    wire::Put<uint64_t>(suffix_.data(), data_length_);
    wire::Put<uint32_t>(suffix_.data() + 8, crc_ ^ kCrc32Start);
    suffix_reader_.Rewind();
    phase_ = Phase::Suffix;
}

} // namespace qv::stream_protocol
