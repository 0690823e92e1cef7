/*
 * Builds request texts for a numbered plug-in function of the controller, sends one and keeps what
 * came back. SendRequest is the path through the class: it clears the last exchange, reads the
 * function number from the text, calls the configuration and leaves the outcome, the answer and
 * the statistics for the accessors. The templates, the number parser, the statistics and the file
 * name are static and depend on their arguments alone, so they need no connection. SaveAnswer is
 * also static and takes its text from the caller.
 */
#include "FilePluginQuery.h"

#include "Cp1251.h"
#include "FloatFormat.h"
#include "V730Config.h"
#include "V730Exception.h"

#include <QSaveFile>

#include <cmath>

namespace {

// "DD.MM.YYYY hh.nn.ss,zzz".
QString stampText(TDateTime time)
{
    return DateTimeToTextMs(time).replace(u':', u'.');
}

// "0.000" with the program's display separator.
QString decimalText(double value)
{
    return QString::number(value, 'f', 3).replace(u'.', DisplayDecimalSeparator);
}

// The midnight of the day as the controller's request writes it.
QString midnight(QDate day)
{
    // Twelve zeros follow the eight date digits: 5 March 2024 becomes 20240305000000000000.
    return day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("000000000000");
}

} // namespace

TFilePluginQuery::TFilePluginQuery(TV730Config& config) : m_config(config) {}

int TFilePluginQuery::GetFunctionNumber(const QString& text)
{
    // A blank at index 0 does not cut the text, so "12 archive" gives 12, while " 12 archive" is
    // tried whole and gives -1. A number too large for int also gives -1.
    const qsizetype blank = text.indexOf(u' ');
    const QString number = (blank > 0 ? text.left(blank) : text).trimmed();
    bool isNumber = false;
    const int function = number.toInt(&isNumber);
    return isNumber ? function : -1;
}

QString TFilePluginQuery::ArchiveTemplate(TArchiveTemplate which, TDateTime now)
{
    const QDate today = now.Date();
    QString times;
    switch (which) {
    case TArchiveTemplate::Current:
        times = QStringLiteral("from=current\r\n");
        break;
    case TArchiveTemplate::Yesterday:
        // Calendar days are used, so month ends need no special case: at any hour of 1 March 2024
        // the range runs from 29 February 00:00 to 1 March 00:00.
        times = QStringLiteral("from=") + midnight(today.addDays(-1)) + QStringLiteral("\r\nto=") + midnight(today) +
                QStringLiteral("\r\n");
        break;
    case TArchiveTemplate::Today:
        times = QStringLiteral("from=") + midnight(today) + QStringLiteral("\r\nto=") + midnight(today.addDays(1)) +
                QStringLiteral("\r\n");
        break;
    case TArchiveTemplate::All:
        times = QStringLiteral("from=*\r\n");
        break;
    }
    // Each times text ends its own last line, so the CR LF that opens the next literal makes the
    // empty line between the sections.
    return QStringLiteral("[/req/datetime/1]\r\n") + times +
           QStringLiteral("\r\n[/req/object/devices/list/1]\r\ntype=all\r\n\r\n[/req/param]\r\n1=*\r\n");
}

QString TFilePluginQuery::RelayTemplate(TRelayTemplate which)
{
    switch (which) {
    case TRelayTemplate::OnBySerial:
    case TRelayTemplate::OffBySerial:
        // On and off differ in value0 alone, 101 against 100.
        return QStringLiteral("[/req/object/devices/list/1]\r\nserialnumber=00000000\r\nparam=relay\\CMD\r\nvalue0=") +
               (which == TRelayTemplate::OnBySerial ? QStringLiteral("101") : QStringLiteral("100")) +
               QStringLiteral("\r\nvalue1=99\r\n");
    case TRelayTemplate::OnBySignal:
    case TRelayTemplate::OffBySignal:
        return QStringLiteral("[/req/object/tags/1]\r\nparam=dev$1\\relay\\CMD\r\nvalue0=") +
               (which == TRelayTemplate::OnBySignal ? QStringLiteral("101") : QStringLiteral("100")) +
               QStringLiteral("\r\nvalue1=99\r\n");
    }
    return {};
}

QString TFilePluginQuery::AppendTtl(const QString& request)
{
    // The line is added at the very end, so the request must already end with a line break;
    // otherwise ttl would run into its last line. It becomes part of the request's last section.
    return request + QStringLiteral("ttl=300\r\n");
}

QStringList TFilePluginQuery::StatisticsLines(TDateTime sent, TDateTime answered, qsizetype requestLength,
                                              qsizetype answerLength)
{
    // The clock counts whole milliseconds; the day fraction would add noise.
    double delta = double(qRound64((answered.Value() - sent.Value()) * kMsPerDay)) / 1000;
    // Two stamps within the same millisecond give 0, which would break the division below. One
    // millisecond stands in, so 500 bytes are shown as 500000 a second.
    if (delta == 0)
        delta = 0.001;
    QString deltaText = decimalText(delta) + QStringLiteral(" сек.");
    // Exactly 60 seconds stay without minutes; 90 seconds add 1.500 minutes.
    if (delta > 60)
        deltaText += QStringLiteral(" (") + decimalText(delta / 60) + QStringLiteral(" мин.)");
    const qint64 total = qint64(requestLength) + qint64(answerLength);
    // The fraction is cut, not rounded. A request of 300 and an answer of 3700 in 2 seconds make
    // 4000 / 2 = 2000 a second, which is over 1024 and so adds 1.953 in the larger unit.
    const qint64 speed = qint64(std::trunc(double(total) / delta));
    QString speedText = QString::number(speed) + QStringLiteral(" байт/сек");
    if (speed > 1024)
        speedText += QStringLiteral(" (") + decimalText(double(speed) / 1024) + QStringLiteral(" Кбайт/сек.)");
    return {
        QStringLiteral("Запрос          ") + stampText(sent),
        QStringLiteral("Ответ           ") + stampText(answered),
        QStringLiteral("Дельта          ") + deltaText,
        QStringLiteral("Длина запроса   ") + QString::number(requestLength) + QStringLiteral(" байт."),
        QStringLiteral("Длина ответа    ") + QString::number(answerLength) + QStringLiteral(" байт."),
        QStringLiteral("Общая длина     ") + QString::number(total) + QStringLiteral(" байт."),
        QStringLiteral("Скорость        ") + QString::number(total) + QStringLiteral(" байт. / ") + decimalText(delta) +
            QStringLiteral(" сек. = ") + speedText,
    };
}

QString TFilePluginQuery::SaveName(TDateTime now, int function)
{
    // In Qt's format MM is the month and mm the minutes, so the letter case matters here.
    return now.ToQDateTime().toString(QStringLiteral("yyyy-MM-dd--hh-mm-ss")) + QStringLiteral("--plugin") +
           QString::number(function) + QStringLiteral(".txt");
}

void TFilePluginQuery::SaveAnswer(const QString& path, const QString& answer)
{
    QString text = answer;
    // The pairs must go first: if lone CRs were replaced before them, each CR LF would turn into
    // two line breaks. After this line only LF is left, and the next one expands every LF to CR
    // LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    text.replace(u'\n', QStringLiteral("\r\n"));
    const QByteArray bytes = Encode1251(text);
    QSaveFile file(path);
    // QSaveFile writes to a temporary file until commit, so a failure at any of the three steps
    // leaves an existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EVX730Excetion(file.errorString());
}

bool TFilePluginQuery::SendRequest(const QString& functionText, const QString& request)
{
    m_statistics.clear();
    m_answer.clear();
    m_outcome = TOutcome::NotSent;
    const int function = GetFunctionNumber(functionText);
    // A typed negative number is refused here too, and nothing is sent.
    if (function < 0) {
        m_statistics << QStringLiteral("Ошибка - не праивльно введен номер функции = \"") + functionText +
                            QStringLiteral("\"");
        return false;
    }
    const TDateTime sent = TDateTime::Now();
    m_statistics << QStringLiteral("Запрос          ") + stampText(sent);
    try {
        m_busy = true;
        QString answer;
        const bool answered = m_config.CallPluginMode(function, request, answer);
        m_busy = false;
        const TDateTime arrived = TDateTime::Now();
        m_answer = answer;
        // The request line is already in the list, so the first line of the full statistics is
        // dropped.
        m_statistics << StatisticsLines(sent, arrived, request.size(), answer.size()).mid(1);
        m_outcome = TOutcome::Answered;
        // The outcome is Answered even when the call returns false; a caller that needs the
        // difference must look at both.
        return answered;
    } catch (std::exception& error) {
        // The flag is cleared before the reporter runs, so a message box shown there does not find
        // the query busy. The answer stays empty from the reset above.
        m_busy = false;
        m_outcome = TOutcome::Failed;
        if (m_errorReporter)
            m_errorReporter(QStringLiteral("Не удалось получить ответ"), error);
        m_statistics << QStringLiteral("Ошибка!         ") + stampText(TDateTime::Now()) +
                            QStringLiteral(", ответ не получен!");
        return false;
    }
}
