/*
 * Checks that TV730ConfigRestore writes a backup archive back to a controller. Zip builds an
 * archive from a map of paths and bytes, RestoreFromArchive asks the user, checks the archive and
 * uploads, and the tests then look at the fake controller's files, the message boxes and the log.
 * When archive and controller differ in class, the restore either stops or converts the files and
 * reports what it left out. Two static steps, which find the class of an unpacked archive and
 * check its marker, are tested on plain folders without a controller.
 */
#include "Cp1251.h"
#include "ProgramSettings.h"
#include "QtTestPrinters.h"
#include "ToolProcess.h"
#include "TypedModelTestSupport.h"
#include "V730Config.h"
#include "V730ConfigRestore.h"
#include "V730IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <map>

namespace {

using TFiles = std::map<QString, QByteArray>;

// Restores archives made by the system's zip tool (or, for hostile ones, by
// Python's zipfile) onto the fake controller, whose boxes answer as told.
class V730ConfigRestore : public TypedModelTest
{
protected:
    V730ConfigRestore()
    {
        UseClass("VX730");
        // The reload after the upload reads the families' type descriptions.
        for (const char* family : {"devices", "exports", "links"})
            PutLocal(QString(family) + "/types.ini", QString("[%1/types/3]\r\ntype=0\r\n").arg(family));
        // Serial number and description differ from those in VX730Backup, so a check can tell
        // which side a value came from.
        controller.PutFile("/usr/moravel/cfg/devices/cfg/self.ini",
                           "[/devices/cfg/self]\r\nserialnumber=TARGET-7\r\ndescription=Target\r\n");
        // Questions are recorded along with the other boxes, in order of appearance, and all get
        // their reply from Answer. Tests can therefore check texts and sequence by index; Answer
        // is read at the time of the question, so a test may change it after set-up.
        ModelHost().SetQuestionBox([this](const QString& caption, const QString& text) {
            Boxes << caption + ": " + text;
            return Answer;
        });
        ModelHost().SetInformationBox([this](const QString& caption, const QString& text) { Boxes << caption + ": " + text; });
        ModelHost().SetErrorBox([this](const QString& caption, const QString& text) { Boxes << caption + ": " + text; });
        config.SetUserName("operator");
    }

    void UseClass(const QString& softwareType)
    {
        PutControllerText("/usr/moravel/primary.ini",
                          "[Main]\r\nSoftwareType=" + softwareType
                              + "\r\n[Path]\r\nConfiguration=/usr/moravel/cfg\r\nStorage=/usr/moravel/store\r\n"
                                "[Version]\r\nVersion=2.0.2.4\r\n");
    }
    // An archive of the files made by "zip -r" inside their folder.
    QString Zip(const TFiles& files, const QString& name = "backup.vx730")
    {
        QTemporaryDir tree;
        for (const auto& [path, bytes] : files) {
            const QString full = tree.filePath(path);
            QDir().mkpath(QFileInfo(full).path());
            QFile file(full);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            // The file is closed at the end of each round, so its bytes are written out before zip
            // runs.
            file.write(bytes);
        }
        const QString archive = out.filePath(name);
        // Running zip inside the folder on "." keeps the entry names relative, such as
        // etc/ppp/options, without the path of the temporary folder. Names like $cfg$ do not
        // appear on the shell's command line, so it cannot expand them.
        RunTool("sh", {"-c", QString("cd '%1' && zip -qr '%2' .").arg(tree.path(), archive)}, {});
        return archive;
    }
    // A complete backup of class VX730 that tests copy and alter. Its two links use ttyS1 and
    // ttyS6, which matter when the archive is converted, and it holds chat scripts of more than
    // one operator besides the other PPP files.
    static TFiles VX730Backup()
    {
        return {
            {"$info$.ini", "[Main]\r\nTarget=VX730\r\nVersion=1"},
            {"usr/moravel/primary.old", "[Main]\r\nSoftwareType=VX730\r\n"},
            {"$cfg$/devices/cfg/self.ini", "[/devices/cfg/self]\r\nserialnumber=SOURCE-1\r\ndescription=Source\r\n"},
            {"$cfg$/links/list.ini", "[/links/list]\r\nnextid=3\r\n[/links/list/1]\r\ntype=3\r\n[/links/list/2]\r\ntype=3\r\n"},
            {"$cfg$/links/1.ini", "[/links/cfg/1]\r\ndev=/dev/ttyS1\r\n"},
            {"$cfg$/links/2.ini", "[/links/cfg/2]\r\ndev=/dev/ttyS6\r\n"},
            {"$cfg$/links/comports.ini", "[ports]\r\n"},
            {"$cfg$/sub/start.ini", "[/sub/cfg/start/1]\r\nCmd=/usr/moravel/bin/RS485NoEcho\r\n"},
            {"$store$/RaRaV/net.xml", "<net/>"},
            {"etc/ppp/options", "lock"},
            {"etc/ppp/chap-secrets", "c"},
            {"etc/ppp/pap-secrets", "p"},
            {"etc/ppp/mts.chat", "m1"},
            {"etc/ppp/mts2.chat", "m2"},
            {"etc/ppp/beeline.chat", "b"},
        };
    }
    QString ControllerIniValue(const QString& path, const QString& section, const QString& key)
    {
        TV730IniFile ini;
        ini.LoadBytes(controller.FileBytes(path));
        return ini.ReadString(section, key, "<none>");
    }

    QTemporaryDir out;
    QStringList Boxes;
    bool Answer = true;
    TScopedGlobal<bool> remote{LocalConfigMode, false};
    TV730Config config;
};

TEST_F(V730ConfigRestore, ABackupReachesItsFoldersKeepsTheTargetsSerialAndIsStamped)
{
    const QString archive = Zip(VX730Backup());
    const QByteArray primary = controller.FileBytes("/usr/moravel/primary.ini");
    // A link file of the target that no link of the archive names.
    controller.PutFile("/usr/moravel/cfg/links/7.ini", "[/links/cfg/7]\r\ndev=/dev/ttyS2\r\n");
    TV730ConfigRestore restore(config);
    ASSERT_TRUE(restore.RestoreFromArchive(archive));

    EXPECT_EQ(controller.FileBytes("/usr/moravel/cfg/links/2.ini"), QByteArray("[/links/cfg/2]\r\ndev=/dev/ttyS6\r\n"));
    EXPECT_EQ(controller.FileBytes("/usr/moravel/store/RaRaV/net.xml"), QByteArray("<net/>"));
    EXPECT_EQ(controller.FileBytes("/etc/ppp/beeline.chat"), QByteArray("b"));
    EXPECT_TRUE(controller.Exists("/usr/moravel/cfg/links/comports.ini"));
    // self.ini comes from the archive with the serial number the root reads
    // from the target before the restore, never the archive's (the test
    // device family declares none, so the root reads it empty).
    EXPECT_EQ(ControllerIniValue("/usr/moravel/cfg/devices/cfg/self.ini", "/devices/cfg/self", "serialnumber"),
              config.GetSerialNumber());
    EXPECT_NE(config.GetSerialNumber(), "SOURCE-1");
    EXPECT_EQ(ControllerIniValue("/usr/moravel/cfg/devices/cfg/self.ini", "/devices/cfg/self", "description"),
              "Source");
    // Neither the descriptor nor the start entries come from the archive.
    EXPECT_EQ(controller.FileBytes("/usr/moravel/primary.ini"), primary);
    EXPECT_FALSE(controller.Exists("/usr/moravel/primary.old"));
    EXPECT_FALSE(controller.Exists("/usr/moravel/cfg/sub/start.ini"));
    EXPECT_FALSE(controller.Exists("/$info$.ini"));
    // The archive's link list names 1 and 2, so 7.ini has no owner after the restore and is
    // removed, while 1.ini stays.
    EXPECT_FALSE(controller.Exists("/usr/moravel/cfg/links/7.ini"));
    EXPECT_TRUE(controller.Exists("/usr/moravel/cfg/links/1.ini"));

    const QString versionc = "/usr/moravel/cfg/versionc.ini";
    EXPECT_EQ(ControllerIniValue(versionc, "versionc/configuration", "Version"), "1.0.0.0");
    EXPECT_EQ(ControllerIniValue(versionc, "versionc/configuration", "FileName"), "backup.vx730");
    EXPECT_EQ(ControllerIniValue(versionc, "versionc/configuration", "VX730Username"), "operator");
    EXPECT_NE(ControllerIniValue(versionc, "versionc/configuration", "ComputerName"), "<none>");
    // Comparing the whole list also proves that a restore on the same class shows no other box.
    EXPECT_EQ(Boxes, QStringList{"Вопрос: Данная операция удалит существующую конфигурацию на контроллере.\r\n"
                                 "Вы уверены, что хотите продолжить?"});
}

TEST_F(V730ConfigRestore, ACancelledQuestionChangesNothing)
{
    const QString archive = Zip(VX730Backup());
    Answer = false;
    TV730ConfigRestore restore(config);
    EXPECT_FALSE(restore.RestoreFromArchive(archive));
    EXPECT_EQ(controller.CallCount(FakeController::Op::SendFile), 0);
}

TEST_F(V730ConfigRestore, AnArchiveOfAnotherClassIsRefusedWithTheClassMessage)
{
    TFiles files = VX730Backup();
    // Only the descriptor changes; the class is judged by its software type although the marker
    // still says VX730.
    files["usr/moravel/primary.old"] = "[Main]\r\nSoftwareType=ZRV\r\n";
    const QString archive = Zip(files);
    TV730ConfigRestore restore(config);
    EXPECT_FALSE(restore.RestoreFromArchive(archive));
    // Index 0 holds the question about the existing configuration, so the refusal comes after the
    // user's consent. value gives an empty text if the box is missing, and the check fails without
    // a bad access.
    EXPECT_EQ(Boxes.value(1), "Ошибка: Файл конфигурации не подходит к данному типу контроллера.\r\nОшибка записи");
    EXPECT_EQ(controller.CallCount(FakeController::Op::SendFile), 0);
}

TEST_F(V730ConfigRestore, AVX730ArchiveOnTheNewerClassIsConverted)
{
    UseClass("VX730-02");
    // The conversion picks the chat scripts by this operator name: mts lets mts.chat and mts2.chat
    // through and leaves beeline.chat out. The scope restores the setting afterwards.
    TScopedGlobal<QString> operatorName(ProgramSettings.PppOperatorName, "mts");
    const QString archive = Zip(VX730Backup());
    TV730ConfigRestore restore(config);
    ASSERT_TRUE(restore.RestoreFromArchive(archive));

    EXPECT_EQ(Boxes.value(1),
              "Вопрос: Файл конфигурации не подходит к данному типу контроллера. Будет произведена конвертация");
    // ttyS1 and ttyS6 both land on ttyS4, each mapped once by the value read.
    EXPECT_EQ(ControllerIniValue("/usr/moravel/cfg/links/1.ini", "/links/cfg/1", "dev"), "/dev/ttyS4");
    EXPECT_EQ(ControllerIniValue("/usr/moravel/cfg/links/2.ini", "/links/cfg/2", "dev"), "/dev/ttyS4");
    // 1.ini went from ttyS1 and 2.ini from ttyS6, which makes 2, and with more than one the
    // warning below appears.
    EXPECT_EQ(restore.RedirectsToTtyS4(), 2);
    EXPECT_TRUE(Boxes.contains("Предупреждение: Более одного канала связи перенаправлены на \"COM4+RS232\""));
    // The target's own files stay; only five PPP files are written.
    EXPECT_EQ(ControllerIniValue("/usr/moravel/cfg/devices/cfg/self.ini", "/devices/cfg/self", "description"), "Target");
    EXPECT_FALSE(controller.Exists("/usr/moravel/cfg/links/comports.ini"));
    QStringList ppp = QDir(controller.LocalPath("/etc/ppp")).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(ppp, QStringList({"chap-secrets", "mts.chat", "mts2.chat", "options", "pap-secrets"}));
    // Paths are given as they stand in the archive. The descriptor and start.ini, which a restore
    // without conversion does not upload either, are not listed.
    EXPECT_EQ(restore.LeftOut(),
              QStringList({"$cfg$/devices/cfg/self.ini", "$cfg$/links/comports.ini", "etc/ppp/beeline.chat"}));
    EXPECT_TRUE(Boxes.last().startsWith("Информация: Не записаны на контроллер файлы архива:\r\n"));
}

TEST_F(V730ConfigRestore, WithoutAnOperatorNameBothChatScriptsAreLeftOut)
{
    UseClass("Q5T5");
    TScopedGlobal<QString> operatorName(ProgramSettings.PppOperatorName, QString());
    TV730ConfigRestore restore(config);
    ASSERT_TRUE(restore.RestoreFromArchive(Zip(VX730Backup())));
    EXPECT_FALSE(controller.Exists("/etc/ppp/mts.chat"));
    // With no operator even the mts scripts have no match, while options does not depend on the
    // name and is written.
    EXPECT_TRUE(restore.LeftOut().contains("etc/ppp/mts2.chat"));
    EXPECT_TRUE(controller.Exists("/etc/ppp/options"));
}

TEST_F(V730ConfigRestore, AnArchiveWithoutMarkerWritesOnlyItsCfgAndPppFolders)
{
    // Without $info$.ini the entries use plain paths: cfg/links/1.ini goes to the configuration
    // folder of the target, /usr/moravel/cfg/links/1.ini, and not to /cfg.
    const QString archive = Zip({{"cfg/links/list.ini", "[/links/list]\r\nnextid=2\r\n[/links/list/1]\r\ntype=3\r\n"},
                                 {"cfg/links/1.ini", "[/links/cfg/1]\r\ndev=/dev/ttyS3\r\n"},
                                 {"etc/ppp/options", "lock"},
                                 {"bin/tool", "#!/bin/sh\r\n"}});
    TV730ConfigRestore restore(config);
    ASSERT_TRUE(restore.RestoreFromArchive(archive));
    EXPECT_EQ(controller.FileBytes("/usr/moravel/cfg/links/1.ini"), QByteArray("[/links/cfg/1]\r\ndev=/dev/ttyS3\r\n"));
    EXPECT_EQ(controller.FileBytes("/etc/ppp/options"), QByteArray("lock"));
    EXPECT_FALSE(controller.Exists("/bin/tool"));
    EXPECT_FALSE(controller.Exists("/cfg"));
}

TEST_F(V730ConfigRestore, EntriesOutsideTheBackupsFoldersAreLoggedAndNeverUploaded)
{
    TFiles files = VX730Backup();
    files["bin/tool"] = "x";
    files["$store$/other.xml"] = "x";
    TV730ConfigRestore restore(config);
    ASSERT_TRUE(restore.RestoreFromArchive(Zip(files)));
    EXPECT_FALSE(controller.Exists("/bin/tool"));
    EXPECT_FALSE(controller.Exists("/usr/moravel/store/other.xml"));
    EXPECT_TRUE(log.contains("Файл архива не относится к конфигурации и не записывается: bin/tool"));
}

// Of the controller's /etc a backup carries /etc/ppp/ alone: any other entry
// under "etc/" is refused when the archive is unpacked, before the first
// upload, and never reaches the controller; the rest of the backup goes.
TEST_F(V730ConfigRestore, EntriesUnderEtcOutsidePppAreRefusedBeforeAnyUpload)
{
    // etc/pppoe and etc/ppp.conf begin with the same letters as etc/ppp/, so a prefix compared
    // without the closing slash would let them in.
    const char* outside[] = {"etc/passwd", "etc/pppoe/secrets", "etc/init.d/rcS", "etc/ppp.conf"};
    TFiles files = VX730Backup();
    for (const char* entry : outside)
        files[entry] = "x";
    const QString archive = Zip(files);
    {
        // The first upload fails: by then every refusal is in the log.
        controller.FailNext(FakeController::Op::SendFile, EVX730Excetion("отказ"));
        TV730ConfigRestore restore(config);
        FailureOf([&] { restore.RestoreFromArchive(archive); });
        EXPECT_EQ(controller.CallCount(FakeController::Op::SendFile), 1);
        for (const char* entry : outside)
            EXPECT_TRUE(log.contains(QStringLiteral("Файл архива не относится к конфигурации и не записывается: ") + entry))
                << entry;
    }
    // The armed failure is used up by the first attempt, so a second restore of the same archive
    // goes through.
    TV730ConfigRestore restore(config);
    ASSERT_TRUE(restore.RestoreFromArchive(archive));
    EXPECT_EQ(controller.FileBytes("/etc/ppp/options"), QByteArray("lock"));
    for (const char* entry : outside)
        EXPECT_FALSE(controller.Exists(QStringLiteral("/") + entry)) << entry;
    EXPECT_FALSE(controller.Exists("/etc/pppoe"));
    EXPECT_FALSE(controller.Exists("/etc/init.d"));
}

TEST_F(V730ConfigRestore, AHostileArchiveIsRefusedBeforeAnyUpload)
{
    // The C++ literal turns four backslashes into two and Python turns those into one, so the
    // entry is named $cfg$\..\..\evil. For the link, the upper 16 bits of external_attr carry the
    // Unix mode, and 0120777 is a symbolic link with full permissions.
    const struct
    {
        const char* name;
        const char* script;
    } cases[] = {
        {"step up", "z.writestr('$cfg$/../../evil', 'x')"},
        {"backslash step up", "z.writestr('$cfg$\\\\..\\\\..\\\\evil', 'x')"},
        {"absolute", "z.writestr('/tmp/evil', 'x')"},
        {"link", "i = zipfile.ZipInfo('$cfg$/link'); i.create_system = 3; i.external_attr = 0o120777 << 16; "
                 "z.writestr(i, '/etc')"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = out.filePath("hostile.zip");
        // Every archive begins with a valid marker, so the refusal comes from the entry that
        // follows it. Mode 'w' replaces the archive of the case before.
        RunTool("/usr/bin/python3",
                {"-c", QString("import zipfile\nz = zipfile.ZipFile('%1', 'w')\n"
                               "z.writestr('$info$.ini', '[Main]\\r\\nTarget=VX730\\r\\nVersion=1')\n%2\nz.close()")
                           .arg(archive, QString::fromUtf8(c.script))},
                {});
        TV730ConfigRestore restore(config);
        EXPECT_TRUE(FailureOf([&] { restore.RestoreFromArchive(archive); }).startsWith("Недопустимый путь к файлу: "));
        EXPECT_EQ(controller.CallCount(FakeController::Op::SendFile), 0);
        // Two steps up from $cfg$ in an unpacking folder directly below the temporary folder would
        // end at this path; the absolute case aims at it too where that folder is /tmp.
        EXPECT_FALSE(QFileInfo::exists(QDir::tempPath() + "/evil"));
        EXPECT_FALSE(QFileInfo::exists(out.filePath("evil")));
    }
}

TEST(V730ConfigRestoreClass, TheArchivesClassComesFromItsDescriptorOrItsStartEntries)
{
    // The name vx730cfg gives 2 only as a whole, not as the end of a path. Otherwise a known
    // software type in the descriptor gives 1, 2 or 3. If the type is unknown or the descriptor
    // missing, the start entries decide: a command with RS485NoEcho in any section means 1,
    // entries without it mean 3. With neither descriptor nor start entries the result is 1.
    const struct
    {
        const char* name;
        TFiles files;
        QString archiveName;
        int vxType;
    } cases[] = {
        {"zrv file name", {}, "vx730cfg", 2},
        {"a path ending so is no zrv name", {}, "/home/u/a.vx730cfg", 1},
        {"VX730", {{"usr/moravel/primary.old", "[Main]\r\nSoftwareType=VX730\r\n"}}, "a", 1},
        {"ZRV", {{"usr/moravel/primary.old", "[Main]\r\nSoftwareType=ZRV\r\n"}}, "a", 2},
        {"newer", {{"usr/moravel/primary.old", "[Main]\r\nSoftwareType=VX730-02v4\r\n"}}, "a", 3},
        {"unknown type, echo-free start entry",
         {{"usr/moravel/primary.old", "[Main]\r\nSoftwareType=X\r\n"},
          {"$cfg$/sub/start.ini", "[/a]\r\nCmd=x\r\n[/b]\r\nCmd=/bin/RS485NoEcho -d\r\n"}},
         "a",
         1},
        {"start entries without it", {{"$cfg$/sub/start.ini", "[/a]\r\nCmd=x\r\n"}}, "a", 3},
        {"nothing to tell", {}, "a", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        for (const auto& [path, bytes] : c.files) {
            QDir().mkpath(QFileInfo(dir.filePath(path)).path());
            QFile file(dir.filePath(path));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        EXPECT_EQ(TV730ConfigRestore::ArchiveHardwareClass(dir.path() + '/', c.archiveName), c.vxType);
    }
}

TEST(V730ConfigRestoreMarker, OnlyAVX730MarkerOfVersionOneIsATargetAndTheMarkerGoes)
{
    // The target name is compared without regard to case and a missing Version is accepted, but
    // Version=2 or another target is not. A null text stands for a folder with no marker at all.
    const struct
    {
        const char* text;
        bool target;
    } cases[] = {
        {"[Main]\r\nTarget=VX730\r\nVersion=1", true},
        {"[Main]\r\nTarget=vx730", true},
        {"[Main]\r\nTarget=VX730\r\nVersion=2", false},
        {"[Main]\r\nTarget=ZRV\r\nVersion=1", false},
        {nullptr, false},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString marker = dir.filePath("$info$.ini");
        if (c.text) {
            QFile file(marker);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.text);
        }
        // The call deletes the marker as a side effect, on a false answer as well as a true one; a
        // second call on the same folder would therefore find none and answer false.
        EXPECT_EQ(TV730ConfigRestore::ArchiveCheckTarget(dir.path() + '/'), c.target) << (c.text ? c.text : "none");
        EXPECT_FALSE(QFileInfo::exists(marker));
    }
}

} // namespace
