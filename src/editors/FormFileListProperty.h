#pragma once

#include "ListPropertyDialog.h"

class QLineEdit;
class TfrmSelectProgram;
class TV730FileListProperty;

// A list of controller files, one path a row; the button of a path cell
// and "Добавить" choose files on the controller.
class TfrmFileListProperty final : public TListPropertyDialog
{
    Q_OBJECT

public:
    TfrmFileListProperty(QWidget* owner, TV730LineListProperty& property);
    ~TfrmFileListProperty() override;

    // Chooses one file for the cell's editor, starting at its path or at
    // the controller's program folder.
    void colFileNameButtonClick(QLineEdit& editor);
    // Adds the chosen files as rows.
    void mnuAddClick() override;
    TfrmSelectProgram* Chooser() const { return m_chooser; }

protected:
    QStringList RowsOfValue() const override;
    QString ValueOfRows() const override;

private:
    TfrmSelectProgram& chooser(bool multiSelect);
    QString programFolder() const;

    TfrmSelectProgram* m_chooser = nullptr;
};

void EditFileListProperty(TV730CustomProperty& property, QObject* owner);
