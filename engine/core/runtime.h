#pragma once
// The frame loop. One frame, in this order (docs/frame-order.md):
//   1. time; Input services (touch and mouse collection)
//   2. main-thread messages (worker and web completions posted with MainThread::Post)
//   3. pending Start handlers, in creation order (also those added by a Start)
//   4. Update of every live behaviour, in creation order
//   5. routines waiting for the next frame, seconds, a condition
//   6. AfterRoutines services (tweens, then timers)
//   7. LateUpdate of every live behaviour, in creation order; AfterLateUpdate services (late tweens)
//   8. Render services (cameras and image effects)
//   9. end of frame: routines waiting for it, EndOfFrame services, deferred destruction,
//      then a scene load requested during the frame
#include <cstdint>
#include <functional>

#include "engine/core/routine.h"

namespace Engine {

class Object;
class Behaviour;

enum class FramePhase { Input, AfterRoutines, AfterLateUpdate, Render, EndOfFrame };

class Runtime {
public:
    // Tests and reproducible runs: every frame advances time by exactly `step` seconds.
    static void UseSimulatedClock(double step);
    // The runner: frames measure the real clock.
    static void UseRealClock();
    static bool UsesSimulatedClock();

    static void Step();
    static void RunFrames(int count);
    // Runs frames until the predicate holds or the limit is reached; returns frames run.
    static int RunUntil(const std::function<bool()>& done, int frameLimit);

    // Destroys every scene and object, stops every routine and resets time (tests, shutdown).
    static void Reset();
    // Engine services that keep state of their own clear it on Reset.
    static void AddResetHook(std::function<void()> hook);

    // While playing, Destroy is deferred to the end of the frame; tools turn this off.
    static bool IsPlaying();
    static void SetPlaying(bool playing);

    // Engine services run at fixed points of the frame; returns a token for RemoveService.
    static int AddService(FramePhase phase, std::function<void()> service);
    static void RemoveService(int token);

    // Application notifications, delivered to every live behaviour.
    static void SendApplicationPause(bool paused);
    static void SendApplicationFocus(bool focused);
    // Delivers OnApplicationQuit and marks the run as ending (the runner stops after this frame).
    static void Quit();
    static bool QuitRequested();

    static RoutineHandle StartRoutine(Behaviour& host, Routine routine);
    static void StopRoutine(const RoutineHandle& handle);
    static void StopRoutines(Behaviour& host);

    // Engine internals (scene objects and behaviours).
    static void ScheduleDestroy(Object* object);
    static void BehaviourBecameLive(Behaviour& behaviour);
    static void BehaviourLeftLive(Behaviour& behaviour);
    static void ForgetBehaviour(Behaviour& behaviour);

private:
    static void RunStarts();
};

}  // namespace Engine
