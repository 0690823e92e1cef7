/*
 * Checks the tiling and closing of MDI children in a shown QMdiArea of fixed size. A child appends
 * its name to the fixture's list when it accepts a close event, so the order of that list is the
 * order of closing. A test adds children, calls the function under test and compares geometries or
 * names.
 */
#include "MdiWindows.h"

#include "QtTestPrinters.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

namespace {

// A child that records its closing, and can refuse it.
class TRecordingChild final : public QWidget
{
public:
    TRecordingChild(const QString& name, QStringList& closed, bool refuse = false)
        : m_name(name), m_closed(closed), m_refuse(refuse)
    {
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (m_refuse) {
            event->ignore();
            return;
        }
        m_closed << m_name;
        event->accept();
    }

private:
    QString m_name;
    QStringList& m_closed;
    bool m_refuse;
};

class MdiWindowsTest : public ::testing::Test
{
protected:
    QMdiArea Area;
    QStringList Closed;

    MdiWindowsTest()
    {
        Area.resize(600, 400);
        Area.show();
    }

    QMdiSubWindow* add(const QString& name, bool refuse = false)
    {
        QMdiSubWindow* frame = Area.addSubWindow(new TRecordingChild(name, Closed, refuse));
        frame->show();
        Area.setActiveSubWindow(frame);
        return frame;
    }
};

} // namespace

TEST_F(MdiWindowsTest, TilingStacksOrSetsSideBySideAtFullExtent)
{
    QMdiSubWindow* a = add("a");
    QMdiSubWindow* b = add("b");
    QMdiSubWindow* minimized = add("c");
    minimized->showMinimized();
    // Taken after minimizing, which itself changes the geometry.
    const QRect minimizedBefore = minimized->geometry();
    const QRect room = Area.viewport()->rect();

    TileMdiChildren(Area, Qt::Vertical);
    EXPECT_EQ(a->geometry(), QRect(0, 0, room.width(), room.height() / 2));
    // The second child takes the remainder, so an odd height loses no pixel: 301 would split into
    // 150 and 151.
    EXPECT_EQ(b->geometry(), QRect(0, room.height() / 2, room.width(), room.height() - room.height() / 2));
    EXPECT_EQ(minimized->geometry(), minimizedBefore) << "a minimized child stays as it is";

    // A maximized child has to be restored first, or it could not take its half.
    b->showMaximized();
    TileMdiChildren(Area, Qt::Horizontal);
    EXPECT_FALSE(b->isMaximized());
    EXPECT_EQ(a->geometry(), QRect(0, 0, room.width() / 2, room.height()));
    EXPECT_EQ(b->geometry(), QRect(room.width() / 2, 0, room.width() - room.width() / 2, room.height()));
}

TEST_F(MdiWindowsTest, CloseAllClosesTheActiveChildLast)
{
    add("first");
    add("second");
    add("third");
    // Index 1 in creation order is "second"; once active it moves behind "first", although it was
    // added later.
    Area.setActiveSubWindow(Area.subWindowList(QMdiArea::CreationOrder).at(1));
    CloseAllMdiChildren(Area);
    EXPECT_EQ(Closed, QStringList({"third", "first", "second"}));

    Closed.clear();
    add("stays", true);
    // "goes" is added last and so is active. The refusal of "stays" comes before its turn and must
    // not end the closing.
    add("goes");
    CloseAllMdiChildren(Area);
    EXPECT_EQ(Closed, QStringList({"goes"}));
}
