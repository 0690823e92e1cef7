#pragma once

#include "V730SubSystems.h"

#include <memory>
#include <vector>

// The subsystems that carry settings of their own beyond the list entry:
// telecontrol ("controltu"), set points ("setpoint") and the restrictions of
// the IEC 60870-5-101/104 exports ("control").

// The restrictions of one export, named by the export's Id.
class TV730ControlExportItem : public TV730CustomObject
{
    V730_OBJECT_CLASS(TV730ControlExportItem, TV730CustomObject)

public:
    // The params' Id is the Name.
    explicit TV730ControlExportItem(const TV730Construction& construction);

    const QString& Name() const { return m_name; }

    // Every property reads, or writes, its key in the section; a read-only
    // property writes too, since the export that owns the values decides.
    bool LoadFromIni(const TV730IniFile& ini, const QString& section);
    bool StoreToIni(TV730IniFile& ini, const QString& section) const;

private:
    QString m_name;
};

// The export restrictions, one item per export in sections
// "/sub/cfg/control/<Name>" of the subsystem's file.
class TV730ControlExportSubSystem : public TV730CustomSubSystem
{
    V730_OBJECT_CLASS(TV730ControlExportSubSystem, TV730CustomSubSystem)

public:
    using TV730CustomSubSystem::TV730CustomSubSystem;

    // A new item of that Name, its changes marking this subsystem, which is
    // marked modified. An item of that Name already there is returned as it
    // is.
    TV730ControlExportItem* AddItem(const QString& name);
    // Removes the item and marks the subsystem modified; false when there is
    // no item of that Name.
    bool DeleteItem(const QString& name);
    // The item of exactly that Name (letter case counts), or null.
    TV730ControlExportItem* FindItem(const QString& name);
    // In Name order.
    TV730ControlExportItem* GetItem(int index);
    int GetCount();

    bool LoadFromIniFile(TV730IniFile& ini) override;
    // Erases every item section first, so that a deleted item leaves none.
    bool StoreToIniFile(TV730IniFile& ini) override;

private:
    // The position of the first item whose Name is not below the name.
    std::vector<std::unique_ptr<TV730ControlExportItem>>::iterator lowerBound(const QString& name);
    TV730ControlExportItem* insertItem(const QString& name);

    std::vector<std::unique_ptr<TV730ControlExportItem>> m_items;
};
