/*
 * Drives the data view: it loads the controller's signals into a tree, fills their cells, and
 * switches between current values and an archive period. Current values come from a values file
 * read on request and, when an IEC 104 export is chosen, also from a live master whose elements
 * are matched to signals through m_addresses. Cell texts live in m_cells, which the tree reads and
 * writes through callbacks, so the list must be loaded and the cells reset before values are
 * stored. Commands go over the IEC link while it is connected and as a file written to the
 * controller otherwise. The tree and the master call back into this object, so the destructor
 * detaches them before the members go.
 */
#include "DataViewPresenter.h"

#include "ArchViewData.h"
#include "DataViewIec.h"
#include "DialogService.h"
#include "Global.h"
#include "Globalv.h"
#include "IEC104Master.h"
#include "MessageBoxes.h"
#include "TagTreeModel.h"
#include "V730Archives.h"
#include "V730Config.h"
#include "V730ErrorBox.h"
#include "V730Exception.h"
#include "V730Exports.h"
#include "V730Links.h"
#include "V730Property.h"
#include "V730TypedNodes.h"
#include "WQDataList.h"
#include "WQTagInfoCache.h"
#include "WQTagValues.h"

#include <QColor>
#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace {

const QString kMainOnly = QStringLiteral("0");
// The signal whose state tells whether telecontrol is allowed. It is looked up by this full name,
// and a command to it skips the check that it serves.
const QString kEnableControl = QStringLiteral("self\\EnableControl\\DO");
// The general interrogation period when the export does not interrogate on
// its own, in seconds.
constexpr int kInterrogationPeriod = 60;

QString dateTimeText(TDateTime time)
{
    return time.ToQDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

bool isTu(const TWQTagInfo& record)
{
    return record.TypeIndex == kTagTypeDO || record.TypeIndex == kTagTypeDDO;
}

QString propertyText(TV730TypedDynListNode& node, const QString& name)
{
    return VarToStr(node.GetValue(name));
}

// A null property, or one that throws on reading or converting, gives the fallback, so a damaged
// setting does not stop the protocol's setup. propertyText has no such net and lets the exception
// through.
int propertyInt(TV730TypedDynListNode& node, const QString& name, int fallback)
{
    try {
        const QVariant value = node.GetValue(name);
        return value.isNull() ? fallback : VarToInt(value);
    } catch (const std::exception&) {
        return fallback;
    }
}

int showBox(const QString& text, int flags)
{
    return MessageBoxText(nullptr, TDataViewPresenter::Caption(), text, flags);
}

} // namespace

QString TDataViewPresenter::Caption()
{
    return QStringLiteral("Просмотр данных");
}

TDataViewPresenter::TDataViewPresenter(TV730Config& config, TTagTreeModel& tree, TArchViewData& archive)
    : m_config(config), m_tree(tree), m_archive(archive)
{
    // The indices returned here are what kindOf compares against, so a new column also needs a
    // kind in TDataViewCells and a place in kindOf's array.
    colTime = m_tree.AddColumn(QStringLiteral("Время фиксации"), false);
    colValue = m_tree.AddColumn(QStringLiteral("Значение"), false);
    colIecAddress = m_tree.AddColumn(QStringLiteral("Адрес МЭК"), false);
    colIecStatus = m_tree.AddColumn(QStringLiteral("Статус МЭК"), false);
    colSwitching = m_tree.AddColumn(QStringLiteral("Переключение"), false);
    colChanged = m_tree.AddColumn(QStringLiteral("Изменено"), false);
    colCategory = m_tree.AddColumn(QStringLiteral("Категория"), false);
    m_tree.OnFilterTag = [](TWQTagInfo& record) { return FilterTag(record); };
    m_tree.OnTagChecked = [this](TWQTagInfo& record, bool checked) { TagChecked(record, checked); };
    m_tree.OnBeginCheckGroup = [this] { m_archive.BeginUpdate(); };
    m_tree.OnEndCheckGroup = [this] { m_archive.EndUpdate(); };
    m_tree.OnUncheckAll = [this] { m_archive.ClearSelection(); };
    m_tree.OnDrawTagCellAfter = [this](const TTagTreeNode& node, int column, TTagCellStyle& style) {
        DrawTagCell(node, column, style);
    };
    // An empty text is handed over as a null QVariant, so that the tree can tell a cell without
    // content from one with a text.
    m_tree.ReadRecordCell = [this](const TWQTagInfo& record, int column) {
        const QString text = Cell(record, column);
        return text.isEmpty() ? QVariant() : QVariant(text);
    };
    m_tree.WriteRecordCell = [this](TWQTagInfo& record, int column, const QVariant& value) {
        m_cells.SetText(m_cells.PositionOf(record), kindOf(column), value.toString());
    };
    // The whole part of a TDateTime is the day and the fraction the time, so truncating gives
    // midnight: 45000.75 becomes 45000, and the default period runs to 45001.
    const TDateTime today(std::trunc(TDateTime::Now().Value()));
    m_from = today;
    m_to = TDateTime(today.Value() + 1);
    m_changedTimer.setInterval(kChangedTimerMs);
    QObject::connect(&m_changedTimer, &QTimer::timeout, [this] { ChangedResetTick(); });
}

TDataViewPresenter::~TDataViewPresenter()
{
    m_changedTimer.stop();
    m_tree.OnFilterTag = nullptr;
    m_tree.OnTagChecked = nullptr;
    m_tree.OnBeginCheckGroup = nullptr;
    m_tree.OnEndCheckGroup = nullptr;
    m_tree.OnUncheckAll = nullptr;
    m_tree.OnDrawTagCellAfter = nullptr;
    if (m_master) {
        // Commands still running end with state 5 while the master goes;
        // nobody is left to tell.
        m_master->OnCommandResult = nullptr;
        // These callbacks capture this as well and would reach the signal list and the tree, so
        // they are cut before the master is destroyed.
        m_master->OnData = nullptr;
        m_master->OnLinkStateChange = nullptr;
        m_master->GetLinkPoint()->OnFrame = nullptr;
        m_master->GetLinkPoint()->OnAPCI = nullptr;
        m_master.reset();
    }
    // The tree may outlive the list it showed, and the cells.
    m_tree.BuildTree(nullptr);
    // Detached only after the tree has let go of the list, so that a cell read or written during
    // that call still finds its store.
    m_tree.ReadRecordCell = nullptr;
    m_tree.WriteRecordCell = nullptr;
}

void TDataViewPresenter::stateChanged()
{
    if (OnStateChanged)
        OnStateChanged();
}

// ---- Cells -------------------------------------------------------------------

TDataViewCells::TKind TDataViewPresenter::kindOf(int column) const
{
    // In the order of the kinds.
    const int columns[] = {colTime, colValue, colIecAddress, colIecStatus, colSwitching, colChanged, colCategory};
    // An unknown column is not found and gives the index 7, which equals kKinds. TDataViewCells
    // refuses that kind, so such a cell reads as empty and a write to it is dropped.
    const auto found = std::find(std::begin(columns), std::end(columns), column);
    return TDataViewCells::TKind(found - std::begin(columns));
}

// A record outside the indexed list has position -1 and reads as empty, so callers need no check
// of their own.
QString TDataViewPresenter::Cell(const TWQTagInfo& record, int column) const
{
    return m_cells.Text(m_cells.PositionOf(record), kindOf(column));
}

// A record with a node is written through the tree, so that the view learns of the change. One
// without a node has no row to update and goes straight to the store.
void TDataViewPresenter::SetCell(TWQTagInfo& record, int column, const QString& text)
{
    if (record.Node)
        m_tree.SetValue(*record.Node, column, text);
    else
        m_cells.SetText(m_cells.PositionOf(record), kindOf(column), text);
}

// An empty or unreadable cell gives -1, which callers take as "not reachable over IEC". Address 0
// counts as a real address.
int TDataViewPresenter::IecAddress(const TWQTagInfo& record) const
{
    bool ok = false;
    const int address = Cell(record, colIecAddress).toInt(&ok);
    return ok && address >= 0 ? address : -1;
}

// ---- Loading -------------------------------------------------------------------

bool TDataViewPresenter::Start()
{
    FillProtocolList();
    SetupReadProtocol();
    SwitchMode(kModeCurrent);
    if (!LoadTags())
        return false;
    // Comes last because the values are matched to the loaded records and their nodes. Its failure
    // is shown to the user but does not fail the start, unlike that of the signal list.
    LoadCurrentValues(false);
    return true;
}

bool TDataViewPresenter::LoadTags()
{
    try {
        LoadSharedTagInfo(m_tags, m_config, true);
        // The positions are those of the list just loaded, and the tree reads its cells through
        // them, so this must stand between the loading and the building of the tree.
        m_cells.Reset(m_tags);
        if (ShowTags)
            ShowTags(&m_tags);
        else
            m_tree.BuildTree(&m_tags);
        m_devName = m_config.GetControllerName() + QStringLiteral(" - ") + m_config.GetSelfDescription();
        stateChanged();
        return true;
    } catch (std::exception& error) {
        ShowV730Error(nullptr, error, QStringLiteral("Не удалось выполнить загрузку данных."));
        return false;
    }
}

bool TDataViewPresenter::LoadCurrentValues(bool clearFirst)
{
    try {
        TWQDataList values;
        values.Clear();
        // Loaded before anything is cleared: if reading the values throws, the cells keep what
        // they showed.
        values.Load(m_config, false, TDateTime());
        if (clearFirst) {
            // The queue goes together with the Changed cells cleared below; with no marks left,
            // the timer has nothing to do. The IEC address, IEC status and switching cells are not
            // cleared here, since the file does not supply them.
            m_changed.clear();
            m_changedTimer.stop();
            for (int i = 0; i < m_tags.Count(); ++i) {
                for (const auto kind : {TDataViewCells::Time, TDataViewCells::Value, TDataViewCells::Changed})
                    m_cells.SetText(i, kind, QString());
            }
        }
        for (int i = 0; i < m_tags.Count(); ++i) {
            TWQTagInfo& record = *m_tags.GetItem(i);
            if (!record.Node)
                continue;
            int position = -1;
            const TWQDataItem* item = values.FindItem(record.TagID, position, kAnyStamp);
            if (!item)
                continue;
            // Quietly, as the tree's StoreValue stores: the store keeps the
            // list's positions.
            if (item->Stamp != 0)
                m_cells.SetStamp(i, item->Stamp);
            int state = 0;
            QString text;
            FormatTagValue(record, *item, state, text);
            m_cells.SetText(i, TDataViewCells::Value, text);
            m_cells.SetCategory(i, state);
        }
        // Every cell of a refresh stored quietly, the view told once per
        // parent: a notice per cell cost more than the values' reading.
        m_tree.CellsChanged();
        m_updateTime = dateTimeText(TDateTime::Now());
        stateChanged();
        return true;
    } catch (std::exception& error) {
        ShowV730Error(nullptr, error, QStringLiteral("Не удалось выполнить загрузку текущих значений."));
        return false;
    }
}

void TDataViewPresenter::Refresh()
{
    // Guards against a second refresh starting while one is running, for instance from an event
    // handled during the reading.
    if (m_refreshing)
        return;
    m_refreshing = true;
    // Its destructor lowers the flag on every way out, the early return and an exception included.
    // Without that, one failed refresh would block all later ones.
    struct TDone
    {
        bool& Flag;
        ~TDone() { Flag = false; }
    } done{m_refreshing};
    m_config.GetArchives().ForgetRecent();
    if (m_mode == kModeCurrent) {
        LoadCurrentValues(true);
        // The file gives the stored values; this asks the connected station for its present ones
        // as well, instead of waiting for the next interrogation.
        if (IecConnected())
            m_master->RequestNow(0);
        return;
    }
    // Without an end day there is nothing to reload yet, so the stored period is set instead.
    if (m_archive.EndDay().Value() != 0)
        m_archive.Reload(true, false);
    else
        m_archive.SetPeriod(m_to, m_from);
}

// ---- Kind and period -------------------------------------------------------------

void TDataViewPresenter::SwitchMode(int mode)
{
    // Any number other than the archive mode counts as the current mode, so m_mode holds one of
    // the two and the tests elsewhere need no third case.
    m_mode = mode == kModeArchive ? kModeArchive : kModeCurrent;
    m_tree.SetCheckBoxes(m_mode == kModeArchive);
    if (m_mode == kModeCurrent) {
        SetupReadProtocol();
    } else {
        // The master is only deactivated, not destroyed. A return to the current mode goes through
        // SetupReadProtocol, which configures and activates it again.
        deactivateMaster();
        stateChanged();
        ShowPeriod();
    }
}

QString TDataViewPresenter::PeriodText() const
{
    return dateTimeText(m_from) + QStringLiteral(" - ") + dateTimeText(m_to);
}

void TDataViewPresenter::ShowPeriod()
{
    stateChanged();
    // The first call only opens the popup and loads nothing. When the popup's choice arrives
    // through ApplyPeriod, this runs again with the flag set and loads the period. Later switches
    // to the archive mode load the last period without asking.
    if (!m_periodShown) {
        m_periodShown = true;
        if (OpenPeriodPopup)
            OpenPeriodPopup();
        return;
    }
    // The end goes first in SetPeriod, the reverse of ApplyPeriod's order.
    m_archive.SetPeriod(m_to, m_from);
}

void TDataViewPresenter::ApplyPeriod(TDateTime from, TDateTime to)
{
    m_from = from;
    m_to = to;
    ShowPeriod();
}

// ---- Changed values ---------------------------------------------------------------

void TDataViewPresenter::MarkChanged(TWQTagInfo& record)
{
    // A record already marked is taken out and appended again, so it stands in the queue once and
    // the queue stays ordered from the oldest mark to the newest. ChangedResetTick depends on that
    // order.
    std::erase(m_changed, &record);
    // The cell keeps the tick count of the mark as text. DrawTagCell only asks whether it is
    // empty, while ChangedResetTick reads the number to find the mark's age.
    SetCell(record, colChanged, QString::number(SystemTickCount()));
    m_changed.push_back(&record);
    m_changedTimer.start();
}

void TDataViewPresenter::ChangedResetTick()
{
    while (!m_changed.empty()) {
        TWQTagInfo& record = *m_changed.front();
        bool ok = false;
        const qint64 marked = Cell(record, colChanged).toLongLong(&ok);
        // The first mark still young enough ends the loop, as those behind it are newer. A mark
        // exactly kChangedMarkMs old still stands. A cell that no longer holds a number leaves the
        // queue at once, so it cannot block the others.
        if (ok && TicksSince(marked) <= kChangedMarkMs)
            break;
        SetCell(record, colChanged, QString());
        m_changed.pop_front();
    }
    if (m_changed.empty())
        m_changedTimer.stop();
}

// ---- Cells drawn ---------------------------------------------------------------------

bool TDataViewPresenter::FilterTag(const TWQTagInfo& record)
{
    // Signals of the system and "other" groups give false here, whatever their type.
    return record.GroupIndex != kTagGroupSystem && record.GroupIndex != kTagGroupOther;
}

void TDataViewPresenter::TagChecked(const TWQTagInfo& record, bool checked)
{
    if (checked)
        m_archive.AddSignal(record);
    else
        m_archive.RemoveSignal(record);
}

void TDataViewPresenter::DrawTagCell(const TTagTreeNode& node, int column, TTagCellStyle& style) const
{
    const TWQTagInfo* record = node.Kind == TTagNodeKind::Signal ? node.Record : nullptr;
    if (!record)
        return;
    // Selection paints over the background, so "when not selected" holds.
    if (IecConnected() && IecAddress(*record) < 0)
        style.Background = QColor(Qt::lightGray);
    if (column == colValue) {
        // Brackets mark a value that came over IEC, as IecDataReceived stores it. They are removed
        // only for drawing: a cell holding "[12.5]" shows 12.5 in dark green, and the stored text
        // keeps its brackets.
        if (style.Text.size() >= 2 && style.Text.startsWith(u'[') && style.Text.endsWith(u']')) {
            style.Text = style.Text.mid(1, style.Text.size() - 2);
            style.Foreground = QColor(Qt::darkGreen);
        }
        const QString category = Cell(*record, colCategory);
        if (!category.isEmpty()) {
            // White serves as the answer for "no colour of its own". In that case the background
            // stays as it was, including the grey set above for a signal without an address.
            const TRGBColor color = GetTagStateColor(category.toInt(), TRGBColor{255, 255, 255});
            if (color != TRGBColor{255, 255, 255})
                style.Background = QColor(color.Red, color.Green, color.Blue);
        }
        if (!Cell(*record, colChanged).isEmpty())
            style.Bold = true;
        // Appended after the brackets are taken off, because the closing one is looked for at the
        // end of the text.
        if (Cell(*record, colSwitching) == u'1')
            style.Text += QStringLiteral(" Переключение ...");
    } else if (column == colIecStatus) {
        // The literal must match the text IecQualityText gives for a quality without set bits;
        // otherwise good signals would be drawn as alarms.
        if (!style.Text.isEmpty() && style.Text != QStringLiteral("ОК")) {
            style.Bold = true;
            const TRGBColor color = GetTagStateColor(kTagStateAlarm, {});
            style.Foreground = QColor(color.Red, color.Green, color.Blue);
        }
    }
}

// ---- Read protocol -------------------------------------------------------------------

TV730TCPServerLink* TDataViewPresenter::GetTcpServerLink(TV730TypedDynListNode& task)
{
    // Follows the task's "linkname" to its link. The result is null when the list, the name or the
    // link is missing, or when the link is not one a client can connect to.
    TV730TypedDynList* links = m_config.GetLinks();
    const QString name = propertyText(task, QStringLiteral("linkname"));
    TV730TypedDynListNode* link = links && !name.isEmpty() ? links->FindByName(name) : nullptr;
    // A client link is a server link's kind, but the controller dials out
    // there and nobody can connect to it.
    if (!link || dynamic_cast<TV730TCPClientLink*>(link))
        return nullptr;
    return dynamic_cast<TV730TCPServerLink*>(link);
}

TV730TypedDynListNode* TDataViewPresenter::usableExport(const QString& id)
{
    TV730TypedDynList* exports = m_config.GetExports();
    TV730TypedDynListNode* task = exports ? exports->FindByName(id) : nullptr;
    // The same two conditions as in FillProtocolList, checked again because the configuration may
    // have changed since the list was filled.
    if (!task || !dynamic_cast<TV730IEC104Export*>(task) || !GetTcpServerLink(*task))
        return nullptr;
    return task;
}

void TDataViewPresenter::FillProtocolList()
{
    m_protocols.clear();
    if (!MainFormProtocol || MainFormProtocol->GetAccessInterface() != 2)
        return;
    try {
        TV730TypedDynList* exports = m_config.GetExports();
        for (int i = 0; exports && i < exports->GetCount(); ++i) {
            TV730TypedDynListNode* task = exports->GetItem(i);
            if (dynamic_cast<TV730IEC104Export*>(task) && GetTcpServerLink(*task))
                m_protocols.push_back({task->Id(), task->Description()});
        }
    } catch (std::exception& error) {
        // Without a readable export list there is the main protocol only.
        m_protocols.clear();
        ShowV730Error(nullptr, error, QStringLiteral("Не удалось выполнить загрузку данных."));
    }
    // The "main only" entry is added only when there is something to choose besides it, so an
    // empty list means that there is no choice to offer.
    if (!m_protocols.empty())
        m_protocols.insert(m_protocols.begin(), {kMainOnly, QStringLiteral("только основной")});
}

void TDataViewPresenter::ChooseProtocol(const QString& id)
{
    m_protocolId = id;
    SetupReadProtocol();
}

void TDataViewPresenter::clearIecAddresses()
{
    m_addresses.clear();
    for (int i = 0; i < m_tags.Count(); ++i) {
        // Reading the store is cheap, while SetCell goes through the tree, so only the rows that
        // do hold an address are written.
        if (!m_cells.Text(i, TDataViewCells::IecAddress).isEmpty())
            SetCell(*m_tags.GetItem(i), colIecAddress, QString());
    }
}

void TDataViewPresenter::LoadIecAddresses(const QString& mapText)
{
    for (const auto& [address, tagId] : IecMapAddresses(mapText)) {
        TWQTagInfo* record = m_tags.FindByID(tagId);
        // A signal unknown to the list or without a row is left out of both the cell and
        // m_addresses. The two are filled together: the cell leads from a signal to its address,
        // the map from a received address to its signal.
        if (!record || !record->Node)
            continue;
        SetCell(*record, colIecAddress, QString::number(address));
        m_addresses[address] = record;
    }
}

void TDataViewPresenter::deactivateMaster()
{
    if (m_master)
        m_master->SetActive(false);
}

void TDataViewPresenter::SetupReadProtocol()
{
    // Deactivation ends the commands in progress, which clears their rows'
    // switching marks: that needs the addresses still known.
    deactivateMaster();
    clearIecAddresses();
    m_iecColumnsShown = m_protocolId != kMainOnly;
    // The main protocol needs no master. The one deactivated above stays for a later choice, and
    // the link indicator goes back to 0.
    if (m_protocolId == kMainOnly) {
        m_labelColor = TLabelColor::Black;
        if (MainFormUI)
            MainFormUI->SetLinkActivity(0);
        stateChanged();
        return;
    }
    TV730TypedDynListNode* task = nullptr;
    try {
        task = usableExport(m_protocolId);
    } catch (const std::exception&) {
        task = nullptr;
    }
    // The chosen export is gone or can no longer be used: the list is filled anew and the choice
    // falls back to the main protocol. The call then repeats just once, as that id returns in the
    // branch above.
    if (!task) {
        FillProtocolList();
        m_protocolId = kMainOnly;
        SetupReadProtocol();
        return;
    }
    TV730TCPServerLink* link = GetTcpServerLink(*task);
    try {
        QString mapText = propertyText(*task, QStringLiteral("Config"));
        const QString settingsTag = propertyText(*task, QStringLiteral("SettingsTag"));
        // The export may take its signal map from another one, named by the part after the last
        // "/": "a/b/Main" looks for "Main". If that is no IEC 104 export, the task's own map stays
        // in use.
        if (!settingsTag.isEmpty()) {
            TV730TypedDynList* exports = m_config.GetExports();
            TV730TypedDynListNode* source = exports->FindByName(settingsTag.section(u'/', -1));
            if (dynamic_cast<TV730IEC104Export*>(source))
                mapText = propertyText(*source, QStringLiteral("Config"));
        }
        LoadIecAddresses(mapText);
    } catch (std::exception& error) {
        // The error is shown but the setup goes on: the link still comes up, and signals without
        // an address are passed over when data arrives.
        ShowV730Error(nullptr, error, QStringLiteral("Не удалось выполнить загрузку данных."));
    }
    // Red until the link reports a connection. It is set before the master is activated, so that
    // it cannot overwrite a green set by that report.
    m_labelColor = TLabelColor::Red;
    stateChanged();
    createMaster();
    m_master->AddStation({0, propertyInt(*task, QStringLiteral("DevNum"), 0)});
    m_master->SetHost(MainFormProtocol ? MainFormProtocol->GetIPAddress().Host : QString());
    TIEC104LinkSettings& settings = m_master->GetLinkPoint()->Settings();
    // 2404 is the standard TCP port of IEC 60870-5-104 and 12 its default for k, the number of
    // unacknowledged I-frames allowed. They apply when the property is missing or unreadable.
    settings.Port = quint16(propertyInt(*link, QStringLiteral("port"), 2404));
    settings.K = propertyInt(*task, QStringLiteral("par_k"), 12);
    // An export with its own interrogation period gets 0 here, so the master does not ask
    // periodically too. Without one, the master asks every 60 seconds.
    m_master->SetRequestPeriod(0, propertyInt(*task, QStringLiteral("TimeGenQuest"), 0) > 0 ? 0 : kInterrogationPeriod);
    // Activation comes last, so that the link starts with the host, port and station already set.
    m_master->SetActive(true);
}

void TDataViewPresenter::createMaster()
{
    // One master serves all protocol choices and is only reconfigured, so the callbacks below are
    // set once. They capture this, which is why the destructor clears them.
    if (m_master)
        return;
    m_master = std::make_unique<TIEC104Master>();
    m_master->OnData = [this](const TIECStationInfo&, const TIECData& items, quint8) { IecDataReceived(items); };
    m_master->OnCommandResult = [this](int address, int stationAddress, int stationKey, TTCState state) {
        IecCommandState(address, stationAddress, stationKey, state);
    };
    m_master->OnLinkStateChange = [this](bool active, int) { IecLinkStateChanged(active); };
    m_master->GetLinkPoint()->OnFrame = [this](const QByteArray& frame, int direction) {
        IecRawTrace(frame, direction);
    };
    m_master->GetLinkPoint()->OnAPCI = [this](const TIEC104APCIInfo& apci, int direction) {
        IecPacketTrace(apci, direction);
    };
}

bool TDataViewPresenter::IecConnected() const
{
    return m_master && m_master->Active() && m_master->GetLinkPoint()->IsConnected();
}

void TDataViewPresenter::IecLinkStateChanged(bool connected)
{
    m_labelColor = connected ? TLabelColor::Green : TLabelColor::Red;
    stateChanged();
    // Asks for all values as soon as the link is up; otherwise the rows could wait for the first
    // periodic interrogation.
    if (connected && m_master)
        m_master->RequestNow(0);
}

// Gives the text under which the number would appear in the value cell. GetTuState relies on this
// to recognize a state by comparing texts.
QString TDataViewPresenter::numberText(const TWQTagInfo& record, double number) const
{
    int state = 0;
    QString text;
    FormatTagNumber(record, state, text, number);
    return text;
}

void TDataViewPresenter::IecDataReceived(const TIECData& items)
{
    for (const TIECDataItem& item : items) {
        const auto found = m_addresses.find(item.Address);
        if (found == m_addresses.end())
            continue;
        TWQTagInfo& record = *found->second;
        TIecReading reading;
        // A refused element leaves the whole row as it was, so a stale reading does not replace a
        // newer one.
        if (!DecodeIecElement(item, reading))
            continue;
        int state = 0;
        QString number;
        FormatTagNumber(record, state, number, reading.Value);
        const QString text = u'[' + number + u']';
        // Compared before the cells are overwritten, as afterwards there would be no difference to
        // see. A new time alone does not mark the row; the value or the quality must differ. The
        // first IEC value after one from the file also counts as a change, because of its
        // brackets.
        if (text != Cell(record, colValue) || reading.Quality != Cell(record, colIecStatus))
            MarkChanged(record);
        SetCell(record, colValue, text);
        SetCell(record, colCategory, QString::number(state));
        SetCell(record, colIecStatus, reading.Quality);
        // An element without a time clears the cell, so that the time of an earlier value is not
        // shown beside the new one.
        SetCell(record, colTime, reading.Time.Value() == 0 ? QString() : dateTimeText(reading.Time));
    }
}

// ---- Telecontrol ---------------------------------------------------------------------

TDataViewPresenter::TTuMenu TDataViewPresenter::TagMenuPopup(const TWQTagInfo* record) const
{
    TTuMenu menu;
    if (!record)
        return menu;
    if (isTu(*record)) {
        // A double-point signal uses 1 for off and 2 for on, a single one 0 and 1. The captions
        // show the signal's own texts for these numbers.
        const bool ddo = record->TypeIndex == kTagTypeDDO;
        const QString prefix = QStringLiteral("Установить значение ТУ в ");
        menu.Tu0Visible = menu.Tu1Visible = true;
        menu.Tu0Caption = prefix + numberText(*record, ddo ? 1 : 0);
        menu.Tu1Caption = prefix + numberText(*record, ddo ? 2 : 1);
        const int state = GetTuState(*record);
        // A state of -1, neither off nor on, leaves both items unchecked.
        menu.Tu0Checked = state == 0;
        menu.Tu1Checked = state == 1;
    }
    if (record->TypeIndex == kTagTypeAO && ExclusiveMode) {
        // The analog item is hidden when the signal has an address on a connected link and no
        // switching is in progress. It stays for signals that the link does not reach.
        const bool liveCommand =
            IecConnected() && IecAddress(*record) >= 0 && Cell(*record, colSwitching) != u'1';
        menu.AnalogVisible = !liveCommand;
    }
    menu.Separator = menu.Tu0Visible || menu.AnalogVisible;
    return menu;
}

int TDataViewPresenter::GetTuState(const TWQTagInfo& record) const
{
    QString text = Cell(record, colValue).trimmed();
    // Without the brackets, a value from IEC and one from the file compare alike.
    if (text.size() >= 2 && text.startsWith(u'[') && text.endsWith(u']'))
        text = text.mid(1, text.size() - 2);
    const bool ddo = record.TypeIndex == kTagTypeDDO;
    // The state is found by its displayed text, since the cell keeps no number. For a double-point
    // signal, the text of 1 gives 0 and that of 2 gives 1; an empty cell or an intermediate
    // position gives -1.
    if (text == numberText(record, ddo ? 1 : 0))
        return 0;
    if (text == numberText(record, ddo ? 2 : 1))
        return 1;
    return -1;
}

TWQTagInfo* TDataViewPresenter::FindTuNodeByAddress(int address)
{
    const auto found = m_addresses.find(address);
    // The type is checked too, so an address that belongs to another kind of signal gives null
    // rather than a record that cannot be commanded.
    return found != m_addresses.end() && isTu(*found->second) ? found->second : nullptr;
}

void TDataViewPresenter::TuMenuClick(TWQTagInfo& record, bool one)
{
    if (!isTu(record))
        return;
    if (m_master && m_master->GetStationCount() > 0 && IecConnected()) {
        // With a live link, a signal without an address is not commanded at all: the file below is
        // used only when there is no connection.
        if (IecAddress(record) < 0)
            return;
        // The enabling signal itself is sent without the check, which would otherwise ask whether
        // telecontrol is on in order to turn it on.
        if (record.FullName != kEnableControl && !EnsureTelecontrolEnabled())
            return;
        SendTelecommand(record, one ? 1 : 0, true);
        return;
    }
    const std::optional<QString> path = TagNameToFileName(record.FullName);
    if (!path) {
        showBox(QStringLiteral("Ошибка! Не удалось передать команду управления."), MB_ICONERROR);
        return;
    }
    WriteCommandFile(*path, CommandFileText(record.FullName, one ? QStringLiteral("101") : QStringLiteral("100")));
}

void TDataViewPresenter::AnalogTuMenuClick(TWQTagInfo& record)
{
    // The dialog starts with "0" and replaces it with the entered text. No handler or a cancelled
    // dialog ends here without a message.
    QString entered = QStringLiteral("0");
    if (!AskAnalogValue || !AskAnalogValue(entered))
        return;
    const std::optional<QString> path = TagNameToFileName(record.FullName);
    const std::optional<QString> value = AnalogCommandValue(entered);
    // Both the path and the value must be valid before anything is written, so a mistyped number
    // leaves no file on the controller.
    if (!path || !value) {
        showBox(QStringLiteral("Ошибка! Не удалось передать команду управления."), MB_ICONERROR);
        return;
    }
    WriteCommandFile(*path, CommandFileText(record.FullName, *value));
}

// True means that the caller may go on with its command, not that telecontrol is on: the user may
// choose to try without it.
bool TDataViewPresenter::EnsureTelecontrolEnabled()
{
    TWQTagInfo* enable = m_tags.FindByName(kEnableControl);
    const int state = enable ? GetTuState(*enable) : -1;
    const int address = enable ? IecAddress(*enable) : -1;
    if (state == 1)
        return true;
    // The state is unknown, so the user is not asked: the enabling command is sent if the signal
    // has an address, and the caller's command goes on in either case.
    if (state == -1) {
        if (address >= 0)
            SendTelecommand(*enable, 1, false);
        return true;
    }
    // Telecontrol is known to be off, and without an address it cannot be switched on over the
    // link. The only question left is whether to try anyway.
    if (address < 0) {
        return showBox(QStringLiteral("Телеуправление запрещено.\r\nВсе равно попытаться выполнить установку "
                                      "состояния сигнала?"),
                       MB_YESNO | MB_ICONWARNING)
               == IDYES;
    }
    const int answer = showBox(
        QStringLiteral("Телеуправление запрещено.\r\nПопытаться разрешить телеуправление?\r\nНажмите:\r\n"
                       "  Да - попытаться разрешить телеуправление;\r\n"
                       "  Нет - попытаться установить состояние без разрешения телеуправления;\r\n"
                       "  Отмена - отменить установку значения сигнала."),
        MB_YESNOCANCEL | MB_ICONWARNING);
    if (answer == IDCANCEL)
        return false;
    // "Нет" sends nothing here but still returns true, so the command goes out without the
    // permission. Only "Отмена" stops it.
    if (answer == IDYES)
        SendTelecommand(*enable, 1, false);
    return true;
}

bool TDataViewPresenter::SendTelecommand(TWQTagInfo& record, int value, bool showErrors)
{
    const int address = IecAddress(record);
    // An address, a controllable type and a master are all required. These refusals give false
    // without a box, even with showErrors.
    if (address < 0 || !isTu(record) || !m_master)
        return false;
    const quint8 kind = record.TypeIndex == kTagTypeDO ? IECRequestKind::SingleCommand : IECRequestKind::DoubleCommand;
    const TIECStationInfo station = m_master->GetStation(0);
    const quint8 result =
        m_master->SendCommand(address, true, value, kind, 0, TDateTime::Now(), station.CommonAddress, station.Key);
    // 0 means that the command was accepted, not that it was carried out. The switching mark stays
    // on the row until IecCommandState reports the final state.
    if (result == 0) {
        SetCell(record, colSwitching, QStringLiteral("1"));
        return true;
    }
    // The enabling command is sent with showErrors off, so a refusal to start it does not
    // interrupt the user's own command with a box.
    if (showErrors)
        showBox(SendCommandErrorText(result), MB_ICONERROR);
    return false;
}

QString TDataViewPresenter::signalText(const TWQTagInfo& record) const
{
    const QString description = TagInfoDescription(record);
    // The description from TagInfoDescription goes first; the record's own field fills in when
    // that one is empty.
    return record.DeviceCaption() + u'.' + (description.isEmpty() ? record.Description : description);
}

void TDataViewPresenter::IecCommandState(int address, int stationAddress, int stationKey, TTCState state)
{
    // These states are steps on the way, so the switching mark must stay.
    if (state == TTCState::InProgress || state == TTCState::SelectConfirmed)
        return;
    TWQTagInfo* record = FindTuNodeByAddress(address);
    if (!record)
        return;
    // Any final state, success or failure, ends the switching. It is cleared before the box is
    // shown, so the row does not look busy while the user reads the message.
    SetCell(*record, colSwitching, QString());
    const bool enable = record->FullName == kEnableControl;
    // Done only for a command that was executed, and not for the enabling signal.
    if (!enable && state == TTCState::Executed && m_master)
        m_master->SendSignalState(address, stationAddress, stationKey);
    const TIecCommandNotice notice = IecCommandStateNotice(state, signalText(*record), enable);
    if (!notice.Text.isEmpty())
        showBox(notice.Text, notice.Flags);
}

bool TDataViewPresenter::WriteCommandFile(const QString& path, const QString& text)
{
    bool written = false;
    try {
        // An exception and a result of false are treated alike: the same box is shown and the
        // caller gets false.
        written = m_config.WriteRemoteFile(path, text);
    } catch (const std::exception&) {
        written = false;
    }
    if (!written) {
        showBox(QStringLiteral("Ошибка! Не удалось передать команду управления."), MB_ICONERROR);
        return false;
    }
    // The advice to refresh after some seconds appears once per presenter, after the first
    // successful write. A failed write does not use it up.
    if (!m_noticeShown) {
        m_noticeShown = true;
        showBox(QStringLiteral("Команда управления передана.\r\n\r\nВнимание! Информация обновится примрено через "
                               "5..10 секунд,\r\nпоэтому, что бы убедиться в исполнении или не исполнении\r\n"
                               "команды, обновите форму несколько раз через 5..10 секунд!!!"),
                MB_ICONWARNING);
    }
    return true;
}

// ---- Traces --------------------------------------------------------------------------

void TDataViewPresenter::IecRawTrace(const QByteArray& frame, int direction)
{
    if (MainFormUI)
        MainFormUI->SetLinkActivity(int(frame.size()));
    // The link counts a received frame as direction 0, while the traffic log gets 1 for received
    // and 2 for sent.
    WritePortTraffic(frame, direction == 0 ? 1 : 2, QStringLiteral("IEC-"));
}

void TDataViewPresenter::IecPacketTrace(const TIEC104APCIInfo& apci, int direction)
{
    WritePortJournalLine(IecPacketTraceText(apci, direction));
}
