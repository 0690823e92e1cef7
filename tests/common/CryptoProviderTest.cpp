/*
 * Checks that in-place AES-ECB encryption takes keys of 16, 24 and 32 bytes, and that a refused
 * key leaves the data untouched.
 */
#include "CryptoProvider.h"

#include "QtTestPrinters.h"

#include <gtest/gtest.h>

TEST(CryptoProvider, RefusesOtherKeyLengthsAndLeavesDataAlone)
{
    for (int length : {0, 8, 15, 17, 31, 33, 64}) {
        QByteArray data("unchanged");
        EXPECT_FALSE(ProviderAesEcbEncrypt(QByteArray(length, 'k'), data)) << length;
        EXPECT_EQ(data, "unchanged");
    }
    for (int length : {16, 24, 32}) {
        QByteArray data("changed");
        EXPECT_TRUE(ProviderAesEcbEncrypt(QByteArray(length, 'k'), data)) << length;
        // The 7 input bytes are padded to one whole block of 16.
        EXPECT_EQ(data.size(), 16);
    }
}
