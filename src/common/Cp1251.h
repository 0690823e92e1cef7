#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Every controller and program file is Windows-1251 text. These two functions
// are the only place where bytes of such a file become text and back.
//
// Decoding maps each of the 256 byte values to one character (0x98, which the
// code page leaves undefined, becomes U+0098), so any byte string round-trips.
// Encoding writes "?" for a character that has no Windows-1251 byte, one "?"
// per character (a surrogate pair counts once), as the Windows conversion does.
QString Decode1251(QByteArrayView bytes);
QByteArray Encode1251(QStringView text);

// True when every character of the text has a Windows-1251 byte, so that
// Encode1251 writes no "?" in place of one.
bool IsEncodable1251(QStringView text);

// The UTF-8 bytes of the character a Windows-1251 byte decodes to, for
// readers that hand a file's text on as UTF-8 without holding it as UTF-16.
QByteArrayView Utf8Of1251Byte(unsigned char byte);

// The Windows-1251 byte of one character, or '?' when it has none.
char Encode1251Char(QChar c);
