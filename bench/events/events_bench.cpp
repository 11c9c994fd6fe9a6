// A synchronous event sent on a router to 1, 10 and 100 listeners, against a loop calling the
// same listeners with the same message through a std::vector of pointers. The counting operator
// new of bench_support shows what sends and drains allocate per message.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/bench_support.h"
#include "bench/support/run_times.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "framework/core/singleton.h"
#include "framework/events/events.h"

namespace {

using namespace GameFramework::EventSystem;
using Message = EventMessagePtr<int>;
// Must stay outside 100 to 163, the ids given to the filler listener below, or that listener would
// receive the measured messages too.
constexpr int kEvent = 7;

// Reads the message through its virtual EventType and adds the result, 7 for each message here, so
// that a delivery leaves a visible effect.
struct Sink : IEventListener<int> {
    long sum = 0;
    void onRecvEvent(const Message& msg) override { sum += msg->EventType(); }
};

// One router with its listeners, plus the same listeners as plain pointers for the anchor.
// Building it resets the runtime and the singletons, so two Setup objects are not meant to be in
// use at once.
struct Setup {
    EventRouter<int>* router = nullptr;
    std::vector<Sink> sinks;
    std::vector<IEventListener<int>*> pointers;

    // The sinks get their final number here and the vector is not resized afterwards. The router
    // and the pointer list both keep element addresses, which a reallocation would leave dangling.
    explicit Setup(int listeners) : sinks(static_cast<std::size_t>(listeners)) {
        Engine::Runtime::Reset();
        GameFramework::ResetSingletonsForTests();
        Engine::Runtime::UseSimulatedClock(1.0 / 60.0);
        router = EventSystemEx::GetEventRouter<int>(Engine::SceneObject::Create("UIRoot"));
        // Other ids on the router, as in a game with many screens listening.
        static Sink other;
        // Registers 64 further ids, 100 to 163, with one shared listener. It is static, so its
        // address outlives each Setup.
        for (int id = 100; id < 164; ++id) router->RegisterListener(id, &other);
        for (Sink& s : sinks) {
            // Router and pointer list receive the same sinks in the same order, so both benchmarks
            // do the same work per message.
            router->RegisterListener(kEvent, &s);
            pointers.push_back(&s);
        }
    }
};

// The message is built on the first call and shared from then on, so a timed send does not include
// the cost of making it.
const Message& SyncMessage() {
    static const Message msg = std::make_shared<const StandardEventMessage<int>>(1, kEvent, true);
    return msg;
}

void BM_RouterSend(benchmark::State& state) {
    Setup setup(static_cast<int>(state.range(0)));
    const Message& msg = SyncMessage();
    for (auto _ : state) setup.router->SendEvent(msg);
    benchmark::DoNotOptimize(setup.sinks.front().sum);
}

void BM_VectorLoop(benchmark::State& state) {
    Setup setup(static_cast<int>(state.range(0)));
    const Message& msg = SyncMessage();
    std::vector<IEventListener<int>*>& listeners = setup.pointers;
    for (auto _ : state) {
        for (IEventListener<int>* l : listeners) l->onRecvEvent(msg);
        // Makes the compiler treat the sums as observed in each iteration, so it cannot merge the
        // work of several iterations.
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(setup.sinks.front().sum);
}

// For reference: building the message on every send (the payload-free standard form).
void BM_RouterSendStandardEvent(benchmark::State& state) {
    Setup setup(static_cast<int>(state.range(0)));
    for (auto _ : state) setup.router->SendStandardEvent(kEvent, true);
    benchmark::DoNotOptimize(setup.sinks.front().sum);
}

BENCHMARK(BM_RouterSend)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK(BM_VectorLoop)->Arg(1)->Arg(10)->Arg(100);
BENCHMARK(BM_RouterSendStandardEvent)->Arg(1)->Arg(10)->Arg(100);

// Allocations per message after warm-up, for `count` messages.
template <typename F>
double AllocationsPerMessage(int count, F&& send) {
    send();  // warm-up: queues and tables reach their size
    // The count is read after the warm-up send, so one-time growth is left out. With 1000 sends,
    // 1000 allocations in between give 1.000 and 20 give 0.020.
    long before = VelmoraBench::AllocationCount();
    for (int i = 0; i < count; ++i) send();
    return static_cast<double>(VelmoraBench::AllocationCount() - before) / count;
}

void ReportAllocations() {
    Setup setup(10);
    auto* router = setup.router;
    const Message& sync = SyncMessage();
    // Differs from the synchronous message only in its last argument. These messages wait for the
    // Update calls below, which is why those belong to the measured work.
    static const Message async = std::make_shared<const StandardEventMessage<int>>(1, kEvent, false);
    // A second router with a global listener, so sends are also forwarded.
    Sink remote;
    auto* map = EventSystemEx::GetEventRouter<int>(Engine::SceneObject::Create("MapRoot"));
    map->RegisterListener(kEvent, &remote, true);
    const int n = 1000;
    double syncSend = AllocationsPerMessage(n, [&] { router->SendEvent(sync); });
    // One call of this lambda sends 50 messages and then drains both routers, so the result is
    // divided by 50. Over 1000 calls that is 50,000 messages, and a single allocation per drain
    // would show as 0.020.
    double asyncSendDrain = AllocationsPerMessage(n, [&] {
        for (int i = 0; i < 50; ++i) router->SendEvent(async);
        router->Update();
        map->Update();
    }) / 50;
    double standardSync = AllocationsPerMessage(n, [&] { router->SendStandardEvent(kEvent, true); });
    // One message per call here, so there is no further division, and each message bears the whole
    // cost of its two drains.
    double standardAsync = AllocationsPerMessage(n, [&] {
        router->SendStandardEvent(kEvent, 5, false);
        router->Update();
        map->Update();
    });
    std::printf("allocations per message (10 local listeners + 1 forwarded router):\n"
                "  prepared message, synchronous send: %.3f\n"
                "  prepared message, asynchronous send + drains: %.3f\n"
                "  SendStandardEvent synchronous: %.3f (the message itself)\n"
                "  SendStandardEvent with payload, asynchronous + drains: %.3f (the message itself)\n",
                syncSend, asyncSendDrain, standardSync, standardAsync);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    VelmoraBench::RunTimes times;
    benchmark::RunSpecifiedBenchmarks(&times);
    for (int n : {1, 10, 100}) {
        // Rebuilds the name under which the library reports a run with an argument, such as
        // BM_RouterSend/10. The names must match the registered functions exactly.
        auto time = [&](const char* name) {
            char key[64];
            std::snprintf(key, sizeof key, "%s/%d", name, n);
            return times[key];
        };
        double ours = time("BM_RouterSend");
        double anchor = time("BM_VectorLoop");
        double standard = time("BM_RouterSendStandardEvent");
        if (anchor > 0)
            std::printf("synchronous event, %3d listeners: router %.1f ns vs vector loop %.1f ns: ratio %.2fx (goal <= 3x);"
                        " with the message built per send %.1f ns\n",
                        n, ours, anchor, ours / anchor, standard);
    }
    // Runs after the timed benchmarks because its Setup resets the runtime and the singletons.
    ReportAllocations();
    Engine::Runtime::Reset();
    GameFramework::ResetSingletonsForTests();
    return 0;
}
