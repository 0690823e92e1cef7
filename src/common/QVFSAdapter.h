#pragma once

#include "FSFileList.h"

#include <QString>

#include <map>
#include <memory>

// A controller path in the one form the cache keys on: trimmed, "/" as the
// separator, with a leading and a trailing "/" ("" gives "/", "usr\moravel"
// gives "/usr/moravel/").
QString NormalizeQVPath(const QString& path);

// The controller's file system, listed through MainFormProtocol->GetFileList.
// Every listing costs a round trip over a slow link, so each folder's listing
// is kept for ten minutes unless a refresh or ResetCache drops it earlier.
// Failures of the listing pass on as the facade's exceptions.
class TQVFSAdapter final : public IFSAdapter
{
public:
    // The cached listing of the folder, fetched when missing, forced or ten
    // minutes old; null when the controller refused to list it. The list
    // stays the adapter's and lives until the cache drops it.
    TFileList* GetDirList(const QString& path, bool force);

    bool ListDirectory(const QString& path, TFileList& list, bool refresh) override;
    void ResetCache(const QString& path) override;

    // Looks the entry up in its folder's listing and copies it into info when
    // given. A path ending in "/" names no entry and gives false unlisted.
    // With tolerateMissing a folder missing on the controller gives false
    // instead of EVX730FileNotExistsExcetion.
    bool GetFileInfo(const QString& path, TFileInfo* info, bool tolerateMissing);
    bool FileExists(const QString& path, bool tolerateMissing);
    // One trailing "/" is dropped, so "/usr/moravel/" is looked up as the
    // folder entry "moravel" of "/usr/".
    bool DirectoryExists(const QString& path, bool tolerateMissing);

private:
    struct TCacheEntry
    {
        std::unique_ptr<TFileList> List;
        qint64 FetchTick = 0;
    };

    // Keyed by the normalised path, compared case-sensitively: the
    // controller's names are, and "/a/X/" is another folder than "/a/x/".
    std::map<QString, TCacheEntry> m_cache;
};
