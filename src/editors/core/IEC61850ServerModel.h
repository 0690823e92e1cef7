#pragma once

#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

// What an export publishes as an IEC 61850 server: logical nodes with the
// controller signals behind their data attributes, data sets, report control
// blocks, GOOSE control blocks and GOOSE subscriptions, read from and written
// to the export's text of INI sections. Configuration only: nothing here
// talks IEC 61850.

class TIECItem
{
public:
    explicit TIECItem(QString name) : Name(std::move(name)) {}

    // Compared exactly (case-sensitive) when items are looked up.
    QString Name;
};

// An ordered list that owns its items. Lookups take the first item of the
// name; nothing checks for repeated names.
template <class T>
class TIECItemList
{
public:
    int Count() const { return int(m_items.size()); }
    T* Item(int index) const { return m_items.at(size_t(index)).get(); }
    T* Find(const QString& name) const
    {
        const int at = IndexOf(name);
        return at < 0 ? nullptr : Item(at);
    }
    int IndexOf(const QString& name) const
    {
        const auto found = std::find_if(m_items.begin(), m_items.end(),
                                        [&](const std::unique_ptr<T>& item) { return item->Name == name; });
        return found == m_items.end() ? -1 : int(found - m_items.begin());
    }
    QStringList Names() const
    {
        QStringList names;
        names.reserve(Count());
        for (const std::unique_ptr<T>& item : m_items)
            names << item->Name;
        return names;
    }
    T& Add(const QString& name)
    {
        m_items.push_back(std::make_unique<T>(name));
        return *m_items.back();
    }
    // Removes the first item of the name; nothing when there is none.
    void Delete(const QString& name)
    {
        const int at = IndexOf(name);
        if (at >= 0)
            m_items.erase(m_items.begin() + at);
    }
    // Removes the item at the place (of several of one name, the one the
    // user picked).
    void RemoveAt(int index) { m_items.erase(m_items.begin() + index); }
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<T>> m_items;
};

// One mapped data attribute: its name (such as "Mod.stVal") and the signal
// behind it, a controller tag name or a text in single quotes.
struct TLNTag
{
    QString Attribute;
    QString Signal;

    bool operator==(const TLNTag&) const = default;
};
using TLNTags = std::vector<TLNTag>;

class TLogicalNode : public TIECItem
{
public:
    using TIECItem::TIECItem;

    // 1 "on" to 5 "off".
    int Mode = 1;
    TLNTags Tags;
};

class TIECDataSet : public TIECItem
{
public:
    using TIECItem::TIECItem;

    // Each the node name, "." and the attribute name.
    QStringList Members;
};

class TRCB : public TIECItem
{
public:
    using TIECItem::TIECItem;

    QString Parent = QStringLiteral("LLN0");
    QString DataSet;
    QString RptId;
    bool Buffered = false;
    qint32 ConfRev = 1;
    // Bit i: the trigger (option) i of RCBTriggerNames (RCBOptionNames).
    quint16 TrgOps = 1;
    quint16 Options = 0;
    qint32 BufTm = 0;
    qint32 IntgPd = 0;
};

class TGOOSE : public TIECItem
{
public:
    using TIECItem::TIECItem;

    static const QString kDefaultDstAddr;

    QString Parent = QStringLiteral("LLN0");
    QString GoID;
    QString DataSet;
    qint32 ConfRev = 1;
    quint8 VlanPrio = 4;
    quint16 VlanId = 0;
    quint16 AppId = 4096;
    // Six upper-case two-digit hex bytes joined by "-".
    QString DstAddr = kDefaultDstAddr;
    // The interface index, 0 or 1.
    quint8 If = 0;
    qint32 RetrStb = 5000;
    qint32 RetrEvent = 5000;
    qint32 RetrCnt = 2;
    bool Enable = false;
};

class TSUBGSE : public TIECItem
{
public:
    using TIECItem::TIECItem;

    QString Parent = QStringLiteral("LLN0");
    QString DataSet;
    quint16 AppId = 4096;
    qint32 ConfRev = 1;
    qint32 If = 0;
};

using TLogicalNodeList = TIECItemList<TLogicalNode>;
using TDataSetList = TIECItemList<TIECDataSet>;
using TRCBList = TIECItemList<TRCB>;
using TGOOSEList = TIECItemList<TGOOSE>;
using TSUBGSEList = TIECItemList<TSUBGSE>;

// The mode/behaviour values 1 to 5 in order: "on" ... "off".
const QStringList& IECModeNames();
// The TrgOps bits (bit 0 first) and the Options bits as the editor names them.
const QStringList& RCBTriggerNames();
const QStringList& RCBOptionNames();
// The logical-node classes in the order a node's name is matched against.
const QStringList& IECNodeClasses();
// The class a node of the name belongs to: the first whose text begins the
// name; empty for none.
QString IECNodeClassOf(const QString& nodeName);
// The data attributes offered for a node of the class ("LLN0" and "LPHD1"
// have lists; the other classes' attributes are entered freely).
const QStringList& IECClassAttributes(const QString& nodeClass);
// A GOOSE destination text is kept when, upper-cased, it is six two-digit
// hex bytes joined by "-"; the upper-cased text then, else empty.
QString IECCheckedMacAddress(const QString& text);
// An attribute name the text can carry as a key of its node's section and
// read back as written: not empty, no blanks or control characters around
// it, no "=", CR or LF, not beginning with "[" or ";", and neither "Name" nor
// "Mode".
bool IECAttributeNameFits(const QString& name);
// A value the text can carry: no CR or LF.
bool IECValueFits(const QString& value);

class TIEC61850ServerModel
{
public:
    TLogicalNodeList LogicalNodes;
    TDataSetList DataSets;
    TRCBList RCBs;
    TGOOSEList GOOSEs;
    TSUBGSEList SUBGSEs;

    // Replaces the lists by the items of the text. Sections are told apart by
    // the beginning of their name; items without a name are skipped; a
    // number that does not fit its field takes the new item's default.
    void Load(const QString& text);
    // Every item, the kinds in the order of the lists and each kind numbered
    // from 0: "[<Kind><n>]", the key lines and an empty line, CR LF after
    // each; "" for an empty model. Attributes whose name or signal the text
    // cannot carry are left out.
    QString Save() const;
    int ItemCount() const;
    void Clear();
    // The names a new logical node may take: "LLN0" and "LPHD1" while no
    // node of their class exists, every other class with the number after
    // the count of its nodes.
    QStringList OfferedNodeNames() const;
};
