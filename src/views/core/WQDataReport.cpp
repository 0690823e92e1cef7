#include "WQDataReport.h"

#include "Cp1251.h"
#include "V730Config.h"
#include "V730Exception.h"
#include "V730TypedNodes.h"

#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>

namespace {

QString attr(const QXmlStreamAttributes& record, const char* name)
{
    return record.value(QLatin1StringView(name)).toString();
}

// The lines of the text with a cut last line dropped, inside "<b>" ... "</b>".
QString wrappedReport(const QByteArray& bytes)
{
    QString text = Decode1251(bytes);
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);
    // A final line break ends the last line; it starts no empty one.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (!lines.isEmpty()) {
        const QString last = lines.last().trimmed();
        if (!last.isEmpty() && !(last.startsWith(u'<') && last.endsWith(u'>')))
            lines.removeLast();
    }
    lines.prepend(QStringLiteral("<b>"));
    lines.append(QStringLiteral("</b>"));
    return lines.join(u'\n');
}

[[noreturn]] void raiseParseError(const QXmlStreamReader& reader)
{
    throw EVX730Excetion(QStringLiteral("Ошибка при разборе отчета: c.%1 п.%2 %3")
                             .arg(reader.lineNumber())
                             .arg(reader.columnNumber())
                             .arg(reader.errorString()));
}

} // namespace

std::vector<QXmlStreamAttributes> ReadReportRecords(const QByteArray& bytes)
{
    QXmlStreamReader reader(wrappedReport(bytes));
    std::vector<QXmlStreamAttributes> records;
    // The whole text is checked before any record counts, so a broken file
    // adds nothing.
    bool walking = true;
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
                records.push_back(reader.attributes());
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
    if (reader.hasError())
        raiseParseError(reader);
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
