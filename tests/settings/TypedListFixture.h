/*
 * Builds a whole controller in memory for the typed list tests. The constructor body runs after
 * the members exist, so the globals already point at the fake controller and the empty
 * configuration when the files are put. The type descriptions go to the local configuration
 * folder, and the lists and parameter files go to the fake controller in code page 1251. Nothing
 * is loaded here: a test builds a model or an editor over config and calls Load itself.
 */
#pragma once

// A controller with the shipped link, sync and mail-account types: three
// links (the second blocked), an NTP and an NMEA time source (the NMEA one
// on link 2, its file missing) and two mail accounts, one of a type nobody
// describes.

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

class TypedListFixture : public ::testing::Test
{
protected:
    TypedListFixture()
    {
        // The four families take the shipped type files. The devices family is written by hand
        // below, with type 0 only.
        for (const char* family : {"links", "sync", "mbox", "sub"})
            UseShippedTypes(QString::fromLatin1(family));
        // An EXPECT and not an ASSERT, because a gtest ASSERT returns from the function and does
        // not compile in a constructor.
        EXPECT_TRUE(SaveTextToFile(ConfigFolder() + "Local/cfg/devices/types.ini",
                                   "[devices/types/1]\r\ntype=0\r\ndescription=Контроллер\r\n", false, false));
        put("/usr/moravel/primary.ini", "[Main]\r\nName=Подстанция\r\nSoftwareType=VX730\r\n[Path]\r\n"
                                        "Configuration=/usr/moravel/cfg\r\nUserware=/usr/moravel/bin\r\n"
                                        "[Version]\r\nVersion=2.0.2.4\r\n");
        // The programs are empty files in the Userware folder named in primary.ini, so only their
        // presence can matter.
        for (const char* program : {"ntpsync", "nmeasync", "usv2sync"})
            put(QStringLiteral("/usr/moravel/bin/") + QString::fromLatin1(program), "");
        put("/usr/moravel/cfg/devices/list.ini",
            "[/devices/list]\r\nnextid=2\r\n[/devices/list/self]\r\ntype=1\r\ndescription=УСПД\r\n");
        // nextid is one above the highest id in use: links 1 to 3 give 4. The blocked link is the
        // one with readonly=1.
        put("/usr/moravel/cfg/links/list.ini", "[/links/list]\r\nnextid=4\r\n"
                                               "[/links/list/1]\r\ntype=3\r\ndescription=Порт 1\r\norder=1\r\n"
                                               "[/links/list/2]\r\ntype=2\r\ndescription=Сервер ИВК\r\norder=2\r\n"
                                               "readonly=1\r\n"
                                               "[/links/list/3]\r\ntype=1\r\ndescription=Наладка\r\norder=3\r\n");
        put("/usr/moravel/cfg/links/1.ini", "[/links/cfg/1]\r\nspeed=9600\r\n");
        put("/usr/moravel/cfg/links/2.ini", "[/links/cfg/2]\r\nport=5000\r\n");
        put("/usr/moravel/cfg/links/3.ini", "[/links/cfg/3]\r\nport=502\r\n");
        // Source 1 has no enabled key and source 2 has enabled=0, which gives the tests one ticked
        // and one unticked row.
        put("/usr/moravel/cfg/sync/list.ini", "[/sync/list]\r\nnextid=3\r\n"
                                              "[/sync/list/1]\r\ntype=1\r\ndescription=Сервер времени\r\norder=1\r\n"
                                              "[/sync/list/2]\r\ntype=2\r\ndescription=Приёмник\r\norder=2\r\n"
                                              "enabled=0\r\n");
        put("/usr/moravel/cfg/sync/1.ini", "[/sync/cfg/1]\r\nip=10.0.0.1\r\nport=123\r\nperiod=600\r\n");
        put("/usr/moravel/cfg/mbox/list.ini", "[/mbox/list]\r\nnextid=3\r\n"
                                              "[/mbox/list/1]\r\ntype=1\r\ndescription=Офис\r\norder=1\r\n"
                                              "[/mbox/list/2]\r\ntype=7\r\ndescription=Старый\r\norder=2\r\n");
        put("/usr/moravel/cfg/mbox/1.ini", "[/mbox/cfg/1]\r\nSmtpServer=smtp.local\r\n");
        put("/usr/moravel/cfg/mbox/2.ini", "[/mbox/cfg/2]\r\n");
    }

    void put(const QString& path, const QString& text) { controller.PutFile(path, Encode1251(text)); }
    // Parses a fresh copy of the stored bytes on each call, so changing the result does not change
    // the controller's file.
    TV730IniFile controllerIni(const QString& path)
    {
        TV730IniFile ini;
        ini.SetText(Decode1251(controller.FileBytes(path)));
        return ini;
    }

    // The order of the members matters. C++ destroys them in reverse, so the guards that point
    // MainFormProtocol and CurrentConfig at controller and config go before those two objects do.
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
