/*
 * Builds the property set of each modem pool type and keeps the controller's start entries in step
 * with the pool list. RegisterPlcIIClasses ties type codes to classes. When a pool is made, its
 * OnCreate first runs the base one, which adds "interlock", and then adds the type's own
 * properties through shared helpers such as AddLink and AddMemo. The list marks its start entries
 * stale on each addition or deletion. Save writes the pools first and only then calls
 * SyncStartEntries, which compares the entries with the pools and clears the mark.
 */
#include "V730PlcII.h"

#include "Globalv.h"
#include "ProgramSettings.h"
#include "V730BlobProperties.h"
#include "V730ChoiceLists.h"
#include "V730ClassRegistry.h"
#include "V730DeviceProperties.h"
#include "V730Info.h"
#include "V730ModelText.h"
#include "V730PasswordProperties.h"
#include "V730PlcProperties.h"
#include "V730ScalarProperties.h"
#include "V730UsersProcesses.h"

#include <QSet>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// Kept as a double because it serves as a bound of a float property; 2147483647 is exact in a
// double.
constexpr double kMaxInt = std::numeric_limits<int>::max();

const QString kCommonGroup = QStringLiteral("01|Общие");
// A different string from kCommonGroup, without the sort prefix. A property must be given the
// right one of the two, since they do not compare equal.
const QString kPlainCommonGroup = QStringLiteral("Общие");
// The prefix and a pool's Id together are compared with the branch of existing start entries. If
// it changed, entries already on the controller would no longer match, and SyncStartEntries would
// replace them all.
const QString kBranchPrefix = QStringLiteral("/plc/cfg/");
const QString kBranchOption = QStringLiteral("--branch");
const QString kInterlock = QStringLiteral("interlock");

// A caption or group with its two-digit sort prefix ("04|Порт").
QString sorted(int order, const QString& text)
{
    // The zero padding makes plain text order agree with number order: "02|" sorts before "10|",
    // where "2|" would not. The text is appended after arg() has run, so a percent sign in it is
    // never taken for a place marker.
    return QStringLiteral("%1|").arg(order, 2, 10, QLatin1Char('0')) + text;
}

// The one source of these group names, so that properties made in separate calls for the same k,
// such as an address and its port, land in the same group.
QString concentratorGroup(int k)
{
    return QStringLiteral("Концентратор ") + QString::number(k);
}

} // namespace

// ---- TV730CustomPlcII --------------------------------------------------------

TV730PlcIIModel* TV730CustomPlcII::GetModel() const
{
    // Gives null both for a pool without a model and for a model of another class, so callers have
    // to check the result.
    return dynamic_cast<TV730PlcIIModel*>(Model());
}

TV730TypedDynListNode* TV730CustomPlcII::SetModel(TV730PlcIIModel* model)
{
    // The call must stay qualified: this overload hides the base one, and a bare SetModel(model)
    // would call itself without end.
    return TV730TypedDynListNode::SetModel(model);
}

QString TV730CustomPlcII::GetCaption() const
{
    return QStringLiteral("конфигурации модемного пула: ") + Description();
}

bool TV730CustomPlcII::StoreToIniFile(TV730IniFile& ini)
{
    // Only the two kinds of property that name controller files take the Id; the rest are passed
    // over. This has to come before the base call below, which writes the properties out.
    TV730PropertyList& p = Properties();
    for (int i = 0; i < p.GetCount(); ++i) {
        if (auto* file = dynamic_cast<TV730FileProperty*>(p.GetItem(i)))
            file->AssignNodeId(Id());
        else if (auto* topology = dynamic_cast<TV730PlcTopologyProperty*>(p.GetItem(i)))
            topology->AssignNodeId(Id());
    }
    return TV730TypedDynListNode::StoreToIniFile(ini);
}

void TV730CustomPlcII::OnCreate()
{
    // The pool types whose programs by default keep the pool's channels to
    // themselves.
    static const QSet<int> interlocked = {1, 4, 6, 11, 15, 16, 18};
    // A pool without a model gets "off". With one, the type code decides: type 4 starts with the
    // interlock on, type 7 with it off. Some subclasses then override this through FixInterlock.
    const bool on = Model() && interlocked.contains(Model()->TypeCode());
    // The property is made whatever ExclusiveMode says, and only its visibility depends on the
    // mode. That is why FixInterlock and RemoveInterlock can count on finding it after this method
    // has run.
    Properties()
        .AddNew<TV730BoolProperty>(kInterlock, kCommonGroup, QStringLiteral("09|Блокировать конкурентов за пул"), on)
        ->SetHidden(!ExclusiveMode);
}

// Call it after TV730CustomPlcII::OnCreate, which makes the property, and never after
// RemoveInterlock. If the property is absent, a debug build stops at the assertion and a release
// build returns without doing anything.
void TV730CustomPlcII::FixInterlock(bool on)
{
    auto* interlock = dynamic_cast<TV730BoolProperty*>(Properties().Find(kInterlock));
    Q_ASSERT(interlock);
    if (!interlock)
        return;
    // Changes the declared initial value instead of assigning one, so the type's choice does not
    // count as an edit by the user.
    interlock->SetInitialBoolean(on);
    // Declared, not read: the pool still loads before the value is used.
    interlock->SetHasValue(false);
    // Overrides the visibility that OnCreate took from ExclusiveMode.
    interlock->SetHidden(true);
}

// Goes further than hiding: the pool then has no such property at all, so code that looks up
// "interlock" has to accept that it may be missing. Call it after the base OnCreate, or there is
// nothing to delete yet.
void TV730CustomPlcII::RemoveInterlock()
{
    Properties().DeleteByName(kInterlock);
}

TV730CustomProperty* TV730CustomPlcII::AddLink(const QString& name, const QString& caption, const QString& group,
                                               bool required, TV730ValueList* choices)
{
    // Mind the argument order: this helper takes name, caption, group, while AddNew takes name,
    // group, caption. All three are strings, so a swap would compile and put the caption in place
    // of the group.
    TV730CustomProperty* link = Properties().AddNew<TV730LinkProperty>(name, group, caption, choices, QString());
    link->SetRequired(required);
    return link;
}

TV730CustomProperty* TV730CustomPlcII::AddLink(const QString& name, const QString& caption, const QString& group,
                                               bool required)
{
    // Offers the root's links as choices. A pool that may also refer to other pools passes its own
    // list to the other overload, as TV730PoolReserv does.
    return AddLink(name, caption, group, required, RootChoices(TV730RootChoice::Links));
}

void TV730CustomPlcII::AddMemo(const QString& name, const QString& caption, const QString& group,
                               const QString& hint)
{
    Properties().AddNew<TV730MemoProperty>(Root(), name, group, caption, hint);
}

void TV730CustomPlcII::AddRouterVersion(const QString& group)
{
    Properties()
        .AddNew<TV730StringProperty>(QStringLiteral("TypeDescription"), group,
                                     QStringLiteral("Версия маршрутизатора"), nullptr, QString())
        ->SetReadOnly(true);
}

void TV730CustomPlcII::AddReceiveTimeout(const QString& caption, const QString& group, double initialValue)
{
    // The property name is fixed, so a pool should call this once. The initial value is the
    // caller's, 50 or 90 here, and must not lie below the lower bound of 3.
    Properties().AddNew<TV730FloatProperty>(QStringLiteral("rxtimeout"), group, caption, initialValue, 3, kMaxInt,
                                            nullptr);
}

// ---- Pool classes ------------------------------------------------------------

void TV730ModemPlcII::OnCreate()
{
    TV730CustomPlcII::OnCreate();
    // Needs one entry for each k of the loop below, which reads addresses[k - 1].
    const char* const addresses[] = {"1277", "3002", "3003"};
    for (int k = 1; k <= 3; ++k) {
        // Address and port take turns in the sort order. For k = 2 the group gets
        // "plcbaseaddress2" with the caption "03|Адрес" and the initial value 3002, then
        // "linkname2" with "04|Порт".
        const QString group = concentratorGroup(k);
        Properties().AddNew<TV730EmptyStringProperty>(QStringLiteral("plcbaseaddress%1").arg(k), group,
                                                      sorted(2 * k - 1, QStringLiteral("Адрес")),
                                                      nullptr, QString::fromLatin1(addresses[k - 1]));
        AddLink(QStringLiteral("linkname%1").arg(k), sorted(2 * k, QStringLiteral("Порт")), group, true);
    }
}

void TV730RIMPlcII::OnCreate()
{
    TV730CustomPlcII::OnCreate();
    Properties().AddNew<TV730IntegerProperty>(QStringLiteral("address"), kCommonGroup, QStringLiteral("01|Адрес"), 0,
                                              0, 16777215, nullptr);
    // Only the first port has to be filled in; the second and third are optional concentrators.
    // The captions run 02, 04, 06, the same numbers the ports have in TV730ModemPlcII.
    for (int k = 1; k <= 3; ++k) {
        AddLink(QStringLiteral("linkname%1").arg(k), sorted(2 * k, QStringLiteral("Порт")),
                concentratorGroup(k), k == 1);
    }
    // Without a root or its info the folder part is empty, and the patterns below start at their
    // relative part, such as "plc/rim%s.xml".
    TV730Info* info = Root() ? Root()->GetInfo() : nullptr;
    addTopology(QStringLiteral("xmlfile"), QStringLiteral("02|Топология сети"),
                (info ? info->GetConfiguration() : QString()) + QStringLiteral("plc/rim%s.xml"));
    // This pattern starts from the folder of GetCommand(), while the topology above starts from
    // that of GetConfiguration(), so the two files are not siblings.
    addTopology(QStringLiteral("selfxmlfile"), QStringLiteral("03|Состояние сети"),
                (info ? info->GetCommand() : QString()) + QStringLiteral("RaRaV/rim%s.xml"));
    // Get returns a reference, so the property must already exist; the addTopology call just above
    // has made it.
    Properties().Get(QStringLiteral("selfxmlfile")).SetReadOnly(true);
    addMapFile(QStringLiteral("sgpfile"), QStringLiteral("04|Файл объектов карты"), QStringLiteral("rim%s.sgp"));
    addMapFile(QStringLiteral("jpgfile"), QStringLiteral("05|Файл изображения карты"), QStringLiteral("rim%s.jpg"));
}

QString TV730RIMPlcII::defaultFile(const QString& pattern) const
{
    // Given as the declared text, so that naming the files of a pool made
    // with its Id is no change of the user's (nor journalled as one).
    QString file;
    // With Id 2, "plc/rim%s.xml" becomes "plc/rim2.xml". When FormatWithId reports failure,
    // whatever it left in the buffer is dropped and the default is empty.
    return FormatWithId(pattern, Id(), file) ? file : QString();
}

void TV730RIMPlcII::addTopology(const QString& name, const QString& caption, const QString& pattern)
{
    auto* topology = Properties().AddNew<TV730PlcTopologyProperty>(Root(), name, kCommonGroup, caption,
                                                                   Section() + Id(), defaultFile(pattern));
    // The pattern is handed over as well as the finished name. A pool that had no Id when it was
    // created has an empty default, and only the pattern lets it get its file name when
    // StoreToIniFile assigns the Id later.
    topology->SetDefaultFormat(pattern);
    topology->AssignNodeId(Id());
}

void TV730RIMPlcII::addMapFile(const QString& name, const QString& caption, const QString& pattern)
{
    TV730Info* info = Root() ? Root()->GetInfo() : nullptr;
    const QString format = (info ? info->GetStorage() : QString()) + QStringLiteral("RaRaV/") + pattern;
    auto* file = Properties().AddNew<TV730FileProperty>(name, kCommonGroup, caption, nullptr, defaultFile(format));
    file->SetHidden(true);
    // As in addTopology, the property keeps the pattern with its folder, so that a later
    // AssignNodeId can still build the name.
    file->SetNameFormat(format);
    file->AssignNodeId(Id());
}

void TV730RfMdmCE831::OnCreate()
{
    TV730CustomPlcII::OnCreate();
    AddLink(QStringLiteral("linkname"), QStringLiteral("02|Порт"), kPlainCommonGroup, true);
    // The class is registered for types 4 and 6 and tells them apart here. The value -1 matches
    // neither, so a pool without a model gets just the port.
    const int type = Model() ? Model()->TypeCode() : -1;
    if (type == 4)
        AddTimePlanProperty(QStringLiteral("timeplan"), QStringLiteral("Опрос по расписанию"), kPlainCommonGroup);
    else if (type == 6)
        AddRouterVersion(kPlainCommonGroup);
}

void TV730MirtekMdm::OnCreate()
{
    TV730CustomPlcII::OnCreate();
    AddMemo(QStringLiteral("retranslators"), QStringLiteral("02|Ретрансляторы"), kCommonGroup,
            QStringLiteral("Добавьте номера ретрансляторов.\r\nКаждый ретранслятор расположите на отдельной "
                           "строчке.\r\nНомера должны быть в диапазоне от 1 до 65535."));
    // Only the first port is required. The captions are numbered 04, 06 and 08, for example 2 * 1
    // + 2 = 4 for k = 1.
    for (int k = 1; k <= 3; ++k) {
        AddLink(QStringLiteral("linkname%1").arg(k), sorted(2 * k + 2, QStringLiteral("Порт")),
                concentratorGroup(k), k == 1);
    }
}

void TV730IncotexSprintMdm::OnCreate()
{
    TV730CustomPlcII::OnCreate();
    AddLink(QStringLiteral("linkname"), QStringLiteral("02|Порт"), kCommonGroup, true);
    AddRouterVersion(kCommonGroup);
    // The initial password comes from the program settings and not from a constant here. The field
    // is required, so it may not be left empty if that setting is.
    Properties()
        .AddNew<TV730PasswordProperty>(QStringLiteral("password"), QStringLiteral("Аутентификация"),
                                       QStringLiteral("Пароль"), ProgramSettings.SprintRouterPassword)
        ->SetRequired(true);
}

void TV730LinkST200Mdm::OnCreate()
{
    TV730CustomPlcII::OnCreate();
    const QString group = QStringLiteral("Основные");
    TV730PropertyList& p = Properties();
    p.AddNew<TV730StringProperty>(QStringLiteral("panid"), group, QStringLiteral("Ключ сети"), nullptr, QString())
        ->SetRequired(true);
    // Zero is the lower bound and there is no upper one; ChannelCodeValues supplies the choices. A
    // new pool starts at code 1.
    p.AddNew<TV730IntegerProperty>(QStringLiteral("channel"), group, QStringLiteral("Код канала"), 1, 0, kNoBound,
                                   ChannelCodeValues)
        ->SetRequired(true);
    AddLink(QStringLiteral("linkname"), QStringLiteral("Порт"), group, true);
    AddReceiveTimeout(QStringLiteral("Таймаут приема, с"), group, 50);
    p.AddNew<TV730IntegerProperty>(QStringLiteral("ModemType"), group, QStringLiteral("01|Тип модема"), 0, 0,
                                   kNoBound, ModemBandValues)
        ->SetRequired(true);
    // Type 12 is not in the base's set, so its interlock was made "off"; this turns it on and
    // hides it from the user.
    FixInterlock(true);
}

void TV730LinkMilurICMdm::OnCreate()
{
    TV730CustomPlcII::OnCreate();
    // Unlike the address of TV730RIMPlcII, this is a float property with no bound at either end,
    // so the declaration sets no range.
    Properties()
        .AddNew<TV730FloatProperty>(QStringLiteral("address1"), kCommonGroup, QStringLiteral("01|Адрес"), 0, kNoBound,
                                    kNoBound, nullptr)
        ->SetRequired(true);
    AddLink(QStringLiteral("linkname1"), QStringLiteral("02|Порт"), kCommonGroup, true);
    AddRouterVersion(kCommonGroup);
    AddTimePlanProperty(QStringLiteral("timeplan"), QStringLiteral("Опрос по расписанию"), kPlainCommonGroup);
    RemoveInterlock();
}

void TV730LinkST200F3Mdm::OnCreate()
{
    TV730CustomPlcII::OnCreate();
    // The name carries a 1 although there is a single link, as in TV730LinkMilurICMdm and
    // TV730PoolTPPMdm. Other one-port pools use plain "linkname", so code that looks for the port
    // by name has to know both.
    AddLink(QStringLiteral("linkname1"), QStringLiteral("01|Порт"), kCommonGroup, true);
    AddMemo(QStringLiteral("retranslators"), QStringLiteral("02|Маршруты ретрансляции"), kCommonGroup,
            QStringLiteral("Добавьте маршруты для ретрансляции, каждый на отдельной строчке."));
    AddMemo(QStringLiteral("repeaterdevices"), QStringLiteral("03|Список ретрансляторов"), kCommonGroup,
            QStringLiteral("Добавьте ретрансляторы, каждый на отдельной строчке."));
}

void TV730PoolReserv::OnCreate()
{
    TV730CustomPlcII::OnCreate();
    AddReceiveTimeout(QStringLiteral("Таймаут приема резервных каналов, с"), kCommonGroup, 90);
    // The links, and the pools of the types this pool's type may chain to.
    TV730ValueList* channels = Root() && Model() ? Root()->GetMdmLinkChoices(Model()->Id()) : nullptr;
    for (int k = 1; k <= 5; ++k) {
        AddLink(QStringLiteral("linkname%1").arg(k), sorted(k, QStringLiteral("Канал ") + QString::number(k)),
                QStringLiteral("02|Резервный канал"), k == 1, channels);
    }
    // Type 15 is already on by the base's set. What this adds is that the property stays hidden
    // even in ExclusiveMode, and that it is on for a pool without a model too.
    FixInterlock(true);
}

// Leaves the interlock as the base made it: on for type 16, and open to the user when
// ExclusiveMode is set.
void TV730PoolPrimeMdm::OnCreate()
{
    TV730CustomPlcII::OnCreate();
    AddLink(QStringLiteral("linkname"), QStringLiteral("Порт"), kCommonGroup, true);
    AddReceiveTimeout(QStringLiteral("Таймаут приема, с"), kCommonGroup, 50);
}

void TV730PoolTPPMdm::OnCreate()
{
    TV730CustomPlcII::OnCreate();
    const QString clockGroup = QStringLiteral("02|Время модема координатора");
    const QString networkGroup = QStringLiteral("03|Сеть");
    const QString infoGroup = QStringLiteral("04|Информация о сети (только просмотр)");
    TV730PropertyList& p = Properties();
    AddLink(QStringLiteral("linkname1"), QStringLiteral("02|Порт"), kCommonGroup, true);
    p.AddNew<TV730BoolProperty>(QStringLiteral("correcttime"), clockGroup, QStringLiteral("01|Вести время"), true)
        ->SetRequired(true);
    // The range starts at -1, one below the first hour of the day, so this moment and the next can
    // hold a value that is no hour at all. The initial moments are hours 1 and 15.
    p.AddNew<TV730IntegerMinEmptyProperty>(QStringLiteral("correcth1"), clockGroup,
                                           QStringLiteral("02|Момент 1 (номер часа)"), 1, -1, 23, nullptr)
        ->SetRequired(true);
    p.AddNew<TV730IntegerMinEmptyProperty>(QStringLiteral("correcth2"), clockGroup,
                                           QStringLiteral("03|Момент 2 (номер часа)"), 15, -1, 23, nullptr)
        ->SetRequired(true);
    p.AddNew<TV730StringProperty>(QStringLiteral("NetChannel"), networkGroup, QStringLiteral("01|Канал [11..26]"),
                                  nullptr, QString());
    p.AddNew<TV730IntegerHEXProperty>(QStringLiteral("NetPANID"), networkGroup,
                                      QStringLiteral("02|Ключ сети PAN ID"), 4);
    p.AddNew<TV730BoolProperty>(QStringLiteral("LeaveNetwork"), networkGroup,
                                QStringLiteral("03|Исключать из сети"), true)
        ->SetRequired(true);
    AddTimePlanProperty(QStringLiteral("JoinTimePlan"), QStringLiteral("04|Доступ к сети (расписание Permit Join)"),
                        networkGroup);
    // The upper limit of 1440 minutes is one full day, 24 * 60.
    p.AddNew<TV730IntegerProperty>(QStringLiteral("JoinInterval"), networkGroup,
                                   QStringLiteral("05|Доступ к сети, период команд, минуты"), 1, 1, 1440, nullptr);
    AddMemo(QStringLiteral("retranslators"), QStringLiteral("06|Ретрансляторы"), networkGroup,
            QStringLiteral("Добавьте номера ретрансляторов.\r\nКаждый ретранслятор расположите на отдельной "
                           "строчке."));
    // What the coordinator reports of its network: the controller writes it.
    TV730CustomProperty* const info[] = {
        p.AddNew<TV730StringProperty>(QStringLiteral("InfoMAC"), infoGroup, QStringLiteral("01|EUI координатора"),
                                      nullptr, QString()),
        p.AddNew<TV730StringProperty>(QStringLiteral("InfoChannel"), infoGroup, QStringLiteral("02|Канал"), nullptr,
                                      QString()),
        p.AddNew<TV730IntegerHEXProperty>(QStringLiteral("InfoPANID"), infoGroup,
                                          QStringLiteral("03|Ключ сети PAN ID"), 4),
        p.AddNew<TV730StringProperty>(QStringLiteral("InfoExtPANID"), infoGroup,
                                      QStringLiteral("04|Ключ сети PAN ID расширенный"), nullptr, QString()),
        p.AddNew<TV730StringProperty>(QStringLiteral("InfoPermitJoin"), infoGroup,
                                      QStringLiteral("05|Доступ к сети (Permit Join)"), nullptr, QString()),
    };
    // Walks the array so that no reported property is missed. A new one has to be added to the
    // array as well, or it would be stored with the pool's settings.
    for (TV730CustomProperty* reported : info)
        reported->SetStored(false);
    // Type 17 is off by default already; the call keeps the property out of sight in either mode.
    FixInterlock(false);
}

void TV730ModemCE832::OnCreate()
{
    TV730CustomPlcII::OnCreate();
    // Each modem gets a group of its own: for k = 2 it is "02|Модем 2", holding "linkname2" with
    // the caption "02|Порт". Only the first modem's port is required.
    for (int k = 1; k <= 3; ++k) {
        AddLink(QStringLiteral("linkname%1").arg(k), sorted(k, QStringLiteral("Порт")),
                sorted(k, QStringLiteral("Модем ") + QString::number(k)), k == 1);
    }
    const QString group = QStringLiteral("Настройки порта для группы счетчиков");
    // One row per property, so a further port setting needs only a new row. The table is not
    // static: it takes the value lists afresh on each call.
    const struct
    {
        const char16_t* name;
        const char16_t* caption;
        TV730ValueList* choices;
    } port[] = {
        {u"speed", u"04|Скорость", BaudRateValues},
        {u"databits", u"05|Биты данных", DataBitsValues},
        {u"parity", u"06|Четность", ParityValues},
        {u"stopbits", u"07|Стоповые биты", StopBitsValues},
    };
    // All four properties carry the subsection "linknamegroup", which sets them apart from the
    // pool's own properties such as "linkname1". A new row gets it too.
    for (const auto& setting : port) {
        Properties()
            .AddNew<TV730StringProperty>(QString::fromUtf16(setting.name), group, QString::fromUtf16(setting.caption),
                                         setting.choices, QString())
            ->SetSubSection(QStringLiteral("linknamegroup"));
    }
    RemoveInterlock();
}

void TV730LumorRFPoolMdm::OnCreate()
{
    TV730CustomPlcII::OnCreate();
    TV730PropertyList& p = Properties();
    p.AddNew<TV730LumorRFBandProperty>(QStringLiteral("RFBand"), kCommonGroup, QStringLiteral("01|Тип модема"),
                                       nullptr, QString())
        ->SetReadOnly(true);
    AddLink(QStringLiteral("linkname"), QStringLiteral("02|Порт"), kCommonGroup, true);
    AddReceiveTimeout(QStringLiteral("03|Таймаут приема, с"), kCommonGroup, 50);
    // TV730PoolTPPMdm has a property of the same name made as a hexadecimal one. Code that reads
    // "NetPANID" from a pool of unknown type must not count on a single property class.
    p.AddNew<TV730IntegerProperty>(QStringLiteral("NetPANID"), kCommonGroup, QStringLiteral("04|Ключ сети PAN ID"), 0,
                                   0, 255, nullptr)
        ->SetRequired(true);
    AddMemo(QStringLiteral("manualroutes"), QStringLiteral("05|Маршруты ретрансляции"), kCommonGroup,
            QStringLiteral("Добавьте маршруты для ретрансляции, каждый на отдельной строчке.\r\nКаждый маршрут "
                           "представляет собой список идентификаторов узлов\r\nот базового модема до узла "
                           "назначения, разделённые слешем (/).\r\nПоследним в списке должен быть узел назначения."));
    AddMemo(QStringLiteral("repeaters"), QStringLiteral("06|Список ретрансляторов"), kCommonGroup,
            QStringLiteral("Добавьте ретрансляторы, каждый на отдельной строчке."));
    p.AddNew<TV730IntegerProperty>(QStringLiteral("RSSIThreshold"), kCommonGroup, QStringLiteral("07|Порог RSSI"), 25,
                                   1, 31, nullptr);
    // Made directly as a string property with the root's time plans as choices, where the other
    // scheduled pools call AddTimePlanProperty.
    p.AddNew<TV730StringProperty>(QStringLiteral("timeplan"), kCommonGroup, QStringLiteral("08|Расписание работы"),
                                  RootChoices(TV730RootChoice::TimePlans), QString());
    p.AddNew<TV730BoolProperty>(QStringLiteral("RebootAllowed"), kCommonGroup,
                                QStringLiteral("09|Разрешить перезагрузку"), false)
        ->SetRequired(true);
    // The build numbers run to 2^32 itself, one past the 32-bit range.
    p.AddNew<TV730Integer64Property>(QStringLiteral("UpdateBuild"), kCommonGroup,
                                     QStringLiteral("10|Сборка обновления"), 0, 0, 4294967296.0)
        ->SetHidden(true);
    // Hidden like the build number above: the pool carries both, but the user is not offered them.
    p.AddNew<TV730BoolProperty>(QStringLiteral("UpdateRetranslators"), kCommonGroup,
                                QStringLiteral("11|Разрешить обновлять ПО рестрансляторов"), false)
        ->SetHidden(true);
    auto* version = p.AddNew<TV730LumorRFUpdateStatsProperty>(
        Root(), QStringLiteral("BSSoftwareVersion"), kCommonGroup, QStringLiteral("12|Версия ПО базового модема"),
        QString(), Id());
    // The dashes are declared text, not a value of the pool, so they stand in until a version is
    // known.
    version->SetInitialText(QStringLiteral("---"));
    // Declared, not read: the pool still loads before the value is used.
    version->SetHasValue(false);
    version->SetReadOnly(true);
}

// ---- TV730PlcIIList ------------------------------------------------------------

TV730PlcIIModelList* TV730PlcIIList::GetModels()
{
    return dynamic_cast<TV730PlcIIModelList*>(TV730TypedDynList::GetModels());
}

TV730CustomPlcII* TV730PlcIIList::Add(TV730PlcIIModel* model)
{
    // Goes through the virtual AddNode, so that the stale mark is set in one place whichever way a
    // pool is added. A null result can also mean that the new node is not a pool class.
    return dynamic_cast<TV730CustomPlcII*>(AddNode(model));
}

TV730TypedDynListNode* TV730PlcIIList::AddNode(TV730CustomModel* model)
{
    TV730TypedDynListNode* added = TV730TypedDynList::AddNode(model);
    // A failed addition leaves the mark as it was; it never clears it.
    if (added)
        m_startEntriesStale = true;
    return added;
}

bool TV730PlcIIList::Delete(const QString& reference)
{
    // When the base refuses the deletion, the pools have not changed and neither does the mark.
    if (!TV730TypedDynList::Delete(reference))
        return false;
    m_startEntriesStale = true;
    return true;
}

void TV730PlcIIList::AfterLoad()
{
    TV730TypedDynList::AfterLoad();
    if (!Root())
        return;
    // Has to follow the base call, as the choices are built from the pools just loaded.
    Root()->ChoicesChanged(TV730RootChoice::Plcs);
    // The count itself is not wanted. Asking for it makes the list fill now and not at its next
    // use.
    if (TV730ValueList* pools = Root()->GetChoices(TV730RootChoice::Plcs))
        pools->GetCount();
}

bool TV730PlcIIList::Save()
{
    // If the pools could not be written, the start entries stay untouched, so the controller is
    // not told to start programs for pools that were not saved. The mark stays set for the next
    // Save.
    if (!TV730TypedDynList::Save())
        return false;
    // Its outcome does not affect the result: Save reports on the pools, and a synchronisation
    // that had to give up is tried again on the next Save.
    SyncStartEntries();
    return true;
}

void TV730PlcIIList::SyncStartEntries()
{
    // The mark starts out true, so the first Save of a list compares the entries even if no pool
    // was added or deleted.
    if (!m_startEntriesStale)
        return;
    TV730TypedDynList* subSystems = Root() ? Root()->GetSubSystems() : nullptr;
    // A missing root or subsystem, or one of another class, ends up as null here, and the single
    // check below covers them all. That check returns with the mark still set.
    auto* start = dynamic_cast<TV730StartSubSystem*>(subSystems ? subSystems->FindByName(QStringLiteral("start"))
                                                                : nullptr);
    TV730Info* info = Root() ? Root()->GetInfo() : nullptr;
    if (!start || !info)
        return;
    // Every read comes before the first change, so that a failure leaves the
    // entries as they were.
    const QString userware = info->GetUserware();
    TV730ProcessList* processes = start->GetProcesses();
    TV730PlcIIModelList* models = GetModels();
    // Taken from the models, not from the pools present. An entry whose program has just lost its
    // last pool is therefore still recognised and removed.
    const QStringList programs = models ? models->GetProgramNames() : QStringList();

    // A pool that has no start entry yet. Both fields together identify the entry it needs.
    struct TWanted
    {
        QString Program;
        QString Branch;
    };
    std::vector<TWanted> wanted;
    for (int i = 0; i < GetCount(); ++i) {
        const TV730TypedDynListNode* pool = TV730TypedDynList::GetItem(i);
        const TV730CustomModel* model = pool ? pool->Model() : nullptr;
        // A type without a program needs no entry. A pool with Id 2 asks for the branch
        // "/plc/cfg/2".
        if (model && !model->ProgramName().isEmpty())
            wanted.push_back({model->ProgramName(), kBranchPrefix + pool->Id()});
    }

    // Going backwards keeps the index valid, as a removal only moves entries already visited. It
    // also decides between duplicates: if entries 0 and 3 serve the same pool, 3 stays and 0 goes.
    for (int i = processes->GetCount() - 1; i >= 0; --i) {
        TV730Process* process = processes->GetItem(i);
        // A bare program name has no folder and is never taken for a pool's.
        const QString program =
            FileNameOfPath(VarToStr(process->GetValue(QStringLiteral("Cmd"))).trimmed()).trimmed();
        // Leaves alone any program that no pool model names. The comparison is case-sensitive, and
        // the name was trimmed both before and after its folder was cut off, so stray spaces do
        // not hide a match.
        if (program.isEmpty() || !programs.contains(program))
            continue;
        const QString branch = BranchOfCommandLine(VarToStr(process->GetValue(QStringLiteral("Argv"))));
        // Program and branch must both match. If pool 2 changed to a type with another program,
        // its branch is the same but its old entry is not accepted; it is removed and a new one
        // added below.
        const auto served = std::find_if(wanted.begin(), wanted.end(), [&](const TWanted& w) {
            return w.Program == program && w.Branch == branch;
        });
        // A served pool leaves the list, so a second entry for it finds no match and is removed.
        // Erasing keeps the order of the remaining pools.
        if (served != wanted.end())
            wanted.erase(served);
        else
            processes->Remove(process);
    }
    for (const TWanted& w : wanted)
        processes->AddStartEntry(userware, w.Program, kBranchOption, w.Branch);
    // Cleared only when all entries are done, so an early return or an exception above leaves the
    // work to the next Save.
    m_startEntriesStale = false;
}

QString BuildAgentInstanceName(const QString& programName, const QString& branch)
{
    QString name = branch;
    // The replacement works in place, hence the copy of branch. The leading slash turns into a
    // dash too, which gives the double dash after the program name. Different branches can give
    // one name: "a/b" and "a-b" both end in "a-b".
    name.replace(u'\\', u'-').replace(u'/', u'-');
    return programName + u'-' + name;
}

// The OnCreate methods test some of these codes directly: the interlock set in TV730CustomPlcII
// and types 4 and 6 in TV730RfMdmCE831. A code changed here has to change there too. Codes 2, 5,
// 8, 9 and 10 are not registered.
void RegisterPlcIIClasses()
{
    PlcIINodeClasses->Add(0, TV730CustomPlcII::StaticClass());
    PlcIINodeClasses->Add(1, TV730ModemPlcII::StaticClass());
    PlcIINodeClasses->Add(3, TV730RIMPlcII::StaticClass());
    PlcIINodeClasses->Add(4, TV730RfMdmCE831::StaticClass());
    PlcIINodeClasses->Add(6, TV730RfMdmCE831::StaticClass());
    PlcIINodeClasses->Add(7, TV730MirtekMdm::StaticClass());
    PlcIINodeClasses->Add(11, TV730IncotexSprintMdm::StaticClass());
    PlcIINodeClasses->Add(12, TV730LinkST200Mdm::StaticClass());
    PlcIINodeClasses->Add(13, TV730LinkMilurICMdm::StaticClass());
    PlcIINodeClasses->Add(14, TV730LinkST200F3Mdm::StaticClass());
    PlcIINodeClasses->Add(15, TV730PoolReserv::StaticClass());
    PlcIINodeClasses->Add(16, TV730PoolPrimeMdm::StaticClass());
    PlcIINodeClasses->Add(17, TV730PoolTPPMdm::StaticClass());
    PlcIINodeClasses->Add(18, TV730ModemCE832::StaticClass());
    PlcIINodeClasses->Add(19, TV730LumorRFPoolMdm::StaticClass());
    RegisterV730Class(TV730PlcIIList::StaticClass());
}
