#pragma once

#include <QByteArrayView>
#include <QString>

// The local copy of a controller file: what a load fetched and a save sends,
// removed when its object goes. Its durable place is the controller (or the
// packed local configuration), never this copy: the next load fetches the file
// anew.
//
// Writes the copy whole and replaces the old one in one rename, so a reader
// finds the old copy or the new one, never a part. It is not flushed to the
// disk: a flush per file would cost a disk round for each of thousands of
// files at a save (and make the removal of each copy a disk round too), for a
// file that no restart reads. The folder must exist. False when the copy
// cannot be written; the old copy then stays as it was.
bool StoreLocalCopy(const QString& fileName, QByteArrayView bytes);

// Removes the copy if it is there. The file system is asked directly, with no
// file object built and no look before: a large configuration frees thousands
// of copies at once, and a copy never made is simply not there. Within a
// TLocalCopyRemovals scope of this thread the removal is only noted.
void RemoveLocalCopy(const QString& fileName);

// Freeing a whole configuration: the copies its objects leave are removed by
// a background thread once the scope ends, so that closing a configuration
// of thousands of files does not wait for the file system to drop each one
// (on a disk that is most of the freeing). Nested scopes join the outer one.
class TLocalCopyRemovals
{
public:
    TLocalCopyRemovals();
    ~TLocalCopyRemovals();
    TLocalCopyRemovals(const TLocalCopyRemovals&) = delete;
    TLocalCopyRemovals& operator=(const TLocalCopyRemovals&) = delete;

private:
    bool m_outer;
};

// Returns once every removal noted so far is done: whatever is about to write
// a local copy calls it first, so that a removal left from a freed
// configuration never takes the new copy of the same file.
void AwaitLocalCopyRemovals();
