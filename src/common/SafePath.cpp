/*
 * Joins outside names to a local folder after checking each part. SafeJoinControllerPath cleans
 * its path and hands it to SafeJoinPath, which applies IsSafeFileName to each level.
 */
#include "SafePath.h"

#include "V730Exception.h"

#include <QStringList>

#include <algorithm>

namespace {

QString joined(const QString& folder, const QString& relative)
{
    // An empty folder adds no "/", which would turn a relative name into a path from the root.
    if (folder.isEmpty() || folder.endsWith(u'/'))
        return folder + relative;
    return folder + u'/' + relative;
}

} // namespace

bool IsSafeFileName(const QString& name)
{
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") && !name.contains(u'/')
           && !name.contains(u'\\') && !name.contains(QChar(0));
}

QString SafeJoinName(const QString& folder, const QString& name)
{
    if (!IsSafeFileName(name))
        throw EVX730Excetion(QStringLiteral("Недопустимое имя файла: \"%1\"").arg(name));
    return joined(folder, name);
}

QString SafeJoinPath(const QString& folder, const QString& relativePath)
{
    QString path = relativePath;
    path.replace(u'\\', u'/');
    // Empty parts are kept so that "/a", "a//b" and an empty path are refused.
    const QStringList parts = path.split(u'/');
    if (!std::all_of(parts.begin(), parts.end(), IsSafeFileName))
        throw EVX730Excetion(QStringLiteral("Недопустимый путь к файлу: \"%1\"").arg(relativePath));
    return joined(folder, path);
}

QString SafeJoinControllerPath(const QString& folder, const QString& controllerPath)
{
    QString path = controllerPath;
    // Removed before the check, so ".$." becomes ".." and is refused.
    path.remove(u'$');
    path.replace(u'\\', u'/');
    const QStringList levels = path.split(u'/', Qt::SkipEmptyParts);
    return levels.isEmpty() ? folder : SafeJoinPath(folder, levels.join(u'/'));
}
