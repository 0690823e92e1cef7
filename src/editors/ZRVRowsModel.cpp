/*
 * Shows an editor's rows as a two-column grid and carries edits back to it. The model keeps its
 * own copy of the rows: setData hands a new text to the sink, then sync fetches the rows again
 * through the source, since one edit may change others. The delegate builds the cell editors from
 * the model's row kinds, and SetUpZRVRowsView joins view, model and delegate. The source has to be
 * callable from construction on, and the model must outlive the delegate, which holds a reference
 * to it.
 */
#include "ZRVRowsModel.h"

#include <QComboBox>
#include <QFont>
#include <QHeaderView>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>

// The first copy is fetched through m_source, not the moved-from parameter; this works because
// m_source is declared before m_rows and so is initialised first.
TZRVRowsModel::TZRVRowsModel(TRowsSource rows, TValueSink sink, QObject* parent)
    : QAbstractTableModel(parent), m_source(std::move(rows)), m_sink(std::move(sink)), m_rows(m_source())
{
}

void TZRVRowsModel::Reload()
{
    beginResetModel();
    m_rows = m_source();
    endResetModel();
}

// Tells a changed layout from changed values by the row count alone. The TCP server, TCP client
// and serial layouts give 8, 9 and 13 rows with the category row, so a change of channel type
// takes the reset path. Until the delayed Reload runs, the model goes on showing its old copy.
void TZRVRowsModel::sync()
{
    const TZRVRows& rows = m_source();
    if (rows.size() != m_rows.size()) {
        // A new layout: reset once the view has finished with its editor.
        QTimer::singleShot(0, this, &TZRVRowsModel::Reload);
        return;
    }
    m_rows = rows;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, 1));
}

int TZRVRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TZRVRowsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant TZRVRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const TZRVRow& row = m_rows.at(index.row());
    const bool category = row.Kind == TZRVRowKind::Category;
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == 0)
            return row.Caption;
        if (category)
            return {};
        return row.Kind == TZRVRowKind::Password ? QString(row.Value.size(), QLatin1Char('*')) : row.Value;
    // The edit role gives the plain password, because the cell editor must start from the real
    // text and not from the asterisks.
    case Qt::EditRole:
        return index.column() == 1 ? row.Value : row.Caption;
    case Qt::BackgroundRole:
        return category ? QVariant(CategoryColour()) : QVariant();
    case Qt::FontRole:
        if (category) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    default:
        return {};
    }
}

bool TZRVRowsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() != 1)
        return false;
    const QString text = value.toString();
    // Unchanged text stops here, so closing an editor without a change neither calls the sink nor
    // refreshes the grid.
    if (text == m_rows.at(index.row()).Value)
        return false;
    bool taken = false;
    try {
        taken = m_sink(index.row(), text);
    } catch (std::exception& error) {
        // The editor may keep the text it refused to store.
        sync();
        if (m_reporter)
            m_reporter(error);
        return false;
    }
    sync();
    return taken;
}

Qt::ItemFlags TZRVRowsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const TZRVRow& row = m_rows.at(index.row());
    if (index.column() == 1 && row.Kind != TZRVRowKind::Category && !row.ReadOnly)
        flags |= Qt::ItemIsEditable;
    return flags;
}

TZRVRowsDelegate::TZRVRowsDelegate(const TZRVRowsModel& model, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model)
{
}

QWidget* TZRVRowsDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    const TZRVRow& row = m_model.Row(index.row());
    if (row.Kind == TZRVRowKind::Pick) {
        auto* combo = new QComboBox(parent);
        combo->addItems(row.Items);
        // activated comes from a user's choice and not from setCurrentIndex, so filling the combo
        // in setEditorData stores nothing. The commit goes before the close, while the combo still
        // holds the pick.
        connect(combo, &QComboBox::activated, this, [this, combo] {
            auto* self = const_cast<TZRVRowsDelegate*>(this);
            emit self->commitData(combo);
            emit self->closeEditor(combo);
        });
        return combo;
    }
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && row.Kind == TZRVRowKind::Password)
        line->setEchoMode(QLineEdit::Password);
    return editor;
}

void TZRVRowsDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (combo == nullptr) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    const QString value = m_model.Row(index.row()).Value;
    int position = combo->findText(value);
    // With a list of 9600 and 19200, a stored "14400" becomes item 0 and is selected. A second
    // call finds it there and adds no duplicate. An empty value keeps position -1, which clears
    // the first item that addItems had selected.
    if (position < 0 && !value.isEmpty()) {
        combo->insertItem(0, value);
        position = 0;
    }
    combo->setCurrentIndex(position);
}

void TZRVRowsDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // With no item selected nothing is written, so opening and leaving an empty pick row does
        // not store a value.
        if (combo->currentIndex() >= 0)
            model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

void SetUpZRVRowsView(QTreeView& view, TZRVRowsModel& model)
{
    view.setModel(&model);
    view.setItemDelegate(new TZRVRowsDelegate(model, &view));
    view.setRootIsDecorated(false);
    view.setItemsExpandable(false);
    view.setUniformRowHeights(true);
    view.setHeaderHidden(true);
    view.setAllColumnsShowFocus(true);
    view.setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                         QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    view.header()->setSectionResizeMode(0, QHeaderView::Interactive);
    view.header()->setStretchLastSection(true);
    view.setColumnWidth(0, 240);
    const auto spanCategories = [&view, &model] {
        for (int row = 0; row < model.rowCount(); ++row)
            view.setFirstColumnSpanned(row, {}, model.Row(row).Kind == TZRVRowKind::Category);
    };
    spanCategories();
    // A reset drops the view's spans, so they are set again after each one. The connection is made
    // after setModel, so it runs after the view's own reset handling.
    QObject::connect(&model, &QAbstractItemModel::modelReset, &view, spanCategories);
}
