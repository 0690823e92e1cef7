/*
 * Checks the helpers that build, run and read back Qt file dialogs, and the text they show for
 * file sizes. Scripted tests queue an answer on a presenter first and then call the blocking
 * function, which hands its dialog to that answer and returns the chosen paths through its last
 * argument. One test runs a real modal dialog instead, and others inspect a dialog that is created
 * but not run. The fixture gives its tests a fresh temporary folder, so the expected paths are
 * built from that folder.
 */
#include "FileDialogs.h"

#include "DialogService.h"
#include "ModalDriver.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Display texts and masks alternate, separated by bars. Both texts already carry a mask in
// brackets, so the conversion has to cope with a mask that seems to be there twice.
const QString ExcelFilter = QStringLiteral("Файл MS Excel (*.xls)|*.xls|Все файлы(*.*)|*.*");

// A folder with three files to choose from.
class FileDialogs : public ::testing::Test
{
protected:
    // Removes the folder and its contents when the fixture is destroyed, which happens after each
    // test.
    QTemporaryDir Folder;

    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test runs against a missing
        // folder.
        ASSERT_TRUE(Folder.isValid());
        for (const char* name : {"a.txt", "b.txt", "Сигналы.xls"}) {
            QFile file(Path(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }

    // Joins with a forward slash, the separator Qt uses in paths on every platform, so the result
    // can be compared directly with what the dialog returns.
    QString Path(const QString& name) const { return Folder.path() + QLatin1Char('/') + name; }

    // Types the names into the dialog and confirms it.
    static TScriptedDialogPresenter::TDialogScript Choose(QStringList names)
    {
        // Captures the names by value because the script runs later, after Choose has returned.
        // The cast to a reference throws if the dialog is not a QFileDialog, so a wrong kind of
        // dialog cannot pass unnoticed.
        return [=](QDialog& dialog) {
            TScriptedDialogPresenter::TypeFileNames(dynamic_cast<QFileDialog&>(dialog), names);
            return int(QDialog::Accepted);
        };
    }
};

} // namespace

TEST(FileDialogNameFilters, PairsBecomeQtFiltersThatShowOnlyTheirDisplayText)
{
    // Each pair becomes the text, a space and the masks in brackets; semicolons between masks turn
    // into spaces, so "*.vx730cfg;*.zrvcfg" gives "(*.vx730cfg *.zrvcfg)". A last text with no
    // mask after it, as in the third case, is dropped, and an empty filter gives an empty list.
    const struct
    {
        QString filter;
        QStringList nameFilters;
    } cases[] = {
        {ExcelFilter, {"Файл MS Excel (*.xls) (*.xls)", "Все файлы(*.*) (*.*)"}},
        {"Файл конфигурации|*.vx730cfg;*.zrvcfg", {"Файл конфигурации (*.vx730cfg *.zrvcfg)"}},
        {"Карта|*.modbusmap|Без маски", {"Карта (*.modbusmap)"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        EXPECT_EQ(FileDialogNameFilters(c.filter), c.nameFilters);
    }
}

TEST_F(FileDialogs, TheDialogIsSetUpFromTheOptions)
{
    QWidget owner;
    // The first two flags select several files and opening rather than saving. The last case sets
    // the two trailing flags as well and gets AnyFile while still opening, so a name that does not
    // exist yet can be entered.
    const struct
    {
        const char* name;
        TFileDialogOptions options;
        QFileDialog::AcceptMode accept;
        QFileDialog::FileMode mode;
    } cases[] = {
        {"open", {"Открыть конфигурацию", "Файл конфигурации (*.xml)|*.xml", Folder.path(), "xml", false, true},
         QFileDialog::AcceptOpen, QFileDialog::ExistingFile},
        {"open several", {"Импорт из МКС...", "Файлы Excel (*.xls)|*.xls", Folder.path(), "xls", true, true},
         QFileDialog::AcceptOpen, QFileDialog::ExistingFiles},
        {"save", {"Сохранить файл", ExcelFilter, Folder.path(), "xls", false, false}, QFileDialog::AcceptSave,
         QFileDialog::AnyFile},
        {"open a new name",
         {"Импорт конфигурации", "Файл конфигурации (*.xml)|*.xml", Folder.path(), "xml", false, true, true, false},
         QFileDialog::AcceptOpen, QFileDialog::AnyFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dialog = CreateFileDialog(&owner, c.options, QStringLiteral("Сигналы"));
        EXPECT_EQ(dialog->parentWidget(), &owner);
        EXPECT_EQ(dialog->windowTitle(), c.options.Title);
        EXPECT_EQ(dialog->acceptMode(), c.accept);
        EXPECT_EQ(dialog->fileMode(), c.mode);
        // Both sides go through QDir so that they are compared in the same absolute form.
        EXPECT_EQ(dialog->directory().absolutePath(), QDir(Folder.path()).absolutePath());
        EXPECT_EQ(dialog->nameFilters(), FileDialogNameFilters(c.options.Filter));
        // Qt then leaves the bracketed masks out of the filter box, which is why the conversion
        // can append them even to a text that names its mask itself.
        EXPECT_TRUE(dialog->testOption(QFileDialog::HideNameFilterDetails));
        // With this option off, Qt asks before an existing file is overwritten.
        EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(dialog->defaultSuffix(), c.options.DefaultExt);
        // The object name belongs to the name field of Qt's own widget dialog, so this lookup
        // depends on the dialog not being the platform's native one.
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(), "Сигналы");
    }
}

TEST_F(FileDialogs, SeveralChosenFilesAreJoinedByABar)
{
    TScriptedDialogPresenter dialogs;
    // Has to be queued before the call below, which does not return until its dialog is answered.
    dialogs.AnswerNextDialog(Choose({"a.txt", "b.txt", "Сигналы.xls"}));
    QString fileName;
    EXPECT_TRUE(ExecuteFileDialog(nullptr, {"Импорт", "Все файлы|*.*", Folder.path(), "", true, true}, fileName));
    // The paths come back in the order typed, each with its folder, and with no bar after the last
    // one.
    EXPECT_EQ(fileName, Path("a.txt") + "|" + Path("b.txt") + "|" + Path("Сигналы.xls"));
    EXPECT_EQ(dialogs.DialogTitles(), QStringList{"Импорт"});
}

TEST_F(FileDialogs, OneChosenFileIsItsFullPath)
{
    // The second case allows several files but picks one, so no bar appears. When saving, the
    // default extension is added only to a name without one: "Устройства РиМ" gains ".xls", while
    // "отчет.txt" stays as typed although the filter and the extension both say xls.
    const struct
    {
        const char* name;
        TFileDialogOptions options;
        QString typed;
        QString chosen;
    } cases[] = {
        {"open", {"Открыть", "", Folder.path(), "", false, true}, "b.txt", Path("b.txt")},
        {"open several, one chosen", {"Открыть", "", Folder.path(), "", true, true}, "b.txt", Path("b.txt")},
        {"save adds the default extension", {"Сохранить файл", ExcelFilter, Folder.path(), "xls", false, false},
         "Устройства РиМ", Path("Устройства РиМ.xls")},
        {"save keeps a typed extension", {"Сохранить файл", ExcelFilter, Folder.path(), "xls", false, false},
         "отчет.txt", Path("отчет.txt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new presenter for each case keeps an unused answer from reaching the next one.
        TScriptedDialogPresenter dialogs;
        dialogs.AnswerNextDialog(Choose({c.typed}));
        // Starts with a different value, so the check below shows that the choice replaced it.
        QString fileName = QStringLiteral("Сигналы");
        EXPECT_TRUE(ExecuteFileDialog(nullptr, c.options, fileName));
        EXPECT_EQ(fileName, c.chosen);
    }
}

TEST_F(FileDialogs, CancellingChangesNothing)
{
    TScriptedDialogPresenter dialogs;
    // One rejection for each of the two dialogs run below, used up in order.
    dialogs.AnswerNextDialog([](QDialog&) { return int(QDialog::Rejected); });
    dialogs.AnswerNextDialog([](QDialog&) { return int(QDialog::Rejected); });
    QString fileName = QStringLiteral("Сигналы");
    EXPECT_FALSE(ExecuteFileDialog(nullptr, {"Сохранить файл", ExcelFilter, Folder.path(), "xls", false, false},
                                   fileName));
    EXPECT_EQ(fileName, "Сигналы");
    // A non-empty list is needed here, since a cancelled call that cleared an empty one would look
    // the same.
    QStringList files{"x"};
    EXPECT_FALSE(ExecuteOpenFilesDialog(nullptr, {"Импорт", "", Folder.path(), "", false, true}, files));
    EXPECT_EQ(files, QStringList{"x"});
}

TEST_F(FileDialogs, OpenFilesDialogPutsTheChosenPathsIntoTheList)
{
    TScriptedDialogPresenter dialogs;
    // Starts at a mode other than the expected one, so the check fails if the script never runs.
    // Capturing it by reference is fine because the script finishes inside the call below.
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    dialogs.AnswerNextDialog([&](QDialog& dialog) {
        mode = dynamic_cast<QFileDialog&>(dialog).fileMode();
        return Choose({"a.txt", "Сигналы.xls"})(dialog);
    });
    // The old entry must be gone afterwards: the chosen paths replace the list rather than being
    // appended.
    QStringList files{"old"};
    // Multi-select open whatever the options say.
    EXPECT_TRUE(ExecuteOpenFilesDialog(nullptr, {"Импорт из МКС...", "", Folder.path(), "xls", false, false}, files));
    EXPECT_EQ(mode, QFileDialog::ExistingFiles);
    EXPECT_EQ(files, (QStringList{Path("a.txt"), Path("Сигналы.xls")}));
}

TEST_F(FileDialogs, TheRealDialogOpensAndCloses)
{
    // Declared before the scoped installer, so it is destroyed after it and stays alive for as
    // long as it is installed.
    TQtDialogPresenter qt;
    TScopedDialogPresenter install(qt);
    // Set up before the dialog opens, because the modal call blocks this function until the dialog
    // closes.
    DriveNextModal([](QWidget& modal) {
        auto& dialog = dynamic_cast<QFileDialog&>(modal);
        TScriptedDialogPresenter::TypeFileNames(dialog, {"b.txt"});
        // The cast is needed because accept() is protected in QFileDialog but public in QDialog;
        // the call is virtual, so QFileDialog's own version still runs.
        static_cast<QDialog&>(dialog).accept();  // QFileDialog checks the name as its Open button does
    });
    QString fileName;
    EXPECT_TRUE(ExecuteFileDialog(nullptr, {"Открыть", "Текст|*.txt", Folder.path(), "", false, true}, fileName));
    EXPECT_EQ(fileName, Path("b.txt"));
}

TEST(FileSizeText, BytesWithoutDeclensionAndLargerSizesInTheProgramsLocale)
{
    // Units step by 1024: 1023 is still bytes, 1536 / 1024 gives 1,5 and 3000000000 / 1024³ is
    // about 2,79, shown as 2,8. The decimal mark is a comma.
    const struct
    {
        qint64 bytes;
        const char* text;
    } cases[] = {{0, "0 Б"}, {5, "5 Б"}, {1023, "1023 Б"}, {1536, "1,5 кБ"}, {3000000000LL, "2,8 ГБ"}};
    for (const auto& c : cases)
        EXPECT_EQ(FileSizeText(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

// Qt's file list takes sizes and dates from the system's locale and its
// folder name from a translation that lacks it: on a machine set to C it
// showed "Folder", "5 bytes" and "17 Dec 2026".
TEST_F(FileDialogs, TheFileListSpeaksRussianWhateverTheSystemLocale)
{
    ASSERT_TRUE(QDir(Folder.path()).mkdir("Папка отчётов"));
    {
        // SetUp left this file empty; five bytes give it a size to show. The inner scope closes
        // the file, so the bytes are written out before the dialog lists it.
        QFile file(Path("a.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("hello");
    }
    const auto dialog = CreateFileDialog(nullptr, {"Открыть", "Все файлы|*.*", Folder.path(), "", false, true}, {});
    auto* files = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(files, nullptr);
    const QAbstractItemModel* model = files->model();
    // Searches the rows directly under the folder shown and returns an invalid index when the name
    // is not listed yet, which the wait below relies on.
    const auto rowOf = [&](const QString& name) {
        const QModelIndex root = files->rootIndex();
        for (int row = 0; row < model->rowCount(root); ++row) {
            if (model->index(row, 0, root).data().toString() == name)
                return model->index(row, 0, root);
        }
        return QModelIndex();
    };
    // Qt fills the file list in the background, so rows appear only while events are processed.
    // The indexes are taken after both rows have arrived, since a later insertion could shift
    // them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowOf("a.txt").isValid() && rowOf("Папка отчётов").isValid(); }));
    const QModelIndex text = rowOf("a.txt");
    const QModelIndex folder = rowOf("Папка отчётов");
    EXPECT_EQ(text.siblingAtColumn(1).data().toString(), "5 Б");
    EXPECT_EQ(folder.siblingAtColumn(1).data().toString(), "");
    EXPECT_EQ(folder.siblingAtColumn(2).data().toString(), "Папка");
    // Only the absence of the English word is checked; the exact type text is left open.
    const QString type = text.siblingAtColumn(2).data().toString();
    EXPECT_FALSE(type.contains("document")) << type.toStdString();
    // Checks the shape alone, day.month.year and hours:minutes, because the files get the time of
    // the test run.
    static const QRegularExpression shortDate(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$"));
    for (const QModelIndex& row : {text, folder}) {
        const QString date = row.siblingAtColumn(3).data().toString();
        EXPECT_TRUE(shortDate.match(date).hasMatch()) << date.toStdString();
    }
}
