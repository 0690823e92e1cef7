/*
 * Gives each kind of link its set of properties and keeps the lists of links and of the
 * controller's port and adapter aliases. The OnCreate methods call their base first, so the sets
 * build up from common to socket to client properties. An alias list turns ini sections into nodes
 * and indexes them by device name; the link list makes the two alias lists on demand. After a
 * load, a list tells the root which choices have changed. RegisterLinkClasses ties the type codes
 * to the classes.
 */
#include "V730Links.h"

#include "Globalv.h"
#include "V730ChoiceLists.h"
#include "V730ClassRegistry.h"
#include "V730IniFile.h"
#include "V730ModelText.h"
#include "V730ScalarProperties.h"

#include <limits>

namespace {

// A double, as it bounds both integer and float properties; it holds the largest int exactly.
constexpr double kMaxInt = std::numeric_limits<int>::max();

const QString kCommonGroup = QStringLiteral("Общие");
const QString kMainGroup = QStringLiteral("Основные");

} // namespace

// ---- TV730CustomLink ---------------------------------------------------------

TV730LinkModel* TV730CustomLink::GetModel() const
{
    return dynamic_cast<TV730LinkModel*>(Model());
}

// The base must be named in the call: this method hides the inherited one, and an unqualified call
// would call itself without end.
TV730TypedDynListNode* TV730CustomLink::SetModel(TV730LinkModel* model)
{
    return TV730TypedDynListNode::SetModel(model);
}

QString TV730CustomLink::GetCaption() const
{
    return QStringLiteral("конфигурации порт: ") + Description();
}

// The numbers after a caption are the default, the lower and the upper bound: a buffer starts at
// 1024 and may not go below 256. The receive and reopen timeouts stay above zero, while
// packtimeout may be 0 and starts there.
void TV730CustomLink::OnCreate()
{
    TV730PropertyList& p = Properties();
    p.AddNew<TV730IntegerProperty>(QStringLiteral("buffersize"), kCommonGroup, QStringLiteral("Размер буфера"), 1024,
                                   256, kMaxInt, nullptr);
    p.AddNew<TV730BoolProperty>(QStringLiteral("identify"), kCommonGroup,
                                QStringLiteral("Идентификация в центре сбора"), false);
    p.AddNew<TV730FloatProperty>(QStringLiteral("rxtimeout"), kCommonGroup,
                                 QStringLiteral("Таймаут приема очередного байта, с"), 5, 0.001, kMaxInt, nullptr);
    p.AddNew<TV730FloatProperty>(QStringLiteral("reopentimeout"), kCommonGroup,
                                 QStringLiteral("Таймаут переоткрытия порта, с"), 5, 0.001, kMaxInt, nullptr);
    p.AddNew<TV730FloatProperty>(QStringLiteral("packtimeout"), kCommonGroup, QStringLiteral("Строго по таймауту, с"),
                                 0, 0, kMaxInt, nullptr);
    p.AddNew<TV730IntegerMinEmptyProperty>(QStringLiteral("logger"), kCommonGroup,
                                           QStringLiteral("01|Вести журнал обмена"), 0, 0, 3, PortLogModeValues);
    auto* loggerLength = p.AddNew<TV730IntegerMinEmptyProperty>(
        QStringLiteral("loggerlen"), kCommonGroup, QStringLiteral("02|Количество строк журнала обмена"), 500, 0, 65535,
        nullptr);
    // The flag is read once, when the link is created. The property exists in either mode; only
    // its visibility differs.
    loggerLength->SetHidden(!ExclusiveMode);
}

void TV730CustomLink::AddSocketProperties()
{
    TV730PropertyList& p = Properties();
    p.AddNew<TV730IntegerMinEmptyProperty>(QStringLiteral("port"), kMainGroup, QStringLiteral("20|Порт"), 0, 0, 65535,
                                           nullptr)
        ->SetRequired(true);
    // The empty default equals the device name of the fixed alias "Произвольный", so a new socket
    // link starts with no particular adapter chosen.
    p.AddNew<TV730NetAdapterProperty>(QStringLiteral("ipdev"), kMainGroup, QStringLiteral("30|Сетевой адаптер"),
                                      RootChoices(TV730RootChoice::NetAdapters), QString());
}

// The TCP and the UDP client descend from different server classes, so what they share is kept in
// this helper instead of a common base.
void TV730CustomLink::AddClientProperties()
{
    TV730PropertyList& p = Properties();
    p.AddNew<TV730StringProperty>(QStringLiteral("ip"), kMainGroup, QStringLiteral("10|Адрес"), nullptr, QString())
        ->SetRequired(true);
    p.AddNew<TV730IntegerProperty>(QStringLiteral("IPFamily"), kMainGroup, QStringLiteral("40|Тип IP сети"), 4,
                                   kNoBound, kNoBound, IPFamilyValues);
}

void TV730TCPServerLink::OnCreate()
{
    TV730CustomLink::OnCreate();
    AddSocketProperties();
}

// The server's OnCreate already brings the common and the socket properties; only the client's own
// are added here. Calling AddSocketProperties again would add "port" and "ipdev" twice.
void TV730TCPClientLink::OnCreate()
{
    TV730TCPServerLink::OnCreate();
    AddClientProperties();
}

void TV730UDPServerLink::OnCreate()
{
    TV730CustomLink::OnCreate();
    AddSocketProperties();
}

void TV730UDPClientLink::OnCreate()
{
    TV730UDPServerLink::OnCreate();
    AddClientProperties();
}

void TV730COMLink::OnCreate()
{
    TV730CustomLink::OnCreate();
    TV730PropertyList& p = Properties();
    p.AddNew<TV730StringProperty>(QStringLiteral("dev"), kMainGroup, QStringLiteral("10|Имя порта"),
                                  RootChoices(TV730RootChoice::SerialPorts), QString())
        ->SetRequired(true);
    p.AddNew<TV730IntegerProperty>(QStringLiteral("speed"), kMainGroup, QStringLiteral("20|Скорость"), 9600, kNoBound,
                                   kNoBound, BaudRateValues);
    p.AddNew<TV730IntegerProperty>(QStringLiteral("databits"), kMainGroup, QStringLiteral("30|Биты данных"), 8,
                                   kNoBound, kNoBound, DataBitsValues);
    p.AddNew<TV730StringProperty>(QStringLiteral("parity"), kMainGroup, QStringLiteral("40|Четность"), ParityValues,
                                  QStringLiteral("none"));
    // Unlike the speed and the data bits this is a float property, which can hold a fraction such
    // as 1.5.
    p.AddNew<TV730FloatProperty>(QStringLiteral("stopbits"), kMainGroup, QStringLiteral("50|Стоповые биты"), 1,
                                 kNoBound, kNoBound, StopBitsValues);
    p.AddNew<TV730StringProperty>(QStringLiteral("flowcontrol"), kMainGroup, QStringLiteral("60|Контроль потока"),
                                  FlowControlValues, QStringLiteral("none"));
    p.AddNew<TV730StringProperty>(QStringLiteral("pnpdevice"), kMainGroup, QStringLiteral("70|Авто поиск"),
                                  PnpDeviceValues, QString())
        ->SetHidden(true);
}

// ---- Aliases -----------------------------------------------------------------

void TV730Alias::SetNames(const QString& deviceName, const QString& description)
{
    // The alias list keeps its own copy of the device name as index key. Names must therefore be
    // set before InsertAlias indexes the alias; a later change here would not move the entry.
    m_deviceName = deviceName;
    m_description = description;
}

TV730Alias* TV730AliasList::FindByDeviceName(const QString& deviceName)
{
    // Before the first load the index holds no more than the fixed aliases, so a search without
    // this step could miss names that are in the file.
    EnsureLoaded();
    const auto found = m_byDeviceName.find(deviceName);
    return found == m_byDeviceName.end() ? nullptr : found->second;
}

// Lists every alias, also those that share a device name and that FindByDeviceName cannot reach.
void TV730AliasList::FillChoices(TV730ValueList& list)
{
    for (int i = 0; i < GetCount(); ++i) {
        const TV730Alias* alias = GetAlias(i);
        list.Add(alias->DeviceName(), alias->Description());
    }
}

TV730Alias* TV730AliasList::InsertAlias(const QString& id, int order, const QString& deviceName,
                                        const QString& description)
{
    std::unique_ptr<TV730Alias> alias = NewAlias(id);
    alias->SetOrder(order);
    alias->SetNames(deviceName, description);
    // The list takes over ownership and the local pointer is empty from here on, so the index and
    // the caller get the pointer that Insert returns.
    auto* inserted = static_cast<TV730Alias*>(Insert(std::move(alias)));
    // emplace leaves an existing key alone. If sections 1 and 2 both name "ttyS0", both aliases
    // are in the list, but the search finds the one that came first in the file, whatever their
    // "order" says.
    m_byDeviceName.emplace(deviceName, inserted);
    return inserted;
}

// The fixed aliases cannot be added in a constructor: while a base class is being constructed,
// virtual calls do not reach the derived class, and both AddFixedAliases and NewAlias depend on
// that.
void TV730AliasList::AfterConstruction()
{
    TV730List::AfterConstruction();
    AddFixedAliases();
}

bool TV730AliasList::LoadFromIniFile(TV730IniFile& ini)
{
    const QString prefix = SectionPrefix();
    const QStringList sections = ini.ReadSections();
    for (qsizetype position = 0; position < sections.size(); ++position) {
        const QString& section = sections[position];
        QString id;
        int number = 0;
        // The number is only a test; the Id is the text after the prefix. "/links/comports/3"
        // gives Id "3", while a rest that is no number or is negative skips the section.
        if (!StartsWithRest(section, prefix, id) || !TryTextToInt(id, number) || number < 0)
            continue;
        // The position counts all sections, skipped ones too: a serial port in the third section
        // without "order" gets 2. Network adapters count from 1, which leaves 0 to the fixed
        // alias.
        InsertAlias(id, ini.ReadInteger(section, QStringLiteral("order"), int(position) + FirstPosition()),
                    ini.ReadString(section, DeviceKey(), QString()),
                    ini.ReadString(section, QStringLiteral("description"), QString()));
    }
    return true;
}

// Choices() names the list concerned, so this one method serves both alias files. A list without a
// root has nobody to tell.
void TV730AliasList::AfterLoad()
{
    TV730List::AfterLoad();
    if (Root())
        Root()->ChoicesChanged(Choices());
}

std::unique_ptr<TV730Alias> TV730SerialPortAliasList::NewAlias(const QString& id) const
{
    TV730CreateParams params;
    params.Root = Root();
    params.Id = id;
    return TV730CustomObject::Create<TV730SerialPortAlias>(params);
}

std::unique_ptr<TV730Alias> TV730NetAdaptersAliasList::NewAlias(const QString& id) const
{
    TV730CreateParams params;
    params.Root = Root();
    params.Id = id;
    return TV730CustomObject::Create<TV730NetAdapterAlias>(params);
}

// Being inserted before the file is read, this alias holds the empty device name in the index. A
// section without "ipdev" gets the same empty name but cannot displace it.
void TV730NetAdaptersAliasList::AddFixedAliases()
{
    InsertAlias(QStringLiteral("0"), 0, QString(), QStringLiteral("Произвольный"));
}

// ---- TV730LinkList -----------------------------------------------------------

TV730LinkList::TV730LinkList(const TV730Construction& construction) : TV730TypedDynList(construction)
{
}

TV730LinkList::~TV730LinkList() = default;

// The node's class follows from the model's type; the result is null if that class is not a link.
TV730CustomLink* TV730LinkList::Add(TV730LinkModel* model)
{
    return dynamic_cast<TV730CustomLink*>(AddNode(model));
}

TV730CustomLink* TV730LinkList::GetItem(int index)
{
    return dynamic_cast<TV730CustomLink*>(TV730TypedDynList::GetItem(index));
}

TV730LinkModelList* TV730LinkList::GetModels()
{
    return dynamic_cast<TV730LinkModelList*>(TV730TypedDynList::GetModels());
}

// Makes the list at the first call and returns the same object afterwards. As the template is
// defined in this source file, only code here can instantiate it.
template <class T>
T& TV730LinkList::aliases(std::unique_ptr<T>& list)
{
    if (!list) {
        TV730CreateParams params;
        params.Root = Root();
        list = TV730CustomObject::Create<T>(params);
    }
    // Stands outside the condition, so a list that exists but is not loaded yet gets loaded too.
    list->EnsureLoaded();
    return *list;
}

TV730SerialPortAliasList& TV730LinkList::GetSerialPortAliases()
{
    return aliases(m_serialPortAliases);
}

TV730NetAdaptersAliasList& TV730LinkList::GetNetAdapterAliases()
{
    return aliases(m_netAdapterAliases);
}

void TV730LinkList::AfterLoad()
{
    TV730TypedDynList::AfterLoad();
    if (Root())
        Root()->ChoicesChanged(TV730RootChoice::Links);
}

// The codes must agree with the type codes of the link models: exchanging two numbers would give
// links of one type the properties of another. Code 0 is the plain link with the common properties
// only.
void RegisterLinkClasses()
{
    LinkNodeClasses->Add(0, TV730CustomLink::StaticClass());
    LinkNodeClasses->Add(1, TV730TCPServerLink::StaticClass());
    LinkNodeClasses->Add(2, TV730TCPClientLink::StaticClass());
    LinkNodeClasses->Add(3, TV730COMLink::StaticClass());
    LinkNodeClasses->Add(4, TV730UDPServerLink::StaticClass());
    LinkNodeClasses->Add(5, TV730UDPClientLink::StaticClass());
    RegisterV730Class(TV730LinkList::StaticClass());
}
