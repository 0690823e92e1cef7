#include "WQDataReport.h"

#include "Cp1251.h"
#include "V730Config.h"
#include "V730Exception.h"
#include "V730TypedNodes.h"

#include <QBuffer>
#include <QFileDevice>
#include <QIODevice>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>

namespace {

QString attr(const QXmlStreamAttributes& record, const char* name)
{
    return record.value(QLatin1StringView(name)).toString();
}

// Where the last line of the text starts and ends (before its break): a
// final line break ends the last line, it starts no empty one.
std::pair<qsizetype, qsizetype> lastLine(QByteArrayView bytes)
{
    qsizetype end = bytes.size();
    if (end > 0 && bytes[end - 1] == '\n')
        --end;
    if (end > 0 && bytes[end - 1] == '\r' && (end == bytes.size() || bytes[end] == '\n'))
        --end;
    qsizetype start = end;
    while (start > 0 && bytes[start - 1] != '\r' && bytes[start - 1] != '\n')
        --start;
    return {start, end};
}

// A last line that holds more than blanks and is not a whole element is cut
// off: the controller was still writing it.
bool isCutLine(QByteArrayView line)
{
    // Blanks as the text's own: a no-break space (0xA0) is one.
    const QString text = Decode1251(line).trimmed();
    return !text.isEmpty() && !(text.startsWith(u'<') && text.endsWith(u'>'));
}

[[noreturn]] void raiseReadError(const QIODevice& report)
{
    const auto* file = qobject_cast<const QFileDevice*>(&report);
    throw EVX730Excetion(QStringLiteral("Не удалось прочитать файл %1.").arg(file ? file->fileName() : QString()));
}

// count bytes of the report from a position.
QByteArray readAt(QIODevice& report, qint64 from, qint64 count)
{
    if (!report.seek(from))
        raiseReadError(report);
    QByteArray bytes = report.read(count);
    if (bytes.size() != count)
        raiseReadError(report);
    return bytes;
}

// The length of the report without its cut last line. The last line's start
// is looked for back from the end a block at a time, and only that line is
// read whole.
qint64 keptLength(QIODevice& report)
{
    const qint64 size = report.size();
    // Enough of the end to hold the final line break.
    const QByteArray ending = readAt(report, std::max<qint64>(0, size - 2), std::min<qint64>(size, 2));
    const qint64 lineEnd = size - ending.size() + lastLine(ending).second;
    qint64 lineStart = lineEnd;
    while (lineStart > 0) {
        const qint64 from = std::max<qint64>(0, lineStart - 4096);
        const QByteArray block = readAt(report, from, lineStart - from);
        const auto at = std::find_if(block.rbegin(), block.rend(), [](char c) { return c == '\r' || c == '\n'; });
        lineStart = from + (block.rend() - at);
        if (at != block.rend())
            break;
    }
    return isCutLine(readAt(report, lineStart, lineEnd - lineStart)) ? lineStart : size;
}

// What the XML reader reads of a report: "<b>\n", the kept lines each ended
// by "\n" (a "\r\n" or a lone "\r" becomes one), then "</b>", as UTF-8.
// Read from the file and converted a piece at a time as the reader asks, so
// that a report of many megabytes is never held whole, as bytes or as text.
class TWrappedReport : public QIODevice
{
public:
    TWrappedReport(QIODevice& report, qint64 kept) : m_report(report), m_left(kept), m_piece("<b>\n")
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return true; }

    // Only a lower bound: the lines still to convert are not counted.
    qint64 bytesAvailable() const override
    {
        return QIODevice::bytesAvailable() + (m_piece.size() - m_read) + (m_closed ? 0 : kClosing.size());
    }

    // Whether the report could not be read to the end of its kept lines.
    bool Failed() const { return m_failed; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        qint64 written = 0;
        while (written < maxSize) {
            if (m_read == m_piece.size() && !nextPiece())
                break;
            const qint64 n = std::min(maxSize - written, qint64(m_piece.size() - m_read));
            std::memcpy(data + written, m_piece.constData() + m_read, size_t(n));
            m_read += n;
            written += n;
        }
        return written;
    }

    qint64 writeData(const char*, qint64) override { return -1; }

private:
    static constexpr QByteArrayView kClosing = "</b>";
    static constexpr qint64 kPieceBytes = 64 * 1024;

    // The next piece of the text; false at its end.
    bool nextPiece()
    {
        m_piece.resize(0);
        m_read = 0;
        if (m_left == 0 || m_failed) {
            if (m_closed)
                return false;
            // The last line gets the break a final line of the file lacks.
            if (!m_endsLine)
                m_piece += '\n';
            m_piece += kClosing;
            m_closed = true;
            return true;
        }
        m_raw.resize(std::min(m_left, kPieceBytes));
        if (m_report.read(m_raw.data(), m_raw.size()) != m_raw.size()) {
            // The reader meets a text ended early; the caller raises.
            m_failed = true;
            return nextPiece();
        }
        m_left -= m_raw.size();
        m_endsLine = m_raw.back() == '\r' || m_raw.back() == '\n';
        for (const char c : std::as_const(m_raw)) {
            if (c == '\n' && m_afterReturn) {
                m_afterReturn = false;
                continue;
            }
            m_afterReturn = c == '\r';
            if (m_afterReturn)
                m_piece += '\n';
            else if (uchar(c) < 0x80)
                m_piece += c;
            else
                m_piece += Utf8Of1251Byte(uchar(c));
        }
        return true;
    }

    QIODevice& m_report;
    qint64 m_left;
    QByteArray m_raw;
    QByteArray m_piece;
    qsizetype m_read = 0;
    bool m_endsLine = true;
    bool m_afterReturn = false;
    bool m_failed = false;
    bool m_closed = false;
};

// lineShift: the lines of the file before the text the reader read.
[[noreturn]] void raiseParseError(const QXmlStreamReader& reader, qint64 lineShift)
{
    throw EVX730Excetion(QStringLiteral("Ошибка при разборе отчета: c.%1 п.%2 %3")
                             .arg(reader.lineNumber() + lineShift)
                             .arg(reader.columnNumber())
                             .arg(reader.errorString()));
}

} // namespace

namespace {

// Adds the records of the reader's elements one below the root while the
// walk goes on: the first node that is not an element (text, comment) ends
// it. Raises at text that is not well-formed.
void readRecords(QXmlStreamReader& reader, const TReportRecordTaker& take, bool& walking)
{
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            reader.raiseError(QStringLiteral("DTD и сущности не допускаются"));
            break;
        case QXmlStreamReader::StartElement:
            ++depth;
            if (depth == 2 && walking)
                take(reader.attributes());
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (depth == 1 && !reader.isWhitespace())
                walking = false;
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            if (depth == 1)
                walking = false;
            break;
        default:
            break;
        }
    }
}

} // namespace

void ForEachReportRecord(QIODevice& report, const TReportRecordTaker& take)
{
    const qint64 kept = keptLength(report);
    if (!report.seek(0))
        raiseReadError(report);
    TWrappedReport text(report, kept);
    QXmlStreamReader reader(&text);
    bool walking = true;
    readRecords(reader, take, walking);
    if (text.Failed())
        raiseReadError(report);
    if (reader.hasError())
        raiseParseError(reader, 0);
}

std::vector<QXmlStreamAttributes> ReadReportRecords(const QByteArray& bytes)
{
    QBuffer report;
    report.setData(bytes);
    report.open(QIODevice::ReadOnly);
    std::vector<QXmlStreamAttributes> records;
    ForEachReportRecord(report, [&records](const QXmlStreamAttributes& record) { records.push_back(record); });
    return records;
}

QByteArray ReadWholeReport(QIODevice& report)
{
    QByteArray bytes = report.readAll();
    if (bytes.size() != report.size())
        raiseReadError(report);
    return bytes;
}

std::vector<QXmlStreamAttributes> ReadReportRecordsOfLines(const QByteArray& bytes, const TReportLineFilter& mayHold)
{
    std::vector<QByteArrayView> lines;
    QByteArrayView text(bytes);
    if (const auto [start, end] = lastLine(text); isCutLine(text.sliced(start, end - start)))
        text = text.first(start);
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.push_back(text.sliced(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back(text.sliced(start));
    std::vector<QXmlStreamAttributes> records;
    bool walking = true;
    for (size_t n = 0; n < lines.size() && walking; ++n) {
        const QByteArrayView line = lines[n].trimmed();
        if (line.isEmpty())
            continue;
        // Text, a comment or a declaration ends the records.
        if (!line.startsWith('<') || line.startsWith("<!") || line.startsWith("<?"))
            break;
        if (!mayHold(line))
            continue;
        // The line where the whole file's reading has it, below the root's.
        QXmlStreamReader reader(QStringLiteral("<b>\n") + Decode1251(lines[n].toByteArray()) + QStringLiteral("\n</b>"));
        readRecords(
            reader, [&records](const QXmlStreamAttributes& record) { records.push_back(record); }, walking);
        if (reader.hasError())
            raiseParseError(reader, qint64(n));
    }
    return records;
}

QString ChangeLogSentence(TV730Config& config, const QXmlStreamAttributes& record)
{
    const QString action = attr(record, "A").left(1);
    const QString path = attr(record, "P");
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    QString caption;
    if (parts.size() >= 3) {
        if (TV730TypedDynList* list = config.GetListByName(parts[0])) {
            if (const TV730TypedDynListNode* node = list->FindByName(parts[2]))
                caption = node->GetCaption();
        }
    }
    QString description;
    if (action == u"D") {
        description = attr(record, "D");
    } else {
        const TV730TypedDynListNode* node = config.FindNodeByBranch(path);
        description = node ? node->Description() : QStringLiteral("n/a");
    }
    const QString property = parts.size() >= 4 ? parts[3] : QString();
    const QString oldValue = attr(record, "O");
    const QString newValue = attr(record, "M");

    QString sentence;
    if (action == u"A") {
        sentence = QStringLiteral("Добавление %1").arg(caption);
    } else if (action == u"D") {
        sentence = QStringLiteral("Удаление: ") + description;
    } else if (action == u"M") {
        if (property.isEmpty())
            sentence = QStringLiteral("Изменение %1").arg(caption);
        else if (property == u"Enabled")
            sentence = (newValue == u"1" ? QStringLiteral("Включение сбора: ") : QStringLiteral("Отключение сбора: "))
                       + description;
        else if (property == u"Description")
            sentence = QStringLiteral("Изменение описания в %1 (%2 -> %3)").arg(caption, oldValue, newValue);
        else
            sentence = QStringLiteral("Изменение %1 (%2 = %3 -> %4 = %5)")
                           .arg(caption, property, oldValue, property, newValue);
    }
    return sentence + QStringLiteral(". Пользователь: %1.").arg(attr(record, "U"));
}

QString ReportRecordText(TV730Config& config, qint32 code, const QXmlStreamAttributes& record)
{
    if (code == 1004)
        return ChangeLogSentence(config, record);
    if (code == 1021 || code == 1028) {
        const QString user = attr(record, "U");
        return user.isEmpty() ? QString() : QStringLiteral("Пользователь: ") + user;
    }
    return attr(record, "TXT");
}
