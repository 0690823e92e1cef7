// The typed-list windows opened from the main menu as the program registers
// them.

#include "ExportPoolFixture.h"
#include "FormExportList.h"
#include "FormFilePlugin.h"
#include "FormLinkList.h"
#include "FormPlcIIList.h"
#include "FormPowerControl.h"
#include "FormTypedList.h"
#include "MainMenuModel.h"
#include "MainMenuWindows.h"
#include "ScriptedDialogPresenter.h"
#include "TypedListModel.h"
#include "WindowRegistry.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

// Covers the typed lists of the configuration, together with the load control and plug-in query
// windows, as opened from the main menu. Clicks on the menu model reach the registered factories,
// whose widgets appear in the MDI area, while Dialogs records the message boxes raised on the way.
// Lists and load control are single windows that a second click brings forward, but the plug-in
// query opens afresh. A failed load must end in one message and no window.
class TypedListMenuTest : public ExportPoolFixture
{
protected:
    TypedListMenuTest()
    {
        Window.setCentralWidget(Area);
        Model.SetOwner(&Window);
        // Comes before the registrations, so that the menu commands are bound again as factories
        // are added.
        Registry.SetOnFactoriesChanged([this] { BindWindowCommands(Model, Registry, Busy); });
        Registry.RegisterWindowFactory("TfrmSyncList", [](const TWindowRequest&) { return OpenSyncList(); });
        Registry.RegisterWindowFactory("TfrmAccountList", [](const TWindowRequest&) { return OpenAccountList(); });
        Registry.RegisterWindowFactory("TfrmLinkList", [](const TWindowRequest&) { return OpenLinkList(); });
        Registry.RegisterWindowFactory("TfrmExportList", [](const TWindowRequest&) { return OpenExportList(); });
        Registry.RegisterWindowFactory("TfrmPlcIIList", [](const TWindowRequest&) { return OpenPlcIIList(); });
        Registry.RegisterWindowFactory("TfrmPowerControl", [](const TWindowRequest&) { return OpenPowerControl(); });
        Registry.RegisterWindowFactory("TfrmFilePlugin", [](const TWindowRequest&) { return OpenFilePlugin(); });
        Window.show();
    }
    ~TypedListMenuTest() override { Area->closeAllSubWindows(); }

    // Null also when the current window is not a typed list; the load control and plug-in tests
    // therefore read the area directly.
    TfrmTypedList* front() const
    {
        return Area->currentSubWindow() ? dynamic_cast<TfrmTypedList*>(Area->currentSubWindow()->widget())
                                        : nullptr;
    }

    TScriptedDialogPresenter Dialogs;
    QMainWindow Window;
    QMdiArea* Area = new QMdiArea;
    TMainMenuModel Model;
    TWindowRegistry Registry{Window, *Area};
    bool Busy = false;
};

} // namespace

TEST_F(TypedListMenuTest, EachListOpensOnceFromItsItem)
{
    struct TCase
    {
        const char* Item;
        const char* Title;
        int Rows;
    };
    const TCase cases[] = {
        {"mnuSyncList", "Источники точного времени", 2},
        {"mnuAccountList", "Список учётных записей", 2},
        {"mnuLinkList", "Список портов", 3},
        {"mnuExports", "Связь с центром сбора", 4},
        {"mnuPlcII", "Список модемных пулов", 5},
    };
    for (const TCase& c : cases) {
        // Adds the item's name to a failure message, as the loop's checks share the same lines.
        SCOPED_TRACE(c.Item);
        ASSERT_TRUE(Model.IsEnabled(c.Item));
        Model.Click(c.Item);
        TfrmTypedList* opened = front();
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->windowTitle(), c.Title);
        // The row counts come from the configuration the fixture supplies, so a change there has
        // to be followed in the table above.
        EXPECT_EQ(opened->Model().rowCount(), c.Rows);
    }
    EXPECT_EQ(Area->subWindowList().size(), 5);
    // subWindowList gives creation order by default, so the first entry is the time source list,
    // opened first in the loop.
    TfrmTypedList* syncs = dynamic_cast<TfrmTypedList*>(Area->subWindowList().at(0)->widget());
    Model.Click("mnuSyncList");
    EXPECT_EQ(front(), syncs);
    EXPECT_EQ(Area->subWindowList().size(), 5);

    // Closed, it is made anew.
    Area->currentSubWindow()->close();
    // Delivers the posted deletion by hand, since no event loop runs here; the registry must let
    // go of the window before a new one can be made.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Registry.Instance("TfrmSyncList"), nullptr);
    Model.Click("mnuSyncList");
    EXPECT_NE(Registry.Instance("TfrmSyncList"), nullptr);
    EXPECT_TRUE(Dialogs.Boxes().isEmpty());
}

TEST_F(TypedListMenuTest, AListThatCannotBeReadOpensNothing)
{
    // Set before the click, because the list reads its file while it is being opened.
    controller.FailNext(FakeController::Op::GetFile, EVX730Excetion("нет связи"), 100);
    Model.Click("mnuLinkList");
    EXPECT_TRUE(Area->subWindowList().isEmpty());
    ASSERT_EQ(Dialogs.Boxes().size(), 1);
    EXPECT_EQ(Dialogs.Boxes()[0].Text, "Не удалось выполнить загрузку конфигурации.");
    // The busy flag must come down after a failed load too, not just after a window has opened.
    EXPECT_FALSE(Busy);
}

TEST_F(TypedListMenuTest, LoadControlOpensOnceCaptionedByItsItem)
{
    ASSERT_TRUE(Model.IsEnabled("mnuPowerControl"));
    Model.Click("mnuPowerControl");
    ASSERT_NE(Area->currentSubWindow(), nullptr);
    auto* opened = dynamic_cast<TfrmPowerControl*>(Area->currentSubWindow()->widget());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->windowTitle(), "Управление нагрузкой");
    Model.Click("mnuPowerControl");
    // The second click reuses the window, so the count stays at one.
    EXPECT_EQ(Area->subWindowList().size(), 1);
    EXPECT_TRUE(Dialogs.Boxes().isEmpty());
}

TEST_F(TypedListMenuTest, EachPluginQueryButtonClickOpensANewWindow)
{
    const TScopedGlobal<bool> extended(ExclusiveMode, true);
    // The menu has to be told of the changed mode; setting the global by itself does not update
    // the items.
    Model.ApplyExtendedMode();
    ASSERT_TRUE(Model.IsEnabled("dxBarButtonFilePlugin"));
    Model.Click("dxBarButtonFilePlugin");
    Model.Click("dxBarButtonFilePlugin");
    // Two clicks must give two windows, unlike the lists above.
    ASSERT_EQ(Area->subWindowList().size(), 2);
    for (QMdiSubWindow* window : Area->subWindowList()) {
        ASSERT_NE(dynamic_cast<TfrmFilePlugin*>(window->widget()), nullptr);
        EXPECT_EQ(window->widget()->windowTitle(), "Запрос с использованием функций плагинов");
    }
}
