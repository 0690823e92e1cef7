#include "WindowRoom.h"

#include "ChildWindowRoom.h"
#include "MdiChildFrame.h"

#include <QCoreApplication>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString kDate = "18.12.2026 01:28:00";

// A file list as a window sets it up: columns at the narrow widths it was
// given, a date column whose cells are wider than its caption, a caption
// wider than its cells, and a last column that takes what is left.
std::unique_ptr<QStandardItemModel> fileList()
{
    auto model = std::make_unique<QStandardItemModel>(3, 4);
    model->setHorizontalHeaderLabels({"Имя файла", "Дата изменения", "Атр.", "Размер"});
    for (int row = 0; row < 3; ++row) {
        model->setItem(row, 0, new QStandardItem(QString("arh_2026121%1.xml").arg(row)));
        model->setItem(row, 1, new QStandardItem(kDate));
        model->setItem(row, 2, new QStandardItem("A"));
        model->setItem(row, 3, new QStandardItem("1024"));
    }
    return model;
}

} // namespace

// A child window's lists open with every column as wide as its caption and
// the cells in view, and the window as wide as the columns need, within the
// main window's area; a column the user dragged is left as it is.
TEST(WindowRoom, ListsOfAChildWindowOpenWithTheirCaptionsAndCellsWhole)
{
    for (const TItemViewKind& kind : ItemViewKinds()) {
        SCOPED_TRACE(kind.Kind);
        TChildWindowRoom room;
        room.Area.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&room.Area));
        const std::unique_ptr<QStandardItemModel> model = fileList();
        QWidget* window = room.Window;
        QAbstractItemView* view = kind.Make();
        room.Splitter->addWidget(view);
        view->setModel(model.get());
        QHeaderView& header = *kind.Header(*view);
        header.setStretchLastSection(true);
        for (int column = 0; column < 3; ++column)
            header.resizeSection(column, 30);
        window->resize(150, 200);

        ShowInMdiArea(room.Area, *window);
        QCoreApplication::processEvents();
        const QFontMetrics metrics = view->fontMetrics();
        for (const QString& text : {QString("Дата изменения"), kDate})
            EXPECT_GT(header.sectionSize(1), metrics.horizontalAdvance(text)) << text.toStdString();
        EXPECT_GT(header.sectionSize(0), metrics.horizontalAdvance("arh_20261210.xml"));
        EXPECT_GE(header.sectionSize(2), 30) << "a width given stays as the least";
        EXPECT_LE(header.sectionViewportPosition(3) + metrics.horizontalAdvance("Размер"), view->viewport()->width())
            << "the window widened for its columns";
        EXPECT_LE(window->parentWidget()->width(), room.Area.viewport()->width());

        // The user narrows the date: a later widening leaves it so.
        QTest::mousePress(header.viewport(), Qt::LeftButton, {}, QPoint(header.sectionViewportPosition(2) - 1, 5));
        header.resizeSection(1, 40);
        QTest::mouseRelease(header.viewport(), Qt::LeftButton, {}, QPoint(header.sectionViewportPosition(2) - 1, 5));
        ClaimRoomForContents(*window);
        EXPECT_EQ(header.sectionSize(1), 40);
    }
}
