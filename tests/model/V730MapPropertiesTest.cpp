/*
 * Checks the map properties on their own, without a device: how the sections of an ini file become
 * the text and row count of a map, and how that text goes back into the file. Rules common to the
 * numbered maps are run over the table from mapKinds(), which gives each kind its factory, section
 * names and editor; the map with named rows has a test of its own and joins the table where its
 * first row is enough. A typical pass makes a map in a fresh property list, loads it, changes its
 * text directly or as an editor would, stores it and compares sections.
 */
#include "ModelTestSupport.h"
#include "QtTestPrinters.h"
#include "TypedModelTestSupport.h"
#include "V730IniFile.h"
#include "V730MapProperties.h"

namespace {

// The section prefix handed to load and store; the sections of each map lie below it.
const QString kObject = "/devices/cfg/5";

TV730IniFile iniOf(const QString& text)
{
    TV730IniFile ini;
    ini.SetText(text);
    return ini;
}

// Each kind with the file sections of its general part ("" for none) and of
// its row n.
struct TMapKind
{
    const char* name;
    std::function<TV730TagMapProperty*(TV730PropertyList&, IV730ConfigRoot*)> make;
    QString general;
    QString row;  // "%1" stands for the number
    // True when a "@Description" line of a row is lost on store; in the general part such a line
    // stays for these kinds too.
    bool dropsDescriptions;
    // The name under which the map looks for its editor in the model host, also quoted in the
    // error when there is none.
    QString editor;
};

// One template gives a plain function for each class whose constructor needs nothing beyond the
// usual arguments, so it can be put into TMapKind::make.
template <class T>
TV730TagMapProperty* addMap(TV730PropertyList& list, IV730ConfigRoot* root)
{
    return list.AddNew<T>(root, "map", "Основные", "05|Карта", "");
}

// Holds the kinds with numbered rows. IEC61850Master has its rows right under the object,
// /devices/cfg/5/1, and not below its general section as the Modbus kinds do. The slave map of IEC
// 61850 names its rows instead of numbering them, so it is not in this table.
const std::vector<TMapKind>& mapKinds()
{
    static const std::vector<TMapKind> kinds = {
        {"IEC61850Master", addMap<TV730IEC61850MasterMapProperty>, kObject + "/TagMap", kObject + "/%1", true,
         "TfrmIEC61850MasterTagMap"},
        {"ModBusSlave", addMap<TV730ModBusSlaveMapProperty>, kObject + "/MBMap", kObject + "/MBMap/%1", true,
         "TfrmMBSlaveTagMap"},
        {"ModBusMaster", addMap<TV730ModBusMasterMapProperty>, kObject + "/MBMap", kObject + "/MBMap/%1", true,
         "TfrmMBMasterTagMap"},
        {"TagBank", addMap<TV730TagBankMapProperty>, "", kObject + "/TU/%1", false, "TFormTagBank"},
        {"AgConfirm",
         [](TV730PropertyList& list, IV730ConfigRoot* root) -> TV730TagMapProperty* {
             // This class takes a device id as a further argument, which addMap cannot pass, hence
             // a function of its own.
             return list.AddNew<TV730AgConfirmMapProperty>(root, "TS", "Основные", "01|Набор сигналов", "", "5");
         },
         "", kObject + "/ts/%1", false, "TFormAgConfirm"},
    };
    return kinds;
}

// The lines must bring their own line ends; the last "\r\n" adds the blank line after the section.
// section("/after", "k=v\r\n") gives "[/after]\r\nk=v\r\n\r\n", the form that tests comparing
// whole files count on.
QString section(const QString& name, const QString& lines)
{
    return "[" + name + "]\r\n" + lines + "\r\n";
}

class V730MapProperties : public ModelObjectTest
{
protected:
    // Gives the test its own model host, so that editors registered in it do not meet those of
    // another test.
    TScopedModelHost editors;
    // For tests of a single map; the loops over the kinds use a list of their own per pass, so
    // that no map finds the one before it.
    TV730PropertyList list;
};

} // namespace

TEST_F(V730MapProperties, RowsLoadUpToTheFirstMissingOneAndStoreLeavesLaterRows)
{
    for (const TMapKind& kind : mapKinds()) {
        SCOPED_TRACE(kind.name);
        TV730PropertyList bag;
        TV730TagMapProperty* map = kind.make(bag, nullptr);
        QString file = section(kObject, "name=x\r\n");
        if (!kind.general.isEmpty())
            file += section(kind.general, "Ver=1\r\n");
        // Row 2 is missing: loading must stop after row 1, although row 3 is in the file.
        file += section(kind.row.arg(1), "Tag=a\r\n") + section(kind.row.arg(3), "Tag=c\r\n") + section("/after", "k=v\r\n");
        TV730IniFile ini = iniOf(file);
        map->LoadFromIni(ini, kObject);
        // In the map's text the general part stands first under the heading [Z], whatever its
        // section is called in the file; kinds without a general part have no such heading.
        const QString general = kind.general.isEmpty() ? "" : "[Z]\r\nVer=1\r\n\r\n";
        EXPECT_EQ(map->Text(), general + "[1]\r\nTag=a\r\n\r\n");
        EXPECT_EQ(map->Count(), 1);
        EXPECT_EQ(map->GetDisplayText(), "1");
        EXPECT_FALSE(map->HasError());

        // Row 1 is changed and row 2 is new. The map never loaded row 3, so the store has to leave
        // that section as it is, along with the object's own section and /after.
        map->SetText(general + "[1]\r\nTag=b\r\n[2]\r\nTag=d\r\n");
        map->StoreToIni(ini, kObject);
        if (!kind.general.isEmpty()) {
            EXPECT_EQ(ini.ReadSectionValues(kind.general), QStringList({"Ver=1"}));
        }
        EXPECT_EQ(ini.ReadSectionValues(kind.row.arg(1)), QStringList({"Tag=b"}));
        EXPECT_EQ(ini.ReadSectionValues(kind.row.arg(2)), QStringList({"Tag=d"}));
        EXPECT_EQ(ini.ReadSectionValues(kind.row.arg(3)), QStringList({"Tag=c"}));
        EXPECT_EQ(ini.ReadSectionValues("/after"), QStringList({"k=v"}));
        EXPECT_EQ(ini.ReadSectionValues(kObject), QStringList({"name=x"}));
    }
}

TEST_F(V730MapProperties, AnEmptyRowStaysInTheTextAndIsWrittenBackEmpty)
{
    for (const TMapKind& kind : mapKinds()) {
        SCOPED_TRACE(kind.name);
        TV730PropertyList bag;
        TV730TagMapProperty* map = kind.make(bag, nullptr);
        // Row 1 has a heading and no lines. Row 2 holds what could be damaged on the way: quoted
        // values, and lines that begin with "[" but are no headings.
        const QString file = section(kObject, "name=x\r\n") + section(kind.row.arg(1), "") +
                             section(kind.row.arg(2), "Tag=b\r\nScale=\"1 2\"\r\nNote=\"a;b\"\r\n[x\r\n[a=b\r\n");
        TV730IniFile ini = iniOf(file);
        map->LoadFromIni(ini, kObject);
        // A section without lines still counts as a row; if it were taken for a missing one, the
        // count would be 0 and row 2 would be lost.
        EXPECT_EQ(map->Count(), 2);
        EXPECT_TRUE(map->Text().contains("[1]\r\n\r\n[2]\r\nTag=b\r\n")) << map->Text().toStdString();
        map->StoreToIni(ini, kObject);
        // Quoted values come back quoted, lines that only begin like a
        // section line come back as lines.
        EXPECT_EQ(ini.GetText(), file);
        // Loading once more shows that the stored form is stable and the empty row does not vanish
        // in the second round.
        map->LoadFromIni(ini, kObject);
        EXPECT_EQ(map->Count(), 2);
    }
}

TEST_F(V730MapProperties, RowDescriptionsAreDroppedByTheKindsThatNeverStoreThem)
{
    for (const TMapKind& kind : mapKinds()) {
        SCOPED_TRACE(kind.name);
        TV730PropertyList bag;
        TV730TagMapProperty* map = kind.make(bag, nullptr);
        // The row's key is in small letters and the general part's has a capital, so the kinds
        // that drop it must not depend on the exact spelling.
        map->SetText("[Z]\r\n@Description=Карта\r\n[1]\r\nTag=a\r\n@description=Строка\r\n");
        TV730IniFile ini;
        map->StoreToIni(ini, kObject);
        // The general part keeps its description, including for the kinds that drop those of the
        // rows.
        if (!kind.general.isEmpty()) {
            EXPECT_EQ(ini.ReadSectionValues(kind.general), QStringList({"@Description=Карта"}));
        }
        EXPECT_EQ(ini.ReadSectionValues(kind.row.arg(1)),
                  kind.dropsDescriptions ? QStringList({"Tag=a"}) : QStringList({"Tag=a", "@description=Строка"}));
    }
}

TEST_F(V730MapProperties, AMapWithoutEntriesAddsNoSectionAndShowsNo)
{
    for (const TMapKind& kind : mapKinds()) {
        SCOPED_TRACE(kind.name);
        TV730PropertyList bag;
        TV730TagMapProperty* map = kind.make(bag, nullptr);
        const QString file = section(kObject, "name=x\r\n");
        TV730IniFile ini = iniOf(file);
        map->LoadFromIni(ini, kObject);
        EXPECT_EQ(map->GetDisplayText(), "Нет");
        // Storing an empty map must not create a general section or a row 1: the file has to stay
        // the same to the byte.
        map->StoreToIni(ini, kObject);
        EXPECT_EQ(ini.GetText(), file);
        // With storing switched off even a map that has rows writes nothing.
        map->SetStored(false);
        map->SetText("[1]\r\nTag=a\r\n");
        map->StoreToIni(ini, kObject);
        EXPECT_EQ(ini.GetText(), file);
    }
}

TEST_F(V730MapProperties, LoadingIsNoChangeOfTheUserEvenWhenReadOnly)
{
    for (const TMapKind& kind : mapKinds()) {
        SCOPED_TRACE(kind.name);
        // The argument makes the list read-only, and the map made in it refuses edits, as the
        // message at the end shows.
        TV730PropertyList bag(true);
        TV730TagMapProperty* map = kind.make(bag, nullptr);
        int events = 0;
        // Counts change events: a load has to raise none, or it would look like an edit by the
        // user.
        map->SetOnChange([&](TV730CustomProperty&) { ++events; });
        map->LoadFromIni(iniOf(section(kind.row.arg(1), "Tag=a\r\n")), kObject);
        EXPECT_EQ(map->Count(), 1);
        // A load does set this flag, so it must not be read as a sign of a user's change.
        EXPECT_TRUE(map->IsModified());
        EXPECT_EQ(events, 0);
        // Loading is let through on a read-only map, but an editor's result is refused with an
        // exception that names the property.
        EXPECT_EQ(FailureOf([&] { map->AcceptEditorResult("[1]\r\n", 1); }),
                  "Свойство " + map->GetDisplayCaption() + " только для чтения!");
    }
}

TEST_F(V730MapProperties, SlaveMapKeepsFileOrderAndNames)
{
    auto* map = list.AddNew<TV730IEC61850SlaveMapProperty>(nullptr, "IEC61850Map", "Основные", "05|Настройка", "");
    // Of these sections LogicalNode2, DataSet1 and RCB1 belong to the map. MAPX merely begins
    // alike, and GOOSE1 lies under another device.
    TV730IniFile ini = iniOf(section(kObject + "/MAP/LogicalNode2", "a=1\r\n") + section(kObject + "/MAPX", "k=v\r\n") +
                             section(kObject + "/MAP/DataSet1", "") + section(kObject + "/map/RCB1", "c=3\r\n") +
                             section("/devices/cfg/6/MAP/GOOSE1", "g=1\r\n"));
    map->LoadFromIni(ini, kObject);
    // The rows keep the order of the file, are named by what follows "/MAP/", and are found
    // whatever the case of that part, as "map/RCB1" shows.
    EXPECT_EQ(map->Text(), "[LogicalNode2]\r\na=1\r\n\r\n[DataSet1]\r\n\r\n[RCB1]\r\nc=3\r\n\r\n");
    EXPECT_EQ(map->Count(), 3);
    // The text has three headings but the editor reports 7: the map takes over the number it is
    // given and does not count again.
    map->AcceptEditorResult("[LogicalNode1]\r\nx=1\r\n[LogicalNode1]\r\nx=2\r\n[SubGSE1]\r\ns=1\r\n", 7);
    EXPECT_EQ(map->Count(), 7);
    map->StoreToIni(ini, kObject);
    // The store takes away the old sections of the map, "map/RCB1" among them, and puts the new
    // rows after the sections that remain.
    EXPECT_EQ(ini.ReadSections(), QStringList({kObject + "/MAPX", "/devices/cfg/6/MAP/GOOSE1",
                                               kObject + "/MAP/LogicalNode1", kObject + "/MAP/SubGSE1"}));
    // Of two rows with the same name the first is written and the second is dropped.
    EXPECT_EQ(ini.ReadSectionValues(kObject + "/MAP/LogicalNode1"), QStringList({"x=1"}));
}

TEST_F(V730MapProperties, ClonesCarryCountAndDevice)
{
    auto* map = list.AddNew<TV730AgConfirmMapProperty>(&root, "TS", "Основные", "01|Набор", "", "7");
    map->LoadFromIni(iniOf(section(kObject + "/ts/1", "a=1\r\n") + section(kObject + "/ts/2", "b=1\r\n")), kObject);
    TV730PropertyList copies;
    // The clone is made in a different list and has to carry what is not part of its text: the
    // count, the device id and the root.
    auto* copy = dynamic_cast<TV730AgConfirmMapProperty*>(map->Clone(copies));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Count(), 2);
    EXPECT_EQ(copy->DeviceId(), "7");
    EXPECT_EQ(copy->Text(), map->Text());
    EXPECT_EQ(copy->Root(), &root);
}

TEST_F(V730MapProperties, EditOpensTheNamedEditorAndTakesOnlyAnAcceptedResult)
{
    for (const TMapKind& kind : mapKinds()) {
        SCOPED_TRACE(kind.name);
        TV730PropertyList bag;
        TV730TagMapProperty* map = kind.make(bag, nullptr);
        map->SetText("[1]\r\nTag=a\r\n");
        // No editor is registered yet for this name, so Edit fails with a message instead of doing
        // nothing.
        EXPECT_EQ(FailureOf([&] { map->Edit(nullptr); }), "Редактор " + kind.editor + " не подключен к программе");

        QStringList seen;
        // The editor reads this flag through a reference, so the same registration first acts as
        // cancelled and later as accepted.
        bool accept = false;
        ModelHost().RegisterEditor(kind.editor, [&](TV730CustomProperty& property, QObject*) {
            auto& edited = dynamic_cast<TV730TagMapProperty&>(property);
            seen << edited.EditorCaption() << edited.EditorDescription() << edited.Text();
            if (accept)
                edited.AcceptEditorResult("[1]\r\nTag=b\r\n[2]\r\nTag=c\r\n", 2);
        });
        map->Edit(nullptr);  // cancelled
        // The caption is what follows the "|" of the name given at creation, so "05|Карта" gives
        // "Карта". Without a root there is no device to add to the caption, and the description is
        // empty.
        EXPECT_EQ(seen, QStringList({kind.name == std::string("AgConfirm") ? "Набор сигналов" : "Карта", "",
                                     "[1]\r\nTag=a\r\n"}));
        EXPECT_EQ(map->Text(), "[1]\r\nTag=a\r\n");
        // The text has a row but the count is 0: SetText does not set the count, which comes from
        // a load or from an accepted editor result.
        EXPECT_EQ(map->Count(), 0);
        accept = true;
        map->Edit(nullptr);
        EXPECT_EQ(map->Text(), "[1]\r\nTag=b\r\n[2]\r\nTag=c\r\n");
        EXPECT_EQ(map->Count(), 2);
        // The editor refers to seen and accept, which end with this pass, so it is removed before
        // they do.
        ModelHost().RegisterEditor(kind.editor, nullptr);
    }
}

TEST_F(V730MapProperties, AlarmConfirmationStoreNamesTheDeviceSignalsOfEachRow)
{
    // The numbers in this list are the keys of the names checked below: 3 to 5 belong to row 1, 6
    // to 8 to row 2, and 9 and 10 to row 3, which has no DO signal here.
    PutControllerText("/usr/moravel/cfg/tags.ini",
                      "[/Tags]\r\n1=dev$1\\value$1\\DI\r\n2=dev$1\\value$2\\DI\r\n"
                      "3=dev$5\\i$1\\DI\r\n4=dev$5\\o$1\\DO\r\n5=dev$5\\o$1\\CMD\r\n"
                      "6=dev$5\\i$2\\DI\r\n7=dev$5\\o$2\\DO\r\n8=dev$5\\o$2\\CMD\r\n"
                      "9=dev$5\\i$3\\DI\r\n10=dev$5\\o$3\\CMD\r\n");
    // Signal 7 already has a name, which the store must replace; signal 1 is the source for row 1
    // and must keep its own.
    PutControllerText("/usr/moravel/cfg/tagsextinfo.ini",
                      "[/Tags/ExtInfo/1]\r\nName=Дверь\r\n[/Tags/ExtInfo/7]\r\nName=старое\r\n");
    // The map gets the root this time, because the names it writes belong to the root's signal
    // list and not to the ini file.
    auto* map = list.AddNew<TV730AgConfirmMapProperty>(&root, "TS", "Основные", "01|Набор", "", "5");
    // Row 1 names a described signal, row 2 one without a description, row 3
    // a signal the list lacks; row 3's receipt signal is missing too.
    map->SetText("[1]\r\nTagName=dev$1\\value$1\\DI\r\n[2]\r\nTagName=dev$1\\value$2\\DI\r\n"
                 "[3]\r\nTagName=dev$9\\x\\DI\r\n");
    TV730IniFile ini;
    // One call does both: it writes the rows into the ini and gives names to the signals of the
    // device.
    map->StoreToIni(ini, kObject);
    TV730TagExtInfoList* names = root.GetTagListNoRefresh()->GetExtInfo();
    // Row 1 takes over "Дверь" from the signal it points to, so number 3 becomes "Дверь, тревога".
    // Rows 2 and 3 have no name to take and use their row number: 6 becomes "ввод 2, тревога" and
    // 10 becomes "вывод 3: Команда".
    const struct
    {
        int number;
        QString name;
    } expected[] = {{3, "Дверь, тревога"},     {4, "Дверь, квитанция"},     {5, "Дверь: Команда"},
                    {6, "ввод 2, тревога"},    {7, "вывод 2, квитанция"},   {8, "вывод 2: Команда"},
                    {9, "ввод 3, тревога"},    {10, "вывод 3: Команда"},    {1, "Дверь"}};
    for (const auto& e : expected)
        EXPECT_EQ(names->GetName(e.number), e.name) << e.number;
    // The row is stored as it was given, although the signal it points to is not in the list.
    EXPECT_EQ(ini.ReadSectionValues(kObject + "/ts/3"), QStringList({"TagName=dev$9\\x\\DI"}));
}

TEST_F(V730MapProperties, ARepeatedRowSectionGoesWithTheRowItRepeats)
{
    for (const TMapKind& kind : mapKinds()) {
        SCOPED_TRACE(kind.name);
        TV730PropertyList bag;
        TV730TagMapProperty* map = kind.make(bag, nullptr);
        // The same section stands in the file twice, as a file edited by hand may have it.
        TV730IniFile ini = iniOf(section(kind.row.arg(1), "Tag=a\r\n") + section(kind.row.arg(1), "Tag=old\r\n"));
        map->LoadFromIni(ini, kObject);
        map->AcceptEditorResult("[1]\r\nTag=b\r\n", 1);
        map->StoreToIni(ini, kObject);
        // Both sections give way to the one new row; if the second stayed, the file would go on
        // carrying the old value.
        EXPECT_EQ(ini.GetText(), section(kind.row.arg(1), "Tag=b\r\n"));
    }
}

// The file reads a "[/...]" line with blanks around as a line of the section
// before it. Taken for a row of its own, it moved the lines after it into
// another section on the next store (a count that grew, or lines lost).
TEST_F(V730MapProperties, ASlashSectionLineWithBlanksAroundStaysALineOfItsRow)
{
    // Loads from bytes, as a file is read, in contrast to iniOf, which sets text.
    const auto loaded = [](const QString& text) {
        TV730IniFile ini(QString(), true);
        ini.LoadBytes(text.toLatin1());
        return ini;
    };
    // Each kind with its first row section.
    std::vector<std::pair<TMapKind, QString>> kinds;
    for (const TMapKind& kind : mapKinds())
        kinds.emplace_back(kind, kind.row.arg(1));
    // The slave map joins with a named row. The tests use its name, its factory and the row given
    // beside it, so the other fields stay empty.
    kinds.emplace_back(TMapKind{"IEC61850Slave", addMap<TV730IEC61850SlaveMapProperty>, "", "", false, ""},
                       kObject + "/MAP/LN1");
    // Blanks after, before and on both sides. For AgConfirm, whose tested row is ts/1, this line
    // taken as a heading would be its row 2, and the count would go from 1 to 2.
    for (const char* form : {"[/devices/cfg/5/ts/2] ", " [/devices/cfg/5/ts/2]", "\t[/devices/cfg/5/ts/2]\t"}) {
        SCOPED_TRACE(form);
        for (const auto& [kind, row] : kinds) {
            SCOPED_TRACE(kind.name);
            TV730PropertyList bag;
            TV730TagMapProperty* map = kind.make(bag, nullptr);
            TV730IniFile ini = loaded(section(row, "a=1\r\n" + QString::fromLatin1(form) + "\r\nb=2\r\n"));
            map->LoadFromIni(ini, kObject);
            ASSERT_EQ(map->Count(), 1);
            map->StoreToIni(ini, kObject);
            // The stored text is parsed afresh, so a line that had turned into a heading would
            // show up as a section of its own.
            const TV730IniFile reloaded = loaded(ini.GetText());
            // The blanks around the line are compared as well, so it has to come back exactly as
            // it was.
            EXPECT_EQ(reloaded.ReadSectionValues(row), QStringList({"a=1", QString::fromLatin1(form), "b=2"}));
            map->LoadFromIni(reloaded, kObject);
            EXPECT_EQ(map->Count(), 1);
        }
    }
}

// Freed of what follows its "]" (blanks, a control character, a comment, the
// quotes around its value), a "[/...=...]" line reads as a heading: the map's
// text holds the line as the file does, so that it stays a line of its row.
TEST_F(V730MapProperties, ASlashLineWithAValueStaysALineOfItsRowAsItStands)
{
    // Takes bytes, because one of the forms below holds a control character and the stored result
    // is compared byte by byte.
    const auto loaded = [](const QByteArray& bytes) {
        TV730IniFile ini(QString(), true);
        ini.LoadBytes(bytes);
        return ini;
    };
    std::vector<std::pair<TMapKind, QString>> kinds;
    for (const TMapKind& kind : mapKinds())
        kinds.emplace_back(kind, kind.row.arg(1));
    kinds.emplace_back(TMapKind{"IEC61850Slave", addMap<TV730IEC61850SlaveMapProperty>, "", "", false, ""},
                       kObject + "/MAP/LN1");
    // Each form has a "=" inside the brackets and something that keeps it from being a bare
    // heading: a control character, a blank behind or in front, a comment, or a quoted value.
    for (const char* form : {"[/=]\x08", "[/x=y] ", "[/x=y];c", "[/x=\"y]\"", " [/x=y]"}) {
        SCOPED_TRACE(form);
        for (const auto& [kind, row] : kinds) {
            SCOPED_TRACE(kind.name);
            TV730PropertyList bag;
            TV730TagMapProperty* map = kind.make(bag, nullptr);
            TV730IniFile ini = loaded(section(row, "a=1\r\n" + QString::fromLatin1(form) + "\r\nb=2\r\n").toLatin1());
            map->LoadFromIni(ini, kObject);
            ASSERT_EQ(map->Count(), 1);
            map->StoreToIni(ini, kObject);
            const QByteArray stored = ini.GetText().toLatin1();
            // Looks for the line between two line ends in the raw bytes, so that a lost blank or
            // quote is noticed even where parsing would hide it.
            EXPECT_TRUE(stored.contains("\r\n" + QByteArray(form) + "\r\n"));
            const TV730IniFile reloaded = loaded(stored);
            map->LoadFromIni(reloaded, kObject);
            EXPECT_EQ(map->Count(), 1);
            // Three lines, a, the odd one and b, must still be in this row; their exact form was
            // checked on the bytes above.
            EXPECT_EQ(reloaded.ReadSectionValues(row).size(), 3);
        }
    }
}

TEST_F(V730MapProperties, AnEditedRowNameWithBlanksAroundStillOpensARow)
{
    auto* map = addMap<TV730IEC61850SlaveMapProperty>(list, nullptr);
    // The second heading has blanks around it but no slash after the bracket. In text from an
    // editor such a line opens a row, unlike the "[/...]" lines in the tests before.
    map->AcceptEditorResult("[LN1]\r\na=1\r\n [LN2] \r\nb=2\r\n", 2);
    TV730IniFile ini = iniOf("");
    map->StoreToIni(ini, kObject);
    // The blanks do not get into the section name; otherwise the row would be stored under a name
    // other than LN2.
    EXPECT_EQ(ini.ReadSections(), QStringList({kObject + "/MAP/LN1", kObject + "/MAP/LN2"}));
    EXPECT_EQ(ini.ReadSectionValues(kObject + "/MAP/LN2"), QStringList({"b=2"}));
}
