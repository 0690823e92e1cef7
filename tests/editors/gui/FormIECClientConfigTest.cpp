/*
 * Opens the IEC client's element list editor through its property's Edit and checks what text the
 * property holds afterwards. Each test loads a text of numbered sections and queues a handler that
 * works on the dialog, and Edit then runs that handler. An accepted dialog stores its rows as a
 * renumbered list, while a read-only or rejected one leaves the text as it was.
 */
#include "FormIECClientConfig.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "IECAddressSet.h"
#include "IECClientElementList.h"
#include "PropertyEditors.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"
#include "V730ModelHost.h"
#include "V730ModelInit.h"
#include "V730PropertyList.h"
#include "V730SignalMapProperties.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

using List = TIECClientElementList;

class FormIECClientConfigTest : public ::testing::Test
{
protected:
    FormIECClientConfigTest()
    {
        RegisterPropertyEditors();
        property = list.AddNew<TV730IECClientDataProperty>(nullptr, QStringLiteral("Config"), QString(),
                                                           QStringLiteral("Перечень"), QString());
    }

    TScopedV730Model v730model;
    TScopedModelHost host;
    TScopedGlobal<bool> mode{ExclusiveMode, false};
    TScriptedDialogPresenter boxes;
    TV730PropertyList list;
    TV730IECClientDataProperty* property = nullptr;
};

TEST_F(FormIECClientConfigTest, EditAddsDeletesAndStoresTheRenumberedList)
{
    property->SetShowFunction(2);
    // The second section has no iecadr and gives no row, so the dialog starts with one element.
    property->SetInitialText("[1]\r\ntype=0\r\niecadr=11\r\n[2]\r\ntype=1\r\n");
    boxes.AnswerNextDialog([this](QDialog& opened) {
        auto& dialog = dynamic_cast<TfrmIECClientConfig&>(opened);
        QAbstractItemModelTester tester(dialog.Elements(), QAbstractItemModelTester::FailureReportingMode::Warning);
        EXPECT_EQ(dialog.windowTitle(), "Перечень элементов");
        EXPECT_TRUE(dialog.tlElements()->isColumnHidden(List::colFun));
        EXPECT_EQ(dialog.Elements()->rowCount(), 1);
        EXPECT_EQ(dialog.Action("mnuAdd")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Insert));
        EXPECT_EQ(dialog.Action("mnuUndo")->text(), "Убрать изменения ");
        // This second dialog opens from inside the first one's handler, so its answer is queued
        // here, just before the click.
        boxes.AnswerNextDialog([](QDialog& many) {
            auto& range = dynamic_cast<TfrmIECClientAddManyElements&>(many);
            // The start offered is 12, one past the only address in use, 11.
            EXPECT_EQ(range.txtFrom()->value(), 12);
            range.txtFrom()->setValue(10);
            // From 10 to 12 there are three addresses, but 11 is taken. Only 10 and 12 are added,
            // which makes 1 + 2 = 3 rows.
            range.txtTo()->setValue(12);
            range.cmbTypes()->setCurrentIndex(1);
            EXPECT_EQ(range.TypeValue(), 1);
            return int(QDialog::Accepted);
        });
        dialog.mnuAddManyClick();
        EXPECT_EQ(dialog.Elements()->rowCount(), 3);
        dialog.mnuAddClick();
        EXPECT_EQ(dialog.Elements()->Cell(3, List::colAddr), "13");
        dialog.tlElements()->setCurrentIndex(dialog.Elements()->index(0, List::colAddr));
        // Row 0 is the loaded element with address 11, so 10, 12 and 13 remain.
        dialog.mnuDeleteClick();
        // A duplicate address typed into a cell is refused with its reason.
        EXPECT_FALSE(dialog.Elements()->setData(dialog.Elements()->index(0, List::colAddr), "12"));
        EXPECT_EQ(dialog.Elements()->LastError(), "Элемент с адресом 12 уже существует");
        dialog.pnlBottomClickOk();
        return dialog.result();
    });
    property->Edit(nullptr);
    // Sections are numbered anew from 1 in row order. The keys depend on the type: type 1 rows
    // carry a and b, the type 0 row carries inv.
    EXPECT_EQ(property->Text(), "[1]\r\ntype=1\r\niecadr=10\r\na=1\r\nb=0\r\n\r\n"
                                "[2]\r\ntype=1\r\niecadr=12\r\na=1\r\nb=0\r\n\r\n"
                                "[3]\r\ntype=0\r\niecadr=13\r\ninv=0\r\n\r\n");
}

TEST_F(FormIECClientConfigTest, FunctionModeShowsTheFunctionAndAReadOnlyListCannotBeStored)
{
    property->SetShowFunction(1);
    property->SetInitialText("[1]\r\ntype=0\r\niecadr=928\r\n");
    property->SetReadOnly(true);
    boxes.AnswerNextDialog([](QDialog& opened) {
        auto& dialog = dynamic_cast<TfrmIECClientConfig&>(opened);
        EXPECT_FALSE(dialog.tlElements()->isColumnHidden(List::colFun));
        // 928 is 3 * 256 + 160, and the function column shows the low byte.
        EXPECT_EQ(dialog.Elements()->Cell(0, List::colFun), "160");
        EXPECT_FALSE(dialog.OkButton()->isEnabled());
        // A read-only dialog has no such action at all, not merely a disabled one.
        EXPECT_EQ(dialog.Action("mnuAdd"), nullptr);
        // Calling the handler directly passes by the disabled button, and the text must still stay
        // as loaded.
        dialog.pnlBottomClickOk();
        return dialog.result();
    });
    property->Edit(nullptr);
    EXPECT_EQ(property->Text(), "[1]\r\ntype=0\r\niecadr=928\r\n");
}

TEST_F(FormIECClientConfigTest, ACellThatIsNoNumberKeepsTheDialogOpen)
{
    property->SetInitialText("[1]\r\ntype=1\r\niecadr=1\r\na=x\r\n");
    boxes.AnswerNextDialog([this](QDialog& opened) {
        auto& dialog = dynamic_cast<TfrmIECClientConfig&>(opened);
        // The value x loads without complaint; the number check comes only on OK.
        dialog.pnlBottomClickOk();
        EXPECT_EQ(dialog.result(), 0);
        // value(0) yields an empty box if none was shown, so the comparison fails cleanly.
        EXPECT_EQ(boxes.Boxes().value(0).Text, "'x' - недопустимое целое значение");
        return int(QDialog::Rejected);
    });
    property->Edit(nullptr);
    EXPECT_EQ(property->Text(), "[1]\r\ntype=1\r\niecadr=1\r\na=x\r\n");
}

} // namespace
