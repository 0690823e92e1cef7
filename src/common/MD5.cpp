/*
 * Computes MD5 digests with QCryptographicHash and formats them as hex. Strings become
 * Windows-1251 bytes and go through the buffer routine, while files and devices share one
 * block-reading helper whose missing result the public functions turn into the all-zero digest.
 */
#include "MD5.h"

#include "Cp1251.h"
#include "OtherUtils.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <optional>

namespace {

TMD5Digest toDigest(const QByteArray& result)
{
    TMD5Digest digest {};
    std::copy_n(result.constData(), digest.size(), digest.begin());
    return digest;
}

std::optional<TMD5Digest> digestOfDevice(QIODevice& stream)
{
    // Seeking and a known size are needed below, which a sequential device such as a socket does
    // not offer.
    if (!stream.isOpen() || stream.isSequential())
        return std::nullopt;
    const qint64 saved = stream.pos();
    const qint64 size = stream.size();
    QCryptographicHash hash(QCryptographicHash::Md5);
    bool ok = stream.seek(0);
    char block[4096];
    for (qint64 done = 0; ok && done < size;) {
        const qint64 n = stream.read(block, qMin<qint64>(sizeof block, size - done));
        // A read of 0 bytes or an error before the size is reached ends the loop as a failure;
        // counting 0 as progress would loop forever.
        ok = n > 0;
        if (ok) {
            hash.addData(QByteArrayView(block, n));
            done += n;
        }
    }
    stream.seek(saved);
    if (!ok)
        return std::nullopt;
    return toDigest(hash.result());
}

} // namespace

TMD5Digest Md5OfString(const QString& text)
{
    const QByteArray bytes = Encode1251(text);
    return Md5OfBuffer(bytes.constData(), bytes.size());
}

TMD5Digest Md5OfBuffer(const void* data, qsizetype count)
{
    return toDigest(QCryptographicHash::hash(QByteArrayView(static_cast<const char*>(data), count),
                                             QCryptographicHash::Md5));
}

TMD5Digest Md5OfStream(QIODevice& stream)
{
    return digestOfDevice(stream).value_or(TMD5Digest {});
}

TMD5Digest Md5OfFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return digestOfDevice(file).value_or(TMD5Digest {});
}

QString Md5DigestToHex(const TMD5Digest& digest, const QString& separator)
{
    QString text;
    // Four bytes at a time: 16 bytes give four groups with three separators between them.
    for (std::size_t i = 0; i < digest.size(); i += 4) {
        if (i > 0)
            text += separator;
        text += BytesToHex(digest.data() + i, 4, QChar(0));
    }
    return text;
}
