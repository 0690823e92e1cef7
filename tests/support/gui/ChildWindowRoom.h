#pragma once

#include <QAbstractItemView>
#include <QHeaderView>
#include <QMdiArea>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

#include <array>
#include <functional>

// For tests of the room windows give their texts: a main window's area and
// a child window that chose a narrow size, its content side by side in a
// splitter. The window is the caller's to show in the area; the area frees
// it.
struct TChildWindowRoom
{
    TChildWindowRoom()
    {
        Area.resize(1200, 700);
        (new QVBoxLayout(Window))->addWidget(Splitter);
        Window->resize(500, 300);
    }

    QMdiArea Area;
    QWidget* Window = new QWidget;
    QSplitter* Splitter = new QSplitter(Window);
};

// Drags the divider before the splitter's pane at the index by dx pixels,
// with the mouse as the user does.
inline void DragDivider(QSplitter& splitter, int index, int dx)
{
    QSplitterHandle* handle = splitter.handle(index);
    const QPoint from = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, from);
    QTest::mouseMove(handle, from + QPoint(dx, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, from + QPoint(dx, 0));
}

// The two kinds of list with a column header, for what holds for both.
struct TItemViewKind
{
    const char* Kind;
    std::function<QAbstractItemView*()> Make;
    std::function<QHeaderView*(QAbstractItemView&)> Header;
};

inline const std::array<TItemViewKind, 2>& ItemViewKinds()
{
    static const std::array<TItemViewKind, 2> kinds = {{
        {"table", [] { return new QTableView; },
         [](QAbstractItemView& view) { return static_cast<QTableView&>(view).horizontalHeader(); }},
        {"tree", [] { return new QTreeView; },
         [](QAbstractItemView& view) { return static_cast<QTreeView&>(view).header(); }},
    }};
    return kinds;
}
