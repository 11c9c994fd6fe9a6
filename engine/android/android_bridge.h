#pragma once
// The Android bridge: the current activity, calling its methods by name on its UI thread, and
// messages from the Android side back to a named scene object.
//
//   auto activity = Engine::Android::Player::CurrentActivity();
//   activity->RunOnUiThread([activity] { activity->Call("login", {}); });
//   // the Android side answers with Engine::Android::SendMessage("KorvanSDK", "OnMessage", text)
//
// The UI thread is a thread of its own. Work handed to it goes through BackgroundWork::Start, so in
// lockstep runs (--fixed-step) a call made during frame N runs to its end at the start of frame
// N+1, and its answers are delivered in that same frame. Messages are delivered on the main thread
// in step 2 of the frame, after the other main-thread messages (docs/frame-order.md).
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Engine::Android {

// An Android object whose methods are called by name with text arguments.
class Activity : public std::enable_shared_from_this<Activity> {
public:
    virtual ~Activity() = default;
    // Invokes the method on the calling thread. An unknown method throws NotSupportedError.
    virtual void Call(const std::string& method, const std::vector<std::string>& args) = 0;
    // Any thread: runs the task on the activity's UI thread, after the tasks posted before it.
    // A task that throws is logged.
    void RunOnUiThread(std::function<void()> task);
};

class Player {
public:
    // The activity the application runs in: the one set last, else a desktop emulator of the
    // publisher's side with its default answers (engine/android/sdk_emulator.h).
    static std::shared_ptr<Activity> CurrentActivity();
    static void SetCurrentActivity(std::shared_ptr<Activity> activity);
};

// A component that receives bridge messages by method name.
class MessageReceiver {
public:
    virtual ~MessageReceiver() = default;
    // Returns false when it has no method of that name.
    virtual bool ReceiveMessage(const std::string& method, const std::string& message) = 0;
};

// Any thread: delivers `message` to the method `method` of the components of the active scene
// object named `objectName`, on the main thread in step 2 of the next frame delivery (at once in
// lockstep's step 2 when sent from the UI thread). With a delay, the message waits that many
// seconds of unscaled time, counted from the frame it would have been delivered in. An unknown
// object or method is logged as an error and the message is dropped.
void SendMessage(const std::string& objectName, const std::string& method, const std::string& message, double delaySeconds = 0);

// Main thread (tests, shutdown): waits until the UI thread has run every task posted so far.
void WaitForUiThread();

}  // namespace Engine::Android
