#include "TempHome.h"
#include "V730Global.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

TEST(V730Global, FoldersFollowTheProgramFolder)
{
    const QString before = ExeFolder();
    {
        TTempHome home;
        EXPECT_EQ(ExeFolder(), home.Path());
        EXPECT_EQ(ConfigFolder(), home.Path() + "V730Config/");
        EXPECT_EQ(DeviceFolder(), home.Path() + "V730Config/Device/");
        EXPECT_EQ(DeviceCfgFolder(), home.Path() + "V730Config/Device/CFG/");
        EXPECT_EQ(RegistryFolder(), home.Path() + "V730Config/Registry/");
        EXPECT_EQ(UpdateFolder(), home.Path() + "V730Config/Update/");
        EXPECT_EQ(ControllersIniFile(), home.Path() + "VX730Controllers.ini");
        EXPECT_FALSE(QFileInfo::exists(ConfigFolder())) << "nothing is created before it is written";
    }
    EXPECT_EQ(ExeFolder(), before);
}

TEST(V730Global, HomeOption)
{
    TScopedExeFolder keep(ExeFolder());
    InitExeFolder({"prog", "--home", "/tmp/ovx-a"});
    EXPECT_EQ(ExeFolder(), "/tmp/ovx-a/");
    InitExeFolder({"prog", "--home=/tmp/ovx-b/"});
    EXPECT_EQ(ExeFolder(), "/tmp/ovx-b/");
}

TEST(V730Global, TestEnvironmentReachesTheProcess)
{
    // Every test is registered with its time zone and fixture folder; a test
    // run that lost them would silently test something else.
    EXPECT_FALSE(qgetenv("TZ").isEmpty());
    EXPECT_FALSE(qgetenv("OVX_TEST_SOURCE_DIR").isEmpty());
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), "offscreen");
}

TEST(V730Global, InstallationDataStaysBesideTheExecutable)
{
    TTempHome home;
    // A per-user program folder without installation data reads it from the
    // folder of the executable.
    EXPECT_EQ(InstallConfigFolder(), QCoreApplication::applicationDirPath() + "/V730Config/");
    ASSERT_TRUE(QDir().mkpath(ConfigFolder() + "Local/cfg"));
    EXPECT_EQ(InstallConfigFolder(), ConfigFolder());
}
