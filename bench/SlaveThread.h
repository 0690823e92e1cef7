#pragma once

#include "ModbusTestSlave.h"

#include <QThread>

// Our Modbus test slave on loopback TCP, on a thread of its own, so that the
// master under measure waits on real socket events. Its function 69 goes to
// the handler, which runs on the slave's thread.
class TSlaveThread
{
public:
    explicit TSlaveThread(TModbusSlaveDevice::TTunnelHandler tunnel)
    {
        m_slave = new TModbusTestSlave(TModbusSlaveFraming::Tcp);
        m_slave->KeepRequests = false;
        m_slave->Device.TunnelHandler = std::move(tunnel);
        m_slave->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, m_slave, &QObject::deleteLater);
        m_thread.start();
        QMetaObject::invokeMethod(m_slave, [this] { m_listening = m_slave->ListenTcp(); m_port = m_slave->Port(); },
                                  Qt::BlockingQueuedConnection);
    }
    ~TSlaveThread()
    {
        m_thread.quit();
        m_thread.wait();
    }
    TSlaveThread(const TSlaveThread&) = delete;
    TSlaveThread& operator=(const TSlaveThread&) = delete;

    bool Listening() const { return m_listening; }
    quint16 Port() const { return m_port; }

private:
    QThread m_thread;
    TModbusTestSlave* m_slave = nullptr;
    bool m_listening = false;
    quint16 m_port = 0;
};
