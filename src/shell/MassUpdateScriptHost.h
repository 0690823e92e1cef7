#pragma once

#include "ScriptEngine.h"

#include <QString>
#include <QStringList>

class TMassUpdateModel;

// Reads the answer of the remote file check: the output of `md5sum -b` and
// `stat -c %s` for the remote path. Valid only when the answer names the
// path; the digest is the upper-cased text before the first blank, the size
// the text after the first LF without the answer's last character. False
// unless both were read.
bool ParseUFInfoAnswer(const QString& answer, const QString& remotePath, QString& md5, qint64& size);

// The host unit "UnitMassUpdate" of mass-update scripts: what a script does
// on the controller being updated (through MainFormProtocol), on the local
// disk and on the run's result and logs (through the model).
class TMassUpdateScriptHost
{
public:
    static constexpr int kQueryWaitMs = 1500;

    explicit TMassUpdateScriptHost(TMassUpdateModel& model);

    TScriptUnit Unit();

    // How long the remote check waits for the controller's answer.
    int QueryWaitMs = kQueryWaitMs;

    // A path the script gives: absolute as it stands, relative against the
    // package folder; "\" separates as "/" does.
    QString LocalPath(const QString& scriptPath) const;
    // The path after the package folder (beginning with "/"), or the path
    // unchanged when it lies elsewhere.
    QString PackageRelativePath(const QString& path) const;

    bool LoadFileLogged(const QString& remoteFileName, QString& localFileName);
    // Fetches the controller file into the work folder's mirror; false on a
    // refused path or a failed transfer.
    bool DownloadToWorkFolder(const QString& remoteFileName, QString& localFileName);
    bool SendFileChecked(const QString& localFileName, const QString& remoteDir, bool check);
    bool UploadFile(const QString& localPath, const QString& remoteDir, QString& errorText);
    bool QueryRemoteFileInfo(const QString& remotePath, QString& md5, qint64& size);
    // FindFilesEx's search: hits of the mask in the folder, then each
    // sub-folder's, depth-first in name order.
    void FindFilesRecursive(const QString& folder, const QString& mask, bool subDirs, bool files, bool dirs,
                            QStringList& list) const;

    // Our own shell file operations: files or whole trees, replacing what
    // is there; a wildcard is taken in the last level of the source.
    static bool ShellFileCopy(const QString& from, const QString& to);
    static bool ShellFileDelete(const QString& name);
    static bool ShellFileMove(const QString& from, const QString& to);

private:
    void waitForAnswer();

    TMassUpdateModel& m_model;
};
