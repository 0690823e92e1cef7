/*
 * Tests how values from a settings file are laid over the built-in defaults in the global
 * ProgramSettings. A map stands in for the file: Apply hands its lookup to ApplyProgramSettings,
 * which writes to the global and returns the warnings. Since the result lives in a global, each
 * test puts default settings there before it calls Apply.
 */
#include "GlobalGuard.h"
#include "ProgramSettings.h"

#include <QMap>

#include <gtest/gtest.h>

namespace
{
// An absent key yields a null QString, while a key stored with an empty value yields an empty one
// that is not null. That difference is what separates "keep the default" from "set to empty".
QStringList Apply(const QMap<QString, QString>& file)
{
    return ApplyProgramSettings([&](const QString& key) { return file.value(key, QString()); });
}
} // namespace

TEST(ProgramSettings, AbsentKeysKeepTheDefaults)
{
    // Starts from freshly built defaults; values applied by another test would otherwise show up
    // here.
    TScopedGlobal<TProgramSettings> keep(ProgramSettings, TProgramSettings());
    EXPECT_TRUE(Apply({}).isEmpty());
    EXPECT_EQ(ProgramSettings.DefaultLogin, "root");
    EXPECT_EQ(ProgramSettings.DefaultPassword, "80637");
    EXPECT_EQ(ProgramSettings.PasswordDigestKey.toHex().toUpper(), "7F8212342B87282E4890F3F9C71F35DB");
    EXPECT_EQ(ProgramSettings.SnmpCommunity, "tamber");
    EXPECT_EQ(ProgramSettings.SnmpCommunityWrite, "gondrix");
    EXPECT_EQ(ProgramSettings.SprintRouterPassword, "VOVEV");
    EXPECT_EQ(ProgramSettings.MeterDefaultPassword, "471958");
    EXPECT_EQ(ProgramSettings.NewDevicePassword, "583920");
    EXPECT_TRUE(ProgramSettings.PlcModemAddressPrefix.isEmpty());
    EXPECT_TRUE(ProgramSettings.PppOperatorName.isEmpty());
    EXPECT_TRUE(ProgramSettings.TwoEthernetHardwareModels.isEmpty());
}

TEST(ProgramSettings, PresentKeysReplaceTheDefaults)
{
    TScopedGlobal<TProgramSettings> keep(ProgramSettings, TProgramSettings());
    EXPECT_TRUE(Apply({{"DefaultLogin", "admin"}, {"DefaultPassword", ""}, {"PppOperatorName", "op"},
                       {"NewDevicePassword", "1111"},
                       {"PasswordDigestKey", "00112233445566778899aabbccddeeff"}})
                    .isEmpty());
    EXPECT_EQ(ProgramSettings.DefaultLogin, "admin");
    EXPECT_EQ(ProgramSettings.DefaultPassword, "") << "an empty value present in the file is a value";
    EXPECT_EQ(ProgramSettings.PppOperatorName, "op");
    EXPECT_EQ(ProgramSettings.NewDevicePassword, "1111");
    EXPECT_EQ(ProgramSettings.PasswordDigestKey, QByteArray::fromHex("00112233445566778899aabbccddeeff"));

    // The list is split at commas, its items are trimmed and the blank one is dropped, so three
    // parts leave two models.
    EXPECT_TRUE(Apply({{"TwoEthernetHardwareModels", " 730-02, ,Q5T5 "}}).isEmpty());
    EXPECT_EQ(ProgramSettings.TwoEthernetHardwareModels, QStringList({"730-02", "Q5T5"}));
}

TEST(ProgramSettings, UnusableDigestKeyKeepsTheDefaultAndNeverShowsTheValue)
{
    // A key must be exactly 32 hexadecimal digits, that is 16 bytes. The bad ones are empty, too
    // short, two digits too long, and of the right length but ending in letters that are no
    // hexadecimal digits.
    for (const QString bad : {"", "123", "7F8212342B87282E4890F3F9C71F35DBFF", "7F3A9E51C84B26D07E95A3C1F64B8DZZ"}) {
        TScopedGlobal<TProgramSettings> keep(ProgramSettings, TProgramSettings());
        const QStringList warnings = Apply({{"PasswordDigestKey", bad}});
        ASSERT_EQ(warnings.size(), 1) << bad.toStdString();
        EXPECT_TRUE(warnings.first().contains("PasswordDigestKey"));
        // Every text contains the empty text, so this check would fail for the empty key.
        if (!bad.isEmpty()) {
            EXPECT_FALSE(warnings.first().contains(bad));
        }
        EXPECT_EQ(ProgramSettings.PasswordDigestKey, TProgramSettings().PasswordDigestKey);
    }
}
