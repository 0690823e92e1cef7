// The whole-configuration backup of the root.

#include "V730Config.h"

#include "ConfigArchive.h"
#include "V730ConfigRestore.h"
#include "FSFileList.h"
#include "FileUtils.h"
#include "Globalv.h"
#include "QVFSAdapter.h"
#include "SafePath.h"
#include "V730Exception.h"
#include "V730Info.h"
#include "V730TransferFolder_p.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {

// ArchiveZip fills %1 with the folder it could not create; StoreToArchive hands the same text to
// TTransferFolder.
const char kTempFolderFailure[] = "Не удалось создать временную директорию %1!";
const QString kDescriptorPath = QStringLiteral("/usr/moravel/primary.ini");
const QString kPppFolder = QStringLiteral("/etc/ppp/");
// The ZRV class keeps no radio-network storage and no PPP folder.
constexpr int kZrvClass = 2;

// ArchiveCheckTarget reads this text back on restore, so Target and Version here must stay in step
// with the values it compares. The marker's presence also tells the restore which folder layout
// the archive uses.
const QString& infoMarkerText()
{
    static const QString text = QStringLiteral("[Main]\r\nTarget=VX730\r\nVersion=1");
    return text;
}

// A controller folder ("/usr/moravel/cfg/") as a local folder below the root.
QString localFolderOf(const QString& localRoot, const QString& controllerFolder)
{
    // Splitting and joining drops the outer and doubled slashes: "/usr/moravel/" becomes
    // "usr/moravel", and the result ends in "usr/moravel/" below the root. A bare "/" leaves
    // nothing to join and gives the root itself.
    const QString relative = controllerFolder.split(u'/', Qt::SkipEmptyParts).join(u'/');
    return relative.isEmpty() ? localRoot : SafeJoinPath(localRoot, relative) + u'/';
}

} // namespace

bool TV730Config::ArchiveFileWanted(const QString& name, int vxType)
{
    // Each name stands between bars so that only whole names match: "types.ini" is found as
    // "|types.ini|", while "mytypes.ini" is not. The comparison is case-sensitive.
    static const QString zrvSkipped =
        QStringLiteral("|version.ini|Modules.ini|comports.ini|versionm.ini|types.ini|resolv.conf|netadapters.ini|");
    static const QString otherSkipped = QStringLiteral("|version.ini|versionm.ini|types.ini|resolv.conf|netadapters.ini|");
    const QString& skipped = vxType == kZrvClass ? zrvSkipped : otherSkipped;
    // ".mdl" is looked for anywhere in the name, so "a.mdl.bak" is left out as well.
    return !skipped.contains(u'|' + name + u'|') && !name.contains(QStringLiteral(".mdl"));
}

// A file the controller does not have counts as success, so the backup goes on without it. Other
// exceptions from GetFile pass through to the caller.
bool TV730Config::ArchiveDownloadFile(const QString& localRoot, const QString& controllerPath)
{
    // For "/usr/moravel/primary.ini" the last slash is at 12, which gives the folder
    // "/usr/moravel/" with its slash and the name "primary.ini".
    const qsizetype slash = controllerPath.lastIndexOf(u'/');
    const QString controllerFolder = controllerPath.left(slash + 1);
    const QString name = controllerPath.mid(slash + 1);
    const QString localFolder = localFolderOf(localRoot, controllerFolder);
    const QString localFile = SafeJoinName(localFolder, name);
    CreateFolderPath(localFolder);
    Q_ASSERT(MainFormProtocol);
    try {
        if (!MainFormProtocol->GetFile(localFolder, controllerFolder, name, false))
            return false;
    } catch (const EVX730FileNotExistsExcetion&) {
        return true;
    }
    // The descriptor travels as primary.old so that no restore ever sends it
    // back over the target's own.
    if (controllerPath == kDescriptorPath) {
        const QString old = SafeJoinName(localFolder, QStringLiteral("primary.old"));
        // QFile::rename refuses to replace an existing file, so an earlier copy has to go first.
        QFile::remove(old);
        return QFile::rename(localFile, old);
    }
    return true;
}

// Recurses depth first and stops at the first failure. Both folders must end in "/", because names
// are appended to them directly. The name filter applies to files only; every subfolder is
// entered.
bool TV730Config::ArchiveDownloadTree(const QString& controllerFolder, const QString& localFolder, int vxType)
{
    // The listing comes before the local folder is made, so a failed listing leaves no empty
    // folder for the archive to pick up.
    TFileList listing(true);
    if (!GetFSAdapter().ListDirectory(controllerFolder, listing, true))
        return false;
    if (!CreateFolderPath(localFolder))
        return false;
    Q_ASSERT(MainFormProtocol);
    for (int i = 0; i < listing.GetCount(); ++i) {
        const TFileInfo* entry = listing.GetItem(i);
        if (entry->Name == QStringLiteral(".") || entry->Name == QStringLiteral(".."))
            continue;
        const QString localPath = SafeJoinName(localFolder, entry->Name);
        if (entry->Attributes & kFileAttributeDirectory) {
            if (!ArchiveDownloadTree(controllerFolder + entry->Name + u'/', localPath + u'/', vxType))
                return false;
        } else if (ArchiveFileWanted(entry->Name, vxType)) {
            ShowProgress(QStringLiteral("Чтение ") + controllerFolder + entry->Name);
            if (!MainFormProtocol->GetFile(localFolder, controllerFolder, entry->Name, false))
                return false;
        }
    }
    return true;
}

// Returns false when the temporary file cannot be opened or the archive cannot be written, and
// throws when the target folder cannot be made or the old file cannot be replaced.
bool TV730Config::ArchiveZip(const QString& folder, const QString& archiveFile)
{
    const QFileInfo target(archiveFile);
    if (!CreateFolderPath(target.absolutePath()))
        throw EVX730Excetion(QString::fromUtf8(kTempFolderFailure).arg(target.absolutePath()));
    // The archive is completed under a name of its own beside the file and
    // only then renamed over it, so a failure anywhere keeps the old file.
    QTemporaryFile part(target.absoluteFilePath() + QStringLiteral(".XXXXXX"));
    // Opening creates the file and settles its unique name. It is closed again at once because
    // WriteConfigArchive works by name; the object still remembers the name and deletes the file
    // when destroyed.
    if (!part.open())
        return false;
    part.close();
    if (!WriteConfigArchive(folder, part.fileName()))
        return false;
    if (!ReplaceFileWith(part.fileName(), target.absoluteFilePath()))
        throw EVX730Excetion(QStringLiteral("Не удалось удалить существующий файл ") + archiveFile + u'.');
    // Auto-removal stays on up to this point, so each earlier exit, by return or exception,
    // deletes the partial archive.
    part.setAutoRemove(false);
    return true;
}

bool TV730Config::RestoreFromArchive(const QString& archiveFile)
{
    return TV730ConfigRestore(*this).RestoreFromArchive(archiveFile);
}

bool TV730Config::StoreToArchive(const QString& archiveFile)
{
    const TTransferFolder transfer(kTempFolderFailure);
    const QString root = transfer.Folder();
    TV730Info* info = GetInfo();
    const int vxType = info->GetVXType();
    // Each step runs only if the one before it succeeded. The descriptor keeps its controller path
    // below the root, while the configuration goes under "$cfg$", a neutral name that
    // ArchiveMapFolder turns into the target controller's own folder.
    bool ok = ArchiveDownloadFile(root, kDescriptorPath)
              && ArchiveDownloadTree(info->GetConfiguration(), root + QStringLiteral("$cfg$/"), vxType);
    if (ok && vxType != kZrvClass) {
        try {
            // This folder may be missing on a controller, which is no failure. The same exception
            // from the configuration or PPP tree is not caught here and ends the backup.
            ok = ArchiveDownloadTree(info->GetStorage() + QStringLiteral("RaRaV/"),
                                     root + QStringLiteral("$store$/RaRaV/"), vxType);
        } catch (const EVX730FileNotExistsExcetion&) {
            ok = true;
        }
        ok = ok && ArchiveDownloadTree(kPppFolder, root + QStringLiteral("etc/ppp/"), vxType);
    }
    // The marker is written last, and only after every download has succeeded.
    ok = ok && SaveTextToFile(root + QStringLiteral("$info$.ini"), infoMarkerText(), false, false);
    return ok && ArchiveZip(root, archiveFile);
}
