/*
 * Opens the telecontrol settings window over a small tag registry and checks what its tree shows,
 * accepts and writes. The tree's root row carries the defaults, and the discrete outputs below it
 * show either their own override or the default in gray. Edits go through the model's `setData()`,
 * which refuses values out of range with a message, and `WriteSettings()` sends the overrides to
 * the controller's file, where they are read back. Two further tests cover a configuration reset
 * under an open window and the layout of the two-line captions.
 */
#include "NodeSettingsFixture.h"

#include "BandedHeaderView.h"
#include "FixedColumnsTreeView.h"
#include "FormTCConfig.h"
#include "FrameTagsUnit.h"
#include "ScriptedDialogPresenter.h"
#include "TagTreeModel.h"
#include "V730IniFile.h"
#include "V730SubSystems.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QTreeView>

namespace {

// Prepares the registry the tests share: tags 57 and 58 on device 3 and 60 on device 10 are
// outputs, while 61 is an analog input that must stay out of the tree. The device and tag files
// have to agree, as the tag names refer to devices by number.
class FormTCConfigTest : public NodeSettingsFixture
{
protected:
    FormTCConfigTest()
    {
        // Takes these type families from the shipped files, while the device types come from the
        // short local list below.
        for (const char* family : {"plc", "sync", "exports", "links", "mbox"})
            UseShippedTypes(QString::fromLatin1(family));
        putLocal("devices/types.ini", "[devices/types/1]\r\ntype=0\r\ndescription=Счётчик\r\n");
        put("/usr/moravel/cfg/devices/list.ini", "[devices/list]\r\nnextid=11\r\n"
                                                 "[devices/list/self]\r\ntype=1\r\ndescription=УСПД\r\n"
                                                 "[devices/list/3]\r\ntype=1\r\ndescription=Ввод 1\r\n"
                                                 "[devices/list/10]\r\ntype=1\r\ndescription=Ввод 2\r\n");
        put("/usr/moravel/cfg/tags.ini", "[/Tags]\r\n57=dev$3\\o$1\\DO\r\n58=dev$3\\o$2\\DO\r\n"
                                         "60=dev$10\\o$1\\DDO\r\n61=dev$3\\i$1\\AI\r\n\r\n[/TagsOff]\r\n");
        // The default minimum is 500, and 57 is the only tag with an override, of its type. Tag 58
        // thus shows how a signal without any override looks.
        put(kTelecontrolFile, "[/sub/cfg/controltu]\r\nEnableControl=1\r\nDefaultMin=500\r\n"
                              "[/sub/cfg/controltu/impulse/DefType]\r\n57=103\r\n");
    }

    // Translates a column of the settings table into the section it has in the tree, which also
    // holds columns of its own.
    QModelIndex indexOf(TfrmTCConfig& window, const TTagTreeNode* node, TTCConfigTable::TColumn column)
    {
        return window.Frame()->Model()->IndexOf(node, window.ColumnOf(column));
    }
    // Searches the whole tree for a signal by its tag number. Nodes without a record, such as the
    // groups, are skipped; the result is null when the tag is not shown.
    const TTagTreeNode* signalNode(TfrmTCConfig& window, int id)
    {
        const TTagTreeNode* found = nullptr;
        window.Frame()->Model()->ForEachNode([&](TTagTreeNode& node) {
            if (node.Record && node.Record->TagID == id)
                found = &node;
        });
        return found;
    }

    TScriptedDialogPresenter dialogs;
};

} // namespace

TEST_F(FormTCConfigTest, ShowsTheOutputsUnderTheDefaultsRowAndWritesTheirOverrides)
{
    TfrmTCConfig window(config);
    window.show();
    ASSERT_TRUE(window.Loaded());
    TTagTreeModel& model = *window.Frame()->Model();
    QAbstractItemModelTester tester(&model);
    QList<int> ids;
    for (const TWQTagInfo* record : window.RowsInTreeOrder()) {
        EXPECT_TRUE(TTCConfigTable::IsDiscreteOutputTag(*record)) << record->FullName.toStdString();
        ids << record->TagID;
    }
    EXPECT_TRUE(ids.contains(57) && ids.contains(58) && ids.contains(60));
    EXPECT_FALSE(ids.contains(61));
    EXPECT_EQ(model.headerData(window.ColumnOf(TTCConfigTable::Min), Qt::Horizontal).toString(),
              "Длительность короткого импульса, мс");
    EXPECT_TRUE(window.chkTCEnabled()->isChecked());
    // Asks about the check box's own hidden state relative to the window. It still carries the
    // stored EnableControl=1, although the user cannot see it.
    EXPECT_FALSE(window.chkTCEnabled()->isVisibleTo(&window));

    const TTagTreeNode* root = model.Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(indexOf(window, root, TTCConfigTable::Min).data().toString(), "500");
    const TTagTreeNode* first = signalNode(window, 57);
    const TTagTreeNode* second = signalNode(window, 58);
    ASSERT_NE(second, nullptr);
    // The text of the stored override 57=103.
    EXPECT_EQ(indexOf(window, first, TTCConfigTable::Type).data().toString(), "Длинный");
    EXPECT_EQ(indexOf(window, second, TTCConfigTable::Min).data().toString(), "500");
    // Gray marks a value taken over from the defaults row and not set for the signal itself.
    EXPECT_EQ(indexOf(window, second, TTCConfigTable::Min).data(Qt::ForegroundRole).value<QColor>(),
              QColor(Qt::gray));

    // The defaults refuse 0, a signal row takes it; -1 is refused in both.
    EXPECT_FALSE(model.setData(indexOf(window, root, TTCConfigTable::Min), "0", Qt::EditRole));
    EXPECT_TRUE(model.setData(indexOf(window, second, TTCConfigTable::Min), "0", Qt::EditRole));
    EXPECT_FALSE(model.setData(indexOf(window, second, TTCConfigTable::Max), "-1", Qt::EditRole));
    // One box for each refused value and none for the accepted 0. The message is the same for both
    // rows.
    ASSERT_EQ(dialogs.Boxes().size(), 2);
    EXPECT_EQ(dialogs.Boxes()[0].Text, "Величина может принимать значения от 1 до 2147483647.");
    EXPECT_EQ(dialogs.Boxes()[1].Text, dialogs.Boxes()[0].Text);

    EXPECT_TRUE(model.setData(indexOf(window, second, TTCConfigTable::Max), "2500", Qt::EditRole));
    EXPECT_TRUE(window.Table().Modified()) << "the window's own edits mark it";
    ASSERT_TRUE(window.WriteSettings());
    // Read again from the controller, so the check covers what was sent and not what the window
    // still holds.
    TV730IniFile stored = controllerIni(kTelecontrolFile);
    // Tag 58 shows a type too, but an inherited one, so it must not appear here: writing it out
    // would cut the signal off from later changes of the default.
    EXPECT_EQ(stored.ReadSectionValues("/sub/cfg/controltu/impulse/DefType"), QStringList({"57=103"}));
    EXPECT_EQ(stored.ReadSectionValues("/sub/cfg/controltu/impulse/Max"), QStringList({"58=2500"}));
    // A successful write clears the mark, or the window would go on reporting unsaved edits.
    EXPECT_FALSE(window.Table().Modified());
}

TEST_F(FormTCConfigTest, AnotherWindowsRefreshLeavesNothingToHandBack)
{
    {
        TfrmTCConfig window(config);
        ASSERT_TRUE(window.Loaded());
        // Resets the configuration while the window still refers to its subsystem. The inner scope
        // then destroys the window, which must not touch the old data or pass anything to the new.
        config.Reset();
    }
    // The new subsystem knows nothing of the closed window.
    auto& node = *dynamic_cast<TV730SubSystemList*>(config.GetSubSystems())->FindByName("controltu");
    node.SetValue("DefaultMax", 20000);
    // A value set on the new subsystem marks it as changed in the ordinary way, and no box
    // appears.
    EXPECT_TRUE(node.GetChanged());
    EXPECT_TRUE(dialogs.Boxes().isEmpty());
}

TEST_F(FormTCConfigTest, TheValueColumnsShowTheirCaptionsOnTwoLinesOverTheGrid)
{
    TfrmTCConfig window(config);
    window.show();
    ASSERT_TRUE(window.Loaded());
    TBandedHeaderView* header = window.Frame()->BandedHeader();
    const QFontMetrics metrics = header->fontMetrics();
    EXPECT_GE(header->height(), 2 * metrics.lineSpacing()) << "two caption lines fit the header";
    // The style leaves this margin on both sides of a caption, so twice its width is taken off the
    // section before the text is fitted.
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (const auto column : {TTCConfigTable::Type, TTCConfigTable::Min, TTCConfigTable::Max}) {
        const QString caption = header->model()->headerData(window.ColumnOf(column), Qt::Horizontal).toString();
        SCOPED_TRACE(caption.toStdString());
        // Fits the caption with the header's own function at the real section width, so the result
        // is the text as painted.
        const auto shown = TBandedHeaderView::FitCaption(
            metrics, caption, header->sectionSize(window.ColumnOf(column)) - 2 * margin, header->CaptionLines());
        const QStringList lines = shown.Text.split(u'\n');
        EXPECT_EQ(lines.size(), 2) << shown.Text.toStdString();
        // Joining the lines with a space gives the caption back only if it was broken at a space
        // and nothing was shortened.
        EXPECT_EQ(lines.join(u' '), caption) << "both lines whole";
        EXPECT_EQ(shown.Alignment, Qt::AlignCenter);
    }
    auto* tree = qobject_cast<TFixedColumnsTreeView*>(window.Frame()->tlTags());
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->GridLines());
    EXPECT_FALSE(tree->TreeLines());
}
