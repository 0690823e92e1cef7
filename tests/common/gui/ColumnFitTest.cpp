#include "ColumnFit.h"

#include "ChildWindowRoom.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

constexpr int kRows = 10000;
// Beyond the sample, though within the thousand rows Qt measures by itself.
constexpr int kFarRow = 500;

// A long list whose first row is wide, one row below the sample wider
// still, and a caption wider than its short cells.
std::unique_ptr<QStandardItemModel> longList()
{
    auto model = std::make_unique<QStandardItemModel>(kRows, 3);
    model->setHorizontalHeaderLabels({"A", "Очень длинный заголовок столбца", "C"});
    for (int row = 0; row < kRows; ++row) {
        model->setItem(row, 0, new QStandardItem(row == 0 ? QString(30, u'W') : row == kFarRow ? QString(300, u'W') : "a"));
        model->setItem(row, 1, new QStandardItem("b"));
        model->setItem(row, 2, new QStandardItem("c"));
    }
    return model;
}

int textWidth(const QAbstractItemView& view, const QString& text)
{
    return view.fontMetrics().horizontalAdvance(text);
}

} // namespace

TEST(ColumnFit, ColumnsFitTheCaptionAndTheFirstRowsNotARowFarBelow)
{
    for (const TItemViewKind& kind : ItemViewKinds()) {
        SCOPED_TRACE(kind.Kind);
        const std::unique_ptr<QStandardItemModel> model = longList();
        const std::unique_ptr<QAbstractItemView> view(kind.Make());
        view->setModel(model.get());
        view->resize(400, 300);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        QHeaderView& header = *kind.Header(*view);

        FitColumnToContents(*view, 0);
        EXPECT_GE(header.sectionSize(0), textWidth(*view, QString(30, u'W')));
        EXPECT_LT(header.sectionSize(0), textWidth(*view, QString(300, u'W')));

        // Every column at once; a hidden one keeps its width.
        header.resizeSection(0, 20);
        header.resizeSection(2, 77);
        header.setSectionHidden(2, true);
        FitColumnsToContents(*view);
        EXPECT_GE(header.sectionSize(0), textWidth(*view, QString(30, u'W')));
        EXPECT_LT(header.sectionSize(0), textWidth(*view, QString(300, u'W')));
        EXPECT_GE(header.sectionSize(1), textWidth(*view, "Очень длинный заголовок столбца"));
        header.setSectionHidden(2, false);
        EXPECT_EQ(header.sectionSize(2), 77);

        // A section sized by the header itself measures the sample too.
        header.setSectionResizeMode(0, QHeaderView::ResizeToContents);
        EXPECT_LT(header.sectionSize(0), textWidth(*view, QString(300, u'W')));
    }
}
