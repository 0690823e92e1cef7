#pragma once

#include <QChar>
#include <QString>

// The program's one float-to-text format, used by files and by the display:
// at most 15 significant digits, no trailing zeros, fixed notation unless the
// fixed form would need more than 15 digits before the point or the value is
// below 0.0001 in magnitude ("1E20", "1.5E-5", "0.0001", "0.00015").
// Not-a-number and infinities give "NAN", "INF" and "-INF".
QString FloatToStrGeneral(double value, QChar decimalSeparator = u'.');
// The significant digits FloatToStrGeneral writes at most.
constexpr int kFloatTextDigits = 15;
// The finite value rounded to kFloatTextDigits significant digits in
// scientific notation ("-1.5e+05", trailing zeros possible) written to the
// text, which has room for 32 characters; the end of what was written.
char* ScientificDigits(double value, char* text);
// True when the value is the double nearest to a decimal of at most
// kFloatTextDigits digits ("0.5", "1200"), which FloatToStrGeneral writes and
// which reads back as the value; found without a text. False also for some
// such values.
bool IsShortDecimal(double value);

// The decimal separator of every number the user sees. Files always hold "."
// and every reader accepts either; the main window sets this to ",".
extern QChar DisplayDecimalSeparator;

// FloatToStrGeneral with the display separator.
QString FloatToDisplayText(double value);
