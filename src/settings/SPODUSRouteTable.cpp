/*
 * Keeps the rows of a routing table while it is edited and converts them from and to sectioned
 * text. LoadFromText has to come first: it takes a snapshot of the configured devices, which
 * ChooseDevice and AddNotExists search, and then parses the rows. Changes to the rows are
 * announced through the optional callbacks in m_events, the Before ones fired while the old rows
 * are still in place and the After ones once the change is done. Saving reads the rows alone and
 * numbers the sections by position.
 */
#include "SPODUSRouteTable.h"

#include "V730Config.h"
#include "V730Exception.h"
#include "V730MemIni.h"
#include "V730SectionText.h"
#include "V730TypedNodes.h"

#include <QSet>

namespace {

// Loading compares keys in lower case, so the mixed-case names are lowered at the comparison,
// while saving writes them as spelled here.
const QString kSMId = QStringLiteral("smid");
const QString kMeterId = QStringLiteral("meterid");
const QString kHDLCAddr = QStringLiteral("HDLCAddr");
const QString kPermit = QStringLiteral("Permit");
const QString kName = QStringLiteral("Name");
const QString kId = QStringLiteral("id");

// The address, or -1 for a text that is not one in range.
int addressOf(const QString& text)
{
    // toInt fails on empty or non-decimal text. A good address is at least 17, so callers may test
    // for < 0 or > 0 alike: "17" gives 17, while "16" and "16382" give -1.
    bool isNumber = false;
    const int address = text.trimmed().toInt(&isNumber);
    return isNumber && address >= TSPODUSRouteTable::kMinAddress && address <= TSPODUSRouteTable::kMaxAddress
               ? address
               : -1;
}

// A value stays on its line of the text.
QString oneLine(const QString& text)
{
    // A line break inside a value would begin a new line of the section when the text is read
    // back. CR LF becomes two blanks.
    QString line = text;
    line.replace(u'\r', u' ').replace(u'\n', u' ');
    return line;
}

} // namespace

// Only a reference is kept, so the configuration has to outlive the table.
TSPODUSRouteTable::TSPODUSRouteTable(TV730Config& config) : m_config(config) {}

void TSPODUSRouteTable::fillDevices()
{
    // Both lists are filled in step, so a description has the same position as its device; without
    // a device list both stay empty.
    m_devices.clear();
    m_deviceNames.clear();
    TV730TypedDynList* devices = m_config.GetDevices();
    for (int i = 0; devices && i < devices->GetCount(); ++i) {
        if (const TV730TypedDynListNode* device = devices->GetItem(i)) {
            // The path joins Section() and Id() with nothing between. Rows hold it as SMId, which
            // is what AddNotExists matches on.
            m_devices.push_back({device->Description(), device->Section() + device->Id(), device->Id()});
            m_deviceNames << device->Description();
        }
    }
}

std::vector<TSPODUSRoute> TSPODUSRouteTable::ParseRoutes(const QString& text)
{
    std::vector<TSPODUSRoute> routes;
    const TV730SectionText sections = TV730SectionText::Parse(text);
    // Reading stops at the first gap: sections 1, 2 and 4 give two rows.
    for (int n = 1; n <= kMaxRows; ++n) {
        const TV730TextSection* section = sections.Find(QString::number(n));
        if (section == nullptr)
            break;
        TSPODUSRoute route;
        route.Number = QString::number(n);
        // As an INI file reads it: the first of a repeated key counts.
        QSet<QString> seen;
        for (const QString& line : section->Lines) {
            QString name;
            QString value;
            if (!SplitNameValue(line, name, value))
                continue;
            const QString key = name.toLower();
            if (seen.contains(key))
                continue;
            seen.insert(key);
            if (key == kHDLCAddr.toLower()) {
                const int address = addressOf(value);
                // An unusable address empties the cell but keeps the row. Going through the number
                // also evens out the text, so "017" is held as "17".
                route.HDLCAddr = address > 0 ? QString::number(address) : QString();
            } else if (key == kName.toLower()) {
                route.Device = value;
            } else if (key == kPermit.toLower()) {
                route.Permitted = value.startsWith(u'1');
            } else if (key == kSMId) {
                route.SMId = value;
            } else if (key == kMeterId) {
                route.MeterId = value;
            } else if (key == kId) {
                route.DevId = value;
            }
        }
        routes.push_back(std::move(route));
    }
    return routes;
}

QString TSPODUSRouteTable::RoutesToText(const std::vector<TSPODUSRoute>& routes)
{
    QString text;
    const int count = std::min(int(routes.size()), kMaxRows);
    for (int n = 1; n <= count; ++n) {
        const TSPODUSRoute& route = routes[size_t(n - 1)];
        // The section number comes from the position, not from route.Number: once the second of
        // three rows is deleted, the row still numbered 3 is written as section 2.
        text += SectionToText(QString::number(n), {
                                                      kSMId + u'=' + oneLine(route.SMId),
                                                      kMeterId + u'=' + oneLine(route.MeterId),
                                                      kHDLCAddr + u'=' + oneLine(route.HDLCAddr),
                                                      kPermit + u'=' + (route.Permitted ? u'1' : u'0'),
                                                      kName + u'=' + oneLine(route.Device),
                                                      kId + u'=' + oneLine(route.DevId),
                                                  });
    }
    return text;
}

bool TSPODUSRouteTable::LoadFromText(const QString& text)
{
    // The devices are read before the reset events, so an AfterReset handler already sees the
    // choices that belong to the new rows.
    fillDevices();
    if (m_events.BeforeReset)
        m_events.BeforeReset();
    m_rows = ParseRoutes(text);
    if (m_events.AfterReset)
        m_events.AfterReset();
    m_controllerName = m_config.GetControllerName();
    m_selfDescription = m_config.GetSelfDescription();
    m_loadTime = TDateTime::Now();
    return true;
}

void TSPODUSRouteTable::append(TSPODUSRoute route)
{
    // The count before the insertion is the new row's index. BeforeInsert has to run while the row
    // is still missing, as a Qt model announces an insertion before making it.
    const int row = GetRouteCount();
    if (m_events.BeforeInsert)
        m_events.BeforeInsert(row, row);
    m_rows.push_back(std::move(route));
    if (m_events.AfterInsert)
        m_events.AfterInsert();
}

void TSPODUSRouteTable::changed(int row)
{
    if (m_events.RowChanged)
        m_events.RowChanged(row);
}

int TSPODUSRouteTable::Add()
{
    if (GetRouteCount() >= kMaxRows)
        return -1;
    TSPODUSRoute route;
    route.Number = QString::number(GetRouteCount() + 1);
    append(std::move(route));
    return GetRouteCount() - 1;
}

void TSPODUSRouteTable::Delete(int row)
{
    if (row < 0 || row >= GetRouteCount())
        return;
    if (m_events.BeforeRemove)
        m_events.BeforeRemove(row);
    // The Number of the rows behind is not rewritten, so it can differ from their position until
    // the text is saved and loaded again.
    m_rows.erase(m_rows.begin() + row);
    if (m_events.AfterRemove)
        m_events.AfterRemove();
}

void TSPODUSRouteTable::Clear()
{
    if (m_events.BeforeReset)
        m_events.BeforeReset();
    // The device list stays, so AddNotExists can fill the emptied table again.
    m_rows.clear();
    if (m_events.AfterReset)
        m_events.AfterReset();
}

int TSPODUSRouteTable::AddNotExists()
{
    // Indexed by the address itself, hence one element more than kMaxAddress.
    std::vector<bool> used(size_t(kMaxAddress) + 1, false);
    QSet<QString> routed;
    for (int row = 0; row < GetRouteCount(); ++row) {
        TSPODUSRoute& route = m_rows[size_t(row)];
        const int address = addressOf(route.HDLCAddr);
        // An unusable address is dropped, but the row's SMId still counts as routed, so its device
        // gets neither a second row nor a new address here.
        if (address < 0 && !route.HDLCAddr.isEmpty()) {
            route.HDLCAddr.clear();
            changed(row);
        }
        if (address > 0)
            used[size_t(address)] = true;
        routed.insert(route.SMId);
    }
    int next = kMinAddress;
    int added = 0;
    for (const TDevice& device : m_devices) {
        if (routed.contains(device.Path))
            continue;
        // next only moves up, since the addresses below it are taken: with 17, 18 and 20 in use,
        // two new devices get 19 and 21. The range test comes first to keep the index inside used.
        while (next <= kMaxAddress && used[size_t(next)])
            ++next;
        // No junk row when the addresses or the rows have run out.
        if (next > kMaxAddress || GetRouteCount() >= kMaxRows)
            break;
        used[size_t(next)] = true;
        TSPODUSRoute route;
        route.Number = QString::number(GetRouteCount() + 1);
        route.HDLCAddr = QString::number(next);
        route.Device = device.Name;
        route.SMId = device.Path;
        route.DevId = device.Id;
        TV730TypedDynList* devices = m_config.GetDevices();
        // The node is looked up afresh, as the device entry holds only texts. If the node or its
        // property is absent, the meter identifier stays empty.
        if (TV730TypedDynListNode* node = devices ? devices->FindByName(device.Id) : nullptr) {
            if (const TV730CustomProperty* meter = node->FindProperty(QStringLiteral("ReadedMeterId")))
                route.MeterId = meter->GetDisplayText();
        }
        // Two devices with the same path therefore get one row.
        routed.insert(device.Path);
        append(std::move(route));
        ++added;
    }
    return added;
}

bool TSPODUSRouteTable::ChooseDevice(int row, const QString& description)
{
    if (row < 0 || row >= GetRouteCount())
        return false;
    for (const TDevice& device : m_devices) {
        // The first device wins when several share a description. The row's address, meter
        // identifier and permission stay as they were.
        if (device.Name != description)
            continue;
        TSPODUSRoute& route = m_rows[size_t(row)];
        route.Device = device.Name;
        route.SMId = device.Path;
        route.DevId = device.Id;
        changed(row);
        return true;
    }
    return false;
}

void TSPODUSRouteTable::SetAddress(int row, const QString& text)
{
    if (row < 0 || row >= GetRouteCount())
        return;
    const QString trimmed = text.trimmed();
    const int address = addressOf(trimmed);
    // The check comes before the row is touched, so a refused text leaves the old address in
    // place. A blank text clears it.
    if (!trimmed.isEmpty() && address < 0)
        throw EVX730Excetion(QStringLiteral("HDLC адрес должен быть от 17 до 16381"));
    m_rows[size_t(row)].HDLCAddr = trimmed.isEmpty() ? QString() : QString::number(address);
    changed(row);
}

void TSPODUSRouteTable::SetPermitted(int row, bool permitted)
{
    if (row < 0 || row >= GetRouteCount())
        return;
    m_rows[size_t(row)].Permitted = permitted;
    changed(row);
}

void TSPODUSRouteTable::SetMeterId(int row, const QString& text)
{
    if (row < 0 || row >= GetRouteCount())
        return;
    // The controller reads its INI values without blanks at their ends, so
    // the row shows at once what it will read.
    m_rows[size_t(row)].MeterId = oneLine(text).trimmed();
    changed(row);
}
