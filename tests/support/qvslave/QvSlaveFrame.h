#pragma once

#include "QvSlaveBytes.h"

#include <cstdint>
#include <span>
#include <vector>

// The stream frame that carries one query or one answer across the datagrams:
//   prefix  6 bytes: type (command code; + 0x80 in an answer), compression
//           (0 none, 1 zlib), options length (u32)
//   options that many bytes
//   data    only for some codes: chunks of u16 length + 1..65,535 bytes,
//           ended by a length of 0; compressed frames carry one zlib stream
//           split over the chunks
//   suffix  data length (u64), CRC-32 of every byte before the suffix

constexpr size_t QvPrefixSize = 6;
constexpr size_t QvSuffixSize = 12;
constexpr size_t QvMaxChunkSize = 65535;
// An inflated query larger than this is refused instead of filling memory.
constexpr size_t QvMaxInflatedQuery = 64u << 20;

enum class TQvFrameError {
    None,
    Truncated,      // the stream ends inside an element
    BadCrc,
    BadDataLength,  // an uncompressed query whose suffix disagrees with its chunks
    BadCompression, // unknown compression byte, or a zlib stream that does not inflate
    TooLarge,       // inflates to more than QvMaxInflatedQuery
};

struct TQvQueryFrame
{
    uint8_t type = 0;
    uint8_t compression = 0;
    TQvBytes options;
    TQvBytes data; // inflated when the frame is compressed
};

// Queries of these codes carry a data section (SendFile, 10, PluginQuery).
bool QvQueryCarriesData(uint8_t code);

// Parses one query stream. The data length of a compressed query is not
// checked (the master leaves it 0); bytes after the suffix are ignored.
// On an error, frame.type and frame.compression hold what was read of the
// prefix so that the refusal can carry them.
TQvFrameError ParseQvQueryFrame(std::span<const uint8_t> stream, TQvQueryFrame& frame);

struct TQvAnswerFrame
{
    uint8_t type = 0;
    uint8_t compression = 0; // 1: the data is deflated
    TQvBytes options;
    bool hasData = false;
    std::vector<TQvBytes> pieces; // the data, in order
    // Each piece in a chunk of its own (a compressed piece is flushed with
    // Z_SYNC_FLUSH, and the end of the zlib stream follows as a last chunk),
    // as directory entries travel; otherwise the joined data is cut into
    // chunks of chunkSize.
    bool chunkPerPiece = false;
};

// chunkSize: 1 to 65,535. The suffix's data length counts the data bytes
// before compression.
TQvBytes BuildQvAnswerFrame(const TQvAnswerFrame& answer, size_t chunkSize);
