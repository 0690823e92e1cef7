/*
 * Stands in for the user by answering message boxes and dialogs from two separate first-in,
 * first-out queues. Each request is recorded before its answer is looked up, so it shows in the
 * records even when nothing was scripted. Missing answers fall back to cancelling, which lets the
 * tested code carry on after the failure is noted.
 */
#include "ScriptedDialogPresenter.h"

#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>

#include <gtest/gtest.h>

TScriptedDialogPresenter::TScriptedDialogPresenter() : m_install(*this) {}

TScriptedDialogPresenter::~TScriptedDialogPresenter()
{
    EXPECT_TRUE(m_boxAnswers.empty()) << m_boxAnswers.size() << " scripted box answers left unused";
    EXPECT_TRUE(m_dialogScripts.empty()) << m_dialogScripts.size() << " dialog scripts left unused";
}

void TScriptedDialogPresenter::AnswerNextBox(int answer)
{
    m_boxAnswers.push_back(answer);
}

void TScriptedDialogPresenter::AnswerNextDialog(TDialogScript script)
{
    m_dialogScripts.push_back(std::move(script));
}

int TScriptedDialogPresenter::MessageBox(const TMessageBoxRequest& request)
{
    m_boxes.append(request);
    const QList<int> offered = ButtonSetAnswers(request.Flags);
    if (m_boxAnswers.empty()) {
        if (offered == QList<int>{IDOK})
            return IDOK;
        ADD_FAILURE() << "no scripted answer for the box: " << request.Text.toStdString();
        return CancelAnswer(request.Flags);
    }
    const int answer = m_boxAnswers.front();
    m_boxAnswers.pop_front();
    // The check does not stop the test, and the scripted answer is returned even when it was not
    // offered.
    EXPECT_TRUE(offered.contains(answer)) << "the box does not offer answer " << answer;
    return answer;
}

int TScriptedDialogPresenter::ExecDialog(QDialog& dialog)
{
    m_dialogTitles.append(dialog.windowTitle());
    if (m_dialogScripts.empty()) {
        ADD_FAILURE() << "no script for the dialog \"" << dialog.windowTitle().toStdString() << "\"";
        return QDialog::Rejected;
    }
    // Taken off the queue before it runs, so a script that leads to another dialog gets the next
    // script and not itself.
    const TDialogScript script = std::move(m_dialogScripts.front());
    m_dialogScripts.pop_front();
    const int result = script(dialog);
    // No modal loop ran to set the result, so it is stored here for code that reads
    // dialog.result() later.
    dialog.setResult(result);
    return result;
}

void TScriptedDialogPresenter::TypeFileNames(QFileDialog& dialog, const QStringList& names)
{
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_TRUE(edit && list) << "not a Qt file dialog";
    // A user types into the focused field, which drops the files selected
    // before; a field typed into without the focus would keep them.
    list->clearSelection();
    // The names a and b become "a" "b". An empty list takes the quoted branch too and types a bare
    // pair of quotes.
    edit->setText(names.size() == 1 ? names.first() : QLatin1Char('"') + names.join(QStringLiteral("\" \"")) + QLatin1Char('"'));
}
