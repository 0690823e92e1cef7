/*
 * Tests the controller link from the facade the program calls down to the bytes on a serial or TCP
 * channel, with a temporary folder standing in for the controller's disk. A call goes through the
 * facade to the QV link, is packed into Modbus requests and served by the test slaves; the tests
 * then look at files, registers, global configuration records, the log and the messages shown.
 * Transfers, clock access and tunnel lines are repeated in three framings, and further tests lose
 * or damage answers to see how retries end. Most settings can change during a test, but a link
 * takes its frame retry count when it is made.
 */
#include "V730QVController.h"

#include "ConfigMirrorFixture.h"
#include "ControllerConfigWriter.h"
#include "FSFileList.h"
#include "LinkFactory.h"
#include "ModbusMasterRig.h"
#include "ModbusTestSlave.h"
#include "PumpUntil.h"
#include "QtTestPrinters.h"
#include "RaisedMessage.h"
#include "QvSlave.h"
#include "V730Exception.h"
#include "V730IniFile.h"
#include "V730Protocol.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>

namespace {

// The descriptor the tests put on the controller. Other tests rely on its folders: the
// configuration is laid out under /etc/cfg and the archive under /var/storage.
const QByteArray kPrimaryIni = "[Main]\r\nName=VX730\r\n"
                               "[Path]\r\nStorage=/var/storage\r\nUserware=/usr/ware\r\nConfiguration=/etc/cfg\r\n"
                               "[Version]\r\nVersion=2.1.0.7\r\n";

// The whole chain of the QV link: the facade with its link factory, the link,
// the Modbus master over the main window's services and a real channel, our
// Modbus slave with the QV test slave behind its function 69, over a folder
// that plays the controller's file system.
class QVControllerRig : public TModbusMasterRig
{
public:
    // Builds the chain from the bottom up: settings and slave, then the channel, then the factory
    // entry, and the facade last. The factory entry has to exist before SelectLink, which makes
    // the link through it.
    explicit QVControllerRig(TMasterFraming framing)
        : TModbusMasterRig(framing), Slave(framing == TMasterFraming::Rtu   ? TModbusSlaveFraming::Rtu
                                           : framing == TMasterFraming::Tcp ? TModbusSlaveFraming::Tcp
                                                                            : TModbusSlaveFraming::TcpCrc)
    {
        Services.Settings.Protocol.UserName = QStringLiteral("root");
        Services.Settings.Protocol.Password = QStringLiteral("secret");
        Services.Settings.QVMaster.Compression = false;
        Slave.Device.SetPassword("secret");
        Slave.Device.TunnelHandler = [this](const uint8_t* data, size_t size) { return tunnel(data, size); };
        if (framing == TMasterFraming::Rtu)
            m_ready = Slave.OpenSerial(PeerDevice()) && OpenSerial();
        else
            m_ready = Slave.ListenTcp() && ConnectTcp(Slave.Port());
        // The link the facade makes, kept where the tests look at its binding.
        Factory.RegisterProtocolLink(quint8(framing), [this](const TLinkChoice&) {
            // Link is a plain pointer beside the shared one handed to the facade, so it is valid
            // only as long as the facade keeps that link. Each further SelectLink comes through
            // here and moves it to the new link.
            auto link = std::make_shared<TV730QVController>();
            Link = link.get();
            return link;
        });
        TV730ProtocolServices steps;
        // The facade gets its outside effects as functions: clearing the local mirror folder, and
        // showing a message, which is recorded here in place of a dialog.
        steps.PrepareMirror = [] { return ClearMirror(ExeFolder() + QStringLiteral("V730/")); };
        steps.ShowMessage = [this](const QString& text, bool error) { Messages.append({text, error}); };
        Facade = std::make_unique<TV730Protocol>(steps, Factory);
        Facade->SelectLink();
    }
    // Destroys the facade, and the link with it, while all the members are still alive. Messages
    // is declared after Facade and would otherwise be gone first, although the facade's callback
    // writes to it.
    ~QVControllerRig() { Facade.reset(); }

    bool Ready() const { return m_ready && Facade->HasLink(); }
    QString Remote(const QString& path) const { return ControllerRoot.path() + path; }
    // Creates the parent folders first, since writing the file does not make them.
    void PutRemote(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(Remote(path)).path());
        WriteFileBytes(Remote(path), bytes);
    }
    QString QvLog() const { return Decode1251(ReadFileBytes(ExeFolder() + QStringLiteral("logger/QV.log"))); }
    QList<int> Functions() const
    {
        QList<int> codes;
        for (const QByteArray& pdu : Slave.RequestPdus)
            codes.append(quint8(pdu[0]));
        return codes;
    }

    QTemporaryDir ControllerRoot;
    // Takes its root from ControllerRoot, which therefore has to be declared before it.
    TQvSlave Qv{std::filesystem::path(ControllerRoot.path().toStdString())};
    TModbusTestSlave Slave;
    // Set: the slave keeps silent once it holds a file of this path.
    QString SilentOnceStored;
    TLinkFactory Factory;
    TV730QVController* Link = nullptr;
    std::unique_ptr<TV730Protocol> Facade;
    // What the facade showed: the text and whether as an error.
    QList<std::pair<QString, bool>> Messages;

private:
    // Serves the datagram first and decides about the answer afterwards. The file is thus really
    // stored when the slave falls silent, and the master cannot tell this from a lost request. An
    // empty optional means that no answer is sent.
    std::optional<std::vector<uint8_t>> tunnel(const uint8_t* data, size_t size)
    {
        auto answer = Qv.OnDatagram(data, size);
        if (!SilentOnceStored.isEmpty() && QFile::exists(Remote(SilentOnceStored)))
            return std::nullopt;
        return answer;
    }

    bool m_ready = false;
};

// The framing is a template argument so that fixtures for different channels can share one body.
// TEST_F needs a plain class name, hence the alias below.
template <TMasterFraming Framing>
class QVControllerOver : public ::testing::Test
{
protected:
    QVControllerRig rig{Framing};
    QTemporaryDir local;
};
using QVControllerTcp = QVControllerOver<TMasterFraming::Tcp>;

TEST(QVControllerLink, IsTheFactoryChoiceForTheThreeModbusProtocols)
{
    TTempHome home;
    TLinkFactory factory;
    RegisterQVControllerLink(factory);
    // Protocols 0, 1 and 3 lead to this link. Protocol 2 does not, and local mode overrides the
    // protocol: with LocalMode set even protocol 1 yields no link.
    for (const quint8 protocol : {0, 1, 3}) {
        TLinkChoice choice;
        choice.AccessProtocol = protocol;
        EXPECT_NE(dynamic_cast<TV730QVController*>(factory.Make(choice).get()), nullptr) << int(protocol);
    }
    TLinkChoice ftp;
    ftp.AccessProtocol = 2;
    EXPECT_EQ(factory.Make(ftp), nullptr);
    TLinkChoice localMode;
    localMode.LocalMode = true;
    localMode.AccessProtocol = 1;
    EXPECT_EQ(factory.Make(localMode), nullptr);
}

TEST(QVControllerLink, LogsItsStartAndEndInItsOwnLog)
{
    TTempHome home;
    {
        // The inner scope ends the link before the log is read, because the closing line is
        // written on destruction.
        TV730QVController link;
    }
    const QString log = Decode1251(ReadFileBytes(ExeFolder() + QStringLiteral("logger/QV.log")));
    EXPECT_TRUE(log.contains(QStringLiteral("Старт работы логгера."))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Заврешение работы логгера.")));
}

TEST_F(QVControllerTcp, FilesAreWrittenReadListedAndDeleted)
{
    ASSERT_TRUE(rig.Ready());
    // With packets of 1000 bytes the 5000 bytes need several datagrams in both directions, so
    // joining the parts is tested too.
    rig.Services.Settings.QVMaster.MaxPackLength = 1000;
    const QByteArray content = PatternBytes(5000);
    WriteFileBytes(local.filePath("a.bin"), content);
    QDir(rig.ControllerRoot.path()).mkpath("data/sub");

    TV730Protocol& facade = *rig.Facade;
    ASSERT_EQ(facade.SendFile(local.path() + '/', "/data/", "a.bin", true), 0);
    EXPECT_EQ(ReadFileBytes(rig.Remote("/data/a.bin")), content);
    // The folder "down" does not exist yet; the download has to create it.
    ASSERT_EQ(facade.GetFile(local.path() + "/down/", "/data/", "a.bin", true), 0);
    EXPECT_EQ(ReadFileBytes(local.filePath("down/a.bin")), content);

    TFileList list(true);
    ASSERT_EQ(facade.GetFileList("/data/", list, true), 0);
    // Just the file and the sub-folder are listed: entries for the folder itself or its parent
    // would raise the count above 2.
    ASSERT_EQ(list.GetCount(), 2);
    const TFileInfo* file = list.FindByName("a.bin");
    const TFileInfo* folder = list.FindByName("sub");
    ASSERT_TRUE(file && folder);
    EXPECT_EQ(file->Attributes & kFileAttributeDirectory, 0u);
    EXPECT_EQ(folder->Attributes & kFileAttributeDirectory, kFileAttributeDirectory);

    ASSERT_EQ(facade.DeleteFile("/data/a.bin", true), 0);
    EXPECT_FALSE(QFile::exists(rig.Remote("/data/a.bin")));

    const QString log = rig.QvLog();
    for (const char* line : {"Старт работы логгера.", "Запись файла a.bin.", "Запись файла a.bin выполнен удачно.",
                             "Запрос файла a.bin.", "Запрос файла a.bin выполнен удачно.",
                             "Удаление файла /data/a.bin.", "Удаление файла /data/a.bin выполнено удачно."})
        EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line << "\n" << log.toStdString();
}

TEST_F(QVControllerTcp, ALocalNameMustBeAPlainEntryOfTheFolder)
{
    ASSERT_TRUE(rig.Ready());
    WriteFileBytes(local.filePath("old"), "old");
    TV730Protocol& facade = *rig.Facade;
    // The check of the name is made locally, before any traffic: the slave has not seen even a
    // login request. The file "old" really exists in the folder, so the refusal is due to the form
    // of the name and not to a missing file.
    EXPECT_THROW(facade.GetFile(local.path() + '/', "/", "../old", true), EVX730Excetion);
    EXPECT_THROW(facade.SendFile(local.path() + '/', "/", "../old", true), EVX730Excetion);
    EXPECT_TRUE(rig.Slave.RequestPdus.isEmpty());
}

// The configuration of a controller: its descriptor, the ZRV fixture in its
// configuration folder, and a sub-folder in the links folder that is no file
// to fetch.
template <TMasterFraming Framing>
class QVControllerConfigurationOver : public QVControllerOver<Framing>
{
protected:
    void SetUp() override
    {
        // Members of the base are reached through this-> because the base class depends on the
        // template argument and its names are not found otherwise.
        this->rig.PutRemote("/usr/moravel/primary.ini", kPrimaryIni);
        CopyFolderTree(Fixture("mirror-zrv/cfg"), this->rig.Remote("/etc/cfg"));
        QDir().mkpath(this->rig.Remote("/etc/cfg/links/old"));
    }

    // Exactly the files of the links and exports folders were fetched, byte
    // for byte, and the records were filled from them.
    void ExpectMirrored()
    {
        EXPECT_EQ(ReadFileBytes(ExeFolder() + "V730/primary.ini"), kPrimaryIni);
        EXPECT_EQ(Primary.Configuration, "/etc/cfg");
        for (const int code : {kFolderLinks, kFolderExports}) {
            const QString remote = this->rig.Remote(GetRemoteControllerPath(code));
            // Guards the comparison that follows: two empty folders would be equal and prove
            // nothing.
            ASSERT_FALSE(FileNames(remote).empty()) << code;
            EXPECT_EQ(FileNames(GetLocalControllerPath(code)), FileNames(remote)) << code;
            ExpectSameFileBytes(FileNames(remote), GetLocalControllerPath(code), remote);
        }
        // The devices folder stays empty and the sub-folder "old" is not recreated, so neither
        // further folders nor nested ones are fetched.
        EXPECT_TRUE(FileNames(GetLocalControllerPath(kFolderDevices)).empty());
        EXPECT_FALSE(QDir(GetLocalControllerPath(kFolderLinks) + "old").exists());
        EXPECT_FALSE(Links.isEmpty());
        EXPECT_FALSE(Exports.isEmpty());
    }

    // Writes the mirrored configuration back to a controller whose copies
    // are gone, so that only what is sent comes back: every local *.ini file
    // of the two folders, byte for byte, and nothing else.
    void ExpectWrittenBack()
    {
        // Needs a mirror that has already been read, since it sends what lies in the local
        // folders. The alias replaces repeated this-> access to the rig.
        QVControllerRig& rig = this->rig;
        for (const char* folder : {"/etc/cfg/links", "/etc/cfg/exports"}) {
            QDir(rig.Remote(folder)).removeRecursively();
            QDir().mkpath(rig.Remote(folder));
        }
        // A file with another extension in the links folder. It must not show up on the
        // controller, which the comparison with the filtered set checks.
        WriteFileBytes(GetLocalControllerPath(kFolderLinks) + "notes.txt", "not sent");

        ASSERT_EQ(rig.Facade->WriteConfiguration(), 0);
        for (const int code : {kFolderLinks, kFolderExports}) {
            const QString localFolder = GetLocalControllerPath(code);
            const QString remote = rig.Remote(GetRemoteControllerPath(code));
            std::set<QString> sent;
            for (const QString& name : FileNames(localFolder))
                if (name.endsWith(".ini"))
                    sent.insert(name);
            EXPECT_EQ(FileNames(remote), sent) << code;
            ExpectSameFileBytes(sent, remote, localFolder);
        }
    }

    // Empty values take the place of the global records for the test. Records found after a
    // reading must therefore come from that reading, and records left empty show that it stopped
    // before filling them.
    TScopedGlobal<TPrimary> primary{Primary, {}};
    TScopedGlobal<QList<int>> codes{ConfigFolderCodes, {}};
    TScopedGlobal<TTAGS> tags{ZRVTags, {}};
    TScopedGlobal<TLinkTypes> linkTypes{LinkTypes, {}};
    TScopedGlobal<THWTypes> hwTypes{HWTypes, {}};
    TScopedGlobal<QList<TLink>> links{Links, {}};
    TScopedGlobal<TDevTypes> devTypes{DevTypes, {}};
    TScopedGlobal<QList<TDevice>> devices{Devices, {}};
    TScopedGlobal<TExportTypes> exportTypes{ExportTypes, {}};
    TScopedGlobal<TServiceTypes> serviceTypes{ServiceTypes, {}};
    TScopedGlobal<QList<TService>> services{Services, {}};
    TScopedGlobal<QList<TExport>> exports{Exports, {}};
};
using QVControllerConfiguration = QVControllerConfigurationOver<TMasterFraming::Tcp>;

TEST_F(QVControllerConfiguration, ReadingFetchesTheLinksAndExportsFoldersAndFillsTheRecords)
{
    ASSERT_TRUE(rig.Ready());
    ASSERT_EQ(rig.Facade->ReadConfiguration(), 0);
    ExpectMirrored();

    const QString log = rig.QvLog();
    EXPECT_TRUE(log.contains("Запрос на чтение конфигурации.")) << log.toStdString();
    EXPECT_TRUE(log.contains("Чтение конфигурации выполнено удачно."));
}

// Over RTU the answers of the QV frames carry no length: each ends on the
// line's short silence once its CRC holds, not on the answer time-out, so
// the whole configuration goes both ways within a single time-out.
using QVControllerRtuConfiguration = QVControllerConfigurationOver<TMasterFraming::Rtu>;

TEST_F(QVControllerRtuConfiguration, IsReadAndWrittenWholeWithinOneAnswerTimeOut)
{
    ASSERT_TRUE(rig.Ready());
    constexpr int timeOut = 4000;
    // Set before the first exchange. With more than 20 tunnel requests, waiting out 4000 ms for
    // each would take over 80 seconds; finishing both directions below 4000 ms proves that frames
    // end on the line's silence.
    rig.Services.Settings.Protocol.RxTimeOut = timeOut;
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(rig.Facade->ReadConfiguration(), 0);
    ExpectMirrored();
    ExpectWrittenBack();
    EXPECT_LT(clock.elapsed(), timeOut);
    EXPECT_GT(rig.Functions().count(69), 20);
}

TEST_F(QVControllerConfiguration, ReadingStopsAtADescriptorWithoutItsFolders)
{
    ASSERT_TRUE(rig.Ready());
    // Replaces the descriptor from SetUp with one that has no [Path] section. Without folder names
    // nothing can be fetched, so the reading returns an error code and leaves the local links
    // folder empty.
    rig.PutRemote("/usr/moravel/primary.ini", "[Main]\r\nName=VX730\r\n");
    EXPECT_EQ(rig.Facade->ReadConfiguration(), ProtocolResult::RecordsFailed);
    EXPECT_TRUE(FileNames(GetLocalControllerPath(kFolderLinks)).empty());
    EXPECT_TRUE(rig.QvLog().contains("Чтение конфигурации выполнено неудачно."));
}

TEST_F(QVControllerConfiguration, AnUnlistableFolderEndsTheReadingBeforeTheRecords)
{
    ASSERT_TRUE(rig.Ready());
    QDir(rig.Remote("/etc/cfg/exports")).removeRecursively();
    // The binding raises for a folder the controller does not have.
    EXPECT_THROW(rig.Facade->ReadConfiguration(), EVX730Excetion);
    // The links folder is fetched before the exports folder, so its files are already here when
    // the second listing fails. Records are filled only after both folders, hence Links is still
    // empty.
    EXPECT_FALSE(FileNames(GetLocalControllerPath(kFolderLinks)).empty());
    EXPECT_TRUE(Links.isEmpty());
    EXPECT_TRUE(rig.QvLog().contains("Чтение конфигурации выполнено неудачно."));
}

// A listed file the controller will not give ends the reading with its text
// before any record is filled.
TEST_F(QVControllerConfiguration, AFileTheControllerRefusesEndsTheReadingBeforeTheRecords)
{
    ASSERT_TRUE(rig.Ready());
    // The folder can still be listed; just reading this one file is refused. The message expected
    // below is the system's text for EIO, passed up unchanged. The refused file must not exist
    // locally, not even empty.
    rig.Qv.RefuseReading("/etc/cfg/exports/conv.ini", EIO);
    EXPECT_EQ(RaisedMessage([&] { rig.Facade->ReadConfiguration(); }), "Input/output error");
    EXPECT_FALSE(FileNames(GetLocalControllerPath(kFolderLinks)).empty());
    EXPECT_FALSE(QFile::exists(GetLocalControllerPath(kFolderExports) + "conv.ini"));
    EXPECT_TRUE(Links.isEmpty());
    EXPECT_TRUE(Exports.isEmpty());
    EXPECT_TRUE(rig.QvLog().contains("Чтение конфигурации выполнено неудачно."));
}

TEST_F(QVControllerConfiguration, WritingSendsEveryLocalIniFileOfTheTwoFolders)
{
    ASSERT_TRUE(rig.Ready());
    // The reading fills the local mirror that the writing then sends; without it there would be
    // nothing to compare.
    ASSERT_EQ(rig.Facade->ReadConfiguration(), 0);
    ExpectWrittenBack();
    const QString log = rig.QvLog();
    EXPECT_TRUE(log.contains("Запись конфигурации контроллера.")) << log.toStdString();
    EXPECT_TRUE(log.contains("Запись конфигурации выполнена удачно."));
}

TEST_F(QVControllerConfiguration, TheDescriptorAndArchivesLandInTheDefaultMirror)
{
    ASSERT_TRUE(rig.Ready());
    rig.PutRemote("/var/storage/arc1.dat", "archive");
    ASSERT_EQ(rig.Facade->ReadControllerSettings(), 0);
    EXPECT_EQ(ReadFileBytes(ExeFolder() + "V730/primary.ini"), kPrimaryIni);
    // Loads the descriptor fetched a moment ago into the global record. It names /var/storage, the
    // folder where the archive was placed, so this comes before GetArchive.
    ASSERT_EQ(ReadPrimaryIni(), 0);
    ASSERT_EQ(rig.Facade->GetArchive("arc1.dat"), 0);
    EXPECT_EQ(ReadFileBytes(ExeFolder() + "V730/data/arc1.dat"), "archive");
    // The archive's name is joined to the local folder as a plain entry.
    EXPECT_THROW(rig.Facade->GetArchive("../arc1.dat"), EVX730Excetion);
    // This is where the name with ".." would have led: one level above the data folder of the
    // mirror.
    EXPECT_FALSE(QFile::exists(ExeFolder() + "V730/arc1.dat"));

    const QString log = rig.QvLog();
    for (const char* line : {"Запрос файла primary.ini.", "Запрос файла primary.ini выполнен удачно.",
                             "Запрос файла архива  arc1.dat.", "Запрос файла arc1.dat выполнен удачно."})
        EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line << "\n" << log.toStdString();
}

// The library makes no folders: the link reports the read error the binding
// maps a failed command to.
TEST_F(QVControllerTcp, MakingAFolderFailsWithAReadError)
{
    ASSERT_TRUE(rig.Ready());
    try {
        // The failure has to arrive as an exception with the facade's text, and the log names the
        // folder as it was passed.
        rig.Facade->CreateDir("/made/", true);
        ADD_FAILURE() << "no exception";
    } catch (const EVX730Excetion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Ошибка чтения"));
    }
    EXPECT_TRUE(rig.QvLog().contains(QStringLiteral("Создание директории /made/ выполнено неудачно.")));
}

// The console command file is delivered at most once and a controller that
// drops the link while obeying it is no failure; the next upload gets the
// configured retry counts again. Its name must match in letter case.
TEST_F(QVControllerTcp, TheConsoleFileIsSentOnceAndReportsSuccess)
{
    ASSERT_TRUE(rig.Ready());
    // Kept short because the slave goes silent twice in this test and each wait runs to the
    // time-out.
    rig.Services.Settings.Protocol.RxTimeOut = 200;
    rig.Services.Settings.QVMaster.CmdRetry = 2;
    rig.Services.Settings.QVMaster.FrameRetry = 3;
    TV730QVController& link = *rig.Link;
    // Two files whose names differ in one letter's case. The test needs a file system that tells
    // them apart, locally and for the controller's folder.
    WriteFileBytes(local.filePath("console_file.txt"), "reboot\n");
    WriteFileBytes(local.filePath("Console_file.txt"), "reboot\n");

    rig.SilentOnceStored = "/console_file.txt";
    // The slave stores the file and then gives no more answers, yet the call reports success.
    // Since the file is sent without the usual repeats, the retry counts are lowered for it; the
    // two checks below make sure that they are back at 2 and 3.
    EXPECT_EQ(rig.Facade->SendFile(local.path() + '/', "/", "console_file.txt", true), 0);
    EXPECT_EQ(ReadFileBytes(rig.Remote("/console_file.txt")), "reboot\n");
    EXPECT_EQ(link.QVMaster().CommandRetryCount(), 2);
    EXPECT_EQ(link.QVMaster().FrameRetryCount(), 3);

    // Moving the trigger to the second name brings the slave back to life, since that file does
    // not exist yet. It falls silent again once the file is stored, but under this name the upload
    // is an ordinary one and the missing answer is a write error.
    rig.SilentOnceStored = "/Console_file.txt";
    try {
        rig.Facade->SendFile(local.path() + '/', "/", "Console_file.txt", true);
        ADD_FAILURE() << "no exception";
    } catch (const EVX730Excetion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Ошибка записи"));
    }
    EXPECT_EQ(link.QVMaster().CommandRetryCount(), 2);
    EXPECT_EQ(link.QVMaster().FrameRetryCount(), 3);
}

// Every framing carries the same chain.
class QVControllerFramings : public ::testing::TestWithParam<TMasterFraming>
{
protected:
    QVControllerRig rig{GetParam()};
    QTemporaryDir local;
};

TEST_P(QVControllerFramings, FilesPluginAndClockOverTheChain)
{
    ASSERT_TRUE(rig.Ready());
    // 1200 bytes in packets of 500 take at least three datagrams.
    rig.Services.Settings.QVMaster.MaxPackLength = 500;
    const QByteArray content = PatternBytes(1200);
    rig.PutRemote("/data/a.bin", content);
    QDir().mkpath(rig.Remote("/data/sub"));
    TV730Protocol& facade = *rig.Facade;

    ASSERT_EQ(facade.GetFile(local.path() + '/', "/data/", "a.bin", true), 0);
    EXPECT_EQ(ReadFileBytes(local.filePath("a.bin")), content);
    ASSERT_EQ(facade.SendFile(local.path() + '/', "/data/sub/", "a.bin", true), 0);
    EXPECT_EQ(ReadFileBytes(rig.Remote("/data/sub/a.bin")), content);
    TFileList list(true);
    ASSERT_EQ(facade.GetFileList("/data/", list, true), 0);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.FindByName("sub")->Attributes & kFileAttributeDirectory, kFileAttributeDirectory);
    ASSERT_EQ(facade.DeleteFile("/data/sub/a.bin", true), 0);
    EXPECT_FALSE(QFile::exists(rig.Remote("/data/sub/a.bin")));

    // The plugin answers in two stages, AB and CD. The facade has to ask on until the second one,
    // join the parts and add a line end.
    rig.Qv.SetPluginScript(4, {TQvPluginStage{1, {'A', 'B'}, 0, {}}, TQvPluginStage{0, {'C', 'D'}, 0, {}}});
    QString answer;
    ASSERT_EQ(facade.CallPlugin("q", answer, 4, true), 0);
    EXPECT_EQ(answer, "ABCD\r\n");
    EXPECT_EQ(rig.Qv.LastPluginRequest(4), (TQvBytes{'q'}));

    // The array counts from 0, so elements 0 to 3 are the registers 1 to 4, the highest word
    // first.
    rig.Slave.Device.Registers[0] = 0x0000;
    rig.Slave.Device.Registers[1] = 0x018E;
    rig.Slave.Device.Registers[2] = 0x41A0;
    rig.Slave.Device.Registers[3] = 0xA378;
    TDateTime read;
    ASSERT_EQ(facade.GetDateTime(read), 0);
    EXPECT_EQ(read.ToQDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss.zzz")), "15.03.2024 10:20:30.456");

    EXPECT_TRUE(rig.QvLog().contains(QStringLiteral("Вызов плагина  выполнен удачно.")));
}

// The tunnel request is a line of its own beside the Modbus frames of the
// same channel; the controller's answer line fills section "a" and the facade
// shows its outcome. Frames go on as before afterwards.
TEST_P(QVControllerFramings, TunnelLinesTravelBesideTheModbusFrames)
{
    ASSERT_TRUE(rig.Ready());
    rig.Services.Settings.Protocol.RxTimeOut = 300;
    using TAttributes = QList<std::pair<QByteArray, QByteArray>>;
    // The handler holds this variable by reference, so assigning to it changes the slave's next
    // reply without setting a new handler. An empty value means that the slave keeps silent.
    std::optional<QByteArray> answer;
    rig.Slave.TunnelLineHandler = [&answer](const QByteArray&) { return answer; };
    const QString switchOn = QStringLiteral("Включение туннеля к \r\n\"COM2\"\r\n");
    // The crc attribute of a line as section "a" holds it.
    const auto crcEntry = [](const QByteArray& line) {
        // The prefix crc=" has five characters, so the four digits of the checksum start five
        // places after it was found.
        const qsizetype digits = line.lastIndexOf("crc=\"") + 5;
        return QStringLiteral("crc=") + QString::fromLatin1(line.mid(digits, 4));
    };
    struct TCase
    {
        const char* name;
        const char* type;
        std::optional<QByteArray> answer;
        TAttributes sent;
        QString shown; // empty: nothing shown
        bool shownAsError;
        QStringList answerSection;
    };
    // An answer replaces section "a": the old=1 prepared there is gone and the fields of the line
    // take its place. The type ending in "!" expects no answer, so it succeeds with a silent slave
    // and leaves old=1 as it was. A non-zero res is shown as an error with its text, though
    // SetTunnel itself still returns 0.
    const TCase cases[] = {
        {"switched on", "new", TModbusTestSlave::TunnelLine({{"res", "0"}}),
         {{"type", "new"}, {"link-desc", "COM2"}, {"ttl", "600"}}, switchOn + "Выполнено успешно.", false,
         {"res=0", crcEntry(TModbusTestSlave::TunnelLine({{"res", "0"}}))}},
        {"no such port", "new", TModbusTestSlave::TunnelLine({{"res", "1"}}),
         {{"type", "new"}, {"link-desc", "COM2"}, {"ttl", "600"}},
         switchOn + "Завершилось с ошибкой 1: не найден порт с таким именем!", true,
         {"res=1", crcEntry(TModbusTestSlave::TunnelLine({{"res", "1"}}))}},
        {"no answer asked", "free!", std::nullopt, {{"type", "free!"}, {"link-desc", "COM2"}, {"ttl", "600"}},
         QStringLiteral("Отключение туннеля.\r\nВыполнено успешно."), false, {"old=1"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.answer;
        // Lines and messages from the case before are dropped, so the checks below see those of
        // the current case alone.
        rig.Slave.TunnelLines.clear();
        rig.Messages.clear();
        TV730IniFile attributes;
        attributes.SetText(QStringLiteral("[r]\r\ntype=%1\r\nlink-desc=COM2\r\nttl=600\r\n[a]\r\nold=1\r\n")
                               .arg(QString::fromLatin1(c.type)));
        EXPECT_EQ(rig.Facade->SetTunnel(attributes), 0);
        // A request that asks for no answer is done once sent.
        PumpUntil([&] { return !rig.Slave.TunnelLines.isEmpty(); });
        EXPECT_EQ(rig.Slave.TunnelLines, QList<QByteArray>{TModbusTestSlave::TunnelLine(c.sent)});
        EXPECT_EQ(attributes.ReadSectionValues("a"), c.answerSection);
        ASSERT_EQ(rig.Messages.size(), 1);
        EXPECT_EQ(rig.Messages[0].first, c.shown);
        EXPECT_EQ(rig.Messages[0].second, c.shownAsError);
    }

    // A controller that keeps silent: the link error when the time-out passes.
    answer.reset();
    TV730IniFile attributes;
    attributes.SetText(QStringLiteral("[r]\r\ntype=free\r\nlink-desc=COM2\r\n"));
    try {
        rig.Facade->SetTunnel(attributes);
        ADD_FAILURE() << "no exception";
    } catch (const EVX730Excetion& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Ошибка связи с контроллером\r\nПроверьте параметры соединения."));
    }
    // The slave must not have counted a tunnel line as a broken Modbus frame. The clock read after
    // it shows that normal requests still get through on the same channel.
    EXPECT_EQ(rig.Slave.RejectedFrames, 0);
    TDateTime read;
    EXPECT_EQ(rig.Facade->GetDateTime(read), 0);
}

TEST_P(QVControllerFramings, ClockCorrectionAndTSStateGoThroughTheRegisters)
{
    ASSERT_TRUE(rig.Ready());
    auto& registers = rig.Slave.Device.Registers;
    // 15.03.2024 10:20:30.456 as milliseconds since 1970.
    for (const auto& [index, value] : std::map<int, quint16>{{0, 0x0000}, {1, 0x018E}, {2, 0x41A0}, {3, 0xA378}})
        registers[size_t(index)] = value;
    // Element 10 is register 11. The lowest bit comes first, so 0b100101 with bits 0, 2 and 5 set
    // gives 1, 0, 1, 0, 0, 1.
    registers[10] = 0b100101;

    TV730Protocol& facade = *rig.Facade;
    TDateTime read;
    ASSERT_EQ(facade.GetDateTime(read), 0);
    EXPECT_EQ(read.ToQDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss.zzz")), "15.03.2024 10:20:30.456");

    const TDateTime written = *TDateTime::FromDateTime(QDate(2025, 1, 2), QTime(3, 4, 5, 6));
    ASSERT_EQ(facade.SetDateTime(false, written), 0);
    // After writing with false the new time is in registers 5 to 8, while 1 to 4 still hold the
    // time set above, so the two blocks differ. Writing the same time with true must then put the
    // identical four words into the first block.
    const std::vector<uint16_t> second(registers.begin() + 4, registers.begin() + 8);
    const std::vector<uint16_t> first(registers.begin(), registers.begin() + 4);
    EXPECT_NE(second, first);
    ASSERT_EQ(facade.SetDateTime(true, written), 0);
    EXPECT_EQ(std::vector<uint16_t>(registers.begin(), registers.begin() + 4), second);

    ASSERT_EQ(facade.SetTimeCorrection(123456), 0);
    qint32 delta = 0;
    ASSERT_EQ(facade.GetTimeCorrection(delta), 0);
    EXPECT_EQ(delta, 123456);

    TV730TSState state;
    ASSERT_EQ(facade.GetTSState(state), 0);
    const std::array<int, 6> expected{1, 0, 1, 0, 0, 1};
    for (size_t i = 0; i < state.size(); ++i)
        EXPECT_EQ(state[i].Value, expected[i]) << i;

    const QString log = rig.QvLog();
    for (const char* line : {"Запрос даты и времени.", "Запрос даты и времени выполнен удачно.",
                             "Запрос на запись даты и времени.", "Запрос на запись даты и времени выполнен удачно.",
                             "Запрос дельты коррекции времени.", "Запрос дельты коррекции выполнен удачно.",
                             "Запрос текущего состояния ТС."})
        EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line << "\n" << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Framings, QVControllerFramings,
                         ::testing::Values(TMasterFraming::Tcp, TMasterFraming::TcpCrc, TMasterFraming::Rtu),
                         [](const auto& info) { return FramingName(info.param); });

// Lost and garbled answers on the way: the binding repeats the datagram, and
// a transfer that gets through is byte-identical.
struct TLineFaults
{
    // One row of faults for a transfer. Dropped and corrupted are numbers of tunnel answers and
    // are used up as they occur; badQvDatagram damages the QV checksum inside an otherwise sound
    // Modbus frame, which the Modbus layer cannot notice.
    const char* name;
    TMasterFraming framing;
    int dropped;
    int corrupted;
    bool badQvDatagram;
    int pieces = 1; // every answer in this many packets, farther apart than an RTU frame's silence
};

class QVControllerLineFaults : public ::testing::TestWithParam<TLineFaults>
{
protected:
    QVControllerLineFaults() : rig(GetParam().framing)
    {
        rig.Services.Settings.Protocol.RxTimeOut = 300;
        rig.Services.Settings.Protocol.RetryCount = 4;
        rig.Services.Settings.QVMaster.CmdRetry = 3;
        rig.Services.Settings.QVMaster.FrameRetry = 4;
        rig.Services.Settings.QVMaster.MaxPackLength = 1000;
        // A new link takes the frame retry count of these settings.
        rig.Facade->SelectLink();
    }
    // Called before each transfer because the counters run down as faults occur; the upload would
    // otherwise meet an undisturbed line.
    void Arm()
    {
        rig.Slave.Faults.DropTunnelAnswers = GetParam().dropped;
        rig.Slave.Faults.CorruptTunnelAnswers = GetParam().corrupted;
        rig.Slave.Faults.Pieces = GetParam().pieces;
        if (GetParam().badQvDatagram)
            rig.Qv.ArmDatagramFault(TQvDatagramFault::BadCrc16, 2);
    }

    QVControllerRig rig;
    QTemporaryDir local;
};

TEST_P(QVControllerLineFaults, TransfersEndByteIdentical)
{
    ASSERT_TRUE(rig.Ready());
    const QByteArray content = PatternBytes(6000);
    rig.PutRemote("/d/a.bin", content);
    QDir().mkpath(rig.Remote("/u"));
    Arm();
    ASSERT_EQ(rig.Facade->GetFile(local.path() + '/', "/d/", "a.bin", true), 0);
    EXPECT_EQ(ReadFileBytes(local.filePath("a.bin")), content);
    Arm();
    ASSERT_EQ(rig.Facade->SendFile(local.path() + '/', "/u/", "a.bin", true), 0);
    EXPECT_EQ(ReadFileBytes(rig.Remote("/u/a.bin")), content);
    // Both counters must have reached zero. Otherwise the transfer would have passed without
    // meeting the planned faults.
    EXPECT_EQ(rig.Slave.Faults.DropTunnelAnswers, 0);
    EXPECT_EQ(rig.Slave.Faults.CorruptTunnelAnswers, 0);
    // The finished file is the only one in the folder, so the retries left no temporary file
    // beside it.
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files), QStringList{"a.bin"});
}

// No row drops and corrupts more than three answers together, fewer than the four frame attempts
// set in the constructor, so even faults in a row leave an attempt that can succeed.
INSTANTIATE_TEST_SUITE_P(Faults, QVControllerLineFaults,
                         ::testing::Values(TLineFaults{"LostTcp", TMasterFraming::Tcp, 2, 0, false},
                                           TLineFaults{"GarbledTcp", TMasterFraming::Tcp, 0, 1, false},
                                           TLineFaults{"GarbledTcpCrc", TMasterFraming::TcpCrc, 1, 2, false},
                                           TLineFaults{"BadQvDatagram", TMasterFraming::Tcp, 0, 0, true},
                                           TLineFaults{"LostRtu", TMasterFraming::Rtu, 1, 0, false},
                                           TLineFaults{"GarbledRtu", TMasterFraming::Rtu, 0, 2, false},
                                           TLineFaults{"PausedRtu", TMasterFraming::Rtu, 0, 0, false, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// When every answer is lost the retries run out: the facade's read or write
// error, the old local file as it was, and no temporary file beside it.
TEST_F(QVControllerTcp, SpentRetriesEndWithTheFacadesErrorAndKeepTheOldFile)
{
    ASSERT_TRUE(rig.Ready());
    rig.Services.Settings.Protocol.RxTimeOut = 100;
    rig.Services.Settings.Protocol.RetryCount = 2;
    rig.Services.Settings.QVMaster.CmdRetry = 2;
    rig.Services.Settings.QVMaster.FrameRetry = 2;
    rig.PutRemote("/d/a.bin", PatternBytes(3000));
    rig.PutRemote("/d/b.bin", "remote b");
    WriteFileBytes(local.filePath("a.bin"), "old");
    WriteFileBytes(local.filePath("b.bin"), "local b");

    // Far more than two command attempts of two frame attempts can use up, so no answer gets
    // through in either transfer. The old local file and the old remote file both have to survive.
    rig.Slave.Faults.DropTunnelAnswers = 1000;
    EXPECT_EQ(RaisedMessage([&] { rig.Facade->GetFile(local.path() + '/', "/d/", "a.bin", true); }),
              QStringLiteral("Ошибка чтения"));
    EXPECT_EQ(RaisedMessage([&] { rig.Facade->SendFile(local.path() + '/', "/d/", "b.bin", true); }),
              QStringLiteral("Ошибка записи"));
    EXPECT_EQ(ReadFileBytes(local.filePath("a.bin")), "old");
    EXPECT_EQ(ReadFileBytes(rig.Remote("/d/b.bin")), "remote b");
    QStringList files = QDir(local.path()).entryList(QDir::Files);
    files.sort();
    EXPECT_EQ(files, (QStringList{"a.bin", "b.bin"}));
}

// Damaged QV datagrams make the binding start its command again; when every
// attempt was spent so, the operation ends with the facade's text, never with
// the library's words for the last damaged datagram. An attempt's damage does
// not label a later attempt's own failure either.
TEST_F(QVControllerTcp, DamagedDatagramsEndWithTheOperationsOwnError)
{
    ASSERT_TRUE(rig.Ready());
    rig.Services.Settings.QVMaster.CmdRetry = 2;
    // The link already exists and keeps the frame retry count it was made with, so the counts are
    // set on its QV master directly.
    rig.Link->QVMaster().SetRetryCounts(2, 3);
    rig.PutRemote("/d/a.bin", PatternBytes(2000));
    WriteFileBytes(local.filePath("b.bin"), "local b");
    struct TCase
    {
        const char* name;
        std::function<void()> operation;
        QString message;
    };
    const TCase cases[] = {
        {"download", [&] { rig.Facade->GetFile(local.path() + '/', "/d/", "a.bin", true); },
         QStringLiteral("Ошибка чтения")},
        {"upload", [&] { rig.Facade->SendFile(local.path() + '/', "/d/", "b.bin", true); },
         QStringLiteral("Ошибка записи")},
        {"listing", [&] {
             TFileList list(true);
             rig.Facade->GetFileList("/d/", list, true);
         }, QStringLiteral("Ошибка чтения")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A sound listing agrees on the block size first, so that the
        // damage hits the operation's own command.
        TFileList sound(true);
        // This listing also makes sure that the login and the channel work before the damage
        // starts.
        ASSERT_EQ(rig.Facade->GetFileList("/d/", sound, true), 0);
        for (const unsigned skip : {0u, 1u})
            rig.Qv.ArmDatagramFault(TQvDatagramFault::BadCrc16, skip);
        // Two faults were armed for two command attempts, so both end damaged. The text must be
        // the facade's own for the kind of operation: a read error for download and listing, a
        // write error for upload.
        EXPECT_EQ(RaisedMessage(c.operation), c.message);
    }
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files), QStringList{"b.bin"});

    // One damaged answer, then the controller's own refusal of a missing file.
    ASSERT_EQ(rig.Facade->GetFile(local.path() + '/', "/d/", "a.bin", true), 0);
    // One fault spoils the first attempt only. The second gets a proper refusal, and the exception
    // must tell of the missing file and not of the damage before it.
    rig.Qv.ArmDatagramFault(TQvDatagramFault::BadCrc16);
    EXPECT_THROW(rig.Facade->GetFile(local.path() + '/', "/d/", "missing.bin", true), EVX730FileNotExistsExcetion);
}

// The login change runs after a login with the current settings; from then
// on the controller knows only the new login, and a new channel has to use it.
TEST_F(QVControllerTcp, ChangedLoginReplacesTheOldOneOnTheController)
{
    ASSERT_TRUE(rig.Ready());
    // The current password of the change is not the controller's.
    EXPECT_EQ(RaisedMessage([&] { rig.Facade->ChangeAuthParams("root", "wrong", "admin", "new"); }),
              QStringLiteral("Ошибка записи"));
    // The refused change must leave the controller's user as it was.
    EXPECT_EQ(rig.Slave.Device.User, "root");

    ASSERT_EQ(rig.Facade->ChangeAuthParams("root", "secret", "admin", "new"), 0);
    EXPECT_EQ(rig.Slave.Device.User, "admin");
    EXPECT_EQ(rig.Slave.Device.PasswordDigest, TModbusSlaveDevice::Md5("new"));
    EXPECT_TRUE(rig.LogText().contains(QStringLiteral("Запрос смены параметров авторизации.")));

    // Without this the master would go on with the login it has already made. Now it must log in
    // anew with the old settings, which the controller no longer accepts, and only the changed
    // settings work again.
    rig.Services.ForgetEstablishedLogin();
    TDateTime read;
    EXPECT_THROW(rig.Facade->GetDateTime(read), EVX730AuthExcetion);
    rig.Services.Settings.Protocol.UserName = QStringLiteral("admin");
    rig.Services.Settings.Protocol.Password = QStringLiteral("new");
    EXPECT_EQ(rig.Facade->GetDateTime(read), 0);
}

// A refusal of the controller is final: no repeated datagram.
TEST_F(QVControllerTcp, RefusalsOfFunction69RaiseAtOnce)
{
    ASSERT_TRUE(rig.Ready());
    rig.PutRemote("/d/a.bin", "a");
    struct TCase
    {
        quint8 exception;
        bool accessDenied;
        QString message;
    };
    const TCase cases[] = {
        {13, true, QStringLiteral("Доступ для данного пользователя запрещен")},
        {14, false, QStringLiteral("Изменение конфигурации невозможно (включена аппаратная защита).")},
    };
    for (const TCase& c : cases) {
        rig.Slave.Device.Exceptions[69] = c.exception;
        // The request list keeps growing over both cases, so the count taken before the call is
        // subtracted: exactly one new request under function 69 may appear.
        const qsizetype before = rig.Functions().count(69);
        // Which handler runs is part of the check: exception 13 must arrive as the access error
        // type, exception 14 as the general one with the text about hardware protection.
        try {
            rig.Facade->GetFile(local.path() + '/', "/d/", "a.bin", true);
            ADD_FAILURE() << "no exception for " << int(c.exception);
        } catch (const EVX730AccessDenied& e) {
            EXPECT_TRUE(c.accessDenied);
            EXPECT_EQ(e.Message(), c.message);
        } catch (const EVX730Excetion& e) {
            EXPECT_FALSE(c.accessDenied);
            EXPECT_EQ(e.Message(), c.message);
        }
        EXPECT_EQ(rig.Functions().count(69) - before, 1) << int(c.exception);
        // A refused download leaves no local file, not even an empty one.
        EXPECT_FALSE(QFile::exists(local.filePath("a.bin")));
    }
}

} // namespace
