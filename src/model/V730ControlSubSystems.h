#pragma once

#include "V730SubSystems.h"

#include <memory>
#include <vector>

// The subsystems that carry settings of their own beyond the list entry:
// telecontrol ("controltu"), set points ("setpoint") and the restrictions of
// the IEC 60870-5-101/104 exports ("control").

// Telecontrol: whether commands are allowed, their default pulses, the
// pulses of single outputs ("Config") and the scheme that switches between
// remote, local and manual mode with the signals that show and switch it.
class TV730ControlTCSubSystem : public TV730CustomSubSystem
{
    V730_OBJECT_CLASS(TV730ControlTCSubSystem, TV730CustomSubSystem)

public:
    using TV730CustomSubSystem::TV730CustomSubSystem;

protected:
    void OnCreate() override;

private:
    // A mode signal (key n of <subSection>/tag) with the state that means
    // "on" (key n of <subSection>/valon, 0 or 1).
    void addModeSignal(const QString& tagName, const QString& valonName, const QString& subSection,
                       const QString& number, const QString& group, const QString& tagCaption,
                       const QString& valonCaption, bool hidden);
};

// Set points: the list "SetPointList" of sections "1", "2", ... with the set
// point's "ResID"; the controller reports each as the signal
// self\sp\i$<ResID>\DI.
class TV730SubSystemSetPoint : public TV730CustomSubSystem
{
    V730_OBJECT_CLASS(TV730SubSystemSetPoint, TV730CustomSubSystem)

public:
    using TV730CustomSubSystem::TV730CustomSubSystem;

    // One signal per set point up to the first missing section number, with
    // "@ResID" as its extended name; the signals of set points that are gone
    // since the last call leave the signal list when they bear the removal
    // mark. A list that cannot be read declares nothing and forgets nothing.
    void FillTagSet(TV730TagsSet& set, TV730PropertyList* properties) override;
    // The annotations "@Tag" and "@ResID" are for the program only: the file
    // gets the set points without them, and the value keeps them.
    bool StoreToIniFile(TV730IniFile& ini) override;

protected:
    void OnCreate() override;

private:
    // The ResIDs of the last signal set, one a line.
    QString m_tagResIds;
};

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
