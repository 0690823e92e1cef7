/*
 * Checks how a controller's time zone is read from two sources: the plugin's answer, given as
 * text, and a tz.ini file with an optional list of zones. Both are ini texts in which ability=0
 * means that zones are supported. The tables pair an input with the display name, status, demand,
 * clock or zones expected from it. Much of their weight is on input that is missing, garbled or
 * out of range, where defaults have to take over.
 */
#include "V730TimeZone.h"

#include "Cp1251.h"
#include "QtTestPrinters.h"
#include "TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Gives an empty string when the zone holds no clock, which is a value of zero. Qt compares a null
// QString equal to an empty one, so table rows write "" for that case.
QString stamp(const TV730TimeZone& zone)
{
    return zone.GetDateTime().Value() == 0 ? QString()
                                           : zone.GetDateTime().ToQDateTime().toString("dd.MM.yyyy hh:mm:ss.zzz");
}

} // namespace

TEST(V730TimeZone, StartsAndResetsAsTheLocalTimeWithoutSupport)
{
    TV730TimeZone zone;
    // Fills the zone with a supported answer first, so that Reset has a name, the support flag and
    // a clock to clear.
    zone.ParseResponse("[/tz/response]\r\nability=0\r\nname=UTC\r\nstatus=0\r\ndatetime=1699999999\r\n");
    zone.Reset();
    EXPECT_EQ(zone.GetDisplayName(), "localtime (местное время)");
    EXPECT_FALSE(zone.IsSupported());
    EXPECT_EQ(zone.GetStatus(), 0);
    EXPECT_EQ(zone.GetDemand(), "localtime");
    EXPECT_EQ(zone.GetDateTime().Value(), 0);
}

TEST(V730TimeZone, ParsesThePluginAnswer)
{
    struct Row
    {
        const char* name;
        const char* answer;
        bool supported;
        int status;
        const char* display;
        const char* time;
    };
    // The clock is in seconds since 1970 and is shown without a shift to the named zone:
    // 1699999999 gives 22:13:19 for Europe/Moscow just as it would for UTC. A missing status
    // counts as 1 once zones are supported. A garbled ability leaves them unsupported, so the name
    // is ignored. The negative clock of -1e12 seconds lies some 31,700 years before 1970.
    const Row rows[] = {
        {"named zone with the clock",
         "[/tz/response]\r\nability = 0\r\nname = Europe/Moscow\r\nstatus=0\r\ndatetime=1699999999\r\n", true, 0,
         "Europe/Moscow", "14.11.2023 22:13:19.000"},
        {"not supported: name and status are not read",
         "[/tz/response]\r\nability=1\r\nname=Europe/Moscow\r\nstatus=3\r\n", false, 0, "localtime (местное время)", ""},
        {"empty answer", "", false, 0, "localtime (местное время)", ""},
        {"comma fraction", "[/tz/response]\r\nability=0\r\nname=UTC\r\nstatus=0\r\ndatetime=1699999999,5\r\n", true,
         0, "UTC", "14.11.2023 22:13:19.500"},
        {"dot fraction", "[/tz/response]\r\nability=0\r\nname=UTC\r\nstatus=0\r\ndatetime=1699999999.5\r\n", true, 0,
         "UTC", "14.11.2023 22:13:19.500"},
        {"supported without name and status", "[/tz/response]\r\nability=0\r\n", true, 1,
         "unknown (неизвестная зона времени)", ""},
        {"garbled numbers keep their defaults",
         "[/tz/response]\r\nability=x\r\nname=UTC\r\ndatetime=12abc\r\n", false, 0, "localtime (местное время)", ""},
        {"a clock no date can show is no clock",
         "[/tz/response]\r\nability=0\r\nname=UTC\r\nstatus=0\r\ndatetime=1e300\r\n", true, 0, "UTC", ""},
        {"a negative clock before the year 1 is no clock",
         "[/tz/response]\r\nability=0\r\nname=UTC\r\nstatus=0\r\ndatetime=-1e12\r\n", true, 0, "UTC", ""},
        {"zero is no clock", "[/tz/response]\r\nability=0\r\nname=UTC\r\nstatus=0\r\ndatetime=0\r\n", true, 0, "UTC",
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new zone for each row, so nothing parsed earlier can stand in for a value the answer
        // lacks.
        TV730TimeZone zone;
        zone.ParseResponse(QString::fromUtf8(row.answer));
        EXPECT_EQ(zone.IsSupported(), row.supported);
        EXPECT_EQ(zone.GetStatus(), row.status);
        EXPECT_EQ(zone.GetDisplayName(), QString::fromUtf8(row.display));
        EXPECT_EQ(stamp(zone), QString::fromUtf8(row.time));
    }
}

TEST(V730TimeZone, ReadsTzIniWithItsZones)
{
    struct Row
    {
        const char* name;
        const char* file;
        const char* display;
        const char* demand;
        QStringList zones;
    };
    // With no demand key the active zone becomes the demand, but only if its status is good:
    // status 2 leaves it empty. Quotes around a demand are dropped. List keys are read from 1
    // upwards, so with 1, 2 and 4 present the reading stops at the missing 3 and UTC is not
    // offered. The last row has no ability key, and its list is read all the same.
    const Row rows[] = {
        {"active zone is the demand when none is asked",
         "[/sub/cfg/tz/system]\r\nability=0\r\n[/sub/cfg/tz/system/active]\r\nname=UTC\r\nstatus=0\r\n", "UTC", "UTC",
         {}},
        {"unknown zone leaves the demand empty",
         "[/sub/cfg/tz/system]\r\nability=0\r\n[/sub/cfg/tz/system/active]\r\nname=UTC\r\nstatus=2\r\n",
         "UTC (неизвестная зона времени)", "", {}},
        {"not supported: the active zone is not read",
         "[/sub/cfg/tz/system]\r\nability=1\r\ndemand=\"Asia/Omsk\"\r\n[/sub/cfg/tz/system/active]\r\nname=UTC\r\n"
         "status=0\r\n",
         "localtime (местное время)", "Asia/Omsk", {}},
        {"the list ends at the first gap",
         "[/sub/cfg/tz/system]\r\nability=0\r\ndemand=Europe/Samara\r\n[/sub/cfg/tz/system/active]\r\nname=UTC\r\n"
         "status=0\r\n[/sub/cfg/tz/system/list]\r\n1=Europe/Samara\r\n2=Asia/Omsk\r\n4=UTC\r\n",
         "UTC", "Europe/Samara", {"Europe/Samara", "Asia/Omsk"}},
        {"or at EndOfList",
         "[/sub/cfg/tz/system/list]\r\n1=UTC\r\n2=EndOfList\r\n3=Asia/Omsk\r\n", "localtime (местное время)",
         "localtime", {"UTC"}},
    };
    QTemporaryDir dir;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = dir.filePath("tz.ini");
        WriteFileBytes(path, Encode1251(QString::fromUtf8(row.file)));
        TV730TimeZone zone;
        // The list starts with an entry that no file contains. The load has to replace the
        // contents and not append to them, also when the file offers no zones.
        QStringList zones {"stale"};
        zone.LoadFromFile(path, &zones);
        EXPECT_EQ(zone.GetDisplayName(), QString::fromUtf8(row.display));
        EXPECT_EQ(zone.GetDemand(), QString::fromUtf8(row.demand));
        EXPECT_EQ(zones, row.zones);
    }

    // At most 600 zones are offered.
    QString many = "[/sub/cfg/tz/system/list]\r\n";
    // The keys run without a gap and without EndOfList, so only the limit can stop the reading.
    for (int i = 1; i <= 700; ++i)
        many += QString("%1=Zone%1\r\n").arg(i);
    WriteFileBytes(dir.filePath("tz.ini"), Encode1251(many));
    TV730TimeZone zone;
    QStringList zones;
    zone.LoadFromFile(dir.filePath("tz.ini"), &zones);
    EXPECT_EQ(zones.size(), TV730TimeZone::kMaxZones);
    // The keys start at 1, so the last of 600 entries is Zone600. This shows that the first zones
    // are kept and the later ones dropped.
    EXPECT_EQ(zones.last(), "Zone600");

    // Uses the zone and list of the load above, and checks that a call without a file still leaves
    // the default demand.
    zone.LoadFromFile(QString(), &zones);
    EXPECT_EQ(zone.GetDemand(), "localtime") << "an empty path only resets";
}
