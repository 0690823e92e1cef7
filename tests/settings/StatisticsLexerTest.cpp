/*
 * Checks that the lexer gives a statistics line one style per character, drawn as a string of
 * marks under the text, so that a wrong style shows up at its column.
 */
#include "StatisticsLexer.h"

#include <gtest/gtest.h>

TEST(StatisticsLexer, UnitsAreGreyAndNumbersBlue)
{
    using S = TStatisticsLexer;
    const QString line = QStringLiteral("Скорость 2148 байт. / 2,000 сек. = 1074 байт/сек (1,049 Кбайт/сек.) мин x1");
    const QList<int> styles = S::LineStyles(line);
    ASSERT_EQ(styles.size(), line.size());
    QString marks;
    for (const int style : styles)
        marks += style == S::Number ? u'n' : style == S::Unit ? u'u' : u'.';
    // A word that begins with a letter is no number ("x1").
    EXPECT_EQ(marks, QStringLiteral(".........nnnn.uuuu....n.nnn.uuu....nnnn.uuuu.uuu..n.nnn.uuuuu.uuu...uuu..."));
}
