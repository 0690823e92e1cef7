#pragma once

#include "V730BlobProperties.h"

// The property kinds of the modem pools: the RIM network topology file and
// the controller files its editor fetches, changes and sends back, the radio
// band and the firmware-update statistics of a Lumor RF network.

// The meter kind that the RIM topology model gives a RIM meter device type;
// 0 for any other code.
int RIMDeviceTypeToMeterKind(int deviceType);

// The pool's RIM topology file on the controller, edited in the topology
// window. A pool without a file uses DefaultFormat with its Id in place of
// "%s".
class TV730PlcTopologyProperty : public TV730BlobProperty
{
public:
    static QString WindowClass() { return QStringLiteral("TfrmRIMTopology"); }

    // nodePath: the pool's list section followed by its Id.
    TV730PlcTopologyProperty(IV730ConfigRoot* root, const QString& name, const QString& group,
                             const QString& caption, const QString& nodePath, const QString& initialText);

    const QString& NodePath() const { return m_nodePath; }
    const QString& NodeId() const { return m_nodeId; }
    const QString& DefaultFormat() const { return m_defaultFormat; }
    void SetDefaultFormat(const QString& defaultFormat) { m_defaultFormat = defaultFormat; }
    // The open topology window of this property is found again by it: the
    // pool (the last part of NodePath) and the property's name.
    QString WindowIdentity() const;

    // The first non-empty Id gives a pool without a file its default file
    // (also while read-only: the name is the program's, not the user's).
    void AssignNodeId(const QString& id);

    // An empty text is ignored.
    void SetText(const QString& text) override;
    QString GetText() const override;
    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    // A bare "rim.xml" is the old shared default and reads as none.
    void LoadFromIni(const TV730IniFile& ini, const QString& section) override;
    // Brings the pool's open topology window to the front, or opens one (the
    // window takes the read-only state, name and NodePath from the property)
    // with the caption without its sort prefix.
    void Edit(QObject* owner) override;

private:
    QString m_nodePath;
    QString m_nodeId;
    QString m_defaultFormat;
};

// The band of a Lumor RF modem: "1" shows "F1", "2" "F2", anything else
// "Не определён".
class TV730LumorRFBandProperty : public TV730StringProperty
{
public:
    using TV730StringProperty::TV730StringProperty;

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    QString GetDisplayText() const override;
};

// A text of a Lumor RF network (the base modem's software version, say)
// whose editor is the network's firmware-update statistics window, one per
// pool.
class TV730LumorRFUpdateStatsProperty : public TV730BlobProperty
{
public:
    static QString WindowClass() { return QStringLiteral("TFormLumorRFStatistics"); }

    // moduleName: the pool's Id, which names the statistics window.
    TV730LumorRFUpdateStatsProperty(IV730ConfigRoot* root, const QString& name, const QString& group,
                                    const QString& caption, const QString& infoText, const QString& moduleName);

    const QString& ModuleName() const { return m_moduleName; }

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    QString GetDisplayText() const override { return GetText(); }
    // Takes the pool's open statistics window or opens one, refreshes and
    // shows it; any failure shows "Ошибка загрузки статистики обновлений.".
    void Edit(QObject* owner) override;

private:
    QString m_moduleName;
};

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
    // be made, the safe-path error for a path that would leave the mirror,
    // the protocol's error for a failed fetch and "Не удалось прочитать файл
    // <text>." for one the protocol refused; a failed fetch marks nothing
    // downloaded.
    QString GetLocalFile();
    // Whether the controller holds the file; a failed listing counts as no
    // (a user's abort still stops the operation).
    bool ExistsOnController();
    // Sends the local copy back; false when there is none or the controller
    // refused it.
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
