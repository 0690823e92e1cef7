/*
 * Keeps a list's entries in numbered INI sections. A store renumbers them from 1 in list order,
 * and a load takes each number back as the entry's order.
 */
#include "V730EntryLists.h"

#include "V730IniFile.h"
#include "V730ModelText.h"

bool IsNumberedSection(const QString& section)
{
    QStringView name(section);
    if (name.endsWith(u'/'))
        name.chop(1);
    // Read as the loads read an entry's number, so that whatever a load takes
    // for an entry a store erases.
    int number = 0;
    // Just the last path element counts: "a/12/" is numbered, "a/12/b" is not.
    return TryTextToInt(name.mid(name.lastIndexOf(u'/') + 1).toString(), number) && number >= 0;
}

void TV730EntryList::DoItemChanged(TV730CustomObject* /*sender*/, TV730CustomProperty* /*source*/)
{
    Modified(nullptr);
}

QString TV730EntryList::BaseSection() const
{
    return Section().endsWith(u'/') ? Section().chopped(1) : Section();
}

bool TV730EntryList::StoreNumbered(TV730IniFile& ini)
{
    // The prefix is not compared, so numbered sections elsewhere in the same INI are erased too.
    for (const QString& section : ini.ReadSections()) {
        if (IsNumberedSection(section))
            ini.EraseSection(section);
    }
    const QString prefix = Section();
    const std::vector<TV730Node*> nodes = NodesInOrder();
    for (size_t i = 0; i < nodes.size(); ++i) {
        const int number = int(i) + 1;
        // Closes gaps: orders 2, 5 and 9 become 1, 2 and 3. A failed write returns before
        // DropDeleted, so deleted entries are still held.
        nodes[i]->SetOrder(number);
        if (!nodes[i]->WriteListEntry(ini, prefix + QString::number(number)))
            return false;
    }
    DropDeleted();
    return true;
}

void TV730EntryList::LoadNumbered(const TV730IniFile& ini)
{
    const QString prefix = Section();
    for (const QString& section : ini.ReadSections()) {
        QString rest;
        int number = 0;
        if (!StartsWithRest(section, prefix, rest) || !TryTextToInt(rest, number) || number <= 0)
            continue;
        // The Id is the section's text after the prefix.
        std::unique_ptr<TV730DynListNode> node = newNode(rest, false);
        node->ReadListEntry(ini, section);
        node->SetOrder(number);
        Insert(std::move(node));
    }
}
