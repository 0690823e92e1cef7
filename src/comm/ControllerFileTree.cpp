/*
 * Translates folder codes into paths, both in the local mirror and on the controller, and creates,
 * lists and empties the mirror's folders. The two sides have separate switches that share nothing
 * but the codes, so a new code needs a case in both, and an entry in kMirrorFolderCodes to be
 * created and cleared. Local paths start from the main window's mirror folder, which
 * CreateMirrorFolders sets; remote paths are built from Primary at the time of the call.
 */
#include "ControllerFileTree.h"

#include "ControllerConfigRecords.h"
#include "Globalv.h"
#include "V730Global.h"

#include <QDir>
#include <QFile>

namespace {

QString WithSlash(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// The local folder of a code relative to the mirror root; "" for a code that
// names no folder.
QString LocalFolderOf(int folderCode)
{
    switch (folderCode) {
    case kFolderCfg: return QStringLiteral("cfg/");
    case kFolderLinks: return QStringLiteral("cfg/links/");
    case kFolderDevices: return QStringLiteral("cfg/devices/");
    case kFolderExports: return QStringLiteral("cfg/exports/");
    case kFolderSrv: return QStringLiteral("cfg/srv/");
    case kFolderSub: return QStringLiteral("cfg/sub/");
    case kFolderAperture: return QStringLiteral("cfg/sub/aperture/");
    case kFolderLog: return QStringLiteral("log/");
    case kFolderCurTag: return QStringLiteral("curTag/");
    default: return {};
    }
}

// The first firmware version that keeps its logs in /var/local/log/.
constexpr int kLogInVarLocalVersion[] = {2, 0, 2, 4, 26212};

bool MakeFolderIfMissing(const QString& path)
{
    // mkdir makes one level and fails when the parent is absent, which is why kMirrorFolderCodes
    // must list a parent before its children.
    return QFileInfo(path).isDir() || QDir().mkdir(path);
}

} // namespace

QString LocalMirrorRoot()
{
    const QString dir = MainFormProtocol ? MainFormProtocol->GetLocalMirrorDir() : QString();
    // Emptiness is tested before WithSlash, which would turn an empty name into "/".
    return dir.isEmpty() ? ExeFolder() + QStringLiteral("V730/") : WithSlash(dir);
}

QString GetLocalControllerPath(int folderCode)
{
    return LocalMirrorRoot() + LocalFolderOf(folderCode);
}

QString GetRemoteControllerPath(int folderCode)
{
    switch (folderCode) {
    case kFolderCfg: return Primary.Configuration + u'/';
    case kFolderLinks: return Primary.Configuration + QStringLiteral("/links/");
    case kFolderDevices: return Primary.Configuration + QStringLiteral("/devices/");
    case kFolderExports: return Primary.Configuration + QStringLiteral("/exports/");
    case kFolderSrv: return Primary.Configuration + QStringLiteral("/srv/");
    case kFolderSub: return Primary.Configuration + QStringLiteral("/sub/");
    case kFolderAperture: return Primary.Configuration + QStringLiteral("/sub/aperture/");
    case kFolderLog:
        return IsLogInVarLocal() ? QStringLiteral("/var/local/log/") : Primary.Userware + u'/';
    case kFolderCurTag: return QStringLiteral("/tmp/");
    default: return {};
    }
}

bool IsLogInVarLocal()
{
    const QStringList parts = Primary.Version.split(u'.');
    for (qsizetype i = 0; i < qsizetype(std::size(kLogInVarLocalVersion)); ++i) {
        bool ok = false;
        const int part = i < parts.size() ? parts[i].toInt(&ok) : 0;
        const int value = ok ? part : -1;
        if (value != kLogInVarLocalVersion[i])
            return value > kLogInVarLocalVersion[i];
    }
    return true;
}

bool CreateMirrorFolders(const QString& root)
{
    const QString base = WithSlash(root);
    bool ok = QFileInfo(base).isDir() || QDir().mkpath(base);
    // The call stands before "&& ok" so that it still runs after an earlier failure.
    ok = MakeFolderIfMissing(base + QStringLiteral("network")) && ok;
    ok = MakeFolderIfMissing(base + QStringLiteral("data")) && ok;
    // The main window gets the new root even when a folder could not be made.
    if (MainFormProtocol)
        MainFormProtocol->SetLocalMirrorDir(base);
    for (const int code : kMirrorFolderCodes)
        ok = MakeFolderIfMissing(base + LocalFolderOf(code)) && ok;
    return ok;
}

bool ClearMirror(const QString& root)
{
    if (!CreateMirrorFolders(root))
        return false;
    const QString base = WithSlash(root);
    bool ok = ClearFolderFiles(base);
    ok = ClearFolderFiles(base + QStringLiteral("network")) && ok;
    ok = ClearFolderFiles(base + QStringLiteral("data")) && ok;
    for (const int code : kMirrorFolderCodes)
        ok = ClearFolderFiles(base + LocalFolderOf(code)) && ok;
    return ok;
}

void ListFolderFiles(const QString& folder, const QString& mask, QStringList& names)
{
    // "*.*" is every file, names without a dot included, as the controller
    // tools have always meant it.
    const QString pattern = (mask.isEmpty() || mask == QLatin1String("*.*")) ? QStringLiteral("*") : mask;
    // Without Hidden, dot files would be left out here and so survive ClearFolderFiles. A folder
    // that does not exist adds no names, so clearing it succeeds.
    names += QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

bool ClearFolderFiles(const QString& folder)
{
    QStringList names;
    ListFolderFiles(folder, {}, names);
    const QDir dir(folder);
    for (const QString& name : names) {
        if (!QFile::remove(dir.filePath(name)))
            return false;
    }
    return true;
}
