/*
 * Drives TMassUpdateModel without a window: a test host supplies three controllers, scripted
 * answers stand in for message boxes, and two string lists collect the lines meant for the panes.
 * A typical test gives the model a script, marks or focuses rows, queues the answer to the
 * confirmation, starts a run and then compares the rows, logs and results file. Mass runs continue
 * through the event loop and have to be pumped to their end, while RunSelected has finished its
 * row when it returns. Answers are queued before the call that asks for them, because that call
 * opens the box itself.
 */
#include "MassUpdateModel.h"

#include "DialogService.h"
#include "MassUpdateScriptHost.h"
#include "MassUpdateTestHost.h"
#include "ProfileIniFile.h"
#include "PumpUntil.h"
#include "QtTestPrinters.h"
#include "ScriptedDialogPresenter.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const QString kIdA = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
const QString kIdB = QStringLiteral("BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB");
const QString kIdC = QStringLiteral("CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC");

class MassUpdateModelTest : public ::testing::Test
{
protected:
    MassUpdateModelTest()
        : m_host({{kIdA, QStringLiteral("Альфа")}, {kIdB, QStringLiteral("Бета")}, {kIdC, QStringLiteral("Гамма")}}),
          m_model(m_host)
    {
        // The package path comes before the list is filled, and the controllers' logs are later
        // looked up in the tmp folder beside it. PauseMs is cut to 1 so that runs of several
        // passes stay short.
        m_model.SetPackageFile(m_dir.filePath(QStringLiteral("mass.update")));
        m_model.PauseMs = 1;
        m_model.GeneralPaneLine = [this](const QString& line) { m_general.append(line); };
        m_model.ScriptPaneLine = [this](const QString& line) { m_script.append(line); };
        m_model.FillControllerList(false, false);
    }

    // Rows are looked up by identifier, so the tests don't depend on the list's order. The result
    // is -1 when the controller has no row, for instance while unmarked rows are hidden.
    int rowOf(const QString& id) const
    {
        for (int i = 0; i < m_model.rowCount(); ++i)
            if (m_model.Row(i).GUID == id)
                return i;
        return -1;
    }
    // Marks go through setData with the check state role, the path a click on a check box in a
    // view takes.
    void markAll()
    {
        for (int i = 0; i < m_model.rowCount(); ++i)
            m_model.setData(m_model.index(i, TMassUpdateModel::ColProcess), Qt::Checked, Qt::CheckStateRole);
    }
    void runAll()
    {
        // The Yes must be waiting before the start asks for it. StartMassUpdate returns while the
        // run is still going, hence the pumping. A failed ASSERT here leaves this helper, not the
        // test that called it.
        m_boxes.AnswerNextBox(IDYES);
        m_model.StartMassUpdate();
        ASSERT_TRUE(PumpUntil([this] { return !m_model.Running(); }, 10000));
    }
    QString fileText(const QString& path) const
    {
        // A file that can't be opened reads as an empty string, so a count of lines in a missing
        // log gives 0 instead of an error.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? Decode1251(file.readAll()) : QString();
    }
    QString updateLog(const QString& id) const
    {
        return fileText(m_dir.filePath(QStringLiteral("tmp/") + id + QStringLiteral("/update.log")));
    }
    // Lines without their time stamps.
    static QStringList bare(const QStringList& lines)
    {
        // The cut has a fixed width of 22 characters: the closing rule of 63 dashes is a line of
        // 85 characters in the log. A line shorter than the prefix comes out empty.
        QStringList result;
        for (const QString& line : lines)
            result.append(line.mid(22));
        return result;
    }

    // Members are built in this order and destroyed in reverse. The folder therefore outlives the
    // model that writes into it, and the host exists before the model that is constructed from it.
    QTemporaryDir m_dir;
    TScriptedDialogPresenter m_boxes;
    TMassUpdateTestHost m_host;
    TMassUpdateModel m_model;
    QStringList m_general;
    QStringList m_script;
};

TEST_F(MassUpdateModelTest, ItemModelPassesTheTesterAndShowsOnlyNamedControllers)
{
    // The tester follows the model's signals for as long as it lives and aborts the program on the
    // first inconsistency. It is created before the marking and the refill so that both happen
    // under its eyes.
    QAbstractItemModelTester tester(&m_model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(m_model.rowCount(), 3);
    EXPECT_EQ(m_model.Row(0).Name, QStringLiteral("Альфа"));
    EXPECT_EQ(m_model.Row(0).Link, m_host.Registry()->FindItem(kIdA)->Text(QStringLiteral("AccessCaption")));
    EXPECT_FALSE(m_model.Row(0).Link.isEmpty());
    EXPECT_EQ(m_model.headerData(TMassUpdateModel::ColMessage, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Информация"));
    markAll();
    // The first argument restricts the list to marked rows. All three were marked just before, so
    // none may drop out.
    m_model.FillControllerList(true, false);
    EXPECT_EQ(m_model.rowCount(), 3);
}

TEST_F(MassUpdateModelTest, InterruptedRunBecomesErrorAndResultsRoundTrip)
{
    // State 6 lies between 4 and 11, the states tagged INF, and so stands for an update still in
    // progress. Refilling the list meets it with no run going and has to turn it into an error,
    // keeping the type.
    m_model.SetRowType(rowOf(kIdB), QStringLiteral("VX730"));
    m_model.SetRowResult(rowOf(kIdB), 6, QStringLiteral("Обновление..."));
    // Carriage return and line feed each become one space, which keeps the stored value on a
    // single line of the ini file. That is why two spaces are expected between the words.
    m_model.SetRowResult(rowOf(kIdA), kMassUpdateOK, QStringLiteral("готово\r\nвторая"));
    m_model.FillControllerList(false, false);

    const auto& b = m_model.Row(rowOf(kIdB));
    EXPECT_EQ(b.State, kMassUpdateError);
    EXPECT_TRUE(b.Message.endsWith(QStringLiteral("  [ERROR] Обновление было прервано."))) << b.Message.toStdString();
    EXPECT_EQ(b.Type, QStringLiteral("VX730"));
    const auto& a = m_model.Row(rowOf(kIdA));
    EXPECT_EQ(a.State, kMassUpdateOK);
    EXPECT_TRUE(a.Message.endsWith(QStringLiteral("[OK] готово  вторая"))) << a.Message.toStdString();

    // State 0 without a message erases the section.
    m_model.SetRowResult(rowOf(kIdA), kMassUpdateUndefine, {});
    const TProfileIniFile results(m_model.ResultsFile());
    EXPECT_FALSE(results.SectionExists(kIdA));
    EXPECT_EQ(results.ReadString(kIdB, QStringLiteral("name"), {}), QStringLiteral("Бета"));
    EXPECT_EQ(results.ReadInteger(kIdB, QStringLiteral("state"), 0), kMassUpdateError);
}

TEST_F(MassUpdateModelTest, StateTags)
{
    // Checks both ends of the range tagged INF, 4 and 11, and the first number past it: 12 has no
    // name of its own and gets its number appended to ERROR.
    EXPECT_EQ(MassUpdateStateTag(0), QStringLiteral("UNDEFINE"));
    EXPECT_EQ(MassUpdateStateTag(3), QStringLiteral("FATAL"));
    EXPECT_EQ(MassUpdateStateTag(4), QStringLiteral("INF"));
    EXPECT_EQ(MassUpdateStateTag(11), QStringLiteral("INF"));
    EXPECT_EQ(MassUpdateStateTag(12), QStringLiteral("ERROR12"));
}

TEST_F(MassUpdateModelTest, ErrorRowIsTriedEveryPassAndSummaryAgrees)
{
    // With three tries the failing controller is selected in passes 1, 2 and 3, while the other
    // two succeed in the first and are left alone afterwards. The summary counts controllers, not
    // attempts: 3 in all, 2 updated, 1 failed, although the failure is logged three times.
    m_model.ScriptText = QStringLiteral("if ShowDeviceName = 'Бета' then UpdateIsError('нет ответа') else UpdateIsOK;");
    m_model.Tries = 3;
    markAll();
    runAll();

    EXPECT_EQ(updateLog(kIdB).count(QStringLiteral("[UPDATE] ")), 3);
    EXPECT_EQ(updateLog(kIdA).count(QStringLiteral("[UPDATE] ")), 1);
    EXPECT_EQ(m_host.Selected.count(kIdB), 3);
    const TProfileIniFile results(m_model.ResultsFile());
    EXPECT_EQ(results.ReadInteger(kIdA, QStringLiteral("state"), 0), kMassUpdateOK);
    EXPECT_EQ(results.ReadInteger(kIdB, QStringLiteral("state"), 0), kMassUpdateError);
    EXPECT_TRUE(results.ReadString(kIdB, QStringLiteral("info"), {}).endsWith(QStringLiteral("[ERROR] нет ответа")));
    const QStringList general = bare(m_general);
    EXPECT_TRUE(general.contains(QStringLiteral("[INF] Выбрано контроллеров = 3")));
    EXPECT_TRUE(general.contains(QStringLiteral("[INF] Всего контроллеров для обновления = 3")));
    EXPECT_TRUE(general.contains(QStringLiteral("[INF]               * обновлено успешно = 2")));
    EXPECT_TRUE(general.contains(QStringLiteral("[INF]           * ошибки / не обновлено = 1")));
    EXPECT_EQ(general.count(QStringLiteral("[ERROR] \"Бета\" нет ответа")), 3);
    EXPECT_EQ(general.last(), QString(63, u'-'));
    // The general log file holds the same lines.
    EXPECT_EQ(fileText(m_model.GeneralLogFile()).count(QStringLiteral("[END] Обновление завершено.")), 1);
    EXPECT_TRUE(m_model.ControlsAreEnabled());
}

TEST_F(MassUpdateModelTest, StopInsideAScriptEndsThatRowAndStartsNothingElse)
{
    // The script never ends by itself, so the test can finish only if the stop arrives while the
    // script is looping.
    m_model.ScriptText = QStringLiteral("while true do ;");
    markAll();
    // Once the first row's run has begun, whatever the machine's load.
    m_host.OnSelect = [this](const QString&) { QTimer::singleShot(0, [this] { m_model.ActionStopExecute(); }); };
    runAll();

    EXPECT_EQ(m_host.Selected, QStringList {kIdA});
    const auto& a = m_model.Row(rowOf(kIdA));
    EXPECT_EQ(a.State, kMassUpdateError);
    EXPECT_TRUE(a.Message.endsWith(QStringLiteral("[ERROR] Обновление прервано оператором!"))) << a.Message.toStdString();
    // The second row was marked too. Its untouched state shows that the stop ended the whole run,
    // not just the current script.
    EXPECT_EQ(m_model.Row(rowOf(kIdB)).State, kMassUpdateUndefine);
    EXPECT_TRUE(bare(m_general).contains(QStringLiteral("[STOP] Остановить...")));
    EXPECT_TRUE(bare(m_general).contains(QStringLiteral("[END] Обновление завершено.")));
}

TEST_F(MassUpdateModelTest, RunTimeErrorAfterDeclaredSuccessIsFatal)
{
    struct TCase
    {
        const char* script;
        int state;
        const char* infoTail;
    };
    // A run-time error overrides a declared success but not a declared error: the first case ends
    // as fatal, the second keeps its own text. UpdateIsErrorExit leaves the script, so the
    // UpdateIsOK after it has no effect, whereas after a plain UpdateIsError the last call wins. A
    // script that sets no result, or doesn't compile, is fatal.
    const TCase cases[] = {
        {"var a: Integer; UpdateIsOK; a := 0; a := 1 div a;", kMassUpdateFatal, "Ошибка при выполнении: "},
        {"var a: Integer; UpdateIsError('плохо'); a := 0; a := 1 div a;", kMassUpdateError, "[ERROR] плохо"},
        {"UpdateIsErrorExit('выход'); UpdateIsOK;", kMassUpdateError, "[ERROR] выход"},
        {"Log('ничего');", kMassUpdateFatal, "[FATAL] Сценарий не выставил результат обновления!"},
        {"UpdateIsOK(;", kMassUpdateFatal, "[FATAL] Ошибка в тексте сценария, обновление не возможно."},
        {"UpdateIsError('x'); UpdateIsOK;", kMassUpdateOK, "[OK]"},
    };
    for (const TCase& c : cases) {
        m_script.clear();
        m_model.ScriptText = QString::fromUtf8(c.script);
        // All cases use the same row, so a run must also replace the state left by the case before
        // it. The row is read right after RunSelected, without pumping.
        m_model.FocusedRow = rowOf(kIdC);
        m_boxes.AnswerNextBox(IDYES);
        m_model.RunSelected(QStringLiteral("Запуск сценария для контроллера"));
        const auto& row = m_model.Row(rowOf(kIdC));
        EXPECT_EQ(row.State, c.state) << c.script;
        EXPECT_TRUE(row.Message.contains(QString::fromUtf8(c.infoTail))) << c.script << " " << row.Message.toStdString();
        EXPECT_TRUE(m_model.ControlsAreEnabled());
    }
    EXPECT_TRUE(m_boxes.Boxes().last().Text.startsWith(QStringLiteral("Запуск сценария для контроллера \"Гамма\"\r\n\r\nУверены?")));
    // The engine's message of the division reached the script log.
    EXPECT_TRUE(updateLog(kIdC).contains(QStringLiteral("Ошибка при выполнении: ")));
}

TEST_F(MassUpdateModelTest, NothingMarkedOrFaultyScriptStartsNoRun)
{
    // Nothing is marked yet, so a correct script alone must not be enough to reach a controller.
    m_model.ScriptText = QStringLiteral("UpdateIsOK;");
    runAll();
    EXPECT_TRUE(bare(m_general).contains(QStringLiteral("[ERROR] Ничего не выбрано, обновление не возможно.")));
    EXPECT_EQ(m_model.rowCount(), 3);

    // Cleared so that the next check can't be satisfied by lines of the first attempt.
    m_general.clear();
    markAll();
    m_model.ScriptText = QStringLiteral("UpdateIsOK(;");
    runAll();
    EXPECT_TRUE(bare(m_general).contains(QStringLiteral("[ERROR] Ошибка в тексте сценария, обновление не возможно.")));
    // Covers both attempts: the faulty script is found before a controller is selected, and its
    // messages go to the script pane.
    EXPECT_TRUE(m_host.Selected.isEmpty());
    EXPECT_FALSE(m_script.isEmpty());
}

TEST_F(MassUpdateModelTest, UnknownControllerIsFatalAndNoScriptRuns)
{
    // The controller disappears from the host after the list was filled, so its row is still there
    // to be run. The script would report success; a fatal state shows that it didn't decide the
    // result.
    m_host.Controllers.erase(kIdA);
    m_model.ScriptText = QStringLiteral("UpdateIsOK;");
    m_model.FocusedRow = rowOf(kIdA);
    m_boxes.AnswerNextBox(IDYES);
    m_model.RunSelected(QStringLiteral("Обновить один выбранный"));
    const auto& a = m_model.Row(rowOf(kIdA));
    EXPECT_EQ(a.State, kMassUpdateFatal);
    EXPECT_TRUE(a.Message.endsWith(QStringLiteral("Контроллер не найден в реестре."))) << a.Message.toStdString();
}

TEST_F(MassUpdateModelTest, NoFocusedRowAsksNothing)
{
    // No answer is queued, since the single box expected here is a notice and the confirmation
    // must not appear.
    m_model.FocusedRow = -1;
    m_model.RunSelected(QStringLiteral("Обновить один выбранный"));
    ASSERT_EQ(m_boxes.Boxes().size(), 1);
    EXPECT_EQ(m_boxes.Boxes().at(0).Text, QStringLiteral("Контроллер не выбран. Cначала выберите контроллер."));
}

TEST_F(MassUpdateModelTest, ClosingMidRunStopsAndSignalsAfterReturn)
{
    m_model.ScriptText = QStringLiteral("while true do ;");
    markAll();
    bool closedAfterRun = false;
    // Starts with the value that is not expected, so AfterRun can only come from the call to
    // FormClose made during the run.
    TMassUpdateClose closeAnswer = TMassUpdateClose::Closed;
    m_model.ClosedAfterRun = [&] { closedAfterRun = true; };
    m_host.OnSelect = [&](const QString&) { QTimer::singleShot(0, [&] { closeAnswer = m_model.FormClose(); }); };
    m_boxes.AnswerNextBox(IDYES);
    m_model.StartMassUpdate();
    // Waits for the callback rather than for Running, because FormClose answers at once and the
    // close is completed later.
    ASSERT_TRUE(PumpUntil([&] { return closedAfterRun; }, 10000));
    EXPECT_EQ(closeAnswer, TMassUpdateClose::AfterRun);
    EXPECT_EQ(m_host.Selected, QStringList {kIdA});
    EXPECT_FALSE(m_model.TimerWork.isActive());
    EXPECT_TRUE(bare(m_general).contains(QStringLiteral("[CLOSED] Инструмент обновления закрыт.")));
}

TEST_F(MassUpdateModelTest, StopWakesTheRemoteCheckWait)
{
    WriteFileBytes(m_dir.filePath(QStringLiteral("x.txt")), "x");
    // Left alone, the wait could last 60 seconds. The stop comes after 100 ms, and the limit of 10
    // seconds below tells a woken wait from one that ran out.
    m_model.ScriptHost().QueryWaitMs = 60000;
    m_model.ScriptText = QStringLiteral("if SendFileIfNeed('x.txt', '/usr') then UpdateIsOK;");
    m_model.FocusedRow = rowOf(kIdA);
    // Has to be scheduled first, as RunSelected doesn't return until the row is done.
    QTimer::singleShot(100, [this] { m_model.ActionStopExecute(); });
    QElapsedTimer clock;
    clock.start();
    m_boxes.AnswerNextBox(IDYES);
    m_model.RunSelected(QStringLiteral("Запуск сценария для контроллера"));
    EXPECT_LT(clock.elapsed(), 10000);
    const auto& a = m_model.Row(rowOf(kIdA));
    EXPECT_EQ(a.State, kMassUpdateError);
    EXPECT_TRUE(a.Message.endsWith(QStringLiteral("Обновление прервано оператором!"))) << a.Message.toStdString();
}

TEST_F(MassUpdateModelTest, AnimationCyclesTheRunningRowOnly)
{
    m_model.SetRowResult(0, kMassUpdateRunLast, {});
    // The timer is started only so that its stopping can be observed; the ticks are made by direct
    // calls. From the last running state the first tick wraps to the first one, the second moves
    // one further, and the third finds a finished row, leaves it alone and stops the timer.
    m_model.TimerAnimateSelected.start();
    m_model.TimerAnimateSelectedTimer();
    EXPECT_EQ(m_model.Row(0).State, kMassUpdateRunFirst);
    m_model.TimerAnimateSelectedTimer();
    EXPECT_EQ(m_model.Row(0).State, kMassUpdateRunFirst + 1);
    m_model.SetRowResult(0, kMassUpdateOK, {});
    m_model.TimerAnimateSelectedTimer();
    EXPECT_EQ(m_model.Row(0).State, kMassUpdateOK);
    EXPECT_FALSE(m_model.TimerAnimateSelected.isActive());
}

TEST_F(MassUpdateModelTest, ReplacedRegistryIsReadAgainAndMarksComeBackByName)
{
    markAll();
    // Unchecking stores "False", which differs from the empty mark of a row that was never marked.
    // Both must survive the reading of a new registry.
    m_model.setData(m_model.index(rowOf(kIdB), TMassUpdateModel::ColProcess), Qt::Unchecked, Qt::CheckStateRole);
    m_model.RegistryReplaced();
    EXPECT_EQ(m_model.Row(rowOf(kIdA)).Mark, QStringLiteral("True"));
    EXPECT_EQ(m_model.Row(rowOf(kIdB)).Mark, QStringLiteral("False"));
    // Marks kept in the settings file by name.
    WriteFileBytes(m_model.SettingsFile(), Encode1251(QStringLiteral("[Selected]\r\nГамма=True\r\n")));
    // The second argument takes the marks from the settings file instead of the rows. The first
    // controller was marked in the list but is not named in the file, so one row remains.
    m_model.FillControllerList(true, true);
    ASSERT_EQ(m_model.rowCount(), 1);
    EXPECT_EQ(m_model.Row(0).GUID, kIdC);
}

} // namespace
