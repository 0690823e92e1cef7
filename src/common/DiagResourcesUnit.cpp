/*
 * Keeps a table of resources for each service and passes every submitted change list on to
 * listeners later. SubmitChanges first applies each record to the tables, creating or removing
 * resources, then the manager queues the list; a zero-interval timer delivers it when the event
 * loop turns, filtered per listener. Removals and state bits skip that queue and reach listeners
 * during the call itself. Services borrow the manager's listener table and queue, so a service
 * lives only as long as the manager that made it.
 */
#include "DiagResourcesUnit.h"

#include "DLLUtils.h"

#include <exception>

namespace {

// The tools library's export, given the manager's interface.
using TUnregisterClient = void (*)(IResourceManager*);

// The state bits of Notify in the order they are told, with the pair each
// one sends.
struct TStateBit
{
    quint16 Bit;
    int A;
    int B;
};
// Table order, not bit value, sets the order of calls: flags 0x0420 give StateChanged(2, 0) for
// 0x0020, then StateChanged(0, 1) for 0x0400.
constexpr TStateBit kStateBits[] = {
    {0x0010, 0, 0}, {0x0200, 1, 0}, {0x0020, 2, 0}, {0x0400, 0, 1}, {0x1000, 1, 1}, {0x0800, 2, 1},
};

std::unique_ptr<TResourceManager>& programManager()
{
    static std::unique_ptr<TResourceManager> manager;
    return manager;
}

} // namespace

// TResourcesService

TResourcesService::TResourcesService(TResourceManager& manager, quint8 number)
    : m_manager(manager), m_number(number), m_classes(true, {}, THashItemDisposer()),
      m_resources(THashItemDisposer())
{
}

TResourcesService::~TResourcesService() = default;

void TResourcesService::RegisterClass(qint32 type, TResFactory create)
{
    delete m_classes.Get(type);
    m_classes.Put(type, new TResFactory(std::move(create)));
}

// With create false the result can be null, so lookups leave no empty tables behind; only
// ApplyChange asks for creation.
TResourcesService::TNameTable* TResourcesService::Names(qint32 client, qint32 type, bool create)
{
    TNameTable* names = m_resources.Get(client, nullptr, type);
    if (!names && create) {
        names = new TNameTable(THashItemDisposer());
        m_resources.Put(client, nullptr, type, names);
    }
    return names;
}

TCustomRes* TResourcesService::FindResource(qint32 client, qint32 type, const QString& name)
{
    TNameTable* names = Names(client, type, false);
    return names ? names->Get(name) : nullptr;
}

QList<std::pair<QString, TCustomRes*>> TResourcesService::MatchResources(qint32 client, qint32 type,
                                                                         const QString& pattern)
{
    QList<std::pair<QString, TCustomRes*>> found;
    if (TNameTable* names = Names(client, type, false)) {
        for (int i = 0; i < names->GetCount(); ++i) {
            if (ResNameMatches(pattern, names->KeyAt(i)))
                found.append({names->KeyAt(i), names->ValueAt(i)});
        }
    }
    return found;
}

// The whole list is queued, even records that failed or have an unregistered type. Since applying
// comes first, listeners that look up a resource on delivery see the tables already updated.
int TResourcesService::SubmitChanges(qint32 client, const TResourcePropList& changes)
{
    for (const TCustomResourcePropData& change : changes) {
        try {
            ApplyChange(client, change);
        } catch (const std::exception&) {
            // A record that cannot be taken is passed over; the rest still count.
        }
    }
    return m_manager.QueueChanges(m_number, client, changes);
}

void TResourcesService::ApplyChange(qint32 client, const TCustomResourcePropData& change)
{
    if (change.Flag == kResFlagClear) {
        RemoveResources(client, change.ResourceType, change.ResourceName);
        return;
    }
    TCustomRes* resource = FindResource(client, change.ResourceType, change.ResourceName);
    if (!resource) {
        TResFactory* create = m_classes.Get(change.ResourceType);
        if (!create)
            return;
        resource = (*create)();
        // The new resource enters the table before its first property is applied, so it stays
        // there with default values if ApplyProperty throws.
        Names(client, change.ResourceType, true)->Put(change.ResourceName, resource);
    }
    resource->ApplyProperty(change, *this, client);
}

void TResourcesService::RemoveResources(qint32 client, qint32 type, const QString& name)
{
    // An exact name wins over the pattern reading; only when no resource has that name is a "*"
    // expanded.
    if (TCustomRes* resource = FindResource(client, type, name)) {
        RemoveResource(client, type, name, resource);
        return;
    }
    if (!name.contains(u'*'))
        return;
    // The names are copied out because removal alters the table. Only the names are used
    // afterwards, as a saved pointer may belong to a resource already gone.
    const auto matching = MatchResources(client, type, name);
    for (auto it = matching.crbegin(); it != matching.crend(); ++it) {
        // Removing one may have removed another as its sub-resource.
        if (TCustomRes* resource = FindResource(client, type, it->first))
            RemoveResource(client, type, it->first, resource);
    }
}

// Works depth first: sub-resources go before their parent, and listeners are told while the
// resource is still in its table, so the pointer they receive is meant for the duration of the
// call.
void TResourcesService::RemoveResource(qint32 client, qint32 type, const QString& name, TCustomRes* resource)
{
    for (const TResChild& child : resource->ListChildren()) {
        if (TCustomRes* sub = FindResource(client, child.ResourceType, child.Name))
            RemoveResource(client, child.ResourceType, child.Name, sub);
    }
    for (IResourceListener* listener : m_manager.Listeners()) {
        try {
            if (listener->WantsResource(m_number, client, name, type))
                listener->ResourceRemoved(m_number, client, resource, name);
        } catch (const std::exception&) {
            // One listener's failure does not keep the resource.
        }
    }
    Names(client, type, false)->Remove(name);
}

// TResourceManager

TResourceManager::TResourceManager()
    : m_listeners(true), m_services(true, {}, THashItemDisposer())
{
    // Single shot with interval 0 means one delivery per start, run from the event loop and not
    // inside SubmitChanges.
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { DeliverChanges(); });
}

TResourceManager::~TResourceManager()
{
    m_timer.stop();
    m_pending.clear();
    // Runs in the destructor body, while all members still exist, because the library is handed
    // this object's pointer.
    Notify(kResNotifyUnregister);
}

TResourcesService& TResourceManager::GetService(quint8 number)
{
    TResourcesService* service = m_services.Get(number);
    if (!service) {
        service = new TResourcesService(*this, number);
        m_services.Put(number, service);
    }
    return *service;
}

int TResourceManager::AddListener(IResourceListener* listener)
{
    // Keys start at 1 and only count up, so a key kept after removal can't hit a later listener.
    m_listeners.Put(++m_lastListenerKey, listener);
    return m_lastListenerKey;
}

void TResourceManager::RemoveListener(int key)
{
    // A null entry is enough to remove a listener, because Listeners passes over nulls.
    m_listeners.Put(key, nullptr);
}

// Returns a copy, so a callback may add or remove listeners without disturbing the caller's loop.
std::vector<IResourceListener*> TResourceManager::Listeners()
{
    std::vector<IResourceListener*> listeners;
    for (int i = 0; i < m_listeners.GetCount(); ++i) {
        if (IResourceListener* listener = m_listeners.Get(m_listeners.KeyAt(i)))
            listeners.push_back(listener);
    }
    return listeners;
}

int TResourceManager::QueueChanges(quint8 service, qint32 client, const TResourcePropList& changes)
{
    m_pending.push_back({service, client, changes});
    // A running timer is left alone, so three submissions before the loop turns share one
    // delivery, in order of submission.
    if (!m_timer.isActive())
        m_timer.start();
    return m_timer.timerId();
}

void TResourceManager::DeliverChanges()
{
    // Emptying the queue first lets a listener submit changes from TakeChanges: they go into the
    // fresh queue and start the timer again for a later pass.
    const std::vector<TPendingChanges> pending = std::exchange(m_pending, {});
    const std::vector<IResourceListener*> listeners = Listeners();
    for (const TPendingChanges& entry : pending) {
        for (IResourceListener* listener : listeners) {
            try {
                TResourcePropList wanted;
                for (const TCustomResourcePropData& change : entry.Changes) {
                    if (listener->WantsResource(entry.Service, entry.Client, change.ResourceName,
                                                change.ResourceType))
                        wanted.append(change);
                }
                // A listener that wants none of the entry's records is not called for it.
                if (!wanted.isEmpty())
                    listener->TakeChanges(entry.Service, entry.Client, -1, wanted);
            } catch (const std::exception&) {
                // No exception may leave the event loop's timer.
            }
        }
    }
}

void TResourceManager::Notify(quint16 flags)
{
    // The unregister bit overrides the rest: 0x0050 unregisters and tells no listener about
    // 0x0010.
    if (flags & kResNotifyUnregister) {
        Unregister();
        return;
    }
    for (const TStateBit& state : kStateBits) {
        if (!(flags & state.Bit))
            continue;
        for (IResourceListener* listener : Listeners()) {
            try {
                listener->StateChanged(state.A, state.B);
            } catch (const std::exception&) {
                // The others are still told.
            }
        }
    }
}

void TResourceManager::Unregister()
{
    // The library is told once, however often it or the program end asks.
    if (std::exchange(m_unregistered, true))
        return;
    const auto unregisterClient =
        reinterpret_cast<TUnregisterClient>(GetDllProcAddress(QStringLiteral("Vestrel"), "UnregisterClient"));
    if (unregisterClient)
        unregisterClient(this);
}

TResourceManager& GetResourceManager()
{
    std::unique_ptr<TResourceManager>& manager = programManager();
    // The record classes are registered right here, before the first caller gets the manager,
    // because changes of an unregistered type create no resource.
    if (!manager) {
        manager = std::make_unique<TResourceManager>();
        TResourcesService& service = manager->GetService(1);
        service.RegisterClass<TResRec>();
        service.RegisterClass<TResRecModemConnection>();
    }
    return *manager;
}

// A later GetResourceManager call would build a new manager with no listeners or resources.
void FreeResourceManager()
{
    programManager().reset();
}
