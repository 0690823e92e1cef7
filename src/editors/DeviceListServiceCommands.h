#pragma once

#include <QList>
#include <QString>

#include <memory>

class QWidget;
class TDeviceListModel;
class TV730Config;
class TWQDataList;

// The device list's commands that work on the controller itself rather than
// on the window's edits: the exchange state of every device, its
// statistics, a data restore of meters, the polling program's data file, the
// port log and the protocol tunnel. Boxes go over the owner and carry its
// title.
class TDeviceListServiceCommands
{
public:
    TDeviceListServiceCommands(TDeviceListModel& model, TV730Config& config, QWidget* owner);
    ~TDeviceListServiceCommands();
    TDeviceListServiceCommands(const TDeviceListServiceCommands&) = delete;
    TDeviceListServiceCommands& operator=(const TDeviceListServiceCommands&) = delete;

    // Fills the state cells from the controller's current values (read again
    // with reload, and always the first time), then the restore marks.
    void ReadExchangeState(bool reload);
    // Marks the polled devices whose data file is missing on the controller:
    // their data is being restored. Failures leave the marks as they are.
    void RefreshRestoreMarks(bool reload);

    // The counts of the devices by state, as the statistics box shows them.
    QString StatisticsText() const;
    void ShowStatistics();

    // The rows of the selection that a data restore can take.
    QList<int> RestoreCandidates(const QList<int>& selected) const;
    // Asks, then makes the controller gather the devices' data again from
    // the moment each was installed.
    void RestoreData(const QList<int>& selected);

    // The polling program's data file of the row's device, in the file
    // editor.
    bool CanOpenPollingData(int row) const;
    void OpenPollingData(int row);
    // The controller's port that the row's log is kept for; empty when none.
    QString PortLogPath(int row) const;
    bool CanShowPortLog(int row) const;
    void ShowPortLog(int row);

    // The tunnel commands act on what the focused row held when the popup
    // opened.
    void TakePopupValues(int focusedRow);
    bool CanTunnelBySerial() const { return !m_serialNumber.isEmpty(); }
    bool CanTunnelByPort() const { return !m_portDescription.isEmpty(); }
    void TunnelOnBySerial();
    void TunnelOnByPort();
    void TunnelOff();

private:
    QString caption() const;
    QString storage() const;
    // The id of a polled device row that has a data file on the controller;
    // empty for any other row or an id that is no plain file name.
    QString polledDeviceId(int row) const;
    QString dataFilePath(const QString& id) const;
    // False when the user cancelled the whole command.
    bool restoreOne(const QString& id, const QString& name, bool& done);
    void clearDeviceData(const QString& id);
    void tunnel(const QString& key, const QString& value, bool ask);

    TDeviceListModel& m_model;
    TV730Config& m_config;
    QWidget* m_owner;
    std::unique_ptr<TWQDataList> m_values;
    QString m_serialNumber;
    QString m_portDescription;
};
