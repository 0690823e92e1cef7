/*
 * Checks the runtime class information of the model objects and the registries that choose a class
 * by type code or by list name. Small test classes give a known chain of parents, and an abstract
 * one serves the questions about creation. Type codes are tried on a local registry, while the
 * list-to-model-list rows come from the global one that start-up fills. Some tests register
 * classes by name, and the last one shows that the end of the model drops such a registration
 * together with the global registries.
 */
#include "ModelTestSupport.h"
#include "QtTestPrinters.h"
#include "V730ClassRegistry.h"
#include "V730FamilyModels.h"

namespace {

class TTestBaseDevice : public TV730DynListNode
{
    V730_OBJECT_CLASS(TTestBaseDevice, TV730DynListNode)

public:
    using TV730DynListNode::TV730DynListNode;
};

class TTestModbusDevice : public TTestBaseDevice
{
    V730_OBJECT_CLASS(TTestModbusDevice, TTestBaseDevice)

public:
    using TTestBaseDevice::TTestBaseDevice;
};

// An abstract class of the model gets a class reference without factory.
class TTestAbstractNode : public TV730Node
{
    V730_OBJECT_CLASS(TTestAbstractNode, TV730Node)

public:
    using TV730Node::TV730Node;
    // Being pure virtual, it makes the class impossible to construct, so its class reference can
    // hold no factory and CanCreate is false.
    virtual void Declare() = 0;
};

using V730ClassRegistry = ModelObjectTest;

} // namespace

TEST_F(V730ClassRegistry, ClassReferencesKnowTheirNameParentAndFactory)
{
    const TV730ClassInfo& modbus = TTestModbusDevice::StaticClass();
    EXPECT_EQ(modbus.Name(), "TTestModbusDevice");
    EXPECT_EQ(modbus.Parent(), &TTestBaseDevice::StaticClass());
    EXPECT_TRUE(modbus.InheritsFrom(TV730DynListNode::StaticClass()));
    EXPECT_TRUE(modbus.InheritsFrom(TV730CustomObject::StaticClass()));
    EXPECT_FALSE(modbus.InheritsFrom(TV730List::StaticClass()));
    EXPECT_FALSE(TTestBaseDevice::StaticClass().InheritsFrom(modbus));
    EXPECT_TRUE(modbus.CanCreate());
    EXPECT_FALSE(TTestAbstractNode::StaticClass().CanCreate());
    EXPECT_FALSE(TV730CustomObject::StaticClass().CanCreate());
    // Create on a class without factory returns null and does not throw.
    EXPECT_EQ(TTestAbstractNode::StaticClass().Create(Params("1")), nullptr);

    std::unique_ptr<TV730DynListNode> node = CreateObjectAs<TV730DynListNode>(modbus, Params("4", true));
    ASSERT_TRUE(node);
    EXPECT_EQ(node->ClassName(), "TTestModbusDevice");
    EXPECT_EQ(node->Id(), "4");
    EXPECT_TRUE(node->IsNew());
    EXPECT_TRUE(node->GetChanged());  // completed: a new node is written at the next save
    // The object would be a TTestModbusDevice, which is no TV730List, so the typed creation gives
    // null.
    EXPECT_EQ(CreateObjectAs<TV730List>(modbus, Params("4")), nullptr);
}

TEST_F(V730ClassRegistry, TheClassOfATypeCodeElseOfTheDefaultTypeElseOfCodeZero)
{
    // Each family adds its rows with its classes.
    for (TV730NodeClassList* registry : {DeviceNodeClasses, LinkNodeClasses, SubSystemNodeClasses, SrvNodeClasses,
                                         ExportNodeClasses, SyncNodeClasses, AccountNodeClasses, TimePlanNodeClasses,
                                         PlcIINodeClasses}) {
        ASSERT_NE(registry, nullptr);
        EXPECT_GT(registry->GetCount(), 0);
    }
    // An empty registry of its own, so the rows of the families cannot supply an answer.
    TV730NodeClassList devices;
    EXPECT_EQ(devices.ChooseClass(36, 0), nullptr);
    devices.Add(36, TTestModbusDevice::StaticClass());
    EXPECT_EQ(devices.ChooseClass(999, 36), &TTestModbusDevice::StaticClass());
    // Neither 999 nor 998 has a row and there is no row for code 0 yet, so nothing is left. After
    // the next line the same call yields TTestBaseDevice.
    EXPECT_EQ(devices.ChooseClass(999, 998), nullptr);
    devices.Add(0, TTestBaseDevice::StaticClass());
    const struct
    {
        int code;
        int defType;
        const TV730ClassInfo* chosen;
    } cases[] = {
        {36, -1, &TTestModbusDevice::StaticClass()},
        {999, 36, &TTestModbusDevice::StaticClass()},
        {999, 998, &TTestBaseDevice::StaticClass()},
        {0, 36, &TTestBaseDevice::StaticClass()},
        {-1, -1, &TTestBaseDevice::StaticClass()},
    };
    // The order of the steps shows in two rows: 999 with default 36 takes the default's class, and
    // 0 with default 36 takes the row of 0, because a code's own row goes first.
    for (const auto& c : cases)
        EXPECT_EQ(devices.ChooseClass(c.code, c.defType), c.chosen) << c.code << "/" << c.defType;
    // FindClass looks up the exact code and does not fall back to row 0, which exists by now.
    EXPECT_EQ(devices.FindClass(999), nullptr);
    EXPECT_EQ(LinkNodeClasses->FindClass(36), nullptr);
}

TEST_F(V730ClassRegistry, ModelListClassesByExactListClassName)
{
    ASSERT_NE(ModelListClasses, nullptr);
    EXPECT_EQ(ModelListClasses->GetCount(), 9);
    const struct
    {
        const char* list;
        const char* models;
    } rows[] = {
        {"TV730DeviceList", "TV730DeviceModelList"},       {"TV730LinkList", "TV730LinkModelList"},
        {"TV730SubSystemList", "TV730SubSystemModelList"}, {"TV730SrvList", "TV730SrvModelList"},
        {"TV730ExportList", "TV730ExportModelList"},       {"TV730SyncList", "TV730SyncModelList"},
        {"TV730AccountList", "TV730AccountModelList"},     {"TV730PlcIIList", "TV730PlcIIModelList"},
        {"TV730TimePlanList", "TV730TimePlanModelList"},
    };
    for (const auto& row : rows) {
        const TV730ClassInfo& list = StandInClass(row.list, TV730DynList::StaticClass());
        EXPECT_EQ(ModelListClasses->FindModelListClassName(list), row.models) << row.list;
    }

    const TV730ClassInfo& links = StandInClass("TV730LinkList", TV730DynList::StaticClass());
    EXPECT_EQ(ModelListClasses->FindModelListClass(links), &TV730LinkModelList::StaticClass());
    const TV730ClassInfo& linkModels = StandInClass("TV730LinkModelList", TV730List::StaticClass());
    // Before this the row leads to TV730LinkModelList itself. Registering another class under the
    // same name makes both FindV730Class and the row's lookup return that one.
    RegisterV730Class(linkModels);
    EXPECT_EQ(FindV730Class("TV730LinkModelList"), &linkModels);
    EXPECT_EQ(ModelListClasses->FindModelListClass(links), &linkModels);
    // No walk to ancestors: a class below the link list has no row.
    EXPECT_EQ(ModelListClasses->FindModelListClass(TTestLinkList::StaticClass()), nullptr);
    EXPECT_EQ(ModelListClasses->FindModelListClassName(TV730DynList::StaticClass()), "");
}

TEST(V730ClassRegistryLifecycle, TheStartUpStepBuildsAndTheEndFreesEverything)
{
    {
        TScopedV730Model model;
        EXPECT_NE(DeviceNodeClasses, nullptr);
        EXPECT_NE(TimePlanNodeClasses, nullptr);
        // Registered by hand so that the last check has something to lose when the model ends.
        RegisterV730Class(TV730DynList::StaticClass());
        EXPECT_EQ(FindV730Class("TV730DynList"), &TV730DynList::StaticClass());
    }
    EXPECT_EQ(DeviceNodeClasses, nullptr);
    EXPECT_EQ(ModelListClasses, nullptr);
    EXPECT_EQ(FindV730Class("TV730DynList"), nullptr);
}
