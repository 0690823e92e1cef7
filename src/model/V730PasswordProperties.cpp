/*
 * Checks, digests, masks and compares passwords held as properties. A plain password is kept as
 * its text; a web user's password is kept as a digest, with the typed text beside it for display
 * and for comparison with the confirmation. The confirmation finds its partner by name in its own
 * list.
 */
#include "V730PasswordProperties.h"

#include "AESCrypt.h"
#include "Cp1251.h"
#include "MD5.h"
#include "OtherUtils.h"
#include "ProgramSettings.h"

namespace {

// AES-128: the controller checks the digest with a 16-byte key.
constexpr qsizetype kDigestKeySize = 16;

EVX730Excetion digestError()
{
    return EVX730Excetion(QStringLiteral("Не удалось вычислить хэш пароля"));
}

} // namespace

void CheckPasswordText(const QString& password)
{
    // A character without a Windows-1251 byte does not survive the round trip, so the texts then
    // differ.
    if (Decode1251(Encode1251(password)) != password)
        throw EVX730Excetion(QStringLiteral("Пароль содержит символ, недопустимый в кодировке Windows-1251"));
}

QString MakePasswordDigest(const QString& password)
{
    CheckPasswordText(password);
    const QByteArray& key = ProgramSettings.PasswordDigestKey;
    if (key.size() != kDigestKeySize)
        throw digestError();
    // MD5 gives 16 bytes, padding makes them 32 after encryption, and the first 16 are written as
    // 32 hexadecimal digits.
    const TMD5Digest md5 = Md5OfString(password);
    QByteArray data(reinterpret_cast<const char*>(md5.data()), qsizetype(md5.size()));
    // PKCS#5 padding adds a second block; the digest is the first one alone.
    if (!AesEncryptString(data, key) || data.size() < qsizetype(md5.size()))
        throw digestError();
    return BytesToHex(data.constData(), int(md5.size()), QChar(0));
}

// ---- TV730PasswordProperty ---------------------------------------------------

TV730PasswordProperty::TV730PasswordProperty(const QString& name, const QString& group, const QString& caption,
                                             const QString& initialText)
    : TV730StringProperty(name, group, caption, nullptr, initialText)
{
}

void TV730PasswordProperty::SetText(const QString& text)
{
    // Both checks precede the base call, so a refused password leaves the old text in place.
    CheckWritable();
    CheckPasswordText(text);
    TV730StringProperty::SetText(text);
}

TV730CustomProperty* TV730PasswordProperty::Clone(TV730PropertyList& list) const
{
    return ClonePassword<TV730PasswordProperty>(list);
}

QString TV730PasswordProperty::GetDisplayText() const
{
    return Mask(Text());
}

// ---- TV730DelusionPasswordProperty -------------------------------------------

TV730CustomProperty* TV730DelusionPasswordProperty::Clone(TV730PropertyList& list) const
{
    auto* clone = ClonePassword<TV730DelusionPasswordProperty>(list);
    // Copied separately: ClonePassword passes on only the digest, and its SetInitialText call
    // clears the clone's typed text.
    clone->m_plainText = m_plainText;
    return clone;
}

void TV730DelusionPasswordProperty::SetValue(const QVariant& value)
{
    const QString password = VarToStr(value);
    // An empty entry keeps an existing digest; with no digest stored, the empty password goes on
    // and is digested like any other.
    if (password.isEmpty() && !Text().isEmpty())
        return;
    CheckWritable();
    // Computed first: a password that cannot be digested changes nothing.
    const QString digest = MakePasswordDigest(password);
    m_plainText = password;
    SetText(digest);
}

void TV730DelusionPasswordProperty::SetInitialText(const QString& text)
{
    // Without this GetValue would go on returning a password that no longer belongs to the loaded
    // digest.
    m_plainText.clear();
    TV730PasswordProperty::SetInitialText(text);
}

QString TV730DelusionPasswordProperty::GetDisplayText() const
{
    // Masks the typed text, since the digest would show 32 stars whatever the password's length.
    return Mask(m_plainText);
}

// ---- TV730ConfirmPasswordProperty --------------------------------------------

TV730CustomProperty* TV730ConfirmPasswordProperty::Clone(TV730PropertyList& list) const
{
    auto* clone = ClonePassword<TV730ConfirmPasswordProperty>(list);
    clone->m_partnerName = m_partnerName;
    return clone;
}

void TV730ConfirmPasswordProperty::StoreToIni(TV730IniFile& /*ini*/, const QString& /*section*/) const
{
}

bool TV730ConfirmPasswordProperty::HasError()
{
    if (m_partnerName.isEmpty() || !Owner())
        return false;
    // A web user's password just loaded has an empty GetValue, so an empty confirmation matches
    // it. A match also clears the error text of an earlier mismatch.
    const bool differs = VarToStr(Owner()->Get(m_partnerName).GetValue()) != Text();
    SetErrorText(differs ? QStringLiteral("Пароль и его подтверждение не совпадает") : QString());
    return differs;
}
