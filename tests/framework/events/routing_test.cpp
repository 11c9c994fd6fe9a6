/*
 * Exercises delivery of integer event ids between per-object routers and the EventManager<int>
 * that tracks which routers want which id. Fixture listeners write "name:id" to a shared journal,
 * so comparing it checks both who was called and in what order. Registering with a third argument
 * of true makes a router interested in an id, and the other routers then forward that id to it.
 * Passing true to SendStandardEvent delivers before the call returns, while false queues the
 * message. The later tests disable, deactivate and destroy routers to check that interest follows
 * their state.
 */
#include "tests/framework/events/events_fixture.h"

using namespace EventsTesting;

TEST_F(EventsTest, SynchronousEventReachesOtherRoutersFirst) {
    Recorder& own = Listener("ui");
    Recorder& remote = Listener("map");
    ui->RegisterListener(7, &own);
    map->RegisterListener(7, &remote, true);
    EXPECT_TRUE(ui->IsSendingToRemote(7));
    // True on map as well, although map is the only interested router. The flag says that some
    // router wants the id, not that a different one does.
    EXPECT_TRUE(map->IsSendingToRemote(7));
    ui->SendStandardEvent(7, true);
    EXPECT_EQ(journal, (Journal{"map:7", "ui:7"}));
    // The other way round ui is not interested (no global listener there), and map never
    // gets its own message back through the manager.
    journal.clear();
    map->SendStandardEvent(7, true);
    EXPECT_EQ(journal, Journal{"map:7"});
}

TEST_F(EventsTest, AnInterestedRouterDeliversToAllItsListenersOfTheId) {
    Recorder& global = Listener("global");
    Recorder& plain = Listener("plain");
    map->RegisterListener(3, &global, true);
    // Registered without the global flag, yet still called for a remote event: one global listener
    // brings the id to the router, which then runs its whole list for that id in registration
    // order.
    map->RegisterListener(3, &plain);
    ui->SendStandardEvent(3, true);
    EXPECT_EQ(journal, (Journal{"global:3", "plain:3"}));
}

TEST_F(EventsTest, RemoveListenerAllEventWithdrawsInterest) {
    Recorder& l = Listener("l");
    Recorder& stay = Listener("stay");
    map->RegisterListener(1, &l, true);
    map->RegisterListener(2, &l, true);
    map->RegisterListener(2, &stay, true);
    // A listener without the global flag, so the removal below has to cover both kinds of
    // registration.
    map->RegisterListener(3, &l);
    map->RemoveListenerAllEvent(&l);
    EXPECT_EQ(map->ListenerCount(1) + map->ListenerCount(3), 0u);
    EXPECT_FALSE(ui->IsSendingToRemote(1));  // last global listener of 1 gone
    EXPECT_TRUE(ui->IsSendingToRemote(2));   // 2 still has one
    // Ids 1 and 3 reach nobody: 1 has lost its only global listener and 3 never had one. Only the
    // listener left on 2 writes to the journal.
    for (int id : {1, 2, 3}) ui->SendStandardEvent(id, true);
    EXPECT_EQ(journal, Journal{"stay:2"});
    EXPECT_EQ(EventManager<int>::Instance().InterestedRouterCount(1), 0u);
}

TEST_F(EventsTest, InterestFollowsTheFirstAndLastGlobalListener) {
    Recorder& a = Listener("a");
    Recorder& b = Listener("b");
    map->RegisterListener(8, &a, true);
    map->RegisterListener(8, &b, true);
    EXPECT_EQ(EventManager<int>::Instance().InterestedRouterCount(8), 1u);  // per router, not per listener
    map->UnRegisiterListener(8, &a);
    EXPECT_TRUE(ui->IsSendingToRemote(8));
    map->UnRegisiterListener(8, &b);
    EXPECT_FALSE(ui->IsSendingToRemote(8));
    EXPECT_FALSE(map->IsSendingToRemote(8));

    // A router created later learns the ids that are forwarded today.
    map->RegisterListener(8, &a, true);
    Router* third = EventSystemEx::GetEventRouter<int>(Engine::SceneObject::Create("Third"));
    EXPECT_TRUE(third->IsSendingToRemote(8));
    // No router announced 999, and withdrawing interest in an unknown id throws instead of being
    // ignored.
    EXPECT_THROW(EventManager<int>::Instance().RemoveEventRouterInterest(map, 999), Engine::KeyNotFoundError);
}

TEST_F(EventsTest, DisableDropsQueuedMessagesAndEnableReannouncesInterest) {
    Recorder& remote = Listener("map");
    Recorder& own = Listener("mapOwn");
    map->RegisterListener(6, &remote, true);
    map->RegisterListener(11, &own);
    ui->SendStandardEvent(6, false);
    map->SendStandardEvent(11, false);
    // One message came from ui through the interest in 6 and one from map itself, so both kinds
    // wait in the same queue.
    EXPECT_EQ(map->PendingCount(), 2u);

    auto* collections = mapRoot->GetComponent<EventRouterCollections>();
    collections->SetEnabled(false);
    EXPECT_FALSE(map->IsEnabled());
    EXPECT_EQ(map->PendingCount(), 0u);
    EXPECT_FALSE(ui->IsSendingToRemote(6));
    EXPECT_FALSE(EventManager<int>::Instance().IsRegistered(map));
    // Disabled: synchronous sends on it still deliver; asynchronous ones wait undrained.
    map->SendStandardEvent(11, true);
    EXPECT_EQ(journal, Journal{"mapOwn:11"});
    map->SendStandardEvent(11, false);
    // A step would normally drain the queue; the unchanged journal shows that a disabled router is
    // left out.
    Engine::Runtime::Step();
    EXPECT_EQ(journal, Journal{"mapOwn:11"});

    // Global registrations while disabled take effect at the next enable.
    Recorder& later = Listener("later");
    map->RegisterListener(12, &later, true);
    EXPECT_FALSE(ui->IsSendingToRemote(12));

    collections->SetEnabled(true);
    EXPECT_EQ(map->PendingCount(), 0u);  // the waiting message was dropped
    // Nobody registered for 6 again. The listener list survives disabling, and enabling announces
    // interest from it.
    EXPECT_TRUE(ui->IsSendingToRemote(6));
    EXPECT_TRUE(ui->IsSendingToRemote(12));
    journal.clear();
    ui->SendStandardEvent(6, true);
    ui->SendStandardEvent(12, true);
    EXPECT_EQ(journal, (Journal{"map:6", "later:12"}));
}

TEST_F(EventsTest, DeactivatedAndDestroyedObjectsTakeTheirRoutersOut) {
    Recorder& remote = Listener("map");
    map->RegisterListener(6, &remote, true);
    // Deactivating the object has the same effect on interest as disabling its router collection.
    mapRoot->SetActive(false);
    EXPECT_FALSE(ui->IsSendingToRemote(6));
    mapRoot->SetActive(true);
    EXPECT_TRUE(ui->IsSendingToRemote(6));
    EXPECT_EQ(EventManager<int>::Instance().InterestedRouterCount(6), 1u);  // announced once

    // A router asked for on an inactive object is enabled once, when the object activates.
    Engine::SceneObject* sleeping = Engine::SceneObject::Create("sleeping");
    sleeping->SetActive(false);
    Router* late = EventSystemEx::GetEventRouter<int>(sleeping);
    EXPECT_FALSE(late->IsEnabled());
    late->RegisterListener(6, &remote, true);
    sleeping->SetActive(true);
    EXPECT_TRUE(late->IsEnabled());
    // One for map and one for late, whose registration was made while its object was inactive and
    // counts only after activation.
    EXPECT_EQ(EventManager<int>::Instance().InterestedRouterCount(6), 2u);

    // Destroying the objects must withdraw both routers' interest. From here the test uses only ui
    // and the manager, not map or late.
    Engine::Object::DestroyImmediate(mapRoot);
    Engine::Object::DestroyImmediate(sleeping);
    EXPECT_FALSE(ui->IsSendingToRemote(6));
    EXPECT_EQ(EventManager<int>::Instance().InterestedRouterCount(6), 0u);
    ui->SendStandardEvent(6, true);  // nothing dangling to call
    EXPECT_TRUE(journal.empty());
}
