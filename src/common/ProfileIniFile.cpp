/*
 * Holds INI text as a vector of lines, each keeping its raw text beside the kind and name that
 * parseLine found in it. Lookups go through findSection and findKey to an index in that vector,
 * and valueOf then cuts the value out of the raw text. The typed readers and writers only convert,
 * and reach the lines through ReadString and WriteString. Edits replace, insert or erase elements
 * in memory, so an index or range holds only until the next edit and is looked up afresh by each
 * call. GetText joins the raw texts again for UpdateFile to save.
 */
#include "ProfileIniFile.h"

#include "FloatFormat.h"
#include "IniText_p.h"
#include "OtherUtils.h"
#include "TextLines.h"
#include "V730Exception.h"

using Internal::TrimIniText;

namespace {

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool holdsLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

// A name or value written into a line must read back as the same line kind
// with the same name, or a settings value could plant a section or a key.
void checkWritable(const QString& section, const QString& key, const QString& value)
{
    // The first character is tested on the trimmed key because that is the form written: " ;x"
    // would become ";x=1", which parseLine takes for a comment.
    const QString trimmedKey = TrimIniText(key).toString();
    // A "]" would end the name early: "A]B" written as "[A]B]" reads back as section "A".
    if (holdsLineBreak(section) || section.contains(u']'))
        throw EVX730Excetion(QStringLiteral("Недопустимое имя раздела INI-файла: \"%1\".").arg(section.simplified()));
    if (holdsLineBreak(key) || trimmedKey.isEmpty() || key.contains(u'=') || trimmedKey.startsWith(u'[')
        || trimmedKey.startsWith(u';'))
        throw EVX730Excetion(QStringLiteral("Недопустимое имя параметра INI-файла: \"%1\".").arg(key.simplified()));
    // A value may hold "=", ";" or "[", since parseLine splits at the first "=" and judges the
    // kind by the line's first character, which belongs to the key.
    if (holdsLineBreak(value))
        throw EVX730Excetion(
            QStringLiteral("Недопустимое значение параметра INI-файла %1: перевод строки.").arg(trimmedKey));
}

} // namespace

TProfileIniFile::TProfileIniFile(const QString& fileName)
    : m_fileName(fileName)
{
    SetText(Internal::LoadIniFileText(m_fileName));
}

TProfileIniFile::TLine TProfileIniFile::parseLine(const QString& text)
{
    // The raw text is stored untrimmed, so GetText can give an unedited line back unchanged.
    TLine line {text, TKind::Other, {}, 0};
    const QStringView t = TrimIniText(text);
    if (t.isEmpty() || t.front() == u';')
        return line;
    if (t.front() == u'[') {
        const qsizetype close = t.indexOf(u']');
        line.kind = TKind::Section;
        // Text after the "]" is ignored: in "[Main] x" the bracket is at 5, so 4 characters from
        // index 1 give "Main". Without a "]" the rest of the line is the name.
        line.name = TrimIniText(t.sliced(1, (close < 0 ? t.size() : close) - 1)).toString();
        return line;
    }
    const qsizetype eq = text.indexOf(u'=');
    if (eq < 0)
        return line;
    line.kind = TKind::Key;
    line.name = TrimIniText(QStringView(text).first(eq)).toString();
    // An offset into the raw text, not the trimmed one: "Port = 8080" has "=" at 5, so the value
    // starts at 6 and valueOf trims the blank. In "a=b=c" the value is "b=c".
    line.valueStart = eq + 1;
    return line;
}

QString TProfileIniFile::valueOf(const TLine& line) const
{
    QStringView v = TrimIniText(QStringView(line.text).sliced(line.valueStart));
    // The size test keeps a lone quote, which is its own first and last character, from being cut
    // to a negative length. Quotes that do not match stay part of the value.
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.sliced(1, v.size() - 2);
    return v.toString();
}

void TProfileIniFile::SetText(const QString& text)
{
    m_lines.clear();
    ForEachLine(QStringView(text), [&](QStringView raw) { m_lines.push_back(parseLine(raw.toString())); });
}

QString TProfileIniFile::GetText() const
{
    QString text;
    for (const TLine& line : m_lines) {
        text += line.text;
        text += u"\r\n";
    }
    return text;
}

void TProfileIniFile::UpdateFile() const
{
    Internal::SaveIniFileText(m_fileName, GetText());
}

// Fills range only when it returns true. The end is the index of the next header or the line
// count, so a section in the last lines needs no special case.
bool TProfileIniFile::findSection(const QString& section, TRange& range) const
{
    const QString name = TrimIniText(section).toString();
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind != TKind::Section || !sameName(m_lines[i].name, name))
            continue;
        range.header = i;
        range.end = i + 1;
        while (range.end < m_lines.size() && m_lines[range.end].kind != TKind::Section)
            ++range.end;
        return true;
    }
    return false;
}

// The search starts below the header and stops at the section's end. A key that stands only in a
// later section of the same name is therefore not found.
qsizetype TProfileIniFile::findKey(const QString& section, const QString& key) const
{
    TRange range;
    if (!findSection(section, range))
        return -1;
    const QString name = TrimIniText(key).toString();
    for (std::size_t i = range.header + 1; i < range.end; ++i) {
        if (m_lines[i].kind == TKind::Key && sameName(m_lines[i].name, name))
            return qsizetype(i);
    }
    return -1;
}

QString TProfileIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const qsizetype i = findKey(section, key);
    return i < 0 ? defaultValue : valueOf(m_lines[std::size_t(i)]);
}

void TProfileIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    // Checked before any line is touched, so a refusal leaves the content as it was.
    checkWritable(section, key, value);
    const qsizetype existing = findKey(section, key);
    if (existing >= 0) {
        TLine& line = m_lines[std::size_t(existing)];
        // Parsing the new text renews the name and the value offset together with it; assigning
        // the text alone would leave valueStart pointing into the old layout. "Port = 1" becomes
        // "Port=2", with the offset moving from 6 to 5.
        line = parseLine(line.name + u'=' + value);
        return;
    }
    addKeyLine(section, parseLine(TrimIniText(key).toString() + u'=' + value));
}

void TProfileIniFile::AppendString(const QString& section, const QString& key, const QString& value)
{
    checkWritable(section, key, value);
    addKeyLine(section, parseLine(TrimIniText(key).toString() + u'=' + value));
}

void TProfileIniFile::addKeyLine(const QString& section, TLine line)
{
    TRange range;
    if (findSection(section, range)) {
        // Steps back over blank lines so that they go on separating this section from the next.
        // With "[A]", "x=1", "" and "[B]" the end is 3 and the key goes in at 2. The header bounds
        // the walk, so a section of blank lines gets its key directly below the header.
        std::size_t at = range.end;
        while (at > range.header + 1 && TrimIniText(m_lines[at - 1].text).isEmpty())
            --at;
        m_lines.insert(m_lines.begin() + qsizetype(at), std::move(line));
        return;
    }
    if (!m_lines.empty() && !TrimIniText(m_lines.back().text).isEmpty())
        m_lines.push_back(parseLine(QString()));
    m_lines.push_back(parseLine(u'[' + TrimIniText(section).toString() + u']'));
    m_lines.push_back(std::move(line));
}

int TProfileIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    int value = 0;
    // Success is reported apart from the number, so a stored 0 is told from text that does not
    // parse.
    return Internal::ParseIniInteger(ReadString(section, key, QString()), value) ? value : defaultValue;
}

void TProfileIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

bool TProfileIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    // The default travels as 1 or 0, so text such as "yes", which is no integer, falls back to it,
    // while "2" reads as true.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TProfileIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, BoolToDigitText(value));
}

double TProfileIniFile::ReadFloat(const QString& section, const QString& key, double defaultValue) const
{
    return StrToFloatDefAnySeparator(ReadString(section, key, QString()), defaultValue);
}

void TProfileIniFile::WriteFloat(const QString& section, const QString& key, double value, QChar decimalSeparator)
{
    WriteString(section, key, FloatToStrGeneral(value, decimalSeparator));
}

QStringList TProfileIniFile::ReadSections() const
{
    QStringList names;
    for (const TLine& line : m_lines) {
        if (line.kind == TKind::Section)
            names.append(line.name);
    }
    return names;
}

// Covers the first section of that name only and lists a repeated key each time it occurs. A
// missing section and one without keys both give an empty list.
QStringList TProfileIniFile::ReadSection(const QString& section) const
{
    QStringList names;
    TRange range;
    if (findSection(section, range)) {
        for (std::size_t i = range.header + 1; i < range.end; ++i) {
            if (m_lines[i].kind == TKind::Key)
                names.append(m_lines[i].name);
        }
    }
    return names;
}

QStringList TProfileIniFile::ReadSectionValues(const QString& section) const
{
    QStringList lines;
    TRange range;
    if (findSection(section, range)) {
        for (std::size_t i = range.header + 1; i < range.end; ++i) {
            if (m_lines[i].kind == TKind::Key)
                lines.append(m_lines[i].name + u'=' + valueOf(m_lines[i]));
        }
    }
    return lines;
}

bool TProfileIniFile::SectionExists(const QString& section) const
{
    TRange range;
    return findSection(section, range);
}

bool TProfileIniFile::ValueExists(const QString& section, const QString& key) const
{
    return findKey(section, key) >= 0;
}

// Removes one section only: when the name is repeated, the next section of that name is the one
// found from then on.
void TProfileIniFile::EraseSection(const QString& section)
{
    TRange range;
    if (findSection(section, range))
        m_lines.erase(m_lines.begin() + qsizetype(range.header), m_lines.begin() + qsizetype(range.end));
}

// With "A=1" and "A=2" in a section this removes the first, and ReadString then gives "2". A
// missing key changes nothing.
void TProfileIniFile::DeleteKey(const QString& section, const QString& key)
{
    const qsizetype i = findKey(section, key);
    if (i >= 0)
        m_lines.erase(m_lines.begin() + i);
}
