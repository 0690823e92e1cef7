#pragma once

#include "DateUtils.h"
#include "IEC104Apci.h"
#include "IECAsduTypes.h"
#include "TCSystem.h"

#include <QString>

#include <map>
#include <optional>

// What the current-data view makes of the IEC 104 master's elements and
// frames, and the texts and files of its telecontrol.

// One element as the view shows it.
struct TIecReading
{
    double Value = 0;
    // 0 for the kinds without a time tag.
    TDateTime Time;
    QString Quality;
};

// Elements timed at or before this moment (01.01.2002) are stale: a station
// that lost its clock sends them, and they must not overwrite a live value.
constexpr double kIecOldestTime = 37257;

// False for the kinds the view does not show (scaled, normalized, private)
// and for stale elements.
bool DecodeIecElement(const TIECDataItem& item, TIecReading& reading);
// "ОК", or the names of the set bits each followed by a blank.
QString IecQualityText(TIECQuality quality);
QString IecCounterQualityText(TIECCounterFlags flags);

// The addresses of an export's signal map (INI text): every key of "Tags"
// is a signal number, and its key in "Address" its information object
// address; numbers without an address of 0 or more are left out. By
// address; a later signal of the same address wins.
std::map<int, qint32> IecMapAddresses(const QString& mapText);

// The port journal's line of one frame: "IEC-RX:  " (direction 0) or
// "IEC-TX:  " and the frame's description.
QString IecPacketTraceText(const TIEC104APCIInfo& apci, int direction);

// The controller file of a command for the signal: "/tmp/file_tag/" with the
// full name's "/" and "\" made "-", and ".ini". None for a name holding a
// control character, which no signal name the controller writes has.
std::optional<QString> TagNameToFileName(const QString& fullName);
// The command file's lines (CR LF): the signal's folder part followed by
// "CMD" is the command signal, value0 the value to set.
QString CommandFileText(const QString& fullName, const QString& value0);
// The entered value of an analog command as the file carries it (a number
// written with "."); none for a text that is no number.
std::optional<QString> AnalogCommandValue(const QString& text);

// What a telecommand's outcome shows: nothing for the states that only
// pass; an empty text means no box.
struct TIecCommandNotice
{
    QString Text;
    int Flags = 0;
};
// signal: the device caption, "." and the signal's description;
// enableSignal: the command was the one that allows telecontrol.
TIecCommandNotice IecCommandStateNotice(TTCState state, const QString& signal, bool enableSignal);
// The error text of a SendCommand result other than 0.
QString SendCommandErrorText(int result);
