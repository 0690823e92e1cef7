/*
 * Runs the main menu and the window registry with the completeness window's factory to check that
 * the menu button opens this window, brings the open one forward on a second click and does not
 * create another. It then refreshes the window without archives and expects the total row.
 */
#include "DeviceListFixture.h"
#include "FormDataCompleteness.h"
#include "FrameArchView.h"
#include "MainMenuModel.h"
#include "MainMenuWindows.h"
#include "ScriptedDialogPresenter.h"

#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>

namespace {

// The main window's menu and registry with the completeness window's
// factory as the program registers it.
class DataCompletenessMenuTest : public DeviceListFixture
{
protected:
    DataCompletenessMenuTest()
    {
        window.setCentralWidget(area);
        menu.SetOwner(&window);
        // Has to be set before the factories are registered, because each change of the factories
        // binds the menu commands again.
        registry.SetOnFactoriesChanged([this] { BindWindowCommands(menu, registry, busy); });
        registry.RegisterWindowFactory("TFrmDataCompleteness",
                                       [](const TWindowRequest&) { return CreateDataCompletenessWindow(); });
        // A plain widget serves as a second window, so that the completeness window can lose its
        // place in front.
        registry.RegisterWindowFactory("TfrmLinkList", [](const TWindowRequest&) { return new QWidget; });
        window.resize(1200, 700);
        window.show();
    }

    TScopedGlobal<TV730Config*> current{CurrentConfig, &config};
    TScriptedDialogPresenter dialogs;
    QMainWindow window;
    // Owned by the main window once it is the central widget. The registry keeps working with it,
    // so it is declared before the registry.
    QMdiArea* area = new QMdiArea;
    TMainMenuModel menu;
    TWindowRegistry registry{window, *area};
    bool busy = false;
};

} // namespace

TEST_F(DataCompletenessMenuTest, TheButtonOpensOneWindowThatRefreshFills)
{
    menu.Click("ButtonDataCompleteness");
    auto* completeness = dynamic_cast<TFrmDataCompleteness*>(registry.Instance("TFrmDataCompleteness"));
    ASSERT_NE(completeness, nullptr) << (dialogs.Boxes().isEmpty() ? std::string() : dialogs.Boxes()[0].Text.toStdString());
    EXPECT_EQ(area->currentSubWindow()->widget(), completeness);
    EXPECT_EQ(completeness->windowTitle(), "Полнота сбора данных");

    menu.Click("mnuLinkList");
    EXPECT_NE(area->currentSubWindow()->widget(), completeness);
    menu.Click("ButtonDataCompleteness");
    EXPECT_EQ(area->currentSubWindow()->widget(), completeness) << "the open window comes forward";
    EXPECT_EQ(area->subWindowList().size(), 2) << "no second window";

    // Without archives the grid holds the total row alone.
    completeness->Refresh();
    // Refresh returns before the grid is filled, and the work is over when Timer stops.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !completeness->Timer->isActive(); }));
    EXPECT_EQ(completeness->Frame()->GridModel()->rowCount(), 2);
    EXPECT_EQ(completeness->Frame()->GridModel()->index(1, 0).data().toString(), "Итого");
}
