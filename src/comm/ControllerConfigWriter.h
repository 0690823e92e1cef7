#pragma once

#include "ControllerConfigRecords.h"

#include <QString>

class TProfileIniFile;

// Writes the flat configuration records back into the local mirror before a
// configuration is sent. Each routine prepares every file it changes in
// memory and writes them only when all are ready, each file whole or not at
// all: a name that would leave its folder or a value that would read back as
// another line raises before anything is written.

// Links, devices, the services' scenarios (gsmconnect.ini for firmware 2.0)
// and tags.ini, in that order; 0, or kConfigRecordsFailed with the reason in
// *error when given. On failure no file is written and the records stay as
// they were.
int WriteControllerConfiguration(QString* error = nullptr);
// list.ini and each link's own file made anew, with the keys of its type.
void WriteLinks();
// list.ini made anew; the settings of telemechanics modules (with controltu.ini),
// the controller's discrete inputs and meters (with depends.ini) written into
// their files. Slot states are taken back from the files; slot signal states
// go into ZRVTags.
void WriteDevices();
// The on and off scenarios of the first service into gsmconnect.ini.
void WriteGprsConnectScenarios();
// The on and off scenarios of every GPRS service into its own file.
void WriteServiceScenarios();
// [Tags] and then [Tagsoff] written anew from ZRVTags, a line for every tag
// in list order.
void SaveZRVTags(TProfileIniFile& ini);
