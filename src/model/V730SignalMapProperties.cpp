/*
 * Moves signal and address settings between the sections of an object's INI file and one editable
 * text per property. A load gathers the lines into a text and hands it to the base class in one
 * piece; a store returns at once when the property is not stored, and otherwise writes the text
 * back. Kinds that write whole sections erase the old ones first, because a shorter value would
 * leave remains behind. The display texts, and the error checks that treat an empty map as an
 * error, rest on the base's count, which most counted kinds derive from the text through
 * CountOfText.
 */
#include "V730SignalMapProperties.h"

#include "OtherUtils.h"
#include "V730IniFile.h"
#include "V730Info.h"
#include "V730MemIni.h"
#include "V730ModelHost.h"
#include "V730ModelText.h"
#include "V730SectionText.h"
#include "V730TypedNodes.h"

#include <algorithm>

namespace {

const QString kEmptyConfiguration = QStringLiteral("Конфигурация отсутствует");

// The IEC 104 map's parts after "Address", in the order the text holds them.
QStringList iecDataParts()
{
    // "Address" and "TagDisable" are not in this list: the load puts the first ahead of these
    // parts and adds the second only when the file has it. The store adds both names itself before
    // it erases.
    QStringList parts = {QStringLiteral("FrameFormat"), QStringLiteral("AperturaDelta"), QStringLiteral("Scale"),
                         QStringLiteral("BufEnable"),   QStringLiteral("Tags"),          QStringLiteral("Interrogation"),
                         QStringLiteral("Spont")};
    for (int n = 1; n <= 16; ++n)
        parts << QStringLiteral("Interrogation/%1").arg(n);
    return parts;
}

const QString kTagDisable = QStringLiteral("TagDisable");

// Counts the lines that split into a name and a value. The split results are discarded, and a
// repeated name counts each time.
int countKeys(const QStringList& lines)
{
    return int(std::count_if(lines.begin(), lines.end(), [](const QString& line) {
        QString name;
        QString value;
        return SplitNameValue(line, name, value);
    }));
}

// The number of a numbered element section below the object ("<object>/7");
// -1 for any other section. The object is matched in any case, as the INI
// file matches section names: two names that differ in case are one section
// to every read and erase.
int elementNumber(const QString& section, const QString& object)
{
    const QString prefix = object + u'/';
    int number = -1;
    if (!section.startsWith(prefix, Qt::CaseInsensitive))
        return -1;
    const QString rest = section.mid(prefix.size());
    // A sign is refused even where the rest could be read as a number: "-0" would pass the
    // callers' test for a number of at least 0. Below the object "A", the section "A/7" gives 7,
    // while "A/+7" and "A/Tags" give -1.
    if (!TryTextToInt(rest, number) || rest.startsWith(u'-') || rest.startsWith(u'+'))
        return -1;
    return number;
}

// Replaces the sections the value writes by the value's: a section of the
// same name that the file already has would otherwise hide the written one.
void replaceSections(TV730IniFile& ini, const std::vector<TV730TextSection>& sections)
{
    // All erases run before the append. Erasing and appending one section at a time would let the
    // second of two equal names remove the first one just written.
    for (const TV730TextSection& section : sections)
        EraseAllSections(ini, section.Name);
    AppendSections(ini, sections);
}

} // namespace

// ---- TV730IECDataProperty ----------------------------------------------------

int TV730IECDataProperty::HardwareClass() const
{
    TV730Info* info = Root() ? Root()->GetInfo() : nullptr;
    return info ? info->GetVXType() : 0;
}

TV730CustomProperty* TV730IECDataProperty::Clone(TV730PropertyList& list) const
{
    return CloneCounted<TV730IECDataProperty>(list, InfoText());
}

// Only the keys of "Address" count, whatever the other parts hold. A text without that section
// counts as 0, which HasError reports as an error.
int TV730IECDataProperty::CountOfText(const QString& text) const
{
    const TV730SectionText parsed = TV730SectionText::Parse(text);
    const TV730TextSection* address = parsed.Find(QStringLiteral("Address"));
    return address ? countKeys(address->Lines) : 0;
}

void TV730IECDataProperty::LoadFromIni(const TV730IniFile& ini, const QString& section)
{
    QString text = SectionToText(QStringLiteral("Address"), SectionLinesOfFile(ini, section + QStringLiteral("/Address")));
    for (const QString& part : iecDataParts())
        text += SectionToText(part, SectionLinesOfFile(ini, section + u'/' + part));
    // The editor writes the disabled signals with the map; a store that did
    // not read them back would drop them.
    QStringList disabled;
    // The existence check keeps a missing section apart from an empty one: the text gets a
    // TagDisable heading only when the file has the section, so a store does not add one that was
    // never there.
    if (ReadSectionIfExists(ini, section + u'/' + kTagDisable, disabled))
        text += SectionToText(kTagDisable, disabled);
    SetInitialText(text);
}

void TV730IECDataProperty::StoreToIni(TV730IniFile& ini, const QString& section) const
{
    if (!Stored())
        return;
    // The fixed parts are erased whether or not the text still has them. replaceSections erases
    // only the names it is about to write, so a part removed from the text would otherwise stay in
    // the file.
    QStringList erased = iecDataParts();
    erased << QStringLiteral("Address") << kTagDisable;
    for (const QString& part : erased)
        EraseAllSections(ini, section + u'/' + part);
    std::vector<TV730TextSection> written = TV730SectionText::Parse(Text()).Sections();
    for (TV730TextSection& part : written) {
        // For the object "A", the text's section "Tags" is written as "A/Tags", while "_X" keeps
        // its bare name; for the latter the section "/_X" is erased as well.
        if (!part.Name.startsWith(u'_'))
            part.Name = section + u'/' + part.Name;
        else
            EraseAllSections(ini, u'/' + part.Name);  // as a load of the file names it
    }
    replaceSections(ini, written);
    // Must follow replaceSections: before it the old Tags are already erased and the new ones not
    // yet written, so the count would be wrong.
    ini.WriteInteger(section, QStringLiteral("MaxLoadTag"),
                     int(ini.ReadSectionValues(section + QStringLiteral("/Tags")).size()));
}

QString TV730IECDataProperty::GetDisplayText() const
{
    return Count() < 1 ? kEmptyConfiguration : QString::number(Count()) + QStringLiteral(" тегов");
}

bool TV730IECDataProperty::HasError()
{
    // Clears the text of an earlier check, so an empty map is reported by the return value alone.
    SetErrorText(QString());
    return Count() == 0;
}

void TV730IECDataProperty::Edit(QObject* owner)
{
    EnsureSignalsLoaded();
    OpenEditor(QStringLiteral("TfrmIECConfig"), owner);
}

// ---- TV730IECClientDataProperty ----------------------------------------------

TV730CustomProperty* TV730IECClientDataProperty::Clone(TV730PropertyList& list) const
{
    auto* clone = CloneCounted<TV730IECClientDataProperty>(list, InfoText());
    // CloneCounted is given only the info text, so this setting has to be copied by hand; without
    // it a clone would fall back to the default of 2.
    clone->m_showFunction = m_showFunction;
    return clone;
}

int TV730IECClientDataProperty::CountOfText(const QString& text) const
{
    // The sections, which the store writes as elements; a line of an element
    // that merely begins with "[" is none.
    return int(TV730SectionText::Parse(text).Sections().size());
}

// Collects the numbered sections in the order the file lists them, not by number, and gaps between
// numbers do no harm. Each heading in the text is the part of the section name after the object
// and its slash.
void TV730IECClientDataProperty::LoadFromIni(const TV730IniFile& ini, const QString& section)
{
    QString text;
    QSet<QString> seen;
    for (const QString& found : ini.ReadSections()) {
        const int number = elementNumber(found, section);
        // Names are compared case-folded because "A/1" and "a/1" are one section to every read;
        // taking both would load the same element twice.
        if (number < 0 || seen.contains(found.toCaseFolded()))
            continue;
        seen.insert(found.toCaseFolded());
        const QStringList lines = SectionLinesOfFile(ini, found);
        // An element section without lines gets no heading in the text, so it does not count as an
        // element.
        if (!lines.isEmpty())
            text += SectionToText(found.mid(section.size() + 1), lines);
    }
    SetInitialText(text);
}

void TV730IECClientDataProperty::StoreToIni(TV730IniFile& ini, const QString& section) const
{
    if (!Stored())
        return;
    // Only numbered sections are erased, so another section below the object, such as "A/Other",
    // survives. The old elements must go first: when three are cut down to two, nothing else would
    // remove "A/3".
    for (const QString& found : SectionsBelow(ini, section + u'/')) {
        if (elementNumber(found, section) >= 0)
            EraseAllSections(ini, found);
    }
    std::vector<TV730TextSection> written = TV730SectionText::Parse(Text()).Sections();
    // The position in the text decides the number, and the heading is ignored: sections "3" and
    // "7" of the text become "A/1" and "A/2".
    for (size_t i = 0; i < written.size(); ++i)
        written[i].Name = section + u'/' + QString::number(i + 1);
    replaceSections(ini, written);
}

QString TV730IECClientDataProperty::GetDisplayText() const
{
    return Count() == 0 ? kEmptyConfiguration : ElementCountText(Count());
}

bool TV730IECClientDataProperty::HasError()
{
    SetErrorText(QString());
    return Count() == 0;
}

void TV730IECClientDataProperty::Edit(QObject* owner)
{
    OpenEditor(QStringLiteral("TfrmIECClientConfig"), owner);
}

// ---- TV730SNMPAddressProperty ------------------------------------------------

TV730CustomProperty* TV730SNMPAddressProperty::Clone(TV730PropertyList& list) const
{
    return CloneCounted<TV730SNMPAddressProperty>(list, InfoText());
}

int TV730SNMPAddressProperty::CountOfText(const QString& text) const
{
    const QStringList lines = TextToLines(text);
    return int(std::count_if(lines.begin(), lines.end(), [](const QString& line) {
        // The line is split at its first "=", and something must follow it: "5=abc" counts, while
        // "5=" and a line without "=" do not.
        const qsizetype eq = line.indexOf(u'=');
        return eq >= 0 && !line.mid(eq + 1).isEmpty();
    }));
}

void TV730SNMPAddressProperty::LoadFromIni(const TV730IniFile& ini, const QString& section)
{
    QString text;
    for (const QString& line : ini.ReadSectionValues(section + u'/' + Name()))
        text += line + QStringLiteral("\r\n");
    SetInitialText(text);
}

void TV730SNMPAddressProperty::StoreToIni(TV730IniFile& ini, const QString& section) const
{
    if (!Stored())
        return;
    const QString table = section + u'/' + Name();
    // The whole table goes first, so that an index removed from the text disappears from the file
    // too.
    EraseAllSections(ini, table);
    // A repeated index is written once, with its first value.
    QSet<QString> written;
    for (const QString& line : TextToLines(Text())) {
        QString name;
        QString value;
        // Names are compared case-folded, in line with the file's matching of names. Without this
        // check a later line would reach WriteString with the same key and could replace the first
        // value.
        if (!SplitNameValue(line, name, value) || written.contains(name.toCaseFolded()))
            continue;
        written.insert(name.toCaseFolded());
        ini.WriteString(table, name, value);
    }
}

QString TV730SNMPAddressProperty::GetDisplayText() const
{
    return Count() == 0 ? kEmptyConfiguration : ElementCountText(Count());
}

bool TV730SNMPAddressProperty::HasError()
{
    SetErrorText(QString());
    return Count() == 0;
}

void TV730SNMPAddressProperty::Edit(QObject* owner)
{
    EnsureSignalsLoaded();
    OpenEditor(QStringLiteral("TfrmSNMPConfig"), owner);
}

// ---- TV730IPFilterProperty ---------------------------------------------------

TV730CustomProperty* TV730IPFilterProperty::Clone(TV730PropertyList& list) const
{
    return CloneCounted<TV730IPFilterProperty>(list, InfoText());
}

int TV730IPFilterProperty::CountOfText(const QString& text) const
{
    return int(TextToLines(text).size());
}

void TV730IPFilterProperty::LoadFromIni(const TV730IniFile& ini, const QString& section)
{
    QStringList addresses;
    // Empty keys are skipped, so the text has no gaps: with only Ip2 and Ip4 set, it holds two
    // lines. A store then writes them as Ip1 and Ip2.
    for (int n = 1; n <= 5; ++n) {
        const QString address = ini.ReadString(GetSection(section), QStringLiteral("Ip%1").arg(n), QString());
        if (!address.isEmpty())
            addresses << address;
    }
    SetInitialText(addresses.join(QStringLiteral("\r\n")));
}

void TV730IPFilterProperty::StoreToIni(TV730IniFile& ini, const QString& section) const
{
    if (!Stored())
        return;
    const QStringList addresses = TextToLines(Text());
    // Goes through all five keys, not just the lines present: with two addresses, Ip1 and Ip2 are
    // written and Ip3 to Ip5 deleted, so no old address stays in force.
    for (int n = 1; n <= 5; ++n) {
        const QString key = QStringLiteral("Ip%1").arg(n);
        if (n <= addresses.size())
            ini.WriteString(GetSection(section), key, addresses[n - 1]);
        else
            ini.DeleteKey(GetSection(section), key);
    }
}

QString TV730IPFilterProperty::GetDisplayText() const
{
    return Count() == 0 ? QStringLiteral("Без ограничений")
                        : QStringLiteral("Разрешено ") + QString::number(Count()) + QStringLiteral(" адресов");
}

bool TV730IPFilterProperty::HasError()
{
    // An empty filter means no restriction, so a count of 0 is not reported here as it is for the
    // maps; the string property's own check decides.
    return TV730StringProperty::HasError();
}

void TV730IPFilterProperty::Edit(QObject* owner)
{
    OpenEditor(QStringLiteral("TfrmIPFilter"), owner);
}

// ---- TV730TagChoiceProperty --------------------------------------------------

TV730TagChoiceProperty::TV730TagChoiceProperty(IV730ConfigRoot* root, const QString& name, const QString& group,
                                               const QString& caption, const QString& keyName,
                                               const QString& sectionPath)
    : TV730BlobProperty(root, name, group, caption, QString()),
      m_keyName(keyName.isEmpty() ? name : keyName), m_sectionPath(sectionPath)
{
}

TV730CustomProperty* TV730TagChoiceProperty::Clone(TV730PropertyList& list) const
{
    // Passes the key name with the constructor's fallback already applied, so the clone uses the
    // same key as this property.
    return CloneBlob<TV730TagChoiceProperty>(list, m_keyName, m_sectionPath);
}

QString TV730TagChoiceProperty::iniSection(const QString& section) const
{
    // An empty path gives the object section itself, without a trailing slash; for the object "A"
    // and the path "B/C" the result is "A/B/C". Load and store both go through here, so they stay
    // on the same section.
    return m_sectionPath.isEmpty() ? section : section + u'/' + m_sectionPath;
}

void TV730TagChoiceProperty::LoadFromIni(const TV730IniFile& ini, const QString& section)
{
    SetInitialText(ini.ReadString(iniSection(section), m_keyName, QString()));
}

void TV730TagChoiceProperty::StoreToIni(TV730IniFile& ini, const QString& section) const
{
    if (!Stored())
        return;
    // An empty choice removes the key instead of writing an empty value. The load reads a missing
    // key as empty, so both directions agree.
    if (Text().isEmpty())
        ini.DeleteKey(iniSection(section), m_keyName);
    else
        ini.WriteString(iniSection(section), m_keyName, Text());
}

QString TV730TagChoiceProperty::GetDisplayText() const
{
    // Tested before the describer is asked, so that an unset choice shows as blank and not as an
    // unknown signal.
    if (Text().isEmpty())
        return {};
    const TV730ModelHost::TSignalDescriber& describer = ModelHost().SignalDescriber();
    if (!describer)
        return Text();
    const std::optional<TV730SignalDescription> signal = describer(Root(), Text());
    if (!signal)
        return QStringLiteral("Unknown");
    return signal->GroupCaption + QStringLiteral(": ") + signal->DeviceCaption + u'/' + signal->Description;
}

void TV730TagChoiceProperty::Edit(QObject* owner)
{
    OpenEditor(QStringLiteral("TfrmTagSelDlg"), owner);
}

// ---- TV730ControlTCConfigProperty --------------------------------------------

TV730ControlTCConfigProperty::TV730ControlTCConfigProperty(IV730ConfigRoot* root, const QString& name,
                                                           const QString& group, const QString& caption,
                                                           const QString& infoText)
    : TV730BlobProperty(root, name, group, caption, infoText)
{
    // GetSection applies this sub-section in both load and store. The constructor sets it, so
    // Clone needs to pass only the info text.
    SetSubSection(QStringLiteral("impulse"));
}

TV730CustomProperty* TV730ControlTCConfigProperty::Clone(TV730PropertyList& list) const
{
    return CloneBlob<TV730ControlTCConfigProperty>(list, InfoText());
}

void TV730ControlTCConfigProperty::LoadFromIni(const TV730IniFile& ini, const QString& section)
{
    QString text;
    for (const QString& part : {QStringLiteral("DefType"), QStringLiteral("Min"), QStringLiteral("Max")})
        text += SectionToText(part, SectionLinesOfFile(ini, GetSection(section) + u'/' + part));
    SetInitialText(text);
}

void TV730ControlTCConfigProperty::StoreToIni(TV730IniFile& ini, const QString& section) const
{
    if (!Stored())
        return;
    QString prefix = GetSection(section);
    // The prefix needs exactly one closing slash: it separates the part names from the section and
    // keeps a sibling whose name merely begins alike out of the erase below.
    if (!prefix.endsWith(u'/'))
        prefix += u'/';
    // Everything below the section goes, not just the parts the load reads, so what remains
    // afterwards is what the text holds.
    for (const QString& found : SectionsBelow(ini, prefix))
        EraseAllSections(ini, found);
    std::vector<TV730TextSection> written = TV730SectionText::Parse(Text()).Sections();
    for (TV730TextSection& part : written)
        part.Name = prefix + part.Name;
    replaceSections(ini, written);
}

// ---- TV730SPODUSRoutingTableProperty -----------------------------------------

TV730CustomProperty* TV730SPODUSRoutingTableProperty::Clone(TV730PropertyList& list) const
{
    auto* clone = CloneCounted<TV730SPODUSRoutingTableProperty>(list, InfoText());
    clone->m_objectSection = m_objectSection;
    return clone;
}

// Both results are cleared first, so each early return leaves them empty. The device is looked up
// by the last component of the path: "x/y/17" asks for the Id "17", and a path ending in a slash
// asks for nothing.
void TV730SPODUSRoutingTableProperty::deviceOf(const QString& smid, QString& id, QString& description) const
{
    id.clear();
    description.clear();
    TV730TypedDynList* devices = Root() ? Root()->GetDevices() : nullptr;
    if (!devices)
        return;
    const QString last = smid.section(u'/', -1);
    if (last.isEmpty())
        return;
    // The cast yields null both when no node has this Id and when the node is of another type; the
    // results then stay empty.
    if (auto* device = dynamic_cast<TV730TypedDynListNode*>(devices->FindById(last))) {
        id = device->Id();
        description = device->Description();
    }
}

void TV730SPODUSRoutingTableProperty::LoadFromIni(const TV730IniFile& ini, const QString& section)
{
    m_objectSection = section;
    const QString prefix = section + QStringLiteral("/Tab/");
    // Adds the two display lines for a "smid" key and does nothing for other keys. Both lines
    // appear even when no device is found, with empty values; isShownOnly takes them out again on
    // store.
    const auto showDevice = [this](QStringView name, QStringView value, QString& text) {
        if (name.compare(u"smid", Qt::CaseInsensitive) != 0)
            return;
        QString id;
        QString description;
        deviceOf(value.toString(), id, description);
        text += u"Name=";
        text += description;
        text += u"\r\nid=";
        text += id;
        text += u"\r\n";
    };
    QString text;
    int n = 1;
    // The loop condition does the work: it appends row n and ends the loop at the first row that
    // is missing. With rows 1, 2 and 4 in the file, it stops at n = 3 and row 4 is not loaded.
    for (; n <= kMaxRows && AppendSectionOfFile(text, ini, prefix + QString::number(n), QString::number(n), showDevice);
         ++n) {
    }
    SetLoadedText(text);
    // The loop leaves n one past the last row loaded, so n - 1 is the number of rows, also when
    // the limit ended it. This class has no CountOfText of its own, so the count is set here.
    SetCount(n - 1);
}

namespace {

// "Name" and "id" only show the routed device: the file never holds them.
bool isShownOnly(const QString& line)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return false;
    // Only the trimmed part before the first "=" is compared, in any case, so " NAME =x" is
    // recognised while "Names=x" is kept as data.
    const QStringView name = QStringView(line).first(eq).trimmed();
    return name.compare(u"Name", Qt::CaseInsensitive) == 0 || name.compare(u"id", Qt::CaseInsensitive) == 0;
}

} // namespace

void TV730SPODUSRoutingTableProperty::StoreToIni(TV730IniFile& ini, const QString& section) const
{
    if (!Stored())
        return;
    const QString prefix = section + QStringLiteral("/Tab/");
    EraseNumberedSections(ini, [&](int n) { return prefix + QString::number(n); }, kMaxRows);
    const TV730SectionText parsed = TV730SectionText::Parse(Text());
    std::vector<TV730TextSection> written;
    // Rows are looked up by number, so their order in the text does not matter. The first missing
    // number ends the table, just as on load.
    for (int n = 1; n <= kMaxRows; ++n) {
        const TV730TextSection* row = parsed.Find(QString::number(n));
        if (!row)
            break;
        QStringList lines;
        lines.reserve(row->Lines.size());
        for (const QString& line : row->Lines)
            if (!isShownOnly(line))
                lines << line;
        written.push_back({prefix + QString::number(n), std::move(lines)});
    }
    AppendSections(ini, written);
}

QString TV730SPODUSRoutingTableProperty::GetDisplayText() const
{
    return Count() <= 0 ? QStringLiteral("Нет") : ElementCountText(Count());
}

bool TV730SPODUSRoutingTableProperty::HasError()
{
    // A routing table may be empty, so unlike the signal maps it reports no error for a count of
    // 0.
    SetErrorText(QString());
    return false;
}

void TV730SPODUSRoutingTableProperty::Edit(QObject* owner)
{
    OpenEditor(QStringLiteral("TfrmSPODUSRouteTableEdit"), owner);
}
