#pragma once

#include "Global.h"

#include <QString>
#include <QStringList>

class TProfileIniFile;

// The main window's position and state, section [View].
struct TWindowGeometry
{
    qint32 Left = 0;
    qint32 Top = 0;
    qint32 Height = 480;
    qint32 Width = 640;
    bool Maximize = false;
};

// How the configuration registry window was left, section [CfgRegistry].
struct TRegistryViewState
{
    qint32 RegistrySortingIndex = -1;  // sorted column, -1 none
    qint32 RegistrySort = 0;
    qint32 TopNode = -1;
    qint32 FocusedIndex = -1;
    QString CurrGUID;  // the current registry entry, "" none
};

// The program's settings file (SettingsFileName): read once when the main
// window is created, written once when it closes. Between the two the values
// live here and in the records the main window hands out. Every key that is
// missing or unreadable takes its default, so reading never fails.
//
// Number keys (the time-outs) are read with either decimal separator and
// written with the program's, whole values without a fraction. [Others]
// DisableExclusive, AddMsecs and the built-in secrets are read elsewhere or
// only here and never written; [COMPORT] ModemAddress is written only.
class TMainFormSettings
{
public:
    TWindowGeometry View;
    quint8 AccessInterface = 2;   // [Others] GlobalPortTyp: 0 serial port, 1 modem, 2 TCP/IP
    quint8 AccessProtocol = 1;    // [Others] Protocol: 0 RTU, 1 TCP, 2 FTP, 3 TCP with CRC
    // Only the fields of the file: RetryCount, the three time-outs and the
    // Modbus address. The login fields are the login prompt's.
    TProtocolSettings Protocol;
    qint32 Signtes = 3;           // kept and written back unchanged
    bool DisableExclusive = true; // extended mode is off unless the file says 0
    TNetConnectData Net {QStringLiteral("169.254.1.53"), 502};
    TCommSettings Comm;
    TModemSettings Modem;
    TQVMasterSettings QVMaster;
    TRegistryViewState Registry;

    // Reads every key in file order, [View] first, [CfgRegistry] CurrGUID last.
    void Read(const TProfileIniFile& ini);
    // [View], [Others], [TCP/IP], [COMPORT], [QVMaster] and [Test], in the
    // order the program has always written them; the geometry only when the
    // window is not maximized, so the file keeps the last normal one.
    //
    // A value the file refuses (a line break in a text) keeps that key's old
    // value and the other keys are written all the same; the result holds one
    // message for each such key, naming the key and never the value.
    [[nodiscard]] QStringList Write(TProfileIniFile& ini) const;
    // [CfgRegistry] CurrGUID, written once the registry is saved; the result
    // as for Write.
    [[nodiscard]] QStringList WriteCurrentEntry(TProfileIniFile& ini) const;
    // The registry window's state, written after the child windows closed.
    void WriteRegistryView(TProfileIniFile& ini) const;
};

// Feeds ApplyProgramSettings from [Others] of the settings file; the warnings
// name settings that kept their defaults.
QStringList ApplyProgramSettingsFrom(const TProfileIniFile& ini);
