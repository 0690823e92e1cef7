#pragma once

#include <QString>

#include <functional>

class QAction;
class QDialog;
class TfrmTagSet;
struct TMapRowError;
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

// Centres the dialog over its owner's window; called once it is shown, when
// its size is known.
void CentreOnOwner(QDialog* dialog);

// The refusal of a map a newer editor wrote: closes the dialog if shown and
// tells why under its caption.
void RefuseNewerMap(QDialog* dialog, const QString& text);

// An OK check that failed: the grid's cursor goes to the failing row and
// column (a pick field through its shown column) and the error is shown.
void ShowMapRowError(QDialog* dialog, TfrmTagSet& frame, const TMapRowError& error);
