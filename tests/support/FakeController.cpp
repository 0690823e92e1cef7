/*
 * Plays the controller's operations on a temporary folder and on values held in memory. Each
 * operation first passes through begin, which counts the call, notes the progress text and uses up
 * one queued failure; only when it returns true does the operation touch files or state. File
 * operations turn controller paths into local ones through LocalPath, so tests can prepare and
 * inspect the same files with PutFile and FileBytes. Failures queued for one operation do not
 * affect the others.
 */
#include "FakeController.h"

#include "FSFileList.h"
#include "FileUtils.h"
#include "SafePath.h"
#include "V730Exception.h"
#include "V730IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The texts with which the facade's result table and the QV binding report
// these failures.
QString missingFileText()
{
    return QStringLiteral("Файл не найден.");
}
QString copyErrorText()
{
    return QStringLiteral("Ошибка при копировании файла");
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EVX730Excetion(copyErrorText());
    return file.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A write that takes fewer bytes than given counts as a failure too, and Truncate keeps no
    // rest of a longer old file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw EVX730Excetion(copyErrorText());
}

} // namespace

FakeController::FakeController()
{
    Q_ASSERT(m_dir.isValid());
}

QString FakeController::Root() const
{
    return m_dir.path() + u'/';
}

QString FakeController::LocalPath(const QString& controllerPath) const
{
    if (!controllerPath.startsWith(u'/'))
        throw EVX730Excetion(QStringLiteral("Недопустимый путь к файлу: \"%1\"").arg(controllerPath));
    QString relative = controllerPath.mid(1);
    // "/usr/moravel/" becomes "usr/moravel" here. For "/" nothing is left after the first
    // character, and the root is returned without a join.
    if (relative.endsWith(u'/'))
        relative.chop(1);
    if (relative.isEmpty())
        return m_dir.path();
    return SafeJoinPath(m_dir.path(), relative);
}

void FakeController::PutFile(const QString& controllerPath, const QByteArray& bytes)
{
    writeAll(LocalPath(controllerPath), bytes);
}

void FakeController::MakeFolder(const QString& controllerPath)
{
    QDir().mkpath(LocalPath(controllerPath));
}

bool FakeController::Exists(const QString& controllerPath) const
{
    return QFileInfo::exists(LocalPath(controllerPath));
}

QByteArray FakeController::FileBytes(const QString& controllerPath) const
{
    QFile file(LocalPath(controllerPath));
    // A file that exists but cannot be opened also gives an empty array, just like an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int FakeController::CallCount(Op op) const
{
    // Looked up with find because the method is const and operator[] would insert an entry for an
    // operation not yet called.
    const auto found = m_calls.find(op);
    return found == m_calls.end() ? 0 : found->second;
}

// Refusals and exceptions share one queue per operation and are used in the order they were added:
// RefuseNext(op, 2) followed by FailNext(op, e) refuses two calls and raises on the third.
void FakeController::RefuseNext(Op op, int calls)
{
    for (int i = 0; i < calls; ++i)
        m_failures[op].push_back({});
}

bool FakeController::begin(Op op, const QString& progressText, bool quiet)
{
    // Counted and recorded before the failure is looked at, so a failing call leaves the same
    // traces as a successful one.
    ++m_calls[op];
    if (!quiet && !progressText.isEmpty())
        m_progressTexts.append(progressText);
    std::deque<std::function<void()>>& pending = m_failures[op];
    if (pending.empty())
        return true;
    // The entry is taken out of the queue before it is called. The call throws, so a pop placed
    // after it would never run and the same failure would hit every later call.
    const std::function<void()> failure = std::move(pending.front());
    pending.pop_front();
    if (failure)
        failure();
    return false;
}

// The local path of an existing controller file; a folder or nothing raises
// as the controller reports a missing file.
QString FakeController::existingFile(const QString& controllerPath) const
{
    const QString path = LocalPath(controllerPath);
    if (!QFileInfo(path).isFile())
        throw EVX730FileNotExistsExcetion(missingFileText());
    return path;
}

// The folder and the name are joined as plain text, so remoteFolder must end in "/": "/usr/" and
// "a.ini" give "/usr/a.ini", while "/usr" would give "/usra.ini". SendFile builds its path the
// same way.
bool FakeController::GetFile(const QString& localFolder, const QString& remoteFolder, const QString& fileName,
                             bool quiet)
{
    if (!begin(Op::GetFile, QStringLiteral("Чтение данных."), quiet))
        return false;
    CreateFolderPath(localFolder);
    // Copied by the system, as a transfer streams a file: a large report
    // goes through no buffer the size of the file.
    const QString source = existingFile(remoteFolder + fileName);
    const QString target = SafeJoinName(localFolder, fileName);
    // QFile::copy does not overwrite an existing file, so an older copy has to be removed first.
    if ((QFile::exists(target) && !QFile::remove(target)) || !QFile::copy(source, target))
        throw EVX730Excetion(copyErrorText());
    return true;
}

bool FakeController::SendFile(const QString& localFolder, const QString& remoteFolder, const QString& fileName,
                              bool quiet)
{
    if (!begin(Op::SendFile, QStringLiteral("Запись данных."), quiet))
        return false;
    // The local file is read before the controller side is opened, so an unreadable source leaves
    // the existing controller file as it was.
    const QByteArray bytes = readAll(SafeJoinName(localFolder, fileName));
    writeAll(LocalPath(remoteFolder + fileName), bytes);
    // Runs once the file is written and closed, so the callback can read it back or put an answer
    // file beside it. A refused or failed send does not reach it.
    if (AfterSend)
        AfterSend(remoteFolder + fileName);
    return true;
}

bool FakeController::CreateDir(const QString& remoteFolder, bool quiet)
{
    if (!begin(Op::CreateDir, QStringLiteral("Создание директории"), quiet))
        return false;
    MakeFolder(remoteFolder);
    return true;
}

bool FakeController::DeleteFile(const QString& remotePath, bool quiet)
{
    if (!begin(Op::DeleteFile, QStringLiteral("Удаление файла данных."), quiet))
        return false;
    // A missing file raises from existingFile, while false means either a refusal or a file that
    // could not be removed.
    return QFile::remove(existingFile(remotePath));
}

bool FakeController::GetFileList(const QString& remoteFolder, TFileList& list, bool quiet)
{
    if (!begin(Op::GetFileList, QStringLiteral("Чтение списка файлов"), quiet))
        return false;
    const QString folder = LocalPath(remoteFolder);
    if (!QFileInfo(folder).isDir())
        throw EVX730FileNotExistsExcetion(missingFileText());
    // QDir leaves hidden and system entries out unless asked for them.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        auto* info = new TFileInfo;
        info->Name = entry.fileName();
        // Folders are listed with size 0, since the size the local system gives for a folder
        // depends on its file system.
        info->Size = entry.isDir() ? 0 : entry.size();
        info->Attributes = entry.isDir() ? kFileAttributeDirectory : 0;
        info->AttrText = FileAttributesToText(info->Attributes);
        info->LastWriteTime = TDateTime::FromQDateTime(entry.lastModified());
        list.Add(info);
    }
    return true;
}

bool FakeController::CallPlugin(const QString& request, QString& answer, int pluginNumber)
{
    const QString progress = pluginNumber == 0   ? QStringLiteral("Выборка данных")
                             : pluginNumber == 1 ? QStringLiteral("Запись сигналов управления")
                                                 : QStringLiteral("Получение данных");
    if (!begin(Op::CallPlugin, progress))
        return false;
    // Without a handler the caller's old answer is overwritten with an empty one; on a refusal it
    // stays untouched.
    answer = m_pluginHandler ? m_pluginHandler(request, pluginNumber) : QString();
    return true;
}

int FakeController::ChangeAuthParams(const QString& name, const QString& password, const QString& newName,
                                     const QString& newPassword)
{
    if (!begin(Op::ChangeAuthParams, QStringLiteral("Смена параметров авторизации.")))
        return kRefusedCode;
    // Both name and password must match, in that order. A refusal is applied earlier, so it gives
    // kRefusedCode even for a wrong login.
    if (m_login != QStringList {name, password})
        throw EVX730AuthExcetion(
            QStringLiteral("Ошибка авторизации.\r\nНе верно заданы имя оператора и (или) пароль."));
    // The next change must give this new pair as the current login.
    m_login = {newName, newPassword};
    return ProtocolResult::Ok;
}

bool FakeController::ReadControllerSettings()
{
    return begin(Op::ReadControllerSettings, QStringLiteral("Чтение настроек контроллера."));
}

bool FakeController::GetArchive(const QString& archiveFileName)
{
    if (!begin(Op::GetArchive, QStringLiteral("Чтение данных.")))
        return false;
    // Only accepted requests get here; refused ones show up in CallCount alone.
    m_archives.append(archiveFileName);
    return true;
}

bool FakeController::ReadConfiguration()
{
    return begin(Op::ReadConfiguration, QStringLiteral("Чтение конфигурации контроллера."));
}

bool FakeController::WriteConfiguration()
{
    return begin(Op::WriteConfiguration, QStringLiteral("Запись конфигурации контроллера."));
}

int FakeController::GetDateTime(TDateTime& dateTime)
{
    if (!begin(Op::GetDateTime, QStringLiteral("Чтение даты и времени.")))
        return kRefusedCode;
    // The clock stands still between calls: it gives the value last set by SetClock or
    // SetDateTime.
    dateTime = m_clock;
    return ProtocolResult::Ok;
}

int FakeController::SetDateTime(bool checked, TDateTime dateTime)
{
    if (!begin(Op::SetDateTime, QStringLiteral("Запись даты и времени.")))
        return kRefusedCode;
    m_clock = dateTime;
    // The choice is only kept for the test to read; the clock is set the same way for either
    // value.
    m_lastClockWriteChecked = checked;
    return ProtocolResult::Ok;
}

int FakeController::GetTimeCorrection(qint32& delta)
{
    if (!begin(Op::GetTimeCorrection, QStringLiteral("Чтение дельты коррекции времени.")))
        return kRefusedCode;
    delta = m_timeCorrection;
    return ProtocolResult::Ok;
}

int FakeController::SetTimeCorrection(qint32 delta)
{
    if (!begin(Op::SetTimeCorrection, QStringLiteral("Запись дельты коррекции времени.")))
        return kRefusedCode;
    m_timeCorrection = delta;
    return ProtocolResult::Ok;
}

int FakeController::GetTSState(TV730TSState& state)
{
    if (!begin(Op::GetTSState, QStringLiteral("Чтение текущего состояния ТС.")))
        return kRefusedCode;
    state = m_tsState;
    return ProtocolResult::Ok;
}

int FakeController::Tunnel(TV730IniFile& attributes)
{
    if (!begin(Op::Tunnel, {}))
        return kRefusedCode;
    // Kept as text, so later changes to the caller's attributes do not alter the record.
    m_tunnelRequests.append(attributes.GetText());
    return ProtocolResult::Ok;
}

int FakeController::Commit()
{
    if (!begin(Op::Commit, {}))
        return kRefusedCode;
    // The set result holds for every later commit until it is changed; a queued refusal goes
    // before it and gives kRefusedCode.
    return m_commitResult;
}
