/*
 * Edits a property's text as a list of addresses, one a line, in a dialog. The constructor fills
 * the box from the property; OK runs StoreAddresses, which puts the text in order through
 * AddressesText, writes it back and closes, while Cancel leaves the property alone. The dialog
 * holds the property by reference, so the property must outlive it.
 */
#include "FormIPFilter.h"

#include "DialogService.h"
#include "MessageBoxes.h"
#include "V730MapProperties.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmIPFilter::TfrmIPFilter(TV730CustomProperty& property, QWidget* owner)
    : QDialog(owner), m_property(property), m_text(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("frmIPFilter"));
    setWindowTitle(QStringLiteral("Список разрешенных IP-адресов"));
    resize(300, 220);
    auto* label = new QLabel(QStringLiteral(" Список разрешенных адресов:"), this);
    m_text->setObjectName(QStringLiteral("txtIPs"));
    m_text->setPlainText(property.GetValue().toString());
    auto* buttons = new QDialogButtonBox(this);
    buttons->setObjectName(QStringLiteral("pnlBottom"));
    m_ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmIPFilter::StoreAddresses);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_text, 1);
    layout->addWidget(buttons);
    const bool readOnly = property.GetReadOnly();
    m_text->setReadOnly(readOnly);
    // A read-only property can still be viewed; only storing is barred.
    m_ok->setEnabled(!readOnly);
}

std::optional<QString> TfrmIPFilter::AddressesText(const QString& typed)
{
    QString text;
    int count = 0;
    // CR becomes LF before the split, so a CR LF pair yields an extra empty line, which is then
    // skipped. Typed "a", a blank line and " b " come out as "a" and "b", each with its CR LF.
    for (const QString& line : QString(typed).replace(u'\r', u'\n').split(u'\n')) {
        const QString address = line.trimmed();
        if (address.isEmpty())
            continue;
        // Only lines with text are counted: the fifth passes, the sixth makes 6 > 5 and rejects
        // the whole list.
        if (++count > kMaxAddresses)
            return std::nullopt;
        text += address + QStringLiteral("\r\n");
    }
    return text;
}

void TfrmIPFilter::StoreAddresses()
{
    // The method is public and can be called without the button, so the read-only state is checked
    // here too.
    if (!m_ok->isEnabled())
        return;
    const std::optional<QString> text = AddressesText(m_text->toPlainText());
    if (!text) {
        MessageBoxText(this, windowTitle(), QStringLiteral("Допускается не более  5 адресов."), MB_OK | MB_ICONERROR);
        return;
    }
    // Each address ends in exactly one LF and holds none itself, so counting LF counts addresses:
    // three give 3, an empty list gives 0.
    if (auto* counted = dynamic_cast<TV730CountedBlobProperty*>(&m_property))
        counted->AcceptEditorResult(*text, int(text->count(u'\n')));
    else
        m_property.SetValue(*text);
    accept();
}

void EditIPFilter(TV730CustomProperty& property, QObject* owner)
{
    // An owner that is not a widget casts to null, and the dialog then has no parent.
    TfrmIPFilter dialog(property, qobject_cast<QWidget*>(owner));
    CurrentDialogPresenter().ExecDialog(dialog);
}
