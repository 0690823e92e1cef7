/*
 * Sets one key of an INI file by editing only the stretch of text that holds it. One pass over the
 * decoded lines records offsets and the first line break; then the text is changed once, by
 * replacing the key's line, inserting into the section or appending a new one. The file-level
 * function loads the bytes, runs that edit and saves, so a refused edit comes before any writing.
 */
#include "IniKeyLine.h"

#include "Cp1251.h"
#include "IniText_p.h"
#include "TextLines.h"
#include "V730Exception.h"
#include "V730IniFile.h"

QByteArray IniWithKeyLine(QByteArrayView file, const QString& section, const QString& key, const QString& value)
{
    const QString line = TV730IniFile::KeyLine(section, key, value);
    const QByteArrayView utf8Mark("\xEF\xBB\xBF");
    const bool utf8 = file.startsWith(utf8Mark);
    // The section name is checked too, because a missing section gets it written as a header.
    if (!utf8 && !(IsEncodable1251(line) && IsEncodable1251(section)))
        throw EVX730Excetion(QStringLiteral("В параметре ") + key + QStringLiteral(" секции ") + section
                             + QStringLiteral(" есть символы, которых нет в кодировке Windows-1251."));
    QString text = utf8 ? QString::fromUtf8(file.sliced(utf8Mark.size())) : Decode1251(file);
    const QStringView all(text);

    // The lines as a load reads them: a section opens at a line that is
    // "[name]" from its first to its last character, and the section holds
    // its following lines but empty ones and comments at the first column; a
    // key line's name is its text before its first "=" past the first
    // character, without blanks.
    QString lineBreak;
    bool inSection = false;
    bool found = false;
    qsizetype keyStart = -1;
    qsizetype keyEnd = -1;
    qsizetype lastEnd = -1;
    ForEachLine(all, [&](QStringView raw) {
        // An offset into text, taken from the view's pointer, so text must not change until the
        // pass is over.
        const qsizetype start = raw.data() - all.data();
        const qsizetype end = start + raw.size();
        if (lineBreak.isEmpty() && end < all.size())
            lineBreak = all.sliced(end, end + 1 < all.size() && all[end] == u'\r' && all[end + 1] == u'\n' ? 2 : 1)
                            .toString();
        // The first matching key in the first matching section wins; later duplicates stay as they
        // are.
        if (keyStart >= 0 || (found && !inSection))
            return;
        if (raw.size() >= 2 && raw.front() == u'[' && raw.back() == u']') {
            inSection = !found && Internal::SameIniName(raw.sliced(1, raw.size() - 2), section);
            found = found || inSection;
            if (inSection)
                lastEnd = end;
            return;
        }
        if (!inSection || raw.isEmpty() || raw.front() == u';')
            return;
        lastEnd = end;
        const QStringView t = Internal::TrimIniText(raw);
        if (t.isEmpty() || t.front() == u';' || t.front() == u'[')
            return;
        // Searching from index 1 makes "=a=b" a key named "=a" and skips "=5" as no key line.
        const qsizetype eq = t.indexOf(u'=', 1);
        if (eq < 0)
            return;
        qsizetype nameEnd = eq;
        while (nameEnd > 0 && (t[nameEnd - 1] == u' ' || t[nameEnd - 1] == u'\t'))
            --nameEnd;
        if (Internal::SameIniName(t.first(nameEnd), Internal::TrimIniText(key))) {
            keyStart = start;
            keyEnd = end;
        }
    });
    if (lineBreak.isEmpty())
        lineBreak = QStringLiteral("\r\n");
    if (keyStart >= 0) {
        text.replace(keyStart, keyEnd - keyStart, line);
    } else if (found) {
        // With CR LF breaks and the lines "[A]", "x=1", an empty one and "[B]", lastEnd is 8, so
        // the new line lands before the empty line.
        text.insert(lastEnd, lineBreak + line);
    } else {
        // Without this break the new header would join an unterminated last line and not open a
        // section.
        if (!text.isEmpty() && !text.endsWith(u'\n') && !text.endsWith(u'\r'))
            text += lineBreak;
        text += u'[' + section + u']' + lineBreak + line + lineBreak;
    }
    return utf8 ? utf8Mark.toByteArray() + text.toUtf8() : Encode1251(text);
}

void IniUpdateKeyLine(const QString& fileName, const QString& section, const QString& key, const QString& value)
{
    QByteArray bytes = Internal::LoadIniFileBytes(fileName);
    try {
        bytes = IniWithKeyLine(bytes, section, key, value);
    } catch (const EVX730Excetion& error) {
        // The edit's message lacks the file name, so it is added here; load errors already carry
        // it and stay outside the try.
        throw EVX730Excetion(QStringLiteral("Не удалось записать файл: ") + fileName + QStringLiteral(". ")
                             + error.Message());
    }
    Internal::SaveIniFileBytes(fileName, bytes);
}
