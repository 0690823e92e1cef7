/*
 * Turns channel and modem-connection records into lists of property changes and applies such
 * changes back, and tracks which collections hold which resource objects. WriteProperties walks
 * the ids of its class and encodes each field into a byte array through ResHelper; ApplyProperty
 * picks the matching decoder by property id, so both sides must agree on field order. A collection
 * and its resources point at each other: each non-null item has one entry in the resource's
 * m_owners. SetObject, Release, Forget and the TCustomRes destructor keep the two sides in step.
 */
#include "DiagResRecords.h"

#include "DiagResourcesUnit.h"

#include <algorithm>
#include <initializer_list>

namespace {

// The ids a record class writes, in the order it writes them.
const QList<quint8> kChannelIds = {kResPropKind,  kResPropStateCode, kResPropStateTexts, kResPropErrorCode,
                                   kResPropErrorTexts, kResPropFlag, kResPropTexts,      kResPropText,
                                   kResPropComEnabled, kResPropCom,  kResPropConnections};
// The connection's WriteProperties handles kind and flag by name and sends the rest to
// EncodeStateProperty, so an id added here needs a branch there as well.
const QList<quint8> kConnectionIds = {kResPropKind,      kResPropStateCode,  kResPropStateTexts,
                                      kResPropErrorCode, kResPropErrorTexts, kResPropFlag};

// An empty request means all ids. Otherwise the result keeps the order of all, not of the request,
// names an id once even if it was asked for twice, and drops ids the class does not write.
QList<quint8> requestedIds(const QList<quint8>& all, const QList<quint8>& ids)
{
    if (ids.isEmpty())
        return all;
    QList<quint8> result;
    for (quint8 id : all) {
        if (ids.contains(id))
            result.append(id);
    }
    return result;
}

// A value built by the writer.
template <class TWrite>
TDinamicByteArray writeValue(TWrite write)
{
    TDinamicByteArray array;
    write(array);
    return array;
}

// Reads a whole value; the reader raises EDinamicByteArray when it runs out.
template <class TRead>
auto readValue(const TDinamicByteArray& value, TRead read)
{
    // Bytes left over after the read are not looked at, so a value longer than expected still
    // decodes.
    int position = 0;
    return read(position, value);
}

void addTexts(const TResTexts& texts, TDinamicByteArray& array)
{
    // The count goes first, then the tag and text of each item, the order readTexts relies on.
    ByteArrayAddInt32(qint32(texts.size()), array);
    for (const TResTextItem& item : texts) {
        ByteArrayAddByte(item.Tag, array);
        ByteArrayAddString(item.Text, true, array);
    }
}

TResTexts readTexts(int& position, const TDinamicByteArray& array)
{
    // A zero or negative count gives an empty list.
    const qint32 count = ByteArrayReadInt32(position, array);
    TResTexts texts;
    // Every item takes at least three bytes, so a count beyond what is left
    // ends in EDinamicByteArray soon.
    for (qint32 i = 0; i < count; ++i) {
        TResTextItem item;
        item.Tag = ByteArrayReadByte(position, array);
        item.Text = ByteArrayReadString(position, true, array);
        texts.append(item);
    }
    return texts;
}

} // namespace

TCustomResourcePropData ResHelper::MakeChange(qint32 type, const QString& name, quint8 flag, quint8 id,
                                              TDinamicByteArray value)
{
    return TCustomResourcePropData{type, name, flag, id, std::move(value)};
}

TDinamicByteArray ResHelper::EncodeByte(quint8 value)
{
    return writeValue([value](TDinamicByteArray& array) { ByteArrayAddByte(value, array); });
}

quint8 ResHelper::DecodeByte(const TDinamicByteArray& value)
{
    return readValue(value, ByteArrayReadByte);
}

TDinamicByteArray ResHelper::EncodeInt32(qint32 value)
{
    return writeValue([value](TDinamicByteArray& array) { ByteArrayAddInt32(value, array); });
}

qint32 ResHelper::DecodeInt32(const TDinamicByteArray& value)
{
    return readValue(value, ByteArrayReadInt32);
}

TDinamicByteArray ResHelper::EncodeText(const QString& text)
{
    return writeValue([&text](TDinamicByteArray& array) { ByteArrayAddString(text, true, array); });
}

QString ResHelper::DecodeText(const TDinamicByteArray& value)
{
    return readValue(value, [](int& position, const TDinamicByteArray& array) {
        return ByteArrayReadString(position, true, array);
    });
}

TDinamicByteArray ResHelper::EncodeTexts(const TResTexts& texts)
{
    return writeValue([&texts](TDinamicByteArray& array) { addTexts(texts, array); });
}

TResTexts ResHelper::DecodeTexts(const TDinamicByteArray& value)
{
    return readValue(value, readTexts);
}

TDinamicByteArray ResHelper::EncodeCom(const TResRecCOM& com)
{
    return writeValue([&com](TDinamicByteArray& array) {
        ByteArrayAddString(com.PortName, true, array);
        ByteArrayAddInt32(com.Speed, array);
        // DecodeCom reads these three bytes in the same order. Enabled is not part of the value;
        // it travels under kResPropComEnabled.
        for (quint8 code : {com.DataBits, com.Parity, com.StopBits})
            ByteArrayAddByte(code, array);
    });
}

void ResHelper::DecodeCom(const TDinamicByteArray& value, TResRecCOM& com)
{
    int position = 0;
    // Decoding into a copy keeps com whole if the value runs out halfway, and starting from com
    // preserves Enabled, which the value does not carry.
    TResRecCOM read = com;
    read.PortName = ByteArrayReadString(position, true, value);
    read.Speed = ByteArrayReadInt32(position, value);
    read.DataBits = ByteArrayReadByte(position, value);
    read.Parity = ByteArrayReadByte(position, value);
    read.StopBits = ByteArrayReadByte(position, value);
    com = read;
}

TDinamicByteArray ResHelper::EncodeConnectionInfo(const TResConnectionInfo& info)
{
    return writeValue([&info](TDinamicByteArray& array) {
        ByteArrayAddByte(info.Code, array);
        ByteArrayAddString(info.First, true, array);
        ByteArrayAddString(info.Second, true, array);
    });
}

TResConnectionInfo ResHelper::DecodeConnectionInfo(const TDinamicByteArray& value)
{
    int position = 0;
    TResConnectionInfo info;
    info.Code = ByteArrayReadByte(position, value);
    info.First = ByteArrayReadString(position, true, value);
    info.Second = ByteArrayReadString(position, true, value);
    return info;
}

bool ResHelper::IsStateProperty(quint8 id)
{
    // Relies on the four state ids being consecutive, with the state code lowest and the error
    // texts highest.
    return id >= kResPropStateCode && id <= kResPropErrorTexts;
}

TDinamicByteArray ResHelper::EncodeStateProperty(const TResState& state, quint8 id)
{
    switch (id) {
    case kResPropStateCode:
        return EncodeInt32(state.StateCode);
    case kResPropStateTexts:
        return EncodeTexts(state.StateTexts);
    case kResPropErrorCode:
        return EncodeInt32(state.ErrorCode);
    // Stands for kResPropErrorTexts. Any other id would land here too, so callers pass only the
    // four state ids.
    default:
        return EncodeTexts(state.ErrorTexts);
    }
}

void ResHelper::DecodeStateProperty(const TDinamicByteArray& value, quint8 id, TResState& state)
{
    switch (id) {
    case kResPropStateCode:
        state.StateCode = DecodeInt32(value);
        break;
    case kResPropStateTexts:
        state.StateTexts = DecodeTexts(value);
        break;
    case kResPropErrorCode:
        state.ErrorCode = DecodeInt32(value);
        break;
    default:
        state.ErrorTexts = DecodeTexts(value);
        break;
    }
}

bool ResNameMatches(const QString& pattern, const QString& name)
{
    const qsizetype star = pattern.indexOf(u'*');
    // Without a star the whole name has to match. With one, only the text before it counts and
    // anything after it is ignored: "COM1|*" matches "com1|5" but not "COM1".
    if (star < 0)
        return TStringHashTable<TCustomRes>::CompareKeys(pattern, name) == 0;
    return name.startsWith(QStringView(pattern).left(star), Qt::CaseInsensitive);
}

// TCustomResPropCollection

TCustomResPropCollection::~TCustomResPropCollection()
{
    Clear();
}

int TCustomResPropCollection::IndexOf(const QString& name) const
{
    const auto found = std::find_if(m_items.begin(), m_items.end(), [&](const TItem& item) {
        return TStringHashTable<TCustomRes>::CompareKeys(item.Name, name) == 0;
    });
    return found == m_items.end() ? -1 : int(found - m_items.begin());
}

int TCustomResPropCollection::AddObject(const QString& name, TCustomRes* resource)
{
    // The item starts out null so that SetObject sees a change and records this collection as an
    // owner. A null resource simply leaves it null.
    m_items.push_back({name, nullptr});
    SetObject(Count() - 1, resource);
    return Count() - 1;
}

void TCustomResPropCollection::SetObject(int index, TCustomRes* resource)
{
    TItem& item = m_items.at(index);
    // Without this return the object would be released, and in an owning collection deleted, while
    // the item still points at it.
    if (item.Object == resource)
        return;
    TCustomRes* replaced = std::exchange(item.Object, resource);
    if (resource)
        resource->m_owners.push_back(this);
    // Comes last because it may delete the object, whose destructor calls Forget on collections
    // still holding it. If the same object also sits at another index here, Forget shifts m_items
    // and the item reference is no longer valid.
    Release(replaced);
}

void TCustomResPropCollection::Delete(int index)
{
    TCustomRes* resource = m_items.at(index).Object;
    // The item goes before the release, so the object is already out of this slot if the release
    // deletes it.
    m_items.erase(m_items.begin() + index);
    Release(resource);
}

void TCustomResPropCollection::Clear()
{
    // The count is read afresh each time, since deleting an object held at several indexes removes
    // its other items through Forget.
    while (!m_items.empty())
        Delete(Count() - 1);
}

void TCustomResPropCollection::Release(TCustomRes* resource)
{
    if (!resource)
        return;
    auto& owners = resource->m_owners;
    // Removes one entry only: an object held twice by this collection is listed twice. The search
    // has to succeed, because erasing at end() is undefined, so whatever sets an item's Object
    // must also add to m_owners.
    owners.erase(std::find(owners.begin(), owners.end(), this));
    if (m_ownsObjects)
        delete resource;
}

void TCustomResPropCollection::Forget(const TCustomRes* resource)
{
    // Leaves the resource's m_owners alone, because the destructor that calls this is still
    // iterating over it. Whole items go, so later indexes move down.
    std::erase_if(m_items, [resource](const TItem& item) { return item.Object == resource; });
}

// TCustomRes

TCustomRes::~TCustomRes()
{
    // An owner listed twice is called twice; the second call finds nothing left to remove.
    for (TCustomResPropCollection* owner : m_owners)
        owner->Forget(this);
}

// TResRec

QString TResRec::ConnectionsPattern(const QString& channelName)
{
    return channelName + QStringLiteral("|*");
}

QList<TResChild> TResRec::ListChildren() const
{
    QList<TResChild> children;
    // The modem connections are the only children reported, in list order.
    for (int i = 0; i < Connections.Count(); ++i)
        children.append({Connections.Name(i), kResTypeModemConnection});
    return children;
}

void TResRec::WriteProperties(TResourcePropList& list, const QString& ownName, const QList<quint8>& ids) const
{
    for (quint8 id : requestedIds(kChannelIds, ids)) {
        TDinamicByteArray value;
        switch (id) {
        case kResPropKind:
            value = ResHelper::EncodeByte(ChannelKind);
            break;
        case kResPropFlag:
            value = ResHelper::EncodeByte(Flag);
            break;
        case kResPropTexts:
            value = ResHelper::EncodeTexts(Texts);
            break;
        case kResPropText:
            value = ResHelper::EncodeText(Text);
            break;
        case kResPropComEnabled:
            value = ResHelper::EncodeByte(Com.Enabled ? 1 : 0);
            break;
        case kResPropCom:
            value = ResHelper::EncodeCom(Com);
            break;
        case kResPropConnections:
            // A channel "COM1" with one connection "COM1|a" yields the clear change for "COM1|*",
            // then the connection's six properties, then the channel's own kResPropConnections
            // change appended after the switch.
            list.append(ResHelper::MakeChange(kResTypeModemConnection, ConnectionsPattern(ownName), kResFlagClear,
                                              0));
            for (int i = 0; i < Connections.Count(); ++i)
                Connections.Object(i)->WriteProperties(list, Connections.Name(i), {});
            // The value stays empty: ApplyProperty does not read it but looks the connections up
            // by pattern, which is why their own changes stand earlier in the list.
            break;
        default:
            // Only the four state ids get here, as requestedIds lets through nothing outside
            // kChannelIds.
            value = ResHelper::EncodeStateProperty(State, id);
            break;
        }
        list.append(ResHelper::MakeChange(ClassResourceType, ownName, 0, id, value));
    }
}

void TResRec::ApplyProperty(const TCustomResourcePropData& change, TResourcesService& service, qint32 client)
{
    // Changes of another resource type, and flagged ones such as the clear change, carry no
    // property of this record.
    if (change.ResourceType != ClassResourceType || change.Flag != 0)
        return;
    const TDinamicByteArray& value = change.Value;
    switch (change.PropertyId) {
    case kResPropKind:
        ChannelKind = ResHelper::DecodeByte(value);
        break;
    case kResPropFlag:
        Flag = ResHelper::DecodeByte(value);
        break;
    case kResPropTexts:
        Texts = ResHelper::DecodeTexts(value);
        break;
    case kResPropText:
        Text = ResHelper::DecodeText(value);
        break;
    case kResPropComEnabled:
        Com.Enabled = ResHelper::DecodeByte(value) != 0;
        break;
    case kResPropCom:
        ResHelper::DecodeCom(value, Com);
        break;
    case kResPropConnections: {
        // The list is rebuilt from the resources the service matches for this client, so they have
        // to be there before this change is applied.
        const auto connections =
            service.MatchResources(client, kResTypeModemConnection, ConnectionsPattern(change.ResourceName));
        Connections.Clear();
        for (const auto& [name, connection] : connections)
            Connections.AddObject(name, connection);
        break;
    }
    default:
        // Ids this class does not know are skipped without an error.
        if (ResHelper::IsStateProperty(change.PropertyId))
            ResHelper::DecodeStateProperty(value, change.PropertyId, State);
        break;
    }
}

// TResRecModemConnection

void TResRecModemConnection::WriteProperties(TResourcePropList& list, const QString& ownName,
                                             const QList<quint8>& ids) const
{
    for (quint8 id : requestedIds(kConnectionIds, ids)) {
        TDinamicByteArray value;
        // The ids mean something else here than in a channel: kind carries the direction and flag
        // carries the connection info, so a value must be decoded by the class that wrote it.
        if (id == kResPropKind) {
            value = ResHelper::EncodeByte(Incoming ? 1 : 0);
        } else if (id == kResPropFlag) {
            value = ResHelper::EncodeConnectionInfo(Info);
        } else {
            value = ResHelper::EncodeStateProperty(State, id);
        }
        list.append(ResHelper::MakeChange(ClassResourceType, ownName, 0, id, value));
    }
}

void TResRecModemConnection::ApplyProperty(const TCustomResourcePropData& change, TResourcesService&, qint32)
{
    if (change.ResourceType != ClassResourceType || change.Flag != 0)
        return;
    const TDinamicByteArray& value = change.Value;
    if (change.PropertyId == kResPropKind) {
        // Any non-zero byte counts as incoming, though WriteProperties writes only 0 or 1.
        Incoming = ResHelper::DecodeByte(value) != 0;
    } else if (change.PropertyId == kResPropFlag) {
        Info = ResHelper::DecodeConnectionInfo(value);
    } else if (ResHelper::IsStateProperty(change.PropertyId)) {
        ResHelper::DecodeStateProperty(value, change.PropertyId, State);
    }
}
