/*
 * Exercises the register map and signal bank editors the way a user does, against a small fake
 * controller, and checks the map text that comes out. Answers to dialogs and message boxes have to
 * be queued on the presenter before the call that opens them, because that call returns only once
 * the window is answered. Expectations inside a queued script therefore run in the middle of Edit,
 * ExportToFile or a button click. The maps travel as INI-like text with one numbered section per
 * row, from a property, a file or the controller's configuration into the editor and back. The
 * presenter's log of shown boxes grows through a test, so the expected counts are running totals.
 */
#include "../TagConfigFixture.h"
#include "BandedHeaderView.h"
#include "DialogService.h"
#include "FormMBSlaveTagMap.h"
#include "FormTagBankMap.h"
#include "FormTagsSelDlg.h"
#include "FrameTagSet.h"
#include "FrameTagsUnit.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"
#include "TagMapEditors.h"
#include "V730MapProperties.h"
#include "V730TypedNodes.h"
#include "V730PropertyList.h"
#include "WQTagInfoList.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace {

// A controller with measures, discrete inputs and outputs whose signals the
// map editors offer.
class TagMapEditors : public TagConfigTest
{
protected:
    TagMapEditors()
    {
        // Five signals cover the kinds the choice dialog has to tell apart: a measure, an input,
        // two outputs and one of the controller's own. The bank test relies on exactly two
        // outputs, DO and DDO.
        PutTags({"1=dev$3\\e\\AI", "2=dev$3\\i$1\\DI", "3=dev$3\\o$1\\DO", "4=dev$3\\o$2\\DDO", "5=self\\pin$1\\DI"});
        // Property Edit calls in the tests open the real editor windows, so the editors have to be
        // registered before the first of them.
        RegisterTagMapEditors();
    }

    // The signals the choice dialog's tree shows.
    static QStringList offered(TfrmTagSelDlg& dialog)
    {
        QStringList names;
        // Group nodes are passed over before Record is read. The names come in the order the tree
        // is walked, and the bank test compares that order too.
        dialog.Frame()->Model()->ForEachNode([&names](TTagTreeNode& node) {
            if (node.Kind == TTagNodeKind::Signal)
                names << node.Record->FullName;
        });
        return names;
    }

    // Chooses the signal in the choice dialog, remembering what it offered.
    TScriptedDialogPresenter::TDialogScript choosing(const QString& name)
    {
        // The name is captured by value because the script runs later, when the choice dialog
        // opens, and the caller's string may be gone by then.
        return [this, name](QDialog& dialog) {
            // Casting to a reference throws if some other dialog comes up, so a script meeting the
            // wrong window cannot carry on silently.
            auto& tags = dynamic_cast<TfrmTagSelDlg&>(dialog);
            Offered = offered(tags);
            // The name has to be one of the fixture's signals, since the found entry is
            // dereferenced straight away.
            tags.Frame()->FocusNode(tags.TagList()->FindByName(name)->Node);
            tags.OkButton()->click();
            // Returns whatever the OK click left in the dialog instead of a fixed Accepted, so a
            // choice the dialog refuses reaches the editor as refused.
            return tags.result();
        };
    }

    TScriptedDialogPresenter boxes;
    // Points the global CurrentConfig at the fixture's configuration for the length of a test.
    TScopedGlobal<TV730Config*> current{CurrentConfig, &config};
    TV730PropertyList properties{false};
    // Filled by the script from choosing() and overwritten by each further choice, so it describes
    // the latest choice dialog.
    QStringList Offered;
};

} // namespace

TEST_F(TagMapEditors, TheModbusMapOpensFromThePropertyAndStoresWhatTheUserAdds)
{
    auto* property = properties.AddNew<TV730ModBusSlaveMapProperty>(&config, "MBMap", "Основные", "Карта", "");
    property->SetText("[1]\r\nMapArea=1002\r\nMapType=3\r\nReg=10\r\nRegCount=2\r\nTagName=dev$3\\e\\AI\r\n\r\n"
                      "[Z]\r\nUseInputRegs=0\r\nMBMapEditorVersion=2\r\n\r\n");
    // The script captures the fixture because it queues a second script from inside: the choice
    // dialog opens while the map editor is still waiting for its own answer.
    boxes.AnswerNextDialog([this](QDialog& dialog) {
        auto& editor = dynamic_cast<TfrmMBSlaveTagMap&>(dialog);
        EXPECT_EQ(editor.windowTitle(), "Карта");
        EXPECT_EQ(editor.RzPageControl1()->tabText(0), "HOLDING - регистры");
        EXPECT_EQ(editor.RzPageControl1()->tabText(1), "INPUT - регистры");
        TfrmTagSet& holding = *editor.Frame(TMBSlaveMap::pgHolding);
        EXPECT_EQ(holding.Model()->rowCount(), 1);
        EXPECT_FALSE(editor.Frame(TMBSlaveMap::pgInput)->isEnabled()) << "input registers unused";
        // The new row follows on from the current one: register 10 with 2 registers puts it at 12,
        // as the stored text below shows.
        editor.BtnInsertRecord()->trigger();
        EXPECT_EQ(holding.Model()->rowCount(), 2);

        // The signal column's buttons: choose through the dialog, then clear.
        boxes.AnswerNextDialog(choosing("dev$3\\o$1\\DO"));
        // The arguments are the row and the button: button 0 opens the choice, button 1 clears.
        // GetTag reads the current row, so these checks also depend on the click making its row
        // current.
        holding.TagButtonClick(1, 0);
        EXPECT_EQ(holding.Table().GetTag({}), "dev$3\\o$1\\DO");
        holding.TagButtonClick(0, 1);
        EXPECT_EQ(holding.Table().GetTag({}), "");

        // The format's drop-down sets the register count.
        QTableView& grid = *holding.dxDBGrid1();
        const QModelIndex format = holding.Model()->index(1, 6);
        grid.setCurrentIndex(format);
        grid.edit(format);
        auto* box = grid.findChild<QComboBox*>();
        // An EXPECT with a separate test for null is used because ASSERT macros return without a
        // value, which a lambda returning int cannot do.
        EXPECT_NE(box, nullptr);
        if (box) {
            box->setCurrentIndex(box->findText("101 - Время, TimeStamp (4 регистра)"));
            // The delegate is asked directly to write the box's choice into the model, so the test
            // does not depend on the editor losing focus or on a key press.
            grid.itemDelegateForIndex(format)->setModelData(box, holding.Model(), format);
        }
        // Field reads go to the dataset's current record, and the clearing click above was on row
        // 0, so the second row is made current explicitly.
        holding.GetDataSet().MoveTo(1);
        EXPECT_EQ(holding.Table().GetFieldText("RegCount", {}), "4");

        editor.CheckBox1()->setChecked(true);
        EXPECT_TRUE(editor.Frame(TMBSlaveMap::pgInput)->isEnabled());
        return int(QDialog::Accepted);
    });
    property->Edit(nullptr);
    EXPECT_TRUE(Offered.contains("dev$3\\o$1\\DO"));
    // The cleared signal leaves no TagName line in row 1. Row 2 starts at 10 + 2 = 12 and has 4
    // registers from format 101. Ticking the box turned UseInputRegs from 0 to 1.
    EXPECT_EQ(property->Text(), "[1]\r\nMapArea=1002\r\nMapType=3\r\nReg=10\r\nRegCount=2\r\n\r\n"
                                "[2]\r\nMapArea=1002\r\nMapType=101\r\nReg=12\r\nRegCount=4\r\nTagName=dev$3\\o$1\\DO\r\n\r\n"
                                "[Z]\r\nUseInputRegs=1\r\nMBMapEditorVersion=2\r\n\r\n");
    EXPECT_EQ(property->Count(), 2);

    // A map of a newer editor: the message and no dialog.
    property->SetText("[Z]\r\nMBMapEditorVersion=3\r\n");
    // The dialogs opened earlier in this test are already in the log, so the refusal is proved by
    // the count not growing.
    const qsizetype dialogs = boxes.DialogTitles().size();
    property->Edit(nullptr);
    EXPECT_EQ(boxes.DialogTitles().size(), dialogs);
    ASSERT_FALSE(boxes.Boxes().isEmpty());
    EXPECT_EQ(boxes.Boxes().last().Caption, "Карта");
    EXPECT_EQ(boxes.Boxes().last().Text, TMBSlaveMap::kNewerVersionText);
    EXPECT_EQ(boxes.Boxes().last().Icon(), MB_ICONERROR);
    // A refused map has to stay as it was; rewriting it with this editor's version would lose what
    // the newer one stored.
    EXPECT_EQ(property->Text(), "[Z]\r\nMBMapEditorVersion=3\r\n");
}

TEST_F(TagMapEditors, TheModbusMapGoesToAFileAndComesBackWithItsQuestions)
{
    TfrmMBSlaveTagMap editor(nullptr, &config);
    editor.SetDescription("Экспорт Modbus");
    ASSERT_TRUE(editor.LoadMap("[1]\r\nMapArea=1002\r\nMapType=1\r\nReg=1\r\nTagName=dev$3\\e\\AI\r\n", false));
    const QString file = home.FilePath("map.modbusmap");
    QString proposed;
    // Builds a script for both the save and the open dialog. It notes the name the editor proposed
    // before typing its own, and proposed outlives the scripts because it belongs to the test.
    const auto typing = [&proposed](const QString& name) {
        return [&proposed, name](QDialog& dialog) {
            auto& files = dynamic_cast<QFileDialog&>(dialog);
            proposed = files.selectedFiles().value(0);
            if (files.acceptMode() == QFileDialog::AcceptSave) {
                // Qt's own overwrite question has to be off, as the editor asks one itself and the
                // user would otherwise answer twice.
                EXPECT_TRUE(files.testOption(QFileDialog::DontConfirmOverwrite)) << "one overwrite question";
            }
            TScriptedDialogPresenter::TypeFileNames(files, {name});
            return int(QDialog::Accepted);
        };
    };
    boxes.AnswerNextDialog(typing(file));
    editor.ExportToFile();
    EXPECT_TRUE(proposed.endsWith("Экспорт Modbus.modbusmap"));
    QString text;
    ASSERT_TRUE(LoadTextFromFile(file, text));
    // Each exported signal carries its description beside its name. The import further down
    // depends on this to find the signal again under another name.
    EXPECT_TRUE(text.contains("@Description=\"Счетчик 1, ")) << text.toStdString();
    EXPECT_TRUE(text.contains("@Description=\"Экспорт Modbus\"\r\n"));
    EXPECT_TRUE(boxes.Boxes().isEmpty());

    // Overwriting asks; No keeps the file.
    SaveTextToFile(file, "old", false, false);
    boxes.AnswerNextDialog(typing(file));
    boxes.AnswerNextBox(IDNO);
    editor.ExportToFile();
    // Running total of boxes: 1 after this No, 2 after the Yes below, 3 after the import and 4
    // after the preset.
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Boxes().last().Caption, "Перезапись файла");
    EXPECT_EQ(boxes.Boxes().last().Text, TMBSlaveMap::OverwriteQuestion(file));
    ASSERT_TRUE(LoadTextFromFile(file, text));
    EXPECT_EQ(text, "old");
    boxes.AnswerNextDialog(typing(file));
    boxes.AnswerNextBox(IDYES);
    editor.ExportToFile();
    ASSERT_TRUE(LoadTextFromFile(file, text));
    EXPECT_TRUE(text.startsWith("[1]\r\nMapArea=1002\r\n"));

    // Import asks before replacing rows, then reads the signals by description.
    editor.Frame(TMBSlaveMap::pgHolding)->Clear();
    // No signal is called dev$9, so the name in the file leads nowhere and only the description
    // can bring back dev$3. QString::replace changes text itself, and the changed text is what
    // gets saved.
    SaveTextToFile(file, text.replace("TagName=dev$3\\e\\AI", "TagName=dev$9\\e\\AI"), false, false);
    boxes.AnswerNextDialog(typing(file));
    boxes.AnswerNextBox(IDYES);
    editor.ImportFromFile();
    ASSERT_EQ(boxes.Boxes().size(), 3);
    EXPECT_EQ(boxes.Boxes().last().Caption, "Импорт настроек");
    EXPECT_EQ(boxes.Boxes().last().Icon(), MB_ICONWARNING);
    EXPECT_EQ(editor.Frame(TMBSlaveMap::pgHolding)->GetTag({}), "dev$3\\e\\AI");

    // The preset asks as well, then replaces the rows.
    boxes.AnswerNextBox(IDYES);
    editor.Preset();
    ASSERT_EQ(boxes.Boxes().size(), 4);
    EXPECT_TRUE(boxes.Boxes().last().Caption.startsWith("Создание настроек \"VX730"));
    EXPECT_GE(editor.Frame(TMBSlaveMap::pgHolding)->Model()->rowCount(), 5);

    // Clearing asks; the input table stays while it is not used.
    editor.RzPageControl1()->setCurrentIndex(0);
    boxes.AnswerNextBox(IDYES);
    editor.BtnRecycle()->trigger();
    EXPECT_EQ(boxes.Boxes().last().Text, "Удалить все строки в таблице, уверены?");
    EXPECT_EQ(editor.Frame(TMBSlaveMap::pgHolding)->Model()->rowCount(), 0);
}

TEST_F(TagMapEditors, TheSignalBankOffersOutputsAndStopsAtTenRows)
{
    auto* property = properties.AddNew<TV730TagBankMapProperty>(&config, "TU", "Основные", "Сигналы", "");
    QString stored;
    // Nine rows leave room for one more under the limit of 10, so the first insertion passes and
    // the second is refused. Mask 5 is bits 0 and 2, which means banks 1 and 3.
    for (int n = 1; n <= 9; ++n)
        stored += QStringLiteral("[%1]\r\nTagName=dev$3\\o$1\\DO\r\nTagBankBitMask=5\r\n\r\n").arg(n);
    property->SetText(stored);
    // The system signals of the controller's groups are hidden in the extended mode only.
    TScopedGlobal<bool> extended(ExclusiveMode, true);
    boxes.AnswerNextDialog([this](QDialog& dialog) {
        auto& editor = dynamic_cast<TFormTagBank&>(dialog);
        EXPECT_EQ(editor.windowTitle(), "Сигналы");
        TfrmTagSet& frame = *editor.Frame();
        // Bank n sits in column n + 1: column 2 is headed 1 and column 33 is bank 32.
        EXPECT_EQ(frame.Model()->headerData(2, Qt::Horizontal, Qt::DisplayRole), "1");
        EXPECT_EQ(frame.Model()->headerData(33, Qt::Horizontal, TTagSetModel::BandRole), "Номер банка");
        boxes.AnswerNextDialog(choosing("dev$3\\o$2\\DDO"));
        frame.TagButtonClick(0, 0);
        // The whole list is compared, so a measure, an input or a system signal slipping in would
        // fail the test.
        EXPECT_EQ(Offered, QStringList({"dev$3\\o$1\\DO", "dev$3\\o$2\\DDO"})) << "only outputs go into banks";
        // Bank 32 is bit 31, so the mask becomes 2147483648 + 5 = 2147483653. That is beyond a
        // signed 32-bit integer, and the stored text must still show it as positive.
        frame.Model()->setData(frame.Model()->index(0, 33), Qt::Checked, Qt::CheckStateRole);
        // Inserted after the signal and the mark were changed, so the tenth row copies the changed
        // row 0 and not the text first loaded.
        editor.BtnInsertRecord()->trigger();
        EXPECT_EQ(frame.Model()->rowCount(), 10);
        editor.BtnInsertRecord()->trigger();
        EXPECT_EQ(frame.Model()->rowCount(), 10);
        EXPECT_EQ(boxes.Boxes().size(), 1);
        if (!boxes.Boxes().isEmpty()) {
            EXPECT_EQ(boxes.Boxes().last().Caption, "Добавление не возможно");
            EXPECT_EQ(boxes.Boxes().last().Text, "Добавление не возможно,\n\nв таблице 10 строк (допустимо 10).");
        }
        return int(QDialog::Accepted);
    });
    property->Edit(nullptr);
    EXPECT_TRUE(property->Text().startsWith("[1]\r\nTagName=dev$3\\o$2\\DDO\r\nTagBankBitMask=2147483653\r\n\r\n"))
        << property->Text().toStdString();
    EXPECT_TRUE(property->Text().endsWith("[10]\r\nTagName=dev$3\\o$2\\DDO\r\nTagBankBitMask=2147483653\r\n\r\n"))
        << "a copy of the current row";
    EXPECT_EQ(property->Count(), 10);
    EXPECT_EQ(property->GetDisplayText(), "10");
}

TEST_F(TagMapEditors, TheEditorsDrawTheirTablesWithBands)
{
    TfrmMBSlaveTagMap editor(nullptr, &config);
    editor.setWindowTitle("Карта регистров");
    ASSERT_TRUE(editor.LoadMap(TMBSlaveMap::PresetMap(1), false));
    editor.show();
    // Lets the pending show and layout events run, so that the picture and the header height are
    // those of a laid out window.
    QTest::qWait(0);
    // The grab is made even when no picture is to be kept, so the drawing code runs in every pass.
    const QImage picture = editor.grab().toImage();
    const QString keep = qEnvironmentVariable("OVX_SCREENSHOT");
    if (!keep.isEmpty())
        picture.save(keep);
    // A second editor with a mask that has its highest bit set, so the picture shows marks in both
    // the first and the last bank column.
    TFormTagBank bank(nullptr, &config);
    bank.LoadMap("[1]\r\nTagName=dev$3\\o$1\\DO\r\nTagBankBitMask=2147483653\r\n");
    bank.show();
    QTest::qWait(0);
    if (!keep.isEmpty())
        bank.grab().toImage().save(QString(keep).replace(".png", "-bank.png"));
    QTableView& grid = *editor.Frame(TMBSlaveMap::pgHolding)->dxDBGrid1();
    // The format has two columns: 5 holds the bare code and is hidden, while 6 shows the text the
    // user picks.
    EXPECT_TRUE(grid.isColumnHidden(5)) << "the format's code";
    EXPECT_TRUE(grid.isColumnHidden(7)) << "TAG";
    EXPECT_FALSE(grid.isColumnHidden(8));
    // The header must be taller than one row of the grid, which it can be only with the band row
    // stacked on the captions.
    EXPECT_GT(grid.horizontalHeader()->height(), grid.verticalHeader()->defaultSectionSize())
        << "the band row above the captions";
}

TEST_F(TagMapEditors, AModbusSlaveExportOfTheControllerOpensItsMapAndStoresItBack)
{
    PutLocal("exports/types.ini", "[exports/types/2]\r\ntype=2\r\ndescription=Модбас\r\n");
    PutController("/usr/moravel/cfg/exports/list.ini",
                  "[exports/list]\r\nnextid=2\r\n[exports/list/1]\r\ntype=2\r\ndescription=Верхний уровень\r\n");
    // The map lies in nested sections of the export's own file: MBMap holds the general settings
    // and MBMap/1 is the first row. Loading has to turn these into the same text the editor works
    // with.
    PutController("/usr/moravel/cfg/exports/1.ini",
                  "[/exports/cfg/1]\r\nmode=rtu\r\n[/exports/cfg/1/MBMap]\r\nUseInputRegs=0\r\n"
                  "[/exports/cfg/1/MBMap/1]\r\nMapArea=1002\r\nMapType=1\r\nReg=5\r\nRegCount=1\r\n");
    TV730TypedDynList* exports = config.GetExports();
    ASSERT_NE(exports, nullptr);
    ASSERT_EQ(exports->GetCount(), 1);
    // The property is found as ModbusMap although its section in the file is called MBMap, so the
    // two names must not be mixed up. The pointer cast gives null for a missing or different
    // property, and the next check stops the test there.
    auto* map = dynamic_cast<TV730ModBusSlaveMapProperty*>(exports->GetItem(0)->GetProperties().Find("ModbusMap"));
    ASSERT_NE(map, nullptr);
    boxes.AnswerNextDialog([](QDialog& dialog) {
        auto& editor = dynamic_cast<TfrmMBSlaveTagMap&>(dialog);
        EXPECT_EQ(editor.windowTitle(), "Параметры модбас карты для \"Верхний уровень\"");
        EXPECT_EQ(editor.Map().Description, "Верхний уровень");
        EXPECT_EQ(editor.Frame(TMBSlaveMap::pgHolding)->Model()->rowCount(), 1);
        editor.BtnInsertRecord()->trigger();
        return int(QDialog::Accepted);
    });
    map->Edit(nullptr);
    // The inserted row copies area and format from the first and starts at the next free register,
    // 5 + 1 = 6.
    EXPECT_EQ(map->Count(), 2);
    EXPECT_TRUE(map->Text().contains("[2]\r\nMapArea=1002\r\nMapType=1\r\nReg=6\r\nRegCount=1\r\n"))
        << map->Text().toStdString();
}

TEST_F(TagMapEditors, ASignalBankDeviceOfTheControllerOpensItsMapAndStoresItBack)
{
    PutLocal("devices/types.ini", "[devices/types/1]\r\ntype=0\r\ndescription=Счётчик\r\n"
                                  "[devices/types/226]\r\ntype=226\r\ndescription=Банк сигналов\r\n");
    // Device 3 is listed as well because the bank's signal belongs to it; its description becomes
    // the first part of the signal's caption in the grid.
    PutController("/usr/moravel/cfg/devices/list.ini",
                  "[devices/list]\r\nnextid=6\r\n[devices/list/3]\r\ntype=1\r\ndescription=Счетчик 1\r\n"
                  "[devices/list/5]\r\ntype=226\r\ndescription=Банки\r\n");
    PutController("/usr/moravel/cfg/devices/5.ini",
                  "[/devices/cfg/5]\r\n[/devices/cfg/5/TU/1]\r\nTagName=dev$3\\o$1\\DO\r\nTagBankBitMask=5\r\n");
    TV730TypedDynList* devices = config.GetDevices();
    ASSERT_NE(devices, nullptr);
    TV730TypedDynListNode* bank = nullptr;
    // The bank is looked up by its id, since more than one device is listed and its position is
    // not what matters here.
    for (int i = 0; i < devices->GetCount(); ++i) {
        if (devices->GetItem(i)->Id() == "5")
            bank = devices->GetItem(i);
    }
    ASSERT_NE(bank, nullptr);
    auto* map = dynamic_cast<TV730TagBankMapProperty*>(&bank->GetProperty("TU"));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetDisplayText(), "1");
    boxes.AnswerNextDialog([](QDialog& dialog) {
        auto& editor = dynamic_cast<TFormTagBank&>(dialog);
        EXPECT_EQ(editor.windowTitle(), "Набор сигналов для \"Банки\"");
        TfrmTagSet& frame = *editor.Frame();
        EXPECT_EQ(frame.Model()->rowCount(), 1);
        EXPECT_EQ(frame.Model()->index(0, 1).data().toString(), "Счетчик 1,  вывод  1");
        editor.BtnInsertRecord()->trigger();
        // Column 2 is bank 1, bit 0, so clearing it in the copied row turns mask 5 into 4. The
        // first row has to keep its 5, which shows that the copy is independent.
        frame.Model()->setData(frame.Model()->index(1, 2), Qt::Unchecked, Qt::CheckStateRole);
        return int(QDialog::Accepted);
    });
    map->Edit(nullptr);
    EXPECT_EQ(map->Text(), "[1]\r\nTagName=dev$3\\o$1\\DO\r\nTagBankBitMask=5\r\n\r\n"
                           "[2]\r\nTagName=dev$3\\o$1\\DO\r\nTagBankBitMask=4\r\n\r\n");
    EXPECT_EQ(map->GetDisplayText(), "2");
}

TEST_F(TagMapEditors, TheGridSortsByClickedCaptionsCopiesAndDeletesAfterAQuestion)
{
    TfrmMBSlaveTagMap editor(nullptr, &config);
    // The delete question takes its caption from the window title, which is checked further down.
    editor.setWindowTitle("Карта регистров");
    ASSERT_TRUE(editor.LoadMap(TMBSlaveMap::PresetMap(1), false));
    editor.show();
    QTest::qWait(0);
    TfrmTagSet& frame = *editor.Frame(TMBSlaveMap::pgHolding);
    QTableView& grid = *frame.dxDBGrid1();
    auto* header = qobject_cast<TBandedHeaderView*>(grid.horizontalHeader());
    ASSERT_NE(header, nullptr);
    const int reg = 0;
    const int bit = 4;
    const int format = 6;
    EXPECT_EQ(header->SortMarkOf(reg), Qt::AscendingOrder) << "the rows start in register and bit order";
    EXPECT_EQ(header->SortMarkOf(bit), Qt::AscendingOrder);
    const auto firstFormat = [&] { return frame.Model()->index(0, format).data().toString(); };
    // Clicks four pixels into a section at the given height. A small y hits the band row at the
    // top, and a y just above the header's bottom edge hits the caption.
    const auto click = [&](int section, int y, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, modifiers,
                          QPoint(header->sectionViewportPosition(section) + 4, y));
    };

    // The band row sorts nothing; a caption twice sorts its column downwards.
    click(format, 2);
    // Still the two starting keys, register and bit.
    EXPECT_EQ(frame.Table().SortKeys().size(), 2u);
    click(format, header->height() - 3);
    click(format, header->height() - 3);
    EXPECT_EQ(header->SortMarkOf(format), Qt::DescendingOrder);
    EXPECT_EQ(header->SortMarkOf(reg), std::nullopt);
    // Rows are ordered by the text shown, not by the code: downwards "7 - " comes before "101 - ",
    // although 101 is the greater number.
    EXPECT_TRUE(firstFormat().startsWith("7 - ")) << firstFormat().toStdString();
    click(reg, header->height() - 3, Qt::ShiftModifier);
    // The plain clicks had left the format as the single key, so two keys now mean format and
    // register.
    EXPECT_EQ(frame.Table().SortKeys().size(), 2u) << "Shift adds a key";
    // The map is written in register order whatever the grid shows.
    EXPECT_TRUE(editor.Map().SaveMap(false).startsWith("[1]\r\nMapArea=1002\r\nMapType=101\r\n"));

    // Ctrl+C copies the selected rows, Ctrl+Del deletes them after a question.
    grid.setFocus();
    grid.selectionModel()->select(frame.Model()->index(0, 0),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid.selectionModel()->select(frame.Model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    // Each copied row ends with a line break, so two rows split into three pieces, the last of
    // them empty. There is no caption line: the first piece is already a row.
    const QStringList lines = QApplication::clipboard()->text().split("\r\n");
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].contains("\t7 - Бит в регистре (1 регистр)\t")) << lines[0].toStdString();
    const int rows = frame.Model()->rowCount();
    boxes.AnswerNextBox(IDNO);
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(boxes.Boxes().size(), 1);
    // The question gives the number of rows when several are selected and has a simpler wording
    // for one, so both cases are tried.
    EXPECT_EQ(boxes.Boxes().last().Text, "Удалить выбранные записи (2)?");
    EXPECT_EQ(boxes.Boxes().last().Caption, "Карта регистров");
    EXPECT_EQ(frame.Model()->rowCount(), rows);
    grid.selectionModel()->select(frame.Model()->index(0, 0),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    boxes.AnswerNextBox(IDYES);
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(boxes.Boxes().last().Text, "Удалить запись?");
    EXPECT_EQ(frame.Model()->rowCount(), rows - 1);
}

TEST_F(TagMapEditors, BankMarksDrawTheirThreeStatesAndTurnOnAClick)
{
    TFormTagBank bank(nullptr, &config);
    bank.LoadMap({});
    bank.show();
    QTest::qWait(0);
    TfrmTagSet& frame = *bank.Frame();
    const int first = 2;
    // The cast is needed because the columns are indexed with an unsigned size.
    for (int column = first; column < first + TTagBankMap::kBanks; ++column)
        EXPECT_TRUE(frame.Table().Columns()[size_t(column)].StatePictures) << column;
    // A row added to an empty table has no marks at all: the third state.
    bank.AddRow(false);
    // The second bank column, bit 1, is used so that the saved mask also proves the right bit was
    // changed.
    const QModelIndex mark = frame.Model()->index(0, first + 1);
    EXPECT_EQ(mark.data(Qt::CheckStateRole).toInt(), Qt::PartiallyChecked);
    // The picture of the unset mark is taken before the click, to be compared with the checked one
    // at the same place.
    const QImage unset = frame.dxDBGrid1()->viewport()->grab(frame.dxDBGrid1()->visualRect(mark)).toImage();
    QTest::mouseClick(frame.dxDBGrid1()->viewport(), Qt::LeftButton, {},
                      frame.dxDBGrid1()->visualRect(mark).center());
    EXPECT_EQ(mark.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_NE(frame.dxDBGrid1()->viewport()->grab(frame.dxDBGrid1()->visualRect(mark)).toImage(), unset)
        << "each state has its own picture";
    QTest::mouseClick(frame.dxDBGrid1()->viewport(), Qt::LeftButton, {},
                      frame.dxDBGrid1()->visualRect(mark).center());
    EXPECT_EQ(mark.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    QTest::mouseClick(frame.dxDBGrid1()->viewport(), Qt::LeftButton, {},
                      frame.dxDBGrid1()->visualRect(mark).center());
    // Three clicks took the mark from unset to checked, unchecked and checked again, giving mask
    // 2. The banks never touched count as 0, and an empty signal is still written as a bare
    // TagName line.
    EXPECT_EQ(bank.Map().SaveMap(), "[1]\r\nTagName=\r\nTagBankBitMask=2\r\n\r\n");

    // The signal column stays at the left while the marks scroll under it.
    QTableView& grid = *frame.dxDBGrid1();
    // The window is made too narrow for all the bank columns, since without a scroll range the
    // checks below would prove nothing.
    bank.resize(900, 300);
    QTest::qWait(0);
    const QModelIndex signal = frame.Model()->index(0, 1);
    const QRect before = grid.visualRect(signal);
    grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
    EXPECT_GT(grid.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(grid.visualRect(signal), before);
    // Drawing and hit testing both have to treat the signal column as fixed, or a click on it
    // would land on the mark hidden beneath.
    EXPECT_EQ(grid.indexAt(before.center()), signal);
    EXPECT_GE(grid.indexAt(QPoint(before.right() + 3, before.center().y())).column(), first + 1)
        << "a scrolled mark lies right of the signal";
    // Moving to the last mark that went under the signal brings it back
    // beside it.
    const int under = grid.columnAt(before.right() + 3) - 1;
    ASSERT_GT(under, first);
    const QModelIndex hiddenMark = frame.Model()->index(0, under);
    // Plain scrolling into view could leave the mark under the fixed column, so its left edge is
    // checked against the signal's right edge.
    grid.scrollTo(hiddenMark);
    EXPECT_GT(grid.visualRect(hiddenMark).left(), before.right());
    EXPECT_EQ(grid.indexAt(grid.visualRect(hiddenMark).center()), hiddenMark);
    const QString keep = qEnvironmentVariable("OVX_SCREENSHOT_BANK_SCROLLED");
    if (!keep.isEmpty())
        bank.grab().save(keep);
}
