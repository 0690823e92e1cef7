/*
 * Checks the properties that keep a whole map or table of signals as one text. LoadFromIni gathers
 * the text from sections below an object's section, Text, Count and GetDisplayText show it, and
 * SetText or an editor replaces it before StoreToIni writes it back. Tests mostly store into the
 * same INI they loaded from, which shows both which old sections go and which foreign ones stay.
 * The routing table also looks up names in the root's device list, so that list has to be set
 * before loading. The last test opens the editor of each kind through handlers registered with the
 * model's host.
 */
#include "ModelTestSupport.h"
#include "QtTestPrinters.h"
#include "TypedModelTestSupport.h"
#include "V730IniFile.h"
#include "V730SignalMapProperties.h"

namespace {

// The object's own section. The properties put their sections below it, so a name is appended with
// a slash, as in /exports/cfg/2/Tags.
const QString kObject = "/exports/cfg/2";

TV730IniFile iniOf(const QString& text)
{
    TV730IniFile ini;
    ini.SetText(text);
    return ini;
}

// The lines bring their own line ends; the helper adds the empty line that closes a section. This
// is also the form GetText() returns, so expected file texts can be built with it.
QString section(const QString& name, const QString& lines)
{
    return "[" + name + "]\r\n" + lines + "\r\n";
}

class V730SignalMapProperties : public TypedModelTest
{
protected:
    // Serves the kinds that need no more than a name and a caption. A signal reference also takes
    // a key and a section, so its tests call AddNew themselves.
    template <class T>
    T* Add(const QString& name = "map", const QString& caption = "10|Карта")
    {
        return list.AddNew<T>(&root, name, "Основные", caption, "");
    }

    // The root's device list: one meter, Id 5, "Счётчик 5".
    std::unique_ptr<TTestDeviceList> meterFiveOnly()
    {
        // Both files are written before the list is created, since the device's type=1 refers to
        // the type with Id 1 defined here.
        PutLocal("devices/types.ini", "[devices/types/1]\r\ntype=0\r\n");
        PutControllerText("/usr/moravel/cfg/devices/list.ini",
                          "[devices/list]\r\nnextid=9\r\n[devices/list/5]\r\ntype=1\r\ndescription=Счётчик 5\r\n");
        std::unique_ptr<TTestDeviceList> devices = NewList<TTestDeviceList>();
        // The root gets a bare pointer, so the caller must hold the returned list for as long as a
        // property may look up devices.
        root.Devices = devices.get();
        return devices;
    }

    TV730PropertyList list;
};

} // namespace

TEST_F(V730SignalMapProperties, IecMapCountsAddressesAndWritesTheLoadTagCount)
{
    auto* map = Add<TV730IECDataProperty>();
    // Holds a stale MaxLoadTag, a signal line without "=" and a /_common section outside the
    // object, each of which is followed through the stores below.
    TV730IniFile ini = iniOf(section(kObject, "name=x\r\nMaxLoadTag=9\r\n") +
                             section(kObject + "/Address", "1=100\r\n2=101\r\n3=102\r\n") +
                             section(kObject + "/Tags", "1=dev$1\\AI\r\n17\r\n") +
                             section(kObject + "/Interrogation/16", "g=1\r\n") +
                             section(kObject + "/TagDisable", "1=1\r\n") + section("/_common", "old=1\r\n"));
    map->LoadFromIni(ini, kObject);
    // The three addresses count, not the two signal lines.
    EXPECT_EQ(map->Count(), 3);
    EXPECT_EQ(map->GetDisplayText(), "3 тегов");
    EXPECT_FALSE(map->HasError());
    EXPECT_FALSE(map->IsModified());
    // The parts come in a fixed order, and one missing from the file, here FrameFormat, still
    // appears as an empty section.
    EXPECT_TRUE(map->Text().startsWith("[Address]\r\n1=100\r\n2=101\r\n3=102\r\n\r\n[FrameFormat]\r\n\r\n"));
    EXPECT_TRUE(map->Text().endsWith("[Interrogation/16]\r\ng=1\r\n\r\n[TagDisable]\r\n1=1\r\n\r\n"));

    // Stored unchanged: every part is back, TagDisable included, and the
    // number of signal lines (IDs without "=" too) is the load count.
    map->StoreToIni(ini, kObject);
    EXPECT_EQ(ini.ReadSectionValues(kObject + "/TagDisable"), QStringList({"1=1"}));
    EXPECT_EQ(ini.ReadSectionValues(kObject + "/Tags"), QStringList({"1=dev$1\\AI", "17"}));
    EXPECT_EQ(ini.ReadString(kObject, "MaxLoadTag", ""), "2");
    EXPECT_EQ(ini.ReadSectionValues(kObject + "/Interrogation/16"), QStringList({"g=1"}));

    // The new text leaves out TagDisable and Interrogation/16, so storing it has to remove their
    // sections rather than leave the old ones behind.
    map->SetText("[Address]\r\n1=5\r\n[Tags]\r\n1=a\r\n[_common]\r\nnew=2\r\n");
    EXPECT_EQ(map->Count(), 1);
    map->StoreToIni(ini, kObject);
    EXPECT_FALSE(ini.SectionExists(kObject + "/TagDisable"));
    EXPECT_FALSE(ini.SectionExists(kObject + "/Interrogation/16"));
    // Written under its own name; the old one, as a load normalised it, is
    // gone so that it cannot hide the new one at the next load.
    EXPECT_EQ(ini.ReadSectionValues("_common"), QStringList({"new=2"}));
    EXPECT_FALSE(ini.SectionExists("/_common"));
    EXPECT_EQ(ini.ReadString(kObject, "MaxLoadTag", ""), "1");
    // The object's other keys do not belong to the map and survive each store.
    EXPECT_EQ(ini.ReadString(kObject, "name", ""), "x");
    EXPECT_FALSE(ini.SectionExists(kObject + "/_common"));

    // An Address part without lines counts as no configuration. HasError() is then true while
    // ErrorText() is empty, so the text cannot be used to detect the error.
    map->SetText("[Address]\r\n");
    EXPECT_EQ(map->GetDisplayText(), "Конфигурация отсутствует");
    EXPECT_TRUE(map->HasError());
    EXPECT_EQ(map->ErrorText(), "");
}

TEST_F(V730SignalMapProperties, ClientElementsAreRenumberedOnStore)
{
    auto* elements = Add<TV730IECClientDataProperty>();
    // An element needs a section named by a plain number and with some content, so x, -1 and the
    // empty 7 are passed over. The length 6 is given for section 8 because its text contains zero
    // characters, which would otherwise end the string early.
    TV730IniFile ini = iniOf(section(kObject + "/5", "ioa=1\r\n") + section(kObject + "/x", "k=v\r\n") +
                             section(kObject + "/7", "") + section(kObject + "/8", QString::fromUtf16(u"\u0001\r\0\0\r\n", 6)) +
                             section(kObject + "/9", "ioa=2\r\n") +
                             section(kObject + "/-1", "ioa=3\r\n") + section("/Exports/cfg/2/4", "ioa=4\r\n") +
                             section(kObject + "/4", "ioa=hidden\r\n"));
    elements->LoadFromIni(ini, kObject);
    // A name differing in case is the same section to the INI file: read
    // once, with the lines every read of that name gives. A section of
    // control characters alone reads back empty once stored: no element.
    EXPECT_EQ(elements->Text(), "[5]\r\nioa=1\r\n\r\n[9]\r\nioa=2\r\n\r\n[4]\r\nioa=4\r\n\r\n");
    EXPECT_EQ(elements->Count(), 3);
    EXPECT_EQ(elements->GetDisplayText(), "3 элемента");
    // Elements are numbered anew in text order: 5, 9 and 4 become 1, 2 and 3, so an element's
    // number is not a lasting identity. The sections x and -1, which are no elements, stay, while
    // the skipped 7 and 8 are removed.
    elements->StoreToIni(ini, kObject);
    EXPECT_EQ(ini.ReadSections(),
              QStringList({kObject + "/x", kObject + "/-1", kObject + "/1", kObject + "/2", kObject + "/3"}));
    EXPECT_EQ(ini.ReadSectionValues(kObject + "/3"), QStringList({"ioa=4"}));

    elements->SetText("");
    EXPECT_EQ(elements->GetDisplayText(), "Конфигурация отсутствует");
    EXPECT_TRUE(elements->HasError());
    elements->SetShowFunction(1);
    EXPECT_TRUE(elements->ShowFunctionColumn());
    TV730PropertyList copies;
    // ShowFunction is a setting of the property and not part of its text, so Clone has to carry it
    // over separately.
    EXPECT_EQ(dynamic_cast<TV730IECClientDataProperty&>(*elements->Clone(copies)).ShowFunction(), 1);
}

TEST_F(V730SignalMapProperties, SnmpTableCountsTheIndexesThatNameASignal)
{
    auto* table = Add<TV730SNMPAddressProperty>("snmp");
    // Index 2 is present but names no signal, which leaves a count of 2 for three lines.
    TV730IniFile ini = iniOf(section(kObject + "/snmp", "1=dev$1\\AI\r\n2=\r\n3=dev$2\\DI\r\n"));
    table->LoadFromIni(ini, kObject);
    EXPECT_EQ(table->Count(), 2);
    EXPECT_EQ(table->GetDisplayText(), "2 элемента");
    // Storing keeps the first of the two lines for index 1, writes index 2 with its empty value
    // and drops the line without "=".
    table->SetText("1=a\r\n2=\r\n1=b\r\nnoname\r\n");
    EXPECT_EQ(table->Count(), 2);
    table->StoreToIni(ini, kObject);
    EXPECT_EQ(ini.ReadSectionValues(kObject + "/snmp"), QStringList({"1=a", "2="}));
}

TEST_F(V730SignalMapProperties, IpFilterKeepsAtMostFiveAddresses)
{
    auto* filter = Add<TV730IPFilterProperty>("ipfilter");
    // Makes the addresses come from the section "net" instead of one named after the property.
    filter->SetSubSection("net");
    // The gap at Ip2 is skipped and does not end the list, whereas Ip6 lies beyond the five keys
    // that belong to the filter.
    TV730IniFile ini = iniOf(section(kObject + "/net", "Ip1=10.0.0.1\r\nIp3=10.0.0.3\r\nIp6=10.0.0.6\r\n"));
    filter->LoadFromIni(ini, kObject);
    EXPECT_EQ(filter->Text(), "10.0.0.1\r\n10.0.0.3");
    EXPECT_EQ(filter->GetDisplayText(), "Разрешено 2 адресов");

    // Six addresses are given and the sixth, "f", is not stored. The Ip6 already in the file is
    // left as it was; Ip1 and Ip3 keep their places and the new keys follow it.
    filter->SetText("a\r\nb\r\nc\r\nd\r\ne\r\nf");
    filter->StoreToIni(ini, kObject);
    EXPECT_EQ(ini.ReadSectionValues(kObject + "/net"),
              QStringList({"Ip1=a", "Ip3=c", "Ip6=10.0.0.6", "Ip2=b", "Ip4=d", "Ip5=e"}));
    // A shorter list removes the keys it no longer needs, so no address from the longer one stays
    // in force.
    filter->SetText("a\r\nb");
    filter->StoreToIni(ini, kObject);
    EXPECT_EQ(ini.ReadSectionValues(kObject + "/net"), QStringList({"Ip1=a", "Ip6=10.0.0.6", "Ip2=b"}));
    // An empty filter means no restriction, and is shown as such rather than as a missing
    // configuration.
    filter->SetText("");
    EXPECT_EQ(filter->GetDisplayText(), "Без ограничений");
}

TEST_F(V730SignalMapProperties, SignalReferenceIsDescribedByTheWindowLayer)
{
    // The last two arguments are the key and the section. An empty key falls back on the
    // property's name, so the value is read from "tag" in /control.
    auto* reference = list.AddNew<TV730TagChoiceProperty>(&root, "tag", "Основные", "Сигнал", "", "control");
    EXPECT_EQ(reference->KeyName(), "tag");
    TV730IniFile ini = iniOf(section(kObject + "/control", "tag=dev$1\\AI\r\n"));
    reference->LoadFromIni(ini, kObject);
    EXPECT_EQ(reference->Text(), "dev$1\\AI");
    EXPECT_EQ(reference->GetDisplayText(), "dev$1\\AI");  // nobody describes signals

    // The describer may decline by returning nullopt. That differs from having no describer: the
    // raw name was shown above, but a name this one does not know is shown as "Unknown".
    ModelHost().SetSignalDescriber(
        [&](IV730ConfigRoot* asked, const QString& name) -> std::optional<TV730SignalDescription> {
            EXPECT_EQ(asked, &root);
            if (name != "dev$1\\AI")
                return std::nullopt;
            return TV730SignalDescription{"Измерения", "Счётчик", "Ток"};
        });
    EXPECT_EQ(reference->GetDisplayText(), "Измерения: Счётчик/Ток");
    reference->SetText("dev$9\\AI");
    EXPECT_EQ(reference->GetDisplayText(), "Unknown");
    reference->StoreToIni(ini, kObject);
    EXPECT_EQ(ini.ReadSectionValues(kObject + "/control"), QStringList({"tag=dev$9\\AI"}));
    // An empty reference shows nothing, not "Unknown", and storing it removes the key instead of
    // writing "tag=".
    reference->SetText("");
    EXPECT_EQ(reference->GetDisplayText(), "");
    reference->StoreToIni(ini, kObject);
    EXPECT_EQ(ini.ReadSectionValues(kObject + "/control"), QStringList());

    // The reverse case: a key that differs from the name, and an empty section, which puts the
    // value straight into the object's own section. The clone must keep both.
    auto* keyed = list.AddNew<TV730TagChoiceProperty>(&root, "tag2", "Основные", "Сигнал", "signal", "");
    keyed->SetText("x");
    keyed->StoreToIni(ini, kObject);
    EXPECT_EQ(ini.ReadString(kObject, "signal", ""), "x");
    TV730PropertyList copies;
    auto& copy = dynamic_cast<TV730TagChoiceProperty&>(*keyed->Clone(copies));
    EXPECT_EQ(copy.KeyName(), "signal");
    EXPECT_EQ(copy.SectionPath(), "");
}

TEST_F(V730SignalMapProperties, PulseSettingsReplaceEverySectionBelowTheirOwn)
{
    auto* pulses = Add<TV730ControlTCConfigProperty>("impulse");
    // Old lies below the property's section, while impulsex merely begins with the same letters; a
    // plain prefix comparison would confuse the two.
    TV730IniFile ini = iniOf(section(kObject + "/impulse/DefType", "1=2\r\n") + section(kObject + "/impulse/Max", "1=9\r\n") +
                             section(kObject + "/impulse/Old", "z=1\r\n") + section(kObject + "/impulsex", "k=v\r\n"));
    pulses->LoadFromIni(ini, kObject);
    // Only the three known parts are shown, in fixed order and with Min empty; Old does not
    // appear.
    EXPECT_EQ(pulses->Text(), "[DefType]\r\n1=2\r\n\r\n[Min]\r\n\r\n[Max]\r\n1=9\r\n\r\n");
    EXPECT_EQ(pulses->GetDisplayText(), "");
    pulses->SetText("[DefType]\r\n1=3\r\n[Min]\r\n1=1\r\n");
    pulses->StoreToIni(ini, kObject);
    // Old and Max are gone, neither being in the new text, while impulsex stays. It now comes
    // first because the pulse sections were removed and written again after it.
    EXPECT_EQ(ini.ReadSections(), QStringList({kObject + "/impulsex", kObject + "/impulse/DefType", kObject + "/impulse/Min"}));
    pulses->Edit(nullptr);  // no editor of its own
}

TEST_F(V730SignalMapProperties, RoutingTableReadsRowsUpToTheFirstMissingAndNamesTheirDevices)
{
    const std::unique_ptr<TTestDeviceList> devices = meterFiveOnly();
    auto* table = Add<TV730SPODUSRoutingTableProperty>("route", "01|Таблица маршрутизации");
    table->SetReadOnly(true);
    int events = 0;
    // Counts change notices; loading must raise none, even though it leaves the table marked as
    // modified.
    table->SetOnChange([&](TV730CustomProperty&) { ++events; });
    const QString row4 = section(kObject + "/Tab/4", "smid=/devices/cfg/5\r\n");
    // Row 3 is missing, since 3x is not a row number, so reading stops there and row 4 is never
    // reached. Row 2 is empty but present, and therefore counts as a row.
    TV730IniFile ini = iniOf(section(kObject + "/Tab/1", "smid=/devices/cfg/5\r\nmeterid=7\r\nHDLCAddr=17\r\nPermit=1\r\n") +
                             section(kObject + "/Tab/2", "") + row4 +
                             section(kObject + "/Tab/3x", "smid=/devices/cfg/8\r\n"));
    table->LoadFromIni(ini, kObject);
    // Name and id are not in the file. They are inserted after smid from the device list:
    // /devices/cfg/5 leads to Id 5 and its description.
    EXPECT_EQ(table->Text(), "[1]\r\nsmid=/devices/cfg/5\r\nName=Счётчик 5\r\nid=5\r\nmeterid=7\r\nHDLCAddr=17\r\n"
                             "Permit=1\r\n\r\n[2]\r\n\r\n");
    EXPECT_EQ(table->Count(), 2);
    EXPECT_EQ(table->GetDisplayText(), "2 элемента");
    EXPECT_EQ(table->ObjectSection(), kObject);
    EXPECT_TRUE(table->IsModified());  // a loaded table counts as changed
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(table->HasError());

    table->StoreToIni(ini, kObject);
    // Rows 1 and 2 are written anew at the end without the inserted Name and id. Row 4 and section
    // 3x were not part of the loaded table and are left in place.
    EXPECT_EQ(ini.GetText(), row4 + section(kObject + "/Tab/3x", "smid=/devices/cfg/8\r\n") +
                                 section(kObject + "/Tab/1",
                                         "smid=/devices/cfg/5\r\nmeterid=7\r\nHDLCAddr=17\r\nPermit=1\r\n") +
                                 section(kObject + "/Tab/2", ""));

    // A row routed to no device shows empty name and Id, neither stored.
    ExclusiveMode = true;
    // Device 8 is not in the list, hence the empty values. The table is read-only, and the result
    // is handed over while ExclusiveMode is on; loading and storing are done without it.
    table->AcceptEditorResult("[1]\r\nsmid=/devices/cfg/8\r\nName=\r\nid=\r\nPermit=0\r\n", 1);
    ExclusiveMode = false;
    table->StoreToIni(ini, kObject);
    EXPECT_EQ(ini.ReadSectionValues(kObject + "/Tab/1"), QStringList({"smid=/devices/cfg/8", "Permit=0"}));
    // The new text has a single row, so the second row of the previous table must not remain in
    // the file.
    EXPECT_FALSE(ini.SectionExists(kObject + "/Tab/2"));
    table->LoadFromIni(ini, kObject);
    EXPECT_EQ(table->Text(), "[1]\r\nsmid=/devices/cfg/8\r\nName=\r\nid=\r\nPermit=0\r\n\r\n");
    table->LoadFromIni(iniOf(""), kObject);
    EXPECT_EQ(table->GetDisplayText(), "Нет");
}

// Every spelling of "smid" that the file reads as the key gets the device's
// name and Id after it; whatever the text spells "Name" and "id" with is
// never stored, and keys that only begin so are.
TEST_F(V730SignalMapProperties, RoutingTableNamesTheDeviceAfterEverySmidSpellingAndStoresNoNameOrId)
{
    const std::unique_ptr<TTestDeviceList> devices = meterFiveOnly();
    auto* table = Add<TV730SPODUSRoutingTableProperty>("route", "01|Маршруты");
    // Case and blanks around the key do not matter, so the first and last lines count as smid. The
    // key smidx, a bare "smid" and a line with an empty key do not. The value /x/5 still finds
    // device 5, so the number at its end decides, not the path before it.
    TV730IniFile ini = iniOf(section(kObject + "/Tab/1", "SMID  =  /devices/cfg/5  \r\nsmidx=/devices/cfg/5\r\n"
                                                         "smid\r\n=/devices/cfg/5\r\nsMid=/x/5\r\n"));
    table->LoadFromIni(ini, kObject);
    EXPECT_EQ(table->Text(), "[1]\r\nSMID  =/devices/cfg/5\r\nName=Счётчик 5\r\nid=5\r\nsmidx=/devices/cfg/5\r\n"
                             "smid\r\n=/devices/cfg/5\r\nsMid=/x/5\r\nName=Счётчик 5\r\nid=5\r\n\r\n");

    ExclusiveMode = true;
    // Three lines are dropped on storing: "Name=a", " NAME = b " and "iD=3". A "Name" without "="
    // and a line with "Name" as its value are ordinary content and stay.
    table->AcceptEditorResult("[1]\r\nName=a\r\n NAME = b \r\niD=3\r\nNames=c\r\nName\r\n=Name\r\nidx=1\r\n"
                              "smid=/devices/cfg/5\r\n",
                              1);
    ExclusiveMode = false;
    table->StoreToIni(ini, kObject);
    EXPECT_EQ(ini.GetText(), section(kObject + "/Tab/1", "Names=c\r\nName\r\n=Name\r\nidx=1\r\nsmid=/devices/cfg/5\r\n"));
}

TEST_F(V730SignalMapProperties, EachKindOpensItsEditorWithItsInputs)
{
    PutPrimary("SoftwareType=VX730\r\n");
    auto* iec = Add<TV730IECDataProperty>("iec");
    auto* client = Add<TV730IECClientDataProperty>("client");
    auto* snmp = Add<TV730SNMPAddressProperty>("snmp");
    auto* filter = Add<TV730IPFilterProperty>("ipfilter");
    auto* route = Add<TV730SPODUSRoutingTableProperty>("route", "01|Маршруты");
    auto* reference = list.AddNew<TV730TagChoiceProperty>(&root, "tag", "Основные", "Сигнал", "", "");
    // Establishes that the signal list is not loaded yet; without this, the checks at the end
    // would not show that opening the editors loaded it.
    ASSERT_FALSE(root.GetTagListNoRefresh()->Loaded());
    // "count" is what a kind finds in the result text: the SNMP table gets 1, since its index 2
    // names no signal. The reference has no count, so its 0 is not used.
    const struct
    {
        TV730BlobProperty* property;
        QString editor;
        QString result;
        int count;
    } cases[] = {
        {iec, "TfrmIECConfig", "[Address]\r\n1=1\r\n2=2\r\n", 2},
        {client, "TfrmIECClientConfig", "[1]\r\na=1\r\n", 1},
        {snmp, "TfrmSNMPConfig", "1=a\r\n2=\r\n", 1},
        {filter, "TfrmIPFilter", "10.0.0.1", 1},
        {route, "TfrmSPODUSRouteTableEdit", "[1]\r\nsmid=/devices/cfg/1\r\n[2]\r\n", 2},
        {reference, "TfrmTagSelDlg", "dev$1\\AI", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.editor.toStdString());
        // No editor is registered for this name yet, and Edit reports that by throwing a message
        // that contains the name.
        EXPECT_EQ(FailureOf([&] { c.property->Edit(nullptr); }), "Редактор " + c.editor + " не подключен к программе");
        bool accept = false;
        int opened = 0;
        // The handler refers to this round's variables and is called only within the round.
        ModelHost().RegisterEditor(c.editor, [&](TV730CustomProperty& property, QObject*) {
            ++opened;
            if (!accept)
                return;
            // Counted kinds take the text together with the editor's count, while the signal
            // reference takes just text. 99 matches none of the real counts, so the check below
            // can tell whose count was kept.
            if (auto* counted = dynamic_cast<TV730CountedBlobProperty*>(&property))
                counted->AcceptEditorResult(c.result, 99);
            else
                dynamic_cast<TV730StringProperty&>(property).SetText(c.result);
        });
        // First the cancelled call, which must leave the text empty; the second call accepts the
        // result.
        c.property->Edit(nullptr);
        EXPECT_EQ(c.property->Text(), "");
        accept = true;
        c.property->Edit(nullptr);
        EXPECT_EQ(opened, 2);
        EXPECT_EQ(c.property->Text(), c.result);
        if (auto* counted = dynamic_cast<TV730CountedBlobProperty*>(c.property)) {
            // Kinds that count their text take their own count, the routing
            // table the editor's.
            EXPECT_EQ(counted->Count(), c.property == route ? 99 : c.count);
        }
    }
    EXPECT_EQ(iec->HardwareClass(), 1);
    // The leading "01|" of the caption is not part of the title the editor gets.
    EXPECT_EQ(route->EditorCaption(), "Маршруты");
    // The map editors choose among the signals: the list and its extended
    // information were loaded for them.
    EXPECT_TRUE(root.GetTagListNoRefresh()->Loaded());
    EXPECT_TRUE(root.GetTagListNoRefresh()->GetExtInfo()->Loaded());
}
