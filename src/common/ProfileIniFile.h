#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include <vector>

// An INI file in the dialect of the Windows profile functions, kept in memory:
// the program's settings file and the configuration records that other tools
// read the same way. Unlike TV730IniFile it keeps every line it does not
// change, comments included, and a ";" inside a value belongs to the value.
//
// Reading: section and key names are compared without regard to case, and the
// first section (the first key of a section) of a repeated name is the one
// found. Names and values are trimmed, and a value loses one pair of enclosing
// quotes (" or '). A line whose first non-blank character is ";" is a comment.
// Lines before the first section belong to no section.
//
// Writing changes the content in memory only; UpdateFile writes it. An
// existing key's line becomes Name=value with the file's spelling of the name;
// a new key goes after the last non-empty line of its section; a new section
// goes at the end, after one empty line unless the content is empty or already
// ends in an empty line. Every other line stays as it was, byte for byte.
class TProfileIniFile
{
public:
    // Loads the file when it exists (an empty content otherwise, also for an
    // empty name). Raises EVX730Excetion when the file exists but cannot be
    // read.
    explicit TProfileIniFile(const QString& fileName = {});

    const QString& FileName() const { return m_fileName; }

    // Replaces the whole content by the lines of the text.
    void SetText(const QString& text);
    // The whole content, every line ending in CR LF.
    QString GetText() const;
    // Writes GetText to the file as Windows-1251, atomically. Raises
    // EVX730Excetion ("Не удалось записать файл: <name>.") when the write
    // fails; the old file then stays.
    void UpdateFile() const;

    // The trimmed value without its enclosing quotes; the default when the
    // section or the key is missing.
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // Raises EVX730Excetion and changes nothing when a name or the value
    // holds CR or LF, when the key is empty, holds "=" or begins with "[" or
    // ";", or when the section name holds "]": each would read back as
    // another line.
    void WriteString(const QString& section, const QString& key, const QString& value);
    // A new line of the key after the section's keys even when the key is
    // there already (a section of repeated keys, which ReadSectionValues
    // reads in full); refuses what WriteString refuses.
    void AppendString(const QString& section, const QString& key, const QString& value);

    // Decimal with an optional sign, or hexadecimal after "0x" or "$"; the
    // default for anything else.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    void WriteInteger(const QString& section, const QString& key, int value);
    // Any integer but 0 is true; a value that is no integer gives the default.
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    // "1" or "0".
    void WriteBool(const QString& section, const QString& key, bool value);
    // Either "." or "," is the decimal separator.
    double ReadFloat(const QString& section, const QString& key, double defaultValue) const;
    // The general number format with the given decimal separator.
    void WriteFloat(const QString& section, const QString& key, double value, QChar decimalSeparator);

    // Section names in file order, a repeated name as often as it stands.
    QStringList ReadSections() const;
    // The key names of the section in file order.
    QStringList ReadSection(const QString& section) const;
    // The section's keys as "Name=value" with the value read as ReadString
    // reads it, in file order.
    QStringList ReadSectionValues(const QString& section) const;
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;

    // Removes the section's header and every line up to the next header.
    void EraseSection(const QString& section);
    // Removes the key's line.
    void DeleteKey(const QString& section, const QString& key);

private:
    enum class TKind
    {
        Other,   // blank, comment, or text without "="
        Section,
        Key,
    };
    struct TLine
    {
        QString text;
        TKind kind = TKind::Other;
        QString name;  // the section's or the key's name, trimmed
        qsizetype valueStart = 0;  // keys: where the value begins in text
    };
    // Lines [header, end) of one section; header is the section line.
    struct TRange
    {
        std::size_t header = 0;
        std::size_t end = 0;
    };

    static TLine parseLine(const QString& text);
    // Puts the key line after the section's last non-empty line, or in a new
    // section at the end.
    void addKeyLine(const QString& section, TLine line);
    bool findSection(const QString& section, TRange& range) const;
    // The index of the key's line, or -1.
    qsizetype findKey(const QString& section, const QString& key) const;
    QString valueOf(const TLine& line) const;

    QString m_fileName;
    std::vector<TLine> m_lines;
};
