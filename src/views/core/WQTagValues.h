#pragma once

#include "WQDataList.h"

#include <QString>
#include <QtGlobal>

#include <array>

struct TWQTagInfo;

// How a signal's value reads: its text and a state that views paint.

enum TTagValueState : int
{
    kTagStateNormal = 0,
    kTagStateWarning = 1,
    kTagStateAlarm = 2,
    kTagStateNoData = 3,
};

struct TRGBColor
{
    quint8 Red = 0;
    quint8 Green = 0;
    quint8 Blue = 0;
    friend constexpr bool operator==(TRGBColor, TRGBColor) = default;
};

// The colours of states 1, 2 and 3. The warning colour is also the one
// highlight of the program's grids (an invalid value, a missing file).
inline constexpr std::array<TRGBColor, 3> TagStateColors{{{255, 255, 128}, {249, 106, 77}, {200, 200, 200}}};

// The colour of state 1, 2 or 3; the default for any other state.
TRGBColor GetTagStateColor(int state, TRGBColor defaultColor);

// A value formatter: the text and state of an item's value.
using TTagItemFormatter = void (*)(const TWQDataItem& item, int& state, QString& text);

// The formatters of the value names and signal kinds; each may be called on
// its own. Where a value has no text, the text is the number in the extended
// mode (ExclusiveMode) and "?" otherwise.
void FormatRegistrationState(const TWQDataItem& item, int& state, QString& text);
void FormatSignalLevel(const TWQDataItem& item, int& state, QString& text);
void FormatImsi(const TWQDataItem& item, int& state, QString& text);
void FormatTimeSourceError(const TWQDataItem& item, int& state, QString& text);
void FormatEmptyValue(const TWQDataItem& item, int& state, QString& text);
void FormatSimNumber(const TWQDataItem& item, int& state, QString& text);
void FormatOffOnDotted(const TWQDataItem& item, int& state, QString& text);
void FormatTuMode(const TWQDataItem& item, int& state, QString& text);
void FormatLowNormal(const TWQDataItem& item, int& state, QString& text);
void FormatConnectedState(const TWQDataItem& item, int& state, QString& text);
void FormatNoYesAlarm(const TWQDataItem& item, int& state, QString& text);
void FormatForbiddenAllowed(const TWQDataItem& item, int& state, QString& text);
void FormatNoYes(const TWQDataItem& item, int& state, QString& text);
void FormatTagBankMode(const TWQDataItem& item, int& state, QString& text);
void FormatOnOffCommandValue(const TWQDataItem& item, int& state, QString& text);
void FormatTuStateValue(const TWQDataItem& item, int& state, QString& text);
void FormatSetpointState(const TWQDataItem& item, int& state, QString& text);
void FormatOnOffValue(const TWQDataItem& item, int& state, QString& text);
void FormatSensorStatus(const TWQDataItem& item, int& state, QString& text);

// The formatter of a signal by its group, type and value name; null when its
// values read as bare numbers.
TTagItemFormatter ChooseTagValueFormatter(const TWQTagInfo& record);
// Fills the record's formatter slot (which formats a bare number) with the
// chosen formatter, or empties it.
void AssignTagValueFormatterByTables(TWQTagInfo& record);

// The text of a signal's value: events by their code, others through the
// signal's formatter, else the number (state 0).
void FormatTagValue(const TWQTagInfo& record, const TWQDataItem& item, int& state, QString& text);
// FormatTagValue of an item whose Value and Value2 are the number.
void FormatTagNumber(const TWQTagInfo& record, int& state, QString& text, double number);

// Events of EV signals (codes in hexadecimal in the list file).
void FormatEventCode(qint32 code, int& state, QString& text);
void FormatEventValue(const TWQDataItem& item, int& state, QString& text);
// Events of EVD signals (codes in decimal).
void FormatEventDCode(qint32 code, int& state, QString& text);
void FormatEventDValue(const TWQDataItem& item, int& state, QString& text);

// The list file's description of a value name: true with the description
// and unit, and the power of ten when the unit is not empty.
bool LookupTagDescriptionInList(const QString& valueName, QString& description, QString& unit, int& power);

// A description from the list file without its state mark: a leading "!"
// gives state 1, "*" state 2.
QString StripStatusMark(const QString& description, int& state);

// At most three decimals, rounded half away from zero, no trailing zeros,
// with the display separator ("0.5", "12", "0").
QString FloatToText3(double value);

// Installs the list file's descriptions and the formatter choice into the
// signal descriptions' hooks; called once at start.
void InstallTagValueHooks();
