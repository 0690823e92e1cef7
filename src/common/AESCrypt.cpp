/*
 * Fits the key text to an AES key size and lets the crypto provider encrypt the data in place; a
 * 20-byte text gains 4 zero bytes.
 */
#include "AESCrypt.h"

#include "CryptoProvider.h"

TAesKey ImportAesKey(QByteArrayView keyText)
{
    const qsizetype size = keyText.size() <= 16 ? 16 : keyText.size() <= 24 ? 24 : 32;
    TAesKey key;
    key.m_bytes = keyText.first(qMin(size, keyText.size())).toByteArray();
    key.m_bytes.append(size - key.m_bytes.size(), '\0');
    return key;
}

bool AesEncryptString(QByteArray& data, QByteArrayView keyText)
{
    return ProviderAesEcbEncrypt(ImportAesKey(keyText).Bytes(), data);
}
