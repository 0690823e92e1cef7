/*
 * Tests the archive view frame with its grid of measured values and its list of events, fed from
 * archive files on a fake controller. The fixture writes the device types, device list, tags and
 * one day's archive, then loads the tags. The test sets a period and adds signals through the
 * frame's data object, and the two models, the panel visibility and the clipboard follow from
 * that.
 */
#include "ControllerViewsEnvironment.h"

#include "ArchViewData.h"
#include "Cp1251.h"
#include "DateUtils.h"
#include "FileUtils.h"
#include "FrameArchView.h"
#include "TestFiles.h"
#include "WQTagInfoList.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

TDateTime At(int year, int month, int day)
{
    // The result of FromDate is dereferenced unchecked, so only existing dates may be passed.
    return *TDateTime::FromDate(year, month, day);
}

class FrameArchViewTest : public ::testing::Test
{
protected:
    FrameArchViewTest()
    {
        UseShippedTypes("sub");
        EXPECT_TRUE(SaveTextToFile(ConfigFolder() + "Local/cfg/devices/types.ini",
                                   "[devices/types/1]\r\ntype=0\r\ndescription=Счётчик\r\n", false, false));
        Put("/usr/moravel/primary.ini", "[Main]\r\nSoftwareType=VX730\r\n[Path]\r\nConfiguration=/usr/moravel/cfg\r\n"
                                        "Storage=/usr/moravel/store/\r\n[Version]\r\nVersion=2.0.2.4\r\n");
        Put("/usr/moravel/cfg/devices/list.ini", "[devices/list]\r\nnextid=11\r\n"
                                                 "[devices/list/self]\r\ntype=1\r\ndescription=Контроллер\r\n"
                                                 "[devices/list/3]\r\ntype=1\r\ndescription=Счетчик 1\r\n"
                                                 "[devices/list/4]\r\ntype=1\r\ndescription=Счетчик 2\r\n");
        // Tags 1 and 2 are measurements and become grid rows. Tag 3 is an input whose change is
        // listed as an event.
        Put("/usr/moravel/cfg/tags.ini", "[/Tags]\r\n1=dev$3\\f\\AI\r\n2=dev$4\\f\\AI\r\n3=dev$3\\i$1\\DI\r\n"
                                         "\r\n[/TagsOff]\r\n");
        // The measurements fall on two different times, 10:00 and 11:00, which gives two value
        // columns. The first tag has no value at 11:00.
        Put("/usr/moravel/store/arh_20261215.xml", "<r N=\"dev$3\\f\\AI\" V=\"1000000\" S=\"20261215100000\" "
                                                   "T=\"1\"/>\r\n"
                                                   "<r N=\"dev$4\\f\\AI\" V=\"49.9\" S=\"20261215100000\" T=\"2\"/>\r\n"
                                                   "<r N=\"dev$4\\f\\AI\" V=\"50.1\" S=\"20261215110000\"/>\r\n"
                                                   "<r N=\"dev$3\\i$1\\DI\" V=\"1\" S=\"20261215120000\"/>\r\n");
        // The tags are read from the files stored above, so this has to come last.
        tags.LoadFromConfig(env.Root, false);
    }
    void Put(const QString& path, const QString& text) { env.Controller.PutFile(path, Encode1251(text)); }

    TScopedNowSource now{[] { return At(2026, 12, 16); }};
    TControllerViewsEnvironment env;
    TWQTagInfoList tags;
};

} // namespace

TEST_F(FrameArchViewTest, ValuesAndEventsShowInModelsThatKeysCopy)
{
    TframeArchView frame(nullptr, env.Root);
    QAbstractItemModelTester gridTester(frame.GridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester eventsTester(frame.EventsModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    frame.resize(700, 400);
    frame.show();
    EXPECT_TRUE(frame.pnlArchView->isVisible());
    EXPECT_EQ(frame.pnlArchView->text(), "Нет выбранных элементов");

    // The end of the period is the first argument and the start the second.
    frame.Data().SetPeriod(At(2026, 12, 16), At(2026, 12, 15));
    // Between BeginUpdate and EndUpdate the signals are collected and laid out together, not one
    // by one.
    frame.Data().BeginUpdate();
    for (qint32 id : {1, 2, 3})
        frame.Data().AddSignal(*tags.FindByID(id));
    frame.Data().EndUpdate();
    EXPECT_FALSE(frame.pnlArchView->isVisible());
    EXPECT_TRUE(frame.grdMeasurements->isVisible());
    EXPECT_TRUE(frame.tlEvents->isVisible());
    // Row 0 and column 0 hold the headings: two measurements make three rows, and two times make
    // three columns.
    ASSERT_EQ(frame.GridModel()->rowCount(), 3);
    ASSERT_EQ(frame.GridModel()->columnCount(), 3);
    ASSERT_EQ(frame.EventsModel()->rowCount(), 1);
    EXPECT_EQ(frame.EventsModel()->index(0, 0).data().toString(), "15.12.2026 12:00:00");

    // An odd status takes the alarm colour, another the warning colour.
    const auto background = [&](int row, int column) {
        return frame.GridModel()->index(row, column).data(Qt::BackgroundRole).value<QColor>();
    };
    EXPECT_EQ(background(1, 1), QColor(249, 106, 77));
    EXPECT_EQ(background(2, 1), QColor(255, 255, 128));
    EXPECT_FALSE(frame.GridModel()->index(2, 2).data(Qt::BackgroundRole).isValid());
    // Values are written as the rest of the program writes numbers.
    EXPECT_EQ(frame.GridModel()->index(2, 2).data().toString(), "50,1");
    EXPECT_EQ(frame.GridModel()->index(1, 1).data().toString(), "1000000");

    // The key clicks below need the focus, and the grid can have it only in an active window.
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    frame.grdMeasurements->setFocus();
    QTest::keyClick(frame.grdMeasurements, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(frame.grdMeasurements, Qt::Key_Insert, Qt::ControlModifier);
    // Without headings the copy holds values only. The first row ends in a bare tab because it has
    // no value at 11:00.
    EXPECT_EQ(QApplication::clipboard()->text(), "1000000\t\n49,9\t50,1\n");
    // Adding Alt puts the date and time lines in front. They begin with a tab for the column of
    // names.
    QTest::keyClick(frame.grdMeasurements, Qt::Key_Insert, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith("\t15.12.26\t15.12.26\n\t10:00:00\t11:00:00\n"))
        << QApplication::clipboard()->text().toStdString();

    env.Boxes.AnswerNextDialog([](QDialog& dialog) {
        dialog.findChild<QLineEdit*>()->setText("Счетчик 2");
        return int(QDialog::Accepted);
    });
    frame.SearchDevice();
    // The search lands on the first value column of the device's row, since column 0 is the
    // heading.
    EXPECT_EQ(frame.grdMeasurements->currentIndex(), frame.GridModel()->index(2, 1));
    env.Boxes.AnswerNextDialog([](QDialog& dialog) {
        dialog.findChild<QLineEdit*>()->setText("Счетчик 9");
        return int(QDialog::Accepted);
    });
    frame.SearchDevice();
    // A single box after two searches shows that the successful one raised none.
    ASSERT_EQ(env.Boxes.Boxes().size(), 1);
    EXPECT_EQ(env.Boxes.Boxes()[0].Text, "Устройство не найдено.");

    // Tag 3 was the only source of events, so the event list disappears with it.
    frame.Data().RemoveSignal(*tags.FindByID(3));
    EXPECT_FALSE(frame.tlEvents->isVisible());
    frame.Data().Reset();
    // After Reset not even the heading row is left, and the placeholder text returns.
    EXPECT_EQ(frame.GridModel()->rowCount(), 0);
    EXPECT_TRUE(frame.pnlArchView->isVisible());
}
