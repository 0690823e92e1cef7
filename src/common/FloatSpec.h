#pragma once

#include <QChar>
#include <QString>

// The program's one float-to-text format, used by files and by the display:
// at most 15 significant digits, no trailing zeros, fixed notation unless the
// fixed form would need more than 15 digits before the point or the value is
// below 0.0001 in magnitude ("1E20", "1.5E-5", "0.0001", "0.00015").
// Not-a-number and infinities give "NAN", "INF" and "-INF".
QString FloatToStrGeneral(double value, QChar decimalSeparator = u'.');

// The decimal separator of every number the user sees. Files always hold "."
// and every reader accepts either; the main window sets this to ",".
extern QChar DisplayDecimalSeparator;

// FloatToStrGeneral with the display separator.
QString FloatToDisplayText(double value);
