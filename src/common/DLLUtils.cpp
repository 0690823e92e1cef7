/*
 * Maps a library name to one file path, loads that file through QLibrary and keeps libraries in a
 * process-wide list under the name asked for. GetDllProcAddress goes through LoadDllOnce, which
 * searches the list before it calls LoadDll. The list and the folder override are shared without a
 * lock, so callers on several threads must take turns.
 */
#include "DLLUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <memory>
#include <utility>
#include <vector>

namespace {

// Empty: the executable's folder.
QString& installFolderOverride()
{
    static QString folder;
    return folder;
}

// The library sits behind a pointer so that the handle given out by LoadDllOnce stays valid when
// the vector grows and moves its entries.
struct TCachedDll
{
    QString Name;
    std::unique_ptr<QLibrary> Library;
};

std::vector<TCachedDll>& dllCache()
{
    static std::vector<TCachedDll> cache;
    return cache;
}

QString withSlash(const QString& folder)
{
    const QString path = QDir::fromNativeSeparators(folder);
    return path.endsWith(u'/') ? path : path + u'/';
}

} // namespace

QString InstallFolder()
{
    if (!installFolderOverride().isEmpty())
        return installFolderOverride();
    if (!QCoreApplication::instance())
        return {};
    return QCoreApplication::applicationDirPath() + u'/';
}

QString DllFilePath(const QString& name)
{
    if (name.isEmpty() || name.contains(QChar(0)))
        return {};
    if (QDir::isAbsolutePath(name))
        return QDir::cleanPath(name);
    // Absolute paths have returned above, so a separator here means a relative path.
    if (name.contains(u'/') || name.contains(u'\\'))
        return {};
    const QString folder = InstallFolder();
    if (folder.isEmpty())
        return {};
    return folder + QStringLiteral("lib") + name + QStringLiteral(".so");
}

std::unique_ptr<QLibrary> LoadDll(const QString& name)
{
    const QString file = DllFilePath(name);
    // QLibrary would try other file names and the search path for a file
    // that is not there.
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return nullptr;
    auto library = std::make_unique<QLibrary>(file);
    if (!library->load())
        return nullptr;
    return library;
}

TDllHandle LoadDllOnce(const QString& name)
{
    auto& cache = dllCache();
    for (const TCachedDll& dll : cache) {
        if (dll.Name == name)
            return dll.Library.get();
    }
    std::unique_ptr<QLibrary> library = LoadDll(name);
    if (!library)
        return nullptr;
    cache.push_back({name, std::move(library)});
    return cache.back().Library.get();
}

QFunctionPointer GetDllProcAddress(const QString& name, const char* procName)
{
    TDllHandle dll = LoadDllOnce(name);
    return dll ? dll->resolve(procName) : nullptr;
}

void FreeAllDlls()
{
    auto& cache = dllCache();
    for (TCachedDll& dll : cache) {
        if (!dll.Library->unload())
            break;
    }
    // Destroying a QLibrary does not unload it: libraries after the one that stopped the loop stay
    // in memory, but handles given out earlier are dangling from here on.
    cache.clear();
}

TScopedInstallFolder::TScopedInstallFolder(const QString& folder)
    : m_guard(installFolderOverride(), withSlash(folder))
{
}
