/*
 * Tests the settings editor, which turns one channel or device record into captioned rows and
 * writes them back on Store. A request names the folder, the kind of layout, the record's index,
 * whether the record is new, and a channel index that is -1 outside device mode. The tests open an
 * editor on the global records, change rows by caption, then compare the globals after Store or
 * Cancel. They cover the layout of each kind, conversion errors, records that move or vanish while
 * the editor is open, and a device's own copy of channel settings.
 */
#include "ZRVFixture.h"

#include "FloatFormat.h"
#include "QtTestPrinters.h"
#include "RaisedMessage.h"
#include "V730Exception.h"
#include "ZRVSettingsEditor.h"

namespace {

class ZRVSettingsEditorTest : public ZRVFixture
{
protected:
    static QStringList Captions(const TZRVSettingsEditor& editor)
    {
        QStringList captions;
        for (const TZRVRow& row : editor.Rows())
            captions << row.Caption;
        return captions;
    }
    // Makes one character per row, R for a locked one. The first row is the category heading and
    // is skipped, so \"RR----R\" locks the first, second and seventh rows under the heading.
    static QString ReadOnlyLetters(const TZRVSettingsEditor& editor)
    {
        QString letters;
        for (const TZRVRow& row : editor.Rows().mid(1))
            letters += row.ReadOnly ? 'R' : '-';
        return letters;
    }
    static QString Value(const TZRVSettingsEditor& editor, const QString& caption)
    {
        const int row = ZRVRowIndex(editor.Rows(), caption);
        // The marker keeps a missing row distinct from a row whose value is empty, which some
        // tests expect.
        return row >= 0 ? editor.Rows().at(row).Value : "<no row>";
    }
    // The assertion returns only from this helper, so a refused value marks the test as failed but
    // the caller runs on.
    static void Set(TZRVSettingsEditor& editor, const QString& caption, const QString& text)
    {
        ASSERT_TRUE(editor.SetValue(ZRVRowIndex(editor.Rows(), caption), text)) << caption.toStdString();
    }

    // Fixes the comma that the expected texts use, as in \"500,5\", whatever separator the program
    // would otherwise show.
    TScopedGlobal<QChar> separator{DisplayDecimalSeparator, u','};
};

} // namespace

TEST_F(ZRVSettingsEditorTest, EachKindHasItsRowsAndDeviceModeLocksTheChannelsOwnOnes)
{
    const struct
    {
        int kind;
        // An index of 0 or more asks for device mode, where the rows come from that channel but
        // belong to a device; -1 edits the record itself.
        int channel;
        QStringList captions;
        const char* readOnly;
    } rows[] = {
        {ZRVKind::TcpServer, -1, {"Канал", "Состояние", "Группа", "Порт", "Размер пакета", "Таймаут", "Комментарий"},
         "-------"},
        {ZRVKind::TcpServer, 0, {"Канал", "Состояние", "Группа", "Порт", "Размер пакета", "Таймаут", "Комментарий"},
         "RR----R"},
        {ZRVKind::TcpClient, -1,
         {"Канал", "Порт", "IP", "Состояние", "Группа", "Размер пакета", "Таймаут", "Комментарий"}, "--------"},
        {ZRVKind::TcpClient, 1,
         {"Канал", "Порт", "IP", "Состояние", "Группа", "Размер пакета", "Таймаут", "Комментарий"}, "R--R---R"},
        {ZRVKind::SerialPort, 2,
         {"Канал", "Последовательный порт", "Состояние", "Группа", "Размер пакета", "Таймаут", "Комментарий",
          "Скорость", "Контроль четности", "Управление потоком", "Бит данных", "Стоп бит"},
         "RRR---R-----"},
        {ZRVKind::MeterDevice, -1,
         {"Устройство", "Состояние", "Сетевой номер", "Логин", "Пароль", "Постоянная счетчика",
          "Коэффициент трансформации по току", "Коэффициент трансформации по напряж.", "Коэффициент счетчика",
          "Комментарий"},
         "R---------"},
        {0x21000A, -1, {}, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(QString::number(row.kind, 16).toStdString() + " " + std::to_string(row.channel));
        // The meter and the kind without rows describe devices, so they use the devices folder
        // even though their channel is -1.
        const bool channelKind = row.kind != ZRVKind::MeterDevice && row.kind != 0x21000A;
        const int folder = channelKind && row.channel < 0 ? kFolderLinks : kFolderDevices;
        // The TCP client is the second channel of the fixture, hence index 1. The TCP server is
        // the first channel, and the other cases open the first device.
        const int record = channelKind && row.channel < 0 ? row.kind == ZRVKind::TcpClient ? 1 : 0 : 0;
        TZRVSettingsEditor editor({folder, row.kind, record, false, row.channel});
        EXPECT_EQ(editor.Caption(), channelKind ? "Настройки каналов связи" : "Настройки устройств");
        // The heading is left out here; for the kind without a layout the heading is all there is,
        // so the remaining list is empty.
        EXPECT_EQ(Captions(editor).mid(1), row.captions);
        EXPECT_EQ(ReadOnlyLetters(editor), row.readOnly);
        EXPECT_EQ(editor.Rows().first().Kind, TZRVRowKind::Category);
    }
}

TEST_F(ZRVSettingsEditorTest, ChannelRowsShowTheRecordAndItsPickLists)
{
    // Stands for a speed outside the pick list. The row has to show it as it is, without falling
    // back to a listed one.
    Links[2].Speed = "250000";
    TZRVSettingsEditor serial({kFolderLinks, ZRVKind::SerialPort, 2, false, -1});
    EXPECT_EQ(serial.Rows().first().Caption, "НАСТРОЙКИ \"Счётчики\"");
    const QList<std::pair<QString, QString>> values {
        {"Канал", "Последовательный порт"}, {"Последовательный порт", "ttyS1"}, {"Состояние", "Enabled"},
        {"Группа", "3"}, {"Размер пакета", "512"}, {"Таймаут", "1000"}, {"Комментарий", "Счётчики"},
        {"Скорость", "250000"}, {"Контроль четности", "even"}, {"Управление потоком", "none"},
        {"Бит данных", "8"}, {"Стоп бит", "1"},
    };
    for (const auto& [caption, value] : values)
        EXPECT_EQ(Value(serial, caption), value) << caption.toStdString();
    const TZRVRow& speed = serial.Rows().at(ZRVRowIndex(serial.Rows(), "Скорость"));
    EXPECT_EQ(speed.Kind, TZRVRowKind::Pick);
    EXPECT_EQ(speed.Items.size(), 10);
    EXPECT_EQ(serial.Rows().at(ZRVRowIndex(serial.Rows(), "Канал")).Items,
              (QStringList {"TCP сервер", "TCP клиент", "Последовательный порт"}));
    EXPECT_EQ(serial.Rows().at(ZRVRowIndex(serial.Rows(), "Последовательный порт")).Items,
              (QStringList {"ttyS0", "ttyS1", "ttyS2"}));

    // A value outside its list is kept unless another one is picked.
    const QList<TLink> before = Links;
    // Nothing was changed, so storing has to give back the same records, including the unlisted
    // speed.
    serial.Store();
    EXPECT_EQ(Links, before);
    Set(serial, "Скорость", "38400");
    Set(serial, "Последовательный порт", "ttyS2");
    serial.Store();
    EXPECT_EQ(Links[2].Speed, "38400");
    // The picked caption ttyS2 is turned back into its hardware number, 2.
    EXPECT_EQ(Links[2].HW, 2);
}

TEST_F(ZRVSettingsEditorTest, StoringTakesTheRowsOfTheChosenType)
{
    TZRVSettingsEditor client({kFolderLinks, ZRVKind::TcpClient, 1, false, -1});
    // The spaces around the number are accepted, and 502 is stored.
    Set(client, "Порт", " 502 ");
    Set(client, "IP", "192.168.1.5");
    Set(client, "Состояние", "Disabled");
    Set(client, "Комментарий", "Новый");
    client.Store();
    EXPECT_EQ(Links[1].Port, 502);
    EXPECT_EQ(Links[1].IP, "192.168.1.5");
    EXPECT_EQ(Links[1].State, "Disabled");
    EXPECT_EQ(Links[1].Description, "Новый");
    EXPECT_EQ(Links[1].Type, 2);
    EXPECT_TRUE(client.Stored());

    // Another type: its layout with the defaults, stored with the new type.
    TZRVSettingsEditor server({kFolderLinks, ZRVKind::TcpServer, 0, false, -1});
    // Picking another type rebuilds the rows inside the same editor, so row indexes found earlier
    // no longer hold; the helpers look them up again by caption.
    Set(server, "Канал", "Последовательный порт");
    EXPECT_EQ(server.Kind(), ZRVKind::SerialPort);
    // The heading plus the twelve rows of a serial port.
    EXPECT_EQ(Captions(server).size(), 13);
    EXPECT_EQ(server.Rows().first().Caption, "НАСТРОЙКИ \"Сервер\"");
    EXPECT_EQ(Value(server, "Последовательный порт"), "ttyS0");
    // The layout's default, not the record's 512. The group is likewise 0 where the channel had 1,
    // and the comment is empty where it had a text.
    EXPECT_EQ(Value(server, "Размер пакета"), "1024");
    EXPECT_EQ(Value(server, "Таймаут"), "1000");
    EXPECT_EQ(Value(server, "Группа"), "0");
    EXPECT_EQ(Value(server, "Комментарий"), "");
    EXPECT_THROW(server.Store(), EConvertError) << "an empty data bits row is no number";
    // The failed Store leaves the editor usable: once the missing number is filled in, the same
    // object stores.
    Set(server, "Бит данных", "7");
    Set(server, "Скорость", "1200");
    server.Store();
    EXPECT_EQ(Links[0].Type, 3);
    EXPECT_EQ(Links[0].DataBits, 7);
    EXPECT_EQ(Links[0].Speed, "1200");
    EXPECT_EQ(Links[0].HW, 0);
    // The emptied comment replaces the old description, since the defaults are stored like values
    // typed by the user.
    EXPECT_EQ(Links[0].Description, "");

    TZRVSettingsEditor back({kFolderLinks, ZRVKind::SerialPort, 0, false, -1});
    Set(back, "Канал", "TCP клиент");
    // A default again: the channel's own port was 2401, but switching the type does not bring it
    // back.
    EXPECT_EQ(Value(back, "Порт"), "1234");
    EXPECT_FALSE(back.SetValue(0, "x")) << "the category row";
}

TEST_F(ZRVSettingsEditorTest, ABadNumberNamesItsRowAndStoresNothing)
{
    const QList<TLink> before = Links;
    TZRVSettingsEditor server({kFolderLinks, ZRVKind::TcpServer, 0, false, -1});
    Set(server, "Комментарий", "Изменено");
    // A valid group that sits above the port row. If Store wrote each row as it converted it, this
    // 5 would already be in the record when the port fails.
    Set(server, "Группа", "5");
    Set(server, "Порт", "12a");
    EXPECT_EQ(RaisedMessage([&] { server.Store(); }),
              "Неверное значение \"12a\" в строке \"Порт\": ожидается целое число.");
    EXPECT_EQ(Links, before);
    EXPECT_FALSE(server.Stored());

    TZRVSettingsEditor meter({kFolderDevices, ZRVKind::MeterDevice, 0, false, -1});
    // A coefficient may be a fraction, so its message asks for a number, while the port's message
    // asks for a whole number.
    Set(meter, "Коэффициент счетчика", "0,5x");
    EXPECT_EQ(RaisedMessage([&] { meter.Store(); }),
              "Неверное значение \"0,5x\" в строке \"Коэффициент счетчика\": ожидается число.");
}

TEST_F(ZRVSettingsEditorTest, CancelRemovesOnlyTheNewChannelItWasOpenedFor)
{
    Links.append(ZRVChannel(4, "4", 1, ""));
    const QList<TLink> withNew = Links;
    TZRVSettingsEditor existing({kFolderLinks, ZRVKind::TcpServer, 0, false, -1});
    // The request does not mark the channel as new, so cancelling has nothing to take away.
    EXPECT_FALSE(existing.Cancel());
    EXPECT_EQ(Links, withNew);

    TZRVSettingsEditor stored({kFolderLinks, ZRVKind::TcpServer, 3, true, -1});
    stored.Store();
    EXPECT_FALSE(stored.Cancel()) << "after OK the channel stays";
    EXPECT_EQ(Links.size(), 4);

    TZRVSettingsEditor fresh({kFolderLinks, ZRVKind::TcpServer, 3, true, -1});
    // The table moved meanwhile: the new channel is found by its id.
    Links.move(3, 0);
    EXPECT_TRUE(fresh.Cancel());
    // The channel is already gone, so a second Cancel reports that nothing was removed.
    EXPECT_FALSE(fresh.Cancel());
    ASSERT_EQ(Links.size(), 3);
    for (int i = 0; i < Links.size(); ++i)
        EXPECT_EQ(Links[i].Number, i + 1);
    EXPECT_EQ(Links[0].Name, "eth0");
}

TEST_F(ZRVSettingsEditorTest, ARecordGoneMeanwhileIsAnErrorNotAnotherRecordsChange)
{
    TZRVSettingsEditor client({kFolderLinks, ZRVKind::TcpClient, 1, false, -1});
    // The serial channel com1 slides into index 1, so a Store that trusted the index would
    // overwrite it with the client's settings.
    Links.removeAt(1);
    const QList<TLink> before = Links;
    EXPECT_EQ(RaisedMessage([&] { client.Store(); }), "Запись \"eth1\" удалена из таблицы, изменения не сохранены.");
    EXPECT_EQ(Links, before);
    // The message counts from one, so index 5 is reported as record 6.
    EXPECT_EQ(RaisedMessage([] { TZRVSettingsEditor({kFolderLinks, ZRVKind::TcpClient, 5, false, -1}); }),
              "Запись номер 6 не найдена в таблице.");
    // The device exists but channel index 7 does not, as there are three channels; the constructor
    // raises here too.
    EXPECT_THROW(TZRVSettingsEditor({kFolderDevices, ZRVKind::SerialPort, 0, false, 7}), EVX730Excetion);
}

TEST_F(ZRVSettingsEditorTest, DeviceModeStoresTheDevicesOwnChannelAndLeavesTheChannel)
{
    const QList<TLink> channels = Links;
    // The first channel is a channel of device mode too.
    TZRVSettingsEditor own({kFolderDevices, ZRVKind::TcpServer, 1, false, 0});
    EXPECT_TRUE(own.DeviceMode());
    // The device has no settings of its own yet, so the row starts from the channel's port, 2400 +
    // 1.
    EXPECT_EQ(Value(own, "Порт"), "2401");
    // The type and the comment belong to the channel and are locked here, so SetValue refuses
    // both.
    EXPECT_FALSE(own.SetValue(ZRVRowIndex(own.Rows(), "Канал"), "TCP клиент"));
    EXPECT_FALSE(own.SetValue(ZRVRowIndex(own.Rows(), "Комментарий"), "x"));
    Set(own, "Порт", "4001");
    Set(own, "Таймаут", "250");
    own.Store();
    EXPECT_EQ(Links, channels);
    const TCounter& meter = Devices[1].Counter;
    EXPECT_TRUE(meter.HasOwnPortDriver);
    // Storing also ties the meter to the channel it was set up for, replacing the link
    // \"nowhere\".
    EXPECT_EQ(meter.Link, "eth0");
    EXPECT_EQ(meter.PortDriver.Port, 4001);
    EXPECT_EQ(meter.PortDriver.Timeout, 250);
    // The group was not edited; it is carried over from the channel, so the device's copy is
    // complete.
    EXPECT_EQ(meter.PortDriver.Group, 1);

    TZRVSettingsEditor serial({kFolderDevices, ZRVKind::SerialPort, 0, false, 2});
    Set(serial, "Контроль четности", "odd");
    serial.Store();
    EXPECT_EQ(Devices[0].Counter.PortDriver.Parity, "odd");
    EXPECT_EQ(Devices[0].Counter.PortDriver.Speed, "19200");
    EXPECT_EQ(Links, channels);
}

TEST_F(ZRVSettingsEditorTest, AMeterShowsItsTypeAndCoefficientsAndTakesEitherDecimalPoint)
{
    TZRVSettingsEditor meter({kFolderDevices, ZRVKind::MeterDevice, 0, false, -1});
    EXPECT_EQ(meter.Rows().first().Caption, "НАСТРОЙКИ \"Ввод 1\"");
    EXPECT_EQ(Value(meter, "Устройство"), "Счётчик");
    EXPECT_EQ(Value(meter, "Сетевой номер"), "17");
    EXPECT_EQ(Value(meter, "Постоянная счетчика"), "500,5");
    EXPECT_EQ(Value(meter, "Коэффициент счетчика"), "0,5");
    const int password = ZRVRowIndex(meter.Rows(), "Пароль");
    EXPECT_EQ(meter.Rows().at(password).Kind, TZRVRowKind::Password);
    EXPECT_EQ(meter.Rows().at(password).Value, "3141");
    Set(meter, "Постоянная счетчика", "2,5");
    // The dot is accepted although the display separator is a comma, and both forms store the
    // exact fraction.
    Set(meter, "Коэффициент трансформации по току", "3.25");
    Set(meter, "Пароль", "9999");
    Set(meter, "Сетевой номер", "42");
    meter.Store();
    EXPECT_EQ(Devices[0].Counter.A, 2.5);
    EXPECT_EQ(Devices[0].Counter.Ktt, 3.25);
    EXPECT_EQ(Devices[0].Counter.Password, "9999");
    EXPECT_EQ(Devices[0].Counter.LinkNumber, 42);
    EXPECT_EQ(Devices[0].Type, 3) << "the type is not changed";

    // The fixture's device types are 1 and 3, so type 6 has no caption and the row shows a warning
    // in its place.
    Devices[1].Type = 6;
    TZRVSettingsEditor unknown({kFolderDevices, ZRVKind::MeterDevice, 1, false, -1});
    EXPECT_EQ(Value(unknown, "Устройство"), "Внимание!!! Не найден тип устройства!");
}
