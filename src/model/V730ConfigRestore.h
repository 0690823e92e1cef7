#pragma once

#include <QString>
#include <QStringList>

class TV730Config;

// Writes a whole-configuration backup back to the connected controller: it
// unpacks the archive (refusing it whole when an entry would leave the
// temporary folder, and keeping only the folders a backup holds), checks
// that it fits the controller's hardware class (converting a VX730 archive
// for the newer class), uploads it, rebuilds the start entries and saves,
// stamps the controller with versionc.ini and deletes controller files that
// no node names any more. One object serves one restore.
class TV730ConfigRestore
{
public:
    explicit TV730ConfigRestore(TV730Config& root);

    // True when the configuration was written.
    bool RestoreFromArchive(const QString& archiveFile);

    // Unpacks the archive into the folder; entries outside the backup's own
    // folders are logged and removed, never uploaded.
    bool ArchiveUnzip(const QString& folder, const QString& archiveFile);
    // Reads and deletes the "$info$.ini" marker; true for a VX730 marker of
    // version 1.
    static bool ArchiveCheckTarget(const QString& folder);
    // The hardware class the unpacked archive was made on: 1, 2 (ZRV) or 3.
    static int ArchiveHardwareClass(const QString& folder, const QString& archiveFile);
    // The controller folder of an archive folder name ("$cfg$", "$store$").
    QString ArchiveMapFolder(const QString& name);
    // Uploads the local tree to the controller folder; false at the first
    // failed upload.
    bool ArchiveUploadTree(const QString& localFolder, const QString& controllerFolder, const QString& archiveFolder,
                           bool convert);
    // Forgets what was read, lets the lists that keep agents' start entries
    // rewrite them and saves everything; the save's result.
    bool ArchiveReload();
    // versionc.ini in the configuration folder, naming the archive.
    bool WriteVersionC(const QString& archiveFile);

    // The links a conversion moved onto the fourth serial port.
    int RedirectsToTtyS4() const { return m_redirectsToTtyS4; }
    // The archive's files a restore left out, as paths inside the archive.
    const QStringList& LeftOut() const { return m_leftOut; }

private:
    void leaveOut(const QString& localPath);
    bool convertLinks(const QString& localFile, const QStringList& keptLinks);

    TV730Config& m_root;
    QString m_tempRoot;
    QString m_serialNumber;
    int m_redirectsToTtyS4 = 0;
    QStringList m_leftOut;
};
