#pragma once

#include <QDialog>

#include <optional>

class QPlainTextEdit;
class QPushButton;
class TV730CustomProperty;

// "Список разрешенных IP-адресов": the allowed addresses, one a line, in a
// text box. OK stores them into the property, unless there are too many.
class TfrmIPFilter final : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kMaxAddresses = 5;

    TfrmIPFilter(TV730CustomProperty& property, QWidget* owner = nullptr);

    QPlainTextEdit* txtIPs() const { return m_text; }
    QPushButton* OkButton() const { return m_ok; }

    // The lines trimmed, empty ones dropped, each ended by CR LF; none when
    // more than five are left. The lines are the controller's own syntax and
    // are not checked as addresses.
    static std::optional<QString> AddressesText(const QString& typed);
    // Stores and closes, or says why not and stays.
    void StoreAddresses();

private:
    TV730CustomProperty& m_property;
    QPlainTextEdit* m_text;
    QPushButton* m_ok;
};

// The editor the IP filter property kind opens.
void EditIPFilter(TV730CustomProperty& property, QObject* owner);
