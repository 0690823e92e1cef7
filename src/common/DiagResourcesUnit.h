#pragma once

#include "DiagResRecords.h"
#include "SortedUtilsUnit.h"

#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

// The client of the diagnostics service of the maker's tools library
// (Vestrel): resources published by service number, client number, resource
// type and name, and change notifications passed on to listeners. The
// library is optional; the client's only contact with it is unregistering at
// program end, and without it nothing visible happens.

// What the tools library calls on a service.
class IResourcesService
{
public:
    // Applies the changes, then queues them for the listeners; a nonzero
    // number (the id of the delivery timer).
    virtual int SubmitChanges(qint32 client, const TResourcePropList& changes) = 0;

protected:
    ~IResourcesService() = default;
};

// What the tools library calls on the manager; UnregisterClient receives it.
class IResourceManager
{
public:
    virtual void Notify(quint16 flags) = 0;
    virtual int Reserved() = 0;

protected:
    ~IResourceManager() = default;
};

// Notify bits.
constexpr quint16 kResNotifyUnregister = 0x0040;

class TCustomRes;

class IResourceListener
{
public:
    virtual ~IResourceListener() = default;

    virtual void StateChanged(int a, int b) = 0;
    virtual bool WantsResource(int service, qint32 client, const QString& name, qint32 type) = 0;
    virtual void TakeChanges(int service, qint32 client, int reserved, const TResourcePropList& changes) = 0;
    virtual void ResourceRemoved(int service, qint32 client, TCustomRes* resource, const QString& name) = 0;
};

class TResourceManager;

// One service number with its resource classes and resources.
class TResourcesService final : public IResourcesService
{
public:
    using TResFactory = std::function<TCustomRes*()>;

    TResourcesService(TResourceManager& manager, quint8 number);
    ~TResourcesService();
    TResourcesService(const TResourcesService&) = delete;
    TResourcesService& operator=(const TResourcesService&) = delete;

    quint8 Number() const { return m_number; }

    template <class TRes>
    void RegisterClass()
    {
        RegisterClass(TRes::ClassResourceType, [] { return new TRes; });
    }
    void RegisterClass(qint32 type, TResFactory create);

    int SubmitChanges(qint32 client, const TResourcePropList& changes) override;

    TCustomRes* FindResource(qint32 client, qint32 type, const QString& name);
    // The resources of the client and type whose names answer the pattern
    // (ResNameMatches), in name order.
    QList<std::pair<QString, TCustomRes*>> MatchResources(qint32 client, qint32 type, const QString& pattern);

private:
    using TNameTable = TStringHashTable<TCustomRes>;

    TNameTable* Names(qint32 client, qint32 type, bool create);
    void ApplyChange(qint32 client, const TCustomResourcePropData& change);
    void RemoveResources(qint32 client, qint32 type, const QString& name);
    void RemoveResource(qint32 client, qint32 type, const QString& name, TCustomRes* resource);

    TResourceManager& m_manager;
    quint8 m_number;
    TIntegerHashTable<TResFactory> m_classes;
    TItemHashTable<TNameTable> m_resources;
};

// The single manager of the program (GetResourceManager).
class TResourceManager final : public IResourceManager
{
public:
    TResourceManager();
    // Drops undelivered changes and unregisters from the tools library.
    ~TResourceManager();
    TResourceManager(const TResourceManager&) = delete;
    TResourceManager& operator=(const TResourceManager&) = delete;

    // The service of the number, made at the first request.
    TResourcesService& GetService(quint8 number);

    // The listener stays the caller's; the key removes it again.
    int AddListener(IResourceListener* listener);
    void RemoveListener(int key);

    // 0x0040 unregisters from the tools library; the state bits tell the
    // listeners (StateChanged).
    void Notify(quint16 flags) override;
    int Reserved() override { return 0; }

    // What the services use: the listeners, and changes waiting for the event
    // loop to turn.
    std::vector<IResourceListener*> Listeners();
    int QueueChanges(quint8 service, qint32 client, const TResourcePropList& changes);

private:
    struct TPendingChanges
    {
        quint8 Service = 0;
        qint32 Client = 0;
        TResourcePropList Changes;
    };

    void DeliverChanges();
    void Unregister();

    TIntegerHashTable<IResourceListener> m_listeners;
    int m_lastListenerKey = 0;
    TIntegerHashTable<TResourcesService> m_services;
    std::vector<TPendingChanges> m_pending;
    QTimer m_timer;
    bool m_unregistered = false;
};

// The program's manager, made at the first call with service 1 knowing the
// channel and modem connection records.
TResourceManager& GetResourceManager();
// At program end, before the library cache is freed: frees the manager, which
// unregisters from the tools library.
void FreeResourceManager();
