/*
 * Defines the property sets of several device types and enters the types in the class registries.
 * Each OnCreate runs its base class first and then adds, removes or adjusts properties by name, so
 * a derived device works on a list that is already filled. The automation device builds most of
 * its list from a constant table. TV730AgConfirmDevice also derives tags from its signal map.
 * RegisterModuleDeviceClasses ties numeric type codes to the classes and needs the registries to
 * exist.
 */
#include "V730ModuleDevices.h"

#include "V730ChoiceLists.h"
#include "V730ClassRegistry.h"
#include "V730IniFile.h"
#include "V730MapProperties.h"
#include "V730ScalarProperties.h"
#include "V730SignalMapProperties.h"

#include <limits>

namespace {

// Upper bound for the timings, which are float properties; a double holds the largest int exactly.
constexpr double kMaxInt = std::numeric_limits<int>::max();

const QString kMainGroup = QStringLiteral("Основные");

// One element of the reserve-supply automation: its sub-section, group,
// signal choice and caption, and the initial pulse type of a command (0: no
// pulse type).
struct TAvrElement
{
    const char16_t* subSection;
    const char16_t* group;
    const char16_t* tagName;
    const char16_t* tagCaption;
    int pulse;
};

// The sub-section also yields the names of the element's further properties, so it must remain
// unique after "/" and "_" are removed. A non-zero pulse has to lie within 98 to 103, the bounds
// OnCreate gives the pulse type. The numbers before "|" in the groups continue from the "01" of
// the general group.
constexpr TAvrElement kAvrElements[] = {
    {u"statavr", u"02|Состояние АВР", u"Avr_statavrtag", u"010|Тег описания \"АВР не готов\"", 0},
    {u"disableavr", u"03|Команда переключения АВР", u"Avr_disableavrtag",
     u"010|Тег описания команды переключения АВР", 99},
    {u"svn/on", u"04|Тег СВН \"Включен\"", u"Avr_svnontag", u"010|Тег описания состояния \"Вкл\"", 0},
    {u"svn/off", u"05|Тег СВН \"Отключен\"", u"Avr_svnofftag", u"010|Тег описания состояния \"Выкл\"", 0},
    {u"svn/cmd_off", u"06|Команда выключения СВН", u"Avr_svncmdofftag", u"010|Тег для команды \"Выкл\"", 101},
    {u"bvn/1/on", u"07|Тег ШВН-1 \"Включен\"", u"Avr_bvn1ontag", u"010|Тег описания состояния \"Вкл\"", 0},
    {u"bvn/1/off", u"08|Тег ШВН-1 \"Отключен\"", u"Avr_bvn1offtag", u"010|Тег описания состояния \"Выкл\"", 0},
    {u"bvn/1/cmd_on", u"09|Команда включения ШВН-1", u"Avr_bvn1cmdontag", u"010|Тег для команды \"Вкл\"", 101},
    {u"bvn/2/on", u"10|Тег ШВН-2 \"Включен\"", u"Avr_bvn2ontag", u"010|Тег описания состояния \"Вкл\"", 0},
    {u"bvn/2/off", u"11|Тег ШВН-2 \"Отключен\"", u"Avr_bvn2offtag", u"010|Тег описания состояния \"Выкл\"", 0},
    {u"bvn/2/cmd_on", u"12|Команда включения ШВН-2", u"Avr_bvn2cmdontag", u"010|Тег для команды \"Вкл\"", 101},
};

} // namespace

void TV730OVENMV1108ADevice::OnCreate()
{
    TV730AddressedDevice::OnCreate();
    TV730PropertyList& p = Properties();
    const QString group = QStringLiteral("Опрос");
    p.AddNew<TV730PumpPeriod2Property>(QStringLiteral("timeout"), group, QStringLiteral("Период опроса, мс"), 10000);
    p.AddNew<TV730BoolProperty>(QStringLiteral("notclosechannel"), group,
                                QStringLiteral("01|Не освобождать канал связи"), false);
}

void TV730OVENMK1108D4RDevice::OnCreate()
{
    TV730OVENMV1108ADevice::OnCreate();
    // The base has just added "timeout" with an initial value of 10000; this replaces the initial
    // value and keeps the property's name, group and caption. It must therefore follow the base
    // call.
    Properties().Get(QStringLiteral("timeout")).SetInitialValue(0);
}

void TV730EnergyStorage::OnCreate()
{
    TV730AddressedDevice::OnCreate();
    TV730PropertyList& p = Properties();
    // Removed after the base class has run, as the deletion works on the list filled so far.
    p.DeleteByName(QStringLiteral("serialnumber"));
    p.DeleteByName(QStringLiteral("netaddress"));
    // The threshold starts at 110 V and has no limit on either side.
    p.AddNew<TV730FloatProperty>(QStringLiteral("GridVoltageFailThreshold"), QStringLiteral("01|Общие"),
                                 QStringLiteral("01|Порог сбоя напряжения в энергосистеме, В"), 110, kNoBound,
                                 kNoBound, nullptr);
}

// Adds four timings, then a tag choice and an inversion switch for each of the eleven table
// elements, and a pulse type for the four that are commands: 4 + 22 + 4 = 30 properties.
void TV730AVRDevice::OnCreate()
{
    TV730CustomDevice::OnCreate();
    TV730PropertyList& p = Properties();
    const QString general = QStringLiteral("01|Общие");
    const struct
    {
        const char16_t* name;
        const char16_t* caption;
        double initial;
    } timings[] = {
        {u"DiagnosticTime", u"01|Время диагностики состояния модулей ТМ, c", 20},
        {u"ExecutionTime", u"02|Время исполнения команды механизмом, с", 2},
        {u"ReliabilityTime", u"03|Время определения достоверности ТС, с", 12},
        {u"ViewTime", u"04|Время отображения результата команды, с", 100},
    };
    // Times are in seconds and may be zero but not negative.
    for (const auto& timing : timings)
        p.AddNew<TV730FloatProperty>(QString::fromUtf16(timing.name), general, QString::fromUtf16(timing.caption),
                                     timing.initial, 0, kMaxInt, nullptr);

    for (const TAvrElement& element : kAvrElements) {
        // Kept with its slashes, because the properties are filed under it; the names use a
        // stripped copy. "svn/cmd_off" thus gives "_Avrsvncmdoff_inverse" and
        // "_Avrsvncmdoff_TypeImpulse", both in sub-section "svn/cmd_off".
        const QString subSection = QString::fromUtf16(element.subSection);
        const QString group = QString::fromUtf16(element.group);
        // "_Avr<element>_<key>": the key is what the name keeps after its
        // second "_", so the element drops its "/" and "_".
        const QString prefix = QStringLiteral("_Avr") + QString(subSection).remove(u'/').remove(u'_') + u'_';
        p.AddNew<TV730TagChoiceProperty>(Root(), QString::fromUtf16(element.tagName), group,
                                         QString::fromUtf16(element.tagCaption), QStringLiteral("tag"), subSection);
        p.AddNew<TV730IntegerProperty>(prefix + QStringLiteral("inverse"), group,
                                       QStringLiteral("011|Инвертировать сигнал"), 0, 0, 1, NoYesValues)
            ->SetSubSection(subSection);
        // State elements carry 0 in the table and get no pulse type, as there is no command to
        // send for them.
        if (element.pulse != 0)
            p.AddNew<TV730IntegerProperty>(prefix + QStringLiteral("TypeImpulse"), group,
                                           QStringLiteral("012|Тип импульса"), element.pulse, 98, 103, PulseCodeValues)
                ->SetSubSection(subSection);
    }
}

void TV730TagBankDevice::OnCreate()
{
    TV730CustomDevice::OnCreate();
    TV730PropertyList& p = Properties();
    p.AddNew<TV730TagBankMapProperty>(Root(), QStringLiteral("TU"), kMainGroup, QStringLiteral("01|Набор сигналов"),
                                      QString());
    // The choices come from the configuration's time plans, and the empty initial value means that
    // none is chosen at first.
    p.AddNew<TV730StringProperty>(QStringLiteral("active"), kMainGroup, QStringLiteral("02|Расписание"),
                                  RootChoices(TV730RootChoice::TimePlans), QString())
        ->SetSubSection(QStringLiteral("timeplan"));
}

void TV730AgConfirmDevice::OnCreate()
{
    TV730CustomDevice::OnCreate();
    // FillTagSet builds tags from this map, so it is marked as affecting them; without the mark an
    // edit of the map would not count as a change to the tags.
    Properties()
        .AddNew<TV730AgConfirmMapProperty>(Root(), QStringLiteral("TS"), kMainGroup,
                                           QStringLiteral("01|Набор сигналов"), QString(), Id())
        ->SetAffectsTags(true);
}

// Adds three tags for each map row that names a signal, on top of the base class's tags. Row 3
// gives the device path followed by "\i$3\DI", "\o$3\DO" and "\o$3\CMD". The map is read from the
// list passed in, which need not be the device's own.
void TV730AgConfirmDevice::FillTagSet(TV730TagsSet& set, TV730PropertyList* properties)
{
    TV730CustomDevice::FillTagSet(set, properties);
    const QString device = TagPrefix() + Id();
    ForEachMapRow(MapText(properties, QStringLiteral("TS")), [&](int n, const TV730IniFile& ini, const QString& row) {
        // Leaves just this row out; the others keep the number passed with them, so a gap does not
        // renumber the tags.
        if (ini.ReadString(row, QStringLiteral("TagName"), QString()).isEmpty())
            return;
        // The number is filled into the literal before the device path is joined on, so a "%" in
        // the path is never read as a placeholder.
        AddTagOnce(set, device + QStringLiteral("\\i$%1\\DI").arg(n));
        AddTagOnce(set, device + QStringLiteral("\\o$%1\\DO").arg(n));
        AddTagOnce(set, device + QStringLiteral("\\o$%1\\CMD").arg(n));
    });
}

void RegisterModuleDeviceClasses()
{
    // One row for each class with the codes that select it. Several codes may share a class: 125
    // and 195 both lead to TV730OVENMV1108ADevice.
    const struct
    {
        const TV730ClassInfo& info;
        std::initializer_list<int> codes;
    } rows[] = {
        {TV730OVENMV1108ADevice::StaticClass(), {125, 195}},
        {TV730OVENMK1108D4RDevice::StaticClass(), {151}},
        {TV730OVENMV11016DDevice::StaticClass(), {152}},
        {TV730OVENMU11016PDevice::StaticClass(), {154}},
        {TV730OVENTRM200::StaticClass(), {163}},
        {TV730OVENMV1102ADevice::StaticClass(), {179}},
        {TV730OVENST410Device::StaticClass(), {189, 204, 205, 206, 207, 208, 248, 249, 250, 251, 252}},
        {TV730OVENMDIODevice::StaticClass(), {89}},
        {TV730EnergyStorage::StaticClass(), {245}},
        {TV730ASUNOST200::StaticClass(), {246}},
        {TV730AVRDevice::StaticClass(), {187}},
        {TV730TagBankDevice::StaticClass(), {226}},
        {TV730AgConfirmDevice::StaticClass(), {247}},
    };
    for (const auto& row : rows) {
        for (int code : row.codes)
            DeviceNodeClasses->Add(code, row.info);
        // Outside the inner loop, so a class with eleven codes, such as TV730OVENST410Device, is
        // still registered once.
        RegisterV730Class(row.info);
    }
}
