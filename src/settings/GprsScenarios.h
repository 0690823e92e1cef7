#pragma once

#include <QString>
#include <QStringList>

// The GPRS connection services' schedules as one pair of mask lists: the
// moments of setting the connection up and of taking it down, gathered from
// every GPRS service on loading and given to each of them on saving. Works
// on the controller-configuration records and their files in the local
// mirror, which it moves through the main window's protocol services.
class TGprsScenarios
{
public:
    // False when the controller has no GPRS service; raises the reason when
    // the controller's settings or a file could not be read.
    bool Load();
    static QString NoServiceText() { return QStringLiteral("Конфигурация устройства GPRS не найдена."); }
    // True while a load runs (a refresh then does nothing).
    bool Loading() const { return m_loading; }
    const QStringList& OnMasks() const { return m_on; }
    const QStringList& OffMasks() const { return m_off; }

    // Gives both lists to every GPRS service, writes their files, sends them
    // and ends the series; true only when every file went and the series
    // ended well. Each file sent is recorded in the change journal of the
    // current configuration, when there is one.
    bool Save(const QStringList& on, const QStringList& off);

private:
    static bool checkSettings();
    void loadGsmConnect();
    void loadServiceList();

    QStringList m_on;
    QStringList m_off;
    bool m_loading = false;
};
