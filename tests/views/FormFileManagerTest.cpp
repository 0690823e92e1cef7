/*
 * Exercises the two-pane file manager window against a fake controller, with message boxes and
 * dialogs answered by a scripted presenter. The fixture stores a few controller files before a
 * test builds its window, so the controller panel lists known entries. The tests act through key
 * clicks, menu actions, emitted signals or direct handler calls, then check the panels, the
 * recorded boxes and the files left on the controller. An answer to a box has to be queued before
 * the action that raises it, because the action runs to its end inside that one call.
 */
#include "FormFileManager.h"

#include "ControllerViewsEnvironment.h"
#include "Cp1251.h"
#include "FakeController.h"
#include "FakeMainFormUI.h"
#include "FormFileEdit.h"
#include "FrameFilePanel.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"
#include "TempHome.h"
#include "V730Config.h"
#include "V730ModelInit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QSplitter>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

class FormFileManagerTest : public ::testing::Test, public TControllerViewsEnvironment
{
protected:

    FormFileManagerTest() : TControllerViewsEnvironment(true)
    {
        // These files give the controller root its two folders, tmp and usr, and put exactly one
        // file in store and one in cfg. Tests that open row 0 or compare whole listings depend on
        // that.
        Controller.PutFile("/usr/moravel/store/arh.xml", "<a/>");
        Controller.PutFile("/usr/moravel/cfg/links.ini", "[1]\r\n");
        Controller.PutFile("/tmp/mdm_0.log", "RX 1\n");
    }

    static QStringList Names(const TframeFiles& panel)
    {
        // Names are collected in the model's row order, so comparing the result with a list also
        // checks the sorting and the absence of extra entries.
        QStringList names;
        for (int row = 0; row < panel.Model().rowCount(); ++row)
            names << panel.Model().Record(row)->Name;
        return names;
    }
    static QStringList MenuItems(const TframeFiles& panel)
    {
        // Separators become "-", which lets one list comparison cover the texts, their order and
        // the grouping.
        QStringList items;
        for (QAction* item : panel.mnuFiles->actions())
            items << (item->isSeparator() ? "-" : item->text());
        return items;
    }
    static void Select(TframeFiles& panel, const QString& name) { panel.SelectFile(name); }
    static QAction* Item(const TframeFiles& panel, const QString& text)
    {
        // The visible text has to match exactly. With no match the result is null, and the callers
        // trigger the action straight away, so they ask for texts that the menu test lists.
        for (QAction* item : panel.mnuFiles->actions()) {
            if (item->text() == text)
                return item;
        }
        return nullptr;
    }
};

} // namespace

TEST_F(FormFileManagerTest, OpensWithThePcDrivesAndTheControllersRoot)
{
    TfrmFileManager window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), "Менеджер файлов");
    EXPECT_EQ(window.size(), QSize(604, 402));
    EXPECT_EQ(window.LocalPanel()->CurrentPath(), "\\");
    // The local drive list depends on the machine running the test, so one expected entry is
    // looked for instead of comparing the whole list.
    EXPECT_TRUE(Names(*window.LocalPanel()).contains("/")) << "the drive list";
    EXPECT_EQ(window.ControllerPanel()->CurrentPath(), "/");
    EXPECT_EQ(Names(*window.ControllerPanel()), (QStringList {"tmp", "usr"}));
    // The history is already filled although no folder has been opened yet, with the root as its
    // first entry.
    EXPECT_EQ(window.ControllerPanel()->PathHistory(),
              (QStringList {"/", "/usr/moravel/store/", "/usr/moravel/userware/", "/usr/moravel/cfg/", "/usr/moravel/",
                            "/var/local/log/", "/tmp/"}));
    // The share is computed from the sum of both panes, which leaves the handle's width out. The
    // tolerance of one percent absorbs rounding to whole pixels.
    const QList<int> sizes = window.spltFileManager->sizes();
    EXPECT_NEAR(sizes[0] * 100.0 / (sizes[0] + sizes[1]), 51.0, 1.0);
    EXPECT_EQ(window.spltFileManager->widget(0), window.LocalPanel());

    const QStringList common {"Вид", "Обновить", "Назад", "-", "Создать директорию", "Создать файл", "Удалить"};
    EXPECT_EQ(MenuItems(*window.LocalPanel()), common);
    EXPECT_EQ(MenuItems(*window.ControllerPanel()), common + QStringList {"Выполнить"});
}

TEST_F(FormFileManagerTest, TheLeftPaneGrowsToSeventyPercentAtMost)
{
    TfrmFileManager window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QList<int> before = window.spltFileManager->sizes();
    const int total = before[0] + before[1];
    // QSplitter::setSizes does not emit splitterMoved, so the signal is emitted by hand to stand
    // for a user's drag. With a total of 600 the left pane is asked to take 540 and must end at
    // 420 or less.
    window.spltFileManager->setSizes({total * 9 / 10, total / 10});
    emit window.spltFileManager->splitterMoved(total * 9 / 10, 1);
    EXPECT_LE(window.spltFileManager->sizes()[0], total * 70 / 100);
}

TEST_F(FormFileManagerTest, F5CopiesFromThePanelWithTheFocusAndOtherwiseDoesNothing)
{
    TfrmFileManager window;
    window.show();
    // Keyboard focus needs an active window, so this test waits for activation and not just for
    // exposure.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Focus on the window itself means that neither file list has it when F5 arrives.
    window.setFocus();
    QTest::keyClick(&window, Qt::Key_F5);
    EXPECT_TRUE(Boxes.Boxes().isEmpty()) << "no panel has the focus";

    window.ControllerPanel()->OpenFolder("/usr/moravel/cfg/", false);
    window.LocalPanel()->OpenFolder("/", false);
    // One selected file yields the "1 файлов" in the question below.
    Select(*window.ControllerPanel(), "links.ini");
    window.ControllerPanel()->lvFilesReport->setFocus();
    // The answer No keeps this test to the question. Its text proves the direction: focus in the
    // controller panel means a download into the local panel's folder.
    Boxes.AnswerNextBox(IDNO);
    QTest::keyClick(window.ControllerPanel()->lvFilesReport, Qt::Key_F5);
    ASSERT_EQ(Boxes.Boxes().size(), 1);
    EXPECT_EQ(Boxes.Boxes()[0].Text, "Загрузить 1 файлов с контроллер в папку /?");
    EXPECT_EQ(Boxes.Boxes()[0].Caption, "Менеджер файлов");
}

TEST_F(FormFileManagerTest, OpeningAFileChoosesViewerOrEditorAndTheStoreRefusesWrites)
{
    TfrmFileManager window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // One file comes from the store and one from an ordinary folder, so both ways of opening are
    // covered in a single window.
    for (const char* folder : {"/usr/moravel/store/", "/usr/moravel/cfg/"}) {
        window.ControllerPanel()->OpenFolder(folder, false);
        TframeFiles& panel = *window.ControllerPanel();
        // A single row guarantees that index (0, 0) below is the file meant.
        ASSERT_EQ(panel.Model().rowCount(), 1);
        emit panel.lvFilesReport->doubleClicked(panel.Model().index(0, 0));
    }
    QStringList captions;
    // The opened windows are not children of the panel, so they are searched for among the
    // application's top-level widgets and closed here, before the test goes on.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* editor = qobject_cast<TfrmFileEdit*>(top)) {
            captions << editor->windowTitle();
            editor->close();
        }
    }
    // topLevelWidgets promises no order, hence the sort before comparing. The caption endings tell
    // the two modes apart: editing for cfg, viewing for store.
    captions.sort();
    EXPECT_EQ(captions, (QStringList {"/usr/moravel/cfg/links.ini - Редактирование",
                                      "/usr/moravel/store/arh.xml - Просмотр"}));

    window.ControllerPanel()->OpenFolder("/usr/moravel/store/", false);
    Item(*window.ControllerPanel(), "Создать директорию")->trigger();
    ASSERT_EQ(Boxes.Boxes().size(), 1);
    EXPECT_EQ(Boxes.Boxes()[0].Text, "Отказано в доступе");
    // No dialog was shown, so the refusal comes before the user is asked for a folder name.
    EXPECT_TRUE(Boxes.DialogTitles().isEmpty());
}

TEST_F(FormFileManagerTest, DeleteAndExecuteWorkOnTheirPanelsSelection)
{
    // The Command entry names the folder in which the command file is expected further down.
    Controller.PutFile("/usr/moravel/primary.ini",
                       Encode1251(u"[Main]\r\nSoftwareType=VX730\r\n[Path]\r\nCommand=/usr/moravel/command\r\n"
                                  "[Version]\r\nVersion=2.0.2.4\r\n"));
    Controller.PutFile("/usr/moravel/userware/prog", "#!/bin/sh\n");
    Controller.PutFile("/usr/moravel/userware/old.log", "x");
    TfrmFileManager window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    TframeFiles& panel = *window.ControllerPanel();
    panel.OpenFolder("/usr/moravel/userware/", false);
    Select(panel, "prog");
    Item(panel, "Выполнить")->trigger();
    // The command file holds the full path of the selected program, then a line break and END;
    // with nothing after it.
    EXPECT_EQ(Controller.FileBytes("/usr/moravel/command/console_file.txt"),
              "ShellExecute /usr/moravel/userware/prog\r\nEND;");

    Select(panel, "old.log");
    Boxes.AnswerNextBox(IDYES);
    // The key is sent to the list, so the list gets the focus first. The answer Yes is already
    // queued at this point.
    panel.lvFilesReport->setFocus();
    QTest::keyClick(panel.lvFilesReport, Qt::Key_Delete);
    EXPECT_FALSE(Controller.Exists("/usr/moravel/userware/old.log"));
    // The test never reloads the panel itself, so the missing row shows that the deletion
    // refreshed the listing.
    EXPECT_EQ(Names(panel), QStringList {"prog"}) << "reloaded";
    EXPECT_EQ(Boxes.Boxes().last().Text, "Удалить 1 файлов из папки контроллера /usr/moravel/userware/?");
}

TEST_F(FormFileManagerTest, TheControllerRootConfinesThePanel)
{
    Controller.MakeFolder("/usr/moravel/store/RaRaV/firmware/");
    TfrmFileManager window;
    window.SetControllerRoot("/usr/moravel/store/RaRaV/firmware/");
    // The requested folder lies above the confining root, and the panel ends at the root instead.
    window.ControllerPanel()->OpenFolder("/usr/", false);
    EXPECT_EQ(window.ControllerPanel()->CurrentPath(), "/usr/moravel/store/RaRaV/firmware/");
}

TEST_F(FormFileManagerTest, ADropCopiesIntoTheFolderUnderItOnlyFromTheOtherPanelOfItsWindow)
{
    QTemporaryDir pc;
    QFile file(pc.filePath("a.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    Controller.MakeFolder("/usr/moravel/cfg/sub/");
    TfrmFileManager window;
    TfrmFileManager another;
    // Both windows get the same folders and the same selection, so a drop ignored in the other
    // window can only be due to where the drag started.
    for (TfrmFileManager* w : {&window, &another}) {
        w->LocalPanel()->OpenFolder(pc.path() + "/", false);
        w->ControllerPanel()->OpenFolder("/usr/moravel/cfg/", false);
        Select(*w->LocalPanel(), "a.ini");
    }
    TframeFiles& target = *window.ControllerPanel();
    // The record is looked up again at each call instead of being kept, and the result is null if
    // the folder is not listed.
    const auto sub = [&target] {
        for (int row = 0; row < target.Model().rowCount(); ++row) {
            if (target.Model().Record(row)->Name == "sub")
                return target.Model().Record(row);
        }
        return static_cast<TFileInfo*>(nullptr);
    };
    {
        // The drag lasts as long as this object: the inner scope destroys it, and the drop after
        // the scope then finds no drag in progress.
        QMimeData drag;
        window.LocalPanel()->OnStartFilesDrag(*window.LocalPanel(), drag);
        another.ControllerPanel()->OnDropFiles(*another.ControllerPanel(), nullptr);
        EXPECT_TRUE(Boxes.Boxes().isEmpty()) << "not from a panel of this window";
        Boxes.AnswerNextBox(IDYES);
        // Dropping onto the record of sub makes /usr/moravel/cfg/sub/ the destination, not the
        // folder that the panel shows.
        target.OnDropFiles(target, sub());
    }
    ASSERT_EQ(Boxes.Boxes().size(), 1);
    EXPECT_EQ(Boxes.Boxes()[0].Text, "Отправить 1 файлов на контроллер в папку /usr/moravel/cfg/sub/?");
    EXPECT_TRUE(Controller.Exists("/usr/moravel/cfg/sub/a.ini"));

    target.OnDropFiles(target, nullptr);
    EXPECT_EQ(Boxes.Boxes().size(), 1) << "the drag is over";
}
