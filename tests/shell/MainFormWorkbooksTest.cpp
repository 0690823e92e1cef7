/*
 * Tests ExportWindowToWorkbook() against a real window registry holding stub windows. A factory in
 * the fixture builds windows that log each path they are asked to write, and the tests read that
 * log together with weak pointers to each window made. Between them they check the success result,
 * the failure results and that no window is left behind.
 */
#include "MainFormWorkbooks.h"

#include "Global.h"
#include "QtTestPrinters.h"
#include "V730Exception.h"
#include "WindowRegistry.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A list window that records where it wrote, and may fail.
class TExportingWindow final : public QWidget, public IWorkbookExport
{
public:
    TExportingWindow(QStringList& written, int mode) : m_written(written), m_mode(mode) {}
    bool ExportToXlsx(const QString& path) override
    {
        // Raising comes before the append, so mode 2 leaves no path in the log, while mode 1 logs
        // the path and then returns false.
        if (m_mode == 2)
            throw EVX730Excetion(QStringLiteral("нет связи"));
        m_written.append(path);
        return m_mode == 0;
    }

private:
    QStringList& m_written;
    int m_mode;
};

class MainFormWorkbooksTest : public ::testing::Test
{
protected:
    MainFormWorkbooksTest() : m_area(new QMdiArea(&m_owner)), m_windows(m_owner, *m_area) {}

    void registerExporting(const QString& className)
    {
        m_windows.RegisterWindowFactory(className, [this](const TWindowRequest&) {
            auto* window = new TExportingWindow(m_written, m_mode);
            m_made.append(window);
            return window;
        });
    }

    QWidget m_owner;
    QMdiArea* m_area;
    TWindowRegistry m_windows;
    QStringList m_written;
    // QPointer turns null when its widget is destroyed, which is how the tests see that a window
    // was freed.
    QList<QPointer<QWidget>> m_made;
    int m_mode = 0;
};

TEST_F(MainFormWorkbooksTest, OpenWindowIsClosedAndAnUnshownOneExportsAndIsFreed)
{
    registerExporting(kDeviceListWindow);
    QPointer<QWidget> open = m_windows.Open(kDeviceListWindow, TWindowOpening::Single);
    ASSERT_TRUE(open);

    EXPECT_TRUE(ExportWindowToWorkbook(m_windows, kDeviceListWindow, QStringLiteral("/tmp/dev.xlsx")));
    // No event loop runs in the test, so deletions asked for with deleteLater() happen only when
    // posted events are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(open);
    EXPECT_EQ(m_written, QStringList {QStringLiteral("/tmp/dev.xlsx")});
    // One window came from Open() and the second from the export itself.
    ASSERT_EQ(m_made.size(), 2);
    EXPECT_FALSE(m_made[1]);  // the export's window is gone
    EXPECT_TRUE(m_area->subWindowList().isEmpty());
}

TEST_F(MainFormWorkbooksTest, FailuresGiveFalse)
{
    // No factory.
    EXPECT_FALSE(ExportWindowToWorkbook(m_windows, kDataViewWindow, QStringLiteral("/tmp/d.xls")));
    // A window without the export.
    m_windows.RegisterWindowFactory(kDataViewWindow, [](const TWindowRequest&) { return new QWidget; });
    EXPECT_FALSE(ExportWindowToWorkbook(m_windows, kDataViewWindow, QStringLiteral("/tmp/d.xls")));
    // An export that fails or raises.
    registerExporting(kDeviceListWindow);
    for (int mode : {1, 2}) {
        m_mode = mode;
        EXPECT_FALSE(ExportWindowToWorkbook(m_windows, kDeviceListWindow, QStringLiteral("/tmp/x.xlsx"))) << mode;
    }
    for (const auto& window : m_made)
        EXPECT_FALSE(window);
}

} // namespace
