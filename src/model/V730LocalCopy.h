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
// of copies at once, and a copy never made is simply not there.
void RemoveLocalCopy(const QString& fileName);
