#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TV730IniFile;

// The INI text of a map or table value, taken apart without an INI object:
// an INI object would read a quoted value or one holding ";" differently from
// how the file held it, and would merge the lines of a repeated key. Lines
// lose the blanks and tabs around them (a control character stays, as the
// INI file keeps it); a line that, so trimmed, begins with "[" and ends with
// "]" opens a section, as it does when the INI file reads it back: one whose
// name begins with "/" does only without blanks around; a line beginning with
// "[/" that opens none keeps its blanks (the file keeps it so); empty
// lines, comments (";") and lines before the first section are dropped; every
// other line stays, with or without "=".
struct TV730TextSection
{
    QString Name;
    QStringList Lines;
};

class TV730SectionText
{
public:
    static TV730SectionText Parse(const QString& text);

    const std::vector<TV730TextSection>& Sections() const { return m_sections; }
    // The first section of the name (any case); null when none.
    const TV730TextSection* Find(const QString& name) const;

private:
    std::vector<TV730TextSection> m_sections;
    // Case-folded name to the position of its first section.
    QHash<QString, int> m_firstByName;
};

// "[name]", the lines and one empty line, each with CR LF.
QString SectionToText(const QString& name, const QStringList& lines);
// The section's lines as a map's text holds them: as ReadSectionValues gives
// them, except that a line beginning with "[" stays as the file holds it
// (freed of its blanks, comment or quotes, "[/a=b] " would read as the text's
// heading "[/a=b]" and be stored as a row of its own).
QStringList SectionLinesOfFile(const TV730IniFile& ini, const QString& section);
// Appends SectionToText(name, SectionLinesOfFile), making neither the lines
// nor the section's text apart: a map of many rows loads in one pass. False,
// appending nothing, when the file lacks the section. afterKey, when given,
// may append lines of its own after each line with "=", seeing its name and
// value as SplitNameValue gives them.
bool AppendSectionOfFile(QString& text, const TV730IniFile& ini, const QString& section, const QString& name,
                         const std::function<void(QStringView name, QStringView value, QString& text)>& afterKey = {});

// Adds the sections at the end of the file. A line with a name and "=" is
// written as WriteString writes a key (quoted when it must be), any other line
// as it stands; a section without lines is written empty. One rebuild of the
// content whatever the number of sections, so large maps store in linear time.
void AppendSections(TV730IniFile& ini, const std::vector<TV730TextSection>& sections);

// Sections of the file whose name begins with the prefix (any case), each
// name once, in file order.
QStringList SectionsBelow(const TV730IniFile& ini, const QString& prefix);

// Erases every section of the name, a repeated one included.
void EraseAllSections(TV730IniFile& ini, const QString& section);

// Erases the sections nameOf(1), nameOf(2), ... (each with its repeats) up to
// the first that does not exist, at most limit of them; the number erased.
int EraseNumberedSections(TV730IniFile& ini, const std::function<QString(int)>& nameOf, int limit);

// SectionLinesOfFile; false when the file lacks the section, so that an
// existing section without lines is told apart from a missing one.
bool ReadSectionIfExists(const TV730IniFile& ini, const QString& section, QStringList& lines);
