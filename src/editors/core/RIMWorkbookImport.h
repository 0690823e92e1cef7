#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TRIMConfig;
class TWorkbookCells;

// The tables of the RIM network tool ("МКС"), one per workbook, taken into a
// topology: relay nodes, routes, the meters' addresses with their route
// memberships, and repeaters. Each table replaces the one list of the model
// it fills; meters are never added or removed.
namespace RIMWorkbookImport {

enum class TTable { Unknown, Nodes, Routes, Addresses, Repeaters };

// One workbook as read: its table and the cells A to H of its data rows
// (from row 3 on, while the table's key cell is not empty).
struct TSheet
{
    TTable Table = TTable::Unknown;
    QList<QStringList> Rows;
};

// The table that the text of cell A1 names.
TTable TableOf(const QString& a1);
TSheet ReadSheet(const TWorkbookCells& cells);
void Apply(TRIMConfig& model, const TSheet& sheet);
// Reads every workbook first and changes the model only when all were read;
// raises EVX730Excetion for the first that could not be.
void Import(TRIMConfig& model, const QStringList& fileNames);

} // namespace RIMWorkbookImport
