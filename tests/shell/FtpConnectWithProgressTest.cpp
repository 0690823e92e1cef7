/*
 * Runs the connect command through four outcomes: success, refused login, no server and
 * cancellation by the user. Each row of one table gives the input and the expected return code,
 * message box and last log line. The loop builds a new main form, dialog presenter and client for
 * each row, so nothing recorded in one outcome reaches the next.
 */
#include "FtpConnectWithProgress.h"

#include "FakeMainFormUI.h"
#include "FtpClient.h"
#include "FtpPeer.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"
#include "Wait.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The connect command against pyftpdlib: its result, the box it shows and the
// main-log line, with the wait window gone afterwards.
TEST(FtpConnectWithProgress, ResultBoxAndLogLineOfEachOutcome)
{
    QTemporaryDir root;
    TFtpPeer peer(root.path(), QStringLiteral("oper"), QStringLiteral("secret"));
    // Listening briefly and closing again yields a port number that was free a moment ago, so a
    // connection to it finds no listener.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const int closedPort = closed.serverPort();
    closed.close();

    const struct
    {
        const char* what;
        int port;
        QString password;
        bool abort;
        int code;
        QString box;   // empty: no box
        QString line;  // the main-log line after the time
    } rows[] = {
        {"connected", peer.Port(), "secret", false, 0, {}, {}},
        {"refused login", peer.Port(), "wrong", false, -1, "Не верно задан код оператора или пароль.",
         " Ошибка связи с контроллером!"},
        {"no server", closedPort, "secret", false, -1,
         "Ошибка связи с контроллером!\r\nПроверьте параметры FTP соединения.", " Ошибка связи с контроллером!"},
        {"cancelled", peer.Port(), "secret", true, -3, "Прервано пользователем.", " Прервано пользователем."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FakeMainFormUI mainForm;
        const TScopedGlobal<IMainFormUI*> ui(MainFormUI, &mainForm);
        TScriptedDialogPresenter boxes;
        TFtpClient client;
        client.SetTimeout(3000);
        // The abort flag is raised before the call, so the cancelled row needs no timing: the
        // command meets the request while it is connecting to a working server.
        mainForm.AbortRequested = row.abort;
        const TFTPConnection connection{QStringLiteral("127.0.0.1"), row.port, QStringLiteral("oper"), row.password};

        EXPECT_EQ(FtpConnectWithProgress(connection, client), row.code);
        // The client may stay connected only for code 0; after -1 and -3 it must be disconnected.
        EXPECT_EQ(client.Connected(), row.code == 0);
        ASSERT_FALSE(mainForm.EnableUICalls.isEmpty());
        // The first recorded call has to disable the main form, so the user cannot start anything
        // else during the connection.
        EXPECT_FALSE(mainForm.EnableUICalls.first());
        if (row.box.isEmpty()) {
            EXPECT_TRUE(boxes.Boxes().isEmpty());
        } else {
            ASSERT_EQ(boxes.Boxes().size(), 1);
            EXPECT_EQ(boxes.Boxes().first().Caption, "Ошибка!");
            EXPECT_EQ(boxes.Boxes().first().Text, row.box);
            EXPECT_EQ(boxes.Boxes().first().Icon(), MB_ICONERROR);
        }
        // The first line announces the host in each outcome. The ending is compared because the
        // line begins with a time. A successful row has no expected closing line and skips the
        // second check.
        const QStringList lines = mainForm.LogLines;
        EXPECT_TRUE(lines.first().endsWith(" Соединение с узлом 127.0.0.1")) << lines.join('\n').toStdString();
        if (!row.line.isEmpty()) {
            EXPECT_TRUE(lines.last().endsWith(row.line)) << lines.join('\n').toStdString();
        }
        // The window may need the event loop to go away, so the test keeps events running for up
        // to two seconds before it fails.
        EXPECT_TRUE(QTest::qWaitFor([] { return WaitForm() == nullptr; }, 2000)) << "the wait window stayed open";
    }
}

} // namespace
