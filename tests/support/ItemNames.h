#pragma once

#include <QStringList>

// The names of a list's items in order: of a signal set, a property list or a
// node list, anything with GetCount() and GetItem(i)->Name().
template <class TList>
QStringList ItemNames(TList& list)
{
    QStringList names;
    for (int i = 0; i < list.GetCount(); ++i)
        names << list.GetItem(i)->Name();
    return names;
}
