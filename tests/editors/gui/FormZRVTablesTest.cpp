/*
 * Drives the channel, device and export tables, and the settings and converter windows opened from
 * them, inside a real QMdiArea. Edits made through a window land in working lists such as Links,
 * and Write carries them to protocol.Stored, so comparing the two tells a pending change from a
 * written one. Message boxes go to a scripted presenter, which records their texts and gives
 * prepared answers. Closed windows are deleted through posted DeferredDelete events, so a test
 * sends those events before it asks whether a window is gone.
 */
#include "ZRVFixture.h"

#include "FormConverter.h"
#include "FormZRVSettings.h"
#include "FormZRVTables.h"
#include "HeaderPanel.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"
#include "ZRVRowsModel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeView>

namespace {

// The main window's area with the tables opened in it as the menu does.
class FormZRVTablesTest : public ZRVFixture
{
protected:
    // The Primary fields reappear in the window headers: the name in a table's header, the type
    // and model in a settings window as "ZRV, модель 7". The main window is shown here because the
    // tests check visibility and the active sub-window.
    FormZRVTablesTest()
    {
        Primary.Name = "Подстанция 5";
        Primary.HardwareType = "ZRV";
        Primary.HardwareModel = "7";
        mainWindow.setCentralWidget(area);
        mainWindow.resize(1100, 650);
        mainWindow.show();
    }
    // The windows are closed while the members here and in ZRVFixture still exist, since base
    // members are destroyed after this body. No event loop runs afterwards, so the deferred
    // deletions have to be sent by hand.
    ~FormZRVTablesTest() override
    {
        area->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Null means that no settings window hangs under the table, which is how the tests see that it
    // has closed. After a close the answer is right only once the deferred deletion has been sent.
    static TForm11* Settings(TZRVTables& tables) { return tables.findChild<TForm11*>(); }
    // Rows are found by caption because the layout depends on the channel's kind. An index found
    // before the kind changes may point to another row afterwards, so look it up again for each
    // edit.
    static int Row(TForm11& settings, const QString& caption)
    {
        return ZRVRowIndex(settings.Editor().Rows(), caption);
    }
    // Writes to column 1, the value column, as an editor in the grid would. The result of setData
    // is dropped; a refusal shows in the message boxes or in the unchanged lists.
    static void Type(TZRVRowsModel& model, int row, const QString& text)
    {
        model.setData(model.index(row, 1), text, Qt::EditRole);
    }
    static QString Cell(const TZRVTables& tables, int row, int column)
    {
        return tables.dxDBGrid1()->model()->index(row, column).data().toString();
    }
    // Does nothing unless OVX_SCREENSHOT names a file. The suffix goes in front of the extension,
    // so "shot.png" with "channels" is saved as "shot-channels.png"; the short wait lets pending
    // painting finish before the grab.
    void Shoot(QWidget& widget, const char* suffix)
    {
        const QString keep = qEnvironmentVariable("OVX_SCREENSHOT");
        if (keep.isEmpty())
            return;
        QTest::qWait(50);
        widget.grab().save(QString(keep).replace(".png", QString("-%1.png").arg(suffix)));
    }

    // Declared before mainWindow and so destroyed after it: a box raised while the windows go down
    // still finds the presenter.
    TScriptedDialogPresenter dialogs;
    QMainWindow mainWindow;
    // Created without a parent; setCentralWidget hands it to mainWindow, which deletes it.
    QMdiArea* area = new QMdiArea;
};

} // namespace

TEST_F(FormZRVTablesTest, TheChannelsTableOpensOnceInTheAreaWithItsRowsAndCommands)
{
    TZRVTables* tables = OpenZRVTables(kFolderLinks, &mainWindow);
    ASSERT_NE(tables, nullptr);
    ASSERT_NE(area->currentSubWindow(), nullptr);
    EXPECT_EQ(area->currentSubWindow()->widget(), tables);
    EXPECT_EQ(tables->windowTitle(), "Настройки каналов связи");
    EXPECT_EQ(tables->Header()->pnlDevName()->text(), "Подстанция 5");
    EXPECT_FALSE(tables->Header()->pnlUpdateTime()->text().isEmpty());
    ASSERT_EQ(tables->dxDBGrid1()->model()->rowCount(), 3);
    EXPECT_EQ(Cell(*tables, 1, 1), "TCP клиент");
    EXPECT_EQ(Cell(*tables, 2, 3), "Счётчики");
    EXPECT_TRUE(tables->dxDBGrid1()->isColumnHidden(4));
    EXPECT_EQ(tables->dxDBGrid1()->selectionMode(), QAbstractItemView::ExtendedSelection);
    QStringList commands;
    for (int i = 0; i < tables->dxSideBar1()->count(); ++i)
        commands << tables->dxSideBar1()->item(i)->text();
    EXPECT_EQ(commands, (QStringList {"Добавить", "Удалить", "Свойства"}));
    // One opening costs one read of the configuration; the counts below are measured from here.
    EXPECT_EQ(Reads(), 1);
    Shoot(*area->currentSubWindow(), "channels");

    // A second window takes the front first, otherwise the call below could not be seen to bring
    // the table forward.
    auto* other = new QWidget;
    area->addSubWindow(other)->show();
    // ShowZRVTables returns 1 for a table already open and, further down, for a read that was
    // refused too, so its result does not tell whether a window exists.
    EXPECT_EQ(ShowZRVTables(kFolderLinks, &mainWindow), 1);
    EXPECT_EQ(area->currentSubWindow()->widget(), tables) << "the open window comes forward";
    EXPECT_EQ(Reads(), 1) << "and reads nothing";
    EXPECT_EQ(area->subWindowList().size(), 2);

    tables->Refresh();
    EXPECT_EQ(Reads(), 2);
    // The refusal holds for one read. The table closes itself in answer, but its object lives
    // until the deferred deletion is sent, and Instance is asked after that.
    controller.RefuseNext(FakeController::Op::ReadConfiguration);
    tables->Refresh();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TZRVTables::Instance(kFolderLinks), nullptr) << "a false read closes the window";
    ASSERT_EQ(dialogs.Boxes().size(), 1);
    EXPECT_EQ(dialogs.Boxes().at(0).Text, "Не удалось прочитать конфигурацию контроллера.");

    // The same refusal during opening gives a second box and leaves no new window: the one
    // sub-window counted is the plain widget added above.
    controller.RefuseNext(FakeController::Op::ReadConfiguration);
    EXPECT_EQ(ShowZRVTables(kFolderLinks, &mainWindow), 1);
    EXPECT_EQ(dialogs.Boxes().size(), 2);
    EXPECT_EQ(area->subWindowList().size(), 1);
}

// Add puts the new row into the table at once, before the settings are confirmed, which is why
// four rows and current row 3 are seen while the window is open. Cancel has to take that row out
// again, and OK has to keep it.
TEST_F(FormZRVTablesTest, ANewChannelCancelledLeavesTheTableAndOKThenWriteKeepsIt)
{
    TZRVTables* tables = OpenZRVTables(kFolderLinks, &mainWindow);
    ASSERT_NE(tables, nullptr);
    const QList<TLink> before = Links;
    tables->RunCommand(ZRVCommand::Add);
    TForm11* settings = Settings(*tables);
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(settings->windowTitle(), "Настройки каналов связи");
    EXPECT_EQ(settings->Header()->pnlDevName()->text(), "ZRV, модель 7");
    EXPECT_EQ(tables->dxDBGrid1()->model()->rowCount(), 4);
    EXPECT_EQ(tables->CurrentRow(), 3);
    QTest::keyClick(settings, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Settings(*tables), nullptr);
    EXPECT_EQ(Links, before);
    EXPECT_EQ(tables->dxDBGrid1()->model()->rowCount(), 3);

    tables->RunCommand(ZRVCommand::Add);
    settings = Settings(*tables);
    ASSERT_NE(settings, nullptr);
    // Choosing another kind changes the row count under a live view. In Fatal mode the tester
    // aborts at the first model signal that does not match the rows.
    QAbstractItemModelTester tester(settings->Rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    Type(*settings->Rows(), Row(*settings, "Канал"), "TCP клиент");
    QCoreApplication::processEvents();
    EXPECT_EQ(settings->Rows()->rowCount(), 9) << "the client's layout";
    Type(*settings->Rows(), Row(*settings, "IP"), "10.9.9.9");
    Type(*settings->Rows(), Row(*settings, "Комментарий"), "Новый канал");
    Shoot(*settings, "settings");
    settings->Button2()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Settings(*tables), nullptr);
    // OK stores the row in Links, with the caption "TCP клиент" turned into type 2, and leaves the
    // editor modified. Write then brings the stored list to four and clears the mark.
    ASSERT_EQ(Links.size(), 4);
    EXPECT_EQ(Links.last().Type, 2);
    EXPECT_EQ(Links.last().IP, "10.9.9.9");
    EXPECT_EQ(Cell(*tables, 3, 3), "Новый канал");
    EXPECT_TRUE(tables->Editor().Modified());
    tables->Write();
    EXPECT_EQ(protocol.Stored.Links.size(), 4);
    EXPECT_FALSE(tables->Editor().Modified());
    EXPECT_TRUE(dialogs.Boxes().isEmpty());
}

TEST_F(FormZRVTablesTest, SettingsKeepAnUnlistedSpeedAndRefuseABadNumberWithItsRow)
{
    // Both lists get the same speed, so the comparison of Links with protocol.Stored after the
    // refused OK can differ only through the edit under test.
    Links[2].Speed = "250000";
    protocol.Stored.Links[2].Speed = "250000";
    TZRVTables* tables = OpenZRVTables(kFolderLinks, &mainWindow);
    ASSERT_NE(tables, nullptr);
    tables->SetCurrentRow(2);
    tables->RunCommand(ZRVCommand::Properties);
    TForm11* settings = Settings(*tables);
    ASSERT_NE(settings, nullptr);
    // The drop-down shows the stored speed first.
    QTreeView& grid = *settings->dxInspector1();
    const QModelIndex speed = settings->Rows()->index(Row(*settings, "Скорость"), 1);
    EXPECT_EQ(speed.data().toString(), "250000");
    grid.setCurrentIndex(speed);
    grid.edit(speed);
    QCoreApplication::processEvents();
    // The editor opened in the cell is looked up through the view; its eleven entries include the
    // unlisted 250000, which is also the current one.
    if (auto* combo = qobject_cast<QComboBox*>(grid.indexWidget(speed))) {
        EXPECT_EQ(combo->currentText(), "250000");
        EXPECT_EQ(combo->count(), 11);
    } else {
        ADD_FAILURE() << "no drop-down";
    }
    grid.closePersistentEditor(speed);
    // The model takes "12a" without complaint because a channel's numbers are checked at OK. The
    // converter window, tested last, checks at the edit itself.
    Type(*settings->Rows(), Row(*settings, "Группа"), "12a");
    ASSERT_EQ(dialogs.Boxes().size(), 0) << "a channel's rows are stored at OK";
    settings->Button2()->click();
    ASSERT_EQ(dialogs.Boxes().size(), 1);
    EXPECT_EQ(dialogs.Boxes().at(0).Text, "Неверное значение \"12a\" в строке \"Группа\": ожидается целое число.");
    EXPECT_EQ(Settings(*tables), settings) << "the window stays";
    // A refused OK stores nothing, so the working list still equals the stored one.
    EXPECT_EQ(Links, protocol.Stored.Links);
    Type(*settings->Rows(), Row(*settings, "Группа"), "12");
    settings->Button2()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Links[2].Speed, "250000");
    EXPECT_EQ(Links[2].Group, 12);
}

TEST_F(FormZRVTablesTest, DeletingAConvertersChannelIsRefusedWithItsName)
{
    TZRVTables* tables = OpenZRVTables(kFolderLinks, &mainWindow);
    ASSERT_NE(tables, nullptr);
    tables->SetCurrentRow(2);
    tables->RunCommand(ZRVCommand::Delete);
    ASSERT_EQ(dialogs.Boxes().size(), 1);
    EXPECT_EQ(dialogs.Boxes().at(0).Text,
              "Удаление невозможно: канал используется конвертером интерфейсов \"Преобразователь\".");
    EXPECT_EQ(tables->dxDBGrid1()->model()->rowCount(), 3);

    // Busy main window: the window neither runs commands nor closes.
    mainForm.OperationRunning = true;
    // The command is dropped rather than delayed: Links keeps three entries, and the flag is
    // lowered again before the next commands.
    tables->RunCommand(ZRVCommand::Add);
    EXPECT_EQ(Links.size(), 3);
    EXPECT_FALSE(area->currentSubWindow()->close());
    mainForm.OperationRunning = false;

    // Local configuration with changes: the close asks.
    TScopedGlobal<bool> local(LocalConfigMode, true);
    // Row 2 is still current. Once Exports[1] has another type, the channel no longer counts as
    // used by a converter, and the same Delete that was refused above goes through.
    Exports[1].Type = 1;
    tables->RunCommand(ZRVCommand::Delete);
    EXPECT_EQ(Links.size(), 2);
    // Cancel keeps the window and the change. Yes writes before closing, which takes the stored
    // list from three channels to two. With the earlier refusal that makes three boxes, the first
    // question being number 1.
    dialogs.AnswerNextBox(IDCANCEL);
    EXPECT_FALSE(area->currentSubWindow()->close());
    dialogs.AnswerNextBox(IDYES);
    EXPECT_TRUE(area->currentSubWindow()->close());
    EXPECT_EQ(protocol.Stored.Links.size(), 2);
    EXPECT_EQ(dialogs.Boxes().size(), 3);
    EXPECT_EQ(dialogs.Boxes().at(1).Text, "Записать сделанные изменения?");
}

TEST_F(FormZRVTablesTest, TheDevicesTableOpensTheMeterAndItsChannelInDeviceMode)
{
    TZRVTables* devices = OpenZRVTables(kFolderDevices, &mainWindow);
    ASSERT_NE(devices, nullptr);
    // The channel column joins a number with the channel's comment: "Счётчики" is the comment the
    // channels table shows in its third row.
    EXPECT_EQ(Cell(*devices, 0, 2), "(3)Счётчики");
    EXPECT_EQ(Cell(*devices, 1, 2), "--------");
    devices->SetCurrentRow(0);
    devices->RunCommand(ZRVCommand::Properties);
    TForm11* meter = Settings(*devices);
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(meter->windowTitle(), "Настройки устройств");
    const QModelIndex password = meter->Rows()->index(Row(*meter, "Пароль"), 1);
    EXPECT_EQ(password.data().toString(), "****") << "masked";
    Type(*meter->Rows(), Row(*meter, "Комментарий"), "Ввод 1а");
    meter->Button2()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Cell(*devices, 0, 4), "Ввод 1а");

    // Setup opens the device's channel in the same window class, now in device mode, where the
    // kind of the channel is locked. Button1 cancels and Button2 confirms.
    devices->RunCommand(ZRVCommand::Setup);
    TForm11* own = Settings(*devices);
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->Editor().DeviceMode());
    EXPECT_FALSE(own->Rows()->flags(own->Rows()->index(Row(*own, "Канал"), 1)) & Qt::ItemIsEditable);
    own->Button1()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Links, protocol.Stored.Links) << "Cancel of device mode changes nothing";
}

TEST_F(FormZRVTablesTest, TheConverterOpensFromTheCentreLinksAndStoresEachEdit)
{
    EXPECT_EQ(ShowConverterForm(0, &mainWindow), nullptr);
    EXPECT_EQ(ShowConverterForm(1, &mainWindow), nullptr) << "not of type 3";
    TZRVTables* exports = OpenZRVTables(kFolderExports, &mainWindow);
    ASSERT_NE(exports, nullptr);
    EXPECT_FALSE(exports->dxSideBar1()->isHidden());
    const QModelIndex row = exports->dxDBGrid1()->model()->index(1, 1);
    // The signal is emitted directly, so no mouse position matters. The converter arrives as a
    // sub-window of the area, not as a child of the table like the settings windows.
    emit exports->dxDBGrid1()->doubleClicked(row);
    auto* converter = qobject_cast<TConverterForm*>(area->currentSubWindow()->widget());
    ASSERT_NE(converter, nullptr);
    EXPECT_EQ(converter->windowTitle(), "Преобразователь");
    TZRVRowsModel& rows = *converter->Rows();
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(rows.data(rows.index(0, 0), Qt::BackgroundRole).value<QColor>(), QColor(212, 208, 200));
    EXPECT_FALSE(rows.flags(rows.index(4, 1)) & Qt::ItemIsEditable);
    // Row 4 is locked until the kind becomes a client. The edit writes type 2 to Links[0] without
    // an OK and unlocks that row; the rows keep their places, so fixed indexes still hold.
    Type(rows, 1, "TCP/IP клиент");
    EXPECT_EQ(Links[0].Type, 2) << "stored at once";
    EXPECT_TRUE(rows.flags(rows.index(4, 1)) & Qt::ItemIsEditable);
    Shoot(*area->currentSubWindow(), "converter");
    Type(rows, 3, "x1");
    ASSERT_EQ(dialogs.Boxes().size(), 1);
    EXPECT_EQ(dialogs.Boxes().at(0).Text, "Неверное значение \"x1\" в строке \"Порт\": ожидается целое число.");
    Type(rows, 3, "2500");
    converter->Write();
    EXPECT_EQ(protocol.Stored.Links[0].Port, 2500);
    EXPECT_EQ(protocol.Stored.Links[0].Type, 2);

    // The two ports differ on purpose: 3333 in the row shows that Refresh read the configuration
    // again and did not just redraw the working value 1.
    Links[0].Port = 1;
    protocol.Stored.Links[0].Port = 3333;
    converter->Refresh();
    EXPECT_EQ(rows.data(rows.index(3, 1), Qt::DisplayRole).toString(), "3333");
    EXPECT_TRUE(converter->close());
}
