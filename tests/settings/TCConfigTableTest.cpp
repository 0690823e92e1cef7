/*
 * Tests the table of telecontrol defaults and per-signal overrides against a controller file
 * filled with both usable and unusable entries. Data goes from that file through the
 * configuration's "controltu" subsystem into the table by LoadSettings, is edited by SetCell or
 * SetValueBySample, and goes back by Write. A null tag stands for the defaults row in these calls,
 * and a tag pointer for a signal row. The cell calls come after LoadSettings, which also drops
 * unsaved edits and clears the modified mark.
 */
#include "NodeSettingsFixture.h"

#include "ScriptedDialogPresenter.h"
#include "TCConfigTable.h"
#include "V730IniFile.h"
#include "V730SubSystems.h"
#include "WQTagInfoList.h"

namespace {

// Discrete outputs of two devices (59 not collected), a double output, a
// measure, and the telecontrol subsystem with overrides, some of them of
// signals that are not discrete outputs, not collected or not numbers.
class TCConfigTableTest : public NodeSettingsFixture
{
protected:
    TCConfigTableTest()
    {
        for (const char* family : {"plc", "sync", "exports", "links", "mbox"})
            UseShippedTypes(QString::fromLatin1(family));
        putLocal("devices/types.ini", "[devices/types/1]\r\ntype=0\r\ndescription=Счётчик\r\n");
        put("/usr/moravel/cfg/devices/list.ini", "[devices/list]\r\nnextid=11\r\n"
                                                 "[devices/list/self]\r\ntype=1\r\ndescription=УСПД\r\n"
                                                 "[devices/list/3]\r\ntype=1\r\ndescription=Ввод 1\r\n"
                                                 "[devices/list/10]\r\ntype=1\r\ndescription=Ввод 2\r\n");
        put("/usr/moravel/cfg/tags.ini", "[/Tags]\r\n57=dev$3\\o$1\\DO\r\n58=dev$3\\o$2\\DO\r\n"
                                         "60=dev$10\\o$1\\DDO\r\n61=dev$3\\i$1\\AI\r\n\r\n"
                                         "[/TagsOff]\r\n59=dev$3\\o$3\\DO\r\n");
        // Of these overrides only 57=103 and 60=300 count: 61 is no discrete output, x is no
        // number, 59 stands in TagsOff and 58=0 means no override. DefaultMax is left out on
        // purpose for the tests, which expect 10000 in its place.
        put(kTelecontrolFile, "[/sub/cfg/controltu]\r\nEnableControl=0\r\nDefaultMin=500\r\n"
                              "[/sub/cfg/controltu/impulse/DefType]\r\n57=103\r\n61=99\r\nx=99\r\n"
                              "[/sub/cfg/controltu/impulse/Min]\r\n58=0\r\n60=300\r\n59=700\r\n"
                              "[/sub/cfg/controltu/impulse/Max]\r\n");
        tags.LoadFromConfig(config, true);
        table.SetOwner(nullptr);
    }

    // Keeps the list's own order and returns pointers to the items of tags, so they are good only
    // as long as those items are. With the tags above it gives 57, 58 and 60.
    std::vector<const TWQTagInfo*> outputs()
    {
        std::vector<const TWQTagInfo*> rows;
        for (int i = 0; i < tags.Count(); ++i) {
            if (TTCConfigTable::IsDiscreteOutputTag(*tags.GetItem(i)))
                rows.push_back(tags.GetItem(i));
        }
        return rows;
    }
    const TWQTagInfo* tag(int id) { return tags.FindByID(id); }

    TScriptedDialogPresenter dialogs;
    TWQTagInfoList tags;
    // Declared after tags because it is built from it: members are destroyed in reverse order, so
    // the table goes first.
    TTCConfigTable table{config, tags};
};

} // namespace

TEST_F(TCConfigTableTest, ReadsTheDefaultsAndTheOverridesOfShownOutputsOnly)
{
    ASSERT_TRUE(table.LoadSettings());
    EXPECT_EQ(outputs().size(), 3u);
    EXPECT_FALSE(table.EnableControl());
    // Only the minimum of 500 comes from the file. It names no default type and no default
    // maximum, so 101 and 10000 are the table's fallbacks.
    EXPECT_EQ(table.Cell(nullptr, TTCConfigTable::Type), "101");
    EXPECT_EQ(table.Cell(nullptr, TTCConfigTable::Min), "500");
    EXPECT_EQ(table.Cell(nullptr, TTCConfigTable::Max), "10000");
    EXPECT_EQ(table.Cell(tag(57), TTCConfigTable::Type), "103");
    EXPECT_EQ(table.Cell(tag(60), TTCConfigTable::Min), "300");
    EXPECT_EQ(table.Cell(tag(58), TTCConfigTable::Min), "") << "0 is no override";

    // Inherited cells show the default in grey.
    bool grey = false;
    // Cell gives a row's own value, while ShownText falls back to the defaults row: 58 has no
    // minimum of its own and shows 500. The flag is written both ways, so one variable can serve
    // call after call.
    EXPECT_EQ(table.ShownText(tag(58), TTCConfigTable::Min, &grey), "500");
    EXPECT_TRUE(grey);
    EXPECT_EQ(table.ShownText(tag(57), TTCConfigTable::Type, &grey), "Длинный");
    EXPECT_FALSE(grey);
    EXPECT_EQ(table.ShownText(tag(58), TTCConfigTable::Type, &grey), "Короткий");
    EXPECT_TRUE(grey);
    EXPECT_EQ(table.TypeChoices(true).first(), TTCConfigTable::TChoice());
    EXPECT_EQ(table.TypeChoices(false).first().second, "По умолчанию");
    EXPECT_FALSE(table.Modified());
}

TEST_F(TCConfigTableTest, WriteBuildsTheConfigLinesInTreeOrderAndMarksUntilSaved)
{
    ASSERT_TRUE(table.LoadSettings());
    table.SetCell(tag(58), TTCConfigTable::Max, "2000");
    // A 0 removes an override instead of storing one, so 57 gets no line under [Min] in the text
    // below.
    table.SetCell(tag(57), TTCConfigTable::Min, "0");
    table.SetCell(nullptr, TTCConfigTable::Min, "800");
    table.SetEnableControl(true);
    EXPECT_TRUE(table.Modified());
    std::vector<const TWQTagInfo*> order = {tag(60), tag(58), tag(57)};
    // The text holds the overrides only. The new default minimum of 800 and the control switch are
    // not in it, and are looked up in the stored file after Write.
    EXPECT_EQ(table.BuildConfigText(order),
              "[DefType]\r\n57=103\r\n[Min]\r\n60=300\r\n[Max]\r\n58=2000\r\n");

    // A commit result other than 0 makes Write show a box and return false. The edits must stay
    // marked as modified then, so that the same call can be repeated once the commit succeeds.
    controller.SetCommitResult(1);
    EXPECT_FALSE(table.Write(order));
    ASSERT_EQ(dialogs.Boxes().size(), 1);
    EXPECT_EQ(dialogs.Boxes()[0].Text, "Не удалось выполнить запись конфигурации.");
    EXPECT_TRUE(table.Modified());
    controller.SetCommitResult(0);
    ASSERT_TRUE(table.Write(order));
    EXPECT_FALSE(table.Modified());
    TV730IniFile stored = controllerIni(kTelecontrolFile);
    EXPECT_EQ(stored.ReadString("/sub/cfg/controltu", "DefaultMin", ""), "800");
    EXPECT_EQ(stored.ReadString("/sub/cfg/controltu", "EnableControl", ""), "1");
    // The whole section is compared, which also shows that the unusable lines for 61 and x did not
    // survive the write.
    EXPECT_EQ(stored.ReadSectionValues("/sub/cfg/controltu/impulse/DefType"), QStringList({"57=103"}));
    EXPECT_EQ(stored.ReadSectionValues("/sub/cfg/controltu/impulse/Min"), QStringList({"60=300"}));
    EXPECT_EQ(stored.ReadSectionValues("/sub/cfg/controltu/impulse/Max"), QStringList({"58=2000"}));
}

TEST_F(TCConfigTableTest, DurationsKeepTheirRangePerRow)
{
    struct TCase
    {
        bool Defaults;
        const char* Text;
        bool Accepted;
        int Value;
    };
    // Zero and an empty text are fine for a signal, where they mean that the default applies, but
    // the defaults row has nothing to fall back on and needs at least 1. The upper bound is the
    // largest signed 32-bit number, so 2147483648 must be refused and not wrap round.
    const TCase cases[] = {
        {true, "0", false, 0},        {false, "0", true, 0},     {true, "-1", false, 0},
        {false, "-1", false, 0},      {false, "", true, 0},      {true, "1", true, 1},
        {false, "2147483647", true, 2147483647}, {false, "2147483648", false, 0}, {false, "abc", false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Defaults ? "defaults " : "signal ") + c.Text);
        // No case expects -5, so an accepted text that leaves the value unwritten fails the test.
        int value = -5;
        QString message;
        EXPECT_EQ(TTCConfigTable::ValidateDuration(c.Defaults, QString::fromLatin1(c.Text), value, message),
                  c.Accepted);
        if (c.Accepted)
            EXPECT_EQ(value, c.Value);
        else
            EXPECT_EQ(message, "Величина может принимать значения от 1 до 2147483647.");
    }
}

TEST_F(TCConfigTableTest, TheSampleGoesToTheOtherSelectedSignalRows)
{
    ASSERT_TRUE(table.LoadSettings());
    // Refused in turn: a single selected row, the defaults row as the sample, and a false second
    // argument.
    EXPECT_FALSE(TTCConfigTable::CanSetBySample(tag(60), true, 1));
    EXPECT_FALSE(TTCConfigTable::CanSetBySample(nullptr, true, 3));
    EXPECT_FALSE(TTCConfigTable::CanSetBySample(tag(60), false, 3));
    EXPECT_TRUE(TTCConfigTable::CanSetBySample(tag(60), true, 3));
    // The selection holds the defaults row and the sample itself as well. The 300 of signal 60
    // goes to 57 and 58, and the null entry is passed over.
    table.SetValueBySample(tag(60), {nullptr, tag(57), tag(58), tag(60)}, TTCConfigTable::Min);
    EXPECT_EQ(table.Cell(tag(57), TTCConfigTable::Min), "300");
    EXPECT_EQ(table.Cell(tag(58), TTCConfigTable::Min), "300");
    EXPECT_EQ(table.Cell(nullptr, TTCConfigTable::Min), "500") << "the defaults row is no signal row";
    EXPECT_TRUE(table.Modified());

    // Undo: the model's values again.
    ASSERT_TRUE(table.LoadSettings());
    EXPECT_EQ(table.Cell(tag(57), TTCConfigTable::Min), "");
    EXPECT_FALSE(table.Modified());
}

TEST_F(TCConfigTableTest, ListensToTheSubsystemOnlyWhileItIsTheConfigurations)
{
    auto& node = *dynamic_cast<TV730SubSystemList*>(config.GetSubSystems())->FindByName("controltu");
    {
        // The inner scope ends the window while the subsystem lives on. The window has put itself
        // into the subsystem's change handler, so it must take itself out when destroyed, or the
        // next SetValue would call into a dead object.
        TTCConfigTable window(config, tags);
        ASSERT_TRUE(window.LoadSettings());
        ASSERT_TRUE(window.LoadSettings()) << "a second load does not chain twice";
        node.SetValue("DefaultMin", 900);
        EXPECT_TRUE(window.Modified());
        EXPECT_TRUE(node.GetChanged()) << "the subsystem's own handler still runs";
    }
    // Gone: the subsystem's changes reach only its own handler.
    node.SetValue("DefaultMin", 950);
    EXPECT_EQ(node.GetValue("DefaultMin").toInt(), 950);

    // Another window's refresh frees the subsystem: the table hands nothing
    // back to it and listens to the new one at its next load.
    auto window = std::make_unique<TTCConfigTable>(config, tags);
    ASSERT_TRUE(window->LoadSettings());
    // From here on node refers to a freed object, so the subsystem is looked up again by name.
    config.Reset();
    auto& fresh = *dynamic_cast<TV730SubSystemList*>(config.GetSubSystems())->FindByName("controltu");
    ASSERT_TRUE(window->LoadSettings());
    // The change is made on the new object, so the window can only notice it if its second load
    // attached to that one.
    fresh.SetValue("DefaultMax", 20000);
    EXPECT_TRUE(window->Modified());
    window.reset();
    fresh.SetValue("DefaultMax", 30000);
    EXPECT_TRUE(fresh.GetChanged());
}
