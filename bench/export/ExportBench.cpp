// Tree-list export benchmark: 50,020 nodes (20 top nodes, 20 children each,
// 124 grandchildren each) by 12 columns. The XLSX export is timed beside a
// bare libxlsxwriter loop that writes the same texts without formats (the
// target: at most 2 times the loop), and the XLS export beside the XLSX one
// (the target: at most the XLSX export). Each figure is the best of several
// runs.
//
// Usage: bench_export [runs]

#include "../BenchTiming.h"
#include "ExportUtilsUnit.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// The counts multiply out to 20 + 20 * 20 + 20 * 20 * 124 = 50,020 nodes. With a header that stays
// below the 65,536 rows an XLS sheet can hold, a limit to keep in mind when raising them.
constexpr int kTop = 20;
constexpr int kMiddle = 20;
constexpr int kLeaves = 124;
constexpr int kColumns = 12;

// The items have no owner until the caller hands the row to appendRow, which takes them over.
QList<QStandardItem*> makeRow(const QString& name, int number)
{
    QList<QStandardItem*> row{new QStandardItem(name)};
    for (int c = 1; c < kColumns; ++c)
        row.append(new QStandardItem(QStringLiteral("значение %1.%2").arg(number).arg(c)));
    return row;
}

void buildModel(QStandardItemModel& model)
{
    model.setColumnCount(kColumns);
    int number = 0;
    for (int t = 0; t < kTop; ++t) {
        // A node takes its number before its children do: the first top node gets 0, its first
        // child 1, that child's leaves 2 to 125, the next child 126.
        QList<QStandardItem*> top = makeRow(QStringLiteral("Пул %1").arg(t), number++);
        for (int m = 0; m < kMiddle; ++m) {
            QList<QStandardItem*> middle = makeRow(QStringLiteral("Модем %1.%2").arg(t).arg(m), number++);
            for (int l = 0; l < kLeaves; ++l)
                middle.first()->appendRow(makeRow(QStringLiteral("Счетчик %1.%2.%3").arg(t).arg(m).arg(l), number++));
            // Children hang from the column 0 item, the one whose index collectTexts descends
            // through. The tree joins the model only when complete, so the model announces one
            // insertion per top node, not one per row.
            top.first()->appendRow(middle);
        }
        model.appendRow(top);
    }
}

// The texts in the order the export writes them: header, then each column's
// node values, depth first.
std::vector<QByteArray> collectTexts(QStandardItemModel& model, std::vector<int>& rows)
{
    std::vector<QModelIndex> nodes;
    // A std::function, because the lambda has to call itself by name.
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int r = 0; r < model.rowCount(parent); ++r) {
            const QModelIndex node = model.index(r, 0, parent);
            nodes.push_back(node);
            walk(node);
        }
    };
    walk({});
    std::vector<QByteArray> texts;
    // Column c starts at index c * (nodes + 1) with its header, so column 1 begins at 50,021.
    for (int c = 0; c < kColumns; ++c) {
        texts.push_back(QStringLiteral("Колонка %1").arg(c).toUtf8());
        for (const QModelIndex& node : nodes)
            texts.push_back(node.siblingAtColumn(c).data().toString().toUtf8());
    }
    rows.assign(1, int(nodes.size()));
    return texts;
}

} // namespace

int main(int argc, char** argv)
{
    // The platform is read when QApplication is constructed, so the default has to be set before
    // that; a value already in the environment wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    QStandardItemModel model;
    buildModel(model);
    TExportTreeList list;
    list.Model = &model;
    for (int c = 0; c < kColumns; ++c)
        list.Columns.append({QStringLiteral("Колонка %1").arg(c), 0, c, true});
    std::vector<int> nodeCount;
    // Collected outside the timing: the bare loop pays neither for reading the model nor for the
    // UTF-8 conversion.
    const std::vector<QByteArray> texts = collectTexts(model, nodeCount);
    const int nodes = nodeCount.front();

    QTemporaryDir folder;
    const QByteArray bareName = QFile::encodeName(folder.filePath(QStringLiteral("bare.xlsx")));
    const double bare = BestMs(runs, [&] {
        lxw_workbook* workbook = workbook_new(bareName.constData());
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Сигналы");
        // Restarts in each run and advances in step with the order of collectTexts; r = 0 is the
        // header, hence the <= in the row loop.
        size_t i = 0;
        for (int c = 0; c < kColumns; ++c)
            for (int r = 0; r <= nodes; ++r)
                worksheet_write_string(sheet, lxw_row_t(1 + r), lxw_col_t(c), texts[i++].constData(), nullptr);
        // Closing writes the file and frees the workbook, so it belongs inside the timed run.
        workbook_close(workbook);
    });
    bool ok = true;
    // A failed export doesn't stop the runs; it clears ok, which decides the exit code.
    const auto exportTo = [&](const QString& name) {
        return BestMs(runs, [&] {
            QString error;
            if (!ExportTreeListToFile(list, {}, QStringLiteral("Сигналы"), folder.filePath(name), error, {}, true)) {
                std::printf("export to %s failed: %s\n", qPrintable(name), qPrintable(error));
                ok = false;
            }
        });
    };
    const double xlsx = exportTo(QStringLiteral("export.xlsx"));
    const double xls = exportTo(QStringLiteral("export.xls"));

    std::printf("%d nodes x %d columns, best of %d runs\n", nodes, kColumns, runs);
    std::printf("  bare libxlsxwriter loop  %9.1f ms\n", bare);
    std::printf("  XLSX export              %9.1f ms  (%.2fx the loop, target <= 2)\n", xlsx, xlsx / bare);
    std::printf("  XLS export               %9.1f ms  (%.2fx the XLSX export, target <= 1)\n", xls, xls / xlsx);
    std::printf("  files: XLSX %lld bytes, XLS %lld bytes\n",
                qlonglong(QFileInfo(folder.filePath(QStringLiteral("export.xlsx"))).size()),
                qlonglong(QFileInfo(folder.filePath(QStringLiteral("export.xls"))).size()));
    // A missed target shows only in the printed ratios and leaves the exit code at 0.
    return ok ? 0 : 1;
}
