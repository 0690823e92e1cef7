/*
 * Feeds batches of change records into resource services and checks the objects that result, their
 * connection lists and what listeners are told. The DiagResources tests each get a fresh manager,
 * with the channel and connection classes registered on service 1, while the
 * DiagResourcesProgramEnd tests go through GetResourceManager and FreeResourceManager and must
 * free that shared manager themselves. Removals reach a listener while SubmitChanges runs, but
 * wanted changes wait until the event loop turns, so a test that expects them has to turn the loop
 * first. Resources are told apart by client, type and name, and a connection's name starts with
 * its channel's name and a bar.
 */
#include "DiagResourcesUnit.h"

#include "TempInstallFolder.h"
#include "TestFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Records what it is told; wants the resources whose names begin with its
// prefix and can be made to fail.
class TRecordingListener final : public IResourceListener
{
public:
    // Without a prefix the listener wants every resource, because every string starts with an
    // empty one.
    explicit TRecordingListener(QString prefix = {}) : m_prefix(std::move(prefix)) {}

    // One line per call in order of arrival, so comparing the whole list checks order, arguments
    // and the absence of further calls together.
    QStringList Log;
    // One entry per TakeChanges call, not per change, so its size tells how many deliveries came.
    QList<TResourcePropList> Taken;
    bool Fail = false;

    // The call is logged before the throw, so a failing listener still shows each state it was
    // told.
    void StateChanged(int a, int b) override
    {
        Log.append(QStringLiteral("state %1 %2").arg(a).arg(b));
        if (Fail)
            throw std::runtime_error("listener failed");
    }
    bool WantsResource(int, qint32, const QString& name, qint32) override { return name.startsWith(m_prefix); }
    void TakeChanges(int service, qint32 client, int reserved, const TResourcePropList& changes) override
    {
        Log.append(QStringLiteral("take %1 %2 %3").arg(service).arg(client).arg(reserved));
        Taken.append(changes);
    }
    // The resource is asked for its type here, so it must still be alive during the call. "removed
    // 1 5 3 0" reads as service 1, client 5, name 3, type 0.
    void ResourceRemoved(int service, qint32 client, TCustomRes* resource, const QString& name) override
    {
        Log.append(QStringLiteral("removed %1 %2 %3 %4").arg(service).arg(client).arg(name).arg(resource->ResourceType()));
    }

private:
    QString m_prefix;
};

// Gives each test its own manager, so neither resources nor listeners carry over from one test to
// the next.
class DiagResources : public ::testing::Test
{
protected:
    DiagResources() : m_service(m_manager.GetService(1))
    {
        // A service makes objects only for types whose class it knows, so both must be registered
        // before the first batch is submitted.
        m_service.RegisterClass<TResRec>();
        m_service.RegisterClass<TResRecModemConnection>();
    }

    // Builds the record for a connection's kind property. A nonzero incoming is what later shows
    // as the object's Incoming flag.
    static TCustomResourcePropData Connection(const QString& name, int incoming = 0)
    {
        return ResHelper::MakeChange(kResTypeModemConnection, name, 0, kResPropKind, ResHelper::EncodeByte(incoming));
    }
    // With the default id and no value, this is the record that makes a channel hold its
    // connections; other ids set a single property.
    static TCustomResourcePropData Channel(const QString& name, quint8 id = kResPropConnections,
                                           TDinamicByteArray value = {})
    {
        return ResHelper::MakeChange(kResTypeChannel, name, 0, id, value);
    }
    // Builds a removal record: the clear flag, property 0 and no value. The name may be exact or
    // end in a star.
    static TCustomResourcePropData Marker(qint32 type, const QString& name)
    {
        return ResHelper::MakeChange(type, name, kResFlagClear, 0);
    }
    // The static_cast relies on the type asked for: the fixture registers TResRec for channels.
    // Gives null when the client has no such channel.
    TResRec* FindChannel(const QString& name, qint32 client = 5)
    {
        return static_cast<TResRec*>(m_service.FindResource(client, kResTypeChannel, name));
    }
    static QStringList Names(const TCustomResPropCollection& collection)
    {
        QStringList names;
        for (int i = 0; i < collection.Count(); ++i)
            names.append(collection.Name(i));
        return names;
    }
    // Turns the event loop until the condition holds, two seconds at most.
    static bool TurnEventLoopUntil(const std::function<bool()>& done)
    {
        // A monotonic clock bounds the wait, so a delivery that never comes fails the test instead
        // of hanging it.
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // Asks once more, so a condition met by the last round of events still counts.
        return done();
    }

    // Must stay declared before m_service, which the constructor binds to a service of this
    // manager; members are initialised in order of declaration.
    TResourceManager m_manager;
    TResourcesService& m_service;
};

} // namespace

TEST_F(DiagResources, ChannelsTakeOnlyTheirOwnConnections)
{
    // The names are chosen to catch loose matching: "11|a" also begins with 1 and "21|x" contains
    // "1|", yet neither belongs to channel 1. "1|b" is submitted before "1|a" to show that the
    // channel's list is sorted by name.
    m_service.SubmitChanges(5, {Connection("1|b"), Connection("11|a"), Connection("21|x"), Connection("1|a", 1),
                                Channel("1"), Channel("11"),
                                ResHelper::MakeChange(7, "1", 0, 0, Bytes({1})), Channel("1", kResPropKind, Bytes({2}))});
    TResRec* one = FindChannel("1");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->ChannelKind, 2);
    EXPECT_EQ(Names(one->Connections), (QStringList{"1|a", "1|b"}));
    // Index 0 is "1|a" after sorting, the only connection submitted as incoming.
    EXPECT_TRUE(static_cast<TResRecModemConnection*>(one->Connections.Object(0))->Incoming);
    EXPECT_EQ(Names(FindChannel("11")->Connections), QStringList{"11|a"});
    // Another client has resources of its own; a type without a class makes none.
    EXPECT_EQ(FindChannel("1", 6), nullptr);
    EXPECT_EQ(m_service.FindResource(5, 7, "1"), nullptr);
}

TEST_F(DiagResources, ARecordThatFailsIsPassedOverAndTheRestApply)
{
    // All three records are for the same channel. The two-byte state code in the middle is
    // refused, so StateCode stays 0, while the kind before it and the text after it are applied.
    m_service.SubmitChanges(5, {Channel("2", kResPropKind, Bytes({1})), Channel("2", kResPropStateCode, Bytes({9, 9})),
                                Channel("2", kResPropText, ResHelper::EncodeText("Готов"))});
    TResRec* channel = FindChannel("2");
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->ChannelKind, 1);
    EXPECT_EQ(channel->State.StateCode, 0);
    EXPECT_EQ(channel->Text, "Готов");
}

TEST_F(DiagResources, AStarMarkerRemovesOnlyThatChannelsConnections)
{
    // The prefix takes in the bar, so the listener wants the connections of channel 1 but neither
    // the channel itself nor anything of channel 11.
    TRecordingListener listener("1|");
    m_manager.AddListener(&listener);
    m_service.SubmitChanges(5, {Connection("1|a"), Connection("1|b"), Connection("11|a"), Connection("21|a"),
                                Channel("1"), Channel("11")});
    // The star stands for whatever follows "1|". The event loop is not turned in this test, so the
    // log holds removals and no deliveries.
    m_service.SubmitChanges(5, {Marker(kResTypeModemConnection, "1|*")});
    EXPECT_EQ(m_service.FindResource(5, kResTypeModemConnection, "1|a"), nullptr);
    EXPECT_EQ(m_service.FindResource(5, kResTypeModemConnection, "1|b"), nullptr);
    EXPECT_NE(m_service.FindResource(5, kResTypeModemConnection, "11|a"), nullptr);
    EXPECT_NE(m_service.FindResource(5, kResTypeModemConnection, "21|a"), nullptr);
    // Removed from the last name to the first; the channel holds none of them.
    EXPECT_EQ(listener.Log, (QStringList{"removed 1 5 1|b 1", "removed 1 5 1|a 1"}));
    EXPECT_EQ(FindChannel("1")->Connections.Count(), 0);
    EXPECT_EQ(Names(FindChannel("11")->Connections), QStringList{"11|a"});
}

TEST_F(DiagResources, RemovingAChannelRemovesItsConnectionsFirst)
{
    TRecordingListener listener;
    m_manager.AddListener(&listener);
    m_service.SubmitChanges(5, {Connection("3|a"), Connection("3|b"), Connection("33|a"), Channel("3")});
    // One marker for the channel is enough to take its connections too, here from the first name
    // to the last and before the channel itself. The marker for the unknown channel 404 leaves no
    // trace in the log.
    m_service.SubmitChanges(5, {Marker(kResTypeChannel, "3"), Marker(kResTypeChannel, "404")});
    EXPECT_EQ(listener.Log, (QStringList{"removed 1 5 3|a 1", "removed 1 5 3|b 1", "removed 1 5 3 0"}));
    EXPECT_EQ(FindChannel("3"), nullptr);
    EXPECT_NE(m_service.FindResource(5, kResTypeModemConnection, "33|a"), nullptr);
}

TEST_F(DiagResources, AChannelsPropertiesRebuildItElsewhere)
{
    // Sets a value in several property groups, so the round trip covers connections, state texts
    // and port settings. The enabled flag has a record of its own and must come out true although
    // the port record after it starts with false.
    m_service.SubmitChanges(5, {Connection("4|a", 1), Connection("4|b"), Channel("4"),
                                Channel("4", kResPropStateTexts, ResHelper::EncodeTexts({{1, "Ошибка"}})),
                                Channel("4", kResPropComEnabled, Bytes({1})),
                                Channel("4", kResPropCom, ResHelper::EncodeCom({false, "COM2", 19200, 7, 1, 2}))});
    // The written list must be enough to rebuild the channel and its connections under another
    // client, without reading from client 5 again.
    TResourcePropList written;
    FindChannel("4")->WriteProperties(written, "4", {});

    // A stale connection of the target goes with the clearing marker.
    m_service.SubmitChanges(8, {Connection("4|stale")});
    m_service.SubmitChanges(8, written);
    TResRec* copy = FindChannel("4", 8);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Names(copy->Connections), (QStringList{"4|a", "4|b"}));
    EXPECT_TRUE(copy->Com.Enabled);
    EXPECT_EQ(copy->Com.PortName, "COM2");
    EXPECT_EQ(copy->Com.Speed, 19200);
    // Writing the copy out again must give an equal list, which also covers the properties not
    // checked one by one above.
    TResourcePropList rewritten;
    copy->WriteProperties(rewritten, "4", {});
    EXPECT_EQ(rewritten, written);
}

TEST_F(DiagResources, ListenersGetWantedChangesOnlyAfterTheEventLoopTurns)
{
    TRecordingListener wantsOne("1");
    TRecordingListener wantsNone("none");
    m_manager.AddListener(&wantsOne);
    m_manager.AddListener(&wantsNone);
    // Of the two changes in this batch only channel 1 fits the first listener, so its delivery
    // must hold one change, not two.
    EXPECT_NE(m_service.SubmitChanges(5, {Channel("1", kResPropKind, Bytes({1})), Channel("2", kResPropKind, Bytes({1}))}), 0);
    EXPECT_NE(m_service.SubmitChanges(6, {Channel("1", kResPropKind, Bytes({3}))}), 0);
    // Nothing may be delivered from inside SubmitChanges.
    EXPECT_TRUE(wantsOne.Log.isEmpty());
    // An assertion, since the lines below index Taken[0] and Taken[1]. The two batches stay
    // separate deliveries, in the order of submission.
    ASSERT_TRUE(TurnEventLoopUntil([&] { return wantsOne.Taken.size() == 2; }));
    EXPECT_EQ(wantsOne.Log, (QStringList{"take 1 5 -1", "take 1 6 -1"}));
    EXPECT_EQ(wantsOne.Taken[0], TResourcePropList{Channel("1", kResPropKind, Bytes({1}))});
    EXPECT_EQ(wantsOne.Taken[1], TResourcePropList{Channel("1", kResPropKind, Bytes({3}))});
    // A listener that wants none of the changes is not called at all, not even with an empty list.
    EXPECT_TRUE(wantsNone.Log.isEmpty());
}

TEST_F(DiagResources, ChangesNotYetDeliveredGoWithTheManager)
{
    // Declared outside the block so that it outlives the manager, and a late delivery would show
    // in its log instead of touching a dead object.
    TRecordingListener listener;
    {
        TResourceManager manager;
        manager.AddListener(&listener);
        manager.GetService(2).RegisterClass<TResRec>();
        manager.GetService(2).SubmitChanges(1, {Channel("1", kResPropKind, Bytes({1}))});
    }
    // The manager is gone with a change still pending; this turn gives anything left in the event
    // queue its chance to run.
    QCoreApplication::processEvents();
    EXPECT_TRUE(listener.Log.isEmpty());
}

TEST_F(DiagResources, NotifyTellsTheStatesInItsBitOrder)
{
    // Added ahead of the other listener, so each throw happens before that one has its turn. Both
    // logs must still be complete: an exception stops neither the remaining listeners nor the
    // remaining states.
    TRecordingListener failing;
    failing.Fail = true;
    TRecordingListener listener;
    m_manager.AddListener(&failing);
    const int key = m_manager.AddListener(&listener);
    // Six bits are set and six calls follow, in a fixed order that is not simply from the lowest
    // bit up: 0x0820 below gives the third and the sixth of them.
    m_manager.Notify(0x1E30);
    const QStringList all{"state 0 0", "state 1 0", "state 2 0", "state 0 1", "state 1 1", "state 2 1"};
    EXPECT_EQ(listener.Log, all);
    EXPECT_EQ(failing.Log, all);

    listener.Log.clear();
    m_manager.Notify(0x0820);
    EXPECT_EQ(listener.Log, (QStringList{"state 2 0", "state 2 1"}));

    listener.Log.clear();
    // The unregister bit comes with a state bit, and the state must not be told. The second Notify
    // has the state bit alone, and then silence is due to the listener having been removed.
    m_manager.Notify(kResNotifyUnregister | 0x0010);
    m_manager.RemoveListener(key);
    m_manager.Notify(0x0010);
    EXPECT_TRUE(listener.Log.isEmpty());
    EXPECT_EQ(m_manager.Reserved(), 0);
}

namespace {

using TUnregistered = int (*)(void**);

} // namespace

// The temporary install folder holds no such library, so making and freeing the manager must work
// without it.
TEST(DiagResourcesProgramEnd, WithoutTheToolsLibraryTheManagerGoesQuietly)
{
    TTempInstallFolder install;
    GetResourceManager();
    FreeResourceManager();
    EXPECT_EQ(LoadDllOnce("Vestrel"), nullptr);
}

TEST(DiagResourcesProgramEnd, TheToolsLibraryHearsOfTheManagerOnce)
{
    TTempInstallFolder install;
    ASSERT_TRUE(install.Install(OVX_VESTREL_STUB, "Vestrel"));
    TResourceManager& manager = GetResourceManager();
    // Taken as the interface pointer, since the address of a base part may differ from that of the
    // whole object. After the manager is freed it is only compared, never followed.
    IResourceManager* expected = &manager;
    // The library's own request to unregister, then the program end.
    manager.Notify(kResNotifyUnregister);
    // Would be the second time the library is told. The library has to stay loaded past this
    // point, because its own counter is read next.
    FreeResourceManager();
    // The cast checks nothing, so TUnregistered must match the exported function exactly. It
    // returns how often the library was told and hands back the pointer it received.
    const auto unregistered = reinterpret_cast<TUnregistered>(GetDllProcAddress("Vestrel", "ovx_unregistered"));
    ASSERT_NE(unregistered, nullptr);
    void* received = nullptr;
    EXPECT_EQ(unregistered(&received), 1);
    EXPECT_EQ(received, expected);
    // Last, because the function pointer above is dead once the library is unloaded.
    FreeAllDlls();
}

TEST(DiagResourcesProgramEnd, ServiceOneKnowsTheChannelRecords)
{
    // No class is registered here: the shared manager has to bring service 1 ready for both record
    // types. The dynamic_casts below check the real classes, which a static_cast could not.
    TResourcesService& service = GetResourceManager().GetService(1);
    service.SubmitChanges(1, {ResHelper::MakeChange(kResTypeModemConnection, "1|a", 0, 0, Bytes({1})),
                              ResHelper::MakeChange(kResTypeChannel, "1", 0, kResPropConnections)});
    auto* channel = dynamic_cast<TResRec*>(service.FindResource(1, kResTypeChannel, "1"));
    ASSERT_NE(channel, nullptr);
    EXPECT_NE(dynamic_cast<TResRecModemConnection*>(channel->Connections.Object(0)), nullptr);
    FreeResourceManager();
}
