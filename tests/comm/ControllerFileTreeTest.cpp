/*
 * Checks how controller folder codes turn into local and remote paths, and how the local mirror
 * tree is made, listed and emptied. The path lookups read the globals MainFormProtocol and
 * Primary, so a test puts its own values there through TScopedGlobal and keeps that guard alive
 * while it calls them. CreateMirrorFolders also writes LocalMirrorDir on the controller, which
 * later local lookups use as their root. Folder tests work on real files in a QTemporaryDir and
 * compare both the return value and what is left on disk.
 */
#include "ControllerFileTree.h"

#include "ControllerConfigRecords.h"
#include "FakeController.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "QtTestPrinters.h"
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The parent folder must exist, since QFile does not create it. A failed ASSERT_TRUE leaves only
// this helper: the test is marked failed but its next lines still run.
void Touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("x");
}

// Both folders are given without a trailing slash, while the expected remote paths have one, so
// the lookup has to add it.
TPrimary PrimaryWith(const QString& version)
{
    TPrimary p;
    p.Configuration = QStringLiteral("/usr/moravel/cfg");
    p.Userware = QStringLiteral("/usr/moravel/userware");
    p.Version = version;
    return p;
}

TEST(ControllerFileTree, LocalPathsFollowTheMirrorFolder)
{
    TTempHome home;
    TScopedGlobal<IMainFormProtocol*> noProtocol(MainFormProtocol, nullptr);
    EXPECT_EQ(GetLocalControllerPath(kFolderAperture), home.Path() + "V730/cfg/sub/aperture/");
    // An unknown code gives the mirror root, not an empty path.
    EXPECT_EQ(GetLocalControllerPath(12345), home.Path() + "V730/");

    FakeController controller;
    TScopedGlobal<IMainFormProtocol*> protocol(MainFormProtocol, &controller);
    EXPECT_EQ(GetLocalControllerPath(kFolderLinks), home.Path() + "V730/cfg/links/") << "empty mirror folder";
    controller.LocalMirrorDir = QStringLiteral("/m/mirror");
    const struct
    {
        int code;
        const char* path;
    } rows[] = {
        {kFolderCfg, "/m/mirror/cfg/"},          {kFolderLinks, "/m/mirror/cfg/links/"},
        {kFolderDevices, "/m/mirror/cfg/devices/"}, {kFolderExports, "/m/mirror/cfg/exports/"},
        {kFolderSrv, "/m/mirror/cfg/srv/"},      {kFolderSub, "/m/mirror/cfg/sub/"},
        {kFolderAperture, "/m/mirror/cfg/sub/aperture/"}, {kFolderLog, "/m/mirror/log/"},
        {kFolderCurTag, "/m/mirror/curTag/"},    {0, "/m/mirror/"},
    };
    // The mirror folder was set without a trailing slash, yet code 0 must give "/m/mirror/" and
    // the other rows exactly one separator.
    for (const auto& row : rows)
        EXPECT_EQ(GetLocalControllerPath(row.code), QString::fromLatin1(row.path)) << row.code;
}

TEST(ControllerFileTree, RemotePathsComeFromPrimary)
{
    TScopedGlobal<TPrimary> primary(Primary, PrimaryWith(QStringLiteral("2.0.2.4.26212")));
    const struct
    {
        int code;
        const char* path;
    } rows[] = {
        {kFolderCfg, "/usr/moravel/cfg/"},
        {kFolderLinks, "/usr/moravel/cfg/links/"},
        {kFolderDevices, "/usr/moravel/cfg/devices/"},
        {kFolderExports, "/usr/moravel/cfg/exports/"},
        {kFolderSrv, "/usr/moravel/cfg/srv/"},
        {kFolderSub, "/usr/moravel/cfg/sub/"},
        {kFolderAperture, "/usr/moravel/cfg/sub/aperture/"},
        {kFolderLog, "/var/local/log/"},
        {kFolderCurTag, "/tmp/"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(GetRemoteControllerPath(row.code), QString::fromLatin1(row.path)) << row.code;

    // Changing the global in place is enough, because the path is worked out on each call. Without
    // the fifth part the version falls below 2.0.2.4.26212, and the log folder moves from
    // /var/local/log/ to the Userware folder.
    Primary.Version = QStringLiteral("2.0.2.4");
    EXPECT_EQ(GetRemoteControllerPath(kFolderLog), "/usr/moravel/userware/");
}

TEST(ControllerFileTree, LogFolderByFirmwareVersion)
{
    // Parts compare as numbers from the left, and 2.0.2.4.26212 is the lowest version here that
    // gives true. So 2.0.3 wins at its third part although it is shorter, and 10.0 beats 2 where a
    // text comparison would not. Reading the bad parts as 0 would turn "2.x.3" into 2.0.3 and
    // "2..2.4.26212" into the limit itself, both true; the expected false means such versions do
    // not qualify.
    const struct
    {
        const char* version;
        bool varLocal;
    } rows[] = {
        {"2.0.2.4.26212", true}, {"2.0.3", true},      {"2.0.2.4.26211", false}, {"2.0.2.4", false},
        {"2.0.2.4.99999.1", true}, {"3", true},        {"1.9.9.9.99999", false}, {"", false},
        {"2..2.4.26212", false},  {"2.x.3", false},    {"10.0", true},
    };
    for (const auto& row : rows) {
        TScopedGlobal<TPrimary> primary(Primary, PrimaryWith(QString::fromLatin1(row.version)));
        EXPECT_EQ(IsLogInVarLocal(), row.varLocal) << row.version;
    }
}

TEST(ControllerFileTree, CreateMirrorFoldersMakesTheTreeAndSetsTheMirror)
{
    QTemporaryDir dir;
    FakeController controller;
    TScopedGlobal<IMainFormProtocol*> protocol(MainFormProtocol, &controller);
    // The parent "deep" does not exist yet, so missing parents must be made too.
    const QString root = dir.filePath(QStringLiteral("deep/V730"));

    ASSERT_TRUE(CreateMirrorFolders(root));
    EXPECT_EQ(controller.LocalMirrorDir, root + '/');
    for (const char* sub : {"network", "data", "cfg/links", "cfg/devices", "cfg/exports", "cfg/srv",
                            "cfg/sub/aperture", "log", "curTag"})
        EXPECT_TRUE(QFileInfo(root + '/' + sub).isDir()) << sub;
    EXPECT_EQ(GetLocalControllerPath(kFolderSrv), root + "/cfg/srv/");
    EXPECT_TRUE(CreateMirrorFolders(root)) << "existing folders are no failure";

    // A file where a folder belongs: that folder fails, the others are still made.
    QTemporaryDir other;
    const QString root2 = other.path() + '/';
    QDir().mkpath(root2 + "cfg");
    Touch(root2 + "cfg/links");
    EXPECT_FALSE(CreateMirrorFolders(root2));
    EXPECT_TRUE(QFileInfo(root2 + "cfg/sub/aperture").isDir());
    EXPECT_TRUE(QFileInfo(root2 + "curTag").isDir());
    // The mirror is set even though the call returned false, and a root that already ends in a
    // slash gets no second one.
    EXPECT_EQ(controller.LocalMirrorDir, root2);
}

TEST(ControllerFileTree, ListFolderFilesMatchesTheMaskAndSkipsFolders)
{
    QTemporaryDir dir;
    for (const char* name : {"b.ini", "A.INI", "noext", "c.txt", ".hidden.ini"})
        Touch(dir.filePath(QString::fromLatin1(name)));
    // A folder whose name fits the mask shows that only files are listed.
    QDir(dir.path()).mkdir(QStringLiteral("sub.ini"));

    // The entry already in the list must survive: names are appended, so callers can collect
    // several folders in one list.
    QStringList names{QStringLiteral("kept")};
    ListFolderFiles(dir.path(), QStringLiteral("*.ini"), names);
    EXPECT_EQ(names, QStringList({"kept", ".hidden.ini", "A.INI", "b.ini"}));

    // An empty mask and *.* both mean every file, including "noext", which has no dot.
    for (const QString& mask : {QString(), QStringLiteral("*.*")}) {
        QStringList all;
        ListFolderFiles(dir.path(), mask, all);
        EXPECT_EQ(all, QStringList({".hidden.ini", "A.INI", "b.ini", "c.txt", "noext"})) << mask.toStdString();
    }
    QStringList none;
    ListFolderFiles(dir.filePath(QStringLiteral("missing")), {}, none);
    EXPECT_TRUE(none.isEmpty());
}

TEST(ControllerFileTree, ClearMirrorEmptiesEveryFolderButKeepsSubFolders)
{
    QTemporaryDir dir;
    FakeController controller;
    TScopedGlobal<IMainFormProtocol*> protocol(MainFormProtocol, &controller);
    const QString root = dir.path() + '/';
    ASSERT_TRUE(CreateMirrorFolders(root));
    for (const char* file : {"top.ini", "network/n", "data/d", "cfg/primary.ini", "cfg/links/list.ini",
                             "cfg/sub/aperture/a.ini", "log/x.log", "curTag/tags.xml"})
        Touch(root + file);
    QDir().mkpath(root + "extra/inner");
    Touch(root + "extra/inner/keep");

    EXPECT_TRUE(ClearMirror(root));
    QStringList left;
    // The empty entry stands for the root itself, which covers top.ini.
    for (const char* folder : {"", "network", "data", "cfg", "cfg/links", "cfg/sub/aperture", "log", "curTag"})
        ListFolderFiles(root + folder, {}, left);
    EXPECT_TRUE(left.isEmpty()) << left.join(',').toStdString();
    EXPECT_TRUE(QFileInfo(root + "cfg/sub/aperture").isDir());
    EXPECT_TRUE(QFileInfo::exists(root + "extra/inner/keep")) << "folders outside the tree are not touched";
}

TEST(ControllerFileTree, ClearMirrorGoesOnPastAFolderThatKeepsAFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root deletes files in a read-only folder";
    QTemporaryDir dir;
    FakeController controller;
    TScopedGlobal<IMainFormProtocol*> protocol(MainFormProtocol, &controller);
    const QString root = dir.path() + '/';
    ASSERT_TRUE(CreateMirrorFolders(root));
    for (const char* file : {"cfg/links/a.ini", "cfg/links/b.ini", "cfg/devices/d.ini", "curTag/tags.xml"})
        Touch(root + file);
    // On Linux a file is kept by its folder's permissions, not its own.
    QFile links(root + "cfg/links");
    const auto permissions = links.permissions();
    // Without write permission the folder can still be listed, but no file in it can be removed.
    ASSERT_TRUE(links.setPermissions(QFile::ReadOwner | QFile::ExeOwner));

    EXPECT_FALSE(ClearMirror(root));
    // Restored before the checks, so that the temporary folder can be deleted whatever they find.
    links.setPermissions(permissions);
    EXPECT_TRUE(QFileInfo::exists(root + "cfg/links/a.ini"));
    EXPECT_TRUE(QFileInfo::exists(root + "cfg/links/b.ini"));
    EXPECT_FALSE(QFileInfo::exists(root + "cfg/devices/d.ini"));
    EXPECT_FALSE(QFileInfo::exists(root + "curTag/tags.xml"));
}

TEST(ControllerFileTree, ClearMirrorClearsNothingWhenAFolderCannotBeMade)
{
    QTemporaryDir dir;
    FakeController controller;
    TScopedGlobal<IMainFormProtocol*> protocol(MainFormProtocol, &controller);
    const QString root = dir.path() + '/';
    // A plain file takes the place of the log folder. As top.ini must survive, the folders have to
    // be made before the first file is deleted.
    Touch(root + "log");
    Touch(root + "top.ini");
    EXPECT_FALSE(ClearMirror(root));
    EXPECT_TRUE(QFileInfo::exists(root + "top.ini"));
}

TEST(ControllerFileTree, ClearFolderFilesStopsAtTheFirstFailure)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root deletes files in a read-only folder";
    QTemporaryDir dir;
    EXPECT_TRUE(ClearFolderFiles(dir.path())) << "an empty folder";
    Touch(dir.filePath(QStringLiteral("a")));
    QFile folder(dir.path());
    const auto permissions = folder.permissions();
    ASSERT_TRUE(folder.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_FALSE(ClearFolderFiles(dir.path()));
    folder.setPermissions(permissions);
    // Once the folder is writable again the same call succeeds, so a failed clearing can simply be
    // repeated.
    EXPECT_TRUE(ClearFolderFiles(dir.path()));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("a"))));
}

} // namespace
