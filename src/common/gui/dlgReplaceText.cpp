/*
 * Extends the search dialog with a second editable list for the replacement text, placed in row 1
 * of the inherited grid under the search text in row 0. Reading, loading and reordering its
 * history go through the base class helpers, so both lists follow the same rules.
 */
#include "dlgReplaceText.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

TTextReplaceDialog::TTextReplaceDialog(QWidget* owner) : TTextSearchDialog(owner)
{
    setObjectName(QStringLiteral("TTextReplaceDialog"));
    setWindowTitle(QStringLiteral("Замена"));
    auto* label = new QLabel(QStringLiteral("Заменить на:"), this);
    cbReplaceText = NewTextBox(this, QStringLiteral("cbReplaceText"));
    label->setBuddy(cbReplaceText);
    TextRows()->addWidget(label, 1, 0);
    TextRows()->addWidget(cbReplaceText, 1, 1);
}

QString TTextReplaceDialog::GetReplaceText() const
{
    return cbReplaceText->currentText();
}

void TTextReplaceDialog::SetReplaceText(const QString& text)
{
    cbReplaceText->setEditText(text);
}

QString TTextReplaceDialog::GetReplaceTextHistory() const
{
    return HistoryOf(*cbReplaceText);
}

void TTextReplaceDialog::SetReplaceTextHistory(const QString& history)
{
    SetHistoryOf(*cbReplaceText, history);
}

void TTextReplaceDialog::accept()
{
    // Done before the base call, which reorders the search list and closes the dialog. Cancelling
    // does not come through here, so it leaves both lists in their old order.
    MoveTextToTop(*cbReplaceText);
    TTextSearchDialog::accept();
}
