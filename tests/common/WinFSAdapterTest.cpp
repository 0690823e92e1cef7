/*
 * Runs TWinFSAdapter::ListDirectory on real folders built in temporary directories and checks
 * names, sizes, attributes, times and the result for paths that cannot be listed. A blank path or
 * a lone backslash asks for the drive list instead, whose entries carry a drive type in their top
 * attribute bits. The last test calls Internal::DriveTypeOfVolume directly on an imitated
 * block-device tree, so its results do not depend on the machine's disks.
 */
#include "WinFSAdapter.h"

#include "DateUtils.h"
#include "FileListNames.h"
#include "QtTestPrinters.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The ASSERT macros need a void function and leave only this helper; the calling test goes on,
// marked as failed. The file closes on return, so the bytes are written out before a listing reads
// the size.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The local wall-clock time of a UTC instant, through the file-time routine.
TDateTime localTimeOfUtc(const QDateTime& utc)
{
    // File times count 100-nanosecond ticks, 10000 to a millisecond, and the constant shifts the
    // Unix epoch onto that scale: 1000 ms after the epoch becomes 116444736000000000 + 10000000 =
    // 116444736010000000.
    constexpr qint64 kFileTimeOfUnixEpoch = 116444736000000000LL;
    return FileTimeToLocalDateTime(utc.toMSecsSinceEpoch() * 10000 + kFileTimeOfUnixEpoch);
}

} // namespace

TEST(WinFSAdapter, AFolderIsListedWithNamesAttributesAndSizes)
{
    QTemporaryDir dir;
    const QString root = dir.path() + u'/';
    // The two names differ only in case, and their sizes, 5 and 10, show whether a lookup by name
    // picked the right one. This needs a case-sensitive file system.
    writeFile(root + "a.txt", "lower");
    writeFile(root + "A.txt", "UPPER CASE");
    writeFile(root + ".hidden", "");
    writeFile(root + "locked.ini", "x");
    ASSERT_TRUE(QFile::setPermissions(root + "locked.ini", QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_TRUE(QDir(root).mkdir("Sub"));
    writeFile(root + "Sub/inner", "");
    ASSERT_TRUE(QFile::link(root + "A.txt", root + "link"));
    ASSERT_TRUE(QFile::link(root + "Sub", root + "folder link"));
    // The target is never created, so this link must be listed although it leads nowhere.
    ASSERT_TRUE(QFile::link(root + "gone", root + "dangling"));

    TWinFSAdapter adapter;
    TFileList list(true);
    ASSERT_TRUE(adapter.ListDirectory(dir.path(), list, false));
    // The expected order follows character codes: the dot, then capitals, then small letters. The
    // folder therefore stands among the files, not ahead of them.
    EXPECT_EQ(FileListNames(list), QStringList({".hidden", "A.txt", "Sub", "a.txt", "dangling", "folder link", "link",
                                          "locked.ini"}));

    // Links take size and kind from their target: "link" has the 10 bytes of A.txt, and "folder
    // link" is also a directory. The dangling link has no target to ask and is expected as
    // read-only with size 0. The directory attribute adds no letter to the text.
    const struct
    {
        const char* name;
        qint64 size;
        quint32 attributes;
        const char* letters;
    } expected[] = {
        {".hidden", 0, kFileAttributeHidden, "H"},
        {"A.txt", 10, 0, ""},
        {"Sub", 0, kFileAttributeDirectory, ""},
        {"a.txt", 5, 0, ""},
        {"dangling", 0, kFileAttributeReadOnly | kFileAttributeReparsePoint, "RL"},
        {"folder link", 0, kFileAttributeDirectory | kFileAttributeReparsePoint, "L"},
        {"link", 10, kFileAttributeReparsePoint, "L"},
        {"locked.ini", 1, kFileAttributeReadOnly, "R"},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        const TFileInfo* info = list.FindByName(e.name);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->Size, e.size);
        EXPECT_EQ(info->Attributes, e.attributes);
        EXPECT_EQ(info->AttrText, e.letters);
        EXPECT_TRUE(info->Description.isEmpty());
        EXPECT_FALSE(FileInfoIsDrive(*info));
    }

    // The third argument changes too, from false to true, and the names must still be the same.
    TFileList again(true);
    ASSERT_TRUE(adapter.ListDirectory(root, again, true));
    EXPECT_EQ(FileListNames(again), FileListNames(list)) << "a trailing separator lists the same folder";
}

TEST(WinFSAdapter, SizesAboveFourGibibytesKeepAllTheirBits)
{
    QTemporaryDir dir;
    // This is 5368709127 bytes. A size cut to its low 32 bits would come out as 1073741831, so the
    // comparison catches a lost high part.
    constexpr qint64 size = (5LL << 30) + 7;
    {
        QFile sparse(dir.filePath("big.bin"));
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        // Setting the length writes no data, so the file takes little space where sparse files are
        // supported.
        ASSERT_TRUE(sparse.resize(size));
    }
    TWinFSAdapter adapter;
    TFileList list(true);
    ASSERT_TRUE(adapter.ListDirectory(dir.path(), list, false));
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetItem(0)->Size, size);
}

TEST(WinFSAdapter, TimesAreLocalWallClockTimes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("dated.txt");
    writeFile(path, "x");
    // Two different instants expose swapped write and access times. One is in summer and one in
    // winter, so in a zone with daylight saving each needs its own offset.
    const QDateTime written(QDate(2021, 7, 15), QTime(12, 34, 56), Qt::UTC);
    const QDateTime read(QDate(2022, 1, 2), QTime(3, 4, 5), Qt::UTC);
    {
        // The times are set only after the content is written, since a later write would move the
        // modification time again.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(written, QFile::FileModificationTime));
        ASSERT_TRUE(file.setFileTime(read, QFile::FileAccessTime));
    }
    TWinFSAdapter adapter;
    TFileList list(true);
    ASSERT_TRUE(adapter.ListDirectory(dir.path(), list, false));
    const TFileInfo* info = list.FindByName("dated.txt");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->LastWriteTime, localTimeOfUtc(written));
    EXPECT_EQ(info->LastAccessTime, localTimeOfUtc(read));

    // Not every file system records a birth time. Without one the creation time is expected to
    // equal the last write time.
    const QDateTime birth = QFileInfo(path).birthTime();
    if (birth.isValid()) {
        EXPECT_EQ(info->CreationTime, localTimeOfUtc(birth));
        EXPECT_GT(info->CreationTime, info->LastWriteTime) << "made now, dated back";
    } else {
        EXPECT_EQ(info->CreationTime, info->LastWriteTime);
    }
}

TEST(WinFSAdapter, AFolderThatCannotBeListedGivesFalse)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("file"), "");
    // The cases are a missing folder, a plain file and a path below a missing folder.
    for (const QString& path : {dir.filePath("absent"), dir.filePath("file"), dir.filePath("absent/deeper/")}) {
        TWinFSAdapter adapter;
        TFileList list(true);
        // An entry already in the list shows that a failed listing neither clears the list nor
        // adds to it.
        list.Add(new TFileInfo{"mine", {}, {}, {}, {}, 0, 0, {}});
        EXPECT_FALSE(adapter.ListDirectory(path, list, false)) << path.toStdString();
        EXPECT_EQ(FileListNames(list), QStringList({"mine"}));
    }
}

TEST(WinFSAdapter, TheDriveListHoldsTheRootAndTheMountedFileSystems)
{
    TWinFSAdapter adapter;
    // Spaces around the path do not count, so all four spellings must give the drive list.
    for (const char* path : {"", "  ", "\\", " \\ "}) {
        SCOPED_TRACE(path);
        TFileList list(true);
        ASSERT_TRUE(adapter.ListDirectory(path, list, false));
        ASSERT_GE(list.GetCount(), 1);
        EXPECT_EQ(list.GetItem(0)->Name, "/");
        for (int i = 0; i < list.GetCount(); ++i) {
            const TFileInfo* drive = list.GetItem(i);
            SCOPED_TRACE(drive->Name.toStdString());
            EXPECT_TRUE(FileInfoIsDrive(*drive));
            EXPECT_TRUE(FileInfoIsFolder(*drive));
            EXPECT_TRUE(drive->Name.startsWith(u'/'));
            EXPECT_TRUE(drive->AttrText.isEmpty());
            // A mount point may appear only once in the list, even if the system reports it
            // repeatedly.
            EXPECT_EQ(FileListNames(list).count(drive->Name), 1);
            // The top four bits hold the drive type plus one, so a stored 4 means type 3. If they
            // were zero, the unsigned subtraction would wrap to 4294967295 and fail the upper
            // bound below.
            const quint32 driveType = (drive->Attributes >> 28) - 1;
            EXPECT_TRUE(driveType >= kDriveTypeRemovable && driveType <= kDriveTypeCdRom) << driveType;
        }
    }

    TFileList rootFolder(true);
    ASSERT_TRUE(adapter.ListDirectory("/", rootFolder, false));
    ASSERT_NE(rootFolder.FindByName("tmp"), nullptr) << "\"/\" itself is a folder, not the drive list";
    EXPECT_FALSE(FileInfoIsDrive(*rootFolder.FindByName("tmp")));
}

TEST(WinFSAdapter, DriveTypesFollowTheFileSystemAndTheDevice)
{
    // A block-device folder as the kernel lays it out: sdb is a removable
    // disk with partition sdb1, sda a fixed disk.
    QTemporaryDir sys;
    const QString devices = sys.path() + "/devices/";
    const QString block = sys.path() + "/class/block/";
    ASSERT_TRUE(QDir().mkpath(devices + "sdb/sdb1"));
    ASSERT_TRUE(QDir().mkpath(devices + "sda/sda2"));
    ASSERT_TRUE(QDir().mkpath(block));
    writeFile(devices + "sdb/removable", "1\n");
    writeFile(devices + "sda/removable", "0\n");
    // Links are named by the last path part, so "sdb/sdb1" is found as "sdb1". Only the disk
    // folders hold a "removable" file; the answer for a partition has to come from its disk.
    for (const char* name : {"sdb", "sdb/sdb1", "sda", "sda/sda2"})
        ASSERT_TRUE(QFile::link(devices + name, block + QString(name).section(u'/', -1)));

    // nvme0n1p1 and sr0 have no entry in the tree: the first must fall back to fixed, the second
    // is a CD-ROM by its file system. The "whatever" row shows that a host:/path device is remote
    // even with an unknown type.
    const struct
    {
        const char* type;
        const char* device;
        quint32 driveType;
    } cases[] = {
        {"ext4", "/dev/sda2", kDriveTypeFixed},
        {"ext4", "/dev/sda", kDriveTypeFixed},
        {"vfat", "/dev/sdb1", kDriveTypeRemovable},
        {"vfat", "/dev/sdb", kDriveTypeRemovable},
        {"ext4", "/dev/nvme0n1p1", kDriveTypeFixed},
        {"overlay", "overlay", kDriveTypeFixed},
        {"tmpfs", "tmpfs", kDriveTypeFixed},
        {"iso9660", "/dev/sr0", kDriveTypeCdRom},
        {"udf", "/dev/sr0", kDriveTypeCdRom},
        {"nfs4", "server:/export/home", kDriveTypeRemote},
        {"cifs", "//server/share", kDriveTypeRemote},
        {"fuse.sshfs", "user@host:", kDriveTypeRemote},
        {"whatever", "host:/export", kDriveTypeRemote},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Internal::DriveTypeOfVolume(c.type, c.device, block), c.driveType) << c.type << ' ' << c.device;
}
