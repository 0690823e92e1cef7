/*
 * Serves the controller access interface by copying files over one shared FTP client, so reading
 * the clock or writing the configuration becomes a transfer between a local mirror folder and a
 * controller folder. Operations that need the controller's descriptor run inside closed, which
 * calls watched, which runs the operation's lambda; PrepareConnection must succeed there before
 * further files move through Transfer. GetFile and SendFile use watched alone and need just a
 * connection. Results are ProtocolResult codes with Ok as zero, while some file failures leave as
 * exceptions. The free functions at the end connect and disconnect the same kind of client without
 * a link object.
 */
#include "FTPLink.h"

#include "ControllerConfigReader.h"
#include "ControllerConfigRecords.h"
#include "ControllerConfigWriter.h"
#include "ControllerFileTree.h"
#include "FileUtils.h"
#include "FtpClient.h"
#include "FtpNames.h"
#include "Globalv.h"
#include "LinkFactory.h"
#include "SafePath.h"
#include "TagsXmlFile.h"
#include "V730Exception.h"
#include "V730Global.h"
#include "uFormatter.h"
#include "uSource.h"
#include "uWriter.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

TFtpClient* ProgramFtpClient = nullptr;

namespace {

constexpr quint8 kLogThreshold = 9;

// Keeps its trailing slash because Transfer forms the paths in its log messages by plain
// concatenation of folder and name.
const QString kDescriptorFolder = QStringLiteral("/usr/moravel/");
const QString kDescriptorName = QStringLiteral("primary.ini");
const QString kTagsName = QStringLiteral("tags.xml");
// SetDateTime uploads this name from the local kFolderCurTag folder right after
// WriteSetDateTimeFile, so the two have to agree on it.
const QString kSetClockName = QStringLiteral("SrvTsDateTime.txt");
const QString kListingName = QStringLiteral("FileList.txt");

// The descriptor and the archives land in the program folder's V730, whatever
// folder the main window mirrors into.
QString defaultMirror()
{
    // The trailing slash is needed: GetArchive appends "data/" directly to this path.
    return ExeFolder() + QStringLiteral("V730/");
}

// Gives exactly one separator before an appended name: "/a" and "/a/" both become "/a/", and an
// empty folder becomes "/".
QString withSlash(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// A line of the main window's log: the time, then the text as it stands.
void addMainLogLine(const QString& text)
{
    if (MainFormUI)
        MainFormUI->AddLogLine(DateTimeToShortText(TDateTime::Now()) + text);
}

QString messageOf(const std::exception& e)
{
    // The program's own exceptions carry a QString, which is taken as it is; what() of other
    // exceptions is bytes and has to be decoded from the local encoding.
    if (const auto* own = dynamic_cast<const EVX730Excetion*>(&e))
        return own->Message();
    return QString::fromLocal8Bit(e.what());
}

// The server is asked once more unless it refused the login: a second
// attempt with the same password would only be refused again.
bool connectWithRetry(TFtpClient& client, const TFTPConnection& connection)
{
    if (client.Connect(connection))
        return true;
    // LoginRefused is asked after the failed attempt and describes that attempt, so at most two
    // connections are tried.
    return !client.LoginRefused() && client.Connect(connection);
}

TFTPConnection currentConnection()
{
    // Asked for at each call rather than stored in the link; without a protocol form the result is
    // a default record.
    return MainFormProtocol ? MainFormProtocol->GetFTPConnection() : TFTPConnection{};
}

} // namespace

// The callback captures this, so the watch must stay in place until its destructor removes the
// callback. Watches on one client must not be nested: the inner destructor clears the check and
// does not restore the outer one.
TFtpAbortWatch::TFtpAbortWatch(TFtpClient& client) : m_client(client)
{
    m_client.SetAbortCheck([this] { return check(); });
}

TFtpAbortWatch::~TFtpAbortWatch()
{
    m_client.SetAbortCheck({});
}

bool TFtpAbortWatch::check()
{
    // A seen abort is sticky, so CheckAbort is not asked again and every later call answers true.
    // Without a main window there is nobody to ask and the answer stays false.
    if (m_seen || MainFormUI == nullptr)
        return m_seen;
    try {
        m_seen = MainFormUI->CheckAbort();
    } catch (...) {
        // The abort exception, or any other: either way the wait must end
        // here rather than unwind through libcurl.
        m_seen = true;
    }
    return m_seen;
}

// The writer refers to the formatter and the log to the writer. The header declares them in that
// same order, which builds each before its user and destroys them in reverse; reordering the
// members would break this.
TFTPLink::TFTPLink(TFtpClient& client)
    : m_client(client),
      m_logFormatter(std::make_unique<Formatter>()),
      m_logWriter(std::make_unique<Writer>(QStringLiteral("FTP.log"), *m_logFormatter)),
      m_log(std::make_unique<Source>(QStringLiteral("V730.FTP"), m_logWriter.get()))
{
    m_log->SetLevel(kLogThreshold);
}

// Defined here because the header only forward-declares Formatter, Writer and Source, and
// unique_ptr needs the complete types to delete them. The shared client is left connected.
TFTPLink::~TFTPLink() = default;

int TFTPLink::watched(const std::function<int()>& operation)
{
    const TFtpAbortWatch watch(m_client);
    const int code = operation();
    // A seen abort outranks the operation's own code, even Ok. If the operation raises, this line
    // is skipped, and the watch's destructor still takes the callback off the client.
    return watch.Seen() ? ProtocolResult::UserAbort : code;
}

int TFTPLink::closed(const std::function<int()>& operation)
{
    // A connection that did not serve the operation is not kept, whether the
    // operation failed or raised.
    bool served = false;
    // Runs on every way out, including an exception from either CheckAbort call below, since
    // served becomes true only at the end.
    const auto closeUnlessServed = qScopeGuard([&] {
        if (!served)
            Disconnect();
    });
    int code = ProtocolResult::LinkError;
    try {
        code = watched(operation);
    } catch (...) {
        // The abort check runs even so; its own exception replaces this one.
        if (MainFormUI)
            MainFormUI->CheckAbort();
        throw;
    }
    // The watch notices an abort only while the client is waiting. This second check catches one
    // requested during local work such as parsing a fetched file, and if it raises, the connection
    // is closed as well.
    if (MainFormUI && MainFormUI->CheckAbort())
        code = ProtocolResult::UserAbort;
    // Any code but Ok costs the connection: a GetDateTime that fetched tags.xml but found no time
    // in it returns ReadError and disconnects too.
    served = code == ProtocolResult::Ok;
    return code;
}

bool TFTPLink::Connect()
{
    if (m_client.Connected())
        return true;
    const TFTPConnection connection = currentConnection();
    try {
        m_log->Info(QStringLiteral("Соединение с узлом ") + connection.Host);
        addMainLogLine(QStringLiteral(" Соединение с узлом ") + connection.Host);
        if (!connectWithRetry(m_client, connection)) {
            m_log->Info(QStringLiteral("Невозможно соединиться с ") + connection.Host);
            addMainLogLine(QStringLiteral(" Невозможно соединиться с ") + connection.Host);
            addMainLogLine(QStringLiteral(" Сообщение FTP сервера: ") + m_client.LastError());
            Disconnect();
        }
    } catch (const std::exception&) {
        // Counts as a failed connection.
    }
    // The client's state decides, not the path taken above, so a swallowed exception still gives a
    // true answer.
    return m_client.Connected();
}

void TFTPLink::Disconnect()
{
    if (!m_client.Connected())
        return;
    const QString host = currentConnection().Host;
    try {
        m_client.Disconnect();
        m_log->Info(QStringLiteral("Успешно отключен узел ") + host);
        addMainLogLine(QStringLiteral("Успешно отключен узел ") + host);
    } catch (const std::exception&) {
        // Nothing is left to do with a connection that cannot even quit.
    }
}

int TFTPLink::EnsureConnected()
{
    // Callers test the result as if (const int code = ...), which depends on Ok being 0 and every
    // failure being nonzero.
    if (Connect())
        return ProtocolResult::Ok;
    if (m_client.LoginRefused()) {
        m_log->Info(QStringLiteral("Ошибка аутентификации."));
        return ProtocolResult::AuthError;
    }
    return ProtocolResult::LinkError;
}

int TFTPLink::PrepareConnection()
{
    int code = ProtocolResult::Ok;
    try {
        code = EnsureConnected();
        if (code != ProtocolResult::Ok)
            return code;
        // The descriptor is fetched anew at each preparation, so ReadPrimaryIni below works on the
        // controller's present file and not on a leftover copy.
        if (!Transfer(defaultMirror(), kDescriptorFolder, false, kDescriptorName)) {
            code = ProtocolResult::CopyError;
            return code;
        }
        code = ReadPrimaryIni();
    } catch (const std::exception&) {
        // A call that raises never assigns its result, so code is still Ok at this point. Without
        // the change to LinkError, a raise while joining the path or reading the descriptor would
        // pass for success.
        if (code == ProtocolResult::Ok)
            code = ProtocolResult::LinkError;
    }
    return code;
}

bool TFTPLink::Transfer(const QString& localFolder, const QString& hostFolder, bool upload, const QString& name)
{
    if (!m_client.Connected())
        return false;
    // Joined before anything else is touched: a name that is refused raises here, before a folder
    // is created or the server is asked.
    const QString local = SafeJoinName(localFolder, name);
    // Only a download needs the local folder made; an upload reads from one that should already
    // hold the file.
    if (!upload)
        QDir().mkpath(localFolder);
    const QString paths = hostFolder + name + QStringLiteral(" в ") + localFolder + name;
    m_log->Info(QStringLiteral("Смена базовой директории ") + hostFolder);
    // libcurl changes the folder as the first step of the transfer itself, so
    // a folder the server refused shows in the transfer's failure.
    const auto failed = [&](const QString& failure) {
        if (m_client.FolderRefused())
            m_log->Error(QStringLiteral("Ошибка смены базовой директории ") + hostFolder);
        else
            m_log->Error(failure + paths);
        return false;
    };
    if (upload) {
        m_log->Info(QStringLiteral("Запись файла из ") + paths);
        if (m_client.Upload(local, hostFolder, name) == TFtpClient::TOutcome::Done)
            return true;
        return failed(QStringLiteral("Ошибка записи файла из "));
    }
    m_log->Info(QStringLiteral("Копирование файла из ") + paths);
    if (m_client.Download(hostFolder, name, local) == TFtpClient::TOutcome::Done)
        return true;
    return failed(QStringLiteral("Ошибка копирования файла из "));
}

bool TFTPLink::ListToLocalFile(const QString& localFile, const QString& hostFolder)
{
    if (!m_client.Connected())
        return false;
    // The folder of the listing file is created first, and the server is not asked when that
    // fails.
    return QDir().mkpath(QFileInfo(localFile).path())
           && m_client.ListNames(hostFolder, localFile) == TFtpClient::TOutcome::Done;
}

int TFTPLink::FetchFolder(const QString& localFolder, const QString& hostFolder)
{
    // The listing is stored beside the files it names, in the mirror folder itself.
    const QString listing = SafeJoinName(localFolder, kListingName);
    if (!ListToLocalFile(listing, hostFolder))
        return ProtocolResult::FolderListFailed;
    // The whole listing is in memory before the first transfer, so a controller file that is also
    // called FileList.txt can overwrite the stored one without disturbing the loop.
    QString text;
    if (!QFile::exists(listing) || !LoadTextFromFile(listing, text))
        return ProtocolResult::CopyError;
    // Stops at the first failure: with three names and the second failing, the first file stays in
    // the mirror, the third is not tried and the result is CopyError.
    for (const QString& name : CutFileListNames(text)) {
        // The names come from the controller: one that is no plain entry of
        // the folder is not fetched, and the folder counts as failed.
        if (!IsSafeFileName(name) || !Transfer(localFolder, hostFolder, false, name))
            return ProtocolResult::CopyError;
    }
    return ProtocolResult::Ok;
}

int TFTPLink::FetchConfiguration()
{
    if (const int code = PrepareConnection())
        return code;
    int code = ProtocolResult::Ok;
    for (const int folderCode : QList<int>(ConfigFolderCodes)) {
        // A failing folder does not stop the loop, and a later success does not reset code. If the
        // first folder gives FolderListFailed, the second CopyError and the rest Ok, the result is
        // CopyError.
        if (const int folderResult = FetchFolder(GetLocalControllerPath(folderCode), GetRemoteControllerPath(folderCode)))
            code = folderResult;
    }
    if (code != ProtocolResult::Ok) {
        m_log->Error(QStringLiteral("Конфигурация считана с ошибками."));
        return code;
    }
    m_log->Info(QStringLiteral("Конфигурация считана успешно."));
    // Reached only when every folder arrived, so a partly refreshed mirror is not read as the
    // controller's configuration.
    return ReadControllerConfiguration();
}

int TFTPLink::UploadConfiguration()
{
    if (const int code = PrepareConnection())
        return code;
    // Every file is tried; the failures are told together, each with the
    // server's reason.
    QStringList failures;
    for (const int folderCode : QList<int>(ConfigFolderCodes)) {
        const QString localFolder = GetLocalControllerPath(folderCode);
        const QString remoteFolder = GetRemoteControllerPath(folderCode);
        QStringList names;
        // The filter keeps other files of the mirror, such as tags.xml and FileList.txt, from
        // being sent back to the controller.
        ListFolderFiles(localFolder, QStringLiteral("*.ini"), names);
        for (const QString& name : std::as_const(names)) {
            // The failure text is built at once because it takes the client's last error, which
            // the next transfer may replace. If the connection drops midway, the remaining
            // transfers return false immediately and are listed as well.
            if (!Transfer(localFolder, remoteFolder, true, name))
                failures << uploadFailure(remoteFolder, name);
        }
    }
    // The raise passes through closed, which runs the abort check, disconnects and lets the
    // exception go on to the caller.
    if (!failures.isEmpty())
        throw EVX730Excetion(failures.join(QStringLiteral("\r\n")));
    return ProtocolResult::Ok;
}

QString TFTPLink::uploadFailure(const QString& remoteFolder, const QString& name) const
{
    // Both values go into one arg call, which fills the places in a single pass, so a "%1" inside
    // a file name or server reply is not taken for a placeholder.
    return QStringLiteral("Ошибка записи файла %1: %2").arg(withSlash(remoteFolder) + name, m_client.LastError());
}

// The caller chooses the code for a failed fetch: GetDateTime passes ReadError, GetTimeCorrection
// and GetTSState pass CopyError. A failed preparation keeps its own code.
int TFTPLink::fetchTagsFile(int failure)
{
    if (const int code = PrepareConnection())
        return code;
    return Transfer(GetLocalControllerPath(kFolderCurTag), GetRemoteControllerPath(kFolderCurTag), false, kTagsName)
               ? ProtocolResult::Ok
               : failure;
}

int TFTPLink::ChangeAuthParams(const QString&, const QString&, const QString&, const QString&)
{
    return ProtocolResult::NotSupported;
}

int TFTPLink::GetFile(const QString& localFolder, const QString& remoteFolder, const QString& fileName, bool)
{
    // Runs under watched, not closed: a failed or missing file leaves the connection open for the
    // next one, and the descriptor is not fetched.
    return watched([&] {
        if (const int code = EnsureConnected())
            return code;
        if (Transfer(localFolder, remoteFolder, false, fileName))
            return ProtocolResult::Ok;
        // As over the other links: the model takes a file the controller
        // lacks for an empty one, any other failure for a failure.
        if (m_client.PathMissing())
            throw EVX730FileNotExistsExcetion(QStringLiteral("Файл не найден."));
        return ProtocolResult::ReadError;
    });
}

int TFTPLink::SendFile(const QString& localFolder, const QString& remoteFolder, const QString& fileName, bool)
{
    return watched([&] {
        if (const int code = EnsureConnected())
            return code;
        if (Transfer(localFolder, remoteFolder, true, fileName))
            return ProtocolResult::Ok;
        // A transfer the user stopped has dropped the connection; watched
        // makes that the abort's code.
        if (m_client.State() == TFtpClient::TState::NotConnected)
            return ProtocolResult::WriteError;
        // The file and the server's reason, not the bare code: a whole
        // configuration is many files.
        throw EVX730Excetion(uploadFailure(remoteFolder, fileName));
    });
}

int TFTPLink::CreateDir(const QString&, bool)
{
    return ProtocolResult::WriteError;
}

int TFTPLink::DeleteFile(const QString&, bool)
{
    return ProtocolResult::WriteError;
}

int TFTPLink::GetFileList(const QString&, TFileList&, bool)
{
    return ProtocolResult::Ok;
}

int TFTPLink::CallPlugin(const QString&, QString&, int, bool)
{
    return ProtocolResult::Ok;
}

int TFTPLink::ReadControllerSettings()
{
    // Preparing the connection is the whole operation, since it already fetches and reads the
    // descriptor.
    return closed([this] { return PrepareConnection(); });
}

int TFTPLink::GetArchive(const QString& archiveFileName)
{
    return closed([&] {
        if (const int code = PrepareConnection())
            return code;
        // Primary.Storage is used only after PrepareConnection has read the descriptor, so this
        // order has to stay. The archive lands in V730/data/ under its own name.
        return Transfer(defaultMirror() + QStringLiteral("data/"), withSlash(Primary.Storage), false, archiveFileName)
                   ? ProtocolResult::Ok
                   : ProtocolResult::CopyError;
    });
}

int TFTPLink::GetDateTime(TDateTime& dateTime)
{
    return closed([&] {
        if (const int code = fetchTagsFile(ProtocolResult::ReadError))
            return code;
        try {
            // When the conversion raises, the caller's dateTime keeps its old value; when the file
            // has no clock tag, it is overwritten with zero before ReadError is returned.
            dateTime = ReadControllerTime(GetLocalControllerPath(kFolderCurTag) + kTagsName);
        } catch (const EConvertError&) {
            // A clock value that is no date is as good as none.
            return ProtocolResult::ReadError;
        }
        // Without the clock's tag the file gives no time at all.
        return dateTime.Value() == 0 ? ProtocolResult::ReadError : ProtocolResult::Ok;
    });
}

int TFTPLink::SetDateTime(bool, TDateTime dateTime)
{
    return closed([&] {
        if (const int code = PrepareConnection())
            return code;
        // Written after the preparation, so a failed connection leaves no new file behind, and
        // before the upload that sends it. Ok then means the file was delivered, not that the
        // controller has already set its clock.
        WriteSetDateTimeFile(dateTime);
        return Transfer(GetLocalControllerPath(kFolderCurTag), GetRemoteControllerPath(kFolderCurTag), true,
                        kSetClockName)
                   ? ProtocolResult::Ok
                   : ProtocolResult::WriteError;
    });
}

int TFTPLink::ReadConfiguration()
{
    return closed([this] { return FetchConfiguration(); });
}

int TFTPLink::WriteConfiguration()
{
    m_log->Info(QStringLiteral("Запись конфигурации."));
    return closed([this] {
        // The local files are written first, and a failure there returns before any connection is
        // made, so an incomplete set is not uploaded.
        if (const int code = WriteControllerConfiguration())
            return code;
        return UploadConfiguration();
    });
}

int TFTPLink::GetTimeCorrection(qint32& delta)
{
    m_log->Info(QStringLiteral("Чтение дельты коррекции времени."));
    return closed([&] {
        if (const int code = fetchTagsFile(ProtocolResult::CopyError))
            return code;
        bool found = false;
        // delta is assigned before found is tested, so the caller's value changes even when the
        // result is ReadError.
        delta = ReadTimeCorrectionRemain(&found);
        return found ? ProtocolResult::Ok : ProtocolResult::ReadError;
    });
}

int TFTPLink::SetTimeCorrection(qint32)
{
    return ProtocolResult::NotSupported;
}

int TFTPLink::GetTSState(TV730TSState& state)
{
    return closed([&] {
        if (const int code = fetchTagsFile(ProtocolResult::CopyError))
            return code;
        // ReadTSState returns nothing to test, so once tags.xml has been fetched the result is Ok
        // whatever the file contains.
        ReadTSState(state);
        return ProtocolResult::Ok;
    });
}

int TFTPLink::Tunnel(TV730IniFile&)
{
    return ProtocolResult::NotSupported;
}

// Works from the record it is given instead of asking the main window, and writes to the main log
// only, not to FTP.log. Standard exceptions become a log line and false.
bool FtpConnect(const TFTPConnection& connection, TFtpClient& client)
{
    if (client.Connected())
        return true;
    try {
        addMainLogLine(QStringLiteral(" Соединение с узлом ") + connection.Host);
        if (connectWithRetry(client, connection))
            return true;
        FtpDisconnect(connection, client);
        addMainLogLine(QStringLiteral(" Невозможно соединиться с ") + connection.Host);
        addMainLogLine(QStringLiteral(" Сообщение FTP сервера: ") + client.LastError());
    } catch (const std::exception& e) {
        addMainLogLine(QStringLiteral(" Невозможно соединиться с ") + connection.Host + QStringLiteral(": ")
                       + messageOf(e));
    }
    return false;
}

void FtpDisconnect(const TFTPConnection& connection, TFtpClient& client)
{
    try {
        // A client that is not connected gives no log line, so FtpConnect can call this after a
        // failed attempt without a false report of a disconnect.
        if (!client.Connected())
            return;
        client.Disconnect();
        addMainLogLine(QStringLiteral(" Успешно отключен узел ") + connection.Host);
    } catch (const std::exception& e) {
        addMainLogLine(QStringLiteral(" Ошибка в работе с узлом ") + connection.Host + QStringLiteral(": ")
                       + messageOf(e));
    }
}

void RegisterFTPLink(TLinkFactory& factory, TFtpClient& client)
{
    // The lambda holds the client by reference, so the client must outlive the registration and
    // every link made from it. Each call makes a new TFTPLink, and all of them share that client
    // and its connection.
    factory.RegisterProtocolLink(2, [&client](const TLinkChoice&) { return std::make_shared<TFTPLink>(client); });
}
