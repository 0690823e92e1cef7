/*
 * Runs a small modal form through the current dialog presenter and copies its text out only when
 * the result is Accepted. InputTextDialog adds a separate starting text on top of InputTextQuery.
 */
#include "InputText.h"

#include "DialogService.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

bool InputTextQuery(const QString& caption, const QString& prompt, QString& value)
{
    TInputTextForm form(caption, prompt, value);
    if (CurrentDialogPresenter().ExecDialog(form) != QDialog::Accepted)
        return false;
    value = form.Value();
    return true;
}

bool InputTextDialog(const QString& caption, const QString& prompt, const QString& defaultValue, QString& value)
{
    // The query works on a copy, so cancelling leaves the caller's value as it was and not at the
    // default.
    QString typed = defaultValue;
    if (!InputTextQuery(caption, prompt, typed))
        return false;
    value = typed;
    return true;
}

TInputTextForm::TInputTextForm(const QString& caption, const QString& prompt, const QString& value)
    : m_prompt(new QLabel(prompt)), m_edit(new QLineEdit)
{
    setWindowTitle(caption);
    // Without this a prompt holding tags could be taken for rich text and lose them.
    m_prompt->setTextFormat(Qt::PlainText);
    // The limit also cuts the starting text: a value of 300 characters opens, and is confirmed, as
    // its first 255.
    m_edit->setMaxLength(kMaxLength);
    m_edit->setText(value);
    m_edit->selectAll();
    // Room for about 41 average characters, as wide as the box was drawn.
    m_edit->setMinimumWidth(m_edit->fontMetrics().averageCharWidth() * 41);
    m_prompt->setBuddy(m_edit);

    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(StandardButtonCaption(IDOK), QDialogButtonBox::AcceptRole);
    buttons->addButton(StandardButtonCaption(IDCANCEL), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    // The layout makes the dialog the parent of these widgets, which then frees them.
    layout->addWidget(m_prompt);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
}

QString TInputTextForm::Value() const
{
    return m_edit->text();
}
