/*
 * Exercises a log that can keep lines for the screen, in a file, or both. The constructor's path
 * and flag decide which of the two exist, and the flag of AddLine decides whether a line also goes
 * to the file. The screen and the file have separate limits and are trimmed in different ways: the
 * screen by one line at a time, the file by a block of fifty.
 */
#include "Loger.h"

#include "Cp1251.h"
#include "QtTestPrinters.h"
#include "TestFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The last piece of the split is the empty text after the final CRLF and is dropped: "a\r\nb\r\n"
// gives a and b. A file that did not end in CRLF would lose its last line here.
QStringList fileLines(const QString& path)
{
    QStringList lines = Decode1251(ReadFileBytes(path)).split("\r\n");
    lines.removeLast();
    return lines;
}

// Both ends are included, and from greater than to gives an empty list.
QStringList numbered(int from, int to)
{
    QStringList lines;
    for (int i = from; i <= to; ++i)
        lines.append(QString::number(i));
    return lines;
}

} // namespace

TEST(Loger, ScreenKeepsTheLast200Lines)
{
    TLoger loger(QString(), true);
    EXPECT_FALSE(loger.FileEnabled());
    QList<int> dropped;
    QStringList shown;
    // The handler receives the new line and how many old lines must leave the top of the screen to
    // make room for it.
    loger.SetScreenHandler([&](const QString& line, int d) {
        shown.append(line);
        dropped.append(d);
    });
    for (int i = 1; i <= 200; ++i)
        loger.AddLine(QString::number(i), true);
    EXPECT_EQ(loger.ScreenLines(), numbered(1, 200));
    EXPECT_EQ(dropped.count(0), 200);
    // The false flag keeps the line out of the file but not off the screen.
    loger.AddLine("201", false);
    EXPECT_EQ(loger.ScreenLines(), numbered(2, 201));
    EXPECT_EQ(dropped.last(), 1);
    EXPECT_EQ(shown.last(), "201");
}

TEST(Loger, FileOnlyLoger)
{
    QTemporaryDir tmp;
    // The folder "sub" does not exist yet, so the log has to create it.
    const QString name = tmp.filePath("sub/pane.log");
    TLoger loger(name, false);
    EXPECT_TRUE(loger.FileEnabled());
    EXPECT_TRUE(QFile::exists(name)) << "a missing file is created empty";
    loger.AddLine(QString::fromUtf8("Связь установлена"), true);
    loger.AddLine("screen only", false);
    EXPECT_TRUE(loger.ScreenLines().isEmpty());
    EXPECT_EQ(ReadFileBytes(name), Encode1251(QString::fromUtf8("Связь установлена\r\n")));
}

TEST(Loger, FileIsCutBy50LinesPast250)
{
    QTemporaryDir tmp;
    const QString name = tmp.filePath("pane.log");
    // Lines already in the file count towards the limit: 240 here plus ten more reach 250 without
    // a cut.
    WriteFileBytes(name, Encode1251(numbered(1, 240).join("\r\n") + "\r\n"));
    TLoger loger(name, true);
    ASSERT_TRUE(loger.FileEnabled());
    for (int i = 241; i <= 250; ++i)
        loger.AddLine(QString::number(i), true);
    EXPECT_EQ(fileLines(name), numbered(1, 250));
    // With 251 lines the oldest 50 go and 201 remain, 51 to 251. The next line makes 202, so
    // nothing is cut again.
    loger.AddLine("251", true);
    EXPECT_EQ(fileLines(name), numbered(51, 251));
    loger.AddLine("252", true);
    EXPECT_EQ(fileLines(name), numbered(51, 252));
}

TEST(Loger, ExistingFileWithOtherLineEndings)
{
    QTemporaryDir tmp;
    const QString name = tmp.filePath("pane.log");
    // A lone LF or CR ends a line as well, so this is three lines; with the 248 added there are
    // 251, which triggers the cut.
    WriteFileBytes(name, "a\nb\rc");
    TLoger loger(name, false);
    for (int i = 0; i < 248; ++i)
        loger.AddLine("x", true);
    EXPECT_EQ(fileLines(name).size(), 200 + 1) << "251 lines in the copy: 50 dropped, the rest rewritten";
    EXPECT_EQ(fileLines(name).first(), "x");
}

TEST(Loger, UnusableFileStaysDisabled)
{
    QTemporaryDir tmp;
    WriteFileBytes(tmp.filePath("file"), "a file where a folder should be");
    TLoger loger(tmp.filePath("file/pane.log"), true);
    EXPECT_FALSE(loger.FileEnabled());
    loger.AddLine("only on screen", true);
    EXPECT_EQ(loger.ScreenLines(), QStringList({"only on screen"}));
}
