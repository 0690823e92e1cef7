#include "GlobalGuard.h"
#include "Globalv.h"

#include <gtest/gtest.h>

namespace {

// Stands for the main window in this test only; nothing is called on it.
class TNoMainForm final : public IMainFormUI
{
public:
    void ShowStatus(const QString&) override {}
    void AddLogLine(const QString&) override {}
    void EnableUI(bool) override {}
    void RequestAbort(bool) override {}
    bool CheckAbort() override { return false; }
    TProtocolSettings GetProtocolSettings() const override { return {}; }
    bool LoginPrompt(bool) override { return false; }
    bool SendRaw(const TChannelPacket&) override { return false; }
    void SetLinkActivityHandler(TLinkActivityHandler) override {}
};

} // namespace

TEST(Globalv, StartClearedAndGuardsPutTheOldValueBack)
{
    EXPECT_EQ(MainFormUI, nullptr);
    EXPECT_EQ(MainFormProtocol, nullptr);
    EXPECT_EQ(CurrentConfig, nullptr);
    EXPECT_FALSE(ExclusiveMode);
    EXPECT_FALSE(LocalConfigMode);
    EXPECT_TRUE(CurrentControllerName.isEmpty());
    EXPECT_EQ(SelectedState.Station.StationType, 1);
    EXPECT_EQ(SelectedState.Station.Identifier, -1);

    TNoMainForm mainForm;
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
