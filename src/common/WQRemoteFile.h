#pragma once

#include <QString>
#include <QTemporaryDir>

// A folder of its own below the system's temporary folder, named "usf" and a
// unique ending, for files that go to or come from the controller one at a
// time; removed with what it holds when the object goes.
class TUsfFolder
{
public:
    // failureText holds "%1" for the folder; it is raised when no folder can
    // be made.
    explicit TUsfFolder(const QString& failureText);
    TUsfFolder(const TUsfFolder&) = delete;
    TUsfFolder& operator=(const TUsfFolder&) = delete;

    // Ends with "/".
    QString Folder() const { return m_dir.path() + u'/'; }

private:
    QTemporaryDir m_dir;
};

// One controller file fetched for a view: created with its controller path,
// downloaded on request into a temporary folder of its own, and deleted with
// that folder when the object goes.
class TWQRemoteFile
{
public:
    // "/a/b/c.xml": the controller folder "/a/b/", the name "c.xml". Raises
    // "Не удалос создать временную директорию <folder>!" when no temporary
    // folder can be made, and the safe-path error for a name that is not one
    // plain file name.
    explicit TWQRemoteFile(const QString& remotePath);
    TWQRemoteFile(const TWQRemoteFile&) = delete;
    TWQRemoteFile& operator=(const TWQRemoteFile&) = delete;

    const QString& RemoteFolder() const { return m_remoteFolder; }
    const QString& FileName() const { return m_fileName; }
    const QString& LocalPath() const { return m_localPath; }
    bool Exists() const { return m_exists; }

    // Fetches the file through the main window's protocol facade (not
    // quiet). Any failure, a missing file included, raises with "Не удалось
    // загрузить файл: ", the controller folder, the name and "." in front of
    // its message.
    void Download();

private:
    TUsfFolder m_folder;
    QString m_remoteFolder;
    QString m_fileName;
    QString m_localPath;
    bool m_exists = false;
};
