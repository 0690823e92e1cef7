/*
 * Checks TTypedListEditor, which edits the rows of a typed list in the controller's configuration;
 * the traits passed to it pick time sources, accounts or links. A test opens an editor over the
 * fixture's configuration, changes cells, types or parameters, and looks at the rows and the
 * Modified flag. Write then carries the edits to the model and the controller, where the test
 * reads the ini files back. The configuration keeps what it has loaded, so tests that need a Load
 * to go to the controller again call Reset first. Failures arrive through the error reporter, not
 * as exceptions.
 */
#include "TypedListEditor.h"

#include "TypedListFixture.h"
#include "V730PropertyList.h"
#include "V730TypedNodes.h"

namespace {

using Col = TTypedListColumn;

class TypedListEditorTest : public TypedListFixture
{
protected:
    // The reporter is set before Load, so a failed load is recorded and appears in the message of
    // the expectation. It captures the fixture, so an editor must not outlive its test.
    std::unique_ptr<TTypedListEditor> open(TTypedListTraits traits)
    {
        auto editor = std::make_unique<TTypedListEditor>(config, std::move(traits));
        editor->SetErrorReporter([this](const QString& context, std::exception& error) {
            errors << context + " | " + ExceptionMessage(error);
        });
        EXPECT_TRUE(editor->Load()) << errors.join(u'\n').toStdString();
        return editor;
    }
    static QStringList column(const TTypedListEditor& editor, Col col)
    {
        QStringList cells;
        for (int row = 0; row < editor.RowCount(); ++row)
            cells << editor.Cell(row, col);
        return cells;
    }
    // The cast gives null for exceptions of other types, whose what() is then read as UTF-8.
    static QString ExceptionMessage(const std::exception& error)
    {
        const auto* own = dynamic_cast<const EVX730Excetion*>(&error);
        return own ? own->Message() : QString::fromUtf8(error.what());
    }
    // Lists the stored nodes as "id=order". The prefix "/sync/list/" has 11 characters, which is
    // family.size() + 7 for "sync", so "/sync/list/3" yields "3". The parent section "/sync/list"
    // has no closing slash and is left out.
    QStringList listSections(const QString& family)
    {
        QStringList nodes;
        const TV730IniFile ini = controllerIni("/usr/moravel/cfg/" + family + "/list.ini");
        for (const QString& section : ini.ReadSections())
            if (section.startsWith("/" + family + "/list/"))
                nodes << section.mid(family.size() + 7) + "=" + ini.ReadString(section, "order", "");
        return nodes;
    }

    // Holds "context | message" for every editor opened in the test, so a test that provokes a
    // second failure clears it in between.
    QStringList errors;
};

TEST_F(TypedListEditorTest, LoadFillsTheRowsWithTheirCellsAndDrawing)
{
    auto syncs = open(SyncListTraits());
    ASSERT_EQ(syncs->RowCount(), 2);
    EXPECT_EQ(column(*syncs, Col::Order), QStringList({"1", "2"}));
    EXPECT_EQ(column(*syncs, Col::Description), QStringList({"Сервер времени", "Приёмник"}));
    EXPECT_EQ(column(*syncs, Col::Enabled), QStringList({"1", "0"}));
    EXPECT_EQ(column(*syncs, Col::Type), QStringList({"1", "2"}));
    EXPECT_EQ(column(*syncs, Col::Id), QStringList({"1", "2"}));
    EXPECT_EQ(column(*syncs, Col::New), QStringList({"0", "0"}));
    EXPECT_EQ(column(*syncs, Col::EmptyConfig), QStringList({"0", "1"}));
    EXPECT_EQ(syncs->ControllerName(), "Подстанция");
    EXPECT_EQ(syncs->SelfDescription(), "УСПД");
    EXPECT_FALSE(syncs->Modified());
    EXPECT_EQ(syncs->Look(0, Col::Type, false, false).Text, "Синхронизация по NTP");
    // A disabled row is shaded (its text, once selected) whatever else it is.
    EXPECT_EQ(syncs->Look(1, Col::Description, false, false).Shade, TTypedListCellLook::Disabled);
    // The two flags passed to Look are selected and focused, in that order.
    EXPECT_TRUE(syncs->Look(1, Col::Description, true, false).ShadeAsText);
    // The NMEA source's port parameter is required and empty: marked, unless
    // the cell is selected or focused.
    EXPECT_EQ(syncs->Look(1, Col::Port, false, false).Shade, TTypedListCellLook::Highlight);
    // With the focus on it, the cell falls back to the shade its row has anyway: row 1 has "0" in
    // Enabled.
    EXPECT_EQ(syncs->Look(1, Col::Port, false, true).Shade, TTypedListCellLook::Disabled);

    // A missing file of an enabled node is highlighted; a type nobody
    // describes names its code.
    put("/usr/moravel/cfg/sync/list.ini", "[/sync/list]\r\nnextid=3\r\n[/sync/list/2]\r\ntype=2\r\ndescription=П\r\n");
    auto accounts = open(AccountListTraits());
    // Drops the loaded configuration so that the next Load sees the list.ini just put. That list
    // has node 2 alone, so row 0 is now the former second row; it says nothing about being enabled
    // and counts as enabled.
    config.Reset();
    ASSERT_TRUE(syncs->Load());
    EXPECT_EQ(syncs->Look(0, Col::Order, false, false).Shade, TTypedListCellLook::Highlight);
    ASSERT_EQ(accounts->RowCount(), 2);
    const TTypedListCellLook unknown = accounts->Look(1, Col::Type, false, false);
    EXPECT_EQ(unknown.Text, "Неизвестный тип 7");
    EXPECT_TRUE(unknown.GreyText);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(TypedListEditorTest, AddedRowsTakeTheirTypeAndGetTheNextIdAtTheWrite)
{
    auto syncs = open(SyncListTraits());
    // Add appends the row and returns its index, 2 in a list that had two rows.
    const int row = syncs->Add();
    EXPECT_EQ(row, 2);
    EXPECT_TRUE(syncs->Modified());
    EXPECT_EQ(syncs->Cell(row, Col::Description), "Источник 3");
    EXPECT_EQ(syncs->Cell(row, Col::Order), "3");
    const TTypedListCellLook look = syncs->Look(row, Col::Type, false, false);
    EXPECT_EQ(look.Text, "Выберите тип");
    EXPECT_TRUE(look.Bold);
    // Nothing but the type can be edited before a type is chosen.
    EXPECT_FALSE(syncs->CanEdit(row, Col::Description));
    EXPECT_TRUE(syncs->CanEdit(row, Col::Type));
    // A row without a type has no parameter list, so callers must expect null here.
    EXPECT_EQ(syncs->Parameters(row), nullptr);

    // A type nobody describes changes nothing.
    syncs->ChooseType(row, "9");
    EXPECT_EQ(syncs->Parameters(row), nullptr);
    // Setting the type cell goes the same way as ChooseType: the row gets the parameters of the
    // new type.
    syncs->SetCell(row, Col::Type, "2");
    ASSERT_NE(syncs->Parameters(row), nullptr);
    // Parameter names are found regardless of case; other tests reach the same one as "LinkName".
    EXPECT_NE(syncs->Parameters(row)->Find("linkname"), nullptr);
    EXPECT_TRUE(syncs->CanEdit(row, Col::Port));
    syncs->SetCell(row, Col::Port, "/links/cfg/3");
    // The cell keeps the path of the link, while Look turns it into the link's name for display.
    EXPECT_EQ(syncs->Cell(row, Col::Port), "/links/cfg/3");
    EXPECT_EQ(syncs->Look(row, Col::Port, false, false).Text, "Наладка");
    EXPECT_TRUE(syncs->Look(row, Col::Port, false, false).Bold);
    syncs->SetCell(row, Col::Description, "GPS");

    // A second new row left without a type is skipped and stays new.
    const int untyped = syncs->Add();
    // The untyped row does not make the write fail, nor does it keep Modified set afterwards.
    ASSERT_TRUE(syncs->Write());
    EXPECT_FALSE(syncs->Modified());
    // The id is taken at the write. The typed row gets 3 and nextid moves to 4, so the skipped row
    // used up none.
    EXPECT_EQ(syncs->Cell(row, Col::Id), "3");
    EXPECT_EQ(syncs->Cell(row, Col::New), "0");
    EXPECT_EQ(syncs->Cell(untyped, Col::New), "1");
    const TV730IniFile list = controllerIni("/usr/moravel/cfg/sync/list.ini");
    EXPECT_EQ(list.ReadString("/sync/list/3", "description", ""), "GPS");
    EXPECT_EQ(list.ReadString("/sync/list/3", "type", ""), "2");
    EXPECT_EQ(list.ReadString("/sync/list", "nextid", ""), "4");
    EXPECT_EQ(controllerIni("/usr/moravel/cfg/sync/3.ini").ReadString("/sync/cfg/3", "LinkName", ""), "/links/cfg/3");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(TypedListEditorTest, AnEmptyTypeRemovesTheRowAndAnAddedRowLeavesNoTrace)
{
    auto syncs = open(SyncListTraits());
    const int row = syncs->Add();
    // For a row that was never stored, choosing the empty type simply takes it out again.
    syncs->ChooseType(row, "");
    EXPECT_EQ(syncs->RowCount(), 2);
    const int again = syncs->Add();
    syncs->ChooseType(again, "1");
    ASSERT_TRUE(syncs->Delete(again));
    // DeletedIds names nodes the write has to remove from the controller. An added row has no
    // stored node, so nothing is listed.
    EXPECT_TRUE(syncs->DeletedIds().isEmpty());
    ASSERT_TRUE(syncs->Write());
    EXPECT_EQ(listSections("sync"), QStringList({"1=1", "2=2"}));
}

// Choosing no type is the grid's way to delete a row, under the rules of
// "Удалить": a loaded row is listed for deletion and renumbers the rest, a
// read-only one stays even where its type may be chosen.
TEST_F(TypedListEditorTest, AnEmptyTypeDeletesALoadedRowAsDeleteDoes)
{
    auto syncs = open(SyncListTraits());
    syncs->SetCell(0, Col::Type, "");
    // Row 0 was node 1. Node 2 moves up and its order changes from 2 to 1, while its id stays.
    EXPECT_EQ(column(*syncs, Col::Id), QStringList({"2"}));
    EXPECT_EQ(column(*syncs, Col::Order), QStringList({"1"}));
    EXPECT_EQ(syncs->DeletedIds(), QStringList({"1"}));
    EXPECT_TRUE(syncs->Modified());

    // Sets the global mode and puts the old value back at the end of the scope, so later tests do
    // not inherit it.
    const TScopedGlobal<bool> extended(ExclusiveMode, true);
    auto links = open(LinkListTraits());
    ASSERT_TRUE(links->CanEdit(1, Col::Type));
    links->SetCell(1, Col::Type, "");
    EXPECT_EQ(column(*links, Col::Id), QStringList({"1", "2", "3"}));
    EXPECT_TRUE(links->DeletedIds().isEmpty());
    EXPECT_FALSE(links->Modified());
}

TEST_F(TypedListEditorTest, RetypingALoadedRowReplacesItsNodeAtTheWrite)
{
    auto syncs = open(SyncListTraits());
    syncs->SetCell(0, Col::Type, "3");
    EXPECT_EQ(syncs->Cell(0, Col::Type), "3");
    // OriginType keeps the type the node was stored with, so the write can tell a retyped row from
    // an unchanged one. After the write both are 3.
    EXPECT_EQ(syncs->Cell(0, Col::OriginType), "1");
    // Nothing reaches the model before the write.
    EXPECT_EQ(config.GetSyncs()->FindByName("1")->ModelCode(), "1");
    ASSERT_TRUE(syncs->Write());
    // Looked up again after the write, because retyping replaces the node. The new one keeps the
    // name "1" and so its place in the list.
    TV730TypedDynListNode* node = config.GetSyncs()->FindByName("1");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Model()->Id(), "3");
    EXPECT_EQ(syncs->Cell(0, Col::OriginType), "3");
    EXPECT_EQ(controllerIni("/usr/moravel/cfg/sync/list.ini").ReadString("/sync/list/1", "type", ""), "3");

    // A node of a type nobody describes keeps its type; the rest is written.
    auto accounts = open(AccountListTraits());
    accounts->SetCell(1, Col::Description, "Архив");
    ASSERT_TRUE(accounts->Write());
    const TV730IniFile list = controllerIni("/usr/moravel/cfg/mbox/list.ini");
    EXPECT_EQ(list.ReadString("/mbox/list/2", "type", ""), "7");
    EXPECT_EQ(list.ReadString("/mbox/list/2", "description", ""), "Архив");
}

TEST_F(TypedListEditorTest, DeleteRenumbersAndTheWriteDropsTheStoredNode)
{
    auto links = open(LinkListTraits());
    ASSERT_EQ(links->RowCount(), 3);
    // The ports show the type before the name.
    EXPECT_EQ(links->Traits().Columns[2], Col::Type);
    EXPECT_FALSE(links->Delete(1)) << "a read-only row stays";
    // The rows behind the deleted one move up and are numbered again at once: ids 2 and 3 now have
    // the orders 1 and 2. The stored list follows only at the write, which also empties
    // DeletedIds.
    ASSERT_TRUE(links->Delete(0));
    EXPECT_TRUE(links->Modified());
    EXPECT_EQ(links->DeletedIds(), QStringList({"1"}));
    EXPECT_EQ(column(*links, Col::Order), QStringList({"1", "2"}));
    EXPECT_EQ(column(*links, Col::Id), QStringList({"2", "3"}));
    ASSERT_TRUE(links->Write());
    EXPECT_TRUE(links->DeletedIds().isEmpty());
    EXPECT_EQ(listSections("links"), QStringList({"2=1", "3=2"}));
}

TEST_F(TypedListEditorTest, ReadOnlyRowsTakeOnlyANameOutsideTheExtendedMode)
{
    auto links = open(LinkListTraits());
    EXPECT_TRUE(links->CanEdit(1, Col::Description));
    EXPECT_FALSE(links->CanEdit(1, Col::Enabled));
    // Row 0 is an ordinary row, so order and id are closed to editing whatever the row; the editor
    // sets them itself.
    EXPECT_FALSE(links->CanEdit(0, Col::Order));
    EXPECT_FALSE(links->CanEdit(0, Col::Id));
    EXPECT_TRUE(links->CanEdit(0, Col::Enabled));

    const TScopedGlobal<bool> extended(ExclusiveMode, true);
    // The editor was opened before the mode changed, so the mode is looked up at each call and not
    // remembered from the opening.
    EXPECT_TRUE(links->CanEdit(1, Col::Enabled));
    EXPECT_FALSE(links->Delete(1));
    // The extended mode opens the cells of a read-only row but does not allow its deletion.
    // Clearing the mark comes first, then Delete accepts the row.
    links->SetCell(1, Col::ReadOnly, "0");
    EXPECT_TRUE(links->Delete(1));
    ASSERT_TRUE(links->Write());
    EXPECT_EQ(listSections("links"), QStringList({"1=1", "3=2"}));
}

TEST_F(TypedListEditorTest, EveryEditTheWriteStoresSetsTheModifiedFlag)
{
    // Every member is combined with every edit, 3 by 7. Accounts have no second type, so 20 of the
    // 21 pairs get as far as an edit.
    struct TMember
    {
        const char* Name;
        TTypedListTraits Traits;
        int Row;
        const char* Parameter;
        const char* OtherType; // null: the member has one kind of row
    };
    struct TEdit
    {
        const char* Name;
        // Needed for the "blocked" edit, which sets the read-only cell; the others have to work in
        // the ordinary mode.
        bool Extended;
        // False when the member has no such edit.
        std::function<bool(TTypedListEditor&, const TMember&)> Apply;
    };
    const TMember members[] = {
        {"syncs", SyncListTraits(), 0, "ip", "2"},
        {"accounts", AccountListTraits(), 0, "SmtpServer", nullptr},
        {"links", LinkListTraits(), 2, "port", "3"},
    };
    const TEdit edits[] = {
        {"name", false,
         [](TTypedListEditor& e, const TMember& m) {
             e.SetCell(m.Row, Col::Description, "Новое имя");
             return true;
         }},
        {"enabled", false,
         [](TTypedListEditor& e, const TMember& m) {
             e.SetCell(m.Row, Col::Enabled, "0");
             return true;
         }},
        {"blocked", true,
         [](TTypedListEditor& e, const TMember& m) {
             e.SetCell(m.Row, Col::ReadOnly, "1");
             return true;
         }},
        {"parameter", false,
         [](TTypedListEditor& e, const TMember& m) {
             // Goes straight to the parameter list without a call to SetCell, so the editor must
             // notice changes it was not told about.
             e.Parameters(m.Row)->Get(m.Parameter).SetValue("77");
             return true;
         }},
        {"type", false,
         [](TTypedListEditor& e, const TMember& m) {
             if (m.OtherType == nullptr)
                 return false;
             e.ChooseType(m.Row, m.OtherType);
             return true;
         }},
        {"add", false,
         [](TTypedListEditor& e, const TMember&) {
             e.Add();
             return true;
         }},
        {"delete", false, [](TTypedListEditor& e, const TMember& m) { return e.Delete(m.Row); }},
    };
    for (const TMember& member : members) {
        for (const TEdit& edit : edits) {
            SCOPED_TRACE(std::string(member.Name) + " / " + edit.Name);
            // Set before the editor opens and restored at the end of each pass, also when the pass
            // is left by continue.
            const TScopedGlobal<bool> mode(ExclusiveMode, edit.Extended);
            auto editor = open(member.Traits);
            // The parameter edit dereferences this list, so a null has to stop the test here.
            ASSERT_NE(editor->Parameters(member.Row), nullptr);
            // Committing a cell unchanged is no edit.
            editor->SetCell(member.Row, Col::Description, editor->Cell(member.Row, Col::Description));
            EXPECT_FALSE(editor->Modified());
            if (!edit.Apply(*editor, member))
                continue;
            EXPECT_TRUE(editor->Modified());
            // No pass writes, so undoing has to bring back the loaded state and with it a clear
            // flag, also after an added or deleted row.
            editor->Undo();
            EXPECT_FALSE(editor->Modified());
        }
    }
}

TEST_F(TypedListEditorTest, AnAccountStartsWithTheFirstTypeAndItsTemplate)
{
    auto accounts = open(AccountListTraits());
    const int row = accounts->Add();
    EXPECT_EQ(accounts->Cell(row, Col::Description), "Учетная запись 3");
    // Unlike a new time source, a new account has its type at once. Its parameters are there
    // without a choice, and the type cell is closed.
    EXPECT_EQ(accounts->Cell(row, Col::Type), "1");
    ASSERT_NE(accounts->Parameters(row), nullptr);
    EXPECT_NE(accounts->Parameters(row)->Find("SmtpServer"), nullptr);
    EXPECT_FALSE(accounts->CanEdit(row, Col::Type));
    ASSERT_TRUE(accounts->Write());
    EXPECT_EQ(controllerIni("/usr/moravel/cfg/mbox/list.ini").ReadString("/mbox/list/3", "type", ""), "1");
}

TEST_F(TypedListEditorTest, ARefusedUploadKeepsTheRowsAndTheFlag)
{
    auto syncs = open(SyncListTraits());
    syncs->Add();
    syncs->ChooseType(2, "1");
    // The count is far above what one write needs, so every upload it tries is refused. The whole
    // write still makes a single report.
    controller.RefuseNext(FakeController::Op::SendFile, 100);
    EXPECT_FALSE(syncs->Write());
    EXPECT_TRUE(syncs->Modified());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Не удалось выполнить запись конфигурации. | ")) << errors[0].toStdString();
    // The node was made all the same.
    EXPECT_EQ(syncs->Cell(2, Col::New), "0");
    // The id has been given out although nothing was uploaded. Modified staying set is what shows
    // that the controller lacks the row.
    EXPECT_EQ(syncs->Cell(2, Col::Id), "3");

    errors.clear();
    controller.FailNext(FakeController::Op::GetFile, EVX730Excetion("нет связи"), 100);
    // Without the reset the configuration in memory could serve the load, and the failing GetFile
    // might not be reached.
    config.Reset();
    EXPECT_FALSE(syncs->Load());
    // A failed load leaves an empty list; the rows from before are not kept.
    EXPECT_EQ(syncs->RowCount(), 0);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Не удалось выполнить загрузку конфигурации. | ")) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains("нет связи"));
}

TEST_F(TypedListEditorTest, RefreshFocusesTheRowOfTheSameNumber)
{
    auto links = open(LinkListTraits());
    // Refresh takes the index of the focused row, reloads, and returns the index to focus next. No
    // focus, passed as -1, gives the first row.
    EXPECT_EQ(links->Refresh(2), 2);
    EXPECT_EQ(links->Refresh(1), 1);
    EXPECT_EQ(links->Refresh(-1), 0);
    // Refresh does not write, so an unsaved row is lost with it.
    links->Add();
    // The added row is gone after the reload: the first row takes the focus.
    EXPECT_EQ(links->Refresh(3), 0);
    EXPECT_EQ(links->RowCount(), 3);

    // A list without nodes leaves nothing to focus, hence -1. No Reset is needed here: Refresh
    // fetches the changed file by itself.
    put("/usr/moravel/cfg/links/list.ini", "[/links/list]\r\nnextid=4\r\n");
    EXPECT_EQ(links->Refresh(0), -1);
}

TEST_F(TypedListEditorTest, TheTimeSourcePortTabShowsTheSavedLinkCopy)
{
    auto syncs = open(SyncListTraits());
    EXPECT_EQ(syncs->PortParameters(0), nullptr) << "NTP has no port";
    EXPECT_EQ(syncs->PortParameters(1), nullptr) << "an empty port";
    // The port cell and the LinkName parameter are one value, so setting the parameter changes the
    // cell.
    syncs->Parameters(1)->Get("LinkName").SetValue("/links/cfg/3");
    EXPECT_EQ(syncs->Cell(1, Col::Port), "/links/cfg/3");
    TV730PropertyList* port = syncs->PortParameters(1);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->Get("port").GetValue().toString(), "502");
    syncs->Parameters(1)->Get("LinkName").SetValue("/links/cfg/9");
    // A path that matches no link gives null, just like an empty port or a type without one.
    EXPECT_EQ(syncs->PortParameters(1), nullptr);

    // Edits of the copy reach the link at the write, so they alone count
    // as an edit.
    syncs->Parameters(1)->Get("LinkName").SetValue("/links/cfg/3");
    ASSERT_TRUE(syncs->Write());
    EXPECT_FALSE(syncs->Modified());
    // The list is asked for again after the write instead of keeping the earlier pointer.
    syncs->PortParameters(1)->Get("port").SetValue("503");
    EXPECT_TRUE(syncs->Modified());
    ASSERT_TRUE(syncs->Write());
    // The edit was made in the time source editor, yet it ends up in the link's own file.
    EXPECT_EQ(controllerIni("/usr/moravel/cfg/links/3.ini").ReadString("/links/cfg/3", "port", ""), "503");
}

} // namespace
