#pragma once

#include "ColumnFillers.h"

#include <QStyledItemDelegate>

// The drop-down image column of the editors' grids: the cell holds an
// item's value (Qt::EditRole) and shows its description; the drop-down
// lists the descriptions and applies the one picked at once.
class TImageColumnDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int kDropDownRows = 30;

    explicit TImageColumnDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    // Filled by the fillers of ColumnFillers.h.
    TImageColumnItems& Items() { return m_items; }
    const TImageColumnItems& Items() const { return m_items; }

    QString displayText(const QVariant& value, const QLocale& locale) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    TImageColumnItems m_items;
};
