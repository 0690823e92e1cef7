/*
 * Checks how single datagrams are encoded, decoded and refused. EncodeQvDatagram writes a 12-byte
 * header, then the data, and seals both with a CRC-16; DecodeQvDatagram undoes this or names the
 * reason for refusing. The two-byte version 0 acknowledgement stands outside this layout and has
 * its own check.
 */
#include "QvSlaveDatagram.h"

#include <gtest/gtest.h>

TEST(QvSlaveDatagram, NextDatagramLayout)
{
    // The master's NEXT request: flags 0x09, byte 11 = 0x10, no data.
    const TQvBytes next = EncodeQvDatagram(0x0102, 600, QvFlagQuery | QvFlagNext, 2, {});
    // Session is at offset 0, sequence at 2, data size at 6, CRC at 8, flags at 10 and version at
    // 11. Sequence 600 is 0x0258, so its bytes start 58 02. Version 2 is shifted left by three
    // bits, which gives 0x10.
    ASSERT_EQ(next.size(), 12u);
    EXPECT_EQ(TQvBytes(next.begin(), next.begin() + 8), (TQvBytes {0x02, 0x01, 0x58, 0x02, 0, 0, 0, 0}));
    EXPECT_EQ(next[10], 0x09);
    EXPECT_EQ(next[11], 0x10);
    // The CRC covers the whole datagram with its own two bytes taken as zero.
    TQvBytes zeroed = next;
    zeroed[8] = zeroed[9] = 0;
    EXPECT_EQ(QvGetU16(next.data() + 8), QvCrc16Arc(zeroed));
}

TEST(QvSlaveDatagram, DecodeRoundTrip)
{
    const TQvBytes data {1, 2, 3, 4, 5};
    const TQvBytes bytes = EncodeQvDatagram(7, 123456, QvFlagStart | QvFlagEnd, 0, data);
    TQvDatagram datagram;
    ASSERT_EQ(DecodeQvDatagram(bytes, datagram), TQvRejection::None);
    EXPECT_EQ(datagram.session, 7);
    EXPECT_EQ(datagram.sequence, 123456u);
    EXPECT_EQ(datagram.flags, QvFlagStart | QvFlagEnd);
    EXPECT_EQ(datagram.version, 0);
    EXPECT_EQ(TQvBytes(datagram.data.begin(), datagram.data.end()), data);

    // Bits 0-2 and 7 of byte 11 are ignored on receipt.
    TQvBytes noisy = EncodeQvDatagram(7, 0, QvFlagQuery, 2, {});
    // Byte 11 goes from 0x10 to 0x97; bits 3 to 6 still read 2.
    noisy[11] |= 0x87;
    // The CRC covers byte 11 as well, so without a new seal the answer would be BadCrc.
    SealQvDatagram(noisy);
    ASSERT_EQ(DecodeQvDatagram(noisy, datagram), TQvRejection::None);
    EXPECT_EQ(datagram.version, 2);
    EXPECT_TRUE(datagram.data.empty());
}

TEST(QvSlaveDatagram, RejectsDamagedDatagrams)
{
    const TQvBytes good = EncodeQvDatagram(1, 0, QvFlagQuery | QvFlagStart, 2, TQvBytes {9, 9, 9});
    struct Case
    {
        const char* name;
        TQvBytes bytes;
        TQvRejection expected;
    };
    TQvBytes badSize = good;
    // The header now claims 4 data bytes where 3 follow. The CRC is stale too, so SizeMismatch
    // shows that the size is checked first.
    badSize[6] = 4;
    TQvBytes badCrc = good;
    // Byte 12 is the first data byte; the sizes still agree, which leaves the CRC to catch it.
    badCrc[12] ^= 1;
    TQvBytes longer = good;
    longer.push_back(0);
    const Case cases[] = {
        {"empty", {}, TQvRejection::TooShort},
        {"00 01", {0, 1}, TQvRejection::TooShort},
        {"header cut", TQvBytes(good.begin(), good.begin() + 11), TQvRejection::TooShort},
        {"size field", badSize, TQvRejection::SizeMismatch},
        {"extra byte", longer, TQvRejection::SizeMismatch},
        {"data bit", badCrc, TQvRejection::BadCrc},
    };
    for (const Case& c : cases) {
        TQvDatagram datagram;
        EXPECT_EQ(DecodeQvDatagram(c.bytes, datagram), c.expected) << c.name;
    }
}

TEST(QvSlaveDatagram, AckV0IsExactlyTwoZeroBytes)
{
    // Two bytes are too short for DecodeQvDatagram, so this form is recognised by its exact length
    // and content.
    EXPECT_TRUE(IsQvAckV0(QvAckV0()));
    EXPECT_FALSE(IsQvAckV0(TQvBytes {0, 1}));
    EXPECT_FALSE(IsQvAckV0(TQvBytes {0, 0, 0}));
    EXPECT_FALSE(IsQvAckV0(TQvBytes {0}));
}
