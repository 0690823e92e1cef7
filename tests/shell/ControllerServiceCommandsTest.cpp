/*
 * Checks restart, power-off, tunnel release and exchange statistics against a fake controller
 * whose files the tests plant and read back. The fixture writes the configuration, the meters'
 * tags and their current values; a test then queues its answers to the coming boxes and input
 * forms and calls the command. The answers must come first, because a command runs through its
 * dialogs before it returns. Outcomes are read from the files sent to the controller, the recorded
 * boxes, the captions of information boxes and a counter of channel closings.
 */
#include "ControllerServiceCommands.h"

#include "Cp1251.h"
#include "FakeController.h"
#include "FakeMainFormUI.h"
#include "FileUtils.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "InputText.h"
#include "MainMenuModel.h"
#include "MessageBoxes.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "V730Config.h"
#include "V730Exception.h"
#include "V730Global.h"
#include "V730ModelHost.h"
#include "V730ModelInit.h"
#include "WQDataList.h"
#include "WQListsFile.h"

#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// The sent restart and power-off commands are read back from here. The folder is the Command path
// that the fixture writes to primary.ini.
const QString kConsoleFile = QStringLiteral("/tmp/console_file.txt");

// A controller with its own device, six meters and their exchange signals
// ("dev$N\EV"); the current values give the meters' exchange states.
class ControllerServiceCommandsTest : public ::testing::Test
{
protected:
    // The members, Config among them, are already built when these files are written, and one
    // statistics test replaces list.ini later still. The tests therefore rely on Config reading
    // the device list when it is needed and not when it is constructed.
    ControllerServiceCommandsTest()
    {
        UseShippedTypes("sub");
        PutLocal("devices/types.ini", "[devices/types/128]\r\ntype=128\r\ndescription=VX730\r\n"
                                      "[devices/types/102]\r\ntype=102\r\ndescription=Счетчик\r\n");
        PutController("/usr/moravel/primary.ini",
                      "[Main]\r\nSoftwareType=VX730\r\n[Path]\r\nConfiguration=/usr/moravel/cfg\r\n"
                      "Storage=/usr/moravel/store/\r\nCommand=/tmp/\r\n[Version]\r\nVersion=2.0.2.4\r\n");
        QString list = "[devices/list]\r\nnextid=10\r\n"
                       "[devices/list/self]\r\ntype=128\r\ndescription=Контроллер\r\n";
        // Ids 3 to 9 make seven meters, and nextid above is one past the last. The own device,
        // self, is not part of the total of 7 that the statistics show.
        for (int id = 3; id <= 9; ++id)
            list += QStringLiteral("[devices/list/%1]\r\ntype=102\r\ndescription=Счетчик %1\r\n").arg(id);
        PutController("/usr/moravel/cfg/devices/list.ini", list);
        // This serial number appears in the heading of the statistics as "з.н. A1".
        PutController("/usr/moravel/cfg/devices/self.ini", "[/devices/cfg/self]\r\nserialnumber=A1\r\n");
        // Meter 5 has no serial number.
        for (int id : {3, 4, 6, 7, 8, 9})
            PutController(QStringLiteral("/usr/moravel/cfg/devices/%1.ini").arg(id),
                          QStringLiteral("[/devices/cfg/%1]\r\nserialnumber=100%1\r\n").arg(id));
        // Meter 7 has no exchange signal.
        PutController("/usr/moravel/cfg/tags.ini", "[/Tags]\r\n1=dev$3\\EV\r\n2=dev$4\\EV\r\n3=dev$5\\EV\r\n"
                                                   "4=dev$6\\EV\r\n5=dev$8\\EV\r\n6=dev$9\\EV\r\n\r\n[/TagsOff]\r\n");
        // OK; code 0x1A; 2.7 without a code; 17; meter 8 without a value;
        // code 0x1A again.
        PutController("/tmp/tags.xml", "<tag N=\"dev$3\\EV\" V=\"0\" S=\"20261215120000\" R=\"20261215120001\"/>\r\n"
                                       "<tag N=\"dev$4\\EV\" V=\"5\" C=\"26\" S=\"20261215120000\" R=\"20261215120001\"/>\r\n"
                                       "<tag N=\"dev$5\\EV\" V=\"2.7\" S=\"20261215120000\" R=\"20261215120001\"/>\r\n"
                                       "<tag N=\"dev$6\\EV\" V=\"17\" S=\"20261215120000\" R=\"20261215120001\"/>\r\n"
                                       "<tag N=\"dev$9\\EV\" V=\"0\" C=\"26\" S=\"20261215120000\" R=\"20261215120001\"/>\r\n");
        // The key is the exchange code in hexadecimal: C="26" in tags.xml is 0x1A and finds this
        // text, which the statistics show without its leading "!". EXPECT is used because the
        // ASSERT macros return from the function, which a constructor does not allow.
        EXPECT_TRUE(SaveTextToFile(WQListsFileName(), "[EVDescs]\r\n1A=!Нет ответа\r\n", false, false));
        // Comes after the write so that the lists are taken from the new file. The destructor
        // resets them again so that they do not carry over into the next test.
        ResetWQLists();
        // Success messages arrive here, while questions, errors and the statistics are recorded in
        // Boxes.
        ModelHost().SetInformationBox([this](const QString& caption, const QString&) { Informed << caption; });
    }
    ~ControllerServiceCommandsTest() override { ResetWQLists(); }

    void PutLocal(const QString& relativePath, const QString& text)
    {
        EXPECT_TRUE(SaveTextToFile(ConfigFolder() + "Local/cfg/" + relativePath, text, false, false));
    }
    void PutController(const QString& path, const QString& text) { Controller.PutFile(path, Encode1251(text)); }

    // Types the text into the next input box and confirms it, or cancels.
    void TypeNext(const QString& text, bool confirm = true)
    {
        // The lambda runs later, inside the command, so it copies text and confirm; a captured
        // reference could outlive its string. The cast to a reference throws if another kind of
        // dialog opens. The text is entered even for a cancel, so a cancelled form that holds the
        // right word must still send nothing.
        Boxes.AnswerNextDialog([=, this](QDialog& dialog) {
            auto& form = dynamic_cast<TInputTextForm&>(dialog);
            Inputs << form.windowTitle() + "|" + form.PromptLabel()->text();
            form.Edit()->setText(text);
            return int(confirm ? QDialog::Accepted : QDialog::Rejected);
        });
    }
    QStringList boxTexts() const
    {
        QStringList texts;
        for (const TMessageBoxRequest& box : Boxes.Boxes())
            texts << box.Text;
        return texts;
    }

    // C++ builds the members in this order and destroys them in reverse. Controller, MainForm and
    // Config therefore stand before the scoped globals that take their addresses, and Commands
    // comes after everything it works with.
    TScopedV730Model Model;
    TScopedModelHost Host;
    TTempHome Home;
    FakeController Controller;
    FakeMainFormUI MainForm;
    TScopedGlobal<IMainFormProtocol*> Protocol {MainFormProtocol, &Controller};
    TScopedGlobal<IMainFormUI*> UI {MainFormUI, &MainForm};
    TScopedGlobal<bool> Exclusive {ExclusiveMode, false};
    TScopedGlobal<bool> Local {LocalConfigMode, false};
    TV730Config Config;
    TScopedGlobal<TV730Config*> Current {CurrentConfig, &Config};
    TScriptedDialogPresenter Boxes;
    // A counter and not a flag, so that a second closing would be noticed. It precedes Commands,
    // whose callback increments it.
    int ChannelClosed = 0;
    TControllerServiceCommands Commands {nullptr, [this] { ++ChannelClosed; }};
    QStringList Inputs;
    QStringList Informed;
};

const QString kPowerOffQuestion = "Вы действительно хотите выключить контроллер?\r\n\r\nВНИМАНИЕ: Связь с контроллером "
                                  "будет потеряна!\r\nСвязь может быть восстановлена только после аппаратного "
                                  "перезапуска контроллера!";

} // namespace

TEST(ControllerServiceCommands, ThePowerOffWordIsExactButForBlanksAround)
{
    // The tab and line-end case shows that trimming covers more than spaces. A blank inside the
    // word, another letter case or an extra character makes the answer wrong.
    const std::pair<const char*, bool> cases[] = {
        {"halvorst", true},     {" halvorst ", true}, {"\thalvorst\r\n", true}, {"Halvorst", false},
        {"halvors t", false},   {"halvorst1", false}, {"", false},
    };
    for (const auto& [answer, accepted] : cases)
        EXPECT_EQ(TControllerServiceCommands::IsPowerOffWord(QString::fromUtf8(answer)), accepted) << answer;
}

TEST_F(ControllerServiceCommandsTest, RestartAsksThenSendsTheCommandAndClosesTheChannel)
{
    Boxes.AnswerNextBox(IDCANCEL);
    Commands.RestartController();
    EXPECT_FALSE(Controller.Exists(kConsoleFile));
    ASSERT_EQ(Boxes.Boxes().size(), 1);
    const TMessageBoxRequest& question = Boxes.Boxes().at(0);
    EXPECT_EQ(question.Caption, "Предупреждение!!!");
    EXPECT_EQ(question.Text, "Вы действительно хотите произвести горячий перезапуск контроллера?");
    EXPECT_EQ(question.Flags, MB_OKCANCEL | MB_ICONQUESTION);

    Boxes.AnswerNextBox(IDOK);
    Commands.RestartController();
    // The command stands on its own line and "END;" closes the file without a line break after it.
    EXPECT_EQ(Controller.FileBytes(kConsoleFile), "RebootOS\r\nEND;");
    EXPECT_EQ(Informed, QStringList({"Горячий перезапуск"}));
    EXPECT_EQ(ChannelClosed, 1);

    // Not sent: the channel stays open and the failure is shown.
    const struct
    {
        std::function<void()> fail;
        const char* shown;
    } failures[] = {
        {[this] { Controller.RefuseNext(FakeController::Op::SendFile); },
         "Не удалось передать команду на горячий перезапуск."},
        {[this] { Controller.FailNext(FakeController::Op::SendFile, EVX730Excetion("Нет связи")); },
         "Не удалось передать команду на горячий перезапуск."},
    };
    // ChannelClosed stays at 1 from the successful restart above. A refusal and a thrown exception
    // must end in the same message, so the command has to catch the exception itself.
    for (const auto& failure : failures) {
        failure.fail();
        Boxes.AnswerNextBox(IDOK);
        Commands.RestartController();
        EXPECT_EQ(boxTexts().last(), QString::fromUtf8(failure.shown));
        EXPECT_EQ(ChannelClosed, 1);
    }
}

TEST_F(ControllerServiceCommandsTest, PowerOffWantsTheWordAndSendsNothingWithoutIt)
{
    // Cancelled at the question, then at the input: nothing shown after.
    Boxes.AnswerNextBox(IDCANCEL);
    Commands.PowerOffController();
    Boxes.AnswerNextBox(IDOK);
    TypeNext("halvorst", false);
    Commands.PowerOffController();
    // One box for each of the two runs, both of them the question. The input form is recorded in
    // Inputs and not here, so a third box would mean that a cancel was reported to the user.
    ASSERT_EQ(Boxes.Boxes().size(), 2);
    EXPECT_EQ(Boxes.Boxes().at(0).Text, kPowerOffQuestion);
    // MB_DEFBUTTON2 makes Cancel the default button, so a careless Enter does not switch the
    // controller off.
    EXPECT_EQ(Boxes.Boxes().at(0).Flags, MB_OKCANCEL | MB_ICONERROR | MB_DEFBUTTON2);
    EXPECT_EQ(Inputs, QStringList({ApplicationTitle() + "|Введите команду выключения контроллера:"}));

    Boxes.AnswerNextBox(IDOK);
    TypeNext("Halvorst");
    Commands.PowerOffController();
    // Unlike a cancel, a wrong word is answered with an error.
    EXPECT_EQ(boxTexts().last(), "Указана неверная команда на выключение контроллера");
    EXPECT_EQ(Boxes.Boxes().last().Icon(), MB_ICONERROR);
    EXPECT_FALSE(Controller.Exists(kConsoleFile));
    EXPECT_EQ(ChannelClosed, 0);

    Boxes.AnswerNextBox(IDOK);
    TypeNext(" halvorst ");
    Commands.PowerOffController();
    EXPECT_EQ(Controller.FileBytes(kConsoleFile), "PowerOff\r\nEND;");
    EXPECT_EQ(Informed, QStringList({"Выключение"}));
    EXPECT_EQ(ChannelClosed, 1);

    Controller.RefuseNext(FakeController::Op::SendFile);
    Boxes.AnswerNextBox(IDOK);
    TypeNext("halvorst");
    Commands.PowerOffController();
    EXPECT_EQ(boxTexts().last(), "Не удалось передать команду на выключение контроллера.");
    EXPECT_EQ(ChannelClosed, 1);
}

TEST_F(ControllerServiceCommandsTest, TunnelOffSendsOneFreeRequest)
{
    TMainMenuModel menu;
    Commands.Bind(menu);
    menu.Click("mnuBreakTunnel");
    // Comparing the whole list also proves that one click sends a single request.
    EXPECT_EQ(Controller.TunnelRequests(), QStringList({"[r]\r\ntype=free\r\n\r\n"}));
}

TEST_F(ControllerServiceCommandsTest, StatisticsCountTheDevicesByTheirExchangeState)
{
    TMainMenuModel menu;
    Commands.Bind(menu);
    menu.Click("mnuExchangeStatistic");
    ASSERT_EQ(Boxes.Boxes().size(), 1);
    EXPECT_EQ(Boxes.Boxes().at(0).Flags, MB_OK | MB_ICONINFORMATION);
    // Meter 3 is OK. Meter 6 has the value 17, shown as 0x11, and meter 5 has 2.7, cut to 0x2.
    // Meters 4 and 9 have code 0x1A, which outweighs the value 0 of meter 9. Meters 7 and 8 have
    // no information. That adds up to 7; the last line counts meter 5 a second time for its
    // missing serial number.
    EXPECT_EQ(Boxes.Boxes().at(0).Text, "Контроллер (з.н. A1):\r\n\r\n"
                                        "Всего устройств: 7\r\n"
                                        " 1 - ОК\r\n"
                                        " 1 - Состояние 0x11\r\n"
                                        " 1 - Состояние 0x2\r\n"
                                        " 2 - Нет ответа\r\n"
                                        " 2 - Нет информации\r\n"
                                        " 1 - Не задан серийный номер");
}

TEST_F(ControllerServiceCommandsTest, StatisticsWithoutTheOwnDeviceOrAnOkOneLeaveTheirLinesOut)
{
    // Meter 7 alone is left: it has a serial number but no exchange signal, and without self there
    // is no heading.
    PutController("/usr/moravel/cfg/devices/list.ini",
                  "[devices/list]\r\nnextid=10\r\n[devices/list/7]\r\ntype=102\r\ndescription=Счетчик 7\r\n");
    TWQDataList values;
    ASSERT_TRUE(values.Load(Config, false, TDateTime()));
    // The OK line disappears when its count is zero, but the serial number line is written even
    // with 0.
    EXPECT_EQ(TControllerServiceCommands::ExchangeStatisticsText(Config, values),
              "Всего устройств: 1\r\n 1 - Нет информации\r\n 0 - Не задан серийный номер");
}

TEST_F(ControllerServiceCommandsTest, StatisticsThatCannotBeReadSayWhy)
{
    Controller.FailNext(FakeController::Op::GetFile, EVX730Excetion("Нет связи"), 10);
    Commands.ShowExchangeStatistics();
    // The box shows the command's own text and not that of the exception, and no statistics follow
    // it.
    EXPECT_EQ(boxTexts(), QStringList({"Не удалось прочитать статистику обмена с устройствами!"}));
}
