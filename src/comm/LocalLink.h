#pragma once

#include "Global.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

class TLinkFactory;

// The link of local mode: a configuration file (a zip archive) plays the
// controller's file system. The archive is unpacked into a private temporary
// folder, the file operations work on that folder, and Commit packs it back.
// Operations that need a live controller raise "Функция не поддерживается для
// локальной конфигурации!".
class TLocalLink final : public IProtocolInterface
{
public:
    // Unpacks the file, or when it does not exist yet the empty template of
    // its extension from the installation data (the first Commit then makes
    // the file). Raises when the temporary folder cannot be made or the
    // archive cannot be read or is refused.
    explicit TLocalLink(const QString& configFile);
    ~TLocalLink() override;
    TLocalLink(const TLocalLink&) = delete;
    TLocalLink& operator=(const TLocalLink&) = delete;

    // The temporary folder, ending in "/".
    QString GetTempFolder() const;
    // The controller path inside the temporary folder: leading, trailing and
    // repeated separators ("/" or "\") dropped; raises "Недопустимый путь к
    // файлу: ..." for "..", NUL or a network prefix. An empty path is the
    // folder itself.
    QString MapPath(const QString& controllerPath) const;

    int ChangeAuthParams(const QString& name, const QString& password, const QString& newName,
                         const QString& newPassword) override;
    int GetFile(const QString& localFolder, const QString& remoteFolder, const QString& fileName,
                bool quiet) override;
    int SendFile(const QString& localFolder, const QString& remoteFolder, const QString& fileName,
                 bool quiet) override;
    int CreateDir(const QString& remoteFolder, bool quiet) override;
    int DeleteFile(const QString& remotePath, bool quiet) override;
    int GetFileList(const QString& remoteFolder, TFileList& list, bool quiet) override;
    int CallPlugin(const QString& request, QString& answer, int pluginNumber, bool quiet) override;
    int ReadControllerSettings() override;
    int GetArchive(const QString& archiveFileName) override;
    int GetDateTime(TDateTime& dateTime) override;
    int SetDateTime(bool checked, TDateTime dateTime) override;
    int ReadConfiguration() override;
    int WriteConfiguration() override;
    int GetTimeCorrection(qint32& delta) override;
    int SetTimeCorrection(qint32 delta) override;
    int GetTSState(TV730TSState& state) override;
    int Tunnel(TV730IniFile& attributes) override;
    // 0 when the configuration file was rewritten, -7 when not.
    int Commit() override;

    // The template a new configuration file of this name starts from.
    static QString TemplateFor(const QString& configFile);
    // Packs the folder into the configuration file, replacing it in one
    // rename; false leaves the previous file as it was.
    bool Pack(const QString& sourceFolder) const;

private:
    QString m_configFile;
    std::unique_ptr<QTemporaryDir> m_folder;
};

// Makes local mode's link TLocalLink.
void RegisterLocalLink(TLinkFactory& factory);
