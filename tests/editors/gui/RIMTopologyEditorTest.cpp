// The topology window's logic against a configuration over FakeController:
// loading, keeping the model in step with the meters, writing back, the
// failures that must never empty a topology, and the local files.

#include "RIMTopologyEditor.h"

#include "RIMTopologyFixture.h"

#include "QtTestPrinters.h"
#include "V730ErrorBox.h"
#include "V730Exception.h"
#include "V730RIMTopology.h"
#include "V730PlcProperties.h"
#include "V730Property.h"
#include "V730TypedNodes.h"

#include <QFileInfo>

#include <QAbstractItemModelTester>
#include <QTemporaryDir>

namespace {

// Three meters of pool 5 in the file, one ("9999") no longer in the
// configuration; a route through node 1 whose repeater is 1001.
const QString kFileText = TopologyText({
    "<plm_net unit_id=\"1001-12\" l_address=\"1\" address_485=\"11\" l_group=\"1\" phase=\"A\"/>",
    "<plm_net unit_id=\"123-12\" l_address=\"2\" address_485=\"12\" l_group=\"1\" phase=\"B\"/>",
    "<plm_net unit_id=\"9999-12\" l_address=\"3\" address_485=\"13\" l_group=\"1\" phase=\"C\"/>",
    "<node node_id=\"1\" repeator1=\"1001-12\" repeator2=\"n\" repeator3=\"n\" repeator4=\"n\"/>",
    "<route route_id=\"1\" node_id=\"1\" index_r=\"0\" mask=\"0\"/>",
    "<list_route unit_id=\"1001-12\" ind_relaying=\"0\" route=\"1\"/>",
    "<list_route unit_id=\"123-12\" ind_relaying=\"1\" route=\"1\"/>",
    "<list_route unit_id=\"9999-12\" ind_relaying=\"1\" route=\"1\"/>",
});

// Each test puts a file on the fake controller, takes an editor from NewEditor and loads it.
// Several editors may exist at once over the same configuration, and all of them report into the
// one Errors list, so a test clears it before provoking the next error.
class RIMTopologyEditorTest : public RIMTopologyFixture
{
protected:
    // The net addresses differ from those in the topology file (21 against 11 for 1001), which
    // shows whose value wins. 1002 is missing from the file, 1003 is on another pool and the last
    // meter has an empty serial.
    RIMTopologyEditorTest()
    {
        PutMeters({"1:1001@/plc/cfg/5|netaddress=21|phase=A|Attention=1", "2:0123@/plc/cfg/5|netaddress=22",
                   "3:1002@/plc/cfg/5|netaddress=23|phase=C", "4:1003@/plc/cfg/6", "5:@/plc/cfg/5"});
    }

    // Does not load anything, so that a test can check the result of LoadTopology itself or
    // arrange a failure first.
    std::unique_ptr<TRIMTopologyEditor> NewEditor(const QString& key = "xmlfile", const QString& path = kPool,
                                                  bool readOnly = false)
    {
        auto editor = std::make_unique<TRIMTopologyEditor>(config, readOnly, key, path);
        editor->OnError = [this](std::exception& error) { Errors.append(ExceptionMessage(error)); };
        return editor;
    }
    // Keeps the model's own order, which the tests check as well.
    QStringList Units(TRIMTopologyEditor& editor)
    {
        QStringList units;
        for (const TPlmNet* meter : editor.GetRIMConfig().PlmNets().Items())
            units.append(meter->unit_id());
        return units;
    }
    TV730TypedDynListNode* Device(const QString& id)
    {
        // Gives null for an unknown id or another node type. The callers use the result unchecked,
        // so the id must be one from PutMeters.
        return dynamic_cast<TV730TypedDynListNode*>(config.GetDevices()->FindById(id));
    }

    QStringList Errors;
};

} // namespace

TEST_F(RIMTopologyEditorTest, LoadKeepsTheModelInStepWithThePoolsMeters)
{
    Put(kTopologyFile, kFileText);
    auto editor = NewEditor();
    EXPECT_EQ(editor->ObjectName(), "5");
    EXPECT_EQ(editor->CommandContext(), ccNone);
    ASSERT_EQ(editor->LoadTopology(), TRIMTopologyEditor::TLoadResult::Loaded);
    EXPECT_EQ(Errors, QStringList());
    // LoadedXML is the text exactly as read, not the model after it was matched with the meters.
    EXPECT_EQ(editor->LoadedXML(), kFileText);

    // 9999 left the configuration; "0123" is meter 123 and keeps its route;
    // 1002 joined; the meter of pool 6 and the one without a serial number
    // stay out.
    TRIMConfig& model = editor->GetRIMConfig();
    // The order is not that of the file, where 1001 comes first. The spelling 123-12 is the
    // file's, not the 0123 of the configuration.
    EXPECT_EQ(Units(*editor), (QStringList{"123-12", "1001-12", "1002-12"}));
    EXPECT_EQ(model.ListRoutes().CollectByUnit("123-12").size(), 1);
    EXPECT_EQ(model.ListRoutes().CollectByUnit("9999-12").size(), 0);
    const TPlmNet* first = model.PlmNets().FindBySerial("1001");
    // The file says 11; the configuration's net address 21 replaces it.
    EXPECT_EQ(first->address_485(), "21");
    EXPECT_EQ(first->DeviceId(), "1");
    EXPECT_EQ(first->Description(), "Счётчик 1");
    EXPECT_TRUE(first->Attention());
    EXPECT_EQ(model.PlmNets().FindBySerial("1002")->address_485(), "23");

    TRIMTopologyLists& lists = editor->Lists();
    EXPECT_EQ(lists.Devices().TopCount(), 3);
    // The one without a group is 1002, which came from the configuration and was never in the
    // topology file.
    EXPECT_EQ(lists.DeviceListHeader(), "Список устройств. Не заданы группа/адрес: 1 из 3");
    ASSERT_EQ(lists.RouteUp().TopCount(), 1);
    // Route, level in brackets, then the node. Level 1 below has no node, so its caption ends
    // after the bracket.
    EXPECT_EQ(lists.RouteUp().Top(0)->Cell(colRouteCaption), "Маршрут 1(0)-1");
    ASSERT_EQ(lists.RouteUp().Top(0)->Children.size(), 1u);
    EXPECT_EQ(lists.RouteUp().Top(0)->Children[0]->Cell(colRouteCaption), "Маршрут 1(1)");
    EXPECT_EQ(lists.FocusedRoute(), lists.RouteUp().Top(0));
    // The focused row is level 0, which holds 1001 alone; 123 is on level 1 and not in this list.
    EXPECT_EQ(lists.RouteDown().TopCount(), 1);
    EXPECT_EQ(lists.FocusedNode(), lists.NodeUp().Top(0));
    EXPECT_EQ(lists.NodeDown().Top(0)->Cell(colSlotNum), "1001");

    for (TRIMListModel* list : {&lists.Devices(), &lists.RouteUp(), &lists.RouteDown(), &lists.NodeUp(),
                                &lists.NodeDown(), &lists.Repeaters()}) {
        // The tester watches the list for as long as it exists and aborts the run on a broken
        // model rule, such as a wrong reset. It is created before RefreshLists so that the rebuild
        // itself is watched, one list per pass.
        QAbstractItemModelTester tester(list, QAbstractItemModelTester::FailureReportingMode::Fatal);
        // A rebuild under the tester's eyes.
        editor->Lists().RefreshLists(true);
    }
}

TEST_F(RIMTopologyEditorTest, MissingFileAndNoMetersGiveTheEmptyDocument)
{
    // Replaces the meters of the fixture: none is left on this pool. No topology file is put
    // either.
    PutMeters({"4:1003@/plc/cfg/6"});
    auto editor = NewEditor();
    ASSERT_EQ(editor->LoadTopology(), TRIMTopologyEditor::TLoadResult::Loaded);
    EXPECT_EQ(Errors, QStringList());
    // A missing file is no error; the empty document stands in for its text.
    EXPECT_EQ(editor->LoadedXML(), TRIMTopologyEditor::EmptyDocument());
    EXPECT_EQ(editor->GetRIMConfig().PlmNets().GetCount(), 0);

    // The model's empty text differs from the empty document: the first write
    // stores it.
    ASSERT_TRUE(editor->SaveTopology()) << Errors.join("; ").toStdString();
    EXPECT_EQ(ControllerText(kTopologyFile), TRIMConfig().SaveToXML());
    EXPECT_EQ(editor->LoadedXML(), TRIMConfig().SaveToXML());
}

// A topology that was read properly is emptied when its pool has no meters. The next test is the
// counterpart: a read that fails must change nothing.
TEST_F(RIMTopologyEditorTest, NoMeterOnThePoolEmptiesEveryList)
{
    PutMeters({"4:1003@/plc/cfg/6"});
    Put(kTopologyFile, kFileText);
    auto editor = NewEditor();
    ASSERT_EQ(editor->LoadTopology(), TRIMTopologyEditor::TLoadResult::Loaded);
    TRIMConfig& model = editor->GetRIMConfig();
    // Counts cannot be negative, so a sum of 0 means that all four parts are empty.
    EXPECT_EQ(model.PlmNets().GetCount() + model.Nodes().GetCount() + model.Routes().GetCount()
                  + model.ListRoutes().GetCount(),
              0);
    EXPECT_EQ(editor->Lists().RouteUp().TopCount(), 0);
}

TEST_F(RIMTopologyEditorTest, AFailedReadNeverEmptiesATopology)
{
    Put(kTopologyFile, kFileText);
    auto editor = NewEditor();
    ASSERT_EQ(editor->LoadTopology(), TRIMTopologyEditor::TLoadResult::Loaded);
    // The model after matching, which is no longer the text of the file, so both are compared
    // separately below.
    const QString held = editor->GetRIMConfig().SaveToXML();

    // The controller can fail in two ways. An exception is reported with its own text, while a
    // refusal has none and gets a message naming the file.
    const struct
    {
        const char* name;
        std::function<void()> fail;
        QString error;
    } cases[] = {
        {"link error", [&] { controller.FailNext(FakeController::Op::GetFile, EVX730Excetion("Нет связи")); },
         "Нет связи"},
        {"refused", [&] { controller.RefuseNext(FakeController::Op::GetFile); },
         "Не удалось прочитать файл топологии " + kTopologyFile + "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Errors.clear();
        // Arms the failure for the next read, so it has to come right before Refresh.
        c.fail();
        // Refresh answers true although the read failed, unlike the case of a missing file name,
        // where it answers false.
        EXPECT_TRUE(editor->Refresh()) << "the window stays";
        EXPECT_EQ(Errors, QStringList{c.error});
        EXPECT_EQ(editor->GetRIMConfig().SaveToXML(), held);
        EXPECT_EQ(editor->LoadedXML(), kFileText);
        EXPECT_EQ(editor->Lists().Devices().TopCount(), 3) << "the kept model is shown again";
    }

    // At creation a failed read does not open the window.
    auto fresh = NewEditor();
    controller.FailNext(FakeController::Op::GetFile, EVX730Excetion("Нет связи"));
    // The same failure gives a different outcome here, because a new editor has no earlier model
    // to keep.
    EXPECT_EQ(fresh->LoadTopology(), TRIMTopologyEditor::TLoadResult::ReadFailed);
    EXPECT_EQ(fresh->LoadedXML(), QString());
}

TEST_F(RIMTopologyEditorTest, AMalformedFileIsReportedAndReplacedOnlyByTheUsersWrite)
{
    const QString broken = "<configurator_state>\r\n<plm_net unit_id=\"1001-12\"\r\n";
    Put(kTopologyFile, broken);
    auto editor = NewEditor();
    // Text that cannot be parsed still counts as loaded, so the window opens; the error goes to
    // OnError.
    ASSERT_EQ(editor->LoadTopology(), TRIMTopologyEditor::TLoadResult::Loaded);
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_TRUE(Errors[0].startsWith("Не удалось загрузить топологию сети: ошибка XML в строке")) << Errors[0].toStdString();
    // The broken text is kept as what was loaded. It differs from the model's text, so the save at
    // the end has something to write.
    EXPECT_EQ(editor->LoadedXML(), broken);
    EXPECT_EQ(ControllerText(kTopologyFile), broken);
    // The meters of the configuration are there (as the configuration spells
    // them: the model held nothing); the file is not touched until the user
    // writes.
    EXPECT_EQ(Units(*editor), (QStringList{"0123-12", "1001-12", "1002-12"}));
    ASSERT_TRUE(editor->SaveTopology());
    EXPECT_EQ(ControllerText(kTopologyFile), editor->GetRIMConfig().SaveToXML());
}

TEST_F(RIMTopologyEditorTest, AMissingEntryPropertyOrFileNameClosesTheWindow)
{
    // In turn: a pool that is not configured, a property the pool does not have, and an empty
    // path.
    for (const auto& [key, path] : {std::pair<QString, QString>{"xmlfile", "/plc/cfg/9"},
                                    std::pair<QString, QString>{"nosuchfile", kPool},
                                    std::pair<QString, QString>{"xmlfile", ""}}) {
        SCOPED_TRACE((key + " " + path).toStdString());
        auto editor = NewEditor(key, path);
        // NoFile, not ReadFailed: there is no file name to read from, and nothing is reported as
        // an error.
        EXPECT_EQ(editor->LoadTopology(), TRIMTopologyEditor::TLoadResult::NoFile);
        EXPECT_FALSE(editor->Refresh());
        EXPECT_EQ(editor->Lists().DeviceListHeader(), "Список устройств. Не заданы группа/адрес: 0 из 0");
    }
    EXPECT_EQ(controller.CallCount(FakeController::Op::GetFile) > 0, true);
    EXPECT_EQ(Errors, QStringList());
}

TEST_F(RIMTopologyEditorTest, WriteSendsTheModelOnlyWhenItChangedAndStoresAttention)
{
    Put(kTopologyFile, kFileText);
    auto editor = NewEditor();
    ASSERT_EQ(editor->LoadTopology(), TRIMTopologyEditor::TLoadResult::Loaded);
    // Synchronisation changed the model: the first write stores it.
    ASSERT_TRUE(editor->SaveTopology());
    EXPECT_EQ(ControllerText(kTopologyFile), editor->GetRIMConfig().SaveToXML());

    // Unchanged: no topology file is sent, Attention still reaches the
    // devices and the configuration is saved.
    controller.PutFile(kTopologyFile, "sentinel");
    // The file now holds a marker that any send would overwrite. Attention is changed to show that
    // it is not part of the topology text: the model still counts as unchanged.
    editor->GetRIMConfig().PlmNets().FindBySerial("1002")->SetAttention(true);
    editor->GetRIMConfig().PlmNets().FindBySerial("1001")->SetAttention(false);
    const int commits = controller.CallCount(FakeController::Op::Commit);
    ASSERT_TRUE(editor->SaveTopology());
    EXPECT_EQ(controller.FileBytes(kTopologyFile), "sentinel");
    EXPECT_GT(controller.CallCount(FakeController::Op::Commit), commits) << "the configuration was saved";
    // Device 3 is the meter 1002 and device 1 is 1001. The flags are set in opposite directions,
    // so a write that always stored the same value would fail.
    EXPECT_TRUE(VarToBool(Device("3")->FindProperty("Attention")->GetValue()));
    EXPECT_FALSE(VarToBool(Device("1")->FindProperty("Attention")->GetValue()));
    EXPECT_FALSE(Device("3")->GetChanged()) << "saved with the configuration";

    // Changed: exactly the model's text.
    ASSERT_TRUE(editor->GetRIMConfig().PlmNets().FindBySerial("1002")->SetGroupAddress("2", "", false));
    ASSERT_TRUE(editor->SaveTopology());
    EXPECT_EQ(ControllerText(kTopologyFile), editor->GetRIMConfig().SaveToXML());
    // The text just sent becomes the loaded text, so the next write compares with what is now on
    // the controller.
    EXPECT_EQ(editor->LoadedXML(), editor->GetRIMConfig().SaveToXML());
    EXPECT_EQ(Errors, QStringList());
}

TEST_F(RIMTopologyEditorTest, AFailedWriteReloadsAndSavesNothingElse)
{
    Put(kTopologyFile, kFileText);
    auto editor = NewEditor();
    ASSERT_EQ(editor->LoadTopology(), TRIMTopologyEditor::TLoadResult::Loaded);
    int mapSaves = 0;
    // Counts the map saves. It stays at 0 if a failed topology write stops the rest of the save.
    editor->OnSaveMap = [&] { ++mapSaves; return true; };

    const struct
    {
        const char* name;
        std::function<void()> fail;
        QString error;
    } cases[] = {
        {"link error", [&] { controller.FailNext(FakeController::Op::SendFile, EVX730Excetion("Ошибка записи")); },
         "Ошибка записи"},
        {"refused", [&] { controller.RefuseNext(FakeController::Op::SendFile); },
         "Не удалось записать файл топологии " + kTopologyFile + "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Errors.clear();
        // The change is made again in each pass, because the reload after the previous failure
        // discarded it. Without a change nothing would be sent and the armed failure would not be
        // met.
        ASSERT_TRUE(editor->GetRIMConfig().PlmNets().FindBySerial("1002")->SetGroupAddress("2", "", false));
        c.fail();
        EXPECT_FALSE(editor->SaveTopology());
        EXPECT_EQ(Errors, QStringList{c.error});
        EXPECT_EQ(ControllerText(kTopologyFile), kFileText);
        // Reloaded from the controller: the new group is gone.
        EXPECT_EQ(editor->GetRIMConfig().PlmNets().FindBySerial("1002")->l_group(), "");
        EXPECT_EQ(mapSaves, 0);
    }
}

TEST_F(RIMTopologyEditorTest, LocalFilesRoundTripATopology)
{
    Put(kTopologyFile, kFileText);
    auto editor = NewEditor();
    ASSERT_EQ(editor->LoadTopology(), TRIMTopologyEditor::TLoadResult::Loaded);
    QTemporaryDir folder;
    const QString file = folder.filePath("копия.xml");
    editor->SaveToFile(file);
    EXPECT_TRUE(ReadFileBytes(file).contains("\r\n"));

    // This editor has another file key and never loads from the controller; a local file is enough
    // to fill its model and lists.
    auto other = NewEditor("selfxmlfile");
    other->LoadFromFile(file);
    EXPECT_EQ(other->GetRIMConfig().SaveToXML(), editor->GetRIMConfig().SaveToXML());
    EXPECT_EQ(other->StatusText(), file);
    EXPECT_EQ(other->Lists().Devices().TopCount(), 3);
    EXPECT_EQ(other->LoadedXML(), QString()) << "nothing was read from the controller";

    WriteFileBytes(file, "<broken");
    // A local file that cannot be parsed throws to the caller, while a malformed file from the
    // controller is reported through OnError. The model keeps the topology loaded before.
    EXPECT_THROW(other->LoadFromFile(file), EVX730Excetion);
    EXPECT_EQ(other->GetRIMConfig().SaveToXML(), editor->GetRIMConfig().SaveToXML());
}

TEST_F(RIMTopologyEditorTest, ClearViewDeletesTheLocalMapCopies)
{
    auto editor = NewEditor();
    auto* entry = config.GetPlcIIs()->GetItem(0);
    // The entry is taken by position, so its id is checked before its files are used.
    ASSERT_EQ(entry->Id(), "5");
    auto* sgp = dynamic_cast<TV730FileProperty*>(entry->FindProperty("sgpfile"));
    ASSERT_NE(sgp, nullptr);
    Put("/usr/moravel/data/RaRaV/rim5.sgp", "map");
    // Gives the path of the local copy; the next line makes sure the copy exists, or its absence
    // after ClearView would prove nothing.
    const QString local = sgp->GetLocalFile();
    ASSERT_TRUE(QFileInfo::exists(local));
    // Both flags are set to the opposite of what ClearView must leave, so the checks below cannot
    // pass by default.
    editor->MapLoaded = true;
    editor->MapObjectsSaved = false;
    editor->ClearView();
    EXPECT_FALSE(QFileInfo::exists(local));
    EXPECT_FALSE(editor->MapLoaded);
    EXPECT_TRUE(editor->MapObjectsSaved);
    EXPECT_TRUE(editor->MapPictureSaved);
}

TEST_F(RIMTopologyEditorTest, TheStateFileIsReadFromTheCommandFolder)
{
    Put(kStateFile, kFileText);
    // The last argument makes the editor read-only; the key selects the controller's state file in
    // place of the topology file.
    auto editor = NewEditor("selfxmlfile", kPool, true);
    ASSERT_EQ(editor->LoadTopology(), TRIMTopologyEditor::TLoadResult::Loaded);
    EXPECT_EQ(editor->LoadedXML(), kFileText);
    EXPECT_TRUE(editor->ReadOnly());
    // Synchronisation changed the model, yet a read-only window leaves the
    // controller's own file alone.
    ASSERT_NE(editor->GetRIMConfig().SaveToXML(), kFileText);
    // Answers true without sending: for a read-only editor leaving the file alone is a success,
    // and no error is reported.
    EXPECT_TRUE(editor->SaveTopology());
    EXPECT_EQ(ControllerText(kStateFile), kFileText);
    EXPECT_EQ(Errors, QStringList());
}
