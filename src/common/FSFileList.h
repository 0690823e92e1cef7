#pragma once

#include "DateUtils.h"
#include "SortedUtilsUnit.h"

#include <QString>

class QFileInfo;

// One directory entry, wherever it was listed (local disk or controller), and
// the list of such entries in name order.

// The Windows file attribute bits that entries carry and show as letters.
constexpr quint32 kFileAttributeReadOnly = 0x1;
constexpr quint32 kFileAttributeHidden = 0x2;
constexpr quint32 kFileAttributeSystem = 0x4;
constexpr quint32 kFileAttributeDirectory = 0x10;
constexpr quint32 kFileAttributeArchive = 0x20;
constexpr quint32 kFileAttributeTemporary = 0x100;
constexpr quint32 kFileAttributeReparsePoint = 0x400;
constexpr quint32 kFileAttributeCompressed = 0x800;

struct TFileInfo
{
    QString Name;            // entry name; "X:" for a drive entry
    QString Description;     // drive entries only: volume label or network name
    TDateTime CreationTime;  // local time
    TDateTime LastAccessTime;
    TDateTime LastWriteTime; // 0 when the source gives none
    qint64 Size = 0;
    // Windows attributes; a drive entry holds (drive type + 1) in the top four
    // bits (DriveEntryAttributes), which no file attribute uses.
    quint32 Attributes = 0;
    QString AttrText;        // FileAttributesToText(Attributes)
};

// The letters of the set attributes, always in this order: R read-only,
// H hidden, S system, A archive, C compressed, T temporary, L reparse point.
QString FileAttributesToText(quint32 attributes);

// The record of a local directory entry: its Windows attributes as Linux
// shows them (directory, read-only, hidden dot name, symbolic link as reparse
// point) and its times as local wall-clock times.
TFileInfo* LocalFileInfo(const QFileInfo& entry);

// The Windows drive types that drive entries carry.
constexpr quint32 kDriveTypeRemovable = 2;
constexpr quint32 kDriveTypeFixed = 3;
constexpr quint32 kDriveTypeRemote = 4;
constexpr quint32 kDriveTypeCdRom = 5;

constexpr quint32 DriveEntryAttributes(quint32 driveType)
{
    return (driveType + 1) << 28;
}
bool FileInfoIsDrive(const TFileInfo& info);
// A drive entry, or an entry with the directory attribute.
bool FileInfoIsFolder(const TFileInfo& info);

// The order of entry names: case-sensitive, by the Windows-1251 byte of each
// character as the controller's names have always been ordered ("B" before
// "a", "Ё" before "А"). A character without such a byte sorts after every one
// that has one, so distinct names never compare equal.
int CompareFileNames(const QString& a, const QString& b);

// Entries sorted by name (CompareFileNames). A list made to own its records
// frees them when they are removed, cleared or when the list goes.
class TFileList
{
public:
    explicit TFileList(bool ownsRecords);
    TFileList(const TFileList&) = delete;
    TFileList& operator=(const TFileList&) = delete;

    bool OwnsRecords() const { return m_ownsRecords; }

    // Inserts the record in name order; an owning list takes it over.
    void Add(TFileInfo* record);
    // Inserts a copy made on the heap; for owning lists only.
    TFileInfo* AddCopy(const TFileInfo& record);
    // Adds a copy of every record of the other list.
    void AddCopies(const TFileList& other);
    // Removes the record (by identity), freeing it when owned; false when it
    // is not in the list.
    bool Remove(TFileInfo* record);
    void Clear();

    // The first record with exactly that name (case-sensitive), or null.
    TFileInfo* FindByName(const QString& name);

    int GetCount() const { return m_list.GetCount(); }
    TFileInfo* GetItem(int position) const { return m_list.GetItem(position); }

private:
    bool m_ownsRecords;
    TFileInfo m_search;
    TSortedList<TFileInfo> m_list;
};

// What a file panel lists through, without knowing whether the folder lies on
// the local disk or on the controller. Shared through std::shared_ptr.
class IFSAdapter
{
public:
    virtual ~IFSAdapter() = default;

    // Adds a record for every entry of the folder to the list (which must own
    // its records); true on success. A caching adapter reads the folder again
    // when refresh is set.
    virtual bool ListDirectory(const QString& path, TFileList& list, bool refresh) = 0;
    // Forgets the cached listing of the folder, or of every folder for "*".
    virtual void ResetCache(const QString& path) = 0;
};
