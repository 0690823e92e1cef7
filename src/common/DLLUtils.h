#pragma once

#include "GlobalGuard.h"

#include <QLibrary>
#include <QString>

#include <memory>

// Optional outside libraries (the subscriber client, the diagnostics tools,
// plug-ins) loaded at run time. A library may be missing on the user's
// computer: every routine here then answers nothing and the program carries
// on without it.
//
// Where a library is looked for:
// - a name without a folder ("MorClient") only in the installation folder, as
//   the shared object file QLibrary makes of the name (libMorClient.so) -
//   never on the system search path, in the current folder or in the
//   per-user program folder, so that nobody can plant a library there;
// - an absolute path (a plug-in its host found) as given;
// - a relative path with a folder counts as absent.

using TDllHandle = QLibrary*;

// The folder of the program's own files: the executable's folder (empty
// without an application object). Tests move it with TScopedInstallFolder.
QString InstallFolder();

// The file a library name stands for, or empty when the name may not be
// loaded (see above). It need not exist.
QString DllFilePath(const QString& name);

// The library loaded now, outside the cache, or null when it cannot be
// loaded. Its owner unloads it.
std::unique_ptr<QLibrary> LoadDll(const QString& name);

// The handle of the library loaded earlier under exactly this name (case
// and spelling count), else the library loaded now and cached. A failed load
// is not remembered: the next call tries again. Null when it cannot be
// loaded. The handle stays the cache's until FreeAllDlls.
TDllHandle LoadDllOnce(const QString& name);

// LoadDllOnce, then the named export; null when either is missing.
QFunctionPointer GetDllProcAddress(const QString& name, const char* procName);

// At program exit: unloads the cached libraries in load order, stopping at
// the first that will not unload, and empties the cache.
void FreeAllDlls();

// Points InstallFolder at another folder for its lifetime (tests).
class TScopedInstallFolder
{
public:
    explicit TScopedInstallFolder(const QString& folder);

private:
    TScopedGlobal<QString> m_guard;
};
