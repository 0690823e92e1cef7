/*
 * Holds the in-memory network model: five sorted record lists share one TRIMConfig, and records
 * refer to one another by id text rather than by pointer. A lookup fills a blank search record and
 * then searches one index, so a new lookup on a list ends a First/Next walk over it. Setters of
 * indexed fields go through ChangeKey, which takes an owned record out of the indexes, applies the
 * change and puts it back. Questions that span lists, such as a node's parent or child, go from
 * the record to its owner list and on through Config().
 */
#include "V730RIMTopology.h"

#include "V730RIMTopology_p.h"

#include <algorithm>
#include <limits>

// ---- Numbers and texts -----------------------------------------------------

std::optional<qint64> RIMParseNumber(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Catches the empty text and a lone sign; without this check both would skip the loop and read
    // as 0.
    if (i == text.size())
        return std::nullopt;
    // The negative side reaches one further: 9223372036854775808 against 9223372036854775807.
    // Digits are gathered unsigned because the larger magnitude does not fit into qint64.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    quint64 value = 0;
    for (; i < text.size(); ++i) {
        // Only ASCII digits pass. QChar::isDigit would also admit digits of other scripts, whose
        // distance from "0" is not their value.
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const unsigned digit = c - u'0';
        // Tests before multiplying, so value never wraps. With value 922337203685477580 and digit
        // 8, the positive limit gives (limit - 8) / 10 = 922337203685477579 and the text is
        // refused; the negative limit gives 922337203685477580 and it passes.
        if (value > (limit - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    if (!negative)
        return qint64(value);
    // The smallest qint64 has no positive counterpart, so negating its magnitude would overflow;
    // it is returned directly.
    return value == limit ? std::numeric_limits<qint64>::min() : -qint64(value);
}

qint64 RIMTextToNumber(QStringView text, qint64 defaultValue)
{
    return RIMParseNumber(text).value_or(defaultValue);
}

namespace RIMInternal {

bool SameText(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// An empty text and the free-slot mark both mean "no meter". Callers filter with this before they
// treat a slot text as an id.
bool IsMeterText(const QString& slotText)
{
    return !slotText.isEmpty() && slotText != TNode::FreeSlot();
}

// Counts up from 1 on every call, so a number freed by a deletion is handed out again: with "1"
// and "3" taken, the result is "2".
QString FirstFreeNumber(const std::function<bool(const QString&)>& taken)
{
    for (qint64 n = 1;; ++n) {
        QString number = QString::number(n);
        if (!taken(number))
            return number;
    }
}

// Takes the group of the first meter found, then lets a later one replace it only while the group
// is still "0". Groups "0", "5", "7" give "5". Ids without a meter are skipped, and no meter at
// all gives an empty text. The comparison is by text, so an empty group also ends the search.
QString PickGroup(TPlmNetList& meters, const QStringList& unitIds)
{
    QString group;
    bool taken = false;
    for (const QString& unitId : unitIds) {
        const TPlmNet* meter = meters.FindById(unitId);
        if (!meter || (taken && meter->l_group() == u"0"))
            continue;
        group = meter->l_group();
        taken = true;
        if (group != u"0")
            break;
    }
    return group;
}

// Marks one cell for each address and group pair in use. A meter whose address or group is
// unreadable or out of range marks nothing, and the meter passed as except is left out so that a
// caller can ask what the others occupy.
TOccupancy::TOccupancy(const TPlmNetList& meters, const TPlmNet* except) : m_cells(CellCount, 0)
{
    for (int i = 0; i < meters.GetCount(); ++i) {
        const TPlmNet* meter = meters.GetItem(i);
        if (meter == except)
            continue;
        const qint64 address = RIMTextToNumber(meter->l_address(), -1);
        const qint64 group = RIMTextToNumber(meter->l_group(), -1);
        if (!IsAddress(address) || !IsGroup(group))
            continue;
        // Cells lie row by row, one row for each address. A group above 0 marks its own cell;
        // group 0 marks the whole row, which blocks the address for every group.
        quint8* row = &m_cells[size_t(address) * GroupCount];
        if (group > 0)
            row[group] = 1;
        else
            std::fill(row, row + GroupCount, quint8(1));
    }
}

bool TOccupancy::IsFree(qint64 address, qint64 group) const
{
    return IsAddress(address) && IsGroup(group) && !cell(address, group);
}

// Stops at the second occupied cell. A lone meter in group 3 gives 3; a meter of group 0 has
// filled the row and therefore gives -2, not 0.
int TOccupancy::SingleGroupAt(qint64 address) const
{
    if (!IsAddress(address))
        return -1;
    int found = -1;
    for (int group = 0; group < GroupCount; ++group) {
        if (!cell(address, group))
            continue;
        if (found >= 0)
            return -2;
        found = group;
    }
    return found;
}

int TOccupancy::FirstFreeAddress(qint64 group) const
{
    if (!IsGroup(group))
        return -1;
    for (int address = 1; address <= MaxAddress; ++address) {
        // Group 0 needs the whole row to be empty, since a meter placed there will claim the
        // address in every group; any other group needs just its own cell.
        if (group > 0 ? !cell(address, group) : SingleGroupAt(address) == -1)
            return address;
    }
    return -1;
}

// Counts occupied addresses, not meters: two meters on the same group and address count once, and
// a meter of group 0 counts in every group.
int TOccupancy::CountInGroup(qint64 group) const
{
    if (!IsGroup(group))
        return 0;
    int count = 0;
    for (int address = 1; address <= MaxAddress; ++address)
        count += cell(address, group);
    return count;
}

} // namespace RIMInternal

using namespace RIMInternal;

namespace {

// Index comparisons over records of one kind.
template <class T, class F>
TIdList::TCompare OrderOf(F order)
{
    // The casts are unchecked, so a comparison may be used only in a list whose records and search
    // templates are all of type T.
    return [order](const TIdMember* key, const TIdMember* item) {
        return order(static_cast<const T*>(key), static_cast<const T*>(item));
    };
}

} // namespace

// ---- TIdMember -------------------------------------------------------------

void TIdMember::SetId(const QString& id)
{
    ChangeKey([this, &id] {
        m_id = id;
        const qsizetype dash = m_id.indexOf(u'-');
        const QStringView serial = dash < 0 ? QStringView(m_id) : QStringView(m_id).left(dash);
        const QStringView kind = dash < 0 ? QStringView() : QStringView(m_id).mid(dash + 1);
        m_serialEmpty = serial.isEmpty();
        m_kindEmpty = kind.isEmpty();
        m_serialValue = RIMTextToNumber(serial, 0);
        m_kindValue = RIMTextToNumber(kind, 0);
    });
}

TRIMConfig* TIdMember::Config() const
{
    return m_owner ? m_owner->Config() : nullptr;
}

QString TIdMember::SerialPart() const
{
    const qsizetype dash = m_id.indexOf(u'-');
    return dash < 0 ? m_id : m_id.left(dash);
}

QString TIdMember::KindPart() const
{
    const qsizetype dash = m_id.indexOf(u'-');
    return dash < 0 ? QString() : m_id.mid(dash + 1);
}

// Any field that an index compares must be written through here. Changing it in place would leave
// the record at its old position, where a search by the new value misses it. Records not yet added
// and search templates have no owner and are changed directly.
void TIdMember::ChangeKey(const std::function<void()>& change)
{
    if (m_owner)
        m_owner->Replace(this, change);
    else
        change();
}

// ---- TPlmNet ---------------------------------------------------------------

void TPlmNet::set_l_address(const QString& value)
{
    // The combined key is refreshed inside the same change because an index compares it; it has to
    // be right before the record is put back.
    ChangeKey([this, &value] {
        m_lAddress = value;
        refreshGroupAddressKey();
    });
}

void TPlmNet::set_l_group(const QString& value)
{
    ChangeKey([this, &value] {
        m_lGroup = value;
        refreshGroupAddressKey();
    });
}

void TPlmNet::SetRimType(const QString& value)
{
    ChangeKey([this, &value] {
        m_rimType = value;
        m_rimTypeValue = RIMTextToNumber(value, 0);
    });
}

qint64 TPlmNet::GroupValue() const
{
    return RIMTextToNumber(m_lGroup, 0);
}

bool TPlmNet::IsInOneRoute() const
{
    TRIMConfig* config = Config();
    return config && config->ListRoutes().CollectByUnit(unit_id()).size() == 1;
}

// The meter's own cells count as occupied, except where group 0 asks whether
// another meter holds the address: a meter may always keep its own address.
bool TPlmNet::SetGroupAddress(const QString& group, const QString& address, bool checkOnly)
{
    TRIMConfig* config = Config();
    if (!config)
        return false;
    // An unreadable group becomes -1 and is refused. An address that is given but unreadable, zero
    // or negative is refused too; an empty one goes on as "choose for me".
    const qint64 g = RIMTextToNumber(group, -1);
    qint64 a = RIMTextToNumber(address, -1);
    if (!TOccupancy::IsGroup(g) || (!address.isEmpty() && a < 1))
        return false;
    // Only an empty address still has a below 0 here, and the meter's current address is then
    // tried first.
    if (a < 0)
        a = RIMTextToNumber(m_lAddress, -1);
    const QString groupText = QString::number(g);
    // Must come before the occupancy test: the meter's own cell is marked in the map, so asking
    // for what it already has would look like a conflict.
    if (groupText == m_lGroup && QString::number(a) == m_lAddress)
        return true;

    const TPlmNetList& meters = config->PlmNets();
    bool allowed = false;
    if (g > 0) {
        const TOccupancy map(meters);
        allowed = map.IsFree(a, g);
        // Only an empty address may be replaced by another one; an explicit address that is
        // occupied is a refusal.
        if (!allowed && address.isEmpty()) {
            a = map.FirstFreeAddress(g);
            allowed = a >= 1;
        }
        // A relay or a member beyond the first level is bound to its group by
        // the route that passes through it.
        if (allowed && groupText != m_lGroup) {
            // Moving to another group requires that no node holds the meter as a repeater and that
            // none of its memberships lies above level 0. A level that is not a number reads as -1
            // and does not block the move.
            allowed = !config->Nodes().FindByRepeater(unit_id());
            for (const TListRoute* member : config->ListRoutes().CollectByUnit(unit_id()))
                allowed = allowed && member->GetLevel() <= 0;
        }
    } else if (a < 1) {
        // Reached with group 0 when neither the call nor the meter supplies a usable address, so
        // the first address free in all groups is taken.
        a = TOccupancy(meters).FirstFreeAddress(0);
        allowed = a >= 1;
    } else {
        // Leaves this meter out of the map, so that its own cell does not stop it from widening
        // its claim to the whole row. Another meter on that address in any group still does.
        allowed = TOccupancy::IsAddress(a) && TOccupancy(meters, this).SingleGroupAt(a) == -1;
        if (!allowed && address.isEmpty()) {
            a = TOccupancy(meters).FirstFreeAddress(0);
            allowed = a >= 1;
        }
    }
    if (allowed && !checkOnly) {
        // The texts are written back in plain decimal form, so a request for "+05" is stored as
        // "5".
        set_l_group(groupText);
        set_l_address(QString::number(a));
    }
    return allowed;
}

// ---- TNode -----------------------------------------------------------------

QString TNode::GetRepeater(int slot) const
{
    return slot >= 0 && slot < SlotCount ? m_slots[slot] : QString();
}

void TNode::SetRepeater(int slot, const QString& text)
{
    if (slot >= 0 && slot < SlotCount)
        m_slots[slot] = text;
}

void TNode::ClearSlots()
{
    std::fill(std::begin(m_slots), std::end(m_slots), FreeSlot());
}

// Without the first check, asking for the free-slot mark would find a free slot and report it as a
// meter. The result 255 lies outside the slot range and means "not held"; it must be tested before
// it is used as an index or a shift.
int TNode::SlotIndex(const QString& unitId) const
{
    if (!IsMeterText(unitId))
        return 255;
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (SameText(m_slots[slot], unitId))
            return slot;
    }
    return 255;
}

int TNode::SlotBit(const QString& unitId) const
{
    const int slot = SlotIndex(unitId);
    return slot == 255 ? 0 : 1 << slot;
}

// Slots "n", "12-1", "n", "34-1" give 2 + 8 = 10.
int TNode::UsedMask() const
{
    int mask = 0;
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (m_slots[slot] != FreeSlot())
            mask |= 1 << slot;
    }
    return mask;
}

int TNode::UsedCount() const
{
    return int(std::count_if(std::begin(m_slots), std::end(m_slots),
                             [](const QString& text) { return text != FreeSlot(); }));
}

// Does not look whether the meter is already in another slot; a caller that wants no duplicate
// asks HasRepeater first. A slot with an empty text is not free and is not filled.
bool TNode::AddRepeater(const QString& unitId)
{
    for (QString& text : m_slots) {
        if (text == FreeSlot()) {
            text = unitId;
            return true;
        }
    }
    return false;
}

bool TNode::RemoveRepeater(const QString& unitId)
{
    const int slot = SlotIndex(unitId);
    if (slot == 255)
        return false;
    m_slots[slot] = FreeSlot();
    const qint64 bit = 1 << slot;
    // A parent is found only through the model, so Config() is not null inside this block.
    if (const TNode* parent = ParentNode()) {
        for (TRoute* row : Config()->Routes().CollectByNode(parent->node_id())) {
            // A mask that is not a number is left as it is. For slot 2 the bit is 4, and a mask of
            // 7 becomes 3. The mask belongs to no index, so the rows keep their places.
            if (const std::optional<qint64> mask = RIMParseNumber(row->mask()))
                row->set_mask(QString::number(*mask & ~bit));
        }
    }
    return true;
}

bool TNode::RemoveRepeaterAt(int slot)
{
    // The slot's own text is passed by reference and is overwritten once the slot is freed, so
    // RemoveRepeater must not read its argument after that. If the same meter also sits in a lower
    // slot, the lower one is freed.
    return slot >= 0 && slot < SlotCount && RemoveRepeater(m_slots[slot]);
}

// Follows two links: the slot's meter to its repeater record, and that record to a node. An empty
// node id stops the walk, because looking it up could return a node whose own id is empty.
TNode* TNode::ChildNode(int slot) const
{
    TRIMConfig* config = Config();
    if (!config || slot < 0 || slot >= SlotCount || !IsMeterText(m_slots[slot]))
        return nullptr;
    const TRepitor* repeater = config->Repitors().FindById(m_slots[slot]);
    if (!repeater || repeater->node_id().isEmpty())
        return nullptr;
    return config->Nodes().FindById(repeater->node_id());
}

// Counts distinct nodes, so two slots whose repeaters lead to the same node count once.
int TNode::ChildCount() const
{
    if (UsedMask() == 0)
        return 0;
    QList<const TNode*> children;
    for (int slot = 0; slot < SlotCount; ++slot) {
        const TNode* child = ChildNode(slot);
        if (child && !children.contains(child))
            children.append(child);
    }
    return int(children.size());
}

// The way back from ChildNode: the first repeater record in unit_id order that leads here, then
// the first node holding its meter in a slot. If that meter is in no slot the result is null, even
// when another repeater also leads here.
TNode* TNode::ParentNode() const
{
    TRIMConfig* config = Config();
    if (!config)
        return nullptr;
    const TRepitor* repeater = config->Repitors().FindFirstByNode(node_id());
    return repeater ? config->Nodes().FindByRepeater(repeater->unit_id()) : nullptr;
}

QString TNode::Group() const
{
    TRIMConfig* config = Config();
    if (!config)
        return QString();
    QStringList meters;
    for (const QString& text : m_slots) {
        if (IsMeterText(text))
            meters.append(text);
    }
    return PickGroup(config->PlmNets(), meters);
}

// ---- TRepitor, TRoute, TListRoute ------------------------------------------

TRepitor::TRepitor(const QString& unitId, const QString& nodeId)
{
    SetId(unitId);
    set_node_id(nodeId);
}

void TRepitor::set_node_id(const QString& value)
{
    ChangeKey([this, &value] { m_nodeId = value; });
}

TRoute::TRoute(const QString& routeId, const QString& nodeId, const QString& indexR, const QString& mask)
{
    SetId(routeId);
    set_node_id(nodeId);
    set_index_r(indexR);
    set_mask(mask);
}

void TRoute::set_node_id(const QString& value)
{
    ChangeKey([this, &value] { m_nodeId = value; });
}

void TRoute::set_index_r(const QString& value)
{
    ChangeKey([this, &value] {
        m_indexR = value;
        // The number is cached for sorting, so that level 10 follows level 9. A level that is not
        // a number takes the large default and sorts behind the usual levels, whereas GetLevel
        // reports it as -1.
        m_levelOrderValue = RIMTextToNumber(value, 2147483647);
    });
}

void TRoute::IncLevel()
{
    RaiseLevel(*this);
}

TListRoute::TListRoute(const QString& unitId, const QString& level, const QString& route)
{
    SetId(unitId);
    set_ind_relaying(level);
    SetRoute(route);
}

void TListRoute::set_ind_relaying(const QString& value)
{
    ChangeKey([this, &value] {
        m_indRelaying = value;
        refreshLevelText();
    });
}

void TListRoute::SetRoute(const QString& value)
{
    ChangeKey([this, &value] {
        m_route = value;
        refreshLevelText();
    });
}

// Route "3" with level "1" gives "3(1)"; without a level it is "3". Both setters call this inside
// ChangeKey because the level index sorts by the result.
void TListRoute::refreshLevelText()
{
    m_levelText = m_indRelaying.isEmpty() ? m_route : m_route + u'(' + m_indRelaying + u')';
}

void TListRoute::IncLevel()
{
    RaiseLevel(*this);
}

QString TListRoute::Caption() const
{
    return QStringLiteral("Маршрут %1(%2)").arg(m_route, m_indRelaying);
}

// For example "123-4_3(1)" for meter 123-4 at level 1 of route 3.
QString TListRoute::Key() const
{
    return unit_id() + u'_' + m_levelText;
}

// ---- TIdList ---------------------------------------------------------------

TIdList::TIdList(TRIMConfig* config, TCompare compare)
    : m_config(config), m_items(TSortedList<TIdMember>::DeleteDisposer(), std::move(compare))
{
}

TIdList::~TIdList() = default;

// Uses up the list's search template like any other lookup, so it must not be called in the middle
// of a First/Next walk on the same list.
TIdMember* TIdList::FindById(const QString& id)
{
    NewTemplate().SetId(id);
    return FindAt(0);
}

TIdMember* TIdList::AddMember(std::unique_ptr<TIdMember> item)
{
    Q_ASSERT(item && !item->m_owner && !item->m_isTemplate);
    // Runs while the record still has no owner, so a rule that sets its id writes directly instead
    // of trying to re-index a record that is in no index. A refused record is freed by the
    // unique_ptr.
    if (!Accepts(*item))
        return nullptr;
    TIdMember* added = item.release();
    added->m_owner = this;
    // Set before the insertion, because comparisons break ties by this number.
    added->m_order = m_nextOrder++;
    m_items.Add(added);
    return added;
}

void TIdList::AppendLoaded(std::unique_ptr<TIdMember> item)
{
    TIdMember* added = item.release();
    added->m_owner = this;
    added->m_order = m_nextOrder++;
    m_items.Add(added);
}

void TIdList::Remove(TIdMember* item)
{
    // Null and records of other lists are ignored. After a removal the caller's pointer is no
    // longer valid.
    if (item && item->m_owner == this)
        m_items.Remove(item, true);
}

void TIdList::Clear()
{
    m_items.Clear();
}

bool TIdList::Accepts(TIdMember&)
{
    return true;
}

// Each lookup starts from a blank record, so fields of an earlier search cannot narrow it. The
// template mark makes empty "then" fields match anything and takes the adding order out of the
// comparison.
TIdMember& TIdList::NewTemplate()
{
    std::unique_ptr<TIdMember> key = NewRecord();
    key->m_isTemplate = true;
    TIdMember* raw = key.release();
    m_items.SetSearchItem(raw);
    return *raw;
}

QList<TIdMember*> TIdList::CollectAt(int index)
{
    QList<TIdMember*> found;
    for (TIdMember* item = FindAt(index); item; item = FindNextAt(index))
        found.append(item);
    return found;
}

// The record keeps its adding order, so it returns among equal records where
// it stood before.
void TIdList::Replace(TIdMember* item, const std::function<void()>& change)
{
    // The removal comes first, while the record still has the key it was sorted by, and keeps the
    // object alive. The adding rule is not asked again, so changing an id afterwards can create a
    // duplicate that Accepts would have refused.
    m_items.Remove(item, false);
    change();
    m_items.Add(item);
}

// The first component that differs decides; later ones leave the result alone. Letter case does
// not count.
TIdList::TKeyOrder& TIdList::TKeyOrder::Text(const QString& keyValue, const QString& itemValue)
{
    if (m_result == 0)
        m_result = QString::compare(keyValue, itemValue, Qt::CaseInsensitive);
    return *this;
}

// Only the key side is checked for being a template, so the template must be the first argument of
// a comparison. Components left open must be the last ones of an index, otherwise the matching
// records would not lie side by side.
TIdList::TKeyOrder& TIdList::TKeyOrder::ThenText(const QString& keyValue, const QString& itemValue)
{
    if (m_key->IsTemplate() && keyValue.isEmpty())
        return *this;
    return Text(keyValue, itemValue);
}

TIdList::TKeyOrder& TIdList::TKeyOrder::Number(qint64 keyValue, qint64 itemValue)
{
    if (m_result == 0)
        m_result = CompareOrdered(keyValue, itemValue);
    return *this;
}

TIdList::TKeyOrder& TIdList::TKeyOrder::ThenNumber(bool keyEmpty, qint64 keyValue, bool itemEmpty, qint64 itemValue)
{
    if (m_result != 0 || (m_key->IsTemplate() && keyEmpty))
        return *this;
    // An empty text counts as 0 and a given one as 1 here, which puts records without the part
    // first and makes two of them equal.
    if (keyEmpty || itemEmpty)
        m_result = CompareOrdered(!keyEmpty, !itemEmpty);
    else
        m_result = CompareOrdered(keyValue, itemValue);
    return *this;
}

int TIdList::TKeyOrder::Result() const
{
    // A template has no place in the adding order. Leaving the tie at 0 lets it equal every
    // matching record, while two stored records still get a fixed order.
    if (m_result != 0 || m_key->IsTemplate() || m_item->IsTemplate())
        return m_result;
    return CompareOrdered(m_key->AddingOrder(), m_item->AddingOrder());
}

// ---- TPlmNetList -----------------------------------------------------------

namespace {
// The values are index numbers: 0 is the comparison given to the base class, the others follow the
// order of the AddIndex calls below. Reordering those calls means changing these too.
enum { MeterBySerialAndType = 0, MeterByGroup = 1, MeterByGroupAddress = 2, MeterBySerial = 3 };
} // namespace

// The kind after the dash is not part of this index, so ids "123-1" and "123-7" have the same
// serial key. Serial numbers that cannot be read all count as 0.
TPlmNetList::TPlmNetList(TRIMConfig* config)
    : TIdListOf(config, OrderOf<TPlmNet>([](const TPlmNet* k, const TPlmNet* i) {
          return TKeyOrder(k, i).Number(k->SerialValue(), i->SerialValue()).Number(k->RimTypeValue(), i->RimTypeValue()).Result();
      }))
{
    // Addresses are compared as texts here, so "10" comes before "2".
    AddIndex(OrderOf<TPlmNet>([](const TPlmNet* k, const TPlmNet* i) {
        return TKeyOrder(k, i).Text(k->l_group(), i->l_group()).ThenText(k->l_address(), i->l_address()).Result();
    }));
    AddIndex(OrderOf<TPlmNet>([](const TPlmNet* k, const TPlmNet* i) {
        return TKeyOrder(k, i).Text(k->GroupAddressKey(), i->GroupAddressKey()).ThenText(k->unit_id(), i->unit_id()).Result();
    }));
    AddIndex(OrderOf<TPlmNet>(
        [](const TPlmNet* k, const TPlmNet* i) { return TKeyOrder(k, i).Number(k->SerialValue(), i->SerialValue()).Result(); }));
}

TPlmNet* TPlmNetList::FindBySerial(const QString& unitId)
{
    Template().SetId(unitId);
    return First(MeterBySerial);
}

TPlmNet* TPlmNetList::FindFirstByGroup(const QString& group)
{
    Template().set_l_group(group);
    return First(MeterByGroup);
}

TPlmNet* TPlmNetList::FindNextByGroup()
{
    return Next(MeterByGroup);
}

// Matches the texts, not the numbers: group "3" with address "7" looks for "3+7" and does not find
// a meter stored with group "03".
TPlmNet* TPlmNetList::FindFirstByGroupAddress(const QString& group, const QString& address)
{
    TPlmNet& key = Template();
    key.set_l_group(group);
    key.set_l_address(address);
    return First(MeterByGroupAddress);
}

TPlmNet* TPlmNetList::FindNextByGroupAddress()
{
    return Next(MeterByGroupAddress);
}

// Builds the whole occupancy map for each call, as the two methods below do; code that asks
// repeatedly while nothing changes can keep one TOccupancy instead.
int TPlmNetList::CountInGroup(const QString& group) const
{
    return TOccupancy(*this).CountInGroup(RIMTextToNumber(group, -1));
}

int TPlmNetList::SingleGroupAt(int address) const
{
    return TOccupancy(*this).SingleGroupAt(address);
}

int TPlmNetList::FirstFreeAddress(const QString& group) const
{
    return TOccupancy(*this).FirstFreeAddress(RIMTextToNumber(group, -1));
}

// ---- TNodeList -------------------------------------------------------------

TNodeList::TNodeList(TRIMConfig* config)
    : TIdListOf(config, OrderOf<TNode>(
                            [](const TNode* k, const TNode* i) { return TKeyOrder(k, i).Text(k->node_id(), i->node_id()).Result(); }))
{
}

// The check is itself a lookup, so adding a node also ends a running walk. Ids that differ only in
// letter case count as the same.
bool TNodeList::Accepts(TIdMember& item)
{
    return !FindById(item.Id());
}

QString TNodeList::NextFreeId()
{
    return FirstFreeNumber([this](const QString& id) { return FindById(id) != nullptr; });
}

// Scans all nodes without touching the search template, so it may be called during a walk over
// this list.
TNode* TNodeList::FindByRepeater(const QString& unitId) const
{
    for (int i = 0; i < GetCount(); ++i) {
        if (GetItem(i)->HasRepeater(unitId))
            return GetItem(i);
    }
    return nullptr;
}

// Meters that no node holds are tolerated except for the first. With the first on node 1, a second
// one on no node still gives node 1, while a second one on node 2 gives null.
TNode* TNodeList::CommonNode(const QStringList& unitIds) const
{
    if (unitIds.isEmpty())
        return nullptr;
    TNode* common = FindByRepeater(unitIds.first());
    for (qsizetype i = 1; common && i < unitIds.size(); ++i) {
        const TNode* holder = FindByRepeater(unitIds[i]);
        if (holder && holder != common)
            return nullptr;
    }
    return common;
}

// ---- TRepitorList ----------------------------------------------------------

namespace {
enum { RepeaterByUnit = 0, RepeaterByNode = 1 };
} // namespace

TRepitorList::TRepitorList(TRIMConfig* config)
    : TIdListOf(config, OrderOf<TRepitor>(
                            [](const TRepitor* k, const TRepitor* i) { return TKeyOrder(k, i).Text(k->unit_id(), i->unit_id()).Result(); }))
{
    AddIndex(OrderOf<TRepitor>([](const TRepitor* k, const TRepitor* i) {
        return TKeyOrder(k, i).Text(k->node_id(), i->node_id()).ThenText(k->unit_id(), i->unit_id()).Result();
    }));
}

// One record for each meter means that a repeater leads to at most one node.
bool TRepitorList::Accepts(TIdMember& item)
{
    return !FindById(item.Id());
}

TRepitor* TRepitorList::FindFirstByNode(const QString& nodeId)
{
    Template().set_node_id(nodeId);
    return First(RepeaterByNode);
}

TRepitor* TRepitorList::FindNext()
{
    return Next(RepeaterByNode);
}

QList<TRepitor*> TRepitorList::CollectByNode(const QString& nodeId)
{
    Template().set_node_id(nodeId);
    return Collect(RepeaterByNode);
}

// ---- TRouteList ------------------------------------------------------------

namespace {
enum { RowByRouteText = 0, RowByRouteLevel = 1, RowByNode = 2, RowByRoute = 3 };

// Levels are compared as texts, so walking one route visits "10" before "2". Code that needs
// numeric order uses the route-level index.
int CompareRowsByRoute(const TRoute* k, const TRoute* i)
{
    return TIdList::TKeyOrder(k, i).Text(k->route_id(), i->route_id()).ThenText(k->index_r(), i->index_r()).Result();
}
} // namespace

TRouteList::TRouteList(TRIMConfig* config) : TIdListOf(config, OrderOf<TRoute>(&CompareRowsByRoute))
{
    // The level is always compared, even for a template without one, which then matches only rows
    // of order value 2147483647. Searches in this index must therefore set a level.
    AddIndex(OrderOf<TRoute>([](const TRoute* k, const TRoute* i) {
        return TKeyOrder(k, i).Text(k->route_id(), i->route_id()).Number(k->LevelOrderValue(), i->LevelOrderValue()).Result();
    }));
    AddIndex(OrderOf<TRoute>([](const TRoute* k, const TRoute* i) {
        return TKeyOrder(k, i).Text(k->node_id(), i->node_id()).ThenText(k->route_id(), i->route_id()).Result();
    }));
    AddIndex(OrderOf<TRoute>(&CompareRowsByRoute));
}

// Duplicates are allowed, since a route has one row for each level.
bool TRouteList::Accepts(TIdMember& item)
{
    if (item.Id().isEmpty())
        item.SetId(NextFreeId());
    return true;
}

TRoute* TRouteList::FindFirstByRoute(const QString& route)
{
    Template().SetId(route);
    return First(RowByRoute);
}

TRoute* TRouteList::FindNextByRoute()
{
    return Next(RowByRoute);
}

QList<TRoute*> TRouteList::CollectByRoute(const QString& route)
{
    Template().SetId(route);
    return Collect(RowByRoute);
}

// A level that is not a number names no row.
TRoute* TRouteList::FindLevel(const QString& route, const QString& level)
{
    // Without this check an unreadable level would turn into the sort default and match rows whose
    // level is unreadable as well. Numeric comparison lets "01" find a row stored as "1".
    if (!RIMParseNumber(level))
        return nullptr;
    TRoute& key = Template();
    key.SetId(route);
    key.set_index_r(level);
    return First(RowByRouteLevel);
}

TRoute* TRouteList::FindFirstByNode(const QString& nodeId)
{
    Template().set_node_id(nodeId);
    return First(RowByNode);
}

TRoute* TRouteList::FindNextByNode()
{
    return Next(RowByNode);
}

QList<TRoute*> TRouteList::CollectByNode(const QString& nodeId)
{
    Template().set_node_id(nodeId);
    return Collect(RowByNode);
}

// An empty route matches any, so the result is then the node's first row in route order.
TRoute* TRouteList::FindByNodeAndRoute(const QString& nodeId, const QString& route)
{
    TRoute& key = Template();
    key.set_node_id(nodeId);
    key.SetId(route);
    return First(RowByNode);
}

TRoute* TRouteList::GetItemInOrder(int position) const
{
    return static_cast<TRoute*>(ItemAt(position, RowByRouteLevel));
}

QString TRouteList::NextFreeId()
{
    return FirstFreeNumber([this](const QString& route) { return FindById(route) != nullptr; });
}

void TRouteList::SortByRI()
{
    Sort(RowByRouteLevel);
}

// ---- TListRouteList --------------------------------------------------------

namespace {
enum { MemberByUnit = 0, MemberByRoute = 1, MemberByLevel = 2 };
} // namespace

TListRouteList::TListRouteList(TRIMConfig* config)
    : TIdListOf(config, OrderOf<TListRoute>([](const TListRoute* k, const TListRoute* i) {
          return TKeyOrder(k, i).Text(k->unit_id(), i->unit_id()).ThenText(k->route(), i->route()).Result();
      }))
{
    AddIndex(OrderOf<TListRoute>([](const TListRoute* k, const TListRoute* i) {
        return TKeyOrder(k, i).Text(k->route(), i->route()).ThenText(k->unit_id(), i->unit_id()).Result();
    }));
    // The level text sorts as text and the serial as a number: "10(0)" comes before "2(0)", but
    // within one level meter 9 comes before meter 10.
    AddIndex(OrderOf<TListRoute>([](const TListRoute* k, const TListRoute* i) {
        return TKeyOrder(k, i)
            .Text(k->LevelText(), i->LevelText())
            .ThenNumber(k->SerialEmpty(), k->SerialValue(), i->SerialEmpty(), i->SerialValue())
            .ThenNumber(k->KindEmpty(), k->KindValue(), i->KindEmpty(), i->KindValue())
            .Result();
    }));
}

TListRoute* TListRouteList::FindFirstByUnit(const QString& unitId)
{
    Template().SetId(unitId);
    return First(MemberByUnit);
}

TListRoute* TListRouteList::FindNextByUnit()
{
    return Next(MemberByUnit);
}

QList<TListRoute*> TListRouteList::CollectByUnit(const QString& unitId)
{
    Template().SetId(unitId);
    return Collect(MemberByUnit);
}

TListRoute* TListRouteList::FindFirstByRoute(const QString& route)
{
    Template().SetRoute(route);
    return First(MemberByRoute);
}

TListRoute* TListRouteList::FindNextByRoute()
{
    return Next(MemberByRoute);
}

QList<TListRoute*> TListRouteList::CollectByRoute(const QString& route)
{
    Template().SetRoute(route);
    return Collect(MemberByRoute);
}

TListRoute* TListRouteList::FindByRoute(const QString& route)
{
    return FindFirstByRoute(route);
}

// With an empty level the key is the route alone, which finds only members stored without a level,
// not all members of the route.
TListRoute* TListRouteList::FindFirstByLevel(const QString& route, const QString& level)
{
    TListRoute& key = Template();
    key.SetRoute(route);
    key.set_ind_relaying(level);
    return First(MemberByLevel);
}

TListRoute* TListRouteList::FindNextByLevel()
{
    return Next(MemberByLevel);
}

QList<TListRoute*> TListRouteList::CollectByLevel(const QString& route, const QString& level)
{
    TListRoute& key = Template();
    key.SetRoute(route);
    key.set_ind_relaying(level);
    return Collect(MemberByLevel);
}

TListRoute* TListRouteList::FindMember(const QString& route, const QString& level, const QString& unitId)
{
    TListRoute& key = Template();
    key.SetId(unitId);
    key.SetRoute(route);
    if (level.isEmpty())
        return First(MemberByUnit);
    // The level is not part of this index, so the meter's memberships in the route are collected
    // and compared one by one, as texts.
    for (TListRoute* member : Collect(MemberByUnit)) {
        if (SameText(member->ind_relaying(), level))
            return member;
    }
    return nullptr;
}

TListRoute* TListRouteList::GetItemInOrder(int position) const
{
    return static_cast<TListRoute*>(ItemAt(position, MemberByLevel));
}

// Looks at memberships only; route numbers used just by level rows are seen by
// TRouteList::NextFreeId, not here.
QString TListRouteList::NextFreeRoute()
{
    return FirstFreeNumber([this](const QString& route) { return FindByRoute(route) != nullptr; });
}

void TListRouteList::SortByRI()
{
    Sort(MemberByLevel);
}

bool TListRouteList::RouteHasAny(const QStringList& unitIds, const QString& route)
{
    return std::any_of(unitIds.begin(), unitIds.end(),
                       [&](const QString& unitId) { return FindMember(route, QString(), unitId) != nullptr; });
}

// Members come in unit_id order, which decides whose group wins when they differ. Level "0" is
// recognised by its text.
QString TListRouteList::RouteGroup(const QString& route)
{
    QStringList meters;
    for (const TListRoute* member : CollectByRoute(route)) {
        if (member->ind_relaying() != u"0")
            meters.append(member->unit_id());
    }
    return PickGroup(Config()->PlmNets(), meters);
}

bool TListRouteList::AllOneRoute() const
{
    if (GetCount() == 0)
        return false;
    // Sorting keeps the members of a numbered route together, so the two ends suffice: "1(0)",
    // "1(1)", "10(0)" has ends in routes 1 and 10 and gives false.
    return SameText(GetItemInOrder(0)->route(), GetItemInOrder(GetCount() - 1)->route());
}

// ---- TRIMConfig ------------------------------------------------------------

TRIMConfig::TRIMConfig()
    : m_plmNets(std::make_unique<TPlmNetList>(this)), m_nodes(std::make_unique<TNodeList>(this)),
      m_repitors(std::make_unique<TRepitorList>(this)), m_routes(std::make_unique<TRouteList>(this)),
      m_listRoutes(std::make_unique<TListRouteList>(this))
{
}

TRIMConfig::~TRIMConfig() = default;

void TRIMConfig::Clear()
{
    m_plmNets->Clear();
    m_nodes->Clear();
    m_repitors->Clear();
    m_routes->Clear();
    m_listRoutes->Clear();
}

// The second call continues the walk begun by the first, so their order matters and no other route
// lookup may come between them. A node without rows also gives true.
bool TRIMConfig::IsNodeSingleUse(const QString& nodeId)
{
    return !m_routes->FindFirstByNode(nodeId) || !m_routes->FindNextByNode();
}

TNode* TRIMConfig::PrevLevelNode(const QString& route, const QString& level)
{
    const qint64 k = RIMTextToNumber(level, 1);
    // Subtracting 1 from the smallest number would overflow. Otherwise level "3" looks for the row
    // of level 2, and an unreadable level for that of level 0.
    if (k == std::numeric_limits<qint64>::min())
        return nullptr;
    const TRoute* row = m_routes->FindLevel(route, k - 1);
    return row ? m_nodes->FindById(row->node_id()) : nullptr;
}
