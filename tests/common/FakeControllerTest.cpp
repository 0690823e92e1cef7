#include "FakeController.h"
#include "FSFileList.h"
#include "QtTestPrinters.h"
#include "V730Exception.h"
#include "V730IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Op = FakeController::Op;

namespace {

// The marker text keeps an absent file apart from an empty one, which reads as no bytes.
QByteArray localBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(FakeController, GetFileOfAMissingFileRaisesFileNotExists)
{
    FakeController controller;
    QTemporaryDir local;
    controller.MakeFolder("/usr/");
    const struct
    {
        // Three ways to be missing: no such file in a real folder, no such folder, and a folder
        // asked for as if it were a file.
        const char* folder;
        const char* name;
    } missing[] = {{"/usr/", "absent.ini"}, {"/nowhere/", "x.ini"}, {"/", "usr"}};
    for (const auto& m : missing) {
        SCOPED_TRACE(m.name);
        try {
            controller.GetFile(local.path() + "/", m.folder, m.name, false);
            ADD_FAILURE() << "no exception";
        } catch (const EVX730FileNotExistsExcetion& e) {
            EXPECT_EQ(e.Message(), "Файл не найден.");
        }
    }
    // Failed calls count and show their progress text like successful ones.
    EXPECT_EQ(controller.CallCount(Op::GetFile), 3);
    EXPECT_EQ(controller.ProgressTexts(), QStringList(3, "Чтение данных."));
}

TEST(FakeController, FilesTravelBothWays)
{
    FakeController controller;
    QTemporaryDir local;
    const QString folder = local.path() + "/mirror/usr/";
    // The two high bytes are not valid UTF-8 and the lines end in CR LF, so any text conversion on
    // the way would change the content.
    const QByteArray bytes("[main]\r\nname=\xca\xcf-1\r\n");
    controller.PutFile("/usr/moravel/primary.ini", bytes);

    EXPECT_TRUE(controller.GetFile(folder, "/usr/moravel/", "primary.ini", false));
    EXPECT_EQ(localBytes(folder + "primary.ini"), bytes) << "the local folder is made";

    // Neither the target folder nor its file exists on the controller yet; sending makes both.
    EXPECT_TRUE(controller.SendFile(folder, "/usr/copy/", "primary.ini", true));
    EXPECT_EQ(controller.FileBytes("/usr/copy/primary.ini"), bytes);

    EXPECT_TRUE(controller.DeleteFile("/usr/moravel/primary.ini", false));
    EXPECT_FALSE(controller.Exists("/usr/moravel/primary.ini"));
    EXPECT_TRUE(controller.Exists("/usr/moravel/"));
    // The file has just been deleted, so a second delete must report it missing instead of passing
    // quietly.
    EXPECT_THROW(controller.DeleteFile("/usr/moravel/primary.ini", true), EVX730FileNotExistsExcetion);
    EXPECT_THROW(controller.DeleteFile("/usr/moravel", true), EVX730FileNotExistsExcetion) << "not a file";

    // Handlers are tried in order, so the missing-file type is turned away first, and only another
    // EVX730Excetion gets its text compared.
    try {
        controller.SendFile(folder, "/usr/", "never-made.ini", false);
        ADD_FAILURE() << "no exception";
    } catch (const EVX730FileNotExistsExcetion&) {
        ADD_FAILURE() << "a missing local file is a copy error, not a missing controller file";
    } catch (const EVX730Excetion& e) {
        EXPECT_EQ(e.Message(), "Ошибка при копировании файла");
    }
    EXPECT_FALSE(controller.Exists("/usr/never-made.ini"));

    // Three loud calls were made: the read, the first delete and the send that failed.
    EXPECT_EQ(controller.ProgressTexts(),
              QStringList({"Чтение данных.", "Удаление файла данных.", "Запись данных."}))
        << "quiet calls show nothing";
    EXPECT_EQ(controller.CallCount(Op::SendFile), 2);
    EXPECT_EQ(controller.CallCount(Op::DeleteFile), 3);
}

TEST(FakeController, AListingFillsAFileListAndIsCountedOnce)
{
    FakeController controller;
    controller.PutFile("/usr/b.ini", "12345");
    controller.PutFile("/usr/A.ini", "");
    // The folder sub is never made explicitly. It must be listed as one entry, without the file
    // inside it.
    controller.PutFile("/usr/sub/deep.ini", "x");
    TFileList list(true);
    ASSERT_TRUE(controller.GetFileList("/usr/", list, false));
    EXPECT_EQ(controller.CallCount(Op::GetFileList), 1);
    EXPECT_EQ(controller.ProgressTexts(), QStringList({"Чтение списка файлов"}));
    // An assertion, because the lines below index the items. Upper-case A sorts before lower-case
    // b, and the folder takes its place by name like the files.
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetItem(0)->Name, "A.ini");
    EXPECT_EQ(list.GetItem(1)->Name, "b.ini");
    EXPECT_EQ(list.GetItem(1)->Size, 5);
    EXPECT_FALSE(FileInfoIsFolder(*list.GetItem(1)));
    EXPECT_GT(list.GetItem(1)->LastWriteTime.Value(), 0);
    EXPECT_EQ(list.GetItem(2)->Name, "sub");
    EXPECT_TRUE(FileInfoIsFolder(*list.GetItem(2)));

    TFileList root(true);
    EXPECT_TRUE(controller.GetFileList("/", root, true));
    ASSERT_EQ(root.GetCount(), 1);
    EXPECT_EQ(root.GetItem(0)->Name, "usr");

    // Shared by the two throwing calls and the refused one, so a single count shows that none of
    // them left entries behind.
    TFileList untouched(true);
    EXPECT_THROW(controller.GetFileList("/usr/none/", untouched, true), EVX730FileNotExistsExcetion);
    EXPECT_THROW(controller.GetFileList("/usr/b.ini", untouched, true), EVX730FileNotExistsExcetion);
    controller.RefuseNext(Op::GetFileList);
    EXPECT_FALSE(controller.GetFileList("/usr/", untouched, true));
    EXPECT_EQ(untouched.GetCount(), 0) << "a refused listing leaves the list as it was";
    EXPECT_TRUE(controller.GetFileList("/usr/", untouched, true)) << "only the next call was refused";
    EXPECT_EQ(untouched.GetCount(), 3);
    // Two good listings, two that threw, one refused and the last good one make six.
    EXPECT_EQ(controller.CallCount(Op::GetFileList), 6);
}

TEST(FakeController, ControllerPathsNeverLeaveTheRoot)
{
    QTemporaryDir outside;
    // A real file outside the root, so a path that got out would find something to read, overwrite
    // or delete, and the checks would notice.
    QFile secret(outside.filePath("secret"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("secret");
    secret.close();

    FakeController controller;
    // The way from the controller's root to that folder. The assertion makes sure it really leads
    // upwards; otherwise the paths built from it would test nothing.
    const QString up = QDir(controller.Root()).relativeFilePath(outside.path());
    ASSERT_TRUE(up.startsWith("../")) << up.toStdString();
    QTemporaryDir local;
    const QString stolen = local.path() + "/secret";
    // The first two lead to the same outside folder. With up as "../x" they are "/../x/" and
    // "/usr/../../x/": the second goes back from usr to the root, then above it, and mid(3) drops
    // the "../" already spelled out. The others lack the leading slash or have an empty part.
    const QStringList badFolders = {"/" + up + "/", "/usr/../../" + up.mid(3) + "/", "relative/", "/usr//"};
    for (const QString& folder : badFolders) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_THROW(controller.GetFile(local.path() + "/", folder, "secret", true), EVX730Excetion);
        EXPECT_FALSE(QFileInfo::exists(stolen));
        // The local source does exist here, so the exception can only come from the controller
        // path.
        EXPECT_THROW(controller.SendFile(outside.path() + "/", folder, "secret", true), EVX730Excetion);
        EXPECT_THROW(controller.DeleteFile(folder + "secret", true), EVX730Excetion);
        TFileList list(true);
        EXPECT_THROW(controller.GetFileList(folder, list, true), EVX730Excetion);
        EXPECT_EQ(list.GetCount(), 0);
        EXPECT_THROW(controller.PutFile(folder + "secret", "overwritten"), EVX730Excetion);
    }
    // Checked after all the folders, so it covers the sends, deletes and writes together.
    EXPECT_EQ(localBytes(outside.filePath("secret")), "secret");
    // The folder is harmless here; the file name alone tries to climb.
    EXPECT_THROW(controller.GetFile(local.path() + "/", "/usr/", "../secret", true), EVX730Excetion);
}

TEST(FakeController, FailuresComeAsToldThenCallsWorkAgain)
{
    FakeController controller;
    controller.PutFile("/f.ini", "1");
    QTemporaryDir local;
    // The count of 2 makes the next two reads throw; the third, after the loop, must succeed.
    controller.FailNext(Op::GetFile, EVX730AccessDenied("Доступ запрещен для данного пользователя."), 2);
    for (int i = 0; i < 2; ++i) {
        try {
            controller.GetFile(local.path() + "/", "/", "f.ini", false);
            ADD_FAILURE() << "no exception";
        } catch (EVX730AccessDenied& e) {
            EXPECT_EQ(e.Message(), "Доступ запрещен для данного пользователя.") << "each failure is a fresh copy";
            // Changes the caught exception itself. If the controller threw one shared object, the
            // second round would see the altered message.
            AddErrorContext(e, "Чтение файла");
        }
    }
    // A failing read must not leave a local file behind.
    EXPECT_FALSE(QFileInfo::exists(local.filePath("f.ini")));
    EXPECT_TRUE(controller.GetFile(local.path() + "/", "/", "f.ini", false));
    EXPECT_EQ(controller.CallCount(Op::GetFile), 3);
    EXPECT_EQ(controller.ProgressTexts(), QStringList(3, "Чтение данных."));

    controller.FailNext(Op::Commit, EVX730AbortUserExcetion());
    EXPECT_THROW(controller.Commit(), EVX730AbortUserExcetion);
    // The set result is returned by ordinary commits; a refusal takes precedence over it for one
    // call.
    controller.SetCommitResult(ProtocolResult::PartlyWritten);
    EXPECT_EQ(controller.Commit(), ProtocolResult::PartlyWritten);
    controller.RefuseNext(Op::Commit);
    EXPECT_EQ(controller.Commit(), FakeController::kRefusedCode);
    EXPECT_EQ(controller.CallCount(Op::Commit), 3);
    // Counts are kept per operation, so an operation that was not called stays at 0.
    EXPECT_EQ(controller.CallCount(Op::SendFile), 0);
}

TEST(FakeController, PluginCallsShowTheirProgressByNumber)
{
    FakeController controller;
    // Echoes number and request, so the answer "1:get" proves that both arguments reached the
    // handler.
    controller.SetPluginHandler([](const QString& request, int number) {
        return QStringLiteral("%1:%2").arg(number).arg(request);
    });
    const struct
    {
        // Numbers 0 and 1 have texts of their own, while 2 and 7 share the general one.
        int number;
        const char* progress;
    } cases[] = {{0, "Выборка данных"}, {1, "Запись сигналов управления"}, {2, "Получение данных"}, {7, "Получение данных"}};
    for (const auto& c : cases) {
        QString answer;
        EXPECT_TRUE(controller.CallPlugin("get", answer, c.number));
        EXPECT_EQ(answer, QStringLiteral("%1:get").arg(c.number));
        EXPECT_EQ(controller.ProgressTexts().last(), QString::fromUtf8(c.progress));
    }
    // A refused call must leave the caller's answer as it was. It still counts: four cases and
    // this one make five.
    QString kept = "kept";
    controller.RefuseNext(Op::CallPlugin);
    EXPECT_FALSE(controller.CallPlugin("get", kept, 0));
    EXPECT_EQ(kept, "kept");
    EXPECT_EQ(controller.CallCount(Op::CallPlugin), 5);
}

TEST(FakeController, ClockCorrectionAndTunnelKeepWhatTheyWereGiven)
{
    FakeController controller;
    // Has a fraction, so a clock that kept only whole days would fail the comparison.
    const TDateTime moment(45351.5);
    EXPECT_EQ(controller.SetDateTime(true, moment), ProtocolResult::Ok);
    EXPECT_TRUE(controller.LastClockWriteChecked());
    TDateTime read;
    EXPECT_EQ(controller.GetDateTime(read), ProtocolResult::Ok);
    EXPECT_EQ(read, moment);
    EXPECT_EQ(controller.SetTimeCorrection(-1500), ProtocolResult::Ok);
    qint32 delta = 0;
    EXPECT_EQ(controller.GetTimeCorrection(delta), ProtocolResult::Ok);
    EXPECT_EQ(delta, -1500);
    controller.RefuseNext(Op::GetDateTime);
    // Starts from a known value, so a refused read that wrote anything would show.
    TDateTime untouched(1);
    EXPECT_EQ(controller.GetDateTime(untouched), FakeController::kRefusedCode);
    EXPECT_EQ(untouched, TDateTime(1));

    TV730IniFile request;
    request.WriteString("r", "type", "free");
    EXPECT_EQ(controller.Tunnel(request), ProtocolResult::Ok);
    // The request is kept as its text and can be compared without parsing.
    EXPECT_EQ(controller.TunnelRequests(), QStringList({request.GetText()}));
    EXPECT_TRUE(controller.ReadConfiguration());
    EXPECT_TRUE(controller.WriteConfiguration());
    // Seven texts for eight calls: the tunnel shows none, while the refused clock read shows its
    // own like the successful one.
    EXPECT_EQ(controller.ProgressTexts(),
              QStringList({"Запись даты и времени.", "Чтение даты и времени.", "Запись дельты коррекции времени.",
                           "Чтение дельты коррекции времени.", "Чтение даты и времени.",
                           "Чтение конфигурации контроллера.", "Запись конфигурации контроллера."}));
}
