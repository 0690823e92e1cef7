#include "V730SectionText.h"

#include "V730IniFile.h"
#include "TextLines.h"
#include "V730MemIni.h"

#include <QSet>

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

// Trimmed as the INI file trims a line: every character up to the blank.
QStringView trimmedAsIni(QStringView text)
{
    while (!text.isEmpty() && text.front().unicode() <= 32)
        text = text.sliced(1);
    while (!text.isEmpty() && text.back().unicode() <= 32)
        text.chop(1);
    return text;
}

QStringView trimmedBlanks(QStringView text)
{
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (!text.isEmpty() && blank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && blank(text.back()))
        text.chop(1);
    return text;
}

} // namespace

TV730SectionText TV730SectionText::Parse(const QString& text)
{
    TV730SectionText parsed;
    ForEachLine(QStringView(text), [&parsed](QStringView raw) {
        const QStringView line = trimmedAsIni(raw);
        if (line.isEmpty() || line.front() == u';')
            return;
        // A section line as the INI file reads one back: bracketed with at
        // most blanks around. A line that a control character comes before
        // is a line of the section there, and so here. The file puts a "/"
        // into a name without one, and so takes a blank-trimmed line for a
        // section only then: "[/name]" with blanks around stays a line of the
        // section there. The file keeps every line that begins so as it
        // stands, and so does this, for it to be written back alike.
        const QStringView bare = trimmedBlanks(raw);
        if (bare.size() >= 2 && bare.front() == u'[' && bare.back() == u']'
            && (bare.size() == raw.size() || bare[1] != u'/')) {
            parsed.m_sections.push_back({bare.sliced(1, bare.size() - 2).toString(), {}});
            // One lookup: a name met before keeps its first position.
            const qsizetype known = parsed.m_firstByName.size();
            int& first = parsed.m_firstByName[parsed.m_sections.back().Name.toCaseFolded()];
            if (parsed.m_firstByName.size() != known)
                first = int(parsed.m_sections.size() - 1);
            return;
        }
        if (parsed.m_sections.empty())
            return;
        const bool keptAsItStands = bare.startsWith(QStringLiteral("[/"));
        parsed.m_sections.back().Lines << (keptAsItStands ? raw : bare).toString();
    });
    return parsed;
}

const TV730TextSection* TV730SectionText::Find(const QString& name) const
{
    const auto found = m_firstByName.constFind(name.toCaseFolded());
    return found == m_firstByName.constEnd() ? nullptr : &m_sections[size_t(*found)];
}

namespace {

void appendHeading(QString& text, const QString& name)
{
    text += u'[';
    text += name;
    text += u']';
    text += kLineBreak;
}

} // namespace

QString SectionToText(const QString& name, const QStringList& lines)
{
    QString text;
    appendHeading(text, name);
    for (const QString& line : lines) {
        text += line;
        text += kLineBreak;
    }
    return text + kLineBreak;
}

namespace {

// Calls fn with each line of the section as SectionLinesOfFile gives it.
template <class Fn>
bool forEachMapLine(const TV730IniFile& ini, const QString& section, Fn fn)
{
    return ini.ForEachSectionValue(
        section, [&fn](QStringView line, std::optional<QStringView> value, QStringView asWritten) {
            // A line of control characters alone carries nothing, and a store
            // leaves it out: kept, it would make an element of a section that
            // reads back empty.
            if (!value && trimmedAsIni(line).isEmpty())
                return;
            if (value && trimmedAsIni(line).startsWith(u'['))
                value = asWritten;
            fn(line, value);
        });
}

} // namespace

QStringList SectionLinesOfFile(const TV730IniFile& ini, const QString& section)
{
    QStringList lines;
    forEachMapLine(ini, section, [&lines](QStringView line, std::optional<QStringView> value) {
        QString text = line.toString();
        if (value) {
            text += u'=';
            text += *value;
        }
        lines << text;
    });
    return lines;
}

bool AppendSectionOfFile(QString& text, const TV730IniFile& ini, const QString& section, const QString& name,
                         const std::function<void(QStringView name, QStringView value, QString& text)>& afterKey)
{
    const qsizetype start = text.size();
    appendHeading(text, name);
    const bool found = forEachMapLine(ini, section, [&](QStringView line, std::optional<QStringView> value) {
        text += line;
        if (value) {
            text += u'=';
            text += *value;
        }
        text += kLineBreak;
        // The line's name holds no "=": the first one of the line is the
        // one written after it.
        if (afterKey && value) {
            if (const QStringView key = line.trimmed(); !key.isEmpty())
                afterKey(key, value->trimmed(), text);
        }
    });
    if (!found) {
        text.truncate(start);
        return false;
    }
    text += kLineBreak;
    return true;
}

namespace {

// The line as WriteString would write its key: most lines of a map value
// already stand so (read from a file, nothing to quote), and keep their text.
QString keyLineOf(const QString& section, const QString& line)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return line;
    const QStringView name = QStringView(line).first(eq);
    const QStringView value = QStringView(line).sliced(eq + 1);
    const bool plain = !name.isEmpty() && !name.front().isSpace() && !name.back().isSpace()
                       && name.front() != u'[' && name.front() != u';'
                       && (value.isEmpty() || (!value.front().isSpace() && !value.back().isSpace()))
                       && !value.contains(u' ') && !value.contains(u'\t') && !value.contains(u';');
    if (plain)
        return line;
    // A name the writer refuses ("[a=b", which no section line can be) goes
    // as it stands: the file read it so.
    QString trimmedName;
    QString trimmedValue;
    if (!SplitNameValue(line, trimmedName, trimmedValue) || trimmedName.startsWith(u'[')
        || trimmedName.startsWith(u';'))
        return line;
    return TV730IniFile::KeyLine(section, trimmedName, trimmedValue);
}

} // namespace

void AppendSections(TV730IniFile& ini, const std::vector<TV730TextSection>& sections)
{
    if (sections.empty())
        return;
    QString text = ini.GetText();
    qsizetype size = text.size();
    for (const TV730TextSection& section : sections) {
        size += section.Name.size() + 6;
        for (const QString& line : section.Lines)
            size += line.size() + 2;
    }
    // Room for the lines as they stand: a quoted one may still grow it.
    text.reserve(size);
    for (const TV730TextSection& section : sections) {
        appendHeading(text, section.Name);
        for (const QString& line : section.Lines) {
            text += keyLineOf(section.Name, line);
            text += kLineBreak;
        }
        text += kLineBreak;
    }
    ini.SetText(text);
}

int EraseNumberedSections(TV730IniFile& ini, const std::function<QString(int)>& nameOf, int limit)
{
    int n = 1;
    for (; n <= limit; ++n) {
        const QString name = nameOf(n);
        if (!ini.SectionExists(name))
            break;
        // A repeated row left behind would hide the one written after it.
        do
            ini.EraseSection(name);
        while (ini.SectionExists(name));
    }
    return n - 1;
}

bool ReadSectionIfExists(const TV730IniFile& ini, const QString& section, QStringList& lines)
{
    if (!ini.SectionExists(section))
        return false;
    lines = SectionLinesOfFile(ini, section);
    return true;
}

QStringList SectionsBelow(const TV730IniFile& ini, const QString& prefix)
{
    QStringList found;
    QSet<QString> seen;
    for (const QString& section : ini.ReadSections()) {
        if (section.startsWith(prefix, Qt::CaseInsensitive)) {
            const QString key = section.toCaseFolded();
            if (!seen.contains(key)) {
                seen.insert(key);
                found << section;
            }
        }
    }
    return found;
}

void EraseAllSections(TV730IniFile& ini, const QString& section)
{
    while (ini.SectionExists(section))
        ini.EraseSection(section);
}
