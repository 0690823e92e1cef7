#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// One key of an INI file that another program owns set in place, where
// TV730IniFile's file form would change lines that are not the caller's (an
// empty line after every section, comments and blanks dropped).

// The file's bytes with the key's line set to TV730IniFile::KeyLine and every
// other byte as it stands. The section and the line are the ones a load of
// TV730IniFile (without the slash flag) finds; a missing key goes after the
// section's last line, a missing section at the end, each ended by the file's
// first line break (CR LF in a file without one). A file with the UTF-8 mark
// stays UTF-8. Raises EVX730Excetion, changing nothing, for what KeyLine
// refuses and, in a Windows-1251 file, for a character the code page lacks.
QByteArray IniWithKeyLine(QByteArrayView file, const QString& section, const QString& key, const QString& value);

// IniWithKeyLine on the file (made when missing), written atomically: a
// failed write leaves the old file. Raises EVX730Excetion naming the file.
void IniUpdateKeyLine(const QString& fileName, const QString& section, const QString& key, const QString& value);
