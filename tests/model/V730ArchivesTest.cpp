/*
 * Checks a store of daily archive files that are fetched from a controller on demand, kept as
 * local copies and dropped again. The fixture puts a descriptor and day files on a fake
 * controller; each test then asks for days and compares the returned paths with the number of
 * remote calls made. A request goes through the remote listing first, then a fetch, then the held
 * copy. Dropping days removes both the local copies and the listing, so the next request lists
 * again.
 */
#include "ModelTestSupport.h"

#include "DateUtils.h"
#include "FSFileList.h"
#include "FakeMainFormUI.h"
#include "V730Archives.h"
#include "V730Exception.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Adds a date value and a time-of-day value to get one moment. The default of noon keeps day-based
// calls clear of midnight; the clock test passes 0:05 instead.
TDateTime Day(int year, int month, int day, int hour = 12, int minute = 0)
{
    return TDateTime(TDateTime::FromDate(year, month, day)->Value() + TDateTime::FromTime(hour, minute, 0)->Value());
}

class V730Archives : public ModelObjectTest
{
protected:
    V730Archives() { UseStorage(QStringLiteral("/usr/moravel/store/")); }

    // The order matters: the descriptor is written, the cached info is dropped, and GetStorage()
    // is called only to force the new read. The fetch count is taken last, so reading the
    // descriptor does not show up in Fetches().
    void UseStorage(const QString& storage)
    {
        PutControllerText(QStringLiteral("/usr/moravel/primary.ini"),
                          QStringLiteral("[Main]\r\n[Path]\r\nConfiguration=/usr/moravel/cfg\r\nStorage=") + storage
                              + QStringLiteral("\r\n[Version]\r\nVersion=2.0.2.4\r\n"));
        root.ResetInfo();
        root.GetInfo()->GetStorage();
        m_fetchesBefore = controller.CallCount(FakeController::Op::GetFile);
    }
    // Fetches since the descriptor was read.
    int Fetches() const { return controller.CallCount(FakeController::Op::GetFile) - m_fetchesBefore; }
    void PutDay(const QString& day, const QByteArray& bytes = "<arh/>")
    {
        controller.PutFile(QStringLiteral("/usr/moravel/store/arh_") + day + QStringLiteral(".xml"), bytes);
    }
    QString Mirror() const { return home.Path() + QStringLiteral("V730Config/Device/usr/moravel/store/"); }

    FakeMainFormUI mainForm;
    // Declared after mainForm, so it is destroyed first and the global stops pointing at the fake
    // before the fake is gone.
    TScopedGlobal<IMainFormUI*> ui{MainFormUI, &mainForm};

private:
    int m_fetchesBefore = 0;
};

TEST_F(V730Archives, FetchesADayOnceWithItsStatusAndAgainAfterForgetDay)
{
    PutDay("20261215", "day 15");
    TV730Archives archives(root);

    const QString path = archives.GetDayFile(Day(2026, 12, 15));
    EXPECT_EQ(path, Mirror() + "arh_20261215.xml");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("day 15"));
    // Exactly two entries are expected: the message before the fetch and an empty text that clears
    // it afterwards.
    EXPECT_EQ(mainForm.StatusTexts,
              QStringList({QStringLiteral("Чтение архивных значений сигналов за 15.12.2026"), QString()}));
    // The second request, this time by text, must be served from the held copy; that is why the
    // fetch count below stays at 1.
    EXPECT_EQ(archives.GetDayFileByText("20261215"), path);
    EXPECT_EQ(Fetches(), 1);
    EXPECT_EQ(controller.CallCount(FakeController::Op::GetFileList), 1);
    EXPECT_EQ(archives.Days(), QStringList{"20261215"});

    archives.ForgetDay(Day(2026, 12, 15));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(archives.Days().isEmpty());
    EXPECT_EQ(archives.GetDayFileByText("20261215"), path);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(Fetches(), 2);
    // ForgetDay drops the listing along with the file, so the repeated request costs one more
    // listing as well as one more fetch.
    EXPECT_EQ(controller.CallCount(FakeController::Op::GetFileList), 2);
}

TEST_F(V730Archives, ADayTheControllerDoesNotListGivesNoPathAndFetchesNothing)
{
    PutDay("20261214");
    TV730Archives archives(root);

    EXPECT_EQ(archives.GetDayFileByText("20261215"), QString());
    // The name must match exactly: the listing is case-sensitive.
    controller.PutFile("/usr/moravel/store/ARH_20261213.xml", "x");
    EXPECT_EQ(archives.GetDayFileByText("20261213"), QString());
    EXPECT_EQ(Fetches(), 0);
    // A status appears only for a real fetch, so an unlisted day leaves the form untouched.
    EXPECT_TRUE(mainForm.StatusTexts.isEmpty());
    // The listing was read once and is kept until something drops it.
    EXPECT_EQ(controller.CallCount(FakeController::Op::GetFileList), 1);
}

TEST_F(V730Archives, AFailedFetchRaisesNamingTheFileClearsTheStatusAndHoldsNothing)
{
    PutDay("20261215");
    TV730Archives archives(root);
    struct Case
    {
        const char* name;
        std::function<void()> fail;
    };
    // The controller can fail in two ways, by refusing the call or by raising. Both must end in
    // the same message naming the file, so the text of the inner exception is not what the caller
    // sees.
    const std::vector<Case> cases = {
        {"refused", [&] { controller.RefuseNext(FakeController::Op::GetFile); }},
        {"raised", [&] { controller.FailNext(FakeController::Op::GetFile, EVX730Excetion("Ошибка связи")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The texts pile up across cases; without this, index 1 below would belong to the first
        // case.
        mainForm.StatusTexts.clear();
        c.fail();
        EXPECT_EQ(FailureOf([&] { archives.GetDayFileByText("20261215"); }),
                  QStringLiteral("Не удалось загрузить файл arh_20261215.xml."));
        EXPECT_EQ(mainForm.StatusTexts.value(1, "<none>"), QString());
        EXPECT_TRUE(archives.Days().isEmpty());
    }
    // Each injected failure hits one call only, and since nothing was held, a plain retry
    // succeeds.
    EXPECT_EQ(archives.GetDayFileByText("20261215"), Mirror() + "arh_20261215.xml");
}

TEST_F(V730Archives, AFailedListingIsEmptyUntilDropped)
{
    PutDay("20261215");
    TV730Archives archives(root);
    controller.RefuseNext(FakeController::Op::GetFileList);
    EXPECT_EQ(archives.GetDayFileByText("20261215"), QString());
    EXPECT_EQ(archives.GetRemoteListing().GetCount(), 0);

    UseStorage("/usr/moravel/missing/");
    TV730Archives elsewhere(root);
    EXPECT_EQ(elsewhere.GetDayFileByText("20261215"), QString());

    // Clear drops the empty listing kept since the refusal. The expected path is still below the
    // first storage folder, although the descriptor now names another one.
    archives.Clear();
    EXPECT_EQ(archives.GetDayFileByText("20261215"), Mirror() + "arh_20261215.xml");
}

TEST_F(V730Archives, ForgetRecentForgetsTodayAndYesterdayOnly)
{
    for (const char* day : {"20261230", "20261231", "20270101"})
        PutDay(day);
    TV730Archives archives(root);
    for (const char* day : {"20261230", "20261231", "20270101"})
        archives.GetDayFileByText(day);

    // Shortly after midnight the new day and the one before it may still grow.
    TScopedNowSource clock([] { return Day(2027, 1, 1, 0, 5); });
    // With the clock at 00:05 on 1 January 2027, today is 20270101 and yesterday is 20261231, so
    // the step back crosses month and year. 20261230 stays held.
    archives.ForgetRecent();
    EXPECT_EQ(archives.Days(), QStringList{"20261230"});
    EXPECT_TRUE(QFileInfo::exists(Mirror() + "arh_20261230.xml"));
    EXPECT_FALSE(QFileInfo::exists(Mirror() + "arh_20261231.xml"));
    EXPECT_FALSE(QFileInfo::exists(Mirror() + "arh_20270101.xml"));
    const int listings = controller.CallCount(FakeController::Op::GetFileList);
    archives.GetDayFileByText("20261231");
    EXPECT_EQ(controller.CallCount(FakeController::Op::GetFileList), listings + 1);
}

TEST_F(V730Archives, HeldFilesGoWithClearAndWithTheObject)
{
    PutDay("20261214");
    PutDay("20261215");
    QString first;
    QString second;
    {
        TV730Archives archives(root);
        archives.GetDayFileByText("20261215");
        archives.GetDayFileByText("20261214");
        // Days come out sorted, not in request order, and GetHeldFile uses the same indexes: 0 is
        // the 14th although the 15th was fetched first.
        EXPECT_EQ(archives.Days(), QStringList({"20261214", "20261215"}));
        first = archives.GetHeldFile(0);
        second = archives.GetHeldFile(1);
        EXPECT_EQ(first, Mirror() + "arh_20261214.xml");
        archives.Clear();
        EXPECT_FALSE(QFileInfo::exists(first));
        EXPECT_FALSE(QFileInfo::exists(second));
        EXPECT_TRUE(archives.Days().isEmpty());
        // A missing local file is no error.
        archives.GetDayFileByText("20261215");
        QFile::remove(second);
        archives.ForgetDay(Day(2026, 12, 15));
        // Fetched again so that the object holds a file when the scope ends; the check after the
        // scope then shows that the destructor deletes it.
        archives.GetDayFileByText("20261215");
    }
    EXPECT_FALSE(QFileInfo::exists(second));
}

TEST_F(V730Archives, TheLocalFolderMirrorsTheStorageFolderBelowTheDeviceFolder)
{
    const struct
    {
        const char* storage;
        const char* local;
    } cases[] = {
        {"/usr/moravel/store/", "usr/moravel/store/"},
        {"//mnt//sd$/data", "mnt/sd/data/"},
        {"\\usr\\moravel\\", "usr/moravel/"},
        {"", ""},
    };
    // Traced cases: "//mnt//sd$/data" loses its doubled slashes and the "$" and gains a closing
    // slash, backslashes become slashes, and an empty storage gives the device folder itself.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storage);
        UseStorage(c.storage);
        TV730Archives archives(root);
        const QString expected = home.Path() + "V730Config/Device/" + c.local;
        EXPECT_EQ(archives.GetLocalFolder(), expected);
        EXPECT_TRUE(QFileInfo(expected).isDir());
        EXPECT_EQ(archives.GetLocalTemplate(), expected + "arh_%1.xml");
        EXPECT_EQ(archives.GetRemoteFolder(), root.GetInfo()->GetStorage());
    }
}

TEST_F(V730Archives, AStorageFolderThatLeavesTheDeviceFolderIsRefused)
{
    // One step down and three up from V730Config/Device would land in the home folder, which is
    // why the check below looks for "etc" there.
    UseStorage("/usr/../../../etc/");
    TV730Archives archives(root);
    EXPECT_NE(FailureOf([&] { archives.GetLocalFolder(); }), QStringLiteral("<no exception>"));
    EXPECT_FALSE(QFileInfo::exists(home.Path() + "etc"));
}

TEST_F(V730Archives, AListedNameThatIsNoPlainEntryIsNeverFetched)
{
    controller.MakeFolder("/usr/moravel/store/arh_x");
    controller.PutFile("/usr/moravel/store/arh_x/y.xml", "x");
    TV730Archives archives(root);
    // The listing holds "arh_x" (a folder), never "arh_x/y.xml"; the day text
    // with a separator matches nothing and touches no disk.
    EXPECT_EQ(archives.GetDayFileByText("x/y"), QString());
    EXPECT_EQ(Fetches(), 0);
}

TEST_F(V730Archives, AShortDayTextStillFormsItsStatus)
{
    controller.PutFile("/usr/moravel/store/arh_2026121.xml", "x");
    TV730Archives archives(root);
    archives.GetDayFileByText("2026121");
    // The seven characters are cut by position: 2026, 12 and the remaining 1, giving 1.12.2026
    // with no leading zero.
    EXPECT_EQ(mainForm.StatusTexts.value(0), QStringLiteral("Чтение архивных значений сигналов за 1.12.2026"));
}

} // namespace
