#pragma once

#include <QString>

class TTagSetTable;
struct TWQTagInfo;

// The signal bank map of a signal bank device over its editor's table: per
// row a discrete output signal and the banks 1..32 it belongs to. The window
// asks the questions and shows the refusal; this class holds the map.
class TTagBankMap
{
public:
    static constexpr int kBanks = 32;
    // Rows the buttons add up to; a stored map of more rows stays whole.
    static constexpr int kMaxRows = 10;

    static const QString kRefusalCaption;

    explicit TTagBankMap(TTagSetTable& table);

    // The signal column and the 32 bank columns "N0".."N31".
    static void BuildColumns(TTagSetTable& table);
    // Only discrete outputs ("DO", "DDO") go into banks.
    static bool OfferSignal(const TWQTagInfo& record);
    static QString BankField(int bit);

    TTagSetTable& Table() const { return m_table; }
    int RowCount() const { return m_rowCount; }

    bool LoadMap(const QString& text);
    QString SaveMap();

    // The refusal text when the table is full; empty when a row may be added.
    QString AddRefusal() const;
    // "Добавить" (insert false) and "Вставить" (insert true): a copy of the
    // current row. False, adding nothing, when the table is full.
    bool AddRow(bool insert);
    void DeleteRow();

private:
    TTagSetTable& m_table;
    int m_rowCount = 0;
};
