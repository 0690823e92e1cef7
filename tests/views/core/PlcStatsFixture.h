/*
 * Builds the configuration files on a fake controller and points the global protocol, window and
 * mode variables at test objects while a test lives. The members are constructed first, in their
 * order here, and the constructor body then writes the files, so a derived fixture finds them in
 * place. Tests add or replace files with Put before they load anything.
 */
#pragma once

// A controller with modem pools for the statistics suites: the shipped device
// and pool types, a Lumor RF pool (Id 4) and a PLC pool (Id 2), three meters
// of type 101 polled over the PLC network, their serial map and a fake
// controller behind the protocol facade.

#include "Cp1251.h"
#include "FakeController.h"
#include "FakeMainFormUI.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "V730Config.h"
#include "V730Global.h"
#include "V730ModelHost.h"
#include "V730ModelInit.h"

#include <gtest/gtest.h>

class PlcStatsFixture : public ::testing::Test
{
protected:
    PlcStatsFixture()
    {
        // OVX_TEST_SOURCE_DIR must name the test source folder, since the shipped type
        // descriptions are copied from a path relative to it.
        for (const char* family : {"plc", "devices", "sub"})
            CopyFolderTree(qEnvironmentVariable("OVX_TEST_SOURCE_DIR") + "/../../data/Local/cfg/" + family,
                           ConfigFolder() + "Local/cfg/" + family);
        // These paths decide where the other files must lie: configuration in cfg, reports in cmd,
        // archives and the serial map in data.
        Put("/usr/moravel/primary.ini", "[Main]\r\nSoftwareType=VX730\r\nName=КП-7\r\n[Path]\r\n"
                                        "Configuration=/usr/moravel/cfg\r\nCommand=/usr/moravel/cmd\r\n"
                                        "Storage=/usr/moravel/data\r\nUserware=/usr/moravel/bin\r\n"
                                        "[Version]\r\nVersion=2.0.2.4\r\n");
        Put("/usr/moravel/cfg/plc/list.ini", "[/plc/list]\r\nnextid=5\r\n"
                                             "[/plc/list/2]\r\ntype=1\r\ndescription=Концентратор\r\n"
                                             "[/plc/list/4]\r\ntype=19\r\ndescription=Радиосеть\r\n");
        Put("/usr/moravel/cfg/plc/4.ini", "[/plc/cfg/4]\r\nUpdateBuild=3021\r\n[/plc/cfg/4/repeaters]\r\n1=R-1\r\n2=R-2\r\n");
        // The next added device gets id 10 and so the file 10.ini; a test counts on that.
        Put("/usr/moravel/cfg/devices/list.ini",
            "[/devices/list]\r\nnextid=10\r\n"
            "[/devices/list/self]\r\ntype=128\r\ndescription=Контроллер\r\norder=1\r\n"
            "[/devices/list/3]\r\ntype=101\r\ndescription=Квартира 3\r\norder=2\r\nenabled=1\r\n"
            "[/devices/list/5]\r\ntype=101\r\ndescription=Квартира 5\r\norder=3\r\nenabled=1\r\n"
            "[/devices/list/7]\r\ntype=101\r\ndescription=Квартира 7\r\norder=4\r\nenabled=1\r\n");
        // Base, address and serial are those of a record in the statistics tests, which makes
        // device 3 the matched one. Device 5 has no such record.
        Put("/usr/moravel/cfg/devices/3.ini",
            "[/devices/cfg/3]\r\nserialnumber=1001\r\nplcnzif=1\r\nplcbaseaddress=B1\r\nplcremoteaddress=31\r\n");
        Put("/usr/moravel/cfg/devices/5.ini",
            "[/devices/cfg/5]\r\nserialnumber=2002\r\nplcnzif=1\r\nplcbaseaddress=B1\r\nplcremoteaddress=32\r\n");
        // Not polled over the network: not a pool device.
        Put("/usr/moravel/cfg/devices/7.ini", "[/devices/cfg/7]\r\nserialnumber=7007\r\nplcnzif=0\r\n");
        // Ties serial 1001 of type 101 to the signals of device 3.
        Put("/usr/moravel/data/serial.xml", "<r S=\"1001\" K=\"101\" D=\"dev$3\"/>\r\n");
        Put("/usr/moravel/cfg/tags.ini", "[/Tags]\r\n1=dev$3\\total\\AI\r\n2=dev$5\\total\\AI\r\n\r\n[/TagsOff]\r\n");
    }

    // The controller's files are in code page 1251, so Cyrillic text is converted on the way in
    // and back on the way out.
    void Put(const QString& path, const QString& text) { controller.PutFile(path, Encode1251(text)); }
    QString ControllerText(const QString& path) const { return Decode1251(controller.FileBytes(path)); }

    // The order matters: the controller and the window exist before the globals point at them, and
    // config, declared last, is destroyed while they are still set.
    TScopedV730Model model;
    TScopedModelHost host;
    TTempHome home;
    FakeController controller;
    FakeMainFormUI mainForm;
    TScopedGlobal<IMainFormProtocol*> protocol{MainFormProtocol, &controller};
    TScopedGlobal<IMainFormUI*> ui{MainFormUI, &mainForm};
    // A test that needs the other mode sets its own guard in an inner scope, and this value
    // returns afterwards.
    TScopedGlobal<bool> mode{ExclusiveMode, false};
    TScopedGlobal<bool> remote{LocalConfigMode, false};
    TV730Config config;
};
