/*
 * Checks how TModbusReceiveBuffer gathers an answer that arrives in pieces. Start sets the
 * framing, transaction number and unit to look for; each Append then adds a packet, and bytes
 * before the frame start are dropped. IsComplete tells whether the wait can end, and
 * HoldsCheckedRtuFrame whether the held bytes form an RTU frame with a good CRC. Completeness is
 * no proof of validity: an answer can end the wait and still be refused later.
 */
#include "ModbusReceiveBuffer.h"

#include "HexBytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Row
{
    const char* Name;
    TModbusFraming Framing;
    // Appended one by one, so that a frame start can be split between two arrivals.
    std::vector<const char*> Packets;
    const char* Kept; // what the buffer holds at the end
    bool Complete;    // with an expected length of 9 (RTU)
};

TEST(ModbusReceiveBuffer, FindsTheFrameStartAndKnowsWhenTheAnswerIsComplete)
{
    // The TCP frame here is whole at 6 + 3 = 9 bytes. With the length field at 5 it would need 11,
    // and the 7 received keep the wait going.
    const Row rows[] = {
        {"tcp whole", TModbusFraming::Tcp, {"12 34 00 00 00 03 01 03 00"}, "12 34 00 00 00 03 01 03 00", true},
        {"tcp garbage before", TModbusFraming::Tcp, {"ff 00 12 34 00 00 00 03 01 03 00"},
         "12 34 00 00 00 03 01 03 00", true},
        {"tcp split identifier", TModbusFraming::Tcp, {"aa 12", "34 00 00 00 03", "01 03 00"},
         "12 34 00 00 00 03 01 03 00", true},
        {"tcp no identifier", TModbusFraming::Tcp, {"aa bb cc"}, "", false},
        // The shifted length field reads 0: the wait ends and the checks refuse it.
        {"tcp garbage after the start stays", TModbusFraming::Tcp, {"12 34", "ee 00 00 00 03 01 03"},
         "12 34 ee 00 00 00 03 01 03", true},
        {"tcp in pieces short of length", TModbusFraming::Tcp, {"12 34 00", "00 00 05 01"}, "12 34 00 00 00 05 01",
         false},
        {"rtu garbage before the unit", TModbusFraming::Rtu, {"00 ff 07 03 04", "00 01 00 02 aa bb"},
         "07 03 04 00 01 00 02 aa bb", true},
        {"rtu no unit", TModbusFraming::Rtu, {"01 02 03"}, "", false},
        {"rtu later garbage stays", TModbusFraming::Rtu, {"07", "ff 07 03"}, "07 ff 07 03", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        TModbusReceiveBuffer buffer;
        // In TCP the frame starts at the transaction number, bytes 12 34; in RTU it starts at the
        // unit, byte 07.
        buffer.Start(row.Framing, 0x1234, 7);
        for (const char* packet : row.Packets)
            buffer.Append(HexBytes(packet));
        EXPECT_EQ(HexText(buffer.Bytes()), HexText(HexBytes(row.Kept)));
        EXPECT_EQ(buffer.IsComplete(9), row.Complete);
    }
}

// Without an expected length an RTU answer is whole at the length its
// function and byte count give; a tunnel answer carries none, and only its
// CRC shows that it may be whole.
TEST(ModbusReceiveBuffer, RtuAnswerLengthComesFromItsFunction)
{
    struct RtuRow
    {
        const char* Name;
        const char* Bytes;
        bool Complete;
        bool CrcHolds;
    };
    // A read answer is 3 + byte count + 2 long, 7 bytes for a count of 2. An exception has the top
    // bit of the function set (45 becomes c5) and takes 5 bytes, a write echo 8. The tunnel
    // function 45 never reports completion here, even with a good CRC.
    const RtuRow rows[] = {
        {"read short of its byte count", "07 03 02 00 2a b1", false, false},
        {"read whole", "07 03 02 00 2a b1 9b", true, true},
        {"read without its byte count yet", "07 03", false, false},
        {"exception", "07 c5 0d 52 94", true, true},
        {"write echo short", "07 10 00 00 00 02 41", false, false},
        {"write echo whole", "07 10 00 00 00 02 41 ae", true, true},
        {"tunnel with its crc", "07 45 01 02 03 94 6d", false, true},
        {"tunnel cut before its crc", "07 45 01 02 03 94", false, false},
        {"tunnel with a bad crc", "07 45 01 02 03 94 6e", false, false},
    };
    for (const RtuRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TModbusReceiveBuffer buffer;
        buffer.Start(TModbusFraming::Rtu, 0, 7);
        buffer.Append(HexBytes(row.Bytes));
        // An expected length of 0 means that the caller does not know it.
        EXPECT_EQ(buffer.IsComplete(0), row.Complete);
        EXPECT_EQ(buffer.HoldsCheckedRtuFrame(), row.CrcHolds);
    }
    // The same bytes in TCP are no RTU frame.
    TModbusReceiveBuffer tcp;
    // The transaction number 0x0745 matches the first two bytes, so the buffer keeps them and the
    // refusal below comes from the framing, not from an empty buffer.
    tcp.Start(TModbusFraming::Tcp, 0x0745, 7);
    tcp.Append(HexBytes("07 45 01 02 03 94 6d"));
    EXPECT_FALSE(tcp.HoldsCheckedRtuFrame());
}

TEST(ModbusReceiveBuffer, DeadlineRestartsOnceTwoBytesAreInAndOverflowEmpties)
{
    TModbusReceiveBuffer buffer;
    buffer.Start(TModbusFraming::Tcp, 0x0001, 1);
    EXPECT_FALSE(buffer.Append(HexBytes("00")).RestartDeadline);
    EXPECT_TRUE(buffer.Append(HexBytes("01")).RestartDeadline);
    // Brings the buffer to 6 bytes, with ff ff in the length field.
    buffer.Append(HexBytes("00 00 ff ff"));
    const auto result = buffer.Append(QByteArray(TModbusReceiveBuffer::kCapacity, 'x'));
    // The reported overflow counts the 6 bytes already held as well as the new packet.
    EXPECT_EQ(result.Overflow, TModbusReceiveBuffer::kCapacity + 6);
    EXPECT_TRUE(buffer.Bytes().isEmpty());
}

} // namespace
