#include "FileDialogs.h"

#include "DialogService.h"
#include "ModalDriver.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString ExcelFilter = QStringLiteral("Файл MS Excel (*.xls)|*.xls|Все файлы(*.*)|*.*");

// A folder with three files to choose from.
class FileDialogs : public ::testing::Test
{
protected:
    QTemporaryDir Folder;

    void SetUp() override
    {
        ASSERT_TRUE(Folder.isValid());
        for (const char* name : {"a.txt", "b.txt", "Сигналы.xls"}) {
            QFile file(Path(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }

    QString Path(const QString& name) const { return Folder.path() + QLatin1Char('/') + name; }

    // Types the names into the dialog and confirms it.
    static TScriptedDialogPresenter::TDialogScript Choose(QStringList names)
    {
        return [=](QDialog& dialog) {
            TScriptedDialogPresenter::TypeFileNames(dynamic_cast<QFileDialog&>(dialog), names);
            return int(QDialog::Accepted);
        };
    }
};

} // namespace

TEST(FileDialogNameFilters, PairsBecomeQtFiltersThatShowOnlyTheirDisplayText)
{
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
        EXPECT_EQ(dialog->directory().absolutePath(), QDir(Folder.path()).absolutePath());
        EXPECT_EQ(dialog->nameFilters(), FileDialogNameFilters(c.options.Filter));
        EXPECT_TRUE(dialog->testOption(QFileDialog::HideNameFilterDetails));
        EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(dialog->defaultSuffix(), c.options.DefaultExt);
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(), "Сигналы");
    }
}

TEST_F(FileDialogs, SeveralChosenFilesAreJoinedByABar)
{
    TScriptedDialogPresenter dialogs;
    dialogs.AnswerNextDialog(Choose({"a.txt", "b.txt", "Сигналы.xls"}));
    QString fileName;
    EXPECT_TRUE(ExecuteFileDialog(nullptr, {"Импорт", "Все файлы|*.*", Folder.path(), "", true, true}, fileName));
    EXPECT_EQ(fileName, Path("a.txt") + "|" + Path("b.txt") + "|" + Path("Сигналы.xls"));
    EXPECT_EQ(dialogs.DialogTitles(), QStringList{"Импорт"});
}

TEST_F(FileDialogs, OneChosenFileIsItsFullPath)
{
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
        TScriptedDialogPresenter dialogs;
        dialogs.AnswerNextDialog(Choose({c.typed}));
        QString fileName = QStringLiteral("Сигналы");
        EXPECT_TRUE(ExecuteFileDialog(nullptr, c.options, fileName));
        EXPECT_EQ(fileName, c.chosen);
    }
}

TEST_F(FileDialogs, CancellingChangesNothing)
{
    TScriptedDialogPresenter dialogs;
    dialogs.AnswerNextDialog([](QDialog&) { return int(QDialog::Rejected); });
    dialogs.AnswerNextDialog([](QDialog&) { return int(QDialog::Rejected); });
    QString fileName = QStringLiteral("Сигналы");
    EXPECT_FALSE(ExecuteFileDialog(nullptr, {"Сохранить файл", ExcelFilter, Folder.path(), "xls", false, false},
                                   fileName));
    EXPECT_EQ(fileName, "Сигналы");
    QStringList files{"x"};
    EXPECT_FALSE(ExecuteOpenFilesDialog(nullptr, {"Импорт", "", Folder.path(), "", false, true}, files));
    EXPECT_EQ(files, QStringList{"x"});
}

TEST_F(FileDialogs, OpenFilesDialogPutsTheChosenPathsIntoTheList)
{
    TScriptedDialogPresenter dialogs;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    dialogs.AnswerNextDialog([&](QDialog& dialog) {
        mode = dynamic_cast<QFileDialog&>(dialog).fileMode();
        return Choose({"a.txt", "Сигналы.xls"})(dialog);
    });
    QStringList files{"old"};
    // Multi-select open whatever the options say.
    EXPECT_TRUE(ExecuteOpenFilesDialog(nullptr, {"Импорт из МКС...", "", Folder.path(), "xls", false, false}, files));
    EXPECT_EQ(mode, QFileDialog::ExistingFiles);
    EXPECT_EQ(files, (QStringList{Path("a.txt"), Path("Сигналы.xls")}));
}

TEST_F(FileDialogs, TheRealDialogOpensAndCloses)
{
    TQtDialogPresenter qt;
    TScopedDialogPresenter install(qt);
    DriveNextModal([](QWidget& modal) {
        auto& dialog = dynamic_cast<QFileDialog&>(modal);
        TScriptedDialogPresenter::TypeFileNames(dialog, {"b.txt"});
        static_cast<QDialog&>(dialog).accept();  // QFileDialog checks the name as its Open button does
    });
    QString fileName;
    EXPECT_TRUE(ExecuteFileDialog(nullptr, {"Открыть", "Текст|*.txt", Folder.path(), "", false, true}, fileName));
    EXPECT_EQ(fileName, Path("b.txt"));
}
