/*
 * Drives logging sources that write through real Writer objects into a temporary home, then reads
 * the log files back to see what got through. A source's own level filters its named methods such
 * as Info and Debug; a source left at the inherited level takes the threshold from its parent
 * chain. Accepted events go to the source's own writer and, while the source is additive, on to
 * its parent.
 */
#include "uSource.h"

#include "Cp1251.h"
#include "QtTestPrinters.h"
#include "TempHome.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

QStringList loggedLines(const Writer& writer)
{
    QFile f(writer.FullName());
    if (!f.open(QIODevice::ReadOnly))
        return {"<unreadable>"};
    QStringList lines = Decode1251(f.readAll()).split("\r\n");
    // Log lines end in CR LF, so the split leaves an empty last piece; an empty file splits into
    // that piece alone and yields no lines.
    lines.removeLast();
    return lines;
}

// The messages of the lines, without tag, time and source name.
QStringList messages(const Writer& writer)
{
    QStringList out;
    for (const QString& line : loggedLines(writer))
        out.append(line.section("] ", -1));
    return out;
}

void logAllFour(Source& s)
{
    s.Fatal("fatal");
    s.Error("error");
    s.Info("info");
    s.Debug("debug");
}

// Members are built in the order declared: the home must come first, because a Writer creates its
// file while it is constructed, and the formatter must exist before it is handed to the writers.
struct Fixture
{
    TTempHome home;
    Formatter formatter;
    Writer childWriter {"child.log", formatter};
    Writer parentWriter {"parent.log", formatter};
};

} // namespace

TEST(uSource, ThresholdsAlongTheParentChain)
{
    // Levels run from 0 for fatal to 8 for trace, and 9 defers to the parent. So 9 under 3 lets
    // fatal and error through, 9 without a parent filters nothing, and a child's own 7 logs debug
    // even under a parent at 0.
    const struct
    {
        quint8 child;
        int parent; // -1: no parent
        QStringList logged;
    } cases[] = {
        {6, -1, {"fatal", "error", "info"}},
        {9, 3, {"fatal", "error"}},
        {9, -1, {"fatal", "error", "info", "debug"}},
        {9, 9, {"fatal", "error", "info", "debug"}},
        {0, 8, {"fatal"}},
        {7, 0, {"fatal", "error", "info", "debug"}},
    };
    for (const auto& c : cases) {
        Fixture f;
        Source parent("Parent", nullptr);
        Source child("Child", &f.childWriter);
        child.SetLevel(c.child);
        if (c.parent >= 0) {
            parent.SetLevel(quint8(c.parent));
            child.SetParent(&parent);
        }
        logAllFour(child);
        EXPECT_EQ(messages(f.childWriter), c.logged) << int(c.child) << " under " << c.parent;
    }
}

TEST(uSource, EffectiveLevel)
{
    Source root("Root", nullptr);
    Source middle("Middle", nullptr);
    Source leaf("Leaf", nullptr);
    EXPECT_EQ(leaf.GetEffectiveLevel(), LogLevelInherited);
    EXPECT_EQ(leaf.SetParent(&middle), nullptr);
    EXPECT_EQ(middle.SetParent(&root), nullptr);
    root.SetLevel(LogLevelWarning);
    EXPECT_EQ(leaf.GetEffectiveLevel(), LogLevelWarning);
    EXPECT_TRUE(leaf.IsEnabledFor(LogLevelWarning));
    EXPECT_FALSE(leaf.IsEnabledFor(LogLevelNotice));
    middle.SetLevel(LogLevelTrace);
    EXPECT_EQ(leaf.GetEffectiveLevel(), LogLevelTrace);
    // SetParent returns the parent it replaces, here the middle source, and the effective level
    // follows the new chain at once.
    EXPECT_EQ(leaf.SetParent(&root), &middle);
    EXPECT_EQ(leaf.GetParent(), &root);
    EXPECT_EQ(leaf.GetEffectiveLevel(), LogLevelWarning);
}

TEST(uSource, AdditiveEventsReachTheParentsWriterWithTheChildsName)
{
    Fixture f;
    Source parent("Parent", &f.parentWriter);
    Source child("Child", &f.childWriter);
    child.SetParent(&parent);
    child.Info("hello");
    const QStringList inChild = loggedLines(f.childWriter);
    ASSERT_EQ(inChild.size(), 1);
    EXPECT_EQ(loggedLines(f.parentWriter), inChild);
    EXPECT_TRUE(QRegularExpression(R"(^ \[INFO\]   \[\d\d:\d\d:\d\d:\d\d\d Child\] hello$)").match(inChild[0]).hasMatch())
        << inChild[0].toStdString();

    child.SetAdditive(false);
    child.Info("only mine");
    EXPECT_EQ(messages(f.childWriter), QStringList({"hello", "only mine"}));
    EXPECT_EQ(messages(f.parentWriter), QStringList({"hello"}));

    // Additivity is looked at on each source on the way up: a source without
    // a writer still passes the event on.
    Source grandChild("Grand", nullptr);
    grandChild.SetParent(&child);
    child.SetAdditive(true);
    // Log skips the threshold, so a trace event climbs from the source without a writer through
    // the child to the parent.
    grandChild.Log(LogLevelTrace, "from below");
    EXPECT_EQ(messages(f.parentWriter), QStringList({"hello", "from below"}));
    EXPECT_TRUE(loggedLines(f.parentWriter).last().contains("Grand] "));
}

TEST(uSource, LogIgnoresTheThreshold)
{
    Fixture f;
    Source s("S", &f.childWriter);
    s.SetLevel(LogLevelFatal);
    s.Debug("filtered");
    s.Log(LogLevelDebug, "direct");
    EXPECT_EQ(messages(f.childWriter), QStringList({"direct"}));
}
