// A load-control request through the real chain: the facade, the QV link and
// its Modbus master over TCP on loopback to the Modbus test slave, with the QV
// test slave's plug-in 1 behind its function 69.

#include "FilePluginQuery.h"
#include "PowerControl.h"

#include "LinkFactory.h"
#include "ModbusMasterRig.h"
#include "ModbusTestSlave.h"
#include "QvSlave.h"
#include "V730Config.h"
#include "V730ModelHost.h"
#include "V730ModelInit.h"
#include "V730Protocol.h"
#include "V730QVController.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Joins both ends of a plug-in request in one process: the program's protocol facade with its link
// on one side, a Modbus slave with a QV device behind it on the other. Requests go down over
// loopback TCP, the slave's tunnel handler passes the datagrams to the QV device, and the scripted
// plug-in answer returns the same way. The test compares the bytes at the plug-in and the parsed
// result at the caller.
class PluginQueryOverQv : public ::testing::Test
{
protected:
    PluginQueryOverQv()
    {
        Rig.Services.Settings.Protocol.UserName = QStringLiteral("root");
        Rig.Services.Settings.Protocol.Password = QStringLiteral("secret");
        Rig.Services.Settings.QVMaster.Compression = false;
        Rig.Services.ControllerLogin = {QStringLiteral("root"), QStringLiteral("secret"), true, false};
        Slave.Device.SetPassword("secret");
        Slave.Device.TunnelHandler = [this](const uint8_t* data, size_t size) { return Qv.OnDatagram(data, size); };
        // The port is known once listening has succeeded, so the order matters; && skips the
        // connection if it has not. A constructor cannot use ASSERT, hence the flag checked by the
        // test.
        Ready = Slave.ListenTcp() && Rig.ConnectTcp(Slave.Port());
        // The link must be in the factory before SelectLink looks for one.
        RegisterQVControllerLink(Factory);
        Facade = std::make_unique<TV730Protocol>(TV730ProtocolServices(), Factory);
        Facade->SelectLink();
        Rig.Services.SetFacade(Facade.get());
    }
    // Facade is declared after Rig and so destroyed first; without this the rig would briefly hold
    // a dangling pointer.
    ~PluginQueryOverQv() override { Rig.Services.SetFacade(nullptr); }

    TModbusMasterRig Rig{TMasterFraming::Tcp};
    QTemporaryDir ControllerRoot;
    // Built from ControllerRoot's path, so it must stay declared after it.
    TQvSlave Qv{std::filesystem::path(ControllerRoot.path().toStdString())};
    TModbusTestSlave Slave{TModbusSlaveFraming::Tcp};
    TLinkFactory Factory;
    std::unique_ptr<TV730Protocol> Facade;
    bool Ready = false;
    TScopedV730Model Model;
    TScopedModelHost Host;
    TV730Config Config;
};

} // namespace

TEST_F(PluginQueryOverQv, ALoadControlRequestReachesPluginOneAndItsAnswerComesBack)
{
    ASSERT_TRUE(Ready);
    const QByteArray answer = "<t N=\"dev$3\\relay\\CMD\" OResult=\"0\"/><t N=\"dev$7\\relay\\CMD\" OResult=\"2\"/>";
    Qv.SetPluginScript(1, {TQvPluginStage{0, TQvBytes(answer.begin(), answer.end()), 0, {}}});
    const QString request = TPowerControl::BuildRelayRequest({"3", "7"}, true, 300);

    TFilePluginQuery query(Config);
    QStringList errors;
    // Collects the failure contexts so that the assertion below can print them.
    query.SetErrorReporter([&](const QString& context, std::exception&) { errors << context; });
    ASSERT_TRUE(query.SendRequest(QStringLiteral("1 - Управление нагрузкой"), request)) << errors.join('\n').toStdString();
    const std::optional<TQvBytes> sent = Qv.LastPluginRequest(1);
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(sent->data()), qsizetype(sent->size())), request.toLatin1());
    const std::map<QString, QString> results = TPowerControl::ParseRelayAnswer(query.Answer());
    // The device number is cut out of the tag and paired with OResult: "dev$7\relay\CMD" with "2"
    // gives {"7", "2"}.
    EXPECT_EQ(results, (std::map<QString, QString>{{"3", "0"}, {"7", "2"}}));
    EXPECT_EQ(query.Statistics().size(), 7);
}
