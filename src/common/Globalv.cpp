/*
 * Gives the shared globals their storage and starting values: null pointers, modes off, zero
 * waits.
 */
#include "Globalv.h"

IMainFormUI* MainFormUI = nullptr;
IMainFormProtocol* MainFormProtocol = nullptr;
TV730Config* CurrentConfig = nullptr;
bool ExclusiveMode = false;
bool LocalConfigMode = false;
QString CurrentControllerName;
TSelectedState SelectedState;
int ModemWaitDepth = 0;
