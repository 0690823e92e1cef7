/*
 * Derives the settings and script paths of an update package from its anchor file and reads and
 * writes both files. The settings go through a profile file that is filled in memory and written
 * by UpdateFile, while the script is handled as plain text. ScriptLines defines how script text is
 * cut into lines, and SaveScript builds the file from that result. The object holds nothing but
 * the anchor path, so each call works on the files as they are at that moment.
 */
#include "MassUpdatePackage.h"

#include "Cp1251.h"
#include "DLLUtils.h"
#include "DateUtils.h"
#include "FileUtils.h"
#include "ProfileIniFile.h"
#include "V730Exception.h"
#include "V730Global.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QString kGeneral = QStringLiteral("General");
const QString kSelected = QStringLiteral("Selected");

void writeCreateTime(const QString& file, const QString& stamp)
{
    TProfileIniFile ini(file);
    ini.WriteString(kGeneral, QStringLiteral("CreateTime"), stamp);
    ini.UpdateFile();
}

// The same folder however it is spelled (a trailing "/", "..", a link).
QString folderKey(const QString& folder)
{
    // A canonical path exists only for a folder that is on the disk; for any other, Qt returns an
    // empty string and the cleaned absolute path serves as the key.
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

TMassUpdatePackage::TMassUpdatePackage(QString anchorFile) : m_anchor(std::move(anchorFile)) {}

QString TMassUpdatePackage::siblingFile(const QString& extension) const
{
    // Only the last extension is replaced: "D:/upd/mass.v2.update" with ".cfg" gives
    // "D:/upd/mass.v2.cfg".
    const QFileInfo info(m_anchor);
    return info.path() + u'/' + info.completeBaseName() + extension;
}

QString TMassUpdatePackage::SettingsFile() const
{
    return siblingFile(QStringLiteral(".cfg"));
}

QString TMassUpdatePackage::ScriptFile() const
{
    return siblingFile(QStringLiteral(".pas"));
}

QString TMassUpdatePackage::StampText(const TDateTime& time)
{
    return time.ToQDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

void TMassUpdatePackage::Create(const TDateTime& now) const
{
    // Formatted once, so both files carry the same creation time.
    const QString stamp = StampText(now);
    writeCreateTime(m_anchor, stamp);
    writeCreateTime(SettingsFile(), stamp);
}

int TMassUpdatePackage::ReadTries() const
{
    try {
        return TProfileIniFile(SettingsFile()).ReadInteger(kGeneral, QStringLiteral("Tries"), kDefaultTries);
    } catch (const EVX730Excetion&) {
        return kDefaultTries;
    }
}

void TMassUpdatePackage::WriteSettings(const TDateTime& now, int tries, const QStringList& markedNames) const
{
    TProfileIniFile ini(SettingsFile());
    ini.WriteString(kGeneral, QStringLiteral("ChangeTime"), StampText(now));
    try {
        ini.WriteInteger(kGeneral, QStringLiteral("Tries"), tries);
        // The section is emptied first, otherwise controllers that are no longer marked would keep
        // their keys.
        ini.EraseSection(kSelected);
    } catch (const EVX730Excetion&) {
    }
    for (const QString& name : markedNames) {
        try {
            ini.WriteString(kSelected, name, QStringLiteral("True"));
        } catch (const EVX730Excetion&) {
            // A name with a line break cannot be a key; the others still go.
        }
    }
    ini.UpdateFile();
}

QStringList TMassUpdatePackage::ScriptLines(const QString& text)
{
    // Splitting an empty text would give one empty line, and the saved file would hold a lone line
    // break.
    if (text.isEmpty())
        return {};
    // CR LF stands first in the pattern; otherwise a Windows line break would count as two and add
    // an empty line.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    static const QRegularExpression trailing(QStringLiteral("[ \t]+$"));
    QStringList lines = text.split(breaks);
    for (QString& line : lines)
        line.remove(trailing);
    return lines;
}

bool TMassUpdatePackage::LoadScript(QString& text) const
{
    if (!LoadTextFromFile(ScriptFile(), text))
        return false;
    // The break after the last line ends it; it starts no empty line.
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    else if (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    // The pairs are replaced before single CRs: "a\r\nb" becomes "a\nb", while the reverse order
    // would give "a\n\nb".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return true;
}

void TMassUpdatePackage::SaveScript(const QString& text) const
{
    // The whole content is built and checked before the file is touched, so a bad character in the
    // last line also leaves the old script in place. The reported line number counts from 1.
    const QStringList lines = ScriptLines(text);
    QString content;
    for (int i = 0; i < lines.size(); ++i) {
        if (!IsEncodable1251(lines[i]))
            throw EVX730Excetion(
                QStringLiteral("Сценарий не сохранен: в строке %1 есть символ, которого нет в кодировке Windows-1251.")
                    .arg(i + 1));
        content += lines[i] + QStringLiteral("\r\n");
    }
    if (!SaveTextToFile(ScriptFile(), content, false, false))
        throw EVX730Excetion(QStringLiteral("Не удалось записать файл: ") + ScriptFile() + u'.');
}

bool TMassUpdatePackage::IsProgramFolder(const QString& folder)
{
    const QString key = folderKey(folder);
    // An empty folder name is skipped before a key is made of it, so it can match nothing.
    for (const QString& own : {ExeFolder(), InstallFolder()})
        if (!own.isEmpty() && folderKey(own) == key)
            return true;
    return false;
}
