/*
 * Publishes the gesture classes, their state enum, the unit conversion and the input system to Lua
 * under the AnyInput prefix. A script creates a recogniser through its factory, sets its
 * thresholds, adds a state listener and hands the gesture to AnyInputSystem. State changes then
 * come back through the wrapped listener, which reads focus, velocity or scale from the gesture
 * object.
 */
#include "framework/input/gestures_lua.h"

#include <memory>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/lua/lua.h"
#include "engine/lua/lua_engine.h"
#include "framework/input/any_input_system.h"
#include "framework/input/gesture_device.h"
#include "framework/input/gesture_kinds.h"

namespace AnyInput {

// The static initialiser runs the bindings on the first call, and later calls skip them. If a
// binding throws, the static stays uninitialised and the next call starts again from the top.
void RegisterLuaClasses() {
    static const bool done = [] {
        using namespace Engine::Lua;
        using Engine::LuaFunction;
        // Runs ahead of the bindings below, which refer to engine types such as Behaviour that
        // they do not bind themselves.
        BindEngineCore();
        Enum<GestureState>("AnyInput.GestureState")
            .Value("Possible", GestureState::Possible)
            .Value("Began", GestureState::Began)
            .Value("Executing", GestureState::Executing)
            .Value("Ended", GestureState::Ended)
            .Value("EndPending", GestureState::EndPending)
            .Value("Failed", GestureState::Failed);
        // The multiplier is written through its setter, which keeps the stored reciprocal in step
        // and holds the value at 0.00001 or more. At the default of 200, UnitsToPixels(0.2) gives
        // 40.
        Class<GestureDevice>("AnyInput.GestureDevice")
            .StaticProperty("pixelsPerInch", [] { return GestureDevice::pixelsPerInch; })
            .StaticProperty("UnitMultiplier", [] { return GestureDevice::UnitMultiplier(); },
                            [](float v) { GestureDevice::SetUnitMultiplier(v); })
            .Static("UnitsToPixels", [](float u) { return GestureDevice::UnitsToPixels(u); }, Names{"units"})
            .Static("PixelsToUnits", [](float p) { return GestureDevice::PixelsToUnits(p); }, Names{"pixels"});
        // Has no factory, so scripts create the derived kinds. The quoted names are what scripts
        // use: FocusDinstance and FocusDetalUnits must keep their spelling here even if the C++
        // members are renamed. State, focus and velocity are bound without a setter because the
        // recogniser computes them.
        Class<Gesture>("AnyInput.Gesture")
            // A failing script listener is logged; the other listeners still run.
            .Method("AddStateUpdated",
                    [](Gesture& g, LuaFunction fn) {
                        // Returns the token that RemoveStateUpdated takes, so a script must keep
                        // it to unsubscribe. The listener receives only the state; a script that
                        // needs the focus or scale has to hold the gesture itself.
                        return g.AddStateUpdated([fn](GestureState state) {
                            try {
                                fn.Invoke(state);
                            } catch (const std::exception& e) {
                                Engine::Debug::LogError(std::string("Gesture.StateUpdated: ") + e.what());
                            }
                        });
                    },
                    Names{"listener"})
            .Method("RemoveStateUpdated", &Gesture::RemoveStateUpdated, Names{"token"})
            .Method("Reset", &Gesture::Reset)
            .Method("CompareTo", [](const Gesture& g, const Gesture& other) { return g.CompareTo(other); }, Names{"other"})
            .Method("Dispose", &Gesture::Dispose)
            .Property("Enabled", &Gesture::Enabled, &Gesture::SetEnabled)
            .Field("Priority", &Gesture::Priority)
            .Property("State", &Gesture::State)
            .Property("Focus", &Gesture::Focus)
            .Property("FocusDelta", &Gesture::FocusDelta)
            .Property("FocusDistance", &Gesture::FocusDistance)
            .Property("FocusDinstance", &Gesture::FocusDinstance)
            .Property("FocusDetalUnits", &Gesture::FocusDetalUnits)
            .Property("FocusDirection", &Gesture::FocusDirection)
            .Property("VelocityX", &Gesture::VelocityX)
            .Property("VelocityY", &Gesture::VelocityY)
            .Property("Speed", &Gesture::Speed)
            .Property("MinOfTouchesToTrack", &Gesture::MinOfTouchesToTrack, &Gesture::SetMinOfTouchesToTrack)
            .Property("MaxOfTouchesToTrack", &Gesture::MaxOfTouchesToTrack, &Gesture::SetMaxOfTouchesToTrack);
        // The factory must use make_shared: TouchesEnded calls weak_from_this, which yields an
        // empty pointer for an object no shared_ptr owns, and the timeout between taps would then
        // never fire. ThresholdDistance is in pixels, whereas the other kinds take ThresholdUnits.
        Class<TapGesture>("AnyInput.TapGesture")
            .Base<Gesture>()
            .Factory([] { return std::make_shared<TapGesture>(); })
            .Field("NumberOfTapsRequired", &TapGesture::NumberOfTapsRequired)
            .Field("ThresholdSeconds", &TapGesture::ThresholdSeconds)
            .Field("ThresholdDistance", &TapGesture::ThresholdDistance);
        // Setting ThresholdUnits to 0 or less makes the pan begin on touch-down.
        Class<PanGesture>("AnyInput.PanGesture").Base<Gesture>().Factory([] { return std::make_shared<PanGesture>(); }).Field("ThresholdUnits", &PanGesture::ThresholdUnits);
        // ZoomSpeed starts from the mouse check in the constructor, and a script may overwrite it.
        // The multipliers are factors for one update, so a listener multiplies its own running
        // scale by them on Executing. The two static functions take pixels and return units.
        Class<ScaleGesture>("AnyInput.ScaleGesture")
            .Base<Gesture>()
            .Factory([] { return std::make_shared<ScaleGesture>(); })
            .Field("ZoomSpeed", &ScaleGesture::ZoomSpeed)
            .Field("ThresholdUnits", &ScaleGesture::ThresholdUnits)
            .Property("ScaleMultiplier", &ScaleGesture::ScaleMultiplier)
            .Property("ScaleMultiplierX", &ScaleGesture::ScaleMultiplierX)
            .Property("ScaleMultiplierY", &ScaleGesture::ScaleMultiplierY)
            .Property("ScaleMultiplierRange", &ScaleGesture::ScaleMultiplierRange)
            .Static("DistanceBetweenPoints", &ScaleGesture::DistanceBetweenPoints, Names{"x1", "y1", "x2", "y2"})
            .Static("Distance", &ScaleGesture::Distance, Names{"length"});
        Class<LongPressGesture>("AnyInput.LongPressGesture")
            .Base<Gesture>()
            .Factory([] { return std::make_shared<LongPressGesture>(); })
            .Field("MinimumDurationSeconds", &LongPressGesture::MinimumDurationSeconds)
            .Field("ThresholdUnits", &LongPressGesture::ThresholdUnits);
        // No factory here: scripts reach the system through Instance.
        Class<AnyInputSystem>("AnyInput.AnyInputSystem")
            .Base<Engine::Behaviour>()
            .StaticProperty("Instance", [] { return Engine::Lua::NotNull(AnyInputSystem::Instance()); })
            .Method("AddGesture", &AnyInputSystem::AddGesture, Names{"gesture"})
            .Method("RemoveGesture", &AnyInputSystem::RemoveGesture, Names{"gesture"});
        return true;
    }();
    (void)done;
}

}  // namespace AnyInput
