/*
 * Checks that a frame's shortcuts exist only while the focus is inside that frame. On leaving, the
 * action's key sequence is emptied, and on entering it is put back, so frames with equal keys can
 * share a window. The tests build panels in one window, move the focus between them and an outside
 * edit, and count how often each action fires. The last ones cover the ways a frame gets its keys
 * back for good.
 */
#include "ShortCutHooker.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// GoogleTest shows a key sequence as its text.
inline void PrintTo(const QKeySequence& key, std::ostream* os)
{
    *os << key.toString().toStdString();
}

namespace {

// A panel as the program's frames build one: an edit and a popup menu whose
// item has a shortcut; the frame carries the item too, so that the key
// reaches it without the menu being open.
struct TPanel
{
    // Frame comes first because the edit and the menu are created as its children. These pointers
    // own nothing: the frame belongs to its parent widget and takes its children with it.
    TV730Frame* Frame = nullptr;
    QLineEdit* Edit = nullptr;
    QMenu* Popup = nullptr;
    QAction* Item = nullptr;
    int Triggered = 0;

    TPanel(QWidget* parent, const QKeySequence& key)
        : Frame(new TV730Frame(parent)), Edit(new QLineEdit(Frame)), Popup(new QMenu(Frame))
    {
        auto* layout = new QVBoxLayout(Frame);
        layout->addWidget(Edit);
        Item = Popup->addAction(QStringLiteral("Обновить"));
        Item->setShortcut(key);
        Frame->addAction(Item);
        // The lambda keeps the address of this object, so a TPanel must stay where it was built
        // for as long as its action can fire.
        QObject::connect(Item, &QAction::triggered, [this] { ++Triggered; });
        if (parent && parent->layout())
            parent->layout()->addWidget(Frame);
    }
};

// A window with an edit outside every frame.
class ShortCutHooker : public ::testing::Test
{
protected:
    QWidget Window;
    QLineEdit* Outside = new QLineEdit(&Window);

    ShortCutHooker() { new QVBoxLayout(&Window); Window.layout()->addWidget(Outside); }

    void Show()
    {
        Window.show();
        Window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
    }

    // Focus may arrive only after events are processed, so the helper waits up to two seconds. The
    // window must be active already, hence Show comes first.
    static void Focus(QWidget* widget)
    {
        widget->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([widget] { return QApplication::focusWidget() == widget; }, 2000));
    }

    // Presses the key in the focused widget.
    static void Press(const QKeySequence& key)
    {
        QTest::keySequence(QApplication::focusWidget(), key);
    }
};

const QKeySequence CtrlR(Qt::CTRL | Qt::Key_R);
const QKeySequence CtrlT(Qt::CTRL | Qt::Key_T);

} // namespace

TEST_F(ShortCutHooker, AFramesShortcutWorksOnlyWhileTheFocusIsInside)
{
    TPanel panel(&Window, CtrlR);
    Show();

    Focus(panel.Edit);
    Press(CtrlR);
    EXPECT_EQ(panel.Triggered, 1);

    Focus(Outside);
    Press(CtrlR);
    EXPECT_EQ(panel.Triggered, 1);
    // The key is gone from the action itself, so code that reads shortcut() while the focus is
    // elsewhere sees an empty sequence.
    EXPECT_TRUE(panel.Item->shortcut().isEmpty());

    Focus(panel.Edit);
    EXPECT_EQ(panel.Item->shortcut(), CtrlR);
    Press(CtrlR);
    EXPECT_EQ(panel.Triggered, 2);
}

// Qt treats a key shared by two active actions of one window as ambiguous and triggers neither.
// Emptying the unfocused frame's key avoids that.
TEST_F(ShortCutHooker, TwoFramesOfOneKindNeverCompeteForAKey)
{
    TPanel left(&Window, CtrlR);
    TPanel right(&Window, CtrlR);
    Show();

    Focus(left.Edit);
    Press(CtrlR);
    Focus(right.Edit);
    Press(CtrlR);
    Press(CtrlR);
    EXPECT_EQ(left.Triggered, 1);
    EXPECT_EQ(right.Triggered, 2);
}

TEST_F(ShortCutHooker, AFrameCreatedAtRunTimeInsideAFrameHasItsOwnShortcuts)
{
    TPanel outer(&Window, CtrlR);
    Show();
    Focus(outer.Edit);  // the outer frame's objects are walked now, before the inner frame exists

    TPanel inner(outer.Frame, CtrlT);
    // A child created after its parent was shown stays hidden until it is shown itself, and a
    // hidden edit cannot take the focus.
    inner.Frame->show();

    // Ctrl+T and Ctrl+R are pressed in each step. Inside the inner frame both fire, as the focus
    // is in both frames; in the outer one only Ctrl+R adds a count (1 to 2); outside neither does.
    const struct
    {
        const char* where;
        QWidget* focus;
        int innerTriggered;  // counts so far
        int outerTriggered;
    } steps[] = {
        {"in the inner frame, and so in the outer one", inner.Edit, 1, 1},
        {"in the outer frame only", outer.Edit, 1, 2},
        {"outside both", Outside, 1, 2},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.where);
        Focus(step.focus);
        Press(CtrlT);
        Press(CtrlR);
        EXPECT_EQ(inner.Triggered, step.innerTriggered);
        EXPECT_EQ(outer.Triggered, step.outerTriggered);
    }
}

TEST_F(ShortCutHooker, APopupOfTheFrameLeavesItEntered)
{
    TPanel panel(&Window, CtrlR);
    auto* choice = new QComboBox(panel.Frame);
    choice->addItems({QStringLiteral("COM1"), QStringLiteral("COM2")});
    panel.Frame->layout()->addWidget(choice);
    Show();
    Focus(choice);
    choice->showPopup();  // its list takes the focus in a window of its own
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 2000));
    // The popup is a separate window, so the check below is meaningful only once the focus has
    // really left the combo box.
    ASSERT_TRUE(QTest::qWaitFor([choice] { return QApplication::focusWidget() != choice; }, 2000));
    EXPECT_EQ(panel.Item->shortcut(), CtrlR);
    choice->hidePopup();
}

TEST_F(ShortCutHooker, AFrameTakenOffItsParentGetsItsShortcutsBack)
{
    TPanel panel(&Window, CtrlR);
    Show();
    Focus(panel.Edit);
    Focus(Outside);
    ASSERT_TRUE(panel.Item->shortcut().isEmpty());

    panel.Frame->setParent(nullptr);
    EXPECT_EQ(panel.Item->shortcut(), CtrlR);
    // Without a parent nothing else deletes the frame.
    delete panel.Frame;
}

TEST_F(ShortCutHooker, FreeingTheHookerGivesEveryFrameItsShortcutsBack)
{
    // Declared outside the block so that the panel outlives the hooker, whose destruction is what
    // gives the key back.
    std::unique_ptr<TPanel> panel;
    {
        TFrameCreateDestroyHooker hooker;
        EXPECT_EQ(hooker.ShortCuts(), nullptr);  // the store comes with the first frame
        panel = std::make_unique<TPanel>(&Window, CtrlR);
        ASSERT_NE(hooker.ShortCuts(), nullptr);
        EXPECT_TRUE(hooker.ShortCuts()->IsRegistered(panel->Frame));
        Show();
        Focus(panel->Edit);
        // The key must be absent when the block ends; otherwise its return would prove nothing.
        Focus(Outside);
        ASSERT_TRUE(panel->Item->shortcut().isEmpty());
    }
    EXPECT_EQ(panel->Item->shortcut(), CtrlR);
}
