/*
 * Drives the slave map editor without a window. The fixture joins a table, scripted answers in
 * place of dialogs, the editor and a Qt item model on the same table. Tests load or add items,
 * prepare the tabs, select an item and then edit through model cells or field structures. The
 * results are checked in the editor's model, in the recorded questions and errors, or in the text
 * from SaveMap. The table shows the attributes of the selected node, so cell edits reach that
 * node's tags.
 */
#include "IEC61850SlaveMapEditor.h"
#include "QtTestPrinters.h"
#include "TagSetModel.h"
#include "TagSetTable.h"

#include <QAbstractItemModelTester>

#include <deque>

#include <gtest/gtest.h>

namespace {

// Answers the editor's questions from a script and records what it showed.
class TScriptedQuestions final : public IIECMapQuestions
{
public:
    // One input request as the editor made it, kept for checking the texts later.
    struct TInput
    {
        QString Caption;
        QString Prompt;
        QString Start;
    };

    // Takes the next answer from Names. An exhausted script counts as a cancel, so an unexpected
    // request makes the operation fail instead of waiting.
    bool InputText(const QString& caption, const QString& prompt, QString& value) override
    {
        // Recorded before the answer overwrites value, which still holds the start text here.
        Inputs.push_back({caption, prompt, value});
        if (Names.empty())
            return false;
        // Copied, not referenced, because pop_front destroys the element.
        const std::optional<QString> answer = Names.front();
        Names.pop_front();
        // On a cancel the caller's text stays as it was.
        if (answer)
            value = *answer;
        return answer.has_value();
    }
    void ShowError(const QString& text) override { Errors << text; }
    bool AskYesNo(const QString& text) override
    {
        Questions << text;
        return Yes;
    }

    // nullopt: the user cancels.
    std::deque<std::optional<QString>> Names;
    bool Yes = true;
    std::vector<TInput> Inputs;
    QStringList Errors;
    QStringList Questions;
};

// Members are built in the order declared, so the table and the questions exist before the editor
// that is given both. The one tag lets a signal dev$3\i$1\DI show a description.
class IEC61850SlaveMapEditor : public ::testing::Test
{
protected:
    IEC61850SlaveMapEditor()
    {
        TIEC61850SlaveMapEditor::BuildColumns(table);
        auto* record = new TWQTagInfo;
        record->FullName = QStringLiteral("dev$3\\i$1\\DI");
        record->Description = QStringLiteral("Вход 1");
        table.TagList().Add(record);
    }

    // The node tab comes last, so it is the tab prepared most recently when a test begins to read
    // the grid.
    void prepareAll()
    {
        for (TIECTab tab : {TIECTab::DataSet, TIECTab::RCB, TIECTab::GOOSE, TIECTab::SUBGSE, TIECTab::LogicalNode})
            editor.PrepareTab(tab);
    }
    // Goes from field name to field index to grid column, so tests do not depend on the order of
    // columns.
    QModelIndex cell(int row, const QString& field)
    {
        return model.index(row, table.ColumnOfField(table.GetDataSet().FieldIndex(field)));
    }

    TTagSetTable table;
    TScriptedQuestions questions;
    TIEC61850SlaveMapEditor editor{table, questions};
    TTagSetModel model{table};
};

// Two nodes, one bound to the known tag and one to a typed text in single quotes, plus a data set
// and a report that refers to it by name.
const QString kText = QStringLiteral("[LogicalNode0]\r\nName=LLN0\r\nMode=1\r\nMod.stVal=dev$3\\i$1\\DI\r\n\r\n"
                                     "[LogicalNode1]\r\nName=XCBR1\r\nMode=2\r\nPos.stVal='ручной'\r\n\r\n"
                                     "[DataSet0]\r\nName=DS1\r\n0=LLN0.Mod.stVal\r\n\r\n"
                                     "[RCB0]\r\nName=R1\r\nParent=LLN0\r\nDataSet=DS1\r\nRptId=r\r\nBuffered=0\r\n"
                                     "ConfRev=1\r\nTrgOps=5\r\nOptions=0\r\nBufTm=0\r\nIntgPd=0\r\n\r\n");

} // namespace

TEST_F(IEC61850SlaveMapEditor, NodeGridFollowsTheNodeAndTypedSignalsAreQuotedOnce)
{
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    ASSERT_TRUE(editor.LoadMap(kText));
    prepareAll();
    ASSERT_EQ(editor.Selected(TIECTab::LogicalNode), 0);
    EXPECT_EQ(model.rowCount(), 1);
    // A signal that matches a tag shows the tag's description instead of its full name; a quoted
    // one shows as stored.
    EXPECT_EQ(cell(0, "TAGTXT").data().toString(), "Вход 1");
    EXPECT_EQ(editor.AttributeMenu().size(), 31);
    // LLN0 exists: it is offered no more; LPHD1 and the numbered classes are.
    EXPECT_EQ(editor.NodeMenu().mid(0, 3), (QStringList{"LPHD1", "XCBR2", "MMXU1"}));

    editor.Select(TIECTab::LogicalNode, 1);
    // The index counts from 0 and the stored Mode from 1: Mode=2 gives index 1, and index 4 set
    // below is saved as Mode=5.
    EXPECT_EQ(editor.NodeModeIndex(), 1);
    EXPECT_TRUE(editor.AttributeMenu().isEmpty());
    EXPECT_EQ(cell(0, "TAGTXT").data().toString(), "'ручной'");
    editor.SetNodeModeIndex(4);
    // Changes the attribute of the current row, here Pos.stVal to Pos.q, and keeps its signal. The
    // row added next has no attribute yet and serves the typing tests at index 1.
    editor.ChooseAttribute("Pos.q");
    editor.AddAttributeRow({});
    // A typed signal is stored in single quotes, and only the missing ones are added: x' gets an
    // opening quote, a lone ' gets its partner, and 'abc' stays as it is.
    const std::pair<const char*, const char*> typed[] = {{"abc", "'abc'"}, {"'abc'", "'abc'"}, {"'", "''"},
                                                         {"x'", "'x'"}};
    for (const auto& [text, stored] : typed) {
        ASSERT_TRUE(model.setData(cell(1, "TAGTXT"), QString::fromUtf8(text), Qt::EditRole));
        EXPECT_EQ(editor.ShownNode()->Tags.at(1).Signal, stored) << text;
        EXPECT_EQ(cell(1, "TAGTXT").data().toString(), stored);
    }
    // Handing back the shown text is no typing: it is not quoted again.
    ASSERT_TRUE(model.setData(cell(1, "TAGTXT"), QStringLiteral("'x'"), Qt::EditRole));
    EXPECT_EQ(editor.ShownNode()->Tags.at(1).Signal, "'x'");
    EXPECT_FALSE(model.setData(cell(1, "TAGTXT"), QStringLiteral("a\nb"), Qt::EditRole));
    EXPECT_EQ(questions.Errors, QStringList{TIEC61850SlaveMapEditor::kUnfitSignalText});

    // Attribute names the text could not carry are refused where typed.
    for (const char* name : {"a=b", "[x", ";x", " x", "Mode", "name", "a\rb"})
        EXPECT_FALSE(model.setData(cell(1, "IECTag"), QString::fromUtf8(name), Qt::EditRole)) << name;
    // One error from the line break in the signal plus one for each of the seven refused names.
    EXPECT_EQ(questions.Errors.size(), 8);
    ASSERT_TRUE(model.setData(cell(1, "IECTag"), QStringLiteral("Pos.ctlVal"), Qt::EditRole));
    EXPECT_EQ(editor.ShownNode()->Tags,
              (TLNTags{{"Pos.q", "'ручной'"}, {"Pos.ctlVal", "'x'"}}));

    // DeleteAttributeRow works on the current row, so the row has to be chosen first.
    table.GetDataSet().MoveTo(0);
    editor.DeleteAttributeRow();
    EXPECT_EQ(editor.ShownNode()->Tags, (TLNTags{{"Pos.ctlVal", "'x'"}}));
    // Cuts the text before the first data set, which leaves the two node sections.
    EXPECT_EQ(editor.SaveMap().section("[DataSet0]", 0, 0),
              "[LogicalNode0]\r\nName=LLN0\r\nMode=1\r\nMod.stVal=dev$3\\i$1\\DI\r\n\r\n"
              "[LogicalNode1]\r\nName=XCBR1\r\nMode=5\r\nPos.ctlVal='x'\r\n\r\n");
}

TEST_F(IEC61850SlaveMapEditor, NodesAreAddedFromTheMenuAndDeletedAfterTheQuestion)
{
    prepareAll();
    EXPECT_EQ(editor.Selected(TIECTab::LogicalNode), -1);
    editor.AddNode("LLN0");
    editor.AddNode("LPHD1");
    EXPECT_EQ(editor.NodeMenu().mid(0, 2), (QStringList{"XCBR1", "MMXU1"}));
    // An added node becomes the selected one, and the attribute menu follows it.
    EXPECT_EQ(editor.Selected(TIECTab::LogicalNode), 1);
    EXPECT_EQ(editor.ShownNode()->Name, "LPHD1");
    EXPECT_EQ(editor.AttributeMenu().size(), 34);
    editor.AddAttributeRow("PhyHealth.stVal");

    // With the answer no, DeleteItem returns false and the node stays. The second call asks the
    // same question again.
    questions.Yes = false;
    EXPECT_FALSE(editor.DeleteItem(TIECTab::LogicalNode));
    questions.Yes = true;
    EXPECT_TRUE(editor.DeleteItem(TIECTab::LogicalNode));
    EXPECT_EQ(questions.Questions,
              QStringList(2, "Вы действительно хотите удалить логический узел LPHD1 ?"));
    // No neighbour is selected after a deletion: the selection is -1, no node is shown and the
    // grid is empty until something is chosen.
    EXPECT_EQ(editor.Selected(TIECTab::LogicalNode), -1);
    EXPECT_EQ(editor.ShownNode(), nullptr);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(editor.NodeMenu().first(), "LPHD1");
    EXPECT_EQ(editor.ItemCount(), 1);
}

TEST_F(IEC61850SlaveMapEditor, ItemsAreAddedRenamedAndDeletedWithTheirTexts)
{
    struct TCase
    {
        TIECTab Tab;
        const char* Kind;
        const char* Taken;
        const char* Question;
    };
    const TCase cases[] = {
        {TIECTab::DataSet, "Data Set", "Такой набор данных уже есть!",
         "Вы действительно хотите удалить набор данных Б ?"},
        {TIECTab::RCB, "RCB", "Такой отчет уже есть!", "Вы действительно хотите удалить отчет Б ?"},
        {TIECTab::GOOSE, "GOOSE", "Такой GOOSE уже есть!", "Вы действительно хотите удалить GOOSE Б ?"},
        {TIECTab::SUBGSE, "SUBGSE", "Такой SUBGSE уже есть!", "Вы действительно хотите удалить SUBGSE Б ?"},
    };
    for (const TCase& c : cases) {
        // Assigns into the same object, so the editor's reference to it stays valid while the
        // records start empty for each kind.
        questions = {};
        // Consumed in order by the calls below: cancel, empty, " А" added, " А" taken, "Б" added,
        // then for renaming " А" taken, "Б" unchanged and "В" accepted.
        questions.Names = {std::nullopt, QString(), " А", " А", "Б", " А", "Б", "В"};
        EXPECT_FALSE(editor.AddItem(c.Tab)) << "cancelled";
        EXPECT_FALSE(editor.AddItem(c.Tab)) << "empty";
        EXPECT_TRUE(editor.AddItem(c.Tab));
        EXPECT_FALSE(editor.AddItem(c.Tab)) << "taken";
        EXPECT_TRUE(editor.AddItem(c.Tab));
        EXPECT_EQ(editor.Names(c.Tab), (QStringList{" А", "Б"})) << "names are not trimmed";
        EXPECT_EQ(editor.Selected(c.Tab), 1);
        // Only the taken name reports an error; a cancel and an empty name end silently.
        EXPECT_EQ(questions.Errors, QStringList{QString::fromUtf8(c.Taken)});
        EXPECT_EQ(questions.Inputs.at(0).Caption, QStringLiteral("Новый ") + QString::fromUtf8(c.Kind));
        EXPECT_EQ(questions.Inputs.at(0).Start, "");

        EXPECT_FALSE(editor.RenameItem(c.Tab)) << "taken";
        EXPECT_FALSE(editor.RenameItem(c.Tab)) << "unchanged";
        EXPECT_EQ(questions.Inputs.back().Caption, QStringLiteral("Смена названия ") + QString::fromUtf8(c.Kind));
        EXPECT_EQ(questions.Inputs.back().Start, "Б");
        // The rename to a taken name adds the second error; the unchanged name adds none.
        EXPECT_EQ(questions.Errors.size(), 2);
        EXPECT_TRUE(editor.RenameItem(c.Tab));
        EXPECT_EQ(editor.Names(c.Tab), (QStringList{" А", "В"}));
        editor.Select(c.Tab, 1);

        // Renames back to Б first, so that the question asked by the deletion can match the text
        // in the table above.
        questions.Names = {"Б"};
        EXPECT_TRUE(editor.RenameItem(c.Tab));
        EXPECT_TRUE(editor.DeleteItem(c.Tab));
        EXPECT_EQ(questions.Questions, QStringList{QString::fromUtf8(c.Question)});
        EXPECT_EQ(editor.Names(c.Tab), QStringList{" А"});
        EXPECT_EQ(editor.Selected(c.Tab), -1);
    }
    // One " А" is left in each of the four lists.
    EXPECT_EQ(editor.ItemCount(), 4);
}

TEST_F(IEC61850SlaveMapEditor, DataSetMembersComeFromTheNodeTree)
{
    ASSERT_TRUE(editor.LoadMap(kText));
    prepareAll();
    ASSERT_EQ(editor.NodeTree().size(), 2u);
    EXPECT_EQ(editor.NodeTree().at(1).Node, "XCBR1");
    EXPECT_EQ(editor.NodeTree().at(1).Attributes, QStringList{"Pos.stVal"});
    // Already in the loaded set, like the second Pos.stVal below; both repeats are ignored, which
    // leaves two members.
    editor.AddMember("LLN0", "Mod.stVal");
    editor.AddMember("XCBR1", "Pos.stVal");
    editor.AddMember("XCBR1", "Pos.stVal");
    TIECDataSet* set = editor.ShownDataSet();
    ASSERT_TRUE(set);
    EXPECT_EQ(set->Members, (QStringList{"LLN0.Mod.stVal", "XCBR1.Pos.stVal"}));
    // Returns the member's position after the move. At either end the member stays and its old
    // index comes back, as in the next two calls.
    EXPECT_EQ(editor.MoveMember(1, -1), 0);
    EXPECT_EQ(editor.MoveMember(0, -1), 0);
    EXPECT_EQ(editor.MoveMember(1, 1), 1);
    EXPECT_EQ(set->Members, (QStringList{"XCBR1.Pos.stVal", "LLN0.Mod.stVal"}));
    editor.RemoveMember(0);
    EXPECT_EQ(set->Members, QStringList{"LLN0.Mod.stVal"});

    // A renamed data set is renamed where reports name it; a deleted one
    // leaves the name, which the panel then shows as none.
    questions.Names = {"DS2"};
    ASSERT_TRUE(editor.RenameItem(TIECTab::DataSet));
    EXPECT_EQ(editor.Model().RCBs.Item(0)->DataSet, "DS2");
    editor.PrepareTab(TIECTab::RCB);
    EXPECT_EQ(editor.RCBFields().DataSetIndex, 0);
    // The report keeps the name DS2 although no such data set exists any more. Preparing the RCB
    // tab again and reading its fields does not change that.
    ASSERT_TRUE(editor.DeleteItem(TIECTab::DataSet));
    editor.PrepareTab(TIECTab::RCB);
    EXPECT_EQ(editor.Model().RCBs.Item(0)->DataSet, "DS2");
    TRCBFields fields = editor.RCBFields();
    EXPECT_EQ(fields.DataSetIndex, -1);
    fields.RptId = "другой";
    // Storing writes all fields, not just the edited RptId. The index -1 is thereby written as an
    // empty name, which drops the dangling DS2.
    editor.StoreRCB(fields);
    EXPECT_EQ(editor.Model().RCBs.Item(0)->DataSet, "");
}

TEST_F(IEC61850SlaveMapEditor, PanelsStoreEveryFieldBitByBit)
{
    ASSERT_TRUE(editor.LoadMap("[DataSet0]\r\nName=A\r\n[DataSet1]\r\nName=B\r\n"
                               "[RCB0]\r\nName=R\r\nParent=X\r\nTrgOps=19\r\n[GOOSE0]\r\nName=G\r\n"
                               "[SUBGSE0]\r\nName=S\r\n"));
    prepareAll();
    TRCBFields rcb = editor.RCBFields();
    // TrgOps 19 is 1 + 2 + 16, so flags 0, 1 and 4 are set; the lowest bit comes first.
    EXPECT_EQ(rcb.Triggers, (std::array<bool, 5>{true, true, false, false, true}));
    rcb.Triggers = {false, true, true, false, false};
    rcb.Options = {true, false, false, false, false, false, false, true};
    rcb.DataSetIndex = 1;
    rcb.ConfRev = 5000000000;
    // Flags 1 and 2 give 2 + 4 = 6, and options 0 and 7 give 1 + 128 = 129. ConfRev is limited to
    // the largest signed 32-bit number, and the parent X is replaced by LLN0.
    editor.StoreRCB(rcb);
    const TRCB& storedRcb = *editor.Model().RCBs.Item(0);
    EXPECT_EQ(storedRcb.Parent, "LLN0");
    EXPECT_EQ(storedRcb.DataSet, "B");
    EXPECT_EQ(storedRcb.TrgOps, 6);
    EXPECT_EQ(storedRcb.Options, 129);
    EXPECT_EQ(storedRcb.ConfRev, 2147483647);

    TGOOSEFields goose = editor.GOOSEFields();
    EXPECT_EQ(goose.Mac, "01-0C-CD-01-00-00");
    // Pairs are counted from 1, so 5 is the last but one. The change goes to the model and to the
    // fields passed in, which keeps the two equal.
    ASSERT_TRUE(editor.SetMacByte(goose, 5, "1f"));
    EXPECT_EQ(editor.Model().GOOSEs.Item(0)->DstAddr, "01-0C-CD-01-1F-00");
    EXPECT_EQ(goose.Mac, "01-0C-CD-01-1F-00");
    for (const char* text : {"", "G1", "123", "-1"})
        EXPECT_FALSE(editor.SetMacByte(goose, 6, QString::fromUtf8(text))) << text;
    // A single digit is padded to 0A; the empty, non-hex, three-character and signed texts above
    // were refused.
    ASSERT_TRUE(editor.SetMacByte(goose, 6, "a"));
    EXPECT_EQ(editor.Model().GOOSEs.Item(0)->DstAddr, "01-0C-CD-01-1F-0A");
    // A bad address text and an unfit APP ID never reach the model.
    goose.Mac = "01-0C-CD-01-1F";
    goose.AppId = 70000;
    goose.VlanId = 5000;
    goose.VlanPrio = 9;
    goose.If = 1;
    goose.Enable = true;
    // Numbers that are too large are limited here, unlike in Load, which takes the default: 70000
    // becomes 65535, 5000 becomes 4096 and 9 becomes 7. The five-pair address is ignored and the
    // old one stays.
    editor.StoreGOOSE(goose);
    const TGOOSE& storedGoose = *editor.Model().GOOSEs.Item(0);
    EXPECT_EQ(storedGoose.DstAddr, "01-0C-CD-01-1F-0A");
    EXPECT_EQ(storedGoose.AppId, 65535);
    EXPECT_EQ(storedGoose.VlanId, 4096);
    EXPECT_EQ(storedGoose.VlanPrio, 7);
    goose.Mac = "01-0c-cd-01-1f-0b";
    editor.StoreGOOSE(goose);
    // The reference still points at the stored item, so it shows the second store too, with the
    // address raised to upper case.
    EXPECT_EQ(storedGoose.DstAddr, "01-0C-CD-01-1F-0B");

    TSUBGSEFields sub = editor.SUBGSEFields();
    EXPECT_EQ(sub.AppId, 4096);
    sub.DataSetIndex = 0;
    sub.AppId = 1;
    sub.If = 1;
    editor.StoreSUBGSE(sub);
    // SUBGSE sections are written last, so the stored values must form the end of the text.
    EXPECT_TRUE(editor.SaveMap().endsWith(
        "[SUBGSE0]\r\nName=S\r\nParent=LLN0\r\nDataSet=A\r\nConfRev=1\r\nif=1\r\nAppId=1\r\n\r\n"));
}
