#pragma once

#include <QSet>
#include <QString>

class QWidget;
class TV730CustomProperty;
class TV730PropertyList;

// The logic of the port settings dialog on the bag the main window hands in
// (the current entry's copy with the program's connection settings): the
// access group renamed to the current access, the rows that only the
// extended mode shows, the short access text kept in step with the fields,
// and the groups shown for the chosen interface and protocol. The bag stays
// the caller's.
class TCurrentControllerSettings
{
public:
    static inline const QString kCaption = QStringLiteral("Настройка порта");

    explicit TCurrentControllerSettings(TV730PropertyList& properties);
    ~TCurrentControllerSettings();
    TCurrentControllerSettings(const TCurrentControllerSettings&) = delete;
    TCurrentControllerSettings& operator=(const TCurrentControllerSettings&) = delete;

    TV730PropertyList& Properties() const { return m_properties; }
    void SetOwner(QWidget* owner) { m_owner = owner; }

    // Hides the groups that the interface and the protocol do not use.
    void ApplyVisibility();
    // "ОК": false (after the message) when the IP value is no valid address.
    bool Accept();

private:
    void onChange(TV730CustomProperty& property);

    TV730PropertyList& m_properties;
    // Rows the registry keeps from the user (flow control): the group rules
    // never show them.
    QSet<QString> m_neverShown;
    QWidget* m_owner = nullptr;
};
