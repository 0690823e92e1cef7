#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QFileDialog;
class QWidget;

// The open and save dialogs of the program, run through the dialog service.
struct TFileDialogOptions
{
    QString Title;
    // Display and pattern pairs separated by "|", patterns separated by ";":
    // "Файл MS Excel (*.xls)|*.xls|Все файлы(*.*)|*.*".
    QString Filter;
    QString InitialFolder;
    // Added to a typed name without an extension.
    QString DefaultExt;
    bool MultiSelect = false;
    // False: the save dialog, which asks before overwriting a file.
    bool Open = true;
    // False: the save dialog leaves the overwrite question to its caller.
    bool ConfirmOverwrite = true;
    // False: the open dialog also takes a name that does not exist yet.
    bool MustExist = true;
};

// Runs the open or save dialog starting with the file name; on confirm the
// file name becomes the chosen full path, or with MultiSelect the chosen full
// paths joined by "|", and the result is true. The open dialog accepts only
// existing files.
bool ExecuteFileDialog(QWidget* owner, const TFileDialogOptions& options, QString& fileName);
// The multi-select open dialog whatever the options say; on confirm the chosen
// full paths replace the list.
bool ExecuteOpenFilesDialog(QWidget* owner, const TFileDialogOptions& options, QStringList& files);

// A file size as the file dialogs show it, in the program's (Russian)
// locale: "512 Б", "1,5 кБ", "2,8 ГБ".
QString FileSizeText(qint64 bytes);

// Qt name filters of a filter of display and pattern pairs; each shows only
// its display text. A display text without a pattern is dropped.
QStringList FileDialogNameFilters(const QString& filter);
// The dialog that ExecuteFileDialog runs.
std::unique_ptr<QFileDialog> CreateFileDialog(QWidget* owner, const TFileDialogOptions& options,
                                              const QString& fileName);
