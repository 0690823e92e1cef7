#pragma once

#include "ModelTestSupport.h"
#include "V730ClassRegistry.h"
#include "V730ScalarProperties.h"
#include "V730TypedNodes.h"

// Typed node classes of the tests. A node class named Name stands below the
// stand-in of the family class Family (such as "TV730CustomExport"), so it
// keeps its file where that family's nodes do. It declares "address"
// (integer 0..255, default 1) and "mode" (text, default "auto"); WithIp adds
// "ip" (text), so that two codes of a family make nodes of different classes.
template <const char* Family, const char* Name, bool WithIp = false>
class TTestTypedNode final : public TV730TypedDynListNode
{
public:
    using TV730TypedDynListNode::TV730TypedDynListNode;

    static const TV730ClassInfo& StaticClass()
    {
        static const TV730ClassInfo info(QString::fromUtf8(Name),
                                         &StandInClass(Family, TV730TypedDynListNode::StaticClass()),
                                         V730ClassFactory<TTestTypedNode>());
        return info;
    }
    const TV730ClassInfo& ClassType() const override { return StaticClass(); }

protected:
    void OnCreate() override
    {
        Properties().AddNew<TV730IntegerProperty>(QStringLiteral("address"), QStringLiteral("Общие"),
                                                  QStringLiteral("10|Адрес"), 1, 0, 255, nullptr);
        Properties().AddNew<TV730StringProperty>(QStringLiteral("mode"), QStringLiteral("Общие"),
                                                 QStringLiteral("20|Режим"), nullptr, QStringLiteral("auto"));
        if constexpr (WithIp) {
            Properties().AddNew<TV730StringProperty>(QStringLiteral("ip"), QStringLiteral("Общие"),
                                                     QStringLiteral("30|Адрес IP"), nullptr, QString());
        }
    }
};

inline constexpr char kCustomExport[] = "TV730CustomExport";
inline constexpr char kCustomDevice[] = "TV730CustomDevice";
inline constexpr char kCustomLink[] = "TV730CustomLink";
inline constexpr char kTestExport[] = "TTestExport";
inline constexpr char kTestNetExport[] = "TTestNetExport";
inline constexpr char kTestDevice[] = "TTestDevice";
inline constexpr char kTestLink[] = "TTestLink";
inline constexpr char kTypedListFamily[] = "TTestTypedListFamily";
inline constexpr char kExportList[] = "TV730ExportList";
inline constexpr char kDeviceList[] = "TV730DeviceList";
inline constexpr char kLinkList[] = "TV730LinkList";

using TTestExport = TTestTypedNode<kCustomExport, kTestExport>;
using TTestNetExport = TTestTypedNode<kCustomExport, kTestNetExport, true>;
using TTestDevice = TTestTypedNode<kCustomDevice, kTestDevice>;
using TTestLink = TTestTypedNode<kCustomLink, kTestLink>;
// Top-level lists of the tests named like the family's list class, so that
// their sources row and their row of the model-list table are the family's.
// Registered by name, the root makes them.
using TTestExportList = TStandIn<TV730TypedDynList, kTypedListFamily, kExportList>;
using TTestDeviceList = TStandIn<TV730TypedDynList, kTypedListFamily, kDeviceList>;
using TTestLinkTypedList = TStandIn<TV730TypedDynList, kTypedListFamily, kLinkList>;

// A device list of the tests that claims the signals beginning "dev$" or
// "self", as the device family does; registered by name in place of the
// plain one where a test needs the signals reconciled.
class TTestTagOwningDeviceList final : public TV730TypedDynList
{
public:
    using TV730TypedDynList::TV730TypedDynList;

    static const TV730ClassInfo& StaticClass()
    {
        static const TV730ClassInfo info(QString::fromUtf8(kDeviceList),
                                         &StandInClass(kTypedListFamily, TV730TypedDynList::StaticClass()),
                                         V730ClassFactory<TTestTagOwningDeviceList>());
        return info;
    }
    const TV730ClassInfo& ClassType() const override { return StaticClass(); }
    QStringList OwnTagPrefixes() const override { return {QStringLiteral("dev$"), QStringLiteral("self")}; }
};

// The model's tests of typed nodes: the export family, in a registry of the
// test's own, has TTestExport for code 0 and TTestNetExport for code 5 only,
// the device and link families
// their test class for code 0, and the three list classes are registered by
// name. Type files of the installation are written below the temporary
// program folder.
class TypedModelTest : public ModelObjectTest
{
protected:
    TypedModelTest();

    // A file of the program's installation below V730Config/Local/cfg/.
    void PutLocal(const QString& relativePath, const QString& text);
    // A typed list of the test root, not yet loaded.
    template <class TList>
    std::unique_ptr<TList> NewList()
    {
        return TV730CustomObject::Create<TList>(Params());
    }

private:
    TV730NodeClassList m_exportClasses;
    TScopedGlobal<TV730NodeClassList*> m_exportRegistry{ExportNodeClasses, &m_exportClasses};
};

// The device classes by code: a device list of the test root whose
// installation describes each code in a type section numbered by it.
class TypedDeviceListTest : public TypedModelTest
{
protected:
    // devices/types.ini with "type=<code>" and "description=<word> <code>" for
    // each code, a controller list with nothing but its next Id, and the
    // device list over them.
    void UseDeviceCodes(const std::vector<int>& codes, const QString& word, int nextId);
    // A new device of the type numbered code; null when the installation has none.
    TV730TypedDynListNode* NewDevice(int code);

    std::unique_ptr<TTestDeviceList> devices;
};
