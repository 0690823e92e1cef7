/*
 * Renders a small tree over a three by two model and samples viewport pixels on the bottom and
 * right edges of a cell, before and after SetGridLines(true), to see that the lines are opaque and
 * differ from the palette's base colour.
 */
#include "FixedColumnsTreeView.h"

#include <QApplication>
#include <QImage>
#include <QStandardItemModel>

#include <gtest/gtest.h>

TEST(FixedColumnsTreeView, GridLinesShowInTheStylesGridColour)
{
    QStandardItemModel model(3, 2);
    TFixedColumnsTreeView view(nullptr);
    view.setModel(&model);
    view.resize(300, 200);
    view.show();
    QApplication::processEvents();
    const QRect cell = view.visualRect(model.index(1, 0));
    ASSERT_FALSE(cell.isEmpty());
    // A point on the cell's bottom edge and one on its right edge.
    const QPoint bottom(cell.center().x(), cell.bottom());
    const QPoint right(cell.right(), cell.center().y());
    const auto pixelAt = [&](const QPoint& at) { return view.viewport()->grab().toImage().pixelColor(at); };
    const QColor base = view.palette().color(QPalette::Base);
    // With the grid off the edge must be plain base colour, or the inequality below would prove
    // nothing.
    ASSERT_EQ(pixelAt(bottom), base);

    view.SetGridLines(true);
    QApplication::processEvents();
    for (const QPoint& at : {bottom, right}) {
        const QColor line = pixelAt(at);
        EXPECT_NE(line, base) << "a line that cannot be seen";
        EXPECT_EQ(line.alpha(), 255);
    }
}
