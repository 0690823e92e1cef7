/*
 * Checks how password properties digest, mask, store and compare what is typed into them. The
 * fixture builds a list of a digest-keeping password, its confirmation and a plain password, under
 * default program settings whose digest key a test may replace. A Python script computes the
 * digests a second time for comparison; the other tests then take MakePasswordDigest as their
 * reference. They follow a typed value through the display text, the ini file, a cloned list and
 * the journal line, and check where the text or its digest may appear.
 */
#include "Cp1251.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "ProgramSettings.h"
#include "QtTestPrinters.h"
#include "ToolProcess.h"
#include "V730CfgChangeItem.h"
#include "V730IniFile.h"
#include "V730PasswordProperties.h"

#include <gtest/gtest.h>

namespace {

// The digest as an independent implementation computes it: MD5 of the bytes,
// one AES-128 block in ECB mode, upper-case hex. Passwords go in as hex lines
// of their Windows-1251 bytes, digests come back one a line.
QStringList pythonDigests(const QStringList& passwords, const QByteArray& key)
{
    // An MD5 digest is 16 bytes, exactly one AES block, so no padding is needed. The [:-1] drops
    // only the piece after the final newline; an empty password arrives as an empty line and still
    // gets its digest.
    const QString script = QStringLiteral(
        "import sys, hashlib\n"
        "from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes\n"
        "key = bytes.fromhex(sys.argv[1])\n"
        "for line in sys.stdin.read().split('\\n')[:-1]:\n"
        "    enc = Cipher(algorithms.AES(key), modes.ECB()).encryptor()\n"
        "    print((enc.update(hashlib.md5(bytes.fromhex(line)).digest()) + enc.finalize()).hex().upper())\n");
    QByteArray input;
    for (const QString& password : passwords)
        input += Encode1251(password).toHex() + '\n';
    const QByteArray output =
        RunTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, QString::fromLatin1(key.toHex())},
                input);
    // The output ends in a newline, which would otherwise add an empty last element and break the
    // caller's size check.
    return QString::fromLatin1(output).split(u'\n', Qt::SkipEmptyParts);
}

// Only EVX730Excetion is turned into text; another exception type passes through to the test. The
// placeholder makes a missing exception show up as a readable mismatch.
QString throwsMessage(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EVX730Excetion& e) {
        return e.Message();
    }
    return QStringLiteral("<no exception>");
}

class V730PasswordProperties : public ::testing::Test
{
protected:
    V730PasswordProperties()
    {
        delusion = list.AddNew<TV730DelusionPasswordProperty>("delusion", "Общие", "10|Пароль", "");
        confirm = list.AddNew<TV730ConfirmPasswordProperty>("confirm", "Общие", "20|Подтверждение", "");
        confirm->SetPartnerName("delusion");
        plain = list.AddNew<TV730PasswordProperty>("password", "Общие", "30|Пароль устройства", "");
    }

    // Members are initialised in declaration order, so both globals hold their test values before
    // the list is built and until after it is destroyed.
    TScopedGlobal<bool> mode{ExclusiveMode, false};
    TScopedGlobal<TProgramSettings> settings{ProgramSettings, TProgramSettings()};
    TV730PropertyList list;
    TV730DelusionPasswordProperty* delusion;
    TV730ConfirmPasswordProperty* confirm;
    TV730PasswordProperty* plain;
};

} // namespace

TEST_F(V730PasswordProperties, DigestIsOneAesBlockOfTheMd5OfTheWindows1251BytesUnderTheSettingKey)
{
    // Covers empty input, ASCII, the Cyrillic and № codes, exactly 16 bytes, and 32 bytes with ё
    // and Ё, which lie outside the contiguous А-я range of Windows-1251.
    const QStringList passwords = {"", "admin", "Пароль№1", "0123456789abcdef", "ёЁ длинный пароль из многих слов"};
    const QByteArray otherKey = QByteArray::fromHex("000102030405060708090A0B0C0D0E0F");
    // The braced list holds copies of both keys, so assigning the setting inside the loop does not
    // disturb the iteration.
    for (const QByteArray& key : {ProgramSettings.PasswordDigestKey, otherKey}) {
        SCOPED_TRACE(key.toHex().toStdString());
        ProgramSettings.PasswordDigestKey = key;
        const QStringList expected = pythonDigests(passwords, key);
        ASSERT_EQ(expected.size(), passwords.size());
        for (qsizetype i = 0; i < passwords.size(); ++i) {
            EXPECT_EQ(MakePasswordDigest(passwords[i]), expected[i]) << i;
            // A second call with the same input shows that no state is carried over from the
            // first.
            EXPECT_EQ(MakePasswordDigest(passwords[i]), expected[i]) << "repeated " << i;
        }
    }
}

TEST_F(V730PasswordProperties, DigestRefusesWhatItCannotComputeWithoutNamingTheSecret)
{
    const QString unrepresentable = "пароль密";
    EXPECT_EQ(throwsMessage([&] { MakePasswordDigest(unrepresentable); }),
              "Пароль содержит символ, недопустимый в кодировке Windows-1251");
    // AES accepts keys of 16, 24 or 32 bytes, so these four bytes make the computation fail. The
    // exact match on the message also proves that the password is not quoted in it.
    ProgramSettings.PasswordDigestKey = QByteArray::fromHex("00112233");
    const QString message = throwsMessage([] { MakePasswordDigest("secret"); });
    EXPECT_EQ(message, "Не удалось вычислить хэш пароля");
}

TEST_F(V730PasswordProperties, PlainPasswordIsMaskedAndStoredUnchanged)
{
    EXPECT_TRUE(plain->IsPassword() && delusion->IsPassword() && confirm->IsPassword());
    EXPECT_EQ(plain->GetDisplayText(), "");
    plain->SetValue("ab Cd");
    // One star per character, the space included: "ab Cd" gives five.
    EXPECT_EQ(plain->GetDisplayText(), "*****");
    EXPECT_EQ(plain->GetValue().toString(), "ab Cd");
    TV730IniFile ini;
    plain->StoreToIni(ini, "/dev");
    EXPECT_EQ(ini.ReadString("/dev", "password", "none"), "ab Cd");
    // Storing an empty password removes the key that the previous store wrote, rather than leaving
    // an empty value.
    plain->SetValue("");
    plain->StoreToIni(ini, "/dev");
    EXPECT_FALSE(ini.ValueExists("/dev", "password"));

    plain->SetValue("Пароль");
    // The refused assignment must leave the earlier value in place, so the check has to come
    // before the change.
    EXPECT_EQ(throwsMessage([&] { plain->SetValue("пароль密"); }),
              "Пароль содержит символ, недопустимый в кодировке Windows-1251");
    EXPECT_EQ(plain->Text(), "Пароль");
}

TEST_F(V730PasswordProperties, ReadOnlyPasswordsRefuseChanges)
{
    for (TV730CustomProperty* property : std::initializer_list<TV730CustomProperty*>{plain, delusion, confirm}) {
        property->SetReadOnly(true);
        EXPECT_THROW(property->SetValue("x"), EInvalidOperation) << property->Name().toStdString();
        EXPECT_EQ(property->GetDisplayText(), "");
    }
    EXPECT_EQ(delusion->Text(), "");
}

TEST_F(V730PasswordProperties, LoadedWebUserPasswordShowsNothingAndKeepsItsDigestForAnEmptyEntry)
{
    const QString stored = MakePasswordDigest("old");
    TV730IniFile ini;
    ini.WriteString("/u/1", "delusion", stored);
    // Loading has to discard this typed text as well as replace the digest; otherwise the old
    // plain text would still be displayed and compared.
    delusion->SetValue("typed before");
    list.LoadFromIni(ini, "/u/1", nullptr);
    EXPECT_EQ(delusion->Text(), stored);
    EXPECT_EQ(delusion->PlainText(), "");
    EXPECT_EQ(delusion->GetDisplayText(), "");
    EXPECT_EQ(delusion->GetValue().toString(), "");

    int changes = 0;
    delusion->SetOnChange([&](TV730CustomProperty&) { ++changes; });
    // A loaded password is displayed as empty, so an empty entry means "unchanged": the digest
    // stays and neither the modified flag nor the change handler reacts.
    delusion->SetValue("");
    EXPECT_EQ(delusion->Text(), stored);
    EXPECT_FALSE(delusion->IsModified());
    EXPECT_EQ(changes, 0);

    delusion->SetValue("Новый1");
    EXPECT_EQ(delusion->GetDisplayText(), "******");
    EXPECT_EQ(delusion->Text(), MakePasswordDigest("Новый1"));
    EXPECT_TRUE(delusion->IsModified());
    EXPECT_EQ(changes, 1);
    delusion->StoreToIni(ini, "/u/1");
    EXPECT_EQ(ini.ReadString("/u/1", "delusion", ""), MakePasswordDigest("Новый1"));
    EXPECT_FALSE(ini.GetText().contains("Новый1"));
}

TEST_F(V730PasswordProperties, EmptyPasswordOfANewUserStoresTheDigestOfTheEmptyText)
{
    // With no loaded digest to keep, the same empty entry is digested like other text, so Text()
    // is not empty while the display is.
    delusion->SetValue("");
    EXPECT_EQ(delusion->Text(), MakePasswordDigest(""));
    EXPECT_EQ(delusion->GetDisplayText(), "");
}

TEST_F(V730PasswordProperties, ConfirmationComparesWithWhatWasTypedAndIsNeverStored)
{
    delusion->SetValue("secret");
    confirm->SetValue("secret");
    EXPECT_FALSE(confirm->HasError());
    EXPECT_EQ(confirm->ErrorText(), "");
    // Differs from the password only in the case of the last letter, so the comparison must be
    // case-sensitive. The mismatching text is still kept, as the six stars show.
    confirm->SetValue("secreT");
    EXPECT_TRUE(confirm->HasError());
    EXPECT_EQ(confirm->ErrorText(), "Пароль и его подтверждение не совпадает");
    EXPECT_EQ(confirm->GetDisplayText(), "******");

    TV730IniFile ini;
    list.StoreToIni(ini, "/u/1");
    EXPECT_FALSE(ini.ValueExists("/u/1", "confirm"));
    EXPECT_TRUE(ini.ValueExists("/u/1", "delusion"));

    // An empty partner name switches the comparison off. A name that is not in the list is
    // accepted here and fails only when HasError looks the partner up.
    confirm->SetPartnerName("");
    EXPECT_FALSE(confirm->HasError());
    confirm->SetPartnerName("missing");
    EXPECT_EQ(throwsMessage([&] { confirm->HasError(); }), "Параметр missing отсутствует!");
}

TEST_F(V730PasswordProperties, ClonesCarryTheTypedPasswordAndThePartner)
{
    delusion->SetValue("secret");
    confirm->SetValue("secret");
    const std::unique_ptr<TV730PropertyList> copy = list.Clone();
    auto& delusionCopy = dynamic_cast<TV730DelusionPasswordProperty&>(copy->Get("delusion"));
    auto& confirmCopy = dynamic_cast<TV730ConfirmPasswordProperty&>(copy->Get("confirm"));
    EXPECT_EQ(delusionCopy.PlainText(), "secret");
    EXPECT_EQ(delusionCopy.Text(), delusion->Text());
    EXPECT_EQ(confirmCopy.PartnerName(), "delusion");
    // The confirmation compares plain text, so this holds only if the clone carries the typed
    // password and not just its digest.
    EXPECT_FALSE(confirmCopy.HasError());
    EXPECT_NE(dynamic_cast<TV730PasswordProperty*>(&copy->Get("password")), nullptr);
}

TEST_F(V730PasswordProperties, JournalEntriesOfPasswordKindsCarryNoValues)
{
    delusion->SetValue("secret");
    plain->SetValue("plain secret");
    // Both typed values contain "secret", so one search covers the two properties; the digest must
    // stay out of the line too.
    for (const TV730CustomProperty* property : std::initializer_list<const TV730CustomProperty*>{delusion, plain}) {
        const auto item = TV730CfgChangeItem::Create(*property, "M", "/u/1");
        const QString line = item->FormatLine("root");
        EXPECT_FALSE(line.contains("secret")) << line.toStdString();
        EXPECT_FALSE(line.contains(delusion->Text())) << line.toStdString();
    }
}
