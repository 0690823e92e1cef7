/*
 * Tests a cache of folder listings that sits between its callers and the controller. The fixture
 * installs a fake controller as MainFormProtocol and a hand-moved clock, and the tests judge the
 * cache mainly by counting how many listings reach the controller. Path spellings are first
 * brought to one form, which serves as the cache key; existence checks and file details are then
 * answered from the listing of the containing folder. Failed listings are not stored, so the next
 * request asks the controller again.
 */
#include "QVFSAdapter.h"

#include "DateUtils.h"
#include "FakeController.h"
#include "FileListNames.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "QtTestPrinters.h"
#include "V730Exception.h"

#include <gtest/gtest.h>

#include <initializer_list>

using Op = FakeController::Op;

// A small controller tree behind MainFormProtocol and a tick clock that only
// the test moves.
class QVFSAdapter : public ::testing::Test
{
protected:
    QVFSAdapter()
    {
        // The content is 8 bytes long, which is the Size the tests expect for this entry.
        controller.PutFile("/usr/moravel/primary.ini", "[main]\r\n");
        controller.PutFile("/usr/moravel/tags.ini", "");
        // Two folders whose names differ only in case, for the tests that the cache keeps them
        // apart.
        controller.PutFile("/a/x/lower.txt", "");
        controller.PutFile("/a/X/upper.txt", "");
    }

    // A running total for the whole test, shared by all adapters in it, so tests with several
    // adapters compare it with a count taken before.
    int listings() const { return controller.CallCount(Op::GetFileList); }

    // Lists through the shared adapter into a new list, so the names come from this call alone.
    QStringList listed(const QString& path, bool refresh = false)
    {
        TFileList list(true);
        EXPECT_TRUE(adapter.ListDirectory(path, list, refresh)) << path.toStdString();
        return FileListNames(list);
    }

    struct TLookupCase
    {
        const char* path;
        bool found;
        const char* listedFolder;  // empty: nothing listed
    };
    using TLookup = bool (TQVFSAdapter::*)(const QString& path, bool tolerateMissing);

    // Each lookup on a fresh cache gives its result and lists the expected
    // folder (which is then cached) or nothing.
    void checkLookups(std::initializer_list<TLookupCase> cases, TLookup lookup)
    {
        // A new adapter for each case, since a folder cached by an earlier case would hide the
        // listing this one should cause.
        for (const auto& c : cases) {
            SCOPED_TRACE(c.path);
            TQVFSAdapter fresh;
            const int before = listings();
            EXPECT_EQ((fresh.*lookup)(c.path, false), c.found);
            const bool listedAny = *c.listedFolder != 0;
            EXPECT_EQ(listings() - before, listedAny ? 1 : 0);
            if (listedAny) {
                // Asks for the expected folder again. If the lookup had listed some other folder,
                // this would cause a second listing and the count would be 2.
                fresh.GetDirList(c.listedFolder, false);
                EXPECT_EQ(listings() - before, 1) << "that folder's listing was cached";
            }
        }
    }

    // Declaration order matters. The controller and now come before the guards that refer to them,
    // so they are built first and destroyed last.
    FakeController controller;
    TScopedGlobal<IMainFormProtocol*> protocol{MainFormProtocol, &controller};
    qint64 now = 5000;
    // Reads the member now at each call, so a test moves time just by adding milliseconds to it.
    TScopedTickSource clock{[this] { return now; }};
    TQVFSAdapter adapter;
};

TEST_F(QVFSAdapter, PathsAreNormalised)
{
    // Outer blanks go, backslashes turn into slashes, and a slash is put at both ends unless it is
    // there already. Upper and lower case are kept, as the controller tells them apart.
    const struct
    {
        const char* path;
        const char* normal;
    } cases[] = {
        {"", "/"},
        {"   ", "/"},
        {"/", "/"},
        {"\\", "/"},
        {"usr\\moravel", "/usr/moravel/"},
        {"/usr/", "/usr/"},
        {" /usr ", "/usr/"},
        {"usr", "/usr/"},
        {"\\usr\\Moravel\\", "/usr/Moravel/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeQVPath(c.path), c.normal) << '"' << c.path << '"';
}

TEST_F(QVFSAdapter, AListingIsKeptTenMinutesUnlessRefreshed)
{
    // Listings counts both requests of a case. An entry aged 599999 ms is still used and one aged
    // 600000 ms is fetched again; a refresh fetches at once, whatever the age.
    const struct
    {
        qint64 later;
        bool refresh;
        int listings;
    } cases[] = {
        {0, false, 1},
        {599999, false, 1},
        {600000, false, 2},
        {0, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.later << (c.refresh ? " refresh" : ""));
        TQVFSAdapter fresh;
        const int before = listings();
        TFileList first(true);
        ASSERT_TRUE(fresh.ListDirectory("/usr/moravel/", first, false));
        now += c.later;
        TFileList second(true);
        ASSERT_TRUE(fresh.ListDirectory("/usr/moravel/", second, c.refresh));
        EXPECT_EQ(listings() - before, c.listings);
        EXPECT_EQ(FileListNames(first), QStringList({"primary.ini", "tags.ini"}));
        EXPECT_EQ(FileListNames(second), FileListNames(first));
    }
    EXPECT_EQ(controller.ProgressTexts().first(), "Чтение списка файлов") << "the listing is not quiet";
}

TEST_F(QVFSAdapter, TheTenMinutesCountFromTheLastFetch)
{
    // Fetched at 5000 and again at 605000, when the age reaches the limit. At 1204999 the second
    // fetch is 599999 ms old and still serves, though the first is far older; one millisecond
    // later it has expired.
    listed("/usr/moravel/");
    now += 600000;
    listed("/usr/moravel/");
    now += 599999;
    listed("/usr/moravel/");
    EXPECT_EQ(listings(), 2);
    now += 1;
    listed("/usr/moravel/");
    EXPECT_EQ(listings(), 3);
}

TEST_F(QVFSAdapter, CallersGetCopiesAndTheCacheSeesNoLaterChange)
{
    TFileList mine(true);
    ASSERT_TRUE(adapter.ListDirectory("/usr/moravel/", mine, false));
    // Damages the caller's list in two ways, by changing an entry and by clearing the list. If
    // entries were shared with the cache, the Size read below would be 1.
    mine.FindByName("primary.ini")->Size = 1;
    mine.Clear();

    // Added behind the back of the cache, so the file must stay unseen until a refresh is asked
    // for.
    controller.PutFile("/usr/moravel/new.ini", "");
    EXPECT_EQ(listed("/usr/moravel/"), QStringList({"primary.ini", "tags.ini"}));
    TFileInfo info;
    ASSERT_TRUE(adapter.GetFileInfo("/usr/moravel/primary.ini", &info, false));
    EXPECT_EQ(info.Size, 8);
    EXPECT_EQ(listed("/usr/moravel/", true), QStringList({"new.ini", "primary.ini", "tags.ini"}));
}

TEST_F(QVFSAdapter, SpellingsOfOneFolderShareItsListing)
{
    for (const char* path : {"/usr/moravel/", "usr/moravel", "\\usr\\moravel\\", " /usr/moravel ", "/usr/moravel"})
        EXPECT_EQ(listed(path), QStringList({"primary.ini", "tags.ini"})) << path;
    EXPECT_EQ(listings(), 1);
}

TEST_F(QVFSAdapter, FoldersDifferingInCaseAreCachedApart)
{
    EXPECT_EQ(listed("/a/x/"), QStringList({"lower.txt"}));
    EXPECT_EQ(listed("/a/X/"), QStringList({"upper.txt"}));
    // Coming back to the first folder shows that the second one did not take its place in the
    // cache.
    EXPECT_EQ(listed("/a/x/"), QStringList({"lower.txt"}));
    EXPECT_EQ(listed("/a/X/"), QStringList({"upper.txt"}));
    EXPECT_EQ(listings(), 2);
}

TEST_F(QVFSAdapter, ResetCacheForgetsOneFolderOrAll)
{
    // Relisted tells how many of the two cached folders must be fetched again. A star clears both,
    // and another path is normalised first, so "a\x" hits /a/x/. The match is exact: /a/ does not
    // reach its subfolder, and a different case matches nothing.
    const struct
    {
        const char* reset;
        int relisted;
    } cases[] = {
        {"*", 2},
        {"/a/x/", 1},
        {"a\\x", 1},
        {"/a/", 0},
        {"/A/X/", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reset);
        TQVFSAdapter fresh;
        TFileList list(true);
        fresh.ListDirectory("/a/x/", list, false);
        fresh.ListDirectory("/usr/moravel/", list, false);
        // Taken after both folders are cached, so that only fetches caused by the reset are
        // counted.
        const int before = listings();
        fresh.ResetCache(c.reset);
        fresh.ListDirectory("/a/x/", list, false);
        fresh.ListDirectory("/usr/moravel/", list, false);
        EXPECT_EQ(listings() - before, c.relisted);
    }
}

TEST_F(QVFSAdapter, AFailedListingIsNotKept)
{
    TFileList list(true);
    // A marker entry: it must still be there after a failed listing, which shows that the caller's
    // list is not cleared first.
    list.Add(new TFileInfo{"mine", {}, {}, {}, {}, 0, 0, {}});

    // A refusal makes ListDirectory return false, while the failure set up further down passes
    // through as an exception. Neither may leave a cached listing.
    controller.RefuseNext(Op::GetFileList);
    EXPECT_FALSE(adapter.ListDirectory("/usr/moravel/", list, false));
    EXPECT_EQ(FileListNames(list), QStringList({"mine"}));
    EXPECT_EQ(adapter.GetDirList("/usr/moravel/", false)->GetCount(), 2) << "asked again";

    controller.FailNext(Op::GetFileList, EVX730Excetion("Нет ответа от контроллера"));
    try {
        adapter.ListDirectory("/a/x/", list, false);
        ADD_FAILURE() << "no exception";
    } catch (const EVX730Excetion& e) {
        EXPECT_EQ(e.Message(), "Нет ответа от контроллера");
    }
    EXPECT_EQ(FileListNames(list), QStringList({"mine"}));
    EXPECT_EQ(listed("/a/x/"), QStringList({"lower.txt"})) << "asked again";
    // Two failed attempts and two successful ones; each failure reached the controller and was
    // followed by a new request.
    EXPECT_EQ(listings(), 4);
}

TEST_F(QVFSAdapter, FileExistsListsTheFolderOfTheName)
{
    // The part after the last slash is looked up, with exact case, in the folder before it. A
    // folder given without its final slash therefore counts as existing, while a path that ends in
    // a slash or is empty has no name to look for and is answered without a listing.
    checkLookups(
        {
            {"/usr/moravel/primary.ini", true, "/usr/moravel/"},
            {"\\usr\\moravel\\tags.ini", true, "/usr/moravel/"},
            {"/usr/moravel/PRIMARY.INI", false, "/usr/moravel/"},
            {"/usr/moravel/absent.ini", false, "/usr/moravel/"},
            {"/usr/moravel", true, "/usr/"},
            {"usr", true, "/"},
            {"/usr/x/", false, ""},
            {"/usr/moravel/", false, ""},
            {"", false, ""},
        },
        &TQVFSAdapter::FileExists);
}

TEST_F(QVFSAdapter, GetFileInfoCopiesTheEntry)
{
    TFileInfo info;
    ASSERT_TRUE(adapter.GetFileInfo("/usr/moravel/primary.ini", &info, false));
    EXPECT_EQ(info.Name, "primary.ini");
    EXPECT_EQ(info.Size, 8);
    EXPECT_FALSE(FileInfoIsFolder(info));
    // Changes only the caller's copy; the second request must still give 8 from the cache.
    info.Size = 0;

    TFileInfo again;
    ASSERT_TRUE(adapter.GetFileInfo("/usr/moravel/primary.ini", &again, false));
    EXPECT_EQ(again.Size, 8);
    // Reuses the filled structure to show that a miss returns false without touching it.
    EXPECT_FALSE(adapter.GetFileInfo("/usr/moravel/absent.ini", &again, false));
    EXPECT_EQ(again.Name, "primary.ini") << "left alone when not found";
    EXPECT_EQ(listings(), 1);
}

TEST_F(QVFSAdapter, DirectoryExistsLooksForAFolderEntryInTheParent)
{
    controller.MakeFolder("/usr/empty/");
    // The final slash is optional here, because the last folder name is looked up in its parent. A
    // file's path finds an entry that is not a folder, hence false. The root has no parent to
    // list, and a doubled final slash is also answered without a listing.
    checkLookups(
        {
            {"/usr/moravel/", true, "/usr/"},
            {"/usr/moravel", true, "/usr/"},
            {"\\usr\\empty", true, "/usr/"},
            {"/usr/Moravel/", false, "/usr/"},
            {"/usr/absent/", false, "/usr/"},
            {"/usr/moravel/primary.ini", false, "/usr/moravel/"},
            {"/usr/moravel//", false, ""},
            {"/", false, ""},
        },
        &TQVFSAdapter::DirectoryExists);
}

TEST_F(QVFSAdapter, OnlyAMissingFolderIsTolerated)
{
    // The four calls here each ask for the listing of /nowhere/, because a missing folder is not
    // remembered. With true the answer is false; with false the exception comes through.
    EXPECT_FALSE(adapter.FileExists("/nowhere/x.ini", true));
    EXPECT_FALSE(adapter.DirectoryExists("/nowhere/deeper/", true));
    EXPECT_THROW(adapter.FileExists("/nowhere/x.ini", false), EVX730FileNotExistsExcetion);
    EXPECT_THROW(adapter.DirectoryExists("/nowhere/deeper/", false), EVX730FileNotExistsExcetion);

    // The tolerance covers a missing folder and no other error: access denied is thrown even with
    // true.
    controller.FailNext(Op::GetFileList, EVX730AccessDenied("Доступ запрещён"));
    EXPECT_THROW(adapter.FileExists("/usr/moravel/primary.ini", true), EVX730AccessDenied);
    // A refused listing raises no exception and reads as "not found". The same question right
    // after it succeeds, since the refusal was not cached.
    controller.RefuseNext(Op::GetFileList);
    EXPECT_FALSE(adapter.FileExists("/usr/moravel/primary.ini", true));
    EXPECT_TRUE(adapter.FileExists("/usr/moravel/primary.ini", true));
    // Four requests for the missing folder and three for /usr/moravel/; had a failure been cached,
    // the count would be lower.
    EXPECT_EQ(listings(), 7);
}
