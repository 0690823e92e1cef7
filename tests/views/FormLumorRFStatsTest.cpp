/*
 * Tests the window with the update statistics of one radio pool, using the configuration and fake
 * controller inherited from PlcStatsFixture. The window is opened through the pool's property or
 * constructed directly with a pool id. It combines the configured nodes with those of a statistics
 * file placed on the controller, and Write sends the edited settings back to the pool's ini file.
 * Failures are armed on the controller just before the call they should hit and are then read from
 * the recorded boxes.
 */
#include "FormLumorRFStats.h"

#include "core/PlcStatsFixture.h"
#include "FormFileManager.h"
#include "FrameFilePanel.h"
#include "ScriptedDialogPresenter.h"
#include "V730Exception.h"
#include "V730PlcII.h"
#include "V730PlcProperties.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

class FormLumorRFStatsTest : public PlcStatsFixture
{
protected:
    // Registration comes before any test calls Edit on the property, which is how openFromProperty
    // gets its window.
    FormLumorRFStatsTest() { RegisterLumorRFStatsWindow(); }

    // Edit hands back no window, so the result is picked from the application's top-level widgets.
    // The first match wins, which requires that no earlier window of this type is still alive. The
    // caller takes ownership, and null means that a step failed.
    TFormLumorRFStatistics* openFromProperty()
    {
        TV730TypedDynListNode* pool = config.GetPlcIIs()->FindByName("4");
        EXPECT_NE(pool, nullptr);
        auto* property = pool ? dynamic_cast<TV730LumorRFUpdateStatsProperty*>(pool->FindProperty("BSSoftwareVersion")) : nullptr;
        EXPECT_NE(property, nullptr);
        if (property == nullptr)
            return nullptr;
        property->Edit(nullptr);
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = dynamic_cast<TFormLumorRFStatistics*>(widget))
                return window;
        return nullptr;
    }
    QStringList column(TFormLumorRFStatistics& window, int c)
    {
        QStringList texts;
        for (int i = 0; i < window.UpdateStatsView->topLevelItemCount(); ++i)
            texts << window.UpdateStatsView->topLevelItem(i)->text(c);
        return texts;
    }

    // The global points at the fixture's configuration during a test. config is inherited, so it
    // outlives this member.
    TScopedGlobal<TV730Config*> current{CurrentConfig, &config};
    TScriptedDialogPresenter boxes;
};

} // namespace

TEST_F(FormLumorRFStatsTest, OpensFromThePoolPropertyAndSortsByHeader)
{
    // Node 2002 has 500 of 1000 parts, which gives the 50% below, and its start time is shown
    // without the trailing microseconds. Node B-1 is listed only because this file names it.
    Put("/tmp/PlcStat/lumorrfpool--plc-cfg-4_UpdStats.ini",
        "[1]\r\nNodeId=2002\r\nNodeRole=2\r\nNodeState=2\r\nNodeUpdateFromVer=2.2.0.0.3020\r\n"
        "NodeUpdateToVer=2.2.1.0.3021\r\nNodeUpdatePartOffset=500\r\nNodeUpdatePartFinalSize=1000\r\n"
        "NodeUpdateBeginDT=20230301151601123456\r\n[2]\r\nNodeId=B-1\r\nNodeRole=1\r\nNodeState=4\r\n");
    TFormLumorRFStatistics* window = openFromProperty();
    ASSERT_NE(window, nullptr);
    std::unique_ptr<TFormLumorRFStatistics> owned(window);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->windowTitle(), "Статистика обновлений ПО радиомодулей.(Радиосеть)");
    EXPECT_EQ(window->editUpdateBuild->text(), "3021");
    EXPECT_FALSE(window->chkbUpdateRepeaters->isChecked());
    EXPECT_EQ(column(*window, 0), QStringList({"1001", "2002", "7007", "B-1"}));
    EXPECT_EQ(column(*window, 6)[1], "Обновляется 50% (2.2.1.0.3021)");
    EXPECT_EQ(column(*window, 4)[1], "01.03.2023 15:16:01");
    EXPECT_EQ(window->UpdateStatsView->topLevelItem(1)->background(0).color(), QColor(0xE6, 0xE6, 0xE6));
    EXPECT_EQ(boxes.Boxes().size(), 0u);

    // The click goes to the header's viewport, which receives the mouse, ten pixels inside the
    // left edge of column 1.
    QTest::mouseClick(window->UpdateStatsView->header()->viewport(), Qt::LeftButton, {},
                      QPoint(window->UpdateStatsView->header()->sectionPosition(1) + 10, 5));
    // The order is not alphabetical: nodes of unknown role come last, after the meter, and a
    // second click reverses the whole list.
    EXPECT_EQ(column(*window, 1), QStringList({"Базовый модем", "ПУ", "Не определён", "Не определён"}));
    EXPECT_EQ(window->HeaderImage(1), 1);
    window->UpdateStatsViewColumnClick(1);
    EXPECT_EQ(column(*window, 1), QStringList({"Не определён", "Не определён", "ПУ", "Базовый модем"}));
    EXPECT_EQ(window->HeaderImage(1), 0);
    window->UpdateStatsViewColumnClick(0);
    // Sorting by another column takes the arrow away from this one: -1 stands for no image.
    EXPECT_EQ(window->HeaderImage(1), -1);

    window->editUpdateBuild->setText("3022");
    window->chkbUpdateRepeaters->setChecked(true);
    window->Write();
    const QString pool = ControllerText("/usr/moravel/cfg/plc/4.ini");
    EXPECT_TRUE(pool.contains("UpdateBuild=3022")) << pool.toStdString();
    EXPECT_TRUE(pool.contains("UpdateRetranslators=1")) << pool.toStdString();
    // The repeaters join the list now that they may be updated.
    window->Logic().LoadNodeIds();
    // The ids are loaded before the refresh, so that the rows built now include the repeater R-2.
    window->Refresh();
    EXPECT_TRUE(column(*window, 0).contains("R-2"));

    // The file makes the firmware folder exist on the controller before the manager opens there.
    Put("/media/flash/LumorRF/rf-2.2.1.0.3021.bin", "image");
    // The returned window belongs to the caller. It comes as a plain QWidget, hence the cast
    // before its panels can be read.
    std::unique_ptr<QWidget> manager(window->btnFWManagerClick());
    auto* files = dynamic_cast<TfrmFileManager*>(manager.get());
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->windowTitle(), "Менеджер файлов с образами прошивок для модулей радиосети LumorRF");
    EXPECT_EQ(files->ControllerPanel()->CurrentPath().replace('\\', '/'), "/media/flash/LumorRF/");
}

TEST_F(FormLumorRFStatsTest, AFailedDownloadIsToldAndAnUnknownPoolRefused)
{
    Put("/tmp/PlcStat/lumorrfpool--plc-cfg-4_UpdStats.ini", "[1]\r\nNodeId=2002\r\nNodeRole=2\r\n");
    TFormLumorRFStatistics window(config, "4");
    EXPECT_EQ(column(window, 1)[1], "ПУ");
    EXPECT_EQ(boxes.Boxes().size(), 0);
    // The failure is armed after the constructor has done its own load, so it hits the download
    // made by Refresh.
    controller.FailNext(FakeController::Op::GetFile, EVX730Excetion("связь потеряна"));
    window.Refresh();
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Boxes()[0].Text, "Ошибка загрузки статистики обновлений.");
    // The configured nodes stay listed after the failed download, but what came from the file is
    // gone: the role of 2002 turns from ПУ to unknown.
    EXPECT_EQ(column(window, 0), QStringList({"1001", "2002", "7007"}));
    EXPECT_EQ(column(window, 1)[1], "Не определён");
    try {
        TFormLumorRFStatistics unknown(config, "2x");
        // Reached only if the constructor did not throw.
        FAIL() << "opened";
    } catch (const EVX730Excetion& error) {
        EXPECT_EQ(error.Message(), "FormLumorRFStats: Invalid configuration Id.");
    }
}

// A write that does not reach the controller is told in the window's box,
// whatever stops it, and nothing escapes to the caller.
TEST_F(FormLumorRFStatsTest, AFailedWriteIsTold)
{
    TFormLumorRFStatistics window(config, "4");
    window.setWindowTitle("Статистика");
    const struct
    {
        const char* Name;
        const char* Build;
        std::function<void()> Arrange;
        // Null means that the wording is not fixed and the box just has to contain some text.
        const char* Text;
    } cases[] = {
        {"save refused", "3022", [this] { controller.SetCommitResult(1); }, "Не удалось выполнить запись конфигурации."},
        {"upload refused", "3023", [this] { controller.RefuseNext(FakeController::Op::SendFile); },
         "Не удалось записать файл: /usr/moravel/cfg/plc/4.ini."},
        {"build out of range", "4294967297", [] {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Boxes pile up over the cases, so each one is checked against the count taken before it.
        const qsizetype shown = boxes.Boxes().size();
        c.Arrange();
        // The last case uses 4294967297, which is 2^32 + 1 and does not fit into 32 bits.
        window.editUpdateBuild->setText(c.Build);
        EXPECT_NO_THROW(window.Write());
        ASSERT_EQ(boxes.Boxes().size(), shown + 1);
        const auto& box = boxes.Boxes().last();
        if (c.Text != nullptr)
            EXPECT_EQ(box.Text, QString::fromUtf8(c.Text));
        else
            EXPECT_FALSE(box.Text.isEmpty());
        EXPECT_EQ(box.Caption, "Статистика");
        EXPECT_EQ(box.Icon(), MB_ICONERROR);
        // The commit result stays set until changed, so it is put back here. Otherwise the refusal
        // of the first case would also decide the next ones.
        controller.SetCommitResult(0);
    }
}
