/*
 * Tests the modem statistics window, which compares the nodes reported by the controller with the
 * meters in the configuration. The fixture places a report and a tag file on the fake controller
 * and fixes the clock, then open() creates the window through its factory function and shows it.
 * The tests switch views, modes and columns, call the menu handlers directly, and check the model,
 * the clipboard, the recorded boxes and the saved settings. Controller files, failures and the
 * extended mode have to be set before open(), because creating the window already loads the data.
 */
#include "FormPlcStatisics.h"

#include "core/PlcStatsFixture.h"
#include "HeaderPanel.h"
#include "InputText.h"
#include "ProfileIniFile.h"
#include "ScriptedDialogPresenter.h"
#include "V730Exception.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Ends with a slash because file names are appended to it directly.
const QString kCommand = QStringLiteral("/usr/moravel/cmd/");

class FormPlcStatisicsTest : public PlcStatsFixture
{
protected:
    FormPlcStatisicsTest()
    {
        // The first record has no MC and stands for the base modem B1, and the other four are
        // nodes below it. Address 31 matches a configured meter, 40 is unknown to the
        // configuration, and 10245 and 10123 are the ones that the extended mode can add.
        Put(kCommand + "plcmdm_PLC-II_2.xml", R"(<r N="plcmdm$0" BS="B1"/>
<r N="plcmdm$1" BS="B1" MC="31" SN="1001" K="101" V="19" E="20" S="20261215110000" SA="0"/>
<r N="plcmdm$2" BS="B1" MC="40" SN="3003" K="101" SA="5"/>
<r N="plcmdm$3" BS="B1" MC="10245" CT="5"/>
<r N="plcmdm$4" BS="B1" MC="10123" CT="16"/>)");
        Put("/tmp/tags.xml", "<tag N=\"dev$3\\total\\AI\" V=\"5\" S=\"20261211120000\" R=\"20261211120001\"/>\r\n");
    }

    std::unique_ptr<TfrmPlcStatisics> open()
    {
        // The factory returns null when loading fails, so the attributes are touched only after a
        // check, and callers test the result.
        std::unique_ptr<TfrmPlcStatisics> window(
            static_cast<TfrmPlcStatisics*>(CreatePlcStatisicsWindow(QStringLiteral("Статистика модемов"))));
        if (window) {
            // The unique_ptr owns the window. If closing also deleted it, it would be destroyed
            // twice.
            window->setAttribute(Qt::WA_DeleteOnClose, false);
            window->resize(1000, 500);
            window->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        }
        return window;
    }
    QModelIndex indexOf(TfrmPlcStatisics& window, const QString& address, int column = colRS)
    {
        // The row is searched for by address at each call, so no index is kept across a change of
        // view. An unknown address gives an invalid index.
        for (TPlcStatsRow* row : window.Logic().AllRows())
            if (row->Cells[colRS] == address)
                return window.Model()->IndexOf(row, column);
        return {};
    }

    // With the clock fixed at noon on 15.12.2026, both the age of the tag value and the default
    // archive period, the day before, come out the same on any run.
    TScopedNowSource now{[] { return *TDateTime::FromDateTime(QDate(2026, 12, 15), QTime(12, 0)); }};
    TScopedGlobal<TV730Config*> current{CurrentConfig, &config};
    TScriptedDialogPresenter boxes;
};

} // namespace

TEST_F(FormPlcStatisicsTest, OpensWithTheComparedTreeAndItsCounts)
{
    auto window = open();
    ASSERT_NE(window, nullptr);
    // The tester stays attached for the rest of the test and aborts on any inconsistent signal or
    // index, so it also covers the view changes below.
    QAbstractItemModelTester tester(window->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(window->windowTitle(), "Статистика модемов");
    EXPECT_TRUE(window->pnlTop->pnlDevName()->text().endsWith("Контроллер"));
    EXPECT_EQ(window->pnlBottomDouble->text(), "Eсть в PLC, нет ответа - 0 ");
    // Address 40 is the one counted here and 31 the one counted as matched. The two nodes with a
    // CT value enter neither count.
    EXPECT_EQ(window->pnlBottomTable->text(), "Нет в VX730, есть в PLC - 1 ");
    EXPECT_EQ(window->pnlBottomOK->text(), "Есть в VX730, есть в PLC - 1 ");
    // In the tree the nesting already shows the parent, so its column is hidden. It appears below
    // when the tree is switched off.
    EXPECT_TRUE(window->tlStats->isColumnHidden(colParent));
    EXPECT_TRUE(window->tlStats->isColumnHidden(colCT));
    EXPECT_FALSE(window->tlStats->isColumnHidden(colAge));
    EXPECT_TRUE(window->tlStats->isColumnHidden(colRetrLvl));
    EXPECT_FALSE(window->lblPeriod->isVisible());

    const QModelIndex matched = indexOf(*window, "31");
    ASSERT_TRUE(matched.isValid());
    EXPECT_EQ(matched.parent().siblingAtColumn(colRS).data().toString(), "Базовый модем B1");
    EXPECT_EQ(indexOf(*window, "31", colType).data().toString(), "Меркурий 20x (101)");
    // 19 received of 20 expected gives 95%.
    EXPECT_EQ(indexOf(*window, "31", colStats).data().toString(), "95% - 19(20)");
    // The meter's last value is four days old: its link cell is red.
    EXPECT_EQ(indexOf(*window, "31", colDateTags).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 0, 0));
    // Life time 0: the row is pink.
    EXPECT_EQ(indexOf(*window, "31", colName).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 160, 160));
    EXPECT_FALSE(indexOf(*window, "31", colImage).data(Qt::DecorationRole).value<QIcon>().isNull());

    // This view keeps the nodes that are missing from the configuration, which leaves 40 under its
    // base.
    window->cmbView->setCurrentIndex(2);
    ASSERT_EQ(window->Model()->rowCount(), 1);
    const QModelIndex base = window->Model()->index(0, 0);
    QStringList left;
    for (int i = 0; i < window->Model()->rowCount(base); ++i)
        left << window->Model()->index(i, colRS, base).data().toString();
    EXPECT_EQ(left, QStringList({"40"}));
    window->cmbView->setCurrentIndex(0);
    window->chkTreeView->click();
    EXPECT_FALSE(window->tlStats->isColumnHidden(colParent));
    // The flat list has one top-level row for each logic row, the bases included.
    EXPECT_EQ(window->Model()->rowCount(), int(window->Logic().AllRows().size()));

    window->mnuCopyRSClick();
    // Addresses are ordered as text, so 10123 comes before 31. The base is left out, and no line
    // break follows the last address.
    EXPECT_EQ(QApplication::clipboard()->text(), "10123\r\n10245\r\n31\r\n32\r\n40");

    boxes.AnswerNextDialog([](QDialog& dialog) {
        auto* edit = dialog.findChild<QLineEdit*>();
        // The lower-case text finds "Квартира 5", so the search ignores case.
        edit->setText("квартира 5");
        return int(QDialog::Accepted);
    });
    window->mnuFindClick();
    EXPECT_EQ(window->tlStats->currentIndex().data().toString(), "Квартира 5");
    // The popup handler sets the state of the menu items, so it has to run before they are
    // checked. Find next is enabled because a search has been made.
    window->mnuStatsPopup();
    EXPECT_TRUE(window->mnuFindNext->isEnabled());
    EXPECT_FALSE(window->mnuAdd->isVisible());
}

TEST_F(FormPlcStatisicsTest, AFailedFetchShowsTheErrorAndOpensNothing)
{
    const TScopedGlobal<bool> extended(ExclusiveMode, true);
    // Creating the window fetches the file list, so the failure has to be armed before open().
    controller.FailNext(FakeController::Op::GetFileList, EVX730Excetion("связь потеряна"));
    EXPECT_EQ(open(), nullptr);
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_TRUE(boxes.Boxes()[0].Text.contains("Не удалось выполнить загрузку конфигурации."));
}

TEST_F(FormPlcStatisicsTest, ExtendedModeAddsAutoDetectedMeters)
{
    const TScopedGlobal<bool> extended(ExclusiveMode, true);
    auto window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->tlStats->isColumnHidden(colCT));
    auto* selection = window->tlStats->selectionModel();
    // Select without Clear adds to the selection, so the second call keeps the first row selected.
    selection->select(indexOf(*window, "10245"), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(indexOf(*window, "10123"), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    window->mnuStatsPopup();
    EXPECT_TRUE(window->mnuAdd->isVisible());
    EXPECT_TRUE(window->mnuAdd->isEnabled());
    window->mnuAddClick();
    ASSERT_EQ(boxes.Boxes().size(), 1);
    EXPECT_EQ(boxes.Boxes()[0].Caption, "Добавление счётчиков");
    EXPECT_EQ(boxes.Boxes()[0].Text, "Добавлено 2 счётчиков\r\nНеобходимо произвести горячий перезапуск...");
    EXPECT_EQ(boxes.Boxes()[0].Icon(), MB_ICONINFORMATION);
    window->Write();
    // A successful Write raises no box: the count stays at the one from adding the meters.
    EXPECT_EQ(boxes.Boxes().size(), 1);
    EXPECT_TRUE(ControllerText("/usr/moravel/cfg/devices/list.ini").contains("Устройство 6"));
}

TEST_F(FormPlcStatisicsTest, ArchiveModeLoadsOnApplyAndColumnChoiceIsKept)
{
    Put("/usr/moravel/data/arh_20261214.xml", R"(<r N="plcmdm$1" BS="A" MC="77"/>)");
    {
        auto window = open();
        ASSERT_NE(window, nullptr);
        window->cmbMode->setCurrentIndex(1);
        EXPECT_TRUE(window->lblPeriod->isVisible());
        EXPECT_EQ(window->cmbPeriod->text(), "14.12.2026 00:00:00 - 15.12.2026 00:00:00");
        // Switching to the archive mode empties the list, and nothing is loaded until the period
        // is applied.
        EXPECT_EQ(window->Model()->rowCount(), 0);
        window->btnPeriodApplyClick();
        EXPECT_TRUE(indexOf(*window, "77").isValid());
        // Today's end lies before now: the current values stay out.
        EXPECT_EQ(indexOf(*window, "31").data(Qt::DisplayRole).toString(), "31");
        // Two bases, the archive's node and the two configured meters.
        EXPECT_EQ(window->Logic().AllRows().size(), 5u);

        const QList<QAction*> items = window->mnuViewColumns->actions();
        // The menu item is found by its text, so the test does not depend on the position of the
        // column in the menu.
        const auto serial = std::find_if(items.begin(), items.end(),
                                         [](QAction* a) { return a->text() == "Серийный №"; });
        ASSERT_NE(serial, items.end());
        (*serial)->setChecked(false);
        EXPECT_TRUE(window->tlStats->isColumnHidden(colSerial));
    }
    // The first window is destroyed by now, so the choice must have been stored. The default is
    // true, which means that false can only come from a saved value.
    EXPECT_FALSE(TProfileIniFile(SettingsFileName()).ReadBool("StatsMdm", "mnuViewColumns7", true));
    auto again = open();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->tlStats->isColumnHidden(colSerial));
    EXPECT_FALSE(again->tlStats->isColumnHidden(colName));
}
