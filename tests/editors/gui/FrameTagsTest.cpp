/*
 * Exercises the signal tree frame: its filter, find, remembered expansion, ticks, edits, export to
 * a workbook, and the width it takes in a child window. The tests act through the frame's methods,
 * widgets and menu actions and read the outcome from the model, the tag records or the exported
 * file. A record's Node leads from a signal's full name to its place in the tree; the helpers look
 * it up afresh on each call, because a load or a filter may rebuild the nodes. Dialogs are modal,
 * so their scripted answers are queued before the action that opens them.
 */
#include "FrameTagsUnit.h"
#include "ChildWindowRoom.h"
#include "MdiChildFrame.h"
#include "MessageBoxes.h"
#include "TempHome.h"
#include "ToolProcess.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "InputText.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"
#include "WQTagInfoList.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <numeric>

namespace {

// Two devices with a slot each and signals whose descriptions the filter
// and the find read.
class FrameTags : public ::testing::Test
{
protected:
    // Three of the five signals are ticked: the energy, the slot voltage and the temperature. The
    // filter test depends on that split, and the find test on which descriptions share letters, so
    // a changed text or tick alters the expected results below.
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

    // ParseTagName works from FullName and fills the parts, so it has to run before NameParts is
    // read and changed. The id is taken before the record joins the list, so the first signal gets
    // 0 + 1 = 1.
    void add(const QString& name, const QString& description, quint8 check)
    {
        auto* record = new TWQTagInfo;
        record->FullName = name;
        record->TagID = list.Count() + 1;
        list.ParseTagName(nullptr, *record);
        TWQTagNameParts parts = record->NameParts();
        parts.DeviceCaption.prepend(parts.DevicePart);
        record->SetNameParts(parts);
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
                texts << node.Text();
        });
        return texts;
    }
    // The name must be in the list, since the result of FindByName is used without a check.
    TTagTreeNode* nodeOf(const QString& name) { return list.FindByName(name)->Node; }
    QModelIndex indexOf(const QString& name) { return frame.Model()->IndexOf(nodeOf(name)); }

    TScopedGlobal<bool> extended{ExclusiveMode, false};
    TScriptedDialogPresenter boxes;
    // Declared before the frame and so destroyed after it: the tree shows nodes tied to these
    // records and must go first.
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
    // "Напряжение слота" has "сл" and "напр" but no "ток", so the words with a plus are
    // alternatives. "Ток фазы" has "ток" but no "сл" and is dropped, so the plain word is
    // required.
    EXPECT_EQ(shown(), QStringList({"Напряжение слота"}));
    EXPECT_EQ(frame.tlTags()->model()->headerData(0, Qt::Horizontal), "Сигналы (фильтр)");

    // This text is set by code and applied by a button. It does not replace the one Escape
    // restores at the end, which is still the text entered by keys and applied with Enter.
    frame.dxFilter()->setText("-фазы");
    frame.FilterButton(2)->click();
    // The minus word removes "Ток фазы". "Частота сети" passes the words but is not ticked, and
    // button 2 also asks for the tick, so three signals remain.
    EXPECT_EQ(shown(), QStringList({"Энергия итог", "Напряжение слота", "Температура"}));
    EXPECT_EQ(frame.tlTags()->model()->headerData(0, Qt::Horizontal), "Сигналы (фильтр+отмеченные)");
    // The first filter opened everything it showed and remembered that; the
    // next one opens what was remembered.
    EXPECT_TRUE(frame.tlTags()->isExpanded(indexOf("dev$1\\slot$1\\v\\AI").parent()));
    EXPECT_FALSE(frame.tlTags()->isExpanded(indexOf("dev$2\\slot$1\\slot$2\\t\\AI").parent()));

    // Button 1 drops the text filter and the ticked-only state together, so the five signals are
    // back.
    frame.FilterButton(1)->click();
    EXPECT_EQ(shown().size(), 5);
    EXPECT_FALSE(frame.Model()->TickedOnly());

    // Button 0 applies the words alone: "Частота сети" is not ticked and still appears.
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
    // Splitting keeps empty parts, so the blank line at index 4 is among the fourteen. A line
    // added to the help text shifts the indexes checked after it.
    ASSERT_EQ(lines.size(), 14);
    EXPECT_EQ(lines[0], "Фильтр состоит из слов разделяемых пробелом.");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[10], "    То же самое, только немного другое условие, \"без реактивки\", фильтр = фикс тариф 1 -R");
    EXPECT_EQ(lines[13], "Обратите внимание, что все буквы в A+ A- и у фаз A B C, латинские.");
}

TEST_F(FrameTags, FindAsksOnceAndFindNextWalksOnWithoutMovingWhenNothingMatches)
{
    // There is nothing to repeat before the first search; the action becomes enabled once a text
    // has been looked for.
    EXPECT_FALSE(frame.mnuFindNext()->isEnabled());
    EXPECT_EQ(frame.mnuFind()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    EXPECT_EQ(frame.mnuFindNext()->shortcut(), QKeySequence(Qt::Key_F3));

    // Capitals typed here find "Ток фазы", so the search ignores case.
    boxes.AnswerNextDialog(typing("ТОК"));
    frame.mnuFind()->trigger();
    EXPECT_EQ(frame.FocusedNode(), nodeOf("dev$1\\i\\AI"));
    EXPECT_TRUE(frame.mnuFindNext()->isEnabled());

    // Two signals contain "та": "Напряжение слота" and "Частота сети". The search lands on the
    // first, the next step on the second, and the step after that has to wrap round to the first.
    boxes.AnswerNextDialog(typing("та"));
    frame.FindText();
    EXPECT_EQ(frame.FocusedNode(), nodeOf("dev$1\\slot$1\\v\\AI"));
    frame.FindNext();
    EXPECT_EQ(frame.FocusedNode(), nodeOf("dev$2\\f\\AI"));
    // On past the end, from the top again.
    frame.FindNext();
    EXPECT_EQ(frame.FocusedNode(), nodeOf("dev$1\\slot$1\\v\\AI"));

    // A text without a match leaves the focus where it was and does not clear it.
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
    // One step up from a signal is its group, the second is the slot and the third the device.
    // Both the device and the slot are expanded, or the slot would be open but out of sight.
    const QModelIndex slot = indexOf("dev$1\\slot$1\\v\\AI").parent().parent();
    tree.expand(slot.parent());
    tree.expand(slot);
    // Expansion is remembered by node id, which survives a rebuild as an index does not. The id
    // joins the path with slashes and pads the slot number: slot$1 of dev$1 becomes
    // "dev$1/slot$01".
    EXPECT_TRUE(frame.ExpandedIds().contains("dev$1/slot$01"));
    frame.FocusNode(nodeOf("dev$1\\slot$1\\v\\AI"));

    list.FindByName("dev$1\\i\\AI")->Description = "Ток другой";
    // The changed description reaches the tree through this load. The index in slot was taken
    // before it and is not used again; the checks below look their nodes up anew.
    frame.LoadTagList(&list);
    EXPECT_EQ(frame.FocusedNode(), nodeOf("dev$1\\slot$1\\v\\AI"));
    EXPECT_TRUE(tree.isExpanded(indexOf("dev$1\\slot$1\\v\\AI").parent().parent()));
    // The second device was not opened before the load and must not come back open.
    EXPECT_FALSE(tree.isExpanded(indexOf("dev$2\\f\\AI").parent().parent()));
    EXPECT_TRUE(shown().contains("Ток другой"));

    // Collapsing the subtree leaves the node itself open one level.
    frame.FocusNode(frame.Model()->Root());
    frame.mnuExpandSubtree()->trigger();
    EXPECT_TRUE(tree.isExpanded(indexOf("dev$2\\slot$1\\slot$2\\t\\AI").parent()));
    frame.mnuCollapseSubtree()->trigger();
    EXPECT_TRUE(tree.isExpanded(frame.Model()->index(0, 0)));
    EXPECT_FALSE(tree.isExpanded(indexOf("dev$1\\e\\AI").parent().parent()));
    // After the collapse the root's id, "Система", is the one left in the set: the ids of the
    // nodes below it are forgotten, not just hidden.
    EXPECT_EQ(frame.ExpandedIds(), QSet<QString>({"Система"}));

    frame.ExpandAll();
    EXPECT_TRUE(tree.isExpanded(indexOf("dev$2\\slot$1\\slot$2\\t\\AI").parent()));
    EXPECT_EQ(frame.ExpandedIds().size(), 10);
}

TEST_F(FrameTags, TheStarKeyOpensEverythingBelowTheNodeAndARebuildKeepsItOpen)
{
    QTreeView& tree = *frame.tlTags();
    const QModelIndex root = frame.Model()->index(0, 0);
    tree.setCurrentIndex(root);
    // The asterisk is QTreeView's own key for opening everything below the current node. No
    // command of the frame is used, so the load that follows shows whether the frame noticed the
    // nodes opened this way.
    QTest::keyClick(&tree, Qt::Key_Asterisk);
    frame.LoadTagList(&list);

    int opened = 0;
    frame.Model()->ForEachNode([&](TTagTreeNode& node) {
        // Signals have no children and cannot be expanded, so they are left out of the count; the
        // return skips to the next node.
        if (node.Children().empty())
            return;
        ++opened;
        EXPECT_TRUE(tree.isExpanded(frame.Model()->IndexOf(&node))) << qPrintable(node.NodeId);
        EXPECT_TRUE(frame.ExpandedIds().contains(node.NodeId)) << qPrintable(node.NodeId);
    });
    // The root, two devices, three slots and four groups.
    EXPECT_EQ(opened, 10);
    EXPECT_EQ(frame.ExpandedIds().size(), 10);

    // A collapse by the user is remembered as well.
    tree.collapse(indexOf("dev$2\\f\\AI").parent().parent());
    frame.LoadTagList(&list);
    EXPECT_FALSE(tree.isExpanded(indexOf("dev$2\\f\\AI").parent().parent()));
    EXPECT_TRUE(tree.isExpanded(indexOf("dev$1\\e\\AI").parent().parent()));
    EXPECT_EQ(frame.ExpandedIds().size(), 9);
}

// The three callbacks write to one list, so the final comparison checks their order as well as
// their content. The signal's NodeId equals its full name, unlike the slash-joined id of a slot,
// which is why the first event reads like the record's name.
TEST_F(FrameTags, HostsSeeKeysAndFocusAndTicksReachTheRecords)
{
    frame.SetCheckBoxes(true);
    QStringList events;
    // The key event is recorded for the host whatever the key is; the callback answers true for
    // Insert alone.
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
    // The tick is set through the view's model as a click would do it. It has to reach both the
    // callback and the record's CheckState.
    EXPECT_TRUE(frame.tlTags()->model()->setData(signal, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(events, QStringList({"dev$2\\f\\AI", "Ins", "dev$2\\f\\AI+"}));
    EXPECT_EQ(list.FindByName("dev$2\\f\\AI")->CheckState, kTagChecked);
}

namespace {

// The first column and the sheet of a workbook as the independent reader
// (tests/common/gui/read_workbook.py) saw them.
struct TReadSheet
{
    QString Format, Sheet;
    // Keyed by row and column, counted from zero. A cell the reader did not report has no entry,
    // so contains() tells an absent cell from one with text.
    QMap<std::pair<int, int>, QString> Texts;
};

// Runs the Python reader on the file and takes its JSON output. Output that is not valid JSON
// gives an empty object, so the format and the sheet come back empty and the caller's comparisons
// fail without a crash.
TReadSheet ReadSheet(const QString& path)
{
    const QJsonObject o = QJsonDocument::fromJson(RunTool(QStringLiteral("/usr/bin/python3"),
                                                          {OVX_WORKBOOK_READER, path}, {}))
                              .object();
    TReadSheet sheet{o.value("format").toString(), o.value("sheet").toString(), {}};
    for (const QJsonValue v : o.value("cells").toArray()) {
        const QJsonObject c = v.toObject();
        sheet.Texts.insert({c.value("r").toInt(), c.value("c").toInt()}, c.value("text").toString());
    }
    return sheet;
}

// The texts of the tree's nodes depth first with their levels, as the list
// on screen has them.
QList<std::pair<QString, int>> TreeRows(const QAbstractItemModel& model, const QModelIndex& parent = {}, int level = 0)
{
    QList<std::pair<QString, int>> rows;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex node = model.index(row, 0, parent);
        rows.append({node.data().toString(), level});
        rows.append(TreeRows(model, node, level + 1));
    }
    return rows;
}

} // namespace

TEST_F(FrameTags, TheTreeGoesToAWorkbookWithAndWithoutTheSaveDialog)
{
    TTempHome home;
    const QList<std::pair<QString, int>> rows = TreeRows(*frame.Model());
    ASSERT_GE(rows.size(), 9) << "devices, slots, groups and the five signals";

    // Checks one exported file against the rows taken before the export. Row 0 holds the title and
    // row 1 the column header, so node k of the tree stands in row 2 + k, and the row after the
    // last node must be absent.
    const auto check = [&](const QString& path, const char* format) {
        SCOPED_TRACE(path.toStdString());
        const TReadSheet book = ReadSheet(path);
        EXPECT_EQ(book.Format, format);
        EXPECT_EQ(book.Sheet, "Сигналы");
        EXPECT_EQ(book.Texts.value({0, 0}), "Данные экспорта");
        EXPECT_EQ(book.Texts.value({1, 0}), frame.Model()->headerData(TTagTreeModel::colSignal, Qt::Horizontal));
        EXPECT_FALSE(book.Texts.contains({1, 1})) << "the hidden columns stay out";
        // The two formats indent differently: two plain spaces per level in xls, five no-break
        // spaces in xlsx. A node at level 2 therefore starts after four spaces in the one and ten
        // in the other. QByteArray compares the characters of the format, not the pointers.
        const QString indent = QByteArray(format) == "xls" ? QStringLiteral("  ") : QString(5, QChar(0x00A0));
        for (int k = 0; k < rows.size(); ++k)
            EXPECT_EQ(book.Texts.value({2 + k, 0}), indent.repeated(rows[k].second) + rows[k].first);
        EXPECT_FALSE(book.Texts.contains({2 + int(rows.size()), 0}));
        QStringList signalTexts;
        // trimmed() removes the no-break spaces as well, so the descriptions can be compared in
        // both formats without their indent.
        for (const auto& [at, text] : book.Texts.asKeyValueRange())
            signalTexts << text.trimmed();
        for (const QString& description : shown())
            EXPECT_TRUE(signalTexts.contains(description)) << description.toStdString();
    };

    // Without a dialog: nothing is asked, the name picks the form.
    EXPECT_TRUE(frame.ExportToXlsx(home.FilePath("tags.xlsx")));
    check(home.FilePath("tags.xlsx"), "xlsx");
    // Called directly, a failed export just returns false. The menu command below reports its
    // failure in a box.
    EXPECT_FALSE(frame.ExportToXlsx(home.FilePath("none/tags.xls"))) << "a folder that is not there";
    EXPECT_TRUE(boxes.Boxes().isEmpty());

    // The menu item: the save dialog proposes "Сигналы.xls" in the program's folder.
    ASSERT_TRUE(frame.mnuExportExcel()->isEnabled());
    QString proposed;
    // The script runs inside trigger(), while the captured locals still exist. The name is typed
    // without an extension, and the default suffix turns "menu" into menu.xls.
    boxes.AnswerNextDialog([&](QDialog& dialog) {
        auto& files = dynamic_cast<QFileDialog&>(dialog);
        EXPECT_EQ(files.windowTitle(), "Сохранить файл");
        EXPECT_EQ(files.defaultSuffix(), "xls");
        proposed = QFileInfo(files.selectedFiles().value(0)).fileName();
        TScriptedDialogPresenter::TypeFileNames(files, {QStringLiteral("menu")});
        return int(QDialog::Accepted);
    });
    frame.mnuExportExcel()->trigger();
    EXPECT_EQ(proposed, "Сигналы.xls");
    check(home.FilePath("menu.xls"), "xls");
    EXPECT_TRUE(boxes.Boxes().isEmpty());

    // A file that cannot be written: the reason in an error box.
    const QString locked = home.FilePath("locked.xls");
    {
        // The inner block closes the file before its permissions change. It is left empty, so a
        // single byte written by the export would show in the size check at the end.
        QFile file(locked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner));
    boxes.AnswerNextDialog([](QDialog& dialog) {
        TScriptedDialogPresenter::TypeFileNames(dynamic_cast<QFileDialog&>(dialog), {QStringLiteral("locked.xls")});
        return int(QDialog::Accepted);
    });
    frame.mnuExportExcel()->trigger();
    // Write access is given back before the checks, so that an early return from the assertion
    // does not leave a read-only file behind.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Boxes().last().Caption, "Экспорт в Excel");
    EXPECT_EQ(boxes.Boxes().last().Icon(), MB_ICONERROR);
    EXPECT_EQ(QFileInfo(locked).size(), 0) << "the old file stays as it was";
}

TEST_F(FrameTags, EditsInTheTreeOutliveTheFilter)
{
    // A frame of its own, because the fixture's is built with the third flag false and this test
    // needs cells that take edits. The extra column stands for one added by a host.
    TframeTags editable{nullptr, false, true, false};
    TTagTreeModel& model = *editable.Model();
    const int host = model.AddColumn("Адрес", true);
    editable.LoadTagList(&list);
    const QString name = "dev$1\\i\\AI";
    // Looks the index up on each call, since the filter below may rebuild the nodes and an index
    // kept from before would be stale.
    const auto cellOf = [&](int column) { return model.IndexOf(list.FindByName(name)->Node, column); };
    ASSERT_TRUE(model.setData(cellOf(TTagTreeModel::colSignal), "Ток ввода"));
    ASSERT_TRUE(model.setData(cellOf(TTagTreeModel::colDefValue), "7"));
    ASSERT_TRUE(model.setData(cellOf(host), "12"));

    // The filter hides the row, then shows it again.
    for (const char* filter : {"частота", ""}) {
        editable.dxFilter()->setText(filter);
        QTest::keyClick(editable.dxFilter(), Qt::Key_Return);
    }
    ASSERT_EQ(model.FilterText(), "");
    EXPECT_EQ(model.data(cellOf(TTagTreeModel::colSignal)).toString(), "Ток ввода");
    EXPECT_EQ(model.data(cellOf(TTagTreeModel::colDefValue)).toString(), "7");
    EXPECT_EQ(model.data(cellOf(host)).toString(), "12");
    // Until this call the checks read the edits from the model. SaveEdits puts them into the
    // record, the signal's text as UserDescription and the default value as DefaultValue.
    model.SaveEdits();
    EXPECT_EQ(list.FindByName(name)->DefaultValue, "7");
    EXPECT_EQ(list.FindByName(name)->UserDescription, "Ток ввода");
}

namespace {

// A signal tree in a child window that chose a narrow size, alone or beside
// another pane, over signals of the descriptions.
class FrameTagsRoom : public ::testing::Test
{
protected:
    // The area has to be on screen first, since the tests compare real widths. EXPECT_TRUE is used
    // because GoogleTest's fatal assertions return from the function, which a constructor does not
    // allow.
    FrameTagsRoom()
    {
        room.Area.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&room.Area));
        room.Splitter->addWidget(frame);
    }

    // To be called before open(), so that the neighbour is there when the window takes its size.
    // The stretch factor gives spare width to the neighbour, so the tree's pane grows by its own
    // demand and not by a share of the surplus.
    void besideAnotherPane()
    {
        room.Splitter->addWidget(new QWidget);
        room.Splitter->setStretchFactor(1, 1);
    }

    // The order matters: the tree is loaded, the window is shown, and then the nodes are expanded,
    // which brings the names into view. Events are processed after both steps so that the widening
    // has happened before a test measures. child is null until this has run.
    void open(const QStringList& descriptions)
    {
        for (const QString& description : descriptions) {
            auto* record = new TWQTagInfo;
            record->FullName = nameOf(list.Count());
            record->TagID = list.Count() + 1;
            list.ParseTagName(nullptr, *record);
            record->Description = description;
            list.Add(record);
        }
        frame->LoadTagList(&list);
        child = ShowInMdiArea(room.Area, *room.Window);
        QCoreApplication::processEvents();
        frame->ExpandAll();
        QCoreApplication::processEvents();
    }

    // The number in the name keeps signals apart even when their descriptions are equal, as in the
    // test with "Ток" twice.
    static QString nameOf(int signal) { return QString("dev$1\\r$%1\\AI").arg(signal); }
    TTagTreeNode& nodeOf(int signal) { return *list.FindByName(nameOf(signal))->Node; }
    // Whether the text has its room in the row of the signal.
    bool shownWhole(int signal, const QString& text)
    {
        const QTreeView* tree = frame->tlTags();
        const QModelIndex index = frame->Model()->IndexOf(&nodeOf(signal));
        return tree->viewport()->width() - tree->visualRect(index).left() >= tree->fontMetrics().horizontalAdvance(text);
    }
    // Adds up the panes without the splitter's handle, so halves are measured on the width the
    // panes really share.
    int panesWidth() const
    {
        const QList<int> sizes = room.Splitter->sizes();
        return std::accumulate(sizes.begin(), sizes.end(), 0);
    }

    TWQTagInfoList list;
    TChildWindowRoom room;
    // Uses room.Splitter, so room must be declared before it. The splitter is its parent and
    // deletes it.
    TframeTags* frame = new TframeTags(room.Splitter, false, false, false);
    QMdiSubWindow* child = nullptr;
};

const QString kLongName = "Энергия, показание зафиксированное тариф 1 (A абсолютная)";

} // namespace

// A signal tree beside another pane of a child window that chose a narrow
// size: the window widens and the tree's pane takes up to half of it, so
// that the names in view and the filter's hint show whole.
TEST_F(FrameTagsRoom, ATreePaneWidensForItsNamesUpToHalfItsWindow)
{
    // The long name is signal 1 in the list below, so the check looks at the wider of the two
    // texts.
    besideAnotherPane();
    open({"Мощность средняя за 30 мин (A+)", kLongName});
    EXPECT_TRUE(shownWhole(1, kLongName));
    const QLineEdit* filter = frame->dxFilter();
    EXPECT_GE(filter->width(), filter->fontMetrics().horizontalAdvance(filter->placeholderText()));
    EXPECT_LE(frame->width(), room.Splitter->width() / 2) << "the neighbour keeps half the window";
}

// Where the main window's area is too narrow for the window to grow enough,
// the tree's pane takes half the splitter and no more.
TEST_F(FrameTagsRoom, ATreePaneTakesNoMoreThanHalfItsSplitter)
{
    // The area is narrowed before the window opens, which caps how far the window can widen for
    // the doubled name.
    room.Area.resize(700, 700);
    besideAnotherPane();
    open({kLongName + ", " + kLongName});
    EXPECT_EQ(child->width(), room.Area.viewport()->width()) << "the window grew as far as it may";
    // Both assertions check that the case is a real one: the pane's minimum must fit in half the
    // splitter, and the name must need more than that. Otherwise the bounds below would prove
    // nothing about the limit.
    ASSERT_LT(2 * frame->minimumSizeHint().width(), panesWidth());
    ASSERT_FALSE(shownWhole(0, kLongName + ", " + kLongName)) << "the name needs more than half";
    // Together the two bounds allow one width, half the panes rounded down: for 601 pixels, 300
    // passes, while 301 breaks the first and 299 the second.
    EXPECT_LE(2 * frame->width(), panesWidth());
    EXPECT_GE(2 * frame->width() + 1, panesWidth()) << "the pane has its half";
}

// Names too short to set the width: the filter's hint does, and the window
// widens until the filter shows it whole.
TEST_F(FrameTagsRoom, TheFilterShowsItsHintWholeWhereTheNamesAreShort)
{
    // The window starts at 160 pixels and the names are three letters long, so the demand for
    // width has to come from the filter's placeholder text.
    room.Window->resize(160, 300);
    open({"Ток", "Ток"});
    const QLineEdit* filter = frame->dxFilter();
    EXPECT_GE(filter->width(), filter->fontMetrics().horizontalAdvance(filter->placeholderText()));
}

// A changed cell widens its column where the window's room allows, never
// the window the user may have sized.
TEST_F(FrameTagsRoom, AChangedCellWidensItsColumnNotTheWindow)
{
    const int column = frame->Model()->AddColumn("Значение", false);
    open({"Ток"});
    // Taken after opening, when the window has its final size, so that growth caused by the new
    // value would show.
    const int opened = child->width();
    // Sixty wide letters exceed the whole window, as the assertion below confirms. The column can
    // then fit the value only by growing past the view, and the window must keep its width all the
    // same.
    const QString value(60, u'W');
    ASSERT_GT(frame->tlTags()->fontMetrics().horizontalAdvance(value), opened);

    frame->Model()->SetValue(nodeOf(0), column, value);
    QCoreApplication::processEvents();
    QTreeView* tree = frame->tlTags();
    EXPECT_GE(tree->columnWidth(column), tree->fontMetrics().horizontalAdvance(value));
    EXPECT_EQ(child->width(), opened);
}
