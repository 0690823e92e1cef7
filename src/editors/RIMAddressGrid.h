#pragma once

#include "RIMTopologyLists.h"

#include <QAbstractTableModel>
#include <QPair>
#include <QSet>

#include <functional>

// The group/address grid of the topology window over the lists' occupancy:
// column c (1..255) is address c, row r (1..256) is group r - 1; the first
// row and column are headers. It keeps the current cell, the pairs of the
// selected meters that are outlined, and the group/address command.
class TRIMAddressGridModel final : public QAbstractTableModel
{
public:
    // True where the cell is outlined.
    enum TRole : int { OutlineRole = Qt::UserRole + 1 };
    static constexpr int ColumnCount = 256;
    static constexpr int RowCount = 257;

    // How the view selects after the device selection changed; a scroll
    // target of -1 keeps the view where it is.
    struct TSelection
    {
        bool WholeRows = true;
        int ScrollColumn = -1;
        int ScrollRow = -1;
    };

    TRIMAddressGridModel(TRIMTopologyLists::TModelSource model, TRIMTopologyLists& lists, QObject* parent = nullptr);

    // A refused change of one meter: the message for a plain box.
    std::function<void(const QString& text)> OnRefused;

    int CurrentColumn() const { return m_currentColumn; }
    int CurrentRow() const { return m_currentRow; }
    void SetCurrentCell(int column, int row);
    // (address, group) pairs outlined.
    const QSet<QPair<int, int>>& SelectedCells() const { return m_selectedCells; }
    int SelectionCount() const { return m_selectionCount; }

    // Run when the device list's selection changed.
    TSelection DeviceSelectionChanged();
    // "Записать группу/адрес" possible on the selected devices.
    bool CanSetGroupAddress();
    // "Записать группу/адрес": each refusal is reported and the next meter
    // is tried; the device list is rebuilt afterwards.
    void SetGroupAddress();
    // The occupancy changed: every cell is drawn again.
    void Repaint();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // The address and group of a meter; false when either is no number.
    bool cellOf(const QString& unitId, int& address, int& group) const;

    TRIMTopologyLists::TModelSource m_model;
    TRIMTopologyLists& m_lists;
    int m_currentColumn = -1;
    int m_currentRow = -1;
    int m_selectionCount = 0;
    QSet<QPair<int, int>> m_selectedCells;
};
