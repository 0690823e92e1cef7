/*
 * Checks that TWQRemoteFile fetches a controller file into a temporary local copy, explains a
 * failed fetch and rejects a path that names no file. The fixture puts a fake controller into the
 * global MainFormProtocol, so each test can plant files, refuse a call or count calls. Failures
 * are compared as the message text of the caught exception.
 */
#include "FakeController.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "QtTestPrinters.h"
#include "V730Exception.h"
#include "WQRemoteFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

using Op = FakeController::Op;

namespace {

class WQRemoteFile : public ::testing::Test
{
protected:
    // Returns a marker text when nothing is thrown, so a missing exception fails the comparison;
    // an exception of another type passes through to the test framework.
    static QString failureOf(const std::function<void()>& action)
    {
        try {
            action();
        } catch (const EVX730Excetion& e) {
            return e.Message();
        }
        return QStringLiteral("<no exception>");
    }

    // Declared before the guard that takes its address: members are destroyed in reverse order, so
    // the controller outlives the guard.
    FakeController controller;
    TScopedGlobal<IMainFormProtocol*> protocol{MainFormProtocol, &controller};
};

} // namespace

TEST_F(WQRemoteFile, TheFetchedCopyLivesInAUsfFolderAsLongAsTheObject)
{
    controller.PutFile("/usr/moravel/data/serial.xml", "<r/>");
    // Kept outside the block, so the path is still known after the destructor has run.
    QString local;
    {
        TWQRemoteFile file("/usr/moravel/data/serial.xml");
        EXPECT_EQ(file.RemoteFolder(), "/usr/moravel/data/");
        EXPECT_EQ(file.FileName(), "serial.xml");
        EXPECT_TRUE(QFileInfo(file.LocalPath()).path().startsWith(QDir::tempPath() + "/usf"));
        EXPECT_FALSE(file.Exists());
        file.Download();
        EXPECT_TRUE(file.Exists());
        local = file.LocalPath();
        QFile copy(local);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), "<r/>");
    }
    EXPECT_FALSE(QFileInfo::exists(local));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(local).path()));
}

TEST_F(WQRemoteFile, AFailedFetchNamesTheControllerFileInFrontOfTheReason)
{
    TWQRemoteFile missing("/usr/moravel/data/serial.xml");
    EXPECT_EQ(failureOf([&missing] { missing.Download(); }),
              "Не удалось загрузить файл: /usr/moravel/data/serial.xml.\r\n\u2022 Файл не найден.");
    EXPECT_FALSE(missing.Exists());

    controller.PutFile("/tmp/a.txt", "x");
    // The file exists here, so the refusal carries no reason and the message ends after the path.
    controller.RefuseNext(Op::GetFile);
    TWQRemoteFile refused("/tmp/a.txt");
    EXPECT_EQ(failureOf([&refused] { refused.Download(); }), "Не удалось загрузить файл: /tmp/a.txt.");
    EXPECT_FALSE(refused.Exists());
}

TEST_F(WQRemoteFile, APathWithoutAFileNameFetchesNothing)
{
    for (const char* path : {"/usr/moravel/data/", "/usr/moravel/..", ""}) {
        SCOPED_TRACE(path);
        EXPECT_NE(failureOf([path] { TWQRemoteFile file(QString::fromUtf8(path)); }), "<no exception>");
    }
    EXPECT_EQ(controller.CallCount(Op::GetFile), 0);
}
