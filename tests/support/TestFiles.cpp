/*
 * File and byte helpers that report trouble as test failures and then carry on, so a caller needs
 * no checks of its own. Reading and writing whole files is the base that UseShippedTypes and
 * ExpectSameFileBytes build on. FileMode is the exception: it reports by its result alone.
 */
#include "TestFiles.h"

#include "V730Global.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

QByteArray ReadFileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        // Two unreadable files compare equal by this text, but each has already recorded its
        // failure.
        return QByteArray("<unreadable>");
    }
    return f.readAll();
}

void WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
}

void UseShippedTypes(const QString& family)
{
    const QString relative = "Local/cfg/" + family + "/types.ini";
    QDir().mkpath(ConfigFolder() + "Local/cfg/" + family);
    WriteFileBytes(ConfigFolder() + relative, ReadFileBytes(QStringLiteral(OVX_SUPPORT_DIR "/../../data/") + relative));
}

int FileMode(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 0777);
}

// umask returns the previous mask while setting the new one, which the destructor puts back.
TScopedUmask::TScopedUmask(unsigned mask) : m_saved(::umask(mode_t(mask))) {}

TScopedUmask::~TScopedUmask()
{
    ::umask(mode_t(m_saved));
}

void CopyFolderTree(const QString& from, const QString& to)
{
    const QDir source(from);
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = QDir(to).filePath(source.relativeFilePath(file));
        // QFile::copy does not overwrite, so a file already present in the target is recorded as a
        // failure.
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(file, target))
            ADD_FAILURE() << "cannot copy " << file.toStdString() << " to " << target.toStdString();
    }
}

QByteArray PatternBytes(int count)
{
    QByteArray bytes(count, '\0');
    // 7 is odd, so 256 steps pass through every byte value before repeating: 3, 10, 17 and so on,
    // with 255 at index 36 wrapping to 6 at index 37.
    for (int i = 0; i < count; ++i)
        bytes[i] = char(i * 7 + 3);
    return bytes;
}

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int value : values)
        bytes.append(char(value));
    return bytes;
}

std::set<QString> FileNames(const QString& folder)
{
    std::set<QString> names;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        names.insert(name);
    return names;
}

void ExpectSameFileBytes(const std::set<QString>& names, const QString& folder, const QString& other)
{
    // Folder and name are joined as they stand, so both folders need their trailing slash.
    for (const QString& name : names)
        EXPECT_EQ(ReadFileBytes(folder + name), ReadFileBytes(other + name)) << name.toStdString();
}
