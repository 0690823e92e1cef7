#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

// The flat picture of the selected controller's configuration that the QV and
// FTP links read after fetching a configuration and write back before sending
// one. Plain program-wide globals: tests install values with TScopedGlobal.

// primary.ini: the controller's identity and its folders.
struct TPrimary
{
    QString Name;
    QString SoftwareType;
    QString HardwareType;
    QString HardwareModel;
    QString Storage;
    QString Userware;
    QString Configuration;
    QString Version;
    int VersionNumber = 0;
    QString Date;
    QString ControlSum;
    QString ControlMethod;

    bool operator==(const TPrimary&) const = default;
};

extern TPrimary Primary;

// One telemechanics signal of tags.ini: a name such as v730$1\pin$3\DI (a pin
// of the controller) or zrv$1\slot$2\pin$5\DO (a pin of a module slot).
struct TTag
{
    bool Enabled = false;
    int Number = 0;
    QString Name;

    bool operator==(const TTag&) const = default;
};
using TTagTable = QList<TTag>;

struct TTAGS
{
    int MaxNumber = 0;
    TTagTable Tags;

    bool operator==(const TTAGS&) const = default;
};

// One line of a type catalogue: the key and its text.
struct TType
{
    int Code = 0;
    QString Text;

    bool operator==(const TType&) const = default;
};
using TTypes = QList<TType>;
using TLinkTypes = TTypes;
using THWTypes = TTypes;
using TDevTypes = TTypes;
using TServiceTypes = TTypes;
using TExportTypes = TTypes;

// The head of every link, device, service and export: a section of list.ini.
struct TListSection
{
    int Number = 0;
    QString FileName;
    QString Name;
    QString Description;
    QString State;
    int Type = 0;
    QString Version;

    bool operator==(const TListSection&) const = default;
};

struct TPortDriver
{
    int Group = 0;
    int Timeout = 0;
    int BufferSize = 0;
    int Port = 0;
    int HW = 0;
    QString IP;
    QString FlowControl;
    QString Parity;
    QString Speed;
    QString StopBits;
    int DataBits = 8;
    QString Dev;

    bool operator==(const TPortDriver&) const = default;
};

struct TLink : TListSection, TPortDriver
{
    bool operator==(const TLink&) const = default;
};

struct TExport : TListSection
{
    int Link1 = 0;
    int Link2 = 0;

    bool operator==(const TExport&) const = default;
};

// A telemechanics module has eight slots of up to 32 channels each; arrays
// are indexed from 0, so slot n, channel c and pin p sit at n - 1, c - 1, p - 1.
constexpr int kZRVSlotCount = 8;
constexpr int kZRVChannelCount = 32;
// The controller's own discrete inputs.
constexpr int kV730InputCount = 6;

// The impulse limits of the telecontrol outputs of one slot, per pin.
struct TImpulseLimits
{
    std::array<int, kZRVChannelCount> Min{};
    std::array<int, kZRVChannelCount> Max{};

    bool operator==(const TImpulseLimits&) const = default;
};

// One slot of a telemechanics module.
struct TModule
{
    QString Auto;    // the module the controller found
    QString Define;  // the module configured
    int Kind = 0;
    int State = 0;
    int Channels = 0;
    int Code = 0;
    TTagTable Tags;
    std::array<int, kZRVChannelCount> Modes{};

    bool operator==(const TModule&) const = default;
};

// Kind of a discrete-output module: only its "DO" pins carry impulse limits.
constexpr int kDiscreteOutputKind = 3;

struct TZRVScanner
{
    int SlotCount = 0;
    int TSScanPeriod = 0;
    int TSAntiJarPeriod = 0;
    int TIScanPeriod = 0;
    double ResistKoeff = 0;
    int DefaultMin = 0;
    int DefaultMax = 0;
    std::array<TImpulseLimits, kZRVSlotCount> Impulses{};
    std::array<TModule, kZRVSlotCount> Modules{};

    bool operator==(const TZRVScanner&) const = default;
};

// The controller's own discrete inputs.
struct TV730Scanner
{
    int ScanPeriod = 0;
    std::array<double, kV730InputCount> AntiJarPeriods{};  // ms
    TTagTable Tags;  // the first signal of each pin that has one

    bool operator==(const TV730Scanner&) const = default;
};

// A meter and its login.
struct TCounter
{
    int LinkNumber = 0;  // the meter's network number
    QString UserName;
    QString Password;
    double A = 0;    // meter constant
    double Ktt = 0;  // current transformer ratio
    double Ktn = 0;  // voltage transformer ratio
    double Ks = 0;   // meter factor
    QString Link;    // the link the meter hangs on
    // Channel parameters a window sets for this device alone; kept in memory
    // only, neither read from nor written to the mirror.
    bool HasOwnPortDriver = false;
    TPortDriver PortDriver;
    std::array<TTagTable, 2> TagTables;

    bool operator==(const TCounter&) const = default;
};

// Device types of list.ini.
constexpr int kDeviceZRVModule = 1;
constexpr int kDeviceV730Inputs = 2;
constexpr int kDeviceMeterFirst = 3;
constexpr int kDeviceMeterLast = 8;

// The reader fills the part of the device's Type only.
struct TDevice : TListSection
{
    TZRVScanner ZRVScanner;
    TV730Scanner V730Scanner;
    TCounter Counter;

    bool operator==(const TDevice&) const = default;
};

// The commands a GPRS connection service runs to go on line and off.
struct TGPRS
{
    QStringList OnScenarios;
    QStringList OffScenarios;

    bool operator==(const TGPRS&) const = default;
};

struct TService : TListSection, TGPRS
{
    bool operator==(const TService&) const = default;
};

// The folders the links fetch and send whole.
extern QList<int> ConfigFolderCodes;
extern TTAGS ZRVTags;
extern TLinkTypes LinkTypes;
extern THWTypes HWTypes;
extern QList<TLink> Links;
extern TDevTypes DevTypes;
extern QList<TDevice> Devices;
extern TExportTypes ExportTypes;
extern QList<TExport> Exports;
extern TServiceTypes ServiceTypes;
extern QList<TService> Services;
