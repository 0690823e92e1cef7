#include "FileDialogs.h"

#include "DialogService.h"

#include <QFileDialog>
#include <QFontMetrics>

#include <optional>

namespace {

std::optional<QStringList> ChooseFiles(QWidget* owner, const TFileDialogOptions& options, const QString& fileName)
{
    const std::unique_ptr<QFileDialog> dialog = CreateFileDialog(owner, options, fileName);
    if (CurrentDialogPresenter().ExecDialog(*dialog) != QDialog::Accepted)
        return std::nullopt;
    QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

} // namespace

bool ExecuteFileDialog(QWidget* owner, const TFileDialogOptions& options, QString& fileName)
{
    const std::optional<QStringList> chosen = ChooseFiles(owner, options, fileName);
    if (!chosen)
        return false;
    fileName = chosen->join(QLatin1Char('|'));
    return true;
}

bool ExecuteOpenFilesDialog(QWidget* owner, const TFileDialogOptions& options, QStringList& files)
{
    TFileDialogOptions multiOpen = options;
    multiOpen.MultiSelect = true;
    multiOpen.Open = true;
    const std::optional<QStringList> chosen = ChooseFiles(owner, multiOpen, {});
    if (!chosen)
        return false;
    files = *chosen;
    return true;
}

QStringList FileDialogNameFilters(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList nameFilters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // Qt takes the patterns from the last parentheses and, with
        // HideNameFilterDetails, shows what stands before them.
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        nameFilters.append(parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return nameFilters;
}

namespace {

// The dialog's size in characters of its font.
constexpr int kFileDialogColumns = 110;
constexpr int kFileDialogLines = 28;

} // namespace

std::unique_ptr<QFileDialog> CreateFileDialog(QWidget* owner, const TFileDialogOptions& options,
                                              const QString& fileName)
{
    auto dialog = std::make_unique<QFileDialog>(owner, options.Title, options.InitialFolder);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    if (options.Open) {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(options.MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
    }
    const QStringList nameFilters = FileDialogNameFilters(options.Filter);
    if (!nameFilters.isEmpty())
        dialog->setNameFilters(nameFilters);
    dialog->setDefaultSuffix(options.DefaultExt);
    // Qt's own dialog opens at its layout's smallest size, which cuts the
    // size and type columns of its file list.
    const QFontMetrics metrics(dialog->font());
    dialog->resize(dialog->sizeHint().expandedTo(QSize(metrics.averageCharWidth() * kFileDialogColumns,
                                                       metrics.height() * kFileDialogLines)));
    if (!fileName.isEmpty())
        dialog->selectFile(fileName);
    return dialog;
}
