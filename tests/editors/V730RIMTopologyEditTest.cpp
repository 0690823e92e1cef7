// The topology's editing operations. Every operation that takes checkOnly runs
// through CheckThenApply: the check must change nothing (unwritten fields
// included) and answer what the change itself answers.

#include "V730RIMTopology.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The number before the dash serves as address_485 too. An empty address still writes the
// attribute, which is how the fixture makes a meter without an address.
QString MeterElement(int serial, const QString& group, const QString& address)
{
    return QStringLiteral("<plm_net unit_id=\"%1-70\" l_group=\"%2\" l_address=\"%3\" address_485=\"%1\" phase=\"A\"/>")
        .arg(QString::number(serial), group, address);
}

// GoogleTest builds a new fixture for each test, so every test starts from the same ten meters and
// may change config freely. The helpers below send the operations through CheckThenApply, which
// lets a test state just the expected answer and the resulting model.
class RIMEdit : public ::testing::Test
{
protected:
    // Meters 1-70 to 8-70 in group 1 at addresses 1 to 8, 9-70 without an
    // address, 10-70 in group 2.
    void SetUp() override
    {
        QString text = QStringLiteral("<configurator_state>");
        for (int serial = 1; serial <= 8; ++serial)
            text += MeterElement(serial, "1", QString::number(serial));
        text += MeterElement(9, "1", "") + MeterElement(10, "2", "1");
        // A failed ASSERT in SetUp keeps the test body from running, so no test works on a
        // half-loaded model.
        ASSERT_TRUE(config.LoadFromXML(text + "</configurator_state>"));
        // These fields get values of their own because the saved text lacks them: a check that
        // reset one of them would otherwise go unnoticed.
        for (TPlmNet* meter : config.PlmNets().Items()) {
            meter->SetDescription("d" + meter->unit_id());
            meter->SetCheckState(TPlmNet::CheckOnLine);
            meter->SetAttention(true);
        }
    }

    // The saved text and every field the text does not hold.
    QString Snapshot() const
    {
        // Meters are listed in the order of Items(), so a change of their order shows as a
        // difference as well.
        QString state = config.SaveToXML();
        for (const TPlmNet* meter : config.PlmNets().Items())
            state += QStringLiteral("|%1 %2 %3 %4 %5 %6")
                         .arg(meter->unit_id(), meter->Description(), meter->RimType(), meter->DeviceId())
                         .arg(meter->CheckState())
                         .arg(meter->Attention());
        return state;
    }

    // The operation with checkOnly, then without; the answer of the change.
    bool CheckThenApply(const std::function<bool(bool)>& operation)
    {
        // The operation runs twice, so a captured output such as the route number is written by
        // the check and again by the change. The expectations here are EXPECT because ASSERT
        // cannot be used in a function that returns a value; callers put ASSERT_TRUE around the
        // call when later steps depend on it.
        const QString before = Snapshot();
        const bool allowed = operation(true);
        EXPECT_EQ(Snapshot(), before) << "the check changed the model";
        const bool done = operation(false);
        EXPECT_EQ(done, allowed) << "the check and the change disagree";
        if (!done) {
            EXPECT_EQ(Snapshot(), before) << "a refused change changed the model";
        }
        return done;
    }

    // The records of the four lists other than the meters, as saved.
    QStringList Topology() const
    {
        // The first and last lines belong to the enclosing element and are dropped. What remains
        // keeps the saved order: nodes, repeater records, route rows, members. With all of these
        // gone the list is empty, which the test of DeleteRoute relies on.
        QStringList lines = config.SaveToXML().split("\r\n");
        lines.removeFirst();
        lines.removeLast();
        lines.removeIf([](const QString& line) { return line.startsWith("<plm_net"); });
        return lines;
    }

    // Gives null for an id that is not in the list, which the tests use to see that a node is
    // gone.
    TNode* Node(const QString& nodeId) { return config.Nodes().FindById(nodeId); }

    // The caller passes no number: route receives the one the configuration picked.
    bool NewRoute(const QStringList& unitIds, QString& route)
    {
        return CheckThenApply([&](bool checkOnly) { return config.NewRoute(unitIds, route, checkOnly); });
    }
    // The level names the one to continue from, so the meters land one deeper: continuing level 0
    // puts them at level 1.
    bool Continue(const QString& route, const QString& level, const QStringList& unitIds)
    {
        return CheckThenApply([&](bool checkOnly) { return config.ContinueRoute(route, level, checkOnly, unitIds); });
    }
    // The operation finds the meter's level in the route itself and hands it back through k.
    // Callers that don't need it leave level null.
    bool MakeRelay(const QString& route, const QString& unitId, QString* level = nullptr)
    {
        QString k;
        const bool done = CheckThenApply([&](bool checkOnly) { return config.MakeDeviceRelay(route, k, checkOnly, unitId); });
        if (level)
            *level = k;
        return done;
    }
    // Here the node comes before the route, unlike in the helpers above.
    bool AddRepeaters(const QString& nodeId, const QString& route, const QStringList& unitIds)
    {
        return CheckThenApply([&](bool checkOnly) { return config.AddRepeaters(nodeId, route, checkOnly, unitIds); });
    }

    // Route 1: 1-70 and 2-70 at level 0, 3-70 and 4-70 at level 1; node 1
    // holds 1-70 at level 0 and leads to node 2, which holds 3-70 and 4-70 at
    // level 1.
    void BuildTwoLevels()
    {
        // A failed ASSERT leaves this helper but not the test that called it, so later failures in
        // that test may only be consequences of the first one.
        QString route;
        ASSERT_TRUE(NewRoute({"1-70", "2-70"}, route));
        ASSERT_EQ(route, "1");
        QString level;
        // The relay has to come first: ContinueRoute refuses a level that has no node yet.
        ASSERT_TRUE(MakeRelay("1", "1-70", &level));
        EXPECT_EQ(level, "0");
        ASSERT_TRUE(Continue("1", "0", {"3-70", "4-70"}));
        // Making 3-70 a relay creates node 2 and links it to the level above by the repeater
        // record from 1-70 to node 2. Only then is there a node whose second slot 4-70 can take.
        ASSERT_TRUE(MakeRelay("1", "3-70", &level));
        EXPECT_EQ(level, "1");
        ASSERT_TRUE(AddRepeaters("2", "1", {"4-70"}));
    }

    // BuildTwoLevels, then 5-70 and 6-70 at level 2 with node 3 holding 5-70,
    // and 7-70 at level 3 with node 4 holding it.
    void BuildFourLevels()
    {
        // Each level again needs its relay before the next one can be added. The last node, 4, has
        // no level behind it, so 7-70 has no repeater record.
        BuildTwoLevels();
        ASSERT_TRUE(Continue("1", "1", {"5-70", "6-70"}));
        ASSERT_TRUE(MakeRelay("1", "5-70"));
        ASSERT_TRUE(Continue("1", "2", {"7-70"}));
        ASSERT_TRUE(MakeRelay("1", "7-70"));
    }

    TRIMConfig config;
};

} // namespace

TEST_F(RIMEdit, RoutesAreBuiltLevelByLevel)
{
    BuildTwoLevels();
    // An "n" marks a free slot. The mask counts slots as bits: 3 in the row of level 0 is 1 + 2,
    // the slots of 3-70 and 4-70 in node 2, the next node down.
    EXPECT_EQ(Topology(), (QStringList{
                              "<node node_id=\"1\" repeator1=\"1-70\" repeator2=\"n\" repeator3=\"n\" repeator4=\"n\"/>",
                              "<node node_id=\"2\" repeator1=\"3-70\" repeator2=\"4-70\" repeator3=\"n\" repeator4=\"n\"/>",
                              "<repitor unit_id=\"1-70\" node_id=\"2\"/>",
                              "<route route_id=\"1\" node_id=\"1\" index_r=\"0\" mask=\"3\"/>",
                              "<route route_id=\"1\" node_id=\"2\" index_r=\"1\" mask=\"1\"/>",
                              "<list_route unit_id=\"1-70\" ind_relaying=\"0\" route=\"1\"/>",
                              "<list_route unit_id=\"2-70\" ind_relaying=\"0\" route=\"1\"/>",
                              "<list_route unit_id=\"3-70\" ind_relaying=\"1\" route=\"1\"/>",
                              "<list_route unit_id=\"4-70\" ind_relaying=\"1\" route=\"1\"/>",
                          }));
    // The saved text names nodes by id; the links between the node objects are tested separately.
    EXPECT_EQ(Node("2")->ParentNode(), Node("1"));
    EXPECT_EQ(Node("1")->ChildNode(0), Node("2"));

    // The next level is taken: continuing level 0 again is refused.
    EXPECT_FALSE(Continue("1", "0", {"5-70"}));
    // A relay is one already; a member of the level joins the node's slots.
    EXPECT_TRUE(MakeRelay("1", "4-70"));
    EXPECT_FALSE(MakeRelay("1", "9-70")) << "no member of the route";
    EXPECT_FALSE(MakeRelay("", "1-70"));
}

TEST_F(RIMEdit, NewRouteNeedsAddressedMetersAndTakesANumberFreeOfRowsAndMembers)
{
    QString route;
    // One unfit meter refuses the whole list: 3-70 alone would do, yet no route is made for it.
    EXPECT_FALSE(NewRoute({"3-70", "9-70"}, route)) << "9-70 has no address";
    EXPECT_FALSE(NewRoute({"3-70", "99-70"}, route)) << "no such meter";
    EXPECT_FALSE(NewRoute({}, route));
    // The row is put in directly, without members, and names a node that does not exist. Looking
    // for free numbers among the members alone would hand out 1 again.
    ASSERT_TRUE(config.Routes().Add(std::make_unique<TRoute>("1", "7", "0", "0")));
    ASSERT_TRUE(NewRoute({"3-70", "4-70"}, route));
    EXPECT_EQ(route, "2") << "a row without members still holds route 1";
    EXPECT_EQ(config.ListRoutes().CollectByLevel("2", "0").size(), 2);
    ASSERT_TRUE(CheckThenApply([&](bool checkOnly) { return config.NewRouteForDevice("10-70", route, checkOnly); }));
    EXPECT_EQ(route, "3");
}

// Route 1 ends at level 1 and belongs to group 1, so 5-70 fits there. Route 2 does not exist yet,
// and the answer for its level 0 is still yes. This question has no checkOnly, so the loop
// compares the snapshots itself.
TEST_F(RIMEdit, CanAddToRouteLevel)
{
    BuildTwoLevels();
    struct Case
    {
        const char* route;
        const char* level;
        const char* unitId;
        bool allowed;
    } cases[] = {
        {"1", "1", "5-70", true},
        {"1", "0", "5-70", false},   // level 1 has members
        {"1", "1", "10-70", false},  // another group
        {"1", "1", "3-70", false},   // a member of the route
        {"1", "x", "5-70", false},
        {"1", "-1", "5-70", false},
        {"x", "1", "5-70", false},
        {"1", "1", "", false},
        {"2", "0", "10-70", true},  // level 0 takes any group
    };
    for (const Case& c : cases) {
        const QString before = Snapshot();
        EXPECT_EQ(config.CanAddToRouteLevel(c.route, c.level, c.unitId), c.allowed) << c.route << " " << c.level << " " << c.unitId;
        EXPECT_EQ(Snapshot(), before);
    }
}

// This operation is laxer than CanAddToRouteLevel about depth: it takes 10-70 into level 0
// although level 1 has members.
TEST_F(RIMEdit, AddToRouteFitsTheGroupAndRefusesLevelsThatAreNoNumbers)
{
    BuildTwoLevels();
    const auto add = [&](const QString& route, const QString& level, const QStringList& unitIds) {
        return CheckThenApply([&](bool checkOnly) { return config.AddToRoute(route, level, checkOnly, unitIds); });
    };
    EXPECT_FALSE(add("1", "x", {"5-70"}));
    EXPECT_FALSE(add("1", "-1", {"5-70"}));
    EXPECT_FALSE(add("1", "1", {}));
    EXPECT_FALSE(add("1", "1", {"10-70"})) << "group 2 in a route of group 1";
    EXPECT_FALSE(add("1", "1", {"3-70"})) << "already a member";
    // Route 5 has no members and no nodes, so there is no group that a meter at level 1 could be
    // compared with.
    EXPECT_FALSE(add("5", "1", {"5-70"})) << "a route without a group beyond level 0";
    EXPECT_TRUE(add("1", "0", {"10-70"})) << "level 0 takes any group";
    EXPECT_TRUE(CheckThenApply([&](bool checkOnly) { return config.AddToRouteWithDevice("1", "1", checkOnly, "5-70"); }));
    // An empty level finds the member at whatever level it sits.
    EXPECT_EQ(config.ListRoutes().FindMember("1", "", "5-70")->ind_relaying(), "1");
}

TEST_F(RIMEdit, ContinueRouteNeedsTheLevelsNodeAndItsGroup)
{
    QString route;
    // Level 0 may mix groups, here 1 and 2. The choice of relay then decides the group for the
    // next level: with 10-70 the node is of group 2, which shuts out 3-70.
    ASSERT_TRUE(NewRoute({"1-70", "10-70"}, route));
    EXPECT_FALSE(Continue("1", "0", {"3-70"})) << "level 0 has no node yet";
    ASSERT_TRUE(MakeRelay("1", "10-70"));
    EXPECT_FALSE(Continue("1", "0", {"3-70"})) << "the node is of group 2";
    EXPECT_FALSE(Continue("1", "x", {"3-70"}));
    EXPECT_FALSE(Continue("1", "0", {}));
    // 10-70 has the node's group, so its membership alone is the reason for the refusal.
    EXPECT_FALSE(Continue("1", "0", {"10-70"})) << "already a member";
    EXPECT_FALSE(Continue("1", "0", {"9-70"})) << "9-70 has no address";
    // Meters are looked up by the number before the dash: "5" finds 5-70.
    config.PlmNets().FindById("5")->set_l_group("0");
    EXPECT_TRUE(CheckThenApply([&](bool checkOnly) { return config.ContinueRouteWithDevice("1", "0", checkOnly, "5-70"); }))
        << "group 0 fits every group";
    EXPECT_EQ(config.ListRoutes().FindMember("1", "1", "5-70")->route(), "1");
}

// A node has four slots, so a fifth meter refuses the call instead of being left out. Four meters
// set all bits of the mask: 1 + 2 + 4 + 8 = 15.
TEST_F(RIMEdit, NewNodeRefusesMoreThanFourMetersAndRelays)
{
    QString route;
    ASSERT_TRUE(NewRoute({"1-70", "2-70", "3-70", "4-70", "5-70"}, route));
    const auto newNode = [&](const QStringList& unitIds) {
        return CheckThenApply(
            [&](bool checkOnly) { return config.NewNode(unitIds, "1", checkOnly, 0, nullptr, "0"); });
    };
    EXPECT_FALSE(newNode({"1-70", "2-70", "3-70", "4-70", "5-70"}));
    EXPECT_FALSE(newNode({}));
    EXPECT_FALSE(newNode({"1-70", "6-70"})) << "6-70 is no member of level 0";
    EXPECT_TRUE(newNode({"1-70", "2-70", "3-70", "4-70"}));
    EXPECT_EQ(Node("1")->UsedMask(), 15);
    // A relay of route 1 may still be a plain member of route 2. The refusal below shows that
    // being a relay counts across routes: 1-70 cannot enter a second node.
    ASSERT_TRUE(NewRoute({"1-70", "6-70"}, route));
    EXPECT_FALSE(CheckThenApply([&](bool checkOnly) { return config.NewNode({"1-70"}, "2", checkOnly, 0, nullptr, "0"); }))
        << "1-70 is a relay";
    EXPECT_FALSE(CheckThenApply([&](bool checkOnly) { return config.NewNode({"6-70"}, "2", checkOnly, 0, nullptr, "x"); }));
}

// The new node takes level 0 and pushes what was there down by one: 1-70 moves to level 1, and
// 3-70 and 4-70 to level 2. Only 2-70, its repeater, stays at level 0 and gets a record that leads
// to node 1, the former first node.
TEST_F(RIMEdit, NewNodeAtALevelWithARowGoesInFrontOfIt)
{
    BuildTwoLevels();
    EXPECT_FALSE(CheckThenApply([&](bool checkOnly) { return config.NewNode({"3-70"}, "1", checkOnly, 1, Node("1"), "1"); }))
        << "3-70 is a relay";
    ASSERT_TRUE(CheckThenApply([&](bool checkOnly) { return config.NewNode({"2-70"}, "1", checkOnly, 0, nullptr, "0"); }));
    EXPECT_EQ(Topology(), (QStringList{
                              "<node node_id=\"1\" repeator1=\"1-70\" repeator2=\"n\" repeator3=\"n\" repeator4=\"n\"/>",
                              "<node node_id=\"2\" repeator1=\"3-70\" repeator2=\"4-70\" repeator3=\"n\" repeator4=\"n\"/>",
                              "<node node_id=\"3\" repeator1=\"2-70\" repeator2=\"n\" repeator3=\"n\" repeator4=\"n\"/>",
                              "<repitor unit_id=\"1-70\" node_id=\"2\"/>",
                              "<repitor unit_id=\"2-70\" node_id=\"1\"/>",
                              "<route route_id=\"1\" node_id=\"3\" index_r=\"0\" mask=\"1\"/>",
                              "<route route_id=\"1\" node_id=\"1\" index_r=\"1\" mask=\"3\"/>",
                              "<route route_id=\"1\" node_id=\"2\" index_r=\"2\" mask=\"1\"/>",
                              "<list_route unit_id=\"1-70\" ind_relaying=\"1\" route=\"1\"/>",
                              "<list_route unit_id=\"2-70\" ind_relaying=\"0\" route=\"1\"/>",
                              "<list_route unit_id=\"3-70\" ind_relaying=\"2\" route=\"1\"/>",
                              "<list_route unit_id=\"4-70\" ind_relaying=\"2\" route=\"1\"/>",
                          }));
    // Node 3 was made last but its row comes first, since the rows are kept by level and not by
    // age. Code that walks a route relies on this.
    EXPECT_EQ(config.Routes().GetItemInOrder(0)->node_id(), "3");
    EXPECT_EQ(config.Routes().GetItemInOrder(2)->node_id(), "2");
    EXPECT_EQ(Node("1")->ParentNode(), Node("3"));
}

TEST_F(RIMEdit, AddRepeatersFillsFreeSlotsOnly)
{
    QString route;
    ASSERT_TRUE(NewRoute({"1-70", "2-70", "3-70", "4-70", "5-70"}, route));
    // Three of the four slots are taken, so one is free for the cases below.
    ASSERT_TRUE(CheckThenApply([&](bool checkOnly) { return config.NewNode({"1-70", "2-70", "3-70"}, "1", checkOnly, 0, nullptr, "0"); }));
    // Nothing is filled partly: 4-70 would fit alone, but the pair is refused. The single call at
    // the end takes the last slot and turns the mask from 7 into 15.
    EXPECT_FALSE(AddRepeaters("1", "1", {"4-70", "5-70"})) << "three used slots and two new meters";
    EXPECT_FALSE(AddRepeaters("1", "1", {"1-70"})) << "already a relay";
    EXPECT_FALSE(AddRepeaters("1", "2", {"4-70"})) << "the node has no row in route 2";
    EXPECT_FALSE(AddRepeaters("9", "1", {"4-70"}));
    EXPECT_FALSE(AddRepeaters("1", "1", {"6-70"})) << "no member of the node's level";
    EXPECT_TRUE(CheckThenApply([&](bool checkOnly) { return config.AddRepeatersForDevice("1", "1", checkOnly, "4-70"); }));
    EXPECT_EQ(Node("1")->UsedMask(), 15);
}

// DeleteNode has no checkOnly, so it is called directly. The gap at level 1 is closed: the record
// of 1-70 now leads to node 3, rows and members of levels 2 and 3 move up by one, and 5-70 and
// 6-70 join 3-70 and 4-70 at level 1.
TEST_F(RIMEdit, DeletingTheNodeOfALevelMovesTheLaterLevelsUp)
{
    BuildFourLevels();
    config.DeleteNode("2");
    EXPECT_EQ(Topology(), (QStringList{
                              "<node node_id=\"1\" repeator1=\"1-70\" repeator2=\"n\" repeator3=\"n\" repeator4=\"n\"/>",
                              "<node node_id=\"3\" repeator1=\"5-70\" repeator2=\"n\" repeator3=\"n\" repeator4=\"n\"/>",
                              "<node node_id=\"4\" repeator1=\"7-70\" repeator2=\"n\" repeator3=\"n\" repeator4=\"n\"/>",
                              "<repitor unit_id=\"1-70\" node_id=\"3\"/>",
                              "<repitor unit_id=\"5-70\" node_id=\"4\"/>",
                              "<route route_id=\"1\" node_id=\"1\" index_r=\"0\" mask=\"3\"/>",
                              "<route route_id=\"1\" node_id=\"3\" index_r=\"1\" mask=\"1\"/>",
                              "<route route_id=\"1\" node_id=\"4\" index_r=\"2\" mask=\"1\"/>",
                              "<list_route unit_id=\"1-70\" ind_relaying=\"0\" route=\"1\"/>",
                              "<list_route unit_id=\"2-70\" ind_relaying=\"0\" route=\"1\"/>",
                              "<list_route unit_id=\"3-70\" ind_relaying=\"1\" route=\"1\"/>",
                              "<list_route unit_id=\"4-70\" ind_relaying=\"1\" route=\"1\"/>",
                              "<list_route unit_id=\"5-70\" ind_relaying=\"1\" route=\"1\"/>",
                              "<list_route unit_id=\"6-70\" ind_relaying=\"1\" route=\"1\"/>",
                              "<list_route unit_id=\"7-70\" ind_relaying=\"2\" route=\"1\"/>",
                          }));
    // An unknown id changes nothing: the three nodes left by the first call remain.
    config.DeleteNode("none");
    EXPECT_EQ(config.Nodes().GetCount(), 3);
}

TEST_F(RIMEdit, DeletingTheLastRepeaterOfANodeDeletesTheNode)
{
    BuildFourLevels();
    // 5-70 is a repeater, but of node 3; the meter has to sit in the node that is named.
    EXPECT_FALSE(CheckThenApply([&](bool checkOnly) { return config.DeleteRepeater("4", "5-70", checkOnly); }));
    EXPECT_FALSE(CheckThenApply([&](bool checkOnly) { return config.DeleteRepeater("9", "7-70", checkOnly); }));
    // 7-70 is alone in node 4, so the node and its row go too and three of the four rows remain.
    // As it was the deepest level, no others need to move.
    ASSERT_TRUE(CheckThenApply([&](bool checkOnly) { return config.DeleteRepeater("4", "7-70", checkOnly); }));
    EXPECT_EQ(Node("4"), nullptr);
    EXPECT_EQ(config.Repitors().FindById("5-70"), nullptr) << "nothing is left to lead to";
    EXPECT_EQ(config.Routes().CollectByRoute("1").size(), 3);
    EXPECT_EQ(config.ListRoutes().FindMember("1", "3", "7-70")->route(), "1") << "the member stays";

    // The last repeater of level 0's node leads on: its record goes with the
    // node, and the later levels move up.
    ASSERT_TRUE(CheckThenApply([&](bool checkOnly) { return config.DeleteRepeater("1", "1-70", checkOnly); }));
    EXPECT_EQ(Node("1"), nullptr);
    EXPECT_EQ(config.Repitors().FindById("1-70"), nullptr);
    // With node 1 gone, node 2 moves from level 1 to the start of the route.
    EXPECT_EQ(config.Routes().FindLevel("1", "0")->node_id(), "2");
}

TEST_F(RIMEdit, DeleteFromRoute)
{
    BuildTwoLevels();
    const auto remove = [&](const QString& level, const QString& unitId) {
        return CheckThenApply([&](bool checkOnly) { return config.DeleteFromRoute("1", level, checkOnly, unitId); });
    };
    // A meter that leads to another node cannot leave the route, as the levels behind it would
    // lose their link. DeleteRepeater accepts the same meter, because it moves those levels up.
    EXPECT_FALSE(remove("0", "1-70")) << "1-70 leads to node 2";
    EXPECT_FALSE(remove("0", "3-70")) << "3-70 is at level 1";
    // The slots are not closed up: slot 0 becomes free and 4-70 stays in slot 1. That is why the
    // parent's mask goes from 3 to 2 and not to 1.
    ASSERT_TRUE(remove("1", "3-70"));
    EXPECT_EQ(Node("2")->GetRepeater(0), "n");
    EXPECT_EQ(config.Routes().FindLevel("1", "0")->mask(), "2") << "its bit leaves the parent's row";
    EXPECT_EQ(config.ListRoutes().FindMember("1", "", "3-70"), nullptr);
    ASSERT_TRUE(remove("", "4-70")) << "an empty level takes the meter's membership in the route";
    EXPECT_EQ(Node("2"), nullptr) << "the node of its last repeater goes";
    EXPECT_EQ(config.Routes().CollectByRoute("1").size(), 1);
    // 2-70 is no repeater, so only its membership goes.
    ASSERT_TRUE(remove("0", "2-70"));
}

TEST_F(RIMEdit, DeleteRouteFromALevelTakesEveryDeeperLevel)
{
    BuildFourLevels();
    // Nodes 2, 3 and 4 go with their rows and members. The record of 1-70 goes as well, since it
    // led to node 2, and the mask of level 0 drops to 0. Node 1 and the members of level 0 stay.
    ASSERT_TRUE(CheckThenApply([&](bool checkOnly) { return config.DeleteRoute("1", "1", checkOnly); }));
    EXPECT_EQ(Topology(), (QStringList{
                              "<node node_id=\"1\" repeator1=\"1-70\" repeator2=\"n\" repeator3=\"n\" repeator4=\"n\"/>",
                              "<route route_id=\"1\" node_id=\"1\" index_r=\"0\" mask=\"0\"/>",
                              "<list_route unit_id=\"1-70\" ind_relaying=\"0\" route=\"1\"/>",
                              "<list_route unit_id=\"2-70\" ind_relaying=\"0\" route=\"1\"/>",
                          }));
    // A level with members and no row loses its members.
    ASSERT_TRUE(Continue("1", "0", {"5-70"}));
    // Level 2 has neither a row nor members now, so there is nothing to delete and the answer is
    // false.
    EXPECT_FALSE(CheckThenApply([&](bool checkOnly) { return config.DeleteRoute("1", "2", checkOnly); }));
    ASSERT_TRUE(CheckThenApply([&](bool checkOnly) { return config.DeleteRoute("1", "1", checkOnly); }));
    EXPECT_EQ(config.ListRoutes().FindMember("1", "", "5-70"), nullptr);
    // From level 0 on, the whole route goes, and with it node 1, which no other route uses.
    ASSERT_TRUE(CheckThenApply([&](bool checkOnly) { return config.DeleteRoute("1", "0", checkOnly); }));
    EXPECT_EQ(Topology(), QStringList());
}

TEST_F(RIMEdit, ANodeSharedByTwoRoutesOutlivesOneOfThem)
{
    QString route;
    ASSERT_TRUE(NewRoute({"1-70", "2-70"}, route));
    ASSERT_TRUE(MakeRelay("1", "1-70"));
    ASSERT_TRUE(NewRoute({"1-70"}, route));
    ASSERT_EQ(route, "2");
    // 1-70 already sits in node 1, whose row belongs to route 1. Route 2 can use that relay only
    // by taking the whole node, as share does below.
    EXPECT_FALSE(MakeRelay("2", "1-70")) << "a relay of another node's row";
    const auto share = [&](TNode* node, const QString& level) {
        return CheckThenApply([&](bool checkOnly) { return config.AddNodeToRoute(node, "2", checkOnly, level); });
    };
    EXPECT_FALSE(share(nullptr, "0"));
    EXPECT_FALSE(share(Node("1"), ""));
    // A node keeps one level for all its routes, because its links to other nodes are shared.
    EXPECT_FALSE(share(Node("1"), "1")) << "the other route uses it at level 0";
    ASSERT_TRUE(share(Node("1"), "0"));
    EXPECT_FALSE(share(Node("1"), "0")) << "route 2 has a row of level 0 now";
    EXPECT_FALSE(config.IsNodeSingleUse("1"));

    // Deleting route 1 takes its row and members. Node 1 survives because the row of route 2 still
    // points to it, unlike the sole node in the test before.
    ASSERT_TRUE(CheckThenApply([&](bool checkOnly) { return config.DeleteRoute("1", "0", checkOnly); }));
    EXPECT_NE(Node("1"), nullptr);
    EXPECT_EQ(config.Routes().FindLevel("2", "0")->node_id(), "1");
    EXPECT_EQ(config.Routes().FindById("1"), nullptr);
}

TEST_F(RIMEdit, SyncDeviceKeepsMetersInStepWithTheDevices)
{
    BuildTwoLevels();
    // Same values: nothing to report, though the unwritten fields follow.
    EXPECT_FALSE(config.SyncDevice("1-70", "1", "CE303", "A", false, "dev1", "Meter 1"));
    // The pointer stays in use through the calls below, so SyncDevice must change the meter in
    // place and not replace it. The answer tells whether saved values changed: description and
    // device id do not count, the address and the phase do.
    TPlmNet* meter = config.PlmNets().FindById("1");
    EXPECT_EQ(meter->Description(), "Meter 1");
    EXPECT_EQ(meter->DeviceId(), "dev1");
    EXPECT_FALSE(meter->Attention());
    EXPECT_TRUE(config.SyncDevice("1-70", "11", "CE303", "A", false, "dev1", "Meter 1"));
    EXPECT_TRUE(config.SyncDevice("1-70", "11", "CE303", "B", false, "dev1", "Meter 1"));
    // A new kind with a type text that is no number: the meter keeps its id.
    EXPECT_FALSE(config.SyncDevice("1-12", "11", "CE303", "B", false, "dev1", "Meter 1"));
    EXPECT_EQ(config.PlmNets().FindById("1")->unit_id(), "1-70");

    // A stored type of value other than 0: the meter takes the new id in its
    // slot, its repeater record and its memberships; a stale record of the new
    // id gives way, so that one repeater record per meter stays.
    meter->SetRimType("153");
    // This record stands in the way of the rename: without its removal there would be two records
    // for 1-12, one to node 9 and one to node 2.
    ASSERT_TRUE(config.Repitors().Add(std::make_unique<TRepitor>("1-12", "9")));
    // Only the first two parts of the id count, so "1-12-extra" becomes 1-12.
    EXPECT_TRUE(config.SyncDevice("1-12-extra", "11", "CE102", "B", true, "dev1", "Meter 1"));
    EXPECT_EQ(meter->unit_id(), "1-12");
    EXPECT_EQ(meter->RimType(), "CE102");
    EXPECT_EQ(Node("1")->GetRepeater(0), "1-12");
    EXPECT_EQ(config.Repitors().FindById("1-12")->node_id(), "2");
    EXPECT_EQ(config.Repitors().FindById("1-70"), nullptr);
    EXPECT_EQ(config.Repitors().GetCount(), 1);
    EXPECT_EQ(config.ListRoutes().FindMember("1", "0", "1-12")->route(), "1");
    EXPECT_EQ(config.ListRoutes().CollectByUnit("1-70").size(), 0);

    // No meter has the number 42, so one is added. The 3 does not become its l_address; group and
    // l_address stay empty until they are set, and until then the meter cannot enter a route.
    EXPECT_TRUE(config.SyncDevice("42-5", "3", "CE", "C", false, "dev42", "new"));
    const TPlmNet* added = config.PlmNets().FindById("42");
    EXPECT_EQ(added->unit_id(), "42-5");
    EXPECT_EQ(added->l_address(), "");
    EXPECT_EQ(added->l_group(), "");
    EXPECT_EQ(added->phase(), "C");
}

// The meter leaves the list, its slot, the parent's mask and its memberships in one call. Unlike
// DeleteRepeater, this leaves a node in place when its last repeater goes, so code that walks the
// nodes must expect one with all slots free.
TEST_F(RIMEdit, DeleteDeviceRemovesEveryReferenceAndKeepsTheNode)
{
    BuildTwoLevels();
    EXPECT_TRUE(config.DeleteDevice("4-70"));
    EXPECT_EQ(config.PlmNets().FindById("4"), nullptr);
    EXPECT_EQ(Node("2")->UsedMask(), 1);
    EXPECT_EQ(config.Routes().FindLevel("1", "0")->mask(), "1");
    EXPECT_EQ(config.ListRoutes().CollectByUnit("4-70").size(), 0);
    EXPECT_TRUE(config.DeleteDevice("3-70"));
    ASSERT_NE(Node("2"), nullptr) << "an empty node stays";
    EXPECT_EQ(Node("2")->UsedMask(), 0);
    EXPECT_TRUE(config.DeleteDevice("1-70"));
    EXPECT_EQ(config.Repitors().GetCount(), 0);
    // An unknown meter is no failure: the answer is true, as after a deletion.
    EXPECT_TRUE(config.DeleteDevice("77-70"));
}

TEST_F(RIMEdit, SupportingOperations)
{
    EXPECT_TRUE(config.DevicesFitGroup("1", {}));
    EXPECT_TRUE(config.DevicesFitGroup("", {"1-70", "10-70"})) << "an empty group counts as 0";
    EXPECT_FALSE(config.DevicesFitGroup("1", {"1-70", "10-70"}));
    // The group would fit here; 9-70 is refused because it has no address.
    EXPECT_FALSE(config.DevicesFitGroup("0", {"9-70"}));
    config.PlmNets().FindById("5")->set_l_group("0");
    EXPECT_TRUE(config.DevicesFitGroup("2", {"10-70", "5-70"})) << "group 0 fits every group";

    // This node stands outside config, which is enough since RepeatersByMask looks only at the
    // mask and the slots. Mask 5 is 1 + 4 and picks slots 0 and 2. Mask 2 picks slot 1, which is
    // free, so the caller gets "n" and must filter it.
    TNode node;
    node.ClearSlots();
    node.SetRepeater(0, "a");
    node.SetRepeater(2, "c");
    EXPECT_EQ(TRIMConfig::RepeatersByMask(5, &node), (QStringList{"a", "c"}));
    EXPECT_EQ(TRIMConfig::RepeatersByMask(2, &node), (QStringList{"n"}));
    EXPECT_EQ(TRIMConfig::RepeatersByMask(0, &node), QStringList());
    EXPECT_EQ(TRIMConfig::RepeatersByMask(15, nullptr), QStringList());

    // This is the bare step without tests: naming 1-70 twice gives two records, so callers have to
    // rule out duplicates first. RemoveLevelMembers takes both away.
    config.AddRouteMembers("4", "2", {"1-70", "1-70"});
    EXPECT_EQ(config.ListRoutes().CollectByLevel("4", "2").size(), 2) << "no test for duplicates";
    config.RemoveLevelMembers("4", "2");
    EXPECT_EQ(config.ListRoutes().GetCount(), 0);
}
