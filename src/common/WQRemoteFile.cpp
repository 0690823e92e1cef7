/*
 * Takes a controller path apart into folder and name, reserves a fresh temporary folder, and on
 * request has the main window's protocol object fetch the file there.
 */
#include "WQRemoteFile.h"

#include "Global.h"
#include "Globalv.h"
#include "SafePath.h"
#include "V730Exception.h"

#include <QDir>

TUsfFolder::TUsfFolder(const QString& failureText) : m_dir(QDir::tempPath() + QStringLiteral("/usfXXXXXX"))
{
    if (!m_dir.isValid())
        throw EVX730Excetion(failureText.arg(QDir::tempPath() + QStringLiteral("/usf")));
}

// For a path without "/" lastIndexOf gives -1, so the remote folder is empty and the whole path is
// the name.
TWQRemoteFile::TWQRemoteFile(const QString& remotePath)
    : m_folder(QStringLiteral("Не удалос создать временную директорию %1!")),
      m_remoteFolder(remotePath.left(remotePath.lastIndexOf(u'/') + 1)),
      m_fileName(remotePath.mid(remotePath.lastIndexOf(u'/') + 1)),
      m_localPath(SafeJoinName(m_folder.Folder(), m_fileName))
{
}

void TWQRemoteFile::Download()
{
    const QString context = QStringLiteral("Не удалось загрузить файл: ") + m_remoteFolder + m_fileName + u'.';
    Q_ASSERT(MainFormProtocol);
    try {
        m_exists = MainFormProtocol->GetFile(m_folder.Folder(), m_remoteFolder, m_fileName, false);
    } catch (EVX730Excetion& e) {
        AddErrorContext(e, context);
        throw;
    }
    // GetFile can also return false without raising; that case raises the context alone.
    if (!m_exists)
        throw EVX730Excetion(context);
}
