// The GSM/GPRS connection parameters against the fake controller: the rows
// each slot layout shows, the point-to-point files written byte for byte
// with the journal and the service, the load's failures, refused values,
// a refused upload retried, Refresh reading the controller again (or keeping
// the rows when it cannot), and a preset filling a slot's rows.

#include "GprsParams.h"

#include "FormAccessPointSelector.h"
#include "ScriptedDialogPresenter.h"
#include "GprsParamsFixture.h"
#include "V730BlobProperties.h"
#include "V730PropertyList.h"
#include "V730TypedNodes.h"

#include <QTableWidget>

namespace {

// Holds the object under test and records what it reports and uploads. Errors and refusals go into
// one list and uploaded paths into another, so a test can compare both the texts and the order of
// uploads.
class GprsParamsTest : public GprsParamsFixture
{
protected:
    GprsParamsTest()
    {
        // Stored as "context | message", while a refusal is stored as its bare text. The tests
        // compare these strings, so the separator is part of what they expect.
        params.SetErrorReporter([this](const QString& context, std::exception& error) {
            errors << context + " | " + ExceptionText(error);
        });
        params.OnRefusal = [this](const QString& text) { errors << text; };
        controller.AfterSend = [this](const QString& path) { sent << path; };
    }

    // Looks the row up at each call, so a test does not hold on to a row across a Load or Refresh.
    TV730CustomProperty& row(const QString& name) const { return params.Properties()->Get(name); }
    QStringList rowNames() const
    {
        QStringList names;
        for (int i = 0; i < params.Properties()->GetCount(); ++i)
            names << params.Properties()->GetItem(i)->Name();
        return names;
    }

    TGprsParams params{config};
    QStringList errors;
    // Every path handed to AfterSend, in order. Tests that care only about the daemon's files pass
    // it through ppp().
    QStringList sent;
};

} // namespace

TEST_F(GprsParamsTest, OneOrTwoSlotsByTheSecondPeerFile)
{
    ASSERT_TRUE(params.Load()) << errors.join('\n').toStdString();
    EXPECT_TRUE(params.TwoSlots());
    EXPECT_FALSE(params.Modified());
    EXPECT_EQ(row("Slot1APN").GetDisplayText(), "internet.mts.ru");
    EXPECT_EQ(row("Slot1User").GetValue().toString(), "mts");
    EXPECT_EQ(row("Slot1Pswd").GetValue().toString(), "mtspass");
    // The value is the password itself, while the text for display is only stars, seven for this
    // seven-letter password.
    EXPECT_EQ(row("Slot1Pswd").GetDisplayText(), "*******");
    EXPECT_EQ(row("Slot2User").GetValue().toString(), "beeline");
    EXPECT_EQ(row("Slot2Pswd").GetValue().toString(), "blpass");
    // The slot's script has no SGAUTH line, which reads as the option being off.
    EXPECT_FALSE(row("Slot2SGAUTH").GetValue().toBool());
    EXPECT_EQ(row("Slot2APN").Group(), "Параметры слота 2");
    EXPECT_TRUE(rowNames().contains("GSMType")) << "two slots keep every service property";
    EXPECT_EQ(row("GSMType").GetValue().toInt(), 2);
    EXPECT_EQ(params.ControllerName(), "Подстанция");

    controller.DeleteFile(kPeer2, true);
    // The configuration keeps files it has read, so without the Reset the next Load could still
    // find the deleted peer.
    config.Reset();
    ASSERT_TRUE(params.Load());
    EXPECT_FALSE(params.TwoSlots());
    // Sorted, as only the set of rows matters here. With one slot GSMType is gone and GPRSSchedule
    // is the only row left that is not a slot row.
    QStringList names = rowNames();
    names.sort();
    EXPECT_EQ(names, QStringList({"GPRSSchedule", "Slot1APN", "Slot1Pswd", "Slot1SGAUTH", "Slot1User"}));
    EXPECT_EQ(row("Slot1APN").Group(), "Параметры соединения");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(GprsParamsTest, SharedLoginWritesBothFilesByteExactJournalledWithoutPasswords)
{
    const TScopedGlobal<bool> localMode{LocalConfigMode, true};
    ASSERT_TRUE(params.Load());
    // Both slots now use the login "mts" with different passwords, so the user name alone no
    // longer tells the two secrets apart. The server field does it instead: sim1 or sim2 in the
    // secrets files, matched by a remotename line in each peer.
    row("Slot2User").SetValue(QStringLiteral("mts"));
    row("Slot2Pswd").SetValue(QStringLiteral("second"));
    row("Slot1SGAUTH").SetValue(true);
    row("Slot2APN").SetValue(QStringLiteral("m2m.beeline.ru"));
    EXPECT_TRUE(params.Modified());
    ASSERT_TRUE(params.Save()) << errors.join('\n').toStdString();
    EXPECT_FALSE(params.Modified());

    // The entries are changed in place: "mts * mtspass" becomes "mts sim1 mtspass" and "beeline *
    // blpass" becomes "mts sim2 second". The heading and the other user's secret keep their bytes.
    EXPECT_EQ(bytes(kChap), "# client server secret\nother * topsecret\nmts sim1 mtspass\nmts sim2 second\n");
    EXPECT_EQ(bytes(kPap), "mts sim1 mtspass\nmts sim2 second\n");
    EXPECT_EQ(bytes(kPeer1), "# slot 1\nuser mts\nconnect 'chat -v -f /etc/ppp/chat-kvq'\nnoauth\n"
                             "remotename  sim1 \n");
    EXPECT_EQ(bytes(kPeer2), "user mts\nconnect 'chat -f /etc/ppp/chat-kvq2'\nremotename  sim2 \n");
    // Only slot 1 has the option on, so its script gains a line with user and password between the
    // access point and the dial command. Slot 2's script changes in its access point alone.
    EXPECT_EQ(bytes(kChat1), "ABORT BUSY\nOK AT+CGDCONT=1,\"IP\",\"internet.mts.ru\"\n"
                             "OK AT\\^SGAUTH=1,2,\"mts\",\"mtspass\"\nOK ATD*99#\n");
    EXPECT_EQ(bytes(kChat2), "OK AT+CGDCONT=1,\"IP\",\"m2m.beeline.ru\"\nOK ATD*99#\n");
    // All six files changed. Both secrets files go first, then for each slot the script before the
    // peer.
    EXPECT_EQ(ppp(sent), QStringList({kChap, kPap, kChat1, kPeer1, kChat2, kPeer2}));

    // Kept by the local mode until a save to a controller: every entry as made.
    QStringList keys;
    QString values;
    for (const auto& change : config.Changes()) {
        if (!change->Key().startsWith("/etc/ppp/"))
            continue;
        keys << change->Key();
        // An entry is filed under the service's path, with the file's path as its key.
        EXPECT_EQ(change->Path(), "/srv/cfg/aggprsconnect");
        EXPECT_EQ(change->Kind(), "M");
        values += change->OldValue() + change->NewValue();
    }
    EXPECT_EQ(keys, QStringList({kChap, kPap, kChat1, kPeer1, kChat2, kPeer2}));
    // Old and new texts are searched together, so a replaced password and another user's secret
    // must be hidden just like the new ones.
    for (const char* secret : {"topsecret", "mtspass", "blpass", "second"})
        EXPECT_FALSE(values.contains(QString::fromLatin1(secret))) << secret;
    // A secret is shown as six stars whatever its length: "second" has six letters here, "mtspass"
    // in the next check has seven.
    EXPECT_TRUE(values.contains("mts sim2 ******"));
    EXPECT_TRUE(values.contains("SGAUTH=1,2,&quot;mts&quot;,&quot;******&quot;")) << values.toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    // The same values again: nothing to upload.
    sent.clear();
    // Each file is compared with its last known text, so a save without edits sends none of them.
    ASSERT_TRUE(params.Save());
    EXPECT_TRUE(ppp(sent).isEmpty()) << ppp(sent).join(' ').toStdString();

    // Read back as written.
    config.Reset();
    // The Reset before this makes Load read the uploaded files and not the copies kept in memory.
    ASSERT_TRUE(params.Load());
    EXPECT_EQ(row("Slot2Pswd").GetValue().toString(), "second");
    EXPECT_TRUE(row("Slot1SGAUTH").GetValue().toBool());
}

// The secrets files may hold any entry the daemon reads: the journal shows
// none of their secrets, quoted or not.
TEST_F(GprsParamsTest, TheJournalShowsNoSecretHoweverItIsQuoted)
{
    const TScopedGlobal<bool> localMode{LocalConfigMode, true};
    // Covers a quoted secret with a space, single quotes followed by an address, escaped quotes
    // inside quotes, and a secret running over a line end. Masking one word or one line at a time
    // would leave "sesame" or "second" readable.
    raw(kChap, "# client server secret\nbob * \"open sesame\" *\neve * 'two words' 10.0.0.1\n"
               "carl * \"say \\\"hi there\\\"\"\ndan * \"first\nsecond\"\nmts * mtspass\nbeeline * blpass\n");
    ASSERT_TRUE(params.Load()) << errors.join('\n').toStdString();
    // Some value has to change, or the file would not be written and there would be no journal
    // entry to look at.
    row("Slot1Pswd").SetValue(QStringLiteral("newpass"));
    ASSERT_TRUE(params.Save()) << errors.join('\n').toStdString();
    QString journalled;
    for (const auto& change : config.Changes()) {
        if (change->Key() == kChap)
            journalled += change->OldValue() + u'|' + change->NewValue();
    }
    // Guards the checks below, which would all pass on an empty journal.
    ASSERT_TRUE(journalled.contains("mts * ******")) << journalled.toStdString();
    // Each word of a secret is looked for by itself, so a secret that is only partly masked also
    // fails.
    for (const char* secret : {"open", "sesame", "two", "words", "hi", "there", "first", "second", "mtspass", "newpass",
                               "blpass"})
        EXPECT_FALSE(journalled.contains(QString::fromLatin1(secret))) << secret << ": " << journalled.toStdString();
    // Only the secret is replaced; the field after it stays in place.
    EXPECT_TRUE(journalled.contains("bob * ****** *"));
}

TEST_F(GprsParamsTest, ServiceValuesAreStoredWithTheConfiguration)
{
    ASSERT_TRUE(params.Load());
    row("GSMType").SetValue(3);
    ASSERT_TRUE(params.Save());
    // Read from the controller's file and not from the row. A missing key gives the empty default,
    // which converts to 0 and fails the comparison.
    EXPECT_EQ(controllerIni("/usr/moravel/cfg/srv/aggprsconnect.ini").ReadString("/srv/cfg/aggprsconnect", "GSMType",
                                                                                "")
                  .toInt(),
              3);
    EXPECT_FALSE(Decode1251(bytes("/usr/moravel/cfg/srv/aggprsconnect.ini")).contains("Slot1"))
        << "the slot rows have no key in the service";
}

TEST_F(GprsParamsTest, FailedLoadsNameTheirReasonAndRefuseTheWrite)
{
    // Arrange spoils one thing in an otherwise good setup; Message is the reason expected after
    // the common first sentence.
    struct TCase
    {
        const char* Name;
        std::function<void()> Arrange;
        QString Message;
    };
    const TCase cases[] = {
        {"no service", [this] { put("/usr/moravel/cfg/srv/list.ini", "[/srv/list]\r\n"); },
         "Конфигурация устройства GPRS не найдена."},
        {"unset operator", [] { ProgramSettings.PppOperatorName.clear(); },
         "Неизвестный сценарий установки соединения."},
        {"operator with a path", [] { ProgramSettings.PppOperatorName = "../kvq"; },
         "Неизвестный сценарий установки соединения."},
        // Even where the controller has a peer of that name.
        {"operator ending in a line feed",
         [this] {
             // The peer file is put under the very same odd name, so the failure has to come from
             // the name being refused and not from a file that is not there.
             ProgramSettings.PppOperatorName = "kvq\n";
             raw(kPeer1 + "\n", "user mts\nconnect 'chat -f /etc/ppp/chat-kvq'\n");
         },
         "Неизвестный сценарий установки соединения."},
        {"no peer", [this] { controller.DeleteFile(kPeer1, true); },
         "Неизвестный сценарий установки соединения."},
        {"relative script", [this] { raw(kPeer1, "connect 'chat -f ../chat-kvq'\n"); },
         "Неизвестный сценарий обмена с модемом."},
        {"no script", [this] { controller.DeleteFile(kChat2, true); },
         "Неизвестный сценарий обмена с модемом."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Several cases overwrite the operator name, so it is set to "kvq" for each round and
        // restored at its end.
        const TScopedGlobal<QString> name{ProgramSettings.PppOperatorName, QStringLiteral("kvq")};
        putFiles();
        // The order matters: good files first, then the kept copies dropped, then the case's own
        // change, so that Load reads the controller in exactly that state.
        config.Reset();
        c.Arrange();
        errors.clear();
        sent.clear();
        EXPECT_FALSE(params.Load());
        EXPECT_FALSE(params.Loaded());
        EXPECT_EQ(errors, QStringList({"Не удалось загрузить конфигурацию. | " + c.Message}));
        errors.clear();
        // After a failed load there is no file text to build on, so Save must refuse with its own
        // message and upload nothing.
        EXPECT_FALSE(params.Save());
        EXPECT_EQ(errors,
                  QStringList({"Невозможно выполнить запись, т.к. загрузка параметров завершилась с ошибкой."}));
        EXPECT_TRUE(ppp(sent).isEmpty());
    }
}

TEST_F(GprsParamsTest, ARefusedValueWritesNothingAndNamesOnlySlotAndField)
{
    ASSERT_TRUE(params.Load());
    // A "#" begins a comment in the secrets files, so this password could not be stored as typed.
    row("Slot2Pswd").SetValue(QStringLiteral("a#b"));
    // This edit is valid and belongs to the other slot. It must not be written either: the values
    // of both slots are checked before the first upload.
    row("Slot1APN").SetValue(QStringLiteral("other.apn"));
    sent.clear();
    EXPECT_FALSE(params.Save());
    // The message names the slot and the field but not the refused text, which here is a password.
    EXPECT_EQ(errors, QStringList({"Не удалось выполнить запись конфигурации. | Слот 2: недопустимые символы в поле "
                                   "\"Пароль\"."}));
    EXPECT_TRUE(ppp(sent).isEmpty());
    EXPECT_EQ(bytes(kChat1), "ABORT BUSY\nOK AT+CGDCONT=1,\"IP\",\"internet.mts.ru\"\nOK ATD*99#\n");
    // The edits stay pending, so the user can correct the value and save again.
    EXPECT_TRUE(params.Modified());
}

TEST_F(GprsParamsTest, ARefusedUploadIsAnErrorAndTheNextWriteRetriesIt)
{
    ASSERT_TRUE(params.Load());
    row("Slot1Pswd").SetValue(QStringLiteral("newpass"));
    // Refuses one upload only. The first file sent is the CHAP secrets file, so that is the one
    // named in the error.
    controller.RefuseNext(FakeController::Op::SendFile);
    EXPECT_FALSE(params.Save());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Не удалось выполнить запись конфигурации. | Не удалось записать файл "
                                     "/etc/ppp/chap-secrets"))
        << errors[0].toStdString();
    EXPECT_FALSE(errors[0].contains("newpass"));
    // A failed save must leave the object modified, or the unsaved password would look stored.
    EXPECT_TRUE(params.Modified());
    EXPECT_EQ(bytes(kChap), "# client server secret\nother * topsecret\nmts * mtspass\nbeeline * blpass\n");

    errors.clear();
    sent.clear();
    ASSERT_TRUE(params.Save()) << errors.join('\n').toStdString();
    // The refused text was not taken as written, so it still differs and goes out again. The
    // scripts are not sent: without the SGAUTH option they do not hold the password.
    EXPECT_EQ(ppp(sent), QStringList({kChap, kPap, kPeer1}))
        << "the secrets again; the peer loses its CR once";
    // The two slots have different logins here, so the server field stays "*" and no sim1 or sim2
    // is needed.
    EXPECT_EQ(bytes(kChap), "# client server secret\nother * topsecret\nmts * newpass\nbeeline * blpass\n");
}

// Refresh reads the controller again, not what the configuration kept from
// the last read: the files, the slot count and the service's values show as
// they are now and the user's edits are gone.
TEST_F(GprsParamsTest, RefreshShowsTheControllerAsItIsNow)
{
    ASSERT_TRUE(params.Load());
    ASSERT_TRUE(params.TwoSlots());
    // One edit in a slot row and one in a service row, as the two kinds are stored in different
    // files.
    row("Slot1User").SetValue(QStringLiteral("edited"));
    row("GSMType").SetValue(5);
    ASSERT_TRUE(params.Modified());

    // The files change behind the object's back. The added SGAUTH line must also switch on an
    // option that was off at the first load.
    raw(kChat1, "ABORT BUSY\nOK AT+CGDCONT=1,\"IP\",\"m2m.mts.ru\"\nOK AT\\^SGAUTH=1,2,\"mts\",\"fresh\"\n");
    raw(kChap, "mts * fresh\nbeeline * blpass\n");
    raw(kPap, "mts * fresh\nbeeline * blpass\n");
    put("/usr/moravel/cfg/srv/aggprsconnect.ini", "[/srv/cfg/aggprsconnect]\r\nGSMType=4\r\n");
    // There is no config.Reset() before this call: Refresh itself has to drop the copies kept from
    // the first load.
    ASSERT_TRUE(params.Refresh()) << errors.join('\n').toStdString();
    EXPECT_EQ(row("Slot1APN").GetValue().toString(), "m2m.mts.ru");
    EXPECT_EQ(row("Slot1User").GetValue().toString(), "mts");
    EXPECT_EQ(row("Slot1Pswd").GetValue().toString(), "fresh");
    EXPECT_TRUE(row("Slot1SGAUTH").GetValue().toBool());
    EXPECT_EQ(row("GSMType").GetValue().toInt(), 4) << "the service is read again too";
    EXPECT_FALSE(params.Modified());
    // Besides the object's own flag, each row must have lost its mark as edited.
    for (const QString& name : rowNames())
        EXPECT_FALSE(row(name).IsModified()) << name.toStdString();

    // The second slot's peer gone: one slot from now on.
    controller.DeleteFile(kPeer2, true);
    ASSERT_TRUE(params.Refresh());
    EXPECT_FALSE(params.TwoSlots());
    EXPECT_FALSE(rowNames().contains("Slot2APN"));

    // The password as it was before the controller changed it: compared with
    // the text read now, so it is uploaded.
    row("Slot1Pswd").SetValue(QStringLiteral("mtspass"));
    // "mtspass" equals the value of the first load but not the "fresh" read since. A comparison
    // with the older text would find no difference and upload nothing.
    ASSERT_TRUE(params.Save()) << errors.join('\n').toStdString();
    EXPECT_EQ(bytes(kChap), "mts * mtspass\nbeeline * blpass\n");
    EXPECT_EQ(bytes(kPap), "mts * mtspass\nbeeline * blpass\n");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// A Refresh that cannot read keeps the rows shown, edits included, says why
// and refuses to write them over files it could not read; a later Refresh
// that reads again makes the window writable.
TEST_F(GprsParamsTest, AFailedRefreshKeepsTheRowsAndRefusesTheWrite)
{
    struct TCase
    {
        const char* Name;
        std::function<void()> Arrange;
        QString Message;
    };
    const TCase cases[] = {
        {"script gone", [this] { controller.DeleteFile(kChat1, true); }, "Неизвестный сценарий обмена с модемом."},
        {"peer without its connect line", [this] { raw(kPeer1, "user mts\n"); },
         "Неизвестный сценарий установки соединения."},
        {"service gone", [this] { put("/usr/moravel/cfg/srv/list.ini", "[/srv/list]\r\n"); },
         "Конфигурация устройства GPRS не найдена."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        putFiles();
        // Starts each case from a good state, which also ends the failure left by the case before.
        ASSERT_TRUE(params.Refresh());
        row("Slot1User").SetValue(QStringLiteral("edited"));
        // Kept so that the failed Refresh can be shown to leave the very same list object in
        // place, not a new one with equal rows.
        TV730PropertyList* shown = params.Properties();
        c.Arrange();
        errors.clear();
        sent.clear();
        EXPECT_FALSE(params.Refresh());
        EXPECT_EQ(errors, QStringList({"Не удалось загрузить конфигурацию. | " + c.Message}));
        EXPECT_EQ(params.Properties(), shown);
        EXPECT_EQ(row("Slot1User").GetValue().toString(), "edited");
        EXPECT_EQ(row("Slot2User").GetValue().toString(), "beeline");
        // The rows are still there but no longer count as loaded, and the Save below is refused.
        EXPECT_FALSE(params.Loaded());

        errors.clear();
        EXPECT_FALSE(params.Save());
        EXPECT_EQ(errors,
                  QStringList({"Невозможно выполнить запись, т.к. загрузка параметров завершилась с ошибкой."}));
        EXPECT_TRUE(ppp(sent).isEmpty());

        putFiles();
        errors.clear();
        ASSERT_TRUE(params.Refresh()) << errors.join('\n').toStdString();
        // The edit that outlived the failed Refresh is dropped by the successful one, which shows
        // the controller's value again.
        EXPECT_EQ(row("Slot1User").GetValue().toString(), "mts");
        // Nothing is edited at this point; the call shows that the refusal has been lifted.
        EXPECT_TRUE(params.Save()) << errors.join('\n').toStdString();
    }
}

TEST_F(GprsParamsTest, APresetFillsTheSlotsAccessPointUserAndPassword)
{
    // Reads the list from the source tree. The checks below use fixed positions, so reordering or
    // extending that file means changing them too.
    const QList<TAccessPoint> points = LoadAccessPoints(qEnvironmentVariable("OVX_TEST_SOURCE_DIR") +
                                                        "/../../data/Local/ppp/accesspoints.ini");
    ASSERT_EQ(points.size(), 5);
    EXPECT_EQ(points[3].Name, "Мегафон Цент");
    EXPECT_EQ(points[3].Apn, "internet");
    EXPECT_EQ(points[1].User, "tordask");
    // A preset may come without a user, but each one must have an access point, as the loop below
    // checks.
    EXPECT_TRUE(points[4].User.isEmpty());
    for (const TAccessPoint& point : points)
        EXPECT_FALSE(point.Apn.isEmpty()) << point.Name.toStdString();

    // The dialog takes its presets from the configuration folder, so the same list is copied there
    // before it is opened.
    QDir().mkpath(ConfigFolder() + "Local/ppp");
    WriteFileBytes(AccessPointsFile(), ReadFileBytes(qEnvironmentVariable("OVX_TEST_SOURCE_DIR") +
                                                     "/../../data/Local/ppp/accesspoints.ini"));
    RegisterAccessPointSelector();
    ASSERT_TRUE(params.Load());
    int shown = 0;
    // Set after Load, so only calls caused by the preset are counted. One is expected although
    // three rows change.
    params.OnShow = [&shown] { ++shown; };
    TScriptedDialogPresenter dialogs;
    dialogs.AnswerNextDialog([](QDialog& dialog) {
        auto& selector = dynamic_cast<TfrmAccessPointSelector&>(dialog);
        EXPECT_EQ(selector.windowTitle(), "Стандартные точки доступа");
        EXPECT_EQ(selector.Grid()->rowCount(), 5);
        EXPECT_EQ(selector.Grid()->horizontalHeaderItem(2)->text(), "Пользоавтель");
        selector.Grid()->setCurrentCell(2, 0);
        // Stands in for a double click on the third preset. The dialog closes itself in answer to
        // the signal, and its own result is handed back.
        emit selector.Grid()->cellDoubleClicked(2, 0);
        return dialog.result();
    });
    // The slot follows from the row being edited: starting from slot 2's access point fills that
    // slot's three rows. The cast throws if the row is of another kind.
    dynamic_cast<TV730BlobProperty&>(row("Slot2APN")).Edit(nullptr);
    EXPECT_EQ(row("Slot2APN").GetValue().toString(), "m2m.beeline.ru");
    EXPECT_EQ(row("Slot2User").GetValue().toString(), "tordask");
    EXPECT_EQ(row("Slot2Pswd").GetValue().toString(), "tordask");
    EXPECT_EQ(row("Slot1User").GetValue().toString(), "mts") << "the other slot keeps its values";
    EXPECT_TRUE(params.Modified());
    EXPECT_EQ(shown, 1);

    // Cancelled: nothing changes.
    dialogs.AnswerNextDialog([](QDialog& dialog) {
        // Closes the dialog without a choice; the edited row must then keep its loaded value.
        dialog.reject();
        return dialog.result();
    });
    dynamic_cast<TV730BlobProperty&>(row("Slot1APN")).Edit(nullptr);
    EXPECT_EQ(row("Slot1APN").GetValue().toString(), "internet.mts.ru");
}
