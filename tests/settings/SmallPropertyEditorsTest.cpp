/*
 * Covers two small property editors, the address filter and the account list, together with the
 * account chooser that the list opens. Rules that need no window are tested directly on the text
 * function, the row list and the models. The dialog tests start at the property's Edit, let a
 * queued handler work inside the dialog, and then compare the property's text and its display
 * text. Handlers have to be queued before the call that opens their dialog, also for a dialog
 * opened from within another.
 */
#include "AccountListRows.h"
#include "AccountsChoiceModel.h"
#include "FormAccountListProperty.h"
#include "FormAccountsChoice.h"
#include "FormIPFilter.h"
#include "ScriptedDialogPresenter.h"
#include "SettingsPropertyEditors.h"
#include "TypedListFixture.h"
#include "V730BlobProperties.h"
#include "V730SignalMapProperties.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDialogButtonBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>

namespace {

// Registers the editors in its constructor, so that Edit on a property finds the dialog to open.
// The property list is declared before the two pointers because their initialisers add to it.
class SmallPropertyEditorsTest : public TypedListFixture
{
protected:
    SmallPropertyEditorsTest() { RegisterSettingsPropertyEditors(); }

    TScriptedDialogPresenter boxes;
    TV730PropertyList list;
    TV730IPFilterProperty* ipFilter = list.AddNew<TV730IPFilterProperty>(
        &config, QStringLiteral("IPFilter"), QStringLiteral("Основные"), QStringLiteral("5|Разрешённые адреса"),
        QString());
    TV730AccountListProperty* accounts = list.AddNew<TV730AccountListProperty>(
        &config, QStringLiteral("mbox"), QStringLiteral("Основные"), QStringLiteral("00|Учётные записи"), QString());
};

// Gives the display text of one column, top to bottom, so that contents and row order are compared
// at once.
QStringList column(const QAbstractItemModel& model, int column)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, column).data().toString();
    return texts;
}

} // namespace

TEST_F(SmallPropertyEditorsTest, TheIPFilterKeepsAtMostFiveTrimmedLines)
{
    // Blank lines do not count towards the limit: the first text has nine line breaks but five
    // addresses and is accepted. Each kept line is trimmed and ends with CR LF. The content is not
    // checked for being an address, as the last case shows, and an empty text stays empty.
    const struct
    {
        const char* typed;
        const char* stored;  // null: refused
    } cases[] = {
        {" 10.0.0.1 \n\n10.0.0.2\r\n\n10.0.0.3\n10.0.0.4\n  \n10.0.0.5\n",
         "10.0.0.1\r\n10.0.0.2\r\n10.0.0.3\r\n10.0.0.4\r\n10.0.0.5\r\n"},
        {"1\n2\n3\n4\n5\n6", nullptr},
        {"", ""},
        {"any text the controller reads", "any text the controller reads\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::optional<QString> stored = TfrmIPFilter::AddressesText(QString::fromUtf8(c.typed));
        // Must stop the test on a mismatch, since the optional is dereferenced below.
        ASSERT_EQ(stored.has_value(), c.stored != nullptr);
        if (c.stored) {
            EXPECT_EQ(*stored, QString::fromUtf8(c.stored));
        }
    }
}

TEST_F(SmallPropertyEditorsTest, TheIPFilterOpensFromItsPropertyAndStoresOnOK)
{
    ipFilter->SetInitialText("10.1.1.1\r\n");
    // A sixth address is refused and the dialog stays with the text.
    boxes.AnswerNextDialog([](QDialog& dialog) {
        auto& filter = dynamic_cast<TfrmIPFilter&>(dialog);
        EXPECT_EQ(filter.windowTitle(), "Список разрешенных IP-адресов");
        EXPECT_EQ(filter.txtIPs()->toPlainText().trimmed(), "10.1.1.1");
        filter.txtIPs()->setPlainText("1\n2\n3\n4\n5\n6\n");
        // Six lines are refused: the message is shown, the result stays Rejected and the typed
        // text is left for correction. The second attempt, with one line, is accepted, and the
        // result the handler returns lets the property take the text.
        filter.StoreAddresses();
        EXPECT_EQ(filter.result(), QDialog::Rejected);
        EXPECT_EQ(filter.txtIPs()->toPlainText(), "1\n2\n3\n4\n5\n6\n");
        filter.txtIPs()->setPlainText("\n10.2.2.2\n\n");
        filter.StoreAddresses();
        return filter.result();
    });
    ipFilter->Edit(nullptr);
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Boxes()[0].Text, "Допускается не более  5 адресов.");
    EXPECT_EQ(boxes.Boxes()[0].Caption, "Список разрешенных IP-адресов");
    EXPECT_EQ(ipFilter->Text(), "10.2.2.2\r\n");
    // The display text counts the stored lines, here one.
    EXPECT_EQ(ipFilter->GetDisplayText(), "Разрешено 1 адресов");

    // Empty: no restriction.
    boxes.AnswerNextDialog([](QDialog& dialog) {
        auto& filter = dynamic_cast<TfrmIPFilter&>(dialog);
        filter.txtIPs()->clear();
        filter.StoreAddresses();
        return filter.result();
    });
    ipFilter->Edit(nullptr);
    EXPECT_EQ(ipFilter->Text(), "");
    EXPECT_EQ(ipFilter->GetDisplayText(), "Без ограничений");

    // Read-only: nothing can be typed or stored.
    ipFilter->SetReadOnly(true);
    // Built directly and not run, as only its initial state matters here.
    TfrmIPFilter readOnly(*ipFilter);
    EXPECT_TRUE(readOnly.txtIPs()->isReadOnly());
    EXPECT_FALSE(readOnly.OkButton()->isEnabled());
}

TEST_F(SmallPropertyEditorsTest, AccountRowsAddDeleteAndMoveInThePartsOrders)
{
    // Stands in for the lookup of account names: a reference ending in /1 has a description, and
    // for the others the row shows the reference itself.
    TAccountListRows rows([](const QString& reference) {
        return reference.endsWith("/1") ? QStringLiteral("Офис") : QString();
    });
    const auto ids = [&rows] {
        QStringList result;
        for (const TAccountListRows::TRow& row : rows.Rows())
            result << row.Id;
        return result;
    };
    const auto numbers = [&rows] {
        QList<int> result;
        for (const TAccountListRows::TRow& row : rows.Rows())
            result << row.Idx;
        return result;
    };
    const QString four = "/mbox/cfg/1\r\n/mbox/cfg/2\r\n/mbox/cfg/3\r\n/mbox/cfg/4\r\n";
    rows.Load(four);
    EXPECT_EQ(rows.Rows()[0].Description, "Офис");
    EXPECT_EQ(rows.Rows()[1].Description, "/mbox/cfg/2");
    // Rows 2 and 3 of 4 deleted.
    rows.Delete({1, 2});
    EXPECT_EQ(ids(), QStringList({"/mbox/cfg/1", "/mbox/cfg/4"}));
    EXPECT_EQ(numbers(), QList<int>({1, 2}));
    // Rows 3 and 4 dragged onto row 1.
    rows.Load(four);
    // The dragged rows keep their order and land ahead of the target row: 1, 2, 3, 4 becomes 3, 4,
    // 1, 2.
    ASSERT_TRUE(rows.Move({2, 3}, 0));
    EXPECT_EQ(ids(), QStringList({"/mbox/cfg/3", "/mbox/cfg/4", "/mbox/cfg/1", "/mbox/cfg/2"}));
    EXPECT_EQ(numbers(), QList<int>({1, 2, 3, 4}));
    // Onto one of the dragged rows: nothing; below the last row: to the end.
    EXPECT_FALSE(rows.Move({0, 1}, 1));
    ASSERT_TRUE(rows.Move({0}, -1));
    EXPECT_EQ(ids(), QStringList({"/mbox/cfg/4", "/mbox/cfg/1", "/mbox/cfg/2", "/mbox/cfg/3"}));
    // An account listed already is not added again; the new ones in order.
    EXPECT_EQ(rows.Add({"/mbox/cfg/2", "/mbox/cfg/9", "/mbox/cfg/8"}), 2);
    EXPECT_EQ(ids().mid(4), QStringList({"/mbox/cfg/9", "/mbox/cfg/8"}));
    EXPECT_EQ(numbers().last(), 6);
    // Blank lines give no row; a row of blanks has no Id and is not stored.
    rows.Load("\r\n /mbox/cfg/1 \r\n  \r\n");
    EXPECT_EQ(numbers(), QList<int>({2, 3}));
    EXPECT_EQ(rows.StoreText(), "/mbox/cfg/1\r\n");
}

TEST_F(SmallPropertyEditorsTest, TheAccountListDialogOpensFromItsPropertyAndStoresItsOrder)
{
    accounts->SetInitialText("/mbox/cfg/2\r\n/mbox/cfg/7\r\n");
    boxes.AnswerNextDialog([this](QDialog& dialog) {
        auto& editor = dynamic_cast<TfrmAccountListProperty&>(dialog);
        EXPECT_EQ(editor.windowTitle(), "Учётные записи");
        // The first reference is a known account and shows its name; the second is unknown and
        // shows as it is stored.
        EXPECT_EQ(column(editor.Model(), TAccountListModel::colDescription), QStringList({"Старый", "/mbox/cfg/7"}));
        EXPECT_TRUE(editor.tlMailboxes()->isColumnHidden(TAccountListModel::colId));
        // "Добавить": both accounts chosen, the listed one not again.
        boxes.AnswerNextDialog([](QDialog& choiceDialog) {
            auto& choice = dynamic_cast<TfrmAccountsChoice&>(choiceDialog);
            EXPECT_EQ(choice.windowTitle(), "Выбор учётных записей");
            EXPECT_EQ(column(choice.Model(), TAccountsChoiceModel::colMailbox), QStringList({"Офис", "Старый"}));
            choice.Action("mnuAll")->trigger();
            // Emitting the button box's signal stands for a click on OK.
            emit choice.findChild<QDialogButtonBox*>()->accepted();
            return choice.result();
        });
        editor.Action("mnuAdd")->trigger();
        EXPECT_EQ(column(editor.Model(), TAccountListModel::colId),
                  QStringList({"/mbox/cfg/2", "/mbox/cfg/7", "/mbox/cfg/1"}));
        // Dragging the last row onto the first.
        QScopedPointer<QMimeData> dragged(editor.Model().mimeData({editor.Model().index(2, 0)}));
        EXPECT_TRUE(editor.Model().dropMimeData(dragged.get(), Qt::MoveAction, -1, -1, editor.Model().index(0, 0)));
        EXPECT_EQ(column(editor.Model(), TAccountListModel::colIdx), QStringList({"1", "2", "3"}));
        // Deleting the selected middle row.
        editor.tlMailboxes()->selectionModel()->select(editor.Model().index(1, 0),
                                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        editor.Action("mnuDelete")->trigger();
        EXPECT_EQ(column(editor.Model(), TAccountListModel::colId), QStringList({"/mbox/cfg/1", "/mbox/cfg/7"}));
        // Undo restores the text as opened; then the edit again, and OK.
        editor.Action("mnuUndo")->trigger();
        EXPECT_EQ(column(editor.Model(), TAccountListModel::colId), QStringList({"/mbox/cfg/2", "/mbox/cfg/7"}));
        // From the restored order 2, 7, row 1 goes ahead of row 0. The property therefore ends up
        // with 7, 2, and none of the undone steps is stored.
        editor.Model().Move({1}, 0);
        editor.StoreRows();
        return editor.result();
    });
    accounts->Edit(nullptr);
    EXPECT_EQ(accounts->Text(), "/mbox/cfg/7\r\n/mbox/cfg/2\r\n");
    EXPECT_EQ(accounts->GetDisplayText(), "2 аккаунта");
}

TEST_F(SmallPropertyEditorsTest, TheAccountChoiceListsEveryAccountAndGivesTheCheckedOnes)
{
    TAccountsChoiceModel model(config);
    // In Fatal mode a broken model rule ends the test run at once, and the tester keeps watching
    // through the loads and checks below.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.LoadAccounts();
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Учётная запись");
    EXPECT_EQ(model.SelectedRefs(), "");
    // The check box sits in column 0 and is set through its own role. The references come out in
    // row order, one line each.
    EXPECT_TRUE(model.setData(model.index(1, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(model.SelectedRefs(), "/mbox/cfg/2\r\n");
    model.SetAllChecked(true);
    EXPECT_EQ(model.SelectedRefs(), "/mbox/cfg/1\r\n/mbox/cfg/2\r\n");
    model.SetAllChecked(false);
    EXPECT_EQ(model.SelectedRefs(), "");
    // Refresh reads the controller again.
    put("/usr/moravel/cfg/mbox/list.ini", "[/mbox/list]\r\nnextid=2\r\n");
    model.Refresh();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.SelectedRefs(), "");

    // A list that cannot be read: reported, the dialog still opens.
    controller.FailNext(FakeController::Op::GetFile, EVX730Excetion("нет связи"), 10);
    // Without the reset the accounts already read could be used again; after it the dialog's
    // constructor has to ask the controller and meets the failure.
    config.Reset();
    TfrmAccountsChoice choice(config);
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Boxes()[0].Text, "Не удалось выполнить загрузку конфигурации.");
    EXPECT_EQ(choice.Model().rowCount(), 0);
}

TEST_F(SmallPropertyEditorsTest, TheAccountListModelPassesTheTester)
{
    TAccountListModel model([](const QString&) { return QString(); });
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.Load("/mbox/cfg/1\r\n/mbox/cfg/2\r\n/mbox/cfg/3\r\n");
    // The row lands ahead of row 2, so 1, 2, 3 becomes 2, 1, 3. Deleting row 0 then leaves 1 and
    // 3, and the new account 5 goes to the end.
    model.Move({0}, 2);
    model.Delete({0});
    model.Add({"/mbox/cfg/5"});
    EXPECT_EQ(column(model, TAccountListModel::colId), QStringList({"/mbox/cfg/1", "/mbox/cfg/3", "/mbox/cfg/5"}));
    // A drop between rows goes before the next one; below the last, to the end.
    QScopedPointer<QMimeData> first(model.mimeData({model.index(0, 0), model.index(0, 1)}));
    EXPECT_TRUE(model.dropMimeData(first.get(), Qt::MoveAction, 3, 0, {}));
    EXPECT_EQ(column(model, TAccountListModel::colId), QStringList({"/mbox/cfg/3", "/mbox/cfg/5", "/mbox/cfg/1"}));
    // The list accepts moves only; a copy is refused, as it would repeat an account.
    EXPECT_FALSE(model.dropMimeData(first.get(), Qt::CopyAction, -1, -1, {}));
}
