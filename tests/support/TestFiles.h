#pragma once

#include <QByteArray>
#include <QString>

#include <initializer_list>
#include <set>

// Small file and byte helpers of the tests. The file helpers record a test
// failure when the file cannot be opened.

// The file's bytes; "<unreadable>" when it cannot be read.
QByteArray ReadFileBytes(const QString& path);
// Creates or replaces the file with exactly these bytes.
void WriteFileBytes(const QString& path, const QByteArray& bytes);
// Copies every file below the folder `from` into `to`, making the folders on
// the way; records a failure for a file that cannot be copied.
void CopyFolderTree(const QString& from, const QString& to);
// The names of the plain files in the folder.
std::set<QString> FileNames(const QString& folder);
// Records a failure for each of the names whose file in `folder` differs in
// any byte from the one in `other`.
void ExpectSameFileBytes(const std::set<QString>& names, const QString& folder, const QString& other);
// The program's own types.ini of the family (data/Local/cfg/<family>)
// installed below the program folder that ConfigFolder names.
void UseShippedTypes(const QString& family);
// The permission bits (0777) of the file; -1 when it does not exist.
int FileMode(const QString& path);
// The process's umask set to mask for the life of the object.
class TScopedUmask
{
public:
    explicit TScopedUmask(unsigned mask);
    ~TScopedUmask();
    TScopedUmask(const TScopedUmask&) = delete;
    TScopedUmask& operator=(const TScopedUmask&) = delete;

private:
    unsigned m_saved;
};
// count bytes of a fixed pattern that runs through all 256 values.
QByteArray PatternBytes(int count);
// The bytes written as numbers (0..255), for expected wire and record forms.
QByteArray Bytes(std::initializer_list<int> values);
