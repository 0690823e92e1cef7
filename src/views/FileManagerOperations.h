#pragma once

#include "FSFileList.h"
#include "FileEditDocument.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;
class TQVFSAdapter;

// The commands of the file manager without its panels: copying the chosen
// entries between a PC folder and a controller folder, deleting them, making
// folders, creating, opening and starting files. Each works on the transfer
// list that the window fills from a panel's selection; the controller is
// reached through MainFormProtocol and CurrentConfig only. Questions and
// failures are shown over the owner, captioned by Caption.
//
// Folder paths are the panels' "/" forms ending in "/"; controller folders
// are normalised (NormalizeQVPath) before use. Nothing is written into the
// controller's data store ("usr/moravel/store"): that raises
// EVX730AccessDenied ("Отказано в доступе"), which the caller shows.
class TFileManagerOperations
{
public:
    // Opens the text file editor on a path; the entry routines unless a
    // test replaces it. Mode: kFileEditReadOnly, kFileEditNewFile or 0.
    using TOpenEditor = std::function<void(const QString& path, TFileOrigin origin, int mode)>;

    TFileManagerOperations(QWidget* owner, std::shared_ptr<TQVFSAdapter> controllerFS);
    ~TFileManagerOperations();

    // The caption of the window's boxes.
    std::function<QString()> Caption;
    TOpenEditor OpenEditor;

    // Whether the controller path lies in the data store, "." and ".."
    // resolved first.
    static bool IsStorePath(const QString& path);
    // A path as it goes into execute.sh: as it is when made of
    // [A-Za-z0-9/._+-] only, else in single quotes.
    static QString ShellWord(const QString& path);

    // The entries of the running operation; the records stay the panel's.
    TFileList& TransferList() { return m_transfer; }
    // Drops folder and drive entries; false when nothing is left.
    bool RemoveFolderEntries();

    // Copies the listed files; true when at least one was copied.
    bool UploadFiles(const QString& localFolder, const QString& controllerFolder);
    bool DownloadFiles(const QString& localFolder, const QString& controllerFolder);
    // Deletes the listed files; true when at least one was deleted.
    bool DeleteLocalFiles(const QString& folder);
    bool DeleteControllerFiles(const QString& folder);
    // Asks a name and makes that folder in the folder; true when made.
    bool MakeLocalFolder(const QString& folder);
    bool MakeControllerFolder(const QString& folder);
    // Asks a file name and opens an empty editor on it.
    void CreateFile(const QString& folder, bool controller);
    // The editor on an opened entry: controller files of the store only in
    // the viewer.
    void OpenFile(const QString& folder, const QString& name, bool controller);
    // Starts the listed controller files through the controller's command
    // folder; one file alone through "ShellExecute", several through
    // execute.sh.
    void Execute(const QString& folder);

private:
    QString caption() const;
    int ask(const QString& question, int flags) const;
    void showStatus(const QString& text) const;
    void commit() const;
    // The answer to a failed step of a per-file loop: Yes tries again, No
    // goes on, Cancel ends.
    int failed(std::exception* error, const QString& context, int buttons) const;
    QString retryText(const QString& first) const;
    // Runs step on each file of the transfer list with the retry question
    // after a failure; gives the number of files it did.
    int forEachTransfer(const QString& failure, const QString& status,
                        const std::function<bool(const QString&)>& step) const;

    QWidget* m_owner;
    std::shared_ptr<TQVFSAdapter> m_controllerFS;
    TFileList m_transfer {false};
};
