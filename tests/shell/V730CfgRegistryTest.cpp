/*
 * Tests the controller registry, an INI file that describes a tree of folders and controllers, and
 * the stored configuration files kept in a folder per controller id. A test typically writes the
 * registry text into a temporary home, loads it into a TControllerList, changes the list and reads
 * the file back, either as plain INI or through a second list. Edits stay in memory until
 * something saves them, and the tests tell apart a save of the whole list from a save of one
 * section. Message boxes are answered by a scripted presenter.
 */
#include "V730CfgRegistry.h"

#include "Cp1251.h"
#include "DialogService.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "V730Exception.h"
#include "V730IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The three ids have the form isNewId accepts, 32 upper-case hexadecimal digits, so they look like
// generated ones.
const QString kIdA = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
const QString kIdB = QStringLiteral("BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB");
const QString kIdC = QStringLiteral("CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC");

class CfgRegistryTest : public ::testing::Test
{
protected:
    QString registryFile() const { return m_home.FilePath(QStringLiteral("VX730Controllers.ini")); }
    // The file is kept in Windows-1251, so the Cyrillic test text is encoded on the way in and
    // decoded in registryText.
    void writeRegistry(const QString& text) { WriteFileBytes(registryFile(), Encode1251(text)); }
    QString registryText() const { return Decode1251(ReadFileBytes(registryFile())); }
    // A stored configuration file of the controller with the given content.
    QString storeFile(const QString& id, const QString& name, const QByteArray& content = "zip")
    {
        // RegistryFolder() ends with a separator, which is why the id is appended directly. An
        // empty id puts the file into the registry folder itself.
        QDir().mkpath(RegistryFolder() + id);
        const QString path = RegistryFolder() + id + u'/' + name;
        WriteFileBytes(path, content);
        return path;
    }
    QStringList ids(const TControllerList& list) const
    {
        // Keeps the list's own order, with Root at index 0, so a comparison checks the order as
        // well as the content.
        QStringList result;
        for (int i = 0; i < list.GetCount(); ++i)
            result.append(list.GetItem(i)->Id);
        return result;
    }

    // A separate home for each test, so no registry file is carried over from one to the next.
    TTempHome m_home;
    TScopedGlobal<bool> m_exclusive {ExclusiveMode, false};
};

// Accepts exactly 32 digits or letters A to F in upper case, so section names such as "1" or
// "Root" fail.
bool isNewId(const QString& id)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-F]{32}$"));
    return pattern.match(id).hasMatch();
}

// ---- Reading ---------------------------------------------------------------------

TEST_F(CfgRegistryTest, TreeLoadsDepthFirstInFileOrderAndSavesOnlyWhatFoldersReach)
{
    // Root holds a folder, a controller, a missing section, a section of
    // type 5, an id that cannot name a folder, and itself again (a cycle);
    // the folder names A a second time (two parents). [Stray] is reached by
    // nobody.
    writeRegistry(QStringLiteral("[Root]\r\nType=0\r\nName=Все\r\nF1=5\r\n%1=6\r\nMISSING=7\r\nT5=8\r\n"
                                 "../evil=9\r\nRoot=10\r\n\r\n"
                                 "[F1]\r\nType=0\r\nName=\"Папка 1\"\r\n%2=0\r\n%1=1\r\n\r\n"
                                 "[%1]\r\nType=1\r\nName=ПС 1\r\nAccessCaption=что угодно\r\n\r\n"
                                 "[%2]\r\nType=1\r\nIP=10.0.0.2\r\n\r\n"
                                 "[T5]\r\nType=5\r\n\r\n[../evil]\r\nType=1\r\nName=Чужой\r\n\r\n"
                                 "[Stray]\r\nType=1\r\n")
                      .arg(kIdA, kIdB));
    // Loading enters F1 before it goes on with Root's next line, so B and A are placed under F1.
    // Root's own line for A is then the repeat, and the line for Root closes the cycle; both are
    // skipped with a warning.
    TControllerList list(registryFile());

    EXPECT_EQ(ids(list), QStringList({QStringLiteral("Root"), QStringLiteral("F1"), kIdB, kIdA,
                                      QStringLiteral("../evil")}));
    // Index 0 is the root folder. Since it is not a controller, the current id is empty.
    EXPECT_EQ(list.GetCurrentIndex(), 0);
    EXPECT_EQ(list.GetCurrentId(), QString());
    EXPECT_EQ(list.GetItem(1)->GetNodeType(), kRegistryFolder);
    EXPECT_EQ(list.GetItem(3)->GetNodeType(), kRegistryController);
    // The caption stored in the file is not kept but built from the access properties. A has none,
    // so the default address and port appear; B below has its own IP and only the default port.
    EXPECT_EQ(list.GetItem(3)->Text(QStringLiteral("AccessCaption")), QStringLiteral("IP - 169.254.1.53:502"));
    EXPECT_EQ(list.GetItem(2)->Text(QStringLiteral("AccessCaption")), QStringLiteral("IP - 10.0.0.2:502"));
    // Child ordinals are the line numbers, Type and Name counted.
    auto* root = list.FindFolder(QStringLiteral("Root"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Properties().Get(QStringLiteral("F1")).GetValue().toInt(), 2);
    EXPECT_EQ(root->Properties().Get(QStringLiteral("T5")).GetValue().toInt(), 5);
    // The links stay even where no item was loaded, so MISSING, T5 and both repeats are counted
    // here and survive the save.
    EXPECT_EQ(root->ChildIds().size(), 6);
    EXPECT_EQ(list.LoadWarnings().size(), 3);  // ../evil, A again, Root again

    list.SaveAll();
    const TV730IniFile saved(registryFile());
    EXPECT_EQ(saved.ReadSections(), QStringList({QStringLiteral("Root"), QStringLiteral("F1"), kIdB, kIdA,
                                                 QStringLiteral("../evil")}));
    EXPECT_EQ(saved.ReadString(QStringLiteral("Root"), QStringLiteral("MISSING"), {}), QStringLiteral("4"));
    EXPECT_EQ(saved.ReadString(QStringLiteral("Root"), QStringLiteral("Root"), {}), QStringLiteral("7"));
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("Root"), QStringLiteral("Type"), -1), 0);
    EXPECT_EQ(saved.ReadString(QStringLiteral("F1"), QStringLiteral("Name"), {}), QStringLiteral("Папка 1"));
    EXPECT_EQ(saved.ReadInteger(kIdA, QStringLiteral("Type"), -1), 1);
    EXPECT_EQ(saved.ReadString(kIdA, QStringLiteral("Name"), {}), QStringLiteral("ПС 1"));
    // SerialId was not set, so no key is written and the fallback comes back.
    EXPECT_EQ(saved.ReadString(kIdA, QStringLiteral("SerialId"), QStringLiteral("absent")),
              QStringLiteral("absent"));
    // A blank inside a value is quoted in the file and read back without.
    EXPECT_TRUE(registryText().contains(QStringLiteral("AccessCaption=\"IP - 169.254.1.53:502\"")));
    EXPECT_EQ(saved.ReadString(kIdA, QStringLiteral("AccessCaption"), {}), QStringLiteral("IP - 169.254.1.53:502"));
    EXPECT_FALSE(saved.SectionExists(QStringLiteral("Stray")));
    EXPECT_FALSE(saved.SectionExists(QStringLiteral("T5")));
    // Nothing was made beside the registry file.
    EXPECT_EQ(QDir(m_home.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("VX730Controllers.ini")}));

    // A second load from the saved file must give the same items in the same order.
    const TControllerList again(registryFile());
    EXPECT_EQ(ids(again), ids(list));
}

TEST_F(CfgRegistryTest, ChildrenKeepTheirOrderAcrossSaves)
{
    // Twelve children: ordinals 10 and 11 would sort before 2 as text.
    QString root = QStringLiteral("[Root]\r\nType=0\r\n");
    QString sections;
    QStringList expected = {QStringLiteral("Root")};
    for (int i = 0; i < 12; ++i) {
        // Pads the number to 31 digits behind the "C", so the ids have the usual 32 characters: 11
        // gives "C", 29 zeros and "11".
        const QString id = QStringLiteral("C%1").arg(i, 31, 10, QLatin1Char('0'));
        root += id + QStringLiteral("=%1\r\n").arg(i + 1);
        sections += QStringLiteral("[%1]\r\nType=1\r\n\r\n").arg(id);
        expected.append(id);
    }
    writeRegistry(root + QStringLiteral("\r\n") + sections);
    // The first round reads the hand-written file and the second reads what the first one saved,
    // so an order lost in saving would show there.
    for (int round = 0; round < 2; ++round) {
        TControllerList list(registryFile());
        EXPECT_EQ(ids(list), expected) << round;
        list.SaveAll();
    }
    // The first child has to follow Type directly, since this root has no name to write.
    EXPECT_TRUE(registryText().startsWith(QStringLiteral("[Root]\r\nType=0\r\n") + expected[1] + u'='));
}

TEST_F(CfgRegistryTest, LegacyFlatFileBecomesATreeWithNewIds)
{
    // The second section's Type would make it a folder once saved in the tree.
    writeRegistry(QStringLiteral("[1]\r\nName=Первый\r\nIP=127.0.0.1\r\nPhoneNumber=8123\r\nMBRTUAddr=4\r\n"
                                 "MBTCPIPPort=600\r\n\r\n[2]\r\nName=Второй\r\nIP=10.1.1.1\r\nPhoneNumber=8124\r\n"
                                 "Type=0\r\n"));
    // Stored before the list is built, because loading looks up the files while the section is
    // still called "1".
    storeFile(QStringLiteral("1"), QStringLiteral("K1.vx730cfg"));
    TControllerList list(registryFile());

    ASSERT_EQ(list.GetCount(), 3);
    const TControllerItem* first = list.GetItem(1);
    const TControllerItem* second = list.GetItem(2);
    EXPECT_TRUE(isNewId(first->Id));
    EXPECT_TRUE(isNewId(second->Id));
    EXPECT_NE(first->Id, second->Id);
    // A phone number without an address meant the modem.
    EXPECT_EQ(first->Integer(QStringLiteral("AccessInterface")), 1);
    EXPECT_EQ(first->Integer(QStringLiteral("AccessProtocol")), 0);
    EXPECT_EQ(first->Text(QStringLiteral("AccessCaption")), QStringLiteral("Телефон 8123, COM1"));
    EXPECT_EQ(second->Integer(QStringLiteral("AccessInterface")), 2);
    // The stored files were looked up under the old section.
    EXPECT_EQ(static_cast<const TController*>(first)->GetConfigFileCount(), 1);
    // The old file has no [Root]; loading creates it and numbers the former sections from 0 in
    // file order.
    auto* root = list.FindFolder(QStringLiteral("Root"));
    EXPECT_EQ(root->Properties().Get(first->Id).GetValue().toInt(), 0);
    EXPECT_EQ(root->Properties().Get(second->Id).GetValue().toInt(), 1);

    list.SaveAll();
    const TV730IniFile saved(registryFile());
    EXPECT_EQ(saved.ReadSections(), QStringList({QStringLiteral("Root"), first->Id, second->Id}));
    EXPECT_EQ(saved.ReadInteger(first->Id, QStringLiteral("Type"), -1), 1);
    EXPECT_EQ(saved.ReadInteger(first->Id, QStringLiteral("MBTCPIPPort"), -1), 600);
    // Of the two Modbus keys only the port is carried over to the new layout; the RTU address is
    // dropped.
    EXPECT_FALSE(saved.ValueExists(first->Id, QStringLiteral("MBRTUAddr")));
    // The old Type=0 must not reach the new file, where it would turn the controller into a folder
    // on the next load.
    EXPECT_EQ(saved.ReadInteger(second->Id, QStringLiteral("Type"), -1), 1);
    const TControllerList again(registryFile());
    EXPECT_EQ(again.FindItem(second->Id)->GetNodeType(), kRegistryController);
    EXPECT_EQ(again.FindItem(second->Id)->Text(QStringLiteral("Name")), QStringLiteral("Второй"));
}

TEST_F(CfgRegistryTest, ModemFixUpOnlyForSectionsOfTheOldLayout)
{
    writeRegistry(QStringLiteral("[Root]\r\nType=0\r\n%1=1\r\n\r\n[%1]\r\nType=1\r\nIP=127.0.0.1\r\n"
                                 "PhoneNumber=8123\r\n")
                      .arg(kIdA));
    const TControllerList list(registryFile());
    EXPECT_EQ(list.FindItem(kIdA)->Integer(QStringLiteral("AccessInterface")), 2);
    EXPECT_EQ(list.FindItem(kIdA)->Integer(QStringLiteral("AccessProtocol")), 1);
}

TEST_F(CfgRegistryTest, MissingOrEmptyFileGivesOneCurrentDefaultController)
{
    for (const bool exists : {false, true}) {
        SCOPED_TRACE(exists);
        if (exists)
            writeRegistry(QString());
        const TControllerList list(registryFile());
        ASSERT_EQ(list.GetCount(), 2);
        const TControllerItem* controller = list.GetItem(1);
        EXPECT_TRUE(isNewId(controller->Id));
        // The created controller is selected at once, unlike a tree read from a file, where the
        // current index starts at 0.
        EXPECT_EQ(list.GetCurrentIndex(), 1);
        EXPECT_EQ(list.GetCurrentId(), controller->Id);
        EXPECT_EQ(controller->Text(QStringLiteral("AccessCaption")), QStringLiteral("IP - 169.254.1.53:502"));
        const TV730CustomProperty& child = list.GetItem(0)->Properties().Get(controller->Id);
        EXPECT_EQ(child.GetValue().toInt(), 1);
        EXPECT_EQ(child.Caption(), QStringLiteral("5|Потомок1"));
        // Loading must not write: a file that was absent is still absent, although the list now
        // holds a default controller.
        EXPECT_EQ(QFileInfo::exists(registryFile()), exists);
    }
}

TEST_F(CfgRegistryTest, RootAloneHasNothingToSelect)
{
    writeRegistry(QStringLiteral("[Root]\r\nType=0\r\n"));
    TControllerList list(registryFile());
    EXPECT_EQ(list.GetCount(), 1);
    // With no controller to fall back on, selecting leaves index -1, and the current properties
    // and controller are null.
    list.SelectController(kIdA);
    EXPECT_EQ(list.GetCurrentIndex(), -1);
    EXPECT_EQ(list.GetCurrentProperties(), nullptr);
    EXPECT_EQ(list.GetCurrent(), nullptr);
    // [Root] is a folder whatever Type it holds, and is written so.
    writeRegistry(QStringLiteral("[Root]\r\nType=1\r\n"));
    TControllerList other(registryFile());
    EXPECT_EQ(other.GetItem(0)->Integer(QStringLiteral("Type")), 0);
    other.SaveAll();
    EXPECT_EQ(TV730IniFile(registryFile()).ReadInteger(QStringLiteral("Root"), QStringLiteral("Type"), -1), 0);
}

TEST_F(CfgRegistryTest, SelectingAnUnknownIdMakesTheLastControllerCurrent)
{
    writeRegistry(QStringLiteral("[Root]\r\nType=0\r\n%1=1\r\nF=2\r\n%2=3\r\n\r\n[%1]\r\nType=1\r\n\r\n"
                                 "[%2]\r\nType=1\r\n\r\n[F]\r\nType=0\r\n")
                      .arg(kIdA, kIdB));
    // The loaded order is Root, A, F, B, so A has index 1 and the last controller is B at index 3.
    TControllerList list(registryFile());
    // Ids are matched without regard to case.
    list.SelectController(kIdA.toLower());
    EXPECT_EQ(list.GetCurrentIndex(), 1);
    list.SelectController(QStringLiteral("nobody"));
    EXPECT_EQ(list.GetCurrentId(), kIdB);
    EXPECT_EQ(list.GetCurrent(), list.FindItem(kIdB));
    // An empty id is treated like an unknown one and again leads to the last controller.
    list.SelectController(QString());
    EXPECT_EQ(list.GetCurrentId(), kIdB);
}

// ---- Access captions -------------------------------------------------------------

TEST_F(CfgRegistryTest, AccessCaptionOfEachInterface)
{
    struct TCase
    {
        // Selects the form of the caption: 0 is the serial line, 1 the telephone and 2 IP. A value
        // outside these, such as 7, gives a fixed text.
        int accessInterface;
        QList<std::pair<QString, QVariant>> values;
        QString caption;
    };
    // The last serial part joins data bits, parity letter and stop bits, the latter two stored as
    // codes. Parity 2 gives E and 4 gives S; stop bits 0 gives "1", 1 gives "15" and 2 gives "2".
    // So 7, 2 and 1 become "7E15".
    const QList<TCase> cases = {
        {0, {}, QStringLiteral("COM1, 9600, 8N1")},
        {0,
         {{QStringLiteral("SerialPort"), QStringLiteral("COM2")},
          {QStringLiteral("SerialSpeed"), 19200},
          {QStringLiteral("SerialDatabits"), 7},
          {QStringLiteral("SerialParity"), 2},
          {QStringLiteral("SerialStopbits"), 1}},
         QStringLiteral("COM2, 19200, 7E15")},
        {0, {{QStringLiteral("SerialParity"), 4}, {QStringLiteral("SerialStopbits"), 2}}, QStringLiteral("COM1, 9600, 8S2")},
        {1,
         {{QStringLiteral("PhoneNumber"), QStringLiteral("+7 812")}, {QStringLiteral("CommPort"), QStringLiteral("COM3")}},
         QStringLiteral("Телефон +7 812, COM3")},
        {2, {}, QStringLiteral("IP - 169.254.1.53:502")},
        {2, {{QStringLiteral("IP"), QStringLiteral("10.0.0.1")}, {QStringLiteral("MBTCPIPPort"), 1502}},
         QStringLiteral("IP - 10.0.0.1:1502")},
        {7, {}, QStringLiteral("Unknown Interface Type")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        // A controller without a list. Loading it from nothing fills in the defaults, so each case
        // has to name only the values that differ.
        TController controller(nullptr);
        controller.Load(nullptr, {});
        controller.Properties().Get(QStringLiteral("AccessInterface")).SetInitialValue(c.accessInterface);
        for (const auto& [name, value] : c.values)
            controller.Properties().Get(name).SetValue(value);
        // Only the interface property is passed in; the other access values are found through it.
        EXPECT_EQ(BuildAccessCaption(controller.Properties().Get(QStringLiteral("AccessInterface"))), c.caption);
    }
}

TEST_F(CfgRegistryTest, EditedAccessCaptionSetsTheAccessProperties)
{
    struct TCase
    {
        QString entered;
        QList<std::pair<QString, QVariant>> expected;
        QString caption;  // the caption afterwards
    };
    const QList<TCase> cases = {
        {QStringLiteral("COM3, 19200, 8E2"),
         {{QStringLiteral("SerialPort"), QStringLiteral("COM3")},
          {QStringLiteral("SerialSpeed"), 19200},
          {QStringLiteral("SerialDatabits"), 8},
          {QStringLiteral("SerialParity"), 2},
          {QStringLiteral("SerialStopbits"), 2}},
         QStringLiteral("COM3, 19200, 8E2")},
        {QStringLiteral("  COM2,4800, 7o15 "),
         {{QStringLiteral("SerialPort"), QStringLiteral("COM2")},
          {QStringLiteral("SerialDatabits"), 7},
          {QStringLiteral("SerialParity"), 1},
          {QStringLiteral("SerialStopbits"), 1}},
         QStringLiteral("  COM2,4800, 7o15 ")},
        // The port is taken, then the speed fails: the caption is rebuilt.
        {QStringLiteral("COM3, 12000, 8N1"),
         {{QStringLiteral("SerialPort"), QStringLiteral("COM3")}, {QStringLiteral("SerialSpeed"), 9600}},
         QStringLiteral("IP - 169.254.1.53:502")},
        {QStringLiteral("COM3, 9600, 8X1"), {{QStringLiteral("SerialParity"), 0}}, QStringLiteral("IP - 169.254.1.53:502")},
        {QStringLiteral("COM3, 9600, 8N3"), {{QStringLiteral("SerialStopbits"), 0}}, QStringLiteral("IP - 169.254.1.53:502")},
        {QStringLiteral("COM256, 9600, 8N1"), {{QStringLiteral("SerialPort"), QStringLiteral("COM1")}},
         QStringLiteral("IP - 169.254.1.53:502")},
        {QStringLiteral("Телефон 8 812 555, COM4"),
         {{QStringLiteral("PhoneNumber"), QStringLiteral("8 812 555")}, {QStringLiteral("CommPort"), QStringLiteral("COM4")}},
         QStringLiteral("Телефон 8 812 555, COM4")},
        {QStringLiteral("Телефон , COM5"),
         {{QStringLiteral("PhoneNumber"), QStringLiteral("")}, {QStringLiteral("CommPort"), QStringLiteral("COM5")}},
         QStringLiteral("Телефон , COM5")},
        {QStringLiteral("Телефон 123"), {{QStringLiteral("PhoneNumber"), QStringLiteral("123")}},
         QStringLiteral("IP - 169.254.1.53:502")},
        {QStringLiteral("IP - 10.0.0.7 : 1502"),
         {{QStringLiteral("IP"), QStringLiteral("10.0.0.7")}, {QStringLiteral("MBTCPIPPort"), 1502}},
         QStringLiteral("IP - 10.0.0.7 : 1502")},
        {QStringLiteral("IP 10.0.0.8:x"), {{QStringLiteral("IP"), QStringLiteral("10.0.0.8")}, {QStringLiteral("MBTCPIPPort"), 502}},
         QStringLiteral("IP - 10.0.0.8:502")},
        {QStringLiteral("IP - 10.0.0.9:-5"), {{QStringLiteral("MBTCPIPPort"), 502}}, QStringLiteral("IP - 10.0.0.9:502")},
        {QStringLiteral("что-то"), {{QStringLiteral("IP"), QStringLiteral("169.254.1.53")}}, QStringLiteral("что-то")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.entered.toStdString());
        TController controller(nullptr);
        controller.Load(nullptr, {});
        int layoutChanges = 0;
        controller.Properties().SetOnLayoutChange([&](TV730CustomProperty&) { ++layoutChanges; });
        TV730CustomProperty& caption = controller.Properties().Get(QStringLiteral("AccessCaption"));
        // Parsing reads the property's own value, so the entered text is set first, as an edit
        // would do it.
        caption.SetValue(c.entered);
        ParseAccessCaption(caption);
        for (const auto& [name, value] : c.expected)
            EXPECT_EQ(controller.Properties().Get(name).GetValue(), value) << name.toStdString();
        EXPECT_EQ(caption.GetValue().toString(), c.caption);
        // Parsing does not switch the interface, even when a serial or telephone caption was
        // entered. That is why a rebuilt caption is an IP one in every failing case.
        EXPECT_EQ(controller.Integer(QStringLiteral("AccessInterface")), 2);
        EXPECT_FALSE(caption.Hidden());
        // Layout notifications have to come in pairs, so that the caption is visible again at the
        // end, as checked above.
        EXPECT_EQ(layoutChanges % 2, 0);
    }
}

TEST_F(CfgRegistryTest, ParseAccessCaptionIgnoresOtherProperties)
{
    TController controller(nullptr);
    controller.Load(nullptr, {});
    TV730CustomProperty& name = controller.Properties().Get(QStringLiteral("Name"));
    // The text would be a valid access caption. It is ignored because of the property it stands
    // in, so the serial port keeps its default.
    name.SetValue(QStringLiteral("COM3, 19200, 8E2"));
    ParseAccessCaption(name);
    EXPECT_EQ(controller.Text(QStringLiteral("SerialPort")), QStringLiteral("COM1"));
}

// ---- Names --------------------------------------------------------------------------

TEST_F(CfgRegistryTest, ConfigurationFileNames)
{
    // Both kinds of slash end the directory part. One known extension is removed, in lower case
    // only, and a name made of nothing but the extension is kept whole.
    const QList<std::pair<QString, QString>> bases = {
        {QStringLiteral("/a/b/K3_1_ПС.vx730cfg"), QStringLiteral("K3_1_ПС")},
        {QStringLiteral("C:\\x\\K1.zrvcfg"), QStringLiteral("K1")},
        {QStringLiteral("/a/K1.zrvcfg.vx730cfg"), QStringLiteral("K1.zrvcfg")},
        {QStringLiteral("/a/.vx730cfg"), QStringLiteral(".vx730cfg")},
        {QStringLiteral("/a/K1.VX730CFG"), QStringLiteral("K1.VX730CFG")},
        {QStringLiteral("plain"), QStringLiteral("plain")},
    };
    for (const auto& [path, base] : bases)
        EXPECT_EQ(ConfigBaseName(path), base) << path.toStdString();
    // The characters a file name cannot take are dropped and not replaced, while a blank stays.
    EXPECT_EQ(RemoveFileNameChars(QStringLiteral("a\\b/c:d*e?f'g\"h<i>j|k l")), QStringLiteral("abcdefghijk l"));

    TController controller(nullptr);
    controller.Load(nullptr, {});
    controller.Id = kIdA;
    // The serial number and the name are still empty, so they add neither text nor underscore and
    // only the number is left.
    EXPECT_EQ(controller.MakeConfigFileName(0), RegistryFolder() + kIdA + QStringLiteral("/K0.vx730cfg"));
    controller.Properties().Get(QStringLiteral("SerialId")).SetValue(QStringLiteral("40/917"));
    controller.Properties().Get(QStringLiteral("Name")).SetValue(QStringLiteral("ПС: 1"));
    controller.Properties().Get(QStringLiteral("VXType")).SetValue(2);
    // Both parts are cleaned first: "40/917" becomes 40917 and "ПС: 1" becomes "ПС 1". VXType 2
    // selects the other extension.
    EXPECT_EQ(controller.MakeConfigFileName(3), RegistryFolder() + kIdA + QStringLiteral("/K3_40917_ПС 1.zrvcfg"));
    controller.Id = QStringLiteral("..");
    // This id would lead out of the registry folder, so it is refused with an exception and no
    // path is built.
    EXPECT_THROW(controller.MakeConfigFileName(3), EVX730Excetion);
    EXPECT_THROW(RegistryDirOf(QStringLiteral("a/b")), EVX730Excetion);
    EXPECT_TRUE(isNewId(NewRegistryId()));
    EXPECT_NE(NewRegistryId(), NewRegistryId());
}

// ---- Stored configurations -----------------------------------------------------------

TEST_F(CfgRegistryTest, StoredConfigurationsAreListedAddedReplacedAndDeleted)
{
    writeRegistry(QStringLiteral("[Root]\r\nType=0\r\n%1=1\r\n\r\n[%1]\r\nType=1\r\nFile=K1\r\n").arg(kIdA));
    storeFile(kIdA, QStringLiteral("K1.vx730cfg"), "one");
    storeFile(kIdA, QStringLiteral("K2.VX730CFG"), "two");
    storeFile(kIdA, QStringLiteral("K3.zrvcfg"), "other type");
    TControllerList list(registryFile());
    auto* controller = list.FindController(kIdA);
    ASSERT_NE(controller, nullptr);
    // K1 and K2 count, the latter because the extension is matched here without regard to case. K3
    // has the extension of the other type and is left out.
    ASSERT_EQ(controller->GetConfigFileCount(), 2);
    EXPECT_EQ(controller->ConfigFiles()[1].first, QStringLiteral("K2"));
    list.SelectController(kIdA);
    QString current;
    // File holds only the base name K1; the folder and the extension are added from the selected
    // controller.
    ASSERT_TRUE(list.GetCurrentConfigFile(current));
    EXPECT_EQ(current, RegistryFolder() + kIdA + QStringLiteral("/K1.vx730cfg"));

    // A new file is copied in.
    const QString outside = m_home.FilePath(QStringLiteral("K9.vx730cfg"));
    WriteFileBytes(outside, "nine");
    TScriptedDialogPresenter boxes;
    ASSERT_TRUE(controller->AddConfigFile(outside));
    const QString stored = RegistryFolder() + kIdA + QStringLiteral("/K9.vx730cfg");
    EXPECT_EQ(ReadFileBytes(stored), QByteArray("nine"));
    EXPECT_TRUE(boxes.Boxes().isEmpty());

    // Replacing asks; Cancel keeps the stored file, OK replaces it.
    WriteFileBytes(outside, "nine again");
    // Each replacement asks once, so an answer is queued before each call.
    boxes.AnswerNextBox(IDCANCEL);
    EXPECT_FALSE(controller->AddConfigFile(outside));
    EXPECT_EQ(ReadFileBytes(stored), QByteArray("nine"));
    boxes.AnswerNextBox(IDOK);
    EXPECT_TRUE(controller->AddConfigFile(outside));
    EXPECT_EQ(ReadFileBytes(stored), QByteArray("nine again"));
    ASSERT_EQ(boxes.Boxes().size(), 2);
    EXPECT_EQ(boxes.Boxes()[0].Caption, QStringLiteral("Вопрос"));
    EXPECT_EQ(boxes.Boxes()[0].Text, QStringLiteral("Файл с данным именем уже существует и будет перезаписан.\r\n"
                                                    "Вы уверены, что хотите продолжить?"));
    EXPECT_EQ(boxes.Boxes()[0].Buttons(), MB_OKCANCEL);
    // K1, K2 and K9: replacing a file must not list it a second time.
    EXPECT_EQ(controller->GetConfigFileCount(), 3);

    // A source that cannot be read changes nothing.
    EXPECT_THROW(
        {
            try {
                // The inner try checks the message and rethrows, so that the outer EXPECT_THROW
                // still sees the type.
                controller->AddConfigFile(m_home.FilePath(QStringLiteral("gone.vx730cfg")));
            } catch (const EVX730Excetion& e) {
                EXPECT_EQ(e.Message(), QStringLiteral("Ошибка копирования файла конфигурации"));
                throw;
            }
        },
        EVX730Excetion);
    EXPECT_EQ(controller->GetConfigFileCount(), 3);
    // On disk there is also K3 of the other type, so four files. A fifth would be left over from
    // the failed copy.
    EXPECT_EQ(QDir(RegistryFolder() + kIdA).entryList(QDir::Files).size(), 4);

    // Deleting the current file clears File.
    EXPECT_TRUE(controller->DeleteConfigFile(QStringLiteral("K1")));
    EXPECT_FALSE(QFileInfo::exists(RegistryFolder() + kIdA + QStringLiteral("/K1.vx730cfg")));
    EXPECT_EQ(controller->GetFileName(), QString());
    EXPECT_EQ(controller->GetConfigFileCount(), 3 - 1);
    // Set beforehand to show that a failed lookup leaves the output argument as it was.
    QString path = QStringLiteral("unchanged");
    EXPECT_FALSE(controller->GetConfigFilePath(QStringLiteral("K1"), path));
    EXPECT_EQ(path, QStringLiteral("unchanged"));
    // Deleting a file that does not exist counts as success.
    EXPECT_TRUE(controller->DeleteConfigFile(QStringLiteral("never")));
}

TEST_F(CfgRegistryTest, AnIdThatCannotNameAFolderKeepsNoFiles)
{
    writeRegistry(QStringLiteral("[Root]\r\nType=0\r\n..=1\r\n\r\n[..]\r\nType=1\r\nName=x\r\n"));
    storeFile(QString(), QStringLiteral("K1.vx730cfg"));  // lies in the registry folder itself
    TControllerList list(registryFile());
    auto* controller = list.FindController(QStringLiteral(".."));
    ASSERT_NE(controller, nullptr);
    // The id cannot name a folder, so no files are looked up for it, and the one load warning
    // reports it.
    EXPECT_EQ(controller->GetConfigFileCount(), 0);
    EXPECT_EQ(list.LoadWarnings().size(), 1);
    const QString outside = m_home.FilePath(QStringLiteral("K9.vx730cfg"));
    WriteFileBytes(outside, "nine");
    EXPECT_THROW(controller->AddConfigFile(outside), EVX730Excetion);
    // The entry goes, but no folder may be removed for it: ".." would mean the parent of the
    // registry folder, and the file checked next would vanish with it.
    list.DeleteItem(QStringLiteral("Root"), QStringLiteral(".."));
    EXPECT_TRUE(QFileInfo::exists(RegistryFolder() + QStringLiteral("K1.vx730cfg")));
    EXPECT_EQ(list.GetCount(), 1);
}

TEST_F(CfgRegistryTest, NextConfigurationSkipsTakenNumbersAndWritesOnlyItsSection)
{
    writeRegistry(QStringLiteral("[Root]\r\nType=0\r\n%1=1\r\n%2=2\r\n\r\n[%1]\r\nType=1\r\nCfgNum=4\r\n"
                                 "SerialId=77\r\n\r\n[%2]\r\nType=1\r\nName=B\r\n")
                      .arg(kIdA, kIdB));
    TControllerList list(registryFile());
    // An edit that is not saved yet; it shows below which calls write more than A's section.
    list.FindController(kIdB)->Properties().Get(QStringLiteral("Name")).SetValue(QStringLiteral("changed"));
    storeFile(kIdA, QStringLiteral("K4_77.vx730cfg"));
    auto* controller = list.FindController(kIdA);
    // CfgNum proposes 4, but K4_77 is already on disk, so the name gets 5 and the number after it,
    // 6, is stored for the next call.
    EXPECT_EQ(controller->NextConfigFileName(), RegistryFolder() + kIdA + QStringLiteral("/K5_77.vx730cfg"));
    const TV730IniFile saved(registryFile());
    EXPECT_EQ(saved.ReadInteger(kIdA, QStringLiteral("CfgNum"), -1), 6);
    EXPECT_EQ(saved.ReadString(kIdB, QStringLiteral("Name"), {}), QStringLiteral("B"));

    // Unlike taking a file name, changing the type saves the whole list, so the pending name of B
    // reaches the file now.
    controller->SetVXType(2);
    EXPECT_EQ(TV730IniFile(registryFile()).ReadString(kIdB, QStringLiteral("Name"), {}), QStringLiteral("changed"));
    EXPECT_EQ(controller->GetConfigExt(), QStringLiteral("zrvcfg"));
}

// ---- Adding and deleting ------------------------------------------------------------------

TEST_F(CfgRegistryTest, AddedControllersAreAppendedUnderTheirFolderAndCurrent)
{
    writeRegistry(QStringLiteral("[Root]\r\nType=0\r\nF=1\r\n\r\n[F]\r\nType=0\r\n"));
    TControllerList list(registryFile());
    // An unknown parent folder gives an empty id and leaves the list unchanged.
    EXPECT_EQ(list.AddController(QStringLiteral("nowhere")), QString());
    EXPECT_EQ(list.GetCount(), 2);

    const QString id = list.AddController(QStringLiteral("F"));
    EXPECT_TRUE(isNewId(id));
    EXPECT_EQ(list.GetCurrentId(), id);
    // The new controller is placed behind Root and F, at index 2, and becomes the current one.
    EXPECT_EQ(list.GetCurrentIndex(), 2);
    EXPECT_EQ(list.FindFolder(QStringLiteral("F"))->Properties().Get(id).GetValue().toInt(), 2);

    // Built without a list and with an id of its own. The list takes ownership, keeps that id
    // instead of making a new one, and enters itself as the owner.
    auto adopted = std::make_unique<TController>(nullptr);
    adopted->Load(nullptr, {});
    adopted->Id = kIdC;
    adopted->Properties().Get(QStringLiteral("Name")).SetValue(QStringLiteral("Свой"));
    EXPECT_EQ(list.AddController(QStringLiteral("Root"), std::move(adopted)), kIdC);
    EXPECT_EQ(list.FindItem(kIdC)->Owner, &list);

    list.SaveAll();
    const TControllerList again(registryFile());
    // The controller under F comes before the one under Root because a folder's content is read as
    // soon as the folder is met.
    EXPECT_EQ(ids(again), QStringList({QStringLiteral("Root"), QStringLiteral("F"), id, kIdC}));
    EXPECT_EQ(again.FindItem(kIdC)->Text(QStringLiteral("Name")), QStringLiteral("Свой"));
}

TEST_F(CfgRegistryTest, DeletingAFolderDeletesWhatItHoldsAndNothingElse)
{
    // F holds three controllers and a sub-folder; it also names Root and a
    // controller that Root read first, which must survive.
    writeRegistry(QStringLiteral("[Root]\r\nType=0\r\nKEEP0000000000000000000000000000=1\r\nF=2\r\n\r\n"
                                 "[F]\r\nType=0\r\n%1=1\r\n%2=2\r\nG=3\r\nRoot=4\r\n"
                                 "KEEP0000000000000000000000000000=5\r\n\r\n"
                                 "[G]\r\nType=0\r\n%3=1\r\n\r\n"
                                 "[%1]\r\nType=1\r\n\r\n[%2]\r\nType=1\r\n\r\n[%3]\r\nType=1\r\n\r\n"
                                 "[KEEP0000000000000000000000000000]\r\nType=1\r\n")
                      .arg(kIdA, kIdB, kIdC));
    // Every controller gets a stored file, so the folders on disk show which ones were really
    // deleted.
    for (const QString& id : {kIdA, kIdB, kIdC, QStringLiteral("KEEP0000000000000000000000000000")})
        storeFile(id, QStringLiteral("K0.vx730cfg"));
    TControllerList list(registryFile());
    // The current controller lies inside the folder to be deleted, which leaves the list without a
    // current one afterwards.
    list.SelectController(kIdB);
    // Root, KEEP, F, A, B, G and C. Root's line for KEEP comes before F, so KEEP is held by Root
    // and F has only a further link to it.
    ASSERT_EQ(list.GetCount(), 7);

    list.DeleteItem(QStringLiteral("Root"), QStringLiteral("F"));

    EXPECT_EQ(ids(list), QStringList({QStringLiteral("Root"), QStringLiteral("KEEP0000000000000000000000000000")}));
    for (const QString& id : {kIdA, kIdB, kIdC})
        EXPECT_FALSE(QFileInfo::exists(RegistryFolder() + id)) << id.toStdString();
    EXPECT_TRUE(QFileInfo::exists(RegistryFolder() + QStringLiteral("KEEP0000000000000000000000000000")));
    // Root's link to F is removed as well, so a later save would not name a folder that is gone.
    EXPECT_EQ(list.FindFolder(QStringLiteral("Root"))->ChildIds(),
              QStringList({QStringLiteral("KEEP0000000000000000000000000000")}));
    EXPECT_EQ(list.GetCurrentIndex(), -1);
    EXPECT_EQ(list.GetCurrent(), nullptr);
}

TEST_F(CfgRegistryTest, DeletingAControllerWithoutParentKeepsItsFolder)
{
    writeRegistry(QStringLiteral("[Root]\r\nType=0\r\n%1=1\r\n%2=2\r\n\r\n[%1]\r\nType=1\r\n\r\n[%2]\r\nType=1\r\n")
                      .arg(kIdA, kIdB));
    storeFile(kIdA, QStringLiteral("K0.vx730cfg"));
    TControllerList list(registryFile());
    list.SelectController(kIdB);
    // With an empty parent id the controller leaves only the list; its stored files and the link
    // in Root remain.
    list.DeleteItem(QString(), kIdA);
    EXPECT_TRUE(QFileInfo::exists(RegistryFolder() + kIdA));
    EXPECT_TRUE(list.FindFolder(QStringLiteral("Root"))->HasChild(kIdA));
    // B moves from index 2 to 1 when A goes, and the current index follows it so that the same
    // controller stays selected.
    EXPECT_EQ(list.GetCurrentIndex(), 1);
    EXPECT_EQ(list.GetCurrentId(), kIdB);
}

TEST_F(CfgRegistryTest, PropertiesAreAssignedAsAClone)
{
    TController source(nullptr);
    source.Load(nullptr, {});
    source.Properties().Get(QStringLiteral("IP")).SetValue(QStringLiteral("10.9.9.9"));
    TController target(nullptr);
    target.Load(nullptr, {});
    target.AssignProperties(source.Properties());
    // Changed after the assignment, so the old address in the target shows that the values were
    // copied and not shared.
    source.Properties().Get(QStringLiteral("IP")).SetValue(QStringLiteral("10.1.1.1"));
    EXPECT_EQ(target.Text(QStringLiteral("IP")), QStringLiteral("10.9.9.9"));
    EXPECT_EQ(target.Properties().GetCount(), source.Properties().GetCount());
}

TEST_F(CfgRegistryTest, ExtendedModeShowsTheFileKeys)
{
    for (const bool extended : {false, true}) {
        // Set before the controller is loaded, so that the properties are built under the mode
        // being tested; the fixture's value returns at the end of each round.
        TScopedGlobal<bool> mode(ExclusiveMode, extended);
        TController controller(nullptr);
        controller.Load(nullptr, {});
        EXPECT_EQ(controller.Properties().Get(QStringLiteral("CfgNum")).Hidden(), !extended);
        EXPECT_EQ(controller.Properties().Get(QStringLiteral("File")).Hidden(), !extended);
        // These two stay hidden in both modes, unlike CfgNum and File.
        EXPECT_TRUE(controller.Properties().Get(QStringLiteral("UseRegistry")).Hidden());
        EXPECT_TRUE(controller.Properties().Get(QStringLiteral("Type")).Hidden());
    }
}

} // namespace
