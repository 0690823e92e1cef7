#pragma once

#include <QList>
#include <QString>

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

// The folders the links fetch and send whole.
extern QList<int> ConfigFolderCodes;
extern TTAGS ZRVTags;
