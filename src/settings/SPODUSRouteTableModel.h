#pragma once

#include "SPODUSRouteTable.h"

#include <QAbstractTableModel>

#include <exception>
#include <functional>

// The grid of the SPODUS routing table editor over its table: the columns
// "№", "HDLC адрес", "Разрешён сбор" (a check box), "Идентификатор СПОДУС",
// "Имя устройства" (chosen from the devices) and the hidden "smid" and
// "DevId". An edit the table refuses goes to the error reporter.
class TSPODUSRouteTableModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum TColumn
    {
        colNum,
        colAssignedAddr,
        colPermitted,
        colMeterId,
        colDevice,
        colSMId,
        colDevId,
        ColumnCount,
    };
    using TErrorReporter = std::function<void(std::exception& error)>;

    explicit TSPODUSRouteTableModel(TV730Config& config, QObject* parent = nullptr);
    ~TSPODUSRouteTableModel() override;

    TSPODUSRouteTable& Table() { return m_table; }
    const TSPODUSRouteTable& Table() const { return m_table; }
    void SetErrorReporter(TErrorReporter reporter) { m_errorReporter = std::move(reporter); }
    // The hidden columns.
    static bool IsColumnVisible(int column) { return column != colSMId && column != colDevId; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    bool isCell(const QModelIndex& index) const;

    TSPODUSRouteTable m_table;
    TErrorReporter m_errorReporter;
};
