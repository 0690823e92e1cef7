/*
 * Checks how TV730Config packs a controller's configuration into a zip archive. The fixture fills
 * the fake controller with a descriptor and files, StoreToArchive downloads what belongs in a
 * backup, and the tests read the result back with unzip. The class in the descriptor decides which
 * folders and files are taken. Other tests make a download fail or a listing return a bad name,
 * and check that an earlier archive survives and that no half-made file stays beside it.
 */
#include "FSFileList.h"
#include "ForwardingProtocol.h"
#include "QtTestPrinters.h"
#include "TestFiles.h"
#include "ToolProcess.h"
#include "TypedModelTestSupport.h"
#include "V730Config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// A controller with a descriptor, a configuration tree, radio-network storage
// and a PPP folder, each holding files that a backup must leave out.
class V730ConfigArchive : public TypedModelTest
{
protected:
    V730ConfigArchive() { UseClass("VX730"); }

    // Writes the descriptor that names the class and the configuration and storage folders. A
    // second call overwrites the first, which is how a test changes the class before it makes a
    // backup.
    void UseClass(const QString& softwareType)
    {
        PutControllerText("/usr/moravel/primary.ini",
                          "[Main]\r\nSoftwareType=" + softwareType
                              + "\r\n[Path]\r\nConfiguration=/usr/moravel/cfg\r\nStorage=/usr/moravel/store\r\n"
                                "[Version]\r\nVersion=2.0.2.4\r\n");
    }
    void PutTree()
    {
        // The bytes of each file spell its own path, so a file that lands under the wrong entry
        // can be noticed. Wanted and unwanted files share folders, for example devices/list.ini
        // and devices/types.ini.
        for (const char* path : {"/usr/moravel/cfg/devices/list.ini", "/usr/moravel/cfg/devices/cfg/self.ini",
                                 "/usr/moravel/cfg/sub/start.ini", "/usr/moravel/cfg/version.ini",
                                 "/usr/moravel/cfg/versionm.ini", "/usr/moravel/cfg/devices/types.ini",
                                 "/usr/moravel/cfg/devices/meter.mdl", "/usr/moravel/cfg/a.mdlx",
                                 "/usr/moravel/cfg/Modules.ini", "/usr/moravel/cfg/comports.ini",
                                 "/usr/moravel/cfg/netadapters.ini", "/usr/moravel/store/RaRaV/net.xml",
                                 "/usr/moravel/store/other.xml", "/etc/ppp/options", "/etc/ppp/peers/gprs",
                                 "/etc/ppp/resolv.conf"})
            controller.PutFile(path, QByteArray("bytes of ") + path);
        controller.MakeFolder("/usr/moravel/cfg/empty");
    }
    // The file entries of the archive, as unzip lists them.
    QStringList FileEntries(const QString& archive)
    {
        QStringList entries = QString::fromUtf8(RunTool("unzip", {"-Z1", archive}, {})).split('\n', Qt::SkipEmptyParts);
        // unzip lists folders with a trailing slash; they are dropped, and sorting makes the
        // result independent of the packing order.
        entries.removeIf([](const QString& entry) { return entry.endsWith('/'); });
        entries.sort();
        return entries;
    }
    QString ArchivePath(const QString& name = "backup.vx730") const { return out.filePath(name); }

    QTemporaryDir out;
    // Stands before config, so the mode is already remote when config is built and is put back
    // only after config is gone.
    TScopedGlobal<bool> remote{LocalConfigMode, false};
    TV730Config config;
};

TEST_F(V730ConfigArchive, ABackupHoldsTheDescriptorTheTreesAndTheMarkerWithoutTheSkippedFiles)
{
    PutTree();
    ASSERT_TRUE(config.StoreToArchive(ArchivePath()));

    // Two folders get placeholder names: /usr/moravel/cfg/devices/list.ini becomes
    // $cfg$/devices/list.ini and the storage goes below $store$, while /etc/ppp keeps its path. Of
    // the storage only RaRaV is taken; other.xml stays out.
    EXPECT_EQ(FileEntries(ArchivePath()),
              QStringList({"$cfg$/Modules.ini", "$cfg$/comports.ini", "$cfg$/devices/cfg/self.ini",
                           "$cfg$/devices/list.ini", "$cfg$/sub/start.ini", "$info$.ini", "$store$/RaRaV/net.xml",
                           "etc/ppp/options", "etc/ppp/peers/gprs", "usr/moravel/primary.old"}));
    EXPECT_EQ(RunTool("unzip", {"-p", ArchivePath(), "$info$.ini"}, {}),
              QByteArray("[Main]\r\nTarget=VX730\r\nVersion=1"));
    EXPECT_EQ(RunTool("unzip", {"-p", ArchivePath(), "usr/moravel/primary.old"}, {}),
              controller.FileBytes("/usr/moravel/primary.ini"));
    EXPECT_EQ(RunTool("unzip", {"-p", ArchivePath(), "$cfg$/devices/cfg/self.ini"}, {}),
              QByteArray("bytes of /usr/moravel/cfg/devices/cfg/self.ini"));
    EXPECT_TRUE(config.GetInfo()); // the root still serves after the temporary folder went
}

TEST_F(V730ConfigArchive, AZrvBackupHasNoStorageNoPppAndSkipsItsOwnList)
{
    UseClass("ZRV");
    PutTree();
    ASSERT_TRUE(config.StoreToArchive(ArchivePath()));
    // Besides the storage and PPP folders, Modules.ini and comports.ini are absent here, though
    // the VX730 backup above holds them.
    EXPECT_EQ(FileEntries(ArchivePath()),
              QStringList({"$cfg$/devices/cfg/self.ini", "$cfg$/devices/list.ini", "$cfg$/sub/start.ini",
                           "$info$.ini", "usr/moravel/primary.old"}));
}

TEST_F(V730ConfigArchive, MissingRadioStorageIsNoFailure)
{
    controller.PutFile("/usr/moravel/cfg/devices/list.ini", "x");
    controller.PutFile("/etc/ppp/options", "x");
    ASSERT_TRUE(config.StoreToArchive(ArchivePath()));
    EXPECT_EQ(FileEntries(ArchivePath()),
              QStringList({"$cfg$/devices/list.ini", "$info$.ini", "etc/ppp/options", "usr/moravel/primary.old"}));
}

TEST_F(V730ConfigArchive, AFailedBackupKeepsTheOldFileAndLeavesNothingBeside)
{
    PutTree();
    QFile old(ArchivePath());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier backup");
    old.close();
    // Asked for before a failure is armed, so that a first read of the class cannot use it up.
    config.GetInfo()->GetVXType();

    // Two ways to fail: a refused download makes StoreToArchive return false, a thrown error
    // passes through to the caller with its text.
    controller.RefuseNext(FakeController::Op::GetFile);
    EXPECT_FALSE(config.StoreToArchive(ArchivePath()));
    controller.FailNext(FakeController::Op::GetFile, EVX730Excetion("Ошибка связи"));
    EXPECT_EQ(FailureOf([&] { config.StoreToArchive(ArchivePath()); }), QStringLiteral("Ошибка связи"));

    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("earlier backup"));
    // The exact list of files proves that neither attempt left a temporary file in the target
    // folder.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{"backup.vx730"});

    ASSERT_TRUE(config.StoreToArchive(ArchivePath()));
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{"backup.vx730"});
    EXPECT_TRUE(FileEntries(ArchivePath()).contains("$info$.ini"));
}

// The backup is completed in a private temporary file; the finished file must
// still be readable as a normally created one, or as the file it replaced.
TEST_F(V730ConfigArchive, ABackupTakesTheModeOfANewFileOrOfTheFileItReplaces)
{
    PutTree();
    // A fixed mask makes the first mode predictable: 0666 without 022 is 0644.
    const TScopedUmask mask(022);
    ASSERT_TRUE(config.StoreToArchive(ArchivePath()));
    EXPECT_EQ(FileMode(ArchivePath()), 0644);

    // 0640 differs from what the mask would give a new file, so the next backup can show it only
    // by taking over the old mode.
    ASSERT_TRUE(QFile::setPermissions(ArchivePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                         | QFileDevice::ReadGroup));
    ASSERT_TRUE(config.StoreToArchive(ArchivePath()));
    EXPECT_EQ(FileMode(ArchivePath()), 0640);
    EXPECT_TRUE(FileEntries(ArchivePath()).contains("$info$.ini"));
}

TEST_F(V730ConfigArchive, AListedNameThatIsNoPlainEntryStopsTheBackup)
{
    // A controller cannot list "..": a listing that does is refused before
    // anything is written outside the backup's folder.
    class TDotDotProtocol final : public TForwardingProtocol
    {
    public:
        using TForwardingProtocol::TForwardingProtocol;
        bool GetFileList(const QString& remoteFolder, TFileList& list, bool quiet) override
        {
            const bool ok = TForwardingProtocol::GetFileList(remoteFolder, list, quiet);
            if (remoteFolder == "/usr/moravel/cfg/")
            {
                TFileInfo entry;
                entry.Name = "a/../../b";
                list.AddCopy(entry);
            }
            return ok;
        }
    } protocol(controller);
    // Declared after protocol, so the global pointer is restored before the object it points to is
    // destroyed.
    TScopedGlobal<IMainFormProtocol*> guard(MainFormProtocol, &protocol);
    PutTree();
    EXPECT_NE(FailureOf([&] { config.StoreToArchive(ArchivePath()); }), "<no exception>");
    EXPECT_FALSE(QFileInfo::exists(ArchivePath()));
}

TEST(V730ConfigArchiveNames, SkipListsCompareWholeNames)
{
    // Whole names count, letter case included: oldversion.ini is kept although it ends in
    // version.ini, and modules.ini is kept for class 2, which skips Modules.ini. Names with .mdl
    // inside are the exception, so x.mdl.bak stays out as x.mdl does.
    const struct
    {
        const char* name;
        int vxType;
        bool wanted;
    } cases[] = {
        {"version.ini", 1, false}, {"types.ini", 3, false},    {"resolv.conf", 1, false},
        {"Modules.ini", 1, true},  {"Modules.ini", 2, false},  {"comports.ini", 2, false},
        {"comports.ini", 3, true}, {"modules.ini", 2, true},   {"x.mdl", 1, false},
        {"x.mdl.bak", 2, false},   {"oldversion.ini", 1, true}, {"ini", 1, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TV730Config::ArchiveFileWanted(c.name, c.vxType), c.wanted) << c.name << " class " << c.vxType;
}

} // namespace
