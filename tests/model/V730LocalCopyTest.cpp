#include "ModelTestSupport.h"
#include "QtTestPrinters.h"
#include "V730IniFile.h"
#include "V730LocalCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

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
