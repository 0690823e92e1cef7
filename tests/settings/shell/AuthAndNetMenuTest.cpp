// The users and network windows opened from the main menu as the program
// registers them.

#include "AuthUsersFixture.h"
#include "AuthUsersModel.h"
#include "FormChangeAuthParams.h"
#include "FormGPRSState.h"
#include "GPRSStateModel.h"
#include "FormNetConfig.h"
#include "MainMenuModel.h"
#include "MainMenuWindows.h"
#include "ScriptedDialogPresenter.h"
#include "WindowRegistry.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

// Joins a real main window, its MDI area, the menu model and the window registry over the users
// fixture. A test clicks a menu item by name and looks at the subwindow that comes to the front.
class AuthAndNetMenuTest : public AuthUsersFixture
{
protected:
    AuthAndNetMenuTest()
    {
        put("/etc/network/interfaces", "auto eth0\niface eth0 inet static\n\taddress 10.0.0.1\n");
        Window.setCentralWidget(Area);
        Model.SetOwner(&Window);
        // Hooked up before the factories are registered, so that registering them can bind the
        // menu items to their windows.
        Registry.SetOnFactoriesChanged([this] { BindWindowCommands(Model, Registry, Busy); });
        Registry.RegisterWindowFactory("TfrmChangeAuthParams",
                                       [](const TWindowRequest&) { return OpenChangeAuthParams(); });
        Registry.RegisterWindowFactory("TfrmNetConfig", [](const TWindowRequest&) { return OpenNetConfig(); });
        Registry.RegisterWindowFactory("TfrmGPRSState", [](const TWindowRequest&) { return OpenGPRSState(); });
        Window.show();
    }
    // Closes the windows while the menu, the registry and the base fixture's data are still alive,
    // since the members are destroyed only after this body.
    ~AuthAndNetMenuTest() override { Area->closeAllSubWindows(); }

    QWidget* front() const { return Area->currentSubWindow() ? Area->currentSubWindow()->widget() : nullptr; }

    TScriptedDialogPresenter Dialogs;
    QMainWindow Window;
    // Has no delete of its own: setCentralWidget hands it to Window. Registry refers to both, so
    // it is declared after them and destroyed before them.
    QMdiArea* Area = new QMdiArea;
    TMainMenuModel Model;
    TWindowRegistry Registry{Window, *Area};
    bool Busy = false;
};

} // namespace

TEST_F(AuthAndNetMenuTest, BothItemsOpenTheirWindowOnce)
{
    Model.Click("mnuChangeAuthParams");
    auto* users = dynamic_cast<TfrmChangeAuthParams*>(front());
    ASSERT_NE(users, nullptr);
    EXPECT_EQ(users->windowTitle(), "Изменить параметры  авторизации");
    EXPECT_EQ(users->Model().rowCount(), 3);

    Model.Click("mnuDevSettings");
    auto* net = dynamic_cast<TfrmNetConfig*>(front());
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(net->windowTitle(), "Сетевые параметры контроллера");
    EXPECT_TRUE(net->NetConfig().Loaded());

    // Each window is behind the other when its item is clicked again. The same pointer must come
    // to the front, and the count stays at two.
    Model.Click("mnuChangeAuthParams");
    EXPECT_EQ(front(), users);
    Model.Click("mnuDevSettings");
    EXPECT_EQ(front(), net);
    EXPECT_EQ(Area->subWindowList().size(), 2);
    EXPECT_TRUE(Dialogs.Boxes().isEmpty());
}

TEST_F(AuthAndNetMenuTest, InALocalConfigurationTheNetworkWindowOnlySaysSo)
{
    const TScopedGlobal<bool> localMode(LocalConfigMode, true);
    Model.Click("mnuDevSettings");
    EXPECT_TRUE(Area->subWindowList().isEmpty());
    ASSERT_EQ(Dialogs.Boxes().size(), 1);
    EXPECT_EQ(Dialogs.Boxes()[0].Text,
              "Настройка сетевых параметров не поддерживается в режиме локальной конфигурации.");
    // Refusing to open the window must not leave the flag shared with the menu commands set.
    EXPECT_FALSE(Busy);
}

TEST_F(AuthAndNetMenuTest, TheDiagnosticsOpensOnceWithItsItemsCaption)
{
    Model.Click("mnuStateGPRS");
    auto* diagnostics = dynamic_cast<TfrmGPRSState*>(front());
    ASSERT_NE(diagnostics, nullptr);
    EXPECT_EQ(diagnostics->windowTitle(), "Диагностика GSM/GPRS");
    EXPECT_EQ(diagnostics->Model().rowCount(), 13);
    // Puts another window in front, so that the second click on the diagnostics item has something
    // to bring it back from.
    Model.Click("mnuChangeAuthParams");
    Model.Click("mnuStateGPRS");
    EXPECT_EQ(front(), diagnostics);
    EXPECT_EQ(Area->subWindowList().size(), 2);
}
