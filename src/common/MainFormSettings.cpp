/*
 * Moves the main window's settings between the in-memory records and the sections of the profile
 * file. Read uses each field's present value as the default for its key, so the initial values in
 * the class double as the file's defaults. Saving is split into three methods that can run at
 * different moments: Write for the general sections, WriteCurrentEntry and WriteRegistryView for
 * the two parts of [CfgRegistry]. Text values can be refused by the file and are collected as
 * messages, while numbers and flags are written directly. ApplyProgramSettingsFrom stands outside
 * the class and hands [Others] to the program-wide settings as a key lookup.
 */
#include "MainFormSettings.h"

#include "FloatFormat.h"
#include "ProfileIniFile.h"
#include "ProgramSettings.h"
#include "V730Exception.h"

namespace {

// Section names are shared by reading and writing, so a change here moves both sides together and
// leaves the values in existing files unread.
const QString kView = QStringLiteral("View");
const QString kOthers = QStringLiteral("Others");
const QString kTcpIp = QStringLiteral("TCP/IP");
const QString kComPort = QStringLiteral("COMPORT");
const QString kQVMaster = QStringLiteral("QVMaster");
const QString kCfgRegistry = QStringLiteral("CfgRegistry");
const QString kTest = QStringLiteral("Test");

// The modem's carrier-detect and AT time-outs are in milliseconds in memory and in seconds in the
// file.
constexpr double kMsPerSecond = 1000;

// Older files hold these as integers; a value once written with a decimal
// comma must read back too.
void writeNumber(TProfileIniFile& ini, const QString& section, const QString& key, double value)
{
    ini.WriteFloat(section, key, value, DisplayDecimalSeparator);
}

// Only a text value can be refused: the section and key names are the
// program's own.
void writeText(TProfileIniFile& ini, const QString& section, const QString& key, const QString& value,
               QStringList& refusals)
{
    try {
        ini.WriteString(section, key, value);
    } catch (const EVX730Excetion&) {
        // Turning the exception into a message lets the caller go on with its next key; exceptions
        // of unrelated types still pass through.
        refusals.append(QStringLiteral("Параметр [%1] %2 не записан: значение содержит перевод строки.")
                            .arg(section, key));
    }
}

quint8 readByte(const TProfileIniFile& ini, const QString& section, const QString& key, quint8 defaultValue)
{
    // The cast keeps the low eight bits, so a file value outside 0 to 255 wraps: 258 becomes 2 and
    // -1 becomes 255.
    return quint8(ini.ReadInteger(section, key, defaultValue));
}

} // namespace

void TMainFormSettings::Read(const TProfileIniFile& ini)
{
    // The field passed as the default is also the target, so a missing key leaves it as it was. On
    // an object already filled, that is the earlier value and not the initial one.
    View.Left = ini.ReadInteger(kView, QStringLiteral("Left"), View.Left);
    View.Top = ini.ReadInteger(kView, QStringLiteral("Top"), View.Top);
    View.Height = ini.ReadInteger(kView, QStringLiteral("Height"), View.Height);
    View.Width = ini.ReadInteger(kView, QStringLiteral("Width"), View.Width);
    View.Maximize = ini.ReadBool(kView, QStringLiteral("Maximize"), View.Maximize);

    // The key names are the file's format and do not always match the fields: GlobalPortTyp fills
    // AccessInterface, PovtorData the retry count. Write has to use the same spelling, or a saved
    // value would not be found at the next start.
    AccessInterface = readByte(ini, kOthers, QStringLiteral("GlobalPortTyp"), AccessInterface);
    AccessProtocol = readByte(ini, kOthers, QStringLiteral("Protocol"), AccessProtocol);
    Protocol.RetryCount = ini.ReadInteger(kOthers, QStringLiteral("PovtorData"), Protocol.RetryCount);
    Protocol.RxTimeOut = ini.ReadFloat(kOthers, QStringLiteral("RxTimeOut"), Protocol.RxTimeOut);
    Protocol.Rx2TimeOut = ini.ReadFloat(kOthers, QStringLiteral("Rx2TimeOut"), Protocol.Rx2TimeOut);
    Protocol.FtpTimeOut = ini.ReadFloat(kOthers, QStringLiteral("FTPTimeOut"), Protocol.FtpTimeOut);
    Protocol.ModbusAddress = readByte(ini, kOthers, QStringLiteral("ModbusAddress"), Protocol.ModbusAddress);
    Signtes = ini.ReadInteger(kOthers, QStringLiteral("Signtes"), Signtes);
    DisableExclusive = ini.ReadBool(kOthers, QStringLiteral("DisableExclusive"), DisableExclusive);

    Net.Host = ini.ReadString(kTcpIp, QStringLiteral("IP"), Net.Host);
    Net.Port = ini.ReadInteger(kTcpIp, QStringLiteral("port"), Net.Port);

    Comm.Port = ini.ReadString(kComPort, QStringLiteral("Port"), Comm.Port);
    Comm.BaudRate = ini.ReadInteger(kComPort, QStringLiteral("BaudRate"), Comm.BaudRate);
    Comm.StopBits = ini.ReadInteger(kComPort, QStringLiteral("Stopbits"), Comm.StopBits);
    Comm.Parity = ini.ReadInteger(kComPort, QStringLiteral("Parity"), Comm.Parity);
    Comm.DataBits = ini.ReadInteger(kComPort, QStringLiteral("Databits"), Comm.DataBits);
    Modem.PortName = ini.ReadString(kComPort, QStringLiteral("ModemPort"), Modem.PortName);
    Modem.BaudRate = ini.ReadInteger(kComPort, QStringLiteral("ModemBaudRate"), Modem.BaudRate);
    Modem.PhoneNumber = ini.ReadString(kComPort, QStringLiteral("PhoneNumber"), Modem.PhoneNumber);
    Modem.InitString = ini.ReadString(kComPort, QStringLiteral("ModemIni"), Modem.InitString);
    Modem.CarrierDetect = ini.ReadBool(kComPort, QStringLiteral("bCarrierDetect"), Modem.CarrierDetect);
    // The default is divided before the call and the result multiplied after it, so both paths end
    // in milliseconds: a file value of 2.5 gives 2500, and a missing key with 5000 in memory goes
    // 5000, 5, 5000.
    Modem.CarrierDetectTimeOut =
        ini.ReadFloat(kComPort, QStringLiteral("CDTimeout"), Modem.CarrierDetectTimeOut / kMsPerSecond) * kMsPerSecond;
    Modem.ATTimeOut = ini.ReadFloat(kComPort, QStringLiteral("ATTimeout"), Modem.ATTimeOut / kMsPerSecond) * kMsPerSecond;

    QVMaster.MaxPackLength = ini.ReadInteger(kQVMaster, QStringLiteral("MaxPackLength"), QVMaster.MaxPackLength);
    QVMaster.TimeOut = ini.ReadFloat(kQVMaster, QStringLiteral("TimeOut"), QVMaster.TimeOut);
    QVMaster.CmdRetry = ini.ReadInteger(kQVMaster, QStringLiteral("CmdRetry"), QVMaster.CmdRetry);
    QVMaster.FrameRetry = ini.ReadInteger(kQVMaster, QStringLiteral("FrameRetry"), QVMaster.FrameRetry);
    QVMaster.Compression = ini.ReadBool(kQVMaster, QStringLiteral("ZipeFile"), QVMaster.Compression);

    Registry.RegistrySortingIndex =
        ini.ReadInteger(kCfgRegistry, QStringLiteral("RegistrySortingIndex"), Registry.RegistrySortingIndex);
    Registry.RegistrySort = ini.ReadInteger(kCfgRegistry, QStringLiteral("RegistrySort"), Registry.RegistrySort);
    Registry.TopNode = ini.ReadInteger(kCfgRegistry, QStringLiteral("TopNode"), Registry.TopNode);
    Registry.FocusedIndex = ini.ReadInteger(kCfgRegistry, QStringLiteral("FocusedIndex"), Registry.FocusedIndex);
    // The only text of this section. It is saved by WriteCurrentEntry, which can report a refusal,
    // and not with the four numbers above, which WriteRegistryView saves.
    Registry.CurrGUID = ini.ReadString(kCfgRegistry, QStringLiteral("CurrGUID"), Registry.CurrGUID);
}

QStringList TMainFormSettings::Write(TProfileIniFile& ini) const
{
    QStringList refusals;
    ini.WriteBool(kView, QStringLiteral("Maximize"), View.Maximize);
    if (!View.Maximize) {
        ini.WriteInteger(kView, QStringLiteral("Left"), View.Left);
        ini.WriteInteger(kView, QStringLiteral("Top"), View.Top);
        ini.WriteInteger(kView, QStringLiteral("Height"), View.Height);
        ini.WriteInteger(kView, QStringLiteral("Width"), View.Width);
    }

    ini.WriteInteger(kOthers, QStringLiteral("Protocol"), AccessProtocol);
    ini.WriteInteger(kOthers, QStringLiteral("GlobalPortTyp"), AccessInterface);
    // A refused host adds a message and the port below is still written, so the file can then hold
    // the old host beside the new port.
    writeText(ini, kTcpIp, QStringLiteral("IP"), Net.Host, refusals);
    ini.WriteInteger(kTcpIp, QStringLiteral("port"), Net.Port);
    writeNumber(ini, kOthers, QStringLiteral("RxTimeOut"), Protocol.RxTimeOut);
    writeNumber(ini, kOthers, QStringLiteral("Rx2TimeOut"), Protocol.Rx2TimeOut);
    writeNumber(ini, kOthers, QStringLiteral("FTPTimeOut"), Protocol.FtpTimeOut);
    ini.WriteInteger(kOthers, QStringLiteral("ModbusAddress"), Protocol.ModbusAddress);
    ini.WriteInteger(kOthers, QStringLiteral("PovtorData"), Protocol.RetryCount);
    ini.WriteInteger(kOthers, QStringLiteral("Signtes"), Signtes);

    writeText(ini, kComPort, QStringLiteral("Port"), Comm.Port, refusals);
    ini.WriteInteger(kComPort, QStringLiteral("BaudRate"), Comm.BaudRate);
    ini.WriteInteger(kComPort, QStringLiteral("Stopbits"), Comm.StopBits);
    ini.WriteInteger(kComPort, QStringLiteral("Parity"), Comm.Parity);
    ini.WriteInteger(kComPort, QStringLiteral("Databits"), Comm.DataBits);
    writeText(ini, kComPort, QStringLiteral("ModemPort"), Modem.PortName, refusals);
    ini.WriteInteger(kComPort, QStringLiteral("ModemBaudRate"), Modem.BaudRate);
    ini.WriteInteger(kComPort, QStringLiteral("ModemAddress"), Modem.Address);
    writeText(ini, kComPort, QStringLiteral("PhoneNumber"), Modem.PhoneNumber, refusals);
    writeText(ini, kComPort, QStringLiteral("ModemIni"), Modem.InitString, refusals);
    ini.WriteBool(kComPort, QStringLiteral("bCarrierDetect"), Modem.CarrierDetect);

    ini.WriteInteger(kQVMaster, QStringLiteral("MaxPackLength"), QVMaster.MaxPackLength);
    writeNumber(ini, kQVMaster, QStringLiteral("TimeOut"), QVMaster.TimeOut);
    ini.WriteInteger(kQVMaster, QStringLiteral("CmdRetry"), QVMaster.CmdRetry);
    ini.WriteInteger(kQVMaster, QStringLiteral("FrameRetry"), QVMaster.FrameRetry);
    ini.WriteBool(kQVMaster, QStringLiteral("ZipeFile"), QVMaster.Compression);

    // The test panel's switches are not kept between runs.
    for (const char* key : {"Interrogation", "Time", "TSFilter", "TIFilter", "TUFilter"})
        ini.WriteString(kTest, QString::fromLatin1(key), QStringLiteral("0"));
    // Empty when each text was accepted, so the caller can test it to decide whether there is
    // anything to report.
    return refusals;
}

QStringList TMainFormSettings::WriteCurrentEntry(TProfileIniFile& ini) const
{
    QStringList refusals;
    writeText(ini, kCfgRegistry, QStringLiteral("CurrGUID"), Registry.CurrGUID, refusals);
    return refusals;
}

void TMainFormSettings::WriteRegistryView(TProfileIniFile& ini) const
{
    // Numbers only, so nothing here can be refused for a line break and no result is needed.
    ini.WriteInteger(kCfgRegistry, QStringLiteral("RegistrySortingIndex"), Registry.RegistrySortingIndex);
    ini.WriteInteger(kCfgRegistry, QStringLiteral("RegistrySort"), Registry.RegistrySort);
    ini.WriteInteger(kCfgRegistry, QStringLiteral("TopNode"), Registry.TopNode);
    ini.WriteInteger(kCfgRegistry, QStringLiteral("FocusedIndex"), Registry.FocusedIndex);
}

QStringList ApplyProgramSettingsFrom(const TProfileIniFile& ini)
{
    // The lookup keeps a reference to ini and reads on demand, so it must not be called after ini
    // is gone. ValueExists is asked first, so a key absent from [Others] answers a null string
    // without going through ReadString.
    return ApplyProgramSettings([&ini](const QString& key) {
        return ini.ValueExists(kOthers, key) ? ini.ReadString(kOthers, key, QString()) : QString();
    });
}
