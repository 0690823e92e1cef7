#pragma once

#include "RowListModel.h"
#include "TimePlanList.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

// The schedule list's rows as a flat item model: "№" is left to the view
// (TOrderColumnDelegate draws the display position), "Название" is edited in place (a rename marks the row), "Тип"
// shows its type's description, and rows waiting for Write are bold.
class TTimePlanListModel final : public TRowListModel<QAbstractTableModel>
{
    Q_OBJECT

public:
    TTimePlanListModel(TTimePlanList& list, QObject* parent = nullptr);
    ~TTimePlanListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    TTimePlanList& m_list;
};

// Draws a cell as its row's display position + 1.
class TOrderColumnDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QString NumberText(const QModelIndex& index) { return QString::number(index.row() + 1); }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = NumberText(index);
    }
};
