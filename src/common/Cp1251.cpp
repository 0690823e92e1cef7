#include "Cp1251.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>

namespace {

struct Tables
{
    std::array<char16_t, 256> toUnicode {};
    // Indexed by UTF-16 code unit; 0 marks "no byte" except for U+0000 itself.
    std::array<unsigned char, 65536> fromUnicode {};
    // Every character of the code page is in the Basic Multilingual Plane:
    // three UTF-8 bytes at most.
    std::array<std::array<char, 3>, 256> toUtf8 {};
    std::array<unsigned char, 256> toUtf8Size {};

    Tables()
    {
        // The table comes from Qt's codec once; lookups are then a single index,
        // which keeps the multi-megabyte controller files cheap to read.
        QByteArray all(256, '\0');
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        QStringDecoder decoder("windows-1251");
        Q_ASSERT(decoder.isValid());
        const QString decoded = decoder.decode(all);
        Q_ASSERT(decoded.size() == 256);
        for (int i = 0; i < 256; ++i) {
            const char16_t c = decoded.at(i).unicode();
            toUnicode[i] = c;
            fromUnicode[c] = static_cast<unsigned char>(i);
            const QByteArray utf8 = QString(QChar(c)).toUtf8();
            Q_ASSERT(utf8.size() <= 3);
            std::copy(utf8.begin(), utf8.end(), toUtf8[i].begin());
            toUtf8Size[i] = static_cast<unsigned char>(utf8.size());
        }
    }
};

const Tables& tables()
{
    static const Tables t;
    return t;
}

} // namespace

QString Decode1251(QByteArrayView bytes)
{
    const auto& map = tables().toUnicode;
    QString result(bytes.size(), Qt::Uninitialized);
    QChar* out = result.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(map[static_cast<unsigned char>(bytes[i])]);
    return result;
}

QByteArrayView Utf8Of1251Byte(unsigned char byte)
{
    const Tables& t = tables();
    return QByteArrayView(t.toUtf8[byte].data(), t.toUtf8Size[byte]);
}

char Encode1251Char(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return char(u);
    const unsigned char b = tables().fromUnicode[u];
    return b != 0 ? char(b) : '?';
}

bool IsEncodable1251(QStringView text)
{
    const auto& map = tables().fromUnicode;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80 && map[u] == 0)
            return false;
    }
    return true;
}

QByteArray Encode1251(QStringView text)
{
    // Written through a pointer, not appended byte by byte: the writers of
    // whole configurations encode megabytes at every save.
    const auto& map = tables().fromUnicode;
    QByteArray result(text.size(), Qt::Uninitialized);
    char* out = result.data();
    const QChar* in = text.data();
    const qsizetype size = text.size();
    qsizetype written = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = in[i];
        const char16_t u = c.unicode();
        if (u < 0x80) {
            out[written++] = char(u);
            continue;
        }
        if (c.isHighSurrogate() && i + 1 < size && in[i + 1].isLowSurrogate())
            ++i;
        const unsigned char b = map[u];
        out[written++] = b != 0 ? char(b) : '?';
    }
    result.truncate(written);
    return result;
}
