/*
 * Checks the files of an update package on disk: how their names derive from the anchor file, how
 * the script text is converted to lines and back, which settings survive a rewrite, and which
 * folders count as the program's own. The tests work on real temporary folders and compare bytes
 * or ini values, so a change of the file format shows up here.
 */
#include "MassUpdatePackage.h"

#include "Cp1251.h"
#include "DLLUtils.h"
#include "DateUtils.h"
#include "ProfileIniFile.h"
#include "QtTestPrinters.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "V730Exception.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(MassUpdatePackage, SiblingsFollowTheAnchorsName)
{
    // The folder has a dot of its own: cutting at the first dot of the path would give
    // "/data/upd.cfg".
    const TMassUpdatePackage package(QStringLiteral("/data/upd.v2/пакет.update"));
    EXPECT_EQ(package.SettingsFile(), "/data/upd.v2/пакет.cfg");
    EXPECT_EQ(package.ScriptFile(), "/data/upd.v2/пакет.pas");
}

TEST(MassUpdatePackage, ScriptLinesAreTrimmedAndRoundTrip)
{
    // Each line ends with a line break in the file, and the last break is dropped on loading. The
    // third text splits at all three kinds of break into four lines, the last one empty, hence the
    // double break at the end. Leading spaces stay.
    const struct
    {
        QString text;
        QByteArray file;
        QString loaded;
    } cases[] = {
        {QString(), QByteArray(), QString()},
        {QStringLiteral("a := 1;  \t"), "a := 1;\r\n", QStringLiteral("a := 1;")},
        {QStringLiteral("begin\r\n  x;\rend.\n"), "begin\r\n  x;\r\nend.\r\n\r\n", QStringLiteral("begin\n  x;\nend.\n")},
        {QStringLiteral("\n"), "\r\n\r\n", QStringLiteral("\n")},
    };
    QTemporaryDir dir;
    const TMassUpdatePackage package(dir.filePath(QStringLiteral("mass.update")));
    for (const auto& c : cases) {
        package.SaveScript(c.text);
        EXPECT_EQ(ReadFileBytes(package.ScriptFile()), c.file) << c.text.toStdString();
        QString loaded;
        // An empty script still leaves a file, so loading succeeds; false is kept for a file that
        // doesn't exist.
        ASSERT_TRUE(package.LoadScript(loaded));
        EXPECT_EQ(loaded, c.loaded);
    }
    // A file of another editor: its lines as they are.
    WriteFileBytes(package.ScriptFile(), "one\ntwo\r\n");
    QString loaded;
    ASSERT_TRUE(package.LoadScript(loaded));
    EXPECT_EQ(loaded, "one\ntwo");
    QFile::remove(package.ScriptFile());
    EXPECT_FALSE(package.LoadScript(loaded));
}

TEST(MassUpdatePackage, SettingsKeepTheirOtherLinesAndSelectedIsWrittenAnew)
{
    QTemporaryDir dir;
    const TMassUpdatePackage package(dir.filePath(QStringLiteral("mass.update")));
    EXPECT_EQ(package.ReadTries(), 1);
    // Differs only in the hour, so the creation time (01) and the time of change (02) can't be
    // mistaken for each other.
    const auto at = [](int h) { return *TDateTime::FromDateTime(QDate(2026, 12, 31), QTime(h, 0, 0)); };
    package.Create(at(1));
    EXPECT_EQ(TProfileIniFile(package.AnchorFile()).ReadString("General", "CreateTime", {}), "31.12.2026 01:00:00");
    // Adds an outdated mark, which the rewrite must drop, and a foreign section, which it must
    // keep.
    WriteFileBytes(package.SettingsFile(),
                   ReadFileBytes(package.SettingsFile()) + "[Selected]\r\nСтарый=True\r\n[Other]\r\nKey=1\r\n");

    // A name with a line break cannot be a key: the others are written.
    package.WriteSettings(at(2), 9, {QStringLiteral("Альфа"), QStringLiteral("плохое\r\nимя"), QStringLiteral("Б")});
    const TProfileIniFile ini(package.SettingsFile());
    EXPECT_EQ(ini.ReadString("General", "CreateTime", {}), "31.12.2026 01:00:00");
    EXPECT_EQ(ini.ReadString("General", "ChangeTime", {}), "31.12.2026 02:00:00");
    EXPECT_EQ(package.ReadTries(), 9);
    EXPECT_EQ(ini.ReadSection("Selected"), QStringList({"Альфа", "Б"}));
    EXPECT_EQ(ini.ReadString("Other", "Key", {}), "1");
}

TEST(MassUpdatePackage, ProgramAndInstallationFoldersAreRecognisedHoweverSpelled)
{
    TTempHome home;
    QTemporaryDir install;
    const TScopedInstallFolder installed(install.path());
    QTemporaryDir other;
    const QString homePath = home.Path();
    EXPECT_TRUE(TMassUpdatePackage::IsProgramFolder(homePath));
    EXPECT_TRUE(TMassUpdatePackage::IsProgramFolder(homePath.chopped(1)));
    // The subfolder has to exist for "sub/.." to be a real path. It isn't refused itself: the rule
    // covers the folder, not what lies below it.
    ASSERT_TRUE(QDir().mkdir(homePath + "sub"));
    EXPECT_TRUE(TMassUpdatePackage::IsProgramFolder(homePath + "sub/.."));
    EXPECT_FALSE(TMassUpdatePackage::IsProgramFolder(homePath + "sub"));
    EXPECT_TRUE(TMassUpdatePackage::IsProgramFolder(install.path()));
    EXPECT_FALSE(TMassUpdatePackage::IsProgramFolder(other.path()));
}
