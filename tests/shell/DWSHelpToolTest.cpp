// The script editor's code completion and argument hint on a real
// QScintilla editor driven by key and mouse events, headless.

#include "DWSHelpTool.h"
#include "MassUpdateTestUnit.h"
#include "QtTestPrinters.h"

#include <Qsci/qsciscintilla.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDialog>
#include <QListView>
#include <QScreen>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Copies the names in the order of the popup's content, so a test can go on using them after the
// list has changed.
QStringList itemNames(TDWSHelper& helper)
{
    QStringList names;
    for (const TSymbol* s : helper.PopupBox().Content().Items())
        names << s->Name();
    return names;
}

// Gives an empty string when nothing is selected, so a comparison fails instead of reading through
// a null pointer.
QString selectedName(TDWSHelper& helper)
{
    const TSymbol* s = helper.PopupBox().Selected();
    return s ? s->Name() : QString();
}

// Installed on the editor before the helper, so it sees what the helper
// lets through to the editor: the keys, each once.
class TKeySpy : public QObject
{
public:
    QStringList keys;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Returning false here and below passes the event on, so the spy records without changing
        // what the editor receives.
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        // QTest sends separate presses for the modifier keys. Skipping them leaves one entry, such
        // as "Ctrl+Space", for each shortcut.
        case Qt::Key_Control:
        case Qt::Key_Shift: break;
        // QKeySequence writes letters as capitals, so a typed "dd" is recorded as "D" twice.
        default: keys << QKeySequence(key->keyCombination()).toString();
        }
        return false;
    }
};

// Puts a real editor into a dialog and connects the helper to that editor and to a script engine.
// The dialog matters because it closes on Esc by default, which the helper has to prevent while
// its list is open.
class DWSHelpTool : public ::testing::Test
{
protected:
    DWSHelpTool()
    {
        // The callback is empty because the tests need the unit's declarations for completion and
        // do not run a script.
        engine->AddUnit(MassUpdateTestUnit([](const QString&, TScriptCall&) {}));
        auto* layout = new QVBoxLayout(window.get());
        editor = new QsciScintilla;
        layout->addWidget(editor);
        // Qt calls the filter installed last first, so the spy has to be installed before
        // SetEditor. The other way round it would also record the keys that the helper keeps for
        // itself, and the checks for an empty key list would fail.
        editor->installEventFilter(&spy);
        editor->viewport()->installEventFilter(&spy);
        helper->SetScript(engine.get());
        helper->SetEditor(editor);
        window->resize(600, 400);
        window->show();
        window->activateWindow();
        editor->setFocus();
    }

    // Activation and focus arrive through the event loop, so they are awaited before any key is
    // sent. The waits are here and not in the constructor because ASSERT needs a function it can
    // return from; when one fails, the test body is skipped.
    void SetUp() override
    {
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::focusWidget() != nullptr; }, 2000));
    }

    // Keys go where the application sends them: to the focus widget.
    QWidget* target() const { return QApplication::focusWidget() ? QApplication::focusWidget() : editor; }

    // "|" marks where the caret goes.
    void setText(const QString& text)
    {
        // The text must contain a "|". Setting it directly produces no key events, so neither the
        // spy nor the helper's key handling sees it.
        QString plain = text;
        const qsizetype at = plain.indexOf(u'|');
        plain.remove(at, 1);
        editor->setText(plain);
        const QString before = plain.left(at);
        const int line = int(before.count(u'\n'));
        editor->setCursorPosition(line, int(before.size() - before.lastIndexOf(u'\n') - 1));
    }
    void type(const QString& text) { QTest::keyClicks(target(), text); }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(target(), k, modifiers); }
    // The editor returns a line together with its line end, which is removed so that inner lines
    // and the last one compare alike.
    QString line(int i) const { return editor->text(i).remove(u'\r').remove(u'\n'); }

    // Destruction runs in reverse order: the helper goes first, while the editor and the engine
    // still exist, then the window with the editor in it, then the spy and the engine. Some tests
    // break this order on purpose.
    std::unique_ptr<TScriptEngine> engine = std::make_unique<TScriptEngine>();
    TKeySpy spy;
    std::unique_ptr<QDialog> window = std::make_unique<QDialog>();
    // Owned by the window through its layout, so the fixture does not delete it.
    QsciScintilla* editor = nullptr;
    std::unique_ptr<TDWSHelper> helper = std::make_unique<TDWSHelper>();
};

TEST_F(DWSHelpTool, MemberListOpensByItselfAfterAFullStop)
{
    setText(QStringLiteral("var L: TStringList; I: Integer;\n|"));
    type(QStringLiteral("L."));
    EXPECT_EQ(line(1), QStringLiteral("L."));
    // The full stop starts a timer and does not open the list at once, so both states are checked
    // before the wait.
    EXPECT_TRUE(helper->IsPopupTimerPending());
    EXPECT_FALSE(helper->PopupBox().IsShown());
    ASSERT_TRUE(QTest::qWaitFor([this] { return helper->PopupBox().IsShown(); }, 3000));
    EXPECT_EQ(itemNames(*helper).size(), 14);
    EXPECT_EQ(selectedName(*helper), QStringLiteral("Add"));
    // The popup never takes the keyboard.
    EXPECT_TRUE(editor->hasFocus() || editor->viewport()->hasFocus());

    // Esc closes the list and Enter then starts a new line, so that "I." does not continue "L.".
    key(Qt::Key_Escape);
    key(Qt::Key_Return);
    type(QStringLiteral("I."));
    EXPECT_TRUE(helper->IsPopupTimerPending());
    // An Integer has no members to list. The timer must run out first, because a check made while
    // it is pending would pass for the wrong reason.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !helper->IsPopupTimerPending(); }, 3000));
    EXPECT_FALSE(helper->PopupBox().IsShown());
    // "=", Enter and the caret keys cancel a pending popup.
    const std::pair<const char*, std::function<void()>> cancels[] = {
        {"=", [this] { type(QStringLiteral("=")); }},
        {"Enter", [this] { key(Qt::Key_Return); }},
        {"Up", [this] { key(Qt::Key_Up); }},
        {"End", [this] { key(Qt::Key_End); }},
    };
    for (const auto& [name, cancel] : cancels) {
        type(QStringLiteral("L."));
        // Proves that the popup was pending, so that the check after cancel() shows the effect of
        // that key.
        ASSERT_TRUE(helper->IsPopupTimerPending()) << name;
        cancel();
        EXPECT_FALSE(helper->IsPopupTimerPending()) << name;
    }
}

TEST_F(DWSHelpTool, CtrlSpaceListsEverythingButNothingInsideAString)
{
    // The string is left open, so the caret is inside it. The shortcut must neither open the list
    // nor put a blank into the text.
    setText(QStringLiteral("Log('abc|"));
    key(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_FALSE(helper->PopupBox().IsShown());
    EXPECT_EQ(line(0), QStringLiteral("Log('abc"));

    setText(QStringLiteral("var LocalFileName: string;\n|"));
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(helper->PopupBox().IsShown());
    const QStringList names = itemNames(*helper);
    // A sample of functions, types and the script's own variable. Looking for single names lets
    // the list grow without breaking the test.
    for (const char* name : {"LoadFile", "UpdateIsOK", "Copy", "TStringList", "Integer", "LocalFileName"})
        EXPECT_TRUE(names.contains(QLatin1String(name))) << name;
    EXPECT_EQ(line(1), QString());
    EXPECT_EQ(helper->PopupBox().List().model()->rowCount(), int(names.size()));
}

TEST_F(DWSHelpTool, LettersMoveTheSelection)
{
    setText(QStringLiteral("var L: TStringList;\nL.|"));
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(helper->PopupBox().IsShown());
    // Each step continues from the one before. "S" selects SaveToFile and "St" selects Strings;
    // "Stq" matches nothing, so the selection falls back to the first item while the list stays
    // open. Backspace returns to "St", Down goes one further to Text, and Home goes to the top.
    const std::pair<std::function<void()>, const char*> steps[] = {
        {[this] { type(QStringLiteral("S")); }, "SaveToFile"},
        {[this] { type(QStringLiteral("t")); }, "Strings"},
        {[this] { type(QStringLiteral("q")); }, "Add"},
        {[this] { key(Qt::Key_Backspace); }, "Strings"},
        {[this] { key(Qt::Key_Down); }, "Text"},
        {[this] { key(Qt::Key_Home); }, "Add"},
    };
    for (const auto& [step, selected] : steps) {
        step();
        ASSERT_TRUE(helper->PopupBox().IsShown()) << selected;
        EXPECT_EQ(selectedName(*helper), QLatin1String(selected));
    }
    // Up, Down, Home and End moved the list, not the caret.
    EXPECT_EQ(line(1), QStringLiteral("L.St"));
}

TEST_F(DWSHelpTool, EnterAcceptsTheWholeWordAsOneUndoStep)
{
    // The caret is inside the word "Sxyz". The "S" before it chooses the item, but accepting
    // replaces the whole word, so "xyz" must not remain behind SaveToFile.
    setText(QStringLiteral("var L: TStringList;\nL.S|xyz := 1;"));
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(helper->PopupBox().IsShown());
    EXPECT_EQ(selectedName(*helper), QStringLiteral("SaveToFile"));
    spy.keys.clear();
    key(Qt::Key_Return);
    // The helper keeps this Enter for itself. If it reached the editor, it would also break the
    // line.
    EXPECT_EQ(spy.keys, QStringList());
    EXPECT_FALSE(helper->PopupBox().IsShown());
    EXPECT_EQ(editor->lines(), 2);
    EXPECT_EQ(line(1), QStringLiteral("L.SaveToFile := 1;"));
    // A single undo brings back "Sxyz", so removing the old word and inserting the new one form
    // one undo step.
    editor->undo();
    EXPECT_EQ(line(1), QStringLiteral("L.Sxyz := 1;"));

    // Space accepts as well and inserts nothing.
    setText(QStringLiteral("var L: TStringList;\nL.Cou|"));
    key(Qt::Key_Space, Qt::ControlModifier);
    key(Qt::Key_Space);
    EXPECT_EQ(line(1), QStringLiteral("L.Count"));
    EXPECT_FALSE(helper->PopupBox().IsShown());
    // With the list hidden Enter is a line break again.
    key(Qt::Key_Return);
    EXPECT_EQ(editor->lines(), 3);
}

TEST_F(DWSHelpTool, EscClosesOnlyTheList)
{
    setText(QStringLiteral("var L: TStringList;\nL.|"));
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(helper->PopupBox().IsShown());
    spy.keys.clear();
    key(Qt::Key_Escape);
    EXPECT_FALSE(helper->PopupBox().IsShown());
    EXPECT_EQ(spy.keys, QStringList());
    EXPECT_TRUE(window->isVisible());
    // With the list hidden Esc is the editor's again.
    key(Qt::Key_Escape);
    EXPECT_EQ(spy.keys, QStringList {QStringLiteral("Esc")});

    // An Esc that reaches the window while the list is shown.
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(helper->PopupBox().IsShown());
    // Sent straight to the window, this Esc bypasses the editor. The helper must therefore watch
    // the window too, or the dialog would close together with its list.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    QApplication::sendEvent(window.get(), &esc);
    EXPECT_FALSE(helper->PopupBox().IsShown());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(DWSHelpTool, LeftRightClicksAndFocusLossHideTheList)
{
    const std::pair<const char*, std::function<void()>> hiders[] = {
        {"Left", [this] { key(Qt::Key_Left); }},
        {"Right", [this] { key(Qt::Key_Right); }},
        {"click", [this] { QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(5, 5)); }},
        {"focus", [this] { editor->clearFocus(); }},
    };
    for (const auto& [name, hide] : hiders) {
        setText(QStringLiteral("var L: TStringList;\nL.Co|"));
        // The last hider takes the focus away, so every round sets it again and does not depend on
        // the order of the table.
        editor->setFocus();
        key(Qt::Key_Space, Qt::ControlModifier);
        ASSERT_TRUE(helper->PopupBox().IsShown()) << name;
        hide();
        EXPECT_FALSE(helper->PopupBox().IsShown()) << name;
        // Hiding must also empty the content, so that no symbols from the old list are kept.
        EXPECT_TRUE(helper->PopupBox().Content().Items().empty()) << name;
    }
}

TEST_F(DWSHelpTool, HintFollowsTheCommaAndGoesAfterTheParenthesis)
{
    setText(QStringLiteral("var S: String;\nif |"));
    type(QStringLiteral("LoadFile("));
    TArgHintWindow& hint = helper->ArgHintWindow();
    ASSERT_TRUE(hint.IsShown());
    ASSERT_EQ(hint.State().Parameters().size(), 2u);
    EXPECT_EQ(hint.State().Parameters()[0]->Name(), QStringLiteral("RemoteFileName"));
    EXPECT_EQ(hint.State().Parameters()[1]->Name(), QStringLiteral("ResultLocalFileName"));
    EXPECT_EQ(hint.State().ParameterIndex(), 0);
    EXPECT_EQ(hint.Panel().size(), hint.WantedSize());
    // The comma and the parenthesis inside the quotes do not count. The comma after the closing
    // quote moves the hint from parameter 0 to 1.
    type(QStringLiteral("'a,(b', "));
    ASSERT_TRUE(hint.IsShown());
    EXPECT_EQ(hint.State().ParameterIndex(), 1);
    type(QStringLiteral("S"));
    EXPECT_TRUE(hint.IsShown());
    type(QStringLiteral(")"));
    EXPECT_FALSE(hint.IsShown());
    // The closing parenthesis ends the call, so the state is dropped and not just the panel
    // hidden.
    EXPECT_FALSE(hint.State().IsPrepared());

    // Ctrl+Shift+Space inside a call brings it back; Ctrl+Space there opens
    // the list instead, which hides the hint.
    key(Qt::Key_Left);
    // Left has put the caret back before the ")", inside the call and behind its comma, so the
    // hint opens at parameter 1. The shortcut adds no blank to the text, as the check of the line
    // shows.
    key(Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(hint.IsShown());
    EXPECT_EQ(hint.State().ParameterIndex(), 1);
    EXPECT_EQ(line(1), QStringLiteral("if LoadFile('a,(b', S)"));
    key(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(helper->PopupBox().IsShown());
    EXPECT_FALSE(hint.IsShown());
}

TEST_F(DWSHelpTool, PopupsOpenBelowTheCaret)
{
    // Cyrillic text before the caret: Scintilla counts its bytes, the
    // editor's index its characters.
    setText(QStringLiteral("var L: TStringList;\nLog('Привет, мир'); LoadFile(|"));
    key(Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(helper->ArgHintWindow().IsShown());
    // The expected place is worked out from Scintilla's own byte position, so a helper that mixed
    // up bytes and characters would show its panel too far to one side.
    const long position = editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    // Both point messages take the position as the second argument and ignore the first, which is
    // passed as 0.
    const int x = int(editor->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, position));
    const int y = int(editor->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, position));
    const int height = int(editor->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 1UL));
    QList<QRect> monitors;
    for (const QScreen* screen : QGuiApplication::screens())
        monitors << screen->geometry();
    // The anchor is one line height below the caret. The panel's size goes in as well, because the
    // hint and the list differ in size and each must fit on a monitor.
    const auto expected = [&](QSize size) {
        return PlaceOnMonitors(editor->viewport()->mapToGlobal(QPoint(x, y + height)), size, monitors, height);
    };
    TPanelEx& hint = helper->ArgHintWindow().Panel();
    EXPECT_EQ(hint.pos(), expected(hint.size()));

    // The caret has not moved since the hint, so x, y and height still hold for the list.
    key(Qt::Key_Space, Qt::ControlModifier);
    TPanelEx& list = helper->PopupBox().Panel();
    ASSERT_TRUE(list.isVisible());
    EXPECT_EQ(list.size(), QSize(350, 100));
    EXPECT_EQ(list.pos(), expected(list.size()));
}

TEST_F(DWSHelpTool, DoubleClickAcceptsAndTheItemHintShowsOnlyOverTheSelection)
{
    setText(QStringLiteral("var L: TStringList;\nL.|"));
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(helper->PopupBox().IsShown());
    QListView& list = helper->PopupBox().List();
    const QRect first = list.visualRect(list.model()->index(0, 0));
    const QRect second = list.visualRect(list.model()->index(1, 0));
    ASSERT_TRUE(first.isValid() && second.isValid());
    EXPECT_EQ(first.height(), second.height());

    // The unselected row comes first, while no tooltip is visible yet. The events are sent
    // directly, so the test does not depend on a resting mouse pointer.
    QHelpEvent overOther(QEvent::ToolTip, second.center(), list.viewport()->mapToGlobal(second.center()));
    QApplication::sendEvent(list.viewport(), &overOther);
    EXPECT_FALSE(QToolTip::isVisible());
    QHelpEvent overSelected(QEvent::ToolTip, first.center(), list.viewport()->mapToGlobal(first.center()));
    QApplication::sendEvent(list.viewport(), &overSelected);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("function Add (S: String): Integer;"));
    QToolTip::hideText();

    // The platform sends press and release before the double click.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, second.center());
    // A single click must leave the list open, or the double click that follows would find nothing
    // to accept.
    EXPECT_TRUE(helper->PopupBox().IsShown());
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(line(1), QStringLiteral("L.ClassName"));
    EXPECT_FALSE(helper->PopupBox().IsShown());
}

TEST_F(DWSHelpTool, ListModel)
{
    setText(QStringLiteral("var L: TStringList;\nL.|"));
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(helper->PopupBox().IsShown());
    QAbstractItemModel* model = helper->PopupBox().List().model();
    // The tester watches the model while the list is emptied below. In Warning mode it writes
    // broken model rules to the log and does not fail the test.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Warning);
    const QModelIndex strings = model->index(12, 0);
    EXPECT_EQ(strings.data(TCompletionItemModel::KindRole).toString(), QStringLiteral("property"));
    EXPECT_EQ(strings.data(TCompletionItemModel::NameRole).toString(), QStringLiteral("Strings"));
    // The signature begins with a blank because it is shown right behind the name.
    EXPECT_EQ(strings.data(TCompletionItemModel::SignatureRole).toString(), QStringLiteral(" [Index: Integer]: String;"));
    helper->HideCompletion();
    EXPECT_EQ(model->rowCount(), 0);
}

TEST_F(DWSHelpTool, DetachedEditorGetsItsKeysUnchanged)
{
    // The spy stays on the editor, so it shows whether keys still pass once the helper has let go.
    helper->SetEditor(nullptr);
    setText(QStringLiteral("var L: TStringList;\n|"));
    spy.keys.clear();
    type(QStringLiteral("L."));
    EXPECT_FALSE(helper->IsPopupTimerPending());
    type(QStringLiteral("Add("));
    EXPECT_FALSE(helper->ArgHintWindow().IsShown());
    key(Qt::Key_Space, Qt::ControlModifier);
    key(Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
    key(Qt::Key_Left);
    key(Qt::Key_Return);
    key(Qt::Key_Escape);
    EXPECT_FALSE(helper->PopupBox().IsShown());
    EXPECT_FALSE(helper->ArgHintWindow().IsShown());
    EXPECT_EQ(spy.keys.join(u' '), QStringLiteral("L . A D D ( Ctrl+Space Ctrl+Shift+Space Left Return Esc"));
    // Left moved the caret before the "(", and Enter splits the line there, which makes two lines
    // into three.
    EXPECT_EQ(editor->lines(), 3);
}

TEST_F(DWSHelpTool, DestroyedHelperLeavesNoFilter)
{
    setText(QStringLiteral("var L: TStringList;\nL.Co|"));
    key(Qt::Key_Space, Qt::ControlModifier);
    // QPointer becomes null when its object is destroyed, so the check after the reset proves that
    // the panel goes with the helper.
    QPointer<TPanelEx> panel = &helper->PopupBox().Panel();
    ASSERT_TRUE(panel->isVisible());
    helper.reset();
    EXPECT_TRUE(panel.isNull());
    spy.keys.clear();
    key(Qt::Key_Space, Qt::ControlModifier);
    key(Qt::Key_Escape);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    QApplication::sendEvent(window.get(), &esc);
    EXPECT_EQ(spy.keys.join(u' '), QStringLiteral("Ctrl+Space Esc"));
    // The window's own Esc handling is back: the dialog closes.
    EXPECT_FALSE(window->isVisible());
}

TEST_F(DWSHelpTool, EditorDestroyedFirst)
{
    setText(QStringLiteral("var L: TStringList;\nL.|"));
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(helper->PopupBox().IsShown());
    // Qt takes a deleted child out of its parent, so the window does not delete the editor again.
    // The fixture's pointer is invalid from here on, and key() and type() may fall back to it, so
    // the rest of the test sends its event to the window.
    delete editor;
    EXPECT_EQ(helper->Editor(), nullptr);
    EXPECT_FALSE(helper->PopupBox().IsShown());
    // With no editor both calls must return without opening anything.
    helper->ShowCompletion(true);
    helper->ShowArgHint();
    EXPECT_FALSE(helper->PopupBox().IsShown());
    // The window no longer reaches the helper either.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    QApplication::sendEvent(window.get(), &esc);
    EXPECT_FALSE(helper->PopupBox().IsShown());
}

TEST_F(DWSHelpTool, EngineDestroyedFirst)
{
    setText(QStringLiteral("var S: String;\nLoadFile(|"));
    key(Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(helper->ArgHintWindow().IsShown());
    // The hint is open and refers to symbols of the engine, so it must close at once and not with
    // the next key.
    engine.reset();
    EXPECT_EQ(helper->Script(), nullptr);
    EXPECT_FALSE(helper->ArgHintWindow().IsShown());
    key(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_FALSE(helper->PopupBox().IsShown());
    // Without a script the helper offers nothing, but typing must still reach the editor.
    type(QStringLiteral("'a', "));
    EXPECT_FALSE(helper->ArgHintWindow().IsShown());
    EXPECT_EQ(line(1), QStringLiteral("LoadFile('a', "));
}

} // namespace
