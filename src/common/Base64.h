#pragma once

#include <QByteArrayView>
#include <QString>

// Base64 with the RFC 4648 alphabet and "=" padding. With lineBreaks, a line
// holds the encoding of at most 60 input bytes (80 characters) and every line,
// the last one included, ends with CR LF; without, the result is one line.
QString Base64EncodeBytes(QByteArrayView bytes, bool lineBreaks);
// The same for the text's Windows-1251 bytes.
QString Base64EncodeText(const QString& text, bool lineBreaks);
