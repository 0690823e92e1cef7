#pragma once

#include <QDialog>

class QAction;
class QMenu;
class QPushButton;
class QStandardItemModel;
class QTreeView;
class TV730CustomProperty;
class TV730LineListProperty;

// The frame of the list property dialogs: one row per line of the
// property's value in a one-column grid with "Добавить", "Удалить" and
// "Убрать изменения " in its popup, and OK, which stores the rows back into
// the property. A read-only property is shown without editing and with OK
// disabled.
class TListPropertyDialog : public QDialog
{
    Q_OBJECT

public:
    TListPropertyDialog(QWidget* owner, TV730LineListProperty& property, const QString& columnCaption);

    QTreeView* Grid() const { return m_grid; }
    QStandardItemModel* Rows() const { return m_rows; }
    QMenu* Menu() const { return m_menu; }
    QAction* Action(const QString& name) const;
    QPushButton* OkButton() const { return m_ok; }
    TV730LineListProperty& Property() const { return m_property; }
    // The cells' texts in row order.
    QStringList CellTexts() const;

    // Reads the rows from the property again.
    void mnuUndoClick();
    void mnuDeleteClick();
    virtual void mnuAddClick() = 0;
    // Stores the rows and closes with OK; a refused store keeps the dialog
    // open.
    void pnlBottomClickOk();

protected:
    // The texts of the rows of the property's value.
    virtual QStringList RowsOfValue() const = 0;
    // The property's new value; raises when a row cannot be stored.
    virtual QString ValueOfRows() const = 0;
    int AppendRow(const QString& text);
    // Called by the derived constructor once it can answer RowsOfValue.
    void LoadRows();
    bool ReadOnly() const { return m_readOnly; }

private:
    TV730LineListProperty& m_property;
    QStandardItemModel* m_rows;
    QTreeView* m_grid;
    QMenu* m_menu;
    QPushButton* m_ok;
    bool m_readOnly;
};
