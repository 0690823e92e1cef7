/*
 * Runs the file manager's operations between a PC folder and a fake controller: transfers,
 * deletions, new folders and files, opening and starting programs. A test chooses entries into the
 * transfer list, queues the answers to the coming boxes and dialogs, calls one operation, and then
 * checks the files, box texts, status lines, commits and cached listings it leaves behind. Queued
 * answers are used in order, so they must match the sequence of questions exactly. The editor is
 * replaced by a recorder, and two static helpers, for store paths and shell quoting, are tested
 * without the fixture.
 */
#include "FileManagerOperations.h"

#include "ControllerViewsEnvironment.h"
#include "Cp1251.h"
#include "FakeController.h"
#include "FakeMainFormUI.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "InputText.h"
#include "QVFSAdapter.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"
#include "TempHome.h"
#include "V730Config.h"
#include "V730Exception.h"
#include "V730ModelInit.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const QString kCaption = QStringLiteral("Менеджер файлов");
const QString kCommand = QStringLiteral("/usr/moravel/command/");
// Ends the per-file failure message of uploads, downloads and deletions alike. Folder creation has
// a shorter ending of its own, without the skip choice.
const QString kRetryTail = QStringLiteral(". Повторить попытку? \r\nНажмите: \r\n  Да - повторить попытку;"
                                          "\r\n  Нет - пропустить файл;\r\n  Отмена - завершить операцию.");

struct TOpened
{
    QString Path;
    TFileOrigin Origin;
    int Mode;
    // Lets whole lists of openings be compared at once, order included.
    bool operator==(const TOpened&) const = default;
};

// A controller with its descriptor, a PC folder and the operations over
// both; the editor openings are recorded.
class FileManagerOperationsTest : public ::testing::Test, public TControllerViewsEnvironment
{
protected:
    QTemporaryDir Pc;
    // Shared with Operations, so that a test fills and inspects the very cache the operations
    // drop. It has to be declared first, because members are initialised in declaration order and
    // Operations takes it.
    std::shared_ptr<TQVFSAdapter> ControllerFS = std::make_shared<TQVFSAdapter>();
    TFileManagerOperations Operations {nullptr, ControllerFS};
    QList<TOpened> Opened;
    // Holds the entries that Choose creates; the transfer list receives pointers to these same
    // entries. It is not emptied between choices, so a name should stay a file or stay a folder
    // within one test, as the lookup by name may find the earlier entry.
    TFileList Entries {true};

    FileManagerOperationsTest()
    {
        // The Command folder given here is the one kCommand names. The Execute tests look there
        // for console_file.txt and execute.sh, so both have to change together.
        Controller.PutFile("/usr/moravel/primary.ini",
                           Encode1251(u"[Main]\r\nSoftwareType=VX730\r\n[Path]\r\nCommand=/usr/moravel/command\r\n"
                                      "[Version]\r\nVersion=2.0.2.4\r\n"));
        Operations.Caption = [] { return kCaption; };
        // Records the request in place of opening a form, which lets a test check path, origin and
        // mode.
        Operations.OpenEditor = [this](const QString& path, TFileOrigin origin, int mode) {
            Opened << TOpened {path, origin, mode};
        };
    }

    // Ends in a slash because file names are appended to it directly.
    QString PcFolder() const { return Pc.path() + u'/'; }
    void PutPcFile(const QString& name, const QByteArray& bytes = "x")
    {
        QFile file(PcFolder() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Chooses the entries: names ending in "/" are folders.
    void Choose(const QStringList& names)
    {
        // Only the transfer list is emptied, so each call replaces the previous choice.
        Operations.TransferList().Clear();
        for (const QString& name : names) {
            auto* entry = new TFileInfo;
            entry->Name = name.endsWith(u'/') ? name.chopped(1) : name;
            entry->Attributes = name.endsWith(u'/') ? kFileAttributeDirectory : kFileAttributeArchive;
            Entries.Add(entry);
        }
        // In the order given, as a panel lists its selection.
        for (const QString& name : names)
            Operations.TransferList().Add(Entries.FindByName(name.endsWith(u'/') ? name.chopped(1) : name));
    }
    // Types the text into the next input box and confirms it (or cancels).
    void TypeNext(const QString& text, bool confirm = true, QStringList* seen = nullptr)
    {
        // Captures by value, since the handler runs when the dialog opens, long after this
        // function has returned. For the same reason the list behind "seen" must outlive the
        // operation.
        Boxes.AnswerNextDialog([=](QDialog& dialog) {
            auto& form = dynamic_cast<TInputTextForm&>(dialog);
            // Noted before the text is replaced: title, prompt and the text offered at first,
            // which shows what a retry puts back into the box.
            if (seen)
                *seen << form.windowTitle() + "|" + form.PromptLabel()->text() + "|" + form.Edit()->text();
            form.Edit()->setText(text);
            return int(confirm ? QDialog::Accepted : QDialog::Rejected);
        });
    }
    // Questions and error messages come in one list in the order shown, so index 0 is normally the
    // opening question of an operation.
    QStringList BoxTexts() const
    {
        QStringList texts;
        for (const TMessageBoxRequest& box : Boxes.Boxes())
            texts << box.Text;
        return texts;
    }
    int Calls(FakeController::Op op) const { return Controller.CallCount(op); }
    // Whether the cached listing of the folder was dropped: the adapter
    // lists it again.
    bool CacheDropped(const QString& folder)
    {
        // Listing the folder fills the cache again, so a second call in a row would give false. A
        // folder that was never listed also counts as dropped; tests therefore call GetDirList
        // before the operation they check.
        const int before = Calls(FakeController::Op::GetFileList);
        ControllerFS->GetDirList(folder, false);
        return Calls(FakeController::Op::GetFileList) > before;
    }
    // An operation that has run ends with an empty text, which clears the status line; the
    // expected lists therefore close with "".
    QStringList Statuses() const { return MainForm.StatusTexts; }
};

} // namespace

TEST_F(FileManagerOperationsTest, OnlyFoldersChosenDoesNothingAndAsksNothing)
{
    Controller.MakeFolder("/usr/");
    for (int op = 0; op < 4; ++op) {
        // Chosen anew for each operation, because each one leaves the transfer list empty even
        // when it does nothing.
        Choose({"bin/", "etc/"});
        // Starts as true so that a loop step matching no case would fail the check below.
        bool result = true;
        switch (op) {
        case 0: result = Operations.UploadFiles(PcFolder(), "/usr/"); break;
        case 1: result = Operations.DownloadFiles(PcFolder(), "/usr/"); break;
        case 2: result = Operations.DeleteLocalFiles(PcFolder()); break;
        case 3: result = Operations.DeleteControllerFiles("/usr/"); break;
        }
        EXPECT_FALSE(result) << op;
        EXPECT_EQ(Operations.TransferList().GetCount(), 0);
    }
    EXPECT_TRUE(Boxes.Boxes().isEmpty());
    EXPECT_EQ(Calls(FakeController::Op::Commit), 0);
}

TEST_F(FileManagerOperationsTest, CopyingIntoTheStoreAsksFirstThenIsRefusedAndStillDropsTheCache)
{
    Controller.MakeFolder("/usr/moravel/store/sub/");
    // Puts the folder into the cache under its plain path, while the upload below reaches it
    // through "cfg/..". The cache check at the end thus also needs the path to be resolved.
    ControllerFS->GetDirList("/usr/moravel/store/sub/", false);
    PutPcFile("a.ini");
    PutPcFile("b.ini");
    // The folder is left out of the transfer: the question speaks of 2 files, not 3.
    Choose({"a.ini", "b.ini", "dir/"});
    Boxes.AnswerNextBox(IDYES);
    try {
        // The store check comes after the question is answered Yes and before the first file is
        // sent. It throws, yet the cached listing is still dropped and the status line cleared.
        Operations.UploadFiles(PcFolder(), "/usr/moravel/cfg/../store/sub/");
        ADD_FAILURE() << "no refusal";
    } catch (const EVX730AccessDenied& refusal) {
        EXPECT_EQ(refusal.Message(), "Отказано в доступе");
    }
    EXPECT_EQ(BoxTexts(), QStringList {"Отправить 2 файлов на контроллер в папку /usr/moravel/cfg/../store/sub/?"});
    EXPECT_EQ(Boxes.Boxes()[0].Caption, kCaption);
    EXPECT_EQ(Boxes.Boxes()[0].Flags, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(Calls(FakeController::Op::SendFile), 0);
    EXPECT_EQ(Calls(FakeController::Op::Commit), 0);
    EXPECT_TRUE(CacheDropped("/usr/moravel/store/sub/"));
    EXPECT_EQ(Statuses(), QStringList {""});
}

TEST_F(FileManagerOperationsTest, UploadRetriesSkipsAndCancelsPerFileAndCommitsWhatWasSent)
{
    // 4.sh is missing on the PC, so sending it fails.
    for (const char* name : {"1.sh", "2.sh", "3.sh", "5.sh"})
        PutPcFile(name, name);
    Controller.MakeFolder("/usr/moravel/userware/");
    ControllerFS->GetDirList("/usr/moravel/userware/", false);
    Choose({"1.sh", "2.sh", "3.sh", "4.sh", "5.sh"});
    // Both are meant for 1.sh: its first attempt throws and its second is refused. The two kinds
    // of failure lead to the same question.
    Controller.FailNext(FakeController::Op::SendFile, EVX730Excetion(QStringLiteral("Ошибка связи")));
    Controller.RefuseNext(FakeController::Op::SendFile);
    Boxes.AnswerNextBox(IDYES);     // the question
    Boxes.AnswerNextBox(IDYES);     // 1.sh failed: again
    Boxes.AnswerNextBox(IDNO);      // 1.sh refused: skipped
    Boxes.AnswerNextBox(IDCANCEL);  // 4.sh failed: the operation ends
    // The result is true although the user cancelled, so it does not mean that all files arrived.
    // 2.sh and 3.sh stay on the controller, 5.sh is never tried, and one commit covers what was
    // sent.
    EXPECT_TRUE(Operations.UploadFiles(PcFolder(), "/usr/moravel/userware/"));

    const QString failed1 = "Не удалось отправить файл: 1.sh" + kRetryTail;
    EXPECT_EQ(BoxTexts(), (QStringList {"Отправить 5 файлов на контроллер в папку /usr/moravel/userware/?", failed1,
                                        failed1, "Не удалось отправить файл: 4.sh" + kRetryTail}));
    EXPECT_EQ(Boxes.Boxes()[1].Flags, MB_YESNOCANCEL | MB_ICONERROR);
    EXPECT_FALSE(Controller.Exists("/usr/moravel/userware/1.sh"));
    EXPECT_EQ(Controller.FileBytes("/usr/moravel/userware/2.sh"), "2.sh");
    EXPECT_EQ(Controller.FileBytes("/usr/moravel/userware/3.sh"), "3.sh");
    EXPECT_FALSE(Controller.Exists("/usr/moravel/userware/5.sh"));
    EXPECT_EQ(Calls(FakeController::Op::Commit), 1);
    EXPECT_TRUE(CacheDropped("/usr/moravel/userware/"));
    // The number is the file's position in the choice, not the attempt: the retry of 1.sh shows
    // [1/5] twice. With one line for each of 2.sh, 3.sh and 4.sh and the final clearing that makes
    // six.
    EXPECT_EQ(Statuses(), (QStringList {"[1/5] Копирование файла на контроллер: 1.sh",
                                        "[1/5] Копирование файла на контроллер: 1.sh",
                                        "[2/5] Копирование файла на контроллер: 2.sh",
                                        "[3/5] Копирование файла на контроллер: 3.sh",
                                        "[4/5] Копирование файла на контроллер: 4.sh", ""}));
}

TEST_F(FileManagerOperationsTest, AFailedCommitIsShownAsAFailure)
{
    PutPcFile("a.ini");
    Controller.MakeFolder("/tmp/");
    Choose({"a.ini"});
    // The file itself goes through; only the commit that follows reports a failure.
    Controller.SetCommitResult(-2);
    Boxes.AnswerNextBox(IDYES);
    // Still true: a failed commit shows in the message alone, not in the result.
    EXPECT_TRUE(Operations.UploadFiles(PcFolder(), "/tmp/"));
    // value() gives an empty string when there is no second box, so a missing message fails the
    // comparison and does not index past the end.
    EXPECT_EQ(BoxTexts().value(1), "Ошибка при копировании файла");
}

TEST_F(FileManagerOperationsTest, DownloadFetchesIntoThePcFolderWithoutCommit)
{
    Controller.PutFile("/var/local/log/a.log", "A");
    Controller.PutFile("/var/local/log/c.log", "C");
    // b.log was never put on the controller, so its download fails. Skipping it must not keep
    // c.log from being fetched.
    Choose({"a.log", "b.log", "c.log"});
    Boxes.AnswerNextBox(IDYES);
    Boxes.AnswerNextBox(IDNO);  // b.log is missing: skipped
    EXPECT_TRUE(Operations.DownloadFiles(PcFolder(), "/var/local/log/"));
    EXPECT_EQ(BoxTexts(), (QStringList {"Загрузить 3 файлов с контроллер в папку " + PcFolder() + "?",
                                        "Не удалось загрузить файл: b.log" + kRetryTail}));
    QFile a(PcFolder() + "a.log");
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), "A");
    EXPECT_TRUE(QFile::exists(PcFolder() + "c.log"));
    // Downloading changes nothing on the controller, hence no commit, in contrast to uploads and
    // controller deletions.
    EXPECT_EQ(Calls(FakeController::Op::Commit), 0);
    EXPECT_EQ(Statuses().first(), "[1/3] Загрузка файла с контроллера: a.log");
    EXPECT_EQ(Statuses().last(), "");

    // A lone backslash stands for the list of drives, into which no file can be fetched. The
    // operation returns false even though a file is chosen.
    Choose({"a.log"});
    EXPECT_FALSE(Operations.DownloadFiles("\\", "/var/local/log/")) << "the drive list is no folder";
}

TEST_F(FileManagerOperationsTest, DeletesAskFirstRetryPerFileAndTheStoreIsRefused)
{
    PutPcFile("a.txt");
    // gone.txt does not exist, and deleting a missing file counts as a failure with the usual
    // retry question.
    Choose({"a.txt", "gone.txt"});
    Boxes.AnswerNextBox(IDYES);
    Boxes.AnswerNextBox(IDNO);
    EXPECT_TRUE(Operations.DeleteLocalFiles(PcFolder()));
    EXPECT_FALSE(QFile::exists(PcFolder() + "a.txt"));
    EXPECT_EQ(BoxTexts(), (QStringList {"Удалить 2 файлов из локальной папки " + PcFolder() + "?",
                                        "Не удалось удалить файл: gone.txt" + kRetryTail}));
    EXPECT_EQ(Boxes.Boxes()[1].Flags, MB_YESNOCANCEL | MB_ICONERROR);
    EXPECT_EQ(Statuses(), (QStringList {"[1/2] Удаление локального файла: a.txt",
                                        "[2/2] Удаление локального файла: gone.txt", ""}));

    Controller.PutFile("/usr/moravel/cfg/x.ini", "x");
    Controller.PutFile("/usr/moravel/store/y.xml", "y");
    Choose({"x.ini"});
    Boxes.AnswerNextBox(IDYES);
    EXPECT_TRUE(Operations.DeleteControllerFiles("/usr/moravel/cfg/"));
    EXPECT_FALSE(Controller.Exists("/usr/moravel/cfg/x.ini"));
    EXPECT_EQ(BoxTexts().last(), "Удалить 1 файлов из папки контроллера /usr/moravel/cfg/?");
    // The count covers the whole test, so it also shows that the local deletion above made no
    // commit.
    EXPECT_EQ(Calls(FakeController::Op::Commit), 1);
    // Skips the three status texts left by the local deletion: two files and the clearing.
    EXPECT_EQ(MainForm.StatusTexts.mid(3), (QStringList {"[1/1] Удаление файла с контроллер: x.ini", ""}));

    Choose({"y.xml"});
    Boxes.AnswerNextBox(IDYES);
    // As with uploads, the question comes first and the refusal is thrown only after Yes. With No,
    // as below, the same folder gives a plain false and no exception.
    EXPECT_THROW(Operations.DeleteControllerFiles("/usr/moravel/store/"), EVX730AccessDenied);
    EXPECT_TRUE(Controller.Exists("/usr/moravel/store/y.xml"));
    Choose({"y.xml"});
    Boxes.AnswerNextBox(IDNO);
    EXPECT_FALSE(Operations.DeleteControllerFiles("/usr/moravel/store/")) << "No asks nothing more";
}

TEST_F(FileManagerOperationsTest, LocalFolderNamesAreTrimmedAndAFailureOffersTheNameAgain)
{
    // The name is trimmed before it is checked, so three blanks equal an empty name, which ends
    // the operation quietly.
    TypeNext("   ");
    EXPECT_FALSE(Operations.MakeLocalFolder(PcFolder()));
    EXPECT_TRUE(Boxes.Boxes().isEmpty()) << "blanks end it without a message";

    QDir(PcFolder()).mkdir("old");
    QStringList seen;
    // Three rounds follow: "old" already exists, "a/b" fails because its parent "a" is missing,
    // and the third name works. Each Yes opens the dialog again with the name just tried, already
    // trimmed, as the second and third records show.
    TypeNext(" old ", true, &seen);
    Boxes.AnswerNextBox(IDYES);
    TypeNext("a/b", true, &seen);
    Boxes.AnswerNextBox(IDYES);
    TypeNext(" Новая папка ", true, &seen);
    EXPECT_TRUE(Operations.MakeLocalFolder(PcFolder()));
    EXPECT_TRUE(QDir(PcFolder() + "Новая папка").exists());
    EXPECT_EQ(seen, (QStringList {"Создание директории|Имя директории|", "Создание директории|Имя директории|old",
                                  "Создание директории|Имя директории|a/b"}));
    EXPECT_EQ(BoxTexts(), (QStringList {"Не удалось создать директорию: " + PcFolder() + "old. Повторить попытку? ",
                                        "Не удалось создать директорию: " + PcFolder() + "a/b. Повторить попытку? "}));
    EXPECT_EQ(Boxes.Boxes()[0].Flags, MB_YESNO | MB_ICONERROR);
    EXPECT_EQ(Statuses().first(), "Создание папки " + PcFolder() + "old");
}

TEST_F(FileManagerOperationsTest, AControllerFolderIsMadeThroughAMarkerFileThatGoesAgain)
{
    // Here the store check precedes the dialog, unlike uploads and deletions, which ask before
    // they refuse.
    EXPECT_THROW(Operations.MakeControllerFolder("/usr/moravel/store/"), EVX730AccessDenied);
    EXPECT_TRUE(Boxes.DialogTitles().isEmpty()) << "refused before the name is asked";

    Controller.MakeFolder("/usr/moravel/userware/");
    ControllerFS->GetDirList("/usr/moravel/userware/", false);
    // The leading blank is kept in the folder's name; only local folder names are trimmed.
    TypeNext(" new dir");
    EXPECT_TRUE(Operations.MakeControllerFolder("/usr/moravel/userware/"));
    EXPECT_TRUE(Controller.Exists("/usr/moravel/userware/ new dir/"));
    // The folder comes into being by sending a file "tmp" into it, and that file is deleted again
    // so that the new folder ends up empty.
    EXPECT_FALSE(Controller.Exists("/usr/moravel/userware/ new dir/tmp"));
    EXPECT_TRUE(CacheDropped("/usr/moravel/userware/"));
    EXPECT_EQ(Statuses(), (QStringList {"Создание папки /usr/moravel/userware/ new dir/", ""}));

    // A folder already there gets nothing: its own "tmp" stays.
    Controller.PutFile("/usr/moravel/userware/old/tmp", "keep");
    // The file was put on the controller behind the adapter's back, and the cache check above has
    // just stored a listing without "old". Without the reset the folder could be taken for
    // missing, and the marker would overwrite and then delete the file "tmp" inside it.
    ControllerFS->ResetCache("*");
    const int sends = Calls(FakeController::Op::SendFile);
    TypeNext("old");
    // An existing folder counts as success, without a message and without anything being sent.
    EXPECT_TRUE(Operations.MakeControllerFolder("/usr/moravel/userware/"));
    EXPECT_EQ(Controller.FileBytes("/usr/moravel/userware/old/tmp"), "keep");
    EXPECT_EQ(Calls(FakeController::Op::SendFile), sends);

    // The name ".." is turned down before any marker is sent, so the parent folder is left
    // untouched.
    TypeNext("..");
    Boxes.AnswerNextBox(IDNO);
    EXPECT_FALSE(Operations.MakeControllerFolder("/usr/moravel/userware/"));
    EXPECT_EQ(BoxTexts(), QStringList {"Не удалось создать директорию: /usr/moravel/userware/../. Повторить попытку?"});
    EXPECT_EQ(Calls(FakeController::Op::SendFile), sends);
}

TEST_F(FileManagerOperationsTest, ANewFileAsksBeforeReplacingAndOpensAnEmptyEditor)
{
    Controller.PutFile("/usr/moravel/cfg/old.ini", "x");
    QStringList seen;
    TypeNext("old.ini", true, &seen);
    // No leaves the existing file alone and opens nothing; the name is not asked for again.
    Boxes.AnswerNextBox(IDNO);
    Operations.CreateFile("/usr/moravel/cfg/", true);
    EXPECT_TRUE(Opened.isEmpty());
    EXPECT_EQ(seen, QStringList {"Менеджер файлов|Имя файла:|"});
    EXPECT_EQ(BoxTexts(), QStringList {"Файл /usr/moravel/cfg/old.ini уже существует. Заменить его?"});
    // The second button is the default, so pressing Enter keeps the existing file.
    EXPECT_EQ(Boxes.Boxes()[0].Flags, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);

    TypeNext("new.ini");
    Operations.CreateFile("/usr/moravel/cfg/", true);
    TypeNext("run me.sh");
    // Whether the folder exists is not checked here: the operation only opens an editor in
    // new-file mode, and no file is created at this point.
    Operations.CreateFile("/usr/moravel/nofolder/", true);
    PutPcFile("local.txt");
    TypeNext("local.txt");
    Boxes.AnswerNextBox(IDYES);
    Operations.CreateFile(PcFolder(), false);
    EXPECT_EQ(Opened, (QList<TOpened> {{"/usr/moravel/cfg/new.ini", TFileOrigin::Controller, kFileEditNewFile},
                                       {"/usr/moravel/nofolder/run me.sh", TFileOrigin::Controller, kFileEditNewFile},
                                       {PcFolder() + "local.txt", TFileOrigin::PC, kFileEditNewFile}}));

    // An empty name is reported and ends the operation, and the store is refused with a box, not
    // with an exception as in the uploads and deletions. Neither opens an editor, so the count
    // stays at three.
    TypeNext("");
    Operations.CreateFile("/tmp/", true);
    TypeNext("x.ini");
    Operations.CreateFile("/usr/moravel/store/", true);
    // Skips the two replace questions, for old.ini and local.txt.
    EXPECT_EQ(BoxTexts().mid(2), (QStringList {"Недопустимое имя файла: \"\"", "Отказано в доступе"}));
    EXPECT_EQ(Opened.size(), 3);
}

TEST_F(FileManagerOperationsTest, StoreFilesOpenInTheViewerOthersInTheEditor)
{
    Operations.OpenFile("/usr/moravel/store/", "arh.xml", true);
    Operations.OpenFile("/usr/moravel/cfg/", "links.ini", true);
    // Backslashes are turned into slashes before the store check and before the path is handed to
    // the editor, so this opens as /usr/moravel/store/a.xml, read-only.
    Operations.OpenFile("\\usr\\moravel\\store\\", "a.xml", true);
    Operations.OpenFile(PcFolder(), "a.xml", false);
    EXPECT_EQ(Opened, (QList<TOpened> {{"/usr/moravel/store/arh.xml", TFileOrigin::Controller, kFileEditReadOnly},
                                       {"/usr/moravel/cfg/links.ini", TFileOrigin::Controller, 0},
                                       {"/usr/moravel/store/a.xml", TFileOrigin::Controller, kFileEditReadOnly},
                                       {PcFolder() + "a.xml", TFileOrigin::PC, 0}}));
}

// Searching for the text "store" would not do: "cfg/../store/x/" lies inside, while
// "store/../cfg/" lies outside although it begins with the store's path. Backslashes and a missing
// final slash make no difference.
TEST(FileManagerStore, ThePathIsResolvedBeforeTheCheck)
{
    const struct
    {
        QString path;
        bool store;
    } cases[] = {
        {"/usr/moravel/store/", true},         {"\\usr\\moravel\\store\\arh\\", true},
        {"/usr/moravel/cfg/../store/x/", true}, {"/usr/moravel/store/../cfg/", false},
        {"/usr/moravel/", false},              {"/usr/moravel/./store", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TFileManagerOperations::IsStorePath(c.path), c.store) << c.path.toStdString();
}

// Letters and digits of ASCII and the signs / - . _ + need no quotes in these samples; a blank, a
// shell sign, a line break or a Cyrillic letter puts the whole path in single quotes. An
// apostrophe can't stand inside them, so it closes the quotes, follows as \' and opens them again:
// it's becomes 'it'\''s'.
TEST(FileManagerShellWord, PlainPathsStayOthersAreSingleQuoted)
{
    const struct
    {
        QString path;
        QString word;
    } cases[] = {
        {"/usr/moravel/userware/run-1.2_x+y", "/usr/moravel/userware/run-1.2_x+y"},
        {"/a/b c", "'/a/b c'"},
        {"/a/it's", "'/a/it'\\''s'"},
        {"/a/x; rm y", "'/a/x; rm y'"},
        {"/a/$(id)", "'/a/$(id)'"},
        {"/a/программа", "'/a/программа'"},
        {"/a/b\n", "'/a/b\n'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TFileManagerOperations::ShellWord(c.path), c.word);
}

TEST_F(FileManagerOperationsTest, OneFileStartsThroughTheCommandFileSeveralThroughExecuteSh)
{
    Choose({"wqlog"});
    Operations.Execute("/usr/moravel/userware/");
    // A single plain path goes straight into the command file, and no script is written.
    EXPECT_EQ(Controller.FileBytes(kCommand + "console_file.txt"), "ShellExecute /usr/moravel/userware/wqlog\r\nEND;");
    EXPECT_FALSE(Controller.Exists(kCommand + "execute.sh"));
    EXPECT_EQ(BoxTexts(), QStringList {"Команда на запуск процесса \"wqlog\" отправлена на контроллер."});
    EXPECT_EQ(Boxes.Boxes()[0].Flags, MB_OK | MB_ICONINFORMATION);

    // The transfer list keeps its entries in name order.
    Choose({"b", "a", "sub/"});
    // Unlike the transfers, this operation keeps folders: "sub" gets its own line and is counted
    // among the 3. The "&" after each path lets the script go on without waiting for the program
    // before it.
    Operations.Execute("/usr/moravel/userware/");
    EXPECT_EQ(Controller.FileBytes(kCommand + "execute.sh"),
              "/usr/moravel/userware/a &\n/usr/moravel/userware/b &\n/usr/moravel/userware/sub &\n");
    EXPECT_EQ(Controller.FileBytes(kCommand + "console_file.txt"),
              "ShellExecute /usr/moravel/command/execute.sh\r\nEND;");
    EXPECT_EQ(BoxTexts().last(), "Команда на запуск 3 процессов отправлена на контроллер.");

    Controller.PutFile(kCommand + "console_file.txt", "old");
    // A line break in the name would add a line of its own to the command file. The start is
    // refused before anything is written, so the old content stays.
    Choose({"bad\nRebootOS"});
    Operations.Execute("/usr/moravel/userware/");
    EXPECT_EQ(Controller.FileBytes(kCommand + "console_file.txt"), "old") << "nothing written";
    EXPECT_EQ(BoxTexts().last(), "Не удалось выполнить запуск просесса");

    Choose({});
    Operations.Execute("/usr/moravel/userware/");
    // The three boxes so far are the single start, the start of three and the refusal; an empty
    // choice adds none.
    EXPECT_EQ(Boxes.Boxes().size(), 3) << "nothing chosen: nothing happens";

    Controller.RefuseNext(FakeController::Op::SendFile);
    Choose({"x"});
    Operations.Execute("/tmp/");
    EXPECT_EQ(BoxTexts().last(), "Не удалось выполнить запуск просесса");
    EXPECT_EQ(Boxes.Boxes().last().Flags, MB_OK | MB_ICONERROR);
}

TEST_F(FileManagerOperationsTest, ExecuteShStartsEachProgramAloneWhateverItsName)
{
    // Programs on this machine stand in for the controller's: each leaves a
    // mark beside itself.
    const QStringList names {"with blank", "it's", "x; rm victim", "$(touch hacked)"};
    for (const QString& name : names) {
        // $0 is the path the program was started under, so the mark lands beside it only if the
        // name came through the shell as one word.
        PutPcFile(name, "#!/bin/sh\necho started > \"$0.mark\"\n");
        // The script starts the files by path, which takes execute permission.
        QFile::setPermissions(PcFolder() + name, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    PutPcFile("victim", "keep");
    QFileSystemWatcher watcher({Pc.path()});
    // The PC folder is passed as if it were the controller's, so the paths in the script exist on
    // this machine. The script is read back from the fake controller and handed to a real shell.
    const auto runScript = [&](const QStringList& chosen, const QString& script) {
        Choose(chosen);
        Operations.Execute(PcFolder());
        QProcess shell;
        shell.start("/bin/sh", {"-c", QString::fromUtf8(Controller.FileBytes(script))});
        // The shell ends as soon as it has started the programs in the background, so the marks
        // may appear later and have to be waited for.
        ASSERT_TRUE(shell.waitForFinished(5000));
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        // Having the loop as context object ends the connection together with this call, so no
        // later change can reach a destroyed loop.
        QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, [&] {
            if (std::all_of(chosen.begin(), chosen.end(),
                            [&](const QString& name) { return QFile::exists(PcFolder() + name + ".mark"); }))
                loop.quit();
        });
        deadline.start(5000);
        // The marks may already be there, and then no further change would end the loop. A mark
        // made after this check still signals, as the change is delivered once the loop runs. The
        // deadline limits the wait to five seconds, and the checks after the call then report what
        // is missing.
        if (!std::all_of(chosen.begin(), chosen.end(),
                         [&](const QString& name) { return QFile::exists(PcFolder() + name + ".mark"); }))
            loop.exec();
    };
    // A single file whose name needs quoting also goes through execute.sh, because there the shell
    // reads the quotes; the command file only names the script.
    runScript({"x; rm victim"}, kCommand + "execute.sh");
    EXPECT_EQ(Controller.FileBytes(kCommand + "console_file.txt"), "ShellExecute /usr/moravel/command/execute.sh\r\nEND;");
    EXPECT_TRUE(QFile::exists(PcFolder() + "x; rm victim.mark"));
    EXPECT_EQ(BoxTexts().last(), "Команда на запуск процесса \"x; rm victim\" отправлена на контроллер.");

    runScript({"with blank", "it's", "$(touch hacked)"}, kCommand + "execute.sh");
    for (const QString& name : names)
        EXPECT_TRUE(QFile::exists(PcFolder() + name + ".mark")) << name.toStdString();
    // Had a name been read as commands, "rm victim" would have removed this file or "touch hacked"
    // created one. The second would appear in the shell's working directory, which is the test's
    // own, so that place is checked besides the PC folder.
    EXPECT_TRUE(QFile::exists(PcFolder() + "victim"));
    EXPECT_FALSE(QFile::exists(PcFolder() + "hacked"));
    EXPECT_FALSE(QFile::exists("hacked"));
}
