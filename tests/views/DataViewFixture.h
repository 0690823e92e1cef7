/*
 * Builds a small but complete controller configuration for the current-data view: type lists on
 * the local side, and the descriptor, devices, signals, links and exports on the fake controller.
 * The constructor writes it all before a test starts its presenter. Tests then overwrite single
 * files through Put, or point the server link at a real slave through SetSlavePort, and read the
 * shown boxes back through BoxTexts. The clock, the configuration mode and the port journal are
 * globals replaced for the fixture's life.
 */
#pragma once

// A controller for the current-data view: a device with telecontrol,
// measurement, analog-output and system signals, current values in
// "/tmp/tags.xml", and two IEC 104 export tasks, one on a TCP server link
// (whose port a test points at its own IEC 104 slave) and one on a TCP
// client link, which no master can reach.

#include "ControllerViewsEnvironment.h"

#include "Cp1251.h"
#include "FileUtils.h"
#include "TestFiles.h"
#include "V730Debug.h"

#include <QString>

#include <gtest/gtest.h>

class DataViewFixture : public ::testing::Test
{
protected:
    // The same number as DevNum in the export files; a slave has to answer under it.
    static constexpr int kStation = 7;

    DataViewFixture()
    {
        UseShippedTypes("sub");
        PutLocal("devices/types.ini", "[devices/types/1]\r\ntype=0\r\ndescription=Счётчик\r\n");
        PutLocal("links/types.ini", "[/links/types/1]\r\ntype=1\r\nroottype=1\r\ndeftype=1\r\ndescription=TCP сервер\r\n"
                                    "[/links/types/2]\r\ntype=2\r\nroottype=2\r\ndeftype=2\r\ndescription=TCP клиент\r\n");
        PutLocal("exports/types.ini", "[/exports/types/4]\r\ntype=4\r\nroottype=4\r\ndeftype=4\r\n"
                                      "description=МЭК 60870-5-104\r\n");
        Put("/usr/moravel/primary.ini", "[Main]\r\nName=КП-1\r\nSoftwareType=VX730\r\n[Path]\r\n"
                                        "Configuration=/usr/moravel/cfg\r\nStorage=/usr/moravel/store/\r\n"
                                        "[Version]\r\nVersion=2.0.2.4\r\n");
        Put("/usr/moravel/cfg/devices/list.ini", "[devices/list]\r\nnextid=11\r\n"
                                                 "[devices/list/self]\r\ntype=1\r\ndescription=Контроллер\r\n"
                                                 "[devices/list/3]\r\ntype=1\r\ndescription=Счетчик 1\r\n");
        // These numbers are the keys that the exports' Address and Tags sections use, so
        // renumbering a signal here means changing SetSlavePort too.
        Put("/usr/moravel/cfg/tags.ini", "[/Tags]\r\n1=self\\EnableControl\\DO\r\n2=dev$3\\x\\DO\r\n"
                                         "3=dev$3\\f\\AI\r\n4=dev$3\\z\\DDO\r\n5=dev$3\\appar\\p\\AO\r\n"
                                         "6=dev$3\\x\\CMD\r\n\r\n[/TagsOff]\r\n");
        // Signals 4, 5 and 6 have no entry and start without a value. The zero S of
        // self\EnableControl\DO stands for no time.
        Put("/tmp/tags.xml", "<tag N=\"dev$3\\f\\AI\" V=\"12.5\" S=\"20261216100000\" R=\"20261216100001\"/>\r\n"
                             "<tag N=\"dev$3\\x\\DO\" V=\"1\" S=\"20261216100500\" R=\"20261216100501\"/>\r\n"
                             "<tag N=\"self\\EnableControl\\DO\" V=\"0\" S=\"0\" R=\"20261216100501\"/>\r\n");
        Put("/usr/moravel/cfg/links/list.ini", "[/links/list/1]\r\ntype=1\r\ndescription=Сервер МЭК\r\n"
                                               "[/links/list/2]\r\ntype=2\r\ndescription=Клиент МЭК\r\n");
        Put("/usr/moravel/cfg/exports/list.ini", "[/exports/list/1]\r\ntype=4\r\ndescription=МЭК на сервере\r\n"
                                                 "[/exports/list/2]\r\ntype=4\r\ndescription=МЭК на клиенте\r\n");
        Put("/usr/moravel/cfg/exports/2.ini", "[/exports/cfg/2]\r\nlinkname=/links/cfg/2\r\nDevNum=7\r\n");
        SetSlavePort(2404);
        // Direct access, under which no exports are offered. Tests of the IEC side set 2 before
        // they call Start.
        env.Controller.AccessInterface = 0;
        env.Controller.Address.Host = QStringLiteral("127.0.0.1");
    }

    // The server link's port and the served export, with its map of
    // signal numbers to addresses (the CMD signal has a row in no tree).
    void SetSlavePort(quint16 port, const QString& exportExtra = QString())
    {
        Put("/usr/moravel/cfg/links/1.ini", QStringLiteral("[/links/cfg/1]\r\nport=%1\r\n").arg(port));
        // The extra text goes before the Address section, so its keys belong to the export's own
        // section. Signal 5, the analog output, gets no address, which leaves one visible row
        // outside the map.
        Put("/usr/moravel/cfg/exports/1.ini",
            "[/exports/cfg/1]\r\nlinkname=/links/cfg/1\r\nDevNum=7\r\npar_k=12\r\nTimeGenQuest=0\r\n" + exportExtra
                + "[/exports/cfg/1/Address]\r\n1=100\r\n2=101\r\n3=102\r\n4=103\r\n6=106\r\n"
                  "[/exports/cfg/1/Tags]\r\n1=self\\EnableControl\\DO\r\n2=dev$3\\x\\DO\r\n3=dev$3\\f\\AI\r\n"
                  "4=dev$3\\z\\DDO\r\n6=dev$3\\x\\CMD\r\n");
    }

    void PutLocal(const QString& relativePath, const QString& text)
    {
        EXPECT_TRUE(SaveTextToFile(ConfigFolder() + "Local/cfg/" + relativePath, text, false, false));
    }
    // The text is encoded to code page 1251 here, so tests may write Cyrillic descriptions
    // directly.
    void Put(const QString& path, const QString& text) { env.Controller.PutFile(path, Encode1251(text)); }

    // The boxes' texts in order.
    QStringList BoxTexts() const
    {
        QStringList texts;
        for (const TMessageBoxRequest& box : env.Boxes.Boxes())
            texts << box.Text;
        return texts;
    }

    // Fixed at noon of 16 December 2026, which the expected update time and the default archive
    // period rely on.
    TScopedNowSource now{[] { return *TDateTime::FromDateTime(QDate(2026, 12, 16), QTime(12, 0)); }};
    TScopedGlobal<bool> remote{LocalConfigMode, false};
    TControllerViewsEnvironment env;
    TJournalLineList journalLines;
    TV730Debug journal{journalLines};
    // This member exists for its initializer, which switches the journal on at this point of the
    // construction order: after the journal is built and before the guard below makes it the
    // global PortJournal. The order of these declarations matters for that reason.
    const bool journalOn = [this] {
        journal.SetOn(true);
        return true;
    }();
    TScopedGlobal<TV730Debug*> journalGuard{PortJournal, &journal};
};
