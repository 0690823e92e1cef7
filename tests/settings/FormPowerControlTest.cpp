// The load control window opened offscreen: its grid, the switching of the
// selected rows from its menu, the lifetime spin and the close question.

#include "FormPowerControl.h"

#include "FrameV730PropertiesUnit.h"
#include "PowerControlFixture.h"
#include "PowerControlModel.h"
#include "PropertyInspectorModel.h"
#include "ScriptedDialogPresenter.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QBrush>
#include <QFont>
#include <QItemSelectionModel>
#include <QMenu>
#include <QSpinBox>
#include <QTableView>

#include <functional>
#include <optional>

namespace {

using Model = TPowerControlModel;

// Replaces the controller's side of a switching request. The text of each request is kept in
// `requests`, so a test can tell what went out and that nothing did, and `duringRequest` lets a
// test act on the window before the reply exists.
class FormPowerControlTest : public PowerControlFixture
{
protected:
    FormPowerControlTest()
    {
        // The reply is the same whatever was asked: `dev$3` gets OResult 0 and `dev$7` gets 1. The
        // tests below see the 0 as a switched row and the 1 as "Управление невозможно".
        controller.SetPluginHandler([this](const QString& request, int) {
            requests << request;
            // Most tests leave the hook empty, and calling an empty `std::function` throws.
            if (duringRequest)
                duringRequest();
            return QStringLiteral("<t N=\"dev$3\\relay\\CMD\" OResult=\"0\"/><t N=\"dev$7\\relay\\CMD\" OResult=\"1\"/>");
        });
    }
    static void select(TfrmPowerControl& window, const QList<int>& rows)
    {
        QItemSelectionModel& selection = *window.tlDevices()->selectionModel();
        selection.clearSelection();
        // `Select` without a clear adds to the selection, so the rows are picked one by one in the
        // order given and the last one ends up current.
        for (const int row : rows)
            selection.setCurrentIndex(window.Model().index(row, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    TScriptedDialogPresenter boxes;
    QStringList requests;
    // Runs while the controller "works" on a request.
    std::function<void()> duringRequest;
};

TEST_F(FormPowerControlTest, TheSelectedRowsAreSwitchedAndTheirStatesDrawn)
{
    TfrmPowerControl window(config);
    window.show();
    ASSERT_TRUE(window.Loaded());
    // Fatal mode stops the run as soon as the model breaks the item model contract, so a fault
    // shows at the step that caused it.
    QAbstractItemModelTester tester(&window.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(window.windowTitle(), "Управление нагрузкой");
    EXPECT_EQ(window.Model().rowCount(), 2);
    EXPECT_EQ(window.Model().headerData(Model::colState, Qt::Horizontal, Qt::DisplayRole).toString(),
              "Состояние устройства");
    EXPECT_TRUE(window.tlDevices()->isColumnHidden(Model::colId));
    EXPECT_FALSE(window.Action("mnuViewLog")->isVisible());
    EXPECT_EQ(window.txtTTL()->value(), 5);

    select(window, {1, 0});
    // The order of selection is kept, not the order of the grid. That is why the request below
    // starts with `dev$7`, the device of row 1.
    EXPECT_EQ(window.RowsToSwitch(), QList<int>({1, 0}));
    window.Action("mnuPowerOn")->trigger();
    // Two rows go out in one request, not in one each.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests[0].startsWith("[/req/object/tags/1]\r\nparam=dev$7")) << requests[0].toStdString();
    const QModelIndex state = window.Model().index(0, Model::colState);
    EXPECT_EQ(state.data().toString(), ">>> Вкл");
    EXPECT_EQ(state.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::darkGreen));
    EXPECT_TRUE(state.data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(window.Model().index(1, Model::colState).data().toString(), "Управление невозможно");

    select(window, {0});
    window.Action("mnuPowerOff")->trigger();
    // `state` was taken after the first switching and is read again here, so switching has to
    // update the cells in place and keep the rows where they are.
    EXPECT_EQ(state.data().toString(), ">>> Выкл");
    EXPECT_EQ(state.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    EXPECT_TRUE(requests[1].contains("value0=100"));
    EXPECT_TRUE(boxes.Boxes().isEmpty());
}

TEST_F(FormPowerControlTest, TheLifetimeSpinMarksTheWindowAndALocalCloseAsks)
{
    // Set before the window is built and declared ahead of it, so the mode still holds while the
    // window is destroyed.
    const TScopedGlobal<bool> localMode(LocalConfigMode, true);
    TfrmPowerControl window(config);
    window.show();
    window.txtTTL()->setValue(10);
    EXPECT_TRUE(window.Model().Control().Changed());
    // The answer has to be queued first, because the box appears and is answered inside `close()`.
    boxes.AnswerNextBox(IDCANCEL);
    EXPECT_FALSE(window.close());
    boxes.AnswerNextBox(IDYES);
    EXPECT_TRUE(window.close());
    EXPECT_EQ(controllerIni("/usr/moravel/cfg/devices/cfg.ini").ReadString("ControlPower", "ttl", ""), "10");
    // One question for each `close()`: the cancelled one and the one that saved.
    ASSERT_EQ(boxes.Boxes().size(), 2);
    EXPECT_EQ(boxes.Boxes()[0].Text, "Записать сделанные изменения?");
}

TEST_F(FormPowerControlTest, TheWindowStaysOpenWhileASwitchingRequestRuns)
{
    TfrmPowerControl window(config);
    window.show();
    select(window, {0});
    std::optional<bool> closedDuringRequest;
    // The close is tried from inside the plugin handler, while `trigger()` has not returned. The
    // optional tells a refused close from a handler that never ran.
    duringRequest = [&] { closedDuringRequest = window.close(); };
    window.Action("mnuPowerOn")->trigger();
    ASSERT_TRUE(closedDuringRequest.has_value());
    EXPECT_FALSE(*closedDuringRequest);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.Model().index(0, Model::colState).data().toString(), ">>> Вкл");
    // The hook refers to a local variable, and the next close must happen outside a request.
    duringRequest = nullptr;
    EXPECT_TRUE(window.close());
}

TEST_F(FormPowerControlTest, TheSpinAndTheInspectorShowTheSameLifetime)
{
    TfrmPowerControl window(config);
    window.show();
    TPropertyInspectorModel& inspector = window.Inspector()->Model();
    const QModelIndex ttl = inspector.IndexOfName("ttl", 1);
    ASSERT_TRUE(ttl.isValid());
    EXPECT_EQ(ttl.data().toString(), "5");

    // An inspector edit has to reach both the spin and the control data; the spin's edit below is
    // checked the other way round. An update that went back and forth without end would hang here.
    ASSERT_TRUE(inspector.setData(ttl, 12));
    EXPECT_EQ(window.txtTTL()->value(), 12) << "the inspector's edit reaches the spin";
    EXPECT_TRUE(window.Model().Control().Changed());

    window.txtTTL()->setValue(7);
    EXPECT_EQ(window.Model().Control().Ttl(), 7);
    // The index is looked up again, so the check does not depend on the old one outliving a
    // rebuild of the inspector.
    EXPECT_EQ(inspector.IndexOfName("ttl", 1).data().toString(), "7") << "the spin's edit reaches the inspector";

    window.Write();
    EXPECT_EQ(controllerIni("/usr/moravel/cfg/devices/cfg.ini").ReadString("ControlPower", "ttl", ""), "7");
}

TEST_F(FormPowerControlTest, TheExtendedModeShowsEveryDeviceTheIdAndTheInertLogItem)
{
    const TScopedGlobal<bool> extended(ExclusiveMode, true);
    TfrmPowerControl window(config);
    // The other tests see 2 rows from the same configuration outside this mode.
    EXPECT_EQ(window.Model().rowCount(), 5);
    EXPECT_FALSE(window.tlDevices()->isColumnHidden(Model::colId));
    // The window is never shown here: an action's visibility is its own property, unlike that of a
    // widget.
    EXPECT_TRUE(window.Action("mnuViewLog")->isVisible());
    EXPECT_EQ(window.Action("mnuViewLog")->shortcut(), QKeySequence("Ctrl+L"));
    // "self" is no decimal Id: nothing goes out for it.
    select(window, {0});
    window.SwitchSelected(true);
    EXPECT_TRUE(requests.isEmpty());
}

} // namespace
