/*
 * Gives the time synchronisation tasks their settings and links the task list to the rest of the
 * model. A task is created from the class registered for its type code, and its OnCreate then
 * fills the property list with keys, captions, defaults and limits. The typed accessors of the
 * tasks and the list delegate to the base classes and narrow the result with dynamic_cast, so an
 * object of another family comes back as null. After a load the list tells the root that the link
 * choices changed, because two of the task kinds refer to links.
 */
#include "V730Sync.h"

#include "Globalv.h"
#include "V730ChoiceLists.h"
#include "V730ClassRegistry.h"
#include "V730PasswordProperties.h"
#include "V730ScalarProperties.h"

#include <limits>

namespace {

// Held as a double for the limit arguments; a double represents 2147483647 exactly, so the limit
// loses nothing.
constexpr double kMaxInt = std::numeric_limits<int>::max();
// The float kind's range of the receiver's time shift.
constexpr double kMaxShift = 3.4e38;
// Seconds in one unit of the shown value: 1.5 h on screen corresponds to 5400 s for the receiver.
constexpr double kSecondsPerHour = 3600;

const QString kSourceGroup = QStringLiteral("Источник точного времени");
const QString kSyncGroup = QStringLiteral("Синхронизация");

} // namespace

TV730SyncModel* TV730CustomSync::GetModel() const
{
    return dynamic_cast<TV730SyncModel*>(Model());
}

TV730TypedDynListNode* TV730CustomSync::SetModel(TV730SyncModel* model)
{
    // Only narrows the argument to a sync model. The task this is called on is replaced, so
    // callers must go on with the returned node.
    return TV730TypedDynListNode::SetModel(model);
}

QString TV730CustomSync::GetCaption() const
{
    return QStringLiteral("конфигурации задачи синхронизации: ") + Description();
}

void TV730NTPSync::OnCreate()
{
    // Adds nothing: the TV730CustomSync version is empty and calls no base, so the chain of
    // OnCreate calls ends there.
    TV730CustomSync::OnCreate();
    const QString serverGroup = QStringLiteral("Сервер точного времени");
    TV730PropertyList& p = Properties();
    p.AddNew<TV730StringProperty>(QStringLiteral("ip"), serverGroup, QStringLiteral("Адрес"), nullptr, QString())
        ->SetRequired(true);
    // 123 is the standard NTP port; the limits are those of a 16-bit port number.
    p.AddNew<TV730IntegerMinEmptyProperty>(QStringLiteral("port"), serverGroup, QStringLiteral("Порт"), 123, 0, 65535,
                                           nullptr)
        ->SetRequired(true);
    p.AddNew<TV730IntegerMinEmptyProperty>(QStringLiteral("period"), kSyncGroup, QStringLiteral("Период, с"), 600, 0,
                                           kMaxInt, nullptr)
        ->SetRequired(true);
}

void TV730NMEASync::OnCreate()
{
    TV730CustomSync::OnCreate();
    TV730PropertyList& p = Properties();
    p.AddNew<TV730LinkProperty>(QStringLiteral("LinkName"), kSourceGroup, QStringLiteral("Порт"),
                                RootChoices(TV730RootChoice::Links), QString())
        ->SetRequired(true);
    // The braces evaluate from left to right, so CountCheckPack is added before TimeDev. Both must
    // have a value even while they are hidden, and their defaults (30 packets, 5 s) supply it.
    for (TV730CustomProperty* expert :
         {p.AddNew<TV730IntegerMinEmptyProperty>(QStringLiteral("CountCheckPack"), kSyncGroup,
                                                 QStringLiteral("Количество анализируемых пакетов"), 30, 0, kMaxInt,
                                                 nullptr),
          p.AddNew<TV730IntegerMinEmptyProperty>(QStringLiteral("TimeDev"), kSyncGroup,
                                                 QStringLiteral("Допустимое отклонение хода часов ИТВ, с"), 5, 0,
                                                 kMaxInt, nullptr)}) {
        expert->SetRequired(true);
        // The mode is looked at when the task is created, not when the property is shown.
        expert->SetHidden(!ExclusiveMode);
    }
    // The default keeps stars for the date and the hour and fixes minutes and seconds at 00.
    p.AddNew<TV730StringProperty>(QStringLiteral("TimeMask"), kSyncGroup,
                                  QStringLiteral("Маска моментов синхронизации"), nullptr,
                                  QStringLiteral("**.**.**** **:00:00"))
        ->SetRequired(true);
    p.AddNew<TV730StringProperty>(QStringLiteral("NameLogFile"), QStringLiteral("Дополнительные"),
                                  QStringLiteral("Имя журнала"), nullptr, QStringLiteral("stdout"))
        ->SetHidden(!ExclusiveMode);
}

void TV730USV2Sync::OnCreate()
{
    TV730CustomSync::OnCreate();
    TV730PropertyList& p = Properties();
    p.AddNew<TV730LinkProperty>(QStringLiteral("LinkName"), kSourceGroup, QStringLiteral("Порт"),
                                RootChoices(TV730RootChoice::Links), QString())
        ->SetRequired(true);
    // Hidden outside the exclusive mode like the expert settings of the NMEA task, but not marked
    // as required.
    p.AddNew<TV730FloatProperty>(QStringLiteral("Points"), kSourceGroup,
                                 QStringLiteral("Количество точек наблюдения, шт."), 30, 20, 100, nullptr)
        ->SetHidden(!ExclusiveMode);
    p.AddNew<TV730FloatProperty>(QStringLiteral("Period"), kSourceGroup, QStringLiteral("Интервал наблюдения, с."),
                                 120, 60, 600, nullptr)
        ->SetHidden(!ExclusiveMode);
    // Shown in hours, the receiver takes seconds.
    p.AddNew<TV730FloatProperty>(QStringLiteral("NewTime"), kSourceGroup, QStringLiteral("Дельта, ч."), 0,
                                 -kMaxShift, kMaxShift, nullptr)
        ->SetScale(kSecondsPerHour);
    // The receiver checks it, so its file holds it as typed.
    p.AddNew<TV730PasswordProperty>(QStringLiteral("password"), QStringLiteral("Аутентификация"),
                                    QStringLiteral("Пароль"), QString())
        ->SetRequired(true);
    p.AddNew<TV730IntegerProperty>(QStringLiteral("SetTimeMode"), kSourceGroup,
                                   QStringLiteral("Режим приёма времени"), 1, 0, 2, USVTimeModeValues);
}

// ---- TV730SyncList -------------------------------------------------------------

TV730CustomSync* TV730SyncList::Add(TV730SyncModel* model)
{
    // Null when the node made for the model is not of a sync class.
    return dynamic_cast<TV730CustomSync*>(AddNode(model));
}

TV730CustomSync* TV730SyncList::GetItem(int index)
{
    return dynamic_cast<TV730CustomSync*>(TV730TypedDynList::GetItem(index));
}

TV730SyncModelList* TV730SyncList::GetModels()
{
    return dynamic_cast<TV730SyncModelList*>(TV730TypedDynList::GetModels());
}

QStringList TV730SyncList::OwnTagPrefixes() const
{
    return {QStringLiteral("sync$")};
}

void TV730SyncList::AfterLoad()
{
    // The base finishes its own work first, so whoever reacts to the changed choices meets a
    // loaded list. A list without a root has nobody to tell.
    TV730AgentTaskList::AfterLoad();
    if (Root())
        Root()->ChoicesChanged(TV730RootChoice::Links);
}

void TV730SyncList::UpdateStartEntries()
{
    RewriteStartEntries(*this, QStringLiteral("/sync/cfg/"), false);
}

void RegisterSyncClasses()
{
    // Code 0 is the common base itself: such a task gets no properties in OnCreate.
    SyncNodeClasses->Add(0, TV730CustomSync::StaticClass());
    SyncNodeClasses->Add(1, TV730NTPSync::StaticClass());
    SyncNodeClasses->Add(2, TV730NMEASync::StaticClass());
    SyncNodeClasses->Add(3, TV730USV2Sync::StaticClass());
    RegisterV730Class(TV730SyncList::StaticClass());
}
