/*
 * Puts a backup onto the controller in one pass over shared members. RestoreFromArchive asks for
 * consent, resets the model, unpacks into a temporary folder, works out the archive's class and
 * layout, and picks a plain, converting or older-layout upload. ArchiveUploadTree walks the
 * folders and adapts files in their unpacked copies before sending them. It relies on m_tempRoot
 * and m_serialNumber being set beforehand, and collects the skipped files and moved ports that the
 * closing messages report. The model is reloaded and saved only after a complete upload.
 */
#include "V730ConfigRestore.h"

#include "ConfigArchive.h"
#include "DateUtils.h"
#include "Globalv.h"
#include "ProgramSettings.h"
#include "V730Config.h"
#include "V730Exception.h"
#include "V730Info.h"
#include "V730IniFile.h"
#include "V730ModelHost.h"
#include "V730TransferFolder_p.h"
#include "V730TypedNodes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace {

// Must equal the name StoreToArchive gives the marker.
const QString kMarkerName = QStringLiteral("$info$.ini");
// Relative to the unpacked root and without a leading "/", because isBackupEntry compares it with
// relative paths.
const QString kDescriptorCopy = QStringLiteral("usr/moravel/primary.old");
// These class numbers are compared with what TV730Info::GetVXType and VXTypeOfSoftware return.
constexpr int kVX730Class = 1;
constexpr int kZrvClass = 2;
constexpr int kNewerClass = 3;
const QString kTtyS4 = QStringLiteral("/dev/ttyS4");

// What a backup holds, with and without its marker (the older layout); an
// archive made elsewhere may hold anything else, which must not reach the
// controller's file system.
bool isBackupEntry(const QString& path, bool marked)
{
    // The prefixes end in "/", so "etc/pppx/a" does not pass as "etc/ppp/". With a marker
    // "$cfg$/links/1.ini" is accepted and "cfg/links/1.ini" is not; without one it is the other
    // way round.
    if (path == kDescriptorCopy || path.startsWith(QStringLiteral("etc/ppp/")))
        return true;
    if (!marked)
        return path.startsWith(QStringLiteral("cfg/"));
    return path == kMarkerName || path.startsWith(QStringLiteral("$cfg$/"))
           || path.startsWith(QStringLiteral("$store$/RaRaV/"));
}

// The serial port a link of a VX730 archive uses on the newer class, by the
// port it names; an unknown port stays.
QString convertedPort(const QString& port)
{
    // Both ttyS6 and ttyS1 end on ttyS4, so two links can meet on one port; convertLinks counts
    // these for the warning. A port outside the table, such as "/dev/ttyS0", is returned as it is.
    static const QHash<QString, QString> ports = {
        {QStringLiteral("/dev/ttyS3"), QStringLiteral("/dev/ttyS1")},
        {QStringLiteral("/dev/ttyS4"), QStringLiteral("/dev/ttyS2")},
        {QStringLiteral("/dev/ttyS5"), QStringLiteral("/dev/ttyS3")},
        {QStringLiteral("/dev/ttyS6"), kTtyS4},
        {QStringLiteral("/dev/ttyS1"), kTtyS4},
    };
    return ports.value(port, port);
}

// The controller folder without its enclosing "/": "/usr/moravel/cfg/" gives
// "usr/moravel/cfg".
QString innerFolder(const QString& folder)
{
    // Both outer characters are cut unseen, so the folder must begin and end with "/".
    return folder.mid(1, folder.size() - 2);
}

// Looks up the effective user in the password database. A user id without an entry gives an empty
// string, and WriteVersionC then omits the key.
QString systemUserName()
{
    const passwd* entry = getpwuid(geteuid());
    return entry && entry->pw_name ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

} // namespace

TV730ConfigRestore::TV730ConfigRestore(TV730Config& root) : m_root(root)
{
}

bool TV730ConfigRestore::ArchiveUnzip(const QString& folder, const QString& archiveFile)
{
    // The archive is read where it lies: a copy beside it could overwrite a
    // file of the user's.
    UnpackConfigArchive(archiveFile, folder);
    // The marker decides which entries are allowed, so it is looked up after unpacking and before
    // the filter runs. ArchiveCheckTarget deletes it later.
    const bool marked = QFileInfo::exists(folder + kMarkerName);
    const QDir root(folder);
    // Hidden and System bring in dot files and special entries, which would otherwise skip the
    // check. Only files are removed; folders left empty stay, and uploading them sends nothing.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString entry = root.relativeFilePath(path);
        if (!isBackupEntry(entry, marked)) {
            ModelHost().Log(QStringLiteral("Файл архива не относится к конфигурации и не записывается: ") + entry);
            QFile::remove(path);
        }
    }
    return true;
}

// Must run after ArchiveUnzip, which needs the marker still in place. A marker without a Version
// counts as version 1, while one without a Target is refused.
bool TV730ConfigRestore::ArchiveCheckTarget(const QString& folder)
{
    const QString path = folder + kMarkerName;
    QString target;
    int version = 1;
    {
        // The inner scope destroys the reader before its file is deleted.
        const TV730IniFile marker(path);
        target = marker.ReadString(QStringLiteral("Main"), QStringLiteral("Target"), {});
        version = marker.ReadInteger(QStringLiteral("Main"), QStringLiteral("Version"), 1);
    }
    // The marker lies in the root of the tree that goes to "/", so leaving it here would upload it
    // to the controller's root folder.
    QFile::remove(path);
    return target.compare(QStringLiteral("VX730"), Qt::CaseInsensitive) == 0 && version == 1;
}

// Goes from the strongest evidence to the weakest: the argument itself, the software type in the
// descriptor copy, then the commands in start.ini. The first conclusive test decides.
int TV730ConfigRestore::ArchiveHardwareClass(const QString& folder, const QString& archiveFile)
{
    // The whole argument, not its extension: every VX730 backup ends in it
    // too.
    if (archiveFile == QStringLiteral("vx730cfg"))
        return kZrvClass;
    const QString descriptor = folder + kDescriptorCopy;
    if (QFileInfo(folder + QStringLiteral("usr/moravel")).isDir() && QFileInfo::exists(descriptor)) {
        const QString software =
            TV730IniFile(descriptor).ReadString(QStringLiteral("Main"), QStringLiteral("SoftwareType"), {});
        if (software == QStringLiteral("VX730"))
            return kVX730Class;
        // A result of 1 is not taken as an answer here: such an archive goes on to the start.ini
        // test below, which can still give 3. Other classes are returned at once.
        const int vxType = TV730Info::VXTypeOfSoftware(software);
        if (vxType != kVX730Class)
            return vxType;
    }
    const QString start = folder + QStringLiteral("$cfg$/sub/start.ini");
    if (QFileInfo(folder + QStringLiteral("$cfg$")).isDir() && QFileInfo::exists(start)) {
        const TV730IniFile ini(start);
        // One section whose Cmd holds "RS485NoEcho" is enough for class 1; if no section has it,
        // the archive is class 3.
        for (const QString& section : ini.ReadSections()) {
            if (ini.ReadString(section, QStringLiteral("Cmd"), {}).contains(QStringLiteral("RS485NoEcho")))
                return kVX730Class;
        }
        return kNewerClass;
    }
    // Reached when there is no "$cfg$/sub/start.ini", as in the older layout, whose folder is
    // "cfg".
    return kVX730Class;
}

// The result has no outer slashes because ArchiveUploadTree adds them: "/" + "usr/moravel/cfg" +
// "/" for "$cfg$". That name must match whole, while "$store$" is replaced wherever it occurs.
// Other names, such as "etc", pass unchanged.
QString TV730ConfigRestore::ArchiveMapFolder(const QString& name)
{
    TV730Info* info = m_root.GetInfo();
    if (name == QStringLiteral("$cfg$"))
        return innerFolder(info->GetConfiguration());
    if (name.contains(QStringLiteral("$store$"))) {
        QString mapped = name;
        return mapped.replace(QStringLiteral("$store$"), innerFolder(info->GetStorage()));
    }
    return name;
}

// m_tempRoot must be set already, since the path is recorded relative to it, for example
// "$cfg$/links/comports.ini". RestoreFromArchive shows the collected list at the end.
void TV730ConfigRestore::leaveOut(const QString& localPath)
{
    const QString entry = QDir(m_tempRoot).relativeFilePath(localPath);
    ModelHost().Log(QStringLiteral("Файл архива не записан на контроллер: ") + entry);
    m_leftOut.append(entry);
}

// Rewrites the unpacked copy, which the caller then sends. Sections without "dev" are passed over,
// and a file with no such section is left untouched and gives false.
bool TV730ConfigRestore::convertLinks(const QString& localFile, const QStringList& keptLinks)
{
    TV730IniFile ini(localFile);
    bool hasPort = false;
    for (const QString& section : ini.ReadSections()) {
        if (!ini.ValueExists(section, QStringLiteral("dev")))
            continue;
        hasPort = true;
        // Each port is mapped once, by the value read: a port moved onto
        // ttyS4 is not moved again.
        const QString port = convertedPort(ini.ReadString(section, QStringLiteral("dev"), {}));
        ini.WriteString(section, QStringLiteral("dev"), port);
        // Only links named in list.ini count. Listed links on ttyS6 and ttyS1 give 2 and bring up
        // the warning; a link that was on ttyS4 moves to ttyS2 and is not counted.
        if (port == kTtyS4 && keptLinks.contains(section))
            ++m_redirectsToTtyS4;
    }
    if (hasPort)
        ini.UpdateFile();
    return hasPort;
}

// Both folders must end in "/". archiveFolder is only the name of the current folder, empty at the
// top, and selects the conversion rules for "links" and "ppp". Files already sent stay on the
// controller when a later one fails.
bool TV730ConfigRestore::ArchiveUploadTree(const QString& localFolder, const QString& controllerFolder,
                                           const QString& archiveFolder, bool convert)
{
    const QDir dir(localFolder);
    QStringList keptLinks;
    if (dir.exists(QStringLiteral("list.ini"))) {
        // Turns list sections into the section names used in the link files: "/links/list/3"
        // becomes "/links/cfg/3". Without this the lookup in convertLinks would find no match.
        for (const QString& section : TV730IniFile(localFolder + QStringLiteral("list.ini")).ReadSections())
            keptLinks.append(QString(section).replace(QStringLiteral("/list/"), QStringLiteral("/cfg/")));
        keptLinks.sort();
    }
    // A folder that does not exist gives an empty list and so counts as success; an older backup
    // without "etc/ppp/" gets through this way.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    Q_ASSERT(MainFormProtocol);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        // Links are neither sent nor followed. The test has to come before isDir, which is also
        // true for a link to a folder.
        if (entry.isSymLink())
            continue;
        if (entry.isDir()) {
            if (!ArchiveUploadTree(localFolder + name + u'/', controllerFolder + ArchiveMapFolder(name) + u'/', name,
                                   convert))
                return false;
            continue;
        }
        // These never go to the controller: primary.old serves only ArchiveHardwareClass, and the
        // start entries are rewritten by ArchiveReload.
        if (name == QStringLiteral("start.ini") || name == QStringLiteral("primary.ini")
            || name == QStringLiteral("primary.old"))
            continue;
        // Nothing is sent for these two in a conversion, so the upload does not overwrite the
        // controller's own port and adapter files.
        if (convert && (name == QStringLiteral("comports.ini") || name == QStringLiteral("netadapters.ini"))) {
            leaveOut(entry.filePath());
            continue;
        }
        m_root.ShowProgress(QStringLiteral("Запись ") + localFolder + name);
        if (name == QStringLiteral("self.ini")) {
            if (convert) {
                leaveOut(entry.filePath());
                continue;
            }
            // The target keeps its own serial number.
            TV730IniFile self(entry.filePath());
            // The number was read from the controller before the upload began. The change must
            // reach the disk through UpdateFile, because SendFile below sends the file by name.
            self.WriteString(QStringLiteral("/devices/cfg/self"), QStringLiteral("serialnumber"), m_serialNumber);
            self.UpdateFile();
        } else if (convert && archiveFolder == QStringLiteral("links")) {
            convertLinks(entry.filePath(), keptLinks);
        } else if (convert && archiveFolder == QStringLiteral("ppp")) {
            const QString operatorName = ProgramSettings.PppOperatorName;
            QStringList kept = {QStringLiteral("chap-secrets"), QStringLiteral("options"), QStringLiteral("pap-secrets")};
            // An operator named "abc" keeps "abc.chat" and "abc2.chat". Without the empty check,
            // files called ".chat" and "2.chat" would be kept.
            if (!operatorName.isEmpty())
                kept << operatorName + QStringLiteral(".chat") << operatorName + QStringLiteral("2.chat");
            if (!kept.contains(name)) {
                leaveOut(entry.filePath());
                continue;
            }
        }
        if (!MainFormProtocol->SendFile(localFolder, controllerFolder, name, false))
            return false;
    }
    return true;
}

bool TV730ConfigRestore::ArchiveReload()
{
    // Comes first, because a reset frees the model's objects; lists fetched before it could not be
    // used below.
    m_root.Reset();
    // A list that keeps its agents' start entries rewrites them at its
    // first store after a load.
    for (const char* name : {"devices", "exports", "plc"}) {
        // A root without a list of this name gives null, and the list is skipped.
        if (TV730TypedDynList* list = m_root.GetListByName(QString::fromLatin1(name)))
            list->Modified(nullptr);
    }
    return m_root.SaveAll();
}

bool TV730ConfigRestore::WriteVersionC(const QString& archiveFile)
{
    const QString section = QStringLiteral("versionc/configuration");
    const QFileInfo archive(archiveFile);
    // The ini has no file behind it: it is filled in memory and sent as text through GetText.
    TV730IniFile ini;
    ini.WriteString(section, QStringLiteral("Version"), QStringLiteral("1.0.0.0"));
    ini.WriteString(section, QStringLiteral("FileName"), archive.fileName());
    // FileDateTime is when the archive was last modified, ConfigureDateTime when this restore took
    // place.
    ini.WriteDateTime(section, QStringLiteral("FileDateTime"), TDateTime::FromQDateTime(archive.lastModified()));
    ini.WriteDateTime(section, QStringLiteral("ConfigureDateTime"), TDateTime::Now());
    const QString computer = QSysInfo::machineHostName();
    // Without a host name the archive's full path is stored instead, so the key is never left out.
    ini.WriteString(section, QStringLiteral("ComputerName"), computer.isEmpty() ? archive.absoluteFilePath() : computer);
    const QString user = systemUserName();
    if (!user.isEmpty())
        ini.WriteString(section, QStringLiteral("UserName"), user);
    ini.WriteString(section, QStringLiteral("VX730Username"), m_root.UserName());
    return m_root.WriteRemoteFile(m_root.GetInfo()->GetConfiguration() + QStringLiteral("versionc.ini"), ini.GetText());
}

bool TV730ConfigRestore::RestoreFromArchive(const QString& archiveFile)
{
    if (!ModelHost().AskQuestion(QStringLiteral("Вопрос"),
                                 QStringLiteral("Данная операция удалит существующую конфигурацию на контроллере.\r\n"
                                                "Вы уверены, что хотите продолжить?")))
        return false;
    // The reset drops what the model held, and the serial number must be read before the upload
    // replaces self.ini.
    m_root.Reset();
    m_serialNumber = m_root.GetSerialNumber();
    const TTransferFolder transfer("Не удалось создать временную директорию %1!");
    m_tempRoot = transfer.Folder();
    // The order matters: unpacking needs the marker to pick the layout, the class is read from the
    // unpacked files, and ArchiveCheckTarget deletes the marker once it has been used.
    const bool unpacked = ArchiveUnzip(m_tempRoot, archiveFile);
    const int archiveClass = ArchiveHardwareClass(m_tempRoot, archiveFile);
    const int controllerClass = m_root.GetInfo()->GetVXType();
    const bool marked = ArchiveCheckTarget(m_tempRoot);
    // The only mismatch accepted is a marked class 1 archive on a class 3 controller. An unmarked
    // one, or class 3 onto class 1, is refused before anything is sent.
    const bool conversion = archiveClass == kVX730Class && controllerClass == kNewerClass && marked;
    if (archiveClass != controllerClass && !conversion) {
        ModelHost().ShowError(QStringLiteral("Ошибка"),
                              QStringLiteral("Файл конфигурации не подходит к данному типу контроллера.\r\nОшибка записи"));
        return false;
    }
    bool result = false;
    if (unpacked) {
        if (conversion) {
            // If the user declines, the result stays false and nothing is uploaded.
            if (ModelHost().AskQuestion(
                    QStringLiteral("Вопрос"),
                    QStringLiteral("Файл конфигурации не подходит к данному типу контроллера. Будет произведена конвертация")))
                result = ArchiveUploadTree(m_tempRoot, QStringLiteral("/"), {}, true) && ArchiveReload();
        } else if (marked) {
            result = ArchiveUploadTree(m_tempRoot, QStringLiteral("/"), {}, false) && ArchiveReload();
        } else if (controllerClass != kZrvClass) {
            // The older layout has no "$cfg$" to map, so its two folders are sent to their
            // destinations directly. On a class 2 controller an unmarked archive writes nothing
            // and the result is false.
            result = ArchiveUploadTree(m_tempRoot + QStringLiteral("cfg/"), m_root.GetInfo()->GetConfiguration(), {},
                                       false)
                     && ArchiveUploadTree(m_tempRoot + QStringLiteral("etc/ppp/"), QStringLiteral("/etc/ppp/"), {},
                                          false)
                     && ArchiveReload();
        }
        if (result) {
            // The stamp's own success does not affect the result.
            WriteVersionC(archiveFile);
            m_root.DeleteOrphanFiles();
        }
    }
    // A single link on ttyS4 is no conflict, so the warning starts at two. Both messages also
    // appear when the upload broke off partway.
    if (m_redirectsToTtyS4 > 1)
        ModelHost().ShowInformation(QStringLiteral("Предупреждение"),
                                    QStringLiteral("Более одного канала связи перенаправлены на \"COM4+RS232\""));
    if (!m_leftOut.isEmpty())
        ModelHost().ShowInformation(QStringLiteral("Информация"),
                                    QStringLiteral("Не записаны на контроллер файлы архива:\r\n")
                                        + m_leftOut.join(QStringLiteral("\r\n")));
    return result;
}
