/*
 * Drives the device list window together with its model, its property and signal frames and the
 * dialogs it opens, on a fixture configuration of three devices. Selecting rows and then calling
 * RefreshFrames carries the selection into the frames, so the tests do both before they read
 * merged signal records. Answers for boxes and dialogs are queued on the presenter before the
 * action that opens them. One test needs no window: it merges signal lists built by hand and
 * spreads a tick back to them.
 */
#include "DeviceListDelegate.h"
#include "DeviceListFixture.h"
#include "EditorWindows.h"
#include "FormAddDevices.h"
#include "FormDeviceList.h"
#include "FrameTagsEditUnit.h"
#include "FrameTagsUnit.h"
#include "FrameV730PropertiesUnit.h"
#include "ScriptedDialogPresenter.h"
#include "TagTreeModel.h"
#include "WQTagInfoList.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>
#include <QTreeView>

namespace {

class FormDeviceListTest : public DeviceListFixture
{
protected:
    // As a member of the derived class this is built after the base's config and destroyed before
    // it, so the global is tied to config only while config exists.
    TScopedGlobal<TV730Config*> current{CurrentConfig, &config};
    TScriptedDialogPresenter boxes;
};

// Finds a row by device id through the raw value role, so the lookup depends neither on the row
// order nor on the displayed text. It gives -1 for an unknown id; callers pass the result straight
// to index() and RowInfo(), so they ask only for ids that the fixture holds.
int rowOf(TfrmDeviceList& window, const QString& id)
{
    TDeviceListModel* model = window.Model();
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->data(model->index(row, Col::colId), TDeviceListModel::RawValueRole) == id)
            return row;
    return -1;
}

} // namespace

TEST_F(FormDeviceListTest, TheWindowShowsTheSelectedDevicesWithTheirMergedSignalsAndPort)
{
    // The opener returns a plain QWidget. The test owns it through the unique_ptr and casts only
    // to reach the window's own accessors.
    std::unique_ptr<QWidget> opened(OpenDeviceList());
    auto* window = dynamic_cast<TfrmDeviceList*>(opened.get());
    ASSERT_NE(window, nullptr);
    window->resize(1100, 600);
    window->show();
    EXPECT_EQ(window->windowTitle(), "Список устройств");
    EXPECT_EQ(window->Model()->rowCount(), 3);
    EXPECT_TRUE(window->pnlDevName()->text().endsWith(" - Контроллер"));
    EXPECT_EQ(window->Action("mnuAdd")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Insert));
    EXPECT_FALSE(window->Action("mnuFindNext")->isEnabled());

    const int meter = rowOf(*window, "3"), other = rowOf(*window, "5");
    // A range selection takes every row from meter to other, so the two have to be neighbours, in
    // this order, for the frames to get exactly 2 devices.
    window->tlDevices()->selectionModel()->select(
        QItemSelection(window->Model()->index(meter, 0), window->Model()->index(other, 0)),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    window->RefreshFrames();
    EXPECT_EQ(window->DeviceProperties()->ListCount(), 2);
    TWQTagInfoList* merged = window->Tags()->MergedList();
    ASSERT_NE(merged, nullptr);
    // Both meters have the frequency: once in the tree, ticked in one of them
    // only.
    TWQTagInfo* frequency = merged->FindByParts("", "f", "AI");
    ASSERT_NE(frequency, nullptr);
    EXPECT_EQ(frequency->CheckState, kTagCheckNone);
    // SpreadTick goes the other way from the merge: it finds the signal in each given list and
    // writes the tick there. The full names differ by device, dev$3 and dev$5, so the match cannot
    // go by the full name.
    TframeTagsEdit::SpreadTick({&window->Model()->RowInfo(meter)->TagInfo(),
                                &window->Model()->RowInfo(other)->TagInfo()},
                               *frequency, false);
    EXPECT_EQ(window->Model()->RowInfo(meter)->TagInfo().FindByName("dev$3\\f\\AI")->CheckState, kTagUnchecked);
    EXPECT_EQ(window->Model()->RowInfo(other)->TagInfo().FindByName("dev$5\\f\\AI")->CheckState, kTagUnchecked);
    // Neither has a port: the port tab is hidden.
    EXPECT_FALSE(window->pgBuildData()->isTabVisible(2));
}

// Signal records exist only for the row that is shown, so a tick made in the tree has to outlive
// the records it was made on. The test moves between two devices and checks both halves of that
// rule.
TEST_F(FormDeviceListTest, OnlyTheShownDevicesHoldSignalRecordsAndATickSurvivesShowingAnother)
{
    TfrmDeviceList window(config);
    window.resize(1100, 600);
    window.show();
    TDeviceListModel* model = window.Model();
    // Replaces the whole selection with one row and refreshes the frames at once, so the checks
    // that follow see this device's records.
    auto show = [&](int row) {
        window.tlDevices()->selectionModel()->select(model->index(row, 0), QItemSelectionModel::ClearAndSelect |
                                                                               QItemSelectionModel::Rows);
        window.RefreshFrames();
    };
    // Collects the rows whose signal records are loaded at the moment. RowInfo is tested first
    // because HasTagInfo is called through it.
    auto rowsWithRecords = [&] {
        QList<int> rows;
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->RowInfo(row) && model->RowInfo(row)->HasTagInfo())
                rows << row;
        return rows;
    };
    // Gives -1 when the merged list lacks the signal, so a missing record fails the comparison
    // instead of being dereferenced.
    auto shownTick = [&](const QString& name) {
        const TWQTagInfo* record = window.Tags()->MergedList()->FindByName(name);
        return record ? int(record->CheckState) : -1;
    };
    const int meter = rowOf(window, "3"), flat = rowOf(window, "5");
    show(meter);
    EXPECT_EQ(rowsWithRecords(), QList<int>{meter});
    EXPECT_EQ(shownTick("dev$3\\f\\AI"), kTagChecked);
    // The user unticks the frequency in the tree.
    const TWQTagInfo* frequency = window.Tags()->MergedList()->FindByName("dev$3\\f\\AI");
    ASSERT_NE(frequency, nullptr);
    // The tick is changed through the tree model's check state role, the way a click on the box
    // reaches it, and not by writing CheckState on the record.
    const QModelIndex box = window.Tags()->Tags()->Model()->IndexOf(frequency->Node);
    ASSERT_TRUE(box.isValid());
    ASSERT_TRUE(window.Tags()->Tags()->tlTags()->model()->setData(box, Qt::Unchecked, Qt::CheckStateRole));

    // This drops the meter's records, so from here on the untick must be kept somewhere else.
    show(flat);
    EXPECT_EQ(rowsWithRecords(), QList<int>{flat});
    EXPECT_EQ(shownTick("dev$5\\f\\AI"), kTagUnchecked);  // the device's own tick
    show(meter);
    // The meter's records are loaded anew here and the untick is back. The next two signals show
    // that only the edited one was changed: one is still unticked and the other still ticked, both
    // as loaded.
    EXPECT_EQ(shownTick("dev$3\\f\\AI"), kTagUnchecked);
    EXPECT_EQ(shownTick("dev$3\\l$2\\v\\AI"), kTagUnchecked);  // as loaded
    EXPECT_EQ(shownTick("dev$3\\total\\import\\a\\e\\AI"), kTagChecked);

    // Retyped while another device is shown, the meter keeps the tick, and
    // Write puts it into the signal list.
    show(flat);
    // The meter holds no records now, since only flat is shown, so both the type change and Write
    // have to work from the kept tick.
    ASSERT_TRUE(model->setData(model->index(meter, Col::colType), "33"));
    ASSERT_TRUE(model->Write()) << errors.join("\n").toStdString();
    EXPECT_TRUE(writtenOffSignals().contains("dev$3\\f\\AI")) << writtenOffSignals().join(' ').toStdString();
    show(meter);
    EXPECT_EQ(shownTick("dev$3\\f\\AI"), kTagUnchecked);
    // Neither the type change nor Write may leave records behind on rows that are not shown.
    EXPECT_EQ(rowsWithRecords(), QList<int>{meter});
}

TEST_F(FormDeviceListTest, AddSeveralTakesTheDialogsTypeCountAndValues)
{
    TfrmDeviceList window(config);
    ASSERT_TRUE(window.Loaded());
    // The handler is only stored here. It runs in the user's place when the action triggered below
    // opens the dialog, and its return value serves as the dialog's result.
    boxes.AnswerNextDialog([](QDialog& dialog) {
        auto& add = dynamic_cast<TfrmAddDevices&>(dialog);
        EXPECT_EQ(add.windowTitle(), "Добавить устройства ");
        EXPECT_EQ(add.txtCount()->minimum(), 1);
        // Until a type is chosen there are no properties to fill in, so OK is off and the panel
        // shows a prompt.
        EXPECT_FALSE(add.btnOK()->isEnabled());
        EXPECT_EQ(add.pnlProps()->text(), "Выберите модель устройства");
        // Types are chosen by the id kept as item data, so the order and captions of the list do
        // not matter.
        add.cmbType()->setCurrentIndex(add.cmbType()->findData("16"));
        EXPECT_TRUE(add.btnOK()->isEnabled());
        EXPECT_EQ(add.pgProps()->count(), 2);
        add.Info().Properties()->Get("NetAddress").SetValue("77");
        // The value follows to a type that has it too.
        add.cmbType()->setCurrentIndex(add.cmbType()->findData("33"));
        EXPECT_EQ(add.Info().Properties()->Get("NetAddress").GetValue().toString(), "77");
        add.txtCount()->setValue(2);
        return int(QDialog::Accepted);
    });
    window.Action("mnuAddMany")->trigger();
    // Three devices from the fixture and the two asked for make 5, so the last added device is row
    // 4.
    ASSERT_EQ(window.Model()->rowCount(), 5);
    EXPECT_EQ(window.Model()->data(window.Model()->index(4, Col::colNetAddress)).toString(), "77");
    // The edit role gives the id of the type, while the displayed text may be its description.
    EXPECT_EQ(window.Model()->data(window.Model()->index(4, Col::colType), Qt::EditRole).toString(), "33");
    EXPECT_TRUE(window.Model()->Modified());
}

TEST_F(FormDeviceListTest, ClosingAskOnlyInLocalModeAndAFailedWriteKeepsTheWindow)
{
    // This flag is what makes close() ask. AModifiedWindowClosesWithoutAQuestionOnAController
    // makes the same change without it and gets no box.
    TScopedGlobal<bool> local{LocalConfigMode, true};
    TfrmDeviceList window(config);
    window.show();
    // Any change would do; switching off the polling of one device is enough to mark the model as
    // modified.
    window.Model()->SetPoll({rowOf(window, "3")}, false);
    // Arms one failure for the next file sent, so the Yes given to the question leads into a write
    // that fails.
    controller.FailNext(FakeController::Op::SendFile, EVX730Excetion("Ошибка при копировании файла"));
    boxes.AnswerNextBox(IDYES);
    boxes.AnswerNextBox(IDOK);  // the write's error box
    EXPECT_FALSE(window.close());
    // Asserted, not expected, because the at() calls below need both boxes to exist.
    ASSERT_GE(boxes.Boxes().size(), 2);
    EXPECT_EQ(boxes.Boxes().at(0).Text, "Записать сделанные изменения?");
    EXPECT_EQ(boxes.Boxes().at(0).Caption, "Предупреждение!!!");
    EXPECT_TRUE(boxes.Boxes().at(1).Text.contains("Не удалось выполнить запись конфигурации."));
    // After the failed write the window is still open. The answer No lets it go although the
    // changes were not written.
    boxes.AnswerNextBox(IDNO);
    EXPECT_TRUE(window.close());
}

TEST(FrameTagsEditMerge, OneRecordPerSignalWithJoinedDescriptionsAndMixedTicks)
{
    struct TSource
    {
        const char* Name;
        const char* Description;
        quint8 Check;
    };
    // ParseTagName splits FullName into the parts that FindByParts searches, so FullName has to be
    // set first. release() hands the record over to the list.
    auto fill = [](TWQTagInfoList& list, std::initializer_list<TSource> records) {
        for (const TSource& source : records) {
            auto record = std::make_unique<TWQTagInfo>();
            record->FullName = QString::fromUtf8(source.Name);
            list.ParseTagName(nullptr, *record);
            record->UserDescription = QString::fromUtf8(source.Description);
            record->CheckState = source.Check;
            list.Add(record.release());
        }
    };
    TWQTagInfoList first, second, third;
    // The signal f is ticked in first and third but not in second, so its merged tick is mixed.
    // The signal i is ticked in both lists that have it, and its absence from third does not count
    // as a disagreement, so it merges as ticked.
    fill(first, {{"dev$1\\f\\AI", "Частота", kTagChecked}, {"dev$1\\i\\AI", "", kTagChecked}});
    fill(second, {{"dev$2\\f\\AI", "Частота сети", kTagUnchecked}, {"dev$2\\i\\AI", "Сила тока", kTagChecked}});
    fill(third, {{"dev$3\\f\\AI", "Частота сети", kTagChecked}});
    // UserDescription stays empty in this record, so the merge has to fall back to Description for
    // the first device.
    first.FindByParts("", "i", "AI")->Description = "Ток фазы";  // generated only
    const std::vector<TWQTagInfoList*> sources = {&first, &second, &third};
    std::unique_ptr<TWQTagInfoList> merged = TframeTagsEdit::Merge(sources);
    // Five source records give two merged ones, since records are matched by the parts after the
    // device and not by FullName.
    ASSERT_EQ(merged->Count(), 2);
    TWQTagInfo* frequency = merged->FindByParts("", "f", "AI");
    ASSERT_NE(frequency, nullptr);
    EXPECT_EQ(frequency->UserDescription, "Частота, Частота сети");  // the repeat once
    EXPECT_EQ(frequency->CheckState, kTagCheckNone);
    EXPECT_EQ(frequency->TagID, 0);
    TWQTagInfo* current = merged->FindByParts("", "i", "AI");
    ASSERT_NE(current, nullptr);
    // The first device has only the generated description: it still leads.
    EXPECT_EQ(current->UserDescription, "Ток фазы, Сила тока");
    EXPECT_EQ(current->CheckState, kTagChecked);

    // Spreading true settles the mixed tick: second changes, while first and third already had it.
    TframeTagsEdit::SpreadTick(sources, *frequency, true);
    for (TWQTagInfoList* list : sources)
        EXPECT_EQ(list->FindByParts("", "f", "AI")->CheckState, kTagChecked);
}

TEST_F(FormDeviceListTest, AModifiedWindowClosesWithoutAQuestionOnAController)
{
    TfrmDeviceList window(config);
    window.show();
    window.Model()->SetPoll({rowOf(window, "3")}, false);
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(boxes.Boxes().isEmpty());
}

TEST_F(FormDeviceListTest, AltInsAddsARowWithItsTypeListDroppedDownAtTheFirstType)
{
    TfrmDeviceList window(config);
    window.resize(1100, 600);
    window.show();
    // Keyboard shortcuts reach only an active window, so the key press below has to wait for that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.tlDevices()->setFocus();
    QTest::keyClick(window.tlDevices(), Qt::Key_Insert, Qt::AltModifier);
    TDeviceListModel* model = window.Model();
    ASSERT_EQ(model->rowCount(), 4);
    EXPECT_EQ(window.FocusedRow(), 3);
    EXPECT_EQ(window.SelectedRows(), QList<int>{3});
    EXPECT_EQ(window.tlDevices()->currentIndex().column(), Col::colType);
    EXPECT_TRUE(model->Modified());
    // indexWidget gives the editor open on a cell, so a combo box here means that editing of the
    // new row's type has already begun.
    auto* combo = qobject_cast<QComboBox*>(window.tlDevices()->indexWidget(model->index(3, Col::colType)));
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->view()->isVisible());
    EXPECT_EQ(combo->view()->currentIndex().row(), 0);
    // Enter takes the highlighted type into the row.
    QTest::keyClick(combo->view(), Qt::Key_Return);
    EXPECT_EQ(model->data(model->index(3, Col::colType), Qt::EditRole).toString(), model->TypeItems().Values.at(0));
    // Once the type is taken the row has its device info, which the property and signal frames
    // need.
    EXPECT_NE(model->RowInfo(3), nullptr);
}

TEST_F(FormDeviceListTest, AHintShowsOnlyATextTheCellCannotHold)
{
    TfrmDeviceList window(config);
    window.resize(1100, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTreeView* grid = window.tlDevices();
    const int meter = rowOf(window, "3");
    // The hint a cell gives at a column width, as the grid asks for it.
    auto hintAt = [&](int column, int width) {
        // The width goes first because the rectangle taken below follows the column's current
        // width.
        grid->setColumnWidth(column, width);
        const QModelIndex index = window.Model()->index(meter, column);
        // The option is filled by hand with the widget, font and rectangle of the cell, which lets
        // the delegate be asked directly, without any painting.
        QStyleOptionViewItem option;
        option.widget = grid;
        option.font = grid->font();
        option.rect = grid->visualRect(index);
        return window.CellDelegate()->HintFor(option, index);
    };
    EXPECT_EQ(hintAt(Col::colDescription, 400), "");
    EXPECT_EQ(hintAt(Col::colDescription, 20), "Ввод 1");
    EXPECT_EQ(hintAt(Col::colType, 20), "A1700");  // the type's description, not its id
    EXPECT_EQ(hintAt(Col::colEnabled, 5), "");      // a tick box has no text

    // Through the grid's own tooltip event: nothing over a wide cell, the
    // text over a narrow one.
    auto hover = [&](int width) {
        grid->setColumnWidth(Col::colDescription, width);
        const QRect cell = grid->visualRect(window.Model()->index(meter, Col::colDescription));
        // Five pixels from the left edge is still inside the cell when the column is only 20 wide.
        const QPoint at(cell.left() + 5, cell.center().y());
        QHelpEvent event(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(grid->viewport(), &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // The wide cell is tried first, so no tip from an earlier hover can be on screen and be taken
    // for a new one.
    EXPECT_EQ(hover(400), "");
    EXPECT_EQ(hover(20), "Ввод 1");
}

// The window opens at a size whose side page gives the values their room, and
// a row added later widens the columns its texts need: a new row once showed
// "У…" and "…" under "Имя" and "Тип" until the window was opened again.
TEST_F(FormDeviceListTest, ItsOpeningSizeAndAnAddedRowShowWholeTexts)
{
    TfrmDeviceList window(config);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The test selects nothing itself, so the property frame shows what the window chose on
    // opening. The row count below makes sure that this is not an empty list, whose widths would
    // say nothing.
    window.RefreshFrames();
    QTreeView* properties = window.DeviceProperties()->inspProps;
    ASSERT_GT(window.DeviceProperties()->RowCount(), 0);
    EXPECT_GE(properties->columnWidth(1), properties->fontMetrics().horizontalAdvance(QString(20, u'0')))
        << "room for a value of twenty digits";
    EXPECT_GE(properties->columnWidth(0), window.DeviceProperties()->NamesWidth()) << "every name whole";

    window.tlDevices()->setFocus();
    QTest::keyClick(window.tlDevices(), Qt::Key_Insert, Qt::AltModifier);
    TDeviceListModel* model = window.Model();
    ASSERT_EQ(model->rowCount(), 4);
    auto* combo = qobject_cast<QComboBox*>(window.tlDevices()->indexWidget(model->index(3, Col::colType)));
    ASSERT_NE(combo, nullptr);
    // Accepting the first type fills the row's type texts, which the columns must then have room
    // for.
    QTest::keyClick(combo->view(), Qt::Key_Return);
    QTreeView* grid = window.tlDevices();
    for (const int column : {int(Col::colDescription), int(Col::colType), int(Col::colTypeDescription)}) {
        // A hidden column has a width of zero, so any text in it would fail the comparison.
        if (grid->isColumnHidden(column))
            continue;
        const QModelIndex cell = model->index(3, column);
        // The size hint is the width the view wants for this one cell, so the check covers the new
        // row and not just the rows that were there on opening.
        EXPECT_LE(grid->sizeHintForIndex(cell).width(), grid->columnWidth(column))
            << column << ": " << cell.data().toString().toStdString();
    }
}
