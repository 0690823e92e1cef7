// The process list and set-point windows opened from the main menu as the
// program registers them.

#include "../SetPointFixture.h"

#include "FormProcessList.h"
#include "FormSubSysSetPoint.h"
#include "MainMenuModel.h"
#include "MainMenuWindows.h"
#include "ScriptedDialogPresenter.h"
#include "TagSetTable.h"
#include "WindowRegistry.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>

namespace {

// Opens the process list and the set-point window through the menu model, the registry and an MDI
// area, on top of the set-point fixture's data. Clicking an item runs its factory the first time
// and brings the existing window forward after that. Closing the windows and delivering the
// deferred deletes must make the registry forget the instance.
class ProcessSetPointMenuTest : public SetPointFixture
{
protected:
    ProcessSetPointMenuTest()
    {
        Window.setCentralWidget(Area);
        Model.SetOwner(&Window);
        Registry.SetOnFactoriesChanged([this] { BindWindowCommands(Model, Registry, Busy); });
        Registry.RegisterWindowFactory("TfrmProcessList", [](const TWindowRequest&) { return OpenProcessList(); });
        Registry.RegisterWindowFactory("TfrmSubSysSetPoint", [](const TWindowRequest& request) {
            return OpenSubSysSetPoint(request.Caption);
        });
        Window.show();
    }
    // Closes the windows before the registry and the fixture's data are destroyed.
    ~ProcessSetPointMenuTest() override { Area->closeAllSubWindows(); }

    QWidget* front() const { return Area->currentSubWindow() ? Area->currentSubWindow()->widget() : nullptr; }

    TScriptedDialogPresenter Dialogs;
    QMainWindow Window;
    QMdiArea* Area = new QMdiArea;
    TMainMenuModel Model;
    TWindowRegistry Registry{Window, *Area};
    bool Busy = false;
};

} // namespace

TEST_F(ProcessSetPointMenuTest, BothWindowsOpenOnceFromTheirItems)
{
    ASSERT_TRUE(Model.IsEnabled("mnuProcessList"));
    Model.Click("mnuProcessList");
    auto* processes = dynamic_cast<TfrmProcessList*>(front());
    ASSERT_NE(processes, nullptr);
    EXPECT_EQ(processes->windowTitle(), "Список процессов");
    EXPECT_FALSE(processes->Presenter().NewScheme());
    EXPECT_EQ(processes->Presenter().Frame(TProcessListPresenter::Start).RowCount(), 3);

    // The list is put in place before the window opens, with one section, which becomes the one
    // record counted below.
    setList("[1]\r\nResID=1\r\n");
    Model.Click("mnuSetPoint");
    auto* setPoints = dynamic_cast<TfrmSubSysSetPoint*>(front());
    ASSERT_NE(setPoints, nullptr);
    EXPECT_EQ(setPoints->windowTitle(), "Уставки");
    setPoints->LoadTable();
    EXPECT_EQ(setPoints->Table().Table().GetDataSet().RecordCount(), 1);

    // A second click brings the process list forward and makes no second
    // set-point window.
    Model.Click("mnuProcessList");
    // The set-point window was in front until this click, so the check shows a real change of
    // window.
    EXPECT_EQ(front(), processes);
    Model.Click("mnuSetPoint");
    EXPECT_EQ(Area->subWindowList().size(), 2);
    EXPECT_TRUE(Dialogs.Boxes().isEmpty());

    Area->closeAllSubWindows();
    // No event loop runs in the test, so the deletion posted by closing has to be delivered by
    // hand; until then the registry could still report the old instance.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Registry.Instance("TfrmProcessList"), nullptr);
    EXPECT_FALSE(Busy);
}
