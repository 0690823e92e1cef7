/*
 * Creates, searches and deletes folders, and loads, saves and replaces files. Failures are
 * reported through return values: false, 0 or an empty name. SaveTextToFile has CreateFolderPath
 * build the folder before it opens the file. Searching and deleting recurse into real sub-folders
 * but not through symbolic links, which keeps both inside the tree they were given.
 */
#include "FileUtils.h"

#include "Cp1251.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <sys/stat.h>

#include <cstdio>

bool CreateFolderPath(const QString& path)
{
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).isDir())
        return true;
    QString p = path;
    p.replace(u'\\', u'/');
    if (!p.endsWith(u'/'))
        p.append(u'/');

    qsizetype start = 0;
    QString built;
    // For "//srv/share/x" the walk starts with "//srv", which is never created itself, and then
    // makes "//srv/share" and "//srv/share/x".
    if (p.startsWith(QStringLiteral("//"))) {
        const qsizetype afterServer = p.indexOf(u'/', 2);
        if (afterServer < 0 || afterServer == p.size() - 1)
            return false;
        built = p.left(afterServer);
        start = afterServer + 1;
    } else if (p.startsWith(u'/')) {
        start = 1;
    }
    const QStringList parts = p.mid(start).split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (built.isEmpty())
            built = p.startsWith(u'/') ? u'/' + part : part;
        else
            built += (built.endsWith(u'/') ? QString() : QStringLiteral("/")) + part;
        if (!QFileInfo(built).isDir() && !QDir().mkdir(built))
            return false;
    }
    return true;
}

int FindFilesRecursive(const QString& maskPath, int depth, QStringList& list)
{
    const QFileInfo mask(maskPath);
    const QDir folder = mask.dir();
    if (!folder.exists())
        return 0;
    // A mask without a folder, such as "*.txt", lists bare names instead of "./name".
    const QString prefix = folder.path() == QStringLiteral(".") && !maskPath.contains(u'/')
                               ? QString()
                               : folder.path() + u'/';
    const QFileInfoList files =
        folder.entryInfoList({mask.fileName()}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& f : files)
        list.append(prefix + f.fileName());
    // Only an exact 0 stops the descent, so a negative depth keeps falling and never ends it. With
    // depth 1 the direct sub-folders are still searched.
    if (depth == 0)
        return 1;
    const QFileInfoList subfolders =
        folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& sub : subfolders)
        FindFilesRecursive(prefix + sub.fileName() + u'/' + mask.fileName(), depth - 1, list);
    return 1;
}

int DeleteFolderTree(const QString& folder)
{
    const QFileInfo info(folder);
    // Tested before exists(), which follows the link and would report a broken one as already
    // gone.
    if (info.isSymLink())
        return QFile::remove(folder) ? 1 : 0;
    if (!info.exists())
        return 1;
    QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& e : entries) {
        // isDir is also true for a link to a folder; without the second test the contents of the
        // link's target would be deleted.
        if (e.isDir() && !e.isSymLink())
            DeleteFolderTree(e.filePath());
        else
            QFile::remove(e.filePath());
    }
    dir.rmdir(folder);
    // Single removals are not checked. An entry that could not be deleted keeps its folder from
    // being removed, and this test then gives 0.
    return QFileInfo::exists(folder) ? 0 : 1;
}

qint64 GetFileHandleSize(const QFileDevice* file)
{
    if (file == nullptr || !file->isOpen())
        return 0;
    const qint64 size = file->size();
    return size < 0 ? 0 : size;
}

qint64 GetFileSizeByName(const QString& fileName)
{
    const QFileInfo info(fileName);
    // An empty file also gives 0, so the result does not tell whether the file exists.
    return info.isFile() ? info.size() : 0;
}

bool SaveTextToFile(const QString& fileName, const QString& text, bool append, bool onlyExisting)
{
    const QFileInfo info(fileName);
    if (onlyExisting && !info.isFile())
        return false;
    // The absolute path gives a bare file name the current folder.
    if (!CreateFolderPath(info.absolutePath()))
        return false;
    const QByteArray bytes = Encode1251(text);
    if (append) {
        QFile f(fileName);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        // An append goes straight into the file, so a failure here can leave part of the text
        // behind.
        return f.write(bytes) == bytes.size() && f.flush();
    }
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // The bytes go to a temporary file that takes the target's place only in commit(); cancelling
    // leaves the old file as it was.
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

bool LoadTextFromFile(const QString& fileName, QString& text)
{
    text.clear();
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 kMaxSize = qint64(2) * 1024 * 1024 * 1024;
    if (f.size() > kMaxSize)
        return false;
    const QByteArray bytes = f.readAll();
    text = Decode1251(bytes);
    // The text is already set here, so a caller that gets false may still hold part of the file.
    // The size check catches a read that ended early.
    return f.error() == QFileDevice::NoError && bytes.size() == f.size();
}

QString MakeTempFileName(const QString& prefix)
{
    QTemporaryFile f(QDir::tempPath() + u'/' + prefix + QStringLiteral("XXXXXX.tmp"));
    // The file must outlive this object, since it keeps the name reserved; deleting it is left to
    // the caller.
    f.setAutoRemove(false);
    if (!f.open())
        return {};
    return f.fileName();
}

namespace {

// The permission bits of a file created now with mode 0666. Reading the umask
// means setting it: the mask set meanwhile keeps group and others out, so a
// file another thread creates in that moment errs on the private side.
mode_t newFileMode()
{
    const mode_t mask = ::umask(0077);
    ::umask(mask);
    // With a umask of 022 this gives 0644.
    return 0666 & ~mask;
}

} // namespace

bool ReplaceFileWith(const QString& completed, const QString& target)
{
    const QByteArray from = QFile::encodeName(completed);
    const QByteArray to = QFile::encodeName(target);
    struct stat replaced {};
    const mode_t mode = ::stat(to.constData(), &replaced) == 0 ? replaced.st_mode & 0777 : newFileMode();
    // The mode is set before the rename, so target never appears with the permissions of the
    // temporary file. rename works only within one file system, so both paths must lie on the same
    // one.
    return ::chmod(from.constData(), mode) == 0 && std::rename(from.constData(), to.constData()) == 0;
}
