#pragma once

#include <QString>
#include <QStringList>

// A schedule's node file names its sections after the node ("[<node
// section>/plan/1/15]"); the plan text that editors and "*.timeplan" files
// hold names them without it ("[/plan/1/15]"). Only lines beginning with "["
// and ending with "]" (trailing blanks aside) are section headers here, as the
// INI reader takes them: key names and values may hold brackets too.

// Takes the node prefix from the first header whose name holds "/plan/" after
// at least one character (the prefix is the text before "/plan/") and removes
// it from every header whose name begins with it. False, with the lines
// unchanged, when no header carries a prefix.
bool StripTimePlanIdPrefix(QStringList& lines);

// Reads the lines as INI text without the section "@" (blank lines, comments
// and lines before the first section go), then renames every header "[x]" to
// "[" + prefix + x + "]", with a "/" put before a non-empty x that lacks one.
void AddTimePlanIdPrefix(QStringList& lines, const QString& prefix);

// Removes the day plans that the text's type ("@Type", 1 when missing) does
// not use: a type other than 1 keeps no plan of a month or a day, type 3
// keeps the month plans. The text is then in INI form; type 1 leaves it as
// it stands.
void DropUnusedPlanSections(QStringList& lines);
