/*
 * Checks TConverterEditor, which shows one Exports record and its two channels from Links as rows
 * of a grid. The constructor builds the rows, SetValue changes one and at once stores the whole
 * set into Links, Refresh reads the configuration again and rebuilds them, and Write stores and
 * then sends to the controller. The tests change Links, Exports and the fake controller directly,
 * then look at the rows, the records or the error raised.
 */
#include "ZRVFixture.h"

#include "ConverterEditor.h"
#include "QtTestPrinters.h"
#include "RaisedMessage.h"
#include "V730Exception.h"

namespace {

using ConverterEditorTest = ZRVFixture;

// The fixed rows of the grid.
constexpr int kFirstType = 1;
constexpr int kFirstTimeout = 2;
constexpr int kFirstPort = 3;
constexpr int kFirstIP = 4;
// Rows 0 and 5 are the headings of the two interfaces, so the second one's own rows start at 6.
// These indexes must follow the row order listed in TheRowsShowBothInterfaces.
constexpr int kSecondType = 6;
constexpr int kSecondSpeed = 8;
constexpr int kSecondDataBits = 11;

// Joins each row into "caption=value", so one comparison covers order, captions and values. A
// heading has no value and ends in "=".
QStringList Cells(const TZRVRows& rows)
{
    QStringList cells;
    for (const TZRVRow& row : rows)
        cells << row.Caption + "=" + row.Value;
    return cells;
}

} // namespace

TEST_F(ConverterEditorTest, OnlyACentreLinkOfTypeThreeIsAConverter)
{
    const struct
    {
        int number;
        bool converter;
    } rows[] = {{0, false}, {-1, false}, {1, false}, {2, true}, {3, false}};
    for (const auto& row : rows)
        EXPECT_EQ(TConverterEditor::IsConverter(row.number), row.converter) << row.number;
}

TEST_F(ConverterEditorTest, TheRowsShowBothInterfaces)
{
    TConverterEditor converter(2);
    EXPECT_EQ(converter.Caption(), "Преобразователь");
    EXPECT_EQ(Cells(converter.Rows()),
              (QStringList {"Первый интерфейс=", "Тип=TCP/IP сервер", "Таймаут пакета, мс=1000", "Порт=2401",
                            "IP=10.0.0.1", "Второй интерфейс=", "Тип=COM-порт", "Таймаут пакета, мс=1000",
                            "Скорость=19200", "Контроль четности=even", "Управление потоком=none", "Бит данных=8",
                            "Стоп бит=1"}));
    EXPECT_TRUE(converter.Rows().at(kFirstIP).ReadOnly) << "a server has no address to call";
    EXPECT_EQ(converter.Rows().at(kSecondType).Items, QStringList {"COM-порт"});
    EXPECT_EQ(converter.Rows().at(0).Kind, TZRVRowKind::Category);
    EXPECT_EQ(converter.Rows().at(5).Kind, TZRVRowKind::Category);
}

TEST_F(ConverterEditorTest, EveryEditIsStoredAtOnce)
{
    TConverterEditor converter(2);
    // Editing a read-only row is refused by returning false, without an exception.
    EXPECT_FALSE(converter.SetValue(kFirstIP, "10.1.1.1")) << "read-only for a server";
    EXPECT_TRUE(converter.SetValue(kFirstType, "TCP/IP клиент"));
    // The client type is stored as 2, and the address row can be edited from then on.
    EXPECT_EQ(Links[0].Type, 2);
    EXPECT_FALSE(converter.Rows().at(kFirstIP).ReadOnly);
    EXPECT_TRUE(converter.SetValue(kFirstIP, "10.1.1.1"));
    EXPECT_TRUE(converter.SetValue(kSecondSpeed, "57600"));
    EXPECT_TRUE(converter.SetValue(kSecondDataBits, "7"));
    EXPECT_EQ(Links[0].IP, "10.1.1.1");
    EXPECT_EQ(Links[2].Speed, "57600");
    EXPECT_EQ(Links[2].DataBits, 7);
    EXPECT_EQ(Links[2].Type, 3) << "the second interface's type is not stored";
    EXPECT_TRUE(converter.Modified());

    // A copy of the records to compare with, since a failed store must leave each one unchanged.
    const QList<TLink> before = Links;
    EXPECT_EQ(RaisedMessage([&] { converter.SetValue(kFirstPort, "12a"); }),
              "Неверное значение \"12a\" в строке \"Порт\": ожидается целое число.");
    EXPECT_EQ(Links, before) << "nothing stored";
    EXPECT_EQ(converter.Rows().at(kFirstPort).Value, "12a") << "the row keeps what was typed";
    // A store checks the rows together, so the "12a" left in the port row stops this valid timeout
    // too. The row still keeps 100, and correcting the port then stores both values.
    EXPECT_THROW(converter.SetValue(kFirstTimeout, "100"), EConvertError) << "the bad row still stops it";
    converter.SetValue(kFirstPort, "4000");
    EXPECT_EQ(Links[0].Timeout, 100);
    EXPECT_EQ(Links[0].Port, 4000);
}

TEST_F(ConverterEditorTest, AFirstChannelOfAnotherTypeKeepsItsType)
{
    // Type 3 is not offered for the first interface, so its row is empty. Storing another row must
    // not write that empty choice over the type.
    Links[0].Type = 3;
    TConverterEditor converter(2);
    EXPECT_EQ(converter.Rows().at(kFirstType).Value, "");
    converter.SetValue(kFirstPort, "2500");
    EXPECT_EQ(Links[0].Type, 3);
    EXPECT_EQ(Links[0].Port, 2500);
}

TEST_F(ConverterEditorTest, ChannelsOutsideTheArrayAreAnErrorAtOpeningAndAtEachStore)
{
    Exports[1].Link2 = 4;
    EXPECT_EQ(RaisedMessage([] { TConverterEditor converter(2); }),
              "Канал номер 4 конвертера интерфейсов \"Преобразователь\" не найден.");
    Exports[1].Link2 = 3;
    TConverterEditor converter(2);
    // Channel 3 disappears after the editor was opened, so the store has to look its channels up
    // again. The comparison below shows that the first channel is not written either when the
    // second is gone.
    Links.removeLast();
    const QList<TLink> before = Links;
    EXPECT_THROW(converter.SetValue(kSecondSpeed, "1200"), EVX730Excetion);
    EXPECT_EQ(Links, before);
    Exports.clear();
    EXPECT_EQ(RaisedMessage([&] { converter.Store(); }), "Конвертер интерфейсов номер 2 не найден.");
}

TEST_F(ConverterEditorTest, TwoConvertersOfOneChannelEditTheSameRecord)
{
    TExport other = Exports[1];
    other.Number = 3;
    other.Name = "conv2";
    Exports.append(other);
    TConverterEditor first(2);
    TConverterEditor second(3);
    first.SetValue(kFirstPort, "1111");
    // This store writes the second editor's whole set of rows, including the port 2401 it read
    // when opened, and so undoes the 1111 stored just before.
    second.SetValue(kFirstTimeout, "77");
    EXPECT_EQ(Links[0].Timeout, 77);
    EXPECT_EQ(Links[0].Port, 2401) << "the second's rows were built before the first stored; the last store wins";
}

TEST_F(ConverterEditorTest, RefreshRebuildsAndWriteStoresFirst)
{
    TConverterEditor converter(2);
    // Changes what the next read delivers, not Links, so the new port shows only after Refresh.
    protocol.Stored.Links[0].Port = 9000;
    EXPECT_EQ(converter.Refresh(), TConverterEditor::TReadResult::Filled);
    EXPECT_EQ(converter.Rows().at(kFirstPort).Value, "9000");
    controller.RefuseNext(FakeController::Op::ReadConfiguration);
    EXPECT_EQ(converter.Refresh(), TConverterEditor::TReadResult::Failed);

    // Runs in the middle of the outer read: a Refresh called there is ignored, and the outer one
    // still completes.
    protocol.DuringRead = [&] { EXPECT_EQ(converter.Refresh(), TConverterEditor::TReadResult::Ignored); };
    EXPECT_EQ(converter.Refresh(), TConverterEditor::TReadResult::Filled);
    protocol.DuringRead = {};

    converter.SetValue(kFirstTimeout, "300");
    controller.RefuseNext(FakeController::Op::WriteConfiguration);
    EXPECT_EQ(RaisedMessage([&] { converter.Write(); }), "Не удалось записать изменения");
    // A refused write must not leave the editor busy, or the second try below could not go
    // through.
    EXPECT_FALSE(converter.Busy());
    EXPECT_TRUE(converter.Write());
    EXPECT_EQ(protocol.Stored.Links[0].Timeout, 300);
    EXPECT_FALSE(converter.Modified());
}
