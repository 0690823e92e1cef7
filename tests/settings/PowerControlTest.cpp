// The load control: which devices take part, their states from the current
// values, the switching request and its answer, and the lifetime kept in
// "devices/cfg.ini".

#include "PowerControl.h"

#include "PowerControlFixture.h"
#include "V730PropertyList.h"

namespace {

// Both hooks are set in the constructor, so they are in place before a test's first Load. Reported
// errors and plugin requests pile up in call order, and the tests check both their number and
// their text.
class PowerControlTest : public PowerControlFixture
{
protected:
    PowerControlTest()
    {
        // An EVX730Excetion carries its text in Message(); for other exceptions what() is read as
        // UTF-8. The "context | message" form is what the prefix checks below compare against.
        power.SetErrorReporter([this](const QString& context, std::exception& error) {
            const auto* own = dynamic_cast<const EVX730Excetion*>(&error);
            errors << context + " | " + (own ? own->Message() : QString::fromUtf8(error.what()));
        });
        // The request is recorded before a failure is raised, so a request that fails still
        // counts. The function number goes in front, giving entries such as
        // "1:[/req/object/tags/1]...".
        controller.SetPluginHandler([this](const QString& request, int function) {
            requests << QString::number(function) + ":" + request;
            if (failure)
                failure();
            return answer;
        });
    }
    // Ids in row order, so comparing the list checks both which devices are shown and their
    // sequence.
    QStringList ids() const
    {
        QStringList shown;
        for (int row = 0; row < power.RowCount(); ++row)
            shown << power.Row(row).Id;
        return shown;
    }

    QStringList errors;
    QStringList requests;
    QString answer;
    std::function<void()> failure;
    // Declared last: it is destroyed before the string lists, so the reporter it holds can still
    // write to them for as long as it lives.
    TPowerControl power{config};
};

// Device 8 has the signals but is disabled, and device 9 has no relay in its type, so only 3 and 7
// remain.
TEST_F(PowerControlTest, EnabledDevicesWithTheThreeRelaySignalsTakePartWithTheirStates)
{
    ASSERT_TRUE(power.Load()) << errors.join('\n').toStdString();
    EXPECT_EQ(ids(), QStringList({"3", "7"}));
    // The number is the one-based position among the shown rows, not the device id: row 1 is
    // device 7 and shows "2".
    EXPECT_EQ(power.Row(1).Number, "2");
    EXPECT_EQ(power.Row(0).Description, "Ввод 3");
    EXPECT_FALSE(power.Row(0).State.isEmpty());
    // Taken from the S attribute, 20261215120000; the R attribute is one second later and would
    // show 12:00:01.
    EXPECT_EQ(power.Row(0).StateTime, "15.12.2026 12:00:00");
    EXPECT_FALSE(power.Row(0).Event.isEmpty());
    EXPECT_EQ(power.Row(0).EventTime, "15.12.2026 12:05:00");
    EXPECT_TRUE(power.Row(1).State.isEmpty()) << "no current value";
    EXPECT_EQ(power.Ttl(), TPowerControl::kDefaultTtl) << "no devices/cfg.ini: the default";
    EXPECT_FALSE(power.Changed());
    EXPECT_EQ(power.ControllerName(), "Подстанция");

    // With ExclusiveMode on, the same Load lists the controller itself, the disabled device and
    // the meter without a relay as well. The guard puts the flag back at the end of the test, and
    // the exact list shows that a second Load replaces the rows instead of appending to them.
    const TScopedGlobal<bool> extended(ExclusiveMode, true);
    ASSERT_TRUE(power.Load());
    EXPECT_EQ(ids(), QStringList({"self", "3", "7", "8", "9"}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(PowerControlTest, StatesThatCannotBeReadAreReportedAndTheCellsStay)
{
    ASSERT_TRUE(power.Load());
    const TPowerRow before = power.Row(0);
    ASSERT_FALSE(before.State.isEmpty());
    // A new value on the controller that never arrives.
    put("/tmp/tags.xml", "");
    // Arms a single failure, so the second RefreshStates below gets through without any reset.
    controller.FailNext(FakeController::Op::GetFile, EVX730Excetion("нет связи"));
    power.RefreshStates(true);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Ну удалось прочитать текущее состояние обмена")) << errors[0].toStdString();
    EXPECT_EQ(power.Row(0).State, before.State);
    EXPECT_EQ(power.Row(0).StateTime, before.StateTime);
    EXPECT_EQ(power.Row(0).Event, before.Event);
    // The busy mark has to be dropped on the error path too.
    EXPECT_FALSE(power.Busy());

    // Read again: the empty values empty the cells.
    power.RefreshStates(true);
    // Unlike a failed read, a successful one without device 3's tags clears what was shown.
    EXPECT_TRUE(power.Row(0).State.isEmpty());
    EXPECT_TRUE(power.Row(0).EventTime.isEmpty());
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(PowerControlTest, SwitchingSendsOneNumberedBlockPerDeviceAndShowsTheResults)
{
    ASSERT_TRUE(power.Load());
    // Result 0 shows the requested state behind ">>>", while another code shows its own text, here
    // 2 for device 7.
    answer = "<t N=\"dev$3\\relay\\CMD\" OResult=\"0\"/><t N=\"dev$7\\relay\\CMD\" OResult=\"2\"/>";
    power.Switch({0, 1}, true);
    ASSERT_EQ(requests.size(), 1);
    // The lifetime goes out in seconds: the default of 5 becomes 5 * 60 = 300. Switching on sends
    // value0=101, switching off 100.
    EXPECT_EQ(requests[0], "1:[/req/object/tags/1]\r\nparam=dev$3\\relay\\CMD\r\nvalue0=101\r\nvalue1=99\r\nttl=300\r\n"
                           "[/req/object/tags/2]\r\nparam=dev$7\\relay\\CMD\r\nvalue0=101\r\nvalue1=99\r\nttl=300\r\n");
    EXPECT_EQ(power.Row(0).State, ">>> Вкл");
    EXPECT_EQ(power.Row(1).State, "Управление запрещено");

    // Off, a device the answer does not name is left empty.
    answer = "<t N=\"dev$3\\relay\\CMD\" OResult=\"0\"/>";
    // Blocks follow the order of the rows passed in, not the table: with {1, 0} device 7 gets
    // block 1.
    power.Switch({1, 0}, false);
    EXPECT_TRUE(requests[1].contains("value0=100"));
    EXPECT_TRUE(requests[1].startsWith("1:[/req/object/tags/1]\r\nparam=dev$7"));
    EXPECT_EQ(power.Row(0).State, ">>> Выкл");
    EXPECT_TRUE(power.Row(1).State.isEmpty());
    // No rows: nothing is sent.
    power.Switch({}, true);
    EXPECT_EQ(requests.size(), 2);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Both kinds of exception must leave the row as Load filled it and yield exactly one error.
TEST_F(PowerControlTest, AFailedSwitchRestoresTheStatesAndNamesTheFailure)
{
    ASSERT_TRUE(power.Load());
    const QString before = power.Row(0).State;
    const struct
    {
        std::function<void()> Raise;
        const char* Context;
    } cases[] = {
        {[] { throw EVX730Excetion("нет связи"); }, "Не удалось выполнить операцию | нет связи"},
        {[] { throw EVX730UnsupportedFunction(); }, "Операция не поддерживается контроллером"},
    };
    // Errors are cleared on each pass so that the size check counts this case alone; failure is
    // simply overwritten by the next one.
    for (const auto& c : cases) {
        errors.clear();
        failure = c.Raise;
        power.Switch({0}, true);
        EXPECT_EQ(power.Row(0).State, before);
        EXPECT_EQ(power.Row(0).StateTime, "15.12.2026 12:00:00");
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith(QString::fromUtf8(c.Context))) << errors[0].toStdString();
    }
}

// The id is read as a number, so "dev$07" gives key "7". An element without OResult maps to "-1",
// and names that are not dev$ plus decimal digits are skipped. The answer needs no single root
// element, but malformed text gives an empty map, as does a DOCTYPE, whose entity would otherwise
// expand to device 3.
TEST_F(PowerControlTest, TheAnswerMapsDecimalDeviceIdsToTheirResults)
{
    const struct
    {
        const char* Answer;
        std::map<QString, QString> Results;
    } cases[] = {
        {"<a N=\"dev$3\\relay\\CMD\" OResult=\"1\"/><b N=\"dev$07\\x\" OResult=\"4\"/>", {{"3", "1"}, {"7", "4"}}},
        {"<a N=\"dev$12\"/>", {{"12", "-1"}}},
        {"<a N=\"self\\relay\" OResult=\"0\"/><a N=\"dev$x1\\r\" OResult=\"0\"/><a N=\"dev$-1\\r\" OResult=\"0\"/>",
         {}},
        {"<a N=\"dev$3\\r\" OResult=\"0\">", {}},  // not well-formed
        {"<!DOCTYPE b [<!ENTITY e \"dev$3\">]><a N=\"&e;\" OResult=\"0\"/>", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Answer);
        EXPECT_EQ(TPowerControl::ParseRelayAnswer(QString::fromUtf8(c.Answer)), c.Results);
    }
    EXPECT_EQ(TPowerControl::RelayResultText("3", true), "Неверный запрос (value0)");
    // The -1 of a missing OResult has no text, so it shows as an empty cell.
    EXPECT_EQ(TPowerControl::RelayResultText("-1", true), "");
}

TEST_F(PowerControlTest, TheLifetimeIsKeptInDevicesCfgWithTheRestOfTheFile)
{
    put("/usr/moravel/cfg/devices/cfg.ini", "[Other]\r\nkey=value\r\n[ControlPower]\r\nttl=7\r\nmode=1\r\n");
    ASSERT_TRUE(power.Load());
    EXPECT_EQ(power.Ttl(), 7);
    EXPECT_TRUE(power.Write()) << "nothing changed: nothing written";
    // Only a changed lifetime makes Write send the file; the other key of the section and the
    // other section must survive that.
    power.SetTtl(10);
    EXPECT_TRUE(power.Changed());
    ASSERT_TRUE(power.Write());
    EXPECT_FALSE(power.Changed());
    const TV730IniFile file = controllerIni("/usr/moravel/cfg/devices/cfg.ini");
    EXPECT_EQ(file.ReadString("ControlPower", "ttl", ""), "10");
    EXPECT_EQ(file.ReadString("ControlPower", "mode", ""), "1");
    EXPECT_EQ(file.ReadString("Other", "key", ""), "value");

    // The largest lifetime goes out in seconds without overflowing.
    power.SetTtl(2147483647);
    power.Switch({0}, true);
    // 2147483647 * 60 = 128849018820 does not fit in 32 bits, so the product has to be formed in a
    // wider type.
    EXPECT_TRUE(requests.last().contains("ttl=128849018820\r\n")) << requests.last().toStdString();

    // A failed write keeps the mark.
    controller.FailNext(FakeController::Op::SendFile, EVX730Excetion("нет связи"));
    EXPECT_FALSE(power.Write());
    EXPECT_TRUE(power.Changed());
    EXPECT_TRUE(errors.last().startsWith("Не удалось выполнить запись конфигурации!")) << errors.last().toStdString();
}

TEST_F(PowerControlTest, AnUnreadableSettingsFileFailsTheLoad)
{
    put("/usr/moravel/cfg/devices/cfg.ini", "[ControlPower]\r\nttl=7\r\n");
    ASSERT_TRUE(power.Load());
    // The devices are read already: the settings file is the first fetch.
    const int fetches = controller.CallCount(FakeController::Op::GetFile);
    controller.FailNext(FakeController::Op::GetFile, EVX730Excetion("нет связи"));
    EXPECT_FALSE(power.Load());
    // One fetch more than before means that Load stopped at the settings file. The rows of the
    // earlier successful Load must be gone too, not left as if they were current.
    EXPECT_EQ(controller.CallCount(FakeController::Op::GetFile), fetches + 1);
    EXPECT_EQ(power.RowCount(), 0);
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors[0].startsWith("Не удалось выполнить загрузку конфигурации.")) << errors[0].toStdString();
}

} // namespace
