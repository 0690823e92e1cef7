/*
 * Tests the menu model without any widgets: which items exist, which are shown or enabled, and
 * what a click does. A click either runs the bound handler or puts up a message box, so most tests
 * compare the Runs counter with the boxes recorded by the scripted presenter. The last part drops
 * the scripted hardware class and lets the model work it out from the primary.ini served by a fake
 * controller, to see that switching controllers takes effect at once.
 */
#include "MainMenuModel.h"

#include "Cp1251.h"
#include "FakeController.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"
#include "TempHome.h"
#include "V730Config.h"
#include "V730Exception.h"
#include "V730ModelInit.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The exact text of the box shown when a command does not suit the hardware class of the
// controller.
const QString kRefusal = QStringLiteral("Выбранный контроллер не поддерживает данную функцию");

// Collects the items that pass the test in bar order and then item order, so expected lists must
// follow the menu layout and not the alphabet.
QStringList namesWhere(const TMainMenuModel& model, const std::function<bool(const TMenuItemState&)>& test)
{
    QStringList names;
    for (const QString& bar : model.Bars()) {
        for (const QString& name : model.ItemNames(bar)) {
            if (test(model.Item(name)))
                names << name;
        }
    }
    return names;
}

QStringList shownItems(const TMainMenuModel& model)
{
    QStringList names;
    for (const QString& bar : model.Bars()) {
        for (const QString& name : model.ItemNames(bar)) {
            // Asks the model by name, because whether an item is shown depends on the applied mode
            // and the open menu as well as on its definition.
            if (model.IsShown(name))
                names << name;
        }
    }
    return names;
}

// Makes a minimal item definition whose caption equals its name; the tag decides which filters
// apply to it.
TMenuItemDef tool(const QString& name, int tag)
{
    TMenuItemDef def;
    def.Name = name;
    def.Caption = name;
    def.Tag = tag;
    return def;
}

class MainMenuModelTest : public ::testing::Test
{
protected:
    TScopedGlobal<bool> Exclusive {ExclusiveMode, false};
    TScriptedDialogPresenter Dialogs;
    // Dialogs is built first, so it is already in place when Model is constructed and stays until
    // Model is gone.
    TMainMenuModel Model;
    int Runs = 0;

    // Every handler made here adds to the same counter, so a test that binds several items reads
    // their total.
    TMenuCommand counting() { return [this] { ++Runs; }; }
};

} // namespace

TEST_F(MainMenuModelTest, TagsChecksAndStartStatesAreThoseOfTheMap)
{
    const auto withTag = [&](int bit) {
        // Tests a single bit of the tag, so an item that carries several bits would be listed
        // under each of them.
        return namesWhere(Model, [bit](const TMenuItemState& item) { return (item.Def.Tag & bit) != 0; });
    };
    EXPECT_EQ(withTag(MenuTag::NotOnZRV), QStringList({"mnuGPRSParam", "mnuGPRSScenarios", "mnuStateGPRS", "mnuLogGPRS", "mnuGPRSState", "mnuRegPppdLog"}));
    EXPECT_EQ(withTag(MenuTag::OnlyOnZRV), QStringList());
    EXPECT_EQ(withTag(MenuTag::ExtendedOnly),
              QStringList({"mnuChangeAuthParams", "mnuTimeSynchro", "mnuFileManager", "dxBarButtonFilePlugin"}));
    EXPECT_EQ(withTag(MenuTag::MassUpdate), QStringList({"mnuUpdateUserware"}));
    // Reads the item's own Enabled flag, not IsEnabled(). Unbound items such as mnuPortSettings
    // are therefore absent, although IsEnabled() is false for them.
    EXPECT_EQ(namesWhere(Model, [](const TMenuItemState& item) { return !item.Enabled; }),
              QStringList({"mnuStop", "mnuCopyConfig", "mnuCfgSaveToDeviceFromRegistry"}));
    // mnuShowLog is drawn on the toolbar too, but is expected once, at the place of its own menu.
    EXPECT_EQ(namesWhere(Model, [](const TMenuItemState& item) { return item.Def.Kind == TMenuItemKind::Check; }),
              QStringList({"mnuUpdateAfterWrite", "mnuShowLog"}));
    EXPECT_EQ(namesWhere(Model, [](const TMenuItemState& item) { return item.Checked; }), QStringList({"mnuShowLog"}));
}

TEST_F(MainMenuModelTest, AutoQueryPeriodsStartAtOneSecond)
{
    QStringList periods;
    for (const TAutoQueryPeriod& period : AutoQueryPeriods())
        periods << period.Caption + "=" + QString::number(period.IntervalMs);
    EXPECT_EQ(periods, QStringList({"1 секунда=1000", "3 секунды=3000", "5 секунды=5000", "10 секунд=10000",
                                    "15 секунд=15000", "30 секунд=30000", "1 минута=60000", "3 минуты=180000"}));
    EXPECT_EQ(Model.AutoQueryIntervalMs(), 1000);
    // Index 7 is the last of the eight periods: 3 minutes, or 3 * 60000 = 180000 ms.
    Model.SetAutoQueryPeriodIndex(7);
    EXPECT_EQ(Model.AutoQueryIntervalMs(), 180000);
}

TEST_F(MainMenuModelTest, AnItemWithoutItsFeatureIsDisabledAndSaysSoWhenClicked)
{
    EXPECT_FALSE(Model.IsEnabled("mnuPortSettings"));
    // Clicking a disabled item in the model is not ignored: with no handler bound it answers with
    // a box that quotes the item's caption.
    Model.Click("mnuPortSettings");
    ASSERT_EQ(Dialogs.Boxes().size(), 1);
    EXPECT_EQ(Dialogs.Boxes()[0].Text, "Команда \"Настройка порта\" в этой версии программы пока недоступна.");

    Model.Bind("mnuPortSettings", counting());
    EXPECT_TRUE(Model.IsEnabled("mnuPortSettings"));
    Model.Click("mnuPortSettings");
    EXPECT_EQ(Runs, 1);
    // Still the one box from before the binding, so the second click ran the handler without a
    // message.
    EXPECT_EQ(Dialogs.Boxes().size(), 1);

    // A check item needs no handler: its down state is kept for its readers.
    EXPECT_TRUE(Model.IsEnabled("mnuUpdateAfterWrite"));
    Model.Click("mnuUpdateAfterWrite");
    EXPECT_TRUE(Model.Item("mnuUpdateAfterWrite").Checked);
    Model.Click("mnuUpdateAfterWrite");
    EXPECT_FALSE(Model.Item("mnuUpdateAfterWrite").Checked);
}

TEST_F(MainMenuModelTest, WhatACommandRaisesIsShownOnceAndAnAbortNotAtAll)
{
    Model.Bind("mnuLoadConfig", [] { throw EVX730Excetion("Файл не найден"); });
    // Both abort types end a command silently, whereas an ordinary exception has its text shown.
    Model.Bind("mnuEmptyConfig", [] { throw EVX730AbortUserExcetion(); });
    Model.Bind("mnuStoreConfig", [] { throw EAbort(); });
    Model.Click("mnuLoadConfig");
    Model.Click("mnuEmptyConfig");
    Model.Click("mnuStoreConfig");
    // Three commands raised and one box came up, so neither abort produced even an empty one.
    ASSERT_EQ(Dialogs.Boxes().size(), 1);
    EXPECT_EQ(Dialogs.Boxes()[0].Text, "Файл не найден");
}

TEST_F(MainMenuModelTest, CommandsAreRefusedByHardwareClassAndTagBit)
{
    // The two items carry opposite tags: zrvTool has OnlyOnZRV, and mnuGPRSParam has NotOnZRV in
    // the map.
    Model.AddItem(MenuCaption::Tools, tool("zrvTool", MenuTag::OnlyOnZRV), counting());
    Model.Bind("mnuGPRSParam", counting());
    struct Row
    {
        const char* Item;
        int HardwareClass;
        bool Runs;
    };
    // Class 2 is the one that refuses mnuGPRSParam. For zrvTool classes 1 and 3 are refused while
    // 2 and 7 run it, so the rule is not a plain comparison with 2.
    const Row rows[] = {
        {"mnuGPRSParam", 1, true},  {"mnuGPRSParam", 2, false}, {"mnuGPRSParam", 3, true},
        {"mnuGPRSParam", 0, true},  {"zrvTool", 1, false},      {"zrvTool", 2, true},
        {"zrvTool", 3, false},      {"zrvTool", 7, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.Item) + " on class " + std::to_string(row.HardwareClass));
        Model.SetHardwareClassReader([&row] { return row.HardwareClass; });
        // Both counters keep growing over the rows, so each row is judged by the difference its
        // own click makes.
        const int runsBefore = Runs;
        const qsizetype boxesBefore = Dialogs.Boxes().size();
        Model.Click(row.Item);
        EXPECT_EQ(Runs - runsBefore, row.Runs ? 1 : 0);
        // A click gives either a run or a box, never both. The assertion also guards the last()
        // below against an empty list.
        ASSERT_EQ(Dialogs.Boxes().size() - boxesBefore, row.Runs ? 0 : 1);
        if (!row.Runs) {
            EXPECT_EQ(Dialogs.Boxes().last().Text, kRefusal);
        }
        // The list must follow the latest class: mnuGPRSParam enters it on class 2 and has to
        // leave it again on class 3.
        EXPECT_EQ(Model.DisabledCommands().contains(row.Item), !row.Runs);
    }
}

TEST_F(MainMenuModelTest, ItemsWithoutClassBitsNeverReadTheHardwareClass)
{
    Model.Bind("mnuLoadConfig", counting());
    // If the model called this reader, the click would show the error and run nothing, so one run
    // with no box proves it was left alone.
    Model.SetHardwareClassReader([]() -> int { throw EVX730Excetion("не должно читаться"); });
    Model.Click("mnuLoadConfig");
    EXPECT_EQ(Runs, 1);
    EXPECT_TRUE(Dialogs.Boxes().isEmpty());
}

TEST_F(MainMenuModelTest, AnUnreadableHardwareClassShowsTheErrorAndRunsNothing)
{
    // mnuLogGPRS carries NotOnZRV, so its click needs the hardware class. When that cannot be
    // read, the command is held back rather than run unchecked.
    Model.Bind("mnuLogGPRS", counting());
    Model.SetHardwareClassReader([]() -> int { throw EVX730Excetion("Ошибка чтения primary.ini"); });
    Model.Click("mnuLogGPRS");
    EXPECT_EQ(Runs, 0);
    ASSERT_EQ(Dialogs.Boxes().size(), 1);
    EXPECT_EQ(Dialogs.Boxes()[0].Text, "Ошибка чтения primary.ini");
}

TEST_F(MainMenuModelTest, ExtendedModeShowsTheFourMarkedItemsOnlyWhenApplied)
{
    const QStringList marked {"mnuChangeAuthParams", "mnuTimeSynchro", "mnuFileManager", "dxBarButtonFilePlugin"};
    Model.ApplyExtendedMode();
    for (const QString& name : marked)
        EXPECT_FALSE(Model.IsShown(name)) << name.toStdString();
    // Taken with the marked items hidden, as the base for the count after the mode is applied.
    const qsizetype hiddenCount = shownItems(Model).size();

    ExclusiveMode = true;
    EXPECT_FALSE(Model.IsShown("mnuFileManager")) << "the mode counts once applied";
    Model.ApplyExtendedMode();
    // Exactly four more items than before, so applying the mode reveals nothing beyond the marked
    // ones.
    EXPECT_EQ(shownItems(Model).size(), hiddenCount + marked.size());
    for (const QString& name : marked)
        EXPECT_TRUE(Model.IsShown(name)) << name.toStdString();

    // A plug-in tool whose image index carries bit 4 is hidden like any item.
    Model.AddItem(MenuCaption::Tools, tool("pluginTool5", 5), counting());
    // Shown because the extended mode is applied at this moment; the tag 5 is 4 + 1, and the 4
    // hides the item once the mode is off.
    EXPECT_TRUE(Model.IsShown("pluginTool5"));
    ExclusiveMode = false;
    Model.ApplyExtendedMode();
    EXPECT_FALSE(Model.IsShown("pluginTool5"));
    EXPECT_TRUE(Model.IsBarShown(MenuCaption::Tools)) << "\"Обновления\" is still shown";
}

TEST_F(MainMenuModelTest, TheToggleIsHiddenWhileItsMenuIsOpen)
{
    Model.SetSettingsMenuOpen(true);
    EXPECT_FALSE(Model.IsShown("mnuExclusiveOn"));
    EXPECT_TRUE(Model.IsShown("mnuUpdateAfterWrite"));
    // Hiding one item must not hide the open menu it belongs to.
    EXPECT_TRUE(Model.IsBarShown(MenuCaption::Settings));
    Model.SetSettingsMenuOpen(false);
    EXPECT_TRUE(Model.IsShown("mnuExclusiveOn"));
}

TEST_F(MainMenuModelTest, AutoQueryTakesAwayFourMenus)
{
    Model.SetAutoQueryMenusEnabled(false);
    QStringList enabled;
    for (const QString& bar : Model.Bars()) {
        if (Model.IsBarEnabled(bar))
            enabled << bar;
    }
    // The query toolbar counts as a bar as well, so four of the eight bars stay enabled.
    EXPECT_EQ(enabled, QStringList({"Панель запросов", "Инструменты", "Регистрация", "Конфигурация"}));
    Model.SetAutoQueryMenusEnabled(true);
    EXPECT_TRUE(Model.IsBarEnabled(MenuCaption::Help));
}

TEST_F(MainMenuModelTest, CommandsTakenAwayAndGivenBackKeepEachItemsOwnState)
{
    for (const char* name : {"mnuLoadConfig", "mnuCopyConfig", "mnuStoreConfig", "mnuStop"})
        Model.Bind(name, counting());
    // Both items are moved away from their starting state, so restoring the defaults instead of
    // the last set state would be noticed at the end.
    Model.SetEnabled("mnuCopyConfig", true);
    Model.SetEnabled("mnuStoreConfig", false);
    const auto enabled = [&] {
        // mnuPortSettings is watched but never bound, so it must not appear in any of the results.
        return namesWhere(Model, [&](const TMenuItemState& item) {
            return QStringList({"mnuLoadConfig", "mnuCopyConfig", "mnuStoreConfig", "mnuStop", "mnuPortSettings"})
                       .contains(item.Def.Name)
                   && Model.IsEnabled(item.Def.Name);
        });
    };
    EXPECT_EQ(enabled(), QStringList({"mnuLoadConfig", "mnuCopyConfig"}));
    Model.SetCommandsEnabled(false);
    EXPECT_EQ(enabled(), QStringList());
    // An item enabled while commands are taken away becomes usable at once, which lets mnuStop
    // work during an operation.
    Model.SetEnabled("mnuStop", true);
    EXPECT_EQ(enabled(), QStringList({"mnuStop"})) << "the one command of a running operation";
    // Switched off before the commands return; otherwise mnuStop would remain enabled in the final
    // list.
    Model.SetEnabled("mnuStop", false);
    Model.SetCommandsEnabled(true);
    EXPECT_EQ(enabled(), QStringList({"mnuLoadConfig", "mnuCopyConfig"}))
        << "each item as before; one without its feature stays disabled";
}

// ---- The filter against the descriptors of real configurations ---------------

namespace {

// A configuration root over a fake controller whose primary.ini names the
// software type.
struct TControllerConfig
{
    explicit TControllerConfig(const char* softwareType)
    {
        // The file is stored as Windows-1251 bytes with CRLF line ends, and %1 becomes the
        // software type, giving for instance "SoftwareType=ZRV".
        controller.PutFile("/usr/moravel/primary.ini",
                           Encode1251(QStringLiteral("[Main]\r\nSoftwareType=%1\r\n[Version]\r\nVersion=2.0.2.4\r\n")
                                          .arg(QLatin1String(softwareType))));
    }

    FakeController controller;
    TV730Config root;
};

class MainMenuFilterTest : public MainMenuModelTest
{
protected:
    TScopedV730Model ModelClasses;
    TTempHome Home;
    // Both globals start as null, so a filter test has to call select() before it clicks an item
    // that needs the hardware class.
    TScopedGlobal<IMainFormProtocol*> Protocol {MainFormProtocol, nullptr};
    TScopedGlobal<TV730Config*> Config {CurrentConfig, nullptr};

    // The two pointers are switched together: the configuration is filled from whichever
    // controller the protocol points at, so changing just one would mix two controllers.
    void select(TControllerConfig& config)
    {
        MainFormProtocol = &config.controller;
        CurrentConfig = &config.root;
    }
};

} // namespace

TEST_F(MainMenuFilterTest, SwitchingTheControllerChangesTheRefusalAtOnce)
{
    TControllerConfig zrv("ZRV");
    TControllerConfig vx("VX730");
    // No hardware class reader is set in this test, so the model falls back on its own reading of
    // the current configuration.
    Model.Bind("mnuStateGPRS", counting());
    Model.AddItem(MenuCaption::Tools, tool("zrvTool", MenuTag::OnlyOnZRV), counting());

    select(zrv);
    Model.Click("mnuStateGPRS");
    EXPECT_EQ(Runs, 0);
    ASSERT_EQ(Dialogs.Boxes().size(), 1);
    EXPECT_EQ(Dialogs.Boxes()[0].Text, kRefusal);
    Model.Click("zrvTool");
    EXPECT_EQ(Runs, 1);

    select(vx);
    Model.Click("mnuStateGPRS");
    // Nothing is refreshed between select() and this click. An answer remembered from the first
    // controller would refuse the command here and leave the count at 1.
    EXPECT_EQ(Runs, 2) << "the refused command runs on the first click";
    Model.Click("zrvTool");
    EXPECT_EQ(Runs, 2);
    EXPECT_EQ(Dialogs.Boxes().size(), 2);
    // mnuStateGPRS, refused on the first controller, has dropped out of the list, and zrvTool has
    // taken its place.
    EXPECT_EQ(Model.DisabledCommands(), QStringList({"zrvTool"}));
    // Two items were checked against this controller, but the second check used the descriptor
    // already loaded.
    EXPECT_EQ(zrv.controller.CallCount(FakeController::Op::GetFile), 1) << "the descriptor is read once";
}
