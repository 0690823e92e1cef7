/*
 * Tests TCfgRegistry by calling its methods in place of the window's buttons, against a
 * TControllerList loaded from files in a temporary home. The fixture writes the stored
 * configurations and the ini file first, then loads the registry and selects an entry. A test
 * builds a presenter on that registry, calls Fill() and only then looks up rows in its model.
 * Results are checked in the model's rows, in the registry in memory and in the ini file read back
 * from disk. Answers to message boxes and dialogs are queued before the call that opens them.
 */
#include "CfgRegistry.h"

#include "Cp1251.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "InputText.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "V730CfgRegistry.h"
#include "V730Global.h"
#include "V730IniFile.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

using M = TCfgRegistryModel;

const QString kIdA = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
const QString kIdB = QStringLiteral("BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB");
const QString kIdC = QStringLiteral("CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC");

// A registry of a controller at the top (TCP/IP 10.0.0.5, one stored file)
// and a folder of two ZRV controllers, one of them with two stored files.
class CfgRegistryWindowTest : public ::testing::Test
{
protected:
    CfgRegistryWindowTest()
    {
        // The three times differ so that the date column and the date sort can tell which file
        // they came from. Entry B names K1 as its file, so its date has to be 1 April and not the
        // 1 March of K0.
        store(kIdA, "K0.vx730cfg", QDateTime(QDate(2024, 5, 1), QTime(10, 0)));
        store(kIdB, "K0.zrvcfg", QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
        store(kIdB, "K1.zrvcfg", QDateTime(QDate(2024, 4, 1), QTime(9, 0)));
        // The multi-argument arg() fills %1, %2 and %3 in one pass, so each id can stand both as a
        // key in its parent's section and as a section name. The third controller has neither a
        // File key nor a stored file; several tests need such an entry.
        WriteFileBytes(ControllersIniFile(),
                       Encode1251(QStringLiteral(
                                      "[Root]\r\nType=0\r\nName=Все\r\n%1=1\r\nF1=2\r\n\r\n"
                                      "[%1]\r\nType=1\r\nName=ПС Бета\r\nSerialId=111\r\nVXType=1\r\n"
                                      "AccessInterface=2\r\nIP=10.0.0.5\r\nMBTCPIPPort=502\r\nFile=K0\r\n\r\n"
                                      "[F1]\r\nType=0\r\nName=Папка\r\n%2=0\r\n%3=1\r\n\r\n"
                                      "[%2]\r\nType=1\r\nName=альфа\r\nVXType=2\r\nFile=K1\r\n\r\n"
                                      "[%3]\r\nType=1\r\nName=Гамма\r\nVXType=2\r\n")
                                      .arg(kIdA, kIdB, kIdC)));
        registry = std::make_unique<TControllerList>();
        // Makes an entry inside the folder the current one, so the focus and Cancel tests do not
        // work on the first row of the tree.
        registry->SelectController(kIdB);
    }

    // A void function of its own because the ASSERT macros return from the function they stand in,
    // which a constructor does not allow. A failure here ends only this helper; the fixture's
    // constructor goes on.
    static void store(const QString& id, const char* name, const QDateTime& time)
    {
        QDir().mkpath(RegistryFolder() + id);
        QFile file(RegistryFolder() + id + u'/' + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("zip");
        // The bytes must reach the disk before the time is set. Left in the buffer, they would be
        // written when the file closes, and that write would replace the chosen modification time
        // with the present one.
        file.flush();
        ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    }
    // Reads the file again on every call, so it shows what has been saved and not what the
    // registry holds in memory.
    static QString registryText() { return Decode1251(ReadFileBytes(ControllersIniFile())); }

    // The rows in tree order as "name (kind, image)".
    static QStringList rows(const M& model)
    {
        QStringList texts;
        for (const M::TRow* row : model.RowsInOrder()) {
            const int image = model.IndexOf(row).data(M::ImageRole).toInt();
            texts << QStringLiteral("%1 (%2, %3)").arg(row->Name).arg(row->Kind).arg(image);
        }
        return texts;
    }
    // Takes the first row in tree order whose name matches exactly, and gives an invalid index
    // when there is none. Tests must therefore look a row up by its present name, also after they
    // have renamed it.
    static QModelIndex find(const M& model, const QString& name, int column = M::colName)
    {
        for (const M::TRow* row : model.RowsInOrder()) {
            if (row->Name == name)
                return model.IndexOf(row, column);
        }
        return {};
    }

    // Declared first, so the temporary home exists before the constructor body writes into it and
    // goes last, after the registry built on its files.
    TTempHome home;
    TScopedGlobal<bool> exclusive {ExclusiveMode, false};
    // Boxes() keeps growing during a test, so the expected sizes count the boxes since the start
    // of the test and not since the last action.
    TScriptedDialogPresenter dialogs;
    std::unique_ptr<TControllerList> registry;
};

} // namespace

TEST_F(CfgRegistryWindowTest, TheTreeShowsFoldersAndControllersWithTheCurrentEntryFocused)
{
    TCfgRegistry presenter(*registry, {}, false);
    // Attached before Fill() so that it also watches the rows being put in. In the Fatal mode an
    // inconsistent model ends the run instead of only logging a warning.
    QAbstractItemModelTester tester(&presenter.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    presenter.Fill();
    const M& model = presenter.Model();

    EXPECT_EQ(rows(model), QStringList({"ПС Бета (1, 1)", "Папка (0, 0)", "альфа (1, 1)", "Гамма (1, 1)"}));
    const QModelIndex a = find(model, "ПС Бета");
    const auto cell = [&](const QModelIndex& row, int column) { return row.siblingAtColumn(column).data().toString(); };
    EXPECT_EQ(cell(a, M::colSerialId), "111");
    EXPECT_EQ(cell(a, M::colAccess), "IP - 10.0.0.5:502");
    EXPECT_EQ(cell(a, M::colFile), "K0");
    // The expected text comes from the model's own DateText, so the check is on the right file's
    // time and does not depend on the date format.
    EXPECT_EQ(cell(a, M::colDate), M::DateText(QDateTime(QDate(2024, 5, 1), QTime(10, 0))));
    EXPECT_EQ(cell(a, M::colGUID), kIdA);
    EXPECT_EQ(cell(a, M::colSMType), "VX730");
    EXPECT_EQ(a.siblingAtColumn(M::colSMType).data(M::ImageRole).toInt(), 0);
    EXPECT_EQ(cell(find(model, "альфа"), M::colSMType), "ZRV");
    EXPECT_EQ(cell(find(model, "Гамма"), M::colDate), "") << "no stored file";
    EXPECT_EQ(model.headerData(M::colName, Qt::Horizontal).toString(), "Контроллер");

    // The current entry is focused, also inside a folder.
    EXPECT_EQ(presenter.Focused(), find(model, "альфа"));
    // Buttons() is copied into a local, so it is a snapshot: after a change of focus it has to be
    // asked for again, as is done below.
    TCfgRegistry::TButtons buttons = presenter.Buttons();
    EXPECT_TRUE(buttons.Remote && buttons.Local && buttons.Synchronize && buttons.Delete);
    EXPECT_FALSE(buttons.OK || buttons.FindNext);

    // A controller without a file may be configured, not edited locally; a
    // folder allows no action.
    presenter.SetFocused(find(model, "Гамма"));
    buttons = presenter.Buttons();
    EXPECT_TRUE(buttons.Remote);
    EXPECT_FALSE(buttons.Local || buttons.Synchronize);
    presenter.SetFocused(find(model, "Папка"));
    EXPECT_FALSE(presenter.Buttons().Remote);
}

TEST_F(CfgRegistryWindowTest, TheFileChoiceModeListsTheStoredFilesOfTheFiltersControllersOnly)
{
    TCfgRegistry presenter(*registry, QStringLiteral("zrvcfg"), true);
    QAbstractItemModelTester tester(&presenter.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    presenter.Fill();
    const M& model = presenter.Model();

    // The controller with only a vx730cfg file stays in the list but gets no file row under the
    // zrvcfg filter. The rows of the files differ in kind and image: K1, the file its entry names,
    // comes out as 3 and K0 as 2.
    EXPECT_EQ(rows(model), QStringList({"ПС Бета (1, 1)", "Папка (0, 0)", "альфа (1, 1)", "K0 (2, 2)", "K1 (3, 3)",
                                        "Гамма (1, 1)"}));
    EXPECT_EQ(model.headerData(M::colName, Qt::Horizontal).toString(), "Конфигурация");
    EXPECT_FALSE(model.flags(find(model, "ПС Бета")) & Qt::ItemIsEditable);
    EXPECT_EQ(find(model, "альфа").siblingAtColumn(M::colDate).data().toString(), "")
        << "the controller rows show no date in this mode";
    EXPECT_FALSE(find(model, "K0").siblingAtColumn(M::colDate).data().toString().isEmpty());

    presenter.SetFocused(find(model, "альфа"));
    EXPECT_FALSE(presenter.Buttons().OK);
    EXPECT_EQ(presenter.DoubleClick(find(model, "альфа")), 0) << "only file rows react";

    // Choosing a file leaves the other controller and the current entry alone.
    registry->SelectController(kIdA);
    const QString before = registryText();
    // Only one row is called K0 here, because the filter keeps out the file of the same name that
    // belongs to the first controller. The choice is handed over through ChosenId() and
    // ChosenName(), while the entry keeps K1 as its file.
    EXPECT_EQ(presenter.DoubleClick(find(model, "K0")), kCfgRegistryRemote);
    EXPECT_EQ(presenter.ChosenId(), kIdB);
    EXPECT_EQ(presenter.ChosenName(), "K0");
    EXPECT_EQ(registry->GetCurrentId(), kIdA);
    EXPECT_EQ(registry->FindController(kIdB)->GetFileName(), "K1");
    EXPECT_EQ(registryText(), before);

    // Without a filter every controller shows its files.
    TCfgRegistry all(*registry, {}, true);
    all.Fill();
    // The six rows from above and the first controller's K0, which no filter holds back now, make
    // seven.
    EXPECT_EQ(rows(all.Model()).size(), 7);
}

TEST_F(CfgRegistryWindowTest, ActionsSelectTheRowsControllerSaveAndTakeItsFile)
{
    TCfgRegistry presenter(*registry, {}, false);
    presenter.Fill();
    const M& model = presenter.Model();
    // With the file gone, its existence after Action() proves that the action itself saved the
    // registry.
    QFile::remove(ControllersIniFile());

    // The focus is put on a cell other than the name on purpose: the action goes by the row's
    // entry, whatever the column.
    presenter.SetFocused(find(model, "ПС Бета", M::colSerialId));
    EXPECT_EQ(presenter.Action(kCfgRegistrySynchronize), kCfgRegistrySynchronize);
    EXPECT_EQ(registry->GetCurrentId(), kIdA);
    EXPECT_TRUE(QFileInfo::exists(ControllersIniFile()));
    EXPECT_EQ(registry->FindController(kIdA)->GetFileName(), "K0");

    // Double clicks: a folder does nothing, a controller configures it.
    EXPECT_EQ(presenter.DoubleClick(find(model, "Папка")), 0);
    // This controller has no stored file, and the double click still works: it asks for the remote
    // configuration, which needs none, and makes the entry current.
    EXPECT_EQ(presenter.DoubleClick(find(model, "Гамма")), kCfgRegistryRemote);
    EXPECT_EQ(registry->GetCurrentId(), kIdC);

    presenter.SetFocused({});
    EXPECT_EQ(presenter.Action(kCfgRegistryRemote), 0) << "without a row the window stays open";
}

TEST_F(CfgRegistryWindowTest, EditedCellsAreSavedAtOnceAndCancelGivesTheCurrentEntryBack)
{
    TCfgRegistry presenter(*registry, {}, false);
    presenter.Fill();
    M& model = presenter.Model();

    // A folder edits its name only.
    EXPECT_FALSE(model.flags(find(model, "Папка", M::colSerialId)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(find(model, "ПС Бета", M::colAccess)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.setData(find(model, "Папка"), QStringLiteral("Подстанции")));
    EXPECT_TRUE(registryText().contains("[F1]\r\nType=0\r\nName=Подстанции\r\n")) << registryText().toStdString();

    // The edits run in this order on one model, and each works on the result of the ones before.
    // The third renames its row, so a later edit of that row would have to look it up by the new
    // name. The type is given as the number kept under VXType, not as the text shown in the cell.
    const struct
    {
        const char* Row;
        int Column;
        QVariant Value;
        const char* Key;
    } edits[] = {
        {"ПС Бета", M::colSerialId, QStringLiteral("S-9"), "SerialId=S-9"},
        {"ПС Бета", M::colFile, QStringLiteral("K7"), "File=K7"},
        {"Гамма", M::colName, QStringLiteral("Дельта"), "Name=Дельта"},
        {"альфа", M::colSMType, 3, "VXType=3"},
    };
    for (const auto& edit : edits) {
        const QModelIndex index = find(model, QString::fromUtf8(edit.Row), edit.Column);
        ASSERT_TRUE(index.isValid()) << edit.Row;
        EXPECT_TRUE(model.setData(index, edit.Value)) << edit.Key;
        EXPECT_TRUE(registryText().contains(QString::fromUtf8(edit.Key))) << edit.Key;
        // The index found before the edit is read again here, which relies on setData() leaving
        // the row in place and not filling the model anew.
        EXPECT_EQ(registry->GetCurrentId(), index.data(M::IdRole).toString()) << "the edited entry is selected";
    }
    EXPECT_EQ(find(model, "альфа", M::colSMType).data().toString(), "VX730v2");

    // A type the entry refuses is reported and changes nothing.
    EXPECT_FALSE(model.setData(find(model, "альфа", M::colSMType), QStringLiteral("x")));
    ASSERT_EQ(dialogs.Boxes().size(), 1);
    EXPECT_EQ(registry->FindController(kIdB)->GetVXType(), 3);
    EXPECT_EQ(find(model, "альфа", M::colSMType).data().toString(), "VX730v2");

    presenter.Cancel();
    EXPECT_EQ(registry->GetCurrentId(), kIdB);
}

TEST_F(CfgRegistryWindowTest, TheEntryButtonsOpenTheDialogAndShowWhatItApplied)
{
    TCfgRegistry presenter(*registry, {}, false);
    presenter.Fill();
    const M& model = presenter.Model();
    QStringList opened;
    int answer = kCfgRegistryCancel;
    // Stands in for the entry's dialog. It captures answer by reference, so a test can change the
    // result between clicks without setting the callback again. It alters the entry even when it
    // then reports Cancel, which lets the test see that a cancelled dialog does not reach the ini
    // file.
    presenter.EditEntry = [&](TController& controller) {
        opened << controller.Id;
        controller.Properties().Get("IP").SetValue(QStringLiteral("10.0.0.9"));
        controller.Properties().Get("AccessCaption").SetValue(BuildAccessCaption(controller.Properties()));
        return answer;
    };

    EXPECT_EQ(presenter.EntryButton(find(model, "Папка", M::colAccess)), 0);
    EXPECT_TRUE(opened.isEmpty()) << "a folder has no dialog";

    const QString before = registryText();
    EXPECT_EQ(presenter.EntryButton(find(model, "ПС Бета", M::colAccess)), 0);
    EXPECT_EQ(opened, QStringList({kIdA}));
    EXPECT_EQ(registryText(), before) << "a cancelled dialog saves nothing";
    // The click makes the row's entry current even though its dialog was cancelled.
    EXPECT_EQ(registry->GetCurrentId(), kIdA);

    answer = kCfgRegistryLocal;
    EXPECT_EQ(presenter.EntryButton(find(model, "ПС Бета", M::colDate)), kCfgRegistryLocal);
    EXPECT_EQ(find(model, "ПС Бета", M::colAccess).data().toString(), "IP - 10.0.0.9:502");
    EXPECT_TRUE(registryText().contains("IP=10.0.0.9"));
    EXPECT_FALSE(find(model, "ПС Бета", M::colDate).data().toString().isEmpty());
}

TEST_F(CfgRegistryWindowTest, AddCopiesTheAccessOfTheFocusedControllerAndDropsACancelledEntry)
{
    TCfgRegistry presenter(*registry, {}, false);
    presenter.Fill();
    const M& model = presenter.Model();
    QString newId;
    QStringList access;
    int answer = kCfgRegistryCancel;
    // Runs while the new entry is already owned by the registry but not yet confirmed, so the
    // checks inside see it as the dialog would: access copied, name, serial number and file empty,
    // numbering at 0. The id is kept because it is made anew on each Add().
    presenter.EditEntry = [&](TController& controller) {
        newId = controller.Id;
        EXPECT_EQ(controller.Owner, registry.get());
        access << controller.Text("AccessCaption");
        for (const char* name : {"Name", "SerialId", "File"})
            EXPECT_EQ(controller.Text(name), "") << name;
        EXPECT_EQ(controller.Integer("CfgNum", -1), 0);
        EXPECT_EQ(controller.GetConfigFileCount(), 0);
        // The dialog made a stored configuration meanwhile.
        controller.SetCfgNum(1);
        // Leaves a folder with a file on the disk, so that cancelling has something to clean up
        // beyond the entry in memory.
        QDir().mkpath(RegistryDirOf(controller.Id));
        WriteFileBytes(RegistryDirOf(controller.Id) + "K0.vx730cfg", "zip");
        return answer;
    };

    presenter.SetFocused(find(model, "Папка"));
    EXPECT_EQ(presenter.Add(), 0);
    EXPECT_TRUE(newId.isEmpty()) << "a folder row adds nothing";

    presenter.SetFocused(find(model, "ПС Бета"));
    EXPECT_EQ(presenter.Add(), 0);
    EXPECT_FALSE(newId.isEmpty());
    EXPECT_EQ(access, QStringList({"IP - 10.0.0.5:502"}));
    EXPECT_FALSE(QFileInfo::exists(RegistryDirOf(newId))) << "the cancelled entry's folder goes";
    EXPECT_EQ(registry->FindItem(newId), nullptr);
    registry->SaveAll();
    EXPECT_FALSE(registryText().contains(newId)) << "its section goes at the next save";
    EXPECT_EQ(rows(model).size(), 4);

    // Confirmed in a folder: the entry is the folder's last row, focused and
    // current.
    answer = kCfgRegistryRemote;
    presenter.SetFocused(find(model, "альфа"));
    EXPECT_EQ(presenter.Add(), 0);
    ASSERT_NE(registry->FindController(newId), nullptr);
    EXPECT_EQ(registry->FindController(newId)->ParentId, "F1");
    EXPECT_EQ(registry->GetCurrentId(), newId);
    EXPECT_TRUE(registryText().contains("[" + newId + "]"));
    // The new entry has no name, so its row reads " (1, 1)" with nothing before the blank. It
    // follows the focused row's siblings inside the folder, since Add() puts the entry under the
    // parent of the focused controller.
    EXPECT_EQ(rows(model), QStringList({"ПС Бета (1, 1)", "Папка (0, 0)", "альфа (1, 1)", "Гамма (1, 1)", " (1, 1)"}));
    EXPECT_EQ(presenter.Focused().data(M::IdRole).toString(), newId);

    answer = kCfgRegistryLocal;
    presenter.SetFocused(find(model, "ПС Бета"));
    EXPECT_EQ(presenter.Add(), kCfgRegistryLocal) << "result 6 closes the window with 6";
    EXPECT_EQ(presenter.Focused().parent(), QModelIndex()) << "added at the top level";
}

TEST_F(CfgRegistryWindowTest, DeleteAsksOnlyWhenStoredFilesWouldGo)
{
    TCfgRegistry presenter(*registry, {}, false);
    presenter.Fill();
    const M& model = presenter.Model();

    // Without stored files: at once.
    presenter.SetFocused(find(model, "Гамма"));
    presenter.Delete();
    EXPECT_TRUE(dialogs.Boxes().isEmpty());
    EXPECT_EQ(registry->FindItem(kIdC), nullptr);
    EXPECT_FALSE(registryText().contains(kIdC));

    // A folder with a controller's stored files asks; Cancel keeps all.
    presenter.SetFocused(find(model, "Папка"));
    dialogs.AnswerNextBox(IDCANCEL);
    presenter.Delete();
    ASSERT_EQ(dialogs.Boxes().size(), 1);
    EXPECT_EQ(dialogs.Boxes()[0].Flags, MB_OKCANCEL | MB_ICONQUESTION);
    EXPECT_NE(registry->FindItem(kIdB), nullptr);
    EXPECT_TRUE(QFileInfo::exists(RegistryDirOf(kIdB) + "K1.zrvcfg"));

    dialogs.AnswerNextBox(IDOK);
    // Deleting the folder takes the controller in it along, with its registry entry and its
    // directory of stored files. Only the first top-level row is left.
    presenter.Delete();
    EXPECT_EQ(registry->FindItem("F1"), nullptr);
    EXPECT_EQ(registry->FindItem(kIdB), nullptr);
    EXPECT_FALSE(QFileInfo::exists(RegistryDirOf(kIdB)));
    EXPECT_EQ(rows(model), QStringList({"ПС Бета (1, 1)"}));

    // The last top-level row stays.
    EXPECT_FALSE(presenter.Buttons().Delete);
    presenter.SetFocused(find(model, "ПС Бета"));
    // Called although the button is disabled, so the method itself has to refuse to remove the
    // last top-level row.
    presenter.Delete();
    EXPECT_NE(registry->FindItem(kIdA), nullptr);
}

TEST_F(CfgRegistryWindowTest, SearchGoesRightFromTheFocusedCellThroughTheFollowingRowsAndWraps)
{
    TCfgRegistry presenter(*registry, {}, false);
    presenter.Fill();
    const M& model = presenter.Model();
    // Gives the focus as "name/column". The name always comes from the name column, so the text
    // tells the row even when the focus stands in another cell; "ПС Бета/0" is the name cell
    // itself.
    const auto focusedCell = [&] {
        const QModelIndex index = presenter.Focused();
        return index.siblingAtColumn(M::colName).data().toString() + "/" + QString::number(index.column());
    };

    // The script runs later, inside Find(), when the input dialog opens. The cast to a reference
    // throws if some other dialog comes up. "БЕТ" is in capitals so that finding "Бета" also shows
    // that case is ignored.
    dialogs.AnswerNextDialog([](QDialog& dialog) {
        auto& input = dynamic_cast<TInputTextForm&>(dialog);
        EXPECT_EQ(input.windowTitle(), "Реестр конфигураций");
        EXPECT_EQ(input.PromptLabel()->text(), "Строка для поиска");
        input.Edit()->setText(QStringLiteral("БЕТ"));
        return int(QDialog::Accepted);
    });
    presenter.SetFocused(find(model, "Гамма", M::colName));
    EXPECT_TRUE(presenter.Find()) << "wraps from the last row to the first";
    EXPECT_EQ(focusedCell(), "ПС Бета/0");
    EXPECT_TRUE(presenter.Buttons().FindNext);
    // The cells left of the focus in the starting row are not searched.
    presenter.SetFocused(find(model, "ПС Бета", M::colSerialId));
    // The text stands only in the name cell, left of the focus. The search passes the other rows,
    // comes back to the starting row and gives up there, leaving the focus where it was.
    EXPECT_FALSE(presenter.FindNext());
    EXPECT_EQ(focusedCell(), QString("ПС Бета/%1").arg(M::colSerialId));

    // The match in the focused row right of the focus comes first.
    dialogs.AnswerNextDialog([](QDialog& dialog) {
        dynamic_cast<TInputTextForm&>(dialog).Edit()->setText(QStringLiteral("10.0.0"));
        return int(QDialog::Accepted);
    });
    presenter.SetFocused(find(model, "ПС Бета", M::colName));
    EXPECT_TRUE(presenter.Find());
    EXPECT_EQ(focusedCell(), QString("ПС Бета/%1").arg(M::colAccess));
    EXPECT_FALSE(presenter.FindNext()) << "no other match: the search stops at the starting row";
    EXPECT_EQ(focusedCell(), QString("ПС Бета/%1").arg(M::colAccess));

    // Without a focus the search starts at the first row.
    dialogs.AnswerNextDialog([](QDialog& dialog) {
        dynamic_cast<TInputTextForm&>(dialog).Edit()->setText(QStringLiteral("zrv"));
        return int(QDialog::Accepted);
    });
    presenter.SetFocused({});
    EXPECT_TRUE(presenter.Find());
    EXPECT_EQ(focusedCell(), QString("альфа/%1").arg(M::colSMType));
    EXPECT_TRUE(presenter.FindNext());
    EXPECT_EQ(focusedCell(), QString("Гамма/%1").arg(M::colSMType));
    // From the last row the search wraps, passes the first controller and the folder, which hold
    // no "zrv", and comes back to the first match.
    EXPECT_TRUE(presenter.FindNext());
    EXPECT_EQ(focusedCell(), QString("альфа/%1").arg(M::colSMType));

    // A cancelled input keeps the text.
    dialogs.AnswerNextDialog([](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_FALSE(presenter.Find());
    EXPECT_EQ(presenter.SearchText(), "zrv");
}

TEST_F(CfgRegistryWindowTest, SortingIgnoresCaseAndOrdersDatesByTime)
{
    store(kIdC, "K0.zrvcfg", QDateTime(QDate(2023, 12, 31), QTime(23, 0)));
    // The list is built again because the file was stored after the fixture had loaded the
    // registry. The entry must also name K0 as its file, since the ini gives it none and the date
    // column shows the time of the entry's file.
    registry = std::make_unique<TControllerList>();
    registry->FindController(kIdC)->SetFileName("K0");
    TCfgRegistry presenter(*registry, {}, false);
    QAbstractItemModelTester tester(&presenter.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    presenter.Fill();
    M& model = presenter.Model();
    EXPECT_EQ(model.SortColumn(), -1);

    // A persistent index is adjusted only if the model updates it while sorting, so this catches a
    // sort that moves the rows but forgets the indexes.
    const QPersistentModelIndex gamma = find(model, "Гамма");
    model.sort(M::colName, Qt::AscendingOrder);
    // Each level is sorted by itself, so the folder's controllers stay below it. By character code
    // capitals come before small letters, which would put "Гамма" before "альфа" and "ПС Бета"
    // before "Папка"; ignoring case turns both pairs round.
    EXPECT_EQ(rows(model), QStringList({"Папка (0, 0)", "альфа (1, 1)", "Гамма (1, 1)", "ПС Бета (1, 1)"}));
    EXPECT_EQ(gamma.data().toString(), "Гамма") << "indexes follow their rows";
    model.sort(M::colName, Qt::DescendingOrder);
    EXPECT_EQ(rows(model), QStringList({"ПС Бета (1, 1)", "Папка (0, 0)", "Гамма (1, 1)", "альфа (1, 1)"}));
    EXPECT_EQ(model.SortOrder(), Qt::DescendingOrder);

    // 31.12.2023 before 01.04.2024, though its text may sort after.
    model.sort(M::colDate, Qt::AscendingOrder);
    // The folder has no date and comes first in ascending order.
    EXPECT_EQ(rows(model), QStringList({"Папка (0, 0)", "Гамма (1, 1)", "альфа (1, 1)", "ПС Бета (1, 1)"}));
    EXPECT_EQ(model.SortColumn(), M::colDate);
}
