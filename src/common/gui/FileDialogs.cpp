#include "FileDialogs.h"

#include "DialogService.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QSplitter>
#include <QTreeView>

#include <algorithm>
#include <optional>
#include <utility>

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

QString FileSizeText(qint64 bytes)
{
    // "Б" needs no declension where Qt's "байты" reads wrong.
    constexpr qint64 kKilobyte = 1024;
    if (bytes < kKilobyte)
        return QStringLiteral("%1 Б").arg(bytes);
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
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

// Qt's file list formats sizes and dates in the system's locale (English on a
// machine set to C) and its translation lacks the folder's type name: the
// program's own Russian texts are shown instead.
class TRussianFileListTexts final : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || files == nullptr)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
        case kSizeColumn:
            return files->isDir(source) ? QString() : FileSizeText(files->size(source));
        case kTypeColumn:
            return files->isDir(source) ? QStringLiteral("Папка") : QIdentityProxyModel::data(index, role);
        case kDateColumn:
            return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }

private:
    // The columns of Qt's file system model.
    static constexpr int kSizeColumn = 1;
    static constexpr int kTypeColumn = 2;
    static constexpr int kDateColumn = 3;
};

// The dialog's size in characters of its font.
constexpr int kFileDialogColumns = 140;
constexpr int kFileDialogLines = 30;
// The places beside the file list ("Компьютер" and the folders).
constexpr int kFileDialogPlaces = 18;

} // namespace

std::unique_ptr<QFileDialog> CreateFileDialog(QWidget* owner, const TFileDialogOptions& options,
                                              const QString& fileName)
{
    auto dialog = std::make_unique<QFileDialog>(owner, options.Title, options.InitialFolder);
    // Only Qt's own dialog shows it (a native dialog keeps its own texts); the
    // dialog owns it.
    dialog->setProxyModel(new TRussianFileListTexts(dialog.get()));
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    if (options.Open) {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(options.MultiSelect ? QFileDialog::ExistingFiles
                            : options.MustExist ? QFileDialog::ExistingFile
                                                : QFileDialog::AnyFile);
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setOption(QFileDialog::DontConfirmOverwrite, !options.ConfirmOverwrite);
    }
    const QStringList nameFilters = FileDialogNameFilters(options.Filter);
    if (!nameFilters.isEmpty())
        dialog->setNameFilters(nameFilters);
    dialog->setDefaultSuffix(options.DefaultExt);
    // Qt's own dialog opens at its layout's smallest size, which cuts the
    // size and type columns of its file list.
    const QFontMetrics metrics(dialog->font());
    const QSize size = dialog->sizeHint().expandedTo(
        QSize(metrics.averageCharWidth() * kFileDialogColumns, metrics.height() * kFileDialogLines));
    dialog->resize(size);
    const int places = metrics.averageCharWidth() * kFileDialogPlaces;
    if (auto* splitter = dialog->findChild<QSplitter*>(QStringLiteral("splitter")))
        splitter->setSizes({places, size.width() - places});
    // The size, type and date columns as wide as their longest texts, the
    // name taking the rest.
    if (auto* files = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        const int padding = 3 * metrics.averageCharWidth();
        QHeaderView* header = files->header();
        int others = 0;
        for (const auto& [column, longest] :
             {std::pair {1, QStringLiteral("1023,9 кБ")}, std::pair {2, QStringLiteral("Файл vx730cfg")},
              std::pair {3, QStringLiteral("31.12.2026 23:59")}}) {
            const int width = metrics.horizontalAdvance(longest) + padding;
            header->resizeSection(column, width);
            others += width;
        }
        header->resizeSection(0, std::max(header->sectionSize(0), size.width() - places - others - 4 * padding));
    }
    if (!fileName.isEmpty())
        dialog->selectFile(fileName);
    return dialog;
}
