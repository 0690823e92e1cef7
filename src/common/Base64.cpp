/*
 * Encodes bytes as Base64, in one piece or in CR LF lines; text is first converted to
 * Windows-1251.
 */
#include "Base64.h"

#include "Cp1251.h"

namespace {

// Must stay a multiple of 3, or "=" padding would appear inside the text and not just at its end.
constexpr qsizetype kBytesPerLine = 60;

} // namespace

QString Base64EncodeBytes(QByteArrayView bytes, bool lineBreaks)
{
    if (!lineBreaks)
        return QString::fromLatin1(bytes.toByteArray().toBase64());
    QString text;
    text.reserve((bytes.size() + kBytesPerLine - 1) / kBytesPerLine * 82);
    for (qsizetype i = 0; i < bytes.size(); i += kBytesPerLine) {
        text += QString::fromLatin1(bytes.sliced(i, qMin(kBytesPerLine, bytes.size() - i)).toByteArray().toBase64());
        text += u"\r\n";
    }
    return text;
}

QString Base64EncodeText(const QString& text, bool lineBreaks)
{
    return Base64EncodeBytes(Encode1251(text), lineBreaks);
}
