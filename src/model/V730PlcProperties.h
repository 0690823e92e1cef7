#pragma once

#include "V730ScalarProperties.h"

// The property kinds of the modem pools: controller files that the topology
// editor of a pool fetches, changes and sends back.

// A controller file path whose copy lives in the local mirror below the
// device folder. A pool names its files after its Id: while AutoName holds and
// no text is set, the text is NameFormat with the Id in place of "%s".
class TV730FileProperty : public TV730StringProperty
{
public:
    TV730FileProperty(const QString& name, const QString& group, const QString& caption,
                      TV730ValueList* valueList, const QString& initialText);
    // Deletes the local copy.
    ~TV730FileProperty() override;

    // Where the copy lives; empty while the text names no file or a path
    // that would leave the mirror.
    const QString& LocalPath() const { return m_localPath; }
    bool Downloaded() const { return m_downloaded; }
    const QString& NodeId() const { return m_nodeId; }
    const QString& NameFormat() const { return m_nameFormat; }
    void SetNameFormat(const QString& nameFormat);
    bool AutoName() const { return m_autoName; }
    void SetAutoName(bool autoName);

    // Gives the pool's Id: the first non-empty Id names a file that has none
    // yet (also while read-only: the name is the program's, not the user's).
    void AssignNodeId(const QString& id);
    // The local copy, fetched from the controller once when it is there.
    // Raises "Ошибка создания каталога <folder>" when the copy's folder cannot
    // be made, the safe-path error for a path that would leave the mirror and
    // the protocol's error for a failed fetch.
    QString GetLocalFile();
    // Whether the controller holds the file; a failed listing counts as no
    // (a user's abort still stops the operation).
    bool ExistsOnController();
    // Sends the local copy back; false when there is none.
    bool Upload();
    void DeleteLocalFile();

    // An empty text is ignored.
    void SetText(const QString& text) override;
    void SetInitialText(const QString& text) override;
    QString GetText() const override;
    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    // A file named "rim" with any extension is the old shared default and
    // reads as none.
    void LoadFromIni(const TV730IniFile& ini, const QString& section) override;

private:
    // The controller folder of the text, up to its last "/".
    QString remoteFolder() const;
    QString fileName() const;
    // Follows the text: a copy held under another path is deleted.
    void updateLocalPath();

    QString m_localPath;
    bool m_downloaded = false;
    QString m_nodeId;
    QString m_nameFormat;
    bool m_autoName = true;
};
