#pragma once

#include "DateAndTimeView.h"

#include <QAbstractTableModel>

// The two rows of the date and time window's grid: "Устройство", "Дата",
// "Время"; read-only.
class TDateAndTimeRowsModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TDateAndTimeRowsModel(QObject* parent = nullptr);

    void SetRows(const QList<TDateAndTimeView::TRow>& rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<TDateAndTimeView::TRow> m_rows;
};
