/*
 * Checks AES string encryption against a fixed key table and against the openssl command line
 * tool. One table of key texts drives two tests: the first compares the imported key's bytes and
 * bit count, the second encrypts sample data and expects the same bytes from openssl. The last
 * test needs no outside tool and checks output sizes only.
 */
#include "AESCrypt.h"

#include "QtTestPrinters.h"
#include "ToolProcess.h"

#include <gtest/gtest.h>

namespace {

QByteArray zeros(int n) { return QByteArray(n, '\0'); }

// The key texts, the cipher their length chooses and the key bytes it gets.
const struct KeyCase
{
    QByteArray text;
    const char* cipher;
    // The text is zero-filled to 16, 24 or 32 bytes, whichever first holds it, and cut at 32: 20
    // characters gain 4 zeros, 40 lose their last 8.
    QByteArray key;
} kKeys[] = {
    {"", "aes-128-ecb", zeros(16)},
    {"secret", "aes-128-ecb", "secret" + zeros(10)},
    {"0123456789abcdef", "aes-128-ecb", "0123456789abcdef"},
    {"0123456789abcdefghij", "aes-192-ecb", "0123456789abcdefghij" + zeros(4)},
    {"0123456789abcdefghijklmn", "aes-192-ecb", "0123456789abcdefghijklmn"},
    {"0123456789abcdefghijklmno", "aes-256-ecb", "0123456789abcdefghijklmno" + zeros(7)},
    {"0123456789abcdefghijklmnopqrstuvwxyzABCD", "aes-256-ecb", "0123456789abcdefghijklmnopqrstuv"},
    // "Ключ" in Windows-1251.
    {"\xCA\xEB\xFE\xF7", "aes-128-ecb", "\xCA\xEB\xFE\xF7" + zeros(12)},
    // A digest used as the key: any byte, zero bytes included.
    {QByteArray("\x00\xFF\x10\x80\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B", 16), "aes-128-ecb",
     QByteArray("\x00\xFF\x10\x80\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B", 16)},
};

QByteArray opensslEncrypt(const KeyCase& k, const QByteArray& data)
{
    // -K takes the raw key in hex, so openssl derives nothing from a passphrase and writes no salt
    // header before the ciphertext.
    return RunTool("openssl", {"enc", "-e", QString("-") + k.cipher, "-K", QString::fromLatin1(k.key.toHex())}, data);
}

} // namespace

TEST(AESCrypt, KeyRule)
{
    for (const KeyCase& k : kKeys) {
        const TAesKey key = ImportAesKey(k.text);
        EXPECT_EQ(key.Bytes(), k.key) << k.text.toHex().toStdString();
        EXPECT_EQ(key.Bits(), k.key.size() * 8);
    }
}

TEST(AESCrypt, AgreesWithOpensslEnc)
{
    // The last input starts with a zero byte, so its length is given; otherwise it would end up
    // empty.
    const QByteArray inputs[] = {QByteArray(), "hello", "0123456789ABCDEF", QByteArray(61, 'x'),
                                 "\xCF\xE0\xF0\xEE\xEB\xFC", QByteArray("\x00\x01\xFE\xFF", 4)};
    for (const KeyCase& k : kKeys) {
        for (const QByteArray& input : inputs) {
            // Encryption overwrites its argument, so each round works on a copy.
            QByteArray data = input;
            ASSERT_TRUE(AesEncryptString(data, k.text));
            EXPECT_EQ(data, opensslEncrypt(k, input)) << k.cipher << " key " << k.text.toHex().toStdString()
                                                      << " data " << input.toHex().toStdString();
        }
    }
}

TEST(AESCrypt, PaddingGrowsToWholeBlocks)
{
    const struct
    {
        int in;
        // Padding always adds 1 to 16 bytes, giving (in / 16 + 1) * 16: 15 becomes 16, but 16
        // becomes 32.
        int out;
    } cases[] = {{0, 16}, {5, 16}, {15, 16}, {16, 32}, {17, 32}, {32, 48}};
    for (const auto& c : cases) {
        QByteArray data(c.in, 'd');
        ASSERT_TRUE(AesEncryptString(data, "key"));
        EXPECT_EQ(data.size(), c.out) << c.in;
    }
}
