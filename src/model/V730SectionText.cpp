#include "V730SectionText.h"

#include "V730IniFile.h"
#include "V730MemIni.h"

#include <QSet>

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

} // namespace

TV730SectionText TV730SectionText::Parse(const QString& text)
{
    TV730SectionText parsed;
    for (const QString& raw : TextToLines(text)) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.front() == u';')
            continue;
        // A section line as the INI file reads one: any other line that
        // begins with "[" is a line of the section.
        if (line.size() >= 2 && line.front() == u'[' && line.back() == u']') {
            parsed.m_sections.push_back({line.mid(1, line.size() - 2), {}});
            const QString key = parsed.m_sections.back().Name.toCaseFolded();
            if (!parsed.m_firstByName.contains(key))
                parsed.m_firstByName.insert(key, int(parsed.m_sections.size() - 1));
            continue;
        }
        if (!parsed.m_sections.empty())
            parsed.m_sections.back().Lines << line;
    }
    return parsed;
}

const TV730TextSection* TV730SectionText::Find(const QString& name) const
{
    const auto found = m_firstByName.constFind(name.toCaseFolded());
    return found == m_firstByName.constEnd() ? nullptr : &m_sections[size_t(*found)];
}

QString SectionToText(const QString& name, const QStringList& lines)
{
    QString text = u'[' + name + u']' + kLineBreak;
    for (const QString& line : lines)
        text += line + kLineBreak;
    return text + kLineBreak;
}

void AppendSections(TV730IniFile& ini, const std::vector<TV730TextSection>& sections)
{
    if (sections.empty())
        return;
    QString text = ini.GetText();
    for (const TV730TextSection& section : sections) {
        QStringList lines;
        lines.reserve(section.Lines.size());
        for (const QString& line : section.Lines) {
            QString name;
            QString value;
            // A name the writer refuses ("[a=b", which no section line can
            // be) goes as it stands: the file read it so.
            const bool key = SplitNameValue(line, name, value) && !name.startsWith(u'[') && !name.startsWith(u';');
            lines << (key ? TV730IniFile::KeyLine(section.Name, name, value) : line);
        }
        text += SectionToText(section.Name, lines);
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
        EraseAllSections(ini, name);
    }
    return n - 1;
}

bool ReadSectionIfExists(const TV730IniFile& ini, const QString& section, QStringList& lines)
{
    if (!ini.SectionExists(section))
        return false;
    lines = ini.ReadSectionValues(section);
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
