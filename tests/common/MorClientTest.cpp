/*
 * Tests calls that go to a MorClient library loaded at run time: without the library or its
 * exports they answer kMorClientMissing, and a library installed after a failed load is picked up
 * by the next call.
 */
#include "MorClient.h"

#include "TempInstallFolder.h"

#include <QLibrary>

#include <gtest/gtest.h>

namespace {

class MorClient : public ::testing::Test
{
protected:
    // Runs before m_install is destroyed, so the library is unloaded while the install folder
    // object still exists.
    void TearDown() override { UnloadMorClient(); }

    TTempInstallFolder m_install;
};

} // namespace

TEST_F(MorClient, WithoutTheLibraryEveryCallAnswersMissing)
{
    EXPECT_EQ(MorClientDeleteAbonent(1, 2), kMorClientMissing);
    EXPECT_EQ(MorClientDeleteAllAbonents(), kMorClientMissing);
    EXPECT_EQ(MorClientCloseComPorts(), kMorClientMissing);
}

TEST_F(MorClient, ALibraryWithoutTheExportsAnswersMissing)
{
    ASSERT_TRUE(m_install.Install(OVX_DLL_ALPHA, "MorClient"));
    EXPECT_EQ(MorClientDeleteAbonent(1, 2), kMorClientMissing);
    EXPECT_EQ(MorClientDeleteAllAbonents(), kMorClientMissing);
    EXPECT_EQ(MorClientCloseComPorts(), kMorClientMissing);
}

TEST_F(MorClient, ALibraryPutInPlaceAfterAFailedLoadIsCalledWithTheArguments)
{
    EXPECT_EQ(MorClientDeleteAbonent(5, 6), kMorClientMissing);
    ASSERT_TRUE(m_install.Install(OVX_MORCLIENT_STUB, "MorClient"));
    EXPECT_EQ(MorClientDeleteAbonent(-7, 2147483647), 1);
    EXPECT_EQ(MorClientDeleteAllAbonents(), 11);
    EXPECT_EQ(MorClientCloseComPorts(), 21);
    EXPECT_EQ(MorClientCloseComPorts(), 22);

    // What the stub was given.
    QLibrary stub(DllFilePath("MorClient"));
    // Loading the same file again in one process yields the module already in memory, so
    // lastAbonent sees the arguments stored by the call above.
    ASSERT_TRUE(stub.load());
    const auto lastAbonent = reinterpret_cast<void (*)(int*, int*)>(stub.resolve("ovx_last_abonent"));
    ASSERT_NE(lastAbonent, nullptr);
    int first = 0;
    int second = 0;
    lastAbonent(&first, &second);
    EXPECT_EQ(first, -7);
    EXPECT_EQ(second, 2147483647);
    stub.unload();
}
