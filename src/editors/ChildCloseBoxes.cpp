/*
 * Fills the close rule's actions with message boxes over the owner window and the caller's write
 * function. The lambdas keep the plain owner pointer, so the window must outlive the actions.
 */
#include "ChildCloseBoxes.h"

#include "DialogService.h"
#include "MessageBoxes.h"
#include "V730ErrorBox.h"

#include <QWidget>

TChildCloseActions BoxCloseActions(QWidget* owner, std::function<bool()> write)
{
    TChildCloseActions actions;
    actions.Ask = [owner](const QString& caption, const QString& text) {
        switch (MessageBoxText(owner, caption, text, MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDYES:
            return TCloseAnswer::Yes;
        case IDNO:
            return TCloseAnswer::No;
        // Whatever is neither Yes nor No counts as Cancel, so an unclear answer does not discard
        // changes.
        default:
            return TCloseAnswer::Cancel;
        }
    };
    actions.Write = std::move(write);
    actions.ShowError = [owner](const std::exception&, const QString& context) {
        MessageBoxText(owner, QStringLiteral("Предупреждение!!!"), context, MB_OK | MB_ICONERROR);
    };
    return actions;
}

TChildCloseActions TitledBoxCloseActions(QWidget* owner, std::function<bool()> write)
{
    TChildCloseActions actions = BoxCloseActions(owner, std::move(write));
    // Replaces the error box alone; the question and the write stay those of BoxCloseActions.
    actions.ShowError = [owner](const std::exception& error, const QString& context) {
        MessageBoxText(owner, owner->windowTitle(), context + QStringLiteral("\n") + ExceptionMessage(error),
                       MB_OK | MB_ICONERROR);
    };
    return actions;
}
