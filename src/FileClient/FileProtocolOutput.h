#pragma once

#include "Compression.h"
#include "DgramProtocol.h"
#include "SPTransactions.h"
#include "char_array_buffer.h"

#include <boost/shared_ptr.hpp>
#include <log4cplus/logger.h>

#include <array>
#include <cstdint>
#include <memory>

namespace qv::stream_protocol {

// Stream frame layout (little-endian), the same for queries and answers:
//   prefix  6 bytes: type (command code, | 0x80 in an answer), compression
//           (0 none, 1 zlib), options length (u32);
//   options;
//   data section, for the codes that carry one: chunks of a u16 length and
//           1 to 65,535 bytes, ended by a zero length; compressed, the bytes
//           of all chunks form one zlib stream;
//   suffix 12 bytes: data length (u64), CRC-32 of everything before it.
inline constexpr std::size_t kPrefixSize = 6;
inline constexpr std::size_t kSuffixSize = 12;
inline constexpr std::size_t kMaxChunkSize = 65535;

// Writes the query frame of the bound transaction straight into the datagram
// layer's data room, element by element, as the room asks for bytes; with
// compression on, the data is deflated on the way.
class Output : public dgram_layer::DownStream
{
public:
    enum class Phase { Prefix, Options, ChunkLength, ChunkData, Suffix };

    explicit Output(bool compression);
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Raises std::logic_error without a bound transaction.
    std::size_t Read(uint8_t* buffer, std::size_t capacity, bool& first, bool& last) override;
    ~Output() override;

    // Binds the command that starts now and prepares its prefix.
    void SetTransaction(const boost::shared_ptr<Transaction>& transaction);
    // The setting for the commands bound from now on; returns the previous one.
    bool SetCompression(bool on);
    bool compression() const { return compression_; }
    // Drops the bound transaction and starts the next frame from its prefix.
    void Reset();

    Phase phase() const { return phase_; }

private:
    std::size_t Copy(char_array_buffer& reader, uint8_t* at, std::size_t room);
    std::size_t CopyElement(uint8_t* at, std::size_t room);
    void NextElement();
    void FillChunk();
    void FillPlainChunk(std::istream& data);
    void FillCompressedChunk(std::istream& data);
    void StartSuffix();

    Phase phase_ = Phase::Prefix;
    bool compression_;
    bool frame_started_ = false;
    std::array<uint8_t, kPrefixSize> prefix_{};
    std::array<uint8_t, kSuffixSize> suffix_{};
    uint32_t crc_;
    uint64_t data_length_ = 0;
    uint16_t chunk_length_ = 0;
    std::array<uint8_t, 2> chunk_length_bytes_{};
    std::array<uint8_t, kMaxChunkSize> chunk_{};
    std::unique_ptr<compression::Deflater> deflater_;
    bool deflate_ended_ = false;
    std::array<uint8_t, kMaxChunkSize> input_{};
    const uint8_t* input_first_ = nullptr;
    const uint8_t* input_end_ = nullptr;
    char_array_buffer prefix_reader_;
    char_array_buffer suffix_reader_;
    char_array_buffer length_reader_;
    char_array_buffer chunk_reader_;
    boost::shared_ptr<Transaction> transaction_;
    log4cplus::Logger logger_;
};

} // namespace qv::stream_protocol
