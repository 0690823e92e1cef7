#pragma once

#include "V730FamilyModels.h"
#include "V730TypedNodes.h"

#include <functional>
#include <memory>

// The devices of the top-level list "devices": meters, modules, protocol
// devices and the controller itself ("self"). Each keeps its settings in its
// own file, section "/devices/cfg/<Id>" and its sub-sections.

// Any device; type 0 and the fall-back of a type no class is registered for.
class TV730CustomDevice : public TV730TypedDynListNode
{
    V730_OBJECT_CLASS(TV730CustomDevice, TV730TypedDynListNode)

public:
    using TV730TypedDynListNode::TV730TypedDynListNode;

    // The type description; null for a type the device family does not
    // describe.
    TV730DeviceModel* GetModel() const;
    // Replaces this device by one of the other type (see
    // TV730TypedDynListNode::SetModel); the device in the list afterwards is
    // returned.
    TV730TypedDynListNode* SetModel(TV730DeviceModel* model);

    QString GetCaption() const override;
    // The first element of the signal names of a device: "dev$" and its Id.
    static QString TagPrefix() { return QStringLiteral("dev$"); }
    // Once an erased device's file is deleted, also the data file that the
    // controller's polling program keeps for it in the storage folder (a
    // file already gone is no failure).
    bool Save() override;

    // The data file of a device in the storage folder.
    static QString DataFileName(const QString& storage, const QString& id);

protected:
    void OnCreate() override {}
    // A signal set names a signal once: two elements or rows that give the
    // same name declare one signal.
    static TV730SimpleTag* AddTagOnce(TV730TagsSet& set, const QString& name);
    // The text of a map property of the list (the device's own when null);
    // empty when taking it fails in any way.
    QString MapText(TV730PropertyList* properties, const QString& name);
    // Runs the action on the rows "1", "2", ... of a map text, loaded as an
    // in-memory INI, up to the first number without a section.
    static void ForEachMapRow(const QString& text,
                              const std::function<void(int n, const TV730IniFile& ini, const QString& row)>& action);
    // One signal per row of the map with a suffix under suffixKey: "dev$",
    // the Id and the suffix; the row's "@Description" describes it.
    void AddMapRowTags(TV730TagsSet& set, const QString& text, const QString& suffixKey);

private:
    void deleteDataFile();
};

// A device with a serial number and an installation time.
class TV730SimpleDevice : public TV730CustomDevice
{
    V730_OBJECT_CLASS(TV730SimpleDevice, TV730CustomDevice)

public:
    using TV730CustomDevice::TV730CustomDevice;

protected:
    void OnCreate() override;
};

// A device reached at a network address through a link or a modem pool that
// its type may use.
class TV730AddressedDevice : public TV730SimpleDevice
{
    V730_OBJECT_CLASS(TV730AddressedDevice, TV730SimpleDevice)

public:
    using TV730SimpleDevice::TV730SimpleDevice;

protected:
    void OnCreate() override;
};

class TSelfDevice;

// One double signal made of two single signals (0: none); the Id is the
// pair's number.
class TDDOItem : public TV730Node
{
    V730_OBJECT_CLASS(TDDOItem, TV730Node)

public:
    using TV730Node::TV730Node;

    int FirstTag() const { return m_firstTag; }
    int SecondTag() const { return m_secondTag; }
    void SetTags(int firstTag, int secondTag);

private:
    int m_firstTag = 0;
    int m_secondTag = 0;
};

// The pairs of the controller's own device, kept in the device's file:
// "doubletags" names the pairs, "tag1" and "tag2" hold their signals. The
// list has no file of its own; its changes mark the device changed.
class TDDOList : public TV730List
{
    V730_OBJECT_CLASS(TDDOList, TV730List)

public:
    using TV730List::TV730List;

    TSelfDevice* Owner() const { return m_owner; }
    void SetOwner(TSelfDevice* owner) { m_owner = owner; }
    TDDOItem* GetItem(int index) { return static_cast<TDDOItem*>(TV730List::GetItem(index)); }
    // A new pair, marking the device changed.
    TDDOItem* AddPair(const QString& id, int firstTag, int secondTag);

    // Keys of "doubletags" that are not numbers above 0 are passed over.
    bool LoadFromIniFile(TV730IniFile& ini) override;
    // A pair without any signal is dropped.
    bool StoreToIniFile(TV730IniFile& ini) override;
    bool Save() override;
    bool StoreToFile() override { return true; }

private:
    QString section(const char* name) const;
    TDDOItem* newItem(const QString& id, int firstTag, int secondTag);

    TSelfDevice* m_owner = nullptr;
};

// The controller itself: its serial number is the controller's, so only the
// extended mode (as it was when the device was made) lets it be changed.
class TSelfDevice : public TV730SimpleDevice
{
    V730_OBJECT_CLASS(TSelfDevice, TV730SimpleDevice)

public:
    using TV730SimpleDevice::TV730SimpleDevice;
    ~TSelfDevice() override;

    // The pairs as the device's file holds them; the device loads first.
    TDDOList& GetDDOList();

    bool LoadFromIniFile(TV730IniFile& ini) override;
    bool StoreToIniFile(TV730IniFile& ini) override;

protected:
    void OnCreate() override;
    // "ScanPeriod" and the debounce time of each of the discrete inputs.
    void AddScanProperties(int inputCount);

private:
    std::unique_ptr<TDDOList> m_ddoList;
};

class TV730SelfDevice : public TSelfDevice
{
    V730_OBJECT_CLASS(TV730SelfDevice, TSelfDevice)

public:
    using TSelfDevice::TSelfDevice;

protected:
    void OnCreate() override;
};

class TQ5T5SelfDevice : public TSelfDevice
{
    V730_OBJECT_CLASS(TQ5T5SelfDevice, TSelfDevice)

public:
    using TSelfDevice::TSelfDevice;

protected:
    void OnCreate() override;
};

// Registers the device classes of this unit for their type codes and by
// name; part of the model's start-up step.
void RegisterDeviceClasses();
