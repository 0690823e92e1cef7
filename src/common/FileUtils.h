#pragma once

#include <QString>
#include <QStringList>

class QFileDevice;

// File and folder routines. Local paths use "/"; file contents are
// Windows-1251 text.

// Creates every missing folder of the path from its root down. A path that
// begins with two separators is a network path whose first part is the server
// name; one without a folder after the server name gives False.
bool CreateFolderPath(const QString& path);
// Adds folder + name of every file matching the mask path's file mask, then
// searches sub-folders down to depth levels (negative: no limit). 0 when the
// mask's folder does not exist, else 1.
int FindFilesRecursive(const QString& maskPath, int depth, QStringList& list);
// Deletes the folder with everything in it. A symbolic link inside is removed
// itself, never followed. 1 when the folder is gone afterwards, 0 otherwise.
int DeleteFolderTree(const QString& folder);
// 64-bit sizes; 0 for no file or when the size cannot be read.
qint64 GetFileHandleSize(const QFileDevice* file);
qint64 GetFileSizeByName(const QString& fileName);
// Writes the text, creating the folder path first. Without append the file is
// replaced atomically, so a failed write leaves the old content. With
// onlyExisting a missing file is not created. True when every byte was written.
bool SaveTextToFile(const QString& fileName, const QString& text, bool append, bool onlyExisting);
// The whole file as text; False when it cannot be opened, is larger than 2 GB
// or cannot be read (the text then holds what was read).
bool LoadTextFromFile(const QString& fileName, QString& text);
// A new, empty, uniquely named file in the system's temporary folder.
QString MakeTempFileName(const QString& prefix);
// Renames a file completed under a name of its own over target in one step.
// It takes the permissions of the file it replaces, or for a new target those
// a file created now gets (0666 less the umask): a temporary file is made
// readable by its owner alone. False when either step fails; target is then
// untouched.
bool ReplaceFileWith(const QString& completed, const QString& target);
