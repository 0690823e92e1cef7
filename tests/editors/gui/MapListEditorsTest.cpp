/*
 * Drives the map editors the way the inspector does: a property gets stored text, Edit opens its
 * dialog, a script queued beforehand acts as the user, and the text left in the property is
 * compared character by character. The scripted presenter stands in for both dialogs and message
 * boxes, so each answer has to be queued before the call that needs it. One case works on the
 * Modbus editor directly, to carry a map through a file. The others also cover what refuses a
 * change: bad rows, a full list, a cancelled dialog and text from a newer editor.
 */
#include "../TagConfigFixture.h"
#include "BandedHeaderView.h"
#include "DialogService.h"
#include "FormAgConfirmMap.h"
#include "FormFixByTime.h"
#include "FormMBMasterTagMap.h"
#include "FormTagsSelDlg.h"
#include "FrameTagSet.h"
#include "FrameTagsUnit.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"
#include "TagMapEditors.h"
#include "TagTreeModel.h"
#include "V730BlobProperties.h"
#include "V730MapProperties.h"
#include "V730PropertyList.h"
#include "V730Services.h"
#include "WQTagInfoList.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

namespace {

// A controller whose signals the Modbus master, confirmation and fixation
// editors offer, and the properties that open them.
class MapListEditors : public TagConfigTest
{
protected:
    MapListEditors()
    {
        // The tests below count on these names: the two DI signals of device 3 are what the picker
        // may offer, and its DO signal is one that a row can hold although the picker leaves it
        // out.
        PutTags({"1=dev$3\\e\\AI", "2=dev$3\\i$1\\DI", "3=dev$3\\o$1\\DO", "4=dev$\\i$2\\AI", "5=dev$3\\i$2\\DI"});
        PutExtInfo("[dev$\\i$2\\AI]\r\ndescription=Давление\r\n");
        RegisterTagMapEditors();
    }

    // Moves the table's current row and leaves it there. A caller that next acts on the current
    // row has to call MoveTo again, as the Modbus test does before it edits row 2.
    static QString rowField(TTagSetTable& table, int row, const char* field)
    {
        table.GetDataSet().MoveTo(row);
        return table.GetFieldText(QString::fromUtf8(field), QStringLiteral("-"));
    }

    // Members are destroyed in reverse order, so the properties go first, while CurrentConfig and
    // the scripted presenter are still in place.
    TScriptedDialogPresenter boxes;
    TScopedGlobal<TV730Config*> current{CurrentConfig, &config};
    TV730PropertyList properties{false};
};

// Compared in full with the text of the box, line breaks included, so it has to change together
// with the editors' message.
const QString kNewer = QStringLiteral(
    "Редактирование невозможно, т.к. настройки были сделаны порграммой более новой версии!\r\n\r\nОбновите программу!");

} // namespace

TEST_F(MapListEditors, ModbusMasterMapIsCheckedAtOkAndStoredWithoutDescriptions)
{
    auto* property = properties.AddNew<TV730ModBusMasterMapProperty>(&config, "ModbusMap", "Основные", "Карта", "");
    property->SetText("[1]\r\nMapArea=3\r\nMapType=1\r\nTagName=\\i$2\\AI\r\n@Description=Уровень\r\nReg=7\r\n"
                      "RegCount=1\r\nBit=-1\r\n\r\n[2]\r\nMapArea=3\r\nMapType=3\r\nTagName=\\i$5\\AI\r\nReg=8\r\n"
                      "RegCount=2\r\n\r\n[Z]\r\nMBMapEditorVersion=2\r\n\r\n");
    QStringList shown;
    // The script runs inside Edit, so the locals it captures by reference are still alive. Inside
    // it only EXPECT can be used: a failing ASSERT returns without a value, and the script must
    // return an int.
    boxes.AnswerNextDialog([&](QDialog& dialog) {
        auto& editor = dynamic_cast<TfrmMBMasterTagMap&>(dialog);
        TfrmTagSet& frame = *editor.Frame();
        TTagSetTable& table = frame.Table();
        EXPECT_EQ(editor.windowTitle(), "Карта");
        EXPECT_EQ(frame.Model()->rowCount(), 2);
        EXPECT_EQ(rowField(table, 0, "TagDescription"), "Уровень");
        // An empty name shows the signal's generated description.
        const int description = table.ColumnOfField(table.GetDataSet().FieldIndex("TagDescription"));
        shown << frame.Model()->index(1, description).data().toString();

        table.GetDataSet().MoveTo(1);
        // The added row continues the current one: register 8 with a RegCount of 2 gives 10, and
        // signal 5 gives 6. The current row must therefore be row 1 before the trigger.
        editor.BtnJumptoLine()->trigger();
        EXPECT_EQ(rowField(table, 2, "Reg"), "10");
        EXPECT_EQ(rowField(table, 2, "TagID"), "6");
        // A repeated number keeps the dialog open on the offending row.
        table.GetDataSet().MoveTo(2);
        table.SetFieldInteger("TagID", 5);
        table.GetDataSet().Post();
        editor.accept();
        // A dialog's result starts at 0, which is also Rejected, so this alone can't tell a
        // refusal from a cancel. The box and the focused cell checked below do.
        EXPECT_EQ(editor.result(), int(QDialog::Rejected)) << "still open";
        EXPECT_EQ(boxes.Boxes().size(), 1);
        EXPECT_EQ(boxes.Boxes().last().Caption, "Ошибка");
        EXPECT_EQ(boxes.Boxes().last().Text, TNumberedRowMap::kRepeatedNumberText);
        EXPECT_EQ(boxes.Boxes().last().Icon(), MB_ICONERROR);
        EXPECT_EQ(frame.dxDBGrid1()->currentIndex().row(), 2);
        EXPECT_EQ(frame.dxDBGrid1()->currentIndex().column(),
                  table.ColumnOfField(table.GetDataSet().FieldIndex("TagID")));

        // A row without register or bit is refused as well.
        table.GetDataSet().MoveTo(2);
        table.SetFieldInteger("TagID", 6);
        table.SetFieldText("Reg", {});
        table.GetDataSet().Post();
        editor.accept();
        EXPECT_EQ(boxes.Boxes().last().Text, TMBMasterMap::kRegisterText);
        // Takes the row from the grid instead of naming it, so the 12 ends up in section [3] only
        // if the refusal left the grid on the offending row.
        table.GetDataSet().MoveTo(frame.dxDBGrid1()->currentIndex().row());
        table.SetFieldInteger("Reg", 12);
        table.GetDataSet().Post();
        editor.accept();
        // Returns the editor's own result, so the map is stored only if the last accept was let
        // through.
        return editor.result();
    });
    property->Edit(nullptr);
    // Shows that the script really ran once. If the dialog had not opened, none of the checks
    // inside it would have been made.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_FALSE(shown.at(0).isEmpty());
    // Three things differ from the text that went in: the @Description line is gone, row 2 has
    // gained the Bit=-1 it lacked, and the added row is stored as [3] with the corrected register
    // 12. The version section stays last.
    EXPECT_EQ(property->Text(),
              "[1]\r\nMapArea=3\r\nMapType=1\r\nTagName=\\i$2\\AI\r\nReg=7\r\nRegCount=1\r\nBit=-1\r\n\r\n"
              "[2]\r\nMapArea=3\r\nMapType=3\r\nTagName=\\i$5\\AI\r\nReg=8\r\nRegCount=2\r\nBit=-1\r\n\r\n"
              "[3]\r\nMapArea=3\r\nMapType=3\r\nTagName=\\i$6\\AI\r\nReg=12\r\nRegCount=2\r\nBit=-1\r\n\r\n"
              "[Z]\r\nMBMapEditorVersion=2\r\n\r\n");
    EXPECT_EQ(property->Count(), 3);

    // Cancel keeps the text; a newer editor's map opens no dialog.
    const QString kept = property->Text();
    boxes.AnswerNextDialog([](QDialog&) { return int(QDialog::Rejected); });
    property->Edit(nullptr);
    EXPECT_EQ(property->Text(), kept);
    property->SetText("[Z]\r\nMBMapEditorVersion=3\r\n");
    // Earlier dialogs of this test are already in the list, so the count is taken just before Edit
    // and compared, instead of being expected to be zero. Version 3 is one above the 2 this editor
    // writes.
    const qsizetype dialogs = boxes.DialogTitles().size();
    property->Edit(nullptr);
    EXPECT_EQ(boxes.DialogTitles().size(), dialogs);
    EXPECT_EQ(boxes.Boxes().last().Caption, "Карта");
    EXPECT_EQ(boxes.Boxes().last().Text, kNewer);
    EXPECT_EQ(property->Text(), "[Z]\r\nMBMapEditorVersion=3\r\n");
}

TEST_F(MapListEditors, ModbusMasterMapComesBackFromItsExport)
{
    TfrmMBMasterTagMap editor(nullptr, &config);
    editor.Map().Description = "Насос/1";
    // The two rows use different optional keys, Bit and Inv in the first and A with a decimal
    // comma in the second, so the round trip covers them as well as the common ones.
    ASSERT_TRUE(editor.LoadMap("[1]\r\nMapArea=4\r\nMapType=7\r\nTagName=\\i$1\\DI\r\n@Description=Авария\r\nReg=3\r\n"
                               "RegCount=1\r\nBit=2\r\nInv=1\r\n[2]\r\nMapArea=3\r\nMapType=5\r\nTagName=\\i$2\\AI\r\n"
                               "Reg=4\r\nRegCount=2\r\nA=0,5\r\n",
                               true));
    const QString file = home.FilePath("map.mbmastermap");
    QString proposed;
    // Builds a script that types the given name into a file dialog. The name is captured by copy
    // because the script runs later, after the parameter is gone. The proposed name is captured by
    // reference and overwritten by each file dialog, so it is checked right after the first
    // export.
    const auto typing = [&proposed](const QString& name) {
        return [&proposed, name](QDialog& dialog) {
            auto& files = dynamic_cast<QFileDialog&>(dialog);
            proposed = files.selectedFiles().value(0);
            TScriptedDialogPresenter::TypeFileNames(files, {name});
            return int(QDialog::Accepted);
        };
    };
    boxes.AnswerNextDialog(typing(file));
    editor.ExportToFile();
    // The slash in the description can't be part of a file name, so the proposal has an underscore
    // in its place.
    EXPECT_TRUE(proposed.endsWith("Насос_1.mbmastermap")) << proposed.toStdString();
    QByteArray bytes;
    {
        QFile saved(file);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        bytes = saved.readAll();
    }
    EXPECT_TRUE(bytes.contains(Encode1251(QStringLiteral("@Description=Авария\r\n")))) << "Windows-1251 with CR LF";
    const QString exported = editor.SaveMap(true);

    // Into an emptied editor: the same rows and descriptions.
    boxes.AnswerNextBox(IDYES);
    // The table is emptied only after a question, which takes the Yes queued above.
    editor.ClearTable();
    EXPECT_EQ(editor.Frame()->Model()->rowCount(), 0);
    editor.SaveMap(false);
    boxes.AnswerNextDialog(typing(file));
    editor.ImportFromFile();
    EXPECT_EQ(editor.SaveMap(true), exported);
    // With rows in the table the import asks first.
    boxes.AnswerNextDialog(typing(file));
    // The question quotes the chosen file, so it comes after the file dialog, and both answers
    // have to be queued before the import starts.
    boxes.AnswerNextBox(IDNO);
    editor.ImportFromFile();
    EXPECT_EQ(boxes.Boxes().last().Caption, "Импорт настроек");
    EXPECT_EQ(boxes.Boxes().last().Text, TMBMasterMap::ImportQuestion(file));

    // A write that fails says so and leaves the file as it was.
    const QString blocked = home.FilePath("map.mbmastermap/inner.mbmastermap");
    // The path runs through map.mbmastermap, which is a file and not a folder, so nothing can be
    // created beneath it and the write is bound to fail.
    boxes.AnswerNextDialog(typing(blocked));
    editor.ExportToFile();
    EXPECT_EQ(boxes.Boxes().last().Text, "Не удалось записать файл: " + blocked + ".");
    QFile unchanged(file);
    ASSERT_TRUE(unchanged.open(QIODevice::ReadOnly));
    EXPECT_EQ(unchanged.readAll(), bytes);
}

TEST_F(MapListEditors, ConfirmationSignalsOpenFromThePropertyAndStopAtTen)
{
    auto* property = properties.AddNew<TV730AgConfirmMapProperty>(&config, "ts", "Основные", "Сигналы", "", "3");
    property->SetText("[1]\r\nTagName=dev$3\\i$1\\DI\r\n\r\n[2]\r\nTagName=dev$3\\i$2\\DI\r\n\r\n");
    boxes.AnswerNextDialog([&](QDialog& dialog) {
        auto& editor = dynamic_cast<TFormAgConfirm&>(dialog);
        TfrmTagSet& frame = *editor.Frame();
        EXPECT_EQ(frame.Model()->rowCount(), 2);
        EXPECT_EQ(frame.Model()->headerData(frame.Table().ColumnOfField(frame.GetDataSet().FieldIndex("TAGTXT")),
                                            Qt::Horizontal, Qt::DisplayRole),
                  "Сигнал");
        // One band whose captions row stays hidden: the header is the column captions alone.
        auto* header = qobject_cast<TBandedHeaderView*>(frame.dxDBGrid1()->horizontalHeader());
        EXPECT_TRUE(header && !header->HasBands());
        editor.show();
        // The header gets its real height only after the dialog is shown and the pending events
        // have run; measured earlier, the height check below would mean nothing.
        QTest::qWait(0);
        // Set to a file path, this variable keeps a picture of the dialog for a look by eye.
        // Without it nothing is saved.
        if (const QString keep = qEnvironmentVariable("OVX_SCREENSHOT_AGCONFIRM"); !keep.isEmpty())
            editor.grab().save(keep);
        // Less than two row heights leaves room for one line of captions, so a visible band row
        // would fail here.
        EXPECT_LT(header->height(), 2 * frame.dxDBGrid1()->verticalHeader()->defaultSectionSize());
        // From two rows it takes eight inserts to reach ten, and none of them may raise a box. The
        // eleventh row is then asked for through the other button, which must meet the same limit.
        frame.GetDataSet().MoveTo(1);
        while (frame.Model()->rowCount() < 10)
            editor.BtnInsertRecord()->trigger();
        EXPECT_TRUE(boxes.Boxes().isEmpty());
        editor.BtnJumptoLine()->trigger();
        EXPECT_EQ(frame.Model()->rowCount(), 10);
        EXPECT_EQ(boxes.Boxes().size(), 1);
        EXPECT_EQ(boxes.Boxes().last().Caption, "Добавление не возможно");
        EXPECT_EQ(boxes.Boxes().last().Icon(), MB_ICONWARNING);
        frame.GetDataSet().MoveTo(0);
        // Button 1 empties the signal, while button 0 opens the picker. The row itself stays, so
        // it is stored as [1] with an empty TagName and still counts among the ten.
        frame.TagButtonClick(0, 1);
        return int(QDialog::Accepted);
    });
    property->Edit(nullptr);
    EXPECT_EQ(property->Count(), 10);
    EXPECT_TRUE(property->Text().startsWith("[1]\r\nTagName=\r\n\r\n[2]\r\nTagName=dev$3\\i$2\\DI\r\n"))
        << property->Text().toStdString();
}

TEST_F(MapListEditors, ASignalMapShowsItsSignalsAtOnceAndThePickerOffersEverySignal)
{
    // The rows' signals are described alone at the opening; the picker
    // then reads the whole list. Both must read as the whole list reads.
    TWQTagInfoList whole;
    whole.LoadFromConfig(config, true);
    // Builds the expected cell text from the fully loaded list as device caption, comma,
    // description. An unknown name gives an empty string, which is why the test also checks that
    // the expected text is not empty.
    const auto display = [&whole](const char* name) {
        const TWQTagInfo* record = whole.FindByName(QString::fromUtf8(name));
        return record ? record->DeviceCaption() + ", " + TagInfoDescription(*record) : QString();
    };
    auto* property = properties.AddNew<TV730AgConfirmMapProperty>(&config, "ts", "Основные", "Сигналы", "", "3");
    property->SetText("[1]\r\nTagName=dev$3\\i$1\\DI\r\n\r\n[2]\r\nTagName=dev$3\\o$1\\DO\r\n\r\n");
    boxes.AnswerNextDialog([&](QDialog& dialog) {
        TfrmTagSet& frame = *dynamic_cast<TFormAgConfirm&>(dialog).Frame();
        const int text = frame.Table().ColumnOfField(frame.GetDataSet().FieldIndex("TAGTXT"));
        EXPECT_EQ(frame.Model()->index(0, text).data().toString(), display("dev$3\\i$1\\DI"));
        EXPECT_EQ(frame.Model()->index(1, text).data().toString(), display("dev$3\\o$1\\DO"));
        EXPECT_FALSE(display("dev$3\\i$1\\DI").isEmpty());

        // The picker of the first row: every switched-on signal, the row's
        // own focused; another one chosen takes the row.
        QStringList offered;
        // Queued inside the outer script because the picker opens from within the map editor. By
        // now the outer dialog has taken its own answer, so this one goes to the picker.
        boxes.AnswerNextDialog([&](QDialog& shown) {
            auto& picker = dynamic_cast<TfrmTagSelDlg&>(shown);
            // The picker's list holds the whole set, while its tree shows just four names. The
            // filter therefore narrows the tree and not the list, and the DO signal of the second
            // row is missing from the tree alone.
            EXPECT_EQ(picker.TagList()->Count(), whole.Count());
            picker.Frame()->Model()->ForEachNode([&offered](TTagTreeNode& node) {
                if (node.Record)
                    offered << node.Record->FullName;
            });
            EXPECT_EQ(picker.Frame()->FocusedNode()->Record->FullName, "dev$3\\i$1\\DI");
            picker.Frame()->FocusNode(picker.TagList()->FindByName("dev$3\\i$2\\DI")->Node);
            return int(QDialog::Accepted);
        });
        frame.TagButtonClick(0, 0);
        // Sorted so that the comparison doesn't depend on the order in which the tree is walked.
        offered.sort();
        EXPECT_EQ(offered.join(u' ').toStdString(), "dev$3\\i$1\\DI dev$3\\i$2\\DI dev$3\\o$1\\CMD dev$3\\o$1\\CNT")
            << "the map's own filter (DI), and the system signals every tree shows outside the extended mode";
        EXPECT_EQ(frame.Model()->index(0, text).data().toString(), display("dev$3\\i$2\\DI"));
        return int(QDialog::Accepted);
    });
    property->Edit(nullptr);
    EXPECT_TRUE(property->Text().startsWith("[1]\r\nTagName=dev$3\\i$2\\DI\r\n")) << property->Text().toStdString();
}

TEST_F(MapListEditors, FixationIntervalsOpenFromTheArchiveServiceProperty)
{
    auto* property = properties.AddNew<TV730ListEditNoBaseProperty>(
        &config, "cutterfix", "Основные", "Периодическая фиксация", "fix", &TV730AgCutterSrv::EditFixation);
    // Each oddity here serves a later check: a period of 0 is an error, the first name is written
    // with slashes, the second names a signal the configuration lacks, and the offset and the
    // editor version are left out.
    property->SetText("[options]\r\nmode=1\r\n\r\n[1]\r\nastro=2\r\nperiod=0\r\n\r\n[1/tag]\r\n1=dev$3/i$1/DI\r\n"
                      "2=dev$9\\i$1\\AI\r\n\r\n");
    boxes.AnswerNextDialog([&](QDialog& dialog) {
        auto& editor = dynamic_cast<TfrmFixByTime&>(dialog);
        EXPECT_EQ(editor.windowTitle(), "Периодическая фиксация");
        QTreeWidget& list = *editor.lvIntervals();
        EXPECT_EQ(list.topLevelItemCount(), 1);
        EXPECT_EQ(list.topLevelItem(0)->text(1), "0сек.");
        // The cell joins the number of signals, two, with the error mark caused by the period.
        EXPECT_EQ(list.topLevelItem(0)->text(2), "2, ошибка!");
        EXPECT_FALSE(editor.ErrorMemo()->isHidden());
        EXPECT_TRUE(editor.ErrorMemo()->toPlainText().startsWith("Период должен быть"));
        // The stored "/" name is ticked, the unknown signal joined the tree.
        TWQTagInfo* stored = editor.TagList().FindByName("dev$3\\i$1\\DI");
        EXPECT_NE(stored, nullptr);
        // An ASSERT can't leave a script that returns an int, so a missing signal ends it by hand
        // before the pointer is used.
        if (!stored)
            return int(QDialog::Rejected);
        EXPECT_EQ(stored->CheckState, kTagChecked);
        EXPECT_NE(editor.TagList().FindByName("dev$9\\i$1\\AI"), nullptr);

        // setText doesn't emit textEdited, which Qt keeps for typing, so the signal is sent by
        // hand. The 90 seconds then read as 1 minute 30, and the error goes away.
        editor.PeriodRow()->setText("90");
        emit editor.PeriodRow()->textEdited("90");
        EXPECT_EQ(list.topLevelItem(0)->text(1), "1мин.30сек.");
        EXPECT_TRUE(editor.ErrorMemo()->isHidden());

        editor.BtnAdd()->trigger();
        EXPECT_EQ(list.topLevelItemCount(), 2);
        EXPECT_EQ(editor.PeriodRow()->text(), "600");
        EXPECT_EQ(editor.KindRow()->currentText(), "Час");
        TWQTagInfo* other = editor.TagList().FindByName("dev$3\\i$2\\DI");
        // One tree serves all intervals and shows the ticks of the current one. Moving to the new
        // interval clears the tick on screen, yet the first interval keeps both its signals, as
        // the stored text at the end shows.
        EXPECT_EQ(stored->CheckState, kTagUnchecked) << "the new interval fixes nothing yet";
        TTagTreeModel& tree = *editor.Tags()->Model();
        EXPECT_TRUE(other && other->Node);
        if (!other || !other->Node)
            return int(QDialog::Rejected);
        tree.ToggleCheck(tree.IndexOf(other->Node));
        EXPECT_EQ(list.topLevelItem(1)->text(2), "1");
        editor.KindRow()->setCurrentText("День");
        return int(QDialog::Accepted);
    });
    property->Edit(nullptr);
    // Untouched names come back exactly as written, slashes and unknown signal included, while the
    // newly ticked one is written with backslashes. The missing offsets are filled in as 0, the
    // day kind is stored as astro=3, and the version section is added after the options.
    EXPECT_EQ(property->Text(), "[options]\r\nmode=1\r\n\r\n[#]\r\nEditorVersion=1\r\n\r\n"
                                "[1]\r\nastro=2\r\nperiod=90\r\noffset=0\r\n\r\n[1/tag]\r\n1=dev$3/i$1/DI\r\n"
                                "2=dev$9\\i$1\\AI\r\n\r\n[2]\r\nastro=3\r\nperiod=600\r\noffset=0\r\n\r\n"
                                "[2/tag]\r\n1=dev$3\\i$2\\DI\r\n\r\n");

    // A newer editor's text: the box, no dialog, the text kept.
    property->SetText("[#]\r\nEditorVersion=2\r\n");
    const qsizetype dialogs = boxes.DialogTitles().size();
    property->Edit(nullptr);
    EXPECT_EQ(boxes.DialogTitles().size(), dialogs);
    EXPECT_EQ(boxes.Boxes().last().Caption, "Периодическая фиксация");
    EXPECT_EQ(boxes.Boxes().last().Text, kNewer);
    EXPECT_EQ(property->Text(), "[#]\r\nEditorVersion=2\r\n");
}
