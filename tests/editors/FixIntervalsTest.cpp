/*
 * Covers a list of signal-recording intervals: loading from INI text, checking, editing and
 * saving. Loading takes the numbered interval sections out of the text and keeps the other
 * sections, which saving writes back ahead of the intervals. Refresh gives the display texts of a
 * row together with its first error; invalid rows stay in the list and are saved. Each interval
 * holds its signals as an ordered set in which "/" and "\" name the same signal.
 */
#include "FixIntervals.h"
#include "QtTestPrinters.h"
#include "WQTagInfoList.h"

#include <gtest/gtest.h>

namespace {

// Builds a section exactly as SaveIntervals writes it, so the result serves both as input and as
// the expected output.
QString interval(int n, int kind, int period, int offset, const QStringList& tags = {})
{
    QString text = QStringLiteral("[%1]\r\nastro=%2\r\nperiod=%3\r\noffset=%4\r\n\r\n").arg(n).arg(kind).arg(period).arg(offset);
    // An interval without signals has no tag section at all; otherwise the signals are numbered
    // from 1.
    if (!tags.isEmpty()) {
        text += QStringLiteral("[%1/tag]\r\n").arg(n);
        for (int k = 0; k < tags.size(); ++k)
            text += QStringLiteral("%1=%2\r\n").arg(k + 1).arg(tags.at(k));
        text += QStringLiteral("\r\n");
    }
    return text;
}

} // namespace

TEST(FixIntervals, DurationsAndKindNames)
{
    const struct
    {
        // Units that come to zero are left out: 5400 is 1 h 30 min with no seconds, and 90061 =
        // 86400 + 3600 + 60 + 1 shows all four units. Zero itself still prints as seconds.
        int seconds;
        const char* text;
    } cases[] = {{0, "0сек."},        {59, "59сек."},    {60, "1мин."},          {5400, "1ч.30мин."},
                 {86400, "1дн."},     {90061, "1дн.1ч.1мин.1сек."}, {-5, "-5сек."}};
    for (const auto& c : cases)
        EXPECT_EQ(TFixIntervals::Duration(c.seconds), c.text) << c.seconds;
    EXPECT_EQ(TFixIntervals::KindName(0), "Отключено");
    EXPECT_EQ(TFixIntervals::KindName(5), "Год");
    // A kind outside the known names is shown by its number and does not fail.
    EXPECT_EQ(TFixIntervals::KindName(7), "Тип*7");
    EXPECT_EQ(TFixIntervals::KindName(-1), "Тип*-1");
}

TEST(FixIntervals, LoadTakesTheIntervalsOutAndSaveWritesThemAfterTheRest)
{
    TFixIntervals fix;
    fix.LoadIntervals("");
    EXPECT_EQ(fix.Count(), 0);
    EXPECT_EQ(fix.SaveIntervals(), "[#]\r\nEditorVersion=1\r\n\r\n");

    // Three edges in one text: interval 1 has no period, its signal 3 is empty and ends the list
    // before signal 4, and section 3 is missing, so section 4 is not taken as an interval.
    fix.LoadIntervals("[options]\r\n  mode = 2 \r\n\r\n[1]\r\nastro=3\r\noffset=60\r\n\r\n"
                      "[1/tag]\r\n1=dev$1\\b\\AI\r\n2=dev$1\\A\\AI\r\n3=\r\n4=dev$1\\z\\AI\r\n\r\n"
                      "[2]\r\nastro=1\r\nperiod=60\r\n\r\n[4]\r\nastro=5\r\nperiod=1\r\nold=1\r\n\r\n");
    ASSERT_EQ(fix.Count(), 2);
    EXPECT_EQ(fix.Item(0).Period, 3600) << "a missing period";
    EXPECT_EQ(fix.Item(0).Signals(), QStringList({"dev$1\\A\\AI", "dev$1\\b\\AI"})) << "sorted, up to the empty one";
    const TFixRowTexts texts = fix.Refresh(0);
    EXPECT_EQ(texts.Interval, "День (+1мин.)");
    EXPECT_EQ(texts.Period, "1ч.");
    EXPECT_EQ(texts.Signals, "2");
    EXPECT_EQ(texts.Error, "");

    fix.Item(1).Tick("dev$1\\c\\AI", true);
    // Section 4 stays where it was; a third interval replaces it whole.
    ASSERT_TRUE(fix.Add());
    fix.Item(2).Kind = 4;
    // The fourth interval keeps the defaults of a new one: kind 2, period 600, offset 0. It takes
    // over number 4, so the old section goes together with its "old" key.
    fix.Add();
    EXPECT_EQ(fix.SaveIntervals(),
              "[options]\r\nmode=2\r\n\r\n[#]\r\nEditorVersion=1\r\n\r\n"
              + interval(1, 3, 3600, 60, {"dev$1\\A\\AI", "dev$1\\b\\AI"}) + interval(2, 1, 60, 0, {"dev$1\\c\\AI"})
              + interval(3, 4, 600, 0) + interval(4, 2, 600, 0));

    // Data from a higher editor version is flagged and its intervals are not loaded, although
    // section 1 itself is well formed.
    fix.LoadIntervals("[#]\r\nEditorVersion=2\r\n[1]\r\nastro=1\r\n");
    EXPECT_TRUE(fix.IsNewer());
    EXPECT_EQ(fix.Count(), 0);
}

TEST(FixIntervals, ErrorsFollowTheirRulesInOrder)
{
    TFixIntervals fix;
    QString text;
    // Interval 2 gets the unknown kind 9 and interval 3 the period 0; the rest are valid in
    // themselves, so an error on the eleventh or twelfth comes from its position.
    for (int n = 1; n <= 12; ++n)
        text += interval(n, n == 2 ? 9 : 2, n == 3 ? 0 : 60, 0);
    fix.LoadIntervals(text);
    ASSERT_EQ(fix.Count(), 12);
    EXPECT_FALSE(fix.Add()) << "the list is full";
    const QString notProcessed = "Выбранный интервал не будет обрабатываться и фиксировать сигналы!";
    EXPECT_EQ(fix.Refresh(0).Error, "");
    EXPECT_EQ(fix.Refresh(1).Error, "Не правильный интервал \"Тип*9\"! " + notProcessed);
    EXPECT_EQ(fix.Refresh(2).Error, "Период должен быть не меньше, чем 1 секунда! " + notProcessed);
    EXPECT_EQ(fix.Refresh(2).Period, "0сек.");
    EXPECT_EQ(fix.Refresh(10).Error, "Слишком много интервалов! " + notProcessed);
    EXPECT_EQ(fix.Refresh(11).Signals, "0, ошибка!");
    EXPECT_EQ(fix.SaveIntervals().count("astro="), 12) << "invalid intervals are kept";

    fix.Delete(0);
    // This row had the "too many" error as number eleven. It is read without a Refresh in between,
    // so a text left over from the old position would show.
    EXPECT_EQ(fix.Item(9).ErrorText, "") << "the eleventh moved to tenth place";

    QStringList many;
    for (int k = 0; k < TFixIntervals::kMaxSignals; ++k)
        many << QStringLiteral("dev$1\\s%1\\AI").arg(k);
    // After the deletion row 0 is the former second interval with kind 9, so the kind must be
    // mended before the signal count can be tested alone.
    fix.Item(0).Kind = 2;
    fix.Item(0).SetSignals(many);
    EXPECT_EQ(fix.Refresh(0).Error, "");
    // Exactly kMaxSignals raised no error; this one more does. The period set to 0 next is a
    // second error, which the signal error must hide.
    fix.Item(0).Tick("dev$2\\x\\AI", true);
    fix.Item(0).Period = 0;
    EXPECT_EQ(fix.Refresh(0).Error, "Выбрано слишком много сигналов! Не все сигналы будут фиксироваться!")
        << "before the period";
}

TEST(FixIntervals, InspectorEditsTicksAndTheShownSignals)
{
    TFixIntervals fix;
    fix.LoadIntervals(interval(1, 2, 60, 0, {"dev$1/i$1/DI", "dev$1\\i$9\\AI"}));
    // Text that is no number falls back to the defaults, 3600 for the period and 0 for the offset;
    // the former period of 60 is not kept.
    fix.ApplyEdits(0, "Месяц", "abc", "x");
    EXPECT_EQ(fix.Item(0).Kind, 4);
    EXPECT_EQ(fix.Item(0).Period, 3600);
    EXPECT_EQ(fix.Item(0).Offset, 0);
    fix.ApplyEdits(0, "Неделя", " 30 ", "5");
    EXPECT_EQ(fix.Item(0).Kind, 4) << "an unknown name keeps the kind";
    EXPECT_EQ(fix.Item(0).Period, 30);
    EXPECT_EQ(fix.Item(0).Offset, 5);

    TWQTagInfoList list;
    for (const char* name : {"dev$1\\i$1\\DI", "dev$1\\i$2\\DI"}) {
        auto* record = new TWQTagInfo;
        record->FullName = QString::fromUtf8(name);
        // Both records start checked, so ShowSignals has to clear the one the interval does not
        // hold as well as check the other.
        record->CheckState = kTagChecked;
        list.Add(record);
    }
    fix.ShowSignals(0, list, nullptr);
    ASSERT_EQ(list.Count(), 3) << "the unknown signal joins the list";
    EXPECT_EQ(list.FindByName("dev$1\\i$1\\DI")->CheckState, kTagChecked) << "stored with /";
    EXPECT_EQ(list.FindByName("dev$1\\i$2\\DI")->CheckState, kTagUnchecked);
    EXPECT_EQ(list.FindByName("dev$1\\i$9\\AI")->CheckState, kTagChecked);

    // The stored form stays until the signal is unticked and ticked again.
    TFixElement& element = fix.Item(0);
    element.Tick("dev$1\\i$1\\DI", true);
    EXPECT_EQ(element.Signals(), QStringList({"dev$1/i$1/DI", "dev$1\\i$9\\AI"}));
    element.Tick("dev$1\\i$1\\DI", false);
    element.Tick("dev$1\\i$1\\DI", true);
    element.Tick("dev$1\\i$2\\DI", false);
    // The signal ticked again joins at the end in its new spelling, and unticking "i$2", which was
    // not held, changed nothing.
    EXPECT_EQ(element.Signals(), QStringList({"dev$1\\i$9\\AI", "dev$1\\i$1\\DI"}));
    EXPECT_TRUE(element.Holds("dev$1/i$9/AI"));
}

TEST(FixIntervals, TicksStayASetWhileItGrowsAndShrinks)
{
    // Enough signals for the set to grow several times, each ticked twice
    // (once written with "/"), every third unticked again.
    TFixElement element;
    QStringList expected;
    for (int n = 0; n < 300; ++n) {
        const QString name = QStringLiteral("dev$%1\\i$%2\\AI").arg(n % 7).arg(n);
        element.Tick(name, true);
        // The second tick uses the other separator and must find the signal already held, so
        // neither the count nor the stored spelling changes.
        element.Tick(QString(name).replace(u'\\', u'/'), true);
        expected << name;
    }
    EXPECT_EQ(element.Signals(), expected) << "a signal joins once, as first written";
    for (int n = 0; n < 300; n += 3) {
        element.Tick(QStringLiteral("dev$%1/i$%2/AI").arg(n % 7).arg(n), false);
        // The untick above is written with "/", while the expected list holds the "\" form that
        // was ticked first. Removal must keep the order of the signals that stay.
        expected.removeOne(QStringLiteral("dev$%1\\i$%2\\AI").arg(n % 7).arg(n));
    }
    EXPECT_EQ(element.Signals(), expected);
    for (int n = 0; n < 300; ++n)
        EXPECT_EQ(element.Holds(QStringLiteral("dev$%1\\i$%2\\AI").arg(n % 7).arg(n)), n % 3 != 0) << n;
    EXPECT_FALSE(element.Holds(QStringLiteral("dev$0\\i$300\\AI")));
    element.Tick(QStringLiteral("dev$0\\i$0\\AI"), true);
    // A signal that was removed and ticked again goes to the end, not back to its first place.
    EXPECT_EQ(element.Signals().back(), "dev$0\\i$0\\AI");

    // SetSignals sorts what it is given but keeps both spellings of one signal, which Tick would
    // not add twice.
    element.SetSignals({"b", "A", "a/x", "a\\x"});
    EXPECT_EQ(element.Signals(), QStringList({"A", "a/x", "a\\x", "b"}));
    EXPECT_TRUE(element.Holds("a/x"));
    element.Tick("a\\x", false);
    EXPECT_EQ(element.Signals(), QStringList({"A", "b"})) << "both writings of the signal leave";
    EXPECT_FALSE(element.Holds("a/x"));
    EXPECT_TRUE(element.Holds("b"));
}

// A signal name is taken as a saved interval reads it back: a no-break space
// the INI file leaves at its end goes, and a name of that alone ends the list
// as an empty one does, so saving again gives the same text.
TEST(FixIntervals, SignalNamesReadAsTheyReadBackOnceSaved)
{
    // In the second case the name consists of nothing but trimmed characters, so it ends the list
    // and the signal numbered 3 is not read.
    const struct
    {
        const char* Name;
        QString Tags;
        QStringList Signals;
    } cases[] = {
        {"no-break space before control characters", u"1=dev$1\\a\\AI\u00A0\u0001\r\n2=dev$1\\b\\AI\r\n"_qs,
         {"dev$1\\a\\AI", "dev$1\\b\\AI"}},
        {"no-break space alone", u"1=dev$1\\a\\AI\r\n2=\u00A0\u0001\r\n3=dev$1\\b\\AI\r\n"_qs, {"dev$1\\a\\AI"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFixIntervals fix;
        fix.LoadIntervals("[1]\r\nastro=1\r\nperiod=60\r\n[1/tag]\r\n" + c.Tags);
        ASSERT_EQ(fix.Count(), 1);
        EXPECT_EQ(fix.Item(0).Signals(), c.Signals);
        const QString saved = fix.SaveIntervals();
        fix.LoadIntervals(saved);
        EXPECT_EQ(fix.SaveIntervals(), saved);
    }
}
