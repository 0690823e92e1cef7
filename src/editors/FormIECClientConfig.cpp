/*
 * Lets the user edit the element list held as text in an IEC client property. EditIECClientConfig
 * opens the main dialog, which parses the text into a list model and shows it in a flat tree. Cell
 * editors and menu commands change that model and leave the property alone until OK, when the
 * model is turned back into text and stored. Cancel therefore needs no rollback, and undo is
 * simply a second load from the property. The smaller dialog collects an address range and a type
 * and hands them back to the main one.
 */
#include "FormIECClientConfig.h"

#include "BandedHeaderView.h"
#include "DialogService.h"
#include "GridActions.h"
#include "IECClientElementList.h"
#include "ImageColumnDelegate.h"
#include "MessageBoxes.h"
#include "V730ErrorBox.h"
#include "V730SignalMapProperties.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

#include <climits>

namespace {

using List = TIECClientElementList;

// The cells' editors: spin boxes for the numbers, drop-downs for the type
// and the command signal kind. A refused value is shown and the old one
// stays.
class TElementCellDelegate final : public QStyledItemDelegate
{
public:
    // The list is kept by reference and consulted during each edit, so it has to live as long as
    // editing can happen. The two drop-down helpers are children of this delegate and go with it.
    TElementCellDelegate(const List& list, std::function<void(const QString&)> refused, QObject* parent)
        : QStyledItemDelegate(parent), m_list(list), m_refused(std::move(refused)), m_types(new TImageColumnDelegate(this)),
          m_kinds(new TImageColumnDelegate(this))
    {
        m_types->Items() = List::TypeItems();
        m_kinds->Items() = List::SignalKindItems();
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The three overrides split the columns by the same choiceOf test. They must stay in step,
        // because the spin box branches cast the editor without checking its class.
        if (const QStyledItemDelegate* choice = choiceOf(index))
            return choice->createEditor(parent, option, index);
        auto* spin = new QSpinBox(parent);
        switch (index.column()) {
        case List::colFun:
            spin->setRange(0, List::kMaxByte);
            break;
        case List::colAddr:
            // The limit is asked for when the editor opens, so it is the one the list has at that
            // moment.
            spin->setRange(0, m_list.MaxAddress());
            break;
        default:
            // Without an explicit range the spin box would keep its default of 0 to 99 and clamp
            // larger or negative numbers on load.
            spin->setRange(INT_MIN, INT_MAX);
            break;
        }
        return spin;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (const QStyledItemDelegate* choice = choiceOf(index))
            return choice->setEditorData(editor, index);
        // Text that is not a whole number converts to 0, so an empty cell opens as 0.
        static_cast<QSpinBox*>(editor)->setValue(index.data(Qt::EditRole).toString().toInt());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (const QStyledItemDelegate* choice = choiceOf(index))
            choice->setModelData(editor, model, index);
        else
            model->setData(index, QString::number(static_cast<QSpinBox*>(editor)->value()));
        // The result of setData is not looked at. A refusal is recognised by a non-empty LastError
        // after the write, for spin boxes and drop-downs alike.
        if (!m_list.LastError().isEmpty())
            m_refused(m_list.LastError());
    }

private:
    // Null means the column is edited with a plain spin box.
    const QStyledItemDelegate* choiceOf(const QModelIndex& index) const
    {
        if (index.column() == List::colType)
            return m_types;
        if (index.column() == List::colTCType)
            return m_kinds;
        return nullptr;
    }

    const List& m_list;
    std::function<void(const QString&)> m_refused;
    TImageColumnDelegate* m_types;
    TImageColumnDelegate* m_kinds;
};

} // namespace

// ---- TfrmIECClientAddManyElements ---------------------------------------------

TfrmIECClientAddManyElements::TfrmIECClientAddManyElements(QWidget* owner)
    : QDialog(owner), m_from(new QSpinBox(this)), m_to(new QSpinBox(this)), m_types(new QComboBox(this))
{
    setObjectName(QStringLiteral("frmIECClientAddManyElements"));
    setWindowTitle(QStringLiteral("Добавить несколько"));
    m_from->setObjectName(QStringLiteral("txtFrom"));
    m_to->setObjectName(QStringLiteral("txtTo"));
    m_types->setObjectName(QStringLiteral("cmbTypes"));
    m_types->setMaxVisibleItems(30);
    auto* limit = new QLabel(this);
    // SetMaximum finds this label by its object name, so the name must be set before the first
    // call just below.
    limit->setObjectName(QStringLiteral("lblPeriod"));
    SetMaximum(List::kMaxAddress);
    const TImageColumnItems& types = List::TypeItems();
    // Each entry carries its type value as item data, which is what TypeValue reads back; the
    // position in the box has no meaning.
    for (int i = 0; i < types.Count(); ++i)
        m_types->addItem(types.Descriptions[i], types.Values[i]);
    // Raising the first address lifts the lower bound of the last one, and the spin box moves its
    // value up with it. With 10 in the second box, entering 15 in the first turns the 10 into 15,
    // so the range cannot run backwards.
    connect(m_from, &QSpinBox::valueChanged, this, [this](int value) {
        if (value <= m_from->maximum())
            m_to->setMinimum(value);
    });
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Адреса с"), this), 0, 0);
    grid->addWidget(m_from, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("по"), this), 0, 2);
    grid->addWidget(m_to, 0, 3);
    grid->addWidget(limit, 0, 4);
    grid->addWidget(new QLabel(QStringLiteral("Тип:"), this), 1, 0);
    grid->addWidget(m_types, 1, 1, 1, 4);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

void TfrmIECClientAddManyElements::SetMaximum(int maximum)
{
    // The first address leaves room for a last one above it.
    m_from->setMaximum(maximum - 1);
    m_to->setMaximum(maximum);
    if (auto* limit = findChild<QLabel*>(QStringLiteral("lblPeriod")))
        limit->setText(QStringLiteral("( макс. ") + QString::number(maximum) + QStringLiteral(" )"));
}

int TfrmIECClientAddManyElements::TypeValue() const
{
    return m_types->currentData().toInt();
}

// ---- TfrmIECClientConfig --------------------------------------------------------

TfrmIECClientConfig::TfrmIECClientConfig(QWidget* owner, bool showFunction, TV730IECClientDataProperty& property)
    : QDialog(owner),
      m_property(property),
      m_list(new TIECClientElementList(showFunction, IECClientUsedAddresses(), this)),
      m_grid(new QTreeView(this)),
      m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("frmIECClientConfig"));
    setWindowTitle(QStringLiteral("Перечень элементов"));
    resize(1240, 480);

    auto* header = new TBandedHeaderView(m_grid);
    header->SetBands(&List::BandOf, &List::BandCaption);
    m_grid->setHeader(header);
    // The model has to be set before columns are hidden or resized below, since a header ignores
    // both requests for sections it does not have yet.
    m_grid->setModel(m_list);
    m_grid->setRootIsDecorated(false);
    m_grid->setItemsExpandable(false);
    m_grid->setUniformRowHeights(true);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Single cells are selected, not rows, because setting by sample depends on the column.
    // SelectedRows folds the cells back into rows.
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setItemDelegate(new TElementCellDelegate(*m_list, [this](const QString& text) { showRefusal(text); }, this));
    m_grid->setColumnHidden(List::colFun, !showFunction);
    // Wide enough for the captions, and the band captions over them.
    const int widths[List::kColumnCount] = {80, 90, 300, 130, 150, 150, 170, 140};
    for (int column = 0; column < List::kColumnCount; ++column)
        header->resizeSection(column, widths[column]);

    auto* buttons = new QDialogButtonBox(this);
    buttons->setObjectName(QStringLiteral("pnlBottom"));
    m_ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    // OK goes through the save step instead of straight to accept, so that a failed save can keep
    // the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmIECClientConfig::pnlBottomClickOk);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addWidget(buttons);

    // A read-only property can still be looked at: OK is disabled, no edit trigger is set, and the
    // menu with its shortcuts is not built at all.
    const bool readOnly = property.GetReadOnly();
    m_ok->setEnabled(!readOnly);
    if (readOnly) {
        m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    } else {
        m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
        buildMenu();
    }
    LoadElements();
}

void TfrmIECClientConfig::buildMenu()
{
    struct TItem
    {
        const char* Name;
        QString Caption;
        QKeySequence Shortcut;
        // Each entry names its handler as a member pointer, which the loop below connects
        // directly. A new command needs one more line in the table and a parameterless method.
        void (TfrmIECClientConfig::*Run)();
    };
    const TItem items[] = {
        {"mnuAdd", QStringLiteral("Добавить"), QKeySequence(Qt::ALT | Qt::Key_Insert), &TfrmIECClientConfig::mnuAddClick},
        {"mnuAddMany", QStringLiteral("Добавить несколько"), {}, &TfrmIECClientConfig::mnuAddManyClick},
        {"mnuDelete", QStringLiteral("Удалить"), QKeySequence(Qt::CTRL | Qt::Key_Delete),
         &TfrmIECClientConfig::mnuDeleteClick},
        {"mnuSetBySample", QStringLiteral("Установить по образцу"), {}, &TfrmIECClientConfig::mnuSetBySampleClick},
        {"mnuUndo", QStringLiteral("Убрать изменения "), QKeySequence(Qt::CTRL | Qt::Key_Z),
         &TfrmIECClientConfig::LoadElements},
    };
    for (const TItem& item : items)
        connect(AddGridAction(m_grid, m_menu, item.Name, item.Caption, item.Shortcut), &QAction::triggered, this,
                item.Run);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // With this policy Qt only reports the request, so the menu is opened by hand. That leaves
    // room to refresh the enabled state first, and the position arrives in viewport coordinates.
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        updateMenu();
        m_menu->popup(m_grid->viewport()->mapToGlobal(at));
    });
}

QAction* TfrmIECClientConfig::Action(const QString& name) const
{
    return m_menu->findChild<QAction*>(name);
}

void TfrmIECClientConfig::updateMenu()
{
    // This state is computed only when the context menu opens. It depends on the current column as
    // well as on the selected rows.
    if (QAction* sample = Action(QStringLiteral("mnuSetBySample")))
        sample->setEnabled(m_list->CanSetBySample(m_grid->currentIndex().column(), SelectedRows()));
}

QList<int> TfrmIECClientConfig::SelectedRows() const
{
    QList<int> rows;
    // Several selected cells of one row count once: cells in rows 4, 4 and 2 give the list 2, 4
    // after the sort.
    for (const QModelIndex& index : m_grid->selectionModel()->selectedIndexes())
        if (!rows.contains(index.row()))
            rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TfrmIECClientConfig::showRefusal(const QString& text)
{
    MessageBoxText(this, windowTitle(), text, MB_OK | MB_ICONERROR);
}

void TfrmIECClientConfig::LoadElements()
{
    // The property keeps its stored text until OK, so calling this again from the undo command
    // drops all edits made since the dialog opened.
    m_list->LoadElements(m_property.Text());
}

bool TfrmIECClientConfig::SaveElements()
{
    try {
        // The text is built completely before SetText is called, so an exception while building it
        // leaves the property untouched.
        m_property.SetText(m_list->SaveElements());
        return true;
    } catch (std::exception& error) {
        MessageBoxText(this, windowTitle(), ExceptionMessage(error), MB_OK | MB_ICONERROR);
        return false;
    }
}

void TfrmIECClientConfig::pnlBottomClickOk()
{
    // The handler is public and can be called without the button, so the button state is checked
    // again to keep a read-only property from being saved.
    if (m_ok->isEnabled() && SaveElements())
        accept();
}

void TfrmIECClientConfig::mnuAddClick()
{
    const int row = m_list->AddElement();
    // A negative row means that nothing was added, so there is no cell to open.
    if (row < 0)
        return;
    const QModelIndex address = m_list->index(row, List::colAddr);
    // The new cell becomes current and visible before its editor opens, so the user can type the
    // address at once.
    m_grid->setCurrentIndex(address);
    m_grid->scrollTo(address);
    m_grid->edit(address);
}

void TfrmIECClientConfig::mnuAddManyClick()
{
    const int next = m_list->NextFreeAddress();
    // A negative result is taken to mean that there is no address to offer, and the dialog is not
    // shown.
    if (next < 0)
        return;
    TfrmIECClientAddManyElements dialog(this);
    dialog.SetMaximum(m_list->MaxAddress());
    dialog.txtFrom()->setValue(next);
    dialog.txtTo()->setValue(next);
    dialog.cmbTypes()->setCurrentIndex(0);
    // The list changes only after an OK; a cancelled dialog leaves it as it was.
    if (CurrentDialogPresenter().ExecDialog(dialog) == QDialog::Accepted)
        m_list->AddElements(dialog.txtFrom()->value(), dialog.txtTo()->value(), dialog.TypeValue());
}

void TfrmIECClientConfig::mnuDeleteClick()
{
    m_list->DeleteRows(SelectedRows());
}

void TfrmIECClientConfig::mnuSetBySampleClick()
{
    const QModelIndex current = m_grid->currentIndex();
    // With no current cell there is no sample to copy from.
    if (current.isValid())
        m_list->SetBySample(current.row(), current.column(), SelectedRows());
}

void EditIECClientConfig(TV730CustomProperty& property, QObject* owner)
{
    auto* elements = dynamic_cast<TV730IECClientDataProperty*>(&property);
    // A property of another kind is ignored without a message.
    if (!elements)
        return;
    // An owner that is not a widget becomes null here, and the dialog then opens without a parent.
    TfrmIECClientConfig dialog(qobject_cast<QWidget*>(owner), elements->ShowFunctionColumn(), *elements);
    // The result is not needed: by the time the dialog is accepted, SaveElements has already
    // written the property.
    CurrentDialogPresenter().ExecDialog(dialog);
}
