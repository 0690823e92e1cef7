/*
 * Builds the property sets of the export task kinds and gives typed access to the list that holds
 * the tasks. Each kind's OnCreate runs its base's first and then appends properties with key,
 * group, caption, default and bounds, so a derived kind can adjust what its base made. The IEC 101
 * and 104 slaves share state with the "control" subsystem: AfterLoad copies the restrictions from
 * the item named by the task's Id, StoreToIniFile copies them back, and the list deletes items
 * whose task keeps none. RegisterExportClasses has to run before type descriptions can make nodes
 * of these classes.
 */
#include "V730Exports.h"

#include "Globalv.h"
#include "ProgramSettings.h"
#include "V730BlobProperties.h"
#include "V730ChoiceLists.h"
#include "V730ClassRegistry.h"
#include "V730ControlSubSystems.h"
#include "V730MapProperties.h"
#include "V730PasswordProperties.h"
#include "V730ScalarProperties.h"
#include "V730SignalMapProperties.h"

#include <limits>

namespace {

// A double, so that one constant serves as upper bound for integer and float properties alike;
// 2147483647 is held exactly.
constexpr double kMaxInt = std::numeric_limits<int>::max();
// "TimeBrLk" is shown in seconds and kept in milliseconds.
constexpr double kMillisecondsPerSecond = 1000;

// The group texts are shared by the kinds below, so a change here moves the properties of all of
// them together.
const QString kMainGroup = QStringLiteral("Основные");
const QString kExtraGroup = QStringLiteral("Дополнительные");
const QString kGprsCaption = QStringLiteral("Работать при наличии GPRS-соединения");

// Gives null for a null root, for a root without subsystems and for a "control" entry of another
// class, so callers have one result to test instead of three cases.
TV730ControlExportSubSystem* controlSubSystem(IV730ConfigRoot* root)
{
    TV730TypedDynList* subsystems = root ? root->GetSubSystems() : nullptr;
    return subsystems ? dynamic_cast<TV730ControlExportSubSystem*>(subsystems->FindByName(QStringLiteral("control")))
                      : nullptr;
}

} // namespace

// ---- TV730CustomExport ---------------------------------------------------------

TV730ExportModel* TV730CustomExport::GetModel() const
{
    return dynamic_cast<TV730ExportModel*>(Model());
}

TV730TypedDynListNode* TV730CustomExport::SetModel(TV730ExportModel* model)
{
    // The qualified name is needed: this method hides the base's, and a plain call would recurse.
    // The narrower parameter admits export descriptions only.
    return TV730TypedDynListNode::SetModel(model);
}

QString TV730CustomExport::GetCaption() const
{
    return QStringLiteral("конфигурации задачи экспорта: ") + Description();
}

// For kinds with a single port. The key stays "linkname" whatever the caption; the converter needs
// two ports and so adds its own two keys instead.
void TV730CustomExport::AddLinkProperty(const QString& caption)
{
    Properties()
        .AddNew<TV730LinkProperty>(QStringLiteral("linkname"), kMainGroup, caption,
                                   RootChoices(TV730RootChoice::Links), QString())
        ->SetRequired(true);
}

// ---- Kinds ---------------------------------------------------------------------

void TV730ConverterExport::OnCreate()
{
    // The base's OnCreate is empty, but each kind calls it first, so a property added there would
    // reach them all, ahead of their own.
    TV730CustomExport::OnCreate();
    TV730PropertyList& p = Properties();
    // Both ends of the conversion are links of the same root and both are required.
    p.AddNew<TV730LinkProperty>(QStringLiteral("linkname1"), kMainGroup, QStringLiteral("1|Порт"),
                                RootChoices(TV730RootChoice::Links), QString())
        ->SetRequired(true);
    p.AddNew<TV730LinkProperty>(QStringLiteral("linkname2"), kMainGroup, QStringLiteral("2|Связанный порт"),
                                RootChoices(TV730RootChoice::Links), QString())
        ->SetRequired(true);
    p.AddNew<TV730IntegerProperty>(QStringLiteral("ResetTimeout"), kExtraGroup,
                                   QStringLiteral("Тайм-аут удержания канала, с"), 10, 0, kMaxInt, nullptr);
    p.AddNew<TV730GPRSTagProperty>(QStringLiteral("SpecialTagName"), kExtraGroup, kGprsCaption, false);
    // The group text ends in the caption of "linkname2": these settings concern the second port,
    // not the first.
    AddSerialProperties(QStringLiteral("slave"), QStringLiteral("яSlavePort|Связанный порт"));
}

void TV730ModbusSlaveExport::OnCreate()
{
    TV730CustomExport::OnCreate();
    TV730PropertyList& p = Properties();
    AddLinkProperty(QStringLiteral("01|Порт"));
    p.AddNew<TV730StringProperty>(QStringLiteral("mode"), kMainGroup, QStringLiteral("02|Протокол"),
                                  ModbusSlaveModeValues, QStringLiteral("rtu"))
        ->SetRequired(true);
    // Outside ExclusiveMode the property is hidden but still made, with its default true, so the
    // property set is the same in both modes. The mode is read here, while the task is made.
    p.AddNew<TV730BoolProperty>(QStringLiteral("auth"), kMainGroup, QStringLiteral("03|Требовать аутентификацию"), true)
        ->SetHidden(!ExclusiveMode);
    p.AddNew<TV730BoolProperty>(QStringLiteral("fastdetectpacket"), kMainGroup,
                                QStringLiteral("04|Выделение пакета по формату"), true);
    p.AddNew<TV730IntegerMinEmptyProperty>(QStringLiteral("netaddress"), kMainGroup,
                                           QStringLiteral("05|Адрес устройства"), 0, 0, 250, nullptr);
    // The last argument is the key of the map property added next; the two texts have to be
    // changed together.
    p.AddNew<TV730ExportProperty>(QStringLiteral("ExportLocation"), kMainGroup,
                                  QStringLiteral("06|Настройка модбас карты"), RootChoices(TV730RootChoice::Exports),
                                  QString(), QStringLiteral("ModbusMap"));
    p.AddNew<TV730ModBusSlaveMapProperty>(Root(), QStringLiteral("ModbusMap"), kMainGroup,
                                          QStringLiteral("07|Параметры модбас карты"), QString());
    // The registers of the clock and the contacts; the key drops the "__".
    const struct
    {
        // UTF-16 literals, as the table is turned into QStrings by fromUtf16 and the captions are
        // Cyrillic.
        const char16_t* name;
        const char16_t* caption;
        // The trailing underscore avoids the reserved word "register". The default starts 0, 4, 8
        // and 10 leave 4, 4 and 2 registers before the next entry, so a new default must not fall
        // inside one of these spans.
        int register_;
    } registers[] = {
        {u"__1", u"1|Текущие дата и время", 0},
        {u"__2", u"2|Текущие дата и время без проверки", 4},
        {u"__3", u"3|Плавная коррекция", 8},
        {u"__4", u"4|Текущее состояние контактов", 10},
    };
    for (const auto& r : registers) {
        // The lower bound -1 lies one below the first register, 0, so a value outside the register
        // range can be entered for an entry. All four are hidden in either mode.
        p.AddNew<TV730IntegerMinEmptyProperty>(QString::fromUtf16(r.name), QStringLiteral("Распределение регистров"),
                                               QString::fromUtf16(r.caption), r.register_, -1, kMaxInt, nullptr)
            ->SetHidden(true);
    }
}

// Adds the settings each IEC 101 task has, then the restrictions if there is a place to keep them.
// The IEC 104 slave runs this too, so a property added here appears in both kinds.
void TV730IEC101Export::OnCreate()
{
    TV730CustomExport::OnCreate();
    TV730PropertyList& p = Properties();
    AddLinkProperty(QStringLiteral("01|Порт"));
    // 65535 is the largest address that fits in two bytes.
    p.AddNew<TV730IntegerProperty>(QStringLiteral("DevNum"), kMainGroup, QStringLiteral("02|Адрес ASDU"), 1, 0, 65535,
                                   nullptr);
    // Refers by key to "Config", the map property added right after it.
    p.AddNew<TV730ExportProperty>(QStringLiteral("SettingsTag"), kMainGroup,
                                  QStringLiteral("05|Внешние настройки тегов"), RootChoices(TV730RootChoice::Exports),
                                  QString(), QStringLiteral("Config"));
    p.AddNew<TV730IECDataProperty>(Root(), QStringLiteral("Config"), kMainGroup, QStringLiteral("04|Конфигурация"),
                                   QString());
    // Without bounds on either side, since an offset may be negative as well as positive.
    p.AddNew<TV730IntegerProperty>(QStringLiteral("TimeOffset"), kExtraGroup, QStringLiteral("0|Смещение времени, с"),
                                   0, kNoBound, kNoBound, nullptr);
    p.AddNew<TV730IntegerProperty>(QStringLiteral("PackTout"), kExtraGroup,
                                   QStringLiteral("01|Тайм-аут очередного байта пакета, мс"), 100, 1, kMaxInt, nullptr);
    // A float, because the default 0.001 is a fraction; the discrete signals' counterpart below is
    // an integer limited to 0 and 1.
    p.AddNew<TV730FloatProperty>(QStringLiteral("defAperturaDelta"), kExtraGroup,
                                 QStringLiteral("03|Апертура ТИ по умолчанию"), 0.001, 0, kMaxInt, nullptr);
    p.AddNew<TV730IntegerProperty>(QStringLiteral("defAperturaDeltaTS"), kExtraGroup,
                                   QStringLiteral("04|Апертура ТС по умолчанию"), 1, 0, 1, ApertureValues)
        ->SetHidden(true);
    p.AddNew<TV730BoolProperty>(QStringLiteral("flagUseTiQ"), kExtraGroup, QStringLiteral("05|Спорадические ТИ"), true);
    // Both buffers need room for at least one entry and are capped at 10000.
    p.AddNew<TV730IntegerProperty>(QStringLiteral("MaxQueTc"), kExtraGroup, QStringLiteral("06|Размер буфера ТС"), 1000,
                                   1, 10000, nullptr);
    p.AddNew<TV730IntegerProperty>(QStringLiteral("MaxQueTi"), kExtraGroup, QStringLiteral("07|Размер буфера ТИ"), 1000,
                                   1, 10000, nullptr);
    p.AddNew<TV730IntegerProperty>(QStringLiteral("TimeGenQuest"), kExtraGroup,
                                   QStringLiteral("08|Период генерации общего опроса, с"), 0, 0, kMaxInt, nullptr);
    p.AddNew<TV730IntegerProperty>(QStringLiteral("CotGenQuest"), kExtraGroup,
                                   QStringLiteral("09|Причина генерации общего опроса"), 20, 0, 47, GenQuestCauseValues);
    // The bounds admit 104, 105 and 106; a choice added to TimeSetMethodValues outside them needs
    // wider bounds here.
    p.AddNew<TV730IntegerProperty>(QStringLiteral("TypeSetTimer"), kExtraGroup,
                                   QStringLiteral("10|Способ корекции времени"), 106, 104, 106, TimeSetMethodValues);
    p.AddNew<TV730FloatProperty>(QStringLiteral("ActivationDelay"), kExtraGroup,
                                 QStringLiteral("11|Тайм аут запросов, с"), 0.2, 0, kMaxInt, nullptr);
    p.AddNew<TV730IntegerProperty>(QStringLiteral("StatusIV"), kExtraGroup, QStringLiteral("12|Статус информации, IV"),
                                   0, 0, 1, StatusIVValues);
    // The scale turns a shown 15 into a kept 15000. The default and the lower bound 1 are written
    // in shown seconds. The group text equals timeoutGroup of the IEC 104 slave, which puts this
    // time-out beside t0, t2 and t3 there.
    p.AddNew<TV730FloatProperty>(QStringLiteral("TimeBrLk"), QStringLiteral("02|Тайм-ауты"),
                                 QStringLiteral("02|t1(Ожидание квитанции, c)"), 15, 1, kMaxInt, nullptr)
        ->SetScale(kMillisecondsPerSecond);
    // Leaves only this method: the IEC 104 slave's OnCreate goes on after it. A property that
    // every task needs must be added above this line, or it is missing in configurations without
    // the subsystem.
    if (!ControlSubSystem())
        return;
    // Both permissions default to false, so a task with no item yet starts with remote control and
    // time setting disallowed.
    AddRestriction(p.AddNew<TV730BoolProperty>(QStringLiteral("EnableControl"), QStringLiteral("Ограничения"),
                                               QStringLiteral("Разрешить управление ТУ"), false));
    AddRestriction(p.AddNew<TV730BoolProperty>(QStringLiteral("EnableTime"), QStringLiteral("Ограничения"),
                                               QStringLiteral("Разрешить синхронизацию времени"), false));
}

// Looked up anew at each call, not cached, so loading and storing use the subsystem the root has
// at that moment.
TV730ControlExportSubSystem* TV730IEC101Export::ControlSubSystem() const
{
    return controlSubSystem(Root());
}

// Marks the property as external. That mark is what the loops in AfterLoad and StoreToIniFile
// select by; a restriction added without this call would be passed over by both. The group is
// given earlier, in AddNew.
void TV730IEC101Export::AddRestriction(TV730CustomProperty* property)
{
    property->SetSubSection(QStringLiteral("Control"));
    property->SetExternal(true);
}

void TV730IEC101Export::AfterLoad()
{
    TV730CustomExport::AfterLoad();
    TV730ControlExportSubSystem* control = ControlSubSystem();
    // A task without an Id has no item to look up. Without subsystem, Id or item the restrictions
    // keep the values they already have.
    TV730ControlExportItem* item = control && !Id().isEmpty() ? control->FindItem(Id()) : nullptr;
    if (!item)
        return;
    TV730PropertyList& own = Properties();
    for (int i = 0; i < own.GetCount(); ++i) {
        TV730CustomProperty* property = own.GetItem(i);
        if (!property->External())
            continue;
        // Matched by name. A restriction the item does not know keeps its value, so a key has to
        // be spelled alike in the task and in the item. For an IEC 104 task this also brings in
        // "IPFilter".
        if (const TV730CustomProperty* kept = item->FindProperty(property->Name()))
            property->SetInitialValue(kept->GetValue());
    }
}

// Copies in the opposite direction to AfterLoad. The item is changed in memory only; nothing of
// the restrictions is written to ini here.
bool TV730IEC101Export::StoreToIniFile(TV730IniFile& ini)
{
    // The own file comes first: when it fails, the item stays as it was and does not run ahead of
    // the task.
    if (!TV730CustomExport::StoreToIniFile(ini))
        return false;
    TV730ControlExportSubSystem* control = ControlSubSystem();
    // Nowhere to keep restrictions counts as success, since the task's own file is already done.
    if (!control || Id().isEmpty())
        return true;
    // The first store of a task makes its item; later ones reuse it. For a task with Id 7 and
    // "EnableControl" switched on, item 7 is found or made, its "EnableControl" becomes true, and
    // the next AfterLoad reads true back.
    TV730ControlExportItem* item = control->FindItem(Id());
    if (!item)
        item = control->AddItem(Id());
    if (!item)
        return true;
    const TV730PropertyList& own = Properties();
    for (int i = 0; i < own.GetCount(); ++i) {
        const TV730CustomProperty* property = own.GetItem(i);
        // The task's ordinary properties were handled by the base call above and must not reach
        // the item.
        if (!property->External())
            continue;
        if (TV730CustomProperty* kept = item->FindProperty(property->Name()))
            kept->SetValue(property->GetValue());
    }
    return true;
}

void TV730IEC104Export::OnCreate()
{
    // Has to come first: it makes "TimeBrLk", which is fetched by name further down, and the
    // restrictions common to both slaves.
    TV730IEC101Export::OnCreate();
    TV730PropertyList& p = Properties();
    const QString windowGroup = QStringLiteral("01|Размер окна");
    const QString timeoutGroup = QStringLiteral("02|Тайм-ауты");
    // By its caption, true means the buffer is kept when the connection breaks; false, the
    // default, means it is cleared.
    p.AddNew<TV730BoolProperty>(QStringLiteral("FlaClearBuf"), kExtraGroup,
                                QStringLiteral("Не очищать буфер при разрыве соединения"), false);
    // 32767 is the largest 15-bit number, the size of the protocol's sequence numbers. The
    // defaults fit the usual advice that w be at most two thirds of k: 12 * 2 / 3 = 8.
    p.AddNew<TV730IntegerProperty>(QStringLiteral("par_k"), windowGroup, QStringLiteral("01|k"), 12, 1, 32767, nullptr);
    p.AddNew<TV730IntegerProperty>(QStringLiteral("par_w"), windowGroup, QStringLiteral("02|w"), 8, 1, 32767, nullptr);
    p.AddNew<TV730FloatProperty>(QStringLiteral("par_t0"), timeoutGroup, QStringLiteral("01|t0, с"), 30, 1, kMaxInt,
                                 nullptr);
    // The default 10 is below t1's 15, as an acknowledgement has to leave before the other side
    // stops waiting for it. These time-outs have no scale, unlike t1.
    p.AddNew<TV730FloatProperty>(QStringLiteral("par_t2"), timeoutGroup, QStringLiteral("03|t2, с"), 10, 1, kMaxInt,
                                 nullptr);
    p.AddNew<TV730FloatProperty>(QStringLiteral("par_t3"), timeoutGroup, QStringLiteral("04|t3, с"), 20, 1, kMaxInt,
                                 nullptr);
    // t1 is the inherited property under a shorter caption, not a second one, so it keeps its key,
    // its bounds and its scale of 1000.
    p.Get(QStringLiteral("TimeBrLk")).SetCaption(QStringLiteral("01|t1, с"));
    // The same condition as in the base, so the three restrictions exist together or not at all.
    // AddRestriction is enough to have "IPFilter" loaded and stored by the inherited methods; no
    // override is needed here.
    if (ControlSubSystem()) {
        AddRestriction(p.AddNew<TV730IPFilterProperty>(Root(), QStringLiteral("IPFilter"),
                                                       QStringLiteral("Ограничения"),
                                                       QStringLiteral("Фильтр по IP-адресу"), QString()));
    }
}

// The one kind besides the plain base that names no port: it works through mail accounts, and at
// least the accounts, sender, "toList" and schedule are required.
void TV730SendMailExport::OnCreate()
{
    TV730CustomExport::OnCreate();
    TV730PropertyList& p = Properties();
    const QString attachGroup = QStringLiteral("Вложения");
    p.AddNew<TV730AccountListProperty>(Root(), QStringLiteral("mbox"), kMainGroup, QStringLiteral("00|Учётные записи"),
                                       QString())
        ->SetRequired(true);
    p.AddNew<TV730StringProperty>(QStringLiteral("MailFrom"), kMainGroup, QStringLiteral("01|Отправитель"), nullptr,
                                  QString())
        ->SetRequired(true);
    // The three address lists differ only in key, caption and whether they are required; separator
    // and class are common, so a further list is one more row.
    const struct
    {
        const char16_t* name;
        const char16_t* caption;
        bool required;
    } lists[] = {
        {u"toList", u"02|Кому:", true},
        {u"ccList", u"03|Копия:", false},
        {u"bccList", u"04|Скрытая копия:", false},
    };
    for (const auto& l : lists) {
        auto* addresses = p.AddNew<TV730MailListProperty>(Root(), QString::fromUtf16(l.name), kMainGroup,
                                                          QString::fromUtf16(l.caption), QString());
        addresses->SetSeparator(QStringLiteral("; "));
        addresses->SetRequired(l.required);
    }
    p.AddNew<TV730StringProperty>(QStringLiteral("MailSubject"), kMainGroup, QStringLiteral("05|Тема письма"), nullptr,
                                  QStringLiteral("Data from VX730"));
    // Required, as it is the property that says when mail is sent.
    auto* planner = p.AddNew<TV730PlannerMaskProperty>(Root(), QStringLiteral("planner"), kMainGroup,
                                                       QStringLiteral("06|Расписание отправки почты"), QString());
    planner->SetRequired(true);
    planner->SetStartOnly(true);
    // Counted in days: the default covers the last 3, and 0 is the smallest value accepted.
    p.AddNew<TV730IntegerProperty>(QStringLiteral("MailAttachArchPeriod"), attachGroup,
                                   QStringLiteral("01|Отправка архивов за период, сут."), 3, 0, kMaxInt, nullptr);
    auto* files = p.AddNew<TV730FileListProperty>(Root(), QStringLiteral("attachPathList"), attachGroup,
                                                  QStringLiteral("02|Дополнительные вложения:"), QString());
    files->SetDialogCaption(QStringLiteral("Путь к файлу"));
    // Extra files and extra archive dates are offered in ExclusiveMode only, but both properties
    // are made in either mode.
    files->SetHidden(!ExclusiveMode);
    p.AddNew<TV730DateTimeListProperty>(Root(), QStringLiteral("archiveDates"), attachGroup,
                                        QStringLiteral("03|Дополнительные архивы:"), QString())
        ->SetHidden(!ExclusiveMode);
    p.AddNew<TV730MemoProperty>(Root(), QStringLiteral("body"), attachGroup, QStringLiteral("04|Текст письма"),
                                QString());
    // Same key, caption and default as in the converter, the other kind with this option.
    p.AddNew<TV730GPRSTagProperty>(QStringLiteral("SpecialTagName"), kExtraGroup, kGprsCaption, false);
}

void TV730SNMPExport::OnCreate()
{
    TV730CustomExport::OnCreate();
    TV730PropertyList& p = Properties();
    AddLinkProperty(QStringLiteral("1|Порт"));
    // The agent checks them, so its file holds them as typed.
    p.AddNew<TV730PasswordProperty>(QStringLiteral("community"), kMainGroup, QStringLiteral("2|Строка сообщества"),
                                    ProgramSettings.SnmpCommunity)
        ->SetRequired(true);
    // Both community defaults are read from ProgramSettings while the task is made, so the
    // settings need to be loaded by then.
    p.AddNew<TV730PasswordProperty>(QStringLiteral("communitywrite"), kMainGroup,
                                    QStringLiteral("3|Строка сообщества для записи"),
                                    ProgramSettings.SnmpCommunityWrite)
        ->SetRequired(true);
    // Contact and name are optional and hidden outside ExclusiveMode, yet present in the set.
    p.AddNew<TV730EmptyStringProperty>(QStringLiteral("sys_contact"), kMainGroup, QStringLiteral("4|Контакт"), nullptr,
                                       QString())
        ->SetHidden(!ExclusiveMode);
    p.AddNew<TV730EmptyStringProperty>(QStringLiteral("sys_name"), kMainGroup, QStringLiteral("5|Имя"), nullptr,
                                       QString())
        ->SetHidden(!ExclusiveMode);
    p.AddNew<TV730SNMPAddressProperty>(Root(), QStringLiteral("tagsname"), kMainGroup, QStringLiteral("6|Список тегов"),
                                       QString());
}

void TV730IEC61850Export::OnCreate()
{
    TV730CustomExport::OnCreate();
    TV730PropertyList& p = Properties();
    AddLinkProperty(QStringLiteral("01|Порт"));
    p.AddNew<TV730StringProperty>(QStringLiteral("IEDname"), kMainGroup, QStringLiteral("02|Имя устройства"), nullptr,
                                  QStringLiteral("vx730"));
    // Any integer is accepted, as neither side is bounded; the default is instance 1.
    p.AddNew<TV730IntegerProperty>(QStringLiteral("LDinst"), kMainGroup, QStringLiteral("03|Номер экземпляра "), 1,
                                   kNoBound, kNoBound, nullptr);
    p.AddNew<TV730EmptyStringProperty>(QStringLiteral("LNprefix"), kMainGroup, QStringLiteral("04|Префикс лог.узлов "),
                                       nullptr, QString());
    p.AddNew<TV730IEC61850SlaveMapProperty>(Root(), QStringLiteral("IEC61850Map"), kMainGroup,
                                            QStringLiteral("05|Настройка сигналов"), QString());
}

void TV730SPODUSServerExport::OnCreate()
{
    TV730CustomExport::OnCreate();
    TV730PropertyList& p = Properties();
    // Stands in a group of its own, which is why its caption can carry the number 01 just like the
    // port's below.
    p.AddNew<TV730PasswordProperty>(QStringLiteral("password"), QStringLiteral("Аутентификация"),
                                    QStringLiteral("01|Пароль"), QString())
        ->SetRequired(true);
    AddLinkProperty(QStringLiteral("01|Порт"));
    p.AddNew<TV730SPODUSRoutingTableProperty>(Root(), QStringLiteral("Tab"), kMainGroup,
                                              QStringLiteral("02|Таблица маршрутизации"), QString());
}

// ---- TV730ExportList -----------------------------------------------------------

TV730CustomExport* TV730ExportList::Add(TV730ExportModel* model)
{
    // The description picks the class through ExportNodeClasses; the cast gives null if the node
    // made is not an export task.
    return dynamic_cast<TV730CustomExport*>(AddNode(model));
}

TV730CustomExport* TV730ExportList::GetItem(int index)
{
    // Qualified, because an unqualified call would find this method again and never end. GetModels
    // below does the same for the same reason.
    return dynamic_cast<TV730CustomExport*>(TV730TypedDynList::GetItem(index));
}

TV730ExportModelList* TV730ExportList::GetModels()
{
    return dynamic_cast<TV730ExportModelList*>(TV730TypedDynList::GetModels());
}

QStringList TV730ExportList::OwnTagPrefixes() const
{
    return {QStringLiteral("exp$")};
}

// The clean-up of items happens here because StoreToIniFile only makes and fills them; an item
// left by a deleted task or one changed to another kind goes at this point.
void TV730ExportList::UpdateStartEntries()
{
    RewriteStartEntries(*this, QStringLiteral("/exports/cfg/"), true);
    pruneControlItems();
}

void TV730ExportList::pruneControlItems()
{
    // Without the subsystem there are no items to prune.
    TV730ControlExportSubSystem* control = controlSubSystem(Root());
    if (!control)
        return;
    // The IEC 101 slave keeps the same restrictions as the 104 slave.
    for (int i = 0; i < control->GetCount();) {
        // A copy, since DeleteItem removes the very item the name was taken from.
        const QString name = control->GetItem(i)->Name();
        // An item stays if its name is the Id of an IEC 101 task or of the derived 104. The index
        // moves on only past an item that stays or that DeleteItem refuses, which also keeps the
        // loop from hanging on it. With items 3, 5, 8 and task 5 now a mail export, 3 is kept, 5
        // is deleted at index 1, and 8, moved to index 1, is checked next.
        if (dynamic_cast<TV730IEC101Export*>(FindById(name)) || !control->DeleteItem(name))
            ++i;
    }
}

void RegisterExportClasses()
{
    // Code 0 gives the plain base, a task without properties of its own. The numbers are type
    // codes of the configuration: renumbering them would make existing tasks load as another kind.
    ExportNodeClasses->Add(0, TV730CustomExport::StaticClass());
    ExportNodeClasses->Add(1, TV730ConverterExport::StaticClass());
    ExportNodeClasses->Add(2, TV730ModbusSlaveExport::StaticClass());
    ExportNodeClasses->Add(3, TV730IEC101Export::StaticClass());
    ExportNodeClasses->Add(4, TV730IEC104Export::StaticClass());
    ExportNodeClasses->Add(5, TV730SendMailExport::StaticClass());
    ExportNodeClasses->Add(6, TV730SNMPExport::StaticClass());
    ExportNodeClasses->Add(7, TV730IEC61850Export::StaticClass());
    ExportNodeClasses->Add(8, TV730SPODUSServerExport::StaticClass());
    // The list is no task kind and has no type code, so it goes only into the registry searched by
    // name.
    RegisterV730Class(TV730ExportList::StaticClass());
}
