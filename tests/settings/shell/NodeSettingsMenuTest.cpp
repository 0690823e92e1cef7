// The control scheme and service settings windows opened from the main menu
// as the program registers them.

#include "../NodeSettingsFixture.h"

#include "FormNodeSettings.h"
#include "FrameV730PropertiesUnit.h"
#include "FormTCConfig.h"
#include "MainMenuModel.h"
#include "MainMenuWindows.h"
#include "ScriptedDialogPresenter.h"
#include "WindowRegistry.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

class NodeSettingsMenuTest : public NodeSettingsFixture
{
protected:
    NodeSettingsMenuTest()
    {
        Window.setCentralWidget(Area);
        Model.SetOwner(&Window);
        Registry.SetOnFactoriesChanged([this] { BindWindowCommands(Model, Registry, Busy); });
        Registry.RegisterWindowFactory("TfrmTCConfig", [](const TWindowRequest&) { return OpenTCConfig(); });
        Registry.RegisterWindowFactory("TfrmTUMode",
                                       [](const TWindowRequest& request) { return OpenTUMode(request.Caption); });
        Registry.RegisterWindowFactory("ShowServiceSettingsForm", [this](const TWindowRequest& request) {
            return ShowServiceSettingsForm(request.Owner, request.Argument, request.Caption, Area->height());
        });
        // A child window's frame is never larger than the area.
        Window.resize(1280, 800);
        Window.show();
    }
    ~NodeSettingsMenuTest() override { Area->closeAllSubWindows(); }

    QWidget* front() const { return Area->currentSubWindow() ? Area->currentSubWindow()->widget() : nullptr; }

    TScriptedDialogPresenter Dialogs;
    QMainWindow Window;
    QMdiArea* Area = new QMdiArea;
    TMainMenuModel Model;
    TWindowRegistry Registry{Window, *Area};
    bool Busy = false;
};

} // namespace

TEST_F(NodeSettingsMenuTest, TheSchemeAndServiceWindowsOpenFromTheirItems)
{
    put("/usr/moravel/cfg/tags.ini", "[/Tags]\r\n1=self\\o$1\\DO\r\n\r\n[/TagsOff]\r\n");
    Model.Click("mnuTCConfig");
    auto* telecontrol = dynamic_cast<TfrmTCConfig*>(front());
    ASSERT_NE(telecontrol, nullptr);
    EXPECT_EQ(telecontrol->windowTitle(), "Конфигурация телеуправления");
    // Its frame opens at the window's own size, wider where its list's
    // columns need the room.
    EXPECT_GE(telecontrol->width(), 900);
    EXPECT_EQ(telecontrol->height(), 520);
    Model.Click("mnuTCConfig");
    EXPECT_EQ(front(), telecontrol);

    Model.Click("mnuTUMode");
    auto* scheme = dynamic_cast<TfrmTUMode*>(front());
    ASSERT_NE(scheme, nullptr);
    EXPECT_EQ(scheme->windowTitle(), "Схемы управления ТУ");
    // Its frame opens wide enough for the long captions.
    EXPECT_GE(ExpectRowsWhole(*scheme->Properties()->inspProps), 9);
    Model.Click("mnuTUMode");
    EXPECT_EQ(front(), scheme);

    Model.Click("mnuBD");
    auto* archives = dynamic_cast<TfrmSrv*>(front());
    ASSERT_NE(archives, nullptr);
    EXPECT_EQ(archives->ServiceId(), "agcutter");
    EXPECT_EQ(archives->windowTitle(), "Параметры архивов");
    // Its frame opens as high as ten rows of the inspector.
    const TframeProperties& inspector = *archives->Properties();
    EXPECT_EQ(archives->height(), ServiceWindowHeight(inspector.RowCount(), inspector.RowHeight(), Area->height()));
    Model.Click("mnuTimeSynchro");
    auto* time = dynamic_cast<TfrmSrv*>(front());
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->ServiceId(), "srvtimesynchro");
    EXPECT_EQ(time->windowTitle(), "Параметры ведения времени");
    // A second "Параметры архивов" brings the same window forward.
    Model.Click("mnuBD");
    EXPECT_EQ(front(), archives);
    EXPECT_EQ(Area->subWindowList().size(), 4);
    EXPECT_TRUE(Dialogs.Boxes().isEmpty());
    EXPECT_FALSE(Busy);
}
