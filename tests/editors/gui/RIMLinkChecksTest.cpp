// The meters' link checks through command files on a FakeController: the
// files sent, the answers read back into states and texts, what is deleted
// and what stays, and the failures that must change nothing.

#include "RIMTopologyEditor.h"

#include "RIMTopologyFixture.h"

#include "QtTestPrinters.h"
#include "V730ErrorBox.h"
#include "V730Exception.h"
#include "V730RIMTopology.h"

namespace {

using TRow = TRIMListModel::TRow;

// Folder on the controller for commands and answers alike. The tests append file names directly,
// so the closing slash is needed.
const QString kAnswers = QStringLiteral("/usr/moravel/cmd/RaRaV/");

// Each meter is given as "id:serial@path", and both id and serial return in its file name:
// "1:1001" becomes plc5_check_1001_1 with pool 5. "0123" is there to show that a leading zero
// survives, so serials must stay text.
class RIMLinkChecksTest : public RIMTopologyFixture
{
protected:
    RIMLinkChecksTest()
    {
        PutMeters({"1:1001@/plc/cfg/5", "2:0123@/plc/cfg/5", "3:1002@/plc/cfg/5"});
    }

    // OnError is set before the load so that errors raised while loading are collected too. The
    // result is checked with EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    std::unique_ptr<TRIMTopologyEditor> Open()
    {
        auto editor = std::make_unique<TRIMTopologyEditor>(config, false, "xmlfile", kPool);
        editor->OnError = [this](std::exception& error) { Errors.append(ExceptionMessage(error)); };
        EXPECT_EQ(editor->LoadTopology(), TRIMTopologyEditor::TLoadResult::Loaded);
        return editor;
    }
    static void Select(TRIMTopologyEditor& editor, const QStringList& serials)
    {
        QList<TRow*> rows;
        for (const QString& serial : serials)
            rows.append(editor.Lists().FindDeviceRowBySerial(serial));
        editor.Lists().SetSelectedDevices(rows);
        // The first serial gets the focus. For an empty list value(0) gives a null pointer instead
        // of failing.
        editor.Lists().SetFocusedDevice(rows.value(0));
    }
    // State and "Проверка связи" text of the meter.
    static std::pair<int, QString> State(TRIMTopologyEditor& editor, const QString& serial)
    {
        // Reads the model and the list row separately, since either can be missing: -1 stands for
        // no meter, "<no row>" for no row.
        const TPlmNet* meter = editor.GetRIMConfig().PlmNets().FindBySerial(serial);
        const TRow* row = editor.Lists().FindDeviceRowBySerial(serial);
        return {meter ? meter->CheckState() : -1, row ? row->Cell(colDevCheckConnection) : QStringLiteral("<no row>")};
    }
    // The folder without the file that every refresh writes.
    QStringList AnswerFolder() const
    {
        QStringList names = QDir(controller.LocalPath(kAnswers)).entryList(QDir::Files, QDir::Name);
        names.removeOne(QStringLiteral("test.txt"));
        return names;
    }

    QStringList Errors;
};

TEST_F(RIMLinkChecksTest, FileNamesFollowPoolSerialAndIdCutAtTheFirstDash)
{
    EXPECT_EQ(TRIMLinkChecks::CommandName(5, "1001", "17"), "plc5_check_1001_17");
    EXPECT_EQ(TRIMLinkChecks::CommandFileName("plc5_check_1001_17"), "plc5_check_1001_17.cmd");
    // The cut falls on the id "17-2", which leaves 17. Extensions are compared with regard to
    // case, so "OK" is unknown.
    EXPECT_EQ(TRIMLinkChecks::CommandFileName("plc5_check_1001_17-2"), "plc5_check_1001_17.cmd");
    EXPECT_EQ(TRIMLinkChecks::CommandFileText("0123"), QByteArray("ID=0123"));
    const QList<std::pair<QString, int>> extensions {
        {"cmd", 1}, {"ok", 2}, {"near", 3}, {"fail", 4}, {"txt", -1}, {"OK", -1}, {"", -1}};
    for (const auto& [extension, state] : extensions)
        EXPECT_EQ(TRIMLinkChecks::StateOfExtension(extension), state) << extension.toStdString();
}

TEST_F(RIMLinkChecksTest, SendingLeavesOneCommandFilePerMeterAndMarksItWaiting)
{
    auto editor = Open();
    controller.PutFile(kAnswers + "keep.txt", "x");
    Select(*editor, {"1001", "0123"});
    editor->LinkChecks().SendChecks();

    EXPECT_EQ(controller.FileBytes(kAnswers + "plc5_check_1001_1.cmd"), QByteArray("ID=1001"));
    EXPECT_EQ(controller.FileBytes(kAnswers + "plc5_check_0123_2.cmd"), QByteArray("ID=0123"));
    EXPECT_FALSE(controller.Exists(kAnswers + "plc5_check_1002_3.cmd"));
    EXPECT_EQ(State(*editor, "1001"), std::make_pair(1, QStringLiteral("Ожидание ответа")));
    EXPECT_EQ(State(*editor, "0123"), std::make_pair(1, QStringLiteral("Ожидание ответа")));
    EXPECT_EQ(State(*editor, "1002"), std::make_pair(0, QString()));
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

TEST_F(RIMLinkChecksTest, AFailedSendKeepsTheStateAndTheNextMeterIsStillSent)
{
    auto editor = Open();
    Select(*editor, {"1001", "0123", "1002"});
    // Counted after Open, because loading already writes test.txt through SendFile.
    const int before = controller.CallCount(FakeController::Op::SendFile);
    // Two of the three sends fail, in different ways: a refusal adds no message, while an
    // exception has its text passed to OnError. Neither stops the loop, so "1002" still gets its
    // file.
    controller.RefuseNext(FakeController::Op::SendFile);
    controller.FailNext(FakeController::Op::SendFile, EVX730Excetion("Нет связи"));
    editor->LinkChecks().SendChecks();

    EXPECT_EQ(controller.CallCount(FakeController::Op::SendFile) - before, 3);
    EXPECT_EQ(State(*editor, "1001").first, 0);
    EXPECT_EQ(State(*editor, "0123").first, 0);
    EXPECT_EQ(State(*editor, "1002"), std::make_pair(1, QStringLiteral("Ожидание ответа")));
    EXPECT_EQ(AnswerFolder(), QStringList {"plc5_check_1002_3.cmd"});
    EXPECT_EQ(Errors, QStringList {"Нет связи"});
}

TEST_F(RIMLinkChecksTest, AnAbortStopsSendingTheMetersAfterIt)
{
    auto editor = Open();
    Select(*editor, {"1001", "0123"});
    // Set after Open, or the write of test.txt during the load would use up the failure. Unlike an
    // ordinary exception, the abort ends the loop and is not reported.
    controller.FailNext(FakeController::Op::SendFile, EVX730AbortUserExcetion());
    editor->LinkChecks().SendChecks();
    EXPECT_TRUE(AnswerFolder().isEmpty());
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(RIMLinkChecksTest, ASerialThatCouldMakeAPathGetsNoFileAndTheNextMeterGoesOn)
{
    // The serial becomes part of a file name, so one with a dot is refused before anything is
    // written. The meter stays at state 0 and the next one is sent.
    PutMeters({"1:10.01@/plc/cfg/5", "2:0123@/plc/cfg/5"});
    auto editor = Open();
    Select(*editor, {"10.01", "0123"});
    editor->LinkChecks().SendChecks();
    EXPECT_EQ(Errors, QStringList {"Недопустимые символы в номере счётчика \"10.01\""});
    EXPECT_EQ(AnswerFolder(), QStringList {"plc5_check_0123_2.cmd"});
    EXPECT_EQ(State(*editor, "10.01").first, 0);
}

TEST_F(RIMLinkChecksTest, AnswersSetStatesDeleteTheAnswersAndKeepCommandsAndOtherPools)
{
    auto editor = Open();
    // "1002" was not sent by this editor: its command file on the controller is enough to set it
    // to waiting. The names left over differ from an answer in one point each: pool 7, the unknown
    // serial 4444, the extension "log".
    for (const char* name : {"plc5_check_1001_1.ok", "plc5_check_0123_2.near", "plc5_check_1002_3.cmd",
                             "plc7_check_1002_3.fail", "plc5_check_4444_9.fail", "plc5_check_1002_3.log"})
        controller.PutFile(kAnswers + name, "");
    editor->LinkChecks().RefreshStates();

    EXPECT_EQ(State(*editor, "1001"), std::make_pair(2, QStringLiteral("На связи")));
    EXPECT_EQ(State(*editor, "0123"), std::make_pair(3, QStringLiteral("На связи напрямую")));
    EXPECT_EQ(State(*editor, "1002"), std::make_pair(1, QStringLiteral("Ожидание ответа")));
    EXPECT_EQ(ControllerText(kAnswers + "test.txt"), " ");
    // The answers of meters of the model are gone; a command, another pool's
    // answer, an answer of no meter and an unknown extension stay.
    EXPECT_EQ(AnswerFolder(), (QStringList {"plc5_check_1002_3.cmd", "plc5_check_1002_3.log", "plc5_check_4444_9.fail",
                                            "plc7_check_1002_3.fail"}));

    // Nothing left to read: a second refresh keeps what the first one set.
    editor->LinkChecks().RefreshStates();
    EXPECT_EQ(State(*editor, "1001").first, 2);
    EXPECT_EQ(State(*editor, "0123").first, 3);
}

TEST_F(RIMLinkChecksTest, AnAnswerForAMeterWithoutARowUpdatesTheModelOnly)
{
    auto editor = Open();
    // Drops the rows but not the meters, so the answer still finds "1002" in the model and sets
    // state 4.
    editor->Lists().Clear();
    controller.PutFile(kAnswers + "plc5_check_1002_3.fail", "");
    editor->LinkChecks().RefreshStates();
    EXPECT_EQ(State(*editor, "1002"), std::make_pair(4, QStringLiteral("<no row>")));
}

TEST_F(RIMLinkChecksTest, AFailedListingOrWriteChangesNothingAndSaysNothing)
{
    auto editor = Open();
    controller.PutFile(kAnswers + "plc5_check_1001_1.ok", "");
    // First the listing is refused, then the write throws. Both times the refresh gives up with
    // the answer file still in place, so a later refresh can read it. Nothing reaches OnError,
    // unlike a failed send.
    controller.RefuseNext(FakeController::Op::GetFileList);
    editor->LinkChecks().RefreshStates();
    controller.FailNext(FakeController::Op::SendFile, EVX730Excetion("Нет связи"));
    editor->LinkChecks().RefreshStates();
    EXPECT_EQ(State(*editor, "1001").first, 0);
    EXPECT_TRUE(controller.Exists(kAnswers + "plc5_check_1001_1.ok"));
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(RIMLinkChecksTest, EveryLoadReadsTheAnswersStillOnTheController)
{
    // Put there before Open, so it is the load itself, with no call to RefreshStates here, that
    // must read the answer and delete it.
    controller.PutFile(kAnswers + "plc5_check_0123_2.ok", "");
    auto editor = Open();
    EXPECT_EQ(State(*editor, "0123"), std::make_pair(2, QStringLiteral("На связи")));
    EXPECT_FALSE(controller.Exists(kAnswers + "plc5_check_0123_2.ok"));
}

} // namespace
