// The export tasks' rows: their ports, the saved copies of the links they
// work on, and the task references that hide their dependent.

#include "TypedListEditor.h"

#include "ExportPoolFixture.h"
#include "V730MapProperties.h"
#include "V730PropertyList.h"
#include "V730TypedNodes.h"

namespace {

using Col = TTypedListColumn;

// Drives a TTypedListEditor with the export traits over the fixture's four tasks. Rows count from
// 0, so row 2 is task 3. The reporter is installed before Load, so whatever is reported while
// loading or later gathers in errors, and the destructor expects that list to be empty. Edits go
// through SetCell, parameter() or the port copies, and Modified, Undo and Write then act on them
// together.
class ExportListEditorTest : public ExportPoolFixture
{
protected:
    ExportListEditorTest()
    {
        // The program's own exception carries its text as a QString, read by Message(); any other
        // exception gives what(), taken as UTF-8.
        exports.SetErrorReporter([this](const QString& context, std::exception& error) {
            const auto* own = dynamic_cast<const EVX730Excetion*>(&error);
            errors << context + " | " + (own ? own->Message() : QString::fromUtf8(error.what()));
        });
        EXPECT_TRUE(exports.Load()) << errors.join('\n').toStdString();
    }
    // Runs after each test body, so an error reported at any step fails the test even if its own
    // checks pass.
    ~ExportListEditorTest() override { EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString(); }

    TV730CustomProperty& parameter(int row, const QString& name)
    {
        // The row must already have a type and with it a parameter list. ASSERT_NE cannot be used
        // here, since it returns without a value and this function returns a reference.
        TV730PropertyList* parameters = exports.Parameters(row);
        EXPECT_NE(parameters, nullptr);
        return parameters->Get(name);
    }

    // Declared before exports, so it is destroyed after the editor whose reporter appends to it.
    QStringList errors;
    TTypedListEditor exports{config, ExportListTraits()};
};

TEST_F(ExportListEditorTest, ThePortIsTheFirstOfLinknameLinkname1AndLinkAndTheLinkedPortFollowsIt)
{
    ASSERT_EQ(exports.RowCount(), 4);
    EXPECT_EQ(exports.Cell(0, Col::Port), "/links/cfg/1");
    // The port converter has "linkname1" and "linkname2" only.
    EXPECT_EQ(exports.Cell(2, Col::Port), "/links/cfg/1");
    // Cell gives the stored link path, Look the text shown to the user for it.
    EXPECT_EQ(exports.Look(2, Col::Port, false, false).Text, "Порт 1");
    EXPECT_EQ(exports.PortParameter(2)->Name(), "linkname1");
    EXPECT_TRUE(exports.CanEdit(2, Col::Port));

    struct TCase
    {
        int Row;
        const char* Port;    // the "speed"/"port" key of the copy shown, or none
        const char* Linked;
    };
    const TCase cases[] = {
        {0, "speed", nullptr},  // no "linkname2": the linked tab stays hidden
        {2, "speed", "port"},   // links 1 and 3
        {3, "port", nullptr},   // link 2
    };
    // The key found tells which link's copy is shown: link 1's has "speed", link 2's has "port".
    // Row 2 shows both kinds, as its first port is link 1 and its linked port is link 3.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Row);
        TV730PropertyList* port = exports.PortParameters(c.Row);
        ASSERT_NE(port, nullptr);
        EXPECT_NE(port->Find(QString::fromLatin1(c.Port)), nullptr);
        TV730PropertyList* linked = exports.LinkedPortParameters(c.Row);
        EXPECT_EQ(linked != nullptr, c.Linked != nullptr);
    }
    // 502 is link 3's port, so the linked copy came from "linkname2".
    EXPECT_EQ(exports.LinkedPortParameters(2)->Get("port").GetValue().toInt(), 502);

    // The Port cell's commit goes to the first port parameter, whichever it
    // is, and its copy follows.
    exports.SetCell(2, Col::Port, "/links/cfg/2");
    EXPECT_EQ(parameter(2, "linkname1").GetValue().toString(), "/links/cfg/2");
    EXPECT_EQ(exports.Cell(2, Col::Port), "/links/cfg/2");
    // 5000 belongs to link 2, while link 3 has 502, so neither the old copy nor the linked one can
    // pass for the new one.
    EXPECT_EQ(exports.PortParameters(2)->Get("port").GetValue().toInt(), 5000);
    EXPECT_TRUE(exports.Modified());

    // A port naming a link without a copy shows none.
    parameter(0, "linkname").SetValue("/links/cfg/9");
    EXPECT_EQ(exports.PortParameters(0), nullptr);
}

TEST_F(ExportListEditorTest, ATaskReferenceHidesItsDependentWhileItNamesAnotherTask)
{
    // Nothing has been edited yet: the hidden state is already right after Load, from the
    // reference stored in task 2's file.
    EXPECT_FALSE(parameter(0, "ModbusMap").Hidden());
    EXPECT_TRUE(parameter(1, "ModbusMap").Hidden()) << "task 2 takes its map from task 1";
    int reshown = 0;
    exports.Events().ParametersChanged = [&] { ++reshown; };

    // The cases run on the same row and build on each other. The map starts hidden, and each case
    // flips it: shown, hidden, shown, hidden. Task 4 has another type than task 2 and still hides
    // the map, so the type of the named task does not count.
    const struct
    {
        const char* Reference;
        bool Hidden;
    } cases[] = {
        {"", false},
        {"/exports/cfg/1", true},
        {"/exports/cfg/2", false},  // its own branch
        {"/exports/cfg/4", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Reference);
        // The count is compared with its value before the edit, since one edit may raise the event
        // more than once.
        const int before = reshown;
        parameter(1, "ExportLocation").SetValue(QString::fromLatin1(c.Reference));
        EXPECT_EQ(parameter(1, "ModbusMap").Hidden(), c.Hidden);
        EXPECT_GT(reshown, before) << "the inspector shows the change";
    }

    // A new task has no branch yet: any reference hides the map.
    const int row = exports.Add();
    // Type 2 is that of tasks 1 and 2, so the new row gets the same two parameters. Until a type
    // is chosen, the row has none to test.
    exports.ChooseType(row, "2");
    EXPECT_FALSE(parameter(row, "ModbusMap").Hidden());
    // The stored nextid is 5, yet even a reference to that number counts as another task while the
    // row has no branch.
    parameter(row, "ExportLocation").SetValue("/exports/cfg/5");
    EXPECT_TRUE(parameter(row, "ModbusMap").Hidden());
    parameter(row, "ExportLocation").SetValue("");
    EXPECT_FALSE(parameter(row, "ModbusMap").Hidden());
}

TEST_F(ExportListEditorTest, AddIsNoChangeButDeleteParametersAndPortCopiesAre)
{
    const int row = exports.Add();
    EXPECT_EQ(exports.Cell(row, Col::Description), "Экспорт 5");
    EXPECT_FALSE(exports.Modified()) << "an untyped row is never written";
    ASSERT_TRUE(exports.Delete(row));
    EXPECT_FALSE(exports.Modified()) << "nothing stored went with it";
    // With the added row gone, row 0 is stored task 1. Its id goes into DeletedIds, while the
    // untyped row left none.
    ASSERT_TRUE(exports.Delete(0));
    EXPECT_TRUE(exports.Modified());
    EXPECT_EQ(exports.DeletedIds(), QStringList({"1"}));

    ASSERT_TRUE(exports.Undo());
    // Undo has brought task 1 back as row 0, so this is link 1's copy again.
    exports.PortParameters(0)->Get("speed").SetValue(19200);
    EXPECT_TRUE(exports.Modified()) << "a port copy is written back to its link";
    ASSERT_TRUE(exports.Undo());
    EXPECT_FALSE(exports.Modified());
    EXPECT_EQ(exports.PortParameters(0)->Get("speed").GetValue().toInt(), 9600) << "Undo drops the copy's edit";
}

TEST_F(ExportListEditorTest, WritingAPortTabEditUploadsThatLinksFile)
{
    // Row 2 is task 3, whose linked port is link 3; its first port, link 1, is left alone to show
    // below that it keeps its value.
    exports.LinkedPortParameters(2)->Get("port").SetValue(1502);
    // Counted just before Write, so files sent earlier do not matter.
    const int sent = controller.CallCount(FakeController::Op::SendFile);
    ASSERT_TRUE(exports.Write());
    EXPECT_GT(controller.CallCount(FakeController::Op::SendFile), sent);
    EXPECT_EQ(controllerIni("/usr/moravel/cfg/links/3.ini").ReadString("/links/cfg/3", "port", ""), "1502");
    EXPECT_EQ(controllerIni("/usr/moravel/cfg/links/1.ini").ReadString("/links/cfg/1", "speed", ""), "9600");
    EXPECT_FALSE(exports.Modified());
}

TEST_F(ExportListEditorTest, TheRoutingTableOfARowNamesItsTask)
{
    // The cast gives null if "Tab" is of another property class, and the next line stops the test
    // before it is used.
    auto* table = dynamic_cast<TV730CountedBlobProperty*>(&parameter(3, "Tab"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Count(), 1);
    EXPECT_EQ(table->GetDisplayText(), "1 элемент");
    EXPECT_EQ(table->EditorCaption(), "Таблица маршрутизации для \"СПОДУС\"");
    // The task's file stores only smid=/devices/cfg/1. The name is the description of device 1 in
    // the device list.
    EXPECT_TRUE(table->Text().contains("Name=Ввод 1")) << table->Text().toStdString();
}

} // namespace
