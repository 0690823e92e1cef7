#pragma once

#include "DateUtils.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TProfileIniFile;
class TV730Config;
class TV730CustomPlcII;

// The update state of one radio module of a Lumor RF network, as the base
// modem writes it into its status file.
class NodeUpdateStatus_c
{
public:
    QString NodeId;
    // 1 base modem, 2 meter, 3 repeater, 4 meter working as repeater; -1
    // unknown.
    qint32 Role = -1;
    QString SoftwareVersion;
    QString FromVersion;
    QString ToVersion;
    qint32 PartOffset = -1;
    qint32 FinalSize = 0;
    TDateTime BeginTime;
    TDateTime EndTime;
    // 1, 2, 5, 6 updating; 3 updated; 4 nothing to update; 7 no image; 8
    // forbidden in the pool.
    qint32 State = 0;
    TDateTime ValidationTime;

    void Reset() { *this = NodeUpdateStatus_c(); }
    // Takes the keys of one section of the status file.
    void ReadSection(const TProfileIniFile& ini, const QString& section);
    // The seven texts of the node's row, in column order.
    QStringList RowTexts() const;
};

// The columns of the update list: 1 node, 2 role, 3 validation, 4 version,
// 5 begin, 6 end, 7 state (progress).
constexpr int kUpdateColumnCount = 7;

// The nodes of one network in the order they became known, with the sort the
// user chose last.
class NodeUpdateStatusList_c
{
public:
    int Count() const { return int(m_items.size()); }
    // Null outside the range.
    NodeUpdateStatus_c* GetItem(int index) const;
    NodeUpdateStatus_c* Add();
    void Clear() { m_items.clear(); }
    // Exact, case-sensitive.
    NodeUpdateStatus_c* FindById(const QString& id) const;
    // Every non-empty line names a node (known ones are not repeated).
    void SetNodeIds(const QStringList& ids);
    // Every node becomes a fresh one with the same id, in the same order.
    void ResetKeepingIds();
    // Sections "1" to "1000" until one has no NodeId: the node of that id
    // (appended when new) takes the section's keys.
    void LoadFromIni(const TProfileIniFile& ini);
    // Sorts by the column (1..7); descending exchanges the two sides of every
    // comparison. The column and direction are kept for SortAgain.
    void Sort(bool ascending, int column);
    // Sorts with the kept column and direction, when one is set.
    void SortAgain();
    int SortColumn() const { return m_sortColumn; }
    bool SortAscending() const { return m_ascending; }

private:
    std::vector<std::unique_ptr<NodeUpdateStatus_c>> m_items;
    int m_sortColumn = 0;
    bool m_ascending = true;
};

QString NodeRoleText(qint32 role);

// What the firmware-update statistics window of one Lumor RF pool does,
// without widgets.
class TLumorRFStatsLogic
{
public:
    // Raises EVX730Excetion "FormLumorRFStats: Invalid configuration Id." when
    // the configuration has no modem pool of that id.
    TLumorRFStatsLogic(TV730Config& config, const QString& poolId);
    ~TLumorRFStatsLogic();
    TLumorRFStatsLogic(const TLumorRFStatsLogic&) = delete;
    TLumorRFStatsLogic& operator=(const TLumorRFStatsLogic&) = delete;

    const QString& PoolId() const { return m_poolId; }
    QString Caption() const;
    const QString& InstanceName() const { return m_instanceName; }
    const QString& FirmwareFolder() const { return m_firmwareFolder; }
    // Where the status file is copied to; empty before the first refresh.
    const QString& LocalFile() const { return m_localFile; }
    NodeUpdateStatusList_c& Nodes() { return m_nodes; }

    // The serial numbers of the configured devices, then, when repeaters may
    // be updated, the pool's repeaters; the list starts anew with them.
    void LoadNodeIds();
    // Fetches the status file and lists the nodes with it. A failed download
    // (not a missing file) is raised after the nodes were listed without
    // data, so that the caller can tell it.
    void RefreshStats();
    // The pool's "UpdateBuild" and "UpdateRetranslators" as the window shows
    // them.
    QString UpdateBuildText() const;
    bool UpdateRepeaters() const;
    // Stores the build (a text that is no number counts 0; a number out of
    // the property's range raises its message) and the flag, then writes the
    // configuration; a failed write raises "Не удалось выполнить запись
    // конфигурации.".
    void WriteSettings(const QString& buildText, bool updateRepeaters);
    // Deletes the local copy of the status file.
    void DeleteLocalFile();

private:
    TV730CustomPlcII* pool() const;

    TV730Config& m_config;
    QString m_poolId;
    QString m_poolDescription;
    QString m_instanceName;
    QString m_storageFolder;
    QString m_firmwareFolder;
    QString m_localFile;
    NodeUpdateStatusList_c m_nodes;
};
