#pragma once

#include "FileUtils.h"
#include "V730Global.h"

#include <QTemporaryDir>

// A temporary program folder for one test: ExeFolder and every folder below it
// point into it until the object is destroyed, and the folder is removed then.
class TTempHome
{
public:
    TTempHome() : m_guard(m_dir.path()) {}
    // A freed configuration may still be removing its local copies here in
    // the background: a file gone midway must not stop the folder's removal,
    // as it stops the temporary folder's own.
    ~TTempHome() { DeleteFolderTree(m_dir.path()); }

    QString Path() const { return m_dir.path() + u'/'; }
    QString FilePath(const QString& relative) const { return m_dir.filePath(relative); }

private:
    QTemporaryDir m_dir;
    TScopedExeFolder m_guard;
};
