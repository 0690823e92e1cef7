#pragma once

#include <QString>
#include <QStringList>

class TV730IniFile;

// INI text held in one property value (a blob): lines of a list, sections of
// a schedule, the items of a list-edit value. An in-memory TV730IniFile (one
// made without a file name) holds such text while it is taken apart or built.

// The lines of a text: line breaks are CR LF, LF or CR; a break at the end
// does not make an empty last line, and the empty text has no line.
QStringList TextToLines(const QString& text);

// Every line that, trimmed, is neither empty nor a comment (";") nor a section
// line ("[") and holds "=" after its first character becomes the trimmed name,
// "=" and the trimmed value.
void NormaliseIniLines(QStringList& lines);

// Clears the file (when given) and loads the text into it: lines are trimmed
// (normalised first when asked), "[name]" opens a section, and empty lines,
// comments and lines before the first section are dropped.
void LoadMemIniFromText(const QString& text, TV730IniFile* ini, bool normalise);

// The whole content: every section's "[name]" line, its lines and an empty
// line, CR LF after each; the empty text without a file.
QString MemIniToText(const TV730IniFile* ini);

// Name and value are the trimmed texts before and after the first "=" (both
// empty without one); true when the name is not empty.
bool SplitNameValue(const QString& line, QString& name, QString& value);
