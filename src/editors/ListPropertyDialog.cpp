/*
 * Shows a line-list property as an editable one-column grid and writes it back on OK. The derived
 * class translates in both directions: LoadRows fills the grid from RowsOfValue, and
 * pnlBottomClickOk hands ValueOfRows to the property. Until then this class keeps edits in the row
 * model only, so cancelling or undoing needs no repair of the property. The constructor leaves the
 * grid empty, because the derived overrides cannot be reached while the base is being built.
 */
#include "ListPropertyDialog.h"

#include "DialogService.h"
#include "GridActions.h"
#include "MessageBoxes.h"
#include "V730BlobProperties.h"
#include "V730ErrorBox.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

TListPropertyDialog::TListPropertyDialog(QWidget* owner, TV730LineListProperty& property,
                                         const QString& columnCaption)
    : QDialog(owner),
      m_property(property),
      m_rows(new QStandardItemModel(0, 1, this)),
      m_grid(new QTreeView(this)),
      m_menu(new QMenu(this)),
      m_readOnly(property.GetReadOnly())
{
    setWindowTitle(property.EditorCaption());
    resize(440, 320);
    auto* info = new QLabel(property.InfoText(), this);
    info->setObjectName(QStringLiteral("LabelInfo"));
    info->setWordWrap(true);
    info->setMargin(5);
    info->setAutoFillBackground(true);
    info->setBackgroundRole(QPalette::ToolTipBase);
    info->setForegroundRole(QPalette::ToolTipText);
    info->setVisible(!property.InfoText().isEmpty());

    m_rows->setHorizontalHeaderLabels({columnCaption});
    m_grid->setModel(m_rows);
    m_grid->setRootIsDecorated(false);
    m_grid->setItemsExpandable(false);
    m_grid->setUniformRowHeights(true);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->header()->setStretchLastSection(true);
    m_grid->setEditTriggers(m_readOnly ? QAbstractItemView::NoEditTriggers
                                       : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                             QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);

    // Run is a member pointer, so the entry for the pure virtual mnuAddClick still dispatches to
    // the derived class's override.
    struct TItem
    {
        const char* Name;
        QString Caption;
        QKeySequence Shortcut;
        void (TListPropertyDialog::*Run)();
    };
    const TItem items[] = {
        {"mnuAdd", QStringLiteral("Добавить"), QKeySequence(Qt::ALT | Qt::Key_Insert), &TListPropertyDialog::mnuAddClick},
        {"mnuDelete", QStringLiteral("Удалить"), QKeySequence(Qt::CTRL | Qt::Key_Delete),
         &TListPropertyDialog::mnuDeleteClick},
        {"mnuUndo", QStringLiteral("Убрать изменения "), QKeySequence(Qt::CTRL | Qt::Key_Z),
         &TListPropertyDialog::mnuUndoClick},
    };
    for (const TItem& item : items) {
        QAction* action = AddGridAction(m_grid, m_menu, item.Name, item.Caption, item.Shortcut);
        action->setEnabled(!m_readOnly);
        connect(action, &QAction::triggered, this, item.Run);
        // Adding the action to the grid as well lets its shortcut work while the popup menu is
        // closed.
        m_grid->addAction(action);
    }
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // An item view reports this position in viewport coordinates, so it is mapped through the
    // viewport; mapping through the grid would shift the menu by the header's height.
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_menu->popup(m_grid->viewport()->mapToGlobal(at)); });

    auto* buttons = new QDialogButtonBox(this);
    buttons->setObjectName(QStringLiteral("pnlBottom"));
    m_ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    m_ok->setEnabled(!m_readOnly);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &TListPropertyDialog::pnlBottomClickOk);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addWidget(m_grid, 1);
    layout->addWidget(buttons);
}

// Searches the menu's children by object name; null when no action has that name.
QAction* TListPropertyDialog::Action(const QString& name) const
{
    return m_menu->findChild<QAction*>(name);
}

QStringList TListPropertyDialog::CellTexts() const
{
    QStringList texts;
    for (int row = 0; row < m_rows->rowCount(); ++row)
        texts << m_rows->item(row)->text();
    return texts;
}

// The model takes ownership of the item. The result is the new row's index: with three rows
// present, the fourth gets index 3.
int TListPropertyDialog::AppendRow(const QString& text)
{
    m_rows->appendRow(new QStandardItem(text));
    return m_rows->rowCount() - 1;
}

// Clears the grid first, so a repeated call replaces the rows instead of appending the value a
// second time.
void TListPropertyDialog::LoadRows()
{
    m_rows->removeRows(0, m_rows->rowCount());
    for (const QString& text : RowsOfValue())
        AppendRow(text);
}

void TListPropertyDialog::mnuUndoClick()
{
    LoadRows();
}

// Removes the current row only, whatever else is selected, and does nothing when there is no
// current row.
void TListPropertyDialog::mnuDeleteClick()
{
    const QModelIndex current = m_grid->currentIndex();
    if (current.isValid() && !m_readOnly)
        m_rows->removeRow(current.row());
}

void TListPropertyDialog::pnlBottomClickOk()
{
    // The OK button is already disabled in this case, but the method is public and can be called
    // without it.
    if (m_readOnly)
        return;
    // Both building the value and storing it may raise. Either way the message is shown and the
    // dialog stays open with the rows as typed, so the user can correct them.
    try {
        m_property.AcceptEditorText(ValueOfRows());
    } catch (std::exception& error) {
        MessageBoxText(this, windowTitle(), ExceptionMessage(error), MB_OK | MB_ICONERROR);
        return;
    }
    accept();
}
