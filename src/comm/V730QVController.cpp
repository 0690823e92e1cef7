/*
 * Carries out the controller operations over the QV link. Files, directories and plugins go
 * through m_master, while the clock, the time correction, the TS state and the authorisation go
 * through m_modbus, on which m_master is itself built. Reading and writing the whole configuration
 * are sequences of single transfers: the descriptor primary.ini comes first, is parsed, and then
 * names the folders to copy. Results travel as codes, with the first failure ending a sequence,
 * and most outcomes are logged through completed.
 */
#include "V730QVController.h"

#include "ControllerConfigReader.h"
#include "ControllerConfigRecords.h"
#include "ControllerConfigWriter.h"
#include "ControllerFileTree.h"
#include "FSFileList.h"
#include "Globalv.h"
#include "LinkFactory.h"
#include "SafePath.h"
#include "V730Global.h"
#include "uFormatter.h"
#include "uSource.h"
#include "uWriter.h"

#include <QScopeGuard>
#include <QStringList>

#include <functional>

namespace {

constexpr quint8 kLogThreshold = 9;

// The three endings agree with the gender of the Russian noun that starts the record, and carry
// spaces on both sides for joining: "Удаление файла a" + " выполнено " + "удачно."
const QString kDone = QStringLiteral(" выполнен ");
const QString kDoneNeuter = QStringLiteral(" выполнено ");
const QString kDoneFeminine = QStringLiteral(" выполнена ");

// The default mirror beside the executable, where the descriptor and the
// archives land whatever folder the main window mirrors into.
QString defaultMirror()
{
    return ExeFolder() + QStringLiteral("V730/");
}

// Runs the step on each configuration folder the descriptor named, the log
// folder excepted; the first failing step's code ends it.
int forEachConfigFolder(const std::function<int(int folderCode)>& step)
{
    // The loop walks a list of its own, so a step that causes the global codes to be filled again
    // does not disturb it.
    const QList<int> folders = ConfigFolderCodes;
    for (const int folderCode : folders) {
        if (folderCode == kFolderLog)
            continue;
        // Relies on ProtocolResult::Ok being zero, as do the similar tests below.
        if (const int code = step(folderCode))
            return code;
    }
    return ProtocolResult::Ok;
}

} // namespace

const QString TV730QVController::kDescriptorPath = QStringLiteral("/usr/moravel/primary.ini");
const QString TV730QVController::kConsoleFileName = QStringLiteral("console_file.txt");

// Members are initialised in the order the class declares them, not in the order written here. The
// formatter, the writer, the log and m_master must therefore be declared in that sequence, since
// each is given the one before it.
TV730QVController::TV730QVController()
    : m_logFormatter(std::make_unique<Formatter>()),
      m_logWriter(std::make_unique<Writer>(QStringLiteral("QV.log"), *m_logFormatter)),
      m_log(std::make_unique<Source>(QStringLiteral("V730.QV"), m_logWriter.get())),
      m_master(m_modbus, m_log.get())
{
    m_log->SetLevel(kLogThreshold);
    m_log->Info(QStringLiteral("Старт работы логгера."));
}

TV730QVController::~TV730QVController()
{
    // The body runs before the members are destroyed, so the log and its writer still exist for
    // this last record.
    m_log->Info(QStringLiteral("Заврешение работы логгера."));
}

// Logs the outcome and gives the code back unchanged, so a caller can wrap its return value in it.
// Each code other than Ok is logged as a failure.
int TV730QVController::completed(const QString& start, const QString& verb, int code)
{
    m_log->Info(start + verb + (code == ProtocolResult::Ok ? QStringLiteral("удачно.") : QStringLiteral("неудачно.")));
    return code;
}

// Sets both counts from the main window's settings, or from the defaults of TQVMasterSettings when
// there is no main window. It also takes up settings changed since the last call.
void TV730QVController::reloadRetryCounts()
{
    const TQVMasterSettings settings = MainFormProtocol ? MainFormProtocol->GetQVMasterSettings() : TQVMasterSettings{};
    m_master.SetRetryCounts(settings.CmdRetry, settings.FrameRetry);
}

int TV730QVController::upload(const QString& remotePath, const QString& localPath)
{
    // Runs when the function is left, by an exception too, so counts lowered for a single upload
    // do not carry over to the next transfer.
    const auto reload = qScopeGuard([this] { reloadRetryCounts(); });
    // SendFile takes the remote path first, but RetrieveFile takes the local path first. Both are
    // strings, so swapped arguments would still compile.
    return m_master.SendFile(remotePath, localPath);
}

int TV730QVController::ChangeAuthParams(const QString& name, const QString& password, const QString& newName,
                                        const QString& newPassword)
{
    return m_modbus.ChangeAuthParams(name, password, newName, newPassword);
}

int TV730QVController::GetFile(const QString& localFolder, const QString& remoteFolder, const QString& fileName,
                               bool)
{
    const QString start = QStringLiteral("Запрос файла ") + fileName;
    m_log->Info(start + QLatin1Char('.'));
    const QString local = SafeJoinName(localFolder, fileName);
    // The name is appended without a separator, so remoteFolder must end with a slash: "/a/" and
    // "b.ini" give "/a/b.ini".
    return completed(start, kDone, m_master.RetrieveFile(local, remoteFolder + fileName));
}

int TV730QVController::SendFile(const QString& localFolder, const QString& remoteFolder, const QString& fileName,
                                bool)
{
    const bool console = fileName == kConsoleFileName;
    const QString start = QStringLiteral("Запись файла ") + fileName;
    m_log->Info(start + QLatin1Char('.'));
    // Joined before the retry counts are lowered: an exception for a bad name would otherwise
    // leave them at 1, because only upload puts them back.
    const QString local = SafeJoinName(localFolder, fileName);
    // The commands of a console file are carried out at most once.
    if (console)
        m_master.SetRetryCounts(1, 1);
    // The log receives the true outcome, even for a console file whose failure is hidden from the
    // caller below.
    const int code = completed(start, kDone, upload(remoteFolder + fileName, local));
    // The controller may drop the connection while it obeys the commands, so
    // a failed console upload is no failure.
    return console ? ProtocolResult::Ok : code;
}

int TV730QVController::CreateDir(const QString& remoteFolder, bool)
{
    const QString start = QStringLiteral("Создание директории ") + remoteFolder;
    m_log->Info(start + QLatin1Char('.'));
    return completed(start, kDoneNeuter, m_master.MakeDir(remoteFolder));
}

int TV730QVController::DeleteFile(const QString& remotePath, bool)
{
    const QString start = QStringLiteral("Удаление файла ") + remotePath;
    m_log->Info(start + QLatin1Char('.'));
    return completed(start, kDoneNeuter, m_master.DeleteFile(remotePath));
}

int TV730QVController::GetFileList(const QString& remoteFolder, TFileList& list, bool)
{
    return m_master.GetDirList(remoteFolder, list, false);
}

int TV730QVController::CallPlugin(const QString& request, QString& answer, int pluginNumber, bool)
{
    int code = 0;
    {
        // The inner block ends the guard's life before the outcome is logged, so the retry counts
        // are already reloaded by then.
        const auto reload = qScopeGuard([this] { reloadRetryCounts(); });
        code = m_master.CallPlugin(request, answer, pluginNumber);
    }
    return completed(QStringLiteral("Вызов плагина "), kDone, code);
}

// Only brings the file. Both configuration sequences call ReadPrimaryIni after it, while
// ReadControllerSettings stops at the download.
int TV730QVController::fetchDescriptor()
{
    return m_master.RetrieveFile(defaultMirror() + QStringLiteral("primary.ini"), kDescriptorPath);
}

int TV730QVController::ReadControllerSettings()
{
    const QString start = QStringLiteral("Запрос файла primary.ini");
    m_log->Info(start + QLatin1Char('.'));
    return completed(start, kDone, fetchDescriptor());
}

int TV730QVController::GetArchive(const QString& archiveFileName)
{
    m_log->Info(QStringLiteral("Запрос файла архива  ") + archiveFileName + QLatin1Char('.'));
    const QString local = SafeJoinName(defaultMirror() + QStringLiteral("data/"), archiveFileName);
    // Primary.Storage must have been filled beforehand, since this method does not read the
    // descriptor. Unlike the folder in GetFile it gets its slash here: "/st" and "a.dat" give
    // "/st/a.dat".
    const QString remote = Primary.Storage + QLatin1Char('/') + archiveFileName;
    return completed(QStringLiteral("Запрос файла ") + archiveFileName, kDone, m_master.RetrieveFile(local, remote));
}

int TV730QVController::GetDateTime(TDateTime& dateTime)
{
    const QString start = QStringLiteral("Запрос даты и времени");
    m_log->Info(start + QLatin1Char('.'));
    return completed(start, kDone, m_modbus.ReadClock(dateTime));
}

int TV730QVController::SetDateTime(bool checked, TDateTime dateTime)
{
    const QString start = QStringLiteral("Запрос на запись даты и времени");
    m_log->Info(start + QLatin1Char('.'));
    return completed(start, kDone, m_modbus.WriteClock(checked, dateTime));
}

// Lists the remote folder and fetches its entries one by one. An empty folder counts as success;
// after a failure the files already fetched stay in the local folder.
int TV730QVController::readFolder(int folderCode)
{
    const QString remote = GetRemoteControllerPath(folderCode);
    const QString local = GetLocalControllerPath(folderCode);
    TFileList list(true);
    if (const int code = m_master.GetDirList(remote, list, true))
        return code;
    for (int i = 0; i < list.GetCount(); ++i) {
        const QString& name = list.GetItem(i)->Name;
        // The names come from the controller: one that is not a plain entry
        // of the folder ends the reading with the join's exception.
        if (const int code = m_master.RetrieveFile(SafeJoinName(local, name), remote + name))
            return code;
    }
    return ProtocolResult::Ok;
}

int TV730QVController::readConfiguration()
{
    if (const int code = fetchDescriptor())
        return code;
    // Without the descriptor's folders every path below would be wrong.
    if (const int code = ReadPrimaryIni())
        return code;
    if (const int code = forEachConfigFolder([this](int folderCode) { return readFolder(folderCode); }))
        return code;
    // Reached only when each folder has been copied in full, so a broken transfer does not get as
    // far as loading the configuration.
    return ReadControllerConfiguration();
}

int TV730QVController::ReadConfiguration()
{
    const QString start = QStringLiteral("Чтение конфигурации");
    m_log->Info(QStringLiteral("Запрос на чтение конфигурации."));
    try {
        return completed(start, kDoneNeuter, readConfiguration());
    } catch (...) {
        // ReadError serves only to log the failure; the caller receives the original exception and
        // not this code.
        completed(start, kDoneNeuter, ProtocolResult::ReadError);
        throw;
    }
}

int TV730QVController::sendFolder(int folderCode)
{
    const QString remote = GetRemoteControllerPath(folderCode);
    const QString local = GetLocalControllerPath(folderCode);
    QStringList names;
    // Only names matching *.ini are sent, and nothing here deletes files on the controller that
    // have no local counterpart.
    ListFolderFiles(local, QStringLiteral("*.ini"), names);
    for (const QString& name : std::as_const(names)) {
        if (const int code = upload(remote + name, SafeJoinName(local, name)))
            return code;
    }
    return ProtocolResult::Ok;
}

// The local files are written first, so a failure there ends the operation before any folder is
// uploaded. The descriptor is then fetched again, so that the upload paths follow the folders of
// the controller now connected. If an upload fails midway, the files already sent stay on the
// controller.
int TV730QVController::writeConfiguration()
{
    if (const int code = WriteControllerConfiguration())
        return code;
    m_log->Info(QStringLiteral("Запись конфигурации контроллера."));
    if (const int code = fetchDescriptor())
        return code;
    if (const int code = ReadPrimaryIni())
        return code;
    return forEachConfigFolder([this](int folderCode) { return sendFolder(folderCode); });
}

int TV730QVController::WriteConfiguration()
{
    const QString start = QStringLiteral("Запись конфигурации");
    try {
        // Works as in ReadConfiguration: codes and exceptions are both logged, and exceptions pass
        // on unchanged.
        return completed(start, kDoneFeminine, writeConfiguration());
    } catch (...) {
        completed(start, kDoneFeminine, ProtocolResult::WriteError);
        throw;
    }
}

int TV730QVController::GetTimeCorrection(qint32& delta)
{
    m_log->Info(QStringLiteral("Запрос дельты коррекции времени."));
    return completed(QStringLiteral("Запрос дельты коррекции"), kDone, m_modbus.ReadTimeCorrection(delta));
}

int TV730QVController::SetTimeCorrection(qint32 delta)
{
    return m_modbus.WriteTimeCorrection(delta);
}

int TV730QVController::GetTSState(TV730TSState& state)
{
    m_log->Info(QStringLiteral("Запрос текущего состояния ТС."));
    return m_modbus.ReadTSState(state);
}

int TV730QVController::Tunnel(TV730IniFile& attributes)
{
    // The answer comes back in the same attributes object, where the facade looks for its result
    // after the call.
    return m_tunnel.Tunnel(attributes);
}

void RegisterQVControllerLink(TLinkFactory& factory)
{
    // The maker ignores the choice and builds a new object at each call, so links share neither
    // retry counts nor log objects. It captures nothing, so the factory may keep it after this
    // function returns.
    const TLinkMaker make = [](const TLinkChoice&) { return std::make_shared<TV730QVController>(); };
    // These access protocols lead to the same kind of link. The registration must be done before
    // SelectLink asks the factory for one of them.
    for (const quint8 accessProtocol : {quint8(0), quint8(1), quint8(3)})
        factory.RegisterProtocolLink(accessProtocol, make);
}
