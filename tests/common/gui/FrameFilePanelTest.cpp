/*
 * Drives the file panel over an in-memory file system and checks which folder it ends up in, which
 * rows it shows and which listings it asks for. The fixture hands one fake adapter to the panel,
 * so a test can change folders, inject failures and read the recorded requests while the panel
 * uses them. Answers to message boxes are queued before the action that raises the box.
 * Navigation, selection and sorting are then read back through the panel's path and its model; the
 * last test calls the path functions without a widget.
 */
#include "FrameFilePanel.h"

#include "FakeFSAdapter.h"
#include "FileListNames.h"
#include "ScriptedDialogPresenter.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// %1 takes the folder's path in normalized form: a request for "/etc" produces a box about
// "/etc/".
const QString kFailure = QStringLiteral("Не удалось прочитать список файлов папки %1.\r\nПовторить попытку?");

// Names come in the order of the model's rows, so comparing the result checks sorting and
// filtering as well as content.
QStringList RowNames(const TframeFiles& panel)
{
    QStringList names;
    for (int row = 0; row < panel.Model().rowCount(); ++row)
        names.append(panel.Model().Record(row)->Name);
    return names;
}

// A small tree: the drive list, "/", "/data/" with a folder and files, and
// the folders below.
std::shared_ptr<TFakeFSAdapter> MakeFileSystem()
{
    auto fs = std::make_shared<TFakeFSAdapter>();
    // "\\" is the path of the drive list. The keys of real folders end in a slash because the
    // panel normalizes a path before it asks for the listing.
    fs->Folders["\\"] = {TFakeFSAdapter::Drive("/", kDriveTypeFixed),
                         TFakeFSAdapter::Drive("/media/usb", kDriveTypeRemovable, "STICK")};
    fs->Folders["/"] = {TFakeFSAdapter::Folder("data"), TFakeFSAdapter::Folder("etc")};
    // "Read.me" and "read.me" differ only in case, which the selection and sorting tests rely on.
    // big.bin is 3221225472 bytes, above the 2147483647 a signed 32-bit size can hold, so the
    // shift needs the LL operand.
    fs->Folders["/data/"] = {TFakeFSAdapter::Folder("sub"), TFakeFSAdapter::File("Read.me", 10),
                             TFakeFSAdapter::File("read.me", 20), TFakeFSAdapter::File("big.bin", 3LL << 30),
                             TFakeFSAdapter::File("one.bin", 1LL << 30)};
    fs->Folders["/data/sub/"] = {TFakeFSAdapter::File("x")};
    fs->Folders["/etc/"] = {};
    fs->Folders["/media/usb/"] = {TFakeFSAdapter::File("photo.jpg")};
    return fs;
}

class FrameFilePanel : public ::testing::Test
{
protected:
    FrameFilePanel() : m_fs(MakeFileSystem()), m_panel(&m_window, m_fs)
    {
        m_window.resize(500, 400);
        m_panel.resize(500, 400);
        m_window.show();
        // An ASSERT macro returns from its function with a value expression, which a constructor
        // does not allow, so this check can only be an EXPECT.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    }

    // The path must already be normalized, trailing slash included, because it is compared with
    // the path the panel reports. A failed ASSERT here ends this helper, not the calling test.
    void Open(const QString& path)
    {
        m_panel.OpenFolder(path, false);
        ASSERT_EQ(m_panel.CurrentPath(), path);
    }
    // An unknown name gives row -1 and so no valid index. The index describes the present order of
    // rows; take a new one after sorting or opening a folder.
    QModelIndex RowOf(const QString& name) const
    {
        const int row = int(RowNames(m_panel).indexOf(name));
        return m_panel.Model().index(row, 0);
    }

    // The order of these members matters: the panel is built from the window and the adapter, and
    // is destroyed before them. Were the window to go first, it would delete its child widget,
    // which is a member here.
    QWidget m_window;
    std::shared_ptr<TFakeFSAdapter> m_fs;
    TframeFiles m_panel;
};

} // namespace

TEST_F(FrameFilePanel, AFailedListingAnsweredNoKeepsTheFolderShown)
{
    Open("/data/");
    // The adapter can fail in two ways, by an exception or without one, and both must lead to the
    // same question and the same unchanged panel.
    for (bool byException : {true, false}) {
        TScriptedDialogPresenter boxes;
        m_fs->FailNext = 1;
        m_fs->FailByException = byException;
        boxes.AnswerNextBox(IDNO);
        m_panel.OpenFolder("/etc", false);
        ASSERT_EQ(boxes.Boxes().size(), 1);
        EXPECT_EQ(boxes.Boxes()[0].Text, kFailure.arg("/etc/"));
        EXPECT_EQ(boxes.Boxes()[0].Buttons(), MB_YESNO);
        EXPECT_EQ(m_panel.CurrentPath(), "/data/");
        // The path box must agree with the folder still shown, not with the one that failed to
        // open.
        EXPECT_EQ(m_panel.cmbPath->currentText(), "/data/");
        // The default order puts folders first, then names by character code: "R" (82) sorts
        // before "b" (98), so "Read.me" precedes "big.bin" while "read.me" comes last.
        EXPECT_EQ(RowNames(m_panel), (QStringList{"sub", "Read.me", "big.bin", "one.bin", "read.me"}));
    }
}

TEST_F(FrameFilePanel, AFailedListingAnsweredYesIsTriedAgain)
{
    for (bool byException : {true, false}) {
        TScriptedDialogPresenter boxes;
        // Two failures and two Yes answers make three requests: the first try, a failed retry and
        // the retry that succeeds. One box belongs to each failure.
        m_fs->FailNext = 2;
        m_fs->FailByException = byException;
        boxes.AnswerNextBox(IDYES);
        boxes.AnswerNextBox(IDYES);
        m_fs->Requests.clear();
        // Each round opens a different folder, so the second cannot pass on the path and rows left
        // by the first.
        m_panel.OpenFolder(byException ? "/data/sub/" : "/", true);
        EXPECT_EQ(boxes.Boxes().size(), 2);
        EXPECT_EQ(m_fs->Requests.size(), 3);
        EXPECT_EQ(m_panel.CurrentPath(), byException ? "/data/sub/" : "/");
        EXPECT_EQ(m_panel.Model().rowCount(), byException ? 1 : 2);
    }
}

TEST_F(FrameFilePanel, NavigationStaysInsideTheRoot)
{
    // Setting the root trims the spaces, adds the trailing slash and moves the panel into the root
    // at once.
    m_panel.SetRootFolder("  /data ");
    EXPECT_EQ(m_panel.RootPath(), "/data/");
    EXPECT_EQ(m_panel.CurrentPath(), "/data/");
    // Dots are resolved before the path is compared with the root: "/data/../etc/" becomes
    // "/etc/", which lies outside, so the root opens instead. That case follows "/data/sub", which
    // shows that a refused path leads to the root rather than leaving the current folder open.
    const std::pair<QString, QString> cases[] = {
        {"/", "/data/"},
        {"/data/sub", "/data/sub/"},
        {"/data/../etc/", "/data/"},
        {"/data/./sub/../sub//", "/data/sub/"},
        {"\\", "/data/"},
    };
    for (const auto& [typed, opened] : cases) {
        m_panel.OpenFolder(typed, false);
        EXPECT_EQ(m_panel.CurrentPath(), opened) << typed.toStdString();
    }
    // From the root itself Up has nowhere to go, although "/data/" does have a parent in the file
    // system.
    m_panel.OpenFolder("/data/", false);
    m_panel.btnUp->click();
    EXPECT_EQ(m_panel.CurrentPath(), "/data/");
}

TEST_F(FrameFilePanel, UpGoesToTheParentAndFromTheTopToTheDriveList)
{
    Open("/data/sub/");
    m_panel.btnUp->click();
    EXPECT_EQ(m_panel.CurrentPath(), "/data/");
    // This action climbs to the parent like the Up button; it does not return to the folder
    // visited before, which here would be "/data/sub/".
    m_panel.actBack->trigger();
    EXPECT_EQ(m_panel.CurrentPath(), "/");
    m_panel.actBack->trigger();
    EXPECT_EQ(m_panel.CurrentPath(), "\\");
    EXPECT_EQ(RowNames(m_panel), (QStringList{"/", "/media/usb"}));
    // The volume label belongs to the displayed text only. The record's name stays "/media/usb",
    // which is what the lookups by name use.
    EXPECT_EQ(m_panel.Model().data(m_panel.Model().index(1, 0)).toString(), "/media/usb [STICK]");
}

TEST_F(FrameFilePanel, OpeningEntriesFollowsFoldersAndDrivesAndReportsFiles)
{
    QStringList opened;
    // The handler collects file names, so a folder or drive wrongly reported as a file would show
    // up in the final comparison.
    m_panel.OnOpenFile = [&](TframeFiles& sender, TFileInfo& record) {
        EXPECT_EQ(&sender, &m_panel);
        opened.append(record.Name);
    };
    Open("\\");
    emit m_panel.lvFilesReport->doubleClicked(RowOf("/media/usb"));
    EXPECT_EQ(m_panel.CurrentPath(), "/media/usb/");

    Open("/data/");
    m_panel.lvFilesReport->setFocus();
    m_panel.lvFilesReport->setCurrentIndex(RowOf("sub"));
    QTest::keyClick(m_panel.lvFilesReport, Qt::Key_Return);
    EXPECT_EQ(m_panel.CurrentPath(), "/data/sub/");
    m_panel.lvFilesReport->setCurrentIndex(RowOf("x"));
    // Qt::Key_Return is the main key and Qt::Key_Enter the one on the keypad; Qt tells them apart,
    // so the panel has to react to both.
    QTest::keyClick(m_panel.lvFilesReport, Qt::Key_Enter);
    EXPECT_EQ(opened, QStringList{"x"});
    EXPECT_EQ(m_panel.CurrentPath(), "/data/sub/");
}

TEST_F(FrameFilePanel, ThePathHistoryKeepsTheTwentyNewestFirst)
{
    for (int i = 1; i <= 21; ++i)
        m_fs->Folders[QStringLiteral("/f%1/").arg(i)] = {};
    // Twenty-one folders exceed the limit of twenty by one, so "/f1/" drops out and "/f2/" becomes
    // the oldest entry.
    for (int i = 1; i <= 21; ++i)
        Open(QStringLiteral("/f%1/").arg(i));
    QStringList history = m_panel.PathHistory();
    ASSERT_EQ(history.size(), 20);
    EXPECT_EQ(history.first(), "/f21/");
    EXPECT_EQ(history.last(), "/f2/");

    // Opening a folder already in the history moves it to the front; the size stays 20 and no
    // second copy appears.
    Open("/f10/");
    history = m_panel.PathHistory();
    EXPECT_EQ(history.size(), 20);
    EXPECT_EQ(history.first(), "/f10/");
    EXPECT_EQ(history.count("/f10/"), 1);
}

TEST_F(FrameFilePanel, ThePathBoxReloadsOnEnterAndOpensAChoice)
{
    Open("/data/");
    Open("/etc/");
    m_fs->Requests.clear();
    m_panel.cmbPath->setEditText("/data/sub");
    QTest::keyClick(m_panel.cmbPath->lineEdit(), Qt::Key_Return);
    // Enter in the path box asks for a fresh listing even when the path is new, while picking an
    // entry from the list below makes a plain request.
    EXPECT_EQ(m_fs->Requests, QStringList{"/data/sub/ refresh"});
    EXPECT_EQ(m_panel.CurrentPath(), "/data/sub/");

    m_fs->Requests.clear();
    const int index = m_panel.cmbPath->findText("/etc/");
    // Changing the index from code does not make QComboBox emit activated, so the signal is sent
    // by hand.
    emit m_panel.cmbPath->activated(index);
    EXPECT_EQ(m_fs->Requests, QStringList{"/etc/"});
    EXPECT_EQ(m_panel.CurrentPath(), "/etc/");

    m_fs->Requests.clear();
    m_panel.btnUpdate->click();
    EXPECT_EQ(m_fs->Requests, QStringList{"/etc/ refresh"});
}

TEST_F(FrameFilePanel, TwoPanelsKeepTheirOwnKeys)
{
    TframeFiles other(&m_window, m_fs);
    other.move(0, 400);
    other.show();
    Open("/data/sub/");
    other.OpenFolder("/etc/", false);
    // Key events and focus changes depend on an active window, so the test waits for it before it
    // moves the focus.
    m_window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    m_panel.lvFilesReport->setFocus();
    m_fs->Requests.clear();
    QTest::keyClick(m_panel.lvFilesReport, Qt::Key_R, Qt::ControlModifier);
    // Both panels share one adapter, so a single recorded request proves that the other panel did
    // not react to the same key.
    EXPECT_EQ(m_fs->Requests, QStringList{"/data/sub/ refresh"});
    QTest::keyClick(m_panel.lvFilesReport, Qt::Key_Backspace);
    EXPECT_EQ(m_panel.CurrentPath(), "/data/");
    QTest::keyClick(m_panel.lvFilesReport, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(m_panel.CurrentPath(), "/");
    EXPECT_EQ(other.CurrentPath(), "/etc/");

    other.lvFilesReport->setFocus();
    m_fs->Requests.clear();
    QTest::keyClick(other.lvFilesReport, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(m_fs->Requests, QStringList{"/etc/ refresh"});
    // Alt+Left also goes to the parent, as Backspace and Ctrl+PageUp did in the first panel.
    QTest::keyClick(other.lvFilesReport, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(other.CurrentPath(), "/");
    EXPECT_EQ(m_panel.CurrentPath(), "/");
    EXPECT_TRUE(other.HasFocus());
    EXPECT_FALSE(m_panel.HasFocus());
}

TEST_F(FrameFilePanel, HeaderClicksSortFoldersStayingOnTop)
{
    Open("/data/");
    QHeaderView* header = m_panel.lvFilesReport->header();
    // The first click on a new column sorts ascending: 10, 20, 1 GiB, 3 GiB. A second click
    // reverses the files, but the folder keeps its place on top.
    emit header->sectionClicked(fpcSize);
    EXPECT_EQ(RowNames(m_panel), (QStringList{"sub", "Read.me", "read.me", "one.bin", "big.bin"}));
    emit header->sectionClicked(fpcSize);
    EXPECT_EQ(RowNames(m_panel), (QStringList{"sub", "big.bin", "one.bin", "read.me", "Read.me"}));
    emit header->sectionClicked(fpcName);
    EXPECT_EQ(m_panel.Model().SortDirection(), kSortAscending);
    EXPECT_EQ(RowNames(m_panel), (QStringList{"sub", "Read.me", "big.bin", "one.bin", "read.me"}));
    // The sort order holds for the next folder.
    emit header->sectionClicked(fpcName);
    // Two clicks on the name column left it descending, hence "etc" before "data".
    Open("/");
    EXPECT_EQ(RowNames(m_panel), (QStringList{"etc", "data"}));
}

TEST_F(FrameFilePanel, SelectFilePrefersTheExactNameThenIgnoresCase)
{
    Open("/data/");
    // "Read.me" stands in an earlier row and matches when case is ignored, so reaching "read.me"
    // proves that the exact match is looked for first.
    m_panel.SelectFile("read.me");
    ASSERT_NE(m_panel.GetSelectedFile(), nullptr);
    EXPECT_EQ(m_panel.GetSelectedFile()->Name, "read.me");
    // With no exact match the first row that fits regardless of case wins, which is "Read.me".
    m_panel.SelectFile("READ.ME");
    EXPECT_EQ(m_panel.GetSelectedFile()->Name, "Read.me");
    m_panel.SelectFile("SUB");
    EXPECT_EQ(m_panel.GetSelectedFile()->Name, "sub");
    // A name that is not found clears the previous selection instead of keeping it.
    m_panel.SelectFile("missing");
    EXPECT_EQ(m_panel.GetSelectedFile(), nullptr);
}

TEST_F(FrameFilePanel, SelectionReportsFilesAndCollectsEverySelectedRecord)
{
    QList<TFileInfo*> reported;
    m_panel.OnSelectFile = [&](TframeFiles&, TFileInfo* record) { reported.append(record); };
    Open("/data/");
    m_panel.SelectFile("sub");
    m_panel.SelectFile("big.bin");
    ASSERT_EQ(reported.size(), 2);
    // Selecting a folder calls the handler with a null record, so handlers must check the pointer.
    // Opening the folder adds no call of its own, as the count of two shows.
    EXPECT_EQ(reported[0], nullptr);
    EXPECT_EQ(reported[1]->Name, "big.bin");

    EXPECT_TRUE(m_panel.GetMultiSelect());
    // Select without Clear adds the row to the selection and keeps big.bin selected.
    m_panel.lvFilesReport->selectionModel()->select(RowOf("one.bin"),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    TFileList selected(false);
    m_panel.GetSelectedFiles(selected);
    EXPECT_EQ(FileListNames(selected), (QStringList{"big.bin", "one.bin"}));
    // The collected item is the very record the model holds, not a copy of it.
    EXPECT_EQ(selected.GetItem(0), m_panel.Model().Record(RowOf("big.bin")));

    m_panel.SetMultiSelect(false);
    EXPECT_FALSE(m_panel.GetMultiSelect());
    EXPECT_EQ(m_panel.lvFilesIcons->selectionMode(), QAbstractItemView::SingleSelection);
}

TEST_F(FrameFilePanel, FocusEnteringAnUnselectedListSelectsTheFirstEntry)
{
    m_window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    Open("/data/");
    // The focus is parked in the path box first, so that the next call really brings it into the
    // list.
    m_panel.cmbPath->setFocus();
    EXPECT_EQ(m_panel.GetSelectedFile(), nullptr);
    m_panel.lvFilesReport->setFocus();
    ASSERT_NE(m_panel.GetSelectedFile(), nullptr);
    EXPECT_EQ(m_panel.GetSelectedFile()->Name, "sub");

    // With an entry already selected, focus coming back must not move the selection to the first
    // row.
    m_panel.SelectFile("one.bin");
    m_panel.cmbPath->setFocus();
    m_panel.lvFilesReport->setFocus();
    EXPECT_EQ(m_panel.GetSelectedFile()->Name, "one.bin");
}

TEST_F(FrameFilePanel, TheViewMenuSwitchesStylesOverOneSelection)
{
    Open("/data/");
    m_panel.SelectFile("one.bin");
    // The view submenu has to stay the first entry of the popup, and its items are addressed below
    // by their position in the caption list.
    QMenu* viewMenu = m_panel.mnuFiles->actions().at(0)->menu();
    ASSERT_NE(viewMenu, nullptr);
    const QList<QAction*> items = viewMenu->actions();
    ASSERT_EQ(items.size(), 4);
    QStringList captions;
    for (QAction* item : items)
        captions.append(item->text());
    EXPECT_EQ(captions, (QStringList{"Значки", "Список", "Таблица", "Маленькие значки"}));

    items[0]->trigger();
    EXPECT_EQ(m_panel.ViewStyle(), TframeFiles::vsIcon);
    EXPECT_EQ(m_panel.ActiveView(), m_panel.lvFilesIcons);
    EXPECT_EQ(m_panel.lvFilesIcons->viewMode(), QListView::IconMode);
    EXPECT_EQ(m_panel.GetSelectedFile()->Name, "one.bin");

    m_panel.SetViewStyle(TframeFiles::vsSmallIcon);
    // The signal is sent as an opening menu would send it, so the check marks are read in the
    // state a user would see after the style was changed from code.
    emit viewMenu->aboutToShow();
    EXPECT_TRUE(items[3]->isChecked());
    EXPECT_FALSE(items[0]->isChecked());
    items[2]->trigger();
    EXPECT_EQ(m_panel.ActiveView(), m_panel.lvFilesReport);
}

TEST_F(FrameFilePanel, DragsAreTakenOnlyFromAnotherPanelsList)
{
    TframeFiles other(&m_window, m_fs);
    QTreeView stranger(&m_window);
    // The source is recognized by its object name together with being an item view: a foreign tree
    // named "lvFiles" is accepted, a plain widget of that name is not.
    QTreeView impostor(&m_window);
    impostor.setObjectName("lvFiles");
    QWidget notAView(&m_window);
    notAView.setObjectName("lvFiles");
    EXPECT_TRUE(m_panel.AcceptsDragFrom(other.lvFilesReport));
    EXPECT_TRUE(m_panel.AcceptsDragFrom(other.lvFilesIcons));
    EXPECT_TRUE(m_panel.AcceptsDragFrom(&impostor));
    EXPECT_FALSE(m_panel.AcceptsDragFrom(m_panel.lvFilesReport));
    EXPECT_FALSE(m_panel.AcceptsDragFrom(m_panel.lvFilesIcons));
    EXPECT_FALSE(m_panel.AcceptsDragFrom(&stranger));
    EXPECT_FALSE(m_panel.AcceptsDragFrom(&notAView));
    EXPECT_FALSE(m_panel.AcceptsDragFrom(nullptr));
}

TEST_F(FrameFilePanel, TheFilterDecidesWhatIsShown)
{
    // Returning true keeps a record. Folders pass through the filter too, so "sub" vanishes along
    // with the .me files.
    m_panel.OnFilterFile = [](TframeFiles&, const TFileInfo& record) { return record.Name.endsWith(".bin"); };
    Open("/data/");
    EXPECT_EQ(RowNames(m_panel), (QStringList{"big.bin", "one.bin"}));
    // The listing keeps its five records while the model shows two, so a row number cannot serve
    // as a position in the listing.
    EXPECT_EQ(m_panel.Listing()->GetCount(), 5);
}

TEST(FilePanelPaths, NormalizeParentAndEntry)
{
    // An empty result means the drive list for a relative path ("rel/..") but stays "/" for an
    // absolute one ("/../..").
    const std::pair<QString, QString> normalized[] = {
        {"", "\\"}, {"\\", "\\"}, {" /data ", "/data/"}, {"/", "/"}, {"/a/./b/../c", "/a/c/"},
        {"/../..", "/"}, {"//a//b//", "/a/b/"}, {"rel/x", "rel/x/"}, {"rel/..", "\\"},
    };
    for (const auto& [path, expected] : normalized)
        EXPECT_EQ(FilePanelPaths::Normalize(path), expected) << path.toStdString();
    // The root has no parent here; the step from "/" to the drive list is made by the panel.
    const std::pair<QString, QString> parents[] = {
        {"/a/b/", "/a/"}, {"/a/", "/"}, {"/", ""}, {"\\", ""},
    };
    for (const auto& [path, expected] : parents)
        EXPECT_EQ(FilePanelPaths::Parent(path), expected) << path.toStdString();
    // A drive's name is already a full path and is returned unchanged, while a folder is joined to
    // its parent. The result carries no trailing slash.
    EXPECT_EQ(FilePanelPaths::Entry("\\", TFakeFSAdapter::Drive("/media/usb", kDriveTypeRemovable)), "/media/usb");
    EXPECT_EQ(FilePanelPaths::Entry("\\", TFakeFSAdapter::Folder("usr")), "/usr");
    EXPECT_EQ(FilePanelPaths::Entry("/data/", TFakeFSAdapter::Folder("sub")), "/data/sub");
}
