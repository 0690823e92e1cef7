/*
 * Fills drop-down columns from a controller's configuration and opens port logs through a
 * replaceable opener. A fake controller serves the INI files and the program listing, while the
 * type descriptions are read from the temporary home. The fillers append to the column they are
 * given, keeping values, pictures and descriptions in step. Global modes and hooks are set through
 * scoped guards, so each case starts from the fixture's own settings.
 */
#include "ColumnFillers.h"

#include "Cp1251.h"
#include "FakeController.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "QtTestPrinters.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "V730Config.h"
#include "V730Global.h"
#include "V730ModelHost.h"
#include "V730ModelInit.h"
#include "V730Property.h"
#include "V730TypedNodes.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Four synchronisation types: two served by programs the controller lists
// or uses, one served by no program, one by a program the controller lacks.
const char kSyncTypes[] = "[/sync/types/1]\r\ntype=1\r\nroottype=1\r\ndeftype=1\r\ndescription=NTP\r\nprogram=ntpsync\r\n"
                          "[/sync/types/2]\r\ntype=2\r\nroottype=2\r\ndeftype=2\r\ndescription=NMEA\r\nprogram=nmeasync\r\n"
                          "[/sync/types/3]\r\ntype=3\r\nroottype=3\r\ndeftype=3\r\ndescription=УСВ\r\nprogram=\r\n"
                          "[/sync/types/4]\r\ntype=1\r\nroottype=1\r\ndeftype=1\r\ndescription=GPS\r\nprogram=gpssync\r\n";

// A controller with three links, two PLC pools, an NMEA synchronisation task
// and a userware folder, read by the program's own root.
class ColumnFillersTest : public ::testing::Test
{
protected:
    // All members exist by now, so the files land in the temporary home and in the fake
    // controller. The config was constructed before these files were put, so it has to read its
    // lists later, when a case asks for them.
    ColumnFillersTest()
    {
        UseShippedTypes("links");
        UseShippedTypes("plc");
        QDir().mkpath(ConfigFolder() + "Local/cfg/sync");
        WriteFileBytes(ConfigFolder() + "Local/cfg/sync/types.ini", Encode1251(QString::fromUtf8(kSyncTypes)));
        Put("/usr/moravel/primary.ini", "[Main]\r\nSoftwareType=VX730\r\n[Path]\r\nConfiguration=/usr/moravel/cfg\r\n"
                                        "Userware=/usr/moravel/bin\r\n[Version]\r\nVersion=2.0.2.4\r\n");
        // These two names make up the listing: the first matches the NTP program except for its
        // case, and the second matches no type.
        Put("/usr/moravel/bin/NTPSYNC", "");
        Put("/usr/moravel/bin/other", "");
        Put("/usr/moravel/cfg/links/list.ini", "[/links/list]\r\nnextid=4\r\n"
                                               "[/links/list/1]\r\ntype=3\r\ndescription=Порт 1\r\n"
                                               "[/links/list/2]\r\ntype=2\r\ndescription=Сервер ИВК\r\n"
                                               "[/links/list/3]\r\ntype=1\r\ndescription=Наладка\r\n");
        Put("/usr/moravel/cfg/plc/list.ini", "[/plc/list]\r\nnextid=3\r\n"
                                             "[/plc/list/1]\r\ntype=1\r\ndescription=Пул 1\r\n"
                                             "[/plc/list/2]\r\ntype=1\r\ndescription=Пул 2\r\n");
        // The one task is of type 2, so the NMEA program counts as in use although the listing
        // lacks it.
        Put("/usr/moravel/cfg/sync/list.ini", "[/sync/list]\r\nnextid=2\r\n"
                                              "[/sync/list/1]\r\ntype=2\r\ndescription=Приёмник\r\n");
    }

    void Put(const QString& path, const QString& text) { controller.PutFile(path, Encode1251(text)); }
    static void UseShippedTypes(const QString& family)
    {
        const QString relative = "Local/cfg/" + family + "/types.ini";
        QDir().mkpath(ConfigFolder() + "Local/cfg/" + family);
        // The shipped types are copied from the source tree, found through OVX_TEST_SOURCE_DIR;
        // without that variable the path would not lead to them.
        WriteFileBytes(ConfigFolder() + relative,
                       ReadFileBytes(qEnvironmentVariable("OVX_TEST_SOURCE_DIR") + "/../../data/" + relative));
    }
    // Starts from an empty column each time, so the result holds just the types offered under the
    // current modes.
    QStringList SyncTypesOffered()
    {
        TImageColumnItems column;
        EXPECT_TRUE(FillDeviceModelColumn(column, config, *config.GetSyncs()));
        return column.Values;
    }

    // Order matters: the model, its host and the home are set up before the config that depends on
    // them, and the controller before the guard that stores its address. Destruction runs in
    // reverse, so the guard ends before the controller goes.
    TScopedV730Model model;
    TScopedModelHost host;
    TTempHome home;
    FakeController controller;
    TScopedGlobal<IMainFormProtocol*> protocol{MainFormProtocol, &controller};
    TScopedGlobal<bool> exclusive{ExclusiveMode, false};
    TScopedGlobal<bool> local{LocalConfigMode, false};
    TV730Config config;
};

TEST_F(ColumnFillersTest, LinksThenPlcEntriesNumberOnInOneColumn)
{
    TImageColumnItems column;
    ASSERT_TRUE(FillLinkColumn(column, config));
    // The PLC entries carry on the picture numbers: three links take 0 to 2, so the two pools get
    // 3 and 4.
    ASSERT_TRUE(AddPlcColumnItems(column, config));

    EXPECT_EQ(column.ImageIndexes, (QStringList{"0", "1", "2", "3", "4"}));
    EXPECT_EQ(column.Values,
              (QStringList{"/links/cfg/1", "/links/cfg/2", "/links/cfg/3", "/plc/cfg/1", "/plc/cfg/2"}));
    EXPECT_EQ(column.Descriptions, (QStringList{"Порт 1", "Сервер ИВК", "Наладка", "Пул 1", "Пул 2"}));
    EXPECT_EQ(column.DescriptionOf("/plc/cfg/2"), "Пул 2");
    // A value that is not in the column is returned as its own description.
    EXPECT_EQ(column.DescriptionOf("/links/cfg/9"), "/links/cfg/9");
}

TEST_F(ColumnFillersTest, ConnectedControllerOffersTypesWhoseProgramIsThereOrInUse)
{
    TImageColumnItems column;
    // A row already in the column must keep its place and its picture 7; the offered types are
    // added after it.
    column.Add(7, "kept", "Уже было");
    ASSERT_TRUE(FillDeviceModelColumn(column, config, *config.GetSyncs()));
    // The listing names the NTP program in other letters; NMEA serves a task;
    // the USV type needs no program; nothing serves GPS.
    EXPECT_EQ(column.Values, (QStringList{"kept", "1", "2", "3"}));
    EXPECT_EQ(column.ImageIndexes, (QStringList{"7", "0", "1", "2"}));
    EXPECT_EQ(column.Descriptions, (QStringList{"Уже было", "NTP", "NMEA", "УСВ"}));
}

TEST_F(ColumnFillersTest, EveryTypeIsOfferedInTheExtendedAndTheLocalMode)
{
    {
        // The braces end the extended mode before the local one begins, so each flag is shown to
        // be enough by itself. The GPS type, whose program is neither listed nor in use, then
        // appears too.
        TScopedGlobal<bool> extended(ExclusiveMode, true);
        EXPECT_EQ(SyncTypesOffered(), (QStringList{"1", "2", "3", "4"}));
    }
    TScopedGlobal<bool> localFile(LocalConfigMode, true);
    EXPECT_EQ(SyncTypesOffered(), (QStringList{"1", "2", "3", "4"}));
}

TEST_F(ColumnFillersTest, FailedListingLeavesTheProgramsInUseAndAnAbortPassesOn)
{
    // An ordinary failure of the listing is swallowed. NTP drops out, since the listing alone
    // vouched for its program; NMEA stays through its task, and type 3 because it names no
    // program.
    controller.FailNext(FakeController::Op::GetFileList, EVX730Excetion("Ошибка связи"));
    EXPECT_EQ(SyncTypesOffered(), (QStringList{"2", "3"}));

    // A new config takes the abort, so nothing read during the first call can influence this one.
    // Unlike an ordinary failure, the user's abort must reach the caller.
    TV730Config again;
    controller.FailNext(FakeController::Op::GetFileList, EVX730AbortUserExcetion());
    TImageColumnItems column;
    EXPECT_THROW(FillDeviceModelColumn(column, again, *again.GetSyncs()), EVX730AbortUserExcetion);
}

TEST(FillValueListColumnTest, ChoicesAreNumberedByTwos)
{
    TImageColumnItems column;
    // A missing list of choices is allowed and leaves the column empty.
    EXPECT_EQ(FillValueListColumn(column, nullptr), 0);
    EXPECT_EQ(column.Count(), 0);

    TV730ValueList choices;
    choices.Add(5, "Пять");
    choices.Add("abc", "Текст");
    choices.Add(1.5, "Полтора");
    column.Add(0, "x", "Икс");
    EXPECT_EQ(FillValueListColumn(column, &choices), 1);
    // The picture numbers count from the start of the choices, not of the column: choices 0, 1 and
    // 2 get 0, 2 and 4, although a row stands before them.
    EXPECT_EQ(column.ImageIndexes, (QStringList{"0", "0", "2", "4"}));
    EXPECT_EQ(column.Values, (QStringList{"x", "5", "abc", VarToStr(1.5)}));
    EXPECT_EQ(column.Descriptions, (QStringList{"Икс", "Пять", "Текст", "Полтора"}));
}

TEST_F(ColumnFillersTest, PortLogOpensTheControllerFileOfTheLinkReadOnly)
{
    struct TOpened
    {
        TRemoteFileOpening Opening;
        QString File;
        QString Title;
    };
    // Filled by the opener below, which captures it by reference; it is declared first so that it
    // outlives the opener.
    std::vector<TOpened> opened;
    TScopedGlobal<TRemoteFileOpener> opener(
        RemoteFileOpener, [&](TRemoteFileOpening opening, const QString& file, const QString& title) {
            opened.push_back({opening, file, title});
            return true;
        });
    // ShowPortLog receives no config as an argument, so the link's description for the title has
    // to come from this global.
    TScopedGlobal<TV730Config*> current(CurrentConfig, &config);

    struct TCase
    {
        QString Path;
        QString Caption;
        QString File;  // empty: nothing opens
        QString Title;
    };
    // A leading slash is optional before "links", and a bare word counts as the link's id, so "2"
    // and even "links" give a file name. "/2", an empty id, ".." and another family open nothing.
    // A given caption replaces the link's description; an unknown link such as 9 still opens, with
    // an empty name in the title.
    const std::vector<TCase> cases = {
        {"links/cfg/2", "", "/tmp/_links_cfg_2.log", "Журнал порта \"Сервер ИВК\""},
        {"/links/cfg/2", "", "/tmp/_links_cfg_2.log", "Журнал порта \"Сервер ИВК\""},
        {"2", "", "/tmp/_links_cfg_2.log", "Журнал порта \"Сервер ИВК\""},
        {"links/cfg/1", "COM1", "/tmp/_links_cfg_1.log", "Журнал порта \"COM1\""},
        {"links/cfg/9", "", "/tmp/_links_cfg_9.log", "Журнал порта \"\""},
        {"devices/cfg/2", "", "", ""},
        {"/2", "", "", ""},
        {"links", "", "/tmp/_links_cfg_links.log", "Журнал порта \"\""},
        {"links/", "", "", ""},
        {"links/cfg/..", "", "", ""},
        {"", "", "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        // The list is shared by the cases, so it is emptied first and the size check counts the
        // openings of this path alone.
        opened.clear();
        ShowPortLog(c.Path, c.Caption);
        if (c.File.isEmpty()) {
            EXPECT_TRUE(opened.empty());
            continue;
        }
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].Opening, TRemoteFileOpening::Viewer);
        EXPECT_EQ(opened[0].File, c.File);
        EXPECT_EQ(opened[0].Title, c.Title);
    }
}

TEST(OpenRemoteFileTest, WithoutAnOpenerOrItsWindowTheWindowIsReportedMissing)
{
    // Turns the outcome into text, either the exception's message or a marker for success, so that
    // both can be compared in the same way.
    const auto failure = [](TRemoteFileOpening opening) {
        try {
            OpenRemoteFile(opening, "/etc/ppp/options", "options");
        } catch (const EVX730Excetion& e) {
            return e.Message();
        }
        return QStringLiteral("<no exception>");
    };
    {
        TScopedGlobal<TRemoteFileOpener> none(RemoteFileOpener, {});
        EXPECT_EQ(failure(TRemoteFileOpening::Editor), "Окно OpenFileEditor не подключено к программе");
    }
    // An opener that returns false has no window for that request, and the caller gets the same
    // message as with no opener at all.
    TScopedGlobal<TRemoteFileOpener> viewerOnly(
        RemoteFileOpener, [](TRemoteFileOpening opening, const QString&, const QString&) {
            return opening == TRemoteFileOpening::Viewer;
        });
    EXPECT_EQ(failure(TRemoteFileOpening::Viewer), "<no exception>");
    EXPECT_EQ(failure(TRemoteFileOpening::Editor), "Окно OpenFileEditor не подключено к программе");
}

} // namespace
