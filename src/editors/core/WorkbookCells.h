#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// The cells of the first sheet of an Excel 97-2003 workbook (.xls), read by
// name ("a3", "C12") as text: whole numbers without a fraction, other
// numbers in the general form with ".", texts and dates as the workbook
// gives them, a missing or empty cell as "". Opening refuses anything that is
// no such workbook with EVX730Excetion.
//
// The workbook is read by our reader program OperVX730Xls beside the
// program, in a process of its own with a time limit: the library it uses
// may crash on a malformed file, which then fails this one workbook only.
class TWorkbookCells
{
public:
    static constexpr int kTimeoutMs = 30000;

    // The reader program and its time limit for as long as this lives (tests
    // run the one of the build).
    class TScopedReader
    {
    public:
        explicit TScopedReader(const QString& program, int timeoutMs = kTimeoutMs);
        ~TScopedReader();
        TScopedReader(const TScopedReader&) = delete;
        TScopedReader& operator=(const TScopedReader&) = delete;

    private:
        QString m_savedProgram;
        int m_savedTimeoutMs;
    };

    // Runs the reader on the file.
    explicit TWorkbookCells(const QString& fileName);
    // The cells from what the reader wrote for the file.
    TWorkbookCells(const QString& fileName, const QByteArray& readerOutput);

    int RowCount() const { return m_rows; }
    int ColumnCount() const { return m_columns; }
    // "" for a name that is no cell of the sheet.
    QString Cell(const QString& name) const;
    // Row and column from 0.
    QString Cell(int row, int column) const;

private:
    void parse(const QString& fileName, const QByteArray& readerOutput);

    QHash<qint64, QString> m_cells;
    int m_rows = 0;
    int m_columns = 0;
};
