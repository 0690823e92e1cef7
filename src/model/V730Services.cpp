/*
 * Declares the settings of the controller's services as typed properties with keys, defaults and
 * ranges, and ties numeric type codes to the service classes. RegisterServiceClasses fills the
 * shared class table, so it belongs before any list is loaded; the list then hands its file to the
 * loader of its base. An entry's description and enabled flag come through ReadListEntry, while
 * the settings of a kind are laid out in its OnCreate. A new kind therefore needs both a class and
 * a type code here.
 */
#include "V730Services.h"

#include "Globalv.h"
#include "V730BlobProperties.h"
#include "V730ChoiceLists.h"
#include "V730ClassRegistry.h"
#include "V730IniFile.h"
#include "V730ModelHost.h"
#include "V730ScalarProperties.h"
#include "V730SignalMapProperties.h"

#include <limits>

namespace {

// A double holds 2147483647 exactly, so the bound is not rounded past what an int can store.
constexpr double kMaxInt = std::numeric_limits<int>::max();

} // namespace

// ---- TV730CustomSrv ------------------------------------------------------------

TV730SrvModel* TV730CustomSrv::GetModel() const
{
    // The cast gives null both for a missing model and for one of another type, so callers must
    // check the result.
    return dynamic_cast<TV730SrvModel*>(Model());
}

QString TV730CustomSrv::GetCaption() const
{
    // The Russian phrase is in the genitive, to follow a noun in a longer message; keep that case
    // when rewording it.
    return QStringLiteral("конфигурации службы: ") + Description();
}

bool TV730CustomSrv::ReadListEntry(const TV730IniFile& ini, const QString& section)
{
    // An entry without "enabled" counts as enabled, and one without "description" gets an empty
    // text; neither makes the entry fail.
    InitEntry(ini.ReadString(section, QStringLiteral("description"), QString()),
              ini.ReadBool(section, QStringLiteral("enabled"), true));
    return true;
}

// ---- Kinds ---------------------------------------------------------------------

void TV730TimeSynchroSrv::OnCreate()
{
    TV730CustomSrv::OnCreate();
    const QString group = QStringLiteral("Коррекция времени");
    TV730PropertyList& p = Properties();
    p.AddNew<TV730FloatProperty>(QStringLiteral("CFon"), group, QStringLiteral("Коэффициент коррекции, c"), 0,
                                 kNoBound, kNoBound, nullptr);
    p.AddNew<TV730FloatProperty>(QStringLiteral("CFoff"), group,
                                 QStringLiteral("Коэффициент коррекции после включения, c"), 0, kNoBound, kNoBound,
                                 nullptr);
}

void TV730AgCutterSrv::EditFixation(TV730ListEditProperty& property)
{
    // The method is static so that OnCreate can hand its plain address to the "cutterfix"
    // property, which arrives here as the argument.
    ModelHost().Edit(QStringLiteral("TfrmFixByTime"), property, nullptr);
}

void TV730AgCutterSrv::OnCreate()
{
    TV730CustomSrv::OnCreate();
    const QString mainGroup = QStringLiteral("01|Основные");
    const QString extraGroup = QStringLiteral("02|Дополнительные");
    const QString lockGroup = QStringLiteral("03|Аппаратная защита конфигурации");
    const QString lockSection = QStringLiteral("confighwlock");
    TV730PropertyList& p = Properties();
    p.AddNew<TV730IntegerProperty>(QStringLiteral("maxreportcount"), mainGroup,
                                   QStringLiteral("Глубина хранения архивов, дни"), 100, 1, 1280, nullptr);
    p.AddNew<TV730ListEditNoBaseProperty>(Root(), QStringLiteral("cutterfix"), mainGroup,
                                          QStringLiteral("Периодическая фиксация"), QStringLiteral("fix"),
                                          &TV730AgCutterSrv::EditFixation);
    // The pointers of this and the next four properties are kept for the loop below, which sets
    // their visibility together.
    TV730CustomProperty* eventBuffer = p.AddNew<TV730IntegerProperty>(
        QStringLiteral("eventbuffer"), extraGroup, QStringLiteral("Размер буфера"), 100, 1, 1024, nullptr);
    TV730CustomProperty* dumpTimeout = p.AddNew<TV730IntegerProperty>(
        QStringLiteral("dumptimeout"), extraGroup, QStringLiteral("Тайм-аут записи, с"), 60, 1, 600, nullptr);
    TV730CustomProperty* checkTimeout =
        p.AddNew<TV730IntegerProperty>(QStringLiteral("checkfstimeout"), extraGroup,
                                       QStringLiteral("Период проверки файловой системы, с"), 300, 10, kMaxInt, nullptr);
    // The signal kind finds its key below the object section itself.
    TV730CustomProperty* lockSignal =
        p.AddNew<TV730TagChoiceProperty>(Root(), QStringLiteral("tagname"), lockGroup, QStringLiteral("Имя телесигнала"),
                                         QStringLiteral("tagname"), lockSection);
    TV730CustomProperty* lockEnabled =
        p.AddNew<TV730BoolProperty>(QStringLiteral("enabled"), lockGroup, QStringLiteral("Включена"), false);
    // The signal property got this subsection through its constructor; the flag needs it set here.
    // It also keeps this "enabled" apart from the entry's own "enabled" that ReadListEntry reads.
    lockEnabled->SetSubSection(lockSection);
    // ExclusiveMode is read once, at creation: a later change of it does not show or hide these
    // five in a service that already exists. Hidden properties stay in the list, and the archive
    // depth and fixation are not affected.
    for (TV730CustomProperty* property : {eventBuffer, dumpTimeout, checkTimeout, lockSignal, lockEnabled})
        property->SetHidden(!ExclusiveMode);
    AddSealResetProperties();
}

void TV730GPRSConnectService::OnCreate()
{
    TV730CustomSrv::OnCreate();
    const QString mainGroup = QStringLiteral("0|Основные");
    const QString autoGroup = QStringLiteral("Режим Авто");
    TV730PropertyList& p = Properties();
    p.AddNew<TV730IntegerProperty>(QStringLiteral("SlotControlMode"), mainGroup,
                                   QStringLiteral("0|Режим использования слотов"), 0, 0, 3, SimSlotModeValues);
    p.AddNew<TV730ScheduleProperty>(Root(), QStringLiteral("GPRSSchedule"), mainGroup,
                                    QStringLiteral("1|Расписание GPRS"), QString());
    p.AddNew<TV730IntegerProperty>(QStringLiteral("GSMType"), mainGroup, QStringLiteral("Задать тип сети"), 0, 0,
                                   kNoBound, GSMNetworkTypeValues);
    p.AddNew<TV730IntegerProperty>(QStringLiteral("MainSlot"), autoGroup, QStringLiteral("0|Слот основной SIM-карты"),
                                   1, 1, 2, SimSlotValues);
    p.AddNew<TV730IntegerProperty>(QStringLiteral("SlotSwitchActions"), autoGroup,
                                   QStringLiteral("1|Критерий переключения на резервный слот"), 1, 0, 2,
                                   SlotSwitchCriterionValues);
    p.AddNew<TV730IntegerProperty>(QStringLiteral("MainSlotHour"), autoGroup,
                                   QStringLiteral("2|Час переключения с резервного на основной слот"), 2, 0, 23,
                                   nullptr);
    // One key in the section of each slot.
    for (const char* slot : {"1", "2"}) {
        // The number goes into the name, the group and the subsection: "1" gives "_1_UseGPRS" in
        // "slot1", "2" gives "_2_UseGPRS" in "slot2". Both are on by default.
        const QString number = QString::fromUtf8(slot);
        p.AddNew<TV730BoolProperty>(u'_' + number + QStringLiteral("_UseGPRS"),
                                    QStringLiteral("Параметры слота ") + number,
                                    QStringLiteral("0|Использовать GPRS"), true)
            ->SetSubSection(QStringLiteral("slot") + number);
    }
}

// ---- TV730SrvList --------------------------------------------------------------

TV730SrvModelList* TV730SrvList::GetModels()
{
    // The base must be named in the call: a bare GetModels() would find this method again and
    // recurse without end.
    return dynamic_cast<TV730SrvModelList*>(TV730TypedDynList::GetModels());
}

bool TV730SrvList::LoadFromIniFile(TV730IniFile& ini)
{
    // Success is reported whatever the file holds, so a list left empty is not an error.
    LoadEntriesInFileOrder(ini, TV730CustomSrv::StaticClass());
    return true;
}

void RegisterServiceClasses()
{
    SrvNodeClasses->Add(0, TV730CustomSrv::StaticClass());
    SrvNodeClasses->Add(1, TV730EventServerSrv::StaticClass());
    SrvNodeClasses->Add(2, TV730TimeSynchroSrv::StaticClass());
    SrvNodeClasses->Add(3, TV730AgCutterSrv::StaticClass());
    SrvNodeClasses->Add(4, TV730GPRSConnectService::StaticClass());
    // This class descends from the subsystems, not from TV730CustomSrv, so code that casts the
    // entries of the list to TV730CustomSrv gets null for type 5.
    SrvNodeClasses->Add(5, TV730TagEraserSrv::StaticClass());
    RegisterV730Class(TV730SrvList::StaticClass());
}
