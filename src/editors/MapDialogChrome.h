#pragma once

#include <QString>

#include <functional>

class QAction;
class QDialog;
class QToolBar;
class QWidget;

// Every signal map dialog has the same frame: a toolbar of text buttons on
// top, the grid in the middle and OK/"Отмена" below. One place builds it so
// the dialogs keep the same object names, button order and look.

// The dialog's toolbar "RzToolbar1", showing its buttons as text.
QToolBar* NewMapToolBar(QDialog* dialog);

// A toolbar button with its hint that runs `slot` when triggered.
QAction* AddMapToolAction(QToolBar* toolbar, const QString& caption, const QString& hint,
                          const std::function<void()>& slot);

// The drop-down "Импорт, экспорт" button ("BtnExport") with its two items,
// which it hands back through `importAction` and `exportAction`.
void AddMapImportExportButton(QToolBar* toolbar, const std::function<void()>& importSlot,
                              const std::function<void()>& exportSlot, QAction** importAction,
                              QAction** exportAction);

// Lays the toolbar, the grid (stretched) and the OK/"Отмена" buttons
// ("ButtonOk", "ButtonCancel") out in the dialog.
void LayoutMapDialog(QDialog* dialog, QToolBar* toolbar, QWidget* grid);

// Writes an exported map into the chosen file, asking first when it would
// overwrite one; a failed write is reported in a box.
void WriteExportedMap(QDialog* dialog, const QString& fileName, const QString& text);

// Reads the chosen map file into `text`; when the table holds rows, asks
// `importQuestion` before they are replaced. False when nothing is to be
// imported (the file is gone, unreadable or the user said no).
bool ReadImportedMap(QDialog* dialog, const QString& fileName, bool tableHasRows, const QString& importQuestion,
                     QString& text);
