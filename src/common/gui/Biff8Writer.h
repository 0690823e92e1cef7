#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class QIODevice;

// An Excel 97 (BIFF8) workbook of one worksheet, the ".xls" format: texts
// with their formats, merged ranges, column widths, a row outline and frozen
// panes, written as the "Workbook" stream of a compound file. The whole
// format lives in this file; callers speak of cells, never of records.

enum class TBiff8HAlign : quint8 { General = 0, Left = 1, Center = 2, Right = 3 };
enum class TBiff8VAlign : quint8 { Top = 0, Center = 1, Bottom = 2 };

// The look of one cell. The font is the workbook's default face and size;
// only its colour and style vary.
struct TBiff8CellFormat
{
    QRgb FontColor = 0x000000;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    // A solid fill in BgColor; without it the cell shows the sheet's paper.
    bool Filled = false;
    QRgb BgColor = 0xFFFFFF;
    TBiff8HAlign HAlign = TBiff8HAlign::General;
    TBiff8VAlign VAlign = TBiff8VAlign::Bottom;
    bool Wrap = false;
    // Thin black lines on all four sides.
    bool Borders = false;

    friend bool operator==(const TBiff8CellFormat&, const TBiff8CellFormat&) = default;
};

class TBiff8Workbook
{
public:
    static constexpr int MaxRows = 65536;
    static constexpr int MaxColumns = 256;
    // Characters a cell holds; longer texts are cut.
    static constexpr int MaxTextLength = 32767;
    static constexpr int MaxOutlineLevel = 7;

    // The sheet name is taken as it is: the caller checks it against the
    // rules of the format (IsValidSheetName).
    explicit TBiff8Workbook(QString sheetName);
    TBiff8Workbook(const TBiff8Workbook&) = delete;
    TBiff8Workbook& operator=(const TBiff8Workbook&) = delete;

    // At most 31 characters, none of []:*?/\, not empty, and no apostrophe
    // at either end: what Excel accepts as a sheet name.
    static bool IsValidSheetName(const QString& name);

    // Writes a text cell (an empty text: a cell with the format alone),
    // replacing what stood there. Row and column must lie inside the sheet.
    void SetCell(int row, int column, const QString& text, const TBiff8CellFormat& format);
    // Merges the range; the cells of the range that hold nothing take the
    // format of its first cell, so that fills and borders cover all of it.
    void MergeCells(int firstRow, int firstColumn, int lastRow, int lastColumn);
    // Gives every cell of the block thin black borders; a place without a
    // cell gets an empty one with borders alone.
    void AddBorders(int firstRow, int firstColumn, int lastRow, int lastColumn);
    // Width in 1/256 of the width of the default font's digit zero.
    void SetColumnWidth(int column, int width);
    // 0 to MaxOutlineLevel (higher levels are held to it).
    void SetRowOutlineLevel(int row, int level);
    // Excel's default puts the summary row of a group below its details.
    void SetSummaryRowsBelow(bool below) { m_summaryBelow = below; }
    // The rows above and the columns left of the given numbers stay in place.
    void FreezePanes(int rows, int columns);

    // Writes the workbook as a compound file; false when the device refused
    // some of the bytes.
    bool Save(QIODevice& device) const;

private:
    struct TCell
    {
        quint16 Column;
        quint16 Xf;
        qint32 Sst; // -1: no text
    };
    struct TRow
    {
        std::vector<TCell> Cells; // sorted by column
        quint8 Level = 0;
        quint8 Lines = 1; // of its tallest wrapped cell
    };

    TCell& cellAt(int row, int column, bool& created);
    TCell* findCell(int row, int column);
    int xfIndex(const TBiff8CellFormat& format);
    int stringIndex(const QString& text);
    int colourIndex(QRgb colour);

    QByteArray workbookStream() const;
    void appendSheetStream(QByteArray& out) const;

    QString m_sheetName;
    std::vector<TRow> m_rows;
    QList<TBiff8CellFormat> m_xfFormats; // the cell XFs after the built-in ones
    QList<int> m_xfFonts;                // their font record numbers
    QList<int> m_xfFills;                // their fill colour indexes
    QHash<quint64, int> m_xfByKey;
    QList<quint16> m_fonts;              // colour index and style bits of the fonts after the built-in ones
    QStringList m_strings;
    QHash<QString, int> m_stringIndex;
    quint32 m_stringRefs = 0;
    // The 56 entries of the palette; claimed entries are fixed for good.
    std::vector<QRgb> m_palette;
    std::vector<bool> m_claimed;
    QList<QList<int>> m_merges; // first row, first column, last row, last column
    QHash<int, int> m_widths;
    bool m_summaryBelow = true;
    int m_frozenRows = 0;
    int m_frozenColumns = 0;
};
