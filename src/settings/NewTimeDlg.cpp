/*
 * Shows a dialog with two masked line edits and hands back their text as typed. FormCreate fills
 * both from the PC's clock, once at construction and again at every show event, so the caller
 * reads TimeText and DateText after the dialog closes and before it is shown again.
 */
#include "NewTimeDlg.h"

#include "DateUtils.h"
#include "DialogService.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TNewTimeDlg::TNewTimeDlg(QWidget* parent)
    : QDialog(parent), MaskEdit1(new QLineEdit(this)), MaskEdit2(new QLineEdit(this))
{
    setObjectName(QStringLiteral("NewTimeDlg"));
    setWindowTitle(QStringLiteral("Новые время и дата"));
    MaskEdit1->setObjectName(QStringLiteral("MaskEdit1"));
    MaskEdit2->setObjectName(QStringLiteral("MaskEdit2"));
    // The mask admits digits only and keeps the separators, but sets no range for hours or months.
    // Blanks drop out of text(), so a cleared time field reads "::", not an empty string.
    MaskEdit1->setInputMask(QStringLiteral("99:99:99;_"));
    MaskEdit2->setInputMask(QStringLiteral("99.99.99;_"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Новое время контроллера:"), MaskEdit1);
    form->addRow(QStringLiteral("Новая дата контроллера:"), MaskEdit2);

    auto* buttons = new QDialogButtonBox(this);
    buttons->setObjectName(QStringLiteral("pnl1"));
    QPushButton* ok = buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("Button2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    FormCreate();
}

void TNewTimeDlg::FormCreate()
{
    const TDateTime now = TDateTime::Now();
    // Two digits for each part fill the mask exactly; 5 March 2024 goes into the date field as
    // "05.03.24".
    MaskEdit1->setText(now.Time().toString(QStringLiteral("hh:mm:ss")));
    MaskEdit2->setText(now.Date().toString(QStringLiteral("dd.MM.yy")));
}

void TNewTimeDlg::showEvent(QShowEvent* event)
{
    FormCreate();
    QDialog::showEvent(event);
}

QString TNewTimeDlg::TimeText() const
{
    return MaskEdit1->text();
}

QString TNewTimeDlg::DateText() const
{
    return MaskEdit2->text();
}
