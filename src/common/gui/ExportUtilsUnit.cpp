/*
 * Writes the contents of a tree model to an Excel workbook, as BIFF8 (.xls) or XLSX, with a title,
 * optional band captions, column captions and one line per node. TSheetPlan settles columns,
 * nodes, band spans and frozen columns first; TCellSource then supplies text and look cell by
 * cell, and TWidthMeter gathers the widths that are set once the cells are written. Both writers
 * fill a temporary file through TWorkbookTarget, and Commit puts it in place of the target as the
 * last step. Failures inside travel as EVX730Excetion and leave the writers as false with an error
 * text.
 */
#include "ExportUtilsUnit.h"

#include "Biff8Writer.h"
#include "DialogService.h"
#include "FileDialogs.h"
#include "FileUtils.h"
#include "MessageBoxes.h"
#include "SortedUtilsUnit.h"
#include "V730Exception.h"
#include "V730Global.h"

#include <QAbstractItemModel>
#include <QBrush>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QTemporaryFile>
#include <QTreeView>

#include <xlsxwriter.h>

#include <locale.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace {

QString DefaultTitle()
{
    return QStringLiteral("Данные экспорта");
}

QString DefaultSheetName()
{
    return QStringLiteral("Лист экспорта");
}

QString WriteFailedText(const QString& fileName)
{
    return QStringLiteral("Не удалось записать файл: %1.").arg(fileName);
}

// A list with more columns than this, hidden ones included, is written turned in the XLS form: its
// columns become rows and its nodes run sideways.
constexpr int XlsColumnLimit = 255;
// Measured in 1/256 of a digit's width, so a column ends at about 39 digits.
constexpr int XlsMaxWidth = 10000;
constexpr int XlsxMaxRows = 1048576;
constexpr int XlsxMaxColumns = 16384;
// Excel holds a column at most 255 characters wide, about this many pixels.
constexpr int XlsxMaxWidthPixels = 1790;
// Pixels added to the widest line of a column in both forms.
constexpr int WidthPadding = 10;
constexpr QChar NoBreakSpace(0x00A0);

enum class TForm { Xls, Xlsx };

struct TCellFormat
{
    QColor BgColor;
    QColor FontColor;
    TExportFontStyle FontStyle;
    // 1 is left, 2 centre and 3 right; compose turns other numbers a handler may leave here into
    // 1.
    int HAlign = 1;
    TExportVAlign VAlign = TExportVAlign::Top;
};

TCellFormat TitleFormat()
{
    return {Qt::white, Qt::black, fsBold, 1, TExportVAlign::Center};
}

TCellFormat BandFormat()
{
    return {QColor(0xC0C0C0), Qt::black, fsBold, 2, TExportVAlign::Center};
}

TCellFormat CaptionFormat()
{
    return BandFormat();
}

TCellFormat NodeFormat()
{
    return {Qt::white, Qt::black, {}, 1, TExportVAlign::Top};
}

// One cell as a writer puts it down.
struct TCell
{
    QString Text;
    TCellFormat Format;
    bool Wrap = false;
};

// The record of one column in the export order.
struct TColumnRecord
{
    // Points into the caller's column list, which therefore has to outlive the records.
    const TExportColumn* Column = nullptr;
    int Band = 0;
    int DataIndex = 0;
    // Place among the visible columns, counted from 0; it stays -1 for a hidden column, and the
    // writers skip those.
    int Position = -1;
};

// The columns ordered by band, then data index, visible ones placed without
// gaps.
class TColumnList
{
public:
    explicit TColumnList(const QList<TExportColumn>& columns)
        : m_list(TSortedList<TColumnRecord>::DeleteDisposer(), [](const TColumnRecord* a, const TColumnRecord* b) {
              const int byBand = CompareOrdered(a->Band, b->Band);
              return byBand ? byBand : CompareOrdered(a->DataIndex, b->DataIndex);
          })
    {
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const TExportColumn& c = columns[i];
            // A column with a negative data index takes its place in the list instead: the third
            // entry then reads model column 2. The list deletes the records it is given.
            m_list.Add(new TColumnRecord{&c, c.BandIndex, c.DataIndex >= 0 ? c.DataIndex : int(i)});
        }
        int hidden = 0;
        // Each visible column moves up by the hidden ones before it: visible, hidden, visible
        // gives the positions 0, -1 and 1.
        for (int i = 0; i < m_list.GetCount(); ++i) {
            TColumnRecord* record = m_list.GetItem(i);
            if (!record->Column->Visible)
                ++hidden;
            else
                record->Position = i - hidden;
        }
        m_visible = m_list.GetCount() - hidden;
    }

    int Count() const { return m_list.GetCount(); }
    const TColumnRecord& At(int i) const { return *m_list.GetItem(i); }
    int VisibleCount() const { return m_visible; }

private:
    TSortedList<TColumnRecord> m_list;
    int m_visible = 0;
};

struct TNode
{
    // A plain index, not a persistent one: the structure of the model must stay unchanged while
    // the writers read cells through it.
    QModelIndex Parent;
    int Row = 0;
    int Level = 0;
};

// Every node below root, depth first, fetching the ones the model holds back.
void CollectNodes(QAbstractItemModel& model, const QModelIndex& parent, int level, std::vector<TNode>& nodes)
{
    // Fetches until the model has no more or a fetch adds no rows. The second condition ends the
    // loop for a model that keeps promising rows without delivering them.
    for (int before = -1; model.canFetchMore(parent) && model.rowCount(parent) != before;) {
        before = model.rowCount(parent);
        model.fetchMore(parent);
    }
    const int rows = model.rowCount(parent);
    for (int r = 0; r < rows; ++r) {
        // The node goes in before its children, so a parent's line stands above theirs in the
        // sheet; the outline settings of both writers depend on that.
        nodes.push_back({parent, r, level});
        const QModelIndex node = model.index(r, 0, parent);
        if (node.isValid() && (model.hasChildren(node) || model.canFetchMore(node)))
            CollectNodes(model, node, level + 1, nodes);
    }
}

struct TBandSpan
{
    QString Caption;
    int First = 0;
    int Last = 0;
};

// What both writers lay out: columns, nodes, band spans and the frozen
// column count.
struct TSheetPlan
{
    // Reads the model at once, so the writers check that it is not null before they build a plan.
    explicit TSheetPlan(const TExportTreeList& list) : Columns(list.Columns)
    {
        CollectNodes(*list.Model, list.Root, 0, Nodes);
        ShowBands = list.ShowBands;
        if (ShowBands) {
            for (qsizetype b = 0; b < list.Bands.size(); ++b) {
                // A span comes into being with the first visible column of the band, so a band
                // whose columns are all hidden gets no caption. Columns are ordered by band, which
                // makes a span gapless: positions 3, 4 and 5 give First 3 and Last 5.
                std::optional<TBandSpan> span;
                for (int i = 0; i < Columns.Count(); ++i) {
                    const TColumnRecord& r = Columns.At(i);
                    if (r.Band != b || r.Position < 0)
                        continue;
                    if (!span)
                        span = TBandSpan{list.Bands[b].Caption, r.Position, r.Position};
                    span->First = std::min(span->First, r.Position);
                    span->Last = std::max(span->Last, r.Position);
                }
                if (span)
                    Bands.push_back(*span);
            }
        }
        // Without bands every column is of band 0, and freezing them all
        // would leave a wide sheet no way to scroll sideways.
        for (const TExportColumn& c : list.Columns) {
            // Counts in the order of the caller's list and stops at the first column outside band
            // 0. Hidden columns of the band are passed over, as they take no place in the sheet.
            if (list.Bands.isEmpty() || c.BandIndex != 0)
                break;
            if (c.Visible)
                ++FrozenColumns;
        }
    }

    TColumnList Columns;
    std::vector<TNode> Nodes;
    bool ShowBands = false;
    std::vector<TBandSpan> Bands;
    int FrozenColumns = 0;
};

QColor ColourOf(const QVariant& value, const QColor& fallback)
{
    // Models may give a colour as a brush or as a plain colour; a value of another type keeps the
    // starting colour.
    if (value.typeId() == QMetaType::QBrush)
        return value.value<QBrush>().color();
    if (value.typeId() == QMetaType::QColor)
        return value.value<QColor>();
    return fallback;
}

// The model's roles where the list had its drawing handlers; each value read
// counts even when a later one raises.
void ApplyRoles(TCellFormat& format, const std::function<QVariant(int)>& role)
{
    format.BgColor = ColourOf(role(Qt::BackgroundRole), format.BgColor);
    format.FontColor = ColourOf(role(Qt::ForegroundRole), format.FontColor);
    const QVariant font = role(Qt::FontRole);
    if (font.typeId() == QMetaType::QFont) {
        const QFont f = font.value<QFont>();
        // A font from the model decides all four flags, so one that is not bold also takes the
        // bold from a caption.
        format.FontStyle.setFlag(fsBold, f.bold());
        format.FontStyle.setFlag(fsItalic, f.italic());
        format.FontStyle.setFlag(fsUnderline, f.underline());
        format.FontStyle.setFlag(fsStrikeOut, f.strikeOut());
    }
    const QVariant alignment = role(Qt::TextAlignmentRole);
    if (alignment.isValid()) {
        const auto a = Qt::Alignment(alignment.toInt());
        // An alignment with neither the right nor the centre flag counts as left; a role without a
        // value keeps the starting alignment.
        format.HAlign = a & Qt::AlignRight ? 3 : (a & Qt::AlignHCenter ? 2 : 1);
    }
}

// The texts and formats of the caption and node cells in one form.
class TCellSource
{
public:
    // Keeps references to the model and the handler, not copies; both must live as long as this
    // object.
    TCellSource(const TExportTreeList& list, const TExportCellEvent& onCell, TForm form)
        : m_model(*list.Model), m_onCell(onCell), m_form(form)
    {
    }

    TCell Caption(const TColumnRecord& column) const
    {
        TCellFormat format = CaptionFormat();
        QString leading;
        try {
            // A handler replaces the model's roles altogether. The invalid index it gets here
            // tells a caption from a node.
            if (m_onCell)
                callOnCell({}, column.DataIndex, leading, format);
            else
                ApplyRoles(format, [&](int role) { return m_model.headerData(column.DataIndex, Qt::Horizontal, role); });
        } catch (...) {
            // A failing handler changes the look of one cell, never the export.
        }
        return compose(leading, column.Column->Caption, format);
    }

    TCell Node(const TNode& node, const TColumnRecord& column) const
    {
        TCellFormat format = NodeFormat();
        QString leading;
        QString text;
        try {
            const QModelIndex cell = m_model.index(node.Row, column.DataIndex, node.Parent);
            // The text is read before the look, so a handler that throws still leaves the cell its
            // text.
            text = m_model.data(cell, Qt::DisplayRole).toString();
            if (m_onCell) {
                callOnCell(m_model.index(node.Row, 0, node.Parent), column.DataIndex, leading, format);
            } else {
                // Shows the level of a node by an indent in the first model column; with a
                // handler, the indent is the handler's to give. At level 2 it is 4 spaces in XLS
                // and 10 no-break spaces in XLSX.
                if (column.DataIndex == 0)
                    leading = m_form == TForm::Xls ? QString(2 * node.Level, u' ')
                                                   : QString(5 * node.Level, NoBreakSpace);
                ApplyRoles(format, [&](int role) { return m_model.data(cell, role); });
            }
        } catch (...) {
            // As above: the cell keeps what was set before the failure.
        }
        return compose(leading, text, format);
    }

    // A band caption: its starting format, the form's line breaks.
    TCell Band(const QString& caption) const { return compose({}, caption, BandFormat()); }

private:
    void callOnCell(const QModelIndex& node, int dataIndex, QString& leading, TCellFormat& format) const
    {
        m_onCell(node, dataIndex, leading, format.BgColor, format.FontColor, format.FontStyle, format.HAlign,
                 format.VAlign);
    }

    TCell compose(QString leading, const QString& text, const TCellFormat& format) const
    {
        TCell cell{{}, format, false};
        if (cell.Format.HAlign != 2 && cell.Format.HAlign != 3)
            cell.Format.HAlign = 1;
        // A Qt model breaks lines with LF alone as often as with CR LF.
        cell.Wrap = text.contains(u'\r') || text.contains(u'\n');
        if (m_form == TForm::Xls) {
            cell.Text = leading + text;
            cell.Wrap = cell.Wrap || cell.Text.contains(u'\r');
            // The line feed stays as the break and the carriage return becomes a space: "a\r\nb"
            // turns into "a", a space, a line feed and "b".
            cell.Text.replace(u'\r', u' ');
        } else {
            // Excel takes five no-break spaces as an indent it keeps; a line
            // break in a shared string is a line feed.
            leading.replace(QStringLiteral("     "), QString(5, NoBreakSpace));
            QString own = text;
            // CR LF has to be replaced before the single CR, or each such pair would become two
            // line breaks.
            own.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            own.replace(u'\r', u'\n');
            cell.Text = leading + own;
        }
        // The limit covers indent and text together, and the XLS limit serves both forms.
        cell.Text.truncate(TBiff8Workbook::MaxTextLength);
        return cell;
    }

    QAbstractItemModel& m_model;
    const TExportCellEvent& m_onCell;
    TForm m_form;
};

// The widest line of each column's cells in pixels, measured with the
// writer's default font in the cell's style. A line is the sum of its
// characters' advances: shaping every cell of a large list costs more than
// the whole export, and a column width needs no kerning.
class TWidthMeter
{
public:
    TWidthMeter(const QString& family, int pixelSize)
    {
        // The index is made of two bits, 1 for bold and 2 for italic, so style 3 is both. Fit
        // builds the same index; underline and strikeout play no part in the measurement.
        for (int style = 0; style < 4; ++style) {
            QFont font(family);
            font.setPixelSize(pixelSize);
            font.setBold(style & 1);
            font.setItalic(style & 2);
            m_styles[size_t(style)].Metrics.emplace(font);
            // -1 marks a character not measured yet.
            m_styles[size_t(style)].Common.fill(-1);
        }
    }

    void Fit(int column, const QString& text, TExportFontStyle fontStyle)
    {
        // Columns appear as they are first measured, with width 0 for those skipped in between.
        if (column >= int(m_widths.size()))
            m_widths.resize(size_t(column) + 1, 0);
        int& widest = m_widths[size_t(column)];
        TStyle& style = m_styles[(fontStyle & fsBold ? 1 : 0) | (fontStyle & fsItalic ? 2 : 0)];
        int line = 0;
        for (const QChar c : text) {
            // A line feed closes a line, so a cell with lines of 40 and 65 pixels counts as 65,
            // not 105.
            if (c == u'\n') {
                widest = std::max(widest, line);
                line = 0;
            } else {
                line += style.Advance(c);
            }
        }
        widest = std::max(widest, line);
    }

    int Columns() const { return int(m_widths.size()); }
    // Pixels of the column's widest line; 0 when it holds no text.
    int Width(int column) const { return column < int(m_widths.size()) ? m_widths[size_t(column)] : 0; }
    // At least 1, because the XLS writer divides by it.
    int DigitWidth() { return std::max(1, m_styles[0].Advance(u'0')); }

private:
    struct TStyle
    {
        // Optional because QFontMetrics has no default constructor; the meter's constructor fills
        // it for all four styles before the first use.
        std::optional<QFontMetrics> Metrics;
        // Latin and Cyrillic looked up directly, the rest hashed.
        std::array<qint16, 0x500> Common;
        QHash<char16_t, int> Other;

        int Advance(QChar c)
        {
            if (c.unicode() < Common.size()) {
                qint16& known = Common[c.unicode()];
                // Clamping keeps the advance within qint16 and never negative, so a stored value
                // cannot be taken for the -1 of an unmeasured one.
                if (known < 0)
                    known = qint16(std::clamp(Metrics->horizontalAdvance(c), 0, 0x7FFF));
                return known;
            }
            const auto it = Other.constFind(c.unicode());
            return it != Other.constEnd() ? *it : *Other.insert(c.unicode(), Metrics->horizontalAdvance(c));
        }
    };

    std::array<TStyle, 4> m_styles;
    std::vector<int> m_widths;
};

// The workbook is completed under a name of its own beside the target and
// renamed over it: a failure anywhere leaves the old file as it was.
class TWorkbookTarget
{
public:
    explicit TWorkbookTarget(const QString& fileName) : m_fileName(fileName)
    {
        const QFileInfo info(fileName);
        // A file marked read-only is kept, even where the folder would let a
        // rename replace it.
        constexpr auto writable = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
        if (info.exists() && (info.isDir() || !info.isWritable() || !(info.permissions() & writable)))
            throw EVX730Excetion(WriteFailedText(fileName));
        // The temporary file stands in the target's folder, so the final rename does not have to
        // cross file systems.
        QTemporaryFile temp(info.absoluteFilePath() + QStringLiteral(".XXXXXX"));
        // The QTemporaryFile object ends with this constructor while its file must stay; removing
        // it is up to the destructor below.
        temp.setAutoRemove(false);
        if (!temp.open())
            throw EVX730Excetion(WriteFailedText(fileName));
        m_temp = temp.fileName();
    }
    ~TWorkbookTarget()
    {
        // Runs on each way out without a successful Commit, an exception included, so that no
        // partial file stays behind.
        if (!m_committed)
            QFile::remove(m_temp);
    }
    TWorkbookTarget(const TWorkbookTarget&) = delete;
    TWorkbookTarget& operator=(const TWorkbookTarget&) = delete;

    const QString& TempName() const { return m_temp; }

    void Commit()
    {
        // The writers close their file before calling this. When the replacement fails,
        // m_committed stays false and the destructor removes the temporary file.
        if (!ReplaceFileWith(m_temp, m_fileName))
            throw EVX730Excetion(WriteFailedText(m_fileName));
        m_committed = true;
    }

private:
    QString m_fileName;
    QString m_temp;
    bool m_committed = false;
};

void CheckSheetName(const QString& sheetName)
{
    if (!TBiff8Workbook::IsValidSheetName(sheetName))
        throw EVX730Excetion(QStringLiteral("Недопустимое имя листа: %1.").arg(sheetName));
}

// ----- BIFF8 -----

TBiff8CellFormat XlsFormat(const TCellFormat& f, bool wrap)
{
    TBiff8CellFormat x;
    // The mask drops the alpha byte; an invalid colour becomes black for the font and white for
    // the background.
    x.FontColor = f.FontColor.isValid() ? f.FontColor.rgb() & 0xFFFFFF : 0;
    x.Bold = f.FontStyle & fsBold;
    x.Italic = f.FontStyle & fsItalic;
    x.Underline = f.FontStyle & fsUnderline;
    x.StrikeOut = f.FontStyle & fsStrikeOut;
    // Each cell is filled, also with white, as in the XLSX form.
    x.Filled = true;
    x.BgColor = f.BgColor.isValid() ? f.BgColor.rgb() & 0xFFFFFF : 0xFFFFFF;
    x.HAlign = f.HAlign == 3 ? TBiff8HAlign::Right : (f.HAlign == 2 ? TBiff8HAlign::Center : TBiff8HAlign::Left);
    x.VAlign = f.VAlign == TExportVAlign::Center ? TBiff8VAlign::Center : TBiff8VAlign::Top;
    x.Wrap = wrap;
    return x;
}

QString TooManyRowsText()
{
    return QStringLiteral("Слишком много строк для формата XLS. Сохраните файл с расширением .xlsx.");
}

// ----- XLSX -----

lxw_color_t XlsxColour(const QColor& c, QRgb fallback)
{
    const QRgb rgb = c.isValid() ? c.rgb() & 0xFFFFFF : fallback;
    // The library reads 0 as "no colour" and spells black its own way.
    return rgb ? lxw_color_t(rgb) : lxw_color_t(LXW_COLOR_BLACK);
}

class TXlsxStyles
{
public:
    // The formats belong to the workbook and go with it, so the cache must not be used after the
    // workbook is closed.
    explicit TXlsxStyles(lxw_workbook* workbook) : m_workbook(workbook) {}

    // The workbook's style with this look, appended when there is none yet.
    lxw_format* Style(const TCellFormat& f, bool wrap, bool border)
    {
        const QRgb bg = f.BgColor.isValid() ? f.BgColor.rgb() & 0xFFFFFF : 0xFFFFFF;
        const QRgb fg = f.FontColor.isValid() ? f.FontColor.rgb() & 0xFFFFFF : 0;
        // Packs the whole look into one number: background in bits 0 to 23, font colour in 24 to
        // 47, font style from 48, horizontal alignment in 52 and 53, then one bit each for
        // vertical centring, wrap and border. A new property needs bits of its own here, or cells
        // that differ in it would share a format.
        const quint64 key = quint64(bg) | quint64(fg) << 24 | quint64(f.FontStyle.toInt()) << 48 |
                            quint64(f.HAlign & 3) << 52 | quint64(f.VAlign == TExportVAlign::Center) << 54 |
                            quint64(wrap) << 55 | quint64(border) << 56;
        if (const auto it = m_styles.constFind(key); it != m_styles.constEnd())
            return *it;
        lxw_format* format = workbook_add_format(m_workbook);
        if (f.FontStyle & fsBold)
            format_set_bold(format);
        if (f.FontStyle & fsItalic)
            format_set_italic(format);
        if (f.FontStyle & fsUnderline)
            format_set_underline(format, LXW_UNDERLINE_SINGLE);
        if (f.FontStyle & fsStrikeOut)
            format_set_font_strikeout(format);
        format_set_font_color(format, XlsxColour(f.FontColor, 0));
        format_set_pattern(format, LXW_PATTERN_SOLID);
        format_set_bg_color(format, XlsxColour(f.BgColor, 0xFFFFFF));
        format_set_align(format, f.HAlign == 3 ? LXW_ALIGN_RIGHT : (f.HAlign == 2 ? LXW_ALIGN_CENTER : LXW_ALIGN_LEFT));
        // The library sorts horizontal from vertical by the value passed, so this second call adds
        // to the first instead of replacing it.
        format_set_align(format,
                         f.VAlign == TExportVAlign::Center ? LXW_ALIGN_VERTICAL_CENTER : LXW_ALIGN_VERTICAL_TOP);
        if (wrap)
            format_set_text_wrap(format);
        if (border) {
            format_set_border(format, LXW_BORDER_THIN);
            format_set_border_color(format, LXW_COLOR_BLACK);
        }
        m_styles.insert(key, format);
        return format;
    }

private:
    lxw_workbook* m_workbook;
    QHash<quint64, lxw_format*> m_styles;
};

struct TWorkbookFree
{
    // Frees the workbook without writing it, for the case where an exception leaves the writer
    // before workbook_close.
    void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};

template <class TWrite>
bool CatchExportFailure(QString& errorText, const TWrite& write)
{
    // Turns only EVX730Excetion into an error text; other exceptions pass through. A write that
    // returns false by itself, as for a list without a model, leaves the text empty.
    errorText.clear();
    try {
        return write();
    } catch (const EVX730Excetion& e) {
        errorText = e.Message();
        return false;
    }
}

} // namespace

QString PlainFileName(const QString& name)
{
    QString plain = name;
    // Control characters and those Windows forbids in file names each become an underscore:
    // "a/b:c" gives "a_b_c". The folder names "." and ".." give an empty name.
    for (QChar& c : plain)
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = u'_';
    return plain == QStringLiteral(".") || plain == QStringLiteral("..") ? QString() : plain;
}

TExportTreeList ExportListOfTreeView(const QTreeView& view)
{
    TExportTreeList list;
    list.Model = view.model();
    list.Root = view.rootIndex();
    if (!list.Model)
        return list;
    const int columns = list.Model->columnCount(list.Root);
    // Columns follow the model's order, not the order a user may have dragged them into; all are
    // put in band 0, and hidden ones are kept but marked invisible.
    for (int i = 0; i < columns; ++i)
        list.Columns.append({list.Model->headerData(i, Qt::Horizontal).toString(), 0, i, !view.isColumnHidden(i)});
    return list;
}

bool ExportTreeListToFile(const TExportTreeList& list, const QString& title, const QString& sheetName,
                          const QString& fileName, QString& errorText, const TExportCellEvent& onCell,
                          bool groupRows)
{
    errorText.clear();
    const QString usedTitle = title.isEmpty() ? DefaultTitle() : title;
    const QString usedSheet = sheetName.isEmpty() ? DefaultSheetName() : sheetName;
    // The extension alone picks the form, in either case of letters; a name with another extension
    // or none is written as XLS.
    if (fileName.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        return WriteTreeListXlsx(list, usedTitle, usedSheet, fileName, errorText, onCell, groupRows);
    return WriteTreeListXls(list, usedTitle, usedSheet, fileName, errorText, onCell, groupRows);
}

bool WriteTreeListXls(const TExportTreeList& list, const QString& title, const QString& sheetName,
                      const QString& fileName, QString& errorText, const TExportCellEvent& onCell, bool groupRows)
{
    return CatchExportFailure(errorText, [&] {
        if (!list.Model)
            return false;
        CheckSheetName(sheetName);
        const TSheetPlan plan(list);
        const int nodes = int(plan.Nodes.size());
        const bool turned = list.Columns.size() > XlsColumnLimit;
        // The index of the caption line, with the nodes from h + 1 on. Upright, row 0 holds the
        // title and bands take row 1, so h is 1 or 2. Turned, bands take column 0 and h is 0 or 1.
        const int h = (turned ? 0 : 1) + (plan.ShowBands ? 1 : 0);
        // Turned, the title still fills row 0, so the columns start one row lower.
        const int shift = turned ? 1 : 0;
        const int lastPosition = plan.Columns.VisibleCount() - 1 + shift;
        // h + nodes and lastPosition are the last indexes used, counted from 0, hence a value
        // equal to the limit is already too large. Turned, the two limits change places, as nodes
        // then run across.
        if (turned ? h + nodes >= TBiff8Workbook::MaxColumns || lastPosition >= TBiff8Workbook::MaxRows
                   : h + nodes >= TBiff8Workbook::MaxRows)
            throw EVX730Excetion(TooManyRowsText());

        TBiff8Workbook book(sheetName);
        TWidthMeter meter(QStringLiteral("Arial"), 13);
        const auto put = [&](int row, int column, const TCell& cell, bool measure = true) {
            book.SetCell(row, column, cell.Text, XlsFormat(cell.Format, cell.Wrap));
            if (measure)
                meter.Fit(column, cell.Text, cell.Format.FontStyle);
        };
        put(0, 0, {title, TitleFormat(), false});

        const TCellSource source(list, onCell, TForm::Xls);
        // Cells are produced column by column, so a handler gets a caption first, then all nodes
        // of that column.
        for (int i = 0; i < plan.Columns.Count(); ++i) {
            const TColumnRecord& column = plan.Columns.At(i);
            if (column.Position < 0)
                continue;
            const int position = column.Position + shift;
            const TCell caption = source.Caption(column);
            turned ? put(position, h, caption) : put(h, position, caption);
            for (int k = 0; k < nodes; ++k) {
                const TCell cell = source.Node(plan.Nodes[size_t(k)], column);
                turned ? put(position, h + 1 + k, cell) : put(h + 1 + k, position, cell);
            }
        }
        for (const TBandSpan& band : plan.Bands) {
            const int first = band.First + shift, last = band.Last + shift;
            const TCell cell = source.Band(band.Caption);
            // A merged caption spreads over its columns: it widens none.
            turned ? put(first, 0, cell, first == last) : put(1, first, cell, first == last);
            if (first < last)
                turned ? book.MergeCells(first, 0, last, 0) : book.MergeCells(1, first, 1, last);
        }
        // Turns pixels into 1/256 of a digit: with a digit of 7 and a widest line of 60, (60 + 10)
        // * 256 / 7 gives 2560. Columns without text keep their default width.
        const double digit = meter.DigitWidth();
        for (int c = 0; c < std::min(meter.Columns(), TBiff8Workbook::MaxColumns); ++c)
            if (meter.Width(c) > 0)
                book.SetColumnWidth(c, std::min(XlsMaxWidth, int((meter.Width(c) + WidthPadding) * 256 / digit)));
        // The borders begin at row 1 and so leave out the title. Without visible columns there is
        // no area to frame.
        if (plan.Columns.VisibleCount() > 0)
            turned ? book.AddBorders(1, 0, lastPosition, h + nodes) : book.AddBorders(1, 0, h + nodes, lastPosition);
        // Keeps title, bands and captions in view together with the frozen columns. Turned, these
        // columns are rows, and the 1 added to them is the title row.
        turned ? book.FreezePanes(plan.FrozenColumns + 1, h + 1) : book.FreezePanes(h + 1, plan.FrozenColumns);
        // Levels are set on rows, and only in the upright layout is a row a node.
        if (groupRows && !turned) {
            for (int k = 0; k < nodes; ++k)
                book.SetRowOutlineLevel(h + 1 + k, plan.Nodes[size_t(k)].Level);
            book.SetSummaryRowsBelow(false);
        }

        // The sheet is complete in memory by now, so a failure while reading the model or laying
        // out cells never touches the disk.
        TWorkbookTarget target(fileName);
        QFile file(target.TempName());
        // The flush brings out an error in data still buffered, before the old file is replaced.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !book.Save(file) || !file.flush())
            throw EVX730Excetion(WriteFailedText(fileName));
        file.close();
        target.Commit();
        return true;
    });
}

namespace {

// The workbook library prints its numbers (margins, widths) through the C
// library, which follows the program's locale: with a decimal comma the
// workbook would not open. The writing thread uses the C numbers meanwhile.
class TCNumbersInThisThread
{
public:
    TCNumbersInThisThread()
    {
        // Works on a copy because newlocale takes over the locale it is given as a base. After
        // success the copy must not be freed on its own; after a failure it is still ours to free.
        const locale_t current = duplocale(uselocale(locale_t(nullptr)));
        if (!current)
            return;
        m_numbers = newlocale(LC_NUMERIC_MASK, "C", current);
        if (!m_numbers) {
            freelocale(current);
            return;
        }
        m_previous = uselocale(m_numbers);
    }
    ~TCNumbersInThisThread()
    {
        // Null when the locale could not be made; the thread was then never switched and there is
        // nothing to restore.
        if (!m_numbers)
            return;
        // The thread has to leave this locale before it is freed.
        uselocale(m_previous);
        freelocale(m_numbers);
    }
    TCNumbersInThisThread(const TCNumbersInThisThread&) = delete;
    TCNumbersInThisThread& operator=(const TCNumbersInThisThread&) = delete;

private:
    locale_t m_numbers = locale_t(nullptr);
    locale_t m_previous = locale_t(nullptr);
};

} // namespace

bool WriteTreeListXlsx(const TExportTreeList& list, const QString& title, const QString& sheetName,
                       const QString& fileName, QString& errorText, const TExportCellEvent& onCell, bool groupRows)
{
    return CatchExportFailure(errorText, [&] {
        if (!list.Model)
            return false;
        CheckSheetName(sheetName);
        const TSheetPlan plan(list);
        const int nodes = int(plan.Nodes.size());
        const int h = plan.ShowBands ? 2 : 1;
        // h + nodes is the last row index, counted from 0: with h of 1, 1048574 nodes end in row
        // 1048575 and fit, and one more does not. The columns are compared as a count, so exactly
        // 16384 are allowed.
        if (h + nodes >= XlsxMaxRows || plan.Columns.VisibleCount() > XlsxMaxColumns)
            throw EVX730Excetion(QStringLiteral("Слишком много строк или столбцов для формата XLSX."));

        // Declared before the workbook, so that on an exception the workbook is freed first and
        // the temporary file removed after it.
        TWorkbookTarget target(fileName);
        const QByteArray tempName = QFile::encodeName(target.TempName());
        // Must stay in force until workbook_close below, which is where the library writes out its
        // numbers.
        const TCNumbersInThisThread cNumbers;
        std::unique_ptr<lxw_workbook, TWorkbookFree> workbook(workbook_new(tempName.constData()));
        if (!workbook)
            throw EVX730Excetion(WriteFailedText(fileName));
        const QByteArray sheetUtf8 = sheetName.toUtf8();
        lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), sheetUtf8.constData());
        if (!sheet)
            throw EVX730Excetion(QStringLiteral("Недопустимое имя листа: %1.").arg(sheetName));
        TXlsxStyles styles(workbook.get());
        TWidthMeter meter(QStringLiteral("Calibri"), 15);
        // Unlike its namesake in the XLS writer, this one does not measure; the callers do so
        // where a cell should count for the width.
        const auto put = [&](int row, int column, const TCell& cell, bool border) {
            lxw_format* style = styles.Style(cell.Format, cell.Wrap, border);
            if (worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(column), cell.Text.toUtf8().constData(),
                                       style) != LXW_NO_ERROR)
                throw EVX730Excetion(WriteFailedText(fileName));
        };
        put(0, 0, {title, TitleFormat(), false}, false);
        meter.Fit(0, title, TitleFormat().FontStyle);

        const TCellSource source(list, onCell, TForm::Xlsx);
        for (int i = 0; i < plan.Columns.Count(); ++i) {
            const TColumnRecord& column = plan.Columns.At(i);
            if (column.Position < 0)
                continue;
            const TCell caption = source.Caption(column);
            put(h, column.Position, caption, true);
            meter.Fit(column.Position, caption.Text, caption.Format.FontStyle);
            for (int k = 0; k < nodes; ++k) {
                const TCell cell = source.Node(plan.Nodes[size_t(k)], column);
                put(h + 1 + k, column.Position, cell, true);
                meter.Fit(column.Position, cell.Text, cell.Format.FontStyle);
            }
        }
        for (const TBandSpan& band : plan.Bands) {
            const TCell cell = source.Band(band.Caption);
            // The library refuses to merge a single cell, so a band of one column is written as an
            // ordinary cell. Only then does its caption count for the column's width.
            if (band.First == band.Last) {
                put(h - 1, band.First, cell, false);
                meter.Fit(band.First, cell.Text, cell.Format.FontStyle);
            } else if (worksheet_merge_range(sheet, lxw_row_t(h - 1), lxw_col_t(band.First), lxw_row_t(h - 1),
                                             lxw_col_t(band.Last), cell.Text.toUtf8().constData(),
                                             styles.Style(cell.Format, cell.Wrap, false)) != LXW_NO_ERROR) {
                throw EVX730Excetion(WriteFailedText(fileName));
            }
        }
        // Widths are given in pixels here: a widest line of 60 becomes 70, and a very long one
        // stops at the limit.
        for (int c = 0; c < meter.Columns(); ++c)
            if (meter.Width(c) > 0)
                worksheet_set_column_pixels(sheet, lxw_col_t(c), lxw_col_t(c),
                                            uint32_t(std::min(XlsxMaxWidthPixels, meter.Width(c) + WidthPadding)),
                                            nullptr);
        worksheet_freeze_panes(sheet, lxw_row_t(h + 1), lxw_col_t(plan.FrozenColumns));
        if (groupRows) {
            for (int k = 0; k < nodes; ++k) {
                lxw_row_col_options options{};
                // Deeper nodes share the deepest level the format has; those of level 0 need no
                // row options.
                options.level = uint8_t(std::min(plan.Nodes[size_t(k)].Level, TBiff8Workbook::MaxOutlineLevel));
                if (options.level > 0)
                    worksheet_set_row_opt(sheet, lxw_row_t(h + 1 + k), LXW_DEF_ROW_HEIGHT, nullptr, &options);
            }
            // The first LXW_FALSE puts the outline symbols above the grouped rows, where the
            // parents stand.
            worksheet_outline_settings(sheet, LXW_TRUE, LXW_FALSE, LXW_TRUE, LXW_FALSE);
        }
        // workbook_close writes the file and frees the workbook either way.
        const lxw_error saved = workbook_close(workbook.release());
        if (saved != LXW_NO_ERROR)
            throw EVX730Excetion(WriteFailedText(fileName));
        // Comes after the close has succeeded, as only then is the temporary file a whole
        // workbook.
        target.Commit();
        return true;
    });
}

bool ExportTreeListWithDialog(QWidget* owner, const TExportTreeList& list, const TExcelExportRequest& request)
{
    if (!list.Model)
        return false;
    TFileDialogOptions options;
    options.Title = QStringLiteral("Сохранить файл");
    options.Filter = QStringLiteral("Файл MS Excel (*.xls)|*.xls|Все файлы(*.*)|*.*");
    options.InitialFolder = ExeFolder();
    options.DefaultExt = QStringLiteral("xls");
    options.Open = false;
    // The name goes into the dialog as a proposal and comes back as the user's choice. The dialog
    // proposes xls, while a chosen name ending in .xlsx still leads to the XLSX writer.
    QString fileName = PlainFileName(request.DefaultFileName);
    // Cancelling gives false without a message; a failed export gives false after one, so the
    // result alone does not tell them apart.
    if (!ExecuteFileDialog(owner, options, fileName))
        return false;
    QString errorText;
    if (ExportTreeListToFile(list, request.Title, request.SheetName, fileName, errorText, request.OnCell, true))
        return true;
    MessageBoxText(owner, request.FailureCaption, errorText, MB_OK | MB_ICONERROR);
    return false;
}
