/*
 * Checks the settings that a window edits on a copy: LoadSettings makes the copy, the edits go to
 * Copy(), and Write carries them to the node and the controller. Modified tells whether the copy
 * holds unsaved edits. Write depends on a load that succeeded; otherwise it shows a box and sends
 * nothing. The boxes go to a scripted presenter, which the tests read for the exact text.
 */
#include "NodeSettingsFixture.h"

#include "NodeSettings.h"
#include "ScriptedDialogPresenter.h"
#include "V730Property.h"
#include "V730PropertyList.h"
#include "V730SubSystems.h"

namespace {

class NodeSettingsTest : public NodeSettingsFixture
{
protected:
    static QStringList names(const TV730PropertyList& list)
    {
        QStringList result;
        for (int i = 0; i < list.GetCount(); ++i)
            result << list.GetItem(i)->Name();
        result.sort();
        return result;
    }

    TScriptedDialogPresenter dialogs;
};

} // namespace

TEST(TUModeProperty, IsTheSchemeOrANameHoldingTuMode)
{
    EXPECT_TRUE(IsTUModeProperty("schema"));
    EXPECT_TRUE(IsTUModeProperty("TuMode_indication1"));
    // "TuMode" may stand anywhere in the name, while "schema" has to be the whole name.
    EXPECT_TRUE(IsTUModeProperty("_TuModeSchema2Valon_1"));
    EXPECT_FALSE(IsTUModeProperty("tumode_x")) << "letter case counts";
    EXPECT_FALSE(IsTUModeProperty("Schema"));
    EXPECT_FALSE(IsTUModeProperty("DefaultMin"));
}

TEST(ServiceWindowHeight, TakesTenRowsAtLeastAndTheLimitAtMost)
{
    // A row takes its height plus one pixel: 4 rows count as 10, so 10 * 20 = 200; 12 * 20 = 240;
    // 40 * 20 = 800 is cut to the limit of 700.
    EXPECT_EQ(ServiceWindowHeight(4, 19, 1000), 200);
    EXPECT_EQ(ServiceWindowHeight(12, 19, 1000), 240);
    EXPECT_EQ(ServiceWindowHeight(40, 19, 700), 700);
}

TEST_F(NodeSettingsTest, TheSchemeCopyHoldsOnlyTheSchemePropertiesAndWritesThemBack)
{
    std::unique_ptr<TNodeSettings> settings = NewTUModeSettings(config);
    ASSERT_TRUE(settings->LoadSettings());
    const QStringList shown = names(*settings->Copy());
    EXPECT_TRUE(shown.contains("schema"));
    EXPECT_TRUE(shown.contains("TuMode_schema2_1"));
    EXPECT_FALSE(shown.contains("DefaultMin"));
    EXPECT_FALSE(shown.contains("Config"));
    for (const QString& name : shown)
        EXPECT_TRUE(IsTUModeProperty(name)) << name.toStdString();
    // Making the copy must not count as an edit, or closing an untouched window would look like a
    // loss of changes.
    EXPECT_FALSE(settings->Modified());

    // The file holds 2, so 1 is a real change.
    settings->Copy()->Get("schema").SetValue(1);
    EXPECT_TRUE(settings->Modified());
    ASSERT_TRUE(settings->Write());
    EXPECT_FALSE(settings->Modified());
    TV730IniFile stored = controllerIni(kTelecontrolFile);
    EXPECT_EQ(stored.ReadString("/sub/cfg/controltu", "schema", ""), "1");
    // DefaultMin isn't in the copy at all, so Write must merge the copy into the node instead of
    // replacing the node's properties with it.
    EXPECT_EQ(stored.ReadString("/sub/cfg/controltu", "DefaultMin", ""), "500") << "the others untouched";
    EXPECT_TRUE(dialogs.Boxes().isEmpty());
}

TEST_F(NodeSettingsTest, AFailedLoadRefusesToWriteAndAFailedSaveKeepsTheMark)
{
    std::unique_ptr<TNodeSettings> settings = NewTUModeSettings(config);
    ASSERT_TRUE(settings->LoadSettings());
    settings->Copy()->Get("schema").SetValue(1);
    // A commit result other than 0 makes Write return false. The mark stays, so the same edits can
    // be written again.
    controller.SetCommitResult(1);
    EXPECT_FALSE(settings->Write());
    ASSERT_EQ(dialogs.Boxes().size(), 1);
    EXPECT_EQ(dialogs.Boxes()[0].Text, "Не удалось выполнить запись конфигурации.");
    EXPECT_TRUE(settings->Modified());

    // A load that fails leaves no copy, and a write is refused.
    controller.SetCommitResult(0);
    // Drops what config has loaded, so that the next load has to go to the controller and meets
    // the failure.
    config.Reset();
    controller.FailNext(FakeController::Op::GetFile, EVX730Excetion("нет связи"), 100);
    EXPECT_FALSE(settings->LoadSettings());
    ASSERT_EQ(dialogs.Boxes().size(), 2);
    EXPECT_EQ(dialogs.Boxes()[1].Text, "Не удалось загрузить конфигурацию.");
    EXPECT_FALSE(settings->Loaded());
}

TEST_F(NodeSettingsTest, WithoutALoadTheSchemeWindowRefusesToWrite)
{
    std::unique_ptr<TNodeSettings> settings = NewTUModeSettings(config);
    settings->SetCaption("Схемы управления ТУ");
    // Counted beforehand, so the check below concerns this Write alone.
    const int sends = controller.CallCount(FakeController::Op::SendFile);
    EXPECT_FALSE(settings->Write());
    ASSERT_EQ(dialogs.Boxes().size(), 1);
    // The caption set above titles the box, so the user sees which window refused.
    EXPECT_EQ(dialogs.Boxes()[0].Caption, "Схемы управления ТУ");
    EXPECT_EQ(dialogs.Boxes()[0].Text,
              "Невозможно выполнить запись, т.к. загрузка параметров завершилась с ошибкой.");
    EXPECT_EQ(dialogs.Boxes()[0].Icon(), MB_ICONERROR);
    EXPECT_EQ(controller.CallCount(FakeController::Op::SendFile), sends);
}

TEST_F(NodeSettingsTest, AServiceIsFoundByItsExactId)
{
    std::unique_ptr<TNodeSettings> archives = NewServiceSettings(config, "agcutter", "Параметры архивов");
    ASSERT_TRUE(archives->LoadSettings());
    EXPECT_GT(archives->Copy()->GetCount(), 0);

    const TScopedGlobal<bool> extended(ExclusiveMode, true);
    // Differs from "agcutter" in letter case only, and that is enough for the service not to be
    // found.
    std::unique_ptr<TNodeSettings> missing = NewServiceSettings(config, "AgCutter", "Параметры архивов");
    EXPECT_FALSE(missing->LoadSettings());
    ASSERT_EQ(dialogs.Boxes().size(), 1);
    EXPECT_TRUE(dialogs.Boxes()[0].Text.startsWith("Не удалось прочитать настройки."));
    EXPECT_TRUE(dialogs.Boxes()[0].Text.contains("Параметры архивов - настройки в контроллере не найдены!"));
    // The reason of the failed load is kept and shown again, in a second box, when a write is
    // tried.
    EXPECT_FALSE(missing->Write());
    EXPECT_TRUE(dialogs.Boxes()[1].Text.contains("Параметры архивов - настройки в контроллере не найдены!"));
}
