/*
 * Creates four gestures once, hands them to the shared input system while the component is
 * enabled, and turns a finished tap into a ray that finds the map object to log. Awake has to run
 * before OnEnable, which registers the gesture objects Awake made; OnDisable takes the same four
 * out again. The callbacks reach the component through an Engine::Ref that they resolve on every
 * call, so they do nothing once it yields null.
 */
#include "framework/gridmap/map_input_system.h"

#include <fmt/format.h>

#include <limits>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "framework/gridmap/object_base.h"
#include "framework/gridmap/top_down_camera.h"
#include "framework/input/any_input_system.h"

namespace Game::GridMapSystem {

VELMORA_DEFINE_TYPE(InputSystem, "Game.GridMapSystem.InputSystem") {}

// The switch has no default case: a number outside the listed enumerators drops to the last return
// and reads "None", the same text as ObjectType::None.
const char* ObjectTypeName(ObjectType type) {
    switch (type) {
        case ObjectType::Block: return "Block";
        case ObjectType::None: return "None";
        case ObjectType::Building: return "Building";
        case ObjectType::Decoration: return "Decoration";
        case ObjectType::Bomb: return "Bomb";
        case ObjectType::StaminaBuilding: return "StaminaBuilding";
        case ObjectType::Farmland: return "Farmland";
        case ObjectType::Pasture: return "Pasture";
        case ObjectType::OrderBuilding: return "OrderBuilding";
        case ObjectType::Resource: return "Resource";
        case ObjectType::Monster: return "Monster";
        case ObjectType::SecendOrderBuilding: return "SecendOrderBuilding";
        case ObjectType::School: return "School";
        case ObjectType::Dispatch: return "Dispatch";
    }
    return "None";
}

void InputSystem::Awake() {
    m_Camera = GetSceneObject()->GetComponent<TopDownCamera>();
    Engine::Ref<InputSystem> self(this);
    m_TapGesture = std::make_shared<AnyInput::TapGesture>();
    m_DoubleTapGesture = std::make_shared<AnyInput::TapGesture>();
    m_DoubleTapGesture->NumberOfTapsRequired = 2;
    m_PanGesture = std::make_shared<AnyInput::PanGesture>();
    m_ScaleGesture = std::make_shared<AnyInput::ScaleGesture>();
    for (const auto& tap : {m_TapGesture, m_DoubleTapGesture}) {
        // The callback is stored in the gesture itself, so capturing the shared_ptr would make the
        // gesture own itself and never be freed. The raw pointer is valid whenever the gesture
        // runs its callback.
        AnyInput::TapGesture* raw = tap.get();
        tap->AddStateUpdated([self, raw](AnyInput::GestureState s) {
            if (InputSystem* input = self.Get()) input->OnTap(s, *raw);
        });
    }
    m_PanGesture->AddStateUpdated([self](AnyInput::GestureState s) {
        InputSystem* input = self.Get();
        if (!input || s != AnyInput::GestureState::Began) return;
        Engine::Debug::Log("Pan begin...");
        input->m_PanTarget = PanTarget::Camera;
    });
    m_ScaleGesture->AddStateUpdated([](AnyInput::GestureState) {});
}

void InputSystem::OnEnable() {
    if (AnyInput::AnyInputSystem* system = AnyInput::AnyInputSystem::Instance()) {
        system->AddGesture(m_TapGesture);
        system->AddGesture(m_DoubleTapGesture);
        system->AddGesture(m_PanGesture);
        system->AddGesture(m_ScaleGesture);
    }
}

void InputSystem::OnDisable() {
    if (AnyInput::AnyInputSystem* system = AnyInput::AnyInputSystem::Existing()) {
        system->RemoveGesture(m_TapGesture);
        system->RemoveGesture(m_DoubleTapGesture);
        system->RemoveGesture(m_PanGesture);
        system->RemoveGesture(m_ScaleGesture);
    }
}

void InputSystem::OnTap(AnyInput::GestureState state, const AnyInput::TapGesture& tap) {
    // State updates arrive for other phases too; letting only Ended through gives one log line per
    // finished tap.
    if (state != AnyInput::GestureState::Ended) return;
    Engine::Camera* camera = Engine::Camera::Main();
    if (!camera) return;
    const Engine::Vector2 focus = tap.Focus();
    Engine::RaycastHit hit;
    if (!Engine::Physics::Raycast(camera->ScreenPointToRay({focus.x, focus.y, 0}), hit, std::numeric_limits<float>::max())) return;
    Engine::Transform* t = hit.GetTransform();
    // The search climbs from the hit object, so a collider on a child part still leads to the
    // ObjectBase above it. A hit on anything else logs nothing.
    ObjectBase* object = t ? t->GetSceneObject()->GetComponentInParent<ObjectBase>() : nullptr;
    if (object) Engine::Debug::Log(fmt::format("Hit target: {}_{}", ObjectTypeName(object->type), object->id));
}

}  // namespace Game::GridMapSystem
