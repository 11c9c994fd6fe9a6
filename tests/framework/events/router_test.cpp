/*
 * Covers the ordinary contract of a router: who owns it, whom a message reaches and when. A
 * synchronous send delivers before it returns, while an asynchronous one waits in the queue of
 * each router concerned until that router's update drains it. Listeners hear their own router's
 * sends, and those registered as global hear sends from other routers too. Most tests therefore
 * register, send, step the runtime if the message was queued, and then read the journal.
 */
#include "tests/framework/events/events_fixture.h"

using namespace EventsTesting;

TEST_F(EventsTest, RoutersBelongToTheirObjects) {
    EXPECT_EQ(EventSystemEx::GetEventRouter<int>(uiRoot), ui);  // one per object and id type
    // SetUp and the line above both asked for this router, yet only one component was added to the
    // object.
    EXPECT_EQ(uiRoot->GetComponents<EventRouterCollections>().size(), 1u);
    EXPECT_EQ(ui->Id(), static_cast<int32_t>(uiRoot->GetInstanceID()));
    EXPECT_EQ(ui->Type(), typeid(int));
    EXPECT_TRUE(ui->IsEnabled());
    EXPECT_TRUE(EventManager<int>::Instance().IsRegistered(ui));
    // Another id type gets its own router on the same object.
    auto* named = EventSystemEx::GetEventRouter<std::string>(uiRoot);
    EXPECT_EQ(named->Type(), typeid(std::string));
    // The id comes from the scene object, so two routers on one object share it and only their
    // types tell them apart.
    EXPECT_EQ(named->Id(), ui->Id());
    EXPECT_THROW(EventSystemEx::GetEventRouter<int>(nullptr), Engine::ArgumentNullError);
}

TEST_F(EventsTest, SynchronousEventReachesOwnListenersDuringTheSend) {
    Recorder& local = Listener("local");
    ui->RegisterListener(5, &local);  // not global
    ui->SendStandardEvent(5, true);
    EXPECT_EQ(journal, Journal{"local:5"});
    ASSERT_TRUE(local.last);
    EXPECT_TRUE(local.last->IsSync());
    EXPECT_EQ(local.last->SenderId(), ui->Id());
    EXPECT_FALSE(local.last->eventContent().has_value());
    // Not on the other router: it has no global listener for the id.
    map->SendStandardEvent(5, true);
    EXPECT_EQ(journal, Journal{"local:5"});
}

TEST_F(EventsTest, PayloadTravelsWithTheMessage) {
    Recorder& r = Listener("r");
    ui->RegisterListener(1, &r);
    ui->SendStandardEvent(1, std::string("gold"), true);
    ASSERT_TRUE(r.last);
    EXPECT_EQ(r.last->getContent<std::string>(), "gold");
    // The stored type must match the one asked for; a string is not converted, the call throws.
    EXPECT_THROW(r.last->getContent<int>(), Engine::InvalidCastError);
    ui->SendStandardEvent(1, std::any(42), true);  // an untyped payload stays one value
    EXPECT_EQ(r.last->getContent<int>(), 42);
}

TEST_F(EventsTest, AsynchronousEventsWaitForTheNextUpdate) {
    Recorder& own = Listener("ui");
    Recorder& remote = Listener("map");
    ui->RegisterListener(7, &own);
    // The global flag is what makes ui's send reach map. The listener on ui needs none, as it sits
    // on the sending router.
    map->RegisterListener(7, &remote, true);
    int64_t deliveredIn = -1;
    remote.action = [&](const Message&) { deliveredIn = Engine::Time::FrameCount(); };

    ui->SendStandardEvent(7, 3, false);
    EXPECT_TRUE(journal.empty());
    // Nothing has been delivered yet: each router holds one entry and drains it in its own update.
    EXPECT_EQ(ui->PendingCount(), 1u);
    EXPECT_EQ(map->PendingCount(), 1u);  // queued in both routers, one shared message
    Engine::Runtime::Step();
    EXPECT_EQ(journal, (Journal{"ui:7", "map:7"}));
    EXPECT_EQ(deliveredIn, 1);
    EXPECT_EQ(own.last.get(), remote.last.get());
    // A drained message is gone, so a second step adds nothing to the two entries.
    Engine::Runtime::Step();
    EXPECT_EQ(journal.size(), 2u);
}

TEST_F(EventsTest, DrainInAFrameFollowsCreationOrder) {
    // Updates run in creation order: a sender created before the router's component is
    // drained in the same frame, one created after it in the next.
    struct Sender : Engine::Behaviour {
        Router* router = nullptr;
        bool sent = false;
        void Update() override {
            // Each sender sends once, so each entry in frames belongs to one sender.
            if (!sent) router->SendStandardEvent(9, false);
            sent = true;
        }
    };
    // The fixture has already created its routers, so the scene is emptied to control creation
    // order. The ui and map pointers must not be used after this.
    Engine::Runtime::Reset();
    GameFramework::ResetSingletonsForTests();
    Engine::SceneObject* host = Engine::SceneObject::Create("host");
    auto* early = host->AddComponent<Sender>();
    Router* router = EventSystemEx::GetEventRouter<int>(Engine::SceneObject::Create("root"));
    // The router can only be assigned now because it has to be created after the sender. It must
    // be set before the first step, as Update dereferences it.
    early->router = router;
    std::vector<int64_t> frames;
    Recorder& r = Listener("r");
    r.action = [&](const Message&) { frames.push_back(Engine::Time::FrameCount()); };
    router->RegisterListener(9, &r);
    Engine::Runtime::Step();
    EXPECT_EQ(frames, std::vector<int64_t>{1});

    host->AddComponent<Sender>()->router = router;
    Engine::Runtime::Step();  // the new sender starts and sends after the router drained
    EXPECT_EQ(frames, std::vector<int64_t>{1});
    Engine::Runtime::Step();
    // The early sender's message arrived in frame 1. The late one sent in frame 2, after that
    // frame's drain, and so arrived in frame 3.
    EXPECT_EQ(frames, (std::vector<int64_t>{1, 3}));
}

TEST_F(EventsTest, MessagesQueuedDuringADrainArriveInTheSameDrain) {
    Recorder& r = Listener("r");
    r.action = [&](const Message& m) {
        if (m->EventType() == 1) {
            // Both messages join the queue while message 1 is being drained. The drain goes on
            // until the queue is empty, so one step delivers all three in order.
            ui->SendStandardEvent(2, false);
            ui->SendStandardEvent(3, false);
        }
    };
    for (int id : {1, 2, 3}) ui->RegisterListener(id, &r);
    ui->SendStandardEvent(1, false);
    Engine::Runtime::Step();
    EXPECT_EQ(journal, (Journal{"r:1", "r:2", "r:3"}));
    EXPECT_EQ(ui->PendingCount(), 0u);
}

TEST_F(EventsTest, DuplicateRegistrationsAndRemoval) {
    Recorder& twice = Listener("twice");
    ui->RegisterListener(4, &twice);
    // Registrations are not merged: two of them mean two calls per message, and one removal takes
    // away just one.
    ui->RegisterListener(4, &twice);
    ui->SendStandardEvent(4, true);
    EXPECT_EQ(journal, (Journal{"twice:4", "twice:4"}));
    ui->UnRegisiterListener(4, &twice);
    journal.clear();
    ui->SendStandardEvent(4, true);
    EXPECT_EQ(journal, Journal{"twice:4"});

    Recorder& other = Listener("other");
    ui->UnRegisiterListener(4, &other);  // a list without it: nothing
    // An id that never had a listener has no list at all and throws, unlike id 4, whose list
    // exists but lacks this listener.
    EXPECT_THROW(ui->UnRegisiterListener(404, &other), Engine::KeyNotFoundError);
    EXPECT_THROW(ui->RegisterListener(4, nullptr), Engine::ArgumentNullError);
}

TEST_F(EventsTest, UnknownIdsAreDroppedSilently) {
    // Sending to an id without listeners is no error, whether synchronous or queued, although
    // removing a listener from such an id throws.
    ui->SendStandardEvent(12345, true);
    ui->SendStandardEvent(12345, false);
    Engine::Runtime::Step();
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(errors.empty());
}
