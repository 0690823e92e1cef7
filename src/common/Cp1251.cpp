#include "Cp1251.h"

#include <QStringDecoder>

#include <array>

namespace {

struct Tables
{
    std::array<char16_t, 256> toUnicode {};
    // Indexed by UTF-16 code unit; 0 marks "no byte" except for U+0000 itself.
    std::array<unsigned char, 65536> fromUnicode {};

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
