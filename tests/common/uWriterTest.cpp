/*
 * Runs Writer in a temporary home and compares the bytes it leaves on disk. The home must exist
 * before the writer, since construction already makes the logger folder and empties the log file.
 * WriteEvent then formats the event it is given, filling its Line, and appends that line to the
 * file.
 */
#include "uWriter.h"

#include "Cp1251.h"
#include "QtTestPrinters.h"
#include "TempHome.h"
#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

LoggingEvent event(const QString& message)
{
    return LoggingEvent(LogLevelInfo, "Main", message, *TDateTime::FromDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6)));
}

} // namespace

TEST(uWriter, RecreatesItsFileInTheLoggerFolder)
{
    TTempHome home;
    const QString name = home.FilePath("logger/main.log");
    QDir().mkpath(home.FilePath("logger"));
    // Text left from an earlier run shows that construction truncates the file and does not append
    // to it.
    WriteFileBytes(name, "last run\r\n");
    const Formatter formatter;
    const Writer writer("main.log", formatter);
    EXPECT_EQ(writer.FullName(), home.Path() + "logger/main.log");
    EXPECT_TRUE(QFileInfo(name).isFile());
    EXPECT_EQ(ReadFileBytes(name), QByteArray());
}

TEST(uWriter, AppendsEveryEventAsWindows1251)
{
    TTempHome home;
    const Formatter formatter;
    const Writer writer("main.log", formatter);
    EXPECT_TRUE(QFileInfo(home.FilePath("logger")).isDir()) << "the folder is made when missing";
    LoggingEvent first = event("Start");
    writer.WriteEvent(first);
    EXPECT_EQ(first.Line, " [INFO]   [03:04:05:006 Main] Start\r\n") << "the writer formats the event";
    LoggingEvent second = event(QString::fromUtf8("Связь"));
    writer.WriteEvent(second);
    EXPECT_EQ(ReadFileBytes(writer.FullName()), Encode1251(first.Line + second.Line));
}

TEST(uWriter, StaysInsideTheLoggerFolder)
{
    TTempHome home;
    const Formatter formatter;
    // The folder part of the given name is dropped: "../../escape.log" becomes "logger/escape.log"
    // under the home.
    const Writer writer("../../escape.log", formatter);
    EXPECT_EQ(writer.FullName(), home.Path() + "logger/escape.log");
    LoggingEvent e = event("x");
    writer.WriteEvent(e);
    EXPECT_TRUE(QFileInfo(home.FilePath("logger/escape.log")).isFile());
}

TEST(uWriter, UnwritableFileIsPassedOver)
{
    TTempHome home;
    // A plain file named "logger" keeps the folder from being made, so the log cannot be opened.
    // The write must then pass without an exception, and the event is still formatted.
    WriteFileBytes(home.FilePath("logger"), "a file where the folder should be");
    const Formatter formatter;
    const Writer writer("main.log", formatter);
    LoggingEvent e = event("lost");
    writer.WriteEvent(e);
    EXPECT_FALSE(QFileInfo::exists(writer.FullName()));
    EXPECT_EQ(e.Line, " [INFO]   [03:04:05:006 Main] lost\r\n");
}
