/*
 * The constructor writes the local device types into the temporary home and the controller's files
 * into the fake, then leaves config for the tests to query. Derived suites add or replace files
 * with the Put helpers, and should do so before the model first reads the path concerned. Text
 * goes to the controller in code page 1251, while local files are saved through SaveTextToFile.
 */
#pragma once

// A controller for the suites of the value lists: the started model, a
// temporary program folder and a fake controller behind the protocol facade,
// holding devices, the signal list and a storage folder for day archives.

#include "Cp1251.h"
#include "FakeController.h"
#include "FakeMainFormUI.h"
#include "FileUtils.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "V730Config.h"
#include "V730Global.h"
#include "V730ModelHost.h"
#include "V730ModelInit.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

class DataConfigTest : public ::testing::Test
{
protected:
    DataConfigTest()
    {
        UseShippedTypes("sub");
        PutLocal("devices/types.ini", "[devices/types/1]\r\ntype=0\r\ndescription=Счётчик\r\n");
        // The two folders named here must match the paths used elsewhere: the lists below lie
        // under Configuration, and suites put their day archives under Storage.
        PutController("/usr/moravel/primary.ini",
                      "[Main]\r\nSoftwareType=VX730\r\n[Path]\r\nConfiguration=/usr/moravel/cfg\r\n"
                      "Storage=/usr/moravel/store/\r\n[Version]\r\nVersion=2.0.2.4\r\n");
        PutController("/usr/moravel/cfg/devices/list.ini",
                      "[devices/list]\r\nnextid=11\r\n"
                      "[devices/list/self]\r\ntype=1\r\ndescription=Контроллер\r\n"
                      "[devices/list/3]\r\ntype=1\r\ndescription=Счетчик 1\r\n");
        PutController("/usr/moravel/cfg/tags.ini", "[/Tags]\r\n1=self\\GSM\\RSSI\\AI\r\n2=dev$3\\i$1\\DI\r\n"
                                                   "3=dev$3\\i$2\\DI\r\n4=self\\EVD\r\n\r\n[/TagsOff]\r\n");
    }

    void PutLocal(const QString& relativePath, const QString& text)
    {
        EXPECT_TRUE(SaveTextToFile(ConfigFolder() + "Local/cfg/" + relativePath, text, false, false));
    }
    void PutController(const QString& path, const QString& text) { controller.PutFile(path, Encode1251(text)); }
    // Copies the file byte for byte, without the encoding step of PutController, so a fixture must
    // already be in the controller's encoding. A failed ASSERT leaves only this helper; the
    // calling test goes on.
    void PutFixture(const QString& controllerPath, const QString& fixture)
    {
        QFile file(QStringLiteral(VIEWS_CORE_DATA) + fixture);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << fixture.toStdString();
        controller.PutFile(controllerPath, file.readAll());
    }

    // The order matters: the model, its host and the home folder exist before config is built, and
    // the controller and form before the guards that store their addresses. Destruction runs
    // backwards, so config goes first.
    TScopedV730Model model;
    TScopedModelHost host;
    TTempHome home;
    FakeController controller;
    FakeMainFormUI mainForm;
    TScopedGlobal<IMainFormProtocol*> protocol{MainFormProtocol, &controller};
    TScopedGlobal<IMainFormUI*> ui{MainFormUI, &mainForm};
    TScopedGlobal<bool> mode{ExclusiveMode, false};
    TScopedGlobal<bool> remote{LocalConfigMode, false};
    TV730Config config;
};
