/*
 * Edits a grid cell through a drop-down whose items pair a shown description with a stored value;
 * a pick is committed and the editor closed at once.
 */
#include "ImageColumnDelegate.h"

#include <QComboBox>

QString TImageColumnDelegate::displayText(const QVariant& value, const QLocale&) const
{
    return m_items.DescriptionOf(value.toString());
}

QWidget* TImageColumnDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* combo = new QComboBox(parent);
    combo->setMaxVisibleItems(kDropDownRows);
    for (int i = 0; i < m_items.Count(); ++i)
        combo->addItem(m_items.Descriptions.at(i), m_items.Values.at(i));
    // The activated signal comes only from a user's choice, so setCurrentIndex in setEditorData
    // does not trigger a commit.
    connect(combo, &QComboBox::activated, this, [this, combo] {
        auto* self = const_cast<TImageColumnDelegate*>(this);
        emit self->commitData(combo);
        emit self->closeEditor(combo, NoHint);
    });
    return combo;
}

void TImageColumnDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // A value that no item holds gives index -1: the box opens with nothing chosen, and
    // setModelData then leaves the cell alone.
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        combo->setCurrentIndex(combo->findData(index.data(Qt::EditRole).toString()));
}

void TImageColumnDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (combo != nullptr && combo->currentIndex() >= 0)
        model->setData(index, combo->currentData(), Qt::EditRole);
}
