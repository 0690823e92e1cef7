/*
 * Tests of the current-data view without its window. The first group checks plain functions:
 * decoding IEC elements, reading the address map, and making the texts of traces, command files
 * and notices. The second drives a presenter with a real tree and archive model over the fixture's
 * files. The third adds an IEC 104 slave on loopback, so values, commands and disconnects travel
 * through a real connection; since the answers arrive through the event loop, those tests wait for
 * a condition before they compare.
 */
#include "DataViewFixture.h"

#include "ArchViewData.h"
#include "DataViewIec.h"
#include "DataViewPresenter.h"
#include "HexBytes.h"
#include "IEC104Master.h"
#include "Iec104Slave.h"
#include "Iec104SlaveElements.h"
#include "TagTreeModel.h"
#include "V730Exception.h"
#include "WQTagInfoList.h"

#include <QAbstractItemModelTester>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

#include <set>

using namespace Iec104Elements;

namespace {

// Milliseconds, and an upper limit only: the waits end as soon as their condition holds, so a
// generous value costs time just when a test fails.
constexpr int kWait = 5000;

class DataViewPresenterTest : public DataViewFixture
{
protected:
    // The name must be in the tags.ini the presenter was started with. The record is there even
    // for signals that have no row.
    TWQTagInfo& Record(const QString& name)
    {
        TWQTagInfo* record = presenter.Tags().FindByName(name);
        EXPECT_NE(record, nullptr) << name.toStdString();
        return *record;
    }
    QString Value(const QString& name) { return presenter.Cell(Record(name), presenter.colValue); }
    // Works for a shown row only, because the style is asked of the tree node; a filtered or
    // hidden signal has none.
    TTagCellStyle Style(const QString& name, int column)
    {
        TWQTagInfo& record = Record(name);
        EXPECT_NE(record.Node, nullptr);
        return tree.CellStyle(*record.Node, column);
    }

    // The presenter is given the tree and the archive, so it is declared last: it is built after
    // them and destroyed before them.
    TTagTreeModel tree{true, false, false};
    TArchViewData archive{env.Root};
    TDataViewPresenter presenter{env.Root, tree, archive};
};

// With the served export of a slave on loopback chosen.
class DataViewIecTest : public DataViewPresenterTest
{
protected:
    const TScopedGlobal<bool> extended{ExclusiveMode, true};

    // 103 is the address and 31 the type, a double point with a full time stamp. The default
    // station thus gives the double point a time, which the derived fixture below replaces with
    // type 3, the same value without one.
    DataViewIecTest() : DataViewIecTest({103, 31, Diq(2) + Cp56(QDate(2026, 12, 16), QTime(11, 30))}) {}
    // The double point (address 103) as the station keeps it.
    explicit DataViewIecTest(const TIec104SlavePoint& doublePoint) : slave(kStation)
    {
        // The slave is already listening when the body runs, so its port can be written into the
        // link's file. This has to precede Start. The points take the addresses that SetSlavePort
        // maps, and 0x80 marks the float as invalid, to be shown as IV.
        env.Controller.AccessInterface = 2;
        SetSlavePort(slave.Port());
        slave.AddPoint({100, 1, Siq(true)});
        slave.AddPoint({101, 1, Siq(false)});
        slave.AddPoint({102, 13, ShortFloat(2.5f, 0x80)});
        slave.AddPoint(doublePoint);
    }

    // Chooses export 1 and returns once the double point has its value, which proves the
    // connection and at least part of the interrogation. Rows other than this one may still be
    // empty, so tests that need them wait again. A failed ASSERT leaves this helper, not the test
    // that called it.
    void Connect()
    {
        ASSERT_TRUE(presenter.Start());
        ASSERT_EQ(presenter.Protocols().size(), 2u);
        presenter.ChooseProtocol(QStringLiteral("1"));
        ASSERT_NE(presenter.Master(), nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Value("dev$3\\z\\DDO") == "[2]"; }, kWait));
    }
    // Application data as spaced hex bytes in the order of arrival, without the frame headers, so
    // that a test can compare commands byte by byte.
    std::vector<std::string> SlaveAsdus() const
    {
        std::vector<std::string> out;
        for (const QByteArray& asdu : slave.ReceivedAsdus())
            out.push_back(HexText(asdu));
        return out;
    }
    // The count is the total since the test began, so boxes shown earlier are included.
    bool WaitForBoxes(int count)
    {
        return QTest::qWaitFor([&] { return env.Boxes.Boxes().size() >= count; }, kWait);
    }

    // A member of the derived class, so it is built after the presenter and goes before it.
    TIec104Slave slave;
};

// A station that keeps its double point without time, as most answer an
// interrogation.
class DataViewIecStandardStationTest : public DataViewIecTest
{
protected:
    DataViewIecStandardStationTest() : DataViewIecTest({103, 3, Diq(2)}) {}
};

} // namespace

TEST(DataViewIec, ElementsDecodeByKindAndStaleOnesAreRefused)
{
    // Two times on either side of the age check: an element stamped in 1999 is refused, one from
    // 2026 is taken.
    const TDateTime fresh = *TDateTime::FromDateTime(QDate(2026, 12, 16), QTime(11, 0));
    const TDateTime old = *TDateTime::FromDateTime(QDate(1999, 5, 1), QTime(11, 0));
    struct TCase
    {
        const char* name;
        TIECDataItem item;
        bool accepted;
        double value;
        double time;
        const char* quality;
    };
    const auto item = [](quint8 kind, TDateTime time) {
        TIECDataItem i;
        i.Kind = kind;
        i.Time = time;
        return i;
    };
    // The flags are given in one order and expected in another: the text has a fixed order of its
    // own, with a space after each mark.
    TIECDataItem single = item(IECDataKind::Single, {});
    single.Value = true;
    single.Quality = TIECQualityFlag::Invalid | TIECQualityFlag::Overflow;
    TIECDataItem dbl = item(IECDataKind::DoubleCP56, fresh);
    dbl.DoublePoint = 2;
    // A time left in an item of a kind without one is not looked at.
    TIECDataItem dblUntimed = item(IECDataKind::Double, old);
    dblUntimed.DoublePoint = 1;
    dblUntimed.Quality = TIECQualityFlag::Blocked;
    TIECDataItem floatOld = item(IECDataKind::FloatCP56, old);
    floatOld.FloatValue = 3;
    TIECDataItem floatTimed = item(IECDataKind::FloatCP24, fresh);
    floatTimed.FloatValue = -1.5f;
    floatTimed.Quality = TIECQualityFlag::Blocked | TIECQualityFlag::Substituted | TIECQualityFlag::NotTopical;
    // A counter has its own set of flags. Carry is shown as OV, the mark that overflow has for
    // other kinds, and Adjusted as ADJ.
    TIECDataItem counter = item(IECDataKind::CounterCP56, fresh);
    counter.Counter = -7;
    counter.CounterFlags = TIECCounterFlag::Adjusted | TIECCounterFlag::Invalid | TIECCounterFlag::Carry;
    TIECDataItem singleOld = item(IECDataKind::SingleCP56, old);
    // An element without time is accepted with a time of 0. Scaled, normalized and private kinds
    // are refused whatever their time is, even a fresh one.
    const std::vector<TCase> table{
        {"single without time", single, true, 1, 0, "OV IV "},
        {"double with time", dbl, true, 2, fresh.Value(), "ОК"},
        {"double without time", dblUntimed, true, 1, 0, "BL "},
        {"float in 1999", floatOld, false, 0, 0, ""},
        {"single in 1999", singleOld, false, 0, 0, ""},
        {"float with CP24", floatTimed, true, -1.5, fresh.Value(), "BL SB NT "},
        {"counter", counter, true, -7, fresh.Value(), "OV ADJ IV "},
        {"counter without time", item(IECDataKind::Counter, {}), true, 0, 0, "ОК"},
        {"scaled", item(IECDataKind::Scaled, {}), false, 0, 0, ""},
        {"normalized", item(IECDataKind::NormalizedCP56, fresh), false, 0, 0, ""},
        {"private", item(IECDataKind::Private, {}), false, 0, 0, ""},
    };
    for (const TCase& c : table) {
        TIecReading reading;
        // A marker text, to prove that a refused element leaves the caller's reading as it was; a
        // half-filled reading would reach the row.
        reading.Quality = "untouched";
        ASSERT_EQ(DecodeIecElement(c.item, reading), c.accepted) << c.name;
        if (!c.accepted) {
            EXPECT_EQ(reading.Quality, "untouched") << c.name;
            continue;
        }
        EXPECT_EQ(reading.Value, c.value) << c.name;
        EXPECT_EQ(reading.Time.Value(), c.time) << c.name;
        EXPECT_EQ(reading.Quality, QString::fromUtf8(c.quality)) << c.name;
    }
}

TEST(DataViewIec, MapAddresses)
{
    // The map runs from address to signal number, with both sections joined by the number. Address
    // 0 is valid, so signal 3 stays, and 0x69 is read as hex 105 for signal 9. Dropped are -1, the
    // text x, and signal 5, which has an address but no tag.
    const std::map<int, qint32> expected{{0, 3}, {100, 1}, {105, 9}};
    EXPECT_EQ(IecMapAddresses("[Address]\r\n1=100\r\n2=-1\r\n3=0\r\n4=x\r\n5=7\r\n9=0x69\r\n"
                              "[Tags]\r\n1=dev$3\\a\\AI\r\n2=b\r\n3=c\r\n4=d\r\nz=e\r\n9=f\r\n"),
              expected);
    EXPECT_TRUE(IecMapAddresses("").empty());
    EXPECT_TRUE(IecMapAddresses("[Tags]\r\n1=a\r\n").empty());
}

TEST(DataViewIec, PacketTraceTexts)
{
    const auto apci = [](TIEC104FrameFormat format, TIEC104UFunction function, bool confirmation) {
        TIEC104APCIInfo info;
        info.Format = format;
        info.SendSequence = 5;
        info.ReceiveSequence = 9;
        info.Function = function;
        info.Confirmation = confirmation;
        return info;
    };
    using F = TIEC104FrameFormat;
    using U = TIEC104UFunction;
    // The second argument is the direction: 0 for received, 1 for sent.
    EXPECT_EQ(IecPacketTraceText(apci(F::I, U::TestFrame, false), 0), "IEC-RX:  пакет-I, счетчик iec: RX=9, TX=5 ");
    EXPECT_EQ(IecPacketTraceText(apci(F::S, U::TestFrame, false), 1), "IEC-TX:  пакет-S, счетчик iec: RX=9");
    EXPECT_EQ(IecPacketTraceText(apci(F::U, U::StartDataTransfer, false), 1),
              "IEC-TX:  пакет-U, начало передачи, активация");
    EXPECT_EQ(IecPacketTraceText(apci(F::U, U::StopDataTransfer, true), 0),
              "IEC-RX:  пакет-U, останов передачи, подтверждение активации");
    EXPECT_EQ(IecPacketTraceText(apci(F::U, U::TestFrame, true), 0), "IEC-RX:  пакет-U, тест канала, подтверждение активации");
    EXPECT_EQ(IecPacketTraceText(apci(F::Invalid, U::TestFrame, false), 0), "IEC-RX:  неверный пакет");
}

TEST(DataViewIec, CommandFilesAndValues)
{
    // Both kinds of slash become dashes, so the name cannot lead into another folder. Names with a
    // line break or a zero character give no file: the name is also written into the command file,
    // where a break would start a line of its own, such as a second value0.
    EXPECT_EQ(TagNameToFileName("dev$3\\x/y\\DO"), QString("/tmp/file_tag/dev$3-x-y-DO.ini"));
    EXPECT_EQ(TagNameToFileName("dev$3\\x\r\nvalue0=1\\DO"), std::nullopt);
    EXPECT_EQ(TagNameToFileName(QString("dev$3\\x") + QChar(0) + "\\DO"), std::nullopt);
    // The last part of the name is replaced by CMD, the signal that takes the command. A name
    // without a backslash leaves an empty front, hence the lone backslash in the second case.
    EXPECT_EQ(CommandFileText("dev$3\\slot$1\\x\\DO", "101"),
              "[cmd]\r\ntagname=dev$3\\slot$1\\x\\CMD\r\nvalue0=101\r\nvalue1=98\r\n;END\r\n");
    EXPECT_EQ(CommandFileText("DO", "100"), "[cmd]\r\ntagname=\\CMD\r\nvalue0=100\r\nvalue1=98\r\n;END\r\n");

    // A decimal comma becomes a point and outer spaces go; otherwise the user's spelling is kept,
    // so 1e3 is not rewritten as 1000. Refused are empty texts, words, line breaks, a second
    // comma, infinity, hex and 1e999, which no double can hold.
    const std::vector<std::pair<QString, std::optional<QString>>> values{
        {"12,5", "12.5"}, {" -3 ", "-3"}, {"1e3", "1e3"}, {".5", ".5"}, {"0", "0"},
        {"", std::nullopt}, {"abc", std::nullopt}, {"1\r\nvalue1=0", std::nullopt}, {"1,2,3", std::nullopt},
        {"inf", std::nullopt}, {"1e999", std::nullopt}, {"0x10", std::nullopt},
    };
    for (const auto& [text, expected] : values)
        EXPECT_EQ(AnalogCommandValue(text), expected) << text.toStdString();
}

TEST(DataViewIec, CommandOutcomeTexts)
{
    const QString s = "Счетчик 1.Выход";
    struct TCase
    {
        TTCState state;
        bool enable;
        QString text;
        int flags;
    };
    // An empty text means that no box is shown. For a command that merely enables telecontrol,
    // success is silent and the failures share one text without the signal's name. For an ordinary
    // command success is reported too, with the warning icon.
    const std::vector<TCase> table{
        {TTCState::InProgress, false, "", 0},
        {TTCState::SelectConfirmed, true, "", 0},
        {TTCState::Executed, false, "Состояние сигнала \"Счетчик 1.Выход\" успешно передано.", MB_ICONWARNING},
        {TTCState::SelectFailed, false, "Не удалось передать состояние сигнала \"Счетчик 1.Выход\".", MB_ICONERROR},
        {TTCState::ExecuteFailed, false, "Не удалось передать состояние сигнала \"Счетчик 1.Выход\".", MB_ICONERROR},
        {TTCState::Aborted, false, "", 0},
        {TTCState::Cancelled, false, "Передача состояния сигнала \"Счетчик 1.Выход\"отменена.", MB_ICONERROR},
        {TTCState::NotSent, false, "Не удлоась передать состояние сигнала \"Счетчик 1.Выход\" из-за ошибки связи.",
         MB_ICONERROR},
        {TTCState::Executed, true, "", 0},
        {TTCState::ExecuteFailed, true, "Не удалось разрешить телеуправление.", MB_ICONERROR},
        {TTCState::NotSent, true, "Не удалось разрешить телеуправление.", MB_ICONERROR},
    };
    for (const TCase& c : table) {
        const TIecCommandNotice notice = IecCommandStateNotice(c.state, s, c.enable);
        EXPECT_EQ(notice.Text, c.text) << int(c.state) << c.enable;
        EXPECT_EQ(notice.Flags, c.flags) << int(c.state) << c.enable;
    }
    // Codes 1 to 3 have texts of their own; 9 stands for the rest, which share the unknown error.
    EXPECT_EQ(SendCommandErrorText(1), "Нет соединения");
    EXPECT_EQ(SendCommandErrorText(2), "Переключение уже выполняется.");
    EXPECT_EQ(SendCommandErrorText(3), "Такое ТУ не поддерживается.");
    EXPECT_EQ(SendCommandErrorText(9), "Неизвестная ошибка");
}

TEST_F(DataViewPresenterTest, StartFillsTheRowsFromTheCurrentValuesOnly)
{
    // The tree hides system signals through the view's filter in the
    // extended mode only.
    const TScopedGlobal<bool> extended(ExclusiveMode, true);
    QAbstractItemModelTester tester(&tree, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(presenter.Start());
    // Access is direct here, so no exports are offered and no master is created, although the
    // configuration holds two.
    EXPECT_TRUE(presenter.Protocols().empty());
    EXPECT_FALSE(presenter.ProtocolPanelVisible());
    EXPECT_EQ(presenter.Master(), nullptr);
    EXPECT_EQ(presenter.DevName(), "КП-1 - Контроллер");
    EXPECT_EQ(presenter.UpdateTime(), "16.12.2026 12:00:00");

    // The file's 12.5 is shown with a decimal comma. The time column is taken from S, not from R,
    // which is one second later.
    EXPECT_EQ(Value("dev$3\\f\\AI"), "12,5");
    EXPECT_EQ(presenter.Cell(Record("dev$3\\f\\AI"), presenter.colTime), "16.12.2026 10:00:00");
    EXPECT_EQ(presenter.Cell(Record("dev$3\\f\\AI"), presenter.colCategory), "0");
    EXPECT_EQ(Value("dev$3\\x\\DO"), "1");
    EXPECT_EQ(Value("self\\EnableControl\\DO"), "0");
    // S is 0 in the file, and that gives an empty cell instead of a date from the start of the
    // calendar.
    EXPECT_EQ(presenter.Cell(Record("self\\EnableControl\\DO"), presenter.colTime), "");
    EXPECT_EQ(Value("dev$3\\z\\DDO"), "");
    // System signals have no row and get no value.
    EXPECT_EQ(Record("dev$3\\x\\CMD").Node, nullptr);
    EXPECT_EQ(Value("dev$3\\x\\CMD"), "");
    EXPECT_EQ(env.Controller.CallCount(FakeController::Op::GetArchive), 0);
    EXPECT_TRUE(env.Boxes.Boxes().isEmpty()) << BoxTexts().join("|").toStdString();
}

TEST_F(DataViewPresenterTest, OverTcpIpTheServedExportsAreOfferedAndAFallenOneResetsTheChoice)
{
    env.Controller.AccessInterface = 2;
    ASSERT_TRUE(presenter.Start());
    ASSERT_EQ(presenter.Protocols().size(), 2u);
    // The list opens with the entry for the main protocol alone, Id 0. Export 2 runs over a client
    // link and is left out, so two entries remain.
    EXPECT_EQ(presenter.Protocols()[0].Id, "0");
    EXPECT_EQ(presenter.Protocols()[0].Text, "только основной");
    EXPECT_EQ(presenter.Protocols()[1].Id, "1");
    EXPECT_EQ(presenter.Protocols()[1].Text, "МЭК на сервере");
    EXPECT_TRUE(presenter.ProtocolPanelVisible());
    EXPECT_FALSE(presenter.IecColumnsShown());

    // The chosen export's link becomes a client: the choice falls back.
    // (Export 2 on the client link is never offered.)
    Put("/usr/moravel/cfg/exports/1.ini", "[/exports/cfg/1]\r\nlinkname=/links/cfg/2\r\nDevNum=7\r\n");
    // The configuration is reset after the file is rewritten and before the choice, so that the
    // choice meets the new link. Link 2 is a client, so the presenter returns to Id 0, and as no
    // export is served any more, the list is emptied as well.
    env.Root.Reset();
    presenter.ChooseProtocol("1");
    EXPECT_EQ(presenter.ProtocolId(), "0");
    EXPECT_FALSE(presenter.IecColumnsShown());
    EXPECT_TRUE(presenter.Protocols().empty());
    EXPECT_EQ(presenter.ProtocolLabelColor(), TDataViewPresenter::TLabelColor::Black);
}

TEST_F(DataViewPresenterTest, WithoutIec104ExportsThereIsNoChoice)
{
    env.Controller.AccessInterface = 2;
    // Export 2 alone is left, on a client link. An entry for the main protocol by itself would be
    // no choice, so the list stays empty and the panel hidden.
    Put("/usr/moravel/cfg/exports/list.ini", "[/exports/list/2]\r\ntype=4\r\ndescription=МЭК на клиенте\r\n");
    ASSERT_TRUE(presenter.Start());
    EXPECT_TRUE(presenter.Protocols().empty());
    EXPECT_FALSE(presenter.ProtocolPanelVisible());
    EXPECT_EQ(presenter.Master(), nullptr);
}

TEST_F(DataViewPresenterTest, LoadFailuresAreShownWithTheirContextAndKeepTheValues)
{
    ASSERT_TRUE(presenter.Start());
    // Set after Start, so the first load has filled the rows and the failing one can be seen to
    // leave them. LoadCurrentValues is called directly because Refresh would clear the values
    // first.
    env.Controller.FailNext(FakeController::Op::GetFile, EVX730Excetion("Ошибка связи"));
    EXPECT_FALSE(presenter.LoadCurrentValues(true));
    ASSERT_EQ(env.Boxes.Boxes().size(), 1);
    // Outside the extended mode the box gives the context alone.
    EXPECT_EQ(env.Boxes.Boxes()[0].Text, "Не удалось выполнить загрузку текущих значений.");
    EXPECT_EQ(Value("dev$3\\f\\AI"), "12,5");
}

TEST_F(DataViewPresenterTest, RefreshClearsFirstAndANestedRefreshIsSkipped)
{
    ASSERT_TRUE(presenter.Start());
    Put("/tmp/tags.xml", "<tag N=\"dev$3\\f\\AI\" V=\"7\" S=\"20261216110000\" R=\"20261216110001\"/>\r\n");
    const int reads = env.Controller.CallCount(FakeController::Op::GetFile);
    int nested = 0;
    // The callback runs while the outer Refresh is still at work and starts another. Without the
    // guard this would recurse without end; with it the inner call returns at once, and GetFile is
    // called exactly once more. How often the state changes is not fixed, so the test asks for at
    // least one call.
    presenter.OnStateChanged = [&] {
        ++nested;
        presenter.Refresh();
    };
    presenter.Refresh();
    EXPECT_EQ(env.Controller.CallCount(FakeController::Op::GetFile), reads + 1);
    EXPECT_GE(nested, 1);
    EXPECT_EQ(Value("dev$3\\f\\AI"), "7");
    // The new file no longer holds this signal, so the value 1 from Start must be gone.
    EXPECT_EQ(Value("dev$3\\x\\DO"), "");
    EXPECT_FALSE(presenter.Refreshing());
}

// A refresh stores every value quietly and tells the view once per parent:
// the cell that changed is inside a notice, and there is no notice per cell.
TEST_F(DataViewPresenterTest, ARefreshTellsTheViewOncePerParentNotPerCell)
{
    ASSERT_TRUE(presenter.Start());
    // Both signals change and lie under the same device, so notices per cell would show up as
    // repeated parents below.
    Put("/tmp/tags.xml", "<tag N=\"dev$3\\f\\AI\" V=\"7\" S=\"20261216110000\" R=\"20261216110001\"/>\r\n"
                         "<tag N=\"dev$3\\x\\DO\" V=\"0\" S=\"20261216110000\" R=\"20261216110001\"/>\r\n");
    // Persistent indexes are kept because the notices are examined after the refresh has ended,
    // when plain indexes are no longer sure to hold.
    std::vector<std::pair<QPersistentModelIndex, QPersistentModelIndex>> notices;
    QObject::connect(&tree, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex& to) { notices.emplace_back(from, to); });
    presenter.Refresh();
    ASSERT_EQ(Value("dev$3\\f\\AI"), "7");
    for (const char* name : {"dev$3\\f\\AI", "dev$3\\x\\DO"}) {
        const QModelIndex cell = tree.IndexOf(Record(name).Node, presenter.colValue);
        ASSERT_TRUE(cell.isValid()) << name;
        // A notice covers a rectangle of rows and columns under one parent. The cell must lie
        // inside one of them, or the view would go on painting the old value.
        EXPECT_TRUE(std::any_of(notices.begin(), notices.end(), [&](const auto& notice) {
            return notice.first.parent() == cell.parent() && notice.first.row() <= cell.row() &&
                   cell.row() <= notice.second.row() && notice.first.column() <= cell.column() &&
                   cell.column() <= notice.second.column();
        })) << name << ": the view was not told";
    }
    std::set<QPersistentModelIndex> parents;
    for (const auto& notice : notices)
        parents.insert(QPersistentModelIndex(notice.first.parent()));
    // A set keeps each parent once, so equal sizes mean that no parent was announced twice.
    EXPECT_EQ(notices.size(), parents.size()) << "one notice per parent";
}

TEST_F(DataViewPresenterTest, AChangedValueIsBoldForHalfASecond)
{
    // The clock reads this variable by reference, so time moves only when the test sets it. The
    // marks are made at 1000 and 1200 to give the two rows different ages.
    qint64 ticks = 1000;
    TScopedTickSource clock([&] { return ticks; });
    ASSERT_TRUE(presenter.Start());
    presenter.MarkChanged(Record("dev$3\\f\\AI"));
    ticks = 1200;
    presenter.MarkChanged(Record("dev$3\\x\\DO"));
    EXPECT_TRUE(presenter.ChangedTimerActive());
    EXPECT_TRUE(Style("dev$3\\f\\AI", presenter.colValue).Bold);

    // At 1500 the first mark is exactly 500 old and still bold. At 1501 it is 501 old and goes,
    // while the second, 301 old, stays.
    ticks = 1500;
    presenter.ChangedResetTick();
    EXPECT_TRUE(Style("dev$3\\f\\AI", presenter.colValue).Bold);
    ticks = 1501;
    presenter.ChangedResetTick();
    EXPECT_FALSE(Style("dev$3\\f\\AI", presenter.colValue).Bold);
    EXPECT_TRUE(Style("dev$3\\x\\DO", presenter.colValue).Bold);
    EXPECT_EQ(presenter.ChangedCount(), 1);
    // Marking again moves the row to the end of the order.
    presenter.MarkChanged(Record("dev$3\\x\\DO"));
    EXPECT_EQ(presenter.ChangedCount(), 1);
    // The second row was marked again at 1501, so its age here is 599 and it is cleared. With no
    // marked rows left the timer stops, and the next mark has to start it again.
    ticks = 2100;
    presenter.ChangedResetTick();
    EXPECT_FALSE(Style("dev$3\\x\\DO", presenter.colValue).Bold);
    EXPECT_FALSE(presenter.ChangedTimerActive());
}

TEST_F(DataViewPresenterTest, CellRules)
{
    ASSERT_TRUE(presenter.Start());
    TWQTagInfo& ai = Record("dev$3\\f\\AI");
    // The tree greys the signals the user made, whatever the view says.
    ai.RemovalMark = 0;
    // Brackets mark a value that came over IEC. They are stored in the cell but not shown; the
    // style gives the bare number in dark green. A category other than 0 gives the background
    // colour.
    presenter.SetCell(ai, presenter.colValue, "[3]");
    presenter.SetCell(ai, presenter.colCategory, "2");
    presenter.SetCell(ai, presenter.colIecStatus, "IV ");
    TTagCellStyle value = Style("dev$3\\f\\AI", presenter.colValue);
    EXPECT_EQ(value.Text, "3");
    EXPECT_EQ(value.Foreground, QColor(Qt::darkGreen));
    EXPECT_EQ(value.Background, QColor(249, 106, 77));
    EXPECT_FALSE(value.Bold);
    // A status other than the good one is bold and takes as its text colour the one used for the
    // category's background.
    const TTagCellStyle status = Style("dev$3\\f\\AI", presenter.colIecStatus);
    EXPECT_TRUE(status.Bold);
    EXPECT_EQ(status.Foreground, QColor(249, 106, 77));
    presenter.SetCell(ai, presenter.colIecStatus, "ОК");
    EXPECT_FALSE(Style("dev$3\\f\\AI", presenter.colIecStatus).Bold);
    presenter.SetCell(ai, presenter.colCategory, "0");
    // A waiting command is shown by words added after the value. The cell itself keeps the number,
    // so nothing has to be restored when the mark is cleared. Category 0 has meanwhile taken the
    // background away.
    presenter.SetCell(ai, presenter.colSwitching, "1");
    value = Style("dev$3\\f\\AI", presenter.colValue);
    EXPECT_EQ(value.Text, "3 Переключение ...");
    EXPECT_FALSE(value.Background.isValid());
    // No master: no silver rows.
    EXPECT_FALSE(Style("dev$3\\x\\DO", TTagTreeModel::colSignal).Background.isValid());
}

// A row's cells outlive the rebuilds a filter makes, whether written while
// it is shown or hidden, and read back as written through the view and the
// tree alike.
TEST_F(DataViewPresenterTest, EveryKindOfCellReadsBackExactlyAfterTheFilterHidesAndShowsItsRow)
{
    // S carries a fraction after the colon here, six digits that must appear after the seconds
    // without loss.
    Put("/tmp/tags.xml", "<tag N=\"dev$3\\f\\AI\" V=\"12.5\" S=\"20261216100000:000123\" R=\"20261216100001\"/>\r\n");
    ASSERT_TRUE(presenter.Start());
    TWQTagInfo& ai = Record("dev$3\\f\\AI");
    EXPECT_EQ(presenter.Cell(ai, presenter.colTime), "16.12.2026 10:00:00.000123");

    struct TCase
    {
        int Column;
        QString Text;
        bool WhileHidden;
    };
    // One case for each column the view writes. Two are written while the row is hidden, when the
    // record has no tree node and the text must be kept elsewhere until the row returns.
    const TCase cases[] = {
        {presenter.colTime, "16.12.2026 11:30:00", false},
        {presenter.colValue, "[2,5]", false},
        {presenter.colIecAddress, "102", false},
        {presenter.colIecStatus, "IV ", false},
        {presenter.colSwitching, "1", true},
        {presenter.colChanged, "123456", true},
        {presenter.colCategory, "-2", false},
    };
    // Reads through the presenter in both states and, when the row is shown, through the tree as
    // well; the two must not differ.
    auto check = [&](const char* when) {
        for (const TCase& cell : cases) {
            EXPECT_EQ(presenter.Cell(ai, cell.Column), cell.Text) << when << ", column " << cell.Column;
            if (ai.Node) {
                EXPECT_EQ(tree.Value(*ai.Node, cell.Column).toString(), cell.Text)
                    << when << ", column " << cell.Column;
            }
        }
    };
    for (const TCase& cell : cases) {
        if (!cell.WhileHidden)
            presenter.SetCell(ai, cell.Column, cell.Text);
    }
    // A filter that matches no signal. Setting the text is not enough: BuildTree applies it, and
    // the node pointers of the records change there, so none may be kept across it.
    tree.SetFilterText("+нет_такого_сигнала");
    tree.BuildTree(&presenter.Tags());
    ASSERT_EQ(ai.Node, nullptr);
    for (const TCase& cell : cases) {
        if (cell.WhileHidden)
            presenter.SetCell(ai, cell.Column, cell.Text);
    }
    check("hidden");
    tree.SetFilterText("");
    tree.BuildTree(&presenter.Tags());
    ASSERT_NE(ai.Node, nullptr);
    check("shown again");
    // The neighbour's cells stay its own.
    EXPECT_EQ(presenter.Cell(Record("dev$3\\x\\DO"), presenter.colIecStatus), "");
    EXPECT_EQ(presenter.Cell(Record("dev$3\\x\\DO"), presenter.colTime), "");

    // An empty text clears a cell of each kind.
    for (const TCase& cell : cases) {
        presenter.SetCell(ai, cell.Column, QString());
        EXPECT_EQ(presenter.Cell(ai, cell.Column), "") << "column " << cell.Column;
    }
}

// Live values come in endlessly, longer and shorter than the last, on
// shown and hidden rows: each one reads back as its last text.
TEST_F(DataViewPresenterTest, ValuesReadBackExactlyHoweverOftenAndHowLongTheyChange)
{
    ASSERT_TRUE(presenter.Start());
    std::vector<TWQTagInfo*> records;
    // Four signals of different kinds, written in turn, so that each write has neighbours it could
    // damage.
    for (const char* name : {"dev$3\\f\\AI", "dev$3\\x\\DO", "dev$3\\z\\DDO", "dev$3\\x\\CMD"})
        records.push_back(&Record(name));
    std::vector<QString> last;
    for (const TWQTagInfo* record : records)
        last.push_back(presenter.Cell(*record, presenter.colValue));
    constexpr int kRounds = 6000;
    for (int round = 0; round < kRounds; ++round) {
        // The rows hidden for the first half, then shown.
        if (round == 0 || round == kRounds / 2) {
            tree.SetFilterText(round == 0 ? "+нет_такого_сигнала" : "");
            tree.BuildTree(&presenter.Tags());
            ASSERT_EQ(records[1]->Node != nullptr, round != 0);
        }
        // Each record is written every fourth round, 1500 times in all. The text is built from the
        // round: round 1 gives 7919 and one more 5, that is [79195], and each thirteenth round
        // gives an empty text.
        const size_t which = size_t(round) % records.size();
        // Lengths 0 to 12, the longest now and then.
        last[which] = round % 13 == 0 ? QString()
                                      : u'[' + QString::number(round * 7919 % 100000) + QString(round % 5, u'5') + u']';
        presenter.SetCell(*records[which], presenter.colValue, last[which]);
        // All four are compared after each write, not just the one written, so a text spilling
        // into another record's cell is caught in the round where it happens.
        for (size_t i = 0; i < records.size(); ++i)
            ASSERT_EQ(presenter.Cell(*records[i], presenter.colValue), last[i]) << round << ", " << i;
    }
    EXPECT_EQ(tree.Value(*records[1]->Node, presenter.colValue).toString(), last[1]);
}

// The time sorts by its date, not as text, and the value by its number; the
// tree reads both from the view's cells.
TEST_F(DataViewPresenterTest, SortingByTheTimeOrTheValueColumn)
{
    // Three signals under one parent, numbered in an order that fits neither sorting. As text,
    // 01.12.2026 would come before 16.11.2026 and 10 before 9, so the expected lists hold only if
    // dates and numbers are compared.
    Put("/usr/moravel/cfg/tags.ini",
        "[/Tags]\r\n1=dev$3\\a\\AI\r\n2=dev$3\\b\\AI\r\n3=dev$3\\c\\AI\r\n\r\n[/TagsOff]\r\n");
    Put("/tmp/tags.xml", "<tag N=\"dev$3\\a\\AI\" V=\"10\" S=\"20261201093000:250000\" R=\"20261216100001\"/>\r\n"
                         "<tag N=\"dev$3\\b\\AI\" V=\"9\" S=\"20261116120000\" R=\"20261216100001\"/>\r\n"
                         "<tag N=\"dev$3\\c\\AI\" V=\"-3\" S=\"20261216080000\" R=\"20261216100001\"/>\r\n");
    ASSERT_TRUE(presenter.Start());
    const TTagTreeNode* parent = Record("dev$3\\a\\AI").Node->Parent;
    ASSERT_EQ(parent, Record("dev$3\\c\\AI").Node->Parent);
    ASSERT_EQ(parent->Children().size(), 3u);

    const QStringList byTime = {"16.11.2026 12:00:00", "01.12.2026 09:30:00.250000", "16.12.2026 08:00:00"};
    const QStringList byValue = {"-3", "9", "10"};
    struct TCase
    {
        int Column;
        Qt::SortOrder Order;
        QStringList Shown;
    };
    const TCase cases[] = {
        {presenter.colTime, Qt::AscendingOrder, byTime},
        {presenter.colTime, Qt::DescendingOrder, {byTime[2], byTime[1], byTime[0]}},
        {presenter.colValue, Qt::AscendingOrder, byValue},
        {presenter.colValue, Qt::DescendingOrder, {byValue[2], byValue[1], byValue[0]}},
    };
    for (const TCase& sorted : cases) {
        tree.sort(sorted.Column, sorted.Order);
        // Asked for again after each sort, as an index taken before it may no longer be right.
        const QModelIndex parentIndex = tree.IndexOf(parent);
        QStringList shown;
        for (int row = 0; row < tree.rowCount(parentIndex); ++row)
            shown << tree.index(row, sorted.Column, parentIndex).data().toString();
        EXPECT_EQ(shown, sorted.Shown) << "column " << sorted.Column << ", order " << sorted.Order;
    }
}

// A refresh clears the time, the value and the changed mark of every signal
// first; what the file no longer holds stays empty, the other cells stay.
TEST_F(DataViewPresenterTest, ARefreshClearsTheTimeValueAndMarkOfSignalsTheFileNoLongerHolds)
{
    // The clock stands still for the whole test, so the bold mark cannot run out by itself; if it
    // is gone after the refresh, the refresh removed it.
    qint64 ticks = 1000;
    TScopedTickSource clock([&] { return ticks; });
    ASSERT_TRUE(presenter.Start());
    TWQTagInfo& dout = Record("dev$3\\x\\DO");
    presenter.SetCell(dout, presenter.colIecStatus, "ОК");
    presenter.MarkChanged(dout);
    ASSERT_TRUE(Style("dev$3\\x\\DO", presenter.colValue).Bold);
    Put("/tmp/tags.xml", "<tag N=\"dev$3\\f\\AI\" V=\"7\" S=\"20261216110000\" R=\"20261216110001\"/>\r\n");
    presenter.Refresh();

    EXPECT_EQ(presenter.Cell(dout, presenter.colTime), "");
    EXPECT_EQ(presenter.Cell(dout, presenter.colValue), "");
    EXPECT_EQ(presenter.Cell(dout, presenter.colChanged), "");
    EXPECT_FALSE(Style("dev$3\\x\\DO", presenter.colValue).Bold);
    // The signal must leave the list of marked rows as well as lose its cell, or a later tick
    // would still work on it.
    EXPECT_EQ(presenter.ChangedCount(), 0);
    // The IEC status and the category are not among the cells a refresh clears up front, so a
    // signal missing from the file keeps them.
    EXPECT_EQ(presenter.Cell(dout, presenter.colIecStatus), "ОК");
    EXPECT_EQ(presenter.Cell(dout, presenter.colCategory), "0");
    // Read through the tree too, since that is what the view paints.
    const QModelIndex time = tree.IndexOf(dout.Node, presenter.colTime);
    EXPECT_EQ(time.data().toString(), "");
    EXPECT_EQ(presenter.Cell(Record("dev$3\\f\\AI"), presenter.colTime), "16.12.2026 11:00:00");
    EXPECT_EQ(presenter.Cell(Record("dev$3\\f\\AI"), presenter.colValue), "7");
}

TEST_F(DataViewPresenterTest, TheArchiveKindAsksForAPeriodFirstAndReadsNothingUntilThen)
{
    ASSERT_TRUE(presenter.Start());
    int popups = 0;
    // Switching to the archive with no period chosen calls this back once. Until a period is
    // applied the end day stays 0 and no archive is fetched.
    presenter.OpenPeriodPopup = [&] { ++popups; };
    presenter.SwitchMode(TDataViewPresenter::kModeArchive);
    EXPECT_EQ(popups, 1);
    EXPECT_TRUE(tree.CheckBoxes());
    EXPECT_FALSE(presenter.ProtocolPanelVisible());
    EXPECT_EQ(archive.EndDay().Value(), 0);
    EXPECT_EQ(env.Controller.CallCount(FakeController::Op::GetArchive), 0);
    // The period offered before a choice is the current day of the fixed clock, from midnight to
    // midnight.
    EXPECT_EQ(presenter.PeriodText(), "16.12.2026 00:00:00 - 17.12.2026 00:00:00");

    // The archive frame learns of ticked signals.
    TWQTagInfo& ai = Record("dev$3\\f\\AI");
    // Ticking goes through the tree, as a click would, and reaches the archive by way of the
    // presenter.
    tree.ToggleCheck(tree.IndexOf(ai.Node));
    EXPECT_EQ(archive.RowCount(), 2);

    const TDateTime from = *TDateTime::FromDateTime(QDate(2026, 12, 15), QTime(6, 0));
    presenter.ApplyPeriod(from, *TDateTime::FromDate(2026, 12, 16));
    EXPECT_EQ(popups, 1);
    // The archive works with whole days, so 06:00 is cut to the start of 15 December, while the
    // period's text keeps the hour that was chosen.
    EXPECT_EQ(archive.FirstDay().Value(), TDateTime::FromDate(2026, 12, 15)->Value());
    EXPECT_EQ(presenter.PeriodText(), "15.12.2026 06:00:00 - 16.12.2026 00:00:00");

    presenter.SwitchMode(TDataViewPresenter::kModeCurrent);
    EXPECT_FALSE(tree.CheckBoxes());
}

TEST_F(DataViewPresenterTest, WithoutIecTheCommandFileIsWrittenAndTheNoticeShownOnce)
{
    ASSERT_TRUE(presenter.Start());
    TWQTagInfo& dout = Record("dev$3\\x\\DO");
    // The signal's value is 1, so the menu ticks the entry for 1.
    const TDataViewPresenter::TTuMenu menu = presenter.TagMenuPopup(&dout);
    EXPECT_TRUE(menu.Separator && menu.Tu0Visible && menu.Tu1Visible);
    EXPECT_FALSE(menu.AnalogVisible);
    EXPECT_EQ(menu.Tu0Caption, "Установить значение ТУ в 0");
    EXPECT_EQ(menu.Tu1Caption, "Установить значение ТУ в 1");
    EXPECT_FALSE(menu.Tu0Checked);
    EXPECT_TRUE(menu.Tu1Checked);

    // On is written as 101 and off as 100. The file is named after the DO signal, but the tagname
    // inside it is the matching CMD.
    presenter.TuMenuClick(dout, true);
    EXPECT_EQ(env.Controller.FileBytes("/tmp/file_tag/dev$3-x-DO.ini"),
              QByteArray("[cmd]\r\ntagname=dev$3\\x\\CMD\r\nvalue0=101\r\nvalue1=98\r\n;END\r\n"));
    ASSERT_EQ(env.Boxes.Boxes().size(), 1);
    EXPECT_TRUE(env.Boxes.Boxes()[0].Text.startsWith("Команда управления передана.\r\n\r\nВнимание!"));
    EXPECT_EQ(env.Boxes.Boxes()[0].Icon(), MB_ICONWARNING);
    EXPECT_EQ(env.Boxes.Boxes()[0].Caption, "Просмотр данных");

    presenter.TuMenuClick(dout, false);
    EXPECT_EQ(env.Controller.FileBytes("/tmp/file_tag/dev$3-x-DO.ini"),
              QByteArray("[cmd]\r\ntagname=dev$3\\x\\CMD\r\nvalue0=100\r\nvalue1=98\r\n;END\r\n"));
    // Still one box: the long notice belongs to the first command of the presenter, and the second
    // is sent without it. Failures are reported each time, as the refused transfer below shows.
    EXPECT_EQ(env.Boxes.Boxes().size(), 1);

    env.Controller.RefuseNext(FakeController::Op::SendFile);
    presenter.TuMenuClick(dout, true);
    ASSERT_EQ(env.Boxes.Boxes().size(), 2);
    EXPECT_EQ(env.Boxes.Boxes()[1].Text, "Ошибка! Не удалось передать команду управления.");
    EXPECT_EQ(env.Boxes.Boxes()[1].Icon(), MB_ICONERROR);
}

TEST_F(DataViewPresenterTest, AnalogCommandsInTheExtendedModeOnly)
{
    ASSERT_TRUE(presenter.Start());
    TWQTagInfo& ao = Record("dev$3\\appar\\p\\AO");
    EXPECT_FALSE(presenter.TagMenuPopup(&ao).AnalogVisible);
    EXPECT_FALSE(presenter.TagMenuPopup(&ao).Separator);
    // Turned on in the middle of the test, so the same presenter and signal are seen in both
    // modes. The menu is worked out anew at each call.
    const TScopedGlobal<bool> extended(ExclusiveMode, true);
    EXPECT_TRUE(presenter.TagMenuPopup(&ao).AnalogVisible);
    EXPECT_TRUE(presenter.TagMenuPopup(&ao).Separator);
    EXPECT_FALSE(presenter.TagMenuPopup(&ao).Tu0Visible);

    QString asked;
    QString answer = "2,75";
    // Stands in for the input box. It receives the value to start from, 0 here because the signal
    // has none yet, and hands back the typed text.
    presenter.AskAnalogValue = [&](QString& value) {
        asked = value;
        value = answer;
        return true;
    };
    presenter.AnalogTuMenuClick(ao);
    EXPECT_EQ(asked, "0");
    EXPECT_EQ(env.Controller.FileBytes("/tmp/file_tag/dev$3-appar-p-AO.ini"),
              QByteArray("[cmd]\r\ntagname=dev$3\\appar\\p\\CMD\r\nvalue0=2.75\r\nvalue1=98\r\n;END\r\n"));
    // A second line smuggled into the value. It is refused before anything is sent, so the
    // controller still has the file with 2.75.
    answer = "5\r\nvalue1=0";
    presenter.AnalogTuMenuClick(ao);
    EXPECT_EQ(BoxTexts().last(), "Ошибка! Не удалось передать команду управления.");
    EXPECT_TRUE(env.Controller.FileBytes("/tmp/file_tag/dev$3-appar-p-AO.ini").contains("value0=2.75"));
}

TEST_F(DataViewIecTest, TheExportConnectsAndItsInterrogationFillsTheRows)
{
    Connect();
    EXPECT_EQ(presenter.ProtocolLabelColor(), TDataViewPresenter::TLabelColor::Green);
    EXPECT_TRUE(presenter.IecColumnsShown());
    // The export maps five signals, but the CMD signal has no row in this mode and is left out, so
    // 4 are counted and asking for its address gives -1.
    EXPECT_EQ(presenter.IecAddressCount(), 4);
    EXPECT_EQ(presenter.IecAddress(Record("dev$3\\x\\CMD")), -1);
    EXPECT_EQ(slave.Connections(), 1);
    EXPECT_EQ(presenter.Master()->GetStation(0).CommonAddress, kStation);
    EXPECT_EQ(presenter.Master()->GetStation(0).Key, 0);

    // Connect waited for another row, so this one needs its own wait. Its point has type 13, which
    // carries no time, hence the empty time cell further down.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Value("dev$3\\f\\AI") == "[2,5]"; }, kWait));
    TWQTagInfo& ai = Record("dev$3\\f\\AI");
    EXPECT_EQ(presenter.Cell(ai, presenter.colIecStatus), "IV ");
    EXPECT_EQ(presenter.Cell(ai, presenter.colTime), "");
    EXPECT_EQ(Value("dev$3\\x\\DO"), "[0]");
    EXPECT_EQ(presenter.Cell(Record("dev$3\\x\\DO"), presenter.colIecStatus), "ОК");
    EXPECT_EQ(presenter.Cell(Record("dev$3\\z\\DDO"), presenter.colTime), "16.12.2026 11:30:00");
    EXPECT_TRUE(Style("dev$3\\f\\AI", presenter.colValue).Bold);
    // Rows without an address are silver while connected.
    EXPECT_EQ(Style("dev$3\\appar\\p\\AO", TTagTreeModel::colSignal).Background, QColor(Qt::lightGray));
    EXPECT_FALSE(Style("dev$3\\f\\AI", TTagTreeModel::colSignal).Background.isValid());

    // A stale element changes nothing; a fresh one without time does.
    slave.SendPoint({102, 36, ShortFloat(99) + Cp56(QDate(1999, 3, 1), QTime(1, 0))}, 3);
    slave.SendPoint({101, 1, Siq(true)}, 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Value("dev$3\\x\\DO") == "[1]"; }, kWait));
    EXPECT_EQ(Value("dev$3\\f\\AI"), "[2,5]");

    // The frames reach the port journal.
    bool rx = false;
    bool tx = false;
    for (const QString& line : journalLines.Lines()) {
        rx = rx || line.contains("IEC-RX:  пакет-U, начало передачи, подтверждение активации");
        tx = tx || line.contains("IEC-TX:  пакет-U, начало передачи, активация");
    }
    EXPECT_TRUE(rx && tx) << journalLines.Lines().join("\n").toStdString();
    // The raw frames too, STARTDT act among the sent ones.
    EXPECT_TRUE(journalLines.Lines().join("\n").contains("68_04_07_00_00_00"))
        << journalLines.Lines().join("\n").toStdString();

    // A refresh interrogates the station again.
    const size_t asked = slave.ReceivedAsdus().size();
    presenter.Refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return slave.ReceivedAsdus().size() > asked; }, kWait));
    // Type 0x64 is the interrogation command, 06 the activation, 07 the station and 0x14 the
    // qualifier for the whole station.
    EXPECT_EQ(SlaveAsdus()[asked], "64 01 06 00 07 00 00 00 00 14");

    // A dropped connection turns the label red.
    slave.DropConnection();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return presenter.ProtocolLabelColor() == TDataViewPresenter::TLabelColor::Red; }, kWait));
    EXPECT_FALSE(presenter.IecConnected());
    EXPECT_TRUE(std::any_of(env.MainForm.LinkActivity.begin(), env.MainForm.LinkActivity.end(),
                            [](int bytes) { return bytes > 0; }));

    // Back to the main protocol: the master stops and the addresses go.
    presenter.ChooseProtocol("0");
    // The master object outlives the return to the main protocol; it is stopped, not destroyed, so
    // Master still gives a pointer.
    EXPECT_FALSE(presenter.Master()->Active());
    EXPECT_EQ(presenter.IecAddressCount(), 0);
    EXPECT_EQ(presenter.IecAddress(Record("dev$3\\x\\DO")), -1);
    EXPECT_EQ(presenter.ProtocolLabelColor(), TDataViewPresenter::TLabelColor::Black);
}

TEST_F(DataViewIecTest, EveryFrameOfTheSessionsEndReachesThePortJournal)
{
    Connect();
    const QString mark = QStringLiteral("-- the protocol changes --");
    // A line of the test's own, so the frames of the ending session can be told from those of its
    // start.
    journal.WritePortJournalLine(mark);
    // Taken next to the mark, so that the slave's count and the journal's lines cover the same
    // stretch.
    const size_t receivedBefore = slave.ReceivedFrames().size();
    // The packet lines of a direction written after the mark.
    const auto packets = [&](const QString& direction) {
        // Passes over the lines up to the mark, then keeps the part from the direction on, which
        // drops whatever the journal puts in front. The raw hex lines do not match and are left
        // out.
        QStringList found;
        bool after = false;
        for (const QString& line : journalLines.Lines()) {
            after = after || line.endsWith(mark);
            const qsizetype at = line.indexOf(direction + QStringLiteral("пакет"));
            if (after && at >= 0)
                found << line.mid(at);
        }
        return found;
    };
    const QString stopCon = QStringLiteral("IEC-RX:  пакет-U, останов передачи, подтверждение активации");
    presenter.ChooseProtocol("0");
    // The confirmation comes after ChooseProtocol has returned, so the session has to go on being
    // traced after the choice is already back at the main protocol.
    ASSERT_TRUE(QTest::qWaitFor([&] { return packets("IEC-RX:  ").contains(stopCon); }, kWait))
        << journalLines.Lines().join("\n").toStdString();
    // What the master sent to end the session (its last acknowledgement,
    // if one was due, and STOPDT act) is traced frame by frame.
    const QStringList sent = packets("IEC-TX:  ");
    // The trace is compared with what the slave really received: as many lines as frames, none
    // lost and none doubled.
    EXPECT_EQ(size_t(sent.size()), slave.ReceivedFrames().size() - receivedBefore);
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.last(), "IEC-TX:  пакет-U, останов передачи, активация");
    EXPECT_EQ(packets("IEC-RX:  ").last(), stopCon);
    const QString raw = journalLines.Lines().join("\n");
    // 0x13 is the request to stop the transfer and 0x23 its confirmation.
    EXPECT_TRUE(raw.contains("68_04_13_00_00_00") && raw.contains("68_04_23_00_00_00")) << raw.toStdString();
}

TEST_F(DataViewIecStandardStationTest, TheInterrogationFillsTheDoublePointRowWithoutATime)
{
    Connect();
    TWQTagInfo& ddo = Record("dev$3\\z\\DDO");
    EXPECT_EQ(presenter.Cell(ddo, presenter.colIecStatus), "ОК");
    EXPECT_EQ(presenter.Cell(ddo, presenter.colTime), "");
    // A later change comes the same way.
    slave.SendPoint({103, 3, Diq(1, 0x10)}, 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Value("dev$3\\z\\DDO") == "[1]"; }, kWait));
    EXPECT_EQ(presenter.Cell(ddo, presenter.colIecStatus), "BL ");
}

TEST_F(DataViewIecTest, TheMapMayComeFromAnotherExport)
{
    Put("/usr/moravel/cfg/exports/list.ini", "[/exports/list/1]\r\ntype=4\r\ndescription=МЭК на сервере\r\n"
                                             "[/exports/list/3]\r\ntype=4\r\ndescription=МЭК по карте 1\r\n");
    // Export 3 has a map of its own with 999 for this signal, but SettingsTag names export 1. The
    // expected 102 and the count of 4 show that the named export's map is used instead.
    Put("/usr/moravel/cfg/exports/3.ini", "[/exports/cfg/3]\r\nlinkname=/links/cfg/1\r\nDevNum=7\r\n"
                                          "SettingsTag=/exports/cfg/1\r\n[/exports/cfg/3/Address]\r\n3=999\r\n"
                                          "[/exports/cfg/3/Tags]\r\n3=dev$3\\f\\AI\r\n");
    ASSERT_TRUE(presenter.Start());
    ASSERT_EQ(presenter.Protocols().size(), 3u);
    presenter.ChooseProtocol("3");
    EXPECT_EQ(presenter.IecAddress(Record("dev$3\\f\\AI")), 102);
    EXPECT_EQ(presenter.IecAddressCount(), 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Value("dev$3\\z\\DDO") == "[2]"; }, kWait));
}

TEST_F(DataViewIecTest, ADOCommandIsSelectedThenExecutedAndReported)
{
    Connect();
    // Telecontrol must be seen as enabled first; otherwise the click would bring up the question
    // that a later test is about.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Value("self\\EnableControl\\DO") == "[1]"; }, kWait));
    TWQTagInfo& dout = Record("dev$3\\x\\DO");
    const size_t before = slave.ReceivedAsdus().size();
    presenter.TuMenuClick(dout, true);
    EXPECT_EQ(presenter.Cell(dout, presenter.colSwitching), "1");
    EXPECT_EQ(Style("dev$3\\x\\DO", presenter.colValue).Text, "0 Переключение ...");
    // A second command while the first waits.
    presenter.TuMenuClick(dout, false);
    ASSERT_TRUE(WaitForBoxes(2));
    EXPECT_EQ(BoxTexts()[0], "Переключение уже выполняется.");
    const QString device = dout.DeviceCaption();
    EXPECT_EQ(BoxTexts()[1], "Состояние сигнала \"" + device + "." + TagInfoDescription(dout) + "\" успешно передано.");
    EXPECT_EQ(presenter.Cell(dout, presenter.colSwitching), "");
    const std::vector<std::string> asdus = SlaveAsdus();
    ASSERT_GE(asdus.size(), before + 2);
    // Type 0x2d is a single command and 0x65 is address 101. In the last byte 0x80 asks for
    // selection, 0x0c is qualifier 3 and 01 means on. The execute message that follows is the same
    // without the 0x80, giving 0d.
    EXPECT_EQ(asdus[before], "2d 01 06 00 07 00 65 00 00 8d");
    EXPECT_EQ(asdus[before + 1], "2d 01 06 00 07 00 65 00 00 0d");
    // Then the state is read back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return SlaveAsdus().size() >= before + 3; }, kWait));
    // Type 0x66 is a read request with cause 5 for the same address 101.
    EXPECT_EQ(SlaveAsdus()[before + 2], "66 01 05 00 07 00 65 00 00");
    EXPECT_FALSE(presenter.TagMenuPopup(&dout).Tu0Checked && presenter.TagMenuPopup(&dout).Tu1Checked);
    // With a chosen export the command goes over IEC alone, and no command file is written.
    EXPECT_FALSE(env.Controller.Exists("/tmp/file_tag/dev$3-x-DO.ini"));
}

TEST_F(DataViewIecTest, ARefusedExecuteShowsTheFailure)
{
    Connect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Value("self\\EnableControl\\DO") == "[1]"; }, kWait));
    // Set after Connect, so the session starts normally; selection is still confirmed and just the
    // execute step is refused.
    slave.Faults().commands = TIec104CommandAnswer::RefuseExecute;
    TWQTagInfo& ddo = Record("dev$3\\z\\DDO");
    const size_t before = slave.ReceivedAsdus().size();
    presenter.TuMenuClick(ddo, false);
    ASSERT_TRUE(WaitForBoxes(1));
    EXPECT_EQ(BoxTexts()[0], "Не удалось передать состояние сигнала \"" + ddo.DeviceCaption() + "."
                                 + TagInfoDescription(ddo) + "\".");
    EXPECT_EQ(env.Boxes.Boxes()[0].Icon(), MB_ICONERROR);
    // A double command: off.
    EXPECT_EQ(SlaveAsdus()[before], "2e 01 06 00 07 00 67 00 00 8d");
}

TEST_F(DataViewIecTest, AnUnansweredCommandEndsQuietlyWhenTheProtocolChanges)
{
    Connect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Value("self\\EnableControl\\DO") == "[1]"; }, kWait));
    slave.Faults().commands = TIec104CommandAnswer::Silent;
    TWQTagInfo& dout = Record("dev$3\\x\\DO");
    presenter.TuMenuClick(dout, true);
    // Lets the event loop run, so the command is really under way and unanswered before the
    // protocol changes.
    QTest::qWait(100);
    EXPECT_EQ(presenter.Cell(dout, presenter.colSwitching), "1");
    presenter.ChooseProtocol("0");
    // Ending the session drops the waiting command: the mark must go, or the row would claim a
    // switching for ever. As the user caused it, there is no box.
    EXPECT_EQ(presenter.Cell(dout, presenter.colSwitching), "");
    EXPECT_TRUE(env.Boxes.Boxes().isEmpty()) << BoxTexts().join("|").toStdString();
}

TEST_F(DataViewIecTest, ForbiddenTelecontrolIsAskedAbout)
{
    Connect();
    TWQTagInfo& enable = Record("self\\EnableControl\\DO");
    TWQTagInfo& dout = Record("dev$3\\x\\DO");
    // Forbidden, as a station that says "off" would show it.
    presenter.SetCell(enable, presenter.colValue, "[0]");
    const size_t before = slave.ReceivedAsdus().size();

    // Answers are queued before the click, because the box is shown and answered inside
    // TuMenuClick. Cancel sends nothing, as the unchanged message count shows.
    env.Boxes.AnswerNextBox(IDCANCEL);
    presenter.TuMenuClick(dout, true);
    ASSERT_EQ(env.Boxes.Boxes().size(), 1);
    EXPECT_TRUE(BoxTexts()[0].startsWith("Телеуправление запрещено.\r\nПопытаться разрешить телеуправление?"));
    EXPECT_EQ(env.Boxes.Boxes()[0].Buttons(), MB_YESNOCANCEL);
    EXPECT_EQ(presenter.Cell(dout, presenter.colSwitching), "");
    EXPECT_EQ(slave.ReceivedAsdus().size(), before);

    env.Boxes.AnswerNextBox(IDYES);
    presenter.TuMenuClick(dout, true);
    // Yes sends the enabling command as well as the one asked for, and both rows are marked as
    // switching.
    EXPECT_EQ(presenter.Cell(enable, presenter.colSwitching), "1");
    EXPECT_EQ(presenter.Cell(dout, presenter.colSwitching), "1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return presenter.Cell(dout, presenter.colSwitching).isEmpty(); }, kWait));

    // Without an address of the enabling signal the question is Yes/No.
    presenter.ChooseProtocol("0");
    // The new map holds just signal 2. The list is filled and the export chosen again after the
    // reset, so that the changed map is in use.
    Put("/usr/moravel/cfg/exports/1.ini",
        QStringLiteral("[/exports/cfg/1]\r\nlinkname=/links/cfg/1\r\nDevNum=7\r\n[/exports/cfg/1/Address]\r\n2=101\r\n"
                       "[/exports/cfg/1/Tags]\r\n2=dev$3\\x\\DO\r\n"));
    env.Root.Reset();
    presenter.FillProtocolList();
    presenter.ChooseProtocol("1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return presenter.IecConnected(); }, kWait));
    // Without an address the enabling signal gets no value over IEC, so the plain 0 without
    // brackets must count as forbidden too.
    presenter.SetCell(enable, presenter.colValue, "0");
    const int shown = env.Boxes.Boxes().size();
    // There is no way to enable telecontrol from here, so the question merely offers to try the
    // command anyway, and No leaves the row unmarked.
    env.Boxes.AnswerNextBox(IDNO);
    presenter.TuMenuClick(dout, true);
    ASSERT_EQ(env.Boxes.Boxes().size(), shown + 1);
    EXPECT_EQ(BoxTexts().last(), "Телеуправление запрещено.\r\nВсе равно попытаться выполнить установку состояния сигнала?");
    EXPECT_EQ(env.Boxes.Boxes().last().Buttons(), MB_YESNO);
    EXPECT_EQ(presenter.Cell(dout, presenter.colSwitching), "");
}
