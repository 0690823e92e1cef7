#pragma once

#include "DataViewCells.h"
#include "DateUtils.h"
#include "IEC104Apci.h"
#include "IECAsduTypes.h"
#include "TCSystem.h"
#include "WQTagInfoList.h"

#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class TArchViewData;
class TIEC104Master;
class TTagTreeModel;
class TV730Config;
class TV730TCPServerLink;
class TV730TypedDynListNode;
struct TIECStationInfo;
struct TTagCellStyle;
struct TTagTreeNode;

// The logic of the current-data view, without widgets: the collected signals
// in the tag tree with their current values from "/tmp/tags.xml", live
// values and telecommands through the controller's own IEC 104 export, the
// command files written without it, the marking of changed values, the data
// kind and the archive period. The window shows what it holds and forwards
// the user's commands.
class TDataViewPresenter
{
public:
    static constexpr int kModeCurrent = 0;
    static constexpr int kModeArchive = 1;
    // A changed value stays marked this long.
    static constexpr qint64 kChangedMarkMs = 500;
    static constexpr int kChangedTimerMs = 100;

    enum class TLabelColor { Black, Red, Green };

    struct TProtocolChoice
    {
        QString Id;   // "0": the main protocol only
        QString Text;
    };

    // The telecontrol items of the tree's menu for the focused signal.
    struct TTuMenu
    {
        bool Separator = false;
        bool Tu0Visible = false;
        bool Tu1Visible = false;
        bool AnalogVisible = false;
        QString Tu0Caption;
        QString Tu1Caption;
        bool Tu0Checked = false;
        bool Tu1Checked = false;
    };

    // The window's caption, which its boxes bear.
    static QString Caption();

    TDataViewPresenter(TV730Config& config, TTagTreeModel& tree, TArchViewData& archive);
    ~TDataViewPresenter();

    TDataViewPresenter(const TDataViewPresenter&) = delete;
    TDataViewPresenter& operator=(const TDataViewPresenter&) = delete;

    // The columns added to the tree.
    int colTime = -1;
    int colValue = -1;
    int colIecAddress = -1;
    int colIecStatus = -1;
    int colSwitching = -1;
    int colChanged = -1;
    int colCategory = -1;

    TWQTagInfoList& Tags() { return m_tags; }
    TTagTreeModel& Tree() { return m_tree; }

    // Window hooks, all optional: the tree shows the list (the frame keeps
    // its view; without a hook the model is rebuilt), the period popup must
    // open, the shown state changed (labels, columns, protocol panel), and
    // the analog command's value is asked (false: cancelled).
    std::function<void(TWQTagInfoList* list)> ShowTags;
    std::function<void()> OpenPeriodPopup;
    std::function<void()> OnStateChanged;
    std::function<bool(QString& value)> AskAnalogValue;

    // Creation: protocol choice, kind, signals and their values; false when
    // the signals could not be loaded and the window must close.
    bool Start();
    bool LoadTags();
    bool LoadCurrentValues(bool clearFirst);
    // The main window's "Обновить" and every auto-query tick; a tick during
    // a refresh is skipped.
    void Refresh();
    bool Refreshing() const { return m_refreshing; }

    QString DevName() const { return m_devName; }
    // "dd.mm.yyyy hh:nn:ss" of the last successful read; empty before.
    QString UpdateTime() const { return m_updateTime; }

    // Data kind.
    int Mode() const { return m_mode; }
    void SwitchMode(int mode);
    TDateTime PeriodFrom() const { return m_from; }
    TDateTime PeriodTo() const { return m_to; }
    // "dd.mm.yyyy hh:nn:ss - dd.mm.yyyy hh:nn:ss".
    QString PeriodText() const;
    // The first time only asks for the popup; then the archive takes it.
    void ShowPeriod();
    void ApplyPeriod(TDateTime from, TDateTime to);

    // Changed values.
    void MarkChanged(TWQTagInfo& record);
    void ChangedResetTick();
    bool ChangedTimerActive() const { return m_changedTimer.isActive(); }
    int ChangedCount() const { return int(m_changed.size()); }

    // The tree's cell rules (its OnCustomDrawTag).
    void DrawTagCell(const TTagTreeNode& node, int column, TTagCellStyle& style) const;
    // The tree's filter: no system or other signals.
    static bool FilterTag(const TWQTagInfo& record);
    void TagChecked(const TWQTagInfo& record, bool checked);

    // Read protocol.
    const std::vector<TProtocolChoice>& Protocols() const { return m_protocols; }
    bool ProtocolPanelVisible() const { return m_mode == kModeCurrent && !m_protocols.empty(); }
    QString ProtocolId() const { return m_protocolId; }
    void FillProtocolList();
    void ChooseProtocol(const QString& id);
    void SetupReadProtocol();
    TLabelColor ProtocolLabelColor() const { return m_labelColor; }
    bool IecColumnsShown() const { return m_iecColumnsShown; }
    TIEC104Master* Master() const { return m_master.get(); }
    bool IecConnected() const;
    // The row's IEC address; -1 for none.
    int IecAddress(const TWQTagInfo& record) const;
    int IecAddressCount() const { return int(m_addresses.size()); }

    // Telecontrol.
    TTuMenu TagMenuPopup(const TWQTagInfo* record) const;
    // 1 or 0 as the shown value reads, -1 for neither.
    int GetTuState(const TWQTagInfo& record) const;
    void TuMenuClick(TWQTagInfo& record, bool one);
    void AnalogTuMenuClick(TWQTagInfo& record);
    bool EnsureTelecontrolEnabled();
    bool SendTelecommand(TWQTagInfo& record, int value, bool showErrors);
    bool WriteCommandFile(const QString& path, const QString& text);
    bool CommandNoticeShown() const { return m_noticeShown; }

    // The master's and its link point's events.
    void IecLinkStateChanged(bool connected);
    void IecDataReceived(const TIECData& items);
    void IecCommandState(int address, int stationAddress, int stationKey, TTCState state);
    void IecRawTrace(const QByteArray& frame, int direction);
    void IecPacketTrace(const TIEC104APCIInfo& apci, int direction);

    // Cells of a record's added columns, whether or not it has a row now.
    QString Cell(const TWQTagInfo& record, int column) const;
    void SetCell(TWQTagInfo& record, int column, const QString& text);

private:
    // The export's TCP-server link; null when it names none.
    TV730TCPServerLink* GetTcpServerLink(TV730TypedDynListNode& task);
    TV730TypedDynListNode* usableExport(const QString& id);
    void LoadIecAddresses(const QString& mapText);
    void clearIecAddresses();
    void deactivateMaster();
    void createMaster();
    TWQTagInfo* FindTuNodeByAddress(int address);
    QString numberText(const TWQTagInfo& record, double number) const;
    QString signalText(const TWQTagInfo& record) const;
    void stateChanged();
    // The kind of an added column's cells; kKinds for another column.
    TDataViewCells::TKind kindOf(int column) const;

    TV730Config& m_config;
    TTagTreeModel& m_tree;
    TArchViewData& m_archive;
    TWQTagInfoList m_tags;
    // The cells of the added columns, by the list's positions; the tree
    // reads and writes them here.
    TDataViewCells m_cells;
    QString m_devName;
    QString m_updateTime;
    int m_mode = kModeCurrent;
    TDateTime m_from;
    TDateTime m_to;
    bool m_periodShown = false;
    bool m_refreshing = false;
    // The marked rows in marking order.
    std::deque<TWQTagInfo*> m_changed;
    QTimer m_changedTimer;
    std::vector<TProtocolChoice> m_protocols;
    QString m_protocolId = QStringLiteral("0");
    TLabelColor m_labelColor = TLabelColor::Black;
    bool m_iecColumnsShown = false;
    std::map<int, TWQTagInfo*> m_addresses;
    std::unique_ptr<TIEC104Master> m_master;
    bool m_noticeShown = false;
};
