/*
 * Checks the toolbar commands by clicking items of a menu model against a real MDI area with
 * recording children and plug-ins. Refresh and Write go to the child in front; Refresh without a
 * child goes to the plug-ins instead. Auto-query visits the children and then the plug-ins on each
 * tick, and the tests call Tick directly instead of waiting for the timer. What happened is read
 * from two shared logs, Calls for the children and Codes for the plug-ins, and from the global
 * SelectedState, which the fixture resets for each test.
 */
#include "ToolbarCommands.h"

#include "GlobalGuard.h"
#include "Globalv.h"
#include "MainFormServices.h"
#include "MainMenuModel.h"
#include "PluginHost.h"
#include "QtTestPrinters.h"
#include "RecordingChildForm.h"
#include "RecordingMainFormView.h"
#include "ScriptedDialogPresenter.h"
#include "V730Exception.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A child window without them: records the keys it is sent.
class TPlainChild final : public QWidget
{
public:
    QList<int> Keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { Keys.append(event->key()); }
};

// A plug-in that records its notify codes, or raises on every one.
class TNotifiedPlugin final : public IProjectLib
{
public:
    // A null list turns the plug-in into the raising kind. Otherwise the list is borrowed and
    // collects the codes in the order they arrive.
    TNotifiedPlugin(QList<int>* codes) : m_codes(codes) {}

    void Notify(int code, void*) override
    {
        if (m_codes == nullptr)
            throw std::runtime_error("plug-in failure");
        m_codes->append(code);
    }
    int CanClose() override { return 0; }
    void GetVisualDescriptions(QList<TVisualDescription>&) override {}
    int Execute(qint32) override { return 0; }

private:
    QList<int>* m_codes;
};

// The bar menus that auto-query disables together with the toolbar items. Tools is left out
// because it stays usable, which the auto-query test checks separately.
const QStringList kHeldMenus = {MenuCaption::Control, MenuCaption::Settings, MenuCaption::View, MenuCaption::Help};

class ToolbarCommandsTest : public ::testing::Test
{
protected:
    ToolbarCommandsTest()
    {
        // A raising plug-in before a recording one: the second still hears.
        Plugins.Register(std::make_unique<TNotifiedPlugin>(nullptr));
        Plugins.Register(std::make_unique<TNotifiedPlugin>(&Codes));
        // The commands reach the plug-ins through this callback, so it is set before Bind hooks
        // them up.
        Commands.NotifyPlugins = [this](int code) { Plugins.NotifyAll(code); };
        Commands.Bind();
    }

    // The area takes ownership of the child, so the returned pointer is only borrowed. The new
    // window is activated explicitly, which makes the child added last the one in front.
    template <class T, class... Args>
    T* addChild(Args&&... args)
    {
        auto* widget = new T(std::forward<Args>(args)...);
        QMdiSubWindow* window = Area.addSubWindow(widget);
        window->show();
        Area.setActiveSubWindow(window);
        return widget;
    }
    // The name becomes the prefix in Calls, so a refresh of child "b" is logged as "b.refresh".
    TRecordingChildForm* addCommandsChild(const QString& name) { return addChild<TRecordingChildForm>(name, Calls); }

    // The toolbar items and menus as the user sees them: enabled ones by name.
    QStringList enabled() const
    {
        // The names come in a fixed order, toolbar items before menus, so the result can be
        // compared with Idle as a whole list.
        QStringList names;
        for (const char* name : {TToolbarCommands::kWrite, TToolbarCommands::kRefresh, TToolbarCommands::kStop,
                                 TToolbarCommands::kAutoQuery}) {
            if (Model.IsEnabled(QString::fromLatin1(name)))
                names << QString::fromLatin1(name);
        }
        for (const QString& menu : kHeldMenus) {
            if (Model.IsBarEnabled(menu))
                names << menu;
        }
        return names;
    }
    QStringList boxTexts() const
    {
        QStringList texts;
        for (const TMessageBoxRequest& box : Boxes.Boxes())
            texts << box.Text;
        return texts;
    }

    // Starts each test from a default state, so the auto-query flags of one test cannot reach the
    // next.
    TScopedGlobal<TSelectedState> State {SelectedState, TSelectedState()};
    TScopedGlobal<bool> Exclusive {ExclusiveMode, false};
    TScriptedDialogPresenter Boxes;
    TRecordingMainFormView View;
    TMainFormServices Services {View};
    TMainMenuModel Model;
    QMdiArea Area;
    TPluginHost Plugins {QString(), [](const QString&) {}, [](bool) {}};
    // Refers to the area, the model and the services, so it is declared after them.
    TToolbarCommands Commands {Area, Model, Services, nullptr};
    QStringList Calls;
    QList<int> Codes;
    // What enabled() returns when nothing is running: everything except Stop.
    const QStringList Idle = {"mnuWrite", "mnuRefresh", "mnuAutoQuery", "Управление", "Настройки", "Вид", "П&омощь"};
};

} // namespace

TEST_F(ToolbarCommandsTest, RefreshActsOnTheChildInFrontOrNotifiesThePluginsWithoutOne)
{
    Model.Click("mnuRefresh");
    EXPECT_EQ(Codes, QList<int>({kProjectLibNotifyRefresh}));
    EXPECT_TRUE(Calls.isEmpty());

    // A minimized child in front is refreshed all the same.
    addCommandsChild("a");
    TRecordingChildForm* b = addCommandsChild("b");
    Area.currentSubWindow()->showMinimized();
    // Confirms that the minimized window is still the current one; otherwise the refresh below
    // would not prove what it should.
    ASSERT_EQ(Area.currentSubWindow()->widget(), b);
    Model.Click("mnuRefresh");
    EXPECT_EQ(Calls, QStringList({"b.refresh"}));

    // Without the commands the child gets the F5 key.
    auto* plain = addChild<TPlainChild>();
    Model.Click("mnuRefresh");
    // Lets a queued key event reach the child before its keys are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(plain->Keys, QList<int>({Qt::Key_F5}));
    EXPECT_EQ(Calls, QStringList({"b.refresh"}));
    EXPECT_EQ(Codes, QList<int>({kProjectLibNotifyRefresh})) << "the plug-ins only hear of a refresh without a child";

    TRecordingChildForm* failing = addCommandsChild("c");
    failing->OnRefresh = [] { throw EVX730Excetion("Нет ответа от контроллера"); };
    Model.Click("mnuRefresh");
    // A refresh from the toolbar shows this general text, not the exception's own message as a
    // failing tick does.
    EXPECT_EQ(boxTexts(), QStringList({"Ошибка чтения"}));
}

TEST_F(ToolbarCommandsTest, WriteRefusesAChildWithoutTheCommandsAndRefreshesAfterwardsWhenAsked)
{
    Model.Click("mnuWrite");
    EXPECT_TRUE(Boxes.Boxes().isEmpty()) << "no child: nothing";

    addChild<TPlainChild>();
    Model.Click("mnuWrite");
    EXPECT_EQ(boxTexts(), QStringList({"Форма не поддерживает эту операцию"}));

    TRecordingChildForm* child = addCommandsChild("a");
    Model.Click("mnuWrite");
    EXPECT_EQ(Calls, QStringList({"a.write"}));
    // The option stays on from here, so the failure cases below also show that a failed write
    // skips the refresh.
    Model.Click("mnuUpdateAfterWrite");
    Model.Click("mnuWrite");
    EXPECT_EQ(Calls, QStringList({"a.write", "a.write", "a.refresh"}));

    // The program's errors are shown as they are, others under "Ошибка записи".
    const struct
    {
        std::function<void()> raise;
        const char* shown;
    } failures[] = {
        {[] { throw EVX730Excetion("Файл занят"); }, "Файл занят"},
        {[] { throw std::runtime_error("bad_alloc"); }, "Ошибка записи"},
    };
    for (const auto& failure : failures) {
        child->OnWrite = failure.raise;
        Calls.clear();
        Model.Click("mnuWrite");
        // The boxes add up over the whole test, so only the last one belongs to this case.
        EXPECT_EQ(boxTexts().last(), QString::fromUtf8(failure.shown));
        EXPECT_EQ(Calls, QStringList({"a.write"})) << "no refresh after a failed write";
    }
}

TEST_F(ToolbarCommandsTest, AutoQueryRefreshesTheOpenChildrenInOrderEachTickUntilStop)
{
    EXPECT_EQ(enabled(), Idle);
    // The period is chosen by index: 3 gives an interval of 10000 ms, and 0, used further down,
    // gives 1000 ms.
    Model.SetAutoQueryPeriodIndex(3);  // "10 секунд"
    Model.Click("mnuAutoQuery");
    EXPECT_EQ(Commands.AutoQueryTimer().interval(), 10000);
    EXPECT_TRUE(Commands.AutoQueryTimer().isActive());
    EXPECT_TRUE(SelectedState.AutoQueryRunning);
    EXPECT_FALSE(SelectedState.AutoQueryFast);
    EXPECT_EQ(enabled(), QStringList({"mnuStop"}));
    EXPECT_TRUE(Model.IsBarEnabled(MenuCaption::Tools));

    addCommandsChild("a");
    addCommandsChild("b");
    Area.currentSubWindow()->showMinimized();
    addChild<TPlainChild>();
    addCommandsChild("d");
    // Brings "a" to the front last, so that activation order differs from creation order and the
    // expected list can tell them apart.
    Area.setActiveSubWindow(Area.subWindowList().first());
    Commands.Tick();
    EXPECT_EQ(Calls, QStringList({"a.refresh", "d.refresh"})) << "creation order, the minimized one skipped";
    EXPECT_EQ(Codes, QList<int>({kProjectLibNotifyAutoQuery})) << "the raising plug-in did not stop the next";
    EXPECT_TRUE(Commands.AutoQueryTimer().isActive());

    Model.Click("mnuStop");
    EXPECT_FALSE(SelectedState.AutoQueryRunning);
    EXPECT_FALSE(Commands.AutoQueryTimer().isActive());
    EXPECT_EQ(enabled(), Idle);

    // The 1-second period is the one other windows' close rule looks for.
    Model.SetAutoQueryPeriodIndex(0);
    Model.Click("mnuAutoQuery");
    EXPECT_EQ(Commands.AutoQueryTimer().interval(), 1000);
    EXPECT_TRUE(SelectedState.AutoQueryFast);
    Model.Click("mnuStop");
    EXPECT_FALSE(SelectedState.AutoQueryFast);
}

TEST_F(ToolbarCommandsTest, StopDuringAChildsRefreshEndsAutoQueryRequestsTheAbortAndGivesTheCommandsBack)
{
    TRecordingChildForm* a = addCommandsChild("a");
    addCommandsChild("b");
    a->OnRefresh = [this] {
        // The refresh runs an operation, and the user presses "Стоп".
        Services.SetOperationRunning(true);
        // Stop arrives inside a's refresh: the flag is cleared, so the round ends before "b" and
        // before the plug-ins, and the abort request is still set after the operation ends.
        Model.Click("mnuStop");
        Services.SetOperationRunning(false);
    };
    Model.Click("mnuAutoQuery");
    Commands.Tick();
    EXPECT_EQ(Calls, QStringList({"a.refresh"})) << "the round ends once auto-query is off";
    EXPECT_TRUE(Codes.isEmpty());
    EXPECT_TRUE(Services.AbortRequested());
    EXPECT_FALSE(SelectedState.AutoQueryRunning);
    EXPECT_FALSE(Commands.AutoQueryTimer().isActive());
    EXPECT_EQ(enabled(), Idle);
}

TEST_F(ToolbarCommandsTest, StopDuringAnOperationWithoutAutoQueryOnlyRequestsTheAbort)
{
    // Sets the items by hand as they stand during an operation. Stop must not give the commands
    // back here, since the operation is still running.
    Model.SetEnabled("mnuStop", true);
    Model.SetEnabled("mnuRefresh", false);
    Services.SetOperationRunning(true);
    const QStringList before = enabled();
    Model.Click("mnuStop");
    EXPECT_TRUE(Services.AbortRequested());
    EXPECT_EQ(enabled(), before);
}

TEST_F(ToolbarCommandsTest, AFailedRefreshInATickIsShownAndEndsAutoQuery)
{
    addCommandsChild("a")->OnRefresh = [] { throw EVX730Excetion("Нет ответа от контроллера"); };
    addCommandsChild("b");
    Model.Click("mnuAutoQuery");
    Commands.Tick();
    // The failing child ends the round, so "b" is not refreshed and no further ticks are due.
    EXPECT_EQ(boxTexts(), QStringList({"Нет ответа от контроллера"}));
    EXPECT_EQ(Calls, QStringList({"a.refresh"}));
    EXPECT_FALSE(SelectedState.AutoQueryRunning);
    EXPECT_FALSE(Commands.AutoQueryTimer().isActive());
    EXPECT_EQ(enabled(), Idle);
}

TEST_F(ToolbarCommandsTest, ATickAfterAutoQueryWasClearedElsewhereDoesNothing)
{
    addCommandsChild("a");
    Model.Click("mnuAutoQuery");
    // The main window's closing clears the flag alone.
    SelectedState.AutoQueryRunning = false;
    // The timer is still running at this point. The tick goes by the flag: it stops the timer and
    // touches neither children nor plug-ins.
    Commands.Tick();
    EXPECT_TRUE(Calls.isEmpty());
    EXPECT_TRUE(Codes.isEmpty());
    EXPECT_FALSE(Commands.AutoQueryTimer().isActive());
}
