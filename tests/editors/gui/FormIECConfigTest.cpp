// The IEC 104 signal map editor opened as a user opens it: the Edit of an
// IEC 104 export's "Config" in the property inspector, through the model host.

#include "../TagConfigFixture.h"
#include "BandedHeaderView.h"
#include "EditorWindows.h"
#include "FormIECAddrGen.h"
#include "FormIECConfig.h"
#include "FrameTagsUnit.h"
#include "IECAddressSet.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"
#include "V730SignalMapProperties.h"
#include "V730TypedNodes.h"
#include "WQTagInfoList.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTreeView>

namespace {

// Sets up one export with a small signal map and opens its editor the way the property inspector
// does, through the property's Edit with area as the parent.
class FormIECConfig : public TagConfigTest
{
protected:
    FormIECConfig()
    {
        PutLocal("exports/types.ini", "[exports/types/1]\r\ntype=4\r\n");
        // Five signals of one device, one of each kind by the last part of the name. The tests
        // refer to them by the ids 1 to 5.
        PutTags({"1=dev$3\\l$1\\i\\AI", "2=dev$3\\x\\DO", "3=dev$3\\x\\CMD", "4=dev$3\\x\\CNT", "5=dev$3\\y\\DI"});
        // The stored map knows only signal 1, with address 10 and format 36. Every other signal
        // starts without an address and unticked.
        PutController("/usr/moravel/cfg/exports/1.ini",
                      "[/exports/cfg/1]\r\nname=x\r\n[/exports/cfg/1/Address]\r\n1=10\r\n"
                      "[/exports/cfg/1/FrameFormat]\r\n1=36\r\n[/exports/cfg/1/Tags]\r\n1\r\n");
        RegisterEditorWindows(area);
    }

    // Finds the map property of the first export. A function that returns a value cannot use
    // ASSERT, so a wrong type gives null after a recorded failure, and each caller asserts on the
    // pointer before using it.
    TV730IECDataProperty* Property()
    {
        TV730TypedDynListNode* task = config.GetExports()->GetItem(0);
        auto* property = dynamic_cast<TV730IECDataProperty*>(task->FindProperty("Config"));
        EXPECT_NE(property, nullptr);
        return property;
    }

    TScopedGlobal<TV730Config*> current{CurrentConfig, &config};
    TScopedIECAddressSet addresses;
    TScriptedDialogPresenter boxes;
    // Declared last, so it is destroyed first, along with any windows in it, while the objects
    // above still exist.
    QMdiArea area;
};

// Goes from a signal id to its tree row through the record's Node, and from a map column to the
// tree column through TreeColumn. Node is null while a filter hides the signal, and a filter
// rebuilds the rows, so take the index again after filtering instead of keeping an old one. The id
// must be in the tag list.
QModelIndex cellOf(TfrmIECConfig& dialog, int id, int column)
{
    TTagTreeModel& tree = *dialog.Frame()->Model();
    return tree.IndexOf(tree.TagList()->FindByID(id)->Node, dialog.TreeColumn(column));
}

} // namespace

TEST_F(FormIECConfig, EditShowsTheMapChecksEditsAndWritesItOnOk)
{
    TV730IECDataProperty* property = Property();
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(property->GetDisplayText(), "1 тегов");

    // The handler is only queued here; Edit at the end of the test opens the dialog and runs it.
    boxes.AnswerNextDialog([this](QDialog& shown) {
        auto& dialog = dynamic_cast<TfrmIECConfig&>(shown);
        TTagTreeModel& tree = *dialog.Frame()->Model();
        // Watches the model's signals during all the edits below and reports a broken model rule
        // as a warning, without ending the test.
        QAbstractItemModelTester tester(&tree, QAbstractItemModelTester::FailureReportingMode::Warning);
        EXPECT_EQ(dialog.windowTitle(), "Конфигурация сигналов");
        EXPECT_EQ(tree.headerData(dialog.TreeColumn(kIECAddress), Qt::Horizontal).toString(), "Адрес");
        EXPECT_EQ(tree.headerData(dialog.TreeColumn(kIECGroup16), Qt::Horizontal).toString(), "[16]");
        EXPECT_TRUE(dialog.Frame()->tlTags()->isColumnHidden(dialog.TreeColumn(kIECApertureText)));
        EXPECT_EQ(tree.TagList()->FindByID(1)->Node->Check, kNodeChecked);
        EXPECT_EQ(cellOf(dialog, 1, kIECAddress).data().toString(), "10");
        // The displayed text joins the format's code and its name. The edit role gives the code
        // alone, as the check for 30 below shows.
        EXPECT_EQ(cellOf(dialog, 1, kIECFormat).data().toString(), "36 - ТИ короткий с меткой времени");
        // The export's default, a number the user sees as every other.
        EXPECT_EQ(cellOf(dialog, 1, kIECAperture).data().toString(), "[0,001]");
        EXPECT_EQ(cellOf(dialog, 1, kIECScale).data().toString(), "кА");
        EXPECT_EQ(cellOf(dialog, 5, kIECAperture).data().toString(), "[есть апертура]");
        EXPECT_EQ(dialog.mnuZRV, nullptr) << "hardware class 2 only";
        EXPECT_EQ(dialog.mnuUndo->text(), "Убрать изменения");

        // A used address is refused; a free one is taken.
        EXPECT_FALSE(tree.setData(cellOf(dialog, 5, kIECAddress), "10"));
        EXPECT_EQ(boxes.Boxes().last().Text, "Адрес 10 уже используется!");
        tree.setData(cellOf(dialog, 5, kIECAddress), "11");
        EXPECT_EQ(cellOf(dialog, 5, kIECAddress).data().toString(), "11");
        // An address counts as used as soon as the cell takes it, not only after OK, so a second
        // row cannot take it within the same session.
        EXPECT_TRUE(IECUsedAddresses().IsUsed(11));

        // Ticking the DO gives it the default format but no address: OK
        // refuses and the dialog stays with that row focused.
        tree.setData(tree.IndexOf(tree.TagList()->FindByID(2)->Node), Qt::Checked, Qt::CheckStateRole);
        EXPECT_EQ(cellOf(dialog, 2, kIECFormat).data(Qt::EditRole).toString(), "30");
        EXPECT_EQ(cellOf(dialog, 2, kIECAddress).data().toString(), "");
        // The pale yellow background marks the cell that a ticked row still needs filled in.
        EXPECT_EQ(cellOf(dialog, 2, kIECAddress).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 128));
        dialog.OkButton()->click();
        EXPECT_EQ(boxes.Boxes().last().Text, "Не указаны обязательные параметры (Адрес)!");
        EXPECT_EQ(dialog.Frame()->FocusedNode()->Record->TagID, 2);
        // Rejected is also the result of a dialog that has not been closed yet, so this shows that
        // OK did not accept it.
        EXPECT_EQ(dialog.result(), QDialog::Rejected);

        // Numbering the ticked rows from 12 gives the DO its address.
        boxes.AnswerNextDialog([](QDialog& numbering) {
            auto& generator = dynamic_cast<TfrmIECAddrGen&>(numbering);
            EXPECT_EQ(generator.txtBaseAddr->value(), 1);
            // With this box ticked only rows without an address are numbered. Signal 1 therefore
            // keeps 10 and the DO takes the first number, 12.
            EXPECT_TRUE(generator.chkEmptyOnly->isChecked());
            generator.txtBaseAddr->setValue(12);
            return int(QDialog::Accepted);
        });
        dialog.mnuGenerate->trigger();
        EXPECT_EQ(cellOf(dialog, 2, kIECAddress).data().toString(), "12");
        EXPECT_EQ(cellOf(dialog, 1, kIECAddress).data().toString(), "10");

        dialog.show();
        // Lets the pending layout and paint events run before the window is grabbed.
        QTest::qWait(0);
        // The variable holds the path for a picture of the dialog. When it is unset the step is
        // skipped and the test is the same otherwise.
        const QString keep = qEnvironmentVariable("OVX_SCREENSHOT");
        if (!keep.isEmpty())
            dialog.grab().save(keep);
        // Each ticked row has its address now, so the same button that refused before accepts the
        // dialog.
        dialog.OkButton()->click();
        return dialog.result();
    });
    property->Edit(&area);
    // The address lines come out as 10, 11, 12 and not in the order of the ids. Signal 5 was given
    // an address but no tick, so it has no format line and stands under [TagDisable].
    EXPECT_EQ(property->Text(), "[Address]\r\n1=10\r\n5=11\r\n2=12\r\n[FrameFormat]\r\n1=36\r\n2=30\r\n"
                                "[tags]\r\n1\r\n2\r\n3\r\n4\r\n[TagDisable]\r\n5\r\n");
    // The count of 3 agrees with the three address lines, not with the four ids under [tags].
    EXPECT_EQ(property->GetDisplayText(), "3 тегов");
}

TEST_F(FormIECConfig, CancelLeavesThePropertyAndUndoReloadsIt)
{
    TV730IECDataProperty* property = Property();
    ASSERT_NE(property, nullptr);
    const QString before = property->Text();
    boxes.AnswerNextDialog([](QDialog& shown) {
        auto& dialog = dynamic_cast<TfrmIECConfig&>(shown);
        TTagTreeModel& tree = *dialog.Frame()->Model();
        // Typing -1 clears the address: the cell becomes empty and 10 is free again for other
        // rows.
        tree.setData(cellOf(dialog, 1, kIECAddress), "-1");
        EXPECT_EQ(cellOf(dialog, 1, kIECAddress).data().toString(), "");
        EXPECT_FALSE(IECUsedAddresses().IsUsed(10));
        // Undo reads the map back from the property, which an open dialog has not touched, so the
        // address returns and is marked as used once more.
        dialog.mnuUndo->trigger();
        EXPECT_EQ(cellOf(dialog, 1, kIECAddress).data().toString(), "10");
        EXPECT_TRUE(IECUsedAddresses().IsUsed(10));
        return int(QDialog::Rejected);
    });
    property->Edit(&area);
    // The edits lived only in the dialog's map, so rejecting it leaves the stored text the same to
    // the letter.
    EXPECT_EQ(property->Text(), before);
}

TEST_F(FormIECConfig, AReloadTellsTheTreeOncePerParentAndAFilterKeepsTheLoadedTicks)
{
    TV730IECDataProperty* property = Property();
    ASSERT_NE(property, nullptr);
    boxes.AnswerNextDialog([](QDialog& shown) {
        auto& dialog = dynamic_cast<TfrmIECConfig&>(shown);
        TTagTreeModel& tree = *dialog.Frame()->Model();
        QAbstractItemModelTester tester(&tree, QAbstractItemModelTester::FailureReportingMode::Warning);
        int parents = 0;
        // Counts the nodes that have children. A reload may send one change notice for the
        // children of each such node, so this number bounds the notices however many rows and
        // columns there are.
        tree.ForEachNode([&parents](TTagTreeNode& node) { parents += node.Children().empty() ? 0 : 1; });

        // A reload of the whole map is no notice per cell of every row.
        QSignalSpy changes(&tree, &QAbstractItemModel::dataChanged);
        dialog.mnuUndo->trigger();
        // With no notice at all the view would go on showing the old cells.
        EXPECT_GT(changes.count(), 0);
        EXPECT_LE(changes.count(), parents + 1) << "one per parent and one for the top level";
        EXPECT_EQ(cellOf(dialog, 1, kIECAddress).data().toString(), "10");

        // A filter rebuilds the tree from the records: the map's tick and
        // cells stand in the rebuilt rows.
        const QString description = tree.TagList()->FindByID(1)->Description;
        // The first word of signal 1's own description is the filter, so its row is bound to match
        // and stay in the tree.
        dialog.Frame()->dxFilter()->setText(description.section(u' ', 0, 0));
        dialog.Frame()->ApplyFilter(false);
        // The node is looked up again because the filter has rebuilt the rows. If signal 1 was
        // filtered out, the -1 below fails the comparison without touching a null pointer.
        const TTagTreeNode* node = tree.TagList()->FindByID(1)->Node;
        EXPECT_EQ(node ? int(node->Check) : -1, int(kNodeChecked));
        EXPECT_EQ(cellOf(dialog, 1, kIECAddress).data().toString(), "10");
        dialog.Frame()->ApplyFilter(true);
        EXPECT_NE(tree.TagList()->FindByID(1)->Node, nullptr) << "the ticked-only filter keeps the ticked row";
        return int(QDialog::Rejected);
    });
    property->Edit(&area);
}

TEST_F(FormIECConfig, CellsEditedInTheTreeOutliveFiltersAndAreWhatOkWrites)
{
    TV730IECDataProperty* property = Property();
    ASSERT_NE(property, nullptr);
    boxes.AnswerNextDialog([](QDialog& shown) {
        auto& dialog = dynamic_cast<TfrmIECConfig&>(shown);
        TTagTreeModel& tree = *dialog.Frame()->Model();
        QAbstractItemModelTester tester(&tree, QAbstractItemModelTester::FailureReportingMode::Warning);
        tree.setData(cellOf(dialog, 1, kIECGeneral), "13");
        // The user types and sees a decimal comma, while the stored text has a point: 2,5 here is
        // written as 1=2.5 under [AperturaDelta].
        tree.setData(cellOf(dialog, 1, kIECAperture), "2,5");
        tree.setData(cellOf(dialog, 1, kIECBuffer), Qt::Checked, Qt::CheckStateRole);
        // The group columns follow one another, so kIECGroup1 + 3 is the fourth group, which the
        // result holds as [Interrogation/4].
        tree.setData(cellOf(dialog, 5, kIECGroup1 + 3), "30");
        // The tree shows what the map holds, typed or set by a tool.
        EXPECT_EQ(dialog.Map().Cell(dialog.Map().RowOf(tree.TagList()->FindByID(1)), kIECGeneral), "13");

        // A filter that hides the measure, then none: the rebuilt rows show
        // the cells as they were edited.
        const QString other = tree.TagList()->FindByID(5)->Description;
        dialog.Frame()->dxFilter()->setText(other);
        dialog.Frame()->ApplyFilter(false);
        // A hidden signal has no row at all, so its edited cells can survive only in the map,
        // outside the tree.
        EXPECT_EQ(tree.TagList()->FindByID(1)->Node, nullptr);
        EXPECT_EQ(cellOf(dialog, 5, kIECGroup1 + 3).data(Qt::EditRole).toString(), "30");
        dialog.Frame()->dxFilter()->clear();
        dialog.Frame()->ApplyFilter(false);
        EXPECT_EQ(cellOf(dialog, 1, kIECGeneral).data(Qt::EditRole).toString(), "13");
        EXPECT_EQ(cellOf(dialog, 1, kIECGeneral).data().toString(), "13 - ТИ короткий");
        EXPECT_EQ(cellOf(dialog, 1, kIECAperture).data().toString(), "2,5");
        EXPECT_EQ(cellOf(dialog, 1, kIECBuffer).data(Qt::CheckStateRole).toInt(), Qt::Checked);
        EXPECT_EQ(cellOf(dialog, 1, kIECAddress).data().toString(), "10");
        dialog.OkButton()->click();
        return dialog.result();
    });
    property->Edit(&area);
    // Signal 5 has a group value but neither a tick nor an address, so it appears under
    // [Interrogation/4] and not under [tags].
    EXPECT_EQ(property->Text(), "[Address]\r\n1=10\r\n[FrameFormat]\r\n1=36\r\n[Interrogation]\r\n1=13\r\n"
                                "[AperturaDelta]\r\n1=2.5\r\n[BufEnable]\r\n1=1\r\n[tags]\r\n1\r\n"
                                "[Interrogation/4]\r\n5=30\r\n");
}

TEST_F(FormIECConfig, SortingByAMapColumnFollowsTheMapsCells)
{
    // Replaces the fixture's signals. Signals 1 and 6 share the parent l$1, which gives the sort
    // two siblings to put in order; signal 5 lies outside that branch.
    PutTags({"1=dev$3\\l$1\\i\\AI", "6=dev$3\\l$1\\j\\AI", "5=dev$3\\y\\DI"});
    TV730IECDataProperty* property = Property();
    ASSERT_NE(property, nullptr);
    // Gives the property its text as a closing editor would: address 10 for signal 1 and 5 for
    // signal 6.
    property->AcceptEditorResult("[Address]\r\n1=10\r\n6=5\r\n", 0);
    boxes.AnswerNextDialog([](QDialog& shown) {
        auto& dialog = dynamic_cast<TfrmIECConfig&>(shown);
        TTagTreeModel& tree = *dialog.Frame()->Model();
        // Lists the ids under signal 1's parent in tree order, with 0 for a sibling that is no
        // signal. The node is read anew on each call, since sorting and reloading move the rows.
        const auto order = [&] {
            const TTagTreeNode* node = tree.TagList()->FindByID(1)->Node;
            QList<int> ids;
            for (const auto& sibling : node->Parent->Children())
                ids << (sibling->Record ? sibling->Record->TagID : 0);
            return ids;
        };
        EXPECT_EQ(order().size(), 2) << "the two measures are siblings";
        tree.sort(dialog.TreeColumn(kIECAddress));
        // Addresses sort as numbers: 5 comes before 10, whereas as text "10" would come first.
        EXPECT_EQ(order(), QList<int>({6, 1}));
        // An edit and a map tool move the rows on the next pass of the loop.
        tree.setData(cellOf(dialog, 6, kIECAddress), "20");
        // The new order is applied from the event loop, so that several edits can settle first.
        // One pass is enough: signal 6 now has 20 and goes behind signal 1 with 10.
        QTest::qWait(0);
        EXPECT_EQ(order(), QList<int>({1, 6}));
        dialog.Map().SetCell(dialog.Map().RowOf(tree.TagList()->FindByID(1)), kIECAddress, "30");
        // Undo brings back 10 and 5, and the order is checked without another wait, so the reload
        // has to sort the rows itself.
        dialog.mnuUndo->trigger();
        EXPECT_EQ(order(), QList<int>({6, 1}));
        return int(QDialog::Rejected);
    });
    property->Edit(&area);
}

TEST_F(FormIECConfig, UnknownSignalsWarnInExtendedModeAndSampleItemsFollowTheSelection)
{
    // The warning about unknown signals is tied to this mode, so it has to be on before Edit opens
    // the dialog.
    TScopedGlobal<bool> extended(ExclusiveMode, true);
    TV730IECDataProperty* property = Property();
    ASSERT_NE(property, nullptr);
    // Signal 1 exists in the fixture, while 77 and 78 do not, so exactly these two must be named
    // in the warning.
    property->AcceptEditorResult("[Address]\r\n1=10\r\n[FrameFormat]\r\n1=36\r\n[Tags]\r\n1\r\n77\r\n78\r\n", 0);
    boxes.AnswerNextDialog([this](QDialog& shown) {
        // The warning comes up while the dialog is being prepared, so it is already the last box
        // when this handler starts.
        EXPECT_EQ(boxes.Boxes().last().Text, "Данные теги не найдены в конфигурации контроллера: 77,78.");
        EXPECT_EQ(boxes.Boxes().last().Caption, "Конфигурация сигналов");
        auto& dialog = dynamic_cast<TfrmIECConfig&>(shown);
        QTreeView* view = dialog.Frame()->tlTags();
        QItemSelectionModel* selection = view->selectionModel();

        // One row: only the plain columns offer the value by sample.
        view->setCurrentIndex(cellOf(dialog, 1, kIECGeneral));
        // The menu is brought up to date by hand, so that the enabled states belong to the cell
        // chosen just above.
        dialog.UpdateMenu();
        EXPECT_FALSE(dialog.mnuValueBySample->isEnabled());
        // Copying a whole row needs another selected row to receive it, so with one row the item
        // stays off. It turns on below, where two are selected.
        EXPECT_FALSE(dialog.mnuRowBySample->isEnabled());
        view->setCurrentIndex(cellOf(dialog, 1, kIECFormat));
        dialog.UpdateMenu();
        EXPECT_TRUE(dialog.mnuValueBySample->isEnabled());

        // The DI row selected too: the DO sample's format goes to its own
        // group only, its general interrogation to both.
        selection->select(cellOf(dialog, 5, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        selection->select(cellOf(dialog, 2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        dialog.Frame()->Model()->setData(cellOf(dialog, 2, kIECGeneral), "3");
        // The current cell is the sample: its row gives the value and its column says which value
        // is copied. It is therefore set after the general interrogation has been entered.
        view->setCurrentIndex(cellOf(dialog, 2, kIECGeneral));
        // Moving the current cell replaces the selection, so both rows have to be selected again
        // before the menu is updated.
        selection->select(cellOf(dialog, 5, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        selection->select(cellOf(dialog, 2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        dialog.UpdateMenu();
        EXPECT_TRUE(dialog.mnuValueBySample->isEnabled());
        EXPECT_TRUE(dialog.mnuRowBySample->isEnabled());
        dialog.mnuValueBySample->trigger();
        // The DO's value 3 has reached the DI row, with the name that belongs to that code in the
        // displayed text.
        EXPECT_EQ(cellOf(dialog, 5, kIECGeneral).data(Qt::EditRole).toString(), "3");
        EXPECT_EQ(cellOf(dialog, 5, kIECGeneral).data().toString(), "3 - Двухэлементная информация");
        return int(QDialog::Rejected);
    });
    property->Edit(&area);
}

TEST_F(FormIECConfig, AReadOnlyMapShowsWithoutEditingOrOk)
{
    TV730IECDataProperty* property = Property();
    ASSERT_NE(property, nullptr);
    property->SetReadOnly(true);
    boxes.AnswerNextDialog([](QDialog& shown) {
        auto& dialog = dynamic_cast<TfrmIECConfig&>(shown);
        EXPECT_FALSE(dialog.OkButton()->isEnabled());
        // A read-only dialog does not create the editing actions, so code that uses this pointer
        // must be ready for null.
        EXPECT_EQ(dialog.mnuUndo, nullptr);
        const QModelIndex address = cellOf(dialog, 1, kIECAddress);
        EXPECT_EQ(address.data().toString(), "10");
        EXPECT_FALSE(address.flags() & Qt::ItemIsEditable);
        // Flags only tell a view what to offer and do not stop a direct call, so setData has to
        // refuse on its own. The next check shows that the cell kept its value.
        EXPECT_FALSE(dialog.Frame()->Model()->setData(address, "5"));
        EXPECT_EQ(address.data().toString(), "10");

        // Neither the ticks nor the buffer boxes change.
        TTagTreeModel& tree = *dialog.Frame()->Model();
        // Without a column IndexOf gives the cell that carries the row's tick, which is a
        // different box from the buffer cell checked below.
        const QModelIndex tick = tree.IndexOf(tree.TagList()->FindByID(1)->Node);
        EXPECT_FALSE(tick.flags() & Qt::ItemIsUserCheckable);
        EXPECT_FALSE(tree.setData(tick, Qt::Unchecked, Qt::CheckStateRole));
        EXPECT_EQ(tick.data(Qt::CheckStateRole).toInt(), Qt::Checked);
        const QModelIndex buffer = cellOf(dialog, 1, kIECBuffer);
        EXPECT_FALSE(buffer.flags() & Qt::ItemIsUserCheckable);
        EXPECT_FALSE(tree.setData(buffer, Qt::Checked, Qt::CheckStateRole));
        EXPECT_EQ(buffer.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
        return int(QDialog::Rejected);
    });
    property->Edit(&area);
}

TEST_F(FormIECConfig, TheBufferIsACheckBoxTheGroupsHaveABandAndTheFirstBandStaysInPlace)
{
    TV730IECDataProperty* property = Property();
    ASSERT_NE(property, nullptr);
    boxes.AnswerNextDialog([](QDialog& shown) {
        auto& dialog = dynamic_cast<TfrmIECConfig&>(shown);
        TTagTreeModel& tree = *dialog.Frame()->Model();

        // A signal's buffer cell is a box without text; other rows have none.
        const QModelIndex buffer = cellOf(dialog, 1, kIECBuffer);
        EXPECT_EQ(buffer.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
        EXPECT_EQ(buffer.data().toString(), "");
        EXPECT_TRUE(buffer.flags() & Qt::ItemIsUserCheckable);
        EXPECT_FALSE(buffer.flags() & Qt::ItemIsEditable);
        // Two levels above the signal dev$3\l$1\i is the device row. parent() always leads to the
        // first column, so siblingAtColumn goes back to the buffer column.
        const QModelIndex device = buffer.parent().parent().siblingAtColumn(buffer.column());
        EXPECT_FALSE(device.data(Qt::CheckStateRole).isValid());
        // A row without a signal has no place in the map to keep the box, so the tick is refused
        // and not silently lost.
        EXPECT_FALSE(tree.setData(device, Qt::Checked, Qt::CheckStateRole));
        tree.setData(buffer, Qt::Checked, Qt::CheckStateRole);
        EXPECT_EQ(buffer.data(Qt::CheckStateRole).toInt(), Qt::Checked);

        auto* view = dialog.Frame()->tlTags();
        auto* header = qobject_cast<TBandedHeaderView*>(view->header());
        EXPECT_NE(header, nullptr);
        // ASSERT cannot be used in a lambda that returns a value, so this test keeps a wrong
        // header type from being dereferenced.
        if (header) {
            const auto caption = [&](int column) { return header->BandCaption(header->BandOf(column)); };
            EXPECT_EQ(caption(dialog.TreeColumn(kIECGroup1)), "Группы");
            EXPECT_EQ(caption(dialog.TreeColumn(kIECGroup16)), "Группы");
            EXPECT_EQ(caption(dialog.TreeColumn(kIECSpont)), "");
            // The first band reaches from the signal column to the format column, and the buffer
            // column begins the part that scrolls. The geometry checks below rest on this split.
            EXPECT_EQ(header->BandOf(TTagTreeModel::colSignal), header->BandOf(dialog.TreeColumn(kIECFormat)));
            EXPECT_NE(header->BandOf(dialog.TreeColumn(kIECFormat)), header->BandOf(dialog.TreeColumn(kIECBuffer)));
        }

        // Scrolled to the far right, the signal, address and format cells
        // are still where they were, and the cells under them are not hit.
        dialog.resize(900, 500);
        dialog.show();
        // Once shown, the tree widens its columns to their texts; the dialog
        // then leaves room beside the fixed band for the columns that scroll.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        // The format column is the last of the fixed band, so its position plus its width is the
        // band's right edge.
        const int band = view->header()->sectionPosition(dialog.TreeColumn(kIECFormat))
                         + view->columnWidth(dialog.TreeColumn(kIECFormat));
        // Keeps at least 400 pixels beyond the band so that scrolled columns can be seen. A band
        // of 700 gives a width of 1100, one of 450 stays at 900.
        dialog.resize(std::max(900, band + 400), 500);
        QCoreApplication::processEvents();
        const QModelIndex address = cellOf(dialog, 1, kIECAddress);
        const QRect before = view->visualRect(address);
        view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
        // If the view could not scroll, the checks that follow would pass without showing
        // anything.
        EXPECT_GT(view->horizontalScrollBar()->value(), 0);
        EXPECT_EQ(view->visualRect(address), before);
        // The rectangle and the hit test have to agree: the point must lead back to the fixed cell
        // and not to a column that has slid beneath it.
        EXPECT_EQ(view->indexAt(before.center()), address);
        // Measured again, since the resize above may have changed the column widths.
        const int fixedWidth = view->header()->sectionPosition(dialog.TreeColumn(kIECFormat))
                               + view->columnWidth(dialog.TreeColumn(kIECFormat));
        // Two pixels past the band the first scrolling column or a later one must answer.
        EXPECT_GE(view->indexAt(QPoint(fixedWidth + 2, before.center().y())).column(), dialog.TreeColumn(kIECBuffer));
        // Moving to a fixed cell scrolls no column away.
        const int scrolled = view->horizontalScrollBar()->value();
        // The target lies in the fixed band and is visible at any offset, so only a vertical move
        // could be needed.
        view->scrollTo(cellOf(dialog, 5, kIECFormat));
        EXPECT_EQ(view->horizontalScrollBar()->value(), scrolled);
        const QString keep = qEnvironmentVariable("OVX_SCREENSHOT_SCROLLED");
        if (!keep.isEmpty())
            dialog.grab().save(keep);
        dialog.OkButton()->click();
        return dialog.result();
    });
    property->Edit(&area);
    // The box ticked through the tree near the start of the handler is what OK writes, as 1 for
    // signal 1.
    EXPECT_TRUE(property->Text().contains("[BufEnable]\r\n1=1\r\n")) << property->Text().toStdString();
}
