/*
 * Tests the two parts that edit a controller's properties. TControllerProperties works on a copy
 * of the entry's properties and hands it over in Apply(), while its file commands change the disk
 * and the file list at once. TCurrentControllerSettings works on a property list given to it and
 * shows or hides rows as the interface and protocol change. Both fixtures start from a registry
 * loaded from a temporary home; the second builds on the first and clones the entry's properties,
 * so its tests leave the entry alone. Answers to boxes and dialogs are queued before the command
 * that asks.
 */
#include "ControllerProperties.h"

#include "CurrentControllerSettings.h"
#include "Cp1251.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "V730CfgRegistry.h"
#include "V730Global.h"
#include "V730IniFile.h"
#include "V730PropertyList.h"
#include "V730ScalarProperties.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

const QString kIdA = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
const QString kIdB = QStringLiteral("BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB");

// The file dialog answered with the path; its title is kept.
TScriptedDialogPresenter::TDialogScript chooseFile(const QString& path, QStringList& titles)
{
    return [path, &titles](QDialog& dialog) {
        titles << dialog.windowTitle();
        TScriptedDialogPresenter::TypeFileNames(dynamic_cast<QFileDialog&>(dialog), {path});
        return int(QDialog::Accepted);
    };
}

// A serial-port controller A (next number 3, stored files K0 and K3) and a
// TCP/IP controller B with a stored file of its own.
class ControllerPropertiesTest : public ::testing::Test
{
protected:
    ControllerPropertiesTest()
    {
        for (const char* name : {"K0.vx730cfg", "K3.vx730cfg"})
            store(kIdA, name);
        store(kIdB, "Other.vx730cfg", "B's");
        // CfgNum is 3 while a K3 file already exists, so the next free name is not simply the
        // stored number. The section of A sets only the port of the serial line; speed and format
        // come from the defaults.
        WriteFileBytes(ControllersIniFile(),
                       Encode1251(QStringLiteral("[Root]\r\nType=0\r\n%1=1\r\n%2=2\r\n\r\n"
                                                 "[%1]\r\nType=1\r\nAccessInterface=0\r\n"
                                                 "AccessProtocol=0\r\nSerialPort=COM2\r\nCfgNum=3\r\nFile=K0\r\n\r\n"
                                                 "[%2]\r\nType=1\r\nIP=10.0.0.7\r\n")
                                      .arg(kIdA, kIdB)));
        registry = std::make_unique<TControllerList>();
        controller = registry->FindController(kIdA);
    }

    // The second controller's file gets other bytes than the default, so a copy of it can be told
    // from A's own files.
    static void store(const QString& id, const char* name, const QByteArray& bytes = "zip")
    {
        QDir().mkpath(RegistryDirOf(id));
        WriteFileBytes(RegistryDirOf(id) + QString::fromLatin1(name), bytes);
    }
    // Kept out of the constructor so that a test decides whether the template exists. mkpath()
    // makes the parent folders too, so the template's own folder is there before the file is
    // written.
    static void installTemplate()
    {
        QDir().mkpath(ConfigFolder() + "Local");
        WriteFileBytes(ConfigFolder() + "empty.vx730cfg", "template");
    }
    static QStringList names(const TConfigFileListModel& files)
    {
        QStringList result;
        for (int i = 0; i < files.Count(); ++i)
            result << files.Row(i).Name;
        return result;
    }
    // Opens the ini file anew, so it sees the number on the disk and not the one in the entry. A
    // missing key gives -1, which no expected number equals.
    static int savedCfgNum() { return TV730IniFile(ControllersIniFile()).ReadInteger(kIdA, "CfgNum", -1); }

    TTempHome home;
    TScopedGlobal<bool> exclusive {ExclusiveMode, false};
    TScriptedDialogPresenter dialogs;
    std::unique_ptr<TControllerList> registry;
    // Owned by the registry, so it is valid only as long as that list and its entry live.
    TController* controller = nullptr;
};

} // namespace

TEST_F(ControllerPropertiesTest, TheCopyKeepsTheAccessTextInStepAndTheEntryTakesItOnOK)
{
    TControllerProperties properties(*controller);
    QAbstractItemModelTester tester(&properties.Files(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // This reference is used again after Defaults(), so Defaults() has to refill the same list; a
    // new list in its place would leave the reference dangling.
    TV730PropertyList& copy = properties.Copy();
    EXPECT_EQ(copy.Get("AccessCaption").GetDisplayText(), "COM2, 9600, 8N1");
    EXPECT_EQ(names(properties.Files()), QStringList({"K0", "K3"}));
    EXPECT_EQ(properties.Focused(), 0) << "the entry's file";

    // Choosing the telephone rebuilds the caption from the dial-up properties, whose port is still
    // the default COM1 and not the COM2 of the serial line.
    copy.Get("AccessInterface").SetValue(1);
    copy.Get("PhoneNumber").SetValue(QStringLiteral("8123"));
    EXPECT_EQ(copy.Get("AccessCaption").GetDisplayText(), "Телефон 8123, COM1");
    // The link works in the other direction as well: a caption that is set is taken apart into the
    // number and the port.
    copy.Get("AccessCaption").SetValue(QStringLiteral("Телефон 555, COM4"));
    EXPECT_EQ(copy.Get("PhoneNumber").GetDisplayText(), "555");
    EXPECT_EQ(copy.Get("CommPort").GetDisplayText(), "COM4");
    EXPECT_EQ(controller->Text("AccessCaption"), "COM2, 9600, 8N1") << "the entry waits for OK";

    properties.SetFocused(1);
    properties.Apply();
    EXPECT_EQ(controller->Text("AccessCaption"), "Телефон 555, COM4");
    EXPECT_EQ(controller->Text("PhoneNumber"), "555");
    EXPECT_EQ(controller->GetFileName(), "K3") << "the focused row becomes the entry's file";

    // "По умолчанию" gives the copy the defaults; the file list stays.
    bool reshown = false;
    properties.OnCopyReplaced = [&] { reshown = true; };
    properties.Defaults();
    EXPECT_TRUE(reshown);
    EXPECT_EQ(copy.Get("Name").GetDisplayText(), "");
    EXPECT_EQ(copy.Get("AccessCaption").GetDisplayText(), "IP - 169.254.1.53:502");
    EXPECT_EQ(names(properties.Files()), QStringList({"K0", "K3"}));
}

TEST_F(ControllerPropertiesTest, ANewConfigurationPassesOverExistingFilesAndWritesTheNumberAtOnce)
{
    installTemplate();
    TControllerProperties properties(*controller);
    properties.CreateNew();
    EXPECT_TRUE(dialogs.Boxes().isEmpty());
    // The stored number is 3 and K3 exists, so the command goes on to K4 and saves 4 + 1 = 5 as
    // the next number.
    EXPECT_EQ(ReadFileBytes(RegistryDirOf(kIdA) + "K4.vx730cfg"), "template");
    EXPECT_EQ(savedCfgNum(), 5) << "written into the registry file at once";
    EXPECT_EQ(names(properties.Files()), QStringList({"K0", "K3", "K4"}));
    EXPECT_EQ(properties.Files().Row(properties.Focused()).Name, "K4");
    EXPECT_EQ(properties.Copy().Get("File").GetDisplayText(), "K4");

    properties.Apply();
    EXPECT_EQ(controller->Integer("CfgNum"), 3) << "the entry takes the copy's number again";
    EXPECT_EQ(controller->GetFileName(), "K4");
    // The entry is back at 3, but K3 and K4 both exist now, so the search ends at K5 and saves 6.
    // The existing files, not the number alone, keep a configuration from being overwritten.
    properties.CreateNew();
    EXPECT_TRUE(QFileInfo::exists(RegistryDirOf(kIdA) + "K5.vx730cfg"));
    EXPECT_EQ(savedCfgNum(), 6);

    // Without the template the error box names the command.
    QFile::remove(ConfigFolder() + "empty.vx730cfg");
    properties.CreateNew();
    ASSERT_EQ(dialogs.Boxes().size(), 1);
    EXPECT_EQ(dialogs.Boxes()[0].Text, "Ошибка создания нового файла");
    // The failed command leaves the list as it was: K0, K3, K4 and K5.
    EXPECT_EQ(names(properties.Files()).size(), 4);
}

TEST_F(ControllerPropertiesTest, UntickingTheRegistryDeletesTheStoredFilesOnlyOnOK)
{
    {
        TControllerProperties properties(*controller);
        dialogs.AnswerNextBox(IDCANCEL);
        // The return value is the state the tick box should show afterwards, not whether the call
        // succeeded: true means that the registry stays in use.
        EXPECT_TRUE(properties.SetDoRegistry(false)) << "Cancel ticks it again";
        ASSERT_EQ(dialogs.Boxes().size(), 1);
        EXPECT_EQ(dialogs.Boxes()[0].Caption, "Вопрос");
        EXPECT_EQ(dialogs.Boxes()[0].Text, "Данная операция удалит существующие файлы конфигурации в реестре.\r\n"
                                           "Вы уверены, что хотите продолжить?");
        dialogs.AnswerNextBox(IDOK);
        EXPECT_FALSE(properties.SetDoRegistry(false));
        EXPECT_FALSE(properties.Enables().Files);
        EXPECT_FALSE(properties.Enables().Choose);
        EXPECT_TRUE(QFileInfo::exists(RegistryDirOf(kIdA) + "K0.vx730cfg"));
        // "Отмена": the presenter goes without Apply.
    }
    EXPECT_TRUE(QFileInfo::exists(RegistryDirOf(kIdA) + "K3.vx730cfg"));

    // A new presenter copies the entry again, so the tick dropped in the cancelled one is back and
    // the question has to be answered once more.
    TControllerProperties properties(*controller);
    dialogs.AnswerNextBox(IDOK);
    properties.SetDoRegistry(false);
    properties.Apply();
    EXPECT_FALSE(QFileInfo::exists(RegistryDirOf(kIdA)));
    EXPECT_EQ(controller->GetConfigFileCount(), 0);
    EXPECT_EQ(controller->GetFileName(), "");
    EXPECT_FALSE(controller->Properties().Get("UseRegistry").GetValue().toBool());
    EXPECT_TRUE(QFileInfo::exists(RegistryDirOf(kIdB) + "Other.vx730cfg")) << "another entry keeps its files";
}

TEST_F(ControllerPropertiesTest, FileCommandsActOnTheDiskAndTheListAtOnce)
{
    installTemplate();
    TControllerProperties properties(*controller);
    QStringList titles;

    // "Импорт с диска" of a name not made yet, from the template.
    const QString fresh = home.FilePath("in/fresh.vx730cfg");
    // Two answers are queued for one command: first the file dialog names the path, then the box
    // asks whether to create the missing file. The template ends up both at that path and in the
    // entry's folder.
    dialogs.AnswerNextDialog(chooseFile(fresh, titles));
    dialogs.AnswerNextBox(IDOK);
    properties.ImportFromDisk();
    EXPECT_EQ(dialogs.Boxes().last().Text, "Выбранный файл не существует. Создать конфигурацию по умолчанию?");
    EXPECT_EQ(ReadFileBytes(fresh), "template");
    EXPECT_EQ(ReadFileBytes(RegistryDirOf(kIdA) + "fresh.vx730cfg"), "template");
    EXPECT_TRUE(names(properties.Files()).contains("fresh"));

    // "Экспорт на диск" of the focused row.
    properties.SetFocused(properties.Files().Find("K3"));
    const QString exported = home.FilePath("out/copy.vx730cfg");
    dialogs.AnswerNextDialog(chooseFile(exported, titles));
    properties.ExportToDisk();
    EXPECT_EQ(ReadFileBytes(exported), "zip");

    // "Импорт" of another controller's stored file.
    properties.ChooseStoredFile = [](TControllerList&, const QString& filter, QString& id, QString& name) {
        EXPECT_EQ(filter, "vx730cfg");
        id = kIdB;
        name = QStringLiteral("Other");
        return true;
    };
    properties.Import();
    EXPECT_EQ(ReadFileBytes(RegistryDirOf(kIdA) + "Other.vx730cfg"), "B's");
    EXPECT_TRUE(names(properties.Files()).contains("Other"));
    // Only two titles are kept, since the import of a stored file goes through ChooseStoredFile
    // and opens no file dialog.
    EXPECT_EQ(titles, QStringList({"Импорт конфигурации", "Экспорт конфигурации"}));

    // "Показать в каталоге..." opens the folder of a file that exists, and
    // offers to drop the entry of one that does not.
    QStringList opened;
    properties.OpenFolder = [&](const QString& folder) { opened << folder; };
    properties.SetFocused(properties.Files().Find("K3"));
    properties.ShowInFolder();
    EXPECT_EQ(opened, QStringList({QFileInfo(RegistryDirOf(kIdA) + "K3.vx730cfg").absolutePath()}));
    // Removes the file without telling the presenter, so its row is still listed and can be
    // focused.
    QFile::remove(RegistryDirOf(kIdA) + "K0.vx730cfg");
    properties.SetFocused(properties.Files().Find("K0"));
    dialogs.AnswerNextBox(IDOK);
    properties.ShowInFolder();
    EXPECT_TRUE(dialogs.Boxes().last().Text.endsWith("K0.vx730cfg не существует. Удалить запись из реестра?"));
    EXPECT_FALSE(names(properties.Files()).contains("K0"));

    // "Удалить..." asks first.
    properties.SetFocused(properties.Files().Find("K3"));
    dialogs.AnswerNextBox(IDCANCEL);
    properties.DeleteFile();
    EXPECT_TRUE(QFileInfo::exists(RegistryDirOf(kIdA) + "K3.vx730cfg"));
    dialogs.AnswerNextBox(IDOK);
    // The cancelled question has left the focus on K3, so the second call deals with the same
    // file.
    properties.DeleteFile();
    EXPECT_EQ(dialogs.Boxes().last().Text, "Вы действительно хотите удалить файл конфигурации?");
    EXPECT_FALSE(QFileInfo::exists(RegistryDirOf(kIdA) + "K3.vx730cfg"));
    EXPECT_FALSE(names(properties.Files()).contains("K3"));
    // After the deletion no row is focused, although the imported files are still in the list, and
    // choosing is disabled until one is.
    EXPECT_EQ(properties.Focused(), -1);
    EXPECT_FALSE(properties.Enables().Choose);
}

// ---- Port settings -------------------------------------------------------------------------

class CurrentControllerSettingsTest : public ControllerPropertiesTest
{
protected:
    // The base constructor has already loaded the registry and set the controller. The two added
    // properties give the FTP and dial-up groups rows whose visibility the tests can check.
    CurrentControllerSettingsTest()
    {
        bag = controller->Properties().Clone();
        bag->AddNew<TV730IntegerProperty>(QStringLiteral("FTPTimeout"), QStringLiteral("6|FTP"),
                                          QStringLiteral("1|Таймаут FTP(с)"), 30, 0.0, 1000.0, nullptr);
        bag->AddNew<TV730StringProperty>(QStringLiteral("InitStr"), QStringLiteral("4|Коммутируемое соединение"),
                                         QStringLiteral("04|Строка инициализации"), nullptr, QString());
    }
    // The shown rows by group: "group: name name ...".
    QStringList shown() const
    {
        QStringList groups;
        QString group;
        for (int i = 0; i < bag->GetCount(); ++i) {
            const TV730CustomProperty* property = bag->GetItem(i);
            if (property->Hidden())
                continue;
            if (property->Group() != group) {
                group = property->Group();
                groups << group + ":";
            }
            groups.last() += " " + property->Name();
        }
        return groups;
    }

    std::unique_ptr<TV730PropertyList> bag;
};

TEST_F(CurrentControllerSettingsTest, TheInterfaceAndProtocolChooseTheGroupsShown)
{
    // Building the object already sets which rows are hidden, and while it lives it reacts to each
    // change of the list. It has to stay in scope for the later SetValue() calls to have an
    // effect.
    TCurrentControllerSettings settings(*bag);
    // The serial line reads with the dial-up group's time-out and block
    // size; flow control, hidden by the registry, stays hidden.
    EXPECT_EQ(shown(), QStringList({"00|Текущий доступ: AccessInterface AccessProtocol",
                                    "01|Контроллер: VXType", "3|Modbus: MBTCPAddr ModbusStartTimeout",
                                    "4|Коммутируемое соединение: CommGetTimeout CommBlockSize",
                                    "5|Последовательный порт: SerialPort SerialSpeed SerialDatabits SerialParity "
                                    "SerialStopbits"}));

    bag->Get("AccessInterface").SetValue(1);
    EXPECT_EQ(bag->Get("AccessCaption").GetDisplayText(), "Телефон , COM1");
    EXPECT_EQ(shown(), QStringList({"00|Текущий доступ: AccessInterface AccessProtocol",
                                    "01|Контроллер: VXType", "3|Modbus: MBTCPAddr ModbusStartTimeout",
                                    "4|Коммутируемое соединение: PhoneNumber CommPort CommSpeed InitStr "
                                    "CommGetTimeout CommBlockSize"}));

    // Modbus over TCP/IP reads with the Modbus group's time-out and block
    // size.
    bag->Get("AccessInterface").SetValue(2);
    EXPECT_EQ(shown(), QStringList({"00|Текущий доступ: AccessInterface AccessProtocol", "01|Контроллер: VXType",
                                    "02|TCP/IP: IP MBTCPIPPort",
                                    "3|Modbus: MBTCPAddr ModbusStartTimeout ModbusGetTimeout ModbusBlockSize"}));

    // FTP over TCP/IP: the FTP group instead of the whole Modbus group.
    bag->Get("AccessProtocol").SetValue(2);
    EXPECT_EQ(bag->Get("AccessCaption").GetDisplayText(), "IP - 169.254.1.53:502");
    EXPECT_EQ(shown(), QStringList({"00|Текущий доступ: AccessInterface AccessProtocol", "01|Контроллер: VXType",
                                    "02|TCP/IP: IP MBTCPIPPort", "6|FTP: FTPPort FTPTimeout"}));
}

TEST_F(CurrentControllerSettingsTest, TheExtendedModeShowsTheEntrysNamesAndOKWantsAValidAddress)
{
    // Has to be set before the settings object is built, which is when the rows to show are first
    // chosen.
    ExclusiveMode = true;
    TCurrentControllerSettings settings(*bag);
    EXPECT_FALSE(bag->Get("AccessCaption").Hidden());
    EXPECT_FALSE(bag->Get("Name").Hidden());
    EXPECT_FALSE(bag->Get("SerialId").Hidden());

    const struct
    {
        const char* Ip;
        bool Accepted;
    } cases[] = {{"256.1.1.1", false}, {"10.0.0", false}, {"", false}, {"10.0.0.5", true}, {"0.0.0.0", true}};
    for (const auto& c : cases) {
        bag->Get("IP").SetValue(QString::fromLatin1(c.Ip));
        // The count before the call lets each case be judged alone: a refusal adds exactly one
        // box, an accepted address none.
        const qsizetype boxes = dialogs.Boxes().size();
        EXPECT_EQ(settings.Accept(), c.Accepted) << c.Ip;
        EXPECT_EQ(dialogs.Boxes().size(), boxes + (c.Accepted ? 0 : 1)) << c.Ip;
    }
    EXPECT_EQ(dialogs.Boxes()[0].Text, "Внимание! Введено неверное значение IP Адреса!");
}
