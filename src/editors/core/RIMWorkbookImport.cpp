/*
 * Loads RIM tables from workbooks into a configuration. The title in cell A1 decides which table a
 * sheet holds, ReadSheet collects its rows as text, and Apply replaces the matching list in the
 * model. Nodes, addresses and repeaters name meters by serial number, which is looked up in the
 * model's PlmNets and stored as a unit id, so the meters must be there before the import.
 */
#include "RIMWorkbookImport.h"

#include "V730RIMTopology.h"
#include "WorkbookCells.h"

#include <memory>

namespace {

using RIMWorkbookImport::TTable;

constexpr int kColumns = 8; // A to H
constexpr int kFirstRow = 2; // row 3

enum : int { A, B, C, D, E, F, G, H };

int keyColumn(TTable table)
{
    // The address table is keyed by the meter serial in E, the others by column A.
    return table == TTable::Addresses ? E : A;
}

void applyNodes(TRIMConfig& model, const QList<QStringList>& rows)
{
    model.Nodes().Clear();
    for (const QStringList& row : rows) {
        auto node = std::make_unique<TNode>();
        node->SetId(row[A]);
        node->ClearSlots();
        // The position in this array is the slot number. It must list a column for every slot, as
        // missing entries would become 0, which is column A.
        const int slotColumns[TNode::SlotCount] = {C, E, F, H};
        for (int slot = 0; slot < TNode::SlotCount; ++slot) {
            const QString serial = row[slotColumns[slot]];
            // Empty, "0" and unknown serials leave the slot cleared, and later slots do not move
            // up: with C empty and a known serial in E, only slot 1 is set.
            if (serial.isEmpty() || serial == QLatin1String("0"))
                continue;
            if (const TPlmNet* meter = model.PlmNets().FindBySerial(serial))
                node->SetRepeater(slot, meter->unit_id());
        }
        model.Nodes().Add(std::move(node));
    }
}

void applyRoutes(TRIMConfig& model, const QList<QStringList>& rows)
{
    model.Routes().Clear();
    // Only the part of D before the first blank is kept, so "12 abc" gives "12".
    for (const QStringList& row : rows)
        model.Routes().Add(std::make_unique<TRoute>(row[A], row[C], row[B], row[D].section(u' ', 0, 0)));
}

void applyAddresses(TRIMConfig& model, const QList<QStringList>& rows)
{
    model.ListRoutes().Clear();
    for (const QStringList& row : rows) {
        TPlmNet* meter = model.PlmNets().FindBySerial(row[E]);
        if (meter == nullptr)
            continue;
        // Group and address are written to the meter itself; meters not listed on the sheet keep
        // theirs.
        meter->set_l_group(row[C]);
        meter->set_l_address(row[D]);
        model.ListRoutes().Add(std::make_unique<TListRoute>(meter->unit_id(), row[B], row[A]));
    }
}

void applyRepeaters(TRIMConfig& model, const QList<QStringList>& rows)
{
    model.Repitors().Clear();
    for (const QStringList& row : rows) {
        if (const TPlmNet* meter = model.PlmNets().FindBySerial(row[A]))
            model.Repitors().Add(std::make_unique<TRepitor>(meter->unit_id(), row[C]));
    }
}

} // namespace

TTable RIMWorkbookImport::TableOf(const QString& a1)
{
    if (a1.contains(QStringLiteral("Узлы ретрансляции")))
        return TTable::Nodes;
    if (a1.contains(QStringLiteral("Маршруты RFPLC")))
        return TTable::Routes;
    if (a1.contains(QStringLiteral("Адреса RFPLC")))
        return TTable::Addresses;
    if (a1.contains(QStringLiteral("Ретрансляторы RFPLC")))
        return TTable::Repeaters;
    return TTable::Unknown;
}

RIMWorkbookImport::TSheet RIMWorkbookImport::ReadSheet(const TWorkbookCells& cells)
{
    TSheet sheet;
    sheet.Table = TableOf(cells.Cell(0, 0));
    if (sheet.Table == TTable::Unknown)
        return sheet;
    for (int row = kFirstRow; row < cells.RowCount(); ++row) {
        QStringList values;
        // Each row gets all eight values, so the apply functions can index up to H without
        // checking.
        for (int column = 0; column < kColumns; ++column)
            values.append(cells.Cell(row, column));
        // The first row with an empty key ends the table; anything below it is not read.
        if (values[keyColumn(sheet.Table)].isEmpty())
            break;
        sheet.Rows.append(values);
    }
    return sheet;
}

void RIMWorkbookImport::Apply(TRIMConfig& model, const TSheet& sheet)
{
    switch (sheet.Table) {
    case TTable::Nodes:
        applyNodes(model, sheet.Rows);
        break;
    case TTable::Routes:
        applyRoutes(model, sheet.Rows);
        break;
    case TTable::Addresses:
        applyAddresses(model, sheet.Rows);
        break;
    case TTable::Repeaters:
        applyRepeaters(model, sheet.Rows);
        break;
    case TTable::Unknown:
        break;
    }
}

void RIMWorkbookImport::Import(TRIMConfig& model, const QStringList& fileNames)
{
    // All workbooks are read before the model changes, so an exception while reading leaves it as
    // it was. Sheets then apply in file order, and a later sheet of the same table replaces the
    // earlier list.
    QList<TSheet> sheets;
    for (const QString& fileName : fileNames)
        sheets.append(ReadSheet(TWorkbookCells(fileName)));
    for (const TSheet& sheet : sheets)
        Apply(model, sheet);
}
