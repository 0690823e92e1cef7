// The GPRS scenarios window opened from the main menu as the program
// registers it: a new window each time, its error when nothing loads, and
// the answers of a write.

#include "ControllerConfigRecords.h"
#include "Cp1251.h"
#include "FakeController.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "MainMenuModel.h"
#include "MainMenuWindows.h"
#include "QtTestPrinters.h"
#include "ScheduleListUnit.h"
#include "ScriptedDialogPresenter.h"
#include "Unit13.h"
#include "V730Exception.h"
#include "WindowRegistry.h"

#include <QComboBox>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The service folder below the Configuration path that the constructor sets in Primary. The two
// must agree for the files to be found.
const QString kSrv = QStringLiteral("/usr/moravel/cfg/srv/");

// Stands on its own, without the fixtures of the other windows: it sets the globals it needs and
// puts two service files on a fake controller.
class GprsScenariosMenuTest : public ::testing::Test
{
protected:
    GprsScenariosMenuTest()
    {
        // QTemporaryDir::path has no slash at the end, so one is added to make it a folder prefix.
        controller.LocalMirrorDir = dir.path() + '/';
        // The global itself is filled here. The primary guard among the members has already
        // emptied it and puts the earlier value back afterwards.
        Primary.Name = QStringLiteral("Подстанция");
        Primary.Configuration = QStringLiteral("/usr/moravel/cfg");
        Primary.VersionNumber = 21;
        // The entry's name, gprs, is also the name of its parameter file and part of the section
        // in it.
        put("list.ini", "[/srv/list]\r\nnextid=2\r\n[/srv/list/gprs]\r\ntype=4\r\ndescription=Основной\r\n");
        // One start moment and no section for stop moments, hence the counts of 1 and 0 in the
        // first test.
        put("gprs.ini", "[/srv/cfg/gprs/scenon]\r\nTime1=\"**.**.**** 08:00:00\"\r\n");
        Window.setCentralWidget(Area);
        Model.SetOwner(&Window);
        Registry.SetOnFactoriesChanged([this] { BindWindowCommands(Model, Registry, Busy); });
        Registry.RegisterWindowFactory("ShowGprsScenariosForm",
                                       [](const TWindowRequest&) { return ShowGprsScenariosForm(); });
        Window.show();
    }
    ~GprsScenariosMenuTest() override { Area->closeAllSubWindows(); }

    void put(const QString& name, const QString& text) { controller.PutFile(kSrv + name, Encode1251(text)); }
    TForm13* front() const
    {
        return Area->currentSubWindow() ? dynamic_cast<TForm13*>(Area->currentSubWindow()->widget()) : nullptr;
    }

    QTemporaryDir dir;
    FakeController controller;
    TScopedGlobal<IMainFormProtocol*> protocol{MainFormProtocol, &controller};
    // These guards start every test with empty globals, so services read in one test cannot be
    // found by the next.
    TScopedGlobal<TPrimary> primary{Primary, {}};
    TScopedGlobal<QList<int>> codes{ConfigFolderCodes, {}};
    TScopedGlobal<QList<TService>> services{Services, {}};
    TScopedGlobal<TV730Config*> current{CurrentConfig, nullptr};
    TScriptedDialogPresenter Dialogs;
    QMainWindow Window;
    QMdiArea* Area = new QMdiArea;
    TMainMenuModel Model;
    TWindowRegistry Registry{Window, *Area};
    bool Busy = false;
};

} // namespace

TEST_F(GprsScenariosMenuTest, EachCommandOpensAnotherWindowWithTheMoments)
{
    ASSERT_TRUE(Model.IsEnabled("mnuGPRSScenarios"));
    Model.Click("mnuGPRSScenarios");
    TForm13* first = front();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), "Сценарии GPRS соединений");
    EXPECT_EQ(first->pnlStart()->lstbList()->count(), 1);
    EXPECT_EQ(first->pnlStop()->lstbList()->count(), 0);
    EXPECT_TRUE(first->isEnabled());
    // Unlike the connection parameters window, a second click does not bring the first window
    // back: it opens another one, and that one is in front.
    Model.Click("mnuGPRSScenarios");
    EXPECT_EQ(Area->subWindowList().size(), 2);
    EXPECT_NE(front(), first);
    EXPECT_TRUE(Dialogs.Boxes().isEmpty());
}

TEST_F(GprsScenariosMenuTest, WriteSaysWhetherTheMomentsReachedTheController)
{
    Model.Click("mnuGPRSScenarios");
    TForm13* window = front();
    ASSERT_NE(window, nullptr);
    TScheduleList& stop = *window->pnlStop();
    // Adds the moment as a user would, by entering the text and pressing the button, so the list's
    // own handling takes part.
    stop.cmbListItem()->setCurrentText("**.**.**** 18:00:00");
    stop.Button("btnAdd")->click();
    window->Write();
    // Refuses a single send. The write before it goes through and the one after it fails, which
    // gives one success box and one error box in that order.
    controller.RefuseNext(FakeController::Op::SendFile);
    window->Write();
    ASSERT_EQ(Dialogs.Boxes().size(), 2);
    EXPECT_EQ(Dialogs.Boxes()[0].Text, "Данные записаны успешно!");
    EXPECT_EQ(Dialogs.Boxes()[1].Text, "Ошибка записи данных!");
    EXPECT_EQ(Dialogs.Boxes()[1].Icon(), MB_ICONERROR);
    // The start list also has a Time1, but with 08:00:00, so this text can only come from the stop
    // list. It is the result of the first write, and the refused one has not damaged it.
    EXPECT_TRUE(Decode1251(controller.FileBytes(kSrv + "gprs.ini")).contains("Time1=\"**.**.**** 18:00:00\""));
}

TEST_F(GprsScenariosMenuTest, AControllerWithoutAGprsServiceOpensNothingAndSaysWhy)
{
    // The parameter file gprs.ini is still there. Without an entry in the service list the
    // configuration counts as not found.
    put("list.ini", "[/srv/list]\r\nnextid=1\r\n");
    Model.Click("mnuGPRSScenarios");
    EXPECT_TRUE(Area->subWindowList().isEmpty());
    ASSERT_EQ(Dialogs.Boxes().size(), 1);
    EXPECT_EQ(Dialogs.Boxes()[0].Text, "Конфигурация устройства GPRS не найдена.");

    // A file that cannot be read: the program's error box with the context.
    put("list.ini", "[/srv/list]\r\nnextid=2\r\n[/srv/list/gprs]\r\ntype=4\r\n");
    // The list has its entry again, so this time the error comes from the reading. FailNext throws
    // an exception, where RefuseNext above only makes the operation fail, and the box must then
    // give the program's own context.
    controller.FailNext(FakeController::Op::GetFile, EVX730Excetion("нет связи"));
    Model.Click("mnuGPRSScenarios");
    EXPECT_TRUE(Area->subWindowList().isEmpty());
    ASSERT_EQ(Dialogs.Boxes().size(), 2);
    EXPECT_EQ(Dialogs.Boxes()[1].Text, "Не удалось выполнить загрузку конфигурации.");
}
