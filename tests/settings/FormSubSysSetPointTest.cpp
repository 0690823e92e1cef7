/*
 * Checks the set point window from its opening to the import and export of its table. Showing the
 * window only starts a short timer; the tests call `LoadTable()` themselves instead of waiting,
 * and read the rows through the frame's model. Questions and file dialogs are answered from a
 * queue filled before the step that raises them. The last test places the window in an MDI area of
 * two widths and compares the column widths, the header offset and the scroll bar, which needs the
 * area exposed and pending events processed first.
 */
#include "SetPointFixture.h"

#include "FormSubSysSetPoint.h"
#include "FrameTagSet.h"
#include "HeaderPanel.h"
#include "MdiChildFrame.h"
#include "ScriptedDialogPresenter.h"
#include "TagSetModel.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace {

class FormSubSysSetPointTest : public SetPointFixture
{
protected:
    // Gathers the header texts of the shown columns only, for the role given: the captions or the
    // bands above them. The model's column count includes the hidden ones, so positions in the
    // result are not model columns.
    static QStringList headers(const TTagSetModel& model, int role)
    {
        QStringList texts;
        const TTagSetTable& table = model.Table();
        for (int column = 0; column < model.columnCount(); ++column) {
            if (table.ColumnShown(column))
                texts << model.headerData(column, Qt::Horizontal, role).toString();
        }
        return texts;
    }

    TScriptedDialogPresenter dialogs;
};

} // namespace

TEST_F(FormSubSysSetPointTest, OpensWithItsBandsColumnsAndToolbarAndLoadsOnceShown)
{
    // The first row has all its values; the second has only a ResID, so loading must also cope
    // with absent keys.
    setList("[1]\r\nResID=4\r\nCmpF=3\r\nMin=1\r\nMax=2\r\nTag=dev$10\\i$1\\AI\r\n[2]\r\nResID=1\r\n");
    TfrmSubSysSetPoint window(&config, QStringLiteral("Уставки"));
    EXPECT_FALSE(window.TimerForShow()->isActive());
    window.show();
    // The load is put off until after the window is shown. Calling `LoadTable()` by hand must stop
    // the timer, or the table would be loaded a second time 100 ms later and edits made meanwhile
    // would be lost.
    EXPECT_TRUE(window.TimerForShow()->isActive());
    EXPECT_EQ(window.TimerForShow()->interval(), 100);
    window.LoadTable();
    EXPECT_FALSE(window.TimerForShow()->isActive());

    const TTagSetModel& model = *window.Frame()->Model();
    EXPECT_EQ(headers(model, Qt::DisplayRole),
              QStringList({"Номер", "Наименование", "Контроллируемый сигнал (X)", "Срабатывание", "Мин.", "Макс."}));
    // A band's text is repeated for each column under it: two columns in the first band, four in
    // the second, which matches the six captions above.
    EXPECT_EQ(headers(model, TTagSetModel::BandRole),
              QStringList({"Обзоначение уставки", "Обзоначение уставки", "Параметры контроля", "Параметры контроля",
                           "Параметры контроля", "Параметры контроля"}));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0, 1).data().toString(), "1");
    // The columns share the grid out, each keeping its caption and sort mark.
    QCoreApplication::processEvents();
    const QTableView* grid = window.Frame()->dxDBGrid1();
    for (int column = 0; column < model.columnCount(); ++column) {
        if (!grid->isColumnHidden(column)) {
            // The section's size hint covers the caption with its sort mark. A hidden column has
            // width 0 and would fail, hence the condition above.
            EXPECT_GE(grid->columnWidth(column), grid->horizontalHeader()->sectionSizeHint(column)) << column;
        }
    }
    EXPECT_EQ(window.Header()->pnlDevName()->text(), "Подстанция - УСПД");
    EXPECT_EQ(window.ImportExportButton()->toolTip(), "Импорт, экспорт ...");
    QStringList items;
    for (QAction* action : window.ImportExportButton()->menu()->actions())
        items << action->text();
    EXPECT_EQ(items, QStringList({"Импорт с диска", "Экпорт на диск"}));
    EXPECT_EQ(window.Action("BtnNew")->toolTip(), "Добавить ...");

    // A new row and its deletion go without a question: 2 rows, then 3, then 2. The table has thus
    // been edited by the time of the close below.
    window.Action("BtnNew")->trigger();
    EXPECT_EQ(model.rowCount(), 3);
    window.Action("BtnDeleteRecord")->trigger();
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_TRUE(dialogs.Boxes().isEmpty());
    // No changed mark: closing never asks.
    const TScopedGlobal<bool> localMode(LocalConfigMode, true);
    EXPECT_TRUE(window.close());
}

TEST_F(FormSubSysSetPointTest, DecliningToEditWithoutTheProgramClosesTheWindow)
{
    // The start list names only the export program, so loading finds the set point program absent
    // and asks whether to go on.
    put(kStartFile, "[/sub/cfg/start/1]\r\nCmd=/usr/moravel/bin/export\r\n");
    // With `WA_DeleteOnClose` the window deletes itself, so it must be on the heap. The `QPointer`
    // turns null at that moment, which is how the test sees it.
    QPointer<TfrmSubSysSetPoint> window = new TfrmSubSysSetPoint(&config, QStringLiteral("Уставки"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    dialogs.AnswerNextBox(IDNO);
    window->LoadTable();
    ASSERT_EQ(dialogs.Boxes().size(), 1);
    EXPECT_EQ(dialogs.Boxes()[0].Caption, "Уставки - Ошибка");
    QCoreApplication::processEvents();
    // Called with no event loop running, `processEvents()` leaves deferred deletions in the queue,
    // so they have to be sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(FormSubSysSetPointTest, ExportProposesTheRegistryNameAndImportReadsTheFileBack)
{
    // The slash in this name cannot stand in a file name; the proposal below has "_" in its place.
    const TScopedGlobal<QString> name(CurrentControllerName, QStringLiteral("ПС/1"));
    setList("[1]\r\nResID=4\r\nCmpF=3\r\nMin=1\r\nMax=2\r\nTag=dev$10\\i$1\\AI\r\n");
    TfrmSubSysSetPoint window(&config, QStringLiteral("Уставки"));
    window.LoadTable();
    QTemporaryDir folder;
    const QString path = folder.filePath("table.setpoint");
    QString proposed;
    dialogs.AnswerNextDialog([&](QDialog& dialog) {
        // A cast to a reference throws if another kind of dialog opens, so the wrong one cannot
        // pass unnoticed.
        auto& files = dynamic_cast<QFileDialog&>(dialog);
        // Read before the path is typed, as typing replaces the proposed name. Only the file name
        // is compared, since the folder depends on the machine.
        proposed = QFileInfo(files.selectedFiles().value(0)).fileName();
        EXPECT_TRUE(files.testOption(QFileDialog::DontConfirmOverwrite));
        TScriptedDialogPresenter::TypeFileNames(files, {path});
        return int(QDialog::Accepted);
    });
    window.N4ExportClick();
    EXPECT_EQ(proposed, "ПС_1.setpoint");
    ASSERT_TRUE(QFileInfo::exists(path));

    // Answers the question raised by `BtnRecycle` with No, so the action must stop there.
    dialogs.AnswerNextBox(IDNO);
    window.Action("BtnRecycle")->trigger();
    EXPECT_EQ(dialogs.Boxes().size(), 1);
    dialogs.AnswerNextDialog([&](QDialog& dialog) {
        TScriptedDialogPresenter::TypeFileNames(dynamic_cast<QFileDialog&>(dialog), {path});
        return int(QDialog::Accepted);
    });
    dialogs.AnswerNextBox(IDYES); // replace the table
    window.N6ReplaceFromFileClick();
    const TTagSetModel& model = *window.Frame()->Model();
    // The imported file holds one row. Adding it to the row already loaded would have given 2.
    ASSERT_EQ(model.rowCount(), 1);
    const TTagSetDataSet& data = window.Frame()->Table().GetDataSet();
    EXPECT_EQ(data.Value(0, data.FieldIndex("TAG")).toString(), "dev$10\\i$1\\AI");
    // Two boxes in the whole test, one for `BtnRecycle` and one for the replacement: neither the
    // export nor the rest of the import asks anything.
    EXPECT_EQ(dialogs.Boxes().size(), 2);
}

// The grid opens in the main window's area: where its columns fit, they
// fill it with every caption and cell whole and no horizontal scroll bar;
// where they do not, the bar's handle stands where the view is, and a step
// of the bar moves the view by as much as the handle.
TEST_F(FormSubSysSetPointTest, TheGridsScrollBarIsInStepWithItsViewAtOpening)
{
    setList("[1]\r\nResID=4\r\nCmpF=3\r\nMin=1\r\nMax=2\r\nTag=dev$10\\i$1\\AI\r\n[2]\r\nResID=1\r\n");
    for (const auto& [areaWidth, fits] : {std::pair{1280, true}, std::pair{600, false}}) {
        SCOPED_TRACE(areaWidth);
        QMdiArea area;
        area.resize(areaWidth, 630);
        area.show();
        // Until the area is exposed, the viewport has no settled size to compare with.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
        auto* window = new TfrmSubSysSetPoint(&config, QStringLiteral("Уставки"));
        ShowInMdiArea(area, *window);
        // Called directly, so the width is measured after a full load and not whenever the timer
        // fires.
        window->LoadTable();
        // The columns fit at the end of the load, and the view lays them out
        // in the event after.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();

        QTableView* grid = window->Frame()->dxDBGrid1();
        const QHeaderView& header = *grid->horizontalHeader();
        // What the cells need, as the view measures them.
        const QAbstractItemView& cells = *grid;
        QScrollBar* bar = grid->horizontalScrollBar();
        int columns = 0;
        int needed = 0;
        int firstShown = -1;
        for (int column = 0; column < grid->model()->columnCount(); ++column) {
            if (grid->isColumnHidden(column))
                continue;
            // The width a column needs is the larger of its caption and its widest cell.
            // `sizeHintForColumn()` is protected in `QTableView` and public in its base class,
            // hence the base reference `cells`.
            const int need = std::max(header.sectionSizeHint(column), cells.sizeHintForColumn(column));
            EXPECT_GE(grid->columnWidth(column), need) << "caption and cells whole in " << column;
            columns += grid->columnWidth(column);
            needed += need;
            // -1 means no shown column has been met yet, so this is set once, at the first column
            // that is not hidden.
            if (firstShown < 0)
                firstShown = column;
        }
        // Guards the test itself: if fonts or captions change so that 1280 fits no longer or 600
        // fits after all, one of the two cases below would go untested.
        ASSERT_EQ(needed <= grid->viewport()->width(), fits);
        // Column at the left edge of the viewport: the view opens at its beginning, not scrolled.
        EXPECT_EQ(grid->columnAt(0), firstShown);
        // The bar counts in pixels, so its value and the header's offset must be the same number.
        EXPECT_EQ(bar->value(), header.offset());
        if (fits) {
            // Spare width is shared out to the last pixel, leaving neither a gap nor an overflow
            // that would bring the bar up.
            EXPECT_EQ(columns, grid->viewport()->width());
            EXPECT_FALSE(bar->isVisible());
            continue;
        }
        ASSERT_TRUE(bar->isVisible());
        // A small step and a jump to the end, since a bar with a stale range could agree in one
        // and not in the other.
        for (const auto step : {QAbstractSlider::SliderSingleStepAdd, QAbstractSlider::SliderToMaximum}) {
            bar->triggerAction(step);
            EXPECT_EQ(bar->value(), header.offset()) << step;
        }
        // For example, columns of 900 in a viewport of 580 must end at an offset of 320. A smaller
        // offset would cut the last column, a larger one would show empty space behind it.
        EXPECT_EQ(header.offset() + grid->viewport()->width(), columns)
            << "at the end of the bar, the end of the last column";
    }
}
