#pragma once

#include "DateUtils.h"
#include "NetInterfaces.h"
#include "V730PropertyList.h"

#include <QString>

#include <functional>
#include <vector>

class QWidget;
class TV730Config;

// What the window "Сетевые параметры контроллера" does, without its widgets:
// reads the controller's interfaces file and the MAC addresses of its
// Ethernet interfaces, offers each interface as a group of properties of a
// list of its own (not part of the configuration), and writes the lines it
// owns back into the file and the file to the controller.
class TNetConfig
{
public:
    static const QString kRemoteFolder;
    static const QString kFileName;
    static const QString kAllOffQuestion;
    static const QString kSavedText;

    explicit TNetConfig(TV730Config& config);
    TNetConfig(const TNetConfig&) = delete;
    TNetConfig& operator=(const TNetConfig&) = delete;

    // The owner of the boxes the presenter shows.
    void SetOwner(QWidget* owner) { m_owner = owner; }
    // Called once the properties hold what was read.
    std::function<void()> OnShow;

    // "V730/network/" beside the program.
    static QString LocalFolder();

    // The interfaces handled: "eth0", and "eth1" on hardware with a second
    // port (a model named in the program settings, or a controller that
    // has /sys/class/net/eth1/address). Makes the properties; once.
    void Create();
    // Reads the file and the MAC addresses. Exceptions of the protocol facade
    // pass through, except that a MAC that cannot be fetched stays empty.
    void Load();
    // Load, unless a load or save is running already.
    void Refresh();
    // Checks the rows, asks before turning every interface off, writes the
    // file and sends it; false when the user cancelled. A refused upload
    // raises "Не удалось записать изменения"; an invalid value raises an
    // error naming its row before any file is touched.
    bool Save();
    bool Busy() const { return m_busy; }
    // Whether the last load read the file, the condition of a save.
    bool Loaded() const { return m_loaded; }

    TV730PropertyList& Properties() { return m_properties; }
    const std::vector<TNetIF>& Interfaces() const { return m_interfaces; }
    TDateTime LoadTime() const { return m_loadTime; }

private:
    QString propertyName(const TNetIF& netIf, const char* suffix) const { return netIf.Name + QLatin1String(suffix); }
    void addProperties(int index, const TNetIF& netIf);
    bool hasSecondPort();
    QString readMac(const QString& name);
    // The controller's file, fetched into the local folder.
    QString download();
    void show();
    std::vector<TNetIF> rows() const;
    void upload(const QString& oldText, const QString& newText);

    TV730Config& m_config;
    QWidget* m_owner = nullptr;
    TV730PropertyList m_properties;
    std::vector<TNetIF> m_interfaces;
    TDateTime m_loadTime;
    bool m_loaded = false;
    bool m_busy = false;
};
