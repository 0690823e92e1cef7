/*
 * Tests the table editor behind the channels, devices and exports windows, from its static layouts
 * to reading, writing and row commands. An editor reads the controller into the global records,
 * builds display rows from them, and runs commands that change the records or open another window
 * through replaceable openers. The openers here only record their requests, and the clock stands
 * still, so both the opened windows and the generated ids can be compared exactly. A test that
 * changes a global by hand calls Fill to bring the rows up to date. Creating another editor reads
 * again and brings back the stored records.
 */
#include "ZRVFixture.h"

#include "QtTestPrinters.h"
#include "RaisedMessage.h"
#include "TestFiles.h"
#include "V730Exception.h"
#include "ZRVTableModel.h"
#include "ZRVTablesEditor.h"

#include <QAbstractItemModelTester>

namespace {

class ZRVTablesEditorTest : public ZRVFixture
{
protected:
    // An editor of the table, read, whose openers record what they open.
    std::unique_ptr<TZRVTablesEditor> Editor(int folder)
    {
        auto editor = std::make_unique<TZRVTablesEditor>(folder);
        editor->Openers().Settings = [this](const TZRVSettingsRequest& request) { opened.append(request); };
        editor->Openers().Converter = [this](int number) { converters.append(number); };
        // Ids built from the time depend on this moment, 9 March 2026 at 08:05:07, which appears
        // in them as 260309080507.
        editor->SetClock([] { return QDateTime(QDate(2026, 3, 9), QTime(8, 5, 7)); });
        EXPECT_EQ(editor->Read(), TZRVTablesEditor::TReadResult::Filled);
        return editor;
    }
    static QStringList Texts(const TZRVTablesEditor& editor, int row)
    {
        QStringList texts;
        for (int column = 0; column < editor.Layout().Columns.size(); ++column)
            texts << editor.DisplayText(row, column);
        return texts;
    }
    // Pairs number and id, so one comparison shows both which channels are left and how they were
    // renumbered.
    static QStringList Ids()
    {
        QStringList ids;
        for (const TLink& link : Links)
            ids << QString::number(link.Number) + ":" + link.Name;
        return ids;
    }

    QList<TZRVSettingsRequest> opened;
    QList<int> converters;
};

// Compares the whole request, including the new-record flag and the channel index, so an editor
// opened on the right row but in the wrong mode is caught.
bool sameRequest(const TZRVSettingsRequest& a, const TZRVSettingsRequest& b)
{
    return a.Folder == b.Folder && a.Kind == b.Kind && a.RecordIndex == b.RecordIndex &&
           a.NewRecord == b.NewRecord && a.ChannelIndex == b.ChannelIndex;
}

} // namespace

TEST(ZRVTableLayouts, CaptionsColumnsAndCommandsOfTheThreeTables)
{
    const struct
    {
        int folder;
        const char* caption;
        // One letter for each column. It decides the kind of field, and its case decides whether
        // the column can be edited.
        const char* letters;
        QStringList columns;
        QList<int> hidden;
        QStringList commands;
    } rows[] = {
        {kFolderLinks, "Настройки каналов связи", "nissm", {"№ порта", "Тип порта", "Описание", "Комментарий", ""},
         {4}, {"Добавить", "Удалить", "Свойства"}},
        {kFolderDevices, "Настройки устройств", "nIIss", {"№", "Устройство", "Порт", "Описание", "Комментарий"},
         {}, {"Добавить", "Удалить", "Свойства", "Настройка"}},
        {kFolderExports, "Связь с центром сбора", "nss", {"№", "Описание", "Второй интерфейс"}, {2}, {"Настройка"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.caption);
        const TZRVTableLayout& layout = ZRVTableLayout(row.folder);
        EXPECT_EQ(layout.Caption, row.caption);
        EXPECT_EQ(layout.Letters, row.letters);
        QStringList captions, commands;
        QList<int> hidden;
        for (int i = 0; i < layout.Columns.size(); ++i) {
            captions << layout.Columns.at(i).Caption;
            if (!layout.Columns.at(i).Visible)
                hidden << i;
        }
        for (const int command : layout.Commands)
            commands << ZRVCommandCaptions().at(command);
        EXPECT_EQ(captions, row.columns);
        EXPECT_EQ(hidden, row.hidden);
        EXPECT_EQ(commands, row.commands);
        EXPECT_EQ(layout.Columns.at(0).Kind, TZRVFieldKind::Integer);
    }
    const TZRVTableLayout& devices = ZRVTableLayout(kFolderDevices);
    EXPECT_EQ(devices.Columns.at(2).Kind, TZRVFieldKind::Image);
    EXPECT_TRUE(devices.Columns.at(2).Editable) << "an upper-case letter";
    EXPECT_FALSE(devices.Columns.at(3).Editable);
    EXPECT_EQ(ZRVTableLayout(kFolderLinks).Columns.at(4).Kind, TZRVFieldKind::Memo);
    EXPECT_EQ(ZRVCommandCaptions().size(), 15);
    EXPECT_EQ(ZRVCommandCaptions().at(14), "Загрузить из файла");
    // This folder has no table, and asking for its layout raises instead of giving an empty one.
    EXPECT_THROW(ZRVTableLayout(kFolderSrv), EVX730Excetion);

    const QString letters = "BDTVINKPSMbx";
    QList<TZRVFieldKind> kinds;
    for (const QChar letter : letters) {
        TZRVFieldKind kind = TZRVFieldKind::Text;
        // Returns false for an unknown letter, so that letter adds nothing: twelve letters give
        // eleven kinds. The lower-case b gives the same kind as B.
        if (ZRVFieldKind(letter, kind))
            kinds << kind;
    }
    EXPECT_EQ(kinds, (QList<TZRVFieldKind> {TZRVFieldKind::Boolean, TZRVFieldKind::Date, TZRVFieldKind::Time,
                                             TZRVFieldKind::DateText, TZRVFieldKind::Image, TZRVFieldKind::Integer,
                                             TZRVFieldKind::Button, TZRVFieldKind::Pick, TZRVFieldKind::Text,
                                             TZRVFieldKind::Memo, TZRVFieldKind::Boolean}))
        << "x is no letter of a layout";
}

TEST_F(ZRVTablesEditorTest, RowsShowTheRecordsAsTheTablesDo)
{
    auto channels = Editor(kFolderLinks);
    ASSERT_EQ(channels->RowCount(), 3);
    EXPECT_EQ(Texts(*channels, 0), (QStringList {"1", "TCP сервер", "Вкл.; Группа: 1. ", "Сервер", ""}));
    Links[2].State = "Disabled";
    // The rows keep what the last Fill made of the records, so the changed state is shown only
    // after this call.
    channels->Fill();
    EXPECT_EQ(Texts(*channels, 2), (QStringList {"3", "Последовательный порт", "Выкл.; Группа: 3. ", "Счётчики", ""}));
    // The field holds a position in the type list, not the type itself: type 3 is the third entry
    // and gives 2.
    EXPECT_EQ(channels->Field(2, 1), QVariant(2)) << "the type's position";

    auto devices = Editor(kFolderDevices);
    EXPECT_EQ(Texts(*devices, 0), (QStringList {"1", "Счётчик", "(3)Счётчики", "С.н.: 17", "Ввод 1"}));
    EXPECT_EQ(Texts(*devices, 1), (QStringList {"2", "Счётчик", "--------", "С.н.: 17", "Ввод 2"}))
        << "a link that names no channel";
    // Points the second meter at the channel with index 0, which must not be taken for a missing
    // link.
    Devices[1].Counter.Link = "eth0";
    Devices[0].Type = 7;
    devices->Fill();
    EXPECT_EQ(devices->DisplayText(1, 2), "(1)Сервер") << "the first channel is a channel too";
    EXPECT_EQ(devices->DisplayText(0, 1), "7") << "a type the list lacks";

    auto exports = Editor(kFolderExports);
    EXPECT_EQ(Texts(*exports, 1), (QStringList {"2", "Преобразователь", "Порт номер 3."}));

    // Empties the global list only; the stored records stay and are used below to bring the
    // channels back.
    Links.clear();
    channels->Fill();
    EXPECT_EQ(channels->RowCount(), 0);
    // With no rows there is no current one. Neither the -1 of an empty table nor a stale row 0 may
    // reach a record.
    EXPECT_EQ(channels->Execute(ZRVCommand::Properties, -1), -1);
    EXPECT_EQ(channels->Execute(ZRVCommand::Delete, 0), -1);
    EXPECT_TRUE(opened.isEmpty()) << "an empty table opens nothing";

    Links = protocol.Stored.Links;
    TZRVTableModel model(*devices);
    // Checks the model's consistency when constructed and on its signals, and in this mode aborts
    // the program at the first violation.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Порт");
    EXPECT_EQ(model.data(model.index(1, 2), Qt::DisplayRole).toString(), "(1)Сервер");
    // The edit role gives a number where the display role gives the caption. It is 1 for the first
    // channel, although that channel's index in the list is 0.
    EXPECT_EQ(model.data(model.index(1, 2), Qt::EditRole), QVariant(1));
}

TEST_F(ZRVTablesEditorTest, ReadingFillsRefusesOrRaisesAndAReadInsideARunningOneIsIgnored)
{
    auto channels = Editor(kFolderLinks);
    EXPECT_EQ(Reads(), 1);
    // Makes the controller differ from memory, so the row count tells whether a read has replaced
    // the records: three before, two after.
    protocol.Stored.Links.removeLast();
    controller.RefuseNext(FakeController::Op::ReadConfiguration);
    EXPECT_EQ(channels->Read(), TZRVTablesEditor::TReadResult::Failed);
    EXPECT_EQ(channels->RowCount(), 3);
    controller.FailNext(FakeController::Op::ReadConfiguration, EVX730Excetion("Нет связи"));
    EXPECT_EQ(RaisedMessage([&] { channels->Read(); }), "Нет связи");
    EXPECT_EQ(channels->RowCount(), 3) << "the table stays as it was";
    // The busy mark must be cleared even when the read ends in an exception, or later reads and
    // commands would be ignored.
    EXPECT_FALSE(channels->Busy());

    // Enters the editor again from inside its own read. The nested read and write are turned away,
    // and Add returns the row it was given without adding a channel.
    protocol.DuringRead = [&] {
        EXPECT_TRUE(channels->Busy());
        EXPECT_EQ(channels->Read(), TZRVTablesEditor::TReadResult::Ignored);
        EXPECT_FALSE(channels->Write());
        EXPECT_EQ(channels->Execute(ZRVCommand::Add, 0), 0);
        EXPECT_EQ(Links.size(), 3) << "no command while the read runs";
    };
    EXPECT_EQ(channels->Read(), TZRVTablesEditor::TReadResult::Filled);
    EXPECT_EQ(channels->RowCount(), 2);
    // One read by the helper, one refused, one raised and one successful. Refused and raised calls
    // count as well, because they reach the controller.
    EXPECT_EQ(Reads(), 4) << "the nested read reached nobody";
    EXPECT_EQ(Writes(), 0);
}

TEST_F(ZRVTablesEditorTest, WritingSendsTheRecordsAndARefusalIsAnError)
{
    auto channels = Editor(kFolderLinks);
    channels->Execute(ZRVCommand::Add, 0);
    EXPECT_TRUE(channels->Modified());
    controller.RefuseNext(FakeController::Op::WriteConfiguration);
    EXPECT_EQ(RaisedMessage([&] { channels->Write(); }), "Не удалось записать изменения");
    // After a refusal the table still counts as changed, so the next Write has something to send.
    EXPECT_TRUE(channels->Modified());
    EXPECT_TRUE(channels->Write());
    EXPECT_FALSE(channels->Modified());
    // The three channels of the fixture and the added one have reached the controller's copy.
    EXPECT_EQ(protocol.Stored.Links.size(), 4);
}

TEST_F(ZRVTablesEditorTest, CommandsWaitForTheMainWindowsOperationAndFastAutoQuery)
{
    const struct
    {
        const char* what;
        bool operation;
        bool autoQuery;
        bool fast;
        bool allowed;
    } rows[] = {
        {"idle", false, false, false, true},
        {"an operation runs", true, false, false, false},
        {"auto-query at one second", false, true, true, false},
        {"auto-query at a slower period", false, true, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Created before the flags are set, so the read runs undisturbed. It also drops the device
        // added in the previous round, which brings the count back to two.
        auto devices = Editor(kFolderDevices);
        mainForm.OperationRunning = row.operation;
        mainForm.SharedState.AutoQueryRunning = row.autoQuery;
        mainForm.SharedState.AutoQueryFast = row.fast;
        EXPECT_EQ(devices->CommandsAllowed(), row.allowed);
        devices->Execute(ZRVCommand::Add, 0);
        // A command that is not allowed has to leave the records alone, not merely report the
        // refusal.
        EXPECT_EQ(Devices.size(), row.allowed ? 3 : 2);
        mainForm.OperationRunning = false;
        mainForm.SharedState = {};
    }
}

TEST_F(ZRVTablesEditorTest, ANewChannelTakesAnUnusedIdItsDefaultsAndOpensItsSettings)
{
    auto channels = Editor(kFolderLinks);
    const int row = channels->Execute(ZRVCommand::Add, 0);
    // The returned row is the index of the new channel, which is appended after the three existing
    // ones.
    EXPECT_EQ(row, 3);
    ASSERT_EQ(Links.size(), 4);
    // Fields not set here, such as the description and the group, are expected to keep the
    // record's own defaults.
    TLink expected;
    expected.Number = 4;
    expected.Name = "4";
    expected.FileName = "4.ini";
    expected.Type = 1;
    expected.State = "Enabled";
    expected.Timeout = 1000;
    expected.BufferSize = 1024;
    expected.Port = 1234;
    expected.FlowControl = "none";
    expected.Parity = "none";
    expected.Speed = "9600";
    expected.StopBits = "1";
    expected.DataBits = 8;
    EXPECT_EQ(Links.last(), expected);
    ASSERT_EQ(opened.size(), 1);
    // The flag marks the channel as new, which lets the settings editor remove it again on Cancel.
    EXPECT_TRUE(sameRequest(opened.first(), {kFolderLinks, ZRVKind::TcpServer, 3, true, -1}));

}

// The next number is the first choice for an id. If it is taken, the id becomes the time as year,
// month, day, hour, minute and second with two digits each, followed by the number: 260309080507
// and 4 give 2603090805074. If that is taken too, the time moves on by a second, giving
// 2603090805084.
TEST_F(ZRVTablesEditorTest, ANewIdIsUnusedByTheLocalFolderAndByTheTable)
{
    const QString folder = GetLocalControllerPath(kFolderLinks);
    const struct
    {
        const char* what;
        std::function<void()> occupy;
        const char* id;
    } rows[] = {
        {"nothing in the way", [] {}, "4"},
        {"the file 4.ini", [&] { WriteFileBytes(folder + "4.ini", ""); }, "2603090805074"},
        {"a channel of the table", [] { Links[0].Name = "4"; }, "2603090805074"},
        {"the number and its stamp, within one second",
         [&] {
             WriteFileBytes(folder + "4.ini", "");
             WriteFileBytes(folder + "2603090805074.ini", "");
         },
         "2603090805084"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Files left by the previous round would occupy ids in this one.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        auto channels = Editor(kFolderLinks);
        // Has to follow the creation of the editor, whose read would undo the renaming of the
        // first channel.
        row.occupy();
        channels->Execute(ZRVCommand::Add, 0);
        ASSERT_EQ(Links.size(), 4);
        EXPECT_EQ(Links.last().Name, row.id);
        EXPECT_EQ(Links.last().FileName, QString(row.id) + ".ini");
    }
}

TEST_F(ZRVTablesEditorTest, ANewDeviceIsAMeterWithTheSettingsPassword)
{
    ProgramSettings.NewDevicePassword = "777";
    auto devices = Editor(kFolderDevices);
    // Occupies the plain number 3 in the devices folder, so the new device gets the time followed
    // by 3 as its name.
    WriteFileBytes(GetLocalControllerPath(kFolderDevices) + "3.ini", "");
    EXPECT_EQ(devices->Execute(ZRVCommand::Add, 0), 2);
    ASSERT_EQ(Devices.size(), 3);
    const TDevice& device = Devices.last();
    EXPECT_EQ(device.Name, "2603090805073");
    // The number is the position in the table and stays 3, whatever name the device was given.
    EXPECT_EQ(device.Number, 3);
    EXPECT_EQ(device.Type, 3);
    EXPECT_EQ(device.Version, "1.0.0.0");
    EXPECT_EQ(device.State, "Enabled");
    EXPECT_EQ(device.Counter.UserName, "1");
    EXPECT_EQ(device.Counter.Password, "777");
    EXPECT_EQ(device.Counter.A, 1000);
    EXPECT_EQ(device.Counter.Ktt, 1);
    EXPECT_EQ(device.Counter.Ks, 1);
    EXPECT_TRUE(device.Counter.Link.isEmpty());
    EXPECT_TRUE(opened.isEmpty()) << "no editor for a new device";
    // A new device has no link yet, so its port column shows the same dashes as a link that names
    // no channel.
    EXPECT_EQ(devices->DisplayText(2, 2), "--------");
}

TEST_F(ZRVTablesEditorTest, DeletingRenumbersTheLaterRecordsUnlessAConverterUsesThem)
{
    auto channels = Editor(kFolderLinks);
    // The converter joins channels 1 and 3: deleting 2 would move its 3.
    EXPECT_EQ(RaisedMessage([&] { channels->Execute(ZRVCommand::Delete, 1); }),
              "Удаление невозможно: канал используется конвертером интерфейсов \"Преобразователь\".");
    EXPECT_EQ(Links.size(), 3);
    EXPECT_FALSE(channels->Modified());

    Exports[1].Type = 1;  // no longer a converter
    // Returns the row that becomes current. The next channel has moved up into the deleted row, so
    // the index stays 1.
    EXPECT_EQ(channels->Execute(ZRVCommand::Delete, 1), 1);
    // The serial channel was number 3 and closes the gap as number 2.
    EXPECT_EQ(Ids(), (QStringList {"1:eth0", "2:com1"}));
    EXPECT_EQ(channels->DisplayText(1, 0), "2");
    EXPECT_TRUE(channels->Modified());
    EXPECT_EQ(channels->Execute(ZRVCommand::Delete, 1), 0) << "the last row goes, the one above becomes current";
    channels->Execute(ZRVCommand::Delete, 0);
    EXPECT_TRUE(Links.isEmpty());

    // Its read restores all the stored records, so the channels deleted above are back before the
    // devices are tested.
    auto devices = Editor(kFolderDevices);
    devices->Execute(ZRVCommand::Delete, 0);
    ASSERT_EQ(Devices.size(), 1);
    EXPECT_EQ(Devices.first().Name, "meter2");
    // The remaining meter was number 2 and moves up to 1, as the channels do.
    EXPECT_EQ(Devices.first().Number, 1);
}

TEST_F(ZRVTablesEditorTest, SettingsAndSetupOpenTheEditorOfTheCurrentRow)
{
    auto channels = Editor(kFolderLinks);
    channels->Execute(ZRVCommand::Properties, 1);
    channels->Execute(ZRVCommand::Properties, 2);
    channels->Execute(ZRVCommand::Setup, 2);  // not a command of the channels table
    // No settings layout exists for type 7, so Properties opens nothing. With the ignored Setup,
    // two of the four commands leave a request.
    Links[0].Type = 7;
    channels->Fill();
    channels->Execute(ZRVCommand::Properties, 0);  // a type without a layout
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(sameRequest(opened.at(0), {kFolderLinks, ZRVKind::TcpClient, 1, false, -1}));
    EXPECT_TRUE(sameRequest(opened.at(1), {kFolderLinks, ZRVKind::SerialPort, 2, false, -1}));

    opened.clear();
    // The read also gives the first channel its type 1 back, which is why the last request below
    // asks for the TCP server layout.
    auto devices = Editor(kFolderDevices);
    devices->Execute(ZRVCommand::Properties, 0);
    devices->Execute(ZRVCommand::Setup, 0);
    // Adds no request, so the three recorded ones come from the two calls before it and the one
    // after the link is set.
    devices->Execute(ZRVCommand::Setup, 1);  // its link names no channel
    Devices[1].Counter.Link = "eth0";
    devices->Fill();
    devices->Execute(ZRVCommand::Setup, 1);
    ASSERT_EQ(opened.size(), 3);
    EXPECT_TRUE(sameRequest(opened.at(0), {kFolderDevices, ZRVKind::MeterDevice, 0, false, -1}));
    // Setup on a device asks for the layout of its channel's type, with the device's index as the
    // record and the channel's index at the end: com1 is at index 2.
    EXPECT_TRUE(sameRequest(opened.at(1), {kFolderDevices, ZRVKind::SerialPort, 0, false, 2}));
    EXPECT_TRUE(sameRequest(opened.at(2), {kFolderDevices, ZRVKind::TcpServer, 1, false, 0}));
    // Both values are the device type added to 0x210006: 2 gives 0x210008 and 8 gives 0x21000E.
    // Type 1 does not follow the sum and falls under the common kind.
    EXPECT_EQ(ZRVDeviceKind(2), 0x210008);
    EXPECT_EQ(ZRVDeviceKind(8), 0x21000E);
    EXPECT_EQ(ZRVDeviceKind(1), ZRVKind::OtherDevice);

    auto exports = Editor(kFolderExports);
    exports->Execute(ZRVCommand::Setup, 1);
    // Opening a row does the same as Setup in this table. The converter window gets the record's
    // number, so row 1 gives 2 and row 0 gives 1.
    exports->OpenRow(0);
    // Add is not among the commands of this table, so the number of exports must not change.
    exports->Execute(ZRVCommand::Add, 0);
    EXPECT_EQ(converters, (QList<int> {2, 1})) << "the converter window itself refuses a link of another type";
    EXPECT_EQ(Exports.size(), 2);
}
