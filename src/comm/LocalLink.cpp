#include "LocalLink.h"

#include "ConfigArchive.h"
#include "FSFileList.h"
#include "FileUtils.h"
#include "LinkFactory.h"
#include "SafePath.h"
#include "V730Exception.h"
#include "V730Global.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>


namespace {

const QString kTempFolderPrefix = QStringLiteral("usf");
const QString kHiddenInfoFile = QStringLiteral("$info$.ini");
// Where the descriptor below tells the program to leave commands for the
// controller's software.
const QString kCommandFolder = QStringLiteral("$tmp$");

// The descriptor a local configuration shows as its primary.ini: the
// controller folders are placeholders, so the model's files lie in the
// archive under those names.
const QString kPrimaryIni = QStringLiteral(
    "[Main]\r\n"
    "Id = 1\r\n"
    "Name = Интеллектуальный контроллер VX730\r\n"
    "SoftwareType = VX730\r\n"
    "HardwareType = -\r\n"
    "HardwareModel = -\r\n"
    "[Path]\r\n"
    "Userware = $userware$\r\n"
    "Configuration = $cfg$\r\n"
    "Storage = $store$\r\n"
    "Command = ") + kCommandFolder + QStringLiteral("\r\n"
    "[Version]\r\n"
    "Version = -\r\n"
    "Date = -");

// A controller path's folder names, whichever separator it uses.
QStringList pathParts(const QString& controllerPath)
{
    QString path = controllerPath;
    path.replace(u'\\', u'/');
    return path.split(u'/', Qt::SkipEmptyParts);
}

[[noreturn]] void notSupported()
{
    throw EVX730LocalConfigExcetion(QStringLiteral("Функция не поддерживается для локальной конфигурации!"));
}

// Replaces the target in one rename, so a failed copy leaves what was there.
bool copyReplacing(const QString& from, const QString& to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 read = in.read(buffer, sizeof buffer);
        if (read < 0)
            return false;
        if (read == 0)
            return out.commit();
        if (out.write(buffer, read) != read)
            return false;
    }
}

} // namespace

TLocalLink::TLocalLink(const QString& configFile)
    : m_configFile(configFile),
      m_folder(std::make_unique<QTemporaryDir>(QDir::tempPath() + u'/' + kTempFolderPrefix + QStringLiteral("XXXXXX")))
{
    // Without its own folder every mapped path would fall somewhere else (the
    // working directory, or a real controller path), so there is no link.
    if (!m_folder->isValid())
        throw EVX730Excetion(QStringLiteral("Не удалось создать временную директорию %1!").arg(QDir::tempPath()));
    UnpackConfigArchive(QFileInfo::exists(configFile) ? configFile : TemplateFor(configFile), GetTempFolder());
}

TLocalLink::~TLocalLink() = default;

QString TLocalLink::GetTempFolder() const
{
    return m_folder->path() + u'/';
}

QString TLocalLink::TemplateFor(const QString& configFile)
{
    const QString suffix = QFileInfo(configFile).suffix().toLower();
    const QString extension = suffix == QStringLiteral("zrvcfg") ? suffix : QStringLiteral("vx730cfg");
    return InstallConfigFolder() + QStringLiteral("empty.") + extension;
}

QString TLocalLink::MapPath(const QString& controllerPath) const
{
    if (controllerPath.startsWith(QStringLiteral("\\\\")))
        throw EVX730Excetion(QStringLiteral("Недопустимый путь к файлу: \"%1\"").arg(controllerPath));
    const QStringList parts = pathParts(controllerPath);
    if (parts.isEmpty())
        return m_folder->path();
    return SafeJoinPath(m_folder->path(), parts.join(u'/'));
}

int TLocalLink::ChangeAuthParams(const QString&, const QString&, const QString&, const QString&)
{
    notSupported();
}

int TLocalLink::GetFile(const QString& localFolder, const QString& remoteFolder, const QString& fileName, bool)
{
    const QString target = SafeJoinName(localFolder, fileName);
    bool done = false;
    if (fileName == QStringLiteral("primary.ini"))
        done = SaveTextToFile(target, kPrimaryIni, false, false);
    else if (fileName == QStringLiteral("start.ini"))
        done = SaveTextToFile(target, QString(), false, false);
    else
        done = copyReplacing(SafeJoinName(MapPath(remoteFolder), fileName), target);
    if (!done)
        throw EVX730FileNotExistsExcetion(QStringLiteral("Файл не найден."));
    return ProtocolResult::Ok;
}

int TLocalLink::SendFile(const QString& localFolder, const QString& remoteFolder, const QString& fileName, bool)
{
    // A file in the command folder is a command that only the controller's
    // software carries out: a local configuration has none, and the file
    // would stay in the user's archive as if it had been obeyed.
    if (pathParts(remoteFolder).value(0) == kCommandFolder)
        notSupported();
    const QString folder = MapPath(remoteFolder);
    const QString target = SafeJoinName(folder, fileName);
    if (!CreateFolderPath(folder) || !copyReplacing(SafeJoinName(localFolder, fileName), target))
        return ProtocolResult::CopyError;
    return ProtocolResult::Ok;
}

int TLocalLink::CreateDir(const QString& remoteFolder, bool)
{
    return CreateFolderPath(MapPath(remoteFolder)) ? ProtocolResult::Ok : ProtocolResult::CopyError;
}

int TLocalLink::DeleteFile(const QString& remotePath, bool)
{
    const QString path = MapPath(remotePath);
    if (QFileInfo(path).isDir() || !QFile::remove(path))
        return ProtocolResult::CopyError;
    return ProtocolResult::Ok;
}

int TLocalLink::GetFileList(const QString& remoteFolder, TFileList& list, bool)
{
    const QDir folder(MapPath(remoteFolder));
    const QFileInfoList entries =
        folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries)
        if (entry.fileName() != kHiddenInfoFile)
            list.Add(LocalFileInfo(entry));
    return ProtocolResult::Ok;
}

int TLocalLink::CallPlugin(const QString&, QString&, int, bool)
{
    notSupported();
}

int TLocalLink::ReadControllerSettings()
{
    notSupported();
}

int TLocalLink::GetArchive(const QString&)
{
    notSupported();
}

int TLocalLink::GetDateTime(TDateTime&)
{
    notSupported();
}

int TLocalLink::SetDateTime(bool, TDateTime)
{
    notSupported();
}

int TLocalLink::ReadConfiguration()
{
    notSupported();
}

int TLocalLink::WriteConfiguration()
{
    notSupported();
}

int TLocalLink::GetTimeCorrection(qint32&)
{
    notSupported();
}

int TLocalLink::SetTimeCorrection(qint32)
{
    notSupported();
}

int TLocalLink::GetTSState(TV730TSState&)
{
    notSupported();
}

int TLocalLink::Tunnel(TV730IniFile&)
{
    return ProtocolResult::NotSupported;
}

int TLocalLink::Commit()
{
    return Pack(GetTempFolder()) ? ProtocolResult::Ok : ProtocolResult::WriteError;
}

bool TLocalLink::Pack(const QString& sourceFolder) const
{
    if (m_configFile.isEmpty())
        return false;
    // The new archive is complete before it replaces the file in one rename,
    // so a failure at any step leaves the previous configuration whole.
    const QString packed = m_configFile + QStringLiteral(".zip");
    if (!WriteConfigArchive(sourceFolder, packed))
        return false;
    return ReplaceFileWith(packed, m_configFile);
}

void RegisterLocalLink(TLinkFactory& factory)
{
    factory.RegisterLocalLink(
        [](const TLinkChoice& choice) { return std::make_shared<TLocalLink>(choice.LocalConfigFile); });
}
