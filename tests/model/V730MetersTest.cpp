/*
 * Compares the properties that each V730 meter class declares with an expected table, and checks
 * how meters load, save and take their types from the installation. Describe turns a live property
 * into one line of ten fields, and Row builds the expected line in the same form, so a plain text
 * comparison covers a whole property. The expected rows are stacked from small shared lists by
 * builder functions that take the device code. MeterCases ties a class name and its codes to one
 * builder, and the fixture uses the same table to set up the installation. A change to the line
 * format must therefore be made in Describe, Row and the Field enum together.
 */
#include "QtTestPrinters.h"
#include "TypedModelTestSupport.h"
#include "V730ChoiceLists.h"
#include "V730ClassRegistry.h"
#include "V730DeviceProperties.h"
#include "V730Meters.h"

#include "TestFiles.h"
#include "V730IniFile.h"

#include <QDir>

#include <cxxabi.h>

#include <cmath>
#include <map>
#include <memory>
#include <typeinfo>

namespace {

// Because typeid is applied to a reference to a polymorphic type, it gives the class of the actual
// object and not the base class. That lets a row tell an integer property from one derived from
// it.
QString KindName(const TV730CustomProperty& property)
{
    int status = 0;
    // The demangled name is a malloc buffer, so the pointer must release it with std::free and not
    // delete. On failure the status is non-zero and the raw name is used instead.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(property).name(), nullptr, nullptr, &status),
                                                std::free);
    return QString::fromLatin1(status == 0 ? name.get() : typeid(property).name());
}

// Finds a list by its address and not by its contents, so a row with a label proves that the
// property uses that very shared list. Another list is spelled out item by item, as with the
// "mode" row in Satec, and no list gives an empty field.
QString ChoicesName(TV730ValueList* list)
{
    if (!list)
        return QString();
    // The map isn't static, so it picks up the current values of the list pointers on each call.
    const std::map<TV730ValueList*, const char*> named = {
        {MeterWorkModeValues, "MeterWorkMode"}, {AccessLevelValues, "AccessLevel"}, {PollRateValues, "PollRate"},
        {DataBitsValues, "DataBits"},           {ParityValues, "Parity"},           {StopBitsValues, "StopBits"},
        {BaudRateValues, "BaudRate"},           {PhaseValues, "Phase"},             {CollectModeValues, "CollectMode"},
        {PultControlValues, "PultControl"},     {SealResetValues, "SealReset"},     {OptionalBaudRateValues, "OptBaudRate"},
        {OptionalDataBitsValues, "OptDataBits"}, {OptionalParityValues, "OptParity"},
        {OptionalStopBitsValues, "OptStopBits"}, {ModbusMasterModeValues, "ModbusMasterMode"},
    };
    const auto found = named.find(list);
    return found != named.end() ? QString::fromLatin1(found->second) : ValueListItems(*list).join(',');
}

// NaN stands for a missing bound and prints as "-". Fifteen digits keep 2147483647 whole, where
// the default of six would print 2.14748e+09 and no longer match kMaxInt.
QString Bound(double value)
{
    return std::isnan(value) ? QStringLiteral("-") : QString::number(value, 'g', 15);
}

// One property as "name key sub kind caption group initial [min..max]
// choices flags" (flags R required, O read-only, H hidden).
QString Describe(const TV730CustomProperty& p)
{
    QString range;
    // Only properties that pass this cast get a range, and the others leave the field empty. The
    // expected rows rely on the integer, date-time and limit properties passing it too.
    if (const auto* number = dynamic_cast<const TV730FloatProperty*>(&p))
        range = QStringLiteral("[%1..%2]").arg(Bound(number->Minimum()), Bound(number->Maximum()));
    // The letters are added in the fixed order R, O, H, so an expected row with several flags must
    // spell them in that order.
    QString flags;
    if (p.Required())
        flags += 'R';
    if (p.ReadOnly())
        flags += 'O';
    if (p.Hidden())
        flags += 'H';
    return QStringList({p.Name(), p.Key(), p.SubSection(), KindName(p), p.Caption(), p.Group(),
                        p.GetValue().toString(), range, ChoicesName(p.ValueList()), flags})
        .join(QStringLiteral(" ; "));
}

// The expected line of one property, in Describe's form.
QString Row(const QString& name, const QString& kind, const QString& caption, const QString& group,
            const QString& initial, const QString& range = {}, const QString& choices = {},
            const QString& flags = {}, const QString& sub = {}, const QString& key = {})
{
    // The key falls back to the name. They differ where a value is stored in a subsection:
    // "timeplan_active" has the key "active" under "timeplan".
    return QStringList({name, key.isEmpty() ? name : key, sub, kind, caption, group, initial, range, choices, flags})
        .join(QStringLiteral(" ; "));
}

// Held as text because it is pasted into range strings that are compared as text.
const QString kMaxInt = QStringLiteral("2147483647");
const QString kFloat = QStringLiteral("TV730FloatProperty");
const QString kInteger = QStringLiteral("TV730IntegerProperty");
const QString kText = QStringLiteral("TV730StringProperty");
const QString kBool = QStringLiteral("TV730BoolProperty");

// The common start of the expected rows, used by SimpleMeter and directly by Mirtek. RIM later
// takes the required flag off "netaddress" and puts it on "serialnumber".
QStringList Addressed()
{
    return {Row("serialnumber", "TV730SerialNumberProperty", "Серийный номер", "Общие", ""),
            Row("changetime", "TV730DateTimeProperty", "Время установки", "Общие", "0", "[0..-]"),
            Row("netaddress", kText, "Сетевой адрес", "Общие", "", {}, {}, "R"),
            Row("linkname", "TV730LinkProperty", "Порт", "Общие", "", {}, {}, "R")};
}

// These ranges have a lower bound only. The least value of "timedeltamax" is 1, while the other
// two start at 0.
QStringList TimeKeeping()
{
    return {Row("correcttime", kBool, "1|Вести время", "Синхронизация времени", "true"),
            Row("timedeltamin", kInteger, "2|Допустимая рассинхронизация, c", "Синхронизация времени", "2", "[0..-]"),
            Row("timedeltamax", kInteger, "3|Максимальная рассинхронизация, c", "Синхронизация времени", "1800",
                "[1..-]"),
            Row("deltatime", kFloat, "4|Дельта достоверизации, c", "Синхронизация времени", "1", "[0..-]")};
}

QString Schedule()
{
    return Row("timeplan_active", kText, "Опрос по расписанию", "Общие", "", {}, {}, {}, "timeplan", "active");
}

QStringList Ratios()
{
    return {Row("Ktt", kFloat, "Ктт", "Коэффициенты", "1", "[1.." + kMaxInt + "]"),
            Row("Ktn", kFloat, "Ктн", "Коэффициенты", "1", "[1.." + kMaxInt + "]")};
}

QString Password()
{
    return Row("password", "TV730PasswordProperty", "Пароль", "Аутентификация", "", {}, {}, "R");
}

QString Constant()
{
    return Row("A", "TV730IntegerMinEmptyProperty", "Постоянная счетчика", "Коэффициенты", "0", "[0.." + kMaxInt + "]");
}

// The code picks one of two forms. HasDayTariffs is asked of the class under test, so these rows
// follow its answer and don't pin down which codes have day tariffs.
QStringList Tariffs(int code)
{
    const QString group = "Тарифное расписание";
    QStringList rows = {Row("tariffplanneedprog", kBool, "01|Разрешить запись", group, "false")};
    if (!TV730TypedDynListNode::HasDayTariffs(code))
        return rows << Row("tarif_active", kText, "02|Расписание", group, "", {}, {}, {}, "tarifplan", "active");
    // The caption number runs one ahead of the tariff, because 01 is taken by the permission row:
    // T1 is captioned "02|Тариф 1" and T4 "05|Тариф 4".
    for (int n = 1; n <= 4; ++n)
        rows << Row(QString("T%1").arg(n), "TV730TarifSingleDayProperty", QString("0%1|Тариф %2").arg(n + 1).arg(n),
                    group, "");
    return rows;
}

// The maximum is passed as text and must match what Bound prints, so "99.9999" gives
// "[-1..99.9999]". The initial -1 is also the lowest value allowed.
QString Limit(const QString& maximum, const QString& caption = "06|Лимит мощности по A+ (кВт)")
{
    return Row("limit", "TV730LimitAplusProperty", caption, "Специальные", "-1", "[-1.." + maximum + "]", {}, {},
               "import/a/p");
}

// Read-only unless the caller passes other flags. The class for code 16 passes an empty string,
// which makes the description editable there.
QString TypeDescription(const QString& flags = "O")
{
    return Row("TypeDescription", kText, "Описание типа", "Общие", "", {}, {}, flags);
}

QStringList PlcAccess()
{
    const QString group = "Доступ по PLC";
    return {Row("plcnzif", kBool, "1|Опрос по сети PLC", group, "false"),
            Row("plcbaseaddress", kText, "Адрес базовой станции", group, ""),
            Row("plcbaseaddressreserve", kText, "Адрес базовой станции резервный", group, ""),
            Row("plcremoteaddress", kText, "Адрес удаленной станции", group, "")};
}

// Has the same caption as "plcnzif" in PlcAccess but another name and group, so one can't stand in
// for the other.
QString PlcPrime()
{
    return Row("plcprime", kBool, "1|Опрос по сети PLC", "Основные", "false");
}

// Already contains the PlcPrime row, so a builder that uses this list must not add that row again.
QStringList PlcIdentifier()
{
    return {PlcPrime(), Row("plcaddress", "TV730PLCAddressPrimeProperty", "2|Идентификатор", "Основные", "", {}, {},
                            "R")};
}

QString Mode(const QString& initial = "1")
{
    return Row("mode", "TV730MeterWorkModeProperty", "Режим", "Опрос", initial, "[0..3]", "MeterWorkMode");
}

// The rows a meter of the class and code declares, built level by level from
// the shared lists and then changed as each class says.
QStringList Without(QStringList rows, const QStringList& names)
{
    // Compares the whole first field, so removing "limit" leaves "limit_aplus" in place. A name
    // that isn't in the rows is passed over silently.
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](const QString& row) { return names.contains(row.section(" ; ", 0, 0)); }),
               rows.end());
    return rows;
}

// Works on its own copy of the rows and returns it, so the result has to be used. An unknown name
// changes nothing and isn't reported, and a misspelled one shows up only as a mismatch in the
// test.
QStringList Changed(QStringList rows, const QString& name, int field, const QString& value)
{
    for (QString& row : rows) {
        // The split keeps empty parts, which holds the fields at their positions even when range,
        // choices or flags are blank.
        QStringList fields = row.split(" ; ");
        if (fields[0] == name) {
            fields[field] = value;
            row = fields.join(" ; ");
        }
    }
    return rows;
}

// The order must be that of the fields in Describe and Row, since Changed uses these values as
// indexes into the split row.
enum Field { kName, kKey, kSub, kKind, kCaption, kGroup, kInitial, kRange, kChoices, kFlags };

// The base level for nearly all builders. A code in the set below gets no schedule row, so a new
// code is expected to have "timeplan_active" unless it is added there.
QStringList SimpleMeter(int code)
{
    static const QSet<int> unscheduled = {13,  24,  27,  28,  33,  35,  36,  37,  44,  51,  52,  82,  83,  84,
                                          85,  86,  101, 102, 106, 122, 123, 126, 127, 130, 131, 134, 135, 139,
                                          140, 143, 145, 146, 148, 149, 150, 153, 158, 159, 160, 161, 162, 188,
                                          192, 193, 194, 196, 212, 213, 220, 224, 225};
    QStringList rows = Addressed() << Constant() << TimeKeeping();
    if (!unscheduled.contains(code))
        rows << Schedule();
    return rows;
}
// The builders stack on one another and pass the code down, because both SimpleMeter and Tariffs
// depend on it. Code 46 with TransformerPswdTariffLimit, for example, has 10 base rows including
// the schedule, 2 ratios, 1 password, 2 or 5 tariff rows and 1 limit, which makes 16 or 19. The
// order of the rows doesn't matter, as the test looks them up by content.
QStringList TransformerPswd(int code) { return SimpleMeter(code) << Ratios() << Password(); }
QStringList SimplePswd(int code) { return SimpleMeter(code) << Password(); }
QStringList TransformerPswdMode(int code) { return TransformerPswd(code) << Mode(); }
QStringList SimplePswdTariff(int code) { return SimplePswd(code) << Tariffs(code); }
QStringList TransformerPswdTariff(int code) { return TransformerPswd(code) << Tariffs(code); }
QStringList SimplePswdTariffLimit(int code) { return SimplePswdTariff(code) << Limit("99.9999"); }
QStringList TransformerPswdTariffLimit(int code) { return TransformerPswdTariff(code) << Limit("99.9999"); }
QStringList Meter2018(int code) { return TransformerPswdTariffLimit(code) << TypeDescription(); }
QStringList NZIFSimple(int code) { return SimplePswd(code) << PlcAccess(); }
QStringList NZIFTransformer(int code)
{
    // The limit ends at 99.99 here, not at 99.9999 as in the limit builders above, and the two are
    // different rows to the test.
    return TransformerPswdMode(code) << PlcAccess() << Limit("99.99") << Tariffs(code);
}
QStringList MirC05(int code) { return SimplePswdTariff(code) << PlcPrime() << TypeDescription() << Limit("21474"); }
QStringList SPODES3(int code)
{
    // Only the caption of "netaddress" changes. Its name, key and required flag stay as they are
    // in the shared list.
    QStringList rows = Changed(Meter2018(code), "netaddress", kCaption, "Физический адрес");
    rows << Row("logicaddress", kInteger, "Логический адрес", "Общие", "1", "[-..-]")
         << Row("selfaddress", kInteger, "Уровень доступа", "Общие", "48", "[16..48]", "AccessLevel", "R")
         << Row("plcaddress", kText, "Идентификатор в сети PLC", "Общие", "")
         << Row("ReadedMeterId", kText, "Считанное COSEM имя", "Общие", "", {}, {}, "H")
         << Row("ip", kText, "IP адрес", "яIP123|IP", "", {}, {}, {}, "links")
         << Row("port", kText, "IP порт", "яIP123|IP", "", {}, {}, {}, "links");
    const QString group = "яяComProps123|Порт";
    // These port settings are text, start empty and use the optional lists. CE102 has rows with
    // the same names that start with real values, so the two sets can't be shared.
    return rows << Row("speed", kText, "10|Скорость", group, "", {}, "OptBaudRate", {}, "links")
                << Row("databits", kText, "20|Биты данных", group, "", {}, "OptDataBits", {}, "links")
                << Row("parity", kText, "30|Четность", group, "", {}, "OptParity", {}, "links")
                << Row("stopbits", kText, "40|Стоп биты", group, "", {}, "OptStopBits", {}, "links");
}
// The flag sets only the initial value of "exnetaddress": false for code 232, which also loses
// both ratios in MeterCases, and true for 233.
QStringList Milur(int code, bool longAddress)
{
    return Meter2018(code) << Row("exnetaddress", kBool, "Сетевой адрес длинный", "Общие",
                                  longAddress ? "true" : "false");
}
QStringList ENIP2(int code)
{
    const QString group = "Телеуправление";
    // The password goes and the mode starts at 2 instead of 1. The stored meters test relies on
    // that 2 when the file has no mode key.
    QStringList rows = Without(Changed(TransformerPswdMode(code), "mode", kInitial, "2"), {"password"});
    // The true given for "usbindev" applies to a new device. A stored device whose file lacks the
    // key reads false, which the stored meters test checks.
    return rows << Row("lengthshort", kInteger, "1|Продолжительность короткого импульса, c", group, "1", "[1..255]")
                << Row("lengthlong", kInteger, "2|Продолжительность длинного импульса, c", group, "10", "[1..255]")
                << Row("usbindev", kBool, "9|Модификация устройства с USB портом", "Общие", "true");
}
QStringList Mercury20x(int code)
{
    // RIM also has a "collect_mode", but there it runs from 0 to 2, starts at 1 and uses another
    // list.
    return SimpleMeter(code) << TypeDescription() << PlcAccess()
                             << Row("collect_mode", kInteger, "1|Темп опроса", "Специальные", "0", "[0..1]",
                                    "PollRate")
                             << Limit("99.99") << Tariffs(code);
}
QStringList Mercury23x(int code)
{
    return TransformerPswd(code) << Row("userid", kInteger, "Уровень доступа", "Аутентификация", "2", "[-..-]", {},
                                        "R")
                                 << PlcAccess();
}
QStringList LE(int code)
{
    const QString group = "Доступ через радиомодем";
    return TransformerPswd(code) << Row("userf", kBool, "1|Опрос через радиомодем", group, "false")
                                 << Row("modadress", kText, "Адрес радиомодема", group, "") << Limit("99.9999");
}
QStringList CE102(int code)
{
    // Here the data bits are an integer and the stop bits a float, both with real initial values.
    // CE208IEC has the same names as text that starts empty.
    const QString group = "яPort|Настройки порта";
    return SimplePswd(code) << Row("databits", kInteger, "10|Биты данных", group, "7", "[-..-]", "DataBits")
                            << Row("parity", kText, "20|Четность", group, "even", {}, "Parity")
                            << Row("stopbits", kFloat, "30|Стоповые биты", group, "1", "[-..-]", "StopBits");
}
QStringList CE208IEC(int code)
{
    const QString group = "яPort|Настройки порта";
    return TransformerPswdTariffLimit(code) << Row("speed", kText, "10|Скорость", group, "", {}, "BaudRate")
                                            << Row("databits", kText, "20|Биты данных", group, "", {}, "DataBits")
                                            << Row("parity", kText, "30|Четность", group, "", {}, "Parity")
                                            << Row("stopbits", kText, "40|Стоповые биты", group, "", {}, "StopBits");
}
QStringList A1800(int code)
{
    // This class declares no "A", which is what the stored meters test uses to see an undeclared
    // key survive a save.
    return Without(TransformerPswd(code), {"A"})
           << Row("userid", kInteger, "01|Уровень доступа", "Аутентификация", "0", "[-..-]", {}, "R")
           << Row("login", kText, "02|Логин", "Аутентификация", "", {}, {}, "R")
           << Row("packetsize", kInteger, "Максимальный размер пакета", "Общие", "64", "[-..-]", {}, "R")
           << TypeDescription();
}
QStringList Satec(int code)
{
    // This "mode" is text with two choices of its own, unlike the integer row from Mode. The list
    // is spelled out because it isn't one of the lists named in ChoicesName.
    return TransformerPswd(code) << Row("mode", kText, "05|Протокол", "Основные", "rtu", {},
                                        "rtu=Modbus RTU,ascii=Modbus ASCII", "R")
                                 << Tariffs(code);
}
QStringList RIM(int code)
{
    const QString special = "Специальные";
    const QString tariffs = "Тарифное расписание";
    QStringList rows = TransformerPswd(code);
    // The meter is identified by its serial number: that becomes required, the address and
    // password become optional, and "A" stays declared but hidden.
    rows = Changed(rows, "netaddress", kFlags, "");
    rows = Changed(rows, "serialnumber", kFlags, "R");
    rows = Changed(rows, "password", kFlags, "");
    rows = Changed(rows, "A", kFlags, "H");
    // The power limit appears twice: "limit_aplus" is hidden and in W up to 65535, and "limit" is
    // visible and in kW up to 65.535. The stored meters test checks the conversion from the first
    // to the second.
    rows << Row("Attention", kBool, "05|Проблемный счётчик", "Общие", "false", {}, {}, "H")
         << Row("rfchannel", kInteger, "08|Номер канала", special, "1", "[1..8]")
         << Row("phase", kText, "09|Фаза", special, "", {}, "Phase")
         << Row("pult_num", kInteger, "10|Номер пульта", special, "0", "[0..16777215]")
         << Row("fix_day", kInteger, "11|День фиксации РДЧ", special, "1", "[1..28]")
         << Row("fix_hour", kInteger, "12|Час фиксации РДЧ", special, "0", "[0..23]")
         << Row("collect_mode", kInteger, "14|Режим сбора", special, "1", "[0..2]", "CollectMode")
         << Row("use_pult_on", kInteger, "15|Управление нагрузкой через пульт", special, "1", "[-1..1]",
                "PultControl")
         << Row("limit_aplus", kInteger, "13|Лимит мощности по A+ (Вт)", special, "-1", "[0..65535]", {}, "H")
         << Row("check_mask", kInteger, "14|Секретная настройка сбора", special, "7", "[0..7]", {}, "H")
         << Row("limit", "TV730LimitAplusCompatibleProperty", "15|Лимит мощности по A+ (кВт)", special, "-1",
                "[-1..65.535]", {}, {}, "import/a/p")
         << Row("tariffplanneedprog", kBool, "01|Разрешить запись", tariffs, "false");
    // Eight day tariffs are listed directly, without asking HasDayTariffs. T1 to T3 are visible
    // and T4 to T8 are declared but hidden.
    for (int n = 1; n <= 8; ++n)
        rows << Row(QString("T%1").arg(n), "TV730TarifSingleDayProperty", QString("0%1|Тариф %2").arg(n + 1).arg(n),
                    tariffs, "", {}, {}, n > 3 ? "H" : "");
    rows << TypeDescription();
    int caption = 1;
    for (const char* relay : {"RelayI", "RelayU", "RelayM", "RelayZ"})
        rows << Row(relay, kBool, QString("0%1|%2").arg(caption++).arg(relay), "Включение реле", "false", {}, {}, "H");
    return rows;
}
QStringList Mirtek(int code)
{
    // Starts from Addressed and not from SimpleMeter, so there is no "A" row, and the schedule is
    // added whatever the code is.
    return Addressed() << Row("SerialControl", kBool, "Контроль серийного номера", "Общие", "true")
                       << TypeDescription() << Password() << Ratios() << TimeKeeping()
                       << Row("fix_day", kInteger, "11|День фиксации РДЧ", "Специальные", "1", "[1..28]")
                       << Limit("21474", "13|Лимит мощности по A+ (кВт)") << Tariffs(code) << Schedule()
                       << Row("ip", kText, "IP адрес", "яIP123|IP", "", {}, {}, {}, "links")
                       << Row("port", kText, "IP порт", "яIP123|IP", "", {}, {}, {}, "links")
                       << Row("permission", kInteger, "Разрешить сброс электронных пломб", "Общие", "0", "[0..2]",
                              "SealReset", "H", "sealreset");
}

// One class with the codes it serves. The builder is a std::function so that the table can hold
// plain functions and small lambdas alike, and it is called anew for each code.
struct TMeterCase
{
    const char* className;
    std::vector<int> codes;
    std::function<QStringList(int)> rows;
};

// Built once and handed out by reference to both the fixture and the property test. A code added
// here also changes the total that the property test expects.
const std::vector<TMeterCase>& MeterCases()
{
    static const std::vector<TMeterCase> cases = {
        {"TV730TrasformatorMeterWithPswd", {143}, TransformerPswd},
        {"TV730TrasformatorMeterWithPswdMode", {123}, TransformerPswdMode},
        {"TV730TrasformatorMeterWithPswdTariffLimit", {35, 44, 46, 142, 190}, TransformerPswdTariffLimit},
        {"TV730ENIP2Meter", {122}, ENIP2},
        {"TV730ST10006Meter", {131}, [](int c) { return SimplePswdTariff(c) << PlcIdentifier(); }},
        {"TV730AS300Meter", {144}, [](int c) { return SimplePswdTariff(c) << PlcIdentifier() << Limit("21474"); }},
        {"TV730ST20009Meter", {130}, [](int c) { return TransformerPswdTariff(c) << PlcIdentifier(); }},
        {"TV730MirC05Meter", {193}, MirC05},
        {"TV730MirC04Meter", {192}, MirC05},
        {"TV730MirC07Meter", {194}, [](int c) { return TransformerPswdTariff(c) << PlcPrime() << TypeDescription(); }},
        {"TV730SPODES3Meter", {219}, SPODES3},
        {"TV730SPODES1Meter", {237}, SPODES3},
        {"TV730CE308DLPMeter", {231}, Meter2018},
        {"TV730Milur107Meter", {232}, [](int c) { return Without(Milur(c, false), {"Ktt", "Ktn"}); }},
        {"TV730Milur307Meter", {233}, [](int c) { return Milur(c, true); }},
        {"TV730NevaMT3xxMeter", {234, 235, 236}, Meter2018},
        {"TV730ProtonMeter", {42}, [](int c) { return Without(Meter2018(c), {"limit", "tariffplanneedprog", "tarif_active"}); }},
        {"TV730Mercury20xMeter", {101, 126}, Mercury20x},
        {"TV730Mercury23xMeter", {24, 127}, Mercury23x},
        {"TV730Mercury208SprintMeter", {212}, [](int c) { return SimplePswdTariffLimit(c) << TypeDescription(); }},
        {"TV730Mercury238SprintMeter", {213}, [](int c) { return TransformerPswdTariffLimit(c) << TypeDescription(); }},
        {"TV730NZIFSimpleMeter", {33, 37, 52, 106, 134, 135, 139, 148, 149}, NZIFSimple},
        {"TV730MAYAK103ARTMeter", {145}, NZIFSimple},
        {"TV730SEB1TM03Meter", {239}, [](int c) { return NZIFSimple(c) << Limit("99.99") << Tariffs(c); }},
        {"TV730NZIFTrasformatorMeter",
         {13, 27, 28, 51, 82, 83, 84, 85, 86, 140, 150, 238, 254, 255, 256, 257},
         NZIFTransformer},
        {"TV730MAYAK302ARTMeter", {146}, [](int c) { return Without(NZIFTransformer(c), {"mode"}); }},
        {"TV730LETrasformatorMeter", {196}, LE},
        {"TV730CE102Meter", {102}, CE102},
        {"TV730CE208Meter", {186}, [](int c) { return SimplePswdTariffLimit(c) << TypeDescription(); }},
        {"TV730CE208SMPMeter", {191}, [](int c) {
             return SimplePswdTariffLimit(c)
                    << Row("reset_case", kBool, "01|Вскрытие клеммной крышки", "Сброс индикаторов", "false");
         }},
        {"TV730CE208IECMeter", {253}, CE208IEC},
        {"TV730A1800Meter", {41}, A1800},
        {"TV730A1140Meter", {188}, TransformerPswdTariff},
        {"TV730A1700Meter", {16}, [](int c) { return TransformerPswd(c) << TypeDescription("") << Tariffs(c); }},
        {"TV730SatecBFM136Submeter", {242, 243}, Satec},
        {"TV730EC27261Meter", {220}, [](int c) { return SimplePswdTariff(c) << TypeDescription(); }},
        {"TV730EC2726A1Meter", {224}, [](int c) {
             return Changed(SimplePswdTariffLimit(c), "A", kFlags, "H") << TypeDescription();
         }},
        {"TV730EC2727A3Meter", {225}, [](int c) {
             return Changed(TransformerPswdTariffLimit(c), "A", kFlags, "H") << TypeDescription();
         }},
        {"TV730RIMMeter", {153, 158, 159, 160, 161, 162}, RIM},
        {"TV730MirtekMeter", {164, 165}, Mirtek},
    };
    return cases;
}

// A device list whose installation describes every meter code, each type
// section numbered by its code.
class V730Meters : public TypedDeviceListTest
{
protected:
    V730Meters()
    {
        // The codes are taken from the table itself, so a new entry gets its type section without
        // a change here.
        std::vector<int> codes;
        for (const TMeterCase& c : MeterCases())
            codes.insert(codes.end(), c.codes.begin(), c.codes.end());
        UseDeviceCodes(codes, "Счетчик", 1);
    }
};

} // namespace

TEST_F(V730Meters, EachMeterCodeMakesItsClassWithItsWholePropertySet)
{
    int codes = 0;
    for (const TMeterCase& c : MeterCases()) {
        for (int code : c.codes) {
            SCOPED_TRACE(code);
            ++codes;
            // Compares the addresses of class records, so the code must lead to the very record
            // registered under that name.
            EXPECT_EQ(DeviceNodeClasses->FindClass(code), FindV730Class(c.className));
            TV730TypedDynListNode* meter = NewDevice(code);
            // Stops the whole test and not just this code, because the meter is dereferenced right
            // below.
            ASSERT_NE(meter, nullptr);
            EXPECT_EQ(meter->ClassName(), c.className);
            QStringList actual;
            TV730PropertyList& properties = meter->GetProperties();
            for (int i = 0; i < properties.GetCount(); ++i)
                actual << Describe(*properties.GetItem(i));
            const QStringList expected = c.rows(code);
            // Differences are collected in both directions, so a failure prints the rows at fault
            // instead of two long lists. A changed field shows up twice, as a missing row and as
            // an extra one.
            QStringList missing;
            for (const QString& row : expected) {
                if (!actual.contains(row))
                    missing << row;
            }
            QStringList extra;
            for (const QString& row : actual) {
                if (!expected.contains(row))
                    extra << row;
            }
            EXPECT_EQ(missing, QStringList());
            EXPECT_EQ(extra, QStringList());
            // Catches a property declared twice, which the two lookups by content would both let
            // through.
            EXPECT_EQ(actual.size(), expected.size());
        }
    }
    // Guards the table against losing an entry, since a code that is gone from it would otherwise
    // just not be checked.
    EXPECT_EQ(codes, 78);
}

TEST_F(V730Meters, TheSubmeterOffersTheSerialFramingsWithoutNarrowingTheSharedList)
{
    // The submeters are made first, because their narrower choice of two framings must not remove
    // entries from the list that other devices share.
    for (int code : {242, 243})
        ASSERT_NE(NewDevice(code), nullptr);
    EXPECT_EQ(ValueListItems(*ModbusMasterModeValues),
              QStringList({"rtu=Modbus RTU", "tcp=Modbus TCP", "ascii=Modbus ASCII", "tcp_crc=Modbus TCP + CRC"}));
}

TEST_F(V730Meters, StoredMetersReadTheirKeysAndLeaveWhatTheyNoLongerDeclare)
{
    // The files are written before the list is loaded. The number in a section such as
    // "[devices/list/1]" is both the device name used in FindByName and the name of its settings
    // file.
    PutControllerText("/usr/moravel/cfg/devices/list.ini", "[devices/list]\r\nnextid=4\r\n"
                                                           "[devices/list/1]\r\ntype=122\r\n"
                                                           "[devices/list/2]\r\ntype=41\r\n"
                                                           "[devices/list/3]\r\ntype=153\r\n");
    // Neither "mode" nor "usbindev" is stored, so the checks below show what a missing key turns
    // into.
    PutControllerText("/usr/moravel/cfg/devices/1.ini", "[/devices/cfg/1]\r\nnetaddress=5\r\n");
    PutControllerText("/usr/moravel/cfg/devices/2.ini", "[/devices/cfg/2]\r\nA=1000\r\nlogin=op\r\nKtt=40\r\n");
    // The old form of the RIM limit: only the mirrors, 1500 W with the check
    // bit on.
    PutControllerText("/usr/moravel/cfg/devices/3.ini", "[/devices/cfg/3]\r\nlimit_aplus=1500\r\ncheck_mask=23\r\n"
                                                        "T5=10:00-11:00\r\n");
    auto list = NewList<TTestDeviceList>();
    ASSERT_TRUE(list->EnsureLoaded());

    TV730TypedDynListNode* enip = list->FindByName("1");
    ASSERT_NE(enip, nullptr);
    EXPECT_EQ(enip->GetValue("usbindev"), QVariant(false));
    EXPECT_EQ(enip->GetValue("mode"), QVariant(2));

    TV730TypedDynListNode* rim = list->FindByName("3");
    ASSERT_NE(rim, nullptr);
    // The 1500 W of the old key come back as 1.5 kW. The stored mask 23 is 16 more than 7, the
    // initial value of "check_mask".
    EXPECT_EQ(rim->GetValue("limit").toDouble(), 1.5);
    // The file has text for T5, a tariff that is declared but hidden, and the property still reads
    // as empty.
    EXPECT_EQ(rim->GetValue("T5").toString(), "");

    TV730TypedDynListNode* a1800 = list->FindByName("2");
    ASSERT_NE(a1800, nullptr);
    EXPECT_EQ(a1800->FindProperty("A"), nullptr);
    // Changes one declared value, so that the save has something to write next to the keys that
    // must stay as they were.
    a1800->SetValue("Ktt", 50);
    ASSERT_TRUE(list->Save());
    // The file is read afresh from the controller, not from the list in memory. "A" has no
    // property but must keep its 1000, so a save may not rewrite the section from declared
    // properties alone.
    const TV730IniFile file = ControllerIni("/usr/moravel/cfg/devices/2.ini");
    EXPECT_EQ(file.ReadString("/devices/cfg/2", "A", ""), "1000");
    EXPECT_EQ(file.ReadString("/devices/cfg/2", "Ktt", ""), "50");
    EXPECT_EQ(file.ReadString("/devices/cfg/2", "login", ""), "op");
}

TEST_F(V730Meters, TheShippedTypesMakeTheirRegisteredClassesAndNameTagModelsWithSignals)
{
    // The environment variable must point to the test sources. If it is unset it reads as an empty
    // string, and the path would start at the root instead.
    const QString shipped = QString::fromLocal8Bit(qgetenv("OVX_TEST_SOURCE_DIR")) + "/../../data/Local/cfg/devices/";
    // The shipped files are copied in before the list is made, so that its models come from them.
    for (const QString& name : QDir(shipped).entryList(QDir::Files))
        WriteFileBytes(ConfigFolder() + "Local/cfg/devices/" + name, ReadFileBytes(shipped + name));
    auto list = NewList<TTestDeviceList>();
    TV730CustomModelList* models = list->GetModels();
    ASSERT_NE(models, nullptr);
    // An exact count, so adding or removing a shipped type means changing this number.
    ASSERT_EQ(models->GetCount(), 109);
    // The ZRV controller, the protocol and the logic devices declare their
    // signals from their settings.
    const QSet<int> untagged = {36, 124, 129, 187, 226, 240, 241, 247};
    for (int i = 0; i < models->GetCount(); ++i) {
        TV730CustomModel* model = models->GetModel(i);
        SCOPED_TRACE(model->Id().toStdString());
        EXPECT_EQ(model->Id(), QString::number(model->TypeCode()));
        const TV730ClassInfo* registered = DeviceNodeClasses->FindClass(model->TypeCode());
        ASSERT_NE(registered, nullptr);
        // The node is owned by this pointer and goes away at the end of the pass, so no device is
        // left over for the next model.
        std::unique_ptr<TV730TypedDynListNode> node = model->CreateNode("9", true);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(&node->ClassType(), registered);
        // For these codes the missing tag model is the expected result, and skipping the rest
        // avoids a null dereference below.
        if (untagged.contains(model->TypeCode())) {
            EXPECT_EQ(model->TagModel(), nullptr);
            continue;
        }
        ASSERT_NE(model->TagModel(), nullptr);
        // Without this check an empty tag model would pass, because the loop over its patterns
        // would not run at all.
        EXPECT_GT(model->TagModel()->GetCount(), 0);
        for (int n = 0; n < model->TagModel()->GetCount(); ++n)
            EXPECT_TRUE(model->TagModel()->GetPattern(n).contains("%s"));
    }
    // The controller's own devices start from their templates.
    TV730TypedDynListNode* prototype = models->FindModel("244")->GetPrototype();
    ASSERT_NE(prototype, nullptr);
    // The comparison is exact, so the value has to arrive as the double nearest to 0.05, without
    // passing through a float.
    EXPECT_EQ(prototype->GetValue("ScanPeriod").toDouble(), 0.05);
}
