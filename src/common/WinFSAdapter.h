#pragma once

#include "FSFileList.h"

#include <QByteArray>
#include <QString>

// The local file system behind the file panel. The panel was made for Windows
// drives and attributes; on Linux the adapter maps them as follows:
// - The drive list (path empty or the root marker "\") holds "/" and every
//   mounted file system as a drive entry named by its mount path, opened as
//   that path. Its drive type is network for a remote file system (with its
//   device, "server:/export" or "//server/share", as the description),
//   CD-ROM for an optical one, removable for a device the kernel calls
//   removable, else fixed; the other descriptions are volume labels. Linux
//   has no critical-error boxes to suppress while asking.
// - Attributes: directory (0x10); read-only when the program may not write the
//   entry or its permissions let nobody write it; hidden for names beginning
//   with "."; reparse point for a symbolic link. System, archive, compressed
//   and temporary have no Linux meaning and stay clear.
// - Times are local wall-clock times; a file system that keeps no creation
//   time gives the modification time in its place.
class TWinFSAdapter final : public IFSAdapter
{
public:
    // Adds the drive entries, or the entries of the folder but "." and "..";
    // false when the folder cannot be listed. Nothing is cached, so refresh
    // changes nothing.
    bool ListDirectory(const QString& path, TFileList& list, bool refresh) override;
    // Nothing is cached.
    void ResetCache(const QString& path) override;
};

namespace Internal {

// The drive type of a mounted file system from its type and device as the
// mount table gives them; sysClassBlock is the kernel's block-device folder,
// which tells whether a device is removable.
quint32 DriveTypeOfVolume(const QByteArray& fileSystemType, const QByteArray& device,
                          const QString& sysClassBlock = QStringLiteral("/sys/class/block"));

} // namespace Internal
