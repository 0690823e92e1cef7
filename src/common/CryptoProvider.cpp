/*
 * Turns a buffer into AES-ECB ciphertext through OpenSSL's EVP interface. The key length picks the
 * cipher, and the output grows in a separate buffer that replaces the caller's data only once the
 * final step has succeeded.
 */
#include "CryptoProvider.h"

#include <openssl/evp.h>

#include <climits>
#include <memory>

namespace {

const EVP_CIPHER* ecbCipher(qsizetype keyLength)
{
    switch (keyLength) {
    case 16:
        return EVP_aes_128_ecb();
    case 24:
        return EVP_aes_192_ecb();
    case 32:
        return EVP_aes_256_ecb();
    default:
        return nullptr;
    }
}

struct CipherContextFree
{
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

} // namespace

bool ProviderAesEcbEncrypt(QByteArrayView key, QByteArray& data)
{
    const EVP_CIPHER* cipher = ecbCipher(key.size());
    // EVP takes the length as an int and padding adds up to 16 bytes, so the sum has to stay
    // within INT_MAX.
    if (cipher == nullptr || data.size() > INT_MAX - 16)
        return false;
    const std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> ctx(EVP_CIPHER_CTX_new());
    // Padding is on by default in EVP and is the PKCS#5 (PKCS#7) scheme.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, reinterpret_cast<const unsigned char*>(key.data()), nullptr) != 1)
        return false;
    QByteArray out(data.size() + 16, Qt::Uninitialized);
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    int written = 0;
    int last = 0;
    if (EVP_EncryptUpdate(ctx.get(), o, &written, reinterpret_cast<const unsigned char*>(data.constData()), int(data.size())) != 1
        || EVP_EncryptFinal_ex(ctx.get(), o + written, &last) != 1)
        return false;
    // 5 bytes of data give written 0 and last 16, cutting the 21 allocated bytes to 16; 16 bytes
    // give 16 and 16, so all 32 stay.
    out.truncate(written + last);
    data = std::move(out);
    return true;
}
