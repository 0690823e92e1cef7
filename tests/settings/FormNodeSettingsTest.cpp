/*
 * Tests the control scheme window and the service windows that ShowServiceSettingsForm opens. The
 * scheme window edits a copy of the settings, so the tests change that copy, make the fake
 * controller refuse a commit or break the local configuration, and then read the message boxes
 * raised. Those boxes pile up in one list per test, so an index into it is the order in which they
 * appeared. Files changed by hand need config.Reset() before a window is opened.
 */
#include "NodeSettingsFixture.h"

#include "FormNodeSettings.h"
#include "FrameV730PropertiesUnit.h"
#include "HeaderPanel.h"
#include "ScriptedDialogPresenter.h"
#include "V730Global.h"
#include "V730IniFile.h"
#include "V730Property.h"
#include "V730PropertyList.h"

#include <QLabel>
#include <QTreeView>
#include <QPointer>

namespace {

// Adds scripted boxes to the node settings fixture, so that a question or an error is recorded and
// doesn't block the test.
class FormNodeSettingsTest : public NodeSettingsFixture
{
protected:
    TScriptedDialogPresenter dialogs;
};

} // namespace

TEST_F(FormNodeSettingsTest, TheSchemeWindowShowsItsCopyAndAsksAtCloseAfterARefusedUpload)
{
    const TScopedGlobal<bool> localMode(LocalConfigMode, true);
    TfrmTUMode window(config, QStringLiteral("Схемы управления ТУ"));
    window.show();
    EXPECT_EQ(window.windowTitle(), "Схемы управления ТУ");
    EXPECT_EQ(window.Header()->pnlDevName()->text(), "Подстанция - УСПД");
    EXPECT_FALSE(window.Header()->pnlUpdateTime()->text().isEmpty());
    // Compares pointers: the inspector shows the very copy that the settings hold, so a value set
    // on the copy below is an edit of the window.
    ASSERT_EQ(window.Properties()->GetPropertyList(0), window.Settings().Copy());
    EXPECT_GT(window.Properties()->RowCount(), 0);

    // Unchanged: closes without a question.
    EXPECT_TRUE(window.close());
    // The unchanged window was only closed, not destroyed, so the same object is shown again for
    // the second half.
    window.show();

    window.Settings().Copy()->Get("schema").SetValue(1);
    // A non-zero commit result makes the write fail. The edit then stays unsaved, and closing
    // still has something to ask about.
    controller.SetCommitResult(1);
    window.Write();
    ASSERT_EQ(dialogs.Boxes().size(), 1);
    EXPECT_EQ(dialogs.Boxes()[0].Text, "Не удалось выполнить запись конфигурации.");
    controller.SetCommitResult(0);

    // After No the window closes although the change was never written.
    dialogs.AnswerNextBox(IDNO);
    EXPECT_TRUE(window.close());
    ASSERT_EQ(dialogs.Boxes().size(), 2);
    EXPECT_EQ(dialogs.Boxes()[1].Text, "Записать сделанные изменения?");
}

// Without the subsystem the window stays open, and a write is refused for the
// failed load before the subsystem is looked for again.
TEST_F(FormNodeSettingsTest, WithoutTheSubsystemTheSchemeWindowRefusesToWriteForTheFailedLoad)
{
    const TScopedGlobal<bool> extended(ExclusiveMode, true);
    TV730IniFile types(ConfigFolder() + "Local/cfg/sub/types.ini");
    types.EraseSection("/sub/types/5");
    types.UpdateFile();
    // The section is erased from the file on disk, so the configuration is reset before the window
    // is built and loads its data.
    config.Reset();
    TfrmTUMode window(config, QStringLiteral("Схемы управления ТУ"));
    ASSERT_EQ(dialogs.Boxes().size(), 1);
    EXPECT_TRUE(dialogs.Boxes()[0].Text.startsWith("Не удалось загрузить конфигурацию."));
    EXPECT_TRUE(dialogs.Boxes()[0].Text.endsWith("Конфигурация ТУ не найдена.")) << dialogs.Boxes()[0].Text.toStdString();
    // The count is taken after loading, so that the comparison at the end covers only what Write
    // does.
    const int sends = controller.CallCount(FakeController::Op::SendFile);
    window.Write();
    ASSERT_EQ(dialogs.Boxes().size(), 2);
    EXPECT_EQ(dialogs.Boxes()[1].Text, "Невозможно выполнить запись, т.к. загрузка параметров завершилась с ошибкой.");
    EXPECT_EQ(dialogs.Boxes()[1].Caption, "Схемы управления ТУ");
    EXPECT_EQ(dialogs.Boxes()[1].Icon(), MB_ICONERROR);
    EXPECT_EQ(controller.CallCount(FakeController::Op::SendFile), sends);
}

TEST_F(FormNodeSettingsTest, TheSchemeWindowShowsItsCaptionsAndChoicesWhole)
{
    TfrmTUMode window(config, QStringLiteral("Схемы управления ТУ"));
    window.show();
    const int rows = ExpectRowsWhole(*window.Properties()->inspProps);
    // Guards the check above: it would also pass for a window with hardly any rows.
    EXPECT_GE(rows, 9);
    EXPECT_LE(window.width(), 1000);
}

TEST_F(FormNodeSettingsTest, OneServiceWindowPerServiceId)
{
    QWidget owner;
    QWidget* archives = ShowServiceSettingsForm(&owner, "agcutter", "Параметры архивов", 2000);
    ASSERT_NE(archives, nullptr);
    // Gives the window to the owner, which deletes it at the end of the test. The next call with
    // the same service must return this same window.
    archives->setParent(&owner);
    EXPECT_EQ(ShowServiceSettingsForm(&owner, "agcutter", "Параметры архивов", 2000), archives);
    QWidget* time = ShowServiceSettingsForm(&owner, "srvtimesynchro", "Параметры ведения времени", 2000);
    ASSERT_NE(time, nullptr);
    EXPECT_NE(time, archives);
    auto* srv = dynamic_cast<TfrmSrv*>(time);
    ASSERT_NE(srv, nullptr);
    EXPECT_EQ(srv->ServiceId(), "srvtimesynchro");
    EXPECT_FALSE(srv->Header()->isVisibleTo(srv));
    const int rowHeight = srv->Properties()->RowHeight();
    // With a limit of 2000 the height follows from the number of rows and the height of one row.
    // The limit of 50 further down cuts it.
    EXPECT_EQ(srv->height(), ServiceWindowHeight(srv->Properties()->RowCount(), rowHeight, 2000));
    // Deleted so that the next call for this service builds a new window with the low limit and
    // doesn't return the existing one.
    delete time;

    QWidget* low = ShowServiceSettingsForm(&owner, "srvtimesynchro", "Параметры ведения времени", 50);
    ASSERT_NE(low, nullptr);
    EXPECT_LE(low->height(), 50);
    delete low;

    // A service the configuration lacks opens nothing.
    EXPECT_EQ(ShowServiceSettingsForm(&owner, "nosuch", "Параметры", 2000), nullptr);
    ASSERT_EQ(dialogs.Boxes().size(), 1);
    EXPECT_EQ(dialogs.Boxes()[0].Text, "Не удалось прочитать настройки.");
}
