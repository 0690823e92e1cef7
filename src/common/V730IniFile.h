#pragma once

#include "DateUtils.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace Internal {

// Case-insensitive open-addressing index from a name to the chain of records
// that hold it. A slot keeps only the chain's last record; each record links
// to the next record of its name and the last one back to the first, so
// finding the first, appending and removing the first cost the same whatever
// the number of records of one name. The index stores positions only, never
// names nor hashes: a slot of four bytes keeps a table just past a growth
// (three eighths full) within a few bytes per name, which a file of
// one-character keys needs to stay within its memory bound. The owner
// supplies match(position), telling whether that record holds the name looked
// for (names of other lengths are told apart without reading them),
// next(position), the record's link, and hashOf(position), the hash of its
// name, which a growth and a removal need to find a moved slot's home.
class TIniNameIndex
{
public:
    static std::uint32_t Hash(QStringView name);

    void Clear();
    // Sizes an empty table for the number of names, so that adding them
    // never grows it.
    void Reserve(std::size_t count);
    // Makes the table as small as growth would have left it for the names it
    // holds.
    template <class HashOf>
    void ShrinkToFit(const HashOf& hashOf);
    // The first record of the matching chain, or -1.
    template <class Match, class Next>
    int Find(std::uint32_t hash, const Match& match, const Next& next) const;
    // Makes the record the last of the matching chain, or a chain of its own.
    template <class Match, class Next, class HashOf>
    void Append(int position, std::uint32_t hash, const Match& match, const Next& next, const HashOf& hashOf);
    // Unlinks the first record of the matching chain: a later record of the
    // name is then found in its place.
    template <class Match, class Next, class HashOf>
    void RemoveFirst(std::uint32_t hash, const Match& match, const Next& next, const HashOf& hashOf);

private:
    // The chain's last record, or kEmpty.
    using TSlot = qint32;
    static constexpr TSlot kEmpty = -1;
    static constexpr std::size_t kNone = std::size_t(-1);
    // A table of more slots than a segment holds is kept in whole segments,
    // so that it doubles by adding segments and rehashing in place: a copy
    // beside the old slots would cost a load of distinct names half as much
    // again as the table itself at the moment it grows. A smaller table is
    // one array of its own size.
    static constexpr unsigned kSegmentBits = 12;
    static constexpr std::size_t kSegmentSlots = std::size_t(1) << kSegmentBits;

    TSlot& slot(std::size_t i);
    const TSlot& slot(std::size_t i) const;
    template <class Self, class Fn>
    static decltype(auto) withSlots(Self& self, const Fn& fn);
    template <class Match>
    std::size_t slotOf(std::uint32_t hash, const Match& match) const;
    static std::size_t sizeFor(std::size_t count);
    void allocate(std::size_t size);
    template <class HashOf>
    void rebuild(std::size_t size, const HashOf& hashOf);
    template <class HashOf>
    void grow(const HashOf& hashOf);
    template <class HashOf>
    void rehashInPlace(std::size_t oldSize, const HashOf& hashOf);
    template <class HashOf>
    void eraseSlot(std::size_t i, const HashOf& hashOf);

    std::vector<TSlot> m_flat;
    std::vector<std::vector<TSlot>> m_segments;
    std::uint32_t m_size = 0;
    std::uint32_t m_count = 0;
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
    // empty name) and normalises its lines. A file that begins with the UTF-8
    // byte-order mark (an editor saved it so) is read as UTF-8; UpdateFile
    // writes it back as Windows-1251 without the mark. Normalising: blanks
    // around the first "=" go, lines are trimmed, and with slashSections a
    // section named without a leading "/" gets one. Comment lines at the first
    // column are dropped, so UpdateFile does not write them back. Raises
    // EVX730Excetion when the file exists but cannot be read or holds 2^31
    // characters or more.
    explicit TV730IniFile(const QString& fileName = {}, bool slashSections = false);

    const QString& FileName() const { return m_fileName; }

    // Replaces the whole content by that of a file holding these bytes, read
    // as the constructor reads a file (mark, decoding, normalising).
    void LoadBytes(QByteArrayView bytes);
    // Replaces the whole content by the sections and lines of the text, taken
    // as they stand (no trimming, no slash insertion). Raises EVX730Excetion
    // for a text of 2^31 characters or more.
    void SetText(const QString& text);
    // The whole content in file form: every section's "[name]" line, its lines
    // and one empty line, each line ending in CR LF.
    QString GetText() const;
    // Writes GetText to the file as Windows-1251, atomically: a failed write
    // leaves the old file. Raises EVX730Excetion, writing nothing, when the
    // write fails or when the content holds a character that Windows-1251
    // lacks (it would be written as "?").
    void UpdateFile() const;
    void Clear();

    // The value without its comment and its enclosing quotes, trimmed; the
    // default untouched when the section or key is missing or when the trimmed
    // value equals the default text.
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // Replaces the key's line or adds it at the end of the section (a missing
    // section is added at the end of the file). A value holding a blank, a tab
    // or ";" is written untrimmed between double quotes, any other trimmed.
    // Raises EVX730Excetion, changing nothing, for what would not read back as
    // written: a key holding CR or LF or beginning with "[" or ";" (blanks
    // aside), a section name holding CR or LF, a written value holding CR or
    // LF. The message names the key and the section, never the value.
    void WriteString(const QString& section, const QString& key, const QString& value);
    // The line WriteString would write for the key, with the same refusals:
    // for callers that build a content as text and take it in with SetText.
    static QString KeyLine(const QString& section, const QString& key, const QString& value);
    // KeyLine appended to the text, which is left as it was when it raises.
    static void AppendKeyLine(QString& text, const QString& section, const QString& key, const QString& value);

    // Decimal with an optional sign, or hexadecimal after "0x", "0X" or "$"
    // (up to eight digits, taken as the 32-bit pattern: 0xFFFFFFFF is -1).
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    void WriteInteger(const QString& section, const QString& key, int value);
    // The same within 64 bits (hexadecimal up to the largest positive
    // number), for the few keys whose range passes 32 bits.
    qint64 ReadInt64(const QString& section, const QString& key, qint64 defaultValue) const;
    void WriteInt64(const QString& section, const QString& key, qint64 value);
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
    // The same lines without making a string of each: fn(name, value, as
    // written) for a line holding "=", the value freed as ReadSectionValues
    // frees it and beside it as GetText writes it (a caller that must keep a
    // line as it stands takes that one), and fn(line, no value, empty) for
    // any other. False, calling nothing, when the file lacks the section.
    bool ForEachSectionValue(
        const QString& section,
        const std::function<void(QStringView, std::optional<QStringView>, QStringView)>& fn) const;
    // The values of the keys (names that differ, case aside) in the section,
    // each as ReadString(section, key, {}) reads it, found in one walk over
    // the section's lines: for readers of many keys of thousands of
    // sections. A view is null where ReadString gives the default (a missing
    // key, an empty value) and holds until the content changes. False, every
    // view null, when the file lacks the section.
    bool ReadValues(QStringView section, std::span<const QString> keys, std::span<QStringView> values) const;
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    // Removes the first section of the name (a later one of the same name is
    // then found in its place).
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& key);

private:
    // Records are kept small because a load makes one per line: a file of
    // short lines must not cost many times its size. Texts are pieces: at >= 0
    // is an offset into the loaded text, at < 0 the offset ~at into the text
    // that edits added. Deleted records stay in place, marked, until enough
    // of them make a compaction worth its cost, so every edit stays cheap.
    //
    // A line's lengths: the name, the gap from its end to the value ("=" and
    // blanks) and the value, or only the name's for a line without "=".
    struct TShape
    {
        qint32 nameLength = 0;
        qint32 valueGap = 0;
        qint32 valueLength = -1; // -1: the line holds no "="

        bool HasValue() const { return valueLength >= 0; }
        qint32 Length() const { return HasValue() ? nameLength + valueGap + valueLength : nameLength; }
    };
    // The shape of almost every line fits a word beside the marks; a longer
    // one lives apart and the word holds its place there.
    struct TLine
    {
        qint32 at = 0;
        qint32 nextInSection = -1;
        qint32 nextOfName = -1;
        quint32 shape = 0;

        static constexpr quint32 kDeleted = 1u << 31;
        static constexpr quint32 kApart = 1u << 30;
        static constexpr quint32 kHasValue = 1u << 29;
        bool Deleted() const { return (shape & kDeleted) != 0; }
        bool HasValue() const { return (shape & kHasValue) != 0; }
    };
    struct TSection
    {
        qint32 at = 0;
        qint32 nameLength = -1; // -1: erased
        // The lines form a ring: the last one links to the first.
        qint32 lastLine = -1;
        qint32 nextOfName = -1;
        // A section of few lines is searched line by line; past kScanLines it
        // gets a key table of its own. Until then: the lines added to it;
        // then ~(the table's number).
        qint32 linesOrTable = 0;

        bool Alive() const { return nameLength >= 0; }
        bool HasKeyTable() const { return linesOrTable < 0; }
        std::size_t KeyTable() const { return std::size_t(~linesOrTable); }
    };
    // Key tables are per section: a lookup then stays within a small table
    // that the section's own lookups keep in the cache, where one table for
    // every key would cost a cache miss per lookup and per loaded key.
    static constexpr qint32 kScanLines = 32;

    static qint32 shifted(qint32 at, qint32 by);
    QStringView pieceOf(qint32 at, qint32 length) const;
    qint32 bufferAt(QStringView piece) const;
    qint32 addText(QStringView text);
    void makeRoom(qsizetype length);
    void dropText(qint32 at, qint32 length);
    static quint32 packShape(const TShape& shape, std::deque<TShape>& apart);
    TShape shapeOf(const TLine& line) const;
    static TShape splitShape(QStringView text);
    QStringView nameOf(const TLine& line) const;
    QStringView valueOf(const TLine& line) const;
    QStringView nameOf(const TSection& section) const;
    template <class Pred>
    int findLiveLine(const TSection& section, const Pred& pred) const;
    template <class Fn>
    void forEachLine(const TSection& section, const Fn& fn) const;
    static void appendLine(std::deque<TLine>& lines, qint32& lastLine, TLine line);

    void loadFile();
    QString decodeFile(QByteArrayView bytes) const;
    void takeText(QString text, bool normalise);
    void addLoadedLine(QStringView raw, int& openSection);
    bool opensOrJoinsSection(qint32 at, QStringView line, int& openSection);
    void addPieceLine(qint32 at, QStringView line, int& openSection);
    int addSection(qint32 at, qint32 length);
    void addLine(int section, qint32 at, const TShape& shape);

    auto sectionMatch(QStringView name) const;
    auto keyMatch(QStringView key) const;
    auto sectionLinks();
    auto lineLinks();
    auto sectionHashes() const;
    auto lineHashes() const;
    void indexSection(int section);
    void indexLine(int section, int line);
    // The key lines of a section, and its text in characters with a line
    // break each.
    struct TSectionSize
    {
        std::size_t keys = 0;
        std::size_t text = 0;
    };
    bool wantsKeyTable(int section) const;
    void keyTableIfLong(int section);
    void keyTableIfLong(int section, const TSectionSize& size);
    void buildKeyTable(int section, const TSectionSize& size);
    void buildIndexes();
    void compactIfWorthIt();
    void compact();

    int findSection(QStringView name) const;
    int findKey(int section, QStringView key) const;
    const TLine* findLine(const QString& section, const QString& key) const;
    QString unencodableWhere() const;

    QString m_fileName;
    bool m_slashSections;
    // The text the content was loaded from; never changed, only replaced.
    QString m_buffer;
    // Texts of written lines and of section names the load changed; only
    // appended to, and rebuilt by a compaction.
    QString m_added;
    qsizetype m_addedDropped = 0;
    // Deques grow without copying what they hold, so a load never needs room
    // for two copies of its records.
    std::deque<TSection> m_sections;
    std::deque<TLine> m_lines;
    std::deque<TShape> m_apartShapes;
    qsizetype m_erasedSections = 0;
    qsizetype m_deletedLines = 0;
    Internal::TIniNameIndex m_sectionIndex;
    // A deque: a load of many small tables never holds two copies of them.
    std::deque<Internal::TIniNameIndex> m_keyTables;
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
// A value of ReadValues read as IniReadFloatAnySeparator and ReadInteger read
// the key's value.
double IniFloatAnySeparator(QStringView value, double defaultValue);
int IniIntegerValue(QStringView value, int defaultValue);
// The value in the general number format with the given decimal separator.
void IniWriteFloatSeparator(TV730IniFile& ini, const QString& section, const QString& key, double value,
                            QChar separator);
void IniWriteFloatDot(TV730IniFile& ini, const QString& section, const QString& key, double value);
