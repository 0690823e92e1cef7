// The GSM/GPRS connection parameters window opened from the main menu as the
// program registers it: one window with the menu item's caption, its rows in
// the inspector, one slot in a low window, Ctrl+Z, Refresh and the close rule.

#include "FormGPRSParam.h"
#include "FrameV730PropertiesUnit.h"
#include "GprsParamsFixture.h"
#include "MainMenuModel.h"
#include "MainMenuWindows.h"
#include "ScriptedDialogPresenter.h"
#include "WindowRegistry.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTreeView>

namespace {

// Opens the window through the menu and the registry over the controller files of the base
// fixture. Tests then work on the window's Params, its inspector or the files themselves, and read
// the messages from Dialogs.
class GprsParamMenuTest : public GprsParamsFixture
{
protected:
    GprsParamMenuTest()
    {
        Window.setCentralWidget(Area);
        Model.SetOwner(&Window);
        Registry.SetOnFactoriesChanged([this] { BindWindowCommands(Model, Registry, Busy); });
        // The caption comes from the request and not from the window, which is how the title ends
        // up equal to the menu item's text.
        Registry.RegisterWindowFactory("TfrmGPRSParam",
                                       [](const TWindowRequest& request) { return OpenGPRSParam(request.Caption); });
        Window.resize(900, 700);
        Window.show();
    }
    ~GprsParamMenuTest() override
    {
        // The question about unsaved changes is tested in local mode. Teardown forces that mode
        // off while the windows close, whatever the test has left in them.
        const TScopedGlobal<bool> closing{LocalConfigMode, false};
        Area->closeAllSubWindows();
    }

    // Null both when no window is open and when the front one is of another type, so one check
    // against nullptr covers both.
    TfrmGPRSParam* front() const
    {
        return Area->currentSubWindow() ? dynamic_cast<TfrmGPRSParam*>(Area->currentSubWindow()->widget())
                                        : nullptr;
    }
    // The texts of the inspector's first column.
    static QStringList captions(TframeProperties& frame)
    {
        QStringList texts;
        QAbstractItemModel* model = frame.findChild<QTreeView*>()->model();
        // Walks the tree depth first, each row before its children. It is a std::function because
        // a lambda cannot call itself by name. Reading the model and not the view means that
        // collapsed rows are listed too.
        const std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            for (int r = 0; r < model->rowCount(parent); ++r) {
                const QModelIndex index = model->index(r, 0, parent);
                texts << index.data().toString();
                walk(index);
            }
        };
        walk({});
        return texts;
    }

    TScriptedDialogPresenter Dialogs;
    QMainWindow Window;
    QMdiArea* Area = new QMdiArea;
    TMainMenuModel Model;
    TWindowRegistry Registry{Window, *Area};
    bool Busy = false;
};

} // namespace

TEST_F(GprsParamMenuTest, TheMenuOpensOneWindowWithBothSlotsRows)
{
    // The item has to be enabled by the registration made in the constructor before a click on it
    // means anything.
    ASSERT_TRUE(Model.IsEnabled("mnuGPRSParam"));
    Model.Click("mnuGPRSParam");
    TfrmGPRSParam* window = front();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Параметры подключения GSM/GPRS");
    // The texts are joined below, so a caption only has to contain the expected words. The checks
    // that call contains on the list itself need the whole caption to match.
    const QStringList shown = captions(*window->Inspector());
    for (const char* text : {"Параметры слота 1", "Параметры слота 2", "Точка доступа (APN)", "Пароль",
                             "Радио авторизация", "Расписание GPRS"})
        EXPECT_TRUE(shown.join('|').contains(QString::fromUtf8(text))) << text;
    Model.Click("mnuGPRSParam");
    EXPECT_EQ(Area->subWindowList().size(), 1);
    EXPECT_EQ(front(), window);
    EXPECT_TRUE(Dialogs.Boxes().isEmpty());
}

TEST_F(GprsParamMenuTest, OneSlotMakesALowWindow)
{
    // Removed before the window opens, so the first load already finds a single slot.
    controller.DeleteFile(kPeer2, true);
    Model.Click("mnuGPRSParam");
    TfrmGPRSParam* window = front();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->Params().TwoSlots());
    EXPECT_EQ(window->height(), 180);
    EXPECT_FALSE(captions(*window->Inspector()).contains("Параметры слота 2"));
}

TEST_F(GprsParamMenuTest, CtrlZReloadsAndALocalEditAsksBeforeClosing)
{
    const TScopedGlobal<bool> localMode{LocalConfigMode, true};
    Model.Click("mnuGPRSParam");
    TfrmGPRSParam* window = front();
    ASSERT_NE(window, nullptr);
    // Set through the property and not typed into the view. Modified has to notice it all the
    // same.
    window->Params().Properties()->Get("Slot1User").SetValue(QStringLiteral("other"));
    ASSERT_TRUE(window->Params().Modified());
    // Qt delivers shortcuts only in the active window, so the key press has to wait until the main
    // window is active and the inspector has the focus.
    Window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
    window->Inspector()->setFocus();
    QTest::keyClick(window->Inspector()->findChild<QTreeView*>(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(window->Params().Modified());
    // The name is back to the one stored on the controller, so the edit is gone and not merely
    // marked as unmodified.
    EXPECT_EQ(window->Params().Properties()->Get("Slot1User").GetValue().toString(), "mts");

    window->Params().Properties()->Get("Slot1Pswd").SetValue(QStringLiteral("changed"));
    // Answers are queued before the close, because the box is raised and answered inside close().
    // Cancel must keep the window and its edit, which the second close then writes.
    Dialogs.AnswerNextBox(IDCANCEL);
    Area->currentSubWindow()->close();
    ASSERT_EQ(Dialogs.Boxes().size(), 1);
    EXPECT_EQ(Dialogs.Boxes()[0].Text, "Записать сделанные изменения?");
    EXPECT_EQ(Area->subWindowList().size(), 1);

    Dialogs.AnswerNextBox(IDYES);
    Area->currentSubWindow()->close();
    EXPECT_TRUE(Area->subWindowList().isEmpty());
    // Only the password of mts changes. The comment line and the entries of other users stay as
    // they were and in the same order, and the name undone by Ctrl+Z does not appear.
    EXPECT_EQ(controller.FileBytes(kChap), "# client server secret\nother * topsecret\nmts * changed\nbeeline * blpass\n");
}

TEST_F(GprsParamMenuTest, AFailedFirstLoadOpensNothingAndSaysWhy)
{
    // Without the first slot's chat script the load fails, so the factory gives no window and only
    // the box remains.
    controller.DeleteFile(kChat1, true);
    Model.Click("mnuGPRSParam");
    EXPECT_TRUE(Area->subWindowList().isEmpty());
    ASSERT_EQ(Dialogs.Boxes().size(), 1);
    EXPECT_EQ(Dialogs.Boxes()[0].Text, "Не удалось загрузить конфигурацию.");
    EXPECT_EQ(Dialogs.Boxes()[0].Icon(), MB_ICONERROR);

    // The extended mode names the reason under the context.
    const TScopedGlobal<bool> extended{ExclusiveMode, true};
    // The same failure once more, now in the extended mode. Boxes adds up over the test, so the
    // new message is at index 1.
    Model.Click("mnuGPRSParam");
    ASSERT_EQ(Dialogs.Boxes().size(), 2);
    EXPECT_TRUE(Dialogs.Boxes()[1].Text.contains("Неизвестный сценарий обмена с модемом."))
        << Dialogs.Boxes()[1].Text.toStdString();
}

TEST_F(GprsParamMenuTest, RefreshShowsTheControllerAgainOrKeepsTheRowsWhenItCannot)
{
    Model.Click("mnuGPRSParam");
    TfrmGPRSParam* window = front();
    ASSERT_NE(window, nullptr);
    // Changes both things at once: the third field of AT+CGDCONT is the access point name, and the
    // missing peer file takes the second slot away. One Refresh has to show both.
    raw(kChat1, "OK AT+CGDCONT=1,\"IP\",\"m2m.mts.ru\"\n");
    controller.DeleteFile(kPeer2, true);
    window->Refresh();
    EXPECT_FALSE(captions(*window->Inspector()).contains("Параметры слота 2"));
    EXPECT_EQ(window->Params().Properties()->Get("Slot1APN").GetDisplayText(), "m2m.mts.ru");
    EXPECT_TRUE(Dialogs.Boxes().isEmpty());

    // From here on the load fails while the window is already open. Refresh must report it and
    // still leave the old rows in the inspector.
    controller.DeleteFile(kChat1, true);
    window->Refresh();
    ASSERT_EQ(Dialogs.Boxes().size(), 1);
    EXPECT_EQ(Dialogs.Boxes()[0].Text, "Не удалось загрузить конфигурацию.");
    EXPECT_TRUE(captions(*window->Inspector()).contains("Параметры соединения")) << "the rows stay shown";
    // After a failed load the rows on show may no longer match the controller, so the write is
    // refused with a message of its own.
    window->Write();
    ASSERT_EQ(Dialogs.Boxes().size(), 2);
    EXPECT_EQ(Dialogs.Boxes()[1].Text, "Невозможно выполнить запись, т.к. загрузка параметров завершилась с ошибкой.");
    EXPECT_EQ(Dialogs.Boxes()[1].Caption, window->windowTitle());
}
