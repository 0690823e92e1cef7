#pragma once

#include <QString>
#include <QStringList>

class TDateTime;

// The files of an update package beside its anchor file ("mass.update"):
// the settings file "mass.cfg" and the script "mass.pas". The run's logs and
// results below "tmp/" belong to the mass-update model.
class TMassUpdatePackage
{
public:
    static constexpr int kDefaultTries = 1;

    explicit TMassUpdatePackage(QString anchorFile);

    const QString& AnchorFile() const { return m_anchor; }
    QString SettingsFile() const;
    QString ScriptFile() const;

    // "DD.MM.YYYY hh:nn:ss", the stamp of CreateTime and ChangeTime.
    static QString StampText(const TDateTime& time);

    // Writes [General] CreateTime into the anchor file, then into the
    // settings file. Raises EVX730Excetion when a file cannot be written.
    void Create(const TDateTime& now) const;
    // [General] Tries of the settings file; 1 when absent or unreadable.
    int ReadTries() const;
    // [General] ChangeTime and Tries, and [Selected] anew with one key per
    // marked name. Raises EVX730Excetion when the file cannot be written; a
    // name that cannot be a key is left out, as a failed write of Tries or
    // of the [Selected] block is ignored.
    void WriteSettings(const TDateTime& now, int tries, const QStringList& markedNames) const;

    // The script's lines joined by "\n"; false when the file cannot be read.
    bool LoadScript(QString& text) const;
    // Writes the lines of the text (any line breaks) as Windows-1251 with
    // CR LF after each, their trailing blanks trimmed, atomically. Raises
    // EVX730Excetion, the old file kept, when a line holds a character the
    // code page lacks or the file cannot be written.
    void SaveScript(const QString& text) const;
    // The lines as SaveScript writes them.
    static QStringList ScriptLines(const QString& text);

    // The program's own folder or the installation folder: a package there
    // would mix its files with the program's.
    static bool IsProgramFolder(const QString& folder);

private:
    QString siblingFile(const QString& extension) const;

    QString m_anchor;
};
