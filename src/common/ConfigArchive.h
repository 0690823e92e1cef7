#pragma once

#include <QString>

// The zip form of a local configuration file: the controller's files and
// folders under their paths relative to the archive root, and a comment that
// marks the file as a configuration.

// The comment every configuration archive carries.
extern const QString kConfigArchiveComment;

// Extracts every entry of the archive into the folder, folders included.
// An entry whose name would leave the folder (a step up, an absolute or
// drive-letter name) or that is a symbolic link refuses the whole archive with
// "Недопустимый путь к файлу: ..." before anything is written; a missing,
// unreadable or broken archive raises "Не удалось открыть файл %s!" with its
// path. The archive itself is only read.
void UnpackConfigArchive(const QString& archivePath, const QString& folder);

// Writes a new archive at archivePath (replacing a file there) holding every
// file and folder below the folder under its relative "/" path, with the
// configuration comment. False when the archive could not be completed; a
// partly written archive is removed.
bool WriteConfigArchive(const QString& folder, const QString& archivePath);
