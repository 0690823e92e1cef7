#pragma once

#include <QString>

// The one way to join a name that comes from outside the program (a zip
// entry, an entry of a controller listing, a node Id read from an INI file, a
// registry id, a script argument, a controller path) to a local folder.
//
// A safe name is one plain directory entry: not empty, not "." or "..", and
// without "/", "\" or NUL. A safe relative path is one or more safe names
// separated by "/" or "\". Because no part can be empty, absolute, or a step
// up, the joined path always names something inside the folder (on the text
// level: the helpers do not look at the disk, so a caller that creates
// symbolic links from outside data must not follow them).
//
// The joins raise EVX730Excetion with a Russian text naming the refused value,
// so that a caller who forgets to check cannot write outside the folder; a
// caller that wants to skip a bad entry instead asks IsSafeFileName first.

bool IsSafeFileName(const QString& name);

// folder + "/" + name (no second "/" when the folder already ends with one).
QString SafeJoinName(const QString& folder, const QString& name);

// folder + "/" + the path with every "\" turned into "/".
QString SafeJoinPath(const QString& folder, const QString& relativePath);

// The local mirror of a controller path below the folder: "/" and "\" both
// separate levels, empty levels and every "$" are dropped (the mirror has
// always named its files so), and the levels are joined through
// SafeJoinPath, so ".." raises as there. A path without levels gives the
// folder itself.
QString SafeJoinControllerPath(const QString& folder, const QString& controllerPath);
