#include "WQDataReport.h"

#include "Cp1251.h"
#include "V730Config.h"
#include "V730Exception.h"
#include "V730TypedNodes.h"

#include <QStringList>
#include <QXmlStreamReader>

namespace {

QString attr(const QXmlStreamAttributes& record, const char* name)
{
    return record.value(QLatin1StringView(name)).toString();
}

// The lines of the text (each without its line break) with a cut last line
// dropped.
std::vector<QStringView> reportLines(const QString& text)
{
    std::vector<QStringView> lines;
    const QStringView all(text);
    qsizetype start = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i] != u'\r' && all[i] != u'\n')
            continue;
        lines.push_back(all.sliced(start, i - start));
        if (all[i] == u'\r' && i + 1 < all.size() && all[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // A final line break ends the last line; it starts no empty one.
    if (start < all.size())
        lines.push_back(all.sliced(start));
    if (!lines.empty()) {
        const QStringView last = lines.back().trimmed();
        if (!last.isEmpty() && !(last.startsWith(u'<') && last.endsWith(u'>')))
            lines.pop_back();
    }
    return lines;
}

// The lines from first to end inside "<b>" ... "</b>", one a line.
QString wrappedLines(const std::vector<QStringView>& lines, size_t first, size_t end)
{
    qsizetype size = 9;
    for (size_t i = first; i < end; ++i)
        size += lines[i].size() + 1;
    QString text;
    text.reserve(size);
    text += QStringLiteral("<b>\n");
    for (size_t i = first; i < end; ++i) {
        text += lines[i];
        text += u'\n';
    }
    text += QStringLiteral("</b>");
    return text;
}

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

void ForEachReportRecord(const QByteArray& bytes, const TReportRecordTaker& take)
{
    const QString text = Decode1251(bytes);
    const std::vector<QStringView> lines = reportLines(text);
    QXmlStreamReader reader(wrappedLines(lines, 0, lines.size()));
    bool walking = true;
    readRecords(reader, take, walking);
    if (reader.hasError())
        raiseParseError(reader, 0);
}

std::vector<QXmlStreamAttributes> ReadReportRecords(const QByteArray& bytes)
{
    std::vector<QXmlStreamAttributes> records;
    ForEachReportRecord(bytes, [&records](const QXmlStreamAttributes& record) { records.push_back(record); });
    return records;
}

std::vector<QXmlStreamAttributes> ReadReportRecordsOfLines(const QByteArray& bytes, const TReportLineFilter& mayHold)
{
    std::vector<QByteArrayView> lines;
    const QByteArrayView text(bytes);
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.push_back(text.sliced(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    lines.push_back(text.sliced(start));
    if (lines.back().isEmpty())
        lines.pop_back();
    if (!lines.empty()) {
        const QByteArrayView last = lines.back().trimmed();
        if (!last.isEmpty() && !(last.startsWith('<') && last.endsWith('>')))
            lines.pop_back();
    }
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
