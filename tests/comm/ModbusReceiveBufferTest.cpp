#include "ModbusReceiveBuffer.h"

#include "HexBytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Row
{
    const char* Name;
    TModbusFraming Framing;
    std::vector<const char*> Packets;
    const char* Kept; // what the buffer holds at the end
    bool Complete;    // with an expected length of 9 (RTU)
};

TEST(ModbusReceiveBuffer, FindsTheFrameStartAndKnowsWhenTheAnswerIsComplete)
{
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
        buffer.Start(row.Framing, 0x1234, 7);
        for (const char* packet : row.Packets)
            buffer.Append(HexBytes(packet));
        EXPECT_EQ(HexText(buffer.Bytes()), HexText(HexBytes(row.Kept)));
        EXPECT_EQ(buffer.IsComplete(9), row.Complete);
    }
}

TEST(ModbusReceiveBuffer, RtuWithoutExpectedLengthNeverCompletes)
{
    TModbusReceiveBuffer buffer;
    buffer.Start(TModbusFraming::Rtu, 0, 1);
    buffer.Append(QByteArray(1000, '\x01'));
    EXPECT_FALSE(buffer.IsComplete(0));
}

TEST(ModbusReceiveBuffer, DeadlineRestartsOnceTwoBytesAreInAndOverflowEmpties)
{
    TModbusReceiveBuffer buffer;
    buffer.Start(TModbusFraming::Tcp, 0x0001, 1);
    EXPECT_FALSE(buffer.Append(HexBytes("00")).RestartDeadline);
    EXPECT_TRUE(buffer.Append(HexBytes("01")).RestartDeadline);
    buffer.Append(HexBytes("00 00 ff ff"));
    const auto result = buffer.Append(QByteArray(TModbusReceiveBuffer::kCapacity, 'x'));
    EXPECT_EQ(result.Overflow, TModbusReceiveBuffer::kCapacity + 6);
    EXPECT_TRUE(buffer.Bytes().isEmpty());
}

} // namespace
