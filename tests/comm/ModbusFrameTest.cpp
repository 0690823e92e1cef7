/*
 * Pins the bytes that the ModbusFrame functions build and accept, from the PDU up to the finished
 * frame. The PDU builders are checked first, then Frame wraps a PDU for RTU, TCP or TCP with a
 * CRC, and CheckAnswer takes a received frame back to its PDU. Both directions share TcpCrcField
 * for the CRC carried in the TCP protocol identifier. Expected values are spelled as hex text, so
 * a mismatch prints readable bytes. The last tests cover the choice of framing from a protocol
 * code and the silent gap of an RTU line.
 */
#include "ModbusFrame.h"

#include "HexBytes.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

using namespace ModbusFrame;

// Frames written by hand from the Modbus application protocol and the
// controller's framing rules; CRCs from the standard CRC-16/MODBUS.
TEST(ModbusFrame, RequestPdusAndTheirLimits)
{
    struct Row
    {
        QByteArray Pdu;
        const char* Hex;
    };
    // Coils are packed lowest bit first: the first eight values set bits 0, 2 and 3, which gives
    // 0d, and the ninth starts a second byte, 01.
    const QList<quint16> coils {1, 0, 1, 1, 0, 0, 0, 0, 1};
    // A read count above the limit is cut, not refused: 300 registers become 125 (00 7d), function
    // 71 is cut from 126 to the same 125, and 2000 coils become 250 (00 fa).
    const Row rows[] = {
        {ReadPdu(3, 0, 4), "03 00 00 00 04"},
        {ReadPdu(3, 10, 300), "03 00 0a 00 7d"},
        {ReadPdu(71, 0, 126), "47 00 00 00 7d"},
        {ReadPdu(1, 0x1234, 2000), "01 12 34 00 fa"},
        {ReadPdu(2, 1, 3), "02 00 01 00 03"},
        {WriteCoilPdu(7, true), "05 00 07 ff 00"},
        {WriteCoilPdu(7, false), "05 00 07 00 00"},
        {WriteRegisterPdu(8, 0xBEEF), "06 00 08 be ef"},
        {WriteCoilsPdu(0, coils), "0f 00 00 00 09 02 0d 01"},
        {WriteRegistersPdu(16, 8, {0x0001, 0xFFFB}), "10 00 08 00 02 04 00 01 ff fb"},
        {RawPdu(70, HexBytes("03 00 61")), "46 03 00 61"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.Pdu.toHex(' '), HexBytes(row.Hex).toHex(' '));

    // Writes are cut too. Of 200 registers 123 remain, so 246 data bytes follow the 6 leading
    // bytes and the count still fits its single byte.
    const QByteArray big = WriteRegistersPdu(72, 0, QList<quint16>(200, 1));
    EXPECT_EQ(big.size(), 6 + 2 * 123);
    EXPECT_EQ(quint8(big[5]), 246);
    // 300 coils are cut to 250 (00 fa), which need 32 bytes (20), the last one partly filled.
    EXPECT_EQ(WriteCoilsPdu(0, QList<quint16>(300, 1)).mid(3, 3).toHex(' '), "00 fa 20");
}

TEST(ModbusFrame, ThreeFramingsOfOneRequest)
{
    const QByteArray pdu = ReadPdu(3, 0, 4);
    // RTU has no place for the transaction number, so the 5 does not show up; the CRC goes low
    // byte first.
    EXPECT_EQ(Frame(TModbusFraming::Rtu, 5, 1, pdu)->toHex(' '), "01 03 00 00 00 04 44 09");
    // The length field counts the unit and the PDU: 1 + 5 = 6.
    EXPECT_EQ(Frame(TModbusFraming::Tcp, 0x0102, 1, pdu)->toHex(' '), "01 02 00 00 00 06 01 03 00 00 00 04");
    // The CRC of the unit with a zero protocol identifier, in RTU order.
    const QByteArray withCrc = *Frame(TModbusFraming::TcpCrc, 0x0102, 1, pdu);
    // With bytes 2 and 3 cleared the frame must equal the plain TCP one, so the CRC is the sole
    // difference between the two framings.
    QByteArray zeroed = withCrc;
    zeroed[2] = 0;
    zeroed[3] = 0;
    EXPECT_EQ(zeroed, *Frame(TModbusFraming::Tcp, 0x0102, 1, pdu));
    EXPECT_EQ(withCrc.mid(2, 2), TcpCrcField(zeroed));
    // Guards against a field left at zero.
    EXPECT_NE(withCrc.mid(2, 2), QByteArray(2, '\0'));
}

TEST(ModbusFrame, ZeroCrcIsSentAs0001)
{
    // A message followed by its own RTU CRC has the CRC 0: make the PDU end
    // with the CRC of the unit's first bytes.
    const QByteArray head = HexBytes("00 07 00 00 00 04 01 45");
    // Frame is used here as a CRC calculator: head[0] passes as the unit and the rest as the PDU,
    // so the CRC covers all eight bytes. They are the start of the frame sent below: transaction
    // 7, length 4 (unit, function, two CRC bytes), unit 1, function 45.
    const QByteArray rtuCrc = Frame(TModbusFraming::Rtu, 0, head[0], head.mid(1))->right(2);
    const QByteArray pdu = HexBytes("45") + rtuCrc;
    const QByteArray sent = *Frame(TModbusFraming::TcpCrc, 7, 1, pdu);
    EXPECT_EQ(sent.mid(2, 2).toHex(' '), "00 01");
    // The answer check makes the same substitution.
    EXPECT_TRUE(CheckAnswer(TModbusFraming::TcpCrc, sent, 7, 1).has_value());
}

TEST(ModbusFrame, TcpLengthFieldBoundsTheTunnel)
{
    // Unit and function add 2 to the data, so 65533 bytes give 65535, the largest value of the
    // 16-bit length field. One byte more gives an empty result instead of a wrapped length.
    EXPECT_TRUE(Frame(TModbusFraming::Tcp, 1, 1, RawPdu(69, QByteArray(65533, 'q'))).has_value());
    EXPECT_FALSE(Frame(TModbusFraming::Tcp, 1, 1, RawPdu(69, QByteArray(65534, 'q'))).has_value());
    EXPECT_FALSE(Frame(TModbusFraming::TcpCrc, 1, 1, RawPdu(69, QByteArray(65534, 'q'))).has_value());
    const QByteArray longest = *Frame(TModbusFraming::Tcp, 1, 1, RawPdu(69, QByteArray(65533, 'q')));
    EXPECT_EQ(longest.mid(4, 2).toHex(' '), "ff ff");
}

TEST(ModbusFrame, AnswerChecks)
{
    const QByteArray tcp = HexBytes("00 09 00 00 00 07 02 03 04 00 01 00 02");
    struct Row
    {
        const char* Name;
        TModbusFraming Framing;
        QByteArray Answer;
        bool Accepted;
    };
    const QByteArray rtu = HexBytes("02 03 04 00 01 00 02 19 32");
    QByteArray badCrc = rtu;
    badCrc[badCrc.size() - 1] = char(badCrc[badCrc.size() - 1] ^ 1);
    QByteArray withCrc = tcp;
    // The CRC is taken while the protocol identifier in tcp is still zero, as the sender does.
    withCrc.replace(2, 2, TcpCrcField(tcp));
    QByteArray wrongCrc = withCrc;
    wrongCrc[3] = char(wrongCrc[3] ^ 0x10);
    QByteArray otherId = tcp;
    otherId[1] = 8;
    QByteArray otherUnit = tcp;
    otherUnit[6] = 3;
    // A zero identifier passes in TCP CRC mode, while a nonzero one must match in either TCP mode.
    // In the last row the length 2 covers just the unit and function, and the bytes after it must
    // not complete the PDU.
    const Row rows[] = {
        {"rtu", TModbusFraming::Rtu, rtu, true},
        {"rtu other unit is not compared", TModbusFraming::Rtu, HexBytes("07 03 04 00 01 00 02 4c 32"), true},
        {"rtu bad crc", TModbusFraming::Rtu, badCrc, false},
        {"rtu short", TModbusFraming::Rtu, rtu.left(4), false},
        {"tcp", TModbusFraming::Tcp, tcp, true},
        {"tcp answer with crc in any tcp mode", TModbusFraming::Tcp, withCrc, true},
        {"tcp crc mode answer without crc", TModbusFraming::TcpCrc, tcp, true},
        {"tcp wrong crc", TModbusFraming::TcpCrc, wrongCrc, false},
        {"tcp other transaction", TModbusFraming::Tcp, otherId, false},
        {"tcp other unit", TModbusFraming::Tcp, otherUnit, false},
        {"tcp short of its length", TModbusFraming::Tcp, tcp.left(12), false},
        {"tcp trailing bytes ignored", TModbusFraming::Tcp, tcp + "zz", true},
        {"tcp unit too short made up by trailing bytes", TModbusFraming::Tcp,
         HexBytes("00 09 00 00 00 02 02 03 00 00 00"), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const auto pdu = CheckAnswer(row.Framing, row.Answer, 9, 2);
        // Stops the test on a mismatch, so an empty result is not dereferenced below.
        ASSERT_EQ(pdu.has_value(), row.Accepted);
        if (row.Accepted) {
            EXPECT_EQ(pdu->toHex(' '), "03 04 00 01 00 02");
        }
    }
}

TEST(ModbusFrame, FramingOfAccessProtocols)
{
    EXPECT_EQ(FramingOf(0), TModbusFraming::Rtu);
    EXPECT_EQ(FramingOf(1), TModbusFraming::Tcp);
    EXPECT_EQ(FramingOf(3), TModbusFraming::TcpCrc);
    // Code 2 lies between known codes and still has no framing; the caller gets an empty optional,
    // not a default.
    EXPECT_FALSE(FramingOf(2).has_value());
    EXPECT_FALSE(FramingOf(4).has_value());
}

// 3.5 characters of 11 bits up to 19,200 baud, the fixed 1.75 ms above it and
// for a line whose speed is unknown.
TEST(ModbusFrame, RtuFrameGapFollowsTheLineSpeed)
{
    // At 9600 baud the gap is 3.5 * 11 / 9600 s = 4.0104 ms. At 38400 the same formula would give
    // about 1.0 ms, so the fixed 1.75 ms applies.
    const std::pair<qint32, double> rows[] = {
        {1200, 32.083}, {9600, 4.0104}, {19200, 2.0052}, {38400, 1.75}, {115200, 1.75}, {0, 1.75},
    };
    for (const auto& [baud, gap] : rows)
        EXPECT_NEAR(RtuFrameGapMs(baud), gap, 0.001) << baud;
}

} // namespace
