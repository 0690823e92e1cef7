#pragma once

#include "DateUtils.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace Internal {

// Case-insensitive open-addressing index from a name to the position of the
// first entry of that name. It stores positions and hashes only, never the
// names themselves, so edits of the entries cannot leave it pointing at freed
// text; the owner compares candidates against its own entries.
class TIniNameIndex
{
public:
    static std::uint32_t Hash(QStringView name);

    // nameAt(position) -> QStringView of the entry's name.
    template <class NameAt>
    int Find(QStringView name, std::uint32_t hash, const NameAt& nameAt) const;
    // Adds the position unless an entry of the same name is indexed already.
    template <class NameAt>
    void Insert(int position, std::uint32_t hash, const NameAt& nameAt);
    void Clear();

private:
    struct TSlot
    {
        std::uint32_t hash = 0;
        int position = -1;
    };

    void grow();

    std::vector<TSlot> m_slots;
    int m_count = 0;
};

} // namespace Internal

// An INI file kept in memory, in the dialect of the controller's files: section
// names that are paths beginning with "/", values that may be quoted and carry
// a comment after ";", floats written with "." and read with either separator,
// dates "yyyymmdd", times "hhnnss" and date-times "yyyymmddhhnnss", Windows-1251
// text with CR LF lines. The file is read whole at creation and written only by
// UpdateFile.
//
// Section and key names are compared without regard to case. When a name
// stands twice, the first section (the first key line of a section) is the one
// found; the others stay in the content and are written back.
//
// The dialect has no escape character. WriteString quotes a value that holds a
// blank, a tab or ";", so such values read back as written, with one exception
// that no writer can avoid: a double quote before a ";" (x"y;z) switches the
// reader's quote state, so the ";" is taken for a comment and the value reads
// back cut (as "x"y). Values that begin and end with a double quote lose those
// quotes on reading.
class TV730IniFile
{
public:
    // Loads the file when it exists (an empty content otherwise, also for an
    // empty name) and normalises its lines: blanks around the first "=" go,
    // lines are trimmed, and with slashSections a section named without a
    // leading "/" gets one. Comment lines at the first column are dropped, so
    // UpdateFile does not write them back. Raises EVX730Excetion when the file
    // exists but cannot be read.
    explicit TV730IniFile(const QString& fileName = {}, bool slashSections = false);

    const QString& FileName() const { return m_fileName; }

    // Replaces the whole content by the sections and lines of the text, taken
    // as they stand (no trimming, no slash insertion).
    void SetText(const QString& text);
    // The whole content in file form: every section's "[name]" line, its lines
    // and one empty line, each line ending in CR LF.
    QString GetText() const;
    // Writes GetText to the file as Windows-1251, atomically: a failed write
    // leaves the old file. Raises EVX730Excetion when the write fails.
    void UpdateFile() const;
    void Clear();

    // The value without its comment and its enclosing quotes, trimmed; the
    // default untouched when the section or key is missing or when the trimmed
    // value equals the default text.
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // Replaces the key's line or adds it at the end of the section (a missing
    // section is added at the end of the file). A value holding a blank, a tab
    // or ";" is written untrimmed between double quotes, any other trimmed.
    void WriteString(const QString& section, const QString& key, const QString& value);

    // Decimal with an optional sign, or hexadecimal after "0x", "0X" or "$"
    // (up to eight digits, taken as the 32-bit pattern: 0xFFFFFFFF is -1).
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    void WriteInteger(const QString& section, const QString& key, int value);
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    void WriteBool(const QString& section, const QString& key, bool value);
    // Either "." or "," is the decimal separator on reading; writing uses ".".
    double ReadFloat(const QString& section, const QString& key, double defaultValue) const;
    void WriteFloat(const QString& section, const QString& key, double value);
    TDateTime ReadDate(const QString& section, const QString& key, TDateTime defaultValue) const;
    void WriteDate(const QString& section, const QString& key, TDateTime value);
    TDateTime ReadTime(const QString& section, const QString& key, TDateTime defaultValue) const;
    void WriteTime(const QString& section, const QString& key, TDateTime value);
    TDateTime ReadDateTime(const QString& section, const QString& key, TDateTime defaultValue) const;
    void WriteDateTime(const QString& section, const QString& key, TDateTime value);

    // Section names in file order, a repeated name as often as it stands.
    QStringList ReadSections() const;
    // The names of the section's lines that hold "=", in file order.
    QStringList ReadSection(const QString& section) const;
    // The section's lines in file order; in a line holding "=", the value is
    // freed of its comment and quotes as ReadString does.
    QStringList ReadSectionValues(const QString& section) const;
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    // Removes the first section of the name (a later one of the same name is
    // then found in its place).
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& key);

private:
    // A line is its name, and "=" and its value when it holds one. Both are
    // pieces of the loaded text, so loading copies no line; a line written
    // later keeps its own text and its pieces point into that.
    struct TLine
    {
        qsizetype nameOffset = 0;
        qsizetype nameLength = 0;
        qsizetype valueOffset = -1; // -1: the line holds no "="
        qsizetype valueLength = 0;
        QString own;

        bool HasValue() const { return valueOffset >= 0; }
    };
    struct TSection
    {
        QString name;
        std::vector<TLine> lines;
        Internal::TIniNameIndex keys;
    };

    static TLine splitLine(qsizetype offset, QStringView text);
    static TLine ownLine(QString text);
    QStringView textOf(const TLine& line) const;
    QStringView nameOf(const TLine& line) const;
    QStringView valueOf(const TLine& line) const;
    auto lineNames(const TSection& section) const;

    void loadFile();
    void addLoadedLine(QStringView raw, int& openSection);
    bool opensOrJoinsSection(QStringView line, int& openSection);
    void addBufferLine(QStringView line, int& openSection);
    void addSection(QString name);
    void addLine(TSection& section, TLine line);
    void reindexSections();
    void reindexKeys(TSection& section);
    int findSection(QStringView name) const;
    int findKey(const TSection& section, QStringView key) const;
    const TLine* findLine(const QString& section, const QString& key) const;

    QString m_fileName;
    bool m_slashSections;
    // The text the content was built from; never changed, only replaced.
    QString m_buffer;
    std::vector<TSection> m_sections;
    Internal::TIniNameIndex m_sectionIndex;
};

// True for every not-a-number pattern (quiet or signalling), false for the
// infinities and for every number.
bool IsNanDouble(double value);

// A float read with either "." or "," as the decimal separator: the first "."
// and the first "," of the value both become the separator before a strict
// conversion, so "1.5" and "1,5" read alike and "1.234,5" does not convert. An
// empty or unconvertible value gives the default.
double IniReadFloatAnySeparator(const TV730IniFile& ini, const QString& section, const QString& key,
                                double defaultValue);
// The value in the general number format with the given decimal separator.
void IniWriteFloatSeparator(TV730IniFile& ini, const QString& section, const QString& key, double value,
                            QChar separator);
void IniWriteFloatDot(TV730IniFile& ini, const QString& section, const QString& key, double value);
