/*
 * Checks the special property kinds of metering devices: how each reads its value from ini text,
 * shows it, checks it and writes it back. Several kinds work on other properties, which they look
 * up by name in the list they belong to, so the fixtures fill one TV730PropertyList with a
 * property and its partners and then watch the partners change. Loading is held apart from
 * setting: it passes read-only flags and raises no change events in the cases checked here. The
 * last part builds whole devices and checks that the type code decides which tariff properties
 * they get.
 */
#include "GlobalGuard.h"
#include "Globalv.h"
#include "ModelTestSupport.h"
#include "ProgramSettings.h"
#include "QtTestPrinters.h"
#include "TypedModelTestSupport.h"
#include "V730DeviceProperties.h"
#include "V730IniFile.h"

#include <cmath>

namespace {

// The section the properties are read from and written to. A property's subsection is appended to
// it, as in "/devices/cfg/3/import/a/p".
const QString kObject = "/devices/cfg/3";

TV730IniFile iniOf(const QString& text)
{
    TV730IniFile ini;
    ini.SetText(text);
    return ini;
}

// Holds one list for the properties under test, because they find their partners by name in the
// list they were added to.
class V730DeviceProperties : public ::testing::Test
{
protected:
    // Adds a limit in kW with its two older forms, a limit in W and a mask. limitW and mask are
    // set to the properties of the given list, so after a second call they no longer point into
    // the first one.
    TV730LimitAplusCompatibleProperty* AddMirroredLimit(TV730PropertyList& list)
    {
        limitW = list.AddNew<TV730IntegerProperty>("limit_aplus", "Лимит", "Лимит, Вт", 65535, kNoBound, kNoBound,
                                                    nullptr);
        mask = list.AddNew<TV730IntegerProperty>("check_mask", "Лимит", "Маска", 0, kNoBound, kNoBound, nullptr);
        auto* limit = list.AddNew<TV730LimitAplusCompatibleProperty>("limit", "Лимит", "Лимит, кВт", -1, -1, 1e9,
                                                                     nullptr);
        // The limit has a subsection of its own, while its mirrors lie directly in the device's
        // section. A file can therefore hold the older keys without the new one.
        limit->SetSubSection("import/a/p");
        limit->SetLimitPropertyName("limit_aplus");
        limit->SetMaskPropertyName("check_mask");
        return limit;
    }
    // Tariffs T1 to T4 with MaxTariff 4.
    void AddTariffs()
    {
        for (int n = 1; n <= 4; ++n) {
            tariffs[n - 1] = list.AddNew<TV730TarifSingleDayProperty>(nullptr, QString("T%1").arg(n), "Тарифы",
                                                                      QString("Тариф %1").arg(n), "");
            // Without this the maximum would be 3, and T4 would be emptied when loaded.
            tariffs[n - 1]->SetMaxTariff(4);
        }
    }
    int MaskValue() const { return mask->GetAsInteger(); }

    TScopedGlobal<bool> mode{ExclusiveMode, false};
    TV730PropertyList list;
    // The list hands out these pointers and the fixture never deletes them. After
    // DeleteByName("check_mask") mask must not be used any more.
    TV730IntegerProperty* limitW = nullptr;
    TV730IntegerProperty* mask = nullptr;
    TV730TarifSingleDayProperty* tariffs[4] = {};
};

QString failureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EVX730Excetion& e) {
        return e.Message();
    }
    // A text no real message equals, so a missing exception shows up as a readable mismatch.
    // Exceptions of other types are not caught here and fail the test by themselves.
    return "<no exception>";
}

} // namespace

TEST_F(V730DeviceProperties, WorkModeIsHeldInTwoBooleanKeys)
{
    // The mode is a number of two bits: modeAIIS holds 1 and modeTII holds 2. A missing key keeps
    // its bit of the current value, so modeTII=1 turns 1 into 3 but leaves 2 as it is. The
    // property's own name "mode" is not read as a key: mode=3 with modeAIIS=1 turns 0 into 1.
    const struct
    {
        QString keys;
        int current;
        int expected;
    } cases[] = {
        {"modeTII=1\r\n", 0, 2},         {"modeTII=1\r\n", 2, 2},          {"modeTII=1\r\n", 1, 3},
        {"modeTII=1\r\n", 3, 3},         {"modeAIIS=0\r\nmodeTII=0\r\n", 3, 0}, {"", 2, 2},
        {"mode=3\r\nmodeAIIS=1\r\n", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys.toStdString() + " from " + std::to_string(c.current));
        TV730MeterWorkModeProperty workMode("mode", "Общие", "Режим");
        // Seeds the bits that a missing key must leave alone.
        workMode.SetInitialInteger(c.current);
        workMode.LoadFromIni(iniOf("[/devices/cfg/3]\r\n" + c.keys), kObject);
        EXPECT_EQ(workMode.GetAsInteger(), c.expected);
    }

    TV730MeterWorkModeProperty workMode("mode", "Общие", "Режим");
    EXPECT_EQ(workMode.GetAsInteger(), 1);
    // Mode 2 is written as modeAIIS=0 and modeTII=1. Both keys are written even when they are 0,
    // and no "mode" key appears. The loop ends with 0, which the check of the display text below
    // relies on.
    for (const auto& [value, first, second] : {std::tuple{3, "1", "1"}, std::tuple{2, "0", "1"},
                                               std::tuple{0, "0", "0"}}) {
        workMode.SetAsInteger(value);
        TV730IniFile ini;
        workMode.StoreToIni(ini, kObject);
        EXPECT_EQ(ini.ReadSectionValues(kObject),
                  QStringList({QString("modeAIIS=") + first, QString("modeTII=") + second}));
    }
    EXPECT_EQ(workMode.GetDisplayText(), "");  // 0 is shown empty
    // Two bits give the range 0 to 3, so 4 is refused.
    EXPECT_THROW(workMode.SetAsInteger(4), ERangeError);
}

TEST_F(V730DeviceProperties, LimitShowsUnlimitedAndUnused)
{
    TV730LimitAplusProperty limit("limit", "Лимит", "Лимит", -1, -1, 1e9, nullptr);
    // Two numbers have a meaning of their own: 0 is an unlimited load and -1 a limit not in use.
    // Others are shown as numbers with a decimal comma.
    const struct
    {
        double value;
        QString shown;
    } cases[] = {{2.5, "2,5"}, {0, "Безлимит"}, {-1, "Не используется"}};
    for (const auto& c : cases) {
        limit.SetAsFloat(c.value);
        EXPECT_EQ(limit.GetDisplayText(), c.shown);
    }
}

TEST_F(V730DeviceProperties, MirroredLimitBringsBothOlderKeysInLineOnEverySet)
{
    auto* limit = AddMirroredLimit(list);
    // Sets the two low bits, which do not belong to the limit, to show that they survive every
    // set.
    mask->SetAsInteger(3);
    // The limit in kW is mirrored in W, and bit 4 of the mask tells whether it is in use: 5 gives
    // 5000 W and a mask of 3 + 4 = 7. An unlimited 0 becomes 65535 W with the bit still set. The
    // unused -1 gives 65535 W too, but clears the bit and leaves 3.
    const struct
    {
        double value;
        int watts;
        int mask;
    } cases[] = {{5, 5000, 7}, {0, 65535, 7}, {-1, 65535, 3}, {1.5, 1500, 7}, {0.25, 250, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        limit->SetAsFloat(c.value);
        EXPECT_EQ(limit->Value(), c.value);
        EXPECT_EQ(limitW->GetAsInteger(), c.watts);
        EXPECT_EQ(MaskValue(), c.mask);
    }
    // The same value again still repairs mirrors changed behind its back.
    limitW->SetAsInteger(1);
    // Setting an equal value must not return early, or the 1 W put into the mirror above would
    // stay.
    limit->SetAsFloat(0.25);
    EXPECT_EQ(limitW->GetAsInteger(), 250);

    TV730PropertyList copies;
    // The clone has to carry the partners' names along with the value, or it could not find its
    // mirrors in the new list.
    auto* copy = dynamic_cast<TV730LimitAplusCompatibleProperty*>(limit->Clone(copies));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->LimitPropertyName(), "limit_aplus");
    EXPECT_EQ(copy->MaskPropertyName(), "check_mask");
    EXPECT_EQ(copy->Value(), 0.25);

    list.DeleteByName("check_mask");
    // A missing mirror is an error that names the parameter, not something skipped in silence.
    EXPECT_EQ(failureOf([&] { limit->SetAsFloat(3); }), "Параметр check_mask отсутствует!");
}

TEST_F(V730DeviceProperties, MirroredLimitReadsTheOldFormFromItsMirrors)
{
    // The file has no limit key, so the value comes from the mirrors. With bit 4 set, 5000 W gives
    // 5 and 65535 W gives the unlimited 0. With the bit clear the limit is -1. A mirror of 0 W
    // becomes 0.001, since 0 would mean unlimited. A negative wattage gives no value: the limit
    // keeps what it had, even with mask 0, and the mirror is put to 65535.
    const struct
    {
        int watts;
        int mask;
        double value;
        int wattsAfter;
    } cases[] = {{5000, 4, 5, 5000}, {5000, 0, -1, 5000}, {0, 4, 0.001, 0},
                 {65535, 4, 0, 65535}, {-1, 4, 7, 65535}, {-5, 0, 7, 65535}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.watts) + "/" + std::to_string(c.mask));
        TV730PropertyList fresh;
        auto* limit = AddMirroredLimit(fresh);
        // 7 comes from none of the files, so a result of 7 proves that the old value was kept.
        limit->SetInitialFloat(7);
        const TV730IniFile ini = iniOf(QString("[/devices/cfg/3]\r\nlimit_aplus=%1\r\ncheck_mask=%2\r\n")
                                           .arg(c.watts)
                                           .arg(c.mask));
        // The mirrors have to be loaded before the limit, which takes its value from them here.
        limitW->LoadFromIni(ini, kObject);
        mask->LoadFromIni(ini, kObject);
        limit->LoadFromIni(ini, kObject);
        EXPECT_DOUBLE_EQ(limit->Value(), c.value);
        EXPECT_EQ(limitW->GetAsInteger(), c.wattsAfter);
        // Taking over the old form counts as loading, not as a change to be saved.
        EXPECT_FALSE(limit->IsModified());
    }
}

TEST_F(V730DeviceProperties, MirroredLimitLoadOfTheNewFormSetsTheMirrorsWithoutEvents)
{
    auto* limit = AddMirroredLimit(list);
    // Read-only forbids setting by hand, but loading must still be able to write all three
    // properties.
    for (TV730CustomProperty* property : std::initializer_list<TV730CustomProperty*>{limit, limitW, mask})
        property->SetReadOnly(true);
    QStringList events;
    list.SetOnChange([&](TV730CustomProperty& property) { events << property.Name(); });
    const TV730IniFile ini =
        iniOf("[/devices/cfg/3]\r\nlimit_aplus=100\r\ncheck_mask=0\r\n[/devices/cfg/3/import/a/p]\r\nlimit=7,5\r\n");
    // If the limit were loaded first, loading the mirrors afterwards would put the 100 W and the
    // mask 0 of the file over the values the limit had given them.
    limitW->LoadFromIni(ini, kObject);
    mask->LoadFromIni(ini, kObject);
    limit->LoadFromIni(ini, kObject);
    // The new key wins over the older ones: 7,5 kW is taken although limit_aplus says 100 W and
    // the mask says not in use. The mirrors then follow with 7500 W and bit 4 set.
    EXPECT_EQ(limit->Value(), 7.5);
    EXPECT_EQ(limitW->GetAsInteger(), 7500);
    EXPECT_EQ(MaskValue(), 4);
    EXPECT_EQ(events, QStringList());
    EXPECT_FALSE(limitW->IsModified());
}

TEST_F(V730DeviceProperties, TariffsCheckTheWholeDayTogether)
{
    AddTariffs();
    // The intervals of all tariffs together must cover the day once, without a gap or an overlap,
    // and an end of 00:00 means midnight at the end of the day. 00:00-07:00 with 07:00-23:00
    // leaves the last hour open, and 06:00-00:00 beside 00:00-07:00 covers an hour twice. A day
    // with no intervals at all is accepted.
    const struct
    {
        // Spaces, hours of one digit and a closing ";" are accepted. An hour of 25, a minute of 60
        // or a missing end is a format error, and it is reported instead of the interval error. In
        // "07:00-23:00-24:00" the part after the second dash has no effect.
        QString t1;
        QString t2;
        QString t3;
        QString error;
    } cases[] = {
        {"00:00-07:00;23:00-00:00", "07:00-23:00", "", ""},
        {"00:00-07:00", "07:00-23:00", "", "Неверно заданы интервалы"},
        {"00:00-07:00;23:00-00:00", "7:00-25:00", "", "Неверный формат времени"},
        {"00:00-07:00;23:00-00:00", "07:00-", "", "Неверный формат времени"},
        {"00:00-07:00;23:00-00:00", "07:00", "", "Неверный формат времени"},
        {"00:00-07:00;23:00-00:00", "07:60-23:00", "", "Неверный формат времени"},
        {"00:00-00:00", "", "", ""},
        {"00:00-12:00", "", "", "Неверно заданы интервалы"},
        {"", "", "", ""},
        {" 7:00 - 23:00 ;", "00:00-7:00", "23:00-0:00", ""},
        {"00:00-07:00", "07:00-22:00", "23:00-00:00", "Неверно заданы интервалы"},
        {"00:00-07:00;06:00-00:00", "", "", "Неверно заданы интервалы"},
        {"00:00-07:00;23:00-00:00", "", "07:00-23:00-24:00", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.t1 + " | " + c.t2 + " | " + c.t3).toStdString());
        tariffs[0]->SetText(c.t1);
        tariffs[1]->SetText(c.t2);
        tariffs[2]->SetText(c.t3);
        // The error belongs to the day, so every tariff reports it, also T4, which stays empty in
        // all cases.
        for (TV730TarifSingleDayProperty* tariff : tariffs) {
            EXPECT_EQ(tariff->HasError(), !c.error.isEmpty());
            EXPECT_EQ(tariff->ErrorText(), c.error);
        }
    }
}

TEST_F(V730DeviceProperties, StoringATariffWritesTheDollarFormAndKeepsTheDayValid)
{
    AddTariffs();
    tariffs[0]->SetText("00:00 - 07:00; 23:00-00:00");
    tariffs[1]->SetText("07:00-23:00");
    TV730IniFile ini;
    for (TV730TarifSingleDayProperty* tariff : tariffs)
        tariff->StoreToIni(ini, kObject);
    // In the file "$" separates the intervals and the spaces are dropped. T3 and T4 are empty and
    // write no key.
    EXPECT_EQ(ini.ReadSectionValues(kObject), QStringList({"T1=00:00-07:00$23:00-00:00", "T2=07:00-23:00"}));
    // Storing must not change the property itself: it keeps the text as typed, with ";" and its
    // spaces, and so the day check still understands it.
    EXPECT_EQ(tariffs[0]->Text(), "00:00 - 07:00; 23:00-00:00");
    EXPECT_EQ(tariffs[0]->GetDisplayText(), "00:00 - 07:00; 23:00-00:00");
    for (TV730TarifSingleDayProperty* tariff : tariffs)
        EXPECT_FALSE(tariff->HasError()) << tariff->ErrorText().toStdString();

    // Read back: the "$" form is shown and checked with ";".
    for (TV730TarifSingleDayProperty* tariff : tariffs)
        tariff->LoadFromIni(ini, kObject);
    // The spaces were lost in the file, so the text read back is the short form, and it does not
    // count as a change.
    EXPECT_EQ(tariffs[0]->Text(), "00:00-07:00;23:00-00:00");
    EXPECT_FALSE(tariffs[0]->IsModified());
    EXPECT_FALSE(tariffs[3]->HasError());
}

TEST_F(V730DeviceProperties, TariffAboveMaxTariffIsEmptiedAtLoadAsAChange)
{
    auto* t4 = list.AddNew<TV730TarifSingleDayProperty>(nullptr, "T4", "Тарифы", "Тариф 4", "");
    // The default maximum of 3 is below the number in the name T4.
    EXPECT_EQ(t4->MaxTariff(), 3);
    t4->SetReadOnly(true);
    int events = 0;
    t4->SetOnChange([&](TV730CustomProperty&) { ++events; });
    // The interval covers the whole day and would be valid, so the text can only be emptied
    // because of the tariff's number.
    t4->LoadFromIni(iniOf("[/devices/cfg/3]\r\nT4=00:00-00:00\r\n"), kObject);
    EXPECT_EQ(t4->Text(), "");
    // The value now differs from the file, so it counts as modified and can be saved, though no
    // event is raised and the property is read-only.
    EXPECT_TRUE(t4->IsModified());
    EXPECT_EQ(events, 0);

    TV730PropertyList copies;
    t4->SetMaxTariff(4);
    auto* copy = dynamic_cast<TV730TarifSingleDayProperty*>(t4->Clone(copies));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->MaxTariff(), 4);
}

TEST_F(V730DeviceProperties, HexNumbersAreShownInHexAndStoredInDecimal)
{
    // digits is the least width: 255 becomes "00FF" with 4 and "FF" with -1, while 0x10000 is
    // shown in full as "10000". In the file "$" and "0x" mark hex numbers, and "abc" without a
    // mark is no number. Texts that give no number, negative numbers and $FFFFFFFF are shown empty
    // and written back as -1.
    const struct
    {
        int digits;
        QString file;
        QString shown;
        QString written;
    } cases[] = {
        {4, "255", "00FF", "255"},   {4, "$1F", "001F", "31"},     {4, "0x10000", "10000", "65536"},
        {-1, "255", "FF", "255"},    {2, "-3", "", "-1"},          {4, "abc", "", "-1"},
        {4, "", "", "-1"},           {8, "$FFFFFFFF", "", "-1"},   {0, "0", "0", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        TV730IntegerHEXProperty hex("addr", "Общие", "Адрес", c.digits);
        hex.LoadFromIni(iniOf("[/devices/cfg/3]\r\naddr=" + c.file + "\r\n"), kObject);
        EXPECT_EQ(hex.Text(), c.shown);
        TV730IniFile ini;
        hex.StoreToIni(ini, kObject);
        EXPECT_EQ(ini.ReadString(kObject, "addr", "<none>"), c.written);
    }
    TV730IntegerHEXProperty hex("addr", "Общие", "Адрес", 4);
    // Text typed by hand is hex without a mark, so "zz" is no number and is stored as -1, while
    // "7f" below is one.
    hex.SetText("zz");
    TV730IniFile ini;
    hex.StoreToIni(ini, kObject);
    EXPECT_EQ(ini.ReadString(kObject, "addr", ""), "-1");
    hex.SetText("7f");
    hex.LoadFromIni(iniOf("[/devices/cfg/3]\r\n"), kObject);  // a missing key keeps the text
    EXPECT_EQ(hex.Text(), "7f");
    TV730PropertyList copies;
    EXPECT_EQ(dynamic_cast<TV730IntegerHEXProperty&>(*hex.Clone(copies)).Digits(), 4);
}

// Builds slot 2 with the property under test and the partners it looks up by name: the module
// found in the slot, eight protection intervals and eight pin modes.
class V730ZRVModuleType : public V730DeviceProperties
{
protected:
    V730ZRVModuleType()
    {
        // The DO count of a module type decides how many intervals of the slot are shown: all
        // eight for 8001, four for 8002.
        root.DOCounts = {{"8001", 8}, {"8002", 4}, {"8014", 2}};
        wanted = list.AddNew<TZRVModuleTypeProperty>(&root, "_SlotMT_2", "Слот 2", "Модуль", nullptr, "8001");
        found = list.AddNew<TV730StringProperty>("_ASlotMT_2", "Слот 2", "Найден", nullptr, "8001");
        for (int k = 1; k <= 8; ++k) {
            intervals[k - 1] = list.AddNew<TV730StringProperty>(QString("_Slot2PI_%1").arg(k), "Слот 2",
                                                                QString("PI %1").arg(k), nullptr, "");
            pinModes[k - 1] = list.AddNew<TV730StringProperty>(QString("_Slot2PinMode_%1").arg(k), "Слот 2",
                                                               QString("Pin %1").arg(k), nullptr, "");
            // Pin modes start as module 8001 leaves them: hidden, read-only and kept under a
            // subsection that contains the module type.
            pinModes[k - 1]->SetSubSection("slot/2/8001/mode");
            pinModes[k - 1]->SetHidden(true);
            pinModes[k - 1]->SetReadOnly(true);
        }
        // A pin mode of slot 3. Changes in slot 2 must not touch it, although its subsection also
        // contains 8001.
        other = list.AddNew<TV730StringProperty>("_Slot3PinMode_1", "Слот 3", "Pin", nullptr, "");
        other->SetSubSection("slot/3/8001/mode");
    }
    // Gives one character per interval: "." is shown and editable, "h" is hidden and read-only.
    // "?" and "!" appear when the two flags disagree, so a comparison also catches an interval
    // where just one of them was changed.
    QString HiddenIntervals() const
    {
        QString shown;
        for (auto* interval : intervals)
            shown += interval->Hidden() ? (interval->ReadOnly() ? 'h' : '?') : (interval->ReadOnly() ? '!' : '.');
        return shown;
    }

    TTestRoot root;
    TZRVModuleTypeProperty* wanted = nullptr;
    TV730StringProperty* found = nullptr;
    TV730StringProperty* intervals[8] = {};
    TV730StringProperty* pinModes[8] = {};
    TV730StringProperty* other = nullptr;
};

TEST_F(V730ZRVModuleType, EmptyAndUnknownReadAsNoModule)
{
    // An empty text and "unknown" in either case become 8000, the code for an empty slot. 8017 is
    // kept as read, although DOCounts has no entry for it.
    for (const QString file : {"", "unknown", "UNKNOWN", "8017"}) {
        wanted->LoadFromIni(iniOf("[/devices/cfg/3]\r\n" + wanted->Key() + "=" + file + "\r\n"), kObject);
        EXPECT_EQ(wanted->Text(), file == "8017" ? "8017" : "8000");
    }
    EXPECT_TRUE(wanted->AffectsTags());
}

TEST_F(V730ZRVModuleType, TheWantedModuleShowsItsProtectionIntervalsAndPinModes)
{
    wanted->SetText("8002");
    // 8002 has 4 DO, so intervals 1 to 4 are shown and 5 to 8 hidden.
    EXPECT_EQ(HiddenIntervals(), "....hhhh");
    wanted->SetText("8001");
    EXPECT_EQ(HiddenIntervals(), "........");
    wanted->SetText("9999");  // no such module type: no DO
    EXPECT_EQ(HiddenIntervals(), "hhhhhhhh");

    wanted->SetText("8017");
    // 8017 has pin modes: they become visible and editable, and the module part of their
    // subsection changes from 8001 to 8017, so that each module type keeps its own settings.
    for (auto* pinMode : pinModes) {
        EXPECT_FALSE(pinMode->Hidden());
        EXPECT_FALSE(pinMode->ReadOnly());
        EXPECT_EQ(pinMode->SubSection(), "slot/2/8017/mode");
    }
    wanted->SetText("8014");  // both have pin modes: they stay shown
    EXPECT_FALSE(pinModes[0]->Hidden());
    EXPECT_EQ(pinModes[7]->SubSection(), "slot/2/8014/mode");
    wanted->SetText("8001");
    // 8001 has no pin modes, so they are hidden and locked again, but their subsection still
    // follows the module.
    for (auto* pinMode : pinModes) {
        EXPECT_TRUE(pinMode->Hidden());
        EXPECT_TRUE(pinMode->ReadOnly());
        EXPECT_EQ(pinMode->SubSection(), "slot/2/8001/mode");
    }
    EXPECT_EQ(other->SubSection(), "slot/3/8001/mode");
    EXPECT_TRUE(wanted->IsModified());
}

TEST_F(V730ZRVModuleType, ReadOnlySlotRefusesBeforeChangingItsLayout)
{
    wanted->SetReadOnly(true);
    EXPECT_EQ(failureOf([&] { wanted->SetText("8002"); }), "Свойство Модуль только для чтения!");
    // Had the layout been changed before the refusal, 8002 would have left "....hhhh" here while
    // the text still said 8001.
    EXPECT_EQ(HiddenIntervals(), "........");
    EXPECT_EQ(wanted->Text(), "8001");
}

TEST_F(V730ZRVModuleType, ErrorWhenTheFoundModuleDiffers)
{
    const struct
    {
        QString wanted;
        QString found;
        QString error;
    } cases[] = {{"8001", "8001", ""},
                 {"8001", "8000", "В слот не установлен модуль"},
                 {"8001", "8002", "В слот установлен модуль I-8002"}};
    for (const auto& c : cases) {
        wanted->SetText(c.wanted);
        found->SetText(c.found);
        EXPECT_EQ(wanted->HasError(), !c.error.isEmpty());
        EXPECT_EQ(wanted->ErrorText(), c.error);
    }
    list.DeleteByName("_ASlotMT_2");
    // Without the property of the found module there is nothing to compare with, and that is no
    // error.
    EXPECT_FALSE(wanted->HasError());
    EXPECT_EQ(wanted->ErrorText(), "");

    // This one belongs to no list, so looking for its partner must cope with that as well.
    TZRVModuleTypeProperty loose(&root, "_SlotMT_2", "Слот", "Модуль", nullptr, "8001");
    EXPECT_FALSE(loose.HasError());
}

class V730PLCAddress : public V730DeviceProperties
{
protected:
    V730PLCAddress()
    {
        // The settings member below is initialised before this body runs, so the prefix goes into
        // the fresh settings of this test.
        ProgramSettings.PlcModemAddressPrefix = "ABC";
        address = list.AddNew<TV730PLCAddressPrimeProperty>("address", "Модем", "10|Адрес модема", nullptr, "");
        password = list.AddNew<TV730StringProperty>("password", "Модем", "Пароль", nullptr, "");
        prime = list.AddNew<TV730BoolProperty>("plcprime", "Модем", "Первичный", false);
        // Records which rows ask to be redrawn. A proposed password has to appear here under its
        // own name, though it was the address that was set.
        list.SetOnLayoutChange([&](TV730CustomProperty& property) { layout << property.Name(); });
    }

    TScopedGlobal<TProgramSettings> settings{ProgramSettings, TProgramSettings()};
    TV730PLCAddressPrimeProperty* address = nullptr;
    TV730StringProperty* password = nullptr;
    TV730BoolProperty* prime = nullptr;
    QStringList layout;
};

TEST_F(V730PLCAddress, DefaultPasswordIsThePrefixAndFiveCharactersBeforeTheLast)
{
    // The last character is dropped and the five before it follow the prefix: from 1234567890 the
    // 0 goes and 56789 remains.
    EXPECT_EQ(TV730PLCAddressPrimeProperty::DefaultPassword("ABC1234567890"), "ABC56789");
    // The shortest address with a default: six characters after the prefix. With five, the part
    // taken would reach into the prefix, so the result is empty.
    EXPECT_EQ(TV730PLCAddressPrimeProperty::DefaultPassword("ABC123456"), "ABC12345");
    EXPECT_EQ(TV730PLCAddressPrimeProperty::DefaultPassword("ABC12345"), "");
    // The prefix is compared with case, and an empty prefix, as set below, gives no default at
    // all.
    EXPECT_EQ(TV730PLCAddressPrimeProperty::DefaultPassword("abc1234567890"), "");
    EXPECT_EQ(TV730PLCAddressPrimeProperty::DefaultPassword("XYZ1234567890"), "");
    ProgramSettings.PlcModemAddressPrefix.clear();
    EXPECT_EQ(TV730PLCAddressPrimeProperty::DefaultPassword("ABC1234567890"), "");
}

TEST_F(V730PLCAddress, NewAddressProposesItsPasswordUnlessChangedByHand)
{
    address->SetText("ABC1234567890");
    EXPECT_EQ(password->Text(), "ABC56789");
    EXPECT_EQ(layout, QStringList({"password", "password"}));  // the grid redraws the row
    // The password still equals the default of the former address, so it is taken as not edited
    // and replaced. Of 0000011111 the last 1 is dropped and 01111 is used.
    address->SetText("ABC0000011111");
    EXPECT_EQ(password->Text(), "ABC01111");
    address->SetText("XYZ0000011111");  // no default: the password stays
    EXPECT_EQ(password->Text(), "ABC01111");
    password->SetText("secret");
    // "secret" was typed by hand, so the new address, whose default would be ABC23333, leaves it
    // alone.
    address->SetText("ABC2222233333");
    EXPECT_EQ(password->Text(), "secret");
    password->SetText("");
    // An empty password may be filled, but this address is too short to give a default.
    address->SetText("ABC12");  // too short
    EXPECT_EQ(password->Text(), "");
    EXPECT_EQ(address->Text(), "ABC12");
}

TEST_F(V730PLCAddress, PrimeModemNeedsAnAddress)
{
    EXPECT_FALSE(address->HasError());
    prime->SetAsBoolean(true);
    EXPECT_TRUE(address->HasError());
    EXPECT_EQ(address->ErrorText(), "Необходимо указать Адрес модема.");
    // Any address satisfies the prime modem here, even one too short for a default password.
    address->SetText("ABC1");
    EXPECT_FALSE(address->HasError());
    address->SetText("");
    address->SetRequired(true);
    EXPECT_TRUE(address->HasError());
    // plcprime is still set, yet the message is that of a required property: that check comes
    // before the one for the prime modem. The earlier message also shows the caption without its
    // leading "10|".
    EXPECT_EQ(address->ErrorText(), "Не задано значение обязательного параметра");
}

namespace {

inline constexpr char kTariffDevice[] = "TTestTariffDevice";

// A device that declares the tariff group, as the meter families do.
class TTestTariffDevice final : public TV730TypedDynListNode
{
public:
    using TV730TypedDynListNode::TV730TypedDynListNode;

    static const TV730ClassInfo& StaticClass()
    {
        // Built on the first call and kept for the whole run, so the reference handed to
        // DeviceNodeClasses stays good.
        static const TV730ClassInfo info(QString::fromUtf8(kTariffDevice),
                                         &StandInClass(kCustomDevice, TV730TypedDynListNode::StaticClass()),
                                         V730ClassFactory<TTestTariffDevice>());
        return info;
    }
    const TV730ClassInfo& ClassType() const override { return StaticClass(); }

protected:
    void OnCreate() override { AddTariffProperties(); }
};

class V730TariffGroup : public TypedModelTest
{
protected:
    V730TariffGroup()
    {
        // All five codes get the same class, so a difference between the devices can only come
        // from the type code.
        for (int code : {24, 25, 143, 225, 226})
            DeviceNodeClasses->Add(code, TTestTariffDevice::StaticClass());
        PutLocal("devices/types.ini", "[devices/types/1]\r\ntype=24\r\n[devices/types/2]\r\ntype=25\r\n"
                                      "[devices/types/3]\r\ntype=143\r\n[devices/types/4]\r\ntype=225\r\n"
                                      "[devices/types/5]\r\ntype=226\r\n");
        // Device n has type n, so devices 1 to 5 get the codes 24, 25, 143, 225 and 226 in this
        // order.
        PutControllerText("/usr/moravel/cfg/devices/list.ini",
                          "[devices/list]\r\nnextid=6\r\n[devices/list/1]\r\ntype=1\r\n[devices/list/2]\r\ntype=2\r\n"
                          "[devices/list/3]\r\ntype=3\r\n[devices/list/4]\r\ntype=4\r\n[devices/list/5]\r\ntype=5\r\n");
        // T1 and T2 fill the day by themselves, and T4 then overlaps T1 between 05:00 and 06:00.
        PutControllerText("/usr/moravel/cfg/devices/1.ini",
                          "[/devices/cfg/1]\r\nT1=00:00-07:00$23:00-00:00\r\nT2=07:00-23:00\r\nT4=05:00-06:00\r\n");
    }
};

} // namespace

TEST_F(V730TariffGroup, DayTariffsOrAScheduleByTheTypeCode)
{
    std::unique_ptr<TTestDeviceList> devices = NewList<TTestDeviceList>();
    // Codes 24, 143 and 225 get four day tariffs, codes 25 and 226 get a schedule, and each kind
    // must lack the property of the other.
    for (const auto& [id, dayTariffs] : {std::pair{"1", true}, std::pair{"2", false}, std::pair{"3", true},
                                         std::pair{"4", true}, std::pair{"5", false}}) {
        SCOPED_TRACE(id);
        TV730TypedDynListNode* node = devices->FindByName(id);
        ASSERT_NE(node, nullptr);
        // The cast to a reference throws when the property is of another kind, so a wrong type
        // fails the test here.
        auto& permit = dynamic_cast<TV730BoolProperty&>(node->GetProperty("tariffplanneedprog"));
        EXPECT_FALSE(permit.GetAsBoolean());
        EXPECT_EQ(permit.Caption(), "01|Разрешить запись");
        EXPECT_EQ(permit.Group(), "Тарифное расписание");
        if (dayTariffs) {
            for (int n = 1; n <= 4; ++n) {
                auto* tariff = dynamic_cast<TV730TarifSingleDayProperty*>(node->FindProperty(QString("T%1").arg(n)));
                ASSERT_NE(tariff, nullptr);
                EXPECT_EQ(tariff->MaxTariff(), 4);
                // The number before "|" continues after the permit's 01: T1 has the caption
                // "02|Тариф 1" and T4 has "05|Тариф 4".
                EXPECT_EQ(tariff->Caption(), QString("%1|Тариф %2").arg(n + 1, 2, 10, QChar('0')).arg(n));
            }
            EXPECT_EQ(node->FindProperty("tarif_active"), nullptr);
        } else {
            TV730CustomProperty& schedule = node->GetProperty("tarif_active");
            // The property's name and its key differ: tarif_active is stored as "active" under the
            // subsection tarifplan.
            EXPECT_EQ(schedule.Key(), "active");
            EXPECT_EQ(schedule.SubSection(), "tarifplan");
            EXPECT_EQ(schedule.Caption(), "02|Расписание");
            EXPECT_EQ(node->FindProperty("T1"), nullptr);
        }
    }
    TV730TypedDynListNode* first = devices->FindByName("1");
    // The file holds "$" between the intervals, and the display shows ";".
    EXPECT_EQ(first->GetProperty("T1").GetDisplayText(), "00:00-07:00;23:00-00:00");
    EXPECT_EQ(first->GetProperty("T4").GetDisplayText(), "05:00-06:00");  // T4 is within MaxTariff 4
    EXPECT_TRUE(first->GetProperty("T1").HasError());  // T4 overlaps the night of T1
    // T2 overlaps nothing itself, but it reports the error of the whole day.
    EXPECT_TRUE(first->GetProperty("T2").HasError());
    EXPECT_EQ(first->GetProperty("T2").ErrorText(), "Неверно заданы интервалы");
}
