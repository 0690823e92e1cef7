/*
 * Runs the registry commands against real files in a temporary home, a fake controller and
 * scripted dialogs. A test queues the answers and sets the row and button picked in the registry
 * window, then calls a command; an answer must be queued before the command that asks for it.
 * Results are read from several sides: box texts, files on disk, registry properties, the log of
 * the channel view and the fake's call counts. The fixture replaces the program's globals, which
 * the commands and the model behind them share.
 */
#include "RegistryCommands.h"

#include "CfgRegistry.h"
#include "Cp1251.h"
#include "FakeController.h"
#include "FakeMainFormUI.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "MainFormChannel.h"
#include "MainFormServices.h"
#include "QtTestPrinters.h"
#include "RecordingMainFormView.h"
#include "ScriptedDialogPresenter.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "V730CfgRegistry.h"
#include "V730Config.h"
#include "V730Global.h"
#include "V730IniFile.h"
#include "V730Info.h"
#include "V730ModelHost.h"
#include "V730ModelInit.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// The ids serve as section names in the registry file and select the controllers' folders through
// RegistryDirOf().
const QString kIdA = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
const QString kIdB = QStringLiteral("BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB");

// Logs only the calls whose order the tests compare. The others are dropped, so they do not turn
// up in the expected lists.
class TChannelViewLog final : public IMainFormChannelView
{
public:
    QStringList Calls;

    void SetChannelParam(const QString&) override {}
    void SetChannelState(const QString&) override {}
    void SetLocalMenu(bool local) override { Calls << (local ? "local menu" : "channel menu"); }
    void SetModemMenu(bool) override {}
    void CloseChildWindows() override { Calls << "close children"; }
    void UpdateCaption() override {}
    void LogMain(const QString&) override {}
    QWidget* Owner() override { return nullptr; }
};

// The commands between a registry of two controllers and the fake
// controller (a VX730 with a small configuration tree) behind the model.
// Controller A has no stored files; B (a ZRV entry) has K0.zrvcfg.
class RegistryCommandsTest : public ::testing::Test
{
protected:
    RegistryCommandsTest()
    {
        controller.PutFile("/usr/moravel/primary.ini",
                           "[Main]\r\nSoftwareType=VX730\r\n[Path]\r\nConfiguration=/usr/moravel/cfg\r\n"
                           "Storage=/usr/moravel/store\r\n[Version]\r\nVersion=2.0.2.4\r\n");
        controller.PutFile("/usr/moravel/cfg/sub/start.ini", "[/sub/cfg/start/1]\r\nCmd=/usr/moravel/bin/RS485NoEcho\r\n");
        controller.PutFile("/usr/moravel/store/RaRaV/net.xml", "<net/>");
        controller.PutFile("/etc/ppp/options", "lock");
        for (const char* family : {"devices", "exports", "links", "sub"})
            UseShippedTypes(QString::fromLatin1(family));
        // The template from which a missing stored configuration is created.
        WriteFileBytes(ConfigFolder() + "empty.vx730cfg", ReadFileBytes(sourceData("empty.vx730cfg")));
        QDir().mkpath(RegistryDirOf(kIdB));
        WriteFileBytes(RegistryDirOf(kIdB) + "K0.zrvcfg", "zrv archive");
        // The registry file is in code page 1251, as the names are Cyrillic. File=K0 names B's
        // stored file without its extension.
        WriteFileBytes(ControllersIniFile(),
                       Encode1251(QStringLiteral("[Root]\r\nType=0\r\n%1=1\r\n%2=2\r\n\r\n"
                                                 "[%1]\r\nType=1\r\nName=ПС А\r\nAccessInterface=2\r\nIP=127.0.0.1\r\n"
                                                 "MBTCPIPPort=1\r\nVXType=1\r\n\r\n"
                                                 "[%2]\r\nType=1\r\nName=ПС Б\r\nAccessInterface=2\r\n"
                                                 "IP=127.0.0.2\r\nMBTCPIPPort=1\r\nVXType=2\r\nFile=K0\r\n")
                                      .arg(kIdA, kIdB)));
        // Built after the file is written, as SelectController() needs the entries from it.
        registry = std::make_unique<TControllerList>();
        registry->SelectController(kIdA);
        channel.SetRegistry(registry.get());
        // Kept short because the registry entries point to port 1 of loopback addresses, where the
        // fake controller does not listen.
        channel.TcpConnectMs = 200;
        // The name is read at the moment of the call, so the log also shows that the current
        // controller's name was already switched.
        commands.UpdateCaption = [this] { channelView.Calls << "caption " + CurrentControllerName; };
        // The channel gets the new registry first: the assignment destroys the old one, to which
        // the channel would otherwise still point, and leaves replacement empty.
        commands.ReplaceRegistry = [this](std::unique_ptr<TControllerList> replacement) {
            channel.SetRegistry(replacement.get());
            registry = std::move(replacement);
        };
        // The model's questions do not go through the dialog presenter. They are answered yes here
        // and collected in ModelQuestions, apart from Boxes().
        ModelHost().SetQuestionBox([this](const QString&, const QString& text) {
            ModelQuestions << text;
            return true;
        });
        ModelHost().SetInformationBox([this](const QString&, const QString& text) { ModelQuestions << text; });
    }
    ~RegistryCommandsTest() override
    {
        // The installed functions capture the fixture and must be gone before it is.
        ModelHost().SetQuestionBox({});
        ModelHost().SetInformationBox({});
    }

    static QString sourceData(const QString& relative)
    {
        return QString::fromLocal8Bit(qgetenv("OVX_TEST_SOURCE_DIR")) + "/../../data/" + relative;
    }
    // The registry window in which the user picks the entry's row and a
    // button.
    void userPicks(const QString& id, int result)
    {
        // Id and result are captured by value, as this runs after userPicks() has returned. The
        // pick stays in force until the next userPicks(), so one call can serve several commands.
        commands.RegistryWindow = [id, result](QWidget*, TControllerList& list, TRegistryViewState&) {
            TCfgRegistry window(list, {}, false);
            window.Fill();
            // Looks the row up by id, because its position depends on how the model orders the
            // rows.
            for (const TCfgRegistryModel::TRow* row : window.Model().RowsInOrder()) {
                if (row->Id == id)
                    window.SetFocused(window.Model().IndexOf(row));
            }
            // Cancel does not pass through Action(), whose return value is the window's result for
            // the other buttons.
            if (result == kCfgRegistryCancel) {
                window.Cancel();
                return result;
            }
            return window.Action(result);
        };
    }
    // Makes a script that accepts a file dialog with the given path. With proposed it also appends
    // two entries per dialog, the title and the suggested file name; that list must live until the
    // dialog has run.
    static TScriptedDialogPresenter::TDialogScript chooseFile(const QString& path, QStringList* proposed = nullptr)
    {
        return [path, proposed](QDialog& dialog) {
            // The cast to a reference throws if the command opens some other dialog.
            auto& files = dynamic_cast<QFileDialog&>(dialog);
            // Read before TypeFileNames() replaces the suggestion.
            if (proposed)
                *proposed << files.windowTitle() << QFileInfo(files.selectedFiles().value(0)).fileName();
            TScriptedDialogPresenter::TypeFileNames(files, {path});
            return int(QDialog::Accepted);
        };
    }
    QStringList boxTexts() const
    {
        QStringList texts;
        for (const TMessageBoxRequest& box : dialogs.Boxes())
            texts << box.Text;
        return texts;
    }
    // Reads the file afresh, so it shows what was saved and not what the registry holds in memory.
    // -1 means that there is no such value.
    int cfgNum(const QString& id) const { return TV730IniFile(ControllersIniFile()).ReadInteger(id, "CfgNum", -1); }

    // The order of the members matters. They are destroyed in reverse, so each global is restored
    // before the object it points to goes, and the commands go before the channel and the services
    // they use.
    TScopedV730Model model;
    TTempHome home;
    FakeController controller;
    FakeMainFormUI mainForm;
    TScopedGlobal<IMainFormProtocol*> protocol {MainFormProtocol, &controller};
    TScopedGlobal<IMainFormUI*> ui {MainFormUI, &mainForm};
    TScopedGlobal<bool> exclusive {ExclusiveMode, false};
    TScopedGlobal<bool> localMode {LocalConfigMode, false};
    TScopedGlobal<QString> name {CurrentControllerName, QString()};
    TV730Config root;
    TScopedGlobal<TV730Config*> config {CurrentConfig, &root};
    TScriptedDialogPresenter dialogs;
    QStringList ModelQuestions;
    TRecordingMainFormView view;
    TMainFormServices services {view};
    TChannelViewLog channelView;
    TMainFormChannel channel {services, channelView};
    std::unique_ptr<TControllerList> registry;
    TRegistryCommands commands {channel, services, nullptr};
};

} // namespace

TEST_F(RegistryCommandsTest, ConfiguringAControllerSwitchesToItAndCancelChangesNothing)
{
    userPicks(kIdB, kCfgRegistryCancel);
    // A is current while the window has B's row in focus, so the check shows that focus alone does
    // not switch the controller.
    registry->SelectController(kIdA);
    commands.CfgRegistry();
    EXPECT_EQ(registry->GetCurrentId(), kIdA);
    EXPECT_TRUE(channelView.Calls.isEmpty());

    userPicks(kIdB, kCfgRegistryRemote);
    commands.CfgRegistry();
    EXPECT_EQ(registry->GetCurrentId(), kIdB);
    // The child windows close before the caption takes the new name, and the menu is switched
    // last.
    EXPECT_EQ(channelView.Calls, QStringList({"close children", "caption ПС Б", "channel menu"}));
    // The address comes from B's registry entry.
    EXPECT_EQ(services.Settings.Net.Host, "127.0.0.2");
    EXPECT_FALSE(LocalConfigMode);
}

TEST_F(RegistryCommandsTest, EditingLocallyCreatesTheMissingStoredFileFromTheTemplate)
{
    // Declining must leave no trace: no folder for A and no switch to local mode.
    dialogs.AnswerNextBox(IDCANCEL);
    userPicks(kIdA, kCfgRegistryLocal);
    commands.CfgRegistry();
    EXPECT_EQ(boxTexts(), QStringList({"Файл текущей конфигурации не найден. Создать пустую конфигурацию?"}));
    EXPECT_EQ(dialogs.Boxes()[0].Flags, MB_OKCANCEL | MB_ICONERROR);
    EXPECT_FALSE(QFileInfo::exists(RegistryDirOf(kIdA)));
    EXPECT_FALSE(LocalConfigMode);

    dialogs.AnswerNextBox(IDOK);
    // The pick made above is still in force.
    commands.CfgRegistry();
    // The name is K, the counter, an underscore and the controller's name. The counter starts at 0
    // here and is saved as 1 afterwards.
    const QString path = RegistryDirOf(kIdA) + "K0_ПС А.vx730cfg";
    EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(sourceData("empty.vx730cfg")));
    EXPECT_EQ(cfgNum(kIdA), 1);
    // The registry keeps the name without the extension.
    EXPECT_EQ(registry->FindController(kIdA)->GetFileName(), "K0_ПС А");
    EXPECT_TRUE(LocalConfigMode);
    EXPECT_EQ(services.GetLocalConfigFile(), path);
    EXPECT_EQ(channelView.Calls.last(), "local menu") << "no channel is opened";
    EXPECT_TRUE(channelView.Calls.contains("caption ПС А"));
}

TEST_F(RegistryCommandsTest, WritingAStoredConfigurationOfAnotherTypeAsksFirst)
{
    // B's stored file is a ZRV one; the controller is a VX730.
    dialogs.AnswerNextBox(IDNO);
    userPicks(kIdB, kCfgRegistrySynchronize);
    commands.CfgRegistry();
    EXPECT_EQ(boxTexts(), QStringList({"Подключенное устройство не поодерживает данный тип конфигурации\r\n"
                                       "Продолжить запись конфигурации?"}));
    EXPECT_EQ(dialogs.Boxes()[0].Caption, "Ошибка");
    // The answer No stops the command before anything is sent.
    EXPECT_EQ(controller.CallCount(FakeController::Op::SendFile), 0);
    TController* b = registry->FindController(kIdB);
    // The type changes from 2 to 1 although the writing was declined, while the file name stays.
    EXPECT_EQ(b->GetVXType(), 1) << "the connected controller's class";
    EXPECT_EQ(b->GetFileName(), "K0");
    EXPECT_TRUE(Decode1251(ReadFileBytes(ControllersIniFile())).contains("VXType=1"));

    // Without the file the command refuses at once.
    services.SetLocalConfigFile(home.FilePath("missing.vx730cfg"));
    // Catching by hand lets the message be checked, which EXPECT_THROW does not do.
    try {
        commands.WriteToController();
        ADD_FAILURE() << "no exception";
    } catch (const EVX730Excetion& e) {
        EXPECT_EQ(e.Message(), "Ошибка чтения локальной конфигурации");
    }
}

TEST_F(RegistryCommandsTest, StoringIntoTheRegistryAndWritingItBackRestartsOnRequest)
{
    // "Сохранить в реестр" with the option off asks to switch it on.
    registry->FindController(kIdA)->Properties().Get("UseRegistry").SetValue(false);
    // Cancel ends the command before a file is read from the controller.
    dialogs.AnswerNextBox(IDCANCEL);
    commands.SaveToRegistry();
    EXPECT_EQ(controller.CallCount(FakeController::Op::GetFile), 0);
    // OK switches the option on and goes on with the storing in the same call.
    dialogs.AnswerNextBox(IDOK);
    commands.SaveToRegistry();
    const QString stored = RegistryDirOf(kIdA) + "K0_ПС А.vx730cfg";
    ASSERT_TRUE(QFileInfo::exists(stored));
    EXPECT_EQ(boxTexts().last(), "Копия конфигурации успешно создана");
    TController* a = registry->FindController(kIdA);
    EXPECT_EQ(a->GetFileName(), "K0_ПС А");
    EXPECT_TRUE(a->Properties().Get("UseRegistry").GetValue().toBool());
    EXPECT_EQ(cfgNum(kIdA), 1);

    // Result 7 writes it back and asks about the restart.
    const int boxes = int(dialogs.Boxes().size());
    dialogs.AnswerNextBox(IDYES);
    userPicks(kIdA, kCfgRegistrySynchronize);
    commands.CfgRegistry();
    // This question comes from the model, so it is found in ModelQuestions and not among the
    // boxes.
    EXPECT_TRUE(ModelQuestions.contains("Данная операция удалит существующую конфигурацию на контроллере.\r\n"
                                        "Вы уверены, что хотите продолжить?"));
    // One new box, the restart question, is expected. The test stops otherwise, as the next check
    // reads the last box.
    ASSERT_EQ(dialogs.Boxes().size(), boxes + 1) << boxTexts().join(" | ").toStdString();
    EXPECT_EQ(dialogs.Boxes().last().Text, "Конфигурации записана.\r\nВыполнить горячий перезапуск контроллера?");
    EXPECT_GT(controller.CallCount(FakeController::Op::SendFile), 0);
    // The restart shows as a command file placed on the controller.
    EXPECT_EQ(controller.FileBytes("/tmp/console_file.txt"), "RebootOS\r\nEND;") << "Yes restarts";
    // Writing back neither renames the stored file nor adds another one to the entry.
    EXPECT_EQ(a->GetFileName(), "K0_ПС А");
}

TEST_F(RegistryCommandsTest, AFailedStoreAddsNoFileAndShowsNoSuccess)
{
    // Asks for the type before the refusal is armed, so that this query cannot be the one that
    // uses it up.
    root.GetInfo()->GetVXType();
    controller.RefuseNext(FakeController::Op::GetFile, 1);
    try {
        commands.SaveToRegistry();
        ADD_FAILURE() << "no exception";
    } catch (const EVX730Excetion&) {
    }
    EXPECT_FALSE(boxTexts().contains("Копия конфигурации успешно создана"));
    // A failed transfer must leave the entry as it was, with neither a file nor a name that points
    // to nothing.
    EXPECT_EQ(registry->FindController(kIdA)->GetConfigFileCount(), 0);
    EXPECT_EQ(registry->FindController(kIdA)->GetFileName(), "");

    // In local mode the local file is copied.
    LocalConfigMode = true;
    const QString local = home.FilePath("local.vx730cfg");
    WriteFileBytes(local, "local bytes");
    services.SetLocalConfigFile(local);
    commands.SaveToRegistry();
    TController* a = registry->FindController(kIdA);
    QString path;
    // Turns the stored name back into a full path, which also checks that the entry and the file
    // on disk agree.
    ASSERT_TRUE(a->GetConfigFilePath(a->GetFileName(), path));
    EXPECT_EQ(ReadFileBytes(path), "local bytes");
}

TEST_F(RegistryCommandsTest, ABackupProposesTheSerialNumberAndRestoreAsksAboutTheRestart)
{
    QStringList proposed;
    const QString backup = home.FilePath("out/backup.vx730cfg");
    dialogs.AnswerNextDialog(chooseFile(backup, &proposed));
    commands.StoreConfig();
    // "0000" is what BackupBaseName() makes of an empty serial number.
    EXPECT_EQ(proposed, QStringList({"Сохранить конфигурацию", "0000.vx730cfg"}));
    ASSERT_TRUE(QFileInfo::exists(backup));
    EXPECT_EQ(boxTexts(), QStringList({"Резервная копия конфигурации успешно создана"}));

    // A refused restore shows its context, not the restart question.
    dialogs.AnswerNextDialog(chooseFile(backup, &proposed));
    // Replaces the fixture's yes, so the model's question is declined and the restore cannot
    // finish.
    ModelHost().SetQuestionBox([](const QString&, const QString&) { return false; });
    commands.RestoreConfig();
    // Entries 0 and 1 come from the backup dialog, so entry 2 is the title of the restore dialog.
    EXPECT_EQ(proposed.mid(2, 1), QStringList({"Восстановить конфигурацию"}));
    EXPECT_EQ(boxTexts().last(),
              "Не удалось завершить восстановление резервной копии конфигурации. Пожалуйста повторите попытку.");

    ModelHost().SetQuestionBox([](const QString&, const QString&) { return true; });
    dialogs.AnswerNextDialog(chooseFile(backup));
    dialogs.AnswerNextBox(IDNO);
    commands.RestoreConfig();
    EXPECT_EQ(boxTexts().last(), "Конфигурации успешно восстановлена из резевной копии.\r\n"
                                 "Выполнить горячий перезапуск контроллера?");
    // The command file is how a restart would show, so it must be missing here.
    EXPECT_TRUE(controller.FileBytes("/tmp/console_file.txt").isEmpty()) << "No does not restart";
}

TEST_F(RegistryCommandsTest, BackupNamesAreOneSafeName)
{
    // Characters that cannot stand in a file name are dropped: "../../etc/x" loses its three
    // slashes and becomes "....etcx", and "a", a control character, ":" and "b" become "ab". If
    // nothing is left, or just "..", which would mean the parent folder, the name is "0000".
    const struct
    {
        const char* Serial;
        const char* Name;
    } cases[] = {{"", "0000"}, {"SN-17", "SN-17"}, {"../../etc/x", "....etcx"}, {"a\x01:b", "ab"}, {"..", "0000"},
                 {"\\/:*", "0000"}};
    for (const auto& c : cases)
        EXPECT_EQ(TRegistryCommands::BackupBaseName(QString::fromUtf8(c.Serial)), c.Name) << c.Serial;
}

TEST_F(RegistryCommandsTest, AnotherRegistryServesTheNextCommandsAndTheOldOneIsNotSaved)
{
    const QString other = home.FilePath("other.ini");
    WriteFileBytes(other, Encode1251(QStringLiteral("[Root]\r\nType=0\r\nCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC=1\r\n\r\n"
                                                    "[CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC]\r\nType=1\r\nName=Другой\r\n")));
    const QByteArray before = ReadFileBytes(ControllersIniFile());
    // An unsaved change in the old registry; the comparison with the earlier bytes shows that
    // switching does not write it out.
    registry->FindController(kIdA)->Properties().Get("Name").SetValue(QStringLiteral("не сохранять"));
    const QString host = services.Settings.Net.Host;
    QStringList proposed;
    dialogs.AnswerNextDialog(chooseFile(other, &proposed));
    commands.SelectRegistry();
    EXPECT_EQ(proposed.value(0), "Выбрать реестр");
    // The channel and the fixture must hold the same object, since the old one has been destroyed.
    ASSERT_EQ(channel.Registry(), registry.get());
    EXPECT_EQ(registry->FileName(), other);
    EXPECT_EQ(ReadFileBytes(ControllersIniFile()), before);
    EXPECT_EQ(services.Settings.Net.Host, host) << "the connection stays";

    // The new registry has no current controller yet: nothing is stored.
    commands.SaveToRegistry();
    EXPECT_EQ(controller.CallCount(FakeController::Op::GetFile), 0);
    registry->SelectController("CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC");
    commands.SaveToRegistry();
    // The counter belongs to the entry, so the new controller's file starts at K0 again.
    EXPECT_TRUE(QFileInfo::exists(RegistryDirOf("CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC") + "K0_Другой.vx730cfg"));
    // The file name is recorded in the registry file that was chosen.
    EXPECT_TRUE(Decode1251(ReadFileBytes(other)).contains("File=K0_Другой"));
}
