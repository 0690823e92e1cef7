/*
 * Checks the global choice lists, which pair a stored value with the caption shown for it.
 * TScopedV730Model builds the lists and its end sets the checked pointers back to null, so list
 * contents are read while it lives. One test compares item counts, the next compares chosen lists
 * item by item, and the last covers a caption lookup and a repeated start-up. For the item check,
 * ints and texts build the expected items in the same shape that itemsOf reads from a list, and
 * expectItems compares the two by index.
 */
#include "QtTestPrinters.h"
#include "V730ChoiceLists.h"
#include "V730ModelInit.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TItem
{
    QVariant value;
    QString caption;
};

// Reads the entries in index order through the list's own getters, which fill their second
// argument. The list must not be null; expectItems checks that before it calls here. An empty list
// gives an empty vector.
std::vector<TItem> itemsOf(TV730ValueList* list)
{
    std::vector<TItem> items;
    for (int i = 0; i < list->GetCount(); ++i) {
        TItem item;
        list->GetValue(i, item.value);
        list->GetCaption(i, item.caption);
        items.push_back(item);
    }
    return items;
}

// Integer and text lists written the way the tables of the choice lists read.
std::vector<TItem> ints(std::initializer_list<std::pair<int, const char*>> items)
{
    std::vector<TItem> out;
    // The int goes into the QVariant as it is, so the expected type is int, and fromUtf8 decodes
    // the Cyrillic captions of the source.
    for (const auto& [value, caption] : items)
        out.push_back({value, QString::fromUtf8(caption)});
    return out;
}

// Counterpart of ints for lists that store text. Values become QString before they enter the
// QVariant; "1" here and 1 in ints therefore give items of different types.
std::vector<TItem> texts(std::initializer_list<std::pair<const char*, const char*>> items)
{
    std::vector<TItem> out;
    for (const auto& [value, caption] : items)
        out.push_back({QString::fromUtf8(value), QString::fromUtf8(caption)});
    return out;
}

// The name appears in the failure messages through SCOPED_TRACE, since many lists go through the
// same lines. A failed ASSERT leaves only this function, so the calling test goes on with its next
// list.
void expectItems(const char* name, TV730ValueList* list, const std::vector<TItem>& expected)
{
    SCOPED_TRACE(name);
    ASSERT_NE(list, nullptr);
    const std::vector<TItem> actual = itemsOf(list);
    // Must stop here on a mismatch: the loop below indexes actual by the length of expected.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].value, expected[i].value) << "item " << i;
        // QVariant's equality converts between numbers and text, so the int 1 equals the text "1"
        // in the line above. Only the type check tells a list that stores integers from one that
        // stores their digits.
        EXPECT_EQ(actual[i].value.typeId(), expected[i].value.typeId()) << "item " << i;
        EXPECT_EQ(actual[i].caption, expected[i].caption) << "item " << i;
    }
}

} // namespace

TEST(V730ChoiceLists, EveryListExistsAfterStartUpWithItsItemCount)
{
    // Has to come before the table, which copies the global pointers as they are at that moment.
    TScopedV730Model model;
    const struct
    {
        const char* name;
        TV730ValueList* list;
        int count;
    } lists[] = {
        {"BaudRateValues", BaudRateValues, 10},
        {"OptionalBaudRateValues", OptionalBaudRateValues, 11},
        {"DataBitsValues", DataBitsValues, 4},
        {"OptionalDataBitsValues", OptionalDataBitsValues, 5},
        {"ParityValues", ParityValues, 3},
        {"OptionalParityValues", OptionalParityValues, 4},
        {"StopBitsValues", StopBitsValues, 2},
        {"OptionalStopBitsValues", OptionalStopBitsValues, 3},
        {"FlowControlValues", FlowControlValues, 2},
        {"PnpDeviceValues", PnpDeviceValues, 3},
        {"StartFailureReactionValues", StartFailureReactionValues, 3},
        {"ProcessReactionValues", ProcessReactionValues, 4},
        {"ProcessControlModeValues", ProcessControlModeValues, 3},
        {"MeterWorkModeValues", MeterWorkModeValues, 3},
        {"AnalogRangeValues", AnalogRangeValues, 5},
        {"ModbusSlaveModeValues", ModbusSlaveModeValues, 3},
        {"ModbusMasterModeValues", ModbusMasterModeValues, 4},
        {"GenQuestCauseValues", GenQuestCauseValues, 5},
        {"TimeSetMethodValues", TimeSetMethodValues, 3},
        {"PulseTypeValues", PulseTypeValues, 4},
        {"PortLogModeValues", PortLogModeValues, 4},
        {"SimSlotModeValues", SimSlotModeValues, 3},
        {"SlotSwitchCriterionValues", SlotSwitchCriterionValues, 3},
        {"GSMNetworkTypeValues", GSMNetworkTypeValues, 5},
        {"IPFamilyValues", IPFamilyValues, 2},
        {"SimSlotValues", SimSlotValues, 2},
        {"UserRoleValues", UserRoleValues, 2},
        {"PhaseValues", PhaseValues, 4},
        {"ControlSchemeValues", ControlSchemeValues, 2},
        {"NoYesValues", NoYesValues, 2},
        {"PulseCodeValues", PulseCodeValues, 4},
        {"CollectModeValues", CollectModeValues, 3},
        {"PollRateValues", PollRateValues, 2},
        {"StatusIVValues", StatusIVValues, 2},
        {"ApertureValues", ApertureValues, 2},
        {"PultControlValues", PultControlValues, 3},
        {"USVTimeModeValues", USVTimeModeValues, 3},
        {"ModbusProtocolTypeValues", ModbusProtocolTypeValues, 3},
        {"AccessLevelValues", AccessLevelValues, 3},
        {"ModemBandValues", ModemBandValues, 2},
        {"ChannelCodeValues", ChannelCodeValues, 3},
        {"SealResetValues", SealResetValues, 3},
    };
    for (const auto& l : lists) {
        ASSERT_NE(l.list, nullptr) << l.name;
        EXPECT_EQ(l.list->GetCount(), l.count) << l.name;
    }
}

// Covers a choice of the lists in full; the others are held by their item count alone. Order
// matters as much as content, because expectItems compares by position.
TEST(V730ChoiceLists, ItemsInOrderWithTheirExactTexts)
{
    TScopedV730Model model;
    expectItems("BaudRateValues", BaudRateValues,
                ints({{110, "110"}, {300, "300"}, {1200, "1200"}, {2400, "2400"}, {4800, "4800"}, {9600, "9600"},
                      {19200, "19200"}, {38400, "38400"}, {57600, "57600"}, {115200, "115200"}}));
    expectItems("OptionalStopBitsValues", OptionalStopBitsValues, texts({{"", ""}, {"1", "1"}, {"2", "2"}}));
    expectItems("FlowControlValues", FlowControlValues, texts({{"none", "нет"}, {"CTSRTS", "CTS/RTS"}}));
    expectItems("PnpDeviceValues", PnpDeviceValues,
                texts({{"", "нет"}, {"LumorRF.F1", "LumorRF.F1"}, {"LumorRF.F2", "LumorRF.F2"}}));
    expectItems("ProcessReactionValues", ProcessReactionValues,
                ints({{0, "Продолжить работу"}, {1, "Остановка программы"}, {2, "Перезапуск программы"},
                      {3, "Перезапуск системы"}}));
    expectItems("AnalogRangeValues", AnalogRangeValues,
                ints({{0, "+/- 10.0V"}, {1, "+/- 5.0V"}, {2, "+/- 2.5V"}, {3, "+/- 1.25V"}, {4, "+/- 20mA"}}));
    expectItems("ModbusMasterModeValues", ModbusMasterModeValues,
                texts({{"rtu", "Modbus RTU"}, {"tcp", "Modbus TCP"}, {"ascii", "Modbus ASCII"},
                       {"tcp_crc", "Modbus TCP + CRC"}}));
    // Values need not follow the position: the fifth item stores 20, not 4. Code that took the
    // index for the value would pass on the first four items and fail on this one.
    expectItems("GenQuestCauseValues", GenQuestCauseValues,
                ints({{0, "По умолчанию"}, {1, "Периодически, циклически"}, {2, "Фоновое сканирование"},
                      {3, "Спорадически"}, {20, "Ответ на общий опрос"}}));
    expectItems("SlotSwitchCriterionValues", SlotSwitchCriterionValues,
                ints({{0, "Отсутствие sim карты в основном слоте."}, {1, "Отсутствие регистрации в GSM"},
                      {2, "Отсутствие регистрации в GPRS"}}));
    expectItems("GSMNetworkTypeValues", GSMNetworkTypeValues,
                ints({{0, "не задавать"}, {2, "только 2G"}, {3, "только 3G"}, {23, "приоритет 2G"},
                      {32, "приоритет 3G"}}));
    expectItems("PhaseValues", PhaseValues, texts({{"", "Все"}, {"1", "A"}, {"2", "B"}, {"3", "C"}}));
    expectItems("PollRateValues", PollRateValues, ints({{0, "Постоянно"}, {1, "\"Сутки\""}}));
    expectItems("StatusIVValues", StatusIVValues,
                ints({{0, "Не применяется"}, {1, "Дискретный ввод \"Наличие связи\""}}));
    expectItems("PultControlValues", PultControlValues,
                ints({{-1, "Не изменять значение, настроенное в счетчике"}, {0, "Запрет включения с пульта"},
                      {1, "Разрешение включения с пульта"}}));
    expectItems("USVTimeModeValues", USVTimeModeValues,
                ints({{0, "Штатная работа - синхронизация от усв"}, {1, "Установить от УСВ только ММ:СС"},
                      {2, "Установить от УСВ полную дату/время"}}));
    expectItems("AccessLevelValues", AccessLevelValues,
                ints({{16, "Публичный доступ / Без пароля"}, {32, "Считыватель показаний"},
                      {48, "Конфигуратор устройства"}}));
    expectItems("ChannelCodeValues", ChannelCodeValues,
                ints({{1, "1, (коды частот: F1 =  0, F2 =  0)"}, {2, "2, (коды частот: F1 = -2, F2 = -5)"},
                      {3, "3, (коды частот: F1 = -3, F2 = -4)"}}));
    expectItems("SealResetValues", SealResetValues,
                ints({{0, "Следовать общей настройке"}, {1, "Запрещено"}, {2, "Разрешено"}}));
}

TEST(V730ChoiceLists, SimSlotModeCaptionsAndTheLifecycle)
{
    {
        TScopedV730Model model;
        EXPECT_EQ(GetSimSlotModeCaption(0), "Авто");
        EXPECT_EQ(GetSimSlotModeCaption(2), "Только слот 2");
        // A value without an item gives an empty caption and no failure.
        EXPECT_EQ(GetSimSlotModeCaption(3), "");
        // Keeps the address, since equal contents would not show that the second InitV730Model
        // left the list in place.
        TV730ValueList* const built = BaudRateValues;
        InitV730Model();  // a second start-up builds nothing new
        EXPECT_EQ(BaudRateValues, built);
    }
    EXPECT_EQ(BaudRateValues, nullptr);
    EXPECT_EQ(SealResetValues, nullptr);
    // The lookup has to cope with the lists gone: 0 gave a caption above and now gives an empty
    // one.
    EXPECT_EQ(GetSimSlotModeCaption(0), "");
}
