/*
 * Opens a serial port for raw bytes, without flow control, and reports arrivals through m_arrival.
 * SerialDeviceOf turns a configured port name into a device path, and Open translates the numeric
 * settings into QSerialPort's values, refusing those it doesn't know. Writing is left to
 * WriteAndWait, which gets the port, its error signal and a deadline.
 */
#include "SerialRawChannel.h"

#include "LocalWait.h"
#include "ProfileIniFile.h"

#include <QRegularExpression>

namespace {

// The codes can't simply be cast: 1 is odd parity here, while QSerialPort numbers odd as 3 and
// even as 2.
std::optional<QSerialPort::Parity> parityOf(int code)
{
    switch (code) {
    case 0:
        return QSerialPort::NoParity;
    case 1:
        return QSerialPort::OddParity;
    case 2:
        return QSerialPort::EvenParity;
    case 3:
        return QSerialPort::MarkParity;
    case 4:
        return QSerialPort::SpaceParity;
    default:
        return std::nullopt;
    }
}

std::optional<QSerialPort::StopBits> stopBitsOf(int code)
{
    switch (code) {
    case 0:
        return QSerialPort::OneStop;
    case 1: // no one and a half stop bits on this platform
    case 2:
        return QSerialPort::TwoStop;
    default:
        return std::nullopt;
    }
}

std::optional<QSerialPort::DataBits> dataBitsOf(int bits)
{
    if (bits < 5 || bits > 8)
        return std::nullopt;
    // QSerialPort's Data5 to Data8 have the values 5 to 8, so the cast holds within the range
    // checked above.
    return static_cast<QSerialPort::DataBits>(bits);
}

} // namespace

QString SerialDeviceOf(const QString& portName, const TProfileIniFile& settings)
{
    if (portName.startsWith(QLatin1Char('/')))
        return portName;
    // Matches COM1 to COM999 in any letter case and only as the whole name; "COM0" or "COM1x" is
    // returned unchanged as a device name.
    static const QRegularExpression comPattern(QRegularExpression::anchoredPattern(QStringLiteral("COM([1-9][0-9]{0,2})")),
                                               QRegularExpression::CaseInsensitiveOption);
    const auto match = comPattern.match(portName);
    if (!match.hasMatch())
        return portName;
    // Rebuilt in capitals, so "com3" looks up the key "COM3".
    const QString key = QStringLiteral("COM") + match.captured(1);
    const QString configured = settings.ReadString(QStringLiteral("SerialPorts"), key, QString());
    if (!configured.isEmpty())
        return configured;
    // COM ports count from 1 and ttyS devices from 0, so COM3 becomes /dev/ttyS2.
    return QStringLiteral("/dev/ttyS") + QString::number(match.captured(1).toInt() - 1);
}

TSerialRawChannel::TSerialRawChannel()
{
    QObject::connect(&m_port, &QSerialPort::readyRead, &m_port, [this] {
        if (m_arrival)
            m_arrival();
    });
}

TSerialRawChannel::~TSerialRawChannel()
{
    // Dropped before the port closes, so that nothing signalled from here on reaches the owner's
    // handler.
    m_arrival = nullptr;
    m_port.close();
}

bool TSerialRawChannel::Open(const QString& device, const TCommSettings& settings, const TLogHandler& log)
{
    // The old port is closed first, so it stays closed even when the new settings are refused.
    m_port.close();
    const auto parity = parityOf(settings.Parity);
    const auto stopBits = stopBitsOf(settings.StopBits);
    const auto dataBits = dataBitsOf(settings.DataBits);
    if (!parity || !stopBits || !dataBits || settings.BaudRate <= 0)
        return false;
    m_port.setPortName(device);
    if (!m_port.open(QIODevice::ReadWrite))
        return false;
    // Set after opening, when the values are applied to the device and a refusal shows here; the
    // port is then closed again, so a failed Open leaves none open.
    if (!m_port.setBaudRate(settings.BaudRate) || !m_port.setParity(*parity) || !m_port.setStopBits(*stopBits) ||
        !m_port.setDataBits(*dataBits) || !m_port.setFlowControl(QSerialPort::NoFlowControl)) {
        m_port.close();
        return false;
    }
    // Missing DTR or RTS lines are only logged, since the port can still carry data without them.
    if ((!m_port.setDataTerminalReady(true) || !m_port.setRequestToSend(true)) && log)
        log(QStringLiteral("Порт ") + device + QStringLiteral(": линии DTR/RTS не поддерживаются: ") +
            m_port.errorString());
    // Removes the error a refused line leaves behind, so that it isn't mistaken for a later
    // failure.
    m_port.clearError();
    return true;
}

qint64 TSerialRawChannel::Write(const QByteArray& bytes, QDeadlineTimer deadline)
{
    // IsOpen goes in as a callable, so it is evaluated when WriteAndWait asks and not once
    // beforehand.
    return WriteAndWait(m_port, &QSerialPort::errorOccurred, bytes, deadline, [this] { return IsOpen(); });
}

void TSerialRawChannel::Close()
{
    m_port.close();
}
