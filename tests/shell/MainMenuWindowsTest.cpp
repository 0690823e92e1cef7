/*
 * Tests how menu commands open windows through BindWindowCommands() and the window registry.
 * Registering a factory triggers the binding, a click on the item then makes the registry call the
 * factory, and the factory records the request it got and the busy flag at that moment. The tests
 * compare these records, the MDI area and the message boxes to check captions, arguments, reuse of
 * windows, error handling and initial size. Factories must be registered before their items are
 * clicked, since an item has no command until its window class is known.
 */
#include "MainMenuWindows.h"

#include "Cp1251.h"
#include "FakeController.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "MainMenuModel.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"
#include "TempHome.h"
#include "V730Config.h"
#include "V730Exception.h"
#include "V730ModelInit.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// What a test factory saw on each call.
struct TOpening
{
    QString ClassName;
    QString Caption;
    QString Argument;
    // Copied while the factory runs, because the flag has been cleared again by the time the click
    // returns.
    bool Busy = false;
    bool OwnerIsMainWindow = false;
};

class MainMenuWindowsTest : public ::testing::Test
{
protected:
    // Starts as true, unlike in the model and bar tests: mnuTimeSynchro, mnuFileManager and
    // dxBarButtonFilePlugin, clicked below, are marked for the extended mode.
    TScopedGlobal<bool> Exclusive {ExclusiveMode, true};
    TScriptedDialogPresenter Dialogs;
    QMainWindow Window;
    // Has no parent until the constructor makes it the central widget; from then on Window owns
    // and frees it.
    QMdiArea* Area = new QMdiArea;
    TMainMenuModel Model;
    TWindowRegistry Registry {Window, *Area};
    bool Busy = false;
    QList<TOpening> Openings;

    MainMenuWindowsTest()
    {
        Window.setCentralWidget(Area);
        Model.SetOwner(&Window);
        // Runs the binding again after each change of the factories. It is set before any test
        // registers one, so no registration is missed.
        Registry.SetOnFactoriesChanged([this] { BindWindowCommands(Model, Registry, Busy); });
    }

    // A factory of plain windows that records each call; it raises the
    // error when one is given.
    void registerFactory(const QString& className, const QString& error = {})
    {
        // The name and the error are captured by value because the factory is called long after
        // this function has returned.
        Registry.RegisterWindowFactory(className, [this, className, error](const TWindowRequest& request) -> QWidget* {
            // Recorded before the error is raised, so an opening that fails still counts.
            Openings << TOpening {className, request.Caption, request.Argument, Busy, request.Owner == &Window};
            if (!error.isEmpty())
                throw EVX730Excetion(error);
            auto* window = new QWidget;
            // The class name serves as the window's own title, which lets a test tell whether the
            // registry replaced it with the menu caption.
            window->setWindowTitle(className);
            return window;
        });
    }

    int made(const QString& className) const
    {
        return int(std::count_if(Openings.begin(), Openings.end(),
                                 [&](const TOpening& opening) { return opening.ClassName == className; }));
    }

    // Closes a child and lets it be freed.
    static void closeChild(QMdiSubWindow* child)
    {
        // Closing a child only schedules its deletion, and no event loop is running, so the
        // deferred deletes are sent here. Without that the registry would still find the window.
        child->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QString frontTitle() const
    {
        // Reads the title of the inner widget, and gives an empty string when no child is current.
        return Area->currentSubWindow() != nullptr ? Area->currentSubWindow()->widget()->windowTitle() : QString();
    }
};

} // namespace

TEST_F(MainMenuWindowsTest, ASingleWindowIsCreatedBroughtToTheFrontAndCreatedAgainAfterItCloses)
{
    EXPECT_FALSE(Model.IsEnabled("mnuPlcII")) << "no window class yet";
    registerFactory("TfrmPlcIIList");
    registerFactory("TfrmLinkList");
    EXPECT_TRUE(Model.IsEnabled("mnuPlcII"));

    Model.Click("mnuPlcII");
    ASSERT_EQ(Openings.size(), 1);
    EXPECT_EQ(Openings[0].Caption, "Список модемных пулов");
    // The command raises the flag before the factory is called and lowers it afterwards, as the
    // check two lines below confirms.
    EXPECT_TRUE(Openings[0].Busy);
    EXPECT_TRUE(Openings[0].OwnerIsMainWindow);
    EXPECT_FALSE(Busy);
    QWidget* first = Registry.Instance("TfrmPlcIIList");
    ASSERT_NE(first, nullptr);
    // The factory set the class name as title, so the caption was put there after the factory
    // returned.
    EXPECT_EQ(first->windowTitle(), "Список модемных пулов");

    Model.Click("mnuLinkList");
    EXPECT_EQ(frontTitle(), "TfrmLinkList") << "a window without the caption rule keeps its own";
    Model.Click("mnuPlcII");
    // Two openings in all, one for each class; the third click reached the existing window.
    EXPECT_EQ(Openings.size(), 2) << "brought to the front, not created";
    EXPECT_EQ(Area->currentSubWindow()->widget(), first);

    // The current child is the modem pool window just brought forward, so this closes the one that
    // Instance() is asked about next.
    closeChild(Area->currentSubWindow());
    EXPECT_EQ(Registry.Instance("TfrmPlcIIList"), nullptr) << "forgotten when freed";
    Model.Click("mnuPlcII");
    EXPECT_EQ(Openings.size(), 3);
    EXPECT_NE(Registry.Instance("TfrmPlcIIList"), nullptr);
    EXPECT_TRUE(Dialogs.Boxes().isEmpty());
}

TEST_F(MainMenuWindowsTest, AFailingWindowShowsItsErrorOnceAndClearsBusy)
{
    registerFactory("TfrmTCConfig", "Нет связи с контроллером");
    // The factory is reached with the flag raised and then throws, so the flag has to be lowered
    // on the error path too, or the program would look busy for good.
    Model.Click("mnuTCConfig");
    ASSERT_EQ(Openings.size(), 1);
    EXPECT_TRUE(Openings[0].Busy);
    EXPECT_FALSE(Busy);
    ASSERT_EQ(Dialogs.Boxes().size(), 1);
    EXPECT_EQ(Dialogs.Boxes()[0].Text, "Нет связи с контроллером");
    // A failed opening leaves no entry behind, so a later click can try again.
    EXPECT_EQ(Registry.Instance("TfrmTCConfig"), nullptr);

    // The date and time window shows its own errors: nothing more is shown.
    registerFactory("ShowDateAndTimeForm", "Ошибка чтения времени");
    Model.Click("mnuDateTime");
    EXPECT_EQ(Openings.size(), 2);
    EXPECT_TRUE(Openings[1].Busy);
    EXPECT_FALSE(Busy);
    // Still the single box of the first failure.
    EXPECT_EQ(Dialogs.Boxes().size(), 1);
}

TEST_F(MainMenuWindowsTest, OpeningRulesByItem)
{
    for (const char* className : {"TfrmSubSysSetPoint", "TfrmFileManager", "TfrmFilePlugin", "TfrmTags",
                                  "TfrmMassUpdate", "TfrmDeviceList"})
        registerFactory(className);

    // Item, clicked twice with another window between: how many were made,
    // and whether its window is in front at the end.
    struct Row
    {
        const char* Item;
        const char* ClassName;
        int Made;
        bool InFrontAtEnd;
    };
    const Row rows[] = {
        {"mnuSetPoint", "TfrmSubSysSetPoint", 1, false},   // only while none exists, never brought forward
        {"mnuUpdateUserware", "TfrmMassUpdate", 1, false},  // only while none is open
        {"mnuFileManager", "TfrmFileManager", 2, true},     // a new one every time
        {"dxBarButtonFilePlugin", "TfrmFilePlugin", 2, true},
        {"mnuTagsCalc", "TfrmTags", 1, true},  // single
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Item);
        Model.Click(row.Item);
        // Puts another window in front, so the second click on the row's item shows whether it
        // comes forward, is made anew or does nothing.
        Model.Click("mnuDeviceList");
        Model.Click(row.Item);
        EXPECT_EQ(made(row.ClassName), row.Made);
        // The device list keeps its class name as title, so any other title in front means that
        // the row's window is there. For mnuSetPoint the second click makes nothing and raises
        // nothing, so the device list stays in front and the result is false.
        EXPECT_EQ(Area->currentSubWindow()->widget()->windowTitle() != "TfrmDeviceList", row.InFrontAtEnd);
    }
    // The device list was clicked once in each of the five rows and still was made only once.
    EXPECT_EQ(made("TfrmDeviceList"), 1);
    // subWindowList() returns a list by value, so closing children does not disturb the loop. The
    // area has to be empty for the tag list checks, as the rows left a TfrmTags window open.
    for (QMdiSubWindow* window : Area->subWindowList())
        closeChild(window);

    // The two modes of the tag list are two windows.
    Openings.clear();
    Model.Click("mnuTags");
    Model.Click("mnuTagsCalc");
    Model.Click("mnuTags");
    // The third click finds the window with argument "0" again. If windows were matched by class
    // alone, there would be one opening instead of two.
    ASSERT_EQ(Openings.size(), 2);
    EXPECT_EQ(Openings[0].Argument, "0");
    EXPECT_EQ(Openings[1].Argument, "1");
}

TEST_F(MainMenuWindowsTest, OpenersGetTheirArgumentsAndCaptions)
{
    for (const char* opener : {"OpenFileViewer", "ShowControllerJournal", "ShowServiceSettingsForm"})
        registerFactory(opener);
    // Each expected text is the caption, a space and the argument: "Журнал GPRS 13" stands for the
    // caption "Журнал GPRS" with the argument "13".
    const std::pair<const char*, QString> rows[] = {
        {"dxBarButton2", "Журнал GSM модуля /tmp/mdm_0.log"},
        {"mnuRegPppdLog", "Журнал регистрации в сети GSM /tmp/pppd.log"},
        {"mnuRegPlcTable", "Маршрутная таблица PLC Prime /tmp/plcmdm_0.xml"},
        {"mnuTimeSynchro", "Параметры ведения времени srvtimesynchro"},
        {"mnuBD", "Параметры архивов agcutter"},
        {"mnuLogOnOff", "Пропадания и включения питания 10"},
        {"mnuLogCorrectDateTime", "Изменение даты и времени 11"},
        {"mnuDSState", "Состояние дискретных сигналов 12"},
        {"mnuLogGPRS", "Журнал GPRS 13"},
        {"mnuGPRSState", "Состояние GPRS-соединения 14"},
        {"mnuVersionDevice", "Версия контроллера 15"},
        {"mnuTimeCorrect", "Корректировка времени 17"},
        {"mnuSerialNumber", "Серийный номер 18"},
        {"mnuVersionMetrology", "Версия метрологической части 19"},
        {"mnuVersionModules", "Версия модулей 20"},
    };
    for (const auto& [item, expected] : rows) {
        // Emptied for each row, so the size check proves that this click called exactly one
        // factory once.
        Openings.clear();
        Model.Click(item);
        ASSERT_EQ(Openings.size(), 1) << item;
        EXPECT_EQ(Openings[0].Caption + " " + Openings[0].Argument, expected);
        EXPECT_TRUE(Openings[0].Busy) << item;
    }
}

TEST_F(MainMenuWindowsTest, JournalsReadTheDescriptorFirstExceptTheControllerVersion)
{
    TScopedV730Model modelClasses;
    TTempHome home;
    FakeController controller;
    controller.PutFile("/usr/moravel/primary.ini",
                       Encode1251(u"[Main]\r\nSoftwareType=VX730\r\n[Path]\r\nStorage=/usr/moravel/store\r\n"
                                  "[Version]\r\nVersion=2.0.2.4\r\n"));
    // Declared after the controller, so the guard leaves scope before the object that the global
    // points at.
    TScopedGlobal<IMainFormProtocol*> protocol(MainFormProtocol, &controller);
    const auto runWithNewConfig = [&](const char* item) {
        // A fresh configuration for each click has no descriptor loaded yet. Reusing one would
        // hide later reads, since a descriptor is read once per configuration.
        TV730Config root;
        TScopedGlobal<TV730Config*> config(CurrentConfig, &root);
        const int before = controller.CallCount(FakeController::Op::GetFile);
        Model.Click(item);
        // The controller counts over the whole test, so the difference gives the reads caused by
        // this click alone.
        return controller.CallCount(FakeController::Op::GetFile) - before;
    };
    // A value no read count can take, so it shows whether the factory was called at all.
    int readsSeenByFactory = -1;
    Registry.RegisterWindowFactory("ShowControllerJournal", [&](const TWindowRequest&) -> QWidget* {
        readsSeenByFactory = controller.CallCount(FakeController::Op::GetFile);
        // Only the moment of the call matters here, so no window is made.
        return nullptr;
    });
    EXPECT_EQ(runWithNewConfig("mnuLogOnOff"), 1);
    EXPECT_EQ(readsSeenByFactory, 1) << "read before the window opens";
    // (mnuGPRSState reads it too, but for the hardware-class check of its
    // tag, as mnuLogGPRS does.)
    for (const char* item : {"mnuVersionDevice", "mnuDSState", "mnuTimeCorrect", "mnuSerialNumber"})
        EXPECT_EQ(runWithNewConfig(item), 0) << item;

    // Fails the next file read, which is the descriptor read that mnuVersionModules does before
    // opening its window.
    controller.FailNext(FakeController::Op::GetFile, EVX730Excetion("Ошибка чтения файла primary.ini"));
    readsSeenByFactory = -1;
    runWithNewConfig("mnuVersionModules");
    EXPECT_FALSE(Busy);
    EXPECT_EQ(readsSeenByFactory, -1) << "no window without the descriptor";
    ASSERT_EQ(Dialogs.Boxes().size(), 1);
    // Checks only that the box contains the cause, which leaves room for other text around it.
    EXPECT_TRUE(Dialogs.Boxes()[0].Text.contains("Ошибка чтения файла primary.ini"))
        << Dialogs.Boxes()[0].Text.toStdString();
}

TEST_F(MainMenuWindowsTest, AFactoryThatTitlesItsWindowsItselfGetsTheCaptionOnlyInTheRequest)
{
    Registry.RegisterWindowFactory(
        "OpenFileViewer",
        [this](const TWindowRequest& request) -> QWidget* {
            Openings << TOpening {"OpenFileViewer", request.Caption, request.Argument, Busy, true};
            auto* window = new QWidget;
            window->setWindowTitle(request.Caption + " - Просмотр");
            return window;
        },
        true);
    Model.Click("dxBarButton2");
    ASSERT_EQ(Openings.size(), 1);
    EXPECT_EQ(Openings[0].Argument, "/tmp/mdm_0.log");
    EXPECT_EQ(frontTitle(), "Журнал GSM модуля - Просмотр");

    // Registering the name again replaces both the factory and its titling rule, so the caption
    // overwrites the title the new factory sets.
    registerFactory("OpenFileViewer");
    Model.Click("dxBarButton2");
    EXPECT_EQ(frontTitle(), "Журнал GSM модуля") << "registered again without the rule";
}

// The area sizes a new frame from its window's size hint; a window that
// chose its own size in its constructor opens at that size.
TEST_F(MainMenuWindowsTest, AWindowThatSizedItselfOpensAtItsSize)
{
    // Gives the area a real size; the cases below depend on 1000 x 700 fitting into it and 3000 x
    // 2000 being too large.
    Window.resize(1200, 900);
    Window.show();
    for (const bool sized : {true, false}) {
        SCOPED_TRACE(sized ? "sized" : "left to its hint");
        const QString className = sized ? "TfrmSized" : "TfrmHinted";
        Registry.RegisterWindowFactory(className, [sized](const TWindowRequest&) -> QWidget* {
            auto* window = new QWidget;
            // A minimum size alone does not count as a chosen size, so the second pass must not
            // open at 640 x 300.
            window->setMinimumSize(120, 80);
            if (sized)
                window->resize(640, 300);
            return window;
        });
        QWidget* window = Registry.Open(className, TWindowOpening::Single);
        ASSERT_NE(window, nullptr);
        if (sized)
            EXPECT_EQ(window->size(), QSize(640, 300));
        else
            EXPECT_NE(window->size(), QSize(640, 300));
    }

    // Placed lower right of the others, a large window is moved back to show
    // whole, and one larger than the area gets the area's size.
    for (const QSize size : {QSize(1000, 700), QSize(3000, 2000)}) {
        // A class name for each size, such as "TfrmLarge1000", makes Single open a new window
        // rather than bring back the previous one.
        const QString className = QStringLiteral("TfrmLarge%1").arg(size.width());
        Registry.RegisterWindowFactory(className, [size](const TWindowRequest&) -> QWidget* {
            auto* window = new QWidget;
            window->resize(size);
            return window;
        });
        Registry.Open(className, TWindowOpening::Single);
        QMdiSubWindow* frame = Area->currentSubWindow();
        ASSERT_NE(frame, nullptr);
        // Compares the whole frame with its title bar and borders, not just the inner widget,
        // against the visible part of the area.
        EXPECT_TRUE(Area->viewport()->rect().contains(frame->geometry())) << size.width();
    }
}
