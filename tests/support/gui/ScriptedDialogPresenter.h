#pragma once

#include "DialogService.h"

#include <QList>
#include <QStringList>

#include <deque>
#include <functional>

class QFileDialog;

// The dialog presenter of widget tests: records every box and dialog that the
// code under test shows and answers it from a script, without a modal loop.
// It is installed for its lifetime. A question with no scripted answer, a
// dialog with no script, an answer the box does not offer and a script left
// unused fail the test; a box with OK alone needs no script (OK is its only
// answer).
//
// Typical use:
//   TScriptedDialogPresenter boxes;
//   boxes.AnswerNextBox(IDYES);
//   ... code that asks ...
//   EXPECT_EQ(boxes.Boxes().at(0).Text, "...");
class TScriptedDialogPresenter final : public IDialogPresenter
{
public:
    // Fills the dialog's fields as a user would; returns QDialog::Accepted or
    // QDialog::Rejected.
    using TDialogScript = std::function<int(QDialog& dialog)>;

    TScriptedDialogPresenter();
    ~TScriptedDialogPresenter() override;

    TScriptedDialogPresenter(const TScriptedDialogPresenter&) = delete;
    TScriptedDialogPresenter& operator=(const TScriptedDialogPresenter&) = delete;

    void AnswerNextBox(int answer);
    void AnswerNextDialog(TDialogScript script);

    const QList<TMessageBoxRequest>& Boxes() const { return m_boxes; }
    const QStringList& DialogTitles() const { return m_dialogTitles; }

    int MessageBox(const TMessageBoxRequest& request) override;
    int ExecDialog(QDialog& dialog) override;

    // Types the names into the name field of a Qt (non-native) file dialog:
    // one name as it is, several each in double quotes.
    static void TypeFileNames(QFileDialog& dialog, const QStringList& names);

private:
    TScopedDialogPresenter m_install;
    std::deque<int> m_boxAnswers;
    std::deque<TDialogScript> m_dialogScripts;
    QList<TMessageBoxRequest> m_boxes;
    QStringList m_dialogTitles;
};
