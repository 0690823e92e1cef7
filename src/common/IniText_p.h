#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// What the two INI classes (TV730IniFile for the controller's files,
// TProfileIniFile for the program's settings) read and write alike: the file
// as Windows-1251 text, trimming and integers. Not for other units.
namespace Internal {

// Trims characters of code 32 or less at both ends.
QStringView TrimIniText(QStringView text);
// Whether two section or key names are one name to TV730IniFile (letter case
// aside).
bool SameIniName(QStringView a, QStringView b);

// Decimal with an optional sign, or up to 32 bits of hexadecimal after "$",
// "0x" or "0X" (taken as the bit pattern: 0xFFFFFFFF is -1). Nothing else may
// follow the digits.
bool ParseIniInteger(QStringView text, int& value);
// The same within 64 bits; hexadecimal up to the largest positive number.
bool ParseIniInt64(QStringView text, qint64& value);

// The whole file's bytes; none for an empty name or a missing file. Raises
// EVX730Excetion ("Не удалось загрузить файл: <name>.") when the file exists
// but cannot be read.
QByteArray LoadIniFileBytes(const QString& fileName);
// The same decoded from Windows-1251.
QString LoadIniFileText(const QString& fileName);
// Writes the text as Windows-1251, atomically: a failed write leaves the old
// file. Raises EVX730Excetion ("Не удалось записать файл: <name>.").
void SaveIniFileText(const QString& fileName, const QString& text);
// The same for bytes as they stand.
void SaveIniFileBytes(const QString& fileName, QByteArrayView bytes);

} // namespace Internal
