/*
 * Presents group and address occupancy as a table whose header cells are ordinary cells of row 0
 * and column 0. The selection of the device list decides which cells are outlined and how much of
 * the current row is highlighted, and the current cell decides the group and address that the
 * command writes. Both the check and the command read the selected devices afresh from the lists,
 * so they follow the selection even before DeviceSelectionChanged has run. State changes end in
 * Repaint, since data() computes colours on demand.
 */
#include "RIMAddressGrid.h"

#include "V730RIMTopology.h"

#include <QColor>

namespace {

const QColor clGreen(0x00, 0x80, 0x00);
const QColor clTeal(0x00, 0x80, 0x80);
const QColor clMaroon(0x80, 0x00, 0x00);
const QColor clWindow(0xff, 0xff, 0xff);

} // namespace

TRIMAddressGridModel::TRIMAddressGridModel(TRIMTopologyLists::TModelSource model, TRIMTopologyLists& lists,
                                           QObject* parent)
    : QAbstractTableModel(parent), m_model(std::move(model)), m_lists(lists)
{
}

void TRIMAddressGridModel::SetCurrentCell(int column, int row)
{
    if (column < 0 || column >= ColumnCount || row < 0 || row >= RowCount)
        return;
    m_currentColumn = column;
    m_currentRow = row;
    Repaint();
}

// Writes both output values even when it returns false: a text that is no number leaves 0 there,
// so callers must test the result first.
bool TRIMAddressGridModel::cellOf(const QString& unitId, int& address, int& group) const
{
    const TPlmNet* meter = m_model().PlmNets().FindBySerial(unitId);
    if (meter == nullptr)
        return false;
    bool addressOk = false;
    bool groupOk = false;
    address = meter->l_address().toInt(&addressOk);
    group = meter->l_group().toInt(&groupOk);
    return addressOk && groupOk;
}

TRIMAddressGridModel::TSelection TRIMAddressGridModel::DeviceSelectionChanged()
{
    const QStringList devices = m_lists.GetSelectedDevices();
    m_selectionCount = static_cast<int>(devices.size());
    m_selectedCells.clear();
    TSelection selection;
    int address = 0;
    int group = 0;
    if (m_selectionCount == 1) {
        selection.WholeRows = false;
        // A single meter is stored without a range check; an address of 0 would fall on the header
        // column, which data() does not outline.
        if (cellOf(devices.first(), address, group))
            m_selectedCells.insert({address, group});
    } else {
        for (const QString& unit : devices) {
            if (!cellOf(unit, address, group) || address < 1 || address > 255 || group <= 0)
                continue;
            m_selectedCells.insert({address, group});
            // The view scrolls to the last selected device only, and stays put when that one has
            // no cell in the grid. Group 0 has no cell outlined here either.
            if (unit == devices.last()) {
                selection.ScrollColumn = address;
                selection.ScrollRow = group + 1;
            }
        }
    }
    Repaint();
    return selection;
}

// Asks each selected meter with true as the last argument, where SetGroupAddress passes false to
// apply the change. One refusal is enough to rule out the whole command.
bool TRIMAddressGridModel::CanSetGroupAddress()
{
    if (m_currentColumn < 0 || m_currentRow < 0)
        return false;
    const int group = m_currentRow - 1;
    const QStringList devices = m_lists.GetSelectedDevices();
    if (group < 0 || devices.isEmpty())
        return false;
    TRIMConfig& model = m_model();
    const QString groupText = QString::number(group);
    // One address cannot serve several meters, so it is passed only for a single device; for more,
    // an empty text goes to the meter.
    const QString address = devices.size() == 1 ? QString::number(m_currentColumn) : QString();
    int alreadyThere = 0;
    for (const QString& unit : devices) {
        TPlmNet* meter = model.PlmNets().FindBySerial(unit);
        if (meter == nullptr || !meter->SetGroupAddress(groupText, address, true))
            return false;
        if (meter->l_group() == groupText && !meter->l_address().isEmpty())
            ++alreadyThere;
    }
    // Meters already in the group are in both the selection and the group count, so they are
    // subtracted once. With 3 selected, 254 in the group and 1 of them already there, 3 + 254 - 1
    // = 256 is refused; with 2 already there, 255 is allowed.
    return devices.size() + model.PlmNets().CountInGroup(groupText) - alreadyThere < 256;
}

void TRIMAddressGridModel::SetGroupAddress()
{
    const QStringList devices = m_lists.GetSelectedDevices();
    if (m_currentRow < 1 || m_currentColumn < 0 || devices.isEmpty())
        return;
    TRIMConfig& model = m_model();
    const QString group = QString::number(m_currentRow - 1);
    const QString address = devices.size() == 1 ? QString::number(m_currentColumn) : QString();
    for (const QString& unit : devices) {
        TPlmNet* meter = model.PlmNets().FindBySerial(unit);
        if ((meter == nullptr || !meter->SetGroupAddress(group, address, false)) && OnRefused)
            OnRefused(QStringLiteral("Невозможно установить новые параметры(%1, %2) для \"%3\"").arg(group, address, unit));
    }
    m_lists.FillDeviceList(true);
    Repaint();
}

void TRIMAddressGridModel::Repaint()
{
    // Naming the two roles that depend on state spares the view the header texts and alignment,
    // which are fixed.
    emit dataChanged(index(0, 0), index(RowCount - 1, ColumnCount - 1), {Qt::BackgroundRole, OutlineRole});
}

int TRIMAddressGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : RowCount;
}

int TRIMAddressGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TRIMAddressGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.model() != this)
        return {};
    const int column = index.column();
    const int row = index.row();
    const bool header = column == 0 || row == 0;
    switch (role) {
    case Qt::DisplayRole:
        if (column == 0 && row == 0)
            return QStringLiteral("Гр\\А");
        if (row == 0)
            return QString::number(column);
        if (column == 0)
            return QString::number(row - 1);
        return {};
    case Qt::TextAlignmentRole:
        return header ? QVariant(Qt::AlignCenter) : QVariant();
    case Qt::BackgroundRole:
        if (header)
            return clGreen;
        // The current position wins over occupancy: several selected devices mark the whole row, a
        // single one marks the cell, and none marks nothing.
        if ((m_selectionCount > 1 && row == m_currentRow)
            || (m_selectionCount == 1 && row == m_currentRow && column == m_currentColumn))
            return clMaroon;
        // Table rows are one ahead of group numbers, so row 5 asks for group 4.
        return m_lists.AddressUsed(column, row - 1) ? clTeal : clWindow;
    case OutlineRole:
        return !header && m_selectedCells.contains({column, row - 1});
    default:
        return {};
    }
}

QVariant TRIMAddressGridModel::headerData(int, Qt::Orientation, int) const
{
    // The first row and column are the headers; the view hides its own.
    return {};
}
