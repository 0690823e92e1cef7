/*
 * Builds a small fixed-size form with a start address and a check box, and leaves all numbering to
 * its caller, which runs it and reads the public controls.
 */
#include "FormIECAddrGen.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TfrmIECAddrGen::TfrmIECAddrGen(QWidget* owner)
    : QDialog(owner),
      Label1(new QLabel(QStringLiteral("Начальный адрес"), this)),
      txtBaseAddr(new QSpinBox(this)),
      chkEmptyOnly(new QCheckBox(QStringLiteral("Генерировать только не заданные адреса "), this))
{
    setObjectName(QStringLiteral("frmIECAddrGen"));
    setWindowTitle(QStringLiteral("Автогенерация адресов"));
    // The range goes in before the value, because setValue clamps to the range in force and a new
    // spin box stops at 99.
    txtBaseAddr->setRange(0, 16777216);
    txtBaseAddr->setValue(1);
    chkEmptyOnly->setChecked(true);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(txtBaseAddr);
    layout->addWidget(chkEmptyOnly);
    layout->addWidget(buttons);
    // The layout holds the window at its size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
