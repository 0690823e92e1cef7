/*
 * Declares the settings of four kinds of polled device and derives signal names from the element
 * list or map each one holds. Every OnCreate runs the base version first and then adds to, or
 * removes from, the property list it left. Every FillTagSet likewise starts with the base signals,
 * then reads one text property and adds the names found there. The two IEC 60870 devices share
 * declareIECProperties and FillElementTags, while the other two pass their map text to
 * AddMapRowTags. RegisterProtocolDeviceClasses makes the four classes known by numeric code.
 */
#include "V730ProtocolDevices.h"

#include "Globalv.h"
#include "V730ChoiceLists.h"
#include "V730ClassRegistry.h"
#include "V730IniFile.h"
#include "V730MapProperties.h"
#include "V730MemIni.h"
#include "V730ScalarProperties.h"
#include "V730SignalMapProperties.h"

#include <limits>

namespace {

// A double holds the largest 32-bit int, 2147483647, exactly, so nothing is lost in using it as a
// bound for integer properties.
constexpr double kMaxInt = std::numeric_limits<int>::max();

// A group name is both the heading and the sort key, so properties meant to appear together must
// use the identical text.
const QString kMainGroup = QStringLiteral("Основные");
const QString kTimeGroup = QStringLiteral("Синхронизация времени");

// The element list editor shows its function column for 1, hides it for 2.
constexpr int kWithFunction = 1;
constexpr int kWithoutFunction = 2;

// The settings of the IEC 101/104 outstation and of the IEC 103 relay, in
// their order; the relay has no IEC 101 framing.
void declareIECProperties(TV730PropertyList& p, IV730ConfigRoot* root, TV730ValueList* links, bool iec101,
                          int showFunction)
{
    // AddNew returns a pointer to the property that the list now owns, which is why flags such as
    // SetRequired can still be set after the insertion.
    p.AddNew<TV730IntegerProperty>(QStringLiteral("netaddress"), kMainGroup, QStringLiteral("Адрес ASDU"), 1, 0, 65535,
                                   nullptr)
        ->SetRequired(true);
    p.AddNew<TV730LinkProperty>(QStringLiteral("linkname"), kMainGroup, QStringLiteral("Порт"), links, QString())
        ->SetRequired(true);
    p.AddNew<TV730BoolProperty>(QStringLiteral("correcttime"), kTimeGroup, QStringLiteral("1|Вести время"), true);
    // The default of 1800 seconds is half an hour. The lower bound of 1 rules out a period of
    // zero.
    p.AddNew<TV730IntegerProperty>(QStringLiteral("TimeSyncPeriod"), kTimeGroup,
                                   QStringLiteral("Период синхронизации, с"), 1800, 1, kMaxInt, nullptr)
        ->SetSubSection(QStringLiteral("IEC"));
    if (iec101) {
        const QString group = QStringLiteral("МЭК 60870-5-101");
        p.AddNew<TV730BoolProperty>(QStringLiteral("is101"), group, QStringLiteral("01|Использовать МЭК 101"), false);
        // Each row gives name, caption, initial value, minimum and maximum. The first three
        // lengths accept 1 or 2 and start at 1; the last accepts 2 or 3 and starts at 2. Caption
        // prefixes run on from the "01|" of the switch above, so it stays at the head of the
        // group.
        const struct
        {
            const char16_t* name;
            const char16_t* caption;
            int initial;
            int minimum;
            int maximum;
        } lengths[] = {
            {u"LinkAddrLen", u"02|Длина Link адреса, 1..2", 1, 1, 2},
            {u"CommonAddrLen", u"03|Длина ASDU адреса, 1..2", 1, 1, 2},
            {u"COTLen", u"04|Длина причины передачи (COT), 1..2", 1, 1, 2},
            {u"ObjAddrLen", u"05|Длина номера объекта (IOA), 2..3", 2, 2, 3},
        };
        for (const auto& length : lengths)
            p.AddNew<TV730IntegerProperty>(QString::fromUtf16(length.name), group,
                                           QString::fromUtf16(length.caption), length.initial, length.minimum,
                                           length.maximum, nullptr);
    }
    const QString extra = QStringLiteral("Дополнительные");
    p.AddNew<TV730BoolProperty>(QStringLiteral("usesystemtime"), extra, QStringLiteral("Использовать время контроллера"),
                                false);
    // The property is declared in either mode and only its visibility differs, so its name can be
    // looked up even when it is hidden. ExclusiveMode is read once here, when the device is
    // created.
    p.AddNew<TV730BoolProperty>(QStringLiteral("usetagdo"), extra, QStringLiteral("Использовать теги DO"), false)
        ->SetHidden(!ExclusiveMode);
    const QString polling = QStringLiteral("Период опроса");
    // The "0|" prefix sorts this caption ahead of the numbered groups, because a digit compares
    // lower than a Cyrillic letter.
    p.AddNew<TV730PumpPeriodProperty>(QStringLiteral("GeneralGroupPollPeriod"), polling,
                                      QStringLiteral("0|Общая группа, с"), 0)
        ->SetSubSection(QStringLiteral("IEC"));
    // The name must be unique within the list, while the key is the bare group number inside its
    // own subsection. For n = 3 the property is named "_PollPeriod_3", and its key is "3" under
    // "IEC/GroupPollPeriod".
    for (int n = 1; n <= 16; ++n) {
        // Two blanks before a one-digit number keep the groups in order.
        auto* group = p.AddNew<TV730PumpPeriodProperty>(
            QStringLiteral("_PollPeriod_%1").arg(n), polling,
            (n <= 9 ? QStringLiteral("Группа  %1, с") : QStringLiteral("Группа %1, с")).arg(n), 0);
        group->SetKey(QString::number(n));
        group->SetSubSection(QStringLiteral("IEC/GroupPollPeriod"));
    }
    // FillTagSet of both IEC 60870 devices looks this property up as "Config", and the lookup
    // raises if the name is not there, so the two must stay in step.
    auto* elements = p.AddNew<TV730IECClientDataProperty>(root, QStringLiteral("Config"), kMainGroup,
                                                          QStringLiteral("Перечень элементов"), QString());
    elements->SetShowFunction(showFunction);
    elements->SetAffectsTags(true);
    // The leading "Я|" sorts this caption after the others declared here for the main group, as
    // the prefix is the last letter of the alphabet.
    p.AddNew<TV730IntegerProperty>(QStringLiteral("deltaoldtime"), kMainGroup,
                                   QStringLiteral("Я|Время устаревания команды, с"), 30, 1, kMaxInt, nullptr);
}

// The kinds of signal an element's type declares.
QStringList elementKinds(int type)
{
    // Some types give two kinds, the second being "CMD", so a single element of such a type yields
    // two signals. An unlisted type, including the -1 that stands for an absent one, gives an
    // empty list and so no signal.
    switch (type) {
    case 0:
        return {QStringLiteral("DI")};
    case 1:
        return {QStringLiteral("AI")};
    case 2:
        return {QStringLiteral("DDI")};
    case 45:
    case 58:
        return {QStringLiteral("DO"), QStringLiteral("CMD")};
    case 46:
    case 59:
        return {QStringLiteral("DDO"), QStringLiteral("CMD")};
    case 48:
    case 49:
    case 50:
    case 61:
    case 62:
    case 63:
        return {QStringLiteral("AO"), QStringLiteral("CMD")};
    default:
        return {};
    }
}

} // namespace

void TV730IECDevice::OnCreate()
{
    TV730SimpleDevice::OnCreate();
    // The two last arguments are what set this device apart from TV730IEC103Device: the IEC 101
    // group is declared, and the function column is off.
    declareIECProperties(Properties(), Root(), RootChoices(TV730RootChoice::Links), true, kWithoutFunction);
}

// Parses the element text as an INI, one section per element, and builds names from prefix, device
// Id, address and kind. For Id "D1", an element with iecadr=5 and type=45 gives the prefix
// followed by "D1\value$5\DO" and "D1\value$5\CMD". It is static and takes the Id as an argument
// so that TV730IEC103Device, which is not derived from this class, can use it too.
void TV730IECDevice::FillElementTags(TV730TagsSet& set, const QString& id, const QString& elements)
{
    TV730IniFile ini;
    LoadMemIniFromText(elements, &ini, false);
    const QString device = TagPrefix() + id;
    for (const QString& section : ini.ReadSections()) {
        // The default of -1 sends a section without an address the same way as a negative one: it
        // is passed over. Address 0 is accepted.
        const int address = ini.ReadInteger(section, QStringLiteral("iecadr"), -1);
        if (address < 0)
            continue;
        for (const QString& kind : elementKinds(ini.ReadInteger(section, QStringLiteral("type"), -1)))
            AddTagOnce(set, device + QStringLiteral("\\value$%1\\").arg(address) + kind);
    }
}

void TV730IECDevice::FillTagSet(TV730TagsSet& set, TV730PropertyList* properties)
{
    TV730SimpleDevice::FillTagSet(set, properties);
    // A caller may pass another property list to learn which signals its values would give; with
    // null the device's own list is read. The Id comes from the device in both cases.
    const TV730PropertyList& list = properties ? *properties : GetProperties();
    FillElementTags(set, Id(), VarToStr(list.Get(QStringLiteral("Config")).GetValue()));
}

void TV730IEC103Device::OnCreate()
{
    TV730SimpleDevice::OnCreate();
    declareIECProperties(Properties(), Root(), RootChoices(TV730RootChoice::Links), false, kWithFunction);
}

void TV730IEC103Device::FillTagSet(TV730TagsSet& set, TV730PropertyList* properties)
{
    TV730SimpleDevice::FillTagSet(set, properties);
    const TV730PropertyList& list = properties ? *properties : GetProperties();
    // The element text has the same form as the outstation's, so both kinds of device name their
    // signals by one scheme.
    TV730IECDevice::FillElementTags(set, Id(), VarToStr(list.Get(QStringLiteral("Config")).GetValue()));
}

void TV730IEC61850Device::OnCreate()
{
    TV730SimpleDevice::OnCreate();
    TV730PropertyList& p = Properties();
    // These removals must follow the base OnCreate, which sets up the list they act on.
    // DeleteByName returns false for a name that is not there, and that result is ignored.
    p.DeleteByName(QStringLiteral("changetime"));
    p.DeleteByName(QStringLiteral("serialnumber"));
    p.AddNew<TV730LinkProperty>(QStringLiteral("linkname"), kMainGroup, QStringLiteral("1|Порт"),
                                RootChoices(TV730RootChoice::Links), QString())
        ->SetRequired(true);
    p.AddNew<TV730BoolProperty>(QStringLiteral("correcttime"), kMainGroup, QStringLiteral("2|Вести время"), true);
    p.AddNew<TV730IntegerProperty>(QStringLiteral("TimeSyncPeriod"), kMainGroup,
                                   QStringLiteral("3|Период синхронизации, с"), 1800, 1, kMaxInt, nullptr);
    // This period is in milliseconds, so the default is 2.1 seconds, whereas TimeSyncPeriod just
    // above is in seconds.
    p.AddNew<TV730IntegerProperty>(QStringLiteral("scanperiod"), kMainGroup,
                                   QStringLiteral("4|Период сканировния, мс"), 2100, 1, kMaxInt, nullptr)
        ->SetSubSection(QStringLiteral("links"));
    p.AddNew<TV730IEC61850MasterMapProperty>(Root(), QStringLiteral("IEC61850Map"), kMainGroup,
                                             QStringLiteral("5|Карта тэгов"), QString())
        ->SetAffectsTags(true);
}

void TV730IEC61850Device::FillTagSet(TV730TagsSet& set, TV730PropertyList* properties)
{
    TV730SimpleDevice::FillTagSet(set, properties);
    // "Tag" names the field of a map row that holds the signal name; the Modbus map uses "TagName"
    // instead.
    AddMapRowTags(set, MapText(properties, QStringLiteral("IEC61850Map")), QStringLiteral("Tag"));
}

void TV730ModbusDevice::OnCreate()
{
    TV730SimpleDevice::OnCreate();
    TV730PropertyList& p = Properties();
    p.DeleteByName(QStringLiteral("changetime"));
    p.DeleteByName(QStringLiteral("serialnumber"));
    const QString general = QStringLiteral("Общие");
    const QString polling = QStringLiteral("Параметры опроса");
    p.AddNew<TV730IntegerProperty>(QStringLiteral("netaddress"), general, QStringLiteral("01|Связной номер"), 1, 0,
                                   65535, nullptr)
        ->SetRequired(true);
    // Having no numeric prefix, this caption sorts after "01|" and "02|" in its group, although it
    // is declared between them.
    p.AddNew<TV730LinkProperty>(QStringLiteral("linkname"), general, QStringLiteral("Порт"),
                                RootChoices(TV730RootChoice::Links), QString())
        ->SetRequired(true);
    p.AddNew<TV730IntegerProperty>(QStringLiteral("ProtocolType"), general, QStringLiteral("02|Тип протокола"), 0, 0, 3,
                                   ModbusProtocolTypeValues)
        ->SetRequired(true);
    p.AddNew<TV730IntegerProperty>(QStringLiteral("PDUSize"), polling, QStringLiteral("01|Размер PDU, байты"), 253, 4,
                                   65535, nullptr)
        ->SetRequired(true);
    // The pauses are floats in seconds, so 50 ms is entered as 0.05.
    p.AddNew<TV730FloatProperty>(QStringLiteral("StartDelay"), polling,
                                 QStringLiteral("02|Пауза перед первым запросом, сек."), 0, 0, 65535, nullptr)
        ->SetRequired(true);
    p.AddNew<TV730FloatProperty>(QStringLiteral("InterDelay"), polling, QStringLiteral("03|Пауза между запросами, сек."),
                                 0, 0, 65535, nullptr)
        ->SetRequired(true);
    p.AddNew<TV730FloatProperty>(QStringLiteral("TUTTL"), polling, QStringLiteral("04|Срок исполнения ТУ (TTL), сек."),
                                 20, 0, 65535, nullptr);
    p.AddNew<TV730ModBusMasterMapProperty>(Root(), QStringLiteral("ModbusMap"), polling,
                                           QStringLiteral("05|Модбас карта"), QString())
        ->SetAffectsTags(true);
    AddIPProperties();
}

void TV730ModbusDevice::FillTagSet(TV730TagsSet& set, TV730PropertyList* properties)
{
    TV730SimpleDevice::FillTagSet(set, properties);
    AddMapRowTags(set, MapText(properties, QStringLiteral("ModbusMap")), QStringLiteral("TagName"));
}

void RegisterProtocolDeviceClasses()
{
    const struct
    {
        const TV730ClassInfo& info;
        int code;
    } rows[] = {
        {TV730IECDevice::StaticClass(), 124},
        {TV730IEC103Device::StaticClass(), 240},
        {TV730IEC61850Device::StaticClass(), 241},
        {TV730ModbusDevice::StaticClass(), 36},
    };
    // Each class goes into two registries: DeviceNodeClasses under its numeric code, and the
    // general one by its class info alone. DeviceNodeClasses is dereferenced here, so it must
    // exist before this function runs.
    for (const auto& row : rows) {
        DeviceNodeClasses->Add(row.code, row.info);
        RegisterV730Class(row.info);
    }
}
