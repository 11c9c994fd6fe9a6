#pragma once
// The map's diagnostic input: its own tap, double-tap, pan and scale gestures beside the map
// camera; a tap logs the map object it hits ("Hit target: Building_1001"). It moves nothing and
// calls no script.
#include <memory>

#include "engine/core/component.h"
#include "engine/math/vector.h"
#include "framework/gridmap/object_type.h"
#include "framework/input/gesture_kinds.h"

namespace Game::GridMapSystem {

class TopDownCamera;

enum class PanTarget : int32_t { Object = 0, Camera = 1 };

class InputSystem : public Engine::Behaviour {
    VELMORA_TYPE(InputSystem, Engine::Behaviour)
public:
    PanTarget PanTargetNow() const noexcept { return m_PanTarget; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnTap(AnyInput::GestureState state, const AnyInput::TapGesture& tap);

    PanTarget m_PanTarget = PanTarget::Object;
    Engine::Vector3 m_PanOffset;  // reserved
    Engine::Vector2 m_LastFocos;  // reserved
    Engine::Ref<TopDownCamera> m_Camera;
    std::shared_ptr<AnyInput::TapGesture> m_TapGesture, m_DoubleTapGesture;
    std::shared_ptr<AnyInput::PanGesture> m_PanGesture;
    std::shared_ptr<AnyInput::ScaleGesture> m_ScaleGesture;
};

// The name scripts and logs use for an object type ("Building").
const char* ObjectTypeName(ObjectType type);

}  // namespace Game::GridMapSystem
