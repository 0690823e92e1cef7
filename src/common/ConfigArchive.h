#pragma once

#include "V730Exception.h"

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

// A file that was read but is no configuration archive.
class EVX730NotConfigArchive : public EVX730Excetion
{
public:
    using EVX730Excetion::EVX730Excetion;
};

// Checks, without writing anything, that UnpackConfigArchive would take the
// file as a configuration: a file that cannot be read raises the open error
// above; a file that is no zip archive, or one without the configuration
// comment, raises EVX730NotConfigArchive ("Файл %s не является файлом
// конфигурации!"); an entry that would leave the folder raises the path
// error above.
void CheckConfigArchive(const QString& archivePath);

// Writes a new archive at archivePath (replacing a file there) holding every
// file and folder below the folder under its relative "/" path, with the
// configuration comment. False when the archive could not be completed; a
// partly written archive is removed.
bool WriteConfigArchive(const QString& folder, const QString& archivePath);
