#pragma once

#include <QString>

#include <memory>

// The cells of the first sheet of an Excel 97-2003 workbook (.xls), read by
// name ("a3", "C12") as text: whole numbers without a fraction, other
// numbers in the general form with ".", texts and dates as the workbook
// gives them, a missing or empty cell as "". Opening refuses anything that is
// no such workbook with EVX730Excetion.
class TWorkbookCells
{
public:
    explicit TWorkbookCells(const QString& fileName);
    ~TWorkbookCells();
    TWorkbookCells(const TWorkbookCells&) = delete;
    TWorkbookCells& operator=(const TWorkbookCells&) = delete;

    int RowCount() const { return m_rows; }
    int ColumnCount() const { return m_columns; }
    // "" for a name that is no cell of the sheet.
    QString Cell(const QString& name) const;
    // Row and column from 0.
    QString Cell(int row, int column) const;

private:
    struct TClose
    {
        void operator()(const void* handle) const;
    };
    std::unique_ptr<const void, TClose> m_handle;
    int m_rows = 0;
    int m_columns = 0;
};
