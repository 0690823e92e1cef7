#pragma once

#include "GPRSState.h"

#include <QAbstractItemModel>

// The rows of the GSM/GPRS diagnostics as a flat item model: "Параметр"
// (every "_" a blank), "Время", "Значение" with its state's colour as the
// background, and the hidden state.
class TGPRSStateModel final : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum TColumn
    {
        colTag,
        colTime,
        colValue,
        colCategory,
        kColumnCount,
    };
    // The state's colour of a value cell; invalid for state 0.
    static constexpr int StateColourRole = Qt::UserRole + 1;

    explicit TGPRSStateModel(TV730Config& config, QObject* parent = nullptr);

    TGPRSState& State() { return m_state; }
    void Refresh();

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    TGPRSState m_state;
};
