/*
 * Lets the user check mail accounts of the configuration and returns the checked references as
 * text. The model loads the accounts and holds the checks; the window adds the commands that set
 * or clear them all. OK copies the references out of the model, so after Cancel SelectedRefs is
 * still empty.
 */
#include "FormAccountsChoice.h"

#include "AccountsChoiceModel.h"
#include "ColumnFit.h"
#include "GridActions.h"
#include "V730ErrorBox.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTreeView>
#include <QVBoxLayout>

TfrmAccountsChoice::TfrmAccountsChoice(TV730Config& config, QWidget* owner)
    : QDialog(owner), m_model(new TAccountsChoiceModel(config, this)), m_grid(new QTreeView(this))
{
    setObjectName(QStringLiteral("frmAccountsChoice"));
    setWindowTitle(QStringLiteral("Выбор учётных записей"));
    resize(360, 300);
    m_grid->setObjectName(QStringLiteral("tlMailboxes"));
    m_grid->setModel(m_model);
    m_grid->setRootIsDecorated(false);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->header()->setSectionResizeMode(TAccountsChoiceModel::colCheck, QHeaderView::ResizeToContents);
    LimitColumnFitSample(*m_grid->header());
    m_grid->header()->setStretchLastSection(true);
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Both commands share one handler that differs in the captured flag. They change the check
    // marks, which decide the choice, and not the highlighted rows.
    const auto addAction = [this](const char* name, const QString& caption, const QKeySequence& shortcut,
                                  bool checked) {
        connect(AddGridAction(m_grid, nullptr, name, caption, shortcut), &QAction::triggered, this,
                [this, checked] { m_model->SetAllChecked(checked); });
    };
    addAction("mnuAll", QStringLiteral("Выделить всё"), QKeySequence(Qt::CTRL | Qt::Key_A), true);
    addAction("mnuSelNone", QStringLiteral("Снять выделение"), QKeySequence(), false);

    auto* buttons = new QDialogButtonBox(this);
    buttons->setObjectName(QStringLiteral("pnlBottom"));
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmAccountsChoice::takeChoice);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addWidget(buttons);

    // Set before LoadAccounts, so that an error the model reports during the first load already
    // has a box to appear in.
    m_model->SetErrorReporter(
        [this](const QString& context, std::exception& error) { ShowV730Error(this, error, context); });
    m_model->LoadAccounts();
}

QAction* TfrmAccountsChoice::Action(const QString& name) const
{
    // Null when the grid has no action of this name.
    return m_grid->findChild<QAction*>(name);
}

void TfrmAccountsChoice::Refresh()
{
    // The copy in m_selectedRefs is not touched; it changes only on OK.
    m_model->Refresh();
}

void TfrmAccountsChoice::takeChoice()
{
    // Taken before accept ends the dialog, because the caller reads SelectedRefs right after that.
    m_selectedRefs = m_model->SelectedRefs();
    accept();
}
