/*
 * Keeps the tree of known controllers in an INI file, together with the configuration files stored
 * for each controller. TControllerList owns folders and controllers in one flat list; ParentId and
 * the child keys of the folders form the tree. Reading starts at the root section or, without one,
 * turns each section of the old flat layout into a controller. Each item holds its data in a
 * property bag whose names are the INI keys. Changes stay in memory until SaveAll, apart from the
 * file counter and the controller type, whose setters save at once. The access caption is derived
 * from other properties and can be parsed back into them.
 */
#include "V730CfgRegistry.h"

#include "DialogService.h"
#include "FileUtils.h"
#include "Globalv.h"
#include "MessageBoxes.h"
#include "OtherUtils.h"
#include "SafePath.h"
#include "V730ChoiceLists.h"
#include "V730Exception.h"
#include "V730Global.h"
#include "V730IniFile.h"
#include "V730ScalarProperties.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <climits>

namespace {

// Type and Name are reserved within a folder: ChildIds takes each other property there for the id
// of a child.
const QString kType = QStringLiteral("Type");
const QString kName = QStringLiteral("Name");
const QString kFile = QStringLiteral("File");
const QString kCfgNum = QStringLiteral("CfgNum");
const QString kVXType = QStringLiteral("VXType");
const QString kAccessInterface = QStringLiteral("AccessInterface");
const QString kAccessCaption = QStringLiteral("AccessCaption");
const QString kChildCaption = QStringLiteral("5|Потомок");
const QString kVx730Ext = QStringLiteral("vx730cfg");
const QString kZrvExt = QStringLiteral("zrvcfg");
const QString kLoopbackIp = QStringLiteral("127.0.0.1");
const QString kDefaultIp = QStringLiteral("169.254.1.53");
// The length of the ids NewRegistryId makes. TController::Load takes a section name of another
// length for one of the flat layout.
constexpr int kIdLength = 32;
constexpr int kZrv = 2;
constexpr double kMaxInt = INT_MAX;
// A registry nested deeper than this is a broken file, not a tree.
constexpr int kMaxDepth = 256;

// Ids, section names and configuration names are matched without regard to case: "k5" finds "K5".
bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The caller owns the list returned; the functions below put it into a static unique_ptr.
TV730ValueList* makeList(std::initializer_list<std::pair<QVariant, QString>> items)
{
    auto* list = new TV730ValueList;
    for (const auto& [value, caption] : items)
        list->Add(value, caption);
    return list;
}

TV730ValueList* baudRates()
{
    // The global pointer is read only after this call, so it does not matter which property asks
    // first.
    InitGlobalChoiceLists();
    return BaudRateValues;
}

TV730ValueList* dataBits()
{
    InitGlobalChoiceLists();
    return DataBitsValues;
}

TV730ValueList* flowControls()
{
    InitGlobalChoiceLists();
    return FlowControlValues;
}

// The registry's keys are the property names themselves, whatever they hold.
template <class T>
T* keyed(T* property, bool hidden = false)
{
    // The key must equal the name, since folder children are stored under their id and found again
    // by it.
    property->SetKey(property->Name());
    if (hidden)
        property->SetHidden(true);
    return property;
}

void addInteger(TV730PropertyList& list, const QString& name, int value, double minimum, double maximum,
                TV730ValueList* values, const QString& caption, const QString& group, bool hidden = false)
{
    keyed(list.AddNew<TV730IntegerProperty>(name, group, caption, value, minimum, maximum, values), hidden);
}

void addFloat(TV730PropertyList& list, const QString& name, double value, const QString& caption,
              const QString& group)
{
    keyed(list.AddNew<TV730FloatProperty>(name, group, caption, value, 0.0, kMaxInt, nullptr));
}

void addString(TV730PropertyList& list, const QString& name, const QString& value, TV730ValueList* values,
               const QString& caption, const QString& group, bool hidden = false)
{
    keyed(list.AddNew<TV730StringProperty>(name, group, caption, values, value), hidden);
}

// Fills an empty bag with the defaults that LoadFromIni then overlays. The names are the keys in
// the file, so renaming one would orphan the values already stored.
void defineControllerProperties(TV730PropertyList& list)
{
    namespace L = CfgRegistryLists;
    const QString access = QStringLiteral("00|Доступ по умолчанию");
    const QString controller = QStringLiteral("01|Контроллер");
    const QString tcp = QStringLiteral("02|TCP/IP");
    const QString modbus = QStringLiteral("3|Modbus");
    const QString dialUp = QStringLiteral("4|Коммутируемое соединение");
    const QString serial = QStringLiteral("5|Последовательный порт");
    addInteger(list, kAccessInterface, 2, 0, kMaxInt, &L::AccessInterfaceValues(), QStringLiteral("1|Интерфейс"), access);
    addInteger(list, QStringLiteral("AccessProtocol"), 1, 0, kMaxInt, &L::AccessProtocolValues(),
               QStringLiteral("2|Протокол"), access);
    addString(list, kAccessCaption, {}, nullptr, QStringLiteral("3|Краткое отображение"), access);
    addString(list, kName, {}, nullptr, QStringLiteral("1|Наименование"), controller);
    addString(list, QStringLiteral("SerialId"), {}, nullptr, QStringLiteral("2|Серийный №"), controller);
    addInteger(list, kType, kRegistryController, 0, 2, nullptr, QStringLiteral("3|Тип"), controller, true);
    // The counter and the file name are shown in exclusive mode only; hidden or not, they are part
    // of the bag that is saved.
    addInteger(list, kCfgNum, 0, 0, kMaxInt, nullptr, QStringLiteral("4|Номер следующей конфигурации"), controller,
               !ExclusiveMode);
    addString(list, kFile, {}, nullptr, QStringLiteral("5|Имя файла конфигурации"), controller, !ExclusiveMode);
    keyed(list.AddNew<TV730BoolProperty>(QStringLiteral("UseRegistry"), controller,
                                         QStringLiteral("6|Вести реестр конфигураций"), true),
          true);
    // Type 1 is the default; the value also chooses the extension of stored files through
    // GetConfigExt.
    addInteger(list, kVXType, 1, 1, 3, &L::VXTypeValues(), QStringLiteral("7|Тип контроллера"), controller);
    addString(list, QStringLiteral("IP"), kDefaultIp, nullptr, QStringLiteral("1|IP адрес"), tcp);
    addInteger(list, QStringLiteral("MBTCPIPPort"), 502, 0, kMaxInt, nullptr, QStringLiteral("2|IP-порт"), tcp);
    addInteger(list, QStringLiteral("MBTCPAddr"), 0, 0, kMaxInt, nullptr, QStringLiteral("1|Адрес Modbus"), modbus);
    addFloat(list, QStringLiteral("ModbusStartTimeout"), 50, QStringLiteral("2|Таймаут начала пакета (с)"), modbus);
    addFloat(list, QStringLiteral("ModbusGetTimeout"), 3, QStringLiteral("3|Таймаут приема пакета (с)"), modbus);
    addInteger(list, QStringLiteral("ModbusBlockSize"), 8000, 57, 65479, nullptr,
               QStringLiteral("4|Размер блока данных"), modbus);
    addString(list, QStringLiteral("PhoneNumber"), {}, nullptr, QStringLiteral("01|Телефон"), dialUp);
    addString(list, QStringLiteral("CommPort"), QStringLiteral("COM1"), &L::ComPortValues(),
              QStringLiteral("02|Имя порта"), dialUp);
    addInteger(list, QStringLiteral("CommSpeed"), 9600, kNoBound, kNoBound, baudRates(), QStringLiteral("03|Скорость"),
               dialUp);
    addFloat(list, QStringLiteral("CommGetTimeout"), 7, QStringLiteral("05|Таймаут приема пакета (с)"), dialUp);
    addInteger(list, QStringLiteral("CommBlockSize"), 1000, 0, kMaxInt, nullptr,
               QStringLiteral("06|Размер блока данных"), dialUp);
    addString(list, QStringLiteral("SerialPort"), QStringLiteral("COM1"), &L::ComPortValues(),
              QStringLiteral("1|Имя порта"), serial);
    addInteger(list, QStringLiteral("SerialSpeed"), 9600, kNoBound, kNoBound, baudRates(),
               QStringLiteral("2|Скорость"), serial);
    addInteger(list, QStringLiteral("SerialDatabits"), 8, kNoBound, kNoBound, dataBits(),
               QStringLiteral("3|Биты данных"), serial);
    addInteger(list, QStringLiteral("SerialParity"), 0, 0, 4, &L::ParityValues(),
               QStringLiteral("4|Четность"), serial);
    addInteger(list, QStringLiteral("SerialStopbits"), 0, 0, 2, &L::StopBitsValues(),
               QStringLiteral("5|Стоповые биты"), serial);
    addString(list, QStringLiteral("SerialFlowcontrol"), QStringLiteral("none"), flowControls(),
              QStringLiteral("6|Контроль потока"), serial, true);
    addInteger(list, QStringLiteral("FTPPort"), 21, 0, kMaxInt, nullptr, QStringLiteral("1|IP-порт"),
               QStringLiteral("6|FTP"));
}

int integerOf(const TV730PropertyList& list, const QString& name, int defaultValue = 0)
{
    const TV730CustomProperty* property = list.Find(name);
    // A missing property gives the caller's default. BuildAccessCaption passes -1 so that absence
    // is not mistaken for interface 0.
    return property ? VarToInt(property->GetValue()) : defaultValue;
}

QString textOf(const TV730PropertyList& list, const QString& name)
{
    const TV730CustomProperty* property = list.Find(name);
    // Uses the displayed text and not the raw value; SetByCaption goes the opposite way when a
    // caption is parsed.
    return property ? property->GetDisplayText() : QString();
}

// The value of the list item whose caption is the text; false when none.
bool valueOfCaption(TV730ValueList& list, const QString& caption, QVariant& value)
{
    // The match is exact, case included, and the first item that fits wins. The value is left
    // alone when none does.
    for (int i = 0; i < list.GetCount(); ++i) {
        QString itemCaption;
        list.GetCaption(i, itemCaption);
        if (itemCaption == caption) {
            list.GetValue(i, value);
            return true;
        }
    }
    return false;
}

// A step of ParseAccessCaption that the text does not allow.
struct TCaptionRefused
{
};

// Writes the parts of an access caption into the properties one at a time. A refusal does not undo
// the parts already set; ParseAccessCaption then rebuilds the caption, so that it describes what
// the list really holds.
class TCaptionParser
{
public:
    explicit TCaptionParser(TV730PropertyList& list) : m_list(list) {}

    void Set(const QString& name, const QVariant& value)
    {
        TV730CustomProperty* property = m_list.Find(name);
        if (!property)
            throw TCaptionRefused();
        // Turns the property's own refusal, such as a value out of range, into the one exception
        // type that ParseAccessCaption expects.
        try {
            property->SetValue(value);
        } catch (const EVX730Excetion&) {
            throw TCaptionRefused();
        }
        RefreshPropertyRow(*property);
    }
    // Sets the property to the value of the list item captioned so.
    void SetByCaption(const QString& name, TV730ValueList* list, const QString& caption)
    {
        QVariant value;
        if (!list || !valueOfCaption(*list, caption, value))
            throw TCaptionRefused();
        Set(name, value);
    }

    void Serial(const QString& text)
    {
        // The position moves on from token to token. "COM3, 9600, 8N1" yields the port COM3, the
        // speed 9600 and the frame "8N1"; the last two are trimmed because a blank follows each
        // comma.
        int pos = 1;
        SetByCaption(QStringLiteral("SerialPort"), &CfgRegistryLists::ComPortValues(),
                     ExtractNextToken(text, u',', pos, false));
        SetByCaption(QStringLiteral("SerialSpeed"), baudRates(), ExtractNextToken(text, u',', pos, false).trimmed());
        const QString frame = ExtractNextToken(text, u',', pos, false).trimmed();
        // The shortest frame has one character each for data bits, parity and stop bits.
        if (frame.size() < 3)
            throw TCaptionRefused();
        SetByCaption(QStringLiteral("SerialDatabits"), dataBits(), frame.left(1));
        static const QString kLetters = QStringLiteral("NOEMS");
        // The position of the letter is the stored parity: "8E1" finds E at 2, which is "even".
        // The string must stay the same as in ParityLetter and follow the values of ParityValues.
        const qsizetype parity = kLetters.indexOf(frame.at(1).toUpper());
        if (parity < 0)
            throw TCaptionRefused();
        Set(QStringLiteral("SerialParity"), int(parity));
        const QString stop = frame.mid(2);
        // The caption has no decimal point, so "15" stands for 1.5 stop bits and gives the value
        // 1. StopBitsText is the inverse.
        const int stopBits = stop == u"1" ? 0 : stop == u"15" ? 1 : stop == u"2" ? 2 : -1;
        if (stopBits < 0)
            throw TCaptionRefused();
        Set(QStringLiteral("SerialStopbits"), stopBits);
    }

    void Phone(QString text)
    {
        text = text.trimmed();
        qsizetype comma = text.indexOf(u',');
        // "12345, COM3" sets the number to 12345. A leading comma, as BuildAccessCaption writes
        // for an empty number, leaves the present number as it is.
        if (!text.startsWith(u','))
            Set(QStringLiteral("PhoneNumber"), (comma < 0 ? text : text.left(comma)).trimmed());
        // Without a comma the port is empty; no item of the port list has that caption, so the
        // text is refused.
        const QString port = comma < 0 ? QString() : text.mid(comma + 1).trimmed();
        SetByCaption(QStringLiteral("CommPort"), &CfgRegistryLists::ComPortValues(), port);
    }

    void Tcp(QString text)
    {
        text = text.trimmed();
        // Removes the dash that BuildAccessCaption puts after "IP": " - host:502" becomes
        // "host:502", which gives the address "host" and the port 502.
        if (text.startsWith(u'-'))
            text = text.mid(1).trimmed();
        const qsizetype colon = text.indexOf(u':');
        Set(QStringLiteral("IP"), (colon < 0 ? text : text.left(colon)).trimmed());
        bool ok = false;
        // A missing port converts as an empty string and fails like a malformed one, so the port
        // is mandatory.
        const int port = (colon < 0 ? QString() : text.mid(colon + 1)).trimmed().toInt(&ok);
        if (!ok)
            throw TCaptionRefused();
        Set(QStringLiteral("MBTCPIPPort"), port);
    }

private:
    TV730PropertyList& m_list;
};

void setCaption(TV730PropertyList& list)
{
    if (TV730CustomProperty* caption = list.Find(kAccessCaption))
        caption->SetInitialValue(BuildAccessCaption(list));
}

} // namespace

// ---- Choice lists -------------------------------------------------------------

namespace CfgRegistryLists {

TV730ValueList& ComPortValues()
{
    // Built on first use and shared by all controllers, whose properties receive its address; it
    // therefore must not be changed for a single one. The same holds for the lists below.
    static const std::unique_ptr<TV730ValueList> list([] {
        auto* ports = new TV730ValueList;
        for (int i = 1; i <= 255; ++i)
            ports->Add(QStringLiteral("COM%1").arg(i), QStringLiteral("COM%1").arg(i));
        return ports;
    }());
    return *list;
}

TV730ValueList& AccessInterfaceValues()
{
    // BuildAccessCaption switches on these numbers, so a new interface needs a case there too.
    static const std::unique_ptr<TV730ValueList> list(makeList({{0, QStringLiteral("Последовательный порт")},
                                                                 {1, QStringLiteral("Коммутируемое соединение")},
                                                                 {2, QStringLiteral("Клиент TCP/IP")}}));
    return *list;
}

TV730ValueList& AccessProtocolValues()
{
    // The order is the one offered to the user; the number is what gets stored, so 3 may stand
    // before 2.
    static const std::unique_ptr<TV730ValueList> list(makeList({{0, QStringLiteral("Modbus RTU")},
                                                                 {1, QStringLiteral("Modbus TCP")},
                                                                 {3, QStringLiteral("Modbus TCP+CRC")},
                                                                 {2, QStringLiteral("FTP")}}));
    return *list;
}

TV730ValueList& ParityValues()
{
    // Each value is also the index of its letter in ParityLetter and in the caption parser.
    static const std::unique_ptr<TV730ValueList> list(makeList({{0, QStringLiteral("none")},
                                                                 {1, QStringLiteral("odd")},
                                                                 {2, QStringLiteral("even")},
                                                                 {3, QStringLiteral("mark")},
                                                                 {4, QStringLiteral("space")}}));
    return *list;
}

TV730ValueList& StopBitsValues()
{
    static const std::unique_ptr<TV730ValueList> list(
        makeList({{0, QStringLiteral("1")}, {1, QStringLiteral("1.5")}, {2, QStringLiteral("2")}}));
    return *list;
}

TV730ValueList& VXTypeValues()
{
    static const std::unique_ptr<TV730ValueList> list(makeList(
        {{1, QStringLiteral("VX730")}, {2, QStringLiteral("ZRV")}, {3, QStringLiteral("VX730-02")}}));
    return *list;
}

} // namespace CfgRegistryLists

// ---- Routines -----------------------------------------------------------------

QString ParityLetter(int parity)
{
    static const QString kLetters = QStringLiteral("NOEMS");
    // A value outside 0 to 4 gives an empty string and not a bad index.
    return parity >= 0 && parity < kLetters.size() ? QString(kLetters.at(parity)) : QString();
}

QString StopBitsText(int stopBits)
{
    switch (stopBits) {
    case 0:
        return QStringLiteral("1");
    case 1:
        return QStringLiteral("15");
    case 2:
        return QStringLiteral("2");
    default:
        return {};
    }
}

QString BuildAccessCaption(const TV730PropertyList& list)
{
    // The forms must stay readable for TCaptionParser. COM1 at 9600 with 8 bits, parity 0 and stop
    // bits 0 reads "COM1, 9600, 8N1"; over TCP it is "IP - host:502". An unknown or absent
    // interface takes the default branch.
    switch (integerOf(list, kAccessInterface, -1)) {
    case 0:
        return textOf(list, QStringLiteral("SerialPort")) + QStringLiteral(", ") +
               textOf(list, QStringLiteral("SerialSpeed")) + QStringLiteral(", ") +
               textOf(list, QStringLiteral("SerialDatabits")) +
               ParityLetter(integerOf(list, QStringLiteral("SerialParity"))) +
               StopBitsText(integerOf(list, QStringLiteral("SerialStopbits")));
    case 1:
        return QStringLiteral("Телефон ") + textOf(list, QStringLiteral("PhoneNumber")) + QStringLiteral(", ") +
               textOf(list, QStringLiteral("CommPort"));
    case 2:
        return QStringLiteral("IP - ") + textOf(list, QStringLiteral("IP")) + u':' +
               textOf(list, QStringLiteral("MBTCPIPPort"));
    default:
        return QStringLiteral("Unknown Interface Type");
    }
}

QString BuildAccessCaption(const TV730CustomProperty& property)
{
    return property.Owner() ? BuildAccessCaption(*property.Owner()) : QStringLiteral("Unknown Interface Type");
}

void ParseAccessCaption(TV730CustomProperty& property)
{
    TV730PropertyList* list = property.Owner();
    // Safe to call for any property of the list: just the access caption is parsed, the others
    // return here.
    if (!list || property.Name() != kAccessCaption)
        return;
    const QString text = property.GetValue().toString().trimmed();
    TCaptionParser parser(*list);
    try {
        // The prefix chooses the parser. Text with none of the three prefixes sets nothing and is
        // left as typed.
        if (text.startsWith(QStringLiteral("COM")))
            parser.Serial(text);
        else if (text.startsWith(QStringLiteral("Телефон")))
            parser.Phone(text.mid(QStringLiteral("Телефон").size()));
        else if (text.startsWith(QStringLiteral("IP")))
            parser.Tcp(text.mid(2));
    } catch (const TCaptionRefused&) {
        property.SetValue(BuildAccessCaption(*list));
        RefreshPropertyRow(property);
    }
}

void RefreshPropertyRow(TV730CustomProperty& property)
{
    // Two flips end in the state the row began with, so what counts is the calls to the setter.
    // Dropping one of them would leave the row wrongly hidden or shown.
    property.SetHidden(!property.Hidden());
    property.SetHidden(!property.Hidden());
}

QString NewRegistryId()
{
    const QUuid id = QUuid::createUuid();
    if (id.isNull())
        return {};
    // The Id128 form has no braces or dashes and is 32 hexadecimal digits long, which is what
    // kIdLength expects.
    return QString::fromLatin1(id.toByteArray(QUuid::Id128)).toUpper();
}

QString RegistryDirOf(const QString& id)
{
    // The closing slash marks the result as a folder; callers hand it on to SafeJoinName or to the
    // directory functions.
    return SafeJoinName(RegistryFolder(), id) + u'/';
}

QString ConfigBaseName(const QString& path)
{
    // Accepts both kinds of separator. Without one, both searches give -1 and the name starts at
    // 0.
    const QString name = path.mid(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
    qsizetype cut = name.indexOf(u'.' + kVx730Ext);
    if (cut < 0)
        cut = name.indexOf(u'.' + kZrvExt);
    // "reg/K5_123.vx730cfg" gives "K5_123". A name with neither extension is returned whole, and
    // so is one that consists of the extension alone, since cutting it would leave nothing.
    return cut >= 1 ? name.left(cut) : name;
}

bool ReplaceFileWithCopy(const QString& source, const QString& target)
{
    const QString partial = target + QStringLiteral(".part");
    // QFile::copy does not overwrite, so a remainder of an earlier attempt would make it fail.
    QFile::remove(partial);
    // The old target stays until the copy is complete, and each step runs only if the one before
    // succeeded. The copy inherits the source's permissions, so write access is added lest a
    // read-only source block later replacement. The target has to be removed because rename does
    // not overwrite.
    const bool copied = QFile::copy(source, partial) &&
                        QFile::setPermissions(partial, QFile::permissions(partial) | QFileDevice::WriteOwner) &&
                        (!QFileInfo::exists(target) || QFile::remove(target)) && QFile::rename(partial, target);
    if (!copied)
        QFile::remove(partial);
    return copied;
}

QString RemoveFileNameChars(const QString& text)
{
    // These characters are removed, not replaced: "A/B: 1" becomes "AB 1". Two different texts can
    // therefore give the same name.
    static const QString kRefused = QStringLiteral("\\/:*?'\"<>|");
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (!kRefused.contains(c))
            result.append(c);
    }
    return result;
}

// ---- TControllerItem ------------------------------------------------------------

TControllerItem::TControllerItem(TControllerList* owner)
    : Owner(owner), m_properties(std::make_unique<TV730PropertyList>())
{
}

TControllerItem::~TControllerItem() = default;

void TControllerItem::Load(const TV730IniFile*, const QString&)
{
}

int TControllerItem::GetNodeType() const
{
    // An empty bag has no Type and answers -1, which is no valid node type.
    return Integer(kType, -1);
}

void TControllerItem::Save(TV730IniFile& ini, const QString& section) const
{
    m_properties->StoreToIni(ini, section);
}

void TControllerItem::AssignProperties(const TV730PropertyList& list)
{
    // Replaces the whole bag, so references taken from Properties() earlier are no longer valid.
    // The list passed in stays with the caller.
    m_properties = list.Clone();
    for (int i = 0; i < m_properties->GetCount(); ++i)
        keyed(m_properties->GetItem(i));
}

QString TControllerItem::Text(const QString& name) const
{
    return textOf(*m_properties, name);
}

int TControllerItem::Integer(const QString& name, int defaultValue) const
{
    return integerOf(*m_properties, name, defaultValue);
}

void TControllerItem::ResetProperties()
{
    m_properties = std::make_unique<TV730PropertyList>();
}

// ---- TControllerFolder -----------------------------------------------------------

void TControllerFolder::Load(const TV730IniFile* ini, const QString& section)
{
    // Starts from an empty bag, so loading again leaves nothing of the earlier content. The child
    // keys are added by readFolder, which knows their order.
    ResetProperties();
    const QString group = QStringLiteral("1|Контроллер");
    addString(Properties(), kName, {}, nullptr, QStringLiteral("2|Наименование"), group);
    addInteger(Properties(), kType, kRegistryFolder, 0, 2, nullptr, QStringLiteral("3|Тип"), group, true);
    // readLegacy passes no file to get an empty root.
    if (ini)
        Properties().LoadFromIni(*ini, section, nullptr);
    // [Root] is a folder whatever Type it holds, and is written so.
    Properties().Get(kType).SetInitialValue(kRegistryFolder);
    Id = section;
}

// The bag orders the children by caption text, which puts child 10 before
// child 2; written so, the tree's order would change at every save.
void TControllerFolder::Save(TV730IniFile& ini, const QString& section) const
{
    Properties().Get(kType).StoreToIni(ini, section);
    Properties().Get(kName).StoreToIni(ini, section);
    std::vector<const TV730CustomProperty*> children;
    // Collected and sorted by ordinal before writing, because the order of the keys in the file
    // becomes the new ordinals at the next load.
    for (const QString& id : ChildIds())
        children.push_back(Properties().Find(id));
    // Ordinals may repeat after deletions, since AddController uses the item count; the stable
    // sort keeps such children in the order of the bag.
    std::stable_sort(children.begin(), children.end(), [](const auto* a, const auto* b) {
        return VarToInt(a->GetValue()) < VarToInt(b->GetValue());
    });
    for (const TV730CustomProperty* child : children)
        child->StoreToIni(ini, section);
}

void TControllerFolder::AddChild(const QString& id, int ordinal)
{
    // A second link to the same id is ignored and the first ordinal is kept.
    if (HasChild(id))
        return;
    // A child is an integer property: its name is the id and its value the ordinal. Ordinal 10
    // gets a caption ending in "10".
    addInteger(Properties(), id, ordinal, kNoBound, kNoBound, nullptr, kChildCaption + QString::number(ordinal),
               QStringLiteral("1|Контроллер"));
}

bool TControllerFolder::HasChild(const QString& id) const
{
    // The folder's own two properties lie in the same bag and are not children, which also keeps
    // RemoveChild from deleting them.
    return !sameText(id, kType) && !sameText(id, kName) && Properties().Find(id) != nullptr;
}

void TControllerFolder::RemoveChild(const QString& id)
{
    if (HasChild(id))
        Properties().DeleteByName(id);
}

QStringList TControllerFolder::ChildIds() const
{
    // The list is a copy, so callers such as deleteEntry may remove children while they walk
    // through it.
    QStringList ids;
    for (int i = 0; i < Properties().GetCount(); ++i) {
        const QString& name = Properties().GetItem(i)->Name();
        if (!sameText(name, kType) && !sameText(name, kName))
            ids.append(name);
    }
    return ids;
}

// ---- TController -------------------------------------------------------------------

void TController::Load(const TV730IniFile* ini, const QString& section)
{
    Id = section;
    ResetProperties();
    defineControllerProperties(Properties());
    // Without a file or a section the controller keeps the defaults; this is how new controllers
    // are made.
    if (ini && !section.isEmpty())
        Properties().LoadFromIni(*ini, section, nullptr);
    // Sections of the old flat layout knew no access interface: a phone
    // number without an address meant the modem.
    if (section.size() != kIdLength) {
        const QString ip = Text(QStringLiteral("IP"));
        if ((ip == kLoopbackIp || ip.isEmpty()) && !Text(QStringLiteral("PhoneNumber")).isEmpty()) {
            // Interface 1 is the dial-up connection and protocol 0 Modbus RTU. A flat section with
            // a phone number and a loopback or empty address gets both.
            Properties().Get(kAccessInterface).SetInitialValue(1);
            Properties().Get(QStringLiteral("AccessProtocol")).SetInitialValue(0);
        }
    }
    // A section of the flat layout is a controller whatever Type it held;
    // written back with another Type it would be read as something else.
    Properties().Get(kType).SetInitialValue(kRegistryController);
    // After the interface is settled, since the caption depends on it.
    setCaption(Properties());
    // Last, because the scan needs the Id for the folder and the loaded type for the extension.
    ScanConfigFiles();
}

QString TController::GetFileName() const
{
    return Text(kFile);
}

void TController::SetFileName(const QString& name)
{
    Properties().Get(kFile).SetValue(name);
}

int TController::GetVXType() const
{
    return Integer(kVXType, 1);
}

void TController::SetVXType(int type)
{
    Properties().Get(kVXType).SetValue(type);
    // Rewrites the registry file at once. A controller without an owner changes in memory only.
    if (Owner)
        Owner->SaveAll();
}

QString TController::GetConfigExt() const
{
    return GetVXType() == kZrv ? kZrvExt : kVx730Ext;
}

QString TController::MakeConfigFileName(int number) const
{
    // Number 5, serial "12/3" and title "Pump" give "K5_123_Pump.vx730cfg"; an empty serial or
    // title is left out together with its underscore, down to "K5.vx730cfg".
    QString name = u'K' + QString::number(number);
    const QString serial = Text(QStringLiteral("SerialId"));
    if (!serial.isEmpty())
        name += u'_' + RemoveFileNameChars(serial);
    const QString title = Text(kName);
    if (!title.isEmpty())
        name += u'_' + RemoveFileNameChars(title);
    return SafeJoinName(RegistryDirOf(Id), name + u'.' + GetConfigExt());
}

void TController::SetCfgNum(int number)
{
    Properties().Get(kCfgNum).SetValue(number);
    if (!Owner)
        return;
    // Loads the file and replaces just this controller's section, so unsaved changes to other
    // items are not written. The section carries all present properties of the controller, not the
    // counter alone.
    TV730IniFile ini(Owner->FileName());
    Save(ini, Id);
    ini.UpdateFile();
}

QString TController::NextConfigFileName()
{
    QString path;
    do {
        const int number = Integer(kCfgNum);
        // The counter is stored before the name is tried, so a number is not handed out twice even
        // if the caller fails later. With the counter at 4 and K4 on disk, the first pass saves 5,
        // the second saves 6 and returns K5. The file itself is not created here.
        SetCfgNum(number + 1);
        path = MakeConfigFileName(number);
    } while (QFileInfo::exists(path));
    return path;
}

bool TController::AddConfigFile(const QString& path)
{
    const QString folder = RegistryDirOf(Id);
    // The extension follows the controller's type, not the source: "a.zrvcfg" added to a type 1
    // controller is stored as "a.vx730cfg".
    const QString target = SafeJoinName(folder, ConfigBaseName(path) + u'.' + GetConfigExt());
    // A file that already has its final path is not copied onto itself, just listed. That is the
    // usual case for a path from NextConfigFileName.
    if (target != path) {
        // On refusal nothing has been changed yet, neither on disk nor in the list.
        if (QFileInfo::exists(target) &&
            MessageBoxText(nullptr, QStringLiteral("Вопрос"),
                           QStringLiteral("Файл с данным именем уже существует и будет перезаписан.\r\n"
                                          "Вы уверены, что хотите продолжить?"),
                           MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            return false;
        if (!QFileInfo(folder).isDir() && !CreateFolderPath(folder))
            throw EVX730Excetion(QStringLiteral("Ошибка создания каталога ") + folder);
        if (!ReplaceFileWithCopy(path, target))
            throw EVX730Excetion(QStringLiteral("Ошибка копирования файла конфигурации"));
    }
    setConfigFile(ConfigBaseName(path), target);
    return true;
}

void TController::setConfigFile(const QString& name, const QString& path)
{
    // One entry per name, ignoring case: a known name gets the new path but keeps its first
    // spelling.
    for (auto& [base, stored] : m_configFiles) {
        if (sameText(base, name)) {
            stored = path;
            return;
        }
    }
    m_configFiles.emplace_back(name, path);
}

bool TController::DeleteConfigFile(const QString& name)
{
    bool result = true;
    for (auto it = m_configFiles.begin(); it != m_configFiles.end(); ++it) {
        if (it->first == name) {
            // A file that is already gone counts as deleted. If removal fails the result is false,
            // yet the entry leaves the list all the same.
            if (QFileInfo::exists(it->second))
                result = QFile::remove(it->second);
            m_configFiles.erase(it);
            // The erase has invalidated the iterator, so the loop must end here.
            break;
        }
    }
    // The controller must not go on naming a deleted file. The change is in memory until the next
    // save.
    if (GetFileName() == name)
        SetFileName(QString());
    return result;
}

bool TController::GetConfigFilePath(const QString& name, QString& path) const
{
    for (const auto& [base, stored] : m_configFiles) {
        if (sameText(base, name)) {
            path = stored;
            return true;
        }
    }
    // The path keeps its former value, which lets callers test for an empty string they set
    // before.
    return false;
}

// The files are listed, not stored again: a name whose extension differs in
// case, or that holds the extension twice, would otherwise be copied to a
// new name at every load.
void TController::ScanConfigFiles()
{
    // A new controller has no Id yet while it loads, and a flat section may have a name that
    // cannot be a folder.
    if (Id.isEmpty() || !IsSafeFileName(Id))
        return;
    const QString folder = RegistryDirOf(Id);
    const QString suffix = u'.' + GetConfigExt();
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& file : files) {
        const QString name = file.fileName();
        // Only files of the controller's present type are listed. "K5.VX730CFG" gives "K5"; the
        // size test excludes a file whose name is nothing but the extension.
        if (name.size() > suffix.size() && name.endsWith(suffix, Qt::CaseInsensitive))
            setConfigFile(name.left(name.size() - suffix.size()), file.filePath());
    }
}

// ---- TControllerList -------------------------------------------------------------

TControllerList::TControllerList(const QString& fileName)
    : m_fileName(fileName.isEmpty() ? ControllersIniFile() : fileName)
{
    const TV730IniFile ini(m_fileName);
    // The root section tells the two layouts apart. A file with no sections at all goes the flat
    // way and gets a default controller.
    if (ini.SectionExists(kRootId))
        readFolder(ini, kRootId, {}, 0);
    else
        readLegacy(ini);
    // Needed during reading only, to avoid loading a section twice.
    m_visited.clear();
}

TControllerList::~TControllerList() = default;

void TControllerList::append(std::unique_ptr<TControllerItem> item)
{
    item->Owner = this;
    // The items live on the heap, so pointers to them stay valid while the vector grows.
    m_items.push_back(std::move(item));
}

void TControllerList::readFolder(const TV730IniFile& ini, const QString& section, const QString& parentId,
                                 int depth)
{
    // Marked before the children are read, so a folder that leads back to itself is recognised.
    // Folding the case matches how ids are compared.
    m_visited.insert(section.toCaseFolded());
    auto folder = std::make_unique<TControllerFolder>(this);
    folder->Load(&ini, section);
    folder->ParentId = parentId;
    // Taken before the move; the object stays at its address, now owned by the list. The folder is
    // appended ahead of its children.
    TControllerFolder* self = folder.get();
    append(std::move(folder));
    if (!IsSafeFileName(section))
        m_warnings.append(QStringLiteral("Реестр: папка \"%1\" не может иметь каталога").arg(section));
    const QStringList keys = ini.ReadSection(section);
    // The ordinal counts all keys: with Type, Name, A and B in this order, A gets 2 and B gets 3.
    // Just the order matters, so the gaps do no harm.
    for (int ordinal = 0; ordinal < keys.size(); ++ordinal) {
        const QString& child = keys[ordinal];
        if (sameText(child, kType) || sameText(child, kName) || self->HasChild(child))
            continue;
        // The link is recorded before the section is examined, so the folder keeps the key even
        // when the section is not loaded below.
        self->AddChild(child, ordinal);
        // Catches a section listed by two folders as well as a loop, such as A listing B and B
        // listing A.
        if (m_visited.contains(child.toCaseFolded())) {
            m_warnings.append(QStringLiteral("Реестр: раздел \"%1\" уже прочитан").arg(child));
            continue;
        }
        // A section without Type reads as 3, outside the range 0 to 2 that Type may have, and is
        // passed over by the default branch.
        switch (ini.ReadInteger(child, kType, 3)) {
        case kRegistryFolder:
            if (depth < kMaxDepth)
                readFolder(ini, child, section, depth + 1);
            else
                m_warnings.append(QStringLiteral("Реестр: папка \"%1\" вложена слишком глубоко").arg(child));
            break;
        case kRegistryController:
            readController(ini, child, section);
            break;
        default:
            break;
        }
    }
}

void TControllerList::readController(const TV730IniFile& ini, const QString& section, const QString& parentId)
{
    m_visited.insert(section.toCaseFolded());
    auto controller = std::make_unique<TController>(this);
    controller->Load(&ini, section);
    controller->ParentId = parentId;
    // Only a warning: the controller is still loaded, but ScanConfigFiles skips its folder by the
    // same test.
    if (!IsSafeFileName(section))
        m_warnings.append(QStringLiteral("Реестр: контроллер \"%1\" не может иметь каталога").arg(section));
    append(std::move(controller));
}

void TControllerList::readLegacy(const TV730IniFile& ini)
{
    auto root = std::make_unique<TControllerFolder>(this);
    root->Load(nullptr, kRootId);
    TControllerFolder* self = root.get();
    append(std::move(root));
    const QStringList sections = ini.ReadSections();
    for (int ordinal = 0; ordinal < sections.size(); ++ordinal) {
        auto controller = std::make_unique<TController>(this);
        // Loaded under the old section name, whose length triggers the flat layout's rule for the
        // modem. The new id may be assigned only afterwards.
        controller->Load(&ini, sections[ordinal]);
        controller->Id = NewRegistryId();
        controller->ParentId = kRootId;
        self->AddChild(controller->Id, ordinal);
        append(std::move(controller));
    }
    if (sections.isEmpty())
        addDefaultController();
}

void TControllerList::addDefaultController()
{
    auto controller = std::make_unique<TController>(this);
    // The empty section name also counts as flat, but the default phone number is empty, so the
    // interface stays TCP/IP.
    controller->Load(nullptr, {});
    controller->Id = NewRegistryId();
    controller->ParentId = kRootId;
    // The root must already be in the list, which is why readLegacy appends it first.
    FindFolder(kRootId)->AddChild(controller->Id, 1);
    // Copied because the controller is moved away before the selection, and selecting can find it
    // only once it is in the list.
    const QString id = controller->Id;
    controller->Properties().Get(QStringLiteral("IP")).SetInitialValue(kDefaultIp);
    setCaption(controller->Properties());
    append(std::move(controller));
    SelectController(id);
}

QString TControllerList::AddController(const QString& folderId, std::unique_ptr<TController> controller)
{
    TControllerFolder* folder = FindFolder(folderId);
    // A controller passed in is destroyed on this path, since the function already owns it.
    if (!folder)
        return {};
    if (!controller) {
        controller = std::make_unique<TController>(this);
        controller->Load(nullptr, {});
        controller->Id = NewRegistryId();
    }
    controller->ParentId = folder->Id;
    const QString id = controller->Id;
    // Counted before the append, so the ordinal is the index the new item will get. The registry
    // is not saved here.
    folder->AddChild(id, GetCount());
    append(std::move(controller));
    SelectController(id);
    return id;
}

void TControllerList::SaveAll()
{
    TV730IniFile ini(m_fileName);
    // The file is rebuilt from memory, which is how deleted items disappear from it. Sections that
    // were not loaded are dropped too.
    ini.Clear();
    for (const auto& item : m_items)
        item->Save(ini, item->Id);
    ini.UpdateFile();
}

TControllerItem* TControllerList::GetItem(int index) const
{
    // Accepts any index; FindItem relies on this when IndexOf returns -1.
    return index >= 0 && index < GetCount() ? m_items[size_t(index)].get() : nullptr;
}

int TControllerList::IndexOf(const QString& id) const
{
    for (int i = 0; i < GetCount(); ++i) {
        if (sameText(m_items[size_t(i)]->Id, id))
            return i;
    }
    return -1;
}

TControllerItem* TControllerList::FindItem(const QString& id) const
{
    return GetItem(IndexOf(id));
}

TControllerFolder* TControllerList::FindFolder(const QString& id) const
{
    return dynamic_cast<TControllerFolder*>(FindItem(id));
}

TController* TControllerList::FindController(const QString& id) const
{
    return dynamic_cast<TController*>(FindItem(id));
}

void TControllerList::DeleteItem(const QString& parentId, const QString& id)
{
    deleteEntry(parentId, id, 0);
    // Deleting shifts the positions, so the current index is looked up again once the whole
    // subtree is gone.
    reselectCurrent();
}

void TControllerList::deleteEntry(const QString& parentId, const QString& id, int depth)
{
    const int index = IndexOf(id);
    if (index < 0 || depth > kMaxDepth)
        return;
    TControllerItem* item = m_items[size_t(index)].get();
    TControllerFolder* parent = FindFolder(parentId);
    if (auto* folder = dynamic_cast<TControllerFolder*>(item)) {
        const QString folderId = folder->Id;
        for (const QString& child : folder->ChildIds()) {
            const TControllerItem* entry = FindItem(child);
            // A folder may list an entry that was loaded under another parent; only the real
            // parent takes it along.
            if (entry && sameText(entry->ParentId, folderId))
                deleteEntry(folderId, child, depth + 1);
        }
        // The index is searched anew, because deleting the children may have moved the folder.
        m_items.erase(m_items.begin() + IndexOf(folderId));
        if (parent)
            parent->RemoveChild(folderId);
        return;
    }
    // Copied, since the erase destroys the item and the id is still needed for the parent and the
    // folder on disk.
    const QString controllerId = item->Id;
    m_items.erase(m_items.begin() + index);
    // Without a parent just the entry goes; the stored configuration files stay.
    if (parentId.isEmpty())
        return;
    if (parent)
        parent->RemoveChild(controllerId);
    // The whole directory tree is deleted next, so the id must be usable as a single folder name.
    if (IsSafeFileName(controllerId)) {
        const QString folder = RegistryDirOf(controllerId);
        if (QFileInfo(folder).isDir())
            DeleteFolderTree(folder);
    }
}

void TControllerList::reselectCurrent()
{
    // If the current item was deleted, the index becomes -1 and GetCurrent gives null until
    // something else is selected.
    m_currentIndex = m_currentId.isEmpty() ? -1 : IndexOf(m_currentId);
}

void TControllerList::SelectController(const QString& id)
{
    m_currentId = id;
    m_currentIndex = id.isEmpty() ? -1 : IndexOf(id);
    if (m_currentIndex >= 0)
        return;
    // Fallback for an empty or unknown id. The loop does not stop at a match, so the last
    // controller in the list is taken; without any controller the index stays -1.
    for (int i = 0; i < GetCount(); ++i) {
        if (m_items[size_t(i)]->GetNodeType() == kRegistryController) {
            m_currentIndex = i;
            m_currentId = m_items[size_t(i)]->Id;
        }
    }
}

TControllerItem* TControllerList::GetCurrent() const
{
    return GetItem(m_currentIndex);
}

TV730PropertyList* TControllerList::GetCurrentProperties() const
{
    TControllerItem* item = GetCurrent();
    return item ? &item->Properties() : nullptr;
}

bool TControllerList::GetCurrentConfigFile(QString& path) const
{
    const auto* controller = dynamic_cast<const TController*>(GetCurrent());
    // False for a folder, for no selection and for a file name that is not listed. True means
    // listed, not that the file still exists, so callers check the disk themselves.
    return controller && controller->GetConfigFilePath(controller->GetFileName(), path);
}
