#include "WindowRoom.h"

#include "ChildWindowRoom.h"
#include "MdiChildFrame.h"

#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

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
        for (int column = 0; column < 2; ++column)
            header.resizeSection(column, 30);
        // Wider than its caption and cells need.
        header.resizeSection(2, 300);
        window->resize(150, 200);

        ShowInMdiArea(room.Area, *window);
        QCoreApplication::processEvents();
        const QFontMetrics metrics = view->fontMetrics();
        for (const QString& text : {QString("Дата изменения"), kDate})
            EXPECT_GT(header.sectionSize(1), metrics.horizontalAdvance(text)) << text.toStdString();
        EXPECT_GT(header.sectionSize(0), metrics.horizontalAdvance("arh_20261210.xml"));
        EXPECT_GE(header.sectionSize(2), 300) << "a width given stays as the least";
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

// A window whose list needs more than its room grows to the room's width
// and no further, moved left as far as it must to stay whole: a child
// window within a narrow main window's area, a dialog within the screen.
TEST(WindowRoom, AWindowGrowsOnlyWithinItsRoom)
{
    for (const bool dialog : {false, true}) {
        SCOPED_TRACE(dialog ? "a dialog" : "a child window");
        TChildWindowRoom room;
        room.Area.resize(400, 300);
        QStandardItemModel model(1, 1);
        auto* view = new QTableView;
        room.Splitter->addWidget(view);
        view->setModel(&model);
        room.Window->resize(150, 200);
        // A dialog is no child of the area, which would free it.
        std::unique_ptr<QWidget> ownDialog;
        QWidget* frame = room.Window;
        QRect bounds;
        if (dialog) {
            ownDialog.reset(room.Window);
            room.Window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(room.Window));
            bounds = room.Window->screen()->availableGeometry();
        } else {
            room.Area.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&room.Area));
            frame = ShowInMdiArea(room.Area, *room.Window);
            bounds = room.Area.viewport()->rect();
        }
        QCoreApplication::processEvents();
        ASSERT_LT(frame->frameGeometry().width(), bounds.width());
        frame->move(bounds.right() + 1 - frame->frameGeometry().width(), bounds.top());

        model.setHorizontalHeaderLabels({"Дата последнего изменения файла"});
        model.setItem(0, 0, new QStandardItem(QString(120, u'W')));
        ClaimRoomForContents(*room.Window);
        EXPECT_EQ(frame->frameGeometry().width(), bounds.width()) << "as wide as its room";
        EXPECT_TRUE(bounds.contains(frame->frameGeometry()));
    }
}

// The user dragged the divider to narrow a pane: a later claim of its
// content, whether it would widen the window or take from the neighbours,
// leaves the pane and the window as the user left them. The pane had room
// enough at opening, so nothing but the drag tells the claim to hold back.
TEST(WindowRoom, APaneWhoseDividerTheUserDraggedKeepsItsWidth)
{
    const std::pair<const char*, std::function<void(QWidget&)>> claims[] = {
        {"widening the window", [](QWidget& content) { WidenWindowFor(content, 900); }},
        {"taking from the neighbours", [](QWidget& content) { WidenPaneFor(content, 900, true); }},
    };
    for (const auto& [claim, claimRoom] : claims) {
        SCOPED_TRACE(claim);
        TChildWindowRoom room;
        room.Area.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&room.Area));
        QStandardItemModel model(1, 1);
        auto* view = new QTreeView;
        room.Splitter->addWidget(view);
        room.Splitter->addWidget(new QWidget);
        view->setModel(&model);
        QMdiSubWindow* child = ShowInMdiArea(room.Area, *room.Window);
        QCoreApplication::processEvents();
        const int opened = view->width();

        DragDivider(*room.Splitter, 1, -100);
        const int dragged = view->width();
        ASSERT_LT(dragged, opened);
        const int window = child->width();
        claimRoom(*view);
        EXPECT_EQ(view->width(), dragged);
        EXPECT_EQ(child->width(), window);
    }
}
