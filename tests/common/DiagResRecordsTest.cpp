/*
 * Covers the diagnostic resource records: the byte form of their values, the list of changes a
 * channel writes, how it takes changes back, name patterns and the lifetime of collected
 * resources. Values are encoded by the helper, carried in change records and applied to a resource
 * by property id, so the expected byte arrays here fix the format both directions rely on. The
 * collection tests use a resource that counts its own destruction, to show who frees it and that
 * other collections drop it.
 */
#include "DiagResRecords.h"

#include "DiagResourcesUnit.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

// The channel the tests fill: every field away from its default.
TResRec& fillChannel(TResRec& channel)
{
    channel.ChannelKind = 3;
    channel.State = {-2, {{1, "Связь"}}, 7, {{2, "Нет ответа"}, {0, ""}}};
    channel.Flag = 1;
    channel.Texts = {{9, "x"}};
    channel.Text = "Канал";
    channel.Com = {true, "COM3", 115200, 8, 2, 1};
    return channel;
}

} // namespace

TEST(ResHelper, ValuesHaveTheServiceByteForm)
{
    TResRecCOM com{false, "COM1", 9600, 8, 0, 1};
    struct TCase
    {
        const char* What;
        TDinamicByteArray Encoded;
        QByteArray Expected;
    };
    // Integers are stored low byte first. A text is a two-byte length and its Windows-1251 bytes;
    // a text list is a four-byte count, then a code byte and a text for each entry. A port is its
    // name, a four-byte speed (9600 is 0x2580, so 0x80, 0x25, 0, 0) and three single bytes.
    const TCase cases[] = {
        {"byte", ResHelper::EncodeByte(0xA5), Bytes({0xA5})},
        {"int32", ResHelper::EncodeInt32(0x01020304), Bytes({4, 3, 2, 1})},
        {"negative int32", ResHelper::EncodeInt32(-2), Bytes({0xFE, 0xFF, 0xFF, 0xFF})},
        {"text", ResHelper::EncodeText("Ок"), Bytes({2, 0, 0xCE, 0xEA})},
        {"empty text", ResHelper::EncodeText(""), Bytes({0, 0})},
        {"texts", ResHelper::EncodeTexts({{5, "A"}, {0, ""}}), Bytes({2, 0, 0, 0, 5, 1, 0, 'A', 0, 0, 0})},
        {"port", ResHelper::EncodeCom(com), Bytes({4, 0, 'C', 'O', 'M', '1', 0x80, 0x25, 0, 0, 8, 0, 1})},
        {"connection block", ResHelper::EncodeConnectionInfo({7, "a", "бв"}),
         Bytes({7, 1, 0, 'a', 2, 0, 0xE1, 0xE2})},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.Encoded, c.Expected) << c.What;

    TResRecCOM decoded;
    ResHelper::DecodeCom(Bytes({4, 0, 'C', 'O', 'M', '1', 0x80, 0x25, 0, 0, 8, 0, 1}), decoded);
    EXPECT_EQ(decoded.PortName, "COM1");
    EXPECT_EQ(decoded.Speed, 9600);
    EXPECT_EQ(decoded.DataBits, 8);
    EXPECT_EQ(decoded.StopBits, 1);
    // The fifth byte is left over and ignored; only missing bytes are an error.
    EXPECT_EQ(ResHelper::DecodeInt32(Bytes({0xFE, 0xFF, 0xFF, 0xFF, 0x55})), -2);
    EXPECT_EQ(ResHelper::DecodeText(Bytes({2, 0, 0xCE, 0xEA})), "Ок");
    EXPECT_EQ(ResHelper::DecodeTexts(Bytes({2, 0, 0, 0, 5, 1, 0, 'A', 0, 0, 0})), (TResTexts{{5, "A"}, {0, ""}}));
    // The count reads as -1 when signed, and the result is an empty list, with no attempt to read
    // entries.
    EXPECT_TRUE(ResHelper::DecodeTexts(Bytes({0xFF, 0xFF, 0xFF, 0xFF})).isEmpty());
    const TResConnectionInfo info = ResHelper::DecodeConnectionInfo(Bytes({7, 1, 0, 'a', 2, 0, 0xE1, 0xE2}));
    EXPECT_EQ(info.Code, 7);
    EXPECT_EQ(info.First, "a");
    EXPECT_EQ(info.Second, "бв");
}

TEST(TResRec, WritesEveryPropertyInIdOrderWithItsConnections)
{
    TResourceManager manager;
    TResourcesService& service = manager.GetService(1);
    service.RegisterClass<TResRec>();
    service.RegisterClass<TResRecModemConnection>();
    // The connections are submitted as "3|b" before "3|a", so the sorted output below cannot come
    // from the order of arrival.
    service.SubmitChanges(4, {ResHelper::MakeChange(1, "3|b", 0, 0, ResHelper::EncodeByte(1)),
                              ResHelper::MakeChange(1, "3|a", 0, 0, ResHelper::EncodeByte(0)),
                              ResHelper::MakeChange(0, "3", 0, 12)});
    auto* channel = static_cast<TResRec*>(service.FindResource(4, 0, "3"));
    ASSERT_NE(channel, nullptr);
    fillChannel(*channel);

    TResourcePropList list;
    channel->WriteProperties(list, "3", {});
    QStringList heads;
    for (const TCustomResourcePropData& change : list)
        heads.append(QStringLiteral("%1 %2 %3 %4").arg(change.ResourceType).arg(change.ResourceName).arg(change.Flag).arg(change.PropertyId));
    // The channel's own properties come first by id. Then a change for the pattern "3|*" with flag
    // 1 and no value precedes the connections, which follow by name, each with its properties by
    // id. Property 12 of the channel comes last, after the connections.
    EXPECT_EQ(heads, (QStringList{"0 3 0 0", "0 3 0 2", "0 3 0 3", "0 3 0 4", "0 3 0 5", "0 3 0 6", "0 3 0 7",
                                  "0 3 0 8", "0 3 0 10", "0 3 0 11", "1 3|* 1 0", "1 3|a 0 0", "1 3|a 0 2",
                                  "1 3|a 0 3", "1 3|a 0 4", "1 3|a 0 5", "1 3|a 0 6", "1 3|b 0 0", "1 3|b 0 2",
                                  "1 3|b 0 3", "1 3|b 0 4", "1 3|b 0 5", "1 3|b 0 6", "0 3 0 12"}));
    EXPECT_EQ(list[0].Value, Bytes({3}));
    EXPECT_EQ(list[1].Value, Bytes({0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(list[8].Value, Bytes({1}));
    EXPECT_TRUE(list[10].Value.isEmpty());
    // Entry 17 is the first property of "3|b", which was submitted with the value 1.
    EXPECT_EQ(list[17].Value, Bytes({1}));
    EXPECT_TRUE(list.last().Value.isEmpty());

    list.clear();
    // The filter asks for the port first, but the output keeps id order and leaves out the
    // connections. The speed 115200 is 0x0001C200, hence the bytes 0x00, 0xC2, 0x01, 0x00.
    channel->WriteProperties(list, "3", {kResPropCom, kResPropKind});
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].PropertyId, kResPropKind);
    EXPECT_EQ(list[1].Value, Bytes({4, 0, 'C', 'O', 'M', '3', 0x00, 0xC2, 0x01, 0x00, 8, 2, 1}));
}

TEST(TResRec, AValueTooShortKeepsTheField)
{
    TResourceManager manager;
    TResourcesService& service = manager.GetService(1);
    TResRec channel;
    fillChannel(channel);
    // Each value ends before its last field is complete. The state texts hold one whole entry and
    // break off inside the second, and the port lacks only its last byte, so storing parts while
    // decoding would show up as a changed field.
    const std::pair<quint8, QByteArray> shortValues[] = {
        {kResPropKind, {}},
        {kResPropStateCode, Bytes({1, 2, 3})},
        {kResPropStateTexts, Bytes({2, 0, 0, 0, 5, 1, 0, 'A', 0, 0})},
        {kResPropErrorTexts, Bytes({1, 0, 0})},
        {kResPropText, Bytes({5, 0, 'a', 'b'})},
        {kResPropTexts, Bytes({1, 0, 0, 0, 1, 9})},
        {kResPropCom, Bytes({4, 0, 'C', 'O', 'M', '1', 0x80, 0x25, 0, 0, 8, 0})},
    };
    for (const auto& [id, value] : shortValues) {
        EXPECT_THROW(channel.ApplyProperty(ResHelper::MakeChange(0, "3", 0, id, value), service, 1),
                     EDinamicByteArray)
            << int(id);
    }
    // A second record filled the same way is the reference. Comparing the written lists covers
    // each property the record writes without naming the fields here.
    TResRec expected;
    fillChannel(expected);
    TResourcePropList before;
    TResourcePropList after;
    expected.WriteProperties(before, "3", {});
    channel.WriteProperties(after, "3", {});
    EXPECT_EQ(after, before);
}

TEST(TResRec, TakesOnlyValuesOfItsOwnType)
{
    TResourceManager manager;
    TResourcesService& service = manager.GetService(1);
    TResRec channel;
    // The first change has another resource type and the second carries the clear flag, so the
    // kind stays 0. Only the third, with type 0 and no flag, sets it.
    channel.ApplyProperty(ResHelper::MakeChange(1, "3", 0, kResPropKind, Bytes({2})), service, 1);
    channel.ApplyProperty(ResHelper::MakeChange(0, "3", kResFlagClear, kResPropKind, Bytes({2})), service, 1);
    EXPECT_EQ(channel.ChannelKind, 0);
    channel.ApplyProperty(ResHelper::MakeChange(0, "3", 0, kResPropKind, Bytes({2})), service, 1);
    EXPECT_EQ(channel.ChannelKind, 2);
}

TEST(ResNameMatches, AStarStandsForTheRestOfTheName)
{
    struct TCase
    {
        const char* Pattern;
        const char* Name;
        bool Matches;
    };
    // Text before the star must match in full, including the bar, so "1|*" takes "1|" but neither
    // "1" nor "11|a". Without a star the whole name must match. Letter case is ignored.
    const TCase cases[] = {
        {"1|*", "1|a", true},     {"1|*", "1|", true},   {"1|*", "11|a", false}, {"1|*", "21|a", false},
        {"1|*", "1", false},      {"*", "anything", true}, {"5", "5", true},     {"5", "55", false},
        {"com|*", "COM|x", true}, {"a", "A", true},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ResNameMatches(c.Pattern, c.Name), c.Matches) << c.Pattern << " " << c.Name;
}

namespace {

// A resource that tells when it goes.
class TWatchedRes final : public TCustomRes
{
public:
    // The counter is held by reference and must outlive the resource, whose destructor writes to
    // it.
    explicit TWatchedRes(int& destroyed) : m_destroyed(destroyed) {}
    ~TWatchedRes() override { ++m_destroyed; }

    qint32 ResourceType() const override { return 9; }
    void WriteProperties(TResourcePropList&, const QString&, const QList<quint8>&) const override {}
    void ApplyProperty(const TCustomResourcePropData&, TResourcesService&, qint32) override {}

private:
    int& m_destroyed;
};

} // namespace

TEST(TCustomResPropCollection, AResourceFreedElsewhereLeavesEveryCollection)
{
    int destroyed = 0;
    auto* resource = new TWatchedRes(destroyed);
    TCustomResPropCollection first;
    TCustomResPropCollection second;
    first.AddObject("x", resource);
    first.AddObject("y", nullptr);
    second.AddObject("x", resource);
    delete resource;
    // The entry with a null object stays; only entries that pointed to the deleted resource are
    // removed, in both collections.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(first.Count(), 1);
    EXPECT_EQ(first.Name(0), "y");
    EXPECT_EQ(second.Count(), 0);
}

TEST(TCustomResPropCollection, AnOwningCollectionFreesWhatLeavesItAndOthersForget)
{
    int destroyed = 0;
    auto* kept = new TWatchedRes(destroyed);
    {
        // Held by pointer so that it can be destroyed before the owning collection while both
        // still hold the same resource.
        auto other = std::make_unique<TCustomResPropCollection>();
        TCustomResPropCollection owning(true);
        owning.AddObject("a", new TWatchedRes(destroyed));
        owning.AddObject("b", kept);
        other->AddObject("b", kept);
        // Replacing frees the first resource and deleting the entry frees its replacement, giving
        // counts 1 and 2. "b" then moves to index 0, is found regardless of case, and is freed as
        // the third when the owning collection goes out of scope.
        owning.SetObject(0, new TWatchedRes(destroyed));
        EXPECT_EQ(destroyed, 1);
        owning.Delete(0);
        EXPECT_EQ(destroyed, 2);
        // The collection that goes first must not be told about later.
        other.reset();
        EXPECT_EQ(owning.IndexOf("B"), 0);
    }
    EXPECT_EQ(destroyed, 3);
}
