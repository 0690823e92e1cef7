/*
 * Checks how signal values and events turn into display text plus a state, and how descriptions,
 * units and powers are looked up in a list file. A test writes that file into a temporary home,
 * resets the cached lists, parses a signal name into a record and formats a value through it. The
 * formatter comes from global hooks, so a record has one only if the hooks were installed before
 * its name was parsed. Exclusive mode, the decimal separator, both hooks and the list cache are
 * shared globals, which the fixture sets anew for each test.
 */
#include "Cp1251.h"
#include "FileUtils.h"
#include "FloatFormat.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "TempHome.h"
#include "V730Global.h"
#include "WQListsFile.h"
#include "WQTagInfoList.h"
#include "WQTagValues.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

// Stands for "no second value" in an item. Rows that need a later field, such as the code, pass it
// explicitly to fill the place in between.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Keys under EVDescs are hexadecimal (1A is 26, C003 is 49155), while those under evddescs are
// decimal. A leading "!" gives the warning state and "*" the alarm state, and neither mark appears
// in the text. The oddities are deliberate input: a key in a foreign section, an empty name, an
// empty value, a line without "=", and a repeated X\Power whose first entry must win.
const char* const kListFile = "[EVDescs]\r\n"
                              "1A=!Тревога\r\n"
                              "1B=*Авария\r\n"
                              "C003=Модуль снят\r\n"
                              "[evddescs]\r\n"
                              "12=Вход; выход\r\n"
                              "13=*Отказ\r\n"
                              "[Other]\r\n"
                              "1C=не отсюда\r\n"
                              "[Tags]\r\n"
                              "gsm\\rssi=Уровень сигнала|дБм||0\r\n"
                              "X\\Power=Мощность|Вт|u|3\r\n"
                              "NoUnit=Описание||x|5\r\n"
                              "Bad=Д|В|u|abc\r\n"
                              "Semi=a;b \"c\"|ед\r\n"
                              "=Без имени\r\n"
                              "Empty=\r\n"
                              "NoEquals\r\n"
                              "X\\Power=Второй раз|кВт\r\n";

// The constructor body runs after the members below are built and the destructor body before they
// are destroyed, so both resets happen while the temporary home and the global overrides are in
// place. No cached section passes from one test to the next.
class WQTagValues : public ::testing::Test
{
protected:
    WQTagValues() { ResetWQLists(); }
    ~WQTagValues() override { ResetWQLists(); }

    void PutListFile()
    {
        ASSERT_TRUE(SaveTextToFile(WQListsFileName(), QString::fromUtf8(kListFile), false, false));
        // Sections are cached on first use, so without this reset a section already looked up
        // would keep its old content.
        ResetWQLists();
    }

    // A record as the signal descriptions make it, with the formatter the
    // installed hook chose.
    TWQTagInfo Record(const QString& fullName)
    {
        TWQTagInfo record;
        record.FullName = fullName;
        // The formatter is settled here from the hook in force at this moment, so FullName must be
        // set and any hook installed beforehand.
        tagInfos.ParseTagName(nullptr, record);
        return record;
    }

    TTempHome home;
    TScopedGlobal<bool> mode{ExclusiveMode, false};
    // The expected texts, such as "1,5", depend on this comma.
    TScopedGlobal<QChar> separator{DisplayDecimalSeparator, u','};
    TScopedGlobal<TTagDescriptionLookup> lookup{TagDescriptionLookup, nullptr};
    // Starting without hooks lets a test compare records made before and after
    // InstallTagValueHooks.
    TScopedGlobal<TTagValueFormatterChooser> chooser{TagValueFormatterChooser, nullptr};
    TWQTagInfoList tagInfos;
};

// Rows are filled by position, so the order of the fields matters and new ones belong at the end
// with a default.
struct TValueCase
{
    const char* Name;
    double Value;
    QString Text;
    int State = kTagStateNormal;
    bool Exclusive = false;
    bool ListFile = false;
    // Its meaning depends on the event: for 49155 it is a slot number, with 0 adding no slot, and
    // for 4064 and 4065 an offset in seconds, left out when it rounds to zero at three decimals.
    double Value2 = kNaN;
    // For EV signals a nonzero code replaces the value as the event number: value 3 with code 26
    // reads as event 26. For EVD signals the code is the event and the value is the offset in
    // seconds.
    qint32 Code = 0;
    // EV events append this directly to their text. EVD events put ": " before it, except that
    // 1004 shows it alone in place of the event name.
    QString ItemText = {};
};

// Runs one table through parsing and formatting. The RSSI texts fit -113 + 2 * value, so 15 gives
// -83 dBm, and 31 gives -51 as an open upper end. Exclusive mode shows the bare number where the
// normal text is "?" or empty, as for DO 7 or SimN 4, and SimN 4 keeps its warning state.
TEST_F(WQTagValues, ValuesReadAsTheirSignalsFormattersSay)
{
    InstallTagValueHooks();
    const std::vector<TValueCase> cases = {
        {"self\\GSM\\RSSI\\AI", 15, "15 (-83 дБм)"},
        {"self\\GSM\\RSSI\\AI", 31, "31 ( >= -51 дБм)"},
        {"self\\GSM\\RSSI\\AI", 99, "нет данных", kTagStateNoData},
        {"self\\GSM\\RSSI\\DI", 0, "низкий", kTagStateWarning},
        {"self\\GSM\\RSSI\\DI", 1, "нормальный"},
        {"dev$3\\pin$1\\DO", 7, "?"},
        {"dev$3\\pin$1\\DO", 7, "7", kTagStateNormal, true},
        {"dev$3\\pin$1\\DO", 1, "Вкл"},
        {"dev$3\\value$1\\DI", 0, "Выкл"},
        {"dev$3\\o$1\\DDO", 3, "Запрещенное состояние", kTagStateAlarm},
        {"dev$3\\o$1\\DDO", 0, "Неопределенное состояние (нет команды)"},
        {"dev$3\\i$1\\DDI", 0, ">>"},
        {"dev$3\\i$1\\DDI", 2, "Вкл"},
        {"self\\GPRS\\CGREG\\AI", 2, "2:  \"Нет регистрации (идет поиск оператора).\""},
        {"self\\GSM\\CREG\\AI", 1, "1: \"Есть регистрация (домашняя сеть).\""},
        {"self\\GSM\\CREG\\AI", 3, "3:  \"Нет регистрации (отказано оператором).\"", kTagStateAlarm},
        {"self\\GSM\\CREG\\AI", 5, "5:  \"Есть регистрация (роуминг).\"", kTagStateWarning},
        {"self\\GSM\\CREG\\AI", -1, "-1: \"Не определено\"", kTagStateNoData},
        {"self\\GSM\\CREG\\AI", 7, "состояние 7"},
        {"self\\GSM\\IMSI\\AI", 250011234567890.0, "250011234567890"},
        {"self\\GSM\\IMSI\\AI", -5, ""},
        {"self\\GSM\\IMSI\\AI", -5, "-5", kTagStateNormal, true},
        {"self\\SrvTSErrorCode\\AI", -1, "УТВ отсутствует", kTagStateWarning},
        {"self\\SrvTSErrorCode\\AI", 0, "OK"},
        {"self\\SrvTSErrorCode\\AI", 12, "12"},
        {"self\\SrvTSCurrentTime\\AI", 1700000000, ""},
        {"self\\GPRS\\SimN\\AI", 2, "2"},
        {"self\\GPRS\\SimN\\AI", -1, "нет данных", kTagStateNoData},
        {"self\\GPRS\\SimN\\AI", 0, "нет SIM-карты", kTagStateWarning},
        {"self\\GPRS\\SimN\\AI", 4, "", kTagStateWarning},
        {"self\\GPRS\\SimN\\AI", 4, "4", kTagStateWarning, true},
        {"self\\SPD\\AI", 1, "Выкл."},
        {"self\\SPD\\AI", 3, "?"},
        {"self\\TuMode\\AI", 3, "Ручной"},
        {"self\\GPRS\\State\\DI", 1, "подключен"},
        {"self\\ErrorCfg\\DI", 1, "да", kTagStateAlarm},
        {"self\\dt\\hi\\DI", 0, "нет"},
        {"self\\EnableControl\\DI", 0, "запрещено"},
        {"self\\Online\\DI", 1, "да"},
        {"self\\TagBank\\DI", -2, "-2, по расписанию."},
        {"self\\TagBank\\DI", 0, "0, выключить всё."},
        {"self\\TagBank\\DI", 5, "5"},
        {"dev$3\\sp\\i$1\\DI", 1, "1, выход за уставку", kTagStateWarning},
        {"dev$3\\sp\\i$1\\DI", 0, "0, нет"},
        {"dev$3\\s$1\\AI", 0, "OK"},
        {"dev$3\\s$1\\AI", 61453, "Обрыв датчика", kTagStateWarning},
        {"dev$3\\s$1\\AI", 5, "Неизвесный статус 0x5", kTagStateWarning},
        {"self\\Temp\\AI", 1.5, "1,5"},
        {"self\\SPD\\AO", 2, "Вкл."},
        // Events of EV signals.
        {"self\\state\\EV", 26, "Состояние 0x1A"},
        {"self\\state\\EV", 26, "Тревога", kTagStateWarning, false, true},
        {"self\\state\\EV", 27, "Авария", kTagStateAlarm, false, true},
        {"self\\state\\EV", 28, "Состояние 0x1C", kTagStateNormal, false, true},
        {"self\\state\\EV", 3, "Тревога", kTagStateWarning, false, true, kNaN, 26},
        {"self\\state\\EV", 49155, "Слот 4: Модуль снят", kTagStateNormal, false, true, 4},
        {"self\\state\\EV", 49155, "Модуль снят", kTagStateNormal, false, true, 0},
        {"self\\state\\EV", 4064, "Состояние 0xFE0 (смещение 0,5 c)", kTagStateNormal, false, false, 0.5},
        {"self\\state\\EV", 4065, "Состояние 0xFE1 (смещение -1,235 c)", kTagStateNormal, false, false, -1.2346},
        {"self\\state\\EV", 4064, "Состояние 0xFE0", kTagStateNormal, false, false, 0.0001},
        {"self\\state\\EV", 26, "Состояние 0x1Aабв", kTagStateNormal, false, false, kNaN, 0, "абв"},
        // Events of EVD signals.
        {"self\\journal\\EVD", 0, "Событие 12", kTagStateNormal, false, false, kNaN, 12},
        {"self\\journal\\EVD", 0, "Вход; выход", kTagStateNormal, false, true, kNaN, 12},
        {"self\\journal\\EVD", 0, "Отказ: текст", kTagStateAlarm, false, true, kNaN, 13, "текст"},
        {"self\\journal\\EVD", 0, "", kTagStateNormal, false, true, kNaN, 0},
        {"self\\journal\\EVD", 0, "Добавление", kTagStateNormal, false, false, kNaN, 1004, "Добавление"},
        {"self\\journal\\EVD", 0, "Событие 1004", kTagStateNormal, false, false, kNaN, 1004},
        {"self\\journal\\EVD", 2.5, "Событие 2007 (смещение 2,5 c)", kTagStateNormal, false, false, kNaN, 2007},
        {"self\\journal\\EVD", 0.0004, "Событие 1008: x", kTagStateNormal, false, false, kNaN, 1008, "x"},
    };
    for (const TValueCase& c : cases) {
        // All rows share the same checks below, so a failure is told apart by this trace.
        SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(c.Value) + " code " + std::to_string(c.Code));
        // Lives for one pass of the loop, so a row's mode does not reach the next row.
        TScopedGlobal<bool> exclusive(ExclusiveMode, c.Exclusive);
        if (c.ListFile)
            PutListFile();
        else
            QFile::remove(WQListsFileName());
        // Needed after the removal above, since sections cached for an earlier row would otherwise
        // outlive the deleted file.
        ResetWQLists();
        const TWQTagInfo record = Record(QString::fromUtf8(c.Name));
        TWQDataItem item;
        item.Value = c.Value;
        item.Value2 = c.Value2;
        item.Code = c.Code;
        item.Text = c.ItemText;
        int state = -1;
        QString text;
        FormatTagValue(record, item, state, text);
        EXPECT_EQ(text, c.Text);
        EXPECT_EQ(state, c.State);
    }
}

// Compares the same signal before and after the hooks are installed: 15 is first a plain "15",
// then carries its dBm text.
TEST_F(WQTagValues, SignalRecordsGetTheirFormatterAndDescriptionThroughTheHooks)
{
    PutListFile();
    TWQTagInfo before = Record("self\\GSM\\RSSI\\AI");
    EXPECT_FALSE(before.ValueFormatter);
    int state = -1;
    QString text;
    FormatTagNumber(before, state, text, 15);
    EXPECT_EQ(text, "15");

    InstallTagValueHooks();
    // The name is parsed again because installing the hooks matters at parsing time.
    TWQTagInfo record = Record("self\\GSM\\RSSI\\AI");
    ASSERT_TRUE(record.ValueFormatter);
    EXPECT_EQ(record.ValueFormatter(15), "15 (-83 дБм)");
    FormatTagNumber(record, state, text, 99);
    EXPECT_EQ(text, "нет данных");
    EXPECT_EQ(state, kTagStateNoData);
    // A signal without a special formatter has an empty one even with the hooks installed, and its
    // value is then written as a plain number.
    EXPECT_FALSE(Record("self\\Temp\\AI").ValueFormatter);

    QString description, unit;
    int power = 7;
    // The lookup takes the value name without the "self" prefix and the "AI" suffix, and matches
    // the lower-case key in the file.
    ASSERT_TRUE(LookupTagDescription("GSM\\RSSI", description, unit, power));
    EXPECT_EQ(description, "Уровень сигнала");
    EXPECT_EQ(unit, "дБм");
    EXPECT_EQ(power, 0);
}

// Names match regardless of case. Empty parts are dropped before counting, then the parts are
// description, unit, an unchecked third and the power. So "X\Power" yields 3 from its fourth part,
// while "NoUnit" has just three parts left, takes "x" as unit and gets power 0. Unreadable powers
// such as "abc" also give 0. A name that is not found leaves the power at 7.
TEST_F(WQTagValues, ListFileDescriptionsOfValueNames)
{
    PutListFile();
    struct TCase
    {
        QString Name;
        bool Found;
        QString Description;
        QString Unit;
        int Power;
    };
    // The power starts at 7 in every case.
    const std::vector<TCase> cases = {
        {"GSM\\RSSI", true, "Уровень сигнала", "дБм", 0},
        {"x\\power", true, "Мощность", "Вт", 3},
        {"NoUnit", true, "Описание", "x", 0},
        {"Bad", true, "Д", "В", 0},
        {"Semi", true, "a;b \"c\"", "ед", 0},
        {"", false, "", "", 7},
        {"Empty", false, "", "", 7},
        {"NoEquals", false, "", "", 7},
        {"Other", false, "", "", 7},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        QString description, unit;
        int power = 7;
        EXPECT_EQ(LookupTagDescriptionInList(c.Name, description, unit, power), c.Found);
        EXPECT_EQ(description, c.Description);
        EXPECT_EQ(unit, c.Unit);
        EXPECT_EQ(power, c.Power);
    }
    // Empty parts are skipped, so a power in the fourth place after an empty
    // unit reads as the unit; with no unit at all the power stays.
    ASSERT_TRUE(SaveTextToFile(WQListsFileName(), "[Tags]\r\nP=Описание|||5\r\n", false, false));
    ResetWQLists();
    QString description, unit;
    int power = 7;
    EXPECT_TRUE(LookupTagDescriptionInList("P", description, unit, power));
    EXPECT_EQ(description, "Описание");
    EXPECT_EQ(unit, "5");
    // Resetting before the write works here because nothing looks up a list in between.
    ResetWQLists();
    ASSERT_TRUE(SaveTextToFile(WQListsFileName(), "[Tags]\r\nP=Описание|\r\n", false, false));
    power = 7;
    EXPECT_TRUE(LookupTagDescriptionInList("P", description, unit, power));
    // The variable still held "5" from the previous lookup, so this shows that a missing unit
    // clears it.
    EXPECT_EQ(unit, "");
    EXPECT_EQ(power, 7);
}

// A missing file is remembered too: the first call finds no description, and writing the file
// afterwards changes nothing until the reset.
TEST_F(WQTagValues, SectionsAreReadOnceUntilReset)
{
    int state = -1;
    QString text;
    FormatEventCode(26, state, text);
    EXPECT_EQ(text, "Состояние 0x1A");
    ASSERT_TRUE(SaveTextToFile(WQListsFileName(), QString::fromUtf8(kListFile), false, false));
    FormatEventCode(26, state, text);
    EXPECT_EQ(text, "Состояние 0x1A");
    ResetWQLists();
    FormatEventCode(26, state, text);
    EXPECT_EQ(text, "Тревога");
    EXPECT_EQ(state, kTagStateWarning);
    FormatEventDCode(12, state, text);
    EXPECT_EQ(text, "Вход; выход");
    EXPECT_EQ(state, kTagStateNormal);
}

// States 1 to 3 have fixed colours, and any other tested state, -1 and 4 included, returns the
// colour passed in.
TEST_F(WQTagValues, StateColoursAndThreeDecimalTexts)
{
    const TRGBColor white{255, 255, 255};
    EXPECT_EQ(GetTagStateColor(0, white), white);
    EXPECT_EQ(GetTagStateColor(1, white), (TRGBColor{255, 255, 128}));
    EXPECT_EQ(GetTagStateColor(2, white), (TRGBColor{249, 106, 77}));
    EXPECT_EQ(GetTagStateColor(3, white), (TRGBColor{200, 200, 200}));
    EXPECT_EQ(GetTagStateColor(4, white), white);
    EXPECT_EQ(GetTagStateColor(-1, white), white);

    // Rounding is to three decimals with halves going away from zero, so 0.0005 becomes "0,001"
    // and -0.0005 "-0,001". Trailing zeros are dropped, and -0.0004 gives "0" without a minus
    // sign.
    const std::vector<std::pair<double, QString>> texts = {
        {0.5, "0,5"}, {0.0001, "0"}, {-0.0004, "0"}, {0.0005, "0,001"}, {-0.0005, "-0,001"},
        {2, "2"},     {1.25, "1,25"}, {12.3456, "12,346"}, {-7.1, "-7,1"}, {1000.0004, "1000"},
    };
    for (const auto& [value, text] : texts)
        EXPECT_EQ(FloatToText3(value), text) << value;
}

} // namespace
