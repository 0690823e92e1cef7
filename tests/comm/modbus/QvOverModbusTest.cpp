/*
 * Sends files and directory listings through a chain of two protocols, a QV master on top of a
 * Modbus master, and checks the outcome on both sides. The controller's file system is a temporary
 * folder served by the QV slave, and the Modbus slave records each request, so a test can compare
 * file bytes as well as the order and number of function codes. Settings that a master takes over
 * when it is made must be changed before that.
 */
#include "V730QVMaster.h"

#include "FSFileList.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "MainFormServices.h"
#include "ModbusTCPRTU.h"
#include "ModbusTestSlave.h"
#include "QvSlave.h"
#include "RecordingMainFormView.h"
#include "TcpRawChannel.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "V730Exception.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The whole way of a QV datagram in the program: the binding, the Modbus
// master's function 69 over the main window's services and a TCP channel, our
// Modbus slave, and the QV test slave behind its tunnel handler.
class QvOverModbusTest : public ::testing::Test
{
protected:
    QvOverModbusTest()
    {
        services.Settings.AccessProtocol = 1;  // Modbus TCP
        services.Settings.AccessInterface = 2;
        services.Settings.Protocol.ModbusAddress = 7;
        services.Settings.Protocol.UserName = QStringLiteral("root");
        services.Settings.Protocol.Password = QStringLiteral("secret");
        services.Settings.Protocol.RxTimeOut = 3000;
        slave.Device.SetPassword("secret");
        // The handler captures this and uses qv, which is declared before slave and therefore
        // outlives it.
        slave.Device.TunnelHandler = [this](const uint8_t* data, size_t size) { return qv.OnDatagram(data, size); };
        ready = slave.ListenTcp() && tcp.Connect(QStringLiteral("127.0.0.1"), slave.Port(), QDeadlineTimer(3000));
        services.AttachChannel(&tcp);
        services.ChannelOpen = ready;
    }
    // Detaches the channel while both objects still exist. Members are destroyed in reverse order
    // of declaration, so services goes before tcp.
    ~QvOverModbusTest() override { services.AttachChannel(nullptr); }

    QString remoteFile(const QString& path) const { return controllerRoot.path() + path; }
    QString localFile(const QString& name) const { return localDir.filePath(name); }
    QList<int> functions() const
    {
        QList<int> codes;
        for (const QByteArray& pdu : slave.RequestPdus)
            codes.append(quint8(pdu[0]));
        return codes;
    }

    TTempHome home;
    QTemporaryDir controllerRoot;
    QTemporaryDir localDir;
    TQvSlave qv{std::filesystem::path(controllerRoot.path().toStdString())};
    TModbusTestSlave slave{TModbusSlaveFraming::Tcp};
    TTcpRawChannel tcp;
    bool ready = false;
    TRecordingMainFormView view;
    TMainFormServices services{view};
    TScopedGlobal<IMainFormUI*> uiGuard{MainFormUI, &services};
    TScopedGlobal<IMainFormProtocol*> protocolGuard{MainFormProtocol, &services};
    TModbusTCPRTU modbus;
    TV730QVMaster master{modbus, nullptr};
};

TEST_F(QvOverModbusTest, FilesAndListingsTravelInsideFunction69AfterTheLogin)
{
    ASSERT_TRUE(ready);
    services.Settings.QVMaster.MaxPackLength = 300;
    services.Settings.QVMaster.Compression = false;
    const QByteArray content = PatternBytes(4000);
    QDir(controllerRoot.path()).mkdir("usr");
    WriteFileBytes(remoteFile("/usr/a.bin"), content);

    ASSERT_EQ(master.RetrieveFile(localFile("a.bin"), "/usr/a.bin"), 0);
    EXPECT_EQ(ReadFileBytes(localFile("a.bin")), content);
    ASSERT_EQ(master.SendFile("/usr/b.bin", localFile("a.bin")), 0);
    EXPECT_EQ(ReadFileBytes(remoteFile("/usr/b.bin")), content);
    TFileList list(true);
    ASSERT_EQ(master.GetDirList("/usr", list, false), 0);
    EXPECT_EQ(list.GetCount(), 2);

    const QList<int> codes = functions();
    // At 300 bytes a datagram, 4000 bytes take at least 14 datagrams one way and 28 for download
    // and upload together, so more than 20 requests prove that the files were split. The last
    // check shows that every request was either a login step or a tunnel.
    ASSERT_GT(codes.size(), 20);  // 4,000 bytes in datagrams of 300, twice
    EXPECT_EQ(codes.first(), 70);
    EXPECT_EQ(codes.count(69), codes.size() - codes.count(70));
}

TEST_F(QvOverModbusTest, AccessDeniedByTheControllerRaisesWithoutRetry)
{
    ASSERT_TRUE(ready);
    WriteFileBytes(remoteFile("/a"), "a");
    slave.Device.Exceptions[69] = 13;
    try {
        master.RetrieveFile(localFile("a"), "/a");
        ADD_FAILURE() << "no exception";
    } catch (const EVX730AccessDenied& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Доступ для данного пользователя запрещен"));
    }
    // An access refusal is final: one request under function 69 and no repeats.
    EXPECT_EQ(functions().count(69), 1);
}

TEST_F(QvOverModbusTest, ASilentControllerEndsTheDownloadAfterEveryRetry)
{
    ASSERT_TRUE(ready);
    services.Settings.Protocol.RxTimeOut = 150;
    services.Settings.Protocol.RetryCount = 2;
    // A new QV master is made here because the fixture's own one was built before the retry count
    // was changed.
    TV730QVMaster retrying(modbus, nullptr);
    slave.Faults.Silent = true;
    EXPECT_EQ(retrying.RetrieveFile(localFile("a"), "/a"), ProtocolResult::ReadError);
    // Two command attempts of two frame attempts each; every exchange stops
    // at its unanswered login.
    EXPECT_EQ(functions(), QList<int>({70, 70, 70, 70}));
    // A download that fails before any data arrives must not leave an empty file behind.
    EXPECT_FALSE(QFile::exists(localFile("a")));
}

} // namespace
