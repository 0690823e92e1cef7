#pragma once

#include <QString>
#include <QStringList>

// The program folder and the local folders below it. Every path ends in "/".
// Nothing here creates a folder: each writer creates the folders of the path it
// writes.

// The folder of the program's own data: the folder of the executable, unless
// the environment variable OPERVX730_HOME or the option --home names another,
// or the executable's folder is not writable (then the per-user data folder).
QString ExeFolder();
// Takes --home <folder> or --home=<folder> from the command line, if given.
void InitExeFolder(const QStringList& arguments);

QString ConfigFolder();      // ExeFolder + "V730Config/"
QString DeviceFolder();      // ConfigFolder + "Device/"
QString DeviceCfgFolder();   // DeviceFolder + "CFG/"
QString RegistryFolder();    // ConfigFolder + "Registry/"
QString UpdateFolder();      // ConfigFolder + "Update/"
QString ControllersIniFile();// ExeFolder + "VX730Controllers.ini"
QString SettingsFileName();  // ExeFolder + "V730Config.ini", the program's settings

// The V730Config folder whose Local/ holds the installation data (type
// descriptions, templates, tag models): ConfigFolder when it has Local/, else
// the one beside the executable. The program folder is the per-user data
// folder when the executable's folder is not writable, and the installation
// data stays beside the executable.
QString InstallConfigFolder();

// Points ExeFolder at another folder for its lifetime (tests).
class TScopedExeFolder
{
public:
    explicit TScopedExeFolder(const QString& folder);
    ~TScopedExeFolder();
    TScopedExeFolder(const TScopedExeFolder&) = delete;
    TScopedExeFolder& operator=(const TScopedExeFolder&) = delete;

private:
    QString m_saved;
};
