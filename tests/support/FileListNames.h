#pragma once

#include "FSFileList.h"

#include <QStringList>

// The names of a file list's records in its order, for comparing a listing
// with the expected one in a single check.
inline QStringList FileListNames(const TFileList& list)
{
    QStringList names;
    for (int i = 0; i < list.GetCount(); ++i)
        names.append(list.GetItem(i)->Name);
    return names;
}
