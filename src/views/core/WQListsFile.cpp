/*
 * Looks up texts by section and key in an ini file, reading a section when it is first asked for.
 * FindWQListValue fills the section's slot in a shared static array through readSection and
 * answers later calls from that slot until ResetWQLists empties it. Keys are lower-cased both when
 * stored and when sought, so the two places must change together.
 */
#include "WQListsFile.h"

#include "Cp1251.h"
#include "V730Global.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <array>
#include <optional>

namespace {

using TSectionValues = QHash<QString, QString>;

std::array<std::optional<TSectionValues>, 3>& loadedSections()
{
    // One slot per enumerator of TWQListSection, indexed by its number, so a fourth section needs
    // a larger array. An empty optional means not read yet; an empty hash means read with nothing
    // found, so a missing file is not tried again on each look-up.
    static std::array<std::optional<TSectionValues>, 3> sections;
    return sections;
}

QString sectionName(TWQListSection section)
{
    switch (section) {
    case TWQListSection::EVDescs:
        return QStringLiteral("EVDescs");
    case TWQListSection::EVDDescs:
        return QStringLiteral("EVDDescs");
    case TWQListSection::Tags:
        break;
    }
    return QStringLiteral("Tags");
}

TSectionValues readSection(TWQListSection section)
{
    TSectionValues values;
    QFile file(WQListsFileName());
    if (!file.open(QIODevice::ReadOnly))
        return values;
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = Decode1251(file.readAll()).split(lineBreak);
    const QString wanted = sectionName(section);
    bool inSection = false;
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            inSection = trimmed.mid(1, trimmed.size() - 2).trimmed().compare(wanted, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype equals = line.indexOf(u'=');
        // Skips a line with no sign (-1), an empty key (0) or an empty value (last position). The
        // untrimmed line is cut, so blanks beside the sign count: "A =x" has the key "a ".
        if (equals <= 0 || equals == line.size() - 1)
            continue;
        const QString key = line.left(equals).toLower();
        if (!values.contains(key))
            values.insert(key, line.mid(equals + 1));
    }
    return values;
}

} // namespace

QString WQListsFileName()
{
    return ExeFolder() + QStringLiteral("WQLists.ini");
}

bool FindWQListValue(TWQListSection section, const QString& key, QString& value)
{
    std::optional<TSectionValues>& loaded = loadedSections()[static_cast<size_t>(section)];
    if (!loaded)
        loaded = readSection(section);
    const auto it = loaded->constFind(key.toLower());
    if (it == loaded->constEnd())
        return false;
    value = *it;
    return true;
}

void ResetWQLists()
{
    for (std::optional<TSectionValues>& section : loadedSections())
        section.reset();
}
