/*
 * Registers the test node and list classes and writes the files that typed lists are built from.
 * UseDeviceCodes has to come before NewDevice, since it creates the device list that NewDevice
 * searches for a model.
 */
#include "TypedModelTestSupport.h"

#include "FileUtils.h"
#include "V730Global.h"
#include "V730TypeModels.h"

TypedModelTest::TypedModelTest()
{
    // The scoped registry member is already in force when this body runs, so both codes go into
    // the test's own export list.
    ExportNodeClasses->Add(0, TTestExport::StaticClass());
    ExportNodeClasses->Add(5, TTestNetExport::StaticClass());
    DeviceNodeClasses->Add(0, TTestDevice::StaticClass());
    LinkNodeClasses->Add(0, TTestLink::StaticClass());
    RegisterV730Class(TTestExportList::StaticClass());
    RegisterV730Class(TTestDeviceList::StaticClass());
    RegisterV730Class(TTestLinkTypedList::StaticClass());
}

void TypedModelTest::PutLocal(const QString& relativePath, const QString& text)
{
    EXPECT_TRUE(SaveTextToFile(ConfigFolder() + QStringLiteral("Local/cfg/") + relativePath, text, false, false));
}

void TypedDeviceListTest::UseDeviceCodes(const std::vector<int>& codes, const QString& word, int nextId)
{
    QString types;
    // Code 7 with the word "Dev" gives the section [devices/types/7] with type=7 and
    // description=Dev 7.
    for (int code : codes)
        types += QStringLiteral("[devices/types/%1]\r\ntype=%1\r\ndescription=%2 %1\r\n").arg(code).arg(word);
    PutLocal(QStringLiteral("devices/types.ini"), types);
    PutControllerText(QStringLiteral("/usr/moravel/cfg/devices/list.ini"),
                      QStringLiteral("[devices/list]\r\nnextid=%1\r\n").arg(nextId));
    devices = NewList<TTestDeviceList>();
}

TV730TypedDynListNode* TypedDeviceListTest::NewDevice(int code)
{
    TV730CustomModel* model = devices->GetModels()->FindModel(QString::number(code));
    return model ? devices->AddNode(model) : nullptr;
}
