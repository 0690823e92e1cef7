/*
 * Exercises the cache that loads plugin libraries by name: which names resolve to a file, when a
 * load is remembered and how everything is unloaded. Each test works in its own temporary
 * installation folder, into which small test libraries are put under chosen names. The libraries
 * report their unloading through a hook, which writes to a list shared by the tests, so the order
 * of unloading can be compared.
 */
#include "DLLUtils.h"

#include "TempInstallFolder.h"

#include <QDir>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Lives outside the fixture because the hook is a plain function pointer without a context
// argument.
QStringList unloaded;

void recordUnload(const char* name)
{
    unloaded.append(QString::fromUtf8(name));
}

using TSetHook = void (*)(void (*)(const char*));
using TDllName = const char* (*)();

class DLLUtils : public ::testing::Test
{
protected:
    void SetUp() override { unloaded.clear(); }
    // Runs before m_install is destroyed, so the libraries are released while their folder still
    // exists, and the next test does not inherit cached handles.
    void TearDown() override { FreeAllDlls(); }

    // Loads the name through the cache and has its library report unloading.
    static void LoadReporting(const QString& name)
    {
        const auto setHook = reinterpret_cast<TSetHook>(GetDllProcAddress(name, "ovx_set_unload_hook"));
        ASSERT_NE(setHook, nullptr) << name.toStdString();
        setHook(&recordUnload);
    }

    TTempInstallFolder m_install;
};

} // namespace

TEST_F(DLLUtils, OnlyBareNamesInTheInstallationFolderAndAbsolutePathsAreLoadable)
{
    const QString folder = m_install.Path();
    struct TCase
    {
        QString Name;
        QString File;
    };
    // A bare name gets the folder, "lib" and ".so" around it, and an absolute path is only
    // normalised. Relative paths with a folder part, an empty name and a name with an embedded
    // null character give no path at all.
    const TCase cases[] = {
        {"MorClient", folder + "libMorClient.so"},
        {"/opt/plugins/libdev.so", "/opt/plugins/libdev.so"},
        {"/opt/plugins/../x/./libdev.so", "/opt/x/libdev.so"},
        {"Device/libdev.so", ""},
        {"./MorClient", ""},
        {"..\\MorClient", ""},
        {"", ""},
        {QString("Mor") + QChar(0) + "Client", ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(DllFilePath(c.Name), c.File) << c.Name.toStdString();
}

TEST_F(DLLUtils, AMissingLibraryIsNotRememberedAndLoadsOnceInPlace)
{
    EXPECT_EQ(GetDllProcAddress("Alpha", "ovx_dll_name"), nullptr);
    EXPECT_EQ(LoadDllOnce("Alpha"), nullptr);
    // The same name failed twice just above, so this load works only if failures are not cached.
    ASSERT_TRUE(m_install.Install(OVX_DLL_ALPHA, "Alpha"));
    const auto name = reinterpret_cast<TDllName>(GetDllProcAddress("Alpha", "ovx_dll_name"));
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name(), "alpha");
    EXPECT_EQ(GetDllProcAddress("Alpha", "NoSuchExport"), nullptr);
}

TEST_F(DLLUtils, TheCacheKeysOnTheExactName)
{
    ASSERT_TRUE(m_install.Install(OVX_DLL_ALPHA, "Alpha"));
    ASSERT_TRUE(m_install.Install(OVX_DLL_ALPHA, "alpha"));
    const TDllHandle first = LoadDllOnce("Alpha");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(LoadDllOnce("Alpha"), first);
    const TDllHandle otherCase = LoadDllOnce("alpha");
    ASSERT_NE(otherCase, nullptr);
    EXPECT_NE(otherCase, first);
    // This path leads to the very file that "Alpha" stands for, yet it is a separate key with a
    // handle of its own.
    const TDllHandle absolute = LoadDllOnce(m_install.Path() + "libAlpha.so");
    ASSERT_NE(absolute, nullptr);
    EXPECT_NE(absolute, first);
}

TEST_F(DLLUtils, ALibraryInTheWorkingFolderIsNotLoaded)
{
    ASSERT_TRUE(m_install.Install(OVX_DLL_ALPHA, "Alpha"));
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_install.Path()));
    {
        // While this second folder is the installation folder, the library can be found only
        // through the working folder, which must not be searched.
        TTempInstallFolder elsewhere;
        EXPECT_EQ(LoadDllOnce("Alpha"), nullptr);
        EXPECT_EQ(LoadDllOnce("./libAlpha.so"), nullptr);
        EXPECT_EQ(LoadDllOnce("libAlpha.so"), nullptr);
    }
    // The working folder belongs to the whole process, so later tests would see the change.
    QDir::setCurrent(saved);
}

TEST_F(DLLUtils, FreeAllDllsUnloadsInLoadOrderAndEmptiesTheCache)
{
    ASSERT_TRUE(m_install.Install(OVX_DLL_BETA, "Beta"));
    ASSERT_TRUE(m_install.Install(OVX_DLL_ALPHA, "Alpha"));
    // Beta goes first so that load order differs from alphabetical order.
    LoadReporting("Beta");
    LoadReporting("Alpha");
    FreeAllDlls();
    EXPECT_EQ(unloaded, (QStringList{"beta", "alpha"}));

    // Loaded again after the cache was emptied.
    unloaded.clear();
    LoadReporting("Alpha");
    FreeAllDlls();
    EXPECT_EQ(unloaded, QStringList{"alpha"});
}
