/*
 * Converts between the CR LF text of list properties and the rows or dates their dialogs show. Row
 * texts keep their content and lose only blank rows, while date cells are parsed by ReadListDate
 * and rewritten by ListDateText, so "5.3.2024" is stored as "05.03.2024".
 */
#include "PropertyListTexts.h"

#include "V730Exception.h"
#include "V730MemIni.h"

namespace {

const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

} // namespace

QStringList ListRowsOfText(const QString& text)
{
    return TextToLines(text);
}

QString ListTextOfRows(const QStringList& rows)
{
    QStringList lines;
    for (const QString& row : rows)
        if (!row.trimmed().isEmpty())
            lines << row;
    return lines.join(QStringLiteral("\r\n"));
}

QDate ReadListDate(const QString& text)
{
    const QStringList parts = text.trimmed().split(u'.');
    if (parts.size() < 3)
        return {};
    bool dayOk = false, monthOk = false, yearOk = false;
    // Counting from the right ignores anything before the day: "1.05.03.2024" reads as 5 March
    // 2024.
    const int year = parts[parts.size() - 1].trimmed().toInt(&yearOk);
    const int month = parts[parts.size() - 2].trimmed().toInt(&monthOk);
    const int day = parts[parts.size() - 3].trimmed().toInt(&dayOk);
    if (!dayOk || !monthOk || !yearOk || year < 1)
        return {};
    // QDate itself rejects a day outside its month, so 31.02.2024 comes back invalid.
    return QDate(year, month, day);
}

QString ListDateText(const QDate& date)
{
    return date.isValid() ? date.toString(kDateFormat) : QString();
}

QString DateListTextOfCells(const QStringList& cells)
{
    QStringList lines;
    for (const QString& cell : cells) {
        if (cell.trimmed().isEmpty())
            continue;
        const QDate date = ReadListDate(cell);
        if (!date.isValid())
            throw EVX730Excetion(u'\'' + cell + QStringLiteral("' - недопустимая дата"));
        lines << ListDateText(date);
    }
    return lines.join(QStringLiteral("\r\n"));
}
