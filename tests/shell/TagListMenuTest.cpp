/*
 * Drives the tag list window through the main menu and checks what it shows, edits and writes. A
 * menu click reaches the window registry, whose factory opens a TfrmTags; the tests fetch that
 * window by its mode string and work on its frame, tree model and editor, which act on the same
 * records. The controller behind it is a fake whose content, refusals and commit result each test
 * sets. Answers to message boxes and dialogs have to be queued before the action that raises them.
 * Written results are read back through a separately built TV730Config.
 */
#include "../TagConfigFixture.h"

#include "FormTagList.h"
#include "CalcEdit.h"
#include "FormTagsSelDlg.h"
#include "FrameTagsUnit.h"
#include "HeaderPanel.h"
#include "MainMenuModel.h"
#include "MainMenuWindows.h"
#include "ScriptedDialogPresenter.h"
#include "TagListEditor.h"
#include "V730Exception.h"
#include "V730TagList.h"

#include <QAction>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

namespace {

// Given to signal 1 as its name, then used as the text that the first tree column must have room
// for.
const QString kLongName = "Энергия, показание зафиксированное на начало суток, тариф 1 (A абсолютная)";

// The main window's menu and window registry around the real tag list.
class TagListMenuTest : public TagConfigTest
{
protected:
    TagListMenuTest()
    {
        // The first list holds the switched-on signals, the second the switched-off ones. Signal 3
        // is on device 10 and the others on device 3, so a choice across devices can be told from
        // one within a device.
        PutTags({"1=dev$3\\i$1\\AI", "2=dev$3\\i$1\\DI", "3=dev$10\\i$1\\DDI"}, {"4=dev$3\\i$2\\AI"});
        window.setCentralWidget(area);
        menu.SetOwner(&window);
        // Nothing else here calls BindWindowCommands, so the menu items work only because this
        // callback is in place before the factory is registered below.
        registry.SetOnFactoriesChanged([this] { BindWindowCommands(menu, registry, busy); });
        // The argument carries the mode: mnuTags leads to the instance "0" and mnuTagsCalc to the
        // instance "1".
        registry.RegisterWindowFactory("TfrmTags",
                                       [](const TWindowRequest& request) { return OpenTagList(request.Argument); });
        // The window gets a real size and is shown because the tests measure column widths and
        // click at cell positions.
        window.resize(1200, 700);
        window.show();
    }

    // Null when no window of that mode is open, which the failed-load test relies on.
    TfrmTags* instance(const char* mode) { return dynamic_cast<TfrmTags*>(registry.Instance("TfrmTags", mode)); }
    // The calculation window from its menu item, with the function set on
    // the row of signal 2 and that row's formula editor open.
    TfrmTags* openFormula(const QString& function)
    {
        menu.Click("mnuTagsCalc");
        TfrmTags* calc = instance("1");
        // ASSERT macros cannot be used in a function that returns a value, so a missing window is
        // handed back as null for the caller to assert on.
        if (calc == nullptr)
            return nullptr;
        TTagListEditor& editor = calc->Editor();
        TTagTreeModel* model = calc->Frame()->Model();
        // Signal 2 is switched on and so has a node in calculation mode; for signal 4 this pointer
        // would be null.
        TTagTreeNode* node = editor.Records().FindByID(2)->Node;
        EXPECT_TRUE(model->setData(model->IndexOf(node, editor.colFunction), function, Qt::EditRole));
        const QModelIndex formula = model->IndexOf(node, editor.colFormula);
        calc->Frame()->tlTags()->setCurrentIndex(formula);
        // The operand buttons the tests look for belong to the open editor, so the function is set
        // first and the editor is left open on return.
        calc->Frame()->tlTags()->edit(formula);
        return calc;
    }

    // Declared ahead of the window and registry, so CurrentConfig still points at the fixture's
    // configuration while they are destroyed.
    TScopedGlobal<TV730Config*> current{CurrentConfig, &config};
    TScriptedDialogPresenter dialogs;
    QMainWindow window;
    // Owned by the main window once it is the central widget, so it is not deleted here.
    QMdiArea* area = new QMdiArea;
    TMainMenuModel menu;
    // Keeps references to the window and the area, so it has to be declared after both.
    TWindowRegistry registry{window, *area};
    bool busy = false;
};

} // namespace

TEST_F(TagListMenuTest, EachModeOpensOnceFromItsMenuItem)
{
    // Stored before the click because the window loads its data while it opens. The number at the
    // end of the section is the signal's ID.
    PutExtInfo("[/Tags/ExtInfo/1]\r\nName=" + kLongName + "\r\n");
    menu.Click("mnuTags");
    TfrmTags* tags = instance("0");
    ASSERT_NE(tags, nullptr) << dialogs.Boxes().size();
    EXPECT_EQ(tags->windowTitle(), "Список тегов");
    EXPECT_FALSE(tags->pnlTop()->pnlUpdateTime()->text().isEmpty());
    EXPECT_TRUE(tags->pnlTop()->pnlDevName()->text().contains(" - "));
    // An unset conversion cell: yellow behind it, or its text yellow while
    // its row is selected.
    TTagTreeModel* model = tags->Frame()->Model();
    TTagTreeNode* pair = tags->Editor().Records().FindByID(3)->Node;
    // Signals no node declares are greyed by the tree whatever the window
    // draws; this one stands for a declared signal.
    pair->Record->RemovalMark = 0;
    const int conversion = tags->Editor().colConversion;
    const QColor yellow(255, 255, 128);
    EXPECT_EQ(model->CellStyle(*pair, conversion).Background, yellow);
    // Rows extends the selection from the node's first cell to the whole row, so the conversion
    // cell counts as selected too.
    tags->Frame()->tlTags()->selectionModel()->select(model->IndexOf(pair),
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(model->CellStyle(*pair, conversion).Foreground, yellow);
    EXPECT_FALSE(model->CellStyle(*pair, conversion).Background.isValid());

    menu.Click("mnuTagsCalc");
    TfrmTags* calc = instance("1");
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(calc->windowTitle(), "Параметры расчета");
    EXPECT_EQ(area->currentSubWindow()->widget(), calc);
    // Switched-off signals stay out of calculation mode.
    EXPECT_EQ(calc->Editor().Records().FindByID(4)->Node, nullptr);
    // Both editors keep a record for signal 4; only the node tells whether the tree shows it.
    EXPECT_NE(tags->Editor().Records().FindByID(4)->Node, nullptr);

    // The wide formula column leaves the signals the room their names need,
    // and every caption shows whole.
    calc->Frame()->ExpandAll();
    // Expanding comes first because a row under a collapsed parent has no visible rectangle; the
    // pending layout work then runs so that the widths below are final.
    QCoreApplication::processEvents();
    QTreeView* tree = calc->Frame()->tlTags();
    const QModelIndex longest = calc->Frame()->Model()->IndexOf(calc->Editor().Records().FindByID(1)->Node);
    ASSERT_EQ(longest.data().toString(), kLongName);
    // The row starts at its indentation, so the room for text is the column width less that
    // offset: a 500-pixel column with the text at 60 leaves 440.
    EXPECT_GE(tree->columnWidth(0) - tree->visualRect(longest).left(), tree->fontMetrics().horizontalAdvance(kLongName));
    for (int column = 0; column < tree->header()->count(); ++column) {
        if (!tree->isColumnHidden(column)) {
            EXPECT_GE(tree->columnWidth(column), tree->header()->sectionSizeHint(column)) << column;
        }
    }

    menu.Click("mnuTags");
    EXPECT_EQ(area->currentSubWindow()->widget(), tags) << "the open window comes forward";
    EXPECT_EQ(area->subWindowList().size(), 2);

    // Refresh reads the controller again; "Убрать изменения" only drops edits.
    PutTags({"1=dev$3\\i$1\\AI", "2=dev$3\\i$1\\DI", "3=dev$10\\i$1\\DDI", "5=dev$3\\i$3\\AI"},
            {"4=dev$3\\i$2\\AI"});
    // The controller already lists signal 5 here, yet dropping edits must not bring it in; that is
    // why this step comes before Refresh.
    tags->mnuCancelEdits()->trigger();
    EXPECT_EQ(tags->Editor().Records().FindByID(5), nullptr);
    tags->Refresh();
    EXPECT_NE(tags->Editor().Records().FindByID(5), nullptr);
}

TEST_F(TagListMenuTest, ThePopupAddsAndDeletesUserSignalsAndWriteCreatesThem)
{
    menu.Click("mnuTags");
    TfrmTags* tags = instance("0");
    ASSERT_NE(tags, nullptr);
    TframeTags* frame = tags->Frame();
    frame->FocusNode(frame->Model()->Root());
    // The enabled state of the items is worked out when the menu is about to show, so the signal
    // is emitted by hand after each change of focus.
    emit frame->mnuTags()->aboutToShow();
    EXPECT_FALSE(tags->mnuAdd()->isEnabled()) << "not on the root node";

    frame->FocusNode(tags->Editor().Records().FindByID(1)->Node);
    emit frame->mnuTags()->aboutToShow();
    EXPECT_TRUE(tags->mnuAdd()->isEnabled());
    tags->mnuAdd()->actions().at(3)->trigger();
    TTagTreeNode* added = frame->FocusedNode();
    ASSERT_NE(added, nullptr);
    // The new signal has no number yet, only the placeholder. Writing fills it in: signals 1 to 4
    // exist, and the new one comes out as user$5.
    EXPECT_EQ(added->NodeId, "dev$3\\user$%d\\DO");
    emit frame->mnuTags()->aboutToShow();
    EXPECT_TRUE(tags->mnuDelete()->isEnabled());
    frame->tlTags()->setFocus();

    tags->Write();
    TV730Config fresh;
    EXPECT_NE(fresh.GetTagList()->FindTag("dev$3\\user$5\\DO"), nullptr);
    // One added DO signal produces two tags on the controller, the DO and a CMD under the same
    // number.
    EXPECT_NE(fresh.GetTagList()->FindTag("dev$3\\user$5\\CMD"), nullptr);
}

TEST_F(TagListMenuTest, AFailedFirstLoadOpensNoWindow)
{
    // Set before the click, since opening the window performs the first load.
    controller.FailNext(FakeController::Op::GetFile, EVX730Excetion("Нет связи"), 5);
    menu.Click("mnuTags");
    EXPECT_EQ(instance("0"), nullptr);
    EXPECT_TRUE(area->subWindowList().isEmpty());
    ASSERT_FALSE(dialogs.Boxes().isEmpty());
    EXPECT_TRUE(dialogs.Boxes().at(0).Text.contains("Не удалось выполнить загрузку конфигурации."));
}

TEST_F(TagListMenuTest, ClosingALocalConfigurationAsksAndStaysWhenTheWriteFails)
{
    TScopedGlobal<bool> local{LocalConfigMode, true};
    menu.Click("mnuTags");
    TfrmTags* tags = instance("0");
    ASSERT_NE(tags, nullptr);
    TTagTreeModel* model = tags->Frame()->Model();
    TTagTreeNode* node = tags->Editor().Records().FindByID(1)->Node;
    ASSERT_TRUE(model->setData(model->IndexOf(node, TTagTreeModel::colSignal), "Ток", Qt::EditRole));
    EXPECT_TRUE(tags->Editor().Modified()) << "a description edit counts";

    controller.SetCommitResult(-1);
    dialogs.AnswerNextBox(IDYES);
    // close() returns false when the window refuses. The yes leads to a write, the write fails on
    // the commit result, and a second box reports it after the question.
    EXPECT_FALSE(area->currentSubWindow()->close());
    ASSERT_EQ(dialogs.Boxes().size(), 2);
    EXPECT_EQ(dialogs.Boxes().at(0).Text, "Записать сделанные изменения?");
    EXPECT_EQ(dialogs.Boxes().at(1).Text, "Не удалось записать изменения");

    controller.SetCommitResult(0);
    // The edit survived the failed write, so closing asks again and needs a second answer.
    dialogs.AnswerNextBox(IDYES);
    EXPECT_TRUE(area->currentSubWindow()->close());
    // Deletion of the closed window is deferred and no event loop runs here, so the event is
    // delivered by hand before the registry is asked again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(instance("0"), nullptr);
    TV730Config fresh;
    EXPECT_EQ(fresh.GetTagList()->GetExtInfo()->GetName(1), "Ток");
}

namespace {

// Picks the signal in the signal choice dialog and confirms.
TScriptedDialogPresenter::TDialogScript choosing(const QString& name)
{
    // The name is captured by value because the script runs later, when the dialog opens and the
    // caller's argument may be gone.
    return [name](QDialog& dialog) {
        auto& tags = dynamic_cast<TfrmTagSelDlg&>(dialog);
        TframeTags& frame = *tags.Frame();
        const TWQTagInfo* record = tags.TagList()->FindByName(name);
        EXPECT_NE(record, nullptr) << name.toStdString();
        // Leaves before the null record is used. The int conversion keeps the lambda's return
        // types equal, since result() returns an int.
        if (record == nullptr)
            return int(QDialog::Rejected);
        frame.tlTags()->setCurrentIndex(frame.Model()->IndexOf(record->Node));
        EXPECT_TRUE(tags.OkButton()->isEnabled());
        tags.OkButton()->click();
        return tags.result();
    };
}

QToolButton* chooserButton(QTreeView& tree, int button)
{
    // Looks up the button by object name, so button 1 is "btnChoose1". The result is null while no
    // editor with such a button is open.
    return tree.viewport()->findChild<QToolButton*>(QStringLiteral("btnChoose") + QString::number(button));
}

} // namespace

TEST_F(TagListMenuTest, OperandGlyphsChooseAndTheCalculatorFillsA)
{
    TfrmTags* calc = openFormula("0");
    ASSERT_NE(calc, nullptr);
    TTagListEditor& editor = calc->Editor();
    TTagTreeModel* model = calc->Frame()->Model();
    QTreeView* tree = calc->Frame()->tlTags();
    TTagTreeNode* node = editor.Records().FindByID(2)->Node;
    const QModelIndex formula = model->IndexOf(node, editor.colFormula);
    QToolButton* x = chooserButton(*tree, 0);
    ASSERT_NE(x, nullptr);
    EXPECT_FALSE(x->icon().isNull());
    EXPECT_EQ(x->toolButtonStyle(), Qt::ToolButtonIconOnly);
    ASSERT_NE(chooserButton(*tree, 1), nullptr);
    // The glyph opens the signal choice; cancelled, the operand stays
    // unknown.
    dialogs.AnswerNextDialog([](QDialog&) { return int(QDialog::Rejected); });
    x->click();
    EXPECT_EQ(dialogs.DialogTitles(), QStringList({"Выбор сигналов"}));
    EXPECT_EQ(formula.data().toString(), "= [?X?]");
    // Closes the formula editor and moves the current cell off A, so that the single click below
    // has to open A's editor by itself.
    tree->closePersistentEditor(formula);
    tree->setCurrentIndex(model->IndexOf(node, editor.colFunction));

    // One click on A opens its editor; its calculator makes 1 * 3.
    const QModelIndex a = model->IndexOf(node, editor.colA);
    const QPoint at = tree->visualRect(a).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    auto* edit = qobject_cast<TCalcEdit*>(tree->indexWidget(a));
    ASSERT_NE(edit, nullptr) << "the first click opens the editor";
    edit->ShowCalculator();
    // The field starts at 1, so "*", "3" and "=" leave 3. The formula then shows the factor, which
    // it left out while A was 1.
    for (const QChar key : QStringLiteral("*3="))
        edit->PressKey(key);
    // commitData stores the editor's value in the model and closeEditor ends the edit, so the
    // commit has to come first.
    emit tree->itemDelegateForIndex(a)->commitData(edit);
    emit tree->itemDelegateForIndex(a)->closeEditor(edit);
    EXPECT_EQ(a.data().toString(), "3");
    EXPECT_EQ(formula.data().toString(), "= 3 * [?X?]");
    EXPECT_TRUE(editor.Modified());
}

// The glyph's choice offers the switched-on signals of every device, and the
// chosen one becomes the operand.
TEST_F(TagListMenuTest, TheOperandChoiceOffersTheSwitchedOnSignals)
{
    TfrmTags* calc = openFormula("1001");
    ASSERT_NE(calc, nullptr);
    QToolButton* x = chooserButton(*calc->Frame()->tlTags(), 0);
    ASSERT_NE(x, nullptr);

    QStringList offered;
    dialogs.AnswerNextDialog([&offered](QDialog& dialog) {
        TWQTagInfoList& list = *dynamic_cast<TfrmTagSelDlg&>(dialog).TagList();
        for (int i = 0; i < list.Count(); ++i) {
            // Only a record with a tree node is really on offer; signal 4, being switched off,
            // must not turn up.
            if (list.GetItem(i)->Node != nullptr)
                offered << list.GetItem(i)->FullName;
        }
        return choosing("dev$10\\i$1\\DDI")(dialog);
    });
    x->click();
    // Sorted as text, since the offered order is not under test; "dev$10" therefore comes before
    // "dev$3".
    offered.sort();
    EXPECT_EQ(offered, QStringList({"dev$10\\i$1\\DDI", "dev$3\\i$1\\AI", "dev$3\\i$1\\DI"}));
    TTagListEditor& editor = calc->Editor();
    const QModelIndex operands = calc->Frame()->Model()->IndexOf(editor.Records().FindByID(2)->Node, editor.colOperands);
    // The operands are stored as one separated string of IDs. The first is 3, the ID of the chosen
    // DDI signal.
    EXPECT_EQ(operands.data(Qt::EditRole).toString().section(QChar(TTagListEditor::kOperandSeparator), 0, 0), "3");
}

TEST_F(TagListMenuTest, OnOffButtonsChooseAndARefusedUploadIsRaised)
{
    menu.Click("mnuTags");
    TfrmTags* tags = instance("0");
    ASSERT_NE(tags, nullptr);
    TTagListEditor& editor = tags->Editor();
    TTagTreeModel* model = tags->Frame()->Model();
    QTreeView* tree = tags->Frame()->tlTags();
    tags->Frame()->ExpandAll();
    TTagTreeNode* ddi = editor.Records().FindByID(3)->Node;
    const QModelIndex on = model->IndexOf(ddi, editor.colOn);
    tree->setCurrentIndex(on);
    tree->edit(on);
    QToolButton* choose = chooserButton(*tree, 0);
    ASSERT_NE(choose, nullptr);
    dialogs.AnswerNextDialog(choosing("dev$3\\i$1\\DI"));
    choose->click();
    EXPECT_FALSE(on.data().toString().isEmpty());
    // The choice fills two cells: the visible one with text and this one with the ID of the chosen
    // signal.
    EXPECT_EQ(model->IndexOf(ddi, editor.colOnId).data(Qt::EditRole).toString(), "2");
    EXPECT_TRUE(editor.Modified());
    tree->closePersistentEditor(on);
    // A description goes into the signal descriptions file, which is sent.
    ASSERT_TRUE(model->setData(model->IndexOf(editor.Records().FindByID(1)->Node, TTagTreeModel::colSignal), "Ток",
                               Qt::EditRole));

    controller.RefuseNext(FakeController::Op::SendFile, 1);
    // A hand-written try block is used because the message is checked as well as the type.
    try {
        tags->Write();
        FAIL() << "no error";
    } catch (const EVX730Excetion& error) {
        EXPECT_TRUE(error.Message().startsWith("Не удалось записать изменения")) << error.what();
    }
    // A refused upload must leave the edits marked as unsaved, so that the next Write sends them
    // and only then clears the mark.
    EXPECT_TRUE(editor.Modified());
    tags->Write();
    EXPECT_FALSE(editor.Modified());
}
