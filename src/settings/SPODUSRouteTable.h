#pragma once

#include "DateUtils.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TV730Config;

// One row of a SPODUS routing table as the editor shows it.
struct TSPODUSRoute
{
    QString Number;
    // Empty or 17 to 16381.
    QString HDLCAddr;
    bool Permitted = false;
    QString MeterId;
    // The device's description, its section path and its Id.
    QString Device;
    QString SMId;
    QString DevId;
};

// The routing table of a SPODUS server task while it is edited: rows that
// bind a device of the configuration to an HDLC address, a SPODUS meter
// identifier and a permission to collect. It reads and writes the table's
// text ("[n]" sections of "smid", "meterid", "HDLCAddr", "Permit", "Name",
// "id") and offers the editor's commands.
class TSPODUSRouteTable
{
public:
    static constexpr int kMaxRows = 16364;
    static constexpr int kMinAddress = 17;
    static constexpr int kMaxAddress = 16381;

    // Tells the grid what changed; each is optional.
    struct TEvents
    {
        std::function<void()> BeforeReset;
        std::function<void()> AfterReset;
        std::function<void(int first, int last)> BeforeInsert;
        std::function<void()> AfterInsert;
        std::function<void(int row)> BeforeRemove;
        std::function<void()> AfterRemove;
        std::function<void(int row)> RowChanged;
    };

    explicit TSPODUSRouteTable(TV730Config& config);

    TEvents& Events() { return m_events; }

    // The rows of a table text, up to the first missing section number and
    // at most kMaxRows; addresses out of range are dropped.
    static std::vector<TSPODUSRoute> ParseRoutes(const QString& text);
    // The rows as sections numbered by position, at most kMaxRows.
    static QString RoutesToText(const std::vector<TSPODUSRoute>& routes);

    // Reads the devices for the pick list and the rows of the text.
    bool LoadFromText(const QString& text);
    QString SaveToText() const { return RoutesToText(m_rows); }
    int GetRouteCount() const { return int(m_rows.size()); }

    const TSPODUSRoute& Route(int row) const { return m_rows.at(size_t(row)); }
    // The descriptions of the configuration's devices, in list order.
    const QStringList& DeviceChoices() const { return m_deviceNames; }

    // "Добавить": the new row, or -1 when the table is full.
    int Add();
    // "Удалить": the other rows keep their numbers.
    void Delete(int row);
    // "Очистить".
    void Clear();
    // "Обновить": a row for every device that has none, each at the lowest
    // free address; the number of rows added. It stops when the addresses or
    // the rows run out.
    int AddNotExists();

    // A device of the pick list: the row routes to it. False, changing
    // nothing, for any other text.
    bool ChooseDevice(int row, const QString& description);
    // Raises "HDLC адрес должен быть от 17 до 16381" for a text that is
    // neither empty nor such an address.
    void SetAddress(int row, const QString& text);
    void SetPermitted(int row, bool permitted);
    void SetMeterId(int row, const QString& text);

    const QString& ControllerName() const { return m_controllerName; }
    const QString& SelfDescription() const { return m_selfDescription; }
    TDateTime LoadTime() const { return m_loadTime; }

private:
    struct TDevice
    {
        QString Name;
        QString Path;
        QString Id;
    };

    void fillDevices();
    void append(TSPODUSRoute route);
    void changed(int row);

    TV730Config& m_config;
    TEvents m_events;
    std::vector<TSPODUSRoute> m_rows;
    std::vector<TDevice> m_devices;
    QStringList m_deviceNames;
    QString m_controllerName;
    QString m_selfDescription;
    TDateTime m_loadTime;
};
