#pragma once

#include <QByteArray>
#include <QByteArrayView>

// AES encryption of a byte string under a key given as text. Callers pass the
// Windows-1251 bytes of a key text (Encode1251) or raw bytes such as a digest.
// Nothing here logs: keys and data never reach a log line.

// The key bytes, not hashed: up to 16 bytes make an AES-128 key, 17 to 24 an
// AES-192 key, 25 and more an AES-256 key of the first 32; a shorter text is
// padded with zero bytes to the key size.
class TAesKey
{
public:
    const QByteArray& Bytes() const { return m_bytes; }
    int Bits() const { return int(m_bytes.size()) * 8; }

private:
    friend TAesKey ImportAesKey(QByteArrayView keyText);
    QByteArray m_bytes;
};

// Builds the key by the rule above. No key store is involved, so building a
// key cannot fail; a provider that refuses it makes AesEncryptString fail.
TAesKey ImportAesKey(QByteArrayView keyText);

// Encrypts data in place in ECB mode with PKCS#5 padding: the result is the
// data length rounded up to the next multiple of 16, a whole block of padding
// being added when the length is one already (16 bytes become 32). False
// when the encryption fails; data is then unchanged.
bool AesEncryptString(QByteArray& data, QByteArrayView keyText);
