#pragma once

#include "Cp1251.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "MainFormServices.h"
#include "PtyPair.h"
#include "RecordingMainFormView.h"
#include "SerialRawChannel.h"
#include "TcpRawChannel.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "V730Global.h"

#include <memory>

// The three framings of the master, by access protocol.
enum class TMasterFraming : quint8
{
    Rtu = 0,
    Tcp = 1,
    TcpCrc = 3,
};

inline std::string FramingName(TMasterFraming framing)
{
    switch (framing) {
    case TMasterFraming::Rtu:
        return "Rtu";
    case TMasterFraming::Tcp:
        return "Tcp";
    case TMasterFraming::TcpCrc:
        return "TcpCrc";
    }
    return {};
}

// What the Modbus master runs over in the program: the main window's
// services (without a window) with a real channel, a TCP connection to a
// peer on loopback or one end of a pty pair whose other end the peer serves.
// A temporary program folder takes the master's log.
class TModbusMasterRig
{
public:
    static constexpr int kWait = 3000;
    // Lost RTU answers end at RxTimeOut: long enough for a loaded machine,
    // short enough for quick tests.
    static constexpr int kRtuTimeOut = 400;
    static constexpr qint32 kRtuBaudRate = 115200;

    explicit TModbusMasterRig(TMasterFraming framing)
    {
        Services.Settings.AccessProtocol = quint8(framing);
        Services.Settings.AccessInterface = framing == TMasterFraming::Rtu ? 0 : 2;
        Services.Settings.Protocol.RxTimeOut = framing == TMasterFraming::Rtu ? kRtuTimeOut : kWait;
        Services.Settings.Protocol.ModbusAddress = 7;
        Services.Settings.Comm.BaudRate = kRtuBaudRate;
        if (framing == TMasterFraming::Rtu)
            m_pty = std::make_unique<PtyPair>();
    }
    ~TModbusMasterRig() { Services.AttachChannel(nullptr); }
    TModbusMasterRig(const TModbusMasterRig&) = delete;
    TModbusMasterRig& operator=(const TModbusMasterRig&) = delete;

    // The pty end the peer serves in RTU; empty without a pair.
    QString PeerDevice() const { return m_pty && m_pty->Ready() ? m_pty->B() : QString(); }

    bool ConnectTcp(quint16 port)
    {
        Services.ChannelOpen = m_tcp.Connect(QStringLiteral("127.0.0.1"), port, QDeadlineTimer(kWait));
        Services.AttachChannel(&m_tcp);
        return Services.ChannelOpen;
    }
    bool OpenSerial()
    {
        TCommSettings line;
        line.Parity = 0;
        line.StopBits = 0;
        line.BaudRate = kRtuBaudRate;
        Services.ChannelOpen = m_pty && m_pty->Ready() && m_serial.Open(m_pty->A(), line);
        Services.AttachChannel(&m_serial);
        return Services.ChannelOpen;
    }
    QString LogText() const { return Decode1251(ReadFileBytes(ExeFolder() + QStringLiteral("logger/Modbus.log"))); }

private:
    TTempHome m_home;
    std::unique_ptr<PtyPair> m_pty;
    TTcpRawChannel m_tcp;
    TSerialRawChannel m_serial;

public:
    TRecordingMainFormView View;
    TMainFormServices Services {View};
    TScopedGlobal<IMainFormUI*> UiGuard {MainFormUI, &Services};
    TScopedGlobal<IMainFormProtocol*> ProtocolGuard {MainFormProtocol, &Services};
};
