/*
 * Carries out the file manager's commands against a PC folder, a controller folder or the transfer
 * list. Copying and deleting share one course: folder entries are dropped from the list, one
 * question covers the whole batch, then the files go one by one with a retry question after each
 * failure. The controller paths go through controllerFolder first, so that the store check and the
 * adapter's cache see the same spelling. Scope guards clear the status line on every way out and,
 * after changes on the controller, drop the cached folder and commit. Execute asks nothing
 * beforehand and instead leaves a command file in the controller's command folder.
 */
#include "FileManagerOperations.h"

#include "DialogService.h"
#include "FormFileEdit.h"
#include "FrameFilePanel.h"
#include "Global.h"
#include "Globalv.h"
#include "InputText.h"
#include "MessageBoxes.h"
#include "QVFSAdapter.h"
#include "SafePath.h"
#include "V730Config.h"
#include "V730ErrorBox.h"
#include "V730Exception.h"
#include "V730Info.h"
#include "V730Protocol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>

namespace {

// Written without a slash at either end because it is searched for inside a path: the store folder
// itself matches with or without its closing "/", and so does whatever lies beneath it.
const QString kStore = QStringLiteral("usr/moravel/store");
const QString kConsoleFile = QStringLiteral("console_file.txt");
const QString kExecuteScript = QStringLiteral("execute.sh");

[[noreturn]] void refuseStore()
{
    throw EVX730AccessDenied(QStringLiteral("Отказано в доступе"));
}

// Codes 0 to 31 and 127 count, so a line feed (10) and a tab (9) are found while a space (32)
// passes. Execute relies on this before it puts names into a script.
bool hasControlCharacter(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 32 || c.unicode() == 127; });
}

// A controller folder in the form the adapter's cache keys on, "." and ".."
// resolved.
QString controllerFolder(const QString& path)
{
    return FilePanelPaths::Normalize(NormalizeQVPath(path));
}

// The local drive list is no folder to copy into or make anything in.
bool isLocalFolder(const QString& folder)
{
    return !folder.isEmpty() && folder != FilePanelPaths::DriveList;
}

} // namespace

TFileManagerOperations::TFileManagerOperations(QWidget* owner, std::shared_ptr<TQVFSAdapter> controllerFS)
    : OpenEditor([](const QString& path, TFileOrigin origin, int mode) {
          // The new-file bit is tested first and wins: a mode with both bits, 0x3, opens an editor
          // on a new file and not the viewer.
          if (mode & kFileEditNewFile)
              OpenNewFileEditor(path, {}, origin);
          else if (mode & kFileEditReadOnly)
              OpenFileViewer(path, {}, origin);
          else
              OpenFileEditor(path, {}, origin);
      }),
      m_owner(owner), m_controllerFS(std::move(controllerFS))
{
}

TFileManagerOperations::~TFileManagerOperations() = default;

bool TFileManagerOperations::IsStorePath(const QString& path)
{
    return controllerFolder(path).contains(kStore);
}

QString TFileManagerOperations::ShellWord(const QString& path)
{
    // The whole path: "$" alone would also let a final line feed through.
    static const QRegularExpression plain(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9/._+-]+")));
    if (plain.match(path).hasMatch())
        return path;
    QString quoted = path;
    // Inside single quotes a shell takes no escapes, so each quote in the path closes the string,
    // adds an escaped quote and opens it again: a'b goes out as 'a'\''b'.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

QString TFileManagerOperations::caption() const
{
    // Caption may be left unset; the boxes then get an empty caption, where calling an empty
    // std::function would raise.
    return Caption ? Caption() : QString();
}

int TFileManagerOperations::ask(const QString& question, int flags) const
{
    return MessageBoxText(m_owner, caption(), question, flags);
}

void TFileManagerOperations::showStatus(const QString& text) const
{
    // Status texts are optional: without a main form the operations run on silently.
    if (MainFormUI)
        MainFormUI->ShowStatus(text);
}

// Makes the changes on the controller lasting and reports a refusal in a box. The callers run it
// from scope guards, whose destructors must let no exception out, so the errors raised for the
// result code are caught right here.
void TFileManagerOperations::commit() const
{
    Q_ASSERT(MainFormProtocol);
    const int code = MainFormProtocol->Commit();
    if (code == ProtocolResult::Ok)
        return;
    try {
        TV730Protocol::RaiseResultError(code);
        // Reached only when RaiseResultError returns without raising for this code; the number is
        // then all there is to show.
        throw EVX730Excetion(QStringLiteral("Изменения не сохранены: код ошибки %1").arg(code));
    } catch (std::exception& error) {
        ShowV730Error(m_owner, error);
    }
}

int TFileManagerOperations::failed(std::exception* error, const QString& context, int buttons) const
{
    if (error)
        return ShowV730Error(m_owner, *error, context, buttons);
    // A step that merely answered false has no exception to show, so the context itself becomes
    // the message and the separate context stays empty.
    EVX730Excetion failure(context);
    return ShowV730Error(m_owner, failure, {}, buttons);
}

// The wording explains Yes, No and Cancel, so it belongs with MB_YESNOCANCEL boxes only.
QString TFileManagerOperations::retryText(const QString& first) const
{
    return first + QStringLiteral(". Повторить попытку? \r\nНажмите: \r\n  Да - повторить попытку;"
                                  "\r\n  Нет - пропустить файл;\r\n  Отмена - завершить операцию.");
}

bool TFileManagerOperations::RemoveFolderEntries()
{
    // Runs from the end because a removal moves the later entries down by one. In file, folder,
    // file the removal at 1 shifts only the entry at 2, which has been looked at already.
    for (int i = m_transfer.GetCount() - 1; i >= 0; --i) {
        TFileInfo* entry = m_transfer.GetItem(i);
        if (FileInfoIsFolder(*entry))
            m_transfer.Remove(entry);
    }
    return m_transfer.GetCount() > 0;
}

bool TFileManagerOperations::UploadFiles(const QString& localFolder, const QString& controllerFolderPath)
{
    // These returns come before the guard is set up, so an empty list or the drive list leaves
    // cache and status alone. The folder entries are dropped from the list even when the local
    // folder is then turned down.
    if (!RemoveFolderEntries() || !isLocalFolder(localFolder))
        return false;
    const QString folder = controllerFolder(controllerFolderPath);
    const int count = m_transfer.GetCount();
    if (ask(QStringLiteral("Отправить %1 файлов на контроллер в папку %2?").arg(count).arg(controllerFolderPath),
            MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    // Declared before the guard, which holds it by reference and reads the final count when the
    // function ends.
    int sent = 0;
    // Also after a refusal, a failure or Cancel.
    const auto finish = qScopeGuard([&] {
        m_controllerFS->ResetCache(folder);
        showStatus({});
        // One commit serves the whole batch: three files sent cause one, and none is made when
        // nothing was sent.
        if (sent > 0)
            commit();
    });
    // The exception goes on to the caller. The guard is already in place, so the status is cleared
    // on the way, and sent is still 0, so nothing is committed.
    if (IsStorePath(folder))
        refuseStore();
    sent = forEachTransfer(QStringLiteral("Не удалось отправить файл: "),
                           QStringLiteral("[%1/%2] Копирование файла на контроллер: %3"),
                           [&](const QString& name) { return MainFormProtocol->SendFile(localFolder, folder, name, false); });
    return sent > 0;
}

bool TFileManagerOperations::DownloadFiles(const QString& localFolder, const QString& controllerFolderPath)
{
    if (!RemoveFolderEntries() || !isLocalFolder(localFolder))
        return false;
    const QString folder = controllerFolder(controllerFolderPath);
    const int count = m_transfer.GetCount();
    if (ask(QStringLiteral("Загрузить %1 файлов с контроллер в папку %2?").arg(count).arg(localFolder),
            MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    // A download changes nothing on the controller, so there is no store check, no cache to drop
    // and nothing to commit.
    const auto finish = qScopeGuard([this] { showStatus({}); });
    return forEachTransfer(QStringLiteral("Не удалось загрузить файл: "),
                           QStringLiteral("[%1/%2] Загрузка файла с контроллера: %3"),
                           [&](const QString& name) { return MainFormProtocol->GetFile(localFolder, folder, name, false); })
           > 0;
}

bool TFileManagerOperations::DeleteLocalFiles(const QString& folder)
{
    if (!RemoveFolderEntries() || !isLocalFolder(folder))
        return false;
    const int count = m_transfer.GetCount();
    if (ask(QStringLiteral("Удалить %1 файлов из локальной папки %2?").arg(count).arg(folder),
            MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    int deleted = 0;
    const auto finish = qScopeGuard([this] { showStatus({}); });
    for (int i = 0; i < count; ++i) {
        const QString name = m_transfer.GetItem(i)->Name;
        for (;;) {
            showStatus(QStringLiteral("[%1/%2] Удаление локального файла: %3").arg(i + 1).arg(count).arg(name));
            // An unsafe name raises here, outside any try, and so ends the whole deletion and goes
            // on to the caller; the guard still clears the status.
            if (QFile::remove(SafeJoinName(folder, name))) {
                ++deleted;
                break;
            }
            const int answer = ask(retryText(QStringLiteral("Не удалось удалить файл: ") + name),
                                   MB_YESNOCANCEL | MB_ICONERROR);
            // No leaves only the inner loop and so goes on with the next file; Yes falls through
            // and tries the same file again.
            if (answer == IDNO)
                break;
            // Cancel ends the batch but keeps what was done: with one file deleted and Cancel on
            // the second, the answer is still true.
            if (answer != IDYES)
                return deleted > 0;
        }
    }
    return deleted > 0;
}

bool TFileManagerOperations::DeleteControllerFiles(const QString& folder)
{
    if (!RemoveFolderEntries())
        return false;
    const QString normalized = controllerFolder(folder);
    const int count = m_transfer.GetCount();
    if (ask(QStringLiteral("Удалить %1 файлов из папки контроллера %2?").arg(count).arg(folder),
            MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    int deleted = 0;
    const auto finish = qScopeGuard([&] {
        m_controllerFS->ResetCache(normalized);
        showStatus({});
        if (deleted > 0)
            commit();
    });
    if (IsStorePath(normalized))
        refuseStore();
    // The name is appended without a separator, so the normalised folder has to end in "/".
    deleted = forEachTransfer(QStringLiteral("Не удалось удалить файл: "),
                              QStringLiteral("[%1/%2] Удаление файла с контроллер: %3"),
                              [&](const QString& name) { return MainFormProtocol->DeleteFile(normalized + name, false); });
    return deleted > 0;
}

bool TFileManagerOperations::MakeLocalFolder(const QString& folder)
{
    if (!isLocalFolder(folder))
        return false;
    QString name;
    for (;;) {
        // The same variable is the proposed text and the answer, so a retry starts from the name
        // that failed.
        if (!InputTextDialog(QStringLiteral("Создание директории"), QStringLiteral("Имя директории"), name, name))
            return false;
        // Blanks around the name are dropped, and a name of blanks alone counts as giving up.
        name = name.trimmed();
        if (name.isEmpty())
            return false;
        const QString path = folder + name;
        showStatus(QStringLiteral("Создание папки ") + path);
        // The name is checked before the disk is touched. mkdir makes a single level and answers
        // false for a folder that exists already, which leads to the same question as any other
        // failure.
        const bool made = IsSafeFileName(name) && QDir().mkdir(path);
        showStatus({});
        if (made)
            return true;
        if (ask(QStringLiteral("Не удалось создать директорию: %1. Повторить попытку? ").arg(path),
                MB_YESNO | MB_ICONERROR) != IDYES)
            return false;
    }
}

// The store is refused before a name is asked. A step that answers false and one that raises both
// end in the same Yes/No question, and only Yes asks for a name again.
bool TFileManagerOperations::MakeControllerFolder(const QString& folder)
{
    const QString normalized = controllerFolder(folder);
    if (IsStorePath(normalized))
        refuseStore();
    const auto finish = qScopeGuard([&] {
        m_controllerFS->ResetCache(normalized);
        showStatus({});
    });
    QString name;
    for (;;) {
        if (!InputTextDialog(QStringLiteral("Создание директории"), QStringLiteral("Имя директории"), name, name))
            return false;
        const QString path = NormalizeQVPath(normalized + name);
        const QString context = QStringLiteral("Не удалось создать директорию: %1. Повторить попытку?").arg(path);
        showStatus(QStringLiteral("Создание папки ") + path);
        int answer = IDNO;
        try {
            // Raises for an empty or unsafe name.
            SafeJoinName(normalized, name);
            // A folder that is there already keeps its own "tmp".
            if (m_controllerFS->DirectoryExists(path, true))
                return true;
            Q_ASSERT(CurrentConfig);
            // The controller makes a missing folder for a file stored into it.
            const QString marker = path + QStringLiteral("tmp");
            // The marker is written empty and then deleted, which leaves the folder behind. The
            // deletion is tried only after a successful write, and both must succeed for the
            // folder to count as made.
            if (CurrentConfig->WriteRemoteFile(marker, {}) && CurrentConfig->DeleteRemoteFile(marker))
                return true;
            answer = failed(nullptr, context, MB_YESNO);
        } catch (std::exception& error) {
            answer = failed(&error, context, MB_YESNO);
        }
        if (answer != IDYES)
            return false;
    }
}

void TFileManagerOperations::CreateFile(const QString& folder, bool controller)
{
    if (!controller && !isLocalFolder(folder))
        return;
    QString name;
    if (!InputTextDialog(caption(), QStringLiteral("Имя файла:"), {}, name))
        return;
    // The refusal of the store is raised inside this try, so here it is shown at once, while
    // UploadFiles and DeleteControllerFiles pass it to their caller.
    try {
        QString path;
        bool exists = false;
        if (controller) {
            const QString normalized = controllerFolder(folder);
            if (IsStorePath(normalized))
                refuseStore();
            SafeJoinName(normalized, name);
            path = normalized + name;
            exists = m_controllerFS->FileExists(path, true);
        } else {
            path = SafeJoinName(folder, name);
            exists = QFileInfo::exists(path);
        }
        // Asked only when the file exists. No is the default button, so that Enter pressed in
        // haste does not agree to a replacement.
        if (exists && ask(QStringLiteral("Файл %1 уже существует. Заменить его?").arg(path),
                          MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
            return;
        // No file is made at this point; the path is only handed to the editor as a new file.
        OpenEditor(path, controller ? TFileOrigin::Controller : TFileOrigin::PC, kFileEditNewFile);
    } catch (std::exception& error) {
        ShowV730Error(m_owner, error);
    }
}

void TFileManagerOperations::OpenFile(const QString& folder, const QString& name, bool controller)
{
    if (!controller) {
        OpenEditor(SafeJoinName(folder, name), TFileOrigin::PC, 0);
        return;
    }
    const QString path = controllerFolder(folder) + name;
    // The check is made with the name attached: "/usr/moravel/store/a.txt" opens read-only,
    // "/usr/moravel/a.txt" for editing.
    OpenEditor(path, TFileOrigin::Controller, IsStorePath(path) ? kFileEditReadOnly : 0);
}

// Takes the transfer list as it stands, without dropping folder entries. All paths are checked
// before the first write, so one bad name stops the batch with nothing sent.
void TFileManagerOperations::Execute(const QString& folder)
{
    const int count = m_transfer.GetCount();
    if (count == 0)
        return;
    const QString normalized = controllerFolder(folder);
    const QString context = QStringLiteral("Не удалось выполнить запуск просесса");
    try {
        Q_ASSERT(CurrentConfig);
        const QString command = CurrentConfig->GetInfo()->GetCommand();
        // A line break inside a name would start a command of its own.
        for (const QString& part : {command, normalized}) {
            if (hasControlCharacter(part))
                throw EVX730Excetion(QStringLiteral("Недопустимый путь к файлу: \"%1\"").arg(part));
        }
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            const QString name = m_transfer.GetItem(i)->Name;
            if (hasControlCharacter(name))
                throw EVX730Excetion(QStringLiteral("Недопустимое имя файла: \"%1\"").arg(name));
            paths << normalized + name;
        }
        // Shows a write that answered false and tells the caller to stop; exceptions go to the
        // outer catch instead.
        const auto write = [&](const QString& path, const QString& text) {
            if (CurrentConfig->WriteRemoteFile(path, text))
                return true;
            failed(nullptr, context, MB_OK);
            return false;
        };
        const QString first = paths.first();
        // Only a path that needs no quoting goes straight into the console file. A single "/a/my
        // prog" takes the script way below, where it stands as '/a/my prog'.
        if (count == 1 && ShellWord(first) == first) {
            if (!write(command + kConsoleFile, QStringLiteral("ShellExecute ") + first + QStringLiteral("\r\nEND;")))
                return;
        } else {
            QString script;
            // The "&" puts each program into the background, so that the next one starts without
            // waiting for it to end.
            for (const QString& path : paths)
                script += ShellWord(path) + QStringLiteral(" &\n");
            // The script goes first because the console file names it. If writing the script
            // fails, the second write is skipped and no command points to a script that was not
            // stored.
            if (!write(command + kExecuteScript, script) ||
                !write(command + kConsoleFile,
                       QStringLiteral("ShellExecute ") + command + kExecuteScript + QStringLiteral("\r\nEND;")))
                return;
        }
        const QString done = count == 1
                                 ? QStringLiteral("Команда на запуск процесса \"%1\" отправлена на контроллер.")
                                       .arg(m_transfer.GetItem(0)->Name)
                                 : QStringLiteral("Команда на запуск %1 процессов отправлена на контроллер.").arg(count);
        ask(done, MB_OK | MB_ICONINFORMATION);
    } catch (std::exception& error) {
        ShowV730Error(m_owner, error, context);
    }
}

// A step that answers false and one that raises are treated alike. With three files where the
// second fails, No gives 2 in the end, while Cancel stops at once and gives 1.
int TFileManagerOperations::forEachTransfer(const QString& failure, const QString& status,
                                            const std::function<bool(const QString&)>& step) const
{
    const int count = m_transfer.GetCount();
    int done = 0;
    for (int i = 0; i < count; ++i) {
        const QString name = m_transfer.GetItem(i)->Name;
        const QString context = retryText(failure + name);
        for (;;) {
            // The name is put in last, so that a "%1" within a file name is not taken for a place
            // to fill.
            showStatus(status.arg(i + 1).arg(count).arg(name));
            int answer = IDNO;
            try {
                if (step(name)) {
                    ++done;
                    break;
                }
                answer = failed(nullptr, context, MB_YESNOCANCEL);
            } catch (std::exception& error) {
                answer = failed(&error, context, MB_YESNOCANCEL);
            }
            if (answer == IDNO)
                break;
            // Whatever is neither No nor Yes ends the batch, and the files done so far still
            // count.
            if (answer != IDYES)
                return done;
        }
    }
    return done;
}
