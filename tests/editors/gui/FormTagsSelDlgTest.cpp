/*
 * Drives the signal choice dialog as a user would, against a configuration held by a fake
 * controller. Most tests build the dialog directly and compare the signals in its tree; the others
 * open it through SelectTagDialog or the property's Edit. A dialog that runs modally needs its
 * script queued in the presenter beforehand: the script focuses a signal, confirms, and its return
 * value becomes the dialog's result. Signals are named by their full names throughout, and record,
 * tree node and model index are reached from there.
 */
#include "../TagConfigFixture.h"
#include "FormTagsSelDlg.h"
#include "FrameTagsUnit.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"
#include "V730Exception.h"
#include "V730PropertyList.h"
#include "V730SignalMapProperties.h"
#include "V730TagList.h"
#include "WQTagInfoList.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

namespace {

// A controller whose signals the dialog offers: measures, a discrete input,
// a system counter and one switched off.
class FormTagsSelDlg : public TagConfigTest
{
protected:
    FormTagsSelDlg()
    {
        // The second list holds the signal that is switched off. Of the six, the extended mode
        // dialog offers 1 to 4: the EV signal is not in a choosable group and dev$3\f\AI is not
        // collected.
        PutTags({"1=dev$3\\e\\AI", "2=dev$3\\slot$1\\l$1\\i\\AI", "3=dev$3\\i$1\\DI", "4=dev$10\\v\\AI",
                 "5=dev$3\\EV"},
                {"6=dev$3\\f\\AI"});
    }

    // The full names of the signals the dialog's tree shows.
    static QStringList shown(const TfrmTagSelDlg& dialog)
    {
        // The names come in the order of the tree, not by number: dev$10\v\AI has number 4 but
        // stands first. Group nodes carry no signal and are skipped.
        QStringList names;
        dialog.Frame()->Model()->ForEachNode([&names](TTagTreeNode& node) {
            if (node.Kind == TTagNodeKind::Signal)
                names << node.Record->FullName;
        });
        return names;
    }

    // A user's choice: focus the signal, then double-click it or press OK.
    static TScriptedDialogPresenter::TDialogScript choosing(const QString& name, bool doubleClick = false)
    {
        // Name and flag are captured by value, because the script runs after this function has
        // returned. The name has to be in the dialog's list, since the record found is used
        // without a check.
        return [name, doubleClick](QDialog& dialog) {
            auto& tags = dynamic_cast<TfrmTagSelDlg&>(dialog);
            EXPECT_EQ(tags.windowTitle(), "Выбор сигналов");
            EXPECT_EQ(tags.size(), QSize(542, 570));
            TframeTags& frame = *tags.Frame();
            const QModelIndex index = frame.Model()->IndexOf(tags.TagList()->FindByName(name)->Node);
            frame.tlTags()->setCurrentIndex(index);
            EXPECT_TRUE(tags.OkButton()->isEnabled());
            if (doubleClick) {
                // Emits the view's signal directly. The double click must accept the dialog by
                // itself, so OK is not pressed on this path and result() already holds the code.
                frame.tlTags()->doubleClicked(index);
                return tags.result();
            }
            tags.OkButton()->click();
            return tags.result();
        };
    }

    TScriptedDialogPresenter boxes;
    TScopedGlobal<TV730Config*> current{CurrentConfig, &config};
};

} // namespace

TEST_F(FormTagsSelDlg, OffersCollectedSignalsOfTheChoosableGroupsAndOkNeedsASignal)
{
    TScopedGlobal<bool> extended(ExclusiveMode, true);
    TfrmTagSelDlg dialog(nullptr, {}, {}, nullptr, false);
    EXPECT_EQ(shown(dialog), QStringList({"dev$10\\v\\AI", "dev$3\\e\\AI", "dev$3\\i$1\\DI",
                                          "dev$3\\slot$1\\l$1\\i\\AI"}));
    QList<QAbstractButton*> buttons;
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        buttons << button;
    QStringList captions;
    for (QAbstractButton* button : buttons)
        captions << button->text();
    // Sorted so that the order in which the buttons were created does not matter. The sort goes by
    // character code: the ampersand first, then the Latin letters, then the Cyrillic ones.
    captions.sort();
    EXPECT_EQ(captions, QStringList({"&Помощь", "OK", "Отмена"}));
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    // Everything is open.
    TframeTags& frame = *dialog.Frame();
    const TTagTreeNode* slotSignal = dialog.TagList()->FindByName("dev$3\\slot$1\\l$1\\i\\AI")->Node;
    EXPECT_TRUE(frame.tlTags()->isExpanded(frame.Model()->IndexOf(slotSignal->Parent)));
    EXPECT_EQ(frame.Model()->IndexOf(slotSignal).data(), "Ток по фазе A, кА");

    // Focusing a group must also clear the selection, otherwise a signal chosen earlier would
    // still look chosen while OK is off.
    frame.FocusNode(slotSignal->Parent);
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    EXPECT_FALSE(frame.tlTags()->selectionModel()->hasSelection());
    frame.FocusNode(dialog.TagList()->FindByName("dev$3\\e\\AI")->Node);
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    EXPECT_TRUE(frame.tlTags()->selectionModel()->hasSelection());

    // The caller's filter narrows further; FocusTag needs a shown record.
    TfrmTagSelDlg narrowed(nullptr, [](TWQTagInfo& record) { return record.TypeIndex == kTagTypeDI; }, {}, nullptr,
                           false);
    EXPECT_EQ(shown(narrowed), QStringList({"dev$3\\i$1\\DI"}));
    // Only the number is filled in, so FocusTag has to find the record by TagID. Signal 1 exists
    // but is filtered out, 3 is the discrete input that is shown, and 0 matches nothing even
    // though a signal is focused by then.
    TWQTagInfo hidden;
    hidden.TagID = 1;
    EXPECT_FALSE(narrowed.FocusTag(&hidden));
    hidden.TagID = 3;
    EXPECT_TRUE(narrowed.FocusTag(&hidden));
    hidden.TagID = 0;
    EXPECT_FALSE(narrowed.FocusTag(&hidden));
}

TEST_F(FormTagsSelDlg, DialogsOnOneConfigurationShareItsDescriptionsUntilASignalChanges)
{
    TScopedGlobal<bool> extended(ExclusiveMode, true);
    // The texts of a description made once are the same data in every copy.
    const auto sameTexts = [](const TfrmTagSelDlg& a, const TfrmTagSelDlg& b) {
        const TWQTagInfo* first = a.TagList()->FindByName("dev$3\\slot$1\\l$1\\i\\AI");
        const TWQTagInfo* second = b.TagList()->FindByName("dev$3\\slot$1\\l$1\\i\\AI");
        return first && second && first != second && first->Description.constData() == second->Description.constData()
               && first->DeviceCaption().constData() == second->DeviceCaption().constData();
    };
    TfrmTagSelDlg first(nullptr, {}, {}, nullptr, false);
    TfrmTagSelDlg second(nullptr, {}, {}, nullptr, false);
    EXPECT_TRUE(sameTexts(first, second));
    EXPECT_EQ(shown(second), shown(first));

    // Switching a signal off must drop the shared descriptions. The dialog opened afterwards shows
    // three signals, and even the texts of a signal that did not change lie in new buffers.
    config.GetTagList()->FindTag("dev$3\\e\\AI")->SetEnabled(false);
    TfrmTagSelDlg third(nullptr, {}, {}, nullptr, false);
    EXPECT_EQ(shown(third), QStringList({"dev$10\\v\\AI", "dev$3\\i$1\\DI", "dev$3\\slot$1\\l$1\\i\\AI"}));
    EXPECT_FALSE(sameTexts(first, third));
    // The windows open before keep what they showed.
    EXPECT_EQ(shown(first).size(), 4);
}

TEST_F(FormTagsSelDlg, SystemSignalsStayOfferedOutsideTheExtendedMode)
{
    // The dialog is given a ready list here. dev$3\CMD is not among the fixture's signals, so it
    // can only come from that list and not from the configuration.
    TV730TagsSet set;
    set.Add("dev$3\\e\\AI");
    set.Add("dev$3\\CMD");
    TWQTagInfoList list;
    list.LoadFromTagsSet(nullptr, set);
    TfrmTagSelDlg dialog(nullptr, {}, {}, &list, false);
    EXPECT_EQ(shown(dialog), QStringList({"dev$3\\e\\AI", "dev$3\\CMD"}));
}

TEST_F(FormTagsSelDlg, ExecuteAndSelectTagDialogHandBackTheChosenRecord)
{
    TScopedGlobal<bool> extended(ExclusiveMode, true);
    // Declared before the dialog, which works on this list, so that it outlives the dialog.
    // Sharing it also lets the test compare record pointers from both.
    TWQTagInfoList list;
    list.LoadFromConfig(config, true);
    TfrmTagSelDlg dialog(nullptr, {}, {}, &list, false);
    TWQTagInfo* chosen = list.FindByName("dev$3\\e\\AI");
    boxes.AnswerNextDialog([&](QDialog&) {
        EXPECT_EQ(dialog.Frame()->FocusedNode(), chosen->Node);
        return int(QDialog::Rejected);
    });
    // Execute takes the pointer by reference: it focuses that record on opening and changes the
    // pointer only when the dialog is accepted. After a cancel it still names dev$3\e\AI.
    EXPECT_FALSE(dialog.Execute(chosen));
    EXPECT_EQ(chosen, list.FindByName("dev$3\\e\\AI"));
    boxes.AnswerNextDialog(choosing("dev$10\\v\\AI", true));
    EXPECT_TRUE(dialog.Execute(chosen));
    EXPECT_EQ(chosen, list.FindByName("dev$10\\v\\AI"));

    // A copy, because SelectTagDialog writes the choice back into the record it is given. The
    // dialog it opens has a list of its own, so the starting signal cannot be found there by
    // pointer.
    TWQTagInfo record = *list.FindByName("dev$3\\e\\AI");
    boxes.AnswerNextDialog([](QDialog& dialog) {
        auto& tags = dynamic_cast<TfrmTagSelDlg&>(dialog);
        // Focused on the given record's number in its own list.
        EXPECT_EQ(tags.Frame()->FocusedNode()->Record->FullName, "dev$3\\e\\AI");
        EXPECT_NE(tags.TagList(), nullptr);
        return choosing("dev$3\\i$1\\DI")(dialog);
    });
    EXPECT_TRUE(SelectTagDialog(record, {}));
    EXPECT_EQ(record.FullName, "dev$3\\i$1\\DI");
    EXPECT_EQ(record.Description, " ввод  1");
    // The dialog's tree is gone by now, so the record handed back must not keep a pointer to a
    // node in it.
    EXPECT_EQ(record.Node, nullptr);
}

TEST_F(FormTagsSelDlg, TheInspectorsEditorChoosesASignalThatThenReadsAsGroupDeviceAndDescription)
{
    TScopedGlobal<bool> extended(ExclusiveMode, true);
    // The property's Edit reaches the dialog through this registration, so it has to come first.
    RegisterTagChoiceEditor();
    TV730PropertyList properties(false);
    auto* property = properties.AddNew<TV730TagChoiceProperty>(&config, "tag", "Основные", "Сигнал", "", "");
    property->SetText("dev$3\\e\\AI");
    EXPECT_EQ(property->GetDisplayText(), "Измерения: Счетчик 1/Энергия");

    boxes.AnswerNextDialog([](QDialog& dialog) {
        auto& tags = dynamic_cast<TfrmTagSelDlg&>(dialog);
        EXPECT_EQ(tags.Frame()->FocusedNode()->Record->FullName, "dev$3\\e\\AI");
        return choosing("dev$3\\slot$1\\l$1\\i\\AI")(dialog);
    });
    property->Edit(nullptr);
    EXPECT_EQ(property->Text(), "dev$3\\slot$1\\l$1\\i\\AI");
    // The slot stands in the device part on a line of its own, and the description follows the
    // slash without the unit that the dialog's tree shows after it.
    EXPECT_EQ(property->GetDisplayText(), "Измерения: Счетчик 1\nСлот 1/Ток по фазе A");

    // Cancel leaves the value.
    boxes.AnswerNextDialog([](QDialog&) { return int(QDialog::Rejected); });
    property->Edit(nullptr);
    EXPECT_EQ(property->Text(), "dev$3\\slot$1\\l$1\\i\\AI");

    // A signal that is not collected (or not there) has no description.
    property->SetText("dev$3\\f\\AI");
    EXPECT_EQ(property->GetDisplayText(), "Unknown");
    property->SetText("dev$3\\nothing\\AI");
    EXPECT_EQ(property->GetDisplayText(), "Unknown");
}

TEST_F(FormTagsSelDlg, TheDialogDrawsItsTreeWithPicturesTicksAndButtons)
{
    // Replaces the fixture's signals with a deeper tree: signal 5 lies below two nested slots and
    // a dt$60 level, and signal 4 gets a name of its own from the extra information.
    PutTags({"1=dev$3\\e\\AI", "2=dev$3\\slot$1\\l$1\\i\\AI", "3=dev$3\\i$1\\DI", "4=dev$10\\slot$2\\v\\AI",
             "5=dev$10\\slot$2\\slot$3\\dt$60\\p\\AI", "6=dev$3\\e\\AO"});
    PutExtInfo("[/Tags/ExtInfo/4]\r\nName=Напряжение ввода\r\n");
    TfrmTagSelDlg dialog(nullptr, {}, {}, nullptr, true);
    dialog.show();
    dialog.Frame()->FocusNode(dialog.TagList()->FindByName("dev$3\\e\\AI")->Node);
    // Lets the pending events run, so that layout and focus have settled before the picture is
    // taken.
    QTest::qWait(0);
    const QImage picture = dialog.grab().toImage();
    // The picture is measured in device pixels: with a ratio of 2 it is 1084 by 1140, so the plain
    // window size would hold only on an unscaled screen.
    EXPECT_EQ(picture.size(), QSize(542, 570) * picture.devicePixelRatio());
    // A look at it: OVX_SCREENSHOT names a file to keep the picture in.
    const QString keep = qEnvironmentVariable("OVX_SCREENSHOT");
    if (!keep.isEmpty())
        picture.save(keep);
    // The tree is drawn: more than the background's colour in its area.
    const QRect tree = dialog.Frame()->tlTags()->geometry();
    QSet<QRgb> colours;
    // Samples every third pixel, 30 rows of 65 points. An area with only a background would give
    // very few colours, while pictures and smoothed text give many; the exact drawing is left
    // open, as it varies with style and fonts.
    for (int y = tree.top() + 30; y < tree.top() + 120; y += 3) {
        for (int x = tree.left() + 5; x < tree.left() + 200; x += 3)
            colours.insert(picture.pixel(x, y));
    }
    EXPECT_GT(colours.size(), 10);
}

TEST_F(FormTagsSelDlg, ASignalListThatCannotLoadDescribesNothing)
{
    RegisterTagChoiceEditor();
    TV730PropertyList properties(false);
    auto* property = properties.AddNew<TV730TagChoiceProperty>(&config, "tag", "Основные", "Сигнал", "", "");
    property->SetText("dev$3\\e\\AI");
    // Armed after the property has its text, so the failure meets the loading that GetDisplayText
    // starts. The exception must not leave that call: the text falls back to the one for an
    // unknown signal.
    controller.FailNext(FakeController::Op::GetFile, EVX730Excetion(QStringLiteral("Нет связи")), 10);
    EXPECT_EQ(property->GetDisplayText(), "Unknown");
}
