#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The platform's block cipher service, the one place that knows which
// cryptographic library the program runs on.

// Encrypts data in place with AES in ECB mode and PKCS#5 padding; the key's
// length chooses AES-128, -192 or -256 (16, 24 or 32 bytes). The result is the
// data length rounded up to the next multiple of 16, a whole block of padding
// being added to a length that is one already. False when the provider
// refuses (any other key length included); data is then unchanged.
bool ProviderAesEcbEncrypt(QByteArrayView key, QByteArray& data);
