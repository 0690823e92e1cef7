#pragma once

#include "V730Nodes.h"

// A list that belongs to a subsystem and keeps its entries as sections of
// the subsystem's own file (users, processes, rules). The entries have no
// file of their own, so a change of one is a change of the list.
class TV730EntryList : public TV730NodeDynList
{
    V730_OBJECT_CLASS(TV730EntryList, TV730NodeDynList)

public:
    using TV730NodeDynList::TV730NodeDynList;

protected:
    void DoItemChanged(TV730CustomObject* sender, TV730CustomProperty* source) override;
    // The section of the list's own keys: the entry prefix without its last
    // "/".
    QString BaseSection() const;
    // Erases every section of the file that ends in a number (whichever list
    // it belonged to: the controller's readers take any of them for an
    // entry), writes the entries in order as sections prefix + 1 .. count,
    // each with its new Order, and frees the removed entries. False when an
    // entry cannot be written.
    bool StoreNumbered(TV730IniFile& ini);
    // Reads every section prefix + n (n a whole number above 0) as an entry
    // with Id n and Order n.
    void LoadNumbered(const TV730IniFile& ini);
};

// Whether the section's last path element (one trailing "/" ignored) is a
// whole number of 0 or more ("+1" and "007" too, as TryTextToInt reads).
bool IsNumberedSection(const QString& section);
