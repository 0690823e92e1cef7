/*
 * Packs a configuration folder into a commented zip file, checks such a file and unpacks it again.
 * Reading goes through targetOf, which turns an entry's name into a path under the folder or
 * throws; checking and unpacking share it, so both apply the same name rules. Writing lists the
 * tree, adds each entry and lets zip_close produce the file. Handles are held in TArchive, which
 * discards an archive on any early exit.
 */
#include "ConfigArchive.h"

#include "Cp1251.h"
#include "FileUtils.h"
#include "SafePath.h"
#include "V730Exception.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <zip.h>

#include <sys/stat.h>

#include <memory>
#include <vector>

// Plain ASCII, so toLatin1 loses nothing. CheckConfigArchive compares it byte for byte, and a
// changed text would make it refuse archives written earlier.
const QString kConfigArchiveComment = QStringLiteral("VX730 Configuration File");

namespace {

// Discarding frees the handle without writing pending changes, which suits archives opened for
// reading and those abandoned half built.
struct TArchiveCloser
{
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using TArchive = std::unique_ptr<zip_t, TArchiveCloser>;

struct TEntryFileCloser
{
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using TEntryFile = std::unique_ptr<zip_file_t, TEntryFileCloser>;

EVX730Excetion openError(const QString& archivePath)
{
    return EVX730Excetion(QStringLiteral("Не удалось открыть файл %1!").arg(archivePath));
}

EVX730NotConfigArchive notConfigError(const QString& archivePath)
{
    return EVX730NotConfigArchive(QStringLiteral("Файл %1 не является файлом конфигурации!").arg(archivePath));
}

EVX730Excetion pathError(const QString& name)
{
    return EVX730Excetion(QStringLiteral("Недопустимый путь к файлу: \"%1\"").arg(name));
}

// Names are Windows-1251 unless the entry carries the UTF-8 flag. libzip tells
// the flag only indirectly: read strictly, a flagged name comes back as its
// own bytes, while an unflagged non-ASCII name is converted from CP437 and so
// differs from them.
QString entryName(zip_t* archive, zip_uint64_t index)
{
    const char* raw = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    // The empty name returned here is refused by targetOf, so an entry with no readable name stops
    // the whole operation.
    if (!raw)
        return {};
    const QByteArray rawName(raw);
    const char* strict = zip_get_name(archive, index, ZIP_FL_ENC_STRICT);
    // Pure ASCII names also take this branch, which is harmless because UTF-8 and Windows-1251
    // agree on them.
    if (strict && rawName == QByteArray(strict))
        return QString::fromUtf8(rawName);
    return Decode1251(rawName);
}

bool isSymbolicLink(zip_t* archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return false;
    // Unix archivers keep the file mode in the upper 16 bits: attributes 0xA1FF0000 give mode
    // 0xA1FF, whose type bits 0xA000 mean a symbolic link.
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// A judged entry: Index finds its data in the archive again, and Path is already joined to the
// destination folder.
struct TEntryTarget
{
    zip_uint64_t Index = 0;
    QString Path;
    bool Folder = false;
};

// Where the entry goes under the folder; raises for a name that would leave it.
TEntryTarget targetOf(zip_t* archive, zip_uint64_t index, const QString& folder)
{
    static const QRegularExpression driveLetter(QStringLiteral("^[A-Za-z]:"));
    const QString name = entryName(archive, index);
    QString relative = name;
    // Must come before the tests below, so that a name such as "\a" is seen as "/a" and refused as
    // absolute.
    relative.replace(u'\\', u'/');
    if (relative.isEmpty() || relative.startsWith(u'/') || driveLetter.match(relative).hasMatch()
        || isSymbolicLink(archive, index))
        throw pathError(name);
    TEntryTarget target;
    target.Index = index;
    // Zip marks a folder only by the trailing slash, so it is noted before being cut off for the
    // join.
    target.Folder = relative.endsWith(u'/');
    if (target.Folder)
        relative.chop(1);
    try {
        target.Path = SafeJoinPath(folder, relative);
    } catch (const EVX730Excetion&) {
        // Thrown anew so that the message shows the name as stored in the archive.
        throw pathError(name);
    }
    return target;
}

bool extractFile(zip_t* archive, const TEntryTarget& target)
{
    TEntryFile entry(zip_fopen_index(archive, target.Index, 0));
    // An archive may list a file without an entry for its folder, so the parent path is created
    // here too.
    if (!entry || !CreateFolderPath(QFileInfo(target.Path).path()))
        return false;
    QFile out(target.Path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t read = zip_fread(entry.get(), buffer, sizeof buffer);
        if (read < 0)
            return false;
        if (read == 0)
            return true;
        if (out.write(buffer, read) != read)
            return false;
    }
}

// libzip deletes an archive that would have no entries, but an empty
// configuration is still a configuration: its file is the end-of-central-
// directory record alone, carrying the comment.
bool writeEmptyArchive(const QString& archivePath, const QByteArray& comment)
{
    QByteArray record("PK\x05\x06", 4);
    record.append(16, '\0'); // disk numbers, entry counts, directory size and offset: all 0
    // The comment length takes two bytes, low byte first: 24 characters give 18 00 in hex, and the
    // whole file is 22 + 24 = 46 bytes.
    record.append(char(comment.size() & 0xFF));
    record.append(char((comment.size() >> 8) & 0xFF));
    record.append(comment);
    QFile::remove(archivePath);
    QFile out(archivePath);
    // QFile buffers its output, so without the flush a full disk could go unnoticed here.
    const bool written = out.open(QIODevice::WriteOnly) && out.write(record) == record.size() && out.flush();
    out.close();
    if (!written)
        QFile::remove(archivePath);
    return written;
}

// Every file and folder below the folder, relative with "/", parents first.
QStringList treeEntries(const QString& folder)
{
    QStringList entries;
    const QDir root(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry = it.nextFileInfo();
        if (entry.isSymLink())
            continue; // only the program writes the folder, and it makes no links
        // The added slash is what tells addEntry to create a folder entry.
        entries.append(root.relativeFilePath(entry.filePath()) + (entry.isDir() ? QStringLiteral("/") : QString()));
    }
    // A folder's "a/" is a prefix of "a/b", so sorting puts it ahead of its contents.
    entries.sort();
    return entries;
}

bool addEntry(zip_t* archive, const QString& folder, const QString& entry)
{
    const QByteArray name = entry.toUtf8();
    if (entry.endsWith(u'/'))
        return zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8) >= 0;
    // Only the path is recorded now; the content is read during zip_close, so the files must stay
    // in place until then.
    zip_source_t* source = zip_source_file(archive, QFile::encodeName(QDir(folder).filePath(entry)).constData(), 0, -1);
    if (!source)
        return false;
    if (zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
        // The archive takes over the source only when adding succeeds; after a failure it still
        // belongs to this function.
        zip_source_free(source);
        return false;
    }
    return true;
}

} // namespace

void UnpackConfigArchive(const QString& archivePath, const QString& folder)
{
    int error = 0;
    TArchive archive(zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &error));
    if (!archive)
        throw openError(archivePath);
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    std::vector<TEntryTarget> targets;
    // All names are judged before the loop below writes anything, so one bad name leaves the
    // folder untouched. Merging the loops would break that.
    for (zip_int64_t i = 0; i < count; ++i)
        targets.push_back(targetOf(archive.get(), zip_uint64_t(i), folder));
    for (const TEntryTarget& target : targets) {
        const bool done = target.Folder ? CreateFolderPath(target.Path) : extractFile(archive.get(), target);
        if (!done)
            throw openError(archivePath);
    }
}

void CheckConfigArchive(const QString& archivePath)
{
    QFile file(archivePath);
    // Opened once with QFile just to tell an unreadable file from one that is readable but no zip,
    // as the two raise different exceptions.
    if (!file.open(QIODevice::ReadOnly))
        throw openError(archivePath);
    file.close();
    int error = 0;
    TArchive archive(zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &error));
    if (!archive)
        throw notConfigError(archivePath);
    int length = 0;
    const char* comment = zip_get_archive_comment(archive.get(), &length, ZIP_FL_ENC_RAW);
    // The length is passed explicitly, so the whole stored comment is compared and extra text
    // after the expected words makes it differ.
    if (!comment || QByteArray(comment, length) != kConfigArchiveComment.toLatin1())
        throw notConfigError(archivePath);
    // Any folder stands for the one the link unpacks into: only the names
    // are judged.
    const QString folder = QDir::tempPath();
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i)
        targetOf(archive.get(), zip_uint64_t(i), folder);
}

bool WriteConfigArchive(const QString& folder, const QString& archivePath)
{
    const QByteArray comment = kConfigArchiveComment.toLatin1();
    const QStringList entries = treeEntries(folder);
    // An empty folder takes its own path, since libzip would leave no file for it.
    if (entries.isEmpty())
        return writeEmptyArchive(archivePath, comment);
    int error = 0;
    TArchive archive(zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!archive)
        return false;
    for (const QString& entry : entries)
        if (!addEntry(archive.get(), folder, entry))
            return false;
    if (zip_set_archive_comment(archive.get(), comment.constData(), zip_uint16_t(comment.size())) < 0)
        return false;
    // A failed zip_close does not free the handle, so the closer still discards it on return.
    if (zip_close(archive.get()) < 0) {
        QFile::remove(archivePath);
        return false;
    }
    // A successful zip_close has already freed the archive; without the release the closer would
    // free it a second time.
    archive.release();
    return true;
}
