/*
 * Exercises the mapping from remote paths to a local tree, and the list, read, write and remove
 * calls built on it. Each test works on a fresh TQvSlaveFileSystem over the fixture's m_root and
 * compares results with the errno values Linux would give, 0 meaning success. Results come back
 * through output parameters. Escapes through ".." or symbolic links are tried against a real
 * folder beside the tree.
 */
#include "QvSlaveFileSystem.h"

#include "QvSlaveTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <fstream>

namespace fs = std::filesystem;

using namespace QvTest;

namespace {

// The shared tree, and a folder beside it that must stay out of reach.
class QvSlaveFileSystemFixture : public TQvTreeFixture
{
protected:
    // The base class has set m_base by now; the folder is a sibling of the tree, so "/../outside"
    // would reach it if ".." were followed.
    QvSlaveFileSystemFixture() : m_outside(m_base / "outside")
    {
        fs::create_directories(m_outside);
        std::ofstream(m_outside / "secret", std::ios::binary) << "s";
    }

    fs::path m_outside;
};

} // namespace

TEST_F(QvSlaveFileSystemFixture, PathsStayInsideTheTree)
{
    // Three kinds of link: to a folder outside, to an outside target that does not exist, and to a
    // file within the tree. The first two must be refused, the third allowed.
    fs::create_directory_symlink(m_outside, m_root / "out");
    fs::create_symlink(m_outside / "nothing", m_root / "dangling");
    fs::create_symlink(m_root / "dir" / "a.txt", m_root / "inner");
    const TQvSlaveFileSystem files(m_root);
    struct Case
    {
        std::string remote;
        int expected;
        const char* relative; // the local path below the tree
    };
    // A path with ".." is refused even where it would end up inside the tree, and one that does
    // not exist yet still resolves, as a write needs. "/inner" keeps the link's own name. The last
    // remote name is built with an explicit length, since a plain literal would end at the zero
    // inside it.
    const Case cases[] = {
        {"/dir/a.txt", 0, "dir/a.txt"},
        {"dir//./a.txt", 0, "dir/a.txt"},
        {"/", 0, "."},
        {"/dir/new/deeper", 0, "dir/new/deeper"},
        {"/inner", 0, "inner"},
        {"", ENOENT, ""},
        {"/dir/../dir/a.txt", EACCES, ""},
        {"/..", EACCES, ""},
        {"/out/secret", EACCES, ""},
        {"/out/fresh", EACCES, ""},
        {"/dangling", EACCES, ""},
        {std::string("/dir/a\0b", 8), EINVAL, ""},
    };
    for (const Case& c : cases) {
        fs::path local;
        EXPECT_EQ(files.Resolve(c.remote, local), c.expected) << c.remote;
        if (c.expected == 0) {
            // Resolved paths start from the canonical root, so a link in the temporary folder's
            // own path does not upset the comparison. For "/" both paths are equal, which gives
            // ".".
            EXPECT_EQ(local.lexically_relative(fs::canonical(m_root)), fs::path(c.relative)) << c.remote;
        }
    }
    TQvBytes bytes;
    EXPECT_EQ(files.Read("/out/secret", 0, 100, bytes), EACCES);
    EXPECT_EQ(files.Write("/out/fresh", 0, BytesOf("x")), EACCES);
    // An error code alone is not enough: the refused calls must also have left the outside folder
    // unchanged.
    EXPECT_FALSE(fs::exists(m_outside / "fresh"));
    EXPECT_EQ(files.Remove("/../outside/secret"), EACCES);
    EXPECT_TRUE(fs::exists(m_outside / "secret"));
}

TEST_F(QvSlaveFileSystemFixture, ListsSortedWithoutDotEntries)
{
    const TQvSlaveFileSystem files(m_root);
    // A fixed time lets the entry be compared with exact Unix seconds.
    fs::last_write_time(m_root / "dir" / "a.txt", fs::file_time_type::clock::from_sys(
                                                      std::chrono::sys_seconds(std::chrono::seconds(1700000000))));
    std::vector<TQvDirEntry> entries;
    ASSERT_EQ(files.List("/dir", entries), 0);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "a.txt");
    EXPECT_EQ(entries[1].name, "b.bin");
    EXPECT_EQ(entries[2].name, "sub");
    EXPECT_EQ(entries[0].mode & 0xF000, 0x8000u);
    EXPECT_EQ(entries[2].mode & 0xF000, 0x4000u);
    EXPECT_EQ(entries[0].size, 6u);
    EXPECT_EQ(entries[1].size, 3000u);
    EXPECT_EQ(entries[0].time, 1700000000u);
    EXPECT_EQ(entries[0].uid, uint32_t(getuid()));

    // The vector still holds three entries from the call before, so an empty result shows that
    // List replaces its content.
    ASSERT_EQ(files.List("/dir/sub/", entries), 0);
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(files.List("/missing", entries), ENOENT);
    EXPECT_EQ(files.List("/dir/a.txt", entries), ENOTDIR);
}

TEST_F(QvSlaveFileSystemFixture, ReadsWholeFilesAndRanges)
{
    const TQvSlaveFileSystem files(m_root);
    TQvBytes bytes;
    ASSERT_EQ(files.Read("/dir/a.txt", 0, UINT64_MAX, bytes), 0);
    EXPECT_EQ(bytes, BytesOf("hello\n"));
    ASSERT_EQ(files.Read("/dir/a.txt", 1, 3, bytes), 0);
    EXPECT_EQ(bytes, BytesOf("ell"));
    // Offset 6 is the end of the six-byte file: an empty success, not an error.
    ASSERT_EQ(files.Read("/dir/a.txt", 6, 3, bytes), 0);
    EXPECT_TRUE(bytes.empty());
    // Offset plus length would overflow 64 bits here; the read must still come out empty.
    ASSERT_EQ(files.Read("/dir/a.txt", UINT64_MAX, UINT64_MAX, bytes), 0);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(files.Read("/dir/none.txt", 0, 1, bytes), ENOENT);
    EXPECT_EQ(files.Read("/dir/sub", 0, 1, bytes), EISDIR);
    // A file used as a folder gives ENOTDIR, not ENOENT.
    EXPECT_EQ(files.Read("/dir/a.txt/x", 0, 1, bytes), ENOTDIR);
}

TEST_F(QvSlaveFileSystemFixture, WritesAndRemovesAsLinuxDoes)
{
    const TQvSlaveFileSystem files(m_root);
    ASSERT_EQ(files.Write("/dir/new.txt", 0, BytesOf("abcdef")), 0);
    EXPECT_EQ(FileText("dir/new.txt"), "abcdef");
    // Writing at offset 0 replaces the file: nothing of "abcdef" is left behind "xy".
    ASSERT_EQ(files.Write("/dir/new.txt", 0, BytesOf("xy")), 0);
    EXPECT_EQ(FileText("dir/new.txt"), "xy");
    // A later offset keeps what lies before it, so the 'x' stays and "ZZ" follows.
    ASSERT_EQ(files.Write("/dir/new.txt", 1, BytesOf("ZZ")), 0);
    EXPECT_EQ(FileText("dir/new.txt"), "xZZ");
    ASSERT_EQ(files.Write("/dir/empty.txt", 0, {}), 0);
    EXPECT_TRUE(fs::exists(m_root / "dir" / "empty.txt"));
    // Missing parent folders are not created.
    EXPECT_EQ(files.Write("/nofolder/x.txt", 0, BytesOf("x")), ENOENT);
    EXPECT_EQ(files.Write("/dir/sub", 0, BytesOf("x")), EISDIR);

    EXPECT_EQ(files.Remove("/dir/new.txt"), 0);
    EXPECT_FALSE(fs::exists(m_root / "dir" / "new.txt"));
    EXPECT_EQ(files.Remove("/dir/new.txt"), ENOENT);
    // Remove takes files, not folders, even empty ones.
    EXPECT_EQ(files.Remove("/dir/sub"), EISDIR);
    EXPECT_TRUE(fs::is_directory(m_root / "dir" / "sub"));
}
