#pragma once

#include "Global.h"
#include "RawChannel.h"

#include <QSerialPort>

#include <functional>

class TProfileIniFile;

// The device of a port name as the settings files keep it: "COMn" is the
// device that [SerialPorts] COMn of the settings names, else /dev/ttyS(n-1);
// a name beginning with "/" is a device path; any other name is taken as it is.
QString SerialDeviceOf(const QString& portName, const TProfileIniFile& settings);

// The controller channel over a serial port, on the GUI thread.
class TSerialRawChannel final : public IRawChannel
{
public:
    // Logs what the channel could not set but works without.
    using TLogHandler = std::function<void(const QString& line)>;

    TSerialRawChannel();
    ~TSerialRawChannel() override;
    TSerialRawChannel(const TSerialRawChannel&) = delete;
    TSerialRawChannel& operator=(const TSerialRawChannel&) = delete;

    // Opens the device with the settings' speed, data bits, parity code (0 N,
    // 1 O, 2 E, 3 M, 4 S) and stop-bits code (0 one, 1 one and a half, 2 two;
    // the terminal driver has no one and a half, so 1 sets two), then raises
    // DTR and RTS. A line the device refuses (a pseudo-terminal has none) is
    // logged, not a failure. False when the port cannot be opened or set.
    bool Open(const QString& device, const TCommSettings& settings, const TLogHandler& log = {});

    bool IsOpen() const override { return m_port.isOpen(); }
    qint64 Write(const QByteArray& bytes, QDeadlineTimer deadline) override;
    void SetArrivalHandler(std::function<void()> handler) override { m_arrival = std::move(handler); }
    QByteArray ReadAll() override { return m_port.readAll(); }
    void Close() override;

private:
    QSerialPort m_port;
    std::function<void()> m_arrival;
};
