// The map of the topology window without widgets: links drawn from the
// topology, the filters, the selection the commands take, building routes by
// clicks, and the map files on a FakeController.

#include "RIMMapModel.h"
#include "RIMTopologyEditor.h"

#include "RIMTopologyFixture.h"

#include "QtTestPrinters.h"
#include "V730ErrorBox.h"
#include "V730RIMTopology.h"

#include <QBuffer>
#include <QImage>

namespace {

// The map files that loading and saving must use for pool 5: the objects here, the picture on the
// next line. The tests read and plant these paths directly on the fake controller, so a save is
// checked by its bytes and not by what the map model says about itself.
const QString kObjectsFile = QStringLiteral("/usr/moravel/data/RaRaV/rim5.sgp");
const QString kPictureFile = QStringLiteral("/usr/moravel/data/RaRaV/rim5.jpg");

// Route 1: 1001 at level 0 is the repeater of node 1 (slot 1), 1004 of
// slot 2; 0123 and 1002 at level 1; 1003 at level 2 behind node 2 (1002),
// reached through slot 2 only of node 1 (mask 2).
const QString kTopology = TopologyText({
    R"(<plm_net unit_id="1001-12" l_address="1" address_485="1" l_group="1" phase="1"/>)",
    R"(<plm_net unit_id="123-12" l_address="2" address_485="2" l_group="1" phase="2"/>)",
    R"(<plm_net unit_id="1002-12" l_address="3" address_485="3" l_group="1" phase="1"/>)",
    R"(<plm_net unit_id="1003-12" l_address="4" address_485="4" l_group="1" phase="1"/>)",
    R"(<plm_net unit_id="1004-12" l_address="5" address_485="5" l_group="1" phase="1"/>)",
    R"(<plm_net unit_id="1005-12" l_address="6" address_485="6" l_group="0" phase="3"/>)",
    R"(<node node_id="1" repeator1="1001-12" repeator2="1004-12" repeator3="n" repeator4="n"/>)",
    R"(<node node_id="2" repeator1="1002-12" repeator2="n" repeator3="n" repeator4="n"/>)",
    R"(<route route_id="1" node_id="1" index_r="0" mask="2"/>)",
    R"(<route route_id="1" node_id="2" index_r="1" mask="1"/>)",
    R"(<list_route unit_id="1001-12" ind_relaying="0" route="1"/>)",
    R"(<list_route unit_id="1004-12" ind_relaying="0" route="1"/>)",
    R"(<list_route unit_id="123-12" ind_relaying="1" route="1"/>)",
    R"(<list_route unit_id="1002-12" ind_relaying="1" route="1"/>)",
    R"(<list_route unit_id="1003-12" ind_relaying="2" route="1"/>)",
});

using TLinkEnds = std::tuple<QString, QString, QString>;

// Runs one editor and one map model over the fake controller. The constructor only prepares the
// controller, so a test can still replace the topology with Put before Open builds both objects
// and loads it. DrawRoutes then loads the map and draws the links, and Place adds meters and draws
// again.
class RIMMapModelTest : public RIMTopologyFixture
{
protected:
    // The serial is 0123 here but 123-12 in the topology, so the links of 123-12 also depend on
    // both spellings being taken as one meter. The phases repeat those of the topology.
    RIMMapModelTest()
    {
        PutMeters({"1:1001@/plc/cfg/5|phase=1", "2:0123@/plc/cfg/5|phase=2", "3:1002@/plc/cfg/5|phase=1",
                   "4:1003@/plc/cfg/5|phase=1", "5:1004@/plc/cfg/5|phase=1", "6:1005@/plc/cfg/5|phase=3"});
        Put(kTopologyFile, kTopology);
    }

    // The handlers are attached before LoadTopology so that an error during loading reaches Errors
    // too. The closing ASSERT leaves only this function when it fails; the test that called Open
    // goes on.
    void Open()
    {
        editor = std::make_unique<TRIMTopologyEditor>(config, false, "xmlfile", kPool);
        editor->OnError = [this](std::exception& error) { Errors.append(ExceptionMessage(error)); };
        map = std::make_unique<TRIMMapModel>(*editor);
        // Errors of the map get their context and a space in front, while those of the editor are
        // stored bare. Tests that compare Errors as a whole rely on this form.
        map->OnError = [this](const QString& context, std::exception& error) {
            Errors.append(context + " " + ExceptionMessage(error));
        };
        map->OnMessage = [this](const QString& text) { Errors.append(text); };
        ASSERT_EQ(editor->LoadTopology(), TRIMTopologyEditor::TLoadResult::Loaded);
    }
    // Puts the units 30 apart in one row, so the third lands at (160, 100). The links are drawn
    // once at the end, because a link needs both of its ends on the map.
    void Place(const QStringList& units)
    {
        for (int i = 0; i < units.size(); ++i)
            map->AddMapDevice(units.at(i), QPoint(100 + 30 * i, 100));
        map->DrawRoutes();
    }
    QString TextOf(int id) const
    {
        // An id without a node becomes "?", so a link with a lost end shows up in the failure text
        // instead of dereferencing null.
        const TRIMMapNode* node = map->Node(id);
        return node ? node->Text : QStringLiteral("?");
    }
    // Visible links as (from, to, hint).
    QList<TLinkEnds> Links() const
    {
        QList<TLinkEnds> links;
        for (const TRIMMapLink& link : map->RouteLinks()) {
            if (link.Visible)
                links.append({TextOf(link.From), TextOf(link.To), link.Hint});
        }
        // Sorting makes whole lists comparable whatever order the model draws in. Tuples compare
        // by from, then to, then hint, and the numbers as text: "1004-12" comes before "123-12"
        // because 0 is less than 2. Expected lists must be written in that order.
        std::sort(links.begin(), links.end());
        return links;
    }
    QStringList VisibleDevices() const
    {
        QStringList texts;
        for (const TRIMMapNode& node : map->Nodes()) {
            // The background is a node like the others and is skipped by its tag. The controller
            // stays in and sorts last as VX730, letters coming after digits.
            if (node.Visible && node.Tag != TRIMMapModel::BackgroundTag)
                texts.append(node.Text);
        }
        texts.sort();
        return texts;
    }
    void SelectOnMap(const QStringList& units)
    {
        QList<int> ids;
        for (const QString& unit : units)
            ids.append(map->MapDevices().value(unit, -1));
        map->SetSelection(ids);
    }
    // The count runs on over the whole life of the controller, so tests compare it with a value
    // taken beforehand.
    int Sends() const { return controller.CallCount(FakeController::Op::SendFile); }

    // Members are destroyed in reverse order, so the map, which was built on the editor, goes
    // first. Keep the editor declared above it.
    std::unique_ptr<TRIMTopologyEditor> editor;
    std::unique_ptr<TRIMMapModel> map;
    QStringList Errors;
};

// The five meters that belong to route 1. 1005-12 is left out because it has no route.
const QStringList kAllMeters {"1001-12", "123-12", "1002-12", "1003-12", "1004-12"};

TEST(RIMMapModelRules, MasksAndLevelColours)
{
    // The mask is a decimal number whose lowest bit is the leftmost slot: 5 is 1 + 4, slots 1 and
    // 3, hence "1010". A value beyond four bits, such as 16, gives no slot at all, just as a
    // negative number or text does.
    const QList<std::pair<QString, QString>> masks {{"1", "1000"},  {"2", "0100"},  {"3", "1100"}, {"5", "1010"},
                                                    {"8", "0001"},  {"10", "0101"}, {"15", "1111"}, {"0", "0000"},
                                                    {"16", "0000"}, {"x", "0000"},  {"", "0000"},   {"-1", "0000"}};
    for (const auto& [mask, slotChars] : masks)
        EXPECT_EQ(TRIMMapModel::MaskToSlots(mask), slotChars) << mask.toStdString();
    // Seven colours that repeat: level 7 is red again and level 8 orange.
    const QList<quint32> colours {0xFF0000, 0xFF8000, 0xFFFF00, 0x008000, 0x00FFFF, 0x0000FF, 0x800080};
    for (int level = 0; level < 9; ++level)
        EXPECT_EQ(TRIMMapModel::LevelColour(level), colours[level % 7]) << level;
}

TEST_F(RIMMapModelTest, RouteLinksFollowLevelsNodesAndMasks)
{
    Open();
    // The controller holds no map file here, and the first draw still counts the map as loaded.
    map->DrawRoutes();
    EXPECT_TRUE(editor->MapLoaded);
    Place(kAllMeters);
    // Level 1 links to both repeaters of node 1 (no row before level 0 to
    // mask them); level 2 hangs on node 2 through the mask of level 0's row,
    // slot 2, which is free: 1003 has no link.
    const QList<TLinkEnds> expected {
        {"1001-12", "VX730", "Маршрут 1(0)"},   {"1002-12", "1001-12", "Маршрут 1(1)"},
        {"1002-12", "1004-12", "Маршрут 1(1)"}, {"1004-12", "VX730", "Маршрут 1(0)"},
        {"123-12", "1001-12", "Маршрут 1(1)"},  {"123-12", "1004-12", "Маршрут 1(1)"},
    };
    EXPECT_EQ(Links(), expected);
    // This loop sees hidden links too. It accepts just the colours of levels 0 and 1, so a link of
    // level 2, which would be yellow, fails it even if it is not visible.
    for (const TRIMMapLink& link : map->RouteLinks())
        EXPECT_EQ(TRIMMapModel::LevelColour(link.Level), link.Level == 0 ? 0xFF0000u : 0xFF8000u);
    EXPECT_EQ(map->RouteChoices(), (QStringList {"Скрыть", "Все", "1"}));
    // Index 0 hides the links, 1 shows every route, and the routes themselves begin at 2. The text
    // "1" is therefore at index 2, not 1.
    EXPECT_EQ(map->RouteIndex(), 1);
    EXPECT_EQ(map->Node(map->MapDevices().value("1001-12"))->Hint, "Счётчик 1\r\n1001-12");
    // 1001 fills a slot of node 1 and gets the node image; 123 is a repeater of no node.
    EXPECT_EQ(map->Node(map->MapDevices().value("1001-12"))->Image, mapNodeSmall);
    EXPECT_EQ(map->Node(map->MapDevices().value("123-12"))->Image, mapNoNodeSmall);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

// The replaced text must match the row of the topology exactly. QString::replace changes nothing
// when it finds no match, and 1003 would then have no upstream link at all.
TEST_F(RIMMapModelTest, AMaskKeepsOnlyItsSlotsUpstream)
{
    // Level 2 behind node 1 as well.
    Put(kTopologyFile,
        QString(kTopology).replace(R"(node_id="2" index_r="1" mask="1")", R"(node_id="1" index_r="1" mask="1")"));
    Open();
    Place(kAllMeters);
    // Level 2: node of row (1, 1) is node 1, mask of row (1, 0) is 2: slot 2
    // alone, 1004.
    QStringList upstream;
    // Looks at 1003 alone, because 123 and 1002 on level 1 still link to both repeaters. Mask 2 is
    // "0100", so 1001 in slot 1 drops out.
    for (const TLinkEnds& link : Links()) {
        if (std::get<0>(link) == "1003-12")
            upstream.append(std::get<1>(link));
    }
    EXPECT_EQ(upstream, QStringList {"1004-12"});
}

TEST_F(RIMMapModelTest, FiltersHideLinksByRoutePhaseAndTickedDevices)
{
    Open();
    map->DrawRoutes();
    Place(kAllMeters + QStringList {"1005-12"});
    // Two links from level 0 to the controller and two each for 123 and 1002. Neither 1003 nor
    // 1005 has one, though both are placed.
    const int all = static_cast<int>(Links().size());
    ASSERT_EQ(all, 6);

    // Phase 1 removes 123 (phase 2) and 1005 (phase 3). The controller has no phase and stays,
    // otherwise the links of level 0 would lose their end.
    map->SetPhaseIndex(1);
    EXPECT_EQ(VisibleDevices(), (QStringList {"1001-12", "1002-12", "1003-12", "1004-12", "VX730"}));
    for (const TLinkEnds& link : Links())
        EXPECT_NE(std::get<0>(link), "123-12");
    // The six links less the two that start at 123.
    EXPECT_EQ(Links().size(), 4);
    map->SetPhaseIndex(0);
    EXPECT_EQ(Links().size(), all);

    map->SetRouteIndex(0);
    EXPECT_TRUE(Links().isEmpty());
    map->SetRouteIndex(2);
    EXPECT_EQ(Links().size(), all);
    // Level 2 is offered although no link of that level is drawn.
    EXPECT_EQ(map->LevelChoices(), (QStringList {"Все", "0", "1", "2"}));
    // Back to all routes, so that the next part depends on the ticks alone.
    map->SetRouteIndex(1);

    // Only 1002 ticked: its own link and the way back through the repeaters
    // of level 0 that lead to it.
    for (int i = 0; i < editor->Lists().Devices().TopCount(); ++i) {
        TRIMListModel::TRow* row = editor->Lists().Devices().Top(i);
        // This column holds the serial without the "-12" of the unit id, so comparing with
        // "1002-12" would untick every row.
        if (row->Cell(colDevNum) != "1002")
            editor->Lists().Devices().SetCell(*row, colDevCheck, "0");
    }
    // The ticks are cells of the device list, and one call after the loop applies them together.
    // 1001 and 1004 are unticked by now and must still appear.
    map->ApplyFilters();
    const QList<TLinkEnds> expected {
        {"1001-12", "VX730", "Маршрут 1(0)"},   {"1002-12", "1001-12", "Маршрут 1(1)"},
        {"1002-12", "1004-12", "Маршрут 1(1)"}, {"1004-12", "VX730", "Маршрут 1(0)"},
    };
    EXPECT_EQ(Links(), expected);
}

// Adds a second route that holds just 1001, so 1001 is ambiguous while the other meters still
// belong to one route.
TEST_F(RIMMapModelTest, TheMapSelectionGivesTheCommandsTheirRouteAndLevel)
{
    Put(kTopologyFile, QString(kTopology).replace("</configurator_state>",
                                                  "<route route_id=\"2\" node_id=\"2\" index_r=\"0\" mask=\"0\"/>\r\n"
                                                  "<list_route unit_id=\"1001-12\" ind_relaying=\"0\" route=\"2\"/>\r\n"
                                                  "</configurator_state>"));
    Open();
    map->DrawRoutes();
    Place(kAllMeters);
    EXPECT_EQ(map->SelectionText(), "Нет выбранных объектов");

    SelectOnMap({"123-12", "1002-12"});
    // The route choice is still "all", so route and level come from the devices: both are on route
    // 1 at level 1.
    std::optional<TRIMMapModel::TSelection> selection = map->GetMapSelection();
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->Route, "1");
    EXPECT_EQ(selection->Level, "1");
    EXPECT_EQ(map->SelectionText(), "Маршрут: 1(1), Устройств: 2");
    EXPECT_TRUE(map->CanRun(TRIMCommand::DeleteFromRoute));

    // 1001 is in two routes: with "Все" there is no route to work on.
    SelectOnMap({"1001-12", "123-12"});
    EXPECT_FALSE(map->GetMapSelection());
    EXPECT_EQ(map->SelectionText(), "Маршрут: n/a(n/a), Устройств: 2");
    for (TRIMCommand command : {TRIMCommand::AddToRoute, TRIMCommand::ContinueRoute, TRIMCommand::NewNode,
                                TRIMCommand::AddToNode, TRIMCommand::DeleteFromRoute, TRIMCommand::DeleteRoute})
        EXPECT_FALSE(map->CanRun(command)) << TRIMTopologyCommands::Caption(command).toStdString();

    // With route 1 chosen, the level of both on that route is theirs only
    // when they share it.
    map->SetRouteIndex(map->RouteChoices().indexOf("1"));
    // 1001 is at level 0 and 123 at level 1. The selection now has a route but an empty level,
    // which differs from having no selection as above.
    selection = map->GetMapSelection();
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->Route, "1");
    EXPECT_EQ(selection->Level, "");
    map->SetLevelIndex(map->LevelChoices().indexOf("1"));
    // A chosen level is taken as it stands, even though 1001 is at level 0 of this route.
    EXPECT_EQ(map->GetMapSelection()->Level, "1");
    EXPECT_EQ(map->GetMapRouteFilter(), std::make_pair(QString("1"), QString("1")));

    // The controller counts as an object without a device.
    QList<int> ids {map->ControllerNode()->Id, map->MapDevices().value("1002-12")};
    // The controller's entry is an empty string, so the number of entries can exceed the number of
    // meters.
    map->SetSelection(ids);
    EXPECT_EQ(map->GetSelectedMapDevices(), (QStringList {"", "1002-12"}));
}

TEST_F(RIMMapModelTest, MapCommandsChangeTheModelAsTheListCommandsDo)
{
    Open();
    map->DrawRoutes();
    Place(kAllMeters);
    editor->SetCommandContext(ccMap);
    SelectOnMap({"123-12"});
    // The only route gives no level of its own: the level choice does.
    EXPECT_FALSE(map->CanRun(TRIMCommand::DeleteFromRoute));
    // Both choices have to be set here. In the test above, with a second route in the topology,
    // the devices alone gave level 1.
    map->SetRouteIndex(map->RouteChoices().indexOf("1"));
    map->SetLevelIndex(map->LevelChoices().indexOf("1"));
    ASSERT_TRUE(map->CanRun(TRIMCommand::DeleteFromRoute));
    EXPECT_TRUE(map->Run(TRIMCommand::DeleteFromRoute));
    // Asks the model itself, since a missing link could also come from a filter.
    EXPECT_FALSE(editor->GetRIMConfig().ListRoutes().FindMember("1", "1", "123-12"));
    // The lists' refresh redrew the map from the model.
    for (const TLinkEnds& link : Links())
        EXPECT_NE(std::get<0>(link), "123-12");

    // A map showing one route goes on to the new one.
    Place({"1005-12"});
    SelectOnMap({"1005-12"});
    ASSERT_TRUE(map->CanRun(TRIMCommand::NewRoute));
    EXPECT_TRUE(map->Run(TRIMCommand::NewRoute));
    // The choice was "1" and has moved to "2". Without that move the new link would be filtered
    // out and those of route 1 would remain.
    EXPECT_EQ(map->RouteChoices().value(map->RouteIndex()), "2");
    EXPECT_EQ(Links(), QList<TLinkEnds> {TLinkEnds("1005-12", "VX730", "Маршрут 2(0)")});
}

// Starts from meters without any route. 1002-12 is missing from this topology and joins from the
// configuration when it is loaded.
TEST_F(RIMMapModelTest, RoutesAreBuiltByClicksFromTheController)
{
    Put(kTopologyFile,
        TopologyText({R"(<plm_net unit_id="1001-12" l_address="1" address_485="1" l_group="0" phase="1"/>)",
                      R"(<plm_net unit_id="123-12" l_address="2" address_485="2" l_group="1" phase="1"/>)"}));
    Open();
    map->DrawRoutes();
    Place({"1001-12", "123-12", "1002-12"});
    ASSERT_TRUE(Links().isEmpty());
    ASSERT_TRUE(map->StartLink(map->ControllerNode()->Id));
    EXPECT_EQ(editor->CommandContext(), ccMapLink);
    // A click on the background adds nothing but does not end the linking either: the next click
    // still builds the route.
    EXPECT_FALSE(map->ClickNode(map->BackgroundNode()->Id));
    EXPECT_TRUE(map->ClickNode(map->MapDevices().value("1001-12")));
    EXPECT_EQ(Links(), QList<TLinkEnds> {TLinkEnds("1001-12", "VX730", "Маршрут 1(0)")});
    // The new route is the route choice now.
    EXPECT_EQ(map->RouteChoices().value(map->RouteIndex()), "1");

    // From 1001 on: it becomes a relay and 123 the next level.
    ASSERT_TRUE(map->StartLink(map->MapDevices().value("1001-12")));
    // One click makes two changes: 1001 becomes a repeater of a node, and 123 is put on the level
    // behind it.
    EXPECT_TRUE(map->ClickNode(map->MapDevices().value("123-12")));
    EXPECT_TRUE(editor->GetRIMConfig().Nodes().FindByRepeater("1001-12"));
    EXPECT_TRUE(Links().contains(TLinkEnds {"123-12", "1001-12", "Маршрут 1(1)"}));
    // Linking goes on after a click, so more meters can follow from the same start; CancelLink
    // ends it.
    EXPECT_TRUE(map->Linking());
    map->CancelLink();
    EXPECT_FALSE(map->Linking());
}

TEST_F(RIMMapModelTest, WithoutMapFilesTheFirstSaveStoresOnlyTheObjectsAndASecondNothing)
{
    Open();
    map->DrawRoutes();
    ASSERT_TRUE(map->ControllerNode());
    ASSERT_TRUE(map->BackgroundNode());
    // With nothing stored, the first draw creates the background and the controller. They exist
    // only in memory, so the objects count as unsaved.
    EXPECT_EQ(map->Nodes().size(), 2u);
    EXPECT_FALSE(editor->MapObjectsSaved);
    Place({"1001-12", "123-12"});

    const int before = Sends();
    ASSERT_TRUE(map->SaveMap());
    // One send for the objects. No picture was loaded, so none is stored.
    EXPECT_EQ(Sends() - before, 1);
    ASSERT_TRUE(controller.Exists(kObjectsFile));
    EXPECT_FALSE(controller.Exists(kPictureFile));
    const QList<TRIMMapNodeData> stored = RIMMapFile::Load(controller.FileBytes(kObjectsFile));
    // Background, controller and two meters. The links are not stored, as they can be rebuilt from
    // the topology.
    EXPECT_EQ(stored.size(), 4);
    EXPECT_FALSE(controller.FileBytes(kObjectsFile).contains("Маршрут"));

    EXPECT_TRUE(map->SaveMap());
    // Still measured from the same starting count: the second save succeeds without sending
    // anything.
    EXPECT_EQ(Sends() - before, 1);

    // Reopened: the same nodes, and the links rebuilt from the topology.
    const std::vector<TRIMMapNode> saved = map->Nodes();
    editor->ClearView();
    editor->LoadTopology();
    map->DrawRoutes();
    ASSERT_EQ(map->Nodes().size(), saved.size());
    // Compares only the TRIMMapNodeData part of each node. The size is asserted first because the
    // loop indexes both vectors.
    for (size_t i = 0; i < saved.size(); ++i)
        EXPECT_EQ(static_cast<const TRIMMapNodeData&>(map->Nodes()[i]), static_cast<const TRIMMapNodeData&>(saved[i]));
    EXPECT_TRUE(Links().contains(TLinkEnds {"123-12", "1001-12", "Маршрут 1(1)"}));
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

TEST_F(RIMMapModelTest, ARefusedSendOrFetchIsReportedAndTheMapIsTriedAgain)
{
    Open();
    map->DrawRoutes();
    Place({"1001-12"});
    // The refusal applies to the next send alone, so the second save below goes through without
    // any reset.
    controller.RefuseNext(FakeController::Op::SendFile);
    EXPECT_FALSE(map->SaveMap());
    EXPECT_FALSE(controller.Exists(kObjectsFile));
    // The flag must stay false after a refused send, or the second save would find nothing to do.
    EXPECT_FALSE(editor->MapObjectsSaved);
    EXPECT_EQ(Errors, QStringList {"Не удалось сохранить карту Не удалось записать файл " + kObjectsFile + "."});
    ASSERT_TRUE(map->SaveMap());
    ASSERT_TRUE(controller.Exists(kObjectsFile));
    const size_t saved = map->Nodes().size();

    Errors.clear();
    editor->ClearView();
    controller.RefuseNext(FakeController::Op::GetFile);
    map->DrawRoutes();
    EXPECT_FALSE(editor->MapLoaded);
    // The draw that failed leaves the map not loaded, and that is what lets the next DrawRoutes
    // try again.
    EXPECT_TRUE(map->ObjectsUnread());
    EXPECT_EQ(Errors, QStringList {"Не удалось выполнить загрузку карты. Не удалось прочитать файл " + kObjectsFile + "."});
    map->DrawRoutes();
    EXPECT_TRUE(editor->MapLoaded);
    EXPECT_EQ(map->Nodes().size(), saved);
}

TEST_F(RIMMapModelTest, APictureIsUploadedAsLoadedAndComesBackWithTheMap)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // The encoded bytes are kept for an exact comparison later. JPEG loses detail, so a picture
    // encoded again on upload would be unlikely to match them.
    image.save(&buffer, "JPG", 50);
    const QString file = home.FilePath("plan.jpg");
    {
        // The inner block closes the file, which flushes it before LoadPictureFile reads it.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(jpeg);
    }
    Open();
    map->DrawRoutes();
    ASSERT_TRUE(map->LoadPictureFile(file));
    EXPECT_EQ(map->BackgroundNode()->Bounds, QRect(0, 0, 40, 30));
    ASSERT_TRUE(map->SaveMap());
    EXPECT_EQ(controller.FileBytes(kPictureFile), jpeg);

    editor->ClearView();
    // Has to be set before DrawRoutes, the call that loads the map.
    map->LoadPicture = true;
    map->DrawRoutes();
    EXPECT_EQ(map->Picture().size(), QSize(40, 30));
    // A picture that has just come from the controller counts as stored.
    EXPECT_TRUE(editor->MapPictureSaved);
    EXPECT_THROW(map->SetPicture("not a picture"), EVX730Excetion);
}

TEST_F(RIMMapModelTest, AnUnreadableStoredMapIsNeitherChangedNorReplaced)
{
    // Planted before Open, so the very first draw meets it.
    controller.PutFile(kObjectsFile, "TPF0 a drawing of another program");
    Open();
    map->DrawRoutes();
    EXPECT_FALSE(editor->MapLoaded);
    EXPECT_TRUE(map->ObjectsUnread());
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_TRUE(Errors.first().startsWith("Не удалось выполнить загрузку карты.")) << Errors.first().toStdString();
    // While the stored objects are unread, changes to the map are refused; they would be made on a
    // map that does not show what is stored.
    EXPECT_FALSE(map->AddMapDevice("1001-12", QPoint(5, 5)));
    EXPECT_FALSE(map->Zoom(true));
    const int before = Sends();
    // Nothing is sent and the answer is still true. A false would report a failed save, although
    // leaving the file alone is intended.
    EXPECT_TRUE(map->SaveMap());
    EXPECT_EQ(Sends() - before, 0);
    EXPECT_TRUE(editor->SaveTopology());
    EXPECT_EQ(controller.FileBytes(kObjectsFile), QByteArray("TPF0 a drawing of another program"));
}

TEST_F(RIMMapModelTest, DeletingAndZoomingMarkTheObjectsUnsaved)
{
    Open();
    map->DrawRoutes();
    Place({"1001-12"});
    ASSERT_TRUE(map->SaveMap());
    ASSERT_TRUE(editor->MapObjectsSaved);
    const int id = map->MapDevices().value("1001-12");
    // The odd coordinates are chosen for the zoom below, where they show the rounding.
    ASSERT_TRUE(map->MoveNode(id, QPoint(33, 45)));
    EXPECT_FALSE(editor->MapObjectsSaved);
    ASSERT_TRUE(map->Zoom(false));
    // Zooming out halves the position in whole numbers: 33 gives 16 and 45 gives 22. The node
    // keeps its size of 16.
    EXPECT_EQ(map->Node(id)->Bounds, QRect(16, 22, 16, 16));
    ASSERT_TRUE(map->Zoom(true));
    // Doubling gives 32 and 44, not 33 and 45, so zooming out and in again can shift a node by a
    // point.
    EXPECT_EQ(map->Node(id)->Bounds, QRect(32, 44, 16, 16));
    map->SetSelection({id, map->ControllerNode()->Id});
    // The controller is selected too but survives; the command still answers true because the
    // meter was deleted.
    EXPECT_TRUE(map->DeleteSelected());
    EXPECT_TRUE(map->MapDevices().isEmpty());
    EXPECT_TRUE(map->ControllerNode());
    // A deleted node comes back by being placed again.
    EXPECT_TRUE(map->AddMapDevice("1001-12", QPoint(1, 1)));
    // A unit has one node at most, so the second placing is refused even at another position.
    EXPECT_FALSE(map->AddMapDevice("1001-12", QPoint(2, 2)));
}

} // namespace
