/*
 * Pins down how far a failure during delivery spreads. An exception from a listener, or a change
 * to the very list being walked, ends that router's walk and becomes an error line, while other
 * routers still deliver. A change to the list that forwards a message between routers is
 * different: a synchronous send throws to its caller.
 */
#include "tests/framework/events/events_fixture.h"

using namespace EventsTesting;

TEST_F(EventsTest, AFailingListenerStopsOnlyItsRoutersWalk) {
    Recorder& first = Listener("first");
    Recorder& thrower = Listener("thrower");
    Recorder& after = Listener("after");
    Recorder& remote = Listener("remote");
    thrower.action = [](const Message& m) {
        if (m->EventType() == 7) throw Engine::InvalidOperationError("boom");
    };
    map->RegisterListener(7, &remote, true);
    for (Recorder* r : {&first, &thrower, &after}) ui->RegisterListener(7, r, true);

    // Sent from map, so ui's global listeners run before map's own. The exception costs "after"
    // its turn, but "remote" is still reached.
    EXPECT_NO_THROW(map->SendStandardEvent(7, true));
    EXPECT_EQ(journal, (Journal{"first:7", "thrower:7", "remote:7"}));
    // An error line is made of the event id, the exception's type name and its message.
    EXPECT_EQ(errors, Journal{"7 InvalidOperationError boom"});

    // The next message goes through normally; non-engine failures are named too.
    journal.clear();
    errors.clear();
    thrower.action = [](const Message&) { throw std::runtime_error("plain"); };
    ui->RegisterListener(8, &thrower);
    ui->RegisterListener(8, &after);
    ui->SendStandardEvent(8, false);
    // The queued message is delivered here, so this covers a failure while draining, where the one
    // above covered a synchronous send.
    Engine::Runtime::Step();
    EXPECT_EQ(journal, (Journal{"thrower:8"}));
    EXPECT_EQ(errors, Journal{"8 Exception plain"});
}

TEST_F(EventsTest, ChangingTheListenerListDuringDeliveryEndsTheWalk) {
    Recorder& adder = Listener("adder");
    Recorder& next = Listener("next");
    Recorder& added = Listener("added");
    // Appends to the list for id 5 while that list is being walked, so "next" is not reached.
    adder.action = [&](const Message&) { ui->RegisterListener(5, &added); };
    ui->RegisterListener(5, &adder);
    ui->RegisterListener(5, &next);
    ui->SendStandardEvent(5, true);
    EXPECT_EQ(journal, Journal{"adder:5"});
    ASSERT_EQ(errors.size(), 1u);
    // A starts-with test: the id and the error type are fixed, the rest of the message is left
    // open.
    EXPECT_EQ(errors[0].rfind("5 InvalidOperationError ", 0), 0u) << errors[0];

    // Changes to another id's list, and nested sends, do not disturb the walk.
    journal.clear();
    errors.clear();
    adder.action = [&](const Message& m) {
        if (m->EventType() == 5) {
            ui->RegisterListener(6, &added);
            ui->SendStandardEvent(6, true);
        }
    };
    // The first half left "added" registered for id 5; without this removal it would be called
    // once more after "next".
    ui->UnRegisiterListener(5, &added);
    ui->SendStandardEvent(5, true);
    EXPECT_EQ(journal, (Journal{"adder:5", "added:6", "next:5"}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(EventsTest, ChangingTheForwardingListDuringASendFailsTheSend) {
    Engine::SceneObject* third = Engine::SceneObject::Create("Third");
    Router* other = EventSystemEx::GetEventRouter<int>(third);
    Recorder& withdraws = Listener("withdraws");
    Recorder& beyond = Listener("beyond");
    Recorder& own = Listener("own");
    // Withdraws a global registration while the send is still forwarding by that list. The send
    // stops after this listener, before "beyond" on the third router and "own" on the sender.
    withdraws.action = [&](const Message&) { map->UnRegisiterListener(4, &withdraws); };
    map->RegisterListener(4, &withdraws, true);
    other->RegisterListener(4, &beyond, true);
    ui->RegisterListener(4, &own);
    EXPECT_THROW(ui->SendStandardEvent(4, true), Engine::InvalidOperationError);
    EXPECT_EQ(journal, Journal{"withdraws:4"});  // the walk ended, the sender's own listeners skipped
}
