/*
 * Runs a separate reader process on a workbook file, collects its standard output and turns the
 * parsed cells into a hash of texts that Cell looks up by name or position. Both constructors end
 * in parse, so output handed in directly passes the same checks as output from a process. Failures
 * along this path, from a process that does not start to bad UTF-8, surface as the one exception
 * that failure builds. The program path and time limit sit in one process-wide settings object,
 * which TScopedReader replaces and later restores.
 */
#include "WorkbookCells.h"

#include "FloatFormat.h"
#include "V730Exception.h"
#include "WorkbookCellsStream.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStringDecoder>

#include <cmath>
#include <string_view>

namespace {

struct TReaderSettings
{
    QString Program;
    int TimeoutMs = TWorkbookCells::kTimeoutMs;
};

TReaderSettings& readerSettings()
{
    static TReaderSettings settings;
    return settings;
}

// The reader installed beside the program, never one from the data folder
// that a user or a home option may point elsewhere.
QString readerProgram()
{
    const QString& program = readerSettings().Program;
    if (!program.isEmpty())
        return program;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/OperVX730Xls");
}

EVX730Excetion failure(const QString& fileName)
{
    return EVX730Excetion(QStringLiteral("Не удалось прочитать книгу Excel %1").arg(fileName));
}

// The row fills the upper 32 bits and the column the lower: row 2, column 3 gives 2 * 4294967296 +
// 3 = 8589934595.
qint64 key(int row, int column)
{
    return (qint64(row) << 32) | quint32(column);
}

// Everything the reader writes, up to the stream's limit and within the
// time limit; the reader is killed past either.
QByteArray runReader(const QString& fileName)
{
    QProcess process;
    process.setProgram(readerProgram());
    process.setArguments({fileName});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setReadChannel(QProcess::StandardOutput);
    // One deadline spans start, reading and exit, as the waits below get only the time that
    // remains. With the full limit per wait, a reader that trickles output could run on far beyond
    // it.
    const QDeadlineTimer deadline(readerSettings().TimeoutMs);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(int(deadline.remainingTime())))
        throw failure(fileName);
    QByteArray output;
    const auto take = [&] {
        output += process.readAllStandardOutput();
        if (std::size_t(output.size()) > WorkbookCellsStream::kMaxStream) {
            process.kill();
            process.waitForFinished();
            throw failure(fileName);
        }
    };
    while (process.state() == QProcess::Running) {
        if (process.waitForReadyRead(int(deadline.remainingTime()))) {
            take();
            continue;
        }
        // No more output: the reader ended, closed its output or ran out of time.
        if (process.state() == QProcess::Running && !process.waitForFinished(int(deadline.remainingTime()))) {
            process.kill();
            process.waitForFinished();
            throw failure(fileName);
        }
    }
    // The loop ends on the process state, which can change while bytes are still buffered. Without
    // this last take the end mark could be lost and Parse would refuse the stream.
    take();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw failure(fileName);
    return output;
}

QString numberText(double number)
{
    // 12.0 becomes "12", while 12.5 goes to the general form. The bound keeps the cast within
    // qint64.
    if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15)
        return QString::number(static_cast<qint64>(number));
    return FloatToStrGeneral(number, u'.');
}

} // namespace

TWorkbookCells::TScopedReader::TScopedReader(const QString& program, int timeoutMs)
    : m_savedProgram(readerSettings().Program), m_savedTimeoutMs(readerSettings().TimeoutMs)
{
    readerSettings() = {program, timeoutMs};
}

// Nested scopes must end in reverse order of creation, or the outer settings do not come back.
TWorkbookCells::TScopedReader::~TScopedReader()
{
    readerSettings() = {m_savedProgram, m_savedTimeoutMs};
}

TWorkbookCells::TWorkbookCells(const QString& fileName)
{
    parse(fileName, runReader(fileName));
}

TWorkbookCells::TWorkbookCells(const QString& fileName, const QByteArray& readerOutput)
{
    parse(fileName, readerOutput);
}

void TWorkbookCells::parse(const QString& fileName, const QByteArray& readerOutput)
{
    const std::optional<WorkbookCellsStream::TSheet> sheet =
        WorkbookCellsStream::Parse(std::string_view(readerOutput.constData(), std::size_t(readerOutput.size())));
    if (!sheet)
        throw failure(fileName);
    for (const WorkbookCellsStream::TCell& cell : sheet->Cells) {
        QString text;
        switch (cell.Kind) {
        case WorkbookCellsStream::TKind::Int:
            text = QString::number(cell.Int);
            break;
        case WorkbookCellsStream::TKind::Double:
            text = numberText(cell.Double);
            break;
        case WorkbookCellsStream::TKind::Text: {
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            // Stateless makes a sequence cut off at the end of the text an error instead of
            // holding it for a next call.
            text = decoder(QByteArrayView(cell.Text.data(), qsizetype(cell.Text.size())));
            if (decoder.hasError())
                throw failure(fileName);
            break;
        }
        }
        if (!text.isEmpty())
            m_cells.insert(key(int(cell.Row), int(cell.Column)), text);
    }
    m_rows = int(sheet->Rows);
    m_columns = int(sheet->Columns);
}

QString TWorkbookCells::Cell(const QString& name) const
{
    int column = 0;
    qsizetype i = 0;
    // Letters are base-26 digits with A as 1: "AA1" gives 1 * 26 + 1 = 27, so column index 26. The
    // bound stops a long run of letters before the int overflows.
    for (; i < name.size() && name[i].unicode() < 128 && name[i].isLetter(); ++i) {
        column = column * 26 + (name[i].toUpper().unicode() - 'A' + 1);
        if (column > 1 << 16)
            return {};
    }
    bool ok = false;
    const int row = name.mid(i).toInt(&ok);
    // toInt accepts a leading plus, so "A+1" needs its own refusal.
    if (i == 0 || !ok || row < 1 || name.mid(i).startsWith(u'+'))
        return {};
    return Cell(row - 1, column - 1);
}

QString TWorkbookCells::Cell(int row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return {};
    return m_cells.value(key(row, column));
}
