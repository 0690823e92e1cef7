/*
 * Checks address text and cuts a folder listing into file names, using nothing but the strings
 * passed in.
 */
#include "FtpNames.h"

#include <QRegularExpression>

bool IsValidIPv4Address(const QString& text)
{
    if (text.size() < 7 || text.size() > 15)
        return false;
    const QStringList groups = text.split(u'.');
    if (groups.size() > 4)
        return false;
    for (const QString& group : groups) {
        if (group.isEmpty() || group.size() > 3)
            return false;
        for (const QChar c : group)
            if (c < u'0' || c > u'9')
                return false;
        if (group.toInt() > 255)
            return false;
    }
    return true;
}

QStringList CutFileListNames(const QString& listing)
{
    // The extension is three characters after the dot.
    constexpr int kNameTail = 4;
    QStringList names;
    static const QRegularExpression lineEnd(QStringLiteral("\r?\n"));
    for (QString line : listing.split(lineEnd)) {
        while (true) {
            // "a.cfgb.cfg" has its first dot at 1, so five characters, "a.cfg", are cut and
            // "b.cfg" is left for the next pass. Text without a dot is dropped.
            const qsizetype dot = line.indexOf(u'.');
            if (dot < 0)
                break;
            names.append(line.left(dot + kNameTail));
            line.remove(0, dot + kNameTail);
        }
    }
    return names;
}
