/*
 * Answers one request PDU at a time. Forced exceptions come first, then the function code leads to
 * the registers, the tunnel handler or the login. Between requests it keeps the registers, the
 * user and digest, the open challenge and the logged-in flag. A login runs in order: the name
 * brings a challenge, the encrypted challenge sets the flag, and that flag opens functions 71 and
 * 72 and the change of login.
 */
#include "ModbusSlaveDevice.h"

#include <QRandomGenerator>

#include <openssl/evp.h>

#include <memory>

namespace {

constexpr uint8_t kIllegalFunction = 1;
constexpr uint8_t kIllegalAddress = 2;
constexpr uint8_t kIllegalValue = 3;
constexpr uint8_t kLoginDropped = 12;

uint16_t word(const QByteArray& bytes, int offset)
{
    // High byte first: 01 F4 reads as 500. The casts stop a negative char from spreading its sign,
    // and callers check the length beforehand.
    return uint16_t((uint8_t(bytes[offset]) << 8) | uint8_t(bytes[offset + 1]));
}

QByteArray exception(uint8_t function, uint8_t code)
{
    QByteArray answer;
    // Bit 7 marks an exception: function 3 with code 2 answers 83 02.
    answer.append(char(function | 0x80));
    answer.append(char(code));
    return answer;
}

QByteArray nameOf(const QByteArray& field)
{
    // A name that fills its whole field has no terminator and is taken as it is.
    const qsizetype end = field.indexOf('\0');
    return end < 0 ? field : field.left(end);
}

QByteArray bytesOf(const std::array<uint8_t, 16>& digest)
{
    return QByteArray(reinterpret_cast<const char*>(digest.data()), 16);
}

} // namespace

TModbusSlaveDevice::TModbusSlaveDevice() : Registers(kRegisterCount, 0)
{
    SetPassword("80637");
}

void TModbusSlaveDevice::SetPassword(const QByteArray& passwordBytes)
{
    PasswordDigest = Md5(passwordBytes);
}

std::array<uint8_t, 16> TModbusSlaveDevice::Md5(const QByteArray& bytes)
{
    std::array<uint8_t, 16> digest {};
    unsigned int size = 0;
    EVP_Digest(bytes.constData(), size_t(bytes.size()), digest.data(), &size, EVP_md5(), nullptr);
    return digest;
}

QByteArray TModbusSlaveDevice::AesBlock(const QByteArray& block, const std::array<uint8_t, 16>& key, bool encrypt)
{
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                             &EVP_CIPHER_CTX_free);
    QByteArray out(32, '\0');
    int size = 0;
    if (!context || EVP_CipherInit_ex(context.get(), EVP_aes_128_ecb(), nullptr, key.data(), nullptr, encrypt ? 1 : 0) != 1)
        return {};
    // Exactly one block goes in and comes out. With padding on, decryption would hold that block
    // back for a final call, which is not made here.
    EVP_CIPHER_CTX_set_padding(context.get(), 0);
    if (EVP_CipherUpdate(context.get(), reinterpret_cast<unsigned char*>(out.data()), &size,
                         reinterpret_cast<const unsigned char*>(block.constData()), 16)
        != 1)
        return {};
    return out.left(16);
}

std::optional<QByteArray> TModbusSlaveDevice::Handle(const QByteArray& pdu)
{
    if (pdu.isEmpty())
        return std::nullopt;
    const uint8_t function = uint8_t(pdu[0]);
    // Checked before anything else, so a forced exception neither writes registers nor moves the
    // login on.
    const auto forced = Exceptions.find(function);
    if (forced != Exceptions.end())
        return exception(function, forced->second);
    switch (function) {
    case 3:
    case 71:
        if (function == 71 && !m_loggedIn)
            return exception(function, kLoginDropped);
        return readRegisters(function, pdu);
    case 16:
    case 72:
        if (function == 72 && !m_loggedIn)
            return exception(function, kLoginDropped);
        return writeRegisters(function, pdu);
    case 69: {
        if (!TunnelHandler)
            return exception(function, kIllegalFunction);
        // The handler sees the bytes after the function code, possibly none; the code is put back
        // in front of its answer.
        const auto answer = TunnelHandler(reinterpret_cast<const uint8_t*>(pdu.constData()) + 1, size_t(pdu.size() - 1));
        if (!answer)
            return std::nullopt;
        return QByteArray(1, char(function)) + QByteArray(reinterpret_cast<const char*>(answer->data()),
                                                          qsizetype(answer->size()));
    }
    case 70:
        return QByteArray(1, char(function)) + login(pdu.mid(1));
    default:
        return exception(function, kIllegalFunction);
    }
}

QByteArray TModbusSlaveDevice::readRegisters(uint8_t function, const QByteArray& pdu)
{
    if (pdu.size() != 5)
        return exception(function, kIllegalValue);
    const int address = word(pdu, 1);
    const int quantity = word(pdu, 3);
    // 125 registers are 250 data bytes, which still fit the one-byte count.
    if (quantity < 1 || quantity > 125)
        return exception(function, kIllegalValue);
    // The sum is an int and cannot wrap: address 65535 with quantity 1 passes, with quantity 2 it
    // is refused.
    if (address + quantity > kRegisterCount)
        return exception(function, kIllegalAddress);
    QByteArray answer;
    answer.append(char(function));
    answer.append(char(2 * quantity));
    for (int i = 0; i < quantity; ++i) {
        answer.append(char(Registers[size_t(address + i)] >> 8));
        answer.append(char(Registers[size_t(address + i)] & 0xFF));
    }
    return answer;
}

QByteArray TModbusSlaveDevice::writeRegisters(uint8_t function, const QByteArray& pdu)
{
    if (pdu.size() < 6)
        return exception(function, kIllegalValue);
    const int address = word(pdu, 1);
    const int quantity = word(pdu, 3);
    const int byteCount = uint8_t(pdu[5]);
    // Quantity, byte count and PDU size must agree: two registers need a byte count of 4 and 10
    // bytes in all.
    if (quantity < 1 || quantity > 123 || byteCount != 2 * quantity || pdu.size() != 6 + byteCount)
        return exception(function, kIllegalValue);
    if (address + quantity > kRegisterCount)
        return exception(function, kIllegalAddress);
    // All checks are done by now, so a refused write leaves every register as it was.
    for (int i = 0; i < quantity; ++i)
        Registers[size_t(address + i)] = word(pdu, 6 + 2 * i);
    // The answer repeats function, address and quantity without the data.
    return pdu.left(5);
}

QByteArray TModbusSlaveDevice::login(const QByteArray& payload)
{
    const QByteArray refused(1, '\0');
    if (payload.isEmpty())
        return refused;
    switch (uint8_t(payload[0])) {
    case 3: {
        // Sub-function, one byte not looked at here, and the 16-byte name make 18.
        if (payload.size() != 18 || nameOf(payload.mid(2, 16)) != User)
            return refused;
        // A new challenge ends the current session; a refused name leaves session and challenge
        // alone.
        m_loggedIn = false;
        m_challenge = QByteArray(16, '\0');
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(m_challenge.data()), 4);
        return QByteArray(1, char(4)) + m_challenge;
    }
    case 5: {
        // The size test on the challenge comes before the encryption, so an answer without an open
        // challenge is refused.
        const bool matches = payload.size() == 17 && m_challenge.size() == 16
                             && payload.mid(1) == AesBlock(m_challenge, PasswordDigest, true);
        // Cleared on success and failure alike: each challenge is good for one attempt, and the
        // next must start at sub-function 3.
        m_challenge.clear();
        m_loggedIn = matches;
        return matches ? QByteArray(1, char(1)) : refused;
    }
    case 6: {
        // One byte and four 16-byte fields make 65, with the fields at 1, 17, 33 and 49.
        if (!m_loggedIn || payload.size() != 65 || nameOf(payload.mid(1, 16)) != User)
            return refused;
        const QByteArray newDigest = AesBlock(payload.mid(33, 16), PasswordDigest, false);
        if (newDigest.size() != 16)
            return refused;
        std::array<uint8_t, 16> key {};
        std::copy_n(reinterpret_cast<const uint8_t*>(newDigest.constData()), 16, key.begin());
        // The old digest encrypted under the recovered key must match the last field, which shows
        // that both sides mean the same new digest. Name and digest change only after that, and
        // the session stays logged in.
        if (AesBlock(bytesOf(PasswordDigest), key, true) != payload.mid(49, 16))
            return refused;
        User = nameOf(payload.mid(17, 16));
        PasswordDigest = key;
        return QByteArray(1, char(1));
    }
    default:
        return refused;
    }
}
