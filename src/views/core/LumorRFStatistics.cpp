/*
 * Shows how far the firmware updates of one pool's radio modules have come, from a status ini file
 * fetched from the controller, and stores the pool's update settings. LoadNodeIds lays down the
 * known nodes from the configuration. RefreshStats then downloads the file, wipes the old data of
 * those nodes, reads the sections into them by id and repeats the sort chosen last. The logic
 * object keeps the pool's id and looks the pool up again for each use, while the names and folders
 * derived from it are taken once, in the constructor.
 */
#include "LumorRFStatistics.h"

#include "FileUtils.h"
#include "Global.h"
#include "Globalv.h"
#include "ProfileIniFile.h"
#include "SafePath.h"
#include "SortedUtilsUnit.h"
#include "V730Archives.h"
#include "V730Config.h"
#include "V730Exception.h"
#include "V730FamilyModels.h"
#include "V730Global.h"
#include "V730PlcII.h"
#include "V730ScalarProperties.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

const QString kStatusFolder = QStringLiteral("/tmp/PlcStat/");
// Enough for any network a base modem serves.
constexpr int kMaxSections = 1000;

QString stampText(TDateTime time)
{
    // A value of zero or below gives an empty text, so the cell stays blank instead of showing a
    // date from the start of the scale.
    return time.Value() > 0 ? time.ToQDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) : QString();
}

bool updating(qint32 state)
{
    return state == 1 || state == 2 || state == 5 || state == 6;
}

double progressOf(const NodeUpdateStatus_c& node)
{
    // A size missing from the file is -1 and that of a fresh node is 0; both give 0 percent and
    // keep the division away from zero. Offset 512 of size 2048 gives 25.0.
    return node.FinalSize > 0 ? double(node.PartOffset) / double(node.FinalSize) * 100.0 : 0.0;
}

// Negative values (unknown) sort after every known one.
int compareKnownFirst(double a, double b)
{
    // Exactly one side is negative here, so it goes last: -1 against 3 gives 1. Two negatives fall
    // through to the plain comparison.
    if ((a < 0) != (b < 0))
        return a < 0 ? 1 : -1;
    return CompareOrdered(a, b);
}

int compareTimes(TDateTime a, TDateTime b)
{
    return compareKnownFirst(a.Value(), b.Value());
}

// The order of one column, ascending: negative when a goes before b.
int compareColumn(const NodeUpdateStatus_c& a, const NodeUpdateStatus_c& b, int column)
{
    switch (column) {
    case 1:
        if (a.NodeId.isEmpty() != b.NodeId.isEmpty())
            return a.NodeId.isEmpty() ? 1 : -1;
        return QString::compare(a.NodeId, b.NodeId, Qt::CaseInsensitive);
    case 2: return compareKnownFirst(a.Role, b.Role);
    case 3: return compareTimes(a.ValidationTime, b.ValidationTime);
    case 4: return QString::compare(a.SoftwareVersion, b.SoftwareVersion, Qt::CaseSensitive);
    case 5: return compareTimes(a.BeginTime, b.BeginTime);
    case 6: return compareTimes(a.EndTime, b.EndTime);
    case 7: {
        // Nodes without a size go before those with one, so ascending order runs from no transfer
        // to the furthest one. Two nodes without a size are equal here and SortAgain orders them
        // by id.
        const bool sizedA = a.FinalSize > 0, sizedB = b.FinalSize > 0;
        if (sizedA != sizedB)
            return sizedA ? 1 : -1;
        if (!sizedA)
            return 0;
        // Progress is compared in whole percents first: 40.2 and 40.4 both round to 40, so the
        // state and then the old version decide, while 40.4 and 40.6 round to 40 and 41 and are
        // ordered by progress.
        const long percentA = std::lround(progressOf(a)), percentB = std::lround(progressOf(b));
        if (percentA != percentB)
            return CompareOrdered(progressOf(a), progressOf(b));
        if (const int byState = CompareOrdered(a.State, b.State))
            return byState;
        return QString::compare(a.FromVersion, b.FromVersion, Qt::CaseSensitive);
    }
    default: return 0;
    }
}

} // namespace

// ---- NodeUpdateStatus_c --------------------------------------------------

void NodeUpdateStatus_c::ReadSection(const TProfileIniFile& ini, const QString& section)
{
    // Overwrites every field, so nothing of an earlier section with the same id is left. Numbers
    // without a key become -1, which the callers treat as unknown.
    NodeId = ini.ReadString(section, QStringLiteral("NodeId"), QString());
    Role = ini.ReadInteger(section, QStringLiteral("NodeRole"), -1);
    SoftwareVersion = ini.ReadString(section, QStringLiteral("NodeSoftwareVersion"), QString());
    FromVersion = ini.ReadString(section, QStringLiteral("NodeUpdateFromVer"), QString());
    ToVersion = ini.ReadString(section, QStringLiteral("NodeUpdateToVer"), QString());
    ValidationTime = ParseStamp20(ini.ReadString(section, QStringLiteral("NodeUpdateValidationDT"), QString()));
    BeginTime = ParseStamp20(ini.ReadString(section, QStringLiteral("NodeUpdateBeginDT"), QString()));
    EndTime = ParseStamp20(ini.ReadString(section, QStringLiteral("NodeUpdateEndDT"), QString()));
    PartOffset = ini.ReadInteger(section, QStringLiteral("NodeUpdatePartOffset"), -1);
    FinalSize = ini.ReadInteger(section, QStringLiteral("NodeUpdatePartFinalSize"), -1);
    State = ini.ReadInteger(section, QStringLiteral("NodeState"), -1);
}

QString NodeRoleText(qint32 role)
{
    switch (role) {
    case 1: return QStringLiteral("Базовый модем");
    case 2: return QStringLiteral("ПУ");
    case 3: return QStringLiteral("Ретранслятор");
    case 4: return QStringLiteral("ПУ (ретранслятор)");
    default: return QStringLiteral("Не определён");
    }
}

QStringList NodeUpdateStatus_c::RowTexts() const
{
    QString stateText;
    // State 3 gets the "not needed" text only for now: the block below replaces it when the node
    // names the version it was updated from. State 4 keeps it.
    if (State == 7)
        stateText = QStringLiteral("Образ прошивки не найден");
    else if (State == 8)
        stateText = QStringLiteral("Обновление запрещено в пуле");
    else if (State == 3 || State == 4)
        stateText = QStringLiteral("Обновление не требуется");
    QString begin, end;
    // Without an old version neither the times nor the progress are shown, whatever the state
    // says.
    if (!FromVersion.isEmpty() && (updating(State) || State == 3)) {
        begin = stampText(BeginTime);
        if (updating(State)) {
            // Keeps a running update from showing 100%: 99.7 would round to 100 and is cut to 99,
            // while 98.7 passes the test and rounds to 99 by itself.
            double progress = progressOf(*this);
            if (std::trunc(progress) > 98)
                progress = 99;
            stateText = QStringLiteral("Обновляется %1% (%2)").arg(std::lround(progress)).arg(ToVersion);
        } else {
            stateText = QStringLiteral("Обновлено 100% (с %1)").arg(FromVersion);
            end = stampText(EndTime);
        }
    }
    // The order must match the column numbers 1 to 7 that compareColumn switches on.
    return {NodeId, NodeRoleText(Role), stampText(ValidationTime), SoftwareVersion, begin, end, stateText};
}

// ---- NodeUpdateStatusList_c ----------------------------------------------

NodeUpdateStatus_c* NodeUpdateStatusList_c::GetItem(int index) const
{
    return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr;
}

NodeUpdateStatus_c* NodeUpdateStatusList_c::Add()
{
    // The list holds pointers, so the returned address stays valid while the vector grows or is
    // sorted, until Clear.
    m_items.push_back(std::make_unique<NodeUpdateStatus_c>());
    return m_items.back().get();
}

NodeUpdateStatus_c* NodeUpdateStatusList_c::FindById(const QString& id) const
{
    for (const auto& item : m_items)
        if (item->NodeId == id)
            return item.get();
    return nullptr;
}

void NodeUpdateStatusList_c::SetNodeIds(const QStringList& ids)
{
    // An id is added before the next one is looked up, so a repetition within ids is caught as
    // well as one already in the list.
    for (const QString& id : ids) {
        if (id.isEmpty() || FindById(id))
            continue;
        Add()->NodeId = id;
    }
}

void NodeUpdateStatusList_c::ResetKeepingIds()
{
    for (auto& item : m_items) {
        // Reset assigns a default node over the whole object, the id included, so the id has to be
        // copied out first.
        const QString id = item->NodeId;
        item->Reset();
        item->NodeId = id;
    }
}

void NodeUpdateStatusList_c::LoadFromIni(const TProfileIniFile& ini)
{
    for (int n = 1; n <= kMaxSections; ++n) {
        const QString section = QString::number(n);
        const QString id = ini.ReadString(section, QStringLiteral("NodeId"), QString());
        if (id.isEmpty())
            break;
        // Two sections with the same id fill one node, and the later one wins.
        NodeUpdateStatus_c* node = FindById(id);
        if (node == nullptr)
            node = Add();
        node->ReadSection(ini, section);
    }
}

void NodeUpdateStatusList_c::Sort(bool ascending, int column)
{
    m_ascending = ascending;
    m_sortColumn = column;
    SortAgain();
}

void NodeUpdateStatusList_c::SortAgain()
{
    // The column is 0 until the user sorts for the first time; until then the nodes keep the order
    // in which they became known.
    if (m_sortColumn < 1 || m_sortColumn > kUpdateColumnCount)
        return;
    const int column = m_sortColumn;
    const bool ascending = m_ascending;
    std::stable_sort(m_items.begin(), m_items.end(), [column, ascending](const auto& x, const auto& y) {
        // Exchanging the operands reverses the tie-break by id too, and brings unknown values,
        // last when ascending, to the front when descending.
        const NodeUpdateStatus_c& a = ascending ? *x : *y;
        const NodeUpdateStatus_c& b = ascending ? *y : *x;
        if (const int result = compareColumn(a, b, column))
            return result < 0;
        // Makes the order definite when the column is equal. Column 1 ignores case, so "ab1" and
        // "AB1" are told apart only here.
        return QString::compare(a.NodeId, b.NodeId, Qt::CaseSensitive) < 0;
    });
}

// ---- TLumorRFStatsLogic --------------------------------------------------

TLumorRFStatsLogic::TLumorRFStatsLogic(TV730Config& config, const QString& poolId) : m_config(config), m_poolId(poolId)
{
    TV730CustomPlcII* found = pool();
    if (found == nullptr)
        throw EVX730Excetion(QStringLiteral("FormLumorRFStats: Invalid configuration Id."));
    m_poolDescription = found->Description();
    // With a model of another class the instance name stays empty, and RefreshStats then does
    // nothing.
    auto* model = dynamic_cast<TV730PlcIIModel*>(found->Model());
    if (model) {
        m_instanceName = BuildAgentInstanceName(model->ProgramName(), found->GetBranch());
        m_firmwareFolder = model->FirmwarePath();
    }
    m_storageFolder = m_config.GetArchives().GetRemoteFolder();
}

TLumorRFStatsLogic::~TLumorRFStatsLogic()
{
    DeleteLocalFile();
}

TV730CustomPlcII* TLumorRFStatsLogic::pool() const
{
    TV730TypedDynList* pools = m_config.GetPlcIIs();
    return pools ? dynamic_cast<TV730CustomPlcII*>(pools->FindByName(m_poolId)) : nullptr;
}

QString TLumorRFStatsLogic::Caption() const
{
    return QStringLiteral("Статистика обновлений ПО радиомодулей.(%1)").arg(m_poolDescription);
}

void TLumorRFStatsLogic::LoadNodeIds()
{
    QStringList ids;
    TV730TypedDynList* devices = m_config.GetDevices();
    for (int i = 0; devices && i < devices->GetCount(); ++i) {
        TV730TypedDynListNode* device = devices->GetItem(i);
        TV730CustomProperty* serial = device ? device->FindProperty(QStringLiteral("serialnumber")) : nullptr;
        const QString text = serial ? serial->GetValue().toString() : QString();
        if (!text.isEmpty())
            ids.append(text);
    }
    if (UpdateRepeaters()) {
        // pool() needs no null test here: UpdateRepeaters returns true only when the pool was
        // found.
        TV730CustomProperty* repeaters = pool()->FindProperty(QStringLiteral("repeaters"));
        // Only the ends of the whole text are trimmed. Blank lines in between are dropped later by
        // SetNodeIds.
        const QString text = repeaters ? repeaters->GetValue().toString().trimmed() : QString();
        if (!text.isEmpty())
            ids.append(text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))));
    }
    m_nodes.Clear();
    m_nodes.SetNodeIds(ids);
}

QString TLumorRFStatsLogic::UpdateBuildText() const
{
    TV730CustomPlcII* found = pool();
    TV730CustomProperty* build = found ? found->FindProperty(QStringLiteral("UpdateBuild")) : nullptr;
    return build ? QString::number(build->GetValue().toLongLong()) : QStringLiteral("0");
}

bool TLumorRFStatsLogic::UpdateRepeaters() const
{
    TV730CustomPlcII* found = pool();
    TV730CustomProperty* flag = found ? found->FindProperty(QStringLiteral("UpdateRetranslators")) : nullptr;
    return flag && flag->GetValue().toBool();
}

void TLumorRFStatsLogic::RefreshStats()
{
    if (m_instanceName.isEmpty() || m_storageFolder.isEmpty())
        return;
    const QString folder = DeviceFolder() + QStringLiteral("tmp/PlcStat/");
    if (!CreateFolderPath(folder))
        throw EVX730Excetion(QStringLiteral("Ошибка создания каталога %1").arg(folder));
    const QString fileName = m_instanceName + QStringLiteral("_UpdStats.ini");
    m_localFile = SafeJoinName(folder, fileName);
    // The old copy goes first, so that a file found after the download can only come from this
    // download.
    QFile::remove(m_localFile);
    bool fetched = true;
    QString failure;
    try {
        // Without a connection object this counts as a failed download, raised at the end.
        fetched = MainFormProtocol && MainFormProtocol->GetFile(folder, kStatusFolder, fileName, false);
    } catch (const EVX730FileNotExistsExcetion&) {
        // A file missing on the controller is no failure: the nodes are listed without data.
        fetched = true;
    } catch (const EVX730AbortUserExcetion&) {
        // Leaves before the nodes are reset, so they still hold the data of the previous refresh.
        throw;
    } catch (const std::exception&) {
        fetched = false;
    }
    m_nodes.ResetKeepingIds();
    if (QFile::exists(m_localFile))
        m_nodes.LoadFromIni(TProfileIniFile(m_localFile));
    m_nodes.SortAgain();
    if (!fetched)
        throw EVX730Excetion(QStringLiteral("Ошибка загрузки статистики обновлений."));
}

void TLumorRFStatsLogic::WriteSettings(const QString& buildText, bool updateRepeaters)
{
    bool ok = false;
    qint64 build = buildText.trimmed().toLongLong(&ok);
    if (!ok)
        build = 0;
    // The build is set before the flag: if its value is refused with an exception, the flag is
    // untouched and nothing is saved.
    if (TV730CustomPlcII* found = pool()) {
        if (auto* property = dynamic_cast<TV730Integer64Property*>(found->FindProperty(QStringLiteral("UpdateBuild"))))
            property->SetAsInt64(build);
        if (TV730CustomProperty* flag = found->FindProperty(QStringLiteral("UpdateRetranslators")))
            flag->SetValue(updateRepeaters);
    }
    if (!m_config.SaveAll())
        throw EVX730Excetion(QStringLiteral("Не удалось выполнить запись конфигурации."));
}

void TLumorRFStatsLogic::DeleteLocalFile()
{
    // The path is kept after the removal; a second call merely fails to find the file.
    if (!m_localFile.isEmpty())
        QFile::remove(m_localFile);
}
