#pragma once

#include "V730ScalarProperties.h"

// The property kinds of secrets. None of them lets a password, a digest or the
// digest key reach an exception text, a log line or the change journal
// (IsPassword); plain passwords stay in the INI because the controller needs
// them as they are.

// The stored form of a web user's password: the MD5 digest of its
// Windows-1251 bytes, encrypted as one AES-128 block under the program's digest
// key (ProgramSettings.PasswordDigestKey), as 32 upper-case hexadecimal digits.
// The controller checks web users against this form, and the accounts dialog
// writes it too. Raises EVX730Excetion for a password that Windows-1251 cannot
// hold and when the encryption fails, so that no wrong digest is ever stored.
QString MakePasswordDigest(const QString& password);

// Raises EVX730Excetion when a character of the password has no Windows-1251
// byte: written as "?" it would silently become another password.
void CheckPasswordText(const QString& password);

// A plain password (device, mailbox, modem, SNMP community): one key, the text
// unchanged; the grid shows one "*" per character.
class TV730PasswordProperty : public TV730StringProperty
{
public:
    TV730PasswordProperty(const QString& name, const QString& group, const QString& caption,
                          const QString& initialText);

    // The user's password: refused when read-only or not representable in
    // Windows-1251.
    void SetText(const QString& text) override;

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    bool IsPassword() const override { return true; }
    QString GetDisplayText() const override;

protected:
    static QString Mask(const QString& text) { return QString(text.size(), u'*'); }
    // A clone of kind T with this property's text as its initial text, added
    // to the list.
    template <class T>
    T* ClonePassword(TV730PropertyList& list) const
    {
        auto clone = std::make_unique<T>(Name(), Group(), Caption(), Text());
        clone->SetInitialText(Text());
        T* added = clone.get();
        list.Add(std::move(clone));
        return added;
    }
};

// A web user's password, held as its digest (Text). The value the user sees
// and types is PlainText, the password entered since the property was made or
// last loaded: a loaded property shows nothing, and leaving the field empty
// keeps the stored digest.
class TV730DelusionPasswordProperty : public TV730PasswordProperty
{
public:
    using TV730PasswordProperty::TV730PasswordProperty;

    const QString& PlainText() const { return m_plainText; }

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    // The typed password: an empty one over a stored digest changes nothing;
    // any other becomes PlainText and its digest the stored text.
    void SetValue(const QVariant& value) override;
    // The stored digest as read; what was typed before is forgotten.
    void SetInitialText(const QString& text) override;
    QVariant GetValue() const override { return m_plainText; }
    QString GetDisplayText() const override;

private:
    QString m_plainText;
};

// The second entry of a new password: compared with the property PartnerName
// of the same list (its GetValue, the typed password of a web user) and never
// stored.
class TV730ConfirmPasswordProperty : public TV730PasswordProperty
{
public:
    using TV730PasswordProperty::TV730PasswordProperty;

    const QString& PartnerName() const { return m_partnerName; }
    void SetPartnerName(const QString& partnerName) { m_partnerName = partnerName; }

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    void StoreToIni(TV730IniFile& ini, const QString& section) const override;
    // A mismatch gives "Пароль и его подтверждение не совпадает"; a partner
    // missing from the list raises the list's "Параметр %s отсутствует!".
    bool HasError() override;

private:
    QString m_partnerName;
};
