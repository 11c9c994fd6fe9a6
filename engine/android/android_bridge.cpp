#include "engine/android/android_bridge.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/android/sdk_emulator.h"
#include "engine/core/component.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/threads.h"
#include "engine/core/time.h"

namespace Engine::Android {
namespace {

// The activity's UI thread: one thread running its tasks in the order they were posted.
class UiThread {
public:
    UiThread() : m_thread([this] { Work(); }) {}
    void Post(std::function<void()> task) {
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
            ++m_pending;
        }
        m_wake.notify_one();
    }
    void WaitIdle() {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return m_pending == 0; });
    }

private:
    void Work() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return !m_tasks.empty(); });
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            try {
                task();
            } catch (const std::exception& e) {
                Debug::LogError(std::string("Android UI thread task failed: ") + ErrorTypeName(e) + ": " + e.what());
            }
            {
                std::lock_guard lock(m_mutex);
                if (--m_pending == 0) m_idle.notify_all();
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake, m_idle;
    std::deque<std::function<void()>> m_tasks;
    std::size_t m_pending = 0;
    std::thread m_thread;
};

// Never destroyed: a task still running at exit may post into the main thread's mailbox, which
// lives as long.
UiThread& Ui() {
    static UiThread* thread = new UiThread();
    return *thread;
}

struct Delayed {
    double due;
    uint64_t order;
    std::function<void()> deliver;
};

// Messages waiting for their delay; main thread only.
struct Mail {
    std::vector<Delayed> delayed;
    uint64_t nextOrder = 0;
    // A message sent before a Reset belongs to a run that is over.
    std::atomic<uint64_t> generation{0};
    std::mutex activityMutex;
    std::shared_ptr<Activity> activity;
};

Mail& M() {
    static Mail* mail = [] {
        auto* m = new Mail();
        Runtime::AddResetHook([m] {
            m->delayed.clear();
            ++m->generation;
        });
        // Step 1 hands the messages that are due to step 2 of the same frame, in the order due.
        Runtime::AddService(FramePhase::Input, [m] {
            if (m->delayed.empty()) return;
            const double now = Time::UnscaledTime() + 1e-9;
            std::vector<Delayed> due;
            std::erase_if(m->delayed, [&](Delayed& d) {
                if (d.due > now) return false;
                due.push_back(std::move(d));
                return true;
            });
            std::stable_sort(due.begin(), due.end(), [](const Delayed& a, const Delayed& b) {
                return a.due != b.due ? a.due < b.due : a.order < b.order;
            });
            for (auto& d : due) MainThread::Post(std::move(d.deliver));
        });
        return m;
    }();
    return *mail;
}

void Deliver(const std::string& objectName, const std::string& method, const std::string& message) {
    SceneObject* target = SceneObject::Find(objectName);
    if (!target) {
        Debug::LogError("SendMessage: object " + objectName + " not found!");
        return;
    }
    for (Component* component : target->GetComponents<Component>()) {
        auto* receiver = dynamic_cast<MessageReceiver*>(component);
        if (!receiver) continue;
        try {
            if (receiver->ReceiveMessage(method, message)) return;
        } catch (const std::exception& e) {
            Debug::LogError(std::string(ErrorTypeName(e)) + " in " + objectName + "." + method + ": " + e.what());
            return;
        }
    }
    Debug::LogError("SendMessage: object " + objectName + " has no receiver for method " + method + "!");
}

}  // namespace

void Activity::RunOnUiThread(std::function<void()> task) {
    if (!task) throw ArgumentNullError("task");
    // A hand-over like any background work: held until the next frame in lockstep, and that
    // frame waits for the task (its ticket) to end.
    BackgroundWork::Start([task = std::move(task)] {
        auto ticket = std::make_shared<BackgroundWork::Ticket>();
        Ui().Post([task, ticket] {
            // Logged before the ticket goes back, so a lockstep frame sees the line too.
            try {
                task();
            } catch (const std::exception& e) {
                Debug::LogError(std::string("Android UI thread task failed: ") + ErrorTypeName(e) + ": " + e.what());
            }
            ticket->Release();
        });
    });
}

std::shared_ptr<Activity> Player::CurrentActivity() {
    auto& m = M();
    std::lock_guard lock(m.activityMutex);
    if (!m.activity) m.activity = std::make_shared<SdkEmulator>();
    return m.activity;
}

void Player::SetCurrentActivity(std::shared_ptr<Activity> activity) {
    auto& m = M();
    std::lock_guard lock(m.activityMutex);
    m.activity = std::move(activity);
}

void SendMessage(const std::string& objectName, const std::string& method, const std::string& message, double delaySeconds) {
    auto& m = M();
    const uint64_t generation = m.generation.load();
    const double delay = std::isfinite(delaySeconds) && delaySeconds > 0 ? delaySeconds : 0;
    MainThread::Post([&m, generation, objectName, method, message, delay] {
        if (m.generation.load() != generation) return;
        if (delay <= 0) {
            Deliver(objectName, method, message);
            return;
        }
        m.delayed.push_back({Time::UnscaledTime() + delay, m.nextOrder++, [&m, generation, objectName, method, message] {
                                 if (m.generation.load() == generation) Deliver(objectName, method, message);
                             }});
    });
}

void WaitForUiThread() {
    if (MainThread::IsMainThread()) BackgroundWork::Settle();
    Ui().WaitIdle();
}

}  // namespace Engine::Android
