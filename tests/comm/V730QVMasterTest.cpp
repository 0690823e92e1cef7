/*
 * Tests TV730QVMaster by running its file, listing, plugin and block-size commands over a frame
 * carrier. A common base fixture puts fakes behind the global interfaces, and the log written into
 * its temporary home is how tests see attempts and callbacks. One derived fixture pairs the real
 * library with a test slave that works on a temporary folder; the other gives the master a
 * scripted library whose replies are preset and whose calls are recorded. Many tests settle the
 * block size first, so that the preset faults fall on the command under test and not on the
 * proposal before it. The last tests check two pure helpers by table.
 */
#include "V730QVMaster.h"

#include "Cp1251.h"
#include "DateUtils.h"
#include "FSFileList.h"
#include "FakeController.h"
#include "FakeMainFormUI.h"
#include "FileUtils.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "QvSlaveCarrier.h"
#include "ScriptedQvLibrary.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "V730Exception.h"
#include "uFormatter.h"
#include "uSource.h"
#include "uWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <fstream>
#include <typeinfo>

#include <unistd.h>
#include <utime.h>

namespace {

// The file with its folders made first.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    WriteFileBytes(path, bytes);
}

// The system's temporary folder points into a folder of its own while the
// object lives, so that a test sees every temporary file the code leaves.
class TScopedTempFolder
{
public:
    // m_dir is built before the body changes TMPDIR, so the folder itself is made under the
    // previous setting and never inside itself. The destructor puts the old value back before its
    // members go, so TMPDIR does not name a removed folder.
    TScopedTempFolder() : m_saved(qgetenv("TMPDIR")) { qputenv("TMPDIR", m_dir.path().toLocal8Bit()); }
    ~TScopedTempFolder() { qputenv("TMPDIR", m_saved); }
    QStringList Files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot); }

private:
    // This must stay ahead of m_saved only in the sense that both are ready before the
    // constructor's body runs; the body needs the folder's path and the old value together.
    QTemporaryDir m_dir;
    QByteArray m_saved;
};

// What an exception raised by the action is: its class and message.
struct TRaised
{
    QString type;
    QString message;
};

// Turns an exception into comparable strings. Handlers are tried from top to bottom, so the
// general class has to stand last: placed earlier, it would take every class derived from it and
// tests could no longer tell them apart. An action that returns gives "nothing", and an exception
// of another kind passes through to the test framework.
TRaised raisedBy(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EVX730AccessDenied& e) {
        return {QStringLiteral("AccessDenied"), e.Message()};
    } catch (const EVX730FileNotExistsExcetion& e) {
        return {QStringLiteral("FileNotExists"), e.Message()};
    } catch (const EVX730UnsupportedFunction& e) {
        return {QStringLiteral("UnsupportedFunction"), e.Message()};
    } catch (const EVX730AbortUserExcetion& e) {
        return {QStringLiteral("Abort"), e.Message()};
    } catch (const EVX730Excetion& e) {
        return {QStringLiteral("Excetion"), e.Message()};
    }
    return {QStringLiteral("nothing"), {}};
}

// The main window's services and the program folder that every binding test
// needs.
class QvBindingTest : public ::testing::Test
{
protected:
    QvBindingTest()
    {
        // Two attempts per command is what the attempt counts in the tests rest on: a command
        // refused each time logs number 2 and then number 1. A test that needs another count sets
        // it before it builds its own master.
        controller.QVMaster.CmdRetry = 2;
        mainForm.ProtocolSettings.RetryCount = 3;
    }

    // Reads the whole log afresh at each call, so counts taken later in a test include the lines
    // of the commands before.
    QString logText() const
    {
        QString text;
        LoadTextFromFile(home.FilePath(QStringLiteral("logger/QVMasterdll.log")), text);
        return text;
    }

    // The log's lines that hold the text, in order.
    QStringList logLinesWith(const QString& text) const
    {
        // Each line is cut to start at the text searched for, which drops the logger's prefix and
        // lets tests compare whole lines exactly. A line appears once even if it holds the text
        // twice.
        QStringList lines;
        for (const QString& line : logText().split(QStringLiteral("\r\n")))
            if (line.contains(text))
                lines.append(line.mid(line.indexOf(text)));
        return lines;
    }

    // The order of these members matters. Members are destroyed in reverse, so the guards let go
    // of the globals while the fakes still exist, and the home outlasts them all. A derived
    // fixture's master is built after these and destroyed before them.
    TTempHome home;
    FakeMainFormUI mainForm;
    FakeController controller;
    TScopedGlobal<IMainFormUI*> uiGuard{MainFormUI, &mainForm};
    TScopedGlobal<IMainFormProtocol*> protocolGuard{MainFormProtocol, &controller};
};

// ---- Against the QV test slave, with the real library ----------------------

class QvBindingSlaveTest : public QvBindingTest
{
protected:
    // The controller names files in Windows-1251 bytes, which are no UTF-8:
    // Qt cannot name such a file to remove it, so the folder goes by its
    // bytes before QTemporaryDir tries.
    ~QvBindingSlaveTest() override
    {
        // The overload with an error code reports failure without throwing; an exception leaving a
        // destructor would end the whole test program.
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(controllerRoot.path()).toStdString()),
                                    ignored);
    }

    QString remoteFile(const QString& path) const { return controllerRoot.path() + path; }
    QString localFile(const QString& name) const { return localDir.filePath(name); }

    // Each member needs those above it: the slave takes the root folder's path, the carrier takes
    // the slave and the master takes the carrier. Both folders are made before temp redirects
    // TMPDIR, so they lie outside the folder whose files the tests count.
    QTemporaryDir controllerRoot;
    QTemporaryDir localDir;
    TScopedTempFolder temp;
    TQvSlave slave{std::filesystem::path(controllerRoot.path().toStdString())};
    TQvSlaveCarrier carrier{slave};
    TV730QVMaster master{carrier, nullptr};
};

// Checks download, upload and delete on one master, then that the three together left nothing in
// the temporary folder.
TEST_F(QvBindingSlaveTest, FilesTravelBothWaysWholeAndLeaveNoTemporaryFile)
{
    // 43 is the smallest size QvBlockSize gives, so 5000 bytes need at least 117 datagrams, and an
    // error in joining the parts would show in the comparison.
    controller.QVMaster.MaxPackLength = 43;
    controller.QVMaster.Compression = false;  // many datagrams per file
    const QByteArray content = PatternBytes(5000);
    writeBytes(remoteFile("/usr/moravel/a.bin"), content);

    ASSERT_EQ(master.RetrieveFile(localFile("a.bin"), "/usr/moravel/a.bin"), 0);
    EXPECT_EQ(ReadFileBytes(localFile("a.bin")), content);

    // The upload is four bytes longer than the download, so bytes left from the first transfer
    // cannot pass for the second.
    writeBytes(localFile("b.bin"), content + "tail");
    ASSERT_EQ(master.SendFile("/usr/moravel/b.bin", localFile("b.bin")), 0);
    EXPECT_EQ(ReadFileBytes(remoteFile("/usr/moravel/b.bin")), content + "tail");

    ASSERT_EQ(master.DeleteFile("/usr/moravel/a.bin"), 0);
    EXPECT_FALSE(QFile::exists(remoteFile("/usr/moravel/a.bin")));
    EXPECT_EQ(temp.Files(), QStringList());
}

// Uses one master for both settings, which shows that compression is taken from the settings at
// each command and not once when the master is built.
TEST_F(QvBindingSlaveTest, CompressionFollowsTheSettingOfEachCommand)
{
    const QByteArray content(20000, 'z');
    writeBytes(remoteFile("/z.txt"), content);
    for (const bool compression : {true, false}) {
        controller.QVMaster.Compression = compression;
        // The carrier's counter runs on through the test, so each pass compares a difference. The
        // first pass also includes the block-size proposal, which the limit of 10 leaves room for.
        const int before = carrier.Exchanges;
        ASSERT_EQ(master.RetrieveFile(localFile("z.txt"), "/z.txt"), 0);
        EXPECT_EQ(ReadFileBytes(localFile("z.txt")), content);
        // 20,000 bytes need at least 21 datagrams of the default block size
        // unless they are compressed.
        if (compression)
            EXPECT_LT(carrier.Exchanges - before, 10);
        else
            EXPECT_GT(carrier.Exchanges - before, 20);
    }
}

TEST_F(QvBindingSlaveTest, ListingGivesFoldersTheirAttributeAndEveryEntryItsModeText)
{
    QDir(controllerRoot.path()).mkpath("etc/sub");
    // The controller names its files in Windows-1251 bytes.
    const std::string fileOnDisk = controllerRoot.path().toStdString() + "/etc/\xF4\xE0\xE9\xEB.ini";
    // The stream is a temporary and closes at the end of this statement. The five bytes are thus
    // on disk before the time is set below; a later write would change the time again.
    std::ofstream(fileOnDisk, std::ios::binary) << "12345";
    std::filesystem::permissions(fileOnDisk, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write
                                                 | std::filesystem::perms::group_read);
    const qint64 stamp = 1700000000;
    const utimbuf times{stamp, stamp};
    ASSERT_EQ(utime(fileOnDisk.c_str(), &times), 0);

    // With the last argument false the listing keeps folders, and the count of 2 also shows that
    // no entries for the folder itself or its parent come through.
    TFileList all(true);
    ASSERT_EQ(master.GetDirList("/etc", all, false), 0);
    ASSERT_EQ(all.GetCount(), 2);
    const TFileInfo* folder = all.FindByName("sub");
    const TFileInfo* file = all.FindByName(Decode1251("\xF4\xE0\xE9\xEB.ini"));
    ASSERT_TRUE(folder && file);
    EXPECT_EQ(folder->Attributes, 16u);
    EXPECT_TRUE(folder->AttrText.startsWith(" d")) << folder->AttrText.toStdString();
    EXPECT_EQ(file->Attributes, 0u);
    EXPECT_EQ(file->Size, 5);
    const QString owner = QStringLiteral("%1:%2").arg(getuid()).arg(getgid());
    // The text is a space, the ten-character mode, a space and the numeric owner and group. Owner
    // read and write with group read gives "-rw-r-----".
    EXPECT_EQ(file->AttrText, " -rw-r----- " + owner);
    // The stamp is in seconds and the helper takes microseconds, hence the factor of a million.
    EXPECT_EQ(file->LastWriteTime.Value(), UnixMicroToDateTime(stamp * 1000000).Value());

    TFileList files(true);
    ASSERT_EQ(master.GetDirList("/etc", files, true), 0);
    ASSERT_EQ(files.GetCount(), 1);
    EXPECT_EQ(files.GetItem(0)->Name, file->Name);
}

// Stage 1 is an interim answer and stage 0 the final one. The request must reach the slave as
// Windows-1251 bytes, and the answer's bytes are decoded the same way, with a line end added after
// the text.
TEST_F(QvBindingSlaveTest, PluginAnswerAfterAnInterimStageIsTheWholeAnswerFileAndNoTemporaryFileStays)
{
    slave.SetPluginScript(5, {TQvPluginStage{1, {}, 0, {}}, TQvPluginStage{0, {0xCE, 0xEA, 'X'}, 0, {}}});
    QString answer;
    ASSERT_EQ(master.CallPlugin(Decode1251("\xE7\xE0\xEF\xF0\xEE\xF1"), answer, 5), 0);
    EXPECT_EQ(answer, Decode1251("\xCE\xEA") + "X\r\n");
    EXPECT_EQ(slave.LastPluginRequest(5), (TQvBytes{0xE7, 0xE0, 0xEF, 0xF0, 0xEE, 0xF1}));
    EXPECT_EQ(logLinesWith("QV OnPluginAnswer: stage=").size(), 2);
    EXPECT_EQ(temp.Files(), QStringList());
}

// Both stages carry data here: "AB" and then "CD" must give "ABCD". Losing the interim part would
// give "CD", and adding it again at the final stage would repeat it.
TEST_F(QvBindingSlaveTest, InterimPluginDataStaysInTheAnswerOnce)
{
    slave.SetPluginScript(4, {TQvPluginStage{1, {'A', 'B'}, 0, {}}, TQvPluginStage{0, {'C', 'D'}, 0, {}}});
    QString answer;
    ASSERT_EQ(master.CallPlugin("q", answer, 4), 0);
    EXPECT_EQ(answer, "ABCD\r\n");
}

// The final stage carries a status other than zero with a text. The call must raise that text, and
// the answer file has to be removed on this path too, not just after success.
TEST_F(QvBindingSlaveTest, FailedPluginRaisesItsTextAndLeavesNoTemporaryFile)
{
    slave.SetPluginScript(2, {TQvPluginStage{0, {}, 22, "bad request"}});
    QString answer = "old";
    const TRaised raised = raisedBy([&] { master.CallPlugin("q", answer, 2); });
    EXPECT_EQ(raised.type, "Excetion");
    EXPECT_TRUE(raised.message.contains("bad request")) << raised.message.toStdString();
    EXPECT_EQ(temp.Files(), QStringList());
}

// The class raised is chosen from the text the controller sends, and the program's own Russian
// message replaces that text. A failed download must not leave a local file behind.
TEST_F(QvBindingSlaveTest, ControllerTextsBecomeTheProgramsExceptions)
{
    const TRaised missing = raisedBy([&] { master.RetrieveFile(localFile("x"), "/nothing.ini"); });
    EXPECT_EQ(missing.type, "FileNotExists");
    EXPECT_EQ(missing.message, QStringLiteral("Файл не найден."));
    EXPECT_FALSE(QFile::exists(localFile("x")));

    // The file exists, so the refusal below can only come from the armed fault and not from a
    // missing file.
    writeBytes(remoteFile("/f"), "x");
    TQvFrameFaults unsupported;
    unsupported.status = 38;
    unsupported.message = "unsupported command";
    slave.ArmFrameFaults(unsupported);
    const TRaised refused = raisedBy([&] { master.DeleteFile("/f"); });
    EXPECT_EQ(refused.type, "UnsupportedFunction");
    EXPECT_EQ(refused.message, QStringLiteral("Функция не поддерживается"));
}

TEST_F(QvBindingSlaveTest, LostAnswersAreRepeatedUpToTheFrameRetryCountThenTheCommandStartsAgain)
{
    const QByteArray content = PatternBytes(300);
    writeBytes(remoteFile("/r.bin"), content);
    // The first count is attempts per command, the second tries per frame. Settling the block size
    // next means the lost answers queued below hit the download itself.
    master.SetRetryCounts(2, 3);
    ASSERT_TRUE(master.SetIoSizeLimit(1000));

    // Two lost answers stay within the three frame attempts: one command run.
    carrier.Statuses = {TunnelStatus::NoAnswer, TunnelStatus::NoAnswer};
    ASSERT_EQ(master.RetrieveFile(localFile("r1"), "/r.bin"), 0);
    EXPECT_EQ(ReadFileBytes(localFile("r1")), content);
    EXPECT_EQ(logLinesWith("Ошибка получения фрейма.").size(), 2);
    EXPECT_EQ(logLinesWith("Попытка выполнить команду номер - ").size(), 2);  // the block size, the download

    // Three lost answers spend them: the download starts again.
    carrier.Statuses = {TunnelStatus::NoAnswer, TunnelStatus::NoAnswer, TunnelStatus::NoAnswer};
    ASSERT_EQ(master.RetrieveFile(localFile("r2"), "/r.bin"), 0);
    EXPECT_EQ(ReadFileBytes(localFile("r2")), content);
    EXPECT_EQ(logLinesWith("Ошибка получения фрейма.").size(), 5);
    // The stopped attempt clears the block size, so it is proposed again
    // before the second attempt's successor.
    EXPECT_EQ(logLinesWith("Попытка выполнить команду номер - ").mid(2),
              QStringList({"Попытка выполнить команду номер - 2", "Попытка выполнить команду номер - 1"}));
    EXPECT_FALSE(master.BlockSizeNegotiated());
}

// With two command attempts of one frame try each, two lost answers use up everything. The result
// is then a code and not an exception, and it differs by direction: ReadError for the download,
// WriteError for the upload.
TEST_F(QvBindingSlaveTest, AnswersLostBeyondEveryRetryEndTheCommandWithItsOperationsCode)
{
    writeBytes(remoteFile("/r.bin"), "abc");
    writeBytes(localFile("s.bin"), "abc");
    master.SetRetryCounts(2, 1);
    ASSERT_TRUE(master.SetIoSizeLimit(1000));
    carrier.Statuses.assign(2, TunnelStatus::NoAnswer);
    EXPECT_EQ(master.RetrieveFile(localFile("r"), "/r.bin"), ProtocolResult::ReadError);
    // The stopped attempts cleared the block size. It is settled again while answers still arrive,
    // so that the next two losses fall on the upload.
    ASSERT_TRUE(master.SetIoSizeLimit(1000));
    carrier.Statuses.assign(2, TunnelStatus::NoAnswer);
    EXPECT_EQ(master.SendFile("/s.bin", localFile("s.bin")), ProtocolResult::WriteError);
    EXPECT_FALSE(QFile::exists(localFile("r")));
}

// A refusal, unlike a lost answer, is not worth repeating: the first denied exchange is also the
// last, although attempts remain.
TEST_F(QvBindingSlaveTest, ControllerRefusalsEndTheCommandAtOnce)
{
    writeBytes(remoteFile("/r.bin"), "abc");
    ASSERT_TRUE(master.SetIoSizeLimit(1000));

    carrier.Statuses = {TunnelStatus::AccessDenied};
    const int before = carrier.Exchanges;
    const TRaised denied = raisedBy([&] { master.RetrieveFile(localFile("r"), "/r.bin"); });
    EXPECT_EQ(denied.type, "AccessDenied");
    EXPECT_EQ(denied.message, QStringLiteral("Доступ для данного пользователя запрещен"));
    EXPECT_EQ(carrier.Exchanges - before, 1);
    EXPECT_EQ(logLinesWith("Отказано в доступе").size(), 1);

    carrier.Statuses = {TunnelStatus::WriteProtected};
    const TRaised locked = raisedBy([&] { master.SendFile("/s", localFile("r")); });
    EXPECT_EQ(locked.type, "Excetion");
    EXPECT_EQ(locked.message, QStringLiteral("Изменение конфигурации невозможно (включена аппаратная защита)."));

    writeBytes(localFile("s"), "abc");
    // The first exchange passes and the second reports the user's abort. Coming as a carrier
    // status it ends in a result code, whereas an abort requested through the main window raises
    // an exception.
    carrier.Statuses = {TunnelStatus::Ok, TunnelStatus::UserAbort};
    EXPECT_EQ(master.SendFile("/s", localFile("s")), ProtocolResult::UserAbort);
    EXPECT_EQ(logLinesWith("Пользователь прекратил обмен.").size(), 1);
}

// The block size is left unsettled on purpose, so the first exchange is its proposal. The denial
// must raise from there, without a further exchange for the download.
TEST_F(QvBindingSlaveTest, AccessDeniedToTheFirstBlockSizeCommandRaisesForTheDownload)
{
    writeBytes(remoteFile("/r.bin"), "abc");
    carrier.Statuses = {TunnelStatus::AccessDenied};
    EXPECT_EQ(raisedBy([&] { master.RetrieveFile(localFile("r"), "/r.bin"); }).type, "AccessDenied");
    EXPECT_FALSE(master.BlockSizeNegotiated());
    EXPECT_EQ(carrier.Exchanges, 1);
}

TEST_F(QvBindingSlaveTest, DamagedAnswerDatagramRestartsTheCommand)
{
    const QByteArray content = PatternBytes(2000);
    writeBytes(remoteFile("/d.bin"), content);
    controller.QVMaster.Compression = false;
    ASSERT_TRUE(master.SetIoSizeLimit(1000));
    slave.ArmDatagramFault(TQvDatagramFault::BadCrc16, 1);
    ASSERT_EQ(master.RetrieveFile(localFile("d"), "/d.bin"), 0);
    EXPECT_EQ(ReadFileBytes(localFile("d")), content);
    // One line belongs to the block size, one to the download that met the damaged datagram and
    // one to its restart.
    EXPECT_EQ(logLinesWith("Попытка выполнить команду номер - ").size(), 3);
}

// The setting of 100000 is cut to 65527, and the second download uses the agreed size without a
// new proposal, so the log holds a single line.
TEST_F(QvBindingSlaveTest, BlockSizeIsProposedOncePerLinkAndClampedToOneAnswer)
{
    controller.QVMaster.MaxPackLength = 100000;
    writeBytes(remoteFile("/a"), "a");
    ASSERT_EQ(master.RetrieveFile(localFile("a1"), "/a"), 0);
    ASSERT_EQ(master.RetrieveFile(localFile("a2"), "/a"), 0);
    EXPECT_EQ(logLinesWith("Устанавливаем размер блока данных: "),
              QStringList({"Устанавливаем размер блока данных: 65527"}));
}

TEST_F(QvBindingSlaveTest, UserAbortDuringAnExchangeStopsTheCommandAndPassesOn)
{
    writeBytes(remoteFile("/a"), PatternBytes(3000));
    controller.QVMaster.Compression = false;
    ASSERT_TRUE(master.SetIoSizeLimit(200));
    // The fourth exchange falls inside the transfer: 3000 bytes in blocks of 200 need at least 15
    // datagrams. The request comes while the exchange is running, not between two commands.
    carrier.During = [&] {
        if (carrier.Exchanges == 4)
            mainForm.RequestAbort(true);
    };
    EXPECT_EQ(raisedBy([&] { master.RetrieveFile(localFile("a"), "/a"); }).type, "Abort");
    EXPECT_FALSE(QFile::exists(localFile("a")));
    // The library was stopped: the next command runs from its start.
    carrier.During = nullptr;
    ASSERT_EQ(master.RetrieveFile(localFile("a"), "/a"), 0);
    EXPECT_EQ(ReadFileBytes(localFile("a")), PatternBytes(3000));
}

// The library turns the command down before any frame exists, so both attempts are logged while
// the carrier is never used, not even for a block size.
TEST_F(QvBindingSlaveTest, MakeDirIsRefusedByTheLibraryOnEveryAttempt)
{
    EXPECT_EQ(master.MakeDir("/new"), ProtocolResult::ReadError);
    EXPECT_EQ(logLinesWith("Попытка выполнить команду номер - "),
              QStringList({"Попытка выполнить команду номер - 2", "Попытка выполнить команду номер - 1"}));
    EXPECT_EQ(carrier.Exchanges, 0);
}

// The child is declared after the parent source, the writer and the formatter, so it is destroyed
// first and its log lines always have somewhere to go. The direction reads 1 after a download and
// 0 after an upload.
TEST_F(QvBindingSlaveTest, LinesAlsoReachTheParentSourceAndTheDirectionFollowsTheTransfer)
{
    Formatter formatter;
    Writer writer("QV.log", formatter);
    Source parent("V730.QV", &writer);
    parent.SetLevel(LogLevelTrace);
    TV730QVMaster child(carrier, &parent);
    writeBytes(remoteFile("/a"), "a");
    ASSERT_EQ(child.RetrieveFile(localFile("a"), "/a"), 0);
    EXPECT_EQ(child.TransferDirection(), 1);
    ASSERT_EQ(child.SendFile("/b", localFile("a")), 0);
    EXPECT_EQ(child.TransferDirection(), 0);
    QString parentLog;
    ASSERT_TRUE(LoadTextFromFile(home.FilePath("logger/QV.log"), parentLog));
    EXPECT_TRUE(parentLog.contains("V730.QVMasterdll] Старт работы логгера.")) << parentLog.toStdString();
    EXPECT_TRUE(parentLog.contains("V730.QVMasterdll] Копируем файл из /a в " + localFile("a")));
}

// An empty path is caught before the library or the carrier takes part. CopyError keeps this apart
// from the read and write codes of a command that was tried and failed.
TEST_F(QvBindingSlaveTest, EmptyPathsGiveTheCopyErrorWithoutAnExchange)
{
    TFileList list(true);
    QString answer;
    EXPECT_EQ(master.GetDirList("", list, false), ProtocolResult::CopyError);
    EXPECT_EQ(master.SendFile("", localFile("x")), ProtocolResult::CopyError);
    EXPECT_EQ(master.RetrieveFile(localFile("x"), ""), ProtocolResult::CopyError);
    EXPECT_EQ(master.RetrieveFile("", "/x"), ProtocolResult::CopyError);
    EXPECT_EQ(master.DeleteFile(""), ProtocolResult::CopyError);
    EXPECT_EQ(master.MakeDir(""), ProtocolResult::CopyError);
    EXPECT_EQ(carrier.Exchanges, 0);
}

// ---- With the scripted library -------------------------------------------

class QvBindingScriptTest : public QvBindingTest
{
protected:
    QvBindingScriptTest()
    {
        auto owned = std::make_unique<TScriptedQvLibrary>();
        // Ownership moves to the master on the next line; this plain pointer stays behind to steer
        // and inspect the library. It is valid only while the master lives.
        library = owned.get();
        master = std::make_unique<TV730QVMaster>(carrier, nullptr, std::move(owned));
    }

    // Answers every datagram with an empty one.
    struct TEchoCarrier final : IQvFrameCarrier
    {
        std::deque<quint8> Statuses;
        int Exchanges = 0;
        // The frame is both request and reply, so it is overwritten in place with fixed bytes.
        // Queued statuses are used from the front, one per exchange, and an empty queue means Ok.
        quint8 Tunnel(QByteArray& frame, int) override
        {
            ++Exchanges;
            frame = "answer";
            if (Statuses.empty())
                return TunnelStatus::Ok;
            const quint8 status = Statuses.front();
            Statuses.pop_front();
            return status;
        }
    } carrier;
    TScriptedQvLibrary* library = nullptr;
    // Declared after the carrier so that it is destroyed before it.
    std::unique_ptr<TV730QVMaster> master;
};

TEST_F(QvBindingScriptTest, InitialisesTheLibraryWithTheLargestDatagramAndFreesItLast)
{
    EXPECT_EQ(library->Calls, QStringList({"Init 99993"}));
    // After this the library pointer refers to a destroyed object, so the recorded calls have to
    // be checked before it.
    master.reset();
}

// Each row gives an operation and the code it ends with. A listing shows why the stage matters:
// refused itself it gives ReadError, but refused at the block size before it gives WriteError.
TEST_F(QvBindingScriptTest, CommandRefusedOnEveryAttemptEndsWithTheOperationsCode)
{
    struct TCase
    {
        const char* name;
        std::function<int(TV730QVMaster&)> operation;
        int code;
        int refusalsBeforeTheCommand;  // block-size attempts refused first
    };
    const TCase cases[] = {
        {"download", [](TV730QVMaster& m) { return m.RetrieveFile("/tmp/l", "/r"); }, ProtocolResult::ReadError, 0},
        {"upload", [](TV730QVMaster& m) { return m.SendFile("/r", "/tmp/l"); }, ProtocolResult::WriteError, 0},
        {"delete", [](TV730QVMaster& m) { return m.DeleteFile("/r"); }, ProtocolResult::ReadError, 0},
        {"mkdir", [](TV730QVMaster& m) { return m.MakeDir("/r"); }, ProtocolResult::ReadError, 0},
        {"listing", [](TV730QVMaster& m) { TFileList l(true); return m.GetDirList("/r", l, false); },
         ProtocolResult::ReadError, 0},
        {"block size of a download", [](TV730QVMaster& m) { return m.RetrieveFile("/tmp/l", "/r"); },
         ProtocolResult::ReadError, 2},
        {"block size of an upload", [](TV730QVMaster& m) { return m.SendFile("/r", "/tmp/l"); },
         ProtocolResult::WriteError, 2},
        {"block size of a listing", [](TV730QVMaster& m) { TFileList l(true); return m.GetDirList("/r", l, false); },
         ProtocolResult::WriteError, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto owned = std::make_unique<TScriptedQvLibrary>();
        TScriptedQvLibrary& lib = *owned;
        TV730QVMaster m(carrier, nullptr, std::move(owned));
        // A row with 0 settles the block size first, so the two refusals meet the command itself.
        // Otherwise they meet the proposal that the command makes on its own.
        if (c.refusalsBeforeTheCommand == 0) {
            ASSERT_TRUE(m.SetIoSizeLimit(1000));
        }
        lib.Accept = {false, false};
        lib.LastErrorMsg = "cannot start";
        // Drops the calls made while setting up, so the counts below cover the failed operation
        // alone.
        lib.Calls.clear();
        EXPECT_EQ(c.operation(m), c.code);
        // Each refused attempt, then the end of the failed command.
        EXPECT_EQ(lib.Calls.count("Stop"), 3);
        EXPECT_EQ(lib.Calls.filter("GetFrameToSend").size(), 0);
        // Each refusal logs the library's text twice while it is not busy.
        EXPECT_EQ(logLinesWith("cannot start").size(), 4);
    }
}

TEST_F(QvBindingScriptTest, RefusalLogsTheAttemptsCountingDown)
{
    // Has to come before the new master is built; the fixture's own master was made with the count
    // of 2 and is not used here.
    controller.QVMaster.CmdRetry = 3;
    auto owned = std::make_unique<TScriptedQvLibrary>();
    TScriptedQvLibrary& lib = *owned;
    TV730QVMaster m(carrier, nullptr, std::move(owned));
    // Two refusals and then acceptance, so the third and last attempt succeeds and the call
    // returns true.
    lib.Accept = {false, false, true};
    lib.Busy = true;
    lib.LastErrorMsg = "busy now";
    ASSERT_TRUE(m.SetIoSizeLimit(500));
    EXPECT_EQ(logLinesWith("Попытка выполнить команду номер - "),
              QStringList({"Попытка выполнить команду номер - 3", "Попытка выполнить команду номер - 2",
                           "Попытка выполнить команду номер - 1"}));
    // A busy library's text is logged once per refusal.
    EXPECT_EQ(logLinesWith("busy now").size(), 2);
}

// The order of the checks decides: "not found: unsupported" holds both marks and must count as a
// missing file. The match respects case, so "Unsupported command" falls to the general class with
// its own text, and other texts are decoded from Windows-1251.
TEST_F(QvBindingScriptTest, LibraryErrorTextsRaiseInTheirOrder)
{
    struct TCase
    {
        const char* text;
        const char* type;
        QString message;
    };
    const TCase cases[] = {
        {"2: No such file or directory", "FileNotExists", QStringLiteral("Файл не найден.")},
        {"path not found", "FileNotExists", QStringLiteral("Файл не найден.")},
        {"/x is not a regular file", "FileNotExists", QStringLiteral("Файл не найден.")},
        {"not found: unsupported", "FileNotExists", QStringLiteral("Файл не найден.")},
        {"unsupported command", "UnsupportedFunction", QStringLiteral("Функция не поддерживается")},
        {"Unsupported command", "Excetion", QStringLiteral("Unsupported command")},
        {"Bad message", "Excetion", QStringLiteral("Bad message")},
        {"\xCE\xF8\xE8\xE1\xEA\xE0", "Excetion", Decode1251("\xCE\xF8\xE8\xE1\xEA\xE0")},
    };
    ASSERT_TRUE(master->SetIoSizeLimit(1000));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        library->ErrorText = c.text;
        const TRaised raised = raisedBy([&] { master->DeleteFile("/f"); });
        EXPECT_EQ(raised.type, c.type);
        EXPECT_EQ(raised.message, c.message);
    }
}

// The first attempt has its second answer refused and is stopped; the restart then fails with
// "final failure". Both errors are logged, but the one from the stopped attempt must be forgotten
// or it would be raised instead. Id 12 is the block-size command and id 4 the delete, which
// finishes just once.
TEST_F(QvBindingScriptTest, CallbacksAreLoggedAndTheLastAttemptsFirstErrorTextRaises)
{
    ASSERT_TRUE(master->SetIoSizeLimit(1000));
    library->FireModuleMessage(7, "hello");
    library->FramesPerCommand = 2;
    library->RefusalText = "datagram refused";
    library->ErrorText = "final failure";
    library->AcceptAnswers = {true, false};  // the second answer refused: the command starts again
    const TRaised raised = raisedBy([&] { master->DeleteFile("/f"); });
    // The refusal belongs to the stopped attempt; the restarted command
    // failed for a reason of its own.
    EXPECT_EQ(raised.message, "final failure");
    EXPECT_EQ(logLinesWith("QV Module Message: "), QStringList({"QV Module Message: hello"}));
    EXPECT_EQ(logLinesWith("CommandFinished with id "),
              QStringList({"CommandFinished with id 12", "CommandFinished with id 4"}));
    EXPECT_EQ(logLinesWith("CommandError with id "),
              QStringList({"CommandError with id 4; Message: datagram refused",
                           "CommandError with id 4; Message: final failure"}));
}

// The error noted in the stopped attempt must not outlive it: the restart succeeds and the call
// returns 0. The library's last error code is still passed on as it stands.
TEST_F(QvBindingScriptTest, CommandThatSucceedsOnItsRestartRaisesNothing)
{
    ASSERT_TRUE(master->SetIoSizeLimit(1000));
    library->RefusalText = "datagram refused";
    library->AcceptAnswers = {false};
    library->LastError = 103;
    EXPECT_EQ(master->DeleteFile("/f"), 0);
    EXPECT_EQ(master->LastErrorCode(), 103);
    EXPECT_EQ(logLinesWith("Попытка выполнить команду номер - ").size(), 3);
}

// Ids of zero and below belong to no command. Such an error is neither logged nor kept, as a kept
// one would make the next successful command raise.
TEST_F(QvBindingScriptTest, ErrorCallbackWithoutACommandIsIgnored)
{
    ASSERT_TRUE(master->SetIoSizeLimit(1000));
    library->FireError(-1, "no command");
    library->FireError(0, "no command");
    EXPECT_EQ(master->DeleteFile("/f"), 0);
    EXPECT_TRUE(logLinesWith("CommandError").isEmpty());
}

TEST_F(QvBindingScriptTest, StoppedAttemptsMakeTheBlockSizeBeProposedAgain)
{
    ASSERT_TRUE(master->SetIoSizeLimit(1000));
    // The same size a second time is answered without asking the library, hence the single call
    // counted below.
    ASSERT_TRUE(master->SetIoSizeLimit(1000));
    EXPECT_EQ(library->Calls.filter("CmdSetIoSizeLimit").size(), 1);
    library->AcceptAnswers = {false};  // the delete's first answer refused
    EXPECT_EQ(master->DeleteFile("/f"), 0);
    EXPECT_FALSE(master->BlockSizeNegotiated());
    // The delete finished without a new proposal, so the download is the command that has to make
    // it, bringing the count to 2.
    EXPECT_EQ(master->RetrieveFile("/tmp/x", "/f"), 0);
    EXPECT_EQ(library->Calls.filter("CmdSetIoSizeLimit").size(), 2);
}

// The delete at the end adds no compression call, since the setting is passed on with transfers
// only. Note the argument orders: the master takes the target first in both directions, while the
// library takes the source first.
TEST_F(QvBindingScriptTest, DataCommandsSetTheCompressionOfTheirSettingsAndTransferWholeFiles)
{
    controller.QVMaster.Compression = false;
    ASSERT_EQ(master->RetrieveFile("/tmp/l", "/r"), 0);
    EXPECT_EQ(library->Calls.filter("SetCompressionEnabled"), QStringList({"SetCompressionEnabled 0"}));
    EXPECT_TRUE(library->Calls.contains("CmdRetrFilePart /r /tmp/l 0 ffffffffffffffff"));
    controller.QVMaster.Compression = true;
    ASSERT_EQ(master->SendFile("/r", "/tmp/l"), 0);
    EXPECT_TRUE(library->Calls.contains("CmdSendFilePart /tmp/l /r 0 ffffffffffffffff"));
    ASSERT_EQ(master->DeleteFile("/r"), 0);
    EXPECT_EQ(library->Calls.filter("SetCompressionEnabled"),
              QStringList({"SetCompressionEnabled 0", "SetCompressionEnabled 1"}));
}

TEST_F(QvBindingScriptTest, EveryCommandStartResetsTheMainWindowsCounters)
{
    // Both counters start from different values other than zero, so a reset that missed either
    // would show. A delete is enough, as the reset belongs to the start of a command and not to a
    // transfer.
    controller.SetCounter(5, false);
    controller.SetCounter(6, true);
    ASSERT_EQ(master->DeleteFile("/r"), 0);
    EXPECT_EQ(controller.GetCounter(false), 0);
    EXPECT_EQ(controller.GetCounter(true), 0);
}

TEST_F(QvBindingScriptTest, ListingSkipsOtherEntriesWhenOnlyFilesAreAsked)
{
    // The fields after the name are mode, owner, group, time and size. With files only, the folder
    // and the link drop out and two regular files remain.
    library->Entries = {{"dir", 0x41ED, 0, 0, 0, 4096},
                        {"file", 0x81A4, 1, 2, 86400, 10},
                        {"link", 0xA1FF, 0, 0, 0, 3},
                        {"\xF4", 0x81A4, 0, 0, 0, 1}};
    TFileList files(true);
    ASSERT_EQ(master->GetDirList("/x", files, true), 0);
    ASSERT_EQ(files.GetCount(), 2);
    const TFileInfo* file = files.FindByName("file");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->AttrText, " -rw-r--r-- 1:2");
    // Day 25569 of this date format is 1 January 1970, and 86400 seconds add one day, giving
    // 25570. A time of zero is treated as no date and stays 0.0 instead of becoming 25569.
    EXPECT_DOUBLE_EQ(file->LastWriteTime.Value(), 25570.0);
    EXPECT_TRUE(files.FindByName(Decode1251("\xF4")));
    EXPECT_EQ(files.FindByName(Decode1251("\xF4"))->LastWriteTime.Value(), 0.0);

    TFileList all(true);
    ASSERT_EQ(master->GetDirList("/x", all, false), 0);
    EXPECT_EQ(all.GetCount(), 4);
    EXPECT_EQ(all.FindByName("link")->AttrText, " ?rwxrwxrwx 0:0");
    EXPECT_EQ(all.FindByName("dir")->Attributes, 16u);
}

// Each stage adds "part;" to the answer file, and the text is read once at the end, so it appears
// twice with one line end. The folder is redirected before the call because the file's place is
// chosen during it.
TEST_F(QvBindingScriptTest, PluginAnswerIsTheFileReadAtTheFinalStage)
{
    TScopedTempFolder temp;
    library->FramesPerCommand = 2;
    library->PluginStages = {1, 0};
    library->StageText = "part;";
    QString answer;
    ASSERT_EQ(master->CallPlugin("req", answer, 3), 0);
    EXPECT_EQ(answer, "part;part;\r\n");
    EXPECT_EQ(logLinesWith("QV OnPluginAnswer: stage=").size(), 2);
    EXPECT_TRUE(logLinesWith("QV OnPluginAnswer: stage=0, answerFile \"")[0].endsWith(".tmp\""));
    EXPECT_EQ(temp.Files(), QStringList());
}

TEST_F(QvBindingScriptTest, ExceptionFromTheCarrierStopsTheLibraryAndLeavesNoTemporaryFile)
{
    struct TThrowingCarrier final : IQvFrameCarrier
    {
        bool Throw = true;
        quint8 Tunnel(QByteArray& frame, int) override
        {
            if (Throw)
                throw EVX730Excetion("link gone");
            frame = "answer";
            return TunnelStatus::Ok;
        }
    } throwing;
    auto owned = std::make_unique<TScriptedQvLibrary>();
    TScriptedQvLibrary& lib = *owned;
    TV730QVMaster m(throwing, nullptr, std::move(owned));
    // The link works while the block size is settled and breaks only afterwards, so the exception
    // strikes during the plugin query.
    throwing.Throw = false;
    ASSERT_TRUE(m.SetIoSizeLimit(1000));
    throwing.Throw = true;
    TScopedTempFolder temp;
    lib.FramesPerCommand = 2;
    lib.PluginStages = {0};
    lib.StageText = "x";
    QString answer;
    EXPECT_EQ(raisedBy([&] { m.CallPlugin("req", answer, 1); }).message, "link gone");
    // The exception must pass through unchanged, but only after the library was stopped and the
    // answer file removed.
    EXPECT_EQ(lib.Calls.last(), "Stop");
    EXPECT_EQ(temp.Files(), QStringList());

    // A stage left over from the broken query must not end the next command
    // before its answer reached the library.
    throwing.Throw = false;
    lib.Calls.clear();
    ASSERT_EQ(m.DeleteFile("/f"), 0);
    EXPECT_EQ(lib.Calls.count("ProcessInputFrame"), 2);
}

// ---- Pure helpers ----------------------------------------------------------

TEST(QvModeText, ReadsLikeALongListing)
{
    struct TCase
    {
        uint32_t mode;
        const char* text;
    };
    // The top four bits give the type, the low nine the permissions. 0x41ED is 0x4000, a
    // directory, with octal 755. The three bits between change an execute letter: 0x89ED shows "s"
    // for the owner, while 0x8924 has no execute right there and shows a capital "S". Types
    // without a letter of their own, links included, give "?".
    const TCase cases[] = {
        {0x41ED, "drwxr-xr-x"}, {0x81A4, "-rw-r--r--"}, {0x1180, "prw-------"}, {0x2000, "c---------"},
        {0x6049, "b--x--x--x"}, {0xC1FF, "srwxrwxrwx"}, {0xA1FF, "?rwxrwxrwx"}, {0x0000, "?---------"},
        {0x89ED, "-rwsr-xr-x"}, {0x8924, "-r-Sr--r--"}, {0x85ED, "-rwxr-sr-x"}, {0x8540, "-r-x--S---"},
        {0x43FF, "drwxrwxrwt"}, {0x43FE, "drwxrwxrwT"}, {0x8FFF, "-rwsrwsrwt"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(QvModeText(c.mode), QString::fromLatin1(c.text)) << std::hex << c.mode;
}

// Values are held between 43 and 65527, with both ends and their neighbours checked. The setting
// is signed and the result is not, so -5 must be raised to 43 before conversion or it would become
// a huge size.
TEST(QvBlockSize, KeepsOneDatagramWithinOneAnswer)
{
    const std::pair<qint32, uint32_t> cases[] = {{-5, 43}, {0, 43}, {43, 43}, {1000, 1000}, {65527, 65527},
                                                 {65528, 65527}, {99993, 65527}};
    for (const auto& [setting, size] : cases)
        EXPECT_EQ(QvBlockSize(setting), size) << setting;
}

} // namespace
