// Feeds arbitrary bytes, read as a controller file, to a node's property list
// holding every map, table and device kind of special INI form. Each round
// loads the list from the file, stores it back and loads it again: the
// number of entries each kind counts must survive the round (rows are written
// under the numbers they are read by; the SNMP table alone drops repeated
// indexes), and a second round must change neither the text of a kind that
// owns whole sections nor those sections. The checks of the tariff, hexadecimal and
// module kinds run on whatever was read.

#include "../FuzzSupport.h"
#include "Cp1251.h"
#include "V730DeviceProperties.h"
#include "V730Exception.h"
#include "V730IniFile.h"
#include "V730MapProperties.h"
#include "V730SignalMapProperties.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

const QString kObject = QStringLiteral("/devices/cfg/1");
// The client elements are every numbered section below their object, as the
// IEC 61850 client's rows are: no node holds both, so they get one of their
// own.
const QString kClientObject = QStringLiteral("/devices/cfg/2");

// Names the broken rule before stopping, so that a finding tells which.

struct TNode
{
    TNode()
    {
        const QString group;
        counted = {
            list.AddNew<TV730IEC61850MasterMapProperty>(nullptr, QStringLiteral("m61850"), group, group, group),
            list.AddNew<TV730IEC61850SlaveMapProperty>(nullptr, QStringLiteral("s61850"), group, group, group),
            list.AddNew<TV730ModBusSlaveMapProperty>(nullptr, QStringLiteral("mbslave"), group, group, group),
            list.AddNew<TV730TagBankMapProperty>(nullptr, QStringLiteral("tu"), group, group, group),
            list.AddNew<TV730AgConfirmMapProperty>(nullptr, QStringLiteral("ts"), group, group, group,
                                                   QStringLiteral("1")),
            list.AddNew<TV730IECDataProperty>(nullptr, QStringLiteral("iec"), group, group, group),
            clientList.AddNew<TV730IECClientDataProperty>(nullptr, QStringLiteral("client"), group, group, group),
            list.AddNew<TV730SPODUSRoutingTableProperty>(nullptr, QStringLiteral("route"), group, group, group),
        };
        // Its store writes a repeated index once: the count of a file with
        // repeats may drop by the first round, and stays after it.
        snmp = list.AddNew<TV730SNMPAddressProperty>(nullptr, QStringLiteral("snmp"), group, group, group);
        list.AddNew<TV730IPFilterProperty>(nullptr, QStringLiteral("ipfilter"), group, group, group);
        list.AddNew<TV730TagChoiceProperty>(nullptr, QStringLiteral("tag"), group, group, QString(),
                                            QStringLiteral("ctl"));
        pulses = list.AddNew<TV730ControlTCConfigProperty>(nullptr, QStringLiteral("tc"), group, group, group);
        list.AddNew<TV730MeterWorkModeProperty>(QStringLiteral("mode"), group, group);
        for (const char* name : {"T1", "T2", "T3", "T4"})
            list.AddNew<TV730TarifSingleDayProperty>(nullptr, QString::fromLatin1(name), group, group, QString());
        list.AddNew<TV730IntegerHEXProperty>(QStringLiteral("hex"), group, group, 4);
        list.AddNew<TZRVModuleTypeProperty>(nullptr, QStringLiteral("_SlotMT_1"), group, group, nullptr, QString());
        list.AddNew<TV730StringProperty>(QStringLiteral("_ASlotMT_1"), group, group, nullptr, QString());
    }

    std::vector<int> Counts() const
    {
        std::vector<int> counts;
        for (const TV730CountedBlobProperty* property : counted)
            counts.push_back(property->Count());
        return counts;
    }
    // The kinds that own whole sections. The others keep single keys of the
    // object's own section, where a key the file repeats loses one line to
    // each store that writes or removes it (the INI file's key semantics).
    std::vector<QString> Texts() const
    {
        std::vector<QString> texts;
        for (const TV730BlobProperty* property : counted)
            texts.push_back(property->GetDisplayText() + u'|' + property->Text());
        for (const TV730BlobProperty* property : std::initializer_list<const TV730BlobProperty*>{snmp, pulses})
            texts.push_back(property->GetDisplayText() + u'|' + property->Text());
        return texts;
    }
    void Check()
    {
        for (int i = 0; i < list.GetCount(); ++i)
            list.GetItem(i)->HasError();
    }

    TV730PropertyList list;
    TV730PropertyList clientList;
    std::vector<TV730CountedBlobProperty*> counted;
    TV730SNMPAddressProperty* snmp = nullptr;
    TV730ControlTCConfigProperty* pulses = nullptr;
};

// Loads a fresh node from the file and stores it back, then reads the file
// again as the controller's next load would; false when the INI writer
// refused a line of it (a clear error of its own).
bool round(TV730IniFile& ini, std::unique_ptr<TNode>& node)
{
    node = std::make_unique<TNode>();
    node->list.LoadFromIni(ini, kObject, nullptr);
    node->clientList.LoadFromIni(ini, kClientObject, nullptr);
    node->Check();
    try {
        node->list.StoreToIni(ini, kObject);
        node->clientList.StoreToIni(ini, kClientObject);
    } catch (const EVX730Excetion&) {
        return false;
    }
    // The file is written as Windows-1251, and refused (a clear error) when
    // it holds a character the code page lacks: a file read as UTF-8 can.
    const QString stored = ini.GetText();
    if (!IsEncodable1251(stored))
        return false;
    ini.LoadBytes(Encode1251(stored));
    return true;
}

// The file without the objects' own sections: their single keys belong to
// the scalar kinds, and a key the file repeats loses one line to each store
// that removes it (the INI file's removal of a key), which no map kind
// controls.
QString sectionsBelowObjects(const TV730IniFile& ini)
{
    TV730IniFile rest;
    rest.SetText(ini.GetText());
    for (const QString& object : {kObject, kClientObject}) {
        while (rest.SectionExists(object))
            rest.EraseSection(object);
    }
    return rest.GetText();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TV730IniFile ini(QString(), true);
    ini.LoadBytes(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    std::unique_ptr<TNode> first;
    if (!round(ini, first))
        return 0;
    std::unique_ptr<TNode> second;
    if (!round(ini, second))
        return 0;
    FuzzCheck(second->Counts() == first->Counts(), "counts kept by a round");
    const QString stored = sectionsBelowObjects(ini);
    // A value with double quotes of its own is beyond what the INI dialect
    // carries unchanged (its quotes and the blanks inside them move): the
    // counts above hold for it, stability does not.
    if (stored.contains(u'"'))
        return 0;
    std::unique_ptr<TNode> third;
    FuzzCheck(round(ini, third), "a stored file stores again");
    FuzzCheck(third->snmp->Count() == second->snmp->Count(), "SNMP count stable");
    FuzzCheck(third->Texts() == second->Texts(), "texts stable");
    FuzzCheck(sectionsBelowObjects(ini) == stored, "map sections stable");
    return 0;
}
