/*
 * Edits a routing table that comes in and goes out as text. LoadFromText() fills the table behind
 * the grid's model, the cells and the buttons change that table, and SaveToText() with
 * GetRouteCount() gives the result back. The dialog knows nothing of the property it serves: the
 * function registered at the end opens it, passes the text in and hands the result to the property
 * only after OK. Until then all changes live in the dialog's own table and are lost with it.
 */
#include "FormSPODUSRouteTableEdit.h"

#include "DialogService.h"
#include "Globalv.h"
#include "HeaderPanel.h"
#include "MessageBoxes.h"
#include "SPODUSRouteTableModel.h"
#include "V730Config.h"
#include "V730ErrorBox.h"
#include "V730ModelHost.h"
#include "V730SignalMapProperties.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

using RouteModel = TSPODUSRouteTableModel;

// The device column offers the configuration's devices and nothing else.
class TDeviceDelegate final : public QStyledItemDelegate
{
public:
    TDeviceDelegate(const RouteModel& model, QObject* parent) : QStyledItemDelegate(parent), m_model(model) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.column() != RouteModel::colDevice)
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* combo = new QComboBox(parent);
        // The choices are asked of the table each time an editor opens, so the list is never older
        // than the editor.
        combo->addItems(m_model.Table().DeviceChoices());
        combo->setMaxVisibleItems(15);
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // findText() gives -1 for a device that is not among the choices, and the box then shows
        // no selection.
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString()));
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // With no selection the cell is left alone. A device name missing from the choices
            // thus survives opening and closing the editor, where writing currentText() would
            // replace it with an empty text.
            if (combo->currentIndex() >= 0)
                model->setData(index, combo->currentText(), Qt::EditRole);
        } else {
            QStyledItemDelegate::setModelData(editor, model, index);
        }
    }

private:
    const RouteModel& m_model;
};

} // namespace

TfrmSPODUSRouteTableEdit::TfrmSPODUSRouteTableEdit(TV730Config& config, QWidget* owner)
    : QDialog(owner),
      m_model(new RouteModel(config, this)),
      m_header(new THeaderPanel(this)),
      m_grid(new QTableView),
      m_add(new QPushButton(QStringLiteral("Добавить"))),
      m_delete(new QPushButton(QStringLiteral("Удалить"))),
      m_clear(new QPushButton(QStringLiteral("Очистить"))),
      m_addNotExists(new QPushButton(QStringLiteral("Обновить"))),
      m_ok(new QPushButton(QStringLiteral("OK")))
{
    setObjectName(QStringLiteral("frmSPODUSRouteTableEdit"));
    setWindowTitle(QStringLiteral("Редактор таблицы маршрутизации СПОДУС."));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(760, 460);
    m_header->setObjectName(QStringLiteral("pnlTop"));
    m_grid->setObjectName(QStringLiteral("tlRoutes"));
    m_add->setObjectName(QStringLiteral("btnAdd"));
    m_delete->setObjectName(QStringLiteral("btnDelete"));
    m_clear->setObjectName(QStringLiteral("btnClear"));
    m_addNotExists->setObjectName(QStringLiteral("btnAddNotExists"));
    m_ok->setObjectName(QStringLiteral("btnOk"));
    // Push buttons in a dialog are automatic default buttons unless told otherwise. Switched off
    // here, OK is not pressed by an Enter meant for another part of the dialog, which would close
    // it in the middle of editing.
    m_ok->setAutoDefault(false);

    m_grid->setModel(m_model);
    m_grid->setItemDelegate(new TDeviceDelegate(*m_model, this));
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->horizontalHeader()->setSectionsMovable(true);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Among these triggers is the change of the current cell, so a cell that can be edited opens
    // its editor as soon as it gets the focus. btnAddClick() builds on this.
    m_grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_grid->setTabKeyNavigation(true);
    // Columns the model does not want shown are hidden, not left out, so the column constants stay
    // valid as grid indexes.
    for (int column = 0; column < RouteModel::ColumnCount; ++column)
        m_grid->setColumnHidden(column, !RouteModel::IsColumnVisible(column));
    // Errors the model reports arrive through this callback; btnAddNotExistsClick() catches its
    // own.
    m_model->SetErrorReporter([this](std::exception& error) { ShowV730Error(this, error); });

    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {m_add, m_delete, m_clear, m_addNotExists, m_ok})
        buttons->addWidget(button);
    buttons->addStretch(1);
    auto* body = new QHBoxLayout;
    body->setContentsMargins(6, 0, 6, 0);
    body->addWidget(m_grid, 1);
    body->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->addWidget(m_header);
    layout->addLayout(body, 1);

    connect(m_add, &QPushButton::clicked, this, &TfrmSPODUSRouteTableEdit::btnAddClick);
    connect(m_delete, &QPushButton::clicked, this, &TfrmSPODUSRouteTableEdit::btnDeleteClick);
    connect(m_clear, &QPushButton::clicked, this, [this] { m_model->Table().Clear(); });
    connect(m_addNotExists, &QPushButton::clicked, this, &TfrmSPODUSRouteTableEdit::btnAddNotExistsClick);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    // Runs after the model is set, because the column widths depend on the captions it supplies.
    sizeColumns();
}

bool TfrmSPODUSRouteTableEdit::LoadFromText(const QString& text)
{
    // The header is filled whether or not the text could be loaded; the caller learns the outcome
    // from the returned value alone.
    const bool loaded = m_model->Table().LoadFromText(text);
    m_header->SetDevName(m_model->Table().ControllerName(), m_model->Table().SelfDescription());
    m_header->SetUpdateTime(m_model->Table().LoadTime());
    return loaded;
}

QString TfrmSPODUSRouteTableEdit::SaveToText() const
{
    return m_model->Table().SaveToText();
}

int TfrmSPODUSRouteTableEdit::GetRouteCount() const
{
    return m_model->Table().GetRouteCount();
}

void TfrmSPODUSRouteTableEdit::btnAddClick()
{
    // A negative result means that no row was added, and the focus stays where it was. Otherwise
    // the new row's address cell becomes current, which in the shown dialog opens its editor for
    // typing where the model allows it.
    const int row = m_model->Table().Add();
    if (row >= 0)
        m_grid->setCurrentIndex(m_model->index(row, RouteModel::colAssignedAddr));
}

void TfrmSPODUSRouteTableEdit::btnDeleteClick()
{
    // The current cell decides which route goes; an empty grid has none, and the click then does
    // nothing.
    const QModelIndex current = m_grid->currentIndex();
    if (current.isValid())
        m_model->Table().Delete(current.row());
}

void TfrmSPODUSRouteTableEdit::btnAddNotExistsClick()
{
    // Called from a button click, so an exception must be stopped here and not pass into Qt's
    // event handling.
    try {
        m_model->Table().AddNotExists();
    } catch (std::exception& error) {
        ShowV730Error(this, error);
    }
}

void TfrmSPODUSRouteTableEdit::sizeColumns()
{
    const std::pair<int, int> widths[] = {
        {RouteModel::colNum, 32},
        {RouteModel::colAssignedAddr, 100},
        {RouteModel::colMeterId, 150},
        {RouteModel::colPermitted, 90},
    };
    // The widths are the least; a caption that needs more gets it.
    QHeaderView& header = *m_grid->horizontalHeader();
    // The larger of the two numbers wins: the number column, listed with 32, becomes 45 wide if
    // its caption needs 45, and stays at 32 if the caption needs only 20.
    for (const auto& [column, width] : widths)
        m_grid->setColumnWidth(column, std::max(width, header.sectionSizeHint(column)));
    // The device column takes the rest of the grid's width.
    header.setSectionResizeMode(RouteModel::colDevice, QHeaderView::Stretch);
}

void RegisterSPODUSRouteTableEditor()
{
    // Registers the editor under its name; the function captures nothing and reads CurrentConfig
    // only when it is called, so registering needs no loaded configuration.
    ModelHost().RegisterEditor(
        QStringLiteral("TfrmSPODUSRouteTableEdit"), [](TV730CustomProperty& property, QObject* owner) {
            // Only a routing table property has the text and the caption used below; for another
            // kind, or without a current configuration, no dialog opens.
            auto* table = dynamic_cast<TV730SPODUSRoutingTableProperty*>(&property);
            if (table == nullptr || CurrentConfig == nullptr)
                return;
            // An owner that is not a widget becomes null in the cast, and the dialog then has no
            // parent.
            TfrmSPODUSRouteTableEdit dialog(*CurrentConfig, qobject_cast<QWidget*>(owner));
            dialog.setWindowTitle(table->EditorCaption());
            dialog.LoadFromText(table->Text());
            // The property is changed only after OK, and it takes the text and the number of
            // routes in one call, both read from the same table while the dialog still exists.
            if (CurrentDialogPresenter().ExecDialog(dialog) == QDialog::Accepted)
                table->AcceptEditorResult(dialog.SaveToText(), dialog.GetRouteCount());
        });
}
