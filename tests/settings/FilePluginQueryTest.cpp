// The plug-in query tool: the function number, the templates, the statistics
// of an exchange, sending through the fake controller and the saved answer.

#include "FilePluginQuery.h"

#include "FloatFormat.h"
#include "GlobalGuard.h"
#include "TypedListFixture.h"

#include <QFile>

namespace {

// Checks TFilePluginQuery from the typed function text to the saved answer. The static helpers are
// called directly, while SendRequest goes through the fake controller, whose handler records the
// call and then answers or throws. Times come from at(), which needs a valid date and time because
// it dereferences the result of the conversion.
TDateTime at(int year, int month, int day, int hour, int minute, int second, int ms = 0)
{
    return *TDateTime::FromDateTime(QDate(year, month, day), QTime(hour, minute, second, ms));
}

class FilePluginQueryTest : public TypedListFixture
{
protected:
    FilePluginQueryTest()
    {
        // Only the context is kept, so the tests compare what was being done and not the
        // exception's own text.
        query.SetErrorReporter([this](const QString& context, std::exception&) { errors << context; });
        controller.SetPluginHandler([this](const QString& request, int function) {
            // Recorded before the throw, so a failed exchange is in the list as well. Function 12
            // with request "x" gives "12:x".
            requests << QString::number(function) + ":" + request;
            if (fail)
                throw EVX730Excetion("нет связи");
            return QStringLiteral("<answer/>");
        });
    }

    QStringList errors;
    QStringList requests;
    // Once set, every later exchange of the test throws.
    bool fail = false;
    // Declared last, so it is destroyed before the lists its reporter writes to.
    TFilePluginQuery query{config};
};

TEST_F(FilePluginQueryTest, TheFunctionIsTheNumberBeforeTheFirstBlank)
{
    // A blank in front of the number is skipped, as " 3" shows. Text without a number gives -1,
    // while "-2" is passed on as parsed, so a negative result is not always -1.
    const struct
    {
        const char* Text;
        int Number;
    } cases[] = {
        {"0 - Выборка из архивов", 0}, {"12 - test", 12}, {" 3", 3}, {"7", 7}, {"abc", -1}, {"", -1}, {"-2", -2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TFilePluginQuery::GetFunctionNumber(QString::fromUtf8(c.Text)), c.Number) << c.Text;
}

TEST_F(FilePluginQueryTest, TemplatesGiveTheirRequests)
{
    // On the last day of October, Today has to end in the next month, at 20231101, while Yesterday
    // ends at midnight of the 31st. The time of day, 15:20, is dropped from both.
    const TDateTime halloween = at(2023, 10, 31, 15, 20, 0);
    EXPECT_EQ(TFilePluginQuery::ArchiveTemplate(TFilePluginQuery::TArchiveTemplate::Yesterday, halloween),
              "[/req/datetime/1]\r\nfrom=20231030000000000000\r\nto=20231031000000000000\r\n\r\n"
              "[/req/object/devices/list/1]\r\ntype=all\r\n\r\n[/req/param]\r\n1=*\r\n");
    EXPECT_TRUE(TFilePluginQuery::ArchiveTemplate(TFilePluginQuery::TArchiveTemplate::Today, halloween)
                    .contains("from=20231031000000000000\r\nto=20231101000000000000\r\n"));
    // Current and All have no "to" line: the blank line that ends the section follows "from" at
    // once.
    EXPECT_TRUE(TFilePluginQuery::ArchiveTemplate(TFilePluginQuery::TArchiveTemplate::Current, halloween)
                    .startsWith("[/req/datetime/1]\r\nfrom=current\r\n\r\n"));
    EXPECT_TRUE(TFilePluginQuery::ArchiveTemplate(TFilePluginQuery::TArchiveTemplate::All, halloween)
                    .startsWith("[/req/datetime/1]\r\nfrom=*\r\n\r\n"));
    // AppendTtl adds its line at the end, where it still belongs to the template's last section.
    // The template below, without it, has no ttl.
    const QString bySignal =
        TFilePluginQuery::AppendTtl(TFilePluginQuery::RelayTemplate(TFilePluginQuery::TRelayTemplate::OnBySignal));
    EXPECT_EQ(bySignal, "[/req/object/tags/1]\r\nparam=dev$1\\relay\\CMD\r\nvalue0=101\r\nvalue1=99\r\nttl=300\r\n");
    EXPECT_EQ(TFilePluginQuery::RelayTemplate(TFilePluginQuery::TRelayTemplate::OffBySerial),
              "[/req/object/devices/list/1]\r\nserialnumber=00000000\r\nparam=relay\\CMD\r\nvalue0=100\r\n"
              "value1=99\r\n");
    EXPECT_EQ(TFilePluginQuery::SaveName(at(2026, 12, 5, 7, 8, 9), 1), "2026-12-05--07-08-09--plugin1.txt");
}

TEST_F(FilePluginQueryTest, StatisticsTellTheTimesLengthsAndSpeed)
{
    // The expected texts have a decimal comma, so the separator is set here and not left to the
    // surroundings.
    const TScopedGlobal<QChar> separator(DisplayDecimalSeparator, u',');
    // The times are 2 seconds apart and the lengths add up to 100 + 2048 = 2148 bytes. That gives
    // 2148 / 2 = 1074 bytes a second, and 1074 / 1024 = 1.049 Kbytes.
    const QStringList lines =
        TFilePluginQuery::StatisticsLines(at(2026, 12, 5, 7, 8, 9, 5), at(2026, 12, 5, 7, 8, 11, 5), 100, 2048);
    EXPECT_EQ(lines, QStringList({
                         "Запрос          05.12.2026 07.08.09,005",
                         "Ответ           05.12.2026 07.08.11,005",
                         "Дельта          2,000 сек.",
                         "Длина запроса   100 байт.",
                         "Длина ответа    2048 байт.",
                         "Общая длина     2148 байт.",
                         "Скорость        2148 байт. / 2,000 сек. = 1074 байт/сек (1,049 Кбайт/сек.)",
                     }));
    // The same tick counts as a millisecond; over a minute the minutes
    // follow.
    const TDateTime now = at(2026, 12, 5, 7, 8, 9);
    // Equal times would otherwise mean dividing by zero. With 0.001 seconds, 1 byte gives 1000
    // bytes a second, and at that speed the Kbyte part is left out.
    const QStringList instant = TFilePluginQuery::StatisticsLines(now, now, 1, 0);
    EXPECT_EQ(instant[2], "Дельта          0,001 сек.");
    EXPECT_EQ(instant[6], "Скорость        1 байт. / 0,001 сек. = 1000 байт/сек");
    // From 7:08:09 to 7:09:39 is 90 seconds, or 1.5 minutes.
    EXPECT_EQ(TFilePluginQuery::StatisticsLines(now, at(2026, 12, 5, 7, 9, 39), 0, 0)[2],
              "Дельта          90,000 сек. (1,500 мин.)");
}

TEST_F(FilePluginQueryTest, TheRequestGoesOutUnchangedOrNotAtAll)
{
    TDateTime clock = at(2026, 12, 5, 7, 8, 9);
    // Each reading moves the clock on by one second, 1/86400 of a day, so the times of an exchange
    // differ without any waiting.
    const TScopedNowSource now([&] {
        const TDateTime shown = clock;
        clock = TDateTime(clock.Value() + 1.0 / 86400);
        return shown;
    });
    // Blanks around the key, mixed line ends, a comment line and no final line break: reading this
    // as an ini file and writing it again would change it.
    const QString request = "[x]\r\n a = b \r\n;keep";
    EXPECT_TRUE(query.SendRequest("12 - test", request));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0], "12:" + request);
    EXPECT_EQ(query.Answer(), "<answer/>");
    ASSERT_EQ(query.Statistics().size(), 7);
    EXPECT_EQ(query.Statistics()[3], "Длина запроса   " + QString::number(request.size()) + " байт.");

    // Without a number the request is refused before it reaches the controller: requests keeps its
    // one entry, and the error line replaces the earlier statistics.
    EXPECT_FALSE(query.SendRequest("abc", request));
    EXPECT_EQ(query.Statistics(), QStringList({"Ошибка - не праивльно введен номер функции = \"abc\""}));
    EXPECT_EQ(requests.size(), 1);

    fail = true;
    EXPECT_FALSE(query.SendRequest("1", request));
    EXPECT_EQ(errors, QStringList({"Не удалось получить ответ"}));
    ASSERT_EQ(query.Statistics().size(), 2);
    // The seconds are left out of the comparison, as they depend on how often the clock was read
    // before.
    EXPECT_TRUE(query.Statistics()[1].startsWith("Ошибка!         05.12.2026 07.08."));
    EXPECT_TRUE(query.Statistics()[1].endsWith(", ответ не получен!"));
    // The answer of the first exchange is gone, so it cannot be taken for that of the failed one.
    EXPECT_TRUE(query.Answer().isEmpty());
    EXPECT_FALSE(query.Busy());
}

TEST_F(FilePluginQueryTest, TheAnswerIsSavedInWindows1251WithCrLf)
{
    const QString path = home.Path() + "answer.txt";
    // A lone line feed becomes CR LF, an existing CR LF is not doubled, and no line break is added
    // at the end.
    TFilePluginQuery::SaveAnswer(path, "Ответ\nвторая\r\nтретья");
    QFile file(path);
    // Opened without QIODevice::Text, which could translate the line ends and hide a wrong one.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), Encode1251(QStringLiteral("Ответ\r\nвторая\r\nтретья")));
    // The folder does not exist; SaveAnswer does not create it but throws.
    EXPECT_THROW(TFilePluginQuery::SaveAnswer(home.Path() + "missing/folder/x.txt", "x"), EVX730Excetion);
}

} // namespace
