#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// Puts the input into a file of the given name in a temporary folder that
// lives as long as the process; the file's path, or an empty text when it
// could not be written.
inline QString WriteFuzzFile(QByteArrayView bytes, const QString& name)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes.data(), bytes.size()) != bytes.size())
        return {};
    return path;
}
