/*
 * Prepares the files a device list needs and a model to show them. The constructor copies the
 * shipped type files into the local configuration folder and puts the main settings, device list,
 * device settings and signal list on the fake controller; it calls no load itself, so a test does
 * that first. The helpers then read cells and signal ticks from the model, or decode the files
 * written back to the controller.
 */
#pragma once

// A configuration of the shipped device types over a fake controller: the
// controller's own device, a three-phase meter (type 16, with ticks of its
// own) and a blocked one-phase meter (type 33), and the device list model.

#include "Cp1251.h"
#include "DeviceInfo.h"
#include "DeviceListModel.h"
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
#include "V730PropertyList.h"
#include "V730TagList.h"
#include "V730TypeModels.h"
#include "V730TypedNodes.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <gtest/gtest.h>

using Col = TDeviceListModel::TColumn;

class DeviceListFixture : public ::testing::Test
{
protected:
    DeviceListFixture()
    {
        const QString shipped = QString::fromLocal8Bit(qgetenv("OVX_TEST_SOURCE_DIR")) + "/../../data/Local/cfg";
        QDirIterator files(shipped, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            // Cutting off the source folder keeps the rest of the path with its slash, so
            // "/a/b.ini" below the source becomes "Local/cfg/a/b.ini" below the configuration
            // folder.
            const QString target = ConfigFolder() + "Local/cfg" + file.mid(shipped.size());
            QDir().mkpath(QFileInfo(target).path());
            WriteFileBytes(target, ReadFileBytes(file));
        }
        put("/usr/moravel/primary.ini", "[Main]\r\nSoftwareType=VX730\r\n[Path]\r\n"
                                        "Configuration=/usr/moravel/cfg\r\n[Version]\r\nVersion=2.0.2.4\r\n");
        // The section names carry the device ids: 3 and 5 here match the files 3.ini and 5.ini and
        // the "dev$3" and "dev$5" of the signal list. nextid lies above the highest id in use.
        put("/usr/moravel/cfg/devices/list.ini",
            "[/devices/list]\r\nnextid=6\r\n"
            "[/devices/list/self]\r\ntype=128\r\ndescription=Контроллер\r\norder=1\r\n"
            "[/devices/list/3]\r\ntype=16\r\ndescription=Ввод 1\r\norder=2\r\nenabled=1\r\n"
            "[/devices/list/5]\r\ntype=33\r\ndescription=Квартира\r\norder=3\r\nenabled=0\r\nreadonly=1\r\n");
        put("/usr/moravel/cfg/devices/3.ini", "[/devices/cfg/3]\r\nNetAddress=12\r\nSerialNumber=1001\r\nKtt=10\r\n");
        put("/usr/moravel/cfg/devices/5.ini", "[/devices/cfg/5]\r\nNetAddress=7\r\nSerialNumber=2002\r\n");
        // Signals 1 and 2 are switched on, 3 and 4 off. Device 3 has signals in both sections,
        // device 5 only a switched-off one.
        put("/usr/moravel/cfg/tags.ini", "[/Tags]\r\n1=dev$3\\total\\import\\a\\e\\AI\r\n2=dev$3\\f\\AI\r\n"
                                         "\r\n[/TagsOff]\r\n3=dev$3\\l$2\\v\\AI\r\n4=dev$5\\f\\AI\r\n");
        // Errors are gathered as "context message" for tests to compare. The program's own
        // exceptions give their text through Message(); for others what() is read as UTF-8.
        model.SetErrorReporter([this](const QString& context, const std::exception& error) {
            const auto* own = dynamic_cast<const EVX730Excetion*>(&error);
            errors << context + " " + (own ? own->Message() : QString::fromUtf8(error.what()));
        });
    }

    // Files on the controller are in code page 1251, so text is encoded here and decoded again in
    // controllerIni.
    void put(const QString& path, const QString& text) { controller.PutFile(path, Encode1251(text)); }
    TV730IniFile controllerIni(const QString& path)
    {
        TV730IniFile ini;
        ini.SetText(Decode1251(controller.FileBytes(path)));
        return ini;
    }
    // The signals the written signal list keeps switched off.
    QStringList writtenOffSignals()
    {
        QStringList names;
        for (const QString& line : controllerIni("/usr/moravel/cfg/tags.ini").ReadSectionValues("/TagsOff"))
            names << line.section(u'=', 1);
        return names;
    }
    QString cell(int row, int column, int role = Qt::DisplayRole)
    {
        return model.data(model.index(row, column), role).toString();
    }
    // Compares the raw id and not the displayed text; -1 means that no row has it.
    int rowOfId(const QString& id)
    {
        for (int row = 0; row < model.rowCount(); ++row)
            if (cell(row, Col::colId, TDeviceListModel::RawValueRole) == id)
                return row;
        return -1;
    }
    // The tick of a named signal in the row's records.
    int tick(int row, const QString& name)
    {
        const TWQTagInfo* record = model.RowInfo(row)->TagInfo().FindByName(name);
        // -1 stands for a signal the row does not have, which keeps it apart from one that is
        // present but not ticked.
        return record ? record->CheckState : -1;
    }

    // Members are built in this order, before the constructor body, and destroyed in reverse. The
    // controller must come before the protocol global that holds its address, and the
    // configuration before the model built on it.
    TScopedV730Model v730model;
    TScopedModelHost host;
    TTempHome home;
    FakeController controller;
    TScopedGlobal<IMainFormProtocol*> protocol{MainFormProtocol, &controller};
    TScopedGlobal<bool> mode{ExclusiveMode, false};
    TScopedGlobal<bool> remote{LocalConfigMode, false};
    TV730Config config;
    TDeviceListModel model{config};
    QStringList errors;
};
