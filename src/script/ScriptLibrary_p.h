#pragma once

// Internal: the units the engine brings along.

#include "ScriptEngine.h"

// TObject and Exception, declared into the system table.
TScriptUnit SystemClassesUnit();
TScriptUnit StringFunctionsUnit();
TScriptUnit ClassesUnit();
