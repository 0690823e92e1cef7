#pragma once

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
