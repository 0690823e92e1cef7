#pragma once

#include "PowerControl.h"

#include <QAbstractTableModel>

// The device grid of the load control: "№", "Имя", the relay state with its
// time, the last control event with its time, and "ID". A state that names
// "Вкл" is green, "Выкл" red, and a switching result (">>>") bold.
class TPowerControlModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum TColumn
    {
        colOrder,
        colDescription,
        colDateTime,
        colState,
        colDateTimeEV,
        colStateEV,
        colId,
        ColumnCount,
    };

    explicit TPowerControlModel(TV730Config& config, QObject* parent = nullptr);
    ~TPowerControlModel() override;

    TPowerControl& Control() { return m_control; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TPowerControl m_control;
};
