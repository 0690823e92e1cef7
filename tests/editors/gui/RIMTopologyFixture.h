#pragma once

// A controller with one RIM concentrator (pool 5) and its meters, read by the
// program's own configuration root, for the tests of the topology window.

#include "Cp1251.h"
#include "FakeController.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "V730Config.h"
#include "V730Global.h"
#include "V730ModelHost.h"
#include "V730ModelInit.h"

#include <QDir>
#include <QStringList>

#include <gtest/gtest.h>

inline const QString kTopologyFile = QStringLiteral("/usr/moravel/cfg/plc/rim5.xml");
inline const QString kStateFile = QStringLiteral("/usr/moravel/cmd/RaRaV/rim5.xml");
inline const QString kPool = QStringLiteral("/plc/cfg/5");

// The text of a topology file from element lines.
inline QString TopologyText(const QStringList& elements)
{
    QString text = QStringLiteral("<configurator_state version=\"1.0\" encoding=\"utf-8\">\r\n");
    for (const QString& element : elements)
        text += element + QStringLiteral("\r\n");
    return text + QStringLiteral("</configurator_state>");
}

class RIMTopologyFixture : public ::testing::Test
{
protected:
    RIMTopologyFixture()
    {
        UseShippedTypes("plc");
        UseShippedTypes("devices");
        UseShippedTypes("sub");
        Put("/usr/moravel/primary.ini", "[Main]\r\nSoftwareType=VX730\r\n[Path]\r\nConfiguration=/usr/moravel/cfg\r\n"
                                        "Command=/usr/moravel/cmd\r\nStorage=/usr/moravel/data\r\n"
                                        "Userware=/usr/moravel/bin\r\n[Version]\r\nVersion=2.0.2.4\r\n");
        Put("/usr/moravel/cfg/plc/list.ini", "[/plc/list]\r\nnextid=7\r\n"
                                             "[/plc/list/5]\r\ntype=3\r\ndescription=Концентратор RIM\r\n"
                                             "[/plc/list/6]\r\ntype=3\r\ndescription=Другой\r\n");
    }

    // Meters of type 158 (kind 12): "Id:serial@pool" with more "key=value"
    // lines after a "|" ("1:1001@/plc/cfg/5|phase=A|Attention=1").
    void PutMeters(const QStringList& meters)
    {
        QString list = "[/devices/list]\r\nnextid=50\r\n";
        for (const QString& meter : meters) {
            const QString head = meter.section('|', 0, 0);
            const QString id = head.section(':', 0, 0);
            list += "[/devices/list/" + id + "]\r\ntype=158\r\ndescription=Счётчик " + id + "\r\n";
            QString file = "[/devices/cfg/" + id + "]\r\nlinkname=" + head.section('@', 1) + "\r\n"
                + "serialnumber=" + head.section(':', 1).section('@', 0, 0) + "\r\n";
            for (const QString& line : meter.section('|', 1).split('|', Qt::SkipEmptyParts))
                file += line + "\r\n";
            Put("/usr/moravel/cfg/devices/" + id + ".ini", file);
        }
        Put("/usr/moravel/cfg/devices/list.ini", list);
    }
    void Put(const QString& path, const QString& text) { controller.PutFile(path, Encode1251(text)); }
    QString ControllerText(const QString& path) const { return Decode1251(controller.FileBytes(path)); }
    // The family's types and signal models as the program ships them.
    static void UseShippedTypes(const QString& family)
    {
        const QString relative = "Local/cfg/" + family;
        CopyFolderTree(qEnvironmentVariable("OVX_TEST_SOURCE_DIR") + "/../../data/" + relative,
                       ConfigFolder() + relative);
    }

    TScopedV730Model model;
    TScopedModelHost host;
    TTempHome home;
    FakeController controller;
    TScopedGlobal<IMainFormProtocol*> protocol{MainFormProtocol, &controller};
    TScopedGlobal<bool> exclusive{ExclusiveMode, false};
    TScopedGlobal<bool> local{LocalConfigMode, false};
    TV730Config config;
};
