#include "FTPLink.h"

#include "ConfigMirrorFixture.h"
#include "Cp1251.h"
#include "FSFileList.h"
#include "FakeMainFormUI.h"
#include "FtpClient.h"
#include "FtpPeer.h"
#include "LinkFactory.h"
#include "QtTestPrinters.h"
#include "TagsXmlFile.h"
#include "TempHome.h"
#include "V730Protocol.h"
#include "V730Exception.h"
#include "V730IniFile.h"

#include <QTcpServer>

#include <set>

namespace {

// Tests compare the downloaded descriptor with these bytes, CRLF included. The paths matter too:
// Configuration=/etc/cfg is where the links and exports folders are served, and
// Storage=/var/storage is where GetArchive finds its files.
const QByteArray kPrimaryIni = "[Main]\r\nName=VX730\r\n"
                               "[Path]\r\nStorage=/var/storage\r\nUserware=/usr/ware\r\nConfiguration=/etc/cfg\r\n"
                               "[Version]\r\nVersion=2.1.0.7\r\n";

// The link on a client of its own against pyftpdlib serving a folder that
// plays the controller's file system: its descriptor and the ZRV fixture in
// its configuration folder. The main window's FTP record names the server.
class FTPLinkTest : public ConfigMirror
{
protected:
    void SetUp() override
    {
        // The base goes first because the lines below already use its dir.
        ConfigMirror::SetUp();
        // The facade prepares the mirror before a configuration is read.
        ASSERT_TRUE(CreateMirrorFolders(dir.path() + '/'));
        ServeConfiguration();
        // The peer is a member, so it is built before SetUp runs and can already tell its port.
        // The login pair repeats the one given to the peer, so a test gets a refusal by changing
        // the password alone.
        controller.FTP = {QStringLiteral("127.0.0.1"), peer.Port(), QStringLiteral("oper"), QStringLiteral("secret")};
        client.SetTimeout(3000);
    }

    // The controller's descriptor and the ZRV fixture as its configuration.
    void ServeConfiguration()
    {
        PutRemote("/usr/moravel/primary.ini", kPrimaryIni);
        // Files left by an earlier call must not survive, because one test calls this once per row
        // after spoiling the folder in the row before.
        QDir(Remote("/etc/cfg")).removeRecursively();
        CopyFolderTree(Fixture("mirror-zrv/cfg"), Remote("/etc/cfg"));
    }
    // Joins by plain concatenation, so the path has to begin with a slash: "/etc/cfg" becomes the
    // root folder's path followed by "/etc/cfg".
    QString Remote(const QString& path) const { return root.path() + path; }
    void PutRemote(const QString& path, const QByteArray& bytes)
    {
        // Creates the missing parents, since folders such as /tmp and /var/storage are not part of
        // what SetUp serves.
        QDir().mkpath(QFileInfo(Remote(path)).path());
        WriteFileBytes(Remote(path), bytes);
    }
    // The log holds Windows-1251 bytes, so they are decoded before being compared with Russian
    // text. The file is read anew on each call, so a test sees what was logged since the last one.
    static QString FtpLog() { return Decode1251(ReadFileBytes(ExeFolder() + QStringLiteral("logger/FTP.log"))); }
    // Matches the text anywhere in a line, so what stands before or after it does not affect the
    // count.
    int CountLogLines(const QString& text) const { return int(mainForm.LogLines.filter(text).size()); }

    // The order of these members counts, as they are built from top to bottom and destroyed in
    // reverse. The scoped global takes the address of mainForm, the peer serves the path of root,
    // and the link works on client, so each must come after what it uses.
    TTempHome home;
    FakeMainFormUI mainForm;
    TScopedGlobal<IMainFormUI*> ui{MainFormUI, &mainForm};
    QTemporaryDir root;
    QTemporaryDir local;
    TFtpPeer peer{root.path(), QStringLiteral("oper"), QStringLiteral("secret")};
    TFtpClient client;
    TFTPLink link{client};
};

TEST(FTPLinkFactory, IsTheChoiceForAccessProtocolTwoOnTheGivenClient)
{
    TTempHome home;
    TFtpClient client;
    TLinkFactory factory;
    RegisterFTPLink(factory, client);
    TLinkChoice ftp;
    ftp.AccessProtocol = 2;
    EXPECT_NE(dynamic_cast<TFTPLink*>(factory.Make(ftp).get()), nullptr);
    // Only the FTP link is registered here, so another protocol number has to give null and not
    // fall back to it.
    for (const quint8 protocol : {0, 1, 3}) {
        TLinkChoice other;
        other.AccessProtocol = protocol;
        EXPECT_EQ(factory.Make(other), nullptr) << int(protocol);
    }
}

// What FTP cannot do is answered at once, without a connection.
TEST(FTPLinkFixedAnswers, OperationsFtpCannotDo)
{
    TTempHome home;
    TFtpClient client;
    TFTPLink link(client);
    TFileList list(true);
    QString answer = QStringLiteral("untouched");
    TV730IniFile attributes;
    // The operations run while this table is being initialised, in the order of the rows, so the
    // checks after the loop see the state left by all of them.
    const struct
    {
        const char* operation;
        int code;
    } rows[] = {
        {"ChangeAuthParams", link.ChangeAuthParams("a", "b", "c", "d")},
        {"CreateDir", link.CreateDir("/x/", true)},
        {"DeleteFile", link.DeleteFile("/x/y.ini", true)},
        {"GetFileList", link.GetFileList("/x/", list, true)},
        {"CallPlugin", link.CallPlugin("q", answer, 0, true)},
        {"SetTimeCorrection", link.SetTimeCorrection(5)},
        {"Tunnel", link.Tunnel(attributes)},
        {"Commit", link.Commit()},
    };
    // A zero does not mean that work was done: GetFileList returns 0 with the list still empty,
    // and CallPlugin returns 0 with the answer text unchanged.
    const std::map<std::string, int> expected{
        {"ChangeAuthParams", 130}, {"CreateDir", -7},        {"DeleteFile", -7}, {"GetFileList", 0},
        {"CallPlugin", 0},         {"SetTimeCorrection", 130}, {"Tunnel", 130},    {"Commit", 0},
    };
    // The lookup throws for a name absent from the map, so a row added to the table needs its
    // entry in the map as well.
    for (const auto& row : rows)
        EXPECT_EQ(row.code, expected.at(row.operation)) << row.operation;
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(answer, "untouched");
    EXPECT_FALSE(client.Connected());
}

TEST_F(FTPLinkTest, FilesMoveOverOneConnectionThatStaysOpen)
{
    // The folder "down" does not exist yet, so the link has to create the target folder itself.
    ASSERT_EQ(link.GetFile(local.path() + "/down/", "/usr/moravel/", "primary.ini", true), 0);
    EXPECT_EQ(ReadFileBytes(local.filePath("down/primary.ini")), kPrimaryIni);

    // 70000 bytes are more than 64 KiB (65536), so the payload does not fit into a single block of
    // that size.
    const QByteArray payload = PatternBytes(70000);
    WriteFileBytes(local.filePath("up.ini"), payload);
    ASSERT_EQ(link.SendFile(local.path() + '/', "/usr/moravel/", "up.ini", true), 0);
    EXPECT_EQ(ReadFileBytes(Remote("/usr/moravel/up.ini")), payload);

    // A failed transfer keeps the local file and the connection.
    WriteFileBytes(local.filePath("gone.ini"), "kept");
    // These two fail on opposite sides: gone.ini is missing on the server, absent.ini is missing
    // locally. Both are reported by an exception and not by a return code.
    EXPECT_THROW(link.GetFile(local.path() + '/', "/usr/moravel/", "gone.ini", true), EVX730FileNotExistsExcetion);
    EXPECT_EQ(ReadFileBytes(local.filePath("gone.ini")), "kept");
    EXPECT_THROW(link.SendFile(local.path() + '/', "/usr/moravel/", "absent.ini", true), EVX730Excetion);
    EXPECT_TRUE(client.Connected());
    // Four transfers, two of them failed, share one connection; a reconnect after either failure
    // would raise the count to 2.
    EXPECT_EQ(peer.Connections(1, 2000), 1);

    EXPECT_EQ(CountLogLines(" Соединение с узлом 127.0.0.1"), 1) << mainForm.LogLines.join('\n').toStdString();
    const QString log = FtpLog();
    const QString down = local.path() + "/down/";
    // Each phrase is looked up separately, so neither the order of the entries nor what precedes
    // them on the line is tested.
    for (const QString& line : QStringList{
             "Соединение с узлом 127.0.0.1", "Смена базовой директории /usr/moravel/",
          "Копирование файла из /usr/moravel/primary.ini в " + down + "primary.ini",
          "Запись файла из /usr/moravel/up.ini в " + local.path() + "/up.ini",
          "Ошибка копирования файла из /usr/moravel/gone.ini в " + local.path() + "/gone.ini",
          "Ошибка записи файла из /usr/moravel/absent.ini в " + local.path() + "/absent.ini"})
        EXPECT_TRUE(log.contains(line)) << line.toStdString() << "\n" << log.toStdString();
}

TEST_F(FTPLinkTest, ARefusedFolderIsLoggedAsSuch)
{
    // A missing folder raises the same exception type as a missing file in an existing folder, so
    // the log entry is what tells the two cases apart.
    EXPECT_THROW(link.GetFile(local.path() + '/', "/no/such/", "a.ini", true), EVX730FileNotExistsExcetion);
    EXPECT_TRUE(FtpLog().contains("Ошибка смены базовой директории /no/such/")) << FtpLog().toStdString();
    // An upload that never reached the server is no refused folder.
    EXPECT_THROW(link.SendFile(local.path() + '/', "/usr/moravel/", "absent.ini", true), EVX730Excetion);
    EXPECT_TRUE(FtpLog().contains("Ошибка записи файла из /usr/moravel/absent.ini в ")) << FtpLog().toStdString();
}

// A failed upload names the controller's file and the reason, the server's
// reply where the server refused it.
TEST_F(FTPLinkTest, AFailedUploadNamesTheFileAndTheReason)
{
    // A folder under the file's name makes the server refuse the upload with 550 although the
    // local file is fine. The second row fails earlier, when the local file is opened, so its
    // reason is a local text and not a server reply.
    QDir().mkpath(Remote("/usr/moravel/taken.ini"));
    WriteFileBytes(local.filePath("taken.ini"), "x");
    const struct
    {
        const char* name;
        const char* reason;
    } rows[] = {
        {"taken.ini", "550 "},
        {"absent.ini", "Не удалось открыть файл "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            // The folder is passed without its closing slash, yet the message must show
            // /usr/moravel/taken.ini, so the link has to supply the separator.
            link.SendFile(local.path() + '/', "/usr/moravel", row.name, true);
            ADD_FAILURE() << "no exception";
        } catch (const EVX730Excetion& e) {
            // Only the beginning is compared, because the wording after "550 " belongs to the
            // server and the rest of the local reason is not fixed here either.
            const QString expected = QString("Ошибка записи файла /usr/moravel/%1: %2").arg(row.name, row.reason);
            EXPECT_TRUE(e.Message().startsWith(expected)) << e.Message().toStdString();
        }
    }
}

TEST_F(FTPLinkTest, ALocalNameMustBeAPlainEntryOfTheFolder)
{
    WriteFileBytes(local.filePath("old"), "old");
    // From the folder "sub" the name "../old" leads back to the file just written. The exception
    // together with the unchanged content shows that nothing was written outside the requested
    // folder.
    EXPECT_THROW(link.GetFile(local.path() + "/sub/", "/usr/moravel/", "../old", true), EVX730Excetion);
    EXPECT_EQ(ReadFileBytes(local.filePath("old")), "old");
}

TEST_F(FTPLinkTest, ReadingTheConfigurationFetchesBothFoldersAndFillsTheRecords)
{
    PutRemote("/etc/cfg/links/README", "no extension, not fetched");
    ASSERT_EQ(link.ReadConfiguration(), 0) << FtpLog().toStdString();

    EXPECT_EQ(ReadFileBytes(ExeFolder() + "V730/primary.ini"), kPrimaryIni);
    EXPECT_EQ(Primary.Configuration, "/etc/cfg");
    for (const int code : {kFolderLinks, kFolderExports}) {
        // The expected names come from the served folder itself, so the fixture can gain or lose
        // files without a change here.
        std::set<QString> remote = FileNames(Remote(GetRemoteControllerPath(code)));
        remote.erase("README");
        // Without this check two empty sets would compare equal and the test would pass with
        // nothing fetched.
        ASSERT_FALSE(remote.empty()) << code;
        std::set<QString> fetched = FileNames(GetLocalControllerPath(code));
        // FileList.txt is the listing the link leaves beside the fetched files. Erasing it returns
        // 1 only if it was there, so the line checks its presence and removes it from the
        // comparison in one step.
        EXPECT_EQ(fetched.erase("FileList.txt"), 1u) << code;
        EXPECT_EQ(fetched, remote) << code;
        ExpectSameFileBytes(remote, GetLocalControllerPath(code), Remote(GetRemoteControllerPath(code)));
    }
    // Reading the configuration covers links and exports only, so the devices folder of the mirror
    // stays empty.
    EXPECT_TRUE(FileNames(GetLocalControllerPath(kFolderDevices)).empty());
    EXPECT_FALSE(Links.isEmpty());
    EXPECT_FALSE(Exports.isEmpty());
    EXPECT_TRUE(FtpLog().contains("Конфигурация считана успешно."));
    EXPECT_TRUE(client.Connected());
}

// A folder that fails does not stop the other; its code is the result, the
// records are not read, and the connection is closed.
TEST_F(FTPLinkTest, AFailingFolderLeavesTheOtherFetchedAndTheRecordsUnread)
{
    const struct
    {
        const char* what;
        // The damage is stored as a function because it must be done inside the loop, after the
        // served folder has been restored for that row.
        std::function<void()> spoil;
        int code;
    } rows[] = {
        {"links folder missing", [&] { QDir(Remote("/etc/cfg/links")).removeRecursively(); },
         ProtocolResult::FolderListFailed},
        {"a listed name that is no plain entry", [&] { PutRemote("/etc/cfg/links/a\\b.ini", "x"); },
         ProtocolResult::CopyError},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ServeConfiguration();
        row.spoil();
        // Clearing the mirror makes the exports found below proof of this row's read; otherwise
        // files fetched in the row before would satisfy the check.
        ASSERT_TRUE(ClearMirror(dir.path() + '/'));
        ASSERT_EQ(link.ReadConfiguration(), row.code);
        EXPECT_FALSE(FileNames(GetLocalControllerPath(kFolderExports)).empty());
        EXPECT_TRUE(Links.isEmpty());
        EXPECT_FALSE(QFile::exists(GetLocalControllerPath(kFolderLinks) + "a\\b.ini"));
        EXPECT_FALSE(client.Connected());
        EXPECT_TRUE(FtpLog().contains("Конфигурация считана с ошибками."));
    }
    // Each of the two rows ends with a closed connection, hence at least two such lines.
    EXPECT_GE(CountLogLines("Успешно отключен узел 127.0.0.1"), 2);
}

TEST_F(FTPLinkTest, WritingSendsEveryLocalIniFileOfBothFolders)
{
    // Reading first fills the local mirror, which is what WriteConfiguration sends.
    ASSERT_EQ(link.ReadConfiguration(), 0);
    // The controller's copies go, so that only what is sent comes back.
    for (const char* folder : {"/etc/cfg/links", "/etc/cfg/exports"}) {
        QDir(Remote(folder)).removeRecursively();
        QDir().mkpath(Remote(folder));
    }
    WriteFileBytes(GetLocalControllerPath(kFolderLinks) + "notes.txt", "not sent");

    ASSERT_EQ(link.WriteConfiguration(), 0);
    for (const int code : {kFolderLinks, kFolderExports}) {
        const QString localFolder = GetLocalControllerPath(code);
        const QString remote = Remote(GetRemoteControllerPath(code));
        // Only names ending in .ini are expected on the server, which leaves out notes.txt and
        // also the FileList.txt that the read put into the same folder.
        std::set<QString> sent;
        for (const QString& name : FileNames(localFolder))
            if (name.endsWith(".ini"))
                sent.insert(name);
        EXPECT_EQ(FileNames(remote), sent) << code;
        ExpectSameFileBytes(sent, remote, localFolder);
    }
    EXPECT_TRUE(FtpLog().contains("Запись конфигурации."));
}

TEST_F(FTPLinkTest, AFailedUploadMakesTheWriteFailButTheOthersAreSent)
{
    ASSERT_EQ(link.ReadConfiguration(), 0);
    // The links folder is removed and not made again, so every upload into it is refused, while
    // exports is recreated empty and can take its files.
    QDir(Remote("/etc/cfg/links")).removeRecursively();
    QDir(Remote("/etc/cfg/exports")).removeRecursively();
    QDir().mkpath(Remote("/etc/cfg/exports"));
    try {
        link.WriteConfiguration();
        ADD_FAILURE() << "no exception";
    } catch (const EVX730Excetion& e) {
        // Each file of the missing folder, with the server's reply.
        const QStringList lines = e.Message().split("\r\n");
        std::set<QString> failed;
        for (const QString& line : lines) {
            EXPECT_TRUE(line.startsWith("Ошибка записи файла /etc/cfg/links/")) << line.toStdString();
            EXPECT_TRUE(line.contains(": 550 ")) << line.toStdString();
            // Split at spaces, the fourth field (index 3) is the path with a colon, such as
            // /etc/cfg/links/a.ini: and its last part without the final character is a.ini. This
            // holds only while the names contain no spaces.
            failed.insert(line.section(' ', 3, 3).section('/', -1).chopped(1));
        }
        std::set<QString> links;
        for (const QString& name : FileNames(GetLocalControllerPath(kFolderLinks)))
            if (name.endsWith(".ini"))
                links.insert(name);
        EXPECT_EQ(failed, links);
    }
    std::set<QString> sent;
    for (const QString& name : FileNames(GetLocalControllerPath(kFolderExports)))
        if (name.endsWith(".ini"))
            sent.insert(name);
    // The exports arrive in full although uploads to links failed, so the exception is raised
    // after both folders have been worked through.
    EXPECT_EQ(FileNames(Remote("/etc/cfg/exports")), sent);
    EXPECT_FALSE(client.Connected());
}

TEST_F(FTPLinkTest, TheDescriptorAndArchivesLandInTheProgramFolder)
{
    PutRemote("/var/storage/arc1.dat", "archive");
    ASSERT_EQ(link.ReadControllerSettings(), 0);
    EXPECT_EQ(ReadFileBytes(ExeFolder() + "V730/primary.ini"), kPrimaryIni);
    // The archive is looked up in the Storage folder of the descriptor, which the read above has
    // just supplied.
    ASSERT_EQ(link.GetArchive("arc1.dat"), 0);
    EXPECT_EQ(ReadFileBytes(ExeFolder() + "V730/data/arc1.dat"), "archive");
    // Unlike GetFile, which throws for a missing file, GetArchive reports it by a code, and the
    // connection is closed afterwards.
    EXPECT_EQ(link.GetArchive("arc2.dat"), ProtocolResult::CopyError);
    EXPECT_FALSE(client.Connected());

    // A descriptor without its folders ends the preparation with 246.
    PutRemote("/usr/moravel/primary.ini", "[Main]\r\nName=VX730\r\n");
    EXPECT_EQ(link.ReadControllerSettings(), ProtocolResult::RecordsFailed);
    EXPECT_FALSE(client.Connected());
    // With the descriptor gone the copy itself fails, so the code differs from that of a
    // descriptor which arrives but lacks its folders.
    QFile::remove(Remote("/usr/moravel/primary.ini"));
    EXPECT_EQ(link.ReadControllerSettings(), ProtocolResult::CopyError);
}

TEST_F(FTPLinkTest, ClockCorrectionAndInputsComeFromTheCurrentValues)
{
    // The clock tag has V before N and the other two have N before V, so the reader must not
    // depend on the order of the attributes.
    PutRemote("/tmp/tags.xml", "<tag V=\"20240305142530123456\" N=\"self\\SrvTSCurrentTime\\AI\"/>\r\n"
                               "<tag N=\"self\\SrvTSCorrectionRemain\\AI\" V=\"1,25\"/>\r\n"
                               "<tag N=\"self\\pin$2\\DI\" V=\"1\"/>\r\n");
    TDateTime time;
    ASSERT_EQ(link.GetDateTime(time), 0);
    // The digits read as 2024-03-05 14:25:30 followed by the fraction 123456; the result keeps the
    // milliseconds, 123, and drops the last three digits.
    EXPECT_EQ(time, *TDateTime::FromDateTime(QDate(2024, 3, 5), QTime(14, 25, 30, 123)));
    qint32 delta = 0;
    ASSERT_EQ(link.GetTimeCorrection(delta), 0);
    // The value has a decimal comma and is scaled by a million: "1,25" becomes 1250000.
    EXPECT_EQ(delta, 1250000);
    TV730TSState state;
    ASSERT_EQ(link.GetTSState(state), 0);
    // Inputs are stored from index 0 while the tags count from 1, so pin$2 lands in state[1]. An
    // input with no tag, such as the first, keeps Present at 0.
    EXPECT_EQ(state[1].Present, 1);
    EXPECT_EQ(state[1].Value, 1);
    EXPECT_EQ(state[0].Present, 0);
    EXPECT_TRUE(FtpLog().contains("Чтение дельты коррекции времени."));

    const TDateTime set = *TDateTime::FromDateTime(QDate(2025, 1, 2), QTime(3, 4, 5));
    ASSERT_EQ(link.SetDateTime(true, set), 0);
    // The time is sent as a file that also stays in the local mirror, so the two copies must
    // match. The check for content below is needed because two empty files would match as well.
    EXPECT_EQ(ReadFileBytes(Remote("/tmp/SrvTsDateTime.txt")),
              ReadFileBytes(GetLocalControllerPath(kFolderCurTag) + "SrvTsDateTime.txt"));
    EXPECT_FALSE(ReadFileBytes(Remote("/tmp/SrvTsDateTime.txt")).isEmpty());
    EXPECT_TRUE(client.Connected());
}

// Current values without the clock or without a single correction are a read
// error, not a time of 30.12.1899 or a correction of 0.
TEST_F(FTPLinkTest, CurrentValuesWithoutTheValueAreAReadError)
{
    PutRemote("/tmp/tags.xml", "<tag N=\"self\\Other\\AI\" V=\"1\"/>\r\n");
    TDateTime time;
    EXPECT_EQ(link.GetDateTime(time), ProtocolResult::ReadError);
    qint32 delta = 7;
    EXPECT_EQ(link.GetTimeCorrection(delta), ProtocolResult::ReadError);
    // The value has the full 20 digits, but the month reads 13 (2024 13 05), so it has to be
    // rejected as a date and not only by its length.
    PutRemote("/tmp/tags.xml", "<tag V=\"20241305142530123456\" N=\"self\\SrvTSCurrentTime\\AI\"/>\r\n");
    EXPECT_EQ(link.GetDateTime(time), ProtocolResult::ReadError);
    QFile::remove(Remote("/tmp/tags.xml"));
    EXPECT_EQ(link.GetDateTime(time), ProtocolResult::ReadError);
    TV730TSState state;
    // The same missing file gives ReadError from GetDateTime but CopyError from GetTSState, so
    // callers cannot rely on one code for both.
    EXPECT_EQ(link.GetTSState(state), ProtocolResult::CopyError);
    EXPECT_FALSE(client.Connected());
}

TEST_F(FTPLinkTest, ARefusedLoginIsTriedOnceAndGivesTheAuthorisationError)
{
    controller.FTP.Password = QStringLiteral("wrong");
    EXPECT_EQ(link.GetFile(local.path() + '/', "/usr/moravel/", "primary.ini", true), ProtocolResult::AuthError);
    EXPECT_EQ(peer.Connections(2, 300), 1);
    EXPECT_EQ(link.ReadConfiguration(), ProtocolResult::AuthError);
    EXPECT_TRUE(FtpLog().contains("Ошибка аутентификации."));
    // One line for each of the two failed operations, GetFile and ReadConfiguration.
    EXPECT_EQ(CountLogLines(" Невозможно соединиться с 127.0.0.1"), 2);
    EXPECT_GE(CountLogLines(" Сообщение FTP сервера: 530"), 1) << mainForm.LogLines.join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(local.filePath("primary.ini")));

    // Through the facade the user reads why.
    TLinkFactory factory;
    RegisterFTPLink(factory, client);
    // The protocol number has to be set before SelectLink, which picks the link by it; 2 is the
    // number the FTP link is registered under.
    controller.AccessProtocol = 2;
    TV730Protocol facade({}, factory);
    facade.SelectLink();
    try {
        facade.GetFile(local.path() + '/', "/usr/moravel/", "primary.ini", true);
        ADD_FAILURE() << "no exception";
    } catch (const EVX730AuthExcetion& e) {
        EXPECT_EQ(e.Message(), "Ошибка авторизации.\r\nНе верно заданы имя оператора и (или) пароль.");
    }
}

// A server that cannot be reached, or that turns the connection away without
// refusing the login, is tried twice and gives the link error.
TEST_F(FTPLinkTest, AnUnreachableServerIsTriedTwiceAndGivesTheLinkError)
{
    TFtpPeer busy(root.path(), QStringLiteral("oper"), QStringLiteral("secret"), TFtpPeer::TMode::Busy);
    controller.FTP.Port = busy.Port();
    EXPECT_EQ(link.ReadControllerSettings(), ProtocolResult::LinkError);
    EXPECT_EQ(busy.Connections(2, 3000), 2);

    // Listening and closing at once yields a port number that was free a moment ago, so a
    // connection to it is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    controller.FTP.Port = closed.serverPort();
    closed.close();
    EXPECT_EQ(link.GetFile(local.path() + '/', "/usr/moravel/", "primary.ini", true), ProtocolResult::LinkError);
    // Two operations failed, and the busy server alone saw two attempts, so the line is written
    // once per operation and not once per attempt.
    EXPECT_EQ(CountLogLines(" Невозможно соединиться с 127.0.0.1"), 2);
    EXPECT_FALSE(client.Connected());
}

TEST_F(FTPLinkTest, AnAbortedTransferGivesTheAbortCodeAndKeepsTheLocalFile)
{
    // 4 << 20 is 4194304 bytes, large enough for the abort to be noticed while the file is still
    // travelling.
    PutRemote("/usr/moravel/big.bin", PatternBytes(4 << 20));
    // This small transfer opens the connection beforehand, so the abort below falls into a
    // transfer and not into the login.
    ASSERT_EQ(link.GetFile(local.path() + '/', "/usr/moravel/", "primary.ini", true), 0);
    WriteFileBytes(local.filePath("big.bin"), "old");

    // The test does not take the request back, yet the last GetFile succeeds, so an aborted
    // operation uses the request up and each abort needs it set again.
    mainForm.AbortRequested = true;
    EXPECT_EQ(link.GetFile(local.path() + '/', "/usr/moravel/", "big.bin", true), ProtocolResult::UserAbort);
    EXPECT_EQ(ReadFileBytes(local.filePath("big.bin")), "old");
    EXPECT_FALSE(client.Connected());

    // The next operation connects again, and an abort during a prepared
    // operation ends it with the same code.
    mainForm.AbortRequested = true;
    EXPECT_EQ(link.ReadConfiguration(), ProtocolResult::UserAbort);
    EXPECT_TRUE(Links.isEmpty());
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(link.GetFile(local.path() + '/', "/usr/moravel/", "big.bin", true), 0);
    EXPECT_EQ(ReadFileBytes(local.filePath("big.bin")).size(), 4 << 20);
}

TEST_F(FTPLinkTest, ConnectAndDisconnectRoutinesKeepTheMainLog)
{
    const TFTPConnection connection = controller.FTP;
    ASSERT_TRUE(FtpConnect(connection, client));
    // Connecting while already connected succeeds without a second connection or a second log
    // line, as the two counts below show.
    EXPECT_TRUE(FtpConnect(connection, client));
    EXPECT_EQ(peer.Connections(1, 2000), 1);
    FtpDisconnect(connection, client);
    EXPECT_FALSE(client.Connected());
    // Disconnecting twice is allowed; the second call adds no line to the log.
    FtpDisconnect(connection, client);
    EXPECT_EQ(CountLogLines(" Соединение с узлом 127.0.0.1"), 1);
    EXPECT_EQ(CountLogLines(" Успешно отключен узел 127.0.0.1"), 1);

    TFTPConnection wrong = connection;
    wrong.Password = QStringLiteral("wrong");
    EXPECT_FALSE(FtpConnect(wrong, client));
    // The count covers the peer's whole life: one connection from the good login and one from the
    // refused one, which is not repeated.
    EXPECT_EQ(peer.Connections(3, 300), 2);
    EXPECT_EQ(client.State(), TFtpClient::TState::Failed);
    EXPECT_EQ(CountLogLines(" Невозможно соединиться с 127.0.0.1"), 1);
    EXPECT_EQ(CountLogLines(" Сообщение FTP сервера: 530"), 1);
    // Neither password may appear in the main log, whether the login succeeded or failed.
    for (const QString& line : std::as_const(mainForm.LogLines))
        EXPECT_FALSE(line.contains("secret") || line.contains("wrong")) << line.toStdString();
}

} // namespace
