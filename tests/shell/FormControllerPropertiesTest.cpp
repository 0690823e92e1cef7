/*
 * Opens the properties dialog of one controller directly, without the main window, and checks its
 * stored file commands and its opening size. The fixture writes a registry with a single
 * controller and one stored file, then loads it and looks the controller up. The dialog is never
 * run modally: the tests click its buttons and read its result, and only the export brings up a
 * further dialog.
 */
#include "FormControllerProperties.h"

#include "ControllerProperties.h"
#include "Cp1251.h"
#include "FrameV730PropertiesUnit.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "PropertyInspectorModel.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "V730CfgRegistry.h"
#include "V730Global.h"

#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

const QString kId = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");

// A TCP/IP controller whose one stored configuration is its file.
class FormControllerPropertiesTest : public ::testing::Test
{
protected:
    FormControllerPropertiesTest()
    {
        // The folder has to exist before a file can be written into it, and the files before the
        // registry is created below.
        QDir().mkpath(RegistryDirOf(kId));
        WriteFileBytes(RegistryDirOf(kId) + "K0.vx730cfg", "zip");
        WriteFileBytes(ControllersIniFile(),
                       Encode1251(QStringLiteral("[Root]\r\nType=0\r\n%1=1\r\n\r\n"
                                                 "[%1]\r\nType=1\r\nAccessInterface=2\r\nAccessProtocol=2\r\n"
                                                 "IP=127.0.0.1\r\nFTPPort=2121\r\nFile=K0\r\n")
                                      .arg(kId)));
        registry = std::make_unique<TControllerList>();
        // Points into the registry, so it is usable only as long as the registry lives.
        controller = registry->FindController(kId);
    }

    TTempHome home;
    TScopedGlobal<bool> exclusive{ExclusiveMode, false};
    TScriptedDialogPresenter dialogs;
    std::unique_ptr<TControllerList> registry;
    TController* controller = nullptr;
};

} // namespace

// The commands on the chosen stored file serve the first row too, so a
// controller with a single stored file can use them.
TEST_F(FormControllerPropertiesTest, TheOnlyStoredFileCanBeChosenAndExported)
{
    ASSERT_NE(controller, nullptr);
    TfrmControllerProperties dialog(nullptr, *controller);
    ASSERT_EQ(dialog.Presenter().Files().Count(), 1);
    // Row 0 is a real choice; an invalid index would report row -1. The two buttons below must
    // therefore be enabled for 0.
    EXPECT_EQ(dialog.FileList()->currentIndex().row(), 0);
    EXPECT_TRUE(dialog.Button("btnChoose")->isEnabled());
    EXPECT_TRUE(dialog.Button("btnExport")->isEnabled());

    const QString copy = home.FilePath("copy.vx730cfg");
    dialogs.AnswerNextDialog([&copy](QDialog& box) {
        EXPECT_EQ(box.windowTitle(), "Экспорт конфигурации");
        TScriptedDialogPresenter::TypeFileNames(dynamic_cast<QFileDialog&>(box), {copy});
        return int(QDialog::Accepted);
    });
    dialog.Button("btnExport")->click();
    // The export is expected to copy the stored bytes unchanged.
    EXPECT_EQ(ReadFileBytes(copy), "zip");

    dialog.Button("btnChoose")->click();
    // Choosing closes with the dialog's own result code, and the entry names its file without the
    // extension: K0 for K0.vx730cfg.
    EXPECT_EQ(dialog.result(), kControllerPropertiesChoose);
    EXPECT_EQ(controller->GetFileName(), "K0");
}

// The dialog once needed scrolling to reach its FTP group.
TEST_F(FormControllerPropertiesTest, ItOpensShowingEveryRowAndEveryNameWhole)
{
    TfrmControllerProperties dialog(nullptr, *controller);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTreeView* grid = dialog.Frame()->inspProps;
    EXPECT_EQ(grid->verticalScrollBar()->maximum(), 0) << "rows " << dialog.Frame()->RowCount();
    const QModelIndex ftp = dialog.Frame()->Model().IndexOfName("FTPPort", 0);
    ASSERT_TRUE(ftp.isValid());
    // Both rectangles are in viewport coordinates, so containment means that the FTP row is fully
    // visible without scrolling.
    EXPECT_TRUE(grid->viewport()->rect().contains(grid->visualRect(ftp)));
    EXPECT_GE(grid->columnWidth(0), dialog.Frame()->NamesWidth());
}
