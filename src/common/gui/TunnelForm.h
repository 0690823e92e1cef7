#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TV730IniFile;

// The tunnel parameters dialog for a request that switches a tunnel on: fills
// section "r" of the attribute set with type "new", the device's serial number
// ("dev-sn") or the port's name ("link-desc", which wins when both are
// there) as the user confirmed it, and the lifetime "ttl". Without either key
// the tunnel cannot be switched on. QDialog::Accepted or Rejected.
int EditTunnelRequest(TV730IniFile& attributes);

// The form "Параметры туннеля": a description row (caption and text), the
// lifetime row (10 to 10800 seconds, 600 at first), "Включить туннель" and
// "Отмена" (the default button). A description holding a double quote cannot
// be sent: "Включить туннель" then shows why and closes the dialog as
// cancelled.
// It declares no signal or slot of its own, so it needs no meta-object.
class TfrmTunnel final : public QDialog
{
public:
    static constexpr int TtlMinimum = 10;
    static constexpr int TtlMaximum = 10800;

    explicit TfrmTunnel(QWidget* owner = nullptr);

    void SetDescription(const QString& caption, const QString& text);
    QString DescriptionCaption() const;
    QString DescriptionText() const;
    QLineEdit* DescriptionEdit() const { return m_description; }
    QSpinBox* TtlEdit() const { return m_ttl; }
    QPushButton* SwitchOnButton() const { return m_switchOn; }
    QPushButton* CancelButton() const { return m_cancel; }

private:
    void Button1Click();

    QLabel* m_descriptionCaption;
    QLineEdit* m_description;
    QSpinBox* m_ttl;
    QPushButton* m_switchOn;
    QPushButton* m_cancel;
};
