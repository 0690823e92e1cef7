#pragma once

#include "DLLUtils.h"

#include <QFile>
#include <QTemporaryDir>

// A temporary installation folder for one test: the optional outside
// libraries are looked for in it until the object is destroyed.
class TTempInstallFolder
{
public:
    TTempInstallFolder() : m_guard(m_dir.path()) {}

    QString Path() const { return m_dir.path() + u'/'; }

    // Copies a library the build made into the folder as the file of the
    // name (libName.so); false when the copy fails.
    bool Install(const QString& builtFile, const QString& name) const
    {
        return QFile::copy(builtFile, DllFilePath(name));
    }

private:
    QTemporaryDir m_dir;
    TScopedInstallFolder m_guard;
};
