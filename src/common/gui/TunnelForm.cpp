/*
 * Lets the user confirm a tunnel request before it is sent. EditTunnelRequest loads the name to
 * show from the attribute set into the form, runs the form through the current dialog presenter
 * and writes the result back only after an acceptance. The form itself never touches the
 * attributes: it checks the text when the switch-on button is clicked and ends as accepted or
 * rejected.
 */
#include "TunnelForm.h"

#include "DialogService.h"
#include "V730IniFile.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

const QString RequestSection = QStringLiteral("r");

} // namespace

int EditTunnelRequest(TV730IniFile& attributes)
{
    TfrmTunnel form(MainFormWindow);
    QString key;
    // The order decides the winner: the later pass overwrites both the row and the key. With both
    // names present, the row shows the port name and the key ends as "link-desc".
    for (const auto& [name, caption] : {std::pair{QStringLiteral("dev-sn"), QStringLiteral("Серийный номер")},
                                        std::pair{QStringLiteral("link-desc"), QStringLiteral("Имя порта")}}) {
        if (attributes.ValueExists(RequestSection, name)) {
            form.SetDescription(caption, attributes.ReadString(RequestSection, name, QString()));
            key = name;
        }
    }
    // An empty key means the row still holds the error text set by the constructor, which must not
    // be sent as a name.
    form.SwitchOnButton()->setEnabled(!key.isEmpty());
    const int result = CurrentDialogPresenter().ExecDialog(form);
    if (result == QDialog::Accepted && !key.isEmpty()) {
        // A cancelled dialog leaves the attribute set untouched. The edited text goes back under
        // the key it was read from.
        attributes.WriteString(RequestSection, QStringLiteral("type"), QStringLiteral("new"));
        attributes.WriteString(RequestSection, key, form.DescriptionText());
        attributes.WriteString(RequestSection, QStringLiteral("ttl"), QString::number(form.TtlEdit()->value()));
    }
    return result;
}

TfrmTunnel::TfrmTunnel(QWidget* owner)
    : QDialog(owner), m_descriptionCaption(new QLabel(QStringLiteral("Параметр..."))), m_description(new QLineEdit),
      m_ttl(new QSpinBox), m_switchOn(new QPushButton(QStringLiteral("Включить туннель"))),
      m_cancel(new QPushButton(QStringLiteral("Отмена")))
{
    setWindowTitle(QStringLiteral("Параметры туннеля"));
    m_description->setText(QStringLiteral("Ошибка параметра туннеля! Обратитесь в техподдержку!"));
    // The range must come before the value: a new spin box ends at 99 and would cut 600 down to
    // that.
    m_ttl->setRange(TtlMinimum, TtlMaximum);
    m_ttl->setValue(600);

    // Enter in a field cancels rather than switching the tunnel on by accident.
    m_cancel->setDefault(true);
    m_switchOn->setAutoDefault(false);
    connect(m_switchOn, &QPushButton::clicked, this, &TfrmTunnel::Button1Click);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* rows = new QFormLayout;
    rows->addRow(m_descriptionCaption, m_description);
    rows->addRow(QStringLiteral("Время туннеля, сек. (от 10 до 10800)"), m_ttl);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_switchOn);
    buttons->addWidget(m_cancel);
    // The widgets were created without a parent; the layout set on the dialog makes them its
    // children, so it frees them.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(rows);
    layout->addLayout(buttons);
    if (owner)
        move(owner->geometry().center() - rect().center());
}

void TfrmTunnel::SetDescription(const QString& caption, const QString& text)
{
    m_descriptionCaption->setText(caption);
    m_description->setText(text);
}

QString TfrmTunnel::DescriptionCaption() const
{
    return m_descriptionCaption->text();
}

QString TfrmTunnel::DescriptionText() const
{
    return m_description->text();
}

void TfrmTunnel::Button1Click()
{
    // The tunnel line has no escape for a double quote: the controller would
    // read a different name.
    if (!DescriptionText().contains(u'"')) {
        accept();
        return;
    }
    TMessageBoxRequest box;
    box.Owner = MainFormWindow;
    box.Caption = MainFormWindow ? MainFormWindow->windowTitle() : QString();
    box.Text = DescriptionCaption() + QStringLiteral(" содержит символ двойных кавычек: \"\r\n\r\n") + DescriptionText()
               + QStringLiteral("\r\n\r\nВключить туннель с таким нименованием невозможно!");
    box.Flags = MB_OK | MB_ICONERROR;
    CurrentDialogPresenter().MessageBox(box);
    // The rejection reaches EditTunnelRequest as its result, so nothing is written.
    reject();
}
