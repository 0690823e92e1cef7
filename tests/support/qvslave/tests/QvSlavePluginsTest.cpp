/*
 * Checks how scripted plugin answers are played: SetScript stores a list of stages under a number,
 * a Query with 3 starts that list from the top and keeps its request, and a Query with 1 hands out
 * the next stage until none is left.
 */
#include "QvSlavePlugins.h"

#include <gtest/gtest.h>

#include <cerrno>

TEST(QvSlavePlugins, PlaysScriptInOrderAndRestartsOnFirstQuery)
{
    TQvSlavePlugins plugins;
    plugins.SetScript(5, {{1, {'a'}, 0, "wait"}, {0, {'b', 'c'}, 0, ""}});
    TQvPluginStage answer;
    ASSERT_EQ(plugins.Query(5, 3, {'r', 'q'}, answer), 0);
    EXPECT_EQ(answer.stage, 1u);
    EXPECT_EQ(answer.data, TQvBytes {'a'});
    EXPECT_EQ(answer.message, "wait");
    ASSERT_EQ(plugins.Query(5, 1, {}, answer), 0);
    EXPECT_EQ(answer.stage, 0u);
    EXPECT_EQ(answer.data, (TQvBytes {'b', 'c'}));
    EXPECT_EQ(plugins.Query(5, 1, {}, answer), EINVAL); // the script has run out
    // The follow-ups carried empty requests, yet the request kept is still that of the first
    // query.
    EXPECT_EQ(plugins.LastRequest(5), (TQvBytes {'r', 'q'}));

    ASSERT_EQ(plugins.Query(5, 3, {'n'}, answer), 0);
    EXPECT_EQ(answer.stage, 1u);
    EXPECT_EQ(plugins.LastRequest(5), TQvBytes {'n'});
}

TEST(QvSlavePlugins, RefusesWhatNoScriptCovers)
{
    TQvSlavePlugins plugins;
    plugins.SetScript(2, {{7, {}, 0, ""}});
    plugins.SetScript(3, {});
    TQvPluginStage answer;
    EXPECT_EQ(plugins.Query(9, 3, {}, answer), ENOSYS);
    EXPECT_EQ(plugins.Query(2, 1, {}, answer), EINVAL); // follow-up before a first query
    EXPECT_EQ(plugins.Query(2, 0, {}, answer), EINVAL);
    EXPECT_EQ(plugins.Query(2, 2, {}, answer), EINVAL);
    // A script that is set but empty gives EINVAL; ENOSYS is the answer for a number without a
    // script.
    EXPECT_EQ(plugins.Query(3, 3, {}, answer), EINVAL);
    EXPECT_EQ(plugins.LastRequest(9), std::nullopt);
    ASSERT_EQ(plugins.Query(2, 3, {}, answer), 0);
    EXPECT_EQ(answer.stage, 7u); // an unknown stage is passed on as scripted
}
