/*
 * Pins the byte layout of integers and length-prefixed strings, how the array readers behave when
 * data runs out, and the byte order of the Modbus CRC. Readers share a position that the caller
 * owns: a successful read moves it past the value, and a failed one raises and leaves it alone.
 * The CRC is checked against fixed values first and then against Python's crcmod on random data.
 */
#include "ByteUtils.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ByteUtils, IntegersAreLittleEndian)
{
    unsigned char b[8];
    Int32ToBuffer(0x12345678, b);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(b), 4), QByteArray("\x78\x56\x34\x12", 4));
    EXPECT_EQ(BufferToInt32(b), 0x12345678);
    Int16ToBuffer(qint16(-2), b);
    EXPECT_EQ(b[0], 0xFE);
    EXPECT_EQ(b[1], 0xFF);
    EXPECT_EQ(BufferToInt16(b), -2);
    Int64ToBuffer(-0x0102030405060708LL, b);
    EXPECT_EQ(BufferToInt64(b), -0x0102030405060708LL);
    // In two's complement the value is 0xFEFDFCFBFAF9F8F8, so its highest byte, stored last, is
    // 0xFE.
    EXPECT_EQ(b[7], 0xFE);
}

TEST(ByteUtils, StringsWithLengthPrefix)
{
    TDinamicByteArray a;
    ByteArrayAddString(QString(300, u'x') + "yz", false, a);
    // A one-byte length cannot hold 302 characters, so the last 255 are kept: the length byte, 253
    // times "x" and "yz" make 256 bytes.
    ASSERT_EQ(a.size(), 256);
    EXPECT_EQ(quint8(a[0]), 255);
    EXPECT_TRUE(a.endsWith("xyz"));

    TDinamicByteArray b;
    ByteArrayAddString(QString::fromUtf8("Шкаф"), true, b);
    ByteArrayAddInt32(7, b);
    ByteArrayAddByte(9, b);
    // The wide prefix stores the length 4 in two bytes, low byte first, and 0xD8 is the first
    // letter in Windows-1251. Prefix and letters together put the position at 6 after reading.
    EXPECT_EQ(b.left(3), QByteArray("\x04\x00\xD8", 3));
    int pos = 0;
    EXPECT_EQ(ByteArrayReadString(pos, true, b), QString::fromUtf8("Шкаф"));
    EXPECT_EQ(pos, 6);
    EXPECT_EQ(ByteArrayReadInt32(pos, b), 7);
    EXPECT_EQ(ByteArrayReadByte(pos, b), 9);
    EXPECT_EQ(pos, b.size());
}

TEST(ByteUtils, ReadersRaiseAndKeepPosition)
{
    // The literal is split because "abc" would otherwise be read as more digits of the hex escape.
    // The prefix promises 5 characters and only 3 follow.
    TDinamicByteArray a("\x05" "abc", 4);
    int pos = 0;
    try {
        ByteArrayReadString(pos, false, a);
        FAIL() << "no exception";
    } catch (const EDinamicByteArray& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("Недостаточно данных в массиве!"));
    }
    EXPECT_EQ(pos, 0);

    TDinamicByteArray seven(7, '\1');
    // Four bytes from position 4 would need index 7, one past the end. From position 3 they fit
    // exactly and leave the position at the size, where even a single byte is too much.
    pos = 4;
    EXPECT_THROW(ByteArrayReadInt32(pos, seven), EDinamicByteArray);
    EXPECT_EQ(pos, 4);
    pos = 3;
    EXPECT_EQ(ByteArrayReadInt32(pos, seven), 0x01010101);
    EXPECT_EQ(pos, 7);
    EXPECT_THROW(ByteArrayReadByte(pos, seven), EDinamicByteArray);
    // The silent-abort base lets the program's exception display ignore it.
    EXPECT_THROW(ByteArrayReadByte(pos, seven), EAbort);
    pos = -1;
    EXPECT_THROW(ByteArrayReadByte(pos, seven), EDinamicByteArray);
}

TEST(ByteUtils, Crc16ModbusKnownValues)
{
    // The standard Modbus check value for this text is 0x4B37; the function returns it with its
    // two bytes swapped.
    EXPECT_EQ(Crc16Modbus("123456789", 9), 0x374B);
    EXPECT_EQ(Crc16Modbus("", 0), 0xFFFF);
    // A Modbus RTU frame with its CRC appended high byte first checks to zero
    // when the receiver compares the last two bytes with the CRC before them.
    const unsigned char frame[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A};
    const quint16 crc = Crc16Modbus(frame, sizeof frame);
    EXPECT_EQ(crc >> 8, 0xC5);
    EXPECT_EQ(crc & 0xFF, 0xCD);
}

TEST(ByteUtils, Crc16ModbusAgreesWithCrcmod)
{
    // Outside reference: python3-crcmod's predefined "modbus" CRC, whose value
    // is the standard one, so ours must be swapped before comparing.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList files;
    QList<quint16> ours;
    auto* rng = QRandomGenerator::global();
    for (int i = 0; i < 12; ++i) {
        QByteArray data(int(rng->bounded(1, 600)), '\0');
        for (auto& c : data)
            c = char(rng->bounded(256));
        const QString name = dir.filePath(QString::number(i));
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        f.close();
        files << name;
        const quint16 crc = Crc16Modbus(data.constData(), data.size());
        ours << quint16((crc >> 8) | (crc << 8));
    }
    QProcess py;
    const QStringList args = QStringList {"-c",
                                          "import sys, crcmod.predefined\n"
                                          "f = crcmod.predefined.mkCrcFun('modbus')\n"
                                          "for n in sys.argv[1:]: print(f(open(n, 'rb').read()))\n"}
                             + files;
    py.start("/usr/bin/python3", args);
    ASSERT_TRUE(py.waitForFinished(30000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    const QList<QByteArray> lines = py.readAllStandardOutput().trimmed().split('\n');
    ASSERT_EQ(lines.size(), ours.size());
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].toUInt(), ours[i]) << i;
}
