/*
 * Turns the XML reports of modem pools into a table of nodes and answers look-ups in it by
 * address, serial, logical number or a longer run of keys. LoadReport reads the whole text first,
 * then passes each record through FindOrAddNode, which finds, completes or creates the node, and
 * writes the remaining values onto it. The list m_nodes owns the nodes and holds them under
 * several orders, so a key field is changed through Rekey, or SortOrders is called afterwards. The
 * look-ups share one template, m_search, which each public Find method resets before use; two
 * look-ups must therefore not run at the same time.
 */
#include "V730PlcStatistics.h"

#include "V730Exception.h"
#include "V730ModelText.h"

#include <QFileInfo>
#include <QXmlStreamReader>

#include <cmath>
#include <vector>

namespace {

// The position is the type index, so entries must not be moved: LoadReport tests for 1, 2, 5, 7
// and 12 by number. The names also serve as data, because a record without a base takes its type
// name as the base key.
const char16_t* const kTypeNames[kPlcTypeCount] = {
    u"Неизвестный тип",
    u"Меркурий 225.2",
    u"PRIME",
    u"РМ 019.01",
    u"СЕ831",
    u"М-2.01",
    u"СЕ836C1",
    u"Link QL230",
    u"Ленэлектро 868",
    u"МК-01 PLC",
    u"МК-01 ZigBee",
    u"Меркурий 225.5 (SPRINT)",
    u"Link QL200.F1/F2",
    u"Милур IC",
    u"Link QL200.F3",
    u"Резерв каналов связи",
    u"Link QL300 (PRIME)",
    u"Модемный пул ТПП",
    u"Модемный пул CE832",
    u"Модемный пул LumorRF",
};

// Every text key of the orders goes through this comparison, so "ab12" and "AB12" name the same
// node.
int compareText(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive);
}

// A key compared only when both sides hold text; otherwise the comparison
// ends there, equal.
int compareIfBoth(const QString& a, const QString& b, bool& stop)
{
    // An empty side is the wildcard of a search template. The single blank of kPlcNone is not
    // empty and is compared like other text, so it matches only nodes that hold nothing there.
    if (a.isEmpty() || b.isEmpty()) {
        stop = true;
        return 0;
    }
    return compareText(a, b);
}

// Within a run of equal text keys the valid bands come first, highest
// first, then every node without a valid band. Leaving out only the pairs with
// an invalid band would not be a consistent order once a run mixes both, and
// a binary search over it could miss a node. A search template without a valid
// band stands for the whole run.
int compareBands(const TPlcNode* a, const TPlcNode* b)
{
    // Only a template, whose Id is -1, acts as the wildcard. A stored node without a valid band
    // has an Id of 0 or more and is ordered by the rules below.
    const auto anyBand = [](const TPlcNode* n) { return n->Id < 0 && !PlcBandValid(n->Band); };
    if (anyBand(a) || anyBand(b))
        return 0;
    const bool aValid = PlcBandValid(a->Band);
    const bool bValid = PlcBandValid(b->Band);
    if (aValid != bValid)
        return aValid ? -1 : 1;
    // The arguments are swapped to get the falling order: bands 4, 0, 9 and 255 sort as 9, 4, and
    // then 0 and 255 as equals.
    return aValid ? CompareOrdered(b->Band, a->Band) : 0;
}

// The keys in turn; the first that differs decides.
template <class... F>
int chain(F... keys)
{
    // The fold runs the keys from left to right. Once one has returned non-zero or has set stop,
    // the later ones are not called, so a key behind an empty wildcard cannot change the result.
    int result = 0;
    bool stop = false;
    ((stop || result != 0 ? void() : void(result = keys(stop))), ...);
    return result;
}

// The returned key captures the bare node pointers, so it is good only within the comparison that
// made it. It leaves the stop flag alone, which makes an empty text an ordinary value here and not
// a wildcard.
auto text(const QString TPlcNode::*field, const TPlcNode* a, const TPlcNode* b)
{
    return [=](bool&) { return compareText(a->*field, b->*field); };
}

// Like text(), but an empty side ends the whole chain as equal.
auto textIfBoth(const QString TPlcNode::*field, const TPlcNode* a, const TPlcNode* b)
{
    return [=](bool& stop) { return compareIfBoth(a->*field, b->*field, stop); };
}

// The "plcmdm_PLC-II_3.xml" of a file name gives the link id "3".
QString linkIdOf(const QString& fileName)
{
    if (fileName == kPlcNone)
        return {};
    // The path is dropped first, so underscores in folder names do not shift the parts.
    const QStringList parts = QFileInfo(fileName).fileName().split(u'_');
    if (parts.size() < 3)
        return {};
    // Everything after the second underscore belongs to the id, so the parts are joined again:
    // "a_b_3_4.xml" gives "3_4". The cut comes at the first dot.
    const QString rest = parts.mid(2).join(u'_');
    const qsizetype dot = rest.indexOf(u'.');
    return dot < 0 ? rest : rest.left(dot);
}

// Blanks and zeros before the digits do not count in any mix ("00 0 06" is
// "6"): stripping once would leave " 06", which a second stripping turns into
// "6", and a serial stored one way would then not be found the other.
QString serialKey(const QString& text)
{
    QString key = StripLeadingZeros(text);
    for (QString next = StripLeadingZeros(key); next != key; next = StripLeadingZeros(key))
        key = next;
    return key.isEmpty() ? kPlcNone : key;
}

// Brings the two ways a report says "nothing", an empty text and "0", to the one blank that the
// key comparisons and PlcTextSet expect.
QString noneWhenZero(const QString& text)
{
    return text.isEmpty() || text == QLatin1String("0") ? kPlcNone : text;
}

// One record of a report, read before anything is merged so that a text
// that is no XML changes nothing.
struct TRecord
{
    QXmlStreamAttributes Attributes;
};

class TRecordReader
{
public:
    // Keeps references only, so the record and the file name must outlive the reader.
    TRecordReader(const TRecord& record, const QString& fileName) : m_record(record), m_fileName(fileName) {}

    QString Text(const char* name, const QString& defaultValue) const
    {
        const QLatin1String key(name);
        // The default stands in for a missing attribute only; one that is present but empty gives
        // an empty text.
        return m_record.Attributes.hasAttribute(key) ? m_record.Attributes.value(key).toString() : defaultValue;
    }
    qint32 Integer(const char* name, qint32 defaultValue) const
    {
        const QLatin1String key(name);
        if (!m_record.Attributes.hasAttribute(key))
            return defaultValue;
        const QString value = m_record.Attributes.value(key).toString();
        int number = 0;
        if (!TryTextToInt(value.trimmed(), number))
            throw EVX730Excetion(QStringLiteral("Ошибка чтения файла %1: значение \"%2\" атрибута %3 не является числом.")
                                     .arg(m_fileName, value, key));
        return number;
    }

private:
    const TRecord& m_record;
    const QString& m_fileName;
};

} // namespace

QString PlcTypeName(int typeIndex)
{
    // LoadReport takes the index from a report, so it can be any number and must be checked before
    // it is used on the table.
    if (typeIndex < 0 || typeIndex >= kPlcTypeCount)
        return {};
    return QString::fromUtf16(kTypeNames[typeIndex]);
}

int TypeFromAutoDetect(const QString& text)
{
    // The answer comes from the bits of the number. If the upper 32 bits are zero, the high half
    // of the lowest byte decides: "$21" and "33" are both 0x21, give 2 and so return 29. If the
    // upper half is 145 (0x91), bits 8 to 23 of the lower half decide: "$9100012E05" leaves
    // 0x012E00 and returns 146. Other values return -1.
    const QString value = text.trimmed();
    bool ok = false;
    qint64 number = 0;
    if (value.startsWith(u'$'))
        number = qint64(value.mid(1).toULongLong(&ok, 16));
    else if (value.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        number = qint64(value.mid(2).toULongLong(&ok, 16));
    else
        number = value.toLongLong(&ok, 10);
    if (!ok)
        return -1;
    // The number is made unsigned before the shift, so a negative decimal gets a large upper half,
    // matches neither case below and ends at -1.
    const auto high = quint32(quint64(number) >> 32);
    const auto low = quint32(quint64(number) & 0xFFFFFFFFu);
    if (high == 0) {
        switch ((low & 0xFF) >> 4) {
        case 0: return 13;
        case 1: return 27;
        case 2: return 29;
        case 3: return 28;
        case 5: return 51;
        case 6: return 85;
        case 7: return 84;
        case 8: return 82;
        case 9: return 135;
        default: return -1;
        }
    }
    if (high == 145) {
        switch (low & 0xFFFF00) {
        case 0x012E00:
        case 0x3B7600: return 146;
        case 0x065000:
        case 0x3B6A00:
        case 0x3B6B00: return 145;
        default: return -1;
        }
    }
    return -1;
}

QString PlcStatsText(qint32 answered, qint32 requested)
{
    // Nothing requested is nothing answered: a share of 0 (0 / 0 would give
    // no number at all).
    const long percent = requested > 0 ? std::lround(double(answered) * 100.0 / double(requested)) : 0;
    // The share is not capped: 21 answered of 20 requested reads "105% - 21(20)".
    return QStringLiteral("%1% - %2(%3)").arg(percent).arg(answered).arg(requested);
}

// ---- TPlcNode ------------------------------------------------------------

void TPlcNode::SetSerial(const QString& text)
{
    Serial = serialKey(text);
}

void TPlcNode::SetNetworkNumber(const QString& text)
{
    // An empty text, the blank and "0" are not real numbers. A node that holds "17" therefore
    // keeps it when a later record brings "0", but takes "18".
    const bool real = !text.isEmpty() && text != kPlcNone && text != QLatin1String("0");
    if (NetworkNumber == kPlcNone || real)
        NetworkNumber = !text.isEmpty() && text != QLatin1String("0") ? text : kPlcNone;
}

void TPlcNode::SetTypeCode(qint32 code)
{
    // LoadReport passes 0 when a record has no code, and that must not wipe a code learned from an
    // earlier record.
    if (code > 0)
        TypeCode = code;
}

void TPlcNode::SetLifeTime(qint32 value)
{
    // The -1 that LoadReport passes for a missing attribute is ignored here, so a known value
    // survives.
    if (value >= 0)
        LifeTime = value;
}

void TPlcNode::SetRetranslationLevel(qint32 value)
{
    if (value >= 0)
        RetranslationLevel = value;
}

void TPlcNode::UpdateLastSeen(TDateTime time)
{
    if (time > LastSeen)
        LastSeen = time;
}

void TPlcNode::SetAutoDetect(const QString& text)
{
    AutoDetect = text;
    // The state is only raised here: a later "0" replaces the text but leaves State at 5.
    if (!text.isEmpty() && text != QLatin1String("0"))
        State = 5;
}

// ---- TPlcStatsTable ------------------------------------------------------

TPlcStatsTable::TPlcStatsTable()
    : m_nodes(TSortedList<TPlcNode>::DeleteDisposer(),
              [](const TPlcNode* a, const TPlcNode* b) { return CompareOrdered(a->Id, b->Id); }),
      m_search(std::make_unique<TPlcNode>(this, -1))
{
    using N = TPlcNode;
    // Looked up by address alone: FindByAddress leaves Base empty, which ends the comparison right
    // after the address.
    m_address = m_nodes.AddIndex([](const N* a, const N* b) {
        return chain(text(&N::Address, a, b), textIfBoth(&N::Base, a, b), textIfBoth(&N::Serial, a, b));
    });
    // Base and address are compared in full. A template whose serial is the blank then matches
    // only nodes without a serial, which is what FindBaseAddress relies on.
    m_baseAddress = m_nodes.AddIndex([](const N* a, const N* b) {
        return chain(text(&N::Base, a, b), text(&N::Address, a, b), textIfBoth(&N::Serial, a, b));
    });
    m_serial = m_nodes.AddIndex([](const N* a, const N* b) {
        return chain(text(&N::Serial, a, b), textIfBoth(&N::Base, a, b), textIfBoth(&N::Address, a, b));
    });
    m_display = m_nodes.AddIndex([](const N* a, const N* b) {
        return chain(text(&N::Base, a, b), text(&N::Address, a, b), text(&N::Serial, a, b));
    });
    // The band comes last so that nodes with equal text keys form one run, ordered by
    // compareBands, which findWithBand can walk.
    m_exact = m_nodes.AddIndex([](const N* a, const N* b) {
        return chain(text(&N::Base, a, b), text(&N::Address, a, b), text(&N::Serial, a, b),
                     [=](bool&) { return compareBands(a, b); });
    });
    // Nodes of one base that share a logical number, such as the default 0, are equal in this
    // order.
    m_logical = m_nodes.AddIndex([](const N* a, const N* b) {
        return chain(text(&N::Base, a, b), [=](bool&) { return CompareOrdered(a->LogicalNumber, b->LogicalNumber); });
    });
    m_network = m_nodes.AddIndex([](const N* a, const N* b) {
        return chain(text(&N::Base, a, b), text(&N::Address, a, b), text(&N::Serial, a, b),
                     text(&N::NetworkNumber, a, b));
    });
    m_exactNetwork = m_nodes.AddIndex([](const N* a, const N* b) {
        return chain(text(&N::Base, a, b), text(&N::Address, a, b), text(&N::Serial, a, b),
                     text(&N::NetworkNumber, a, b), [=](bool&) { return compareBands(a, b); });
    });
}

TPlcStatsTable::~TPlcStatsTable() = default;

void TPlcStatsTable::Clear()
{
    m_nodes.Clear();
    // Numbering starts over, so an Id is unique only between two calls of Clear and must not be
    // kept across one.
    m_nextId = 0;
}

TPlcNode* TPlcStatsTable::findWith(int index)
{
    return m_nodes.Find(m_search.get(), index);
}

TPlcNode* TPlcStatsTable::findWithBand(int index)
{
    const qint32 band = m_search->Band;
    // With an invalid band the template already matches the whole run, so one search is enough.
    if (!PlcBandValid(band))
        return findWith(index);
    if (TPlcNode* node = findWith(index))
        return node;
    // No node of this very band: the first one of the run that has no valid
    // band, which stands after every valid one.
    m_search->Band = 0;
    // With bands 9, 4 and 0 in the run, a search for 6 finds no exact match, steps over 9 and 4
    // and returns the node with band 0. If all the bands in the run are valid, the walk ends at
    // null.
    TPlcNode* node = findWith(index);
    while (node != nullptr && PlcBandValid(node->Band))
        node = m_nodes.FindNext(index);
    m_search->Band = band;
    return node;
}

TPlcNode* TPlcStatsTable::FindByAddress(const QString& address)
{
    *m_search = TPlcNode(this, -1);
    m_search->Base.clear();
    m_search->Address = address;
    m_search->Serial = kPlcNone;
    return findWith(m_address);
}

TPlcNode* TPlcStatsTable::FindBaseAddress(const QString& base, const QString& address)
{
    *m_search = TPlcNode(this, -1);
    m_search->Base = base;
    m_search->Address = address;
    m_search->Serial = kPlcNone;
    return findWith(m_baseAddress);
}

TPlcNode* TPlcStatsTable::FindBySerial(const QString& serial)
{
    *m_search = TPlcNode(this, -1);
    m_search->Base.clear();
    m_search->Address.clear();
    // Stored serials have been through the same stripping, so "007" finds a node kept as "7".
    m_search->SetSerial(serial);
    return findWith(m_serial);
}

TPlcNode* TPlcStatsTable::FindByLogicalNumber(const QString& base, qint32 logicalNumber)
{
    *m_search = TPlcNode(this, -1);
    m_search->Base = base;
    m_search->LogicalNumber = logicalNumber;
    return findWith(m_logical);
}

TPlcNode* TPlcStatsTable::FindNode(const QString& base, const QString& address, const QString& serial, qint32 band)
{
    *m_search = TPlcNode(this, -1);
    m_search->Base = base;
    m_search->Address = address;
    // The serial is compared as given, without stripping, so the caller passes it in the stored
    // form, as FindOrAddNode does. An empty text is no wildcard in this order.
    m_search->Serial = serial;
    m_search->Band = band;
    return findWithBand(m_exact);
}

TPlcNode* TPlcStatsTable::FindNodeWithNetwork(const QString& base, const QString& address, const QString& serial,
                                              const QString& networkNumber, qint32 band)
{
    *m_search = TPlcNode(this, -1);
    m_search->Base = base;
    m_search->Address = address;
    m_search->Serial = serial;
    m_search->NetworkNumber = networkNumber;
    m_search->Band = band;
    return findWithBand(m_exactNetwork);
}

TPlcNode* TPlcStatsTable::AddNode(const QString& base, const QString& address, qint32 band, const QString& serial)
{
    // The keys are filled in before Add, because the list places the node by them. The smart
    // pointer gives the node up only after Add has returned, so an exception on the way does not
    // leak it. Duplicates are not checked for here.
    auto node = std::make_unique<TPlcNode>(this, m_nextId++);
    node->Base = base;
    node->Address = address;
    node->Band = band;
    node->SetSerial(serial);
    m_nodes.Add(node.get());
    return node.release();
}

void TPlcStatsTable::EnsureBaseNode(const QString& base, qint32 band)
{
    // FindNode also accepts a base node without a valid band, so a new one is added only if the
    // existing ones all have other valid bands or there is none.
    if (FindNode(base, kPlcNone, kPlcNone, band) == nullptr)
        AddNode(base, kPlcNone, band, kPlcNone);
}

TPlcNode* TPlcStatsTable::FindOrAddNode(const QString& base, const QString& address, qint32 band,
                                        const QString& text)
{
    const QString serial = serialKey(text);
    EnsureBaseNode(base, band);
    // The exact keys are tried first, then the node of the same base and address that has no
    // serial yet. If address 12 is known without a serial and a record brings "0045", that node
    // becomes "45" instead of gaining a twin. A later "46" at the same address matches neither
    // search and gets a node of its own.
    TPlcNode* node = FindNode(base, address, serial, band);
    if (node == nullptr)
        node = FindBaseAddress(base, address);
    if (node == nullptr)
        return AddNode(base, address, band, serial);
    // The serial is a key of several orders, so it is changed through Rekey. A record without a
    // serial leaves the stored one as it is.
    if (PlcTextSet(serial) && node->Serial != serial)
        Rekey(node, [&](TPlcNode& n) { n.SetSerial(serial); });
    return node;
}

bool TPlcStatsTable::LoadReport(const QString& text, const QString& fileName, const QString& defaultBase)
{
    const QString linkId = linkIdOf(fileName);
    std::vector<TRecord> records;
    QXmlStreamReader xml(text);
    int depth = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            // Depth 2 means a direct child of the root element; records nested deeper are passed
            // over.
            if (depth == 2 && xml.name() == QLatin1String("r") &&
                xml.attributes().value(QLatin1String("N")).startsWith(QLatin1String("plcmdm$")))
                records.push_back({xml.attributes()});
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        } else if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
            return false;
        }
    }
    // A syntax error shows only once the reader has stopped, which is why the records were
    // collected first and none has been merged yet.
    if (xml.hasError())
        return false;

    for (const TRecord& record : records) {
        const TRecordReader r(record, fileName);
        QString base = noneWhenZero(r.Text("BS", defaultBase));
        qint32 typeIndex = r.Integer("MT", 0);
        const qint32 code = r.Integer("K", 0);
        if (typeIndex == 1 && code == 130)
            typeIndex = 2;
        // Runs after the type index has been settled above, so a record with type 1 and code 130
        // gets the name of type 2 as its base.
        if (base == kPlcNone && typeIndex >= 0 && typeIndex < kPlcTypeCount)
            base = PlcTypeName(typeIndex);
        const QString networkText = r.Text("NN", QString());
        QString address = noneWhenZero(r.Text("MC", kPlcNone));
        const QString parentAddress = noneWhenZero(r.Text("PMC", kPlcNone));
        const QString serial = noneWhenZero(StripLeadingZeros(r.Text("SN", kPlcNone)));
        if (typeIndex == 7)
            address = noneWhenZero(networkText);
        // All the numbers are read before the node is looked up or created, so an unreadable one
        // throws before this record has changed anything.
        const qint32 band = r.Integer("BSB", 0);
        const TDateTime seen = StampTextToDateTime(r.Text("S", QString()));
        const qint32 answered = r.Integer("V", 0);
        const qint32 requested = r.Integer("E", 0);
        const qint32 logical = r.Integer("LN", 0);
        const qint32 parentLogical = r.Integer("PLN", 0);
        const qint32 received = r.Integer("RXP", 0);
        const qint32 sent = r.Integer("TXP", 0);
        const qint32 lifeTime = r.Integer("SA", -1);
        const qint32 level = r.Integer("RL", -1);

        TPlcNode* node = FindOrAddNode(base, address, band, serial);
        // Taken before UpdateLastSeen moves the time on; otherwise no record could count as newer
        // further down.
        const TDateTime previousSeen = node->LastSeen;
        node->SetAutoDetect(r.Text("CT", QStringLiteral("0")));
        node->UpdateLastSeen(seen);
        node->RecordName = r.Text("N", QString());
        // The two counters add up over the records of a node: 10 of 12 and then 9 of 8 make 19 of
        // 20. The plain assignments below keep the value of the last record read, whatever its
        // time.
        node->AddAnswered(answered);
        node->AddRequested(requested);
        node->ParentLogicalNumber = parentLogical;
        node->ParentAddress = parentAddress;
        node->PacketsReceived = received;
        node->PacketsSent = sent;
        node->SetTypeCode(code);
        node->TypeIndex = typeIndex;
        // Only the logical number and the network number are keys here;
        // the orders are mended only when one of them changes.
        TPlcNode changed(*node);
        // The setter's rule is tried on a copy, because changing a key of the live node in place
        // would leave it at the wrong position in the orders.
        changed.LogicalNumber = logical;
        changed.SetNetworkNumber(networkText);
        if (changed.LogicalNumber != node->LogicalNumber || changed.NetworkNumber != node->NetworkNumber)
            Rekey(node, [&](TPlcNode& n) {
                n.LogicalNumber = changed.LogicalNumber;
                n.NetworkNumber = changed.NetworkNumber;
            });
        if (typeIndex == 5)
            node->LinkPath = QStringLiteral("/links/cfg/") + linkId;
        else if (typeIndex == 12)
            node->LinkPath = QStringLiteral("/plc/cfg/") + linkId;
        else
            node->LinkPath.clear();
        // These two follow the newest record.
        const bool newer = node->LastSeen > previousSeen;
        // -1 means no value yet, so the first record with one fills it in even if it is not newer
        // than the others.
        if (node->LifeTime == -1 || newer)
            node->SetLifeTime(lifeTime);
        if (node->RetranslationLevel == -1 || newer)
            node->SetRetranslationLevel(level);
    }
    SortOrders();
    return true;
}

void TPlcStatsTable::SortOrders()
{
    // The address and the base-and-address order are not sorted here; a change to their keys goes
    // through Rekey.
    for (int index : {m_serial, m_exact, m_display, m_logical, m_network, m_exactNetwork})
        m_nodes.Sort(true, index);
}

int TPlcStatsTable::CountReported() const
{
    int count = 0;
    for (int i = 0; i < m_nodes.GetCount(); ++i) {
        const TPlcNode* node = m_nodes.GetItem(i);
        // The nodes that EnsureBaseNode adds have none of the three and are left out, so this can
        // be less than Count.
        if (node->HasSerial() || node->HasAddress() || node->HasNetworkNumber())
            ++count;
    }
    return count;
}
