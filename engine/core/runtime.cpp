/*
 * Runs the game frame by frame. Step advances the clock, then calls services, Start, Update,
 * routines and LateUpdate in a fixed order, and ends with queued destroys and a pending scene
 * load. Behaviours, routines, services and queues sit in one State, and much of the code serves to
 * let those lists change while they are walked, by snapshots, nulled entries or weak Refs. A
 * routine is a coroutine whose awaitables write into its RoutineRecord what it waits for;
 * RunRoutines reads that and resumes it.
 */
#include "engine/core/runtime.h"

#include <algorithm>
#include <chrono>
#include <unordered_map>
#include <vector>

#include "engine/core/detail/guarded.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/routine_record.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/threads.h"
#include "engine/core/time.h"

namespace Engine {

using detail::Guarded;
namespace {

// Slack for WaitForSeconds: thirty steps of 1/60 s may add up to slightly less than 0.5, and
// without it such a wait could take a 31st frame.
constexpr double kTimeEpsilon = 1e-9;

struct LiveEntry {
    uint32_t id;
    Behaviour* behaviour;  // null once it left
};

struct Service {
    int token;
    FramePhase phase;
    std::function<void()> run;
};

struct State {
    bool playing = true;
    bool simulated = true;
    double step = 1.0 / 60.0;
    std::chrono::steady_clock::time_point realStart = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastFrame = realStart;
    double simulatedReal = 0;
    bool quitRequested = false;

    // Live, started behaviours in creation order (instance ids grow with creation).
    std::vector<LiveEntry> live;
    std::vector<Behaviour*> liveAdded;  // became live while the list was being walked
    bool walking = false;
    bool liveDirty = false;

    std::vector<Ref<Behaviour>> startQueue;
    std::vector<Ref<Object>> destroyQueue;
    std::vector<std::shared_ptr<RoutineRecord>> routines;
    // How many running routines each host has, so that deactivating or destroying a behaviour
    // without routines (nearly all of them) does not walk every routine.
    std::unordered_map<const Behaviour*, uint32_t> hosted;
    std::vector<Service> services;
    int nextServiceToken = 1;
    std::vector<std::function<void()>> resetHooks;
};

State& S() {
    static State state;
    return state;
}

void InsertLive(Behaviour* b) {
    auto& s = S();
    const uint32_t id = b->GetInstanceID();
    auto it = std::lower_bound(s.live.begin(), s.live.end(), id, [](const LiveEntry& e, uint32_t v) { return e.id < v; });
    if (it != s.live.end() && it->id == id) {
        it->behaviour = b;
        return;
    }
    s.live.insert(it, LiveEntry{id, b});
}

void RemoveLive(Behaviour* b) {
    auto& s = S();
    const uint32_t id = b->GetInstanceID();
    auto it = std::lower_bound(s.live.begin(), s.live.end(), id, [](const LiveEntry& e, uint32_t v) { return e.id < v; });
    if (it != s.live.end() && it->id == id) {
        // Nulled and not erased, so that a WalkLive in progress keeps its indices; CompactLive
        // drops the entry later.
        it->behaviour = nullptr;
        s.liveDirty = true;
    }
    std::erase(s.liveAdded, b);
}

void CompactLive() {
    auto& s = S();
    if (s.liveDirty) {
        std::erase_if(s.live, [](const LiveEntry& e) { return e.behaviour == nullptr; });
        s.liveDirty = false;
    }
    if (!s.liveAdded.empty()) {
        auto added = std::move(s.liveAdded);
        s.liveAdded.clear();
        for (Behaviour* b : added) InsertLive(b);
    }
}

void RunServices(FramePhase phase) {
    auto& s = S();
    // Services may add or remove services; walk a snapshot of tokens, kept between frames so that
    // a frame allocates nothing here.
    static std::vector<int> scratch;
    static int depth = 0;
    std::vector<int> nested;
    // The outermost call reuses the static buffer; a call made from inside a service gets its own
    // vector, so the outer walk's tokens are not overwritten.
    std::vector<int>& tokens = depth++ == 0 ? scratch : nested;
    tokens.clear();
    for (auto& svc : s.services)
        if (svc.phase == phase) tokens.push_back(svc.token);
    for (int token : tokens) {
        // Looked up again for each token because an earlier service may have removed it. One added
        // during the walk waits for the phase's next run.
        auto it = std::find_if(s.services.begin(), s.services.end(), [&](const Service& v) { return v.token == token; });
        if (it == s.services.end()) continue;
        // Copied because run() may add or remove services and so move or destroy the entry it came
        // from.
        auto run = it->run;
        try {
            run();
        } catch (const std::exception& e) {
            Debug::LogError(fmt::format("{} in engine service: {}", ErrorTypeName(e), e.what()));
        }
    }
    --depth;
}

}  // namespace

// A Start may bring more behaviours to life, so batches are taken until the queue is empty, and
// those start within this same call.
void Runtime::RunStarts() {
    auto& s = S();
    while (!s.startQueue.empty()) {
        auto batch = std::move(s.startQueue);
        s.startQueue.clear();
        for (auto& ref : batch) {
            Behaviour* b = ref.Get();
            if (!b) continue;
            b->m_startQueued = false;
            if (!b->IsActiveAndEnabled() || b->m_started) continue;
            // Set before the call, so a Start that throws is logged and not run again; the
            // behaviour still gets its updates.
            b->m_started = true;
            Guarded(*b, "Start", [&] { b->Start(); });
            if (ref && b->IsActiveAndEnabled() && !b->m_inUpdateLists) {
                b->m_inUpdateLists = true;
                if (s.walking)
                    s.liveAdded.push_back(b);
                else
                    InsertLive(b);
            }
        }
    }
}

namespace {

// The count is fixed up front, and behaviours that turn live during the walk collect in liveAdded
// until CompactLive. A started one re-enabled during the Update walk thus misses that Update but
// gets LateUpdate in the same frame.
template <typename F>
void WalkLive(const char* handler, F&& call) {
    auto& s = S();
    s.walking = true;
    const std::size_t count = s.live.size();
    for (std::size_t i = 0; i < count; ++i) {
        Behaviour* b = s.live[i].behaviour;
        if (!b) continue;
        Guarded(*b, handler, [&] { call(*b); });
    }
    s.walking = false;
    CompactLive();
}

// The record no longer runs on its host.
void LeaveHost(RoutineRecord& r) {
    // Keeps the host's count right when this runs twice for one record: a routine that stops
    // itself and then runs to its end passes through StopRecord and FinishRecord.
    if (!r.counted) return;
    r.counted = false;
    auto& hosted = S().hosted;
    if (auto it = hosted.find(r.host); it != hosted.end() && --it->second == 0) hosted.erase(it);
}

void FinishRecord(const std::shared_ptr<RoutineRecord>& r) {
    LeaveHost(*r);
    r->wait = RoutineWait::Finished;
    if (r->handle) {
        r->handle.destroy();
        r->handle = {};
    }
    // A routine waiting for this one goes on at once, in the same frame, and its await_resume
    // rethrows the error there; with no such routine the error is logged.
    auto awaiter = r->awaiter.lock();
    if (awaiter && !awaiter->stopped && awaiter->wait == RoutineWait::Routine && awaiter->awaiting == r) {
        detail::ResumeRecord(awaiter);
    } else if (r->error) {
        try {
            std::rethrow_exception(r->error);
        } catch (const std::exception& e) {
            Debug::LogError(fmt::format("{} in routine on \"{}\": {}", ErrorTypeName(e),
                                        r->host && r->host->GetSceneObject() ? r->host->GetSceneObject()->GetName() : "",
                                        e.what()));
        } catch (...) {
            Debug::LogError("unknown failure in routine");
        }
    }
}

void StopRecord(const std::shared_ptr<RoutineRecord>& r) {
    if (r->finished || r->stopped) return;
    r->stopped = true;
    LeaveHost(*r);
    r->awaiting.reset();
    // A routine waiting for this one (on another host) goes on in the next frame instead of
    // waiting for good.
    auto awaiter = r->awaiter.lock();
    if (awaiter && !awaiter->stopped && awaiter->wait == RoutineWait::Routine && awaiter->awaiting == r) {
        awaiter->awaiting.reset();
        awaiter->wait = RoutineWait::NextFrame;
        awaiter->resumeFrame = Time::FrameCount() + 1;
    }
    // A routine that stops itself is still on the call stack and must not be destroyed here;
    // ResumeRecord does it once resume() has returned.
    if (!r->executing && r->handle) {
        auto handle = r->handle;
        r->handle = {};
        handle.destroy();
    }
}

void RunRoutines(bool endOfFrame) {
    auto& s = S();
    const int64_t frame = Time::FrameCount();
    const double now = Time::GameTime();
    // Routines started during the pass are appended past count and left for a later pass;
    // StartRecord already ran them to their first wait. The second bound in the loop covers a list
    // that shrinks meanwhile.
    const std::size_t count = s.routines.size();
    for (std::size_t i = 0; i < count && i < s.routines.size(); ++i) {
        auto r = s.routines[i];
        if (r->finished || r->stopped || r->executing) continue;
        bool ready = false;
        switch (r->wait) {
            case RoutineWait::NextFrame: ready = !endOfFrame && frame >= r->resumeFrame; break;
            // A wait of 0.5 s begun in frame 10, with 1/60 s of game time per frame, ends in frame
            // 40. The frame test keeps a wait of 0 from ending in the frame it began.
            case RoutineWait::Seconds: ready = !endOfFrame && frame >= r->resumeFrame && now + kTimeEpsilon >= r->resumeTime; break;
            case RoutineWait::Until:
                if (!endOfFrame && frame >= r->resumeFrame) {
                    try {
                        ready = r->predicate();
                    } catch (const std::exception& e) {
                        Debug::LogError(fmt::format("{} in routine wait condition: {}", ErrorTypeName(e), e.what()));
                        StopRecord(r);
                    }
                }
                break;
            case RoutineWait::EndOfFrame: ready = endOfFrame && frame >= r->resumeFrame; break;
            default: break;
        }
        if (ready) detail::ResumeRecord(r);
    }
    std::erase_if(s.routines, [](const auto& r) { return r->finished || r->stopped; });
}

// Destroying an object may ask for more destroys, so this goes on until the queue stays empty. An
// object that already went with another reads null through its Ref and is skipped.
void RunDestroys() {
    auto& s = S();
    while (!s.destroyQueue.empty()) {
        auto batch = std::move(s.destroyQueue);
        s.destroyQueue.clear();
        for (auto& ref : batch)
            if (Object* o = ref.Get()) Object::DestroyImmediate(o);
    }
}

}  // namespace

namespace detail {

std::shared_ptr<RoutineRecord> SharedRecord(RoutineRecord* record) {
    for (auto& r : S().routines)
        if (r.get() == record) return r;
    return nullptr;
}

std::shared_ptr<RoutineRecord> StartRecord(Behaviour* host, Routine::Handle handle) {
    auto r = std::make_shared<RoutineRecord>();
    r->handle = handle;
    r->host = host;
    if (host) {
        ++S().hosted[host];
        r->counted = true;
    }
    // The promise's pointer and the list entry must both be in place before the first resume:
    // awaitables write through the one, and SharedRecord searches the other.
    handle.promise().record = r.get();
    S().routines.push_back(r);
    ResumeRecord(r);
    return r;
}

void ResumeRecord(const std::shared_ptr<RoutineRecord>& r) {
    if (r->finished || r->stopped || !r->handle) return;
    // Set before resume(), because the next co_await writes the new wait from inside it; setting
    // this afterwards would wipe that out.
    r->wait = RoutineWait::Running;
    r->awaiting.reset();
    r->executing = true;
    auto keep = r;
    r->handle.resume();
    r->executing = false;
    if (r->finished) {
        FinishRecord(r);
    } else if (r->stopped && r->handle) {
        auto handle = r->handle;
        r->handle = {};
        handle.destroy();
    }
}

}  // namespace detail

// --- awaitables -----------------------------------------------------------------------------

void Routine::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> handle) noexcept {
    // Only marks the end. The error is copied out because the promise goes with the coroutine
    // frame, which FinishRecord destroys after resume() has returned.
    if (RoutineRecord* r = handle.promise().record) {
        r->finished = true;
        r->error = handle.promise().error;
    }
}

bool Routine::Awaiter::await_ready() { return !inner; }

bool Routine::Awaiter::await_suspend(std::coroutine_handle<promise_type> outer) {
    RoutineRecord* outerRecord = outer.promise().record;
    auto outerShared = detail::SharedRecord(outerRecord);
    started = detail::StartRecord(outerRecord ? outerRecord->host : nullptr, std::exchange(inner, {}));
    // False lets the outer routine go straight on when the inner one ended within its first run,
    // so no frame is lost.
    if (started->finished || started->stopped || !outerShared) return false;
    // The link back is weak and the one forward shared, so the two records form no ownership cycle
    // and the outer one keeps alive what it waits for.
    started->awaiter = outerShared;
    outerShared->awaiting = started;
    outerShared->wait = RoutineWait::Routine;
    return true;
}

void Routine::Awaiter::await_resume() {
    if (started && started->error) std::rethrow_exception(started->error);
}

bool RoutineHandle::IsRunning() const {
    auto r = m_record.lock();
    return r && !r->finished && !r->stopped;
}

bool RoutineHandle::Awaiter::await_ready() const { return !target || target->finished || target->stopped; }

bool RoutineHandle::Awaiter::await_suspend(std::coroutine_handle<Routine::promise_type> outer) {
    auto outerShared = detail::SharedRecord(outer.promise().record);
    if (!outerShared) return false;
    target->awaiter = outerShared;
    outerShared->awaiting = target;
    outerShared->wait = RoutineWait::Routine;
    return true;
}

void RoutineHandle::Awaiter::await_resume() {
    if (target && target->error) std::rethrow_exception(target->error);
}

void NextFrame::await_suspend(std::coroutine_handle<Routine::promise_type> handle) const {
    RoutineRecord* r = handle.promise().record;
    r->wait = RoutineWait::NextFrame;
    r->resumeFrame = Time::FrameCount() + 1;
}

void WaitForSeconds::await_suspend(std::coroutine_handle<Routine::promise_type> handle) const {
    RoutineRecord* r = handle.promise().record;
    r->wait = RoutineWait::Seconds;
    r->resumeFrame = Time::FrameCount() + 1;
    r->resumeTime = Time::GameTime() + seconds;
}

void WaitUntil::await_suspend(std::coroutine_handle<Routine::promise_type> handle) const {
    RoutineRecord* r = handle.promise().record;
    r->wait = RoutineWait::Until;
    r->resumeFrame = Time::FrameCount() + 1;
    r->predicate = predicate;
}

void EndOfFrame::await_suspend(std::coroutine_handle<Routine::promise_type> handle) const {
    RoutineRecord* r = handle.promise().record;
    r->wait = RoutineWait::EndOfFrame;
    // This frame's number, so the end-of-frame pass of the current Step can already resume it; the
    // other timed waits use the next number.
    r->resumeFrame = Time::FrameCount();
}

// --- runtime --------------------------------------------------------------------------------

void Runtime::UseSimulatedClock(double step) {
    if (step <= 0) throw ArgumentOutOfRangeError("the simulated time step must be positive");
    S().simulated = true;
    S().step = step;
}

void Runtime::UseRealClock() {
    auto& s = S();
    s.simulated = false;
    s.lastFrame = std::chrono::steady_clock::now();
}

bool Runtime::UsesSimulatedClock() { return S().simulated; }

double Time::RealtimeSinceStartup() noexcept {
    auto& s = S();
    if (s.simulated) return s.simulatedReal;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - s.realStart).count();
}

void Runtime::Step() {
    auto& s = S();
    // 1. time and input
    double real;
    if (s.simulated) {
        real = s.step;
        s.simulatedReal += s.step;
    } else {
        auto now = std::chrono::steady_clock::now();
        real = std::chrono::duration<double>(now - s.lastFrame).count();
        s.lastFrame = now;
    }
    ++Time::s_frameCount;
    // Frames longer than kMaximumDeltaTime are cut, so game time falls behind the wall clock after
    // a stall. An uncut frame of 1/60 s at time scale 0.5 adds 1/60 to unscaled time and 1/120 to
    // game time.
    Time::s_unscaledDeltaTime = std::min(real, Time::kMaximumDeltaTime);
    Time::s_unscaledTime += Time::s_unscaledDeltaTime;
    Time::s_deltaTime = Time::s_unscaledDeltaTime * Time::s_timeScale;
    Time::s_gameTime += Time::s_deltaTime;
    RunServices(FramePhase::Input);
    // 2. background work due now (lockstep), then messages from other threads
    BackgroundWork::Settle();
    MainThread::Deliver();
    // 3.-4. start, update
    RunStarts();
    WalkLive("Update", [](Behaviour& b) { b.Update(); });
    // 5.-6. routines, then timers and tweens
    RunRoutines(false);
    RunServices(FramePhase::AfterRoutines);
    // 7.-8. late update, render
    WalkLive("LateUpdate", [](Behaviour& b) { b.LateUpdate(); });
    RunServices(FramePhase::AfterLateUpdate);
    RunServices(FramePhase::Render);
    // 9. end of frame
    RunRoutines(true);
    RunServices(FramePhase::EndOfFrame);
    // Comes after the frame's last handlers and routines, so an object asked to go stays usable
    // until here. The scene load follows, when no walk of this frame is running.
    RunDestroys();
    SceneManager::ProcessPendingLoad();
}

void Runtime::RunFrames(int count) {
    for (int i = 0; i < count; ++i) Step();
}

// The condition is asked before each frame, so 0 can mean that it held from the start. A result
// equal to frameLimit does not tell whether it held after the last frame.
int Runtime::RunUntil(const std::function<bool()>& done, int frameLimit) {
    int frames = 0;
    while (frames < frameLimit && !done()) {
        Step();
        ++frames;
    }
    return frames;
}

void Runtime::AddResetHook(std::function<void()> hook) { S().resetHooks.push_back(std::move(hook)); }

// Order matters: hooks run while scenes and routines still exist, routines stop before their hosts
// go, and queued destroys are carried out before the queues are cleared. Services, hooks, the
// clock choice and the playing flag are kept.
void Runtime::Reset() {
    auto& s = S();
    for (auto& hook : s.resetHooks) hook();
    for (auto& r : std::vector(s.routines)) StopRecord(r);
    s.routines.clear();
    s.hosted.clear();
    SceneManager::ResetAll();
    RunDestroys();
    s.startQueue.clear();
    s.destroyQueue.clear();
    s.live.clear();
    s.liveAdded.clear();
    s.quitRequested = false;
    s.simulatedReal = 0;
    Time::s_frameCount = 0;
    Time::s_gameTime = Time::s_unscaledTime = 0;
    Time::s_deltaTime = Time::s_unscaledDeltaTime = 0;
    Time::s_timeScale = 1;
    s.realStart = s.lastFrame = std::chrono::steady_clock::now();
}

bool Runtime::IsPlaying() { return S().playing; }
void Runtime::SetPlaying(bool playing) { S().playing = playing; }

int Runtime::AddService(FramePhase phase, std::function<void()> service) {
    auto& s = S();
    s.services.push_back(Service{s.nextServiceToken, phase, std::move(service)});
    return s.nextServiceToken++;
}

void Runtime::RemoveService(int token) {
    std::erase_if(S().services, [token](const Service& v) { return v.token == token; });
}

namespace {
template <typename F>
void Broadcast(const char* handler, F&& call) {
    // Collected as Refs first, because a handler may destroy objects or change the loaded scenes.
    // Those gone by their turn are skipped, but one merely disabled meanwhile is still called.
    std::vector<Ref<Behaviour>> targets;
    for (Scene* scene : SceneManager::LoadedScenes())
        for (SceneObject* root : scene->RootObjects())
            for (Behaviour* b : root->GetComponentsInChildren<Behaviour>(false))
                if (b->IsActiveAndEnabled()) targets.emplace_back(b);
    for (auto& ref : targets)
        if (Behaviour* b = ref.Get()) Guarded(*b, handler, [&] { call(*b); });
}
}  // namespace

void Runtime::SendApplicationPause(bool paused) {
    Broadcast("OnApplicationPause", [&](Behaviour& b) { b.OnApplicationPause(paused); });
}

void Runtime::SendApplicationFocus(bool focused) {
    Broadcast("OnApplicationFocus", [&](Behaviour& b) { b.OnApplicationFocus(focused); });
}

void Runtime::Quit() {
    if (S().quitRequested) return;
    // Set before the broadcast, so a Quit called from OnApplicationQuit returns at once. Step does
    // not look at this flag; the code that runs the frames has to ask QuitRequested.
    S().quitRequested = true;
    Broadcast("OnApplicationQuit", [](Behaviour& b) { b.OnApplicationQuit(); });
}

bool Runtime::QuitRequested() { return S().quitRequested; }

RoutineHandle Runtime::StartRoutine(Behaviour& host, Routine routine) {
    if (!routine.Valid()) throw ArgumentNullError("routine");
    auto r = detail::StartRecord(&host, routine.Release());
    return RoutineHandle(r);
}

void Runtime::StopRoutine(const RoutineHandle& handle) {
    if (auto r = handle.m_record.lock()) StopRecord(r);
}

void Runtime::StopRoutines(Behaviour& host) {
    if (!S().hosted.count(&host)) return;
    for (auto& r : std::vector(S().routines))
        if (r->host == &host) StopRecord(r);
}

void Runtime::ScheduleDestroy(Object* object) { S().destroyQueue.emplace_back(object); }

void Runtime::BehaviourBecameLive(Behaviour& b) {
    auto& s = S();
    // Before its Start a behaviour goes only into the start queue, and the flag keeps it from
    // being queued twice; RunStarts puts it into the update list afterwards.
    if (!b.m_started) {
        if (!b.m_startQueued) {
            b.m_startQueued = true;
            s.startQueue.emplace_back(&b);
        }
        return;
    }
    if (b.m_inUpdateLists) return;
    b.m_inUpdateLists = true;
    if (s.walking)
        s.liveAdded.push_back(&b);
    else
        InsertLive(&b);
}

void Runtime::BehaviourLeftLive(Behaviour& b) {
    if (!b.m_inUpdateLists) return;
    b.m_inUpdateLists = false;
    RemoveLive(&b);
    if (!S().walking) CompactLive();
}

void Runtime::ForgetBehaviour(Behaviour& b) {
    // Routine records and live entries hold plain pointers to the behaviour, so both are dealt
    // with here. The start queue holds Refs, which read null on their own once it is destroyed.
    StopRoutines(b);
    if (b.m_inUpdateLists) {
        b.m_inUpdateLists = false;
        RemoveLive(&b);
    }
}

}  // namespace Engine
