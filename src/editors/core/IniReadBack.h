#pragma once

#include <QString>
#include <QStringView>

// A map value as it reads back once saved. A value with a blank, tab or ";"
// is written in quotes, and a reading trims control characters and blanks
// inside them; any other value is written bare, and normalising on loading
// trims what QString counts as space (a no-break space too) where the INI
// class trims only control characters: such a value loses both at its ends.
// Maps read their values through this so that a saved map saves again the
// same.
QString IniValueAsReadBack(QStringView value);
