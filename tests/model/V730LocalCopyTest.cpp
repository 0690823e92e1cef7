#include "ModelTestSupport.h"
#include "QtTestPrinters.h"
#include "V730Config.h"
#include "V730IniFile.h"
#include "V730LocalCopy.h"
#include "V730TagList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

mode_t modeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

// Files named 0..count-1 in the folder, each holding its name.
QStringList putFiles(const QString& folder, int count)
{
    QStringList files;
    for (int i = 0; i < count; ++i) {
        files << folder + u'/' + QString::number(i);
        StoreLocalCopy(files.back(), files.back().toUtf8());
    }
    return files;
}

int countExisting(const QStringList& files)
{
    return int(std::count_if(files.begin(), files.end(), [](const QString& file) { return QFileInfo::exists(file); }));
}

} // namespace

TEST(V730LocalCopy, ACopyIsWrittenWholeInPlaceOfTheOldAndNothingElseStays)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("3.ini"));
    const QString fresh = folder.filePath(QStringLiteral("fresh.ini"));
    const QByteArray large(300 * 1024, 'x');
    const struct
    {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"first copy", "[/links/cfg/3]\r\nspeed=9600\r\n"},
        {"replaced by a shorter one", "[/a]\r\n"},
        {"replaced by an empty one", ""},
        {"replaced by a large one", large},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(StoreLocalCopy(path, c.bytes));
        EXPECT_EQ(bytesOf(path), c.bytes);
        EXPECT_EQ(entriesOf(folder.path()), QStringList({"3.ini"}));
    }
    // A copy gets the permissions of any file the program creates.
    QFile plain(fresh);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_EQ(modeOf(path), modeOf(fresh));
}

TEST(V730LocalCopy, ACopyThatCannotBePutInPlaceLeavesWhatWasThere)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A folder of the copy's name cannot be replaced by a file.
    const QString taken = folder.filePath(QStringLiteral("taken.ini"));
    ASSERT_TRUE(QDir().mkpath(taken + QStringLiteral("/inside")));
    EXPECT_FALSE(StoreLocalCopy(taken, "[/a]\r\n"));
    EXPECT_TRUE(QFileInfo(taken + QStringLiteral("/inside")).isDir());
    EXPECT_EQ(entriesOf(folder.path()), QStringList({"taken.ini"}));

    // The folder of the copy is not made.
    EXPECT_FALSE(StoreLocalCopy(folder.filePath(QStringLiteral("missing/3.ini")), "[/a]\r\n"));
    EXPECT_EQ(entriesOf(folder.path()), QStringList({"taken.ini"}));

    // A folder that refuses new files keeps the old copy as it was.
    if (::geteuid() != 0) {
        const QString locked = folder.filePath(QStringLiteral("locked"));
        ASSERT_TRUE(QDir().mkpath(locked));
        const QString path = locked + QStringLiteral("/3.ini");
        ASSERT_TRUE(StoreLocalCopy(path, "old"));
        ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
        EXPECT_FALSE(StoreLocalCopy(path, "new"));
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(bytesOf(path), "old");
        EXPECT_EQ(entriesOf(locked), QStringList({"3.ini"}));
    }
}

TEST(V730LocalCopy, RemovalsOfAFreeingWaitForItsEndAndAreAwaited)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QStringList files = putFiles(folder.path(), 300);
    {
        const TLocalCopyRemovals freeing;
        for (qsizetype i = 0; i < 100; ++i)
            RemoveLocalCopy(files[i]);
        {
            // A nested freeing is part of the outer one.
            const TLocalCopyRemovals nested;
            for (qsizetype i = 100; i < 200; ++i)
                RemoveLocalCopy(files[i]);
        }
        EXPECT_EQ(countExisting(files), 300);
    }
    AwaitLocalCopyRemovals();
    EXPECT_EQ(countExisting(files.mid(0, 200)), 0);
    EXPECT_EQ(countExisting(files.mid(200)), 100);

    // Outside a freeing a removal is done at once.
    RemoveLocalCopy(files[200]);
    EXPECT_FALSE(QFileInfo::exists(files[200]));
}

TEST(V730LocalCopy, ACopyWrittenAfterAnAwaitWithinAFreeingStays)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("3.ini"));
    ASSERT_TRUE(StoreLocalCopy(path, "old"));
    {
        const TLocalCopyRemovals freeing;
        RemoveLocalCopy(path);
        // Something made during the freeing writes the same copy anew.
        AwaitLocalCopyRemovals();
        EXPECT_FALSE(QFileInfo::exists(path));
        ASSERT_TRUE(StoreLocalCopy(path, "new"));
    }
    AwaitLocalCopyRemovals();
    EXPECT_EQ(bytesOf(path), "new");
}

class V730LocalCopySave : public ModelObjectTest
{
};

TEST_F(V730LocalCopySave, ASavedObjectSendsItsCopyAndAnUnwritableTextChangesNothing)
{
    const QString file = QStringLiteral("/usr/moravel/cfg/links/3.ini");
    PutControllerText(file, QStringLiteral("[/links/cfg/3]\r\nspeed=19200\r\nunknown=kept\r\n"));
    auto node = NewObject<TTestComLink>(QStringLiteral("3"));
    node->SetValue(QStringLiteral("speed"), QStringLiteral("300"));
    EXPECT_TRUE(node->Save());
    const QString local = node->LocalFile();
    EXPECT_EQ(ControllerText(file), QString::fromLatin1(bytesOf(local)));
    EXPECT_EQ(ControllerIni(file).ReadString(QStringLiteral("/links/cfg/3"), QStringLiteral("speed"), {}), "300");
    EXPECT_EQ(ControllerIni(file).ReadString(QStringLiteral("/links/cfg/3"), QStringLiteral("unknown"), {}), "kept");
    EXPECT_EQ(entriesOf(QFileInfo(local).path()), QStringList({"3.ini"}));

    const QByteArray before = bytesOf(local);
    node->SetValue(QStringLiteral("speed"), QStringLiteral("\u4e00"));
    EXPECT_EQ(FailureOf([&] { node->Save(); }),
              "Не удалось загрузить файл: /usr/moravel/cfg/links/3.ini.\r\n\u2022 Не удалось записать файл: " + local
                  + ". В параметре speed секции /links/cfg/3 есть символы, которых нет в кодировке Windows-1251.");
    EXPECT_EQ(bytesOf(local), before);
    EXPECT_EQ(ControllerIni(file).ReadString(QStringLiteral("/links/cfg/3"), QStringLiteral("speed"), {}), "300");
    EXPECT_EQ(entriesOf(QFileInfo(local).path()), QStringList({"3.ini"}));
}

// An object made before a freeing of the same file and first read while that
// freeing's removals are still pending (here still being gathered, so that
// they certainly come after the read): the fetch waits for them, whatever
// protocol fetches. Otherwise they take the fresh copy, and the next save,
// which merges into the copy, drops the keys the object does not know.
TEST_F(V730LocalCopySave, AnObjectFirstReadDuringAFreeingKeepsTheCopyItFetched)
{
    const QString file = QStringLiteral("/usr/moravel/cfg/links/3.ini");
    PutControllerText(file, QStringLiteral("[/links/cfg/3]\r\nspeed=19200\r\nunknown=kept\r\n"));
    auto early = NewObject<TTestComLink>(QStringLiteral("3"));
    auto freed = NewObject<TTestComLink>(QStringLiteral("3"));
    ASSERT_TRUE(freed->EnsureLoaded());
    {
        const TLocalCopyRemovals freeing;
        freed.reset();
        ASSERT_TRUE(early->EnsureLoaded());
    }
    AwaitLocalCopyRemovals();
    EXPECT_TRUE(QFileInfo::exists(early->LocalFile()));
    early->SetValue(QStringLiteral("speed"), QStringLiteral("300"));
    EXPECT_TRUE(early->Save());
    EXPECT_EQ(ControllerIni(file).ReadString(QStringLiteral("/links/cfg/3"), QStringLiteral("unknown"), {}), "kept");
}

TEST_F(V730LocalCopySave, AConfigurationReadRightAfterAFreeingKeepsItsCopies)
{
    TScopedGlobal<bool> remote(LocalConfigMode, false);
    PutPrimary({});
    PutControllerText(QStringLiteral("/usr/moravel/cfg/tags.ini"), QStringLiteral("[/Tags]\r\n1=dev$1\\v$1\\AI\r\n"));
    QString tagsCopy;
    {
        TV730Config freed;
        ASSERT_EQ(freed.GetTagListNoRefresh()->GetCount(), 1);
        tagsCopy = freed.GetTagListNoRefresh()->LocalFile();
        ASSERT_TRUE(QFileInfo::exists(tagsCopy));
    }
    AwaitLocalCopyRemovals();
    EXPECT_FALSE(QFileInfo::exists(tagsCopy));

    // A freeing of many copies, the signal list's among them, is still going
    // on when the next configuration starts: that one waits for it, and the
    // copies it reads are not taken afterwards.
    QDir().mkpath(home.Path() + QStringLiteral("many"));
    const QStringList many = putFiles(home.Path() + QStringLiteral("many"), 3000);
    ASSERT_TRUE(StoreLocalCopy(tagsCopy, "[/Tags]\r\n"));
    {
        const TLocalCopyRemovals freeing;
        for (const QString& file : many)
            RemoveLocalCopy(file);
        RemoveLocalCopy(tagsCopy);
    }
    TV730Config next;
    EXPECT_EQ(countExisting(many), 0);
    ASSERT_EQ(next.GetTagListNoRefresh()->GetCount(), 1);
    AwaitLocalCopyRemovals();
    EXPECT_EQ(QString::fromLatin1(bytesOf(tagsCopy)), ControllerText(QStringLiteral("/usr/moravel/cfg/tags.ini")));
}
