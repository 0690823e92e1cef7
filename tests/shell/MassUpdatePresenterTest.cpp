/*
 * Runs TMassUpdatePresenter together with a real TMassUpdateModel, a fake view and a test host.
 * Button handlers are called directly; the file dialogs and message boxes they open are answered
 * from a queue filled beforehand. Edits travel from the view or the mark column to the presenter,
 * which enables saving, asks before dropping them and writes the package files. Each test then
 * compares the presenter's state with the files on disk and the captured pane lines. The clock is
 * fixed, so time stamps can be compared as exact text.
 */
#include "MassUpdatePresenter.h"

#include "Cp1251.h"
#include "DateUtils.h"
#include "DialogService.h"
#include "ExportUtilsUnit.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "MassUpdateModel.h"
#include "MassUpdatePackage.h"
#include "MassUpdateTestHost.h"
#include "ProfileIniFile.h"
#include "PumpUntil.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "ToolProcess.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

const QString kIdA = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
const QString kIdB = QStringLiteral("BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB");
const QString kIdC = QStringLiteral("CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC");
// The fixed time of the fixture's clock as it appears in ini files. The two must be changed
// together.
const QString kStamp = QStringLiteral("05.03.2026 07:08:09");

// The window as the presenter sees it: the editor's text, the spin edit,
// the selected rows and what it was asked to show.
class TFakeMassUpdateView final : public IMassUpdateView
{
public:
    QWidget* DialogOwner() override { return nullptr; }
    QString ScriptText() const override { return Script; }
    // Reports a change whoever makes it, as an editor control does, so the presenter hears of its
    // own loading too. A test that assigns Script directly bypasses this: the text is there, but
    // the presenter isn't told of an edit.
    void SetScriptText(const QString& text) override
    {
        Script = text;
        if (Presenter)
            Presenter->ScriptEdited();
    }
    int TriesValue() const override { return Tries; }
    // Unlike the script, an unchanged value reports nothing: going from 3 to 3 is no edit, from 3
    // to 4 is one. The comparison follows the clamping, so a value beyond the limit is silent when
    // the limit is already set.
    void SetTriesValue(int tries) override
    {
        // The spin edit keeps to its range.
        const int value = std::clamp(tries, TMassUpdatePresenter::kMinTries, TMassUpdatePresenter::kMaxTries);
        if (value == Tries)
            return;
        Tries = value;
        if (Presenter)
            Presenter->TriesEdited();
    }
    QList<int> SelectedRows() const override { return Selected; }
    void FocusList() override { ++ListFocused; }
    void ShowState() override { ++StateShown; }
    void OpenLogViewer(const QString& path) override { Viewed.append(path); }

    // Not owned. It stays null until the fixture has built the presenter, hence the checks before
    // the calls.
    TMassUpdatePresenter* Presenter = nullptr;
    QString Script;
    int Tries = TMassUpdatePresenter::kDefaultTries;
    QList<int> Selected;
    int ListFocused = 0;
    int StateShown = 0;
    QStringList Viewed;
};

// A file dialog answered by typing a full path; the dialog's settings are
// kept for the test.
struct TSeenDialog
{
    // The order of the fields matters: typing() fills the struct by position.
    QString Title, Folder, Suffix, Proposed;
    QStringList Filters;
    bool Save = false;
};

TScriptedDialogPresenter::TDialogScript typing(const QString& path, TSeenDialog* seen = nullptr)
{
    // The path is copied into the answer, but the record is reached through a pointer and has to
    // outlive the dialog.
    return [path, seen](QDialog& dialog) {
        // The cast to a reference throws if some other dialog opens, so a wrong dialog can't pass
        // unnoticed.
        auto& files = dynamic_cast<QFileDialog&>(dialog);
        if (seen)
            *seen = {files.windowTitle(), files.directory().absolutePath(), files.defaultSuffix(),
                     files.selectedFiles().value(0), files.nameFilters(),
                     files.acceptMode() == QFileDialog::AcceptSave};
        TScriptedDialogPresenter::TypeFileNames(files, {path});
        return int(QDialog::Accepted);
    };
}

QString fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? Decode1251(file.readAll()) : QString();
}

class MassUpdatePresenterTest : public ::testing::Test
{
protected:
    MassUpdatePresenterTest()
        : m_host({{kIdA, QStringLiteral("Альфа")}, {kIdB, QStringLiteral("Бета")}, {kIdC, QStringLiteral("Гамма")}}),
          m_model(m_host), m_presenter(m_model, m_view)
    {
        // The view has to know its presenter before FormShow, or changes made while the window is
        // shown would go unreported. No package is opened here: the tests begin on the start page.
        m_view.Presenter = &m_presenter;
        // Time stamps are cut off on arrival, so the tests compare lines from their tag on.
        m_model.GeneralPaneLine = [this](const QString& line) { m_general.append(line.mid(22)); };
        m_model.ScriptPaneLine = [this](const QString& line) { m_script.append(line.mid(22)); };
        m_model.ClearScriptPane = [this] { m_script.clear(); };
        m_model.Caption = QStringLiteral("Обновления");
        m_model.PauseMs = 1;
        m_presenter.FormShow();
    }

    // Returns the path with a closing slash, so file names can simply be appended. An existing
    // folder is no failure.
    QString packageDir(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(path);
        return path + u'/';
    }
    // A package folder with the settings file and, when given, the script.
    QString writePackage(const QString& settings, const QString& script = {})
    {
        const QString folder = packageDir(QStringLiteral("pkg"));
        WriteFileBytes(folder + "mass.update", "[General]\r\nCreateTime=01.01.2026 00:00:00\r\n");
        WriteFileBytes(folder + "mass.cfg", Encode1251(settings));
        // Tells null from empty: without the argument no script file is written, while an empty
        // text would create an empty one.
        if (!script.isNull())
            WriteFileBytes(folder + "mass.pas", Encode1251(script));
        return folder + "mass.update";
    }
    // The click runs the dialog to its end, so the answer has to be queued first. When unsaved
    // edits will bring up a question, the caller queues the answer to that as well.
    void open(const QString& anchor)
    {
        m_boxes.AnswerNextDialog(typing(anchor));
        m_presenter.BtnOpenClick();
    }
    // Returns the path that was typed even if the presenter refused it; whether the package was
    // created is for the caller to check.
    QString createNew(const QString& folder)
    {
        const QString anchor = folder + "mass.update";
        m_boxes.AnswerNextDialog(typing(anchor));
        m_presenter.BtnNewClick();
        return anchor;
    }
    int rowOf(const QString& id) const
    {
        for (int i = 0; i < m_model.rowCount(); ++i)
            if (m_model.Row(i).GUID == id)
                return i;
        return -1;
    }
    // Sets the mark as the check box column does, which counts as an edit of the settings. It
    // checks and doesn't toggle, so a second call leaves the row marked. The row must be in the
    // list.
    void clickMark(const QString& id)
    {
        m_model.setData(m_model.index(rowOf(id), TMassUpdateModel::ColProcess), Qt::Checked, Qt::CheckStateRole);
    }

    // The temporary home, the mode and the clock come first, so they are in force while the model
    // and the presenter are built and until both are gone. The presenter is constructed from the
    // model and the view and therefore follows them.
    TTempHome m_home;
    QTemporaryDir m_dir;
    TScopedGlobal<bool> m_exclusive {ExclusiveMode, false};
    TScopedNowSource m_now {[] { return *TDateTime::FromDateTime(QDate(2026, 3, 5), QTime(7, 8, 9)); }};
    TScriptedDialogPresenter m_boxes;
    TMassUpdateTestHost m_host;
    TFakeMassUpdateView m_view;
    TMassUpdateModel m_model;
    TMassUpdatePresenter m_presenter;
    QStringList m_general;
    QStringList m_script;
};

} // namespace

TEST_F(MassUpdatePresenterTest, ShowsTheStartPageOfTheViewerLayout)
{
    EXPECT_FALSE(m_presenter.MainPage());
    EXPECT_FALSE(m_presenter.EditorLayout());
    EXPECT_FALSE(m_presenter.EditButtonShown());
    EXPECT_FALSE(m_presenter.SaveEnabled());
    EXPECT_EQ(m_model.rowCount(), 3);
    EXPECT_EQ(m_model.FocusedRow, 0);
    // Outside extended mode "Редактор..." leads nowhere.
    m_presenter.ToolButtonEditClick();
    EXPECT_FALSE(m_presenter.EditorLayout());

    const TScopedGlobal<bool> extended(ExclusiveMode, true);
    // Shown again because the mode was changed after the fixture's first FormShow.
    m_presenter.FormShow();
    EXPECT_TRUE(m_presenter.EditButtonShown());
    m_presenter.ToolButtonEditClick();
    EXPECT_TRUE(m_presenter.EditorLayout());
    EXPECT_FALSE(m_presenter.EditButtonShown());
}

TEST(MassUpdatePresenter, CentresThePanelTruncatingTowardZero)
{
    // Half of the free space on each side: (500 - 440) / 2 = 30 and (300 - 100) / 2 = 100. An odd
    // pixel is lost, as 61 / 2 is 30 and 201 / 2 is 100.
    const struct
    {
        QSize area, panel;
        QPoint origin;
    } cases[] = {
        {{500, 300}, {440, 100}, {30, 100}},
        {{501, 301}, {440, 100}, {30, 100}},
        {{440, 100}, {440, 100}, {0, 0}},
        // A panel larger than its area: -2.5 is -2, not -3.
        {{435, 95}, {440, 100}, {-2, -2}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TMassUpdatePresenter::CenteredPanelOrigin(c.area, c.panel), c.origin);
}

TEST_F(MassUpdatePresenterTest, NewPackageWritesItsFilesAndSaveWritesScriptTriesAndMarks)
{
    const QString folder = packageDir(QStringLiteral("new"));
    TSeenDialog seen;
    m_boxes.AnswerNextDialog(typing(folder + "mass.update", &seen));
    m_presenter.BtnNewClick();
    const QString anchor = folder + "mass.update";
    EXPECT_TRUE(seen.Save);
    EXPECT_EQ(seen.Title, "Создайте каталог и сохраните в нем файл mass.update");
    EXPECT_EQ(seen.Suffix, "update");
    EXPECT_TRUE(seen.Proposed.endsWith("/mass.update"));
    EXPECT_EQ(seen.Folder, QDir::currentPath());

    EXPECT_EQ(TProfileIniFile(anchor).ReadString("General", "CreateTime", {}), kStamp);
    EXPECT_EQ(TProfileIniFile(folder + "mass.cfg").ReadString("General", "CreateTime", {}), kStamp);
    // Creating writes the anchor and the settings; the script file appears with the first save.
    EXPECT_FALSE(QFile::exists(folder + "mass.pas"));
    EXPECT_TRUE(m_presenter.MainPage());
    EXPECT_EQ(m_view.Script, TMassUpdatePresenter::kNoScriptLine);
    EXPECT_TRUE(m_presenter.SaveEnabled()) << "the new script line is an edit";
    EXPECT_EQ(m_general, QStringList({"[NEW] Созданы настройки \"" + anchor + "\""}));

    // Clicked in reverse on purpose: the saved section still lists the first controller first, so
    // it doesn't depend on the order of clicks.
    clickMark(kIdC);
    clickMark(kIdA);
    // Assigned directly, without a report to the presenter. Saving is already enabled by the new
    // script line, and SaveSettings takes the current text and tries from the view. The three
    // trailing spaces must not reach the file.
    m_view.Script = QStringLiteral("UpdateIsOK;   \nWriteLn('Ж');");
    m_view.Tries = 7;
    EXPECT_TRUE(m_presenter.SaveSettings());
    EXPECT_FALSE(m_presenter.SaveEnabled());
    EXPECT_EQ(ReadFileBytes(folder + "mass.pas"), Encode1251(u"UpdateIsOK;\r\nWriteLn('Ж');\r\n"));
    const TProfileIniFile settings(folder + "mass.cfg");
    EXPECT_EQ(settings.ReadString("General", "CreateTime", {}), kStamp);
    EXPECT_EQ(settings.ReadString("General", "ChangeTime", {}), kStamp);
    EXPECT_EQ(settings.ReadInteger("General", "Tries", 0), 7);
    EXPECT_EQ(settings.ReadSection("Selected"), QStringList({"Альфа", "Гамма"}));
    EXPECT_EQ(settings.ReadString("Selected", "Альфа", {}), "True");
    EXPECT_EQ(m_general.last(), "[SAVE] Сохранены настройки \"" + anchor + "\"");

    // [Selected] is written anew: an unmarked controller leaves it.
    clickMark(kIdA);
    m_model.setData(m_model.index(rowOf(kIdA), TMassUpdateModel::ColProcess), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_TRUE(m_presenter.SaveSettings());
    EXPECT_EQ(TProfileIniFile(folder + "mass.cfg").ReadSection("Selected"), QStringList({"Гамма"}));

    // Nothing changed: nothing written, no line.
    const int lines = m_general.size();
    EXPECT_TRUE(m_presenter.SaveSettings());
    EXPECT_EQ(m_general.size(), lines);
}

TEST_F(MassUpdatePresenterTest, NewPackageIsRefusedInTheProgramsFolderAndAsksBeforeDroppingEdits)
{
    // The home folder is the program's own folder, so the refusal must come after the dialog and
    // before the first file is written.
    createNew(m_home.Path());
    ASSERT_EQ(m_boxes.Boxes().size(), 1);
    EXPECT_EQ(m_boxes.Boxes().at(0).Text,
              "Внимание! Сначала надо создать НОВЫЙ КАТАЛОГ, и только ПОТОМ внтури него сохранять файл!");
    EXPECT_EQ(m_boxes.Boxes().at(0).Icon(), MB_ICONERROR);
    EXPECT_FALSE(QFile::exists(m_home.FilePath("mass.update")));
    EXPECT_FALSE(QFile::exists(m_home.FilePath("mass.cfg")));
    EXPECT_FALSE(m_presenter.MainPage());
    EXPECT_TRUE(m_model.PackageFile().isEmpty());

    // An open package with unsaved edits: No keeps it.
    const QString first = createNew(packageDir(QStringLiteral("one")));
    // No file dialog is scripted: after No the handler has to return before it opens one.
    m_boxes.AnswerNextBox(IDNO);
    m_presenter.BtnNewClick();
    ASSERT_EQ(m_boxes.Boxes().size(), 2);
    EXPECT_EQ(m_boxes.Boxes().at(1).Text,
              "Внимание! Настройки не сохранены и будут потеряны!\r\n\r\nВсе-равно создать новые?");
    EXPECT_EQ(m_boxes.Boxes().at(1).Flags, MB_ICONWARNING | MB_YESNO);
    EXPECT_EQ(m_model.PackageFile(), first);

    // Yes goes on; marks of the rows are carried over.
    clickMark(kIdB);
    // Only the question is queued here, as createNew adds the answer to the dialog that follows
    // it.
    m_boxes.AnswerNextBox(IDYES);
    const QString second = createNew(packageDir(QStringLiteral("two")));
    EXPECT_EQ(m_model.PackageFile(), second);
    EXPECT_EQ(m_model.Row(rowOf(kIdB)).Mark, "True");
}

TEST_F(MassUpdatePresenterTest, OpeningAnotherPackageAsksBeforeDroppingEdits)
{
    // Written straight to disk, so the presenter doesn't know this package until it is opened.
    const QString other = writePackage(QStringLiteral("[General]\r\nCreateTime=01.01.2026 00:00:00\r\n"));
    const QString first = createNew(packageDir(QStringLiteral("one")));
    ASSERT_TRUE(m_presenter.Modified());
    // Counting from here keeps the check independent of boxes shown during the preparation.
    const auto boxesBefore = m_boxes.Boxes().size();

    // No keeps the package and its edits; no file dialog is shown.
    m_boxes.AnswerNextBox(IDNO);
    m_presenter.BtnOpenClick();
    ASSERT_EQ(m_boxes.Boxes().size(), boxesBefore + 1);
    EXPECT_EQ(m_boxes.Boxes().last().Text,
              "Внимание! Настройки не сохранены и будут потеряны!\r\n\r\nВсе-равно открыть другие?");
    EXPECT_EQ(m_boxes.Boxes().last().Flags, MB_ICONWARNING | MB_YESNO);
    EXPECT_EQ(m_model.PackageFile(), first);
    EXPECT_TRUE(m_presenter.Modified());

    // Yes opens the other one.
    m_boxes.AnswerNextBox(IDYES);
    open(other);
    EXPECT_EQ(m_model.PackageFile(), other);
    EXPECT_FALSE(m_presenter.Modified());
}

TEST_F(MassUpdatePresenterTest, OpeningWithoutMarksTriesOrScriptShowsAllControllersAndKeepsSaveDisabled)
{
    const QString anchor = writePackage(QStringLiteral("[General]\r\nCreateTime=01.01.2026 00:00:00\r\n"));
    TSeenDialog seen;
    m_boxes.AnswerNextDialog(typing(anchor, &seen));
    m_presenter.BtnOpenClick();
    EXPECT_FALSE(seen.Save);
    EXPECT_EQ(seen.Suffix, "update");

    EXPECT_EQ(m_model.PackageFile(), anchor);
    EXPECT_EQ(m_model.rowCount(), 3);
    // Without a [Selected] section no row has a mark. Restricting the list to marked rows would
    // leave it empty, so all three are shown and the restriction is off.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(m_model.Row(i).Mark.isEmpty());
    EXPECT_FALSE(m_presenter.ShowOnlyMarked());
    EXPECT_EQ(m_view.Tries, 1);
    // The same placeholder line as in a new package, but here it is no edit: Save stays disabled
    // even though the view reports the text as changed when it is loaded.
    EXPECT_EQ(m_view.Script, TMassUpdatePresenter::kNoScriptLine);
    EXPECT_FALSE(m_presenter.SaveEnabled());
    EXPECT_TRUE(m_presenter.MainPage());
    EXPECT_EQ(m_general, QStringList({"[LOAD] Загружены настройки \"" + anchor + "\""}));

    // The script as it stands in the package makes every controller FATAL.
    m_model.FocusedRow = 0;
    m_boxes.AnswerNextBox(IDYES);
    m_presenter.RunSelected(QStringLiteral("Обновить один выбранный"));
    EXPECT_EQ(m_model.Row(0).State, kMassUpdateFatal);
    EXPECT_TRUE(m_model.Row(0).Message.endsWith("Не создан сценарий обновления!")) << m_model.Row(0).Message.toStdString();
}

TEST_F(MassUpdatePresenterTest, OpeningShowsTheMarkedControllersWithTheirScriptAndTries)
{
    // Only "True" counts as a mark, so of the two controllers named here just one gets a row. The
    // final line break of the script ends its last line and adds no empty one to the editor.
    const QString anchor = writePackage(
        QStringLiteral("[General]\r\nTries=3\r\n[Selected]\r\nБета=True\r\nГамма=False\r\n"),
        QStringLiteral("UpdateIsOK;\r\n// конец\r\n"));
    open(anchor);
    ASSERT_EQ(m_model.rowCount(), 1);
    EXPECT_EQ(m_model.Row(0).GUID, kIdB);
    EXPECT_TRUE(m_presenter.ShowOnlyMarked());
    EXPECT_EQ(m_view.Tries, 3);
    EXPECT_EQ(m_view.Script, "UpdateIsOK;\n// конец");
    EXPECT_FALSE(m_presenter.SaveEnabled());

    // The switch shows all controllers again, the marks kept; those of rows
    // not shown are taken from the rows, so "False" comes back empty.
    m_presenter.BtnCheckedOnlyClick();
    EXPECT_FALSE(m_presenter.ShowOnlyMarked());
    ASSERT_EQ(m_model.rowCount(), 3);
    EXPECT_EQ(m_model.Row(rowOf(kIdB)).Mark, "True");
    EXPECT_TRUE(m_model.Row(rowOf(kIdC)).Mark.isEmpty());

    // The tries and the editor are edits.
    m_view.SetTriesValue(4);
    EXPECT_TRUE(m_presenter.SaveEnabled());
}

TEST_F(MassUpdatePresenterTest, MarksOfThePopupMenuAreNoEditButTheMarkColumnIs)
{
    createNew(packageDir(QStringLiteral("p")));
    // Saving first clears the edit that creating the package left behind; otherwise Save would be
    // enabled whatever the marks do.
    ASSERT_TRUE(m_presenter.SaveSettings());
    m_view.Selected = {rowOf(kIdA), rowOf(kIdC)};
    m_presenter.SetMarkOfSelected(true);
    EXPECT_EQ(m_model.Row(rowOf(kIdA)).Mark, "True");
    EXPECT_EQ(m_model.Row(rowOf(kIdC)).Mark, "True");
    EXPECT_TRUE(m_model.Row(rowOf(kIdB)).Mark.isEmpty());
    EXPECT_FALSE(m_presenter.SaveEnabled());
    EXPECT_FALSE(m_model.SettingsModified);
    // The focus goes back to the list once per command.
    EXPECT_EQ(m_view.ListFocused, 1);

    m_view.Selected = {rowOf(kIdC)};
    m_presenter.SetMarkOfSelected(false);
    // Taking a mark away through the menu leaves it empty, whereas unchecking the box in the
    // column stores "False".
    EXPECT_TRUE(m_model.Row(rowOf(kIdC)).Mark.isEmpty());
    EXPECT_FALSE(m_presenter.SaveEnabled());

    clickMark(kIdB);
    EXPECT_TRUE(m_presenter.SaveEnabled());
    EXPECT_TRUE(m_model.SettingsModified);
}

TEST_F(MassUpdatePresenterTest, ASaveThatCannotBeWrittenKeepsTheOldFileAndSaveEnabled)
{
    const QString folder = packageDir(QStringLiteral("p"));
    createNew(folder);
    m_view.Script = QStringLiteral("UpdateIsOK;");
    ASSERT_TRUE(m_presenter.SaveSettings());
    // Bytes and line count are taken after a good save, so a failed one can be shown to leave both
    // alone.
    const QByteArray saved = ReadFileBytes(folder + "mass.pas");
    const int lines = m_general.size();

    // A character the code page lacks, on the second line.
    m_view.SetScriptText(QStringLiteral("UpdateIsOK;\nWriteLn('€ ✓');"));
    EXPECT_FALSE(m_presenter.SaveSettings());
    ASSERT_EQ(m_boxes.Boxes().size(), 1);
    EXPECT_EQ(m_boxes.Boxes().at(0).Text,
              "Сценарий не сохранен: в строке 2 есть символ, которого нет в кодировке Windows-1251.");
    EXPECT_EQ(m_boxes.Boxes().at(0).Icon(), MB_ICONERROR);
    EXPECT_EQ(ReadFileBytes(folder + "mass.pas"), saved);
    EXPECT_TRUE(m_presenter.SaveEnabled());
    EXPECT_EQ(m_general.size(), lines);

    // A script file that cannot be written.
    m_view.SetScriptText(QStringLiteral("UpdateIsOK; // новое"));
    QFile::remove(folder + "mass.pas");
    // A folder in place of the script file can't be opened for writing, which makes the save fail
    // without relying on file permissions.
    ASSERT_TRUE(QDir().mkdir(folder + "mass.pas"));
    EXPECT_FALSE(m_presenter.SaveSettings());
    ASSERT_EQ(m_boxes.Boxes().size(), 2);
    EXPECT_EQ(m_boxes.Boxes().at(1).Text, "Не удалось записать файл: " + folder + "mass.pas.");
    EXPECT_TRUE(m_presenter.SaveEnabled());
    EXPECT_EQ(m_general.size(), lines);
}

TEST_F(MassUpdatePresenterTest, ClearingDeletesTheTmpFolderAndStartsANewGeneralLog)
{
    const QString folder = packageDir(QStringLiteral("p"));
    createNew(folder);
    m_model.SetRowResult(rowOf(kIdA), kMassUpdateOK, QStringLiteral("готово"));
    // Stands for the log of an earlier run, giving the controller a folder of its own below tmp
    // that the clearing has to remove.
    TMassUpdateModel::AppendLogLine(folder + "tmp/" + kIdA + "/update.log", QStringLiteral("строка"));
    ASSERT_TRUE(QFile::exists(m_model.GeneralLogFile()));

    // First the refusal: with No the state and the log must both remain.
    m_boxes.AnswerNextBox(IDNO);
    m_presenter.BtnRefreshClick();
    EXPECT_EQ(m_model.Row(rowOf(kIdA)).State, kMassUpdateOK);
    EXPECT_TRUE(QFile::exists(folder + "tmp/" + kIdA + "/update.log"));

    m_boxes.AnswerNextBox(IDYES);
    m_presenter.BtnRefreshClick();
    EXPECT_EQ(m_boxes.Boxes().last().Text, "Очистить информацию о ранее обновленных?");
    EXPECT_EQ(m_boxes.Boxes().last().Flags, MB_ICONWARNING | MB_YESNO);
    EXPECT_EQ(m_model.Row(rowOf(kIdA)).State, kMassUpdateUndefine);
    EXPECT_TRUE(m_model.Row(rowOf(kIdA)).Message.isEmpty());
    EXPECT_FALSE(QFile::exists(folder + "tmp/" + kIdA));
    EXPECT_FALSE(QFile::exists(m_model.ResultsFile()));
    const QStringList log = fileText(m_model.GeneralLogFile()).split("\r\n", Qt::SkipEmptyParts);
    // One line is left, so the old log, which held at least the line about the new package, is
    // gone before the line about the deletion is appended.
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log.at(0).mid(22), "[DELETE] Удалена информация о ранее обновленных. " + folder + "tmp");
}

TEST_F(MassUpdatePresenterTest, CheckingTheScriptReportsTheEnginesMessages)
{
    const struct
    {
        QString script;
        bool compiles;
    } cases[] = {
        {QStringLiteral("UpdateIsOK;"), true},
        {QStringLiteral("UpdateIsOK(;"), false},
    };
    for (const auto& c : cases) {
        // The old line must have vanished from the pane; without clearing, the first line would
        // not be the heading.
        m_script = QStringList({"старое"});
        m_view.Script = c.script;
        m_presenter.BtnUtilitiesClick();
        ASSERT_GE(m_script.size(), 2);
        EXPECT_EQ(m_script.first(), "Проверка сценария...");
        if (c.compiles) {
            EXPECT_EQ(m_script, QStringList({"Проверка сценария...", "Скомпилировано без ошибок."}));
        } else {
            // At least three lines: the heading, one or more messages of the engine and the
            // verdict. The number of messages is left open.
            EXPECT_GE(m_script.size(), 3);
            EXPECT_TRUE(m_script.at(1).startsWith("Синтаксическая ошибка: ")) << m_script.at(1).toStdString();
            EXPECT_EQ(m_script.last(), "Ошибка компиляции.");
        }
    }
}

TEST_F(MassUpdatePresenterTest, LogOfTheFocusedControllerAndTheScriptPagesLabel)
{
    m_presenter.N4Click();
    EXPECT_TRUE(m_view.Viewed.isEmpty()) << "no package";
    const QString folder = packageDir(QStringLiteral("p"));
    createNew(folder);
    m_model.FocusedRow = rowOf(kIdB);
    m_presenter.N4Click();
    // No run has been made, so the path follows from the package folder and the identifier alone.
    EXPECT_EQ(m_view.Viewed, QStringList({folder + "tmp/" + kIdB + "/update.log"}));

    m_presenter.RzPageControl1TabClick();
    EXPECT_EQ(m_presenter.ControllerLabel(), "Бета");
    m_model.FocusedRow = -1;
    // The label is taken from the focused row when the page is clicked, so the click is repeated
    // after the focus was removed.
    m_presenter.RzPageControl1TabClick();
    EXPECT_EQ(m_presenter.ControllerLabel(), "(ничего не выбрано)");
}

TEST_F(MassUpdatePresenterTest, RunsTakeTheEditorsScriptAndTheTries)
{
    createNew(packageDir(QStringLiteral("p")));
    // Placed in the view without a report and without a call to SaveSettings. The run itself has
    // to fetch the text, and the script file checked at the end shows that it was saved on the
    // way.
    m_view.Script = QStringLiteral("if ShowDeviceName = 'Бета' then UpdateIsError('нет') else UpdateIsOK;");
    m_view.Tries = 2;
    clickMark(kIdA);
    clickMark(kIdB);
    m_boxes.AnswerNextBox(IDYES);
    m_presenter.BtnRunAllClick();
    ASSERT_TRUE(m_model.Running());
    EXPECT_FALSE(m_presenter.SaveEnabled()) << "saved before the run, nothing to save while it goes";
    ASSERT_TRUE(PumpUntil([this] { return !m_model.Running(); }, 10000));
    // Two tries: the failing controller is selected in both passes. The third controller isn't
    // marked and takes no part.
    EXPECT_EQ(m_host.Selected.count(kIdB), 2);
    EXPECT_EQ(m_model.Row(rowOf(kIdA)).State, kMassUpdateOK);
    EXPECT_TRUE(ReadFileBytes(m_model.PackageFolder() + "mass.pas").startsWith("if ShowDeviceName"));
}

namespace {

// The first sheet of a workbook as the independent reader saw it.
QMap<std::pair<int, int>, QString> readSheet(const QString& path, QString& sheet)
{
    const QJsonObject o =
        QJsonDocument::fromJson(RunTool(QStringLiteral("/usr/bin/python3"), {OVX_WORKBOOK_READER, path}, {}))
            .object();
    sheet = o.value("sheet").toString();
    QMap<std::pair<int, int>, QString> texts;
    for (const QJsonValue v : o.value("cells").toArray()) {
        const QJsonObject c = v.toObject();
        texts.insert({c.value("r").toInt(), c.value("c").toInt()}, c.value("text").toString());
    }
    return texts;
}

} // namespace

TEST_F(MassUpdatePresenterTest, ExportsTheResultsWithTheirTimeInTitleAndName)
{
    createNew(packageDir(QStringLiteral("p")));
    // Sets the mark as text through the edit role; the same word is expected in the "+" column of
    // the sheet.
    m_model.setData(m_model.index(rowOf(kIdB), TMassUpdateModel::ColProcess), "True", Qt::EditRole);
    m_model.SetRowResult(rowOf(kIdB), kMassUpdateError, QStringLiteral("нет связи"));
    // Both endings go through the same checks, the second in capitals to show that the case of the
    // ending doesn't matter.
    for (const char* name : {"out.xls", "out.XLSX"}) {
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        TSeenDialog seen;
        m_boxes.AnswerNextDialog(typing(path, &seen));
        ASSERT_TRUE(m_presenter.NNxlsClick());
        EXPECT_EQ(seen.Title, "Сохранить файл");
        EXPECT_EQ(seen.Suffix, "xls");
        // The dialog shows the proposed name with its default extension.
        EXPECT_EQ(QFileInfo(seen.Proposed).fileName(), "05-03-2026--07-08-09--update-result.xls");
        // Compared as QDir, because the home path ends with a slash and the dialog's folder
        // doesn't.
        EXPECT_EQ(QDir(seen.Folder), QDir(m_home.Path()));
        QString sheet;
        const auto texts = readSheet(path, sheet);
        EXPECT_EQ(sheet, "Результат обновления");
        EXPECT_EQ(texts.value({0, 0}), "Результат обновления, 05.03.2026, 07:08:09.");
        // The captions, the hidden identifier left out, then the rows.
        const QStringList captions = {"Контроллер", "+", "Связь", "Тип", "Информация"};
        // The caption row is searched for in the first four rows, so the layout between title and
        // table may vary. It stays -1 if there is none, and the ASSERT then stops the test before
        // the offsets are used.
        int header = -1;
        for (int r = 0; r < 4 && header < 0; ++r)
            if (texts.value({r, 0}) == "Контроллер")
                header = r;
        ASSERT_GE(header, 0);
        for (int c = 0; c < captions.size(); ++c)
            EXPECT_EQ(texts.value({header, c}), captions.at(c));
        EXPECT_FALSE(texts.contains({header, 5}));
        // The second controller stands two rows below the captions, after the first one. Its sixth
        // column must be absent as well, since the identifier isn't exported.
        EXPECT_EQ(texts.value({header + 2, 0}), "Бета");
        EXPECT_EQ(texts.value({header + 2, 1}), "True");
        EXPECT_TRUE(texts.value({header + 2, 4}).endsWith("[ERROR] нет связи"));
        EXPECT_FALSE(texts.contains({header + 2, 5}));
    }
}
