#pragma once

#include "DateUtils.h"
#include "GprsPppFiles.h"
#include "V730BlobProperties.h"

#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

class TV730Config;
class TV730PropertyList;
class TV730TypedDynListNode;

// A mobile operator's access point as offered for choosing.
struct TAccessPoint
{
    QString Name;
    QString Apn;
    QString User;
    QString Password;
};

// The installed file of the preset access points, and its sections in file
// order (each with the keys Name, APN, User and Password). A file that cannot
// be read gives none.
QString AccessPointsFile();
QList<TAccessPoint> LoadAccessPoints(const QString& fileName);

// A slot's access point name: typed in place, or chosen among the presets by
// the row's button, which also fills the slot's user and password.
class TV730APNProperty : public TV730BlobProperty
{
public:
    TV730APNProperty(IV730ConfigRoot* root, const QString& name, const QString& group, const QString& caption);

    // The properties of the same list named with "APN" replaced by "User"
    // and by "Pswd" take the point's user and password.
    void Choose(const TAccessPoint& point);
    // Told after a choice, so that the grid shows the other rows again.
    std::function<void()> OnChosen;

    TV730CustomProperty* Clone(TV730PropertyList& list) const override;
    QString GetDisplayText() const override { return Text(); }
    void Edit(QObject* owner) override;
};

// What the window "Параметры подключения GPRS" does without its widgets: the
// GPRS connection service's properties and, per SIM slot, the access point,
// user, password and radio authentication kept in the controller's
// point-to-point daemon files; writes the files that changed, journals them
// and stores the service.
class TGprsParams
{
public:
    using TErrorReporter = std::function<void(const QString& context, std::exception& error)>;

    static constexpr char kServiceName[] = "aggprsconnect";

    explicit TGprsParams(TV730Config& config);
    ~TGprsParams();
    TGprsParams(const TGprsParams&) = delete;
    TGprsParams& operator=(const TGprsParams&) = delete;

    void SetErrorReporter(TErrorReporter reporter) { m_errorReporter = std::move(reporter); }
    // Shows a refusal that is no error of an operation.
    std::function<void(const QString& text)> OnRefusal;
    // The property list was replaced or its rows changed together.
    std::function<void()> OnShow;

    // Reads the files and the service; false (after the report) leaves the
    // window not loaded, so that nothing can be written.
    bool Load();
    // Forgets what the configuration read from the controller, then Load.
    bool Refresh();
    // Writes; false after the report or the refusal.
    bool Save();

    bool Loaded() const { return m_loaded; }
    bool Modified() const { return m_modified; }
    bool TwoSlots() const { return m_files.TwoSlots(); }
    // The service copy with the slot rows; null before the first load.
    TV730PropertyList* Properties() const { return m_properties.get(); }
    const QString& ControllerName() const { return m_controllerName; }
    const QString& SelfDescription() const { return m_selfDescription; }
    TDateTime LoadTime() const { return m_loadTime; }

    // The peer file name of slot 1 (ProgramSettings.PppOperatorName):
    // lower-case Latin letters, else "Неизвестный сценарий установки
    // соединения." is raised.
    static QString PeerName();
    static QString NoServiceText() { return QStringLiteral("Конфигурация устройства GPRS не найдена."); }

private:
    TV730TypedDynListNode* findService();
    void load();
    void save();
    void addSlotRows(int slot, const QString& group);
    TGprsPppFiles::TSlot slotValues(int slot) const;

    TV730Config& m_config;
    TErrorReporter m_errorReporter;
    TGprsPppFiles m_files;
    std::unique_ptr<TV730PropertyList> m_properties;
    QString m_controllerName;
    QString m_selfDescription;
    TDateTime m_loadTime;
    bool m_loaded = false;
    bool m_modified = false;
};
