#pragma once

#include "FSFileList.h"
#include "V730Exception.h"

#include <QStringList>

#include <map>
#include <vector>

// A file system in memory behind the file panels: folders by their panel
// path, each with its entries, and listings that fail on demand (by
// exception or by answering false). Every request is logged as
// "<path>" or "<path> refresh".
class TFakeFSAdapter final : public IFSAdapter
{
public:
    std::map<QString, std::vector<TFileInfo>> Folders;
    int FailNext = 0;            // listings that fail before one succeeds again
    bool FailByException = true; // else the listing answers false
    QStringList Requests;

    bool ListDirectory(const QString& path, TFileList& list, bool refresh) override
    {
        Requests.append(refresh ? path + QStringLiteral(" refresh") : path);
        if (FailNext > 0) {
            --FailNext;
            if (FailByException)
                throw EVX730Excetion(QStringLiteral("Нет связи с контроллером"));
            return false;
        }
        const auto folder = Folders.find(path);
        if (folder == Folders.end())
            return false;
        for (const TFileInfo& entry : folder->second)
            list.AddCopy(entry);
        return true;
    }
    void ResetCache(const QString&) override {}

    static TFileInfo File(const QString& name, qint64 size = 0, TDateTime written = TDateTime())
    {
        TFileInfo info;
        info.Name = name;
        info.Size = size;
        info.LastWriteTime = written;
        info.Attributes = kFileAttributeArchive;
        info.AttrText = FileAttributesToText(info.Attributes);
        return info;
    }
    static TFileInfo Folder(const QString& name)
    {
        TFileInfo info;
        info.Name = name;
        info.Attributes = kFileAttributeDirectory;
        info.AttrText = FileAttributesToText(info.Attributes);
        return info;
    }
    static TFileInfo Drive(const QString& name, quint32 driveType, const QString& description = {})
    {
        TFileInfo info;
        info.Name = name;
        info.Description = description;
        info.Attributes = DriveEntryAttributes(driveType);
        return info;
    }
};
