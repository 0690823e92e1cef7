// The windows of this issue opened from the main menu as a user opens them:
// the menu model bound to the window registry with the factories the program
// registers.

#include "ControllerConfigRecords.h"
#include "DateAndTimeFixture.h"
#include "FormControllerJournal.h"
#include "FormDateAndTime.h"
#include "FormTimeZoneSetup.h"
#include "MainMenuModel.h"
#include "MainMenuWindows.h"
#include "QtTestPrinters.h"
#include "WindowRegistry.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>

namespace {

// Puts a real menu model, window registry and MDI area together over the date and time fixture and
// clicks menu items by name. A click goes from the model through the bound command to a registered
// factory, and the resulting widget lands in the area, where front() finds it. The tests tell
// apart windows that open afresh on a click from the one that is brought forward again, and check
// that a failed open leaves nothing behind.
class MenuWindowsTest : public DateAndTimeFixture
{
protected:
    MenuWindowsTest()
    {
        Window.setCentralWidget(Area);
        Model.SetOwner(&Window);
        // Set before the registrations below, so that the commands are bound again as factories
        // arrive.
        Registry.SetOnFactoriesChanged([this] { BindWindowCommands(Model, Registry, Busy); });
        // As the program registers them.
        Registry.RegisterWindowFactory("TfrmTimeZoneSetup",
                                       [](const TWindowRequest&) -> QWidget* { return new TfrmTimeZoneSetup; });
        Registry.RegisterWindowFactory("ShowDateAndTimeForm",
                                       [](const TWindowRequest&) { return ShowDateAndTimeForm(); });
        Registry.RegisterWindowFactory(
            "ShowControllerJournal",
            [](const TWindowRequest& request) {
                return ShowControllerJournal(request.Argument.toInt(), request.Caption);
            },
            true);
        Window.show();
    }
    // Closes the windows while the model, registry and fixture they may use still exist; members
    // go after this body.
    ~MenuWindowsTest() override { Area->closeAllSubWindows(); }

    QWidget* front() const { return Area->currentSubWindow() ? Area->currentSubWindow()->widget() : nullptr; }

    QMainWindow Window;
    // Created bare, then owned by Window once setCentralWidget takes it, so nothing here deletes
    // it.
    QMdiArea* Area = new QMdiArea;
    TMainMenuModel Model;
    TWindowRegistry Registry {Window, *Area};
    bool Busy = false;
};

} // namespace

TEST_F(MenuWindowsTest, DateAndTimeOpensANewWindowEachTime)
{
    Model.Click("mnuDateTime");
    Model.Click("mnuDateTime");
    ASSERT_EQ(Area->subWindowList().size(), 2);
    for (QMdiSubWindow* child : Area->subWindowList())
        EXPECT_NE(dynamic_cast<TFormDateAndTime*>(child->widget()), nullptr);
    EXPECT_EQ(front()->windowTitle(), "Дата и время");

    // A controller whose clock cannot be read: no window, nothing escapes.
    Controller.RefuseNext(FakeController::Op::GetDateTime);
    // The two windows already open must stay, and the busy flag must be down again even though the
    // factory failed.
    Model.Click("mnuDateTime");
    EXPECT_EQ(Area->subWindowList().size(), 2);
    EXPECT_FALSE(Busy);
}

TEST_F(MenuWindowsTest, TheTimeZoneWindowIsOneBroughtToTheFront)
{
    Model.Click("mnuTimeZone");
    QWidget* zone = front();
    ASSERT_NE(dynamic_cast<TfrmTimeZoneSetup*>(zone), nullptr);
    EXPECT_EQ(zone->windowTitle(), "Настройки зоны времени");
    Model.Click("mnuDateTime");
    // Another window has to cover the zone window first, or the next click would prove nothing
    // about bringing it forward.
    EXPECT_NE(front(), zone);
    Model.Click("mnuTimeZone");
    EXPECT_EQ(front(), zone);
    EXPECT_EQ(Area->subWindowList().size(), 2);
}

TEST_F(MenuWindowsTest, TimeCorrectionOpensKind17WithItsCaption)
{
    // The descriptor the main window mirrored when it connected.
    ASSERT_TRUE(SaveTextToFile(ExeFolder() + "V730/primary.ini",
                               "[Main]\r\nName=P\r\n[Path]\r\nConfiguration=/usr/moravel/cfg\r\nStorage=/s\r\n"
                               "Userware=/u\r\n",
                               false, false));
    // The global descriptor is emptied, so the paths in the file just written are not already in
    // memory.
    const TScopedGlobal<TPrimary> unknown(Primary, {});
    ASSERT_EQ(Controller.SetTimeCorrection(-1500000), 0);
    Model.Click("mnuTimeCorrect");
    auto* journal = dynamic_cast<TForm12*>(front());
    ASSERT_NE(journal, nullptr);
    EXPECT_EQ(journal->Journal().Kind(), 17);
    EXPECT_EQ(journal->windowTitle(), "Корректировка времени");
    // -1500000 is shown as one second with a separate minus sign: the part beyond 1000000 is cut
    // off, not rounded up to 00:00:02.
    EXPECT_EQ(journal->dxDBGrid1->model()->index(0, 1).data().toString(), "- 00:00:01");

    Model.Click("mnuSerialNumber");
    EXPECT_EQ(front()->windowTitle(), "Серийный номер");
    EXPECT_EQ(Area->subWindowList().size(), 2);
}
