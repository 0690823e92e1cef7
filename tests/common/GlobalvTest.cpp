/*
 * Checks the starting values of the program's global variables and that TScopedGlobal restores
 * them at the end of its scope.
 */
#include "FakeMainFormUI.h"
#include "GlobalGuard.h"
#include "Globalv.h"

#include <gtest/gtest.h>

TEST(Globalv, StartClearedAndGuardsPutTheOldValueBack)
{
    // These checks hold as long as no earlier test in the same process leaves a global changed,
    // which is why tests change them through guards.
    EXPECT_EQ(MainFormUI, nullptr);
    EXPECT_EQ(MainFormProtocol, nullptr);
    EXPECT_EQ(CurrentConfig, nullptr);
    EXPECT_FALSE(ExclusiveMode);
    EXPECT_FALSE(LocalConfigMode);
    EXPECT_TRUE(CurrentControllerName.isEmpty());
    EXPECT_EQ(SelectedState.Station.StationType, 1);
    EXPECT_EQ(SelectedState.Station.Identifier, -1);
    EXPECT_EQ(ModemWaitDepth, 0);

    // Declared outside the block so that it outlives the guard that makes MainFormUI point to it.
    FakeMainFormUI mainForm;
    {
        TScopedGlobal<IMainFormUI*> ui(MainFormUI, &mainForm);
        TScopedGlobal<bool> exclusive(ExclusiveMode, true);
        TScopedGlobal<QString> name(CurrentControllerName, QStringLiteral("КП-1"));
        TSelectedState fast;
        fast.AutoQueryFast = true;
        TScopedGlobal<TSelectedState> state(SelectedState, fast);
        EXPECT_EQ(MainFormUI, &mainForm);
        EXPECT_TRUE(ExclusiveMode);
        EXPECT_EQ(CurrentControllerName, "КП-1");
        EXPECT_TRUE(SelectedState.AutoQueryFast);
    }
    EXPECT_EQ(MainFormUI, nullptr);
    EXPECT_FALSE(ExclusiveMode);
    EXPECT_TRUE(CurrentControllerName.isEmpty());
    EXPECT_FALSE(SelectedState.AutoQueryFast);
}
