/*
 * Gives a mass-update script its routines: setting the outcome, moving files to and from the
 * controller, editing INI files, searching, and copying or deleting on the local disk. Unit()
 * binds each script header to a lambda that reads its arguments by index, calls a method here or
 * the model, and stores the result. Names from the script pass through LocalPath, which resolves
 * them against the package folder, while transfers go through the global MainFormProtocol and keep
 * their local copies under the model's WorkFolder. The checked send asks the controller for a
 * file's MD5 and size by uploading a small shell script, waiting, and downloading its answer.
 * Failures reach the script as False, a default value or a log line, and C++ exceptions from the
 * guarded calls stop here.
 */
#include "MassUpdateScriptHost.h"

#include "FileUtils.h"
#include "Global.h"
#include "Globalv.h"
#include "MD5.h"
#include "MassUpdateModel.h"
#include "ProfileIniFile.h"
#include "SafePath.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include <functional>

namespace {

// The uploaded script writes this file and the query deletes and downloads it, so one constant
// keeps both ends on the same path.
const QString kAnswerRemote = QStringLiteral("/tmp/UFInfo.txt");

// Meant for log lines and messages: quotes inside the text are not escaped. Text for a shell
// command goes through shellQuoted instead.
QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

// A path for /bin/sh: one argument whatever it holds.
QString shellQuoted(const QString& text)
{
    QString t = text;
    // Inside single quotes the shell has no escape, so each ' closes the string, adds an escaped
    // quote and opens a new string: a'b becomes 'a'\''b'.
    t.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + t + u'\'';
}

// Codes 0 to 31 count, so tab, CR and LF do too. A LF would split the line of the shell script
// that holds the path.
bool hasControlChar(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < 32)
            return true;
    return false;
}

// The Windows attribute bits that the search compares.
enum : int
{
    // Separate bits, so one entry can carry several and a search can test for several at once.
    kReadOnly = 0x01,
    kHidden = 0x02,
    kSystem = 0x04,
    kDirectory = 0x10,
    kArchive = 0x20,
};

// Linux has no attribute bits: a name beginning with "." is hidden, what is
// neither a plain file nor a folder (links included, never followed) is
// system, a file the owner cannot write is read-only, and every plain file
// counts as archived, so that plain files are found.
int attributesOf(const QFileInfo& info)
{
    // Example: a plain file ".profile" that its owner cannot write gets 0x02 + 0x20 + 0x01 = 0x23.
    int attributes = 0;
    if (info.fileName().startsWith(u'.'))
        attributes |= kHidden;
    // The link test comes first because isDir() and isFile() follow links. A link to a folder must
    // not get kDirectory, or the recursive search would walk through it and could loop.
    if (info.isSymLink() || (!info.isFile() && !info.isDir()))
        attributes |= kSystem;
    else if (info.isDir())
        attributes |= kDirectory;
    else
        attributes |= kArchive;
    // Tests the owner's write permission on the entry, not whether this process may write it.
    if (!info.permission(QFileDevice::WriteOwner))
        attributes |= kReadOnly;
    return attributes;
}

bool matchesMask(const QString& name, const QString& mask)
{
    // "*.*" is taken as "every name", as on Windows. Converted to an expression it would demand a
    // dot and miss a file called "README".
    if (mask == QLatin1String("*.*") || mask == QLatin1String("*"))
        return true;
    // The converted expression is anchored, so the whole name has to match, in any letter case:
    // "log?.txt" takes "LOG1.TXT" but not "log10.txt".
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(mask),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch();
}

// Hidden and System bring in dot names, dangling links and special files; without them a folder
// copy would leave those out. NoDotAndDotDot keeps the recursive callers from entering the same
// folder or its parent. Sorting by name gives copies and search results a steady order.
QFileInfoList entriesOf(const QString& folder)
{
    return QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
}

// Empty, NUL-holding and root names are never handed to a file operation.
bool refusedName(const QString& name)
{
    // Cleaning works on the text alone and catches other spellings of the root, such as "/tmp/..".
    const QString cleaned = QDir::cleanPath(name);
    return name.isEmpty() || name.contains(QChar(0)) || cleaned == QLatin1String("/");
}

// The sources a name stands for: a wildcard in its last level expands to the
// matching entries.
QStringList expand(const QString& name)
{
    // A name without wildcards yields itself when it exists. exists() follows links, so the extra
    // isSymLink() test lets a dangling link still be copied or deleted. A missing name yields an
    // empty list, which the callers turn into failure. Wildcards in the levels above the last are
    // taken literally.
    const QFileInfo info(name);
    const QString last = info.fileName();
    if (!last.contains(u'*') && !last.contains(u'?'))
        return QFileInfo::exists(name) || info.isSymLink() ? QStringList {name} : QStringList {};
    QStringList list;
    for (const QFileInfo& entry : entriesOf(info.path()))
        if (matchesMask(entry.fileName(), last))
            list.append(entry.filePath());
    return list;
}

// A link to a folder is removed as a link, and its target stays. A real folder goes with its
// contents, and DeleteFolderTree reports success as 1.
bool removePath(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        return DeleteFolderTree(path) == 1;
    return QFile::remove(path);
}

// Copies a folder level by level and stops at the first failure; what was copied before that stays
// in the target.
bool copyPath(const QString& from, const QString& to)
{
    const QFileInfo info(from);
    if (info.isDir() && !info.isSymLink()) {
        // mkpath also succeeds when the folder exists, so copying onto an existing folder merges
        // into it.
        if (!QDir().mkpath(to))
            return false;
        for (const QFileInfo& entry : entriesOf(from))
            if (!copyPath(entry.filePath(), to + u'/' + entry.fileName()))
                return false;
        return true;
    }
    // A file or link does not replace a real folder of the same name; the copy fails instead.
    if (QFileInfo(to).isDir() && !QFileInfo(to).isSymLink())
        return false;
    QFile::remove(to);
    return QFile::copy(from, to);
}

// Where a source goes: into the target when it is a folder (or when several
// sources go), else onto the target's name.
QString targetFor(const QString& source, const QString& to, bool several)
{
    // With "/b" an existing folder, "/a/x.ini" goes to "/b/x.ini". When the last names are equal
    // the target is used as it stands: folder "/a/cfg" copied to an existing "/b/cfg" merges there
    // and does not become "/b/cfg/cfg".
    const QFileInfo target(to);
    if (several || (target.isDir() && !target.isSymLink() && QFileInfo(source).fileName() != target.fileName()))
        return to + u'/' + QFileInfo(source).fileName();
    return to;
}

// Shared by copy and move: checks both names, expands the source and runs op on each source with
// its own target. All sources are listed before the first op, so files that op creates are not
// picked up. The first failure ends the loop, and earlier sources stay done.
bool forEachSource(const QString& from, const QString& to, const std::function<bool(const QString&, const QString&)>& op)
{
    if (refusedName(from) || refusedName(to))
        return false;
    const QStringList sources = expand(from);
    if (sources.isEmpty())
        return false;
    // A wildcard that matched a single entry must still treat the target as a folder. For "*.ini"
    // with "x.ini" as its one match the two last names differ, so several is true.
    const bool several = sources.size() > 1 || QFileInfo(from).fileName() != QFileInfo(sources.first()).fileName();
    for (const QString& source : sources)
        if (!op(source, targetFor(source, to, several)))
            return false;
    return true;
}

// Runs f and swallows std::exception. Callers set their result to False or the script's default
// beforehand, so that value stands when f is cut short.
template <class F>
void guarded(F&& f)
{
    try {
        f();
    } catch (const std::exception&) {
        // INI and file routines never raise into the script.
    }
}

} // namespace

bool ParseUFInfoAnswer(const QString& answer, const QString& remotePath, QString& md5, qint64& size)
{
    md5.clear();
    size = -1;
    // md5sum prints the path next to the sum, so an answer without it does not belong to this file
    // or holds no sum.
    if (remotePath.isEmpty() || !answer.contains(remotePath))
        return false;
    const qsizetype blank = answer.indexOf(u' ');
    if (blank > 0)
        md5 = answer.left(blank).toUpper();
    const qsizetype lf = answer.indexOf(u'\n');
    // The rest needs at least one digit and one closing character. The last character is dropped
    // without a look, since stat ends its output with a line feed.
    if (lf > 0 && answer.size() - lf - 1 >= 2) {
        bool ok = false;
        const qint64 value = answer.mid(lf + 1, answer.size() - lf - 2).toLongLong(&ok, 10);
        size = ok ? value : -1;
    }
    // Both parts are needed. On false one of them may still be filled, so callers have to go by
    // the return value.
    return !md5.isEmpty() && size >= 0;
}

// Keeps a reference, so the model has to outlive this object.
TMassUpdateScriptHost::TMassUpdateScriptHost(TMassUpdateModel& model) : m_model(model)
{
}

// Scripts may use backslashes. With the package folder "/p/", "cfg\a.ini" becomes "/p/cfg/a.ini",
// while "\tmp\a.ini" counts as absolute and becomes "/tmp/a.ini". The two parts are joined without
// a separator, so PackageFolder() has to end with "/".
QString TMassUpdateScriptHost::LocalPath(const QString& scriptPath) const
{
    QString path = scriptPath;
    path.replace(u'\\', u'/');
    if (path.startsWith(u'/'))
        return path;
    return m_model.PackageFolder() + path;
}

// Shortens paths for the log. The folder's last character, its slash, is cut off first, so the
// result keeps a leading one: "/p/cfg/a.ini" becomes "/cfg/a.ini". Other paths come back
// unchanged.
QString TMassUpdateScriptHost::PackageRelativePath(const QString& path) const
{
    QString folder = m_model.PackageFolder();
    folder.chop(1);
    if (!folder.isEmpty() && path.startsWith(folder))
        return path.mid(folder.size());
    return path;
}

// Rebuilds the controller's folders below WorkFolder, so files of the same name from different
// folders do not overwrite each other. localFileName is set after the transfer has succeeded and
// is empty on every failure.
bool TMassUpdateScriptHost::DownloadToWorkFolder(const QString& remoteFileName, QString& localFileName)
{
    localFileName.clear();
    if (m_model.WorkFolder.isEmpty() || !MainFormProtocol)
        return false;
    QString remote = remoteFileName;
    remote.replace(u'/', u'\\');
    // Without a separator lastIndexOf gives -1 and cut is 0: the folder part is empty and the
    // whole text is the file name.
    const qsizetype cut = remote.lastIndexOf(u'\\') + 1;
    QString folderPart = remote.left(cut);
    const QString fileName = remote.mid(cut);
    // Copied before the slashes are stripped, because the controller needs the full folder. For
    // "/etc/app/a.ini" this is "/etc/app/", while the local part below shrinks to "etc\app" and
    // can be joined to WorkFolder.
    QString controllerFolder = folderPart;
    controllerFolder.replace(u'\\', u'/');
    while (folderPart.startsWith(u'\\'))
        folderPart.remove(0, 1);
    while (folderPart.endsWith(u'\\'))
        folderPart.chop(1);
    // Both local names are built before a folder is created or a transfer starts, so an exception
    // while joining them leaves the disk untouched and gives False.
    try {
        const QString localFolder =
            folderPart.isEmpty() ? m_model.WorkFolder : SafeJoinPath(m_model.WorkFolder, folderPart) + u'/';
        const QString localPath = SafeJoinName(localFolder, fileName);
        CreateFolderPath(localFolder);
        if (!MainFormProtocol->GetFile(localFolder, controllerFolder, fileName, true))
            return false;
        localFileName = localPath;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The script's LoadFile, with a log line for either outcome. The MD5 query calls
// DownloadToWorkFolder directly, so its helper file does not show up in the log.
bool TMassUpdateScriptHost::LoadFileLogged(const QString& remoteFileName, QString& localFileName)
{
    if (DownloadToWorkFolder(remoteFileName, localFileName)) {
        m_model.LogScript(QStringLiteral("[OK-LOAD-FILE] ") + quoted(remoteFileName) + QStringLiteral(" -> ")
                          + quoted(PackageRelativePath(localFileName)));
        return true;
    }
    m_model.LogScript(QStringLiteral("[ERROR-LOAD-FILE] ") + quoted(remoteFileName));
    return false;
}

// errorText is filled when the local file is missing. A missing connection or a failed transfer
// returns false with it empty, and the caller then logs its general error line alone.
bool TMassUpdateScriptHost::UploadFile(const QString& localPath, const QString& remoteDir, QString& errorText)
{
    errorText.clear();
    const QFileInfo info(localPath);
    if (!info.isFile()) {
        errorText = QStringLiteral("Нет файла на диске ") + quoted(localPath);
        return false;
    }
    // The folder is passed with forward slashes and a closing one. An empty folder stays empty,
    // since adding a slash would turn it into the root.
    QString folder = remoteDir;
    folder.replace(u'\\', u'/');
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    if (!MainFormProtocol)
        return false;
    try {
        return MainFormProtocol->SendFile(info.path() + u'/', folder, info.fileName(), true);
    } catch (const std::exception&) {
        return false;
    }
}

// With check set, the file is sent unless the controller already holds the same content. A query
// that fails for whatever reason falls through to the normal send, so the check can save a
// transfer but not block one.
bool TMassUpdateScriptHost::SendFileChecked(const QString& localFileName, const QString& remoteDir, bool check)
{
    const QString local = LocalPath(localFileName);
    const QString relative = PackageRelativePath(local);
    if (check) {
        // Builds the full remote name for the query: "\etc\app" and "a.ini" give "/etc/app/a.ini".
        // The log lines keep remoteDir as the script wrote it.
        QString remotePath = remoteDir;
        if (!remotePath.endsWith(u'\\') && !remotePath.endsWith(u'/'))
            remotePath += u'\\';
        remotePath.replace(u'\\', u'/');
        remotePath += QFileInfo(local).fileName();
        QString remoteMd5;
        qint64 remoteSize = -1;
        if (QueryRemoteFileInfo(remotePath, remoteMd5, remoteSize)) {
            const QString localMd5 = Md5DigestToHex(Md5OfFile(local), {});
            // The comparison is case-sensitive and the remote sum arrives in upper case, so the
            // local digits have to be upper case too. An empty local sum does not count as a
            // match.
            if (!localMd5.isEmpty() && localMd5 == remoteMd5 && QFileInfo(local).size() == remoteSize) {
                m_model.LogScript(QStringLiteral("[SKIP-SEND] ") + quoted(relative) + QStringLiteral(" -> ")
                                  + quoted(remoteDir));
                // Skipping counts as success: the script learns that the file is in place, not
                // whether it was sent.
                return true;
            }
        }
    }
    QString errorText;
    if (UploadFile(local, remoteDir, errorText)) {
        m_model.LogScript(QStringLiteral("[OK-SEND] ") + quoted(relative) + QStringLiteral(" -> ") + quoted(remoteDir));
        return true;
    }
    if (!errorText.isEmpty())
        m_model.LogScript(QStringLiteral("[ERROR-SEND-INFO] ") + errorText);
    m_model.LogScript(QStringLiteral("[ERROR-SEND] ") + quoted(relative) + QStringLiteral(" -> ") + quoted(remoteDir));
    return false;
}

// Gives the controller time to run the uploaded script. Nothing here notices the answer arriving,
// so the wait lasts the full QueryWaitMs unless a stop ends it. The nested event loop keeps the
// application handling events, so other code can run during the call.
void TMassUpdateScriptHost::waitForAnswer()
{
    if (m_model.StopRequested())
        return;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(QueryWaitMs);
    // The lambda refers to the local loop, so it must be cleared before this method returns; a
    // later call would otherwise reach a destroyed object.
    m_model.StopWaits = [&loop] { loop.quit(); };
    loop.exec();
    m_model.StopWaits = nullptr;
}

// Uploads a script that writes the sum and size to kAnswerRemote, then a console file that names
// this script, waits, and parses the downloaded answer. Each step needs the one before it, and a
// failed step skips the rest.
bool TMassUpdateScriptHost::QueryRemoteFileInfo(const QString& remotePath, QString& md5, qint64& size)
{
    md5.clear();
    size = -1;
    // A path with a control character cannot be quoted for the controller's
    // console line by line; it is simply sent.
    if (m_model.WorkFolder.isEmpty() || !MainFormProtocol || hasControlChar(remotePath))
        return false;
    const QString script = m_model.WorkFolder + QStringLiteral("UFInfo.sh");
    const QString console = m_model.WorkFolder + QStringLiteral("console_file.txt");
    QString answerFile;
    bool ok = false;
    QString errorText;
    const QString quotedPath = shellQuoted(remotePath);
    // An answer left by an earlier check must not count as this one's.
    guarded([] { MainFormProtocol->DeleteFile(kAnswerRemote, true); });
    // ">" starts the answer file with the md5sum line and ">>" appends the size, which is the
    // order ParseUFInfoAnswer expects. The script is uploaded before the console file, so it is in
    // place when the command naming it arrives.
    if (SaveTextToFile(script,
                       QStringLiteral("#!/bin/sh\nmd5sum -b ") + quotedPath + QStringLiteral(" > ") + kAnswerRemote
                           + QStringLiteral("\nstat -c %s ") + quotedPath + QStringLiteral(" >> ") + kAnswerRemote
                           + u'\n',
                       false, false)
        && UploadFile(script, QStringLiteral("/tmp/"), errorText)
        && SaveTextToFile(console, QStringLiteral("ShellExecute /tmp/UFInfo.sh\r\nEND;\r\n"), false, false)
        && UploadFile(console, QStringLiteral("/tmp/"), errorText)) {
        waitForAnswer();
        QString answer;
        // A stop cuts the wait short, when the answer may be missing or half written, so it is not
        // read then.
        if (!m_model.StopRequested() && DownloadToWorkFolder(kAnswerRemote, answerFile)
            && LoadTextFromFile(answerFile, answer))
            ok = ParseUFInfoAnswer(answer, remotePath, md5, size);
    }
    // The local helper files go whatever the outcome. answerFile is empty unless the download
    // succeeded.
    QFile::remove(script);
    QFile::remove(console);
    if (!answerFile.isEmpty())
        QFile::remove(answerFile);
    return ok;
}

// Appends to list and does not clear it, which lets the recursion collect into one list. Matches
// of a folder come before those of its subfolders.
void TMassUpdateScriptHost::FindFilesRecursive(const QString& folder, const QString& mask, bool subDirs, bool files,
                                               bool dirs, QStringList& list) const
{
    // Files alone give 0x27, folders alone 0x10, both 0x37. With neither wanted there is nothing
    // to find.
    const int set = (files ? kReadOnly | kHidden | kSystem | kArchive : 0) | (dirs ? kDirectory : 0);
    if (set == 0)
        return;
    const QFileInfoList entries = entriesOf(folder);
    for (const QFileInfo& entry : entries) {
        const int attributes = attributesOf(entry);
        // Hidden, system and folder entries are dropped unless their bit was asked for. Searching
        // folders alone therefore skips ".git" (0x12), and a plain file (0x20) passes here but
        // shares no bit with 0x10 below.
        if ((attributes & kHidden && !(set & kHidden)) || (attributes & kSystem && !(set & kSystem))
            || (attributes & kDirectory && !(set & kDirectory)))
            continue;
        if ((attributes & set) && matchesMask(entry.fileName(), mask))
            list.append(folder + u'/' + entry.fileName());
    }
    if (!subDirs)
        return;
    // The second pass ignores the mask and the dirs flag, so "*.ini" is also found inside folders
    // that do not match it. Hidden folders and links are not entered.
    for (const QFileInfo& entry : entries) {
        const int attributes = attributesOf(entry);
        if (attributes & (kHidden | kSystem) || !(attributes & kDirectory))
            continue;
        FindFilesRecursive(folder + u'/' + entry.fileName(), mask, subDirs, files, dirs, list);
    }
}

bool TMassUpdateScriptHost::ShellFileCopy(const QString& from, const QString& to)
{
    return forEachSource(from, to, [](const QString& s, const QString& t) { return copyPath(s, t); });
}

// A name or wildcard that matches nothing is a failure. Deleting stops at the first entry that
// cannot be removed, and those before it are gone.
bool TMassUpdateScriptHost::ShellFileDelete(const QString& name)
{
    if (refusedName(name))
        return false;
    const QStringList sources = expand(name);
    if (sources.isEmpty())
        return false;
    for (const QString& source : sources)
        if (!removePath(source))
            return false;
    return true;
}

bool TMassUpdateScriptHost::ShellFileMove(const QString& from, const QString& to)
{
    return forEachSource(from, to, [](const QString& s, const QString& t) {
        // Renaming does not replace an existing target, so it is cleared first. Comparing
        // canonical paths spares the source when both names lead to the same entry.
        if (QFileInfo::exists(t) && QFileInfo(t).canonicalFilePath() != QFileInfo(s).canonicalFilePath())
            removePath(t);
        if (QFile::rename(s, t) || QDir().rename(s, t))
            return true;
        // Reached when renaming fails, as for a folder moved to another file system. The source is
        // removed after the whole copy has succeeded.
        return copyPath(s, t) && removePath(s);
    });
}

// The routines capture this object or the model by reference, so both have to outlive the returned
// unit. Argument indexes follow the order in the header text, from 0; changing a header means
// changing the indexes in its lambda.
TScriptUnit TMassUpdateScriptHost::Unit()
{
    TScriptUnit unit(QStringLiteral("UnitMassUpdate"));
    TMassUpdateModel& model = m_model;
    auto declare = [&unit](const char* header, TScriptUnit::TRoutine routine) {
        unit.AddRoutine(QString::fromLatin1(header), std::move(routine));
    };
    // Stores the outcome for the current run; a later call replaces an earlier one. The "Exit"
    // routines pass their call so that the program is stopped after the outcome is stored, the
    // others pass nullptr and the script goes on.
    auto result = [&model](int state, const QString& message, TScriptCall* stop) {
        model.ResultState = state;
        model.ResultMessage = message;
        if (stop)
            stop->Program().Stop();
    };
    declare("procedure UpdateIsOK", [result](TScriptCall&) { result(kMassUpdateOK, {}, nullptr); });
    declare("procedure UpdateIsError(ErrorMessage: String)",
            [result](TScriptCall& c) { result(kMassUpdateError, c.ArgString(0), nullptr); });
    declare("procedure UpdateIsErrorExit(ErrorMessage: String)",
            [result](TScriptCall& c) { result(kMassUpdateError, c.ArgString(0), &c); });
    declare("procedure UpdateIsFatalError(FatalErrorMessage: String)",
            [result](TScriptCall& c) { result(kMassUpdateFatal, c.ArgString(0), nullptr); });
    declare("procedure UpdateIsFatalErrorExit(FatalErrorMessage: String)",
            [result](TScriptCall& c) { result(kMassUpdateFatal, c.ArgString(0), &c); });
    declare("procedure SetTypeOfDevice(TypeString: String)", [&model](TScriptCall& c) {
        // A negative CurrentRow means no list row belongs to the run, so there is nothing to
        // change.
        if (model.CurrentRow >= 0)
            model.SetRowType(model.CurrentRow, c.ArgString(0));
    });
    declare("function LoadFile(RemoteFileName: String; var ResultLocalFileName: String): Boolean",
            [this](TScriptCall& c) {
                QString local;
                const bool ok = LoadFileLogged(c.ArgString(0), local);
                // The var parameter is written on failure too, so the script sees an empty name
                // and not its old value.
                c.SetVar(1, TValue::FromString(local));
                c.SetResult(TValue::FromBool(ok));
            });
    declare("function SendFile(LocalFileName: String; RemoteDir: String): Boolean", [this](TScriptCall& c) {
        c.SetResult(TValue::FromBool(SendFileChecked(c.ArgString(0), c.ArgString(1), false)));
    });
    declare("function SendFileIfNeed(LocalFileName: String; RemoteDir: String): Boolean", [this](TScriptCall& c) {
        c.SetResult(TValue::FromBool(SendFileChecked(c.ArgString(0), c.ArgString(1), true)));
    });
    declare("procedure IniDelKey(FileName, Section, KeyIdent: String)", [this](TScriptCall& c) {
        // A procedure has no result, so a failure to change or write the file goes unnoticed by
        // the script.
        guarded([&] {
            TProfileIniFile ini(LocalPath(c.ArgString(0)));
            ini.DeleteKey(c.ArgString(1), c.ArgString(2));
            ini.UpdateFile();
        });
    });
    declare("procedure IniDelSection(FileName, Section: String)", [this](TScriptCall& c) {
        guarded([&] {
            TProfileIniFile ini(LocalPath(c.ArgString(0)));
            ini.EraseSection(c.ArgString(1));
            ini.UpdateFile();
        });
    });
    declare("function IniGetStr(FileName, Section, KeyIdent, Default: String): String", [this](TScriptCall& c) {
        // Starts as the script's default, which is what it gets back if reading throws.
        QString value = c.ArgString(3);
        guarded([&] { value = TProfileIniFile(LocalPath(c.ArgString(0))).ReadString(c.ArgString(1), c.ArgString(2), value); });
        c.SetResult(TValue::FromString(value));
    });
    declare("function IniGetInt(FileName, Section, KeyIdent: String; Default: Integer): Integer",
            [this](TScriptCall& c) {
                qint64 value = c.ArgInt(3);
                guarded([&] {
                    value = TProfileIniFile(LocalPath(c.ArgString(0))).ReadInteger(c.ArgString(1), c.ArgString(2), int(value));
                });
                c.SetResult(TValue::FromInt(value));
            });
    declare("function IniGetFloat(FileName, Section, KeyIdent: String; Default: Float): Float",
            [this](TScriptCall& c) {
                double value = c.ArgFloat(3);
                guarded([&] {
                    value = TProfileIniFile(LocalPath(c.ArgString(0))).ReadFloat(c.ArgString(1), c.ArgString(2), value);
                });
                c.SetResult(TValue::FromFloat(value));
            });
    // Shared by the three IniSet functions, which differ in the write step. ok turns true after
    // UpdateFile has returned, so an exception in opening, changing or writing gives False. The
    // routines capture this lambda by value because the local one ends with Unit().
    auto iniSet = [this](TScriptCall& c, const std::function<void(TProfileIniFile&)>& write) {
        bool ok = false;
        guarded([&] {
            TProfileIniFile ini(LocalPath(c.ArgString(0)));
            write(ini);
            ini.UpdateFile();
            ok = true;
        });
        c.SetResult(TValue::FromBool(ok));
    };
    declare("function IniSetStr(FileName, Section, KeyIdent, Value: String): Boolean", [iniSet](TScriptCall& c) {
        iniSet(c, [&c](TProfileIniFile& ini) { ini.WriteString(c.ArgString(1), c.ArgString(2), c.ArgString(3)); });
    });
    declare("function IniSetInt(FileName, Section, KeyIdent: String; Value: Integer): Boolean",
            [iniSet](TScriptCall& c) {
                iniSet(c, [&c](TProfileIniFile& ini) {
                    ini.WriteString(c.ArgString(1), c.ArgString(2), QString::number(c.ArgInt(3)));
                });
            });
    // Controller files hold "." whatever the user's separator.
    declare("function IniSetFloat(FileName, Section, KeyIdent: String; Value: Float): Boolean",
            [iniSet](TScriptCall& c) {
                iniSet(c, [&c](TProfileIniFile& ini) { ini.WriteFloat(c.ArgString(1), c.ArgString(2), c.ArgFloat(3), u'.'); });
            });
    declare("procedure Log(MessageString: String)", [&model](TScriptCall& c) { model.LogScript(c.ArgString(0)); });
    declare("procedure LogInfo(MessageString: String)", [&model](TScriptCall& c) {
        model.LogScript(c.ArgString(0));
        // Shows the message in the row as well, passing the row's present State back so that it
        // does not change.
        if (model.CurrentRow >= 0)
            model.SetRowResult(model.CurrentRow, model.Row(model.CurrentRow).State, c.ArgString(0));
    });
    declare("function GetUpdateDir: String",
            [&model](TScriptCall& c) { c.SetResult(TValue::FromString(model.PackageFolder())); });
    declare("function DirectoryExists(Name: String): Boolean", [this](TScriptCall& c) {
        c.SetResult(TValue::FromBool(QFileInfo(LocalPath(c.ArgString(0))).isDir()));
    });
    declare("procedure FindFilesEx(var ResultStringList: TObject; StartPath: String; DoSubDir, DoFindFile, "
            "DoFindDir: Boolean)",
            [this, &model](TScriptCall& c) {
                // The object, its host object and its class are checked in turn, each needing the
                // one before. A failed check logs its reason and leaves the script's list as it
                // was.
                TScriptObject* object = c.ArgObject(0);
                if (!object) {
                    model.LogScript(QStringLiteral("[ERR] FindFilesEx: ResultStringList not Assigned!"));
                    return;
                }
                if (!object->HostObject()) {
                    model.LogScript(QStringLiteral("[ERR] FindFilesEx: ResultStringList.ExternalObject not Assigned!"));
                    return;
                }
                QStringList* lines = ScriptStringsLines(object);
                if (object->ClassName() != QLatin1String("TStringList") || !lines) {
                    model.LogScript(QStringLiteral("[ERR] FindFilesEx: ResultStringList.ClassName(\"")
                                    + object->ClassName() + QStringLiteral("\") not \"TStringList\"!"));
                    return;
                }
                lines->clear();
                const QString start = LocalPath(c.ArgString(1));
                // The last level of StartPath is the mask: with the package folder "/p/",
                // "cfg\*.ini" searches "/p/cfg" for "*.ini".
                const qsizetype cut = start.lastIndexOf(u'/');
                QStringList found;
                FindFilesRecursive(start.left(cut), start.mid(cut + 1), c.ArgBool(2), c.ArgBool(3), c.ArgBool(4),
                                   found);
                // The search fills a separate list, and its size goes through the call's item
                // check before the script's list receives it.
                c.CheckItemCount(found.size());
                *lines = found;
            });
    declare("function MD5File(FileName: String): String", [this](TScriptCall& c) {
        c.SetResult(TValue::FromString(Md5DigestToHex(Md5OfFile(LocalPath(c.ArgString(0))), {})));
    });
    declare("function ShowDeviceName: String",
            [&model](TScriptCall& c) { c.SetResult(TValue::FromString(model.CurrentName)); });
    declare("function ShowDeviceLink: String",
            [&model](TScriptCall& c) { c.SetResult(TValue::FromString(model.CurrentLink)); });
    declare("function ShellFileCopy(FileFrom, FileTo: String): Boolean", [this](TScriptCall& c) {
        bool ok = false;
        guarded([&] { ok = ShellFileCopy(LocalPath(c.ArgString(0)), LocalPath(c.ArgString(1))); });
        c.SetResult(TValue::FromBool(ok));
    });
    declare("function ShellFileDelete(FileName: String): Boolean", [this](TScriptCall& c) {
        bool ok = false;
        guarded([&] { ok = ShellFileDelete(LocalPath(c.ArgString(0))); });
        c.SetResult(TValue::FromBool(ok));
    });
    declare("function ShellFileMove(FileFrom, FileTo: String): Boolean", [this](TScriptCall& c) {
        bool ok = false;
        guarded([&] { ok = ShellFileMove(LocalPath(c.ArgString(0)), LocalPath(c.ArgString(1))); });
        c.SetResult(TValue::FromBool(ok));
    });
    declare("function ShellFileRename(FileFrom, FileTo: String): Boolean", [this](TScriptCall& c) {
        bool ok = false;
        // The same operation as ShellFileMove. The new name is resolved like any other, against
        // the package folder and not the source's folder: renaming "cfg/a.ini" to "b.ini" puts the
        // file directly in the package folder.
        guarded([&] { ok = ShellFileMove(LocalPath(c.ArgString(0)), LocalPath(c.ArgString(1))); });
        c.SetResult(TValue::FromBool(ok));
    });
    declare("function ReadDeviceList(FilePath: String): Boolean", [this, &model](TScriptCall& c) {
        bool ok = false;
        // The model's host does the reading; an exception from it reaches the script as False.
        guarded([&] { ok = model.Host().ReadDeviceList(LocalPath(c.ArgString(0))); });
        c.SetResult(TValue::FromBool(ok));
    });
    declare("function ReadDataView(FilePath: String): Boolean", [this, &model](TScriptCall& c) {
        bool ok = false;
        guarded([&] { ok = model.Host().ReadDataView(LocalPath(c.ArgString(0))); });
        c.SetResult(TValue::FromBool(ok));
    });
    return unit;
}
