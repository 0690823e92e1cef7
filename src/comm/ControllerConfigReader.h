#pragma once

#include "ControllerConfigRecords.h"

#include <QString>

class TProfileIniFile;

// Reads the flat configuration records from the local mirror. Results are 0 or
// kConfigRecordsFailed, which the links pass on.

constexpr int kConfigRecordsFailed = 246;

// "V730/primary.ini" in the program folder into Primary; 0 when the three
// folders are set. Always sets VersionNumber and ConfigFolderCodes.
int ReadPrimaryIni();
// major * 10 + minor for a four-part version longer than six characters, else 0.
int VersionNumber(const QString& version);

// The head of the entry index (from 0) from a section of a list file; false
// when the file is missing, the index negative, the section name empty, no
// entry given or a value cannot be read.
bool ReadCatalogEntry(const QString& fileName, int index, const QString& section, TListSection* entry);
// The link catalogues, list.ini and each link's port driver into LinkTypes,
// HWTypes and Links. Raises for a catalogue key that is not an integer or a
// link name that is not a plain file name.
void ReadLinks();
// Firmware 2.0 keeps one GPRS service in gsmconnect.ini: Services becomes
// that one entry with its scenarios.
void ReadGprsConnectScenarios();
// Later firmware: the service catalogue and list.ini into ServiceTypes and
// Services, with the scenarios of every GPRS service (type 4).
void ReadServices();
// The on and off scenarios from the service's own file.
void ReadServiceScenarios(TService& service);
// The export catalogue, list.ini and the interface converters' links into
// ExportTypes and Exports; raises as ReadLinks.
void ReadExports();

// Section [Tags] (enabled) then [Tagsoff] (disabled) into ZRVTags. Raises
// EConvertError for a line whose number is not an integer.
void LoadZRVTags(const TProfileIniFile& ini);

enum class TTagOwner
{
    ControllerPin,
    ModuleSlot,
};
// The tags of ZRVTags of one controller pin or module slot, in list order.
TTagTable SelectSlotTags(int moduleNumber, int number, TTagOwner owner);
// Set Enabled of every tag of ZRVTags with the number; whether one was found.
bool SetTagEnabled(int number);
bool SetTagDisabled(int number);
void ApplyTag(const TTag& tag);
void ApplyTagTable(const TTagTable& tags);

// Text parts of signal names and controller paths.
int CountDelimitedParts(const QString& text, QChar delimiter);
// Parts first .. first + count - 1 (from 0) joined by the delimiter; "" for a
// text without parts. Raises EVX730Excetion when a part is missing.
QString CopyDelimitedParts(const QString& text, QChar delimiter, int first, int count);
// "DO" for zrv$1\slot$2\pin$5\DO.
QString ZRVPinTagType(const QString& name);
QString ExtractUnixFileName(const QString& path);
