// Feeds arbitrary bytes as a report of current values and as a day archive
// against three fixed signals. A report either fails as a whole, adding
// nothing, or adds only records of known signals with their file positions;
// the list stays sorted and the look-up of a signal's earliest value finds
// its first item. The records read piece by piece from the file are those,
// and the error the one, of the whole text read at once.

#include "../FuzzSupport.h"
#include "Cp1251.h"
#include "V730Exception.h"
#include "WQDataList.h"
#include "WQDataReport.h"

#include <QBuffer>
#include <QHash>
#include <QXmlStreamAttributes>
#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>

namespace {

std::optional<qint32> resolve(const QString& name)
{
    static const QHash<QString, qint32> tags{
        {QStringLiteral("self\\GSM\\RSSI\\AI"), 1},
        {QStringLiteral("dev$3\\i$1\\DI"), 2},
        {QStringLiteral("self\\EVD"), 4},
    };
    const auto it = tags.constFind(name);
    return it == tags.constEnd() ? std::nullopt : std::optional<qint32>(*it);
}

// The change sentence needs a configuration; its record text is the path.
QString recordText(qint32 code, const QXmlStreamAttributes& record)
{
    if (code == 1004)
        return record.value(QLatin1StringView("P")).toString();
    return code == 1021 || code == 1028 ? record.value(QLatin1StringView("U")).toString()
                                        : record.value(QLatin1StringView("TXT")).toString();
}

// The report's records as the whole text, decoded at once and put inside a
// root line by line, reads them: attribute names and values, one record a
// line; or the error's text.
QStringList wholeTextRecords(const QByteArray& bytes)
{
    const QString text = Decode1251(bytes);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines << text.mid(start, i - start);
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines << text.mid(start);
    if (!lines.isEmpty()) {
        const QString last = lines.back().trimmed();
        if (!last.isEmpty() && !(last.startsWith(u'<') && last.endsWith(u'>')))
            lines.removeLast();
    }
    QString wrapped = QStringLiteral("<b>\n");
    for (const QString& line : std::as_const(lines))
        wrapped += line + u'\n';
    QXmlStreamReader reader(wrapped + QStringLiteral("</b>"));
    QStringList records;
    int depth = 0;
    bool walking = true;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            reader.raiseError(QStringLiteral("DTD и сущности не допускаются"));
            break;
        case QXmlStreamReader::StartElement:
            if (++depth == 2 && walking) {
                QString record;
                for (const QXmlStreamAttribute& a : reader.attributes())
                    record += a.qualifiedName().toString() + u'=' + a.value().toString() + u';';
                records << record;
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            walking = walking && !(depth == 1 && !reader.isWhitespace());
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            walking = walking && depth != 1;
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        return {QStringLiteral("Ошибка при разборе отчета: c.%1 п.%2 %3")
                    .arg(reader.lineNumber())
                    .arg(reader.columnNumber())
                    .arg(reader.errorString())};
    return records;
}

void readAsWholeText(const QByteArray& bytes)
{
    QStringList records;
    try {
        for (const QXmlStreamAttributes& record : ReadReportRecords(bytes)) {
            QString text;
            for (const QXmlStreamAttribute& a : record)
                text += a.qualifiedName().toString() + u'=' + a.value().toString() + u';';
            records << text;
        }
    } catch (const EVX730Excetion& e) {
        records = QStringList{e.Message()};
    }
    FuzzCheck(records == wholeTextRecords(bytes), "records or error differ from the whole text's");
}

void readAs(const QByteArray& bytes, qint32 day)
{
    TWQDataList list;
    std::size_t records = 0;
    bool parsed = true;
    try {
        records = ReadReportRecords(bytes).size();
        QBuffer report;
        report.setData(bytes);
        report.open(QIODevice::ReadOnly);
        list.AddReport(report, day, &resolve, &recordText);
    } catch (const EVX730Excetion&) {
        parsed = false;
    }
    FuzzCheck(parsed || list.Count() == 0);
    FuzzCheck(std::size_t(list.Count()) <= records);
    for (int i = 0; i < list.Count(); ++i) {
        const TWQDataItem* item = list.GetItem(i);
        FuzzCheck(item->TagId == 1 || item->TagId == 2 || item->TagId == 4);
        FuzzCheck(item->Stamp != kAnyStamp);
        FuzzCheck(item->Day == day);
        FuzzCheck(item->Order >= 1 && std::size_t(item->Order) <= records);
        if (i > 0)
            FuzzCheck(CompareDataItems(list.GetItem(i - 1), item) <= 0);
    }
    for (qint32 tag : {1, 2, 3, 4}) {
        int position = -1;
        const TWQDataItem* first = list.FindItem(tag, position, kAnyStamp);
        if (!first) {
            FuzzCheck(position == -1);
            continue;
        }
        FuzzCheck(first == list.GetItem(position) && first->TagId == tag);
        FuzzCheck(position == 0 || list.GetItem(position - 1)->TagId < tag);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    readAsWholeText(bytes);
    // Again behind blanks that put the input's first bytes on the border of
    // the file's pieces, and make a first line longer than a tail block.
    if (size > 0 && (data[0] & 1) != 0)
        readAsWholeText(QByteArray(64 * 1024 - data[0] % 32, ' ') + bytes);
    readAs(bytes, 0);
    readAs(bytes, 46006);
    return 0;
}
