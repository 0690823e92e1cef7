/*
 * Exports tree lists to XLS and XLSX files and checks them with an independent reader. A test
 * builds a model and a TExportTreeList pointing at it and calls ExportTreeListToFile; ReadBook
 * then runs a Python script that returns the workbook as JSON and turns that into a TReadBook. In
 * the normal layout row 0 holds the title, followed by the bands if shown, the captions and the
 * nodes depth first. Many tests loop over both extensions, so one set of expectations covers both
 * forms. The last fixture goes through the save dialog with scripted answers.
 */
#include "ExportUtilsUnit.h"

#include "Biff8Writer.h"
#include "DialogService.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"
#include "TempHome.h"
#include "ToolProcess.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// One cell as the independent reader saw it.
struct TReadCell
{
    QString Text;
    bool Bold = false, Italic = false, Underline = false, Strike = false;
    QString Font, Fill, H, V;
    bool Wrap = false, Border = false;
};

// A workbook read back by openpyxl or xlrd (read_workbook.py).
struct TReadBook
{
    QString Format;
    QString Sheet;
    // Keyed by row and column counted from 0. A cell missing from the file is missing here too:
    // At() gives an empty default for it, and Has() tells it from a cell with empty text.
    QMap<std::pair<int, int>, TReadCell> Cells;
    // Four numbers per merged range: first row, first column, last row, last column, the last ones
    // included.
    QList<QList<int>> Merges;
    QMap<int, double> Widths;
    QMap<int, int> Levels;
    QMap<int, int> Heights;
    // Number of frozen rows, then of frozen columns.
    QList<int> Frozen;
    bool SummaryBelow = true;

    TReadCell At(int row, int column) const { return Cells.value({row, column}); }
    QString Text(int row, int column) const { return At(row, column).Text; }
    bool Has(int row, int column) const { return Cells.contains({row, column}); }
};

TReadBook ReadBook(const QString& path)
{
    // Output that is not valid JSON gives a null document and so a book without cells; the failure
    // then shows in the caller's expectations.
    const QByteArray json = RunTool(QStringLiteral("/usr/bin/python3"), {OVX_WORKBOOK_READER, path}, {});
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    TReadBook book;
    book.Format = o.value("format").toString();
    book.Sheet = o.value("sheet").toString();
    for (const QJsonValue v : o.value("cells").toArray()) {
        const QJsonObject c = v.toObject();
        book.Cells.insert({c.value("r").toInt(), c.value("c").toInt()},
                          {c.value("text").toString(), c.value("bold").toBool(), c.value("italic").toBool(),
                           c.value("underline").toBool(), c.value("strike").toBool(), c.value("font").toString(),
                           c.value("fill").toString(), c.value("h").toString(), c.value("v").toString(),
                           c.value("wrap").toBool(), c.value("border").toBool()});
    }
    for (const QJsonValue m : o.value("merges").toArray()) {
        QList<int> range;
        for (const QJsonValue n : m.toArray())
            range.append(n.toInt());
        book.Merges.append(range);
    }
    // JSON object keys are strings, so the column numbers go through toInt(); levels and heights
    // are read the same way, keyed by row.
    const QJsonObject widths = o.value("widths").toObject();
    for (auto it = widths.begin(); it != widths.end(); ++it)
        book.Widths.insert(it.key().toInt(), it.value().toDouble());
    const QJsonObject levels = o.value("levels").toObject();
    for (auto it = levels.begin(); it != levels.end(); ++it)
        book.Levels.insert(it.key().toInt(), it.value().toInt());
    const QJsonObject heights = o.value("heights").toObject();
    for (auto it = heights.begin(); it != heights.end(); ++it)
        book.Heights.insert(it.key().toInt(), it.value().toInt());
    for (const QJsonValue n : o.value("frozen").toArray())
        book.Frozen.append(n.toInt());
    book.SummaryBelow = o.value("summaryBelow").toBool();
    return book;
}

QByteArray Head(const QString& path, int size = 8)
{
    // A file that cannot be opened gives an empty array, so a comparison with a signature fails
    // just as with wrong bytes.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(size) : QByteArray();
}

// Expected start of a file in the XLS form, as long as what Head reads by default.
const QByteArray CompoundMagic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

// XLSX indentation is expected in no-break spaces, where XLS has plain ones.
QString Nbsp(int count)
{
    return QString(count, QChar(0x00A0));
}

// A tree of five nodes down to level 3 under two bands and a band whose only
// column is hidden; the collection's order differs from the export order.
class ExportTree : public ::testing::Test
{
protected:
    QTemporaryDir Folder;
    QStandardItemModel Model;
    TExportTreeList List;

    void SetUp() override
    {
        ASSERT_TRUE(Folder.isValid());
        Model.setColumnCount(6);
        // Makes the items of one row. appendRow hands them over to the model or the parent item,
        // which then deletes them.
        const auto row = [](QStringList texts) {
            QList<QStandardItem*> items;
            for (const QString& t : texts)
                items.append(new QStandardItem(t));
            return items;
        };
        auto n1 = row({"Узел 1", "ТУ", "скрыто", "12:00", "раз\r\nдва", "-"});
        auto n11 = row({"Узел 1.1", "ТС", "", "12:01", "1", ""});
        auto n111 = row({"Узел 1.1.1", "ТИ", "", "12:02", "2", ""});
        auto n1111 = row({"Узел 1.1.1.1", "ТИ", "", "12:03", "3", ""});
        auto n2 = row({"Узел 2", "ТУ", "", "12:04", "x", ""});
        // Children hang on the item in column 0 of their parent's row, where tree views look for
        // them.
        n111[0]->appendRow(n1111);
        n11[0]->appendRow(n111);
        n1[0]->appendRow(n11);
        Model.appendRow(n1);
        Model.appendRow(n2);
        // Data column 4 is Значение. It ends up in sheet column 3, since the hidden data column 2
        // leaves no gap, and Узел 2 gets row 7.
        QStandardItem* value = n2[4];
        value->setBackground(QColor(255, 255, 128));
        value->setForeground(QColor(255, 0, 0));
        QFont font;
        font.setBold(true);
        font.setItalic(true);
        font.setUnderline(true);
        font.setStrikeOut(true);
        value->setFont(font);
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        n11[1]->setTextAlignment(Qt::AlignHCenter);
        // Colours the header of data column 3, Время, and not its cells.
        Model.setHeaderData(3, Qt::Horizontal, QColor(0, 0, 255), Qt::ForegroundRole);

        List.Model = &Model;
        List.ShowBands = true;
        List.Bands = {{"Объект"}, {"Данные"}, {"Служебное"}};
        // An entry is caption, band index, data index, visible. Значение stands before Время here
        // although its data index is higher, so an export in collection order would fail the
        // tests. Резерв is the hidden column that leaves the third band without captions.
        List.Columns = {
            {"Имя", 0, 0, true},      {"Тип", 0, 1, true},     {"Скрытый", 1, 2, false},
            {"Значение", 1, 4, true}, {"Время", 1, 3, true},   {"Резерв", 2, 5, false},
        };
    }

    QString Path(const QString& name) const { return Folder.filePath(name); }

    TReadBook Export(const QString& name, const TExportCellEvent& onCell = {}, const QString& title = {})
    {
        // Starts with some text, so that the check below proves that success clears it.
        QString error = QStringLiteral("old");
        // EXPECT and not ASSERT, because ASSERT works just in functions that return void. The last
        // argument asks for the outline.
        EXPECT_TRUE(ExportTreeListToFile(List, title, QStringLiteral("Сигналы"), Path(name), error, onCell, true))
            << error.toStdString();
        EXPECT_TRUE(error.isEmpty());
        return ReadBook(Path(name));
    }
};

} // namespace

TEST_F(ExportTree, TheNameChoosesTheFormAndTheReadersOpenBoth)
{
    // The extension is compared without regard to case and the last one decides: report.xlsx.bak
    // becomes XLS, as does a name with an unknown extension or none.
    const struct
    {
        const char* name;
        const char* format;
    } cases[] = {
        {"report.XLSX", "xlsx"}, {"report.xlsx", "xlsx"}, {"report.Xlsx", "xlsx"}, {"report", "xls"},
        {"report.xls", "xls"},   {"report.csv", "xls"},   {"report.xlsx.bak", "xls"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TReadBook book = Export(c.name);
        EXPECT_EQ(book.Format, c.format);
        // XLSX is a ZIP archive, which starts with PK; the bytes must agree with the form the
        // reader reports.
        EXPECT_EQ(Head(Path(c.name), 2) == "PK", QByteArray(c.format) == "xlsx");
        EXPECT_EQ(book.Sheet, "Сигналы");
        EXPECT_EQ(book.Text(0, 0), "Данные экспорта");
    }
    // Names that differ in case are separate files on Linux, so seven cases leave seven files.
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files).size(), qsizetype(std::size(cases)))
        << "no temporary file is left";
}

TEST_F(ExportTree, BothFormsLayOutBandsCaptionsNodesOutlineAndPanes)
{
    for (const char* name : {"list.xls", "list.xlsx"}) {
        SCOPED_TRACE(name);
        const TReadBook book = Export(name);
        const bool xls = book.Format == "xls";

        const TReadCell title = book.At(0, 0);
        EXPECT_EQ(title.Text, "Данные экспорта");
        EXPECT_TRUE(title.Bold);
        EXPECT_EQ(title.Fill, "FFFFFF");
        EXPECT_EQ(title.H, "left");
        EXPECT_EQ(title.V, "center");
        EXPECT_FALSE(title.Border);

        // Bands: two merged captions; the band of hidden columns has none.
        EXPECT_EQ(book.Text(1, 0), "Объект");
        EXPECT_EQ(book.Text(1, 2), "Данные");
        EXPECT_TRUE(book.Merges.contains(QList<int>({1, 0, 1, 1})));
        EXPECT_TRUE(book.Merges.contains(QList<int>({1, 2, 1, 3})));
        EXPECT_EQ(book.Merges.size(), 2);
        const TReadCell band = book.At(1, 2);
        EXPECT_TRUE(band.Bold);
        EXPECT_EQ(band.Fill, "C0C0C0");
        EXPECT_EQ(band.H, "center");
        EXPECT_EQ(band.V, "center");
        EXPECT_EQ(band.Border, xls) << "inside the bordered block only in XLS";
        for (const auto& [at, cell] : book.Cells.asKeyValueRange())
            EXPECT_NE(cell.Text, "Служебное");

        // Captions in band, then data index order, without the hidden one's gap.
        const QStringList captions{"Имя", "Тип", "Время", "Значение"};
        for (int c = 0; c < captions.size(); ++c) {
            const TReadCell caption = book.At(2, c);
            EXPECT_EQ(caption.Text, captions[c]);
            EXPECT_TRUE(caption.Bold);
            EXPECT_EQ(caption.Fill, "C0C0C0");
            EXPECT_EQ(caption.V, "center");
            EXPECT_TRUE(caption.Border);
        }
        EXPECT_FALSE(book.Has(2, 4));
        // The blue set for data column 3 shows in sheet column 2; the neighbour without a role
        // stays black.
        EXPECT_EQ(book.At(2, 2).Font, "0000FF") << "the header's role";
        EXPECT_EQ(book.At(2, 3).Font, "000000");

        // Nodes depth first, the first column indented by level.
        const QString indent = xls ? QStringLiteral("  ") : Nbsp(5);
        const QStringList names{"Узел 1", "Узел 1.1", "Узел 1.1.1", "Узел 1.1.1.1", "Узел 2"};
        const int levels[] = {0, 1, 2, 3, 0};
        for (int k = 0; k < names.size(); ++k) {
            // One level is two plain spaces in XLS and five no-break spaces in XLSX, so level 3
            // makes 6 and 15.
            EXPECT_EQ(book.Text(3 + k, 0), indent.repeated(levels[k]) + names[k]);
            EXPECT_EQ(book.Text(3 + k, 2), QStringLiteral("12:0%1").arg(k));
        }
        EXPECT_EQ(book.Text(6, 0), (xls ? QString(6, u' ') : Nbsp(15)) + "Узел 1.1.1.1");
        EXPECT_EQ(book.Text(4, 1), "ТС") << "no indentation beyond the column of data index 0";
        const TReadCell plain = book.At(5, 3);
        EXPECT_EQ(plain.Text, "2");
        EXPECT_FALSE(plain.Bold);
        EXPECT_EQ(plain.Fill, "FFFFFF");
        EXPECT_EQ(plain.Font, "000000");
        EXPECT_EQ(plain.H, "left");
        EXPECT_EQ(plain.V, "top");
        EXPECT_TRUE(plain.Border);
        EXPECT_FALSE(plain.Wrap);
        EXPECT_EQ(book.At(4, 1).H, "center");

        // The model's roles in place of the drawing handlers.
        const TReadCell styled = book.At(7, 3);
        EXPECT_EQ(styled.Text, "x");
        EXPECT_EQ(styled.Fill, "FFFF80");
        EXPECT_EQ(styled.Font, "FF0000");
        EXPECT_TRUE(styled.Bold && styled.Italic && styled.Underline && styled.Strike);
        EXPECT_EQ(styled.H, "right");

        // A value of two lines.
        const TReadCell lines = book.At(3, 3);
        // The model holds CR LF. In XLS the CR turns into a space and the LF stays; in XLSX the
        // pair becomes one LF.
        EXPECT_EQ(lines.Text, xls ? QStringLiteral("раз \nдва") : QStringLiteral("раз\nдва"));
        EXPECT_TRUE(lines.Wrap);
        if (xls) {
            // Two lines at 255 give 510, and no other row has a height of its own.
            EXPECT_EQ(book.Heights, (QMap<int, int>{{3, 2 * 255}})) << "the row shows both lines";
        }

        // Rows 4, 5 and 6 hold the nodes at levels 1, 2 and 3; rows 3 and 7 are top nodes and have
        // no entry.
        EXPECT_EQ(book.Levels, (QMap<int, int>{{4, 1}, {5, 2}, {6, 3}}));
        // A parent row stands above its children, so the outline must not look for summaries below
        // the details.
        EXPECT_FALSE(book.SummaryBelow);
        // Title, bands and captions make three fixed rows; the first band's two visible columns
        // stay fixed sideways.
        EXPECT_EQ(book.Frozen, (QList<int>{3, 2}));
        if (xls) {
            // Every place of the block from row 1 to the last node has borders.
            for (int r = 1; r <= 7; ++r)
                for (int c = 0; c <= 3; ++c)
                    EXPECT_TRUE(book.At(r, c).Border) << r << "," << c;
            EXPECT_FALSE(book.Has(8, 0));
            EXPECT_FALSE(book.Has(0, 1));
        }
        EXPECT_GT(book.Widths.value(0), book.Widths.value(1)) << "the title is measured";
    }
}

TEST_F(ExportTree, ALongerTitleWidensTheFirstColumnAndNoOutlineWithoutGroupRows)
{
    for (const char* name : {"a.xls", "b.xlsx"}) {
        SCOPED_TRACE(name);
        const double plain = Export(name).Widths.value(0);
        // Exported under the same name again, so the second file has to replace the first.
        const TReadBook wide = Export(name, {}, QStringLiteral("Результат обновления, 16.12.2026, 23:00:00."));
        EXPECT_GT(wide.Widths.value(0), plain * 2);
        EXPECT_EQ(wide.Text(0, 0), "Результат обновления, 16.12.2026, 23:00:00.");

        QString error;
        // The empty title and sheet name take their defaults. With the last argument false no row
        // gets a level, and summaries count as below again.
        ASSERT_TRUE(ExportTreeListToFile(List, {}, {}, Path(name), error, {}, false));
        const TReadBook flat = ReadBook(Path(name));
        EXPECT_TRUE(flat.Levels.isEmpty());
        EXPECT_TRUE(flat.SummaryBelow);
        EXPECT_EQ(flat.Sheet, "Лист экспорта");
    }
}

TEST_F(ExportTree, OnCellGivesLeadingTextAndFormatInPlaceOfRolesAndIndentation)
{
    int captions = 0;
    // Called with an invalid index for the four visible captions, not for title or bands, and for
    // cells with the node's index in column 0. The column argument is the data index, not the
    // place in the sheet. The references come in holding defaults, and what the handler leaves in
    // them is used.
    const TExportCellEvent onCell = [&](const QModelIndex& node, int column, QString& text, QColor& bg,
                                        QColor& fontColor, TExportFontStyle& style, int& hAlign,
                                        TExportVAlign& vAlign) {
        // The text comes in empty: what the handler sets goes in front of the cell's own text and
        // does not replace it.
        EXPECT_TRUE(text.isEmpty());
        if (!node.isValid()) {
            ++captions;
            EXPECT_EQ(bg, QColor(0xC0C0C0));
            EXPECT_EQ(style, TExportFontStyle(fsBold));
            EXPECT_EQ(hAlign, 2);
            EXPECT_EQ(vAlign, TExportVAlign::Center);
            text = QStringLiteral("# ");
            vAlign = TExportVAlign::Top;
            return;
        }
        EXPECT_EQ(bg, QColor(Qt::white));
        EXPECT_EQ(vAlign, TExportVAlign::Top);
        EXPECT_EQ(node.column(), 0);
        const QString name = node.data().toString();
        text = name == "Узел 2" ? QStringLiteral("     ") : QStringLiteral("> ");
        if (column == 1) {
            bg = QColor(10, 20, 30);
            fontColor = QColor(200, 100, 50);
            style = fsItalic;
            hAlign = 3;
            vAlign = TExportVAlign::Center;
        }
        // Data column 3 is sheet column 2. The throw comes after text and bg are set, so both must
        // reach the cell.
        if (name == "Узел 1.1" && column == 3) {
            bg = QColor(1, 2, 3);
            throw std::runtime_error("drawing failed");
        }
    };
    for (const char* name : {"cell.xls", "cell.xlsx"}) {
        SCOPED_TRACE(name);
        captions = 0;
        const TReadBook book = Export(name, onCell);
        const bool xls = book.Format == "xls";
        EXPECT_EQ(captions, 4);
        EXPECT_EQ(book.Text(2, 0), "# Имя");
        EXPECT_EQ(book.At(2, 0).V, "top");
        EXPECT_EQ(book.Text(6, 0), "> Узел 1.1.1.1") << "no indentation";
        // In XLSX leading spaces become no-break spaces, five for five. The space in the other
        // prefix follows a character and stays plain.
        EXPECT_EQ(book.Text(7, 0), (xls ? QStringLiteral("     ") : Nbsp(5)) + "Узел 2");
        const TReadCell coloured = book.At(4, 1);
        EXPECT_EQ(coloured.Text, "> ТС");
        EXPECT_EQ(coloured.Fill, "0A141E");
        EXPECT_EQ(coloured.Font, "C86432");
        EXPECT_TRUE(coloured.Italic);
        EXPECT_FALSE(coloured.Bold);
        EXPECT_EQ(coloured.H, "right");
        EXPECT_EQ(coloured.V, "center");
        const TReadCell failed = book.At(4, 2);
        EXPECT_EQ(failed.Text, "> 12:01") << "a failing event keeps what it set";
        EXPECT_EQ(failed.Fill, "010203");
        // The roles are not asked.
        EXPECT_EQ(book.At(7, 3).Fill, "FFFFFF");
        EXPECT_EQ(book.At(2, 2).Font, "000000");
    }
}

namespace {

// A model whose reading fails for some roles of some cells.
class TFailingModel : public QStandardItemModel
{
public:
    using QStandardItemModel::QStandardItemModel;

    // Throws for one role in each of two cells: the font at 0,1 and the text at 1,1. Other roles
    // go to the base class, so both cells still have a readable background. The parent is not
    // looked at, so the model has to be flat for exactly two cells to fail.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (index.row() == 0 && index.column() == 1 && role == Qt::FontRole)
            throw std::runtime_error("font");
        if (index.row() == 1 && index.column() == 1 && role == Qt::DisplayRole)
            throw std::runtime_error("text");
        return QStandardItemModel::data(index, role);
    }
};

} // namespace

TEST(ExportTreeList, AModelThatRaisesForOneCellStopsNothing)
{
    QTemporaryDir folder;
    TFailingModel model(2, 2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            model.setItem(r, c, new QStandardItem(QStringLiteral("%1.%2").arg(r).arg(c)));
    model.item(0, 1)->setBackground(QColor(0, 255, 0));
    model.item(1, 1)->setBackground(QColor(0, 0, 255));
    // Without bands the captions are in row 1, and model row r is in sheet row 2 + r.
    TExportTreeList list{&model, {}, {{"А", 0, 0, true}, {"Б", 0, 1, true}}, {}, false};
    for (const char* name : {"f.xls", "f.xlsx"}) {
        SCOPED_TRACE(name);
        QString error;
        ASSERT_TRUE(ExportTreeListToFile(list, {}, {}, folder.filePath(name), error, {}, true));
        const TReadBook book = ReadBook(folder.filePath(name));
        EXPECT_EQ(book.Text(2, 1), "0.1");
        EXPECT_EQ(book.At(2, 1).Fill, "00FF00") << "set before the failing role";
        EXPECT_EQ(book.Text(3, 1), "");
        // The model has blue here, yet the cell is white: the text is read before the background,
        // and its failure ends the reading of this cell.
        EXPECT_EQ(book.At(3, 1).Fill, "FFFFFF");
        EXPECT_EQ(book.Text(3, 0), "1.0");
    }
}

namespace {

// A list of the given number of columns (every seventh from К2 hidden) and
// top nodes, the first with a child.
struct TWideList
{
    QStandardItemModel Model;
    TExportTreeList List;
    // Visible columns, and below it the data index of the last one. With 255 columns the final
    // one, 254, is hidden, which gives 218 and 253; with 256 it is 219 and 255.
    int Visible = 0;
    int LastVisible = -1;

    // topNodes must be at least 1, since the child hangs on the first node. The texts name node
    // and column, so a misplaced cell is recognised: v1_3 is the second top node in data column 3.
    explicit TWideList(int columns, int topNodes = 2)
    {
        Model.setColumnCount(columns);
        for (int k = 0; k < topNodes; ++k) {
            QList<QStandardItem*> items;
            for (int c = 0; c < columns; ++c)
                items.append(new QStandardItem(QStringLiteral("v%1_%2").arg(k).arg(c)));
            Model.appendRow(items);
        }
        QList<QStandardItem*> child;
        for (int c = 0; c < columns; ++c)
            child.append(new QStandardItem(QStringLiteral("ch_%1").arg(c)));
        Model.item(0)->appendRow(child);
        List.Model = &Model;
        for (int c = 0; c < columns; ++c) {
            const bool visible = c % 7 != 2;
            Visible += visible ? 1 : 0;
            LastVisible = visible ? c : LastVisible;
            List.Columns.append({QStringLiteral("К%1").arg(c), 0, c, visible});
        }
    }
};

} // namespace

TEST(ExportTreeList, BeyondTwoHundredFiftyFiveColumnsTheXlsFormIsTurned)
{
    QTemporaryDir folder;
    // Hidden columns count towards the limit: the 219 visible ones would fit, but the sheet is
    // turned all the same.
    TWideList wide(256);
    QString error;
    ASSERT_TRUE(ExportTreeListToFile(wide.List, {}, {}, folder.filePath("wide.xls"), error, {}, true));
    const TReadBook book = ReadBook(folder.filePath("wide.xls"));
    EXPECT_EQ(book.Text(0, 0), "Данные экспорта");
    // Captions down column 0, one node per column: v0, its child, v1.
    EXPECT_EQ(book.Text(1, 0), "К0");
    EXPECT_EQ(book.Text(1, 1), "v0_0");
    EXPECT_EQ(book.Text(1, 2), "  ch_0");
    EXPECT_EQ(book.Text(1, 3), "v1_0");
    EXPECT_EQ(book.Text(3, 0), "К3") << "the hidden К2 leaves no gap";
    // The child is indented in the row of data column 0 and not in the others.
    EXPECT_EQ(book.Text(4, 2), "ch_4");
    EXPECT_EQ(book.Text(wide.Visible, 0), "К255");
    EXPECT_EQ(book.Text(wide.Visible, 3), "v1_255");
    // After the title each visible column takes one row, so the last is row 219.
    EXPECT_FALSE(book.Has(wide.Visible + 1, 0));
    EXPECT_TRUE(book.At(wide.Visible, 3).Border);
    EXPECT_FALSE(book.Has(1, 4));
    EXPECT_TRUE(book.Levels.isEmpty()) << "no outline when turned";
    // Without bands no column is frozen (turned: no caption row); the title
    // and the caption column are.
    EXPECT_EQ(book.Frozen, (QList<int>{1, 1}));

    TWideList bands(256);
    bands.List.ShowBands = true;
    bands.List.Bands = {{"Первая"}, {"Вторая"}};
    // К200 is visible, as 200 % 7 is 4, so the second band starts exactly there.
    for (int c = 200; c < 256; ++c)
        bands.List.Columns[c].BandIndex = 1;
    ASSERT_TRUE(ExportTreeListToFile(bands.List, {}, {}, folder.filePath("bands.xls"), error, {}, true));
    const TReadBook banded = ReadBook(folder.filePath("bands.xls"));
    int firstOfSecond = 1; // the row of К200: visible columns before it, then the title row
    for (int c = 0; c < 200; ++c)
        firstOfSecond += c % 7 != 2 ? 1 : 0;
    // With bands the turned sheet has them in column 0 and the captions in column 1, which moves
    // the nodes to column 2 onwards.
    EXPECT_EQ(banded.Text(1, 0), "Первая");
    EXPECT_EQ(banded.Text(1, 1), "К0");
    EXPECT_EQ(banded.Text(firstOfSecond, 0), "Вторая");
    EXPECT_EQ(banded.Text(firstOfSecond, 1), "К200");
    // Of the columns 0 to 199, 29 are hidden, so firstOfSecond is 1 + 171 = 172. The first band is
    // merged over rows 1 to 171, the second over rows 172 to 219.
    EXPECT_TRUE(banded.Merges.contains(QList<int>({1, 0, firstOfSecond - 1, 0})));
    EXPECT_TRUE(banded.Merges.contains(QList<int>({firstOfSecond, 0, bands.Visible, 0})));
    EXPECT_EQ(banded.Text(1, 2), "v0_0");
    // Rows 0 to 171 make 172 fixed rows; the two fixed columns are bands and captions.
    EXPECT_EQ(banded.Frozen, (QList<int>{firstOfSecond, 2})) << "the first band's columns and the title";

    // 255 columns: the normal layout; XLSX never turns.
    const struct
    {
        int columns;
        const char* name;
    } normal[] = {{255, "narrow.xls"}, {256, "wide.xlsx"}};
    for (const auto& c : normal) {
        SCOPED_TRACE(c.name);
        TWideList list(c.columns);
        ASSERT_TRUE(ExportTreeListToFile(list.List, {}, {}, folder.filePath(c.name), error, {}, true));
        const TReadBook read = ReadBook(folder.filePath(c.name));
        EXPECT_EQ(read.Text(1, 0), "К0");
        EXPECT_EQ(read.Text(1, list.Visible - 1), QStringLiteral("К%1").arg(list.LastVisible));
        EXPECT_FALSE(read.Has(1, list.Visible));
        EXPECT_EQ(read.Text(3, 0), (read.Format == "xls" ? QStringLiteral("  ") : Nbsp(5)) + "ch_0");
        EXPECT_EQ(read.Levels, (QMap<int, int>{{3, 1}}));
        EXPECT_EQ(read.Frozen, (QList<int>{2, 0})) << "without bands the sheet scrolls sideways";
    }
}

TEST(ExportTreeList, TheLimitsOfTheXlsFormGiveAMessageAndNoFile)
{
    QTemporaryDir folder;
    const QString text = QStringLiteral("Слишком много строк для формата XLS. Сохраните файл с расширением .xlsx.");
    // A model given just its size has rows without items, which is enough to make 65,535 nodes.
    QStandardItemModel tall(65535, 1);
    TExportTreeList rows{&tall, {}, {{"А", 0, 0, true}}, {}, false};
    // With the child the first list has 257 nodes and the second 255. In a turned sheet the
    // captions take column 0 and XLS ends at column 255, so 255 nodes are the most that fit.
    TWideList wide(256, 256);
    TWideList fits(256, 254);
    const struct
    {
        const char* name;
        const TExportTreeList& list;
        bool written;
    } cases[] = {
        {"rows.xls", rows, false},   // header row 1 and 65,535 nodes pass row 65,535
        {"turned.xls", wide.List, false}, // 257 nodes after the caption column
        {"fits.xls", fits.List, true},    // 255 nodes end in the last column
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_EQ(ExportTreeListToFile(c.list, {}, {}, folder.filePath(c.name), error, {}, true), c.written);
        EXPECT_EQ(error, c.written ? QString() : text);
        EXPECT_EQ(QFile::exists(folder.filePath(c.name)), c.written);
    }
    const TReadBook book = ReadBook(folder.filePath("fits.xls"));
    // v0 and its child take columns 1 and 2 and v1 column 3, so v253 stands in column 253 + 2 =
    // 255.
    EXPECT_EQ(book.Text(1, 255), "v253_0");
    QString error;
    EXPECT_TRUE(ExportTreeListToFile(rows, {}, {}, folder.filePath("rows.xlsx"), error, {}, true)) << "XLSX holds them";
}

TEST(ExportTreeList, FailuresLeaveTheOldFileAndSayWhy)
{
    QTemporaryDir folder;
    QStandardItemModel model(1, 1);
    model.setItem(0, 0, new QStandardItem("a"));
    const TExportTreeList list{&model, {}, {{"А", 0, 0, true}}, {}, false};
    // The message carries the path, so a text left in error by an earlier call cannot pass for the
    // next one.
    const auto writeFailed = [](const QString& name) { return QStringLiteral("Не удалось записать файл: %1.").arg(name); };
    for (const char* ext : {".xls", ".xlsx"}) {
        SCOPED_TRACE(ext);
        // A read-only file stays as it was.
        const QString locked = folder.filePath(QStringLiteral("locked") + ext);
        {
            QFile file(locked);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("old");
        }
        // On Linux renaming over a file needs write access just to its folder, so the refusal
        // shows that the permissions of the file itself count.
        ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        QString error = QStringLiteral("stale");
        EXPECT_FALSE(ExportTreeListToFile(list, {}, {}, locked, error, {}, true));
        EXPECT_EQ(error, writeFailed(locked));
        // Made writable again for the replacement at the end of the loop.
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_EQ(Head(locked), "old");

        // A folder in the way, a folder that is not there.
        const QString dir = folder.filePath(QStringLiteral("dir") + ext);
        ASSERT_TRUE(QDir().mkpath(dir));
        EXPECT_FALSE(ExportTreeListToFile(list, {}, {}, dir, error, {}, true));
        EXPECT_EQ(error, writeFailed(dir));
        const QString lost = folder.filePath(QStringLiteral("none/x") + ext);
        EXPECT_FALSE(ExportTreeListToFile(list, {}, {}, lost, error, {}, true));
        EXPECT_EQ(error, writeFailed(lost));

        // Sheet names Excel refuses.
        for (const QString& sheet : {QStringLiteral("Лист/1"), QString(32, u'Я'), QStringLiteral("'Лист'"),
                                     QStringLiteral("a[1]"), QStringLiteral("что?")}) {
            // The refused names hold a forbidden character, have 32 characters where 31 are
            // allowed, or have apostrophes at the ends. The target did not exist before, so its
            // absence shows that a refused name leaves no file.
            const QString target = folder.filePath(QStringLiteral("sheet") + ext);
            EXPECT_FALSE(ExportTreeListToFile(list, {}, sheet, target, error, {}, true));
            EXPECT_EQ(error, QStringLiteral("Недопустимое имя листа: %1.").arg(sheet));
            EXPECT_FALSE(QFile::exists(target));
        }
        const QString longest = folder.filePath(QStringLiteral("longest") + ext);
        // The limit counts characters and not UTF-8 bytes: these 31 letters would be 62 bytes.
        EXPECT_TRUE(ExportTreeListToFile(list, {}, QString(31, u'Я'), longest, error, {}, true));
        EXPECT_EQ(ReadBook(longest).Sheet, QString(31, u'Я'));

        // No list: nothing written, nothing said.
        error = QStringLiteral("stale");
        const QString none = folder.filePath(QStringLiteral("nolist") + ext);
        // False together with an empty error tells the caller that there was nothing to export, so
        // the stale text has to be cleared.
        EXPECT_FALSE(ExportTreeListToFile({}, {}, {}, none, error, {}, true));
        EXPECT_TRUE(error.isEmpty());
        EXPECT_FALSE(QFile::exists(none));

        // A writable old file is replaced.
        EXPECT_TRUE(ExportTreeListToFile(list, {}, {}, locked, error, {}, true));
        EXPECT_NE(Head(locked), "old");
    }
    QStringList left = QDir(folder.path()).entryList(QDir::Files);
    left.sort();
    EXPECT_EQ(left, (QStringList{"locked.xls", "locked.xlsx", "longest.xls", "longest.xlsx"}))
        << "no temporary file is left";
}

TEST(ExportTreeList, WithoutVisibleColumnsOnlyTheTitleIsWritten)
{
    QTemporaryDir folder;
    QStandardItemModel model(3, 2);
    const TExportTreeList list{&model, {}, {{"А", 0, 0, false}, {"Б", 0, 1, false}}, {{"Полоса"}}, true};
    for (const char* name : {"t.xls", "t.xlsx"}) {
        SCOPED_TRACE(name);
        QString error;
        ASSERT_TRUE(ExportTreeListToFile(list, QStringLiteral("Пусто"), {}, folder.filePath(name), error, {}, false));
        const TReadBook book = ReadBook(folder.filePath(name));
        EXPECT_EQ(book.Cells.size(), 1);
        EXPECT_EQ(book.Text(0, 0), "Пусто");
        // Three rows stay fixed for title, bands and captions although the last two are empty;
        // there is no visible column to fix.
        EXPECT_EQ(book.Frozen, (QList<int>{3, 0}));
    }
}

TEST(ExportTreeList, XlsColoursGetPaletteEntriesOfTheirOwnThenTheNearest)
{
    QTemporaryDir folder;
    QStandardItemModel model(60, 1);
    for (int r = 0; r < 60; ++r) {
        auto* item = new QStandardItem(QString::number(r));
        // Sixty different colours, with red going 1, 5, 9 up to 237.
        item->setBackground(QColor(r * 4 + 1, 3, 201));
        model.setItem(r, 0, item);
    }
    const TExportTreeList list{&model, {}, {{"А", 0, 0, true}}, {}, false};
    QString error;
    ASSERT_TRUE(ExportTreeListToFile(list, {}, {}, folder.filePath("p.xls"), error, {}, true));
    const TReadBook book = ReadBook(folder.filePath("p.xls"));
    for (int r = 0; r < 60; ++r) {
        const QColor wanted(r * 4 + 1, 3, 201);
        const QColor got(QStringLiteral("#") + book.At(2 + r, 0).Fill);
        // The first 50 rows come back exactly. The last of them has red 197, so the later colours,
        // red 201 to 237, lie at most 237 - 197 = 40 from an entry in use.
        if (r < 50) {
            EXPECT_EQ(got, wanted) << r;
        } else {
            EXPECT_LE(std::abs(got.red() - wanted.red()) + std::abs(got.blue() - wanted.blue()), 40) << r;
        }
    }
    // The grey of the captions and the white of the title must not be displaced by the cell
    // colours.
    EXPECT_EQ(book.At(1, 0).Fill, "C0C0C0");
    EXPECT_EQ(book.At(0, 0).Fill, "FFFFFF");
}

TEST(ExportTreeList, LargeXlsFilesNeedTheContinuedAllocationList)
{
    // Over 7 MB of distinct long texts: the strings cross many record
    // boundaries and the compound file needs more than 109 table sectors.
    QTemporaryDir folder;
    constexpr int rows = 120;
    QStandardItemModel model(rows, 1);
    QStringList texts;
    for (int r = 0; r < rows; ++r) {
        QString text;
        // 32,767 characters is the most an Excel cell holds. The step of 13 gives every text its
        // own length, so no two can share one stored string.
        const int length = 32767 - r * 13;
        text.reserve(length);
        // Every third letter is Cyrillic, which rules out one byte per character: the 3,839,220
        // characters take 7,678,440 bytes.
        for (int i = 0; i < length; ++i)
            text.append(QChar(i % 3 ? u'a' + (i + r) % 26 : 0x0410 + (i + r) % 32));
        texts.append(text);
        model.setItem(r, 0, new QStandardItem(text));
    }
    const TExportTreeList list{&model, {}, {{"Текст", 0, 0, true}}, {}, false};
    QString error;
    const QString path = folder.filePath("big.xls");
    ASSERT_TRUE(ExportTreeListToFile(list, {}, {}, path, error, {}, true)) << error.toStdString();
    // A sector of 512 bytes holds 128 table entries of 4 bytes, each mapping 512 bytes, so 109
    // sectors map 7,143,424 bytes. The file's header has room for 109 of them; a larger file has
    // to continue the list elsewhere.
    EXPECT_GT(QFileInfo(path).size(), 109 * 128 * 512) << "what 109 table sectors can map";
    const TReadBook book = ReadBook(path);
    for (int r = 0; r < rows; ++r)
        EXPECT_EQ(book.Text(2 + r, 0), texts[r]) << r;
}

TEST(ExportTreeList, ATreeViewGivesItsColumnsWithoutBands)
{
    QStandardItemModel model(2, 3);
    model.setHorizontalHeaderLabels({"Имя", "Тип", "Адрес"});
    QTreeView view;
    view.setModel(&model);
    view.setColumnHidden(1, true);
    const TExportTreeList list = ExportListOfTreeView(view);
    EXPECT_EQ(list.Model, &model);
    EXPECT_FALSE(list.ShowBands);
    // The hidden column stays in the list, marked as not visible, and the column after it keeps
    // data index 2.
    ASSERT_EQ(list.Columns.size(), 3);
    EXPECT_EQ(list.Columns[1].Caption, "Тип");
    EXPECT_FALSE(list.Columns[1].Visible);
    EXPECT_TRUE(list.Columns[2].Visible);
    EXPECT_EQ(list.Columns[2].DataIndex, 2);
}

namespace {

// The windows' export command, run through the scripted presenter.
class ExportDialog : public ::testing::Test
{
protected:
    TTempHome Home;
    QStandardItemModel Model{1, 1};
    TExportTreeList List{&Model, {}, {{"А", 0, 0, true}}, {}, false};
    TScriptedDialogPresenter Dialogs;
    QString Proposed;
    QString Folder;

    // Confirms the save dialog with the typed name, remembering what it
    // proposed.
    TScriptedDialogPresenter::TDialogScript Choose(const QString& typed)
    {
        // Runs later, inside the dialog, so the name is captured by value. The proposal has to be
        // read before TypeFileNames puts the typed name over it.
        return [this, typed](QDialog& dialog) {
            auto& files = dynamic_cast<QFileDialog&>(dialog);
            EXPECT_EQ(files.windowTitle(), "Сохранить файл");
            EXPECT_EQ(files.defaultSuffix(), "xls");
            EXPECT_EQ(files.acceptMode(), QFileDialog::AcceptSave);
            Folder = files.directory().absolutePath();
            const QStringList selected = files.selectedFiles();
            Proposed = selected.isEmpty() ? QString() : QFileInfo(selected.first()).fileName();
            TScriptedDialogPresenter::TypeFileNames(files, {typed});
            return int(QDialog::Accepted);
        };
    }
};

} // namespace

TEST_F(ExportDialog, SavesTheChosenFileAsXlsByDefault)
{
    // Typed without an extension; the default suffix makes it отчет.xls.
    Dialogs.AnswerNextDialog(Choose(QStringLiteral("отчет")));
    EXPECT_TRUE(ExportTreeListWithDialog(nullptr, List, {"Сигналы", {}, "Статистика PLC", {}}));
    EXPECT_EQ(Proposed, "Статистика PLC.xls");
    EXPECT_EQ(QDir(Folder), QDir(Home.Path()));
    EXPECT_EQ(Head(Home.FilePath("отчет.xls")), CompoundMagic);
    EXPECT_TRUE(Dialogs.Boxes().isEmpty());

    Dialogs.AnswerNextDialog(Choose(QStringLiteral("отчет.xlsx")));
    // The typed extension wins over the default suffix. In the proposed name slash and colon
    // become underscores, as a slash would split it into folder and file.
    EXPECT_TRUE(ExportTreeListWithDialog(nullptr, List, {"Сигналы", {}, "Устройства a/b:c", {}}));
    EXPECT_EQ(Proposed, "Устройства a_b_c.xls") << "a proposed name stays one name";
    EXPECT_EQ(Head(Home.FilePath("отчет.xlsx"), 2), "PK");
    EXPECT_EQ(ReadBook(Home.FilePath("отчет.xlsx")).Sheet, "Сигналы");
}

TEST_F(ExportDialog, CancelWritesNothingAndAFailureShowsTheErrorBox)
{
    Dialogs.AnswerNextDialog([](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_FALSE(ExportTreeListWithDialog(nullptr, List, {"Сигналы", {}, "Сигналы", {}}));
    EXPECT_TRUE(Dialogs.Boxes().isEmpty());
    EXPECT_TRUE(QDir(Home.Path()).entryList(QDir::Files).isEmpty());

    // The request's last field is the caption of the error box; left out, it becomes Экспорт в
    // Excel.
    const struct
    {
        TExcelExportRequest request;
        QString caption;
    } cases[] = {
        {{"Сигналы", {}, "x", {}}, "Экспорт в Excel"},
        {{"Результат обновления", "Результат обновления, 16.12.2026, 23:00:00.", "x", {}, "Экспорт в *.xls"},
         "Экспорт в *.xls"},
    };
    const QString locked = Home.FilePath("locked.xls");
    {
        QFile file(locked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        Dialogs.AnswerNextDialog(Choose(QStringLiteral("locked.xls")));
        EXPECT_FALSE(ExportTreeListWithDialog(nullptr, List, c.request));
        ASSERT_FALSE(Dialogs.Boxes().isEmpty());
        // Boxes pile up over the loop, so the latest is taken; its caption tells it from the box
        // of the first pass.
        const TMessageBoxRequest& box = Dialogs.Boxes().last();
        EXPECT_EQ(box.Caption, c.caption);
        EXPECT_EQ(box.Text, QStringLiteral("Не удалось записать файл: %1.").arg(locked));
        EXPECT_EQ(box.Icon(), MB_ICONERROR);
        EXPECT_EQ(box.Buttons(), MB_OK);
    }
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // No answer is queued for this call, so a dialog opening here would find no script.
    EXPECT_FALSE(ExportTreeListWithDialog(nullptr, {}, {"Сигналы", {}, "x", {}})) << "no list, no dialog";
}
