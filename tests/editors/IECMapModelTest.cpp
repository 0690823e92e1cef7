/*
 * Drives a row model over a small signal list and checks it by cell texts, by the map text it
 * saves and by the set of used addresses. A test gets a model from model(), fills it with LoadMap,
 * SetCell, SetTicked or a bulk operation, then reads it back through Cell and SaveMap. The used
 * addresses are asked for separately, through IECUsedAddresses(), to see whether a number was
 * taken or freed. Signals are named by ID and looked up as rows, since display order differs from
 * ID order. The closing test needs no model and compares number parsing with a plain Qt
 * conversion.
 */
#include "FloatFormat.h"
#include "IECAddressSet.h"
#include "IECMapModel.h"
#include "QtTestPrinters.h"
#include "WQTagInfoList.h"

#include <QStringList>

#include <cmath>
#include <random>

#include <gtest/gtest.h>

namespace {

// A small signal list: numbers as in a configuration's tags.ini. Rows
// follow the list's display order: 1, 11, 6, 2, ...
class IECMapTest : public ::testing::Test
{
protected:
    IECMapTest()
    {
        // The position in this array becomes the ID, and the expected map texts depend on it. A
        // new name belongs at the end, or the IDs behind it shift.
        const char* names[] = {
            "dev$3\\l$1\\i\\AI",       // 1: power 3
            "dev$3\\x\\DO",            // 2
            "dev$3\\x\\CMD",           // 3
            "dev$3\\x\\CNT",           // 4
            "dev$3\\y\\DI",            // 5
            "dev$3\\appar\\p\\AO",     // 6: power 3
            "dev$3\\appar\\p\\CMD",    // 7
            "self\\slot$1\\pin$1\\DI", // 8
            "self\\slot$2\\pin$3\\DI", // 9
            "dev$3\\z\\DDO",           // 10
            "dev$3\\f\\AI",            // 11: power 0
            "dev$10\\out$7\\DO",       // 12
        };
        int id = 1;
        for (const char* name : names) {
            auto* record = new TWQTagInfo;
            record->FullName = QString::fromUtf8(name);
            record->TagID = id++;
            tags.ParseTagName(nullptr, *record);
            tags.Add(record);
        }
    }

    // Replaces the model of an earlier call, so a reference taken from that call dangles; tests
    // that call it in a loop take a new one each round. The first default is the analogue
    // aperture, the second the discrete one.
    TIECMapModel& model(TIECMapDefaults defaults = {2.0, 0})
    {
        // Just dev$10 counts as an IEC device here, which lets signal 12 (out$7) take its address
        // from its own name when ticked.
        m_model = std::make_unique<TIECMapModel>(
            tags, defaults, [](const QString& devicePart) { return devicePart == QStringLiteral("dev$10"); });
        // As the editor opens: an empty map shows every signal at its own scale.
        m_model->LoadMap(QString());
        return *m_model;
    }
    // Gives -1 for a signal that has no row.
    int row(int id) const { return m_model->RowOf(const_cast<TWQTagInfoList&>(tags).FindByID(id)); }
    // Keeps the order of the IDs, which matters to the operations that number rows: they hand out
    // addresses in the order of this vector.
    std::vector<int> rows(std::initializer_list<int> ids) const
    {
        std::vector<int> result;
        for (int id : ids)
            result.push_back(row(id));
        return result;
    }
    QString cell(int id, int column) const { return m_model->Cell(row(id), column); }
    bool used(qint64 address) const { return IECUsedAddresses().IsUsed(address); }

    // Members are destroyed in reverse order, so the address set and the signal list, both
    // declared before the model, outlive it.
    TScopedIECAddressSet addresses;
    TWQTagInfoList tags;
    std::unique_ptr<TIECMapModel> m_model;
};

} // namespace

TEST_F(IECMapTest, RowsAreTheMeasuresOutputsAndDiscretesOnly)
{
    TIECMapModel& m = model();
    // Twelve signals less two CMD and one CNT leave nine rows.
    EXPECT_EQ(m.RowCount(), 9);
    for (int id : {3, 4, 7})
        EXPECT_EQ(row(id), -1) << id;
}

TEST_F(IECMapTest, SaveWritesTheSectionsInOrderWithCompanionsAndRules)
{
    // The cells are set in the order 2, 1, 11, 5, 6, 10, while the saved sections list the rows in
    // display order, so the text must not follow the order of editing.
    TIECMapModel& m = model();
    m.SetCell(row(2), kIECAddress, "7");
    m.SetTicked(row(2), true);                 // DO: default format 30
    m.SetCell(row(2), kIECGeneral, "30");
    // The group columns follow one another, so kIECGroup1 + 2 is group 3 and ends up in
    // [Interrogation/3].
    m.SetCell(row(2), kIECGroup1 + 2, "1");
    m.SetCell(row(2), kIECBuffer, "1");
    m.SetCell(row(1), kIECAddress, "0");       // unticked, address 0: no TagDisable
    m.SetCell(row(1), kIECAperture, "2,5");
    // The Scale section holds the signal's own power minus the chosen one: 3 - 0 is written as
    // 1=3. Signal 6 below chooses its own 3, a difference of 0, and gets no line.
    m.SetCell(row(1), kIECScale, "0");         // power 3 chosen 0
    m.SetCell(row(11), kIECAddress, "5");      // unticked, address 5: TagDisable
    m.SetCell(row(11), kIECScale, "0");        // its own power: no line
    m.SetCell(row(5), kIECAperture, "0");      // equals the discrete default
    m.SetCell(row(5), kIECSpont, "0");         // "0" is no choice
    m.SetCell(row(6), kIECAddress, "9");
    m.SetTicked(row(6), true);                 // AO: companion CMD, format 50
    m.SetCell(row(6), kIECScale, "3");
    m.SetCell(row(6), kIECAperture, "4");      // never for outputs
    m.SetCell(row(10), kIECAperture, "1");     // discrete on, default off
    const TIECMapSave save = m.SaveMap();
    ASSERT_TRUE(save.Ok) << save.Message.toStdString();
    // [tags] lists each ticked signal followed by its companions: 6 brings the CMD 7 of the same
    // path, 2 brings the CMD 3 and the CNT 4. The comma typed for signal 1 is written as a point.
    // The Spont cell of signal 5 holds no choice, so no section appears for it, not even a bare
    // header.
    EXPECT_EQ(save.Text, "[Address]\r\n1=0\r\n11=5\r\n6=9\r\n2=7\r\n"
                         "[FrameFormat]\r\n6=50\r\n2=30\r\n"
                         "[Interrogation]\r\n2=30\r\n"
                         "[AperturaDelta]\r\n1=2.5\r\n10=1\r\n"
                         "[Scale]\r\n1=3\r\n"
                         "[BufEnable]\r\n2=1\r\n"
                         "[tags]\r\n6\r\n7\r\n2\r\n3\r\n4\r\n"
                         "[TagDisable]\r\n11\r\n"
                         "[Interrogation/3]\r\n2=1\r\n");
}

TEST_F(IECMapTest, SaveRefusesATickedRowWithoutMandatoryValues)
{
    // An empty text, -1 as address, and a blank or 0 as format count as missing, and the message
    // names just the parts that are.
    const struct
    {
        const char* address;
        const char* format;
        const char* what;
    } cases[] = {
        {"", "", "(Адрес, формат)"},
        {"-1", "36", "(Адрес)"},
        {"4", " ", "(Формат)"},
        {"4", "0", "(Формат)"},  // the clearing item is no format
    };
    for (const auto& c : cases) {
        TIECMapModel& m = model();
        // Signal 5 is ticked and complete, so the error has to point at the row that fails and not
        // merely at a ticked one.
        m.SetCell(row(5), kIECAddress, "1");
        m.SetTicked(row(5), true);
        m.SetTicked(row(11), true);
        // Set after the tick, because ticking fills an empty format with the default; the other
        // way round the format would no longer be missing.
        m.SetCell(row(11), kIECAddress, c.address);
        m.SetCell(row(11), kIECFormat, c.format);
        const TIECMapSave save = m.SaveMap();
        EXPECT_FALSE(save.Ok);
        EXPECT_EQ(save.ErrorRow, row(11));
        EXPECT_EQ(save.Message, QString("Не указаны обязательные параметры %1!").arg(c.what));
        EXPECT_TRUE(save.Text.isEmpty());
    }
}

TEST_F(IECMapTest, DiscreteApertureIsWrittenWhenItsStateDiffersFromTheDefault)
{
    // A discrete aperture is a state, on or off, and a default of 5 is on just as 1 is: a chosen 1
    // then makes no difference and gives no line, while 0 gives 5=0. The text x counts as off and
    // so matches the default 0.
    const struct
    {
        int defaultAperture;
        const char* chosen;
        const char* line;
    } cases[] = {
        {0, "0", ""}, {0, "1", "5=1"}, {1, "1", ""}, {1, "0", "5=0"}, {5, "1", ""}, {5, "0", "5=0"}, {0, "x", ""},
    };
    for (const auto& c : cases) {
        TIECMapModel& m = model({std::nullopt, c.defaultAperture});
        m.SetCell(row(5), kIECAperture, c.chosen);
        const QString text = m.SaveMap().Text;
        // An empty line stands for no section at all, so the whole text must be empty.
        const QString expected = *c.line ? QString("[AperturaDelta]\r\n%1\r\n").arg(c.line) : QString();
        EXPECT_EQ(text, expected) << c.defaultAperture << c.chosen;
        // And it reads back as the same state.
        m.LoadMap(text);
        EXPECT_EQ(m.SaveMap().Text, expected);
    }
}

TEST_F(IECMapTest, LoadFillsRowsSkipsUnreadableLinesAndKeepsTheMapOnSave)
{
    // The same text the save test expects, so loading and saving must give it back unchanged,
    // companions and TagDisable included.
    const QString map = "[Address]\r\n1=0\r\n11=5\r\n6=9\r\n2=7\r\n"
                        "[FrameFormat]\r\n6=50\r\n2=30\r\n"
                        "[Interrogation]\r\n2=30\r\n"
                        "[AperturaDelta]\r\n1=2.5\r\n10=1\r\n"
                        "[Scale]\r\n1=3\r\n"
                        "[BufEnable]\r\n2=1\r\n"
                        "[tags]\r\n6\r\n7\r\n2\r\n3\r\n4\r\n"
                        "[TagDisable]\r\n11\r\n"
                        "[Interrogation/3]\r\n2=1\r\n";
    TIECMapModel& m = model();
    EXPECT_EQ(m.LoadMap(map), "");
    EXPECT_TRUE(m.Row(row(2)).Ticked);
    EXPECT_FALSE(m.Row(row(11)).Ticked);
    EXPECT_EQ(cell(1, kIECScale), "0");   // power 3 minus delta 3
    EXPECT_EQ(cell(6, kIECScale), "3");   // its own power
    EXPECT_EQ(cell(11, kIECScale), "0");
    // Address 5 is in use although its signal is unticked, and 0 is an address like the others.
    for (qint64 address : {0, 5, 7, 9})
        EXPECT_TRUE(used(address)) << address;
    EXPECT_EQ(m.SaveMap().Text, map);

    // Names in any case; keys that are no number, values that are no
    // integer, negative apertures and a value of the wrong kind are skipped.
    EXPECT_EQ(m.LoadMap("[ADDRESS]\r\nx=4\r\n-2=4\r\n1=a\r\n5=3\r\n[aperturadelta]\r\n1=-1\r\n11=0,5\r\n"
                        "[TAGS]\r\n5\r\n[frameformat]\r\n5=1.5\r\n11=13\r\n"),
              "");
    EXPECT_FALSE(used(7)) << "each load clears the used addresses";
    EXPECT_EQ(cell(1, kIECAddress), "");
    EXPECT_EQ(cell(5, kIECAddress), "3");
    EXPECT_EQ(cell(1, kIECAperture), "");
    EXPECT_EQ(cell(11, kIECAperture), "0.5");
    // The map ticked signal 5 through [TAGS], yet its format stays empty: loading does not fill in
    // the default 30 that SetTicked gives.
    EXPECT_EQ(cell(5, kIECFormat), "");
    EXPECT_EQ(cell(11, kIECFormat), "13");
    EXPECT_TRUE(m.Row(row(5)).Ticked);
}

TEST_F(IECMapTest, CellsKeepTheTextTheyWereGivenAndAddressesTheirNumber)
{
    TIECMapModel& m = model();
    struct TTypeCase
    {
        const char* Text;
        const char* Written;  // the Interrogation line; none: no section
    };
    // The cell keeps each text as typed, and nothing demands a number on the way to the map: x and
    // 2147483648 are written as they are. The blank in front of 30 goes in the written line,
    // leading zeros and signs stay. Among these cases the empty text and a plain 0 mean no choice,
    // whereas -0 is written.
    const TTypeCase types[] = {
        {"30", "2=30"},
        {" 30", "2=30"},
        {"030", "2=030"},
        {"x", "2=x"},
        {"+30", "2=+30"},
        {"-0", "2=-0"},
        {"0", nullptr},
        {"2147483647", "2=2147483647"},
        {"2147483648", "2=2147483648"},
        {"-2147483647", "2=-2147483647"},
        {"-2147483648", "2=-2147483648"},
        {"", nullptr},
        {"3,5", "2=3,5"},
        {"7", "2=7"},
    };
    for (const TTypeCase& each : types) {
        m.SetCell(row(2), kIECGeneral, each.Text);
        EXPECT_EQ(cell(2, kIECGeneral), each.Text);
        const QString written = each.Written ? "[Interrogation]\r\n" + QString(each.Written) + "\r\n" : QString();
        EXPECT_EQ(m.SaveMap().Text, written) << each.Text;
    }

    struct TAddressCase
    {
        const char* Typed;
        const char* Shown;
        qint64 Address;
    };
    // Addresses, unlike the cells above, become a number and are shown from it, so 007 shows as 7.
    // 4294967296 does not fit 32 bits, hence the qint64. Unreadable text and -1 leave the cell
    // empty and the address at -1. The last case has to follow 300 directly, as the check after
    // the loop expects 300 to be released.
    const TAddressCase addresses[] = {
        {"7", "7", 7},
        {"007", "7", 7},
        {"4294967296", "4294967296", 4294967296},
        {"2147483647", "2147483647", 2147483647},
        {"x", "", -1},
        {"300", "300", 300},
        {"-1", "", -1},
    };
    for (const TAddressCase& each : addresses) {
        m.SetCell(row(5), kIECAddress, each.Typed);
        EXPECT_EQ(cell(5, kIECAddress), each.Shown) << each.Typed;
        EXPECT_EQ(m.Address(row(5)), each.Address) << each.Typed;
    }
    EXPECT_FALSE(used(300)) << "the last address was cleared";
}

TEST_F(IECMapTest, LoadListsIdsWithoutARow)
{
    // The returned IDs follow the order of the lines and may repeat: 99 stands twice in [Tags] and
    // comes back twice, each ID with a comma behind it.
    TIECMapModel& m = model();
    // 99 has no record: listed only from Tags; 3 is a system signal: never;
    // an unknown ID in another section: never.
    EXPECT_EQ(m.LoadMap("[Address]\r\n99=1\r\n3=4\r\n[Tags]\r\n99\r\n3\r\n2\r\n98\r\n99\r\n"), "99,98,99,");
}

TEST_F(IECMapTest, TickGivesTheDefaultFormatAndAnIECDeviceDoItsAddress)
{
    // Signal 12 gets 7 from out$7 because its device passes the IEC predicate. Signal 2 is a DO as
    // well, but on dev$3, so it stays without an address.
    TIECMapModel& m = model();
    const struct
    {
        int id;
        const char* format;
        const char* address;
    } cases[] = {{1, "36", ""}, {6, "50", ""}, {5, "30", ""}, {10, "31", ""}, {2, "30", ""}, {12, "30", "7"}};
    for (const auto& c : cases) {
        m.SetTicked(row(c.id), true);
        EXPECT_EQ(cell(c.id, kIECFormat), c.format) << c.id;
        EXPECT_EQ(cell(c.id, kIECAddress), c.address) << c.id;
    }
    EXPECT_TRUE(used(7));

    // A used number is not taken; a chosen format stays.
    m.LoadMap("[Address]\r\n1=7\r\n[FrameFormat]\r\n12=1\r\n");
    // Signal 1 holds 7 since the load, so the tick leaves 12 without an address instead of using
    // the number twice.
    m.SetTicked(row(12), true);
    EXPECT_EQ(cell(12, kIECAddress), "");
    EXPECT_EQ(cell(12, kIECFormat), "1");
}

TEST_F(IECMapTest, TypedAddressesAreUniqueAndClearingFreesThem)
{
    TIECMapModel& m = model();
    m.LoadMap("[Address]\r\n1=4\r\n5=8\r\n");
    QString message;
    QString text = "8";
    // ValidateEdit may rewrite the text it is given, so text is set anew before each call. Signal
    // 5 holds 8 here, and the refusal leaves row 11 empty.
    EXPECT_FALSE(m.ValidateEdit(row(11), kIECAddress, text, message));
    EXPECT_EQ(message, "Адрес 8 уже используется!");
    EXPECT_EQ(cell(11, kIECAddress), "");

    text = "8";  // its own address again
    EXPECT_TRUE(m.ValidateEdit(row(5), kIECAddress, text, message));
    // An accepted edit is stored by ValidateEdit itself: the text comes back as 9, address 8 is
    // freed and 9 is taken, with no SetCell in between.
    text = " 9,4";
    EXPECT_TRUE(m.ValidateEdit(row(5), kIECAddress, text, message));
    EXPECT_EQ(text, "9");
    EXPECT_FALSE(used(8));
    EXPECT_TRUE(used(9));

    // Empty input is accepted and comes back as -1, the value for no address. That frees 4, which
    // row 11 can then take.
    text = "";
    EXPECT_TRUE(m.ValidateEdit(row(1), kIECAddress, text, message));
    EXPECT_EQ(text, "-1");
    EXPECT_FALSE(used(4));
    text = "4";
    EXPECT_TRUE(m.ValidateEdit(row(11), kIECAddress, text, message));
    EXPECT_TRUE(used(4));

    // The aperture keeps its comma in the cell and gets a point when saved. A negative one is
    // accepted but turned into -1.
    text = "1,5";
    EXPECT_TRUE(m.ValidateEdit(row(1), kIECAperture, text, message));
    EXPECT_EQ(cell(1, kIECAperture), "1,5");
    text = "-3";
    EXPECT_TRUE(m.ValidateEdit(row(1), kIECAperture, text, message));
    EXPECT_EQ(text, "-1");
}

TEST_F(IECMapTest, AnAddressTwoRowsShareStaysUsedUntilBothLoseIt)
{
    TIECMapModel& m = model();
    // Typing refuses a number in use, but a loaded map can give it to two rows. Were 4 marked free
    // as soon as row 1 loses it, a third row could take it while row 5 still has it.
    m.LoadMap("[Address]\r\n1=4\r\n5=4\r\n");
    m.SetCell(row(1), kIECAddress, "");
    EXPECT_TRUE(used(4));
    m.SetCell(row(5), kIECAddress, "");
    EXPECT_FALSE(used(4));
}

TEST_F(IECMapTest, NumberingSkipsUsedAddressesAndStopsWhenTheSpaceEnds)
{
    TIECMapModel& m = model();
    QString message;
    // The -1 counts as no address, so signal 5 is numbered too. Counting from 1 with 2 taken gives
    // the three rows 1, 3 and 4.
    m.LoadMap("[Address]\r\n11=2\r\n5=-1\r\n");
    ASSERT_TRUE(m.GenerateAddresses(rows({1, 5, 6}), 1, true, message));
    EXPECT_EQ(cell(1, kIECAddress), "1");
    EXPECT_EQ(cell(5, kIECAddress), "3");
    EXPECT_EQ(cell(6, kIECAddress), "4");
    EXPECT_EQ(cell(5, kIECFormat), "30");

    // Only-empty off: the rows lose theirs first and are numbered again.
    m.SetCell(row(1), kIECAddress, "40");
    // Both rows release 4 and 40 before counting starts, which leaves 2 and 3 in use. Row 6 comes
    // first in the vector and gets 1, then row 1 gets 4, the number row 6 has just given up.
    ASSERT_TRUE(m.GenerateAddresses(rows({6, 1}), 1, false, message));
    EXPECT_EQ(cell(6, kIECAddress), "1");
    EXPECT_EQ(cell(1, kIECAddress), "4");
    EXPECT_FALSE(used(40));

    // The last address is never given.
    m.LoadMap("");
    // Row 1 gets kMaxAddress - 1 and nothing is left for row 5. The call fails, yet the address
    // already given stays.
    EXPECT_FALSE(m.GenerateAddresses(rows({1, 5, 6}), TIECAddressSet::kMaxAddress - 1, true, message));
    EXPECT_EQ(message, "Недостаточно адресного пространства!");
    EXPECT_EQ(cell(1, kIECAddress), QString::number(TIECAddressSet::kMaxAddress - 1));
    EXPECT_EQ(cell(5, kIECAddress), "");
    EXPECT_FALSE(used(TIECAddressSet::kMaxAddress));
}

TEST_F(IECMapTest, ZRVAddressingNumbersTheOwnSlotPins)
{
    TIECMapModel& m = model();
    // The expected addresses fit (slot - 1) * 256 + (pin - 1): slot 1 pin 1 gives 0, and slot 2
    // pin 3 gives 256 + 2 = 258. Signal 8 loses its loaded 77 for this, but a number held by
    // another row is not taken away.
    m.LoadMap("[Address]\r\n8=77\r\n1=258\r\n");
    m.ApplyZRVAddressing();
    EXPECT_EQ(cell(8, kIECAddress), "0");
    EXPECT_EQ(cell(9, kIECAddress), "");  // 258 is taken by another row
    EXPECT_FALSE(used(77));
    m.SetCell(row(1), kIECAddress, "");
    m.ApplyZRVAddressing();
    EXPECT_EQ(cell(9, kIECAddress), "258");
}

TEST_F(IECMapTest, ValueBySampleCopiesByGroupAndConvertsApertures)
{
    TIECMapModel& m = model({2.0, 7});
    QString message;
    m.SetCell(row(1), kIECFormat, "13");
    // The format goes from one AI to the other; the DI and the AO in the selection keep their
    // empty cells.
    ASSERT_TRUE(m.SetValueBySample(row(1), kIECFormat, rows({1, 11, 5, 6}), message));
    EXPECT_EQ(cell(11, kIECFormat), "13");
    EXPECT_EQ(cell(5, kIECFormat), "");
    EXPECT_EQ(cell(6, kIECFormat), "");

    // Between the kinds an aperture is converted. From analogue to discrete, 2.5 gives 1 and 0,5
    // gives 0. From discrete to analogue an empty sample stands for the discrete default, 7 in
    // this model. Within a kind the value goes over as it is.
    const struct
    {
        int sample;
        const char* value;
        int target;
        const char* expected;
    } apertures[] = {
        {1, "2.5", 5, "1"},  {1, "0,5", 5, "0"},  {1, "", 5, "1"},  // empty: default 2.0
        {5, "0", 1, "0"},    {5, "", 1, "7"},     {5, "1", 10, "1"}, {1, "3", 11, "3"},
    };
    for (const auto& c : apertures) {
        m.SetCell(row(c.sample), kIECAperture, c.value);
        ASSERT_TRUE(m.SetValueBySample(row(c.sample), kIECAperture, rows({c.sample, c.target}), message));
        EXPECT_EQ(cell(c.target, kIECAperture), c.expected) << c.sample << c.value << c.target;
    }

    // Scale goes to analogue rows only.
    m.SetCell(row(1), kIECScale, "6");
    // Unlike the format, a scale also passes from the AI to the AO.
    ASSERT_TRUE(m.SetValueBySample(row(1), kIECScale, rows({1, 5, 6}), message));
    EXPECT_EQ(cell(6, kIECScale), "6");
    EXPECT_EQ(cell(5, kIECScale), "");

    // Refusals change nothing.
    const struct
    {
        int sample;
        int column;
    } refused[] = {{5, kIECScale}, {10, kIECFormat}};
    // Both samples are empty in their column, and an empty scale or format is refused, whereas an
    // empty aperture falls back on its default.
    for (const auto& c : refused) {
        // Cleared so that the text of the previous round cannot satisfy the check.
        message.clear();
        EXPECT_FALSE(m.SetValueBySample(row(c.sample), c.column, rows({c.sample, 1}), message));
        EXPECT_EQ(message, "Необходимо выбрать заданное значение, которое будет использовано в качестве образца.");
    }
    EXPECT_EQ(cell(1, kIECScale), "6");
    // One row or the address column: nothing at all.
    m.SetCell(row(5), kIECBuffer, "1");
    EXPECT_TRUE(m.SetValueBySample(row(5), kIECBuffer, rows({5}), message));
    EXPECT_TRUE(m.SetValueBySample(row(5), kIECAddress, rows({5, 1}), message));
    EXPECT_EQ(cell(1, kIECAddress), "");
}

TEST_F(IECMapTest, RowBySampleCopiesTheCellsAndNumbersAboveTheHighestAddress)
{
    TIECMapModel& m = model();
    QString message;
    m.LoadMap("[Address]\r\n5=10\r\n8=40\r\n[FrameFormat]\r\n5=1\r\n[Interrogation/16]\r\n5=3\r\n");
    m.SetCell(row(5), kIECAperture, "1");
    // DI and DO count as one kind here, so 12, 2 and 9 take the values of signal 5. Addresses are
    // not copied but counted on from signal 8's 40, in the order of the selection; the gap between
    // 10 and 40 stays unused.
    ASSERT_TRUE(m.SetRowBySample(row(5), rows({5, 12, 1, 2, 9, 10}), message));
    for (int id : {12, 2, 9}) {
        EXPECT_EQ(cell(id, kIECFormat), "1") << id;
        EXPECT_EQ(cell(id, kIECGroup16), "3") << id;
        EXPECT_EQ(cell(id, kIECAperture), "1") << id;
    }
    EXPECT_EQ(cell(12, kIECAddress), "41");
    EXPECT_EQ(cell(2, kIECAddress), "42");
    EXPECT_EQ(cell(9, kIECAddress), "43");
    EXPECT_EQ(cell(8, kIECAddress), "40");
    EXPECT_EQ(cell(1, kIECFormat), "");   // another kind
    EXPECT_EQ(cell(10, kIECFormat), "");  // DDO is a kind of its own
}

// The number of a cell and the aperture text a map holds must be what
// formatting the number read by Qt gives (the slow way, kept here as the
// reference), whatever shortcut the model takes for plain decimals.
TEST(IECMapNumbers, CellNumbersAndApertureTextsMatchTheGeneralFormOfTheNumber)
{
    // A second comma also becomes a point and makes the text unreadable, as in 1,5,5. The finite
    // check rejects a number beyond the range of double, such as 1.7976931348623157e309.
    const auto reference = [](const QString& text) -> std::optional<double> {
        bool ok = false;
        const double value = QString(text).trimmed().replace(u',', u'.').toDouble(&ok);
        return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
    };
    const auto check = [&](const QString& text) {
        const std::optional<double> number = reference(text);
        EXPECT_EQ(IECCellNumber(text), number) << text.toStdString();
        const std::optional<QString> aperture = IECApertureText(text);
        // -0 passes this test, since minus zero compares equal to zero, and so needs an aperture
        // text; negative and unreadable texts must give none.
        if (number && *number >= 0)
            EXPECT_EQ(aperture, FloatToStrGeneral(*number)) << text.toStdString();
        else
            EXPECT_EQ(aperture, std::nullopt) << text.toStdString();
    };
    // Several of these lie around 15 significant digits, up to which a decimal text survives the
    // way through a double.
    const char* fixed[] = {"0",       "0.5",     "0,5",      " 2.50 ",   "0.0",     "00.5",     "-0",
                           "-1.5",    "0.0001",  "0.00001",  "1e3",      "1E-5",    "+4",       "5.",
                           ".5",      "1,5,5",   "abc",      "",         "12.",     "100",      "1000000000000000",
                           "100000000000000",    "123456789012345",      "1234567890123456",    "0.1234567890123456",
                           "0.123456789012345",  "99999999999999.9",     "9.99999999999999",    "1.7976931348623157e309"};
    for (const char* text : fixed)
        check(QString::fromLatin1(text));

    // Decimals of every shape: leading and trailing zeros, long digit runs,
    // either separator, a sign.
    std::mt19937 random(730);
    const auto digits = [&](int count) {
        QString text;
        for (int i = 0; i < count; ++i)
            text += QChar(u'0' + int(random() % 10));
        return text;
    };
    // The generator has a fixed seed, so a failure comes up again on the next run. About a third
    // of the integer parts are 0, the others have 1 to 18 digits; three in four texts get a
    // separator and 0 to 17 digits more, possibly none.
    for (int i = 0; i < 20000; ++i) {
        QString text = random() % 8 == 0 ? QStringLiteral("-") : QString();
        text += random() % 3 == 0 ? QStringLiteral("0") : digits(int(random() % 18) + 1);
        if (random() % 4 != 0)
            text += (random() % 4 == 0 ? u',' : u'.') + digits(int(random() % 18));
        check(text);
    }
}
