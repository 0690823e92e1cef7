#pragma once

#include "DateUtils.h"
#include "SortedUtilsUnit.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <limits>
#include <memory>

class TPlcStatsTable;

// The text of a node field that holds nothing: a single blank, so that a
// search template can still tell "none" from "do not compare" (empty).
inline const QString kPlcNone = QStringLiteral(" ");

// True for a text field that holds anything but the single blank.
inline bool PlcTextSet(const QString& text)
{
    return text != kPlcNone;
}

// One node of a modem pool's relay network as the pools' reports tell of it,
// merged from every record that names it.
class TPlcNode
{
public:
    TPlcNode(TPlcStatsTable* owner, qint32 id) : Id(id), Owner(owner) {}

    // The running creation number; -1 in a search template.
    qint32 Id;
    QString RecordName;
    TDateTime LastSeen;
    qint32 Answered = 0;
    qint32 Requested = 0;
    qint32 TypeIndex = 0;
    QString Address = kPlcNone;
    qint32 LogicalNumber = 0;
    qint32 ParentLogicalNumber = 0;
    QString Base = kPlcNone;
    QString Serial = kPlcNone;
    QString NetworkNumber = kPlcNone;
    qint32 TypeCode = 0;
    TPlcStatsTable* Owner;
    // The window's row of the node (not owned; the window sets and clears it).
    void* DisplayRow = nullptr;
    // 0 unknown, 1 configured and seen, 2 configured only, 3 seen only,
    // 4 reported but not answering, 5 auto-detected.
    qint32 State = 0;
    QString Name;
    qint32 LifeTime = -1;
    qint32 RetranslationLevel = -1;
    QString TextAttributes;
    // Microseconds since 01.01.1970 of the matching meter's newest value.
    qint64 MeterDataTime = 0;
    QString AutoDetect;
    QString LinkPath;
    QString ParentAddress = kPlcNone;
    qint32 PacketsReceived = 0;
    qint32 PacketsSent = 0;
    qint32 Band = 0;

    // The text without leading zeros and blanks, or none when that is empty.
    void SetSerial(const QString& text);
    // A number once set is replaced only by another real number.
    void SetNetworkNumber(const QString& text);
    void SetTypeCode(qint32 code);
    void SetLifeTime(qint32 value);
    void SetRetranslationLevel(qint32 value);
    // The sums stop at the ends of their range rather than wrap.
    void AddAnswered(qint32 count) { Answered = saturatedSum(Answered, count); }
    void AddRequested(qint32 count) { Requested = saturatedSum(Requested, count); }
    // Keeps the later time.
    void UpdateLastSeen(TDateTime time);
    // A value other than empty and "0" marks the node auto-detected.
    void SetAutoDetect(const QString& text);

    bool HasAddress() const { return PlcTextSet(Address); }
    bool HasSerial() const { return PlcTextSet(Serial); }
    bool HasBase() const { return PlcTextSet(Base); }
    bool HasNetworkNumber() const { return PlcTextSet(NetworkNumber) && NetworkNumber != QLatin1String("0"); }

private:
    static qint32 saturatedSum(qint32 a, qint32 b)
    {
        return qint32(std::clamp<qint64>(qint64(a) + b, std::numeric_limits<qint32>::min(),
                                         std::numeric_limits<qint32>::max()));
    }
};

// A band of a base modem counts in 1..254; 255 says none.
inline bool PlcBandValid(qint32 band)
{
    return band >= 1 && band != 255;
}

// The name of a modem type index (0..19); empty outside the table.
QString PlcTypeName(int typeIndex);
constexpr int kPlcTypeCount = 20;

// The device type code that a pool's auto-detection value names; -1 when
// none. The value is a decimal number, or hexadecimal after "$" or "0x".
int TypeFromAutoDetect(const QString& text);

// "95% - 19(20)": answered of requested, the share rounded half away from
// zero; 0% when nothing was requested ("0% - 0(0)").
QString PlcStatsText(qint32 answered, qint32 requested);

// The nodes of the pools' reports, one per physical node, under several
// lookup orders. Text keys compare ignoring letter case; a key marked "when
// both are non-empty" stops the comparison (equal) as soon as either side is
// empty, which is how a search template leaves the rest of the keys out.
class TPlcStatsTable
{
public:
    TPlcStatsTable();
    ~TPlcStatsTable();
    TPlcStatsTable(const TPlcStatsTable&) = delete;
    TPlcStatsTable& operator=(const TPlcStatsTable&) = delete;

    void Clear();
    int Count() const { return m_nodes.GetCount(); }

    // The i-th node in creation, display (base, address, serial) and network
    // (base, address, serial, network number) order.
    TPlcNode* GetNode(int i) const { return m_nodes.GetItem(i, 0); }
    TPlcNode* GetNodeInDisplayOrder(int i) { return sorted(m_display)->GetItem(i, m_display); }
    TPlcNode* GetNodeInNetworkOrder(int i) { return sorted(m_network)->GetItem(i, m_network); }

    // By address alone.
    TPlcNode* FindByAddress(const QString& address);
    // The node of the base and address that has no serial.
    TPlcNode* FindBaseAddress(const QString& base, const QString& address);
    // By serial alone (leading zeros do not count).
    TPlcNode* FindBySerial(const QString& serial);
    TPlcNode* FindByLogicalNumber(const QString& base, qint32 logicalNumber);
    // An invalid band finds any band of the keys, the highest first; a valid
    // one finds its own band, else a node without a valid band.
    TPlcNode* FindNode(const QString& base, const QString& address, const QString& serial, qint32 band);
    TPlcNode* FindNodeWithNetwork(const QString& base, const QString& address, const QString& serial,
                                  const QString& networkNumber, qint32 band);

    TPlcNode* AddNode(const QString& base, const QString& address, qint32 band, const QString& serial);
    // Every base modem has a node of its own.
    void EnsureBaseNode(const QString& base, qint32 band);
    TPlcNode* FindOrAddNode(const QString& base, const QString& address, qint32 band, const QString& serial);

    // Merges the node records of a report (the pools' files and the day
    // archives hold records "r" whose N begins with "plcmdm$"). False, with
    // the table unchanged, for a text that is no well-formed XML. A numeric
    // attribute that does not read raises EVX730Excetion naming the file and
    // the attribute; the records before it stay merged.
    bool LoadReport(const QString& text, const QString& fileName, const QString& defaultBase);

    // Sorts again the orders whose keys change after a node was added;
    // callers that change key fields themselves call it before a look-up.
    void SortOrders();
    // Nodes with a serial or an address, or with a network number.
    int CountReported() const;

    // Changes key fields of a node of the table and keeps every order right.
    template <class F>
    void Rekey(TPlcNode* node, F&& change)
    {
        m_nodes.Remove(node, false);
        change(*node);
        m_nodes.Add(node);
    }

private:
    TSortedList<TPlcNode>* sorted(int index)
    {
        m_nodes.Sort(false, index);
        return &m_nodes;
    }
    TPlcNode* findWith(int index);
    // The first node of the template's text keys whose band is the template's
    // or invalid; a valid band is found by halving, the rest by walking the run.
    TPlcNode* findWithBand(int index);

    TSortedList<TPlcNode> m_nodes;
    std::unique_ptr<TPlcNode> m_search;
    qint32 m_nextId = 0;
    int m_address = 0;
    int m_baseAddress = 0;
    int m_serial = 0;
    int m_display = 0;
    int m_exact = 0;
    int m_logical = 0;
    int m_network = 0;
    int m_exactNetwork = 0;
};
