/*
 * Fills the caller's list with either the mounted file systems or the entries of one folder,
 * depending on the path. For the first, each mount is classed by DriveTypeOfVolume from its type
 * and device, and that class sets the entry's attributes and the source of its description.
 * Nothing is kept between calls, so every listing asks the system afresh.
 */
#include "WinFSAdapter.h"

#include "DateUtils.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

namespace {

// The marker of the drive list, as the panel names it.
const QString kDriveListPath = QStringLiteral("\\");

bool isNetworkVolume(const QByteArray& fileSystemType, const QByteArray& device)
{
    static const QByteArrayList networkTypes = {"nfs",  "nfs4",       "cifs",      "smb3",          "smbfs",
                                                "ncpfs", "afs",       "9p",        "ceph",          "glusterfs",
                                                "davfs", "fuse.sshfs", "fuse.davfs2", "fuse.glusterfs", "fuse.s3fs"};
    // "//server/share" for SMB, "server:/export" for NFS, whatever the type.
    return networkTypes.contains(fileSystemType) || device.startsWith("//") || device.contains(":/");
}

bool isOpticalVolume(const QByteArray& fileSystemType)
{
    return fileSystemType == "iso9660" || fileSystemType == "udf";
}

// The kernel's removable flag sits beside the whole disk, so a partition
// (sysClassBlock/sdb1, a link into the disk's folder) looks one folder up.
bool isRemovableDevice(const QByteArray& device, const QString& sysClassBlock)
{
    const QString devicePath = QFile::decodeName(device);
    // The kernel's folder lists a device by its real name, so a link such as /dev/mapper/x is
    // first followed to /dev/dm-0; a device that does not resolve keeps the name it was given.
    const QString resolved = QFileInfo(devicePath).canonicalFilePath();
    const QString name = QFileInfo(resolved.isEmpty() ? devicePath : resolved).fileName();
    if (name.isEmpty())
        return false;
    const QString deviceFolder = QFileInfo(sysClassBlock + u'/' + name).canonicalFilePath();
    if (deviceFolder.isEmpty())
        return false;
    // The first flag file that opens decides. For sdb1 the first path is missing and the disk's
    // own flag is read one folder up; for sdb the first path already answers.
    for (const QString& flagPath : {deviceFolder + QStringLiteral("/removable"),
                                    deviceFolder + QStringLiteral("/../removable")}) {
        QFile flag(flagPath);
        if (flag.open(QIODevice::ReadOnly))
            return flag.readAll().trimmed() == "1";
    }
    return false;
}

void addDrives(TFileList& list)
{
    QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    // Put in front so that "/" comes first among the drives; its second appearance among the
    // mounted volumes is then dropped by the listed check, as is a later mount on a path already
    // seen.
    volumes.prepend(QStorageInfo::root());
    QStringList listed;
    for (const QStorageInfo& volume : volumes) {
        const QString mountPath = volume.rootPath();
        if (!volume.isValid() || listed.contains(mountPath))
            continue;
        listed.append(mountPath);
        const quint32 driveType = Internal::DriveTypeOfVolume(volume.fileSystemType(), volume.device());
        auto* info = new TFileInfo;
        info->Name = mountPath;
        info->Description =
            driveType == kDriveTypeRemote ? QFile::decodeName(volume.device()) : volume.name();
        info->Attributes = DriveEntryAttributes(driveType);
        info->AttrText = FileAttributesToText(info->Attributes);
        list.Add(info);
    }
}

} // namespace

quint32 Internal::DriveTypeOfVolume(const QByteArray& fileSystemType, const QByteArray& device,
                                    const QString& sysClassBlock)
{
    if (isNetworkVolume(fileSystemType, device))
        return kDriveTypeRemote;
    // Must come before the removable test: the kernel usually flags optical drives as removable
    // too, and they would be classed as such.
    if (isOpticalVolume(fileSystemType))
        return kDriveTypeCdRom;
    if (isRemovableDevice(device, sysClassBlock))
        return kDriveTypeRemovable;
    return kDriveTypeFixed;
}

bool TWinFSAdapter::ListDirectory(const QString& path, TFileList& list, bool)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty() || trimmed == kDriveListPath) {
        addDrives(list);
        return true;
    }
    // Only the drive-list test trims: Linux names may begin or end with blanks.
    const QFileInfo folder(path);
    if (!folder.isDir() || !folder.isReadable())
        return false;
    // Without Hidden the dot files would be missing, and without System the broken links, sockets,
    // pipes and device files. The entries come in no particular order.
    const QFileInfoList entries = QDir(path).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries)
        list.Add(LocalFileInfo(entry));
    return true;
}

void TWinFSAdapter::ResetCache(const QString&)
{
}
