#pragma once

#include "RIMTopologyListModel.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>

class TRIMConfig;

// Columns of the device list tlDev.
enum TRIMDevColumn : int
{
    colDevImage,
    colDevCheck,
    colDevCaption,
    colDevNum,
    colDevType,
    colDevRimType,
    colDevGroup,
    colDevAddress,
    colDevPLM,
    colDevRoute,
    _colDevunit_id,
    colDevName,
    colDevCheckConnection,
    colDevId,
    colAttention,
    colDevCount,
};

// Columns of the route tree tlRouteUp: the caption with the icon, then the
// hidden keys.
enum TRIMRouteColumn : int { colRouteCaption, colRouteId, colRouteLevel, colRouteNode, colRouteCount };
// Columns of tlRouteDown.
enum TRIMRouteDevColumn : int
{
    colRouteDevImage,
    colRouteDevCaption,
    colRouteDevNum,
    colRouteDevRimType,
    colRouteDevGroup,
    colRouteDevAddress,
    colRouteDevPLM,
    colRouteDevUnitId,
    colRouteDevCount,
};
// Columns of the node tree tlNodeUp: the caption with the icon, the node id
// and its four slots (hidden).
enum TRIMNodeColumn : int { colNodeCaption, colNodeId, colNodeSlot1, colNodeCount = colNodeSlot1 + 4 };
// Columns of the four slot rows tlNodeDown.
enum TRIMSlotColumn : int
{
    colSlotName,
    colSlotNum,
    colSlotAddress,
    colSlotGroup,
    colSlotNode,
    colSlotUnitId,
    colSlotCount,
};
// Columns of the repeater list tlRepeater.
enum TRIMRepeaterColumn : int { colRepeaterImage, colRepeaterNum, colRepeaterNode, colRepeaterCount };

// The five lists of the RIM topology window rebuilt from the topology model,
// with the rows the user focused, the devices selected and ticked, the
// group/address occupancy and the device list's header. The window's views
// show the models and report focus and selection back; after a rebuild the
// window puts its views' current rows where the lists say.
class TRIMTopologyLists
{
public:
    using TModelSource = std::function<TRIMConfig&()>;
    using TEvent = std::function<void()>;

    // The map's address columns (1..256) by groups (0..256).
    static constexpr int AddressCount = 256;
    static constexpr int GroupCount = 257;

    explicit TRIMTopologyLists(TModelSource model);

    TRIMListModel& Devices() { return m_dev; }
    TRIMListModel& RouteUp() { return m_routeUp; }
    TRIMListModel& RouteDown() { return m_routeDown; }
    TRIMListModel& NodeUp() { return m_nodeUp; }
    TRIMListModel& NodeDown() { return m_nodeDown; }
    TRIMListModel& Repeaters() { return m_repeater; }

    // The columns each view hides: key columns, and the extended-mode ones
    // while the mode is off; the tick column unless the map tab shows.
    static QList<int> HiddenDeviceColumns(bool extendedMode, bool mapActive);
    // The text of a meter's link-check state in "Проверка связи".
    static QString CheckStateText(quint8 state);

    // Run after a rebuild: the window moves its views' current rows.
    TEvent OnFocusChanged;
    // The map redraws while commands come from it.
    TEvent OnDrawRoutes;
    bool MapContext = false;
    // The "*" toggle of a meter changed the devices' map icons.
    TEvent OnAttentionChanged;

    void RefreshLists(bool keepSelection);
    void FillDeviceList(bool keepSelection);
    void UpdateDeviceRoutes();
    void FillRouteTree(bool keepSelection);
    void FillNodeTree(bool keepSelection);
    void FillRepeaterList();
    void ShowNodeSlots(const TRIMListModel::TRow* nodeRow);
    void ShowRouteDevices(const TRIMListModel::TRow* routeRow);
    TRIMListModel::TRow* FindRouteRow(const QString& route, const QString& level) const;
    void FocusRouteRow(const QString& route, const QString& level);
    void FocusNodeRow(const QString& nodeId);
    TRIMListModel::TRow* FindDeviceRowBySerial(const QString& serial) const;
    void UpdateDeviceListHeader();
    // Empties every list and the occupancy; the slot rows stay, blank.
    void Clear();

    // The focused rows (null for none). Focusing a route row shows its
    // devices and focuses the node row it names; a node row shows its slots.
    TRIMListModel::TRow* FocusedDevice() const { return m_focusedDev; }
    TRIMListModel::TRow* FocusedRoute() const { return m_focusedRoute; }
    TRIMListModel::TRow* FocusedNode() const { return m_focusedNode; }
    void SetFocusedDevice(TRIMListModel::TRow* row) { m_focusedDev = row; }
    void SetFocusedRoute(TRIMListModel::TRow* row);
    void SetFocusedNode(TRIMListModel::TRow* row);
    // The selected device rows, as the view reports them.
    void SetSelectedDevices(const QList<TRIMListModel::TRow*>& rows) { m_selectedDevs = rows; }
    // unit_id of every selected row, or of the focused row when one is.
    QStringList GetSelectedDevices() const;
    // The rows GetSelectedDevices reads.
    QList<TRIMListModel::TRow*> GetSelectedDeviceRows() const;
    // Ticks or unticks the row, and every selected row alike.
    void ToggleChecked(TRIMListModel::TRow* row);
    // unit_id of every ticked row.
    QStringList GetCheckedDevices() const;
    // The selected rows of tlRouteDown; forgotten when it is rebuilt.
    void SetSelectedRouteDevices(const QList<TRIMListModel::TRow*>& rows) { m_selectedRouteDevs = rows; }
    QStringList GetSelectedRouteDevices() const;
    // The focused and the selected slot rows of tlNodeDown.
    TRIMListModel::TRow* FocusedSlot() const { return m_focusedSlot; }
    void SetFocusedSlot(TRIMListModel::TRow* row) { m_focusedSlot = row; }
    void SetSelectedSlots(const QList<TRIMListModel::TRow*>& rows) { m_selectedSlots = rows; }
    // Bits 1, 2, 4, 8 of the selected slots 1 to 4 that hold a repeater.
    int GetSelectedSlotMask() const;

    // Toggles Attention of the focused meter, or of every selected one when
    // several are selected.
    void ToggleAttention();

    // One byte per (address, group): 1 where a meter has them.
    const QByteArray& AddressMap() const { return m_addressMap; }
    bool AddressUsed(int address, int group) const;
    const QString& DeviceListHeader() const { return m_header; }

private:
    void clearAddressMap() { m_addressMap.fill('\0'); }
    void markAddress(const QString& address, const QString& group);
    void fillRoutesOf(TRIMListModel::TRow& row);

    TModelSource m_model;
    TRIMListModel m_dev;
    TRIMListModel m_routeUp;
    TRIMListModel m_routeDown;
    TRIMListModel m_nodeUp;
    TRIMListModel m_nodeDown;
    TRIMListModel m_repeater;
    TRIMListModel::TRow* m_focusedDev = nullptr;
    TRIMListModel::TRow* m_focusedRoute = nullptr;
    TRIMListModel::TRow* m_focusedNode = nullptr;
    QList<TRIMListModel::TRow*> m_selectedDevs;
    QList<TRIMListModel::TRow*> m_selectedRouteDevs;
    // The slot rows are never rebuilt, so these stay valid.
    TRIMListModel::TRow* m_focusedSlot = nullptr;
    QList<TRIMListModel::TRow*> m_selectedSlots;
    // The picture of each node's filled slots, by node id: the repeater
    // list's "Узел" column shows it.
    QHash<QString, int> m_nodeImages;
    QByteArray m_addressMap;
    QString m_header;
};
