#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <string>
#include <string_view>

// Bytes written as hexadecimal text ("68 04 07 00 00 00"; spaces are skipped)
// and back in the same form, so that a failed comparison shows the bytes.
inline QByteArray HexBytes(std::string_view text)
{
    return QByteArray::fromHex(QByteArray(text.data(), qsizetype(text.size())));
}

inline std::string HexText(QByteArrayView bytes)
{
    return bytes.toByteArray().toHex(' ').toStdString();
}
