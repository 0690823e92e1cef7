/*
 * Decides whether a child window may close and, when unsaved edits need an answer, takes the user
 * through the caller's ask, write and error callbacks; the decision itself touches no window.
 */
#include "ChildCloseRule.h"

#include "Global.h"
#include "Globalv.h"

TChildCloseStep DecideChildClose(bool readsController, bool unsavedChanges)
{
    if (readsController && MainFormUI) {
        const TSelectedState& shared = MainFormUI->GetSharedState();
        // Checked before the unsaved edits, so a refused window never gets the question. With
        // MainFormUI null the check is skipped.
        if (MainFormUI->IsOperationRunning() || (shared.AutoQueryRunning && shared.AutoQueryFast))
            return TChildCloseStep::Refuse;
    }
    // Edits outside LocalConfigMode close without a question.
    return LocalConfigMode && unsavedChanges ? TChildCloseStep::Ask : TChildCloseStep::Close;
}

bool MayCloseChildWindow(bool readsController, bool unsavedChanges, const TChildCloseActions& actions)
{
    switch (DecideChildClose(readsController, unsavedChanges)) {
    case TChildCloseStep::Close:
        return true;
    case TChildCloseStep::Refuse:
        return false;
    case TChildCloseStep::Ask:
        break;
    }
    switch (actions.Ask(QStringLiteral("Предупреждение!!!"), QStringLiteral("Записать сделанные изменения?"))) {
    case TCloseAnswer::No:
        return true;
    case TCloseAnswer::Cancel:
        return false;
    case TCloseAnswer::Yes:
        break;
    }
    try {
        return actions.Write();
    } catch (const std::exception& e) {
        actions.ShowError(e, QStringLiteral("Не удалось записать изменения"));
        return false;
    }
}
