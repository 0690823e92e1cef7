/*
 * Answers questions about controller files from cached folder listings. FileExists and
 * DirectoryExists go through GetFileInfo, which splits a path into folder and name and searches
 * the listing from GetDirList; ListDirectory uses the same cache. GetDirList asks MainFormProtocol
 * on a miss, so that pointer must be set before the first lookup.
 */
#include "QVFSAdapter.h"

#include "DateUtils.h"
#include "Global.h"
#include "Globalv.h"
#include "V730Exception.h"

namespace {

// A listing older than this is fetched again.
constexpr qint64 kListingLifetimeMs = 600000;

} // namespace

QString NormalizeQVPath(const QString& path)
{
    QString result = path.trimmed();
    result.replace(u'\\', u'/');
    if (!result.startsWith(u'/'))
        result.prepend(u'/');
    // Backslashes are already turned here, so "usr\" gets no second separator, and for an empty
    // path the "/" just prepended serves as both.
    if (!result.endsWith(u'/'))
        result.append(u'/');
    return result;
}

TFileList* TQVFSAdapter::GetDirList(const QString& path, bool force)
{
    const QString folder = NormalizeQVPath(path);
    TCacheEntry& entry = m_cache[folder];
    // The old list goes before the new request, so a failed refresh leaves no stale listing
    // behind. Pointers returned earlier for this folder die here.
    if (entry.List && (force || TicksSince(entry.FetchTick) >= kListingLifetimeMs))
        entry.List.reset();
    if (!entry.List) {
        Q_ASSERT(MainFormProtocol);
        auto list = std::make_unique<TFileList>(true);
        // A refusal leaves List null, so it is not cached and the next call asks the controller
        // again.
        if (MainFormProtocol->GetFileList(folder, *list, false))
            entry.List = std::move(list);
        entry.FetchTick = SystemTickCount();
    }
    return entry.List.get();
}

bool TQVFSAdapter::ListDirectory(const QString& path, TFileList& list, bool refresh)
{
    const TFileList* listing = GetDirList(path, refresh);
    if (!listing)
        return false;
    list.AddCopies(*listing);
    return true;
}

// Drops the one folder, not those below it; "*" drops everything. Pointers from GetDirList to a
// dropped listing become invalid.
void TQVFSAdapter::ResetCache(const QString& path)
{
    if (path == QStringLiteral("*"))
        m_cache.clear();
    else
        m_cache.erase(NormalizeQVPath(path));
}

bool TQVFSAdapter::GetFileInfo(const QString& path, TFileInfo* info, bool tolerateMissing)
{
    QString controllerPath = path;
    controllerPath.replace(u'\\', u'/');
    const qsizetype slash = controllerPath.lastIndexOf(u'/');
    const QString name = controllerPath.mid(slash + 1);
    if (name.isEmpty())
        return false;

    TFileList* listing = nullptr;
    try {
        // "/usr/a.ini" looks for "a.ini" in "/usr/"; a path without a separator is looked up in
        // the root. The listing is not forced, so a recent change on the controller may not show
        // yet.
        listing = GetDirList(controllerPath.left(slash + 1), false);
    } catch (const EVX730FileNotExistsExcetion&) {
        if (!tolerateMissing)
            throw;
        return false;
    }
    const TFileInfo* found = listing ? listing->FindByName(name) : nullptr;
    if (found && info)
        *info = *found;
    return found != nullptr;
}

bool TQVFSAdapter::FileExists(const QString& path, bool tolerateMissing)
{
    return GetFileInfo(path, nullptr, tolerateMissing);
}

bool TQVFSAdapter::DirectoryExists(const QString& path, bool tolerateMissing)
{
    QString folder = path;
    if (folder.endsWith(u'/'))
        folder.chop(1);
    TFileInfo info;
    // The entry must also be a folder: a file of that name gives false.
    return GetFileInfo(folder, &info, tolerateMissing) && FileInfoIsFolder(info);
}
