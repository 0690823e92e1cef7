#pragma once

#include <QString>

#include <array>
#include <cstdint>

class QIODevice;

// MD5 digests (RFC 1321). Texts are digested as their Windows-1251 bytes.
using TMD5Digest = std::array<std::uint8_t, 16>;

TMD5Digest Md5OfString(const QString& text);
TMD5Digest Md5OfBuffer(const void* data, qsizetype count);
// The device from its start to its size, read in blocks of 4096 bytes; its
// position is put back afterwards. A device that cannot be read to its size
// gives the all-zero digest.
TMD5Digest Md5OfStream(QIODevice& stream);
// The all-zero digest when the file cannot be opened or read.
TMD5Digest Md5OfFile(const QString& fileName);
// Two upper-case hex digits a byte, the separator after every four bytes:
// D41D8CD9-8F00B204-E9800998-ECF8427E.
QString Md5DigestToHex(const TMD5Digest& digest, const QString& separator);
