/*
 * Tests the FTP client by itself, without the link above it, on transfers between two temporary
 * folders through a local server. A test connects, downloads, uploads or lists, then checks the
 * outcome, the files on both sides and whether the connection survived. An ordinary failure leaves
 * the connection usable, while an abort closes it and needs a new Connect. In both cases an
 * existing local file must keep its content.
 */
#include "Cp1251.h"
#include "FtpClient.h"
#include "FtpPeer.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The root folder is declared before the peer, which is built from its path, and the peer is
// running before SetUp puts the first file into that folder.
class FtpClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(m_root.filePath("usr/moravel")));
        WriteFileBytes(m_root.filePath("usr/moravel/primary.ini"), "[Main]\r\nId = 7\r\n");
        m_client.SetTimeout(3000);
    }

    // Without an argument this gives the login the peer accepts; a test passes another password to
    // be refused.
    TFTPConnection Connection(const QString& password = QStringLiteral("secret")) const
    {
        return {QStringLiteral("127.0.0.1"), m_peer.Port(), QStringLiteral("oper"), password};
    }
    QString Local(const QString& name) const { return m_local.filePath(name); }

    QTemporaryDir m_root;
    QTemporaryDir m_local;
    TFtpPeer m_peer{m_root.path(), QStringLiteral("oper"), QStringLiteral("secret")};
    TFtpClient m_client;
};

TEST_F(FtpClientTest, FilesMoveBothWaysOverOneConnection)
{
    ASSERT_TRUE(m_client.Connect(Connection()));
    EXPECT_EQ(m_client.State(), TFtpClient::TState::Connected);

    EXPECT_EQ(m_client.Download("/usr/moravel/", "primary.ini", Local("primary.ini")), TFtpClient::TOutcome::Done);
    EXPECT_EQ(ReadFileBytes(Local("primary.ini")), "[Main]\r\nId = 7\r\n");

    const QByteArray payload = PatternBytes(200000);
    // The name holds a space and a "#", which would end the path if it were put into a URL
    // unescaped, so it shows whether names are encoded on the way.
    WriteFileBytes(Local("a b#1.ini"), payload);
    EXPECT_EQ(m_client.Upload(Local("a b#1.ini"), "/usr/moravel/", "a b#1.ini"), TFtpClient::TOutcome::Done);
    EXPECT_EQ(ReadFileBytes(m_root.filePath("usr/moravel/a b#1.ini")), payload);

    EXPECT_EQ(m_client.ListNames("/usr/moravel/", Local("FileList.txt")), TFtpClient::TOutcome::Done);
    // Splitting at runs of CR and LF accepts either line ending, and sorting removes any
    // dependence on the order in which the server lists names.
    QStringList names = QString::fromLatin1(ReadFileBytes(Local("FileList.txt"))).split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts);
    names.sort();
    EXPECT_EQ(names, QStringList({"a b#1.ini", "primary.ini"}));
}

TEST_F(FtpClientTest, FailedDownloadLeavesLocalFileAndConnection)
{
    ASSERT_TRUE(m_client.Connect(Connection()));
    WriteFileBytes(Local("gone.ini"), "kept");
    EXPECT_EQ(m_client.Download("/usr/moravel/", "gone.ini", Local("gone.ini")), TFtpClient::TOutcome::Failed);
    EXPECT_EQ(ReadFileBytes(Local("gone.ini")), "kept");
    EXPECT_FALSE(m_client.LastError().isEmpty());
    EXPECT_TRUE(m_client.Connected());
    // There is no new Connect here, so this download proves that the connection still works after
    // the failure.
    EXPECT_EQ(m_client.Download("/usr/moravel/", "primary.ini", Local("p.ini")), TFtpClient::TOutcome::Done);
}

TEST_F(FtpClientTest, ADownloadWhoseFileCannotTakeItsPlaceFails)
{
    ASSERT_TRUE(m_client.Connect(Connection()));
    const QString target = Local("primary.ini");
    // A folder takes the file's name while the file travels.
    m_client.SetAbortCheck([&] { return !QDir().mkpath(target); });
    EXPECT_EQ(m_client.Download("/usr/moravel/", "primary.ini", target), TFtpClient::TOutcome::Failed);
    EXPECT_TRUE(QFileInfo(target).isDir());
    // Hidden files are included so that a partial download left under a temporary name would be
    // found.
    EXPECT_EQ(QDir(m_local.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    m_client.SetAbortCheck({});
    EXPECT_TRUE(m_client.Connected());
    EXPECT_EQ(m_client.Download("/usr/moravel/", "primary.ini", Local("p.ini")), TFtpClient::TOutcome::Done);
}

TEST_F(FtpClientTest, RefusedLoginIsTold)
{
    EXPECT_FALSE(m_client.Connect(Connection("wrong")));
    EXPECT_EQ(m_client.State(), TFtpClient::TState::Failed);
    EXPECT_TRUE(m_client.LoginRefused()) << m_client.LastError().toStdString();
}

// The controller's server reads its commands as Windows-1251 text: the login
// and the paths must both arrive in it.
TEST_F(FtpClientTest, CyrillicLoginAndNamesGoOutInWindows1251)
{
    const QString user = QStringLiteral("оператор");
    const QString password = QStringLiteral("пароль №1 ё");
    ASSERT_TRUE(QDir().mkpath(m_root.filePath("usr/отчёты")));
    WriteFileBytes(m_root.filePath("usr/отчёты/журнал.ini"), "[Main]\r\n");
    // A second peer serves the same root but reads its commands as Windows-1251; the fixture's own
    // peer is not used in this test.
    TFtpPeer peer(m_root.path(), user, password, TFtpPeer::TMode::Serving, TFtpPeer::TWireText::Windows1251);

    TFtpClient refused;
    refused.SetTimeout(3000);
    // Differs from the right password only in its last letter, е instead of ё, so the two must
    // still be distinct once encoded.
    EXPECT_FALSE(refused.Connect({QStringLiteral("127.0.0.1"), peer.Port(), user, QStringLiteral("пароль №1 е")}));
    EXPECT_TRUE(refused.LoginRefused()) << refused.LastError().toStdString();

    ASSERT_TRUE(m_client.Connect({QStringLiteral("127.0.0.1"), peer.Port(), user, password}))
        << m_client.LastError().toStdString();
    EXPECT_EQ(m_client.Download(QStringLiteral("/usr/отчёты/"), QStringLiteral("журнал.ini"), Local("j.ini")),
              TFtpClient::TOutcome::Done);
    EXPECT_EQ(ReadFileBytes(Local("j.ini")), "[Main]\r\n");
    EXPECT_EQ(m_client.ListNames(QStringLiteral("/usr/отчёты/"), Local("FileList.txt")), TFtpClient::TOutcome::Done);
    // The listing is saved as the server sent it, so the bytes are compared with the encoded name;
    // trimming removes the line end.
    EXPECT_EQ(ReadFileBytes(Local("FileList.txt")).trimmed(), Encode1251(u"журнал.ini"));
}

TEST_F(FtpClientTest, UnusableHostFailsWithoutLoginRefusal)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const int unusedPort = closed.serverPort();
    closed.close();
    // The second and third rows use the port of a running server, so there the failure has to come
    // from the host text: one carries a path, the other is empty. None of the three may be taken
    // for a refused login.
    const TFTPConnection cases[] = {
        {"127.0.0.1", unusedPort, "oper", "secret"},
        {"127.0.0.1/usr", m_peer.Port(), "oper", "secret"},
        {"", m_peer.Port(), "oper", "secret"},
    };
    for (const TFTPConnection& c : cases) {
        SCOPED_TRACE(c.Host.toStdString());
        TFtpClient client;
        client.SetTimeout(2000);
        EXPECT_FALSE(client.Connect(c));
        EXPECT_EQ(client.State(), TFtpClient::TState::Failed);
        EXPECT_FALSE(client.LoginRefused());
    }
}

TEST_F(FtpClientTest, AbortEndsTransferAndKeepsLocalFile)
{
    WriteFileBytes(m_root.filePath("usr/moravel/big.bin"), PatternBytes(4 << 20));
    ASSERT_TRUE(m_client.Connect(Connection()));
    WriteFileBytes(Local("big.bin"), "old");
    int calls = 0;
    // The counter lets two calls pass and asks for the abort at the third (3 > 2), so the abort is
    // not requested at the first check.
    m_client.SetAbortCheck([&calls] { return ++calls > 2; });
    EXPECT_EQ(m_client.Download("/usr/moravel/", "big.bin", Local("big.bin")), TFtpClient::TOutcome::Aborted);
    EXPECT_EQ(ReadFileBytes(Local("big.bin")), "old");
    EXPECT_FALSE(m_client.Connected());

    // The counter stays above 2, so the old check would abort the next download too; it has to go
    // before the client is used again.
    m_client.SetAbortCheck({});
    ASSERT_TRUE(m_client.Connect(Connection()));
    EXPECT_EQ(m_client.Download("/usr/moravel/", "big.bin", Local("big.bin")), TFtpClient::TOutcome::Done);
    EXPECT_EQ(ReadFileBytes(Local("big.bin")).size(), 4 << 20);
}

} // namespace
