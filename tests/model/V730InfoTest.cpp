/*
 * Tests the descriptor built from the controller's primary.ini: identity, folders, firmware
 * version and hardware class. Where the content matters, a test plants the file before it uses
 * root.GetInfo(). The getters load the file on demand and reuse the result, so replacing the file
 * calls for root.ResetInfo(). A refused version makes the getters throw and leaves the descriptor
 * unloaded, while a missing file counts as loaded and gives empty values.
 */
#include "ModelTestSupport.h"
#include "QtTestPrinters.h"

#include <QFile>

namespace {

const QString kVersionMessage = QStringLiteral(
    "Программа не поддерживает текущую версию встроенного программного обеспечения контроллера.\r\n"
    "Обратитесь к разработчику.");

class V730Info : public ModelObjectTest
{
protected:
    void putPrimaryFile(const QString& text) { PutControllerText("/usr/moravel/primary.ini", text); }
};

} // namespace

TEST_F(V730Info, ReadsIdentityFoldersAndVersionFromPrimaryIni)
{
    // Userware lacks the slash at its end and Configuration the one at its start. The getters
    // return both with a slash at either end.
    putPrimaryFile("[Main]\r\nId=17\r\nName=Подстанция 5\r\nSoftwareType=VX730-02\r\nHardwareType=VX\r\n"
                   "HardwareModel=M2\r\n[Path]\r\nUserware=/usr/moravel/bin\r\nConfiguration=usr/moravel/cfg/\r\n"
                   "Preset=/elsewhere/\r\nStorage=/usr/moravel/store\r\nCommand=/usr/moravel/cmd\r\n"
                   "[Version]\r\nVersion=2.1.0.7\r\nDate=01.02.2024\r\n");
    TV730Info* info = root.GetInfo();
    EXPECT_EQ(info->LocalFile(), home.Path() + "V730Config/Device/primary.ini");
    EXPECT_EQ(info->RemoteFolder(), "/usr/moravel/");
    EXPECT_EQ(info->Section(), "");
    EXPECT_EQ(info->GetUserware(), "/usr/moravel/bin/");
    EXPECT_EQ(info->GetConfiguration(), "/usr/moravel/cfg/");
    EXPECT_EQ(info->GetPreset(), "/usr/moravel/preset/");  // never read from the file
    EXPECT_EQ(info->GetStorage(), "/usr/moravel/store/");
    EXPECT_EQ(info->GetCommand(), "/usr/moravel/cmd/");
    EXPECT_EQ(info->GetSoftwareType(), "VX730-02");
    EXPECT_EQ(info->GetVXType(), 3);
    EXPECT_EQ(info->GetValue("Id"), QVariant(17));
    EXPECT_EQ(info->GetValue("Name"), QVariant("Подстанция 5"));
    EXPECT_EQ(info->GetValue("Date"), QVariant("01.02.2024"));
    EXPECT_EQ(info->GetValue("vxtype"), QVariant(3));
    // The property gives the completed folder too, not the text of the file.
    EXPECT_EQ(info->GetValue("Configuration"), QVariant("/usr/moravel/cfg/"));
    EXPECT_FALSE(info->IsMissing());
    // All the calls above share a single fetch.
    EXPECT_EQ(controller.CallCount(FakeController::Op::GetFile), 1);

    // Only read from the controller: an unchanged descriptor saves nothing.
    EXPECT_TRUE(info->Save());
    EXPECT_EQ(controller.CallCount(FakeController::Op::SendFile), 0);
}

TEST_F(V730Info, WithoutCommandKeyTheCommandFolderIsTmp)
{
    // A dash as the version passes the check, so the getters below do not throw.
    putPrimaryFile("[Main]\r\nSoftwareType=ZRV\r\n[Version]\r\nVersion=-\r\n");
    EXPECT_EQ(root.GetInfo()->GetCommand(), "/tmp/");
    // Only the command folder has a fallback here; a missing Configuration key gives an empty
    // string.
    EXPECT_EQ(root.GetInfo()->GetConfiguration(), "");
    EXPECT_EQ(root.GetInfo()->GetVXType(), 2);
}

TEST_F(V730Info, AMissingPrimaryIniGivesAnEmptyDescriptorOfClassOne)
{
    controller.PutFile("/usr/moravel/primary.ini", {});
    QFile::remove(controller.LocalPath("/usr/moravel/primary.ini"));
    TV730Info* info = root.GetInfo();
    // With no file at all, even the command folder is empty: the fallback to /tmp/ needs a
    // primary.ini that merely lacks the key.
    for (const QString& folder : {info->GetUserware(), info->GetConfiguration(), info->GetPreset(),
                                  info->GetStorage(), info->GetCommand()})
        EXPECT_EQ(folder, "");
    EXPECT_TRUE(info->IsMissing());
    EXPECT_TRUE(info->Loaded());
    EXPECT_EQ(info->GetVXType(), 1);
    EXPECT_EQ(info->GetValue("Version"), QVariant(""));  // no version check took place
}

TEST_F(V730Info, FirmwareVersionCheck)
{
    const struct
    {
        QString version;
        bool passes;
    } cases[] = {
        {"2.0.2.4", true}, {"2.0.2.3", false}, {"2.0.3", true},   {"2.0.2", false},  {"2.1", true},
        {"10.0.0.0", true}, {"1.9.9.9", false}, {"-", true},      {"", false},       {"2.0.2.4.1", true},
        {"2.0.2.x", false}, {"3", true},        {"2.0.2.10", true}, {"v2.0.2.4", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version.toStdString());
        putPrimaryFile("[Main]\r\nSoftwareType=VX730\r\n[Version]\r\nVersion=" + c.version + "\r\n");
        // Discards the descriptor of the previous case, which would otherwise go on answering with
        // the old version.
        root.ResetInfo();
        if (c.passes) {
            EXPECT_NO_THROW(root.GetInfo()->GetConfiguration());
            continue;
        }
        const int fetches = controller.CallCount(FakeController::Op::GetFile);
        // Two attempts show that the refusal is not remembered: the second one fetches the file
        // again and throws again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                root.GetInfo()->GetCommand();
                ADD_FAILURE() << "the version passed";
            } catch (const EVX730InvalidVersionExcetion& e) {
                EXPECT_EQ(e.Message(), kVersionMessage);
            }
        }
        // The load counts as failed: every access reads primary.ini again.
        EXPECT_EQ(controller.CallCount(FakeController::Op::GetFile), fetches + 2);
        EXPECT_FALSE(root.GetInfo()->Loaded());
    }
}

TEST_F(V730Info, HardwareClassBySoftwareType)
{
    const struct
    {
        // Names match exactly and by case: ZRV gives 2 but zrv gives 1. VX730-02v4 is known while
        // VX730-02v5 falls back to 1, so a common beginning is not enough.
        QString softwareType;
        int vxType;
    } cases[] = {
        {"VX730", 1},    {"vx730", 1},    {"ZRV", 2},       {"zrv", 1},        {"VX730-02", 3}, {"VX730-03", 3},
        {"VX730-02v3", 3}, {"Q5T5", 3},   {"VX730-02v4", 3}, {"VX730-02v5", 1}, {"", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TV730Info::VXTypeOfSoftware(c.softwareType), c.vxType) << c.softwareType.toStdString();
}

TEST_F(V730Info, IdentityStaysReadOnlyEvenInTheExtendedMode)
{
    TV730Info* info = root.GetInfo();
    // Switched after the descriptor was obtained. SoftwareType follows the mode at once in both
    // directions, unlike the serial number of a device, whose flag is fixed when the node is made.
    ExclusiveMode = true;
    for (const char* name : {"Id", "Name", "Userware"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(info->GetProperty(name).GetReadOnly());
        EXPECT_THROW(info->SetValue(name, "1"), EInvalidOperation);
    }
    // The refused assignments leave no trace, so there would be nothing to save.
    EXPECT_FALSE(info->GetChanged());
    EXPECT_FALSE(info->GetProperty("SoftwareType").GetReadOnly());
    // The mode is a global set by hand here, so it is also switched back by hand.
    ExclusiveMode = false;
    EXPECT_TRUE(info->GetProperty("SoftwareType").GetReadOnly());
    EXPECT_EQ(info->GetProperty("HardwareType").GetDisplayCaption(), "Тип устроства");
}
