/*
 * Follows list nodes through their life against the fake controller: loading from a list file,
 * numbering, adding, removing, saving, change events and restoring values from a snapshot. A list
 * file holds the Id counter and one section per node, while a node's own settings go to a file
 * named by its Id. Edits and removals stay in memory until Save, which sends files and deletes
 * those of removed nodes. The usual course is to put the list file on the controller, create the
 * list, change it, save, and read the controller's files back.
 */
#include "ModelTestSupport.h"
#include "QtTestPrinters.h"
#include "V730IniFile.h"

#include <algorithm>

namespace {

const QString kListFile = QStringLiteral("/usr/moravel/cfg/links/list.ini");

class V730Nodes : public ModelObjectTest
{
protected:
    // The third argument gives the class of the items; a list created without one has no template,
    // as the template test shows.
    std::unique_ptr<TTestLinkList> linkList()
    {
        return TV730CustomObject::Create<TTestLinkList>(Params(QString(), false, &TTestComLink::StaticClass()));
    }
    static QStringList idsInOrder(TV730List& list)
    {
        QStringList ids;
        // Walks by position, so the result shows the current sort order, not the order in the
        // file.
        for (int i = 0; i < list.GetCount(); ++i)
            ids << list.GetItemId(i).toString();
        return ids;
    }
};

} // namespace

TEST(V730NodesOrder, CompareByIdSortsNumbersNumericallyAfterTexts)
{
    // Texts come first and compare as texts, with -3 sorting ahead of them. 07 and 7 are equal as
    // numbers, so a further comparison must separate them; otherwise std::sort could leave them in
    // either order.
    QStringList ids = {"10", "9", "abc", "2", "07", "7", "-3", "Abc"};
    std::sort(ids.begin(), ids.end(), [](const QString& a, const QString& b) { return CompareById(a, b) < 0; });
    EXPECT_EQ(ids, QStringList({"-3", "Abc", "abc", "2", "07", "7", "9", "10"}));
    EXPECT_EQ(CompareById("12", "12"), 0);
    EXPECT_NE(CompareById("7", "07"), 0);
}

TEST_F(V730Nodes, AListFileLoadsOnlyItsPositiveNumberedSectionsInOrder)
{
    PutControllerText(kListFile,
                      "[links/list]\r\nnextid=9\r\n"
                      "[links/list/1]\r\norder=2\r\nspeed=1200\r\n"
                      "[links/list/0]\r\n"
                      "[links/list/abc]\r\n"
                      "[links/list/5]\r\n"
                      "[links/list/-2]\r\n"
                      "[other/list/3]\r\n"
                      "[links/list/2]\r\norder=1\r\n");
    auto list = linkList();
    EXPECT_EQ(list->LocalFile(), home.Path() + "V730Config/Device/cfg/links/list.ini");
    EXPECT_EQ(list->Section(), "/links/list/");
    // 0, -2, abc and the foreign section are ignored. The order keys put 2 before 1, and 5, which
    // has none, comes last with its place as the fifth section, counting the skipped ones and the
    // list's own.
    EXPECT_EQ(idsInOrder(*list), QStringList({"2", "1", "5"}));
    EXPECT_EQ(list->NextIdValue(), 9);
    EXPECT_EQ(list->FindById("5")->Order(), 5);  // no "order": its section's position
    EXPECT_EQ(list->FindById("1")->GetValue("speed"), QVariant("1200"));  // read from the list entry
    EXPECT_EQ(list->FindById("abc"), nullptr);
    // Ids are matched as text, so a leading zero makes a different Id.
    EXPECT_EQ(list->FindById("05"), nullptr);
    EXPECT_FALSE(list->GetChanged());
    EXPECT_EQ(list->FindById("2")->OwnerList(), list.get());

    // The sections it does not own survive a save untouched.
    list->FindById("5")->SetOrder(0);
    // SetOrder has already moved the node: 0 goes ahead of 1 and 2 without waiting for a save.
    EXPECT_EQ(idsInOrder(*list), QStringList({"5", "2", "1"}));
    EXPECT_TRUE(list->GetChanged());
    EXPECT_TRUE(list->Save());
    const TV730IniFile stored = ControllerIni(kListFile);
    EXPECT_EQ(stored.ReadInteger("/links/list/5", "order", -1), 0);
    EXPECT_TRUE(stored.SectionExists("/links/list/abc"));
    EXPECT_TRUE(stored.SectionExists("/other/list/3"));
}

TEST_F(V730Nodes, NextIdNeverGoesBelowTheCounterNorTheHighestId)
{
    // The Id handed out is the larger of the counter and the highest Id plus one, and the counter
    // then moves one past it. With a counter of 5, highest Id 12 gives 13 and leaves 14; highest
    // Id 3 gives 5 and leaves 6.
    const struct
    {
        QString sections;
        QString handedOut;
        int stored;
    } cases[] = {
        {"[links/list/12]\r\n[links/list/3]\r\n", "13", 14},
        {"[links/list/3]\r\n[links/list/1]\r\n", "5", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handedOut.toStdString());
        PutControllerText(kListFile, "[links/list]\r\nnextid=5\r\n" + c.sections);
        auto list = linkList();
        EXPECT_EQ(list->NextId(), c.handedOut);
        EXPECT_EQ(list->NextIdValue(), c.stored);
        EXPECT_TRUE(list->Save());
        EXPECT_EQ(ControllerIni(kListFile).ReadInteger("/links/list", "nextid", -1), c.stored);
    }
}

TEST_F(V730Nodes, AddItemOnAnEmptyListStartsTheOrderAtOne)
{
    auto list = linkList();  // no list file on the controller
    TV730DynListNode* first = list->AddItem();
    EXPECT_EQ(first->Order(), 1);
    EXPECT_EQ(first->Id(), "2");  // an empty list counts as highest Id 1
    EXPECT_TRUE(first->IsNew());
    EXPECT_TRUE(first->Loaded());
    EXPECT_TRUE(first->GetChanged());
    TV730DynListNode* second = list->AddItem();
    EXPECT_EQ(second->Order(), 2);
    EXPECT_EQ(second->Id(), "3");
    EXPECT_EQ(list->GetCount(), 2);

    first->SetValue("Description", "Первый");
    EXPECT_TRUE(list->Save());
    EXPECT_FALSE(first->IsNew());
    const TV730IniFile stored = ControllerIni(kListFile);
    // The counter is one past the 3 given to the second node. Both nodes get files although only
    // the first was edited, because a new node counts as changed.
    EXPECT_EQ(stored.ReadInteger("/links/list", "nextid", -1), 4);
    EXPECT_EQ(stored.ReadInteger("/links/list/2", "order", -1), 1);
    EXPECT_EQ(stored.ReadString("/links/list/2", "Description", ""), "Первый");
    EXPECT_TRUE(controller.Exists("/usr/moravel/cfg/links/2.ini"));
    EXPECT_TRUE(controller.Exists("/usr/moravel/cfg/links/3.ini"));
}

TEST_F(V730Nodes, RemovingANewNodeLeavesNoTrace)
{
    PutControllerText(kListFile, "[links/list]\r\nnextid=2\r\n[links/list/1]\r\norder=1\r\n");
    auto list = linkList();
    TV730DynListNode* added = list->AddItem();
    const QString id = added->Id();
    // A node that was never saved is dropped at once rather than queued for deletion, so the save
    // below has no file to delete on the controller.
    EXPECT_TRUE(list->Remove(added));
    EXPECT_EQ(list->DeletedCount(), 0);
    EXPECT_EQ(list->FindById(id), nullptr);
    EXPECT_FALSE(list->Remove(nullptr));
    EXPECT_TRUE(list->Save());
    EXPECT_FALSE(ControllerIni(kListFile).SectionExists("/links/list/" + id));
    EXPECT_EQ(controller.CallCount(FakeController::Op::DeleteFile), 0);
    EXPECT_FALSE(controller.Exists("/usr/moravel/cfg/links/" + id + ".ini"));
}

TEST_F(V730Nodes, RemovingAStoredNodeErasesItsSectionAndDeletesItsFileAtTheNextSave)
{
    PutControllerText(kListFile, "[links/list]\r\nnextid=3\r\n[links/list/1]\r\norder=1\r\nDescription=Порт А\r\n"
                                 "[links/list/2]\r\norder=2\r\n");
    PutControllerText("/usr/moravel/cfg/links/1.ini", "[links/cfg/1]\r\nspeed=2400\r\n");
    auto list = linkList();
    EXPECT_TRUE(list->Delete("1"));
    // Fails because the node has already left the list; it waits among the deleted ones, and its
    // file stays on the controller until Save.
    EXPECT_FALSE(list->Delete("1"));
    EXPECT_EQ(list->DeletedCount(), 1);
    EXPECT_EQ(idsInOrder(*list), QStringList({"2"}));
    EXPECT_TRUE(controller.Exists("/usr/moravel/cfg/links/1.ini"));

    root.Progress.clear();
    EXPECT_TRUE(list->Save());
    EXPECT_FALSE(ControllerIni(kListFile).SectionExists("/links/list/1"));
    EXPECT_TRUE(ControllerIni(kListFile).SectionExists("/links/list/2"));
    EXPECT_FALSE(controller.Exists("/usr/moravel/cfg/links/1.ini"));
    EXPECT_EQ(controller.CallCount(FakeController::Op::DeleteFile), 1);
    EXPECT_TRUE(root.Progress.contains("Удаление: Порт А"));
    EXPECT_EQ(list->DeletedCount(), 0);
}

TEST_F(V730Nodes, ANodeWhoseFileIsAlreadyGoneIsFreedAndTheListStillSaves)
{
    PutControllerText(kListFile, "[links/list]\r\nnextid=8\r\n[links/list/7]\r\norder=1\r\n");
    auto list = linkList();
    EXPECT_TRUE(list->Delete("7"));
    root.Progress.clear();
    EXPECT_TRUE(list->Save());
    // The file was never on the controller, so the one deletion attempted finds nothing; that must
    // not stop the save or keep the node queued. Having no description, the node is reported as #
    // and its Id.
    EXPECT_EQ(controller.CallCount(FakeController::Op::DeleteFile), 1);
    EXPECT_TRUE(root.Progress.contains("Удаление: #7"));
    EXPECT_EQ(root.Progress.last(), "");
    EXPECT_EQ(list->DeletedCount(), 0);
    EXPECT_EQ(list->GetCount(), 0);
}

TEST_F(V730Nodes, ChangesOfANodeReachTheListAndTheSaveStopsAtTheFirstFailure)
{
    PutControllerText(kListFile,
                      "[links/list]\r\nnextid=3\r\n[links/list/1]\r\norder=1\r\n[links/list/2]\r\norder=2\r\n");
    auto list = linkList();
    QStringList events;
    // The cast relies on the sender being a node, which holds here because only node values are
    // changed. An event without a source property would appear as a dash.
    list->SetOnChange([&events](TV730CustomObject* sender, TV730CustomProperty* source) {
        events << static_cast<TV730Node*>(sender)->Id() + ":" + (source ? source->Name() : "-");
    });
    list->GetItem(0)->SetValue("speed", "4800");
    // The section gives no speed, so the node already has the default 9600.
    list->GetItem(1)->SetValue("speed", "9600");  // unchanged: no event
    list->GetItem(1)->SetValue("speed", "38400");
    EXPECT_EQ(events, QStringList({"1:speed", "2:speed"}));
    EXPECT_TRUE(list->GetChanged());
    EXPECT_EQ(root.Changes, QStringList({"M /links/cfg/1 speed", "M /links/cfg/2 speed"}));

    // Only the next send is refused. Both nodes must keep their changed mark after the exception,
    // so that the second Save can succeed without any further edit.
    controller.RefuseNext(FakeController::Op::SendFile);
    EXPECT_THROW(list->Save(), EVX730Excetion);
    EXPECT_TRUE(list->GetItem(0)->GetChanged());
    EXPECT_TRUE(list->GetItem(1)->GetChanged());
    EXPECT_TRUE(list->Save());
    EXPECT_FALSE(list->GetItem(1)->GetChanged());
    EXPECT_TRUE(controller.Exists("/usr/moravel/cfg/links/2.ini"));
}

TEST_F(V730Nodes, TheTemplateNodeHasNoIdAndIsMadeOnce)
{
    auto list = linkList();
    TV730DynListNode* made = list->GetTemplate();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made, list->GetTemplate());
    EXPECT_EQ(made->Id(), "");
    EXPECT_TRUE(made->IsNew());
    // Without an Id there is no file name to build, so the path is empty.
    EXPECT_EQ(made->LocalFile(), "");
    EXPECT_EQ(made->GetValue("speed"), QVariant("9600"));

    auto withoutClass = TV730CustomObject::Create<TTestLinkList>(Params());
    EXPECT_EQ(withoutClass->GetTemplate(), nullptr);
}

TEST_F(V730Nodes, AListThatBelongsToANodeNamesItsFilesAfterTheOwner)
{
    auto users = TV730CustomObject::Create<TTestUserList>(Params("auth"));
    EXPECT_EQ(users->Id(), "auth");
    EXPECT_EQ(users->LocalFile(), home.Path() + "V730Config/Device/cfg/sub/auth.ini");
    EXPECT_EQ(users->RemoteFolder(), "/usr/moravel/cfg/sub/");
    EXPECT_EQ(users->Section(), "/sub/cfg/auth/");

    // Put there only after the list was created, and NextId still sees the counter: this file is
    // read when first needed, not on creation.
    PutControllerText("/usr/moravel/cfg/sub/auth.ini", "[sub/cfg/auth]\r\nnextid=4\r\n");
    EXPECT_EQ(users->NextId(), "4");
}

TEST_F(V730Nodes, TempPropsListPutsTheSnapshotBackAndLeavesLaterNodesAlone)
{
    PutControllerText(kListFile,
                      "[links/list]\r\nnextid=3\r\n"
                      "[links/list/1]\r\norder=1\r\nspeed=1200\r\n"
                      "[links/list/2]\r\norder=2\r\nspeed=9600\r\n");
    auto list = linkList();
    TTempPropsList snapshot;
    snapshot.Add("stale", "", std::make_unique<TV730PropertyList>());
    snapshot.SaveList(*list);
    EXPECT_EQ(snapshot.GetCount(), 2);  // the stale bag went with Clear
    ASSERT_NE(snapshot.FindById("2"), nullptr);
    EXPECT_EQ(snapshot.FindById("2")->Get("speed").GetValue(), QVariant("9600"));
    EXPECT_EQ(snapshot.Items().at("1").Description, "");  // not a typed node

    // The snapshot is a copy: editing the nodes leaves it as it was.
    list->FindById("1")->SetValue("speed", "19200");
    list->FindById("2")->SetValue("speed", "4800");
    EXPECT_EQ(snapshot.FindById("1")->Get("speed").GetValue(), QVariant("1200"));
    TV730DynListNode* added = list->AddItem();
    added->SetValue("speed", "300");

    // Values go back by Id. The added node got Id 3, which the snapshot does not have, so it stays
    // in the list and keeps 300.
    snapshot.RestoreList(*list);
    EXPECT_EQ(list->FindById("1")->GetValue("speed"), QVariant("1200"));
    EXPECT_EQ(list->FindById("2")->GetValue("speed"), QVariant("9600"));
    EXPECT_EQ(added->GetValue("speed"), QVariant("300"));
}
