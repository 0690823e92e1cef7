/*
 * Shows a small modal-style form with one number field for seconds and keeps the entry inside the
 * class limit, so the caller reads a checked number with Value() once the dialog was accepted.
 */
#include "FormSmoothCorrValue.h"

#include "FloatFormat.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmSmoothCorrValue::TfrmSmoothCorrValue(QWidget* parent) : QDialog(parent), txtValue(new QDoubleSpinBox(this))
{
    setObjectName(QStringLiteral("frmSmoothCorrValue"));
    setWindowTitle(QStringLiteral("Плавная коррекция"));
    txtValue->setObjectName(QStringLiteral("txtValue"));
    txtValue->setRange(-kLimitSeconds, kLimitSeconds);
    // Milliseconds are the finest step: an entry of 0.0004 becomes 0.000.
    txtValue->setDecimals(3);
    // The program's own decimal separator, whatever the process locale.
    QLocale locale = DisplayDecimalSeparator == u',' ? QLocale(QLocale::Russian) : QLocale::c();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // The spin box both prints and parses with this locale, so the shown separator is also the one
    // it accepts.
    txtValue->setLocale(locale);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Велична корректировки, сек"), this));
    row->addWidget(txtValue, 1);

    auto* buttons = new QDialogButtonBox(this);
    buttons->setObjectName(QStringLiteral("pnlBottom"));
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    // The dialog keeps its layout's preferred size and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Also returns the entry after a cancel, so check the dialog result first.
double TfrmSmoothCorrValue::Value() const
{
    return txtValue->value();
}
