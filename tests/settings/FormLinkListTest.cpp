/*
 * Drives the window of ports offscreen against a fake controller. Menu actions are triggered on a
 * chosen row, and the tests then look at what came out: the log files asked for, the tunnel
 * requests sent, or the list file written. Tunnel requests arrive as ini text and are parsed back
 * to be checked. Dialog answers have to be queued before the action that opens the dialog, and a
 * mode flag has to be set before the window is built.
 */
#include "FormLinkList.h"

#include "ColumnFillers.h"
#include "ScriptedDialogPresenter.h"
#include "TypedListFixture.h"
#include "TunnelForm.h"
#include "TypedListModel.h"

#include <QAction>
#include <QDialog>
#include <QTreeView>

namespace {

using Col = TTypedListColumn;

// The opener's lambda writes into opened, so opened is declared before it and is destroyed after
// it.
class FormLinkListTest : public TypedListFixture
{
protected:
    struct TOpened
    {
        QString File;
        QString Title;
    };

    TScriptedDialogPresenter boxes;
    QList<TOpened> opened;
    TScopedGlobal<TRemoteFileOpener> opener{RemoteFileOpener,
                                            [this](TRemoteFileOpening, const QString& file, const QString& title) {
                                                opened.append({file, title});
                                                return true;
                                            }};
};

TEST_F(FormLinkListTest, ShowsThePortsWithTheTunnelItemsOnlyInTheExtendedMode)
{
    for (bool extended : {false, true}) {
        // Declared inside the loop, ahead of the window, so each pass builds a fresh window under
        // its own mode.
        const TScopedGlobal<bool> mode(ExclusiveMode, extended);
        TfrmLinkList window(config);
        ASSERT_TRUE(window.Loaded());
        EXPECT_EQ(window.windowTitle(), "Список портов");
        EXPECT_EQ(window.Model().rowCount(), 3);
        EXPECT_EQ(window.Model().headerData(2, Qt::Horizontal).toString(), "Тип");
        EXPECT_EQ(window.Model().index(0, 2).data().toString(), "Последовательный порт");
        EXPECT_EQ(window.PortParameters(), nullptr);
        EXPECT_EQ(window.Action("NTunnel")->isVisible(), extended);
        EXPECT_EQ(window.Action("NTunnel")->text(), "Туннель...");
        EXPECT_TRUE(window.Action("mnuViewLog")->isVisible());
        EXPECT_EQ(window.Action("mnuViewLog")->shortcut(), QKeySequence("Ctrl+L"));
        // The identifier column follows the same mode as the tunnel item: hidden in the first pass
        // and shown in the second.
        EXPECT_EQ(window.Grid()->isColumnHidden(window.Model().SectionOf(Col::Id)), !extended);
    }
}

TEST_F(FormLinkListTest, SwitchingTheTunnelOffNeedsNoRow)
{
    TfrmLinkList window(config);
    // An invalid index clears the current cell, which the window reports as row -1.
    window.Grid()->setCurrentIndex({});
    ASSERT_EQ(window.FocusedRow(), -1);
    window.Action("N2")->trigger();
    ASSERT_EQ(controller.TunnelRequests().size(), 1);
    TV730IniFile request;
    request.SetText(controller.TunnelRequests()[0]);
    // Switching off is a request of type "free" that names no port, which is why it goes out with
    // no row focused.
    EXPECT_EQ(request.ReadString("r", "type", ""), "free");
    // Nothing focused: neither log nor tunnel.
    window.Action("mnuViewLog")->trigger();
    window.Action("N1")->trigger();
    EXPECT_TRUE(opened.isEmpty());
    // Still the one "free" request: N1 needs a focused port, so it has added nothing.
    EXPECT_EQ(controller.TunnelRequests().size(), 1);
}

TEST_F(FormLinkListTest, TheLogAndTheTunnelAreForAWrittenPort)
{
    const TScopedGlobal<bool> extended(ExclusiveMode, true);
    TfrmLinkList window(config);
    // Row 2 is port 3, whose number appears in the log's path and whose description appears in the
    // log's title.
    window.FocusRow(2);
    window.Action("mnuViewLog")->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].File, "/tmp/_links_cfg_3.log");
    EXPECT_EQ(opened[0].Title, "Журнал порта \"Наладка\"");

    QString shownName;
    boxes.AnswerNextDialog([&shownName](QDialog& dialog) {
        // Taken while the dialog is open, to show that it was filled from the focused row before
        // the user could change anything.
        shownName = static_cast<TfrmTunnel&>(dialog).DescriptionText();
        return int(QDialog::Accepted);
    });
    window.Action("N1")->trigger();
    EXPECT_EQ(shownName, "Наладка");
    ASSERT_EQ(controller.TunnelRequests().size(), 1);
    TV730IniFile request;
    request.SetText(controller.TunnelRequests()[0]);
    EXPECT_EQ(request.ReadString("r", "type", ""), "new");
    EXPECT_EQ(request.ReadString("r", "link-desc", ""), "Наладка");
    EXPECT_EQ(request.ReadString("r", "ttl", ""), "600");

    // A cancelled dialog sends nothing.
    boxes.AnswerNextDialog([](QDialog&) { return int(QDialog::Rejected); });
    window.Action("N1")->trigger();
    EXPECT_EQ(controller.TunnelRequests().size(), 1);

    // A new row has no log and no tunnel yet.
    window.Action("mnuAdd")->trigger();
    // Adding a row can leave an editor open on the current cell. It is closed so that the actions
    // below meet a plain focused row.
    window.Grid()->closePersistentEditor(window.Grid()->currentIndex());
    // Three ports were loaded, so the new one is row 3. The focus being on it proves that the
    // refusals below come from the port being unwritten, not from a missing row.
    ASSERT_EQ(window.FocusedRow(), 3);
    window.Action("mnuViewLog")->trigger();
    window.Action("N1")->trigger();
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(controller.TunnelRequests().size(), 1);
}

TEST_F(FormLinkListTest, TheWriteOrdersTheRemainingPortsAndCreatesTypedNewOnes)
{
    TfrmLinkList window(config);
    window.FocusRow(0);
    window.Action("mnuDelete")->trigger();
    window.Action("mnuAdd")->trigger();
    window.Grid()->closePersistentEditor(window.Grid()->currentIndex());
    // Remembered now, because the second added row takes the focus away from this one.
    const int added = window.FocusedRow();
    window.Model().setData(window.Model().index(added, window.Model().SectionOf(Col::Type)), "4");
    window.Action("mnuAdd")->trigger();  // no type: not created
    window.Grid()->closePersistentEditor(window.Grid()->currentIndex());
    ASSERT_TRUE(window.WriteChanges());
    const TV730IniFile list = controllerIni("/usr/moravel/cfg/links/list.ini");
    EXPECT_FALSE(list.SectionExists("/links/list/1"));
    // Port 1 is deleted, so the orders close up: port 2 gets 1, port 3 gets 2 and the new port 4
    // gets 3. The section numbers themselves don't move.
    EXPECT_EQ(list.ReadString("/links/list/2", "order", ""), "1");
    EXPECT_EQ(list.ReadString("/links/list/3", "order", ""), "2");
    EXPECT_EQ(list.ReadString("/links/list/4", "type", ""), "4");
    // The test sets only the type, so this description was given to the row when it was added.
    EXPECT_EQ(list.ReadString("/links/list/4", "description", ""), "Порт 3");
    EXPECT_EQ(list.ReadString("/links/list/4", "order", ""), "3");
    EXPECT_FALSE(list.SectionExists("/links/list/5"));
    // The untyped row was skipped by the write, yet the editor no longer counts as modified.
    EXPECT_FALSE(window.Editor().Modified());
}

} // namespace
