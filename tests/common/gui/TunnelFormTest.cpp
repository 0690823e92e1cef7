/*
 * Checks the form that edits a tunnel request and what is written back into the request's [r]
 * section. A queued script records what the form showed, fills it in and clicks a button, while
 * EditTunnelRequest moves values between the section and the form. Confirming writes the name, the
 * lifetime and a type; cancelling or a refused name leaves the section as it was.
 */
#include "TunnelForm.h"

#include "DialogService.h"
#include "GlobalGuard.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"
#include "V730IniFile.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

TfrmTunnel& TunnelForm(QDialog& dialog)
{
    return dynamic_cast<TfrmTunnel&>(dialog);
}

// What the form showed when it opened.
struct TShown
{
    QString caption;
    QString text;
    bool switchOnEnabled = false;
};

// Records the form, types the description and lifetime, then presses the
// button as a user would.
TScriptedDialogPresenter::TDialogScript Press(bool switchOn, TShown* shown, const QString* description = nullptr,
                                              int ttl = 0)
{
    // The pointers are copied, not what they point to, so the shown record and the description
    // must live until the dialog has run.
    return [=](QDialog& dialog) {
        TfrmTunnel& form = TunnelForm(dialog);
        *shown = {form.DescriptionCaption(), form.DescriptionText(), form.SwitchOnButton()->isEnabled()};
        // A null description or a zero lifetime means that the form keeps the value it opened
        // with.
        if (description)
            form.DescriptionEdit()->setText(*description);
        if (ttl)
            form.TtlEdit()->setValue(ttl);
        (switchOn ? form.SwitchOnButton() : form.CancelButton())->click();
        // The click sets the dialog's result, so a press on a disabled button or a refused name is
        // not reported as accepted.
        return form.result();
    };
}

TEST(TunnelForm, TheFormHasItsTextsRangeAndDefaultButton)
{
    TfrmTunnel form;
    EXPECT_EQ(form.windowTitle(), "Параметры туннеля");
    EXPECT_EQ(form.DescriptionCaption(), "Параметр...");
    // Opened without a request, the form shows this error text in place of a serial number or port
    // name.
    EXPECT_EQ(form.DescriptionText(), "Ошибка параметра туннеля! Обратитесь в техподдержку!");
    EXPECT_EQ(form.TtlEdit()->text(), "600");
    EXPECT_EQ(form.SwitchOnButton()->text(), "Включить туннель");
    EXPECT_EQ(form.CancelButton()->text(), "Отмена");
    // With Cancel as the default button, pressing Enter does not switch the tunnel on by accident.
    EXPECT_TRUE(form.CancelButton()->isDefault());
    EXPECT_FALSE(form.SwitchOnButton()->isDefault());
    // The lifetime cannot leave its range, whatever is typed.
    for (const auto& [typed, kept] : {std::pair{5, 10}, std::pair{10800, 10800}, std::pair{20000, 10800}}) {
        // The spin box moves a value to the nearest limit: 5 becomes 10 and 20000 becomes 10800.
        form.TtlEdit()->setValue(typed);
        EXPECT_EQ(form.TtlEdit()->value(), kept);
    }
}

// The typed name goes back under the key it was read from. When both keys are present, link-desc
// takes precedence over dev-sn, as the third case shows with "COM3".
TEST(TunnelForm, EditTunnelRequestShowsTheKeyOfTheRequestAndWritesTheConfirmedRequest)
{
    struct TCase
    {
        const char* request;
        const char* caption;
        const char* text;
        const char* key;
    };
    const TCase cases[] = {
        {"[r]\r\ndev-sn=A-17\r\n", "Серийный номер", "A-17", "dev-sn"},
        {"[r]\r\nlink-desc=COM3\r\n", "Имя порта", "COM3", "link-desc"},
        {"[r]\r\nlink-desc=COM3\r\ndev-sn=A-17\r\n", "Имя порта", "COM3", "link-desc"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.request);
        TScriptedDialogPresenter boxes;
        TV730IniFile attributes;
        attributes.SetText(c.request);
        TShown shown;
        const QString typed = "typed name";
        boxes.AnswerNextDialog(Press(true, &shown, &typed, 120));
        EXPECT_EQ(EditTunnelRequest(attributes), QDialog::Accepted);
        EXPECT_EQ(shown.caption, c.caption);
        EXPECT_EQ(shown.text, c.text);
        EXPECT_TRUE(shown.switchOnEnabled);
        // Confirming sets the type to "new" although none of these requests had one.
        EXPECT_EQ(attributes.ReadString("r", "type", ""), "new");
        EXPECT_EQ(attributes.ReadString("r", c.key, ""), "typed name");
        EXPECT_EQ(attributes.ReadString("r", "ttl", ""), "120");
        EXPECT_TRUE(boxes.Boxes().isEmpty());
    }
}

TEST(TunnelForm, CancelLeavesTheRequestAsItWasAndWithoutAKeyOnlyCancelIsOpen)
{
    struct TCase
    {
        const char* request;
        bool switchOnEnabled;
        const char* text;
    };
    // A request with neither dev-sn nor link-desc opens with the error text and a disabled
    // switch-on button, leaving Cancel as the way out.
    const TCase cases[] = {
        {"[r]\r\ntype=free\r\n", false, "Ошибка параметра туннеля! Обратитесь в техподдержку!"},
        {"[r]\r\ndev-sn=1\r\n", true, "1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.request);
        TScriptedDialogPresenter boxes;
        TV730IniFile attributes;
        attributes.SetText(c.request);
        // The whole section is kept, so a key added by a cancelled dialog would be noticed as well
        // as a changed one.
        const QStringList before = attributes.ReadSectionValues("r");
        TShown shown;
        boxes.AnswerNextDialog(Press(false, &shown));
        EXPECT_EQ(EditTunnelRequest(attributes), QDialog::Rejected);
        EXPECT_EQ(shown.switchOnEnabled, c.switchOnEnabled);
        EXPECT_EQ(shown.text, QString::fromUtf8(c.text));
        EXPECT_EQ(attributes.ReadSectionValues("r"), before);
    }
}

TEST(TunnelForm, ANameWithADoubleQuoteIsRefusedAfterItsBox)
{
    QMainWindow mainWindow;
    mainWindow.setWindowTitle("Конфигуратор");
    // Declared after the window, so the global is released before the window is destroyed. The box
    // takes both its owner and its caption from this window.
    TScopedGlobal<QWidget*> owner(MainFormWindow, &mainWindow);
    TScriptedDialogPresenter boxes;
    TV730IniFile attributes;
    attributes.SetText("[r]\r\nlink-desc=COM3\r\n");
    TShown shown;
    // The quote is the only thing wrong with this name; the lifetime stays as the form set it.
    const QString typed = "Port \"A\"";
    boxes.AnswerNextDialog(Press(true, &shown, &typed));
    // The switch-on button was clicked, yet the outcome is Rejected, so callers need no separate
    // check for a refused name.
    EXPECT_EQ(EditTunnelRequest(attributes), QDialog::Rejected);
    ASSERT_EQ(boxes.Boxes().size(), 1);
    const TMessageBoxRequest& box = boxes.Boxes()[0];
    EXPECT_EQ(box.Caption, "Конфигуратор");
    EXPECT_EQ(box.Owner, &mainWindow);
    EXPECT_EQ(box.Icon(), MB_ICONERROR);
    EXPECT_EQ(box.Text, "Имя порта содержит символ двойных кавычек: \"\r\n\r\nPort \"A\"\r\n\r\n"
                        "Включить туннель с таким нименованием невозможно!");
    // The refusal comes before anything is written: neither type nor ttl has been added.
    EXPECT_EQ(attributes.ReadSectionValues("r"), QStringList({"link-desc=COM3"}));
}

} // namespace
