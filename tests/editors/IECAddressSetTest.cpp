/*
 * Checks a set that keeps one used mark per address, and the scoped object that temporarily
 * replaces the program's set.
 */
#include "IECAddressSet.h"

#include <gtest/gtest.h>

TEST(IECAddressSet, MarksEveryAddressOfTheRangeAndNothingOutside)
{
    TIECAddressSet set;
    // Includes both sides of multiples of 64, where packed bits would pass into another word, and
    // both ends of the range.
    const qint64 edges[] = {0, 1, 63, 64, 65, 4095, 4096, 12345678, TIECAddressSet::kMaxAddress};
    for (qint64 address : edges) {
        TIECAddressSet single;
        single.MarkUsed(address);
        EXPECT_TRUE(single.IsUsed(address)) << address;
        // Neighbours keep their own bits.
        EXPECT_FALSE(single.IsUsed(address - 1)) << address;
        EXPECT_FALSE(single.IsUsed(address + 1)) << address;
        set.MarkUsed(address);
    }
    set.MarkFree(64);
    EXPECT_FALSE(set.IsUsed(64));
    EXPECT_TRUE(set.IsUsed(63));
    EXPECT_TRUE(set.IsUsed(65));

    // Outside the range nothing is ever used and marking does not write
    // into a neighbour.
    for (qint64 address : {qint64(-1), TIECAddressSet::kAddressCount, qint64(1) << 40}) {
        // Cut to 32 bits, the last value would become 0, which is still marked, so the check would
        // fail.
        set.MarkUsed(address);
        EXPECT_FALSE(set.IsUsed(address)) << address;
    }
    set.Clear();
    for (qint64 address : edges)
        EXPECT_FALSE(set.IsUsed(address)) << address;
}

TEST(IECAddressSet, ScopedSetReplacesTheProgramSetAndGivesItBack)
{
    TIECAddressSet* program = &IECUsedAddresses();
    // Gives address 7 a known state, since the program's set outlives a single test.
    program->MarkFree(7);
    {
        TScopedIECAddressSet scoped;
        EXPECT_NE(&IECUsedAddresses(), program);
        IECUsedAddresses().MarkUsed(7);
        EXPECT_FALSE(program->IsUsed(7));
    }
    EXPECT_EQ(&IECUsedAddresses(), program);
    EXPECT_FALSE(IECUsedAddresses().IsUsed(7));
}
