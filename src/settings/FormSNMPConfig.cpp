/*
 * Edits a property's text as a map of rows to signals in a modal dialog. LoadMap() reads the
 * property's value into the model, the user's changes stay in the model, and StoreMap() turns the
 * map back into text and gives it to the property, so cancelling leaves the property as it was.
 * The tag list is filled from the configuration before the model is built over it. A cell's editor
 * offers only a button, which leads to colSignalNameButtonClick() and the choice dialog, and that
 * method places the signal in the model.
 */
#include "FormSNMPConfig.h"

#include "ColumnFit.h"
#include "DialogService.h"
#include "FormTagsSelDlg.h"
#include "GridActions.h"
#include "SNMPMap.h"
#include "V730BlobProperties.h"
#include "V730Config.h"
#include "V730MapProperties.h"
#include "WQTagValues.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <set>

namespace {

// The "Сигнал" cell: its text, not typed into, and the button that opens
// the signal choice.
class TSignalCellDelegate final : public QStyledItemDelegate
{
public:
    TSignalCellDelegate(TfrmSNMPConfig& dialog) : QStyledItemDelegate(&dialog), m_dialog(dialog) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // A null editor tells the view to open none, so the other columns cannot be edited
        // whatever the grid's edit triggers are.
        if (index.column() != TSNMPMapModel::colSignalName)
            return nullptr;
        auto* editor = new QWidget(parent);
        // A plain widget paints no background of its own here, and the cell's text would show
        // through behind the editor.
        editor->setAutoFillBackground(true);
        auto* text = new QLineEdit(editor);
        text->setReadOnly(true);
        text->setFrame(false);
        auto* button = new QToolButton(editor);
        button->setObjectName(QStringLiteral("btnChoose"));
        button->setText(QStringLiteral("..."));
        auto* layout = new QHBoxLayout(editor);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(text, 1);
        layout->addWidget(button);
        // The click carries no index. The dialog works on its focused row, which is the edited
        // one, because the editor opens on the current cell.
        connect(button, &QToolButton::clicked, &m_dialog, [this] { m_dialog.colSignalNameButtonClick(); });
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // The editor is a container, so the text field is looked up by type among its children.
        if (auto* text = editor->findChild<QLineEdit*>())
            text->setText(index.data().toString());
    }
    // The button places the signal itself.
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

private:
    TfrmSNMPConfig& m_dialog;
};

} // namespace

TfrmSNMPConfig::TfrmSNMPConfig(TV730Config& config, TV730CustomProperty& property, QWidget* owner)
    : QDialog(owner), m_property(property), m_model(nullptr), m_grid(new QTreeView(this))
{
    setObjectName(QStringLiteral("frmSNMPConfig"));
    setWindowTitle(QStringLiteral("Конфигурация SNMP"));
    resize(520, 480);
    // The tags are loaded first, since the model made on the next line works on this list.
    m_tags.LoadFromConfig(config, true);
    m_model = new TSNMPMapModel(m_tags, this);
    m_grid->setObjectName(QStringLiteral("tlRegMap"));
    m_grid->setModel(m_model);
    m_grid->setRootIsDecorated(false);
    m_grid->setUniformRowHeights(true);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // CurrentChanged opens the editor as soon as a cell gets the focus, so the button appears
    // without a double click; SelectedClicked opens it again on a cell that is already selected.
    m_grid->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked);
    m_grid->setItemDelegate(new TSignalCellDelegate(*this));
    m_grid->setColumnHidden(TSNMPMapModel::colSignalId, true);
    m_grid->setColumnHidden(TSNMPMapModel::colSignalTypeGroup, true);
    m_grid->header()->setSectionResizeMode(TSNMPMapModel::colReg, QHeaderView::ResizeToContents);
    LimitColumnFitSample(*m_grid->header());
    // A tree view's header stretches its last section by default. That is switched off because the
    // signal name column is the one to take the free width.
    m_grid->header()->setStretchLastSection(false);
    m_grid->header()->setSectionResizeMode(TSNMPMapModel::colSignalName, QHeaderView::Stretch);
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    const auto addAction = [this](const char* name, const QString& caption, const QKeySequence& shortcut) {
        return AddGridAction(m_grid, nullptr, name, caption, shortcut);
    };
    connect(addAction("mnuClear", QStringLiteral("Очистить"), QKeySequence(Qt::CTRL | Qt::Key_Delete)),
            &QAction::triggered, this, &TfrmSNMPConfig::ClearRows);
    // This is no stepwise undo: LoadMap() reads the property again, so one Ctrl+Z drops all
    // changes made since the dialog opened.
    connect(addAction("mnuUndo", QStringLiteral("Убрать изменения"), QKeySequence(Qt::CTRL | Qt::Key_Z)),
            &QAction::triggered, this, &TfrmSNMPConfig::LoadMap);

    auto* buttons = new QDialogButtonBox(this);
    buttons->setObjectName(QStringLiteral("pnlBottom"));
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setEnabled(!property.GetReadOnly());
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    // OK leads to StoreMap() and not straight to accept(), so the dialog closes only after the
    // property has been given the map.
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmSNMPConfig::StoreMap);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addWidget(buttons);
    LoadMap();
}

// Defined here, where TfrmTagSelDlg is a complete type. The header only declares that class, and
// the unique_ptr could not delete it there.
TfrmSNMPConfig::~TfrmSNMPConfig() = default;

QAction* TfrmSNMPConfig::Action(const QString& name) const
{
    return m_grid->findChild<QAction*>(name);
}

int TfrmSNMPConfig::focusedRow() const
{
    const QModelIndex current = m_grid->currentIndex();
    return current.isValid() ? current.row() : -1;
}

TfrmTagSelDlg& TfrmSNMPConfig::selDlg()
{
    if (!m_selDlg) {
        // A signal placed in another row is marked; it may still be chosen.
        const TRGBColor used = GetTagStateColor(2, {});
        // The callback asks for focusedRow() each time it runs and captures no row, so the one
        // kept dialog serves all rows. While row 5 is edited, a signal placed in row 2 is marked;
        // the focus then moving to row 2 changes the answer without a new dialog.
        m_selDlg = std::make_unique<TfrmTagSelDlg>(
            this, TfrmTagSelDlg::TFilterEvent(),
            [this, used](const TTagTreeNode& node, int, TTagCellStyle& style) {
                // A node without a record stands for no signal and is left unmarked.
                if (node.Record && m_model->Map().UsedElsewhere(*node.Record, focusedRow()))
                    style.Background = QColor(used.Red, used.Green, used.Blue);
            },
            &m_tags, false);
    }
    return *m_selDlg;
}

void TfrmSNMPConfig::colSignalNameButtonClick()
{
    const int row = focusedRow();
    if (row < 0)
        return;
    // The variable goes in as the row's present signal, null for an empty row, and comes back as
    // the chosen one. The map is untouched until SetSignal(), so a cancelled choice changes
    // nothing.
    TWQTagInfo* record = m_model->Map().Row(row).Record;
    if (!selDlg().Execute(record) || record == nullptr)
        return;
    m_model->SetSignal(row, record);
    // The cell's editor closes as by Enter.
    const QModelIndex cell = m_model->index(row, TSNMPMapModel::colSignalName);
    // closeEditor is a protected slot of the view and can be reached from here only by name.
    // NoHint closes the editor without moving on to another cell. If the cell has no open editor
    // there is nothing to close.
    if (QWidget* editor = m_grid->indexWidget(cell))
        QMetaObject::invokeMethod(m_grid, "closeEditor", Q_ARG(QWidget*, editor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
}

void TfrmSNMPConfig::ClearRows()
{
    // The selection lists cells, not rows, so a row comes up once for each of its selected cells.
    // The set reduces rows 3, 3, 4, 4 to 3 and 4, and each is cleared once.
    std::set<int> rows;
    for (const QModelIndex& index : m_grid->selectionModel()->selectedIndexes())
        rows.insert(index.row());
    if (rows.empty() && focusedRow() >= 0)
        rows.insert(focusedRow());
    for (int row : rows)
        m_model->Clear(row);
}

void TfrmSNMPConfig::LoadMap()
{
    m_model->Load(m_property.GetValue().toString());
}

void TfrmSNMPConfig::StoreMap()
{
    // The OK button is disabled for a read-only property, but this method is public and can be
    // called without it.
    if (m_property.GetReadOnly())
        return;
    const QString text = m_model->Map().StoreText();
    // A counted property takes the number of entries together with the text, so the two agree;
    // other kinds take the text alone.
    if (auto* counted = dynamic_cast<TV730CountedBlobProperty*>(&m_property))
        counted->AcceptEditorResult(text, m_model->Map().Count());
    else
        m_property.SetValue(text);
    // Comes last, so the dialog counts as accepted only when storing has gone through.
    accept();
}

void EditSNMPConfig(TV730CustomProperty& property, QObject* owner)
{
    auto* blob = dynamic_cast<TV730BlobProperty*>(&property);
    // The configuration is found through the property's root. A property of another kind, or one
    // without a configuration, opens no dialog.
    TV730Config* config = blob ? ConfigOf(blob->Root()) : nullptr;
    if (config == nullptr)
        return;
    TfrmSNMPConfig dialog(*config, property, qobject_cast<QWidget*>(owner));
    // The dialog has already stored its result in StoreMap() by the time this returns, so the
    // return value is not needed.
    CurrentDialogPresenter().ExecDialog(dialog);
}
