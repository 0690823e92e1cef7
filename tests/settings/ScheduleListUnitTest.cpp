// The schedule dialogs opened by their property kinds through the model
// host, as the inspector's "..." opens them.

#include "ScheduleListUnit.h"

#include "GlobalGuard.h"
#include "Globalv.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"
#include "V730BlobProperties.h"
#include "V730ModelHost.h"
#include "V730PropertyList.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class ScheduleListUnitTest : public ::testing::Test
{
protected:
    // The editors have to be registered before a property's Edit() is called, since that is how
    // the property comes by its dialog.
    ScheduleListUnitTest() { RegisterScheduleMaskEditors(); }

    template <class T>
    T* add(const QString& name)
    {
        return list.AddNew<T>(nullptr, name, "Общие", "Расписание", "");
    }
    // Puts the text into the combo box without adding it to the list; that takes a click on
    // btnAdd.
    static void type(TScheduleList& frame, const QString& text) { frame.cmbListItem()->setCurrentText(text); }

    TScopedGlobal<bool> mode{ExclusiveMode, false};
    TScopedModelHost host;
    TV730PropertyList list;
    TScriptedDialogPresenter dialogs;
};

} // namespace

TEST_F(ScheduleListUnitTest, TheGprsScheduleDialogEditsBothListsAndStoresThem)
{
    auto* schedule = add<TV730ScheduleProperty>("gprs");
    // Only the set-up section is given, so the take-down list opens empty.
    schedule->SetValue("[scenon]\r\nTime1=\"**.**.**** 08:00:00\"\r\n");
    dialogs.AnswerNextDialog([](QDialog& dialog) {
        auto& masks = dynamic_cast<TfrmGPRSScheduleParam&>(dialog);
        TScheduleList& setUp = *masks.First();
        TScheduleList& takeDown = *masks.Second();
        EXPECT_EQ(setUp.lstbList()->count(), 1);
        // The first line is selected on opening and copied into the text, which is why adding is
        // disabled at once: the same line would be there twice.
        EXPECT_EQ(setUp.cmbListItem()->currentText(), "**.**.**** 08:00:00");
        // isHidden() looks at the button's own state; isVisible() would also be false merely
        // because the dialog is not on screen.
        EXPECT_TRUE(setUp.Button("btnSpecialEdit")->isHidden());
        EXPECT_FALSE(setUp.Button("btnAdd")->isEnabled()) << "the selected line is in the list";

        type(setUp, "**.**.**** **:**:**");
        EXPECT_TRUE(setUp.Button("btnAdd")->isEnabled());
        setUp.Button("btnAdd")->click();
        type(takeDown, "**.**.**** **:**:**");
        EXPECT_FALSE(takeDown.Button("btnAdd")->isEnabled()) << "only the set-up list takes any moment";
        // The list is still empty here, so there is nothing to clear.
        EXPECT_FALSE(takeDown.Button("btnClear")->isEnabled());
        type(takeDown, "интервал: 30м");
        takeDown.Button("btnAdd")->click();
        EXPECT_TRUE(takeDown.Button("btnDelete")->isEnabled());

        // Ctrl+Z in the text goes back to the property's text.
        QKeyEvent undo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
        // sendEvent() delivers at once and does not take ownership, so the event can live on the
        // stack. The key goes to the set-up list alone, yet both lists are put back, as the two
        // counts below show.
        QCoreApplication::sendEvent(setUp.cmbListItem(), &undo);
        EXPECT_EQ(setUp.lstbList()->count(), 1);
        EXPECT_EQ(takeDown.lstbList()->count(), 0);
        type(takeDown, "01.06.2024 20:00:00");
        takeDown.Button("btnAdd")->click();
        dialog.accept();
        return dialog.result();
    });
    schedule->Edit(nullptr);
    // The lines added before the undo are absent. The take-down section was not in the original
    // text and appears because of its one new line.
    EXPECT_EQ(schedule->GetValue().toString(), "[scenon]\r\nTime1=\"**.**.**** 08:00:00\"\r\n\r\n"
                                               "[scenoff]\r\nTime1=\"01.06.2024 20:00:00\"\r\n\r\n");
    EXPECT_EQ(dialogs.DialogTitles(), QStringList({"Расписание GPRS-соединений"}));
}

TEST_F(ScheduleListUnitTest, OkWithoutAMomentOfSettingUpStays)
{
    auto* schedule = add<TV730ScheduleProperty>("gprs");
    dialogs.AnswerNextDialog([](QDialog& dialog) {
        // The property has no value, so the set-up list is empty and accept() shows the error
        // without closing. The result stays at Rejected, and reject() is needed to end the dialog.
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << "still open";
        dialog.reject();
        return dialog.result();
    });
    schedule->Edit(nullptr);
    ASSERT_EQ(dialogs.Boxes().size(), 1);
    EXPECT_EQ(dialogs.Boxes()[0].Text, "Не задано ни одного момента установки соединения");
    EXPECT_EQ(dialogs.Boxes()[0].Caption, "Расписание GPRS-соединений");
    EXPECT_EQ(dialogs.Boxes()[0].Icon(), MB_ICONERROR);
    EXPECT_EQ(schedule->GetValue().toString(), "");
}

TEST_F(ScheduleListUnitTest, AStartOnlyPlannerShowsOneListAndStoresAnAnyMomentStopPerStart)
{
    auto* planner = add<TV730PlannerMaskProperty>("planner");
    // Has to be set before Edit(), as the dialog is then built without its second list and panel.
    planner->SetStartOnly(true);
    planner->SetValue("[startmask]\r\n1=\"**.**.**** 01:00:00\"\r\n2=\"**.**.**** 02:00:00\"\r\n");
    dialogs.AnswerNextDialog([](QDialog& dialog) {
        auto& masks = dynamic_cast<TfrmPlannerMask&>(dialog);
        EXPECT_EQ(masks.Second(), nullptr);
        EXPECT_EQ(masks.SecondPanel(), nullptr);
        type(*masks.First(), "**.**.**** **:**:**");
        // A planner's start list refuses the any-moment line, unlike the set-up list of the GPRS
        // dialog, which takes it.
        EXPECT_FALSE(masks.First()->Button("btnAdd")->isEnabled());
        type(*masks.First(), "**.**.**** 03:00:00");
        masks.First()->Button("btnAdd")->click();
        dialog.accept();
        return dialog.result();
    });
    planner->Edit(nullptr);
    // The stops are not entered by the user: three starts give three any-moment stops under the
    // same numbers 1 to 3.
    EXPECT_EQ(planner->GetValue().toString(),
              "[startmask]\r\n1=\"**.**.**** 01:00:00\"\r\n2=\"**.**.**** 02:00:00\"\r\n3=\"**.**.**** 03:00:00\"\r\n\r\n"
              "[stopmask]\r\n1=\"**.**.**** **:**:**\"\r\n2=\"**.**.**** **:**:**\"\r\n3=\"**.**.**** **:**:**\"\r\n\r\n");

    // A second property without SetStartOnly() shows that the same dialog class brings both lists
    // by default.
    auto* both = add<TV730PlannerMaskProperty>("both");
    dialogs.AnswerNextDialog([](QDialog& dialog) {
        auto& masks = dynamic_cast<TfrmPlannerMask&>(dialog);
        EXPECT_EQ(masks.windowTitle(), "Расписание");
        EXPECT_NE(masks.Second(), nullptr);
        dialog.reject();
        return dialog.result();
    });
    both->Edit(nullptr);
    EXPECT_EQ(both->GetValue().toString(), "") << "Cancel stores nothing";
}
