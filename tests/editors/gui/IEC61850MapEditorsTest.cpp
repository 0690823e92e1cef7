/*
 * Exercises the two IEC 61850 map dialogs from the side of the property that owns the text. The
 * fixture supplies a configuration as INI texts and registers the editors; a test then finds the
 * map property, queues a callback that will act as the user, and calls Edit, which runs the
 * dialog. The callback's result decides whether the property takes over the edited model or keeps
 * its old text, so Text and Count are compared after Edit returns.
 */
#include "../TagConfigFixture.h"
#include "DialogService.h"
#include "FormIEC61850MasterTagMap.h"
#include "FormIEC61850SlaveTagMap.h"
#include "FrameTagSet.h"
#include "IEC61850MapEditors.h"
#include "InputText.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"
#include "V730IniFile.h"
#include "V730MapProperties.h"
#include "V730TypedNodes.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// A controller with an IEC 61850 client device (Id 7) and an IEC 61850
// export (Id 1) whose server model lies in the sections below its "/MAP/".
class IEC61850MapEditors : public TagConfigTest
{
protected:
    IEC61850MapEditors()
    {
        // Numbers tie the files together: device 7 in the controller's list has type 241, which is
        // declared here, and export 1 has type 7, declared in the next file.
        PutLocal("devices/types.ini", "[devices/types/1]\r\ntype=0\r\ndescription=Счётчик\r\n"
                                      "[devices/types/241]\r\ntype=241\r\ndescription=МЭК 61850\r\n");
        PutLocal("exports/types.ini", "[exports/types/7]\r\ntype=7\r\ndescription=МЭК 61850\r\n");
        PutController("/usr/moravel/cfg/devices/list.ini",
                      "[devices/list]\r\nnextid=8\r\n[devices/list/3]\r\ntype=1\r\ndescription=Счетчик 1\r\n"
                      "[devices/list/7]\r\ntype=241\r\ndescription=Терминал\r\n");
        // The stored tag ends in a lower-case do, while the tag list below has DO. The client test
        // expects the upper-case form once the dialog has been accepted.
        PutController("/usr/moravel/cfg/devices/7.ini",
                      "[/devices/cfg/7]\r\n[/devices/cfg/7/TagMap]\r\nEditorVersion=0\r\n"
                      "[/devices/cfg/7/1]\r\nTag=\\o$7\\do\r\nVar=LD0/XCBR1.Pos.Oper\r\n");
        PutController("/usr/moravel/cfg/exports/list.ini",
                      "[exports/list]\r\nnextid=2\r\n[exports/list/1]\r\ntype=7\r\ndescription=Сервер\r\n");
        // The three sections below MAP are the 3 that Count returns for this export. They refer to
        // each other by name: DS1 lists the signal LLN0.Mod.stVal, and R1 names DS1.
        PutController("/usr/moravel/cfg/exports/1.ini",
                      "[/exports/cfg/1]\r\n"
                      "[/exports/cfg/1/MAP/LogicalNode0]\r\nName=LLN0\r\nMode=1\r\nMod.stVal=dev$3\\i$1\\DI\r\n"
                      "[/exports/cfg/1/MAP/DataSet0]\r\nName=DS1\r\n0=LLN0.Mod.stVal\r\n"
                      "[/exports/cfg/1/MAP/RCB0]\r\nName=R1\r\nDataSet=DS1\r\n");
        PutTags({"1=dev$3\\i$1\\DI", "2=dev$7\\o$7\\DO"});
        // The number in the section name is the key of the tag in the list above, so the name
        // belongs to dev$7\o$7\DO. The map of device 7 stores this tag without the device part.
        PutExtInfo("[/Tags/ExtInfo/2]\r\nName=Выключатель\r\n");
        RegisterIEC61850MapEditors();
    }

    // Gives null for a null list, for an unknown id and for a property of another type, so callers
    // assert on the result before they use it.
    TV730CountedBlobProperty* mapOf(TV730TypedDynList* list, const QString& id)
    {
        for (int i = 0; list && i < list->GetCount(); ++i) {
            if (list->GetItem(i)->Id() == id)
                return dynamic_cast<TV730CountedBlobProperty*>(list->GetItem(i)->GetProperties().Find("IEC61850Map"));
        }
        return nullptr;
    }

    // Types the answer into the next input box and confirms it.
    void answerInput(const QString& text)
    {
        // The callback runs when the next dialog opens, so this has to be called before the click
        // that opens it. The text is captured by value because the callback outlives this call.
        boxes.AnswerNextDialog([text](QDialog& dialog) {
            dynamic_cast<TInputTextForm&>(dialog).Edit()->setText(text);
            return int(QDialog::Accepted);
        });
    }

    static QAction* menuItem(QMenu* menu, const QString& text)
    {
        // The menu is never popped up in the tests, so the signal is sent by hand, and the actions
        // are read only afterwards in case the menu fills itself on it. Null means the entry is
        // not offered.
        emit menu->aboutToShow();
        for (QAction* action : menu->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

    TScriptedDialogPresenter boxes;
    TScopedGlobal<TV730Config*> current{CurrentConfig, &config};
};

const QString kNewer = QStringLiteral(
    "Редактирование невозможно, т.к. настройки были сделаны порграммой более новой версии!\r\n\r\nОбновите программу!");

} // namespace

TEST_F(IEC61850MapEditors, ClientMapFindsTheDeviceSignalsAndStoresTheUpperCaseName)
{
    TV730CountedBlobProperty* map = mapOf(config.GetDevices(), "7");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->Count(), 1);
    boxes.AnswerNextDialog([](QDialog& dialog) {
        auto& editor = dynamic_cast<TfrmIEC61850MasterTagMap&>(dialog);
        editor.show();
        EXPECT_TRUE(editor.windowTitle().endsWith("для \"Терминал\"")) << editor.windowTitle().toStdString();
        EXPECT_FALSE(editor.ImportItem()->isEnabled());
        EXPECT_FALSE(editor.ExportItem()->isEnabled());
        TfrmTagSet& frame = *editor.Frame();
        TTagSetTable& table = frame.Table();
        EXPECT_EQ(frame.Model()->rowCount(), 1);
        // Field texts are read from the current record of the data set, so it has to be moved to
        // the wanted row first.
        table.GetDataSet().MoveTo(0);
        EXPECT_EQ(table.GetFieldText("TagDescription", {}), "Выключатель");
        // The new record continues from the one before it: \o$7\DO is followed by \o$8\DO with an
        // empty Var, as the stored text below shows.
        editor.BtnInsertRecord()->trigger();
        table.GetDataSet().MoveTo(1);
        EXPECT_EQ(table.GetFieldText("MapType_Pickup", {}), "4 - Дискретный вывод");
        editor.accept();
        return editor.result();
    });
    map->Edit(nullptr);
    EXPECT_EQ(map->Text(), "[1]\r\nTag=\\o$7\\DO\r\nVar=LD0/XCBR1.Pos.Oper\r\n\r\n[2]\r\nTag=\\o$8\\DO\r\nVar=\r\n\r\n"
                           "[Z]\r\nEditorVersion=0\r\n\r\n");
    EXPECT_EQ(map->Count(), 2);

    // A newer editor's text: the message, no dialog, the text kept.
    map->SetText("[Z]\r\nEditorVersion=1\r\n[1]\r\nTag=\\i$1\\AI\r\n");
    // The count is taken before the call, so that an equal count afterwards proves no dialog was
    // opened.
    const qsizetype dialogs = boxes.DialogTitles().size();
    map->Edit(nullptr);
    EXPECT_EQ(boxes.DialogTitles().size(), dialogs);
    ASSERT_FALSE(boxes.Boxes().isEmpty());
    EXPECT_EQ(boxes.Boxes().last().Text, kNewer);
    EXPECT_TRUE(boxes.Boxes().last().Caption.endsWith("для \"Терминал\""));
    // The order of the sections is part of the check: a save by the editor would have put [Z]
    // last, as in the text above.
    EXPECT_EQ(map->Text(), "[Z]\r\nEditorVersion=1\r\n[1]\r\nTag=\\i$1\\AI\r\n");
}

TEST_F(IEC61850MapEditors, ServerModelCancelKeepsTheTextAndOkStoresTheSectionsAndCount)
{
    TV730CountedBlobProperty* map = mapOf(config.GetExports(), "1");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->Count(), 3);
    const QString before = map->Text();
    boxes.AnswerNextDialog([this](QDialog& dialog) {
        auto& editor = dynamic_cast<TfrmIEC61850SlaveTagMap&>(dialog);
        editor.show();
        QAction* xcbr = menuItem(editor.NodeMenu(), "XCBR1");
        EXPECT_NE(xcbr, nullptr);
        if (xcbr)
            xcbr->trigger();
        // The page is switched first, because a panel on a page that is not current is invisible
        // anyway and the check below would prove nothing.
        editor.RzPageControl1()->setCurrentIndex(2);
        // The deletion asks for confirmation, so the answer has to be waiting before the action is
        // triggered.
        boxes.AnswerNextBox(IDYES);
        editor.DeleteAction(TIECTab::RCB)->trigger();
        EXPECT_EQ(editor.NameList(TIECTab::RCB)->count(), 0);
        EXPECT_FALSE(editor.Panel(TIECTab::RCB)->isVisible());
        return int(QDialog::Rejected);
    });
    map->Edit(nullptr);
    // Neither the added node nor the deleted report block may reach the property after a cancel.
    EXPECT_EQ(map->Text(), before);
    EXPECT_EQ(map->Count(), 3);

    boxes.AnswerNextDialog([this](QDialog& dialog) {
        auto& editor = dynamic_cast<TfrmIEC61850SlaveTagMap&>(dialog);
        // A child widget counts as visible only if its window is shown, so the isVisible checks
        // need this call.
        editor.show();
        EXPECT_TRUE(editor.windowTitle().endsWith("для \"Сервер\"")) << editor.windowTitle().toStdString();
        EXPECT_EQ(editor.RzPageControl1()->count(), 5);
        // The first node is shown with its signal.
        EXPECT_EQ(editor.NameList(TIECTab::LogicalNode)->currentRow(), 0);
        EXPECT_TRUE(editor.Panel(TIECTab::LogicalNode)->isVisible());
        EXPECT_EQ(editor.LabelLNName()->text(), "LLN0");
        TfrmTagSet& grid = *editor.LNTagSet();
        EXPECT_EQ(grid.Model()->rowCount(), 1);
        EXPECT_EQ(editor.GridAttributeMenu()->actions().size(), 31);
        EXPECT_EQ(menuItem(editor.NodeMenu(), "LLN0"), nullptr) << "LLN0 exists";

        QAction* xcbr = menuItem(editor.NodeMenu(), "XCBR1");
        if (!xcbr) {
            ADD_FAILURE() << "XCBR1 is not offered";
            return int(QDialog::Rejected);
        }
        xcbr->trigger();
        EXPECT_EQ(editor.NameList(TIECTab::LogicalNode)->currentRow(), 1);
        EXPECT_EQ(editor.LabelLNName()->text(), "XCBR1");
        // The attribute menu follows the selected node: 31 entries for LLN0, none for the new
        // XCBR1.
        EXPECT_TRUE(editor.GridAttributeMenu()->actions().isEmpty());
        // Index 1 is stored as Mode=2, as the text below shows.
        editor.ComboBoxLNMode()->setCurrentIndex(1);
        editor.GridAddButton()->click();
        TTagSetTable& table = grid.Table();
        const auto cell = [&](const char* field) {
            return grid.Model()->index(0, table.ColumnOfField(table.GetDataSet().FieldIndex(field)));
        };
        // The attribute becomes the key of an INI line such as Pos.stVal='abc', where an equals
        // sign would end the key too early.
        EXPECT_FALSE(grid.Model()->setData(cell("IECTag"), "Pos=stVal", Qt::EditRole));
        EXPECT_EQ(boxes.Boxes().last().Text, TIEC61850SlaveMapEditor::kUnfitAttributeText);
        EXPECT_TRUE(grid.Model()->setData(cell("IECTag"), "Pos.stVal", Qt::EditRole));
        EXPECT_TRUE(grid.Model()->flags(cell("TAGTXT")) & Qt::ItemIsEditable);
        // Text that is no tag comes back in quotes and is stored that way, while a tag such as
        // dev$3\i$1\DI is stored bare.
        EXPECT_TRUE(grid.Model()->setData(cell("TAGTXT"), "abc", Qt::EditRole));
        EXPECT_EQ(cell("TAGTXT").data().toString(), "'abc'");

        // The new node's attribute joins the data set from the tree.
        editor.RzPageControl1()->setCurrentIndex(1);
        QTreeWidget* tree = editor.TreeViewLN();
        EXPECT_EQ(tree->topLevelItemCount(), 2);
        tree->setCurrentItem(tree->topLevelItem(1)->child(0));
        editor.DataSetButton(0)->click();
        // The second click on the same attribute must add nothing: one item comes from the
        // configuration and one from the first click, which makes 2.
        editor.DataSetButton(0)->click();
        EXPECT_EQ(editor.ListBoxDSItems()->count(), 2);

        // A GOOSE: an address text that is no address stays marked and is
        // not stored; the 5th byte typed is.
        editor.RzPageControl1()->setCurrentIndex(3);
        answerInput("G1");
        editor.AddButton(TIECTab::GOOSE)->click();
        EXPECT_TRUE(editor.Panel(TIECTab::GOOSE)->isVisible());
        const TfrmIEC61850SlaveTagMap::TGOOSEControls& goose = editor.GOOSE();
        // 70000 is cut to 65535, the AppId found in the stored text.
        goose.AppId->setValue(70000);
        // The colons make this text unfit. The field turns yellow, and the model keeps the address
        // it had, ending in 00 and not in the 01 typed here.
        goose.Mac->setText("01:0C:CD:01:00:01");
        EXPECT_EQ(goose.Mac->palette().color(QPalette::Base), QColor(255, 255, 128));
        EXPECT_EQ(editor.Editor().Model().GOOSEs.Item(0)->DstAddr, "01-0C-CD-01-00-00");
        goose.Byte5->clear();
        // Keys are sent because setText does not emit textEdited. The address is then rebuilt from
        // the model and not from the unfit text, so it ends in 1F-00.
        QTest::keyClicks(goose.Byte5, "1f");
        EXPECT_EQ(goose.Mac->text(), "01-0C-CD-01-1F-00");
        EXPECT_NE(goose.Mac->palette().color(QPalette::Base), QColor(255, 255, 128));
        editor.accept();
        return editor.result();
    });
    map->Edit(nullptr);
    const QString text = map->Text();
    EXPECT_TRUE(text.startsWith("[LogicalNode0]\r\nName=LLN0\r\nMode=1\r\nMod.stVal=dev$3\\i$1\\DI\r\n\r\n"
                                "[LogicalNode1]\r\nName=XCBR1\r\nMode=2\r\nPos.stVal='abc'\r\n\r\n"
                                "[DataSet0]\r\nName=DS1\r\n0=LLN0.Mod.stVal\r\n1=XCBR1.Pos.stVal\r\n\r\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("DstAddr=01-0C-CD-01-1F-00\r\nif=0\r\nAppId=65535\r\n")) << text.toStdString();
    // Two nodes, one data set, one report block and one GOOSE make 5. The report block is still
    // there because its deletion was cancelled.
    EXPECT_EQ(map->Count(), 5);
    TV730IniFile ini;
    // The sections go below the given path and MAP, so [GOOSE0] of the text becomes
    // /exports/cfg/1/MAP/GOOSE0.
    map->StoreToIni(ini, "/exports/cfg/1");
    EXPECT_EQ(ini.ReadString("/exports/cfg/1/MAP/GOOSE0", "Name", {}), "G1");
    EXPECT_EQ(ini.ReadString("/exports/cfg/1/MAP/LogicalNode1", "Pos.stVal", {}), "'abc'");
}
