/*
 * Runs the ppp file editor of a one- or two-slot GPRS setup against files kept in memory as a map
 * from path to text. Load reads the peer, chat script and secrets files through a callback and
 * fills the slots' values. Write takes new values for both slots, edits the lines that were read
 * and returns the files to upload with their whole new text, so it needs a Load first. MarkWritten
 * reports a file as uploaded, after which the same values give no more changes for it. Input that
 * cannot be used throws EVX730Excetion, and several tests then write again to show that the
 * refusal changed no line.
 */
#include "GprsPppFiles.h"

#include "QtTestPrinters.h"
#include "V730Exception.h"

#include <QMap>

#include <gtest/gtest.h>

namespace {

using TSlot = TGprsPppFiles::TSlot;

// A controller with two slots sharing one chat script layout, other users'
// secrets and lines the window does not own.
class GprsPppFilesTest : public ::testing::Test
{
protected:
    // The texts hold oddities that later tests rely on: a carriage return, an empty line, a
    // secrets entry of another user and the same user name in both peers. Changing one of them
    // changes the expected results of several tests.
    GprsPppFilesTest()
    {
        // The \r ending the user line makes this file differ from its rewritten form even when
        // slot 1 keeps its values, so it turns up among the changes of such a write.
        texts["/etc/ppp/peers/kvq"] = "# slot 1\nuser mts\r\nconnect 'chat -v -f /etc/ppp/chat-kvq'\n"
                                      "noauth\n";
        texts["/etc/ppp/peers/kvq2"] = "user mts\nremotename sim2\nconnect 'chat -f /etc/ppp/chat-kvq2'\n";
        // The APN is the last quoted string of the CGDCONT line; the SGAUTH line ends with the
        // user and then the password. Both are "mts" here, so a test that must tell them apart
        // writes another password.
        texts["/etc/ppp/chat-kvq"] = "ABORT BUSY\n'' ATZ\nOK AT+CGDCONT=1,\"IP\",\"internet.mts.ru\"\n"
                                     "OK AT\\^SGAUTH=1,2,\"mts\",\"mts\"\nOK ATD*99#\n";
        texts["/etc/ppp/chat-kvq2"] = "OK AT+CGDCONT=1,\"IP\",\"m2m\"\nOK ATD*99#\n";
        texts["/etc/ppp/chap-secrets"] = "# client server secret\nother * secret1\n\nmts * mts\n";
        texts["/etc/ppp/pap-secrets"] = "mts * mts\n";
    }

    // Tests edit the map first and then call this, since the object works on what it read. A path
    // the map lacks comes back as an empty text.
    void load(bool twoSlots)
    {
        files.Load("kvq", twoSlots, [this](const QString& path) { return texts.value(path); });
    }
    // The marker for a missing path keeps "not to be uploaded" apart from "to be uploaded with an
    // empty text", which is a real result when the last secrets line goes.
    QString textOf(const QList<TGprsPppFiles::TChange>& changes, const QString& path) const
    {
        for (const auto& change : changes) {
            if (change.Path == path)
                return change.Text;
        }
        return "<unchanged>";
    }
    // Order and repeats are kept, so the result can show both the upload order and a file listed
    // twice.
    QStringList paths(const QList<TGprsPppFiles::TChange>& changes) const
    {
        QStringList result;
        for (const auto& change : changes)
            result.append(change.Path);
        return result;
    }

    QMap<QString, QString> texts;
    TGprsPppFiles files;
};

} // namespace

TEST_F(GprsPppFilesTest, LoadReadsEachSlotsValues)
{
    load(true);
    EXPECT_TRUE(files.TwoSlots());
    EXPECT_EQ(files.Slot(0).User, "mts");
    EXPECT_EQ(files.Slot(0).Apn, "internet.mts.ru");
    EXPECT_EQ(files.Slot(0).Password, "mts");
    // Whether the script has an SGAUTH line decides this flag: chat-kvq has one, chat-kvq2 has
    // none, hence true here and false for the second slot.
    EXPECT_TRUE(files.Slot(0).RadioAuth);
    EXPECT_EQ(files.Slot(1).Apn, "m2m");
    EXPECT_FALSE(files.Slot(1).RadioAuth);
    // The second peer sets remotename sim2, while the mts entry has * in the server place. A
    // lookup demanding the exact server name would leave this password empty.
    EXPECT_EQ(files.Slot(1).Password, "mts") << "the same key finds slot 1's line";
}

TEST_F(GprsPppFilesTest, PeersAndScriptsTheWindowCannotUseAreRefused)
{
    // Each case replaces one file of a set that otherwise loads. The peer file naming itself as
    // the script also carries an APN line, so a missing APN cannot be what gets it refused.
    const struct
    {
        const char* Path;
        const char* Text;
        const char* Error;
    } cases[] = {
        {"/etc/ppp/peers/kvq", "user mts\n", "Неизвестный сценарий установки соединения."},
        {"/etc/ppp/peers/kvq", "connect 'chat -f chat-kvq'\n", "Неизвестный сценарий обмена с модемом."},
        {"/etc/ppp/peers/kvq", "connect 'chat -f /etc/ppp/../x'\n", "Неизвестный сценарий обмена с модемом."},
        {"/etc/ppp/chat-kvq", "OK ATD*99#\n", "Неизвестный сценарий обмена с модемом."},
        {"/etc/ppp/peers/kvq", "connect 'chat -f /etc/ppp/chap-secrets'\n", "Неизвестный сценарий обмена с модемом."},
        {"/etc/ppp/peers/kvq", "OK AT+CGDCONT=1,\"IP\",\"a\"\nconnect 'chat -f /etc/ppp/peers/kvq'\n",
         "Неизвестный сценарий обмена с модемом."},
        {"/etc/ppp/peers/kvq", "connect 'chat -f /etc/ppp/peers/kvq2'\n", "Неизвестный сценарий обмена с модемом."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        // The old text goes back at the end of the pass, so that a later case meets one bad file
        // and not the sum of the earlier ones.
        const QString saved = texts[c.Path];
        texts[c.Path] = QString::fromUtf8(c.Text);
        try {
            load(false);
            // ADD_FAILURE notes the failure and goes on, unlike a FAIL or ASSERT, so the text is
            // still restored and the remaining cases still run.
            ADD_FAILURE() << "loaded";
        } catch (const EVX730Excetion& error) {
            EXPECT_EQ(error.Message(), QString::fromUtf8(c.Error));
        }
        texts[c.Path] = saved;
    }
}

// When both slots log in with the same user and password, one entry with * as the server serves
// them both, and no remotename is needed to choose between entries.
TEST_F(GprsPppFilesTest, TheSameUserAndPasswordOnBothSlotsWriteOneSecretsLine)
{
    load(true);
    const auto changes = files.Write({"internet", "beeline", "pw", false}, {"m2m", "beeline", "pw", false});
    // The old mts entry is gone, the new one stands after the other user's, and the empty line
    // between them is dropped.
    EXPECT_EQ(textOf(changes, "/etc/ppp/chap-secrets"), "# client server secret\nother * secret1\nbeeline * pw\n");
    EXPECT_EQ(textOf(changes, "/etc/ppp/pap-secrets"), "beeline * pw\n");
    EXPECT_EQ(textOf(changes, "/etc/ppp/peers/kvq2"), "user beeline\nconnect 'chat -f /etc/ppp/chat-kvq2'\n")
        << "no remotename";
    EXPECT_EQ(textOf(changes, "/etc/ppp/chat-kvq"), "ABORT BUSY\n'' ATZ\nOK AT+CGDCONT=1,\"IP\",\"internet\"\nOK ATD*99#\n")
        << "radio authentication off removes its line";
    // Secrets come first, then the script, then the peers. chat-kvq2 is absent because its APN is
    // still m2m and it had no SGAUTH line to lose.
    EXPECT_EQ(paths(changes), QStringList({"/etc/ppp/chap-secrets", "/etc/ppp/pap-secrets", "/etc/ppp/chat-kvq",
                                           "/etc/ppp/peers/kvq", "/etc/ppp/peers/kvq2"}))
        << "in their order; the second script's text did not change";
}

// The daemon picks a secret by client and server name. With one user and two passwords the client
// alone is ambiguous, so the entries get sim1 and sim2 as servers, and the remotename of each peer
// selects its own.
TEST_F(GprsPppFilesTest, TheSameUserWithTwoPasswordsSharesTheLoginBySimName)
{
    load(true);
    const auto changes = files.Write({"internet", "mts", "one", true}, {"m2m", "mts", "two", false});
    EXPECT_EQ(textOf(changes, "/etc/ppp/chap-secrets"),
              "# client server secret\nother * secret1\nmts sim1 one\nmts sim2 two\n");
    EXPECT_EQ(textOf(changes, "/etc/ppp/pap-secrets"), "mts sim1 one\nmts sim2 two\n");
    // This peer had no remotename, so the line is added at the end; the second peer has one, which
    // is replaced where it stood. The two blanks before the name and the one after it belong to
    // the written line, and the comparison counts them.
    EXPECT_EQ(textOf(changes, "/etc/ppp/peers/kvq"),
              "# slot 1\nuser mts\nconnect 'chat -v -f /etc/ppp/chat-kvq'\nnoauth\nremotename  sim1 \n");
    EXPECT_EQ(textOf(changes, "/etc/ppp/peers/kvq2"), "user mts\nremotename  sim2 \nconnect 'chat -f /etc/ppp/chat-kvq2'\n");
    EXPECT_EQ(textOf(changes, "/etc/ppp/chat-kvq"),
              "ABORT BUSY\n'' ATZ\nOK AT+CGDCONT=1,\"IP\",\"internet\"\nOK AT\\^SGAUTH=1,2,\"mts\",\"one\"\nOK ATD*99#\n");

    // Nothing changed since: nothing to upload once the files went.
    for (const auto& change : changes)
        files.MarkWritten(change.Path);
    EXPECT_TRUE(files.Write({"internet", "mts", "one", true}, {"m2m", "mts", "two", false}).isEmpty());
}

TEST_F(GprsPppFilesTest, AnEmptyPasswordRemovesTheSecretsLinesButKeepsTheUser)
{
    load(false);
    // With one slot loaded, the second argument is a placeholder: its empty values cause neither a
    // refusal nor a change.
    const auto changes = files.Write({"internet", "mts", "", true}, {});
    EXPECT_EQ(textOf(changes, "/etc/ppp/chap-secrets"), "# client server secret\nother * secret1\n");
    // The PAP file held nothing but the mts entry, so its new text is empty. It must still be
    // listed as a change, or the old password would stay on the controller.
    EXPECT_EQ(textOf(changes, "/etc/ppp/pap-secrets"), "");
    EXPECT_EQ(textOf(changes, "/etc/ppp/peers/kvq"), "# slot 1\nuser mts\nconnect 'chat -v -f /etc/ppp/chat-kvq'\nnoauth\n")
        << "the user stays; the CR of its line goes";
    EXPECT_FALSE(paths(changes).contains("/etc/ppp/peers/kvq2")) << "one slot";

    // Radio authentication on without a user: no line.
    const auto noUser = files.Write({"internet", "", "", true}, {});
    EXPECT_EQ(textOf(noUser, "/etc/ppp/chat-kvq"), "ABORT BUSY\n'' ATZ\nOK AT+CGDCONT=1,\"IP\",\"internet\"\nOK ATD*99#\n");
    EXPECT_EQ(textOf(noUser, "/etc/ppp/peers/kvq"),
              "# slot 1\nconnect 'chat -v -f /etc/ppp/chat-kvq'\nnoauth\n");
}

TEST_F(GprsPppFilesTest, AFileWithEmptyLinesIsRewrittenEvenWithoutChanges)
{
    load(false);
    // The values go back exactly as read, which leaves layout as the sole cause of an upload:
    // chap-secrets loses its empty line, the peer file its \r, and the script, having neither, is
    // not listed.
    const auto changes = files.Write(files.Slot(0), {});
    EXPECT_EQ(textOf(changes, "/etc/ppp/chap-secrets"), "# client server secret\nother * secret1\nmts * mts\n");
    EXPECT_EQ(textOf(changes, "/etc/ppp/peers/kvq"),
              "# slot 1\nuser mts\nconnect 'chat -v -f /etc/ppp/chat-kvq'\nnoauth\n")
        << "the CR goes";
    EXPECT_EQ(textOf(changes, "/etc/ppp/chat-kvq"), "<unchanged>");
}

// Lines of other users keep their content as the daemon reads it back: a
// CR left before the written LF would end the line early.
TEST_F(GprsPppFilesTest, OtherLinesReadBackUnchangedWhateverTheirLineEnds)
{
    // Carriage returns at the end of a line are dropped however many there are, a line made of
    // nothing else counts as empty and goes, and a missing final line feed is added. In the third
    // case "\r\r" vanishes and "other * s1\r\r\r" becomes "other * s1". A \r inside a line, as in
    // "a\rb", is content and stays.
    const struct
    {
        const char* Chap;
        const char* Written;
    } cases[] = {
        {"other * s1\r\r\nmts * mts\n", "other * s1\nmts * new\n"},
        {"other * s1\r\nmts * mts\r\n", "other * s1\nmts * new\n"},
        {"\r\r\nother * s1\r\r\r\nmts * mts", "other * s1\nmts * new\n"},
        {"a\rb * s1\nmts * mts\n", "a\rb * s1\nmts * new\n"},
    };
    for (const auto& c : cases) {
        texts["/etc/ppp/chap-secrets"] = c.Chap;
        load(false);
        const auto changes = files.Write({"internet", "mts", "new", false}, {});
        const QString written = textOf(changes, "/etc/ppp/chap-secrets");
        EXPECT_EQ(written, c.Written) << c.Chap;
        // The written text becomes the input of a second round with the same values. Were the
        // layout not stable, the file would be uploaded again on every save.
        texts["/etc/ppp/chap-secrets"] = written;
        load(false);
        EXPECT_EQ(textOf(files.Write({"internet", "mts", "new", false}, {}), "/etc/ppp/chap-secrets"), "<unchanged>")
            << "the written file reads back as written: " << c.Chap;
    }
}

TEST_F(GprsPppFilesTest, ValuesThatWouldBreakTheirLineAreRefusedBeforeAnythingChanges)
{
    load(true);
    // A blank would split the word, a double quote would end the string and # would start a
    // comment; Cyrillic letters are refused too. The cases for slot 2 give slot 1 valid values, so
    // the message has to name the right slot.
    const struct
    {
        TSlot One;
        TSlot Two;
        const char* Error;
    } cases[] = {
        {{"inter net", "u", "p", false}, {}, "Слот 1: недопустимые символы в поле \"Точка доступа (APN)\"."},
        {{"a\"b", "u", "p", false}, {}, "Слот 1: недопустимые символы в поле \"Точка доступа (APN)\"."},
        {{"apn", "u s", "p", false}, {}, "Слот 1: недопустимые символы в поле \"Имя пользователя\"."},
        {{"apn", "u", "p#q", false}, {}, "Слот 1: недопустимые символы в поле \"Пароль\"."},
        {{"apn", "u", "p", false}, {"apn", "u", "x\"y", false}, "Слот 2: недопустимые символы в поле \"Пароль\"."},
        {{"apn", "u", "p", false}, {"apn", "пользователь", "p", false},
         "Слот 2: недопустимые символы в поле \"Имя пользователя\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Error);
        try {
            files.Write(c.One, c.Two);
            ADD_FAILURE() << "written";
        } catch (const EVX730Excetion& error) {
            EXPECT_EQ(error.Message(), QString::fromUtf8(c.Error));
        }
    }
    // The slot still reports the value from Load, and writing both slots back then shows that the
    // lines behind the values were left alone as well.
    EXPECT_EQ(files.Slot(0).Apn, "internet.mts.ru");
    const auto changes = files.Write(files.Slot(0), files.Slot(1));
    EXPECT_EQ(textOf(changes, "/etc/ppp/chat-kvq"), "<unchanged>") << "the refusals changed no line";
}

TEST_F(GprsPppFilesTest, JournalTextsCarryNoPassword)
{
    load(true);
    const auto changes = files.Write({"internet", "mts", "one", true}, {"m2m", "mts", "two", false});
    for (const auto& change : changes) {
        SCOPED_TRACE(change.Path.toStdString());
        // "one" and "two" are the new passwords and secret1 is another user's. The old password
        // equals the user name, so it is searched for as the quoted pair: a plain mts would also
        // match the user, which may be shown.
        for (const char* secret : {"one", "two", "secret1", "\"mts\",\"mts\""}) {
            // Both texts are checked, since the one before the change holds the old passwords and
            // the one after it the new ones.
            EXPECT_FALSE(change.MaskedAfter.contains(QString::fromLatin1(secret))) << secret;
            EXPECT_FALSE(change.MaskedBefore.contains(QString::fromLatin1(secret))) << secret;
        }
    }
    EXPECT_EQ(TGprsPppFiles::MaskPasswords("# c s secret\nother * secret1 10.0.0.1\n", true),
              "# c s secret\nother * ****** 10.0.0.1\n");
    EXPECT_EQ(TGprsPppFiles::MaskPasswords("OK AT\\^SGAUTH=1,2,\"mts\",\"pw\"\n", false),
              "OK AT\\^SGAUTH=1,2,\"mts\",\"******\"\n");
}

// The secret of every entry is masked whole, however the daemon's quoting
// spells it, and nothing else is.
TEST(GprsPppFilesMask, TheWholeSecretOfEverySecretsEntryIsMasked)
{
    // The mask is six asterisks whatever the secret's length. A secret that runs over a line break
    // gets one mask per line and the break is kept, so "open\nsesame" in quotes gives two masks
    // and the same number of lines. After a "\" break the third word of the next line is masked
    // too, as with pw2, although that line continues the entry above.
    const struct
    {
        const char* Name;
        const char* Text;
        const char* Masked;
    } cases[] = {
        {"bare", "bob * secret 10.0.0.1\n", "bob * ****** 10.0.0.1\n"},
        {"quoted with blanks", "bob * \"open sesame\" *\n", "bob * ****** *\n"},
        {"single-quoted after tabs", "bob\t*\t'open sesame'\n", "bob\t*\t******\n"},
        {"quoted with escaped quotes", "bob * \"say \\\"open sesame\\\"\" *\n", "bob * ****** *\n"},
        {"an escaped blank", "bob * open\\ sesame *\n", "bob * ****** *\n"},
        {"quoted client and server", "\"b o b\" 'any host' \"open sesame\"\n", "\"b o b\" 'any host' ******\n"},
        {"a quote over a line break", "bob * \"open\nsesame\" *\nmts * pw\n", "bob * ******\n****** *\nmts * ******\n"},
        {"an unclosed quote", "bob * \"open sesame\n", "bob * ******\n"},
        {"missing", "bob *\n  bob\n\n", "bob *\n  bob\n\n"},
        {"comments", "# bob * secret\nbob * pw # was\n", "# bob * secret\nbob * ****** # was\n"},
        {"no final line feed, CR LF lines", "bob * pw\r\nmts * pw2", "bob * ******\nmts * ******"},
        {"a line carried on by \"\\\" after its secret", "bob * pw \\\nmts * pw2\n", "bob * ****** \\\nmts * ******\n"},
        {"a secret that \"\\\" carries over the break", "bob * \\\nfz * pw2\n", "bob * ******\n****** * ******\n"},
        {"a quote over the break, then an address", "bob * \"x\nfz\" 10.0.0.1\n", "bob * ******\n****** 10.0.0.1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(TGprsPppFiles::MaskPasswords(QString::fromLatin1(c.Text), true), QString::fromLatin1(c.Masked));
    }
    EXPECT_EQ(TGprsPppFiles::MaskPasswords("bob * \"open sesame\" *\n", false), "bob * \"open sesame\" *\n")
        << "only secrets files have entries";
}

// An entry put after a line that the daemon reads on into the next (an open
// quote, a "\" before the break) would be read as words of that line's entry:
// the write is refused whole, and the next one after a mend goes through.
TEST_F(GprsPppFilesTest, AnEntryALineAboveCarriesOnIsRefused)
{
    // In the third case the CHAP file could take its entry, and it is the PAP file that stands in
    // the way. An implementation editing file after file would be caught there with CHAP already
    // changed.
    const struct
    {
        const char* Name;
        const char* Chap;
        const char* Pap;
    } cases[] = {
        {"appended after a \"\\\"", "other * secret1 \\\n", "mts * mts\n"},
        {"appended after an open quote", "other * \"secret1\n", "mts * mts\n"},
        {"in place after a \"\\\"", "mts * mts\n", "other * secret1\\\nmts * mts\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        texts["/etc/ppp/chap-secrets"] = c.Chap;
        texts["/etc/ppp/pap-secrets"] = c.Pap;
        load(false);
        // A new user is appended to the CHAP file and replaced in the PAP one.
        const TSlot values = QString(c.Name).startsWith("appended") ? TSlot{"net", "fz", "pw", false}
                                                                    : TSlot{"net", "mts", "pw", false};
        try {
            files.Write(values, {});
            ADD_FAILURE() << "written";
        } catch (const EVX730Excetion& error) {
            // The prefix stops before the file name because the blocking line is in chap-secrets
            // in two cases and in pap-secrets in the third.
            EXPECT_TRUE(error.Message().startsWith("Файл /etc/ppp/")) << error.Message().toStdString();
            EXPECT_TRUE(error.Message().contains("Исправьте файл на контроллере.")) << error.Message().toStdString();
        }
        // Taking the slot's login off writes what it writes on files as read:
        // the refusal left no line changed.
        TGprsPppFiles fresh;
        fresh.Load("kvq", false, [this](const QString& path) { return texts.value(path); });
        // Without a user and password there is no entry to put after the carried-on line, so this
        // write goes through while the file is still as it was.
        const TSlot loggedOff{"net", "", "", false};
        const auto expected = fresh.Write(loggedOff, {});
        const auto written = files.Write(loggedOff, {});
        // Equal path lists also mean equal lengths, which the indexing of both lists below depends
        // on; hence an ASSERT that ends the test.
        ASSERT_EQ(paths(written), paths(expected));
        for (qsizetype i = 0; i < written.size(); ++i)
            EXPECT_EQ(written[i].Text, expected[i].Text) << written[i].Path.toStdString();
    }
    texts["/etc/ppp/chap-secrets"] = "other * secret1\n";
    texts["/etc/ppp/pap-secrets"] = "mts * mts\n";
    load(false);
    EXPECT_EQ(textOf(files.Write({"net", "fz", "pw", false}, {}), "/etc/ppp/chap-secrets"), "other * secret1\nfz * pw\n");
}

// The lines a slot owns are found where the daemon's files put them (after
// leading blanks, a commented-out copy aside) and stay the same lines from
// one write to the next: the second write replaces them again in place.
TEST_F(GprsPppFilesTest, OwnedLinesStayInPlaceWriteAfterWrite)
{
    const QString peer = "/etc/ppp/peers/kvq";
    const QString chat = "/etc/ppp/chat-kvq";
    // First and Second are written one after the other. A peer without a user line gets one at the
    // end, while a bare "user" keyword is filled in place. The SGAUTH line goes right after the
    // live APN line, even when that is the last one, and the commented-out APN keeps "old".
    const struct
    {
        const char* Name;
        const char* Peer;
        const char* Chat;
        TSlot First;
        TSlot Second;
        const char* PeerAfter;
        const char* ChatAfter;
    } cases[] = {
        {"user keyword without a name", "noauth\n user \nconnect 'chat -f /etc/ppp/chat-kvq'\n",
         "OK AT+CGDCONT=1,\"IP\",\"net\"\n", {"net", "mts", "pw", false}, {"net", "bee", "pw", false},
         "noauth\nuser bee\nconnect 'chat -f /etc/ppp/chat-kvq'\n", "OK AT+CGDCONT=1,\"IP\",\"net\"\n"},
        {"user after a tab", "noauth\n\tuser  old \nconnect 'chat -f /etc/ppp/chat-kvq'\n",
         "OK AT+CGDCONT=1,\"IP\",\"net\"\n", {"net", "mts", "pw", false}, {"net", "bee", "pw", false},
         "noauth\nuser bee\nconnect 'chat -f /etc/ppp/chat-kvq'\n", "OK AT+CGDCONT=1,\"IP\",\"net\"\n"},
        {"commented-out APN line above the live one", "connect 'chat -f /etc/ppp/chat-kvq'\n",
         "#OK AT+CGDCONT=1,\"IP\",\"old\"\nOK AT+CGDCONT=1,\"IP\",\"net\"\nOK ATD*99#\n", {"a", "mts", "pw", true},
         {"b", "mts", "pw", true}, "connect 'chat -f /etc/ppp/chat-kvq'\nuser mts\n",
         "#OK AT+CGDCONT=1,\"IP\",\"old\"\nOK AT+CGDCONT=1,\"IP\",\"b\"\nOK AT\\^SGAUTH=1,2,\"mts\",\"pw\"\n"
         "OK ATD*99#\n"},
        {"APN line last, radio authentication off again", "connect 'chat -f /etc/ppp/chat-kvq'\n",
         "ABORT BUSY\nOK AT+CGDCONT=1,\"IP\",\"net\"\n", {"a", "mts", "pw", true}, {"b", "mts", "pw", false},
         "connect 'chat -f /etc/ppp/chat-kvq'\nuser mts\n", "ABORT BUSY\nOK AT+CGDCONT=1,\"IP\",\"b\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        texts[peer] = c.Peer;
        texts[chat] = c.Chat;
        load(false);
        for (const TSlot& values : {c.First, c.Second}) {
            for (const auto& change : files.Write(values, {})) {
                // The map stands in for the controller after an upload. There is no Load between
                // the two writes, so the second has to find its lines by what the first left in
                // the object.
                texts[change.Path] = change.Text;
                files.MarkWritten(change.Path);
            }
        }
        EXPECT_EQ(texts[peer], QString::fromUtf8(c.PeerAfter));
        EXPECT_EQ(texts[chat], QString::fromUtf8(c.ChatAfter));
        EXPECT_EQ(paths(files.Write(c.Second, {})), QStringList{}) << "a third write changes nothing";
    }
}

// Two peers naming one chat script: one upload of it, and values the one file
// cannot hold for both slots are refused before anything changes.
TEST_F(GprsPppFilesTest, APeerScriptSharedByBothSlotsIsWrittenOnceWithOneValue)
{
    // The second peer now names the first slot's script, so both slots read their APN and radio
    // authentication from the same lines.
    texts["/etc/ppp/peers/kvq2"] = "user mts\nconnect 'chat -f /etc/ppp/chat-kvq'\n";
    load(true);
    EXPECT_EQ(files.Slot(1).Apn, "internet.mts.ru");

    // Each case differs from the first slot in one value. The password counts as well, because
    // with radio authentication on it is part of the script's SGAUTH line.
    const struct
    {
        const char* Name;
        TSlot Second;
    } refused[] = {
        {"other APN", {"m2m", "mts", "mts", true}},
        {"radio authentication off", {"internet.mts.ru", "mts", "mts", false}},
        {"other password", {"internet.mts.ru", "mts", "x", true}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.Name);
        try {
            files.Write({"internet.mts.ru", "mts", "mts", true}, c.Second);
            ADD_FAILURE() << "written";
        } catch (const EVX730Excetion& error) {
            EXPECT_EQ(error.Message(), "Слоты 1 и 2 используют один сценарий обмена с модемом (/etc/ppp/chat-kvq): "
                                       "точка доступа (APN) и авторизация в радиосети должны совпадать.");
        }
    }
    EXPECT_EQ(files.Slot(1).Apn, "internet.mts.ru");

    const auto changes = files.Write({"beeline", "mts", "mts", true}, {"beeline", "mts", "mts", true});
    // Both slots change this script, yet it may be listed once: a second entry would upload the
    // same file again.
    EXPECT_EQ(paths(changes).count("/etc/ppp/chat-kvq"), 1);
    EXPECT_EQ(textOf(changes, "/etc/ppp/chat-kvq"), "ABORT BUSY\n'' ATZ\nOK AT+CGDCONT=1,\"IP\",\"beeline\"\n"
                                                     "OK AT\\^SGAUTH=1,2,\"mts\",\"mts\"\nOK ATD*99#\n");
    // Radio authentication off on both: its line goes once.
    const auto off = files.Write({"beeline", "mts", "mts", false}, {"beeline", "", "", true});
    EXPECT_EQ(textOf(off, "/etc/ppp/chat-kvq"), "ABORT BUSY\n'' ATZ\nOK AT+CGDCONT=1,\"IP\",\"beeline\"\nOK ATD*99#\n");
}
