#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

// What the controller does with a request PDU (function code and data), apart
// from any framing: holding registers for functions 3, 16, 71 and 72, the
// login of function 70 and the tunnel of function 69, handed on to a
// replaceable handler.
//
// The login, from the controller's side:
// - sub-function 3 names the user: the name must be the configured one; the
//   answer is 4 and a fresh 16-byte challenge (else 0);
// - sub-function 5 carries the AES-128 encryption of that challenge under the
//   MD5 digest of the password: 1 when it matches, and the session is logged
//   in, else 0;
// - sub-function 6 (logged in only) carries login, new login, the new digest
//   encrypted under the old one and the old digest encrypted under the new
//   one: 1 when the login and both blocks agree, and the login changes; else 0.
// Functions 71 and 72 answer exception 12 while the session is not logged in.
class TModbusSlaveDevice
{
public:
    // nullopt: keep silent.
    using TTunnelHandler = std::function<std::optional<std::vector<uint8_t>>(const uint8_t* data, size_t size)>;

    static constexpr int kRegisterCount = 65536;

    TModbusSlaveDevice();

    // Registers by wire address (register number minus 1).
    std::vector<uint16_t> Registers;
    // The controller's login: the user name and the MD5 digest of its
    // password.
    QByteArray User = "root";
    std::array<uint8_t, 16> PasswordDigest {};
    // Exception answers on demand: function -> exception code, answered to
    // every request of that function (function 70 included).
    std::map<uint8_t, uint8_t> Exceptions;
    TTunnelHandler TunnelHandler;

    void SetPassword(const QByteArray& passwordBytes);
    bool LoggedIn() const { return m_loggedIn; }
    // Forgets the login, as a controller that dropped the session does.
    void DropLogin() { m_loggedIn = false; }

    // The answer PDU, or nullopt to keep silent.
    std::optional<QByteArray> Handle(const QByteArray& pdu);

    // The digest and the AES-128 block the controller computes, with OpenSSL.
    static std::array<uint8_t, 16> Md5(const QByteArray& bytes);
    static QByteArray AesBlock(const QByteArray& block, const std::array<uint8_t, 16>& key, bool encrypt);

private:
    QByteArray login(const QByteArray& payload);
    QByteArray readRegisters(uint8_t function, const QByteArray& pdu);
    QByteArray writeRegisters(uint8_t function, const QByteArray& pdu);

    bool m_loggedIn = false;
    QByteArray m_challenge;
};
