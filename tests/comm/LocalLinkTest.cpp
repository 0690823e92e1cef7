/*
 * Checks the link that serves a configuration archive on disk in place of a controller. The link
 * unpacks the archive into a temporary folder, file operations work on that folder, and Commit
 * packs it back over the original. Archives are made and read back with Python, and the tests
 * compare contents, return codes, messages and what is left in the folders. The last fixture calls
 * UnpackConfigArchive directly with archives that must be refused.
 */
#include "ConfigArchive.h"
#include "Cp1251.h"
#include "FSFileList.h"
#include "FileListNames.h"
#include "LinkFactory.h"
#include "LocalLink.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "ToolProcess.h"
#include "V730Exception.h"
#include "V730IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Taken from the environment of the test run; if the variable is unset the result is empty, and
// the script and template paths built from it no longer point into the source tree.
QString sourceDir()
{
    return QString::fromLocal8Bit(qgetenv("OVX_TEST_SOURCE_DIR"));
}

struct TZipEntry
{
    QString Name;
    QString Data;
    // Makes the entry a symbolic link, with Data as its target.
    bool Link = false;
    // Stores the name in Windows-1251 rather than UTF-8.
    bool Cp1251 = false;
};

// An archive made by Python's zipfile, so that what we read was not written
// by us.
void MakeZip(const QString& path, const std::vector<TZipEntry>& entries, const QString& comment = {})
{
    QJsonArray list;
    for (const TZipEntry& e : entries)
        list.append(QJsonObject{{"name", e.Name}, {"data", e.Data}, {"link", e.Link}, {"cp1251", e.Cp1251}});
    const QJsonObject plan{{"path", path}, {"comment", comment}, {"entries", list}};
    RunTool(QStringLiteral("/usr/bin/python3"), {sourceDir() + QStringLiteral("/data/make_zip.py")},
            QJsonDocument(plan).toJson());
}

// name -> content of every entry, as Python reads it (UTF-8 flag honoured).
QString ZipListing(const QString& path)
{
    // Prints the archive comment on the first line, then the entries sorted by name. An archive
    // without a comment therefore starts with an empty line, and a folder entry shows as its name
    // with nothing after the equals sign.
    const QByteArray script =
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "print(z.comment.decode('ascii'))\n"
        "for i in sorted(z.infolist(), key=lambda i: i.filename):\n"
        "    print(i.filename + '=' + z.read(i).decode('utf-8'))\n";
    return QString::fromUtf8(RunTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"),
                                     QString::fromUtf8(script), path}, {}));
}

QStringList FolderContent(const QString& folder)
{
    // Hidden and system entries are included so that leftovers of any kind show up in the
    // comparison.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// Catches just the program's own exception type; another exception escapes and fails the test
// instead of passing as a message.
std::string Message(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EVX730Excetion& e) {
        return e.Message().toStdString();
    }
    return "<no exception>";
}

class LocalLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The empty configurations must be in place before a link for a new file is made, because
        // such a link starts from them. Creating the Local subfolder also creates the install
        // folder the copies go into.
        const QString installFolder = m_home.Path() + QStringLiteral("V730Config/");
        ASSERT_TRUE(QDir().mkpath(installFolder + QStringLiteral("Local")));
        for (const QString& name : {QStringLiteral("empty.vx730cfg"), QStringLiteral("empty.zrvcfg")})
            ASSERT_TRUE(QFile::copy(sourceDir() + QStringLiteral("/../../data/") + name, installFolder + name));
    }

    QString Path(const QString& name) const { return m_work.filePath(name); }
    // The trailing slash matters: the link's file methods are given the local folder and the file
    // name separately.
    QString LocalFolder() const { return m_work.path() + u'/'; }

    TTempHome m_home;
    QTemporaryDir m_work;
};

TEST_F(LocalLinkTest, MadeUpDescriptorFilesWhateverTheArchiveHolds)
{
    // The stored primary.ini and start.ini carry a marker text, so returning either from the
    // archive would be noticed.
    MakeZip(Path("c.vx730cfg"), {{"primary.ini", "stored"}, {"start.ini", "stored"}, {"$cfg$/list.ini", "L"}});
    TLocalLink link(Path("c.vx730cfg"));

    // Encoded as Windows-1251 with CRLF line ends and none after the last line; the comparison is
    // byte for byte.
    const QByteArray descriptor = Encode1251(QStringLiteral(
        "[Main]\r\nId = 1\r\nName = Интеллектуальный контроллер VX730\r\nSoftwareType = VX730\r\n"
        "HardwareType = -\r\nHardwareModel = -\r\n[Path]\r\nUserware = $userware$\r\nConfiguration = $cfg$\r\n"
        "Storage = $store$\r\nCommand = $tmp$\r\n[Version]\r\nVersion = -\r\nDate = -"));
    EXPECT_EQ(link.GetFile(LocalFolder(), "/usr/moravel/", "primary.ini", false), 0);
    EXPECT_EQ(ReadFileBytes(Path("primary.ini")), descriptor);
    EXPECT_EQ(link.GetFile(LocalFolder(), "/", "start.ini", false), 0);
    EXPECT_EQ(ReadFileBytes(Path("start.ini")), QByteArray());
    // Other names come from the archive as stored.
    EXPECT_EQ(link.GetFile(LocalFolder(), "/$cfg$/", "list.ini", true), 0);
    EXPECT_EQ(ReadFileBytes(Path("list.ini")), "L");

    // Called twice because the first check looks at the exception type and the second at its text.
    EXPECT_THROW(link.GetFile(LocalFolder(), "/$cfg$/", "missing.ini", false), EVX730FileNotExistsExcetion);
    EXPECT_EQ(Message([&] { link.GetFile(LocalFolder(), "/$cfg$/", "missing.ini", false); }), "Файл не найден.");
}

TEST_F(LocalLinkTest, ListingHidesInfoFileAndMarksFolders)
{
    MakeZip(Path("c.vx730cfg"), {{"$cfg$/$info$.ini", "i"}, {"$cfg$/a.ini", "abc"}, {"$cfg$/sub/", ""}});
    TLocalLink link(Path("c.vx730cfg"));

    TFileList list(true);
    EXPECT_EQ(link.GetFileList("/$cfg$/", list, false), 0);
    EXPECT_EQ(FileListNames(list), QStringList({"a.ini", "sub"}));
    EXPECT_EQ(list.FindByName("a.ini")->Size, 3);
    EXPECT_TRUE(FileInfoIsFolder(*list.FindByName("sub")));
    EXPECT_FALSE(FileInfoIsFolder(*list.FindByName("a.ini")));

    TFileList missing(true);
    // A folder that does not exist is not an error for listing: the call succeeds and the list
    // stays empty. Reading a missing file, by contrast, throws.
    EXPECT_EQ(link.GetFileList("/nowhere/", missing, false), 0);
    EXPECT_EQ(missing.GetCount(), 0);
}

TEST_F(LocalLinkTest, SentFileInNewFolderIsCommittedWithComment)
{
    MakeZip(Path("c.vx730cfg"), {{"$cfg$/old.ini", "old"}});
    {
        // The inner scope destroys the link, so that what is checked afterwards comes from the
        // archive and not from its temporary folder.
        TLocalLink link(Path("c.vx730cfg"));
        WriteFileBytes(Path("new.ini"), "новое");
        EXPECT_EQ(link.SendFile(LocalFolder(), "/$cfg$/fresh/", "new.ini", false), 0);
        EXPECT_EQ(link.Commit(), 0);
        EXPECT_EQ(link.DeleteFile("/$cfg$/old.ini", false), 0);
        // The file is already gone from the temporary folder, which is reported by -2 rather than
        // by an exception.
        EXPECT_EQ(link.DeleteFile("/$cfg$/old.ini", false), -2);
        EXPECT_EQ(link.Commit(), 0);
    }
    // No intermediate .zip may remain beside the configuration after a successful commit.
    EXPECT_EQ(FolderContent(m_work.path()), QStringList({"c.vx730cfg", "new.ini"}));
    // Folders get entries of their own, including the one SendFile created.
    EXPECT_EQ(ZipListing(Path("c.vx730cfg")),
              "VX730 Configuration File\n$cfg$/=\n$cfg$/fresh/=\n$cfg$/fresh/new.ini=новое\n");

    TLocalLink reopened(Path("c.vx730cfg"));
    // Without this the check below could pass on the copy written at the start of the test.
    QFile::remove(Path("new.ini"));
    // The remote folder is given with no leading or closing slash and with a doubled one inside;
    // it must still name the same folder.
    EXPECT_EQ(reopened.GetFile(LocalFolder(), "$cfg$//fresh", "new.ini", false), 0);
    EXPECT_EQ(ReadFileBytes(Path("new.ini")), "новое");
}

TEST_F(LocalLinkTest, NewFileStartsFromTemplateOfItsExtension)
{
    // No template for .other was installed, yet it lists the same four folders as the two known
    // extensions.
    for (const QString& name : {QStringLiteral("n.zrvcfg"), QStringLiteral("n.vx730cfg"), QStringLiteral("n.other")}) {
        SCOPED_TRACE(name.toStdString());
        TLocalLink link(Path(name));
        TFileList list(true);
        link.GetFileList("/", list, false);
        EXPECT_EQ(FileListNames(list), QStringList({"$cfg$", "$store$", "$tmp$", "$userware$"}));
        // Opening a link for a new name creates nothing on disk; the file appears with Commit.
        EXPECT_FALSE(QFile::exists(Path(name)));
        EXPECT_EQ(link.Commit(), 0);
        EXPECT_TRUE(ZipListing(Path(name)).startsWith("VX730 Configuration File\n$cfg$/=\n"));
    }
}

TEST_F(LocalLinkTest, EmptyFolderStillPacksArchiveWithComment)
{
    MakeZip(Path("c.vx730cfg"), {{"only.ini", "x"}});
    TLocalLink link(Path("c.vx730cfg"));
    // Leaves the temporary folder with nothing to pack, which still has to produce a readable
    // archive.
    EXPECT_EQ(link.DeleteFile("/only.ini", false), 0);
    EXPECT_EQ(link.Commit(), 0);
    EXPECT_EQ(ZipListing(Path("c.vx730cfg")), "VX730 Configuration File\n");
    // A second reader confirms that the comment is stored where zip tools look for it.
    EXPECT_TRUE(RunTool("/usr/bin/unzip", {"-z", Path("c.vx730cfg")}, {}).contains("VX730 Configuration File"));
}

TEST_F(LocalLinkTest, FailedPackLeavesPreviousFile)
{
    MakeZip(Path("c.vx730cfg"), {{"a.ini", "before"}});
    const QByteArray before = ReadFileBytes(Path("c.vx730cfg"));
    TLocalLink link(Path("c.vx730cfg"));
    WriteFileBytes(Path("a.ini"), "after");
    link.SendFile(LocalFolder(), "/", "a.ini", false);
    // The new archive cannot be written where a folder stands.
    ASSERT_TRUE(QDir().mkpath(Path("c.vx730cfg.zip/blocker")));
    EXPECT_EQ(link.Commit(), -7);
    // The old configuration must be untouched to the byte, not just still readable.
    EXPECT_EQ(ReadFileBytes(Path("c.vx730cfg")), before);
}

// An earlier run left its archive beside the file; this run's write fails
// (a socket in the folder cannot be read, whoever runs the test): the commit
// fails, and neither the stale archive nor a half-written one takes the
// configuration's place.
TEST_F(LocalLinkTest, FailedPackBesideAnOldArchiveKeepsTheConfiguration)
{
    MakeZip(Path("c.vx730cfg"), {{"a.ini", "before"}});
    // A well-formed archive, so putting it in place by mistake would give a configuration that
    // opens normally; the differing content reveals the swap.
    MakeZip(Path("c.vx730cfg.zip"), {{"a.ini", "from an earlier run"}});
    const QByteArray before = ReadFileBytes(Path("c.vx730cfg"));
    TLocalLink link(Path("c.vx730cfg"));
    WriteFileBytes(Path("a.ini"), "after");
    ASSERT_EQ(link.SendFile(LocalFolder(), "/", "a.ini", false), 0);
    // Binding leaves the socket's entry in the folder after the Python process has ended. Unix
    // socket paths are limited to about a hundred bytes, so the temporary folder's path has to
    // stay short.
    RunTool(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QStringLiteral("import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])"),
             link.GetTempFolder() + QStringLiteral("/unreadable")},
            {});
    ASSERT_TRUE(QFileInfo::exists(link.GetTempFolder() + QStringLiteral("/unreadable")));
    EXPECT_EQ(link.Commit(), -7);
    EXPECT_EQ(ReadFileBytes(Path("c.vx730cfg")), before);
    // The empty first line shows that the archive still has no comment, so this is the original
    // and not a repacked one.
    EXPECT_EQ(ZipListing(Path("c.vx730cfg")), "\na.ini=before\n");
}

TEST_F(LocalLinkTest, CommitKeepsTheModeOfTheReplacedFileOrGivesANewFileTheUmaskDefault)
{
    // Fixes the default for new files: 0666 without 022 is 0644.
    const TScopedUmask mask(022);
    MakeZip(Path("c.vx730cfg"), {{"a.ini", "before"}});
    // Mode 0640 differs from the 0644 the umask would give, so the check below can tell a kept
    // mode from a fresh one.
    ASSERT_TRUE(QFile::setPermissions(Path("c.vx730cfg"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                              | QFileDevice::ReadGroup));
    TLocalLink existing(Path("c.vx730cfg"));
    // A commit with no changes still rewrites the file, as the added comment shows; otherwise the
    // kept mode would prove nothing.
    EXPECT_EQ(existing.Commit(), 0);
    EXPECT_EQ(FileMode(Path("c.vx730cfg")), 0640);
    EXPECT_EQ(ZipListing(Path("c.vx730cfg")), "VX730 Configuration File\na.ini=before\n");

    TLocalLink fresh(Path("n.vx730cfg"));
    EXPECT_EQ(fresh.Commit(), 0);
    EXPECT_EQ(FileMode(Path("n.vx730cfg")), 0644);
}

TEST_F(LocalLinkTest, NamesInBothEncodingsRoundTrip)
{
    // One name is stored in Windows-1251 and the other in UTF-8. After the commit Python reads
    // both correctly, so the repacked archive holds them in a form that readers decode without
    // knowing the code page.
    MakeZip(Path("c.vx730cfg"), {{"Отчёт.ini", "1", false, true}, {"Журнал.ini", "2"}});
    TLocalLink link(Path("c.vx730cfg"));
    TFileList list(true);
    link.GetFileList("/", list, false);
    EXPECT_EQ(FileListNames(list), QStringList({"Журнал.ini", "Отчёт.ini"}));
    EXPECT_EQ(link.Commit(), 0);
    EXPECT_EQ(ZipListing(Path("c.vx730cfg")), "VX730 Configuration File\nЖурнал.ini=2\nОтчёт.ini=1\n");
}

TEST_F(LocalLinkTest, ControllerOnlyOperationsAreRefused)
{
    MakeZip(Path("c.vx730cfg"), {{"a.ini", ""}});
    TLocalLink link(Path("c.vx730cfg"));
    const std::string refused = "Функция не поддерживается для локальной конфигурации!";
    TDateTime time;
    qint32 delta = 0;
    TV730TSState state{};
    QString answer;
    // Each of these must throw the same message. They run through lambdas so that Message can
    // catch the exception, and the index in the failure text tells which one misbehaved.
    const std::vector<std::function<void()>> operations = {
        [&] { link.ChangeAuthParams("a", "b", "c", "d"); },
        [&] { link.CallPlugin("q", answer, 0, false); },
        [&] { link.ReadControllerSettings(); },
        [&] { link.GetArchive("x"); },
        [&] { link.GetDateTime(time); },
        [&] { link.SetDateTime(true, time); },
        [&] { link.ReadConfiguration(); },
        [&] { link.WriteConfiguration(); },
        [&] { link.GetTimeCorrection(delta); },
        [&] { link.SetTimeCorrection(1); },
        [&] { link.GetTSState(state); },
    };
    for (size_t i = 0; i < operations.size(); ++i)
        EXPECT_EQ(Message(operations[i]), refused) << "operation " << i;
    TV730IniFile attributes(QString{});
    // Tunnel refuses with return code 130 and does not throw, so it stays out of the table above.
    EXPECT_EQ(link.Tunnel(attributes), 130);
}

// The descriptor's command folder is where the controller's software picks
// up commands: without it a file sent there would only land in the archive.
TEST_F(LocalLinkTest, FilesForTheCommandFolderAreRefusedAndTheArchiveKeepsItsEntries)
{
    MakeZip(Path("c.vx730cfg"), {{"$cfg$/a.ini", "a"}});
    TLocalLink link(Path("c.vx730cfg"));
    WriteFileBytes(Path("console_file.txt"), "RebootOS\r\nEND;");
    // The check has to hold however the folder is spelled: without a leading or closing slash,
    // with backslashes, with a doubled slash, and for subfolders.
    for (const char* folder : {"$tmp$/", "/$tmp$", "\\$tmp$\\RaRaV\\", "$tmp$//PlcStat/"}) {
        EXPECT_EQ(Message([&] { link.SendFile(LocalFolder(), folder, "console_file.txt", false); }),
                  "Функция не поддерживается для локальной конфигурации!")
            << folder;
    }
    // Committing after the refusals shows that none of them left a file or folder behind in the
    // temporary folder.
    EXPECT_EQ(link.Commit(), 0);
    EXPECT_EQ(ZipListing(Path("c.vx730cfg")), "VX730 Configuration File\n$cfg$/=\n$cfg$/a.ini=a\n");
    // A folder only named like it is the configuration's own.
    EXPECT_EQ(link.SendFile(LocalFolder(), "/$cfg$/$tmp$/", "console_file.txt", false), 0);
    // The match is on the whole first path component, so a longer name that begins with it is
    // accepted.
    EXPECT_EQ(link.SendFile(LocalFolder(), "/$tmp$x/", "console_file.txt", false), 0);
}

TEST_F(LocalLinkTest, MapPathKeepsInsideFolder)
{
    MakeZip(Path("c.vx730cfg"), {{"a.ini", ""}});
    TLocalLink link(Path("c.vx730cfg"));
    const QString folder = link.GetTempFolder();
    // An empty file name means the path ends in a slash, which the concatenations below rely on.
    EXPECT_TRUE(QFileInfo(folder).fileName().isEmpty());
    EXPECT_TRUE(QDir(folder).dirName().startsWith("usf"));
    // Leading, doubled and closing slashes vanish and backslashes count as separators, so
    // "//a///b//" and "\a\b\" both map to a/b under the folder.
    const struct
    {
        QString path;
        QString mapped;
    } good[] = {
        {"/usr/moravel/cfg/list.ini", "usr/moravel/cfg/list.ini"},
        {"//a///b//", "a/b"},
        {"\\a\\b\\", "a/b"},
    };
    for (const auto& c : good)
        EXPECT_EQ(link.MapPath(c.path), folder + c.mapped) << c.path.toStdString();
    // The root maps to the folder itself without its closing slash.
    EXPECT_EQ(link.MapPath("/"), folder.chopped(1));
    // A climb above the root, a network share and an embedded NUL are refused instead of being
    // cleaned up. The system's file calls would cut a name off at the NUL and so open a different
    // path from the one checked.
    for (const QString& bad : {QStringLiteral("/a/../../etc"), QStringLiteral("\\\\server\\share"),
                              QStringLiteral("/a") + QChar(0) + QStringLiteral("b")})
        EXPECT_TRUE(Message([&] { link.MapPath(bad); }).starts_with("Недопустимый путь к файлу: ")) << bad.toStdString();
}

TEST_F(LocalLinkTest, FactoryMakesLocalLinkForLocalMode)
{
    MakeZip(Path("c.vx730cfg"), {{"a.ini", "x"}});
    TLinkFactory factory;
    // The factory has to be told about the local link before Make is asked for one.
    RegisterLocalLink(factory);
    TLinkChoice choice;
    choice.LocalMode = true;
    choice.LocalConfigFile = Path("c.vx730cfg");
    EXPECT_NE(std::dynamic_pointer_cast<TLocalLink>(factory.Make(choice)), nullptr);
}

TEST_F(LocalLinkTest, TemporaryFolderGoesWithLink)
{
    MakeZip(Path("c.vx730cfg"), {{"a/b.ini", "x"}});
    QString folder;
    {
        TLocalLink link(Path("c.vx730cfg"));
        folder = link.GetTempFolder();
        // The constructor has already unpacked the archive, subfolders included; no call is needed
        // first.
        EXPECT_TRUE(QFile::exists(folder + "a/b.ini"));
    }
    // The link owns its temporary folder and its destructor removes it, so a path from
    // GetTempFolder must not be used after the link is gone.
    EXPECT_FALSE(QFileInfo::exists(folder));
}

class HostileArchiveTest : public ::testing::Test
{
protected:
    QTemporaryDir m_dir;
};

TEST_F(HostileArchiveTest, EntryLeavingFolderRefusesWholeArchive)
{
    // An absolute path inside the test's own folder: if the entry were written there, the listing
    // of that folder below would show it.
    const QString outside = m_dir.filePath("outside");
    const struct
    {
        TZipEntry entry;
    } cases[] = {
        {{"../x", "evil"}},
        {{"a/../../x", "evil"}},
        {{"..\\x", "evil"}},
        {{outside, "evil"}},
        {{"C:/x", "evil"}},
        {{"link", "/etc", true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.Name.toStdString());
        const QString archive = m_dir.filePath("hostile.zip");
        // Two levels deep, so that "../x" and "a/../../x" would both land in t, where the check
        // can see them.
        const QString target = m_dir.filePath("t/inner/");
        ASSERT_TRUE(QDir().mkpath(target));
        // The harmless entry comes first. An unpacker that checked names while extracting would
        // leave good.ini behind, so the empty target shows that the names are checked before
        // anything is written.
        MakeZip(archive, {{"good.ini", "g"}, c.entry});
        EXPECT_EQ(Message([&] { UnpackConfigArchive(archive, target); }),
                  ("Недопустимый путь к файлу: \"" + c.entry.Name + "\"").toStdString());
        EXPECT_EQ(FolderContent(target), QStringList());
        EXPECT_EQ(FolderContent(m_dir.filePath("t")), QStringList({"inner"}));
        EXPECT_EQ(FolderContent(m_dir.path()), QStringList({"hostile.zip", "t"}));
        // Gives the next case an empty target again.
        QDir(m_dir.filePath("t")).removeRecursively();
    }
}

TEST_F(HostileArchiveTest, UnreadableArchiveNamesItsPath)
{
    const QString target = m_dir.filePath("t/");
    QDir().mkpath(target);
    const QString missing = m_dir.filePath("missing.vx730cfg");
    const QString garbage = m_dir.filePath("garbage.vx730cfg");
    // Starts with the signature of a zip entry but has no directory behind it, so looking at the
    // first bytes alone would not be enough to refuse it.
    WriteFileBytes(garbage, "PK\x03\x04 not really a zip");
    // A missing file and an unreadable one give the same message, which names the path as the
    // caller passed it.
    for (const QString& path : {missing, garbage})
        EXPECT_EQ(Message([&] { UnpackConfigArchive(path, target); }),
                  ("Не удалось открыть файл " + path + "!").toStdString());
    EXPECT_FALSE(QFile::exists(garbage + ".zip"));
}

} // namespace
