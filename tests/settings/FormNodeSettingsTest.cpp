#include "NodeSettingsFixture.h"

#include "FormNodeSettings.h"
#include "FrameV730PropertiesUnit.h"
#include "HeaderPanel.h"
#include "ScriptedDialogPresenter.h"
#include "V730Property.h"
#include "V730PropertyList.h"

#include <QLabel>
#include <QTreeView>
#include <QPointer>

namespace {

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
    ASSERT_EQ(window.Properties()->GetPropertyList(0), window.Settings().Copy());
    EXPECT_GT(window.Properties()->RowCount(), 0);

    // Unchanged: closes without a question.
    EXPECT_TRUE(window.close());
    window.show();

    window.Settings().Copy()->Get("schema").SetValue(1);
    controller.SetCommitResult(1);
    window.Write();
    ASSERT_EQ(dialogs.Boxes().size(), 1);
    EXPECT_EQ(dialogs.Boxes()[0].Text, "Не удалось выполнить запись конфигурации.");
    controller.SetCommitResult(0);

    dialogs.AnswerNextBox(IDNO);
    EXPECT_TRUE(window.close());
    ASSERT_EQ(dialogs.Boxes().size(), 2);
    EXPECT_EQ(dialogs.Boxes()[1].Text, "Записать сделанные изменения?");
}

TEST_F(FormNodeSettingsTest, TheSchemeWindowShowsItsCaptionsAndChoicesWhole)
{
    TfrmTUMode window(config, QStringLiteral("Схемы управления ТУ"));
    window.show();
    const int rows = ExpectRowsWhole(*window.Properties()->inspProps);
    EXPECT_GE(rows, 9);
    EXPECT_LE(window.width(), 1000);
}

TEST_F(FormNodeSettingsTest, OneServiceWindowPerServiceId)
{
    QWidget owner;
    QWidget* archives = ShowServiceSettingsForm(&owner, "agcutter", "Параметры архивов", 2000);
    ASSERT_NE(archives, nullptr);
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
    EXPECT_EQ(srv->height(), ServiceWindowHeight(srv->Properties()->RowCount(), rowHeight, 2000));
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
