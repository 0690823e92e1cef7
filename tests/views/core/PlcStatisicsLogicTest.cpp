/*
 * Runs TPlcStatisicsLogic against the fake controller of the fixture and checks what a view would
 * show. The constructor writes report files, a test may replace or add some, and LoadCurrent or
 * LoadPeriod then merges them with the configured devices into rows. The tests pick rows by the
 * text of their address cell and look at cells, state images, tree parents and style attributes.
 * Filters, search, export and the adding of detected meters work on the loaded rows, so a load
 * comes first in those tests.
 */
#include "PlcStatisicsLogic.h"

#include "PlcStatsFixture.h"
#include "V730DeviceList.h"
#include "V730Exception.h"

#include <gtest/gtest.h>

namespace {

const QString kCommand = QStringLiteral("/usr/moravel/cmd/");

// Puts a record of an ordinary signal before the modem records. Its name does not start with
// plcmdm, so it must leave no row.
QString report(const QString& records)
{
    return QStringLiteral("<r N=\"sig$1\" V=\"1\"/>\r\n") + records;
}

// Returns the first row whose address cell equals the text. Base modems carry their caption in
// that cell, so they are found by "Базовый модем B1". Rows a filter has hidden are not in AllRows,
// so nullptr can also mean filtered out.
TPlcStatsRow* rowOf(TPlcStatisicsLogic& logic, const QString& address)
{
    for (TPlcStatsRow* row : logic.AllRows())
        if (row->Cells[colRS] == address)
            return row;
    return nullptr;
}

} // namespace

class PlcStatisicsLogicTest : public PlcStatsFixture
{
protected:
    PlcStatisicsLogicTest()
    {
        // Errors are collected as "context | message" instead of being shown. The library's own
        // exception carries its text as a QString; what() of other exceptions is read as UTF-8.
        logic.SetErrorReporter([this](std::exception& error, const QString& context) {
            const auto* own = dynamic_cast<const EVX730Excetion*>(&error);
            errors << context + " | " + (own ? own->Message() : QString::fromUtf8(error.what()));
        });
        // Address 31 matches configured device 3 by base, address and serial 1001. Address 40 has
        // no device, and 41 comes twice, once without a serial. Device 5 with address 32 has no
        // record, so a single load yields a matched, a configured, a reported and a doubled row.
        Put(kCommand + "plcmdm_PLC-II_2.xml",
            report(R"(<r N="plcmdm$0" BS="B1"/>
<r N="plcmdm$1" BS="B1" MC="31" SN="1001" K="101" V="19" E="20" S="20261215110000" SA="3"/>
<r N="plcmdm$2" BS="B1" MC="40" SN="003003" K="101"/>
<r N="plcmdm$3" BS="B1" MC="41" SN="4004" K="101"/>
<r N="plcmdm$4" BS="B1" MC="41"/>)"));
        // This file lies in the command folder, but its name lacks the plcmdm prefix, so its
        // address 1 must not turn up.
        Put(kCommand + "other.xml", R"(<r N="plcmdm$9" BS="NOT" MC="1"/>)");
        // Files in PlcStat load whatever their name. One base with two BSB values must give two
        // base rows.
        Put(kCommand + "PlcStat/bands.xml", R"(<r N="plcmdm$1" BS="B9" BSB="1"/><r N="plcmdm$2" BS="B9" BSB="2"/>)");
        // The meter of device 3 last sent a value four days ago.
        Put("/tmp/tags.xml", "<tag N=\"dev$3\\total\\AI\" V=\"5\" S=\"20261211120000\" R=\"20261211120001\"/>\r\n");
    }

    // The clock stands at noon of 15.12.2026, so the ages of values and the end of a period do not
    // depend on the day of the run.
    TScopedNowSource now{[] { return *TDateTime::FromDateTime(QDate(2026, 12, 15), QTime(12, 0)); }};
    TPlcStatisicsLogic logic{config};
    QStringList errors;
};

TEST_F(PlcStatisicsLogicTest, CurrentReportsAreComparedWithTheConfiguration)
{
    ASSERT_TRUE(logic.LoadCurrent());
    EXPECT_EQ(errors, QStringList());
    // Names come without their folders, those of the command folder first; other.xml is not among
    // them.
    EXPECT_EQ(logic.ReportFiles(), QStringList({"plcmdm_PLC-II_2.xml", "bands.xml"}));
    EXPECT_EQ(logic.DeviceNameText().section(" - ", 1), "Контроллер");

    TPlcStatsRow* matched = rowOf(logic, "31");
    ASSERT_NE(matched, nullptr);
    EXPECT_EQ(matched->Image, 1);
    EXPECT_EQ(matched->Cells[colName], "Квартира 3");
    EXPECT_EQ(matched->Cells[colStats], "95% - 19(20)");
    EXPECT_EQ(matched->Cells[colDateTags], "11.12.2026 12:00:00");
    // The 3 is the record's SA value, not the four days since the last meter value.
    EXPECT_EQ(matched->Cells[colAge], "3");
    // Four days without a meter value colour the link cell, while one day leaves it plain in
    // RecentMeterValueLeavesTheLinkCellPlain.
    EXPECT_EQ(PlcCellStyle(matched->Attributes(), colDateTags).Color, 255u);
    EXPECT_FALSE(PlcCellStyle(matched->Attributes(), colName).Color.has_value());

    TPlcStatsRow* onlyConfig = rowOf(logic, "32");
    ASSERT_NE(onlyConfig, nullptr);
    EXPECT_EQ(onlyConfig->Image, 2);
    EXPECT_EQ(onlyConfig->Cells[colSerial], "2002");
    // tags.xml holds no value of device 5, which reads as a dash.
    EXPECT_EQ(onlyConfig->Cells[colDateTags], "-");
    TPlcStatsRow* onlyPool = rowOf(logic, "40");
    ASSERT_NE(onlyPool, nullptr);
    EXPECT_EQ(onlyPool->Image, 3);
    // The record says 003003; leading zeros are dropped before serials are shown or compared.
    EXPECT_EQ(onlyPool->Cells[colSerial], "3003");

    // The second record of address 41 folds into the first.
    TPlcStatsRow* folded = rowOf(logic, "41");
    ASSERT_NE(folded, nullptr);
    EXPECT_EQ(folded->Image, 4);
    EXPECT_EQ(folded->Node->State, 4);
    EXPECT_EQ(folded->Cells[colSerial], "4004");
    EXPECT_TRUE(PlcCellStyle(folded->Attributes(), colRS).Bold);
    int rows41 = 0;
    for (TPlcStatsRow* row : logic.AllRows())
        rows41 += row->Cells[colRS] == "41";
    EXPECT_EQ(rows41, 1);

    // The meters hang below their base modem; the bands make two bases.
    TPlcStatsRow* base = rowOf(logic, "Базовый модем B1");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(matched->Parent, base);
    EXPECT_EQ(matched->Cells[colParent], "Базовый модем B1");
    // B1's own record has no counts and hangs below no node, so the cell stays empty. With PLN set
    // it would read "0% - 0(0)".
    EXPECT_EQ(base->Cells[colStats], "");
    EXPECT_NE(rowOf(logic, "Базовый модем F1: B9"), nullptr);
    EXPECT_NE(rowOf(logic, "Базовый модем F2: B9"), nullptr);
    EXPECT_EQ(rowOf(logic, "1"), nullptr);

    // The configuration has 2 meters (31, 32) and the reports 4 (31, 40 and 41 twice), with 31 in
    // both: 2 + 4 - 1 = 5. Base modems are left out, and the doubled address still counts twice
    // here although it shows as one row.
    EXPECT_EQ(logic.TotalText(), "VX730 - 2/ PLC - 4/ Всего - 5");
    EXPECT_EQ(logic.OkText(), "Есть в VX730, есть в PLC - 1 ");
    EXPECT_EQ(logic.CfgText(), "Есть в VX730, нет в PLC - 1 ");
    EXPECT_EQ(logic.TableText(), "Нет в VX730, есть в PLC - 1 ");
    EXPECT_EQ(logic.DoubleText(), "Eсть в PLC, нет ответа - 1 ");
    EXPECT_TRUE(logic.AnyLifeTime());
    EXPECT_FALSE(logic.AnyRetranslationLevel());
    // Base captions are skipped and the folded address appears once.
    EXPECT_EQ(logic.CopyAddresses(), "31\r\n32\r\n40\r\n41");
}

// A base modem's record that hangs below another node keeps the statistics
// of no counts, as the formatter writes them.
TEST_F(PlcStatisicsLogicTest, ABaseModemBelowANodeShowsNoneOfNone)
{
    // Writing to the same path replaces the report of the constructor, so B1 and its meters'
    // records are gone.
    Put(kCommand + "plcmdm_PLC-II_2.xml", report(R"(<r N="plcmdm$0" BS="B7" PLN="3"/>)"));
    ASSERT_TRUE(logic.LoadCurrent());
    TPlcStatsRow* base = rowOf(logic, "Базовый модем B7");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->Cells[colStats], "0% - 0(0)");
}

TEST_F(PlcStatisicsLogicTest, RecentMeterValueLeavesTheLinkCellPlain)
{
    Put("/tmp/tags.xml", "<tag N=\"dev$3\\total\\AI\" V=\"5\" S=\"20261214120000\" R=\"20261214120001\"/>\r\n");
    ASSERT_TRUE(logic.LoadCurrent());
    TPlcStatsRow* matched = rowOf(logic, "31");
    ASSERT_NE(matched, nullptr);
    EXPECT_FALSE(PlcCellStyle(matched->Attributes(), colDateTags).Color.has_value());
}

TEST_F(PlcStatisicsLogicTest, FlatViewAndFilters)
{
    ASSERT_TRUE(logic.LoadCurrent());
    logic.ChangeTreeView(false);
    // With the tree switched off no row hangs below another, so the top level holds as many rows
    // as the whole list. The parent's caption stays readable in its cell.
    EXPECT_EQ(logic.Rows().size(), logic.AllRows().size());
    EXPECT_EQ(rowOf(logic, "31")->Cells[colParent], "Базовый модем B1");
    // View 2 keeps what is reported but not configured. View 1 below keeps the configured meter
    // without a record and the doubled one, and view 0 shows everything again.
    logic.ChangeView(2);
    QStringList left;
    for (TPlcStatsRow* row : logic.AllRows())
        left << row->Cells[colRS];
    EXPECT_EQ(left, QStringList({"40"}));
    logic.ChangeView(1);
    left.clear();
    for (TPlcStatsRow* row : logic.AllRows())
        left << row->Cells[colRS];
    EXPECT_TRUE(left.contains("32") && left.contains("41") && !left.contains("31")) << left.join(',').toStdString();
    // In the tree a matching row keeps the rows above it.
    logic.ChangeTreeView(true);
    // B1 does not match the filter itself; it stays because 32 and 41 hang below it, while its
    // matching meter 31 goes.
    EXPECT_NE(rowOf(logic, "Базовый модем B1"), nullptr);
    EXPECT_EQ(rowOf(logic, "31"), nullptr);
    logic.ChangeView(0);
    EXPECT_NE(rowOf(logic, "31"), nullptr);
}

TEST_F(PlcStatisicsLogicTest, FindWalksCellsAndWraps)
{
    ASSERT_TRUE(logic.LoadCurrent());
    const QList<int> columns = {colRS, colName, colSerial};
    // Case is ignored for Cyrillic too. A null row starts the search at the beginning, and the
    // result names both the row and the column of the hit.
    auto hit = logic.FindText("КВАРТИРА", nullptr, colRS, columns);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->first->Cells[colName], "Квартира 3");
    EXPECT_EQ(hit->second, int(colName));
    const auto next = logic.FindText("квартира", hit->first, hit->second, columns);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->first->Cells[colName], "Квартира 5");
    // Searching goes on behind the cell handed in. Device 7 is no pool device, so there are just
    // two hits and the third search wraps to the first one.
    const auto wrapped = logic.FindText("квартира", next->first, next->second, columns);
    ASSERT_TRUE(wrapped.has_value());
    EXPECT_EQ(wrapped->first, hit->first);
    EXPECT_FALSE(logic.FindText("нет такого", nullptr, colRS, columns).has_value());
}

TEST_F(PlcStatisicsLogicTest, BadFilesAreToldAndTheOthersLoad)
{
    // The second record has no number in E, which stops this file there. Its first record stays,
    // the other files still load, and LoadCurrent returns true with one error told.
    Put(kCommand + "PlcStat/bad.xml", R"(<r N="plcmdm$1" BS="B7" MC="1"/><r N="plcmdm$1" BS="B7" MC="2" E="x"/>)");
    ASSERT_TRUE(logic.LoadCurrent());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Ошибка чтения | ")) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains("bad.xml"));
    EXPECT_NE(rowOf(logic, "1"), nullptr);
    EXPECT_NE(rowOf(logic, "31"), nullptr);

    errors.clear();
    // The extended mode lists no userware for the type column.
    const TScopedGlobal<bool> extended(ExclusiveMode, true);
    // The failure strikes the next folder listing, whichever it is, so no other listing may come
    // before that of the reports. Without a listing the whole load fails.
    controller.FailNext(FakeController::Op::GetFileList, EVX730Excetion("связь потеряна"));
    EXPECT_FALSE(logic.LoadCurrent());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], "Не удалось выполнить загрузку конфигурации. | связь потеряна");
}

TEST_F(PlcStatisicsLogicTest, PeriodLoadsEachDayUpToToday)
{
    // The address in each file is its own date, so the rows tell which days were read.
    for (const char* day : {"20261209", "20261210", "20261211", "20261212", "20261215", "20261216"})
        Put(QStringLiteral("/usr/moravel/data/arh_%1.xml").arg(QLatin1String(day)),
            QStringLiteral("<r N=\"plcmdm$1\" BS=\"A\" MC=\"%1\"/>").arg(QLatin1String(day)));
    // From lies after To on purpose: the bounds are put in order, and 10 to 12 December load. The
    // files of the 9th, 15th and 16th stay out.
    logic.PeriodFrom = *TDateTime::FromDate(2026, 12, 12);
    logic.PeriodTo = *TDateTime::FromDate(2026, 12, 10);
    logic.LoadPeriod();
    QStringList days;
    // The base modem row of A is no day and is left out.
    for (TPlcStatsRow* row : logic.AllRows())
        if (row->Cells[colBS] == "A" && !row->Cells[colRS].startsWith("Базовый"))
            days << row->Cells[colRS];
    days.sort();
    EXPECT_EQ(days, QStringList({"20261210", "20261211", "20261212"}));
    // Without the current values the meter is configured only.
    ASSERT_NE(rowOf(logic, "31"), nullptr);
    EXPECT_EQ(rowOf(logic, "31")->Image, 2);

    logic.PeriodFrom = *TDateTime::FromDate(2026, 12, 15);
    logic.PeriodTo = *TDateTime::FromDate(2026, 12, 16);
    logic.LoadPeriod();
    days.clear();
    for (TPlcStatsRow* row : logic.AllRows())
        if (row->Cells[colBS] == "A" && !row->Cells[colRS].startsWith("Базовый"))
            days << row->Cells[colRS];
    // The archive of the 16th exists and lies in the period, but that day is after the fixed
    // clock's today.
    EXPECT_EQ(days, QStringList({"20261215"}));
    // Now lies inside the period: the current values join.
    ASSERT_NE(rowOf(logic, "31"), nullptr);
    EXPECT_EQ(rowOf(logic, "31")->Image, 1);
}

TEST_F(PlcStatisicsLogicTest, AutoDetectedMetersBecomeDevices)
{
    // CT holds a detected type. 5 and 16 lead to a known one, 79 does not, and the last record has
    // only the two counters for the popup.
    Put(kCommand + "PlcStat/bands.xml", R"(<r N="plcmdm$1" BS="B5" MC="10245" CT="5"/>
<r N="plcmdm$2" BS="B5" MC="10123" CT="16"/>
<r N="plcmdm$3" BS="B5" MC="10124" CT="79"/>
<r N="plcmdm$4" BS="B5" MC="10125" RXP="4" TXP="6"/>)");
    ASSERT_TRUE(logic.LoadCurrent());
    TPlcStatsRow* first = rowOf(logic, "10245");
    TPlcStatsRow* second = rowOf(logic, "10123");
    TPlcStatsRow* unknown = rowOf(logic, "10124");
    ASSERT_TRUE(first && second && unknown);
    EXPECT_EQ(first->Image, 5);
    // A mixed selection can still be added from as long as it holds detected meters. Just 10125
    // carries RXP and TXP, hence 4 and 6.
    const TPlcPopupState popup = logic.PopupState({rowOf(logic, "31"), rowOf(logic, "10125"), first, second});
    EXPECT_TRUE(popup.CanAdd);
    EXPECT_EQ(popup.Received, 4);
    EXPECT_EQ(popup.Sent, 6);

    // Address 31 is already configured, so nothing is added. In the next call 10124 is passed over
    // for its unknown type without counting as an error.
    EXPECT_EQ(logic.AddAutoDetected({rowOf(logic, "31")}).Text, "Счётчики не добавлены");
    const TPlcAddResult result = logic.AddAutoDetected({first, second, unknown});
    EXPECT_EQ(result.Added, 2);
    EXPECT_FALSE(result.Error);
    EXPECT_EQ(result.Text, "Добавлено 2 счётчиков\r\nНеобходимо произвести горячий перезапуск...");
    // The new devices reach the controller's files with SaveAll, so the texts below are read after
    // it.
    ASSERT_TRUE(config.SaveAll());
    const QString list = ControllerText("/usr/moravel/cfg/devices/list.ini");
    EXPECT_TRUE(list.contains("Устройство 5")) << list.toStdString();
    EXPECT_TRUE(list.contains("Устройство 6")) << list.toStdString();
    // The ids come from nextid=10 in the device list, giving 10.ini and 11.ini. The numbers 5 and
    // 6 in the descriptions follow the four entries already listed and are not ids.
    const QString added = ControllerText("/usr/moravel/cfg/devices/10.ini");
    EXPECT_TRUE(added.contains("netaddress=45")) << added.toStdString();
    EXPECT_TRUE(added.contains("plcremoteaddress=10245")) << added.toStdString();
    EXPECT_TRUE(added.contains("plcbaseaddress=B5")) << added.toStdString();
    EXPECT_TRUE(ControllerText("/usr/moravel/cfg/devices/11.ini").contains("netaddress=123"));
}

TEST(PlcStatisicsTexts, NetAddressAndCellStyles)
{
    // The last three digits are taken if they fit, otherwise the last two: 10123 gives 123, but
    // 10245 gives 45 and 250 gives 50. A text with a letter has no net address.
    const std::pair<const char*, int> addresses[] = {{"10245", 45}, {"10123", 123}, {"7", 7}, {"250", 50}};
    for (const auto& [address, number] : addresses)
        EXPECT_EQ(NetAddressFromAddress(QString::fromLatin1(address)), number) << address;
    EXPECT_FALSE(NetAddressFromAddress("1A2").has_value());
    // An entry is a style letter and a column, closed by a semicolon; a colour adds its value
    // after an underscore. Here u5 belongs to another column, so column 3 is not underlined.
    const TPlcCellStyle style = PlcCellStyle("b3;i3;u5;x3;c11_255;", 3);
    EXPECT_TRUE(style.Bold && style.Italic && style.StrikeOut && !style.Underline);
    EXPECT_EQ(PlcCellStyle("b3;c11_255;", 11).Color, 255u);
    // An entry shorter than two characters ends the list.
    EXPECT_FALSE(PlcCellStyle("b;b3;", 3).Bold);
}

TEST_F(PlcStatisicsLogicTest, ExportNamesStatesAndTypesAndKeepsFontsNotColours)
{
    ASSERT_TRUE(logic.LoadCurrent());
    // The state image is exported as words. The state of a doubled address has none, so 41 gives
    // an empty text.
    const std::pair<const char*, const char*> states[] = {
        {"31", "ОК"}, {"32", "Нет в PLC"}, {"40", "Нет в VX730"}, {"41", ""}};
    for (const auto& [address, text] : states)
        EXPECT_EQ(logic.ExportCellText(rowOf(logic, address), colImage).Leading, QString::fromUtf8(text)) << address;
    EXPECT_EQ(logic.ExportCellText(rowOf(logic, "31"), colType).Leading, "Меркурий 20x (101): ");
    EXPECT_EQ(logic.ExportCellText(rowOf(logic, "31"), colName).Leading, "");
    const TPlcExportCell folded = logic.ExportCellText(rowOf(logic, "41"), colRS);
    EXPECT_TRUE(folded.Style.Bold);
    const TPlcExportCell link = logic.ExportCellText(rowOf(logic, "31"), colDateTags);
    // On screen this cell has a colour; the export drops it but keeps bold type.
    EXPECT_FALSE(link.Style.Color.has_value());
}
