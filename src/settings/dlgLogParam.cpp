/*
 * Asks for the size of a process log and stores it under "size" in the section the caller names;
 * the ini object is changed only when the dialog is accepted.
 */
#include "dlgLogParam.h"

#include "DialogService.h"
#include "V730IniFile.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TFormLogParam::TFormLogParam(QWidget* owner) : QDialog(owner), m_size(new QSpinBox)
{
    setObjectName(QStringLiteral("FormLogParam"));
    setWindowTitle(QStringLiteral("Параметры журнала процесса"));
    m_size->setObjectName(QStringLiteral("edSize"));
    // The spin box clamps what it is given: a stored 20000000 shows as 10000000 and a negative
    // size as 0, and accepting the dialog writes the clamped number back.
    m_size->setRange(0, 10000000);
    m_size->setSingleStep(50000);
    m_size->setValue(0);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Размер журнала, байт (или 0 - по умолчанию)"), m_size);
    auto* buttons = new QDialogButtonBox;
    QPushButton* write = buttons->addButton(QStringLiteral("Записать"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    write->setObjectName(QStringLiteral("btnOk"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // Enter alone must not change the controller's file.
    write->setAutoDefault(false);
    // Enter now triggers Cancel, so writing takes a deliberate press of the other button.
    cancel->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

bool ShowLogParamDialog(QWidget* owner, const QString& section, TV730IniFile& ini)
{
    TFormLogParam dialog(owner);
    // A missing size reads as 0, which the label explains as the default size.
    dialog.Size()->setValue(ini.ReadInteger(section, QStringLiteral("size"), 0));
    if (CurrentDialogPresenter().ExecDialog(dialog) != QDialog::Accepted)
        return false;
    ini.WriteString(section, QStringLiteral("size"), QString::number(dialog.Size()->value()));
    return true;
}
