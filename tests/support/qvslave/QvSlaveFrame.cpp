/*
 * Parses query frames and builds answer frames, including the zlib stream inside their chunks. For
 * a query, the chunks are joined and the CRC is checked before the data is inflated or its length
 * compared. For an answer, the data is deflated if asked for, cut into length-prefixed chunks and
 * followed by a suffix whose CRC is taken before the suffix is appended. Each zlib wrapper serves
 * a single frame, so no compression state passes from one frame to the next.
 */
#include "QvSlaveFrame.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <new>
#include <optional>
#include <stdexcept>

namespace {

constexpr size_t kZlibBlock = 65536;

// One deflate stream with the library defaults the master uses as well:
// level -1, 32 KB window, memory level 8, default strategy.
class TDeflater
{
public:
    TDeflater()
    {
        // The destructor does not run after a throwing constructor, so deflateEnd meets only an
        // initialised stream.
        if (deflateInit(&m_stream, Z_DEFAULT_COMPRESSION) != Z_OK)
            throw std::bad_alloc();
    }
    ~TDeflater() { deflateEnd(&m_stream); }
    TDeflater(const TDeflater&) = delete;
    TDeflater& operator=(const TDeflater&) = delete;

    // Everything deflate puts out for this input and flush mode.
    TQvBytes Run(std::span<const uint8_t> input, int flush)
    {
        TQvBytes out;
        out.reserve(deflateBound(&m_stream, uLong(input.size())));
        std::array<uint8_t, kZlibBlock> block;
        m_stream.next_in = const_cast<Bytef*>(input.data());
        m_stream.avail_in = uInt(input.size());
        int result = Z_OK;
        // A completely filled block may mean that more output is waiting, so the loop runs until
        // deflate leaves room; with Z_FINISH it must also report the stream's end. Z_BUF_ERROR
        // only means that no progress was possible and is not treated as a failure.
        do {
            m_stream.next_out = block.data();
            m_stream.avail_out = uInt(block.size());
            result = deflate(&m_stream, flush);
            if (result == Z_STREAM_ERROR)
                throw std::logic_error("deflate stream state broken");
            out.insert(out.end(), block.data(), m_stream.next_out);
        } while (m_stream.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
        return out;
    }

private:
    z_stream m_stream {};
};

class TInflater
{
public:
    TInflater() : m_ok(inflateInit(&m_stream) == Z_OK) {}
    ~TInflater()
    {
        if (m_ok)
            inflateEnd(&m_stream);
    }
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;

    // Bytes after the end of the zlib stream are ignored, as the master
    // ignores them in answers.
    TQvFrameError Run(std::span<const uint8_t> input, TQvBytes& out)
    {
        if (!m_ok)
            return TQvFrameError::BadCompression;
        std::array<uint8_t, kZlibBlock> block;
        m_stream.next_in = const_cast<Bytef*>(input.data());
        m_stream.avail_in = uInt(input.size());
        for (;;) {
            m_stream.next_out = block.data();
            m_stream.avail_out = uInt(block.size());
            const int result = inflate(&m_stream, Z_NO_FLUSH);
            out.insert(out.end(), block.data(), m_stream.next_out);
            // Checked after every block, so the output exceeds the limit by at most 65,536 bytes
            // before it is refused.
            if (out.size() > QvMaxInflatedQuery)
                return TQvFrameError::TooLarge;
            if (result == Z_STREAM_END)
                return TQvFrameError::None;
            // Input that stops before the stream's end leads to Z_BUF_ERROR here, so a cut-off
            // stream is refused and the loop ends.
            if (result != Z_OK)
                return TQvFrameError::BadCompression;
        }
    }

private:
    z_stream m_stream {};
    bool m_ok;
};

// chunkSize must be 1 to 65,535: with 0 the loop would not advance, and more would not fit the u16
// length. 150,000 bytes in chunks of 65,535 give 65,535, 65,535 and 18,930. Empty input writes
// nothing, which matters because a zero length would end the data section.
void putChunks(TQvBytes& out, std::span<const uint8_t> bytes, size_t chunkSize)
{
    for (size_t at = 0; at < bytes.size(); at += chunkSize) {
        const auto piece = bytes.subspan(at, std::min(chunkSize, bytes.size() - at));
        QvPutU16(out, uint16_t(piece.size()));
        QvPutBytes(out, piece);
    }
}

// The data section's chunks, without the zero length that ends them. The
// data is copied once, into the frame: a whole file travels in one piece.
void putAnswerChunks(TQvBytes& out, const TQvAnswerFrame& answer, size_t chunkSize)
{
    if (answer.chunkPerPiece) {
        // One deflater serves all pieces, as the frame holds a single zlib stream; the sync flush
        // lets the receiver inflate a piece completely before the next one arrives.
        std::optional<TDeflater> deflater;
        if (answer.compression == 1)
            deflater.emplace();
        for (const TQvBytes& piece : answer.pieces) {
            if (deflater)
                putChunks(out, deflater->Run(piece, Z_SYNC_FLUSH), QvMaxChunkSize);
            else
                putChunks(out, piece, QvMaxChunkSize);
        }
        // Runs without pieces as well, so an empty compressed listing still carries a complete
        // zlib stream.
        if (deflater)
            putChunks(out, deflater->Run({}, Z_FINISH), QvMaxChunkSize);
        return;
    }
    TQvBytes joined;
    // Only borrows its bytes, so joined and packed are declared at this level to outlive the last
    // use.
    std::span<const uint8_t> data;
    if (answer.pieces.size() == 1) {
        data = answer.pieces.front();
    } else {
        for (const TQvBytes& piece : answer.pieces)
            QvPutBytes(joined, piece);
        data = joined;
    }
    TQvBytes packed;
    if (answer.compression == 1) {
        packed = TDeflater().Run(data, Z_FINISH);
        data = packed;
    }
    // Avoids regrowing a large frame: 1,000 bytes in chunks of 400 need three lengths, the ending
    // zero and the suffix, and 1,000 + (2 + 2) * 2 + 12 = 1,020 covers exactly that.
    out.reserve(out.size() + data.size() + (data.size() / chunkSize + 2) * 2 + QvSuffixSize);
    putChunks(out, data, chunkSize);
}

} // namespace

bool QvQueryCarriesData(uint8_t code)
{
    return code == 8 || code == 10 || code == 13;
}

TQvFrameError ParseQvQueryFrame(std::span<const uint8_t> stream, TQvQueryFrame& frame)
{
    TQvReader reader(stream);
    uint32_t optionsLength = 0;
    std::span<const uint8_t> options;
    if (!reader.U8(frame.type) || !reader.U8(frame.compression) || !reader.U32(optionsLength)
        || !reader.Bytes(optionsLength, options))
        return TQvFrameError::Truncated;
    frame.options.assign(options.begin(), options.end());

    TQvBytes raw;
    raw.reserve(reader.Remaining());
    if (QvQueryCarriesData(frame.type)) {
        for (;;) {
            uint16_t length = 0;
            std::span<const uint8_t> chunk;
            if (!reader.U16(length))
                return TQvFrameError::Truncated;
            if (length == 0)
                break;
            if (!reader.Bytes(length, chunk))
                return TQvFrameError::Truncated;
            QvPutBytes(raw, chunk);
        }
    }
    // Must be taken before the suffix is read: the CRC covers everything up to here, including the
    // zero length that ends the chunks.
    const size_t covered = stream.size() - reader.Remaining();
    uint64_t dataLength = 0;
    uint32_t crc = 0;
    if (!reader.U64(dataLength) || !reader.U32(crc))
        return TQvFrameError::Truncated;
    if (crc != QvCrc32(stream.first(covered)))
        return TQvFrameError::BadCrc;

    // Reached only with a matching CRC, so a damaged zlib stream is reported as BadCrc and not as
    // BadCompression.
    switch (frame.compression) {
    case 0:
        if (dataLength != raw.size())
            return TQvFrameError::BadDataLength;
        frame.data = std::move(raw);
        return TQvFrameError::None;
    case 1:
        frame.data.clear();
        // A query without chunks has no zlib stream at all: no data.
        return raw.empty() ? TQvFrameError::None : TInflater().Run(raw, frame.data);
    default:
        return TQvFrameError::BadCompression;
    }
}

TQvBytes BuildQvAnswerFrame(const TQvAnswerFrame& answer, size_t chunkSize)
{
    TQvBytes out;
    QvPutU8(out, answer.type);
    QvPutU8(out, answer.compression);
    QvPutU32(out, uint32_t(answer.options.size()));
    QvPutBytes(out, answer.options);
    uint64_t dataLength = 0;
    if (answer.hasData) {
        // The clamp keeps putChunks within its range: 0 becomes 1.
        putAnswerChunks(out, answer, std::clamp<size_t>(chunkSize, 1, QvMaxChunkSize));
        // Written even when there are no pieces, so an empty data section differs from none.
        QvPutU16(out, 0);
        for (const TQvBytes& piece : answer.pieces)
            dataLength += piece.size();
    }
    const uint32_t crc = QvCrc32(out);
    QvPutU64(out, dataLength);
    QvPutU32(out, crc);
    return out;
}
