/*
 * Drives the data view through the main window's menu: a click opens it as an MDI child, a later
 * click brings that same child forward, and an export writes its contents to a workbook. The
 * fixture puts a menu, an MDI area and a window registry around the device list fixture. The
 * callback that binds the menu commands is installed before the factories are registered, so it is
 * in place when they arrive. Both tests rely on the single tag stored by the constructor.
 */
#include "DeviceListFixture.h"
#include "FormDataView.h"
#include "FrameTagsUnit.h"
#include "MainMenuModel.h"
#include "MainMenuWindows.h"
#include "MainFormWorkbooks.h"
#include "ScriptedDialogPresenter.h"
#include "TagTreeModel.h"
#include "WQTagInfoList.h"

#include <QFile>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The main window's menu and registry with the data view's factory as the
// program registers it.
class DataViewMenuTest : public DeviceListFixture
{
protected:
    DataViewMenuTest()
    {
        // Stored before a view exists; the first test looks the tag up by this name.
        put("/tmp/tags.xml", "<tag N=\"dev$3\\f\\AI\" V=\"230.5\" S=\"20261216100000\" R=\"20261216100001\"/>\r\n");
        window.setCentralWidget(area);
        menu.SetOwner(&window);
        registry.SetOnFactoriesChanged([this] { BindWindowCommands(menu, registry, busy); });
        registry.RegisterWindowFactory("TfrmDataView", [](const TWindowRequest&) { return CreateDataViewWindow(); });
        registry.RegisterWindowFactory("TfrmLinkList", [](const TWindowRequest&) { return new QWidget; });
        window.resize(1200, 700);
        window.show();
    }

    // Declared first, so it is destroyed last among these members and CurrentConfig stays set
    // while the windows are torn down.
    TScopedGlobal<TV730Config*> current{CurrentConfig, &config};
    TScriptedDialogPresenter dialogs;
    QMainWindow window;
    QMdiArea* area = new QMdiArea;
    TMainMenuModel menu;
    // Takes references to window and *area, so it has to be declared after both.
    TWindowRegistry registry{window, *area};
    bool busy = false;
};

} // namespace

TEST_F(DataViewMenuTest, TheMenuItemOpensOneWindowWithTheCurrentValues)
{
    menu.Click("mnuDataView");
    auto* view = dynamic_cast<TfrmDataView*>(registry.Instance("TfrmDataView"));
    ASSERT_NE(view, nullptr) << (dialogs.Boxes().isEmpty() ? std::string() : dialogs.Boxes()[0].Text.toStdString());
    EXPECT_EQ(area->currentSubWindow()->widget(), view);
    EXPECT_EQ(view->windowTitle(), "Просмотр данных");
    TWQTagInfo* record = view->Logic().Tags().FindByName("dev$3\\f\\AI");
    ASSERT_TRUE(record && record->Node);
    // The stored 230.5 is expected with a decimal comma, as the model displays it.
    EXPECT_EQ(view->Tree()->Model()->IndexOf(record->Node, view->Logic().colValue).data().toString(), "230,5");

    // A second window takes the front first; otherwise the next click could not show that it
    // activates the data view.
    menu.Click("mnuLinkList");
    EXPECT_NE(area->currentSubWindow()->widget(), view);
    menu.Click("mnuDataView");
    EXPECT_EQ(area->currentSubWindow()->widget(), view) << "the open window comes forward";
    EXPECT_EQ(area->subWindowList().size(), 2) << "no second window";
    EXPECT_TRUE(dialogs.Boxes().isEmpty());
}

TEST_F(DataViewMenuTest, TheMassUpdateReadsTheViewIntoAWorkbook)
{
    QTemporaryDir folder;
    const QString book = folder.filePath("values.xlsx");
    EXPECT_TRUE(ExportWindowToWorkbook(registry, kDataViewWindow, book));
    QFile exported(book);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    // An xlsx workbook is a ZIP archive, and those begin with the letters PK.
    EXPECT_EQ(exported.read(2), QByteArray("PK"));
}
