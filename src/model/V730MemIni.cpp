#include "V730MemIni.h"

#include "TextLines.h"
#include "V730IniFile.h"

QStringList TextToLines(const QString& text)
{
    QStringList lines;
    ForEachLine(QStringView(text), [&lines](QStringView line) { lines.append(line.toString()); });
    return lines;
}

void NormaliseIniLines(QStringList& lines)
{
    for (QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.front() == u';' || trimmed.front() == u'[')
            continue;
        if (trimmed.indexOf(u'=', 1) < 0)
            continue;
        const qsizetype eq = trimmed.indexOf(u'=');
        line = trimmed.left(eq).trimmed() + u'=' + trimmed.mid(eq + 1).trimmed();
    }
}

void LoadMemIniFromText(const QString& text, TV730IniFile* ini, bool normalise)
{
    if (!ini)
        return;
    ini->Clear();
    if (text.isEmpty())
        return;
    // One pass, as TextToLines, NormaliseIniLines and the dropping of empty
    // and comment lines would give it: maps of many thousand rows come here.
    QString content;
    content.reserve(text.size() + 2);
    ForEachLine(QStringView(text), [&](QStringView line) {
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.front() == u';')
            return;
        if (normalise && trimmed.front() != u'[' && trimmed.indexOf(u'=', 1) >= 0) {
            const qsizetype eq = trimmed.indexOf(u'=');
            content += trimmed.left(eq).trimmed();
            content += u'=';
            content += trimmed.mid(eq + 1).trimmed();
        } else {
            content += trimmed;
        }
        content += u"\r\n";
    });
    // Taken as it stands: lines before the first section line are dropped
    // there.
    ini->SetText(content);
}

QString MemIniToText(const TV730IniFile* ini)
{
    return ini ? ini->GetText() : QString();
}

bool SplitNameValue(const QString& line, QString& name, QString& value)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) {
        name.clear();
        value.clear();
        return false;
    }
    name = line.left(eq).trimmed();
    value = line.mid(eq + 1).trimmed();
    return !name.isEmpty();
}
