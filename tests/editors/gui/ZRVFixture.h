/*
 * Gives the editor tests a whole controller in memory, with the program-wide records, the protocol
 * and the main window replaced by test ones. The constructor fills the protocol's stored copy and
 * reads it once, so a test starts with globals equal to what the controller holds. After that a
 * read overwrites the globals from the stored copy, and a write carries channels and devices back
 * into it. The fake controller is asked first in both directions, so a refused or raising call
 * moves no record.
 */
#pragma once

#include "ControllerConfigRecords.h"
#include "ControllerFileTree.h"
#include "FakeController.h"
#include "FakeMainFormUI.h"
#include "ForwardingProtocol.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "ProgramSettings.h"
#include "TempHome.h"

#include <QDir>

#include <gtest/gtest.h>

// The controller as the ZRV windows see it: ReadConfiguration fills the
// program-wide records from `Stored` (what the controller holds), and the
// fake controller underneath refuses or raises on demand.
class TZRVProtocol final : public TForwardingProtocol
{
public:
    struct TRecords
    {
        TLinkTypes LinkTypes;
        THWTypes HWTypes;
        QList<TLink> Links;
        TDevTypes DevTypes;
        QList<TDevice> Devices;
        QList<TExport> Exports;
    };

    explicit TZRVProtocol(FakeController& controller) : TForwardingProtocol(controller), m_controller(controller) {}

    bool ReadConfiguration() override
    {
        if (!m_controller.ReadConfiguration())
            return false;
        // Called before the copying below, so the callback still sees the old records: with two
        // channels stored and three in memory it counts three.
        if (DuringRead)
            DuringRead();
        LinkTypes = Stored.LinkTypes;
        HWTypes = Stored.HWTypes;
        Links = Stored.Links;
        DevTypes = Stored.DevTypes;
        Devices = Stored.Devices;
        Exports = Stored.Exports;
        return true;
    }
    // What was written: the records at the time of the write.
    bool WriteConfiguration() override
    {
        if (!m_controller.WriteConfiguration())
            return false;
        // Only channels and devices travel back. Changes to exports or to the type lists stay in
        // memory, and the next successful read replaces them.
        Stored.Links = Links;
        Stored.Devices = Devices;
        return true;
    }

    TRecords Stored;
    // Runs inside the read, as the main window's events do while it waits.
    std::function<void()> DuringRead;

private:
    FakeController& m_controller;
};

// Group and port follow from the number, so values taken from the wrong channel show up: number 3
// gives group 3 and port 2403.
inline TLink ZRVChannel(int number, const QString& id, int type, const QString& description)
{
    TLink link;
    link.Number = number;
    link.Name = id;
    link.FileName = id + ".ini";
    link.Type = type;
    link.Description = description;
    link.State = "Enabled";
    link.Version = "1.0.0.0";
    link.Group = number;
    link.Timeout = 1000;
    link.BufferSize = 512;
    link.Port = 2400 + number;
    link.IP = "10.0.0." + QString::number(number);
    // Selects ttyS1 in the fixture's hardware list, which differs from the ttyS0 that a fresh
    // serial layout starts with.
    link.HW = 1;
    link.FlowControl = "none";
    link.Parity = "even";
    link.Speed = "19200";
    link.StopBits = "1";
    link.DataBits = 8;
    return link;
}

// Three channels (a TCP server, a TCP client, a serial port), two meters and
// two centre links, one of them a converter of channels 1 and 3.
class ZRVFixture : public ::testing::Test
{
protected:
    ZRVFixture()
    {
        controller.LocalMirrorDir = home.Path() + "V730/";
        // Tests put files such as 4.ini into these folders to occupy an id, so the folders have to
        // exist beforehand.
        QDir().mkpath(GetLocalControllerPath(kFolderLinks));
        QDir().mkpath(GetLocalControllerPath(kFolderDevices));
        TZRVProtocol::TRecords& records = protocol.Stored;
        records.LinkTypes = {{1, "TCP сервер"}, {2, "TCP клиент"}, {3, "Последовательный порт"}};
        records.HWTypes = {{0, "ttyS0"}, {1, "ttyS1"}, {2, "ttyS2"}};
        records.Links = {ZRVChannel(1, "eth0", 1, "Сервер"), ZRVChannel(2, "eth1", 2, "Клиент"),
                         ZRVChannel(3, "com1", 3, "Счётчики")};
        records.DevTypes = {{1, "Модуль телемеханики"}, {3, "Счётчик"}};
        TDevice meter;
        meter.Number = 1;
        meter.Name = "meter1";
        meter.FileName = "meter1.ini";
        meter.Type = 3;
        meter.State = "Enabled";
        meter.Description = "Ввод 1";
        meter.Counter.LinkNumber = 17;
        meter.Counter.UserName = "admin";
        meter.Counter.Password = "3141";
        meter.Counter.A = 500.5;
        meter.Counter.Ktt = 40;
        meter.Counter.Ktn = 1;
        meter.Counter.Ks = 0.5;
        meter.Counter.Link = "com1";
        // Copied before the changes, so both meters share type 3, network number 17 and the
        // coefficients.
        TDevice second = meter;
        second.Number = 2;
        second.Name = "meter2";
        second.Description = "Ввод 2";
        // Matches no channel id, which gives the tests a device whose port column shows dashes and
        // whose setup has nothing to open.
        second.Counter.Link = "nowhere";
        records.Devices = {meter, second};
        TExport iec;
        iec.Number = 1;
        iec.Name = "iec";
        iec.Type = 1;
        iec.Description = "МЭК 104";
        TExport converter;
        converter.Number = 2;
        converter.Name = "conv";
        converter.Type = 3;
        converter.Description = "Преобразователь";
        // These are channel numbers, not positions in the list, so deleting channel 2 would leave
        // the second link pointing at the wrong place.
        converter.Link1 = 1;
        converter.Link2 = 3;
        records.Exports = {iec, converter};
        // Copies the stored records into the globals; this read is subtracted from the count that
        // Reads returns.
        EXPECT_TRUE(protocol.ReadConfiguration());
        // Only the reads of the code under test count.
        readsBefore = controller.CallCount(FakeController::Op::ReadConfiguration);
    }

    int Reads() const { return controller.CallCount(FakeController::Op::ReadConfiguration) - readsBefore; }
    int Writes() const { return controller.CallCount(FakeController::Op::WriteConfiguration); }

    // Members are built in this order and destroyed in reverse. The protocol needs the fake
    // controller, and the guards that publish the protocol and the main window come after those
    // objects, so they end before the objects they point to.
    TTempHome home;
    TScopedGlobal<TPrimary> primary{Primary, {}};
    TScopedGlobal<TLinkTypes> linkTypes{LinkTypes, {}};
    TScopedGlobal<THWTypes> hwTypes{HWTypes, {}};
    TScopedGlobal<QList<TLink>> links{Links, {}};
    TScopedGlobal<TDevTypes> devTypes{DevTypes, {}};
    TScopedGlobal<QList<TDevice>> devices{Devices, {}};
    TScopedGlobal<QList<TExport>> exports{Exports, {}};
    TScopedGlobal<TProgramSettings> settings{ProgramSettings, {}};
    TScopedGlobal<bool> localMode{LocalConfigMode, false};
    FakeController controller;
    TZRVProtocol protocol{controller};
    TScopedGlobal<IMainFormProtocol*> protocolGuard{MainFormProtocol, &protocol};
    FakeMainFormUI mainForm;
    TScopedGlobal<IMainFormUI*> ui{MainFormUI, &mainForm};
    int readsBefore = 0;
};
