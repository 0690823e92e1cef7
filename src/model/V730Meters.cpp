/*
 * Builds the property sets of the electricity meter classes and ties those classes to type codes.
 * Creation runs down the class chain: an OnCreate calls its parent's first, then appends
 * properties through the small Add helpers, and may adjust or delete what the parents declared.
 * Properties are found again by their text names, so a name written here is a key shared between
 * levels. The helpers keep no state of their own; the shared inputs are the global choice lists
 * and the ExclusiveMode switch. RegisterMeterClasses stands apart from creation and needs
 * DeviceNodeClasses to exist.
 */
#include "V730Meters.h"

#include "Globalv.h"
#include "V730ChoiceLists.h"
#include "V730ClassRegistry.h"
#include "V730DeviceProperties.h"
#include "V730PasswordProperties.h"
#include "V730ScalarProperties.h"

#include <QSet>

#include <limits>

namespace {

// Held as a double because the bounds are passed as doubles; a 32-bit int fits a double exactly,
// so 2147483647 survives the conversion unrounded.
constexpr double kMaxInt = std::numeric_limits<int>::max();

// Shared constants, so that properties declared by different levels carry exactly the same group
// text.
const QString kCommonGroup = QStringLiteral("Общие");
const QString kSpecialGroup = QStringLiteral("Специальные");
const QString kTimeGroup = QStringLiteral("Синхронизация времени");
const QString kRatioGroup = QStringLiteral("Коэффициенты");
const QString kAuthGroup = QStringLiteral("Аутентификация");
const QString kMainGroup = QStringLiteral("Основные");
const QString kPortGroup = QStringLiteral("яPort|Настройки порта");
const QString kTariffGroup = QStringLiteral("Тарифное расписание");

// Meters polled by their own schedule in the firmware: they get no schedule
// choice. Decided by the code of the type description, whatever the class.
bool WithoutSchedule(int typeCode)
{
    // Built on the first call and only read afterwards. One class can fall on both sides:
    // TV730TrasformatorMeterWithPswdTariffLimit is registered for 35, 44, 46, 142 and 190; 35 and
    // 44 are in this set and get no schedule, the other three do.
    static const QSet<int> codes = {13,  24,  27,  28,  33,  35,  36,  37,  44,  51,  52,  82,  83,  84,
                                    85,  86,  101, 102, 106, 122, 123, 126, 127, 130, 131, 134, 135, 139,
                                    140, 143, 145, 146, 148, 149, 150, 153, 158, 159, 160, 161, 162, 188,
                                    192, 193, 194, 196, 212, 213, 220, 224, 225};
    return codes.contains(typeCode);
}

// The limit starts at -1, which is also its lower bound, while the maximum depends on the meter
// and comes from the caller. TV730RIMMeter builds its limit by hand and has to set the same
// subsection itself.
void AddLimit(TV730PropertyList& p, const QString& caption, double maximum)
{
    p.AddNew<TV730LimitAplusProperty>(QStringLiteral("limit"), kSpecialGroup, caption, -1, -1, maximum, nullptr)
        ->SetSubSection(QStringLiteral("import/a/p"));
}

// Supplies the usual caption. TV730MirtekMeter calls the longer form because its caption carries
// another number.
void AddLimit(TV730PropertyList& p, double maximum)
{
    AddLimit(p, QStringLiteral("06|Лимит мощности по A+ (кВт)"), maximum);
}

// Read-only unless the caller passes false, as TV730A1700Meter does.
void AddTypeDescription(TV730PropertyList& p, bool readOnly = true)
{
    p.AddNew<TV730StringProperty>(QStringLiteral("TypeDescription"), kCommonGroup, QStringLiteral("Описание типа"),
                                  nullptr, QString())
        ->SetReadOnly(readOnly);
}

// The switch starts off and the three addresses start empty. The switch is named plcnzif here but
// plcprime in AddPlcPrime, so a lookup by name has to know which helper the class used.
void AddPlcAccess(TV730PropertyList& p)
{
    const QString group = QStringLiteral("Доступ по PLC");
    p.AddNew<TV730BoolProperty>(QStringLiteral("plcnzif"), group, QStringLiteral("1|Опрос по сети PLC"), false);
    // std::pair deduces its types by value, so literals of different lengths all decay to const
    // char16_t pointers. That gives the three pairs one common type, without which the braced list
    // could not be looped over.
    for (const auto& [name, caption] :
         {std::pair{u"plcbaseaddress", u"Адрес базовой станции"},
          std::pair{u"plcbaseaddressreserve", u"Адрес базовой станции резервный"},
          std::pair{u"plcremoteaddress", u"Адрес удаленной станции"}})
        p.AddNew<TV730StringProperty>(QString::fromUtf16(name), group, QString::fromUtf16(caption), nullptr, QString());
}

// Kept apart from AddPlcIdentifier because TV730MirC05Meter and TV730MirC07Meter take the switch
// without the identifier.
void AddPlcPrime(TV730PropertyList& p)
{
    p.AddNew<TV730BoolProperty>(QStringLiteral("plcprime"), kMainGroup, QStringLiteral("1|Опрос по сети PLC"), false);
}

// Already calls AddPlcPrime, so a class uses one helper or the other; calling both would declare
// plcprime twice.
void AddPlcIdentifier(TV730PropertyList& p)
{
    AddPlcPrime(p);
    p.AddNew<TV730PLCAddressPrimeProperty>(QStringLiteral("plcaddress"), kMainGroup, QStringLiteral("2|Идентификатор"),
                                           nullptr, QString())
        ->SetRequired(true);
}

// Required and empty at the start. Some descendants undo this: TV730RIMMeter clears the required
// flag and TV730ENIP2Meter deletes the property.
void AddPassword(TV730PropertyList& p)
{
    p.AddNew<TV730PasswordProperty>(QStringLiteral("password"), kAuthGroup, QStringLiteral("Пароль"), QString())
        ->SetRequired(true);
}

// Both ratios start at 1, the neutral factor, which is also their lower bound. TV730Milur107Meter
// deletes them again by these two names, so the spelling has to agree.
void AddRatios(TV730PropertyList& p)
{
    p.AddNew<TV730FloatProperty>(QStringLiteral("Ktt"), kRatioGroup, QStringLiteral("Ктт"), 1, 1, kMaxInt, nullptr);
    p.AddNew<TV730FloatProperty>(QStringLiteral("Ktn"), kRatioGroup, QStringLiteral("Ктн"), 1, 1, kMaxInt, nullptr);
}

// The two tolerances start at 2 and 1800 seconds, with lower bounds of 0 and 1 and no upper bound.
// TV730SimpleMeter passes them on to its descendants; TV730MirtekMeter is outside that branch and
// calls this itself.
void AddTimeKeeping(TV730PropertyList& p)
{
    p.AddNew<TV730BoolProperty>(QStringLiteral("correcttime"), kTimeGroup, QStringLiteral("1|Вести время"), true);
    p.AddNew<TV730IntegerProperty>(QStringLiteral("timedeltamin"), kTimeGroup,
                                   QStringLiteral("2|Допустимая рассинхронизация, c"), 2, 0, kNoBound, nullptr);
    p.AddNew<TV730IntegerProperty>(QStringLiteral("timedeltamax"), kTimeGroup,
                                   QStringLiteral("3|Максимальная рассинхронизация, c"), 1800, 1, kNoBound, nullptr);
    p.AddNew<TV730FloatProperty>(QStringLiteral("deltatime"), kTimeGroup, QStringLiteral("4|Дельта достоверизации, c"),
                                 1, 0, kNoBound, nullptr);
}

// Shortens plain integer rows and returns nothing. A row that needs SetRequired or SetHidden has
// to call AddNew directly, because those are set through the pointer it returns.
void AddIntegerRow(TV730PropertyList& p, const QString& name, const QString& group, const QString& caption,
                   int initial, double minimum, double maximum, TV730ValueList* choices = nullptr)
{
    p.AddNew<TV730IntegerProperty>(name, group, caption, initial, minimum, maximum, choices);
}

} // namespace

// ---- The shared levels -------------------------------------------------------

void TV730SimpleMeter::OnCreate()
{
    // Has to run first: later levels look up netaddress and serialnumber, which no meter level
    // declares itself.
    TV730AddressedDevice::OnCreate();
    TV730PropertyList& p = Properties();
    // Later levels reach this property by its name: TV730A1800Meter deletes it, TV730RIMMeter and
    // HideConstant hide it. Renaming it means changing those places too.
    p.AddNew<TV730IntegerMinEmptyProperty>(QStringLiteral("A"), kRatioGroup, QStringLiteral("Постоянная счетчика"), 0,
                                           0, kMaxInt, nullptr);
    AddTimeKeeping(p);
    // A device without a model has no code to test and gets the schedule. The null test has to
    // stay on the left, since the right side dereferences Model().
    if (!Model() || !WithoutSchedule(Model()->TypeCode()))
        AddTimePlanProperty(QStringLiteral("timeplan"), QStringLiteral("Опрос по расписанию"), kCommonGroup);
}

// The tree splits here. Classes with ratios descend from this level and classes without them do
// not, so the password, tariff and limit steps exist once per branch.
void TV730TrasformatorMeter::OnCreate()
{
    TV730SimpleMeter::OnCreate();
    AddRatios(Properties());
}

void TV730SimpleMeterWithPswd::OnCreate()
{
    TV730SimpleMeter::OnCreate();
    AddPassword(Properties());
}

// Repeats the password step instead of inheriting it, because the two branches part before the
// password is added.
void TV730TrasformatorMeterWithPswd::OnCreate()
{
    TV730TrasformatorMeter::OnCreate();
    AddPassword(Properties());
}

// The name mode is a handle for descendants: TV730ENIP2Meter changes its initial value and
// TV730MAYAK302ARTMeter deletes it.
void TV730TrasformatorMeterWithPswdMode::OnCreate()
{
    TV730TrasformatorMeterWithPswd::OnCreate();
    Properties().AddNew<TV730MeterWorkModeProperty>(QStringLiteral("mode"), QStringLiteral("Опрос"),
                                                    QStringLiteral("Режим"));
}

void TV730SimpleMeterWithPswdTariff::OnCreate()
{
    TV730SimpleMeterWithPswd::OnCreate();
    AddTariffProperties();
}

void TV730TrasformatorMeterWithPswdTariff::OnCreate()
{
    TV730TrasformatorMeterWithPswd::OnCreate();
    AddTariffProperties();
}

// Fixes the maximum at 99.9999. A meter with another maximum starts from the tariff level and adds
// its own limit, as TV730AS300Meter and TV730MirC05Meter do, so that limit is not declared twice.
void TV730SimpleMeterWithPswdTariffLimit::OnCreate()
{
    TV730SimpleMeterWithPswdTariff::OnCreate();
    AddLimit(Properties(), 99.9999);
}

void TV730TrasformatorMeterWithPswdTariffLimit::OnCreate()
{
    TV730TrasformatorMeterWithPswdTariff::OnCreate();
    AddLimit(Properties(), 99.9999);
}

void TV730Meter2018::OnCreate()
{
    TV730TrasformatorMeterWithPswdTariffLimit::OnCreate();
    AddTypeDescription(Properties());
}

// ---- Concrete meters ---------------------------------------------------------

void TV730ENIP2Meter::OnCreate()
{
    TV730TrasformatorMeterWithPswdMode::OnCreate();
    TV730PropertyList& p = Properties();
    const QString control = QStringLiteral("Телеуправление");
    // Both pulse lengths are bounded to 1 to 255 seconds; the short one starts at 1 and the long
    // one at 10.
    AddIntegerRow(p, QStringLiteral("lengthshort"), control, QStringLiteral("1|Продолжительность короткого импульса, c"),
                  1, 1, 255);
    AddIntegerRow(p, QStringLiteral("lengthlong"), control, QStringLiteral("2|Продолжительность длинного импульса, c"),
                  10, 1, 255);
    // A meter read from the list predates the USB modification.
    p.AddNew<TV730BoolProperty>(QStringLiteral("usbindev"), kCommonGroup,
                                QStringLiteral("9|Модификация устройства с USB портом"), IsNew());
    // Both lines work on properties of earlier levels, so they depend on the parent call above:
    // mode exists only after TV730TrasformatorMeterWithPswdMode has run, and password only after
    // TV730TrasformatorMeterWithPswd.
    p.Get(QStringLiteral("mode")).SetInitialValue(2);
    p.DeleteByName(QStringLiteral("password"));
}

void TV730ST10006Meter::OnCreate()
{
    TV730SimpleMeterWithPswdTariff::OnCreate();
    AddPlcIdentifier(Properties());
}

void TV730AS300Meter::OnCreate()
{
    TV730ST10006Meter::OnCreate();
    AddLimit(Properties(), 21474);
}

void TV730ST20009Meter::OnCreate()
{
    TV730TrasformatorMeterWithPswdTariff::OnCreate();
    AddPlcIdentifier(Properties());
}

// Starts from the tariff level, not the limit level, because its limit goes up to 21474 where the
// shared level stops at 99.9999.
void TV730MirC05Meter::OnCreate()
{
    TV730SimpleMeterWithPswdTariff::OnCreate();
    TV730PropertyList& p = Properties();
    AddPlcPrime(p);
    AddTypeDescription(p);
    AddLimit(p, 21474);
}

// Follows TV730MirC05Meter on the transformer branch, except that it adds no limit.
void TV730MirC07Meter::OnCreate()
{
    TV730TrasformatorMeterWithPswdTariff::OnCreate();
    AddPlcPrime(Properties());
    AddTypeDescription(Properties());
}

void TV730SPODES3Meter::OnCreate()
{
    TV730Meter2018::OnCreate();
    TV730PropertyList& p = Properties();
    // Only the caption changes. The name stays netaddress, so lookups by name still find the
    // property.
    p.Get(QStringLiteral("netaddress")).SetCaption(QStringLiteral("Физический адрес"));
    AddIntegerRow(p, QStringLiteral("logicaddress"), kCommonGroup, QStringLiteral("Логический адрес"), 1, kNoBound,
                  kNoBound);
    // Starts at 48, the top of its range of 16 to 48, and offers its choices from
    // AccessLevelValues.
    p.AddNew<TV730IntegerProperty>(QStringLiteral("selfaddress"), kCommonGroup, QStringLiteral("Уровень доступа"), 48,
                                   16, 48, AccessLevelValues)
        ->SetRequired(true);
    p.AddNew<TV730StringProperty>(QStringLiteral("plcaddress"), kCommonGroup,
                                  QStringLiteral("Идентификатор в сети PLC"), nullptr, QString());
    // Hidden but still declared, so the name stays in the property list.
    p.AddNew<TV730StringProperty>(QStringLiteral("ReadedMeterId"), kCommonGroup,
                                  QStringLiteral("Считанное COSEM имя"), nullptr, QString())
        ->SetHidden(true);
    AddIPProperties();
    AddComPortProperties();
}

void TV730Milur107Meter::OnCreate()
{
    TV730Meter2018::OnCreate();
    TV730PropertyList& p = Properties();
    p.AddNew<TV730BoolProperty>(QStringLiteral("exnetaddress"), kCommonGroup, QStringLiteral("Сетевой адрес длинный"),
                                false);
    // The ratios come from AddRatios several levels up, so they can be removed only after the
    // parent call. TV730Milur307Meter keeps them and starts exnetaddress at true instead of false.
    p.DeleteByName(QStringLiteral("Ktt"));
    p.DeleteByName(QStringLiteral("Ktn"));
}

void TV730Milur307Meter::OnCreate()
{
    TV730Meter2018::OnCreate();
    Properties().AddNew<TV730BoolProperty>(QStringLiteral("exnetaddress"), kCommonGroup,
                                           QStringLiteral("Сетевой адрес длинный"), true);
}

void TV730ProtonMeter::OnCreate()
{
    TV730Meter2018::OnCreate();
    // The names must match the declared ones letter for letter; limit, for example, is the name
    // AddLimit gives. Deleting before the parent call would be too early, as the parent would then
    // declare the limit afterwards.
    for (const char* name : {"limit", "tariffplanneedprog", "tarif_active"})
        Properties().DeleteByName(QString::fromLatin1(name));
}

// Starts from the plain meter level, so it has neither password nor ratios. Limit and tariffs are
// added one by one because the shared levels that offer them bring a password along.
void TV730Mercury20xMeter::OnCreate()
{
    TV730SimpleMeter::OnCreate();
    TV730PropertyList& p = Properties();
    AddTypeDescription(p);
    AddPlcAccess(p);
    // The same name has another range in TV730RIMMeter: 0 to 1 with PollRateValues here, 0 to 2
    // with CollectModeValues there. Code that reads it has to know the class.
    AddIntegerRow(p, QStringLiteral("collect_mode"), kSpecialGroup, QStringLiteral("1|Темп опроса"), 0, 0, 1,
                  PollRateValues);
    AddLimit(p, 99.99);
    AddTariffProperties();
}

void TV730Mercury23xMeter::OnCreate()
{
    TV730TrasformatorMeterWithPswd::OnCreate();
    TV730PropertyList& p = Properties();
    // Starts at 2, without bounds or a choice list. TV730A1800Meter declares the same name but
    // starts it at 0.
    p.AddNew<TV730IntegerProperty>(QStringLiteral("userid"), kAuthGroup, QStringLiteral("Уровень доступа"), 2,
                                   kNoBound, kNoBound, nullptr)
        ->SetRequired(true);
    AddPlcAccess(p);
}

void TV730Mercury208SprintMeter::OnCreate()
{
    TV730SimpleMeterWithPswdTariffLimit::OnCreate();
    AddTypeDescription(Properties());
}

// Ends up with the same additions as TV730Meter2018 without deriving from it, so a change to that
// class does not reach this one.
void TV730Mercury238SprintMeter::OnCreate()
{
    TV730TrasformatorMeterWithPswdTariffLimit::OnCreate();
    AddTypeDescription(Properties());
}

void TV730NZIFSimpleMeter::OnCreate()
{
    TV730SimpleMeterWithPswd::OnCreate();
    AddPlcAccess(Properties());
}

// The limit stops at 99.99 here, not at the 99.9999 of the shared limit level.
void TV730SEB1TM03Meter::OnCreate()
{
    TV730NZIFSimpleMeter::OnCreate();
    AddLimit(Properties(), 99.99);
    AddTariffProperties();
}

// The shared tariff and limit levels have no work mode, so this class starts from the mode level
// and adds the remaining steps by direct calls.
void TV730NZIFTrasformatorMeter::OnCreate()
{
    TV730TrasformatorMeterWithPswdMode::OnCreate();
    AddPlcAccess(Properties());
    AddLimit(Properties(), 99.99);
    AddTariffProperties();
}

void TV730MAYAK302ARTMeter::OnCreate()
{
    TV730NZIFTrasformatorMeter::OnCreate();
    // Takes back what TV730TrasformatorMeterWithPswdMode declared two levels up, while the PLC,
    // limit and tariff steps of the parent stay in use.
    Properties().DeleteByName(QStringLiteral("mode"));
}

void TV730LETrasformatorMeter::OnCreate()
{
    TV730TrasformatorMeterWithPswd::OnCreate();
    TV730PropertyList& p = Properties();
    const QString group = QStringLiteral("Доступ через радиомодем");
    p.AddNew<TV730BoolProperty>(QStringLiteral("userf"), group, QStringLiteral("1|Опрос через радиомодем"), false);
    p.AddNew<TV730StringProperty>(QStringLiteral("modadress"), group, QStringLiteral("Адрес радиомодема"), nullptr,
                                  QString());
    // Calls the helper directly because the shared limit level would also bring the tariffs, which
    // this class does not have.
    AddLimit(p, 99.9999);
}

void TV730CE102Meter::OnCreate()
{
    TV730SimpleMeterWithPswd::OnCreate();
    TV730PropertyList& p = Properties();
    // The port starts at 7 data bits, even parity and 1 stop bit. Data bits and stop bits are
    // numbers here, but TV730CE208IECMeter declares the same names as strings that start empty, so
    // the value type depends on the class.
    AddIntegerRow(p, QStringLiteral("databits"), kPortGroup, QStringLiteral("10|Биты данных"), 7, kNoBound, kNoBound,
                  DataBitsValues);
    p.AddNew<TV730StringProperty>(QStringLiteral("parity"), kPortGroup, QStringLiteral("20|Четность"), ParityValues,
                                  QStringLiteral("even"));
    p.AddNew<TV730FloatProperty>(QStringLiteral("stopbits"), kPortGroup, QStringLiteral("30|Стоповые биты"), 1,
                                 kNoBound, kNoBound, StopBitsValues);
}

void TV730CE208Meter::OnCreate()
{
    TV730SimpleMeterWithPswdTariffLimit::OnCreate();
    AddTypeDescription(Properties());
}

void TV730CE208SMPMeter::OnCreate()
{
    TV730SimpleMeterWithPswdTariffLimit::OnCreate();
    Properties().AddNew<TV730BoolProperty>(QStringLiteral("reset_case"), QStringLiteral("Сброс индикаторов"),
                                           QStringLiteral("01|Вскрытие клеммной крышки"), false);
}

void TV730CE208IECMeter::OnCreate()
{
    TV730TrasformatorMeterWithPswdTariffLimit::OnCreate();
    // A plain local and not a static, so the choice list pointers are read from the globals at
    // each creation. Every row becomes a string property without a preset value.
    const struct
    {
        const char16_t* name;
        const char16_t* caption;
        TV730ValueList* choices;
    } rows[] = {
        {u"speed", u"10|Скорость", BaudRateValues},
        {u"databits", u"20|Биты данных", DataBitsValues},
        {u"parity", u"30|Четность", ParityValues},
        {u"stopbits", u"40|Стоповые биты", StopBitsValues},
    };
    for (const auto& row : rows)
        Properties().AddNew<TV730StringProperty>(QString::fromUtf16(row.name), kPortGroup,
                                                 QString::fromUtf16(row.caption), row.choices, QString());
}

void TV730A1800Meter::OnCreate()
{
    TV730TrasformatorMeterWithPswd::OnCreate();
    TV730PropertyList& p = Properties();
    // Deletes the property outright, where other meters only hide it, so a later Get for this name
    // has nothing to refer to.
    p.DeleteByName(QStringLiteral("A"));
    p.AddNew<TV730IntegerProperty>(QStringLiteral("userid"), kAuthGroup, QStringLiteral("01|Уровень доступа"), 0,
                                   kNoBound, kNoBound, nullptr)
        ->SetRequired(true);
    p.AddNew<TV730StringProperty>(QStringLiteral("login"), kAuthGroup, QStringLiteral("02|Логин"), nullptr, QString())
        ->SetRequired(true);
    p.AddNew<TV730IntegerProperty>(QStringLiteral("packetsize"), kCommonGroup,
                                   QStringLiteral("Максимальный размер пакета"), 64, kNoBound, kNoBound, nullptr)
        ->SetRequired(true);
    AddTypeDescription(p);
}

void TV730A1140Meter::OnCreate()
{
    TV730TrasformatorMeterWithPswd::OnCreate();
    AddTariffProperties();
}

void TV730A1700Meter::OnCreate()
{
    TV730TrasformatorMeterWithPswd::OnCreate();
    AddTypeDescription(Properties(), false);
    AddTariffProperties();
}

// The list is filled during construction so that it is complete when OnCreate hands it to the mode
// property.
TV730SatecBFM136Submeter::TV730SatecBFM136Submeter(const TV730Construction& construction)
    : TV730TrasformatorMeterWithPswd(construction), m_modes(std::make_unique<TV730ValueList>())
{
    const QSet<QString> tcp = {QStringLiteral("tcp"), QStringLiteral("tcp_crc")};
    // While the global pointer is null the loop body never runs and the choice list stays empty,
    // so the shared list has to be filled before a submeter is constructed. Entries are copied in
    // their order.
    for (int i = 0; ModbusMasterModeValues && i < ModbusMasterModeValues->GetCount(); ++i) {
        QVariant value;
        QString caption;
        ModbusMasterModeValues->GetValue(i, value);
        ModbusMasterModeValues->GetCaption(i, caption);
        // The comparison is exact and case-sensitive, and the test is on the value, not on the
        // caption shown to the user.
        if (!tcp.contains(value.toString()))
            m_modes->Add(value, caption);
    }
}

// Defined here because destroying the unique_ptr needs the complete TV730ValueList type, which
// this source has.
TV730SatecBFM136Submeter::~TV730SatecBFM136Submeter() = default;

void TV730SatecBFM136Submeter::OnCreate()
{
    TV730TrasformatorMeterWithPswd::OnCreate();
    // The name mode is free because this class descends from the password level and not from the
    // work mode level. The property receives a raw pointer while the device keeps ownership. The
    // initial value rtu is not among the entries the constructor leaves out.
    Properties().AddNew<TV730StringProperty>(QStringLiteral("mode"), kMainGroup, QStringLiteral("05|Протокол"),
                                             m_modes.get(), QStringLiteral("rtu"))
        ->SetRequired(true);
    AddTariffProperties();
}

void TV730EC27261Meter::OnCreate()
{
    TV730SimpleMeterWithPswdTariff::OnCreate();
    AddTypeDescription(Properties());
}

namespace {

// Uses Find and tests the pointer, so a set without this property is left as it is.
void HideConstant(TV730PropertyList& p)
{
    if (TV730CustomProperty* constant = p.Find(QStringLiteral("A")))
        constant->SetHidden(true);
}

} // namespace

void TV730EC2726A1Meter::OnCreate()
{
    TV730SimpleMeterWithPswdTariffLimit::OnCreate();
    AddTypeDescription(Properties());
    // Comes after the parent call because TV730SimpleMeter declares the property; called earlier,
    // it would find nothing and the constant would stay visible.
    HideConstant(Properties());
}

void TV730EC2727A3Meter::OnCreate()
{
    TV730TrasformatorMeterWithPswdTariffLimit::OnCreate();
    AddTypeDescription(Properties());
    HideConstant(Properties());
}

void TV730RIMMeter::OnCreate()
{
    TV730TrasformatorMeterWithPswd::OnCreate();
    TV730PropertyList& p = Properties();
    // ExclusiveMode is read once, while the property is being declared, as it is for the relays at
    // the end.
    p.AddNew<TV730BoolProperty>(QStringLiteral("Attention"), kCommonGroup, QStringLiteral("05|Проблемный счётчик"),
                                false)
        ->SetHidden(!ExclusiveMode);
    AddIntegerRow(p, QStringLiteral("rfchannel"), kSpecialGroup, QStringLiteral("08|Номер канала"), 1, 1, 8);
    p.AddNew<TV730StringProperty>(QStringLiteral("phase"), kSpecialGroup, QStringLiteral("09|Фаза"), PhaseValues,
                                  QString());
    // 16777215 is 2 to the power of 24 minus 1, the largest number that fits in 24 bits.
    AddIntegerRow(p, QStringLiteral("pult_num"), kSpecialGroup, QStringLiteral("10|Номер пульта"), 0, 0, 16777215);
    // Stops at 28, the last day that every month has.
    AddIntegerRow(p, QStringLiteral("fix_day"), kSpecialGroup, QStringLiteral("11|День фиксации РДЧ"), 1, 1, 28);
    AddIntegerRow(p, QStringLiteral("fix_hour"), kSpecialGroup, QStringLiteral("12|Час фиксации РДЧ"), 0, 0, 23);
    AddIntegerRow(p, QStringLiteral("collect_mode"), kSpecialGroup, QStringLiteral("14|Режим сбора"), 1, 0, 2,
                  CollectModeValues);
    AddIntegerRow(p, QStringLiteral("use_pult_on"), kSpecialGroup,
                  QStringLiteral("15|Управление нагрузкой через пульт"), 1, -1, 1, PultControlValues);
    // The mirrors come before the limit, so that a file of the old form has
    // filled them when the limit reads them.
    p.AddNew<TV730IntegerProperty>(QStringLiteral("limit_aplus"), kSpecialGroup,
                                   QStringLiteral("13|Лимит мощности по A+ (Вт)"), -1, 0, 65535, nullptr)
        ->SetHidden(true);
    p.AddNew<TV730IntegerProperty>(QStringLiteral("check_mask"), kSpecialGroup,
                                   QStringLiteral("14|Секретная настройка сбора"), 7, 0, 7, nullptr)
        ->SetHidden(true);
    // The maximum is the one of limit_aplus in the other unit: 65535 W / 1000 = 65.535 kW. If one
    // bound changes, the other has to follow.
    auto* limit = p.AddNew<TV730LimitAplusCompatibleProperty>(
        QStringLiteral("limit"), kSpecialGroup, QStringLiteral("15|Лимит мощности по A+ (кВт)"), -1, -1, 65.535, nullptr);
    limit->SetSubSection(QStringLiteral("import/a/p"));
    // These two texts link the limit to the hidden mirrors by name, so they must equal the names
    // declared above.
    limit->SetLimitPropertyName(QStringLiteral("limit_aplus"));
    limit->SetMaskPropertyName(QStringLiteral("check_mask"));
    p.AddNew<TV730BoolProperty>(QStringLiteral("tariffplanneedprog"), kTariffGroup,
                                QStringLiteral("01|Разрешить запись"), false);
    // For n = 1 this declares T1 with the caption number 02, and for n = 8 it declares T8 with 09;
    // 01 belongs to the write permission above. T1 to T3 are visible, while T4 to T8 are declared
    // but hidden.
    for (int n = 1; n <= 8; ++n) {
        p.AddNew<TV730TarifSingleDayProperty>(Root(), QStringLiteral("T%1").arg(n), kTariffGroup,
                                              QStringLiteral("%1|Тариф %2").arg(n + 1, 2, 10, QLatin1Char('0')).arg(n),
                                              QString())
            ->SetHidden(n > 3);
    }
    // Overrides flags set by earlier levels, so these calls need the parent to have run:
    // AddPassword, for one, had made the password required. Here the serial number is required
    // instead of the network address and the password.
    p.Get(QStringLiteral("netaddress")).SetRequired(false);
    p.Get(QStringLiteral("serialnumber")).SetRequired(true);
    p.Get(QStringLiteral("password")).SetRequired(false);
    p.Get(QStringLiteral("A")).SetHidden(true);
    AddTypeDescription(p);
    // Counts the caption numbers, padded to two digits: RelayI gets 01 and RelayZ gets 04. The
    // rest of each caption is the property name itself.
    int caption = 1;
    for (const char* relay : {"RelayI", "RelayU", "RelayM", "RelayZ"}) {
        p.AddNew<TV730BoolProperty>(QString::fromLatin1(relay), QStringLiteral("Включение реле"),
                                    QStringLiteral("%1|").arg(caption++, 2, 10, QLatin1Char('0')) +
                                        QString::fromLatin1(relay),
                                    false)
            ->SetHidden(!ExclusiveMode);
    }
}

void TV730MirtekMeter::OnCreate()
{
    // Goes straight to the addressed device and skips TV730SimpleMeter, so clock keeping and the
    // schedule are added by hand below. A change to TV730SimpleMeter::OnCreate does not reach this
    // class.
    TV730AddressedDevice::OnCreate();
    TV730PropertyList& p = Properties();
    p.AddNew<TV730BoolProperty>(QStringLiteral("SerialControl"), kCommonGroup,
                                QStringLiteral("Контроль серийного номера"), true);
    AddTypeDescription(p);
    AddPassword(p);
    AddRatios(p);
    AddTimeKeeping(p);
    AddIntegerRow(p, QStringLiteral("fix_day"), kSpecialGroup, QStringLiteral("11|День фиксации РДЧ"), 1, 1, 28);
    AddLimit(p, QStringLiteral("13|Лимит мощности по A+ (кВт)"), 21474);
    AddTariffProperties();
    // Added without asking WithoutSchedule; the codes of this class, 164 and 165, are not in that
    // set.
    AddTimePlanProperty(QStringLiteral("timeplan"), QStringLiteral("Опрос по расписанию"), kCommonGroup);
    AddIPProperties();
    AddSealResetPermission();
}

void RegisterMeterClasses()
{
    // A new meter type needs its code in a row here, and also in WithoutSchedule if it must not
    // offer a schedule. Each code stands in one row only, so that a code leads to one class.
    const struct
    {
        const TV730ClassInfo& info;
        std::initializer_list<int> codes;
    } rows[] = {
        {TV730SimpleMeter::StaticClass(), {}},
        {TV730TrasformatorMeter::StaticClass(), {}},
        {TV730SimpleMeterWithPswd::StaticClass(), {}},
        {TV730TrasformatorMeterWithPswd::StaticClass(), {143}},
        {TV730TrasformatorMeterWithPswdMode::StaticClass(), {123}},
        {TV730SimpleMeterWithPswdTariff::StaticClass(), {}},
        {TV730TrasformatorMeterWithPswdTariff::StaticClass(), {}},
        {TV730SimpleMeterWithPswdTariffLimit::StaticClass(), {}},
        {TV730TrasformatorMeterWithPswdTariffLimit::StaticClass(), {35, 44, 46, 142, 190}},
        {TV730Meter2018::StaticClass(), {}},
        {TV730ENIP2Meter::StaticClass(), {122}},
        {TV730ST10006Meter::StaticClass(), {131}},
        {TV730AS300Meter::StaticClass(), {144}},
        {TV730ST20009Meter::StaticClass(), {130}},
        {TV730MirC05Meter::StaticClass(), {193}},
        {TV730MirC04Meter::StaticClass(), {192}},
        {TV730MirC07Meter::StaticClass(), {194}},
        {TV730SPODES3Meter::StaticClass(), {219}},
        {TV730SPODES1Meter::StaticClass(), {237}},
        {TV730CE308DLPMeter::StaticClass(), {231}},
        {TV730Milur107Meter::StaticClass(), {232}},
        {TV730Milur307Meter::StaticClass(), {233}},
        {TV730NevaMT3xxMeter::StaticClass(), {234, 235, 236}},
        {TV730ProtonMeter::StaticClass(), {42}},
        {TV730Mercury20xMeter::StaticClass(), {101, 126}},
        {TV730Mercury23xMeter::StaticClass(), {24, 127}},
        {TV730Mercury208SprintMeter::StaticClass(), {212}},
        {TV730Mercury238SprintMeter::StaticClass(), {213}},
        {TV730NZIFSimpleMeter::StaticClass(), {33, 37, 52, 106, 134, 135, 139, 148, 149}},
        {TV730MAYAK103ARTMeter::StaticClass(), {145}},
        {TV730SEB1TM03Meter::StaticClass(), {239}},
        {TV730NZIFTrasformatorMeter::StaticClass(),
         {13, 27, 28, 51, 82, 83, 84, 85, 86, 140, 150, 238, 254, 255, 256, 257}},
        {TV730MAYAK302ARTMeter::StaticClass(), {146}},
        {TV730LETrasformatorMeter::StaticClass(), {196}},
        {TV730CE102Meter::StaticClass(), {102}},
        {TV730CE208Meter::StaticClass(), {186}},
        {TV730CE208SMPMeter::StaticClass(), {191}},
        {TV730CE208IECMeter::StaticClass(), {253}},
        {TV730A1800Meter::StaticClass(), {41}},
        {TV730A1140Meter::StaticClass(), {188}},
        {TV730A1700Meter::StaticClass(), {16}},
        {TV730SatecBFM136Submeter::StaticClass(), {242, 243}},
        {TV730EC27261Meter::StaticClass(), {220}},
        {TV730EC2726A1Meter::StaticClass(), {224}},
        {TV730EC2727A3Meter::StaticClass(), {225}},
        {TV730RIMMeter::StaticClass(), {153, 158, 159, 160, 161, 162}},
        {TV730MirtekMeter::StaticClass(), {164, 165}},
    };
    // An empty code list skips the inner loop, so such a class is registered by name alone; this
    // is how most of the shared levels are entered. The row with 242 and 243 adds two codes and
    // then registers its class once.
    for (const auto& row : rows) {
        for (int code : row.codes)
            DeviceNodeClasses->Add(code, row.info);
        RegisterV730Class(row.info);
    }
}
