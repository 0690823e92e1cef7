#pragma once

#include "NumberedRowMap.h"

#include <QString>

class TTagSetTable;

// The discrete inputs of a confirmation device over its editor's table: one
// signal a row, the list text in and out and the row commands. The window
// shows the messages.
class TAgConfirmMap
{
public:
    static constexpr int kMaxRows = 10;
    static const QString kFullCaption;

    explicit TAgConfirmMap(TTagSetTable& table);

    // One band without caption holding the signal column; the choice offers
    // discrete inputs only.
    static void BuildColumns(TTagSetTable& table);

    int RowCount() const { return m_rows.RowCount(); }
    // Any text loads.
    bool LoadMap(const QString& text);
    // Every row, an empty signal as an empty name.
    QString SaveMap();

    // False, adding nothing, when the table is full.
    bool AddRow(bool insert);
    void DeleteRow() { m_rows.DeleteRow(); }
    void ClearRows() { m_rows.ClearRows(); }
    // The message of a full table.
    QString FullText() const;

private:
    TTagSetTable& m_table;
    TNumberedRowMap m_rows;
};
