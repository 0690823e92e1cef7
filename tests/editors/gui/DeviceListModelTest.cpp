/*
 * Drives the device list model against a fake controller and checks both the cells it shows and
 * the files it writes back. Tests load the configuration, edit rows through the model, and where
 * saving matters call Write and read the controller's ini files again. The model, configuration,
 * controller and collected error texts come from the fixture, so edits made in one step are seen
 * by the next. Rows are looked up by device id, because row numbers shift when rows are deleted.
 * Load has to come before anything that needs rows.
 */
#include "DeviceListFixture.h"

#include <QAbstractItemModelTester>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class DeviceListModelTest : public DeviceListFixture
{
};


TEST_F(DeviceListModelTest, LoadShowsEveryDeviceWithItsCellsAndKeepsTheOwnTypesOutOfTheChoices)
{
    // Attached before Load, so the signals and indexes of the load itself are checked too. In
    // Fatal mode a broken model rule aborts the run instead of adding a test failure.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    ASSERT_TRUE(model.Load(true)) << errors.join("\n").toStdString();
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(cell(0, Col::colId, TDeviceListModel::RawValueRole), "self");
    EXPECT_EQ(cell(0, Col::colType), "Контроллер VX730");  // the kept description
    // 128 is the type held by the controller's own row. Leaving it out of the choices keeps
    // another row from being given it, while 16, an ordinary meter type, stays on offer.
    EXPECT_FALSE(model.TypeItems().Values.contains("128"));
    EXPECT_TRUE(model.TypeItems().Values.contains("16"));
    const int meter = rowOfId("3");
    // The order shown is the row number plus one: the own device in row 0 is 1, and a meter in row
    // 1 shows 2.
    EXPECT_EQ(cell(meter, Col::colOrder), QString::number(meter + 1));
    EXPECT_EQ(cell(meter, Col::colDescription), "Ввод 1");
    EXPECT_EQ(cell(meter, Col::colNetAddress), "12");
    EXPECT_EQ(cell(meter, Col::colSerialNumber), "1001");
    EXPECT_EQ(cell(meter, Col::colType), "A1700");
    EXPECT_EQ(model.data(model.index(meter, Col::colEnabled), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model.data(model.index(rowOfId("5"), Col::colEnabled), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(tick(meter, "dev$3\\f\\AI"), kTagChecked);
    EXPECT_EQ(tick(meter, "dev$3\\l$2\\v\\AI"), kTagUnchecked);
    EXPECT_FALSE(model.IsColumnVisible(Col::colId));
    EXPECT_FALSE(model.Modified());
}

TEST_F(DeviceListModelTest, TheOwnDeviceAndBlockedRowsRefuseTheirCells)
{
    ASSERT_TRUE(model.Load(true));
    const int self = rowOfId("self"), blocked = rowOfId("5"), meter = rowOfId("3");
    EXPECT_FALSE(model.CanEditCell(self, Col::colType));
    EXPECT_FALSE(model.CanEditCell(self, Col::colEnabled));
    EXPECT_TRUE(model.CanEditCell(self, Col::colDescription));
    EXPECT_TRUE(model.CanEditCell(meter, Col::colType));
    EXPECT_TRUE(model.CanEditCell(meter, Col::colNetAddress));
    EXPECT_FALSE(model.CanEditCell(meter, Col::colOrder));
    EXPECT_FALSE(model.CanEditCell(meter, Col::colId));
    // In normal mode only the name of a blocked row; in extended mode all.
    EXPECT_TRUE(model.CanEditCell(blocked, Col::colDescription));
    EXPECT_FALSE(model.CanEditCell(blocked, Col::colNetAddress));
    EXPECT_FALSE(model.CanEditCell(blocked, Col::colEnabled));
    {
        // Extended mode lasts only for this block. The scope's end puts the old mode back, so the
        // delete and poll checks below run in normal mode again.
        TScopedGlobal<bool> extended{ExclusiveMode, true};
        EXPECT_TRUE(model.CanEditCell(blocked, Col::colNetAddress));
        EXPECT_TRUE(model.CanEditCell(blocked, Col::colEnabled));
        // The Id names the device the row is written into, in every mode.
        EXPECT_FALSE(model.CanEditCell(meter, Col::colId));
        EXPECT_FALSE(model.setData(model.index(meter, Col::colId), "5"));
        EXPECT_EQ(cell(meter, Col::colId), "3");
    }
    // Neither the own device nor a blocked row goes with a delete.
    model.DeleteRows({self, blocked});
    EXPECT_EQ(model.rowCount(), 3);
    // The request names both rows, but only the meter's flag changes. A refused row is skipped
    // without stopping the rest of the list.
    model.SetPoll({self, meter}, false);
    EXPECT_EQ(cell(self, Col::colEnabled, Qt::EditRole), "1");
    EXPECT_EQ(cell(meter, Col::colEnabled, Qt::EditRole), "0");
    EXPECT_TRUE(model.Modified());
}

TEST_F(DeviceListModelTest, PastedLinesFillOnlyTheRowsBelowTheFocus)
{
    ASSERT_TRUE(model.Load(true));
    model.AddRow();
    model.AddRow();  // five rows: self, 3, 5, two new
    // With five rows this is row 3, the first of the two new ones. The five pasted lines therefore
    // have just rows 3 and 4 to go to; the last three lines are dropped and no rows are added for
    // them.
    const int focused = model.rowCount() - 2;
    // A type cannot be pasted, even a known one such as 16; changing it goes through
    // ChangeRowType, which also has to carry properties and signals over.
    EXPECT_FALSE(model.Paste(Col::colType, focused, "16"));
    EXPECT_TRUE(model.Paste(Col::colDescription, focused, "А\r\nБ\r\nВ\r\nГ\r\nД\r\n"));
    EXPECT_EQ(cell(focused, Col::colDescription), "А");
    EXPECT_EQ(cell(focused + 1, Col::colDescription), "Б");
    EXPECT_EQ(model.rowCount(), 5);
    // A value the property refuses leaves that cell; the next line is taken.
    const int meter = rowOfId("3");
    // Line one goes to device 3 and line two to the row below it, device 5, whose polling is off.
    // That row keeps its 2002.
    model.Paste(Col::colSerialNumber, meter, "3003\n4004");
    EXPECT_EQ(cell(meter, Col::colSerialNumber), "3003");
    EXPECT_EQ(cell(meter + 1, Col::colSerialNumber), "2002");  // blocked
}

TEST_F(DeviceListModelTest, ARetypedRowKeepsSharedValuesAndTicksAndWritesItsOwnSignals)
{
    ASSERT_TRUE(model.Load(true));
    const int meter = rowOfId("3");
    // This signal is loaded ticked, so clearing it first makes a carried-over tick distinguishable
    // from a fresh one after the type change.
    model.RowInfo(meter)->TagInfo().FindByName("dev$3\\f\\AI")->CheckState = kTagUnchecked;
    model.ChangeRowType(meter, "33");
    EXPECT_EQ(cell(meter, Col::colType), "Однофазный счетчик НЗИФ (33)");
    EXPECT_EQ(cell(meter, Col::colNetAddress), "12");
    EXPECT_EQ(tick(meter, "dev$3\\f\\AI"), kTagUnchecked);
    EXPECT_EQ(tick(meter, "dev$3\\total\\import\\a\\e\\AI"), kTagChecked);
    EXPECT_EQ(tick(meter, "dev$3\\l$2\\v\\AI"), -1);  // the new type lacks it
    ASSERT_TRUE(model.Write()) << errors.join("\n").toStdString();
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(controllerIni("/usr/moravel/cfg/devices/list.ini").ReadString("/devices/list/3", "type", ""), "33");
    const QString tags = Decode1251(controller.FileBytes("/usr/moravel/cfg/tags.ini"));
    EXPECT_FALSE(tags.contains("dev$3\\l$2\\v\\AI"));
    // The whole file is searched, so a signal that was unticked still counts as written. Only
    // signals the new type does not have disappear from it.
    EXPECT_TRUE(tags.contains("dev$3\\f\\AI"));
    // A successful write makes the edited state the saved one.
    EXPECT_FALSE(model.Modified());
}

TEST_F(DeviceListModelTest, SignalRecordsAreMadeOnlyWhenAskedForAndFreedRecordsKeepTheirTicks)
{
    ASSERT_TRUE(model.Load(true));
    // Takes a pointer to a const member, so one loop serves both questions. It must not call
    // TagInfo() itself: asking for the records creates them and would change the result being
    // measured.
    auto rowsWith = [this](bool (TDeviceInfo::*has)() const) {
        QList<int> rows;
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.RowInfo(row) && (model.RowInfo(row)->*has)())
                rows << row;
        return rows;
    };
    auto rowsWithRecords = [&] { return rowsWith(&TDeviceInfo::HasTagInfo); };
    // Loading alone makes neither records nor tick sets for a device.
    EXPECT_EQ(rowsWithRecords(), QList<int>());
    EXPECT_EQ(rowsWith(&TDeviceInfo::HasTagsSet), QList<int>());
    const int meter = rowOfId("3"), flat = rowOfId("5");
    // Asked for first after the others were left alone, a device still shows
    // the ticks it was loaded with.
    EXPECT_EQ(tick(flat, "dev$5\\f\\AI"), kTagUnchecked);
    // The tick lookup just above made the records for this row and left the other rows without.
    EXPECT_EQ(rowsWithRecords(), QList<int>{flat});
    EXPECT_EQ(rowsWith(&TDeviceInfo::HasTagsSet), QList<int>{flat});
    // TagInfo() builds the meter's records here, and the edit is made directly in them. It
    // therefore has to be saved elsewhere before those records are freed.
    model.RowInfo(meter)->TagInfo().FindByName("dev$3\\f\\AI")->CheckState = kTagUnchecked;
    // Frees the meter's records but spares those of device 5. The lookups that follow build the
    // meter's again and must find both the edited tick and the loaded one.
    model.ReleaseTagInfoExcept({flat});
    EXPECT_EQ(rowsWithRecords(), QList<int>{flat});
    EXPECT_EQ(tick(meter, "dev$3\\f\\AI"), kTagUnchecked);
    EXPECT_EQ(tick(meter, "dev$3\\l$2\\v\\AI"), kTagUnchecked);

    // A type change carries the ticks of a row whose records were freed, and
    // leaves the row without records.
    model.ReleaseTagInfoExcept({});
    model.ChangeRowType(meter, "33");
    EXPECT_EQ(rowsWithRecords(), QList<int>());
    ASSERT_TRUE(model.Write()) << errors.join("\n").toStdString();
    // Saving needs the signals of each device, yet it leaves no records behind.
    EXPECT_EQ(rowsWithRecords(), QList<int>());
    // Device 3 was unticked by the edit above and device 5 in the loaded files; both have to reach
    // the list of signals switched off.
    const QStringList off = writtenOffSignals();
    EXPECT_TRUE(off.contains("dev$3\\f\\AI")) << off.join(' ').toStdString();
    EXPECT_TRUE(off.contains("dev$5\\f\\AI")) << off.join(' ').toStdString();
    EXPECT_EQ(tick(meter, "dev$3\\f\\AI"), kTagUnchecked);
    EXPECT_EQ(tick(meter, "dev$3\\total\\import\\a\\e\\AI"), kTagChecked);
}

TEST_F(DeviceListModelTest, AddedRowsGetTheirIdsAndDeletedDevicesGoAtWrite)
{
    ASSERT_TRUE(model.Load(true));
    const int added = model.AddRow();
    // A new row is named after its place: three rows are loaded, so the added one is number 4.
    EXPECT_EQ(cell(added, Col::colDescription), "Устройство 4");
    EXPECT_EQ(cell(added, Col::colType), "Выберите тип");
    model.ChangeRowType(added, "16");
    // The pattern supplies properties and ticks for the rows made from it. Its properties are
    // cloned from the type's prototype, so setting the address to 44 here does not change the
    // prototype.
    TDeviceInfo pattern(&config);
    TV730CustomModel* type33 = config.GetDeviceModels()->FindModel("33");
    pattern.SetProperties(type33->GetPrototype()->CloneProperties());
    pattern.Properties()->Get("NetAddress").SetValue("44");
    pattern.SetTagsSet(type33->GetPrototype()->GetTagSet(false));
    // An unknown type adds nothing. The count of 6 below is three loaded rows, one added by hand
    // and two from the pattern.
    EXPECT_FALSE(model.AddRows("999", 2, pattern));
    ASSERT_TRUE(model.AddRows("33", 2, pattern));
    EXPECT_EQ(model.rowCount(), 6);
    EXPECT_EQ(cell(5, Col::colDescription), "Устройство 6");
    EXPECT_EQ(cell(5, Col::colNetAddress), "44");
    model.DeleteRows({rowOfId("3")});
    // Deleting device 3 moves the later rows up, so row 4 now shows order 5.
    EXPECT_EQ(cell(4, Col::colOrder), "5");

    ASSERT_TRUE(model.Write()) << errors.join("\n").toStdString();
    const TV730IniFile list = controllerIni("/usr/moravel/cfg/devices/list.ini");
    EXPECT_FALSE(list.SectionExists("/devices/list/3"));
    EXPECT_FALSE(controller.Exists("/usr/moravel/cfg/devices/3.ini"));
    // Ids are given at the write, in row order: the row added by hand becomes 6 and the two
    // patterned ones 7 and 8. The rows left are self, 5, 6, 7 and 8, which puts device 8 fifth.
    EXPECT_EQ(list.ReadString("/devices/list/6", "type", ""), "16");
    EXPECT_EQ(list.ReadString("/devices/list/7", "type", ""), "33");
    // Names stay as given; the order follows the rows left.
    EXPECT_EQ(list.ReadString("/devices/list/8", "description", ""), "Устройство 6");
    EXPECT_EQ(list.ReadInteger("/devices/list/8", "order", -1), 5);
    EXPECT_EQ(controllerIni("/usr/moravel/cfg/devices/8.ini").ReadString("/devices/cfg/8", "NetAddress", ""), "44");
    EXPECT_TRUE(Decode1251(controller.FileBytes("/usr/moravel/cfg/tags.ini")).contains("dev$8\\f\\AI"));
    // The written row learns its id without a reload and stops counting as new.
    EXPECT_EQ(cell(2, Col::colId, TDeviceListModel::RawValueRole), "6");
    EXPECT_EQ(cell(2, Col::colId, TDeviceListModel::NewRowRole), "false");
}

TEST_F(DeviceListModelTest, AFailedSaveIsReportedOnceAndARetryWritesTheEdits)
{
    ASSERT_TRUE(model.Load(true));
    const int meter = rowOfId("3");
    model.setData(model.index(meter, Col::colDescription), "Ввод 2");
    // One file transfer is made to fail, so the first Write breaks off and the second one goes
    // through.
    controller.FailNext(FakeController::Op::SendFile, EVX730Excetion("Ошибка при копировании файла"));
    EXPECT_FALSE(model.Write());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Не удалось выполнить запись конфигурации."));
    // The model must stay modified with the edit still in its cell, otherwise the retry would have
    // nothing to save.
    EXPECT_TRUE(model.Modified());
    EXPECT_EQ(cell(meter, Col::colDescription), "Ввод 2");
    ASSERT_TRUE(model.Write()) << errors.join("\n").toStdString();
    EXPECT_EQ(controllerIni("/usr/moravel/cfg/devices/list.ini").ReadString("/devices/list/3", "description", ""),
              "Ввод 2");
}

TEST_F(DeviceListModelTest, FindWrapsAroundAndTypesFollowThePattern)
{
    ASSERT_TRUE(model.Load(true));
    const int meter = rowOfId("3");
    // The search starts below the given row, so the meter is found only after the rows after it
    // and those before it. A start of -1 begins at row 0.
    EXPECT_EQ(model.Find("1001", meter), meter);  // a full pass returns to it
    EXPECT_EQ(model.Find("квартира", -1), rowOfId("5"));
    EXPECT_EQ(model.Find("нет такого", 0), -1);
    const int added = model.AddRow();
    // The own device cannot serve as a pattern, because its type is not one of the choices.
    EXPECT_FALSE(model.CanSetTypesByPattern(rowOfId("self"), {0, meter, added}));
    EXPECT_TRUE(model.CanSetTypesByPattern(meter, {0, meter, added}));
    model.SetTypesByPattern(meter, {0, meter, added});
    EXPECT_EQ(cell(added, Col::colType, Qt::EditRole), "16");
    // Row 0 is in the target list as well but keeps type 128; it is skipped, not treated as an
    // error.
    EXPECT_EQ(cell(0, Col::colType, Qt::EditRole), "128");
}

TEST_F(DeviceListModelTest, CellColoursFollowPollStateAndErrorsAndMoveIntoTheTextOfSelectedRows)
{
    ASSERT_TRUE(model.Load(true));
    const int meter = rowOfId("3"), off = rowOfId("5"), added = model.AddRow();
    // Category 2 gives the row its alarm colour. The text goes to the state cell and the code to a
    // role of its own.
    model.SetRowState(meter, "Нет ответа", "12", 2);
    EXPECT_EQ(cell(meter, Col::colState), "Нет ответа");
    EXPECT_EQ(cell(meter, Col::colState, TDeviceListModel::StateCodeRole), "12");
    const QColor grey = QGuiApplication::palette().color(QPalette::Midlight);
    // A default QColor is invalid and stands for no colour of its own in the table below.
    const QColor alarm(249, 106, 77), warning(255, 255, 128), none;
    const QColor greyText = QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
    struct Case
    {
        const char* What;
        int Row;
        int Column;
        bool Selected;
        bool Focused;
        QColor Background;
        QColor Text;
    };
    // Where several colours apply, the property error wins in a plain row. On a selected or
    // focused row it gives way to the state category, so the port cell turns from warning to
    // alarm. Selection then moves the colour from the background into the text, while focus alone
    // leaves it in the background.
    const Case cases[] = {
        {"polling off", off, Col::colDescription, false, false, grey, none},
        {"polling off, selected", off, Col::colDescription, true, true, none, grey},
        {"state category", meter, Col::colDescription, false, false, alarm, none},
        {"state category, selected", meter, Col::colDescription, true, false, none, alarm},
        // The meter has no port: the required property shows its error ...
        {"property error", meter, Col::colLinkName, false, false, warning, none},
        // ... but never on the selected or the focused row.
        {"property error, selected", meter, Col::colLinkName, true, false, none, alarm},
        {"property error, focused", meter, Col::colLinkName, false, true, alarm, none},
        {"type not chosen", added, Col::colType, false, false, none, greyText},
        {"plain cell", added, Col::colDescription, false, false, none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const TDeviceListModel::TCellColours colours = model.CellColours(model.index(c.Row, c.Column), c.Selected,
                                                                         c.Focused);
        EXPECT_EQ(colours.Background, c.Background);
        EXPECT_EQ(colours.Text, c.Text);
    }
    // The roles give the colours of a row that is neither selected nor focused.
    EXPECT_EQ(model.data(model.index(meter, Col::colLinkName), Qt::BackgroundRole).value<QColor>(), warning);
    EXPECT_EQ(model.data(model.index(added, Col::colType), Qt::ForegroundRole).value<QColor>(), greyText);
    model.SetRowState(meter, "", "", 0);
    // With the state cleared the role returns no value at all, not an invalid colour, so a view
    // paints its usual background.
    EXPECT_FALSE(model.data(model.index(meter, Col::colDescription), Qt::BackgroundRole).isValid());
}

TEST_F(DeviceListModelTest, ADeviceWithoutItsFileOnTheControllerIsHighlighted)
{
    // Deleted before Load, since the missing file is noticed while loading. The load must still
    // succeed and keep the row.
    controller.DeleteFile("/usr/moravel/cfg/devices/3.ini", true);
    ASSERT_TRUE(model.Load(true)) << errors.join("\n").toStdString();
    const int meter = rowOfId("3");
    EXPECT_EQ(model.data(model.index(meter, Col::colDescription), Qt::BackgroundRole).value<QColor>(),
              QColor(255, 255, 128));
    // Device 5 has its file, but its polling is off and gives it a grey background. The check is
    // therefore for a different colour, not for none.
    EXPECT_FALSE(model.data(model.index(rowOfId("5"), Col::colDescription), Qt::BackgroundRole).value<QColor>() ==
                 QColor(255, 255, 128));
}

TEST_F(DeviceListModelTest, NewRowsAndChangedPropertiesAreBold)
{
    ASSERT_TRUE(model.Load(true));
    const int meter = rowOfId("3");
    // When the role gives no font, value<QFont>() makes a default one, which counts as not bold
    // here.
    auto bold = [this](int row, int column) {
        return model.data(model.index(row, column), Qt::FontRole).value<QFont>().bold();
    };
    EXPECT_FALSE(bold(meter, Col::colNetAddress));
    EXPECT_FALSE(bold(meter, Col::colSerialNumber));
    ASSERT_TRUE(model.setData(model.index(meter, Col::colNetAddress), "13"));
    // The mark belongs to the single property: a new address leaves the serial number beside it
    // plain.
    EXPECT_TRUE(bold(meter, Col::colNetAddress));
    EXPECT_FALSE(bold(meter, Col::colSerialNumber));
    EXPECT_FALSE(bold(meter, Col::colDescription));  // the window's own cells only in new rows
    const int added = model.AddRow();
    EXPECT_TRUE(bold(added, Col::colDescription));
    EXPECT_TRUE(bold(added, Col::colType));
}
