/*
 * Builds the shared frame of the map dialogs and handles their file exchange and error messages. A
 * dialog first makes its toolbar and buttons, then passes the toolbar and its grid to
 * LayoutMapDialog, which adds the closing buttons. The import and export helpers only move text
 * between a file and the caller; turning that text into rows is the caller's work. Questions and
 * failures are shown here, so a caller needs to act only on the returned result.
 */
#include "MapDialogChrome.h"

#include "DialogService.h"
#include "FileUtils.h"
#include "FrameTagSet.h"
#include "MBSlaveMap.h"
#include "MessageBoxes.h"
#include "NumberedRowMap.h"
#include "TagSetModel.h"
#include "TagSetTable.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

QToolBar* NewMapToolBar(QDialog* dialog)
{
    auto* toolbar = new QToolBar(dialog);
    toolbar->setObjectName(QStringLiteral("RzToolbar1"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return toolbar;
}

QAction* AddMapToolAction(QToolBar* toolbar, const QString& caption, const QString& hint,
                          const std::function<void()>& slot)
{
    QAction* action = toolbar->addAction(caption);
    action->setToolTip(hint);
    // The toolbar is the context object, so the connection ends with it and the slot cannot run
    // after the toolbar is destroyed.
    QObject::connect(action, &QAction::triggered, toolbar, slot);
    return action;
}

// Both output pointers are written unconditionally and must not be null. The actions belong to the
// menu, which belongs to the toolbar, so the caller must not delete them.
void AddMapImportExportButton(QToolBar* toolbar, const std::function<void()>& importSlot,
                              const std::function<void()>& exportSlot, QAction** importAction,
                              QAction** exportAction)
{
    auto* fileMenu = new QMenu(toolbar);
    *importAction = fileMenu->addAction(QStringLiteral("Импорт с диска"));
    *exportAction = fileMenu->addAction(QStringLiteral("Экспорт на диск"));
    QObject::connect(*importAction, &QAction::triggered, toolbar, importSlot);
    QObject::connect(*exportAction, &QAction::triggered, toolbar, exportSlot);
    auto* fileButton = new QToolButton(toolbar);
    fileButton->setObjectName(QStringLiteral("BtnExport"));
    fileButton->setText(QStringLiteral("Импорт, экспорт"));
    fileButton->setMenu(fileMenu);
    // A click anywhere on the button opens the menu, since the button has no action of its own.
    fileButton->setPopupMode(QToolButton::InstantPopup);
    toolbar->addWidget(fileButton);
}

void LayoutMapDialog(QDialog* dialog, QToolBar* toolbar, QWidget* grid)
{
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("ButtonOk"));
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("ButtonCancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);

    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(toolbar);
    // The stretch factor of 1 gives the grid the extra height when the dialog grows; the toolbar
    // and the buttons keep theirs.
    layout->addWidget(grid, 1);
    layout->addWidget(buttons);
}

void WriteExportedMap(QDialog* dialog, const QString& fileName, const QString& text)
{
    // Any answer other than yes, including closing the box, leaves the existing file as it is.
    if (QFileInfo::exists(fileName)
        && MessageBoxText(dialog, TMBSlaveMap::kOverwriteCaption, TMBSlaveMap::OverwriteQuestion(fileName),
                          MB_YESNO | MB_ICONQUESTION)
               != IDYES)
        return;
    if (!SaveTextToFile(fileName, text, false, false))
        MessageBoxText(dialog, dialog->windowTitle(), QStringLiteral("Не удалось записать файл: %1.").arg(fileName),
                       MB_OK | MB_ICONERROR);
}

// The file is read before the question is asked, so an unreadable file is reported without
// bothering the user about replacing rows. After a "no" the text already holds the file's
// contents, so callers must go by the result and not by the text.
bool ReadImportedMap(QDialog* dialog, const QString& fileName, bool tableHasRows, const QString& importQuestion,
                     QString& text)
{
    // A missing file ends the import without a message, unlike one that exists but cannot be read.
    if (!QFileInfo::exists(fileName))
        return false;
    if (!LoadTextFromFile(fileName, text)) {
        MessageBoxText(dialog, dialog->windowTitle(), QStringLiteral("Не удалось загрузить файл: %1.").arg(fileName),
                       MB_OK | MB_ICONERROR);
        return false;
    }
    // An empty table has nothing to lose, so the question is skipped and the import goes ahead.
    return !tableHasRows
        || MessageBoxText(dialog, TMBSlaveMap::kImportCaption, importQuestion, MB_YESNO | MB_ICONWARNING) == IDYES;
}

void CentreOnOwner(QDialog* dialog)
{
    // Subtracting the dialog's own centre turns the wanted centre into a top-left corner: an owner
    // spanning x 100 to 899 has centre 499, a dialog 400 wide has 199, so it moves to x 300.
    // Without a parent the dialog stays where it is.
    if (QWidget* owner = dialog->parentWidget())
        dialog->move(owner->window()->frameGeometry().center() - dialog->rect().center());
}

void RefuseNewerMap(QDialog* dialog, const QString& text)
{
    // The box that follows is parented to the dialog's owner, because the dialog itself is hidden
    // by then. If it was not shown yet, only the message appears.
    if (dialog->isVisible())
        dialog->reject();
    MessageBoxText(dialog->parentWidget(), dialog->windowTitle(), text, MB_OK | MB_ICONERROR);
}

void ShowMapRowError(QDialog* dialog, TfrmTagSet& frame, const TMapRowError& error)
{
    TTagSetTable& table = frame.Table();
    const TTagSetDataSet& data = table.GetDataSet();
    // A pick field is edited through its shown column.
    int column = table.ColumnOfField(data.FieldIndex(error.FieldName + TTagSetTable::kPickSuffix));
    // A negative column means the grid does not show the pick field, so the field's own column is
    // tried. If that is negative too, the cursor goes to column 0, which still marks the failing
    // row.
    if (column < 0)
        column = table.ColumnOfField(data.FieldIndex(error.FieldName));
    QTableView* grid = frame.dxDBGrid1();
    grid->setCurrentIndex(frame.Model()->index(error.Row, std::max(column, 0)));
    // The cursor and focus are set before the modal box opens, so the failing cell is already
    // marked while the message is being read.
    grid->setFocus();
    MessageBoxText(dialog, QStringLiteral("Ошибка"), error.Text, MB_OK | MB_ICONERROR);
}
