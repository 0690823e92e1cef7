#pragma once

#include <QColor>
#include <QFlags>
#include <QList>
#include <QModelIndex>
#include <QString>

#include <functional>

class QAbstractItemModel;
class QTreeView;
class QWidget;

// Export of a tree list to an Excel workbook: one worksheet that looks like
// the list on screen (title, band captions, column captions, one row per
// node depth first, the first column indented by level, the node hierarchy
// as a row outline). A name ending ".XLSX" in any case gives an Office Open
// XML workbook, any other name an Excel 97 (".xls") workbook.

// One column of the list. Columns are exported ordered by band, then by
// data index; hidden ones leave no gap.
struct TExportColumn
{
    QString Caption;
    int BandIndex = 0;
    // The model column that holds the column's values; -1: the column's own
    // place among the list's columns.
    int DataIndex = -1;
    bool Visible = true;
};

struct TExportBand
{
    QString Caption;
};

// The list to export, standing in for the tree list control. A node's text
// is its DisplayRole; BackgroundRole, ForegroundRole, FontRole (bold,
// italic, underline, strike-out) and TextAlignmentRole (horizontal) change
// its starting format as the list's drawing handlers would. The same roles
// of the model's horizontal headerData do so for the column captions (the
// caption text itself is the column's). The model may fetch its nodes on
// demand: the export fetches them all, collapsed or not.
struct TExportTreeList
{
    QAbstractItemModel* Model = nullptr;
    // The top nodes are the children of Root.
    QModelIndex Root;
    // The list's column collection in its own order.
    QList<TExportColumn> Columns;
    QList<TExportBand> Bands;
    bool ShowBands = false;
};

// The list of a tree view without bands: its model and root, one column per
// model column with the header's caption, hidden as the view hides it.
TExportTreeList ExportListOfTreeView(const QTreeView& view);

enum TExportFontStyleFlag {
    fsBold = 0x1,
    fsItalic = 0x2,
    fsUnderline = 0x4,
    fsStrikeOut = 0x8,
};
Q_DECLARE_FLAGS(TExportFontStyle, TExportFontStyleFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TExportFontStyle)

enum class TExportVAlign { Top, Center };

// Supplies a cell's leading text and format in place of the list's roles
// and the level indentation: the node (its index in column 0; invalid for a
// column caption), the column's data index, the leading text (arrives
// empty), background, font colour, font style, horizontal alignment (1 left,
// 2 centre, 3 right) and vertical alignment. The values arrive with the
// cell's starting format; the text written is the leading text followed by
// the cell's own.
using TExportCellEvent =
    std::function<void(const QModelIndex& node, int columnIndex, QString& text, QColor& bgColor, QColor& fontColor,
                       TExportFontStyle& fontStyle, int& hAlign, TExportVAlign& vAlign)>;

// Writes the list to the file: True when written; otherwise False with the
// reason in errorText (emptied at the start). An empty title gives "Данные
// экспорта", an empty sheet name "Лист экспорта". The workbook is completed
// under a name of its own beside the file and then put in its place, so a
// failure leaves an existing file as it was.
bool ExportTreeListToFile(const TExportTreeList& list, const QString& title, const QString& sheetName,
                          const QString& fileName, QString& errorText, const TExportCellEvent& onCell = {},
                          bool groupRows = true);
// The two writers behind it, with the same inputs (title and sheet name
// already defaulted).
bool WriteTreeListXlsx(const TExportTreeList& list, const QString& title, const QString& sheetName,
                       const QString& fileName, QString& errorText, const TExportCellEvent& onCell, bool groupRows);
bool WriteTreeListXls(const TExportTreeList& list, const QString& title, const QString& sheetName,
                      const QString& fileName, QString& errorText, const TExportCellEvent& onCell, bool groupRows);

// Characters a file name cannot hold become "_", so that a name the program
// proposes from controller or user text stays one name in the dialog's
// folder; "." and ".." give the empty name.
QString PlainFileName(const QString& name);

// What a window's "Экспорт в Excel" command passes on.
struct TExcelExportRequest
{
    QString SheetName;
    QString Title;
    // Proposed in the save dialog (without folder; made one plain name).
    QString DefaultFileName;
    TExportCellEvent OnCell;
    // Caption of the failure box.
    QString FailureCaption = QStringLiteral("Экспорт в Excel");
};

// The windows' export command: the save dialog "Сохранить файл" for ".xls"
// in the program's folder, the export with a row outline, and a failure in an
// error box. True when a workbook was written.
bool ExportTreeListWithDialog(QWidget* owner, const TExportTreeList& list, const TExcelExportRequest& request);
