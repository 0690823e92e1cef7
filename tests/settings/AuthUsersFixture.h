/*
 * Sets up a configuration on a fake controller for tests that derive from it. The constructor
 * fills the controller with ini files in Windows-1251; put and text convert between those bytes
 * and QString. Through text and controllerIni a test reads what really reached the controller,
 * apart from what the configuration holds in memory.
 */
#pragma once

// A controller with the shipped subsystem types and three web users (Ids 1,
// 3 and 5: "admin", "user1" and "user3"), its command folder "/tmp/cmd/".

#include "Cp1251.h"
#include "FakeController.h"
#include "FileUtils.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "QtTestPrinters.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "V730Config.h"
#include "V730Exception.h"
#include "V730Global.h"
#include "V730IniFile.h"
#include "V730ModelHost.h"
#include "V730ModelInit.h"

#include <QDir>

#include <gtest/gtest.h>

class AuthUsersFixture : public ::testing::Test
{
protected:
    static constexpr auto kAuthFile = "/usr/moravel/cfg/sub/auth.ini";

    // The members are built before this body runs, so config exists before its files do and can
    // read them only later. Checks here use EXPECT, because the ASSERT macros cannot be used in a
    // constructor.
    AuthUsersFixture()
    {
        UseShippedTypes("sub");
        EXPECT_TRUE(SaveTextToFile(ConfigFolder() + "Local/cfg/devices/types.ini",
                                   "[devices/types/1]\r\ntype=0\r\ndescription=Контроллер\r\n", false, false));
        put("/usr/moravel/primary.ini", "[Main]\r\nName=Подстанция\r\nSoftwareType=VX730\r\n[Path]\r\n"
                                        "Configuration=/usr/moravel/cfg\r\nUserware=/usr/moravel/bin\r\n"
                                        "Command=/tmp/cmd\r\n[Version]\r\nVersion=2.0.2.4\r\n");
        put("/usr/moravel/cfg/devices/list.ini",
            "[/devices/list]\r\nnextid=2\r\n[/devices/list/self]\r\ntype=1\r\ndescription=УСПД\r\n");
        put("/usr/moravel/cfg/sub/list.ini", "[/sub/list]\r\n[/sub/list/auth]\r\ntype=2\r\n"
                                             "[/sub/list/start]\r\ntype=1\r\n");
        put("/usr/moravel/cfg/sub/start.ini", "[/sub/cfg/start/1]\r\nCmd=/usr/moravel/bin/agent\r\n");
        // The Ids leave gaps while the orders run from 1 to 3, so code that confuses the two gives
        // a visibly wrong result.
        put(kAuthFile, "[/sub/cfg/auth]\r\ntimeout=600\r\n"
                       "[/sub/cfg/auth/1]\r\norder=1\r\nlogin=admin\r\nrole=1\r\ndelusion=AAAA\r\n"
                       "[/sub/cfg/auth/3]\r\norder=2\r\nlogin=user1\r\nrole=0\r\ndelusion=BBBB\r\n"
                       "[/sub/cfg/auth/5]\r\norder=3\r\nlogin=user3\r\nrole=0\r\ndelusion=CCCC\r\n");
        controller.MakeFolder("/tmp/cmd");
    }

    void put(const QString& path, const QString& text) { controller.PutFile(path, Encode1251(text)); }
    QString text(const QString& path) const { return Decode1251(controller.FileBytes(path)); }
    TV730IniFile controllerIni(const QString& path) const
    {
        TV730IniFile ini;
        ini.SetText(text(path));
        return ini;
    }
    // The names of the files in the controller's command folder.
    QStringList commandFiles() const
    {
        // Sorting by name keeps the result independent of the order in which the file system lists
        // the files.
        return QDir(controller.LocalPath("/tmp/cmd")).entryList(QDir::Files, QDir::Name);
    }

    // The order of the members matters: they are destroyed from the bottom up, so controller and
    // config outlive the globals that point to them.
    TScopedV730Model v730model;
    TScopedModelHost host;
    TTempHome home;
    FakeController controller;
    TScopedGlobal<IMainFormProtocol*> protocol{MainFormProtocol, &controller};
    TScopedGlobal<bool> exclusive{ExclusiveMode, false};
    TScopedGlobal<bool> local{LocalConfigMode, false};
    TV730Config config;
    TScopedGlobal<TV730Config*> current{CurrentConfig, &config};
};
