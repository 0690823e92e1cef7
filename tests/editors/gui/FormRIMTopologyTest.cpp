// The topology window opened as a user opens it: the Edit of a concentrator's
// "Топология сети" in the property inspector, through the model host.

#include "FormRIMTopology.h"

#include "EditorWindows.h"
#include "RIMTopologyFixture.h"

#include "QtTestPrinters.h"
#include "RIMMapView.h"
#include "FileUtils.h"
#include "ScriptedDialogPresenter.h"
#include "V730BlobProperties.h"
#include "V730Exception.h"
#include "V730RIMTopology.h"
#include "V730TypedNodes.h"
#include "WorkbookCells.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDropEvent>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QProcess>
#include <QMimeData>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>

#include <optional>

namespace {

// Two meters on one route. 1001-12 has a group and an address, is the repeater of node 1 and sits
// on route 1 with ind_relaying 0; 1002-12 has neither group nor address and sits there with
// ind_relaying 1. The counts and captions the tests expect (1 of 2 without an address, one route,
// one meter per level) follow from these six lines, so an edit here means going through the
// expectations too.
const QString kFileText = TopologyText({
    "<plm_net unit_id=\"1001-12\" l_address=\"1\" address_485=\"11\" l_group=\"1\" phase=\"A\"/>",
    "<plm_net unit_id=\"1002-12\" l_address=\"\" address_485=\"12\" l_group=\"\" phase=\"B\"/>",
    "<node node_id=\"1\" repeator1=\"1001-12\" repeator2=\"n\" repeator3=\"n\" repeator4=\"n\"/>",
    "<route route_id=\"1\" node_id=\"1\" index_r=\"0\" mask=\"0\"/>",
    "<list_route unit_id=\"1001-12\" ind_relaying=\"0\" route=\"1\"/>",
    "<list_route unit_id=\"1002-12\" ind_relaying=\"1\" route=\"1\"/>",
});

// Each test gets its own fake controller, configuration and MDI area, and opens the window through
// the property's Edit instead of constructing it. What the tests then check is therefore the
// window as the registered editor set it up.
class FormRIMTopologyTest : public RIMTopologyFixture
{
protected:
    FormRIMTopologyTest()
    {
        // Both meters name /plc/cfg/5, the pool whose id Property() expects. The meters and the
        // topology file have to be in place before a test calls Edit, since the window reads the
        // topology as it opens.
        PutMeters({"1:1001@/plc/cfg/5|netaddress=21", "2:1002@/plc/cfg/5|netaddress=22"});
        Put(kTopologyFile, kFileText);
        RegisterEditorWindows(area);
        area.resize(1000, 760);
    }

    // Uses EXPECT because the ASSERT macros return without a value and cannot stand in a function
    // that returns one. A wrong name is reported here as a failed cast or lookup.
    TV730BlobProperty* Property(const QString& name)
    {
        TV730TypedDynListNode* pool = config.GetPlcIIs()->GetItem(0);
        EXPECT_EQ(pool->Id(), "5");
        auto* property = dynamic_cast<TV730BlobProperty*>(pool->FindProperty(name));
        EXPECT_NE(property, nullptr);
        return property;
    }
    // The inspector's Edit of the pool's property.
    void Edit(const QString& name) { Property(name)->Edit(&area); }
    // subWindowList() gives creation order by default, not stacking order, so at(0) stays the
    // window opened first even after another has been activated. Sub-windows of other kinds are
    // left out by the cast.
    QList<TfrmRIMTopology*> Windows()
    {
        QList<TfrmRIMTopology*> windows;
        for (QMdiSubWindow* frame : area.subWindowList())
            if (auto* window = dynamic_cast<TfrmRIMTopology*>(frame->widget()))
                windows.append(window);
        return windows;
    }

    // The members are destroyed in reverse order: the area goes, with the windows in it, while the
    // dialog presenter and CurrentConfig are still set. The configuration itself belongs to the
    // base class and outlives them all.
    TScopedGlobal<TV730Config*> current{CurrentConfig, &config};
    TScriptedDialogPresenter boxes;
    QMdiArea area;
    // Workbooks are read through the program named by the build's OVX_XLS_READER. The import test
    // puts a second scoped reader on top of this one for a single pass.
    TWorkbookCells::TScopedReader reader {OVX_XLS_READER};
};

} // namespace

TEST_F(FormRIMTopologyTest, EditOpensTheWindowOnceAndItsListsFollowTheModel)
{
    area.show();
    Edit("xmlfile");
    ASSERT_EQ(Windows().size(), 1);
    TfrmRIMTopology* window = Windows().first();
    EXPECT_EQ(window->windowTitle(), "Топология сети");
    EXPECT_EQ(area.activeSubWindow()->widget(), window);
    EXPECT_EQ(window->Editor().ObjectPath(), kPool);
    EXPECT_EQ(window->Editor().PropertyKey(), "xmlfile");
    EXPECT_FALSE(window->Editor().ReadOnly());
    // isVisibleTo() tells whether the panel would show if the window did, so the answer does not
    // depend on the window itself being on screen.
    EXPECT_FALSE(window->pnlFile->isVisibleTo(window)) << "extended mode only";
    EXPECT_TRUE(window->tlDev->isColumnHidden(colAttention));
    EXPECT_EQ(window->pgTopology->currentWidget(), window->tshTree);

    // 1002-12 is the one counted: its l_group and l_address are both empty in kFileText.
    EXPECT_EQ(window->pnlDev->text(), "Список устройств. Не заданы группа/адрес: 1 из 2");
    EXPECT_EQ(window->tlDev->model()->rowCount(), 2);
    // Nothing has been selected by the test yet. Opening the window must itself make the first
    // route and the first node current, and that in turn fills the list of the route's meters
    // below.
    EXPECT_EQ(window->tlRouteUp->currentIndex().data().toString(), "Маршрут 1(0)-1");
    EXPECT_EQ(window->tlNodeUp->currentIndex().data().toString(), "Узел 1");
    EXPECT_EQ(window->tlRouteDown->model()->rowCount(), 1);

    // Picking the route's level without a node shows its meters.
    const QModelIndex level = window->tlRouteUp->model()->index(0, 0, window->tlRouteUp->model()->index(0, 0));
    ASSERT_TRUE(level.isValid());
    window->tlRouteUp->setCurrentIndex(level);
    // 1002-12 is the meter with ind_relaying 1. The column shows its number without the "-12" of
    // the unit id.
    EXPECT_EQ(window->tlRouteDown->model()->index(0, colRouteDevNum).data().toString(), "1002");

    // A second Edit raises the same window; the state property has its own.
    Edit("xmlfile");
    EXPECT_EQ(Windows().size(), 1);
    Edit("selfxmlfile");
    ASSERT_EQ(Windows().size(), 2);
    EXPECT_EQ(Windows().at(1)->windowTitle(), "Состояние сети");
    EXPECT_TRUE(Windows().at(1)->Editor().ReadOnly());
    // The state window was opened last and is in front, so this Edit has to bring the older window
    // forward, and the count has to stay at two.
    Edit("xmlfile");
    EXPECT_EQ(area.activeSubWindow()->widget(), window);
    EXPECT_EQ(Windows().size(), 2);
}

TEST_F(FormRIMTopologyTest, WriteAndRefreshThroughTheToolbarCommands)
{
    Edit("xmlfile");
    ASSERT_EQ(Windows().size(), 1);
    TfrmRIMTopology* window = Windows().first();
    IChildFormCommands* commands = window->Commands();
    ASSERT_NE(commands, nullptr);

    TRIMConfig& model = window->Editor().GetRIMConfig();
    // The change is made straight in the model, past the window's own lists, so that what reaches
    // the controller can be compared with the model alone.
    ASSERT_TRUE(model.DeleteFromRoute("1", "1", false, "1002-12"));
    commands->Write();
    EXPECT_EQ(ControllerText(kTopologyFile), model.SaveToXML());
    // The text looked for starts at list_route: 1002-12 leaves the route but keeps its plm_net
    // record, so a search for the bare unit id would still find it.
    EXPECT_FALSE(ControllerText(kTopologyFile).contains("<list_route unit_id=\"1002-12\""));

    // A refresh reads the file again: a change not written is lost.
    model.PlmNets().FindBySerial("1001")->set_l_address("7");
    commands->Refresh();
    // The configuration is asked for again instead of going through the model reference taken
    // earlier, so the check does not rely on that reference after a reload. The address is back to
    // the file's 1; the 7 was never written.
    EXPECT_EQ(window->Editor().GetRIMConfig().PlmNets().FindBySerial("1001")->l_address(), "1");
    EXPECT_EQ(window->tlRouteUp->model()->rowCount(), 1);
    // Still 1 of 2: taking 1002 off the route did not remove it from the device list, nor did it
    // get a group or an address.
    EXPECT_EQ(window->pnlDev->text(), "Список устройств. Не заданы группа/адрес: 1 из 2");

    // The topology file gone from the entry: the window closes.
    QPointer<TfrmRIMTopology> alive(window);
    Property("xmlfile");
    // The property now names a file the controller does not have. Refresh then keeps the window
    // open with the empty document loaded and puts up no message box.
    config.GetPlcIIs()->GetItem(0)->FindProperty("xmlfile")->SetValue(QStringLiteral("/usr/moravel/cfg/plc/other.xml"));
    ASSERT_FALSE(controller.Exists("/usr/moravel/cfg/plc/other.xml"));
    commands->Refresh();
    EXPECT_TRUE(alive) << "a missing file starts an empty topology";
    EXPECT_EQ(window->Editor().LoadedXML(), TRIMTopologyEditor::EmptyDocument());
    EXPECT_TRUE(boxes.Boxes().isEmpty());
}

TEST_F(FormRIMTopologyTest, AFailedFirstReadShowsTheErrorAndOpensNothing)
{
    TV730BlobProperty* property = Property("xmlfile");
    // Asking for the device count first gets whatever reading that needs out of the way, so that
    // the failure armed next is left for the topology's own file.
    config.GetDevices()->GetCount();
    controller.FailNext(FakeController::Op::GetFile, EVX730Excetion("Нет связи с контроллером"));
    property->Edit(&area);
    EXPECT_TRUE(Windows().isEmpty());
    // Only the last box is looked at; the number of boxes is left open. The controller's own
    // message has to be part of its text.
    ASSERT_FALSE(boxes.Boxes().isEmpty());
    EXPECT_TRUE(boxes.Boxes().last().Text.contains("Нет связи с контроллером")) << boxes.Boxes().last().Text.toStdString();
}

TEST_F(FormRIMTopologyTest, TheExtendedModeShowsTheFileToolbarAndItsColumns)
{
    // The mode is set before Edit, because the window is checked right after opening and nothing
    // here tells it of a later change. The scoped global puts the old value back when the test
    // ends.
    TScopedGlobal<bool> extended(ExclusiveMode, true);
    Edit("xmlfile");
    ASSERT_EQ(Windows().size(), 1);
    TfrmRIMTopology* window = Windows().first();
    EXPECT_TRUE(window->pnlFile->isVisibleTo(window));
    EXPECT_FALSE(window->tlDev->isColumnHidden(colAttention));
    EXPECT_FALSE(window->tlDev->isColumnHidden(colDevId));
    // The tick column depends on the current tab and not on the mode: hidden with the tree even in
    // extended mode, shown as soon as the map tab is chosen.
    EXPECT_TRUE(window->tlDev->isColumnHidden(colDevCheck));
    window->pgTopology->setCurrentWidget(window->tshMap);
    EXPECT_FALSE(window->tlDev->isColumnHidden(colDevCheck));
}

TEST_F(FormRIMTopologyTest, TheRouteMenuEnablesItsCommandsByTheirChecksAndRunsThem)
{
    area.show();
    Edit("xmlfile");
    ASSERT_EQ(Windows().size(), 1);
    TfrmRIMTopology* window = Windows().first();
    // Commands are found by their caption, so the order of the menu does not matter. A missing
    // caption gives nullptr, which is why one of them is asserted before use.
    const auto item = [&](const QString& text) -> QAction* {
        for (QAction* action : window->mnuRoute->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    };
    // The enabled states are worked out when the menu is asked for, so this must run again after
    // each change of selection. The signal is emitted directly and its handler runs inside the
    // emit: it has to return with the menu still open, as popup() does, because a blocking exec()
    // would never reach hide().
    const auto openMenu = [&] {
        emit window->tlRouteDown->customContextMenuRequested(QPoint(5, 5));
        window->mnuRoute->hide();
    };
    ASSERT_NE(item("Удалить из маршрута"), nullptr);
    openMenu();
    EXPECT_TRUE(item("Удалить маршрут")->isEnabled());
    EXPECT_FALSE(item("Удалить из маршрута")->isEnabled()) << "no route device selected";
    EXPECT_FALSE(item("Создать узел ретрансляции")->isEnabled());

    // The first row is 1001-12, the meter with ind_relaying 0 on the route the window chose at
    // opening. Whole rows are selected, as a click in the list would do.
    window->tlRouteDown->selectionModel()->select(window->tlRouteDown->model()->index(0, 0),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    openMenu();
    ASSERT_TRUE(item("Удалить из маршрута")->isEnabled());
    item("Удалить из маршрута")->trigger();
    EXPECT_EQ(window->Editor().GetRIMConfig().ListRoutes().CollectByUnit("1001-12").size(), 0);
    // The device list follows: 1001 is in no route any more.
    TRIMListModel& dev = window->Editor().Lists().Devices();
    // The row is looked up by serial number, since its place in the list depends on the sorting.
    // The index is asserted valid first: an invalid one would also give an empty text and let the
    // last check pass for the wrong reason.
    const QModelIndex route = dev.IndexOf(window->Editor().Lists().FindDeviceRowBySerial("1001"), colDevRoute);
    ASSERT_TRUE(route.isValid());
    EXPECT_EQ(route.data().toString(), "");
}

TEST_F(FormRIMTopologyTest, TheGridWritesTheGroupAndAddressOfTheSelectedMeter)
{
    area.show();
    Edit("xmlfile");
    ASSERT_EQ(Windows().size(), 1);
    TfrmRIMTopology* window = Windows().first();
    ASSERT_EQ(window->grdAddressMap->model()->rowCount(), 257);
    EXPECT_EQ(window->grdAddressMap->columnWidth(0), 40);
    EXPECT_EQ(window->grdAddressMap->columnWidth(1), 30);

    TRIMTopologyLists& lists = window->Editor().Lists();
    // Found by serial number for the same reason: the test must not depend on which meter is
    // listed first.
    const QModelIndex meter = lists.Devices().IndexOf(lists.FindDeviceRowBySerial("1001"), colDevNum);
    window->tlDev->selectionModel()->setCurrentIndex(meter, QItemSelectionModel::ClearAndSelect
                                                                | QItemSelectionModel::Rows);
    EXPECT_EQ(window->grdAddressMap->selectionBehavior(), QAbstractItemView::SelectItems);
    // A repeater keeps its group: group 1, address 4.
    window->grdAddressMap->setCurrentIndex(window->grdAddressMap->model()->index(2, 4));
    // value(0) gives nullptr for an empty menu where at(0) would be out of range, so the assertion
    // below can report it.
    QAction* write = window->mnuAddresses->actions().value(0);
    ASSERT_NE(write, nullptr);
    // As with the route menu, opening it is what brings the action's enabled state up to date with
    // the chosen cell and meter.
    emit window->grdAddressMap->customContextMenuRequested(QPoint(5, 5));
    window->mnuAddresses->hide();
    ASSERT_TRUE(write->isEnabled());
    write->trigger();
    // The lookup takes the full unit id here and the bare serial number in other tests; both forms
    // have to find the same record.
    const TPlmNet* net = window->Editor().GetRIMConfig().PlmNets().FindBySerial("1001-12");
    EXPECT_EQ(net->l_group() + "/" + net->l_address(), "1/4");
    EXPECT_EQ(lists.FindDeviceRowBySerial("1001")->Cell(colDevAddress), "4");
}

TEST_F(FormRIMTopologyTest, TheMapTabDrawsTheMetersDroppedOnItAndWriteStoresTheMap)
{
    area.show();
    Edit("xmlfile");
    ASSERT_EQ(Windows().size(), 1);
    TfrmRIMTopology* window = Windows().first();
    window->pgTopology->setCurrentWidget(window->tshMap);
    EXPECT_FALSE(window->tlDev->isColumnHidden(colDevCheck)) << "the tick column shows with the map";
    // The controller is on the drawing before any meter has been dropped.
    ASSERT_TRUE(window->Map().ControllerNode());
    EXPECT_EQ(window->cmbMapRoute->count(), 3);
    EXPECT_EQ(window->cmbMapRoute->currentText(), "Все");
    EXPECT_EQ(window->cmbMapPhase->currentText(), "Все");

    // The device list's rows dropped on the drawing.
    auto* data = new QMimeData;
    // The format is one unit id per line, with the "-12" that the device list's number column
    // leaves out.
    data->setData(TRIMMapView::DevicesMimeType(), "1001-12\n1002-12");
    // A graphics view takes its drops on the viewport, so the events are sent there and not to the
    // view itself.
    QWidget* viewport = window->pnlMap->viewport();
    const QPoint at(60, 40);
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    // Qt delivers a drop only after an accepted enter. The events are sent by hand here, so the
    // test has to keep to that order and check the acceptance itself.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    ASSERT_EQ(window->Map().MapDevices().size(), 2);
    EXPECT_EQ(window->Map().RouteLinks().size(), 2u);
    // Counts the plain line items in the scene: two links must give exactly two lines. A link
    // drawn with an item class that reports another type() would not be counted.
    int lines = 0;
    for (QGraphicsItem* item : window->pnlMap->scene()->items())
        lines += item->type() == QGraphicsLineItem::Type ? 1 : 0;
    EXPECT_EQ(lines, 2);

    // Selecting a meter in the list selects its node.
    const QModelIndex first = window->tlDev->model()->index(0, colDevNum);
    window->tlDev->setCurrentIndex(first);
    // The expected id is built from whichever meter is in the first row, so the check holds for
    // any sort order.
    EXPECT_EQ(window->Map().GetSelectedMapDevices(), QStringList {first.data().toString() + "-12"});
    EXPECT_EQ(window->pnlMapSelection->text(), "Маршрут: 1(n/a), Устройств: 1");

    window->Write();
    EXPECT_TRUE(controller.Exists("/usr/moravel/data/RaRaV/rim5.sgp"));
    delete data;
}

TEST_F(FormRIMTopologyTest, WorkbooksImportThroughTheDeviceMenuAndTheListExports)
{
    // Set before Edit, because the import command is expected to be visible in the window as it
    // opens.
    TScopedGlobal<bool> extended{ExclusiveMode, true};
    area.show();
    Edit("xmlfile");
    ASSERT_EQ(Windows().size(), 1);
    TfrmRIMTopology* window = Windows().first();
    ASSERT_TRUE(window->mnuImport->isVisible());

    const QString routes = home.FilePath("routes.xls");
    QProcess python;
    python.start("/usr/bin/python3", {qEnvironmentVariable("OVX_TEST_SOURCE_DIR") + "/make_workbook.py", routes});
    // The script gets the workbook as JSON: one sheet with a title row, an empty row and one route
    // row. Closing the write channel marks the end of the input.
    python.write(R"([[["Маршруты RFPLC"], [], [4, 0, 1, "1 x"]]])");
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(20000));
    ASSERT_EQ(python.exitCode(), 0);
    // The names are copied into the returned script, since it runs later, when the command opens
    // its file dialog. The answer therefore has to be queued before the command is triggered.
    const auto choosing = [](const QStringList& names) {
        return [names](QDialog& dialog) {
            TScriptedDialogPresenter::TypeFileNames(dynamic_cast<QFileDialog&>(dialog), names);
            return int(QDialog::Accepted);
        };
    };
    boxes.AnswerNextDialog(choosing({routes}));
    window->mnuImport->trigger();
    // The file dialog itself is not counted among the boxes, so an empty list means that the
    // import had nothing to report.
    EXPECT_TRUE(boxes.Boxes().isEmpty());
    // The row 4, 0, 1, "1 x" becomes route 4 with index_r 0, node_id 1 and mask 1. It is the only
    // route left: the import replaces route 1 of the file and does not add to it.
    EXPECT_EQ(window->Editor().GetRIMConfig().Routes().ToText(),
              "<route route_id=\"4\" node_id=\"1\" index_r=\"0\" mask=\"1\"/>\r\n");
    EXPECT_EQ(window->tlRouteUp->model()->index(0, colRouteId).data().toString(), "4");

    // Workbooks the reader fails on, and a reader that crashes: each import
    // says so, changes nothing and the window goes on.
    const QString before = window->Editor().GetRIMConfig().SaveToXML();
    const QString broken = home.FilePath("broken.xls");
    SaveTextToFile(broken, "no workbook", false, false);
    QFile whole(routes);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QString truncated = home.FilePath("truncated.xls");
    {
        QFile cut(truncated);
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        cut.write(whole.readAll().chopped(whole.size() / 2));
    }
    const QString crashing = home.FilePath("crashing reader");
    // A script that kills its own shell with a segmentation fault stands for the crashing reader.
    // It needs the execute right to be started and the read right for the shell to load it; the
    // blank in its name has to survive the start as well.
    SaveTextToFile(crashing, "#!/bin/sh\nkill -SEGV $$\n", false, false);
    QFile::setPermissions(crashing, QFile::ReadOwner | QFile::ExeOwner);
    qsizetype shown = 0;
    // Three passes: a good workbook together with a broken one, a truncated one, and, for the
    // empty list, the good workbook with the crashing reader. The first shows that a good file is
    // not taken over when another in the same choice fails.
    for (const QStringList& files : {QStringList {routes, broken}, QStringList {truncated}, QStringList {}}) {
        // Holds the crashing reader for the last pass only. Leaving the pass destroys it and
        // brings the fixture's reader back.
        std::optional<TWorkbookCells::TScopedReader> crash;
        if (files.isEmpty())
            crash.emplace(crashing);
        boxes.AnswerNextDialog(choosing(files.isEmpty() ? QStringList {routes} : files));
        window->mnuImport->trigger();
        // The presenter keeps all boxes, so the count must grow by exactly one per pass: 1, 2, 3.
        // A silent failure or a second message would both show here.
        ASSERT_EQ(boxes.Boxes().size(), ++shown) << files.join(", ").toStdString();
        EXPECT_EQ(boxes.Boxes().last().Text, "Не удалось загрузить топологию сети");
        EXPECT_EQ(window->Editor().GetRIMConfig().SaveToXML(), before);
    }
    EXPECT_TRUE(window->isVisible());

    const QString exported = home.FilePath("devices.xls");
    boxes.AnswerNextDialog(choosing({exported}));
    window->mnuExportExcel->trigger();
    // Only the presence of a non-empty file is checked, not what the export wrote into it.
    EXPECT_GT(QFileInfo(exported).size(), 0);
}
