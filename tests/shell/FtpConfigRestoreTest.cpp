/*
 * Runs a backup and restore of a controller configuration against a live FTP server on the
 * loopback address. The fixture fills a temporary server root with ini files and wires settings,
 * FTP link, protocol facade and main form services together through scoped globals. Both tests
 * store the remote tree to an archive and then restore it. One checks the files on the server
 * afterwards, the other takes a remote folder away in between and checks the error text.
 */
#include "Cp1251.h"
#include "FTPLink.h"
#include "FakeMainFormUI.h"
#include "FileUtils.h"
#include "FtpClient.h"
#include "FtpPeer.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "LinkFactory.h"
#include "MainFormServices.h"
#include "RecordingMainFormView.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "V730Config.h"
#include "V730Exception.h"
#include "V730Global.h"
#include "V730IniFile.h"
#include "V730ModelHost.h"
#include "V730ModelInit.h"
#include "V730Protocol.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A whole VX730 configuration tree read from pyftpdlib through the main
// window's services, the protocol facade and its FTP link, then written back
// by "Записать на контроллер".
class FtpConfigRestoreTest : public ::testing::Test
{
protected:
    // Works in a fixed order: remote files first, then link registration, access settings and
    // connection, and SelectLink after them, so the facade chooses its link with everything it
    // needs in place.
    FtpConfigRestoreTest()
    {
        PutRemote("/usr/moravel/primary.ini",
                  "[Main]\r\nSoftwareType=VX730\r\n[Path]\r\nConfiguration=/usr/moravel/cfg\r\n"
                  "Storage=/usr/moravel/store\r\nUserware=/usr/moravel/bin\r\n[Version]\r\nVersion=2.0.2.4\r\n");
        PutRemote("/usr/moravel/cfg/sub/start.ini", "[/sub/cfg/start/1]\r\nCmd=/usr/moravel/bin/RS485NoEcho\r\n");
        PutRemote("/usr/moravel/cfg/devices/list.ini", "[/devices/list]\r\nnextid=1\r\n");
        PutRemote("/usr/moravel/cfg/exports/list.ini", "[/exports/list]\r\nnextid=1\r\n");
        PutRemote("/usr/moravel/cfg/links/list.ini", "[/links/list]\r\nnextid=1\r\n");
        PutRemote("/usr/moravel/cfg/plc/list.ini", "[/plc/list]\r\nnextid=1\r\n");
        // The signal list (tags.ini) and the subsystem list (sub/list.ini)
        // are missing: the model takes them for empty ones.
        PutRemote("/usr/moravel/store/RaRaV/net.xml", "<net/>");
        for (const char* family : {"devices", "exports", "links", "sub"})
            UseShippedTypes(QString::fromLatin1(family));
        client.SetTimeout(3000);
        RegisterFTPLink(factory, client);
        // Protocol 2 is the FTP one, matching the link registered just above.
        services.Settings.AccessProtocol = 2;
        services.SetFTPConnection({QStringLiteral("127.0.0.1"), peer.Port(), QStringLiteral("oper"),
                                   QStringLiteral("secret")});
        facade = std::make_unique<TV730Protocol>(TV730ProtocolServices{}, factory);
        facade->SelectLink();
        services.SetFacade(facade.get());
        // Questions are answered with yes so that no test waits for a user. Information and error
        // texts are collected in Boxes, where a test can demand that there were none.
        ModelHost().SetQuestionBox([](const QString&, const QString&) { return true; });
        ModelHost().SetInformationBox([this](const QString&, const QString& text) { Boxes << text; });
        ModelHost().SetErrorBox([this](const QString&, const QString& text) { Boxes << text; });
    }

    QString Remote(const QString& path) const { return root.path() + path; }
    void PutRemote(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(Remote(path)).path());
        WriteFileBytes(Remote(path), bytes);
    }

    // Declaration order matters here, because C++ builds members top down and destroys them in
    // reverse. The peer takes the path of root, services takes view, and the facade goes before
    // the factory, client and services it works with.
    TTempHome home;
    TScopedV730Model model;
    TScopedModelHost host;
    FakeMainFormUI mainForm;
    TScopedGlobal<IMainFormUI*> ui{MainFormUI, &mainForm};
    QTemporaryDir root;
    QTemporaryDir out;
    TFtpPeer peer{root.path(), QStringLiteral("oper"), QStringLiteral("secret")};
    TFtpClient client;
    TLinkFactory factory;
    TRecordingMainFormView view;
    TMainFormServices services{view};
    TScopedGlobal<IMainFormProtocol*> protocol{MainFormProtocol, &services};
    // With local mode off, the configuration is taken from the controller side and not from a
    // local file.
    TScopedGlobal<bool> remote{LocalConfigMode, false};
    std::unique_ptr<TV730Protocol> facade;
    QStringList Boxes;
};

} // namespace

TEST_F(FtpConfigRestoreTest, AConfigurationReadFromTheServerIsWrittenBackWhole)
{
    ASSERT_NE(peer.Port(), 0);
    const QString archive = out.filePath("backup.vx730cfg");
    TV730Config config;
    ASSERT_TRUE(config.StoreToArchive(archive));
    try {
        EXPECT_TRUE(config.RestoreFromArchive(archive)) << Boxes.join(" | ").toStdString();
    } catch (const EVX730Excetion& e) {
        ADD_FAILURE() << e.Message().toStdString();
    }
    for (const char* family : {"devices", "exports", "links", "plc"}) {
        const TV730IniFile list(Remote(QString("/usr/moravel/cfg/%1/list.ini").arg(family)));
        EXPECT_EQ(list.ReadString(QString("/%1/list").arg(family), "nextid", "<none>"), "1") << family;
    }
    // The fixture does not create versionc.ini, so finding it shows that the restore wrote it.
    // FileName holds the archive's name without its folder.
    const TV730IniFile stamp(Remote("/usr/moravel/cfg/versionc.ini"));
    EXPECT_EQ(stamp.ReadString("versionc/configuration", "FileName", {}), "backup.vx730cfg");
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join(" | ").toStdString();
}

// A file the server will not take stops the write with a message naming the
// controller's file and the server's reply.
TEST_F(FtpConfigRestoreTest, AFileTheServerRefusesIsNamedWithTheReason)
{
    ASSERT_NE(peer.Port(), 0);
    const QString archive = out.filePath("backup.vx730cfg");
    TV730Config config;
    // The archive is taken while the plc folder still exists, so it contains the list that the
    // restore then cannot put back.
    ASSERT_TRUE(config.StoreToArchive(archive));
    // The controller has no PLC folder to write the PLC list into.
    QDir(Remote("/usr/moravel/cfg/plc")).removeRecursively();
    try {
        config.RestoreFromArchive(archive);
        ADD_FAILURE() << "no exception";
    } catch (const EVX730Excetion& e) {
        // The check ends after the FTP reply code 550, which leaves the server free to word the
        // rest of its reply.
        EXPECT_TRUE(e.Message().contains("Ошибка записи файла /usr/moravel/cfg/plc/list.ini: 550 "))
            << e.Message().toStdString();
    }
}
