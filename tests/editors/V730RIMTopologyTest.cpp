// The topology's records and lists: numbers, orders and lookups, re-placing
// records whose keys change, node slots and links, the group/address map.

#include "V730RIMTopology.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// A model loaded from element lines inside a root element.
class RIMModel : public ::testing::Test
{
protected:
    // The helper adds the single root, so tests can pass several sibling elements. A failed ASSERT
    // leaves Load alone, not the calling test, which then goes on with a config that did not load.
    void Load(const QString& elements)
    {
        ASSERT_TRUE(config.LoadFromXML("<configurator_state>" + elements + "</configurator_state>"));
    }

    // The lookup goes by serial number, so "1" finds 1-70. Tests use the result without a null
    // check, so the id must exist in the loaded text.
    TPlmNet* Meter(const QString& unitId) { return config.PlmNets().FindBySerial(unitId); }
    TNode* Node(const QString& nodeId) { return config.Nodes().FindById(nodeId); }

    // Texts are collected in the order given, so one comparison checks both membership and order.
    template <class T>
    static QStringList Ids(const QList<T*>& records)
    {
        QStringList ids;
        for (const T* record : records)
            ids << record->Id();
        return ids;
    }

    // Googletest builds a new fixture for each TEST_F, so records and search positions do not
    // carry over between tests.
    TRIMConfig config;
};

// Values go into the markup unescaped, so callers must pass text that is already valid inside an
// XML attribute.
QString MeterElement(const QString& unitId, const QString& group, const QString& address)
{
    return QStringLiteral("<plm_net unit_id=\"%1\" l_group=\"%2\" l_address=\"%3\"/>").arg(unitId, group, address);
}

} // namespace

TEST(V730RIMTopologyNumbers, DecimalSixtyFourBitWithOptionalSign)
{
    // The fallback passed to the parser is -99, so a row with that value expects the text to be
    // refused. The limit rows come in pairs: 9223372036854775807 parses, while one more falls back
    // instead of wrapping.
    struct Case
    {
        const char* text;
        qint64 value;
    } cases[] = {
        {"0", 0},
        {"12", 12},
        {"-5", -5},
        {"+7", 7},
        {"007", 7},
        {"12345678901", 12345678901},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"", -99},
        {"-", -99},
        {" 1", -99},
        {"1 ", -99},
        {"0x10", -99},
        {"1.5", -99},
        {"9223372036854775808", -99},
        {"-9223372036854775809", -99},
        {"١٢", -99},  // digits of another script are no decimal digits here
    };
    // The text is decoded as UTF-8 because the last row is not ASCII.
    for (const Case& c : cases)
        EXPECT_EQ(RIMTextToNumber(QString::fromUtf8(c.text), -99), c.value) << c.text;
}

TEST_F(RIMModel, MeterLookupByIdMatchesSerialNumberAndARimTypeOfValueZero)
{
    // The serial numbers here are 7, 8, 0 and 99999999999. "abc" is no number and counts as 0, and
    // the last value does not fit in 32 bits.
    Load("<plm_net unit_id=\"007-5\"/><plm_net unit_id=\"8-70\"/><plm_net unit_id=\"abc-70\"/>"
         "<plm_net unit_id=\"99999999999-70\"/>");
    EXPECT_EQ(config.PlmNets().FindById("7-70")->unit_id(), "007-5") << "the kind is not compared";
    EXPECT_EQ(config.PlmNets().FindById("99999999999-12")->unit_id(), "99999999999-70");
    EXPECT_EQ(config.PlmNets().FindById("88888888888-70"), nullptr)
        << "a long serial number is no default 0 that finds abc-70";
    // Serial 0 is what "abc" turns into, so a lookup for 0 reaches that meter.
    EXPECT_EQ(config.PlmNets().FindById("0-70")->unit_id(), "abc-70");

    TPlmNet* meter = config.PlmNets().FindById("8");
    meter->SetRimType("CE303");
    EXPECT_EQ(config.PlmNets().FindById("8"), meter) << "a type text that is no number counts as 0";
    // A type of 153 is a non-zero number, so the lookup by id no longer matches this meter.
    // FindBySerial disregards type and kind and still finds it.
    meter->SetRimType("153");
    EXPECT_EQ(config.PlmNets().FindById("8"), nullptr);
    EXPECT_EQ(config.PlmNets().FindBySerial("8-1"), meter);
    meter->SetRimType("0");
    EXPECT_EQ(config.PlmNets().FindById("8"), meter);
}

TEST_F(RIMModel, RecordsWhoseKeysChangeMoveInEveryIndexAndKeepTheirPlaceAmongEquals)
{
    // All three meters share group 2 and address 5, so these keys alone cannot order them. The
    // rest of the test checks that their order survives key changes.
    Load(MeterElement("1-70", "2", "5") + MeterElement("2-70", "2", "5") + MeterElement("3-70", "2", "5"));
    TPlmNet* first = Meter("1");
    // The type takes part in the lookup by id, so each change may move the record. Going to 153
    // and back must restore the starting order.
    first->SetRimType("153");
    first->SetRimType("");
    EXPECT_EQ(Ids(config.PlmNets().Items()), (QStringList{"1-70", "2-70", "3-70"}));

    // The setter re-places the record at once: the walk over group 2 that follows must no longer
    // meet 1-70.
    first->set_l_group("3");
    QStringList inGroup2;
    // FindNextByGroup takes no key. It continues the search begun by FindFirstByGroup and ends
    // with null.
    for (TPlmNet* m = config.PlmNets().FindFirstByGroup("2"); m; m = config.PlmNets().FindNextByGroup())
        inGroup2 << m->unit_id();
    EXPECT_EQ(inGroup2, (QStringList{"2-70", "3-70"}));
    // Coming back to group 2 puts 1-70 ahead of its equals again, not behind them as a plain
    // append would.
    first->set_l_group("2");
    QStringList cell;
    for (TPlmNet* m = config.PlmNets().FindFirstByGroupAddress("2", "5"); m; m = config.PlmNets().FindNextByGroupAddress())
        cell << m->unit_id();
    EXPECT_EQ(cell, (QStringList{"1-70", "2-70", "3-70"}));

    // A new id re-sorts the record: the serials become 2, 3, 9, so the former first meter now sits
    // at index 2.
    first->SetId("9-70");
    EXPECT_EQ(config.PlmNets().FindById("1"), nullptr);
    EXPECT_EQ(config.PlmNets().FindById("9"), first);
    EXPECT_EQ(config.PlmNets().GetItem(2), first);
}

TEST_F(RIMModel, EmptyTextsSortFirstAndEmptyThenFieldsOfALookupMatchAnything)
{
    // Route 1 has the levels 1, empty and 0, in that file order. Unit 5-70 has two memberships,
    // one with an empty route and no level.
    Load("<route route_id=\"1\" node_id=\"a\" index_r=\"1\"/><route route_id=\"1\" node_id=\"b\" index_r=\"\"/>"
         "<route route_id=\"1\" node_id=\"c\" index_r=\"0\"/>"
         "<list_route unit_id=\"5-70\" ind_relaying=\"0\" route=\"2\"/><list_route unit_id=\"5-70\" route=\"\"/>");
    EXPECT_EQ(config.Routes().GetItem(0)->node_id(), "b") << "an empty level sorts first";
    EXPECT_EQ(config.Routes().FindById("1")->node_id(), "b") << "any level of the route";
    EXPECT_EQ(config.ListRoutes().FindFirstByUnit("5-70")->route(), "");
    EXPECT_EQ(config.ListRoutes().FindNextByUnit()->route(), "2");
    EXPECT_EQ(config.ListRoutes().FindNextByUnit(), nullptr);
    // The arguments are route, level and unit. The empty level accepts the row at level 0, while
    // the next call asks for level 1 and finds nothing.
    EXPECT_EQ(config.ListRoutes().FindMember("2", "", "5-70")->ind_relaying(), "0");
    EXPECT_EQ(config.ListRoutes().FindMember("2", "1", "5-70"), nullptr);
}

TEST_F(RIMModel, RouteRowsByTextByNumberAndByNode)
{
    // The levels 10, 2 and 01 sort differently as text and as numbers, which lets the checks below
    // tell the two orders apart.
    Load("<route route_id=\"1\" node_id=\"3\" index_r=\"10\"/><route route_id=\"1\" node_id=\"4\" index_r=\"2\"/>"
         "<route route_id=\"10\" node_id=\"3\" index_r=\"0\"/><route route_id=\"2\" node_id=\"3\" index_r=\"x\"/>"
         "<route route_id=\"1\" node_id=\"5\" index_r=\"01\"/>");
    TRouteList& rows = config.Routes();
    EXPECT_EQ(rows.FindLevel("1", "1")->node_id(), "5") << "levels compare as numbers";
    // This overload takes the level as a number.
    EXPECT_EQ(rows.FindLevel("1", 10)->node_id(), "3");
    EXPECT_EQ(rows.FindLevel("1", "3"), nullptr);
    EXPECT_EQ(rows.FindLevel("2", "x"), nullptr) << "a level that is no number names no row";

    // GetItemInOrder compares levels as numbers, giving 1, 2, 10 within route 1. Route ids still
    // compare as text, so route 10 comes before route 2.
    QStringList inOrder;
    for (int i = 0; i < rows.GetCount(); ++i)
        inOrder << rows.GetItemInOrder(i)->route_id() + ":" + rows.GetItemInOrder(i)->index_r();
    EXPECT_EQ(inOrder, (QStringList{"1:01", "1:2", "1:10", "10:0", "2:x"}));
    // Items() compares levels as text, so 01, 10, 2. The rows were loaded as 10, 2 and, last of
    // all, 01.
    QStringList fileOrder;
    for (const TRoute* row : rows.Items())
        fileOrder << row->route_id() + ":" + row->index_r();
    EXPECT_EQ(fileOrder, (QStringList{"1:01", "1:10", "1:2", "10:0", "2:x"}));

    // The rows of one node come back by route id as text, hence 10 before 2.
    QStringList ofNode3;
    for (TRoute* row = rows.FindFirstByNode("3"); row; row = rows.FindNextByNode())
        ofNode3 << row->route_id();
    EXPECT_EQ(ofNode3, (QStringList{"1", "10", "2"}));
    EXPECT_EQ(rows.FindByNodeAndRoute("3", "2")->index_r(), "x");
    EXPECT_EQ(rows.CollectByRoute("1").size(), 3);
    // Routes 1, 2 and 10 are taken. The result is the smallest gap, 3, not one past the largest.
    EXPECT_EQ(rows.NextFreeId(), "3");
    // Single use means at most one route row: node 4 has one, "none" has no row and still passes,
    // and node 3 has three.
    EXPECT_TRUE(config.IsNodeSingleUse("4"));
    EXPECT_TRUE(config.IsNodeSingleUse("none"));
    EXPECT_FALSE(config.IsNodeSingleUse("3"));
}

TEST_F(RIMModel, MembershipsByUnitRouteAndLevel)
{
    // Units 10-70, 9-70 and 9-5 share route 1 and level 1. Their order depends on whether ids
    // compare as numbers or as text.
    Load("<list_route unit_id=\"10-70\" ind_relaying=\"1\" route=\"1\"/>"
         "<list_route unit_id=\"9-70\" ind_relaying=\"1\" route=\"1\"/>"
         "<list_route unit_id=\"9-5\" ind_relaying=\"1\" route=\"1\"/>"
         "<list_route unit_id=\"9-70\" ind_relaying=\"0\" route=\"2\"/>"
         "<list_route unit_id=\"3\" ind_relaying=\"0\" route=\"3\"/>");
    TListRouteList& members = config.ListRoutes();
    QStringList level1;
    for (TListRoute* m = members.FindFirstByLevel("1", "1"); m; m = members.FindNextByLevel())
        level1 << m->unit_id();
    EXPECT_EQ(level1, (QStringList{"9-5", "9-70", "10-70"})) << "serial, then kind, as numbers";
    EXPECT_EQ(Ids(members.CollectByRoute("1")), (QStringList{"10-70", "9-5", "9-70"})) << "unit_id as text";
    // The unit must match in full here: both memberships of 9-70 are returned, but not the one of
    // 9-5.
    EXPECT_EQ(Ids(members.CollectByUnit("9-70")), (QStringList{"9-70", "9-70"}));
    EXPECT_EQ(members.FindMember("1", "1", "9-70")->route(), "1");
    // The level text is the route followed by the level in brackets.
    EXPECT_EQ(members.GetItemInOrder(0)->LevelText(), "1(1)");
    EXPECT_EQ(members.NextFreeRoute(), "4");
    // One listed unit in the route is enough, so "x" does no harm. In the next check 9-70 does
    // exist, but in routes 1 and 2, not in 3.
    EXPECT_TRUE(members.RouteHasAny({"x", "3"}, "3"));
    EXPECT_FALSE(members.RouteHasAny({"x", "9-70"}, "3"));
    EXPECT_FALSE(members.AllOneRoute());

    TListRoute* m = members.FindMember("2", "0", "9-70");
    EXPECT_EQ(m->Caption(), QString::fromUtf8("Маршрут 2(0)"));
    EXPECT_EQ(m->Key(), "9-70_2(0)");
    // Raising the level rewrites the text from 0 to 1 and also moves the record in the level
    // index, so a search for route 2, level 1 finds it straight away.
    m->IncLevel();
    EXPECT_EQ(m->ind_relaying(), "1");
    EXPECT_EQ(members.FindFirstByLevel("2", "1"), m);
    // An empty level reads as -1. LevelText then drops the brackets, while Caption keeps them
    // empty.
    m->set_ind_relaying("");
    EXPECT_EQ(m->LevelText(), "2");
    EXPECT_EQ(m->GetLevel(), -1);
    EXPECT_EQ(m->Caption(), QString::fromUtf8("Маршрут 2()"));

    // Two members of route 4 at levels 0 and 3 count as one route, since the level plays no part.
    // An empty list gives false.
    TRIMConfig one;
    ASSERT_TRUE(one.LoadFromXML("<r><list_route unit_id=\"1\" route=\"4\" ind_relaying=\"0\"/>"
                                "<list_route unit_id=\"2\" route=\"4\" ind_relaying=\"3\"/></r>"));
    EXPECT_TRUE(one.ListRoutes().AllOneRoute());
    EXPECT_FALSE(TRIMConfig().ListRoutes().AllOneRoute());
}

TEST_F(RIMModel, NodeSlots)
{
    // The text "n" marks a free slot. Slot i has the bit 1 shifted left by i, so x at index 1
    // gives 2, y at index 3 gives 8, and the mask is 10.
    Load("<node node_id=\"1\" repeator1=\"n\" repeator2=\"x\" repeator3=\"n\" repeator4=\"y\"/>"
         "<node node_id=\"2\" repeator1=\"a\" repeator2=\"b\" repeator3=\"c\" repeator4=\"d\"/>");
    TNode* node = Node("1");
    EXPECT_EQ(node->UsedMask(), 10);
    EXPECT_EQ(node->UsedMaskText(), "10");
    EXPECT_EQ(node->UsedCount(), 2);
    // Meter ids in slots compare without case, so "Y" finds y in slot 3, bit 8.
    EXPECT_EQ(node->SlotBit("Y"), 8);
    EXPECT_EQ(node->SlotIndex("x"), 1);
    // 255 is the answer for a meter the node does not hold.
    EXPECT_EQ(node->SlotIndex("z"), 255);
    EXPECT_EQ(node->SlotIndex("n"), 255) << "the free mark is no meter";
    EXPECT_EQ(node->GetRepeater(4), "");
    // An index below 0 changes nothing, which the next two lines confirm: z still goes into the
    // free slot 0.
    node->SetRepeater(-1, "z");
    EXPECT_TRUE(node->AddRepeater("z"));
    EXPECT_EQ(node->GetRepeater(0), "z");
    // This fills slot 2, the last free one, so the next call must refuse. Node 2 was full from the
    // start.
    EXPECT_TRUE(node->AddRepeater("w"));
    EXPECT_FALSE(node->AddRepeater("v"));
    EXPECT_FALSE(Node("2")->AddRepeater("e"));
    // Neither the free mark nor an empty text can be removed as if it were a meter, and an index
    // past the four slots is refused too.
    EXPECT_FALSE(node->RemoveRepeater("n"));
    EXPECT_FALSE(node->RemoveRepeater(""));
    EXPECT_FALSE(node->RemoveRepeaterAt(7));
    // All four slots were in use, mask 15. Freeing slot 1 takes away 2 and leaves 13.
    EXPECT_TRUE(node->RemoveRepeaterAt(1));
    EXPECT_EQ(node->UsedMask(), 13);
    EXPECT_EQ(config.Nodes().NextFreeId(), "3");
}

TEST_F(RIMModel, NodeLinksParentsChildrenGroupAndMasks)
{
    // Node 1 holds 1-70, which leads to node 2; node 2 holds 2-70 and 3-70,
    // both leading to node 3; 4-70 leads to a node that does not exist.
    Load(MeterElement("1-70", "0", "1") + MeterElement("2-70", "0", "2") + MeterElement("3-70", "7", "3")
         + "<node node_id=\"1\" repeator1=\"1-70\" repeator2=\"n\" repeator3=\"n\" repeator4=\"n\"/>"
           "<node node_id=\"2\" repeator1=\"2-70\" repeator2=\"3-70\" repeator3=\"4-70\" repeator4=\"n\"/>"
           "<node node_id=\"3\" repeator1=\"n\" repeator2=\"n\" repeator3=\"n\" repeator4=\"n\"/>"
           "<repitor unit_id=\"1-70\" node_id=\"2\"/><repitor unit_id=\"2-70\" node_id=\"3\"/>"
           "<repitor unit_id=\"3-70\" node_id=\"3\"/><repitor unit_id=\"4-70\" node_id=\"9\"/>"
           "<route route_id=\"1\" node_id=\"1\" index_r=\"0\" mask=\"1\"/>"
           "<route route_id=\"2\" node_id=\"1\" index_r=\"0\" mask=\"x\"/>"
           "<route route_id=\"1\" node_id=\"2\" index_r=\"1\" mask=\"3\"/>");
    TNode* node2 = Node("2");
    // The path runs from the slot to its meter, from there to the repeater record with that
    // unit_id, and on to the node named by its node_id.
    EXPECT_EQ(Node("1")->ChildNode(0), node2);
    EXPECT_EQ(node2->ChildNode(0), Node("3"));
    EXPECT_EQ(node2->ChildNode(2), nullptr) << "a repeater leading to no node";
    // Slot 3 carries the free mark and slot 4 does not exist. Both give null.
    EXPECT_EQ(node2->ChildNode(3), nullptr);
    EXPECT_EQ(node2->ChildNode(4), nullptr);
    // Slots 0 and 1 both lead to node 3, which counts once. 4-70 leads to the absent node 9 and
    // adds nothing.
    EXPECT_EQ(node2->ChildCount(), 1);
    EXPECT_EQ(Node("3")->ChildCount(), 0);
    // The parent is the node holding a repeater that leads here: 1-70 sits in node 1 and leads to
    // node 2.
    EXPECT_EQ(node2->ParentNode(), Node("1"));
    EXPECT_EQ(Node("3")->ParentNode(), node2);
    EXPECT_EQ(Node("1")->ParentNode(), nullptr);
    EXPECT_EQ(node2->Group(), "7") << "the first group other than 0";
    EXPECT_EQ(Node("1")->Group(), "0");
    EXPECT_EQ(Node("3")->Group(), "");
    EXPECT_EQ(config.Nodes().FindByRepeater("3-70"), node2);
    // A meter that no node holds is passed over in the middle of the list, but in first place it
    // makes the result null, as the check with "x" in front shows.
    EXPECT_EQ(config.Nodes().CommonNode({"2-70", "x", "3-70"}), node2);
    EXPECT_EQ(config.Nodes().CommonNode({"2-70", "1-70"}), nullptr);
    EXPECT_EQ(config.Nodes().CommonNode({"x", "2-70"}), nullptr);
    EXPECT_EQ(config.Nodes().CommonNode({}), nullptr);
    // The lookup takes the row one level below the given one in the same route: level 1 leads to
    // the row at level 0, whose node is 1. Level 0 has nothing before it.
    EXPECT_EQ(config.PrevLevelNode("1", "1"), Node("1"));
    EXPECT_EQ(config.PrevLevelNode("1", "junk"), Node("1")) << "a level that is no number counts as 1";
    EXPECT_EQ(config.PrevLevelNode("1", "0"), nullptr);

    // Freeing slot bit 2 of node 2 clears it in the rows of its parent, node 1;
    // a mask that is no number stays.
    EXPECT_TRUE(node2->RemoveRepeater("3-70"));
    EXPECT_EQ(node2->GetRepeater(1), "n");
    // Mask 1 does not contain bit 2, so the first removal leaves it at 1. Removing 2-70 then frees
    // slot 0, bit 1, and the mask drops to 0.
    EXPECT_EQ(config.Routes().FindLevel("1", "0")->mask(), "1");
    EXPECT_TRUE(node2->RemoveRepeater("2-70"));
    EXPECT_EQ(config.Routes().FindLevel("1", "0")->mask(), "0");
    EXPECT_EQ(config.Routes().FindLevel("2", "0")->mask(), "x");
    EXPECT_EQ(config.Routes().FindLevel("1", "1")->mask(), "3") << "the node's own row is not its parent's";
}

TEST_F(RIMModel, GroupAndAddressOccupancy)
{
    // The data mixes meters inside the map of groups 0 to 255 and addresses 1 to 255 with some
    // outside it: group 256, address 300 and group "x".
    Load(MeterElement("1-70", "0", "5") + MeterElement("2-70", "3", "1") + MeterElement("3-70", "3", "2")
         + MeterElement("4-70", "256", "3") + MeterElement("5-70", "4", "300") + MeterElement("6-70", "x", "4")
         + MeterElement("7-70", "9", "6") + MeterElement("8-70", "10", "6"));
    const TPlmNetList& meters = config.PlmNets();
    EXPECT_EQ(meters.SingleGroupAt(5), -2) << "group 0 holds the address in every group";
    // The result is the group when exactly one holds the address, -2 when several do, as groups 9
    // and 10 do for address 6, and -1 when none does.
    EXPECT_EQ(meters.SingleGroupAt(1), 3);
    EXPECT_EQ(meters.SingleGroupAt(6), -2);
    EXPECT_EQ(meters.SingleGroupAt(3), -1) << "group 256 is outside the map";
    EXPECT_EQ(meters.SingleGroupAt(4), -1);
    EXPECT_EQ(meters.SingleGroupAt(300), -1);
    EXPECT_EQ(meters.SingleGroupAt(0), -1);
    // In group 3 the addresses 1 and 2 are taken. The meter at address 3 has group 256 and does
    // not block it.
    EXPECT_EQ(meters.FirstFreeAddress("3"), 3);
    EXPECT_EQ(meters.FirstFreeAddress("7"), 1);
    // For group 0 an address must be free in every group, so 1 and 2, held in group 3, are ruled
    // out and 3 is next.
    EXPECT_EQ(meters.FirstFreeAddress("0"), 3);
    EXPECT_EQ(meters.FirstFreeAddress("256"), -1);
    EXPECT_EQ(meters.FirstFreeAddress("-1"), -1);
    EXPECT_EQ(meters.FirstFreeAddress("x"), -1);
    // A group 0 meter counts in each numbered group, so group 3 has its own two plus 1-70.
    EXPECT_EQ(meters.CountInGroup("3"), 3);
    EXPECT_EQ(meters.CountInGroup("0"), 1);
    // 5-70 names group 4, but its address 300 is outside the map, so the one counted is 1-70 from
    // group 0.
    EXPECT_EQ(meters.CountInGroup("4"), 1);
    EXPECT_EQ(meters.CountInGroup("x"), 0);

    TRIMConfig full;
    for (int a = 1; a <= 255; ++a) {
        // SyncDevice adds the meter here, since the model starts empty. Group and address are set
        // afterwards through the record.
        ASSERT_TRUE(full.SyncDevice(QString::number(a) + "-70", "", "", "", false, "", ""));
        TPlmNet* meter = full.PlmNets().FindById(QString::number(a));
        meter->set_l_group("1");
        meter->set_l_address(QString::number(a));
    }
    EXPECT_EQ(full.PlmNets().FirstFreeAddress("1"), -1);
    // With group 1 full, no address is free in every group, so group 0 has none to offer, while
    // the untouched group 2 still starts at 1.
    EXPECT_EQ(full.PlmNets().FirstFreeAddress("0"), -1);
    EXPECT_EQ(full.PlmNets().FirstFreeAddress("2"), 1);
}

TEST_F(RIMModel, SetGroupAddress)
{
    // 1-70 at (group 3, address 1); 2-70 at (3, 2); 3-70 holds address 5 in
    // every group; 4-70 has none; 5-70 is a relay at (3, 4); 6-70 is a member
    // of level 1 at (3, 6).
    const QString topology = MeterElement("1-70", "3", "1") + MeterElement("2-70", "3", "2") + MeterElement("3-70", "0", "5")
        + MeterElement("4-70", "", "") + MeterElement("5-70", "3", "4") + MeterElement("6-70", "3", "6")
        + "<node node_id=\"1\" repeator1=\"5-70\" repeator2=\"n\" repeator3=\"n\" repeator4=\"n\"/>"
          "<list_route unit_id=\"6-70\" ind_relaying=\"1\" route=\"1\"/>";
    // An empty address asks the model to choose. It keeps the meter's own one if that is free in
    // the new group, otherwise it takes the smallest free one: 1-70 moving to group 4 stays at 1,
    // while 4-70, which has none, gets 3 in group 3 because 1 and 2 are taken.
    struct Case
    {
        const char* meter;
        const char* group;
        const char* address;
        bool allowed;
        const char* after;  // group+address when allowed
    } cases[] = {
        {"1-70", "3", "1", true, "3+1"},
        {"1-70", "3", "", true, "3+1"},
        {"1-70", "3", "2", false, ""},
        {"1-70", "3", "3", true, "3+3"},
        {"1-70", "4", "2", true, "4+2"},
        {"1-70", "4", "5", false, ""},
        {"1-70", "4", "", true, "4+1"},
        {"2-70", "3", "", true, "3+2"},
        {"4-70", "3", "", true, "3+3"},
        {"4-70", "7", "", true, "7+1"},
        {"4-70", "3", "0", false, ""},
        {"4-70", "3", "x", false, ""},
        {"4-70", "256", "1", false, ""},
        {"4-70", "-1", "1", false, ""},
        {"4-70", "3", "256", false, ""},
        {"4-70", "0", "", true, "0+3"},
        {"4-70", "0", "1", false, ""},
        {"4-70", "0", "7", true, "0+7"},
        {"4-70", "0", "300", false, ""},
        // Group 0 keeps a meter's own address when no other meter holds it,
        // and refuses an address another meter holds.
        {"1-70", "0", "", true, "0+1"},
        {"1-70", "0", "1", true, "0+1"},
        {"1-70", "0", "2", false, ""},
        {"1-70", "0", "7", true, "0+7"},
        {"3-70", "0", "", true, "0+5"},
        {"2-70", "0", "5", false, ""},
        // Relays and members beyond level 0 keep their group.
        {"5-70", "4", "4", false, ""},
        {"5-70", "3", "3", true, "3+3"},
        {"5-70", "0", "4", true, "0+4"},
        {"6-70", "4", "", false, ""},
        {"6-70", "3", "", true, "3+6"},
    };
    for (const Case& c : cases) {
        // Each row runs as a dry check and as a real change. Both must give the same answer.
        for (bool checkOnly : {true, false}) {
            // A new model for each run keeps one row's move from changing the occupancy the next
            // row sees.
            TRIMConfig model;
            ASSERT_TRUE(model.LoadFromXML("<r>" + topology + "</r>"));
            // The saved text covers all the records, so comparing it shows that a dry check or a
            // refusal touched nothing, not even another meter.
            const QString before = model.SaveToXML();
            TPlmNet* meter = model.PlmNets().FindById(c.meter);
            const QString label = QStringLiteral("%1 -> (%2, %3) check %4").arg(c.meter, c.group, c.address).arg(checkOnly);
            EXPECT_EQ(meter->SetGroupAddress(c.group, c.address, checkOnly), c.allowed) << label.toStdString();
            if (checkOnly || !c.allowed) {
                EXPECT_EQ(model.SaveToXML(), before) << label.toStdString();
            } else {
                EXPECT_EQ(meter->GroupAddressKey(), c.after) << label.toStdString();
            }
        }
    }
}

TEST_F(RIMModel, MeterDerivedValues)
{
    // Group "04" tells the text from the value: the key keeps "04" while GroupValue gives 4. Meter
    // 13 has no dash, so its whole id is the serial part and the kind is empty.
    Load(MeterElement("12-70", "04", "9") + MeterElement("13", "", "")
         + "<list_route unit_id=\"12-70\" route=\"1\"/><list_route unit_id=\"13\" route=\"1\"/>"
           "<list_route unit_id=\"13\" route=\"2\"/>");
    const TPlmNet* meter = Meter("12");
    EXPECT_EQ(meter->GroupAddressKey(), "04+9");
    EXPECT_EQ(meter->GroupValue(), 4);
    EXPECT_EQ(meter->SerialPart(), "12");
    EXPECT_EQ(meter->KindPart(), "70");
    // Meter 12 belongs to route 1 alone, meter 13 to routes 1 and 2.
    EXPECT_TRUE(meter->IsInOneRoute());
    EXPECT_EQ(Meter("13")->GroupValue(), 0);
    EXPECT_EQ(Meter("13")->KindPart(), "");
    EXPECT_EQ(Meter("13")->SerialPart(), "13");
    EXPECT_FALSE(Meter("13")->IsInOneRoute());
    EXPECT_EQ(Meter("13")->GroupAddressKey(), "+");

    // This row belongs to no list, so the level methods must work without one. An empty level
    // reads as -1, and one step up gives 0.
    TRoute row;
    EXPECT_EQ(row.GetLevel(), -1);
    row.IncLevel();
    EXPECT_EQ(row.index_r(), "0");
    // This is the largest qint64, where adding one would overflow, so IncLevel leaves the level as
    // it is.
    row.set_index_r("9223372036854775807");
    row.IncLevel();
    EXPECT_EQ(row.index_r(), "9223372036854775807") << "no level beyond the largest";
}

TEST_F(RIMModel, RouteGroupSkipsLevelZero)
{
    // Route 1 has group 5 at level 0, 0 at level 1 and 6 at level 2. Level 0 is skipped and a
    // group other than 0 is preferred, so the answer is 6.
    Load(MeterElement("1-70", "5", "1") + MeterElement("2-70", "0", "2") + MeterElement("3-70", "6", "3")
         + "<list_route unit_id=\"1-70\" ind_relaying=\"0\" route=\"1\"/>"
           "<list_route unit_id=\"2-70\" ind_relaying=\"1\" route=\"1\"/>"
           "<list_route unit_id=\"3-70\" ind_relaying=\"2\" route=\"1\"/>"
           "<list_route unit_id=\"2-70\" ind_relaying=\"1\" route=\"2\"/>"
           "<list_route unit_id=\"9-70\" ind_relaying=\"1\" route=\"3\"/>");
    EXPECT_EQ(config.ListRoutes().RouteGroup("1"), "6");
    // The sole member has group 0, which is returned when nothing better turns up.
    EXPECT_EQ(config.ListRoutes().RouteGroup("2"), "0");
    EXPECT_EQ(config.ListRoutes().RouteGroup("3"), "") << "no member meter found";
}

TEST_F(RIMModel, ListsOwnTheirRecordsAndApplyTheirAddingRules)
{
    // Add takes ownership and returns the stored record, or null when a rule refuses it. Two
    // default nodes share the empty id, so the second is refused.
    EXPECT_NE(config.Nodes().Add(std::make_unique<TNode>()), nullptr);
    EXPECT_EQ(config.Nodes().Add(std::make_unique<TNode>()), nullptr) << "a second node with the empty id";
    EXPECT_NE(config.Repitors().Add(std::make_unique<TRepitor>("a", "1")), nullptr);
    // Repeater ids compare without case, so "A" is a duplicate of "a".
    EXPECT_EQ(config.Repitors().Add(std::make_unique<TRepitor>("A", "2")), nullptr);
    // An empty route id is filled in on adding with the smallest free number: 1 for this row, 2
    // for the next.
    TRoute* row = config.Routes().Add(std::make_unique<TRoute>("", "1", "0", "0"));
    EXPECT_EQ(row->route_id(), "1");
    // Adding also links the record to its list and, through that, to the model.
    EXPECT_EQ(row->OwnerList(), &config.Routes());
    EXPECT_EQ(row->Config(), &config);
    EXPECT_EQ(config.Routes().Add(std::make_unique<TRoute>("", "1", "0", "0"))->route_id(), "2");
    // The pointer must not be used after this call, as the list owned the record.
    config.Routes().Remove(row);
    EXPECT_EQ(config.Routes().GetCount(), 1);
    config.Clear();
    EXPECT_EQ(config.Nodes().GetCount() + config.Repitors().GetCount() + config.Routes().GetCount(), 0);
    EXPECT_EQ(config.SaveToXML(), "<configurator_state version=\"1.0\" encoding=\"utf-8\">\r\n</configurator_state>");
}
