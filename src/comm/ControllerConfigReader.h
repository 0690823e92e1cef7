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

// Tags, links, devices, services (gsmconnect.ini for firmware 2.0, else the
// service list) and exports from the mirror, in that order. All or nothing: on
// a failed step every record is put back as it was before the call and the
// result is kConfigRecordsFailed, with the reason in *error when given.
int ReadControllerConfiguration(QString* error = nullptr);

// The head of the entry index (from 0) from a section of a list file; false
// when the file is missing, the index negative, the section name empty, no
// entry given or a value cannot be read.
bool ReadCatalogEntry(const QString& fileName, int index, const QString& section, TListSection* entry);
// The link catalogues, list.ini and each link's port driver into LinkTypes,
// HWTypes and Links. Raises for a catalogue key that is not an integer or a
// link name that is not a plain file name.
void ReadLinks();
// The device catalogue, list.ini and each device's own settings into
// DevTypes and Devices: a telemechanics module with its slots and impulse
// limits (from sub controltu.ini), the controller's discrete inputs, or a
// meter. Raises as ReadLinks, and for a signal of a discrete-output slot
// whose name has fewer than four "$" parts.
void ReadDevices();
// Kind, Channels and Code of the slot from its Define.
void ApplyModelTable(TModule& module);
// The pin (1..32) of a slot signal that carries impulse limits: a "DO" pin;
// 0 for any other signal. Raises as ZRVPinTagType.
int ZRVImpulsePin(const QString& name);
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
