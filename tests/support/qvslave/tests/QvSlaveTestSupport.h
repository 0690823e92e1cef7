#pragma once

// What the slave's tests share: a small controller tree, and the master's
// half of the stream frame (building query frames and taking answer frames
// apart), written here from the frame layout so that the slave's own parser
// is not used to check itself.

#include "QvSlaveBytes.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace QvTest {

// /dir/a.txt ("hello\n"), /dir/b.bin (3,000 bytes "b") and the empty folder
// /dir/sub/ in the folder root, which lies in a temporary folder (base) with
// room for things beside the tree.
class TQvTreeFixture : public ::testing::Test
{
protected:
    TQvTreeFixture() : m_base(m_temp.path().toStdString()), m_root(m_base / "root")
    {
        std::filesystem::create_directories(m_root / "dir" / "sub");
        std::ofstream(m_root / "dir" / "a.txt", std::ios::binary) << "hello\n";
        std::ofstream(m_root / "dir" / "b.bin", std::ios::binary) << std::string(3000, 'b');
    }

    std::string FileText(const std::filesystem::path& relative) const
    {
        std::ifstream in(m_root / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    QTemporaryDir m_temp;
    std::filesystem::path m_base;
    std::filesystem::path m_root;
};

inline TQvBytes BytesOf(const std::string& text)
{
    return TQvBytes(text.begin(), text.end());
}

inline TQvBytes Compress(const TQvBytes& data)
{
    uLongf size = compressBound(uLong(data.size()));
    TQvBytes out(size);
    if (compress(out.data(), &size, data.data(), uLong(data.size())) != Z_OK)
        throw std::runtime_error("compress failed");
    out.resize(size);
    return out;
}

inline TQvBytes Inflate(const TQvBytes& data)
{
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK)
        throw std::runtime_error("inflateInit failed");
    TQvBytes out;
    uint8_t block[4096];
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = uInt(data.size());
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = block;
        stream.avail_out = sizeof block;
        result = inflate(&stream, Z_NO_FLUSH);
        out.insert(out.end(), block, stream.next_out);
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("inflate failed");
    return out;
}

inline TQvBytes PathOptions(const std::string& path)
{
    TQvBytes options;
    QvPutString(options, path);
    return options;
}

inline TQvBytes TransferOptions(uint64_t offset, uint64_t size, const std::string& path)
{
    TQvBytes options;
    QvPutU64(options, offset);
    QvPutU64(options, size);
    QvPutString(options, path);
    return options;
}

// chunks: the data section as sent (already compressed when compression is
// 1); none for commands without one. dataLength defaults to the sum of the
// chunk lengths.
inline TQvBytes QueryFrame(uint8_t type, const TQvBytes& options,
                           const std::optional<std::vector<TQvBytes>>& chunks = std::nullopt,
                           uint8_t compression = 0, std::optional<uint64_t> dataLength = std::nullopt)
{
    TQvBytes frame;
    QvPutU8(frame, type);
    QvPutU8(frame, compression);
    QvPutU32(frame, uint32_t(options.size()));
    QvPutBytes(frame, options);
    uint64_t sum = 0;
    if (chunks) {
        for (const TQvBytes& chunk : *chunks) {
            QvPutU16(frame, uint16_t(chunk.size()));
            QvPutBytes(frame, chunk);
            sum += chunk.size();
        }
        QvPutU16(frame, 0);
    }
    const uint32_t crc = QvCrc32(frame);
    QvPutU64(frame, dataLength.value_or(sum));
    QvPutU32(frame, crc);
    return frame;
}

struct TAnswer
{
    bool complete = false; // every element was there
    uint8_t type = 0;
    uint8_t compression = 0;
    TQvBytes options;
    uint32_t status = 0;
    std::string message;
    std::vector<TQvBytes> chunks;
    uint64_t dataLength = 0;
    bool crcOk = false;
    size_t trailing = 0; // bytes after the suffix

    TQvBytes Data() const
    {
        TQvBytes joined;
        for (const TQvBytes& chunk : chunks)
            QvPutBytes(joined, chunk);
        return compression == 1 && !joined.empty() ? Inflate(joined) : joined;
    }
};

inline TAnswer ParseAnswer(const TQvBytes& stream)
{
    TAnswer answer;
    TQvReader reader(stream);
    uint32_t optionsLength = 0;
    std::span<const uint8_t> bytes;
    if (!reader.U8(answer.type) || !reader.U8(answer.compression) || !reader.U32(optionsLength)
        || !reader.Bytes(optionsLength, bytes))
        return answer;
    answer.options.assign(bytes.begin(), bytes.end());
    if (answer.type != 0x81) {
        TQvReader options(answer.options);
        if (!options.U32(answer.status) || !options.String(answer.message))
            return answer;
        const uint8_t code = answer.type & 0x7F;
        if (answer.status == 0 && (code == 3 || code == 7 || code == 10 || code == 13)) {
            for (;;) {
                uint16_t length = 0;
                if (!reader.U16(length))
                    return answer;
                if (length == 0)
                    break;
                if (!reader.Bytes(length, bytes))
                    return answer;
                answer.chunks.emplace_back(bytes.begin(), bytes.end());
            }
        }
    }
    const size_t covered = stream.size() - reader.Remaining();
    uint32_t crc = 0;
    if (!reader.U64(answer.dataLength) || !reader.U32(crc))
        return answer;
    answer.crcOk = crc == QvCrc32(std::span(stream).first(covered));
    answer.trailing = reader.Remaining();
    answer.complete = true;
    return answer;
}

} // namespace QvTest
