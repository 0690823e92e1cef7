/*
 * Builds the fixed choice lists and publishes them through global pointers. InitGlobalChoiceLists
 * hands each pointer and its literal rows to makeIntList or makeTextList; these get an empty list
 * from newList, which stores it in ownedLists and sets the pointer, and then add the rows.
 * DoneGlobalChoiceLists undoes this, after which the lists can be built anew. Nothing here locks,
 * so building and freeing must not overlap with use on another thread.
 */
#include "V730ChoiceLists.h"

#include <initializer_list>
#include <memory>
#include <vector>

// A new list needs a definition here, an extern line in the header, an entry in kGlobals and a
// make call in InitGlobalChoiceLists. Without the kGlobals entry its pointer would dangle after
// DoneGlobalChoiceLists.
TV730ValueList* BaudRateValues = nullptr;
TV730ValueList* OptionalBaudRateValues = nullptr;
TV730ValueList* DataBitsValues = nullptr;
TV730ValueList* OptionalDataBitsValues = nullptr;
TV730ValueList* ParityValues = nullptr;
TV730ValueList* OptionalParityValues = nullptr;
TV730ValueList* StopBitsValues = nullptr;
TV730ValueList* OptionalStopBitsValues = nullptr;
TV730ValueList* FlowControlValues = nullptr;
TV730ValueList* PnpDeviceValues = nullptr;
TV730ValueList* StartFailureReactionValues = nullptr;
TV730ValueList* ProcessReactionValues = nullptr;
TV730ValueList* ProcessControlModeValues = nullptr;
TV730ValueList* MeterWorkModeValues = nullptr;
TV730ValueList* AnalogRangeValues = nullptr;
TV730ValueList* ModbusSlaveModeValues = nullptr;
TV730ValueList* ModbusMasterModeValues = nullptr;
TV730ValueList* GenQuestCauseValues = nullptr;
TV730ValueList* TimeSetMethodValues = nullptr;
TV730ValueList* PulseTypeValues = nullptr;
TV730ValueList* PortLogModeValues = nullptr;
TV730ValueList* SimSlotModeValues = nullptr;
TV730ValueList* SlotSwitchCriterionValues = nullptr;
TV730ValueList* GSMNetworkTypeValues = nullptr;
TV730ValueList* IPFamilyValues = nullptr;
TV730ValueList* SimSlotValues = nullptr;
TV730ValueList* UserRoleValues = nullptr;
TV730ValueList* PhaseValues = nullptr;
TV730ValueList* ControlSchemeValues = nullptr;
TV730ValueList* NoYesValues = nullptr;
TV730ValueList* PulseCodeValues = nullptr;
TV730ValueList* CollectModeValues = nullptr;
TV730ValueList* PollRateValues = nullptr;
TV730ValueList* StatusIVValues = nullptr;
TV730ValueList* ApertureValues = nullptr;
TV730ValueList* PultControlValues = nullptr;
TV730ValueList* USVTimeModeValues = nullptr;
TV730ValueList* ModbusProtocolTypeValues = nullptr;
TV730ValueList* AccessLevelValues = nullptr;
TV730ValueList* ModemBandValues = nullptr;
TV730ValueList* ChannelCodeValues = nullptr;
TV730ValueList* SealResetValues = nullptr;

namespace {

struct TIntChoice
{
    int value;
    const char16_t* caption;
};

// A row whose value is text. The optional rate, data bit and stop bit lists use it where their
// plain counterparts use TIntChoice, so the same rate is the number 9600 in one list and the text
// "9600" in the other.
struct TTextChoice
{
    const char16_t* value;
    const char16_t* caption;
};

// The lists themselves; the globals above only point at them.
std::vector<std::unique_ptr<TV730ValueList>>& ownedLists()
{
    // Created on first use, so it exists when newList needs it, whatever the order in which the
    // program's static objects are initialised.
    static std::vector<std::unique_ptr<TV730ValueList>> lists;
    return lists;
}

// Taking the pointer by reference sets the caller's global itself. Each list is its own heap
// object, so when the vector grows it moves the owners and the addresses held by the globals stay
// valid.
TV730ValueList* newList(TV730ValueList*& global)
{
    ownedLists().push_back(std::make_unique<TV730ValueList>());
    global = ownedLists().back().get();
    return global;
}

// Adds the rows in the order written. fromUtf16 copies the caption up to its terminating zero, so
// the rows may be temporary.
void makeIntList(TV730ValueList*& global, std::initializer_list<TIntChoice> items)
{
    TV730ValueList* list = newList(global);
    for (const TIntChoice& item : items)
        list->Add(item.value, QString::fromUtf16(item.caption));
}

// Value and caption are converted separately and may differ: "CTSRTS" has the caption "CTS/RTS".
void makeTextList(TV730ValueList*& global, std::initializer_list<TTextChoice> items)
{
    TV730ValueList* list = newList(global);
    for (const TTextChoice& item : items)
        list->Add(QString::fromUtf16(item.value), QString::fromUtf16(item.caption));
}

// The global pointers in the order of the declarations, for clearing them.
TV730ValueList** const kGlobals[] = {
    &BaudRateValues, &OptionalBaudRateValues, &DataBitsValues, &OptionalDataBitsValues, &ParityValues,
    &OptionalParityValues, &StopBitsValues, &OptionalStopBitsValues, &FlowControlValues, &PnpDeviceValues,
    &StartFailureReactionValues, &ProcessReactionValues, &ProcessControlModeValues, &MeterWorkModeValues,
    &AnalogRangeValues, &ModbusSlaveModeValues, &ModbusMasterModeValues, &GenQuestCauseValues,
    &TimeSetMethodValues, &PulseTypeValues, &PortLogModeValues, &SimSlotModeValues, &SlotSwitchCriterionValues,
    &GSMNetworkTypeValues, &IPFamilyValues, &SimSlotValues, &UserRoleValues, &PhaseValues, &ControlSchemeValues,
    &NoYesValues, &PulseCodeValues, &CollectModeValues, &PollRateValues, &StatusIVValues, &ApertureValues,
    &PultControlValues, &USVTimeModeValues, &ModbusProtocolTypeValues, &AccessLevelValues, &ModemBandValues,
    &ChannelCodeValues, &SealResetValues,
};

} // namespace

void InitGlobalChoiceLists()
{
    // BaudRateValues stands for the whole set. Without this test a second call would build another
    // set and redirect the globals, while users of the first set kept their old pointers.
    if (BaudRateValues)
        return;
    makeIntList(BaudRateValues, {{110, u"110"}, {300, u"300"}, {1200, u"1200"}, {2400, u"2400"}, {4800, u"4800"},
                                 {9600, u"9600"}, {19200, u"19200"}, {38400, u"38400"}, {57600, u"57600"},
                                 {115200, u"115200"}});
    // The rates of BaudRateValues as text, after an empty row; a rate added to one list does not
    // reach the other.
    makeTextList(OptionalBaudRateValues,
                 {{u"", u""}, {u"110", u"110"}, {u"300", u"300"}, {u"1200", u"1200"}, {u"2400", u"2400"},
                  {u"4800", u"4800"}, {u"9600", u"9600"}, {u"19200", u"19200"}, {u"38400", u"38400"},
                  {u"57600", u"57600"}, {u"115200", u"115200"}});
    makeIntList(DataBitsValues, {{5, u"5"}, {6, u"6"}, {7, u"7"}, {8, u"8"}});
    makeTextList(OptionalDataBitsValues, {{u"", u""}, {u"5", u"5"}, {u"6", u"6"}, {u"7", u"7"}, {u"8", u"8"}});
    makeTextList(ParityValues, {{u"none", u"none"}, {u"odd", u"odd"}, {u"even", u"even"}});
    makeTextList(OptionalParityValues, {{u"", u""}, {u"none", u"none"}, {u"odd", u"odd"}, {u"even", u"even"}});
    makeIntList(StopBitsValues, {{1, u"1"}, {2, u"2"}});
    makeTextList(OptionalStopBitsValues, {{u"", u""}, {u"1", u"1"}, {u"2", u"2"}});
    makeTextList(FlowControlValues, {{u"none", u"нет"}, {u"CTSRTS", u"CTS/RTS"}});
    makeTextList(PnpDeviceValues, {{u"", u"нет"}, {u"LumorRF.F1", u"LumorRF.F1"}, {u"LumorRF.F2", u"LumorRF.F2"}});
    makeIntList(StartFailureReactionValues,
                {{0, u"Продолжить работу"}, {1, u"Остановка системы"}, {2, u"Перезапуск системы"}});
    // Only code 0 has the same caption in both reaction lists. The system restart is 2 above but 3
    // here, where 2 restarts the program, so a code cannot be carried over.
    makeIntList(ProcessReactionValues, {{0, u"Продолжить работу"}, {1, u"Остановка программы"},
                                        {2, u"Перезапуск программы"}, {3, u"Перезапуск системы"}});
    makeIntList(ProcessControlModeValues, {{0, u"Контроль наличия в ОЗУ"}, {1, u"Контроль работы, пинг"},
                                           {2, u"Утилита, ждать ее завершения"}});
    // The combined mode is the sum of the two single ones, 1 + 2 = 3; there is no row for 0.
    makeIntList(MeterWorkModeValues, {{1, u"АИИС"}, {2, u"Цифровой измеритель"}, {3, u"АИИС и Цифровой измеритель"}});
    // Codes 0 to 3 halve the voltage range at each step, from 10 V down to 1.25 V; code 4 is a
    // current range.
    makeIntList(AnalogRangeValues, {{0, u"+/- 10.0V"}, {1, u"+/- 5.0V"}, {2, u"+/- 2.5V"}, {3, u"+/- 1.25V"},
                                    {4, u"+/- 20mA"}});
    makeTextList(ModbusSlaveModeValues,
                 {{u"rtu", u"Modbus RTU"}, {u"tcp", u"Modbus TCP"}, {u"tcp_crc", u"Modbus TCP + CRC"}});
    // The three slave modes plus "ascii", so a master mode is not always a valid slave mode.
    makeTextList(ModbusMasterModeValues, {{u"rtu", u"Modbus RTU"}, {u"tcp", u"Modbus TCP"},
                                          {u"ascii", u"Modbus ASCII"}, {u"tcp_crc", u"Modbus TCP + CRC"}});
    // The codes have a gap, 3 being followed by 20, so a row's position must not be taken for its
    // value.
    makeIntList(GenQuestCauseValues, {{0, u"По умолчанию"}, {1, u"Периодически, циклически"},
                                      {2, u"Фоновое сканирование"}, {3, u"Спорадически"},
                                      {20, u"Ответ на общий опрос"}});
    makeIntList(TimeSetMethodValues,
                {{104, u"Установка с проверкой"}, {105, u"Установка без проверки"}, {106, u"Плавная коррекция"}});
    makeIntList(PulseTypeValues,
                {{98, u"По умолчанию"}, {99, u"Постоянный"}, {101, u"Короткий"}, {103, u"Длинный"}});
    // Again the combined row is a sum: HEX 1 + ASCII 2 = 3.
    makeIntList(PortLogModeValues, {{0, u"нет"}, {1, u"HEX"}, {2, u"ASCII"}, {3, u"HEX и ASCII"}});
    makeIntList(SimSlotModeValues, {{0, u"Авто"}, {1, u"Только слот 1"}, {2, u"Только слот 2"}});
    makeIntList(SlotSwitchCriterionValues, {{0, u"Отсутствие sim карты в основном слоте."},
                                            {1, u"Отсутствие регистрации в GSM"},
                                            {2, u"Отсутствие регистрации в GPRS"}});
    // A single digit allows one network generation; with two digits the preferred one comes first,
    // so 23 prefers 2G and 32 prefers 3G.
    makeIntList(GSMNetworkTypeValues, {{0, u"не задавать"}, {2, u"только 2G"}, {3, u"только 3G"},
                                       {23, u"приоритет 2G"}, {32, u"приоритет 3G"}});
    makeIntList(IPFamilyValues, {{4, u"IPv4"}, {6, u"IPv6"}});
    makeIntList(SimSlotValues, {{1, u"Слот 1"}, {2, u"Слот 2"}});
    makeIntList(UserRoleValues, {{0, u"Пользователь"}, {1, u"Администратор"}});
    // Phases are held as digits in text form, not as letters: the row captioned B has the value
    // "2".
    makeTextList(PhaseValues, {{u"", u"Все"}, {u"1", u"A"}, {u"2", u"B"}, {u"3", u"C"}});
    makeIntList(ControlSchemeValues, {{1, u"Схема 1 - Программное переключение режимов"},
                                      {2, u"Схема 2 - Аппаратное переключение режимов одним ТС"}});
    makeIntList(NoYesValues, {{0, u"Нет"}, {1, u"Да"}});
    // The same four codes as PulseTypeValues, with the number itself as the caption.
    makeIntList(PulseCodeValues, {{98, u"98"}, {99, u"99"}, {101, u"101"}, {103, u"103"}});
    makeIntList(CollectModeValues, {{0, u"Раз в месяц"}, {1, u"Раз в сутки"}, {2, u"Постоянно"}});
    makeIntList(PollRateValues, {{0, u"Постоянно"}, {1, u"\"Сутки\""}});
    makeIntList(StatusIVValues, {{0, u"Не применяется"}, {1, u"Дискретный ввод \"Наличие связи\""}});
    makeIntList(ApertureValues, {{0, u"Нет апертуры"}, {1, u"Есть апертура"}});
    // Here -1 is a choice of its own, leaving the meter's setting unchanged, so a negative value
    // must not be read as missing.
    makeIntList(PultControlValues, {{-1, u"Не изменять значение, настроенное в счетчике"},
                                    {0, u"Запрет включения с пульта"}, {1, u"Разрешение включения с пульта"}});
    makeIntList(USVTimeModeValues, {{0, u"Штатная работа - синхронизация от усв"},
                                    {1, u"Установить от УСВ только ММ:СС"},
                                    {2, u"Установить от УСВ полную дату/время"}});
    // The protocols of ModbusSlaveModeValues under numbers: "tcp_crc" there is 2 here, so the
    // values are not interchangeable.
    makeIntList(ModbusProtocolTypeValues, {{0, u"Modbus RTU"}, {1, u"Modbus TCP"}, {2, u"Modbus TCP+CRC"}});
    makeIntList(AccessLevelValues, {{16, u"Публичный доступ / Без пароля"}, {32, u"Считыватель показаний"},
                                    {48, u"Конфигуратор устройства"}});
    makeIntList(ModemBandValues, {{0, u"F1"}, {1, u"F2"}});
    // Two blanks after "=" before a zero: the captions line the codes up.
    makeIntList(ChannelCodeValues, {{1, u"1, (коды частот: F1 =  0, F2 =  0)"},
                                    {2, u"2, (коды частот: F1 = -2, F2 = -5)"},
                                    {3, u"3, (коды частот: F1 = -3, F2 = -4)"}});
    // Unlike NoYesValues, 1 forbids here and 2 allows; 0 defers to the general setting.
    makeIntList(SealResetValues, {{0, u"Следовать общей настройке"}, {1, u"Запрещено"}, {2, u"Разрешено"}});
}

void DoneGlobalChoiceLists()
{
    // The globals go null before the lists are destroyed, which also lets InitGlobalChoiceLists
    // run again. Copies of these pointers held elsewhere are not cleared, so their holders must
    // have finished with them by now.
    for (TV730ValueList** global : kGlobals)
        *global = nullptr;
    ownedLists().clear();
}

QString GetSimSlotModeCaption(int index)
{
    QString caption;
    // Before the lists are built and after they are freed the pointer is null, and the caption
    // stays empty.
    if (SimSlotModeValues)
        SimSlotModeValues->GetCaption(index, caption);
    return caption;
}
