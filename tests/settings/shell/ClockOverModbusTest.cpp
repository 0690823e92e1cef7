// The date and time window's commands through the real chain: the main
// window's services, the protocol facade, the QV link and its Modbus master
// over TCP on loopback to the Modbus test slave, whose registers show what
// the controller received.

#include "DateAndTimeView.h"

#include "LinkFactory.h"
#include "ModbusMasterRig.h"
#include "ModbusTestSlave.h"
#include "ScriptedDialogPresenter.h"
#include "V730Protocol.h"
#include "V730QVController.h"

#include <gtest/gtest.h>

namespace {

class ClockOverModbus : public ::testing::Test
{
protected:
    ClockOverModbus()
    {
        Rig.Services.Settings.Protocol.UserName = QStringLiteral("root");
        Rig.Services.Settings.Protocol.Password = QStringLiteral("secret");
        Rig.Services.ControllerLogin = {QStringLiteral("root"), QStringLiteral("secret"), true, false};
        Slave.Device.SetPassword("secret");
        Ready = Slave.ListenTcp() && Rig.ConnectTcp(Slave.Port());
        RegisterQVControllerLink(Factory);
        Facade = std::make_unique<TV730Protocol>(TV730ProtocolServices(), Factory);
        Facade->SelectLink();
        Rig.Services.SetFacade(Facade.get());
        View.SetOwner(nullptr);
    }
    ~ClockOverModbus() override { Rig.Services.SetFacade(nullptr); }

    // Milliseconds since 1970 in four registers from the address, high word
    // first.
    qint64 clockAt(size_t first) const
    {
        qint64 ms = 0;
        for (size_t i = first; i < first + 4; ++i)
            ms = (ms << 16) | Slave.Device.Registers[i];
        return ms;
    }

    TModbusMasterRig Rig {TMasterFraming::Tcp};
    TModbusTestSlave Slave {TModbusSlaveFraming::Tcp};
    TLinkFactory Factory;
    std::unique_ptr<TV730Protocol> Facade;
    TScriptedDialogPresenter Boxes;
    bool Ready = false;
    TDateTime Pc = *TDateTime::FromDateTime(QDate(2024, 3, 15), QTime(10, 20, 30, 456));
    TScopedNowSource Now {[this] { return Pc; }};
    TDateAndTimeView View {nullptr};
};

} // namespace

TEST_F(ClockOverModbus, WriteNoCheckAndCorrectionReachTheirRegisters)
{
    ASSERT_TRUE(Ready);
    const qint64 pcMs = DateTimeToUnixMs(Pc);

    View.Write();
    EXPECT_EQ(clockAt(0), pcMs) << "Write: the registers at address 1";
    EXPECT_EQ(clockAt(4), 0);

    Pc = TDateTime(Pc.Value() + 1.0 / 24);
    Boxes.AnswerNextBox(IDOK);
    View.SetTimeNoCheck();
    EXPECT_EQ(clockAt(4), DateTimeToUnixMs(Pc)) << "without the check: those at address 5";
    EXPECT_EQ(clockAt(0), pcMs);

    View.SetTimeSmoothCheck(-1.5);
    const qint32 correction = qint32(quint32(Slave.Device.Registers[8]) << 16 | Slave.Device.Registers[9]);
    EXPECT_EQ(correction, -1500000) << "the two registers at address 9";

    QStringList texts;
    for (const TMessageBoxRequest& box : Boxes.Boxes())
        texts << box.Text;
    EXPECT_EQ(texts.count("Время записано успешно!"), 3) << texts.join('\n').toStdString();
}
