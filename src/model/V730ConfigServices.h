#pragma once

#include <QString>

class TV730Config;

// Services of the configuration root that windows share, kept beside its
// class.

// The one writer of the command folder's console file: the command, CR LF
// and "END;" as its whole content. True when the file reached the
// controller.
bool WriteConsoleCommand(TV730Config& config, const QString& command);

// How many times the configuration was reset: an object of the model read
// before the last reset is freed, so a listener compares the count it saw.
quint64 ConfigResetCount(const TV730Config& config);
// Called by TV730Config::Reset.
void NoteConfigReset(const TV730Config& config);
