/*
 * Defines the program-wide configuration records once; they hold defaults until the reader fills
 * them.
 */
#include "ControllerConfigRecords.h"

TPrimary Primary;
QList<int> ConfigFolderCodes;
TTAGS ZRVTags;
TLinkTypes LinkTypes;
THWTypes HWTypes;
QList<TLink> Links;
TDevTypes DevTypes;
QList<TDevice> Devices;
TExportTypes ExportTypes;
QList<TExport> Exports;
TServiceTypes ServiceTypes;
QList<TService> Services;
