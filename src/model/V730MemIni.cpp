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
    // Lines that stay as they are, each with its CR LF, are copied in runs.
    // The lines are split (as ForEachLine splits them), trimmed and searched
    // by hand, as QStringView::trimmed and indexOf would: a call each costs
    // more than the walk over a short line.
    QString content;
    content.reserve(text.size() + 2);
    const QStringView all(text);
    const qsizetype size = all.size();
    qsizetype runStart = 0;
    qsizetype runEnd = 0;
    const auto flush = [&] {
        content += all.sliced(runStart, runEnd - runStart);
        runStart = runEnd;
    };
    for (qsizetype next = 0; next < size;) {
        const qsizetype at = next;
        qsizetype end = at;
        while (end < size && all[end] != u'\r' && all[end] != u'\n')
            ++end;
        next = end;
        const bool crLf = next + 1 < size && all[next] == u'\r' && all[next + 1] == u'\n';
        if (next < size && all[next] == u'\r')
            ++next;
        if (next < size && all[next] == u'\n')
            ++next;

        qsizetype first = at;
        qsizetype last = end;
        while (first < last && all[first].isSpace())
            ++first;
        while (last > first && all[last - 1].isSpace())
            --last;
        const QStringView trimmed = all.sliced(first, last - first);
        if (trimmed.isEmpty() || trimmed.front() == u';')
            continue;
        // The first "=" of a line that holds one after its first character.
        qsizetype eq = -1;
        if (normalise && trimmed.front() != u'[') {
            qsizetype firstEq = -1;
            for (qsizetype i = 0; i < trimmed.size(); ++i) {
                if (trimmed[i] != u'=')
                    continue;
                if (firstEq < 0)
                    firstEq = i;
                if (i > 0) {
                    eq = firstEq;
                    break;
                }
            }
        }
        const bool blankBeside = eq >= 0
                                 && ((eq > 0 && trimmed[eq - 1].isSpace())
                                     || (eq + 1 < trimmed.size() && trimmed[eq + 1].isSpace()));
        if (first == at && last == end && !blankBeside && crLf) {
            if (at != runEnd) {
                flush();
                runStart = runEnd = at;
            }
            runEnd = next;
            continue;
        }
        flush();
        if (eq >= 0) {
            content += trimmed.left(eq).trimmed();
            content += u'=';
            content += trimmed.mid(eq + 1).trimmed();
        } else {
            content += trimmed;
        }
        content += u"\r\n";
    }
    flush();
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
