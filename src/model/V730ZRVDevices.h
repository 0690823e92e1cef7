#pragma once

#include "V730Devices.h"

#include <memory>

// The ZRV telemechanics controller: slots, each holding an input/output
// module of a type the program's installation describes in modules.ini.

// One module type: its code (the Id, such as "8017") and its pin counts.
class TZRVModuleType : public TV730Node
{
    V730_OBJECT_CLASS(TZRVModuleType, TV730Node)

public:
    using TV730Node::TV730Node;

    const QString& Description() const { return m_description; }
    int AI() const { return m_ai; }
    int AO() const { return m_ao; }
    int DI() const { return m_di; }
    int DO() const { return m_do; }

    // "order" (default: the section's place in the file), "Description"
    // (default the code) and the four pin counts (default 0, kept as bytes).
    void ReadType(const TV730IniFile& ini, const QString& section, int position);

private:
    QString m_description;
    quint8 m_ai = 0;
    quint8 m_ao = 0;
    quint8 m_di = 0;
    quint8 m_do = 0;
};

// The module types of modules.ini of the installation (never of the
// controller): one section "/devices/types/129/moduletypes/<code>" each.
class TZRVModuleTypes : public TV730List
{
    V730_OBJECT_CLASS(TZRVModuleTypes, TV730List)

public:
    using TV730List::TV730List;

    TZRVModuleType* GetItem(int index) { return static_cast<TZRVModuleType*>(TV730List::GetItem(index)); }
    // Null for a code the list does not hold.
    TZRVModuleType* FindById(const QString& code) { return static_cast<TZRVModuleType*>(TV730List::FindById(code)); }

    // A section whose code is not a number is passed over.
    bool LoadFromIniFile(TV730IniFile& ini) override;
    // Installation data: never written.
    bool StoreToFile() override { return true; }

    static QString SectionPrefix() { return QStringLiteral("/devices/types/129/moduletypes/"); }

protected:
    // The root offers the types read as its module choices.
    void AfterLoad() override;
};

// The ZRV controller's own device "self" (type 129). Its slots are read from
// "slot/auto" "count" at each load, and each slot declares the module the
// controller found, the module wanted, a use flag, eight analogue pin modes
// (shown only for the modules with analogue ranges) and 32 protection
// intervals (shown up to the module's DO count).
class TZRVSelfDevice : public TSelfDevice
{
    V730_OBJECT_CLASS(TZRVSelfDevice, TSelfDevice)

public:
    using TSelfDevice::TSelfDevice;
    ~TZRVSelfDevice() override;

    // Loaded once per device; null when modules.ini cannot be read.
    TZRVModuleTypes* GetModuleTypes();
    // The slots of the last load (the device loads first); 0 when it cannot
    // load.
    int GetSlotCount();
    // The DO count of a module type; 0 for a code of no listed type.
    int GetModuleDOCount(const QString& code);

    bool LoadFromIniFile(TV730IniFile& ini) override;
    // The slot signal numbers the file held are dropped: the file write
    // appends them anew.
    bool StoreToIniFile(TV730IniFile& ini) override;
    // The INI text followed by the section "/devices/cfg/<Id>/tags" with the
    // number of every declared signal of the signal list, written at once;
    // a failed write keeps the old file and gives false.
    bool StoreToFile() override;
    // The wanted modules first, so that the pin modes and intervals they
    // show take their values.
    void AssignProperties(const TV730PropertyList& properties) override;
    void FillTagSet(TV730TagsSet& set, TV730PropertyList* properties) override;

    // The largest slot count taken from a file.
    static constexpr int kMaxSlots = 255;

protected:
    void OnCreate() override;

private:
    void declareSlot(const TV730IniFile& ini, const QString& section, int slot);
    void dropSlotProperties();
    QString tagsSection() const;

    std::unique_ptr<TZRVModuleTypes> m_moduleTypes;
    bool m_moduleTypesFailed = false;
    int m_slotCount = 0;
    QStringList m_slotProperties;
};

void RegisterZRVDeviceClasses();
