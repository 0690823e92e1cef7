/*
 * Opens the device list from the main window's menu, checks that it stays a single window, and
 * follows a selection of two meters into the property and tag frames beside the list. The fixture
 * joins menu, registry and MDI area around the configuration of the base fixture, with a plain
 * widget standing as the second window type. The test ends by closing the list and checking that
 * the registry no longer knows it.
 */
#include "DeviceListFixture.h"
#include "EditorWindows.h"
#include "FormDeviceList.h"
#include "FrameTagsEditUnit.h"
#include "FrameV730PropertiesUnit.h"
#include "MainMenuModel.h"
#include "MainMenuWindows.h"
#include "ScriptedDialogPresenter.h"
#include "WQTagInfoList.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeView>

namespace {

// The main window's menu and window registry around the real device list.
class DeviceListMenuTest : public DeviceListFixture
{
protected:
    DeviceListMenuTest()
    {
        window.setCentralWidget(area);
        menu.SetOwner(&window);
        registry.SetOnFactoriesChanged([this] { BindWindowCommands(menu, registry, busy); });
        registry.RegisterWindowFactory("TfrmDeviceList", [](const TWindowRequest&) { return OpenDeviceList(); });
        registry.RegisterWindowFactory("TfrmLinkList", [](const TWindowRequest&) { return new QWidget; });
        window.resize(1200, 700);
        window.show();
    }

    TScopedGlobal<TV730Config*> current{CurrentConfig, &config};
    TScriptedDialogPresenter dialogs;
    QMainWindow window;
    // The main window owns the area once it is set as the central widget, so nothing here deletes
    // it.
    QMdiArea* area = new QMdiArea;
    TMainMenuModel menu;
    TWindowRegistry registry{window, *area};
    bool busy = false;
};

} // namespace

TEST_F(DeviceListMenuTest, TheMenuOpensOneDeviceListAndBringsItForward)
{
    menu.Click("mnuDeviceList");
    auto* devices = dynamic_cast<TfrmDeviceList*>(registry.Instance("TfrmDeviceList"));
    ASSERT_NE(devices, nullptr) << dialogs.Boxes().size();
    ASSERT_NE(area->currentSubWindow(), nullptr);
    EXPECT_EQ(area->currentSubWindow()->widget(), devices);
    EXPECT_EQ(devices->windowTitle(), "Список устройств");
    EXPECT_EQ(devices->Model()->rowCount(), 3);

    menu.Click("mnuLinkList");
    EXPECT_NE(area->currentSubWindow()->widget(), devices);
    menu.Click("mnuDeviceList");
    EXPECT_EQ(area->currentSubWindow()->widget(), devices) << "the open window comes forward";
    EXPECT_EQ(area->subWindowList().size(), 2) << "no second device list";

    // Two selected meters: their properties together, their signals merged.
    TDeviceListModel* rows = devices->Model();
    // Holds row numbers, since the selection needs indexes; the ids are compared as text through
    // RawValueRole. A meter that is not found leaves -1, which gives an invalid index.
    int first = -1, second = -1;
    for (int row = 0; row < rows->rowCount(); ++row) {
        const QString id = rows->data(rows->index(row, Col::colId), TDeviceListModel::RawValueRole).toString();
        if (id == "3")
            first = row;
        else if (id == "5")
            second = row;
    }
    // This is one range from first to second and takes in the rows between them, so the count of 2
    // below also needs meters 3 and 5 to be neighbours in the list.
    devices->tlDevices()->selectionModel()->select(
        QItemSelection(rows->index(first, 0), rows->index(second, 0)),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Called directly so that both frames reflect the new selection before they are checked.
    devices->RefreshFrames();
    EXPECT_EQ(devices->DeviceProperties()->ListCount(), 2);
    ASSERT_NE(devices->Tags()->MergedList(), nullptr);
    EXPECT_NE(devices->Tags()->MergedList()->FindByParts("", "f", "AI"), nullptr);

    area->currentSubWindow()->close();
    // No event loop runs here, so the deferred deletion of the closed window has to be delivered
    // by hand before the registry is asked again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(registry.Instance("TfrmDeviceList"), nullptr);
    EXPECT_TRUE(dialogs.Boxes().isEmpty());
}
