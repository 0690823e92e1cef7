/*
 * Edits an ordered list of mail accounts that a property keeps as text. LoadRows turns the
 * property's text into rows of the model; adding, deleting and dragging change the model alone;
 * StoreRows writes the text back and closes the dialog. Until then the property is untouched, so
 * Cancel needs no undoing. New references come from the account choice dialog.
 */
#include "FormAccountListProperty.h"

#include "AccountListRows.h"
#include "DialogService.h"
#include "FormAccountsChoice.h"
#include "Globalv.h"
#include "GridActions.h"
#include "V730BlobProperties.h"
#include "V730Config.h"
#include "V730TypedNodes.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <set>

TfrmAccountListProperty::TfrmAccountListProperty(TV730Config& config, TV730CustomProperty& property, QWidget* owner)
    : QDialog(owner),
      m_config(config),
      m_property(property),
      m_model(new TAccountListModel(
          [&config](const QString& reference) {
              // The model asks here for the description of a reference. A missing account list or
              // a reference that names no account gives an empty text instead of an error. The
              // configuration is captured by reference and must outlive the dialog.
              TV730TypedDynList* accounts = config.GetAccounts();
              TV730TypedDynListNode* account = accounts ? accounts->FindByName(reference) : nullptr;
              return account ? account->Description() : QString();
          },
          this)),
      m_grid(new QTreeView(this))
{
    setObjectName(QStringLiteral("frmAccountListProperty"));
    resize(380, 300);
    m_grid->setObjectName(QStringLiteral("tlMailboxes"));
    m_grid->setModel(m_model);
    m_grid->setRootIsDecorated(false);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setDragEnabled(true);
    m_grid->setAcceptDrops(true);
    m_grid->setDropIndicatorShown(true);
    m_grid->setDragDropMode(QAbstractItemView::DragDrop);
    // Move is the proposed action, so dragging rows within the list asks to reorder them and not
    // to copy them.
    m_grid->setDefaultDropAction(Qt::MoveAction);
    m_grid->setColumnHidden(TAccountListModel::colId, true);
    m_grid->header()->setSectionResizeMode(TAccountListModel::colIdx, QHeaderView::Fixed);
    m_grid->header()->resizeSection(TAccountListModel::colIdx, 40);
    m_grid->header()->setStretchLastSection(true);
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    const auto addAction = [this](const char* name, const QString& caption, const QKeySequence& shortcut) {
        // No menu is passed: with the ActionsContextMenu policy Qt builds the context menu from
        // the grid's own actions.
        return AddGridAction(m_grid, nullptr, name, caption, shortcut);
    };
    connect(addAction("mnuAdd", QStringLiteral("Добавить"), QKeySequence(Qt::ALT | Qt::Key_Insert)),
            &QAction::triggered, this, &TfrmAccountListProperty::AddAccounts);
    connect(addAction("mnuDelete", QStringLiteral("Удалить"), QKeySequence(Qt::CTRL | Qt::Key_Delete)),
            &QAction::triggered, this, &TfrmAccountListProperty::DeleteRows);
    connect(addAction("mnuUndo", QStringLiteral("Убрать изменения "), QKeySequence(Qt::CTRL | Qt::Key_Z)),
            &QAction::triggered, this, &TfrmAccountListProperty::LoadRows);

    auto* buttons = new QDialogButtonBox(this);
    buttons->setObjectName(QStringLiteral("pnlBottom"));
    m_ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    // A property that cannot take a value gets none.
    m_ok->setEnabled(!property.GetReadOnly());
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmAccountListProperty::StoreRows);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addWidget(buttons);
    LoadRows();
}

QAction* TfrmAccountListProperty::Action(const QString& name) const
{
    // Null when no action of the grid has this name.
    return m_grid->findChild<QAction*>(name);
}

namespace {

// A line list property has its own text form for editors; other properties give their value as a
// string. StoreRows makes the same distinction when it writes back, so the two must change
// together.
QString editorText(const TV730CustomProperty& property)
{
    const auto* list = dynamic_cast<const TV730LineListProperty*>(&property);
    return list ? list->EditorText() : property.GetValue().toString();
}

} // namespace

// Also the handler of mnuUndo: it drops all edits since the dialog opened, not just the last one.
void TfrmAccountListProperty::LoadRows()
{
    setWindowTitle(m_property.GetDisplayCaption());
    m_model->Load(editorText(m_property));
}

void TfrmAccountListProperty::AddAccounts()
{
    TfrmAccountsChoice choice(m_config, this);
    if (CurrentDialogPresenter().ExecDialog(choice) != QDialog::Accepted)
        return;
    // Each reference ends with CR LF, so the split leaves an empty last part, which is skipped:
    // "a", CR LF, "b", CR LF gives two references.
    m_model->Add(choice.SelectedRefs().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
}

void TfrmAccountListProperty::DeleteRows()
{
    // The row numbers are collected before anything is deleted, because the selection changes as
    // rows go. The set keeps them unique and in ascending order.
    std::set<int> rows;
    for (const QModelIndex& index : m_grid->selectionModel()->selectedRows())
        rows.insert(index.row());
    if (!rows.empty())
        m_model->Delete(rows);
}

void TfrmAccountListProperty::StoreRows()
{
    // The disabled OK button marks a read-only property, so a direct call of this public method
    // stores nothing either.
    if (!m_ok->isEnabled())
        return;
    if (auto* list = dynamic_cast<TV730LineListProperty*>(&m_property))
        list->AcceptEditorText(m_model->StoreText());
    else
        m_property.SetValue(m_model->StoreText());
    // Comes after the store, so the dialog is accepted only once the property has taken the text.
    accept();
}

void EditAccountListProperty(TV730CustomProperty& property, QObject* owner)
{
    // The accounts come from the current configuration; without one no dialog opens.
    if (CurrentConfig == nullptr)
        return;
    TfrmAccountListProperty dialog(*CurrentConfig, property, qobject_cast<QWidget*>(owner));
    // The result is not needed, since StoreRows has already written the property on OK.
    CurrentDialogPresenter().ExecDialog(dialog);
}
