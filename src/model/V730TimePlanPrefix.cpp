/*
 * Converts schedule text between the node file's section names and the prefix-free names that
 * editors hold, and thins out unused day plans. Stripping edits header lines in place, while the
 * other two functions go through a TV730IniFile and replace the lines with text rebuilt from it.
 * No state is kept between calls.
 */
#include "V730TimePlanPrefix.h"

#include "V730IniFile.h"
#include "V730MemIni.h"

namespace {

// The name of a section line: the text between its leading "[" and its last
// "]", which ends the line but for trailing blanks; false for any other line
// (a key line such as "[a]b=c" keeps its brackets).
bool headerName(const QString& line, QString& name)
{
    // "[a] " gives end = 3 and the name "a"; "[]" passes too, with an empty name.
    qsizetype end = line.size();
    while (end > 0 && line[end - 1].isSpace())
        --end;
    if (end < 2 || !line.startsWith(u'[') || line[end - 1] != u']')
        return false;
    name = line.mid(1, end - 2);
    return true;
}

} // namespace

bool StripTimePlanIdPrefix(QStringList& lines)
{
    const QString plan = QStringLiteral("/plan/");
    QString prefix;
    for (const QString& line : lines) {
        QString name;
        if (!headerName(line, name))
            continue;
        const qsizetype at = name.indexOf(plan);
        // Position 0 is a header already bare, such as "[/plan/1/15]", so the search goes on.
        if (at > 0) {
            prefix = name.left(at);
            break;
        }
    }
    if (prefix.isEmpty())
        return false;
    for (QString& line : lines) {
        QString name;
        if (headerName(line, name) && name.startsWith(prefix))
            line.remove(1, prefix.size());
    }
    return true;
}

void AddTimePlanIdPrefix(QStringList& lines, const QString& prefix)
{
    TV730IniFile ini;
    LoadMemIniFromText(lines.join(QStringLiteral("\r\n")), &ini, false);
    // Repeats until no "@" section is found, so that none is renamed and stored with the plan.
    while (ini.SectionExists(QStringLiteral("@")))
        ini.EraseSection(QStringLiteral("@"));
    lines = TextToLines(MemIniToText(&ini));
    for (QString& line : lines) {
        QString name;
        if (!headerName(line, name))
            continue;
        if (!name.isEmpty() && !name.startsWith(u'/'))
            name.prepend(u'/');
        line = u'[' + prefix + name + u']';
    }
}

void DropUnusedPlanSections(QStringList& lines)
{
    TV730IniFile ini;
    LoadMemIniFromText(lines.join(QStringLiteral("\r\n")), &ini, false);
    const int type = ini.ReadInteger(QStringLiteral("@"), QStringLiteral("@Type"), 1);
    if (type == 1)
        return;
    for (int month = 1; month <= 12; ++month) {
        // For type 3, "/plan/5/0" survives while "/plan/5/1" to "/plan/5/31" go; other types lose
        // day 0 as well.
        for (int day = type == 3 ? 1 : 0; day <= 31; ++day) {
            const QString section = QStringLiteral("/plan/") + QString::number(month) + u'/' + QString::number(day);
            while (ini.SectionExists(section))
                ini.EraseSection(section);
        }
    }
    lines = TextToLines(MemIniToText(&ini));
}
