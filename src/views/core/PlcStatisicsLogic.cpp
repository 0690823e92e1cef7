/*
 * Compares the meters listed in PLC modem reports with the devices of the configuration and shows
 * the outcome as a flat or nested list of rows. A load clears the old data, reads reports from the
 * controller, the day archives or one file into m_table, lets CompareWithConfig mark the nodes,
 * and has FillTree build the rows. A node's State, copied to its row's Image, carries the outcome:
 * 1 matched, 2 only in the configuration, 3 only in the reports, 4 a folded double record. Node
 * and row point at each other, so rows must not outlive the table's nodes. Filters remove rows and
 * leave the nodes alone, so another view is rebuilt without reading files again.
 */
#include "PlcStatisicsLogic.h"

#include "Cp1251.h"
#include "DeviceInfo.h"
#include "FSFileList.h"
#include "FileUtils.h"
#include "Global.h"
#include "Globalv.h"
#include "SafePath.h"
#include "V730Archives.h"
#include "V730Config.h"
#include "V730DeviceList.h"
#include "V730Exception.h"
#include "V730FamilyModels.h"
#include "V730Global.h"
#include "V730Info.h"
#include "V730ModelText.h"
#include "V730PlcII.h"
#include "V730TagList.h"
#include "WQDataList.h"

#include <QFile>

#include <algorithm>

namespace {

const QString kBaseModem = QStringLiteral("Базовый модем ");
// linkParents compares cells with this same text to tell a placeholder from counted polls.
const QString kZeroStats = PlcStatsText(0, 0);
// A meter whose newest value is older than this has lost its link.
constexpr qint64 kMeterLinkAgeMicro = 259200000000LL;

QString dateTimeText(TDateTime time)
{
    return time.ToQDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

QString shown(const QString& text)
{
    return PlcTextSet(text) ? text : QString();
}

QString propertyText(TV730TypedDynListNode& node, const QString& name, const QString& missing)
{
    TV730CustomProperty* property = node.FindProperty(name);
    // The substitute is used only when the property does not exist. One that exists but is empty
    // gives an empty text, which is why callers test for that as well.
    return property ? property->GetValue().toString() : missing;
}

TV730DeviceList& devicesOf(TV730Config& config)
{
    auto* devices = dynamic_cast<TV730DeviceList*>(config.GetDevices());
    if (devices == nullptr)
        throw EVX730Excetion(QStringLiteral("Список устройств недоступен."));
    return *devices;
}

void walkRows(const std::vector<std::unique_ptr<TPlcStatsRow>>& rows, std::vector<TPlcStatsRow*>& out)
{
    // A parent comes before its children, in the order the tree shows them. Searching, counting
    // and copying rely on this walk.
    for (const auto& row : rows) {
        out.push_back(row.get());
        walkRows(row->Children, out);
    }
}

std::vector<std::unique_ptr<TPlcStatsRow>>& siblingsOf(TPlcStatsRow* row,
                                                       std::vector<std::unique_ptr<TPlcStatsRow>>& top)
{
    return row->Parent ? row->Parent->Children : top;
}

std::unique_ptr<TPlcStatsRow> takeRow(TPlcStatsRow* row, std::vector<std::unique_ptr<TPlcStatsRow>>& top)
{
    // The row must be in the list its Parent names, since the search result is used as it is. The
    // pointer is moved out before the erase, so the row and its children live on with the caller.
    auto& siblings = siblingsOf(row, top);
    const auto found = std::find_if(siblings.begin(), siblings.end(), [row](const auto& r) { return r.get() == row; });
    std::unique_ptr<TPlcStatsRow> taken = std::move(*found);
    siblings.erase(found);
    taken->Parent = nullptr;
    return taken;
}

bool isAncestorOrSelf(const TPlcStatsRow* candidate, const TPlcStatsRow* row)
{
    // Climbs from row to the top, so the cost is the depth of the tree.
    for (const TPlcStatsRow* r = row; r; r = r->Parent)
        if (r == candidate)
            return true;
    return false;
}

// Type codes for which AddAutoDetected derives the network address from the PLC address.
const QList<int> kNetAddressCodes = {13, 27, 28, 29, 51, 52, 82, 83, 84, 85, 106, 135, 140};

} // namespace

QString PlcStatsColumnCaption(int column)
{
    switch (column) {
    case colIdx: return QStringLiteral("Номер");
    case colBS: return QStringLiteral("Базовый PLC");
    case colRS: return QStringLiteral("PLC (RF)");
    case colParent: return QStringLiteral("Родительский узел");
    case colName: return QStringLiteral("Имя");
    case colType: return QStringLiteral("Тип");
    case colSerial: return QStringLiteral("Серийный №");
    case colNetAddress: return QStringLiteral("Связной №");
    case colStats: return QStringLiteral("Статистика");
    case colDate: return QStringLiteral("Был на связи");
    case colDateTags: return QStringLiteral("Связь со счётчиком");
    case colAge: return QStringLiteral("Время жизни");
    case colRetrLvl: return QStringLiteral("Уровень ретрансляции");
    case colAttributes:
        return QStringLiteral("Аттрибуты текста нода, пример: 'b3;i6' - жирный 3ий столбик, 6ой  столбец-курсив");
    case colCT: return QStringLiteral("Автоопределение");
    case colLink: return QStringLiteral("Порт");
    // The packet counters and the image column have no caption and end here.
    default: return {};
    }
}

TPlcCellStyle PlcCellStyle(const QString& attributes, int column)
{
    TPlcCellStyle style;
    // An entry is a letter and a column number, and for a color also an underscore and the color
    // number: "b3;c5_255;" makes column 3 bold and gives column 5 the color 255.
    for (const QString& entry : attributes.split(u';')) {
        // The text usually ends with a semicolon, which leaves an empty last piece; it ends the
        // loop, as does any other entry too short for a letter and a number.
        if (entry.size() < 2)
            break;
        const QChar kind = entry.at(0);
        QString rest = entry.mid(1);
        std::optional<quint32> color;
        if (kind == u'c') {
            const qsizetype bar = rest.indexOf(u'_');
            bool ok = false;
            const quint32 number = bar < 0 ? 0 : rest.mid(bar + 1).toUInt(&ok);
            if (ok)
                color = number;
            rest = bar < 0 ? rest : rest.left(bar);
        }
        bool ok = false;
        // The left test fills ok, so it must stay first. Without the second test an unreadable
        // number, which converts to 0, would match column 0.
        if (rest.toInt(&ok) != column || !ok)
            continue;
        // Entries for the same column add up. For the color the last one wins, and one without a
        // readable color number clears it. A letter other than b, i, u and c strikes the text out.
        if (kind == u'b')
            style.Bold = true;
        else if (kind == u'i')
            style.Italic = true;
        else if (kind == u'u')
            style.Underline = true;
        else if (kind == u'c')
            style.Color = color;
        else
            style.StrikeOut = true;
    }
    return style;
}

std::optional<int> NetAddressFromAddress(const QString& address)
{
    bool ok = false;
    // The last three characters are taken as the number, and from 240 up only the last two:
    // "001234" gives 234, "001250" gives 50. Letters among them give no result.
    int number = address.right(3).toInt(&ok);
    if (!ok)
        return std::nullopt;
    if (number >= 240) {
        number = address.right(2).toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    return number;
}

TPlcStatisicsLogic::TPlcStatisicsLogic(TV730Config& config) : m_config(config)
{
    // Cutting off the time of day gives a default period from yesterday 00:00 to today 00:00.
    const TDateTime today(std::floor(TDateTime::Now().Value()));
    PeriodTo = today;
    PeriodFrom = TDateTime(today.Value() - 1);
}

TPlcStatisicsLogic::~TPlcStatisicsLogic()
{
    // Drops the rows while the table nodes they point at still exist.
    m_rows.clear();
}

void TPlcStatisicsLogic::reportError(std::exception& error, const QString& context)
{
    // Without a handler the error is dropped and the load goes on the same way.
    if (m_reportError)
        m_reportError(error, context);
}

std::vector<TPlcStatsRow*> TPlcStatisicsLogic::AllRows() const
{
    std::vector<TPlcStatsRow*> rows;
    walkRows(m_rows, rows);
    return rows;
}

QString TPlcStatisicsLogic::TotalText() const
{
    return QStringLiteral("VX730 - %1/ PLC - %2/ Всего - %3").arg(m_configured).arg(m_reported).arg(m_total);
}

QString TPlcStatisicsLogic::OkText() const
{
    return QStringLiteral("Есть в VX730, есть в PLC - %1 ").arg(m_matched);
}

QString TPlcStatisicsLogic::CfgText() const
{
    return QStringLiteral("Есть в VX730, нет в PLC - %1 ").arg(m_onlyConfig);
}

QString TPlcStatisicsLogic::TableText() const
{
    return QStringLiteral("Нет в VX730, есть в PLC - %1 ").arg(m_onlyPool);
}

QString TPlcStatisicsLogic::DoubleText() const
{
    // The first letter is a Latin "E", as the window has always shown it.
    return QStringLiteral("Eсть в PLC, нет ответа - %1 ").arg(m_notAnswering);
}

void TPlcStatisicsLogic::ClearStatistics()
{
    // The rows go before the table because they point at its nodes.
    m_rows.clear();
    m_table.Clear();
    m_files.clear();
    m_configured = m_reported = m_total = m_matched = m_notAnswering = m_onlyConfig = m_onlyPool = 0;
    m_anyLifeTime = m_anyRetranslation = false;
    m_types.Clear();
    m_types.Add(-1, QStringLiteral("0"), QString());
    try {
        if (TV730TypedDynList* devices = m_config.GetDevices())
            FillDeviceModelColumn(m_types, m_config, *devices);
    } catch (EVX730AbortUserExcetion&) {
        // An abort by the user is caught ahead of the general handler, so it ends the whole load
        // instead of being reported as a read error. The other loading steps keep the same order.
        throw;
    } catch (std::exception& error) {
        reportError(error, QStringLiteral("Ошибка чтения"));
    }
}

void TPlcStatisicsLogic::fetchFolder(const QString& remoteFolder, bool poolFilesOnly)
{
    TFileList listing(true);
    if (!MainFormProtocol->GetFileList(remoteFolder, listing, false))
        return;
    for (int i = 0; i < listing.GetCount(); ++i) {
        const TFileInfo* entry = listing.GetItem(i);
        // The name becomes part of a local path later, so folders and names that IsSafeFileName
        // refuses are skipped.
        if (FileInfoIsFolder(*entry) || !IsSafeFileName(entry->Name))
            continue;
        // Both name tests are case-sensitive: "plcmdm_1.XML" is passed over.
        if (!entry->Name.endsWith(QLatin1String(".xml")))
            continue;
        if (poolFilesOnly && !entry->Name.startsWith(QLatin1String("plcmdm_")))
            continue;
        if (!MainFormProtocol->GetFile(m_localFolder, remoteFolder, entry->Name, false))
            throw EVX730Excetion(QStringLiteral("Не удалось загрузить файл %1.").arg(entry->Name));
        // Added only after the download succeeded, so the list holds nothing that did not arrive.
        m_files.append(entry->Name);
    }
}

bool TPlcStatisicsLogic::FetchCurrentReports()
{
    try {
        m_deviceName = m_config.GetControllerName() + QStringLiteral(" - ") + m_config.GetSelfDescription();
        m_updateTime = dateTimeText(TDateTime::Now());
        const QString command = m_config.GetInfo()->GetCommand();
        // The local folder mirrors the controller's command path below the device folder; both
        // remote folders are copied into this one.
        m_localFolder = SafeJoinControllerPath(DeviceFolder(), command);
        if (!m_localFolder.endsWith(u'/'))
            m_localFolder += u'/';
        if (!CreateFolderPath(m_localFolder))
            throw EVX730Excetion(QStringLiteral("Ошибка создания каталога %1").arg(m_localFolder));
        if (MainFormProtocol == nullptr)
            throw EVX730Excetion(QStringLiteral("Нет связи с контроллером."));
        // From the command folder only the files with the modem prefix are wanted, from its
        // subfolder every xml file. The path is joined to the subfolder as it stands, so it has to
        // end with a slash.
        fetchFolder(command, true);
        fetchFolder(command + QStringLiteral("PlcStat/"), false);
    } catch (const EVX730FileNotExistsExcetion&) {
        // A missing file or folder ends the fetch early but counts as success, so what is already
        // in m_files still gets loaded. If the first folder raises it, the second is not asked.
        return true;
    } catch (std::exception& error) {
        reportError(error, QStringLiteral("Не удалось выполнить загрузку конфигурации."));
        return false;
    }
    return true;
}

void TPlcStatisicsLogic::LoadReportFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EVX730Excetion(QStringLiteral("Не удалось прочитать файл %1.").arg(path));
    // The decoded text is wrapped in one outer element, so a report with several top-level
    // elements still has a single root.
    const QString text = QStringLiteral("<b>\r\n") + Decode1251(file.readAll()) + QStringLiteral("\r\n</b>");
    m_table.LoadReport(text, path, kPlcNone);
}

void TPlcStatisicsLogic::LoadReportFiles()
{
    // One unreadable report is reported and the rest are still read; their nodes gather in the
    // same table.
    for (const QString& name : std::as_const(m_files)) {
        try {
            LoadReportFile(SafeJoinName(m_localFolder, name));
        } catch (EVX730AbortUserExcetion&) {
            throw;
        } catch (std::exception& error) {
            reportError(error, QStringLiteral("Ошибка чтения"));
        }
    }
}

void TPlcStatisicsLogic::LoadArchivePeriod()
{
    // The two dates may come in either order and their times of day are dropped: 5 March 14:00 and
    // 3 March give the days 3, 4 and 5.
    const double from = std::floor(std::min(PeriodFrom.Value(), PeriodTo.Value()));
    const double to = std::floor(std::max(PeriodFrom.Value(), PeriodTo.Value()));
    const double today = std::floor(TDateTime::Now().Value());
    // Days after today are cut off, however far the period reaches.
    for (double day = from; day <= std::min(to, today); day += 1) {
        try {
            const QString path = m_config.GetArchives().GetDayFile(TDateTime(day));
            if (!path.isEmpty())
                LoadReportFile(path);
        } catch (EVX730AbortUserExcetion&) {
            throw;
        } catch (std::exception& error) {
            reportError(error, QStringLiteral("Ошибка чтения"));
        }
    }
}

QHash<QString, qint64> TPlcStatisicsLogic::meterTimes()
{
    // Finds the newest value stamp for each device by walking the stored values of its tags. A
    // device without values gets no entry.
    QHash<QString, qint64> times;
    TWQDataList values;
    values.Load(m_config, false, TDateTime());
    TV730TagList* tags = m_config.GetTagList();
    if (tags == nullptr)
        return times;
    for (TV730Tag* tag : tags->TagsWithPrefixes({QStringLiteral("dev$")})) {
        const QString name = tag->Name();
        const qsizetype slash = name.indexOf(u'\\');
        // The id lies between the prefix and the backslash: in "dev$12\E" the slash is at 6, so
        // two characters from position 4 give "12". Without a slash the rest of the name is the
        // id.
        const QString deviceId = name.mid(4, slash < 0 ? -1 : slash - 4);
        int position = -1;
        // FindItem sets position to a value of the tag, and the loop moves on while the neighbours
        // belong to the same tag. It counts on a tag's values lying side by side.
        for (const TWQDataItem* item = values.FindItem(tag->Number(), position, kAnyStamp);
             item && item->TagId == tag->Number(); item = values.GetItem(++position)) {
            qint64& newest = times[deviceId];
            newest = std::max(newest, item->Stamp);
            // Stops at the last value, so the loop header does not ask for an item past the end.
            if (position + 1 >= values.Count())
                break;
        }
    }
    return times;
}

void TPlcStatisicsLogic::setMatched(TPlcNode& node, TV730TypedDynListNode& device,
                                    const QHash<QString, qint64>& times)
{
    node.State = 1;
    node.Name = device.Description();
    // A device without values gets 0, which FillTree shows as a dash.
    node.MeterDataTime = times.value(device.Id(), 0);
}

void TPlcStatisicsLogic::CompareWithConfig()
{
    // Counted before compareDevice adds nodes for devices that were not reported; m_total is the
    // same count taken after that.
    m_reported = m_table.CountReported();
    QHash<QString, qint64> times;
    try {
        // If the values cannot be read, the map stays empty and the comparison goes on without
        // meter times.
        times = meterTimes();
    } catch (EVX730AbortUserExcetion&) {
        throw;
    } catch (std::exception& error) {
        reportError(error, QStringLiteral("Ошибка чтения"));
    }
    TV730DeviceList& devices = devicesOf(m_config);
    std::vector<TV730TypedDynListNode*> matched;
    int matches = 0;
    // First pass, from the reports: a node with a serial number and a type is looked up among the
    // devices. Nodes lacking either are left to the second pass, which starts from the devices.
    for (int i = 0; i < m_table.Count(); ++i) {
        TPlcNode& node = *m_table.GetNode(i);
        if (!node.HasSerial() || node.TypeCode == 0)
            continue;
        TV730CustomDevice* device = devices.FindBySerialMap(node.Serial, node.TypeCode);
        const QString serial = node.Serial;
        // A type 130 node may report its serial with three leading characters that are not digits.
        // "ABC00123" is then looked up as "123" under the types 130, 131 and 144, and the first
        // hit counts.
        if (device == nullptr && serial.size() > 3 && node.TypeCode == 130 &&
            std::none_of(serial.begin(), serial.begin() + 3, [](QChar c) { return c.isDigit(); })) {
            const QString shortSerial = StripLeadingZeros(serial.mid(3));
            for (int code : {130, 131, 144}) {
                device = devices.FindBySerialMap(shortSerial, code);
                if (device)
                    break;
            }
        }
        if (device == nullptr)
            continue;
        setMatched(node, *device, times);
        ++matches;
        matched.push_back(device);
    }
    // The matches of the first pass start this count; compareDevice adds the remaining devices
    // that belong to a modem pool.
    m_configured = matches;
    for (int i = 0; i < devices.GetCount(); ++i) {
        TV730TypedDynListNode* device = devices.GetItem(i);
        if (device == nullptr || std::find(matched.begin(), matched.end(), device) != matched.end())
            continue;
        try {
            compareDevice(*device, times, matches);
        } catch (EVX730AbortUserExcetion&) {
            throw;
        } catch (std::exception&) {
            // A device whose properties cannot be read is left out.
        }
    }
    // compareDevice has added nodes and changed keys, so the display and network orders used by
    // FillTree and linkParents must be made anew.
    m_table.SortOrders();
    for (int i = 0; i < m_table.Count(); ++i) {
        // What no device claimed is known to the reports only. A base modem entry has neither
        // serial nor address and keeps state 0.
        TPlcNode& node = *m_table.GetNode(i);
        if (node.State == 0 && (node.HasSerial() || node.HasAddress()))
            node.State = 3;
    }
    m_matched = matches;
    m_total = m_table.CountReported();
}

// Second pass, for one device the serial lookup did not match: decides whether it belongs to a
// modem pool at all, then finds its node by network number or serial, or adds one marked as
// configured only.
void TPlcStatisicsLogic::compareDevice(TV730TypedDynListNode& device, const QHash<QString, qint64>& times,
                                       int& matches)
{
    auto* model = dynamic_cast<TV730DeviceModel*>(device.Model());
    const int rootType = model ? model->RootType() : 0;
    bool poolDevice = rootType == 192;
    if (!poolDevice) {
        // The first of these properties that exists decides, even when it is off: with "plcnzif" 0
        // and "plcprime" 1 the device does not count as a pool device by its flags.
        for (const char* name : {"plcnzif", "plcprime", "userf"}) {
            if (TV730CustomProperty* flag = device.FindProperty(QLatin1String(name))) {
                poolDevice = flag->GetValue().toInt() == 1;
                break;
            }
        }
    }
    const QString linkName = propertyText(device, QStringLiteral("linkname"), QString());
    // A link through a PLC port is enough without any flag; everything else is left out of the
    // statistics.
    if (!poolDevice && !linkName.contains(QLatin1String("plc")))
        return;
    // Counted before the search, so a device that is not found still counts as configured.
    ++m_configured;

    int modelCode = 0;
    TryTextToInt(device.ModelCode(), modelCode);
    // Type 130 falls back to the PRIME base only when no base is set, type 131 takes it whatever
    // its property says. Other types without a base get the "none" mark.
    QString base = propertyText(device, QStringLiteral("plcbaseaddress"), kPlcNone);
    if ((!PlcTextSet(base) || base.isEmpty()) && modelCode == 130)
        base = QStringLiteral("PRIME");
    if (modelCode == 131)
        base = QStringLiteral("PRIME");
    if (base.isEmpty())
        base = kPlcNone;
    QString remote = propertyText(device, QStringLiteral("plcremoteaddress"), kPlcNone);
    if (remote.isEmpty())
        remote = kPlcNone;
    QString serial = StripLeadingZeros(propertyText(device, QStringLiteral("serialnumber"), QString()));
    // "no" counts as no serial number, so such a device is added below without a search by serial.
    if (serial.isEmpty() || serial == QLatin1String("no"))
        serial = kPlcNone;
    const QString network = propertyText(device, QStringLiteral("netaddress"), QString());
    const QString plcAddress = propertyText(device, QStringLiteral("plcaddress"), QString());

    const QStringList poolTypes = model ? model->ModemPoolTypes() : QStringList();
    // Models for pool types 4, 6 and 7 are identified by network number, not by serial.
    const bool byNetwork = poolTypes.contains(QLatin1String("4")) || poolTypes.contains(QLatin1String("6")) ||
                           poolTypes.contains(QLatin1String("7"));
    if (byNetwork) {
        TPlcNode* node = m_table.FindByAddress(network);
        // A node of another type with the same number is taken for a different meter; a node
        // without a type accepts the device's.
        if (node && (node->TypeCode == 0 || node->TypeCode == modelCode)) {
            setMatched(*node, device, times);
            // The table finds nodes by serial, so the change goes through Rekey to keep its lookup
            // right.
            m_table.Rekey(node, [&](TPlcNode& n) { n.SetSerial(serial); });
            node->TypeCode = modelCode;
            ++matches;
            return;
        }
        // Not found in the reports: the network number stands in for the address, and the base is
        // named after the type of the linked pool, as far as that type is in range.
        remote = network.isEmpty() ? kPlcNone : network;
        if (linkName.contains(QLatin1String("plc"))) {
            auto* pools = dynamic_cast<TV730PlcIIList*>(m_config.GetPlcIIs());
            // The pool's name is the part of the link after the last slash; without a slash it is
            // the whole text.
            TV730TypedDynListNode* pool =
                pools ? pools->FindByName(linkName.mid(linkName.lastIndexOf(u'/') + 1)) : nullptr;
            const int poolType = pool && pool->Model() ? pool->Model()->TypeCode() : 0;
            if (poolType >= 1 && poolType < kPlcTypeCount)
                base = PlcTypeName(poolType);
        }
    }
    auto addConfigured = [&](int typeCode) {
        // The base node has to exist for linkParents to find a parent for the new node.
        m_table.EnsureBaseNode(base, 0);
        TPlcNode* node = m_table.AddNode(base, remote, 0, serial);
        node->State = 2;
        node->Name = device.Description();
        node->MeterDataTime = times.value(device.Id(), 0);
        m_table.Rekey(node, [&](TPlcNode& n) { n.SetNetworkNumber(network); });
        node->TypeCode = typeCode;
    };
    // Without a serial there is nothing more to search by, and a device known by network number
    // has already been searched for.
    if (!PlcTextSet(serial) || byNetwork) {
        addConfigured(rootType);
        return;
    }
    // Only the serial has to agree here. The first pass also asked for the type, so this catches
    // nodes reported without one or with a different one.
    TPlcNode* node = m_table.FindBySerial(serial);
    // Meters of types 130 and 131 may be reported under their PLC address in place of the serial.
    if (node == nullptr && (modelCode == 130 || modelCode == 131) && !plcAddress.isEmpty())
        node = m_table.FindBySerial(plcAddress);
    if (node == nullptr) {
        addConfigured(modelCode);
        return;
    }
    setMatched(*node, device, times);
    // A reported type is kept; only a missing one is filled in.
    if (node->TypeCode == 0)
        node->TypeCode = modelCode;
    ++matches;
}

void TPlcStatisicsLogic::FillTree()
{
    m_rows.clear();
    m_notAnswering = 0;
    m_anyLifeTime = m_anyRetranslation = false;
    // Taken once, so the rows are judged against the same moment.
    const qint64 now = DateTimeToUnixMicro(TDateTime::Now());
    TV730DeviceList* devices = dynamic_cast<TV730DeviceList*>(m_config.GetDevices());
    for (int i = 0; i < m_table.Count(); ++i) {
        TPlcNode& node = *m_table.GetNodeInDisplayOrder(i);
        auto row = std::make_unique<TPlcStatsRow>();
        row->Node = &node;
        row->Image = node.State;
        // New rows are assigned for the nodes before linkParents reads these pointers, so the ones
        // left from the rows cleared above are not followed.
        node.DisplayRow = row.get();
        auto& c = row->Cells;
        c[colBS] = shown(node.Base);
        c[colAttributes] = node.TextAttributes;
        if (node.HasAddress() || node.HasSerial() || node.HasNetworkNumber()) {
            c[colRS] = shown(node.Address);
        } else if (node.HasBase()) {
            // A node with nothing but a base is the base modem itself. It shows zero polls until
            // real counts replace them below; on a PRIME base only type indexes 1, 4 and 6 get the
            // zeros.
            c[colRS] = kBaseModem + node.Base;
            const bool primeBase = node.Base == QLatin1String("PRIME");
            if (!primeBase || node.TypeIndex == 1 || node.TypeIndex == 4 || node.TypeIndex == 6)
                c[colStats] = kZeroStats;
        }
        c[colSerial] = shown(node.Serial);
        c[colName] = node.Name;
        // Base modem rows are recognised by their caption and have no meter link to show.
        if (!c[colRS].contains(QStringLiteral("Базовый"))) {
            c[colDateTags] =
                node.MeterDataTime > 0 ? UnixMicroToText(node.MeterDataTime) : QStringLiteral("-");
            // Marks the cell with a color when there is no value or the newest is over
            // 259,200,000,000 microseconds old, that is three days. Only meters found in the
            // configuration are marked, as others have no values to expect.
            if (node.HasSerial() && devices && (node.MeterDataTime == 0 || now - node.MeterDataTime > kMeterLinkAgeMicro)) {
                bool configured = false;
                try {
                    configured = devices->FindBySerialMap(node.Serial, node.TypeCode) != nullptr;
                } catch (EVX730AbortUserExcetion&) {
                    throw;
                } catch (std::exception&) {
                    configured = false;
                }
                if (configured)
                    c[colAttributes] += QStringLiteral("c%1_255;").arg(int(colDateTags));
            }
        }
        c[colType] = QString::number(node.TypeCode);
        if (node.HasNetworkNumber())
            c[colNetAddress] = node.NetworkNumber;
        if (node.Requested > 0)
            c[colStats] = PlcStatsText(node.Answered, node.Requested);
        if (node.LastSeen.Value() > 0)
            c[colDate] = dateTimeText(node.LastSeen);
        if (node.AutoDetect != QLatin1String("0"))
            c[colCT] = node.AutoDetect;
        c[colLink] = node.LinkPath;
        c[colRxPackets] = QString::number(node.PacketsReceived);
        c[colTxPackets] = QString::number(node.PacketsSent);
        // 0 is a real value and is shown; a negative one means nothing was reported. The flag
        // records whether at least one row fills this column.
        if (node.LifeTime >= 0) {
            c[colAge] = QString::number(node.LifeTime);
            m_anyLifeTime = true;
        }
        if (node.RetranslationLevel >= 0) {
            c[colRetrLvl] = QString::number(node.RetranslationLevel);
            m_anyRetranslation = true;
        }
        m_rows.push_back(std::move(row));
    }
    // Linking needs every row in place, since a parent may come later in display order. Counting
    // follows it because folded rows disappear there.
    linkParents();
    countRows();
}

void TPlcStatisicsLogic::linkParents()
{
    for (int i = 0; i < m_table.Count(); ++i) {
        TPlcNode& node = *m_table.GetNodeInNetworkOrder(i);
        auto* row = static_cast<TPlcStatsRow*>(node.DisplayRow);
        // Skips a node without a row and one whose texts were folded into another node's row.
        if (row == nullptr || row->Node != &node)
            continue;
        const QString prefix = PlcBandValid(node.Band) ? QStringLiteral("F%1: ").arg(node.Band) : QString();
        TPlcNode* parent = nullptr;
        auto baseModem = [&] { return m_table.FindNodeWithNetwork(node.Base, kPlcNone, kPlcNone, kPlcNone, node.Band); };
        // A logical number is used alone: if it finds nothing, the row stays at the top. A parent
        // address falls back to the base modem. With neither, a record of the same address is
        // tried, then the base modem.
        if (node.ParentLogicalNumber != 0) {
            parent = m_table.FindByLogicalNumber(node.Base, node.ParentLogicalNumber);
        } else if (PlcTextSet(node.ParentAddress)) {
            parent = m_table.FindNodeWithNetwork(node.Base, node.ParentAddress, node.ParentAddress, kPlcNone,
                                                 node.Band);
            if (parent == nullptr)
                parent = baseModem();
        } else {
            if (node.HasAddress()) {
                parent = m_table.FindNodeWithNetwork(node.Base, node.Address, kPlcNone, kPlcNone, node.Band);
                // The search can return the node itself, which must not become its own parent.
                if (parent == &node)
                    parent = nullptr;
            }
            if (parent == nullptr) {
                parent = baseModem();
                if (parent == &node)
                    parent = nullptr;
            }
            // No parent is left, so the row is captioned as a base modem, with the band in front
            // of the base: a valid band 2 on base 5 reads "F2: 5". Zero counts are cleared, real
            // ones stay.
            if (parent == nullptr) {
                row->Cells[colRS] = kBaseModem + prefix + node.Base;
                if (row->Cells[colStats] == kZeroStats)
                    row->Cells[colStats].clear();
            }
        }
        auto* parentRow = parent ? static_cast<TPlcStatsRow*>(parent->DisplayRow) : nullptr;
        if (parentRow == nullptr || parentRow == row)
            continue;
        const QString& address = row->Cells[colRS];
        // Equal addresses on both rows mean two records of one node. Blank addresses and base
        // modem captions are excluded, as they may be equal by chance.
        if (parentRow->Cells[colRS] == address && !address.trimmed().isEmpty() &&
            !address.contains(QStringLiteral("Базовый"))) {
            // A second record of the same node: its texts go to the first row.
            for (int column : {colName, colType, colSerial, colNetAddress, colDateTags})
                parentRow->Cells[size_t(column)] = row->Cells[size_t(column)];
            parentRow->Cells[colAttributes] += row->Cells[colAttributes];
            parentRow->Cells[colAttributes] += QStringLiteral("b%1;").arg(int(colRS));
            parentRow->Image = 4;
            // Stored in the node as well as the row, so the mark is still there when the rows are
            // built again.
            parent->State = 4;
            ++m_notAnswering;
            // The folded row is destroyed at the end of this block, so its children must be moved
            // out and the node's row pointer redirected before that.
            std::unique_ptr<TPlcStatsRow> taken = takeRow(row, m_rows);
            // Rows already hung below the folded row stay in the list.
            for (auto& child : taken->Children) {
                child->Parent = parentRow;
                parentRow->Children.push_back(std::move(child));
            }
            node.DisplayRow = parentRow;
            continue;
        }
        // A parent below its own child would take both out of the list.
        if (TreeView && !isAncestorOrSelf(row, parentRow)) {
            std::unique_ptr<TPlcStatsRow> taken = takeRow(row, m_rows);
            taken->Parent = parentRow;
            parentRow->Children.push_back(std::move(taken));
        }
        // Filled in the flat list too, where this text is the only sign of the parent. The row
        // pointer is still good after the move, because only its owner changed.
        row->Cells[colParent] = parentRow->Cells[colRS];
    }
}

void TPlcStatisicsLogic::countRows()
{
    // Counts the rows left after folding, children included.
    m_onlyConfig = m_onlyPool = 0;
    for (const TPlcStatsRow* row : AllRows()) {
        if (row->Image == 2)
            ++m_onlyConfig;
        else if (row->Image == 3)
            ++m_onlyPool;
    }
}

bool TPlcStatisicsLogic::LoadCurrent()
{
    // FillTree builds the unfiltered list, so the kept view has to go back to 0 with it.
    m_view = 0;
    ClearStatistics();
    // A failed fetch leaves the statistics empty: the old ones are already cleared.
    if (!FetchCurrentReports())
        return false;
    LoadReportFiles();
    CompareWithConfig();
    FillTree();
    return true;
}

void TPlcStatisicsLogic::LoadPeriod()
{
    m_view = 0;
    ClearStatistics();
    LoadArchivePeriod();
    const TDateTime now = TDateTime::Now();
    // Current reports are added only if the present moment lies inside the period. The default
    // period ends today at 00:00, so during the day it is read from the archives alone. If the
    // fetch fails, the archive data is still compared.
    if (now > PeriodFrom && now <= PeriodTo && FetchCurrentReports())
        LoadReportFiles();
    CompareWithConfig();
    FillTree();
}

void TPlcStatisicsLogic::LoadFile(const QString& path)
{
    m_view = 0;
    ClearStatistics();
    try {
        // An unreadable file is reported, and the comparison still runs: the pool's devices then
        // appear as missing from the reports.
        LoadReportFile(path);
    } catch (EVX730AbortUserExcetion&) {
        throw;
    } catch (std::exception& error) {
        reportError(error, QStringLiteral("Ошибка чтения"));
    }
    CompareWithConfig();
    FillTree();
}

bool TPlcStatisicsLogic::rowMatches(const TPlcStatsRow& row, int view) const
{
    // View 1 hides only the matched rows; any other filter keeps just those missing from the
    // configuration.
    return view == 1 ? row.Image != 1 : row.Image == 3;
}

bool TPlcStatisicsLogic::filterChildren(std::vector<std::unique_ptr<TPlcStatsRow>>& rows, int view)
{
    bool any = false;
    for (auto it = rows.begin(); it != rows.end();) {
        TPlcStatsRow& row = **it;
        // Children are filtered first, so a row that does not match itself stays as long as
        // something below it does.
        const bool below = filterChildren(row.Children, view);
        if (!below && !rowMatches(row, view) && row.Children.empty()) {
            // The row is about to be destroyed, so the node must stop pointing at it.
            if (row.Node && row.Node->DisplayRow == &row)
                row.Node->DisplayRow = nullptr;
            it = rows.erase(it);
            continue;
        }
        any = true;
        ++it;
    }
    return any;
}

void TPlcStatisicsLogic::FilterTree(int view)
{
    if (view == 0)
        return;
    filterChildren(m_rows, view);
}

void TPlcStatisicsLogic::ChangeView(int view)
{
    // With nothing loaded the choice is only remembered.
    if (m_table.Count() == 0) {
        m_view = view;
        return;
    }
    // Going from view 1 to 2 can filter the rows at hand, since state 3 rows are among those view
    // 1 keeps. Going back to 1 or 0 needs rows already removed, so the tree is rebuilt first.
    if (view == 0 || (view == 1 && m_view == 2))
        FillTree();
    FilterTree(view);
    m_view = view;
}

void TPlcStatisicsLogic::ChangeTreeView(bool tree)
{
    TreeView = tree;
    if (m_table.Count() == 0)
        return;
    // The rows are hung differently in the other mode, so they are rebuilt, and the current filter
    // has to be applied again.
    FillTree();
    FilterTree(m_view);
}

std::optional<std::pair<TPlcStatsRow*, int>> TPlcStatisicsLogic::FindText(const QString& text, TPlcStatsRow* focused,
                                                                          int focusedColumn,
                                                                          const QList<int>& columns) const
{
    const std::vector<TPlcStatsRow*> rows = AllRows();
    if (rows.empty() || columns.isEmpty() || text.isEmpty())
        return std::nullopt;
    const QString needle = text.toLower();
    const auto start = std::find(rows.begin(), rows.end(), focused);
    // An unknown or null focused row starts the search at the first row.
    const size_t first = start == rows.end() ? 0 : size_t(start - rows.begin());
    qsizetype column = columns.indexOf(focusedColumn);
    column = column < 0 || column + 1 >= columns.size() ? 0 : column + 1;
    // One step more than there are rows: the starting row comes up again at the end, now from its
    // first column. With three rows and the focus on row 1 the order is 1, 2, 0, 1.
    for (size_t step = 0; step <= rows.size(); ++step) {
        TPlcStatsRow* row = rows[(first + step) % rows.size()];
        for (qsizetype c = step == 0 ? column : 0; c < columns.size(); ++c) {
            const int index = columns[c];
            if (index >= 0 && index < kPlcStatsColumnCount && row->Cells[size_t(index)].toLower().contains(needle))
                return std::make_pair(row, index);
        }
    }
    return std::nullopt;
}

TPlcPopupState TPlcStatisicsLogic::PopupState(const std::vector<TPlcStatsRow*>& selected) const
{
    TPlcPopupState state;
    for (const TPlcStatsRow* row : selected) {
        // The first auto-detected node ends the loop, so the packet sums cover the whole selection
        // only when CanAdd stays false.
        if (row->Node && !row->Node->AutoDetect.isEmpty() && row->Node->AutoDetect != QLatin1String("0")) {
            state.CanAdd = true;
            break;
        }
        state.Received += row->Node ? row->Node->PacketsReceived : 0;
        state.Sent += row->Node ? row->Node->PacketsSent : 0;
    }
    return state;
}

// Adds a device for each selected auto-detected node whose type has a model with a prototype; the
// other rows are passed over silently. Saving the configuration is left to the caller.
TPlcAddResult TPlcStatisicsLogic::AddAutoDetected(const std::vector<TPlcStatsRow*>& selected)
{
    TPlcAddResult result;
    TV730DeviceList& devices = devicesOf(m_config);
    TV730DeviceModelList* models = m_config.GetDeviceModels();
    int order = devices.GetCount();
    for (const TPlcStatsRow* row : selected) {
        const TPlcNode* node = row->Node;
        if (node == nullptr || node->AutoDetect.isEmpty() || node->AutoDetect == QLatin1String("0"))
            continue;
        const int code = TypeFromAutoDetect(node->AutoDetect);
        TV730DeviceModel* model = models && code >= 0 ? models->FindModel(QString::number(code)) : nullptr;
        TV730TypedDynListNode* prototype = model ? model->GetPrototype() : nullptr;
        if (prototype == nullptr)
            continue;
        TV730CustomDevice* device = devices.Add(model);
        if (device == nullptr)
            continue;
        // Numbering continues from the device count: with 12 devices the first new one gets order
        // 13 and that number in its description.
        ++order;
        device->SetEnabled(true);
        device->SetOrder(order);
        device->SetDescription(QStringLiteral("Устройство %1").arg(order));
        // The values are set on a copy, so the model's prototype keeps its own for the next
        // device.
        std::unique_ptr<TV730PropertyList> properties = prototype->CloneProperties();
        SetChangeTimeToday(*properties);
        auto set = [&](const char* name, const QVariant& value) {
            // A model without the property simply goes without the value.
            if (TV730CustomProperty* property = properties->Find(QLatin1String(name)))
                property->SetValue(value);
        };
        set("linkname", row->Cells[colLink]);
        set("plcremoteaddress", row->Cells[colRS]);
        set("plcbaseaddress", row->Cells[colBS]);
        if (kNetAddressCodes.contains(code) && !row->Cells[colRS].isEmpty()) {
            if (const std::optional<int> net = NetAddressFromAddress(row->Cells[colRS]))
                set("netaddress", *net);
        }
        device->AssignProperties(*properties);
        std::unique_ptr<TV730TagsSet> tags = prototype->GetTagSet(false);
        device->SetTagSet(tags);
        ++result.Added;
    }
    result.Error = result.Added == 0;
    result.Text = result.Error ? QStringLiteral("Счётчики не добавлены")
                               : QStringLiteral("Добавлено %1 счётчиков\r\nНеобходимо произвести горячий перезапуск...")
                                     .arg(result.Added);
    return result;
}

QString TPlcStatisicsLogic::CopyAddresses() const
{
    QStringList lines;
    // Base modems and rows without an address are left out; the rest follow the order on screen,
    // after filtering.
    for (const TPlcStatsRow* row : AllRows()) {
        const QString& address = row->Cells[colRS];
        if (!address.isEmpty() && !address.contains(QStringLiteral("Базовый")))
            lines.append(address);
    }
    return lines.join(QStringLiteral("\r\n"));
}

TPlcExportCell TPlcStatisicsLogic::ExportCellText(const TPlcStatsRow* row, int column) const
{
    TPlcExportCell cell;
    if (row == nullptr)
        return cell;
    if (column == colImage) {
        // The export writes the row's picture as words. States without a text here, such as 4,
        // leave it empty.
        switch (row->Image) {
        case 1: cell.Leading = QStringLiteral("ОК"); break;
        case 2: cell.Leading = QStringLiteral("Нет в PLC"); break;
        case 3: cell.Leading = QStringLiteral("Нет в VX730"); break;
        case 5: cell.Leading = QStringLiteral("Автоопределение"); break;
        default: break;
        }
    } else if (column == colType) {
        cell.Leading = TypeDescription(row->Cells[colType]) + QStringLiteral(": ");
    }
    cell.Style = PlcCellStyle(row->Attributes(), column);
    // Only the font style goes into the export, the color is dropped.
    cell.Style.Color.reset();
    return cell;
}
