// The schedule list opened from the main menu as the program registers it,
// and the schedule editor run as the dialog the list opens.

#include "FormTimePlanEditor.h"
#include "FormTimePlanList.h"
#include "MainMenuModel.h"
#include "MainMenuWindows.h"
#include "ScriptedDialogPresenter.h"
#include "TimePlanFixture.h"
#include "TimePlanListModel.h"
#include "WindowRegistry.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStackedWidget>
#include <QKeyEvent>
#include <QToolBox>
#include <QTreeView>

namespace {

// Runs the schedule list and its editor as a user would: the list opens through the menu, registry
// and MDI area, and the editor runs as a dialog inside the list's actions. Answers for dialogs and
// message boxes are queued in Dialogs before the action that needs them, because that action does
// not return until they are used. Edits stay in the list model, with new or changed rows in bold,
// until Write sends them to the fake controller, where the tests read the files back.
class TimePlanMenuTest : public TimePlanFixture
{
protected:
    TimePlanMenuTest()
    {
        Window.setCentralWidget(Area);
        Model.SetOwner(&Window);
        Registry.SetOnFactoriesChanged([this] { BindWindowCommands(Model, Registry, Busy); });
        Registry.RegisterWindowFactory("TfrmTimePlanList", [](const TWindowRequest&) { return OpenTimePlanList(); });
        Window.show();
    }
    ~TimePlanMenuTest() override { Area->closeAllSubWindows(); }

    // Goes through the menu item, so a second call also tests that the same window comes back.
    // Gives null when nothing is open or the current window is of another class.
    TfrmTimePlanList* open()
    {
        Model.Click("mnuTimePlan");
        return Area->currentSubWindow() ? dynamic_cast<TfrmTimePlanList*>(Area->currentSubWindow()->widget())
                                        : nullptr;
    }
    // Ids in row order, so that comparing the list checks both content and order.
    static QStringList ids(TfrmTimePlanList& window)
    {
        QStringList result;
        for (int i = 0; i < window.List().RowCount(); ++i)
            result.append(window.List().Row(i).Id);
        return result;
    }
    // Gives -1 for an id that is not in the list.
    static int rowOf(TfrmTimePlanList& window, const QString& id) { return int(ids(window).indexOf(id)); }

    TScriptedDialogPresenter Dialogs;
    QMainWindow Window;
    QMdiArea* Area = new QMdiArea;
    TMainMenuModel Model;
    TWindowRegistry Registry{Window, *Area};
    bool Busy = false;
};

// Types into the dialog's widgets as a user would and presses OK.
int typeNewPlan(QDialog& dialog, const QString& name)
{
    auto& editor = dynamic_cast<TfrmTimePlanEditor&>(dialog);
    EXPECT_EQ(editor.InfoLine()->text(), " Настройки");
    // A new schedule has no name yet, so it cannot be accepted; OK becomes available once the name
    // has been entered.
    EXPECT_FALSE(editor.OkButton()->isEnabled());
    QLineEdit* nameRow = editor.findChild<QLineEdit*>("RowName");
    nameRow->setFocus();
    // Typed key by key (QTest types only Latin keys).
    for (QChar c : name) {
        // The character travels in the event's text; key code 0 is enough for a line edit to
        // insert it.
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(nameRow, &key);
    }
    // Return commits the typed name, which then shows in the window title.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(nameRow, &enter);
    EXPECT_EQ(editor.windowTitle(), name);
    EXPECT_TRUE(editor.OkButton()->isEnabled());
    editor.ClickGeneralItem(3);
    EXPECT_EQ(editor.Pages()->currentWidget()->objectName(), "tsEdTimeIntervals");
    editor.Action("BtnInsertRecord")->trigger();
    QTreeView* intervals = editor.IntervalList();
    EXPECT_EQ(intervals->model()->rowCount(), 1);
    // The end cell is open for editing; the value goes in next.
    intervals->model()->setData(intervals->model()->index(0, 2), "7");
    // The result list must follow the interval just entered, before OK is pressed.
    EXPECT_EQ(editor.ResultList()->model()->rowCount(), 1);
    editor.OkButton()->click();
    return dialog.result();
}

} // namespace

TEST_F(TimePlanMenuTest, TheMenuItemOpensTheListOfTheControllersSchedules)
{
    TfrmTimePlanList* window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Расписания");
    EXPECT_EQ(ids(*window), QStringList({"1", "summer", "3"}));
    EXPECT_EQ(window->Grid()->currentIndex().row(), 0);
    EXPECT_TRUE(window->Grid()->isColumnHidden(TTimePlanList::NewColumn));
    EXPECT_EQ(window->findChild<QLabel*>("pnlDevName")->text(), "Подстанция - УСПД");
    EXPECT_EQ(open(), window) << "a single instance";
    EXPECT_EQ(Area->subWindowList().size(), 1);
}

TEST_F(TimePlanMenuTest, AddEditDeleteAndWriteReachTheController)
{
    TfrmTimePlanList* window = open();
    ASSERT_NE(window, nullptr);

    Dialogs.AnswerNextDialog([](QDialog& dialog) { return typeNewPlan(dialog, "Ночь"); });
    window->Action("BtnNew")->trigger();
    // The id is proposed by transliterating the name: "Ночь" becomes "Noch'", the soft sign
    // turning into an apostrophe. The new row goes to the end and takes the focus.
    ASSERT_EQ(ids(*window), QStringList({"1", "summer", "3", "Noch'"}));
    EXPECT_EQ(window->FocusedRow(), 3);
    // Bold marks a row whose changes have not been written yet.
    EXPECT_TRUE(window->Model().index(3, 1).data(Qt::FontRole).value<QFont>().bold());
    // The file name proposed from the name, changed in a second edit.
    Dialogs.AnswerNextDialog([](QDialog& dialog) {
        auto& editor = dynamic_cast<TfrmTimePlanEditor&>(dialog);
        EXPECT_EQ(editor.findChild<QLineEdit*>("RowFileName")->text(), "Noch'");
        editor.Editor().EditFileName("night");
        editor.OkButton()->click();
        return dialog.result();
    });
    // Edits the focused row, still the new schedule at row 3, so the renamed id is looked for
    // there.
    window->EditPlan();
    EXPECT_EQ(window->List().Row(3).Id, "night");

    // Editing the month schedule: a month plan from the group bar.
    window->FocusRow(rowOf(*window, "summer"));
    Dialogs.AnswerNextDialog([](QDialog& dialog) {
        auto& editor = dynamic_cast<TfrmTimePlanEditor&>(dialog);
        EXPECT_EQ(editor.GroupBar()->count(), 2) << "a month schedule has no calendar";
        editor.ClickMonth(6);
        EXPECT_EQ(editor.InfoLine()->text(), " Любой день Июня");
        // Unlike the new schedule, no record is inserted: the edit relies on June already showing
        // a row 0, and changes its value cell alone.
        editor.IntervalList()->model()->setData(editor.IntervalList()->model()->index(0, 2), "4");
        editor.OkButton()->click();
        return dialog.result();
    });
    // This box appears while the editor handles OK, so its answer must be queued before EditPlan
    // as well.
    Dialogs.AnswerNextBox(IDYES); // the other months are not covered: apply anyway
    window->EditPlan();
    ASSERT_EQ(Dialogs.Boxes().size(), 1);
    EXPECT_EQ(Dialogs.Boxes()[0].Text, "Расписание содержит ошибки!\r\n\r\nПрименить с ошибками?");

    window->FocusRow(rowOf(*window, "1"));
    // Deleting asks for confirmation first; "1" then leaves the list while the other three keep
    // their order.
    Dialogs.AnswerNextBox(IDYES);
    window->Action("BtnDeleteRecord")->trigger();
    EXPECT_EQ(ids(*window), QStringList({"summer", "3", "night"}));

    // Up to here the edits live in the window; this sends them to the controller.
    window->Write();
    const TV730IniFile list = controllerIni(kList);
    QStringList sections = list.ReadSections();
    // Sorted so that the comparison does not depend on the order of sections in the file.
    sections.sort();
    // The deleted "1" has no section left, and the new schedule is stored under "night", not under
    // the id first proposed.
    EXPECT_EQ(sections,
              QStringList({"/timeplan/list", "/timeplan/list/3", "/timeplan/list/night", "/timeplan/list/summer"}));
    EXPECT_EQ(list.ReadString("/timeplan/list/night", "description", ""), "Ночь");
    // The month goes into the section name: June is plan/6/0, and the 4 typed in the editor ends
    // the record.
    EXPECT_EQ(controllerText("/usr/moravel/cfg/timeplan/summer.ini"),
              "[/timeplan/cfg/summer/plan/6/0]\r\n1=.000000.000000.4\r\n\r\n[/timeplan/cfg/summer]\r\nguideprefix=\r\n\r\n");
    EXPECT_TRUE(controllerText("/usr/moravel/cfg/timeplan/night.ini").startsWith(
        "[/timeplan/cfg/night/plan/0/0]\r\n1=.000000.000000.7\r\n"));
    // Once written, the row is no longer bold.
    EXPECT_FALSE(window->Model().index(2, 1).data(Qt::FontRole).value<QFont>().bold());
}

TEST_F(TimePlanMenuTest, AFailedSaveOnClosingShowsItsErrorAndKeepsTheBoldRows)
{
    // Only a local configuration asks before its window closes.
    LocalConfigMode = true;
    TfrmTimePlanList* window = open();
    ASSERT_NE(window, nullptr);
    // Gives the window an unsaved change, without which there would be nothing to ask about on
    // closing.
    window->List().Rename(0, "Тарифы 2");
    controller.FailNext(FakeController::Op::SendFile, EVX730Excetion("нет связи"), 10);
    // Answers the question about saving; the save then fails, and the error comes as a second box.
    Dialogs.AnswerNextBox(IDYES);
    Area->currentSubWindow()->close();
    ASSERT_EQ(Dialogs.Boxes().size(), 2);
    EXPECT_EQ(Dialogs.Boxes()[0].Text, "Записать сделанные изменения?");
    EXPECT_EQ(Dialogs.Boxes()[1].Text, "Не удалось записать изменения");
    EXPECT_EQ(Area->subWindowList().size(), 1) << "the window stays";
    // The bold row shows that the failed save did not mark the change as written, so it can be
    // tried again.
    EXPECT_TRUE(window->Model().index(0, 1).data(Qt::FontRole).value<QFont>().bold());

    // No: closes without writing.
    Dialogs.AnswerNextBox(IDNO);
    Area->currentSubWindow()->close();
    // The closed window is deleted by a posted event, which must be delivered before the registry
    // is asked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Registry.Instance("TfrmTimePlanList"), nullptr);
}

TEST_F(TimePlanMenuTest, TheEditorNavigatesByGroupCalendarAndFindings)
{
    TfrmTimePlanList* window = open();
    ASSERT_NE(window, nullptr);
    Dialogs.AnswerNextDialog([](QDialog& dialog) {
        auto& editor = dynamic_cast<TfrmTimePlanEditor&>(dialog);
        EXPECT_EQ(editor.GroupBar()->count(), 3);
        // The page must be in a leap year for 29 February to be a real date; 2024 is one, so the
        // day can be selected there.
        editor.Calendar()->setCurrentPage(2024, 3);
        editor.ClickFeb29();
        EXPECT_EQ(editor.Calendar()->selectedDate(), QDate(2024, 2, 29));
        EXPECT_EQ(editor.InfoLine()->text(), " 29 февраля");
        editor.ClickCalendar(QDate(2024, 3, 5));
        EXPECT_EQ(editor.InfoLine()->text(), " 5 марта");
        // The year plan covers every day: the check finds nothing.
        editor.ClickGeneralItem(2);
        EXPECT_EQ(editor.Pages()->currentWidget()->objectName(), "tsEdCheckCalendar");
        EXPECT_EQ(editor.CheckList()->count(), 1);
        EXPECT_EQ(editor.CheckList()->item(0)->text(), "Ок! Календарь полностью заполнен, проблемных дат нет.");
        // A gap on 5 March, found and opened from the list.
        editor.ClickCalendar(QDate(2024, 3, 5));
        editor.Action("BtnInsertRecord")->trigger();
        // Starting at 01:00, the new record leaves 00:00 to 01:00 on 5 March without a value of
        // its own. The check still reports a single line, as the general plan fills that hour.
        editor.IntervalList()->model()->setData(editor.IntervalList()->model()->index(0, 1), QTime(1, 0));
        editor.IntervalList()->model()->setData(editor.IntervalList()->model()->index(0, 2), "3");
        editor.ClickGeneralItem(0);
        editor.Action("ToolButton1")->trigger();
        EXPECT_EQ(editor.CheckList()->count(), 1) << "no gap: 0/0 covers the rest of the day";
        // The group bar shrinks with the type: three groups for a year schedule, two for a month
        // one, and one here.
        editor.Editor().ChooseType("2");
        EXPECT_EQ(editor.GroupBar()->count(), 1);
        // Rejecting with changes made raises the confirmation box, answered by the IDYES queued
        // below before EditPlan starts the dialog.
        editor.reject();
        return dialog.result();
    });
    Dialogs.AnswerNextBox(IDYES); // close without saving
    window->EditPlan();
    // The discarded edits must leave no mark on the row in the list.
    EXPECT_FALSE(window->List().Row(0).IsNew);
    ASSERT_EQ(Dialogs.Boxes().size(), 1);
    EXPECT_EQ(Dialogs.Boxes()[0].Text, "Закрыть редактор без сохранения изменений?\r\n\r\nУверены?");
}
