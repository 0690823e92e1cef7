#pragma once

#include <QList>
#include <QString>
#include <QStringList>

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
};

extern TPrimary Primary;

// One telemechanics signal of tags.ini: a name such as v730$1\pin$3\DI (a pin
// of the controller) or zrv$1\slot$2\pin$5\DO (a pin of a module slot).
struct TTag
{
    bool Enabled = false;
    int Number = 0;
    QString Name;
};
using TTagTable = QList<TTag>;

struct TTAGS
{
    int MaxNumber = 0;
    TTagTable Tags;
};

// One line of a type catalogue: the key and its text.
struct TType
{
    int Code = 0;
    QString Text;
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
};

struct TLink : TListSection, TPortDriver
{
};

struct TExport : TListSection
{
    int Link1 = 0;
    int Link2 = 0;
};

// The commands a GPRS connection service runs to go on line and off.
struct TGPRS
{
    QStringList OnScenarios;
    QStringList OffScenarios;
};

struct TService : TListSection, TGPRS
{
};

// The folders the links fetch and send whole.
extern QList<int> ConfigFolderCodes;
extern TTAGS ZRVTags;
extern TLinkTypes LinkTypes;
extern THWTypes HWTypes;
extern QList<TLink> Links;
extern TExportTypes ExportTypes;
extern QList<TExport> Exports;
extern TServiceTypes ServiceTypes;
extern QList<TService> Services;
