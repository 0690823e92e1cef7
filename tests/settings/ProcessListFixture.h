/*
 * Sets up a fake controller and a configuration that reads from it, for tests of the startup
 * lists. The constructor only writes files, some to the local configuration folder and the rest to
 * the controller, so a test can replace them through put or useNewScheme before it first asks
 * config for its subsystems. Scoped guards point the program's globals at the fixture's objects
 * and restore them afterwards.
 */
#pragma once

// A controller whose program dispatcher runs three processes in its own
// list (the older scheme) or, with the preset system list, keeps a system
// list and a user list beside the running list (the newer scheme); the
// set-point subsystem and a device with measures for the set-point table.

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

inline const QString kStartFile = QStringLiteral("/usr/moravel/cfg/sub/start.ini");
inline const QString kUserStartFile = QStringLiteral("/usr/moravel/cfg/sub/startusr.ini");
inline const QString kPresetStartFile = QStringLiteral("/usr/moravel/preset/sub/start.ini");
inline const QString kConsoleFile = QStringLiteral("/usr/moravel/cmd/console_file.txt");
inline const QString kLogParamsFile = QStringLiteral("/usr/moravel/cfg/sub/wqlog.ini");

class ProcessListFixture : public ::testing::Test
{
protected:
    ProcessListFixture()
    {
        UseShippedTypes("sub");
        putLocal("devices/types.ini", "[devices/types/1]\r\ntype=0\r\ndescription=Контроллер\r\n");
        put("/usr/moravel/primary.ini", "[Main]\r\nName=Подстанция\r\nSoftwareType=VX730\r\n[Path]\r\n"
                                        "Configuration=/usr/moravel/cfg\r\nUserware=/usr/moravel/bin\r\n"
                                        "Command=/usr/moravel/cmd/\r\n[Version]\r\nVersion=2.0.2.4\r\n");
        put("/usr/moravel/cfg/devices/list.ini",
            "[/devices/list]\r\nnextid=2\r\n[/devices/list/self]\r\ntype=1\r\ndescription=УСПД\r\n");
        // This entry is what makes the subsystem findable by the name "start".
        put("/usr/moravel/cfg/sub/list.ini", "[/sub/list/start]\r\ntype=1\r\ndescription=Диспетчер программ\r\n");
        put(kStartFile, "[/sub/cfg/start/1]\r\nCmd=/usr/moravel/bin/collector\r\nArgv=-c cfg -b main/x\r\n"
                        "[/sub/cfg/start/2]\r\nCmd=/usr/moravel/bin/export\r\n"
                        "[/sub/cfg/start/3]\r\nCmd=/usr/moravel/bin/AgSetPoint\r\nArgv=--branch sp\r\n");
    }

    // The preset system list and the user list of the newer scheme.
    void useNewScheme()
    {
        put(kPresetStartFile, "[/sub/preset/start/sys/1]\r\nCmd=/usr/bin/sysd\r\n");
        // Id 3 is left out on purpose of the numbering: the list has a gap after 2.
        put(kUserStartFile, "[/sub/cfg/startusr/1]\r\nCmd=/usr/moravel/bin/a\r\n"
                            "[/sub/cfg/startusr/2]\r\nCmd=/usr/moravel/bin/b\r\n"
                            "[/sub/cfg/startusr/4]\r\nCmd=/usr/moravel/bin/d\r\n");
        // Only program a of the user list is running here. The third entry has no launchtype,
        // unlike the system (1) and user (2) ones.
        put(kStartFile, "[/sub/cfg/start/1]\r\nCmd=/usr/bin/sysd\r\nlaunchtype=1\r\n"
                        "[/sub/cfg/start/2]\r\nCmd=/usr/moravel/bin/a\r\nlaunchtype=2\r\n"
                        "[/sub/cfg/start/3]\r\nCmd=/usr/moravel/bin/collector\r\nArgv=-b main/x\r\n");
    }

    // Replaces the whole file; the text is stored in Windows-1251, so text() has to decode it the
    // same way.
    void put(const QString& path, const QString& text) { controller.PutFile(path, Encode1251(text)); }
    QString text(const QString& path) const { return Decode1251(controller.FileBytes(path)); }
    // Parses the controller's current bytes on each call, so unsaved model changes do not show.
    TV730IniFile controllerIni(const QString& path) const
    {
        TV730IniFile ini;
        ini.SetText(text(path));
        return ini;
    }
    static void putLocal(const QString& relativePath, const QString& text)
    {
        EXPECT_TRUE(SaveTextToFile(ConfigFolder() + "Local/cfg/" + relativePath, text, false, false));
    }

    // Order matters, as members are destroyed in reverse: the current guard lets go of config
    // before config dies, and config dies while the controller and its protocol guard still exist.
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
