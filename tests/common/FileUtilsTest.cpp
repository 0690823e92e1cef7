/*
 * Runs the file helpers against real temporary folders: making and deleting folder trees,
 * searching, sizes, text in Windows-1251, temporary names and replacing a file. Failure cases
 * check the return value and also that existing files are left as they were. Some tests change
 * permissions or the process umask and have to put them back, or later clean-up and tests would
 * suffer.
 */
#include "FileUtils.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes the parent folders as well. The ASSERT leaves only this helper when it fails, so the
// calling test would carry on.
void touch(const QString& path, const QByteArray& content = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

} // namespace

// An existing folder counts as success, and a backslash separates folders like a slash. A server
// name alone is no folder to make, and a plain file cannot be a parent.
TEST(FileUtils, CreateFolderPath)
{
    QTemporaryDir tmp;
    const QString deep = tmp.filePath("a/b/c");
    EXPECT_TRUE(CreateFolderPath(deep));
    EXPECT_TRUE(QFileInfo(deep).isDir());
    EXPECT_TRUE(CreateFolderPath(deep + "/"));
    EXPECT_TRUE(CreateFolderPath(tmp.filePath("x\\y")));
    EXPECT_TRUE(QFileInfo(tmp.filePath("x/y")).isDir());
    EXPECT_FALSE(CreateFolderPath("//server"));
    EXPECT_FALSE(CreateFolderPath("//server/"));
    EXPECT_FALSE(CreateFolderPath(""));
    touch(tmp.filePath("file"));
    EXPECT_FALSE(CreateFolderPath(tmp.filePath("file/sub")));
}

TEST(FileUtils, FindFilesRecursiveHonoursDepth)
{
    QTemporaryDir tmp;
    touch(tmp.filePath("a.ini"));
    touch(tmp.filePath("b.txt"));
    touch(tmp.filePath("s1/c.ini"));
    touch(tmp.filePath("s1/s2/d.ini"));
    const struct
    {
        // 0 searches only the starting folder, each further level adds one file here, and -1 sets
        // no limit. The return value of 1 says that the search worked; it is not the number of
        // files found.
        int depth;
        int count;
    } cases[] = {{0, 1}, {1, 2}, {2, 3}, {-1, 3}};
    for (const auto& c : cases) {
        QStringList list;
        EXPECT_EQ(FindFilesRecursive(tmp.filePath("*.ini"), c.depth, list), 1);
        EXPECT_EQ(list.size(), c.count) << c.depth;
        for (const QString& f : list)
            EXPECT_TRUE(QFileInfo(f).isFile()) << f.toStdString();
    }
    QStringList none;
    EXPECT_EQ(FindFilesRecursive(tmp.filePath("missing/*.ini"), -1, none), 0);
    EXPECT_TRUE(none.isEmpty());
}

TEST(FileUtils, DeleteFolderTreeNeverFollowsLinks)
{
    QTemporaryDir tmp;
    const QString outside = tmp.filePath("outside");
    touch(outside + "/keep.txt");
    const QString tree = tmp.filePath("tree");
    touch(tree + "/f.txt");
    touch(tree + "/sub/g.txt");
    // A link inside the tree that points to a folder beside it. The link must go with the tree,
    // while the file behind it stays.
    ASSERT_TRUE(QFile::link(outside, tree + "/link"));
    EXPECT_EQ(DeleteFolderTree(tree), 1);
    EXPECT_FALSE(QFileInfo::exists(tree));
    EXPECT_TRUE(QFileInfo::exists(outside + "/keep.txt"));
    // A folder that never existed counts as deleted, since the wanted state is already there.
    EXPECT_EQ(DeleteFolderTree(tmp.filePath("never-was")), 1);
}

TEST(FileUtils, DeleteFolderTreeReportsFailure)
{
    QTemporaryDir plain;
    touch(plain.filePath("file"));
    EXPECT_EQ(DeleteFolderTree(plain.filePath("file")), 0) << "a file is not a folder to delete";
    EXPECT_TRUE(QFileInfo::exists(plain.filePath("file")));
    // Root ignores folder permissions, so the rest could not fail as expected. The check above
    // comes first so that it runs for root too.
    if (geteuid() == 0)
        GTEST_SKIP() << "root may delete in a read-only folder";
    QTemporaryDir tmp;
    const QString tree = tmp.filePath("tree");
    touch(tree + "/locked/f.txt");
    // Deleting a file needs write permission on its folder, not on the file, so taking that away
    // blocks the deletion.
    QFile::setPermissions(tree + "/locked", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(DeleteFolderTree(tree), 0);
    EXPECT_TRUE(QFileInfo::exists(tree + "/locked/f.txt"));
    // Gives the permission back so that the temporary folder can remove itself.
    QFile::setPermissions(tree + "/locked", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(FileUtils, SizesAbove4GiB)
{
    QTemporaryDir tmp;
    const QString name = tmp.filePath("sparse");
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // 5368709123 bytes. A size cut to 32 bits would come out as 1073741827, so the odd 3 and the
    // fifth GiB both have to survive.
    const qint64 big = qint64(5) * 1024 * 1024 * 1024 + 3;
    // Extends the file without writing data, so a file system that supports holes needs hardly any
    // space for it.
    ASSERT_TRUE(f.resize(big));
    EXPECT_EQ(GetFileHandleSize(&f), big);
    EXPECT_EQ(GetFileSizeByName(name), big);
    f.close();
    // A closed handle, a null one, a missing file and a folder all give 0, so 0 alone does not
    // prove an empty file.
    EXPECT_EQ(GetFileHandleSize(&f), 0);
    EXPECT_EQ(GetFileHandleSize(nullptr), 0);
    EXPECT_EQ(GetFileSizeByName(tmp.filePath("missing")), 0);
    EXPECT_EQ(GetFileSizeByName(tmp.path()), 0);
}

TEST(FileUtils, SaveAndLoadText)
{
    QTemporaryDir tmp;
    const QString name = tmp.filePath("d/e/text.txt");
    const QString cyr = QString::fromUtf8("Счётчик\r\n");
    // With the last argument true a missing folder is an error, and no part of the path may be
    // made. With false, as below, the folders are created.
    EXPECT_FALSE(SaveTextToFile(name, cyr, false, true));
    EXPECT_FALSE(QFileInfo::exists(name));
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("d")));

    EXPECT_TRUE(SaveTextToFile(name, cyr, false, false));
    QFile raw(name);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // One byte per letter: seven letters give seven bytes, with ё as B8, and the line ending is
    // written unchanged.
    EXPECT_EQ(raw.readAll(), QByteArray("\xD1\xF7\xB8\xF2\xF7\xE8\xEA\r\n"));
    raw.close();

    // The third argument appends; the later save with false replaces the whole content.
    EXPECT_TRUE(SaveTextToFile(name, "tail", true, true));
    QString text = "stale";
    EXPECT_TRUE(LoadTextFromFile(name, text));
    EXPECT_EQ(text, cyr + "tail");

    EXPECT_TRUE(SaveTextToFile(name, "new", false, true));
    EXPECT_TRUE(LoadTextFromFile(name, text));
    EXPECT_EQ(text, "new");

    // A failed load clears the text, so the caller cannot mistake the earlier content for the
    // file's.
    EXPECT_FALSE(LoadTextFromFile(tmp.filePath("missing"), text));
    EXPECT_TRUE(text.isEmpty());
}

TEST(FileUtils, MakeTempFileName)
{
    const QString a = MakeTempFileName("ovx");
    const QString b = MakeTempFileName("ovx");
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NE(a, b);
    // The file is already created, not just named, which keeps a second call from choosing the
    // same name. Removing it is up to the caller.
    EXPECT_TRUE(QFileInfo(a).isFile());
    EXPECT_TRUE(QFileInfo(a).fileName().startsWith("ovx"));
    QFile::remove(a);
    QFile::remove(b);
}

// A file completed under a temporary name (created 0600) must end as the file
// it replaces was, or as a file created normally, never private by accident.
TEST(FileUtils, ReplaceFileWithKeepsTheReplacedModeOrTheUmaskDefault)
{
    const struct
    {
        unsigned umask;
        int existingMode; // -1: no file to replace
        int expected;
    } cases[] = {
        {022, -1, 0644}, {027, -1, 0640}, {077, -1, 0600}, {0, -1, 0666},
        {022, 0664, 0664}, {0, 0600, 0600}, {077, 0755, 0755}, {022, 0444, 0444},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << "umask " << c.umask << ", existing " << c.existingMode);
        QTemporaryDir tmp;
        const QString target = tmp.filePath("backup.zip");
        const QString completed = tmp.filePath("backup.zip.Ab12Cd");
        if (c.existingMode >= 0) {
            WriteFileBytes(target, "old");
            // chmod is not subject to the umask, so the starting mode is exact whatever umask the
            // test run has.
            ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), mode_t(c.existingMode)), 0);
        }
        WriteFileBytes(completed, "new");
        ASSERT_EQ(::chmod(QFile::encodeName(completed).constData(), 0600), 0);
        // Set only after both files are prepared, and undone at the end of each case.
        const TScopedUmask mask(c.umask);

        ASSERT_TRUE(ReplaceFileWith(completed, target));
        EXPECT_EQ(FileMode(target), c.expected);
        EXPECT_EQ(ReadFileBytes(target), "new");
        EXPECT_FALSE(QFileInfo::exists(completed));
        // A umask can only be read by setting one, so the same value is set again and the previous
        // one comes back.
        const mode_t after = ::umask(c.umask);
        EXPECT_EQ(after, mode_t(c.umask)) << "the umask must be left as it was";
    }
}

TEST(FileUtils, ReplaceFileWithFailsWithoutTouchingTheTarget)
{
    QTemporaryDir tmp;
    const QString target = tmp.filePath("backup.zip");
    WriteFileBytes(target, "old");
    // Without a completed file there is nothing to move into place, so the old content must
    // survive.
    EXPECT_FALSE(ReplaceFileWith(tmp.filePath("missing"), target));
    EXPECT_EQ(ReadFileBytes(target), "old");

    // A folder cannot be renamed over a file.
    ASSERT_TRUE(QDir().mkpath(tmp.filePath("folder")));
    EXPECT_FALSE(ReplaceFileWith(tmp.filePath("folder"), target));
    EXPECT_EQ(ReadFileBytes(target), "old");
}
