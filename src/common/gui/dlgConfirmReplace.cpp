/*
 * Asks the question put before a replacement and turns every way of leaving the box into a result
 * code. The four buttons share one handler that ends the dialog through done() with the answer
 * bound to the button, and reject() takes the same route, so the caller can tell the outcome from
 * the dialog's result alone. PrepareShow puts in the text and belongs before each showing.
 */
#include "dlgConfirmReplace.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TConfirmReplaceDialog::TConfirmReplaceDialog(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TConfirmReplaceDialog"));
    setWindowTitle(QStringLiteral("Заменить"));
    auto* icon = new QLabel(this);
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(size, size));
    lblConfirmation = new QLabel(this);
    lblConfirmation->setObjectName(QStringLiteral("lblConfirmation"));
    // Plain text shows a replacement such as "<b>" as typed instead of reading it as markup.
    lblConfirmation->setTextFormat(Qt::PlainText);
    lblConfirmation->setWordWrap(true);
    auto* question = new QHBoxLayout;
    question->addWidget(icon, 0, Qt::AlignTop);
    question->addWidget(lblConfirmation, 1);

    auto* buttons = new QHBoxLayout;
    const auto addButton = [this, buttons](const QString& caption, int answer) {
        auto* button = new QPushButton(caption, this);
        // An auto-default button takes over Enter while it has the focus; switched off, Enter
        // stays with the default button set below.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, answer] { done(answer); });
        buttons->addWidget(button);
        return button;
    };
    btnReplace = addButton(QStringLiteral("&Да"), mrYes);
    btnSkip = addButton(QStringLiteral("&Нет"), mrNo);
    btnCancel = addButton(QStringLiteral("&Отмена"), mrCancel);
    btnReplaceAll = addButton(QStringLiteral("Да для &всех"), mrYesToAll);
    btnReplace->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(question);
    layout->addLayout(buttons);
}

void TConfirmReplaceDialog::PrepareShow(const QString& replaceText)
{
    lblConfirmation->setText(QStringLiteral("Заменить на %1?").arg(replaceText));
    // The dialog may be shown again, and the focus would otherwise stay on the button used last.
    btnReplace->setFocus();
}

void TConfirmReplaceDialog::reject()
{
    // The base class would end with QDialog::Rejected, which is 0 and none of the answers.
    done(mrCancel);
}
