// The workbook reader program and what it writes: a workbook it cannot read
// or a reader that crashes, hangs or writes anything but a whole sheet fails
// that workbook with the same error and leaves the caller running.

#include "WorkbookCells.h"
#include "WorkbookCellsStream.h"

#include "V730Exception.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

namespace Stream = WorkbookCellsStream;

// Each test gets its own temporary folder and starts with the reader program named by
// OVX_XLS_READER. A test that needs another reader puts a further TScopedReader over this one
// inside its own body.
class WorkbookCellsTest : public ::testing::Test
{
protected:
    QString Write(const QString& name, const QByteArray& bytes)
    {
        // The file is closed when the QFile goes out of scope, so its bytes are on disk before a
        // reader opens the returned path. EXPECT is used because gtest's ASSERT macros cannot be
        // used in a function that returns a value.
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // A stand-in reader: a shell script.
    QString Script(const QString& name, const QByteArray& body)
    {
        const QString path = Write(name, "#!/bin/sh\n" + body + "\n");
        // The execute bit matters more than it seems: a reader that cannot be started gives the
        // same error as one that crashes, so without the bit the failing cases would pass without
        // running their scripts. The "good" script at the end of that test would show it.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // The error of the read, "" when it succeeds.
    static QString FailureOf(const std::function<void()>& read)
    {
        // Only the program's own exception is turned into text; another type escapes and fails the
        // test. Since "" means success, an expected error must never be empty.
        try {
            read();
        } catch (const EVX730Excetion& error) {
            return error.Message();
        }
        return {};
    }
    QString RealWorkbook()
    {
        const QString path = dir.filePath("real.xls");
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {qEnvironmentVariable("OVX_TEST_SOURCE_DIR") + "/make_workbook.py", path});
        // The script gets JSON on its standard input: a list of sheets, each a list of rows. The
        // third row is [3, 0, 1, "1 по слоту 1"], so its fourth value lands in D3, and 0.25 in the
        // row below lands in D4.
        python.write(R"([[["Маршруты RFPLC"], [], [3, 0, 1, "1 по слоту 1"], [3, 1, 2, 0.25]]])");
        // Closing the channel marks the end of the input, so a script that reads to the end can go
        // on.
        python.closeWriteChannel();
        EXPECT_TRUE(python.waitForFinished(20000));
        EXPECT_EQ(python.exitCode(), 0);
        return path;
    }

    TWorkbookCells::TScopedReader reader {OVX_XLS_READER};
    QTemporaryDir dir;
};

TEST_F(WorkbookCellsTest, WorkbooksTheReaderCannotReadFailWithTheWorkbooksName)
{
    QFile real(RealWorkbook());
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    const QByteArray bytes = real.readAll();
    // Above 1024 bytes, half the file is at least 512 bytes, so both cuts below really drop part
    // of the workbook.
    ASSERT_GT(bytes.size(), 1024);
    {
        // The undamaged file has to be readable first; otherwise the failures below would say
        // nothing about the damage.
        const TWorkbookCells cells(real.fileName());
        EXPECT_EQ(cells.Cell("d3"), "1 по слоту 1");
        EXPECT_EQ(cells.Cell("d4"), "0.25");
    }
    // The damage ranges from a file cut in half to an empty one, then a path that does not exist
    // and a folder in place of a file. The error has to name the path exactly as it was given.
    const QStringList files {Write("truncated.xls", bytes.left(bytes.size() / 2)),
                             Write("header only.xls", bytes.left(512)),
                             Write("garbage.xls", QByteArray(4096, '\xD0')),
                             Write("empty.xls", {}),
                             dir.filePath("missing.xls"),
                             dir.path()};
    for (const QString& file : files)
        EXPECT_EQ(FailureOf([&] { TWorkbookCells cells(file); }), "Не удалось прочитать книгу Excel " + file);
}

TEST_F(WorkbookCellsTest, AReaderThatCrashesHangsOrWritesNoWholeSheetFailsTheWorkbook)
{
    std::string good;
    Stream::AppendHeader(good, 1, 1);
    Stream::AppendText(good, 0, 0, "Узлы ретрансляции");
    Stream::AppendEnd(good);
    const QString goodFile = Write("good.bin", QByteArray::fromStdString(good));
    const QString workbook = Write("any.xls", "whatever");
    // "exit code" writes a complete sheet and then exits with 3, so good output alone must not be
    // accepted. "nothing" is the reverse, a clean exit without a sheet. The exec in "hang" and
    // "endless" replaces the shell, so ending the process ends sleep or cat itself and leaves no
    // child behind.
    const QList<std::pair<QString, QByteArray>> readers {
        {"crash", "kill -SEGV $$"},
        {"exit code", "cat '" + goodFile.toUtf8() + "'; exit 3"},
        {"garbage", "echo 'not our cells'"},
        {"nothing", "exit 0"},
        {"hang", "exec sleep 30"},
        {"endless", "exec cat /dev/zero"},
    };
    for (const auto& [name, body] : readers) {
        const TWorkbookCells::TScopedReader stand(Script(name, body), 1500);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(FailureOf([&] { TWorkbookCells cells(workbook); }), "Не удалось прочитать книгу Excel " + workbook)
            << name.toStdString();
        // The clock counts milliseconds. Waiting for "sleep 30" to finish would take about 30000,
        // well over the bound, so passing shows that the read was cut short.
        EXPECT_LT(clock.elapsed(), 10000) << name.toStdString();
    }
    const TWorkbookCells::TScopedReader missing(dir.filePath("no reader"));
    EXPECT_EQ(FailureOf([&] { TWorkbookCells cells(workbook); }), "Не удалось прочитать книгу Excel " + workbook);

    // The same stand-in writing the whole sheet is read.
    const TWorkbookCells::TScopedReader stand(Script("good", "cat '" + goodFile.toUtf8() + "'"));
    // The reader set last is the one in force, although the missing one is still in scope. Row 0,
    // column 0 of the stream is cell A1.
    EXPECT_EQ(TWorkbookCells(workbook).Cell("A1"), "Узлы ретрансляции");
}

TEST_F(WorkbookCellsTest, TheStreamIsReadStrictly)
{
    std::string whole;
    Stream::AppendHeader(whole, 3, 2);
    Stream::AppendInt(whole, 0, 0, -7);
    Stream::AppendDouble(whole, 0, 1, 2.5);
    Stream::AppendDouble(whole, 1, 0, 12.0);
    Stream::AppendText(whole, 2, 1, "текст");
    Stream::AppendEnd(whole);
    // This constructor takes the stream itself, so no reader program runs; the first argument is
    // the name used in errors.
    const TWorkbookCells cells("whole", QByteArray::fromStdString(whole));
    EXPECT_EQ(cells.RowCount(), 3);
    EXPECT_EQ(cells.ColumnCount(), 2);
    // Rows and columns count from 0 in the stream, so the text at (2, 1) is B3, and lower-case
    // names work too. 12.0 is shown as "12". B2 lies inside the sheet but was never written, and
    // C1 lies outside its two columns; both read as empty.
    const QList<std::pair<QString, QString>> expected {{"A1", "-7"}, {"B1", "2.5"}, {"A2", "12"},
                                                       {"B2", ""},   {"b3", "текст"}, {"C1", ""}};
    for (const auto& [name, text] : expected)
        EXPECT_EQ(cells.Cell(name), text) << name.toStdString();

    // Every cut of the stream short of its end is refused.
    for (size_t size = 0; size < whole.size(); ++size)
        EXPECT_FALSE(Stream::Parse(std::string_view(whole).substr(0, size))) << size;

    // Builds a stream with a proper header and end around the given cells, so a refused case fails
    // for its one fault and not for a missing end.
    const auto stream = [](std::uint32_t rows, std::uint32_t columns, const std::function<void(std::string&)>& cells) {
        std::string out;
        Stream::AppendHeader(out, rows, columns);
        cells(out);
        Stream::AppendEnd(out);
        return out;
    };
    // Each entry breaks one rule. With two rows the valid indexes are 0 and 1, so row 2 is already
    // outside. In the last entry the first 21 bytes are kept and a length of 0x64, low byte first,
    // is put before only "abcE"; the explicit size 4 keeps the zero bytes that would otherwise end
    // the literal.
    const QList<std::pair<const char*, std::string>> refused {
        {"bytes after the end", whole + "E"},
        {"another magic", "OXC2" + whole.substr(4)},
        {"too many rows", stream(Stream::kMaxRows + 1, 1, [](std::string&) {})},
        {"too many columns", stream(1, Stream::kMaxColumns + 1, [](std::string&) {})},
        {"row outside", stream(2, 2, [](std::string& out) { Stream::AppendInt(out, 2, 0, 1); })},
        {"column outside", stream(2, 2, [](std::string& out) { Stream::AppendInt(out, 0, 2, 1); })},
        {"out of order",
         stream(2, 2, [](std::string& out) {
             Stream::AppendInt(out, 1, 0, 1);
             // Row 0 after row 1 goes backwards, though both cells lie inside the sheet.
             Stream::AppendInt(out, 0, 1, 1);
         })},
        {"twice", stream(2, 2,
                         [](std::string& out) {
                             Stream::AppendInt(out, 1, 1, 1);
                             Stream::AppendInt(out, 1, 1, 2);
                         })},
        {"unknown kind", stream(2, 2, [](std::string& out) { out += "X"; })},
        {"text too long",
         stream(1, 1, [](std::string& out) { Stream::AppendText(out, 0, 0, std::string(Stream::kMaxText + 1, 'a')); })},
        // Header 12 bytes, then kind, row and column 9: the length says 100.
        {"length past the end", stream(1, 1, [](std::string& out) { Stream::AppendText(out, 0, 0, "abc"); }).substr(0, 21)
                                    + std::string("\x64\0\0\0", 4) + "abcE"},
    };
    for (const auto& [name, bytes] : refused)
        EXPECT_FALSE(Stream::Parse(bytes)) << name;
    // The longest allowed text still passes; with one character more it is refused above.
    EXPECT_TRUE(Stream::Parse(
        stream(1, 1, [](std::string& out) { Stream::AppendText(out, 0, 0, std::string(Stream::kMaxText, 'a')); })));

    // Text that is no UTF-8 fails the workbook as a whole.
    const std::string latin = stream(1, 1, [](std::string& out) { Stream::AppendText(out, 0, 0, "\xE0\xE1"); });
    // Parse accepts these bytes, so the failure below comes from TWorkbookCells turning them into
    // text. 0xE0 opens a three-byte UTF-8 sequence, and 0xE1 cannot continue it.
    ASSERT_TRUE(Stream::Parse(latin));
    EXPECT_EQ(FailureOf([&] { TWorkbookCells("latin", QByteArray::fromStdString(latin)); }),
              "Не удалось прочитать книгу Excel latin");
}

} // namespace
