#pragma once

#include "ByteUtils.h"

#include <QList>
#include <QString>

#include <functional>
#include <vector>

// The resource records that the diagnostics client publishes (a
// communication channel and its modem connections), their properties and
// the byte form of each property value. The byte form is the one the
// diagnostics service of the maker's tools library reads: Int32 lowest byte
// first, texts with a two-byte length in Windows-1251.

class TResourcesService;

// One property value on the way in or out.
struct TCustomResourcePropData
{
    qint32 ResourceType = 0;
    QString ResourceName;
    quint8 Flag = 0; // kResFlagClear: a clearing or removal marker; 0: a value
    quint8 PropertyId = 0;
    TDinamicByteArray Value;

    friend bool operator==(const TCustomResourcePropData&, const TCustomResourcePropData&) = default;
};
using TResourcePropList = QList<TCustomResourcePropData>;

constexpr quint8 kResFlagClear = 1;

constexpr qint32 kResTypeChannel = 0;
constexpr qint32 kResTypeModemConnection = 1;

// Property ids; a record class uses those in its own list.
constexpr quint8 kResPropKind = 0;           // channel kind / connection direction
constexpr quint8 kResPropStateCode = 2;
constexpr quint8 kResPropStateTexts = 3;
constexpr quint8 kResPropErrorCode = 4;
constexpr quint8 kResPropErrorTexts = 5;
constexpr quint8 kResPropFlag = 6;            // channel: a byte; connection: a byte and two texts
constexpr quint8 kResPropTexts = 7;
constexpr quint8 kResPropText = 8;
constexpr quint8 kResPropComEnabled = 10;
constexpr quint8 kResPropCom = 11;
constexpr quint8 kResPropConnections = 12;

// A text with its tag byte, an item of the text lists.
struct TResTextItem
{
    quint8 Tag = 0;
    QString Text;

    friend bool operator==(const TResTextItem&, const TResTextItem&) = default;
};
using TResTexts = QList<TResTextItem>;

// The state block both record classes carry (property ids 2 to 5).
struct TResState
{
    qint32 StateCode = 0;
    TResTexts StateTexts;
    qint32 ErrorCode = 0;
    TResTexts ErrorTexts;
};

// The serial port block of a channel (ids 10 and 11); the last three are
// the data bits, parity and stop bits codes.
struct TResRecCOM
{
    bool Enabled = false;
    QString PortName;
    qint32 Speed = 0;
    quint8 DataBits = 0;
    quint8 Parity = 0;
    quint8 StopBits = 0;
};

// The block of a connection's id 6.
struct TResConnectionInfo
{
    quint8 Code = 0;
    QString First;
    QString Second;
};

// The encoding and decoding of property values. A decoder raises
// EDinamicByteArray when the value holds too few bytes; bytes after the
// value are not read.
class ResHelper
{
public:
    ResHelper() = delete;

    static TCustomResourcePropData MakeChange(qint32 type, const QString& name, quint8 flag, quint8 id,
                                              TDinamicByteArray value = {});

    static TDinamicByteArray EncodeByte(quint8 value);
    static quint8 DecodeByte(const TDinamicByteArray& value);
    static TDinamicByteArray EncodeInt32(qint32 value);
    static qint32 DecodeInt32(const TDinamicByteArray& value);
    static TDinamicByteArray EncodeText(const QString& text);
    static QString DecodeText(const TDinamicByteArray& value);
    // Int32 count, then per item its tag byte and its text; a negative count
    // is an empty list.
    static TDinamicByteArray EncodeTexts(const TResTexts& texts);
    static TResTexts DecodeTexts(const TDinamicByteArray& value);
    // Id 11: port name, speed, data bits, parity, stop bits.
    static TDinamicByteArray EncodeCom(const TResRecCOM& com);
    static void DecodeCom(const TDinamicByteArray& value, TResRecCOM& com);

    // A connection's id 6: the byte, then the two texts.
    static TDinamicByteArray EncodeConnectionInfo(const TResConnectionInfo& info);
    static TResConnectionInfo DecodeConnectionInfo(const TDinamicByteArray& value);

    // The state block's ids (2 to 5): true when the id is one of them.
    static bool IsStateProperty(quint8 id);
    static TDinamicByteArray EncodeStateProperty(const TResState& state, quint8 id);
    static void DecodeStateProperty(const TDinamicByteArray& value, quint8 id, TResState& state);
};

class TCustomRes;

// Names with the resources they stand for. Putting a resource into the
// collection records the collection with the resource, so that a resource
// freed elsewhere leaves every collection that holds it; a collection that
// owns its resources frees them when they leave it.
class TCustomResPropCollection
{
public:
    explicit TCustomResPropCollection(bool ownsObjects = false) : m_ownsObjects(ownsObjects) {}
    ~TCustomResPropCollection();
    TCustomResPropCollection(const TCustomResPropCollection&) = delete;
    TCustomResPropCollection& operator=(const TCustomResPropCollection&) = delete;

    int Count() const { return int(m_items.size()); }
    const QString& Name(int index) const { return m_items.at(index).Name; }
    TCustomRes* Object(int index) const { return m_items.at(index).Object; }
    int IndexOf(const QString& name) const;

    int AddObject(const QString& name, TCustomRes* resource);
    // A replaced resource leaves the collection (and is freed when owned).
    void SetObject(int index, TCustomRes* resource);
    void Delete(int index);
    void Clear();

private:
    friend class TCustomRes;

    struct TItem
    {
        QString Name;
        TCustomRes* Object = nullptr;
    };

    void Release(TCustomRes* resource);
    // A resource being destroyed: its items go without freeing it again.
    void Forget(const TCustomRes* resource);

    bool m_ownsObjects;
    std::vector<TItem> m_items;
};

// A sub-resource that goes when its parent goes.
struct TResChild
{
    QString Name;
    qint32 ResourceType = 0;
};

// The base of resource records. A record belongs to one service, which
// knows it by client number, resource type and name.
class TCustomRes
{
public:
    TCustomRes() = default;
    virtual ~TCustomRes();
    TCustomRes(const TCustomRes&) = delete;
    TCustomRes& operator=(const TCustomRes&) = delete;

    virtual qint32 ResourceType() const = 0;
    virtual QList<TResChild> ListChildren() const { return {}; }
    // Appends a value record (own type, the name, flag 0) for each property
    // id in the set, in ascending order; an empty set asks for all.
    virtual void WriteProperties(TResourcePropList& list, const QString& ownName,
                                 const QList<quint8>& ids) const = 0;
    // Takes a value record of the own type into its field; another type or
    // a marker is passed over. Raises EDinamicByteArray for a value too
    // short, and then the field keeps its value.
    virtual void ApplyProperty(const TCustomResourcePropData& change, TResourcesService& service,
                               qint32 client) = 0;

private:
    friend class TCustomResPropCollection;
    std::vector<TCustomResPropCollection*> m_owners;
};

// Resource type 0: a communication channel, named by its decimal number.
// Its connections are the service's modem connections named
// "<number>|<connection>".
class TResRec final : public TCustomRes
{
public:
    static constexpr qint32 ClassResourceType = kResTypeChannel;

    // 0 "выделенный канал", 1 "модем", 2 "мультимодем", 3 "ТАВРО С30".
    quint8 ChannelKind = 0;
    TResState State;
    quint8 Flag = 0;
    TResTexts Texts;
    QString Text;
    TResRecCOM Com;
    // The service owns them; one the service frees leaves the collection.
    TCustomResPropCollection Connections;

    qint32 ResourceType() const override { return ClassResourceType; }
    QList<TResChild> ListChildren() const override;
    void WriteProperties(TResourcePropList& list, const QString& ownName, const QList<quint8>& ids) const override;
    void ApplyProperty(const TCustomResourcePropData& change, TResourcesService& service, qint32 client) override;

    // The pattern of the names of a channel's connections: "<number>|*".
    static QString ConnectionsPattern(const QString& channelName);
};

// Resource type 1: a modem connection of a channel, named "<channel>|<name>".
class TResRecModemConnection final : public TCustomRes
{
public:
    static constexpr qint32 ClassResourceType = kResTypeModemConnection;

    bool Incoming = false; // "входящее", else "исходящее"
    TResState State;
    TResConnectionInfo Info;

    qint32 ResourceType() const override { return ClassResourceType; }
    void WriteProperties(TResourcePropList& list, const QString& ownName, const QList<quint8>& ids) const override;
    void ApplyProperty(const TCustomResourcePropData& change, TResourcesService& service, qint32 client) override;
};

// Whether a resource name answers a pattern: a pattern with "*" stands for
// every name that begins with the text before it, any other for itself
// (letter case aside, as the service's name tables compare).
bool ResNameMatches(const QString& pattern, const QString& name);
