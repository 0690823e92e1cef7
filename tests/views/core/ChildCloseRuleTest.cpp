/*
 * Checks the rule that decides whether a child window may close. The first test feeds
 * DecideChildClose rows of global mode and main form state and compares the step it returns. The
 * second drives MayCloseChildWindow through callbacks that record each question, write and error,
 * so both the answer and its side effects can be compared. Both functions get the mode and the
 * running operations from globals, not from arguments, so the fixture must install those before
 * any call.
 */
#include "ChildCloseRule.h"

#include "FakeMainFormUI.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "V730Exception.h"

#include <gtest/gtest.h>

namespace {

class ChildCloseRule : public ::testing::Test
{
protected:
    // Declared before ui because ui takes its address. Members are destroyed in reverse order, so
    // the guard on the global pointer goes before the form it points to.
    FakeMainFormUI mainForm;
    TScopedGlobal<IMainFormUI*> ui{MainFormUI, &mainForm};
    TScopedGlobal<bool> local{LocalConfigMode, true};
};

TEST_F(ChildCloseRule, StepsByModeOperationAndAutoQuery)
{
    struct TCase
    {
        const char* Name;
        bool Local;
        bool Running;
        bool AutoQuery;
        bool Fast;
        bool Reads;
        bool Unsaved;
        TChildCloseStep Step;
    };
    // The rows also fix precedence. A running operation refuses even when there are unsaved
    // changes, but only if the window reads; without reads the same state falls through to Ask. An
    // auto-query refuses only when it is both running and fast.
    const std::vector<TCase> cases = {
        {"idle, saved", true, false, false, false, true, false, TChildCloseStep::Close},
        {"local, unsaved", true, false, false, false, true, true, TChildCloseStep::Ask},
        {"remote, unsaved", false, false, false, false, true, true, TChildCloseStep::Close},
        {"operation", true, true, false, false, true, true, TChildCloseStep::Refuse},
        {"operation, no reads", true, true, false, false, false, true, TChildCloseStep::Ask},
        {"fast auto-query", false, false, true, true, true, false, TChildCloseStep::Refuse},
        {"slow auto-query", false, false, true, false, true, false, TChildCloseStep::Close},
        {"fast flag only", false, false, false, true, true, false, TChildCloseStep::Close},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each row assigns all four inputs, so nothing carries over from the row before.
        LocalConfigMode = c.Local;
        mainForm.OperationRunning = c.Running;
        mainForm.SharedState.AutoQueryRunning = c.AutoQuery;
        mainForm.SharedState.AutoQueryFast = c.Fast;
        EXPECT_EQ(DecideChildClose(c.Reads, c.Unsaved), c.Step);
    }
}

TEST_F(ChildCloseRule, AnswersAndWriteOutcomes)
{
    struct TCase
    {
        const char* Name;
        TCloseAnswer Answer;
        int WriteOutcome;  // 1 saved, 0 not saved, -1 raises
        bool MayClose;
        int Writes;
        int Errors;
    };
    const std::vector<TCase> cases = {
        {"yes, saved", TCloseAnswer::Yes, 1, true, 1, 0},
        {"yes, not saved", TCloseAnswer::Yes, 0, false, 1, 0},
        {"yes, raises", TCloseAnswer::Yes, -1, false, 1, 1},
        {"no", TCloseAnswer::No, 1, true, 0, 0},
        {"cancel", TCloseAnswer::Cancel, 1, false, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QStringList asked;
        int writes = 0;
        QStringList errors;
        TChildCloseActions actions;
        actions.Ask = [&](const QString& caption, const QString& text) {
            asked << caption << text;
            return c.Answer;
        };
        actions.Write = [&] {
            ++writes;
            if (c.WriteOutcome < 0)
                throw EVX730Excetion(QStringLiteral("диск полон"));
            return c.WriteOutcome == 1;
        };
        actions.ShowError = [&](const std::exception& e, const QString& context) {
            errors << context << QString::fromUtf8(e.what());
        };
        // Reads and unsaved are both true and the fixture sets local mode, so every row reaches
        // the question.
        EXPECT_EQ(MayCloseChildWindow(true, true, actions), c.MayClose);
        EXPECT_EQ(asked, QStringList({"Предупреждение!!!", "Записать сделанные изменения?"}));
        EXPECT_EQ(writes, c.Writes);
        // ShowError appends two strings, context and message, so one error gives a size of 2.
        EXPECT_EQ(errors.size(), 2 * c.Errors);
        if (c.Errors) {
            EXPECT_EQ(errors, QStringList({"Не удалось записать изменения", "диск полон"}));
        }
    }
    // Nothing is asked when the window may not close anyway.
    mainForm.OperationRunning = true;
    // No callback is assigned here: the refusal has to come before any of them is needed.
    TChildCloseActions untouched;
    EXPECT_FALSE(MayCloseChildWindow(true, true, untouched));
}

} // namespace
