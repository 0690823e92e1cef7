#pragma once

#include <QtGlobal>

// The binding to the outside subscriber-client library (MorClient), which
// keeps the modem subscribers a dial-up channel registers. The library is
// loaded from the installation folder at the first call, with a handle of
// its own (not the shared library cache); a failed load is tried again at
// the next call. Every call answers kMorClientMissing when the library or
// its export is missing.

constexpr int kMorClientMissing = -100;

int MorClientDeleteAbonent(qint32 first, qint32 second);
int MorClientDeleteAllAbonents();
int MorClientCloseComPorts();

// Unloads the library when it was loaded (program exit; tests).
void UnloadMorClient();
