/*
 * Runs the fog's life on coroutines and tweens. Start waits, then passes the active child
 * transforms one by one to StartBreathing, whose sequence removes itself from _sequences when it
 * completes and starts the next, so breathing is a chain of single rounds with fresh random
 * values. OnDisable stops the coroutines and kills the listed sequences. FadeOut runs its own
 * tweens beside them and ends by destroying the scene object. Callbacks hold Engine::Ref handles
 * because their targets may be gone when they run.
 */
#include "framework/gridmap/fog.h"

#include <algorithm>
#include <string>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/math/random.h"
#include "engine/physics/collider.h"
#include "engine/render/sprite_renderer.h"
#include "engine/tween/shortcuts.h"
#include "framework/gridmap/grid_map_manager.h"
#include "framework/gridmap/object_handler.h"

namespace Game::GridMapSystem {

using Engine::Random;
using Engine::Vector3;

VELMORA_DEFINE_TYPE(Fog, "Game.GridMapSystem.Fog") { type.Field("index", &Fog::index); }

void Fog::Start() {
    StartRoutine(Breathe());
    ObjectHandler* handler = ObjectHandler::Get(GetSceneObject());
    handler->onClick = [](float, float) {
        GridMapManager::Instance().SendEvent(kTapEvent, std::string(kTapText), false);
    };
}

Engine::Routine Fog::Breathe() {
    co_await Engine::WaitForSeconds{0.5f};
    // Depth first over the active children; the fog's own transform is skipped.
    std::vector<Engine::Ref<Engine::Transform>> children;
    for (Engine::Transform* t : GetSceneObject()->GetComponentsInChildren<Engine::Transform>(false))
        if (t != GetTransform()) children.emplace_back(t);
    for (auto& child : children) {
        // The waits add up, so children start one after another: the third begins 6 to 15 seconds
        // after the first pause.
        co_await Engine::WaitForSeconds{Random::Range(2.0f, 5.0f)};
        if (Engine::Transform* t = child.Get()) StartBreathing(t);
    }
}

// The resting size is the fog's own local scale, not the child's. From scale 1 a child grows to
// between 1.2 and 1.4, holds, and shrinks back, which takes 14 to 30 seconds in total.
void Fog::StartBreathing(Engine::Transform* child) {
    const Vector3 base = GetTransform()->LocalScale();
    const float r = Random::Range(0.2f, 0.4f);
    Engine::Sequence seq = Engine::Sequence::Create();
    seq.Append(Engine::Tweening::Scale(*child, Vector3{base.x + r, base.y + r, 1.0f}, Random::Range(6.0f, 12.0f)))
        .AppendInterval(Random::Range(2.0f, 6.0f))
        .Append(Engine::Tweening::Scale(*child, base, Random::Range(6.0f, 12.0f)));
    Engine::Ref<Fog> self(this);
    Engine::Ref<Engine::Transform> target(child);
    const int id = ++m_nextBreathing;
    seq.SetLink(child);
    seq.OnComplete([self, target, id] {
        Fog* fog = self.Get();
        if (!fog) return;
        // The finished entry goes before the next round adds its own, which keeps the list at one
        // entry per child.
        std::erase_if(fog->_sequences, [&](const Breathing& b) { return b.id == id; });
        if (Engine::Transform* t = target.Get(); t && fog->IsActiveAndEnabled()) fog->StartBreathing(t);
    });
    _sequences.push_back({id, seq});
}

void Fog::KillSequences() {
    // The list is emptied before the first Kill, so a callback that edits _sequences cannot
    // disturb this loop.
    auto sequences = std::move(_sequences);
    _sequences.clear();
    for (auto& b : sequences) b.sequence.Kill(false);
}

void Fog::OnDisable() {
    StopAllRoutines();
    KillSequences();
}

void Fog::FadeOut() {
    m_fading = true;
    for (Engine::Collider* c : GetSceneObject()->GetComponentsInChildren<Engine::Collider>(false)) c->SetEnabled(false);
    if (auto* handler = GetSceneObject()->GetComponent<ObjectHandler>()) handler->onClick = nullptr;
    const auto renderers = GetSceneObject()->GetComponentsInChildren<Engine::SpriteRenderer>(false);
    if (renderers.empty()) {
        Engine::Object::Destroy(GetSceneObject());
        return;
    }
    for (Engine::SpriteRenderer* r : renderers) {
        Engine::Ref<Engine::SpriteRenderer> ref(r);
        // A renderer that is gone reads as alpha 0, the tween's end value, and the setter then
        // does nothing.
        Engine::Tween::To([ref] { return ref ? ref->color.a : 0.0f; },
                          [ref](float a) {
                              if (ref) ref->color.a = a;
                          },
                          0.0f, Random::Range(0.8f, 1.2f))
            .SetLink(r);
    }
    // 1.2 is the top of the random fade range above, so the slowest sprite has its full time
    // before the fog is destroyed.
    StartRoutine(FadeAndDestroy(1.2f));
}

Engine::Routine Fog::FadeAndDestroy(float wait) {
    co_await Engine::WaitForSeconds{wait};
    Engine::Object::Destroy(GetSceneObject());
}

}  // namespace Game::GridMapSystem
