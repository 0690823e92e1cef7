/*
 * Drives the data view window, which lists a controller's signals in a tree with their current
 * values, beside an archive pane for a chosen period. The fixture supplies the controller and its
 * signals; the tests work the real widgets and compare what the window, its presenter and the tree
 * model then report. One test adds a local IEC 104 slave, whose values reach the tree through the
 * event loop and therefore have to be waited for. Others follow the command menu to the file sent
 * to the controller, the closing rule, a failed start and the sorting. Globals are set through
 * scoped guards before the window is built.
 */
#include "DataViewFixture.h"

#include "FormDataView.h"
#include "FrameArchView.h"
#include "FixedColumnsTreeView.h"
#include "FrameTagsUnit.h"
#include "HeaderPanel.h"
#include "IEC104Master.h"
#include "Iec104Slave.h"
#include "Iec104SlaveElements.h"
#include "TagTreeModel.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

class FormDataViewTest : public DataViewFixture
{
protected:
    // Finds the tree cell of a signal by its full name. A missing signal, or one without a node,
    // fails the test and gives an invalid index, whose data reads as empty, so the caller's
    // comparison fails too instead of crashing.
    QModelIndex Index(TfrmDataView& window, const QString& name, int column)
    {
        TWQTagInfo* record = window.Logic().Tags().FindByName(name);
        EXPECT_TRUE(record && record->Node) << name.toStdString();
        return record && record->Node ? window.Tree()->Model()->IndexOf(record->Node, column) : QModelIndex();
    }
    bool Bold(const QModelIndex& index) { return index.data(Qt::FontRole).value<QFont>().bold(); }
};

} // namespace

TEST_F(FormDataViewTest, OpensWithTheCurrentValuesAndAsksForAPeriodOnTheFirstArchiveChoice)
{
    const TScopedGlobal<bool> extended(ExclusiveMode, true);
    TfrmDataView window(env.Root);
    ASSERT_TRUE(window.Started());
    window.resize(1000, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Checks the model's consistency on its signals for the rest of the test and aborts at the
    // first breach.
    QAbstractItemModelTester tester(window.Tree()->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    TDataViewPresenter& logic = window.Logic();

    EXPECT_EQ(window.windowTitle(), "Просмотр данных");
    EXPECT_EQ(window.pnlTop->pnlDevName()->text(), "КП-1 - Контроллер");
    EXPECT_EQ(window.pnlTop->pnlUpdateTime()->text(), "16.12.2026 12:00:00");
    // The value is shown with a decimal comma, and the time beside it is the signal's own, two
    // hours older than the update time in the header.
    EXPECT_EQ(Index(window, "dev$3\\f\\AI", logic.colValue).data().toString(), "12,5");
    EXPECT_EQ(Index(window, "dev$3\\f\\AI", logic.colTime).data().toString(), "16.12.2026 10:00:00");
    EXPECT_EQ(window.Tree()->Model()->headerData(logic.colValue, Qt::Horizontal).toString(), "Значение");
    QTreeView* tree = window.Tree()->tlTags();
    EXPECT_FALSE(tree->isColumnHidden(logic.colValue));
    for (const int hidden : {logic.colIecAddress, logic.colIecStatus, logic.colSwitching, logic.colChanged,
                             logic.colCategory})
        EXPECT_TRUE(tree->isColumnHidden(hidden)) << hidden;
    // Not over TCP/IP: no protocol choice.
    EXPECT_FALSE(window.pnlProtocol->isVisible());
    EXPECT_FALSE(window.cmbPeriod->isVisible());
    EXPECT_FALSE(window.Archive()->isVisible());

    // Entry 1 is the archive mode. The value column gives way to the archive pane, and the period
    // panel opens with the current day filled in.
    window.cmbMode->setCurrentIndex(1);
    EXPECT_TRUE(window.pnlPeriod->isVisible());
    EXPECT_TRUE(window.cmbPeriod->isVisible());
    EXPECT_TRUE(window.pnlRight->isVisible());
    EXPECT_TRUE(window.Archive()->isVisible());
    EXPECT_TRUE(tree->isColumnHidden(logic.colValue));
    EXPECT_EQ(window.cmbPeriod->text(), "16.12.2026 00:00:00 - 17.12.2026 00:00:00");
    EXPECT_EQ(window.deFrom->selectedDate(), QDate(2026, 12, 16));
    // Choosing the mode loads nothing: no archive was requested, and the pane's end day stays 0
    // until a period is applied.
    EXPECT_EQ(env.Controller.CallCount(FakeController::Op::GetArchive), 0);
    EXPECT_EQ(window.Archive()->Data().EndDay().Value(), 0);

    window.deFrom->setSelectedDate(QDate(2026, 12, 14));
    window.teFrom->setTime(QTime(8, 30));
    QTest::mouseClick(window.btnPeriodApply, Qt::LeftButton);
    EXPECT_FALSE(window.pnlPeriod->isVisible());
    EXPECT_EQ(window.cmbPeriod->text(), "14.12.2026 08:30:00 - 17.12.2026 00:00:00");
    // The period keeps its 08:30 start in the text, but the archive works in whole days and begins
    // at midnight of the 14th.
    EXPECT_EQ(window.Archive()->Data().FirstDay().Value(), TDateTime::FromDate(2026, 12, 14)->Value());

    // Ctrl+Enter gives the archive the whole window and back.
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(window.btnHideTree->isChecked());
    EXPECT_FALSE(window.Tree()->isVisible());
    // The key and the button share one checked state, so a click undoes what Ctrl+Enter did.
    QTest::mouseClick(window.btnHideTree, Qt::LeftButton);
    EXPECT_TRUE(window.Tree()->isVisible());

    window.cmbMode->setCurrentIndex(0);
    EXPECT_FALSE(window.Archive()->isVisible());
    EXPECT_FALSE(tree->isColumnHidden(logic.colValue));

    const QString book = env.Home.Path() + "values.xlsx";
    EXPECT_TRUE(window.ExportToXlsx(book));
    QFile exported(book);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    // An .xlsx file is a zip package, and these are the first two bytes of one.
    EXPECT_EQ(exported.read(2), QByteArray("PK"));
}

TEST_F(FormDataViewTest, TheExportConnectsAndChangedValuesAreBoldUntilTheReset)
{
    using namespace Iec104Elements;
    const TScopedGlobal<bool> extended(ExclusiveMode, true);
    // Declared before the window and so destroyed after it: the window's connection never outlives
    // its slave. The points are added before the window can connect.
    TIec104Slave slave(kStation);
    slave.AddPoint({102, 13, ShortFloat(4.5f)});
    slave.AddPoint({101, 1, Siq(true)});
    // Has to be set before the window is built. With the fixture's own setting the protocol panel
    // stayed hidden in the test above; with 2 it is shown.
    env.Controller.AccessInterface = 2;
    // The slave picks its own port, and the window has to be told of it before it connects.
    SetSlavePort(slave.Port());
    TfrmDataView window(env.Root);
    ASSERT_TRUE(window.Started());
    window.show();
    TDataViewPresenter& logic = window.Logic();
    EXPECT_TRUE(window.pnlProtocol->isVisible());
    ASSERT_EQ(window.cmbProtocol->count(), 2);
    EXPECT_EQ(window.cmbProtocol->itemText(0), "только основной");

    // Entry 1 adds the IEC 104 export to the main protocol, starts the connection and brings up
    // the status column.
    window.cmbProtocol->setCurrentIndex(1);
    EXPECT_FALSE(window.Tree()->tlTags()->isColumnHidden(logic.colIecStatus));
    const QModelIndex value = Index(window, "dev$3\\f\\AI", logic.colValue);
    // No device type of the fixture declares the signal: the reconciliation
    // marks it for removal, and the tree greys such signals whatever the view
    // says.
    logic.Tags().FindByName("dev$3\\f\\AI")->RemovalMark = 0;
    // The fixture's own value for this signal is 12,5, so 4,5 can only have come from the slave.
    // The wait runs the event loop, on which the exchange depends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return value.data().toString() == "4,5"; }, 5000));
    EXPECT_EQ(window.lblProtocol->styleSheet(), "color: green");
    EXPECT_EQ(value.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::darkGreen));
    EXPECT_EQ(Index(window, "dev$3\\f\\AI", logic.colIecStatus).data().toString(), "ОК");
    // Has to be read right after the value arrives, as the mark is temporary: the timer that
    // clears it runs in the event loop of the next wait and is stopped once nothing is marked.
    EXPECT_TRUE(Bold(value));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Bold(value); }, 3000));
    EXPECT_FALSE(logic.ChangedTimerActive());

    // The menu of a DO signal offers both commands, the shown one ticked.
    TWQTagInfo* dout = logic.Tags().FindByName("dev$3\\x\\DO");
    // The menu is made up for the focused signal, so the focus has to be set before the popup
    // handler runs.
    window.Tree()->FocusNode(dout->Node);
    window.TagMenuPopup();
    EXPECT_TRUE(window.mnuTu0->isVisible() && window.mnuTu1->isVisible() && window.mnuTuSeparator->isVisible());
    EXPECT_FALSE(window.mnuAnalogTu->isVisible());
    EXPECT_EQ(window.mnuTu1->text(), "Установить значение ТУ в 1");
    EXPECT_TRUE(window.mnuTu1->isChecked());
    EXPECT_FALSE(window.mnuTu0->isChecked());

    window.cmbProtocol->setCurrentIndex(0);
    // Going back to the main protocol stops the master at once, with no wait, and the label colour
    // and the status column return with it.
    EXPECT_FALSE(logic.Master()->Active());
    EXPECT_EQ(window.lblProtocol->styleSheet(), "color: black");
    EXPECT_TRUE(window.Tree()->tlTags()->isColumnHidden(logic.colIecStatus));
}

TEST_F(FormDataViewTest, TheAnalogCommandAsksItsValueInTheEditDialog)
{
    const TScopedGlobal<bool> extended(ExclusiveMode, true);
    TfrmDataView window(env.Root);
    ASSERT_TRUE(window.Started());
    TWQTagInfo* ao = window.Logic().Tags().FindByName("dev$3\\appar\\p\\AO");
    // An AO signal swaps the menu: the analog command appears and the two fixed commands go.
    window.Tree()->FocusNode(ao->Node);
    window.TagMenuPopup();
    ASSERT_TRUE(window.mnuAnalogTu->isVisible());
    EXPECT_FALSE(window.mnuTu0->isVisible());

    // The answer is queued before the command is triggered, because the dialog runs inside
    // trigger().
    env.Boxes.AnswerNextDialog([](QDialog& dialog) {
        auto* edit = dynamic_cast<TfrmEditProperty*>(&dialog);
        EXPECT_NE(edit, nullptr);
        if (!edit)
            return int(QDialog::Rejected);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), "Установить значение аналогового ТУ");
        EXPECT_FALSE(edit->LabelInfo->isVisible());
        EXPECT_FALSE(edit->LabelInfoBottom->isVisible());
        EXPECT_EQ(edit->RzEdit1->text(), "0");
        edit->RzEdit1->setText("abc");
        // Ctrl+Z brings back the value the dialog opened with, here 0.
        QTest::keyClick(edit->RzEdit1, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(edit->RzEdit1->text(), "0");
        edit->RzEdit1->setText("7,25");
        // Return with Shift held does not close the dialog; plain Return does, and the dialog's
        // own result then goes back to the caller.
        QTest::keyClick(edit->RzEdit1, Qt::Key_Return, Qt::ShiftModifier);
        EXPECT_TRUE(dialog.isVisible());
        QTest::keyClick(edit->RzEdit1, Qt::Key_Return);
        EXPECT_EQ(edit->GetValue(), "7,25");
        return dialog.result();
    });
    window.mnuAnalogTu->trigger();
    // The file name is the signal's name with its backslashes turned into dashes. Inside, the last
    // part AO becomes CMD, and the comma of the typed 7,25 becomes a point.
    EXPECT_EQ(env.Controller.FileBytes("/tmp/file_tag/dev$3-appar-p-AO.ini"),
              QByteArray("[cmd]\r\ntagname=dev$3\\appar\\p\\CMD\r\nvalue0=7.25\r\nvalue1=98\r\n;END\r\n"));
    ASSERT_EQ(env.Boxes.Boxes().size(), 1);
    EXPECT_TRUE(env.Boxes.Boxes()[0].Text.startsWith("Команда управления передана."));
}

TEST_F(FormDataViewTest, TheWindowStaysWhileAControllerOperationRuns)
{
    TfrmDataView window(env.Root);
    window.show();
    // The window asks the main form each time it is closed, so clearing the flag is enough to let
    // the second attempt through.
    env.MainForm.OperationRunning = true;
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    env.MainForm.OperationRunning = false;
    EXPECT_TRUE(window.close());
}

TEST_F(FormDataViewTest, ASignalListThatCannotLoadGivesNoWindow)
{
    // With no current configuration there is no signal list to load; the factory then returns null
    // and no half-built window.
    const TScopedGlobal<TV730Config*> none(CurrentConfig, nullptr);
    EXPECT_EQ(CreateDataViewWindow(), nullptr);
}

TEST_F(FormDataViewTest, ACaptionClickSortsTheSignalsAndTheFocusStaysOnItsSignal)
{
    TfrmDataView window(env.Root);
    ASSERT_TRUE(window.Started());
    window.resize(1000, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QAbstractItemModelTester tester(window.Tree()->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    TDataViewPresenter& logic = window.Logic();
    auto* tree = qobject_cast<TFixedColumnsTreeView*>(window.Tree()->tlTags());
    ASSERT_TRUE(tree);
    EXPECT_TRUE(tree->GridLines());
    EXPECT_FALSE(tree->TreeLines());

    const QModelIndex sent = Index(window, "dev$3\\x\\DO", 0);
    const QModelIndex kept = Index(window, "dev$3\\z\\DDO", 0);
    // Sorting orders siblings, so the two signals must share a parent for their order to mean
    // anything.
    ASSERT_EQ(sent.parent(), kept.parent());
    const QModelIndex group = sent.parent();
    // Reads the order from the model's rows afresh at each call. It relies on the group keeping
    // its own row, since a QModelIndex does not follow moved rows.
    const auto names = [&] {
        QStringList texts;
        for (int row = 0; row < window.Tree()->Model()->rowCount(group); ++row)
            texts << window.Tree()->Model()->NodeOf(window.Tree()->Model()->index(row, 0, group))->Record->FullName;
        return texts;
    };
    const QStringList built = names();
    ASSERT_EQ(built, QStringList({"dev$3\\x\\DO", "dev$3\\z\\DDO"}));
    // The focus goes to the second signal, whose row changes with the sorting, so a focus tied to
    // the row number would be noticed.
    window.Tree()->FocusNode(window.Tree()->Model()->NodeOf(kept));

    QHeaderView* header = tree->header();
    // Clicks the middle of the caption, away from the section edges where a press would start a
    // resize. The position is taken in viewport coordinates and so allows for scrolling, and the
    // click goes to the viewport, which receives the header's mouse events.
    const auto clickCaption = [&] {
        const int x = header->sectionViewportPosition(logic.colValue) + header->sectionSize(logic.colValue) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    };
    // The signal with a value sorts before the one without, then after it.
    clickCaption();
    // The first sort leaves the two names in the order they were built in, so only the sort column
    // shows that the click had an effect.
    EXPECT_EQ(window.Tree()->Model()->SortColumn(), logic.colValue);
    EXPECT_EQ(names(), built);
    clickCaption();
    EXPECT_EQ(names(), QStringList({"dev$3\\z\\DDO", "dev$3\\x\\DO"}));
    EXPECT_EQ(window.Tree()->FocusedNode()->Record->FullName, "dev$3\\z\\DDO");
    // A refresh keeps the order.
    window.Refresh();
    // Lets work queued by the refresh run, so the order is compared after it has settled.
    QCoreApplication::processEvents();
    EXPECT_EQ(names(), QStringList({"dev$3\\z\\DDO", "dev$3\\x\\DO"}));
    // The third click ends the cycle: the sort column is -1, the built order returns, and the
    // focus is still on the same signal.
    clickCaption();
    EXPECT_EQ(window.Tree()->Model()->SortColumn(), -1);
    EXPECT_EQ(names(), built);
    EXPECT_EQ(window.Tree()->FocusedNode()->Record->FullName, "dev$3\\z\\DDO");
}
