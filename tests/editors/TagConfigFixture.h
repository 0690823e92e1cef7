#pragma once

// A controller configuration for the suites of the signal descriptions and
// the tag tree: the started model, a temporary program folder and a fake
// controller behind the protocol facade, holding devices, an export task,
// the signal list and its extended information, read through a real root.

#include "Cp1251.h"
#include "FakeController.h"
#include "FileUtils.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "V730Config.h"
#include "V730Global.h"
#include "V730ModelHost.h"
#include "V730ModelInit.h"

#include <QStringList>

#include <gtest/gtest.h>

class TagConfigTest : public ::testing::Test
{
protected:
    TagConfigTest()
    {
        UseShippedTypes("sub");
        PutLocal("devices/types.ini", "[devices/types/1]\r\ntype=0\r\ndescription=Счётчик\r\n");
        PutLocal("exports/types.ini", "[exports/types/1]\r\ntype=0\r\n");
        PutController("/usr/moravel/primary.ini", "[Main]\r\nSoftwareType=VX730\r\n[Path]\r\n"
                                                  "Configuration=/usr/moravel/cfg\r\n[Version]\r\nVersion=2.0.2.4\r\n");
        PutController("/usr/moravel/cfg/devices/list.ini",
                      "[devices/list]\r\nnextid=11\r\n"
                      "[devices/list/self]\r\ntype=1\r\ndescription=Контроллер\r\n"
                      "[devices/list/3]\r\ntype=1\r\ndescription=Счетчик 1\r\n"
                      "[devices/list/10]\r\ntype=1\r\ndescription=Счетчик 10\r\n");
        PutController("/usr/moravel/cfg/exports/list.ini",
                      "[exports/list]\r\nnextid=2\r\n[exports/list/1]\r\ntype=1\r\ndescription=МЭК 104\r\n");
    }

    // tags.ini from "number=name" lines; names after "off:" are switched off.
    void PutTags(const QStringList& on, const QStringList& off = {})
    {
        PutController("/usr/moravel/cfg/tags.ini",
                      "[/Tags]\r\n" + on.join("\r\n") + "\r\n\r\n[/TagsOff]\r\n" + off.join("\r\n") + "\r\n");
    }
    void PutExtInfo(const QString& text) { PutController("/usr/moravel/cfg/tagsextinfo.ini", text); }

    void PutLocal(const QString& relativePath, const QString& text)
    {
        EXPECT_TRUE(SaveTextToFile(ConfigFolder() + "Local/cfg/" + relativePath, text, false, false));
    }
    void PutController(const QString& path, const QString& text) { controller.PutFile(path, Encode1251(text)); }

    TScopedV730Model model;
    TScopedModelHost host;
    TTempHome home;
    FakeController controller;
    TScopedGlobal<IMainFormProtocol*> protocol{MainFormProtocol, &controller};
    TScopedGlobal<bool> mode{ExclusiveMode, false};
    TScopedGlobal<bool> remote{LocalConfigMode, false};
    TV730Config config;
};
