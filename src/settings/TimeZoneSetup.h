#pragma once

#include "V730Property.h"
#include "V730PropertyList.h"
#include "V730TimeZone.h"

#include <QString>

#include <functional>

class QWidget;
class TV730StringProperty;

// What the window "Настройки зоны времени" does, without its widgets: reads
// tz.ini from the controller's subsystem folder, offers the zone in force and
// the wanted zone as two properties, and writes the wanted zone back into the
// controller's tz.ini.
class TTimeZoneSetup
{
public:
    static constexpr auto kActiveName = "TZActiveName";
    static constexpr auto kDemand = "TZDemand";

    TTimeZoneSetup();
    TTimeZoneSetup(const TTimeZoneSetup&) = delete;
    TTimeZoneSetup& operator=(const TTimeZoneSetup&) = delete;

    // The owner of the boxes the presenter shows.
    void SetOwner(QWidget* owner) { m_owner = owner; }
    // Called once the properties hold what was read.
    std::function<void()> OnShow;

    // The folder of tz.ini on the controller, and its local mirror.
    static QString RemoteFolder();
    static QString LocalFolder();

    // Reads the controller's tz.ini (the reset state when it has none).
    // Exceptions of the protocol facade pass through.
    void Read();
    // Read, unless a read or write is running already.
    void Refresh();
    // Writes the wanted zone into tz.ini and sends it to the controller.
    void Write();
    bool Busy() const { return m_busy; }

    TV730PropertyList& Properties() { return m_properties; }
    TV730ValueList& Choices() { return m_choices; }
    const TV730TimeZone& Zone() const { return m_zone; }
    // Whether the last read listed the controller's folder, the condition of
    // a write.
    bool CanWrite() const { return m_listed; }

private:
    void reset();
    void show();

    QWidget* m_owner = nullptr;
    TV730TimeZone m_zone;
    TV730ValueList m_choices;
    TV730PropertyList m_properties;
    TV730StringProperty* m_activeName;
    TV730StringProperty* m_demand;
    bool m_listed = false;
    bool m_busy = false;
};
