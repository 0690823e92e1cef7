/*
 * Sets up the files and globals that the schedule code expects, so that a test only has to load.
 * The constructor fills the local configuration folder with type files and the fake controller
 * with its settings, and config then works through the controller that MainFormProtocol points to.
 * Texts are encoded as 1251 on the way in and decoded on the way out, so tests can compare
 * Cyrillic directly.
 */
#pragma once

// A controller with the shipped schedule types and three schedules: a year
// schedule "1" with its plan, a month schedule "summer" and a read-only
// schedule "3" of a type nobody describes.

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

class TimePlanFixture : public ::testing::Test
{
protected:
    static constexpr char kList[] = "/usr/moravel/cfg/timeplan/list.ini";

    TimePlanFixture()
    {
        const QString relative = QStringLiteral("Local/cfg/timeplan/types.ini");
        QDir().mkpath(ConfigFolder() + "Local/cfg/timeplan");
        // The schedule types are copied from the data shipped with the program, found relative to
        // OVX_TEST_SOURCE_DIR, so that variable has to be set. Tests that expect type names depend
        // on this file.
        WriteFileBytes(ConfigFolder() + relative,
                       ReadFileBytes(qEnvironmentVariable("OVX_TEST_SOURCE_DIR") + "/../../data/" + relative));
        EXPECT_TRUE(SaveTextToFile(ConfigFolder() + "Local/cfg/devices/types.ini",
                                   "[devices/types/1]\r\ntype=0\r\ndescription=Контроллер\r\n", false, false));
        put("/usr/moravel/primary.ini", "[Main]\r\nName=Подстанция\r\nSoftwareType=VX730\r\n[Path]\r\n"
                                        "Configuration=/usr/moravel/cfg\r\nUserware=/usr/moravel/bin\r\n"
                                        "[Version]\r\nVersion=2.0.2.4\r\n");
        put("/usr/moravel/cfg/devices/list.ini",
            "[/devices/list]\r\nnextid=2\r\n[/devices/list/self]\r\ntype=1\r\ndescription=УСПД\r\n");
        put(kList, "[/timeplan/list]\r\nnextid=4\r\n"
                   "[/timeplan/list/1]\r\ntype=1\r\ndescription=Тарифы\r\n"
                   "[/timeplan/list/summer]\r\ntype=3\r\ndescription=Лето\r\n"
                   "[/timeplan/list/3]\r\ntype=9\r\ndescription=Чужое\r\nreadonly=1\r\n");
        // The id in the list is also the file name and part of each section name: schedule 1 lives
        // in 1.ini under "/timeplan/cfg/1/". An id changed in one place must be changed in all
        // three.
        put("/usr/moravel/cfg/timeplan/1.ini", "[/timeplan/cfg/1/plan/0/0]\r\n1=.000000.000000.1\r\n\r\n"
                                               "[/timeplan/cfg/1/guide]\r\n1=день\r\n\r\n");
        put("/usr/moravel/cfg/timeplan/summer.ini", "[/timeplan/cfg/summer/plan/6/0]\r\n1=.000000.000000.2\r\n\r\n");
        put("/usr/moravel/cfg/timeplan/3.ini", "[/timeplan/cfg/3/plan/0/0]\r\n1=.000000.000000.3\r\n\r\n");
    }

    void put(const QString& path, const QString& text) { controller.PutFile(path, Encode1251(text)); }
    QString controllerText(const QString& path) const { return Decode1251(controller.FileBytes(path)); }
    TV730IniFile controllerIni(const QString& path) const
    {
        TV730IniFile ini;
        ini.SetText(controllerText(path));
        return ini;
    }

    // The order matters, as members are built from top to bottom and destroyed in reverse. The
    // controller exists before MainFormProtocol is pointed at it, and config before CurrentConfig,
    // and both guards end before the objects they point to.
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
