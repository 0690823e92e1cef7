/*
 * Test support for the journal windows. Building the fixture puts the device types, the
 * controller's descriptor and the names of the clock events where the journal code looks for them,
 * then resets the event lists and the state that journal windows share. A test adds its own files
 * to Controller, opens a journal and compares its grid with the strings that Texts makes from the
 * model.
 */
#pragma once

#include "ControllerConfigRecords.h"
#include "ControllerJournal.h"
#include "ControllerViewsEnvironment.h"
#include "Cp1251.h"
#include "FileUtils.h"
#include "V730Global.h"
#include "WQListsFile.h"

#include <gtest/gtest.h>

// A controller for the journals: its descriptor read already (a firmware
// that logs into /var/local/log/), a storage folder of day archives and the
// texts of the clock events.
class ControllerJournalFixture : public ::testing::Test, public TControllerViewsEnvironment
{
protected:
    explicit ControllerJournalFixture(bool extended = false) : TControllerViewsEnvironment(extended)
    {
        EXPECT_TRUE(SaveTextToFile(ConfigFolder() + "Local/cfg/devices/types.ini",
                                   "[devices/types/1]\r\ntype=0\r\ndescription=Контроллер\r\n", false, false));
        Controller.PutFile("/usr/moravel/primary.ini",
                           Encode1251(u"[Main]\r\nName=Подстанция 5\r\nSoftwareType=VX730\r\n[Path]\r\n"
                                      "Configuration=/usr/moravel/cfg\r\nStorage=/usr/moravel/store/\r\n"
                                      "Userware=/usr/ware\r\n[Version]\r\nVersion=2.0.2.4.26212\r\n"));
        EXPECT_TRUE(SaveTextToFile(ExeFolder() + "WQLists.ini",
                                   "[EVDDescs]\r\n1008=Коррекция времени\r\n1009=Установка времени\r\n"
                                   "1108=Коррекция времени по GPS\r\n1109=Установка времени по GPS\r\n",
                                   false, false));
        // The lists are reset after WQLists.ini is written, and once more in the destructor, so
        // that one test's event texts do not serve the next.
        ResetWQLists();
        JournalShared() = TJournalShared();
    }
    ~ControllerJournalFixture() override { ResetWQLists(); }

    static TPrimary Described()
    {
        // The values repeat primary.ini above, except the date, which that file does not hold.
        TPrimary primary;
        primary.Name = QStringLiteral("Подстанция 5");
        primary.Configuration = QStringLiteral("/usr/moravel/cfg");
        primary.Storage = QStringLiteral("/usr/moravel/store/");
        primary.Userware = QStringLiteral("/usr/ware");
        primary.Version = QStringLiteral("2.0.2.4.26212");
        primary.Date = QStringLiteral("01.02.2020");
        return primary;
    }

    // The texts of the grid, row by row, cells joined by "|".
    static QStringList Texts(const TJournalTableModel& model)
    {
        QStringList rows;
        for (int row = 0; row < model.rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model.columnCount(); ++column)
                cells << model.index(row, column).data().toString();
            rows << cells.join('|');
        }
        return rows;
    }

    // As a member initializer this runs after the base classes are built and before the
    // constructor's body, so the descriptor counts as known by the time the files are written.
    TScopedGlobal<TPrimary> PrimaryRecord {Primary, Described()};
};
