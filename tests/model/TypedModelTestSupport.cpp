#include "TypedModelTestSupport.h"

#include "FileUtils.h"
#include "V730Global.h"

TypedModelTest::TypedModelTest()
{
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
