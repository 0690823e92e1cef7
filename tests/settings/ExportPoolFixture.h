/*
 * Fills a fake controller and the program's own configuration folder with one consistent set of
 * export tasks, modem pools and devices. Each list.ini holds the type, description and order of
 * its entries, and the file named after an entry's id holds its parameters, so the ids in both
 * must agree. Tasks and pools point at links 1 to 3 by section path and at each other the same
 * way.
 */
#pragma once

// TypedListFixture's controller with export tasks, modem pools and meters:
// Modbus-slave tasks 1 (on link 1) and 2 (its map from task 1), a port
// converter 3 (links 1 and 3), a SPODUS server 4 (link 2) routing meter 1 at
// address 17; pools of codes 1, 3, 12, 16 and 19 with Ids 1, 5, 6, 7, 8; the
// controller's own device and two SPODUS meters, the first with its read
// meter name.

#include "TypedListFixture.h"

// A derived fixture's members are built after this constructor has run, so an editor loaded there
// finds every file in place.
class ExportPoolFixture : public TypedListFixture
{
protected:
    ExportPoolFixture()
    {
        UseShippedTypes(QStringLiteral("exports"));
        UseShippedTypes(QStringLiteral("plc"));
        // The pools' signal template, which saving the pools reads.
        WriteFileBytes(ConfigFolder() + "Local/cfg/plc/pooltags",
                       ReadFileBytes(qEnvironmentVariable("OVX_TEST_SOURCE_DIR") + "/../../data/Local/cfg/plc/pooltags"));
        // This goes to the program's own folder, while put() below names controller paths. Both
        // meters are of type 219. A failed write is only recorded by EXPECT_TRUE and the rest is
        // still laid out, as ASSERT_TRUE cannot be used in a constructor.
        EXPECT_TRUE(SaveTextToFile(ConfigFolder() + "Local/cfg/devices/types.ini",
                                   "[devices/types/1]\r\ntype=0\r\ndescription=Контроллер\r\n"
                                   "[devices/types/219]\r\ntype=219\r\ndescription=Счётчик СПОДЭС\r\n",
                                   false, false));
        // The folders named here are those used by the put() calls below, so a path changed here
        // has to change there too.
        put("/usr/moravel/primary.ini", "[Main]\r\nName=Подстанция\r\nSoftwareType=VX730\r\n[Path]\r\n"
                                        "Configuration=/usr/moravel/cfg\r\nUserware=/usr/moravel/bin\r\n"
                                        "Command=/usr/moravel/cmd\r\n[Version]\r\nVersion=2.0.2.4\r\n");
        // Empty files, of which only the names count: three for the export types used here and
        // five for the pools.
        for (const char* program : {"modbusslave", "portconverter", "spodusserver", "plcpool", "rimpool", "st200pool",
                                    "primepool", "lumorrfpool"})
            put(QStringLiteral("/usr/moravel/bin/") + QString::fromLatin1(program), "");
        put("/usr/moravel/cfg/devices/list.ini", "[/devices/list]\r\nnextid=3\r\n"
                                                 "[/devices/list/self]\r\ntype=1\r\ndescription=УСПД\r\n"
                                                 "[/devices/list/1]\r\ntype=219\r\ndescription=Ввод 1\r\n"
                                                 "[/devices/list/2]\r\ntype=219\r\ndescription=Ввод 2\r\n");
        // Only the first meter has a ReadedMeterId, so tests meet a device with one and a device
        // without.
        put("/usr/moravel/cfg/devices/1.ini", "[/devices/cfg/1]\r\nReadedMeterId=SPD0001\r\n");
        put("/usr/moravel/cfg/devices/2.ini", "[/devices/cfg/2]\r\n");
        // nextid lies above the highest id, and order follows the ids, which puts task 1 in row 0
        // and task 4 in row 3.
        put("/usr/moravel/cfg/exports/list.ini",
            "[/exports/list]\r\nnextid=5\r\n"
            "[/exports/list/1]\r\ntype=2\r\ndescription=Модбас 1\r\norder=1\r\n"
            "[/exports/list/2]\r\ntype=2\r\ndescription=Модбас 2\r\norder=2\r\n"
            "[/exports/list/3]\r\ntype=1\r\ndescription=Преобразователь\r\norder=3\r\n"
            "[/exports/list/4]\r\ntype=9\r\ndescription=СПОДУС\r\norder=4\r\n");
        put("/usr/moravel/cfg/exports/1.ini", "[/exports/cfg/1]\r\nlinkname=/links/cfg/1\r\nmode=rtu\r\n");
        // The reference is a full section path, like the links. It is what hides this task's map
        // from the start.
        put("/usr/moravel/cfg/exports/2.ini",
            "[/exports/cfg/2]\r\nlinkname=/links/cfg/3\r\nmode=rtu\r\nExportLocation=/exports/cfg/1\r\n");
        // This task has numbered link keys and no plain "linkname", so looking for its port has to
        // go on to the next key.
        put("/usr/moravel/cfg/exports/3.ini",
            "[/exports/cfg/3]\r\nlinkname1=/links/cfg/1\r\nlinkname2=/links/cfg/3\r\n");
        // The routing table is kept as numbered subsections of the task's own section; this one
        // has a single entry.
        put("/usr/moravel/cfg/exports/4.ini", "[/exports/cfg/4]\r\nlinkname=/links/cfg/2\r\npassword=x\r\n"
                                              "[/exports/cfg/4/Tab/1]\r\nsmid=/devices/cfg/1\r\nmeterid=M1\r\n"
                                              "HDLCAddr=17\r\nPermit=1\r\n");
        // Apart from the first pool, ids and type codes differ, as with id 5 of type 3, so taking
        // one for the other shows up.
        put("/usr/moravel/cfg/plc/list.ini", "[/plc/list]\r\nnextid=9\r\n"
                                             "[/plc/list/1]\r\ntype=1\r\ndescription=PLC\r\norder=1\r\n"
                                             "[/plc/list/5]\r\ntype=3\r\ndescription=RIM\r\norder=2\r\n"
                                             "[/plc/list/6]\r\ntype=12\r\ndescription=ST200\r\norder=3\r\n"
                                             "[/plc/list/7]\r\ntype=16\r\ndescription=PRIME\r\norder=4\r\n"
                                             "[/plc/list/8]\r\ntype=19\r\ndescription=Lumor\r\norder=5\r\n");
        // The only pool on three links; the next has "linkname1" alone, and the other three the
        // plain "linkname".
        put("/usr/moravel/cfg/plc/1.ini",
            "[/plc/cfg/1]\r\nlinkname1=/links/cfg/1\r\nlinkname2=/links/cfg/2\r\nlinkname3=/links/cfg/3\r\n");
        put("/usr/moravel/cfg/plc/5.ini", "[/plc/cfg/5]\r\nlinkname1=/links/cfg/1\r\n");
        put("/usr/moravel/cfg/plc/6.ini", "[/plc/cfg/6]\r\nlinkname=/links/cfg/1\r\nModemType=1\r\n");
        put("/usr/moravel/cfg/plc/7.ini", "[/plc/cfg/7]\r\nlinkname=/links/cfg/1\r\n");
        // 4000000000 is above 2147483647, the largest signed 32-bit number, but still fits an
        // unsigned one.
        put("/usr/moravel/cfg/plc/8.ini", "[/plc/cfg/8]\r\nlinkname=/links/cfg/1\r\nUpdateBuild=4000000000\r\n"
                                          "UpdateRetranslators=1\r\n");
    }
};
