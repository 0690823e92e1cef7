#include "FrameTagsUnit.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "InputText.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"
#include "WQTagInfoList.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Two devices with a slot each and signals whose descriptions the filter
// and the find read.
class FrameTags : public ::testing::Test
{
protected:
    FrameTags()
    {
        add("dev$1\\e\\AI", "Энергия итог", kTagChecked);
        add("dev$1\\i\\AI", "Ток фазы", kTagUnchecked);
        add("dev$1\\slot$1\\v\\AI", "Напряжение слота", kTagChecked);
        add("dev$2\\f\\AI", "Частота сети", kTagUnchecked);
        add("dev$2\\slot$1\\slot$2\\t\\AI", "Температура", kTagChecked);
        frame.resize(400, 500);
        frame.show();
        frame.LoadTagList(&list);
    }

    void add(const QString& name, const QString& description, quint8 check)
    {
        auto* record = new TWQTagInfo;
        record->FullName = name;
        record->TagID = list.Count() + 1;
        list.ParseTagName(nullptr, *record);
        record->DeviceCaption.prepend(record->DevicePart);
        record->Description = description;
        record->CheckState = check;
        list.Add(record);
    }

    // The descriptions of the signals the tree shows.
    QStringList shown() const
    {
        QStringList texts;
        frame.Model()->ForEachNode([&texts](TTagTreeNode& node) {
            if (node.Kind == TTagNodeKind::Signal)
                texts << node.Text;
        });
        return texts;
    }
    TTagTreeNode* nodeOf(const QString& name) { return list.FindByName(name)->Node; }
    QModelIndex indexOf(const QString& name) { return frame.Model()->IndexOf(nodeOf(name)); }

    TScopedGlobal<bool> extended{ExclusiveMode, false};
    TScriptedDialogPresenter boxes;
    TWQTagInfoList list;
    TframeTags frame{nullptr, false, false, false};
};

// The input box answered with the text.
TScriptedDialogPresenter::TDialogScript typing(const QString& text)
{
    return [text](QDialog& dialog) {
        auto& input = dynamic_cast<TInputTextForm&>(dialog);
        EXPECT_EQ(input.windowTitle(), "Поиск");
        EXPECT_EQ(input.PromptLabel()->text(), "Строка для поиска");
        input.Edit()->setText(text);
        return int(QDialog::Accepted);
    };
}

} // namespace

TEST_F(FrameTags, TheFilterBoxAppliesWithEnterAndItsButtonsAndEscapeBringsBackTheTypedText)
{
    EXPECT_EQ(frame.tlTags()->model()->headerData(0, Qt::Horizontal), "Сигналы (все, без фильтра)");
    EXPECT_EQ(frame.dxFilter()->toolTip(), "Фильтр по названию сигналов");
    // Typed as one key event: QTest types ASCII only.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, "сл +ток +напр");
    QApplication::sendEvent(frame.dxFilter(), &typed);
    QTest::keyClick(frame.dxFilter(), Qt::Key_Return);
    EXPECT_EQ(shown(), QStringList({"Напряжение слота"}));
    EXPECT_EQ(frame.tlTags()->model()->headerData(0, Qt::Horizontal), "Сигналы (фильтр)");

    frame.dxFilter()->setText("-фазы");
    frame.FilterButton(2)->click();
    EXPECT_EQ(shown(), QStringList({"Энергия итог", "Напряжение слота", "Температура"}));
    EXPECT_EQ(frame.tlTags()->model()->headerData(0, Qt::Horizontal), "Сигналы (фильтр+отмеченные)");
    // The first filter opened everything it showed and remembered that; the
    // next one opens what was remembered.
    EXPECT_TRUE(frame.tlTags()->isExpanded(indexOf("dev$1\\slot$1\\v\\AI").parent()));
    EXPECT_FALSE(frame.tlTags()->isExpanded(indexOf("dev$2\\slot$1\\slot$2\\t\\AI").parent()));

    frame.FilterButton(1)->click();
    EXPECT_EQ(shown().size(), 5);
    EXPECT_FALSE(frame.Model()->TickedOnly());

    frame.dxFilter()->setText("частота");
    frame.FilterButton(0)->click();
    EXPECT_EQ(shown(), QStringList({"Частота сети"}));
    // Escape: the text typed last is back, and the filter is gone.
    QTest::keyClick(frame.dxFilter(), Qt::Key_Escape);
    EXPECT_EQ(frame.dxFilter()->text(), "сл +ток +напр");
    EXPECT_EQ(shown().size(), 5);
    EXPECT_TRUE(frame.Model()->FilterText().isEmpty());
}

TEST_F(FrameTags, TheHelpButtonExplainsTheFilter)
{
    frame.FilterButton(3)->click();
    ASSERT_EQ(boxes.Boxes().size(), 1);
    const TMessageBoxRequest& box = boxes.Boxes().front();
    EXPECT_EQ(box.Caption, "Фильтр по названию сигналов");
    EXPECT_EQ(box.Icon(), MB_ICONQUESTION);
    const QStringList lines = box.Text.split("\r\n");
    ASSERT_EQ(lines.size(), 14);
    EXPECT_EQ(lines[0], "Фильтр состоит из слов разделяемых пробелом.");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[10], "    То же самое, только немного другое условие, \"без реактивки\", фильтр = фикс тариф 1 -R");
    EXPECT_EQ(lines[13], "Обратите внимание, что все буквы в A+ A- и у фаз A B C, латинские.");
}

TEST_F(FrameTags, FindAsksOnceAndFindNextWalksOnWithoutMovingWhenNothingMatches)
{
    EXPECT_FALSE(frame.mnuFindNext()->isEnabled());
    EXPECT_FALSE(frame.mnuExportExcel()->isEnabled());
    EXPECT_EQ(frame.mnuFind()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    EXPECT_EQ(frame.mnuFindNext()->shortcut(), QKeySequence(Qt::Key_F3));

    boxes.AnswerNextDialog(typing("ТОК"));
    frame.mnuFind()->trigger();
    EXPECT_EQ(frame.FocusedNode(), nodeOf("dev$1\\i\\AI"));
    EXPECT_TRUE(frame.mnuFindNext()->isEnabled());

    boxes.AnswerNextDialog(typing("та"));
    frame.FindText();
    EXPECT_EQ(frame.FocusedNode(), nodeOf("dev$1\\slot$1\\v\\AI"));
    frame.FindNext();
    EXPECT_EQ(frame.FocusedNode(), nodeOf("dev$2\\f\\AI"));
    // On past the end, from the top again.
    frame.FindNext();
    EXPECT_EQ(frame.FocusedNode(), nodeOf("dev$1\\slot$1\\v\\AI"));

    boxes.AnswerNextDialog(typing("нет такого"));
    frame.FindText();
    EXPECT_EQ(frame.FocusedNode(), nodeOf("dev$1\\slot$1\\v\\AI"));

    // A cancelled box keeps the focus.
    boxes.AnswerNextDialog([](QDialog&) { return int(QDialog::Rejected); });
    frame.FindText();
    EXPECT_EQ(frame.FocusedNode(), nodeOf("dev$1\\slot$1\\v\\AI"));
}

TEST_F(FrameTags, ARebuildKeepsTheExpandedNodesTheFocusAndTheTicks)
{
    QTreeView& tree = *frame.tlTags();
    const QModelIndex slot = indexOf("dev$1\\slot$1\\v\\AI").parent().parent();
    tree.expand(slot.parent());
    tree.expand(slot);
    EXPECT_TRUE(frame.ExpandedIds().contains("dev$1/slot$01"));
    frame.FocusNode(nodeOf("dev$1\\slot$1\\v\\AI"));

    list.FindByName("dev$1\\i\\AI")->Description = "Ток другой";
    frame.LoadTagList(&list);
    EXPECT_EQ(frame.FocusedNode(), nodeOf("dev$1\\slot$1\\v\\AI"));
    EXPECT_TRUE(tree.isExpanded(indexOf("dev$1\\slot$1\\v\\AI").parent().parent()));
    EXPECT_FALSE(tree.isExpanded(indexOf("dev$2\\f\\AI").parent().parent()));
    EXPECT_TRUE(shown().contains("Ток другой"));

    // Collapsing the subtree leaves the node itself open one level.
    frame.FocusNode(frame.Model()->Root());
    frame.mnuExpandSubtree()->trigger();
    EXPECT_TRUE(tree.isExpanded(indexOf("dev$2\\slot$1\\slot$2\\t\\AI").parent()));
    frame.mnuCollapseSubtree()->trigger();
    EXPECT_TRUE(tree.isExpanded(frame.Model()->index(0, 0)));
    EXPECT_FALSE(tree.isExpanded(indexOf("dev$1\\e\\AI").parent().parent()));
    EXPECT_EQ(frame.ExpandedIds(), QSet<QString>({"Система"}));

    frame.ExpandAll();
    EXPECT_TRUE(tree.isExpanded(indexOf("dev$2\\slot$1\\slot$2\\t\\AI").parent()));
    EXPECT_EQ(frame.ExpandedIds().size(), 10);
}

TEST_F(FrameTags, HostsSeeKeysAndFocusAndTicksReachTheRecords)
{
    frame.SetCheckBoxes(true);
    QStringList events;
    frame.OnKeyPress = [&events](QKeyEvent& key) {
        events << QKeySequence(key.key()).toString();
        return key.key() == Qt::Key_Insert;
    };
    frame.OnFocusedNodeChanged = [&events](TTagTreeNode* node) { events << (node ? node->NodeId : "-"); };
    frame.Model()->OnTagChecked = [&events](TWQTagInfo& record, bool checked) {
        events << record.FullName + (checked ? "+" : "-");
    };
    frame.FocusNode(nodeOf("dev$2\\f\\AI"));
    QTest::keyClick(frame.tlTags(), Qt::Key_Insert);
    const QModelIndex signal = indexOf("dev$2\\f\\AI");
    EXPECT_TRUE(frame.tlTags()->model()->setData(signal, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(events, QStringList({"dev$2\\f\\AI", "Ins", "dev$2\\f\\AI+"}));
    EXPECT_EQ(list.FindByName("dev$2\\f\\AI")->CheckState, kTagChecked);
}
